// The two curve pages of the keyer: the spill curves over a hue band and the matte curves, each
// a canvas with the record's own channel editor, grid, outline and the sampled marker.
#include "keyer/keycurvepage.h"

#include "chanedit/canvas.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "edit/chvalue.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipcolour.h"
#include "ip/ipinit.h"
#include "keyer/keycurves.h"
#include "keyer/keypage.h"
#include "keyer/keypipeline.h"
#include "keyer/keyrecord.h"
#include "keyer/keysample.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"
#include "menu/cursor.h"
#include "menu/menu.h"

#include <GL/gl.h>

#include <cmath>

namespace {

void Line(float x1, float y1, float x2, float y2) {
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}

// Common frame of both canvases: the view on a frame-all, the viewport.
bool Begin(ChannelEditorRecord* e, int* pending, float x0, float x1, float y0, float y1) {
    if (!GraphicsInitFlag || !e) return false;
    if (!e->font) CeSetFontHandle(e, &MenuCurrentFont);
    if (*pending) {
        CeSetOrtho(e, x0, x1, y0, y1);
        *pending = 0;
    }
    CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    return true;
}

// The editor's canvas and curves, then the marker line in the canvas's coordinates.
void Finish(ChannelEditorRecord* e, int plotOn, float plot, float top) {
    CeDraw(e);
    if (plotOn && e->spline) {
        const ChCanvasRecord* c = e->spline;
        glViewport(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight - ButtonCanvasLeft + 1,
                   ButtonCanvasTop - ButtonCanvasBottom + 1);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(c->left, c->right, c->bottom, c->top, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3ub(255, 0, 0);
        Line(plot, 0, plot, top);
    }
    GraphicsScreen();
}

} // namespace

// The editor draws its canvas and curves; the marker goes over them.
void KeyCurvesDraw() {
    KeyRecord* r = KeyCurrent;
    const int res = ClrGetRes();
    if (!r || !Begin(r->suppEditor, &KeyCurvesFrameAllPending, float(-int(res * 0.1)),
                     float(res + int(res * 0.1)), -20, 120))
        return;
    Finish(r->suppEditor, r->suppPlotOn, float(r->suppPlot[0]), 100);
}

void KeyMatteCurvesDraw() {
    KeyRecord* r = KeyCurrent;
    const int lmt = ClrGetLmt();
    if (!r ||
        !Begin(r->matteCurvesEditor, &KeyMatteCurvesFrameAllPending, float(-int(lmt * 0.1)),
               float(lmt + int(lmt * 0.1)), float(-int(lmt * 0.2)), float(lmt + int(lmt * 0.2))))
        return;
    Finish(r->matteCurvesEditor, r->matteCurvesPlotOn, float(r->matteCurvesPlot[0]), float(lmt));
}

void KeyCurvesPress() {
    KeyRecord* r = KeyCurrent;
    if (!r || !r->suppEditor) return;
    CeHandlePointerPress(r->suppEditor);
    KeySampleSpillCurves(r);
    KeyMark.front = 1;
    if (GraphicsInitFlag) GraphicsScreen();
}

void KeyMatteCurvesPress() {
    KeyRecord* r = KeyCurrent;
    if (!r || !r->matteCurvesEditor) return;
    CeHandlePointerPress(r->matteCurvesEditor);
    KeyMatteCurvesChanged(r);
    KeySampleMatteCurves(r);
    if (KeyBuf.frontOut && KeyBuf.backOut) {
        KeyMark.apply = 1;
        KeyOutputMattes();
    }
    if (GraphicsInitFlag) GraphicsScreen();
}

int KeyCurvesNotify(int) {
    KeyRecord* r = KeyCurrent;
    if (GraphicsInitFlag && r && r->suppEditor)
        CursorChange(ChannelEditModeCursor(CeGetEditMode(r->suppEditor)));
    return 0;
}

int KeyMatteCurvesNotify(int) {
    KeyRecord* r = KeyCurrent;
    if (GraphicsInitFlag && r && r->matteCurvesEditor)
        CursorChange(ChannelEditModeCursor(CeGetEditMode(r->matteCurvesEditor)));
    return 0;
}

// The markers: the hue of the raw front, or the raw matte value, under the pen.
void KeyCurvesPlot(int matte) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    if (GraphicsInitFlag) CursorChange(10);
    KeySamplePen.waitOn();
    if (matte)
        r->matteCurvesPlotOn = 1;
    else
        r->suppPlotOn = 1;
    int force = 1;
    for (;;) {
        float ix, iy;
        const int s = KeySamplePen.sample(&ix, &iy, force);
        force = 0;
        if (s < 0) break;
        const int x = int(std::floor(ix)), y = int(std::floor(iy));
        if (s == 0 || x < 0 || y < 0 || x >= IP_FrameWidth || y >= IP_FrameHeight) continue;
        const size_t i = size_t(y) * size_t(IP_FrameWidth) + size_t(x);
        const bool eight = ClrGetBitPerChnl() == 8;
        auto at = [&](const void* b, size_t k) {
            return eight ? int(static_cast<const uint8_t*>(b)[k])
                         : int(static_cast<const uint16_t*>(b)[k] >> 4);
        };
        if (matte) {
            if (KeyBuf.matte) r->matteCurvesPlot[0] = at(KeyBuf.matte, i);
        } else if (KeyBuf.rawFront) {
            int h, l, s2;
            IP_RGB_to_HLS_Pixel(at(KeyBuf.rawFront, 3 * i), at(KeyBuf.rawFront, 3 * i + 1),
                                at(KeyBuf.rawFront, 3 * i + 2), &h, &l, &s2);
            r->suppPlot[0] = h;
        }
        MenuDisplay();
    }
    if (GraphicsInitFlag) CursorChange(1);
}
