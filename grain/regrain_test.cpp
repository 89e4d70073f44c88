// The grain-synthesis node: its tables (grain lookup tables, compensation, filters), seeds,
// group resets and undo, what a render recomputes, the application with and without a matte,
// the crop, binding refusals, and renders identical on 1, 2 and 8 processors.
#include "grain/regrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "channel/channel.h"
#include "grain/filmstock.h"
#include "grain/grainkernels.h"
#include "grain/graintest.h"
#include "tasks/mptest.h"

namespace {

// A node with its buffers bound, ready to render. Members are built in the order declared, so
// program must stand before node, whose constructor reads the frame size and the depth. In the
// reverse order of destruction the node goes before its buffers.
struct ReGrainBound {
    GrainProgram program;
    GrainFrame front, back, matte, grain, work;
    ReGrainNode node;
    ReGrainBound(int depth, int w, int h, bool withBack = false, bool withMatte = false)
        : program(depth, w, h), front(w, h, depth), back(w, h, depth), matte(w, h, depth),
          grain(w, h, depth), work(w, h, depth) {
        // Levels run from 28 to 227 at 8 bits and 16 times that at 12, which leaves room for grain
        // in both directions before black or white is reached.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < 3; c++)
                    front.set(x, y, c,
                              ((x * 7 + y * 3 + c * 50) % 200 + 28) * (depth == 12 ? 16 : 1));
        // The spare buffer is passed as null, which the binding accepts. Back and matte are bound
        // only on request.
        EXPECT_EQ(regrainSetBuffers(&node, w, h, front.bytes.size(), front.data(),
                                    withBack ? back.data() : nullptr,
                                    withMatte ? matte.data() : nullptr, grain.data(), nullptr,
                                    work.data()),
                  1);
        // Three different seeds, so that colour stocks get different noise in each channel.
        node.redSeed = 11;
        node.greenSeed = 22;
        node.blueSeed = 33;
    }
    // The rendered level of area pixel (x, y), channel c.
    int out(int x, int y, int c, int areaWidth) const {
        // The stride follows the width of the rendered area, not of the frame: a box 20 pixels
        // wide has rows of 60 bytes at 8 bits.
        const int stride = regrainAreaStride(areaWidth, front.depth);
        if (front.depth == 8) return work.bytes[(size_t)y * stride + (size_t)x * 3 + c];
        uint16_t w;
        std::memcpy(&w, &work.bytes[(size_t)y * stride + (size_t)x * 6 + 2 * c], 2);
        // A 12-bit level fills the top 12 bits of its word and its highest four bits are repeated
        // below: level 0xABC is stored as 0xABCA, and the shift by 4 gives 0xABC back.
        EXPECT_EQ(w & 15, w >> 12) << "low bits repeat the top bits";
        return w >> 4;
    }
};

TEST(GrainLut, TableCases) {
    // Sized for 12 bits; the 8-bit cases use the first 256 entries.
    float g[4096], o[4096];
    // Gain 0: no grain, every level kept (offset i + 0.5).
    ReGrainNode::buildRedLut8(stocks[0], 0, 40, 70, 1, g, o);
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(g[i], 0.0f);
        ASSERT_EQ(o[i], (float)(i + 0.5));
    }
    // Positions on the curve.
    struct {
        int level, limit;
        float fStop, position;
    } positions[] = {{0, 255, 0, 0.333f},     {255, 255, 0, 0.999f}, {0, 4095, 0, 0.333f},
                     {4095, 4095, 0, 0.999f}, {0, 255, -3, 0.0693f}, {255, 255, -3, 0.7353f}};
    // Black and white have the same positions at both depths. Three stops down moves both by the
    // same amount: 0.333 to 0.0693 and 0.999 to 0.7353, each 0.2637 lower.
    for (const auto& p : positions)
        EXPECT_NEAR(GrainPosition(p.level, p.limit, p.fStop), p.position, 5e-5) << p.level;
    // Pins the threshold from both sides: level 27 is the last one still inside the curve.
    EXPECT_LT(GrainPosition(27, 255, 3), 1.0f);
    for (int level = 28; level < 256; level++)
        ASSERT_GE(GrainPosition(level, 255, 3), 1.0f) << level;
    // At f-stop 3 every level from 28 reads the last sample: A = 212.5 at gain 1, radius 0.
    ReGrainNode::buildGreenLut8(stocks[4], 1, 0, 0, 3, g, o);
    const float last = stocks[4]->granularityCurve[40].g;
    for (int level = 28; level < 256; level++) {
        const float a = last * 212.5f;
        // The comparison is exact, so the expression must keep its types: a is a float, the
        // product is a double, and only the result is rounded to float. The factor 212.5 is 255 /
        // 1.2.
        ASSERT_EQ(g[level], (float)(a * 0.0274928699614)) << level;
        ASSERT_EQ(o[level], (float)(level - 3.46410161514 * a + 0.5)) << level;
    }
    // 12 bits: A = 4095 / 1.2 at level 4095.
    ReGrainNode::buildBlueLut12(stocks[2], 2, 0, 0, 0, g, o);
    // Level 4095 at f-stop 0 lies at position 0.999. Gain 2 doubles the amplitude factor, so it is
    // 2 * 4095 / 1.2 = 6825.
    const float a12 =
        FilmStockLookup(stocks[2]->granularityCurve, 31, 2, 0.999f) * (float)(2.0 * 4095 / 1.2);
    EXPECT_EQ(g[4095], (float)(a12 * 0.0274928699614));
    // The black-and-white stock: three equal tables.
    float g2[256], o2[256], g3[256], o3[256];
    // Gain, radii and f-stop are all away from their defaults, so each of them takes part in the
    // comparison of the three builders.
    ReGrainNode::buildRedLut8(stocks[6], 1.5f, 30, 60, -1, g, o);
    ReGrainNode::buildGreenLut8(stocks[6], 1.5f, 30, 60, -1, g2, o2);
    ReGrainNode::buildBlueLut8(stocks[6], 1.5f, 30, 60, -1, g3, o3);
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(g[i], g2[i]);
        ASSERT_EQ(g2[i], g3[i]);
        ASSERT_EQ(o[i], o3[i]);
    }
}

TEST(GrainLut, CompensationAndCustomCurves) {
    struct {
        float radius, comp;
    } cases[] = {
        {0, 1},          {5, 1.000527f}, {100, 1.540806f}, {52.5f, 1.212903f}, {2.5f, 1.0002635f},
        {110, 1.627954f}};
    // Radius 2.5 lies halfway between the entries for 0 and 5, so it gives the mean of 1 and
    // 1.000527. Radius 110 is past the table, and its factor goes on growing beyond the last
    // entry.
    for (const auto& c : cases)
        EXPECT_NEAR(GrainComp(c.radius), c.comp, 2e-6) << c.radius;
    EXPECT_EQ(GrainComp(100), grainCompensation[20]);

    // A curve at 0 everywhere gives the tables of gain 0.
    Channel* flat = ChAllocate("flat");
    // The value is set first and then keyed. One key makes the curve constant over all levels.
    ChSetValue(flat, 0);
    ChKey(flat, 255, 1);
    float g[256], o[256];
    ReGrainNode::buildCustomLut8(flat, 20, 30, g, o);
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(g[i], 0.0f);
        ASSERT_EQ(o[i], (float)(i + 0.5));
    }
    // A flat curve at 1: a = comp * comp * 1275 / 1180 at every level.
    ChSetValue(flat, 1);
    ChKey(flat, 255, 1);
    ReGrainNode::buildCustomLut8(flat, 0, 0, g, o);
    // Both radii are 0, so the compensation is 1 and only 1275 / 1180 remains. The curve is flat,
    // so level 100 can stand for every level.
    EXPECT_FLOAT_EQ(g[100], (float)(1275.0 / 1180 * 0.0274928699614));
    ChDispose(&flat);
}

TEST(GrainFilter, RadiusZeroIsAUnitImpulseAndEveryRadiusKeepsAFlatLine) {
    int a[256], b[256], c[256];
    std::vector<uint8_t> line(40), out(40);
    // Neighbouring values lie far apart (0, 37, 74 and so on), so a filter that spread a pixel
    // even slightly would show.
    for (int i = 0; i < 40; i++)
        line[i] = (uint8_t)(i * 37 % 251);
    int bias = ReGrainNode::buildFilter(0, a, b, c);
    ipGrainFilterLine(line.data(), 1, out.data(), 1, 40, a, b, c, bias);
    // Equality holds for the whole line, including the ends, where the 17 taps reach past the
    // data.
    EXPECT_EQ(out, line);
    for (float r : {0.0f, 30.0f, 50.0f, 100.0f}) {
        bias = ReGrainNode::buildFilter(r, a, b, c);
        // All lengths but 40 are shorter than the 17 taps, so the window hangs over both ends at
        // once.
        for (int n : {1, 2, 9, 14, 15, 40}) {
            std::vector<uint8_t> flat(n, 131), o(n);
            ipGrainFilterLine(flat.data(), 1, o.data(), 1, n, a, b, c, bias);
            // One level of tolerance leaves room for the rounding of the integer tables.
            for (int i = 0; i < n; i++)
                ASSERT_NEAR(o[i], 131, 1) << r << " " << n;
        }
    }
}

TEST(GrainSeeds, PrivateGeneratorMatchesTheLibraryAndMonochromeSharesTheRedSeed) {
    // Zero must act like 1, and the last two seeds are negative once they are held in 32 signed
    // bits. The test relies on a C library whose rand() is the same generator.
    for (unsigned s : {0u, 1u, 11u, 12345u, 0x80000001u, 0xFFFFFFFFu}) {
        GrainRandom r;
        r.seed(s);
        srand(s);
        // Fifty draws go more than once round the ring of 34, so the wrap of the index is covered.
        for (int i = 0; i < 50; i++)
            ASSERT_EQ(r.next(), rand()) << s;
    }
    ReGrainBound b(8, 32, 32);
    srand(5);
    const int first = rand();
    b.node.redSeed = 5;
    // Frame 0 takes the first output after seeding.
    EXPECT_EQ(b.node.getRedSeed(0), first);
    srand(99); // another caller of the library's generator changes nothing
    EXPECT_EQ(b.node.getRedSeed(0), first);
    // Two film stocks and the custom colour stock: each channel draws from its own seed.
    for (int stock : {0, 5, 7}) {
        b.node.filmStock.value = stock;
        EXPECT_NE(b.node.getGreenSeed(3), b.node.getRedSeed(3));
        EXPECT_NE(b.node.getBlueSeed(3), b.node.getGreenSeed(3));
    }
    // The black-and-white stock and the custom monochrome one.
    for (int stock : {6, 8}) {
        b.node.filmStock.value = stock;
        EXPECT_EQ(b.node.getGreenSeed(3), b.node.getRedSeed(3));
        EXPECT_EQ(b.node.getBlueSeed(3), b.node.getRedSeed(3));
    }
}

TEST(GrainGroups, SoftResetUndoTwiceAndFlush) {
    ReGrainBound b(8, 40, 30);
    ReGrainNode& n = b.node;
    // 0x1fff is all thirteen bits: six filters, three noise planes, three tables and the new
    // application.
    EXPECT_EQ(n.render(1, 0), 0x1fff); // first render: everything
    EXPECT_EQ(n.render(1, 0), 0);
    // Soft reset: ranges and backups stay, curves flat and marked, nothing else marked.
    n.redGain.value = 4;
    // The backup is set by hand to differ from both the value and the default, so a reset that
    // touched it would be seen.
    n.redGain.backup = 2;
    n.redCurveChanged.changed = 0;
    ChSetValue(n.greenCurve, 3);
    ChKey(n.greenCurve, 100, 1);
    // Renders with gain 4 first, so that the return to 0 is a change for the render after the
    // reset to find.
    n.render(1, 0);
    n.resetAll(0);
    EXPECT_EQ(n.redGain.value, 0.0f);
    EXPECT_EQ(n.redGain.backup, 2.0f);
    EXPECT_EQ(n.redGain.max, 10.0f);
    EXPECT_EQ(n.redGain.changed, 0);
    EXPECT_EQ(n.greenCurveChanged.changed, -1);
    EXPECT_EQ(ChGetInterpolatedValue(n.greenCurve, 100), 0.0f);
    EXPECT_EQ(n.render(1, 0), 0x200); // the gain moved back; the curves wait for custom mode
    n.filmStock.value = 7;
    // The mask keeps the three table bits, the only ones this step is about.
    EXPECT_EQ(n.render(1, 0) & 0xe00, 0xe00);
    // Undo twice restores.
    n.filmStock.value = 3;
    n.redGain.value = 1.5f;
    n.fStop.value = -2;
    // The backup now holds stock 3, gain 1.5 and f-stop -2, and the edits that follow make the
    // other side of the exchange.
    n.backupType(1);
    n.filmStock.value = 5;
    n.redGain.value = 7;
    n.fStop.value = 2;
    n.undoType();
    EXPECT_EQ(n.filmStock.value, 3);
    EXPECT_EQ(n.redGain.value, 1.5f);
    n.undoType();
    EXPECT_EQ(n.filmStock.value, 5);
    EXPECT_EQ(n.fStop.value, 2.0f);
    n.undoType();
    EXPECT_EQ(n.fStop.value, -2.0f);
    // Custom undo exchanges the curves.
    ChSetValue(n.redCurve, 2);
    ChKey(n.redCurve, 255, 1);
    n.backupCustom(1);
    // The backup holds 2 and the live curve 9, so the two undos must read 2 and then 9.
    ChSetValue(n.redCurve, 9);
    ChKey(n.redCurve, 255, 1);
    n.undoCustom();
    EXPECT_EQ(ChGetInterpolatedValue(n.redCurve, 255), 2.0f);
    n.undoCustom();
    EXPECT_EQ(ChGetInterpolatedValue(n.redCurve, 255), 9.0f);
    // Flush 63: everything again, the crop box still not drawn.
    n.render(1, 0);
    n.flush(63);
    // The filter, noise and table bits return, but not 0x1000, because a flush does not mark the
    // cells of the back and matte modes.
    EXPECT_EQ(n.render(1, 0), 0xfff);
    n.crop.value = 1;
    // The crop is on but its corners were never drawn, so there is no box to render.
    EXPECT_EQ(n.render(1, 0), 0);
}

TEST(GrainRender, WhatEachChangeRecomputes) {
    ReGrainBound b(8, 40, 30);
    ReGrainNode& n = b.node;
    // With gain 0 the grain would not show in the output, and the comparisons of the work buffer
    // would prove nothing.
    n.redGain.value = n.greenGain.value = n.blueGain.value = 3;
    n.filmStock.value = 5;
    n.render(1, 0);
    const std::vector<uint8_t> first = b.work.bytes, grain1 = b.grain.bytes;
    EXPECT_EQ(n.render(1, 0), 0);
    // 0x1c0 is the noise of the three channels. A new frame means new seeds, while filters and
    // tables do not depend on the frame.
    EXPECT_EQ(n.render(2, 0), 0x1c0);
    EXPECT_NE(b.grain.bytes, grain1);
    EXPECT_EQ(n.render(1, 0), 0x1c0);
    EXPECT_EQ(b.grain.bytes, grain1) << "a revisited frame has the same grain";
    EXPECT_EQ(b.work.bytes, first);
    n.filmStock.value = 6; // colour to monochrome: new noise and tables
    // 0xfc0 is 0x1c0 for the noise and 0xe00 for the tables. Green and blue now draw from the red
    // seed.
    EXPECT_EQ(n.render(1, 0), 0xfc0);
    // The test on the column skips bytes that pad a row beyond its 40 pixels.
    for (size_t p = 0; p < b.grain.bytes.size() / 3; p++)
        if ((p * 3) % b.grain.rowBytes < 40 * 3) {
            ASSERT_EQ(b.grain.bytes[p * 3], b.grain.bytes[p * 3 + 1]);
            ASSERT_EQ(b.grain.bytes[p * 3], b.grain.bytes[p * 3 + 2]);
        }
    n.filmStock.value = 2;
    // Takes up the change back to a colour stock, so that the next render shows only a switch
    // between two colour stocks.
    n.render(1, 0);
    n.filmStock.value = 4; // same kind: tables only
    EXPECT_EQ(n.render(1, 0), 0xe00);
    n.greenGain.value = 4;
    EXPECT_EQ(n.render(1, 0), 0x400);
    n.blueRadiusY.value = 30; // filter, noise and the tables' compensation of that channel
    // 0x920 is 0x800 for the blue table, 0x100 for the blue noise and 0x020 for the blue y filter.
    EXPECT_EQ(n.render(1, 0), 0x920);
    n.blueRadiusY.value = 0;
    n.render(1, 0);
    EXPECT_EQ(b.work.bytes, [&] {
        n.flush(63);
        n.render(1, 0);
        return b.work.bytes;
    }()) << "the same parameters give the same grain whatever the order of the edits";
    EXPECT_EQ(n.render(1, 0x400 | 0x3), 0x400) << "only table bits are taken from the flags";
    n.matteMode.value = 0;
    n.backMode.value = 1;
    // The back mode affects only how the grain is applied, so nothing is rebuilt and the
    // application alone runs again.
    EXPECT_EQ(n.render(1, 0), 0x1000);
}

TEST(GrainRender, ApplicationGainZeroMatteAndCrop) {
    for (int depth : {8, 12}) {
        SCOPED_TRACE(depth);
        ReGrainBound b(depth, 48, 40, true, true);
        ReGrainNode& n = b.node;
        n.matteMode.value = 0;
        // The gains are still at their default of 0, so the output must equal the front exactly.
        n.render(1, 0);
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 48; x++)
                for (int c = 0; c < 3; c++)
                    ASSERT_EQ(b.out(x, y, c, 48), b.front.level(x, y, c)) << "gain 0 keeps " << x;
        // Through a matte: black the back, white the grained front, 128 between.
        n.redGain.value = n.greenGain.value = n.blueGain.value = 6;
        n.render(1, 0);
        // This copy, rendered without a matte, is the reference for both the matte cases and the
        // crop below.
        const std::vector<uint8_t> grained = b.work.bytes;
        auto grainedLevel = [&](int x, int y, int c) {
            const int stride = regrainAreaStride(48, depth);
            if (depth == 8) return (int)grained[(size_t)y * stride + x * 3 + c];
            uint16_t w;
            std::memcpy(&w, &grained[(size_t)y * stride + x * 6 + 2 * c], 2);
            return w >> 4;
        };
        const int L = depth == 12 ? 4095 : 255, mid = depth == 12 ? 2048 : 128;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 48; x++) {
                b.back.set(x, y, 0, (x * 5) % (L + 1));
                b.back.set(x, y, 1, L / 3);
                b.back.set(x, y, 2, 7);
                // Three vertical bands of 16 pixels: black, middle and white.
                b.matte.set(x, y, 0, x < 16 ? 0 : x < 32 ? mid : L);
            }
        for (int mode : {1, 2}) {
            n.matteMode.value = mode;
            n.backMode.value = 1;
            n.render(1, 0);
            for (int y = 0; y < 40; y += 3)
                for (int x = 0; x < 48; x++)
                    for (int c = 0; c < 3; c++) {
                        const int g = grainedLevel(x, y, c), bk = b.back.level(x, y, c);
                        int m = x < 16 ? 0 : x < 32 ? mid : L;
                        // Mode 2 reads the matte inverted, so the middle level 128 becomes 127.
                        if (mode == 2) m = L - m;
                        // With m 128, g 100 and bk 50 at 8 bits the sum is 12800 + 6350 + 128 =
                        // 19278, and the shift by 8 gives 75. The weights add up to 255 but the
                        // shift divides by 256: g 255 at full matte would come out as 254, so the
                        // two ends are expected as plain copies.
                        const int want = m == 0   ? bk
                                         : m == L ? g
                                                  : (m * g + (L - m) * bk + (L + 1) / 2) >>
                                                        (depth == 12 ? 12 : 8);
                        ASSERT_EQ(b.out(x, y, c, 48), want) << mode << " " << x << " " << c;
                    }
        }
        // Without the back, the front stands where the matte gives no grain.
        n.matteMode.value = 1;
        n.backMode.value = 0;
        n.render(1, 0);
        // Column 3 is in the black band, where the matte lets no grain through.
        EXPECT_EQ(b.out(3, 5, 1, 48), b.front.level(3, 5, 1));
        // The crop: only the box, packed at the start of the work buffer.
        n.matteMode.value = 0;
        n.crop.value = 1;
        // With the crop on and no corner drawn, nothing is rendered.
        EXPECT_EQ(n.render(1, 0), 0);
        // Corners are inclusive: 10 to 29 is 20 columns and 5 to 12 is 8 rows, the bounds of the
        // loops below.
        n.cropX1.value = 10, n.cropY1.value = 5, n.cropX2.value = 29, n.cropY2.value = 12;
        // Any mark other than -1 counts as drawn, so this is what makes the box valid.
        for (NodeIntParam* c : {&n.cropX1, &n.cropY1, &n.cropX2, &n.cropY2})
            c->changed = 0;
        EXPECT_NE(n.render(1, 0), 0);
        EXPECT_EQ(n.areaX1.value, 10);
        // Pixel (0, 0) of the packed output is frame pixel (10, 5). The grain must be the same as
        // in the full render, so cropping does not shift it.
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 20; x++)
                ASSERT_EQ(b.out(x, y, 2, 20), grainedLevel(10 + x, 5 + y, 2)) << x << " " << y;
    }
}

TEST(GrainRender, BindingRefusals) {
    GrainProgram program(8, 64, 64);
    ReGrainNode n;
    GrainFrame f(64, 64, 8);
    uint8_t* p = f.data();
    const size_t size = f.bytes.size();
    // One fault at a time: a width one pixel below the 17 of the filter, a buffer one byte short,
    // and a missing grain buffer.
    EXPECT_EQ(regrainSetBuffers(&n, 16, 64, size, p, nullptr, nullptr, p, nullptr, p), 0);
    EXPECT_EQ(regrainSetBuffers(&n, 64, 64, size - 1, p, nullptr, nullptr, p, nullptr, p), 0);
    EXPECT_EQ(regrainSetBuffers(&n, 64, 64, size, p, nullptr, nullptr, nullptr, nullptr, p), 0);
    // A refused call leaves the node as it was, without any buffer.
    EXPECT_EQ(n.front, nullptr);
    EXPECT_EQ(n.render(1, 0), 0) << "nothing bound, nothing rendered";
}

// The reference render: one processor.
std::vector<uint8_t> ReGrainRenderOn(int processors, int depth, int w, int h, int radius,
                                     bool crop) {
    // The pool is created before the node and outlives it, so the whole render runs on the given
    // number of processors.
    MpSession pool(processors);
    ReGrainBound b(depth, w, h);
    ReGrainNode& n = b.node;
    n.filmStock.value = 4;
    n.redGain.value = 2;
    n.greenGain.value = 5;
    n.blueGain.value = 9;
    // Each channel filters differently: red along x, green along y, and blue along both at the
    // largest radius.
    n.redRadiusX.value = (float)radius;
    n.greenRadiusY.value = (float)radius;
    n.blueRadiusX.value = n.blueRadiusY.value = 100;
    if (crop) {
        n.crop.value = 1;
        // No member of these cells is -1, so the corners count as drawn and the crop is rendered.
        n.cropX1 = {0, 0, 7, 0, w - 1, 1, 0, 0};
        n.cropY1 = {0, 0, 9, 0, h - 1, 1, 0, 0};
        n.cropX2 = {0, 0, w - 5, 0, w - 1, 1, 0, 0};
        n.cropY2 = {0, 0, 9 + 13, 0, h - 1, 1, 0, 0}; // 14 rows: under 15 per processor
    }
    n.render(3, 0);
    std::vector<uint8_t> all = b.work.bytes;
    // The grain planes are appended, so a difference in the noise or the filters shows even where
    // the final image would hide it.
    all.insert(all.end(), b.grain.bytes.begin(), b.grain.bytes.end());
    return all;
}

// The parameter is the number of processors in the pool.
class GrainProcessors : public testing::TestWithParam<int> {};

TEST_P(GrainProcessors, RendersAreByteIdenticalToOneProcessor) {
    for (int depth : {8, 12})
        for (bool crop : {false, true}) {
            SCOPED_TRACE(testing::Message() << depth << " crop " << crop);
            // A width of 97 makes 291 bytes at 8 bits, padded to 292, and 131 rows do not divide
            // evenly among 2 or 8 processors.
            const auto one = ReGrainRenderOn(1, depth, 97, 131, 40, crop);
            EXPECT_EQ(ReGrainRenderOn(GetParam(), depth, 97, 131, 40, crop), one);
        }
}

INSTANTIATE_TEST_SUITE_P(Pool, GrainProcessors, testing::Values(2, 8));

TEST(GrainSwatch, KindsDrawAndGainZeroIsFlat) {
    std::vector<uint8_t> img(40 * 30);
    for (int kind = 0; kind < 4; kind++)
        EXPECT_EQ(previewSwatch(kind, 5, 30, 60, img.data(), 40, 40, 30, 7, 6), 1);
    // Gain 0 takes away all contrast, so every pixel must be the middle grey 127.
    EXPECT_EQ(previewSwatch(0, 0, 30, 60, img.data(), 40, 40, 30, 7, 6), 1);
    for (uint8_t v : img)
        ASSERT_EQ(v, 127);
    // The gain ramp: flat at the top row, grain at the bottom.
    previewSwatch(GRAIN_SWATCH_GAIN, 5, 0, 0, img.data(), 40, 40, 30, 7, 6);
    // The gain ramp starts at 0 in the top row, which therefore stays flat.
    for (int x = 0; x < 40; x++)
        ASSERT_EQ(img[x], 127);
    int spread = 0;
    // Row 29 is the last of 30, where the gain has reached 10; the largest distance from 127
    // measures its grain.
    for (int x = 0; x < 40; x++)
        spread = std::max(spread, std::abs(img[29 * 40 + x] - 127));
    EXPECT_GT(spread, 20);
    // A width of 1 is below the 2 x 2 minimum, so the call is refused.
    EXPECT_EQ(previewSwatch(0, 1, 0, 0, img.data(), 40, 1, 30, 7, 6), 0);
}

} // namespace
