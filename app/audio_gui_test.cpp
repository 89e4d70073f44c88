// The Audio page in the running program, driven with XTest: a clip of SMPTE bars with a 1 kHz
// tone made on the Processing page, then Main, Effects, Editing, Audio; Select picks the clip on
// the first reel and the page shows its track (the waveforms of both channels, the meters, the
// timecodes; golden); each press of the timeline's step plays a frame into the local device, here a
// file PCM over ALSA's null device that keeps every byte; Return leaves the page without asking, as
// nothing new was made.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace screentest;
namespace fs = std::filesystem;

class AudioOnScreen : public ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        // What the page records comes from a file: four seconds of a 440 Hz tone.
        WriteToneInput();
        SoundDeviceOnFiles();
    }
    // Main, Effects, Editing, Audio, and Select with the clip on the first reel.
    void SelectOnTheAudioPage() {
        SelectTheFirstReelsClipOnTheAudioPage();
        ASSERT_TRUE(WaitFor(home / ".log", "SMPTE bars 100", 10)) << Log();
        Settle();
    }
    std::vector<int16_t> Played() {
        const std::string bytes = testsupport::ReadFile(home / "played.raw");
        std::vector<int16_t> s(bytes.size() / 2);
        if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
        return s;
    }
};

TEST_F(AudioOnScreen, SelectShowsTheClipsTrackAndEachStepPlaysAFrame) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    MakeBarsWithTone();
    SelectOnTheAudioPage();
    ExpectPage("app", "audio_page.png");

    // A step on from frame 3 plays the frame left: one frame of the 1 kHz tone, 1920 pairs,
    // whose left channel crosses zero twice a millisecond. The file device writes what it was
    // given by the time the program has closed its port, at the end.
    TypeValue(710, 822, "[Frame 0]", "3");
    ASSERT_TRUE(Drawn(190, 320, 56, 40)) << "the step forward";
    PressLogged(218, 340, "[>]");
    Settle();
    ExpectPage("app", "audio_stepped.png");
    // The same step pressed again, nothing else between: taken as a press of its own, it plays
    // the next frame. The log folds the repeated line until another comes, so the press is not
    // waited for in the log (a press made again until logged would step on) but by the program
    // coming to rest; the frames played say how many steps were taken.
    Press(218, 340);
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    ASSERT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
    const std::vector<int16_t> s = Played();
    ASSERT_EQ(s.size(), 2 * 3840u) << "a frame a step, and nothing else played";
    int crossings = 0, peak = 0;
    for (size_t i = 2; i < s.size(); i += 2) {
        crossings += (s[i] >= 0) != (s[i - 2] >= 0);
        peak = std::max(peak, std::abs(int(s[i])));
    }
    EXPECT_NEAR(crossings, 160, 4);
    EXPECT_GT(peak, 1000) << "the tone at the page's output level";
}

TEST_F(AudioOnScreen, RecordTakesTheInputAndConfirmMakesItTheClipsTrack) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    MakeBarsWithTone();
    SelectOnTheAudioPage();
    // Five frames from the line input, then Return: the page asks before the clip's tone track
    // is replaced, and Confirm replaces it.
    TypeValue(110, 822, "[Rec. frames 10]", "5");
    ASSERT_TRUE(Drawn(760, 850, 140, 44)) << "Record";
    PressLogged(830, 872, "[Record]");
    Settle();
    ExpectPage("app", "audio_recording.png");
    // Return waits for the answer inside the press; Confirm gives it.
    Press(ExitX, ButtonY);
    Press(ConfirmX, ButtonY);
    ASSERT_TRUE(WaitFor(home / ".log", "Editing", 10)) << Log();
    Settle();
    // Back on the page, the clip's track is the recording: its label, five frames of the
    // 440 Hz input in the waveforms.
    PressLogged(830, 672, "[Audio]");
    Settle();
    PressLogged(80, 922, "[Select]");
    Press(640, 265);
    Settle();
    TypeValue(710, 822, "[Frame 0]", "3");
    ExpectPage("app", "audio_recorded.png");
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
}

// The Play page opened from Main on the clip with the tone, played in a loop: its meter panel and
// both play displays show the sound while it plays, and the meters fall back once it stops.
TEST_F(AudioOnScreen, ThePlayPagesMetersAndPlayDisplaysFollowTheSound) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    MakeBarsWithTone();
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(200, 892, "[Play]");
    Settle();
    // Crops (origin top left) of the meter panel and the two play displays.
    auto crop = [&](int x, int y, int w, int h) {
        return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
               std::to_string((screenHeight - 2) - (y + h - 1));
    };
    const std::string meters = crop(1120, 62, 150, 212), left = crop(10, 62, 420, 100),
                      right = crop(440, 62, 420, 100);
    ASSERT_TRUE(Drawn(1120, 62, 150, 212)) << "the meter panel";
    const Shot resting = Capture();
    PressLogged(925, 252, "[Loop]");
    Press(665, 252); // Play: the loop goes on until the next press
    EXPECT_TRUE(WaitUntil([&] { return Differ(resting, Capture(), meters); }))
        << "the meters stayed as they were";
    // The displays show the frame played: they move on from the first frame's cells.
    for (const auto& [region, what] : {std::pair{left, "left"}, std::pair{right, "right"}}) {
        const std::string& shown = region;
        EXPECT_TRUE(WaitUntil([&] { return Differ(resting, Capture(), shown); }))
            << "the " << what << " play display stayed at the first frame";
    }
    Press(425, 252); // the press stops the loop
    EXPECT_TRUE(WaitUntil([&] { return !Differ(resting, Capture(), meters); }))
        << "the meters fall back to nothing once play stops";
    PressLogged(ExitX, ButtonY, "EndPlay");
    ExitFromMain(z);
}

// The Editing page's Copy in Audio mode gives a second clip, made without a tone, the first
// clip's track: picked on the Audio page, the second clip shows the 1 kHz tone's waveforms.
TEST_F(AudioOnScreen, CopyInAudioModeGivesAnotherClipTheTrack) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    MakeBarsWithTone();
    // The same bars without a tone, after the first clip.
    PressLogged(480, 562, "[Processing]");
    Settle();
    for (const char* title : {"[10 kHz]", "[No tone]"})
        PressLogged(585, 672, title);
    Press(85, 672);
    Press(1150, 265);
    ASSERT_TRUE(WaitForCount("COLOR FRAME : 10 frames processed into clip SMPTE bars 100", 30, 2))
        << Log();
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(160, 562, "[Editing]");
    Settle();
    // Copy's mode picked from its list.
    PickFrom("CopyMode", "Audio");
    ASSERT_TRUE(Drawn(10, 800, 140, 44)) << "Copy";
    PressLogged(80, 822, "[Copy]");
    // On this page's reel the first clip's frames, then the second's: the front clip's track
    // goes to the back one.
    Press(300, 376);
    Settle();
    Press(900, 376);
    Settle();
    Press(640, 480); // nowhere: no next front clip
    Settle();
    PressLogged(830, 672, "[Audio]");
    Settle();
    ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "Select";
    PressLogged(80, 922, "[Select]");
    Press(900, 265); // the second clip's fourth frame on this page's reel
    Settle();
    // The 1 kHz tone's track, its label and window, at the frame picked.
    ExpectPage("app", "audio_copied.png");
    for (int page = 0; page < 3; ++page) // to Editing, Effects, Main
        PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// The page keeps its clip from one visit to the next. The clip erased on the Main page in
// between, a recording made on the next visit and Return: the page asks nothing (it has no clip
// to give the track to) and goes back to the Editing page, where it used to read the erased
// clip's freed record and ask to replace its track.
TEST_F(AudioOnScreen, AClipErasedBetweenTwoVisitsIsNotAskedAbout) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    MakeBarsWithTone();
    SelectOnTheAudioPage();
    for (int page = 0; page < 3; ++page) // to Editing, Effects, Main: nothing made, nothing asked
        PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(85, 182, "[Erase reel]");
    Press(640, 665); // the bars on the first reel
    PressLogged(ConfirmX, ButtonY, "[Confirm]");
    ASSERT_TRUE(WaitUntil([&] { return !Listed().ClipAt(0, 0); })) << "the bars are still there";
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 562, "[Editing]");
    PressLogged(830, 672, "[Audio]");
    Settle();
    TypeValue(110, 822, "[Rec. frames 10]", "5");
    ASSERT_TRUE(Drawn(760, 850, 140, 44)) << "Record";
    PressLogged(830, 872, "[Record]");
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");
    EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Editing"; }))
        << "the page waits for an answer: " << Listed().message;
    EXPECT_FALSE(Listed().confirm);
    for (int page = 0; page < 2; ++page) // to Effects, Main
        PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
