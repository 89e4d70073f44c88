// Faces: curve ids and order, the build and edit states, subdivision and the cached mesh,
// triangulation (area, exact points, jitter, degenerate holes), the face normal, copies, and
// the face and curve text forms with the blocks they refuse.
#include "channel/token.h"
#include "geometry/face.h"
#include "geometry/geometrytest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

using geometrytest::Stderr;

namespace {

// The corners are given once, without repeating the first at the end; CrvBeginClosed makes the
// closing side. A square is therefore four points and four segments, the counts the text tests
// below look for. The caller owns the curve until a face takes it.
CrvRecord* Polygon(const std::vector<std::pair<float, float>>& points) {
    CrvRecord* c = CrvBeginClosed(LINEAR, 2);
    for (auto [x, y] : points) {
        float p[2] = {x, y};
        CrvAddLinPt(c, p);
    }
    CrvEnd(c);
    return c;
}

CrvRecord* Square(float x0, float y0, float size) {
    return Polygon({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}});
}

// A circle of four Bezier segments.
CrvRecord* Circle(float radius) {
    CrvRecord* c = CrvBeginClosed(BEZIER, 2);
    // The usual handle length for a quarter circle made of one cubic Bezier segment. With radius 3
    // the handles are about 1.657 long, so point 0 sits at (3, 0) with its handles at (3, -1.657)
    // and (3, 1.657), along the tangent.
    const float k = 0.5522847f * radius;
    for (int i = 0; i < 4; ++i) {
        float a = static_cast<float>(i) * 1.5707963f;
        float px = radius * std::cos(a), py = radius * std::sin(a);
        float tx = -std::sin(a) * k, ty = std::cos(a) * k;
        float in[2] = {px - tx, py - ty}, at[2] = {px, py}, out[2] = {px + tx, py + ty};
        CrvAddPt(c, SEG_BEZIER, in, at, out);
    }
    CrvEnd(c);
    return c;
}

// The curves are added with the copy flag off, so the face takes them and geFaceDispose frees
// them; callers must not kill them. Ids follow the order of adding: outlines from 0, then holes.
// The face comes back with building ended, so a test that changes its curves has to call
// geFaceBeginEdit first.
FaceRecord* Face(std::vector<CrvRecord*> outlines, std::vector<CrvRecord*> holes = {}) {
    FaceRecord* f = geFaceBeginNew();
    for (CrvRecord* c : outlines)
        geFaceAddCurve(f, c, 0, 0);
    for (CrvRecord* c : holes)
        geFaceAddCurve(f, c, 1, 0);
    geFaceEndNew(f);
    return f;
}

// Each triangle adds its absolute area, so the turning direction does not matter and overlapping
// triangles add up instead of cancelling. A mesh that covers a spot twice or fills a hole thus
// comes out too large.
double MeshArea(const TMeshRecord* m) {
    double area = 0;
    geTMeshForEachTriangle(m, [&](int a, int b, int c) {
        const float* A = m->vertices[a];
        const float* B = m->vertices[b];
        const float* C = m->vertices[c];
        area += 0.5 * std::fabs((B[0] - A[0]) * (C[1] - A[1]) - (B[1] - A[1]) * (C[0] - A[0]));
    });
    return area;
}

// The area inside a closed curve's polyline (shoelace).
double PolylineArea(CrvRecord* c) {
    int n = CrvPolyBegin(c);
    const float* p = c->polyline->points;
    double area = 0;
    // There is no term from the last point back to the first, so the sum is the whole area only
    // because a closed curve's polyline ends on the point it began with. Points are packed as x, y
    // pairs: point k is at 2k and 2k + 1.
    for (int k = 0; k + 1 < n; ++k)
        area += p[2 * k] * p[2 * k + 3] - p[2 * k + 2] * p[2 * k + 1];
    // p points into the curve's own polyline, so it is read before this call and not after it.
    CrvPolyEnd(c);
    return std::fabs(area) / 2;
}

std::vector<int32_t> Ids(const FaceRecord* f) {
    // Only the first noutlines + nholes entries are in use; the arrays may have room for more, up
    // to capacity.
    return std::vector<int32_t>(f->ids, f->ids + f->noutlines + f->nholes);
}

std::string Write(const FaceRecord* f) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    geFaceWrite(out, f);
    // The stream sets buffer and size for good only when it is flushed or closed, so the string is
    // made after this. The buffer is then the caller's to free. A face without curves gives an
    // empty string.
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

FaceRecord* Read(const std::string& text, std::string* said = nullptr) {
    std::string copy = text;
    // fmemopen wants a writable buffer, hence the copy, and may refuse a length of 0. For empty
    // text the length becomes 1, which covers the string's terminating zero.
    FILE* in = fmemopen(copy.data(), copy.size() ? copy.size() : 1, "r");
    ChTokenBegin(in);
    FaceRecord* f = nullptr;
    // The reader's messages are captured, so refused blocks do not clutter the test output; a
    // caller that wants them passes said.
    std::string err = Stderr([&] { f = geFaceRead(in); });
    if (said) *said = err;
    fclose(in);
    return f;
}

TEST(Face, IdsAndOrderOfCurves) {
    FaceRecord* f = geFaceBeginNew();
    // Ids are made by counting up from lastId, so starting at -1 gives the first curve id 0.
    EXPECT_EQ(f->lastId, -1);
    EXPECT_EQ(geFaceAddCurve(f, Square(0, 0, 10), 0, 0), 0);
    EXPECT_EQ(geFaceAddCurve(f, Square(1, 1, 1), 1, 0), 1);
    EXPECT_EQ(geFaceAddCurve(f, Square(3, 3, 1), 1, 0), 2);
    CrvRecord* kept = Square(20, 0, 5);
    // An outline added after two holes goes in front of them, at index 1, and the holes move up
    // together with their ids. The order of ids becomes 0, 3, 1, 2.
    EXPECT_EQ(geFaceAddCurve(f, kept, 0, 1), 3); // a copy: the caller keeps its curve
    EXPECT_NE(f->curves[1], kept);
    CrvKill(kept);
    // Outlines first, holes last with their ids.
    EXPECT_EQ(Ids(f), (std::vector<int32_t>{0, 3, 1, 2}));
    EXPECT_EQ(f->noutlines, 2);
    EXPECT_EQ(f->nholes, 2);
    // The argument is an id, not an index: id 1 stands at index 2 here.
    geFaceDeleteCurve(f, 1);
    EXPECT_EQ(Ids(f), (std::vector<int32_t>{0, 3, 2}));
    EXPECT_EQ(f->nholes, 1);
    EXPECT_EQ(Stderr([&] { geFaceDeleteCurve(f, 1); }),
              "Curve with ID 1 does not exist (deleted?)\n");
    // Three curves are left, so twelve more make fifteen, with ids 4 to 15. The arrays must grow
    // on the way, and the freed id 1 is not handed out again.
    for (int i = 0; i < 12; ++i) // past the first room of ten
        geFaceAddCurve(f, Square(0, 0, 1), 1, 0);
    EXPECT_EQ(f->lastId, 15); // ids are never reused
    EXPECT_GE(f->capacity, 15);
    geFaceEndNew(f);
    CrvRecord* loose = Square(0, 0, 1);
    int id = 0;
    EXPECT_EQ(Stderr([&] { id = geFaceAddCurve(f, loose, 0, 0); }),
              "Can't add curves without calling geFaceBeginNew/Edit first\n");
    EXPECT_EQ(id, -1);
    // A refused curve is not taken over, even with the copy flag off, so the caller still has to
    // free it.
    CrvKill(loose);
    EXPECT_EQ(Stderr([&] { geFaceDeleteCurve(f, 0); }),
              "Can't delete curves without calling geFaceBeginEdit first\n");
    EXPECT_EQ(Stderr([&] { geFaceEndNew(f); }), "Face not created with geFaceBeginNew\n");
    EXPECT_EQ(Stderr([&] { geFaceEndEdit(f); }), "Face not being edited\n");
    geFaceBeginEdit(f);
    geFaceDeleteCurve(f, 0);
    EXPECT_EQ(f->noutlines, 1);
    geFaceEndEdit(f);
    EXPECT_EQ(f->state, 0);
    geFaceDispose(f);
}

TEST(Face, MeshDroppedOnChangesOnly) {
    FaceRecord* f = Face({Square(0, 0, 1)});
    // geFaceGenerateTMesh only returns the mesh. Storing it in the face makes it the cached one,
    // which the face then disposes of; meshes kept in a local variable are disposed of by the
    // test.
    f->mesh = geFaceGenerateTMesh(f);
    ASSERT_NE(f->mesh, nullptr);
    TMeshRecord* mesh = f->mesh;
    // Type 3 is past the last known type, and the refusal has to come before the mesh is dropped.
    EXPECT_EQ(Stderr([&] { geFaceChangeSubDiv(f, 3, 1.f); }), "No such subdivision type\n");
    EXPECT_EQ(f->mesh, mesh);
    // Material and shading do not alter the triangles, so they are passed on to the cached mesh
    // and the mesh stays.
    geFaceSetMaterial(f, 4);
    geFaceUseShading(f, 1);
    EXPECT_EQ(mesh->material, 4);
    EXPECT_EQ(mesh->shading, 1);
    geFaceChangeSubDiv(f, GE_SUBDIV_ADAPTIVE, 1.f);
    EXPECT_EQ(f->mesh, nullptr);
    EXPECT_EQ(f->curves[0]->mode, CHORD);
    // The value is a float for every type; as a step count it is cut, not rounded, so 7.9 gives 7.
    geFaceChangeSubDiv(f, GE_SUBDIV_STEP, 7.9f);
    EXPECT_EQ(f->curves[0]->mode, STEP);
    EXPECT_EQ(f->curves[0]->steps, 7);
    // The flag is set before the change to stride, to show that the change leaves it alone.
    f->curves[0]->flags |= NO_SKIP_STRIDE;
    geFaceChangeSubDiv(f, GE_SUBDIV_STRIDE, 0.5f);
    EXPECT_EQ(f->curves[0]->mode, STRIDE);
    EXPECT_FALSE(CrvIsStrideSkipping(f->curves[0])); // the curve's setting is kept
    f->mesh = geFaceGenerateTMesh(f);
    geFaceBeginEdit(f);
    geFaceAddCurve(f, Square(0.25f, 0.25f, 0.5f), 1, 0);
    EXPECT_EQ(f->mesh, nullptr);
    geFaceDispose(f);
}

// A ring of two Bezier circles at every subdivision: the mesh covers the polylines' ring.
TEST(Face, RingAreaAtEverySubdivision) {
    struct Case {
        int type;
        float value;
    } cases[] = {{GE_SUBDIV_STEP, 8}, {GE_SUBDIV_STRIDE, 0.3f}, {GE_SUBDIV_ADAPTIVE, 0.01f}};
    for (const Case& c : cases) {
        FaceRecord* f = Face({Circle(3)}, {Circle(1.5f)});
        geFaceChangeSubDiv(f, c.type, c.value);
        TMeshRecord* m = geFaceGenerateTMesh(f);
        ASSERT_NE(m, nullptr) << c.type;
        // The expected area comes from the polylines and not from pi times the radius squared,
        // since straight pieces enclose a different area from the true circles, and by an amount
        // that depends on the subdivision.
        double ring = PolylineArea(f->curves[0]) - PolylineArea(f->curves[1]);
        EXPECT_NEAR(MeshArea(m), ring, 1e-5 * ring) << c.type;
        // A strip of n vertices holds n - 2 triangles, and each strip starts at a vertex marked
        // GE_TMESH_NEW. Two strips of 5 and 4 vertices, for example, have 9 vertices and 9 - 2 * 2
        // = 5 triangles.
        EXPECT_EQ(
            m->ntriangles, m->nvertices - 2 *
                                              [&] {
                                                  int strips = 0;
                                                  for (int i = 0; i < m->nvertices; ++i)
                                                      strips += m->descr[i] == GE_TMESH_NEW;
                                                  return strips;
                                              }())
            << c.type;
        // Every vertex is an exact point of a polyline.
        std::set<std::pair<float, float>> exact;
        for (int k = 0; k < 2; ++k) {
            int n = CrvPolyBegin(f->curves[k]);
            for (int i = 0; i < n; ++i)
                exact.emplace(f->curves[k]->polyline->points[2 * i],
                              f->curves[k]->polyline->points[2 * i + 1]);
            CrvPolyEnd(f->curves[k]);
        }
        for (int i = 0; i < m->nvertices; ++i) {
            // The lookup compares floats exactly, so a vertex that was jittered or recalculated
            // would not be found.
            EXPECT_TRUE(exact.count({m->vertices[i][0], m->vertices[i][1]})) << c.type;
            EXPECT_EQ(m->vertices[i][2], 0.f);
        }
        geTMeshDispose(m);
        geFaceDispose(f);
    }
}

TEST(Face, NormalOfTheFirstUsableTriangle) {
    // The outline given either way round: the mesh faces +z all the same.
    for (bool clockwise : {false, true}) {
        std::vector<std::pair<float, float>> pts = {{0, 0}, {2, 0}, {2, 1}, {1, 3}, {0, 1}};
        if (clockwise) std::reverse(pts.begin(), pts.end());
        FaceRecord* f = Face({Polygon(pts)}, {Square(0.5f, 0.25f, 0.5f)});
        f->mesh = geFaceGenerateTMesh(f);
        ASSERT_NE(f->mesh, nullptr);
        geFaceComputeNormal(f);
        EXPECT_NEAR(f->normal[0], 0, 1e-6);
        EXPECT_NEAR(f->normal[1], 0, 1e-6);
        EXPECT_NEAR(f->normal[2], 1, 1e-6) << clockwise;
        // Every triangle of the walk turns the same way.
        geTMeshForEachTriangle(f->mesh, [&](int a, int b, int c) {
            const float* A = f->mesh->vertices[a];
            const float* B = f->mesh->vertices[b];
            const float* C = f->mesh->vertices[c];
            // Zero is allowed, as a triangle with its corners in one line has no direction; a
            // negative value would be a triangle facing -z.
            EXPECT_GE((B[0] - A[0]) * (C[1] - A[1]) - (B[1] - A[1]) * (C[0] - A[0]), 0.f);
        });
        geFaceDispose(f);
    }
    FaceRecord* f = Face({Square(0, 0, 1)});
    f->mesh = geTMeshCreate(3, 0); // one triangle of one point
    f->mesh->nvertices = 3;
    f->mesh->ntriangles = 1;
    // No unit normal has a component of 7, so finding it again below proves that the failed call
    // left the normal alone.
    f->normal[0] = 7;
    EXPECT_EQ(Stderr([&] { geFaceComputeNormal(f); }), "Failed to compute face's normal\n");
    EXPECT_EQ(f->normal[0], 7);
    geFaceDispose(f);
}

TEST(Face, TriangulationEdges) {
    FaceRecord* none = geFaceBeginNew();
    EXPECT_EQ(geFaceGenerateTMesh(none), nullptr);
    geFaceDispose(none);
    // A hole of one repeated point has no area: it is left out, not the whole face.
    FaceRecord* f = Face({Square(0, 0, 2)}, {Polygon({{1, 1}, {1, 1}, {1, 1}})});
    TMeshRecord* m = geFaceGenerateTMesh(f);
    ASSERT_NE(m, nullptr);
    // The full 2 by 2 square, so nothing was cut out for the pointlike hole.
    EXPECT_NEAR(MeshArea(m), 4, 1e-6);
    geTMeshDispose(m);
    geFaceDispose(f);
    // Two outlines crossing fail on every attempt.
    FaceRecord* crossed = Face({Polygon({{0, 0}, {2, 2}, {2, 0}, {0, 2}})});
    std::string said = Stderr([&] { m = geFaceGenerateTMesh(crossed); });
    EXPECT_EQ(m, nullptr);
    EXPECT_NE(said.find("Could not triangulate after 10 attempts\n"), std::string::npos);
    geFaceDispose(crossed);
}

// A hole whose corner lies on the outline fails on the exact points; the jittered points part
// them, and the mesh still holds the exact points.
TEST(Face, JitterRescuesAFaceAndKeepsItsPoints) {
    FaceRecord* f = Face({Square(0, 0, 4)}, {Polygon({{2, 0}, {3, 1}, {1, 1}})});
    TMeshRecord* m = nullptr;
    Stderr([&] { m = geFaceGenerateTMesh(f); });
    ASSERT_NE(m, nullptr);
    std::set<std::pair<float, float>> exact = {{0, 0}, {4, 0}, {4, 4}, {0, 4},
                                               {2, 0}, {3, 1}, {1, 1}};
    for (int i = 0; i < m->nvertices; ++i)
        EXPECT_TRUE(exact.count({m->vertices[i][0], m->vertices[i][1]}));
    // The square has area 16 and the hole, with base 2 and height 1, area 1. The tolerance is
    // wider than elsewhere because the triangles are chosen on jittered points but measured on the
    // exact ones.
    EXPECT_NEAR(MeshArea(m), 16 - 1, 0.05);
    // The same triangles on every run.
    TMeshRecord* again = nullptr;
    // This call follows the first in the same process, so the strips agree only if the jitter does
    // not carry on from where the first call left it.
    Stderr([&] { again = geFaceGenerateTMesh(f); });
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->nvertices, m->nvertices);
    for (int i = 0; i < m->nvertices; ++i)
        EXPECT_EQ(again->descr[i], m->descr[i]);
    geTMeshDispose(again);
    geTMeshDispose(m);
    geFaceDispose(f);
}

TEST(Face, CopyIsDeepWithoutMesh) {
    FaceRecord* f = Face({Square(0, 0, 1)}, {Square(0.25f, 0.25f, 0.5f)});
    f->mesh = geFaceGenerateTMesh(f);
    geFaceSetMaterial(f, 3);
    FaceRecord* c = geFaceCopy(f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mesh, nullptr);
    EXPECT_EQ(c->material, 3);
    EXPECT_EQ(Ids(c), Ids(f));
    // With lastId copied too, a curve added to the copy gets an id that neither face has used.
    EXPECT_EQ(c->lastId, f->lastId);
    EXPECT_NE(c->curves[0], f->curves[0]);
    // Both the curve records and their point arrays must be separate, as each face frees its own.
    EXPECT_NE(c->curves[0]->points, f->curves[0]->points);
    EXPECT_EQ(Write(c), Write(f));
    geFaceDispose(f);
    geFaceDispose(c);
}

TEST(FaceText, RoundTripAndIds) {
    FaceRecord* empty = geFaceBeginNew();
    EXPECT_EQ(Write(empty), "");
    geFaceDispose(empty);
    FaceRecord* f = Face({Circle(3), Square(10, 0, 1)}, {Circle(1)});
    geFaceSetMaterial(f, 2);
    geFaceChangeSubDiv(f, GE_SUBDIV_STRIDE, 0.25f);
    std::string text = Write(f);
    EXPECT_NE(text.find("NumOutlines 2\nNumHoles 1\nMaterial 2\n\tCurve\n\tNumPoints 4\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\tControlPoints\n\t\tSEG_BEZIER\n"), std::string::npos) << text;
    FaceRecord* back = Read(text);
    ASSERT_NE(back, nullptr);
    // Comparing text with text shows that numbers survive a write, a read and another write
    // unchanged.
    EXPECT_EQ(Write(back), text);
    EXPECT_EQ(Ids(back), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(back->lastId, 2);
    EXPECT_EQ(back->state, 0);
    EXPECT_EQ(back->curves[0]->nsegments, 4);
    TMeshRecord* a = geFaceGenerateTMesh(f);
    TMeshRecord* b = geFaceGenerateTMesh(back);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(MeshArea(a), MeshArea(b), 1e-4 * MeshArea(a));
    geTMeshDispose(a);
    geTMeshDispose(b);
    geFaceBeginEdit(back);
    // lastId was set by reading as well, so the next curve gets 3 and does not clash with an id
    // from the block.
    EXPECT_EQ(geFaceAddCurve(back, Square(10.25f, 0.25f, 0.5f), 1, 0), 3);
    geFaceDispose(back);
    geFaceDispose(f);
}

TEST(FaceText, CurveBlocks) {
    // "Type" before "NumPoints": the curve is made with no control points.
    std::string text = "Type LINEAR\nClosed yes\nDimension 2\nNumSegments 0\nControlPoints\n"
                       "CurveEnd\n";
    FILE* in = fmemopen(text.data(), text.size(), "r");
    ChTokenBegin(in);
    CrvRecord* c = geCurveRead(in);
    fclose(in);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->npoints, 0);
    EXPECT_EQ(c->closed, 1);
    geCurveDispose(c);
}

// Blocks the readers refuse, each against a good face made of two squares.
TEST(FaceText, BadBlocksAreRefused) {
    FaceRecord* good = Face({Square(0, 0, 2)}, {Square(0.5f, 0.5f, 1)});
    const std::string text = Write(good);
    geFaceDispose(good);
    // The unchanged text has to be accepted first; otherwise the refusals below could have some
    // other cause than the changed word.
    FaceRecord* ok = Read(text);
    ASSERT_NE(ok, nullptr);
    geFaceDispose(ok);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        // Only the first match is replaced, so a change to a word that both curves have lands in
        // the outline's block. A word that is not found fails the test here, as the unchanged text
        // would be a good face.
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    // Each text breaks one rule. A closed square of 4 points needs 4 segments, so 3 is refused,
    // and so is 4 once the curve is open. 10001 is one above GE_CURVE_MAX_STEPS, 99999999 is above
    // GE_FACE_MAX_COUNT, and 1e99 is too large for a float.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"more curves than counted", replaced("NumHoles 1", "NumHoles 0")},
        {"fewer curves than counted", replaced("NumHoles 1", "NumHoles 2")},
        {"count after the face is made", replaced("FaceEnd", "NumHoles 1\nFaceEnd")},
        {"negative count", replaced("NumOutlines 1", "NumOutlines -1")},
        {"huge count", replaced("NumOutlines 1", "NumOutlines 99999999")},
        {"NumPoints after creation", replaced("Type LINEAR", "Type LINEAR\nNumPoints 9")},
        {"dimension 0", replaced("Dimension 2", "Dimension 0")},
        {"dimension 5", replaced("Dimension 2", "Dimension 5")},
        {"segments that do not fit", replaced("NumSegments 4", "NumSegments 3")},
        {"segments of an open curve", replaced("Closed yes", "Closed no")},
        {"unknown type", replaced("Type LINEAR", "Type SQUIGGLE")},
        {"unknown segment", replaced("SEG_LINEAR", "SEG_WAVY")},
        {"not finite", replaced("\t\t0 0 \n", "\t\tnan 0 \n")},
        {"infinite", replaced("\t\t0 0 \n", "\t\t1e99 0 \n")},
        {"huge step count", replaced("Step 10", "Step 10001")},
        {"negative points", replaced("NumPoints 4", "NumPoints -4")},
        {"end of file", text.substr(0, text.size() / 2)},
        {"no end", replaced("FaceEnd", "")},
    };
    for (const Case& c : cases) {
        FaceRecord* f = Read(c.text);
        EXPECT_EQ(f, nullptr) << c.name << "\n" << c.text;
        // f is null whenever the refusal worked, so this depends on geFaceDispose accepting null;
        // it frees something only when a bad block was let through.
        geFaceDispose(f);
    }
    // A block that ends before it has made a face gives none.
    EXPECT_EQ(Read("NumOutlines 1\nFaceEnd\n"), nullptr);
}

} // namespace
