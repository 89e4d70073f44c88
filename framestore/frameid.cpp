// Frame identities: host id and time of writing, strictly increasing per volume.
#include "framestore/frameid.h"

#include <sys/time.h>
#include <unistd.h>

#include "platform/byteorder.h"

namespace libio {

namespace {

std::atomic<uint64_t> gLocalClock{0};
std::atomic<std::atomic<uint64_t>*> gSharedClock{nullptr};

// Raises clock to at least now, one microsecond past its last value, and answers the result.
uint64_t Advance(std::atomic<uint64_t>* clock, uint64_t now) {
    uint64_t last = clock->load();
    for (;;) {
        uint64_t next = now > last ? now : last + 1;
        if (clock->compare_exchange_weak(last, next)) return next;
    }
}

} // namespace

const FrameId NULL_FRAME_ID(0, 0, 0);

void FrameId::SetSharedClock(std::atomic<uint64_t>* lastIssued) {
    gSharedClock.store(lastIssued);
}

void FrameId::ReleaseSharedClock(std::atomic<uint64_t>* clock) {
    gSharedClock.compare_exchange_strong(clock, nullptr);
}

FrameId::FrameId() {
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) return;
    uint64_t now = uint64_t(tv.tv_sec) * 1000000u + uint64_t(tv.tv_usec);
    std::atomic<uint64_t>* shared = gSharedClock.load();
    uint64_t t = Advance(shared ? shared : &gLocalClock, now);
    if (shared) Advance(&gLocalClock, t);
    // Asked once per process: without /etc/hostid the C library derives the id from the host's
    // address, a name lookup on every frame written otherwise.
    static const uint32_t host = uint32_t(gethostid());
    hostId_ = host;
    seconds_ = uint32_t(t / 1000000u);
    microseconds_ = uint32_t(t % 1000000u);
}

FrameId::FrameId(const void* raw) {
    const auto* b = static_cast<const uint8_t*>(raw);
    if (platform::GetBE32(b) != kMagic) return;
    hostId_ = platform::GetBE32(b + 4);
    seconds_ = platform::GetBE32(b + 8);
    microseconds_ = platform::GetBE32(b + 12);
}

FrameId::FrameId(uint32_t hostId, uint32_t seconds, uint32_t microseconds)
    : hostId_(hostId), seconds_(seconds), microseconds_(microseconds) {}

FrameId::FrameId(const FrameId& o)
    : hostId_(o.hostId_), seconds_(o.seconds_), microseconds_(o.microseconds_) {}

FrameId& FrameId::operator=(const FrameId& o) {
    hostId_ = o.hostId_;
    seconds_ = o.seconds_;
    microseconds_ = o.microseconds_;
    return *this;
}

bool FrameId::operator==(const FrameId& o) const {
    return hostId_ == o.hostId_ && seconds_ == o.seconds_ && microseconds_ == o.microseconds_;
}

void FrameId::Store(void* out) const {
    auto* b = static_cast<uint8_t*>(out);
    platform::PutBE32(b, magic_);
    platform::PutBE32(b + 4, hostId_);
    platform::PutBE32(b + 8, seconds_);
    platform::PutBE32(b + 12, microseconds_);
}

int compareFrameId(const void* a, const void* b) {
    const auto* x = static_cast<const FrameId*>(a);
    const auto* y = static_cast<const FrameId*>(b);
    auto xs = int32_t(x->Seconds()), ys = int32_t(y->Seconds());
    if (xs != ys) return xs < ys ? -1 : 1;
    auto xu = int32_t(x->Microseconds()), yu = int32_t(y->Microseconds());
    if (xu != yu) return xu < yu ? -1 : 1;
    return 0;
}

} // namespace libio
