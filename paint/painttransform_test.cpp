// Stroke transforms: matrices against the worked examples, both inversions (singular ones too),
// boxes clamped to the frame and the canvas, tile mappings and the unzoomed viewer mapping.
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "paint/painttransform.h"
#include "paint/paintstroketest.h"

#include "display/graphics.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "frames/framesinit.h"
#include "menu/viewing.h"

#include <cmath>

namespace {

// Sets the global pixel aspect and selects mode 1 for as long as the object lives. The saved value
// is taken by the member initialiser, which runs before the constructor body overwrites the
// global. The destructor puts the global back but always selects mode 0, so nesting two of these
// would leave square pixels after the inner one ends.
struct PixelRatio {
    float saved = GraphicsPixelAspectRatio;
    explicit PixelRatio(float r) {
        GraphicsPixelAspectRatio = r;
        p_changePixelRatio(1);
    }
    ~PixelRatio() {
        GraphicsPixelAspectRatio = saved;
        p_changePixelRatio(0);
    }
};

// Leaves the translation and the box as PaintStroke sets them; a test that needs either fills it
// in afterwards.
PaintStroke Stroke(float cx, float cy, float rz = 0, float sx = 1, float sy = 1, int kind = 1) {
    PaintStroke s;
    s.kind = kind;
    s.t.cx = cx, s.t.cy = cy, s.t.rz = rz, s.t.sx = sx, s.t.sy = sy;
    return s;
}

TEST(PaintTransform, IdentityStrokeGivesTheIdentityAndNoActiveTransform) {
    FakeStrokeHooks hooks;
    // The centre lies off the origin, so a matrix that moved to the pivot without moving back
    // would show up in m[6] and m[7].
    PaintStroke s = Stroke(37, 12);
    PaintMatrix m;
    p_genMatrix(&s, &m);
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(m.m[i], id[i], 1e-5) << i;
    EXPECT_EQ(p_isTRSActive(&s), 0);
    EXPECT_EQ(p_isTRSActive(nullptr), 0);
    s.t.sy = 1.001f;
    EXPECT_EQ(p_isTRSActive(&s), 1);
    s.t.sy = 1;
    s.t.rx = 30; // turns out of the image plane are not tested
    EXPECT_EQ(p_isTRSActive(&s), 0);
}

TEST(PaintTransform, PointsMapAsTheWorkedExamplesSay) {
    FakeStrokeHooks hooks;
    struct Case {
        const char* what;
        float ratio;
        PaintStroke stroke;
        float x, y, wantX, wantY;
    };
    // Offsets from the centre (10, 20) explain the numbers. The turn by 90 takes (1, 0) to (0, 1),
    // hence (10, 21). At ratio 0.9 the offset 0.9 is divided by 0.9 and becomes 1. Scales 2 and 3
    // take (1, 1) to (2, 3), hence (12, 23). Kind 6 gives the input back in spite of the ratio.
    const Case cases[] = {
        {"rz 90: right of the centre goes above it", 1, Stroke(10, 20, 90), 11, 20, 10, 21},
        {"ratio 0.9: 0.9 right maps to 1 right", 0.9f, Stroke(10, 20), 10.9f, 20, 11, 20},
        {"ratio 0.9 paste: the ratios cancel", 0.9f, Stroke(10, 20, 0, 1, 1, 6), 10.9f, 20,
         10.9f, 20},
        {"scale 2 about the centre", 1, Stroke(10, 20, 0, 2, 3), 11, 21, 12, 23},
    };
    for (const Case& k : cases) {
        // Built inside the loop so that each case's ratio is in force while its matrix is
        // generated and is undone before the next case.
        PixelRatio ratio(k.ratio);
        PaintMatrix m;
        p_genMatrix(&k.stroke, &m);
        float x = k.x, y = k.y;
        p_transformPoint(&m, &x, &y, 1);
        EXPECT_NEAR(x, k.wantX, 1e-4) << k.what;
        EXPECT_NEAR(y, k.wantY, 1e-4) << k.what;
    }
    // The pivot is the one point that scale cannot move, so (5, 5) must land on (5 + 7, 5 - 3) =
    // (12, 2) even with uneven scales.
    PaintStroke moved = Stroke(5, 5, 30, 1.5f, 0.5f);
    moved.t.tx = 7, moved.t.ty = -3;
    PaintMatrix m, ts;
    p_genMatrix(&moved, &m);
    p_genTranslateScaleMatrix(&moved, &ts);
    float x = 5, y = 5;
    p_transformPoint(&ts, &x, &y, 1); // the centre goes by the translation only
    EXPECT_NEAR(x, 12, 1e-5);
    EXPECT_NEAR(y, 2, 1e-5);
}

TEST(PaintTransform, InversionsRoundTripAndRefuseSingularMatrices) {
    FakeStrokeHooks hooks;
    PixelRatio ratio(0.9f);
    PaintStroke s = Stroke(100, 50, 33, 1.7f, 0.6f);
    s.t.tx = 12, s.t.ty = -8;
    // The two inverses are stored transposed to each other: col has to be applied with form 0 and
    // row with form 1, while m itself is in row form.
    PaintMatrix m, col, row;
    p_genMatrix(&s, &m);
    ASSERT_EQ(p_inverseMatrix(&m, &col), 1);
    ASSERT_EQ(p_inverseMatrix_working(&m, &row), 1);
    for (auto [px, py] : {std::pair{3.0f, 4.0f}, {250.0f, -40.0f}, {100.0f, 50.0f}}) {
        float x = px, y = py;
        p_transformPoint(&m, &x, &y, 1);
        // p_transformPoint overwrites its arguments, so each inverse gets its own copy of the
        // mapped point.
        float cx = x, cy = y, rx = x, ry = y;
        p_transformPoint(&col, &cx, &cy, 0); // column form
        p_transformPoint(&row, &rx, &ry, 1); // row form
        EXPECT_NEAR(cx, px, 1e-3);
        EXPECT_NEAR(cy, py, 1e-3);
        EXPECT_NEAR(rx, px, 1e-3);
        EXPECT_NEAR(ry, py, 1e-3);
    }
    // Only form 1 is the row form.
    const PaintMatrix a = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    // With the point (1, 1) the row form would give x = 1 + 4 + 7 = 12 but the same y, 2 + 5 + 8 =
    // 15, so x is what tells the two forms apart.
    for (int form : {0, 2, -1}) {
        float x = 1, y = 1;
        p_transformPoint(&a, &x, &y, form);
        EXPECT_EQ(x, 6); // 1 + 2 + 3
        EXPECT_EQ(y, 15);
    }
    // sx = 0: both refuse; the column form keeps the undivided cofactors, the row form its output.
    PaintStroke flat = Stroke(10, 10, 0, 0, 1);
    // outRow is filled with nines beforehand so that any write to it by the refused inversion is
    // noticed.
    PaintMatrix f, outCol, outRow = {{9, 9, 9, 9, 9, 9, 9, 9, 9}};
    p_genMatrix(&flat, &f);
    EXPECT_EQ(p_inverseMatrix(&f, &outCol), 0);
    // Diagonal entries are compared because they keep their place whether a matrix is stored in
    // row or column form.
    EXPECT_NEAR(outCol.m[0], f.m[4] * f.m[8] - f.m[5] * f.m[7], 1e-6);
    EXPECT_NEAR(outCol.m[8], f.m[0] * f.m[4] - f.m[1] * f.m[3], 1e-6);
    EXPECT_EQ(p_inverseMatrix_working(&f, &outRow), 0);
    for (float v : outRow.m)
        EXPECT_EQ(v, 9);
}

TEST(PaintTransform, PixelRatioModes) {
    PixelRatio ratio(0.9f);
    float rx, ry;
    p_getPixelRatio(&rx, &ry);
    EXPECT_FLOAT_EQ(rx, 0.9f);
    EXPECT_EQ(p_nonSquarePixelRatio(), 1);
    p_changePixelRatio(2); // unknown: unchanged
    p_getPixelRatio(&rx, &ry);
    EXPECT_FLOAT_EQ(rx, 0.9f);
    p_changePixelRatio(0);
    EXPECT_EQ(p_nonSquarePixelRatio(), 0);
    PaintMatrix a, b;
    p_identityMatrix(&a);
    p_identityMatrix(&b);
    b.m[6] = -2;
    // Mode 1 has to be selected again after the square mode above. The matrices put (5, 5) at x =
    // 5 and x = 3, and the distance of 2 times 0.9 gives 1.8, positive although b moves to the
    // left.
    p_changePixelRatio(1);
    EXPECT_NEAR(p_calXRatioMove(&a, &b, 5, 5), 1.8f, 1e-6);
}

TEST(PaintTransform, WorldBoxIsGrownAndClampedToTheFrame) {
    FakeStrokeHooks hooks;
    // The frame size is global and is put back by hand after the loop. The checks in between are
    // EXPECTs, which carry on after a failure; an ASSERT there could return with the changed size
    // still in place.
    const int16_t w = FrameWidth, h = FrameHeight;
    FrameWidth = 720, FrameHeight = 486;
    PaintStroke s = Stroke(0, 0);
    struct Case {
        float box[4];
        int clipped, x1, y1, x2, y2;
    };
    // Bounds are inclusive, so the frame ends at 719 and 485. In the second case 4 - 4 = 0 and 715
    // + 4 = 719 fit exactly and nothing counts as clamped. In the third 2 - 4 = -2 is raised to 0,
    // which makes the result 1. In the last 904 and 604 are cut to 719 and 485.
    const Case cases[] = {
        {{10, 10, 100, 50}, 0, 6, 6, 104, 54},
        {{4, 4, 715, 481}, 0, 0, 0, 719, 485}, // four to spare on every side
        {{2, 30, 20, 40}, 1, 0, 26, 24, 44},   // touches the left edge
        {{700, 470, 900, 600}, 1, 696, 466, 719, 485},
    };
    for (const Case& k : cases) {
        for (int i = 0; i < 4; i++)
            s.box[i] = k.box[i];
        int x1, y1, x2, y2;
        EXPECT_EQ(PaintStrokeWorldBBox(&s, &x1, &y1, &x2, &y2), k.clipped) << k.box[0];
        EXPECT_EQ(x1, k.x1);
        EXPECT_EQ(y1, k.y1);
        EXPECT_EQ(x2, k.x2);
        EXPECT_EQ(y2, k.y2);
    }
    FrameWidth = w, FrameHeight = h;
    float bx1 = 5, by1 = 9, bx2 = 1, by2 = 2;
    p_getMinMax(&bx1, &by1, &bx2, &by2);
    EXPECT_EQ(bx1, 1);
    EXPECT_EQ(bx2, 5);
    EXPECT_EQ(by1, 2);
    float ox1 = 1, oy1 = 2, ox2 = 3, oy2 = 4;
    p_getMinMax(&ox1, &oy1, &ox2, &oy2);
    // Packs the four values into the digits of one number, so that any exchange of an already
    // ordered pair changes the sum.
    EXPECT_EQ(ox1 + oy1 * 10 + ox2 * 100 + oy2 * 1000, 4321);
}

class PaintTileMapping : public ::testing::Test {
protected:
    // Sets up a tiling of an image larger than the screen area, so that several tiles exist. A
    // failed ASSERT here keeps the test body from running without one.
    void SetUp() override {
        GraphicsMaxX = 1279, GraphicsMaxY = 1022;
        Rect screen = {0, 78, 1279, 1022};
        ASSERT_EQ(TileInitScreen(&screen, 2048, 1556, 1), 1);
        ASSERT_GT(TileGetNbTiles(), 1);
    }
};

TEST_F(PaintTileMapping, TileMappingsRoundTripExactlyAndOutsideTilesAreRefused) {
    FakeStrokeHooks hooks;
    for (int tile = TileFirst(); tile <= TileLast(); tile++) {
        const Rect* o = TileGetOrthoCoord(tile);
        const Rect* v = TileGetViewport(tile);
        float sx, sy, x, y;
        // A tile mapping only shifts, and a quarter is exact in binary floating point, so the
        // results can be compared without a tolerance.
        ASSERT_EQ(p_worldToScreen(tile, float(o->x1) + 0.25f, float(o->y2), &sx, &sy), 1);
        EXPECT_EQ(sx, float(v->x1) + 0.25f);
        EXPECT_EQ(sy, float(v->y2));
        ASSERT_EQ(p_screenToWorld(tile, sx, sy, &x, &y), 1);
        EXPECT_EQ(x, float(o->x1) + 0.25f);
        EXPECT_EQ(y, float(o->y2));
        // The stroke's screen box never leaves the tile's canvas.
        PaintStroke s = Stroke(0, 0);
        // Reaches beyond the 2048 x 1556 image on all four sides, so each edge has to be clamped.
        s.box[0] = -500, s.box[1] = -500, s.box[2] = 5000, s.box[3] = 5000;
        PaintMatrix m;
        p_genMatrix(&s, &m);
        Rect r;
        ASSERT_EQ(PaintStrokeScreenBBox(&s, tile, &m, &r), 1);
        EXPECT_TRUE(r.x1 >= v->x1 && r.x2 <= v->x2 && r.y1 >= v->y1 && r.y2 <= v->y2);
    }
    float sx, sy;
    EXPECT_EQ(p_worldToScreen(TileLast() + 1, 5, 6, &sx, &sy), 0);
    EXPECT_EQ(sx, 5); // outputs are the inputs
    // -2 is used because -1 is TILE_DUMMY, which means the whole viewer and not a bad tile.
    EXPECT_EQ(p_screenToWorld(-2, 5, 6, &sx, &sy), 0);
    PaintStroke s = Stroke(0, 0);
    PaintMatrix m;
    p_identityMatrix(&m);
    Rect r = {1, 2, 3, 4};
    EXPECT_EQ(PaintStrokeScreenBBox(&s, TileLast() + 1, &m, &r), 0);
    EXPECT_EQ(r.x1, 1);
    EXPECT_EQ(p_worldToScreenBrushSize(2.0f, 15), 30);
    EXPECT_EQ(p_screenToWorldBrushSize(2.0f, 15), 7.5f);
}

TEST_F(PaintTileMapping, UnzoomedMappingIgnoresZoomAboveOne) {
    // The refusal below can only be seen while no viewer is current, so this has to come before
    // ViewingOpen.
    ASSERT_EQ(ViewingGetCurrentViewer(), nullptr);
    float sx, sy;
    EXPECT_EQ(p_worldToScreen(TILE_DUMMY, 1, 2, &sx, &sy), 0); // no viewer: refused
    ViewingRecord* v = ViewingOpen(720, 486, 0);
    ASSERT_NE(v, nullptr);
    for (float zoom : {1.0f, 2.0f, 0.5f}) {
        VuSetZoom(ViewingGetVu(), zoom);
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, {100.5f, 33.0f}, {719.0f, 485.0f}}) {
            float ux, uy, zx, zy, bx, by;
            ASSERT_EQ(PaintWorldToScreen_Special(TILE_DUMMY, 0, x, y, &ux, &uy), 1);
            ASSERT_EQ(PaintWorldToScreen_Special(TILE_DUMMY, 1, x, y, &zx, &zy), 1);
            p_worldToScreen(TILE_DUMMY, x, y, &bx, &by);
            EXPECT_EQ(zx, bx); // zoomed 1 is always the viewer's mapping
            EXPECT_EQ(zy, by);
            // From zoom 1 upwards one image pixel is one screen pixel, shifted from the clip's
            // origin to that of the unzoomed area. Below 1 the special mapping has to agree with
            // the viewer's own, zoom included.
            if (zoom >= 1.0f) {
                Rect n, k;
                ViewingGetNoZoomArea(&n);
                VuGetClipImage(ViewingGetVu(), &k);
                EXPECT_EQ(ux, float(n.x1) + x - float(k.x1)) << zoom;
                EXPECT_EQ(uy, float(n.y1) + y - float(k.y1)) << zoom;
            } else {
                EXPECT_EQ(ux, bx);
                EXPECT_EQ(uy, by);
            }
            float wx, wy;
            PaintScreenToWorld_Special(TILE_DUMMY, 0, ux, uy, &wx, &wy);
            EXPECT_NEAR(wx, x, 1e-3) << zoom;
            EXPECT_NEAR(wy, y, 1e-3) << zoom;
        }
    }
    ViewingClose(v);
}

} // namespace
