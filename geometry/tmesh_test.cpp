// Triangle meshes: the slot walk, plain drawing against the walk's triangles in GL's feedback
// mode (strips, swaps in either slot, NEW closing a strip), accurate drawing with shading off,
// outlines, and the text form with its refusals.
#include "geometry/tmesh.h"

#include "channel/token.h"
#include "geometry/geometrytest.h"
#include "geometry/gltest.h"
#include "geometry/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>

using geometrytest::FbPrim;
using geometrytest::Feedback;
using geometrytest::Stderr;

namespace {

using MeshTriangle = std::array<int, 3>;

// Vertices on a circle in window pixels, so every triangle is proper and positions name them.
TMeshRecord* MakeMesh(const std::vector<int>& descr) {
    TMeshRecord* m = geTMeshCreate(static_cast<int>(descr.size()), 0);
    m->nvertices = static_cast<int>(descr.size());
    int strips = 0;
    for (size_t i = 0; i < descr.size(); ++i) {
        m->descr[i] = descr[i];
        strips += descr[i] == GE_TMESH_NEW;
        double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(descr.size());
        m->vertices[i][0] = static_cast<float>(128 + 100 * std::cos(a));
        m->vertices[i][1] = static_cast<float>(128 + 100 * std::sin(a));
        m->vertices[i][2] = 0;
    }
    // A strip of k vertices gives k - 2 triangles, so each NEW takes two off the count: {N, C, C,
    // N, C, C} has 6 vertices in 2 strips and therefore 2 triangles.
    m->ntriangles = m->nvertices - 2 * strips;
    m->normal[2] = 1;
    return m;
}

std::vector<MeshTriangle> Walk(const TMeshRecord* m) {
    std::vector<MeshTriangle> out;
    geTMeshForEachTriangle(m, [&](int a, int b, int c) { out.push_back({a, b, c}); });
    return out;
}

// Forgets the order of a triangle's corners, which GL may report differently from the walk, but
// keeps repeats: a triangle drawn twice enters the multiset twice and no longer equals the walk's.
std::multiset<std::set<int>> Sets(const std::vector<MeshTriangle>& tris) {
    std::multiset<std::set<int>> out;
    for (const auto& t : tris)
        out.insert({t[0], t[1], t[2]});
    return out;
}

// The tolerance is far below the vertex spacing: the largest mesh drawn here, 18 vertices on a
// radius of 100, has neighbours about 35 pixels apart. A position that is no vertex gives -1, an
// index the walk never yields, so a stray corner fails the comparison instead of being dropped.
int IndexAt(const TMeshRecord* m, float x, float y) {
    for (int i = 0; i < m->nvertices; ++i)
        if (std::fabs(m->vertices[i][0] - x) < 0.01f && std::fabs(m->vertices[i][1] - y) < 0.01f)
            return i;
    return -1;
}

// A polygon that repeats a corner collapses to a set of fewer than three indices, which matches
// none of the walk's triangles.
std::multiset<std::set<int>> Drawn(const TMeshRecord* m, const std::vector<FbPrim>& prims) {
    std::multiset<std::set<int>> out;
    for (const FbPrim& p : prims) {
        if (p.token != GL_POLYGON_TOKEN) continue;
        std::set<int> s;
        for (const auto& v : p.v)
            s.insert(IndexAt(m, v.x, v.y));
        out.insert(s);
    }
    return out;
}

constexpr int N = GE_TMESH_NEW, S = GE_TMESH_SWAP, C = GE_TMESH_CONT;

TEST(TMeshWalk, StripsFansAndNew) {
    TMeshRecord* strip = MakeMesh({N, C, C, C, C});
    // Slots start as (0, 1). Vertex 2 completes 0 1 2 and replaces slot 0, vertex 3 completes 2 1
    // 3 and replaces slot 1, and vertex 4 completes 2 3 4.
    EXPECT_EQ(Walk(strip), (std::vector<MeshTriangle>{{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}));
    // A fan around vertex 1: a swap before every vertex after the third.
    TMeshRecord* fan = MakeMesh({N, C, C, S, S, S});
    // After vertex 2 the mark stands on slot 1. Each swap moves it back to slot 0 before the
    // vertex is stored, so vertex 1 stays in slot 1 throughout.
    EXPECT_EQ(Walk(fan), (std::vector<MeshTriangle>{{0, 1, 2}, {2, 1, 3}, {3, 1, 4}, {4, 1, 5}}));
    // NEW opens a strip whose first two vertices form no triangle.
    TMeshRecord* two = MakeMesh({N, C, C, N, C, C});
    EXPECT_EQ(Walk(two), (std::vector<MeshTriangle>{{0, 1, 2}, {3, 4, 5}}));
    geTMeshDispose(strip);
    geTMeshDispose(fan);
    geTMeshDispose(two);
}

class TMeshDraw : public ::testing::Test {
protected:
    // IndexAt compares feedback positions with the mesh's own coordinates, so one unit has to be
    // one pixel. Fill mode makes the triangles come back as polygon tokens, the kind Drawn counts.
    void SetUp() override {
        if (!gl_.ok()) GTEST_SKIP() << "no GL context on the test display";
        glDisable(GL_LIGHTING);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        geometrytest::GLContext::Ortho(256, 256);
    }
    geometrytest::GLContext gl_;
};

// Plain drawing sends exactly the walk's triangles, whichever slot a swap finds marked, across
// NEW strips and random mixes of swaps.
TEST_F(TMeshDraw, PlainDrawingGivesTheWalksTriangles) {
    std::vector<std::vector<int>> cases = {
        {N, C, C, C, C},          // one strip
        {N, C, C, S, S, S},       // fan, swaps with slot B marked
        {N, C, C, C, S, S, S},    // fan, first swap with slot A marked
        {N, C, C, S, C, S, C, S}, // swaps and plain vertices alternating
        {N, C, C, N, C, C, C},    // NEW closes the strip
    };
    std::mt19937 rng(113);
    for (int r = 0; r < 6; ++r) {
        std::vector<int> d{N, C};
        int n = 3 + static_cast<int>(rng() % 14);
        for (int i = 0; i < n; ++i) {
            unsigned k = rng() % 7;
            // A new strip uses up two of the n places, and i + 2 < n leaves at least one more
            // vertex after its opening pair. A zero drawn too near the end falls to the other
            // branch and becomes a swap.
            if (k == 0 && d.back() != N && i + 2 < n) {
                d.push_back(N);
                d.push_back(C);
                ++i;
            } else {
                d.push_back(k < 4 ? S : C);
            }
        }
        cases.push_back(d);
    }
    for (const auto& d : cases) {
        TMeshRecord* m = MakeMesh(d);
        auto prims = Feedback([&] { geTMeshRender(m, 0, 0, nullptr, 0); });
        EXPECT_EQ(Drawn(m, prims), Sets(Walk(m))) << "descriptors of " << d.size();
        // Drawn passes over anything that is not a polygon; this count also catches stray lines or
        // points.
        EXPECT_EQ(prims.size(), static_cast<size_t>(m->ntriangles));
        // With shading off the accurate drawing is the plain one.
        if (d.size() == 6) {
            EXPECT_EQ(Drawn(m, Feedback([&] { geTMeshRenderAccurate(m, 0, 0, nullptr, 0); })),
                      Drawn(m, prims));
        }
        geTMeshDispose(m);
    }
}

TEST_F(TMeshDraw, OutlineIsALoopPerTriangleAndMissingMaterialIsSaid) {
    TMeshRecord* m = MakeMesh({N, C, C, S, S});
    auto prims = Feedback([&] { geTMeshRenderOutline(m, nullptr, 0); });
    EXPECT_EQ(prims.size(), 9u); // three sides of three triangles
    // With shading on, the mesh needs a material list, and none is given, so the message is
    // expected. The drawing still runs inside Feedback.
    geTMeshUseShading(m, 1);
    EXPECT_EQ(Stderr([&] { Feedback([&] { geTMeshRenderOutline(m, nullptr, 0); }); }),
              "geTMesh: not enough materials\n");
    geTMeshDispose(m);
}

TEST_F(TMeshDraw, AccurateShadedDrawingCoversTheTriangles) {
    TMeshRecord* m = MakeMesh({N, C, C, S, S});
    geTMeshUseShading(m, 1);
    // An empty display list satisfies the material lookup without changing any GL state.
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    geRenderSetAccuracy(20); // a few pieces per triangle, well inside the feedback buffer
    double area = 0;
    auto prims = Feedback([&] { geTMeshRenderAccurate(m, 0, 0, &list, 1); });
    // Each primitive is measured as a fan around its first corner, so a piece with four corners
    // adds two triangles. The result does not depend on how the renderer subdivides; gaps lower
    // the sum and overlaps raise it.
    for (const FbPrim& p : prims)
        for (size_t k = 1; k + 1 < p.v.size(); ++k)
            area += std::fabs((p.v[k].x - p.v[0].x) * (p.v[k + 1].y - p.v[0].y) -
                              (p.v[k + 1].x - p.v[0].x) * (p.v[k].y - p.v[0].y)) /
                    2;
    double expected = 0;
    for (const auto& t : Walk(m)) {
        const float* a = m->vertices[t[0]];
        const float* b = m->vertices[t[1]];
        const float* c = m->vertices[t[2]];
        expected += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    }
    EXPECT_NEAR(area, expected, 1e-3 * expected);
    // The walk has three triangles, so more than three primitives shows that subdivision took
    // place.
    EXPECT_GT(prims.size(), 3u);
    glDeleteLists(list, 1);
    geTMeshDispose(m);
}

std::string Written(const TMeshRecord* m) {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    geTMeshWrite(f, m);
    // The stream has to be closed before text and size are read, because open_memstream settles
    // them only on a flush or close. The buffer then belongs to the caller, hence the free.
    fclose(f);
    std::string out(text, size);
    free(text);
    return out;
}

// Gives null both when the leading word is missing and when the reader refuses the block.
// Otherwise the caller owns the mesh.
TMeshRecord* ReadText(const std::string& text) {
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ChTokenBegin(f);
    TMeshRecord* m = nullptr;
    if (ChGetToken(f, "TriangleMesh")) m = geTMeshRead(f);
    fclose(f);
    return m;
}

TEST(TMeshText, RoundTripAndAlwaysBasicData) {
    TMeshRecord* m = MakeMesh({N, C, C, S, N, C, C});
    // This bit is set to show that it does not travel: the text names BASIC_DATA alone, and the
    // mesh read back has info 0.
    geTMeshAddInfo(m, USE_SINGLE_NORMAL);
    geTMeshSetMaterial(m, 3);
    std::string text = Written(m);
    EXPECT_NE(text.find("VertexInfo BASIC_DATA\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("TriangleMesh\nNumTriangles 3\nNumVertices 7\n", 0), 0u) << text;
    TMeshRecord* back = ReadText(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->info, 0);
    EXPECT_EQ(back->material, 3);
    EXPECT_EQ(Written(back), text);
    geTMeshDispose(back);
    // The triangle count alone decides: the seven vertices are still there, yet nothing is
    // written.
    m->ntriangles = 0;
    EXPECT_EQ(Written(m), "");
    geTMeshDispose(m);
}

TEST(TMeshText, BadBlocksAreRefused) {
    auto block = [](int ntri, int nvert, const std::string& body) {
        return "TriangleMesh\nNumTriangles " + std::to_string(ntri) + "\nNumVertices " +
               std::to_string(nvert) + "\nVertexInfo BASIC_DATA\nMaterial 0\nVertices\n" + body;
    };
    const std::string v = " 0 0 0\n";
    // A well-formed block comes first, to show that the text built here is accepted and that the
    // refusals below come from what each case changes.
    ASSERT_NE(ReadText(block(1, 3, "NEW" + v + "CONT" + v + "CONT" + v)), nullptr);
    // "NEW after NEW" keeps its count right, 5 vertices less 2 strips of 2 giving 1, so only the
    // order of the descriptors can refuse it.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"first not NEW", block(1, 3, "CONT" + v + "CONT" + v + "CONT" + v)},
        {"NEW last", block(0, 4, "NEW" + v + "CONT" + v + "CONT" + v + "NEW" + v)},
        {"NEW after NEW",
         block(1, 5, "NEW" + v + "NEW" + v + "CONT" + v + "CONT" + v + "CONT" + v)},
        {"count not vertices less strips", block(2, 3, "NEW" + v + "CONT" + v + "CONT" + v)},
        {"zero triangles", block(0, 3, "NEW" + v + "CONT" + v + "CONT" + v)},
        {"negative vertices", block(1, -3, "")},
        {"huge vertices", block(1, 1 << 30, "NEW" + v)},
        {"short list", block(1, 3, "NEW" + v + "CONT" + v)},
        {"not finite", block(1, 3, "NEW" + v + "CONT nan 0 0\nCONT" + v)},
        {"unknown descriptor", block(1, 3, "NEW" + v + "CONT" + v + "MAYBE" + v)},
    };
    for (const auto& [name, text] : bad) {
        TMeshRecord* m = ReadText(text);
        EXPECT_EQ(m, nullptr) << name;
        // In the expected case m is null here, so this also calls geTMeshDispose with null.
        geTMeshDispose(m);
    }
}

} // namespace
