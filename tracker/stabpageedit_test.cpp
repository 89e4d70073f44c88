// The page's edits without a screen: key moves and frame steps, playing, key removal by what the
// editor selects, the resets by what they name, the tracked motion on the clipboard, the match
// statistics, the show flags and sub-menu an engine's state and size set, the viewer's keys and
// the rows' increment at a zoom.
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/effect.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "tracker/stabanalysis.h"
#include "tracker/stabpage.h"
#include "tracker/stabpagestate.h"
#include "tracker/stabtest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An engine of n trackers over a short clip, entered headless as the page's current engine.
struct EditRig {
    StabEnv env{8, 64, 48};
    StabRig rig;
    StabClip clip;
    int (*pen)() = StabilizerPenPressed;
    explicit EditRig(int n = 4, int frames = 8) : rig(env, n) {
        for (int f = 0; f < frames; ++f) {
            clip.frames.emplace_back(env.FrameBytes());
            StabMakeFrame(clip.frames.back().data(), 64, 48, 8, 0, 0);
        }
        StabilizerCurrent = rig.e;
        StabilizerPenPressed = [] { return 0; };
    }
    ~EditRig() {
        StabilizerPenPressed = pen;
        StabilizerCurrent = nullptr;
    }
    StabRecord* e() { return rig.e; }
    StabTrackerRecord* r(int t) { return &rig.e->trackers[t]; }
};

void KeyFrame(Channel* c, int frame, float value) {
    ChSetValue(c, value);
    ChKey(c, static_cast<float>(frame), 1);
}

std::vector<int> KeyFrames(const Channel* c) {
    std::vector<int> frames;
    for (const ChannelKeyRecord& k : c->keys)
        frames.push_back(static_cast<int>(k.frame));
    return frames;
}

TEST(StabPageEdit, FrameAndKeyMoves) {
    EditRig p;
    ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 8));
    KeyFrame(p.r(0)->shiftX, 3, 1);
    KeyFrame(p.r(0)->shiftX, 6, 2);
    StabilizerGotoFrame(p.e(), 1);
    // Without a current channel in the editor the keys of the tracker's shift x lead.
    struct Case {
        void (*move)();
        int from, to;
    } cases[] = {
        {StabilizerNextKey, 1, 3},      {StabilizerNextKey, 3, 6},
        {StabilizerNextKey, 6, 6},      {StabilizerPreviousKey, 8, 6},
        {StabilizerPreviousKey, 4, 3},  {StabilizerPreviousKey, 3, 3},
        {StabilizerStepForward, 8, 8},  {StabilizerStepForward, 7, 8},
        {StabilizerStepBackward, 1, 1}, {StabilizerStepBackward, 2, 1},
        {StabilizerLast, 2, 8},         {StabilizerFirst, 5, 1},
        {StabilizerForward, 2, 8},      {StabilizerBackward, 7, 1},
        {StabilizerBackward, 1, 1},
    };
    for (const Case& c : cases) {
        StabilizerGotoFrame(p.e(), c.from);
        c.move();
        EXPECT_EQ(p.e()->currentFrame, c.to) << "from " << c.from << " case " << (&c - cases);
    }
    // The editor's current channel leads when it has one.
    KeyFrame(p.r(1)->offsetY, 5, 4);
    CeSetCurrentChannel(p.e()->editor, p.r(1)->offsetY);
    StabilizerGotoFrame(p.e(), 1);
    StabilizerNextKey();
    EXPECT_EQ(p.e()->currentFrame, 5);
    CeSetCurrentChannel(p.e()->editor, nullptr);
}

TEST(StabPageEdit, PlayStopsAtAPenPress) {
    EditRig p;
    ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 8));
    static int polls;
    polls = 0;
    // The pen is pressed from the fourth poll on: one poll waits for it to lift, then each step
    // polls once.
    StabilizerPenPressed = [] { return ++polls > 3 ? 1 : 0; };
    StabilizerGotoFrame(p.e(), 1);
    StabilizerForward();
    EXPECT_EQ(p.e()->currentFrame, 3);
}

TEST(StabPageEdit, KeyRemovalFollowsTheSelection) {
    // What is selected in the editor, and the channels that keep their key at frame 4.
    struct Case {
        const char* what;
        bool keptShift0, keptOffset0, keptShift1, keptOffsetX1, keptOffsetY1;
    } cases[] = {
        {"root", false, false, false, false, false},
        {"tracker 2", true, true, false, false, false},
        {"shift group of tracker 1", false, true, true, true, true},
        {"offset x of tracker 2", true, true, true, false, true},
        {"nothing", true, true, true, true, true},
    };
    for (const Case& c : cases) {
        EditRig p;
        ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 8));
        for (int t = 0; t < 2; ++t)
            for (Channel* ch : {p.r(t)->shiftX, p.r(t)->shiftY, p.r(t)->offsetX, p.r(t)->offsetY})
                KeyFrame(ch, 4, 1.5f);
        const std::string what = c.what;
        Channel* selected = what == "root"                       ? p.e()->root
                            : what == "tracker 2"                ? p.r(1)->group
                            : what == "shift group of tracker 1" ? p.r(0)->shift
                            : what == "offset x of tracker 2"    ? p.r(1)->offsetX
                                                                 : nullptr;
        if (selected) ChSetSelected(selected, 1);
        StabilizerRemoveKeys(p.e()->editor, 4);
        auto kept = [](Channel* ch) { return ChGetKeyFromFrame(ch, 4) != nullptr; };
        EXPECT_EQ(kept(p.r(0)->shiftX), c.keptShift0) << c.what;
        EXPECT_EQ(kept(p.r(0)->shiftY), c.keptShift0) << c.what;
        EXPECT_EQ(kept(p.r(0)->offsetX), c.keptOffset0) << c.what;
        EXPECT_EQ(kept(p.r(1)->shiftX), c.keptShift1) << c.what;
        EXPECT_EQ(kept(p.r(1)->offsetX), c.keptOffsetX1) << c.what;
        EXPECT_EQ(kept(p.r(1)->offsetY), c.keptOffsetY1) << c.what;
    }
}

TEST(StabPageEdit, ResetsByWhatTheyName) {
    // StabilizerResetWhat, and which of shift, offset, search box and reference keep their keys.
    struct Case {
        int what;
        bool shift, offset, track, ref;
    } cases[] = {
        {0, false, false, false, false}, {1, true, false, true, true},
        {2, false, true, true, true},    {3, true, true, false, true},
        {4, true, true, false, false}, // a new reference takes the search box with it
    };
    for (const Case& c : cases) {
        EditRig p(2);
        ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 8));
        for (int t = 0; t < 2; ++t)
            for (Channel* ch :
                 {p.r(t)->shiftX, p.r(t)->offsetX, p.r(t)->trackWidth, p.r(t)->refWidth})
                KeyFrame(ch, 2, 7);
        StabilizerResetWhat = c.what;
        StabilizerResetConfirmed();
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(!p.r(t)->shiftX->keys.empty(), c.shift) << c.what << " tracker " << t;
            EXPECT_EQ(!p.r(t)->offsetX->keys.empty(), c.offset) << c.what << " tracker " << t;
            EXPECT_EQ(!p.r(t)->trackWidth->keys.empty(), c.track) << c.what << " tracker " << t;
            EXPECT_EQ(!p.r(t)->refWidth->keys.empty(), c.ref) << c.what << " tracker " << t;
        }
    }
    StabilizerResetWhat = 0;
    // Reset all: the whole engine, trackers 2 on inactive again.
    EditRig p(2);
    ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 8));
    p.r(1)->active = 1;
    KeyFrame(p.r(1)->shiftY, 3, 2);
    StabilizerResetAllConfirmed();
    EXPECT_TRUE(p.r(1)->shiftY->keys.empty());
    EXPECT_EQ(p.r(1)->active, 0);
    EXPECT_EQ(p.r(0)->active, 1);
}

TEST(StabPageEdit, CopyPutsTheCentredMotionOnEveryFrame) {
    EditRig p(2, 5);
    ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 5));
    stabSetRef(p.e(), 0, 1, 40, 30, 21, 21);
    for (int f = 1; f <= 5; ++f) {
        KeyFrame(p.r(0)->shiftX, f, 0.5f * f);
        KeyFrame(p.r(0)->shiftY, f, -1.0f * f);
    }
    StabilizerGotoFrame(p.e(), 1);
    StabilizerCopy();
    ChannelEditorRecord* clip = StabilizerCopyEditor();
    ASSERT_NE(clip, nullptr);
    Channel* x = ChGetChild(clip->root);
    ASSERT_NE(x, nullptr);
    Channel* y = ChGetBrother(x);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(KeyFrames(x), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(KeyFrames(y), (std::vector<int>{1, 2, 3, 4, 5}));
    // About the centre of a 64 x 48 frame ((1 - W) / 2 = -31.5, (1 - H) / 2 = -23.5).
    for (int f = 1; f <= 5; ++f) {
        EXPECT_NEAR(ChGetInterpolatedValue(x, float(f)), 40 - 0.5 * f - 31.5, 1e-4) << f;
        EXPECT_NEAR(ChGetInterpolatedValue(y, float(f)), 30 + 1.0 * f - 23.5, 1e-4) << f;
    }
    // A second copy replaces the first.
    KeyFrame(p.r(0)->shiftX, 3, 0);
    StabilizerCopy();
    EXPECT_EQ(KeyFrames(x).size(), 5u);
    EXPECT_NEAR(ChGetInterpolatedValue(x, 3.0f), 40 - 31.5, 1e-4);
}

TEST(StabPageEdit, MatchStatistics) {
    EditRig p(2);
    ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 8));
    const float a[6] = {4, 8, 2, 10, 5, 0}, c[6] = {3, 8, 1, 5, 5, 1};
    for (int i = 0; i < 6; ++i) {
        p.r(1)->autoScore[i] = a[i];
        p.r(1)->crossScore[i] = c[i];
    }
    p.e()->currentTracker = 1;
    struct Case {
        int mode;
        float expected[6];
    } cases[] = {
        {0, {3, 8, 1, 5, 5, 1}},
        {1, {0.75f, 1, 0.5f, 0.5f, 1, 0}}, // a pattern scoring 0 on itself gives 0
        {2, {0.25f, 0, 0.5f, 0.5f, 0, 0}},
    };
    for (const Case& k : cases) {
        StabilizerResultModeValue = k.mode;
        StabilizerResultMode();
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(StabilizerCrossValues[i].value, k.expected[i]) << k.mode << " " << i;
    }
    StabilizerResultModeValue = 0;
}

TEST(StabPageEdit, ShowFlagsAndMenuFollowTheEngine) {
    // A track-only engine of two trackers with a kept menu of tracker 4.
    EditRig p(2);
    p.e()->setMenu = 4;
    ASSERT_TRUE(p.rig.Track(&p.clip, 1, 8));
    StabilizerSyncPage(p.e());
    EXPECT_EQ((std::vector<int>(StabilizerShow, StabilizerShow + STABS_COUNT)),
              (std::vector<int>{1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(StabilizerSetMenu, 2);
    EXPECT_EQ(p.e()->currentTracker, 1);
    EXPECT_EQ(StabilizerDisplay, 0);
    // A digit of a tracker the engine lacks changes nothing.
    StabilizerKeyInput('3', 0, 0, 0);
    EXPECT_EQ(StabilizerSetMenu, 2);
    EXPECT_EQ(p.e()->currentTracker, 1);
    StabilizerKeyInput('1', 0, 0, 0);
    EXPECT_EQ(StabilizerSetMenu, 1);
    EXPECT_EQ(p.e()->currentTracker, 0);

    // Stabilising with a writer: result and process controls, no back controls, the front shown.
    EditRig s(4);
    ASSERT_TRUE(s.rig.Stabilise(&s.clip, 1, 8, [](StabRecord*, int, void*) { return 1; }));
    StabilizerSyncPage(s.e());
    EXPECT_EQ((std::vector<int>(StabilizerShow, StabilizerShow + STABS_COUNT)),
              (std::vector<int>{1, 1, 1, 1, 0, 1, 1}));
    EXPECT_EQ(StabilizerDisplay, 0);
    EXPECT_EQ(StabilizerInfo.Show, 1);
}

TEST(StabPageEdit, ViewerKeys) {
    EditRig p(2);
    ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 8));
    StabilizerSyncPage(p.e());
    StabilizerGotoFrame(p.e(), 4);
    // Arrows: menus walk over the trackers shown (1, 2) to the editor (5) and back to 0.
    struct MenuCase {
        int from, key, to;
    } menus[] = {
        {1, 74, 2}, {2, 74, 5}, {5, 74, 5}, {6, 81, 5}, {5, 81, 2}, {1, 81, 0}, {0, 81, 0},
    };
    for (const MenuCase& m : menus) {
        StabilizerSetMenu = m.from;
        StabilizerKeyEvent(m.key);
        EXPECT_EQ(StabilizerSetMenu, m.to) << m.from << " key " << m.key;
    }
    StabilizerSetMenu = 1;
    StabilizerSetMenuAction();
    // Frame keys.
    struct FrameCase {
        int key, to;
    } frames[] = {{73, 3}, {80, 4}, {164, 8}, {162, 1}};
    for (const FrameCase& f : frames) {
        StabilizerKeyEvent(f.key);
        EXPECT_EQ(p.e()->currentFrame, f.to) << f.key;
    }
    // Function keys: no back or matte when stabilising; the result and the front are there.
    StabilizerKeyEvent(147);
    EXPECT_EQ(StabilizerDisplay, 0);
    StabilizerKeyEvent(149);
    EXPECT_EQ(StabilizerDisplay, 3);
    EXPECT_EQ(StabilizerInfo.Show, MODULE_SHOW_RESULT);
    StabilizerKeyEvent(146);
    EXPECT_EQ(StabilizerDisplay, 0);
    // Delete removes the current tracker's shift key at the frame; backquote toggles it active.
    KeyFrame(p.r(0)->shiftX, 1, 2);
    KeyFrame(p.r(0)->shiftY, 1, 2);
    StabilizerKeyEvent(62);
    EXPECT_TRUE(p.r(0)->shiftX->keys.empty());
    EXPECT_TRUE(p.r(0)->shiftY->keys.empty());
    StabilizerKeyInput('`', 0, 0, 0);
    EXPECT_EQ(p.r(0)->active, 0);
    StabilizerKeyInput('`', 0, 0, 0);
    EXPECT_EQ(p.r(0)->active, 1);
    // Letters choose the editor's mode only while the editor is shown.
    ModuleEditMode = 0;
    EXPECT_EQ(StabilizerKeyInput('x', 0, 0, 0), 0);
    EXPECT_EQ(ModuleEditMode, 0);
    StabilizerSetMenu = 5;
    EXPECT_EQ(StabilizerKeyInput('x', 0, 0, 0), 1);
    EXPECT_EQ(ModuleEditMode, 7);
    EXPECT_EQ(CeGetEditMode(p.e()->editor), 7);
    ModuleEditMode = 0;
    StabilizerSetMenu = 1;
}

TEST(StabPageEdit, RowIncrementIsOneScreenPixel) {
    struct Case {
        float zoom, step;
    } cases[] = {{2, 0.5f}, {0.5f, 2}, {1, 1}, {-1, 3}};
    for (const Case& c : cases) {
        StabilizerSetZoomStep(c.zoom);
        EXPECT_FLOAT_EQ(StabilizerValues[0][STABV_REFX].increment, c.step) << c.zoom;
        EXPECT_FLOAT_EQ(StabilizerValues[3][STABV_OFFY].increment, c.step) << c.zoom;
    }
    StabilizerSetZoomStep(1);
}

} // namespace

namespace {

// The page's menu function of a name.
const MenuFunctionRecord* Function(const char* name) {
    for (const MenuFunctionRecord* f = StabilizerMenuFunctions; f->type != MENU_TYPE_END; ++f)
        if (std::string(f->name) == name) return f;
    return nullptr;
}

void Phase(const char* name, int phase) {
    const MenuFunctionRecord* f = Function(name);
    ASSERT_NE(f, nullptr) << name;
    reinterpret_cast<void (*)(int)>(f->action)(phase);
}

TEST(StabPageEdit, RowsAndColourWriteTheEngine) {
    EditRig p(2);
    ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 8));
    StabilizerGotoFrame(p.e(), 3);
    // The search box's position rows of tracker 2 key its track channels at the frame.
    StabilizerValues[1][STABV_TRACKX].value = 30.5f;
    Phase("StabilizerTrackX1", 0);
    Phase("StabilizerTrackX1", 3);
    ASSERT_NE(ChGetKeyFromFrame(p.r(1)->trackX, 3), nullptr);
    EXPECT_FLOAT_EQ(stabValue(p.r(1)->trackX, 3), 30.5f);
    EXPECT_EQ(p.e()->currentTracker, 1);
    // Typing is not entering: phase 4 writes nothing.
    StabilizerValues[1][STABV_TRACKY].value = 12;
    Phase("StabilizerTrackY1", 4);
    EXPECT_TRUE(p.r(1)->trackY->keys.empty());
    // An offset is one point: both of its channels are keyed.
    StabilizerValues[0][STABV_OFFX].value = 4;
    Phase("StabilizerOffsetX0", 5);
    EXPECT_NE(ChGetKeyFromFrame(p.r(0)->offsetX, 3), nullptr);
    EXPECT_NE(ChGetKeyFromFrame(p.r(0)->offsetY, 3), nullptr);
    EXPECT_FLOAT_EQ(stabValue(p.r(0)->offsetX, 3), 4);

    // The border colour: taken when the picker ends with it, clamped to the depth's limit.
    const uint16_t before[3] = {p.e()->colour[0], p.e()->colour[1], p.e()->colour[2]};
    const uint16_t picked[4] = {255, 128, 4000, 0};
    std::copy(picked, picked + 4, StabilizerColour);
    const MenuFunctionRecord* colour = Function("StabilizerColor");
    ASSERT_NE(colour, nullptr);
    auto pickerPhase = reinterpret_cast<void (*)(int, int)>(colour->action);
    pickerPhase(0, 0); // opened: nothing yet
    EXPECT_EQ(p.e()->colour[0], before[0]);
    EXPECT_EQ(p.e()->colour[2], before[2]);
    pickerPhase(1, 0);
    EXPECT_EQ(p.e()->colour[0], 255);
    EXPECT_EQ(p.e()->colour[1], 128);
    EXPECT_EQ(p.e()->colour[2], 255);
}

} // namespace

namespace {

// A value dragged in the channel editor is keyed by the page's own auto key, whatever the
// effect frame's says.
TEST(StabPageEdit, EditorDragsKeyByThePagesAutoKey) {
    for (int autoKey : {1, 0}) {
        SCOPED_TRACE(autoKey);
        EditRig p(1, 8);
        ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 8));
        StabilizerGotoFrame(p.e(), 4);
        p.e()->autoKey = autoKey;
        StabilizerInfo.AutoKey = !autoKey;
        Channel* c = p.r(0)->shiftX;
        ChClear(c);
        // The page's editor on the effect frame, as the page's start-up leaves it.
        StabilizerInstallEditor(p.e());
        StabilizerInfo.Editor = p.e()->editor;
        ModuleRecord* frame = ModuleInfo;
        ModuleInfo = &StabilizerInfo;
        CeSetCurrentChannel(p.e()->editor, c);
        // The pen down at full pressure, moving 8 pixels right at each read, for five reads.
        static int reads;
        reads = 0;
        MenuDeviceTable kept = MenuDevice;
        MenuDevice.penRead = [] {
            PointerX = static_cast<int16_t>(100 + 8 * reads);
            PointerPressure = 50;
            return ++reads <= 5 ? 50 : 0;
        };
        CeCallValueUpdateCallback(p.e()->editor);
        MenuDevice = kept;
        ModuleInfo = frame;
        StabilizerInfo.Editor = nullptr;
        EXPECT_NE(ChGetCurrentValue(c), 0.0f) << "the drag moved nothing";
        EXPECT_EQ(KeyFrames(c), autoKey ? std::vector<int>{4} : std::vector<int>{});
    }
}

// A press picks the box drawn under it: a window place is taken where the overlay draws the
// boxes, at zoom 1 and zoomed in, where window and viewer units part.
TEST(StabPageEdit, APressPicksTheBoxDrawnUnderItAtEveryZoom) {
    EditRig p(2);
    GraphicsWidth = 1280, GraphicsHeight = 1024, GraphicsMaxX = 1279, GraphicsMaxY = 1022;
    ViewingRecord* viewer = ViewingOpen(64, 48, 0);
    ASSERT_NE(viewer, nullptr);
    p.e()->currentTracker = 0;
    // Search boxes about (16, 24) and (44, 24), 4 pixels each way; reference boxes inside them.
    for (int t = 0; t < 2; ++t) {
        p.r(t)->active = 1;
        NumericFloatRecord* v = StabilizerValues[t];
        v[STABV_TRACKX].value = v[STABV_REFX].value = float(16 + 28 * t);
        v[STABV_TRACKY].value = v[STABV_REFY].value = 24;
        v[STABV_TRACKW].value = v[STABV_TRACKH].value = 4;
        v[STABV_REFW].value = v[STABV_REFH].value = 2;
    }
    struct Case {
        float ix, iy;   // a picture place
        int references; // only reference boxes wanted (Control held)
        int code, tracker, reference;
    };
    const Case cases[] = {
        {44.5f, 24.5f, 0, 3, 1, 0},   // inside the second search box
        {16.5f, 24.5f, 1, 3, 0, 1},   // the first reference box, with Control
        {30.5f, 24.5f, 0, 0, -1, -1}, // between the boxes: none
        {30.5f, 40.5f, 1, 0, -1, -1},
    };
    for (float zoom : {1.0f, 2.0f, 4.0f})
        for (const Case& c : cases) {
            VuSetZoom(ViewingGetVu(), zoom);
            short wx, wy;
            ViewingImageToWindow(c.ix, c.iy, &wx, &wy);
            int tracker = -1, reference = -1;
            EXPECT_EQ(StabilizerPickBox(p.e(), wx, wy, c.references, &tracker, &reference), c.code)
                << "zoom " << zoom << " at " << c.ix << "," << c.iy;
            EXPECT_EQ(tracker, c.tracker) << "zoom " << zoom << " at " << c.ix << "," << c.iy;
            EXPECT_EQ(reference, c.reference) << "zoom " << zoom;
        }
    ViewingClose(viewer);
}

} // namespace
