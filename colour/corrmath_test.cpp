// The correction pipeline against a double-precision reference: identity, each control alone,
// the split over the pool, both depths, and the two table kernels' edge cases.
#include "colour/corrmath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "colour/corr.h"
#include "ip/ipcolour.h"
#include "ip/iponeimg.h"
#include "ip/iptest.h"

namespace {

// At 37 x 29 a frame has 1073 pixels: Pixels turns the first 256 into greys (six full rows and 34
// pixels of the seventh) and leaves 817 random.
constexpr int kW = 37, kH = 29; // odd sizes: slices never fall on round numbers

// The arguments index the tables, so each must be a whole level in 0..LMT. The shift drops the
// fraction instead of rounding, and a reference luma computed in floating point could land one
// level higher.
int Luma(int r, int g, int b) {
    return (IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12;
}

// A range of no width, which a softness s of 0 gives, becomes a step at a and avoids dividing by
// zero. Otherwise, with a = 0.2, b = 0.4 and x = 0.25, t is 0.25 and the result 0.0625 x 2.5 =
// 0.15625.
double Smooth(double a, double b, double x) {
    if (b <= a) return x < a ? 0 : 1;
    double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// p is one tonal group, indexed by control and then by all, red, green, blue, hence c + 1 for the
// channel's own value. Gain and contrast are percentages multiplied together, so 100 and 100 give
// 1, while gamma is a plain factor. A master gain of 150 alone takes x = 0.5 to 0.75.
double Tone(const double p[4][4], int c, double x) {
    const double g = p[0][0] * p[0][c + 1] / 1e4, o = (p[1][0] + p[1][c + 1]) / 100,
                 k = p[2][0] * p[2][c + 1] / 1e4, gm = p[3][0] * p[3][c + 1];
    // The clamp must come before the power: a negative base with a fractional exponent gives NaN.
    return std::pow(std::clamp((x * g + o - 0.5) * k + 0.5, 0.0, 1.0), 1 / gm);
}

// h holds min in, max in, min out, max out. With max in at or below min in the result is a step at
// min in, which also keeps the division below from meeting zero.
int Levels(int v, const int h[4]) {
    if (h[1] <= h[0]) return v < h[0] ? h[2] : h[3];
    // The cast keeps the division out of integers, and floor of the value plus 0.5 rounds half up.
    // For 64..191 onto 0..255, level 127 gives 63 x 255 / 127 = 126.496 and so 126, and level 128
    // gives 128.504 and so 129.
    return (int)std::floor(
        h[2] + (double)(std::clamp(v, h[0], h[1]) - h[0]) * (h[3] - h[2]) / (h[1] - h[0]) + 0.5);
}

// The pipeline of one pixel in double precision, straight from the formulas: no tables, no
// fixed point; rounding only where a stage's result is defined as a level.
std::array<int, 3> Reference(const CorrParams& p, int lmt, const int in[3]) {
    // Crop box, back and matte play no part here, so the result can only be compared with a run
    // that uses none of them.
    int c1[3];
    for (int c = 0; c < 3; c++) {
        // The source is picked before the inversion, and the channel's own levels run before the
        // master's. Levels do not commute in general, so swapping the two calls would change the
        // result.
        int v = in[p.plain.rewire[c]];
        if (p.plain.negative) v = lmt - v;
        c1[c] = Levels(Levels(v, p.hist[c + 1]), p.hist[0]);
    }
    // The band weights come from the luma after levels but before any tonal transform, so a tonal
    // change cannot move a pixel into another band.
    const double l = Luma(c1[0], c1[1], c1[2]) / (double)lmt;
    double ws = 1 - Smooth(p.plain.range.e - p.plain.range.s, p.plain.range.e + p.plain.range.s, l),
           wh = Smooth(p.plain.range.h - p.plain.range.s, p.plain.range.h + p.plain.range.s, l);
    // Wide bands can overlap past 1. Weights of 0.8 and 0.6 become 0.571 and 0.429, which leaves
    // the midtones 0 instead of a negative share.
    if (ws + wh > 1) {
        double s = ws + wh;
        ws /= s, wh /= s;
    }
    const double wm = 1 - ws - wh;
    double c2[3];
    for (int c = 0; c < 3; c++) {
        // The master transform runs first and its result feeds all three bands. As the weights add
        // up to 1 and Tone stays in 0..1, c2 stays within 0..lmt, as the luma lookup below
        // requires.
        const double m = Tone(p.tone[0], c, c1[c] / (double)lmt);
        c2[c] = lmt * (ws * Tone(p.tone[1], c, m) + wm * Tone(p.tone[2], c, m) +
                       wh * Tone(p.tone[3], c, m));
    }
    // Master and band saturation are both percentages, hence the two divisions by 100: a master of
    // 40 over bands at 100 gives 0.4.
    double sigma = p.saturation[0] / 100 *
                   (ws * p.saturation[1] + wm * p.saturation[2] + wh * p.saturation[3]) / 100;
    // A sigma of 0 sets each channel to the luma y, but the curves below still apply to that grey.
    if (p.plain.monochrome) sigma = 0;
    sigma *= CorrSuppressFactor(p.plain.suppress, std::round(c2[0]), std::round(c2[1]),
                                std::round(c2[2]));
    const int y = Luma((int)std::round(c2[0]), (int)std::round(c2[1]), (int)std::round(c2[2]));
    std::array<int, 3> out;
    for (int c = 0; c < 3; c++) {
        // Saturation scales the distance from the luma. With y = 100, c2 = 180 and sigma = 2.5 the
        // sum is 300, which the clamp brings back to 255 at 8 bits.
        double c3 = std::clamp(y + sigma * (c2[c] - y), 0.0, (double)lmt);
        // The channel's curve runs before the master's. The value is rounded before each lookup
        // because the pipeline samples its curves at whole levels, and clamped after each because
        // a curve's value need not lie within 0..lmt.
        for (Channel* curve : {p.curve[c + 1], p.curve[0]})
            c3 = std::clamp((double)ChGetInterpolatedValue(curve, (float)std::round(c3)), 0.0,
                            (double)lmt);
        out[c] = (int)std::round(c3);
    }
    return out;
}

// Random pixels plus every grey level, at the program's depth.
std::vector<uint8_t> Pixels(int bits, unsigned seed) {
    std::vector<uint8_t> v(3 * kW * kH * (bits == 8 ? 1 : 2));
    FillRandom(v, seed);
    const int lmt = bits == 8 ? 255 : 4095;
    for (int i = 0; i < kW * kH; i++) {
        // The greys are spread evenly over the range: at 8 bits pixel i is simply level i, at 12
        // bits neighbours lie about 16 levels apart and pixel 128 gets 128 x 4095 / 255 = 2055.
        // Pixels from 256 on are marked -1 and stay random.
        const int g = i < 256 ? i * lmt / 255 : -1;
        for (int c = 0; c < 3; c++) {
            if (bits == 8) {
                if (g >= 0) v[3 * i + c] = (uint8_t)g;
            } else {
                // A random word loses its low four bits, 0xABCD becoming 0xABC0, so that it is a
                // level x 16 like any other 12-bit sample.
                uint16_t* w = reinterpret_cast<uint16_t*>(v.data()) + 3 * i + c;
                *w = (uint16_t)((g >= 0 ? g : *w >> 4) << 4);
            }
        }
    }
    return v;
}

// i counts samples, not pixels or bytes: channel c of pixel p is 3 * p + c. The result is a plain
// level at either depth.
int Sample(const std::vector<uint8_t>& v, int bits, int i) {
    return bits == 8 ? v[i] : reinterpret_cast<const uint16_t*>(v.data())[i] >> 4;
}

// set gets the top level of the depth under test, so that controls measured in levels can scale
// with it.
struct Control {
    const char* name;
    std::function<void(CorrRecord*, float lmt)> set;
};

// Each entry is applied alone to a new record. It must change at least one sample of the test
// image, or EachControlWithinOneLevelOfReference fails on it.
const Control kControls[] = {
    {"master gain", [](CorrRecord* r, float) { ChSetValue(r->tone[0][CORR_GAIN][0], 150); }},
    {"red offset", [](CorrRecord* r, float) { ChSetValue(r->tone[0][CORR_OFFSET][1], 12); }},
    {"contrast", [](CorrRecord* r, float) { ChSetValue(r->tone[0][CORR_CONTRAST][0], 160); }},
    {"gamma up", [](CorrRecord* r, float) { ChSetValue(r->tone[0][CORR_GAMMA][0], 2.2f); }},
    {"blue gamma down", [](CorrRecord* r, float) { ChSetValue(r->tone[0][CORR_GAMMA][3], 0.6f); }},
    {"shadows gain", [](CorrRecord* r, float) { ChSetValue(r->tone[1][CORR_GAIN][0], 200); }},
    {"midtones gamma", [](CorrRecord* r, float) { ChSetValue(r->tone[2][CORR_GAMMA][0], 1.5f); }},
    // The bands' channels differ only through the master's red.
    {"red gain under midtones gamma",
     [](CorrRecord* r, float) {
         // The midtones' own settings are equal for the three channels, yet red needs its own band
         // table because the master's red gain is applied underneath. Sharing one table on the
         // strength of the band's settings alone would give wrong reds.
         ChSetValue(r->tone[0][CORR_GAIN][1], 120);
         ChSetValue(r->tone[2][CORR_GAMMA][0], 1.5f);
     }},
    {"highlights offset",
     [](CorrRecord* r, float) { ChSetValue(r->tone[3][CORR_OFFSET][3], -20); }},
    {"saturation down", [](CorrRecord* r, float) { ChSetValue(r->saturation[0], 40); }},
    {"saturation up", [](CorrRecord* r, float) { ChSetValue(r->saturation[0], 250); }},
    {"shadow saturation", [](CorrRecord* r, float) { ChSetValue(r->saturation[1], 0); }},
    {"levels",
     [](CorrRecord* r, float l) {
         // The floor gives whole levels, matching the truncated integers of CorrParams: 25 and 204
         // at 8 bits, 409 and 3276 at 12.
         ChSetValue(r->hist[0][CORR_MIN_IN], std::floor(l * 0.1f));
         ChSetValue(r->hist[0][CORR_MAX_IN], std::floor(l * 0.8f));
     }},
    {"reversed output",
     [](CorrRecord* r, float l) {
         // Index 2 is green, after master and red. Running from l down to 0, the output range
         // mirrors that channel alone: level v becomes l - v.
         ChSetValue(r->hist[2][CORR_MIN_OUT], l);
         ChSetValue(r->hist[2][CORR_MAX_OUT], 0);
     }},
    {"negative", [](CorrRecord* r, float) { r->plain.negative = 1; }},
    {"monochrome", [](CorrRecord* r, float) { r->plain.monochrome = 1; }},
    {"suppress red and cyan",
     [](CorrRecord* r, float) { r->plain.suppress = CORR_SUPPRESS_RED | CORR_SUPPRESS_CYAN; }},
    {"rewire", [](CorrRecord* r, float) { r->plain.rewire[0] = 2, r->plain.rewire[2] = 0; }},
    {"master curve",
     [](CorrRecord* r, float l) {
         // A curve's frame axis is the input level and its value the output level. The key goes in
         // at index 1, behind the curve's first key, at level 128 for 8 bits. The key list is
         // edited directly here, so ChUpdateSlopes has to follow.
         ChannelKeyRecord k{};
         k.frame = std::round(l / 2);
         k.value = std::round(l * 0.7f);
         k.rightAutomatic = k.leftAutomatic = 1;
         r->curve[0]->keys.insert(r->curve[0]->keys.begin() + 1, k);
         ChUpdateSlopes(r->curve[0]);
     }},
};

std::vector<uint8_t> Process(CorrRecord* r, const std::vector<uint8_t>& src,
                             const void* back = nullptr, const void* matte = nullptr) {
    // The result needs a buffer of its own, since source and destination may not be the same. The
    // record is evaluated at frame 1, so a reference to compare with must use frame 1 too.
    std::vector<uint8_t> dst(src.size());
    EXPECT_EQ(1, ColourIndirectProcessBuffer(r, src.data(), back, matte, dst.data(), 1));
    return dst;
}

class CorrPipeline : public ::testing::TestWithParam<int> {
protected:
    // The order of these members matters: lmt and depth are initialised from bits. depth is in
    // place before SetUp runs, so the frame is initialised at the depth under test.
    int bits = GetParam();
    int lmt = bits == 8 ? 255 : 4095;
    ProgramDepth depth{bits};
    void SetUp() override { InitFrame(kW, kH); }
};

TEST_P(CorrPipeline, IdentityIsBitExact) {
    CorrRecord* r = CorrAllocate("Identity");
    ASSERT_NE(r, nullptr);
    const auto src = Pixels(bits, 5);
    EXPECT_EQ(Process(r, src), src);
    // Every stage present but neutral: still exact.
    ChSetValue(r->saturation[2], 100);
    // These calls write neutral values, and the crop box covers the whole frame. Its edges are
    // inclusive, hence kW - 1 and kH - 1.
    ChSetValue(r->tone[1][CORR_GAIN][0], 100);
    r->plain.cropOn = 1, r->plain.cropX2 = kW - 1, r->plain.cropY2 = kH - 1;
    EXPECT_EQ(Process(r, src), src);
    CorrDispose(&r);
    EXPECT_EQ(r, nullptr);
}

TEST_P(CorrPipeline, EachControlWithinOneLevelOfReference) {
    const auto src = Pixels(bits, 11);
    for (const Control& control : kControls) {
        CorrRecord* r = CorrAllocate("Control");
        control.set(r, (float)lmt);
        const auto dst = Process(r, src);
        CorrParams p;
        CorrEvaluate(r, 1, &p);
        // worst bounds the error over the whole image; changed guards against a control that never
        // reaches the pixels.
        int worst = 0, changed = 0;
        for (int i = 0; i < kW * kH; i++) {
            const int in[3] = {Sample(src, bits, 3 * i), Sample(src, bits, 3 * i + 1),
                               Sample(src, bits, 3 * i + 2)};
            const auto want = Reference(p, lmt, in);
            for (int c = 0; c < 3; c++) {
                const int got = Sample(dst, bits, 3 * i + c);
                worst = std::max(worst, std::abs(got - want[c]));
                changed += got != in[c];
            }
        }
        // One level of slack is needed because the tables round between stages and use 16-bit
        // fixed-point weights, while Reference carries doubles further.
        EXPECT_LE(worst, 1) << control.name;
        EXPECT_GT(changed, 0) << control.name << " changed nothing";
        CorrDispose(&r);
    }
}

TEST_P(CorrPipeline, SameOnOneTwoThreeAndAllProcessors) {
    CorrRecord* r = CorrAllocate("Split");
    // A tonal band, saturation and suppression together force the general path, and the crop box,
    // back and matte bring in the composite, so the split is tested with all of them active.
    ChSetValue(r->tone[1][CORR_GAIN][0], 130);
    ChSetValue(r->saturation[0], 150);
    r->plain.suppress = CORR_SUPPRESS_GREEN;
    r->plain.cropOn = 1, r->plain.cropX1 = 3, r->plain.cropY1 = 4, r->plain.cropX2 = 30,
    r->plain.cropY2 = 20;
    const auto src = Pixels(bits, 21), back = Pixels(bits, 22), matte = Pixels(bits, 23);
    std::vector<uint8_t> want;
    for (int procs : kProcessorCounts) {
        SplitProcs split(procs);
        const auto got = Process(r, src, back.data(), matte.data());
        // The first processor count supplies the result that the later ones must match byte for
        // byte.
        if (want.empty()) want = got;
        EXPECT_EQ(got, want) << procs << " processors";
    }
    CorrDispose(&r);
}

TEST_P(CorrPipeline, MonochromeMatchesTheMonochromeOperatorAndNegativeTwiceIsIdentity) {
    const auto src = Pixels(bits, 31);
    CorrRecord* r = CorrAllocate("Mono");
    r->plain.monochrome = 1;
    std::vector<uint8_t> mono(src.size());
    IP_Monochrome_Buffer(src.data(), mono.data(), CLR_FMT_RGB);
    // Equality can be exact because a sigma of 0 leaves the integer luma itself, taken from the
    // same tables as the operator's. Saturation 0 with the flag off must reach the same bytes.
    EXPECT_EQ(Process(r, src), mono);
    ChSetValue(r->saturation[0], 0);
    r->plain.monochrome = 0;
    EXPECT_EQ(Process(r, src), mono);
    // The reset has to come before the negative test: with saturation still at 0 the colours would
    // be lost and a second pass could not restore them.
    ColourIndirectResetSetup(r);
    r->plain.negative = 1;
    EXPECT_EQ(Process(r, Process(r, src)), src);
    CorrDispose(&r);
}

TEST_P(CorrPipeline, ShadowsChangeLeavesBrightPixelsAlone) {
    const auto src = Pixels(bits, 41);
    CorrRecord* r = CorrAllocate("Shadows");
    ChSetValue(r->tone[1][CORR_GAIN][0], 300);
    ChSetValue(r->tone[1][CORR_OFFSET][2], 30);
    const auto dst = Process(r, src);
    int checked = 0;
    for (int i = 0; i < kW * kH; i++) {
        const int s[3] = {Sample(src, bits, 3 * i), Sample(src, bits, 3 * i + 1),
                          Sample(src, bits, 3 * i + 2)};
        // Only pixels with a luma of at least half scale are compared, from 128 at 8 bits. The
        // test relies on the default shadow weight having faded out by there.
        if (Luma(s[0], s[1], s[2]) * 2 < lmt) continue;
        checked++;
        for (int c = 0; c < 3; c++)
            ASSERT_EQ(Sample(dst, bits, 3 * i + c), s[c]) << i;
    }
    // Without a minimum count the loop could skip every pixel and still pass.
    EXPECT_GT(checked, 50);
    CorrDispose(&r);
}

TEST_P(CorrPipeline, MatteBackAndCropComposite) {
    CorrRecord* r = CorrAllocate("Composite");
    r->plain.negative = 1;
    const auto src = Pixels(bits, 51), back = Pixels(bits, 52), matte = Pixels(bits, 53);
    // Run without back, matte or crop, this is the full correction, which serves below as the
    // foreground of the expected blend.
    const auto corrected = Process(r, src);
    // Matte without a back: the correction through the matte over the source itself.
    for (int invert : {0, 1}) {
        CorrSetInvertMatte(r, invert);
        const auto dst = Process(r, src, back.data(), matte.data());
        for (int i = 0; i < kW * kH; i++) {
            // The matte is read from its blue sample, the third of the pixel, and inverted before
            // blending.
            int m = Sample(matte, bits, 3 * i + 2);
            if (invert) m = lmt - m;
            for (int c = 0; c < 3; c++) {
                // With m = 64, a corrected 200 and a back of 100 at 8 bits this is (12800 + 19100)
                // / 255 = 125.098. LMT is odd, so the quotient never falls exactly halfway and
                // only the nearest level, here 125, passes the check.
                const double want = (m * Sample(corrected, bits, 3 * i + c) +
                                     (lmt - m) * Sample(back, bits, 3 * i + c)) /
                                    (double)lmt;
                ASSERT_LE(std::fabs(Sample(dst, bits, 3 * i + c) - want), 0.5) << i;
            }
        }
    }
    CorrSetInvertMatte(r, 0);
    // The corners may come in either order and both edges belong to the box: here x 5..20 and y
    // 3..9, 16 x 7 = 112 pixels. Everything outside must equal the back exactly.
    r->plain.cropOn = 1, r->plain.cropX1 = 20, r->plain.cropY1 = 9, r->plain.cropX2 = 5,
    r->plain.cropY2 = 3; // corners swapped
    const auto dst = Process(r, src, back.data(), nullptr);
    for (int i = 0; i < kW * kH; i++) {
        const int x = i % kW, y = i / kW;
        const bool inside = x >= 5 && x <= 20 && y >= 3 && y <= 9;
        for (int c = 0; c < 3; c++)
            ASSERT_EQ(Sample(dst, bits, 3 * i + c),
                      Sample(inside ? corrected : back, bits, 3 * i + c))
                << x << "," << y;
    }
    CorrDispose(&r);
}

// The tables are kept between calls: every kind of change must still reach the pixels, each
// result the same as a fresh record's.
TEST_P(CorrPipeline, KeptTablesFollowEveryChange) {
    const auto src = Pixels(bits, 71);
    CorrRecord* kept = CorrAllocate("Kept");
    // This first pass builds tables for the neutral record, so that even the first change meets
    // tables already kept.
    Process(kept, src);
    // The changes accumulate: each is made to both records on top of the earlier ones, so their
    // order is part of the test.
    const std::function<void(CorrRecord*)> changes[] = {
        [](CorrRecord* r) { ChSetValue(r->tone[0][CORR_GAIN][2], 90); },
        [](CorrRecord* r) { r->plain.rewire[1] = 0; },
        [&](CorrRecord* r) { ChMoveKey(r->curve[3], 1, (float)lmt, lmt * 0.5f); },
        // Each of these changes one part of the tables only (the others may be taken over).
        [&](CorrRecord* r) { ChSetValue(r->hist[1][CORR_MIN_IN], lmt * 0.2f); },
        [](CorrRecord* r) { r->plain.negative = 1; },
        [](CorrRecord* r) { ChSetValue(r->tone[CORR_SHADOWS][CORR_GAIN][0], 160); },
        [](CorrRecord* r) { r->plain.range.e = 0.2f; },
        [](CorrRecord* r) { ChSetValue(r->saturation[CORR_SHADOWS], 50); },
        [](CorrRecord* r) { r->plain.monochrome = 1; },
        [](CorrRecord* r) {
            // Each value is set before it is keyed, giving 100 at frame 1 and 30 at frame 11. The
            // evaluated parameters then differ between frames 1 and 6 although the record is not
            // edited in between.
            ChSetValue(r->saturation[0], 100);
            ChKey(r->saturation[0], 1, 1);
            ChSetValue(r->saturation[0], 30);
            ChKey(r->saturation[0], 11, 1);
        },
    };
    // This record collects the changes but is never processed itself, so the copies made from it
    // have no tables from earlier calls to carry along.
    CorrRecord* fresh = CorrAllocate("Fresh");
    for (const auto& change : changes) {
        change(kept);
        change(fresh);
        // For changes without keys, frame 6 repeats the parameters of frame 1 and exercises the
        // kept tables; with keys it calls for new ones.
        for (int frame : {1, 6}) {
            std::vector<uint8_t> a(src.size()), b(src.size());
            ColourIndirectProcessBuffer(kept, src.data(), nullptr, nullptr, a.data(), frame);
            CorrRecord* once = CorrAllocate("Once");
            CorrCopyAll(fresh, once);
            ColourIndirectProcessBuffer(once, src.data(), nullptr, nullptr, b.data(), frame);
            CorrDispose(&once);
            ASSERT_EQ(a, b) << "change " << (&change - changes) << " frame " << frame;
        }
    }
    CorrDispose(&kept);
    CorrDispose(&fresh);
}

INSTANTIATE_TEST_SUITE_P(Depths, CorrPipeline, ::testing::Values(8, 12),
                         [](const auto& info) { return std::to_string(info.param) + "bit"; });

// The same image at both depths: one control stays within one 8-bit level; a chain of three
// within two, since each 8-bit stage rounds (the table, the integer luma, the blend).
TEST(CorrPipelineDepth, TwelveBitsAgreeWithEightBits) {
    std::vector<uint8_t> eight = Pixels(8, 61), twelve(eight.size() * 2);
    // Each sample is scaled with rounding and then moved up four bits: level 100 gives (409500 +
    // 127) / 255 = 1606, stored as 1606 x 16.
    for (size_t i = 0; i < eight.size(); i++)
        reinterpret_cast<uint16_t*>(twelve.data())[i] =
            (uint16_t)((eight[i] * 4095 + 127) / 255 << 4);
    for (int chain : {0, 1}) {
        std::vector<uint8_t> out8, out12;
        for (int bits : {8, 12}) {
            // The depth must be set before the frame is initialised and the record allocated, and
            // it lasts until the end of this iteration, after the record is disposed of.
            ProgramDepth depth(bits);
            InitFrame(kW, kH);
            CorrRecord* r = CorrAllocate("Depth");
            ChSetValue(r->tone[0][CORR_GAMMA][0], 1.8f);
            // Gamma alone stays on the fast path of one table per channel; the highlights gain and
            // the saturation switch to the general path.
            if (chain) {
                ChSetValue(r->tone[3][CORR_GAIN][2], 80);
                ChSetValue(r->saturation[0], 140);
            }
            (bits == 8 ? out8 : out12) = Process(r, bits == 8 ? eight : twelve);
            CorrDispose(&r);
        }
        for (size_t i = 0; i < eight.size(); i++) {
            // The way back also rounds to the nearest level: 1606 gives (409530 + 2047) / 4095 =
            // 100.
            const int v12 =
                ((reinterpret_cast<uint16_t*>(out12.data())[i] >> 4) * 255 + 2047) / 4095;
            ASSERT_LE(std::abs(v12 - out8[i]), 1 + chain) << i << (chain ? " chain" : " gamma");
        }
    }
}

TEST(CorrHistLut, Cases) {
    // in and want are paired by index, and changed is the expected return value. Where max in is
    // not above min in, as with 200 and 50, the step sits at min in: 199 gives 30 and 200 gives
    // 220.
    struct Case {
        int minIn, maxIn, minOut, maxOut, limit;
        std::vector<int> in, want;
        int changed;
    } cases[] = {
        {0, 255, 0, 255, 255, {0, 1, 128, 255}, {0, 1, 128, 255}, 0},  // identity
        {0, 4095, 0, 4095, 4095, {0, 2048, 4095}, {0, 2048, 4095}, 0}, // identity, 12 bits
        {64, 191, 0, 255, 255, {0, 64, 127, 128, 191, 255}, {0, 0, 126, 129, 255, 255}, 1},
        {0, 255, 255, 0, 255, {0, 100, 255}, {255, 155, 0}, 1},         // reversed output
        {0, 255, 10, 20, 255, {0, 127, 128, 255}, {10, 15, 15, 20}, 1}, // rounding half up
        {100, 100, 0, 255, 255, {99, 100, 101}, {0, 255, 255}, 1},      // step at min in
        {200, 50, 30, 220, 255, {49, 199, 200}, {30, 30, 220}, 1},      // reversed input
    };
    for (const Case& c : cases) {
        // The function remaps what the entries hold, so the table has to start as the identity for
        // entry i to show the result for level i.
        std::vector<uint16_t> table(c.limit + 1);
        for (size_t i = 0; i < table.size(); i++)
            table[i] = (uint16_t)i;
        EXPECT_EQ(
            CorrRenderComputeHistLut(table.data(), c.minIn, c.maxIn, c.minOut, c.maxOut, c.limit),
            c.changed)
            << c.minIn << " " << c.maxIn;
        for (size_t k = 0; k < c.in.size(); k++)
            EXPECT_EQ(table[c.in[k]], c.want[k]) << c.minIn << " " << c.maxIn << " at " << c.in[k];
    }
    EXPECT_EQ(CorrRenderComputeHistLut(nullptr, 0, 1, 0, 1, 255), 0);
}

TEST(CorrAddMatte, ChannelsConstantsAndInversion) {
    for (int bits : {8, 12}) {
        ProgramDepth depth(bits);
        SplitProcs pool(2);
        InitFrame(3, 1);
        // Samples occupy the top 12 bits of a word at 12 bits, so both the inputs and the full
        // value are shifted by sh.
        const int sh = bits == 8 ? 0 : 4, full = (bits == 8 ? 255 : 4095) << sh;
        std::vector<uint16_t> front = {10, 20, 30, 40, 50, 60, 70, 80, 90};
        std::vector<uint16_t> matte = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        for (auto* v : {&front, &matte})
            for (auto& x : *v)
                x = (uint16_t)(x << sh);
        // Builds one call from the flags, passing null for an absent front or matte. At 8 bits the
        // words are narrowed to bytes, which the small values survive. The output comes back as
        // stored, unshifted, so expectations go through S.
        auto run = [&](bool f, bool m, int channel, int invert) {
            std::vector<uint8_t> dst(12 * (bits == 8 ? 1 : 2));
            std::vector<uint8_t> f8(front.begin(), front.end()), m8(matte.begin(), matte.end());
            const void* fp = !f ? nullptr : bits == 8 ? (void*)f8.data() : (void*)front.data();
            const void* mp = !m ? nullptr : bits == 8 ? (void*)m8.data() : (void*)matte.data();
            CorrRenderAddMatte(fp, CLR_FMT_RGB, dst.data(), mp, CLR_FMT_RGB, channel, invert);
            std::vector<int> out(12);
            for (int i = 0; i < 12; i++)
                out[i] = bits == 8 ? dst[i] : reinterpret_cast<uint16_t*>(dst.data())[i];
            return out;
        };
        auto S = [&](int v) { return v << sh; };
        // Each output pixel is red, green, blue, alpha, so the three alphas sit at 3, 7 and 11.
        // Selector 1 at index 7 therefore reads the red of the second matte pixel, 4.
        EXPECT_EQ(run(true, true, 4, 0),
                  (std::vector<int>{S(10), S(20), S(30), S(3), S(40), S(50), S(60), S(6), S(70),
                                    S(80), S(90), S(9)}));
        EXPECT_EQ(run(true, true, 2, 0)[3], S(2));
        EXPECT_EQ(run(true, true, 1, 0)[7], S(4));
        EXPECT_EQ(run(true, true, 9, 0)[11], S(9)); // any other selector reads blue
        // Inversion works on the stored scale: 255 - 3 = 252 at 8 bits, and 65520 - 48 = 4092 x 16
        // at 12.
        EXPECT_EQ(run(true, true, 4, 1)[3], full - S(3));
        EXPECT_EQ(run(false, true, 4, 0), (std::vector<int>{full, full, full, S(3), full, full,
                                                            full, S(6), full, full, full, S(9)}));
        EXPECT_EQ(run(true, false, 4, 0)[3], full);
    }
}

TEST(CorrProcessBuffer, NullArgumentsWriteNothing) {
    ProgramDepth depth(8);
    InitFrame(2, 2);
    CorrRecord* r = CorrAllocate("Null");
    // The destination starts filled with 1, so a write by any of the refused calls would show in
    // the comparison below.
    std::vector<uint8_t> src(12, 7), dst(12, 1);
    EXPECT_EQ(ColourIndirectProcessBuffer(nullptr, src.data(), nullptr, nullptr, dst.data(), 1), 0);
    EXPECT_EQ(ColourIndirectProcessBuffer(r, nullptr, nullptr, nullptr, dst.data(), 1), 0);
    EXPECT_EQ(ColourIndirectProcessBuffer(r, src.data(), nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(dst, std::vector<uint8_t>(12, 1));
    CorrDispose(&r);
    CorrDispose(&r); // a second dispose of the cleared slot does nothing
}

} // namespace
