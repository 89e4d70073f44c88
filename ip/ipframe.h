// What the operators read of a frame descriptor, in one plain record: the kernels work on it,
// the FrameHeader entries fill it from their descriptors.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

struct IpFrame {
    uint8_t* buffer;
    int fmt;
    int depth; // bits per channel: 8, 12 or 16
    int width, height;
    long rowBytes;
    int pixelBytes;
    int x1, y1, x2, y2; // the active rectangle, corners inclusive
    bool outside;
};

// Channel class of a colour format: 1, 3 (formats 3 to 5) or 4 (6 to 8); 0 for any other.
inline int IpChannels(int fmt) {
    if (fmt == 1) return 1;
    if (fmt >= 3 && fmt <= 5) return 3;
    if (fmt >= 6 && fmt <= 8) return 4;
    return 0;
}

// The contract checks most operators share; each stops the program with assertion "0" when it
// fails. The channel class of a format the operator takes (1, 3 or 4), and the program-wide
// depth of the operators on channel values (8 or 12) or on bytes and containers (8, 12, 16).
int IpCheckedChannels(int fmt);
int IpValueDepth();
int IpContainerDepth();

struct FrameHeader;

// The record of a descriptor.
IpFrame IpFrameOf(const FrameHeader* fh);

// A work table or buffer of the given size; raises error 80 when it cannot be had.
void* IpAllocate(long bytes);

// Work memory that frees itself at the end of the call.
struct IpFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using IpWork = std::unique_ptr<T[], IpFree>;
template <class T>
IpWork<T> IpAllocateWork(long count) {
    return IpWork<T>(static_cast<T*>(IpAllocate((long)sizeof(T) * count)));
}
// A copy of bytes in work memory.
IpWork<uint8_t> IpCopyOf(const void* from, long bytes);

inline bool IpOverlap(const void* a, long aBytes, const void* b, long bBytes) {
    auto pa = static_cast<const uint8_t*>(a), pb = static_cast<const uint8_t*>(b);
    return pa < pb + bBytes && pb < pa + aBytes;
}
