// How the built modules are joined: the hand-offs between layers that only start-up can make.
// GoogleTest before the X headers, whose macros (None) its names would meet.
#include <gtest/gtest.h>

#include "app/init.h"
#include "app/modules.h"

#include "base/error.h"
#include "base/library.h"
#include "base/programflags.h"
#include "base/status.h"
#include "base/videostandard.h"
#include "calibration/moncal.h"
#include "clip/MoClip.h"
#include "clip/cliphooks.h"
#include "colour/colorpicker.h"
#include "colour/glowpage.h"
#include "colour/luteditorpage.h"
#include "composite/subpixel.h"
#include "display/displayhooks.h"
#include "display/gammaramps.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "files/libraryproxy.h"
#include "frames/framesinit.h"
#include "grain/degrainpage.h"
#include "grain/regrainpage.h"
#include "imagefiles/imagemodule.h"
#include "imageio/imageio.h"
#include "menu/flex.h"
#include "menu/menu.h"
#include "menu/menuedit.h"
#include "morph/morfpage.h"
#include "platform/frameclock.h"
#include "platform/x11/retrace.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "testsupport/testsupport.h"
#include "video/record.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// A calibrated gamma (1.5 here) goes to the display's gamma map, which shows it on the whole
// screen: the menu engine is given no inverse ramps to correct its colours through, so that the
// buttons are drawn in their own colours as the background and the pictures are, not through the
// ramps twice.
TEST(Modules, OpeningTheDisplayLeavesTheMenuColoursToTheGammaMap) {
    testsupport::TestDisplay();
    MoncalBuildRamps(1.5f, 1.5f, 1.5f, 100, 100, 100, 0, 0, 0);
    ModulesRegister();
    ASSERT_TRUE(InitRun(INIT_OPEN_DISPLAY));
    const uint32_t saved = MenuColors[5].defined;
    for (uint32_t button : {0x405060FFu, 0xF0B030FFu}) { // a button, a lit button
        MenuColors[5].defined = button;
        MenuComputeGammaCorrColors();
        EXPECT_EQ(MenuColors[5].displayed, button) << std::hex << button;
    }
    MenuColors[5].defined = saved;
    MenuComputeGammaCorrColors();
    MoncalBuildRamps(1, 1, 1, 100, 100, 100, 0, 0, 0);
    InitClearHooks();
}

// Every colour item opens the picker through the engine's hooks: the engine hands over the
// item's action as a plain function, and the picker calls it with (phase, kind); clearing the
// page status aborts the pick, and shutdown releases the picker.
int PickerPhases[4];
void PickerAction(int phase, int) {
    ++PickerPhases[phase & 3];
}

TEST(Modules, ColourItemsOpenThePicker) {
    ModulesRegister();
    EXPECT_EQ(FlexFunctionsList[FLEX_COLOR_PICKER], ColorPickerMenuFunctions);
    ASSERT_TRUE(MenuHooks.colorPickerInit && MenuHooks.colorPickerEnd &&
                MenuHooks.colorPickerUpdate && MenuHooks.colorPickerAbort &&
                MenuHooks.colorPickerActive);
    ColorPickerColour colour{1, 2, 3, 4};
    int32_t lit = 0;
    MenuHooks.colorPickerInit(&colour, &lit, reinterpret_cast<void (*)()>(PickerAction));
    EXPECT_EQ(lit, 1);
    EXPECT_TRUE(MenuHooks.colorPickerActive());
    ColorPickerSetColor(uint32_t(9) << 16 | 8, uint32_t(7) << 16 | 6);
    MenuHooks.colorPickerUpdate();
    MenuHooks.colorPickerEnd();
    EXPECT_EQ(colour.r, 9);
    EXPECT_EQ(colour.a, 6);
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(PickerPhases[0], 1);
    EXPECT_EQ(PickerPhases[1], 1);
    EXPECT_EQ(PickerPhases[2], 1);

    MenuHooks.colorPickerInit(&colour, &lit, reinterpret_cast<void (*)()>(PickerAction));
    MenuClearStatus();
    EXPECT_FALSE(MenuHooks.colorPickerActive());
    EXPECT_EQ(lit, 0);
    MenuHooks.colorPickerInit(&colour, &lit, reinterpret_cast<void (*)()>(PickerAction));
    ASSERT_TRUE(InitRun(INIT_COLOR_PICKER_UNINIT));
    EXPECT_FALSE(ColorPickerGetActive());
    InitClearHooks();
}

// The reels join at start-up: the clip model finds its records, the menus reach the reel items,
// the display and the menu editor ask for reel redraws, and a framestore out of frames centres
// the destination reel.
TEST(Modules, TheReelsAreJoinedToTheClipModelMenusAndFramestore) {
    ModulesRegister();
    ASSERT_TRUE(InitRun(INIT_REEL_INIT));
    EXPECT_EQ(MenuHooks.checkReel, CheckReel);
    EXPECT_EQ(MenuHooks.reelReset, ReelReset);
    EXPECT_EQ(MenuHooks.reelDisplayInit, ReelDisplayInit);
    EXPECT_EQ(MenuHooks.clipClearSelectedFrames, ClipClearSelectedFrames);
    EXPECT_EQ(displayHooks.reelReDraw, &ReelReDraw);
    ReelReDraw = 0;
    ASSERT_TRUE(MenuEditHooks.reelReDraw);
    MenuEditHooks.reelReDraw();
    EXPECT_EQ(ReelReDraw, 1);

    ClipRecord* c = ReelAllocateClip(3, 40, -1);
    ReelAllocateClip(3, 1, -1);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 3, 0, 30));
    short reel = -1, pos = -1;
    EXPECT_EQ(c->SoftClip->getClipStructPtr(reel, pos), c);
    EXPECT_EQ(reel, 3);
    ASSERT_TRUE(FramesNoFreeFrameReels);
    FramesNoFreeFrameReels();
    EXPECT_EQ(Reel[3].centreClip, 0);
    EXPECT_EQ(Reel[3].centreFrame, 30);
    ReelErase(3);
    InitClearHooks();
}

// The image page joins: the error handler names the image file being read or written.
TEST(Modules, TheImagePageNamesItsFileToTheErrorHandler) {
    ModulesRegister();
    ASSERT_TRUE(ErrorHooks.imageFileName);
    std::snprintf(ImageFileName, sizeof ImageFileName, "/pictures/shot_0001.sgi");
    EXPECT_STREQ(ErrorHooks.imageFileName(), "/pictures/shot_0001.sgi");
    ImageFileName[0] = '\0';
    InitClearHooks();
}

// The modules registered and the saved state kept in a directory of the test's own, put back
// as it was afterwards.
struct SavedStateInTempDir {
    SavedStateInTempDir() {
        ModulesRegister();
        where = dir.path().string();
        StatusClipDirectory = [] { return where.c_str(); };
        // The directory a test before kept (gone with its own) is not this one's.
        StatusDirectory[0] = 0;
    }
    ~SavedStateInTempDir() {
        StatusDirectory[0] = 0;
        StatusClipDirectory = clipDirectory;
        InitClearHooks();
    }
    testsupport::TempDir dir;
    decltype(StatusClipDirectory) clipDirectory = StatusClipDirectory;
    static inline std::string where;
};

// The Images page's file format, compression and modes are kept in the saved state: a restart
// finds them as the operator left them; a format number no driver has is not taken, nor a mode
// the page does not have.
TEST(Modules, TheImagePagesFormatAndCompressionOutliveARestart) {
    SavedStateInTempDir state;
    const testsupport::TempDir& dir = state.dir;
    ImageFileType = IM_FILE_TIFF;
    ImageCompression = 1;
    ImageImportMode = 2, ImageExportMode = 1;
    StatusSave();
    ImageFileType = IM_FILE_SGI;
    ImageCompression = 0;
    ImageImportMode = ImageExportMode = 0;
    StatusLoad();
    EXPECT_EQ(ImageFileType, IM_FILE_TIFF);
    EXPECT_EQ(ImageCompression, 1);
    EXPECT_EQ(ImageImportMode, 2);
    EXPECT_EQ(ImageExportMode, 1);

    // The mode word as a file may hold it: each byte taken when the page has that mode.
    struct {
        int32_t word;
        int import, exportMode;
    } const words[] = {{0, 0, 0}, {0x0101, 1, 1}, {0x0003, 0, 0}, {0x0201, 1, 0}, {-1, 0, 0}};
    for (const auto& w : words) {
        StatusValues v = StatusDefaults();
        v.field[STATUS_PAGE_MODES] = w.word;
        v.field[STATUS_IMAGE_FILE_TYPE] = IM_FILE_TIFF;
        uint8_t b[STATUS_FILE_SIZE];
        StatusEncode(v, b);
        testsupport::WriteFile(dir.path() / ".status",
                               std::string(reinterpret_cast<char*>(b), sizeof b));
        ImageImportMode = ImageExportMode = 7;
        StatusLoad();
        EXPECT_EQ(ImageImportMode, w.import) << std::hex << w.word;
        EXPECT_EQ(ImageExportMode, w.exportMode) << std::hex << w.word;
    }

    StatusValues damaged = StatusDefaults();
    damaged.field[STATUS_IMAGE_FILE_TYPE] = 9999;
    uint8_t bytes[STATUS_FILE_SIZE];
    StatusEncode(damaged, bytes);
    testsupport::WriteFile(dir.path() / ".status",
                           std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    StatusLoad();
    EXPECT_EQ(ImageFileType, IM_FILE_TIFF) << "a format no driver has is not taken";
    ImageFileType = IM_FILE_SGI;
    ImageCompression = 0;
    ImageImportMode = ImageExportMode = 0;
}

// The Record page's frame count for a dump in is kept in the saved state beside the Images
// page's modes: a restart finds it as the operator left it, the modes with it; a file that
// keeps nothing there leaves the page's count, and a count beyond the word's room is kept as
// the most it holds.
TEST(Modules, TheRecordPagesFrameCountOutlivesARestart) {
    SavedStateInTempDir state;
    const testsupport::TempDir& dir = state.dir;
    struct {
        int saved, importMode, loaded;
    } const rows[] = {{37, 2, 37}, {1, 1, 1}, {65535, 0, 65535}, {70000, 2, 65535}};
    for (const auto& r : rows) {
        DumpClipInFramesNumeric.value = r.saved;
        ImageImportMode = r.importMode;
        ImageExportMode = 1;
        StatusSave();
        DumpClipInFramesNumeric.value = 5;
        ImageImportMode = ImageExportMode = 0;
        StatusLoad();
        EXPECT_EQ(DumpClipInFramesNumeric.value, r.loaded) << r.saved;
        EXPECT_EQ(ImageImportMode, r.importMode) << r.saved;
        EXPECT_EQ(ImageExportMode, 1) << r.saved;
    }
    // A file with nothing in the word's high bytes (an older program's): the count stays.
    StatusValues v = StatusDefaults();
    v.field[STATUS_PAGE_MODES] = 0x0101;
    uint8_t b[STATUS_FILE_SIZE];
    StatusEncode(v, b);
    testsupport::WriteFile(dir.path() / ".status",
                           std::string(reinterpret_cast<char*>(b), sizeof b));
    DumpClipInFramesNumeric.value = 12;
    StatusLoad();
    EXPECT_EQ(DumpClipInFramesNumeric.value, 12);
    EXPECT_EQ(ImageImportMode, 1);
    RecordResetPage();
    ImageImportMode = ImageExportMode = 0;
}

// The glow page and the LUT editor join: their start-up and shutdown steps, and their rows for
// the menu files (18 and 34 of them).
TEST(Modules, TheGlowPageAndTheLutEditorJoin) {
    ModulesRegister();
    EXPECT_EQ(InitGetHook(INIT_OPTICS_INIT), OpticsInit);
    EXPECT_EQ(InitGetHook(INIT_OPTICS_UNINIT), OpticsUnInit);
    EXPECT_EQ(InitGetHook(INIT_SUBPIXEL_INIT), SubPixelInit);
    EXPECT_EQ(InitGetHook(INIT_LUT_EDITOR_INIT), LutEditorInit);
    EXPECT_EQ(InitGetHook(INIT_LUT_EDITOR_UNINIT), LutEditorUnInit);
    EXPECT_EQ(FlexFunctionsList[FLEX_OPTICS], OpticsMenuFunctions);
    EXPECT_EQ(FlexFunctionsList[FLEX_LUT_EDITOR], LutEditorMenuFunctions);
    // Every row found by its name: none is shadowed by another module's row of the same name.
    testing::internal::CaptureStderr();
    FlexRegistryBuild();
    const std::string duplicates = testing::internal::GetCapturedStderr();
    const std::pair<const MenuFunctionRecord*, int> tables[] = {{OpticsMenuFunctions, 18},
                                                                {LutEditorMenuFunctions, 34}};
    for (auto [table, rows] : tables) {
        int n = 0;
        for (const MenuFunctionRecord* f = table; f->type != MENU_TYPE_END; ++f, ++n) {
            std::string lower = f->name;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(FlexRegistryLookup(lower.c_str()), f) << f->name;
        }
        EXPECT_EQ(n, rows) << table[0].name;
    }
    EXPECT_EQ(duplicates.find("Optics"), std::string::npos) << duplicates;
    EXPECT_EQ(duplicates.find("LutEditor"), std::string::npos) << duplicates;
    FlexRegistryRelease();
    InitClearHooks();
}

// The two grain pages join: their start-up and shutdown steps, and their rows for the menu files,
// each found by its name.
TEST(Modules, TheGrainPagesJoin) {
    ModulesRegister();
    EXPECT_EQ(InitGetHook(INIT_DEGRAIN_INIT), DeGrainInit);
    EXPECT_EQ(InitGetHook(INIT_DEGRAIN_UNINIT), DeGrainUnInit);
    EXPECT_EQ(InitGetHook(INIT_REGRAIN_INIT), ReGrainInit);
    EXPECT_EQ(InitGetHook(INIT_REGRAIN_UNINIT), ReGrainUnInit);
    EXPECT_EQ(FlexFunctionsList[FLEX_DEGRAIN], DeGrainMenuFunctions);
    EXPECT_EQ(FlexFunctionsList[FLEX_REGRAIN], ReGrainMenuFunctions);
    testing::internal::CaptureStderr();
    FlexRegistryBuild();
    const std::string duplicates = testing::internal::GetCapturedStderr();
    for (const MenuFunctionRecord* table : {DeGrainMenuFunctions, ReGrainMenuFunctions})
        for (const MenuFunctionRecord* f = table; f->type != MENU_TYPE_END; ++f) {
            std::string lower = f->name;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(FlexRegistryLookup(lower.c_str()), f) << f->name;
        }
    EXPECT_EQ(duplicates.find("Grain"), std::string::npos) << duplicates;
    FlexRegistryRelease();
    InitClearHooks();
}

// A setup's picture: pages hand the library a whole frame, which start-up's resize reduces to
// the library's picture size; without it no page's library showed a picture.
TEST(Modules, ASetupsPictureIsTheFrameReduced) {
    ModulesRegister();
    ASSERT_NE(LibraryHooks.resizeToProxy, nullptr);
    const int16_t width = FrameWidth, height = FrameHeight, depth = FrameDepth;
    const int proxyHeight = LibraryProxyHeight;
    FrameWidth = 720;
    FrameHeight = 576;
    FrameDepth = 130;
    LibraryProxyHeight = LibraryProxyWidth * FrameHeight / FrameWidth;
    std::vector<uint8_t> frame(size_t(FrameWidth) * FrameHeight * 3);
    for (size_t i = 0; i < frame.size(); i += 3) {
        frame[i] = 200;
        frame[i + 1] = 100;
        frame[i + 2] = 30;
    }
    testsupport::TempDir dir;
    const std::string path = (dir / "setup").string();
    LibrarySaveProxy(path.c_str(), frame.data());
    std::vector<uint8_t> picture(size_t(LibraryProxyWidth) * LibraryProxyHeight * 4);
    int w = 0, h = 0, code = 0;
    ASSERT_TRUE(LibraryLoadProxy(path.c_str(), picture.data(), picture.size(), &w, &h, &code));
    EXPECT_EQ(w, LibraryProxyWidth);
    EXPECT_EQ(h, LibraryProxyHeight);
    EXPECT_EQ(code, LibraryProxyDepth);
    EXPECT_EQ(picture[0], 200);
    EXPECT_EQ(picture[1], 100);
    EXPECT_EQ(picture[2], 30);
    const size_t last = size_t(h - 1) * LibraryProxyStride(w, code) + size_t(w - 1) * 3;
    EXPECT_EQ(picture[last], 200);
    EXPECT_EQ(picture[last + 2], 30);
    FrameWidth = width;
    FrameHeight = height;
    FrameDepth = depth;
    LibraryProxyHeight = proxyHeight;
    InitClearHooks();
}

// No module's row has the name of another module's row: the menu files would reach only one.
TEST(Modules, NoRowNameIsOfferedTwice) {
    ModulesRegister();
    testing::internal::CaptureStderr();
    FlexRegistryBuild();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    FlexRegistryRelease();
    InitClearHooks();
}

// A partition re-read with frames of another size: the screen tiles are cut again for them as
// start-up cut them, so the operators that work through the screen never tile the old frame.
TEST(Modules, ThePartitionsNewFrameSizeIsTiledAgain) {
    ModulesRegister();
    const int16_t savedWidth = FrameWidth, savedHeight = FrameHeight;
    const TileLayout savedTiles = TileGetLayout();
    FrameWidth = 720, FrameHeight = 576;
    ASSERT_TRUE(InitRun(INIT_TILE_INIT));
    ASSERT_EQ(TileGetLayout().width, 720);
    // Only the memory (standing in: the new partition's frames) and the tiles take part.
    for (int s = 0; s < INIT_STEPS; ++s)
        if (s != INIT_TILE_INIT) InitSetHook(InitStep(s), nullptr);
    InitSetHook(INIT_MEMORY_REINIT, [] { FrameWidth = 2048, FrameHeight = 1556; });
    ReInitialiseSequence = InitReInitialise;
    ReInitialise();
    ReInitialiseSequence = nullptr;
    const TileLayout tiles = TileGetLayout();
    EXPECT_EQ(tiles.width, 2048);
    EXPECT_EQ(tiles.height, 1556);
    const Rect* active = TileGetActiveRegion();
    EXPECT_EQ(getRectWidth(active), 2048);
    EXPECT_EQ(getRectHeight(active), 1556);
    EXPECT_GT(TileGetNbTiles(), 1);
    FrameWidth = savedWidth, FrameHeight = savedHeight;
    TileSetLayout(savedTiles);
    InitClearHooks();
}

} // namespace

// The warp and morph page joins: its start-up and shutdown steps and its rows, each found by name.
TEST(Modules, TheWarpPageJoins) {
    ModulesRegister();
    EXPECT_EQ(InitGetHook(INIT_MORF_INIT), MorfInit);
    EXPECT_EQ(InitGetHook(INIT_MORF_UNINIT), MorfUnInit);
    EXPECT_EQ(FlexFunctionsList[FLEX_MORF], MorfMenuFunctions);
    testing::internal::CaptureStderr();
    FlexRegistryBuild();
    const std::string duplicates = testing::internal::GetCapturedStderr();
    EXPECT_EQ(duplicates.find("Morf"), std::string::npos) << duplicates;
    for (const MenuFunctionRecord* f = MorfMenuFunctions; f->type != MENU_TYPE_END; ++f) {
        std::string lower = f->name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(FlexRegistryLookup(lower.c_str()), f) << f->name;
    }
    FlexRegistryRelease();
    InitClearHooks();
}

// The video module's frame count is the display's retrace counter, and the retrace counter runs
// at the frame rate the monitor mode sets for video: one retrace is one video frame. The monitor
// counter that paces the drawing pages keeps the monitor's refresh rate and never steps the clock.
TEST(Modules, TheRetraceCounterTicksAtTheStandardsFrameRate) {
    ModulesRegister();
    platform::FrameClock& clock = platform::ProgramFrameClock();
    const int savedStandard = VideoStandard, savedHires = VideoHiresRate;
    const double monitor = x11shim::MonitorRate();
    struct {
        int standard, hires;
        double rate;
    } const cases[] = {
        {VIDEO_STANDARD_PAL, -1, 25.0},
        {VIDEO_STANDARD_NTSC, -1, 30000.0 / 1001},
        {VIDEO_STANDARD_NTSC, 0, 30.0}, // the 60 Hz monitor mode
    };
    for (const auto& c : cases) {
        VideoStandard = c.standard;
        VideoHiresRate = c.hires;
        testing::internal::CaptureStdout();
        VideoInit(0);
        testing::internal::GetCapturedStdout();
        EXPECT_NEAR(XG_RetraceRate(), c.rate, 1e-6) << c.standard << " " << c.hires;
        // A second of real time is the rate's frames (the clock's own time, no sleep).
        const uint64_t at = clock.Count();
        EXPECT_NEAR(clock.SecondsAt(at + 1001) - clock.SecondsAt(at), 1001 / c.rate, 1e-6);
        EXPECT_EQ(x11shim::MonitorRate(), monitor) << "the monitor's pace is not the video's";

        // Stepped: each frame waited for is one retrace, and a jump the test makes shows.
        clock.SetStepped(true);
        unsigned counter = 0;
        XG_GetVideoSync(&counter);
        EXPECT_EQ(counter, VideoFrameCountGet(0));
        EXPECT_EQ(VideoFrameCountGet(1), counter + 1);
        EXPECT_EQ(x11shim::RetraceWait(4, 3) % 4, 3u);
        clock.Step(2);
        const unsigned before = VideoFrameCountGet(0);
        gsync(); // a pop-up's wait for the monitor: its own clock, the video frames stay
        gsync();
        EXPECT_EQ(VideoFrameCountGet(0), before);
        clock.SetStepped(false);
    }
    VideoStandard = savedStandard;
    VideoHiresRate = savedHires;
    InitClearHooks();
}
