// Texture nodes without a display: creation values, layers, copies, the search below a geometry
// node with its path, cylindrical coordinates and the scene-file block, good and bad.
#include "coTextureNode.h"

#include "coNodeIO.h"
#include "coNodeTestSupport.h"

#include "channel/token.h"
#include "testsupport/testsupport.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

CoDatabase* textureReadInto = nullptr;

struct TextureNodeTest : cotest::SceneTest {
    void SetUp() override {
        cotest::SceneTest::SetUp();
        textureReadInto = db;
        CoNodeIOAddMethod(
            "Texture", [](CoNode* n) { return int(CoTextureGet(n) != nullptr); },
            [] { return CoTextureAllocate(textureReadInto, ""); });
    }
    void TearDown() override {
        CoNodeIOAddMethod("Texture", nullptr, nullptr);
        cotest::SceneTest::TearDown();
    }
};

TEST_F(TextureNodeTest, NewNodeLayersAndCopies) {
    CoNode* t = CoTextureAllocate(db, "T");
    ASSERT_NE(t, nullptr);
    CoTextureData* d = CoTextureGet(t);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->layer, -1);
    EXPECT_EQ(CoTextureGetCtype(d), CO_TEXTURE_REFLECTION);
    EXPECT_EQ(CoTextureGetCtype(nullptr), CO_TEXTURE_UV);
    EXPECT_TRUE(CoNodeCompareFlag(t, CO_SOLID));
    EXPECT_EQ(CoTextureGet(root), nullptr);

    // With a used pointer a texture node adds no visible layer.
    int layers[2] = {-1, -1}, used = 7;
    EXPECT_EQ(CoNodeGetLayers(t, layers, &used), 0);
    EXPECT_EQ(layers[0], -1);
    int values[1] = {4};
    CoNodeSetLayers(t, 0, 1, values);
    EXPECT_EQ(t->methods->getLayers(t, layers, nullptr), 1);
    EXPECT_EQ(layers[0], 4);
    // Asked without a flag through the node, it answers its layer too.
    layers[0] = -1;
    EXPECT_EQ(CoNodeGetLayers(t, layers, nullptr), 1);
    EXPECT_EQ(layers[0], 4);

    int image = 0, depth = 8, format = 3;
    void* images[1] = {&image};
    CoNodeSetImages(t, 0, 1, images, &depth, &format, nullptr);
    EXPECT_EQ(d->image, &image);
    CoTextureSetCtype(d, CO_TEXTURE_CYLINDER);

    CoNode* c = CoNodeCopy(t);
    ASSERT_NE(c, nullptr);
    CoTextureData* cd = CoTextureGet(c);
    ASSERT_NE(cd, nullptr);
    EXPECT_NE(cd, d);
    EXPECT_EQ(cd->layer, 4);
    EXPECT_EQ(cd->coordType, CO_TEXTURE_CYLINDER);
    EXPECT_EQ(cd->image, nullptr);
    EXPECT_EQ(CoNodeDraw(nullptr, t, nullptr, 0), 0);
    EXPECT_EQ(CoNodePick(nullptr, t, nullptr, 0, nullptr), 0);
}

TEST_F(TextureNodeTest, SearchSkipsHiddenTexturesAndRecordsThePath) {
    CoNode* geometry = cotest::MakeNode(db, "Geometry");
    CoNode* hidden = CoTextureAllocate(db, "Hidden");
    CoNode* visible = CoTextureAllocate(db, "Visible");
    CoNodeAddChild(root, geometry);
    CoNodeAddChild(geometry, hidden);
    CoNodeAddChild(hidden, visible);
    CoNodeFlag(hidden, CO_HIDDEN);
    int values[1] = {5};
    CoNodeSetLayers(visible, 0, 1, values);

    CoSelectionPath* path = CoSelectionAllocatePath();
    EXPECT_EQ(coTextureFindPath(path, geometry, CO_TEXTURE, 1), visible);
    ASSERT_EQ(CoSelectionGetPathSize(path), 2);
    EXPECT_EQ(CoSelectionGetNodeFromPath(path, 0), hidden);
    EXPECT_EQ(CoSelectionGetNodeFromPath(path, 1), visible);
    CoSelectionDisposePath(&path);
    EXPECT_EQ(coTextureFindNode(geometry, CO_TEXTURE, 0), hidden);

    int layer = -9;
    EXPECT_EQ(CoTextureFindOneGetLayers(geometry, &layer), 1);
    EXPECT_EQ(layer, 5);
    EXPECT_EQ(CoTextureFindOneGetLayers(visible, &layer), 0);
    // Without an image nothing is loaded.
    EXPECT_EQ(CoTextureFindOne(visible, -1, 0, 0, -1), nullptr);
    EXPECT_EQ(CoTextureFindOne(nullptr, -1, 0, 0, -1), nullptr);
}

TEST_F(TextureNodeTest, CylindricalCoordinatesAreComputedOncePerAxisMatrix) {
    CoTextureSlot slot{};
    slot.coordinateMode = CO_TEXTURE_CYLINDER;
    slot.tPerPixel = 0.25f;
    const float vertex[3] = {0, 5, 1};
    float* coords = nullptr;
    int capacity = 0, valid = 0;
    float last[16] = {};
    CoTextureGenCoordinates(&slot, vertex, 1, &coords, &capacity, &valid, last);
    ASSERT_EQ(capacity, 1);
    EXPECT_EQ(valid, 1);
    EXPECT_NEAR(coords[0], 0.75f, 1e-6); // a quarter turn past the seam
    EXPECT_NEAR(coords[1], 5 * 0.25f, 1e-6);

    // With an axis: computed, then kept while the axis stays, again when it moves.
    slot.axisMatrixPresent = 1;
    for (int k = 0; k < 16; ++k)
        slot.axisMatrix[k] = k % 5 == 0 ? 1.0f : 0.0f;
    slot.axisMatrix[13] = 2; // up by 2
    CoTextureGenCoordinates(&slot, vertex, 1, &coords, &capacity, &valid, last);
    EXPECT_NEAR(coords[1], 7 * 0.25f, 1e-6); // the old values did not match the old axis
    coords[1] = -1;
    CoTextureGenCoordinates(&slot, vertex, 1, &coords, &capacity, &valid, last);
    EXPECT_EQ(coords[1], -1); // unchanged axis: not computed again
    slot.axisMatrix[13] = 3;
    CoTextureGenCoordinates(&slot, vertex, 1, &coords, &capacity, &valid, last);
    EXPECT_NEAR(coords[1], 8 * 0.25f, 1e-6);
    EXPECT_EQ(last[13], 3);

    // Growing invalidates; other modes compute nothing.
    const float two[6] = {1, 0, 0, -1, 0, 0};
    CoTextureGenCoordinates(&slot, two, 2, &coords, &capacity, &valid, last);
    EXPECT_EQ(capacity, 2);
    EXPECT_NEAR(coords[2], 1.0f, 1e-6); // atan2(0, -1) is half a turn: the far side of the seam
    slot.coordinateMode = CO_TEXTURE_UV;
    coords[0] = -5;
    valid = 0;
    CoTextureGenCoordinates(&slot, vertex, 1, &coords, &capacity, &valid, last);
    EXPECT_EQ(coords[0], -5);
    std::free(coords);
}

TEST_F(TextureNodeTest, SceneFileBlock) {
    CoNode* a = CoTextureAllocate(db, "A");
    CoNode* b = CoTextureAllocate(db, "B");
    CoNodeAddChild(root, a);
    CoNodeAddChild(root, b);
    CoTextureGet(a)->layer = 2;
    CoTextureSetCtype(CoTextureGet(a), CO_TEXTURE_CYLINDER);
    CoTextureSetCtype(CoTextureGet(b), 7);
    testsupport::TempDir temp;
    const std::string file = temp.path().string() + "/t.nodes";
    ASSERT_EQ(CoNodeSaveFile(file.c_str(), root), 1);
    const std::string text = testsupport::ReadFile(file);
    EXPECT_NE(text.find("Layer 3"), std::string::npos);
    EXPECT_NE(text.find("Layer 0"), std::string::npos);
    EXPECT_NE(text.find("CoordType CYLINDER"), std::string::npos);
    EXPECT_NE(text.find("CoordType UNKNOWN"), std::string::npos);

    // The unknown name does not read back: the whole read fails.
    CoDatabase* other = CoDatabaseAllocate();
    textureReadInto = other;
    EXPECT_EQ(CoNodeReadFile(file.c_str(), other), 0);
    CoDatabaseDispose(&other);

    CoTextureSetCtype(CoTextureGet(b), CO_TEXTURE_PLANE);
    ASSERT_EQ(CoNodeSaveFile(file.c_str(), root), 1);
    other = CoDatabaseAllocate();
    textureReadInto = other;
    ASSERT_EQ(CoNodeReadFile(file.c_str(), other), 1) << ChTokenErrorText();
    CoNode* r = CoDatabaseGetRoot(other);
    ASSERT_EQ(CoNodeGetNumChildren(r), 2);
    EXPECT_EQ(CoTextureGet(CoNodeGetChild(r, 0))->layer, 2);
    EXPECT_EQ(CoTextureGet(CoNodeGetChild(r, 0))->coordType, CO_TEXTURE_CYLINDER);
    EXPECT_EQ(CoTextureGet(CoNodeGetChild(r, 1))->layer, -1);
    EXPECT_EQ(CoTextureGet(CoNodeGetChild(r, 1))->coordType, CO_TEXTURE_PLANE);
    CoDatabaseDispose(&other);

    // A file that ends where the layer number should be fails the read.
    std::string bad = testsupport::ReadFile(file);
    bad.resize(bad.find("Layer 3") + 6);
    testsupport::WriteFile(file, bad);
    other = CoDatabaseAllocate();
    textureReadInto = other;
    EXPECT_EQ(CoNodeReadFile(file.c_str(), other), 0);
    CoDatabaseDispose(&other);
}

} // namespace
