// Sub-pixel shift and roll of RGB and RGBA frame-buffer images by two separable passes of an
// 8-tap windowed-sinc interpolator. A shift moves the content and fills what it uncovers with a
// colour; a roll wraps what leaves one edge round to the other. The stabilizer applies its
// per-frame offsets with them.
//
// Images are packed pixels: a pointer to the first, a width and height in pixels, and a row
// stride in pixels (at least the width). Only CLR_FMT_RGB (3) and CLR_FMT_RGBA (6) at the
// program-wide depth of 8 or 12 bits are processed (12-bit samples hold value x 16 in 16-bit
// words); anything else, a null image, a size below 1 or a stride below the width returns with
// nothing written. A pass never writes over its own source; in the 2-D forms the work image
// overlaps neither image, and the destination may be the source itself.
//
// Positive amounts move content toward higher pixel indices (right) and higher row indices
// (later rows in memory). Everything runs on the calling thread and keeps no state.
#pragma once

#include <cstdint>

// The fill colour of a shift, in channel units of the program depth (0-255 or 0-4095). RGB
// images use the first three.
struct rgbcfill_t {
    uint16_t red, green, blue, alpha;
};

void rgbcshift2d(const void* src, int width, int srcStride, int height, float dx, float dy,
                 rgbcfill_t fill, void* work, int workStride, void* dst, int dstStride, int format);
void rgbcshiftx(const void* src, int width, int srcStride, int height, float dx, rgbcfill_t fill,
                void* dst, int dstStride, int format);
void rgbcshifty(const void* src, int width, int srcStride, int height, float dy, rgbcfill_t fill,
                void* dst, int dstStride, int format);

void rgbcroll2d(const void* src, int width, int srcStride, int height, float dx, float dy,
                void* work, int workStride, void* dst, int dstStride, int format);
void rgbcrollx(const void* src, int width, int srcStride, int height, float dx, void* dst,
               int dstStride, int format);
void rgbcrolly(const void* src, int width, int srcStride, int height, float dy, void* dst,
               int dstStride, int format);

// The eight interpolation weights of a pass whose distance base is a (between 3 and 4 for the
// first output; 4 minus the fractional part of the move), as the passes compute them.
void rgbcshiftweights(float a, float weights[8]);

// The same passes at an explicit depth (8 or 12), for callers and tests that do not go through
// the program-wide depth.
void rgbcshiftxat(int bits, const void* src, int width, int srcStride, int height, float dx,
                  rgbcfill_t fill, void* dst, int dstStride, int format);
void rgbcshiftyat(int bits, const void* src, int width, int srcStride, int height, float dy,
                  rgbcfill_t fill, void* dst, int dstStride, int format);
void rgbcrollxat(int bits, const void* src, int width, int srcStride, int height, float dx,
                 void* dst, int dstStride, int format);
void rgbcrollyat(int bits, const void* src, int width, int srcStride, int height, float dy,
                 void* dst, int dstStride, int format);
