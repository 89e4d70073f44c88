// Track analysis on clips moved along known paths: shift keys against the truth, drift across a
// re-placed reference, lost frames left unkeyed and tracking resumed after them, snapped
// references, the tolerance re-test, the rounding of keys, the curve filters and the covered
// rectangle of a whole-pixel shift.
#include "tracker/stabanalysis.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "tracker/stabmatch.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Checks the tracker against synthetic clips whose motion is known, then checks the curve filters
// and shift rectangles on hand-made values. A list of per-frame moves is rendered into one image
// per move and handed to an engine; a test places the reference box, runs the analysis upward from
// frame 1 and compares the resulting channel keys with the moves. A shift is the opposite of the
// movement, so a feature that went 3 pixels right must read -3. Tests that need a damaged frame
// overwrite the clip's bytes after it was handed over, because the engine reads them when it
// analyses.
struct Path {
    std::vector<std::pair<double, double>> moves; // frame 1 first
};

// Members are built in declaration order, so env has to stay ahead of rig, whose constructor takes
// it.
struct TrackRig {
    StabEnv env;
    StabRig rig;
    StabClip clip;
    TrackRig(int bits, int w, int h, int n = 1) : env(bits, w, h), rig(env, n) {}
    StabRecord* e() { return rig.e; }
    // Element 0 of the clip is frame 1, so frame f lives at index f - 1. A failed assertion here
    // leaves only this helper, and the calling test runs on.
    void Make(const Path& p) {
        clip.frames.clear();
        for (auto [dx, dy] : p.moves) {
            clip.frames.emplace_back(env.FrameBytes());
            StabMakeFrame(clip.frames.back().data(), env.w, env.h, env.bits, dx, dy);
        }
        ASSERT_TRUE(rig.Track(&clip, 1, static_cast<int>(p.moves.size())));
    }
    // Walks the whole range that the run was opened with, from the first frame up, so each frame
    // meets the keys of those before it.
    void Analyze() {
        for (int f = 1; f <= e()->lastFrame; ++f)
            stabAnalyzeTracks(e(), f);
    }
};

Path Sweep(int frames, double (*x)(int), double (*y)(int)) {
    Path p;
    for (int f = 1; f <= frames; ++f)
        p.moves.emplace_back(x(f), y(f));
    return p;
}

TEST(StabAnalysis, WholePixelPathsAreKeyedExactly) {
    TrackRig t(8, 160, 120);
    t.Make(Sweep(
        8, [](int f) { return static_cast<double>(f - 1); },
        [](int f) { return -2.0 * (f - 1) + (f > 4 ? 3 : 0); }));
    // The box is given at full size and stored as a half-size, so 21 becomes 10 pixels either side
    // of the centre.
    stabSetRef(t.e(), 0, 1, 80, 60, 21, 21);
    t.Analyze();
    for (int f = 1; f <= 8; ++f) {
        ASSERT_NE(ChGetKeyFromFrame(t.e()->trackers[0].shiftX, static_cast<float>(f)), nullptr)
            << f;
        EXPECT_FLOAT_EQ(stabShiftX(t.e(), 0, f), -(f - 1.0f)) << f;
        // At frame 5 the picture has moved -2 * 4 + 3 = -5 in y, so the shift must be +5. The jump
        // of 3 there tests a sudden change of direction.
        EXPECT_FLOAT_EQ(stabShiftY(t.e(), 0, f), 2.0f * (f - 1) - (f > 4 ? 3 : 0)) << f;
    }
}

TEST(StabAnalysis, FractionalPathsAtBothDepthsGiveTheSameKeys) {
    std::vector<float> keys[2];
    for (int bits : {8, 12}) {
        TrackRig t(bits, 160, 120);
        t.Make(Sweep(
            11, [](int f) { return 0.1 * (f - 1); },
            [](int f) { return 1.5 * std::sin(0.6 * f) + 0.05 * f; }));
        stabSetRef(t.e(), 0, 1, 80, 60, 21, 21);
        t.Analyze();
        double sum2 = 0;
        for (int f = 1; f <= 11; ++f) {
            const double ex = stabShiftX(t.e(), 0, f) + 0.1 * (f - 1);
            // The y path does not start at zero: frame 1 is already displaced by about 0.897.
            // Shifts are relative to the reference taken in frame 1, so that displacement is
            // subtracted before comparing.
            const double truthY = 1.5 * std::sin(0.6 * f) + 0.05 * f - (1.5 * std::sin(0.6) + 0.05);
            const double ey = stabShiftY(t.e(), 0, f) + truthY;
            sum2 += ex * ex + ey * ey;
            keys[bits == 12].push_back(stabShiftX(t.e(), 0, f));
            keys[bits == 12].push_back(stabShiftY(t.e(), 0, f));
        }
        // There are 22 errors, one per axis for 11 frames, so this is the root mean square error
        // in pixels.
        EXPECT_LT(std::sqrt(sum2 / 22), 0.1) << bits;
    }
    // Keys are rounded to hundredths, so the two depths may land one step apart; 0.011 allows that
    // step plus float error.
    for (size_t i = 0; i < keys[0].size(); ++i)
        EXPECT_NEAR(keys[0][i], keys[1][i], 0.011f) << i;
}

TEST(StabAnalysis, ShiftKeysAreRoundedToHundredths) {
    StabEnv env(8, 720, 486);
    StabRig rig(env, 1);
    StabRecord* e = rig.e;
    StabTrackerRecord* r = &e->trackers[0];
    stabSetRef(e, 0, 1, 100.25f, 50.5f, 21, 21);
    // The reference 100.25, 50.5 is split by hand into a whole position and these fractions, so a
    // match at 100, 50 means no movement. A match at 98.006 is 1.994 short of the reference and
    // must be keyed as 1.99.
    r->fracX = 0.25f;
    r->fracY = 0.5f;
    struct Case {
        float x, y, sx, sy;
    } cases[] = {
        {100, 50, 0, 0},          // the reference itself: exactly 0
        {99.996f, 50.004f, 0, 0}, // 0.004 off: the hundredth
        {98.006f, 51.994f, 1.99f, -1.99f},
        {100.014f, 49.986f, -0.01f, 0.01f},
    };
    // Each case keys frame 5 again, so a new key has to replace the one before it.
    for (const Case& c : cases) {
        stabKeyShift(e, 0, 5, c.x, c.y);
        EXPECT_FLOAT_EQ(stabShiftX(e, 0, 5), c.sx) << c.x;
        EXPECT_FLOAT_EQ(stabShiftY(e, 0, 5), c.sy) << c.y;
    }
}

TEST(StabAnalysis, DriftKeepsTheShiftContinuousAcrossANewReference) {
    TrackRig t(8, 200, 140);
    t.Make(Sweep(
        10, [](int f) { return 1.0 * (f - 1); }, [](int f) { return 0.5 * (f - 1); }));
    StabRecord* e = t.e();
    StabTrackerRecord* r = &e->trackers[0];
    // stabSetRef only changes the channels' current values. The keys that start a segment must be
    // added afterwards, on position and size alike.
    auto keyRef = [&](int f, float x, float y) {
        stabSetRef(e, 0, f, x, y, 21, 21);
        for (Channel* c : {r->refX, r->refY, r->refWidth, r->refHeight})
            ChKey(c, static_cast<float>(f), 1);
    };
    keyRef(1, 80, 60);
    keyRef(6, 120, 80); // another feature takes over at frame 6
    t.Analyze();
    for (int f = 1; f <= 10; ++f) {
        // The expected shift ignores the change of reference at frame 6: the curve has to run on
        // as if the first feature were still followed.
        EXPECT_NEAR(stabShiftX(e, 0, f), -(f - 1.0), 0.02) << f;
        EXPECT_NEAR(stabShiftY(e, 0, f), -0.5 * (f - 1), 0.02) << f;
    }
    // dx(6) = round(refX(5)) + dx(5) - where the old pattern was found in frame 6.
    ASSERT_NE(ChGetKeyFromFrame(r->dx, 6), nullptr);
    EXPECT_NEAR(stabValue(r->dx, 6), 80 - (80 + 5.0), 0.02);
    EXPECT_NEAR(stabValue(r->dy, 6), 60 - (60 + 2.5), 0.02);
}

TEST(StabAnalysis, LostFramesStayUnkeyedAndTrackingResumes) {
    TrackRig t(8, 160, 120);
    t.Make(Sweep(
        9, [](int f) { return 0.7 * (f - 1); }, [](int f) { return -0.4 * (f - 1); }));
    // Frames 4 and 5 hidden behind a flat grey card.
    for (int f : {4, 5})
        for (uint8_t& v : t.clip.frames[static_cast<size_t>(f - 1)])
            v = 128;
    StabRecord* e = t.e();
    e->tolerance = 20;
    stabSetRef(e, 0, 1, 80, 60, 21, 21);
    t.Analyze();
    StabTrackerRecord* r = &e->trackers[0];
    // The two covered frames must have no key at all, not a guessed one. From frame 6 on, keys
    // must return and still be measured from frame 1, so frame 6 reads -3.5.
    for (int f = 1; f <= 9; ++f) {
        const bool keyed = ChGetKeyFromFrame(r->shiftX, static_cast<float>(f)) != nullptr;
        EXPECT_EQ(keyed, f != 4 && f != 5) << f;
        // An unkeyed frame would still give an interpolated value, so only frames with a key are
        // compared.
        if (keyed) {
            EXPECT_NEAR(stabShiftX(e, 0, f), -0.7 * (f - 1), 0.1) << f;
        }
    }
}

TEST(StabAnalysis, SnappedReferenceTakesTheShiftWithoutCorrelating) {
    TrackRig t(8, 160, 120);
    t.Make(Sweep(
        5, [](int f) { return 2.0 * (f - 1); }, [](int) { return 0.0; }));
    StabRecord* e = t.e();
    StabTrackerRecord* r = &e->trackers[0];
    stabSetRef(e, 0, 1, 80, 60, 21, 21);
    ChKey(r->refX, 1, 1);
    ChKey(r->refY, 1, 1);
    for (int f = 1; f <= 3; ++f)
        stabAnalyzeTracks(e, f);
    // At frame 3 the shift is -4 and the tracked point is 80 + 4 = 84. Moving the reference there
    // needs a drift of -4, so that 84 - 4 + 4 still gives 84.
    stabSnapReference(e, 0, 3);
    ChannelKeyRecord* k = ChGetKeyFromFrame(r->dx, 3);
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(ChKeyGetValueLock(k));
    EXPECT_FLOAT_EQ(stabValue(r->refX, 3), 84); // onto the tracked point
    EXPECT_FLOAT_EQ(stabValue(r->dx, 3), -4);
    // Frame 3 is a new segment with a locked drift: keyed from the reference, no read needed.
    t.clip.frames[2].assign(t.clip.frames[2].size(), 0);
    // The cached picture of the tracked clip is dropped, so a read would fetch the blanked frame
    // and could not yield the right shift by luck.
    stabFlush(e, STAB_FLUSH_TRACKED);
    stabTrackFrame(e, 0, 3);
    EXPECT_FLOAT_EQ(stabShiftX(e, 0, 3), 80 - 84);
}

TEST(StabAnalysis, ToleranceReTestAddsAndRemovesTheRejectedKey) {
    TrackRig t(8, 160, 120);
    t.Make(Sweep(
        3, [](int f) { return 1.0 * (f - 1); }, [](int) { return 0.0; }));
    // A grey card over the right part of the feature in frame 3: found, but scoring low.
    for (int y = 0; y < 120; ++y)
        std::memset(&t.clip.frames[2][(y * 160 + 84) * 3], 128, 12 * 3);
    StabRecord* e = t.e();
    StabTrackerRecord* r = &e->trackers[0];
    // By frame 3 the box spans columns 72 to 92, and the card hides 84 to 92, which is 9 of its 21
    // columns.
    e->tolerance = 10;
    stabSetRef(e, 0, 1, 80, 60, 21, 21);
    t.Analyze();
    EXPECT_EQ(ChGetKeyFromFrame(r->shiftX, 3), nullptr);
    // The rejected frame is remembered, which is what the later tolerance checks work from.
    EXPECT_EQ(r->failFrame, 3);
    // The result tells whether the key changed: 1 when the looser tolerance adds it, 0 when the
    // same tolerance is asked again, and 1 when a strict one removes it.
    EXPECT_EQ(stabCheckMatch(e, 0, 3, 100), 1);
    EXPECT_NEAR(stabShiftX(e, 0, 3), -2, 0.5);
    EXPECT_EQ(stabCheckMatch(e, 0, 3, 100), 0);
    EXPECT_EQ(stabCheckMatch(e, 0, 3, 5), 1);
    EXPECT_EQ(ChGetKeyFromFrame(r->shiftX, 3), nullptr);
}

// The page's own engine exists before any clip is picked and has no frame, pattern or
// correlation buffers until then: a tolerance change, a step or an analysis there keys nothing
// and reads nothing, whatever size the reference box was given meanwhile (without buffers the
// box sizes are not yet held to their limits).
TEST(StabAnalysis, AnEngineWithoutBuffersTracksNothing) {
    StabEnv env(8, 160, 120);
    struct Case {
        const char* what;
        float width, height;
    } const cases[] = {{"a usual box", 21, 21}, {"a box dragged below nothing", -67, -67}};
    for (const Case& c : cases) {
        StabRecord* e = stabOpen(4);
        ASSERT_NE(e, nullptr);
        for (int t = 0; t < 4; ++t) {
            // A fresh engine has only its first tracker active, so the others are switched on to
            // be covered too.
            e->trackers[t].active = 1;
            stabSetRef(e, t, 1, 80, 60, c.width, c.height);
        }
        // Zero means that no key was added or removed.
        EXPECT_EQ(stabCheckMatch(e, 0, 1, 50), 0) << c.what;
        EXPECT_EQ(stabCheckMatch(e, 3, 2, 100), 0) << c.what;
        stabAnalyzeTracks(e, 1);
        stabAnalyzeTracks(e, 2);
        for (int t = 0; t < 4; ++t)
            EXPECT_TRUE(e->trackers[t].shiftX->keys.empty()) << c.what << " tracker " << t;
        stabClose(e);
    }
}

// ChKey records the channel's current value, so the value is set before each key. Clearing first
// lets one channel serve several cases.
void KeyAll(Channel* c, std::initializer_list<std::pair<float, float>> keys) {
    ChClear(c);
    for (auto [f, v] : keys) {
        ChSetValue(c, v);
        ChKey(c, f, 1);
    }
}

TEST(StabAnalysis, CurveFilters) {
    StabEnv env(8, 64, 48);
    Channel* c = ChAllocate("x");
    // The expected values rest on linear interpolation: between the keys 0 at frame 1 and 3 at
    // frame 4, frames 2 and 3 read 1 and 2, and frame 5 reads 2 on the way down to 1.
    ChSetInterpType(c, CH_INTERP_LINEAR);
    ChSetExtrapType(c, CH_EXTRAP_LINEAR);
    // Average over one frame keys every frame between the first and last key, values kept.
    KeyAll(c, {{1, 0}, {4, 3}, {6, 1}});
    stabAverageChannel(c, 1);
    ASSERT_EQ(c->keys.size(), 6u);
    const float want[6] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(c->keys[static_cast<size_t>(i)].frame, i + 1.0f);
        EXPECT_FLOAT_EQ(c->keys[static_cast<size_t>(i)].value, want[i]);
    }
    // Three frames weigh 1, 2, 1; four weigh 1, 2, 3, 1.
    KeyAll(c, {{1, 0}, {2, 4}, {3, 0}, {4, 0}, {5, 8}});
    stabAverageChannel(c, 3);
    // Frame 2 is (0 + 2*4 + 0) / 4 = 2. Frame 3 is (4 + 0 + 0) / 4 = 1, which holds only if the
    // filter reads the unfiltered 4 at frame 2; the filtered 2 would give 0.5.
    EXPECT_FLOAT_EQ(stabValue(c, 2), 2);
    EXPECT_FLOAT_EQ(stabValue(c, 3), 1);
    KeyAll(c, {{1, 0}, {2, 4}, {3, 0}, {4, 0}, {5, 8}});
    stabAverageChannel(c, 4); // frame 3: (1*0 + 2*4 + 3*0 + 1*0) / 7
    EXPECT_NEAR(stabValue(c, 3), 8.0 / 7, 1e-5);
    KeyAll(c, {{1, 0}, {2, 4}, {3, 0}});
    stabJitterChannel(c, 3); // frame 2: 4 - (0 + 8 + 0) / 4
    EXPECT_FLOAT_EQ(stabValue(c, 2), 2);
    KeyAll(c, {{1, 10}, {2, 20}, {3, 30}});
    // Values are mirrored while the keys stay in ascending frame order, so frame 1 takes the value
    // of frame 3.
    stabReverseChannel(c);
    EXPECT_FLOAT_EQ(c->keys[0].frame, 1);
    EXPECT_FLOAT_EQ(c->keys[0].value, 30);
    EXPECT_FLOAT_EQ(c->keys[2].frame, 3);
    EXPECT_FLOAT_EQ(c->keys[2].value, 10);
    ChDispose(&c);
}

TEST(StabAnalysis, SelectedCurvesAreFilteredInTheEditor) {
    StabEnv env(8, 64, 48);
    StabRecord* e = stabOpen(2);
    StabTrackerRecord* r = &e->trackers[1];
    KeyAll(r->shiftX, {{1, 1}, {2, -2}});
    KeyAll(r->shiftY, {{1, 5}});
    // Only shift x is selected; shift y of the same tracker must come through untouched.
    ChSetSelected(r->shiftX, 1);
    stabNegateSelected(e->editor);
    EXPECT_FLOAT_EQ(r->shiftX->keys[1].value, 2);
    EXPECT_FLOAT_EQ(r->shiftY->keys[0].value, 5);
    // Undo can bring the curve back only if the filter made a backup before changing it.
    CeChannelUndo(e->editor);
    EXPECT_FLOAT_EQ(r->shiftX->keys[1].value, -2);
    stabClose(e);
}

TEST(StabAnalysis, ShiftRectangles) {
    // Rectangles include both edges, so a full 720 by 486 frame ends at 719, 485. A shift of 3
    // starts at 3 + 1 = 4, and -3 ends at 719 - 3 - 1 = 715. A shift of -718 leaves the single
    // column 0, while 719 would start at 720 and leaves nothing.
    struct Case {
        int dx, dy;
        bool covered;
        Rect want;
    } cases[] = {
        {0, 0, true, {0, 0, 719, 485}},
        {3, 0, true, {4, 0, 719, 485}},
        {-3, 0, true, {0, 0, 715, 485}},
        {719, 0, false, {}},
        {-718, 0, true, {0, 0, 0, 485}},
        {0, -2, true, {0, 0, 719, 482}},
        {2, 485, false, {}},
    };
    for (const Case& c : cases) {
        Rect r{};
        Rect* got = stabShiftRect(&r, 720, 486, c.dx, c.dy);
        EXPECT_EQ(got != nullptr, c.covered) << c.dx << "," << c.dy;
        // Without a covered area there is no rectangle to compare.
        if (!got) continue;
        EXPECT_EQ(r.x1, c.want.x1) << c.dx;
        EXPECT_EQ(r.x2, c.want.x2) << c.dx;
        EXPECT_EQ(r.y1, c.want.y1) << c.dy;
        EXPECT_EQ(r.y2, c.want.y2) << c.dy;
    }
}

} // namespace
