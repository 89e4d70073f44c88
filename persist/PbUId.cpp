// Unique ids: host id and a strictly increasing time of day.
#include "persist/PbUId.h"

#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {
// The last time handed out, in microseconds since the epoch. A new id takes the time of day,
// or one microsecond past the last id when the clock has not moved on (or went back), so ids
// made in one process never collide; the stored words stay seconds and microseconds.
std::atomic<int64_t> lastMicros{0};

int64_t nextMicros() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    int64_t now = int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
    int64_t last = lastMicros.load(std::memory_order_relaxed);
    for (;;) {
        int64_t next = now > last ? now : last + 1;
        if (lastMicros.compare_exchange_weak(last, next, std::memory_order_relaxed)) return next;
    }
}
} // namespace

int32_t pbHostId() {
    static const int32_t id = int32_t(gethostid());
    return id;
}

PbUId::PbUId() {
    touch();
}

PbUId::PbUId(long value)
    : host_(int32_t(value)), seconds_(int32_t(value)), microseconds_(int32_t(value)) {}

void PbUId::touch() {
    int64_t t = nextMicros();
    seconds_ = int32_t(t / 1000000);
    microseconds_ = int32_t(t % 1000000);
    host_ = pbHostId();
}

const char* PbUId::toString() const {
    static thread_local char text[128];
    char host[64];
    if (host_ == pbHostId() && gethostname(host, sizeof host) == 0) {
        host[sizeof host - 1] = 0;
    } else {
        std::snprintf(host, sizeof host, "%ld", long(host_));
    }
    char when[32] = "";
    time_t secs = seconds_;
    tm local;
    if (localtime_r(&secs, &local)) std::strftime(when, sizeof when, "%y%m%d%H%M%S", &local);
    std::snprintf(text, sizeof text, "%s.%s.%ld", host, when, long(microseconds_));
    return text;
}
