// The Colour page in the running program, driven with XTest as an operator would: a sequence is
// imported onto reel 1, the Colour page opens from the Effects page, Select picks the clip and a
// destination after it on the reel, the page's picture (the clip's first frame in the viewer)
// is compared with its golden picture, the gain is typed on the keypad, the histogram's black-point
// handle dragged, the setup saved, Process makes the new clip, the page's colour swatch is picked
// on the picker's disc and strip, and the new clip exported from the Images page equals, frame by
// frame, what the correction core makes of the imported frames with the saved setup.
//
// The golden picture testdata/colour_page.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye. A capture matches when at most 0.5 % of its pixels
// differ from it by more than 10 % in a channel (X bitmap fonts may differ between machines).
#include "app/screentest.h"

#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "colour/corr.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using screentest::ButtonY;
using screentest::ExitX;
using screentest::Pause;

constexpr int W = 720, H = 576;
using screentest::EnterX;
using screentest::EnterY;
using screentest::KeyX;
using screentest::KeyY;
// The name of the master group's saturation in the Channels page's list of values.
constexpr int SaturationX = 70, SaturationY = 585;

class ColourOnScreen : public screentest::ProgramOnScreen {
protected:
    // From the Main page with shot_ imported on reel 1: Effects, Colour, then Select picks the
    // clip (centred on reel 1) and the destination after it.
    void SelectTheImportedClipOnTheColourPage() {
        PressLogged(330, 892, "[Effects]");
        PressLogged(160, 512, "[Colour]");
        PressLogged(80, 922, "[Select]");
        Press(640, 265);
        Press(1150, 265);
        Settle(); // the clip is on the page
    }
    // The 3D page's layers, on three pictures imported as clip shot on reel 1.
    void OpenTheLayersOfThe3DPage() {
        ImportThreePictures();
        ASSERT_NO_FATAL_FAILURE(Open3DPageOnTheImportedClip());
        ASSERT_TRUE(Drawn(10, 88, 120, 40)) << "no Layers button";
        PressLogged(70, 108, "[Layers]");
    }
    // The colour page opened from the 3D page's layers, after its run into the 3D page's new
    // clip: the page with the words, then back through the layers and the 3D page to the end.
    void ExpectProcessedFor3DThenLeave(ZinthProcess& z) {
        Settle();
        ExpectPage("app", "colour_processed_for_3d.png");
        PressLogged(1210, 32, "[Return]"); // back to the layers
        Settle();
        PressLogged(1210, 32, "[Back]");
        Settle();
        PressLogged(ExitX, ButtonY, "[Return]");
        PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
    // The page's setup saved by name in the setup directory (Save, the name typed); its file.
    fs::path SaveSetup(const std::string& name) {
        const fs::path setup = home / "colour" / (name + ".correct");
        PressLogged(310, 482, "ColourSave");
        Settle(); // the file list is up
        TypeName(name);
        for (int i = 0; i < 1000 && !fs::exists(setup); i++)
            Pause(10);
        Settle(); // the file written
        return setup;
    }
};

TEST_F(ColourOnScreen, SelectAdjustProcessGivesTheCoresFrames) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1
    const fs::path images = home / "images";

    SelectTheImportedClipOnTheColourPage();

    // The picture: the clip's first frame in the viewer.
    PressLogged(530, 922, "[View]");
    Settle();
    fs::path shot = CaptureFile();
    fs::path golden = testsupport::SourceDir() / "app/testdata/colour_page.png";
    if (std::getenv("ZINTH_WRITE_GOLDEN"))
        fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
    std::string differing = Shell("/usr/bin/compare -metric AE -fuzz 10% " + golden.string() + " " +
                                  shot.string() + " null: 2>&1");
    EXPECT_LE(std::atof(differing.c_str()), 0.005 * 1280 * 1023) << differing;
    PressLogged(1210, 32, "[Controls]");

    // The master gain typed on the keypad: 130.
    PressLogged(120, 822, "[Gain 100.0]");
    Settle(); // the keypad is up
    ClickEach({{KeyX[0], KeyY[2]}, {KeyX[2], KeyY[2]}, {KeyX[0], KeyY[3]}, {EnterX, EnterY}});
    // The luma histogram's black point dragged from the left end of its input row.
    const size_t histogram = Count("ColourHistogram");
    Xdotool(Move(626, 568) + " mousedown 1 seen" + Move(650, 568) + " seen" + Move(680, 568) +
            " seen mouseup 1");
    ASSERT_TRUE(WaitForCount("ColourHistogram", 5, histogram + 1)) << Log();
    Settle();

    // The setup saved in the setup directory; Process.
    const fs::path setup = SaveSetup("road");
    ASSERT_TRUE(fs::exists(setup)) << Log();
    // Process once (a press repeated while it runs would make another clip).
    Press(230, 922);
    ASSERT_TRUE(WaitForCount("[Process]", 30)) << Log();
    Settle(); // the new clip is made

    // The colour swatch opens the picker: the strip at half height gives a mid grey, the disc's
    // right edge pure red at that lightness; OK ends the pick and the page reports the colour.
    Press(1225, 817);
    ASSERT_TRUE(WaitForCount("ColourSwatch", 5)) << Log();
    PickRedOnThePicker();
    PressLogged(960, 322, "ColorPickerOK");
    ASSERT_TRUE(WaitForCount("COLOUR     : red ", 5)) << Log();
    {
        const std::string log = Log();
        int r = -1, g = -1, b = -1;
        std::sscanf(log.c_str() + log.rfind("COLOUR     : red "),
                    "COLOUR     : red %d, green %d, blue %d", &r, &g, &b);
        EXPECT_GT(r, 200);
        EXPECT_LT(g, 60);
        EXPECT_LT(b, 60);
    }
    PressLogged(1210, 32, "ColourEnd");
    PressLogged(1210, 32, "[Return]");

    // The new clip (centred on reel 1 after processing) exported from the Images page.
    ExportCentredClip("road");

    // The core's correction of each imported frame with the saved setup.
    ClrSetDepth(8, W);
    IP_FrameWidth = W;
    IP_FrameHeight = H;
    IP_FramePixelSize = W * H;
    CorrRecord* record = CorrAllocate("road");
    ASSERT_NE(ColourIndirectLoadSetup(setup.c_str(), record), 0);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(record->tone[CORR_MASTER][CORR_GAIN][CORR_ALL]), 130);
    EXPECT_GT(ChGetCurrentValue(record->hist[CORR_ALL][CORR_MIN_IN]), 5)
        << "the histogram drag set the black point";
    std::vector<uint8_t> expected(size_t(W) * H * 3);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        const fs::path out = images / ("road.000" + n + ".sgi");
        ASSERT_TRUE(fs::exists(out)) << out << "\n" << Log();
        std::vector<uint8_t> in = Pixels(images / ("shot_000" + n + ".sgi")), got = Pixels(out);
        ASSERT_EQ(in.size(), expected.size());
        ASSERT_EQ(got.size(), expected.size());
        ASSERT_EQ(
            ColourIndirectProcessBuffer(record, in.data(), nullptr, nullptr, expected.data(), i),
            1);
        EXPECT_TRUE(got == expected) << "frame " << i << " differs from the core's";
        EXPECT_FALSE(got == in) << "nothing was corrected";
    }
    CorrDispose(&record);

    PressLogged(1210, 32, "[Return]");
    PressLogged(1210, 32, "[Exit]");
    Press(1080, 32);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
}

// The page's other pages as an operator reaches them: Settings (a switch pressed there reaches the
// record, as the log says) and back, the viewer page's split view, and Return.
TEST_F(ColourOnScreen, SettingsAndSplitViewOpenFromThePage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 512, "[Colour]");
    PressLogged(690, 922, "[Settings]");
    PressLogged(85, 902, "[Negative]");
    EXPECT_EQ(Count("ColourNegative(ON)"), 1u) << "a switch flips once per press";
    EXPECT_EQ(Count("ColourNegative(OFF)"), 0u);
    PressLogged(85, 802, "[Less red]");
    PressLogged(1210, 32, "[Controls]");
    PressLogged(530, 922, "[View]");
    PressLogged(680, 282, "[Split]");
    PressLogged(1210, 32, "[Controls]");
    PressLogged(1210, 32, "ColourEnd");
    EXPECT_TRUE(z.running()) << z.err();
}

// The channel editor and the update mode as an operator uses them: the gain keyed 130 at the
// first frame and 70 at the last; with Update off, going back to the first frame keeps 70 on the
// page (the gain row says so when pressed) and Enter keys it there; on the Channels page a press
// on a value's name in the edit area picks it and Set key keys it at the current frame. The
// saved setup holds those keys.
TEST_F(ColourOnScreen, TheChannelEditorAndUpdateModeKeyWhatThePageShows) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    SelectTheImportedClipOnTheColourPage();

    auto type = [&](std::initializer_list<std::pair<int, int>> keys) {
        std::vector<std::pair<int, int>> points;
        for (auto [x, y] : keys)
            points.push_back({KeyX[x], KeyY[y]});
        points.push_back({EnterX, EnterY});
        ClickEach(points);
    };
    PressLogged(120, 822, "[Gain 100.0]");
    type({{0, 2}, {2, 2}, {0, 3}}); // 130 at frame 1
    PressLogged(546, 672, "[>|]");
    PressLogged(120, 822, "[Gain 130.0]");
    type({{0, 0}, {0, 3}}); // 70 at frame 3
    PressLogged(546, 582, "ColourUpdateMode(OFF)");
    PressLogged(66, 672, "[|<]");
    PressLogged(120, 822, "[Gain 70.0]"); // kept: with Update on it would be 130
    Xdotool(Move(EnterX, EnterY) + " click 1");
    Settle();
    PressLogged(546, 582, "ColourUpdateMode(ON)");

    // The Channels page: the edit area shows the master group; a press on the name of its
    // saturation picks it, Set key keys it at frame 1.
    PressLogged(535, 532, "[Channels]");
    Settle();
    const fs::path shot = CaptureFile();
    if (const char* keep = std::getenv("ZINTH_KEEP_CAPTURE"))
        fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
    const size_t edits = Count("ColourChEdit");
    Press(SaturationX, SaturationY);
    ASSERT_TRUE(WaitForCount("ColourChEdit", 5, edits + 1)) << Log();
    PressLogged(280, 390, "[Set key]");
    PressLogged(1210, 32, "[Controls]");

    const fs::path setup = SaveSetup("keys");
    ASSERT_TRUE(fs::exists(setup)) << Log();

    ClrSetDepth(8, W);
    CorrRecord* record = CorrAllocate("keys");
    ASSERT_NE(ColourIndirectLoadSetup(setup.c_str(), record), 0);
    Channel* gain = record->tone[CORR_MASTER][CORR_GAIN][CORR_ALL];
    ASSERT_EQ(gain->keys.size(), 2u);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(gain, 1), 70) << "keyed with what the page showed";
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(gain, 3), 70);
    Channel* saturation = record->saturation[CORR_MASTER];
    ASSERT_EQ(saturation->keys.size(), 1u) << "the editor's Set key";
    EXPECT_FLOAT_EQ(saturation->keys[0].frame, 1);
    EXPECT_TRUE(record->saturation[CORR_SHADOWS]->keys.empty());
    CorrDispose(&record);

    PressLogged(1210, 32, "ColourEnd");
    PressLogged(1210, 32, "[Return]");
    PressLogged(1210, 32, "[Exit]");
    Press(1080, 32);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
}

} // namespace

// Cor back on the 3D page's layers opens this page on the composite's back; Process there
// corrects the frames for that page and ends, as every process does, with what it did on the
// message line and in the log, not on the progress line of its last frame.
TEST_F(ColourOnScreen, AProcessForTheCallingPageEndsWithWhatItDid) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenTheLayersOfThe3DPage());
    ASSERT_TRUE(Drawn(1095, 860, 150, 40)) << "no Cor back button";
    PressLogged(1170, 880, "[Cor back]");
    Settle();
    ASSERT_TRUE(Drawn(155, 902, 150, 40)) << "no Process button";
    PressLogged(230, 922, "[Process]");
    // The frames went into the 3D page's new clip: the words name it.
    EXPECT_TRUE(screentest::WaitFor(home / ".log",
                                    "COLOUR : 3 frames processed into clip shot_3d on reel 1", 30))
        << Log();
    ExpectProcessedFor3DThenLeave(z);
}

// The press on Process acts when it goes down and the run is over before it lifts: held on, it
// is not the operator stopping the run. Here it is made while the 3D page's Load back still
// waits for its clip on the reels (the press is taken inside that wait): the run ends as every
// run does, with all its frames in the 3D page's new clip, not as stopped at its first frame.
TEST_F(ColourOnScreen, TheProcessPressHeldOnDoesNotStopTheRun) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenTheLayersOfThe3DPage());
    ASSERT_TRUE(Drawn(165, 860, 150, 40)) << "no Load back button";
    PressLogged(240, 880, "[Load back]"); // its pick waits on the reels
    ASSERT_TRUE(Drawn(1095, 860, 150, 40)) << "no Cor back button";
    PressLogged(1170, 880, "[Cor back]");
    Settle();
    ASSERT_TRUE(Drawn(155, 902, 150, 40)) << "no Process button";
    const size_t presses = Count("[Process]");
    Xdotool(Move(230, 922) + " mousedown 1");
    // Held until the run has said how it ended.
    const bool ended = WaitUntil(
        [&] {
            const std::string log = Log();
            return log.find("COLOUR : 3 frames processed") != std::string::npos ||
                   log.find("COLOUR : Stopped") != std::string::npos;
        },
        30);
    Xdotool("mouseup 1");
    ASSERT_TRUE(ended) << Log();
    EXPECT_EQ(Count("[Process]"), presses + 1) << Log();
    EXPECT_EQ(Count("COLOUR : 3 frames processed into clip shot_3d on reel 1"), 1u) << Log();
    EXPECT_EQ(Count("COLOUR : Stopped"), 0u) << Log();
    ExpectProcessedFor3DThenLeave(z);
}
