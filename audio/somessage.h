// Messages to and from the outside audio server: 8-byte big-endian cells (short, long, double,
// string as a count cell and its text cells), a 1024-byte request buffer and a 1024-byte reply
// buffer, and the exchange of one request for one reply over a TCP socket or through the
// shared exchange block. A transport fault (a reply that is too long or cut short, a string
// count past the reply, no reply in time, a lost peer) marks the message object failed with
// the reason; nothing is ever written or read past a buffer.
#pragma once

#include <cstdint>
#include <string>

class ZozuvBlockHold;
struct ZozuvExchangeBlock;

constexpr int SO_MESSAGE_BYTES = 1024;
constexpr int SO_MESSAGE_CELLS = SO_MESSAGE_BYTES / 8; // header included
constexpr int SO_TCP_REQUEST_CELLS = 31;               // the length byte counts at most 255
// Request kinds and acknowledgements.
enum : short {
    SO_CREATE = 1,
    SO_CALL = 2,
    SO_DESTROY = 3,
    SO_CLOSE = 99,
    SO_ACK = 100,
    SO_NULLACK = 101,
};

// The number of the error a failed exchange raises (its text takes the reason).
constexpr int ZOZUV_ERROR_CONNECTION = 233;

// How long a side waits for the other's reply, in milliseconds (tests shorten it).
extern int zozuvReplyTimeoutMs;

class SoMessage {
public:
    // channel: a connected socket, or (arena set) ignored: the exchange block is attached.
    SoMessage(int channel, int arena);
    virtual ~SoMessage();
    SoMessage(const SoMessage&) = delete;
    SoMessage& operator=(const SoMessage&) = delete;

    virtual void add(short v);
    virtual void add(long v);
    virtual void add(double v);
    virtual void add(const char* text);
    virtual short get_short();
    virtual long get_long();
    virtual double get_double();
    // The text inside the reply buffer (valid until the next receive); "" when it is not there.
    virtual const char* get_string();
    // 0 when sent (the buffer is then empty again), -1 when refused or lost: failed() tells why.
    virtual int send();
    // 0 when a whole reply came, -1 otherwise.
    virtual int receive();

    int channel() const { return channel_; }
    int arena() const { return arena_; }
    int requestCells() const { return requestCells_; }
    int replyPosition() const { return replyPosition_; }
    int replyCells() const { return replyCells_; }
    const uint8_t* requestBuffer() const { return request_; }
    const uint8_t* replyBuffer() const { return reply_; }
    // The exchange block while attached, else null.
    ZozuvExchangeBlock* block() const;

    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // Marks the connection failed (the first reason is kept) and closes the transport.
    void fail(const std::string& why);

private:
    bool room(int cells);
    int writeAll(const uint8_t* bytes, int count);
    int readAll(uint8_t* bytes, int count, const char* what);

    int channel_ = 0;
    int arena_ = 0;
    int requestCells_ = 1;
    int replyPosition_ = 1;
    int replyCells_ = 0;    // cells of the last reply, header included
    bool overflow_ = false; // a request that did not fit its buffer
    uint8_t request_[SO_MESSAGE_BYTES];
    uint8_t reply_[SO_MESSAGE_BYTES];
    ZozuvBlockHold* hold_ = nullptr;
    int slotBytes_ = SO_MESSAGE_BYTES; // of the block's request slot, possibly not zero
    std::string failure_;
};

// The one message object while connected, else null.
extern SoMessage* p_zozuv_msg;

// Reads the next reply cell of p_zozuv_msg as the acknowledgement: true for 100. 101 is a
// refusal (a line with the debug flag); any other value means the two sides are out of step
// (a line always, and the connection is marked failed).
int checkAck();

// Meters and samples of the exchange block: zeros and null when no block is attached.
int32_t* GetTrimValues();
int32_t* GetMasterValues();
float* getSampleBuffer(unsigned int index);
