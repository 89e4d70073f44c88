// The reels in the running program, on both screens the program is used on (1280x1024, and
// 1920x1200 where the pages are centred and the reels span the screen), driven with XTest as an
// operator would:
// - clips imported from the Images page onto reel 3 and, the reels stepped by swipes into the
//   screen's right edge, onto reel 18; every page shows the reels top down in one order, the
//   Main page and the Clip library draw reel 3 with its clips, and Main again when the library is
//   left;
// - on the Format page (an effect page with two reels) the number tab shows reels 2 and 3, a clip
//   is picked from reel 3 and processed onto reel 2, and while the page waits for its next pick
//   both reels show their clips; swipes reach reel 18, whose clip is processed too, and reel 20;
// - the System page's clip operations take their clip from the reels the page shows;
// - clips that come back after a restart show on their reel, and the reel's arrows reach each of
//   them.
//
// The golden pictures testdata/reels_*.png are this test's own captures of the whole window, made
// with ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using screentest::Shot;

// The parts of a reel, from its item's left end (every reel item starts at x 10): the number tab
// (its upper half shows the reels before, its lower half those after) and the back arrow.
constexpr int TabX = 32, BackX = 68;

class ReelsScreen : public screentest::ProgramOnScreen {
protected:
    explicit ReelsScreen(const std::string& size = "1280x1024")
        : ProgramOnScreen(size), wide(std::atoi(size.c_str())), left((wide - 1280) / 2),
          middle(wide / 2) {}

    // xdotool's mousemove to a point in the program's coordinates (origin bottom left).
    std::string To(int x, int y) const {
        return " mousemove " + std::to_string(x) + " " + std::to_string(screenHeight - 1 - y);
    }
    // A page item, given in the page's own coordinates (the pages are centred on the screen).
    void PressItem(int x, int y, const std::string& line) { PressLogged(left + x, y, line); }
    // Into the screen's right edge (the next reels) or its bottom edge (the reels before); the
    // log then says which reels show.
    void Swipe(bool right, const std::string& shown) {
        const size_t before = Count(shown);
        // The program sees the pen away from the edge first (its hover step runs), then at it.
        Xdotool(right ? To(wide - 80, 500) : To(middle, 60));
        Settle();
        Xdotool(right ? To(wide - 1, 500) : To(middle, 0));
        ASSERT_TRUE(WaitForCount(shown, 10, before + 1)) << shown << "\n" << Log();
    }
    void SwipeUntil(bool right, int first, int last) {
        const std::string shown =
            "REELS : reels " + std::to_string(first) + " to " + std::to_string(last) + " shown";
        for (int i = 0; i < 10 && !testing::Test::HasFatalFailure(); ++i) {
            const std::string log = Log();
            const size_t at = log.rfind("REELS : reels ");
            if (at != std::string::npos && log.compare(at, shown.size(), shown) == 0) return;
            Swipe(right, "REELS : reels ");
        }
        ASSERT_NE(Log().rfind(shown), std::string::npos) << Log();
    }
    // Three pictures in images/ for the Images page to import as a sequence.
    void MakePictures() { WriteSequence(SequenceFrames(3)); }
    // On the Images page with Sequence (or Single) chosen: Import, the destination pressed at
    // (x, y), the sequence's first file; the log names the new clip and its reel.
    void Import(int x, int y, const std::string& clip, int reel, int frames = 3) {
        const size_t asked = Count("[Import]");
        const std::string done = std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
                                 " imported into clip " + clip + " on reel " + std::to_string(reel);
        const size_t made = Count(done);
        Press(left + 110, 792);
        Press(x, y);
        ASSERT_TRUE(WaitForCount("[Import]", 30, asked + 1)) << Log();
        Settle(); // the file list is up
        TypeName("shot_0001");
        ASSERT_TRUE(WaitForCount(done, 20, made + 1)) << Log();
        Settle();
    }
    // Something is drawn at the middle of a reel (its centred picture) whose item starts at row y.
    bool Centred(const Shot& shot, int y, int height) {
        return Drawn(shot, middle - 30, y + height / 2 - 20, 60, 40);
    }
    void ExpectPageIs(const std::string& name) {
        ExpectPage("app", "reels_" + name + "_" + std::to_string(wide) + ".png");
    }

    // The whole walk: imports, the Main page and the Clip library, the Format page's picks.
    void Walk() {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ASSERT_NO_FATAL_FAILURE(MakePictures());

        // Two clips onto reel 3 (the Images page's bottom reel), the second after the first.
        PressItem(200, 792, "[Images]");
        PressItem(320, 682, "[Sequence]");
        ASSERT_NO_FATAL_FAILURE(Import(middle, 130, "shot", 3));
        ASSERT_NO_FATAL_FAILURE(Import(wide - 150, 130, "shot2", 3));
        // Swipes into the right edge step the three reels by three: the top one is reel 18.
        ASSERT_NO_FATAL_FAILURE(SwipeUntil(true, 18, 20));
        ASSERT_NO_FATAL_FAILURE(Import(middle, 895, "shot3", 18));
        ASSERT_NO_FATAL_FAILURE(SwipeUntil(false, 1, 3));
        PressItem(1210, 32, "[Return]");
        Settle();

        // The Main page: reels 1 to 3 top down, reel 3 (the bottom one) with its clips.
        ASSERT_TRUE(Centred(Capture(), 220, 170)) << "the clip on reel 3 of the Main page";
        ExpectPageIs("main");
        // The Clip library shows six reels; reel 3 is its third, with its two clips.
        PressItem(330, 842, "[Clip library]");
        Settle();
        EXPECT_TRUE(Centred(Capture(), 264, 64)) << "the clips on reel 3 of the Clip library";
        ExpectPageIs("clip_library");
        PressItem(1210, 32, "page left");
        Settle();
        ExpectPageIs("main"); // drawn whole again

        // The Format page shows reels 1 and 2. Film expand asks for a clip: the top reel's tab
        // shows reels 2 and 3, and the clip on reel 3 (now the bottom one) is picked.
        PressItem(330, 892, "[Effects]");
        PressItem(480, 612, "[Format]");
        Settle();
        PressItem(425, 772, "[Film expand]");
        Press(TabX, 240); // the top reel's tab, lower half
        ASSERT_TRUE(WaitForCount("REELS : reels 2 to 3 shown", 10)) << Log();
        ASSERT_TRUE(DrawnSoon(middle - 30, 145, 60, 40)) << "the clip on reel 3 of the Format page";
        PressLogged(middle, 165, "[]\tReel");
        Press(middle, 265); // the destination: reel 2, empty
        ASSERT_TRUE(
            WaitForCount("FORMAT : 4 frames processed into clip shot2_expand on reel 2", 30))
            << Log();
        // The page waits for its next clip: both reels show theirs.
        Settle();
        const Shot waiting = Capture();
        EXPECT_TRUE(Centred(waiting, 220, 90)) << "the new clip on reel 2";
        EXPECT_TRUE(Centred(waiting, 120, 90)) << "the clip on reel 3";
        ExpectPageIs("format_waiting");

        // Swipes step the two reels by two, to reel 18: its clip is processed after itself.
        ASSERT_NO_FATAL_FAILURE(SwipeUntil(true, 18, 19));
        ASSERT_TRUE(DrawnSoon(middle - 30, 245, 60, 40)) << "the clip on reel 18";
        Press(middle, 265);
        Press(wide - 150, 265);
        ASSERT_TRUE(
            WaitForCount("FORMAT : 4 frames processed into clip shot3_expand on reel 18", 30))
            << Log();
        // And the last reels there are: 19 and 20.
        ASSERT_NO_FATAL_FAILURE(SwipeUntil(true, 19, 20));
        Settle();
        ExpectPageIs("format_last");
        Press(left + 640, 600); // a press on nothing ends the picking
        Settle();
        PressItem(1210, 32, "[Return]");
        PressItem(1210, 32, "[Return]");
        PressItem(1210, 32, "[Exit]");
        Press(left + 1080, 32);
        EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
    }

    int wide, left, middle;
};

class ProgramReelsOnScreen : public ReelsScreen {};
class ProgramReelsOnWideScreen : public ReelsScreen {
protected:
    ProgramReelsOnWideScreen() : ReelsScreen("1920x1200") {}
};

TEST_F(ProgramReelsOnScreen, EveryPageShowsTheReelsInOneOrderAndReachesEachOfThem) {
    ASSERT_NO_FATAL_FAILURE(Walk());
}

TEST_F(ProgramReelsOnWideScreen, EveryPageShowsTheReelsInOneOrderAndReachesEachOfThem) {
    ASSERT_NO_FATAL_FAILURE(Walk());
}

// A process that asks for its clips again when it has made its clip (Format's Film expand, a
// plug-in without a page of its own) shows the new clip on reel 2, the bottom reel, and its
// source on reel 1 while it waits for the next pick.
TEST_F(ProgramReelsOnScreen, ANewClipShowsWhileThePageWaitsForItsNextPick) {
    fs::create_directories(home / "plugins");
    fs::copy_file(std::string(SPREL_SAMPLES) + "/invert.so", home / "plugins" / "invert.so");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1
    PressItem(330, 892, "[Effects]");
    struct Page {
        const char* what;
        int x, y;                    // the page's button on the Effects page
        const char* opened;          // its log line
        std::function<void()> start; // the process's first press (its picks follow)
        const char* made;
    } pages[] = {{"Format", 480, 612, "[Format]", [&] { PressItem(425, 772, "[Film expand]"); },
                  "FORMAT : 4 frames processed into clip shot_expand on reel 2"},
                 {"Plug-ins", 480, 462, "[Plug-ins]",
                  [&] {
                      PressItem(390, 882, "SprelLoad"); // slot 1
                      Settle();
                      TypeName("invert");
                      Settle();
                      PressItem(160, 882, "SprelSelect");
                  },
                  "PLUG-IN : Invert : 3 frames processed into clip shot_invert on reel 2"}};
    for (const Page& p : pages) {
        SCOPED_TRACE(p.what);
        PressItem(p.x, p.y, p.opened);
        Settle();
        ASSERT_NO_FATAL_FAILURE(p.start());
        Press(middle, 265); // the clip, on the top reel
        Press(middle, 165); // the destination: reel 2, below
        ASSERT_TRUE(WaitForCount(p.made, 30)) << Log();
        Settle();
        const Shot waiting = Capture();
        EXPECT_TRUE(Centred(waiting, 220, 90)) << "the source on reel 1";
        EXPECT_TRUE(Centred(waiting, 120, 90)) << "the new clip on reel 2";
        Press(left + 1200, 600); // a press on nothing ends the picking
        Settle();
        PressItem(1210, 32, "[Return]");
    }
    PressItem(1210, 32, "[Return]");
    ExitFromMain(z);
}

// Reels 19 and 20 take no new clip: a destination pressed there says so on the message line and
// the page goes on waiting for its destination, which reel 2 then takes (the press used to be
// ignored without a word, the prompt left standing).
TEST_F(ProgramReelsOnScreen, ADestinationOnReels19And20IsRefusedWithAMessage) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1
    PressItem(330, 892, "[Effects]");
    PressItem(480, 612, "[Format]");
    Settle();
    PressItem(425, 772, "[Film expand]");
    Press(middle, 265); // the clip, on the top reel
    ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    ASSERT_NO_FATAL_FAILURE(SwipeUntil(true, 19, 20));
    const std::string refused =
        "REELS : Reels 19 and 20 take no new clips: pick the destination on reels 1 to 18";
    for (int y : {265, 165}) { // reel 19, then reel 20
        Press(middle, y);
        ASSERT_TRUE(MessageShown(refused)) << Log();
    }
    EXPECT_EQ(Count("processed into clip"), 0u) << Log();
    ASSERT_NO_FATAL_FAILURE(SwipeUntil(false, 1, 2));
    Press(middle, 165); // reel 2
    ASSERT_TRUE(WaitForCount("FORMAT : 4 frames processed into clip shot_expand on reel 2", 30))
        << Log();
    Settle();
    Press(left + 1200, 600); // a press on nothing ends the picking
    Settle();
    PressItem(1210, 32, "[Return]");
    PressItem(1210, 32, "[Return]");
    ExitFromMain(z);
}

// The System page's clip operations ask for a clip on its own three reels: the clip imported
// onto reel 1 is picked there to be renamed, given a timecode, locked and collapsed.
TEST_F(ProgramReelsOnScreen, TheSystemPagesClipOperationsPickOnItsReels) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1
    PressItem(200, 842, "[System]");
    Settle();
    ASSERT_TRUE(Centred(Capture(), 320, 90)) << "the clip on reel 1 of the System page";

    // Rename clip logs its press once its clip is picked and the text entry is up (left as it
    // is: the next press ends it).
    Press(left + 105, 680);
    Press(middle, 365);
    ASSERT_TRUE(WaitForCount("[Rename clip]", 10)) << Log();
    Settle();
    // Set timecode asks for a confirmation on an imported clip, then for the next clip.
    PressItem(105, 620, "[Set timecode]");
    Press(middle, 365);
    Press(left + 1080, 32); // Confirm (the presses are taken in turn)
    Settle();
    Press(left + 640, 460); // a press on nothing: no more clips
    Settle();
    PressItem(105, 560, "[Lock clip]");
    Press(middle, 365);
    Settle();
    PressItem(315, 560, "[Collapse clip]");
    Press(middle, 365);
    Settle();
    ExpectPageIs("system");
    PressItem(1210, 32, "[Return]");
    ExitFromMain(z);
}

// Four clips imported onto reel 1 (the third of one frame, the others of three) come back after
// a restart with the last one centred, as the reel was left; the reel's back arrow then brings
// each earlier clip to the middle, whatever its length, until the first one shows there with
// nothing left of it.
TEST_F(ProgramReelsOnScreen, ClipsThatComeBackAfterARestartAreReachedByTheArrows) {
    ASSERT_NO_FATAL_FAILURE(MakePictures());
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        PressItem(200, 792, "[Images]");
        PressItem(320, 682, "[Sequence]");
        ASSERT_NO_FATAL_FAILURE(Import(middle, 895, "shot", 1));
        ASSERT_NO_FATAL_FAILURE(Import(wide - 150, 895, "shot2", 1));
        PressItem(110, 682, "[Single]");
        ASSERT_NO_FATAL_FAILURE(Import(wide - 150, 895, "shot_0001", 1, 1));
        PressItem(320, 682, "[Sequence]");
        ASSERT_NO_FATAL_FAILURE(Import(wide - 150, 895, "shot3", 1));
        PressItem(1210, 32, "[Return]");
        ExitFromMain(z);
    }
    fs::remove(home / ".log");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Settle();
    // Main's reel 1 spans rows 580 to 750; its pictures lie between the arrows.
    auto leftOfMiddle = [&](const Shot& shot) { return Drawn(shot, 90, 620, 380, 100); };
    Shot shot = Capture();
    ASSERT_TRUE(Centred(shot, 580, 170)) << "the last clip in the middle of reel 1";
    EXPECT_TRUE(leftOfMiddle(shot)) << "the clips before it";
    ExpectPageIs("restarted");
    for (int back = 0; back < 3; ++back) {
        Press(BackX, 665);
        Settle();
    }
    shot = Capture();
    EXPECT_TRUE(Centred(shot, 580, 170)) << "the first clip in the middle";
    EXPECT_FALSE(leftOfMiddle(shot)) << "the reel shows its first clip first";
    ExpectPageIs("first_clip");
    ExitFromMain(z);
}

} // namespace
