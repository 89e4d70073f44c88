// The OBJ reader against tinyobjloader on every OBJ model Debian's assimp test models ship: the
// positions the faces use and the faces' area (concave faces split into pieces keep the whole
// face's area), and every polyhedron read writes, reads back and writes again byte-identical.
#include "channel/token.h"
#include "geometry/geometrytest.h"
#include "geometry/phedronio.h"
#include "geometry/wavefront.h"

#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Passed to tinyobjloader as its material folder as well; without this directory the test is
// skipped, not failed.
const char* kObjModels = "/usr/share/assimp/models/OBJ";

using Point = std::array<float, 3>;

// Half the length of the Newell vector: the area of a planar polygon.
double Area(const std::vector<Point>& corners) {
    // Each edge from a to b adds its share to the three components. For the unit square in z = 0,
    // taken counterclockwise from the origin, the edge from (1,1) to (0,1) adds (1-0)*(1+1) = 2 to
    // n[2] and the others add 0, so the area is 2/2 = 1.
    double n[3] = {0, 0, 0};
    for (size_t k = 0; k < corners.size(); ++k) {
        const Point& a = corners[k];
        // The modulo closes the outline from the last corner back to the first.
        const Point& b = corners[(k + 1) % corners.size()];
        n[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        n[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        n[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
    }
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
}

TEST(WavefrontCrossCheck, AgainstTinyObjLoader) {
    if (!std::filesystem::is_directory(kObjModels)) GTEST_SKIP() << "assimp-testmodels missing";
    int models = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kObjModels)) {
        if (entry.path().extension() != ".obj") continue;
        const std::string name = entry.path().string();
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        // The final false turns triangulation off, so faces keep the corner counts the file gives
        // them.
        bool loaded = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, name.c_str(),
                                       kObjModels, false);
        // Sets make the comparison independent of face order, numbering and repeated positions,
        // but the floats must match exactly.
        std::set<Point> theirPositions;
        double theirArea = 0;
        if (loaded)
            for (const auto& shape : shapes) {
                size_t at = 0;
                for (unsigned n : shape.mesh.num_face_vertices) {
                    std::vector<Point> corners;
                    for (unsigned k = 0; k < n; ++k) {
                        // The indices of all faces lie in one flat list, with at marking where the
                        // current face begins.
                        int v = shape.mesh.indices[at + k].vertex_index;
                        corners.push_back({attrib.vertices[3 * v], attrib.vertices[3 * v + 1],
                                           attrib.vertices[3 * v + 2]});
                    }
                    // Advances before the short-face test below; skipping a face without this
                    // would shift the corners of those after it.
                    at += n;
                    if (n < 3) continue;
                    theirPositions.insert(corners.begin(), corners.end());
                    theirArea += Area(corners);
                }
            }
        FILE* file = fopen(name.c_str(), "r");
        ASSERT_NE(file, nullptr) << name;
        int count = 0;
        PHedronRecord** list = nullptr;
        geometrytest::Stderr([&] { list = gePHedronReadWavefront(file, &count); });
        fclose(file);
        std::set<Point> ourPositions;
        double ourArea = 0;
        // A refused file leaves count at 0 and list null, so this loop does nothing and the free
        // below is harmless.
        for (int i = 0; i < count; ++i) {
            PHedronRecord* p = list[i];
            for (int j = 0; j < p->npolygons; ++j) {
                const PolygonRecord* pg = p->polygons[j];
                std::vector<Point> corners;
                for (int k = 0; k < pg->nvert; ++k) {
                    const float* v = p->vertices[pg->vi[k]];
                    corners.push_back({v[0], v[1], v[2]});
                }
                ourPositions.insert(corners.begin(), corners.end());
                ourArea += Area(corners);
            }
            std::string text = geometrytest::Written(p);
            // fmemopen takes a writable buffer, so the stream gets a copy and text stays as the
            // reference.
            std::string copy = text;
            FILE* in = fmemopen(copy.data(), copy.size(), "r");
            ChTokenBegin(in);
            PHedronRecord* back = gePHedronRead(in);
            fclose(in);
            ASSERT_NE(back, nullptr) << name;
            EXPECT_EQ(geometrytest::Written(back), text) << name;
            gePHedronDispose(back);
            gePHedronDispose(p);
        }
        free(list);
        // A model tinyobjloader cannot load has still gone through the write and read checks
        // above; it is just not compared or counted.
        if (!loaded) continue;
        ++models;
        if (entry.path().filename() == "box_longline.obj") {
            // tinyobjloader stops taking faces after the line of thousands of corners; this
            // reader reads the line whole and the five faces after it.
            EXPECT_EQ(ourPositions.size(), 8u) << name;
            EXPECT_LT(theirPositions.size(), 8u) << "the reference now reads the file whole";
            continue;
        }
        EXPECT_EQ(ourPositions, theirPositions) << name;
        // The tolerance is relative: an area of 24 allows 0.0024. The floor of 1e-6 keeps it above
        // zero for models without area.
        EXPECT_NEAR(ourArea, theirArea, 1e-4 * std::max(theirArea, 1e-6)) << name;
    }
    // Keeps the test from passing on a directory with hardly any models to compare.
    EXPECT_GT(models, 10);
}

} // namespace
