// Channel copies between layouts and channel fills at 8 and 12 bits, and the refusals that
// must write nothing.
#include "paint/paintchannels.h"

#include "frame/colordepth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Checks the two channel functions pixel by pixel over whole images, so a stray write outside the
// rectangle or into an unchosen channel fails as surely as a missing one. An image owns its bytes
// and a header that points into them. The copy test fills source and destination with numbers that
// cannot be confused, copies between rectangles at different places and works out what each
// channel must hold. Copies depend on the program depth as well as on the headers, so an AtDepth
// object sets it for the length of a scope; fills go by the header alone and run without one.
struct ChannelsImage {
    std::vector<uint8_t> bytes;
    FrameHeader fh{};
    ChannelsImage(int fmt, int depth, int w, int h) {
        // The header is set up without memory first because its size tells how many bytes the
        // format, depth and dimensions need. The buffer is attached once the vector has them;
        // resizing the vector later could leave it dangling. The new bytes are zero, which the
        // fill test counts on.
        FrameHeaderInit(&fh, nullptr, fmt, depth, w, h);
        bytes.resize(fh.size);
        fh.buffer = bytes.data();
    }
    // Channel c of pixel (x, y) as a number, bytes at 8 bits, words otherwise.
    unsigned At(int x, int y, int c) const {
        const uint8_t* p = FrameHeaderPixel(&fh, x, y);
        if (fh.depth == 8) return p[c];
        uint16_t v;
        // Channels are two bytes each here, so channel 3 starts at byte 6 of the pixel. memcpy
        // reads the word without needing an aligned address.
        memcpy(&v, p + 2 * c, 2);
        return v;
    }
    void Set(int x, int y, int c, unsigned v) {
        uint8_t* p = FrameHeaderPixel(&fh, x, y);
        if (fh.depth == 8) p[c] = uint8_t(v);
        else {
            uint16_t w = uint16_t(v);
            memcpy(p + 2 * c, &w, 2);
        }
    }
};

struct AtDepth {
    explicit AtDepth(int bits) { ClrSetDepth(bits, 0); }
    // Runs also when a failed ASSERT leaves the test early, so a later test does not inherit 12
    // bits.
    ~AtDepth() { ClrSetDepth(8, 0); }
};

// Source pixel channels (x + 1) * 10 + c, destination all 200 before the copy.
void Fill(ChannelsImage& src, ChannelsImage& dst) {
    // With the 7 by 3 source the largest number is 70 + 3 + 6 = 79, so no copied value can pass
    // for the 200 of an untouched destination. Within one channel rows add 0, 3 or 6 and columns
    // steps of 10, so a shifted copy shows.
    int n = ClrGetNbOfChnl(src.fh.fmt);
    for (int y = 0; y < src.fh.height; y++)
        for (int x = 0; x < src.fh.width; x++)
            for (int c = 0; c < n; c++)
                src.Set(x, y, c, (x + 1) * 10 + c + y * 3);
    for (int y = 0; y < dst.fh.height; y++)
        for (int x = 0; x < dst.fh.width; x++)
            for (int c = 0; c < ClrGetNbOfChnl(dst.fh.fmt); c++)
                dst.Set(x, y, c, 200);
}

TEST(PaintChannels, CopiesOneChannelIntoTheSelectedPositions) {
    struct Case {
        int depth, srcFmt, srcSel, dstFmt, dstSel;
        std::vector<int> written; // destination positions that take the source value
    };
    const Case cases[] = {
        {8, CLR_FMT_RGBA, 8, CLR_FMT_RGBA, 7, {0, 1, 2}}, // alpha into colour, alpha kept
        {12, CLR_FMT_RGBA, 8, CLR_FMT_RGBA, 7, {0, 1, 2}},
        {8, CLR_FMT_RGBA, 1, CLR_FMT_RGB, 5, {0, 2}}, // first and third, second left
        {12, CLR_FMT_RGBA, 2, CLR_FMT_RGB, 5, {0, 2}},
        {8, CLR_FMT_RGB, 4, CLR_FMT_RGBA, 8, {3}},
        {12, CLR_FMT_RGBA, 1, CLR_FMT_YUVA, 15, {0, 1, 2, 3}},
        {8, CLR_FMT_RGBA, 1, CLR_FMT_MONO, 1, {0}},
        {8, CLR_FMT_RGBA, 1, CLR_FMT_MONO, 7, {0}}, // a one-channel destination ignores them
        {8, CLR_FMT_RGBA, 1, CLR_FMT_MONO, 15, {0}},
        {12, CLR_FMT_MONO, 1, CLR_FMT_RGB, 7, {0, 1, 2}},
    };
    for (const Case& k : cases) {
        AtDepth d(k.depth);
        // Odd widths so that the one-to-three pixel remainder runs too; the destination's
        // rectangle sits elsewhere in a larger image.
        ChannelsImage src(k.srcFmt, k.depth, 7, 3), dst(k.dstFmt, k.depth, 11, 6);
        Fill(src, dst);
        setRect(&src.fh.active, 1, 0, 5, 2);
        setRect(&dst.fh.active, 4, 2, 8, 4);
        ASSERT_EQ(PaintCopyClrChannels(&src.fh, k.srcSel, &dst.fh, k.dstSel), 1);
        // Selector bits 1, 2 and 4 halve to positions 0, 1 and 2, but 8 would give 4, so it is
        // mapped to 3 separately.
        int srcChannel = k.srcFmt == CLR_FMT_MONO ? 0 : (k.srcSel == 8 ? 3 : k.srcSel / 2);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 11; x++)
                for (int c = 0; c < ClrGetNbOfChnl(k.dstFmt); c++) {
                    bool inside = x >= 4 && x <= 8 && y >= 2 && y <= 4;
                    bool chosen = std::find(k.written.begin(), k.written.end(), c) !=
                                  k.written.end();
                    // Destination (4, 2) takes source (1, 0), hence the shifts of 3 and 2; with
                    // alpha selected that is 20 + 3 = 23.
                    unsigned want = inside && chosen ? src.At(x - 3, y - 2, srcChannel) : 200;
                    ASSERT_EQ(dst.At(x, y, c), want)
                        << "depth " << k.depth << " dst fmt " << k.dstFmt << " sel " << k.dstSel
                        << " at " << x << "," << y << " channel " << c;
                }
    }
}

TEST(PaintChannels, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        int depth, dstFmt, srcSel, dstSel;
        Rect srcRect, dstRect;
    };
    // The first pair covers 5000 pixels on both sides, so comparing areas would let it through. In
    // the second both rectangles are 10 by 10, but columns and rows 120 to 124 lie outside the
    // destination.
    const Case cases[] = {
        {"100x50 against 50x100", 8, CLR_FMT_RGBA, 1, 7, {0, 0, 99, 49}, {0, 0, 49, 99}},
        {"rectangle off the image", 8, CLR_FMT_RGBA, 1, 7, {0, 0, 9, 9}, {115, 115, 124, 124}},
        {"four-byte destination", 8, CLR_FMT_INT32, 1, 1, {0, 0, 9, 9}, {0, 0, 9, 9}},
        {"fourth channel of three", 8, CLR_FMT_RGB, 1, 8, {0, 0, 9, 9}, {0, 0, 9, 9}},
        {"no channel selected", 12, CLR_FMT_RGBA, 1, 0, {0, 0, 9, 9}, {0, 0, 9, 9}},
        {"two source channels", 8, CLR_FMT_RGBA, 3, 1, {0, 0, 9, 9}, {0, 0, 9, 9}},
    };
    for (const Case& k : cases) {
        AtDepth d(k.depth);
        ChannelsImage src(CLR_FMT_RGBA, k.depth, 120, 120), dst(k.dstFmt, k.depth, 120, 120);
        // The source is all zero, so the destination needs another pattern for a copy to leave a
        // trace.
        std::fill(dst.bytes.begin(), dst.bytes.end(), 0x5A);
        src.fh.active = k.srcRect;
        dst.fh.active = k.dstRect;
        std::vector<uint8_t> before = dst.bytes;
        EXPECT_EQ(PaintCopyClrChannels(&src.fh, k.srcSel, &dst.fh, k.dstSel), 0) << k.what;
        EXPECT_EQ(dst.bytes, before) << k.what;
    }
    // Headers whose sample width is not the program depth's.
    AtDepth d(12);
    // Formats and selectors are valid; the source's 8 bits against the program's 12 are what must
    // be refused.
    ChannelsImage src(CLR_FMT_RGBA, 8, 4, 4), dst(CLR_FMT_RGBA, 12, 4, 4);
    EXPECT_EQ(PaintCopyClrChannels(&src.fh, 1, &dst.fh, 1), 0);
}

TEST(PaintChannels, SetChannelStoresTheValueAtTheHeadersDepth) {
    struct Case {
        int depth, fmt, selector;
        unsigned value, stored;
        int position;
    };
    // 255 times 16 is stored as 4080 and 4095 times 16 as 65520.
    const Case cases[] = {
        {12, CLR_FMT_RGBA, 8, 255, 4080, 3},
        {12, CLR_FMT_RGB, 2, 4095, 65520, 1},
        {16, CLR_FMT_RGBA, 1, 65535, 65535, 0},
        {8, CLR_FMT_RGBA, 4, 0x1FF, 0xFF, 2}, // the low byte
    };
    for (const Case& k : cases) {
        ChannelsImage im(k.fmt, k.depth, 6, 5);
        setRect(&im.fh.active, 1, 1, 4, 3);
        ASSERT_EQ(p_SetChnl_Buffer(&im.fh, k.selector, k.value), 1);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 6; x++)
                for (int c = 0; c < ClrGetNbOfChnl(k.fmt); c++) {
                    bool hit = c == k.position && x >= 1 && x <= 4 && y >= 1 && y <= 3;
                    ASSERT_EQ(im.At(x, y, c), hit ? k.stored : 0u) << k.depth << " " << x << y << c;
                }
    }
    ChannelsImage bad(CLR_FMT_RGBA, 8, 4, 4);
    bad.fh.depth = 10;
    EXPECT_EQ(p_SetChnl_Buffer(&bad.fh, 1, 1), 0);
    ChannelsImage rgb(CLR_FMT_RGB, 8, 4, 4);
    EXPECT_EQ(p_SetChnl_Buffer(&rgb.fh, 8, 1), 0);
}

} // namespace
