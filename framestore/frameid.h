// The identity of a written frame: the writing machine's host id and the time of writing,
// stored in the last 16 bytes of the frame's slot. Frame numbers are reused as soon as a frame
// is freed; the identity tells whether the pixels in a slot are still the ones seen earlier.
#pragma once

#include <atomic>
#include <cstdint>

namespace libio {

class FrameId {
public:
    static constexpr uint32_t kMagic = 0xAC1DCAFE;

    // A new identity of this host and the present time. Identities made through the same
    // shared clock (the volume's arena, see SetSharedClock) or in one process are strictly
    // increasing, even when made within one microsecond. The null identity when the time
    // cannot be read.
    FrameId();
    // From the 16 bytes stored in a slot (big-endian); the null identity when the first word is
    // not the magic.
    explicit FrameId(const void* rawWords);
    FrameId(uint32_t hostId, uint32_t seconds, uint32_t microseconds);
    FrameId(const FrameId& other);
    FrameId& operator=(const FrameId& other);

    bool operator==(const FrameId& o) const;
    bool operator!=(const FrameId& o) const { return !(*this == o); }
    bool IsNull() const { return hostId_ == 0 && seconds_ == 0 && microseconds_ == 0; }

    uint32_t Magic() const { return magic_; }
    uint32_t HostId() const { return hostId_; }
    uint32_t Seconds() const { return seconds_; }
    uint32_t Microseconds() const { return microseconds_; }

    // Writes the 16 stored bytes (magic, host id, seconds, microseconds; big-endian).
    void Store(void* out) const;

    // The counter of the last identity issued on a volume (kept in its shared arena); null
    // returns to the process's own counter.
    static void SetSharedClock(std::atomic<uint64_t>* lastIssued);
    // Returns to the process's own counter if clock is the shared one in use (its volume closes).
    static void ReleaseSharedClock(std::atomic<uint64_t>* clock);

private:
    uint32_t magic_ = kMagic;
    uint32_t hostId_ = 0;
    uint32_t seconds_ = 0;
    uint32_t microseconds_ = 0;
};

extern const FrameId NULL_FRAME_ID;

// Orders identities by seconds then microseconds (host ids ignored); the form of a sort routine's
// comparison callback.
int compareFrameId(const void* a, const void* b);

} // namespace libio
