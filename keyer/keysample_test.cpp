// Setting the colour-range key from the picture: the tolerance and softness fits, hue samples
// across the wrap, the averaged key colour, the sample box and the relative global offsets, with
// a scripted pen over a small key source.
#include "keyer/keysample.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "edit/keypad.h"
#include "keyer/keykernels.h"
#include "keyer/keypage.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"
#include "keyer/keytest.h"
#include "keyer/keyvalues.h"
#include "keyer/lasso.h"
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr int SampleW = 16, SampleH = 8;

// The pen: image positions, each a valid sample, then lifted.
std::vector<std::pair<float, float>> Path;
size_t Next = 0;

int Sample(float* x, float* y, int) {
    if (Next >= Path.size()) return -1;
    *x = Path[Next].first, *y = Path[Next].second;
    ++Next;
    return 1;
}

struct Picture : testing::Test {
    KeyEnv env{8, SampleW, SampleH, 1};
    KeyRec r;
    std::vector<uint8_t> image = std::vector<uint8_t>(SampleW * SampleH * 3, 0);
    void SetUp() override {
        KeySamplePen = {Sample, [] {}};
        Path.clear(), Next = 0;
        KeyBuf = {};
        KeyBuf.keyIn = image.data();
        KeyBuf.keySource = image.data();
        if (!KeySampleLasso) KeySampleLasso = LassoAllocate(0);
        KeyLoadPageValues();
    }
    void Pixel(int x, int y, int a, int b, int c) {
        uint8_t* p = &image[size_t(y * SampleW + x) * 3];
        p[0] = uint8_t(a), p[1] = uint8_t(b), p[2] = uint8_t(c);
    }
    // The sample box over the image rectangle, shown as a drawn box is.
    void ShowBox(RectF box) {
        LassoSet(KeySampleLasso);
        LassoSetBox(&box);
        KeySampleLasso->Visible = 1;
    }
    // A key colour of v, v, v picked in RGB.
    void PickKey(int v) {
        r->rgbFlags.keySet = 1;
        for (int l = 0; l < 3; l++)
            ChSetValue(r->rgb.key[l], float(v));
    }
    int Tol(int space, int l, int side) {
        const KeySpaceChannels* s = KeySpace(r, space);
        const Channel* c[4] = {s->lowSoft[l], s->lowTol[l], s->highTol[l], s->highSoft[l]};
        return int(ChGetCurrentValue(c[side]));
    }
};

// The fits on one component: more widens onto the sample keeping the outer edge, less narrows;
// samples already inside (more) or outside (less) change nothing.
TEST(KeyFit, ToleranceAndSoftness) {
    KeyEnv env(8, SampleW, SampleH, 1);
    struct Case {
        int mode, sample, key, lowSoft, lowTol, highTol, highSoft;
        int wantLowSoft, wantLowTol, wantHighTol, wantHighSoft;
    };
    const Case tol[] = {
        {0, 95, 100, 20, 10, 10, 20, 20, 10, 10, 20}, // more, inside the band: nothing
        {0, 60, 100, 20, 10, 10, 20, 0, 40, 10, 20},  // more, beyond the softness: soft 0
        {0, 85, 100, 20, 10, 10, 20, 15, 15, 10, 20}, // more, in the ramp: outer edge kept
        {1, 100, 100, 20, 10, 10, 20, 30, 0, 0, 30},  // less on the key: tolerances to softness
        {1, 60, 100, 20, 10, 10, 20, 20, 10, 10, 20}, // less, outside: nothing
        {0, 130, 100, 20, 10, 10, 20, 20, 10, 30, 0}, // more above
    };
    for (const Case& c : tol) {
        SCOPED_TRACE(c.sample);
        NumericRecord ls{c.lowSoft, 0, 10000, 1}, lt{c.lowTol, 0, 255, 1}, ht{c.highTol, 0, 255, 1},
            hs{c.highSoft, 0, 10000, 1};
        KeyFitTolerance(c.mode, c.sample, c.sample, c.key, &ls, &lt, &ht, &hs);
        EXPECT_EQ(ls.value, c.wantLowSoft);
        EXPECT_EQ(lt.value, c.wantLowTol);
        EXPECT_EQ(ht.value, c.wantHighTol);
        EXPECT_EQ(hs.value, c.wantHighSoft);
    }
    const Case soft[] = {
        {0, 50, 100, 20, 10, 10, 20, 40, 10, 10, 20}, // more below the ramp: ramp reaches it
        {0, 75, 100, 20, 10, 10, 20, 20, 10, 10, 20}, // more inside the ramp: nothing
        {1, 95, 100, 20, 10, 10, 20, 0, 10, 10, 20},  // less inside the band: softness 0
        {1, 110, 100, 20, 10, 10, 20, 20, 10, 10, 0}, // less at the band's top edge: 0
    };
    for (const Case& c : soft) {
        SCOPED_TRACE(c.sample);
        NumericRecord ls{c.lowSoft, 0, 10000, 1}, lt{c.lowTol, 0, 255, 1}, ht{c.highTol, 0, 255, 1},
            hs{c.highSoft, 0, 10000, 1};
        KeyFitSoftness(c.mode, c.sample, c.key, &lt, &ls, &hs, &ht);
        EXPECT_EQ(ls.value, c.wantLowSoft);
        EXPECT_EQ(lt.value, c.wantLowTol);
        EXPECT_EQ(ht.value, c.wantHighTol);
        EXPECT_EQ(hs.value, c.wantHighSoft);
    }
}

// HLS: a hue of 250 against a key hue of 10 is 6 below it, not 240 above.
TEST_F(Picture, HueSamplesUnwrapAroundTheKey) {
    EXPECT_EQ(KeyUnwrapHue(250, 10), -6);
    EXPECT_EQ(KeyUnwrapHue(5, 250), 261);
    EXPECT_EQ(KeyUnwrapHue(100, 10), 100);
    r->keyRange = KEY_HLS;
    ChSetValue(r->hls.key[0], 10);
    Pixel(3, 2, 128, 128, 250); // S, L, H in buffer order
    Path = {{3.5f, 2.5f}};
    KeyPickTolerance(0);
    EXPECT_EQ(Tol(KEY_HLS, 0, KEY_LOW_TOL), 16);
    EXPECT_EQ(Tol(KEY_HLS, 0, KEY_HIGH_TOL), 0);
    // A box over hues 250 and 5 takes -6 as its smallest hue.
    Pixel(4, 2, 128, 128, 5);
    ShowBox({3, 2, 4, 2});
    int16_t range[6];
    ASSERT_EQ(KeyBoxRange(range), 1);
    EXPECT_EQ(range[0], -6);
    EXPECT_EQ(range[3], 5);
}

TEST_F(Picture, TheKeyColourIsTheTruncatedAverageOfTheSamples) {
    r->keyRange = KEY_RGB;
    Pixel(0, 0, 0, 0, 0);
    Pixel(1, 0, 255, 255, 255);
    Path = {{0.2f, 0.2f}, {-3, 0}, {1.9f, 0.5f}}; // a point off the picture takes no sample
    KeyPickKeyColor();
    for (int l = 0; l < 3; l++)
        EXPECT_EQ(int(ChGetCurrentValue(r->rgb.key[l])), 127);
    EXPECT_EQ(r->rgbFlags.keySet, 1);
    // No sample at all: nothing set, nothing snapshotted.
    KeyRec other;
    other->keyRange = KEY_RGB;
    Path = {{-1, -1}};
    Next = 0;
    KeyPickKeyColor();
    EXPECT_EQ(other->rgbFlags.keySet, 0);
}

// Dragging the global tolerance (softness) to +20 raises every switched-on tolerance (softness)
// by 20 from its value at the opening, and the control reads 20 after the drag; a typed value is
// an offset from the same ranges while nothing else has changed them; once something else has,
// or another colour space is keyed, the control reads 0 and the next opening starts from the
// ranges as they are.
TEST_F(Picture, TheGlobalOffsetsAreRelativeToTheOpening) {
    struct Control {
        const char* name;
        void (*action)(int);
        NumericRecord* value;
        int low, high; // the sides it moves
    };
    const Control controls[] = {
        {"tolerance", KeyGlobalTolerance, &KeyValues.globalTolerance, KEY_LOW_TOL, KEY_HIGH_TOL},
        {"softness", KeyGlobalSoftness, &KeyValues.globalSoftness, KEY_LOW_SOFT, KEY_HIGH_SOFT},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        KeyClear(r);
        r->keyRange = KEY_RGB;
        r->rgbFlags.flag[2] = 0;
        for (int l = 0; l < 3; l++)
            for (int side : {KEY_LOW_SOFT, KEY_LOW_TOL, KEY_HIGH_TOL, KEY_HIGH_SOFT}) {
                KeyValues.range[KEY_RGB][l][side].value =
                    side == KEY_LOW_TOL || side == KEY_LOW_SOFT ? 5 : 7;
                KeyPushValue(&KeyValues.range[KEY_RGB][l][side]);
            }
        KeyLoadPageValues();
        c.action(NUMERIC_OPENED);
        for (int v : {8, 14, 20}) {
            c.value->value = v;
            c.action(NUMERIC_DRAG_STEP);
        }
        c.action(NUMERIC_DRAG_END);
        EXPECT_EQ(c.value->value, 20);
        auto expectRanges = [&](int low, int high) {
            for (int l = 0; l < 2; l++) {
                EXPECT_EQ(Tol(KEY_RGB, l, c.low), low);
                EXPECT_EQ(Tol(KEY_RGB, l, c.high), high);
            }
            EXPECT_EQ(Tol(KEY_RGB, 2, c.low), 5); // switched off: left alone
        };
        expectRanges(25, 27);
        c.action(NUMERIC_OPENED);
        EXPECT_EQ(c.value->value, 20);
        c.value->value = 30;
        c.action(NUMERIC_STORED);
        expectRanges(35, 37);
        // A range changed some other way: the offset no longer says what was done.
        ChSetValue(c.low == KEY_LOW_TOL ? r->rgb.lowTol[0] : r->rgb.lowSoft[0], 50);
        KeyLoadPageValues();
        EXPECT_EQ(c.value->value, 0);
        c.action(NUMERIC_OPENED);
        c.value->value = 4;
        c.action(NUMERIC_STORED);
        EXPECT_EQ(Tol(KEY_RGB, 0, c.low), 54);
        EXPECT_EQ(Tol(KEY_RGB, 1, c.low), 39);
        // Below zero a range stops at 0.
        c.action(NUMERIC_OPENED);
        c.value->value = -100;
        c.action(NUMERIC_MINUS);
        EXPECT_EQ(Tol(KEY_RGB, 0, c.low), 0);
        // Another space keyed: the offset is not that space's.
        c.value->value = 10;
        c.action(NUMERIC_STORED);
        r->keyRange = KEY_YUV;
        KeyGlobalOffsetsCheck();
        EXPECT_EQ(c.value->value, 0);
    }
}

TEST_F(Picture, TheSampleBoxWidensTheSwitchedOnComponents) {
    r->keyRange = KEY_RGB;
    r->rgbFlags.flag[1] = 0;
    PickKey(100);
    KeyLoadPageValues();
    Pixel(2, 2, 90, 10, 100);
    Pixel(3, 3, 120, 200, 100);
    ShowBox({2, 2, 3, 3});
    KeyRectSample();
    EXPECT_EQ(Tol(KEY_RGB, 0, KEY_LOW_TOL), 100); // the zero pixels inside count as well
    EXPECT_EQ(Tol(KEY_RGB, 0, KEY_HIGH_TOL), 20);
    EXPECT_EQ(Tol(KEY_RGB, 1, KEY_LOW_TOL), 0); // switched off
    // Without a visible box nothing happens.
    KeySampleLasso->Visible = 0;
    ChSetValue(r->rgb.lowTol[0], 3);
    KeyLoadPageValues();
    KeyRectSample();
    EXPECT_EQ(Tol(KEY_RGB, 0, KEY_LOW_TOL), 3);
}

// A box drawn before any key colour was picked keys the colour inside it: the box's average on
// the key-in image becomes the key colour, in the space in use, and the tolerances reach from it
// to the box's extremes (around the unset key, black, they would reach from black to the box).
TEST_F(Picture, ASampleBoxWithoutAKeyColourKeysTheColourInside) {
    struct Case {
        bool picked; // a key colour of 100, 100, 100 picked before
        int key[3];  // the key colour after the box
        int low[3], high[3];
    };
    const Case cases[] = {
        {false, {32, 195, 42}, {2, 5, 2}, {2, 5, 2}},
        // A key colour picked before is kept: the box only widens the tolerances around it.
        {true, {100, 100, 100}, {70, 0, 60}, {0, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        KeyClear(r);
        r->keyRange = KEY_RGB;
        if (c.picked) PickKey(100);
        KeyLoadPageValues();
        Pixel(5, 3, 30, 200, 40);
        Pixel(6, 3, 34, 190, 44);
        ShowBox({5, 3, 6, 3});
        KeyRectSample();
        EXPECT_EQ(r->rgbFlags.keySet, 1);
        for (int l = 0; l < 3; l++) {
            SCOPED_TRACE(l);
            EXPECT_EQ(int(ChGetCurrentValue(r->rgb.key[l])), c.key[l]);
            EXPECT_EQ(Tol(KEY_RGB, l, KEY_LOW_TOL), c.low[l]);
            EXPECT_EQ(Tol(KEY_RGB, l, KEY_HIGH_TOL), c.high[l]);
        }
    }
}

// Held keys over the picture in the key section: T widens the tolerance, S the softness, P
// plots the colour under the pen (keyboard status bits 4096, 16384 and 32768); in another
// section they start nothing.
TEST_F(Picture, HeldKeysStartTheirToolsInTheKeySection) {
    static int status = 0;
    MenuDevice.keyStatus = [] { return status; };
    Pixel(5, 5, 60, 0, 0);
    struct Case {
        int status, matteMenu;
        int lowSoft, lowTol, plotOn;
    };
    const Case cases[] = {
        {32768, 0, 0, 40, 0},  // T: the tolerance reaches the sample, the softness closes
        {16384, 0, 30, 10, 0}, // S: the softness reaches the sample
        {4096, 0, 20, 10, 1},  // P: the plot, values untouched
        {32768, 1, 20, 10, 0}, // the matte section: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        r->keyRange = KEY_RGB;
        r->setMenu = 1, r->matteMenu = c.matteMenu;
        r->rgbFlags.plotOn = 0;
        ChSetValue(r->rgb.key[0], 100);
        ChSetValue(r->rgb.lowTol[0], 10), ChSetValue(r->rgb.lowSoft[0], 20);
        KeyLoadPageValues();
        status = c.status;
        Path = {{5.5f, 5.5f}}, Next = 0;
        KeyKeyboardInput(0, 0, 0, 0);
        EXPECT_EQ(Tol(KEY_RGB, 0, KEY_LOW_SOFT), c.lowSoft);
        EXPECT_EQ(Tol(KEY_RGB, 0, KEY_LOW_TOL), c.lowTol);
        EXPECT_EQ(r->rgbFlags.plotOn, c.plotOn);
        if (c.plotOn) {
            EXPECT_EQ(r->rgbFlags.plot[0], 60);
        }
    }
    MenuDevice.keyStatus = nullptr;
}

// Outside the key section the letters choose the edit mode of the section's editor: "a" on the
// channels sets the page's mode 2, the editor's mode 1; a second "a" changes nothing.
TEST_F(Picture, LettersChooseTheEditorsMode) {
    r->setMenu = 0;
    KeyValues.chMode = 0;
    EXPECT_EQ(KeyKeyboardInput('a', 0, 0, 0), 1);
    EXPECT_EQ(KeyValues.chMode, 2);
    EXPECT_EQ(CeGetEditMode(r->channelEditor), 1);
    CeSetEditMode(r->channelEditor, 3);
    EXPECT_EQ(KeyKeyboardInput('A', 0, 0, 0), 1);
    EXPECT_EQ(CeGetEditMode(r->channelEditor), 3) << "the same mode again changes nothing";
    EXPECT_EQ(KeyKeyboardInput('q', 0, 0, 0), 0);
}

// Set tolerance (softness) from the picture: a press inside the picture first closes the
// switched-on tolerances (softnesses) of the method, then widens them onto the samples.
TEST_F(Picture, SetToleranceAndSoftnessStartClosed) {
    struct Case {
        void (*tool)();
        int sample;
        int lowSoft, lowTol, highTol, highSoft;
    };
    const Case cases[] = {
        {KeySetTolColor, 95, 15, 5, 0, 20},   // the tolerance reopened within the ramp
        {KeySetSoftColor, 70, 20, 10, 10, 0}, // the softness reopened down to the sample
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        r->keyRange = KEY_RGB;
        ChSetValue(r->rgb.key[0], 100);
        ChSetValue(r->rgb.lowTol[0], 10), ChSetValue(r->rgb.highTol[0], 10);
        ChSetValue(r->rgb.lowSoft[0], 20), ChSetValue(r->rgb.highSoft[0], 20);
        KeyLoadPageValues();
        Pixel(2, 2, c.sample, 0, 0);
        Path = {{2.5f, 2.5f}, {2.5f, 2.5f}}, Next = 0;
        c.tool();
        EXPECT_EQ(Tol(KEY_RGB, 0, KEY_LOW_SOFT), c.lowSoft);
        EXPECT_EQ(Tol(KEY_RGB, 0, KEY_LOW_TOL), c.lowTol);
        EXPECT_EQ(Tol(KEY_RGB, 0, KEY_HIGH_TOL), c.highTol);
        EXPECT_EQ(Tol(KEY_RGB, 0, KEY_HIGH_SOFT), c.highSoft);
    }
}

} // namespace
