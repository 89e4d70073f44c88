// The tracker link on tracks the tests lay down themselves (through the page's tracking hooks):
// corner pins as shape keys, positions centred on the frame, rotation and scale from two
// trackers, the surface left alone when it is not under the axis, and the button's refusals.
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actiontrack.h"
#include "composite3d/pagetest.h"

#include "channel/channel.h"
#include "channel/walk.h"
#include "display/graphics.h"
#include "frames/framesinit.h"
#include "scene/coAxis.h"
#include "scene/coPointerList.h"
#include "scene/coSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

namespace tracklinktest {

// Four trackers: each with its reference and a tracked position per frame from 1.
struct Track {
    bool active = false;
    float ref[2] = {0, 0};
    std::vector<std::pair<float, float>> at; // frame 1, 2, ...
};
Track Tracks[4];

// Both engines get the same non-null pointer. The fakes ignore it and read Tracks directly.
void* Open(int) {
    return Tracks;
}
int Active(void*, int k) {
    return Tracks[k].active;
}
void Reference(void*, int k, float ref[2]) {
    ref[0] = Tracks[k].ref[0], ref[1] = Tracks[k].ref[1];
}
// The shift is the reference less the tracked position.
void Shift(void*, int k, int frame, float s[2]) {
    // Leaves the caller's zeros in place, and keeps std::clamp from being given an upper bound
    // below its lower one.
    const auto& at = Tracks[k].at;
    if (at.empty()) return;
    // Frames count from 1 and the vector from 0. Past the end the last position holds: frame 15 of
    // a 10-frame track reads element 9.
    const auto& p = at[size_t(std::clamp(frame, 1, int(at.size()))) - 1];
    s[0] = Tracks[k].ref[0] - p.first, s[1] = Tracks[k].ref[1] - p.second;
}
int LastFrame(void*, int k) {
    return Tracks[k].active ? int(Tracks[k].at.size()) : 0;
}
// Counts the runs started by either fake, so a test can show that a refused press never reached
// the engine.
int Runs = 0;
// Returns nonzero, which means started, but calls neither the reader nor the end callback. The
// tests therefore call the transfers themselves.
int RunTracked(void*, void*, int, void*, void*, long, void*, long, int, int, int (*)(int, void*),
               void (*)()) {
    return ++Runs;
}
int Stabilise(void*, void*, int, void*, void*, void*, void*, long, void*, long, int, int,
              int (*)(int, void*), void (*)()) {
    return ++Runs;
}

class TrackLink : public ::testing::Test {
protected:
    pagetest::Page page;
    // Must hold as many elements as ActionNameCounters, because the whole array is copied in and
    // back.
    int16_t savedCounters[7];
    int16_t savedWidth = FrameWidth, savedHeight = FrameHeight;
    float savedAspect = GraphicsPixelAspectRatio;
    // Each test starts from a known frame size, empty tracks and all modes at 0, since the code
    // under test works on globals shared by the whole program.
    void SetUp() override {
        ASSERT_NE(page.setup, nullptr);
        std::copy(std::begin(ActionNameCounters), std::end(ActionNameCounters), savedCounters);
        // These sizes put the frame's centre at (359.5, 242.5), the figures used throughout the
        // tests. With an aspect ratio of 1, centred x values remain plain pixel distances.
        FrameWidth = 720, FrameHeight = 486;
        GraphicsPixelAspectRatio = 1;
        CoSurfaceInitialize(720, 486, 0, nullptr, nullptr);
        // The order must follow the members of ActionTrackHookTable, as the values are matched by
        // position.
        ActionTrackHooks = {Open, RunTracked, Stabilise, Active, Reference, Shift, LastFrame};
        for (Track& t : Tracks)
            t = {};
        ActionSurfaceSetTrackMode = ActionAxisTrackMode = 0;
        ActionAxisRotateMode = ActionAxisScalingMode = 0;
        ActionAutoKeyMode = 1;
        ActionFrame.value = 1;
    }
    void TearDown() override {
        std::copy(std::begin(savedCounters), std::end(savedCounters), ActionNameCounters);
        FrameWidth = savedWidth, FrameHeight = savedHeight;
        GraphicsPixelAspectRatio = savedAspect;
        ActionTrackHooks = {};
        ActionSetMenu = 1;
        ActionAxisRotateMode = ActionAxisScalingMode = 0;
    }
    // A bilinear surface under its axis, both designated.
    static CoNode* Bilinear() {
        ActionCreateNode(ACTION_NODE_BILINEAR);
        return pagetest::SelectNewest(CO_SURFACE);
    }
    // Tracker k at (x, y) + step * (frame - 1) for frames 1..n.
    static void Lay(int k, float x, float y, int n, float dx = 0, float dy = 0) {
        Tracks[k].active = true;
        Tracks[k].ref[0] = x, Tracks[k].ref[1] = y;
        for (int j = 0; j < n; ++j)
            Tracks[k].at.push_back({x + dx * j, y + dy * j});
    }
};

TEST_F(TrackLink, CornerPinKeysEveryTrackedFrameMovingOnlyTheCornersStillTracked) {
    CoNode* n = Bilinear();
    ASSERT_NE(n, nullptr);
    ActionSetMenu = ACTION_MENU_SURFACE;
    // The transfer works on the targets stored by this call, so it has to follow the selection
    // made in Bilinear.
    ActionTrackFindTargets();
    // A feature at the frame's centre pixel is at (0, 0).
    Lay(0, 359.5f, 242.5f, 20, 1, 0);
    // Trackers 0 and 1 run for 20 frames while 2 and 3 stop at 10, so the later shapes show what
    // happens to a corner whose tracker has ended.
    Lay(1, 500, 300, 20, 0, 1);
    Lay(2, 100, 100, 10, 2, 0);
    Lay(3, 600, 100, 10, 0, 2);
    ActionTrackSurfaceTransfer(Tracks);
    CoSurfaceData* s = CoSurfaceGet(n);
    Channel* shape = s->channels[CO_SURF_SHAPE];
    // One key for each frame of the longest track, not of the shortest.
    ASSERT_EQ(shape->keys.size(), 20u);
    for (int j = 1; j <= 20; ++j)
        EXPECT_NE(ChGetKeyFromFrame(shape, float(j)), nullptr) << j;
    EXPECT_EQ(shape->interpolation, CH_INTERP_LINEAR);

    // Finds a shape by its frame, with a small tolerance as frames are floats, and returns a copy
    // of its grid. If none matches, the test is marked as failed and an empty grid lets it go on.
    auto grid = [&](int j) {
        CoSurfaceShapeSet& set = s->shapeSet;
        for (int i = 0; i < CoPointerListGetSize(set.shapes); ++i) {
            auto* sh = static_cast<CoSurfaceShape*>(CoPointerListGet(set.shapes, i));
            if (std::fabs(sh->frame - float(j)) < 0.01f) return sh->grid;
        }
        ADD_FAILURE() << "no shape at " << j;
        return CoPatchGrid{};
    };
    const CoPatchGrid first = grid(1);
    EXPECT_NEAR(first.point[3][0], 0, 1e-4);
    EXPECT_NEAR(first.point[3][1], 0, 1e-4);
    // Tracker 2 pins point 0: pixel 100 less the centre 359.5 is -259.5.
    EXPECT_NEAR(first.point[0][0], 100 - 359.5f, 1e-4);
    const CoPatchGrid tenth = grid(10), later = grid(15);
    for (int p = 0; p < 16; ++p) {
        // Points 3 and 15 belong to trackers 0 and 1, which still run at frame 15. The other
        // corners stopped at frame 10, and the transfer doesn't write the points between the
        // corners, so all of these must match frame 10.
        const bool moves = p == 3 || p == 15;
        for (int c = 0; c < 2 && !moves; ++c)
            EXPECT_FLOAT_EQ(later.point[p][c], tenth.point[p][c]) << p;
    }
    // Tracker 0 starts at the centre and gains 1 pixel a frame, which makes 14 after 14 steps.
    // Tracker 1 rises from 300 to 314 by then, 71.5 above the centre.
    EXPECT_NEAR(later.point[3][0], 14, 1e-4);
    EXPECT_NEAR(later.point[15][1], 300 + 14 - 242.5f, 1e-4);
}

TEST_F(TrackLink, CornerOffsetsTakeThePixelPositionsAtTheirFrames) {
    CoNode* n = Bilinear();
    ASSERT_NE(n, nullptr);
    ActionSetMenu = ACTION_MENU_SURFACE;
    ActionSurfaceSetTrackMode = 1;
    ActionTrackFindTargets();
    // Just one corner is tracked. Its positions run from (36, 24.3) to (38, 26.3) and are expected
    // back unchanged, since corner offsets are not centred.
    Lay(2, 36, 24.3f, 3, 1, 1);
    ActionTrackSurfaceTransfer(Tracks);
    CoSurfaceData* s = CoSurfaceGet(n);
    for (int j = 1; j <= 3; ++j) {
        // The surface has to be evaluated at frame j first, as CoSurfaceGetOffset takes no frame
        // of its own.
        ChCallUpdateCallback(CoNodeGetChannel(n), float(j));
        float x = 0, y = 0;
        CoSurfaceGetOffset(s, 2, &x, &y);
        EXPECT_NEAR(x, 36 + (j - 1), 1e-3) << j;
        EXPECT_NEAR(y, 24.3f + (j - 1), 1e-3) << j;
    }
}

TEST_F(TrackLink, TwoTrackersGiveTheAxisRotationAndScale) {
    CoNode* surface = Bilinear();
    ASSERT_NE(surface, nullptr);
    CoNode* axisNode = CoNodeGetParent(surface, 0);
    ASSERT_NE(axisNode, nullptr);
    // Bilinear leaves the surface designated, so the axis must be selected before the targets are
    // looked up.
    pagetest::Select(axisNode);
    ActionSetMenu = ACTION_MENU_AXIS;
    ActionTrackFindTargets();
    // Tracker 1 from (+10, 0) of tracker 0 at frame 1 to (0, +20) of it at frame 2.
    Tracks[0] = {true, {359.5f, 242.5f}, {{359.5f, 242.5f}, {359.5f, 242.5f}}};
    Tracks[1] = {true, {369.5f, 242.5f}, {{369.5f, 242.5f}, {359.5f, 262.5f}}};
    // Mode 1 follows the trackers: 90 degrees and 100 * 20 / 10 = 200. Mode 2 reverses them: -90
    // degrees and 100 * 10 / 20 = 50.
    const struct {
        int mode;
        float rotation, scale;
    } cases[] = {{1, 90, 200}, {2, -90, 50}};
    CoAxisData* a = CoAxisGet(axisNode);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both cases use the same axis. The transfer resets rotation and scaling before keying, so
        // the second pass isn't mixed with the first.
        ActionAxisRotateMode = ActionAxisScalingMode = c.mode;
        ActionTrackAxisTransfer(Tracks);
        ChCallUpdateCallback(CoNodeGetChannel(axisNode), 2);
        EXPECT_NEAR(CoAxisGetAttribute(a, CO_AXIS_ROTATION_X + 2), c.rotation, 1e-3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(CoAxisGetAttribute(a, CO_AXIS_SCALING_X + i), c.scale, 1e-3);
        EXPECT_NEAR(CoAxisGetAttribute(a, CO_AXIS_POSITION_X), 0, 1e-4);
    }
}

TEST_F(TrackLink, ASurfaceNotUnderTheAxisIsLeftAlone) {
    CoNode* surface = Bilinear();
    ASSERT_NE(surface, nullptr);
    CoNode* own = CoNodeGetParent(surface, 0);
    ActionCreateNode(ACTION_NODE_AXIS);
    CoDatabase* db = ActionDatabase();
    CoNode* other = nullptr;
    // Walks back from the end of the database for an axis that isn't the surface's own parent.
    for (int i = CoDatabaseGetSize(db) - 1; i >= 0 && !other; --i)
        if (CoNode* n = CoDatabaseGetNode(db, i); n && CoNodeGetType(n) == CO_AXIS && n != own)
            other = n;
    ASSERT_NE(other, nullptr);
    ActionSetMenu = ACTION_MENU_AXIS;
    ActionAxisTrackMode = 1;
    Lay(0, 400, 250, 3, 1, 0);
    // Each axis designated with the surface beside it: only its own axis moves the surface.
    for (CoNode* axis : {other, own}) {
        // Attribute 16 is the x offset that the transfer keys in this mode. 7 is a marker the
        // track can't produce: at frame 3 the own axis gives -2 - 40.5 = -42.5. It is set again
        // for each axis, so neither pass depends on the other.
        CoSurfaceSetAttribute(CoSurfaceGet(surface), 16, 7, 0, 0);
        pagetest::Select(surface);
        // Added to the selection without replacing the surface, so the lookup finds both an axis
        // and a surface and the parent test alone decides whether the surface moves.
        CoSelectionAddPath(db, CoSelectionPathToNode(axis), 0);
        ActionTrackFindTargets();
        ActionTrackAxisTransfer(Tracks);
        ChCallUpdateCallback(CoNodeGetChannel(surface), 3);
        const float offset = CoSurfaceGetAttribute(CoSurfaceGet(surface), 16);
        if (axis == other)
            EXPECT_FLOAT_EQ(offset, 7) << "a surface elsewhere was moved";
        else
            EXPECT_NE(offset, 7) << "the axis's own surface was not moved";
    }
}

TEST_F(TrackLink, NothingTrackedChangesNothing) {
    CoNode* n = Bilinear();
    ASSERT_NE(n, nullptr);
    ActionTrackFindTargets();
    Tracks[0].active = true; // active, but no frame tracked
    // Both transfers see a last frame of 0 and must return before they reset or key a channel.
    ActionTrackSurfaceTransfer(Tracks);
    ActionTrackAxisTransfer(Tracks);
    EXPECT_TRUE(CoSurfaceGet(n)->channels[CO_SURF_SHAPE]->keys.empty());

    // The axis follows tracker 0 only: tracked frames on tracker 1 alone move nothing.
    CoNode* axisNode = CoNodeGetParent(n, 0);
    pagetest::Select(axisNode);
    ActionTrackFindTargets();
    // Tracker 0 is made inactive again, so the axis transfer stops at its first test although
    // tracker 1 has four frames.
    Tracks[0] = {};
    Lay(1, 300, 200, 4, 1, 1);
    ActionTrackAxisTransfer(Tracks);
    CoAxisData* a = CoAxisGet(axisNode);
    for (Channel* c : {a->position, a->rotation, a->scaling}) {
        int keys = 0;
        // Position, rotation and scaling are vector channels whose keys sit in their leaves, so
        // the leaves are counted.
        ChEachLeaf(c, [&](Channel* leaf) { keys += int(leaf->keys.size()); });
        EXPECT_EQ(keys, 0) << ChGetName(c);
    }
}

// The button's checks by the sub-page shown, and without the engine joined.
TEST_F(TrackLink, TheButtonRefusesWhatTheSubPageCannotTrack) {
    ActionSetMenu = ACTION_MENU_SURFACE;
    // Raised gives the number of the error the call ended with, or 0 if there was none.
    EXPECT_EQ(pagetest::Raised(ActionStabilizer), 468) << "no surface";
    ActionSetMenu = ACTION_MENU_AXIS;
    EXPECT_EQ(pagetest::Raised(ActionStabilizer), 469) << "no axis";
    ActionCreateNode(ACTION_NODE_IMAGE);
    ActionSetMenu = ACTION_MENU_SURFACE;
    CoDatabase* db = ActionDatabase();
    pagetest::SelectNewest(CO_SURFACE);
    // A square surface with no layer image: the layer is asked for first.
    EXPECT_EQ(pagetest::Raised(ActionStabilizer), 468);
    EXPECT_EQ(Runs, 0);

    // With an empty table the button reports that the tracker isn't available and returns before
    // it looks at the targets. The same surface that raised 468 above now raises nothing.
    ActionTrackHooks = {};
    const size_t keys =
        CoSurfaceGet(CoSelectionGetCurrentNode(db))->channels[CO_SURF_SHAPE]->keys.size();
    EXPECT_EQ(pagetest::Raised(ActionStabilizer), 0);
    EXPECT_EQ(Runs, 0);
    // The unavailable button must also leave the surface's shape keys as they were.
    EXPECT_EQ(CoSurfaceGet(CoSelectionGetCurrentNode(db))->channels[CO_SURF_SHAPE]->keys.size(),
              keys);
}

} // namespace tracklinktest
