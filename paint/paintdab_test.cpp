// The dab against a CPU reference of the textured square, the evaluators' sources as a table of
// the dab's documented cases, the colour sources, and the rate handed over only on change.
#include "paint/paintgltest.h"

#include "display/displayhooks.h"
#include "display/pointer.h"
#include "paint/paintbrushtest.h"
#include "paint/paintdab.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

using namespace painttest;

class PaintDab : public testing::TestWithParam<int> {
protected:
    void Pen(int x, int y, float pressure, short direction = 0) {
        PointerX = short(x), PointerY = short(y);
        FloatPointerX = float(x), FloatPointerY = float(y);
        FloatPointerPressure = pressure;
        PointerDirection = direction;
    }
    // Clears GL_FRONT to transparent black, draws one white dab blended by its alpha and reads
    // the square around it back as levels of the program depth (red channel).
    std::vector<int> DabLevels(const Rect& r, bool clear = true) {
        PaintSetDrawBuffer(GL_FRONT);
        if (clear) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const float white[3] = {1, 1, 1};
        DrawBrush(white, 0, -1, nullptr);
        glDisable(GL_BLEND);
        const auto raw = Canvas::Read(GL_FRONT, r);
        std::vector<int> v(size_t(getRectWidth(&r)) * getRectHeight(&r));
        for (size_t i = 0; i < v.size(); i++)
            v[i] = ClrGetBitPerChnl() == 8
                       ? raw[i * 4]
                       : reinterpret_cast<const uint16_t*>(raw.data())[i * 4] >> 4;
        return v;
    }
    static int Sum(const std::vector<int>& v) {
        int s = 0;
        for (int x : v)
            s += x;
        return s;
    }
};

TEST_P(PaintDab, OneDabEqualsTheTexturedSquareOfTheReference) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    PaintScreen(0, 0);
    // A 64-pixel noise brush drawn 101 pixels wide: texels land between pixel centres.
    const int s = 64;
    std::vector<int> values(s * s);
    std::mt19937 rng(5);
    for (int& v : values)
        v = int(rng() % 256);
    std::vector<int> map(101);
    for (int i = 0; i < 101; i++)
        map[size_t(i)] = 100 + i;
    MakeTableBrush(s, values, map);
    const int x = 300, y = 200;
    Pen(x, y, 0.6f, 0); // pressure 60 percent: opacity 160 / 255
    const Rect r{x - 60, y - 60, x + 60, y + 60};
    const auto got = DabLevels(r);

    // The texture's alpha as GL holds it, for the reference.
    testsupport::TempDir dir;
    std::string tex(size_t(s) * s * 8, '\0');
    auto* a = reinterpret_cast<double*>(tex.data());
    for (int i = 0; i < s * s; i++)
        a[i] = GetParam() == 8 ? values[size_t(i)] / 255.0
                               : double((values[size_t(i)] * 4095 / 255) << 4) / 65535.0;
    testsupport::WriteFile(dir / "tex.raw", tex);
    const std::string script =
        "import sys, numpy as np\n"
        "s, size, x, y, op, lim = 64, 101, 300, 200, 160 / 255.0, float(sys.argv[3])\n"
        "a = np.fromfile(sys.argv[1], dtype=np.float64).reshape(s, s)\n"
        "out = np.zeros((121, 121))\n"
        "px = np.arange(x - 60, x + 61) + 0.5\n"
        "x0 = x + 0.375 - size / 2.0\n"
        "y0 = y + 0.375 - size / 2.0\n"
        "u = (px - x0) / size\n"
        "v = (px - x + y - y0) / size\n"
        "inx = (u > 0) & (u < 1)\n"
        "iny = (v > 0) & (v < 1)\n"
        "def texel(c, near):\n"
        "    t = c * s\n"
        "    f = t - np.floor(t)\n"
        "    i = np.floor(t).astype(int)\n"
        "    # Within a hundredth of a texel of a boundary the GL may take either side.\n"
        "    j = np.where(f < 0.01, i - 1, np.where(f > 0.99, i + 1, i)) if near else i\n"
        "    return np.clip(i, 0, s - 1), np.clip(j, 0, s - 1)\n"
        "tu, tu2 = texel(u, True)\n"
        "tv, tv2 = texel(v, True)\n"
        "inside = np.outer(iny, inx)\n"
        "res = []\n"
        "for a1 in (a[tv][:, tu], a[tv2][:, tu], a[tv][:, tu2], a[tv2][:, tu2]):\n"
        "    al = a1 * op\n"
        "    o = np.zeros((121, 121))\n"
        "    m = inside & (al > 1.0 / lim)\n"
        "    o[m] = al[m]\n"
        "    res.append(np.round(o * lim))\n"
        "lo = np.minimum.reduce(res)\n"
        "hi = np.maximum.reduce(res)\n"
        "np.stack([lo, hi]).astype(np.int32).tofile(sys.argv[2])\n";
    const std::string lim = GetParam() == 8 ? "255" : "4095";
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/python3", "-c", script, (dir / "tex.raw").string(),
                                       (dir / "ref.raw").string(), lim}),
              0);
    const std::string ref = testsupport::ReadFile(dir / "ref.raw");
    ASSERT_EQ(ref.size(), got.size() * 8);
    const auto* want = reinterpret_cast<const int32_t*>(ref.data()); // lowest, then highest
    const int32_t* wantHigh = want + got.size();
    int worst = 0, drawn = 0;
    for (size_t i = 0; i < got.size(); i++) {
        const int miss = std::max({0, want[i] - got[i], got[i] - wantHigh[i]});
        if (miss > 1 && worst <= 1)
            ADD_FAILURE() << "first at " << i % 121 << "," << i / 121 << ": " << got[i] << " vs "
                          << want[i] << ".." << wantHigh[i];
        worst = std::max(worst, miss);
        drawn += got[i] > 0;
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(drawn, 101 * 101 / 2);
    // Exactly 101 columns and rows carry the dab.
    int cols = 0;
    for (int c = 0; c < 121; c++) {
        bool any = false;
        for (int rr = 0; rr < 121; rr++)
            any |= wantHigh[rr * 121 + c] > 0 || got[size_t(rr * 121 + c)] > 0;
        cols += any;
    }
    EXPECT_EQ(cols, 101);
}

TEST_P(PaintDab, SourcesOfTheDabAsDocumented) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    PaintScreen(0, 0);
    // A solid square brush: what it draws shows size, opacity and turn plainly.
    const int s = 16;
    std::vector<int> map(101);
    for (int i = 0; i < 101; i++)
        map[size_t(i)] = 50 + 2 * i; // pressure 0 draws at 50 / 255
    MakeTableBrush(s, std::vector<int>(s * s, 255), map);
    const int x = 300, y = 200;
    const Rect r{x - 80, y - 80, x + 80, y + 80};
    const int lim = ClrGetLmt();
    // What the read-back gives: at 12 bits a 16-bit word over a brush of 65520 / 65535, cut to
    // 12 bits.
    auto level = [&](int opacity) {
        if (lim == 255) return int(std::lround(opacity / 255.0 * lim));
        return int(std::lround(65520.0 / 65535.0 * opacity / 255.0 * 65535.0)) >> 4;
    };

    struct Case {
        const char* what;
        void (*set)();
        float pressure;
        short direction;
        int covered; // pixels drawn
        int opacity; // 0..255, of every drawn pixel
    } cases[] = {
        {"defaults", [] {}, 1.0f, 0, 101 * 101, 250},
        {"pressure by pressure", [] {}, 0.5f, 0, 101 * 101, 150},
        {"size source off: size 0, nothing", [] { BrushSizeSource = PAINT_SOURCE_OFF; }, 1.0f, 0, 0,
         0},
        {"rate source off: pressure 0", [] { BrushRateSource = PAINT_SOURCE_OFF; }, 1.0f, 0,
         101 * 101, 50},
        {"roll 90 is edge-on",
         [] { BrushRollSource = PAINT_SOURCE_CONSTANT, BrushRollNumeric.value = 25; }, 1.0f, 0, 0,
         0},
        {"direction source negative: pressure clamped to 0",
         [] { BrushPressureSource = PAINT_SOURCE_DIRECTION; }, 1.0f, -90, 101 * 101, 50},
    };
    for (const Case& c : cases) {
        p_resetBrushParameters();
        c.set();
        SetDrawBrushFunctions();
        Pen(x, y, c.pressure, c.direction);
        const auto v = DabLevels(r);
        int covered = 0, off = 0;
        for (int l : v)
            if (l > 0) {
                covered++;
                off += std::abs(l - level(c.opacity)) > 1;
            }
        EXPECT_EQ(covered, c.covered) << c.what;
        EXPECT_EQ(off, 0) << c.what << ": " << v[80 * 161 + 80] << " for " << level(c.opacity);
    }
}

TEST_P(PaintDab, DirectionTurnsTheDabAndARandomAngleBrushTurnsWithoutSources) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    PaintScreen(0, 0);
    const int s = 16;
    MakeTableBrush(s, std::vector<int>(s * s, 255), FullMap());
    const int x = 300, y = 200;
    const Rect r{x - 80, y - 80, x + 80, y + 80};
    auto covered = [&](short direction) {
        Pen(x, y, 1.0f, direction);
        int n = 0;
        for (int l : DabLevels(r))
            n += l > 0;
        return n;
    };
    EXPECT_EQ(covered(0), 101 * 101);
    // Turned by 45 degrees the square covers about the same area but not the same pixels:
    // its corners reach beyond the unturned square.
    Pen(x, y, 1.0f, 45);
    const auto turned = DabLevels(r);
    EXPECT_GT(turned[size_t(80 * 161 + 80 - 70)], 0); // 70 pixels left of the centre
    EXPECT_NEAR(covered(45), 101 * 101, 101 * 4);

    // Type 1: a random angle although direction and roll are off.
    MakeTableBrush(s, std::vector<int>(s * s, 255), FullMap(), 1);
    BrushDirectionSource = PAINT_SOURCE_OFF;
    SetDrawBrushFunctions();
    PaintSeedRandom(3);
    int beyond = 0;
    for (int i = 0; i < 8; i++) {
        Pen(x, y, 1.0f, 0);
        const auto v = DabLevels(r);
        beyond += v[size_t(80 * 161 + 80 - 66)] > 0; // outside the unturned square
    }
    EXPECT_GT(beyond, 0);
}

TEST_P(PaintDab, JitterScattersUnderHalfItsValueAndRateGoesOverOnlyOnChange) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    PaintScreen(0, 0);
    MakeTableBrush(4, std::vector<int>(16, 255), FullMap());
    BrushJitterSource = PAINT_SOURCE_CONSTANT;
    BrushJitterNumeric.value = 100;
    SetDrawBrushFunctions();
    PaintSeedRandom(11);
    int maxDx = 0, maxDy = 0;
    for (int i = 0; i < 400; i++) {
        Pen(300, 200, 1.0f);
        int rect[4];
        const float c[3] = {1, 1, 1};
        DrawBrush(c, 0, -1, rect);
        const int cx = rect[0] + 50, cy = rect[1] + 50; // size 101: half 50
        maxDx = std::max(maxDx, std::abs(cx - 300));
        maxDy = std::max(maxDy, std::abs(cy - 200));
    }
    // (PaintFrand() - 0.5) x 100 lies in -50..49.99; truncated from a positive position, at
    // most 50.
    EXPECT_LE(maxDx, 50);
    EXPECT_LE(maxDy, 50);
    EXPECT_GT(maxDx, 40);
    EXPECT_GT(maxDy, 40);

    // The first dab at size 101 and rate 90 hands nothing over (100 and 90 are remembered...
    // at size 101 in pixels, a change); later dabs at the same pair nothing more.
    PaintDabResetRateCache();
    BrushJitterSource = PAINT_SOURCE_OFF;
    SetDrawBrushFunctions();
    const float c[3] = {1, 1, 1};
    for (int i = 0; i < 5; i++)
        DrawBrush(c, 0, -1, nullptr);
    EXPECT_EQ(PaintDabRateCalls(), 1);
    BrushSizeSource = PAINT_SOURCE_PRESSURE;
    SetDrawBrushFunctions();
    for (float p : {0.5f, 0.5f, 0.7f, 0.7f, 0.5f}) {
        FloatPointerPressure = p;
        DrawBrush(c, 0, -1, nullptr);
    }
    EXPECT_EQ(PaintDabRateCalls(), 4);
}

TEST_P(PaintDab, ColourSourceTargetMixesTheDestinationUnderThePen) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    MakeTableBrush(4, std::vector<int>(16, 255), FullMap());
    PaintBuffer* dest = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_NE(dest, nullptr);
    const int lim = ClrGetLmt();
    const PaintColour under{uint16_t(lim), uint16_t(lim / 2), 0, uint16_t(lim)};
    ASSERT_EQ(PaintClearBuffer(&dest->Fh, under), 1);
    PaintDestinationPBuf = dest;
    WipeColor = {7, 8, 9, 10};
    const PaintColour paint{0, 0, uint16_t(lim), uint16_t(lim)};
    BrushColorSource = PAINT_SOURCE_TARGET;
    SetDrawBrushFunctions();
    const Rect zp = *PaintGetZPCanvas();
    PointerX = short((zp.x1 + zp.x2) / 2), PointerY = short((zp.y1 + zp.y2) / 2);
    struct Case {
        int amount;
        PaintColour want;
    } cases[] = {
        {0, paint},
        {100, under},
        {50, {uint16_t(lim / 2), uint16_t(lim / 4), uint16_t(lim / 2), 0}},
    };
    for (const Case& c : cases) {
        const PaintColour got = EvaluateBrushColor(int16_t(c.amount), paint, -1);
        EXPECT_EQ(got.r, c.want.r) << c.amount;
        EXPECT_EQ(got.g, c.want.g) << c.amount;
        EXPECT_EQ(got.b, c.want.b) << c.amount;
    }
    // A parameter sampled from the destination: value x red.
    EXPECT_FLOAT_EQ(BrushFunctions[PAINT_SOURCE_TARGET](50, -1), 50.0f);
    // Outside the canvas: the wipe colour, and 0 for a parameter.
    PointerX = short(zp.x2 + 5);
    const PaintColour out = EvaluateBrushColor(100, paint, -1);
    EXPECT_EQ(out.r, 7);
    EXPECT_EQ(out.b, 9);
    EXPECT_EQ(BrushFunctions[PAINT_SOURCE_TARGET](50, -1), 0.0f);
    PaintDestinationPBuf = nullptr;
    PaintReleaseBuffer(dest);
}

TEST(PaintDabSources, CodesOutOfRangeCountAsOffAndTheMenuChoiceIsChecked) {
    PaintSetDefaultSettings();
    BrushSizeSource = 12;
    BrushRollSource = -3;
    BrushColorSource = 99;
    SetDrawBrushFunctions();
    EXPECT_EQ(BrushSizeSource, PAINT_SOURCE_OFF);
    EXPECT_EQ(BrushRollSource, PAINT_SOURCE_OFF);
    EXPECT_EQ(BrushColorSource, PAINT_SOURCE_TARGET);
    const int table[][2] = {{0, 7}, {1, 4}, {2, 5}, {3, 6}};
    for (const auto& t : table) {
        BrushColorUISource = t[0];
        PaintSetBrushColourSource();
        EXPECT_EQ(BrushColorSource, t[1]);
    }
    BrushColorUISource = 4;
    PaintSetBrushColourSource();
    EXPECT_EQ(BrushColorSource, 6); // refused: unchanged
}

TEST(PaintDabSpacing, SpacingAndSamplesOnALine) {
    PaintSetDefaultSettings();
    // Rate 1: 0.95 brush widths; rate 100: the densest (0.08 of 101 pixels).
    EXPECT_FLOAT_EQ(p_brushSpacing(100, 1), 0.95f * 101);
    EXPECT_FLOAT_EQ(p_brushSpacing(100, 100), 0.08f * 101);
    EXPECT_FLOAT_EQ(p_brushSpacing(1, 100), 0.5f);
    EXPECT_FLOAT_EQ(p_brushSpacing(0, 50), 0.5f);
    BrushSizeNumeric.value = 9, BrushRateNumeric.value = 1; // spacing 9.5
    EXPECT_EQ(PaintBrushSamplesOnLine(0, 0, 0, 19), 2);
    EXPECT_EQ(PaintBrushSamplesOnLine(0, 0, 30000, -30000),
              int(std::hypot(30000.0, 30000.0) / 9.5));
    EXPECT_EQ(p_brushSamplesOnLineF(0, 0, 0, 18.9f), 1);
    float f[10];
    for (int i = 0; i < 10; i++)
        f[i] = PaintFrand();
    for (float v : f) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
        EXPECT_FLOAT_EQ(std::round(v * 10000) / 10000, v);
    }
}

// A run of dabs keeps texturing and the alpha test on between its dabs; what it draws must be
// what the same dabs draw one by one, byte for byte:
// upright and turned dabs, odd and even sizes, quarter-pixel pen positions, dabs that clear
// around themselves, a plain rectangle drawn between dabs after a pause, rolled dabs, and dabs
// under a modelview that zooms and shifts by fractions. After the run the GL state, the
// matrices among it, is as before it.
TEST_P(PaintDab, ARunOfDabsDrawsWhatTheDabsDrawOneByOne) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    PaintScreen(0, 0);
    const int s = 32;
    std::vector<int> values(s * s);
    std::mt19937 rng(11);
    for (int& v : values)
        v = int(rng() % 256);
    std::vector<int> map(BRUSH_PRESSURE_MAP_SIZE);
    for (int i = 0; i < BRUSH_PRESSURE_MAP_SIZE; i++)
        map[size_t(i)] = 60 + i;
    struct Case {
        int size;           // size value
        bool turned;        // direction source on
        int clear;          // every third dab clears around itself
        bool between;       // a rectangle between the dabs, after a pause
        bool roll = false;  // roll source on
        bool moved = false; // a modelview of zoom 1.37 shifted by (0.3, -0.7)
    };
    const Case cases[] = {
        {0, false, 0, false},
        {10, false, 0, false},
        {100, false, 0, false},
        {47, false, 0, false},
        {100, true, 0, false},
        {30, false, 1, false},
        {60, false, 0, true},
        {60, true, 1, true},
        {80, true, 0, false, true},
        {33, true, 1, true, false, true},
        {100, false, 0, false, false, true},
    };
    const Rect all{0, 0, GraphicsMaxX, GraphicsMaxY};
    // A cursor drawn by the display layer's cursor function, which knows nothing of dabs.
    void (*savedCursor)() = displayHooks.cursorFunction;
    displayHooks.cursorFunction = [] {
        glColor4f(0.8f, 0.8f, 0.1f, 0.7f);
        glRecti(300, 250, 340, 262);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "size " << c.size << (c.turned ? " turned" : "")
                     << (c.clear ? " clear" : "") << (c.between ? " between" : "")
                     << (c.roll ? " roll" : "") << (c.moved ? " moved" : ""));
        MakeTableBrush(s, values, map);
        BrushSizeNumeric.value = c.size;
        BrushDirectionSource = c.turned ? PAINT_SOURCE_DIRECTION : PAINT_SOURCE_OFF;
        BrushRollSource = c.roll ? 9 : PAINT_SOURCE_OFF; // 9: at random;
        SetDrawBrushFunctions();
        auto paint = [&](bool run) {
            PaintSetDrawBuffer(GL_FRONT);
            glClearColor(0.1f, 0.2f, 0.3f, 0.5f);
            glClear(GL_COLOR_BUFFER_BIT);
            // Dabs that clear around themselves draw unblended, as the reveal's alpha dabs do.
            if (!c.clear) glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            if (c.moved) {
                glTranslatef(0.3f, -0.7f, 0);
                glScalef(1.37f, 1.37f, 1);
            }
            GLfloat before[16], after[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, before);
            PaintSeedRandom(5);
            if (run) PaintDabRunBegin();
            for (int i = 0; i < 12; i++) {
                const float colour[3] = {0.9f, 0.1f * float(i % 7), 0.4f};
                Pen(120 + 37 * i, 90 + 13 * i, 0.3f + 0.05f * float(i), short(30 * i));
                FloatPointerX = float(PointerX) + 0.25f * float(i % 4);
                FloatPointerY = float(PointerY) + 0.25f * float((i + 1) % 4);
                DrawBrush(colour, c.clear && i % 3 == 0, -1, nullptr);
                if (c.between && i % 4 == 1) {
                    PaintDabRunPause();
                    glColor4f(0.2f, 0.7f, 0.2f, 0.6f);
                    glRecti(100 + 30 * i, 100, 130 + 30 * i, 140);
                }
                if (c.between && i % 4 == 3) displayHooks.cursorFunction(); // as the pen flow
            }
            if (run) {
                EXPECT_EQ(PaintDabStateOn(), !c.between); // on after a dab, off after a cursor
                PaintDabRunEnd();
            }
            EXPECT_FALSE(PaintDabStateOn());
            glGetFloatv(GL_MODELVIEW_MATRIX, after);
            EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
            glPopMatrix();
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
            EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
            glDisable(GL_BLEND);
            return Canvas::Read(GL_FRONT, all);
        };
        const auto alone = paint(false);
        const auto inRun = paint(true);
        ASSERT_EQ(alone.size(), inRun.size());
        size_t differ = 0;
        for (size_t i = 0; i < alone.size(); i++)
            differ += alone[i] != inRun[i];
        EXPECT_EQ(differ, 0u);
    }
    displayHooks.cursorFunction = savedCursor;
    BrushRollSource = PAINT_SOURCE_OFF;
}

INSTANTIATE_TEST_SUITE_P(Depths, PaintDab, testing::Values(8, 16));

} // namespace
