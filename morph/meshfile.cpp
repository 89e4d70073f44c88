// Writing a mesh file: the header, the mesh block and the five lists, each line indented by
// tabs and two-space units. Numbers are written in the C locale whatever the program's, so a
// file reads the same everywhere.
#include "morph/meshfile.h"
#include "morph/meshkey.h"

#include "base/settings.h"
#include "channel/token.h"

#include <ctime>

namespace {

// Prints a mesh as keyword lines, turning links between elements into index numbers. MeshSaveMesh
// sets the two indentation counters before each group of lines, and the line writers below read
// them through Indent, so a line's depth is whatever was assigned last. The counters are shared by
// the whole file, so saves have to run one at a time. Tangents go out first, then vertices,
// splines, edges and patches, so an element's vertices, tangents and splines are already listed
// when it names them; only a spline's sides point forward, to edges and patches.
int tabs, units; // the indentation of the lines being written

// With tabs 1 and units 2, as for the Patch line under a spline's side, this gives a tab and four
// spaces.
void Indent(FILE* f) {
    for (int i = 0; i < tabs; i++)
        fputc('\t', f);
    for (int i = 0; i < units; i++)
        fputs("  ", f);
}

void Int(FILE* f, const char* k, int v) {
    Indent(f);
    fprintf(f, "%s    %d\n", k, v);
}
void Real(FILE* f, const char* k, float v) {
    Indent(f);
    fprintf(f, "%s    %f\n", k, v);
}
void Reals2(FILE* f, const char* k, float a, float b) {
    Indent(f);
    fprintf(f, "%s    %f  %f\n", k, a, b);
}
void Reals3(FILE* f, const char* k, const float* v) {
    Indent(f);
    fprintf(f, "%s    %f  %f  %f\n", k, v[0], v[1], v[2]);
}
// Two decimals are kept, so 0.123 is written as 0.12 and 0.996 as 1.00.
void Colour(FILE* f, const char* k, const float* c) {
    Indent(f);
    fprintf(f, "%s\t\t%.2f    %.2f    %.2f    %.2f\n", k, c[0], c[1], c[2], c[3]);
}
void Text(FILE* f, const char* k, const char* v) {
    Indent(f);
    fprintf(f, "%s    %s\n", k, v);
}

// A missing link becomes -1, so its line is still written and keeps its place.
int IndexOf(const MeshElement* e) {
    return e ? e->index : -1;
}

// Starts a list: three blank lines and its header at the left margin, then one tab.
void ListHeader(FILE* f, const char* keyword, int count) {
    // Clears the depth left by the previous block before Int prints the header through Indent.
    tabs = units = 0;
    fputs("\n\n\n", f);
    Int(f, keyword, count);
    tabs = 1;
}

// Sets units itself and leaves it at 1 or 3, so callers must set it again before their next line.
// An empty list still gets its KeyList line, with 0. Keys are numbered from 0 in list order.
void Keys(FILE* f, const MeshKey* k, bool withZ) {
    units = 1;
    Int(f, "KeyList", MeshKeyCount(k));
    for (int i = 0; k; k = k->next, i++) {
        units = 2;
        Int(f, "Key", i);
        units = 3;
        if (withZ)
            Reals3(f, "Point", k->Point);
        else
            Reals2(f, "Point", k->Point[0], k->Point[1]);
    }
}

// Leaves units at 2, which is why it starts by setting 1: the right side is written straight after
// the left.
void Side(FILE* f, const char* keyword, const MeshSplineSide& side) {
    units = 1;
    Reals2(f, keyword, side.t0, side.t1);
    units = 2;
    Int(f, "Patch", IndexOf(side.patch));
    Int(f, "Edge", IndexOf(side.edge));
    Int(f, "EdgeTag", side.EdgeTag);
}

} // namespace

void MeshSaveMesh(MeshRecord* m, FILE* f) {
    // Not used by name; it has to exist before the first number is printed and last until the
    // function returns.
    const ChCNumbers numbers;
    tabs = units = 0;
    time_t now = time(nullptr);
    struct tm local;
    char date[32];
    asctime_r(localtime_r(&now, &local), date); // ends in its own newline
    fputc('\n', f);
    Text(f, "Module", "Morf");
    Text(f, "Program", "zinth");
    Text(f, "Version", ProgramRelease);
    // Text adds a newline to the one already in date, so a blank line follows.
    Text(f, "CreationDate", date);
    Text(f, "MeshVersion", "1.1");
    fputs("\n\n", f);

    Int(f, "Mesh", m->index);
    units = 1;
    // These counts appear again in the list headers, and the reader refuses a file where the two
    // disagree.
    Int(f, "NumPatches", m->patches.count);
    Int(f, "NumEdges", m->edges.count);
    Int(f, "NumSplines", m->splines.count);
    Int(f, "NumVertices", m->vertices.count);
    Int(f, "NumTangents", m->tangents.count);
    Int(f, "NumGlobalVertexKeys", m->NumGlobalVertexKeys);
    Int(f, "NumGlobalTangentKeys", m->NumGlobalTangentKeys);
    Int(f, "SplineStep", m->SplineStep);
    Int(f, "PatchStepS", m->PatchStepS);
    Int(f, "PatchStepT", m->PatchStepT);
    Colour(f, "PatchColor", m->PatchColor);
    Colour(f, "PatchPickColor", m->PatchPickColor);
    Colour(f, "SplineColor", m->SplineColor);
    Colour(f, "SplinePickColor", m->SplinePickColor);
    // The keyword says interior, the field says special; it is the one special colour stored.
    Colour(f, "SplineInteriorColor", m->SplineSpecialColor);
    Colour(f, "VertexColor", m->VertexColor);
    Colour(f, "VertexPickColor", m->VertexPickColor);
    Colour(f, "TangentColor", m->TangentColor);
    Colour(f, "TangentPickColor", m->TangentPickColor);
    Real(f, "DrawPointHeight", m->DrawPointHeight);
    Real(f, "DrawPointWidth", m->DrawPointWidth);

    ListHeader(f, "TangentList", m->tangents.count);
    for (MeshElement* e = m->tangents.first; e; e = e->next) {
        auto* t = static_cast<MeshTangentRecord*>(e);
        units = 0;
        Int(f, "Tangent", t->index);
        units = 1;
        Reals2(f, "Point", t->Point[0], t->Point[1]);
        // Written as 0 or 1 rather than as the bit's own value.
        Int(f, "AutoTangentFlag", (t->flags & AutoTangentFlag) ? 1 : 0);
        Int(f, "BrokenTangentFlag", (t->flags & BrokenTangentFlag) ? 1 : 0);
        Keys(f, t->KeyList, false);
    }

    // The order must follow the indices of Tangent, because d picks both the name and the link.
    static const char* const slots[4] = {"LeftTangent", "RightTangent", "DownTangent", "UpTangent"};
    ListHeader(f, "VertexList", m->vertices.count);
    for (MeshElement* e = m->vertices.first; e; e = e->next) {
        auto* v = static_cast<MeshVertexRecord*>(e);
        units = 0;
        Int(f, "Vertex", v->index);
        units = 1;
        Reals3(f, "Point", v->Point);
        bool parametric = v->flags & ParametricFlag;
        Int(f, "ParametricFlag", parametric ? 1 : 0);
        if (parametric) {
            // The value is a fixed 0; the line only keeps the format.
            Real(f, "UParameter", 0);
        } else {
            Indent(f);
            fprintf(f, "%s    %d  %d\n", "GridIndex", v->GridIndex[0], v->GridIndex[1]);
        }
        for (int d = 0; d < 4; d++)
            Int(f, slots[d], IndexOf(v->Tangent[d]));
        Keys(f, v->KeyList, true);
    }

    ListHeader(f, "SplineList", m->splines.count);
    for (MeshElement* e = m->splines.first; e; e = e->next) {
        auto* s = static_cast<MeshSplineRecord*>(e);
        units = 0;
        Int(f, "Spline", s->index);
        units = 1;
        Int(f, "BgnVertex", IndexOf(s->BgnVertex));
        Int(f, "EndVertex", IndexOf(s->EndVertex));
        Int(f, "BgnTangent", IndexOf(s->BgnTangent));
        Int(f, "EndTangent", IndexOf(s->EndTangent));
        Int(f, "InteriorFlag", (s->flags & InteriorFlag) ? 1 : 0);
        Side(f, "LeftSideSegment", s->LeftSideSegment);
        Side(f, "RightSideSegment", s->RightSideSegment);
    }

    ListHeader(f, "EdgeList", m->edges.count);
    for (MeshElement* e = m->edges.first; e; e = e->next) {
        auto* d = static_cast<MeshEdgeRecord*>(e);
        units = 0;
        Int(f, "Edge", d->index);
        units = 1;
        Int(f, "BgnVertex", IndexOf(d->BgnVertex));
        Int(f, "EndVertex", IndexOf(d->EndVertex));
        // The count line precedes the entries, so the list is walked twice.
        int n = 0;
        for (MeshEdgeSplineNode* s = d->splines; s; s = s->next)
            n++;
        Int(f, "SplineList", n);
        units = 2;
        for (MeshEdgeSplineNode* s = d->splines; s; s = s->next)
            Int(f, "Spline", IndexOf(s->spline));
    }

    ListHeader(f, "PatchList", m->patches.count);
    for (MeshElement* e = m->patches.first; e; e = e->next) {
        auto* p = static_cast<MeshPatchRecord*>(e);
        units = 0;
        Int(f, "Patch", p->index);
        units = 1;
        for (MeshVertexRecord* v : p->Corner)
            Int(f, "Vertex", IndexOf(v));
        for (const float* q : p->CornerParam)
            Reals2(f, "Point", q[0], q[1]);
        Int(f, "ParentPatchFlag", (p->flags & ParentPatchFlag) ? 1 : 0);
        Int(f, "ChildPatchFlag", (p->flags & ChildPatchFlag) ? 1 : 0);
        // Patches without the flag get no ParentPatch line, so the flag has to be written first.
        if (p->flags & ChildPatchFlag) Int(f, "ParentPatch", IndexOf(p->ParentPatch));
    }
}
