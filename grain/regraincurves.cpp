// The grain page's custom-curve editor.
#include "grain/regraincurves.h"

#include "chanedit/canvas.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/chvalue.h"
#include "frame/colordepth.h"
#include "grain/regrain.h"
#include "grain/regrainpage.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"

#include <GL/gl.h>

#include <cctype>
#include <cmath>
#include <cstring>

ChannelEditorRecord* ReGrainCurveEditor = nullptr;
int regrainCurvesMode = 0;
int ReGrainPreviousEditMode = 0;

namespace {

// The canvas window and the editor's font are set at the first draw and by Home.
int Fresh = 1;

int Levels() {
    return ClrGetBitPerChnl() == 12 ? 4096 : 256;
}

void HomeView() {
    if (!ReGrainCurveEditor) return;
    const float r = float(Levels()), l = r - 1;
    CeSetOrtho(ReGrainCurveEditor, -0.15625f * r, l + 0.15625f * r, -3.90625f, 23.90625f);
    ReGrainCurvesGrid(ReGrainCurveEditor, int(l)); // the depth may have changed
}

// The grid (lines at a quarter, half and three quarters of the levels and at amplitudes 5, 10 and
// 15), the outline and the plotted levels under the curves, in the canvas's coordinates.
void Canvas(const ReGrainNode* n) {
    const ChCanvasRecord* c = ReGrainCurveEditor->spline;
    if (!c) return;
    glViewport(c->x1, c->y1, c->x2 - c->x1 + 1, c->y2 - c->y1 + 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(c->left, c->right, c->bottom, c->top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float r = float(Levels());
    glColor3ub(96, 96, 96);
    kqOutRectf(0, 0, r / 2, 5);
    kqOutRectf(r / 2, 5, r, 20);
    kqOutRectf(r / 4, 0, 3 * r / 4, 20);
    kqOutRectf(0, 10, r, 15);
    glColor3ub(50, 50, 50);
    kqOutRectf(0, 0, r, 20);
    if (n && n->plot) {
        const GLubyte colours[3][3] = {{255, 100, 100}, {100, 255, 100}, {100, 100, 255}};
        for (int k = 0; k < 3; k++) {
            glColor3ubv(colours[k]);
            glBegin(GL_LINES);
            glVertex2f(float(n->plotLevel[k]), 0);
            glVertex2f(float(n->plotLevel[k]), 20);
            glEnd();
        }
    }
}

// Where the editor item was last drawn: the editor's expose redraws there during its drags.
int Area[4] = {0, 0, 0, 0};

// The editor in its item: the grey ground, the grid and plotted levels, then the curves.
void DrawEditor() {
    ChannelEditorRecord* e = ReGrainCurveEditor;
    if (!e || !GraphicsInitFlag || Area[2] < 1 || Area[3] < 1) return;
    glViewport(Area[0], Area[1], Area[2], Area[3]);
    glScissor(Area[0], Area[1], Area[2], Area[3]);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.4745098f, 0.4745098f, 0.4745098f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    Canvas(ReGrainPageNode);
    CeDraw(e);
    GraphicsScreen();
}

// The editor's own redraw while it drags keys: the whole canvas (not the curves alone over what
// was there), and with a change the preview rendered anew. Nothing while the stocks are shown.
void EditorExposed(ChannelEditorRecord*, int swap, int changed) {
    if (regrainSetMenu != 2) return;
    DrawEditor();
    if (changed) ReGrainRerender();
    if (swap && GraphicsInitFlag) swapbuffers();
}

} // namespace

void ReGrainCurvesGrid(ChannelEditorRecord* e, int limit) {
    ChCanvasRecord* c = e ? CeGetSplineCanvas(e) : nullptr;
    if (!c) return;
    // Levels across, amplitudes 0 to 20 up: keys snap to whole levels and tenths.
    CcSetClipping(c, 1, 0, float(limit), 0, 20);
    CcSetXGridStep(c, 1);
    CcSetYGridStep(c, 0.1f);
}

void ReGrainCurvesInit(ReGrainNode* n) {
    if (ReGrainCurveEditor || !n || !n->curves) return;
    ChannelEditorRecord* e = CeAllocate();
    if (!e) return;
    CeSetCurrentFrame(e, 100000); // outside the levels: no current-frame line
    CeShowChannel(e, n->curves);  // the node owns the curves
    CeSetTopLevelChannel(e, n->curves);
    CeSetEditMode(e, regrainCurvesMode);
    CeSetExposeCallback(e, EditorExposed, n);
    ReGrainCurvesGrid(e, Levels() - 1);
    ReGrainCurveEditor = e;
    Fresh = 1;
}

void ReGrainCurvesUnInit() {
    if (ReGrainCurveEditor) CeDispose(&ReGrainCurveEditor);
}

int ReGrainCurvesKey(int key, int setMenu) {
    if (setMenu != 2) return 0;
    static const char letters[] = "ABCDMPSTUXYZ";
    static const int modes[] = {1, 4, 11, 2, 0, 9, 3, 6, 5, 7, 8, 10};
    int mode;
    const int k = std::toupper(key);
    if (k == ' ') {
        mode = ReGrainPreviousEditMode;
    } else {
        const char* at = k > 0 && k < 256 ? std::strchr(letters, k) : nullptr;
        if (!at || !*at) return 0;
        mode = modes[at - letters];
    }
    if (mode == regrainCurvesMode) return 0;
    ReGrainPreviousEditMode = regrainCurvesMode;
    regrainCurvesMode = mode;
    if (ReGrainCurveEditor) CeSetEditMode(ReGrainCurveEditor, mode);
    if (GraphicsInitFlag) CursorChange(ChannelEditModeCursor(mode));
    MenuUpdate(&regrainCurvesMode, 1);
    return 1;
}

int ReGrainPlotAt(ReGrainNode* n, float fx, float fy) {
    if (!n || fx < 0 || fy < 0) return 0;
    const int x = int(fx), y = int(fy);
    if (x >= n->frameWidth || y >= n->frameHeight) return 0;
    const int depth = n->lutDepth == 12 ? 12 : 8, bpp = depth == 12 ? 6 : 3;
    const unsigned char* source;
    size_t at;
    if (n->crop.value && x >= n->cropX1.value && x <= n->cropX2.value && y >= n->cropY1.value &&
        y <= n->cropY2.value && n->work) {
        // Inside the crop box: the rendered box, packed at the start of the work buffer.
        source = n->work;
        at = size_t(y - n->cropY1.value) *
                 size_t(regrainAreaStride(n->cropX2.value - n->cropX1.value + 1, depth)) +
             size_t(x - n->cropX1.value) * size_t(bpp);
    } else {
        switch (n->state) {
        case 1:
            source = n->back;
            break;
        case 2:
            source = n->matte;
            break;
        case 3:
            source = !n->matte ? n->front : n->crop.value ? n->spare : n->work;
            break;
        default:
            source = n->front;
        }
        at = size_t(y) * size_t(n->rowBytes) + size_t(x) * size_t(bpp);
    }
    if (!source) return 0;
    const int shown[3] = {n->showRed.value, n->showGreen.value, n->showBlue.value};
    for (int c = 0; c < 3; c++) {
        if (!shown[c]) continue;
        if (depth == 8) {
            n->plotLevel[c] = source[at + size_t(c)];
        } else {
            uint16_t w;
            std::memcpy(&w, source + at + size_t(c) * 2, 2);
            n->plotLevel[c] = w >> 4;
        }
    }
    n->plot = 1;
    return 1;
}

void ReGrainCurvesDraw() {
    ChannelEditorRecord* e = ReGrainCurveEditor;
    if (!e || !GraphicsInitFlag) return;
    if (Fresh) {
        HomeView();
        CeSetFontHandle(e, &MenuCurrentFont);
        Fresh = 0;
    }
    const MenuItemRecord* item = MenuItem;
    if (!item) return;
    const int x1 = item->x, y1 = item->y, x2 = item->x + item->width - 1,
              y2 = item->y + item->height - 1;
    CeSetViewport(e, x1, x2, y1, y2);
    Area[0] = x1;
    Area[1] = y1;
    Area[2] = item->width;
    Area[3] = item->height;
    DrawEditor();
}

void ReGrainCurvesPress() {
    if (!ReGrainCurveEditor) return;
    CeHandlePointerPress(ReGrainCurveEditor);
    if (GraphicsInitFlag) GraphicsScreen();
    ReGrainRerender(); // the curves changed: the preview follows
}

int ReGrainCurvesNotify(int) {
    if (GraphicsInitFlag && ReGrainCurveEditor)
        CursorChange(ChannelEditModeCursor(CeGetEditMode(ReGrainCurveEditor)));
    return 0;
}

void ReGrainCurvesSetMode() {
    if (ReGrainCurveEditor) CeSetEditMode(ReGrainCurveEditor, regrainCurvesMode);
    MenuDisplay();
}

void ReGrainCurvesHome() {
    HomeView();
    MenuUpdate(&ReGrainCurveEditor, 1);
    MenuDisplay();
}

void ReGrainPlotColour() {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    MenuDisplay();
    if (GraphicsInitFlag) CursorChange(10);
    PointerWaitOn();
    n->plot = 1;
    do {
        float x, y;
        if (ViewingInside(float(PointerX), float(PointerY)) &&
            ViewingWindowToImage(PointerX, PointerY, &x, &y) && ReGrainPlotAt(n, x, y))
            MenuDisplay();
    } while (PointerRead() > 0);
    if (GraphicsInitFlag) CursorChange(1);
}
