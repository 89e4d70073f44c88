// The EDL page in the running program, driven with XTest: Main, Effects, Editing, EDL; a list of
// 31 events loaded through the file list shows its first page of thirty (golden), Down shows the
// last event alone, the source order reorders the rows (golden); Assemble with a destination
// picked on a reel puts the assembled clip at the reel's end (golden).
#include "app/screentest.h"
#include "app/tapecodetest.h"
#include "sim/decktest.h"
#include "testsupport/soak/drawnlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace screentest;

// 31 cuts, one a second of record time, from reels that alternate so that the source order
// differs from the record order.
std::string ThirtyOneEvents() {
    std::string text = "TITLE: THIRTY ONE\nFCM: NON-DROP FRAME\n";
    for (int i = 0; i < 31; ++i) {
        char line[160];
        const int src = (30 - i) * 2;
        std::snprintf(line, sizeof line,
                      "%03d  TAPE%c    V     C        01:00:%02d:00 01:00:%02d:00 00:00:%02d:00 "
                      "00:00:%02d:00\n",
                      i + 1, i % 2 ? 'B' : 'A', src / 60 ? 59 : src, src / 60 ? 59 : src + 1,
                      i % 60, (i + 1) % 60);
        text += line;
    }
    return text;
}

class EdlOnScreen : public screentest::ProgramOnScreen {
protected:
    void OpenEdlPage() {
        PressLogged(330, 892, "[Effects]");
        PressLogged(160, 562, "[Editing]");
        ASSERT_TRUE(Drawn(610, 650, 140, 44)) << "EDL";
        PressLogged(680, 672, "[EDL]");
    }
    // From Main: the EDL page, the list of the name given loaded from the file list, Capture's
    // page, its destination picked on the first reel, and Capture pressed.
    void LoadTheListAndCapture(const std::string& name) {
        OpenEdlPage();
        PressLogged(80, 932, "[Load]");
        ASSERT_TRUE(Drawn(10, 860, 400, 36)) << "the list's name";
        PressLogged(210, 878, "[" + name + "]");
        Settle();
        ASSERT_TRUE(Drawn(1025, 860, 130, 44)) << "Capture";
        PressLogged(1090, 882, "[Capture]");
        ASSERT_TRUE(Drawn(10, 910, 400, 44)) << "Start";
        PressLogged(210, 932, "[Start: pick the destination]");
        ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
        Press(640, 205);
        ASSERT_TRUE(Drawn(420, 910, 140, 44)) << "the capture button";
        PressLogged(490, 932, "[Capture]");
    }
};

TEST_F(EdlOnScreen, AListIsLoadedPagedSortedAndAssembled) {
    fs::create_directories(home / "edl");
    testsupport::WriteFile(home / "edl/thirtyone.edl", ThirtyOneEvents());
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    OpenEdlPage();
    // The list through the file list: the page shows its first thirty events.
    ASSERT_TRUE(Drawn(10, 910, 140, 44)) << "Load";
    PressLogged(80, 932, "[Load]");
    ASSERT_TRUE(Drawn(10, 860, 400, 36)) << "the list's name";
    PressLogged(210, 878, "[thirtyone]");
    Settle();
    const Shot page1 = Capture();
    ASSERT_TRUE(Drawn(page1, 10, 282, 60, 18)) << "the thirtieth row";
    ExpectPage("app", "edl_page1.png");

    // Down: the last event alone on the second page.
    ASSERT_TRUE(Drawn(950, 910, 90, 44)) << "Down";
    PressLogged(995, 932, "[Down]");
    Settle();
    const Shot page2 = Capture();
    EXPECT_TRUE(Drawn(page2, 10, 804, 60, 18)) << "the first row";
    EXPECT_FALSE(Drawn(page2, 10, 786, 60, 18)) << "the second row";

    // First, then the source order: reel TAPEA's events first, by source in.
    PressLogged(805, 932, "[First]");
    ASSERT_TRUE(Drawn(220, 860, 100, 44)) << "Source";
    PressLogged(270, 882, "[Source]");
    Settle();
    ExpectPage("app", "edl_source.png");

    // Assemble: the destination picked on the first reel; the clip lands at its end.
    ASSERT_TRUE(Drawn(890, 860, 130, 44)) << "Assemble";
    PressLogged(955, 882, "[Assemble]");
    ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    Press(640, 205);
    ASSERT_TRUE(MessageShown("Assembly process complete"));
    Settle();
    ExpectPage("app", "edl_assembled.png");

    // The list chosen from the file list ended the name's entry: keys typed later (a Y to a
    // question, a name meant for another page) do not go into it, and its Cancel does not
    // close whatever page shows then.
    EXPECT_FALSE(Listed().text) << "the list's name is still being typed";
    EXPECT_TRUE(z.running()) << z.err();
}

// The capture's way through the pages: Capture, Start and the destination on a reel enter VTR
// control; the capture button asks for the piece's tape by name, the confirmation runs the
// capture on the deck and the completion message follows, with the piece's tape frames on the
// destination clip through board 0's live picture.
TEST_F(EdlOnScreen, CaptureAsksForTheTapeAndDrivesTheDeck) {
    // The deck's output cabled to board 0's input, both on one frame clock.
    const fs::path run = home / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    simtest::Deck deck({"--standard", "pal", "--at", "250", "--clock",
                        (run / "frameclock").string(), "--video-out",
                        (run / "board0.in").string()});
    ASSERT_TRUE(deck.ready());
    env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               "\nVideo SIRIUS\nVtr SONY, DeckA, , , , , \"" + deck.link() +
                               "\", LTC, 0, -1, 25\n");
    fs::create_directories(home / "edl");
    testsupport::WriteFile(home / "edl/onepiece.edl",
                           "001  TAPE  V  C  00:00:12:00 00:00:13:00 00:00:00:00 00:00:01:00\n");
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(LoadTheListAndCapture("onepiece"));
    ASSERT_TRUE(MessageShown("About to capture from VTR.  Please insert tape TAPE"));
    ASSERT_EQ(deck.Control("eject"), "ok");
    ASSERT_EQ(deck.Control("load"), "ok");
    ASSERT_TRUE(Drawn(1020, 10, 120, 44)) << "Confirm";
    Press(1080, 32);
    // The deck is cued to the piece's in point (00:00:12:00) and rolled.
    EXPECT_TRUE(WaitUntil([&] { return deck.Position() >= 300; }, 30)) << deck.Position();
    soak::DrawnList list;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list) &&
                   list.message == "Auto-Capture completed";
        },
        60))
        << list.message << Log();
    // The piece's frames on the destination clip, each once and in order: 00:00:12:00 on.
    const soak::DrawnClip* clip = list.ClipAt(0, 0);
    ASSERT_TRUE(clip) << "no clip on the first reel";
    ASSERT_EQ(clip->frames, 25);
    ASSERT_EQ(int(clip->frameNumbers.size()), 25);
    std::vector<int> codes, wanted;
    for (int k = 0; k < 25; ++k) {
        codes.push_back(FramestoreTapeCode(home.path(), env, clip->frameNumbers[size_t(k)]));
        wanted.push_back(300 + k);
    }
    EXPECT_EQ(codes, wanted) << "the clip's frames name these tape frames";
    EXPECT_TRUE(Drawn(10, 10, 760, 44)) << "the message line";
    EXPECT_TRUE(z.running()) << z.err();
}

// A hand-written list of six events, four cuts, a five-frame dissolve and black, over two tapes
// whose timecodes overlap, captured off the deck tape by tape through the page and assembled
// onto the reel: the programme is as long as the list says, and each frame's picture carries
// the tape code the record timeline asks for (the dissolve's are mixed pictures, black none).
TEST_F(EdlOnScreen, AListOfTwoTapesIsCapturedAndAssembledFrameForFrame) {
    const fs::path run = home / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    simtest::Deck deck({"--standard", "pal", "--at", "250", "--clock",
                        (run / "frameclock").string(), "--video-out",
                        (run / "board0.in").string()});
    ASSERT_TRUE(deck.ready());
    env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               "\nVideo SIRIUS\nVtr SONY, DeckA, , , , , \"" + deck.link() +
                               "\", LTC, 0, -1, 25\n");
    fs::create_directories(home / "edl");
    testsupport::WriteFile(
        home / "edl/walk.edl",
        "TITLE: WALK\nFCM: NON-DROP FRAME\n\n"
        "001  TAPEA    V     C        00:00:10:00 00:00:10:10 00:00:00:00 00:00:00:10\n"
        "002  TAPEB    V     C        00:00:10:05 00:00:10:15 00:00:00:10 00:00:00:20\n"
        "003  TAPEA    V     C        00:00:12:00 00:00:12:05 00:00:00:20 00:00:01:00\n"
        "004  TAPEA    V     C        00:00:12:05 00:00:12:05 00:00:01:00 00:00:01:00\n"
        "004  TAPEB    V     D    005 00:00:12:10 00:00:12:20 00:00:01:00 00:00:01:10\n"
        "005  BL       V     C        00:00:00:00 00:00:00:04 00:00:01:10 00:00:01:14\n"
        "006  TAPEB    V     C        00:00:11:00 00:00:11:10 00:00:01:14 00:00:01:24\n");
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(LoadTheListAndCapture("walk"));
    for (const char* tape : {"TAPEA", "TAPEB"}) {
        // Asked once the pieces before it are in: a tape's captures take their time.
        const std::string asked =
            std::string("About to capture from VTR.  Please insert tape ") + tape;
        soak::DrawnList shown;
        ASSERT_TRUE(WaitUntil(
            [&] {
                return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &shown) &&
                       shown.message == asked;
            },
            60))
            << shown.message << Log();
        ASSERT_EQ(deck.Control("eject"), "ok");
        ASSERT_EQ(deck.Control("load"), "ok");
        ASSERT_TRUE(Drawn(1020, 10, 120, 44)) << "Confirm";
        Press(1080, 32);
    }
    soak::DrawnList list;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list) &&
                   list.message == "Auto-Capture completed";
        },
        120))
        << list.message << Log();
    int pieces = 0;
    while (list.ClipAt(0, pieces))
        ++pieces;
    EXPECT_EQ(pieces, 5) << "one clip a piece of tape";

    // Back on the EDL page from the capture's VTR control, and assembled onto the first reel:
    // the programme lands at its end.
    for (int back = 0; back < 3 && list.page != "EDL"; ++back) {
        PressLogged(ExitX, ButtonY, "[Return]");
        WaitUntil([&] {
            return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list) &&
                   list.page == "EDL";
        });
    }
    ASSERT_EQ(list.page, "EDL");
    ASSERT_TRUE(Drawn(890, 860, 130, 44)) << "Assemble";
    PressLogged(955, 882, "[Assemble]");
    ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    Press(640, 205);
    ASSERT_TRUE(MessageShown("Assembly process complete")) << Log();
    Settle();
    ASSERT_TRUE(soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list));
    const soak::DrawnClip* made = list.ClipAt(0, pieces);
    ASSERT_TRUE(made) << "no assembled clip after the pieces";
    ASSERT_EQ(made->frames, 49) << "00:00:00:00 to 00:00:01:24";
    ASSERT_EQ(int(made->frameNumbers.size()), 49);
    std::vector<int> codes, wanted;
    for (int k = 0; k < 49; ++k)
        codes.push_back(k >= 25 && k < 30
                            ? 0
                            : FramestoreTapeCode(home.path(), env, made->frameNumbers[size_t(k)]));
    for (int k = 0; k < 10; ++k)
        wanted.push_back(250 + k);
    for (int k = 0; k < 10; ++k)
        wanted.push_back(255 + k);
    for (int k = 0; k < 5; ++k)
        wanted.push_back(300 + k);
    for (int k = 0; k < 5; ++k)
        wanted.push_back(0); // the dissolve's, looked at below
    for (int k = 0; k < 5; ++k)
        wanted.push_back(315 + k);
    for (int k = 0; k < 4; ++k)
        wanted.push_back(-1); // black carries no code
    for (int k = 0; k < 10; ++k)
        wanted.push_back(275 + k);
    EXPECT_EQ(codes, wanted) << "the programme's frames name these tape frames";
    std::set<int> mixed;
    for (int k = 25; k < 30; ++k)
        mixed.insert(made->frameNumbers[size_t(k)]);
    EXPECT_EQ(mixed.size(), 5u) << "the dissolve's frames are pictures of their own";
    EXPECT_EQ(mixed.count(made->frameNumbers[35]), 0u) << "the dissolve is black";
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
