// One stroke on the canvas: the GL state bracket, the drawing colour, coverage through the
// reveal with jittered passes summed in the graphics or the software accumulation buffer, the
// dispatch on the stroke type, the window box, and the wide polyline, brush segment and dab the
// type drawings share.
#include "strokes/strokedraw.h"

#include "base/message.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "ip/ipsoftacc.h"
#include "menu/viewing.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintsurface.h"
#include "strokes/pastedraw.h"

#include <cmath>
#include <cstdio>

// At 1, p_drawBrushSegment draws a plain wide line with colour writes off instead of brush dabs.
// Nonzero together with paintGeometryRegen, it also keeps PaintDrawStroke from switching brush
// strokes to the outline display.
int paintGeometryPick = 0;
// At 0, p_drawBrushDab returns at once, so brush outlines leave nothing on the canvas.
int TextureBrushes = 1;

namespace {

// Sub-pixel offsets of the jittered passes, one table per pass count.
const float kJitter1[][2] = {{0.5f, 0.5f}};
// Entries are positions inside a unit pixel. p_getJitterOffset takes 0.5 off each, so the first
// one here shifts its pass by -0.125, -0.25 at zoom 1.
const float kJitter4[][2] = {{0.375f, 0.25f}, {0.125f, 0.75f}, {0.875f, 0.25f}, {0.625f, 0.75f}};
const float kJitter8[][2] = {{0.5625f, 0.4375f}, {0.0625f, 0.9375f}, {0.3125f, 0.6875f},
                             {0.6875f, 0.8125f}, {0.8125f, 0.1875f}, {0.9375f, 0.5625f},
                             {0.4375f, 0.0625f}, {0.1875f, 0.3125f}};
const float kJitter9[][2] = {
    {0.5f, 0.5f},           {0.166666f, 0.944444f}, {0.5f, 0.166666f},
    {0.5f, 0.833333f},      {0.166666f, 0.277777f}, {0.833333f, 0.388888f},
    {0.166666f, 0.611111f}, {0.833333f, 0.722222f}, {0.833333f, 0.055555f}};
const float kJitter16[][2] = {
    {0.375f, 0.4375f}, {0.625f, 0.0625f}, {0.875f, 0.1875f}, {0.125f, 0.0625f},
    {0.375f, 0.6875f}, {0.875f, 0.4375f}, {0.625f, 0.5625f}, {0.375f, 0.9375f},
    {0.625f, 0.3125f}, {0.125f, 0.5625f}, {0.125f, 0.8125f}, {0.375f, 0.1875f},
    {0.875f, 0.9375f}, {0.875f, 0.6875f}, {0.125f, 0.3125f}, {0.625f, 0.8125f}};

// Fills and pastes are left out wherever a brush, a dashed outline or a clear of the sums is set
// up for a stroke.
bool IsShape(const PaintStroke* s) {
    return s->type != STROKE_FILL && s->type != STROKE_PASTE;
}

// The software accumulation needs its store; without it the passes are not summed (said once).
bool SoftAccumulatorReady() {
    if (IP_InternAcBuf) return true;
    static bool said = false;
    if (!said) MessageDisplay(0, "PAINT : no accumulation store: strokes are not smoothed");
    said = true;
    return false;
}

// The passes' sums and the composite kept to the stroke's window within the canvas: the coverage
// is clear outside it, and summing the whole canvas for every stroke made the full drawing of a
// hundred strokes take seconds.
void ScissorToWindow(int tile, const Rect* window) {
    // A missing canvas or window falls back to the whole canvas. A window that misses the canvas
    // gets an empty scissor box instead, so that the sums and the composite then touch no pixel;
    // glAccum obeys the scissor too.
    const Rect* canvas = PaintGetCanvas(tile, 1);
    Rect r = window ? *window : Rect{0, 0, -1, -1};
    if (!canvas || !window) {
        PaintScissorCanvas(tile, 1);
    } else if (clipRect(&r, canvas) && r.x2 >= r.x1 && r.y2 >= r.y1) {
        PaintScissor(&r);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 0, 0);
    }
}

// At zoom 1 with the whole frame on the canvas, only the window of a frame buffer is put
// on the screen (a frame's worth of pixels per stroke was most of the full drawing's time); false
// where the whole canvas must be drawn.
bool DisplayWindowPart(PaintBuffer* b, GLenum draw, int tile, const Rect* window) {
    const Rect* canvas = PaintGetCanvas(tile, 1);
    if (!b || !canvas || !window || tile != TILE_DUMMY) return false;
    if (ViewingGetCurrentViewer() && ViewingGetAppliedZoom() != 1.0f) return false;
    if (getRectWidth(canvas) != b->Fh.width || getRectHeight(canvas) != b->Fh.height) return false;
    Rect screen = *window;
    // Nothing of the window is on the canvas, so there is nothing to draw. The answer is still
    // true, or the caller would go on to draw the whole canvas.
    if (!clipRect(&screen, canvas) || screen.x2 < screen.x1 || screen.y2 < screen.y1) return true;
    // The same rectangle counted from the canvas corner: with the canvas at x 100, screen columns
    // 130 to 149 come from frame columns 30 to 49.
    const Rect source = {screen.x1 - canvas->x1, screen.y1 - canvas->y1, screen.x2 - canvas->x1,
                         screen.y2 - canvas->y1};
    PaintDrawPixels(b, draw, &source, &screen);
    return true;
}

// A frame-sized work buffer, or a message once and null.
PaintBuffer* TakeFrameBuffer() {
    // The buffer comes locked. A caller that gets one must hand it back with PaintReleaseBuffer;
    // one without pixels is released here and reported as null.
    PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!b || !b->Fh.buffer) {
        if (b) PaintReleaseBuffer(b);
        static bool said = false;
        if (!said) MessageDisplay(0, "PAINT : no free frame buffer: a stroke is drawn unsmoothed");
        said = true;
        return nullptr;
    }
    return b;
}

void Unit(float x, float y, float* ux, float* uy) {
    const float l = std::hypot(x, y);
    // A zero vector has no direction and would divide by zero, so it gives 1, 1. Coincident points
    // in a polyline get here.
    if (l == 0) {
        *ux = 1, *uy = 1;
        return;
    }
    *ux = x / l, *uy = y / l;
}

} // namespace

// Only two opposite corners are taken to the screen, after the stroke's matrix has been applied to
// the box. The work is done on a copy, so the stroke's own boundingBox is unchanged.
void p_strokeBoxOnScreen(const PaintStroke* s, const PaintMatrix* m, int tile, float* x1, float* y1,
                         float* x2, float* y2) {
    float box[4] = {s->boundingBox[0], s->boundingBox[1], s->boundingBox[2], s->boundingBox[3]};
    p_transformBBox(box, m);
    p_worldToScreen(tile, box[0], box[1], x1, y1);
    p_worldToScreen(tile, box[2], box[3], x2, y2);
}

void p_getStrokeDrawColour(const PaintStroke* s, const PaintStrokeStrategy* st, int maskDrawing,
                           float out[4]) {
    // A reveal stroke is drawn with only alpha writable, so its colour is irrelevant and full
    // alpha stands for full coverage. The visible colour arrives later from the reveal source.
    if (st->usesReveal) {
        out[0] = out[1] = out[2] = 0;
        out[3] = 1;
        return;
    }
    // A mask stroke shows in the mask colour on the picture, but takes its own colour while the
    // mask itself is being drawn.
    if (s->maskmode == 1 && !maskDrawing)
        PaintColourToFloat(MaskColor, out);
    else
        p_getColour1(s, out);
    out[3] = 1.0f;
}

// Gives the shift of one pass and returns 1. A pass out of range, or a count without a table such
// as 5, returns 0 and leaves dx and dy unset, and p_drawPasses stops there.
int p_getJitterOffset(int pass, int passes, float* dx, float* dy) {
    const float(*table)[2] = nullptr;
    switch (passes) {
    case 1:
        table = kJitter1;
        break;
    case 4:
        table = kJitter4;
        break;
    case 8:
        table = kJitter8;
        break;
    case 9:
        table = kJitter9;
        break;
    case 16:
        table = kJitter16;
        break;
    default:
        std::printf("illegal jitter samples %d\n", passes);
        return 0;
    }
    if (pass < 0 || pass >= passes) return 0;
    // The shift is divided by the applied zoom: at zoom 2 the first of four passes moves by
    // -0.0625, -0.125. Without a viewer, or with a zoom that is not positive, 1 is used.
    float z = ViewingGetCurrentViewer() ? ViewingGetAppliedZoom() : 1.0f;
    if (z <= 0) z = 1;
    *dx = (table[pass][0] - 0.5f) / z;
    *dy = (table[pass][1] - 0.5f) / z;
    return 1;
}

// Must run before the first pass of a stroke that will be summed, or the previous stroke's sums
// would be added in. PaintDrawStroke does this. Without either accumulation buffer it does
// nothing.
void p_clearAccumulation() {
    if (GraphicsAcbuf) {
        glClearAccum(0, 0, 0, 0);
        glClear(GL_ACCUM_BUFFER_BIT);
    } else if (SoftAccumulatorReady()) {
        IP_acbuf(nullptr, CLR_FMT_RGBA, IP_ACC_CLEAR, 0);
    }
}

// Adds one pass to the sums. The two paths put the averaging in different places: the graphics
// buffer weights each pass by 1/passes here and returns with 1, while the software buffer adds at
// full weight and p_compositeCoverage scales by 1/passes. With four passes either way gives a
// quarter per pass. Change both ends together.
void p_accumulateCoverage(const PaintStroke*, int tile, const Rect* window,
                          const PaintStrokeStrategy* st, int passes) {
    if (!st->usesReveal || !st->coverageBuffer || passes < 1) return;
    // The pixel mode bit covers the read buffer and the colour buffer bit the draw buffer and
    // colour mask, so the caller's settings return at the end.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT | GL_SCISSOR_BIT);
    if (GraphicsAcbuf) {
        PaintSetReadBuffer(st->coverageBuffer->buffer);
        ScissorToWindow(tile, window);
        glAccum(GL_ACCUM, 1.0f / float(passes));
    } else if (SoftAccumulatorReady()) {
        const Rect* canvas = PaintGetCanvas(tile, 1);
        if (PaintBuffer* b = canvas ? TakeFrameBuffer() : nullptr) {
            Rect w = *window;
            Rect target;
            // The read must fit the work buffer, so a window larger than the frame is cut to the
            // frame's size.
            const int width = std::min(getRectWidth(&w), b->Fh.width);
            const int height = std::min(getRectHeight(&w), b->Fh.height);
            if (width > 0 && height > 0) {
                // The pixels are read into the corner of the work buffer, but added at the
                // window's place in the frame. With the canvas at x 100, a window at 130 to 149
                // fills buffer columns 0 to 19 and goes to sums 30 to 49.
                setRect(&target, 0, 0, width - 1, height - 1);
                setRect(&w, w.x1, w.y1, w.x1 + width - 1, w.y1 + height - 1);
                PaintReadPixels(st->coverageBuffer->buffer, b, &target, &w);
                const int x = w.x1 - canvas->x1, y = w.y1 - canvas->y1;
                IP_acbuf_Rect(b->Fh.buffer, CLR_FMT_RGBA, IP_ACC_ACCUM, 1.0f, x, y, x + width - 1,
                              y + height - 1, b->Fh.rowInc);
            }
            PaintReleaseBuffer(b);
        }
    }
    // The coverage is cleared for the next pass.
    glMatrixMode(GL_MODELVIEW);
    // The window is already in screen coordinates, so the rectangle is drawn under an identity
    // matrix. glPopAttrib does not restore matrices, hence the separate push and pop.
    glPushMatrix();
    glLoadIdentity();
    PaintSetDrawBuffer(st->drawBuffer);
    glColorMask(0, 0, 0, 1);
    glColor4f(0, 0, 0, 0);
    kqFillRectr(window);
    glPopMatrix();
    glPopAttrib();
}

// Second half of a reveal stroke, to be called once all its passes are drawn. The coverage is
// first brought into the draw buffer's alpha, then the medium is blended over the picture through
// that alpha. Strokes without a reveal are finished already and return.
void p_compositeCoverage(int tile, int passes, const PaintStrokeStrategy* st, const Rect* window) {
    // The sums and the reveal drawn between the strokes' own drawing: a kept texture spares the
    // software GL a fresh texture for every stroke (the full drawing took half the time).
    KqKeptPixels kept;
    if (!st->usesReveal) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    ScissorToWindow(tile, window);
    glDisable(GL_BLEND);
    // Only alpha is writable while the coverage is brought over, so the picture's colours survive
    // to be blended with the medium.
    glColorMask(0, 0, 0, 1);
    const GLenum coverage = st->coverageBuffer ? st->coverageBuffer->buffer : st->drawBuffer;
    // A single pass was never summed. Its coverage needs a copy only when it lies in a buffer
    // other than the one drawn to.
    if (passes < 2) {
        if (st->drawBuffer != coverage) PaintCopyCanvas(coverage, st->drawBuffer, tile, 1);
    } else if (GraphicsAcbuf) {
        PaintSetDrawBuffer(st->drawBuffer);
        glAccum(GL_RETURN, 1.0f);
    } else if (SoftAccumulatorReady()) {
        const Rect* canvas = PaintGetCanvas(tile, 1);
        if (PaintBuffer* b = canvas ? TakeFrameBuffer() : nullptr) {
            IP_acbuf(b->Fh.buffer, CLR_FMT_RGBA, IP_ACC_RETURN, 1.0f / float(passes));
            Rect source = {window->x1 - canvas->x1, window->y1 - canvas->y1,
                           window->x2 - canvas->x1, window->y2 - canvas->y1};
            Rect screen = *window;
            // Only the part of the window inside the frame has sums.
            Rect frame = {0, 0, b->Fh.width - 1, b->Fh.height - 1};
            if (clipRect(&source, &frame)) {
                // The screen rectangle is rebuilt from the clipped source so that both keep the
                // same size and place.
                setRect(&screen, source.x1 + canvas->x1, source.y1 + canvas->y1,
                        source.x2 + canvas->x1, source.y2 + canvas->y1);
                PaintDrawPixels(b, st->drawBuffer, &source, &screen);
            }
            PaintReleaseBuffer(b);
        }
    }
    glEnable(GL_BLEND);
    // The new pixel is medium times alpha plus picture times one minus alpha. With coverage 0.25,
    // a medium value of 200 over a picture value of 100 gives 125.
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glColorMask(1, 1, 1, 1);
    if (const PaintRevealSource* r = st->revealTarget) {
        if (r->onScreen && r->target) {
            PaintCopyCanvas(r->target->buffer, st->drawBuffer, tile, 1);
        } else if (r->buffer && *r->buffer) {
            // The small copy works only at zoom 1 with canvas and frame of equal size. Otherwise
            // the whole canvas is drawn, still limited by the scissor set above.
            if (!DisplayWindowPart(*r->buffer, st->drawBuffer, tile, window))
                PaintDisplayCanvas(*r->buffer, st->drawBuffer, tile, 1);
        } else {
            static bool said = false;
            if (!said) MessageDisplay(0, "PAINT : no reveal buffer: strokes show no medium");
            said = true;
        }
    }
    glPopAttrib();
}

// Calls draw(data) once per pass, each with its own sub-pixel shift. A reveal stroke leaves just
// coverage or sums behind, which p_compositeCoverage must then turn into picture. Any other stroke
// is drawn straight into the draw buffer on every pass.
void p_drawPasses(const PaintStroke* s, int tile, int passes, const PaintStrokeStrategy* st,
                  const float colour[4], const Rect* window, void (*draw)(void*), void* data) {
    if (passes < 1) passes = 1;
    const bool accumulate = st->usesReveal && passes > 1;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_MODELVIEW);
    glColor4fv(colour);
    if (st->usesReveal) {
        glColorMask(0, 0, 0, 1);
        PaintSetDrawBuffer(st->coverageBuffer ? st->coverageBuffer->buffer : st->drawBuffer);
    } else {
        // Alpha is kept from being written, since the buffer's alpha is where coverage is held.
        glColorMask(1, 1, 1, 0);
        PaintSetDrawBuffer(st->drawBuffer);
    }
    for (int i = 0; i < passes; i++) {
        float dx = 0, dy = 0;
        if (!p_getJitterOffset(i, passes, &dx, &dy)) break;
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(dx, dy, 0);
        PaintSetModelViewMatrix(s, tile);
        // Set again for each pass, as the callback may change the current colour; p_drawWideLine
        // does.
        glColor4fv(colour);
        draw(data);
        glPopMatrix();
        if (accumulate) {
            p_accumulateCoverage(s, tile, window, st, passes);
            // The clear of the coverage changed the buffer and mask: back to the pass state.
            PaintSetDrawBuffer(st->coverageBuffer ? st->coverageBuffer->buffer : st->drawBuffer);
            glColorMask(0, 0, 0, 1);
        }
    }
    glPopAttrib();
}

// Takes count points as x, y pairs and does nothing with fewer than two. Thin lines go out as GL
// lines at the line width in force, not at the width passed; from about 2 up, each segment becomes
// a four-cornered polygon.
void p_drawWideLine(const float* p, const float colour[4], int count, int closed, float width) {
    if (!p || count < 2) return;
    glColor4fv(colour);
    if (width < 1.9999f) {
        glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
        for (int i = 0; i < count; i++)
            glVertex2f(p[2 * i], p[2 * i + 1]);
        glEnd();
        return;
    }
    // One vector per point, across the line and as long as the full width; half of it goes to each
    // side when the polygons are drawn.
    std::vector<float> n(size_t(count) * 2);
    // Both ends share one vector. For 0,0 to 10,0 at width 4 it is 0,-4, so the band runs from y
    // -2 to y 2.
    if (count == 2) {
        float ux, uy;
        Unit(p[0] - p[2], p[1] - p[3], &ux, &uy);
        float nx, ny;
        Unit(-uy, ux, &nx, &ny);
        n[0] = n[2] = nx * width;
        n[1] = n[3] = ny * width;
    } else {
        for (int i = 0; i < count; i++) {
            float px, py, qx, qy; // previous and next
            // An open line has no point beyond its ends, so one is made by mirroring the
            // neighbour: after 0,0 and 10,0 it is 20,0. The end is then cut square to its segment.
            // A closed line wraps round instead.
            if (i + 1 < count)
                qx = p[2 * (i + 1)], qy = p[2 * (i + 1) + 1];
            else if (closed)
                qx = p[0], qy = p[1];
            else
                qx = 2 * p[2 * i] - p[2 * (i - 1)], qy = 2 * p[2 * i + 1] - p[2 * (i - 1) + 1];
            if (i > 0)
                px = p[2 * (i - 1)], py = p[2 * (i - 1) + 1];
            else if (closed)
                px = p[2 * (count - 1)], py = p[2 * (count - 1) + 1];
            else
                px = 2 * p[0] - p[2], py = 2 * p[1] - p[3];
            // e points to the next point and b to the previous one; their difference is the line's
            // direction at this point. At the corner of 0,0, 10,0 and 10,10 they are 0,1 and -1,0,
            // so the direction is 1,1 and the band is cut along the diagonal. Both segments use
            // that same cut and meet without a gap.
            float ex, ey, bx, by;
            Unit(qx - p[2 * i], qy - p[2 * i + 1], &ex, &ey);
            Unit(px - p[2 * i], py - p[2 * i + 1], &bx, &by);
            const float dx = ex - bx, dy = ey - by;
            float nx = 1, ny = 1;
            // Where the line doubles back, e and b are equal and give no direction, so 1, 1 is
            // kept.
            if (dx != 0 || dy != 0) Unit(-dy, dx, &nx, &ny);
            n[2 * i] = nx * width;
            n[2 * i + 1] = ny * width;
        }
    }
    // A closed line has one more segment, from the last point back to the first; the modulo below
    // makes that wrap.
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; i++) {
        const int j = (i + 1) % count;
        const float *a = p + 2 * i, *b = p + 2 * j;
        const float *na = &n[2 * i], *nb = &n[2 * j];
        glBegin(GL_POLYGON);
        glVertex2f(a[0] + na[0] / 2, a[1] + na[1] / 2);
        glVertex2f(a[0] - na[0] / 2, a[1] - na[1] / 2);
        glVertex2f(b[0] - nb[0] / 2, b[1] - nb[1] / 2);
        glVertex2f(b[0] + nb[0] / 2, b[1] + nb[1] / 2);
        glEnd();
    }
}

// Stamps the brush once at the current pointer position, which the caller must set. With a reveal,
// the brush goes into alpha alone and the medium is then blended over the dab's box; otherwise the
// colour is blended by the brush's own alpha.
void p_drawBrushDab(int tile, const PaintMatrix* window, const PaintStrokeStrategy* st,
                    const float colour[4]) {
    if (!TextureBrushes) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DITHER);
    if (st->usesReveal) {
        glColorMask(0, 0, 0, 1);
        PaintSetDrawBuffer(st->coverageBuffer ? st->coverageBuffer->buffer : st->drawBuffer);
        glDisable(GL_BLEND);
        // The coverage is cleared for every dab, so that each one is revealed by its own shape and
        // not again by those before it.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        const float black[3] = {0, 0, 0};
        int box[4] = {0, 0, -1, -1};
        DrawBrush(black, 0, tile, box);
        Rect r = {box[0], box[1], box[2], box[3]};
        PaintTransformRect(&r, window);
        const Rect* canvas = PaintGetCanvas(tile, 1);
        // A dab wholly off the canvas reveals nothing; the rest is cut to the canvas before any
        // pixel is copied.
        if (canvas && isOverlapRect(&r, canvas)) {
            clipRect(&r, canvas);
            glColorMask(1, 1, 1, 1);
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
            const PaintRevealSource* rv = st->revealTarget;
            if (rv && !rv->onScreen && rv->buffer && *rv->buffer) {
                float x1, y1, x2, y2;
                p_screenToWorld(tile, float(r.x1), float(r.y1), &x1, &y1);
                p_screenToWorld(tile, float(r.x2), float(r.y2), &x2, &y2);
                Rect source = {int(x1), int(y1), int(x2), int(y2)};
                const float z = ViewingGetCurrentViewer() ? ViewingGetAppliedZoom() : 1.0f;
                // The target takes the source's size, because glPixelZoom does the enlarging: at
                // zoom 2, 20 source pixels are sent and cover 40 on the screen.
                if (z != 1.0f) {
                    setRect(&r, r.x1, r.y1, r.x1 + getRectWidth(&source) - 1,
                            r.y1 + getRectHeight(&source) - 1);
                    glPixelZoom(z, z);
                }
                PaintDrawPixels(*rv->buffer, st->drawBuffer, &source, &r);
                // Pixel zoom is not among the attributes pushed above, so it has to be set back by
                // hand or later pixel drawing would be scaled.
                glPixelZoom(1, 1);
            } else if (rv && rv->onScreen && rv->target) {
                PaintSetReadBuffer(rv->target->buffer);
                PaintSetDrawBuffer(st->drawBuffer);
                PaintCopyPixels(rv->target->buffer, st->drawBuffer, &r);
            }
        }
    } else {
        PaintSetDrawBuffer(st->drawBuffer);
        glColorMask(1, 1, 1, 1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawBrush(colour, 0, tile, nullptr);
    }
    glPopAttrib();
}

// Walks the brush from x0, y0 to x1, y1. PaintLineOnCanvas sets up the line, PointerFlowLine steps
// along it through the pointer globals, and p_drawBrushDab stamps at each step.
void p_drawBrushSegment(const PaintStroke* s, int tile, float x0, float y0, float x1, float y1,
                        int pressure, int firstDab, const PaintMatrix* window,
                        const PaintStrokeStrategy* st, const float colour[4]) {
    // For a pick, the segment is drawn as one band of the brush's width with no colour written.
    // The colour mask found on entry is put back.
    if (paintGeometryPick == 1) {
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(0, 0, 0, 0);
        const float z = ViewingGetCurrentViewer() ? ViewingGetAppliedZoom() : 1.0f;
        const float line[4] = {x0, y0, x1, y1};
        p_drawWideLine(line, colour, 2, 0, p_getBrushSize(s) * z);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        return;
    }
    // The dabs are placed through the global pointer position, so the real one is kept and
    // restored after the last dab.
    const short savedX = PointerX, savedY = PointerY;
    PaintLineOnCanvas(int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1), pressure);
    // The starting point gets its own dab only when the caller asks for it with firstDab 1 and
    // Samples is 0; the steps of the flow draw the others.
    if (Samples == 0 && firstDab == 1) {
        if (GraphicsRGB) {
            PointerX = short(x0), PointerY = short(y0);
            FloatPointerX = x0, FloatPointerY = y0;
        } else {
            glColorMask(1, 1, 1, 1);
            float x = x0, y = y0;
            p_transformPoint(window, &x, &y, 1);
            PointerX = short(x), PointerY = short(y);
        }
        PointerPressure = short(pressure);
        p_drawBrushDab(tile, window, st, colour);
    }
    while (PointerFlowLine()) {
        // Without GraphicsRGB the position is taken through the window matrix here, before the
        // dab; with it the position is used as it stands.
        if (!GraphicsRGB) {
            float x = FloatPointerX, y = FloatPointerY;
            p_transformPoint(window, &x, &y, 1);
            FloatPointerX = x, FloatPointerY = y;
            PointerX = short(x), PointerY = short(y);
        }
        p_drawBrushDab(tile, window, st, colour);
    }
    PointerX = savedX, PointerY = savedY;
}

// Draws one stroke in a fixed order: state pushed, coverage and sums cleared, display type and
// brush set, type drawing called, brush removed, state popped, box reported. Null arguments or a
// stroke without points return before any GL state or box is touched.
void PaintDrawStroke(PaintStroke* s, int tile, PaintStrokeStrategy* st, float* xmin, float* ymin,
                     float* xmax, float* ymax, int maskDrawing) {
    if (!s || !st || s->dataPointsCount <= 0 || !s->dataPoints) return;
    if (s->type == STROKE_FILL && s->maskmode == 1) return;
    const bool shape = IsShape(s);
    const bool brushOutline = shape && (s->drawType == 2 || s->drawType == 3);
    // Strokes that need a brush are shown as outlines when the display type is 0, except when
    // picking during a regeneration. The change is written into the caller's strategy and stays
    // there after the return.
    if ((brushOutline || (s->type == STROKE_POLYGON && s->auxDrawType == 2 && s->drawType == 0)) &&
        st->displayType == 0 && !(paintGeometryPick && paintGeometryRegen))
        st->displayType = 1;
    if (!CircleLUTInited) PaintInitCircleLUT();

    glPushAttrib(GL_SCISSOR_BIT | GL_TRANSFORM_BIT | GL_LINE_BIT | GL_CURRENT_BIT |
                 GL_LIGHTING_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    glShadeModel(GL_FLAT);
    glMatrixMode(GL_MODELVIEW);
    PaintScissorCanvas(tile, 1);
    glPushMatrix();
    PaintMatrix image, window;
    p_genMatrix(s, &image);
    PaintGetScreenTRSMatrix(s, tile, &window);
    float colour[4];
    p_getStrokeDrawColour(s, st, maskDrawing, colour);

    // The pass count is looked up by draw type, masked to 0 to 3 to stay in range. Zero or less
    // counts as one pass.
    const int passes = st->samples[s->drawType & 3] > 0 ? st->samples[s->drawType & 3] : 1;
    if (st->usesReveal) {
        // The scissor box and draw buffer are read before the clear, which changes both, and put
        // back after it so the type drawing starts from the canvas scissor.
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        GLint drawBuffer;
        glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        PaintSetDrawBuffer(st->coverageBuffer ? st->coverageBuffer->buffer : st->drawBuffer);
        GraphicsScreenMask();
        glColorMask(0, 0, 0, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(box[0], box[1], box[2], box[3]);
        glDrawBuffer(GLenum(drawBuffer));
        // The sums are cleared only when p_drawPasses will add to them; a single pass never reads
        // them.
        if (shape && passes > 1) p_clearAccumulation();
    }
    bool brushInForce = false;
    switch (st->displayType) {
    case 0:
    case 2:
    case 3:
        glDisable(GL_BLEND);
        glColorMask(1, 1, 1, 0);
        if (shape && (s->drawType == 2 || s->drawType == 3 || s->auxDrawType == 2)) {
            PaintSetBrushArg(s, st->displayType);
            brushInForce = true;
            PaintScissorCanvas(tile, 1);
        }
        break;
    case 1: {
        // Outlines may run past the canvas, so the scissor is opened to the whole display.
        Rect d = PaintGetDisplay();
        PaintScissor(&d);
        glColorMask(1, 1, 1, 0);
        glDisable(GL_BLEND);
        glDisable(GL_LINE_STIPPLE);
        glLineWidth(paintGeometryPrefThickLine ? 3.0f : 1.0f);
        if (!paintGeometryPrefSolidLine && shape) {
            glEnable(GL_LINE_STIPPLE);
            // The pattern gives two pixels on and two off.
            glLineStipple(1, 0x3333);
        }
        break;
    }
    default:
        break;
    }
    Rect win = {0, 0, -1, -1};
    PaintStrokeScreenBBox(s, tile, &image, &win);

    // An empty box, with its end before its start. It stays so unless the fill reports pixels,
    // which is tested after the drawing.
    int fx1 = 0, fy1 = 0, fx2 = -1, fy2 = -1;
    const int n = s->dataPointsCount;
    // Each type is drawn only with enough points to define it, three for an ellipse and two for
    // most others. A stroke with fewer still reports its box below.
    switch (s->type) {
    case STROKE_RECTANGLE:
        if (n >= 2) p_drawRectangleStroke(s, tile, st, colour, &win, &window);
        break;
    case STROKE_CIRCLE:
        if (n >= 2) p_drawCircleStroke(s, tile, st, colour, &win, &window);
        break;
    case STROKE_ELLIPSE:
        if (n >= 3) p_drawEllipseStroke(s, tile, st, colour, &win, &window);
        break;
    case STROKE_FILL:
        p_drawFillStrokeCanvas(s, tile, st, colour, &fx1, &fy1, &fx2, &fy2);
        break;
    case STROKE_TRIANGLE:
        if (n >= 2) p_drawPolygonStroke(s, tile, st, colour, &win, &window, 0);
        break;
    case STROKE_POLYGON:
        if (n >= 2) p_drawPolygonStroke(s, tile, st, colour, &win, &window, n >= 4);
        break;
    case STROKE_PASTE:
        p_drawPasteStroke(s, tile, st, colour, &win, &window);
        break;
    case STROKE_TEXT:
        p_drawTextStroke(s, tile, st, colour, &win, &window);
        break;
    case STROKE_LINE:
        if (n >= 2) p_drawLineStroke(s, tile, st, colour, &win, &window);
        break;
    default:
        break;
    }
    // The brush set for this stroke is taken off before the next one, and the canvas scissor is
    // set again.
    if (brushInForce) {
        PaintUnsetBrushArg();
        PaintScissorCanvas(tile, 1);
    }
    glPopMatrix();

    float bx1, by1, bx2, by2;
    if (s->type == STROKE_FILL && (fx2 < fx1 || fy2 < fy1)) {
        // Nothing was filled: the box stays as it was.
        glDisable(GL_BLEND);
        // This early return needs its own pop; the matrix was popped already.
        glPopAttrib();
        return;
    }
    if (s->type == STROKE_FILL) {
        // The fill reports its box from the canvas corner, so the origin is added: with the canvas
        // at x 100, columns 5 to 20 become 105 to 120.
        const Rect* c = PaintGetCanvas(tile, 1);
        const int ox = c ? c->x1 : 0, oy = c ? c->y1 : 0;
        bx1 = float(fx1 + ox), by1 = float(fy1 + oy), bx2 = float(fx2 + ox), by2 = float(fy2 + oy);
    } else {
        p_strokeBoxOnScreen(s, &image, tile, &bx1, &by1, &bx2, &by2);
    }
    // The caller's box only grows, so one box can collect several strokes. It must be seeded
    // before the first of them, and a null pointer skips that side.
    if (xmin && bx1 < *xmin) *xmin = bx1;
    if (ymin && by1 < *ymin) *ymin = by1;
    if (xmax && bx2 > *xmax) *xmax = bx2;
    if (ymax && by2 > *ymax) *ymax = by2;
    glDisable(GL_BLEND);
    glPopAttrib();
}
