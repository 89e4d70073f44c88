// The OMF page's pixel work: samples built and decoded by layout, rectangles copied and resized.
#include "edit/omfsample.h"

#include "imageio/imageio.h"

#include <algorithm>
#include <cstring>

// Turns a picture of 3-byte pixels into the bytes of an OMF sample and back, and crops or resizes
// it on the way. OMFBuildSample and OMFDecodeSample mirror each other: both count lines from the
// bottom of the picture, as samples store the last line first. OMFIsAvrSample supplies the flag by
// which decoding drops the black lines that building puts on top of a field, and OMFDecodedHeight
// gives the height the caller's buffer must have. Images passed here have rows either tight or
// padded, so a wrong flag shears the picture.
const OMFAvrRow OMFAvrTable[OMF_AVR_ROWS] = {
    {31, 15, 1}, {41, 27, 1}, {42, 10, 1}, {15, 40, 2}, {16, 15, 2}};

// Divides by 50 to the nearest, an exact half going down: 16 x 40 = 640 gives 12 remainder 40, so
// 13, while 1 x 25 gives 0. Factor 50 leaves the table unchanged.
void OMFScaleQuant(const uint8_t in[64], int factor, uint8_t out[64]) {
    for (int k = 0; k < 64; ++k) {
        const int p = in[k] * factor;
        out[k] = uint8_t(p / 50 + (p % 50 >= 26 ? 1 : 0));
    }
}

int OMFFilterKind(int choice) {
    return choice == 0 ? 4 : choice == 1 ? 2 : 0;
}

// Both rectangles include their corners and share one coordinate system; each buffer starts at its
// own rectangle's top left pixel. Parts of d outside s stay black: with d from x = -10 and s from
// 0, copying starts 30 bytes into the row.
void OMFCopyRect(const uint8_t* src, OMFRect s, bool srcPadded, OMFRect d, bool dstPadded,
                 uint8_t* dst) {
    const int srow = OMFRowBytes(s.Width(), srcPadded), drow = OMFRowBytes(d.Width(), dstPadded);
    if (d.Width() <= 0 || d.Height() <= 0) return;
    std::memset(dst, 0, size_t(drow) * size_t(d.Height()));
    const int x1 = std::max(s.x1, d.x1), x2 = std::min(s.x2, d.x2);
    const int y1 = std::max(s.y1, d.y1), y2 = std::min(s.y2, d.y2);
    if (x1 > x2 || y1 > y2) return;
    for (int y = y1; y <= y2; ++y)
        std::memcpy(dst + size_t(y - d.y1) * size_t(drow) + size_t(x1 - d.x1) * 3,
                    src + size_t(y - s.y1) * size_t(srow) + size_t(x1 - s.x1) * 3,
                    size_t(x2 - x1 + 1) * 3);
}

namespace {

// The row callbacks of the resize reach their images through these, one set a thread (the tape
// page's load tasks resize beside the program's thread).
thread_local const uint8_t* ZoomSrc;
// OMFResize must set these before each zoom, as the callbacks get only a row and its number.
thread_local uint8_t* ZoomDst;
thread_local int ZoomSrcRow, ZoomDstRow, ZoomSrcWidth, ZoomDstWidth, ZoomChannel;

void ZoomGet(uint16_t* row, int y) {
    const uint8_t* p = ZoomSrc + size_t(y) * size_t(ZoomSrcRow) + size_t(ZoomChannel);
    for (int x = 0; x < ZoomSrcWidth; ++x)
        row[x] = p[size_t(x) * 3];
}

void ZoomPut(uint16_t* row, int y) {
    uint8_t* p = ZoomDst + size_t(y) * size_t(ZoomDstRow) + size_t(ZoomChannel);
    // A filter may overshoot the 8-bit range, and without the limit the cast would wrap a bright
    // value to a dark one.
    for (int x = 0; x < ZoomDstWidth; ++x)
        p[size_t(x) * 3] = uint8_t(std::min<int>(row[x], 255));
}

} // namespace

void OMFResize(const uint8_t* src, uint8_t* dst, int sw, int sh, bool srcPadded, int dw, int dh,
               bool dstPadded, int filterKind) {
    ZoomSrc = src, ZoomDst = dst;
    ZoomSrcRow = OMFRowBytes(sw, srcPadded), ZoomDstRow = OMFRowBytes(dw, dstPadded);
    ZoomSrcWidth = sw, ZoomDstWidth = dw;
    std::memset(dst, 0, size_t(ZoomDstRow) * size_t(dh));
    // The loop variable is the shared ZoomChannel itself, so each pass makes the callbacks step
    // through one colour of the interleaved pixels.
    for (ZoomChannel = 0; ZoomChannel < 3; ++ZoomChannel)
        IM_FilterZoom(ZoomGet, ZoomPut, sw, sh, dw, dh, filterKind, 1.0f, 255);
}

void OMFBuildSample(const uint8_t* image, int width, int height, int layout, uint8_t* sample) {
    const size_t row = size_t(width) * 3;
    if (layout == 1) {
        for (int k = 0; k < height; ++k)
            std::memcpy(sample + size_t(k) * row, image + size_t(height - 1 - k) * row, row);
        return;
    }
    const size_t black = size_t(OMF_AVR_BLACK_LINES) * row;
    const int fieldLines = layout == 3 ? height / 2 : height;
    // The black lines count in a field's size: 640 x 480 in layout 3 gives 2 x 248 lines of 1920
    // bytes, 952320 in all, which the sample buffer must hold.
    const size_t field = black + size_t(fieldLines) * row;
    for (int f = 0; f < (layout == 3 ? 2 : 1); ++f) {
        uint8_t* out = sample + size_t(f) * field;
        std::memset(out, 0, black);
        out += black;
        for (int k = 0; k < fieldLines; ++k) {
            // Layout 2: the lines last first; layout 3: the first field the even lines from 478
            // down, the second the odd ones from 479.
            const int line = layout == 3 ? height - 2 - 2 * k + f : height - 1 - k;
            std::memcpy(out + size_t(k) * row, image + size_t(line) * row, row);
        }
    }
}

bool OMFIsAvrSample(int width, int fieldHeight, int compression, int avrCode) {
    if (width != OMF_AVR_WIDTH || fieldHeight != OMF_AVR_FIELD_LINES || compression != 1)
        return false;
    for (const OMFAvrRow& r : OMFAvrTable)
        if (r.code == avrCode) return true;
    return false;
}

int OMFDecodedHeight(int layout, int fieldHeight, bool avr) {
    // One field still fills a whole frame, since its lines are shown twice; 248 lines a field
    // become 496, less 16 black ones, 480.
    const int h = layout == 1 ? fieldHeight : 2 * fieldHeight;
    return avr && layout != 1 ? h - 2 * OMF_AVR_BLACK_LINES : h;
}

void OMFDecodeSample(const uint8_t* sample, int width, int fieldHeight, int layout, bool avr,
                     uint8_t* image) {
    const size_t in = size_t(width) * 3;
    const size_t out = size_t(OMFRowBytes(width, true));
    const int height = OMFDecodedHeight(layout, fieldHeight, avr);
    std::memset(image, 0, out * size_t(height));
    auto put = [&](int line, const uint8_t* from) {
        // Lines outside the picture are dropped rather than written beyond the image.
        if (line >= 0 && line < height) std::memcpy(image + size_t(line) * out, from, in);
    };
    if (layout == 1) {
        for (int k = 0; k < fieldHeight; ++k)
            put(height - 1 - k, sample + size_t(k) * in);
        return;
    }
    const int skip = avr ? OMF_AVR_BLACK_LINES : 0;
    const int lines = fieldHeight - skip;
    if (layout == 2) {
        for (int k = 0; k < lines; ++k) {
            const uint8_t* from = sample + size_t(skip + k) * in;
            put(height - 1 - 2 * k, from);
            put(height - 2 - 2 * k, from);
        }
        return;
    }
    const uint8_t* first = sample;
    const uint8_t* second = sample + size_t(fieldHeight) * in;
    for (int k = 0; k < lines; ++k) {
        // The second field holds the bottom line, so at height 480 its first picture line goes to
        // 479 and the first field's to 478; exchanging them would swap neighbouring lines.
        put(height - 1 - 2 * k, second + size_t(skip + k) * in);
        put(height - 2 - 2 * k, first + size_t(skip + k) * in);
    }
}
