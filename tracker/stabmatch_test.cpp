// Pattern matching: the capture and its correlation size, the correlation peak of a frame moved
// by whole pixels, the window slid inside the frame, the tolerance test, edges-only matching
// and the sub-pixel refinement against positions known exactly.
#include "tracker/stabmatch.h"

#include "dsp/rgbfft2d.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the capture, correlation and refinement steps by calling them one at a time on synthetic
// frames whose moves are known. The rig's Clip renders the frames and hands them to the engine,
// Capture takes a pattern from frame 1 and scores it against itself, and Find correlates that
// pattern with a given frame. The order matters: Find uses the patch, half sizes and transform
// size that Capture left in tracker 0. Both read into the engine's one tracked buffer, which
// therefore holds the frame read last.
struct MatchRig {
    // env has to stay ahead of rig: members are built in declaration order, and rig takes env in
    // its constructor.
    StabEnv env;
    StabRig rig;
    StabClip clip;
    MatchRig(int bits, int w, int h) : env(bits, w, h), rig(env, 1) {}
    StabRecord* e() { return rig.e; }
    // Frame 1 unmoved, then one frame per move.
    void Clip(std::initializer_list<std::pair<double, double>> moves) {
        clip.frames.clear();
        for (auto [dx, dy] : moves) {
            clip.frames.emplace_back(env.FrameBytes());
            StabMakeFrame(clip.frames.back().data(), env.w, env.h, env.bits, dx, dy);
        }
        // ASSERT_TRUE returns from the enclosing function on failure, which is why Clip has to be
        // void.
        ASSERT_TRUE(rig.Track(&clip, 1, static_cast<int>(moves.size())));
    }
    void Capture(float x, float y, int hw = 10, int hh = 10) {
        StabRecord* en = e();
        // The box is set by its full size: a half size of 10 gives 21 pixels, the centre and 10 on
        // either side.
        stabSetRef(en, 0, 1, x, y, 2.0f * hw + 1, 2.0f * hh + 1);
        stabReadTracked(en, 1, en->trackedBuffer);
        StabTrackerRecord* r = &en->trackers[0];
        // The capture comes first, since capX, capY, the patch and the transform size passed on
        // below are read from the tracker after it.
        stabCaptureReference(en, 0, 1, x, y, hw, hh);
        stabAutoCorrelate(en, 0, en->trackedBuffer, r->capX, r->capY, en->frameWidth,
                          en->frameHeight, r->patch, hw, hh, en->fftBuffer, r->fftWidth,
                          r->fftHeight);
    }
    int Find(int frame, int px, int py, float* x, float* y) {
        StabRecord* en = e();
        StabTrackerRecord* r = &en->trackers[0];
        stabReadTracked(en, frame, en->trackedBuffer);
        float stats[6];
        return stabCrossCorrelate(en, 0, en->trackedBuffer, px, py, en->frameWidth, en->frameHeight,
                                  r->patch, r->capHalfWidth, r->capHalfHeight, en->fftBuffer,
                                  r->fftWidth, r->fftHeight, stats, x, y, frame);
    }
};

TEST(StabMatch, CaptureSetsTheCorrelationSizeAndTurnsThePatternHalfATurn) {
    MatchRig m(8, 128, 96);
    m.Clip({{0, 0}});
    m.Capture(60.3f, 40.6f);
    StabTrackerRecord* r = &m.e()->trackers[0];
    // 60.3 and 40.6 round to 60 and 41, and the fractions are what is left over: 0.3 and 40.6 - 41
    // = -0.4.
    EXPECT_EQ(r->capX, 60);
    EXPECT_EQ(r->capY, 41);
    EXPECT_NEAR(r->fracX, 0.3f, 1e-5);
    EXPECT_NEAR(r->fracY, -0.4f, 1e-5);
    EXPECT_EQ(r->fftWidth, 32); // half sizes 10 and 15: 21 and 31 pixels
    EXPECT_EQ(r->fftHeight, 32);
    const auto* p = static_cast<const uint8_t*>(r->patch);
    const uint8_t* f = m.clip.frames[0].data();
    // The first stored pixel is the box's bottom-right one, the last its top-left one.
    EXPECT_EQ(0, std::memcmp(p, f + ((41 + 10) * 128 + 60 + 10) * 3, 3));
    // The last of the 441 stored pixels has index 440 and equals frame pixel (60 - 10, 41 - 10) =
    // (50, 31), at three bytes a pixel.
    EXPECT_EQ(0, std::memcmp(p + (21 * 21 - 1) * 3, f + ((41 - 10) * 128 + 60 - 10) * 3, 3));
    EXPECT_TRUE(stabReferenceOk(m.e(), 0, 1));
    // The capture belongs to frame 1, so it does not count as the reference of frame 2.
    EXPECT_FALSE(stabReferenceOk(m.e(), 0, 2));
}

TEST(StabMatch, PatternOutsideTheFrameIsStoredAsZero) {
    MatchRig m(8, 64, 48);
    m.Clip({{0, 0}});
    // The box around (2, 2) runs from -2 to 6 both ways, nine pixels a side. The half turn puts
    // row -2 last, from byte 8 * 9 * 3 = 216 on.
    m.Capture(2, 2, 4, 4);
    const auto* p = static_cast<const uint8_t*>(m.e()->trackers[0].patch);
    // The stored last row is the box's top row, two rows above the frame.
    for (int i = 0; i < 9 * 3; ++i)
        EXPECT_EQ(p[(8 * 9) * 3 + i], 0);
}

TEST(StabMatch, ACaptureFoundInItsOwnFrameScoresAsItself) {
    MatchRig m(8, 128, 96);
    m.Clip({{0, 0}});
    m.Capture(64, 48);
    float x, y;
    m.e()->tolerance = 1;
    ASSERT_TRUE(m.Find(1, 64, 48, &x, &y));
    EXPECT_NEAR(x, 64, 0.01);
    EXPECT_NEAR(y, 48, 0.01);
    StabTrackerRecord* r = &m.e()->trackers[0];
    // Frame, centre and pattern are those of the capture, so the cross scores have to repeat the
    // pattern's own to one part in a thousand.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(r->crossScore[i], r->autoScore[i], 1e-3 * std::fabs(r->autoScore[i])) << i;
}

TEST(StabMatch, WholePixelMovePeaksAtItsOffsetFromTheCentre) {
    MatchRig m(8, 128, 96);
    m.Clip({{0, 0}, {3, -2}});
    m.Capture(64, 48);
    StabRecord* e = m.e();
    StabTrackerRecord* r = &e->trackers[0];
    // The correlation surface itself: the peak sits at (m + 3, o - 2).
    stabReadTracked(e, 2, e->trackedBuffer);
    const int W = r->fftWidth, H = r->fftHeight;
    const StabWindow w = stabClipWindow(64, 48, W, H, 128, 96);
    float stats[6];
    stabPatchStatistics(stats, e->trackedBuffer, 128, w.x1, w.y1, w.x2, w.y2);
    // The 31 pixel window starts at x = 49 and is laid into columns 1 to 31 of the 32 wide buffer
    // (16 - 15 = 1). Frame column 64 thus lands on 64 - 49 + 1 = 16, the middle.
    const int c = w.x2 - w.x1 + 1, rr = w.y2 - w.y1 + 1;
    stabFillSearch(e->trackedBuffer, 128, stats, e->fftBuffer, W / 2 - c / 2, H / 2 - rr / 2,
                   W / 2 - c / 2 + c - 1, H / 2 - rr / 2 + rr - 1, W, H, w.x1, w.y1);
    // Pattern and search window share one buffer, so the single forward transform below covers
    // both and must wait for this fill.
    stabFillReference(r->patch, 10, 10, r->refStats, e->fftBuffer, W, H);
    rgbfft2d(e->fftBuffer, 1, W, H);
    rgbfftmatch2d(e->fftBuffer, W, H);
    rgbifft2d(e->fftBuffer, 1, W, H);
    // The channels lie interleaved, hence the stride of 3. The shift brings zero offset from the
    // corner to (16, 16), so a peak reads as the middle plus the move.
    for (complex_t* ch : {&e->fftBuffer->b, &e->fftBuffer->g, &e->fftBuffer->r})
        fftshift2d(ch, 3, W, H);
    float X = 0, Y = 0;
    ASSERT_NE(stabCoarseMatch(e, 0, e->fftBuffer, stats, &X, &Y, W, H), nullptr);
    // 16 + 3 = 19 and 16 - 2 = 14. The coarse position is a whole pixel, so it is compared
    // exactly.
    EXPECT_EQ(X, W / 2 + 3);
    EXPECT_EQ(Y, H / 2 - 2);
    // And the whole match, refined, lands on the moved centre.
    float x, y;
    ASSERT_TRUE(m.Find(2, 64, 48, &x, &y));
    EXPECT_NEAR(x, 67, 0.005);
    EXPECT_NEAR(y, 46, 0.005);
}

TEST(StabMatch, WindowsSlideInsideTheFrame) {
    struct Case {
        int px, py;
        StabWindow want;
    } cases[] = {
        {64, 48, {49, 33, 79, 63, 16, 16}},
        {5, 48, {0, 33, 30, 63, 6, 16}},      // slid right
        {125, 90, {97, 65, 127, 95, 29, 26}}, // slid left and up
    };
    // cx and cy are the pattern's place in the window counted from 1. For px = 5 a centred window
    // would begin at -10; it slides to 0, and cx becomes 5 - 0 + 1 = 6.
    for (const Case& c : cases) {
        const StabWindow w = stabClipWindow(c.px, c.py, 32, 32, 128, 96);
        EXPECT_EQ(w.x1, c.want.x1) << c.px;
        EXPECT_EQ(w.y1, c.want.y1) << c.px;
        EXPECT_EQ(w.x2, c.want.x2) << c.px;
        EXPECT_EQ(w.y2, c.want.y2) << c.px;
        EXPECT_EQ(w.cx, c.want.cx) << c.px;
        EXPECT_EQ(w.cy, c.want.cy) << c.px;
        EXPECT_EQ(w.x2 - w.x1, 30);
    }
    // A pattern near the left edge is found in frame coordinates through a slid window.
    MatchRig m(8, 128, 96);
    m.Clip({{0, 0}, {-2.0, 1.0}});
    // Centred on 14 the window would begin at -1, so it slides by one pixel.
    m.Capture(14, 40);
    float x, y;
    ASSERT_TRUE(m.Find(2, 14, 40, &x, &y));
    EXPECT_NEAR(x, 12, 0.02);
    EXPECT_NEAR(y, 41, 0.02);
}

TEST(StabMatch, ToleranceComparesScoresWithThePatternsOwn) {
    MatchRig m(8, 64, 48);
    StabRecord* e = m.e();
    StabTrackerRecord* r = &e->trackers[0];
    // The first score of off differs by 0.1 in 2, or 5 percent, so tolerance 0.06 takes it and
    // 0.04 refuses it. contrast doubles the scores: luminance refuses that at 0.5, edges alone
    // accept it.
    const float self[6] = {2, 4, 1, 1, 3, 6};
    stabParameters(e, 0, self, self);
    const float same[6] = {2, 4, 1, 1, 3, 6};
    const float off[6] = {1.9f, 4, 1, 1, 3, 6};
    const float contrast[6] = {4, 8, 2, 2, 6, 12}; // twice the contrast: edges scale with it
    struct Case {
        const float* cross;
        float tolerance;
        int luminance, edges;
        int want;
    } cases[] = {
        {off, 1.0f, 1, 1, 1},      {same, 0, 1, 1, 1},        {off, 0, 1, 1, 0},
        {off, 0.06f, 1, 1, 1},     {off, 0.04f, 1, 1, 0},     {off, 0.06f, 0, 1, 1},
        {off, 0.04f, 0, 1, 0}, // edges too are judged after the contrast the luminance shows
        {contrast, 0.5f, 0, 1, 1}, {contrast, 0.5f, 1, 0, 0},
    };
    for (const Case& c : cases) {
        e->matchLuminance = c.luminance;
        e->matchEdges = c.edges;
        EXPECT_EQ(stabIsMatch(e, 0, c.cross, nullptr, c.tolerance), c.want)
            << c.cross[0] << " " << c.tolerance << " " << c.luminance << c.edges;
    }
    (void)r;
}

TEST(StabMatch, EdgesAloneStillFindThePattern) {
    MatchRig m(8, 128, 96);
    m.Clip({{0, 0}, {2.0, 3.0}});
    // Set before Capture, so that pattern and search both run with luminance off.
    m.e()->matchLuminance = 0;
    m.Capture(64, 48);
    float x, y;
    ASSERT_TRUE(m.Find(2, 64, 48, &x, &y));
    EXPECT_NEAR(x, 66, 0.02);
    EXPECT_NEAR(y, 51, 0.02);
}

TEST(StabMatch, RejectionIsRememberedForAnotherTolerance) {
    MatchRig m(8, 128, 96);
    m.Clip({{0, 0}, {1.0, 1.0}});
    m.Capture(64, 48);
    StabRecord* e = m.e();
    // A darker, flatter frame 2: found, but its scores differ from the pattern's own.
    for (uint8_t& v : m.clip.frames[1])
        v = static_cast<uint8_t>(v / 3);
    // At tolerance 0 a changed score is enough for rejection, yet the peak's position and scores
    // stay in the fail fields.
    e->tolerance = 0;
    float x, y;
    EXPECT_FALSE(m.Find(2, 64, 48, &x, &y));
    StabTrackerRecord* r = &e->trackers[0];
    EXPECT_EQ(r->failFrame, 2);
    EXPECT_NEAR(r->failX, 65, 0.1);
    // The stored scores are judged again under a wider tolerance, with no new correlation.
    EXPECT_TRUE(stabIsMatch(e, 0, r->failCross, r->failStats, 1.0f));
}

TEST(StabMatch, SubPixelRefinementFollowsFractionalMoves) {
    for (int bits : {8, 12}) {
        MatchRig m(bits, 128, 96);
        m.Clip({{0, 0}});
        m.Capture(64, 48);
        double worst = 0, sum2 = 0;
        int n = 0;
        for (int i = 0; i <= 10; ++i) {
            // Moves run from 0 to 1 in x and from -0.3 to 0.4 in y. At i = 5 the pattern belongs
            // at 64.5, 48.05.
            const double fx = 0.1 * i, fy = 0.07 * i - 0.3;
            m.clip.frames.resize(1);
            m.clip.frames.emplace_back(m.env.FrameBytes());
            StabMakeFrame(m.clip.frames.back().data(), 128, 96, bits, fx, fy);
            // Frame 2 has new pixels under its old number, so the cached number is dropped to get
            // a fresh read.
            m.e()->trackedCached = -1;
            float x, y;
            ASSERT_TRUE(m.Find(2, 64, 48, &x, &y)) << i;
            const double ex = x - (64 + fx), ey = y - (48 + fy);
            worst = std::max({worst, std::fabs(ex), std::fabs(ey)});
            sum2 += ex * ex + ey * ey;
            // Two errors a step, 22 in all, go into the root mean square.
            n += 2;
        }
        EXPECT_LT(std::sqrt(sum2 / n), 0.1) << bits;
        EXPECT_LT(worst, 0.25) << bits;
    }
}

TEST(StabMatch, RefinementOutsideTheFrameKeepsTheCoarsePosition) {
    MatchRig m(8, 64, 48);
    m.Clip({{0, 0}});
    m.Capture(32, 24, 4, 4);
    // At half size 4 the box around x = -20.5 ends at -16.5, wholly left of the frame. Both
    // coordinates are exact in binary, so the comparison can be exact too.
    float x = -20.5f, y = 10.25f;
    stabRefinePosition(m.e()->trackedBuffer, 64, 48, m.e()->trackers[0].patch, 4, 4, &x, &y);
    EXPECT_EQ(x, -20.5f);
    EXPECT_EQ(y, 10.25f);
}

} // namespace
