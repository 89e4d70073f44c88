// The compositing page's tracker hooks as start-up fills them: an engine opened through them
// tracks a clip the page reads, ends through the page's callback and hands back the tracks.
#include "app/modules.h"

#include "channel/channel.h"
#include "composite/composite.h"
#include "tracker/stabanalysis.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int StabW = 160, StabH = 120, FRAMES = 6;

// Two textured squares on a flat grey ground, each moved by whole pixels per frame.
struct Square {
    int cx, cy;       // centre at frame 1
    int (*dx)(int f); // move at frame f
    int (*dy)(int f);
};
const Square Squares[2] = {
    {50, 60, [](int f) { return f - 1; }, [](int f) { return -(f - 1) / 2; }},
    {110, 58, [](int f) { return (f > 3 ? 3 : 0) - (f - 1) / 3; },
     [](int f) { return 2 * (f - 1); }},
};

// The clip as the page holds it: frames its reader copies into the buffer it is given.
struct PageClip {
    std::vector<std::vector<uint8_t>> frames;
    int reads = 0;
    static int Read(void* data, int frame, void* buffer) {
        auto* clip = static_cast<PageClip*>(data);
        const int n = static_cast<int>(clip->frames.size());
        const int f = frame < 1 ? 1 : frame > n ? n : frame;
        std::memcpy(buffer, clip->frames[size_t(f - 1)].data(), clip->frames[size_t(f - 1)].size());
        ++clip->reads;
        return 1;
    }
};

std::vector<int> Ends;

void MakeClip(PageClip* clip, size_t bytes) {
    for (int f = 1; f <= FRAMES; ++f) {
        std::vector<uint8_t> frame(bytes, 128);
        for (const Square& s : Squares) {
            const int x0 = s.cx + s.dx(f), y0 = s.cy + s.dy(f);
            for (int y = y0 - 15; y <= y0 + 15; ++y)
                for (int x = x0 - 15; x <= x0 + 15; ++x)
                    for (int c = 0; c < 3; ++c)
                        frame[(size_t(y) * StabW + size_t(x)) * 3 + size_t(c)] =
                            static_cast<uint8_t>(StabTexture(x - s.dx(f), y - s.dy(f), c) + 0.5f);
        }
        clip->frames.push_back(std::move(frame));
    }
}

TEST(CompStab, TheTrackerButtonsRunHandsBackEachTrackersPath) {
    StabEnv env(8, StabW, StabH);
    const StabPageHooks page = StabPage;
    StabPage = {}; // the run opens headless
    CompStabHooks = {};
    ModulesRegister();
    ASSERT_TRUE(CompStabHooks.open && CompStabHooks.track && CompStabHooks.tracks);

    auto* e = static_cast<StabRecord*>(CompStabHooks.open(2));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->trackerCount, 2);
    // The page's buffers, sized as the page sizes them.
    const size_t rgba = env.FrameBytes() / 3 * 4;
    std::vector<uint8_t> back(rgba), viewer(rgba);
    const long size1 = long(StabW) * StabH * 16, size2 = long(StabW) * StabH * 4;
    std::vector<uint8_t> work1(size_t(size1), 0), work2(size_t(size2), 0);
    PageClip clip;
    MakeClip(&clip, env.FrameBytes());
    Ends.clear();
    CompStabHooks.track(e, back.data(), StabW, viewer.data(), work1.data(), size1, work2.data(),
                        size2, 1, FRAMES, PageClip::Read, &clip,
                        [](int frame) { Ends.push_back(frame); });
    ASSERT_EQ(e->running, 1);
    EXPECT_EQ(e->state, STAB_TRACK);
    EXPECT_EQ(e->lastFrame, FRAMES);
    EXPECT_EQ(e->writeResult, nullptr);

    // What the stabilizer page does with it: a reference box on each square, every frame
    // analysed, then its exit.
    for (int t = 0; t < 2; ++t) {
        stabSetState(e, t, 1);
        stabSetRef(e, t, 1, float(Squares[t].cx), float(Squares[t].cy), 8, 8);
    }
    for (int f = 1; f <= FRAMES; ++f)
        stabAnalyzeTracks(e, f);
    EXPECT_GE(clip.reads, FRAMES); // every frame came through the page's reader
    EXPECT_TRUE(Ends.empty());
    ASSERT_NE(e->done, nullptr);
    e->currentFrame = 4;
    e->done(e);
    EXPECT_EQ(Ends, std::vector<int>{4});

    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        const Square& s = Squares[k - 1];
        Channel* x = ChAllocate("x");
        Channel* y = ChAllocate("y");
        float ref[2] = {-1, -1};
        ASSERT_TRUE(CompStabHooks.tracks(e, k, x, y, ref));
        EXPECT_FLOAT_EQ(ref[0], float(s.cx));
        EXPECT_FLOAT_EQ(ref[1], float(s.cy));
        ASSERT_EQ(x->keys.size(), size_t(FRAMES));
        ASSERT_EQ(y->keys.size(), size_t(FRAMES));
        for (int f = 1; f <= FRAMES; ++f) {
            // The reference less the shift is where the square is.
            EXPECT_NEAR(ref[0] - ChGetInterpolatedValue(x, float(f)), float(s.cx + s.dx(f)), 0.01)
                << f;
            EXPECT_NEAR(ref[1] - ChGetInterpolatedValue(y, float(f)), float(s.cy + s.dy(f)), 0.01)
                << f;
        }
        ChDispose(&x);
        ChDispose(&y);
    }
    // No third tracker; an engine that never tracked has no tracks and leaves the channels.
    Channel* x = ChAllocate("x");
    Channel* y = ChAllocate("y");
    float ref[2] = {-1, -1};
    EXPECT_FALSE(CompStabHooks.tracks(e, 3, x, y, ref));
    auto* fresh = static_cast<StabRecord*>(CompStabHooks.open(2));
    EXPECT_FALSE(CompStabHooks.tracks(fresh, 1, x, y, ref));
    EXPECT_TRUE(x->keys.empty());
    EXPECT_FLOAT_EQ(ref[0], -1);
    stabClose(fresh);
    ChDispose(&x);
    ChDispose(&y);
    stabClose(e);
    CompStabHooks = {};
    StabPage = page;
}

} // namespace
