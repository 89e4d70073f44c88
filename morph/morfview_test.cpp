// The placement of a mesh over the image: rotation and scale about the axis point, the inverse
// for any non-singular placement at square and non-square pixels, a singular one never inverted,
// handle sizes, and the jittered tile rectangle.
#include "morph/morftest.h"
#include "morph/morfview.h"

#include "channel/channel.h"
#include "composite/subpixel.h"
#include "display/graphics.h"

#include <cmath>
#include <random>

namespace {

using MorfViewTest = MorfTest;

// Sets up a group's placement and checks what the view functions make of it. Place writes the
// seven values into the channels of one group of the record, and the mapping calls that follow get
// just the group number, so they see the placement through those channels and the global pixel
// aspect ratio. The record must therefore be the current one. The tests of handle sizes and tile
// rectangles mostly pass their numbers straight in and need no channels.
void Place(MorfRecord* r, int group, const MorfPlacement& p) {
    const MorfGroup& g = r->Groups[group];
    ChSetValue(g.rotation, p.rotation);
    ChSetValue(g.translateX, p.translate[0]);
    ChSetValue(g.translateY, p.translate[1]);
    ChSetValue(g.scaleX, p.scale[0]);
    ChSetValue(g.scaleY, p.scale[1]);
    ChSetValue(g.axisX, p.axis[0]);
    ChSetValue(g.axisY, p.axis[1]);
}

// The expected points take the frame centre as (360, 243). With the axis 100 right of it, x = cx +
// 150 lies 50 from the axis, and a scale of 200 percent moves it to 100 from the axis, at cx +
// 200.
TEST_F(MorfViewTest, PlacementsMapMeshPointsAsTheChannelsSay) {
    GraphicsPixelAspectRatio = 1;
    const float cx = 360, cy = 243;
    struct Case {
        const char* what;
        MorfPlacement p;
        float x, y, ix, iy;
    } cases[] = {
        {"identity", {0, {0, 0}, {100, 100}, {0, 0}}, 12, 34, 12, 34},
        {"rotation 90 about the centre",
         {90, {0, 0}, {100, 100}, {0, 0}},
         cx + 10,
         cy,
         cx,
         cy + 10},
        {"the axis stays", {0, {0, 0}, {200, 100}, {100, 0}}, cx + 100, cy, cx + 100, cy},
        {"scale x 200 about the axis",
         {0, {0, 0}, {200, 100}, {100, 0}},
         cx + 150,
         cy,
         cx + 200,
         cy},
        {"translation", {0, {5, -7}, {100, 100}, {0, 0}}, 1, 2, 6, -5},
        {"rotation about an axis", {180, {0, 0}, {100, 100}, {10, 0}}, cx, cy, cx + 20, cy},
    };
    for (const Case& c : cases) {
        Place(r, 2, c.p);
        float ix, iy;
        ASSERT_EQ(MorfMeshToImage(2, c.x, c.y, &ix, &iy), 1) << c.what;
        EXPECT_NEAR(ix, c.ix, 1e-3f) << c.what;
        EXPECT_NEAR(iy, c.iy, 1e-3f) << c.what;
    }
}

TEST_F(MorfViewTest, ImageToMeshUndoesMeshToImageForRandomPlacementsAtBothAspects) {
    // The fixed seed repeats the same placements on each run. Scales keep a size of at least 10
    // percent, so no placement is singular.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> angle(-360, 360), shift(-300, 300), scale(10, 400),
        point(-100, 800);
    for (float aspect : {1.0f, 0.9f}) {
        GraphicsPixelAspectRatio = aspect;
        for (int n = 0; n < 200; ++n) {
            // Odd n mirrors the mesh in x. As n % 5 picks the group, each of the five groups gets
            // mirrored and unmirrored placements.
            const MorfPlacement p{angle(rng),
                                  {shift(rng), shift(rng)},
                                  {scale(rng) * (n % 2 ? -1.0f : 1.0f), scale(rng)},
                                  {shift(rng), shift(rng)}};
            Place(r, n % 5, p);
            const float x = point(rng), y = point(rng);
            float ix, iy, mx, my;
            ASSERT_EQ(MorfMeshToImage(n % 5, x, y, &ix, &iy), 1);
            ASSERT_EQ(MorfImageToMesh(n % 5, ix, iy, &mx, &my), 1);
            EXPECT_NEAR(mx, x, 2e-3f) << aspect << " " << n;
            EXPECT_NEAR(my, y, 2e-3f) << aspect << " " << n;
        }
    }
    // The ratio is a global that outlives the test, so it goes back to square pixels.
    GraphicsPixelAspectRatio = 1;
}

TEST_F(MorfViewTest, AScaleOfZeroIsNeverInvertedAndHandlesStayFinite) {
    // A zero x scale flattens the mesh to a line, which has no inverse whatever the rotation.
    Place(r, 1, {30, {4, 5}, {0, 100}, {0, 0}});
    float m[16];
    EXPECT_EQ(MorfGroupInverse(1, m), 0);
    // The array starts uninitialised, so this also requires the refused call to fill it.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m[i])) << i;
    float x, y;
    EXPECT_EQ(MorfImageToMesh(1, 100, 200, &x, &y), 0);
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 200);
    float hx, hy;
    MorfHandleSizeFor(2, MorfGroupPlacement(r, 1), &hx, &hy);
    EXPECT_TRUE(std::isfinite(hx));
    // The y scale is still 100 percent: 2.5 / 2 / 1 = 1.25.
    EXPECT_FLOAT_EQ(hy, 1.25f);
}

TEST_F(MorfViewTest, HandlesAreTwoAndAHalfScreenPixelsWhateverTheZoomAndScale) {
    float hx, hy;
    MorfHandleSizeFor(2, {0, {0, 0}, {50, 50}, {0, 0}}, &hx, &hy);
    EXPECT_FLOAT_EQ(hx, 2.5f);
    EXPECT_FLOAT_EQ(hy, 2.5f);
    // At zoom 0.5 the sizes are 2.5 / (0.5 * 1) = 5 and 2.5 / (0.5 * 2.5) = 2.
    MorfHandleSizeFor(0.5f, {0, {0, 0}, {100, 250}, {0, 0}}, &hx, &hy);
    EXPECT_FLOAT_EQ(hx, 5.0f);
    EXPECT_FLOAT_EQ(hy, 2.0f);
}

TEST_F(MorfViewTest, TileRectanglesAreHalfAPixelOutsideTheTileMovedByTheJitter) {
    SubPixelInit();
    float o[4];
    // The corners name the outermost pixels, both included, so 0 to 99 spans 100 pixels, from -0.5
    // to 99.5.
    MorfTileOrtho(0, 0, 99, 49, 0, 0, 1, o);
    EXPECT_FLOAT_EQ(o[0], -0.5f);
    EXPECT_FLOAT_EQ(o[1], 99.5f);
    EXPECT_FLOAT_EQ(o[2], -0.5f);
    EXPECT_FLOAT_EQ(o[3], 49.5f);
    MorfTileOrtho(0, 0, 99, 49, 1, 0, 1, o);
    EXPECT_FLOAT_EQ(o[0], -0.5f) << "one sample: no jitter";
    MorfTileOrtho(0, 0, 99, 49, 4, 2, 2, o);
    // The jitter is subtracted, after scaling by the kernel width of 2.
    EXPECT_FLOAT_EQ(o[0], -0.5f - 2 * SampleArray[4][2].x);
    EXPECT_FLOAT_EQ(o[3], 49.5f - 2 * SampleArray[4][2].y);
    MorfTileOrtho(0, 0, 99, 49, 99, 0, 1, o); // a count past the tables: no jitter, no overrun
    EXPECT_FLOAT_EQ(o[0], -0.5f);
}

} // namespace
