// Auto matte, matte bounding box, borders, zeroed margins, soft rectangles and the 12-bit
// check.
#include "ip/ipmatte.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ip/iptest.h"

namespace {

TEST(AutoMatte, Levels) {
    ProgramDepth depth(8);
    // The levels are 50 and 150. Softness 100 gives a slope of 2.55, so grey 100 lands on 127.5
    // and is cut to 127. Softness 50 halves the slope: grey 150 reaches just 127, and 255 gives
    // 261, held at 255.
    const struct {
        float softness;
        int grey, want;
    } cases[] = {{100, 50, 0},    {100, 40, 0},   {100, 100, 127}, {100, 150, 255},
                 {100, 240, 255}, {50, 150, 127}, {50, 255, 255}};
    for (const auto& c : cases) {
        InitFrame(1, 1);
        // The 33 stands in alpha and has to survive, as the key goes into the first three
        // channels. Source and destination are the same pixel.
        uint8_t p[4] = {(uint8_t)c.grey, (uint8_t)c.grey, (uint8_t)c.grey, 33};
        EXPECT_EQ(IP_AutoMatte(p, p, CLR_FMT_RGBA, 50, 150, c.softness), 0);
        EXPECT_EQ(p[0], c.want) << c.grey << " softness " << c.softness;
        EXPECT_EQ(p[2], c.want);
        EXPECT_EQ(p[3], 33);
    }
    // Equal levels: a hard key at the level, no division by zero.
    uint8_t lo[3] = {99, 99, 99}, hi[3] = {101, 101, 101};
    // One level either side of the key level shows the jump from 0 to full scale.
    IP_AutoMatte(lo, lo, CLR_FMT_RGB, 100, 100, 100);
    IP_AutoMatte(hi, hi, CLR_FMT_RGB, 100, 100, 100);
    EXPECT_EQ(lo[0], 0);
    EXPECT_EQ(hi[0], 255);
    ProgramDepth twelve(12);
    uint16_t w[3] = {1600, 1600, 1600}; // level 100 of 0 ... 200
    IP_AutoMatte(w, w, CLR_FMT_RGB, 0, 200, 100);
    // Level 100 of 200 is 2047.5 at 12 bits; it is cut to 2047 and then moved up by four bits.
    EXPECT_EQ(w[0], (4095 / 2) * 16);
}

TEST(MatteEdge, BoundingBox) {
    ProgramDepth depth(8);
    const int W = 30, H = 25;
    InitFrame(W, H);
    std::vector<uint8_t> f(4 * W * H);
    int16_t x1, x2, y1, y2;
    // The buffer starts all zero, so the result is 0 and the box is the whole frame.
    EXPECT_EQ(IP_MatteEdgeDetect(f.data(), CLR_FMT_RGBA, CLR_ALPHA, &x1, &x2, &y1, &y2), 0);
    EXPECT_EQ((std::vector<int>{x1, x2, y1, y2}), (std::vector<int>{0, W - 1, 0, H - 1}));
    // A single alpha sample of 1 at column 10, row 20 is enough: the box has equal, inclusive
    // ends.
    f[4 * (20 * W + 10) + 3] = 1;
    f[4 * (5 * W + 2) + 0] = 9; // another channel
    EXPECT_EQ(IP_MatteEdgeDetect(f.data(), CLR_FMT_RGBA, CLR_ALPHA, &x1, &x2, &y1, &y2), 1);
    EXPECT_EQ((std::vector<int>{x1, x2, y1, y2}), (std::vector<int>{10, 10, 20, 20}));
    // A second sample at column 4, row 22 moves the left and bottom edges and leaves the right and
    // top ones.
    f[4 * (22 * W + 4) + 3] = 200;
    IP_MatteEdgeDetect(f.data(), CLR_FMT_RGBA, CLR_ALPHA, &x1, &x2, &y1, &y2);
    EXPECT_EQ((std::vector<int>{x1, x2, y1, y2}), (std::vector<int>{4, 10, 20, 22}));
}

TEST(Border, OutsideTheRectangle) {
    for (int depth : {8, 12}) {
        TestFrame f(CLR_FMT_RGB, depth, 6, 5);
        std::fill(f.bytes.begin(), f.bytes.end(), 0);
        const std::vector<uint8_t> before = f.bytes;
        IP_SetBorder(&f.fh, {1, 2, 3, 4}); // the whole frame active: nothing changes
        EXPECT_EQ(f.bytes, before);
        // Columns 1 to 3 and rows 1 to 2 stay active, both ends included, as the inside test below
        // spells out.
        setRect(&f.fh.active, 1, 1, 3, 2);
        // One pass takes the unforked entry and the other the forked one; both must meet the same
        // expectations.
        for (int procs : {1, 0}) {
            SplitProcs pool(procs);
            if (procs)
                IP_SetBorderNoMp(&f.fh, {1, 2, 3, 4});
            else
                IP_SetBorder(&f.fh, {1, 2, 3, 4});
            for (int y = 0; y < 5; y++)
                for (int x = 0; x < 6; x++) {
                    const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 2;
                    const uint8_t* p = FrameHeaderPixel(&f.fh, x, y);
                    const int g = depth == 8 ? p[1] : reinterpret_cast<const uint16_t*>(p)[1];
                    // Green is 2 in the colour given, so a 12-bit word holds 2 x 16 = 32.
                    EXPECT_EQ(g, inside ? 0 : (depth == 8 ? 2 : 32)) << x << "," << y;
                }
        }
    }
}

TEST(ZeroRect, Margins) {
    ProgramDepth depth(8);
    const int W = 6, H = 5;
    InitFrame(W, H);
    // No margins zero nothing, a top margin of H takes all rows, and the last case leaves 3 x 3 of
    // the 6 x 5 pixels, so 21 are zeroed.
    const struct {
        int l, t, r, b;
        int zeroed;
    } cases[] = {{0, 0, 0, 0, 0}, {0, H, 0, 0, W * H}, {1, 1, 2, 1, W * H - 3 * 3}};
    for (const auto& c : cases) {
        std::vector<uint8_t> f(3 * W * H, 7);
        IP_ZeroRect(f.data(), CLR_FMT_RGB, CLR_GREEN, c.l, c.t, c.r, c.b);
        int zeroed = 0;
        for (int i = 0; i < W * H; i++) {
            zeroed += f[3 * i + 1] == 0;
            // Red sits beside the zeroed green and must keep its 7.
            EXPECT_EQ(f[3 * i], 7);
        }
        EXPECT_EQ(zeroed, c.zeroed) << c.l << " " << c.t << " " << c.r << " " << c.b;
    }
}

TEST(SoftRect, RaisedCosine) {
    ProgramDepth depth(8);
    const int W = 12, H = 12;
    InitFrame(W, H);
    std::vector<uint8_t> f(W * H, 200);
    // With n 4 the rings on the left are columns 1 to 4, so column 5 is the first that keeps 200
    // in the middle rows.
    IP_SoftenRect_Channel(f.data(), CLR_FMT_MONO, CLR_RED, 4, 1, 1, 10, 10);
    auto at = [&](int x, int y) { return (int)f[y * W + x]; };
    EXPECT_EQ(at(0, 0), 200); // outside the rectangle
    EXPECT_EQ(at(1, 5), 0);   // the outline ring
    EXPECT_EQ(at(2, 5), (int)(200 * (1 - std::cos(M_PI / 4)) / 2));
    // Row 4 is ring 3, the last: 200 x 0.854 is cut to 170. Ring 1 above gives 29.
    EXPECT_EQ(at(5, 4), (int)(200 * (1 - std::cos(3 * M_PI / 4)) / 2));
    EXPECT_EQ(at(5, 5), 200); // further inside
    // A null buffer and a width of 0 both return before a pixel is touched.
    IP_SoftenRect_Channel(nullptr, CLR_FMT_MONO, CLR_RED, 4, 1, 1, 10, 10);
    IP_SoftenRect_Channel(f.data(), CLR_FMT_MONO, CLR_RED, 0, 1, 1, 10, 10);
    EXPECT_EQ(at(5, 5), 200);
}

TEST(Check12, Classes) {
    TestFrame s(CLR_FMT_RGB, 12, 4, 1), d(CLR_FMT_RGB, 12, 4, 1);
    const uint16_t px[4][3] = {
        {0x7F70, 0x8080, 0x0100}, // 8-bit values x 257 (each value's top nibble repeated)
        {0x7F00, 0x8000, 0x1000}, // moved up by four bits
        {0, 0xFFF0, 0},           // black and white fit both: neither
        {0x1230, 0x4560, 0x7890},
    };
    // Rebuild the first pixel from real 8-bit values: v x 257 then the top 12 bits.
    for (int k = 0; k < 3; k++)
        s.Words()[k] = (uint16_t)((((100 + 50 * k) * 257) >> 4) << 4);
    for (int i = 1; i < 4; i++)
        for (int k = 0; k < 3; k++)
            s.Words()[3 * i + k] = px[i][k];
    int neither, zero, repl;
    IP_Check12_Buffer(&s.fh, &d.fh, &neither, &zero, &repl);
    // The two in neither are the black and white pixel, whose extremes are refused, and 0x123,
    // 0x456, 0x789, which fit no pattern.
    EXPECT_EQ((std::vector<int>{neither, zero, repl}), (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(d.Words()[1], 0xFFF0); // replicated: green
    EXPECT_EQ(d.Words()[3], 0xFFF0); // zero-filled: red
    EXPECT_EQ(d.Words()[6], 0);
}

TEST(MatteDeath, Contracts) {
    TestFrame a(CLR_FMT_RGB, 12, 2, 2), b(CLR_FMT_RGB, 8, 2, 2), m(CLR_FMT_MONO, 8, 2, 2);
    int n, z, r;
    // The formats agree, so the depth assertion is the one that stops the call.
    EXPECT_DEATH(IP_Check12_Buffer(&a.fh, &b.fh, &n, &z, &r), "src->depth == dst->depth");
    // A one-channel frame is refused by the channel count check, whose text is the 0 matched here.
    EXPECT_DEATH(IP_SetBorder(&m.fh, {}), "Assertion failed: 0");
}

} // namespace
