// The tape's pixel code and pattern. Blocks are read at their centres against a threshold
// halfway between the levels, so scaling, chroma averaging and a few levels of error leave the
// reading unchanged.
#include "sim/tapecode.h"

#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kMarker = 0xb2;

uint32_t Check(uint32_t count) {
    return ((count * 31u) ^ (count >> 8) ^ (count >> 16) ^ 0x5au) & 0xffu;
}

bool Bit(int count, int i) {
    const uint32_t c = uint32_t(count) & 0xffffffu;
    if (i < 8) return (kMarker >> (7 - i)) & 1;
    if (i < 32) return (c >> (31 - i)) & 1;
    return (Check(c) >> (39 - i)) & 1;
}

} // namespace

void TapeCodeDraw(int count, int width, unsigned char* uyvy) {
    const size_t row = size_t(width) * 2;
    for (int i = 0; i < TapeCodeBits; i++) {
        const unsigned char y = Bit(count, i) ? 235 : 16;
        for (int j = 0; j < TapeCodeBlock; j++) {
            unsigned char* p =
                uyvy + size_t(TapeCodeY + j) * row + size_t(TapeCodeX + i * TapeCodeBlock) * 2;
            for (int k = 0; k < TapeCodeBlock; k += 2) {
                p[2 * k] = 128;
                p[2 * k + 1] = y;
                p[2 * k + 2] = 128;
                p[2 * k + 3] = y;
            }
        }
    }
}

void TapeGenerate(int count, int width, int height, unsigned char* uyvy) {
    // Colour bars that move two pixels a frame, so a still and a playing deck look different.
    static const unsigned char bars[8][3] = {{235, 128, 128}, {210, 16, 146},  {170, 166, 16},
                                             {145, 54, 34},   {106, 202, 222}, {81, 90, 240},
                                             {41, 240, 110},  {16, 128, 128}};
    const int barWidth = width / 8 > 0 ? width / 8 : 1;
    // Every line of the bars is the same: the first is made, the others are copies of it (a
    // winding deck makes a frame at every count).
    const size_t line = size_t(width) * 2;
    for (int i = 0; height > 0 && i < width; i += 2) {
        const unsigned char* b = bars[((i + 2 * count) / barWidth) % 8];
        uyvy[2 * i] = b[1];
        uyvy[2 * i + 1] = b[0];
        uyvy[2 * i + 2] = b[2];
        uyvy[2 * i + 3] = b[0];
    }
    for (int j = 1; j < height; j++)
        std::memcpy(uyvy + size_t(j) * line, uyvy, line);
    // A black band behind the code, so the code's edges never meet a bar of its own level.
    for (int j = TapeCodeY - 8; j < TapeCodeY + TapeCodeBlock + 8 && j < height; j++) {
        unsigned char* p = uyvy + size_t(j) * size_t(width) * 2;
        for (int i = TapeCodeX - 8; i < TapeCodeX + TapeCodeBits * TapeCodeBlock + 8 && i < width;
             i += 2) {
            p[2 * i] = 128;
            p[2 * i + 1] = 16;
            p[2 * i + 2] = 128;
            p[2 * i + 3] = 16;
        }
    }
    TapeCodeDraw(count, width, uyvy);
}

int TapeCodeRead(const TapeLuma& luma, int x, int y) {
    uint32_t marker = 0, count = 0, check = 0;
    for (int i = 0; i < TapeCodeBits; i++) {
        const int cx = x + i * TapeCodeBlock + TapeCodeBlock / 2, cy = y + TapeCodeBlock / 2;
        // Three samples across the block's middle must agree: a block's edge is never read.
        const int a = luma(cx - 3, cy), b = luma(cx, cy), c = luma(cx + 3, cy - 3);
        const bool one = a > 128, two = b > 128, three = c > 128;
        if (one != two || two != three) return -1;
        if (i < 8)
            marker = (marker << 1) | two;
        else if (i < 32)
            count = (count << 1) | two;
        else
            check = (check << 1) | two;
    }
    return marker == kMarker && check == Check(count) ? int(count) : -1;
}

int TapeCodeFind(const TapeLuma& luma, int width, int height, int* x, int* y) {
    const int span = TapeCodeBits * TapeCodeBlock;
    for (int j = 0; j + TapeCodeBlock <= height; j++)
        for (int i = 0; i + span <= width; i++) {
            // The marker's first block is white, the second black: a cheap test before reading.
            if (luma(i + TapeCodeBlock / 2, j + TapeCodeBlock / 2) <= 128 ||
                luma(i + TapeCodeBlock + TapeCodeBlock / 2, j + TapeCodeBlock / 2) > 128)
                continue;
            const int count = TapeCodeRead(luma, i, j);
            if (count >= 0) {
                if (x) *x = i;
                if (y) *y = j;
                return count;
            }
        }
    return -1;
}

} // namespace sim
