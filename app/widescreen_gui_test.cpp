// The effect pages on a 1920x1200 screen, where the pages stand at the bottom of the screen laid
// out for 1024 rows: the picture of Paint, Colour and the Keyer keeps under the top of those rows
// (where the pages' title line stands) and never reaches above it; on the paint page a rectangle
// dragged on the Graphics tab and a brush stroke on the Paint tab land on the picture where the
// pen pressed, as the captured window's pixels show.
//
// The golden pictures testdata/widescreen_*.png are this test's own captures, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/painttest_gui.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace {

using screentest::Shot;

// The viewers' area on this screen: above the 315-row menu band, under the pages' top row.
constexpr int ViewerTop = 1022, ViewerBottom = 315;
// The frame (720x576) centred in that area.
constexpr int PictureX = 600, PictureY = 380, PictureTop = 955;

class WideScreenOnScreen : public painttest::PaintOnScreen {
protected:
    WideScreenOnScreen() : PaintOnScreen("1920x1200") {}
    // The colour of one pixel of a capture at (x, y) in the program's coordinates.
    std::array<int, 3> Colour(const Shot& shot, int x, int y) const {
        const int top = (screenHeight - 2) - y;
        if (!shot || x < 0 || top < 0 || x >= shot->width || top >= shot->height) return {};
        const uint8_t* c = shot->At(x, top);
        return {c[0], c[1], c[2]};
    }
    // Whether any pixel within r of (x, y) is white (paint's default colour and the outline of a
    // wireframe shape). The mouse reads rows two above the one it shows: r covers that.
    bool WhiteNear(const Shot& shot, int x, int y, int r = 4) const {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const auto c = Colour(shot, x + dx, y + dy);
                if (c[0] > 230 && c[1] > 230 && c[2] > 230) return true;
            }
        return false;
    }
    // The first place, scanning rows from the pages' top row to the screen's, where something
    // other than the background is drawn; "" when the rows are all background.
    std::string DrawnAboveThePicture(const Shot& shot, int from) const {
        const auto back = Colour(shot, 4, screenHeight - 4);
        for (int y = from; y < screenHeight - 2; y += 2)
            for (int x = 0; x < 1920; x += 4)
                if (Colour(shot, x, y) != back) return std::to_string(x) + "," + std::to_string(y);
        return "";
    }
    // The crop geometry of the viewers' area in a capture (origin top left).
    std::string ViewerRegion() const {
        return "1920x" + std::to_string(ViewerTop - ViewerBottom + 1) + "+0+" +
               std::to_string(screenHeight - 2 - ViewerTop);
    }
    // Out of the viewers' area and right of the pages: no cursor lines cross the picture.
    void PenAway() { Xdotool(Move(1900, 60)); }
    // The page's picture once drawn: at its place, nothing above it, the page as its golden
    // widescreen_<page>.png shows it.
    void ExpectThePictureUnderThePageTop(const std::string& page) {
        PenAway();
        Settle();
        ASSERT_TRUE(Drawn(PictureX, PictureY, 720, 576)) << "no picture on the " << page << " page";
        // The page's own title line stands between the picture and the pages' top row.
        EXPECT_EQ(DrawnAboveThePicture(Capture(), ViewerTop + 2), "") << "the " << page << " page";
        ExpectPage("app", "widescreen_" + page + ".png");
    }
};

TEST_F(WideScreenOnScreen, PaintShapesAndStrokesLandUnderThePenAndThePictureUnderThePageTop) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    // Flat mid-grey frames: white paint on them is told from the picture.
    ASSERT_NO_FATAL_FAILURE(EnterPaintOnAPushedClip(2, "-fill gray50 -draw 'color 0,0 reset'"));
    PenAway();
    Settle();
    {
        const Shot shot = Capture();
        const auto grey = Colour(shot, PictureX + 1, PictureY + 1);
        EXPECT_NEAR(grey[0], 128, 3) << "the picture's bottom left corner is not at its place";
        EXPECT_EQ(Colour(shot, PictureX + 718, PictureTop - 1), grey) << "its top right corner";
        // Between the picture and the pages' top row stands only the page's title line.
        EXPECT_EQ(DrawnAboveThePicture(shot, ViewerTop + 2), "") << "drawn above the page";
    }

    // A rectangle on the Graphics tab, dragged from picture pixel (100, 100) to (300, 250).
    PressLogged(left + 156, 204, "[Graphics]");
    Settle();
    PressLogged(left + 61, 170, "[Add]");
    PressLogged(left + 842 + 28 + 14, 170, "PAINT      : creating rectangles");
    DragShown({{PictureX + 100, PictureY + 100}, {PictureX + 300, PictureY + 250}}, {},
              ViewerRegion());
    ASSERT_TRUE(WaitForCount("PAINT      : stroke 1 made, 2 points", 10)) << Log();
    PenAway();
    Settle();
    {
        const Shot shot = Capture();
        const int x1 = PictureX + 100, y1 = PictureY + 100, x2 = PictureX + 300,
                  y2 = PictureY + 250;
        // Each side looked at near a corner, clear of the handles drawn over the middle.
        EXPECT_TRUE(WhiteNear(shot, x1, y1 + 30)) << "no left side under the press";
        EXPECT_TRUE(WhiteNear(shot, x2, y2 - 30)) << "no right side under the release";
        EXPECT_TRUE(WhiteNear(shot, x1 + 30, y1)) << "no bottom side under the press";
        EXPECT_TRUE(WhiteNear(shot, x2 - 30, y2)) << "no top side under the release";
        EXPECT_FALSE(WhiteNear(shot, x1 + 30, y1 + 30, 20)) << "the rectangle is not an outline";
        // Where a layout that did not follow the viewer put it: a page's height above.
        EXPECT_FALSE(WhiteNear(shot, x1, y2 + 176, 20)) << "the rectangle stands above the pen";
    }
    ExpectPage("app", "widescreen_paint_shape.png");

    // A stroke of the brush on the Paint tab along picture row 320, from column 100 to 300.
    PressLogged(left + 50, 204, "PaintPaint(0)");
    Settle();
    const int row = PictureY + 320;
    Xdotool(Move(PictureX + 100, row));
    Settle();
    std::string stroke = Move(PictureX + 100, row) + " mousedown 3";
    for (int x = 110; x <= 300; x += 10)
        stroke += Move(PictureX + x, row);
    Xdotool(stroke + " mouseup 3");
    PenAway();
    Settle();
    {
        const Shot shot = Capture();
        for (int x : {105, 200, 295})
            EXPECT_TRUE(WhiteNear(shot, PictureX + x, row)) << "no paint under the pen at " << x;
        EXPECT_FALSE(WhiteNear(shot, PictureX + 200, row + 176, 20)) << "the stroke stands above";
        EXPECT_EQ(DrawnAboveThePicture(shot, ViewerTop + 2), "") << "drawn above the page";
    }
    ExpectPage("app", "widescreen_paint_stroke.png");
    EXPECT_TRUE(z.running()) << z.err();
}

// The Colour and Keyer pages' pictures: each frame shown in its viewer stands under the pages'
// top row, nothing of it above.
TEST_F(WideScreenOnScreen, ColourAndKeyerPicturesStayUnderThePageTop) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushClipOntoReel(2));

    PressLogged(left + 330, 892, "[Effects]");
    PressLogged(left + 160, 512, "[Colour]");
    PressLogged(left + 80, 922, "[Select]");
    Press(reel, 265);
    Press(reel + 510, 265);
    Settle();
    PressLogged(left + 530, 922, "[View]");
    ASSERT_NO_FATAL_FAILURE(ExpectThePictureUnderThePageTop("colour"));
    PressLogged(left + 1210, 32, "[Controls]");
    PressLogged(left + 1210, 32, "ColourEnd");
    PressLogged(left + 1210, 32, "[Return]");

    // The Keyer with the clip as front, back and key-in; the destination after it.
    PressLogged(left + 330, 892, "[Effects]");
    PressLogged(left + 160, 412, "[Keyer]");
    Settle();
    PressLogged(left + 65, 922, "[Select]");
    for (int at : {reel, reel, reel, reel + 510})
        Press(at, 210);
    Settle();
    PressLogged(left + 525, 872, "[RGB]");
    PressLogged(left + 400, 922, "[View]");
    ASSERT_NO_FATAL_FAILURE(ExpectThePictureUnderThePageTop("keyer"));
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
