// Parametric curves drawn in GL (see crvdraw.h).
#include "chanedit/crvdraw.h"

#include "channel/curve.h"

#include <GL/gl.h>

namespace {

// Coordinates the curve lacks are drawn as 0. With four, the last is a weight by which GL divides
// the others.
void Vertex(const float* p, int dim) {
    if (dim == 4)
        glVertex4f(p[0], p[1], p[2], p[3]);
    else
        glVertex3f(p[0], dim > 1 ? p[1] : 0, dim > 2 ? p[2] : 0);
}

void DrawPolyline(CrvRecord* c) {
    if (!CrvPolyBegin(c)) return;
    float p[4] = {0, 0, 0, 0};
    glBegin(GL_LINE_STRIP);
    while (CrvPolyPt(c, p))
        Vertex(p, c->dimension);
    glEnd();
    CrvPolyEnd(c);
}

// The segment's own cubic at steps even subdivisions, by forward differences.
void DrawCubic(const CrvRecord* c, int s, int steps) {
    float p[4] = {0, 0, 0, 0}, d1[4], d2[4], d3[4];
    if (!CrvSegFwdDiffs(c, s, steps, p, d1, d2, d3)) return;
    int dim = c->dimension;
    glBegin(GL_LINE_STRIP);
    // There are steps + 1 vertices, so the strip reaches the segment's end point as well.
    for (int i = 0; i <= steps; ++i) {
        Vertex(p, dim);
        // Each value takes the difference below it before that difference moves on. For t cubed at
        // unit steps, 0, 1, 6, 6 becomes 1, 7, 12, 6 and then 8, 19, 18, 6.
        for (int k = 0; k < dim; ++k) {
            p[k] += d1[k];
            d1[k] += d2[k];
            d2[k] += d3[k];
        }
    }
    glEnd();
}

void DrawSegment(const CrvRecord* c, int s, int steps) {
    float g[4][4] = {};
    int basis = CrvSegGeom(c, s, g[0], g[1], g[2], g[3]);
    int dim = c->dimension;
    if (basis == 1 && (c->flags & LINE_AS_EDGE)) {
        glBegin(GL_LINE_STRIP);
        Vertex(g[0], dim);
        Vertex(g[1], dim);
        glEnd();
        return;
    }
    if (basis == 2 && dim >= 1 && dim <= 3) {
        // The evaluator reads three floats a point, so the four-wide geometry is repacked and
        // missing coordinates stay 0.
        float ctrl[4][3] = {};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < dim; ++k)
                ctrl[i][k] = g[i][k];
        glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 4, &ctrl[0][0]);
        glMapGrid1f(steps, 0, 1);
        glEnable(GL_MAP1_VERTEX_3);
        glEvalMesh1(GL_LINE, 0, steps);
        glDisable(GL_MAP1_VERTEX_3);
        return;
    }
    // Other bases, and every segment of a weighted curve: the segment's own cubic, which is what
    // the tessellations draw too.
    DrawCubic(c, s, steps);
}

} // namespace

int CrvDraw(CrvRecord* curve) {
    if (!curve) return 0;
    if (curve->mode == STRIDE || curve->mode == CHORD) {
        DrawPolyline(curve);
        return 1;
    }
    // A step count of 0 or less falls back to 1, which draws a segment as a single line between
    // its ends.
    int steps = curve->steps > 0 ? curve->steps : 1;
    for (int s = 0; s < curve->nsegments; ++s)
        DrawSegment(curve, s, steps);
    return 1;
}
