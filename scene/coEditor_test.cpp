// The scene editor record without a display: defaults, cameras and the schematic switch, the
// animated camera's channels and their write-back, viewport refits, callbacks and snapping.
#include "coEditor.h"

#include "coNode.h"

#include "chanedit/camera.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/vectorchannel.h"

#include <gtest/gtest.h>

namespace {

// Exercises an editor record with no display. Each fixture test gets a freshly allocated editor,
// and tear-down requires CoEditorDispose to null the pointer. Camera 0 is the one tied to
// channels: the attribute setters pass through the channels into the camera, while
// coEditorCameraToChannels carries direct changes of the camera back. The database must be
// initialised before an editor is allocated, so the plain snapping test, which has no fixture,
// repeats that step itself.
struct EditorTest : ::testing::Test {
    CoEditor* e = nullptr;
    void SetUp() override {
        CoDatabaseInit();
        e = CoEditorAllocate();
        ASSERT_NE(e, nullptr);
    }
    void TearDown() override {
        CoEditorDispose(&e);
        EXPECT_EQ(e, nullptr);
    }
};

TEST_F(EditorTest, DefaultsAfterAllocation) {
    EXPECT_EQ(CoEditorGetEditMode(e), CO_EDIT_TRANSLATE);
    // A null editor is answered with a fixed number, so the mode can be asked for without an
    // editor.
    EXPECT_EQ(CoEditorGetEditMode(nullptr), 14);
    EXPECT_EQ(e->currentCamera, 0);
    EXPECT_EQ(e->autoKey, 1);
    EXPECT_EQ(e->icons, 1);
    EXPECT_EQ(CoEditorGetCurrentFrame(e), 0.0f);
    EXPECT_EQ(e->gridPlane, 2);
    EXPECT_EQ(e->gridSize, 2000);
    EXPECT_EQ(e->gridStep, 50);
    EXPECT_EQ(e->snap, 0);
    EXPECT_EQ(e->snapStep, 50.0f);
    int x1, x2, y1, y2;
    CoEditorGetViewport(e, &x1, &x2, &y1, &y2);
    EXPECT_EQ(x1, 0);
    // Viewport bounds are inclusive: 0 to 1279 is 1280 pixels across.
    EXPECT_EQ(x2, 1279);
    EXPECT_EQ(y2, 1023);
    for (int i = 0; i < CO_EDITOR_CAMERAS; ++i)
        EXPECT_NE(CoEditorGetCamera(e, i), nullptr) << i;
    EXPECT_EQ(CoEditorGetCamera(e, 5), nullptr);
    ASSERT_NE(CoEditorCameraGetChannel(e), nullptr);
    EXPECT_EQ(CoEditorCameraGetAttribute(e, 7), 40);
    EXPECT_EQ(CoEditorCameraGetAttribute(e, 10), 10000);
    // The database gets a camera only once CoEditorSetCamera has accepted an index; allocation
    // leaves it null although currentCamera is 0.
    EXPECT_EQ(CoDatabaseGetCamera(CoEditorGetDatabase(e)), nullptr);
    // With no hierarchy callback installed the answer is 1; once one is installed, its own answer
    // comes through, as the 0 in the expose test shows.
    EXPECT_EQ(CoEditorCallHierarchyCallback(e, nullptr, nullptr, 0), 1);
}

TEST_F(EditorTest, CameraChoiceSwitchesTheSchematic) {
    CoDatabase* db = CoEditorGetDatabase(e);
    // An index past the last camera is ignored whole: neither the current index nor the database's
    // camera changes.
    CoEditorSetCamera(e, 5);
    EXPECT_EQ(e->currentCamera, 0);
    EXPECT_EQ(CoDatabaseGetCamera(db), nullptr);
    // Index 4 is the schematic view. Choosing it raises the database's schematic flag as well as
    // handing over the camera, and choosing another camera must lower the flag again.
    CoEditorSetCamera(e, 4);
    EXPECT_EQ(db->schematic, 1);
    EXPECT_EQ(CoEditorGetCurrentCamera(e), CoEditorGetCamera(e, 4));
    EXPECT_EQ(CoDatabaseGetCamera(db), CoEditorGetCamera(e, 4));
    CoEditorSetCamera(e, 2);
    EXPECT_EQ(db->schematic, 0);
    CoEditorSetCamera(e, -1);
    EXPECT_EQ(e->currentCamera, 2);
}

TEST_F(EditorTest, CameraAttributesGoThroughTheirChannels) {
    CoEditorSetCurrentFrame(e, 12);
    CoEditorCameraSetAttribute(e, 8, 2.5f, 1); // the aspect has no channel
    EXPECT_EQ(CoEditorCameraGetAttribute(e, 8), 2.5f);
    CoEditorCameraSetAttribute(e, 7, 55, 1);
    EXPECT_EQ(CoEditorCameraGetAttribute(e, 7), 55);
    EXPECT_EQ(ChGetCurrentValue(e->fovChannel), 55);
    ASSERT_EQ(e->fovChannel->keys.size(), 1u);
    // The setter takes no frame, so the key lands on the editor's current frame, 12.
    EXPECT_EQ(e->fovChannel->keys[0].frame, 12);
    CoEditorCameraSetAttribute(e, 7, 60, 0); // without a new key the animated value comes back
    EXPECT_EQ(CoEditorCameraGetAttribute(e, 7), 55);
    CoEditorCameraSetAttribute(e, 7, 500, 1); // clipped by the channel, which writes back
    EXPECT_EQ(CoEditorCameraGetAttribute(e, 7), 179.5f);

    // The reset must drop the keys too, or the keyed 179.5 would come back over the new field of
    // view of 40.
    CoEditorCameraReset(e, 800, 40, 1, 10000);
    EXPECT_TRUE(e->fovChannel->keys.empty());
    EXPECT_EQ(CoEditorCameraGetAttribute(e, 2), 800);
    EXPECT_EQ(CoEditorCameraGetAttribute(e, 7), 40);
}

TEST_F(EditorTest, WriteBackKeysOnlyWhatChanged) {
    CoEditorCameraReset(e, 800, 40, 1, 10000);
    CoEditorSetCurrentFrame(e, 5);
    ChCameraRecord* c = CoEditorGetCamera(e, 0);
    ChCameraSetAttribute(c, 2, 800.00001f); // below the threshold
    ChCameraSetAttribute(c, 6, 15);         // roll
    // Setting an attribute on the camera record bypasses the channels, so they lag behind until
    // this call compares the two. Only the roll differs enough, and only it gets a key.
    coEditorCameraToChannels(e, c);
    EXPECT_TRUE(ChVectorGetZ(e->positionChannel)->keys.empty());
    EXPECT_TRUE(e->fovChannel->keys.empty());
    EXPECT_EQ(ChGetCurrentValue(e->rollChannel), 15);
    EXPECT_EQ(e->rollChannel->keys.size(), 1u);
    ChCameraSetAttribute(c, 0, 30);
    // The position is keyed by component: moving x to 30 reaches the x channel of the vector.
    coEditorCameraToChannels(e, c);
    EXPECT_EQ(ChGetCurrentValue(ChVectorGetX(e->positionChannel)), 30);
    EXPECT_FALSE(ChVectorGetX(e->positionChannel)->keys.empty());
    // Other cameras are not written back.
    ChCameraSetAttribute(CoEditorGetCamera(e, 1), 6, 77);
    // Camera 1 has a roll of 77 by now, but the channels belong to camera 0, so the roll channel
    // must stay at 15.
    coEditorCameraToChannels(e, CoEditorGetCamera(e, 1));
    EXPECT_EQ(ChGetCurrentValue(e->rollChannel), 15);
}

TEST_F(EditorTest, ViewportRefitsTheCameras) {
    ChCameraRecord* top = CoEditorGetCamera(e, 1);
    ChCameraRecord* schematic = CoEditorGetCamera(e, 4);
    EXPECT_FLOAT_EQ(top->winTop - top->winBottom, 1023 * 2.0f); // the allocation zooms by 2
    const float pan[3] = {40, 30, 0};
    ChCameraPan(top, pan);
    ChCameraPan(schematic, pan);
    const float topEye[3] = {top->eye[0], top->eye[1], top->eye[2]};
    // There is no key on this channel, so the value set with setKey 0 lasts, unlike the 60 that
    // gave way to a keyed 55 above. The refit must keep it.
    CoEditorCameraSetAttribute(e, 7, 30, 0);
    CoEditorSetViewport(e, 0, 639, 0, 479);
    // The orthographic views span the viewport's height, about a unit a pixel, keeping pans.
    EXPECT_FLOAT_EQ(top->winTop - top->winBottom, 479);
    // The two fits count differently: the top view spans 479 - 0 = 479 units, while the schematic
    // spans 639 - 0 + 1 = 640.
    EXPECT_EQ(top->vpRight, 639);
    EXPECT_FLOAT_EQ(top->eye[0], topEye[0]);
    EXPECT_FLOAT_EQ(top->eye[1], topEye[1]);
    // The schematic is centred again, one unit a pixel; camera 0 keeps its lens.
    EXPECT_FLOAT_EQ(schematic->winRight - schematic->winLeft, 640);
    EXPECT_FLOAT_EQ(schematic->eye[0], 0);
    EXPECT_FLOAT_EQ(schematic->eye[2], 5000);
    EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(e, 7), 30);
    EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(e, 10), 10000);
}

TEST_F(EditorTest, ChannelEditorExposeSwapsItsArguments) {
    // Static because the lambda below captures nothing; -1 tells a callback that never ran from
    // one that received 0.
    static int interactive = -1, swap = -1;
    CoEditorSetExposeCallback(
        e, [](CoEditor*, int i, int s) { interactive = i, swap = s; }, nullptr);
    CeSetCurrentFrame(CoEditorGetChannelEditor(e), 9);
    CoEditorChannelExposeCallback(CoEditorGetChannelEditor(e), 1, 0);
    EXPECT_EQ(interactive, 0);
    EXPECT_EQ(swap, 1);
    // The channel editor's frame is copied into the scene editor on the way.
    EXPECT_EQ(CoEditorGetCurrentFrame(e), 9);
    CoEditorSetHierarchyCallback(e, [](CoEditor*, CoNode*, CoNode*, int) { return 0; });
    EXPECT_EQ(CoEditorCallHierarchyCallback(e, nullptr, nullptr, 1), 0);
}

TEST(EditorSnap, ValuesSnapToTheStep) {
    struct Case {
        float value, step, snapped;
    } cases[] = {
        {24.9f, 50, 0}, {25, 50, 50},    {-25, 50, 0},  {-26, 50, -50},
        {-75, 50, -100}, {120, 50, 100}, {7, 0, 7}, // a step of 0 leaves the value alone
    };
    // The half steps are pinned one by one: 25 goes up to 50, -25 goes up to 0, but -75 goes down
    // to -100. Rounding halves upwards, away from zero or to even would each break at least one
    // row.
    for (const Case& c : cases)
        EXPECT_EQ(coEditorSnapValue(c.value, c.step), c.snapped) << c.value << " by " << c.step;
    CoDatabaseInit();
    CoEditor* e = CoEditorAllocate();
    float p[3] = {24.9f, 25, -75};
    // The step is already 50 by default, so it is the mode of 0 that keeps the point unchanged.
    coEditorSnap(e, p); // snapping off
    EXPECT_EQ(p[0], 24.9f);
    CoEditorSetSnapMode(e, 1, 50);
    coEditorSnap(e, p);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], -100);
    CoEditorDispose(&e);
}

} // namespace
