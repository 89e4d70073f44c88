// Drawing the elements of a mesh through the currentSink sink.
#include "morph/meshdraw.h"

#include "morph/meshdecimate.h"
#include "morph/meshkey.h"
#include "morph/meshrender.h"

#include <cstddef>
#include <initializer_list>

namespace {

// Null selects the sink of MeshGLDrawSink. The pointer is only borrowed, so a sink must outlive
// its use here.
MeshDrawSink* currentSink = nullptr;

MeshDrawSink& Sink() {
    return *MeshCurrentDrawSink();
}

// Draws each live element of the list that the flags select, its picked flag showing for the
// drawing whether it is to be drawn in the pick colour.
template <typename Record, typename Draw>
void DrawSelected(MeshElementList& list, int flags, uint8_t picked, Draw draw) {
    // With neither flag nothing is drawn. MeshDrawPicked alone draws just the picked elements,
    // MeshDrawEvery alone draws all in their normal colours, and both together draw all with the
    // picked ones highlighted.
    if (!(flags & (MeshDrawEvery | MeshDrawPicked))) return;
    for (MeshElement* e = list.first; e; e = e->next) {
        auto* r = static_cast<Record*>(e);
        bool isPicked = r->flags & picked;
        if (!(flags & MeshDrawEvery) && !isPicked) continue;
        uint8_t saved = r->flags;
        if ((flags & MeshDrawPicked) && isPicked)
            r->flags |= picked;
        else
            r->flags &= static_cast<uint8_t>(~picked);
        draw(r);
        r->flags = saved;
    }
}

// w and h are half sizes: the square reaches that far to each side of the point, so w = 3 gives a
// width of 6.
void DrawPointSquare(float x, float y, float w, float h, bool outlined) {
    Sink().Begin(outlined ? MeshPrimitive::OutlinedRect : MeshPrimitive::FilledRect);
    Sink().Vertex(x - w, y - h, 0);
    Sink().Vertex(x + w, y + h, 0);
    Sink().End();
}

// The forward-difference table of a cubic in power form with the mesh's h, h², h³.
void DifferenceTable(const MeshRecord* m, const float p0[2], const float p1[2], const float p2[2],
                     const float p3[2], float table[4][3]) {
    // Row 0 holds the start point and rows 1 to 3 its first, second and third differences for a
    // step of h, so the curve can be walked by additions alone. For x values 0, 0, 0, 1 and h =
    // 0.5, a is 1, b and c are 0, and the rows are 0, 0.125, 0.75, 0.75.
    const float h = m->SplineStepPower[0], h2 = m->SplineStepPower[1], h3 = m->SplineStepPower[2];
    for (int k = 0; k < 2; k++) {
        float a = -p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k];
        float b = 3 * p0[k] - 6 * p1[k] + 3 * p2[k];
        float c = -3 * p0[k] + 3 * p1[k];
        table[0][k] = p0[k];
        table[1][k] = a * h3 + b * h2 + c * h;
        table[2][k] = 6 * a * h3 + 2 * b * h2;
        table[3][k] = 6 * a * h3;
    }
    // Curves are drawn flat, but the third column is still filled so that a stored table holds no
    // undefined values.
    for (int r = 0; r < 4; r++)
        table[r][2] = 0;
}

void DrawTable(const MeshRecord* m, const float stored[4][3]) {
    // Stepping changes the table, so it works on a copy and a spline's stored table stays good for
    // the next drawing.
    float t[4][2] = {{stored[0][0], stored[0][1]},
                     {stored[1][0], stored[1][1]},
                     {stored[2][0], stored[2][1]},
                     {stored[3][0], stored[3][1]}};
    Sink().Begin(MeshPrimitive::LineStrip);
    Sink().Vertex(t[0][0], t[0][1], 0);
    // The start point is already out, so SplineStep steps give SplineStep + 1 vertices. The last
    // one meets the curve's end only if the h used for the table is 1 / SplineStep.
    for (int n = 0; n < m->SplineStep; n++) {
        for (int k = 0; k < 2; k++) {
            // Each row must add the next one's old value, so the order is from the top down. The
            // table 0, 0.125, 0.75, 0.75 steps to 0.125, 0.875, 1.5, 0.75 and then reaches 1.
            t[0][k] += t[1][k];
            t[1][k] += t[2][k];
            t[2][k] += t[3][k];
        }
        Sink().Vertex(t[0][0], t[0][1], 0);
    }
    Sink().End();
}

// Column comes before row here, the reverse of GridPoint in the decimation code, though the grid
// layout is the same.
const float* GridAt(const MeshPatchRecord* p, int column, int row) {
    return p->grid + (static_cast<size_t>(row) * p->mesh->PatchStepS + column) * 3;
}

void DrawKeyCurves(const MeshRecord* m, const MeshKey* k) {
    // Each pair of neighbouring keys gives one curve, from the right handle of the first to the
    // left handle of the second. An empty list or a single key draws nothing.
    for (; k && k->next; k = k->next)
        MeshDrawCubic(m, k->Point, k->Right, k->next->Left, k->next->Point);
}

} // namespace

void MeshSetDrawSink(MeshDrawSink* sink) {
    currentSink = sink;
}

MeshDrawSink* MeshCurrentDrawSink() {
    return currentSink ? currentSink : MeshGLDrawSink();
}

// Builds the table anew on each call, unlike MeshDrawSpline, which keeps it with the spline.
void MeshDrawCubic(const MeshRecord* m, const float p0[2], const float p1[2], const float p2[2],
                   const float p3[2]) {
    float table[4][3];
    DifferenceTable(m, p0, p1, p2, p3, table);
    DrawTable(m, table);
}

namespace {

// A patch's drawing, which the sink may hold until it is flushed.
void DrawPatch(MeshPatchRecord* p, int flags, MeshRecord* texture) {
    if (!p || !p->mesh) return;
    Sink().Name(p->index);
    // At most one of these four bits may be set. None means plain drawing; two or more leave
    // single false and end in the report below.
    int mode = flags &
               (MeshDrawTexture | MeshDrawXInterpolation | MeshDrawYInterpolation | MeshDrawRender);
    bool single = mode == MeshDrawTexture || mode == MeshDrawXInterpolation ||
                  mode == MeshDrawYInterpolation || mode == MeshDrawRender;
    // The modes draw top-level patches, whose grids cover their children; plain drawing shows
    // the children of a divided patch instead of the patch.
    if (single ? (p->flags & ChildPatchFlag) : (p->flags & ParentPatchFlag)) return;
    // The grid is brought up to date only now, so everything that reads it has to come after this
    // call.
    MeshDecimatePatch(p);
    const int S = p->mesh->PatchStepS, T = p->mesh->PatchStepT;
    if (T - 1 <= 0 || !p->grid) return;
    if (mode && !single) {
        MeshReport("You have to select only one display mode.");
        return;
    }
    const MeshPatchRecord* c = nullptr;
    if (mode) {
        if (mode == MeshDrawRender && !MeshRenderModeIsSet()) {
            MeshReport("Set parameters for render mode. Use MeshSetPatchRenderMode()");
            return;
        }
        // The partner patch is read with the same rows and columns as p, so a different grid size
        // would read the wrong points or run past its grid.
        c = static_cast<MeshPatchRecord*>(MeshGetLockedGeneric(p->mesh, texture, p));
        if (!c || !c->grid || c->mesh->PatchStepS != S || c->mesh->PatchStepT != T) {
            MeshReport(mode == MeshDrawTexture ? "Texture mode display with no texture mesh"
                       : mode == MeshDrawXInterpolation
                           ? "X interpolation mode display with no interpolation mesh"
                       : mode == MeshDrawYInterpolation
                           ? "Y interpolation mode display with no interpolation mesh"
                           : "Render mode display with no texture mesh");
            return;
        }
    }
    if (mode == MeshDrawRender) {
        // One call for each cell, so an 11 by 11 grid gives 100. The corners go around the cell
        // from its lower row, and dst and src must keep the same order to correspond.
        for (int j = 1; j < T; j++)
            for (int i = 0; i < S - 1; i++) {
                const float* dst[4] = {GridAt(p, i, j - 1), GridAt(p, i + 1, j - 1),
                                       GridAt(p, i + 1, j), GridAt(p, i, j)};
                const float* src[4] = {GridAt(c, i, j - 1), GridAt(c, i + 1, j - 1),
                                       GridAt(c, i + 1, j), GridAt(c, i, j)};
                MeshRenderCell(dst, src);
            }
        return;
    }
    // Only plain drawing sets a colour; the other modes use whatever the sink has.
    if (!mode)
        Sink().Colour((p->flags & MeshPatchPicked) ? p->mesh->PatchPickColor : p->mesh->PatchColor);
    // Each pair of neighbouring rows makes one strip of 2 * S vertices, alternating between the
    // lower and the upper row. Inner rows are therefore sent twice.
    for (int j = 0; j < T - 1; j++) {
        Sink().Begin(MeshPrimitive::QuadStrip);
        for (int i = 0; i < S; i++)
            for (int row : {j, j + 1}) {
                const float* v = GridAt(p, i, row);
                if (mode == MeshDrawTexture) {
                    const float* t = GridAt(c, i, row);
                    Sink().TexCoord(t[0], t[1]);
                    Sink().Vertex(v[0], v[1], v[2]);
                } else if (mode == MeshDrawXInterpolation) {
                    // The depth is replaced by the partner's x at the same grid point, so the sink
                    // interpolates that coordinate across the patch; the next mode does the same
                    // with y.
                    Sink().Vertex(v[0], v[1], GridAt(c, i, row)[0]);
                } else if (mode == MeshDrawYInterpolation) {
                    Sink().Vertex(v[0], v[1], GridAt(c, i, row)[1]);
                } else {
                    Sink().Vertex(v[0], v[1], v[2]);
                }
            }
        Sink().End();
    }
}

} // namespace

// The flush sends out what the sink may be holding. MeshDrawAllPatches goes through DrawPatch
// instead, so that it flushes once after the whole list.
void MeshDrawPatch(MeshPatchRecord* p, int flags, MeshRecord* texture) {
    DrawPatch(p, flags, texture);
    Sink().Flush();
}

void MeshDrawSpline(MeshSplineRecord* s) {
    // The cubic needs both end points and both handles, so a spline lacking any of them is
    // skipped.
    if (!s || !s->mesh || !s->BgnVertex || !s->EndVertex || !s->BgnTangent || !s->EndTangent)
        return;
    MeshRecord* m = s->mesh;
    Sink().Name(s->index);
    // Picked takes precedence over interior, which in turn takes precedence over the plain colour.
    Sink().Colour((s->flags & MeshSplinePicked) ? m->SplinePickColor
                  : (s->flags & InteriorFlag)   ? m->SplineSpecialColor
                                                : m->SplineColor);
    // The stored table is rebuilt only under this flag, so code that moves an end point or a
    // handle has to set it or the old curve is drawn.
    if (s->flags & MeshSplineRedraw) {
        DifferenceTable(m, s->BgnVertex->Point, s->BgnTangent->Point, s->EndTangent->Point,
                        s->EndVertex->Point, s->difference);
        s->flags &= static_cast<uint8_t>(~MeshSplineRedraw);
    }
    DrawTable(m, s->difference);
}

void MeshDrawVertex(MeshVertexRecord* v) {
    if (!v || !v->mesh) return;
    MeshRecord* m = v->mesh;
    Sink().Name(v->index);
    Sink().Colour((v->flags & MeshVertexPicked) ? m->VertexPickColor : m->VertexColor);
    // Vertices with ParametricFlag show as outlined squares, the others as filled ones.
    DrawPointSquare(v->Point[0], v->Point[1], m->DrawPointWidth, m->DrawPointHeight,
                    v->flags & ParametricFlag);
}

void MeshDrawTangent(MeshTangentRecord* t, int line) {
    if (!t || !t->mesh) return;
    MeshRecord* m = t->mesh;
    Sink().Name(t->index);
    Sink().Colour((t->flags & MeshTangentPicked) ? m->TangentPickColor : m->TangentColor);
    // The line joins the handle to its vertex; a tangent without a vertex still gets its square.
    if (line && t->Vertex) {
        Sink().Begin(MeshPrimitive::LineStrip);
        Sink().Vertex(t->Point[0], t->Point[1], 0);
        Sink().Vertex(t->Vertex->Point[0], t->Vertex->Point[1], 0);
        Sink().End();
    }
    DrawPointSquare(t->Point[0], t->Point[1], m->DrawPointWidth, m->DrawPointHeight,
                    t->flags & AutoTangentFlag);
}

void MeshDrawAllPatches(MeshRecord* m, int flags, MeshRecord* texture) {
    if (!m) return;
    DrawSelected<MeshPatchRecord>(m->patches, flags, MeshPatchPicked,
                                  [&](MeshPatchRecord* p) { DrawPatch(p, flags, texture); });
    Sink().Flush();
}

void MeshDrawAllSplines(MeshRecord* m, int flags) {
    if (!m) return;
    DrawSelected<MeshSplineRecord>(m->splines, flags, MeshSplinePicked, MeshDrawSpline);
}

void MeshDrawAllVertices(MeshRecord* m, int flags) {
    if (!m) return;
    DrawSelected<MeshVertexRecord>(m->vertices, flags, MeshVertexPicked, MeshDrawVertex);
}

void MeshDrawAllTangents(MeshRecord* m, int flags) {
    if (!m) return;
    // Tangents have no texture mode, so that bit serves here to ask for the lines to the vertices.
    int line = flags & MeshDrawTexture;
    DrawSelected<MeshTangentRecord>(m->tangents, flags, MeshTangentPicked,
                                    [&](MeshTangentRecord* t) { MeshDrawTangent(t, line); });
}

// Draws the key curves of vertices and tangents alike, all in one fixed colour and whether or not
// the element is picked.
void MeshDrawAllKeyCurves(MeshRecord* m) {
    if (!m) return;
    static const float colour[4] = {187 / 255.f, 187 / 255.f, 68 / 255.f, 1};
    Sink().Colour(colour);
    for (MeshElement* e = m->vertices.first; e; e = e->next)
        DrawKeyCurves(m, static_cast<MeshVertexRecord*>(e)->KeyList);
    for (MeshElement* e = m->tangents.first; e; e = e->next)
        DrawKeyCurves(m, static_cast<MeshTangentRecord*>(e)->KeyList);
}
