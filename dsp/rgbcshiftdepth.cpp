// The shift and roll entry points at the program-wide depth, and the 2-D forms: a horizontal
// pass into the work image, then a vertical pass from it into the destination.
#include "dsp/rgbcshift.h"

#include "frame/colordepth.h"

void rgbcshiftx(const void* src, int width, int srcStride, int height, float dx, rgbcfill_t fill,
                void* dst, int dstStride, int format) {
    rgbcshiftxat(ClrGetBitPerChnl(), src, width, srcStride, height, dx, fill, dst, dstStride,
                 format);
}

void rgbcshifty(const void* src, int width, int srcStride, int height, float dy, rgbcfill_t fill,
                void* dst, int dstStride, int format) {
    rgbcshiftyat(ClrGetBitPerChnl(), src, width, srcStride, height, dy, fill, dst, dstStride,
                 format);
}

void rgbcrollx(const void* src, int width, int srcStride, int height, float dx, void* dst,
               int dstStride, int format) {
    rgbcrollxat(ClrGetBitPerChnl(), src, width, srcStride, height, dx, dst, dstStride, format);
}

void rgbcrolly(const void* src, int width, int srcStride, int height, float dy, void* dst,
               int dstStride, int format) {
    rgbcrollyat(ClrGetBitPerChnl(), src, width, srcStride, height, dy, dst, dstStride, format);
}

void rgbcshift2d(const void* src, int width, int srcStride, int height, float dx, float dy,
                 rgbcfill_t fill, void* work, int workStride, void* dst, int dstStride,
                 int format) {
    // A null or narrow work image would leave the second pass reading nothing that was written.
    if (!work || workStride < width) return;
    rgbcshiftx(src, width, srcStride, height, dx, fill, work, workStride, format);
    rgbcshifty(work, width, workStride, height, dy, fill, dst, dstStride, format);
}

void rgbcroll2d(const void* src, int width, int srcStride, int height, float dx, float dy,
                void* work, int workStride, void* dst, int dstStride, int format) {
    if (!work || workStride < width) return;
    rgbcrollx(src, width, srcStride, height, dx, work, workStride, format);
    rgbcrolly(work, width, workStride, height, dy, dst, dstStride, format);
}
