// The curve canvas (see canvas.h).
#include "chanedit/canvas.h"

#include "display/kqgl.h"
#include "display/xgraphics_events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Indexed by the CC_ colour constants. The table belongs to the module, not to a canvas record, so
// a change through CcSetColour applies to every canvas.
uint8_t colours[5][3] = {
    {120, 120, 120}, {163, 138, 55}, {100, 100, 100}, {80, 80, 80}, {50, 50, 50}};

// A zoom far out against a small step would ask for millions of lines (and a step below the
// float spacing of the window for endless ones): no more than this many a direction are drawn.
constexpr int kMaxLines = 4096;

// Sets the drawing colour and the clear colour together, so the same call serves the lines, the
// labels and the glClear in CcDraw.
void Colour(int entry) {
    float r = colours[entry][0] / 255.0f, g = colours[entry][1] / 255.0f,
          b = colours[entry][2] / 255.0f;
    glColor3f(r, g, b);
    glClearColor(r, g, b, 0);
}

float Nearest(float v, float s) {
    return s * std::floor(v / s + 0.5f);
}

// One set of grid lines in the line colour; the axes in the axis colour when asked for.
void GridLines(const ChCanvasRecord* c, float sx, float sy, int lineColour, bool axes) {
    if (c->xStep <= 0 && c->yStep <= 0) return;
    float l = c->left, r = c->right, b = c->bottom, t = c->top;
    // The clip rectangle replaces the window here, while Labels intersects the two. Lines reaching
    // past the window are cut by GL, but text has to be placed inside it.
    if (c->clipping) {
        l = c->clipXMin;
        r = c->clipXMax;
        b = c->clipYMin;
        t = c->clipYMax;
    }
    // Colours are chosen outside glBegin: the clear colour may not change inside.
    if (c->xStep > 0 && sx > 0) {
        Colour(lineColour);
        glBegin(GL_LINES);
        // Walks outwards from zero, first up and then down. With a step of 10 and a range of -25
        // to 35 it draws 10, 20, 30, then -10, -20. Zero itself is left to the axis code below.
        float x = sx;
        for (int k = 0; x <= r && k < kMaxLines; ++k, x += sx)
            if (x >= l) glVertex2f(x, b), glVertex2f(x, t);
        x = -sx;
        for (int k = 0; x >= l && k < kMaxLines; ++k, x -= sx)
            if (x <= r) glVertex2f(x, b), glVertex2f(x, t);
        glEnd();
        if (axes && l <= 0 && 0 <= r) {
            Colour(CC_AXES);
            glBegin(GL_LINES);
            glVertex2f(0, b);
            glVertex2f(0, t);
            glEnd();
        }
    }
    if (c->yStep > 0 && sy > 0) {
        Colour(lineColour);
        glBegin(GL_LINES);
        float y = sy;
        for (int k = 0; y <= t && k < kMaxLines; ++k, y += sy)
            if (y >= b) glVertex2f(l, y), glVertex2f(r, y);
        y = -sy;
        for (int k = 0; y >= b && k < kMaxLines; ++k, y -= sy)
            if (y <= t) glVertex2f(l, y), glVertex2f(r, y);
        glEnd();
        if (axes && b <= 0 && 0 <= t) {
            Colour(CC_AXES);
            glBegin(GL_LINES);
            glVertex2f(l, 0);
            glVertex2f(r, 0);
            glEnd();
        }
    }
}

// The cast drops the fraction, so a line at 12.7 is labelled 12.
void Label(const GLuint* font, float pos, float x, float y) {
    char text[32];
    snprintf(text, sizeof text, "%d", static_cast<int>(pos));
    kqPrintStringAt(font, text, x, y);
}

void Labels(const ChCanvasRecord* c, float sx, float sy, const GLuint* font) {
    if (c->xStep <= 0 && c->yStep <= 0) return;
    float l = c->left, r = c->right, b = c->bottom, t = c->top;
    if (c->clipping) {
        l = std::max(l, c->clipXMin);
        r = std::min(r, c->clipXMax);
        b = std::max(b, c->clipYMin);
        t = std::min(t, c->clipYMax);
    }
    Colour(CC_LABEL);
    if (c->xStep > 0 && sx > 0) {
        float dx, dy;
        // Pixel offsets are converted to world units so that the text keeps its distance from the
        // line at any zoom. With 100 units across x2 - x1 = 500, -6 pixels become -1.2 units.
        CcScreenToWorldDistance(c, -6, 4, &dx, &dy);
        if (l <= 0) Label(font, 0, dx, b + dy);
        float x = sx;
        for (int k = 0; x <= r && k < kMaxLines; ++k, x += sx)
            if (x >= l) Label(font, x, x + dx, b + dy);
        x = -sx;
        for (int k = 0; x >= l && k < kMaxLines; ++k, x -= sx)
            if (x <= r) Label(font, x, x + dx, b + dy);
    }
    if (c->yStep > 0 && sy > 0) {
        float dx, dy;
        CcScreenToWorldDistance(c, 3, 0, &dx, &dy);
        if (b <= 0) Label(font, 0, l + dx, 0);
        float y = sy;
        for (int k = 0; y <= t && k < kMaxLines; ++k, y += sy)
            if (y >= b) Label(font, y, l + dx, y);
        y = -sy;
        for (int k = 0; y >= b && k < kMaxLines; ++k, y -= sy)
            if (y <= t) Label(font, y, l + dx, y);
    }
}

// Coarsens the step by ten or a hundred as the window grows. For step 1, an extent of 100 keeps 1,
// 500 gives 10 and 5000 gives 100. The larger limit must be tested first, since an extent beyond
// it passes both tests.
float Effective(float step, float extent) {
    if (1000 * step < extent) return 100 * step;
    if (100 * step < extent) return 10 * step;
    return step;
}

// The lines are kept in a display list and rebuilt only when redraw is set. Any code that changes
// a field the grid depends on must therefore set redraw, or CcDraw goes on calling the old list.
void CompileGrid(ChCanvasRecord* c, float sx, float sy) {
    if (!c->redraw) return;
    glNewList(c->gridList, GL_COMPILE);
    GridLines(c, sx, sy, CC_MINOR, false);
    // Compiled after the minor lines so that every tenth line is painted over its minor one. The
    // axes belong to this pass, so switching CC_MAJOR off removes them too.
    if (c->pref[CC_MAJOR]) GridLines(c, 10 * sx, 10 * sy, CC_MAJOR_LINES, true);
    glEndList();
    c->redraw = 0;
}

} // namespace

// Needs a current GL context for glGenLists. calloc leaves the window empty and clipping off, so
// CcOrtho keeps the identity projection until a window is set.
ChCanvasRecord* CcAllocate() {
    auto* c = static_cast<ChCanvasRecord*>(std::calloc(1, sizeof(ChCanvasRecord)));
    if (!c) return nullptr;
    c->xStep = c->yStep = 1;
    // The first two entries are the x and y snapping read by CcSnapPointWith: a new canvas snaps
    // in x but not in y.
    const int32_t pref[7] = {1, 0, 1, 1, 1, 1, 1};
    std::copy(pref, pref + 7, c->pref);
    c->redraw = 1;
    c->gridList = glGenLists(1);
    return c;
}

// Clears the caller's pointer, so a second call with the same variable does nothing. The GL
// context that owns the list must be current.
void CcDispose(ChCanvasRecord** canvas) {
    if (!canvas) return;
    if (*canvas) {
        if ((*canvas)->gridList) glDeleteLists((*canvas)->gridList, 1);
        std::free(*canvas);
    }
    *canvas = nullptr;
}

void CcSetPrefFlag(ChCanvasRecord* canvas, int index, int value) {
    if (!canvas || index < 0 || index > 6) return;
    canvas->pref[index] = value;
    // Preferences such as CC_MAJOR and CC_ADAPTIVE decide which lines are compiled.
    canvas->redraw = 1;
}

void CcTogglePrefFlag(ChCanvasRecord* canvas, int index) {
    if (!canvas || index < 0 || index > 6) return;
    canvas->pref[index] = !canvas->pref[index];
    canvas->redraw = 1;
}

int CcGetPrefFlag(const ChCanvasRecord* canvas, int index) {
    if (!canvas || index < 0 || index > 6) return 0;
    return canvas->pref[index];
}

// A step of zero or less turns off the vertical lines, their labels and grid snapping in x.
void CcSetXGridStep(ChCanvasRecord* canvas, float step) {
    if (!canvas) return;
    canvas->xStep = step;
    canvas->redraw = 1;
}

void CcSetYGridStep(ChCanvasRecord* canvas, float step) {
    if (!canvas) return;
    canvas->yStep = step;
    canvas->redraw = 1;
}

// The bounds are world coordinates and limit only the grid and its labels; the GL scissor is set
// separately by CcViewport.
void CcSetClipping(ChCanvasRecord* canvas, int on, float xMin, float xMax, float yMin, float yMax) {
    if (!canvas) return;
    canvas->clipping = on;
    canvas->clipXMin = xMin;
    canvas->clipXMax = xMax;
    canvas->clipYMin = yMin;
    canvas->clipYMax = yMax;
    canvas->redraw = 1;
}

void CcSetColour(int entry, int red, int green, int blue) {
    if (entry < 0 || entry > 4) return;
    // The casts keep the low eight bits, so 256 is stored as 0.
    colours[entry][0] = static_cast<uint8_t>(red);
    colours[entry][1] = static_cast<uint8_t>(green);
    colours[entry][2] = static_cast<uint8_t>(blue);
}

void CcSetViewport(ChCanvasRecord* canvas, int x1, int x2, int y1, int y2) {
    if (!canvas) return;
    canvas->x1 = x1;
    canvas->x2 = x2;
    canvas->y1 = y1;
    canvas->y2 = y2;
    canvas->redraw = 1;
}

void CcGetViewport(const ChCanvasRecord* canvas, int* x1, int* x2, int* y1, int* y2) {
    if (!canvas) return;
    *x1 = canvas->x1;
    *x2 = canvas->x2;
    *y1 = canvas->y1;
    *y2 = canvas->y2;
}

void CcViewport(const ChCanvasRecord* canvas) {
    if (!canvas) return;
    // Both corners are inclusive pixels: x1 = 10 and x2 = 109 make a width of 100.
    int w = canvas->x2 - canvas->x1 + 1, h = canvas->y2 - canvas->y1 + 1;
    glViewport(canvas->x1, canvas->y1, w, h);
    // glClear ignores the viewport but obeys the scissor. CcDraw does not set either, so call this
    // first to confine its clear to the canvas.
    glScissor(canvas->x1, canvas->y1, w, h);
    glEnable(GL_SCISSOR_TEST);
}

void CcSetOrtho(ChCanvasRecord* canvas, float left, float right, float bottom, float top) {
    if (!canvas) return;
    canvas->left = left;
    canvas->right = right;
    canvas->bottom = bottom;
    canvas->top = top;
    canvas->redraw = 1;
}

void CcSetOrthoLeftRight(ChCanvasRecord* canvas, float left, float right) {
    if (canvas) CcSetOrtho(canvas, left, right, canvas->bottom, canvas->top);
}

void CcSetOrthoBottomTop(ChCanvasRecord* canvas, float bottom, float top) {
    if (canvas) CcSetOrtho(canvas, canvas->left, canvas->right, bottom, top);
}

void CcGetOrtho(const ChCanvasRecord* canvas, float* left, float* right, float* bottom,
                float* top) {
    if (!canvas) return;
    *left = canvas->left;
    *right = canvas->right;
    *bottom = canvas->bottom;
    *top = canvas->top;
}

// Resets both matrices even for a null canvas, and leaves GL_MODELVIEW current for the drawing
// that follows.
void CcOrtho(const ChCanvasRecord* canvas) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // An empty window would be a GL error; the identity stays.
    if (canvas && canvas->left != canvas->right && canvas->bottom != canvas->top)
        gluOrtho2D(canvas->left, canvas->right, canvas->bottom, canvas->top);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void CcBeginPick(const ChCanvasRecord* canvas, int x, int y, int size, GLuint* buffer, int words) {
    CcViewport(canvas);
    // GL requires the buffer before selection mode is entered, and ignores the name calls outside
    // that mode. The pushed 0 gives glLoadName an entry to replace. The caller draws next and then
    // leaves the mode through glRenderMode to get the hit count.
    glSelectBuffer(words, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // The pick matrix has to come before the window projection. CcOrtho cannot be used here,
    // because its glLoadIdentity would discard it.
    gluPickMatrix(x, y, size, size, vp);
    if (canvas->left != canvas->right && canvas->bottom != canvas->top)
        gluOrtho2D(canvas->left, canvas->right, canvas->bottom, canvas->top);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void CcOffsetOrtho(ChCanvasRecord* canvas, float dx, float dy) {
    if (!canvas) return;
    CcSetOrtho(canvas, canvas->left + dx, canvas->right + dx, canvas->bottom + dy,
               canvas->top + dy);
}

// Scales about the world origin, not the window centre: 10 to 20 scaled by 2 becomes 20 to 40,
// which also moves the view.
void CcScaleOrtho(ChCanvasRecord* canvas, float fx, float fy) {
    if (!canvas) return;
    CcSetOrtho(canvas, canvas->left * fx, canvas->right * fx, canvas->bottom * fy,
               canvas->top * fy);
}

void CcScreenToWorld(const ChCanvasRecord* c, int px, int py, float* x, float* y) {
    if (!c) return;
    // No + 1 here, unlike CcViewport: pixel x1 maps exactly to left and x2 to right. Pixels
    // outside the viewport extrapolate, and a viewport one pixel wide yields the left edge.
    int w = c->x2 - c->x1, h = c->y2 - c->y1;
    *x = w ? c->left + static_cast<float>(px - c->x1) / static_cast<float>(w) * (c->right - c->left)
           : c->left;
    *y = h ? c->bottom +
                 static_cast<float>(py - c->y1) / static_cast<float>(h) * (c->top - c->bottom)
           : c->bottom;
}

// Inverse of CcScreenToWorld, but the pixel offset is truncated: with 0 to 50 units over pixels 0
// to 100, x = 12.4 gives 24.8 and so pixel 24.
void CcWorldToScreen(const ChCanvasRecord* c, float x, float y, int* px, int* py) {
    if (!c) return;
    float w = c->right - c->left, h = c->top - c->bottom;
    *px = c->x1 +
          (w != 0 ? static_cast<int>((x - c->left) / w * static_cast<float>(c->x2 - c->x1)) : 0);
    *py = c->y1 +
          (h != 0 ? static_cast<int>((y - c->bottom) / h * static_cast<float>(c->y2 - c->y1)) : 0);
}

void CcScreenToWorldDistance(const ChCanvasRecord* c, int dpx, int dpy, float* dx, float* dy) {
    if (!c) return;
    int w = c->x2 - c->x1, h = c->y2 - c->y1;
    *dx = w ? static_cast<float>(dpx) * (c->right - c->left) / static_cast<float>(w) : 0;
    *dy = h ? static_cast<float>(dpy) * (c->top - c->bottom) / static_cast<float>(h) : 0;
}

// Truncates towards zero, so a distance shorter than one pixel comes out as 0.
void CcWorldToScreenDistance(const ChCanvasRecord* c, float dx, float dy, int* dpx, int* dpy) {
    if (!c) return;
    float w = c->right - c->left, h = c->top - c->bottom;
    *dpx = w != 0 ? static_cast<int>(dx * static_cast<float>(c->x2 - c->x1) / w) : 0;
    *dpy = h != 0 ? static_cast<int>(dy * static_cast<float>(c->y2 - c->y1) / h) : 0;
}

// Each axis is decided separately. With its snap preference on, the grid step applies and the keys
// are ignored; otherwise alt rounds to whole units and alt with ctrl to tens. For 17.3, a grid
// step of 5 gives 15, alt 17, and both keys 20. Ctrl alone changes nothing.
void CcSnapPointWith(const ChCanvasRecord* c, int alt, int ctrl, float* x, float* y) {
    if (!c) return;
    float* v[2] = {x, y};
    const float step[2] = {c->xStep, c->yStep};
    for (int i = 0; i < 2; ++i) {
        if (c->pref[i]) {
            if (step[i] > 0) *v[i] = Nearest(*v[i], step[i]);
        } else if (alt) {
            *v[i] = Nearest(*v[i], ctrl ? 10.0f : 1.0f);
        }
    }
}

// Uses the keys as they are at the moment of the call, not as they were when a pointer event was
// queued.
void CcSnapPoint(const ChCanvasRecord* canvas, float* x, float* y) {
    if (!canvas) return;
    int alt = getbutton(143) || getbutton(144);
    int ctrl = getbutton(3) || getbutton(145);
    CcSnapPointWith(canvas, alt, ctrl, x, y);
}

// sx and sy space the minor lines, lx and ly the labels. Labels sit on every tenth line unless
// fewer than ten steps fit the window. With step 1, a width of 500 gives lines every 10 and labels
// every 100, while a width of 8 gives 1 for both.
void CcAdaptiveSteps(const ChCanvasRecord* c, float* sx, float* sy, float* lx, float* ly) {
    if (!c) return;
    float w = c->right - c->left, h = c->top - c->bottom;
    *sx = Effective(c->xStep, w);
    *sy = Effective(c->yStep, h);
    *lx = w / *sx < 10 ? *sx : 10 * *sx;
    *ly = h / *sy < 10 ? *sy : 10 * *sy;
}

void CcDraw(ChCanvasRecord* canvas, const GLuint* font) {
    CcOrtho(canvas);
    if (!canvas) return;
    // Clearing comes before the grid test, so a canvas with its grid switched off is still
    // cleared.
    if (canvas->pref[CC_CLEAR]) {
        Colour(CC_BACKGROUND);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (!canvas->pref[CC_GRID]) return;
    if (canvas->xStep <= 0 && canvas->yStep <= 0) return;
    float sx = canvas->xStep, sy = canvas->yStep, lx = 10 * sx, ly = 10 * sy;
    if (canvas->pref[CC_ADAPTIVE]) CcAdaptiveSteps(canvas, &sx, &sy, &lx, &ly);
    CompileGrid(canvas, sx, sy);
    glCallList(canvas->gridList);
    // Labels are not part of the display list; they are drawn afresh on each call with the
    // caller's font.
    if (canvas->pref[CC_LABELS]) Labels(canvas, lx, ly, font);
}
