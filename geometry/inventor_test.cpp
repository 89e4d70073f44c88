// Open Inventor import on small scene files: transforms, shared coordinates, each shape type's
// faces, node kits, shapes without coordinates, and the faces and shapes a bad file loses.
#include "geometry/geometrytest.h"
#include "geometry/inventor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using geometrytest::Stderr;

namespace {

// Owns the polyhedra one read gave and disposes them when it leaves scope, also when a failed
// ASSERT returns early from the test. Copying is deleted because two scenes holding the same
// pointers would dispose each record twice.
struct Scene {
    std::vector<PHedronRecord*> list;
    std::string messages;
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() {
        for (PHedronRecord* p : list)
            gePHedronDispose(p);
    }
    // Goes through at(), so an index past the list throws and fails the test instead of reading
    // beyond the vector.
    PHedronRecord* operator[](size_t i) const { return list.at(i); }
    size_t size() const { return list.size(); }
};

// Wraps the body in the header line that marks an ASCII Inventor file and reads it back through a
// temporary file. What goes to the standard error meanwhile ends up in scene.messages, so a
// failing check can print it.
void ReadScene(const std::string& body, Scene& scene) {
    std::string text = "#Inventor V2.1 ascii\n\n" + body + "\n";
    FILE* file = tmpfile();
    fwrite(text.data(), 1, text.size(), file);
    // Writing left the position at the end of the file; without going back to the start the reader
    // would find nothing.
    rewind(file);
    // Starts at a value the reader must overwrite, so that the check for 0 below fails if a read
    // without result leaves the count alone.
    int count = -1;
    PHedronRecord** array = nullptr;
    scene.messages = Stderr([&] { array = gePHedronReadInventor(file, &count); });
    fclose(file);
    if (!array) {
        EXPECT_EQ(count, 0);
        return;
    }
    // The record pointers move into the scene, which disposes them later; only the array that
    // carried them is freed here.
    scene.list.assign(array, array + count);
    free(array);
}

// Copies the vertex indices of each polygon in stored order, so a comparison also catches a face
// whose corners start elsewhere or run the other way round.
std::vector<std::vector<int32_t>> Faces(const PHedronRecord* p) {
    std::vector<std::vector<int32_t>> out;
    for (int j = 0; j < p->npolygons; ++j)
        out.emplace_back(p->polygons[j]->vi, p->polygons[j]->vi + p->polygons[j]->nvert);
    return out;
}

using F = std::vector<std::vector<int32_t>>;

// A unit square in the plane z = 0, its corners 0 to 3 listed counterclockwise seen from +z.
const char* kSquare = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }";

// Point 2 is (1, 1, 0): scaled first it becomes (2, 2, 0), then moved (12, 22, 30). The opposite
// order would give (22, 42, 60), so the test fixes the order as well as the values.
TEST(Inventor, TransformAppliesToThePoints) {
    Scene s;
    ReadScene(std::string("Separator { Translation { translation 10 20 30 } Scale { scaleFactor "
                          "2 2 2 } ") +
                  kSquare + " FaceSet { numVertices 4 } }",
              s);
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0]->nvertices, 4);
    EXPECT_EQ(
        (std::array<float, 3>{s[0]->vertices[2][0], s[0]->vertices[2][1], s[0]->vertices[2][2]}),
        (std::array<float, 3>{12, 22, 30}));
    EXPECT_EQ(Faces(s[0]), (F{{0, 1, 2, 3}}));
}

// In the expected faces, {} stands for no polyhedron at all and {{}} for one polyhedron without
// faces. Every second triangle of a strip has its corners turned round to keep the winding: points
// 1, 2, 3 come out as 3, 2, 1. An indexed face set drops a last face not closed by -1, whereas an
// indexed strip set keeps its last strip.
TEST(Inventor, ShapesAndTheirFaces) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<F> faces; // per polyhedron
    } cases[] = {
        {"two face sets share the coordinates",
         std::string("Separator { ") + kSquare +
             " FaceSet { numVertices 3 } FaceSet { numVertices 3 } }",
         {{{0, 1, 2}}, {{0, 1, 2}}}},
        {"first count -1 takes every coordinate",
         std::string("Separator { ") + kSquare + " FaceSet { numVertices -1 } }",
         {{{0, 1, 2, 3}}}},
        {"indexed face set without the last -1",
         std::string("Separator { ") + kSquare +
             " IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3 ] } }",
         {{{0, 1, 2}}}},
        {"strip of five",
         "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 0 2 0 ] } "
         "TriangleStripSet { numVertices 5 } }",
         {{{0, 1, 2}, {3, 2, 1}, {2, 3, 4}}}},
        {"indexed strips",
         "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] } "
         "IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3, -1, 2, 1, 0 ] } }",
         {{{0, 1, 2}, {3, 2, 1}, {2, 1, 0}}}},
        {"quad mesh 3 x 4",
         "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 2 0 0, 3 0 0, 0 1 0, 1 1 0, 2 1 0, "
         "3 1 0, 0 2 0, 1 2 0, 2 2 0, 3 2 0 ] } QuadMesh { verticesPerColumn 3 verticesPerRow 4 "
         "} }",
         {{{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {4, 5, 9, 8}, {5, 6, 10, 9}, {6, 7, 11, 10}}}},
        {"face set inside a node kit",
         std::string("ShapeKit { coordinate3 ") + kSquare + " shape FaceSet { numVertices 4 } }",
         {{{0, 1, 2, 3}}}},
        {"no coordinates", "Separator { FaceSet { numVertices 3 } }", {}},
        {"other shapes", std::string("Separator { ") + kSquare + " Cube { } LineSet { } }", {}},
        // What a bad file loses.
        {"-1 past the first entry",
         std::string("Separator { ") + kSquare + " FaceSet { numVertices [ 3, -1 ] } }",
         {{{0, 1, 2}}}},
        {"face set past the coordinates",
         std::string("Separator { ") + kSquare + " FaceSet { numVertices [ 3, 3 ] } }",
         {{{0, 1, 2}}}},
        {"index past the coordinates",
         std::string("Separator { ") + kSquare +
             " IndexedFaceSet { coordIndex [ 0, 1, 9, -1, 0, 2, 3, -1 ] } }",
         {{{0, 1, 2}}}}, // the point left unused is dropped
        {"negative index",
         std::string("Separator { ") + kSquare +
             " IndexedFaceSet { coordIndex [ 0, 1, -3, -1, 0, 2, 3, -1 ] } }",
         {{{0, 1, 2}}}},
        {"strip past the coordinates",
         std::string("Separator { ") + kSquare + " TriangleStripSet { numVertices [ 3, 3 ] } }",
         {{{0, 1, 2}}}},
        {"strip start past the coordinates",
         std::string("Separator { ") + kSquare +
             " TriangleStripSet { startIndex 3 numVertices 3 } }",
         {{}}},
        {"quad mesh past the coordinates",
         std::string("Separator { ") + kSquare +
             " QuadMesh { verticesPerColumn 3 verticesPerRow 3 } }",
         {{}}},
    };
    for (const Case& c : cases) {
        Scene s;
        ReadScene(c.body, s);
        // Stops the test on a different count, because the loop below indexes c.faces with
        // positions of s.
        ASSERT_EQ(s.size(), c.faces.size()) << c.name << s.messages;
        for (size_t i = 0; i < s.size(); ++i)
            EXPECT_EQ(Faces(s[i]), c.faces[i]) << c.name << " " << i;
    }
}

// Shapes sharing one coordinate list keep only the points their faces use, so that each one's
// bounds (and the fit of an import) are those of what it draws.
TEST(Inventor, ShapesKeepOnlyThePointsTheirFacesUse) {
    Scene s;
    ReadScene("Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 50 50 50, 51 50 50, "
              "50 51 50, -90 0 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } "
              "IndexedFaceSet { coordIndex [ 3, 4, 5, -1 ] } }",
              s);
    ASSERT_EQ(s.size(), 2u) << s.messages;
    // Indexed by shape, then lowest and highest corner, then axis. The point at x = -90 belongs to
    // neither shape, so it would show up in the lowest corner if it were kept.
    const float expected[2][2][3] = {{{0, 0, 0}, {1, 1, 0}}, {{50, 50, 50}, {51, 51, 50}}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s[i]->nvertices, 3) << i;
        EXPECT_EQ(Faces(s[i]), F({{0, 1, 2}})) << i;
        float lo[3], hi[3];
        ASSERT_TRUE(gePHedronBoundingBox(s[i], lo, hi));
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(lo[c], expected[i][0][c]) << i << " axis " << c;
            EXPECT_EQ(hi[c], expected[i][1][c]) << i << " axis " << c;
        }
    }
}

// The quarter turn about z takes the normal (1, 0, 0) to (0, 1, 0), hence the check on component
// 1. In the third shape normals 0, 1 and 3 are in use and become 0, 1 and 2, so the indices 0, 3,
// 1 turn into 0, 2, 1. Normals 1 and 3 have equal values but stay separate entries.
TEST(Inventor, NormalsInEffect) {
    Scene s;
    ReadScene(std::string("Separator { RotationXYZ { axis Z angle 1.5707963 } ") + kSquare +
                  " Normal { vector [ 1 0 0, 0 0 1, 0 0 1, 0 0 1 ] } FaceSet { numVertices 4 }"
                  " IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] normalIndex [ 0, 0, 9, -1 ] } "
                  " IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] normalIndex [ 0, 3, 1, -1 ] } }",
              s);
    ASSERT_EQ(s.size(), 3u);
    ASSERT_EQ(s[0]->npolygons, 1);
    EXPECT_EQ(s[0]->polygons[0]->hasNormals, 1);
    EXPECT_EQ(s[0]->nvnormals, 4);
    EXPECT_NEAR(s[0]->vnormals[0][1], 1, 1e-6); // turned as a direction with the shape
    ASSERT_EQ(s[1]->npolygons, 1); // normal index 9 names no normal: the face keeps no normals
    EXPECT_EQ(s[1]->polygons[0]->hasNormals, 0);
    ASSERT_EQ(s[2]->npolygons, 1);
    EXPECT_EQ((std::vector<int32_t>(s[2]->polygons[0]->ni, s[2]->polygons[0]->ni + 3)),
              (std::vector<int32_t>{0, 2, 1})); // normals 0, 3 and 1, the unused one dropped
    EXPECT_EQ(s[2]->nvnormals, 3);
}

// Three ways to get nothing: a coordinate list that breaks off, a header with no node after it,
// and a null file. The last starts with a count of 3 to show that the reader sets it to 0.
TEST(Inventor, UnreadableFiles) {
    Scene bad;
    ReadScene("Separator { Coordinate3 { point [ 0 0 0 ", bad);
    EXPECT_EQ(bad.size(), 0u);
    Scene notInventor;
    ReadScene("", notInventor);
    EXPECT_EQ(notInventor.size(), 0u);
    int count = 3;
    EXPECT_EQ(gePHedronReadInventor(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
}

} // namespace
