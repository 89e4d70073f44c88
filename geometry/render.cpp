// Accurate rendering by adaptive subdivision in screen space.
#include "geometry/render.h"

#include "chanedit/glmath.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Cuts triangles and quadrilaterals in half until their projected sides fall under these
// thresholds, then sends the pieces to GL. geRenderInit has to run first, and again after a change
// of matrices or viewport, because every projection uses the values it stored. A draw call
// projects its corners once; the recursion then derives each new point from its two parents and
// passes squared side lengths along, while the level counters bound its depth.
float fineThreshold = 1.f; // accuracy squared, in squared pixels
float coarseThreshold = 4.f;
float matrix[16];
float halfWidth = 1, halfHeight = 1;
// Raised on entry and lowered at the end of each recursive call, so an early return between the
// two would use up levels for good.
int levelTriangle = 0, levelTriangleNoN = 0, levelQuad = 0;

// A vertex's place on the screen: a and b scaled to pixels, the clip-space w, and the screen
// position. A vertex at or behind the eye plane (w <= 0) has no screen size.
struct Projection {
    float a, b, w, x, y;
    bool behind;
};

Projection finish(float a, float b, float w) {
    Projection r{a, b, w, 0, 0, !(w > 0)};
    if (!r.behind) {
        r.x = a / w;
        r.y = b / w;
    }
    return r;
}

Projection project(const float v[3]) {
    const float* M = matrix;
    float a = M[0] * v[0] + M[4] * v[1] + M[8] * v[2] + M[12];
    float b = M[1] * v[0] + M[5] * v[1] + M[9] * v[2] + M[13];
    float w = M[3] * v[0] + M[7] * v[1] + M[11] * v[2] + M[15];
    return finish(a * halfWidth, b * halfHeight, w);
}

struct Vertex {
    float p[3];
    float n[3];
    float t[2];
    Projection r;
};

Vertex make(const float* p, const float* n, const float* t) {
    Vertex v{};
    memcpy(v.p, p, sizeof v.p);
    if (n) memcpy(v.n, n, sizeof v.n);
    if (t) memcpy(v.t, t, sizeof v.t);
    v.r = project(p);
    return v;
}

// The midpoint: positions, normals (left to GL's normalization) and texture coordinates
// averaged, and the projection of the averaged a, b and w.
Vertex mid(const Vertex& u, const Vertex& v) {
    Vertex m;
    for (int c = 0; c < 3; ++c) {
        m.p[c] = (u.p[c] + v.p[c]) * 0.5f;
        m.n[c] = (u.n[c] + v.n[c]) * 0.5f;
    }
    for (int c = 0; c < 2; ++c)
        m.t[c] = (u.t[c] + v.t[c]) * 0.5f;
    // Averaging before the division gives the true projection of the midpoint. With a = 0, w = 1
    // and a = 400, w = 4 the screen x are 0 and 100, and the midpoint lands at 200 / 2.5 = 80, not
    // 50.
    m.r = finish((u.r.a + v.r.a) * 0.5f, (u.r.b + v.r.b) * 0.5f, (u.r.w + v.r.w) * 0.5f);
    return m;
}

float length2(const Vertex& u, const Vertex& v) {
    float dx = u.r.x - v.r.x, dy = u.r.y - v.r.y;
    return dx * dx + dy * dy;
}

struct Sending {
    bool normals;
    bool uvs;
};

void send(const Vertex& v, Sending s) {
    // glVertex3fv emits the vertex with the current normal and texture coordinate, so it has to
    // come last.
    if (s.normals) glNormal3fv(v.n);
    if (s.uvs) glTexCoord2fv(v.t);
    glVertex3fv(v.p);
}

template <typename... V>
void strip(GLenum mode, Sending s, const V&... v) {
    glBegin(mode);
    (send(v, s), ...);
    glEnd();
}

void subdivTriangle(Vertex v0, Vertex v1, Vertex v2, float e01, float e12, float e20, Sending s) {
    int& level = s.normals ? levelTriangle : levelTriangleNoN;
    ++level;
    if (level > GE_RENDER_MAX_LEVEL)
        printf(s.normals ? "SubdivTriangleRender2: level overflow %d > %d\n"
                         : "SubdivTriangleRender2NoN: level overflow %d > %d\n",
               level, GE_RENDER_MAX_LEVEL);
    // The longest side first, keeping the cyclic order; the first in order wins a tie.
    if (!(e01 >= e12 && e01 >= e20)) {
        // (e01, e12, e20) = (1, 9, 4) becomes (9, 4, 1) here, and (1, 4, 9) becomes (9, 1, 4) in
        // the other branch; vertices and lengths must turn together.
        if (e12 >= e20) {
            Vertex t = v0;
            v0 = v1, v1 = v2, v2 = t;
            float e = e01;
            e01 = e12, e12 = e20, e20 = e;
        } else {
            Vertex t = v2;
            v2 = v1, v1 = v0, v0 = t;
            float e = e20;
            e20 = e12, e12 = e01, e01 = e;
        }
    }
    float longest = e01, other = e12 > e20 ? e12 : e20;
    // A vertex behind the eye has its screen position left at 0, 0, so lengths to it mean nothing
    // and the piece goes to GL whole.
    bool unsplit = level > GE_RENDER_MAX_LEVEL || v0.r.behind || v1.r.behind || v2.r.behind;
    if (longest <= fineThreshold || unsplit) {
        strip(GL_TRIANGLE_STRIP, s, v0, v1, v2);
    } else {
        Vertex p = mid(v0, v1);
        // When just the longest side is too long, and by less than a factor of two, one cut
        // finishes the piece. The strip then holds v0, p, v2 and p, v1, v2, both wound like the
        // original.
        if (longest < coarseThreshold && other < fineThreshold) {
            strip(GL_TRIANGLE_STRIP, s, v0, p, v2, v1);
        } else {
            subdivTriangle(v0, p, v2, length2(v0, p), length2(p, v2), e20, s);
            subdivTriangle(p, v1, v2, length2(p, v1), e12, length2(v2, p), s);
        }
    }
    --level;
}

void subdivQuad(const Vertex& v0, const Vertex& v1, const Vertex& v2, const Vertex& v3, float e01,
                float e12, float e23, float e30, Sending s) {
    ++levelQuad;
    if (levelQuad > GE_RENDER_MAX_LEVEL)
        printf("SubdivQuadriliteralRender: level overflow %d > %d\n", levelQuad,
               GE_RENDER_MAX_LEVEL);
    float x = e01 > e23 ? e01 : e23, y = e12 > e30 ? e12 : e30;
    bool unsplit =
        levelQuad > GE_RENDER_MAX_LEVEL || v0.r.behind || v1.r.behind || v2.r.behind || v3.r.behind;
    if (x < y) { // the sides v1-v2 and v3-v0 are the long pair
        if (y <= fineThreshold || unsplit) {
            // A quad strip takes its vertices in pairs across, hence v3 before v2.
            strip(GL_QUAD_STRIP, s, v0, v1, v3, v2);
        } else {
            Vertex a = mid(v1, v2), b = mid(v0, v3);
            if (y < coarseThreshold) {
                strip(GL_QUAD_STRIP, s, v0, v1, b, a, v3, v2);
            } else {
                float ab = length2(a, b);
                // The halves are v0, v1, a, b and b, a, v2, v3, which share the cut ab and keep
                // the winding.
                subdivQuad(v0, v1, a, b, e01, length2(v1, a), ab, length2(b, v0), s);
                subdivQuad(b, a, v2, v3, ab, length2(a, v2), e23, length2(v3, b), s);
            }
        }
    } else {
        if (x <= fineThreshold || unsplit) {
            strip(GL_QUAD_STRIP, s, v0, v1, v3, v2);
        } else {
            Vertex c = mid(v0, v1), d = mid(v2, v3);
            if (x < coarseThreshold) {
                strip(GL_QUAD_STRIP, s, v3, v0, d, c, v2, v1);
            } else {
                float cd = length2(c, d);
                // The halves start at v3 and d, so the quadrilateral is turned by one corner: the
                // old e30 becomes the first side.
                subdivQuad(v3, v0, c, d, e30, length2(v0, c), cd, length2(d, v3), s);
                subdivQuad(d, c, v1, v2, cd, length2(c, v1), e12, length2(v2, d), s);
            }
        }
    }
    --levelQuad;
}

} // namespace

void geRenderSetAccuracy(float accuracy) {
    // No accuracy at all would split every piece to the level limit, whatever its size.
    if (!(accuracy > 0) || !std::isfinite(accuracy)) accuracy = 0.1f;
    // Squared to match length2, which takes no root: an accuracy of 0.5 gives 0.25 and 1.
    fineThreshold = accuracy * accuracy;
    coarseThreshold = 4 * accuracy * accuracy;
}

void geRenderInit() {
    MathMatrixGetCurrent(matrix);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Clip coordinates divided by w run from -1 to 1 across the view, so half the viewport turns
    // them into pixels; 0.5 on a width of 800 is 200 pixels from the centre.
    halfWidth = viewport[2] * 0.5f;
    halfHeight = viewport[3] * 0.5f;
    // Averaged normals can be shorter than unit: halfway between (1, 0, 0) and (0, 1, 0) the
    // length is about 0.71, which would dim the lighting.
    glEnable(GL_NORMALIZE);
}

void geRenderExit() {
    glDisable(GL_NORMALIZE);
}

void geRenderTriangle(const float* const vertices[3], const float* const normals[3],
                      const float* const uvs[3]) {
    bool n = normals && normals[0], t = uvs && uvs[0];
    Vertex v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = make(vertices[k], n ? normals[k] : nullptr, t ? uvs[k] : nullptr);
    subdivTriangle(v[0], v[1], v[2], length2(v[0], v[1]), length2(v[1], v[2]), length2(v[2], v[0]),
                   {n, t});
}

void geRenderQuadriliteral(const float* const vertices[4], const float* const normals[4],
                           const float* const uvs[4]) {
    // Only the first pointer of each list is looked at; it decides for all four corners.
    bool n = normals && normals[0], t = uvs && uvs[0];
    Vertex v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = make(vertices[k], n ? normals[k] : nullptr, t ? uvs[k] : nullptr);
    subdivQuad(v[0], v[1], v[2], v[3], length2(v[0], v[1]), length2(v[1], v[2]),
               length2(v[2], v[3]), length2(v[3], v[0]), {n, t});
}
