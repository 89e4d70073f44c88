// The colour picker's phases as the menu engine and the pages drive it: open, change inside the
// picker, update, end, abort, a callback that aborts while the pick opens, and the two-word form.
#include "colour/colorpicker.h"

#include "colour/corr.h"
#include "edit/keypad.h"
#include "frame/colordepth.h"
#include "menu/menu.h"

#include "colour/penscript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

bool operator==(const ColorPickerColour& a, const ColorPickerColour& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
struct Call {
    int phase, kind;
    ColorPickerColour stored; // the variable when the callback ran
    bool operator==(const Call&) const = default;
};

std::vector<Call> Calls;
ColorPickerColour Variable;
bool AbortOnOpen = false;

void Record(int phase, int kind) {
    Calls.push_back({phase, kind, Variable});
    if (phase == COLOR_PICKER_OPENED && AbortOnOpen) ColorPickerAbort();
}

MenuFunctionRecord* Row(const char* name) {
    for (MenuFunctionRecord* f = ColorPickerMenuFunctions; f->type != MENU_TYPE_END; ++f)
        if (!std::strcmp(f->name, name)) return f;
    return nullptr;
}

class ColorPicker : public testing::Test {
protected:
    void SetUp() override {
        ClrSetDepth(CLR_8_BITS, 0);
        Calls.clear();
        AbortOnOpen = false;
        Variable = {10, 20, 30, 255};
    }
    void TearDown() override { ColorPickerUnInit(); }
    int32_t lit = 0;
};

TEST_F(ColorPicker, OpenChangeUpdateEnd) {
    ColorPickerInit(&Variable, &lit, Record);
    EXPECT_EQ(lit, 1);
    EXPECT_TRUE(ColorPickerGetActive());
    EXPECT_EQ(ColorPickerGetAddress(), &Variable);

    // Phase 3: a change inside the picker is stored at once and picking continues.
    ColorPickerChange({100, 110, 120, 255});
    EXPECT_TRUE(Variable == (ColorPickerColour{100, 110, 120, 255}));
    // Phase 2: a button in option mode.
    ColorPickerSetColor(uint32_t(1) << 16 | 2, uint32_t(3) << 16 | 4);
    EXPECT_TRUE(Variable == (ColorPickerColour{100, 110, 120, 255})) << "set is not stored yet";
    ColorPickerUpdate();
    EXPECT_TRUE(Variable == (ColorPickerColour{1, 2, 3, 4}));
    EXPECT_EQ(lit, 1);
    ColorPickerSetColor(uint32_t(5) << 16 | 6, uint32_t(7) << 16 | 8);
    ColorPickerEnd(0, 9);
    EXPECT_EQ(lit, 0);
    EXPECT_FALSE(ColorPickerGetActive());
    EXPECT_EQ(ColorPickerGetAddress(), nullptr);
    EXPECT_TRUE(ColorPickerGetOld() == (ColorPickerColour{10, 20, 30, 255}));

    std::vector<Call> want = {{0, 0, {10, 20, 30, 255}},
                              {3, 0, {100, 110, 120, 255}},
                              {2, 0, {1, 2, 3, 4}},
                              {1, 9, {5, 6, 7, 8}}};
    EXPECT_EQ(Calls, want);

    // Idle: every operation but Init does nothing.
    ColorPickerEnd();
    ColorPickerUpdate();
    ColorPickerAbort();
    ColorPickerChange({0, 0, 0, 0});
    EXPECT_EQ(Calls.size(), want.size());
    EXPECT_TRUE(Variable == (ColorPickerColour{5, 6, 7, 8}));
}

TEST_F(ColorPicker, AbortKeepsTheVariable) {
    ColorPickerInit(&Variable, &lit, Record);
    ColorPickerSetColor(uint32_t(200) << 16 | 201, uint32_t(202) << 16 | 203);
    ColorPickerAbort();
    EXPECT_EQ(lit, 0);
    EXPECT_FALSE(ColorPickerGetActive());
    EXPECT_TRUE(Variable == (ColorPickerColour{10, 20, 30, 255}));
    ASSERT_EQ(Calls.size(), 1u) << "abort tells nobody";
    ColorPickerEnd(); // nothing left to end
    EXPECT_TRUE(Variable == (ColorPickerColour{10, 20, 30, 255}));
}

TEST_F(ColorPicker, CallbackMayAbortWhileOpening) {
    AbortOnOpen = true;
    ColorPickerInit(&Variable, &lit, Record);
    EXPECT_EQ(lit, 0);
    EXPECT_FALSE(ColorPickerGetActive());
    ColorPickerEnd();
    EXPECT_EQ(Calls.size(), 1u);
}

TEST_F(ColorPicker, OpeningAnotherEndsTheFirst) {
    ColorPickerColour other{1, 1, 1, 1};
    int32_t otherLit = 0;
    ColorPickerInit(&Variable, &lit, Record);
    ColorPickerSetColor(uint32_t(50) << 16 | 60, uint32_t(70) << 16 | 80);
    ColorPickerInit(&other, &otherLit, Record);
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(otherLit, 1);
    EXPECT_TRUE(Variable == (ColorPickerColour{50, 60, 70, 80}));
    EXPECT_EQ(ColorPickerGetAddress(), &other);
    uint32_t words[2];
    ColorPickerGetColor(words);
    EXPECT_EQ(words[0], uint32_t(1) << 16 | 1);
    EXPECT_EQ(words[1], uint32_t(1) << 16 | 1);
}

// The two-word form is built by shifts: red and blue in the high halves whatever the byte order.
TEST_F(ColorPicker, TwoWordForm) {
    ColorPickerSetColor(0x00ff0080, 0x00400011);
    ColorPickerColour c = ColorPickerGetNew();
    EXPECT_TRUE(c == (ColorPickerColour{0xff, 0x80, 0x40, 0x11}));
    uint32_t words[2];
    ColorPickerGetColor(words);
    EXPECT_EQ(words[0], 0x00ff0080u);
    EXPECT_EQ(words[1], 0x00400011u);
}

// The panel's value rows call back with the numeric editor's phases; each step is a change.
TEST_F(ColorPicker, PanelRowsChangeTheColour) {
    ColorPickerInit(&Variable, &lit, Record);
    MenuFunctionRecord* red = Row("ColorPickerRed");
    MenuFunctionRecord* light = Row("ColorPickerLightness");
    ASSERT_TRUE(red && light && Row("ColorPickerCancel"));
    auto* record = static_cast<NumericRecord*>(red->value);
    EXPECT_EQ(record->value, 10);
    EXPECT_EQ(record->maximum, 255);
    record->value = 99;
    reinterpret_cast<void (*)(int)>(red->action)(NUMERIC_STORED);
    EXPECT_TRUE(Variable == (ColorPickerColour{99, 20, 30, 255}));
    EXPECT_EQ(Calls.back().phase, COLOR_PICKER_CHANGED);

    static_cast<NumericFloatRecord*>(light->value)->value = 1.0f;
    reinterpret_cast<void (*)(int)>(light->action)(NUMERIC_DRAG_STEP);
    EXPECT_TRUE(Variable == (ColorPickerColour{255, 255, 255, 255}));

    // Cancel is a display row whose action aborts: the changes stored so far stay, nothing more.
    ASSERT_EQ(Row("ColorPickerCancel")->type, MENU_TYPE_DISPLAY);
    Row("ColorPickerCancel")->action();
    EXPECT_FALSE(ColorPickerGetActive());
    EXPECT_EQ(Calls.back().phase, COLOR_PICKER_CHANGED);
    for (MenuFunctionRecord* f = ColorPickerMenuFunctions; f->type != MENU_TYPE_END; ++f)
        EXPECT_FALSE(f->flags & MENU_FN_CLEAR) << f->name << ": would abort the pick";
}

TEST_F(ColorPicker, HlsRoundTrip) {
    const ColorPickerColour cases[] = {
        {0, 0, 0, 0}, {255, 255, 255, 7}, {255, 0, 0, 1}, {12, 200, 99, 2}, {128, 128, 64, 3}};
    for (ColorPickerColour c : cases) {
        float h, l, s;
        ColorPickerToHls(c, &h, &l, &s);
        ColorPickerColour back = ColorPickerFromHls(h, l, s, c.a);
        EXPECT_NEAR(back.r, c.r, 1);
        EXPECT_NEAR(back.g, c.g, 1);
        EXPECT_NEAR(back.b, c.b, 1);
        EXPECT_EQ(back.a, c.a);
    }
    float h, l, s;
    ColorPickerToHls({0, 255, 0, 0}, &h, &l, &s);
    EXPECT_NEAR(h, 120, 0.01);
    EXPECT_NEAR(l, 0.5, 0.01);
    EXPECT_NEAR(s, 1, 0.01);
}

// The disc and the strip: where a point falls, and the drags that make phase-3 changes.
TEST_F(ColorPicker, DiscAndStripGeometry) {
    // Disc 0..100 square: centre (50, 50), radius 50.
    struct Case {
        int x, y;
        float hue, saturation;
        int inside;
    } cases[] = {
        {100, 50, 0, 1, 1},   {50, 100, 90, 1, 1}, {0, 50, 180, 1, 1}, {50, 0, 270, 1, 1},
        {75, 50, 0, 0.5f, 1}, {50, 50, 0, 0, 1},   {200, 50, 0, 1, 0}, // outside: the rim
    };
    for (const Case& c : cases) {
        float h, s;
        EXPECT_EQ(ColorPickerDiscAt(c.x, c.y, 0, 100, 0, 100, &h, &s), c.inside);
        EXPECT_NEAR(h, c.hue, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR(s, c.saturation, 1e-3) << c.x << "," << c.y;
    }
    EXPECT_FLOAT_EQ(ColorPickerStripAt(10, 10, 110), 0);
    EXPECT_FLOAT_EQ(ColorPickerStripAt(60, 10, 110), 0.5f);
    EXPECT_FLOAT_EQ(ColorPickerStripAt(500, 10, 110), 1);
}

TEST_F(ColorPicker, DiscAndStripDragsChangeThePick) {
    CorrPointerSetFunction(ReadPen);
    Variable = {128, 128, 128, 200}; // grey: lightness about 0.5
    ColorPickerInit(&Variable, &lit, Record);
    // Right edge of the disc: pure red at the grey's lightness; a repeated point changes nothing.
    Pen = {{{100, 50}, {100, 50}}};
    ColorPickerDiscDrag(0, 100, 0, 100);
    EXPECT_EQ(Variable.r, 255);
    EXPECT_LE(Variable.g, 1);
    EXPECT_EQ(Variable.a, 200) << "alpha kept";
    // The strip to the top: white.
    Pen = {{{5, 30}, {5, 110}}};
    ColorPickerStripDrag(10, 110);
    EXPECT_TRUE(Variable == (ColorPickerColour{255, 255, 255, 200}));
    std::vector<int> phases;
    for (const Call& c : Calls)
        phases.push_back(c.phase);
    EXPECT_EQ(phases, (std::vector<int>{0, 3, 3, 3}));
    // Idle: a drag does nothing.
    ColorPickerEnd();
    Calls.clear();
    Pen = {{{0, 50}}};
    ColorPickerDiscDrag(0, 100, 0, 100);
    EXPECT_TRUE(Calls.empty());
    CorrPointerSetFunction(nullptr);
}

// The sample item: a tap takes a pixel, a drag the average of its box; outside the picture nothing.
const uint8_t* SampleImage = nullptr;
const void* SampleBuffer(int* w, int* h) {
    *w = 4;
    *h = 3;
    return SampleImage;
}
int SampleToImage(int x, int y, float* ix, float* iy) {
    *ix = float(x) + 0.5f; // window pixel = image pixel
    *iy = float(y) + 0.5f;
    return x >= 0 && y >= 0 && x < 4 && y < 3;
}

TEST_F(ColorPicker, SampleTakesAPixelOrTheAverageOfABox) {
    uint8_t image[4 * 3 * 3];
    for (int i = 0; i < 12; i++) {
        image[3 * i] = uint8_t(10 * i);
        image[3 * i + 1] = uint8_t(100);
        image[3 * i + 2] = uint8_t(255 - i);
    }
    SampleImage = image;
    ColorPickerSampleHooks saved = ColorPickerSample;
    ColorPickerSample = {SampleBuffer, SampleToImage};
    CorrPointerSetFunction(ReadPen);
    Variable = {0, 0, 0, 77};
    ColorPickerInit(&Variable, &lit, Record);
    struct Case {
        std::vector<std::pair<int, int>> press;
        ColorPickerColour want;
    } cases[] = {
        {{{2, 1}}, {60, 100, 249, 77}},
        {{{0, 0}, {1, 0}, {1, 1}}, {uint8_t((0 + 10 + 40 + 50 + 2) / 4), 100, 253, 77}},
        {{{3, 2}, {-5, 9}}, {95, 100, 246, 77}}, // dragged off the picture: its top row
    };
    for (const Case& c : cases) {
        // Up once, then the press: the loop first waits for the lift, then for the press.
        static int phase;
        static const std::vector<std::pair<int, int>>* press;
        phase = 0;
        press = &c.press;
        static size_t at;
        at = 0;
        CorrPointerSetFunction([](int* x, int* y) {
            if (phase == 0) {
                phase = 1;
                return 0;
            }
            if (at >= press->size()) return 0;
            *x = (*press)[at].first;
            *y = (*press)[at].second;
            ++at;
            return 1;
        });
        EXPECT_EQ(ColorPickerSampleLoop(), 1);
        EXPECT_TRUE(Variable == c.want)
            << Variable.r << " " << Variable.g << " " << Variable.b << " " << Variable.a;
    }
    EXPECT_EQ(Calls.back().phase, COLOR_PICKER_CHANGED);
    ColorPickerSample = saved;
    CorrPointerSetFunction(nullptr);
}

} // namespace
