// Exit ends the program every time: on one home, started again after each exit as an operator's
// day goes, the program is left by Exit and Confirm after a different page each time (Colour with
// its clips picked and processed, the Keyer, the Clip library with a name typed, Paint with a
// stroke, Play playing the clip, a refused exit and its error, Exit pressed while a pick waits) and
// each time it ends with status 0 within three seconds of the Confirm, its log closed.
#include "app/screentest.h"
#include "testsupport/soak/drawnlist.h"

#include <chrono>
#include <functional>

namespace {

using namespace screentest;

class ExitOnScreen : public ProgramOnScreen {
public:
    // From the Main page: Exit, then Confirm; how long the program took to end after the
    // Confirm's button reached the server (not counting the test's own wait to send it), and
    // its status.
    void ExitTimed(ZinthProcess& z, double* seconds, int* status) {
        PressLogged(ExitX, ButtonY, "[Exit]");
        std::chrono::steady_clock::time_point confirmed;
        Press(ConfirmX, ButtonY, &confirmed);
        *status = z.wait(20);
        *seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - confirmed).count();
    }
    // An effect page from the Main page, and back: its end button (logged as done), then the
    // Effects page's Return.
    void EnterEffect(int x, int y, const char* page) {
        PressLogged(330, 892, "[Effects]");
        PressLogged(x, y, page);
    }
    // Select on an effect page: the imported clip, centred on the top reel, and the destination
    // after it.
    void SelectTheClip() {
        PressLogged(80, 922, "[Select]");
        Press(640, 265);
        Press(1150, 265);
        Settle();
    }
    void LeaveEffect(const char* done) {
        PressLogged(ExitX, ButtonY, done);
        PressLogged(ExitX, ButtonY, "[Return]");
    }
    void Colour() {
        EnterEffect(160, 512, "[Colour]");
        SelectTheClip();
        // Processed into a new clip once (a press repeated while it runs would make another).
        Press(230, 922);
        ASSERT_TRUE(WaitForCount("[Process]", 30)) << Log();
        Settle();
        LeaveEffect("ColourEnd");
    }
    void Keyer() {
        EnterEffect(160, 412, "[Keyer]");
        Settle();
        LeaveEffect("[Return]");
    }
    void ClipLibrary() {
        PressLogged(330, 842, "[Clip library]");
        PressLogged(522, 551, "ClipMgtFileDeviceName");
        Settle();
        TypeName("/tmp/zinth-exit.arc");
        ASSERT_TRUE(WaitFor(home / ".log", "ClipMgt : archive /tmp/zinth-exit.arc", 10)) << Log();
        PressLogged(ExitX, ButtonY, "ClipMgtExit");
    }
    void Paint() {
        EnterEffect(480, 412, "[Paint]");
        SelectTheClip();
        std::string stroke = Move(450, 560) + " mousedown 3";
        for (int i = 1; i <= 20; ++i)
            stroke += Move(450 + 12 * i, 560 + 4 * i);
        Xdotool(stroke + " mouseup 3" + Move(1240, 700));
        Settle();
        LeaveEffect("[End]");
    }
    void Play() {
        PressLogged(200, 892, "[Play]");
        PressLogged(670, 250, "PlayForwards");
        PressLogged(430, 250, "PlayStop");
        PressLogged(ExitX, ButtonY, "EndPlay");
    }
    // Exit refused by a press elsewhere: error 10 goes through the error handler, the program
    // stays; the next Exit is the one timed.
    void RefusedExit() {
        PressLogged(ExitX, ButtonY, "[Exit]");
        PressLogged(600, 500, "Operation cancelled");
    }
    // Exit pressed while Lock waits for its clip to be picked.
    void ExitInsideAPick() { PressLogged(405, 182, "[Lock]"); }
};

TEST_F(ExitOnScreen, EveryExitEndsTheProgramWithinThreeSeconds) {
    struct Visit {
        const char* what;
        void (ExitOnScreen::*walk)();
    } visits[] = {
        {"after Colour", &ExitOnScreen::Colour},
        {"after the Keyer", &ExitOnScreen::Keyer},
        {"after the Clip library", &ExitOnScreen::ClipLibrary},
        {"after Paint", &ExitOnScreen::Paint},
        {"after Play", &ExitOnScreen::Play},
        {"after a refused exit", &ExitOnScreen::RefusedExit},
        {"inside a pick", &ExitOnScreen::ExitInsideAPick},
    };
    bool imported = false;
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.what);
        fs::remove(home / ".log"); // each start writes a log of its own
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        if (!imported) {
            ImportThreePictures();
            imported = true;
        }
        (this->*v.walk)();
        if (HasFatalFailure()) return;
        double seconds = 0;
        int status = -1;
        ExitTimed(z, &seconds, &status);
        EXPECT_EQ(status, 0) << z.out() << z.err() << Log();
        EXPECT_LE(seconds, 3.0) << "the program ended " << seconds << " s after the Confirm";
        EXPECT_NE(Log().find("LOG END"), std::string::npos) << Log();
        if (status != 0) return;
    }
}

// Return on the Effects page, then Exit and Confirm, as a script or a quick operator sends them:
// the pen does not move between Return and Exit (they stand at one place). The Main page is drawn
// after Return with no further event to wake the program, and a press sent before it is drawn
// is not lost to the page change: each press acts on the page it lands on.
TEST_F(ExitOnScreen, PressesRightAfterAPageChangeActOnTheNewPage) {
    const fs::path drawn = home / "drawn";
    env.push_back("ZINTH_DRAWN_ITEMS=" + drawn.string());
    for (const bool waitForMain : {true, false}) {
        SCOPED_TRACE(waitForMain ? "Exit once Main is drawn" : "all presses at once");
        fs::remove(home / ".log");
        fs::remove(drawn);
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        PressLogged(330, 892, "[Effects]");
        Settle();
        std::string presses = Move(ExitX, ButtonY) + " click 1";
        if (waitForMain) {
            Xdotool(presses);
            soak::DrawnList list;
            EXPECT_TRUE(WaitUntil([&] {
                return soak::ParseDrawnList(testsupport::ReadFile(drawn), &list) &&
                       list.page == "Main";
            })) << "the page drawn after Return with the pen at rest: "
                << list.page;
            presses.clear();
        }
        Xdotool(presses + " click 1" + Move(ConfirmX, ButtonY) + " click 1");
        EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
        // The Main page is named before its Exit, the press after Return.
        const std::string log = Log();
        const size_t back = log.find("[Return]");
        ASSERT_NE(back, std::string::npos) << log;
        const size_t main = log.find("Main\n", back), exit = log.find("[Exit]", back);
        EXPECT_LT(main, exit) << log;
        EXPECT_NE(exit, std::string::npos) << log;
    }
}

// While Exit waits for the press that decides, the cursor is the confirmation's own, and drawn
// (a shape the menus leave empty shows the operator no cursor at all); refused, the cursor
// before it comes back.
TEST_F(ExitOnScreen, TheConfirmationShowsACursorOfItsOwnAndGivesTheOneBeforeBack) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Settle();
    const testsupport::ScreenSession::Cursor ready = session.PointerCursor();
    ASSERT_TRUE(ready.shown);
    PressLogged(ExitX, ButtonY, "[Exit]");
    testsupport::ScreenSession::Cursor asking;
    EXPECT_TRUE(WaitUntil([&] {
        asking = session.PointerCursor();
        return asking.serial != ready.serial;
    })) << "the cursor did not change for the confirmation";
    EXPECT_TRUE(asking.shown) << "the confirmation's cursor draws nothing";
    PressLogged(600, 500, "Operation cancelled");
    EXPECT_TRUE(WaitUntil([&] { return session.PointerCursor().serial == ready.serial; }))
        << "the cursor before the confirmation did not come back";
    ExitFromMain(z);
}

} // namespace
