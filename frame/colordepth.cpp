// Colour depths and pixel formats: the program-wide depth state and the format tables.
// Codes outside the tables are programming errors: they stop the program through the assertion
// report, which stays on in release builds.
#undef NDEBUG
#include "frame/colordepth.h"
#include "base/videostandard.h"

#include <cassert>
#include <cstddef>

int _ClrBitPerChnl = 0;
float _Clr8toFloat[256];
float _Clr12toFloat[4096];
float _Clr16toFloat[65536];

namespace {

// The rest of the depth state; all zero until the first ClrSetDepth.
int clrRes = 0;
// The largest channel value, one less than clrRes.
uint16_t clrLmt = 0;
// Size of the container, not of the value: 12-bit channels take 2 bytes.
int clrBytePerChnl = 0;
// Counted in pixels, not bytes; ClrGetPixPos multiplies by it before the pixel size is applied.
int clrLineWidth = 0;
bool clrTablesBuilt = false;

// Dividing by entries - 1 makes the last entry exactly 1. The quotient is formed in double and
// rounded to float once.
void buildTable(float* table, int entries) {
    const double top = entries - 1;
    for (int i = 0; i < entries; ++i)
        table[i] = static_cast<float>(i / top);
}

bool isFormat(int fmt) {
    return fmt >= CLR_FMT_MONO && fmt <= CLR_FMT_UYVY;
}

} // namespace

// The globals are written one after another without a lock, so a concurrent reader could see a mix
// of two depths.
void ClrSetDepth(int depth, int width) {
    if (width != 0) clrLineWidth = width;
    switch (depth) {
    case CLR_8_BITS:
        _ClrBitPerChnl = 8;
        clrRes = 256;
        clrLmt = CLR_LMT_8;
        clrBytePerChnl = 1;
        break;
    case CLR_12_BITS:
        _ClrBitPerChnl = 12;
        clrRes = 4096;
        clrLmt = CLR_LMT_12;
        clrBytePerChnl = 2;
        break;
    default:
        // Always false when reached, so the program stops here. CLR_16_BITS ends here as well: it
        // has a float table but is no program-wide depth.
        assert(depth == CLR_8_BITS || depth == CLR_12_BITS);
    }
    // The tables do not depend on the chosen depth, so one build serves all later changes.
    if (!clrTablesBuilt) {
        buildTable(_Clr8toFloat, 256);
        buildTable(_Clr12toFloat, 4096);
        buildTable(_Clr16toFloat, 65536);
        clrTablesBuilt = true;
    }
}

int ClrGetBitPerChnl() {
    return _ClrBitPerChnl;
}
int ClrGetRes() {
    return clrRes;
}
uint16_t ClrGetLmt() {
    return clrLmt;
}

// The comparisons rely on the order of the codes: 1 and 2 have one channel, 3 to 5 three, 6 to 9
// four. A UYVY group counts as four.
int ClrGetNbOfChnl(int fmt) {
    assert(isFormat(fmt));
    if (fmt <= CLR_FMT_INT32) return 1;
    if (fmt <= CLR_FMT_YUV) return 3;
    return 4;
}

int ClrGetNbOfElements(int fmt) {
    return ClrGetNbOfChnl(fmt);
}

int ClrGetBytePerPixel(int fmt) {
    assert(isFormat(fmt));
    // Tested first because this size ignores the depth. The others scale with it, for example RGB
    // at 12 bits is 3 * 2 = 6, and give 0 until a depth is set.
    if (fmt == CLR_FMT_INT32) return 4;
    return ClrGetNbOfChnl(fmt) * clrBytePerChnl;
}

int ClrGetChnlIndex(int fmt, int selector) {
    // Narrower than isFormat: UYVY has no red, green or blue slots to report.
    assert(fmt >= CLR_FMT_MONO && fmt <= CLR_FMT_YUVA);
    // One-channel formats return before the selector is looked at, so any selector gives slot 0.
    if (fmt <= CLR_FMT_INT32) return 0;
    const bool fourSlots = fmt >= CLR_FMT_RGBA;
    switch (selector) {
    case CLR_RED:
    case CLR_COLOUR:
        return 0;
    case CLR_GREEN:
        return 1;
    case CLR_BLUE:
        return 2;
    case CLR_ALPHA:
        assert(fourSlots && "alpha of a three-channel format");
        return 3;
    case CLR_ALL:
        assert(fourSlots && "all channels of a three-channel format");
        return 0;
    }
    // Reached only with a selector that has no case above, so it fails. A mix such as 3, red with
    // green, is refused because it names no single slot.
    assert(selector == CLR_RED || selector == CLR_GREEN || selector == CLR_BLUE ||
           selector == CLR_COLOUR || selector == CLR_ALPHA || selector == CLR_ALL);
    return 0;
}

int ClrGetChnlOffset(int fmt, int selector) {
    return ClrGetChnlIndex(fmt, selector) * clrBytePerChnl;
}

// The index is widened before the multiplication, so a large buffer does not overflow an int.
void* ClrGetPixel(void* buffer, int fmt, long index) {
    return static_cast<char*>(buffer) +
           static_cast<std::ptrdiff_t>(index) * ClrGetBytePerPixel(fmt);
}

void* ClrGetPixPos(void* buffer, int fmt, int x, int y) {
    return ClrGetPixel(buffer, fmt, x + static_cast<long>(y) * clrLineWidth);
}

int ClrGetBufLayoutPix(int fmt, int firstPixel, int* firstOffset) {
    const int bpp = ClrGetBytePerPixel(fmt);
    if (firstOffset) *firstOffset = firstPixel * bpp;
    return bpp;
}

int ClrGetBufLayoutMem(int fmt, int firstPixel, int pixelCount, int* firstOffset) {
    return pixelCount * ClrGetBufLayoutPix(fmt, firstPixel, firstOffset);
}

int ClrGetBufLayoutAllChnl(int fmt, int firstPixel, int pixelCount, int* firstOffset,
                           int* elementCount) {
    // Called only to write firstOffset; the returned pixel size is not needed.
    ClrGetBufLayoutPix(fmt, firstPixel, firstOffset);
    if (elementCount) *elementCount = pixelCount * ClrGetNbOfChnl(fmt);
    return clrBytePerChnl;
}

int ClrGetCommonFmt(int fmtA, int fmtB, int* offsetA, int* offsetB) {
    *offsetA = 0;
    *offsetB = 0;
    // Folds the HLS and YUV variants into the RGB code of the same channel count. UYVY and unknown
    // codes give 0, which the test for a != 0 keeps from matching each other.
    auto group = [](int fmt) {
        if (fmt == CLR_FMT_MONO || fmt == CLR_FMT_INT32) return fmt;
        if (fmt >= CLR_FMT_RGB && fmt <= CLR_FMT_YUV) return int(CLR_FMT_RGB);
        if (fmt >= CLR_FMT_RGBA && fmt <= CLR_FMT_YUVA) return int(CLR_FMT_RGBA);
        return 0;
    };
    const int a = group(fmtA);
    const int b = group(fmtB);
    if (a != 0 && a == b) return a;
    if (a == CLR_FMT_RGB && b == CLR_FMT_RGBA) {
        *offsetB = ClrGetChnlOffset(CLR_FMT_RGBA, CLR_COLOUR);
        // Only the colour channels are common. The four-channel buffer still has to be stepped by
        // its own pixel size.
        return CLR_FMT_RGB;
    }
    if (a == CLR_FMT_RGBA && b == CLR_FMT_RGB) {
        *offsetA = ClrGetChnlOffset(CLR_FMT_RGBA, CLR_COLOUR);
        return CLR_FMT_RGB;
    }
    // A negated string literal is always false, so this stops the program and shows the text.
    assert(!"formats without a common layout");
    return 0;
}

int VideoFieldParity(short field) {
    const int second = field == 1 ? 0 : 1;
    // Any non-zero dominance becomes 1, so the exclusive or below stays within 0 and 1.
    const int dominance = VideoFieldDominance ? 1 : 0;
    switch (VideoStandard) {
    case VIDEO_STANDARD_NTSC:
        return second ^ dominance;
    // PAL is the reverse of NTSC. Field 2 with dominance 1: second is 1, 1 - 1 = 0, and 0 ^ 1
    // gives 1.
    case VIDEO_STANDARD_PAL:
        return (1 - second) ^ dominance;
    }
    // An unknown standard gives 1 whatever the field and dominance.
    return 1;
}
