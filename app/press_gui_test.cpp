// One press, one action, on the screen: presses held for 30, 150 and 350 ms and for a second on a
// toggle (the Timewarp page's Frame and Field), a stepper (the TimewarpEdit page's >) and, on the
// PaintEdit page, a button (Undo) and a stepper (Step >) each act once, however fast the program
// polls the pen; only a stepper held past 400 ms repeats, ten times a second, so a second's hold
// steps once and then about six times more. A press on End that takes the program back to the
// Paint page is spent there: the Return button that comes up under the pen is not pressed.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

using namespace screentest;

class PressOnScreen : public ProgramOnScreen {
protected:
    // How many times the log holds a line with one of the texts in it; a run of one line that
    // the log folded ("Last line repeated N times") counts N times.
    size_t Actions(const std::vector<std::string>& texts) {
        std::istringstream in(Log());
        size_t n = 0;
        bool last = false;
        for (std::string line; std::getline(in, line);) {
            int times = 0;
            if (std::sscanf(line.c_str(), "\tLast line repeated %d times", &times) == 1) {
                if (last) n += size_t(times - 1);
                continue;
            }
            last = false;
            for (const std::string& t : texts)
                last = last || line.find(t) != std::string::npos;
            n += last;
        }
        return n;
    }
    // The pen put down at (x, y) (the program's coordinates), held for ms milliseconds and lifted:
    // the hold's length is what the press is about, so it is the one fixed wait here.
    void Hold(int x, int y, int ms) {
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%.3f", ms / 1000.0);
        Xdotool(Move(x, y) + " mousedown 1 sleep " + seconds + " mouseup 1");
    }
    // The part of the window from the program's row y up to row top matches its golden picture
    // testdata/<name>: a page's own rows of buttons, without the title (which counts the
    // framestore's frames) or the reels (drawn by the reels' own rules). The screen is looked at
    // again for a few seconds before it is found wrong (a loaded X server shows a page late).
    void ExpectPart(const std::string& name, int y, int top) {
        const fs::path golden = testsupport::SourceDir() / "app" / "testdata" / name;
        const fs::path part = home / name;
        auto cut = [&] {
            const Shot shot = Capture();
            if (!shot) return false;
            testsupport::Picture p;
            p.width = shot->width;
            const int first = (screenHeight - 2) - top; // window rows count downwards
            p.height = std::min(shot->height, top - y + 1);
            p.rgb.assign(shot->rgb.begin() + ptrdiff_t(first) * shot->width * 3,
                         shot->rgb.begin() + ptrdiff_t(first + p.height) * shot->width * 3);
            return testsupport::WritePicture(p, part);
        };
        if (!std::getenv("ZINTH_WRITE_GOLDEN"))
            WaitUntil([&] { return cut() && testsupport::LooksLike(part, golden); }, 10);
        else
            cut();
        EXPECT_TRUE(testsupport::MatchesGolden(part, golden));
    }
};

// Something a press acts on: where it is, the lines one action logs, and a press that comes
// after each hold (it logs a line of its own, so that the log has closed the hold's run of
// lines before they are counted, and puts the page back where the next hold starts).
struct Target {
    const char* what;
    int x, y, w, h; // the item (bottom left corner and size)
    std::vector<std::string> lines;
    bool stepper;
    int afterX, afterY;
    const char* after; // the line the press after logs ("" none)
};

TEST_F(PressOnScreen, APressActsOnceAndOnlyAHeldStepperRepeats) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();

    const int holds[] = {30, 150, 350, 1000};
    // Every hold on a target, and what it ran: a press acts once; a stepper held a second acts
    // once, then from 400 ms on ten times a second: six more where every step is done within the
    // rate's 100 ms. On a loaded machine a step that draws a frame can take longer than that, and a
    // late repeat is never made up by a burst, so here a held stepper has to repeat and never
    // outrun the rate; the exact count is the menu tests' (a fake clock and pen).
    auto holdEach = [&](const Target& t, int (*xAt)(int hold) = nullptr) {
        for (int i = 0; i < 4; ++i) {
            const int ms = holds[i];
            const int x = xAt ? xAt(i) : t.x + t.w / 2;
            ASSERT_TRUE(Drawn(x - t.w / 2, t.y, t.w, t.h)) << t.what << " is not drawn";
            const size_t before = Actions(t.lines);
            Hold(x, t.y + t.h / 2, ms);
            if (*t.after)
                PressLogged(t.afterX, t.afterY, t.after);
            else
                ASSERT_TRUE(WaitUntil([&] { return Actions(t.lines) > before; }, 20)) << Log();
            Settle();
            const size_t acted = Actions(t.lines) - before;
            if (t.stepper && ms >= 1000) {
                EXPECT_GE(acted, 2u) << t.what << " held " << ms << " ms\n" << Log();
                EXPECT_LE(acted, 8u) << t.what << " held " << ms << " ms\n" << Log();
            } else {
                EXPECT_EQ(acted, 1u) << t.what << " held " << ms << " ms\n" << Log();
            }
        }
    };

    // The Timewarp page: Frame and Field show in turn, each press on the one shown gives the
    // other.
    PressLogged(330, 892, "[Effects]");
    PressLogged(60, 610, "[Timewarp]");
    Settle();
    const std::vector<std::string> modes = {"\t[Frame]\tTimewarpFrameMode(",
                                            "\t[Field]\tTimewarpFieldMode("};
    holdEach({"the Frame and Field toggle", 240, 800, 140, 44, modes, false, 0, 0, ""},
             [](int hold) { return hold % 2 == 0 ? 310 : 460; }); // Frame, then Field
    EXPECT_EQ(Count("\t[Frame]\tTimewarpFrameMode("), 2u) << Log();
    EXPECT_EQ(Count("\t[Field]\tTimewarpFieldMode("), 2u) << Log();

    // The TimewarpEdit page on the imported clip: > steps from frame 1; |< goes back there.
    PressLogged(380, 920, "[Edit]");
    PressLogged(640, 265, "[]\tReel"); // the clip
    Press(640, 165);                   // the destination, the empty reel below
    Settle();
    holdEach({"the TimewarpEdit page's >",
              374,
              222,
              60,
              40,
              {"\t[>]\tTimewarpStepForward"},
              true,
              40,
              242,
              "[|<]"});
    PressLogged(ExitX, ButtonY, "[Done]");
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page

    // The PaintEdit page on the same clip: Undo, and Step >, whose steps the log names; First
    // goes back to frame 1.
    PressLogged(480, 412, "[Paint]");
    Settle();
    PressLogged(80, 922, "[Select]");
    Press(640, 265);  // the front: the imported clip
    Press(1150, 265); // the destination after it
    Settle();
    holdEach({"Undo", 10, 265, 110, 44, {"\t[Undo]\tPaintUndo"}, false, 180, 287, "[First]"});
    holdEach({"Step >", 355, 265, 110, 44, {"PAINT      : frame "}, true, 180, 287, "[First]"});

    // End, held as long as a firm press: back on the Paint page, whose Return (in End's place)
    // the same press does not reach.
    const size_t returns = Count("[Return]");
    ASSERT_TRUE(Drawn(1150, 10, 120, 44)); // End
    Hold(ExitX, ButtonY, 150);
    ASSERT_TRUE(WaitForCount("\t[End]\tPaintEnd", 10)) << Log();
    Settle();
    ASSERT_EQ(Count("[Return]"), returns) << Log();
    ExpectPart("press_paint_after_end.png", 830, 962); // Select, Same and the clip modes
    PressLogged(ExitX, ButtonY, "[Return]");           // to the Effects page
    PressLogged(ExitX, ButtonY, "[Return]");           // to the Main page
    ExitFromMain(z);
}

} // namespace
