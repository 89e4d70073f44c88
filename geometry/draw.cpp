// Plain, accurate and outline drawing of polyhedra, boxes and vertex normals.
#include "geometry/draw.h"

#include "geometry/edges.h"
#include "geometry/render.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

// Sends polyhedra to OpenGL in immediate mode, as filled polygons, as finely shaded triangles and
// quadrilaterals, or as lines. The filled drawings gather their settings in a Call, let prepare
// bring normals and the single material up to date, run perPolygon before each polygon and finish
// with end, which switches off any coordinate generation left on. Normals and edges are recomputed
// only when the record marks them dirty, so drawing can change the record. This switch is shared
// by all polyhedra.
int showVertexNormals = 0;

// One drawing call: what it sends, the material it applied last and whether it switched
// texture-coordinate generation on.
struct Call {
    PHedronRecord* p;
    bool texturing;
    bool generated;
    bool normals;
    bool shading;
    // Display lists indexed by material number, owned by the caller; count is the bound that
    // applyMaterial checks against.
    const GLuint* lists;
    int count;
    // Starts at a value no ordinary material index has, so the first polygon's material is
    // applied.
    int lastMaterial = INT_MIN;
    bool generating = false;
};

// A shaded record gets normals even when the caller asks for none. The last two fields keep their
// defaults, so each drawing starts with no material remembered and generation off.
Call begin(PHedronRecord* p, int texturing, int generated, int normalsWanted, const GLuint* lists,
           int count) {
    return Call{p,     texturing != 0, generated != 0, p->shading || normalsWanted, p->shading != 0,
                lists, count};
}

// An index outside the lists is reported and leaves the current GL material in force; drawing goes
// on.
void applyMaterial(const Call& c, int m) {
    if (!c.lists || m < 0 || m >= c.count)
        fprintf(stderr, "gePHedron: not enough materials\n");
    else
        glCallList(c.lists[m]);
}

// A polygon's own material counts only above 0. Under HAS_SUB_MATERIALS, material 2 selects list
// 2, while 0 or -1 falls back to singleMaterial.
int materialOf(const PHedronRecord* p, const PolygonRecord* pg) {
    return (p->info & HAS_SUB_MATERIALS) && pg->material > 0 ? pg->material : p->singleMaterial;
}

// When the record does not use vertex normals the dirty flag stays set, so they are still computed
// if that use is switched on later.
void refreshNormals(PHedronRecord* p) {
    if ((p->info & USE_VERTEX_NORMALS) && p->normalsDirty) {
        gePHedronSetVertexNormals(p);
        p->normalsDirty = 0;
    }
}

// Must run before the first polygon: it renews the vertex normals that the loops read and settles
// whether texture coordinates are sent at all.
void prepare(Call& c) {
    PHedronRecord* p = c.p;
    if (c.normals) refreshNormals(p);
    // Generated coordinates are taken by vertex: without one for every vertex there are none.
    if (c.texturing && c.generated && (!p->genUvs || p->ngenUvs < p->nvertices))
        c.texturing = false;
    // With one material for the whole record this is the only place it is applied; with
    // sub-materials perPolygon does it.
    if (c.shading && !(p->info & HAS_SUB_MATERIALS)) applyMaterial(c, p->singleMaterial);
}

void setGeneration(bool on) {
    if (on) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

// The texture-coordinate list of a polygon in this call, none when it sends none.
const int32_t* uvList(const Call& c, const PolygonRecord* pg) {
    if (!c.texturing) return nullptr;
    return c.generated ? pg->vi : pg->uvi;
}

// k is a position in the polygon and list must come from uvList for the same call. For generated
// coordinates with vi 4, 7, 9, k = 1 gives genUvs[7].
const float* uvAt(const Call& c, const int32_t* list, int k) {
    return c.generated ? c.p->genUvs[list[k]] : c.p->uvs[list[k]];
}

// Material and texture-coordinate generation before each polygon.
void perPolygon(Call& c, const PolygonRecord* pg) {
    if (c.shading && (c.p->info & HAS_SUB_MATERIALS)) {
        int m = materialOf(c.p, pg);
        if (m != c.lastMaterial) applyMaterial(c, m);
        // Remembered even if the index was refused, so a run of polygons with the same bad
        // material is reported once, not for each polygon.
        c.lastMaterial = m;
    }
    if (!c.texturing) return;
    if (uvList(c, pg)) {
        // Generation would override the coordinates sent with glTexCoord, so it goes off before a
        // polygon that has its own.
        if (c.generating) setGeneration(false);
        c.generating = false;
    } else if (!c.generating) {
        // The caller's generation mode gives the coordinates the polygon lacks.
        setGeneration(true);
        c.generating = true;
    }
}

void end(Call& c) {
    if (c.generating) setGeneration(false);
    c.generating = false;
}

bool vertexNormals(const Call& c) {
    return c.normals && (c.p->info & USE_VERTEX_NORMALS);
}

void plainPolygons(Call& c) {
    PHedronRecord* p = c.p;
    for (int j = 0; j < p->npolygons; ++j) {
        const PolygonRecord* pg = p->polygons[j];
        perPolygon(c, pg);
        if (c.normals && (p->info & USE_POLYG_NORMALS)) glNormal3fv(pg->normal);
        const int32_t* uv = uvList(c, pg);
        glBegin(GL_POLYGON);
        // Stops at outNvert, so entries of vi beyond it are not drawn. Normal and texture
        // coordinate precede each glVertex, which takes the values current at that moment.
        for (int k = 0; k < pg->outNvert; ++k) {
            if (vertexNormals(c)) glNormal3fv(p->vnormals[pg->ni[k]]);
            if (uv) glTexCoord2fv(uvAt(c, uv, k));
            glVertex3fv(p->vertices[pg->vi[k]]);
        }
        glEnd();
    }
}

void drawVertexNormals(const PHedronRecord* p) {
    glColor4ub(255, 255, 255, 255);
    glBegin(GL_LINES);
    for (int j = 0; j < p->npolygons; ++j) {
        const PolygonRecord* pg = p->polygons[j];
        for (int k = 0; k < pg->outNvert; ++k) {
            if (pg->ni[k] < 0 || pg->ni[k] >= p->nvnormals) continue; // never computed
            const float* v = p->vertices[pg->vi[k]];
            const float* n = p->vnormals[pg->ni[k]];
            glVertex3fv(v);
            // Each line is as long as its normal: (0, 0, 1) at vertex (1, 2, 3) ends at (1, 2, 4).
            glVertex3f(v[0] + n[0], v[1] + n[1], v[2] + n[2]);
        }
    }
    glEnd();
}

// A convex polygon of more than four points as triangles about its centre.
void centreFan(const Call& c, const PolygonRecord* pg, const int32_t* uv) {
    const PHedronRecord* p = c.p;
    int m = pg->outNvert;
    float centre[3] = {0, 0, 0}, normal[3] = {0, 0, 0}, tex[2] = {0, 0};
    for (int k = 0; k < m; ++k) {
        for (int i = 0; i < 3; ++i) {
            // The centre is the mean of the corners, which lies inside because the polygon is
            // convex. Texture coordinates are averaged alike; normals are summed and scaled
            // afterwards.
            centre[i] += p->vertices[pg->vi[k]][i] / static_cast<float>(m);
            normal[i] += p->vnormals[pg->ni[k]][i];
        }
        if (uv)
            for (int i = 0; i < 2; ++i)
                tex[i] += uvAt(c, uv, k)[i] / static_cast<float>(m);
    }
    float len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // Corner normals that nearly cancel out give no direction, so the tiny sum is left as it is
    // rather than divided by almost zero.
    if (len > 0.0001f)
        for (float& x : normal)
            x /= len;
    // Starting previous at the last corner closes the fan. Five corners give the pairs 4-0, 0-1,
    // 1-2, 2-3 and 3-4, all running the way the outline does.
    for (int k = 0, previous = m - 1; k < m; previous = k++) {
        const float* v[3] = {p->vertices[pg->vi[previous]], p->vertices[pg->vi[k]], centre};
        const float* n[3] = {p->vnormals[pg->ni[previous]], p->vnormals[pg->ni[k]], normal};
        const float* t[3] = {nullptr, nullptr, nullptr};
        if (uv) {
            t[0] = uvAt(c, uv, previous);
            t[1] = uvAt(c, uv, k);
            t[2] = tex;
        }
        geRenderTriangle(v, n, t);
    }
}

void accuratePolygon(Call& c, const PolygonRecord* pg) {
    const PHedronRecord* p = c.p;
    const int32_t* uv = uvList(c, pg);
    int m = pg->outNvert;
    // Without vertex normals there is nothing to interpolate, and a fan about the mean could spill
    // outside a concave outline, so both go to GL as one polygon. A concave one of four points
    // still takes the quadrilateral path.
    if (!(p->info & USE_VERTEX_NORMALS) || (m > 4 && pg->concave)) {
        glBegin(GL_POLYGON);
        for (int k = 0; k < m; ++k) {
            if (p->info & USE_VERTEX_NORMALS) glNormal3fv(p->vnormals[pg->ni[k]]);
            if (uv) glTexCoord2fv(uvAt(c, uv, k));
            glVertex3fv(p->vertices[pg->vi[k]]);
        }
        glEnd();
        return;
    }
    if (m > 4) {
        centreFan(c, pg, uv);
        return;
    }
    // Larger polygons have returned by now, so the four-entry arrays below are enough.
    if (m < 3) return;
    const float* v[4];
    const float* n[4];
    const float* t[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int k = 0; k < m; ++k) {
        v[k] = p->vertices[pg->vi[k]];
        n[k] = p->vnormals[pg->ni[k]];
        if (uv) t[k] = uvAt(c, uv, k);
    }
    if (m == 3)
        geRenderTriangle(v, n, t);
    else
        geRenderQuadriliteral(v, n, t);
}

} // namespace

void gePHedronRender(PHedronRecord* p, int texturing, int generated, int normalsWanted,
                     const GLuint* lists, int count) {
    if (!p) return;
    Call c = begin(p, texturing, generated, normalsWanted, lists, count);
    prepare(c);
    plainPolygons(c);
    if (showVertexNormals && (p->info & USE_VERTEX_NORMALS)) drawVertexNormals(p);
    end(c);
}

void gePHedronRenderAccurate(PHedronRecord* p, int texturing, int generated, int normalsWanted,
                             const GLuint* lists, int count) {
    if (!p) return;
    // Decided before geRenderInit, so every path that calls it also reaches geRenderExit.
    if (!p->shading) {
        gePHedronRender(p, texturing, generated, normalsWanted, lists, count);
        return;
    }
    geRenderInit();
    Call c = begin(p, texturing, generated, normalsWanted, lists, count);
    prepare(c);
    for (int j = 0; j < p->npolygons; ++j) {
        const PolygonRecord* pg = p->polygons[j];
        perPolygon(c, pg);
        if (p->info & USE_POLYG_NORMALS) glNormal3fv(pg->normal);
        accuratePolygon(c, pg);
    }
    end(c);
    geRenderExit();
}

// Draws each polygon's outline as a loop, or, under USE_DISTINCT_EDGES, each entry of the edge
// list as one line. Texturing is off in the Call, so generation is never switched on and end is
// not needed.
void gePHedronRenderOutline(PHedronRecord* p, int, int, int, const GLuint* lists, int count) {
    if (!p) return;
    Call c = begin(p, 0, 0, 0, lists, count);
    if (!(p->info & USE_DISTINCT_EDGES)) {
        if (c.shading) prepare(c);
        for (int j = 0; j < p->npolygons; ++j) {
            const PolygonRecord* pg = p->polygons[j];
            if (c.shading) {
                perPolygon(c, pg);
                if (p->info & USE_POLYG_NORMALS) glNormal3fv(pg->normal);
            }
            glBegin(GL_LINE_LOOP);
            for (int k = 0; k < pg->outNvert; ++k) {
                if (c.shading && (p->info & USE_VERTEX_NORMALS))
                    glNormal3fv(p->vnormals[pg->ni[k]]);
                glVertex3fv(p->vertices[pg->vi[k]]);
            }
            glEnd();
        }
        return;
    }
    // The edge list is built on first need and kept until the record marks it dirty again.
    if (p->edgesDirty) {
        gePHedronMakeEdgeList(p);
        p->edgesDirty = 0;
    }
    if (c.shading) {
        // Edges all share one material: the first polygon's own if it is above 0, otherwise
        // singleMaterial, whatever later polygons have.
        bool own =
            (p->info & HAS_SUB_MATERIALS) && p->npolygons > 0 && p->polygons[0]->material > 0;
        applyMaterial(c, own ? p->polygons[0]->material : p->singleMaterial);
    }
    for (int k = 0; k < p->nedges; ++k) {
        const PHedronEdge& e = p->edges[k];
        glBegin(GL_LINES);
        // An edge is lit with the face normal of the polygon recorded as its pgn0.
        if (c.shading) glNormal3fv(p->polygons[e.pgn0]->normal);
        glVertex3fv(p->vertices[e.vmin]);
        glVertex3fv(p->vertices[e.vmax]);
        glEnd();
    }
}

void geDisplayBox(const float a[3], const float b[3], int) {
    // Two loops, at x = a[0] and x = b[0], give eight edges; the four lines along x below complete
    // the twelve. The corners may come in either order.
    for (float x : {a[0], b[0]}) {
        glBegin(GL_LINE_LOOP);
        glVertex3f(x, a[1], a[2]);
        glVertex3f(x, b[1], a[2]);
        glVertex3f(x, b[1], b[2]);
        glVertex3f(x, a[1], b[2]);
        glEnd();
    }
    const float yz[4][2] = {{a[1], a[2]}, {a[1], b[2]}, {b[1], a[2]}, {b[1], b[2]}};
    for (const auto& q : yz) {
        glBegin(GL_LINES);
        glVertex3f(a[0], q[0], q[1]);
        glVertex3f(b[0], q[0], q[1]);
        glEnd();
    }
}

void gePHedronDisplayBoundingBox(PHedronRecord* p) {
    float lo[3], hi[3];
    // The corners are uninitialized until the call fills them, so nothing is drawn when it returns
    // 0.
    if (gePHedronBoundingBox(p, lo, hi)) geDisplayBox(lo, hi, 0);
}

// Stays in force until changed. It is read in gePHedronRender alone, so outlines and shaded
// accurate drawings ignore it.
void gePHedronShowVertexNormals(int on) {
    showVertexNormals = on;
}
