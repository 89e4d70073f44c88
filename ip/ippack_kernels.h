// The packed-pixel kernels on plain row descriptions, behind the FrameHeader entries of
// ippack.h. Unpacked 12-bit frames hold native 16-bit words (value x 16); the packed slot
// image holds big-endian 16-bit words, as the framestore stores it.
#pragma once

#include <cstddef>
#include <cstdint>

struct IpRows {
    uint8_t* buffer;
    int width;
    int height;
    long rowBytes;
};

enum class IpPacked { Gl36, Ogl36, Gl48 };
enum class IpOrder { Gl, Ogl };

// Bytes of one packed row and of the whole packed image.
long IpPackedRowBytes(IpPacked layout, int width);
inline long IpPackedBytes(IpPacked layout, int width, int height) {
    return IpPackedRowBytes(layout, width) * height;
}

// Packs frame rows (Gl order for Gl36/Gl48, Ogl for Ogl36) into the slot image, or unpacks the
// slot image into frame rows of the given order. One buffer for both is allowed: the caller
// then converts alone, in the order that reads before it writes, or through a temporary copy
// where the rows are too narrow for that.
void IpPackFrame(IpPacked layout, const IpRows& frame, uint8_t* image);
void IpUnpackFrame(IpPacked layout, const uint8_t* image, const IpRows& frame, IpOrder order);
