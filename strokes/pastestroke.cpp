// Drawing paste strokes: the paste of the frame placed on the canvas with its blend type, after
// a hard or soft drop shadow or an extrusion, or as an emboss or a silhouette; in the quick
// display types its outline points. The canvas is saved and read back through frame buffers
// where a combination needs both the canvas and the paste.
#include "strokes/pastedraw.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "ip/ipfilter.h"
#include "ip/ipinit.h"
#include "ip/iptwoimg.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintstate.h"
#include "paint/paintstrategy.h"
#include "paint/paintsurface.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Draws strokes whose content is a stored paste. p_drawPasteStroke looks up the paste for the
// current frame, sets the stroke's matrix and sends the quick display types to the outline drawing
// and the rest to p_drawPasteEffects. There a shadow or extrusion at the second stroke point is
// laid down before the paste at the first, while emboss and silhouette replace that sequence. Soft
// shadows, emboss passes and combined blend types save the canvas, use it as a work area with
// alpha as coverage, and then bring the saved picture back around the result.
int (*PasteCorrectHook)(const char* setupName, PasteRecord* paste) = nullptr;

// Returns 0 when no hook is installed or there is no paste. Callers hand the result on to
// PaintDrawPaste, so 0 stands for an uncorrected paste.
int p_correctPaste(const char* setupName, PasteRecord* paste) {
    if (!PasteCorrectHook || !paste) return 0;
    return PasteCorrectHook(setupName, paste);
}

namespace {

PasteColour Colour(const float c[4]) {
    return {{c[0], c[1], c[2], c[3]}};
}

void WindowPoint(const PaintStroke* s, int tile, int k, float* x, float* y) {
    const float* p = p_strokePoint(s, k);
    p_worldToScreen(tile, p[0], p[1], x, y);
}

// A zero or negative applied zoom becomes 1, because the callers multiply paste sizes and offsets
// by this value and would otherwise collapse or mirror them.
float Zoom() {
    const float z = ViewingGetAppliedZoom();
    return z > 0 ? z : 1;
}

// The fraction is cut off, so 99.9 becomes 99. The result is on a scale where 100 is full
// strength, which lets MixWithSavedCanvas skip its opacity step at exactly 100.
int Opacity(const PaintStroke* s) {
    return static_cast<int>(p_getBrushColour(s));
}

// The stroke's model-view matrix over window coordinates of the tile.
void LoadStrokeMatrix(const PaintStroke* s, int tile) {
    // This overwrites the top of the model-view stack, so a caller has to push the matrix first,
    // as p_drawPasteStroke does.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    PaintSetModelViewMatrix(s, tile);
}

// Canvas transfers are made with an identity model-view (raster positions are window pixels).
struct IdentityScope {
    IdentityScope() {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~IdentityScope() {
        // The matrix mode is set again because code inside the scope may have changed it, and the
        // pop must hit the model-view stack that the constructor pushed.
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
};

// The save of the canvas: the reveal buffer, or a borrowed frame buffer when the page has none.
struct CanvasSave {
    // With a reveal buffer present, two saves alive at once would share it and the second would
    // overwrite the first, so saves must not be nested. The pointer can still be null when no
    // frame buffer could be locked, and users check it before drawing.
    PaintBuffer* buffer = PaintRevealPBuf;
    bool borrowed = false;
    CanvasSave() {
        if (!buffer) {
            buffer = PaintGetLockedBuffer(PAINT_BUF_FRAME);
            borrowed = buffer != nullptr;
        }
    }
    ~CanvasSave() {
        // The reveal buffer belongs to the page, so a release is due just for a buffer locked
        // here.
        if (borrowed) PaintReleaseBuffer(buffer);
    }
};

bool Contract(bool ok, const char* text) {
    // The message does not stop the program. The caller has to act on the returned value and skip
    // the drawing itself.
    if (!ok) std::fprintf(stderr, "paste drawing: %s\n", text);
    return ok;
}

// Canvas alpha cleared, so that what is drawn next leaves the paste's coverage in it.
void ClearCanvasAlpha(int tile) {
    // The push covers the colour mask, the clear colour and the scissor, so the caller's mask is
    // back in force after the pop. The picture's colours survive because the mask lets the clear
    // reach alpha alone.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintScissorCanvas(tile, 1);
    glColorMask(0, 0, 0, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

// The opacity and alpha steps of the combined blend types: the combination showing in the
// canvas is mixed with the saved canvas by the opacity, then by the paste's coverage (the
// alpha of coverage, or the alpha already in the canvas when coverage is null).
void MixWithSavedCanvas(int tile, GLenum draw, PaintBuffer* saved, PaintBuffer* coverage,
                        int opacity) {
    // Blending must be off on entry: at opacity 100 the first step is skipped, and the coverage
    // transfer would otherwise be blended instead of copied. On return blending is off and the
    // alpha channel is masked.
    IdentityScope identity;
    if (opacity != 100) {
        glColorMask(1, 1, 1, 0);
        glBlendColor(0, 0, 0, float(opacity) / 100.0f);
        glEnable(GL_BLEND);
        // The saved canvas is the source and the combination the destination. At opacity 30, a
        // saved value of 200 over a combined 100 gives 200 * 0.7 + 100 * 0.3 = 170. Alpha is
        // masked so that this step leaves the coverage alone.
        glBlendFunc(GL_ONE_MINUS_CONSTANT_ALPHA, GL_CONSTANT_ALPHA);
        PaintDisplayCanvas(saved, draw, tile, 1);
        glDisable(GL_BLEND);
    }
    if (coverage) {
        glColorMask(0, 0, 0, 1);
        PaintDisplayCanvas(coverage, draw, tile, 1);
    }
    glColorMask(1, 1, 1, 0);
    glEnable(GL_BLEND);
    // Where coverage is 0 the saved canvas returns unchanged, and where it is 1 the combination
    // stays. With coverage 0.25, saved 200 and combined 100 the result is 200 * 0.75 + 100 * 0.25
    // = 175.
    glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
    PaintDisplayCanvas(saved, draw, tile, 1);
    glDisable(GL_BLEND);
}

} // namespace

// From zoom 1 upward the screen distance is cut to a whole number, divided by the zoom and cut
// again, so the number of copies does not grow with magnification: a distance of 100.7 at zoom 3
// gives 100 / 3, hence 33 steps. Below zoom 1 the distance counts as it is. Points less than one
// pixel apart give 0.
int p_pasteExtrudeSteps(float x0, float y0, float x1, float y1, float zoom) {
    const float d = std::hypot(x1 - x0, y1 - y0);
    if (zoom >= 1) return static_cast<int>(float(static_cast<int>(d)) / zoom);
    return static_cast<int>(d);
}

void p_drawPasteStroke(PaintStroke* s, int tile, PaintStrokeStrategy* st, const float drawColour[4],
                       const Rect*, const PaintMatrix*) {
    if (!s || !st || !s->dataPoints || s->dataPointsCount < 1) return;
    // Shadows, extrusions and silhouettes are in colour 1, also when the stroke list draws the
    // other strokes as coverage for a reveal.
    float colour[4] = {drawColour[0], drawColour[1], drawColour[2], 1};
    if (st->usesReveal) p_getColour1(s, colour), colour[3] = 1;
    // The sequence is indexed from the stroke's own start: at frame 25 a stroke starting at 20
    // asks for paste 5. If there is no paste for that frame nothing is drawn, and the return comes
    // before the matrix push so the stack stays balanced.
    PasteRecord* paste =
        p_getPasteBySequenceName(s->pasteName, PaintFrameNumeric.value - s->startFrame);
    if (!paste) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    LoadStrokeMatrix(s, tile);
    if (st->displayType == 0 || st->displayType == 1) {
        p_drawPasteWireFrame(s, tile, st, colour, paste);
    } else {
        const int aux = s->auxDrawType;
        // Type 1 asks for a shadow, 5 and 6 both for an extrusion, and 6 also has the extrusion
        // drawn in the stroke colour instead of the paste's own picture.
        p_drawPasteEffects(s, tile, paste, st, colour, aux == 1, aux == 5 || aux == 6, aux == 6);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void p_drawPasteWireFrame(PaintStroke* s, int tile, PaintStrokeStrategy* st, const float colour[4],
                          PasteRecord* paste) {
    if (!s || !paste) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
    PaintSetDrawBuffer(st->drawBuffer);
    glColor4f(colour[0], colour[1], colour[2], 1.0f);
    float s0x, s0y;
    WindowPoint(s, tile, 0, &s0x, &s0y);
    const float z = Zoom();
    // Half the paste size in screen pixels, since the stroke point marks the centre of the paste:
    // a width of 100 at zoom 2 reaches 100 pixels to either side.
    const float hw = float(paste->width) * 0.5f * z, hh = float(paste->height) * 0.5f * z;
    const bool second = (s->auxDrawType == 1 || s->auxDrawType == 5 || s->auxDrawType == 6) &&
                        s->dataPointsCount >= 2;
    if (paintGeometryPick == 1) {
        // With all channels masked the filled boxes pass through GL as solid geometry but change
        // no colour. This gives the whole paste area to the pick, where the outline points alone
        // would leave gaps.
        glColorMask(0, 0, 0, 0);
        Rect r = {int(s0x - hw), int(s0y - hh), int(s0x + hw), int(s0y + hh)};
        kqFillRectr(&r);
        if (second) {
            float s1x, s1y;
            WindowPoint(s, tile, 1, &s1x, &s1y);
            Rect r1 = {int(s1x - hw), int(s1y - hh), int(s1x + hw), int(s1y + hh)};
            kqFillRectr(&r1);
        }
    }
    glColorMask(1, 1, 1, 0);
    if (paste->outlineCount > 1 && paste->outline) {
        glEnable(GL_COLOR_LOGIC_OP);
        // The points are written as the inverse of the current colour, so a red stroke colour
        // shows a cyan outline. The attribute push at the top restores the logic operation and the
        // mask.
        glLogicOp(GL_COPY_INVERTED);
        const float W = float(paste->width), H = float(paste->height);
        const float* p0 = p_strokePoint(s, 0);
        glBegin(GL_POINTS);
        for (int i = 0; i < paste->outlineCount; i++) {
            float x, y;
            // Outline coordinates count from the corner of the paste, so half its size is taken
            // off to centre it. With width 100 and the stroke point at 300, an outline x of 10
            // lands at 260.
            p_worldToScreen(tile, float(paste->outline[i].x) + p0[0] - W / 2,
                            float(paste->outline[i].y) + p0[1] - H / 2, &x, &y);
            glVertex2f(x, y);
        }
        if (second) {
            const float* p1 = p_strokePoint(s, 1);
            const float kx = p_getShadShearX(s), ky = p_getShadShearY(s);
            const float sx = p_getShadScaleX(s), sy = p_getShadScaleY(s);
            const bool shear = s->auxDrawType == 1 && (std::fabs(kx) > PASTE_SHEAR_EPSILON ||
                                                       std::fabs(ky) > PASTE_SHEAR_EPSILON);
            for (int i = 0; i < paste->outlineCount; i++) {
                const float qx = paste->outline[i].x, qy = paste->outline[i].y;
                float x, y;
                if (shear) {
                    // The shift grows linearly from 0 at one edge to the full shear at the
                    // opposite edge, and is applied before the scale. With W 80, H 100, kx 20 and
                    // sx 0.5, the outline point (40, 50) moves by 10, and after scaling lies 5 to
                    // the side of the second stroke point.
                    x = (qy * kx / H + qx - W / 2) * sx + p1[0];
                    y = (qx * ky / W + qy - H / 2) * sy + p1[1];
                } else {
                    x = (qx - W / 2) * sx + p1[0];
                    y = (qy - H / 2) * sy + p1[1];
                }
                p_worldToScreen(tile, x, y, &x, &y);
                glVertex2f(x, y);
            }
        }
        glEnd();
        glDisable(GL_COLOR_LOGIC_OP);
    }
    glPopAttrib();
}

void p_drawPasteEffects(PaintStroke* s, int tile, PasteRecord* paste, PaintStrokeStrategy* st,
                        const float colour[4], int shadow, int extrude, int extrudeColour) {
    // The pixel mode group holds the read buffer selection, so the change on the next line ends
    // with the pop.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    PaintSetReadBuffer(st->drawBuffer);
    glColorMask(1, 1, 1, 0);
    const bool second = s->dataPointsCount >= 2;
    if (s->auxDrawType == 3) {
        glDisable(GL_BLEND);
        p_drawPasteEmboss(s, tile, paste, st);
    } else if (s->auxDrawType == 4) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        p_drawPasteSilhouette(s, tile, paste, st, colour);
        glDisable(GL_BLEND);
    } else {
        if (shadow && second) {
            const float softness = p_getShadSoftness(s);
            // A softness below 1 gives a hard shadow, as do display types other than 2 and 3 at
            // any softness. The value is cut to a whole number, so 4.7 blurs with 4.
            if (softness >= 1 && (st->displayType == 2 || st->displayType == 3))
                p_drawPasteSoftShadow(s, tile, paste, colour, static_cast<int>(softness), st);
            else
                p_drawPasteShadow(s, tile, paste, colour, st);
        } else if (extrude && second) {
            p_drawPasteExtrude(s, tile, paste, st, colour, extrudeColour);
        }
        // Drawn last so that the paste covers its own shadow or extrusion. With a single stroke
        // point this is all that is drawn.
        p_drawPasteBlend(s, tile, paste, colour, st);
    }
    glPopAttrib();
}

void p_drawPasteShadow(PaintStroke* s, int tile, PasteRecord* paste, const float colour[4],
                       PaintStrokeStrategy* st) {
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    PaintSetDrawBuffer(st->drawBuffer);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float x, y;
    WindowPoint(s, tile, 1, &x, &y);
    const float z = Zoom();
    // The scales carry the zoom because the drawing is in screen pixels: a shadow scale of 0.5 at
    // zoom 2 draws at 1. The paste's picture is replaced by the given colour, and the shadow has a
    // strength of its own apart from the stroke's opacity.
    PaintDrawPaste(paste, x, y, 1, Colour(colour), static_cast<int>(p_getShadColour(s)),
                   z * p_getShadScaleX(s), z * p_getShadScaleY(s), p_getShadShearX(s),
                   p_getShadShearY(s), 0, 0);
    glDisable(GL_BLEND);
    glPopAttrib();
}

void p_drawPasteSoftShadow(PaintStroke* s, int tile, PasteRecord* paste, const float colour[4],
                           int softness, PaintStrokeStrategy* st) {
    PaintBuffer* work = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!work) return;
    CanvasSave save;
    if (!save.buffer) {
        // Nothing has been drawn or pushed yet, so giving back the work buffer is the whole
        // cleanup. The stroke then goes on without a shadow.
        PaintReleaseBuffer(work);
        return;
    }
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    PaintSetDrawBuffer(st->drawBuffer);
    PaintSetReadBuffer(st->drawBuffer);
    // The save has to come before the clear below, which wipes the tile's colours as well as its
    // alpha.
    PaintReadCanvas(st->drawBuffer, save.buffer, tile, 1);
    PaintClearBuffer(&work->Fh, PaintColour{0, 0, 0, 0});

    // The silhouette in white, alone on a cleared canvas, read into the work buffer.
    float x, y;
    WindowPoint(s, tile, 1, &x, &y);
    const float z = Zoom();
    glColorMask(1, 1, 1, 1);
    {
        glPushAttrib(GL_SCISSOR_BIT);
        PaintScissorCanvas(tile, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // White on a black canvas leaves the shadow's strength in the colour channels, so the later
    // steps can work from red alone.
    PaintDrawPaste(paste, x, y, 1, PASTE_WHITE_NO_ALPHA, static_cast<int>(p_getShadColour(s)),
                   z * p_getShadScaleX(s), z * p_getShadScaleY(s), p_getShadShearX(s),
                   p_getShadShearY(s), 0, 0);
    glDisable(GL_BLEND);
    PaintReadCanvas(st->drawBuffer, work, tile, 1);

    // Blurred, its red becomes the canvas alpha; the canvas comes back; the shadow colour mixes
    // in by that alpha.
    softness = std::min(softness, 200);
    // Without the filter's internal buffer the blur is skipped but the rest still runs, which
    // gives a shadow with unblurred edges.
    if (IP_InternBuf)
        IP_Rect_Filter_Channels(work->Fh.buffer, work->Fh.buffer, CLR_FMT_RGBA, CLR_RED, softness,
                                softness, 0);
    {
        IdentityScope identity;
        glColorMask(0, 0, 0, 1);
        kqRewireChnls(8);
        PaintDisplayCanvas(work, st->drawBuffer, tile, 1);
        // The channels must be back in their normal order before the next transfer, which puts the
        // saved colours on the canvas.
        kqUnwireChnls();
        glColorMask(1, 1, 1, 0);
        PaintDisplayCanvas(save.buffer, st->drawBuffer, tile, 1);
        glEnable(GL_BLEND);
        // The blurred alpha already on the canvas weighs the fill, and the fourth component of the
        // colour plays no part. With alpha 0.25 a black shadow over a canvas value of 200 leaves
        // 150.
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        glColor4f(colour[0], colour[1], colour[2], colour[3]);
        if (const Rect* canvas = PaintGetCanvas(tile, 1)) kqFillRectr(canvas);
        glDisable(GL_BLEND);
    }
    // The canvas save needs no release here, as its destructor gives it back if it was borrowed.
    PaintReleaseBuffer(work);
    glPopAttrib();
}

void p_drawPasteExtrude(PaintStroke* s, int tile, PasteRecord* paste, PaintStrokeStrategy* st,
                        const float colour[4], int extrudeColour) {
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    PaintSetDrawBuffer(st->drawBuffer);
    const int opacity = Opacity(s);
    float x0, y0, x1, y1;
    WindowPoint(s, tile, 0, &x0, &y0);
    WindowPoint(s, tile, 1, &x1, &y1);
    const int n = p_pasteExtrudeSteps(x0, y0, x1, y1, ViewingGetZoom());
    // The test also guards the divisions below when the two points coincide.
    if (n > 0) {
        const float vx = (x1 - x0) / float(n), vy = (y1 - y0) / float(n);
        // The correction is made once for the whole row of copies, since they all show the same
        // paste.
        const int corrected = p_correctPaste(s->colourCorrectName, paste);
        const float z = Zoom();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Copies run from the second point towards the first, so nearer ones cover those further
        // back. From x 30 to 0 in 3 steps they land at 30, 20 and 10; position 0 is left to
        // p_drawPasteBlend.
        float qx = x1, qy = y1;
        for (int i = 0; i < n; i++) {
            PaintDrawPaste(paste, qx, qy, extrudeColour, Colour(colour), opacity, z, z, 0, 0,
                           corrected, extrudeColour ? 0 : gPaintTextureCutPaste);
            qx -= vx, qy -= vy;
        }
        glDisable(GL_BLEND);
    }
    glPopAttrib();
}

void p_getEmbossDirection(const PaintStroke* s, int* dx, int* dy, int* offset) {
    const int o = static_cast<int>(p_getEmbossOffset(s));
    const int L = static_cast<int>(p_getEmbossLdir(s));
    static const int table[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1},
                                    {1, 0},  {1, 1},   {0, 1},  {-1, 1}};
    // A direction outside 0 to 7 falls back to entry 1, the diagonal (-1, -1). With offset 4,
    // direction 3 gives (4, -4) and direction 9 gives (-4, -4). Diagonals are not shortened, so
    // they reach further than the straight directions.
    const int* d = (L >= 0 && L < 8) ? table[L] : table[1];
    *dx = d[0] * o, *dy = d[1] * o;
    if (offset) *offset = o;
}

void p_drawPasteSilhouette(PaintStroke* s, int tile, PasteRecord* paste, PaintStrokeStrategy*,
                           const float colour[4]) {
    int dx, dy;
    p_getEmbossDirection(s, &dx, &dy, nullptr);
    const float z = Zoom();
    const float fx = float(dx) * z, fy = float(dy) * z;
    float x, y;
    WindowPoint(s, tile, 0, &x, &y);
    // Three flat copies, one in place and one shifted to either side, widen the shape along the
    // emboss direction. They use full strength, not the stroke's opacity.
    for (int k : {0, 1, -1})
        PaintDrawPaste(paste, x + float(k) * fx, y + float(k) * fy, 1, Colour(colour), 100, z, z, 0,
                       0, 0, gPaintTextureCutPaste);
}

void p_drawPasteEmboss(PaintStroke* s, int tile, PasteRecord* paste, PaintStrokeStrategy* st) {
    int dx, dy;
    p_getEmbossDirection(s, &dx, &dy, nullptr);
    const float z = Zoom();
    // The shift is cut to whole pixels towards zero, so opposite directions stay symmetric: 3 at
    // zoom 1.5 gives 4, and -3 gives -4.
    const float fx = float(int(float(dx) * z)), fy = float(int(float(dy) * z));
    // The order makes the relief: a copy at half brightness on one side, one at double brightness
    // on the other, then the normal paste on top, leaving just the dark and bright rims in view.
    p_drawPasteEmbossPass(s, tile, paste, st, fx, fy, 0.5f);
    p_drawPasteEmbossPass(s, tile, paste, st, -fx, -fy, 2.0f);
    p_drawPasteEmbossPass(s, tile, paste, st, 0, 0, 1.0f);
}

void p_drawPasteEmbossPass(PaintStroke* s, int tile, PasteRecord* paste, PaintStrokeStrategy* st,
                           float dx, float dy, float colourScale) {
    PaintBuffer* cutout = PaintGetLockedBuffer(PAINT_BUF_WIDE);
    // A failed lock skips this pass alone; the other passes try again for themselves.
    if (!Contract(cutout != nullptr, "cutoutPBuf != NULL")) return;
    CanvasSave save;
    const Rect* c = PaintGetCanvas(tile, 1);
    if (!save.buffer || !c) {
        PaintReleaseBuffer(cutout);
        return;
    }
    const Rect canvas = *c;
    float x, y;
    WindowPoint(s, tile, 0, &x, &y);
    const int corrected = p_correctPaste(s->colourCorrectName, paste);
    const int opacity = Opacity(s);
    glPushAttrib(0x4020 | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    PaintSetReadBuffer(st->drawBuffer);
    // The canvas is saved, cleared and used to draw the paste by itself, so that the cutout read
    // back holds the paste's colours with its coverage in alpha. The saved picture then returns
    // and the cutout is blended over it.
    PaintReadVerbatim(st->drawBuffer, save.buffer, &canvas);
    PaintScissor(&canvas);
    PaintSetDrawBuffer(st->drawBuffer);
    glColorMask(1, 1, 1, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The shift is set ahead of the stroke's matrix, so that it stays in screen pixels and does
    // not follow the stroke's own transformation.
    glTranslatef(dx, dy, 0);
    PaintSetModelViewMatrix(s, tile);
    const float z = Zoom();
    PaintDrawPaste(paste, x, y, 0, PasteColour{{0, 0, 0, 0}}, opacity, z, z, 0, 0, corrected,
                   gPaintTextureCutPaste);
    PaintReadVerbatim(st->drawBuffer, cutout, &canvas);
    glLoadIdentity();
    glColorMask(1, 1, 1, 0);
    PaintDisplayVerbatim(save.buffer, st->drawBuffer, &canvas);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Pixel transfer scales act on reads and draws alike. They are set after the cutout was read
    // and the saved canvas shown, so they change the brightness of the cutout's copy and not of
    // the picture under it.
    glPixelTransferf(GL_RED_SCALE, colourScale);
    glPixelTransferf(GL_GREEN_SCALE, colourScale);
    glPixelTransferf(GL_BLUE_SCALE, colourScale);
    PaintDisplayVerbatim(cutout, st->drawBuffer, &canvas);
    glDisable(GL_BLEND);
    glPopMatrix();
    glPopAttrib();
    PaintReleaseBuffer(cutout);
}

void p_drawPasteBlend(PaintStroke* s, int tile, PasteRecord* paste, const float colour[4],
                      PaintStrokeStrategy* st) {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    const GLenum draw = st->drawBuffer;
    PaintSetDrawBuffer(draw);
    PaintSetReadBuffer(draw);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const int opacity = Opacity(s);
    float x, y;
    WindowPoint(s, tile, 0, &x, &y);
    const float z = Zoom();
    const int type = s->pasteBlendType;
    // These types draw a single colour, black for 3, white for 4 and the stroke colour for 5, so
    // neither colour correction nor the paste's texture applies.
    const bool flat = type == 3 || type == 4 || type == 5;
    const int corrected = flat ? 0 : p_correctPaste(s->colourCorrectName, paste);
    // Full strength is used here because MixWithSavedCanvas applies the stroke's opacity
    // afterwards; using it here too would count it twice.
    auto drawFull = [&] {
        PaintDrawPaste(paste, x, y, 0, Colour(colour), 100, z, z, 0, 0, corrected,
                       gPaintTextureCutPaste);
    };
    if (type == 0 || type > 9) {
        PaintDrawPaste(paste, x, y, 0, Colour(colour), opacity, z, z, 0, 0, corrected,
                       gPaintTextureCutPaste);
    } else if (flat) {
        const PasteColour black{{0, 0, 0, 0}};
        const PasteColour fixed = type == 3   ? black
                                  : type == 4 ? PASTE_WHITE_NO_ALPHA
                                              : Colour(colour);
        PaintDrawPaste(paste, x, y, 1, fixed, opacity, z, z, 0, 0, 0, 0);
    } else if ((type == 1 || type == 2 || type == 9) && GraphicsAcbuf) {
        CanvasSave save;
        if (save.buffer) {
            glDisable(GL_BLEND);
            PaintReadCanvas(draw, save.buffer, tile, 1);
            ClearCanvasAlpha(tile);
            // Loads half of the canvas, later adds half of the drawn paste and returns the sum
            // doubled; the halves keep the sum within the accumulation range. For type 1, canvas
            // 60 and paste 100 give (30 + 50) * 2 = 160. Type 2 loads the canvas negated, giving
            // (-30 + 50) * 2 = 40.
            glAccum(GL_LOAD, type == 2 ? -0.5f : 0.5f);
            glColorMask(1, 1, 1, 1);
            drawFull();
            glAccum(GL_ACCUM, 0.5f);
            // The return obeys the colour mask, so the coverage that the paste left in alpha
            // survives for the mix that follows.
            glColorMask(1, 1, 1, 0);
            glAccum(GL_RETURN, 2.0f);
            MixWithSavedCanvas(tile, draw, save.buffer, nullptr, opacity);
        }
    } else {
        PaintBuffer* before = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        PaintBuffer* after = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        PaintBuffer* result = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (Contract(before && after && result,
                     "currDestPBuf != NULL && cutoutPBuf != NULL && ResultPBuf != NULL")) {
            glDisable(GL_BLEND);
            // Alpha has to be zero before the paste is drawn, or old canvas alpha would count as
            // coverage when the result is mixed in.
            ClearCanvasAlpha(tile);
            PaintReadCanvas(draw, before, tile, 1);
            glColorMask(1, 1, 1, 1);
            drawFull();
            PaintReadCanvas(draw, after, tile, 1);
            const void* b = before->Fh.buffer;
            void* a = after->Fh.buffer;
            void* r = result->Fh.buffer;
            // Colour channels combined; the coverage stays in after's alpha.
            switch (type) {
            case 1:
                IP_Add_Buffer(b, a, r, CLR_FMT_RGBA);
                break;
            case 6:
                IP_Min_Buffer(b, a, r, CLR_FMT_RGBA);
                break;
            case 7:
                IP_Max_Buffer(b, a, r, CLR_FMT_RGBA);
                break;
            case 8:
                IP_Multiply_Buffer(b, a, r, CLR_FMT_RGBA);
                break;
            default: // 2 and 9
                IP_Subtract_Buffer(b, a, r, CLR_FMT_RGBA);
                break;
            }
            glColorMask(1, 1, 1, 0);
            {
                IdentityScope identity;
                PaintDisplayCanvas(result, draw, tile, 1);
            }
            // The coverage is taken from the alpha of the canvas as read after the paste was
            // drawn, so pixels outside the paste return to their earlier colours whatever the
            // combination made of them.
            MixWithSavedCanvas(tile, draw, before, after, opacity);
        }
        // Runs after a failed lock too, so buffers that were obtained go back even when another
        // one was not.
        for (PaintBuffer* p : {before, after, result})
            if (p) PaintReleaseBuffer(p);
    }
    glDisable(GL_BLEND);
    glPopAttrib();
}

void PasteInstallHooks() {
    // Gives stroke code the size of a paste without access to its record. When no paste is found
    // it returns 0 and leaves width and height untouched, so the caller must test the result
    // before using them.
    StrokePasteSizeHook = [](const char* name, int frame, int* width, int* height) {
        const PasteRecord* p = p_getPasteBySequenceName(name, frame);
        if (!p) return 0;
        *width = p->width, *height = p->height;
        return 1;
    };
}
