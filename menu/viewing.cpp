// Page viewers over the viewer engine: two layouts per viewer, the page's callbacks, drawing,
// the viewer buttons, the pan loop and the zoom and pan keys.
#include "menu/viewing.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/matrix.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "frame/colordepth.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Command number shared with the menu: ViewingSetFlag stores it in the current viewer, and
// ViewingDraw copies the viewer's own number back here. A value written here without a call of
// ViewingSetFlag is therefore lost at the next picture.
int ViewingFlagsValue = 0;
// Follows the current layout: 1 for layouts[1], 0 for layouts[0]. It is written when a viewer is
// selected or its layout changes, and is not read to decide which layout to use.
int ViewingWideValue = 0;

namespace {

// The viewer nearly every function here works on; null when none is selected. Its current pointer
// leads to one of its own two layouts from ViewingOpen on, so Layout and Engine test only Current.
ViewingRecord* Current = nullptr;
// Set by ViewingPC just for the duration of its ViewingPan call; it selects which of the two ways
// of ending the pan loop applies.
int SpacePan = 0;
// Holds the last clip rectangle fetched, which ViewingGetClipScreen hands out again while no
// viewer is current.
Rect ClipScreen;

constexpr int VIEW_SPACE_BIT = 0x200000;
constexpr int kPageTop = 1022; // the top row a viewer reaches on a 1280 x 1024 screen
constexpr int KEY_LEFT = 73, KEY_DOWN = 74, KEY_RIGHT = 80, KEY_UP = 81, KEY_HOME = 162;

ViewingLayout* Layout() {
    return Current ? Current->current : nullptr;
}
VuRecord* Engine() {
    return Current ? Current->current->engine : nullptr;
}

int Round(float v) {
    return int(std::lround(v)); // halves away from zero
}

// A page may leave any callback unset: the record starts zeroed, so an unset one is null and is
// skipped.
void CallViewing(void (*f)()) {
    if (f) f();
}

// The keys go to the viewer, unless a name is being typed into a text item of the page: a
// redraw of the viewer while the entry is open leaves the keys to it.
void RouteKeyboard() {
    if (KeyboardEntryRunning()) return;
    KeyboardSet(ViewingInput, ViewingEvent);
}

// Centres a w x h image in the screen area and opens the layout's engine. For 720 x 486 in rows 78
// to 1022 and columns 0 to 1279 the centre is (639.5, 550), the corner truncates to (279, 307) and
// becomes (280, 308). A failed VuOpen leaves engine null for ViewingOpen to detect.
void SetupLayout(ViewingLayout& l, const Rect& screen, int w, int h) {
    l.screen = screen;
    l.imageWidth = w;
    l.imageHeight = h;
    const float cx = float(screen.x1 + screen.x2) * 0.5f, cy = float(screen.y1 + screen.y2) * 0.5f;
    int x1 = int(cx - float(w / 2)), y1 = int(cy - float(h / 2));
    // Odd corners move up by one. A negative odd value leaves remainder -1, which also counts as
    // true, so -3 becomes -2.
    if (x1 % 2) ++x1;
    if (y1 % 2) ++y1;
    setRect(&l.image, x1, y1, x1 + w - 1, y1 + h - 1);
    l.engine = VuOpen(&l.screen);
    if (!l.engine) return;
    VuSetViewportReference(l.engine, float(w), float(h));
    VuSetViewportExact(l.engine, 0);
    // The mode numbers are the ones commands 4, 5 and 6 set later in ViewingSetFlag: 0, 2 and 1.
    VuSetRasterMode(l.engine, GraphicsZoomMin == 0 ? 0 : (GraphicsZoomMag ? 2 : 1));
    VuSetAnamorphic(l.engine, 0, GraphicsPixelAspectRatio);
    VuComputeClipping(l.engine, &l.image);
}

// The pen's delta in viewer units.
float DeltaOf(float d, bool x) {
    float a, b, c, e;
    if (x) {
        // A distance is mapped as the difference between two mapped points, so the shift from
        // centring and pan cancels and only the scale stays. At zoom 2, a move of 10 window pixels
        // gives 5 viewer units.
        VuWindowToViewer(Engine(), d, 0, &a, &b);
        VuWindowToViewer(Engine(), 0, 0, &c, &e);
        return a - c;
    }
    VuWindowToViewer(Engine(), 0, d, &a, &b);
    VuWindowToViewer(Engine(), 0, 0, &c, &e);
    return b - e;
}

// Shifts the pan relative to its present value, so repeated keys add up, and shows the result at
// once. Current is not tested here; ViewingEvent has done so before calling.
void KeyPan(float dx, float dy) {
    CallViewing(Current->prePan);
    VuSetPan(Engine(), VuGetXPan(Engine()) + dx, VuGetYPan(Engine()) + dy);
    CallViewing(Current->postPan);
    ViewingDraw(1);
}

// Moves one step along the zoom ladder between the page's two zoom callbacks. Steps are added, not
// multiplied: from 1, two steps up give 3, and one step down gives 0, which is applied as half
// size. Nothing is drawn here, so the key handler calls ViewingDraw afterwards.
void Zoom(int step) {
    if (!Current) return;
    CallViewing(Current->preZoom);
    VuSetZoom(Engine(), VuGetZoom(Engine()) + float(step));
    CallViewing(Current->postZoom);
}

} // namespace

void ViewingInit() {}
void ViewingUnInit() {}

// Makes a viewer with both layouts and leaves it current on layout 1. The caller owns the result
// and releases it with ViewingClose. On failure the result is null and no viewer is current, even
// if one was before.
ViewingRecord* ViewingOpen(int width, int height, int flag) {
    // Zeroed memory matters: callbacks, options and engines must start as null or 0 for the tests
    // on them to work.
    auto* v = static_cast<ViewingRecord*>(std::calloc(1, sizeof(ViewingRecord)));
    if (!v) return nullptr;
    v->homeZoom = 1;
    v->border = 1;
    v->current = &v->layouts[1];
    // Must come before ViewingGraphicsScreen below, which finds the engine through Current.
    Current = v;
    // The pages are laid out for 1024 rows and stand at the bottom of a taller screen, their
    // title line at the top of those rows: a viewer keeps below it.
    const int top = std::min(GraphicsMaxY, kPageTop);
    Rect s0, s1;
    // Rows count upwards from the bottom of the window. With top at 1022, flag 0 gives areas from
    // rows 78 and 315 up to 1022; otherwise they run from row 0 up to 944 and 707.
    if (!flag) {
        setRect(&s0, 0, 78, GraphicsMaxX, top);
        setRect(&s1, 0, 315, GraphicsMaxX, top);
    } else {
        setRect(&s0, 0, 0, GraphicsMaxX, top - 78);
        setRect(&s1, 0, 0, GraphicsMaxX, top - 315);
    }
    SetupLayout(v->layouts[0], s0, width, height);
    SetupLayout(v->layouts[1], s1, width, height);
    if (!v->layouts[0].engine || !v->layouts[1].engine) {
        // ViewingClose tests each engine on its own, so a viewer with only one of them opened can
        // be passed to it.
        ViewingClose(v);
        Current = nullptr;
        return nullptr;
    }
    ViewingGraphicsScreen();
    if (GraphicsInitFlag) GraphicsScreen();
    return v;
}

// Accepts null. The engines go before the record that points to them. Closing the current viewer
// selects no other one, so a caller returning to an earlier viewer has to call ViewingSetViewer.
void ViewingClose(ViewingRecord* v) {
    if (!v) return;
    if (v->layouts[1].engine) VuClose(v->layouts[1].engine);
    if (v->layouts[0].engine) VuClose(v->layouts[0].engine);
    if (Current == v) Current = nullptr; // no later call reaches a freed viewer
    std::free(v);
}

ViewingRecord* ViewingGetCurrentViewer() {
    return Current;
}

// Selects a viewer, gives the buffer to its current layout's engine and directs the keys to it.
// Null deselects and leaves the buffer arguments, ViewingWideValue and the keyboard routing
// untouched.
void ViewingSetViewer(ViewingRecord* v, void* buffer, int bytes) {
    Current = v;
    if (!v) return;
    VuSetBuffer(Engine(), buffer, bytes);
    ViewingWideValue = v->current == &v->layouts[1] ? 1 : 0;
    RouteKeyboard();
}

// Without a viewer the result is null and *bytes is not written.
void* ViewingGetCurrentBuffer(int* bytes) {
    return Engine() ? VuGetBuffer(Engine(), bytes) : nullptr;
}

VuRecord* ViewingGetVu() {
    return Engine();
}

// Switches the layout without drawing. Numbers other than 0 and 1 are ignored and do not reach the
// page.
void ViewingSetFrameBufferSilent(int layout) {
    if (!Current || (layout != 0 && layout != 1)) return;
    // The page is told before the switch, so during this callback Layout and Engine still give the
    // old layout.
    if (Current->context) Current->context(layout);
    ViewingWideValue = layout == 1 ? 1 : 0;
    Current->current = &Current->layouts[layout];
}

void ViewingSetFrameBuffer(int layout) {
    // The same test as in ViewingSetFrameBufferSilent is needed here too, or an ignored number
    // would still redraw the whole menu.
    if (!Current || (layout != 0 && layout != 1)) return;
    ViewingSetFrameBufferSilent(layout);
    if (GraphicsInitFlag) GraphicsScreen();
    MenuDisplay();
}

int ViewingGetFrameBuffer() {
    return Current && Current->current == &Current->layouts[1] ? 1 : 0;
}

void ViewingToggleWide() {
    // The choice comes from the viewer's own layout, so it holds whatever value the menu item's
    // variable has at this moment.
    ViewingSetFrameBuffer(ViewingGetFrameBuffer() ? 0 : 1);
}

void ViewingSetAnamorphic(int on, float aspect) {
    if (!Current) return;
    // The context callback gets the on value here, but a layout number when
    // ViewingSetFrameBufferSilent calls it.
    if (Current->context) Current->context(on);
    Current->anamorphic = on;
    VuSetAnamorphic(Engine(), on, aspect);
    if (GraphicsInitFlag) GraphicsScreen();
    MenuDisplay();
}

void ViewingToggleAnamorphic() {
    if (Current) ViewingSetAnamorphic(!Current->anamorphic, GraphicsPixelAspectRatio);
}

using VoidFunction = void (*)();
using IntFunction = void (*)(int);
// Each setter writes into the current viewer and does nothing without one, so a page opens or
// selects its viewer first. The functions belong to the viewer and not to a layout, so they
// outlive a layout change. Null removes a function.
#define ZINTH_VIEWING_SETTER(Name, field, Type)                                                    \
    void Name(Type f) {                                                                            \
        if (Current) Current->field = f;                                                           \
    }
ZINTH_VIEWING_SETTER(ViewingSetDisplayFunction, display, VoidFunction)
ZINTH_VIEWING_SETTER(ViewingSetPCFunction, press, VoidFunction)
ZINTH_VIEWING_SETTER(ViewingSetGhostFunction, ghost, IntFunction)
ZINTH_VIEWING_SETTER(ViewingSetContextFunction, context, IntFunction)
ZINTH_VIEWING_SETTER(ViewingSetPreZoomFunction, preZoom, VoidFunction)
ZINTH_VIEWING_SETTER(ViewingSetPostZoomFunction, postZoom, VoidFunction)
ZINTH_VIEWING_SETTER(ViewingSetPrePanFunction, prePan, VoidFunction)
ZINTH_VIEWING_SETTER(ViewingSetPostPanFunction, postPan, VoidFunction)
#undef ZINTH_VIEWING_SETTER

void ViewingKeyboardSet(ViewingKeyInput input, void (*event)(int key)) {
    if (!Current) return;
    Current->keyInput = input;
    Current->keyEvent = event;
    // The keyboard is given ViewingInput and ViewingEvent, not the page's functions. These pass
    // keys on to the ones stored above, which lets the zoom and pan keys be taken out first.
    RouteKeyboard();
}

// ---- Geometry ---------------------------------------------------------------------------------

void ViewingGraphicsScreen() {
    if (!Engine()) return;
    VuSetViewportExact(Engine(), 0);
    Rect r;
    setRect(&r, -200, -200, GraphicsMaxX, GraphicsMaxY);
    VuSetViewport(Engine(), &r);
    float m[16];
    // The half-unit margins make one unit one pixel, with pixel centres on whole numbers: for
    // GraphicsMaxX 1279 the range is 1480 units, as many as the columns from -200 to 1279.
    mh3d_gl_ortho2(-200.5f, float(GraphicsMaxX) + 0.5f, -200.5f, float(GraphicsMaxY) + 0.5f, m);
    VuSetProjection(Engine(), m);
    // The engine's values are set even without a window; only the OpenGL call needs one.
    if (GraphicsInitFlag) VuLoadMatrix(Engine());
}

// Limits drawing and clearing to the current layout's area. The scissor test stays enabled on
// return, which ViewingClear and the border drawing rely on.
void ViewingGraphicsFrameMask() {
    const ViewingLayout* l = Layout();
    if (!l || !GraphicsInitFlag) return;
    glScissor(l->screen.x1, l->screen.y1, getRectWidth(&l->screen), getRectHeight(&l->screen));
    glEnable(GL_SCISSOR_TEST);
}

void ViewingSetGLViewport() {
    const ViewingLayout* l = Layout();
    if (l && GraphicsInitFlag)
        glViewport(l->screen.x1, l->screen.y1, getRectWidth(&l->screen), getRectHeight(&l->screen));
}

void ViewingSetViewport() {
    if (Layout()) VuSetViewport(Engine(), &Layout()->screen);
}
void ViewingSetViewportExact(int exact) {
    if (Engine()) VuSetViewportExact(Engine(), exact);
}
Rect ViewingGetViewport() {
    // Corners are inclusive, so this rectangle has width and height 0 and stands for no area.
    return Layout() ? Layout()->screen : Rect{0, 0, -1, -1};
}
// Either size pointer may be null. Without a viewer both sizes are 0 and the rectangle is empty.
Rect ViewingGetImageBuffer(int* width, int* height) {
    const ViewingLayout* l = Layout();
    if (width) *width = l ? l->imageWidth : 0;
    if (height) *height = l ? l->imageHeight : 0;
    return l ? l->image : Rect{0, 0, -1, -1};
}
void ViewingSetProjection(const float m[16]) {
    if (Engine()) VuSetProjection(Engine(), m);
}
void ViewingGetCorrection(float m[16]) {
    if (Engine()) VuGetCorrection(Engine(), m);
}
void ViewingGetPCMatrix(float m[16]) {
    if (Engine()) VuGetPCMatrix(Engine(), m);
}
void ViewingLoadMatrix() {
    if (Engine() && GraphicsInitFlag) VuLoadMatrix(Engine());
}
int ViewingGetClipping(Rect* clip) {
    if (!Engine()) return 0;
    // The clipping is computed anew before it is read, so the rectangle and the visible flag both
    // belong to the current layout's image. Without a viewer, clip is not written.
    VuComputeClipping(Engine(), &Layout()->image);
    VuGetClipImage(Engine(), clip);
    return Engine()->visible;
}
Rect ViewingGetClipScreen() {
    if (Engine()) VuGetClipScreen(Engine(), &ClipScreen);
    return ClipScreen;
}
int ViewingGetNoZoomArea(Rect* r) {
    return Engine() ? VuGetNoZoomArea(Engine(), r) : 0;
}
void ViewingSetHomeZoom(int zoom) {
    if (Current) Current->homeZoom = zoom;
}
float ViewingGetZoom() {
    // This is the position on the zoom ladder, not the scale: at ladder value 0,
    // ViewingGetAppliedZoom gives 0.5.
    return Engine() ? VuGetZoom(Engine()) : 1.0f;
}
float ViewingGetAppliedZoom() {
    return Engine() ? VuGetAppliedZoom(Engine()) : 1.0f;
}

// ---- Coordinates ------------------------------------------------------------------------------

void ViewingWindowToViewer(int x, int y, float* vx, float* vy) {
    // The cast keeps the low 16 bits as a signed number, so a coordinate that arrives as 65535 is
    // taken as -1.
    VuWindowToViewer(Engine(), float(short(x)), float(short(y)), vx, vy);
}
float ViewingPointerX() {
    float x, y;
    VuWindowToViewer(Engine(), PointerX, PointerY, &x, &y);
    return x;
}
float ViewingPointerY() {
    float x, y;
    VuWindowToViewer(Engine(), PointerX, PointerY, &x, &y);
    return y;
}
float ViewingPointerDeltaX() {
    return DeltaOf(PointerDeltaX, true);
}
float ViewingPointerDeltaY() {
    return DeltaOf(PointerDeltaY, false);
}
int ViewingInside(float x, float y) {
    const ViewingLayout* l = Layout();
    // Rounding decides at the edges: with the area starting at row 315, 314.5 counts as inside and
    // 314.4 as outside.
    return l && isPointInRect(&l->screen, Round(x), Round(y));
}
int ViewingIsInsideClipScreen(float x, float y) {
    return Engine() && VuIsInsideClipScreen(Engine(), Round(x), Round(y));
}
void ViewingViewerToWindow(float x, float y, short* wx, short* wy) {
    float fx, fy;
    // Adding a half before the cast picks the nearest pixel: 280.4 gives 280 and 280.6 gives 281.
    VuViewerToWindow(Engine(), x, y, &fx, &fy);
    *wx = short(fx + 0.5f);
    *wy = short(fy + 0.5f);
}
// Maps to viewer units, then subtracts the image's corner. With the corner at (280, 426) and zoom
// 1, window (280, 426) gives (0, 0) and returns 1; x 1000 gives 720 and returns 0, as the upper
// bound is excluded. The outputs are written in both cases and may hold fractions when zoomed. A
// viewer must be current.
int ViewingWindowToImageFloat(float x, float y, float* ix, float* iy) {
    float vx, vy;
    VuWindowToViewer(Engine(), x, y, &vx, &vy);
    const ViewingLayout* l = Layout();
    *ix = vx - float(l->image.x1);
    *iy = vy - float(l->image.y1);
    return *ix >= 0 && *ix < float(l->imageWidth) && *iy >= 0 && *iy < float(l->imageHeight);
}
int ViewingWindowToImage(int x, int y, float* ix, float* iy) {
    return ViewingWindowToImageFloat(float(short(x)), float(short(y)), ix, iy);
}
// Reverses ViewingWindowToImageFloat: the image's corner is added back before the engine applies
// zoom and pan.
void ViewingImageToWindowFloat(float x, float y, float* wx, float* wy) {
    const ViewingLayout* l = Layout();
    VuViewerToWindow(Engine(), x + float(l->image.x1), y + float(l->image.y1), wx, wy);
}
void ViewingImageToWindow(float x, float y, short* wx, short* wy) {
    float fx, fy;
    ViewingImageToWindowFloat(x, y, &fx, &fy);
    *wx = short(fx + 0.5f);
    *wy = short(fy + 0.5f);
}

// ---- Pixel transfer ---------------------------------------------------------------------------

void ViewingRectWriteFrameBufferAt(const FrameHeader* fh, int dx, int dy) {
    // The offset moves the target rectangle in viewer units, before the engine draws it; the
    // layout's own image rectangle stays as it is.
    Rect r;
    translateRect(&Layout()->image, &r, dx, dy);
    VuRectWrite(Engine(), &r, fh);
}
void ViewingRectWriteFrameBuffer(const FrameHeader* fh) {
    ViewingRectWriteFrameBufferAt(fh, 0, 0);
}
void ViewingRectWriteBufferAt(void* buffer, int fmt, int dx, int dy) {
    FrameHeader fh;
    // The header only describes the caller's buffer, which must hold a full image of the current
    // layout's size in the given format at the current bit depth.
    FrameHeaderInit(&fh, buffer, fmt, ClrGetBitPerChnl(), Layout()->imageWidth,
                    Layout()->imageHeight);
    ViewingRectWriteFrameBufferAt(&fh, dx, dy);
}
void ViewingRectWriteBuffer(void* buffer, int fmt) {
    ViewingRectWriteBufferAt(buffer, fmt, 0, 0);
}
// Writes part of the image. Corners are inclusive image positions, and the buffer holds just that
// part: (10, 10) to (19, 19) is a 10 x 10 buffer that lands at columns 290 to 299 when the image
// starts at 280.
void ViewingRectWrite(void* buffer, int fmt, short x1, short y1, short x2, short y2) {
    Rect r;
    setRect(&r, x1, y1, x2, y2);
    translateRect(&r, &r, Layout()->image.x1, Layout()->image.y1);
    FrameHeader fh;
    FrameHeaderInit(&fh, buffer, fmt, ClrGetBitPerChnl(), getRectWidth(&r), getRectHeight(&r));
    VuRectWrite(Engine(), &r, &fh);
}
void ViewingRectReadFrameBuffer(FrameHeader* fh) {
    VuRectRead(Engine(), &Layout()->image, fh);
}
// Copies the whole viewer area within the window; dx and dy are window pixels and zoom plays no
// part.
void ViewingRectCopy(int dx, int dy) {
    const Rect& s = Layout()->screen;
    if (GraphicsInitFlag) kqCopyPixels(s.x1, s.y1, s.x2, s.y2, s.x1 + dx, s.y1 + dy, GL_COLOR);
}
void ViewingScreenRead(FrameHeader* fh, Rect* clip, float* fx, float* fy) {
    VuScreenRead(Engine(), clip, fx, fy, fh);
    // The clip comes back in viewer units and is shifted to image positions, so a left edge of 280
    // becomes 0 when the image starts there.
    translateRect(clip, clip, -Layout()->image.x1, -Layout()->image.y1);
}
void ViewingScreenReadClip(FrameHeader* fh) {
    VuScreenReadClip(Engine(), fh);
}
void ViewingRectWriteNoZoomAt(const FrameHeader* fh, int dx, int dy) {
    VuRectWriteNoZoomAt(Engine(), &Layout()->image, fh, dx, dy);
}
void ViewingRectWriteNoZoom(const FrameHeader* fh) {
    ViewingRectWriteNoZoomAt(fh, 0, 0);
}
void ViewingRectReadNoZoom(FrameHeader* fh) {
    VuRectReadNoZoomAt(Engine(), &Layout()->image, fh, 0, 0);
}

// ---- Drawing ----------------------------------------------------------------------------------

unsigned int ViewingGetBackColor() {
    const uint32_t w = MenuColors[2].displayed;
    if (GraphicsRGB) return w;
    // Without GraphicsRGB the high four bits of each of the lower three bytes are repeated in
    // their low four bits: 0x00804020 becomes 0x00884422. The top byte stays as it is.
    return w | ((w & 0x00F0F0F0u) >> 4);
}

void ViewingClear() {
    if (!Layout() || !GraphicsInitFlag) return;
    drawmode(NORMALDRAW);
    glDrawBuffer(GL_BACK);
    // glClear obeys both the scissor and the colour mask. Without this the menu around the viewer
    // would be wiped, and a mask left partly closed would keep old colour channels.
    ViewingGraphicsFrameMask();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const uint32_t c = MenuColors[2].displayed;
    glClearColor(_Clr8toFloat[c >> 24 & 0xff], _Clr8toFloat[c >> 16 & 0xff],
                 _Clr8toFloat[c >> 8 & 0xff], _Clr8toFloat[c & 0xff]);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Makes one complete picture: clear, the page's display function, the border, the title line, then
// the swap if asked for. The order matters because each step draws over the one before. With swap
// 0 the picture stays in the back buffer.
void ViewingDraw(int swap) {
    if (!Current) return;
    // Brings the shared menu variable back in line with this viewer, as another viewer may have
    // changed it.
    ViewingFlagsValue = Current->flagsValue;
    ViewingClear();
    CallViewing(Current->display);
    if (Current->border && GraphicsInitFlag) {
        // The page's display function may leave another buffer, mask or blend mode behind, so the
        // state the border needs is set again.
        glDrawBuffer(GL_BACK);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_BLEND);
        GraphicsScreen();
        ViewingGraphicsFrameMask();
        short x1, y1, x2, y2;
        // Pixel centres lie on whole numbers, so -0.5 and size - 0.5 are the image's outer edges.
        // At zoom 1 without pan, an image 720 wide from column 280 gives 280 and 1000.
        ViewingImageToWindow(-0.5f, -0.5f, &x1, &y1);
        ViewingImageToWindow(float(Layout()->imageWidth) - 0.5f,
                             float(Layout()->imageHeight) - 0.5f, &x2, &y2);
        const uint32_t c = MenuColors[3].displayed;
        glColor4ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c));
        kqOutRects(x1, y1, x2, y2);
    }
    // The viewer's area reaches the window's top, where the page's title line stands, and every
    // picture clears it: the line goes back over each picture, whichever page shows it.
    MenuUpdateItemNamed("ProgramTitle");
    if (swap && GraphicsInitFlag) swapbuffers();
    RouteKeyboard();
}

void ViewingDisplay() {
    ViewingDraw(0);
}

void ViewingMenuPickBuffer() {
    const ViewingLayout* l = Layout();
    if (l && GraphicsInitFlag)
        glRectf(float(l->screen.x1), float(l->screen.y1), float(l->screen.x2), float(l->screen.y2));
}

int ViewingGhost(int notify) {
    if (Current && Current->ghost) Current->ghost(notify);
    // The 10 ms pause also limits a caller polling in a loop to about 100 rounds a second.
    usleep(10000); // one clock tick for the other tasks
    return 0;
}

void ViewingMenuDrawItemBuffer() {
    const ViewingLayout* l = Layout();
    if (!l || !MenuItem) return;
    // The frame stands 5 pixels outside the area on each side, hence the 10 added to width and
    // height.
    MenuDrawItem(MenuItem->inactiveLook, MenuItem->icon, l->screen.x1 - 5, l->screen.y1 - 5,
                 getRectWidth(&l->screen) + 10, getRectHeight(&l->screen) + 10, "", MenuItem->textX,
                 MenuItem->textY, MenuItem->inactiveColor, MenuItem->flags);
}

int ViewingInput(int c, int a, int b, int d) {
    // The key value is cut to 16 bits before the page sees it; 0 is returned when no handler is
    // set.
    return Current && Current->keyInput ? Current->keyInput(short(c), a, b, d) : 0;
}

// ---- Pen and keys -----------------------------------------------------------------------------

void ViewingPan() {
    // Runs its own loop until panning ends, with prePan and postPan called once around the whole
    // session and not per drag. Started from the menu, it takes drags until a press outside the
    // viewer or the space key; started by ViewingPC, it lasts as long as space is held.
    if (!Current) return;
    CursorChange(14);
    CallViewing(Current->prePan);
    for (;;) {
        if (SpacePan) {
            while (PointerRead() <= 0 && (KeyboardCheckStatus() & VIEW_SPACE_BIT))
                usleep(1000);
            // The wait above ends on a press or on the release of space; this second look tells
            // which one it was.
            if (!(KeyboardCheckStatus() & VIEW_SPACE_BIT)) break;
        } else {
            // The press that chose the menu button must end first, or it would be taken as the
            // start of a drag.
            while (PointerRead() > 0)
                usleep(1000);
            while (PointerRead() <= 0 && !(KeyboardCheckStatus() & VIEW_SPACE_BIT))
                usleep(1000);
            if (!ViewingInside(PointerX, PointerY) || (KeyboardCheckStatus() & VIEW_SPACE_BIT))
                break;
        }
        // The pan is worked out from the start of the drag, not by adding up small deltas, so
        // truncating to whole units loses nothing over time. From pan 10, a pointer moved by 7.6
        // gives 17.
        const float px0 = VuGetXPan(Engine()), py0 = VuGetYPan(Engine());
        const float x0 = PointerX, y0 = PointerY;
        ViewingDraw(1);
        while (PointerRead() > 0) {
            // A still pen causes no redraw; the loop then only sleeps and reads again.
            if (PointerDeltaX || PointerDeltaY) {
                VuSetPan(Engine(), std::trunc(float(PointerX) - x0 + px0),
                         std::trunc(float(PointerY) - y0 + py0));
                ViewingDraw(1);
            }
            usleep(1000);
        }
    }
    CursorChange(1);
    CallViewing(Current->postPan);
}

void ViewingPC() {
    // Tests for the space bit with no other bit set, while ViewingPan looks at that bit alone, so
    // a further key pressed later does not end the pan.
    if (KeyboardCheckStatus() == VIEW_SPACE_BIT) {
        SpacePan = 1;
        ViewingPan();
        SpacePan = 0;
        return;
    }
    if (Current) CallViewing(Current->press);
}

// Takes the zoom and pan keys and passes the rest to the page. With button 3 or 145 held, down, up
// and home change the zoom; with 5 or 6 held as well, the four arrows pan by 20 units. A key that
// matches no case falls through to keyEvent.
void ViewingEvent(int key) {
    if (!Current) return;
    if (getbutton(3) || getbutton(145)) {
        if (getbutton(6) || getbutton(5)) {
            switch (key) {
            case KEY_LEFT:
                KeyPan(-20, 0);
                return;
            case KEY_DOWN:
                KeyPan(0, -20);
                return;
            case KEY_RIGHT:
                KeyPan(20, 0);
                return;
            case KEY_UP:
                KeyPan(0, 20);
                return;
            default:
                break;
            }
        } else {
            switch (key) {
            case KEY_DOWN:
                // The zoom functions draw nothing themselves, unlike KeyPan, so a redraw follows
                // each of them here.
                ViewingZoomOut();
                ViewingDraw(1);
                return;
            case KEY_UP:
                ViewingZoomIn();
                ViewingDraw(1);
                return;
            case KEY_HOME:
                ViewingZoomHome(0);
                ViewingDraw(1);
                return;
            default:
                break;
            }
        }
    }
    if (Current->keyEvent) Current->keyEvent(key);
}

void ViewingZoomIn() {
    Zoom(1);
}
void ViewingZoomOut() {
    Zoom(-1);
}

// Works as a toggle and ignores its argument. Away from home it saves zoom and pan and goes home;
// at home it recalls them. Zoom 3 with pan 10 becomes 1 and 0, and the next call brings back 3 and
// 10. Pan alone, at home zoom, also counts as away.
void ViewingZoomHome(int) {
    if (!Current) return;
    CallViewing(Current->prePan);
    CallViewing(Current->preZoom);
    VuRecord* vu = Engine();
    if (VuGetZoom(vu) != float(Current->homeZoom) || VuGetXPan(vu) != 0 || VuGetYPan(vu) != 0) {
        // Saving has to come before the new values are set, or home itself would be what the next
        // call recalls.
        VuSaveZoom(vu);
        VuSavePan(vu);
        VuSetZoom(vu, float(Current->homeZoom));
        VuSetPan(vu, 0, 0);
    } else {
        VuRecallZoom(vu);
        VuRecallPan(vu);
    }
    CallViewing(Current->postPan);
    CallViewing(Current->postZoom);
}

void ViewingSetFlag() {
    if (!Current) return;
    // Stored before the redraw below, since ViewingDraw copies the viewer's number back into
    // ViewingFlagsValue. A number without a case, such as 42, is stored too and still causes a
    // redraw.
    Current->flagsValue = ViewingFlagsValue;
    int* o = Current->option;
    switch (ViewingFlagsValue) {
    case 0:
    case 1:
        // For these two commands the number is itself the new setting, 0 for off and 1 for on.
        Current->anamorphic = ViewingFlagsValue;
        VuSetAnamorphic(Engine(), ViewingFlagsValue, GraphicsPixelAspectRatio);
        break;
    case 2:
        Current->border = 0;
        break;
    case 3:
        Current->border = 1;
        break;
    case 4:
        VuSetRasterMode(Engine(), 0);
        break;
    case 5:
        VuSetRasterMode(Engine(), 2);
        break;
    case 6:
        VuSetRasterMode(Engine(), 1);
        break;
    case 7:
    case 8:
    case 9: {
        // Commands 7 to 9 toggle options 0 to 2, of which at most one is on. From all off, 7 gives
        // 1,0,0, then 8 gives 0,1,0, and 8 again gives 0,0,0.
        const int i = ViewingFlagsValue - 7;
        o[i] = !o[i];
        if (o[i])
            for (int j = 0; j < 3; ++j)
                if (j != i) o[j] = 0;
        break;
    }
    case 10:
        // Options 3 and 4 toggle on their own and leave the others alone.
        o[3] = !o[3];
        break;
    case 11:
        o[4] = !o[4];
        break;
    default:
        break;
    }
    ViewingDraw(1);
}

namespace {
// The table needs a function without parameters, and ViewingZoomHome takes an int.
void ZoomHomeItem() {
    ViewingZoomHome(0);
}
} // namespace

// Connects the menu's item names to the functions above. The flags and wide entries also hold the
// address of their variable, which is why those two are globals and not fields of a viewer. The
// entry with an empty name and MENU_TYPE_END closes the list, so new entries go before it.
MenuFunctionRecord ViewingMenuFunctions[] = {
    {"ViewingPan", MENU_TYPE_BUTTON, 0x21a, nullptr, ViewingPan, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ViewingZoomHome", MENU_TYPE_BUTTON, 0x21a, nullptr, ZoomHomeItem, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ViewingZoomPlus", MENU_TYPE_BUTTON, 0x21a, nullptr, ViewingZoomIn, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ViewingZoomMinus", MENU_TYPE_BUTTON, 0x21a, nullptr, ViewingZoomOut, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ViewingFlags", MENU_TYPE_INT, 0x213, &ViewingFlagsValue, ViewingSetFlag, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ViewingWide", MENU_TYPE_BOOLEAN, 0x213, &ViewingWideValue, ViewingToggleWide, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
