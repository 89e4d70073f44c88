// The grain-removal node and kernels: what a change recomputes, the kernel spectrum and blend
// tables, the edge map's borders and saturation, the normalised blend, odd rows and columns,
// fields, the crop, renders identical on 1, 2 and 8 processors, and the vector forms giving the
// plain code's bytes.
#include "grain/degrain.h"

#include <gtest/gtest.h>

#include <random>

#include "grain/degrainkernels.h"
#include "grain/graintest.h"
#include "tasks/mptest.h"

namespace {

// A node bound to frames of its own, ready to render. The order of the members matters: program is
// built before node, whose constructor reads the frame size and depth, and the frames outlive the
// node that points to them.
struct Bound {
    GrainProgram program;
    GrainFrame front, smooth, edges, output;
    DeGrainNode node;
    // Draws two noisy halves with a vertical step between them. At 8 bits the left half lies in 48
    // to 79 and the right in 176 to 207. The same seed repeats the same picture, so separate
    // renders can be compared.
    Bound(int depth, int w, int h, unsigned seed = 3)
        : program(depth, w, h), front(w, h, depth), smooth(w, h, depth), edges(w, h, depth),
          output(w, h, depth) {
        std::mt19937 gen(seed);
        const int L = depth == 12 ? 4095 : 255;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < 3; c++)
                    front.set(x, y, c,
                              std::clamp((x < w / 2 ? L / 4 : 3 * L / 4) +
                                             (int)(gen() % (L / 8 + 1)) - L / 16,
                                         0, L));
        // The spare buffer may be null. EXPECT is used because the ASSERT macros cannot return
        // from a constructor.
        EXPECT_EQ(degrainSetBuffers(&node, w, h, front.data(), smooth.data(), edges.data(), nullptr,
                                    output.data(), front.bytes.size()),
                  1);
    }
};

TEST(DeGrainNode, WhatEachChangeRecomputes) {
    Bound b(8, 40, 32);
    DeGrainNode& n = b.node;
    // A new node has its changes pending: 0x1C7 for the frame, with 0x48, 0x90 and 0x120 for the
    // gains, makes 0x1FF.
    EXPECT_EQ(n.render(1, 0), 0x1FF);
    EXPECT_EQ(n.render(1, 0), 0);
    n.redGain.value = 40;
    // Bit 0x08 is the red table and 0x40 the red output; the edge map and the smoothed front are
    // kept.
    EXPECT_EQ(n.render(1, 0), 0x48);
    n.fieldMode.value = 1;
    EXPECT_EQ(n.render(1, 0), 0x1C7);
    n.greenRadius.value = 20;
    EXPECT_EQ(n.render(1, 0), 0x1C2);
    EXPECT_EQ(n.render(2, 0), 0x1C7);
    EXPECT_EQ(n.render(2, 0x3F), 0x38) << "flag bits 0x07 are ignored";
    n.flush(0x27);
    EXPECT_EQ(n.render(2, 0), 0x1FF);
    // Crop on with no box drawn: nothing; after a box, the box.
    n.crop.value = 1;
    EXPECT_EQ(n.render(2, 0), 0);
    // Replacing the whole parameter also takes changed off -1, which had made render refuse. The
    // third number is the corner; 39 and 31 are the last column and row.
    n.cropX1 = {0, 0, 4, 0, 39, 1, 0, 0};
    n.cropY1 = {0, 0, 3, 0, 31, 1, 0, 0};
    n.cropX2 = {0, 0, 20, 0, 39, 1, 0, 0};
    n.cropY2 = {0, 0, 24, 0, 31, 1, 0, 0};
    // The area shrinks from the whole frame to columns 4 to 20 and rows 3 to 24, which counts as a
    // change although the frame number is the same.
    EXPECT_EQ(n.render(2, 0), 0x1C7);
    EXPECT_EQ(n.areaX2.value, 20);
}

TEST(DeGrainNode, TablesAndKernel) {
    Bound b(8, 32, 32);
    unsigned t[4096];
    b.node.buildLut(t, (float)(10 - 0.1 * 0));
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(t[i], 0u);
    // Gain 100 gives the factor 10, so entry 25 is 250 and entry 26 would be 260, capped at 255.
    b.node.buildLut(t, (float)(10 - 0.1 * 100));
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(t[i], (unsigned)std::min(10 * i, 255)) << i;
    // Radius 0: a unit impulse whose spectrum is flat.
    float taps[17];
    EXPECT_EQ(degrainGaussianTaps(0, taps, 1), 1.0f);
    EXPECT_EQ(taps[8], 1.0f);
    EXPECT_EQ(taps[0], 0.0f);
    // The taps mirror around index 8: 1 in the middle, then pairs at distances 1 to 8 with
    // exponents from -1/64 to -64/64.
    EXPECT_NEAR(degrainGaussianTaps(8, taps, 1),
                1 + 2 * (std::exp(-1 / 64.0) + std::exp(-4 / 64.0) + std::exp(-9 / 64.0) +
                         std::exp(-16 / 64.0) + std::exp(-25 / 64.0) + std::exp(-36 / 64.0) +
                         std::exp(-49 / 64.0) + std::exp(-1.0)),
                1e-5);
    EXPECT_FLOAT_EQ(taps[0], (float)std::exp(-1.0));
    rgbcomplex_t k[32];
    degrainBuildKernel(k, 0, 0, 0, 8);
    // The impulse stands at index 8, not 0, so the phase turns from bin to bin and the magnitude
    // alone is flat, at 255 / 32 = 7.96875.
    for (int i = 0; i < 32; i++)
        EXPECT_NEAR(std::hypot(k[i].r.re, k[i].r.im), 255.0 / 32, 1e-4);
}

TEST(DeGrainKernels, SobelBordersAndSaturation) {
    // Left border: the right neighbour stands on both sides.
    std::vector<IpRGB8_s> img(4 * 3), e(4 * 3);
    const uint8_t rows[3][4] = {{10, 50, 90, 200}, {10, 50, 90, 200}, {10, 50, 90, 200}};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            img[y * 4 + x] = {rows[y][x], 0, 0};
    pipSobel(img.data(), 12, e.data(), 12, 0, 0, 3, 2, 4, 3);
    EXPECT_EQ(e[0].r, 0);       // |P1 - P1|
    EXPECT_EQ(e[1].r, 80);      // |90 - 10|
    EXPECT_EQ(e[3].r, 0);       // right border
    EXPECT_EQ(e[4 + 2].r, 150); // |200 - 50|; no vertical change
    // Saturation: 200 + 200 at 8 bits, 40000 + 40000 in 16-bit words.
    std::vector<IpRGB8_s> s8 = {{0, 0, 0},   {0, 0, 0}, {0, 0, 0},   {0, 0, 0}, {0, 0, 0},
                                {200, 0, 0}, {0, 0, 0}, {200, 0, 0}, {0, 0, 0}};
    std::vector<IpRGB8_s> e8(9);
    pipSobel(s8.data(), 9, e8.data(), 9, 0, 0, 2, 2, 3, 3);
    // Pixel (1,1): dx = |200 - 0|, dy = |200 - 0|.
    EXPECT_EQ(e8[4].r, 255);
    // The right and lower neighbours of the middle pixel are 40000, which makes 80000; a sum kept
    // in 16 bits would wrap to 14464.
    std::vector<IpRGB16_s> s16(9, IpRGB16_s{0, 0, 0}), e16(9);
    s16[5].g = 40000;
    s16[7].g = 40000;
    pipSobel(s16.data(), 18, e16.data(), 18, 0, 0, 2, 2, 3, 3);
    EXPECT_EQ(e16[4].g, 65535);
    // A region inside the frame reads its real neighbours.
    std::vector<IpRGB8_s> e2(2 * 1);
    // Two pixels of the middle row, written from the start of e2. Column 1 lies between 10 and 90,
    // column 2 between 50 and 200.
    pipSobel(img.data(), 12, e2.data(), 6, 1, 1, 2, 1, 4, 3);
    EXPECT_EQ(e2[0].r, 80);
    EXPECT_EQ(e2[1].r, 150);
}

TEST(DeGrainKernels, NormalisedBlend) {
    // Equal F and S must come back for any weight L, and weights 0 and 255 give S and F unaltered.
    // The last case is (127 * 255 + 127) / 255, which is 127 in whole numbers.
    struct {
        int F, S, L, out;
    } cases8[] = {{200, 100, 0, 100},   {200, 100, 255, 200}, {255, 255, 0, 255},
                  {255, 255, 255, 255}, {130, 130, 17, 130},  {0, 255, 128, 127}};
    for (const auto& c : cases8) {
        IpRGB8_s f{(uint8_t)c.F, 0, 0}, s{(uint8_t)c.S, 0, 0}, e{0, 0, 0}, o{};
        unsigned lut[256];
        std::fill(lut, lut + 256, (unsigned)c.L);
        pipMultLut(&f, 3, &s, 3, &e, 3, &o, 4, lut, lut, lut, 1, 1);
        EXPECT_EQ(o.r, c.out) << c.F << " " << c.S << " " << c.L;
    }
    // Whole rows (the processor's eight-sample path and the tail), every channel its own table,
    // weights above 255 counting as 255.
    std::mt19937 gen(11);
    // A row has 37 * 3 = 111 samples: 13 groups of eight and a tail of 7.
    const int w = 37, h = 64; // enough samples to meet every rounding boundary
    std::vector<IpRGB8_s> F(w * h), S(w * h), E(w * h), O(w * h);
    for (auto* v : {&F, &S, &E})
        for (auto& p : *v)
            p = {(uint8_t)gen(), (uint8_t)gen(), (uint8_t)gen()};
    unsigned tables[3][256];
    for (auto& t : tables)
        for (unsigned& l : t)
            l = gen() % 300;
    pipMultLut(F.data(), w * 3, S.data(), w * 3, E.data(), w * 3, O.data(), w * 3, tables[0],
               tables[1], tables[2], w, h);
    for (int i = 0; i < w * h; i++)
        for (int c = 0; c < 3; c++) {
            auto ch = [c](const IpRGB8_s& p) { return c == 0 ? p.r : c == 1 ? p.g : p.b; };
            const unsigned L = std::min(tables[c][ch(E[i])], 255u);
            // Adding 127 before the division rounds to the nearest value; as 255 is odd, there are
            // no ties.
            ASSERT_EQ(ch(O[i]), (L * ch(F[i]) + (255 - L) * ch(S[i]) + 127) / 255) << i << " " << c;
        }

    IpRGB12_s f{0xFFFF, 0, 0}, s{0xFFFF, 0, 0}, e{}, o{};
    std::vector<unsigned> lut(4096, 4095);
    pipMultLut(&f, 6, &s, 6, &e, 6, &o, 8, lut.data(), lut.data(), lut.data(), 1, 1);
    EXPECT_EQ(o.r, 0xFFFF) << "a flat 4095 stays 4095";
}

TEST(DeGrainNode, RadiusZeroAndFlatAreasKeepTheFront) {
    for (int depth : {8, 12}) {
        Bound b(depth, 35, 33);
        // The radii are still 0, so the smoothed front equals the front and the blend returns it
        // whatever the green weights are.
        b.node.greenGain.value = 50;
        b.node.render(1, 0);
        for (int y = 0; y < 33; y++)
            for (int x = 0; x < 35; x++)
                for (int c = 0; c < 3; c++)
                    ASSERT_EQ(b.output.level(x, y, c), b.front.level(x, y, c)) << depth;
        // Flat input has no edges, so the weights come from table entry 0, which is 0, and the
        // output is the smoothed front. It stays at the top level because the kernel is scaled by
        // the sum of its taps.
        b.front.fill(depth == 12 ? 4095 : 255);
        b.node.redRadius.value = b.node.greenRadius.value = b.node.blueRadius.value = 60;
        b.node.render(2, 0);
        for (int x = 0; x < 35; x++)
            ASSERT_EQ(b.output.level(x, 17, 1), depth == 12 ? 4095 : 255);
    }
}

TEST(DeGrainKernels, OddRowsAndColumnsAndSmallRegions) {
    rgbcomplex_t k[32];
    degrainBuildKernel(k, 4, 4, 4, 8);
    // Sizes under 17 are shorter than the kernel, which then reaches past the image on both sides;
    // a flat colour must still come back exactly. The three calls are checked on different
    // channels.
    for (int w : {1, 2, 9, 17, 33})
        for (int h : {1, 3, 9, 31}) {
            std::vector<IpRGB8_s> src(w * h, IpRGB8_s{77, 140, 200}), dst(w * h);
            pipConvRows(src.data(), w * 3, dst.data(), w * 3, k, w, h);
            for (const auto& p : dst)
                ASSERT_EQ(p.g, 140) << w << "x" << h;
            pipConvColumns(src.data(), w * 3, dst.data(), w * 3, k, w, h);
            for (const auto& p : dst)
                ASSERT_EQ(p.b, 200) << w << "x" << h;
            pipSmooth(src.data(), w * 3, dst.data(), w * 3, k, w, h);
            for (const auto& p : dst)
                ASSERT_EQ(p.r, 77) << w << "x" << h;
        }
    // The last of an odd count of rows is smoothed alone: the same as its own pair.
    std::mt19937 gen(5);
    std::vector<IpRGB8_s> src(40 * 3), dst(40 * 3), one(40);
    for (auto& p : src)
        p = {(uint8_t)gen(), (uint8_t)gen(), (uint8_t)gen()};
    pipConvRows(src.data(), 120, dst.data(), 120, k, 40, 3);
    pipConvRows(&src[80], 120, one.data(), 120, k, 40, 1);
    for (int x = 0; x < 40; x++)
        ASSERT_EQ(dst[80 + x].r, one[x].r);
}

// The pool is opened before the render and lives until the function returns. The smoothed front
// and the edge map are added to the result, as a weight of 255 would hide a difference in the
// smoothed front from the output.
std::vector<uint8_t> RenderOn(int processors, int depth, bool fields) {
    MpSession pool(processors);
    Bound b(depth, 101, 157, 9);
    b.node.redRadius.value = 100;
    b.node.greenRadius.value = 30;
    b.node.blueRadius.value = 60;
    b.node.redGain.value = 40;
    b.node.blueGain.value = 100;
    b.node.fieldMode.value = fields;
    b.node.render(1, 0);
    std::vector<uint8_t> all = b.output.bytes;
    all.insert(all.end(), b.smooth.bytes.begin(), b.smooth.bytes.end());
    all.insert(all.end(), b.edges.bytes.begin(), b.edges.bytes.end());
    return all;
}

class DeGrainProcessors : public testing::TestWithParam<int> {};

// Both sides render the same seeded picture from scratch, at both depths and with the fields
// together and apart.
TEST_P(DeGrainProcessors, RendersAreByteIdenticalToOneProcessor) {
    for (int depth : {8, 12})
        for (bool fields : {false, true}) {
            SCOPED_TRACE(testing::Message() << depth << " fields " << fields);
            EXPECT_EQ(RenderOn(GetParam(), depth, fields), RenderOn(1, depth, fields));
        }
}

INSTANTIATE_TEST_SUITE_P(Pool, DeGrainProcessors, testing::Values(2, 8));

// The vector forms of the edge map and the smoothing against the plain code on whole renders:
// widths round the strips and vectors of the vector forms (tails of 1 to 47 pixels), odd and
// even heights (down to the least the node takes), fields, a crop box, both depths, one processor
// and bands of a few rows.
TEST(DeGrainKernels, VectorsGiveThePlainBytes) {
    // A false return means that the vector forms cannot be switched on; the comparison would then
    // set the plain code against itself.
    if (!degrainSmoothVectors(true)) GTEST_SKIP() << "no AVX2 here";
    struct Case {
        int depth, w, h, processors;
        bool fields, crop;
    };
    const Case cases[] = {
        {8, 101, 157, 1, false, false}, {8, 48, 17, 1, false, false},
        {8, 49, 31, 3, true, false},    {8, 200, 64, 1, true, true},
        {8, 97, 40, 8, false, true},    {12, 101, 157, 1, false, false},
        {12, 49, 33, 3, true, false},   {12, 143, 50, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.depth << "-bit " << c.w << "x" << c.h << " on " << c.processors
                     << (c.fields ? " fields" : "") << (c.crop ? " crop" : ""));
        // The switch is set before the render, because the passes ask for it. On a whole frame the
        // two settings also take different routes: one combined edge and smoothing pass with
        // vectors, and edges by way of the output buffer without.
        auto render = [&](bool vectors) {
            degrainSmoothVectors(vectors);
            MpSession pool(c.processors);
            Bound b(c.depth, c.w, c.h, 17);
            b.node.redRadius.value = 100;
            b.node.greenRadius.value = 35;
            b.node.blueRadius.value = 70;
            b.node.redGain.value = 60;
            b.node.greenGain.value = 100;
            b.node.fieldMode.value = c.fields;
            if (c.crop) {
                b.node.crop.value = 1;
                b.node.cropX1 = {0, 0, 3, 0, c.w - 1, 1, 0, 0};
                // Row 5 is odd, so with the fields apart the area's top row belongs to the odd
                // field.
                b.node.cropY1 = {0, 0, 5, 0, c.h - 1, 1, 0, 0};
                b.node.cropX2 = {0, 0, c.w - 4, 0, c.w - 1, 1, 0, 0};
                b.node.cropY2 = {0, 0, c.h - 2, 0, c.h - 1, 1, 0, 0};
            }
            b.node.render(1, 0);
            std::vector<uint8_t> all = b.output.bytes;
            all.insert(all.end(), b.smooth.bytes.begin(), b.smooth.bytes.end());
            all.insert(all.end(), b.edges.bytes.begin(), b.edges.bytes.end());
            return all;
        };
        const std::vector<uint8_t> plain = render(false), vectors = render(true);
        ASSERT_EQ(plain.size(), vectors.size());
        // Counting the bytes that differ keeps a failure message to one number instead of two long
        // dumps.
        size_t differ = 0;
        for (size_t i = 0; i < plain.size(); i++)
            differ += plain[i] != vectors[i];
        EXPECT_EQ(differ, 0u);
    }
    // The switch does not belong to a node and outlives the test, so it is left on for the tests
    // that follow.
    degrainSmoothVectors(true);
}

TEST(DeGrainNode, BindingRefusals) {
    GrainProgram program(8, 64, 64);
    DeGrainNode n;
    GrainFrame f(64, 64, 8);
    uint8_t* p = f.data();
    // Refused in turn: a width of 8, under the least of 17; a buffer size given 4 bytes short; a
    // missing smooth buffer. One frame can stand for all the buffers, as nothing is rendered into
    // it.
    EXPECT_EQ(degrainSetBuffers(&n, 8, 64, p, p, p, nullptr, p, f.bytes.size()), 0);
    EXPECT_EQ(degrainSetBuffers(&n, 64, 64, p, p, p, nullptr, p, f.bytes.size() - 4), 0);
    EXPECT_EQ(degrainSetBuffers(&n, 64, 64, p, nullptr, p, nullptr, p, f.bytes.size()), 0);
    // No binding succeeded, so the node still has no buffers and render returns 0.
    EXPECT_EQ(n.render(1, 0), 0);
}

} // namespace
