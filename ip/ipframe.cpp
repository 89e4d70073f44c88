// The bridge from frame descriptors to the operators' frame record, and work allocations.
#include "ip/ipframe.h"

#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "frame/framehead.h"
#include "ip/ipassert.h"

IpFrame IpFrameOf(const FrameHeader* fh) {
    return IpFrame{static_cast<uint8_t*>(fh->buffer),
                   fh->fmt,
                   fh->depth,
                   fh->width,
                   fh->height,
                   fh->rowInc,
                   fh->inc,
                   fh->active.x1,
                   fh->active.y1,
                   fh->active.x2,
                   fh->active.y2,
                   fh->outside != 0};
}

void* IpAllocate(long bytes) {
    void* p = std::malloc(bytes > 0 ? (size_t)bytes : 1);
    // The operation is abandoned; control goes back to the main loop (a worker ends).
    if (!p) Error(80);
    return p;
}

IpWork<uint8_t> IpCopyOf(const void* from, long bytes) {
    IpWork<uint8_t> copy = IpAllocateWork<uint8_t>(bytes);
    std::memcpy(copy.get(), from, (size_t)bytes);
    return copy;
}

int IpCheckedChannels(int fmt) {
    const int ch = IpChannels(fmt);
    IP_ASSERT_TEXT(ch != 0, "0");
    return ch;
}

int IpValueDepth() {
    const int bits = ClrGetBitPerChnl();
    IP_ASSERT_TEXT(bits == 8 || bits == 12, "0");
    return bits;
}

int IpContainerDepth() {
    const int bits = ClrGetBitPerChnl();
    IP_ASSERT_TEXT(bits == 8 || bits == 12 || bits == 16, "0");
    return bits;
}
