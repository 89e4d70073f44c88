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
#include "scene/coAxis.h"
#include "scene/coPointerList.h"
#include "scene/coSurface.h"
#include "tracker/stabanalysis.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace action3dtracktest {

constexpr int W = 160, H = 120, FRAMES = 6;

// The centre at frame 1 and the whole-pixel move from it by frame f; both moves are 0 at frame 1.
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
// Indexed by tracker, in step with Squares: the entry at k is the grid point that tracker k pins.
constexpr int Corner[4] = {3, 15, 0, 12};

// The reader is a plain function pointer and cannot carry state, so the pictures live here. Both
// tests fill it before they start their run.
std::vector<std::vector<uint8_t>> Frames;

int Read(int frame, void* buffer) {
    // Frames outside the clip repeat its ends: 0 reads frame 1 and 9 reads frame 6.
    const int f = frame < 1 ? 1 : frame > FRAMES ? FRAMES : frame;
    std::memcpy(buffer, Frames[size_t(f - 1)].data(), Frames[size_t(f - 1)].size());
    return 1;
}

// Draws each square as 25 by 25 pixels of texture on flat grey. The texture is sampled at the
// pixel less the move, so the pattern travels with the square: at frame 6 the first square has
// moved 5 to the right, and its pixel at x 35 shows what x 30 showed at frame 1.
void MakeFrames(size_t bytes) {
    Frames.clear();
    for (int f = 1; f <= FRAMES; ++f) {
        std::vector<uint8_t> frame(bytes, 128);
        for (const Square& s : Squares) {
            const int x0 = s.cx + s.dx(f), y0 = s.cy + s.dy(f);
            // There is no bounds check, so the paths must keep the squares inside the frame. The
            // highest row reached is 88 + 5 + 12 = 105 of 120, the highest column 125 + 12 = 137
            // of 160.
            for (int y = y0 - 12; y <= y0 + 12; ++y)
                for (int x = x0 - 12; x <= x0 + 12; ++x)
                    for (int c = 0; c < 3; ++c)
                        frame[(size_t(y) * W + size_t(x)) * 3 + size_t(c)] =
                            static_cast<uint8_t>(StabTexture(x - s.dx(f), y - s.dy(f), c) + 0.5f);
        }
        Frames.push_back(std::move(frame));
    }
}

// Goes through the hooks as the page would: open, track, set the trackers, analyse, end the run,
// transfer. The transfer is run once with the hooks emptied and once with them filled, so the keys
// found at the end can only come from the joined engine.
TEST(Action3DTrack, FourTrackedSquaresPinTheSurfacesCornersAtEveryFrame) {
    StabEnv env(8, W, H);
    const StabPageHooks page = StabPage;
    StabPage = {}; // the run opens headless
    // Emptied first, so that the hooks found set below are the ones ModulesRegister filled in.
    ActionTrackHooks = {};
    ModulesRegister();
    ASSERT_TRUE(ActionTrackHooks.open && ActionTrackHooks.track && ActionTrackHooks.lastFrame);
    const float aspect = GraphicsPixelAspectRatio;
    // Square pixels let the expected positions be written in plain pixel distances.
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
    // Frames come from the reader with three bytes a pixel, while these buffers have four: 57600
    // bytes become 76800.
    const size_t rgba = env.FrameBytes() / 3 * 4;
    std::vector<uint8_t> image(rgba), viewer(rgba);
    // The work areas the page hands over: six frames and two.
    const long size1 = long(rgba) * 6, size2 = long(rgba) * 2;
    std::vector<uint8_t> work1(static_cast<size_t>(size1)), work2(static_cast<size_t>(size2));
    MakeFrames(env.FrameBytes());
    // Static because the lambda passed as the end callback must convert to a plain function
    // pointer and so cannot capture a local.
    static bool ended = false;
    // The initialiser runs just once in a process; a repeated test would otherwise start with the
    // flag already true.
    ended = false;
    ASSERT_TRUE(ActionTrackHooks.track(e, image.data(), W, viewer.data(), work1.data(), size1,
                                       work2.data(), size2, 1, FRAMES, Read, [] { ended = true; }));
    for (int t = 0; t < 4; ++t) {
        stabSetState(e, t, 1);
        // The reference sits on the square's centre at frame 1, where its move is 0.
        stabSetRef(e, t, 1, float(Squares[t].cx), float(Squares[t].cy), 6, 6);
    }
    for (int f = 1; f <= FRAMES; ++f)
        stabAnalyzeTracks(e, f);
    // The engine's end callback is called by hand. It should reach the lambda by way of Done and
    // the run stored for this engine, which the flag then confirms.
    e->done(e);
    EXPECT_TRUE(ended);

    // Without the join the transfer finds no tracker.
    const ActionTrackHookTable joined = ActionTrackHooks;
    // The table was copied just before, since the second transfer needs it back.
    ActionTrackHooks = {};
    CoSurfaceData* s = CoSurfaceGet(node);
    ActionTrackSurfaceTransfer(e);
    // The shape channel must still be empty here, or the key count after the joined transfer would
    // prove nothing.
    EXPECT_TRUE(s->channels[CO_SURF_SHAPE]->keys.empty());
    ActionTrackHooks = joined;

    ActionTrackSurfaceTransfer(e);
    ASSERT_EQ(s->channels[CO_SURF_SHAPE]->keys.size(), size_t(FRAMES));
    for (int i = 0; i < CoPointerListGetSize(s->shapeSet.shapes); ++i) {
        auto* shape = static_cast<CoSurfaceShape*>(CoPointerListGet(s->shapeSet.shapes, i));
        // A shape carries its frame as a float; rounding gives the whole frame the paths are
        // worked out for.
        const int f = int(std::lround(shape->frame));
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " tracker " << k);
            const Square& q = Squares[k];
            // Surface positions count from the middle of the frame, (W - 1) / 2 = 79.5 across and
            // 59.5 up. For tracker 0 at frame 6 that is 30 + 5 - 79.5 = -44.5 and 30 - 2 - 59.5 =
            // -31.5; the 2 is 5 / 2 in whole numbers.
            EXPECT_NEAR(shape->grid.point[Corner[k]][0], q.cx + q.dx(f) - (W - 1) / 2.0, 0.01);
            EXPECT_NEAR(shape->grid.point[Corner[k]][1], q.cy + q.dy(f) - (H - 1) / 2.0, 0.01);
        }
    }
    stabClose(e);
    ActionTrackHooks = {};
    // The page hooks, aspect ratio and menu are global, so they are set back for the tests that
    // follow.
    StabPage = page;
    GraphicsPixelAspectRatio = aspect;
    ActionSetMenu = 1;
}

// Two squares of texture whose centres follow real paths: the second turns about the first by 3
// degrees a frame and draws away by 2 % a frame; each frame shows the texture shifted by the
// centre's move, so a tracker follows it to a fraction of a pixel.
constexpr int AW = 240, AH = 160;
struct Path {
    double x, y;
};
// Drifts by fractions of a pixel, from (70, 80) at frame 1 to (72.5, 78.75) at frame 6.
Path First(int f) {
    return {70 + 0.5 * (f - 1), 80 - 0.25 * (f - 1)};
}
// Placed relative to First at the same frame, so the drift adds no turn or scale. At frame 6 the
// angle is 15 degrees and the distance 90 * 1.1 = 99.
Path Second(int f) {
    const double a = (3.0 * (f - 1)) * 3.141592653589793 / 180, d = 90 * (1 + 0.02 * (f - 1));
    const Path o = First(f);
    return {o.x + d * std::cos(a), o.y + d * std::sin(a)};
}

// The square is placed at the rounded centre, but its texture is shifted by the exact move, so the
// fraction survives in the pixel values. At frame 2 the first centre is at x 70.5: the square is
// drawn around 71 and its texture sampled half a pixel back. Rows are AW pixels long here, not W.
std::vector<std::vector<uint8_t>> TurningFrames(size_t bytes) {
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 1; f <= FRAMES; ++f) {
        std::vector<uint8_t> frame(bytes, 128);
        for (Path (*path)(int) : {First, Second}) {
            const Path p = path(f), p1 = path(1);
            const int x0 = int(std::lround(p.x)), y0 = int(std::lround(p.y));
            for (int y = y0 - 14; y <= y0 + 14; ++y)
                for (int x = x0 - 14; x <= x0 + 14; ++x)
                    for (int c = 0; c < 3; ++c)
                        frame[(size_t(y) * AW + size_t(x)) * 3 + size_t(c)] = static_cast<uint8_t>(
                            StabTexture(x - (p.x - p1.x), y - (p.y - p1.y), c) + 0.5f);
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Follows two points whose turn and distance are known and checks the axis that the transfer keys
// from them. Only the centres turn about each other; the texture inside each square stays upright.
TEST(Action3DTrack, TwoTrackedSquaresTurnAndScaleTheAxis) {
    StabEnv env(8, AW, AH);
    const StabPageHooks page = StabPage;
    StabPage = {};
    ActionTrackHooks = {};
    ModulesRegister();
    ASSERT_TRUE(ActionTrackHooks.open && ActionTrackHooks.track);
    const float aspect = GraphicsPixelAspectRatio;
    GraphicsPixelAspectRatio = 1;
    pagetest::Page scene;
    ASSERT_NE(scene.setup, nullptr);
    FrameWidth = AW, FrameHeight = AH;
    ActionCreateNode(ACTION_NODE_AXIS);
    CoNode* axisNode = pagetest::SelectNewest(CO_AXIS);
    ASSERT_NE(axisNode, nullptr);
    ActionSetMenu = ACTION_MENU_AXIS;
    ActionAxisTrackMode = 0;
    // Both modes are on, so that one transfer gives the rotation and the scaling as well as the
    // position.
    ActionAxisRotateMode = ActionAxisScalingMode = 1;
    ActionTrackFindTargets();

    auto* e = static_cast<StabRecord*>(ActionTrackHooks.open(4));
    ASSERT_NE(e, nullptr);
    const size_t rgba = env.FrameBytes() / 3 * 4;
    std::vector<uint8_t> image(rgba), viewer(rgba);
    const long size1 = long(rgba) * 6, size2 = long(rgba) * 2;
    std::vector<uint8_t> work1(static_cast<size_t>(size1)), work2(static_cast<size_t>(size2));
    Frames = TurningFrames(env.FrameBytes());
    ASSERT_TRUE(ActionTrackHooks.track(
        e, image.data(), AW, viewer.data(), work1.data(), size1, work2.data(), size2, 1, FRAMES,
        [](int frame, void* buffer) {
            const int f = std::clamp(frame, 1, FRAMES);
            std::memcpy(buffer, Frames[size_t(f - 1)].data(), Frames[size_t(f - 1)].size());
            return 1;
        },
        [] {}));
    // The order gives First tracker 0 and Second tracker 1. It matters: the position is checked
    // against First, the turn and scale against the line from First to Second.
    int t = 0;
    for (Path (*path)(int) : {First, Second}) {
        stabSetState(e, t, 1);
        stabSetRef(e, t, 1, float(path(1).x), float(path(1).y), 8, 8);
        ++t;
    }
    for (int f = 1; f <= FRAMES; ++f)
        stabAnalyzeTracks(e, f);
    ActionTrackAxisTransfer(e);

    CoAxisData* a = CoAxisGet(axisNode);
    for (int f = 1; f <= FRAMES; ++f) {
        SCOPED_TRACE(f);
        // Evaluates the axis's channels at this frame; the attributes read below hold the values
        // of the frame last evaluated.
        ChCallUpdateCallback(CoNodeGetChannel(axisNode), float(f));
        // The third rotation, the turn within the picture plane: 0 degrees at frame 1 and 15 at
        // frame 6.
        EXPECT_NEAR(CoAxisGetAttribute(a, CO_AXIS_ROTATION_X + 2), 3.0 * (f - 1), 0.1);
        const double scale = 100 * (1 + 0.02 * (f - 1));
        // Scaling is in percent with a tolerance of a thousandth of it: 110 at frame 6, give or
        // take 0.11.
        EXPECT_NEAR(CoAxisGetAttribute(a, CO_AXIS_SCALING_X), scale, scale * 0.001);
        // Counted from the middle of the frame, as for the surface: 72.5 - 119.5 = -47 at frame 6.
        EXPECT_NEAR(CoAxisGetAttribute(a, CO_AXIS_POSITION_X), First(f).x - (AW - 1) / 2.0, 0.05);
    }
    stabClose(e);
    ActionTrackHooks = {};
    StabPage = page;
    GraphicsPixelAspectRatio = aspect;
    ActionSetMenu = 1;
    ActionAxisRotateMode = ActionAxisScalingMode = 0;
}

} // namespace action3dtracktest
