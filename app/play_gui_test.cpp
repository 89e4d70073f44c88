// The play page in the running program, driven with XTest on a screen of its own: a clip of fifty
// different frames played twice plays at the video standard's rate, as the picture's redraws on
// the screen show it (PAL and NTSC); Main → Play plays the clip centred on the reel the operator
// pressed, with Alt the clip the operator picks (the page compared with its golden pictures
// testdata/play_picked.png and play_keypad.png); the rate item opens the keypad and a typed rate
// is taken, and the frame box is logged and shows the frame typed.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace screentest;

// The play page's items: Play, Return, the frame box and the rate item (centres); a part of the
// viewer's picture (crop geometry, origin top left).
constexpr int PlayX = 665, PlayY = 252, StartX = 65, FrameX = 95, FrameY = 192, FpsX = 455,
              FpsY = 192;
const char* const Picture = "60x60+610+360";

class PlayOnScreen : public ProgramOnScreen {
protected:
    // The seconds between the first and the last change of the picture while one press of Play
    // plays the clip through, and how many changes there were. The screen is looked at as fast as
    // the server reports drawing; the play loop ends with the press's line in the log.
    void PlayThrough(std::vector<double>* changes) {
        const size_t before = Count("PlayForwards");
        Shot last = Capture();
        Press(PlayX, PlayY);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const bool ended = Count("PlayForwards") > before;
            const Shot look = session.Look();
            const double t =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (look && Differ(look, last, Picture)) {
                changes->push_back(t);
                last = look;
            }
            if (ended || t > 30) break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    // From the Main page with a clip of 50 frames centred on the first reel: its play rate over
    // two plays, in frames a second: from the middle of the times five pictures took, all
    // through both plays (a picture a loaded machine showed late, which the player does not
    // make up, or a look at the screen made late, moves a few of them but not the middle), and
    // the mean over all the pictures.
    struct Rate {
        double kept = 0, mean = 0;
        size_t fewest = size_t(-1); // the fewest changes a pass saw
    };
    Rate MeasuredRate() {
        Rate r;
        PressLogged(200, 892, "[Play]");
        Settle();
        EXPECT_TRUE(Drawn(PlayX - 55, PlayY - 22, 110, 44)) << "Play";
        constexpr size_t kSpan = 5;
        std::vector<double> spans;
        double seconds = 0;
        size_t intervals = 0;
        for (int pass = 0; pass < 2; ++pass) {
            // Each pass from the first frame (49 changes); Start between them also keeps the two
            // lines of Play apart in the log, which folds a repeated line.
            if (pass) PressLogged(StartX, PlayY, "PlayStart");
            std::vector<double> changes;
            PlayThrough(&changes);
            Settle();
            r.fewest = std::min(r.fewest, changes.size());
            for (size_t i = kSpan; i < changes.size(); ++i)
                spans.push_back(changes[i] - changes[i - kSpan]);
            if (changes.size() > 1) {
                seconds += changes.back() - changes.front();
                intervals += changes.size() - 1;
            }
        }
        PressLogged(ExitX, ButtonY, "EndPlay");
        if (spans.empty()) return r;
        std::nth_element(spans.begin(), spans.begin() + long(spans.size() / 2), spans.end());
        r.kept = kSpan / spans[spans.size() / 2];
        r.mean = double(intervals) / seconds;
        return r;
    }

    // A sequence of n different frames named take_ imported from the Images page onto its second
    // reel (reel 2).
    void ImportTakes(int n) {
        const fs::path images = home / "images";
        std::vector<std::pair<std::string, fs::path>> pictures;
        for (int i = 1; i <= n; ++i)
            pictures.push_back({"-size 720x576 -seed " + std::to_string(40 + i) +
                                    " plasma: -depth 8 -type TrueColor",
                                images / ("take_000" + std::to_string(i) + ".sgi")});
        EXPECT_EQ(ReusePictures(pictures), "");
        const size_t imports = Count("[Import]");
        Press(110, 792);
        Press(640, 260); // the destination: the Images page's second reel, empty
        ASSERT_TRUE(WaitForCount("[Import]", 30, imports + 1)) << Log();
        Settle();
        TypeName("take_0001");
        ASSERT_TRUE(
            WaitForCount(std::to_string(n) + " frames imported into clip take on reel 2", 20))
            << Log();
    }
};

// Fifty frames, each the first picture rolled further.
std::string Rolled(int frame) {
    return "+" + std::to_string(13 * frame) + "+" + std::to_string(7 * frame);
}

struct Standard {
    const char* name;
    double rate;
};

class PlayRateOnScreen : public PlayOnScreen, public testing::WithParamInterface<Standard> {};

TEST_P(PlayRateOnScreen, FiftyFramesPlayedTwiceChangeAtTheStandardsRate) {
    UseStandard(GetParam().name);
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(50, Rolled);
    PressLogged(ExitX, ButtonY, "[Return]");
    // A machine loaded beyond what the player or the looks at the screen keep up with shows
    // pictures late or sees too few of them: such a measure is taken again, at most twice more;
    // a pacing at the wrong rate is wrong every time.
    Rate rate;
    for (int attempt = 0; attempt < 3; ++attempt) {
        rate = MeasuredRate();
        std::printf("%s: played at %.2f frames a second (%.2f with the late pictures), %zu "
                    "changes seen at the fewest\n",
                    GetParam().name, rate.kept, rate.mean, rate.fewest);
        if (rate.fewest >= 45 && std::abs(rate.kept - GetParam().rate) <= 0.5) break;
    }
    EXPECT_GE(rate.fewest, 45u) << GetParam().name;
    EXPECT_NEAR(rate.kept, GetParam().rate, 0.5) << GetParam().name;
    EXPECT_TRUE(z.running()) << z.err();
}

INSTANTIATE_TEST_SUITE_P(Standards, PlayRateOnScreen,
                         testing::Values(Standard{"PAL", 25.0}, Standard{"NTSC", 29.97}),
                         [](const testing::TestParamInfo<Standard>& i) {
                             return std::string(i.param.name);
                         });

// Two clips: shot_ (3 frames) on reel 1 and take_ (5 frames, the last made) on reel 2.
TEST_F(PlayOnScreen, PlayPlaysThePickedOrCentredClipAndTakesATypedRateAndFrame) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(3);
    ImportTakes(5);
    PressLogged(ExitX, ButtonY, "[Return]");

    // Alt with Play: the pick waits on the Main page's reels; shot_ is picked on the first. Alt is
    // let go only once the program waits for the pick: the page reads it as Play opens, which a
    // loaded machine does after the press is logged.
    Xdotool(" keydown Alt_L");
    PressLogged(200, 892, "[Play]");
    Settle();
    Xdotool(" keyup Alt_L");
    ASSERT_TRUE(Drawn(10, 580, 1260, 170)) << "the first reel";
    PressLogged(640, 665, "\tReel");
    Settle();
    ExpectPage("app", "play_picked.png"); // shot_'s first frame, "of 3"
    PressLogged(ExitX, ButtonY, "EndPlay");

    // Alt with Play, then a press on nothing: the pick is given up and the Main page stays.
    Xdotool(" keydown Alt_L");
    PressLogged(200, 892, "[Play]");
    Settle();
    Xdotool(" keyup Alt_L");
    Press(940, 866);
    Settle();

    // A press on take_ centres the second reel on it; Play plays it.
    PressLogged(640, 485, "\tReel");
    PressLogged(200, 892, "[Play]");
    Settle();

    // The rate item opens the keypad; the rate typed is taken (a rate the 50 Hz display shows).
    ASSERT_TRUE(Drawn(FpsX - 60, FpsY - 22, 120, 44)) << "the rate";
    PressLogged(FpsX, FpsY, "[25 fps]\tPlayFps");
    Settle();
    ExpectPage("app", "play_keypad.png"); // take_'s first frame, "of 5", the keypad
    Xdotool(" type 12 key Return");
    Settle();
    PressLogged(FpsX, FpsY, "[12 fps]\tPlayFps");
    Xdotool(" key Escape");
    Settle();

    // The frame box: logged, and the frame typed is shown.
    const Shot first = Capture();
    PressLogged(FrameX, FrameY, "[Frame]\tPlayFrame");
    Xdotool(" type 3 key Return");
    ASSERT_TRUE(ShownSince(first, Picture, 10)) << "the picture of the frame typed";
    PressLogged(ExitX, ButtonY, "EndPlay");

    // A press on shot_ centres the first reel on it: Play plays shot_, not take_, the clip made
    // last (which Play used to open whatever reel was pressed).
    PressLogged(640, 665, "\tReel");
    PressLogged(200, 892, "[Play]");
    Settle();
    ExpectPage("app", "play_picked.png"); // shot_'s first frame, "of 3"
    PressLogged(ExitX, ButtonY, "EndPlay");
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
