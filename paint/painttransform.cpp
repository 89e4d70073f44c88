// Paint transforms: stroke matrices, inversions, boxes and the image/screen mappings.
#include "paint/painttransform.h"

#include "display/graphics.h"
#include "display/tiling.h"
#include "display/viewer.h"
#include "frames/framesinit.h"
#include "menu/viewing.h"
#include "paint/paintcanvas.h"
#include "paint/paintstrokehooks.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

namespace {

// Turns a stroke's translation, scale, rotation and centre, read through the stroke hooks, into
// 3x3 matrices or OpenGL calls, and maps points, boxes and brush sizes between image and window.
// The matrices are built for row vectors, with the translation in m[6] and m[7]. StrokeMatrix does
// the common part and its callers add centre and translation. The pixel ratio here is shared state
// set by p_changePixelRatio, so matrices built before a change do not match those built after it.
float paintPixelRatioX = 1.0f, paintPixelRatioY = 1.0f;

PaintStrokeTransform ReadTrans(const PaintStroke* stroke) {
    PaintStrokeTransform t{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    if (stroke && PaintStrokeHook.getTrans) PaintStrokeHook.getTrans(stroke, &t);
    return t;
}

bool IsPaste(const PaintStroke* stroke) {
    return stroke && PaintStrokeHook.strokeKind &&
           PaintStrokeHook.strokeKind(stroke) == PAINT_STROKE_KIND_PASTE;
}

void ReadBox(const PaintStroke* stroke, float box[4]) {
    box[0] = box[1] = box[2] = box[3] = 0;
    if (stroke && PaintStrokeHook.strokeBox) PaintStrokeHook.strokeBox(stroke, box);
}

bool TransformValidTile(int tile) {
    return tile >= TileFirst() && tile <= TileLast() && TileGetNbTiles() > 0;
}

// Pixel ratio, stroke scale and pivot into m, around the centre (cx, cy) and angle a.
void StrokeMatrix(const PaintStroke* stroke, const PaintStrokeTransform& t, float cx, float cy,
                  float angle, PaintMatrix* m) {
    float sx = t.sx, sy = t.sy;
    // The division by the ratio below cancels this for an unrotated paste: at ratio 1.25, scale 2
    // becomes 2.5 and ends as 2 again, while another stroke would end at 1.6.
    if (IsPaste(stroke)) sx *= paintPixelRatioX, sy *= paintPixelRatioY;
    PaintMatrix p;
    p_genPivotMatrix(&p, cx, cy, sx, sy, angle);
    p_identityMatrix(m);
    m->m[0] = float(1.0 / double(paintPixelRatioX));
    m->m[4] = float(1.0 / double(paintPixelRatioY));
    // Applies the pivot matrix first and the ratio second. Both leave the centre at the origin, so
    // callers can add its position unscaled.
    p_multMatrix(&p, m);
}

// The origin of the visible part of the image and the unzoomed area it occupies.
bool Unzoomed(int tile, int zoomed) {
    return tile == TILE_DUMMY && !zoomed && ViewingGetCurrentViewer() && ViewingGetZoom() >= 1.0f;
}

void NoZoomFrame(Rect* n, Rect* k) {
    ViewingGetNoZoomArea(n);
    VuGetClipImage(ViewingGetVu(), k);
}

} // namespace

void p_identityMatrix(PaintMatrix* m) {
    *m = PaintMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

// Scales about (cx, cy), then rotates by a degrees, and leaves the pivot at the origin instead of
// moving it back. Centre (10, 0), scale 2 and 90 degrees take (11, 0) to (0, 2).
void p_genPivotMatrix(PaintMatrix* m, float cx, float cy, float sx, float sy, float a) {
    const float theta = float(double(a) / 180.0 * M_PI);
    const float c = cosf(theta), s = sinf(theta);
    m->m[0] = sx * c;
    m->m[1] = sx * s;
    m->m[2] = 0;
    m->m[3] = -sy * s;
    m->m[4] = sy * c;
    m->m[5] = 0;
    m->m[6] = -cx * sx * c + cy * sy * s;
    m->m[7] = -cx * sx * s - cy * sy * c;
    m->m[8] = 1;
}

// Leaves a times b in b, which for row vectors applies a first. The product is gathered in r
// because b is still being read.
void p_multMatrix(const PaintMatrix* a, PaintMatrix* b) {
    PaintMatrix r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r.m[i * 3 + j] = a->m[i * 3] * b->m[j] + a->m[i * 3 + 1] * b->m[3 + j] +
                             a->m[i * 3 + 2] * b->m[6 + j];
    *b = r;
}

void p_genMatrix(const PaintStroke* stroke, PaintMatrix* m) {
    PaintStrokeTransform t = ReadTrans(stroke);
    StrokeMatrix(stroke, t, t.cx, t.cy, t.rz, m);
    m->m[6] += t.cx + t.tx;
    m->m[7] += t.cy + t.ty;
}

void p_genTranslateScaleMatrix(const PaintStroke* stroke, PaintMatrix* m) {
    PaintStrokeTransform t = ReadTrans(stroke);
    StrokeMatrix(stroke, t, t.cx, t.cy, 0, m);
    m->m[6] += t.cx + t.tx;
    m->m[7] += t.cy + t.ty;
}

void PaintGetScreenTRSMatrix(const PaintStroke* stroke, int tile, PaintMatrix* m) {
    const float z = ViewingGetAppliedZoom();
    PaintStrokeTransform t = ReadTrans(stroke);
    float cx = t.cx, cy = t.cy;
    // If the mapping fails, the centre stays in world coordinates, which p_worldToScreen copies
    // out first. The translation is a distance, so it is only multiplied by the zoom: 10 at zoom 2
    // gives 20.
    p_worldToScreen(tile, t.cx, t.cy, &cx, &cy);
    StrokeMatrix(stroke, t, cx, cy, t.rz, m);
    m->m[6] += cx + t.tx * z;
    m->m[7] += cy + t.ty * z;
}

void PaintLoadModelingMatrix(const PaintStroke* stroke, int tile, int zoomed) {
    if (!stroke) return;
    // Without the zoomed flag, a view enlarged to 2 still moves the stroke by unmagnified
    // distances; below 1 the applied zoom counts either way.
    float z = (!zoomed && ViewingGetZoom() >= 1.0f) ? 1.0f : ViewingGetAppliedZoom();
    PaintStrokeTransform t = ReadTrans(stroke);
    float cx = t.cx, cy = t.cy;
    PaintWorldToScreen_Special(tile, zoomed, t.cx, t.cy, &cx, &cy);
    // OpenGL applies these calls to a vertex in reverse: centre to the origin, scale, rotations
    // about x, y and z, pixel ratio, then centre plus translation, which in the plane is the order
    // of p_genMatrix. They multiply onto the current matrix, so saving and restoring it is up to
    // the caller.
    glTranslatef(z * t.tx + cx, z * t.ty + cy, t.tz);
    glScalef(float(1.0 / double(paintPixelRatioX)), float(1.0 / double(paintPixelRatioY)), 1);
    glRotatef(t.rz, 0, 0, 1);
    glRotatef(t.ry, 0, 1, 0);
    glRotatef(t.rx, 1, 0, 0);
    if (IsPaste(stroke)) glScalef(t.sx * paintPixelRatioX, t.sy * paintPixelRatioY, t.sz);
    else glScalef(t.sx, t.sy, t.sz);
    glTranslatef(-cx, -cy, 0);
}

void PaintSetModelViewMatrix(const PaintStroke* stroke, int tile) {
    PaintLoadModelingMatrix(stroke, tile, 1);
}

namespace {

float Determinant(const float* m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Cofactor of each position (the adjugate transposed).
void Cofactors(const float* m, float* c) {
    c[0] = m[4] * m[8] - m[5] * m[7];
    c[1] = -(m[3] * m[8] - m[5] * m[6]);
    c[2] = m[3] * m[7] - m[4] * m[6];
    c[3] = -(m[1] * m[8] - m[2] * m[7]);
    c[4] = m[0] * m[8] - m[2] * m[6];
    c[5] = -(m[0] * m[7] - m[1] * m[6]);
    c[6] = m[1] * m[5] - m[2] * m[4];
    c[7] = -(m[0] * m[5] - m[2] * m[3]);
    c[8] = m[0] * m[4] - m[1] * m[3];
}

} // namespace

// Divides the cofactors by the determinant without transposing, which gives the inverse
// transposed: it fits p_transformPoint with a form other than 1, while p_inverseMatrix_working
// fits form 1. For a singular matrix it returns 0 and leaves the undivided cofactors in out.
int p_inverseMatrix(const PaintMatrix* m, PaintMatrix* out) {
    PaintMatrix c;
    Cofactors(m->m, c.m);
    const float det = Determinant(m->m);
    *out = c;
    if (std::fabs(double(det)) < 1e-4) return 0;
    for (float& v : out->m)
        v /= det;
    return 1;
}

int p_inverseMatrix_working(const PaintMatrix* m, PaintMatrix* out) {
    const float det = Determinant(m->m);
    // out stays untouched here. At pixel ratio 1 a stroke matrix has the determinant sx times sy,
    // so a scale of 0.005 both ways, 0.000025, counts as singular.
    if (std::fabs(double(det)) < 1e-4) return 0;
    PaintMatrix c;
    Cofactors(m->m, c.m);
    const float r = float(1.0 / double(det));
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            out->m[i * 3 + j] = c.m[j * 3 + i] * r; // the adjugate: cofactors transposed
    return 1;
}

void p_transformPoint(const PaintMatrix* m, float* x, float* y, int form) {
    const float* a = m->m;
    float nx, ny;
    // Form 1 takes the point as a row vector, with the translation in a[6] and a[7]; otherwise it
    // is a column vector, with the translation in a[2] and a[5]. Nothing is divided by a third
    // coordinate, so the matrix must be affine.
    if (form == 1) {
        nx = *x * a[0] + *y * a[3] + a[6];
        ny = *x * a[1] + *y * a[4] + a[7];
    } else {
        nx = *x * a[0] + *y * a[1] + a[2];
        ny = *x * a[3] + *y * a[4] + a[5];
    }
    *x = nx;
    *y = ny;
}

void p_transformBBox(float box[4], const PaintMatrix* m) {
    // All four corners are needed, as a rotation can make any of them the extreme: 0, 0, 10, 4
    // turned by 90 degrees becomes -4, 0, 0, 10.
    float xs[4] = {box[0], box[0], box[2], box[2]};
    float ys[4] = {box[1], box[3], box[3], box[1]};
    for (int i = 0; i < 4; i++)
        p_transformPoint(m, &xs[i], &ys[i], 1);
    box[0] = box[2] = xs[0];
    box[1] = box[3] = ys[0];
    for (int i = 1; i < 4; i++) {
        box[0] = std::fmin(box[0], xs[i]);
        box[2] = std::fmax(box[2], xs[i]);
        box[1] = std::fmin(box[1], ys[i]);
        box[3] = std::fmax(box[3], ys[i]);
    }
}

void PaintTransformRect(Rect* rect, const PaintMatrix* m) {
    float box[4] = {float(rect->x1), float(rect->y1), float(rect->x2), float(rect->y2)};
    p_transformBBox(box, m);
    rect->x1 = int(box[0]);
    rect->y1 = int(box[1]);
    rect->x2 = int(box[2]);
    rect->y2 = int(box[3]);
}

int PaintStrokeScreenBBox(const PaintStroke* stroke, int tile, const PaintMatrix* m, Rect* out) {
    const Rect* canvas = PaintGetCanvas(tile, 1);
    if (!canvas) return 0;
    float box[4];
    ReadBox(stroke, box);
    p_transformBBox(box, m);
    float x1, y1, x2, y2;
    p_worldToScreen(tile, box[0], box[1], &x1, &y1);
    p_worldToScreen(tile, box[2], box[3], &x2, &y2);
    p_getMinMax(&x1, &y1, &x2, &y2);
    Rect r = {int(x1) - 2, int(y1) - 2, int(x2) + 2, int(y2) + 2};
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    // Both edges are clamped, so a stroke beside the canvas collapses onto its edge and the result
    // is still 1: on a canvas from 0 to 99, 118 to 142 becomes 99 to 99.
    r.x1 = clamp(r.x1, canvas->x1, canvas->x2);
    r.x2 = clamp(r.x2, canvas->x1, canvas->x2);
    r.y1 = clamp(r.y1, canvas->y1, canvas->y2);
    r.y2 = clamp(r.y2, canvas->y1, canvas->y2);
    *out = r;
    return 1;
}

int PaintStrokeWorldBBox(const PaintStroke* stroke, int* x1, int* y1, int* x2, int* y2) {
    PaintMatrix m;
    p_genMatrix(stroke, &m);
    float box[4];
    ReadBox(stroke, box);
    p_transformBBox(box, &m);
    *x1 = int(box[0] - 4);
    *y1 = int(box[1] - 4);
    *x2 = int(box[2] + 4);
    *y2 = int(box[3] + 4);
    const int w = FrameWidth, h = FrameHeight;
    // Tested before the clamp and with the margin of 4 included: at width 720 a box reaching 718
    // gives 722, counts as clipped and ends at 719.
    int clipped = !(*x1 >= 0 && *x2 < w && *y1 >= 0 && *y2 < h);
    auto clamp = [](int* v, int hi) { *v = *v < 0 ? 0 : (*v > hi ? hi : *v); };
    clamp(x1, w - 1);
    clamp(x2, w - 1);
    clamp(y1, h - 1);
    clamp(y2, h - 1);
    return clipped;
}

int p_isTRSActive(const PaintStroke* stroke) {
    if (!stroke) return 0;
    PaintStrokeTransform t = ReadTrans(stroke);
    // The tolerance keeps rounding from counting as a change: a scale of 1.00005 is still
    // inactive.
    auto off = [](double v) { return std::fabs(v) > 1e-4; };
    return off(t.tx) || off(t.ty) || off(t.tz) || off(double(t.sx) - 1) ||
           off(double(t.sy) - 1) || off(t.rz);
}

void p_getMinMax(float* x1, float* y1, float* x2, float* y2) {
    if (*x2 < *x1) std::swap(*x1, *x2);
    if (*y2 < *y1) std::swap(*y1, *y2);
}

int p_worldToScreen(int tile, float x, float y, float* sx, float* sy) {
    *sx = x;
    *sy = y;
    if (tile == TILE_DUMMY) {
        if (!ViewingGetCurrentViewer()) return 0;
        ViewingImageToWindowFloat(x, y, sx, sy);
        return 1;
    }
    if (!TransformValidTile(tile)) return 0;
    // A tile differs from the image by a shift only: ortho origin 100 and viewport origin 20 take
    // x 150 to 70, and p_screenToWorld takes 70 back to 150.
    const Rect* o = TileGetOrthoCoord(tile);
    const Rect* v = TileGetViewport(tile);
    *sx = x - float(o->x1 - v->x1);
    *sy = y - float(o->y1 - v->y1);
    return 1;
}

int p_screenToWorld(int tile, float sx, float sy, float* x, float* y) {
    *x = sx;
    *y = sy;
    if (tile == TILE_DUMMY) {
        if (!ViewingGetCurrentViewer()) return 0;
        ViewingWindowToImageFloat(sx, sy, x, y);
        return 1;
    }
    if (!TransformValidTile(tile)) return 0;
    const Rect* o = TileGetOrthoCoord(tile);
    const Rect* v = TileGetViewport(tile);
    *x = sx + float(o->x1 - v->x1);
    *y = sy + float(o->y1 - v->y1);
    return 1;
}

int PaintWorldToScreen_Special(int tile, int zoomed, float x, float y, float* sx, float* sy) {
    if (!Unzoomed(tile, zoomed)) return p_worldToScreen(tile, x, y, sx, sy);
    Rect n, k;
    // One image pixel is one window pixel here: with the visible image starting at 100 and its
    // area at 20, x 130 lands on 50.
    NoZoomFrame(&n, &k);
    *sx = float(n.x1) + x - float(k.x1);
    *sy = float(n.y1) + y - float(k.y1);
    return 1;
}

int PaintScreenToWorld_Special(int tile, int zoomed, float sx, float sy, float* x, float* y) {
    if (!Unzoomed(tile, zoomed)) return p_screenToWorld(tile, sx, sy, x, y);
    Rect n, k;
    NoZoomFrame(&n, &k);
    *x = sx - float(n.x1) + float(k.x1);
    *y = sy - float(n.y1) + float(k.y1);
    return 1;
}

float p_worldToScreenBrushSize(float zoom, float size) {
    return size * zoom;
}

float p_screenToWorldBrushSize(float zoom, float size) {
    return size / zoom;
}

void p_changePixelRatio(int mode) {
    if (mode == 0) {
        paintPixelRatioX = paintPixelRatioY = 1.0f;
    } else if (mode == 1) {
        // StrokeMatrix divides by the ratio, so an aspect ratio of 0 or less falls back to 1. A
        // mode other than 0 and 1 keeps the current ratio.
        paintPixelRatioX = GraphicsPixelAspectRatio > 0 ? GraphicsPixelAspectRatio : 1.0f;
        paintPixelRatioY = 1.0f;
    }
}

void p_getPixelRatio(float* rx, float* ry) {
    *rx = paintPixelRatioX;
    *ry = paintPixelRatioY;
}

int p_nonSquarePixelRatio() {
    return std::fabs(double(paintPixelRatioX) - 1) > 1e-4 ||
           std::fabs(double(paintPixelRatioY) - 1) > 1e-4;
}

float p_calXRatioMove(const PaintMatrix* a, const PaintMatrix* b, float x, float y) {
    float ax = x, ay = y, bx = x, by = y;
    p_transformPoint(a, &ax, &ay, 1);
    p_transformPoint(b, &bx, &by, 1);
    // Undoes the division by the ratio inside the stroke matrices: at 1.25, x positions 108 and
    // 100 give a move of 10.
    return (ax - bx) * paintPixelRatioX;
}

void p_printMatrix(const PaintMatrix* m) {
    for (int i = 0; i < 3; i++)
        printf("%g %g %g\n", m->m[i * 3], m->m[i * 3 + 1], m->m[i * 3 + 2]);
    printf("\n");
}
