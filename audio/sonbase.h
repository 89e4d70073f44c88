// The connection to the audio server and the object table of its proxies. A host selects TCP
// (port 6100, or the port after a colon in the host value), no host the shared exchange block.
// Every proxy takes the lowest free id from 1 to 2047; the id names its server object in every
// request, and the table lets a proxy destroy the proxies it owns.
#pragma once

#include <string>

constexpr int ZOZUV_SERVER_PORT = 6100;
constexpr int ZOZUV_MAX_OBJECTS = 2048; // ids 1 to 2047

// 0 when connected, 1 when not (the lines say why).
int init_zozuv_client(char* host);
// A connected socket, 1 for the shared block (arena set to 1), or -1.
int make_connect(char* host, int& arena);
// Sends the close request, reports the answer, destroys the message object.
void close_zozuv_client();
void m_sam_init();
void m_sam_close();

// Why the last connection attempt failed ("" after a success).
const std::string& zozuvConnectFailure();
void zozuvSetConnectFailure(const std::string& why);

class SonBase {
public:
    // Takes the lowest free slot; when none is free the proxy has id 0 (see valid()).
    SonBase();
    virtual ~SonBase();
    SonBase(const SonBase&) = delete;
    SonBase& operator=(const SonBase&) = delete;
    // Destroys every proxy this one owns, first to last by slot, each released (it sends
    // nothing).
    virtual void destroyAttachElement();

    short classCode() const { return class_; }
    short id() const { return id_; }
    short owner() const { return owner_; }
    short released() const { return released_; }
    void setOwner(short owner) { owner_ = owner; }
    // False for a proxy made while the table was full: it must not be used.
    bool valid() const { return id_ != 0; }

protected:
    short class_ = 0;
    short id_ = 0;
    short owner_ = 0;
    short released_ = 0;
    friend void zozuvFreeObjects();
};

// Frees every proxy still in the table, each released so that it says nothing to the server:
// for a connection that is gone, whose proxies m_sam_init would only forget.
void zozuvFreeObjects();

// The table, for tests and the proxies: the proxy in a slot, and the highest id handed out.
SonBase* zozuvObjectAt(int id);
int zozuvHighestId();
int zozuvLiveObjects();
