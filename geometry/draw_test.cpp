// Drawing polyhedra and the accurate renderer, checked in GL's feedback mode on the test run's
// private X server: primitives, window positions, texture coordinates, and normals through the
// lit colour of three coloured lights (red along x, green along y, blue along z).
#include "geometry/draw.h"
#include "geometry/edges.h"
#include "geometry/geometrytest.h"
#include "geometry/gltest.h"
#include "geometry/phedronio.h"
#include "geometry/render.h"

#include "channel/token.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using geometrytest::FbPrim;
using geometrytest::FbVertex;
using geometrytest::Feedback;
using geometrytest::Stderr;
using geometrytest::Stdout;

namespace {

class Draw : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl_.ok()) GTEST_SKIP() << "no GL context on the test display";
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor4f(1, 1, 1, 1);
        geometrytest::GLContext::Ortho(256, 256);
    }
    void TearDown() override {
        for (GLuint l : lists_)
            glDeleteLists(l, 1);
        gePHedronShowVertexNormals(0);
        geRenderSetAccuracy(1);
    }

    // Red, green and blue lights along x, y and z, a white material: the lit colour of a unit
    // normal n is (max(n.x, 0), max(n.y, 0), max(n.z, 0)).
    static void AxisLights() {
        glEnable(GL_LIGHTING);
        const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        for (int i = 0; i < 3; ++i) {
            float pos[4] = {0, 0, 0, 0}, colour[4] = {0, 0, 0, 1};
            pos[i] = 1;
            colour[i] = 1;
            GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
            glEnable(light);
            glLightfv(light, GL_POSITION, pos);
            glLightfv(light, GL_DIFFUSE, colour);
            glLightfv(light, GL_AMBIENT, black);
            glLightfv(light, GL_SPECULAR, black);
        }
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    }

    // Material m: diffuse (m / 10, 0, 0), seen under one white light along z on a face
    // turned to it.
    const GLuint* Materials(int count) {
        for (int m = 0; m < count; ++m) {
            GLuint l = glGenLists(1);
            glNewList(l, GL_COMPILE);
            float d[4] = {m / 10.f, 0, 0, 1};
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, d);
            glEndList();
            lists_.push_back(l);
        }
        return lists_.data();
    }
    static void WhiteLightAlongZ() {
        AxisLights();
        const float white[4] = {1, 1, 1, 1};
        glLightfv(GL_LIGHT2, GL_DIFFUSE, white);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHT1);
    }

    geometrytest::GLContext gl_;
    std::vector<GLuint> lists_;
};

// Squares side by side in z = 0 (10 units each), facing +z.
PHedronRecord* Squares(int count, float size = 10) {
    PHedronRecord* p = gePHedronBeginNew();
    for (int i = 0; i < count; ++i) {
        float x = 20.f * i;
        geVec3 v[4] = {{x, 0, 0}, {x + size, 0, 0}, {x + size, size, 0}, {x, size, 0}};
        int first = gePHedronAddVertices(p, 4, v);
        int32_t q[4] = {first, first + 1, first + 2, first + 3};
        gePHedronIndexAddPolygon(p, 4, q, nullptr, nullptr, -1, -1);
    }
    gePHedronEndNew(p);
    return p;
}

bool Near(const FbVertex& v, float x, float y, float tol = 0.01f) {
    return std::fabs(v.x - x) < tol && std::fabs(v.y - y) < tol;
}

size_t Count(const std::vector<FbPrim>& prims, GLenum token) {
    size_t n = 0;
    for (const FbPrim& p : prims)
        n += p.token == token;
    return n;
}

TEST_F(Draw, ShadingOffSendsNoNormalAndNoMaterial) {
    AxisLights();
    PHedronRecord* p = Squares(2);
    int32_t m[2] = {1, 2};
    gePHedronSetSubMaterials(p, m);
    const GLuint* lists = Materials(3);
    glNormal3f(0.6f, 0.8f, 0);
    auto prims = Feedback([&] { gePHedronRender(p, 0, 0, 0, lists, 3); });
    ASSERT_EQ(Count(prims, GL_POLYGON_TOKEN), 4u); // two squares, two triangles each
    for (const FbPrim& prim : prims)
        for (const FbVertex& v : prim.v) {
            EXPECT_NEAR(v.rgba[0], 0.6f, 0.01f); // lit by the normal set before
            EXPECT_NEAR(v.rgba[1], 0.8f, 0.01f);
            EXPECT_NEAR(v.rgba[2], 0, 0.01f);
        }
    float diffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[0], 1) << "no material list was called";
    // Normals wanted: the face normal goes out, still without a material.
    prims = Feedback([&] { gePHedronRender(p, 0, 0, 1, lists, 3); });
    EXPECT_NEAR(prims[0].v[0].rgba[2], 1, 0.01f);
    EXPECT_NEAR(prims[0].v[0].rgba[1], 0, 0.01f);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[0], 1);
    gePHedronDispose(p);
}

TEST_F(Draw, OwnMaterialsZeroAndMinusOneTakeTheSingleMaterial) {
    WhiteLightAlongZ();
    PHedronRecord* p = Squares(4);
    int32_t m[4] = {0, -1, 3, 3};
    gePHedronSetSubMaterials(p, m);
    p->singleMaterial = 2;
    gePHedronUseShading(p, 1);
    const GLuint* lists = Materials(4);
    std::vector<FbPrim> prims = Feedback([&] { gePHedronRender(p, 0, 0, 0, lists, 4); });
    ASSERT_EQ(prims.size(), 8u);
    const float expect[4] = {0.2f, 0.2f, 0.3f, 0.3f};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(prims[i].v[0].rgba[0], expect[i / 2], 0.01f) << i;
    // A material equal to the list count has no list: said once for two polygons in a row.
    int32_t beyond[4] = {4, 4, 1, 1};
    gePHedronSetSubMaterials(p, beyond);
    EXPECT_EQ(Stderr([&] { Feedback([&] { gePHedronRender(p, 0, 0, 0, lists, 4); }); }),
              "gePHedron: not enough materials\n");
    gePHedronDispose(p);
}

TEST_F(Draw, GeneratedCoordinatesWithoutTheListAreNotSent) {
    PHedronRecord* p = Squares(1);
    glTexCoord2f(0.25f, 0.75f);
    auto prims = Feedback([&] { gePHedronRender(p, 1, 1, 0, nullptr, 0); });
    for (const FbPrim& prim : prims)
        for (const FbVertex& v : prim.v) {
            EXPECT_FLOAT_EQ(v.st[0], 0.25f);
            EXPECT_FLOAT_EQ(v.st[1], 0.75f);
        }
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    glEnable(GL_TEXTURE_GEN_S); // the caller's own setting is left alone
    Feedback([&] { gePHedronRender(p, 1, 1, 0, nullptr, 0); });
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    glDisable(GL_TEXTURE_GEN_S);
    // With generated coordinates, each vertex takes its own.
    p->genUvs = static_cast<geVec2*>(calloc(4, sizeof(geVec2)));
    p->ngenUvs = 4;
    for (int k = 0; k < 4; ++k)
        p->genUvs[k][0] = 0.1f * static_cast<float>(k);
    prims = Feedback([&] { gePHedronRender(p, 1, 1, 0, nullptr, 0); });
    std::set<int> seen;
    for (const FbPrim& prim : prims)
        for (const FbVertex& v : prim.v)
            seen.insert(static_cast<int>(std::lround(v.st[0] * 10)));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
    gePHedronDispose(p);
}

TEST_F(Draw, GenerationIsSwitchedForPolygonsWithoutCoordinatesAndOffAfterEveryCall) {
    PHedronRecord* p = Squares(2);
    geVec2 uv[4] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    gePHedronBeginEdit(p);
    int first = gePHedronAddVertexUvs(p, 4, uv);
    PolygonRecord* second = p->polygons[1];
    gePolygonCreateUvlist(second);
    for (int k = 0; k < 4; ++k)
        second->uvi[k] = first + k;
    gePHedronEndEdit(p);
    // The caller's generation: s = x / 100, t = y / 100.
    const float sPlane[4] = {0.01f, 0, 0, 0}, tPlane[4] = {0, 0.01f, 0, 0};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, sPlane);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, tPlane);
    // Generated coordinates reach the rasteriser only for a unit that textures.
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char texel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glEnable(GL_TEXTURE_2D);
    for (int accurate : {0, 1}) {
        gePHedronUseShading(p, accurate);
        gePHedronSetNormalUsage(p, USE_VERTEX_NORMALS);
        geRenderSetAccuracy(1000);
        auto prims = Feedback([&] {
            if (accurate)
                gePHedronRenderAccurate(p, 1, 0, 0, nullptr, 0);
            else
                gePHedronRender(p, 1, 0, 0, nullptr, 0);
        });
        ASSERT_FALSE(prims.empty());
        for (const FbPrim& prim : prims)
            for (const FbVertex& v : prim.v) {
                if (v.x < 15) { // first square: generated from its position
                    EXPECT_NEAR(v.st[0], v.x / 100, 1e-4) << accurate;
                } else {
                    EXPECT_NEAR(v.st[0], 0.5f, 1e-4) << accurate;
                }
            }
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S)) << accurate;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T)) << accurate;
    }
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
    gePHedronDispose(p);
}

PHedronRecord* ReadBlock(const std::string& text) {
    std::string copy = text;
    FILE* in = fmemopen(copy.data(), copy.size(), "r");
    ChTokenBegin(in);
    PHedronRecord* p = gePHedronRead(in);
    fclose(in);
    return p;
}

TEST_F(Draw, AccurateConvexPentagonIsAFanAndAConcaveOneAPolygon) {
    AxisLights();
    geRenderSetAccuracy(1000); // nothing is split
    // A convex pentagon, finished (concave 0) and a concave one read as it was stored
    // (concave 1, never finished, so never split).
    const char* text = "NumPolygons 2\nNumVertices 10\nInfo BASIC_DATA&USE_VERTEX_NORMALS\n"
                       "Vertices\n10 10 0\n50 10 0\n60 40 0\n30 60 0\n0 40 0\n"
                       "100 10 0\n150 10 0\n150 60 0\n125 20 0\n100 60 0\n"
                       "Polygons\nPgn N 5 Vi 0 1 2 3 4 Par -1 0 End\n"
                       "Pgn N 5 Vi 5 6 7 8 9 Par -1 1 End\nPolyhedronEnd\n";
    PHedronRecord* p = ReadBlock(text);
    ASSERT_NE(p, nullptr);
    gePHedronUseShading(p, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); // a line per drawn side, a reset per primitive
    auto prims = Feedback([&] { gePHedronRenderAccurate(p, 0, 0, 0, nullptr, 0); });
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    std::vector<FbPrim> left, right;
    for (const FbPrim& prim : prims)
        (prim.v[0].x < 80 ? left : right).push_back(prim);
    EXPECT_EQ(Count(left, GL_LINE_RESET_TOKEN), 5u) << "five triangles";
    EXPECT_EQ(left.size(), 15u);
    bool centre = false;
    for (const FbPrim& prim : left)
        for (const FbVertex& v : prim.v)
            centre = centre || Near(v, 30, 32);
    EXPECT_TRUE(centre) << "the fan turns about the outline's mean";
    EXPECT_EQ(Count(right, GL_LINE_RESET_TOKEN), 1u) << "one polygon";
    EXPECT_EQ(right.size(), 5u);
    // Vertex normals went out with each vertex: flat faces lit by the blue light alone.
    prims = Feedback([&] { gePHedronRenderAccurate(p, 0, 0, 0, nullptr, 0); });
    for (const FbPrim& prim : prims)
        for (const FbVertex& v : prim.v)
            EXPECT_NEAR(v.rgba[2], 1, 0.01f);
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE)) << "switched off again at the end";
    gePHedronDispose(p);
}

TEST_F(Draw, VertexNormalsOfACubeAsTwentyFourWhiteSegments) {
    PHedronRecord* p = geometrytest::Cube(50);
    gePHedronSetSmoothAngle(p, GE_DEFAULT_SMOOTH_ANGLE);
    gePHedronShowVertexNormals(1);
    glTranslatef(100, 100, 0);
    glColor4f(0, 0, 1, 1);
    auto prims = Feedback([&] { gePHedronRender(p, 0, 0, 1, nullptr, 0); });
    std::vector<FbPrim> lines;
    for (const FbPrim& prim : prims)
        if (prim.token == GL_LINE_TOKEN || prim.token == GL_LINE_RESET_TOKEN) lines.push_back(prim);
    ASSERT_EQ(lines.size(), 24u);
    for (const FbPrim& l : lines) {
        float dx = l.v[1].x - l.v[0].x, dy = l.v[1].y - l.v[0].y;
        float dz = (l.v[1].z - l.v[0].z) * 200; // window depth back to units (-100 .. 100)
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1, 0.01f);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(l.v[0].rgba[c], 1);
    }
    gePHedronShowVertexNormals(0);
    prims = Feedback([&] { gePHedronRender(p, 0, 0, 1, nullptr, 0); });
    EXPECT_EQ(Count(prims, GL_LINE_TOKEN) + Count(prims, GL_LINE_RESET_TOKEN), 0u);
    gePHedronDispose(p);
}

TEST_F(Draw, NormalsReachTheLightsPerVertex) {
    AxisLights();
    PHedronRecord* p = geometrytest::Cube(40);
    gePHedronSetSmoothAngle(p, GE_DEFAULT_SMOOTH_ANGLE); // grouped: each corner its face's
    gePHedronUseShading(p, 1);
    // Turn the cube so that three faces look at the lights.
    glTranslatef(128, 128, 0);
    glRotatef(30, 1, 0, 0);
    glRotatef(30, 0, 1, 0);
    auto prims = Feedback([&] { gePHedronRender(p, 0, 0, 0, nullptr, 0); });
    float mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    ASSERT_EQ(prims.size(), 12u);
    for (size_t t = 0; t < 12; ++t) {
        const float* n = p->polygons[t / 2]->normal;
        float eye[3] = {mv[0] * n[0] + mv[4] * n[1] + mv[8] * n[2],
                        mv[1] * n[0] + mv[5] * n[1] + mv[9] * n[2],
                        mv[2] * n[0] + mv[6] * n[1] + mv[10] * n[2]};
        for (const FbVertex& v : prims[t].v)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(v.rgba[c], std::max(eye[c], 0.f), 0.01f) << t;
    }
    gePHedronDispose(p);
}

TEST_F(Draw, OutlinesAsLoopsOrAsTheEdgeList) {
    PHedronRecord* p = geometrytest::Cube(50);
    auto prims = Feedback([&] { gePHedronRenderOutline(p, 0, 0, 0, nullptr, 0); });
    EXPECT_EQ(prims.size(), 24u);
    gePHedronUseDistinctEdges(p, 1);
    prims = Feedback([&] { gePHedronRenderOutline(p, 0, 0, 0, nullptr, 0); });
    EXPECT_EQ(prims.size(), 12u);
    EXPECT_EQ(p->edgesDirty, 0);
    gePHedronDispose(p);
}

TEST_F(Draw, ABoxIsTwoLoopsAndFourSegments) {
    glScalef(50, 50, 50);
    glTranslatef(1, 1, 0);
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    auto prims = Feedback([&] { geDisplayBox(lo, hi, 0); });
    ASSERT_EQ(prims.size(), 12u);
    for (int loop = 0; loop < 2; ++loop)
        for (int k = 0; k < 4; ++k) {
            const FbPrim& s = prims[static_cast<size_t>(loop * 4 + k)];
            const FbPrim& next = prims[static_cast<size_t>(loop * 4 + (k + 1) % 4)];
            EXPECT_TRUE(Near(s.v[1], next.v[0].x, next.v[0].y)) << "a closed loop";
        }
    // The loops lie at x = 0 and x = 1 (window 50 and 100), the segments run along x.
    EXPECT_NEAR(prims[0].v[0].x, 50, 0.01f);
    EXPECT_NEAR(prims[4].v[0].x, 100, 0.01f);
    for (size_t i = 8; i < 12; ++i) {
        EXPECT_NEAR(prims[i].v[0].x, 50, 0.01f);
        EXPECT_NEAR(prims[i].v[1].x, 100, 0.01f);
        EXPECT_NEAR(prims[i].v[0].y, prims[i].v[1].y, 0.01f);
    }
    PHedronRecord* cube = geometrytest::Cube(1);
    auto again = Feedback([&] { gePHedronDisplayBoundingBox(cube); });
    EXPECT_EQ(again.size(), 12u);
    gePHedronDispose(cube);
}

// The accurate renderer on one triangle or quadrilateral, in window pixels.
std::vector<FbPrim> Triangle(const float a[3], const float b[3], const float c[3],
                             bool normals = true) {
    const float n[3] = {0, 0, 1};
    const float ta[2] = {0, 0}, tb[2] = {1, 0}, tc[2] = {0, 1};
    const float* v[3] = {a, b, c};
    const float* nn[3] = {n, n, n};
    const float* t[3] = {ta, tb, tc};
    return Feedback([&] {
        geRenderInit();
        geRenderTriangle(v, normals ? nn : nullptr, t);
        geRenderExit();
    });
}

TEST_F(Draw, ASmallTriangleIsOneStripOfItsOwnVertices) {
    geRenderSetAccuracy(10);
    const float a[3] = {10, 10, 0}, b[3] = {18, 10, 0}, c[3] = {10, 16, 0};
    auto prims = Triangle(a, b, c);
    ASSERT_EQ(prims.size(), 1u);
    // Its own vertices, texture coordinates and normals, the longest side (V1-V2) first.
    EXPECT_TRUE(Near(prims[0].v[0], 18, 10));
    EXPECT_TRUE(Near(prims[0].v[1], 10, 16));
    EXPECT_TRUE(Near(prims[0].v[2], 10, 10));
    EXPECT_FLOAT_EQ(prims[0].v[0].st[0], 1);
    EXPECT_FLOAT_EQ(prims[0].v[1].st[1], 1);
}

TEST_F(Draw, BetweenOneAndTwoAccuraciesIsOneFourVertexStrip) {
    geRenderSetAccuracy(10);
    // Longest side 15 pixels (V0-V1), the others below 10: split once at its midpoint.
    const float a[3] = {10, 10, 0}, b[3] = {25, 10, 0}, c[3] = {17.5f, 12, 0};
    auto prims = Triangle(a, b, c);
    ASSERT_EQ(prims.size(), 2u);
    // One strip V0, P, V2, V1: its second triangle comes back as (V2, P, V1).
    EXPECT_TRUE(Near(prims[0].v[0], 10, 10));
    EXPECT_TRUE(Near(prims[0].v[1], 17.5f, 10));
    EXPECT_TRUE(Near(prims[0].v[2], 17.5f, 12));
    EXPECT_TRUE(Near(prims[1].v[0], 17.5f, 12));
    EXPECT_TRUE(Near(prims[1].v[1], 17.5f, 10));
    EXPECT_TRUE(Near(prims[1].v[2], 25, 10));
    EXPECT_FLOAT_EQ(prims[0].v[1].st[0], 0.5f); // interpolated at the split point
}

TEST_F(Draw, EqualSidesSplitTheFirstInOrder) {
    geRenderSetAccuracy(10);
    // V0-V1 and V2-V0 both 12 pixels: the first side in order is split first, at (16, 10).
    const float a[3] = {10, 10, 0}, b[3] = {22, 10, 0};
    const float c[3] = {10 + 12 * std::cos(0.5f), 10 + 12 * std::sin(0.5f), 0};
    auto prims = Triangle(a, b, c);
    bool mid01 = false;
    for (const FbPrim& prim : prims)
        for (const FbVertex& v : prim.v)
            mid01 = mid01 || Near(v, 16, 10);
    EXPECT_TRUE(mid01);
    // The half (P, V1, V2) is small: one strip in the order the rotation gives, (V2, P, V1).
    const FbPrim& last = prims.back();
    EXPECT_TRUE(Near(last.v[0], c[0], c[1]));
    EXPECT_TRUE(Near(last.v[1], 16, 10));
    EXPECT_TRUE(Near(last.v[2], 22, 10));
}

TEST_F(Draw, AQuadrilateralWithEqualSidesIsSplitAcrossItsFirstPair) {
    geRenderSetAccuracy(10);
    const float n[3] = {0, 0, 1};
    const float v0[3] = {10, 10, 0}, v1[3] = {25, 10, 0}, v2[3] = {25, 25, 0}, v3[3] = {10, 25, 0};
    const float* v[4] = {v0, v1, v2, v3};
    const float* nn[4] = {n, n, n, n};
    auto prims = Feedback([&] {
        geRenderInit();
        geRenderQuadriliteral(v, nn, nullptr);
        geRenderExit();
    });
    ASSERT_EQ(prims.size(), 4u); // one quad strip of two quadrilaterals
    std::set<std::pair<int, int>> seen;
    for (const FbPrim& prim : prims)
        for (const FbVertex& p : prim.v)
            seen.insert(
                {static_cast<int>(std::lround(p.x * 2)), static_cast<int>(std::lround(p.y * 2))});
    EXPECT_TRUE(seen.count({35, 20})) << "midpoint of V0-V1";
    EXPECT_TRUE(seen.count({35, 50})) << "midpoint of V2-V3";
    EXPECT_FALSE(seen.count({50, 35})) << "V1-V2 not split";
}

TEST_F(Draw, OrthographicViewsSplitByTheirTrueSize) {
    geRenderSetAccuracy(10);
    const float a[3] = {10, 10, 0}, b[3] = {90, 10, 0}, c[3] = {10, 90, 0};
    std::vector<FbPrim> prims;
    EXPECT_EQ(Stdout([&] { prims = Triangle(a, b, c); }), "");
    EXPECT_GT(prims.size(), 8u);
    EXPECT_LT(prims.size(), 200u);
    for (float bad : {0.f, -1.f, NAN, INFINITY}) {
        geRenderSetAccuracy(bad); // taken as 0.1 pixel
        const float s[3] = {10, 10, 0}, t[3] = {10.5f, 10, 0}, u[3] = {10, 10.5f, 0};
        std::string said = Stdout([&] { prims = Triangle(s, t, u, false); });
        EXPECT_EQ(said, "") << bad;
        EXPECT_GT(prims.size(), 4u) << bad;
        EXPECT_LT(prims.size(), 200u) << bad;
    }
}

TEST_F(Draw, AVertexBehindTheEyeDrawsItsPieceUnsplit) {
    geRenderSetAccuracy(1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float a[3] = {-5, -5, -10}, b[3] = {5, -5, -10}, c[3] = {0, 5, 10}; // c behind the eye
    std::vector<FbPrim> prims;
    EXPECT_EQ(Stdout([&] { prims = Triangle(a, b, c); }), "");
    EXPECT_LE(prims.size(), 4u); // the one triangle, as GL clips it
    EXPECT_GE(prims.size(), 1u);
}

} // namespace
