// The paint page's menu: every row the page's menu file places exists in the registry (real or
// waiting), the waiting ones say "not available" and change nothing, the page's own rows win
// over them and call their modules' handlers; the mode rows; the resets behind their
// confirmation; the queued preparation; and the set and row keys.
#include "paint/paintmenu.h"

#include "base/error.h"
#include "base/message.h"
#include "channel/channel.h"
#include "edit/playtables.h"
#include "menu/flex.h"
#include "menu/menu.h"
#include "paint/paintauto.h"
#include "paint/paintbrush.h"
#include "paint/paintbrushe.h"
#include "paint/paintchannelpage.h"
#include "paint/paintdab.h"
#include "paint/paintfill.h"
#include "paint/paintfilltool.h"
#include "paint/paintflip.h"
#include "paint/paintframes.h"
#include "paint/paintpage.h"
#include "paint/paintsettings.h"
#include "paint/paintstate.h"
#include "paint/paintview.h"
#include "reels/clipstoretest.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

class PaintMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store = new ClipStoreForTest(); }
    static void TearDownTestSuite() {
        delete store;
        store = nullptr;
    }
    void SetUp() override {
        FlexRegisterFunctions(FLEX_PAINT, PaintMenuFunctions());
        FlexRegisterFunctions(FLEX_PAINT_SETTINGS, PaintSettingsRows());
        FlexRegisterFunctions(FLEX_PAINT_WAITING, PaintMenuWaitingFunctions());
    }
    void TearDown() override {
        FlexRegisterFunctions(FLEX_PAINT, nullptr);
        FlexRegisterFunctions(FLEX_PAINT_SETTINGS, nullptr);
        FlexRegisterFunctions(FLEX_PAINT_WAITING, nullptr);
        FlexRegistryRelease();
    }
    static std::string Lower(std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // The function names of the item lines of the paint menu file.
    static std::set<std::string> PlacedNames() {
        std::ifstream in(testsupport::HomeSourceDir() / "menu" / "default.paint");
        std::set<std::string> names;
        static const std::set<std::string> keywords = {"Button",   "InActive", "Active", "Size",
                                                       "Location", "Title",    "TextAt", "end"};
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] != '\t') continue;
            std::istringstream words(line);
            std::string first;
            words >> first;
            if (first.empty() || keywords.count(first)) continue;
            names.insert(first);
        }
        return names;
    }
    // A row of the waiting table (the stand-ins that say "not available").
    static bool Waiting(const MenuFunctionRecord* row) {
        for (const MenuFunctionRecord* w = PaintMenuWaitingFunctions(); w->name && w->name[0]; ++w)
            if (w == row) return true;
        return false;
    }
    static inline ClipStoreForTest* store = nullptr;
};

TEST_F(PaintMenuTest, EveryRowIsPlacedAndRegisteredOnce) {
    testing::internal::CaptureStderr();
    FlexRegistryBuild();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a row is offered twice";
    const std::set<std::string> placed = PlacedNames();
    int rows = 0;
    for (const char* const* n = PaintMenuRowNames; *n; ++n, ++rows) {
        SCOPED_TRACE(*n);
        EXPECT_TRUE(placed.count(*n)) << "not placed in default.paint";
        EXPECT_NE(FlexRegistryLookup(Lower(*n).c_str()), nullptr);
    }
    EXPECT_EQ(rows, 363);
    // Whatever else the file places is a row of the registry (no plain stand-in boxes); the
    // reels and the program's title are the program's rows.
    static const std::set<std::string> program = {"Reel", "ProgramTitle", "PopMenu", "PushMenu"};
    for (const std::string& name : placed) {
        if (program.count(name)) continue;
        EXPECT_NE(FlexRegistryLookup(Lower(name).c_str()), nullptr) << name;
    }
    // The page's own rows win over the waiting ones, and the waiting table leaves them out.
    auto isWaiting = [&](const char* name) {
        return Waiting(FlexRegistryLookup(Lower(name).c_str()));
    };
    std::set<std::string> waitingNames;
    for (const MenuFunctionRecord* w = PaintMenuWaitingFunctions(); w->name && w->name[0]; ++w)
        waitingNames.insert(w->name);
    for (const char* own :
         {"PaintSelect", "PaintUndo", "MaskDraw", "PaintShow", "PaintRollX", "PaintZoomIn", "Wipe",
          "PaintResetAll", "PaintPaint", "GrabMask", "PaintSolid", "PaintNextKey", "PaintBrushes",
          "WipeColor", "PaletteGraduatedBox", "PaintLineAngle", "PaintGrab"}) {
        EXPECT_FALSE(isWaiting(own)) << own;
        EXPECT_FALSE(waitingNames.count(own)) << own;
    }
    for (const char* later : {"LoadPicture", "cutGeometry", "PaintCorrectFront"})
        EXPECT_TRUE(isWaiting(later)) << later;
}

TEST_F(PaintMenuTest, AWaitingRowSaysNotAvailableAndChangesNothing) {
    FlexRegistryBuild();
    // The library rows join from the strokes module, which this program leaves out.
    MenuFunctionRecord* row = FlexRegistryLookup("savepicture");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->action, nullptr);
    EXPECT_EQ(row->value, nullptr);
    const int medium = PaintMedium, display = PaintDisplayMedium;
    PickFunction = row;
    MessageBuffer[0] = 0;
    row->action();
    PickFunction = nullptr;
    EXPECT_NE(std::string(MessageBuffer).find("SavePicture is not available"), std::string::npos)
        << MessageBuffer;
    EXPECT_EQ(PaintMedium, medium);
    EXPECT_EQ(PaintDisplayMedium, display);
}

TEST_F(PaintMenuTest, ModeRows) {
    PaintSetupMode = 0;
    SetupModeChange(3);
    EXPECT_EQ(PaintSetupMode, 3);
    SetupModeChange(3); // the same row again closes the panel
    EXPECT_EQ(PaintSetupMode, 0);
    SetupModeChange(2);
    SetupModeChange(5);
    EXPECT_EQ(PaintSetupMode, 5);

    struct Case {
        int from, to;
        int queued;
    } cases[] = {{5, 1, 1}, {5, 4, 1}, {1, 4, 0}, {2, 5, 0}, {5, 5, 0}};
    for (const Case& c : cases) {
        PaintCanvasMode = c.from;
        PaintPrepareDirty = 0;
        CanvasModeChange(c.to);
        EXPECT_EQ(PaintCanvasMode, c.to);
        EXPECT_EQ(PaintPrepareDirty, c.queued) << c.from << " to " << c.to;
    }
    PaintCanvasMode = 1;

    paintGeometryEditSubType = 1;
    PaintEditSubModeChange();
    EXPECT_EQ(paintSubMenu, 1);
    paintGeometryEditSubType = 3;
    PaintEditSubModeChange();
    EXPECT_EQ(paintSubMenu, 0);
    paintGeometryEditSubType = 0;
}

TEST_F(PaintMenuTest, ResetAllMakesTheFiveSetsEqualAndARefusalChangesNothing) {
    PaintSetDefaultSettings();
    PaintMedium = PAINT_MEDIUM_SMEAR;
    PaintShow = 1;
    MaskMode = PAINT_MASK_USE;
    PaintRollXNumeric.value = 17;
    FillSoftnessNumeric.value = 3;
    PaintLineAngle = 10.0f;
    std::strcpy(PaintFilterName, "Blur");
    gPaintContext[2].medium = PAINT_MEDIUM_WASH;

    int raised = 0;
    try {
        PaintResetAll([] { return 0; });
    } catch (const ErrorJump& j) {
        raised = j.number;
    }
    EXPECT_EQ(raised, 10);
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_SMEAR);
    EXPECT_EQ(PaintRollXNumeric.value, 17);
    EXPECT_EQ(gPaintContext[2].medium, PAINT_MEDIUM_WASH);

    PaintResetAll([] { return 1; });
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_SOLID);
    EXPECT_EQ(PaintShow, 0);
    EXPECT_EQ(MaskMode, PAINT_MASK_OFF);
    EXPECT_EQ(PaintRollXNumeric.value, 0);
    EXPECT_EQ(FillSoftnessNumeric.value, 100);
    EXPECT_EQ(PaintLineAngle, 45.0f);
    EXPECT_STREQ(PaintFilterName, "Soften_medium");
    PaintContext now;
    PaintGetContext(&now);
    for (const PaintContext& set : gPaintContext)
        EXPECT_EQ(std::memcmp(&set, &now, sizeof now), 0);
}

TEST_F(PaintMenuTest, GroupResetsTouchOnlyTheirGroup) {
    PaintAutoRandom = 5;
    PaintFillChannelG = 0;
    PaintLineMultiple = 1;
    PaintMedium = PAINT_MEDIUM_CLONE;
    PaintResetFillConfirm([] { return 1; });
    EXPECT_EQ(PaintFillChannelG, 1);
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_SOLID);
    EXPECT_EQ(PaintAutoRandom, 5);
    EXPECT_EQ(PaintLineMultiple, 1);
    PaintResetAutoConfirm([] { return 1; });
    EXPECT_EQ(PaintAutoRandom, 2000);
    EXPECT_EQ(PaintLineMultiple, 1);
    PaintResetGeomConfirm([] { return 1; });
    EXPECT_EQ(PaintLineMultiple, 0);
}

} // namespace

// The rows whose handlers live in the page's own modules call exactly those handlers; the
// wrappers act only while the page is up.
TEST_F(PaintMenuTest, WiredRowsCallTheirHandlers) {
    FlexRegistryBuild();
    using Fn = void (*)();
    const Fn gridRes = reinterpret_cast<Fn>(static_cast<void (*)(int16_t)>(PaintGridRes));
    struct Case {
        const char* name;
        const void* value;
        Fn action, post;
    } cases[] = {
        {"BrushSizeSource", &BrushSizeSource, SetDrawBrushFunctions, p_updateBrushSizeSource},
        {"BrushRateSource", &BrushRateSource, SetDrawBrushFunctions, p_updateBrushRateSource},
        {"BrushPressureSource", &BrushPressureSource, SetDrawBrushFunctions,
         p_updateBrushPressureSource},
        {"BrushNoiseSource", &BrushNoiseSource, SetDrawBrushFunctions, p_updateBrushNoiseSource},
        {"BrushJitterSource", &BrushJitterSource, SetDrawBrushFunctions, p_updateBrushJitterSource},
        {"BrushDirectionSource", &BrushDirectionSource, SetDrawBrushFunctions,
         p_updateBrushDirectionSource},
        {"BrushRollSource", &BrushRollSource, SetDrawBrushFunctions, p_updateBrushRollSource},
        {"BrushColorSource", &BrushColorUISource, PaintSetBrushColourSource,
         p_updateBrushColourSource},
        {"PaintGuideType", &PaintGuideType, nullptr, PaintGuideTypeChanged},
        {"PaintGridLockType", &paintGridLockType, nullptr, PaintGridLockType},
        {"PaintGridXRes", &paintGridXResNumeric, gridRes, nullptr},
        {"PaintGridYRes", &paintGridYResNumeric, gridRes, nullptr},
        {"PaintBoundaryFill", &PaintBoundaryFill, PaintSetBoundaryFill, nullptr},
        {"PaintFillColourSpace", &PaintFillColourSpace, PaintUpdateFillColourSpace, nullptr},
        {"FillMedium", &PaintFillMedium, nullptr, nullptr},
        {"FillBoundaryPickR", &BFillPickRNumeric, nullptr, nullptr},
        {"PaintAutoRandom", &paintAutoRandomNumeric, nullptr, nullptr},
        {"PaintAutoType", &paintAutoType, nullptr, nullptr},
        {"BrushMenu", &BrushMenu, BrushEditInit, nullptr},
        {"BrushEditUpdate", nullptr, BrushEditUpdate, nullptr},
        {"BrushEditNew", nullptr, BrushEditNew, nullptr},
        {"BrushEditMono", nullptr, BrushEditMono, nullptr},
        {"BrushEditReset", nullptr, BrushEditChannelReset, nullptr},
        {"BrushEditInvert", nullptr, BrushEditInvert, nullptr},
        {"BrushEditRectGrab", nullptr, BrushEditRectGrab, nullptr},
        {"BrushEditBlur", nullptr, BrushEditBlur, nullptr},
        {"BrushEditChannelEditMode", &BrushEditChannelEditMode, nullptr,
         BrushEditSetChannelEditMode},
        {"BrushEditChannelEdit", nullptr, BrushEditChannelHandler, nullptr},
        {"SwipeY", &SwipeY, nullptr, nullptr},
        {"Swipe3Y", &Swipe3Y, nullptr, nullptr},
        {"PaintSetContAirbrush", &PaintContAirbrush, nullptr, nullptr},
        {"PaintPaper", &PaintPaper, InitPaper, nullptr},
        {"paintGeometryPrefThickLine", &paintGeometryPrefThickLine, nullptr, nullptr},
        {"paintGeometryAntialias", &paintGeometryAntialiasNumeric, nullptr, nullptr},
        {"paintGeometryTypeStatus", &paintGeometryType, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuFunctionRecord* row = FlexRegistryLookup(Lower(c.name).c_str());
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(Waiting(row)) << "still waiting";
        EXPECT_EQ(row->value, c.value);
        EXPECT_EQ(row->action, c.action);
        EXPECT_EQ(row->postAction, c.post);
    }
    // The curve area draws and hovers through the editor.
    const MenuFunctionRecord* curve = FlexRegistryLookup("brusheditchanneledit");
    EXPECT_NE(curve->draw, nullptr);
    EXPECT_NE(curve->notify, nullptr);

    // The colour source row turns the menu's choice into the source word.
    const int colourSource = BrushColorSource, uiSource = BrushColorUISource;
    BrushColorUISource = 2;
    FlexRegistryLookup("brushcolorsource")->action();
    EXPECT_EQ(BrushColorSource, PAINT_SOURCE_BACK);
    BrushColorSource = colourSource, BrushColorUISource = uiSource;

    // The page's tools: nothing while the page is down; up, each runs.
    const PaintAutoHooks hooks = PaintAutoHook;
    static int saves;
    PaintAutoHook.saveFrame = [] { return ++saves, 0; }; // refused: the run stops there
    PaintAutoHook.pause = [] {};
    const int active = PaintActive, menu = PaintMenu, type = paintAutoType, user = paintAutoUser;
    PaintMenu = PAINT_MENU_RASTER;
    paintAutoType = PAINT_AUTO_USER, paintAutoUser = 1; // play with nothing recorded
    for (int up : {0, 1}) {
        SCOPED_TRACE(up);
        PaintActive = up;
        saves = 0;
        MessageBuffer[0] = 0;
        FlexRegistryLookup("paintautoprocess")->action();
        EXPECT_EQ(saves, up);
        FlexRegistryLookup("paintautopaint")->action();
        EXPECT_EQ(MessageBuffer[0] != 0, up == 1) << MessageBuffer;
        MessageBuffer[0] = 0;
        FlexRegistryLookup("paintautomask")->action(); // no buffers: refused with a message
        EXPECT_EQ(std::string(MessageBuffer).find("auto mask refused") != std::string::npos,
                  up == 1)
            << MessageBuffer;
    }
    PaintActive = active, PaintMenu = menu, paintAutoType = type, paintAutoUser = user;
    PaintAutoHook = hooks;
}

// A queued preparation only marks the reveal dirty while the delay is on; with it off the
// preparation runs at once and leaves nothing dirty.
TEST_F(PaintMenuTest, QueuedPreparationFollowsTheDelaySwitch) {
    const int delay = PaintDelayPrepare;
    PaintDelayPrepare = 1;
    PaintPrepareDirty = 0;
    EXPECT_EQ(PaintQueuePrepare(), 0);
    EXPECT_EQ(PaintPrepareDirty, 1);
    PaintDelayPrepare = 0;
    PaintQueuePrepare();
    EXPECT_EQ(PaintPrepareDirty, 0);
    PaintDelayPrepare = delay;
}

// The page's keys: a digit changes the set through the set switch (the settings of the chosen
// set become current), the backslash and the backquote flip the alternative rows.
TEST_F(PaintMenuTest, DigitKeysChangeSetsAndBackslashFlipsTheRows) {
    const int active = PaintActive, set = PaintSet, old = OldPaintSet, edit = PaintSetEditFlag;
    const int size = BrushSizeNumeric.value;
    int (*keys)() = PaintSettingsKeyStatus;
    PaintSettingsKeyStatus = [] { return 0; };
    PaintActive = 1;
    PaintSet = OldPaintSet = 1;
    PaintSetEditFlag = 0;
    PaintContext third;
    PaintGetContext(&third);
    third.brush_size = size == 40 ? 41 : 40;
    const PaintContext saved = gPaintContext[2];
    gPaintContext[2] = third;
    EXPECT_EQ(p_paintKeyInput('3', 0, 0, 0), 1);
    EXPECT_EQ(PaintSet, 3);
    EXPECT_EQ(OldPaintSet, 3);
    EXPECT_EQ(BrushSizeNumeric.value, third.brush_size);

    const int swipe = SwipeY, swipe3 = Swipe3Y, page = PaintMenuPage, display = PaintDisplayMenu;
    PaintDisplayMenu = 0;
    SwipeY = 1;
    for (int c : {'\\', '`'}) {
        SCOPED_TRACE(c);
        const int before = SwipeY;
        EXPECT_EQ(p_paintKeyInput(c, 0, 0, 0), 1);
        EXPECT_EQ(SwipeY, !before);
        EXPECT_EQ(Swipe3Y, SwipeY == 0 ? 2 : 1);
        EXPECT_EQ(PaintMenuPage, page); // the sub-menu's pages are the numbered buttons'
    }
    SwipeY = swipe, Swipe3Y = swipe3, PaintDisplayMenu = display;
    gPaintContext[2] = saved;
    BrushSizeNumeric.value = size;
    PaintActive = active, PaintSet = set, OldPaintSet = old, PaintSetEditFlag = edit;
    PaintSettingsKeyStatus = keys;
}

namespace {

// The rows that only set a value, the brush strip and the colour boxes: bound where the painting
// reads them, each with its own handler; the library mode's rows carry their modes.
TEST_F(PaintMenuTest, SettingRowsBindTheirValuesAndHandlers) {
    FlexRegistryBuild();
    using Fn = void (*)();
    struct Case {
        const char* name;
        const void* value;
        Fn action;
        int match;
    } cases[] = {
        {"PaletteType", &PaletteType, nullptr, 1},
        {"PaintPlayOn", &PaintPlayOn, nullptr, 1},
        {"PaintLoad", &PaintLibraryMode, nullptr, 0},
        {"PaintSave", &PaintLibraryMode, nullptr, 1},
        {"PaintRemove", &PaintLibraryMode, nullptr, 2},
        {"PaintGrab", &PaintLibraryMode, nullptr, 3},
        {"ImpressionSamples", &ImpressionSamplesNumeric, nullptr, 0},
        {"PaintAutoGain", &PaintAutoGainNumeric, PaintAutoGainChanged, 0},
        {"PaintLineAngle", &PaintLineAngleNumeric, PaintLineAngleChanged, 0},
        {"PaintBrushes", &PaintBrush, PaintBrushes, 0},
        {"PaintBrushesScroll", nullptr, PaintBrushesScroll, 0},
        {"PaintBrush", &PaintBrushChoice, PaintBrushPicked, 0},
        {"PaintBrushName", PaintBrushName, nullptr, 0},
        {"PaletteGraduatedBox", &PaletteGraduatedDummy, PaletteGraduatedBox, 0},
        {"WipeColor", nullptr, PaintWipeColorBox, 0},
        {"PaintAutoMaskColour1", nullptr, PaintAutoMaskColour1, 0},
        {"PaintAutoMaskColour2", nullptr, PaintAutoMaskColour2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuFunctionRecord* row = FlexRegistryLookup(Lower(c.name).c_str());
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(Waiting(row));
        EXPECT_EQ(row->value, c.value);
        EXPECT_EQ(row->action, c.action);
        EXPECT_EQ(row->matchValue, c.match);
    }
    // The numerics hand their values to the settings the painting reads.
    PaintAutoGainNumeric.value = 40;
    PaintAutoGainChanged();
    EXPECT_EQ(PaintAutoGainNumericValue, 40);
    PaintLineAngleNumeric.value = 30;
    PaintLineAngleChanged();
    EXPECT_EQ(PaintLineAngle, 30.0f);
    p_resetLineSettings();
    EXPECT_EQ(PaintLineAngle, 45.0f);
    EXPECT_EQ(PaintLineAngleNumeric.value, 45.0f);
    PaintAutoGainNumeric.value = PaintAutoGainNumericValue = 100;
}

// A switch that redraws the whole page waits for the pen's release: a press still held when the
// redraw ends is not taken a second time (which would switch it back).
TEST_F(PaintMenuTest, WholePageSwitchesTakeAPressOnce) {
    for (const MenuFunctionRecord* table : {PaintMenuFunctions(), PaintSettingsRows()})
        for (const MenuFunctionRecord* r = table; r->name && r->name[0]; ++r) {
            const bool toggles = r->type == MENU_TYPE_BOOLEAN;
            if (toggles && (r->flags & MENU_FN_SET) && (r->flags & MENU_FN_REDRAW_PAGE)) {
                EXPECT_TRUE(r->flags & MENU_FN_WAIT_RELEASE) << r->name;
            }
        }
}

// The key steps find the paint channels' keys before and after a frame, truncated to a frame
// and never before frame 1; without a key in that direction the frame stays.
TEST_F(PaintMenuTest, KeyStepsFindTheChannelsKeys) {
    PaintChannelEditorInit();
    ASSERT_NE(PaintChn, nullptr);
    Channel* group = ChAllocate("stroke1");
    Channel* a = ChAllocate("tx");
    Channel* b = ChAllocate("ty");
    ChSetFather(a, group);
    ChSetFather(b, group);
    ChSetFather(group, PaintChn);
    for (float f : {0.5f, 4.0f, 9.75f})
        ChKey(a, f, 1);
    ChKey(b, 6.0f, 1);
    struct {
        int frame, before, after;
    } cases[] = {
        {1, 1, 4}, {4, 1, 6}, {5, 4, 6}, {6, 4, 9}, {9, 6, 9}, {10, 9, 0}, {20, 9, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(PaintKeyFrameBefore(c.frame), c.before) << c.frame;
        EXPECT_EQ(PaintKeyFrameAfter(c.frame), c.after) << c.frame;
    }
    // Past the last key: nothing moves.
    PaintFrameNumeric = {10, 1, 10, 1};
    PaintFramesNumeric = {10, 1, 10000, 1};
    PaintNextKey();
    EXPECT_EQ(PaintFrameNumeric.value, 10);
    EXPECT_EQ(PaintFramesNumeric.value, 10);
    PaintChannelEditorUnInit();
    ChDispose(&group);
    EXPECT_EQ(PaintKeyFrameAfter(1), 0); // no channels at all
}

// The flip book holds each picture for the refreshes of the display's cadence at its rate, the
// pattern repeating; without a cadence table every picture is held two refreshes.
TEST_F(PaintMenuTest, FlipBookFollowsTheDisplaysCadence) {
    auto run = [](const SwapIntervalRow* table, int rate, int n) {
        std::vector<int> got;
        int index = 0;
        for (int i = 0; i < n; i++)
            got.push_back(PaintFlipSwapInterval(table, rate, &index));
        return got;
    };
    EXPECT_EQ(run(SwapInterval_60, 24, 4), (std::vector<int>{2, 3, 2, 3}));
    EXPECT_EQ(run(SwapInterval_60, 30, 3), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(run(SwapInterval_60, 60, 2), (std::vector<int>{1, 1}));
    EXPECT_EQ(run(SwapInterval_50, 25, 2), (std::vector<int>{2, 2}));
    EXPECT_EQ(run(nullptr, 24, 2), (std::vector<int>{2, 2}));
}

} // namespace
