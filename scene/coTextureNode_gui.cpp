// Texture nodes in a GL context: loading the layer's image by field after a crop change, the
// shadow image of another layer, the placement matrices and the cylinder's axis, and the
// coordinate generation each coordinate type sets up and takes down again.
#include "coTextureNode.h"

#include "coNodeTestSupport.h"
#include "coSurface.h"

#include "frame/colordepth.h"
#include "geometry/gltest.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace {

// The surface callbacks are plain functions, so they share these variables with the tests. The
// layers start at -2 because -1 already means no layer.
int cropChanged = 0;
int loadedLayer = -2;
int shadowAsked = -2;
std::vector<uint8_t>* shadowImage = nullptr;

// Reports a change once and then forgets it. A reload of the second field can therefore come only
// from the mask the node keeps.
int Crop(int, int, int, int* x1, int* y1, int* x2, int* y2) {
    *x1 = 100, *y1 = 50, *x2 = 299, *y2 = 249;
    const int changed = cropChanged;
    cropChanged = 0;
    return changed;
}
void Loaded(int layer, int) { loadedLayer = layer; }
// Needs shadowImage to point at a buffer, which the fixture sees to before it registers this
// callback.
void* LayerShadowBuffer(int layer, int* depth, int* channels) {
    shadowAsked = layer;
    *depth = 8;
    *channels = CLR_FMT_RGBA;
    return shadowImage->data();
}

// Builds root > geometry > mover > texture, with callbacks in place of a real surface. Image and
// shadow are filled with different values and are separate buffers, so a test can tell by pointer
// which was used.
struct TextureNodeScreen : cotest::SceneTest {
    geometrytest::GLContext gl{64, 64};
    std::vector<uint8_t> image = std::vector<uint8_t>(720 * 576 * 4, 128);
    std::vector<uint8_t> shadow = std::vector<uint8_t>(720 * 576 * 4, 255);
    CoNode* geometry = nullptr;
    CoNode* mover = nullptr;
    CoNode* texture = nullptr;
    void SetUp() override {
        cotest::SceneTest::SetUp();
        // The base set-up runs before this, since TearDown is still called after a skip and undoes
        // it.
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        ClrSetDepth(8, 0);
        CoTextureInitialize(720, 576, 0);
        CoSurfaceInitialize(720, 576, 0, nullptr, nullptr);
        CoSurfaceGetCropLayerCallback(Crop, Loaded);
        shadowImage = &shadow;
        CoSurfaceSetShadowBufferCallback(LayerShadowBuffer);
        geometry = cotest::MakeNode(db, "Geometry");
        mover = cotest::MakeNode(db, "Mover");
        texture = CoTextureAllocate(db, "Texture");
        CoNodeAddChild(root, geometry);
        CoNodeAddChild(geometry, mover);
        CoNodeAddChild(mover, texture);
        // The geometry's own placement is not part of the texture's.
        cotest::Data(geometry)->matrix[12] = 1000;
        cotest::Data(mover)->matrix[12] = 10;
        int values[1] = {2};
        CoNodeSetLayers(texture, 0, 1, values);
        void* images[1] = {image.data()};
        int depth = 8, format = CLR_FMT_RGBA;
        CoNodeSetImages(texture, 0, 1, images, &depth, &format, nullptr);
        // Cleared last, so that nothing the set-up caused is taken for a result of the test.
        cropChanged = 0;
        loadedLayer = shadowAsked = -2;
    }
    // The callbacks go first: shadowImage points into this fixture, whose buffers vanish with it.
    void TearDown() override {
        CoSurfaceGetCropLayerCallback(nullptr, nullptr);
        CoSurfaceSetShadowBufferCallback(nullptr);
        CoTextureUnInitialize();
        cotest::SceneTest::TearDown();
    }
};

TEST_F(TextureNodeScreen, FieldsReloadSeparatelyAfterACropChange) {
    CoTextureData* d = CoTextureGet(texture);
    CoTextureSlot* s = CoTextureFindOne(geometry, 0, 0, 0, -1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(loadedLayer, 2);
    EXPECT_EQ(s->rowStep, 2);
    EXPECT_EQ(s->components, 4);

    // The next call sees the change, sets all bits of the mask and clears bit value 2 for field 0,
    // leaving 0xFFFFFFFD.
    cropChanged = 1;
    uint64_t before = CoTextureUploadedTexels;
    s = CoTextureFindOne(geometry, 0, 0, 0, -1);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(CoTextureUploadedTexels, before);
    EXPECT_EQ(d->imageReloadMask, ~0u & ~2u); // only field 0's bit is cleared

    before = CoTextureUploadedTexels;
    CoTextureFindOne(geometry, 0, 0, 0, -1);
    EXPECT_EQ(CoTextureUploadedTexels, before); // field 0 is loaded already
    CoTextureFindOne(geometry, 1, 0, 0, -1);
    EXPECT_GT(CoTextureUploadedTexels, before); // field 1 still reloads
    // 6 is the bits of both fields, 2 and 4. The whole-frame bit is still set, as no frame was
    // asked for.
    EXPECT_EQ(d->imageReloadMask & 6u, 0u);
}

// The node's own layer is 2 and the override 3, so both callbacks must report 3. Field -1 asks for
// a whole frame, hence a row step of 1.
TEST_F(TextureNodeScreen, ShadowModeUsesTheOverridingLayersShadowImage) {
    CoTextureSlot* s = CoTextureFindOne(geometry, -1, 0, 1, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(shadowAsked, 3);
    EXPECT_EQ(loadedLayer, 3);
    EXPECT_EQ(s->source, shadow.data());
    EXPECT_EQ(s->rowStep, 1);
}

TEST_F(TextureNodeScreen, PlacementAndTheCylindersAxis) {
    CoTextureSetCtype(CoTextureGet(texture), CO_TEXTURE_CYLINDER);
    CoNode* axis = cotest::MakeNode(db, "Axis");
    CoNodeAddChild(texture, axis);
    // The axis matrix is expected unchanged in the slot, without the mover's offset, because it is
    // the axis node's own matrix.
    cotest::Data(axis)->matrix[13] = 7;
    CoTextureSlot* s = CoTextureFindOne(geometry, -1, 0, 0, -1);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->inverseWorld[12], -10); // the mover only, not the geometry
    EXPECT_EQ(s->coordinateMode, CO_TEXTURE_CYLINDER);
    EXPECT_EQ(s->axisMatrixPresent, 1);
    EXPECT_EQ(s->axisMatrix[13], 7);
    EXPECT_EQ(s->textureMatrixPresent, 1);
    // The placement's -10 scaled from object units to texture units by sPerPixel.
    EXPECT_FLOAT_EQ(s->generation[12], -10 * s->sPerPixel);

    // CoTextureFindOne clears the flag before it searches, so an axis found by an earlier call
    // does not linger in the slot.
    CoNodeFlag(axis, CO_HIDDEN);
    s = CoTextureFindOne(geometry, -1, 0, 0, -1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->axisMatrixPresent, 0);
}

TEST_F(TextureNodeScreen, CoordinateSetUpPerType) {
    // The expected outputs are followed by whether S and T generation is enabled and by the mode
    // set on S. UV and cylinder set a mode but leave generation off.
    struct Case {
        int type, planes, cylindrical, sphere;
        GLboolean generating;
        GLint mode;
    } cases[] = {
        {CO_TEXTURE_PLANE, 0, 0, 0, GL_TRUE, GL_OBJECT_LINEAR},
        {CO_TEXTURE_REFLECTION, 0, 0, 1, GL_TRUE, GL_SPHERE_MAP},
        {CO_TEXTURE_UV, 1, 0, 0, GL_FALSE, GL_OBJECT_LINEAR},
        {CO_TEXTURE_CYLINDER, 1, 1, 0, GL_FALSE, GL_OBJECT_LINEAR},
    };
    // The order helps: UV comes after REFLECTION, so its object-linear mode cannot be left over
    // from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CoTextureSetCtype(CoTextureGet(texture), c.type);
        CoTextureSlot* s = CoTextureFindOne(geometry, -1, 0, 0, -1);
        ASSERT_NE(s, nullptr);
        // A known mode, so that the check below shows it was restored after the work on the
        // texture matrix.
        glMatrixMode(GL_MODELVIEW);
        // 9 is no valid answer, so an output left unwritten would be noticed.
        int planes = 9, cylindrical = 9, sphere = 9;
        CoTextureSetCoordinates(s, &planes, &cylindrical, &sphere);
        EXPECT_EQ(planes, c.planes);
        EXPECT_EQ(cylindrical, c.cylindrical);
        EXPECT_EQ(sphere, c.sphere);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_S), c.generating);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_T), c.generating);
        GLint mode = 0;
        glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
        EXPECT_EQ(mode, c.mode);
        float plane[4];
        glGetTexGenfv(GL_S, GL_OBJECT_PLANE, plane);
        // For PLANE the translation sits in the plane's last coefficient.
        if (c.type == CO_TEXTURE_PLANE) {
            EXPECT_FLOAT_EQ(plane[3], s->generation[12]);
        }
        if (c.planes) {
            EXPECT_FLOAT_EQ(plane[0], s->sPerPixel / s->sExtent);
        }
        // The texture matrix carries the slot's offset.
        float texture[16];
        glGetFloatv(GL_TEXTURE_MATRIX, texture);
        // PLANE is 0, so the condition adds the placement for the other three types, which carry
        // it in the texture matrix instead.
        EXPECT_NEAR(texture[12], s->sOffset + (c.type ? s->generation[12] : 0), 1e-4);
        GLint matrixMode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        EXPECT_EQ(matrixMode, GL_MODELVIEW);
        // The texture matrix was the identity before the set-up, so the reset must bring back a 1
        // on the diagonal and no translation.
        CoTextureResetCoordinates(s);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        glGetFloatv(GL_TEXTURE_MATRIX, texture);
        EXPECT_EQ(texture[0], 1.0f);
        EXPECT_EQ(texture[12], 0.0f);
    }
    // Null slots are ignored, with the outputs cleared.
    int planes = 9, cylindrical = 9, sphere = 9;
    CoTextureSetCoordinates(nullptr, &planes, &cylindrical, &sphere);
    EXPECT_EQ(planes + cylindrical + sphere, 0);
    CoTextureResetCoordinates(nullptr);
}

} // namespace
