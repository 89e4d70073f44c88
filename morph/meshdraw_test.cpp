// Drawing a mesh through the recording sink: spline forward differencing, the selection by
// drawing flags, the patch modes and their rules for divided patches, and key curves.
#include "morph/meshdecimate.h"
#include "morph/meshdraw.h"
#include "morph/meshdrawtest.h"
#include "morph/meshgeom.h"
#include "morph/meshkey.h"

#include "testsupport/testsupport.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

// Compares exactly, with no tolerance: a colour handed through the sink unchanged has the same
// four floats as the mesh's own. b must point to at least four floats.
bool Same(const std::array<float, 4>& a, const float* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

} // namespace

// Compares the drawn points with MeshEvalSpline at parameter n / steps, then uses the spline left
// at 100 steps to show that drawing reads a stored table and not the control points directly.
TEST_F(MeshDrawTest, SplinesByForwardDifferencing) {
    MeshRecord* m = TwoPatchMesh();
    ASSERT_NE(m, nullptr);
    auto* s = Element<MeshSplineRecord>(m, MeshTypeSpline, 1);
    for (int steps : {1, 10, 100}) {
        SCOPED_TRACE(steps);
        // Changing the step count has to reach the next drawing without the test marking the
        // spline itself: the strip grows from 2 points to 11 and then to 101.
        MeshSetSplineDrawing(m, steps);
        Draw([&] { MeshDrawSpline(s); });
        ASSERT_EQ(sink.primitives.size(), 1u);
        const auto& strip = sink.primitives[0];
        EXPECT_EQ(strip.kind, MeshPrimitive::LineStrip);
        ASSERT_EQ(strip.vertices.size(), static_cast<size_t>(steps) + 1);
        // Drawing clears the redraw mark. The stale check at the end depends on it, since a mark
        // left set would let the moved handle show at once.
        EXPECT_FALSE(s->flags & MeshSplineRedraw);
        EXPECT_EQ(strip.vertices[0].name, s->index);
        // Every point on the curve (the chord at one step), the last on the end vertex, within
        // 1e-4 of the mesh's extent (about 20 units).
        for (int n = 0; n <= steps; n++) {
            float want[3];
            MeshEvalSpline(static_cast<float>(n) / steps, s, want);
            EXPECT_NEAR(strip.vertices[n].point[0], want[0], 20e-4f) << n;
            EXPECT_NEAR(strip.vertices[n].point[1], want[1], 20e-4f) << n;
        }
        // Exact equality holds for the first point only, because no difference has been added to
        // it yet; later points carry rounding and need the tolerance above.
        EXPECT_EQ(strip.vertices[0].point[0], s->BgnVertex->Point[0]);
    }
    // The table is rebuilt only when the spline was marked: a moved handle shows only then.
    s->BgnTangent->Point[1] += 5;
    Draw([&] { MeshDrawSpline(s); });
    // Point 50 of 100 steps is the middle of the curve. With Bezier weights the handle counts 3 *
    // 0.5 * 0.25 = 0.375 there, so moving it by 5 moves the point by 1.875, clear of the margin of
    // 1 asked below.
    float stale = sink.primitives[0].vertices[50].point[1];
    MeshMarkTangent(s->BgnTangent);
    Draw([&] { MeshDrawSpline(s); });
    EXPECT_GT(sink.primitives[0].vertices[50].point[1], stale + 1);
}

// Forward differencing accumulates rounding over its steps: at the finest step every point
// drawn still lies on the curve numpy evaluates directly from the control points.
TEST_F(MeshDrawTest, FinelyDrawnSplinesAgreeWithNumpy) {
    std::string python = Python();
    if (python.empty()) GTEST_SKIP() << "python3 with numpy and scipy is not installed";
    testsupport::TempDir dir;
    std::string out;
    // The script fills the temporary directory with both files read below, the mesh and the
    // reference points, so it has to succeed before either is opened. Its output becomes the
    // failure message.
    ASSERT_EQ(RunMeshReference(python, "write", dir.path(), &out), 0) << out;
    MeshRecord* m = ReadMeshFile(dir / "curved.mesh");
    ASSERT_NE(m, nullptr);
    // The bounds start inverted, so the first vertex replaces both of them on each axis.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (MeshElement* e = m->vertices.first; e; e = e->next)
        for (int k = 0; k < 2; k++) {
            lo[k] = std::fmin(lo[k], static_cast<MeshVertexRecord*>(e)->Point[k]);
            hi[k] = std::fmax(hi[k], static_cast<MeshVertexRecord*>(e)->Point[k]);
        }
    // The tolerance follows the larger side of the box around the vertices: an extent of 20 units
    // allows an error of 0.002.
    const float tolerance = 1e-4f * std::fmax(hi[0] - lo[0], hi[1] - lo[1]);
    // Points drawn so far, by spline index. The reference has a line for each point, so a spline
    // is drawn at its first line and looked up for the rest; this needs one step count per spline.
    std::map<int, std::vector<RecordedVertex>> drawn;
    std::ifstream ref(dir / "reference.txt");
    std::string line;
    int checked = 0;
    while (std::getline(ref, line)) {
        std::istringstream in(line);
        std::string what, name;
        int index, steps, n;
        float want[2];
        in >> what;
        // Lines that start with another word hold other reference data and are passed over before
        // their fields are parsed.
        if (what != "drawn") continue;
        in >> name >> index >> steps >> n >> want[0] >> want[1];
        auto found = drawn.find(index);
        if (found == drawn.end()) {
            auto* s = Element<MeshSplineRecord>(m, MeshTypeSpline, index);
            ASSERT_NE(s, nullptr) << line;
            MeshSetSplineDrawing(m, steps);
            Draw([&] { MeshDrawSpline(s); });
            ASSERT_EQ(sink.primitives.size(), 1u);
            ASSERT_EQ(sink.primitives[0].vertices.size(), static_cast<size_t>(steps) + 1);
            // The vertices are copied out because the next Draw replaces what the sink holds.
            found = drawn.emplace(index, sink.primitives[0].vertices).first;
        }
        // Checked before indexing, so a point number beyond the strip stops the test and does not
        // read past the vector.
        ASSERT_LT(n, static_cast<int>(found->second.size())) << line;
        EXPECT_NEAR(found->second[n].point[0], want[0], tolerance) << line;
        EXPECT_NEAR(found->second[n].point[1], want[1], tolerance) << line;
        checked++;
    }
    // 101 is the number of points at 100 steps. The total also makes the test fail when the
    // reference has too few "drawn" lines, where the loop alone would pass with little or nothing
    // compared.
    EXPECT_EQ(checked, m->splines.count * 101);
}

TEST_F(MeshDrawTest, FlagsSelectWhatIsDrawnAndInWhichColour) {
    MeshRecord* m = TwoPatchMesh();
    ASSERT_NE(m, nullptr);
    // Element 1 of each kind is picked.
    struct Kind {
        const char* name;
        MeshElementList* list;
        // Points at the flags byte inside element 1 itself; the last loop of the test also derives
        // the byte's offset in the record from it.
        uint8_t* pickedFlags;
        uint8_t picked;
        float* colour;
        float* pickColour;
        std::function<void(int)> draw;
    };
    auto* p = Element<MeshPatchRecord>(m, MeshTypePatch, 1);
    auto* s = Element<MeshSplineRecord>(m, MeshTypeSpline, 1);
    auto* v = Element<MeshVertexRecord>(m, MeshTypeVertex, 1);
    auto* t = Element<MeshTangentRecord>(m, MeshTypeTangent, 1);
    const Kind kinds[] = {
        {"patches", &m->patches, &p->flags, MeshPatchPicked, m->PatchColor, m->PatchPickColor,
         [&](int f) { MeshDrawAllPatches(m, f, nullptr); }},
        {"splines", &m->splines, &s->flags, MeshSplinePicked, m->SplineColor, m->SplinePickColor,
         [&](int f) { MeshDrawAllSplines(m, f); }},
        {"vertices", &m->vertices, &v->flags, MeshVertexPicked, m->VertexColor, m->VertexPickColor,
         [&](int f) { MeshDrawAllVertices(m, f); }},
        {"tangents", &m->tangents, &t->flags, MeshTangentPicked, m->TangentColor,
         m->TangentPickColor, [&](int f) { MeshDrawAllTangents(m, f); }},
    };
    // Picks are set for all four kinds before anything is drawn, and they stay set through the
    // flag combinations.
    for (const Kind& k : kinds)
        *k.pickedFlags |= k.picked;
    for (const Kind& k : kinds)
        for (int flags : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << k.name << " flags " << flags);
            Draw([&] { k.draw(flags); });
            // Names drawn, and the colour each element was drawn in.
            std::map<int32_t, std::array<float, 4>> drawn;
            // Keyed by name, so the many vertices of one element collapse into one entry, which
            // keeps the colour of its last vertex.
            for (const auto& prim : sink.primitives)
                for (const auto& vx : prim.vertices)
                    drawn[vx.name] = vx.colour;
            // Drawing every element wins over drawing the picked ones: flags 3 expects the whole
            // list, 2 just the picked element, and 0 nothing.
            size_t want = flags & 1 ? static_cast<size_t>(k.list->count) : flags & 2 ? 1 : 0;
            EXPECT_EQ(drawn.size(), want);
            // The pick colour needs both the pick and the picked flag. With flags 1 element 1 is
            // drawn although it is picked, but in the plain colour.
            for (const auto& [name, colour] : drawn)
                EXPECT_TRUE(Same(colour, name == 1 && (flags & 2) ? k.pickColour : k.colour))
                    << "element " << name;
            // Drawing must leave the picks as they were: element 1 still picked and the others
            // not.
            EXPECT_TRUE(*k.pickedFlags & k.picked);
            // The records differ in where they keep their flags, so the byte is found by its
            // distance from the start of the first record. That works only while element 1 heads
            // its list, which is also why the loop starts at the second element.
            for (MeshElement* e = k.list->first->next; e; e = e->next)
                EXPECT_FALSE(reinterpret_cast<uint8_t*>(
                                 e)[k.pickedFlags - reinterpret_cast<uint8_t*>(k.list->first)] &
                             k.picked);
        }
}

TEST_F(MeshDrawTest, SplineAndPointShapes) {
    MeshRecord* m = TwoPatchMesh();
    ASSERT_NE(m, nullptr);
    auto* s = Element<MeshSplineRecord>(m, MeshTypeSpline, 2);
    s->flags |= InteriorFlag;
    Draw([&] { MeshDrawSpline(s); });
    EXPECT_TRUE(Same(sink.primitives[0].vertices[0].colour, m->SplineSpecialColor));
    // The interior flag is still set here, so this shows that the pick colour takes precedence
    // over the special one.
    s->flags |= MeshSplinePicked;
    Draw([&] { MeshDrawSpline(s); });
    EXPECT_TRUE(Same(sink.primitives[0].vertices[0].colour, m->SplinePickColor));
    // Parametric vertices and automatic handles are outlined; a tangent's line runs from its
    // handle to its vertex.
    auto* v = Element<MeshVertexRecord>(m, MeshTypeVertex, 1);
    auto* t = Element<MeshTangentRecord>(m, MeshTypeTangent, 1);
    // The dimensions are distances from the centre to the sides: a vertex at x = 10 gets its first
    // corner at x = 8, and the second corner lies 3 above the vertex in y.
    MeshSetPointDimension(m, 2, 3);
    Draw([&] { MeshDrawVertex(v); });
    ASSERT_EQ(sink.primitives.size(), 1u);
    EXPECT_EQ(sink.primitives[0].kind, MeshPrimitive::FilledRect);
    EXPECT_EQ(sink.primitives[0].vertices[0].point[0], v->Point[0] - 2);
    EXPECT_EQ(sink.primitives[0].vertices[1].point[1], v->Point[1] + 3);
    v->flags |= ParametricFlag;
    Draw([&] { MeshDrawVertex(v); });
    EXPECT_EQ(sink.primitives[0].kind, MeshPrimitive::OutlinedRect);
    t->flags |= AutoTangentFlag;
    // For tangents the texture flag asks for the line as well, giving two primitives per tangent:
    // line, then handle. Primitives 0 and 1 belong to tangent 1, the automatic one, and 2 and 3 to
    // the next, whose handle stays filled.
    Draw([&] { MeshDrawAllTangents(m, MeshDrawEvery | MeshDrawTexture); });
    ASSERT_EQ(sink.primitives.size(), 2u * m->tangents.count);
    EXPECT_EQ(sink.primitives[0].kind, MeshPrimitive::LineStrip);
    EXPECT_EQ(sink.primitives[0].vertices[1].point[0], t->Vertex->Point[0]);
    EXPECT_EQ(sink.primitives[1].kind, MeshPrimitive::OutlinedRect);
    EXPECT_EQ(sink.primitives[3].kind, MeshPrimitive::FilledRect);
}

// Draws patch 1 of one mesh while a second copy supplies the values for the texture and
// interpolation modes, then checks which of a parent and its child is drawn.
TEST_F(MeshDrawTest, PatchModesAndDividedPatches) {
    MeshRecord* m = TwoPatchMesh();
    MeshRecord* source = TwoPatchMesh();
    ASSERT_TRUE(m && source);
    ASSERT_EQ(MeshLockMesh(m, source), 0);
    MeshDecimateAllPatches(source);
    auto* p = Element<MeshPatchRecord>(m, MeshTypePatch, 1);
    auto* c = Element<MeshPatchRecord>(source, MeshTypePatch, 1);
    // The source grid moved, so what the modes carry can be told from the drawn grid.
    MeshDecimatePatch(c);
    // The grid has 11 by 11 points of three floats, so every coordinate of the source patch is
    // shifted.
    for (int k = 0; k < 121 * 3; k++)
        c->grid[k] += 100;
    struct Case {
        int flags;
        MeshRecord* texture;
        // An empty report means the case must draw without a message; otherwise this text must
        // appear and nothing may be drawn.
        const char* report;
    };
    const Case cases[] = {
        {MeshDrawEvery, nullptr, ""},
        {MeshDrawEvery | MeshDrawTexture, source, ""},
        {MeshDrawEvery | MeshDrawXInterpolation, source, ""},
        {MeshDrawEvery | MeshDrawYInterpolation, source, ""},
        {MeshDrawEvery | MeshDrawTexture, nullptr, "Texture mode display with no texture mesh"},
        {MeshDrawEvery | MeshDrawXInterpolation, nullptr,
         "X interpolation mode display with no interpolation mesh"},
        {MeshDrawEvery | MeshDrawYInterpolation, nullptr,
         "Y interpolation mode display with no interpolation mesh"},
        {MeshDrawEvery | MeshDrawTexture | MeshDrawXInterpolation, source,
         "You have to select only one display mode."},
        {MeshDrawEvery | MeshDrawRender, source,
         "Set parameters for render mode. Use MeshSetPatchRenderMode()"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        std::string messages = Draw([&] { MeshDrawPatch(p, k.flags, k.texture); });
        if (*k.report) {
            EXPECT_NE(messages.find(k.report), std::string::npos) << messages;
            EXPECT_TRUE(sink.primitives.empty());
            continue;
        }
        EXPECT_EQ(messages, "");
        // Ten quad strips of 22 points: (i, j) then (i, j + 1).
        ASSERT_EQ(sink.primitives.size(), 10u);
        for (const auto& strip : sink.primitives) {
            EXPECT_EQ(strip.kind, MeshPrimitive::QuadStrip);
            ASSERT_EQ(strip.vertices.size(), 22u);
        }
        // Strip 3 joins rows 3 and 4. Its vertex 2 * 5 + 1 = 11 is the second of the pair at
        // column 5, hence row 4, which is grid point 4 * 11 + 5 = 49, starting at float 147.
        const RecordedVertex& at = sink.primitives[3].vertices[2 * 5 + 1]; // column 5, row 4
        const float* want = p->grid + (4 * 11 + 5) * 3;
        const float* from = c->grid + (4 * 11 + 5) * 3;
        EXPECT_EQ(at.point[0], want[0]);
        EXPECT_EQ(at.point[1], want[1]);
        // Without the draw-every bit only the mode is left, and zero stands for plain drawing.
        int mode = k.flags & ~MeshDrawEvery;
        // The interpolation modes keep the patch's own x and y and put the source's x or y in z;
        // the other modes keep the patch's z.
        EXPECT_EQ(at.point[2], mode == MeshDrawXInterpolation   ? from[0]
                               : mode == MeshDrawYInterpolation ? from[1]
                                                                : want[2]);
        EXPECT_EQ(at.textured, mode == MeshDrawTexture);
        if (mode == MeshDrawTexture) {
            EXPECT_EQ(at.texture[0], from[0]);
        }
        if (mode) {
            // The recorded colour stays at -1 until one is set during the drawing.
            EXPECT_EQ(at.colour[0], -1) << "a mode sets no colour";
        } else {
            EXPECT_TRUE(Same(at.colour, m->PatchColor));
        }
    }
    // A divided patch is drawn in the modes, not plain; its children plain, not in the modes.
    auto* child = Element<MeshPatchRecord>(m, MeshTypePatch, 2);
    p->flags |= ParentPatchFlag;
    child->flags |= ChildPatchFlag;
    child->ParentPatch = p;
    Element<MeshPatchRecord>(source, MeshTypePatch, 2)->flags |= MeshPatchDecimate;
    for (int flags : {MeshDrawEvery, MeshDrawEvery | MeshDrawTexture}) {
        Draw([&] { MeshDrawAllPatches(m, flags, source); });
        // The ten strips of a patch carry the same name, so the set is left with one entry per
        // patch drawn.
        std::set<int32_t> names;
        for (const auto& prim : sink.primitives)
            names.insert(prim.vertices[0].name);
        EXPECT_EQ(names, std::set<int32_t>{flags == MeshDrawEvery ? 2 : 1}) << flags;
    }
}

TEST_F(MeshDrawTest, KeyCurvesRunBetweenNeighbouringKeys) {
    MeshRecord* m = TwoPatchMesh();
    ASSERT_NE(m, nullptr);
    MeshSetSplineDrawing(m, 8);
    // Two keys on every vertex and tangent of the file; a third on vertex 1.
    auto* v = Element<MeshVertexRecord>(m, MeshTypeVertex, 1);
    MeshKeyInsertBefore(&v->KeyList, 30, 40, 0, 2);
    ASSERT_EQ(MeshKeyCount(v->KeyList), 3);
    Draw([&] { MeshDrawAllKeyCurves(m); });
    // An element with n keys gives n - 1 curves: one for each vertex and tangent with two keys,
    // and one more for the third key on vertex 1.
    ASSERT_EQ(sink.primitives.size(),
              static_cast<size_t>(m->vertices.count + m->tangents.count + 1));
    const MeshKey* k0 = v->KeyList;
    for (int curve = 0; curve < 2; curve++) {
        // Vertices come before tangents and vertex 1 is first, so the first two strips are its
        // curves, in key order.
        const auto& strip = sink.primitives[static_cast<size_t>(curve)];
        ASSERT_EQ(strip.vertices.size(), 9u);
        const MeshKey* from = curve == 0 ? k0 : k0->next;
        EXPECT_EQ(strip.vertices[0].point[0], from->Point[0]);
        // The start is the key's own point and matches exactly, while the end is reached by adding
        // up eight steps and needs a tolerance.
        EXPECT_NEAR(strip.vertices[8].point[0], from->next->Point[0], 1e-3);
        EXPECT_NEAR(strip.vertices[8].point[1], from->next->Point[1], 1e-3);
        EXPECT_FLOAT_EQ(strip.vertices[4].colour[0], 187 / 255.f);
        EXPECT_FLOAT_EQ(strip.vertices[4].colour[2], 68 / 255.f);
    }
}
