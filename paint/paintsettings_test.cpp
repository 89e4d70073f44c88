// The settings actions of the paint page headless, called as the menu calls them: size steps,
// paint sets, media, colour boxes, the palette's colour pick, the swipe, the pressure curve and
// the stepping of the selected stroke.
#include "paint/paintsettings.h"

#include "display/pointer.h"
#include "frame/colordepth.h"
#include "menu/menuscroll.h"
#include "paint/paintbrush.h"
#include "paint/paintbrushe.h"
#include "paint/paintdab.h"
#include "paint/paintmem.h"
#include "paint/paintpalettemem.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern int GraphicsMaxY; // the last GL row (display/xgraphics.h, which brings X11 in)

namespace {

int menuDisplays = 0;
int graduatedRedraws = 0;
std::vector<int> strokeUpdates;

class PaintSettings : public ::testing::Test {
protected:
    PaintStrokeHooks savedHooks = PaintStrokeHook;
    void (*savedPreDisplay)() = MenuPreDisplayFunction;
    MenuItemRecord* savedPick = PickItem;
    MenuItemRecord box{};
    void (*savedGraduatedRedraw)() = PaintGraduatedBoxRedraw;

    void SetUp() override {
        ClrSetDepth(8, 0);
        PaintSetDefaultSettings();
        PaintSet = OldPaintSet = 1;
        PaintSetEditFlag = 0;
        PaintMenu = PAINT_MENU_RASTER;
        PaintMedium = PaintDisplayMedium = PaintCustomMedium = 0;
        for (PaintContext& c : gPaintContext)
            PaintGetContext(&c);
        PaintAllocatePalette();
        menuDisplays = graduatedRedraws = 0;
        strokeUpdates.clear();
        MenuPreDisplayFunction = [] { menuDisplays++; };
        PaintGraduatedBoxRedraw = [] { graduatedRedraws++; };
        PaintStrokeHook.updateStroke = [](int setting, int, int, int) {
            strokeUpdates.push_back(setting);
        };
        PaintPrepareDirty = 0;
        PickItem = &box;
    }
    void TearDown() override {
        PaintFreePalette(&Palette);
        PaintStrokeHook = savedHooks;
        MenuPreDisplayFunction = savedPreDisplay;
        PaintGraduatedBoxRedraw = savedGraduatedRedraw;
        PaintPenHeld = nullptr;
        PaintSettingsKeyStatus = nullptr;
        PickItem = savedPick;
        PaintMenu = PAINT_MENU_RASTER;
        paintStrokes = nullptr;
    }
};

TEST_F(PaintSettings, SizeStepsUpAndDown) {
    struct {
        int from, up, down;
    } cases[] = {
        {512, 5, 500}, {510, 512, 500}, {500, 512, 475}, {5, 10, 512},    {4, 5, 512},
        {7, 10, 5},    {20, 25, 10},    {11, 25, 10},    {10, 25, 5},     {26, 50, 25},
        {50, 75, 25},  {60, 75, 50},    {1, 5, 512},     {505, 512, 500},
    };
    for (auto c : cases) {
        EXPECT_EQ(PaintSizeStepUp(c.from, 512), c.up) << c.from;
        EXPECT_EQ(PaintSizeStepDown(c.from, 512), c.down) << c.from;
    }
    // The actions step the size and hand the new spacing to the pointer flow.
    BrushSizeNumeric.value = 512;
    BrushRateNumeric.value = 1;
    PaintIncSize();
    EXPECT_EQ(BrushSizeNumeric.value, 5);
    EXPECT_FLOAT_EQ(PointerFlowStep, std::max(1.0f, p_brushSpacing(5, 1)));
    PaintDecSize();
    EXPECT_EQ(BrushSizeNumeric.value, 512);
    EXPECT_FLOAT_EQ(PointerFlowStep, p_brushSpacing(512, 1));
}

TEST_F(PaintSettings, ChangingSets) {
    gPaintContext[1].brush_rate = 33;
    // The same set again: nothing.
    PaintSet = OldPaintSet = 1;
    PaintChangeSetting();
    EXPECT_NE(BrushRateNumeric.value, 33);
    // Control held: only the number is remembered.
    PaintSettingsKeyStatus = [] { return 1; };
    PaintSet = 2;
    PaintChangeSetting();
    EXPECT_EQ(OldPaintSet, 2);
    EXPECT_NE(BrushRateNumeric.value, 33);
    // Without Control set 2 applies.
    PaintSettingsKeyStatus = [] { return 0; };
    OldPaintSet = 1;
    PaintChangeSetting();
    EXPECT_EQ(BrushRateNumeric.value, 33);
    EXPECT_EQ(OldPaintSet, 2);
    EXPECT_EQ(PaintPrepareDirty, 1);
    // With set editing on, leaving a set stores the settings into it.
    PaintSetEditFlag = 1;
    BrushRateNumeric.value = 44;
    PaintSet = 3;
    PaintChangeSetting();
    EXPECT_EQ(gPaintContext[1].brush_rate, 44);
    // A set number outside 1..5 goes back to the set that was current.
    PaintSet = 9;
    PaintChangeSetting();
    EXPECT_EQ(PaintSet, 3);
    // Turning set editing off stores the settings into the current set.
    BrushRateNumeric.value = 55;
    PaintSetEditFlag = 0;
    PaintSetEdit();
    EXPECT_EQ(gPaintContext[2].brush_rate, 55);
}

TEST_F(PaintSettings, MediumChoices) {
    // Wash (custom) to solid redraws the menu; solid to clone does not.
    PaintDisplayMedium = 3, PaintCustomMedium = 0;
    InitMedium();
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_WASH);
    EXPECT_EQ(menuDisplays, 1);
    PaintDisplayMedium = 0;
    InitMedium();
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_SOLID);
    EXPECT_EQ(menuDisplays, 2);
    PaintDisplayMedium = 1;
    InitMedium();
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_CLONE);
    EXPECT_EQ(menuDisplays, 2);
    // The custom choice counts only while "custom" is shown.
    PaintCustomMedium = 7;
    InitCustomMedium();
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_CLONE);
    PaintDisplayMedium = 3;
    InitCustomMedium();
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_STAMP);
    // The geometry menu paints only with the first five media.
    p_checkMedium();
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_SOLID);
    EXPECT_EQ(PaintDisplayMedium, 0);
    EXPECT_EQ(PaintCustomMedium, 0);
    // In the geometry menu the change goes to the strokes.
    PaintMenu = PAINT_MENU_GEOMETRY;
    PaintDisplayMedium = 2;
    InitMedium();
    EXPECT_EQ(strokeUpdates, std::vector<int>{PAINT_SETTING_MEDIUM});
}

TEST_F(PaintSettings, ColourBoxTapAndHold) {
    const uint16_t red[4] = {200, 10, 20, 255};
    PaletteSetCell(Palette, 3, red);
    box.ownValue = 3;
    PaintColor = {1, 2, 3, 4};
    // A tap takes the box's colour and leaves the box.
    PaintPenHeld = [] { return 0; };
    PaletteColorBox();
    EXPECT_EQ(PaintColor.r, 200);
    EXPECT_EQ(OldPaintColor.r, 1);
    EXPECT_EQ(PaintPrepareDirty, 1); // solid paints with the colour
    uint16_t cell[4];
    PaletteGetCell(Palette, 3, cell);
    EXPECT_EQ(cell[0], 200);
    // A hold stores the paint colour and leaves the paint colour.
    PaintColor = {7, 8, 9, 10};
    PaintPenHeld = [] { return 1; };
    PaletteColorBox();
    PaletteGetCell(Palette, 3, cell);
    EXPECT_EQ(cell[0], 7);
    EXPECT_EQ(PaintColor.r, 7);
    EXPECT_EQ(PaletteModified, 1);
    // Only the ends of the graduated box redraw it.
    EXPECT_EQ(graduatedRedraws, 0);
    for (int n : {0, 1, 2}) {
        box.ownValue = n;
        PaletteColorBox();
    }
    EXPECT_EQ(graduatedRedraws, 2);
    // With the clone medium a new colour prepares nothing.
    PaintPenHeld = [] { return 0; };
    PaintMedium = PAINT_MEDIUM_CLONE;
    PaintPrepareDirty = 0;
    PaletteColorBox();
    EXPECT_EQ(PaintPrepareDirty, 0);
}

TEST_F(PaintSettings, ColourPickedFromAPixel) {
    const uint16_t words[4] = {0xFFF0, 0x8000, 0x0010, 0xFFF0};
    const PaintColour c12 = PaintColourFromPixel(words, 12);
    EXPECT_EQ(c12.r, 4095);
    EXPECT_EQ(c12.g, 2048);
    EXPECT_EQ(c12.b, 1);
    const uint8_t bytes[4] = {255, 128, 0, 7};
    const PaintColour c8 = PaintColourFromPixel(bytes, 8);
    EXPECT_EQ(c8.r, 255);
    EXPECT_EQ(c8.g, 128);
    EXPECT_EQ(c8.a, 7);
}

TEST_F(PaintSettings, PressureCurveSampledInSinglePrecision) {
    uint32_t levels[101];
    PaintPressureLevels([](float t) { return t; }, levels);
    const uint32_t want[] = {0, 2, 5, 7, 10, 12};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(levels[i], want[i]) << i;
    EXPECT_EQ(levels[100], 254u); // sampled at 0.9999993, never 1.0
    EXPECT_EQ(levels[50], 127u);
}

TEST_F(PaintSettings, SwipeAtTheBottomEdge) {
    SwipeY = 0, Swipe3Y = 2;
    PaintDisplayMenu = 0;
    const int savedMaxY = GraphicsMaxY;
    GraphicsMaxY = 1023;
    EXPECT_EQ(p_checkPaletteSwipe(100, 40), 0);
    EXPECT_EQ(p_checkPaletteSwipe(100, 3), 1);
    EXPECT_EQ(SwipeY, 1);
    EXPECT_EQ(Swipe3Y, 1);
    EXPECT_EQ(p_checkPaletteSwipe(120, 2), 0); // along the edge: no second flip
    EXPECT_EQ(SwipeY, 1);
    // Outside the palette's span nothing flips.
    p_checkPaletteSwipe(900, 40);
    EXPECT_EQ(p_checkPaletteSwipe(900, 3), 0);
    GraphicsMaxY = savedMaxY;
}

TEST_F(PaintSettings, SelectionStepsWrapAround) {
    static int selected;
    static int fake;
    paintStrokes = reinterpret_cast<PaintStroke*>(&fake);
    PaintStrokeHook.countStrokes = [](PaintStroke*, int) { return 4; };
    PaintStrokeHook.selectStroke = [](PaintStroke* l, int n) {
        selected = n;
        return l;
    };
    paintGeometrySelectionNumeric = {1, 1, 10000, 1};
    paintGeometryEditType = 0;
    PaintDecSelection();
    EXPECT_EQ(selected, 4);
    EXPECT_EQ(paintGeometryEditType, 2);
    PaintIncSelection();
    EXPECT_EQ(selected, 1);
    PaintIncSelection();
    EXPECT_EQ(selected, 2);
    // Without strokes nothing happens.
    paintStrokes = nullptr;
    selected = 0;
    PaintIncSelection();
    EXPECT_EQ(selected, 0);
}

// The wipe colour row takes the colour just picked and gives the paint colour back; the
// graduated box keeps the colour it replaces and hands the new one on as the other colour rows do.
TEST_F(PaintSettings, WipeColourAndGraduatedBox) {
    OldPaintColor = {1, 2, 3, 0};
    PaintColor = {200, 100, 50, 0};
    PaintWipeColorBox();
    EXPECT_EQ(WipeColor.r, 200);
    EXPECT_EQ(WipeColor.b, 50);
    EXPECT_EQ(PaintColor.r, 1);
    EXPECT_EQ(PaintColor.b, 3);
    EXPECT_EQ(PaintPrepareDirty, 1); // the reveal is prepared again in the raster menu

    for (const bool geometry : {false, true}) {
        SCOPED_TRACE(geometry);
        PaintMenu = geometry ? PAINT_MENU_GEOMETRY : PAINT_MENU_RASTER;
        PaintPrepareDirty = 0;
        strokeUpdates.clear();
        PaintColor = {9, 8, 7, 0};
        OldPaintColor = {0, 0, 0, 0};
        PaletteGraduatedBox();
        EXPECT_EQ(OldPaintColor.r, 9);
        EXPECT_EQ(OldPaintColor.b, 7);
        EXPECT_EQ(strokeUpdates,
                  geometry ? std::vector<int>{PAINT_SETTING_COLOUR} : std::vector<int>{});
        EXPECT_EQ(PaintPrepareDirty, geometry ? 0 : 1);
    }
}

// An auto mask colour is the pixel as read at the program's depth, in its slot only.
TEST_F(PaintSettings, AutoMaskColourFromAPixel) {
    const uint8_t bytes[4] = {255, 128, 1, 9};
    const uint16_t words[4] = {0xFFF0, 0x8000, 0x0010, 0};
    // Given back at the end: a 12-bit colour left in a slot lies past an 8-bit program's limit.
    const PaintColour before[2] = {PaintAutoMaskColour[0], PaintAutoMaskColour[1]};
    PaintAutoMaskColour[0] = PaintAutoMaskColour[1] = {0, 0, 0, 0};
    PaintSetAutoMaskColour(1, bytes, 8);
    EXPECT_EQ(PaintAutoMaskColour[1].r, 255);
    EXPECT_EQ(PaintAutoMaskColour[1].a, 9);
    EXPECT_EQ(PaintAutoMaskColour[0].r, 0);
    PaintSetAutoMaskColour(0, words, 12);
    EXPECT_EQ(PaintAutoMaskColour[0].r, 4095);
    EXPECT_EQ(PaintAutoMaskColour[0].g, 2048);
    EXPECT_EQ(PaintAutoMaskColour[0].b, 1);
    PaintSetAutoMaskColour(2, bytes, 8); // no such slot: nothing written
    PaintSetAutoMaskColour(-1, bytes, 8);
    EXPECT_EQ(PaintAutoMaskColour[0].r, 4095);
    EXPECT_EQ(PaintAutoMaskColour[1].g, 128);
    PaintAutoMaskColour[0] = before[0], PaintAutoMaskColour[1] = before[1];
}

// Three brushes in the strip, as the menu lays it out: a tap takes the brush under the pen and
// makes it current, a tap on the current brush opens (and then closes) the brush editor, a drag
// only scrolls; the brush row picks by number and refuses a number past the table.
TEST_F(PaintSettings, BrushStripTapsDragsAndTheBrushRow) {
    PaintFreeBrushes();
    ASSERT_EQ(PaintReserveBrushes(3), 1);
    static const char* const labels[] = {"/b/zero.brush", "/b/one.brush", "/b/two.brush"};
    std::vector<std::vector<unsigned char>> icons(3, std::vector<unsigned char>(16, 200));
    for (int i = 0; i < 3; i++) {
        BrushRecord& b = Brushes[i];
        std::memset(&b, 0, sizeof b);
        b.size = 4;
        b.pixels = icons[size_t(i)].data();
        b.bitsPerChannel = 8;
        b.colourFormat = 1;
        BrushItems[i] = {p_strdup(labels[i]), 4, 4, GL_LUMINANCE, 0, icons[size_t(i)].data()};
    }
    BrushItemCount = 3;
    PaintBrush = 0;
    PreviousPaintBrush = -1;
    BrushMenu = 0;
    // The strip's item: 90 wide, 30 high from (100, 50): tiles of 30.
    ButtonCanvasLeft = 100, ButtonCanvasRight = 189, ButtonCanvasBottom = 50, ButtonCanvasTop = 79;
    DisplayPaintBrushes();
    EXPECT_EQ(BrushesButton.count, 3);
    const auto savedPen = MenuDevice.penRead;
    auto tap = [&](int x) {
        PointerX = int16_t(x), PointerY = 60;
        MenuDevice.penRead = [] { return 0; };
        PaintBrushes();
    };
    tap(100 + 30 + 5);
    EXPECT_EQ(PaintBrush, 1);
    EXPECT_EQ(PaintBrushChoice, 1);
    EXPECT_STREQ(PaintBrushName, "/b/one.brush");
    EXPECT_EQ(BrushMenu, 0);
    tap(100 + 30 + 20); // the current brush again: the editor opens, then closes
    EXPECT_EQ(PaintBrush, 1);
    EXPECT_EQ(BrushMenu, 1);
    tap(100 + 30 + 20);
    EXPECT_EQ(BrushMenu, 0);
    // A drag of more than ten pixels scrolls and chooses nothing.
    static int samples;
    samples = 0;
    PointerX = 165, PointerY = 60;
    MenuDevice.penRead = [] {
        PointerX = int16_t(165 - 6 * ++samples);
        return samples < 4 ? 1 : 0;
    };
    PaintBrushes();
    EXPECT_EQ(PaintBrush, 1);
    MenuDevice.penRead = savedPen;

    PaintBrushChoice = 2;
    PaintBrushPicked();
    EXPECT_EQ(PaintBrush, 2);
    EXPECT_STREQ(PaintBrushName, "/b/two.brush");
    PaintBrushChoice = 7;
    PaintBrushPicked();
    EXPECT_EQ(PaintBrush, 2);
    EXPECT_EQ(PaintBrushChoice, 2);
    for (int i = 0; i < 3; i++)
        BrushItems[i].icon = nullptr, Brushes[i].pixels = nullptr; // the test owns them
    PaintFreeBrushes();
}

} // namespace
