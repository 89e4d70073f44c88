// Frame header: FrameHeaderInit. A format or depth outside the tables is a programming error
// and stops the program through the assertion report, which stays on in release builds.
#undef NDEBUG
#include "frame/framehead.h"

#include <cassert>

namespace {

int pixelBytes(int fmt, int depth) {
    assert(depth == CLR_8_BITS || depth == CLR_12_BITS || depth == CLR_16_BITS);
    assert(fmt >= CLR_FMT_MONO && fmt <= CLR_FMT_UYVY);
    const int channelBytes = depth == CLR_8_BITS ? 1 : 2;
    switch (fmt) {
    case CLR_FMT_MONO:
        return channelBytes;
    case CLR_FMT_INT32:
        return 4;
    case CLR_FMT_RGB:
    case CLR_FMT_HLS:
    case CLR_FMT_YUV:
        return 3 * channelBytes;
    default:
        return 4 * channelBytes;
    }
}

} // namespace

FrameHeader* FrameHeaderInit(FrameHeader* fh, void* buffer, int fmt, int depth, int width,
                             int height) {
    fh->buffer = buffer;
    fh->fmt = fmt;
    fh->depth = depth;
    fh->width = width;
    fh->height = height;
    fh->inc = pixelBytes(fmt, depth);
    fh->rowInc = (width * fh->inc + 3) & ~3;
    fh->size = fh->rowInc * height;
    setRect(&fh->active, 0, 0, width - 1, height - 1);
    fh->outside = 0;
    return fh;
}
