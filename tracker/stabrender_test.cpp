// Result rendering: the border the shift leaves (widened by one pixel, coloured, or the whole
// frame when nothing stays covered), whole-pixel rolls, the render key that skips unchanged
// results and refills only the border on a colour change, the composite through the front's
// alpha at both depths, and the windowed-sinc output against the texture moved exactly.
#include "tracker/stabrender.h"

#include "channel/channel.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A 3-channel frame whose pixel (x, y) holds 10 + x + 7y (mod 200) in every channel.
std::vector<uint8_t> Ramp(int w, int h) {
    std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                v[(static_cast<size_t>(y) * w + x) * 3 + c] =
                    static_cast<uint8_t>(10 + (x + 7 * y) % 200);
    return v;
}

// Columns of row y whose red is the colour's red.
std::vector<int> ColumnsOf(const std::vector<uint8_t>& f, int w, int y, uint8_t red) {
    std::vector<int> out;
    for (int x = 0; x < w; ++x)
        if (f[(static_cast<size_t>(y) * w + x) * 3] == red) out.push_back(x);
    return out;
}

TEST(StabRender, OutputBorderIsTheUncoveredBandWidenedByOnePixel) {
    StabEnv env(8, 40, 30);
    const auto src = Ramp(40, 30);
    std::vector<uint8_t> dst(src.size()), work(src.size() * 2);
    const uint16_t grey[3] = {250, 251, 252}, black[3] = {0, 0, 0};
    struct Case {
        float dx, dy;
        const uint16_t* colour;
        std::vector<int> painted; // columns of row 15 in the colour
    } cases[] = {
        {3.4f, 0, grey, {0, 1, 2, 3}},
        {-3.6f, 0, grey, {35, 36, 37, 38, 39}},
        {0, 0, grey, {}},
        {39, 0, grey,
         [] {
             std::vector<int> v;
             for (int i = 0; i < 40; ++i)
                 v.push_back(i);
             return v;
         }()},
        {-3.6f, 0, black, {}},
    };
    for (const Case& c : cases) {
        StabilizerShift(src.data(), dst.data(), work.data(), 40, 30, c.dx, c.dy, c.colour,
                        CLR_FMT_RGB, 0);
        EXPECT_EQ(ColumnsOf(dst, 40, 15, 250), c.painted) << c.dx;
        if (c.dx == 0) {
            EXPECT_EQ(dst, src);
        }
    }
}

TEST(StabRender, PreviewMovesWholePixelsAndPaintsTheBorderInAnyColour) {
    StabEnv env(8, 40, 30);
    StabRig rig(env, 1);
    StabRecord* e = rig.e;
    StabClip clip;
    clip.frames.push_back(Ramp(40, 30));
    ASSERT_TRUE(rig.Stabilise(&clip, 1, 1));
    stabReadFrames(e, 1);
    StabTrackerRecord* r = &e->trackers[0];
    ChSetValue(r->shiftX, 1.2f);
    ASSERT_EQ(StabilizerPreviewResult(e, 0, 1, 0), 1);
    // Whole pixel 1: the uncovered column and its neighbour in black.
    const size_t row = 15 * 40 * 3;
    EXPECT_EQ(rig.work[row], 0);
    EXPECT_EQ(rig.work[row + 3], 0);
    EXPECT_EQ(rig.work[row + 6], rig.tracked[row + 3]);
    EXPECT_EQ(StabilizerPreviewResult(e, 0, 1, 0), 0); // nothing changed
    // A colour change refills the border and nothing else: the frame is not shifted again.
    rig.tracked[row + 3] ^= 0xff;
    e->colour[0] = 200;
    ASSERT_EQ(StabilizerPreviewResult(e, 0, 1, 0), 1);
    EXPECT_EQ(rig.work[row], 200);
    EXPECT_EQ(rig.work[row + 3], 200);
    EXPECT_EQ(rig.work[row + 6], static_cast<uint8_t>(rig.tracked[row + 3] ^ 0xff));
    // Roll or oversampling switched: rendered again.
    e->roll = 1;
    EXPECT_EQ(StabilizerPreviewResult(e, 0, 1, 0), 1);
    EXPECT_EQ(rig.work[row], rig.tracked[row + 39 * 3]); // rolled: the last column comes first
    EXPECT_EQ(StabilizerPreviewResult(e, 0, 1, 1), 1);
}

TEST(StabRender, RollsWrapRound) {
    StabEnv env(8, 40, 30);
    const auto src = Ramp(40, 30);
    std::vector<uint8_t> dst(src.size()), work(src.size() * 2);
    for (int over : {0, 1}) {
        StabilizerRoll(src.data(), dst.data(), work.data(), 40, 30, 40, 0, CLR_FMT_RGB, over);
        EXPECT_EQ(dst, src) << over;
        StabilizerRoll(src.data(), dst.data(), work.data(), 40, 30, -1, 0, CLR_FMT_RGB, over);
        for (int y = 0; y < 30; ++y) {
            EXPECT_EQ(dst[(y * 40 + 39) * 3], src[(y * 40) * 3]) << over;
            EXPECT_EQ(dst[(y * 40) * 3], src[(y * 40 + 1) * 3]) << over;
        }
    }
    StabilizerRollPreview(src.data(), dst.data(), work.data(), 40, 30, -41, 30, CLR_FMT_RGB, 0);
    EXPECT_EQ(dst[(5 * 40 + 39) * 3], src[(5 * 40) * 3]);
}

// Front, back and matte of a composite at the program depth; the front's alpha from the matte.
struct CompositeRig {
    StabEnv env;
    StabRig rig;
    StabClip back;
    CompositeRig(int bits) : env(bits, 32, 16), rig(env, 1) {}
};

TEST(StabRender, CompositeKeepsTheBackWhereTheFrontIsClearAtBothDepths) {
    for (int bits : {8, 12}) {
        CompositeRig c(bits);
        StabRecord* e = c.rig.e;
        const int W = 32, H = 16;
        const long n = W * H;
        auto put = [&](void* p, long i, int v) {
            if (bits == 8)
                static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(v);
            else
                static_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(v << 4);
        };
        auto get = [&](const void* p, long i) {
            return bits == 8 ? static_cast<const uint8_t*>(p)[i]
                             : static_cast<const uint16_t*>(p)[i] >> 4;
        };
        const int lmt = bits == 8 ? 255 : 4095;
        // Back: a fine ramp whose low bits matter at 12 bits; front: flat; alpha: clear on the left
        // half, opaque on the right half, a half in column 20.
        for (long i = 0; i < n; ++i) {
            const int x = static_cast<int>(i % W);
            for (int k = 0; k < 3; ++k) {
                put(c.rig.tracked.data(), i * 3 + k, (lmt - 40) - static_cast<int>(i % 37));
                put(c.rig.composite.data(), i * 4 + k, 100 + k);
            }
            put(c.rig.composite.data(), i * 4 + 3, x < 16 ? 0 : x == 20 ? (lmt + 1) / 2 : lmt);
        }
        e->compositeBuffer = c.rig.composite.data();
        e->trackedBuffer = c.rig.tracked.data();
        e->workBuffer = c.rig.work.data();
        e->frontBuffer = c.rig.front.data();
        e->frameWidth = W;
        e->frameHeight = H;
        const uint16_t black[3] = {0, 0, 0};
        StabilizerComposite(e, 2, 0, black, 0); // the front moves 2 right: alpha edge at 18
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const long i = y * W + x;
                const int back = get(c.rig.tracked.data(), i * 3 + 1);
                const int got = get(c.rig.work.data(), i * 3 + 1);
                if (x < 18) {
                    EXPECT_EQ(got, back) << bits << " " << x;
                } else if (x == 22) {
                    const double a = static_cast<double>((lmt + 1) / 2) / lmt;
                    EXPECT_NEAR(got, 101 * a + back * (1 - a), 0.51) << bits;
                } else {
                    EXPECT_EQ(got, 101) << bits << " " << x;
                }
            }
        // The preview blends the same way, truncating.
        StabilizerCompositePreview(e, 2.7f, 0, 0);
        EXPECT_EQ(get(c.rig.work.data(), 3 * W * 3 + 17 * 3),
                  get(c.rig.tracked.data(), 3 * W * 3 + 17 * 3));
        EXPECT_EQ(get(c.rig.work.data(), 3 * W * 3 + 18 * 3 + 2), 102);
    }
}

TEST(StabRender, OversampledOutputFollowsTheTextureMovedExactly) {
    const int W = 96, H = 64;
    for (int bits : {8, 12}) {
        StabEnv env(bits, W, H);
        std::vector<uint8_t> src(env.FrameBytes()), want(env.FrameBytes()), dst(env.FrameBytes()),
            work(env.FrameBytes() * 2);
        StabMakeFrame(src.data(), W, H, bits, 0, 0);
        StabMakeFrame(want.data(), W, H, bits, 0.3, -1.6);
        const uint16_t black[3] = {0, 0, 0};
        StabilizerShift(src.data(), dst.data(), work.data(), W, H, 0.3f, -1.6f, black, CLR_FMT_RGB,
                        1);
        double worst = 0, sum2 = 0;
        long n = 0;
        for (int y = 8; y < H - 8; ++y)
            for (int x = 8; x < W - 8; ++x)
                for (int c = 0; c < 3; ++c) {
                    const long i = (static_cast<long>(y) * W + x) * 3 + c;
                    const double a =
                        bits == 8 ? dst[i] : reinterpret_cast<uint16_t*>(dst.data())[i] / 16.0;
                    const double b =
                        bits == 8 ? want[i] : reinterpret_cast<uint16_t*>(want.data())[i] / 16.0;
                    const double d = (a - b) / (bits == 8 ? 1 : 16);
                    worst = std::max(worst, std::fabs(d));
                    sum2 += d * d;
                    ++n;
                }
        // The texture has detail up to 0.22 cycles per pixel, where eight taps lose a little.
        EXPECT_LE(worst, 2.0) << bits;
        EXPECT_LT(std::sqrt(sum2 / n), 0.7) << bits; // both rounded to levels: 0.41 from that alone
    }
}

} // namespace
