// Polyhedra lists without a display: replacing the list, scaling the animation into the
// geometry, deep copies, and scene files round-tripping imported OBJ models.
#include "coPHedraList.h"

#include "coFaceList.h"
#include "coNodeIO.h"
#include "coNodeTestSupport.h"
#include "coTextureNode.h"

#include "channel/channel.h"
#include "channel/token.h"
#include "geometry/geometrytest.h"
#include "geometry/phedron.h"
#include "geometry/wavefront.h"
#include "testsupport/testsupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The factories below take no argument and capture nothing, so they learn the target database from
// this global. It has to be set before each read into another database.
CoDatabase* phReadInto = nullptr;

// Registers the polyhedra-list reader and writer for each test. The base set-up runs first because
// db is used straight after it.
struct PHListTest : cotest::SceneTest {
    void SetUp() override {
        cotest::SceneTest::SetUp();
        phReadInto = db;
        CoNodeIOAddMethod(
            "PHedraList", [](CoNode* n) { return int(CoPHListGet(n) != nullptr); },
            [] { return CoPHListAllocate(phReadInto, ""); });
    }
    void TearDown() override {
        // Also withdraws the two kinds that only the last test registers, so no factory outlives
        // the test that needs it.
        for (const char* k : {"PHedraList", "FaceList", "Texture"})
            CoNodeIOAddMethod(k, nullptr, nullptr);
        cotest::SceneTest::TearDown();
    }
};

// The polyhedra of an OBJ model of the Debian test models, or none when it is not installed.
std::vector<PHedronRecord*> Model(const char* name) {
    const std::string path = std::string("/usr/share/assimp/models/OBJ/") + name;
    FILE* f = std::fopen(path.c_str(), "r");
    // An empty result is the signal on which the calling test skips itself.
    if (!f) return {};
    int count = 0;
    PHedronRecord** list = gePHedronReadWavefront(f, &count);
    std::fclose(f);
    // Only the pointers are copied. The array is freed afterwards, while the polyhedra live on
    // until a list takes them.
    std::vector<PHedronRecord*> v(list, list + count);
    std::free(list);
    return v;
}

// Covers scaling, copying and replacing on one list, in that order, because the later checks
// depend on the copy having been made before the original's polyhedra are disposed.
TEST_F(PHListTest, ScalingTheAnimationScalesTheGeometry) {
    CoNode* n = CoPHListAllocate(db, "Cubes");
    CoPHListData* d = CoPHListGet(n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(CoPHListGetAttribute(d, CO_ATTR_PIXEL_ACCURACY), 5);
    EXPECT_EQ(CoPHListAddOnePolyhedron(n, geometrytest::Cube(1)), 1);
    EXPECT_EQ(CoPHListAddOnePolyhedron(n, geometrytest::Cube(3)), 1);
    float factors[3] = {2, 1, 1};
    CoNodeScaleAnimation(n, factors);
    CoNodeScaleAnimation(n, factors);
    float min[3], max[3];
    gePHedronListBoundingBox(d->polyhedra, d->count, min, max);
    // The larger cube, edge 3, sets the maximum: 3 * 2 * 2 = 12 along x after two scalings, and
    // still 3 along y and z, where the factor is 1.
    EXPECT_EQ(max[0], 12);
    EXPECT_EQ(max[1], 3);
    EXPECT_EQ(max[2], 3);
    EXPECT_EQ(ChGetCurrentValue(d->scaling), 100); // nothing keyed or scaled in the channels

    CoNode* c = CoNodeCopy(n);
    CoPHListData* cd = CoPHListGet(c);
    ASSERT_NE(cd, nullptr);
    ASSERT_EQ(cd->count, 2);
    // Different pointers show that the copy holds its own records, not shared ones.
    EXPECT_NE(cd->polyhedra[0], d->polyhedra[0]);

    // Replacing with nothing leaves an empty list.
    EXPECT_EQ(CoPHListSetListPolyhedra(n, nullptr, 0), 1);
    EXPECT_EQ(d->count, 0);
    PHedronRecord* two[2] = {geometrytest::Cube(), geometrytest::Cube()};
    EXPECT_EQ(CoPHListSetListPolyhedra(n, two, 2), 1);
    EXPECT_EQ(d->count, 2);
    // The root is not a polyhedra list, so the call is refused before anything is disposed or
    // taken. That matters here, as both cubes already belong to n.
    EXPECT_EQ(CoPHListSetListPolyhedra(root, two, 2), 0);
    // The original's polyhedra have been disposed by now, so reading this one proves that the copy
    // does not depend on them.
    EXPECT_EQ(cd->polyhedra[1]->nvertices, 8); // the copy kept its own
}

// Saves a list nested under another, reads it into a second database and compares, then saves that
// again and compares the text. The nesting checks that children survive along with the geometry.
TEST_F(PHListTest, ImportedModelsRoundTripThroughTheSceneFile) {
    std::vector<PHedronRecord*> box = Model("box.obj"), spider = Model("spider.obj");
    if (box.empty() || spider.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    CoNode* a = CoPHListAllocate(db, "Box");
    CoNode* b = CoPHListAllocate(db, "Spider");
    CoNodeAddChild(root, a);
    CoNodeAddChild(a, b);
    CoPHListAddListPolyhedra(a, box.data(), int(box.size()));
    CoPHListAddListPolyhedra(b, spider.data(), int(spider.size()));
    CoPHListSetLayer(CoPHListGet(b), 2);
    // Sets a key at frame 4 instead of a plain value, so the round trip covers a keyed channel
    // too.
    CoPHListSetAttribute(CoPHListGet(b), CO_ATTR_TRANSPARENCY, 30, 1, 4);

    testsupport::TempDir temp;
    const std::string file = temp.path().string() + "/p.nodes";
    ASSERT_EQ(CoNodeSaveFile(file.c_str(), root), 1);
    const std::string text = testsupport::ReadFile(file);
    CoDatabase* other = CoDatabaseAllocate();
    phReadInto = other;
    ASSERT_EQ(CoNodeReadFile(file.c_str(), other), 1) << ChTokenErrorText();
    CoNode* ra = CoNodeGetChild(CoDatabaseGetRoot(other), 0);
    CoNode* rb = CoNodeGetChild(ra, 0);
    ASSERT_TRUE(CoPHListGet(ra) && CoPHListGet(rb));
    ASSERT_EQ(CoPHListGet(rb)->count, int(spider.size()));
    EXPECT_EQ(CoPHListGet(ra)->count, int(box.size()));
    for (size_t i = 0; i < spider.size(); ++i) {
        // The vectors still point at the polyhedra now owned by a and b, so they serve as the
        // originals for the comparison.
        EXPECT_EQ(CoPHListGet(rb)->polyhedra[i]->nvertices, spider[i]->nvertices) << i;
        EXPECT_EQ(CoPHListGet(rb)->polyhedra[i]->npolygons, spider[i]->npolygons) << i;
    }
    EXPECT_EQ(CoPHListGetLayer(CoPHListGet(rb)), 2);
    EXPECT_EQ(CoPHListGetAttribute(CoPHListGet(rb), CO_ATTR_TRANSPARENCY), 30);
    const std::string again = temp.path().string() + "/q.nodes";
    ASSERT_EQ(CoNodeSaveFile(again.c_str(), CoDatabaseGetRoot(other)), 1);
    const std::string second = testsupport::ReadFile(again);
    // Compares from the first "Group" on, which leaves whatever precedes the node tree out of the
    // check.
    EXPECT_EQ(second.substr(second.find("Group")), text.substr(text.find("Group")));
    CoDatabaseDispose(&other);

    // A polyhedron block cut short fails the read.
    const size_t at = text.find("Polyhedron", text.find("Polyhedron") + 10);
    // The search starts 10 characters, the length of the word, past the first "Polyhedron" and so
    // finds the second. Keeping 40 characters from there ends the file soon after that block
    // begins.
    testsupport::WriteFile(file, text.substr(0, at + 40));
    other = CoDatabaseAllocate();
    // The database used before has been disposed, so the global must point at the new one before
    // the factories run.
    phReadInto = other;
    EXPECT_EQ(CoNodeReadFile(file.c_str(), other), 0);
    CoDatabaseDispose(&other);
}

// Reads a fixed file holding a polyhedra list with a texture below it and a face list beside it.
// The two extra kinds are registered first so that the reader can create their nodes.
TEST_F(PHListTest, HandWrittenSceneOfEveryGeometryNodeReads) {
    CoNodeIOAddMethod(
        "FaceList", [](CoNode* n) { return int(CoFaceListGet(n) != nullptr); },
        [] { return CoFaceListAllocate(phReadInto, ""); });
    CoNodeIOAddMethod(
        "Texture", [](CoNode* n) { return int(CoTextureGet(n) != nullptr); },
        [] { return CoTextureAllocate(phReadInto, ""); });
    const auto file = testsupport::SourceDir() / "scene/fuzz/geometry_lists.nodes";
    ASSERT_EQ(CoNodeReadFile(file.c_str(), db), 1) << ChTokenErrorText();
    ASSERT_EQ(CoNodeGetNumChildren(root), 2);
    CoNode* cube = CoNodeGetChild(root, 0);
    ASSERT_NE(CoPHListGet(cube), nullptr);
    EXPECT_EQ(CoPHListGet(cube)->count, 1);
    EXPECT_EQ(CoPHListGet(cube)->renderScreenSubdiv, 1);
    // The texture is the cube's child, so this checks the nesting as well as the mapping type.
    EXPECT_EQ(CoTextureGetCtype(CoTextureGet(CoNodeGetChild(cube, 0))), CO_TEXTURE_CYLINDER);
    CoFaceListData* faces = CoFaceListGet(CoNodeGetChild(root, 1));
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->count, 1);
    EXPECT_EQ(faces->layer, 0);
}

} // namespace
