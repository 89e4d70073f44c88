// The Stabilizer page in the running program, driven with XTest as an operator would: a sequence
// is imported onto reel 1, the page opens from the Effects page, Select picks the clip and a
// destination after it on the reel, Auto tracks the first tracker through the clip and writes a
// new clip of as many frames, the View page shows the picture with the tracker's boxes and path
// (compared with its golden picture), a Control drag widens the reference box from a corner handle
// and an Alt drag in the result moves the offset, and the new clip exported from the Images page
// starts with the imported first frame unchanged (the reference frame moves by nothing).
//
// In composite mode Select picks front, back and matte (here the same clip) and the destination;
// Auto writes the front moved with the back over it; the View page shows back, matte and result,
// Play plays the new clip and comes back; the Channels page shows the trackers' channels in the
// editor.
//
// Auto against the engine without the page: a clip moving by known fractions of a pixel, tracked
// and stabilised with oversampling on the page; the frames the run wrote, read back from the
// framestore with fsvol, equal byte for byte what the engine renders in this test from the same
// frames with the setup the page saved before the run.
//
// Before any clip is picked the page's tracker has nothing to track: the tolerance typed on the
// keypad is kept and the program goes on.
//
// The golden pictures testdata/stabilizer_*.png are these tests' own captures, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include "tracker/stabanalysis.h"
#include "tracker/stabfile.h"
#include "tracker/stabrender.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using screentest::ButtonY;
using screentest::ExitX;
using screentest::KeyX;
using screentest::KeyY;

class StabilizerOnScreen : public screentest::ProgramOnScreen {
protected:
    // The framestore frames of the clip a log line names ("STABILIZER : new clip of ...").
    std::vector<int> ClipFrames(const std::string& role) {
        const std::string log = Log();
        const std::regex line("STABILIZER : " + role + " clip of [0-9]+ frames:([ 0-9]+)");
        std::vector<int> frames;
        std::smatch m;
        for (auto i = std::sregex_iterator(log.begin(), log.end(), line);
             i != std::sregex_iterator(); ++i)
            m = *i; // the last one
        if (m.empty()) return frames;
        std::istringstream in(m[1].str());
        for (int f; in >> f;)
            frames.push_back(f);
        return frames;
    }
    // From the Main page: a sequence of n frames imported (moving as ImportSequence takes it),
    // the Stabilizer page opened from the Effects page, the clip and a destination after it
    // picked with Select.
    void OpenOnSequence(int n, std::string (*moving)(int frame)) {
        ImportSequence(n, moving);
        PressLogged(ExitX, ButtonY, "[Return]");
        OpenPage();
        PressLogged(80, 922, "[Select]");
        Press(640, 265);  // the clip
        Press(1150, 265); // the destination after it
        ASSERT_TRUE(
            WaitForCount("STABILIZER : tracked clip of " + std::to_string(n) + " frames:", 20))
            << Log();
        Settle();
    }
    // From the Main page: the Stabilizer page, opened from the Effects page.
    void OpenPage() {
        PressLogged(330, 892, "[Effects]");
        PressLogged(480, 512, "[Stabilizer]");
        Settle();
    }
    // Same pressed: the message line asks for the destination, and the page enters nothing (it
    // has logged `entered` tracked clips) until the destination is picked.
    void PressSameAndSeeItAsk(size_t entered) {
        const screentest::Shot before = Capture();
        PressLogged(230, 922, "[Same]");
        EXPECT_TRUE(WaitUntil([&] { return Differ(before, Capture(), "740x40+12+971"); }))
            << "the message line asks for the destination";
        EXPECT_EQ(Count("STABILIZER : tracked clip of 3 frames:"), entered) << Log();
    }
    // From the page: to the Effects page, to the Main page, Exit and Confirm.
    void ReturnAndExit(ZinthProcess& z) {
        PressLogged(ExitX, ButtonY, "[Return]");
        PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
    // One stored frame as the program holds it, read by fsvol while the program runs.
    std::vector<uint8_t> StoredFrame(int frame) {
        const fs::path raw = home / ("frame" + std::to_string(frame) + ".raw");
        std::string command = "cd " + home.path().string() + " && env";
        for (const std::string& e : env)
            command += " '" + e + "'";
        int status = 0;
        Shell(command + " " + (testsupport::BinDir() / "fsvol").string() + " read " +
                  (home / "framestore.vol").string() + " 0 " + std::to_string(frame) + " " +
                  raw.string() + " 2>&1",
              &status);
        if (status != 0) return {};
        const std::string bytes = testsupport::ReadFile(raw);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(StabilizerOnScreen, SelectAutoViewAndExport) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1

    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 490, 300, 44)) << "the Stabilizer button";
    PressLogged(480, 512, "[Stabilizer]");
    Settle();
    ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "Select is on the page";
    PressLogged(80, 922, "[Select]");
    Press(640, 265);  // the clip
    Press(1150, 265); // the destination after it
    Settle();         // the clip is on the page

    // Auto: the first tracker through the three frames, each written into the new clip.
    PressLogged(380, 922, "[Auto]");
    ASSERT_TRUE(WaitForCount("STABILIZER : 3 frames written", 30))
        << Log() << z.out() << z.err()
        << (fs::exists(home / ".messagelog") ? testsupport::ReadFile(home / ".messagelog") : "");
    Settle();

    // The picture with the reference box (solid) and the search box (dashed) in red with their
    // handles, and the path through the tracked points of the three frames.
    PressLogged(1130, 922, "[View]");
    Settle();
    ASSERT_TRUE(Drawn(1060, 260, 140, 44)) << "Path is on the page";
    PressLogged(1130, 282, "[Path]");
    Settle();
    ExpectPage("app", "stabilizer_view.png");

    // On the front, Control and a drag from the reference box's top right handle widens it about
    // its centre; in the result, Alt and a drag moves the tracker's offset.
    PressLogged(80, 282, "[Front]");
    Settle();
    DragShown({{650, 678}, {656, 684}, {662, 690}}, {"ctrl"});
    ASSERT_TRUE(WaitForCount("STABILIZER : tracker 1 box at 360.00, 288.00, half sizes", 20))
        << Log();
    EXPECT_EQ(Log().find("STABILIZER : tracker 1 box at 360.00, 288.00, half sizes 10, 10"),
              std::string::npos)
        << Log();
    ASSERT_NE(Log().find("STABILIZER : tracker 1 box at 360.00, 288.00, half sizes 22, 22"),
              std::string::npos)
        << Log();
    // A drag from inside the widened box moves it; one from its right side's middle with P
    // held widens it keeping its square, without P only its width changes.
    DragShown({{640, 668}, {646, 668}, {652, 668}}, {"ctrl"});
    ASSERT_TRUE(WaitForCount("STABILIZER : tracker 1 box at 372.00, 288.00, half sizes 22, 22", 20))
        << Log();
    DragShown({{675, 668}, {681, 668}, {687, 668}}, {"ctrl", "p"});
    ASSERT_TRUE(WaitForCount("STABILIZER : tracker 1 box at 372.00, 288.00, half sizes 34, 34", 20))
        << Log();
    DragShown({{687, 668}, {693, 668}}, {"ctrl"});
    ASSERT_TRUE(WaitForCount("STABILIZER : tracker 1 box at 372.00, 288.00, half sizes 40, 34", 20))
        << Log();
    PressLogged(530, 282, "[Result]");
    Settle();
    DragShown({{500, 600}, {510, 600}, {520, 600}}, {"alt"});
    ASSERT_TRUE(WaitForCount("STABILIZER : tracker 1 offset ", 20)) << Log();
    EXPECT_EQ(Log().find("STABILIZER : tracker 1 offset 0.00, 0.00"), std::string::npos) << Log();
    PressLogged(1210, 32, "[Controls]");
    PressLogged(1210, 32, "[Return]"); // leaves the page: to the Effects page
    PressLogged(1210, 32, "[Return]"); // to the Main page

    // The new clip (centred on reel 1) exported from the Images page.
    PressLogged(200, 792, "[Images]");
    PressLogged(320, 466, "[Clip]");
    Press(320, 792);
    Press(640, 895);
    ASSERT_TRUE(WaitForCount("[Export]", 10)) << Log();
    TypeName("steady");
    ASSERT_TRUE(WaitForCount(" exported", 20)) << Log();
    Settle();
    const fs::path images = home / "images";
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(fs::exists(images / ("steady.000" + std::to_string(i) + ".sgi"))) << i;
    EXPECT_EQ(Pixels(images / "steady.0001.sgi"), Pixels(images / "shot_0001.sgi"));
    EXPECT_NE(Pixels(images / "steady.0002.sgi"), Pixels(images / "shot_0001.sgi"));

    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

TEST_F(StabilizerOnScreen, AutoWritesWhatTheEngineRendersWithoutThePage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    // One picture moved 4.3 pixels right and 3.45 down from frame to frame (a whole roll and a
    // resampled fraction, every frame resampled alike).
    ASSERT_NO_FATAL_FAILURE(OpenOnSequence(3, [](int frame) {
        static std::string geometry;
        const int k = frame - 1;
        char fraction[64];
        std::snprintf(fraction, sizeof fraction, "%.2f,%.2f", 0.3 * k, 0.45 * k);
        geometry = "+" + std::to_string(4 * k) + "+" + std::to_string(3 * k) +
                   " -virtual-pixel tile -distort SRT '0,0 1 0 " + fraction + "'";
        return geometry;
    }));
    ASSERT_TRUE(Drawn(460, 850, 140, 44)) << "Oversampling is on the page";
    PressLogged(530, 872, "[Oversampling]");
    // The setup the run starts from, saved under a name typed into the file list.
    ASSERT_TRUE(Drawn(430, 540, 410, 44)) << "Save is on the page";
    PressLogged(635, 562, "[Save");
    Settle();
    TypeName("before");
    const fs::path setup = home / "stabilizer" / "before.stabilizer";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(setup); }, 20)) << Log();
    Settle();

    PressLogged(380, 922, "[Auto]");
    ASSERT_TRUE(WaitForCount("STABILIZER : 3 frames written", 30)) << Log() << z.out() << z.err();
    const std::vector<int> tracked = ClipFrames("tracked"), written = ClipFrames("new");
    ASSERT_EQ(tracked.size(), 3u) << Log();
    ASSERT_EQ(written.size(), 3u) << Log();

    // The engine alone, on the page's carve-up of 720 x 576 frame buffers, with the saved setup.
    constexpr int W = 720, H = 576;
    StabEnv headless(8, W, H);
    const unsigned S = W * H * 4;
    StabRig rig(headless, 4, 10 * S / sizeof(rgbcomplex_t), 3 * S);
    StabClip clip;
    for (int no : tracked) {
        clip.frames.push_back(StoredFrame(no));
        ASSERT_EQ(clip.frames.back().size(), headless.FrameBytes()) << "framestore frame " << no;
    }
    ASSERT_TRUE(rig.Stabilise(&clip, 1, 3));
    ASSERT_EQ(stabLoadSetupFile(rig.e, setup.c_str()), 0) << stabFileError();
    ASSERT_EQ(rig.e->oversampling, 1);
    const int t = rig.e->currentTracker;
    for (int f = 1; f <= 3; ++f) {
        stabTrackFrame(rig.e, t, f);
        StabilizerRenderResult(rig.e, t, f);
        const std::vector<uint8_t> stored = StoredFrame(written[size_t(f - 1)]);
        ASSERT_EQ(stored.size(), headless.FrameBytes()) << f;
        size_t differ = 0;
        const auto* want = static_cast<const uint8_t*>(rig.e->workBuffer);
        for (size_t i = 0; i < stored.size(); ++i)
            differ += stored[i] != want[i];
        EXPECT_EQ(differ, 0u) << "frame " << f;
    }
    // The run followed the clip's motion: the last frame's shift is about the two moves back.
    float dx = 0, dy = 0;
    StabilizerModeShift(rig.e, t, 3, 0, &dx, &dy);
    EXPECT_NEAR(std::abs(dx), 2 * 4.3, 0.1) << dx;
    EXPECT_NEAR(std::abs(dy), 2 * 3.45, 0.1) << dy;
    ReturnAndExit(z);
}

// A pen press while Auto writes stops the run after the frame in hand: the new clip keeps the
// frames written, each a frame of its own, and the page says why it stopped.
TEST_F(StabilizerOnScreen, APenPressStopsAutoKeepingTheFramesWritten) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    constexpr int N = 9; // the most the sequence import names
    ASSERT_NO_FATAL_FAILURE(OpenOnSequence(N, [](int frame) {
        static std::string geometry;
        geometry = "+" + std::to_string(frame - 1) + "-" + std::to_string(frame - 1);
        return geometry;
    }));
    PressLogged(530, 872, "[Oversampling]"); // the slower filter: the run lasts a while longer
    PressLogged(380, 922, "[Auto]");
    ASSERT_TRUE(WaitForCount("STABILIZER : frame 3 written", 30)) << Log();
    // The pen goes down on the message line and stays down until the run has seen it.
    Xdotool(Move(300, 32) + " mousedown 1");
    const bool stopped = WaitForCount("STABILIZER : stopped by the pen after ", 20);
    Xdotool(" mouseup 1");
    ASSERT_TRUE(stopped) << Log();
    // The page says why once the stop has come back out of the run.
    EXPECT_TRUE(WaitForCount("Processing interrupted by the pen", 10)) << Log();
    const std::string log = Log();
    const std::string head = "STABILIZER : stopped by the pen after ";
    const int kept = std::atoi(log.c_str() + log.find(head) + head.size());
    EXPECT_GE(kept, 3);
    EXPECT_LT(kept, N);
    EXPECT_EQ(Count("STABILIZER : frame "), size_t(kept)) << log;
    EXPECT_NE(log.find("Processing interrupted by the pen"), std::string::npos) << log;
    const std::vector<int> written = ClipFrames("new");
    EXPECT_EQ(written.size(), size_t(kept)) << log;
    const std::vector<int> tracked = ClipFrames("tracked");
    for (int no : written) {
        EXPECT_NE(no, 8) << "an entry left on the black frame";
        EXPECT_EQ(std::count(written.begin(), written.end(), no), 1) << no;
        EXPECT_EQ(std::count(tracked.begin(), tracked.end(), no), 0) << no;
    }
    Settle();
    ReturnAndExit(z);
}

TEST_F(StabilizerOnScreen, CompositeModeAndChannels) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1

    PressLogged(330, 892, "[Effects]");
    PressLogged(480, 512, "[Stabilizer]");
    Settle();
    ASSERT_TRUE(Drawn(160, 850, 140, 44)) << "Composite is on the page";
    PressLogged(230, 872, "[Composite]");
    PressLogged(80, 922, "[Select]");
    Press(640, 265);  // front
    Press(640, 265);  // back
    Press(640, 265);  // matte
    Press(1150, 265); // the destination after it
    Settle();

    PressLogged(380, 922, "[Auto]");
    ASSERT_TRUE(WaitForCount("STABILIZER : 3 frames written", 30)) << Log() << z.out() << z.err();
    Settle();

    // The back and the matte read from their clips, then the result over the back.
    PressLogged(1130, 922, "[View]");
    Settle();
    PressLogged(230, 282, "[Back]");
    PressLogged(380, 282, "[Matte]");
    PressLogged(530, 282, "[Result]");
    Settle();
    ExpectPage("app", "stabilizer_composite.png");
    // Play plays the clip just written and returns to the page.
    ASSERT_TRUE(Drawn(1090, 200, 112, 44)) << "Play is on the page";
    PressLogged(1146, 222, "[Play]");
    Settle();
    PressLogged(1210, 32, "[Return]"); // the player's end
    Settle();
    ASSERT_TRUE(Drawn(460, 260, 140, 44)) << "back on the picture's page";
    // The result read and rendered again over what the player left in the frame buffers: the
    // same picture as before Play, no band of the player's frames in it.
    ExpectPage("app", "stabilizer_composite.png");
    PressLogged(1210, 32, "[Controls]");

    // The trackers' channels in the editor, then back to the controls.
    ASSERT_TRUE(Drawn(610, 440, 140, 44)) << "Channels is on the page";
    PressLogged(680, 462, "[Channels]");
    Settle();
    ExpectPage("app", "stabilizer_channels.png");
    PressLogged(1210, 32, "[Controls]");
    Settle();
    ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "back on the controls";

    PressLogged(1210, 32, "[Return]"); // leaves the page: to the Effects page
    PressLogged(1210, 32, "[Return]"); // to the Main page
    PressLogged(1210, 32, "[Exit]");
    Press(1080, 32);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
}

TEST_F(StabilizerOnScreen, ToleranceBeforeAnyClipIsKept) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(480, 512, "[Stabilizer]");
    Settle();
    ASSERT_TRUE(Drawn(310, 850, 140, 44)) << "Tolerance is on the page";
    // Each press on the value re-tests the current tracker's match at the current frame.
    PressLogged(380, 872, "[Tolerance 50]");
    Settle(); // the keypad is up
    Xdotool(" type --delay 4 20");
    Xdotool(" key Return");
    Settle();
    PressLogged(380, 872, "[Tolerance 20]");
    Settle();
    Xdotool(" key Return");
    Settle();
    ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "Select is still on the page";
    ReturnAndExit(z);
}

// While Select waits for the destination, a value pressed opens its keypad as it does at any
// other time: the keypad is drawn with the prompt still said, takes the digits typed, and the
// pick goes on to the destination pressed after it.
TEST_F(StabilizerOnScreen, AValuePressedWhileTheDestinationIsAwaitedTakesItsKeypad) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1
    OpenPage();
    PressLogged(80, 922, "[Select]");
    Press(640, 265); // the clip; the destination is awaited
    ASSERT_TRUE(Drawn(310, 850, 140, 44)) << "Tolerance is on the page";
    PressLogged(380, 872, "[Tolerance 50]");
    // The keypad's 0 and Enter, where the page has nothing of its own.
    ASSERT_TRUE(Drawn(KeyX[0] - 42, KeyY[3] - 26, 84, 52)) << "the keypad's key 0";
    ASSERT_TRUE(Drawn(1218 - 42, 404 - 26, 84, 52)) << "the keypad's Enter";
    ExpectPage("app", "stabilizer_pick_keypad.png");
    Xdotool(" type --delay 4 20");
    Xdotool(" key Return");
    Settle();
    Press(1150, 265); // the destination after the clip
    ASSERT_TRUE(WaitForCount("STABILIZER : tracked clip of 3 frames:", 20)) << Log();
    Settle();
    PressLogged(380, 872, "[Tolerance 20]");
    Settle();
    Xdotool(" key Return");
    Settle();
    ReturnAndExit(z);
}

// Same gives back the clip last tracked and asks for a destination of its own: Auto then writes
// a second clip there, the first one stays where it was written.
TEST_F(StabilizerOnScreen, SameAsksForTheDestinationOfItsOwnClip) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    OpenOnSequence(3, nullptr);
    PressLogged(380, 922, "[Auto]");
    ASSERT_TRUE(WaitForCount("STABILIZER : 3 frames written", 30)) << Log();
    Settle();
    const size_t tracked = Count("STABILIZER : tracked clip of 3 frames:");
    PressSameAndSeeItAsk(tracked);
    ExpectPage("app", "stabilizer_same_pick.png");
    Press(640, 165); // the empty reel below
    ASSERT_TRUE(WaitForCount("STABILIZER : tracked clip of 3 frames:", 20, tracked + 1)) << Log();
    Settle();
    PressLogged(380, 922, "[Auto]");
    ASSERT_TRUE(WaitForCount("STABILIZER : 3 frames written", 30, 2)) << Log();
    Settle();
    ExpectPage("app", "stabilizer_same.png");
    ReturnAndExit(z);
}

// With only the composite mode's clips chosen, Same in the stabilise mode tracks that choice's
// front and still asks for a destination of its own.
TEST_F(StabilizerOnScreen, SameInTheStabiliseModeTakesTheCompositeChoice) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1
    OpenPage();
    PressLogged(230, 872, "[Composite]");
    PressLogged(80, 922, "[Select]");
    for (int role = 0; role < 3; ++role)
        Press(640, 265); // front, back and matte: the clip
    Press(1150, 265);    // the destination after it
    ASSERT_TRUE(WaitForCount("STABILIZER : tracked clip of 3 frames:", 20)) << Log();
    Settle();
    PressLogged(80, 872, "[Stabilise]");
    PressSameAndSeeItAsk(1);
    Press(640, 165); // the empty reel below
    ASSERT_TRUE(WaitForCount("STABILIZER : tracked clip of 3 frames:", 20, 2)) << Log();
    Settle();
    PressLogged(380, 922, "[Auto]");
    ASSERT_TRUE(WaitForCount("STABILIZER : 3 frames processed into clip shot_stab on reel 2", 30))
        << Log();
    ReturnAndExit(z);
}

} // namespace
