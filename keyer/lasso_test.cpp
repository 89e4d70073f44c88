// Lasso shapes: key motion, key order, box validation, capacity and lasso files.
#include "keyer/lasso.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ip/ipinit.h"
#include "keyer/keytext.h"
#include "testsupport/testsupport.h"

namespace {

// Builds small shapes with simple coordinates, drives the lasso functions through CL and reads the
// record's fields to see what changed. PolyLasso supplies a current polygon lasso and fills it
// with evenly spaced keys, so an expected blend can be worked out by hand. Allocating another
// lasso replaces CL, so the order of construction decides which record the calls touch.
LassoPolygon Square(float x0, float y0, float s, int n = 4) {
    LassoPolygon p{};
    const float xs[4] = {x0, x0 + s, x0 + s, x0}, ys[4] = {y0, y0, y0 + s, y0 + s};
    p.Nbp = n;
    // Points past the fourth go round the corners again, shifted right by 1 per round: Square(4,
    // 5, 20, 5) ends with (5, 5).
    for (int i = 0; i < n; i++)
        p.p[i] = {xs[i % 4] + (float)(i / 4), ys[i % 4]};
    return p;
}

// Allocation makes the record current, and the destructor frees it even when an ASSERT leaves the
// test early.
struct PolyLasso {
    LassoRecord* l = LassoAllocate(LASSO_POLYGON);
    ~PolyLasso() { LassoDeallocate(&l); }
    // Keys 0..n-1 whose points all sit at (10 k, 10 k + 1).
    void Keys(int n, int points = 3) {
        for (int k = 0; k < n; k++) {
            CL->Poly.Nbp = points;
            for (int i = 0; i < points; i++)
                CL->Poly.p[i] = {10.0f * k + i, 10.0f * k + 1};
            // Appends a key with time 0 each time, which is enough here because motion goes by key
            // position.
            LassoKeyBeforeIndex(CL->Keys);
        }
    }
};

// Five keys put the first x at 0, 10, 20, 30 and 40. Linear at 2.5 gives 25 while constant holds
// 20; 7.3 and -3 stop at the end keys; 1.0 lands on a key, so cubic returns it unchanged.
TEST(LassoMotion, PositionsAndInterpolation) {
    struct Case {
        float position;
        int interp;
        float x0; // the first point's x after the motion
    } cases[] = {
        {2.0f, LASSO_LINEAR, 20}, {2.5f, LASSO_LINEAR, 25},   {7.3f, LASSO_LINEAR, 40},
        {-3.0f, LASSO_LINEAR, 0}, {2.5f, LASSO_CONSTANT, 20}, {1.0f, LASSO_CUBIC, 10},
    };
    for (const Case& c : cases) {
        PolyLasso l;
        l.Keys(5);
        LassoKeyInterp(c.interp);
        // LassoKeyInterp has just set the flag; reading it clears it, so the check below sees only
        // what the motion did.
        LassoIsModified();
        LassoKeyMotionIndex(c.position);
        EXPECT_FLOAT_EQ(CL->Poly.p[0].x, c.x0) << c.position << " interp " << c.interp;
        EXPECT_EQ(LassoIsModified(), 1);
    }
}

TEST(LassoMotion, NoKeysOneKeyAndABox) {
    PolyLasso l;
    CL->Poly = Square(0, 0, 5);
    LassoKeyMotionIndex(1.5f);
    EXPECT_EQ(CL->Modified, 0) << "no keys: nothing, not even the flag";
    EXPECT_EQ(CL->Poly.Nbp, 4);
    l.Keys(1);
    CL->Poly = Square(0, 0, 5);
    // With one key both ends of the blend are key 0, so its 3 points replace the square's 4.
    LassoKeyMotionIndex(0.7f);
    EXPECT_EQ(CL->Poly.Nbp, 3);
    EXPECT_EQ(CL->Modified, 1);
    // An interpolation read from a file beyond cubic: the shape stays, the flag is set.
    l.Keys(2);
    // Written directly because LassoKeyInterp refuses 5. Position 0.5 lies between two keys, so
    // the motion does reach its choice of mode.
    CL->Interp = 5;
    CL->Modified = 0;
    const LassoPolygon before = CL->Poly;
    LassoKeyMotionIndex(0.5f);
    EXPECT_EQ(CL->Poly.p[0].x, before.p[0].x);
    EXPECT_EQ(CL->Modified, 1);
    LassoKeyInterp(5);
    EXPECT_EQ(CL->Interp, 5) << "LassoKeyInterp(5) is ignored";

    // The box lasso takes over CL; l still frees its own record through its pointer when the test
    // ends.
    LassoRecord* box = LassoAllocate(LASSO_BOX);
    CL->Box = RectF{1, 2, 3, 4};
    LassoKeyAdd(1);
    LassoKeyAdd(2);
    LassoKeyMotionIndex(0.5f);
    EXPECT_EQ(CL->Modified, 0) << "key motion leaves a box lasso alone";
    EXPECT_EQ(CL->Box.x2, 3);
    LassoDeallocate(&box);
}

TEST(LassoMotion, ExpansionPicksPoints) {
    LassoPolygon src{}, dst{};
    src.Nbp = 4;
    for (int i = 0; i < 4; i++)
        src.p[i] = {(float)i, 0};
    LassoKeyCopyAndExpand(&dst, &src, 6);
    ASSERT_EQ(dst.Nbp, 6);
    const float want[6] = {0, 0, 1, 1, 2, 3};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(dst.p[k].x, want[k]) << k;
    LassoKeyCopyAndExpand(&dst, &src, 1);
    EXPECT_EQ(dst.Nbp, 1);
    EXPECT_EQ(dst.p[0].x, 0);
}

TEST(LassoMotion, LinearBetweenDifferentCountsAndCubicEnds) {
    PolyLasso l;
    CL->Poly = Square(0, 0, 10, 4);
    LassoKeyBeforeIndex(0);
    LassoPolygon six{};
    six.Nbp = 6;
    for (int i = 0; i < 6; i++)
        six.p[i] = {100.0f + i, 50};
    CL->Poly = six;
    LassoKeyBeforeIndex(1);
    LassoKeyMotionIndex(0.5f);
    ASSERT_EQ(CL->Poly.Nbp, 6);
    // Point 1 of the 4-point key expanded is its point 0 (0, 0).
    EXPECT_FLOAT_EQ(CL->Poly.p[1].x, (0 + 101) / 2.0f);
    // Cubic: t = 0 gives P1 exactly, t = 1 gives P2 exactly.
    LassoPolygon p[4];
    for (int k = 0; k < 4; k++) {
        p[k].Nbp = 2;
        p[k].p[0] = {3.3f * k * k, -1.7f * k};
        p[k].p[1] = {7.1f + k, 2.9f * k};
    }
    // The weights are exactly 1, 0, 0, 0 at t = 0 and 0, 0, 0, 1 at t = 1, so exact comparison
    // holds.
    LassoKeyMotionCubic(&p[0], &p[1], &p[2], &p[3], 0);
    EXPECT_EQ(CL->Poly.p[0].x, p[1].p[0].x);
    EXPECT_EQ(CL->Poly.p[1].y, p[1].p[1].y);
    LassoKeyMotionCubic(&p[0], &p[1], &p[2], &p[3], 1);
    EXPECT_EQ(CL->Poly.p[0].x, p[2].p[0].x);
    EXPECT_EQ(CL->Poly.p[1].y, p[2].p[1].y);
}

TEST(LassoKeys, OrderOnInsertAndRemoval) {
    PolyLasso l;
    // The second key has to go in front of the first, and the third between the two.
    for (float t : {30.0f, 10.0f, 20.0f}) {
        CL->Poly = Square(t, 0, 1);
        LassoKeyAdd(t);
    }
    ASSERT_EQ(CL->Keys, 3);
    EXPECT_EQ(CL->Key[0].Time, 10);
    EXPECT_EQ(CL->Key[1].Time, 20);
    EXPECT_EQ(CL->Key[2].Time, 30);
    CL->Poly = Square(99, 0, 1);
    EXPECT_EQ(LassoKeyAdd(20), 1) << "an existing time is replaced";
    EXPECT_EQ(CL->Key[1].Poly->p[0].x, 99);
    EXPECT_EQ(LassoKeyNextShapeIndex(20), 2);
    EXPECT_EQ(LassoKeyNextShapeIndex(30), -1);
    LassoKeyBeforeIndex(-3);
    EXPECT_EQ(CL->Key[0].Time, 0) << "-3 inserts at 0";
    LassoKeyBeforeIndex(CL->Keys + 10);
    EXPECT_EQ(CL->Keys, 5);
    EXPECT_EQ(LassoKeyRemoveIndex(5), 0);
    EXPECT_EQ(LassoKeyRemoveIndex(0), 1);
    EXPECT_EQ(CL->Key[0].Time, 10);
    // Four keys remain, so slot 4 is the one vacated when the others moved down.
    EXPECT_EQ(CL->Key[4].Poly, nullptr) << "the freed slot references nothing";
    EXPECT_EQ(LassoKeyRemoveTime(20), 1);
    EXPECT_EQ(LassoKeyRemoveTime(21), 0);
    EXPECT_EQ(CL->Keys, 3);
}

TEST(LassoKeys, TableHoldsAtMost1024) {
    PolyLasso l;
    for (int i = 0; i < LASSO_MAX_KEYS; i++)
        ASSERT_EQ(LassoKeyAdd((float)i), i);
    EXPECT_EQ(LassoKeyAdd(5000), -1);
    // Returns nothing, so the unchanged count is what shows the refusal.
    LassoKeyBeforeIndex(3);
    EXPECT_EQ(CL->Keys, LASSO_MAX_KEYS);
    LassoKeyRemoveAll();
    EXPECT_EQ(CL->Keys, 0);
    EXPECT_EQ(CL->Key[0].Poly, nullptr);
}

TEST(LassoBox, Validation) {
    // Sets the 720 by 486 frame that the boxes are clipped against, so it has to precede
    // LassoSetBox.
    IP_Init(nullptr, nullptr, 720, 486, 720 * 486, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0);
    struct Case {
        RectF in, out;
        int visible;
    } cases[] = {
        {{50, 80, 10, 20}, {10, 20, 50, 80}, 1},
        {{-100, -100, -10, -10}, {-100, -100, -10, -10}, 0},
        {{-5, 10, 740, 30}, {0, 10, 720, 30}, 1},
        {{800, 10, 900, 20}, {800, 10, 900, 20}, 0},
    };
    LassoRecord* box = LassoAllocate(LASSO_BOX);
    // Reversed corners are put in order, the box crossing both sides is cut to 0..720, and the two
    // outside boxes keep their coordinates.
    for (const Case& c : cases) {
        LassoSetBox(&c.in);
        RectF out;
        EXPECT_EQ(LassoGetBox(&out), c.visible);
        EXPECT_EQ(out.x1, c.out.x1);
        EXPECT_EQ(out.y1, c.out.y1);
        EXPECT_EQ(out.x2, c.out.x2);
        EXPECT_EQ(out.y2, c.out.y2);
    }
    LassoSetFeather(0, 7.0f);
    int on;
    float w;
    LassoGetFeather(&on, &w);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(w, 1.0f) << "switching feather off keeps the width";
    LassoDeallocate(&box);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(CL, nullptr);
    EXPECT_EQ(LassoAllocate(2), nullptr);
}

TEST(LassoFile, RoundTripKeysAndTruncatedFiles) {
    testsupport::TempDir dir;
    const auto path = dir / "shape";
    {
        // This block frees the saved lasso before the load, so the values checked afterwards come
        // from the file.
        PolyLasso l;
        CL->Poly = Square(1.5f, 2.25f, 10);
        LassoKeyAdd(3);
        CL->Poly = Square(4, 5, 20, 5);
        LassoKeyAdd(9);
        // Not added as a key: the current polygon has to survive the trip separately from the two
        // keys.
        CL->Poly = Square(7, 8, 3);
        CL->FeatherSize = 6;
        CL->HandleOn = 1;
        CL->Interp = LASSO_CUBIC;
        ASSERT_EQ(LassoSave(path.c_str()), 1);
    }
    const std::string text = testsupport::ReadFile(path);
    EXPECT_NE(text.find("Keys 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1.500 2.250 11.500 2.250 "), std::string::npos) << text;
    PolyLasso b;
    ASSERT_EQ(LassoLoad(path.c_str()), 1);
    EXPECT_EQ(CL->Keys, 2);
    EXPECT_EQ(CL->Key[0].Time, 3);
    EXPECT_EQ(CL->Key[1].Time, 9);
    EXPECT_EQ(CL->Key[1].Poly->Nbp, 5);
    EXPECT_EQ(CL->Key[0].Poly->p[1].x, 11.5f);
    EXPECT_EQ(CL->Poly.p[0].y, 8);
    EXPECT_EQ(CL->FeatherSize, 6);
    EXPECT_EQ(CL->HandleOn, 1);
    EXPECT_EQ(CL->Interp, LASSO_CUBIC);

    // Covers fewer keys than announced, 256 points, 1025 keys, a point without its y, a time that
    // is not a number and an unknown first word. Only the first case keeps keys, the two that are
    // complete.
    struct Bad {
        const char* text;
        int keys; // keys that stay after the read
    } bad[] = {
        {"Keys 3\nTime 1\nPoly\nNbPoints 1\n1 2\nTime 2\nPoly\nNbPoints 1\n3 4\nEnd\n", 2},
        {"Keys 1\nTime 1\nPoly\nNbPoints 256\n1 2\nEnd\n", 0},
        {"Keys 1025\nTime 1\nPoly\nNbPoints 1\n1 2\nEnd\n", 0},
        {"Keys 1\nTime 1\nPoly\nNbPoints 2\n1 2 3\n", 0},
        {"Keys 1\nTime nan\nPoly\nNbPoints 1\n1 2\nEnd\n", 0},
        {"Bogus\nKeys 1\nTime 1\nPoly\nNbPoints 1\n1 2\nEnd\n", 0},
    };
    for (const Bad& c : bad) {
        testsupport::WriteFile(path, c.text);
        PolyLasso fresh;
        EXPECT_EQ(LassoLoad(path.c_str()), 1) << "a readable file loads whatever it holds";
        EXPECT_EQ(CL->Keys, c.keys) << c.text;
        for (int k = 0; k < CL->Keys; k++)
            EXPECT_LE(CL->Key[k].Poly->Nbp, LASSO_MAX_POINTS);
    }
    EXPECT_EQ(LassoLoad((dir / "missing").c_str()), 0);
}

// Different factors per axis would show up a mix of x and y: the shape's x goes from 20 to 40, the
// key's y from 30 to 15.
TEST(LassoScale, ShapeAndKeys) {
    PolyLasso l;
    CL->Poly = Square(10, 20, 10);
    LassoKeyAdd(1);
    LassoScaleValues(2, 0.5f);
    EXPECT_EQ(CL->Poly.p[1].x, 40);
    EXPECT_EQ(CL->Key[0].Poly->p[2].y, 15);
}

} // namespace
