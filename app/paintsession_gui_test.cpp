// Two paint sessions, one after the other, on the screen. In the first a solid square is drawn
// on the Graphics tab (its transform handles stand on it, not up and to the right of it) and
// rendered into every frame of the range; the page is ended from the Graphics tab. The second,
// on the same clip with a new destination, starts clean: it opens on the Paint tab over the
// plate, its Graphics tab holds no shape and no handles, and an automatic random painting
// processed over the range leaves no trace of the first session's square in any frame. Both
// processes tell what they painted, into the message log too.
#include "app/painttest_gui.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace screentest;
using painttest::MenuRow;
using painttest::MenuRows;
using painttest::Row;

class PaintSessionsOnScreen : public painttest::PaintOnScreen {
protected:
    // Presses a row of a sub-menu page after checking it is drawn; waits for the press's line.
    void PressRow(const std::string& page, const std::string& name, const std::string& line) {
        const Row r = MenuRow(name, page);
        ASSERT_TRUE(Drawn(r.x, r.y, r.w, r.h)) << name << " is not drawn";
        PressLogged(r.x + r.w / 2, r.y + r.h / 2, line);
    }
    // The rectangle's icon on the geometry-type strip (square tiles as high as the strip).
    void ChooseRectangles() {
        const Row strip = MenuRow("PaintGeometryTypes", "PaintMenuGraphics1");
        ASSERT_GT(strip.h, 0);
        PressLogged(strip.x + strip.h + strip.h / 2, strip.y + strip.h / 2,
                    "PAINT      : creating rectangles");
    }
    // The frames of the destination clip the last end of the page logged.
    std::vector<int> LastDestination() {
        const std::string log = Log();
        const size_t at = log.rfind("PAINT      : destination clip of");
        return at == std::string::npos ? std::vector<int>{}
                                       : painttest::ClipFrames(log.substr(at), "destination");
    }
    // The lines of the message log that begin with the text.
    size_t MessageLogLines(const std::string& start) {
        std::istringstream log(testsupport::ReadFile(home / ".messagelog"));
        size_t n = 0;
        for (std::string line; std::getline(log, line);)
            n += line.rfind(start, 0) == 0;
        return n;
    }
    // The share of pure white pixels in a part of a stored frame ("WxH+X+Y", from its top left).
    double WhiteShare(int frame, const std::string& crop) {
        const std::string mean = Shell("/usr/bin/convert " + ReadFrame(frame).string() + " -crop " +
                                       crop + " -threshold 99% -format '%[fx:mean]' info:");
        return mean.empty() ? -1 : std::atof(mean.c_str());
    }
};

TEST_F(PaintSessionsOnScreen, ASecondSessionStartsWithoutTheFirstOnesShapes) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(EnterPaintOnAPushedClip(4));
    ASSERT_TRUE(Drawn(108, 190, 96, 28));
    PressLogged(156, 204, "[Graphics]");
    Settle();

    // A solid square dragged with P held; the page turns to edit mode and shows its handles.
    const std::string page1 = "PaintMenuGraphics1";
    ChooseFromList(page1, "paintGeometryDrawType", 0, 1);
    PressRow(page1, "paintGeometryAdd", "[Add]");
    ChooseRectangles();
    const Shot before = Capture();
    DragShown({{330, 420}, {440, 600}}, {"p"});
    ASSERT_TRUE(WaitForCount("PAINT      : stroke 1 made, 2 points", 10)) << Log();
    Settle();
    // The handles stand on the square's centre: the move handle on its right edge, the scale
    // handle on its top right corner; 50 pixels up and right of that, nothing is drawn.
    EXPECT_FALSE(Differ(before, Capture(), "20x20+475+435")) << "the handles stand off the square";
    ExpectPage("app", "paintsession_handles.png");

    PressRow(page1, "processGeometry", "[Process]");
    ASSERT_TRUE(WaitForCount("PAINT      : 4 of 4 frames rendered", 60)) << Log();
    // The render tells its result as every process does, into the message log too.
    const std::string painted = "PAINT : 4 frames painted into clip ";
    EXPECT_TRUE(WaitForCount(painted, 10)) << Log();
    EXPECT_EQ(MessageLogLines(painted), 1u) << testsupport::ReadFile(home / ".messagelog");
    Settle(30);
    PressLogged(1210, 32, "[End]");
    Settle();
    const std::vector<int> first = LastDestination();
    ASSERT_EQ(first.size(), 4u) << Log();
    // Where the square stands in the stored frames: white all over.
    const std::string square = "100x100+55+429";
    EXPECT_GT(WhiteShare(first[3], square), 0.999);

    // The second session: the plate (the reel's first clip) in front, a new destination after
    // the first session's clip. It opens on the Paint tab over the plate.
    PressLogged(80, 922, "[Select]");
    Press(275, 265);
    Press(1100, 265);
    Settle();
    ExpectPage("app", "paintsession_second.png");
    // Its Graphics tab shows the plate with no shape and no handles.
    PressLogged(156, 204, "[Graphics]");
    Settle();
    ExpectPage("app", "paintsession_clean.png");

    // Paint tab, second page: Auto random, Auto Process over the range.
    PressLogged(58, 204, "[Paint]");
    Settle();
    PressLogged(589, 204, "[2]");
    Settle();
    ChooseFromList("PaintMenuPaint2", "PaintAutoType", 1, 0);
    PressRow("PaintMenuPaint2", "PaintAutoProcess", "[Auto Process]");
    Settle(60);
    EXPECT_TRUE(WaitForCount(painted, 10, 2)) << Log();
    EXPECT_EQ(MessageLogLines(painted), 2u) << testsupport::ReadFile(home / ".messagelog");
    PressLogged(1210, 32, "[End]");
    Settle();
    const std::vector<int> second = LastDestination();
    ASSERT_EQ(second.size(), 4u) << Log();
    EXPECT_EQ(std::set<int>(second.begin(), second.end()).count(first[0]), 0u);
    // The dabs leave gaps everywhere, where the square stood too.
    for (int f : second) {
        const double white = WhiteShare(f, square);
        EXPECT_GT(white, 0.3) << "frame " << f << " was not painted";
        EXPECT_LT(white, 0.98) << "frame " << f << " holds the first session's square";
    }
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
