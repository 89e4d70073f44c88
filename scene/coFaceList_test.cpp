// Face lists without a display: the new list, attributes and their clipping, layers through a
// texture below, adding and copying faces, and the scene-file block, good and bad.
#include "coFaceList.h"

#include "coNodeIO.h"
#include "coNodeTestSupport.h"
#include "coTextureNode.h"

#include "channel/channel.h"
#include "channel/curve.h"
#include "channel/vectorchannel.h"
#include "channel/token.h"
#include "geometry/face.h"
#include "testsupport/testsupport.h"

#include <string>

namespace {

// Tests face lists as data, without drawing: attributes, layers, ownership, copies and the scene
// file. The reader's allocation callback takes no arguments, so this variable tells it which
// database receives the new nodes. SetUp points it at the fixture's database, and a test that
// reads a file must point it at its own target before each read. The fixture registers the
// "FaceList" handlers for the length of one test.
CoDatabase* readInto = nullptr;

// Builds an axis-aligned square from one closed linear curve: Square(2, 1) spans x 2 to 3 and y 0
// to 1. The face belongs to the caller until a list takes it.
FaceRecord* Square(float x0, float size) {
    CrvRecord* c = CrvBeginClosed(LINEAR, 2);
    const float points[4][2] = {{x0, 0}, {x0 + size, 0}, {x0 + size, size}, {x0, size}};
    for (const auto& p : points)
        CrvAddLinPt(c, p);
    CrvEnd(c);
    FaceRecord* f = geFaceBeginNew();
    geFaceAddCurve(f, c, 0, 0);
    geFaceEndNew(f);
    return f;
}

struct FaceListTest : cotest::SceneTest {
    void SetUp() override {
        cotest::SceneTest::SetUp();
        readInto = db;
        // The first callback recognises a face list when saving and the second creates one when
        // reading. Neither captures anything, hence the global.
        CoNodeIOAddMethod("FaceList", [](CoNode* n) { return int(CoFaceListGet(n) != nullptr); },
                          [] { return CoFaceListAllocate(readInto, ""); });
    }
    void TearDown() override {
        // Clears the handlers while the fixture still exists, so a later test does not allocate
        // through a stale database pointer.
        CoNodeIOAddMethod("FaceList", nullptr, nullptr);
        cotest::SceneTest::TearDown();
    }
};

TEST_F(FaceListTest, NewListAndItsAttributes) {
    CoNode* n = CoFaceListAllocate(db, "Faces");
    CoFaceListData* d = CoFaceListGet(n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count, 0);
    EXPECT_EQ(ChGetCurrentValue(d->scaling), 100);
    EXPECT_EQ(CoFaceListGetLayer(d), -1);
    EXPECT_EQ(CoFaceListGetRenderScreenSubdiv(d), 0);
    EXPECT_TRUE(CoNodeCompareFlag(n, CO_SOLID));
    // Attributes are numbered 0 to 11, one default for each.
    const float defaults[12] = {0, 100, 100, 100, 100, 100, 100, 0, 0, 0, 0, 5};
    for (int a = 0; a < 12; ++a)
        EXPECT_EQ(CoFaceListGetAttribute(d, a), defaults[a]) << a;

    struct Case {
        int attribute;
        float value, stored;
    } cases[] = {
        {CO_ATTR_PIXEL_ACCURACY, 0.1f, 0.5f}, {CO_ATTR_PIXEL_ACCURACY, 5000, 1000},
        {CO_ATTR_SHININESS, 150, 100},        {CO_ATTR_DIFFUSE + 2, -4, 0},
        {CO_ATTR_AMBIENT, 30, 30},            {CO_ATTR_TRANSPARENCY, 25, 25},
    };
    // Out-of-range values are clipped, not refused: an accuracy of 0.1 becomes 0.5 and 5000
    // becomes 1000, while values within the range, such as 30 and 25, come back unchanged.
    for (const Case& c : cases) {
        CoFaceListSetAttribute(d, c.attribute, c.value, 1, 10);
        EXPECT_EQ(CoFaceListGetAttribute(d, c.attribute), c.stored) << c.attribute;
    }
    EXPECT_EQ(d->shininess->keys.size(), 1u);
    // 12 is one past the last attribute: the set is ignored and the get answers 0.
    CoFaceListSetAttribute(d, 12, 7, 1, 0);
    EXPECT_EQ(CoFaceListGetAttribute(d, 12), 0);
    CoFaceListSetAttribute(nullptr, 0, 7, 1, 0);
    EXPECT_EQ(CoFaceListGetLayer(nullptr), -1);
}

TEST_F(FaceListTest, LayersComeFromTheTextureUnlessFullyTransparent) {
    CoNode* n = CoFaceListAllocate(db, "Faces");
    CoNode* t = CoTextureAllocate(db, "Texture");
    CoNodeAddChild(root, n);
    // The texture has to be a child of the list, since the layers are looked up through it.
    CoNodeAddChild(n, t);
    int values[1] = {3};
    CoNodeSetLayers(t, 0, 1, values);
    int layers[2], used = 0;
    EXPECT_EQ(CoNodeGetLayers(n, layers, &used), 1);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(layers[0], 3);
    // At 100 the list shows nothing, so it reports no layer even though the texture still has
    // layer 3.
    CoFaceListSetAttribute(CoFaceListGet(n), CO_ATTR_TRANSPARENCY, 100, 0, 0);
    EXPECT_EQ(CoNodeGetLayers(n, layers, &used), 0);
    EXPECT_EQ(used, 0);
}

TEST_F(FaceListTest, FacesAreOwnedAndCopiesAreDeep) {
    CoNode* n = CoFaceListAllocate(db, "Faces");
    FaceRecord* faces[2] = {Square(0, 1), Square(2, 1)};
    EXPECT_EQ(CoFaceListAddListFaces(n, faces, 2), 1);
    EXPECT_EQ(CoFaceListAddOneFace(n, Square(4, 2)), 1);
    // The root is not a face list, so it refuses the face. This matters because faces[0] already
    // belongs to n and would otherwise have two owners.
    EXPECT_EQ(CoFaceListAddOneFace(root, faces[0]), 0);
    CoFaceListData* d = CoFaceListGet(n);
    ASSERT_EQ(d->count, 3);
    // Adding keeps the caller's pointer and the order; nothing is copied.
    EXPECT_EQ(d->faces[1], faces[1]);
    CoFaceListSetRenderScreenSubdiv(d, 1);
    CoFaceListSetLayer(d, 6);
    CoFaceListSetAttribute(d, CO_ATTR_SHININESS, 40, 1, 5);

    CoNode* c = CoNodeCopy(n);
    CoFaceListData* cd = CoFaceListGet(c);
    ASSERT_NE(cd, nullptr);
    ASSERT_EQ(cd->count, 3);
    // A different pointer shows that the copy has faces of its own; the key count below shows the
    // same for the animation, not just its current value.
    EXPECT_NE(cd->faces[0], d->faces[0]);
    EXPECT_EQ(cd->renderScreenSubdiv, 1);
    EXPECT_EQ(cd->layer, 6);
    EXPECT_EQ(CoFaceListGetAttribute(cd, CO_ATTR_SHININESS), 40);
    EXPECT_EQ(cd->shininess->keys.size(), 1u);
    // The source goes first, so a face shared with the copy would already be freed when the next
    // line reads it.
    CoNodeDispose(&n);
    EXPECT_EQ(cd->faces[2]->noutlines, 1); // the copy's faces outlive the source

    float factors[3] = {2, 2, 2};
    // The list's scaling stays at 100 and is not doubled.
    CoNodeScaleAnimation(c, factors);
    EXPECT_EQ(ChGetCurrentValue(cd->scaling), 100);
}

TEST_F(FaceListTest, SceneFileBlockKeepsFacesAndAnimation) {
    CoNode* n = CoFaceListAllocate(db, "Faces");
    CoNodeAddChild(root, n);
    CoFaceListAddOneFace(n, Square(0, 1));
    CoFaceListAddOneFace(n, Square(3, 2));
    CoFaceListData* d = CoFaceListGet(n);
    CoFaceListSetLayer(d, 3);
    CoFaceListSetRenderScreenSubdiv(d, 1);
    CoFaceListSetAttribute(d, CO_ATTR_DIFFUSE + 1, 20, 1, 0);
    CoFaceListSetAttribute(d, CO_ATTR_DIFFUSE + 1, 60, 1, 10);
    // A list without faces must also survive the round trip, and its unset layer covers the other
    // end of the layer numbering.
    CoNode* e = CoFaceListAllocate(db, "Empty");
    CoNodeAddChild(root, e);

    testsupport::TempDir temp;
    const std::string file = temp.path().string() + "/f.nodes";
    ASSERT_EQ(CoNodeSaveFile(file.c_str(), root), 1);
    const std::string text = testsupport::ReadFile(file);
    // The file stores the layer plus one: 3 is written as 4, and -1, no layer, as 0.
    EXPECT_NE(text.find("Layer 4"), std::string::npos);
    EXPECT_NE(text.find("Layer 0"), std::string::npos);
    EXPECT_NE(text.find("ScreenSubdiv yes"), std::string::npos);
    EXPECT_NE(text.find("GeometryEnd"), std::string::npos);

    CoDatabase* other = CoDatabaseAllocate();
    // Set before the read, or the nodes would be created in the fixture's database.
    readInto = other;
    ASSERT_EQ(CoNodeReadFile(file.c_str(), other), 1) << ChTokenErrorText();
    CoNode* r = CoDatabaseGetRoot(other);
    ASSERT_EQ(CoNodeGetNumChildren(r), 2);
    CoFaceListData* rd = CoFaceListGet(CoNodeGetChild(r, 0));
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(rd->count, 2);
    EXPECT_EQ(rd->layer, 3);
    EXPECT_EQ(rd->renderScreenSubdiv, 1);
    // The keys were 20 at frame 0 and 60 at frame 10, so a 60 at frame 10 shows that the animation
    // came back.
    EXPECT_EQ(ChGetInterpolatedValue(ChVectorGetY(rd->diffuse), 10), 60);
    EXPECT_EQ(CoFaceListGet(CoNodeGetChild(r, 1))->layer, -1);
    const std::string second = temp.path().string() + "/g.nodes";
    ASSERT_EQ(CoNodeSaveFile(second.c_str(), r), 1);
    const std::string again = testsupport::ReadFile(second);
    // The text before the first "Group" is left out of the comparison; from there on, saving what
    // was read must give the same text character for character.
    EXPECT_EQ(again.substr(again.find("Group")), text.substr(text.find("Group")));
    CoDatabaseDispose(&other);

    // A broken second face, and a block without "GeometryEnd", fail the read; the faces read
    // before the failure stay in the list being read.
    const size_t second_face = text.find("Face", text.find("Face", text.find("Geometry")) + 4);
    // The search starts at "Geometry" to pass over the earlier "Face" in the node's type name, and
    // adding 4 steps past the first face found.
    ASSERT_NE(second_face, std::string::npos);
    // Each case cuts the good text at a chosen point. The last keeps the six characters of "Layer
    // " and drops the number, so the file ends where a value is due.
    struct Bad {
        const char* what;
        std::string text;
    } bads[] = {
        {"broken face", text.substr(0, second_face) + "Face { Curves x }\n"},
        {"no end", text.substr(0, text.find("GeometryEnd"))},
        {"bad layer", text.substr(0, text.find("Layer 4") + 6)},
    };
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.what);
        testsupport::WriteFile(file, b.text);
        // A new database for each case, so nothing left from one failed read reaches the next.
        // Disposing of it afterwards also covers the clean-up of a partly read list.
        other = CoDatabaseAllocate();
        readInto = other;
        EXPECT_EQ(CoNodeReadFile(file.c_str(), other), 0);
        CoDatabaseDispose(&other);
    }
}

} // namespace
