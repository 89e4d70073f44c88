// Page viewers without a screen: the layouts' geometry, switching layouts, the home command,
// the zoom ladder, the flags and window/image conversions.
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "menu/viewing.h"

#include "display/xgraphics.h"

namespace {

int Contexts = 0, LastContext = -1, PrePans = 0, PostZooms = 0;

// A screen of that size, as the window code sets it: the window is one row shorter.
void UseScreen(int width, int height) {
    GraphicsWidth = width;
    GraphicsHeight = height;
    GraphicsMaxX = width - 1;
    GraphicsMaxY = height - 2;
}

class Viewing : public testing::Test {
protected:
    void SetUp() override {
        UseScreen(1280, 1024);
        v = ViewingOpen(720, 486, 0);
        ASSERT_NE(v, nullptr);
        Contexts = PrePans = PostZooms = 0;
        LastContext = -1;
    }
    void TearDown() override { ViewingClose(v); }
    ViewingRecord* v = nullptr;
};

void ExpectRect(const Rect& r, int x1, int y1, int x2, int y2) {
    EXPECT_EQ(r.x1, x1);
    EXPECT_EQ(r.y1, y1);
    EXPECT_EQ(r.x2, x2);
    EXPECT_EQ(r.y2, y2);
}

TEST_F(Viewing, LayoutsSitAboveTheMenuBands) {
    ExpectRect(v->layouts[0].screen, 0, 78, 1279, 1022);
    ExpectRect(v->layouts[0].image, 280, 308, 999, 793);
    ExpectRect(v->layouts[1].screen, 0, 315, 1279, 1022);
    ExpectRect(v->layouts[1].image, 280, 426, 999, 911);
    EXPECT_EQ(ViewingGetFrameBuffer(), 1);
    EXPECT_EQ(ViewingGetCurrentViewer(), v);

    ViewingRecord* top = ViewingOpen(720, 486, 1);
    ExpectRect(top->layouts[0].screen, 0, 0, 1279, 944);
    ExpectRect(top->layouts[1].screen, 0, 0, 1279, 707);
    EXPECT_EQ(top->layouts[1].image.x1 % 2, 0);
    EXPECT_EQ(top->layouts[1].image.y1 % 2, 0);
    ViewingClose(top);
    EXPECT_EQ(ViewingGetCurrentViewer(), nullptr); // closing the current viewer forgets it
    ViewingSetViewer(v, nullptr, 0);
}

// On a screen taller than the pages (1920 x 1200, the pages at its bottom) the viewers keep
// under the rows the pages are laid out for, where their title line stands, and stay centred
// across. The pen maps to the picture where the viewer put it, at zoom 1 and zoomed in.
TEST_F(Viewing, LayoutsKeepUnderThePageTitleOnATallScreen) {
    UseScreen(1920, 1200);
    ViewingRecord* wide = ViewingOpen(720, 576, 0);
    ASSERT_NE(wide, nullptr);
    ExpectRect(wide->layouts[1].screen, 0, 315, 1919, 1022);
    ExpectRect(wide->layouts[1].image, 600, 380, 1319, 955);
    EXPECT_LT(wide->layouts[0].image.y2, 966); // the title line's bottom row
    struct Case {
        float zoom;
        int wx, wy;   // a pen position in the window
        float ix, iy; // the picture position under it, to within half a pixel
    };
    // Zoomed in, the picture grows about the viewer's centre (959.5, 668.5), not the screen's.
    for (const Case& c :
         {Case{1, 700, 430, 100, 50}, Case{1, 600, 380, 0, 0}, Case{2, 960, 669, 360.25f, 288.75f},
          Case{2, 700, 430, 230.25f, 169.75f}}) {
        VuSetZoom(ViewingGetVu(), c.zoom);
        float ix = -1, iy = -1;
        EXPECT_TRUE(ViewingWindowToImage(c.wx, c.wy, &ix, &iy)) << c.wx << "," << c.wy;
        EXPECT_NEAR(ix, c.ix, 0.5) << "zoom " << c.zoom << " at " << c.wx << "," << c.wy;
        EXPECT_NEAR(iy, c.iy, 0.5) << "zoom " << c.zoom << " at " << c.wx << "," << c.wy;
        float wx = 0, wy = 0;
        ViewingImageToWindowFloat(ix, iy, &wx, &wy);
        EXPECT_FLOAT_EQ(wx, float(c.wx));
        EXPECT_FLOAT_EQ(wy, float(c.wy));
    }
    VuSetZoom(ViewingGetVu(), 1);
    float ix, iy;
    EXPECT_FALSE(ViewingWindowToImage(700, 1043, &ix, &iy)) << "above the picture, in the title";
    ViewingClose(wide);
    ViewingRecord* top = ViewingOpen(720, 576, 1);
    ASSERT_NE(top, nullptr);
    ExpectRect(top->layouts[0].screen, 0, 0, 1919, 944);
    ViewingClose(top);
    ViewingSetViewer(v, nullptr, 0);
}

TEST_F(Viewing, LayoutChangesTellThePageAndIgnoreOtherNumbers) {
    ViewingSetContextFunction([](int n) {
        ++Contexts;
        LastContext = n;
    });
    ViewingSetFrameBufferSilent(2);
    EXPECT_EQ(Contexts, 0);
    EXPECT_EQ(ViewingGetFrameBuffer(), 1);
    ViewingSetFrameBufferSilent(0);
    EXPECT_EQ(LastContext, 0);
    EXPECT_EQ(ViewingWideValue, 0);
    ExpectRect(ViewingGetViewport(), 0, 78, 1279, 1022);
    int w = 0, h = 0;
    ExpectRect(ViewingGetImageBuffer(&w, &h), 280, 308, 999, 793);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 486);
}

TEST_F(Viewing, HomeGoesThereAndBackAndTheLadderSteps) {
    ViewingSetPrePanFunction([] { ++PrePans; });
    ViewingSetPostZoomFunction([] { ++PostZooms; });
    EXPECT_FLOAT_EQ(ViewingGetZoom(), 1);
    ViewingZoomIn();
    ViewingZoomIn();
    EXPECT_FLOAT_EQ(ViewingGetZoom(), 3);
    VuSetPan(ViewingGetVu(), 10, 0);
    ViewingZoomHome(0);
    EXPECT_FLOAT_EQ(ViewingGetZoom(), 1);
    EXPECT_FLOAT_EQ(VuGetXPan(ViewingGetVu()), 0);
    ViewingZoomHome(0);
    EXPECT_FLOAT_EQ(ViewingGetZoom(), 3);
    EXPECT_FLOAT_EQ(VuGetXPan(ViewingGetVu()), 10);
    ViewingZoomHome(0);
    EXPECT_FLOAT_EQ(ViewingGetZoom(), 1);
    EXPECT_EQ(PrePans, 3);
    EXPECT_EQ(PostZooms, 5);
    ViewingZoomOut();
    EXPECT_FLOAT_EQ(ViewingGetZoom(), 0); // half size
    EXPECT_FLOAT_EQ(ViewingGetAppliedZoom(), 0.5f);
}

TEST_F(Viewing, OptionFlagsExcludeEachOther) {
    struct {
        int value;
        int o1, o2, o3;
    } steps[] = {{7, 1, 0, 0}, {8, 0, 1, 0}, {8, 0, 0, 0}, {9, 0, 0, 1}, {7, 1, 0, 0}};
    for (const auto& s : steps) {
        ViewingFlagsValue = s.value;
        ViewingSetFlag();
        EXPECT_EQ(v->option[0], s.o1) << s.value;
        EXPECT_EQ(v->option[1], s.o2) << s.value;
        EXPECT_EQ(v->option[2], s.o3) << s.value;
    }
    ViewingFlagsValue = 2;
    ViewingSetFlag();
    EXPECT_EQ(v->border, 0);
    ViewingFlagsValue = 42; // stored, nothing else
    ViewingSetFlag();
    EXPECT_EQ(v->flagsValue, 42);
    EXPECT_EQ(v->border, 0);
}

TEST_F(Viewing, WindowAndImagePositions) {
    float x, y;
    EXPECT_EQ(ViewingWindowToImage(280, 426, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 0);
    EXPECT_EQ(ViewingWindowToImage(280 + 720, 426, &x, &y), 0);
    EXPECT_FLOAT_EQ(x, 720); // written all the same
    short wx, wy;
    ViewingImageToWindow(0, 0, &wx, &wy);
    EXPECT_EQ(wx, 280);
    EXPECT_EQ(wy, 426);
    EXPECT_TRUE(ViewingInside(0, 315));
    EXPECT_FALSE(ViewingInside(0, 314.4f));
    EXPECT_TRUE(ViewingInside(-0.4f, 314.5f)); // halves away from zero
}

} // namespace
