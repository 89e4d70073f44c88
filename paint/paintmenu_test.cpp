// The paint page's menu: every row the page's menu file places exists in the registry (real or
// waiting), the waiting ones say "not available" and change nothing, the page's own rows win
// over them; the mode rows; and the resets behind their confirmation.
#include "paint/paintmenu.h"

#include "base/error.h"
#include "base/message.h"
#include "menu/flex.h"
#include "menu/menu.h"
#include "paint/paintpage.h"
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
        FlexRegisterFunctions(FLEX_PAINT_WAITING, PaintMenuWaitingFunctions());
    }
    void TearDown() override {
        FlexRegisterFunctions(FLEX_PAINT, nullptr);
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
                                                       "Location", "Title",    "end"};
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
    // The page's own rows win over the waiting ones.
    const MenuFunctionRecord* waiting = PaintMenuWaitingFunctions();
    auto isWaiting = [&](const char* name) {
        const MenuFunctionRecord* r = FlexRegistryLookup(Lower(name).c_str());
        return r >= waiting && r < waiting + 363;
    };
    for (const char* own : {"PaintSelect", "PaintUndo", "MaskDraw", "PaintShow", "PaintRollX",
                            "PaintZoomIn", "Wipe", "PaintResetAll", "PaintPaint", "GrabMask"})
        EXPECT_FALSE(isWaiting(own)) << own;
    for (const char* later : {"PaintSolid", "LoadPicture", "cutGeometry", "PaintCorrectFront"})
        EXPECT_TRUE(isWaiting(later)) << later;
}

TEST_F(PaintMenuTest, AWaitingRowSaysNotAvailableAndChangesNothing) {
    FlexRegistryBuild();
    MenuFunctionRecord* row = FlexRegistryLookup("paintsolid");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->action, nullptr);
    EXPECT_EQ(row->value, nullptr);
    const int medium = PaintMedium, display = PaintDisplayMedium;
    PickFunction = row;
    MessageBuffer[0] = 0;
    row->action();
    PickFunction = nullptr;
    EXPECT_NE(std::string(MessageBuffer).find("PaintSolid is not available"), std::string::npos)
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
