// The reels' pictures without a screen: picture sizes, frame and name labels with their tags,
// the places collapsed clips take, centring on the last and the centred clip, the saved visible
// flags, the display styles and the hand-over of a result clip.
#include "base/settings.h"
#include "clip/cliphooks.h"
#include "display/graphics.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/cliptimecode.h"
#include "reels/reeldraw.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ReelPictures : public ::testing::Test {
protected:
    void SetUp() override { mode_ = ClipDisplayMode; }
    void TearDown() override {
        ClipDisplayMode = mode_;
        ProxyWidth = ProxyHeight = 0;
        ProxyAspectEnable = 1;
        Debug = 0;
    }
    ReelsForTest reels_;
    int32_t mode_;
};

TEST_F(ReelPictures, PictureSizeFollowsTheProxyAndIsCapped) {
    ProxyWidth = 180;
    ProxyHeight = 144;
    ProxyAspectEnable = 0;
    struct {
        float zoom;
        int w, h;
    } cases[] = {{0.5f, 90, 72}, {1.0f, 180, 144}, {8.0f, 720, 288}, {0.0f, 0, 0}};
    for (const auto& c : cases) {
        int w, h;
        FramesPictureSize(c.zoom, &w, &h);
        EXPECT_EQ(w, c.w) << c.zoom;
        EXPECT_EQ(h, c.h) << c.zoom;
    }
    // The display's pixel aspect widens the picture when asked for.
    const float aspect = GraphicsPixelAspectRatio;
    GraphicsPixelAspectRatio = 1.5f;
    ProxyAspectEnable = 1;
    int w, h;
    FramesPictureSize(0.5f, &w, &h);
    EXPECT_EQ(w, 135);
    EXPECT_EQ(h, 72);
    GraphicsPixelAspectRatio = aspect;
    // A horizontal reel of the proxy's height over the label band: pictures at zoom 1.
    ProxyAspectEnable = 0;
    Reel[3].horizontal = 1;
    Reel[3].height = 144 + REEL_LABEL_BAND;
    Reel[3].width = 1000;
    ReelPictureSize(3, &w, &h);
    EXPECT_EQ(h, 144);
    EXPECT_EQ(w, 180);
    EXPECT_EQ(ReelPictureStep(3), 180 + Reel[3].spacing);
}

TEST_F(ReelPictures, FrameLabelsByMode) {
    ClipRecord* c = ReelAllocateClip(0, 3, -1);
    c->table[0].No = 1234;
    SetTimeCode(c, 10, 0, 0, 0, 25);
    char text[64];
    struct {
        int mode, index;
        short shortForm;
        int debug;
        const char* expected;
    } cases[] = {
        {4, 0, 1, 0, "       1"},
        {4, 0, 0, 0, "00001"},
        {4, 0, 0, 1, "00001 - 01234"},
        {4 | 3, 2, 0, 0, "00003"}, // the name bits do not matter here
        {8, 1, 0, 0, "10:00:00:01 - 00002"},
        {16, 2, 0, 0, "10:00:00:02 - 00003"},
        {24, 0, 0, 0, "10:00:00:00-10:00:00:00"},
        {8, 1, 1, 0, "10:00:00:01"},
        {0, 0, 1, 0, "       1"},
        {0, 0, 0, 0, ""},
    };
    for (const auto& k : cases) {
        Debug = k.debug;
        EXPECT_STREQ(GetClipTimeStamp(c, k.index, k.mode, text, k.shortForm), k.expected)
            << "mode " << k.mode << " index " << k.index;
    }
}

TEST_F(ReelPictures, NameLabelsAndTags) {
    ClipRecord* c = ReelAllocateClip(0, 25, -1);
    ClipSetName(c, "Shot");
    ClipRecord* unnamed = ReelAllocateClip(0, 4, -1);
    c->table[0].flags = CLIP_FRAME_COMMITTED | CLIP_FRAME_TIMEWARP;
    c->table[1].flags = CLIP_FRAME_DISSOLVE;
    c->table[1].dissolve = 2;
    c->table[1].count = 5;
    c->table[2].flags = CLIP_FRAME_RANGE | CLIP_FRAME_DISSOLVE;
    c->table[2].dissolve = 0;
    c->table[2].count = 3;
    char text[200];
    struct {
        const ClipRecord* clip;
        int mode, index;
        const char* expected;
    } cases[] = {
        {c, 3, 0, "Shot - 25 (CTW)"},
        {c, 3, 1, "Shot - 25 (D3/5)"},
        {c, 1, 2, "Shot ( ][  D1/3)"},
        {c, 2, 3, "25"},
        {c, 0, 3, ""},
        {unnamed, 3, 0, "4"},
        {unnamed, 1, 0, ""},
    };
    for (const auto& k : cases) {
        ClipDisplayMode = k.mode;
        ClipNameLabel(k.clip, k.index, text, sizeof text);
        EXPECT_STREQ(text, k.expected) << "mode " << k.mode << " index " << k.index;
    }
}

// A collapsed clip takes one place on its reel and shows its collapsed frame there; centring,
// picking and the centred clip all count places that way.
TEST_F(ReelPictures, CollapsedClipsTakeOnePlace) {
    ClipRecord* a = ReelAllocateClip(0, 4, -1);
    ClipRecord* b = ReelAllocateClip(0, 5, -1);
    ClipRecord* c = ReelAllocateClip(0, 2, -1);
    b->collapsedFrame = 3;
    ReelClipToggleCollapsed(b);
    EXPECT_EQ(ReelClipSlots(a), 4);
    EXPECT_EQ(ReelClipSlots(b), 1);
    int clip, frame;
    struct {
        long slot;
        bool found;
        int clip, frame;
    } cases[] = {{0, true, 0, 0}, {3, true, 0, 3},    {4, true, 1, 3},    {5, true, 2, 0},
                 {6, true, 2, 1}, {7, false, -1, -1}, {-1, false, -1, -1}};
    for (const auto& k : cases) {
        EXPECT_EQ(ReelClipAtSlot(0, k.slot, &clip, &frame), k.found) << k.slot;
        EXPECT_EQ(clip, k.clip) << k.slot;
        EXPECT_EQ(frame, k.frame) << k.slot;
    }
    ReelCenterClip(0, 2, 1);
    EXPECT_EQ(Reel[0].scroll, 6);
    ReelCenterClip(0, 1, 4); // a collapsed clip centres on its one place
    EXPECT_EQ(Reel[0].scroll, 4);
    // A single-frame clip never collapses.
    ClipRecord* single = ReelAllocateClip(1, 1, -1);
    ReelClipToggleCollapsed(single);
    EXPECT_EQ(single->flags & CLIP_COLLAPSED, 0);
    (void)c;
}

// On a vertical reel the pictures fill its width and run from top to bottom.
TEST_F(ReelPictures, VerticalReelsRunDownwards) {
    ProxyAspectEnable = 0;
    Reel[4] = ReelRecord{};
    Reel[4].width = 200;
    Reel[4].height = 1000;
    Reel[4].spacing = 4;
    int w, h;
    ReelPictureSize(4, &w, &h);
    EXPECT_EQ(w, 192);
    EXPECT_EQ(h, 144);
    EXPECT_EQ(ReelPictureStep(4), 148);
    ReelAllocateClip(4, 5, -1);
    ReelCenterClip(4, 0, 2);
    struct {
        int y, hit, frame;
    } cases[] = {{500, 1, 2},  {500 - 148, 1, 3}, {500 + 148, 1, 1}, {500 - 3 * 148, 0, -1},
                 {999, 0, -1}, {-1, -1, -1}};
    for (const auto& k : cases) {
        int clip, frame;
        EXPECT_EQ(ReelPickAt(4, 100, k.y, &clip, &frame), k.hit) << k.y;
        EXPECT_EQ(frame, k.frame) << k.y;
    }
}

TEST_F(ReelPictures, CentringOnTheLastAndTheCentredClip) {
    ReelAllocateClip(2, 3, -1);
    ClipRecord* b = ReelAllocateClip(2, 4, -1);
    ReelAllocateClip(2, 0, -1); // left empty by an interrupted recording
    ReelCenterLastClip(2);
    EXPECT_EQ(Clip[2].size(), 2u);
    EXPECT_EQ(Reel[2].centreClip, 1);
    EXPECT_EQ(Reel[2].scroll, 3);
    // The centred clip becomes the destination, at the centred frame.
    ReelCenterClip(2, 1, 2);
    EXPECT_EQ(ReelFindCenterClip(2), 1);
    EXPECT_EQ(DestinationReel, 2);
    EXPECT_EQ(DestinationClip, 1);
    EXPECT_EQ(DestinationFrame, 2);
    EXPECT_EQ(DestinationClipPtr, b);
    // An empty reel has none.
    EXPECT_EQ(ReelFindCenterClip(4), -1);
    EXPECT_EQ(DestinationClip, -1);
    EXPECT_EQ(DestinationFrame, -1);
    // Reel 19 is never the destination: the clip is only found.
    ReelAllocateClip(REEL_SOFT_EDIT, 2, -1);
    EXPECT_EQ(ReelFindCenterClip(REEL_SOFT_EDIT), 0);
    EXPECT_EQ(DestinationReel, 4);
    // An empty last clip on an otherwise empty reel goes, and the reel is centred on nothing.
    ReelAllocateClip(5, 0, -1);
    ReelCenterLastClip(5);
    EXPECT_TRUE(Clip[5].empty());
    EXPECT_EQ(Reel[5].centreClip, -1);
}

// A layout change keeps each desktop reel on the clip and frame it showed, and the cached
// picture is forgotten.
TEST_F(ReelPictures, ALayoutChangeKeepsWhatTheReelsShowed) {
    ClipRecord* a = ReelAllocateClip(0, 4, -1);
    ReelAllocateClip(0, 5, -1);
    Reel[0].scroll = 6; // frame 2 of the second clip
    ChangeReelMenu();
    EXPECT_EQ(Reel[0].centreClip, 1);
    EXPECT_EQ(Reel[0].centreFrame, 2);
    a->flags |= CLIP_COLLAPSED; // the first clip now takes one place
    CurrentVideolaProxy = 123;
    ResetReelPositions();
    EXPECT_EQ(Reel[0].scroll, 3);
    EXPECT_EQ(CurrentVideolaProxy, -1);
    EXPECT_EQ(Reel[1].centreClip, -1); // an empty reel stays as it was
}

TEST_F(ReelPictures, VisibleFlagsAreSavedAndRestored) {
    Reel[1].visible = 1;
    Reel[7].visible = 1;
    ReelPushReset();
    for (const auto& r : Reel)
        EXPECT_EQ(r.visible, 0);
    Reel[3].visible = 1; // the covering page's own reel
    ReelPushReset();
    ReelPopReset();
    EXPECT_EQ(Reel[3].visible, 1);
    ReelPopReset();
    EXPECT_EQ(Reel[1].visible, 1);
    EXPECT_EQ(Reel[7].visible, 1);
    EXPECT_EQ(Reel[3].visible, 0);
    ReelPopReset(); // one pop too many changes nothing
    EXPECT_EQ(Reel[1].visible, 1);
}

TEST_F(ReelPictures, DisplayStylesKeepTheCurrentOneForRowZero) {
    EXPECT_EQ(DisplayScreen(2), 1);
    EXPECT_EQ(DisplayStyleCurrent(), 2);
    EXPECT_EQ(DisplayScreen(0), 1); // "Current": the style stays
    EXPECT_EQ(DisplayStyleCurrent(), 2);
    ReelReDraw = 0;
    DisplayScreen(1); // "Initial" asks for a full reel redraw
    EXPECT_EQ(ReelReDraw, 2);
    DisplayScreen(3);
    EXPECT_EQ(ReelReDraw, 0);
    EXPECT_EQ(DisplayScreen(7), 1); // out of the table: the current style is kept
    EXPECT_EQ(DisplayStyleCurrent(), 3);
}

// While the disk recorder records every result, choosing or deleting the destination turns the
// result display off and a new destination clip turns it on, each change flagged; without the
// recorder nothing changes.
TEST_F(ReelPictures, ResultDisplayFollowsTheDestination) {
    ClipPlayResultEnable = ClipPlayResultEnableChanged = 0;
    ReelAllocateClip(0, 2, -1);
    EXPECT_EQ(ClipPlayResultEnable, 0);
    EXPECT_EQ(ClipPlayResultEnableChanged, 0);
    ClipHooks.ddrAutoRecord = [] { return 1; };
    ReelAllocateClip(0, 2, -1);
    EXPECT_EQ(ClipPlayResultEnable, 1);
    EXPECT_EQ(ClipPlayResultEnableChanged, 1);
    ClipPlayResultEnableChanged = 0;
    ReelAllocateClip(REEL_OFF_DESKTOP, 2, -1); // never the destination
    EXPECT_EQ(ClipPlayResultEnableChanged, 0);
    ClipDelete(0, 0); // not the destination
    EXPECT_EQ(ClipPlayResultEnable, 1);
    ClipDelete(0, 0); // the destination
    EXPECT_EQ(ClipPlayResultEnable, 0);
    EXPECT_EQ(ClipPlayResultEnableChanged, 1);
    ClipHooks.ddrAutoRecord = nullptr;
    ClipPlayResultEnable = ClipPlayResultEnableChanged = 0;
}

int Continued = 0, Played = 0;

TEST_F(ReelPictures, ResultClipGoesThroughThePlayPageWhenThereIsOne) {
    Continued = Played = 0;
    ClipPlayResultCB([] { ++Continued; }, 0);
    EXPECT_EQ(Continued, 1); // no play page: the page goes on at once
    ClipHooks.playDestination = [](void (*routine)(), int argument) {
        Played = argument;
        routine();
    };
    ClipPlayResultCB([] { ++Continued; }, 7);
    EXPECT_EQ(Played, 7);
    EXPECT_EQ(Continued, 2);
    ClipHooks.playDestination = nullptr;
}

} // namespace
