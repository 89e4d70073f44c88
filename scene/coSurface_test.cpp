// Surfaces without a display: the settings and their switches, attributes and corner offsets,
// what a copy keeps, shape keys and their interpolation, corner pinning and its solve, control
// point edits, scaling of the animation, the channel editor's events, and the scene-file blocks
// of surfaces and shadow nodes, good and bad.
#include "coSurface.h"

#include "coNode.h"
#include "coNodeIO.h"
#include "coDraw.h"
#include "coNodeTestSupport.h"
#include "coPointerList.h"
#include "coShadow.h"
#include "coTexture.h"

#include "channel/channel.h"
#include "channel/token.h"
#include "testsupport/testsupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The allocators given to CoNodeIOAddMethod take no arguments, so they find the database for their
// new nodes here. SetUp points it at the fixture's db, and a test that reads a file points it at
// the receiving database first.
CoDatabase* surfaceReadInto = nullptr;

// Each test starts with freshly initialised settings for a 720 by 576 image, since the surface
// settings are one object shared by the whole process and would otherwise carry switches and
// callbacks from test to test.
struct SurfaceTest : cotest::SceneTest {
    void SetUp() override {
        cotest::SceneTest::SetUp();
        // No GL here: a described board keeps the texture manager from measuring one.
        CoTextureBoard board{};
        CoTextureInitializeBoard(&board, 720, 576, 0);
        // CoSurfaceInitialize reads this variable, so it has to go before the call; a value set in
        // the shell would otherwise switch the optimisation off for the tests.
        unsetenv("KQ_NO_SURFACE_OPTIMIZATION");
        CoSurfaceInitialize(720, 576, 0, nullptr, nullptr);
        surfaceReadInto = db;
    }
    void TearDown() override {
        // These are the four keywords that RegisterSurfaceRows adds. They get null functions after
        // each test, whether or not that test registered them.
        for (const char* k : {"SurfaceSquare", "SurfaceBilinear", "SurfaceBicubic", "Shadow"})
            CoNodeIOAddMethod(k, nullptr, nullptr);
        CoTextureUnInitialize();
        cotest::SceneTest::TearDown();
    }
    // The new node becomes the next child of root and the last node of db, which is how tests that
    // need the node, not just its data, find it again: CoNodeGetChild(root, 0) is the first one
    // made.
    CoSurfaceData* Make(int type, const char* name = "S") {
        CoNode* n = CoSurfaceAllocate(db, name);
        CoSurfaceData* d = CoSurfaceGet(n);
        CoSurfaceSetType(d, type);
        return d;
    }
    // Allocation and set-up may leave marks behind, so tests clear all four just before the call
    // whose effect they check with Marked.
    static void ClearFlags(CoSurfaceData* d) {
        d->quickVerticesChanged = d->quickNormalsChanged = 0;
        d->verticesChanged = d->normalsChanged = 0;
    }
    // True only when all four marks are set, for the quick arrays as well as the full ones: a
    // change of shape has to make both stale.
    static bool Marked(CoSurfaceData* d) {
        return d->quickVerticesChanged && d->quickNormalsChanged && d->verticesChanged &&
               d->normalsChanged;
    }
};

// The list holds untyped pointers in frame order. The shape still belongs to the surface, so the
// pointer must not be kept across an event that removes or restores shapes.
CoSurfaceShape* Shape(CoSurfaceData* d, int i) {
    return static_cast<CoSurfaceShape*>(CoPointerListGet(d->shapeSet.shapes, i));
}
// The 16 points lie flat with j running fastest, so the corners (0,0), (0,3), (3,0) and (3,3) are
// points 0, 3, 12 and 15. The result points into the grid passed in, so it follows later edits of
// that grid.
const float* Pt(const CoPatchGrid& g, int i, int j) { return g.point[4 * i + j]; }

TEST_F(SurfaceTest, SettingsTablesAndSwitches) {
    // The depth is the whole part of the width's base-2 logarithm, but at least 4: 720 lies
    // between 512 and 1024 and gives 9, 2047 still gives 10 and 2048 gives 11, while 8 would give
    // 3 and is raised to 4.
    struct Depth {
        int width, depth;
    } depths[] = {{8, 4}, {2, 4}, {720, 9}, {2048, 11}, {2047, 10}};
    for (const Depth& c : depths) {
        CoSurfaceInitialize(c.width, 100, 0, nullptr, nullptr);
        EXPECT_EQ(CoSurfaceGetSettings()->subdivisionDepth, c.depth) << c.width;
    }
    // Only the exact text "1" switches the optimisation off. "1 " and "01" are 1 when read as
    // numbers, yet leave it on, so the comparison is one of strings.
    struct Env {
        const char* value;
        int optimisation;
    } envs[] = {{"1", 0}, {"1 ", 1}, {"01", 1}, {"0", 1}, {"", 1}, {nullptr, 1}};
    for (const Env& e : envs) {
        if (e.value)
            setenv("KQ_NO_SURFACE_OPTIMIZATION", e.value, 1);
        else
            unsetenv("KQ_NO_SURFACE_OPTIMIZATION");
        // The variable is read during initialisation, so each value needs a new call before the
        // setting shows it.
        CoSurfaceInitialize(720, 576, 0, nullptr, nullptr);
        EXPECT_EQ(CoSurfaceGetSettings()->optimisation, e.optimisation)
            << (e.value ? e.value : "unset");
    }
    unsetenv("KQ_NO_SURFACE_OPTIMIZATION");
    // Steps are held to 1 to 100, and only the low 16 bits of the argument count: 65536 + 3 gives
    // 3, where a clamp on the full number would give 100.
    struct Step {
        int in, out;
    } steps[] = {{0, 1}, {-5, 1}, {250, 100}, {100, 100}, {7, 7}, {65536 + 3, 3}};
    for (const Step& s : steps) {
        CoSurfaceSetQuickStep(s.in);
        EXPECT_EQ(CoSurfaceGetSettings()->quickStep, s.out) << s.in;
    }
    // A second initialisation starts afresh: callbacks emptied, switches back.
    CoSurfaceSetShadowBufferCallback([](int, int*, int*) -> void* { return nullptr; });
    // Every callback is given a real function and each switch a value other than its default, so
    // that the checks after the second initialisation can tell a reset from a value that was never
    // set.
    CoSurfaceSetLayerMatteCurvesCallback([](int, uint16_t**, uint16_t**, float) {});
    CoSurfaceSetDisplaceCallback([](void*, int, int, int, int, const float*, int, int, int,
                                    float*, float*, int, int) {});
    CoSurfaceSetBilinearCallback([](const CoPatchGrid*, int, int, float*, float*, int) {});
    CoSurfaceSetBicubicCallback([](const CoPatchGrid*, int, int, float*, float*, int) {});
    CoSurfaceGetCropLayerCallback([](int, int, int, int*, int*, int*, int*) { return 0; },
                                  [](int, int) {});
    CoSurfaceUpdateVertices(0);
    CoSurfaceSetAspectRatio(1.25f, 0.9f);
    CoSurfaceSettings* before = CoSurfaceGetSettings();
    CoSurfaceInitialize(720, 576, 0, nullptr, nullptr);
    const CoSurfaceSettings& s = *CoSurfaceGetSettings();
    // The settings keep their address over an initialisation, so a pointer fetched earlier stays
    // usable and sees the new values.
    EXPECT_EQ(&s, before);
    EXPECT_EQ(s.shadowBuffer, nullptr);
    EXPECT_EQ(s.matteCurves, nullptr);
    EXPECT_EQ(s.displace, nullptr);
    EXPECT_EQ(s.bilinearEvaluator, nullptr);
    EXPECT_EQ(s.bicubicEvaluator, nullptr);
    EXPECT_EQ(s.crop, nullptr);
    EXPECT_EQ(s.loaded, nullptr);
    EXPECT_EQ(s.updateVertices, 1);
    // The step was last set to 3 by the loop above, so 10 here is the default coming back.
    EXPECT_EQ(s.quickStep, 10);
    EXPECT_EQ(s.screenAspect, 1.0f);
    EXPECT_EQ(s.pixelAspect, 1.0f);
    // Without callbacks: the whole image, no curves, no shadow matte.
    int r[4] = {-9, -9, -9, -9};
    // The crop edges are inclusive, so an image of 720 by 576 ends at column 719 and row 575. The
    // -9 start values would show an output that was left unwritten.
    EXPECT_EQ(CoSurfaceGetCropLayer(3, 0, 1, &r[0], &r[1], &r[2], &r[3]), 1);
    EXPECT_EQ(r[2], 719);
    EXPECT_EQ(r[3], 575);
    // Both pointers start out non-null and are not dereferenced; finding null afterwards proves
    // that the call wrote them even with no callback installed.
    uint16_t *add = reinterpret_cast<uint16_t*>(1), *cut = add;
    CoSurfaceGetLayerMatteCurves(0, &add, &cut, 0);
    EXPECT_EQ(add, nullptr);
    EXPECT_EQ(cut, nullptr);
    int depth = 0, channels = 0;
    EXPECT_EQ(CoSurfaceGetShadowBuffer(0, &depth, &channels), nullptr);
}

TEST_F(SurfaceTest, NewSurfaceChannelsAndDefaults) {
    CoSurfaceData* d = Make(CO_SURFACE_SQUARE);
    CoNode* n = CoNodeGetChild(root, 0);
    std::string order;
    int depth = 0;
    // ChGetNext walks the tree below the node's own channel, parents before their children, and
    // returns null at the end. The string therefore pins both the names and the nesting order of
    // the channels.
    for (Channel* c = ChGetNext(n->channel, n->channel, &depth); c;
         c = ChGetNext(n->channel, c, &depth))
        order += std::string(ChGetName(c)) + " ";
    EXPECT_EQ(order, "shape material shininess specular r g b diffuse r g b ambient r g b "
                     "transparency flipN offsets upper_left x y upper_right x y lower_left x y "
                     "lower_right x y offset x y displacement softness x y z offset ");
    EXPECT_EQ(d->layer, -1);
    EXPECT_EQ(d->crop[2], 719);
    EXPECT_EQ(d->imageReloadMask, ~0u);
    EXPECT_TRUE(n->flags & CO_SOLID);
    EXPECT_EQ(CoSurfaceGetAttribute(d, 1), 100); // specular r
    EXPECT_EQ(CoSurfaceGetAttribute(d, 4), 0);   // ambient r
    // Attributes run from 0 to 22. Number 23 is the first one past the end and reads as 0.
    EXPECT_EQ(CoSurfaceGetAttribute(d, 23), 0);
    // A square surface has no shapes to key, so its shape channel is hidden from the start.
    EXPECT_TRUE(ChGetHidden(d->channels[CO_SURF_SHAPE]));
    CoSurfaceSetAttribute(d, 7, 150, 0, 0); // clipped to its range
    EXPECT_EQ(CoSurfaceGetAttribute(d, 7), 100);
    // A flat default grid of the image's height in square units.
    EXPECT_FLOAT_EQ(Pt(d->shapeSet.current.grid, 3, 3)[1], 288);
    // Nodes of other kinds give null data, and null data gives type 0. That is also the number of
    // the square type, so a type of 0 alone doesn't prove that a node is a surface.
    EXPECT_EQ(CoSurfaceGet(root), nullptr);
    EXPECT_EQ(CoSurfaceGetType(nullptr), 0);
    // Without a node: channels with no father, for the layer renderer.
    CoSurfaceData* free = CoSurfaceAllocateData(nullptr, 0, 0);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(ChGetFather(free->channels[CO_SURF_SHAPE]), nullptr);
    EXPECT_EQ(ChGetCurrentValue(ChGetChild(free->channels[CO_SURF_DIFFUSE])), 100);
    CoSurfaceDisposeData(free);
}

TEST_F(SurfaceTest, OffsetsConvertPixelsToCornerPercentagesAndBack) {
    CoSurfaceData* d = Make(CO_SURFACE_BILINEAR);
    // Corners are numbered 0 upper left, 1 upper right, 2 lower left and 3 lower right, and each
    // percentage is measured inward from its own corner. Corner 2 at x 72 is 72 / 720 = 10 %;
    // corner 1 at x 648 is (720 - 648) / 720 = 10 %, and at y 518.4 it is (576 - 518.4) / 576 = 10
    // %.
    struct Case {
        int corner;
        float x, y;
        int ax, ay;
    } cases[] = {{2, 72, 57.6f, 8, 9}, {1, 648, 518.4f, 14, 15}, {0, 72, 518.4f, 12, 13},
                 {3, 648, 57.6f, 10, 11}};
    for (const Case& c : cases) {
        // The last two arguments ask for a key and give its frame, 4; the lower-left channel is
        // checked for that key after the loop.
        CoSurfaceSetOffset(d, c.corner, c.x, c.y, 1, 4);
        EXPECT_NEAR(CoSurfaceGetAttribute(d, c.ax), 10, 1e-4) << c.corner;
        EXPECT_NEAR(CoSurfaceGetAttribute(d, c.ay), 10, 1e-4) << c.corner;
        float x = 0, y = 0;
        // The way back multiplies the percentage by the image size again, so the pixel values
        // return only to within float rounding.
        CoSurfaceGetOffset(d, c.corner, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-3) << c.corner;
        EXPECT_NEAR(y, c.y, 1e-3) << c.corner;
    }
    EXPECT_EQ(ChGetKeyIndexFromFrame(ChGetChild(d->channels[CO_SURF_LOWER_LEFT]), 4), 0);
    float x = -1, y = -1;
    // Corner 4 doesn't exist. Setting it is ignored, and reading it leaves the outputs as they
    // were, so x keeps its -1.
    CoSurfaceSetOffset(d, 4, 1, 1, 0, 0);
    CoSurfaceGetOffset(d, 4, &x, &y);
    EXPECT_EQ(x, -1);
}

TEST_F(SurfaceTest, WhichSettingsMarkTheShape) {
    CoSurfaceData* d = Make(CO_SURFACE_BILINEAR);
    // Attribute numbers: 0 to 7 are shading values, 8 to 15 the corner offsets, 16 and 17 the
    // square's offset, and 18 to 22 the displacement values. Corner offsets mark the shape in any
    // mode; a displacement value does so only while a displacement mode is on, as the two rows for
    // attribute 19 show.
    struct Case {
        int attribute;
        int displacementMode;
        bool marks;
    } cases[] = {{0, 0, false}, {3, 0, false}, {7, 0, false},  {9, 0, true},   {14, 0, true},
                 {16, 0, false}, {19, 0, false}, {19, 2, true}, {18, 0, false}, {22, 4, true}};
    for (const Case& c : cases) {
        // The field is written directly, because CoSurfaceSetDisplacementMode would itself mark
        // the shape.
        d->displacementMode = c.displacementMode;
        ClearFlags(d);
        EXPECT_EQ(CoSurfaceSetAttribute(d, c.attribute, 3, 0, 0), 1);
        EXPECT_EQ(Marked(d), c.marks) << c.attribute << " mode " << c.displacementMode;
    }
    d->displacementMode = 0;
    ClearFlags(d);
    // An unknown attribute returns 0 and marks nothing.
    EXPECT_EQ(CoSurfaceSetAttribute(d, 23, 3, 0, 0), 0);
    EXPECT_FALSE(Marked(d));
    // Setting the type the surface already has is no change, so the arrays stay valid. The next
    // call does change it, and also swaps the visible channels: the shape channel appears and the
    // corner offsets, which only bilinear surfaces use, are hidden.
    CoSurfaceSetType(d, CO_SURFACE_BILINEAR);
    EXPECT_FALSE(Marked(d));
    CoSurfaceSetType(d, CO_SURFACE_BICUBIC);
    EXPECT_TRUE(Marked(d));
    EXPECT_FALSE(ChGetHidden(d->channels[CO_SURF_SHAPE]));
    EXPECT_TRUE(ChGetHidden(d->channels[CO_SURF_OFFSETS]));
    // Flip and displacement settings mark only when they change the mesh.
    ClearFlags(d);
    // Flip is already 0, so this call marks nothing; the next one turns it to 1, with a key at
    // frame 3.
    CoSurfaceSetFlipNormals(d, 0, 0, 0);
    EXPECT_FALSE(Marked(d));
    CoSurfaceSetFlipNormals(d, 1, 1, 3);
    EXPECT_TRUE(Marked(d));
    EXPECT_EQ(CoSurfaceGetFlipNormals(d), 1);
    ClearFlags(d);
    // The direction matters only to a displaced mesh. While the mode is off it is stored without a
    // mark.
    CoSurfaceSetDisplacementDir(d, 1);
    EXPECT_FALSE(Marked(d));
    CoSurfaceSetDisplacementMode(d, CO_DISPL_RED);
    EXPECT_TRUE(Marked(d));
    // Values outside the name tables are refused, so every written block reads back.
    CoSurfaceSetDisplacementMode(d, 7);
    CoSurfaceSetDisplacementDir(d, 2);
    CoSurfaceSetShadingMode(d, 2);
    // The 2 just before this is valid and is stored, so the refused -1 has to leave 2 in place.
    // The refused mode 7 and direction 2 likewise leave the earlier values.
    CoSurfaceSetShadingMode(d, -1);
    EXPECT_EQ(CoSurfaceGetDisplacementMode(d), CO_DISPL_RED);
    EXPECT_EQ(CoSurfaceGetDisplacementDir(d), 1);
    EXPECT_EQ(CoSurfaceGetShadingMode(d), 2);
}

TEST_F(SurfaceTest, CopyKeepsShapesChannelsAndModesButStartsItsStateAfresh) {
    CoSurfaceData* d = Make(CO_SURFACE_BICUBIC);
    CoNode* n = CoNodeGetChild(root, 0);
    CoSurfaceAddShape(d, 0, 0, 0);
    // CoSurfaceAddShape stores a copy of the current grid. The shape at frame 0 therefore stays
    // flat, and only the one added at frame 10 gets the z of 7.
    d->shapeSet.current.grid.point[0][2] = 7;
    CoSurfaceAddShape(d, 10, 0, 0);
    CoSurfaceSetAttribute(d, 0, 40, 1, 2);
    d->layer = 3;
    d->blendMode = 1;
    d->shadingMode = 3;
    d->displacementMode = 2;
    d->crop[2] = 100;
    d->imageReloadMask = 0;
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The extra matrix, the square offset, the crop and the reload mask all get values other than
    // their defaults here. They are working state, and the copy is expected to hold the defaults:
    // identity, 1, 719 and all bits set.
    CoSurfaceSetMatrix(d, 1, m);
    CoSurfaceSetSquareOffset(d, 0, 0);
    CoNode* c = CoNodeCopy(n);
    ASSERT_NE(c, nullptr);
    CoSurfaceData* e = CoSurfaceGet(c);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e, d);
    EXPECT_EQ(e->type, CO_SURFACE_BICUBIC);
    EXPECT_EQ(CoPointerListGetSize(e->shapeSet.shapes), 2);
    // The shapes are copied one by one. If both surfaces shared the pointers, an edit or removal
    // in one would reach into the other.
    EXPECT_NE(Shape(e, 1), Shape(d, 1));
    EXPECT_EQ(Shape(e, 1)->grid.point[0][2], 7);
    EXPECT_EQ(e->shapeSet.current.grid.point[0][2], 7);
    EXPECT_EQ(CoSurfaceGetAttribute(e, 0), 40);
    // Shininess was keyed at frame 2, and the key comes along with the channel, not just its
    // value.
    EXPECT_EQ(ChGetKeyIndexFromFrame(e->channels[CO_SURF_SHININESS], 2), 0);
    // The shape channel's callback finds its surface through this pointer. Were it still d,
    // editing the copy's keys would change the shapes of the first surface.
    EXPECT_EQ(ChGetPrivateData(e->channels[CO_SURF_SHAPE]), e);
    EXPECT_EQ(e->layer, 3);
    EXPECT_EQ(e->blendMode, 1);
    EXPECT_EQ(e->shadingMode, 3);
    EXPECT_EQ(e->displacementMode, 2);
    EXPECT_EQ(e->crop[2], 719);
    EXPECT_EQ(e->imageReloadMask, ~0u);
    EXPECT_EQ(e->extraMatrixOn, 0);
    EXPECT_EQ(e->extraMatrix[0], 1);
    EXPECT_EQ(e->squareOffset[0], 1);
    EXPECT_EQ(e->quickVertices, nullptr);
    CoNodeDispose(&c);
}

TEST_F(SurfaceTest, ShapeKeysAreReplacedWithinATenThousandthAndOrderedByFrame) {
    CoSurfaceData* d = Make(CO_SURFACE_BILINEAR);
    Channel* shape = d->channels[CO_SURF_SHAPE];
    // The frames are added out of order on purpose, to show that the list is sorted by frame and
    // doesn't keep the order of adding.
    for (float f : {20.0f, 10.0f, 30.0f})
        ASSERT_EQ(CoSurfaceAddShape(d, f, 0, 0), 1);
    ASSERT_EQ(CoPointerListGetSize(d->shapeSet.shapes), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Shape(d, i)->frame, 10.0f * float(i + 1));
        EXPECT_EQ(Shape(d, i)->keyIndex, i);
        // The value of a shape's key is the shape's index, so the channel's value at a frame tells
        // which shapes to blend. That is why the values are renumbered when a shape is inserted,
        // and why they are locked against editing by hand.
        EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(shape, i)), float(i)) << i;
        EXPECT_TRUE(ChKeyGetValueLock(ChGetKeyFromIndex(shape, i)));
    }
    d->shapeSet.current.grid.point[5][0] = 99;
    // 10.00005 is 0.00005 from the shape at 10, within the limit of 0.0001, so it replaces that
    // shape: the count stays at 3 while the frame and the grid are both taken over.
    EXPECT_EQ(CoSurfaceAddShape(d, 10.00005f, 0, 0), 1);
    EXPECT_EQ(CoPointerListGetSize(d->shapeSet.shapes), 3);
    EXPECT_EQ(Shape(d, 0)->frame, 10.00005f);
    EXPECT_EQ(Shape(d, 0)->grid.point[5][0], 99);
    // 30.0002 is 0.0002 from 30, outside the limit, so a fourth shape is added after the third.
    EXPECT_EQ(CoSurfaceAddShape(d, 30.0002f, 0, 0), 1);
    EXPECT_EQ(CoPointerListGetSize(d->shapeSet.shapes), 4);
    EXPECT_EQ(Shape(d, 3)->frame, 30.0002f);
    // Square surfaces have no shapes.
    EXPECT_EQ(CoSurfaceAddShape(Make(CO_SURFACE_SQUARE, "Q"), 1, 0, 0), 0);
    EXPECT_EQ(CoSurfaceAddShape(nullptr, 1, 0, 0), 0);
}

TEST_F(SurfaceTest, ShapesInterpolateLinearlyForTwoAndAlongBeziersForMore) {
    CoSurfaceData* d = Make(CO_SURFACE_BICUBIC);
    CoNode* n = CoNodeGetChild(root, 0);
    Channel* shape = d->channels[CO_SURF_SHAPE];
    // A copy, not a reference, because the current grid is overwritten by the edits and by each
    // update below.
    const CoPatchGrid flat = d->shapeSet.current.grid;
    CoSurfaceAddShape(d, 0, 0, 0);
    CoPatchGrid bent = flat;
    for (auto& p : bent.point)
        p[2] = 40, p[0] += 12;
    d->shapeSet.current.grid = bent;
    CoSurfaceAddShape(d, 10, 0, 0);
    // With linear keys 0 at frame 0 and 1 at frame 10, frame 5 gives the channel value 0.5, the
    // even mix of both shapes that the loop expects.
    ChSetInterpType(shape, CH_INTERP_LINEAR);
    ChCallUpdateCallback(n->channel, 5);
    for (int p = 0; p < 16; ++p)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(d->shapeSet.current.grid.point[p][k],
                            (flat.point[p][k] + bent.point[p][k]) / 2)
                << p;
    // A third shape: whole values give the shapes themselves; 2 and beyond the last.
    CoPatchGrid third = bent;
    for (auto& p : third.point)
        p[2] = -20;
    d->shapeSet.current.grid = third;
    CoSurfaceAddShape(d, 20, 0, 0);
    // Frame 10 gives the value 1, so shape 1 comes out unblended. At frame 25, past the last key,
    // the channel holds 2 and the last shape stays.
    ChCallUpdateCallback(n->channel, 10);
    EXPECT_FLOAT_EQ(d->shapeSet.current.grid.point[6][2], 40);
    ChCallUpdateCallback(n->channel, 25);
    EXPECT_FLOAT_EQ(d->shapeSet.current.grid.point[6][2], -20);
    // Between the shapes at 10 and 20 the z rises from the neighbours' Catmull-Rom handles:
    // 40 at t = 0, out handle at 40 + (-1)·10/4·... through the Bezier; here only its bounds.
    ChCallUpdateCallback(n->channel, 15);
    // The straight midpoint of 40 and -20 is 10. With three shapes the flat one at frame 0 also
    // bends the curve, so the z lies between both neighbours but is not 10.
    const float z = d->shapeSet.current.grid.point[6][2];
    EXPECT_LT(z, 40);
    EXPECT_GT(z, -20);
    EXPECT_NE(z, 10.0f); // not the straight midpoint
}

TEST_F(SurfaceTest, CornerPinningSolvesForTheCornersAndSurvivesSingularOffsets) {
    CoSurfaceData* d = Make(CO_SURFACE_BILINEAR);
    const CoPatchGrid& g = d->shapeSet.current.grid;
    CoPatchGrid w;
    coSurfaceWorkingGrid(d, &w);
    // With all corner offsets at zero the working grid is the current grid byte for byte, with no
    // rounding from a solve.
    EXPECT_EQ(std::memcmp(&w, &g, sizeof w), 0);
    CoSurfaceSetAttribute(d, 8, 10, 0, 0);
    CoSurfaceSetAttribute(d, 9, 10, 0, 0);
    coSurfaceWorkingGrid(d, &w);
    // Attributes 8 and 9 pin the lower-left corner 10 % inward, where the bilinear weights are 0.9
    // * 0.9 = 0.81, twice 0.9 * 0.1 = 0.09, and 0.01. The grid point is moved until the surface
    // passes through the old corner there. With x at -288 and 288 on the two sides, it goes to
    // (-288 - 2.88) / 0.81, about -359.1; the three corners without an offset stay put.
    for (int k = 0; k < 3; ++k) {
        const float expect = (Pt(g, 0, 0)[k] - 0.09f * Pt(g, 3, 0)[k] - 0.09f * Pt(g, 0, 3)[k] -
                              0.01f * Pt(g, 3, 3)[k]) /
                             0.81f;
        EXPECT_NEAR(Pt(w, 0, 0)[k], expect, 1e-3) << k;
        EXPECT_FLOAT_EQ(Pt(w, 3, 0)[k], Pt(g, 3, 0)[k]);
        EXPECT_FLOAT_EQ(Pt(w, 0, 3)[k], Pt(g, 0, 3)[k]);
        EXPECT_FLOAT_EQ(Pt(w, 3, 3)[k], Pt(g, 3, 3)[k]);
    }
    EXPECT_LT(Pt(w, 0, 0)[0], Pt(g, 0, 0)[0]); // outward
    EXPECT_FLOAT_EQ(Pt(d->shapeSet.current.grid, 0, 0)[0], -288); // the stored grid stays
    // Offsets that pin every corner to the image's middle: the solve is singular even when
    // widened, and the surface stays unpinned, with finite points.
    for (int a : {8, 9, 12, 14})
        CoSurfaceSetAttribute(d, a, 50, 0, 0);
    for (int a : {10, 11, 13, 15})
        CoSurfaceSetAttribute(d, a, 50, 0, 0);
    // At 50 % both ways each weight is 0.5 * 0.5 = 0.25, so all four equations have the same left
    // side and can't be told apart. The finite check matters because a division by a vanishing
    // pivot would spread infinities or NaN through the mesh.
    coSurfaceWorkingGrid(d, &w);
    for (const auto& p : w.point)
        for (float x : p)
            EXPECT_TRUE(std::isfinite(x));
    // Types other than bilinear are never pinned.
    CoSurfaceSetType(d, CO_SURFACE_BICUBIC);
    // The 50 % offsets are still set at this point; the type alone keeps them from being applied.
    coSurfaceWorkingGrid(d, &w);
    EXPECT_EQ(std::memcmp(&w, &g, sizeof w), 0);
}

TEST_F(SurfaceTest, SolveAgreesWithNumpyAndRefusesSingularMatrices) {
    // The fixed seed makes every run solve the same 20 systems, so a failure can be repeated.
    std::mt19937 rng(56);
    std::uniform_real_distribution<float> u(-1, 1);
    const int count = 20;
    std::vector<std::array<float, 16>> as(count);
    std::vector<std::array<float, 12>> bs(count);
    testsupport::TempDir temp;
    std::string dir = temp.path().string();
    std::string input = dir + "/in.txt", output = dir + "/out.txt";
    {
        std::ofstream out(input);
        // Nine significant digits are enough to bring any float back exactly, so numpy solves the
        // same systems as the code under test.
        out.precision(9);
        for (int m = 0; m < count; ++m) {
            // Every fifth element of the 16 is on the diagonal and lies between 3 and 5, while the
            // other three in its row lie within -1 and 1 and sum to at most 3 in size. That keeps
            // the systems well away from singular, so the comparison measures the solver and not
            // bad conditioning.
            for (int i = 0; i < 16; ++i)
                as[size_t(m)][size_t(i)] = u(rng) + (i % 5 == 0 ? 4.0f : 0.0f); // dominant diagonal
            for (float& x : bs[size_t(m)])
                x = u(rng) * 100;
            for (float x : as[size_t(m)])
                out << x << ' ';
            for (float x : bs[size_t(m)])
                out << x << ' ';
            out << '\n';
        }
    }
    // Each line holds 16 matrix values by rows, then 12 for three right-hand sides. numpy solves
    // in double precision and writes the 12 results in the same row order, which is the order the
    // loop below reads them in.
    const std::string script =
        "import numpy as n\n"
        "rows=[list(map(float,l.split())) for l in open('" + input + "')]\n"
        "with open('" + output + "','w') as o:\n"
        "  for r in rows:\n"
        "    x=n.linalg.solve(n.array(r[:16]).reshape(4,4),n.array(r[16:]).reshape(4,3))\n"
        "    o.write(' '.join('%.9g'%v for v in x.flatten())+'\\n')\n";
    const std::string py = dir + "/solve.py";
    // The unnamed stream is closed at the end of this statement, so the script is completely
    // written before Python starts.
    std::ofstream(py) << script;
    std::string out;
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}, &out) != 0)
        GTEST_SKIP() << "numpy is missing";
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/python3", py}, &out), 0) << out;
    std::ifstream in(output);
    for (int m = 0; m < count; ++m) {
        // The solver works in place and leaves the solution in b, so it gets copies of the inputs.
        float a[4][4], b[4][3];
        std::memcpy(a, as[size_t(m)].data(), sizeof a);
        std::memcpy(b, bs[size_t(m)].data(), sizeof b);
        ASSERT_EQ(MatrixSolveLinearSystem(a, b), 1);
        for (auto& row : b)
            for (float x : row) {
                double expect = 0;
                in >> expect;
                // The tolerance is relative for results above 1 and absolute below: for 20 it is
                // 0.02, for 0.1 it is 0.001.
                EXPECT_NEAR(x, expect, 1e-3 * std::max(1.0, std::fabs(expect))) << m;
            }
    }
    // The second row is twice the first, so only three rows are independent and there is no unique
    // solution; the call reports this by returning 0.
    float a[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    float b[4][3] = {};
    EXPECT_EQ(MatrixSolveLinearSystem(a, b), 0);
    float z[4][4] = {};
    EXPECT_EQ(MatrixSolveLinearSystem(z, b), 0);
}

TEST_F(SurfaceTest, ControlPointEditsAndScaling) {
    CoSurfaceData* d = Make(CO_SURFACE_BICUBIC);
    CoNode* n = CoNodeGetChild(root, 0);
    const CoPatchGrid before = d->shapeSet.current.grid;
    // Word 0 names a control point in decimal as 10 * i + j: 0 is the corner (0,0), and the 13
    // used below is the point (1,3).
    CoPickPart part{{0, -1, -1, -1, -1}};
    const float* p00 = Pt(before, 0, 0);
    // The position is absolute, so the edit amounts to the difference from the old one, here 5 in
    // x. The last two arguments ask for a shape key at frame 3.
    ASSERT_EQ(CoNodeSetPositionPart(n, p00[0] + 5, p00[1], p00[2], &part, 1, 3), 1);
    const CoPatchGrid& g = d->shapeSet.current.grid;
    // Moving a corner carries its three nearest neighbours along by the same amount, so the patch
    // keeps its tangents and twist there; point (2,0) is outside that group and stays.
    for (auto ij : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}})
        EXPECT_FLOAT_EQ(Pt(g, ij.first, ij.second)[0], Pt(before, ij.first, ij.second)[0] + 5);
    EXPECT_FLOAT_EQ(Pt(g, 2, 0)[0], Pt(before, 2, 0)[0]);
    EXPECT_EQ(CoPointerListGetSize(d->shapeSet.shapes), 1); // keyed at frame 3
    float x, y, z;
    part.word[0] = 13;
    ASSERT_EQ(CoNodeGetPositionPart(n, &x, &y, &z, &part), 1);
    EXPECT_EQ(x, Pt(g, 1, 3)[0]);
    EXPECT_EQ(y, Pt(g, 1, 3)[1]);
    // -1 means that no control point was picked, and both reading and setting refuse it with 0.
    part.word[0] = -1;
    EXPECT_EQ(CoNodeGetPositionPart(n, &x, &y, &z, &part), 0);
    EXPECT_EQ(CoNodeSetPositionPart(n, 1, 1, 1, &part, 0, 0), 0);
    // Scaling by (2, 2, 1): keys of offset, displacement x and y and softness double; the grids
    // double in x and y.
    CoSurfaceSetAttribute(d, 16, 10, 1, 0);
    // The values are set with a key at frame 0, because scaling is checked on the keys and not on
    // the channels' present values.
    CoSurfaceSetAttribute(d, 19, 10, 1, 0);
    CoSurfaceSetAttribute(d, 21, 10, 1, 0);
    CoSurfaceSetAttribute(d, 22, 10, 1, 0);
    CoSurfaceSetAttribute(d, 18, 10, 1, 0);
    // g refers to the live grid, which the scaling changes, so the values before it are copied
    // here.
    const CoPatchGrid edited = g;
    const CoPatchGrid shape0 = Shape(d, 0)->grid;
    float f[3] = {2, 2, 1};
    CoNodeScaleAnimation(n, f);
    auto key = [](Channel* c) { return ChKeyGetValue(ChGetKeyFromIndex(c, 0)); };
    EXPECT_EQ(key(ChGetChild(d->channels[CO_SURF_OFFSET])), 20);
    EXPECT_EQ(key(d->channels[CO_SURF_DISPL_X]), 20);
    EXPECT_EQ(key(d->channels[CO_SURF_SOFTNESS]), 20);
    // The z factor is 1, so the depth displacement keeps its 10, just as the grids keep their z.
    EXPECT_EQ(key(d->channels[CO_SURF_DISPL_Z]), 10);
    EXPECT_EQ(key(d->channels[CO_SURF_DISPL_OFFSET]), 10);
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(g.point[p][0], edited.point[p][0] * 2);
        EXPECT_EQ(g.point[p][1], edited.point[p][1] * 2);
        EXPECT_EQ(g.point[p][2], edited.point[p][2]);
        // Stored shapes must be scaled along with the current grid; otherwise the next update,
        // which rebuilds the grid from them, would bring the old size back.
        EXPECT_EQ(Shape(d, 0)->grid.point[p][1], shape0.point[p][1] * 2);
    }
}

TEST_F(SurfaceTest, ChannelEditorEventsKeepShapesAndKeysTogether) {
    CoSurfaceData* d = Make(CO_SURFACE_BILINEAR);
    Channel* shape = d->channels[CO_SURF_SHAPE];
    // This event asks the surface to key itself at the given frame. It stores the current grid as
    // a shape together with the key, so no separate CoSurfaceAddShape call is needed.
    ChCallPrivateCallback(shape, CH_REASON_KEY_ME, -1, 10);
    ChCallPrivateCallback(shape, CH_REASON_KEY_ME, -1, 20);
    ChCallPrivateCallback(shape, CH_REASON_KEY_ME, -1, 30);
    ASSERT_EQ(CoPointerListGetSize(d->shapeSet.shapes), 3);
    // Backup, then the editor removes the middle key and the shape goes with it.
    ChCallPrivateCallback(shape, CH_REASON_BACKUP, -1, 0);
    // The order is the editor's: the key is already gone when the surface is told its old index.
    // The shape of that index is dropped and the rest are renumbered, so the shape at frame 30
    // goes from index 2 to 1, and its key's value with it.
    ChRemoveKey(shape, 20);
    ClearFlags(d);
    ChCallPrivateCallback(shape, CH_REASON_REMOVED, 1, 0);
    ASSERT_EQ(CoPointerListGetSize(d->shapeSet.shapes), 2);
    EXPECT_TRUE(Marked(d));
    EXPECT_EQ(Shape(d, 1)->frame, 30);
    EXPECT_EQ(Shape(d, 1)->keyIndex, 1);
    EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(shape, 1)), 1);
    // A removal that no shape owns changes nothing.
    ChCallPrivateCallback(shape, CH_REASON_REMOVED, 7, 0);
    EXPECT_EQ(CoPointerListGetSize(d->shapeSet.shapes), 2);
    // Moving a key moves its shape's frame.
    ChGetKeyFromIndex(shape, 1)->frame = 35;
    ChCallPrivateCallback(shape, CH_REASON_MOVED, 1, 0);
    EXPECT_EQ(Shape(d, 1)->frame, 35);
    // Undo brings the three shapes back (the editor restores its keys itself).
    ChKey(shape, 20, 1);
    ChGetKeyFromIndex(shape, 2)->frame = 30;
    ChCallPrivateCallback(shape, CH_REASON_UNDO, -1, 0);
    EXPECT_EQ(CoPointerListGetSize(d->shapeSet.shapes), 3);
    // Undo swaps the current set and the backup, so the backup now holds the two shapes from
    // before the undo and a second undo could go back to them.
    EXPECT_EQ(CoPointerListGetSize(d->backup.shapes), 2);
    // Reset: no shapes and the flat grid.
    d->shapeSet.current.grid.point[0][2] = 5;
    ChCallPrivateCallback(shape, CH_REASON_RESET, -1, 0);
    EXPECT_EQ(CoPointerListGetSize(d->shapeSet.shapes), 0);
    EXPECT_EQ(d->shapeSet.current.grid.point[0][2], 0);
    // Corner channels key themselves and mark the shape.
    Channel* x = ChGetChild(d->channels[CO_SURF_UPPER_RIGHT]);
    ClearFlags(d);
    ChCallPrivateCallback(x, CH_REASON_KEY_ME, -1, 8);
    EXPECT_EQ(ChGetKeyIndexFromFrame(x, 8), 0);
    EXPECT_TRUE(Marked(d));
}

TEST_F(SurfaceTest, QuickArraysFollowTheStep) {
    CoSurfaceData* q = Make(CO_SURFACE_SQUARE, "Q");
    coSurfaceComputeQuickVertices(q);
    EXPECT_EQ(q->quickVertices, nullptr); // a flat square needs none
    CoSurfaceData* d = Make(CO_SURFACE_BILINEAR);
    coSurfaceComputeQuickVertices(d);
    ASSERT_NE(d->quickVertices, nullptr);
    EXPECT_EQ(d->quickStepInUse, 10);
    // A finished computation clears its mark, which is what lets a later call skip the work.
    EXPECT_EQ(d->quickVerticesChanged, 0);
    // First vertex at the lower-left corner of the grid.
    EXPECT_FLOAT_EQ(d->quickVertices[0], Pt(d->shapeSet.current.grid, 0, 0)[0]);
    // No mark is set by this, so the step kept in quickStepInUse is what shows that the arrays are
    // out of date.
    CoSurfaceSetQuickStep(4);
    coSurfaceComputeQuickVertices(d);
    EXPECT_EQ(d->quickStepInUse, 4);
}

// Counters and received values are kept outside the test because callbacks are plain function
// pointers, and a lambda that captures can't become one.
int evaluations = 0, displacements = 0;
float displaceParams[5];
int displaceCount[3];

TEST_F(SurfaceTest, TheSharedArraysHoldOneSurfaceAtATime) {
    // One vertex and one normal of three floats for each pixel of the image. The arrays are the
    // test's own; the settings only refer to them.
    std::vector<float> vertices(720 * 576 * 3), normals(720 * 576 * 3);
    CoSurfaceInitialize(720, 576, 0, vertices.data(), normals.data());
    // The wrapper counts calls and then hands on to the real evaluator, so the vertices checked
    // further down are genuine.
    CoSurfaceSetBilinearCallback(
        [](const CoPatchGrid* g, int w, int h, float* v, float* n, int flip) {
            ++evaluations;
            CoPatchComputeBilinear(g, w, h, v, n, flip);
        });
    // Only records what it is given and leaves the arrays alone. The parameters are copied because
    // the pointer need only hold for the length of the call.
    CoSurfaceSetDisplaceCallback([](void*, int, int mode, int, int, const float* params,
                                    int countX, int countY, int step, float*, float*, int, int) {
        ++displacements;
        std::memcpy(displaceParams, params, sizeof displaceParams);
        displaceCount[0] = countX, displaceCount[1] = countY, displaceCount[2] = step;
        EXPECT_EQ(mode, CO_DISPL_GREEN);
    });
    CoSurfaceData* a = Make(CO_SURFACE_BILINEAR, "A");
    CoSurfaceData* b = Make(CO_SURFACE_BILINEAR, "B");
    evaluations = 0;
    coSurfaceComputeVertices(a);
    coSurfaceComputeVertices(a); // still: nothing to do
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(CoSurfaceGetSettings()->cachedSurface, a);
    // The count goes to 2 for b and to 3 for a, although neither surface has changed: the shared
    // arrays belong to whichever surface was laid last.
    coSurfaceComputeVertices(b);
    coSurfaceComputeVertices(a); // the arrays held b: a is laid again
    EXPECT_EQ(evaluations, 3);
    // Declares the contents of the shared arrays stale, so even the surface that is cached and
    // unmarked is evaluated again.
    CoSurfaceTouchVertices();
    coSurfaceComputeVertices(a);
    EXPECT_EQ(evaluations, 4);
    // The corner pins reach the shared arrays through the working grid.
    CoSurfaceSetAttribute(a, 8, 10, 0, 0);
    coSurfaceComputeVertices(a);
    EXPECT_EQ(evaluations, 5);
    CoPatchGrid w;
    coSurfaceWorkingGrid(a, &w);
    // The first vertex is the patch at its (0,0) corner, which equals that control point of the
    // pinned grid, not of the stored one.
    EXPECT_FLOAT_EQ(vertices[0], w.point[0][0]);
    // Displacement by the surface's own image, with the five values in order.
    std::vector<uint8_t> image(720 * 576 * 4);
    a->image = image.data();
    CoSurfaceSetDisplacementMode(a, CO_DISPL_GREEN);
    // The callback gets attributes 19, 20, 21, 22 and then 18, so the fifth value is set apart
    // from the loop.
    const float values[5] = {1, 2, 3, 4, 5};
    for (int k = 0; k < 4; ++k)
        CoSurfaceSetAttribute(a, 19 + k, values[k], 0, 0);
    CoSurfaceSetAttribute(a, 18, values[4], 0, 0);
    displacements = 0;
    coSurfaceComputeVertices(a);
    EXPECT_EQ(displacements, 1);
    EXPECT_EQ(std::memcmp(displaceParams, values, sizeof values), 0);
    EXPECT_EQ(displaceCount[0], 720);
    EXPECT_EQ(displaceCount[2], 1);
    // Nothing has changed since the last call, so neither the evaluation nor the displacement runs
    // again.
    coSurfaceComputeVertices(a);
    EXPECT_EQ(displacements, 1);
    CoSurfaceSetAttribute(a, 21, 7, 0, 0); // a new value of the cache key
    coSurfaceComputeVertices(a);
    EXPECT_EQ(displacements, 2);
    coSurfaceComputeQuickVertices(a);
    EXPECT_EQ(displacements, 3);
    // Step 10 divides 720 into 72 intervals, and the closing vertex makes 73. At step 1 the count
    // is 720, one vertex per pixel.
    EXPECT_EQ(displaceCount[0], 73);
    EXPECT_EQ(displaceCount[2], 10);
    // Disposing the cached surface leaves no dangling cache.
    CoNode* n = CoDatabaseGetNode(db, CoDatabaseGetSize(db) - 2);
    ASSERT_EQ(CoSurfaceGet(n), a);
    CoNodeDispose(&n);
    // A stale pointer here could match a surface allocated later at the same address, which would
    // then be taken as already laid and show the wrong vertices.
    EXPECT_EQ(CoSurfaceGetSettings()->cachedSurface, nullptr);
}

// Scene files.

std::string WithoutHeader(const std::string& text) {
    // Skips the first two lines, so that two saves are compared by their nodes alone and the
    // header may differ.
    size_t a = text.find('\n');
    size_t b = text.find('\n', a + 1);
    return text.substr(b + 1);
}

// Each row ties a block keyword to a test, which picks the keyword when a node is written, and to
// an allocator, which makes the node when the keyword is read. No two tests may accept the same
// node.
void RegisterSurfaceRows() {
    // The type function returns 0 for null data too, so the square's test also asks for surface
    // data; without that it would claim every node that isn't a surface.
    CoNodeIOAddMethod(
        "SurfaceSquare",
        [](CoNode* n) { return int(CoSurfaceGetType(CoSurfaceGet(n)) == 0 && CoSurfaceGet(n)); },
        [] { return CoSurfaceAllocate(surfaceReadInto, ""); });
    // The allocator sets the type at once, so the node it returns passes its own row's test and is
    // written under the same keyword again.
    CoNodeIOAddMethod(
        "SurfaceBilinear", [](CoNode* n) { return int(CoSurfaceGetType(CoSurfaceGet(n)) == 1); },
        [] {
            CoNode* n = CoSurfaceAllocate(surfaceReadInto, "");
            CoSurfaceSetType(CoSurfaceGet(n), 1);
            return n;
        });
    CoNodeIOAddMethod(
        "SurfaceBicubic", [](CoNode* n) { return int(CoSurfaceGetType(CoSurfaceGet(n)) == 2); },
        [] {
            CoNode* n = CoSurfaceAllocate(surfaceReadInto, "");
            CoSurfaceSetType(CoSurfaceGet(n), 2);
            return n;
        });
    CoNodeIOAddMethod(
        "Shadow", [](CoNode* n) { return int(CoShadowGet(n) != nullptr); },
        [] { return CoShadowAllocate(surfaceReadInto, ""); });
}

TEST_F(SurfaceTest, SurfacesAndShadowsGoThroughTheSceneFile) {
    RegisterSurfaceRows();
    CoSurfaceData* sq = Make(CO_SURFACE_SQUARE, "Square");
    sq->layer = 2;
    CoSurfaceData* bl = Make(CO_SURFACE_BILINEAR, "Bilinear");
    // Corner 2 at 72, 57.6 is stored as 10 % in attributes 8 and 9, keyed at frame 3; the
    // read-back below looks for that 10.
    CoSurfaceSetOffset(bl, 2, 72, 57.6f, 1, 3);
    CoSurfaceAddShape(bl, 0, 0, 0);
    bl->shapeSet.current.grid.point[15][2] = 30;
    CoSurfaceAddShape(bl, 12, 0, 0);
    bl->displacementLayer = 4;
    bl->displacementMode = CO_DISPL_B_Y;
    bl->displacementDir = 1;
    CoSurfaceData* bc = Make(CO_SURFACE_BICUBIC, "Bicubic");
    bc->shadingMode = 3;
    bc->blendMode = 1;
    CoSurfaceAddShape(bc, 0, 0, 0);
    bc->shapeSet.current.grid.point[4][2] = -15;
    // A frame with a fraction shows that frames aren't rounded to whole numbers on the way through
    // the file.
    CoSurfaceAddShape(bc, 24.5f, 0, 0);
    CoNode* shadow = CoShadowAllocate(db, "Shadow");
    // A new node hangs under root, so the shadow is first added below the bicubic surface and then
    // taken from root. It is at no time without a parent, and the file holds it just once.
    CoNodeAddChild(CoNodeGetChild(root, 2), shadow);
    CoNodeRemoveChild(root, CoNodeFindChild(root, shadow));
    CoShadowSetAttribute(CoShadowGet(shadow), 0, 40, 1, 0);
    CoShadowSetAttribute(CoShadowGet(shadow), 0, 80, 1, 10);
    CoShadowSetAttribute(CoShadowGet(shadow), 3, 25, 1, 5);
    CoShadowGet(shadow)->layer = 6;

    testsupport::TempDir temp;
    std::string dir = temp.path().string();
    std::string first = dir + "/a.nodes", second = dir + "/b.nodes";
    ASSERT_EQ(CoNodeSaveFile(first.c_str(), root), 1);
    const std::string text = testsupport::ReadFile(first);
    EXPECT_NE(text.find("CurrentShape"), std::string::npos);
    EXPECT_NE(text.find("DisplacementMode DISPL_B_Y"), std::string::npos);
    EXPECT_NE(text.find("ShadingMode AMBIENT_TWO_SIDED"), std::string::npos);
    // Every mode set above has an entry in the name tables, so the placeholder for a missing name
    // must not turn up; the reader refuses it.
    EXPECT_EQ(text.find("UNKNOWN"), std::string::npos);

    CoDatabase* other = CoDatabaseAllocate();
    // Must come before the read, or the allocators would put the nodes into the fixture's db.
    surfaceReadInto = other;
    ASSERT_EQ(CoNodeReadFile(first.c_str(), other), 1) << ChTokenErrorText();
    CoNode* r = CoDatabaseGetRoot(other);
    ASSERT_EQ(CoNodeGetNumChildren(r), 3);
    CoSurfaceData* sq2 = CoSurfaceGet(CoNodeGetChild(r, 0));
    CoSurfaceData* bl2 = CoSurfaceGet(CoNodeGetChild(r, 1));
    CoSurfaceData* bc2 = CoSurfaceGet(CoNodeGetChild(r, 2));
    ASSERT_TRUE(sq2 && bl2 && bc2);
    EXPECT_EQ(sq2->layer, 2);
    // A layer of -1 means none. It is written as 0 and has to come back as -1, not as layer 0.
    EXPECT_EQ(bl2->layer, -1); // written as 0
    EXPECT_EQ(bl2->displacementLayer, 4);
    EXPECT_EQ(bl2->displacementMode, CO_DISPL_B_Y);
    EXPECT_EQ(bc2->shadingMode, 3);
    EXPECT_EQ(bc2->blendMode, 1);
    ASSERT_EQ(CoPointerListGetSize(bc2->shapeSet.shapes), 2);
    EXPECT_EQ(Shape(bc2, 1)->frame, 24.5f);
    // The link between a shape and its key has to be restored as well, since the channel editor's
    // events find shapes by this index.
    EXPECT_EQ(Shape(bc2, 1)->keyIndex, 1);
    EXPECT_EQ(Shape(bc2, 1)->grid.point[4][2], -15);
    EXPECT_EQ(Shape(bl2, 1)->grid.point[15][2], 30);
    EXPECT_NEAR(CoSurfaceGetAttribute(bl2, 8), 10, 1e-4);
    CoShadowData* sh = CoShadowGet(CoNodeGetChild(CoNodeGetChild(r, 2), 0));
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->layer, 6);
    EXPECT_EQ(CoShadowGetAttribute(sh, 3), 25);
    EXPECT_EQ(ChGetInterpolatedValue(ChGetChild(sh->colour), 10), 80);
    ASSERT_EQ(CoNodeSaveFile(second.c_str(), r), 1);
    // Saving what was read must give the same text again, which also covers the fields that have
    // no check of their own here.
    EXPECT_EQ(WithoutHeader(testsupport::ReadFile(second)), WithoutHeader(text));
    CoDatabaseDispose(&other);
}

TEST_F(SurfaceTest, BadSurfaceAndShadowBlocksFailTheRead) {
    RegisterSurfaceRows();
    CoSurfaceData* bc = Make(CO_SURFACE_BICUBIC, "Bicubic");
    CoSurfaceAddShape(bc, 0, 0, 0);
    CoSurfaceAddShape(bc, 8, 0, 0);
    CoNode* shadow = CoShadowAllocate(db, "Shadow");
    CoNodeAddChild(CoNodeGetChild(root, 0), shadow);
    CoNodeRemoveChild(root, CoNodeFindChild(root, shadow));
    testsupport::TempDir temp;
    std::string dir = temp.path().string();
    std::string good = dir + "/good.nodes";
    ASSERT_EQ(CoNodeSaveFile(good.c_str(), root), 1);
    const std::string text = testsupport::ReadFile(good);
    // Changes the first match only. The expectation catches a change of the file format that would
    // leave a case with its text unaltered.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    // Keeps what stands before the marker. If the marker were absent the whole text would remain,
    // read well and so fail its case.
    auto cut = [&](const std::string& from) { return text.substr(0, text.find(from)); };
    // Each case spoils one thing in a text that is otherwise good. Shape numbers have to run
    // without gaps and agree with the count, names must be in the tables, and a shape needs a key
    // at its own frame: turning the first "Frame 8" into 9 makes the two disagree.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"shapes numbered 0, 2", replaced("Shape 1", "Shape 2")},
        {"shape count past the block", replaced("Shapes 2", "Shapes 3")},
        {"no closing brace", cut("LockedIndex 1")},
        {"unknown mode", replaced("DisplacementMode DISPL_OFF", "DisplacementMode UNKNOWN")},
        {"shading mode unknown", replaced("ShadingMode DIFFUSE", "ShadingMode UNKNOWN")},
        {"shadow layer cut short", cut("Layer 0\n\t\tAnimation") + "Layer"},
        {"shadow channel tree unreadable",
         replaced("Channel color/r\n\t\t\t\tEnd", "Channel color/r\n\t\t\t\tSize 3")},
        {"shape without its key", replaced("Frame 8", "Frame 9")},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/bad.nodes";
        testsupport::WriteFile(path, c.text);
        // A database for each case keeps nodes left by a failed read out of the next one, and it
        // has to be disposed of after a failure too.
        CoDatabase* other = CoDatabaseAllocate();
        surfaceReadInto = other;
        EXPECT_EQ(CoNodeReadFile(path.c_str(), other), 0) << c.name;
        CoDatabaseDispose(&other);
    }
    // A hand-written block that leaves most channels out reads (the fuzzing corpus starts there).
    {
        CoDatabase* other = CoDatabaseAllocate();
        surfaceReadInto = other;
        const auto path = testsupport::SourceDir() / "scene/fuzz/surface.nodes";
        EXPECT_EQ(CoNodeReadFile(path.c_str(), other), 1) << ChTokenErrorText();
        CoSurfaceData* d = CoSurfaceGet(CoNodeGetChild(CoDatabaseGetRoot(other), 0));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->layer, 1);
        EXPECT_EQ(Shape(d, 1)->grid.point[15][2], 9);
        CoDatabaseDispose(&other);
    }
    // "AmbientOn" with a boolean is accepted and changes nothing.
    {
        std::string path = dir + "/ambient.nodes";
        testsupport::WriteFile(path, replaced("Blending 0", "Blending 0\n\t\tAmbientOn yes"));
        CoDatabase* other = CoDatabaseAllocate();
        surfaceReadInto = other;
        EXPECT_EQ(CoNodeReadFile(path.c_str(), other), 1) << ChTokenErrorText();
        CoDatabaseDispose(&other);
    }
}

TEST_F(SurfaceTest, ShadowAttributesParametersAndLayers) {
    CoNode* s = CoShadowAllocate(db, "Shadow");
    CoShadowData* d = CoShadowGet(s);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(s->flags & CO_SHADOW_PASS);
    EXPECT_EQ(d->layer, -1);
    CoShadowSetAttribute(d, 3, 40, 1, 12);
    EXPECT_EQ(CoShadowGetAttribute(d, 3), 40);
    EXPECT_EQ(ChGetKeyIndexFromFrame(d->transparency, 12), 0);
    // A shadow's attributes run from 0 to 3, so 4 is ignored when set and reads as 0.
    CoShadowSetAttribute(d, 4, 70, 1, 12);
    EXPECT_EQ(CoShadowGetAttribute(d, 4), 0);
    CoShadowSetAttribute(d, 0, 50, 0, 0);
    CoShadowSetAttribute(d, 2, 250, 0, 0); // clipped
    CoShadowParams p;
    // The outline shows the selection: yellow for the current node even if it is also selected,
    // white for one that is only selected, black for neither. When rendering it is all zero, even
    // for the current node.
    struct Flags {
        uint32_t flags;
        int rendering;
        uint8_t outline[4];
    } flags[] = {{CO_CURRENT | CO_SELECTED, 0, {255, 255, 0, 255}},
                 {CO_SELECTED, 0, {255, 255, 255, 255}},
                 {0, 0, {0, 0, 0, 255}},
                 {CO_CURRENT, 1, {0, 0, 0, 0}}};
    for (const Flags& f : flags) {
        // Only the two selection bits are replaced; the others, such as CO_SHADOW_PASS, have to
        // survive.
        s->flags = (s->flags & ~(CO_CURRENT | CO_SELECTED)) | f.flags;
        coShadowParams(s, f.rendering, &p);
        EXPECT_EQ(std::memcmp(p.outline, f.outline, 4), 0) << f.flags << " " << f.rendering;
    }
    // Percentages become fractions of 1: 50 gives 0.5, the 250 that was clipped to 100 gives 1.0,
    // and the transparency of 40 gives 0.4 with an opacity of 1 - 0.4 = 0.6.
    EXPECT_FLOAT_EQ(p.red, 0.5f);
    EXPECT_FLOAT_EQ(p.blue, 1.0f);
    EXPECT_FLOAT_EQ(p.transparency, 0.4f);
    EXPECT_FLOAT_EQ(p.opacity, 0.6f);
    // Layers: without a caster on the traversal stack, nothing.
    int layers[2] = {-5, -5}, used = 7;
    // Asked directly, the method answers with a single -1 entry. CoNodeGetLayers doesn't count
    // that entry, so its callers see 0 layers.
    EXPECT_EQ(s->methods->getLayers(s, layers, nullptr), 1);
    EXPECT_EQ(layers[0], -1);
    EXPECT_EQ(CoNodeGetLayers(s, layers, &used), 0);
    EXPECT_EQ(used, 0);
    // Under a group under a surface, the layer walk finds the caster through the stack.
    CoSurfaceData* surface = Make(CO_SURFACE_SQUARE, "Caster");
    surface->layer = 3;
    surface->displacementLayer = 5;
    // The surface was made last, so it is the last node of the database.
    CoNode* caster = CoDatabaseGetNode(db, CoDatabaseGetSize(db) - 1);
    CoNode* group = CoNodeAllocate(db, "G", CO_GROUP, 0);
    CoNodeAddChild(caster, group);
    CoNodeRemoveChild(root, CoNodeFindChild(root, group));
    CoNodeAddChild(group, s);
    CoNodeRemoveChild(root, CoNodeFindChild(root, s));
    CoIntList* list = CoIntListAllocate(5);
    // The caster's layers 3 and 5 are listed in every case. The shadow's own layer 8 is added only
    // while something of the shadow can be seen: at 99.9 % it still counts, at 100 % it is left
    // out, and -1 adds nothing.
    struct LayerCase {
        float transparency;
        int own;
        std::vector<int> expect;
    } cases[] = {{100, -1, {3, 5}}, {99.9f, -1, {3, 5}}, {99.9f, 8, {3, 5, 8}}, {100, 8, {3, 5}}};
    for (const LayerCase& c : cases) {
        CoShadowSetAttribute(d, 3, c.transparency, 0, 0);
        d->layer = c.own;
        CoDrawGetVisibleLayersAll(db, list);
        std::vector<int> got;
        for (int i = 0; i < CoIntListGetSize(list); ++i)
            got.push_back(CoIntListGet(list, i));
        // Sorting makes the comparison independent of the order in which the walk meets the
        // layers. A layer listed twice would still fail it.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expect) << c.transparency << " " << c.own;
    }
    CoIntListDispose(&list);
    // A copy is a shadow node of its own with the same layer and channels.
    CoNode* copy = CoNodeCopy(s);
    ASSERT_NE(CoShadowGet(copy), nullptr);
    EXPECT_NE(CoShadowGet(copy), d);
    // 8 is the layer from the last case of the loop, and the 50 checked next was set near the
    // start of the test.
    EXPECT_EQ(CoShadowGet(copy)->layer, 8);
    EXPECT_EQ(CoShadowGetAttribute(CoShadowGet(copy), 0), 50);
    CoNodeDispose(&copy);
}

TEST(SurfaceColourTable, EntriesFollowTheTableSize) {
    // 7 and 4096 have no common factor, so all 4096 entries differ and an entry taken from the
    // wrong place can't pass by chance.
    std::vector<uint16_t> curve(4096);
    for (int i = 0; i < 4096; ++i)
        curve[size_t(i)] = uint16_t((i * 7 + 300) % 4096);
    // A smaller table must still reach both ends of the curve, so the high bits of the entry
    // number are repeated in the low ones: with 1024 entries, 700 * 4 + 700 / 256 = 2802, and the
    // last entry gives 1023 * 4 + 3 = 4095. Without the added part it would stop at 4092.
    struct Case {
        int depth, n, entry, source, size;
    } cases[] = {
        {12, 1024, 5, 20, 1024},  // 5 * 4 + 5 / 256
        {12, 1024, 700, 2802, 1024},
        {12, 256, 17, 273, 256}, // 17 * 16 + 17 / 16
        {12, 4096, 4095, 4095, 4096},
    };
    for (const Case& c : cases) {
        int n = c.n;
        // The size goes in as a wish and comes back as the number of entries made.
        std::vector<uint16_t> t = coSurfaceColourTable(curve.data(), c.depth, &n);
        ASSERT_EQ(n, c.size);
        const int v = curve[size_t(c.source)];
        // Widening 12 bits to 16 repeats the top bits in the same way: 4095 * 16 + 4095 / 256 =
        // 65535, so full white stays full white.
        EXPECT_EQ(t[size_t(c.entry)], v * 16 + v / 256) << c.n << " " << c.entry;
    }
    // Depth 8: at most 256 entries, the low bytes.
    int n = 4096;
    std::vector<uint16_t> t = coSurfaceColourTable(curve.data(), 8, &n);
    EXPECT_EQ(n, 256);
    // curve[200] is 200 * 7 + 300 = 1700, and its low byte is 1700 - 6 * 256 = 164; at this depth
    // the value isn't widened.
    EXPECT_EQ(t[200], curve[200] & 0xff);
    n = 512;
    // At depth 12 a table of 512 entries is refused by ending the program, not by a return value.
    EXPECT_DEATH(coSurfaceColourTable(curve.data(), 12, &n), "coSurface");
    n = 256;
    // 256 is an accepted size, so here it is the depth of 10 alone that ends the program.
    EXPECT_DEATH(coSurfaceColourTable(curve.data(), 10, &n), "coSurface");
}

} // namespace
