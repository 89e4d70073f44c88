// The two curve pages of the keyer: the spill curves over a hue band and the matte curves, each
// a canvas with the record's own channel editor, grid, outline and the sampled marker.
#include "keyer/keycurvepage.h"

#include "chanedit/canvas.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/xgraphics.h"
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

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

void Line(float x1, float y1, float x2, float y2) {
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}

// Where each canvas was drawn last: the editors redraw there while they drag keys, when the
// menu has moved on to other items.
struct Area {
    int16_t left = 0, right = 0, bottom = 0, top = 0;
};
Area SpillArea, MatteArea;

// The item's canvas taken as the one being drawn for the span of a redraw by the editor.
struct InArea {
    Area saved{ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop};
    explicit InArea(const Area& a) {
        ButtonCanvasLeft = a.left, ButtonCanvasRight = a.right;
        ButtonCanvasBottom = a.bottom, ButtonCanvasTop = a.top;
    }
    ~InArea() {
        ButtonCanvasLeft = saved.left, ButtonCanvasRight = saved.right;
        ButtonCanvasBottom = saved.bottom, ButtonCanvasTop = saved.top;
    }
};

// The editor's own redraw during a drag: the whole canvas (ground, band, grid and curves), not
// the curves alone over what was drawn before them.
void Exposed(ChannelEditorRecord* e, int swap, int) {
    KeyRecord* r = KeyCurrent;
    if (!GraphicsInitFlag || !r) return;
    const bool spill = e == r->suppEditor;
    const Area& a = spill ? SpillArea : MatteArea;
    if (a.right <= a.left) return;
    {
        InArea in(a);
        if (spill)
            KeyCurvesDraw();
        else
            KeyMatteCurvesDraw();
    }
    if (swap) swapbuffers();
}

// Common frame of both canvases: the view on a frame-all, the viewport, the area remembered.
bool Begin(ChannelEditorRecord* e, int* pending, float x0, float x1, float y0, float y1) {
    if (!GraphicsInitFlag || !e) return false;
    if (e->expose != Exposed) CeSetExposeCallback(e, Exposed, nullptr);
    (KeyCurrent && e == KeyCurrent->suppEditor ? SpillArea : MatteArea) =
        Area{ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop};
    if (!e->font) CeSetFontHandle(e, &MenuCurrentFont);
    if (*pending) {
        CeSetOrtho(e, x0, x1, y0, y1);
        *pending = 0;
    }
    CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    return true;
}

// Drawing in the canvas's own coordinates over the item.
void CanvasSpace(const ChCanvasRecord* c) {
    glViewport(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight - ButtonCanvasLeft + 1,
               ButtonCanvasTop - ButtonCanvasBottom + 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(c->left, c->right, c->bottom, c->top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The grey ground of the item; alpha is left as it was.
void Ground() {
    glScissor(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight - ButtonCanvasLeft + 1,
              ButtonCanvasTop - ButtonCanvasBottom + 1);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(1, 1, 1, 0);
    glClearColor(121 / 255.0f, 121 / 255.0f, 121 / 255.0f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(1, 1, 1, 1);
    glDisable(GL_SCISSOR_TEST);
}

// Grid lines at the sixths across and at the given heights, and the outline.
void Grid(float right, float top, std::initializer_list<float> heights) {
    glColor3ub(96, 96, 96);
    for (int k = 0; k < 6; k++) {
        const float x = float(int(right * float(k) / 6));
        Line(x, 0, x, top);
    }
    for (float y : heights)
        Line(0, y, right, y);
    glColor3ub(50, 50, 50);
    glBegin(GL_LINE_LOOP);
    glVertex2f(0, 0), glVertex2f(right, 0), glVertex2f(right, top), glVertex2f(0, top);
    glEnd();
}

// The editor's curves, then the marker line in the canvas's coordinates.
void Finish(ChannelEditorRecord* e, int plotOn, float plot, float top) {
    CeDraw(e);
    if (plotOn && e->spline) {
        CanvasSpace(e->spline);
        glColor3ub(255, 0, 0);
        Line(plot, 0, plot, top);
    }
    GraphicsScreen();
}

} // namespace

void KeyHueBandColour(int edge, uint8_t rgb[3]) {
    const int res = ClrGetRes(), lmt = ClrGetLmt();
    const int hue = int(float(res) * float(edge) / 6) & lmt;
    int c[3];
    IP_HLS_to_RGB_Pixel(hue, res / 2, int(lmt * 100 / 255), &c[0], &c[1], &c[2]);
    for (int i = 0; i < 3; i++)
        rgb[i] = uint8_t(std::clamp(lmt > 255 ? c[i] >> 4 : c[i], 0, 255));
}

namespace {

// The hue band under the spill curves: six shaded quads between the sixths of the hue axis.
void HueBand(float res) {
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUADS);
    for (int i = 0; i < 6; i++) {
        uint8_t a[3], b[3];
        KeyHueBandColour(i, a);
        KeyHueBandColour(i + 1, b);
        const float x0 = float(int(res * float(i) / 6)), x1 = float(int(res * float(i + 1) / 6));
        glColor3ubv(a);
        glVertex2f(x0, 0), glVertex2f(x0, 100);
        glColor3ubv(b);
        glVertex2f(x1, 100), glVertex2f(x1, 0);
    }
    glEnd();
}

} // namespace

// The editor draws its canvas and curves; the marker goes over them.
void KeyCurvesDraw() {
    KeyRecord* r = KeyCurrent;
    const int res = ClrGetRes();
    if (!r || !Begin(r->suppEditor, &KeyCurvesFrameAllPending, float(-int(res * 0.1)),
                     float(res + int(res * 0.1)), -20, 120))
        return;
    Ground();
    if (r->suppEditor->spline) {
        CanvasSpace(r->suppEditor->spline);
        HueBand(float(res));
        Grid(float(res), 100, {0, 25, 50, 75});
    }
    Finish(r->suppEditor, r->suppPlotOn, float(r->suppPlot[0]), 100);
}

void KeyMatteCurvesDraw() {
    KeyRecord* r = KeyCurrent;
    const int lmt = ClrGetLmt();
    if (!r ||
        !Begin(r->matteCurvesEditor, &KeyMatteCurvesFrameAllPending, float(-int(lmt * 0.1)),
               float(lmt + int(lmt * 0.1)), float(-int(lmt * 0.2)), float(lmt + int(lmt * 0.2))))
        return;
    Ground();
    if (r->matteCurvesEditor->spline) {
        const float l = float(lmt);
        CanvasSpace(r->matteCurvesEditor->spline);
        Grid(l, l, {0, float(int(l / 4)), float(int(l * 2 / 4)), float(int(l * 3 / 4))});
    }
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
