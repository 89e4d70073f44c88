// PbUId, the unique id of a persistent object: host id, seconds and microseconds of the moment
// it was made. New ids are strictly increasing within a process, even when many are made in
// the same microsecond or from several threads, so two objects never share an id by accident.
#pragma once

#include <cstdint>

// The plain form kept in the records of the procedural core.
struct c_PbUId {
    int32_t host;
    int32_t seconds;
    int32_t microseconds;
};
static_assert(sizeof(c_PbUId) == 12, "c_PbUId is three 32-bit words");

class PbUId {
public:
    // A fresh id.
    PbUId();
    // All three words set to the value (0 gives the null id).
    explicit PbUId(long value);
    PbUId(int32_t host, int32_t seconds, int32_t microseconds)
        : host_(host), seconds_(seconds), microseconds_(microseconds) {}
    PbUId(const c_PbUId& c) : host_(c.host), seconds_(c.seconds), microseconds_(c.microseconds) {}
    void toC(c_PbUId* c) const {
        c->host = host_;
        c->seconds = seconds_;
        c->microseconds = microseconds_;
    }

    // Refills the id as the constructor does.
    void touch();
    int isValid() const { return host_ != 0 || seconds_ != 0 || microseconds_ != 0; }
    // -1, 0 or 1 by host id, then seconds, then microseconds, each signed.
    int cmp(const PbUId& o) const {
        if (host_ != o.host_) return host_ < o.host_ ? -1 : 1;
        if (seconds_ != o.seconds_) return seconds_ < o.seconds_ ? -1 : 1;
        if (microseconds_ != o.microseconds_) return microseconds_ < o.microseconds_ ? -1 : 1;
        return 0;
    }
    bool operator==(const PbUId& o) const { return cmp(o) == 0; }
    bool operator!=(const PbUId& o) const { return cmp(o) != 0; }
    bool operator<(const PbUId& o) const { return cmp(o) == -1; }
    bool operator>(const PbUId& o) const { return cmp(o) == 1; }

    // "host.yymmddHHMMSS.microseconds": this machine's name when the id was made here, the
    // host id in decimal otherwise. The text lives in a per-thread buffer that the next call
    // overwrites.
    const char* toString() const;

    int32_t host() const { return host_; }
    int32_t seconds() const { return seconds_; }
    int32_t microseconds() const { return microseconds_; }
    void set(int32_t host, int32_t seconds, int32_t microseconds) {
        host_ = host;
        seconds_ = seconds;
        microseconds_ = microseconds;
    }

private:
    int32_t host_;
    int32_t seconds_;
    int32_t microseconds_;
};
static_assert(sizeof(PbUId) == 12, "a PbUId is 12 bytes in memory");

// This machine's host id as ids carry it.
int32_t pbHostId();
