// Gradient ramps: ordered lists of colour points drawn as smoothly shaded bands across the axis
// from the first to the last point (linear) or as rings about the first point (radial), and the
// gradient reveal of strokes, whose two-point ramp is built from the stroke's gradient channels
// for one drawing and deleted again.
#include "display/graphics.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintsurface.h"
#include "strokes/strokedraw.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A broken contract of the module is said on the console and refused; the program goes on.
bool Check(bool ok, const char* condition) {
    // The condition arrives as text and is only printed; the result is handed back so that callers
    // can test and leave in one statement.
    if (!ok) std::fprintf(stderr, "paintgrad: assertion \"%s\" failed\n", condition);
    return ok;
}

// Counts the new point and makes it current. The callers must already have joined it to its
// neighbours and moved the end pointers, since none of that happens here.
void Link(GradientRecord* g, GradientPointRecord* p) {
    g->size++;
    g->currentPoint = p;
}

} // namespace

int GradientNew(GradientRecord** out) {
    if (!out) return GRADIENT_NO_MEMORY;
    *out = static_cast<GradientRecord*>(p_calloc(1, sizeof(GradientRecord)));
    if (!*out) return GRADIENT_NO_MEMORY;
    // Calloc leaves the ramp type at 0, which draws nothing; this sets it to 1, so a new gradient
    // is linear.
    GradientInit(*out);
    return GRADIENT_OK;
}

// Empties the record without freeing anything, so a gradient that still holds points has to go
// through GradientDeleteAllPoints first.
void GradientInit(GradientRecord* g) {
    if (!g) return;
    g->firstPoint = g->lastPoint = g->currentPoint = nullptr;
    g->size = 0;
    g->rampType = 1;
}

// The zeroed allocation leaves prev and next null. GradientAddLast and GradientAddFirst rely on
// that, as they set only the link that faces the existing list. The colour must have four floats.
int GradientNewPoint(GradientPointRecord** out, float x, float y, const float colour[4]) {
    if (!out) return GRADIENT_NO_MEMORY;
    *out = static_cast<GradientPointRecord*>(p_calloc(1, sizeof(GradientPointRecord)));
    if (!*out) return GRADIENT_NO_MEMORY;
    (*out)->x = x, (*out)->y = y;
    std::memcpy((*out)->colour, colour, 4 * sizeof(float));
    return GRADIENT_OK;
}

int GradientAddLast(GradientRecord* g, float x, float y, const float colour[4]) {
    if (!g) return GRADIENT_NO_MEMORY;
    GradientPointRecord* p;
    // The point is made before the list is touched, so a failed allocation leaves the gradient as
    // it was.
    if (GradientNewPoint(&p, x, y, colour) != GRADIENT_OK) return GRADIENT_NO_MEMORY;
    if (!g->lastPoint) {
        g->firstPoint = g->lastPoint = p;
    } else {
        g->lastPoint->next = p;
        p->prev = g->lastPoint;
        g->lastPoint = p;
    }
    Link(g, p);
    return GRADIENT_OK;
}

int GradientAddFirst(GradientRecord* g, float x, float y, const float colour[4]) {
    if (!g) return GRADIENT_NO_MEMORY;
    GradientPointRecord* p;
    if (GradientNewPoint(&p, x, y, colour) != GRADIENT_OK) return GRADIENT_NO_MEMORY;
    if (!g->firstPoint) {
        g->firstPoint = g->lastPoint = p;
    } else {
        g->firstPoint->prev = p;
        p->next = g->firstPoint;
        g->firstPoint = p;
    }
    Link(g, p);
    return GRADIENT_OK;
}

// The point at must belong to g, which is not checked; a foreign point would be linked into its
// own list but counted in this one.
int GradientInsertAfter(GradientRecord* g, GradientPointRecord* at, float x, float y,
                        const float colour[4]) {
    if (!Check(g && at, "gptr != NULL && gpptr != NULL")) return GRADIENT_NO_MEMORY;
    // After the last point this is an append, which also moves lastPoint. Below this line at->next
    // is known to exist.
    if (!at->next) return GradientAddLast(g, x, y, colour);
    GradientPointRecord* p;
    if (GradientNewPoint(&p, x, y, colour) != GRADIENT_OK) return GRADIENT_NO_MEMORY;
    // The old neighbour is read here and on the next line, before at->next is overwritten.
    p->prev = at, p->next = at->next;
    at->next->prev = p;
    at->next = p;
    Link(g, p);
    return GRADIENT_OK;
}

int GradientInsertBefore(GradientRecord* g, GradientPointRecord* at, float x, float y,
                         const float colour[4]) {
    if (!Check(g && at, "gptr != NULL && gpptr != NULL")) return GRADIENT_NO_MEMORY;
    // Mirror of GradientInsertAfter: before the first point it is a prepend, which moves
    // firstPoint, and below this line at->prev exists.
    if (!at->prev) return GradientAddFirst(g, x, y, colour);
    GradientPointRecord* p;
    if (GradientNewPoint(&p, x, y, colour) != GRADIENT_OK) return GRADIENT_NO_MEMORY;
    p->next = at, p->prev = at->prev;
    at->prev->next = p;
    at->prev = p;
    Link(g, p);
    return GRADIENT_OK;
}

void GradientRemoveFirst(GradientRecord* g) {
    if (!g || !g->firstPoint) return;
    GradientPointRecord* p = g->firstPoint;
    if (p->next) {
        // The current point moves to the new first point even if it stood elsewhere in the list,
        // so it can't be left on the freed one.
        g->firstPoint = g->currentPoint = p->next;
        p->next->prev = nullptr;
        g->size--;
    } else {
        // The only point is leaving, so both ends and the current point are cleared together.
        g->firstPoint = g->lastPoint = g->currentPoint = nullptr;
        g->size = 0;
    }
    p_free(&p);
}

void GradientRemoveLast(GradientRecord* g) {
    if (!g || !g->lastPoint) return;
    GradientPointRecord* p = g->lastPoint;
    if (p->prev) {
        // As in GradientRemoveFirst, the current point follows the end that was cut, here to the
        // new last point.
        g->lastPoint = g->currentPoint = p->prev;
        p->prev->next = nullptr;
        g->size--;
    } else {
        g->firstPoint = g->lastPoint = g->currentPoint = nullptr;
        g->size = 0;
    }
    p_free(&p);
}

// Removes a point from wherever it stands and clears the caller's pointer to it. End points go to
// the two removal functions, which keep firstPoint and lastPoint right.
void GradientDeletePoint(GradientRecord* g, GradientPointRecord** pp) {
    if (!Check(g && pp && *pp, "gptr != NULL && gpptr != NULL")) return;
    GradientPointRecord* p = *pp;
    *pp = nullptr;
    // A single point has neither neighbour and takes this branch, where GradientRemoveLast empties
    // the list.
    if (!p->next) return GradientRemoveLast(g);
    if (!p->prev) return GradientRemoveFirst(g);
    p->prev->next = p->next;
    p->next->prev = p->prev;
    // Unlike removal at an end, removal in the middle leaves the current point alone unless it is
    // the one being deleted.
    if (g->currentPoint == p) g->currentPoint = g->firstPoint;
    g->size--;
    p_free(&p);
}

void GradientDeleteAllPoints(GradientRecord* g) {
    if (!Check(g != nullptr, "gptr != NULL")) return;
    while (g->size != 0 && g->firstPoint)
        GradientRemoveFirst(g);
    g->firstPoint = g->lastPoint = g->currentPoint = nullptr;
    g->size = 0;
}

void GradientDelete(GradientRecord** g) {
    if (!g || !*g) return;
    GradientDeleteAllPoints(*g);
    p_free(g);
}

// Copies positions and colours in order, but not the ramp type or the current point: the copy has
// type 1 from GradientInit and its last point is current.
int GradientDuplicate(const GradientRecord* g, GradientRecord** out) {
    if (!g || !out) return GRADIENT_NO_MEMORY;
    int status = GradientNew(out);
    if (status != GRADIENT_OK) return status;
    for (const GradientPointRecord* p = g->firstPoint; p; p = p->next) {
        status = GradientAddLast(*out, p->x, p->y, p->colour);
        if (status != GRADIENT_OK) {
            // A half-built copy is not handed out.
            GradientDelete(out);
            return status;
        }
    }
    return GRADIENT_OK;
}

// Coordinates are compared exactly, without tolerance, and of several points at one place the
// first in the list is found. Passing null for out just asks whether the point exists.
int GradientFindPoint(const GradientRecord* g, float x, float y, GradientPointRecord** out) {
    if (out) *out = nullptr;
    if (!Check(g != nullptr, "gptr != NULL")) return GRADIENT_NOT_FOUND;
    for (GradientPointRecord* p = g->firstPoint; p; p = p->next)
        if (p->x == x && p->y == y) {
            if (out) *out = p;
            return GRADIENT_FOUND;
        }
    return GRADIENT_NOT_FOUND;
}

// Counts from 0: with four points, n = 3 gives the last one, while n = 4 walks off the end and is
// not found.
int GradientFindNthPoint(const GradientRecord* g, int n, GradientPointRecord** out) {
    if (out) *out = nullptr;
    if (!Check(g != nullptr, "gptr != NULL") || n < 0) return GRADIENT_NOT_FOUND;
    GradientPointRecord* p = g->firstPoint;
    for (int i = 0; p && i < n; i++)
        p = p->next;
    if (!p) return GRADIENT_NOT_FOUND;
    if (out) *out = p;
    return GRADIENT_FOUND;
}

namespace {

// At most 253 points are drawn. A null gradient fails the same check, before its size is read.
bool GradientDrawable(const GradientRecord* g) {
    return Check(g && g->size < 254, "gptr != NULL && gptr->size < 254");
}

// Converts to screen coordinates before the vertex reaches OpenGL, so the current modelview matrix
// acts on screen positions, not image positions.
void Vertex(int tile, int zoomed, float x, float y) {
    float sx, sy;
    PaintWorldToScreen_Special(tile, zoomed, x, y, &sx, &sy);
    glVertex2f(sx, sy);
}

} // namespace

// The corners x1, y1 and x2, y2 matter only through their distance, which sets how far the end
// colours reach; they don't clip the ramp.
void GradientDraw(const GradientRecord* g, GLenum buffer, int tile, int zoomed, float x1, float y1,
                  float x2, float y2) {
    if (!GradientDrawable(g)) return;
    if (g->rampType == 1)
        GradientDrawQuad(g, buffer, tile, zoomed, x1, y1, x2, y2);
    else if (g->rampType == 2)
        GradientDrawCircle(g, buffer, tile, zoomed, x1, y1, x2, y2);
    else if (std::getenv("ZINTH_DEBUG"))
        std::printf("Gradient Draw Called while type == GRADIENT_OFF\n");
}

// Builds the strip pointing straight up from the first point, then lets the modelview matrix turn
// it onto the real axis.
void GradientDrawQuad(const GradientRecord* g, GLenum buffer, int tile, int zoomed, float x1,
                      float y1, float x2, float y2) {
    if (!GradientDrawable(g) || !g->firstPoint) return;
    glPushAttrib(GL_LIGHTING_BIT | GL_TRANSFORM_BIT | GL_COLOR_BUFFER_BIT);
    PaintSetDrawBuffer(buffer);
    const GradientPointRecord *f = g->firstPoint, *l = g->lastPoint;
    // The quarter turn is taken off because the strip already points up. An upward axis gives 0;
    // one from (100, 60) to (20, 60) has atan2 = pi and so turns by 90 degrees, which swings up to
    // left.
    const double theta = std::atan2(double(l->y - f->y), double(l->x - f->x)) - M_PI / 2;
    // Diagonal of the area, used as half the strip's width and as the length of both outer bands:
    // an area of 30 x 40 gives 50.
    const float d = std::hypot(x2 - x1, y2 - y1);
    float fx, fy;
    PaintWorldToScreen_Special(tile, zoomed, f->x, f->y, &fx, &fy);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Moves the first point to the origin for the rotation and back, so it stays in place. The
    // calls read in reverse, as OpenGL applies the last one to the vertices first.
    glTranslatef(fx, fy, 0);
    glRotatef(float(theta / 0.017453292519943295), 0, 0, 1);
    glTranslatef(-fx, -fy, 0);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUAD_STRIP);
    // The first colour is set for this pair and again for the first point's pair, so the band
    // before the ramp is flat.
    glColor4fv(f->colour);
    Vertex(tile, zoomed, f->x - d, f->y - d);
    Vertex(tile, zoomed, f->x + d, f->y - d);
    float last = 0;
    for (const GradientPointRecord* p = f; p; p = p->next) {
        // Straight distance from the first point, not a projection on the axis. With a single
        // point it stays 0 and the strip is one plain colour.
        last = std::hypot(p->x - f->x, p->y - f->y);
        glColor4fv(p->colour);
        Vertex(tile, zoomed, f->x - d, f->y + last);
        Vertex(tile, zoomed, f->x + d, f->y + last);
    }
    // No colour is set here: the last point's colour is still current and fills the closing band.
    Vertex(tile, zoomed, f->x - d, f->y + last + d);
    Vertex(tile, zoomed, f->x + d, f->y + last + d);
    glEnd();
    // Must come before glPopAttrib, while the modelview stack is still the selected one.
    glPopMatrix();
    glPopAttrib();
}

// Draws one wedge per step of the circle table, each a strip running outwards through the points'
// radii.
void GradientDrawCircle(const GradientRecord* g, GLenum buffer, int tile, int zoomed, float x1,
                        float y1, float x2, float y2) {
    if (!GradientDrawable(g) || !g->firstPoint) return;
    if (!CircleLUTInited) PaintInitCircleLUT();
    glPushAttrib(GL_LIGHTING_BIT | GL_COLOR_BUFFER_BIT);
    PaintSetDrawBuffer(buffer);
    const GradientPointRecord* c = g->firstPoint;
    const float outer = std::hypot(x2 - x1, y2 - y1);
    glShadeModel(GL_SMOOTH);
    for (int k = 0; k < PAINT_CIRCLE_STEPS; k++) {
        const float* a = circleTable[k];
        // The modulo joins the last wedge to the first and closes the ring.
        const float* b = circleTable[(k + 1) % PAINT_CIRCLE_STEPS];
        glBegin(GL_QUAD_STRIP);
        float r = 0;
        for (const GradientPointRecord* p = c; p; p = p->next) {
            r = std::hypot(p->x - c->x, p->y - c->y);
            glColor4fv(p->colour);
            Vertex(tile, zoomed, c->x + r * a[0], c->y + r * a[1]);
            Vertex(tile, zoomed, c->x + r * b[0], c->y + r * b[1]);
        }
        // Continues the last colour out to the area's diagonal, unless the ramp already reaches
        // that far.
        if (r < outer) {
            Vertex(tile, zoomed, c->x + outer * a[0], c->y + outer * a[1]);
            Vertex(tile, zoomed, c->x + outer * b[0], c->y + outer * b[1]);
        }
        glEnd();
    }
    glPopAttrib();
}

// ---- The gradient reveal of strokes ----

void p_drawStrokeGradient(const PaintStroke* s, GLenum buffer, int tile, int zoomed,
                          const float start[4], const float end[4]) {
    if (!s) return;
    glPushAttrib(GL_SCISSOR_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The usual small offset for pixel-exact 2D drawing, which keeps whole coordinates off the
    // pixel edges.
    glTranslatef(0.375f, 0.375f, 0);
    PaintOrtho2D(0, 0);
    const Rect* canvas = PaintGetCanvas(tile, zoomed);
    // Without a canvas nothing is drawn, but the matrix and attributes pushed above are still
    // popped below.
    if (canvas) {
        PaintScissor(canvas);
        PaintLoadModelingMatrix(s, tile, zoomed);
        float x1, y1, x2, y2;
        // The canvas corners go back to image coordinates, the units of the gradient's points,
        // since GradientDrawQuad and GradientDrawCircle measure the diagonal in them.
        PaintScreenToWorld_Special(tile, zoomed, float(canvas->x1), float(canvas->y1), &x1, &y1);
        PaintScreenToWorld_Special(tile, zoomed, float(canvas->x2), float(canvas->y2), &x2, &y2);
        GradientRecord* g = nullptr;
        if (GradientNew(&g) == GRADIENT_OK) {
            float sx, sy, ex, ey;
            p_getGradientStart(s, &sx, &sy);
            p_getGradientEnd(s, &ex, &ey);
            GradientAddLast(g, sx, sy, start);
            GradientAddLast(g, ex, ey, end);
            // A stroke whose type is neither 1 nor 2 gets this far but GradientDraw paints nothing
            // for it.
            g->rampType = s->gradientType;
            GradientDraw(g, buffer, tile, zoomed, x1, y1, x2, y2);
            GradientDelete(&g);
        }
    }
    glPopMatrix();
    glPopAttrib();
}

void PaintDrawGradientReveal(const PaintStroke* s, GLenum buffer, int tile, int zoomed) {
    if (!s) return;
    float a[4], b[4];
    p_getGradientColour1(s, a);
    p_getGradientColour2(s, b);
    p_drawStrokeGradient(s, buffer, tile, zoomed, a, b);
}

// Draws the same ramp as PaintDrawGradientReveal, with each colour's alpha in all four components:
// an alpha of 0.25 becomes (0.25, 0.25, 0.25, 0.25), and the colours' red, green and blue are not
// used.
void PaintDrawGradientOpacity(const PaintStroke* s, GLenum buffer, int tile, int zoomed) {
    if (!s) return;
    float a[4], b[4];
    p_getGradientColour1(s, a);
    p_getGradientColour2(s, b);
    const float start[4] = {a[3], a[3], a[3], a[3]}, end[4] = {b[3], b[3], b[3], b[3]};
    p_drawStrokeGradient(s, buffer, tile, zoomed, start, end);
}
