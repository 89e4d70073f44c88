// The 3D page's tracking hooks as start-up fills them, with the real engine: four textured
// squares moving by known whole pixels are tracked through the hooks, and the corner-pin
// transfer puts each square's centred position on its grid corner at every frame; without the
// join the same transfer changes nothing.
#include "app/modules.h"

#include "channel/channel.h"
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actiontrack.h"
#include "composite3d/pagetest.h"
#include "display/graphics.h"
#include "scene/coPointerList.h"
#include "scene/coSurface.h"
#include "tracker/stabanalysis.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace action3dtracktest {

constexpr int W = 160, H = 120, FRAMES = 6;

struct Square {
    int cx, cy;
    int (*dx)(int f);
    int (*dy)(int f);
};
// Trackers 0 to 3 pin grid corners 3, 15, 0 and 12.
const Square Squares[4] = {
    {30, 30, [](int f) { return f - 1; }, [](int f) { return -(f - 1) / 2; }},
    {125, 30, [](int f) { return -(f - 1); }, [](int f) { return (f - 1) / 2; }},
    {30, 88, [](int f) { return (f > 3 ? 3 : 0) - (f - 1) / 3; }, [](int f) { return f - 1; }},
    {125, 88, [](int) { return 0; }, [](int f) { return -(f - 1); }},
};
constexpr int Corner[4] = {3, 15, 0, 12};

std::vector<std::vector<uint8_t>> Frames;

int Read(int frame, void* buffer) {
    const int f = frame < 1 ? 1 : frame > FRAMES ? FRAMES : frame;
    std::memcpy(buffer, Frames[size_t(f - 1)].data(), Frames[size_t(f - 1)].size());
    return 1;
}

void MakeFrames(size_t bytes) {
    Frames.clear();
    for (int f = 1; f <= FRAMES; ++f) {
        std::vector<uint8_t> frame(bytes, 128);
        for (const Square& s : Squares) {
            const int x0 = s.cx + s.dx(f), y0 = s.cy + s.dy(f);
            for (int y = y0 - 12; y <= y0 + 12; ++y)
                for (int x = x0 - 12; x <= x0 + 12; ++x)
                    for (int c = 0; c < 3; ++c)
                        frame[(size_t(y) * W + size_t(x)) * 3 + size_t(c)] =
                            static_cast<uint8_t>(StabTexture(x - s.dx(f), y - s.dy(f), c) + 0.5f);
        }
        Frames.push_back(std::move(frame));
    }
}

TEST(Action3DTrack, FourTrackedSquaresPinTheSurfacesCornersAtEveryFrame) {
    StabEnv env(8, W, H);
    const StabPageHooks page = StabPage;
    StabPage = {}; // the run opens headless
    ActionTrackHooks = {};
    ModulesRegister();
    ASSERT_TRUE(ActionTrackHooks.open && ActionTrackHooks.track && ActionTrackHooks.lastFrame);
    const float aspect = GraphicsPixelAspectRatio;
    GraphicsPixelAspectRatio = 1;

    pagetest::Page scene;
    ASSERT_NE(scene.setup, nullptr);
    // The page's pool has frames of its own size: the tracked frames are the ones that count.
    FrameWidth = W, FrameHeight = H;
    CoSurfaceInitialize(W, H, 0, nullptr, nullptr);
    ActionCreateNode(ACTION_NODE_BILINEAR);
    CoNode* node = pagetest::SelectNewest(CO_SURFACE);
    ASSERT_NE(node, nullptr);
    ActionSetMenu = ACTION_MENU_SURFACE;
    ActionSurfaceSetTrackMode = 0;
    ActionTrackFindTargets();

    auto* e = static_cast<StabRecord*>(ActionTrackHooks.open(4));
    ASSERT_NE(e, nullptr);
    const size_t rgba = env.FrameBytes() / 3 * 4;
    std::vector<uint8_t> image(rgba), viewer(rgba);
    // The work areas the page hands over: six frames and two.
    const long size1 = long(rgba) * 6, size2 = long(rgba) * 2;
    std::vector<uint8_t> work1(static_cast<size_t>(size1)), work2(static_cast<size_t>(size2));
    MakeFrames(env.FrameBytes());
    static bool ended = false;
    ended = false;
    ASSERT_TRUE(ActionTrackHooks.track(e, image.data(), W, viewer.data(), work1.data(), size1,
                                       work2.data(), size2, 1, FRAMES, Read, [] { ended = true; }));
    for (int t = 0; t < 4; ++t) {
        stabSetState(e, t, 1);
        stabSetRef(e, t, 1, float(Squares[t].cx), float(Squares[t].cy), 6, 6);
    }
    for (int f = 1; f <= FRAMES; ++f)
        stabAnalyzeTracks(e, f);
    e->done(e);
    EXPECT_TRUE(ended);

    // Without the join the transfer finds no tracker.
    const ActionTrackHookTable joined = ActionTrackHooks;
    ActionTrackHooks = {};
    CoSurfaceData* s = CoSurfaceGet(node);
    ActionTrackSurfaceTransfer(e);
    EXPECT_TRUE(s->channels[CO_SURF_SHAPE]->keys.empty());
    ActionTrackHooks = joined;

    ActionTrackSurfaceTransfer(e);
    ASSERT_EQ(s->channels[CO_SURF_SHAPE]->keys.size(), size_t(FRAMES));
    for (int i = 0; i < CoPointerListGetSize(s->shapeSet.shapes); ++i) {
        auto* shape = static_cast<CoSurfaceShape*>(CoPointerListGet(s->shapeSet.shapes, i));
        const int f = int(std::lround(shape->frame));
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " tracker " << k);
            const Square& q = Squares[k];
            EXPECT_NEAR(shape->grid.point[Corner[k]][0], q.cx + q.dx(f) - (W - 1) / 2.0, 0.01);
            EXPECT_NEAR(shape->grid.point[Corner[k]][1], q.cy + q.dy(f) - (H - 1) / 2.0, 0.01);
        }
    }
    stabClose(e);
    ActionTrackHooks = {};
    StabPage = page;
    GraphicsPixelAspectRatio = aspect;
    ActionSetMenu = 1;
}

} // namespace action3dtracktest
