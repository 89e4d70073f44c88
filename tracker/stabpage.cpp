// The stabilizer page: configuration, start-up, entry with the clips of a mode, the readers and
// writer the engine calls, frame moves, the runs, value edits, the overlay of boxes and paths,
// the file items and the menu-function table.
#include "tracker/stabpage.h"

#include "base/clock.h"
#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "tracker/stabanalysis.h"
#include "tracker/stabfile.h"
#include "tracker/stabpagestate.h"
#include "tracker/stabrender.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

// Connects the tracking engine to an interactive page. Entering picks the clips and lends the
// engine the shared frame buffers; OpenRun, installed as a callback, then points the module at
// them. From there on the engine's channels hold the values: StabilizerGetValues copies them into
// the menu rows, while edits, drags and file loads write to the engine and refresh the rows. A run
// renders frame after frame and passes each result to the writer, which builds the output clip.
// Engine frames count from 1, the clip cursors from 0, and rows exist for four trackers at most.
StabRecord* StabilizerEngine = nullptr;
// The record the page acts on. It need not be StabilizerEngine, since the makeCurrent callback can
// put another one here, and it can be null, so code that uses it has to test it first.
StabRecord* StabilizerCurrent = nullptr;
int32_t StabilizerMode = 0;
char StabilizerSetupDirectory[1024] = "~/stabilizer";
char StabilizerSetupExtension[20] = "stabilizer";
ClipRecord* StabilizerOutputClip = nullptr;
// A replaceable hook that the runs poll. With no pen reader installed it answers 0, and a run then
// goes on to its last frame.
int (*StabilizerPenPressed)() = [] {
    return MenuDevice.penRead && MenuDevice.penRead() > 0 ? 1 : 0;
};

namespace {

char TextDirectory[1024] = "~/stabilizer";
const char TextExtension[] = "ascii";
char SetupName[LIBRARY_PATH_SIZE] = "";
char TextName[LIBRARY_PATH_SIZE] = "default";

// Index 0 keeps the clips of the plain mode, index 1 those of the composite mode.
ClipSetRecord ClipSets[2]{};
// Evaluated during static initialisation; the second set is registered only if the first one was.
const bool StabClipSetsKept =
    ClipSetKeep(&ClipSets[0], "stabilizer") && ClipSetKeep(&ClipSets[1], "stabilizer composite");
ClipRecord* TrackedClip = nullptr; // the clip the tracked reader reads
ClipRecord* FrontSource = nullptr;
ClipRecord* MatteSource = nullptr;

// Page values mirrored with the engine.
// The tolerance shows 50 until an engine is shown; every entry then shows the engine's own
// (100 on a new engine: every match accepted until the operator asks for more).
NumericFloatRecord Tolerance = {50, 0, 100, 1};
int32_t Oversampling = 0, Roll = 0, MatchLuminance = 1, MatchEdges = 1, AutoKey = 1;

// The rows without a digit show and edit the current tracker.
NumericFloatRecord Shown[STABV_FLOATS];
// Shown and ShownFlags are copies, not aliases. StabilizerGetValues refills them, and their
// actions copy an edit back into the current tracker's row before it is applied.
int32_t ShownFlags[STABF_FLAGS];
// Set when a numeric edit opens and used up by its first applied value. One edit thus makes one
// channel backup, and an edit opened but left unchanged makes none.
bool ArmBackup = false;

int ShownFrame() {
    return std::max(1, int(ModuleFrameNumeric.value));
}
} // namespace

// Indexed by tracker, then by row. An engine with more than four trackers still shows four, hence
// the min(4, ...) bounds throughout.
NumericFloatRecord StabilizerValues[4][STABV_FLOATS];
int32_t StabilizerFlags[4][STABF_FLAGS];
int32_t StabilizerShow[STABS_COUNT] = {1, 1, 1, 1, 0, 1, 1};
int32_t StabilizerShowDebug = 0;
int32_t StabilizerShowPath = 0;
int32_t StabilizerOver = 1;
uint16_t StabilizerColour[4] = {0, 0, 0, 0};
int32_t StabilizerSetMenu = 1;

// The order of this list is that of the STABV_ row numbers and has to agree with kFloatNames and
// the ValueAction tables. Callers pass a kind below STABV_FLOATS.
Channel* StabilizerRowChannel(StabTrackerRecord* r, int kind) {
    Channel* const c[STABV_FLOATS] = {r->refX,       r->refY,        r->refWidth, r->refHeight,
                                      r->trackWidth, r->trackHeight, r->shiftX,   r->shiftY,
                                      r->offsetX,    r->offsetY,     r->trackX,   r->trackY};
    return c[kind];
}

// Copies the engine's values for frame f into the rows: first tracker by tracker, then the current
// tracker's into the rows without a digit, then the settings. Values go one way here, from engine
// to page, so a row edit has to reach its channel before this is called or it is overwritten.
// Render passes redraw false, which leaves the menu undrawn.
void StabilizerGetValues(StabRecord* e, int f, bool redraw) {
    if (!e) return;
    for (int t = 0; t < std::min(4, e->trackerCount); ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        // Box sizes are read at the reference's key frame K, the other rows at f. If K is 10 while
        // f is 25, the sizes shown are those of frame 10.
        const int K = stabRefKeyFrame(e, t, f);
        float sx, sy;
        stabSearchCentre(e, t, f, &sx, &sy);
        for (int k = 0; k < STABV_FLOATS; ++k) {
            Channel* c = StabilizerRowChannel(r, k);
            const bool atKey =
                k == STABV_REFW || k == STABV_REFH || k == STABV_TRACKW || k == STABV_TRACKH;
            float lo = -10000, hi = 10000;
            ChGetValueClipping(c, &lo, &hi);
            // The search box's position rows show where the box is: keyed, else tracked.
            const float v = k == STABV_TRACKX   ? sx
                            : k == STABV_TRACKY ? sy
                                                : stabValue(c, atKey ? K : f);
            // The whole record is replaced, so the row's step is carried over. A row that has not
            // been filled yet has step 0 and gets 1.
            StabilizerValues[t][k] = {
                v, lo, hi,
                StabilizerValues[t][k].increment > 0 ? StabilizerValues[t][k].increment : 1};
        }
        StabilizerFlags[t][STABF_ACTIVE] = r->active;
        StabilizerFlags[t][STABF_FIXEDREF] = r->fixedRef;
        StabilizerFlags[t][STABF_FIXEDX] = r->fixedX;
        StabilizerFlags[t][STABF_FIXEDY] = r->fixedY;
    }
    // A current tracker beyond the fourth shows the fourth's rows.
    const int t = std::min(e->currentTracker, 3);
    for (int k = 0; k < STABV_FLOATS; ++k)
        Shown[k] = StabilizerValues[t][k];
    for (int k = 0; k < STABF_FLAGS; ++k)
        ShownFlags[k] = StabilizerFlags[t][k];
    Tolerance.value = e->tolerance;
    Oversampling = e->oversampling;
    Roll = e->roll;
    MatchLuminance = e->matchLuminance;
    MatchEdges = e->matchEdges;
    AutoKey = e->autoKey;
    StabilizerInfo.AutoKey = e->autoKey; // the editor's value edits key by it
    for (int c = 0; c < 3; ++c)
        StabilizerColour[c] = e->colour[c];
    if (redraw && GraphicsInitFlag) MenuDisplay();
}

namespace {
// Renders what the viewer shows at the module frame: the output of a run, else the preview.
bool AutoTracking = false;
void Render(int f, int) {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    e->currentFrame = f;
    if (ModuleProcessMode) {
        // Tracking comes first, so that the result rendered next can use what was found for this
        // frame.
        if (AutoTracking) stabTrackFrame(e, e->currentTracker, f);
        StabilizerRenderResult(e, e->currentTracker, f);
    } else {
        stabReadFrames(e, f);
        // The rows (and the boxes drawn from them) follow the frame row and the time line.
        StabilizerGetValues(e, f, false);
        StabilizerPreviewResult(e, e->currentTracker, f, e->oversampling);
    }
    // Without a work buffer the tracked picture stands in as the result.
    StabilizerInfo.Result = e->workBuffer ? e->workBuffer : e->trackedBuffer;
}

// Asks the module to render each time; nothing here records whether the last result is still
// current.
int NeedRender(int) {
    return 1;
}

void LoadFrames(int frame, int, ModuleRecord*) {
    // The hook's frame counts from 0, the engine's from 1.
    if (StabilizerCurrent) stabReadFrames(StabilizerCurrent, frame + 1);
}

// The window rectangle of a box as drawn and picked: from (x - w, y - h) to (x + w + 1, y + h + 1)
// in image pixels, the outline one pixel outside on the low sides.
void BoxWindow(float x, float y, float w, float h, short* x1, short* y1, short* x2, short* y2) {
    // For x = 60 and w = 10 the span is 50 to 71: the 21 pixels 50 to 70, with the far edge just
    // past the last one.
    ViewingImageToWindow(x - w, y - h, x1, y1);
    ViewingImageToWindow(x + w + 1, y + h + 1, x2, y2);
    *x1 = short(*x1 - 1);
    *y1 = short(*y1 - 1);
}

void Handle(int x, int y) {
    kqOutRects(x - 1, y - 1, x + 1, y + 1);
}

} // namespace

int StabilizerTrackerColour(const StabRecord* e, int t) {
    // Up to four trackers get the colours 1, 2, 3, 1. With more than four they share colour 1.
    return e && e->trackerCount > 4 ? 1 : t % 3 + 1;
}

void StabilizerDrawBox(float x, float y, float w, float h, int colour, int pattern) {
    short X1, Y1, X2, Y2, CX, CY;
    BoxWindow(x, y, w, h, &X1, &Y1, &X2, &Y2);
    XG_OverlayIndex(colour);
    // The 16 bits set the dashes: 0xFFFF draws a solid line, 0xF0F0 four pixels on and four off.
    glLineStipple(1, static_cast<GLushort>(pattern));
    glEnable(GL_LINE_STIPPLE);
    kqOutRects(X1, Y1, X2, Y2);
    glDisable(GL_LINE_STIPPLE);
    // Pixel x covers x to x + 1, so its middle, where the cross goes, is at x + 0.5.
    ViewingImageToWindow(x + 0.5f, y + 0.5f, &CX, &CY);
    // Handles only where the pen can take them apart from the box's inside.
    const int wide = X2 - X1 - 1, high = Y2 - Y1 - 1;
    if (wide < 10 || high < 10) return;
    Handle(X1, Y1), Handle(X1, Y2), Handle(X2, Y1), Handle(X2, Y2);
    // The handles in the middle of a side need 16 pixels, which keeps them apart from those at the
    // corners.
    if (wide >= 16) Handle(CX, Y1), Handle(CX, Y2);
    if (high >= 16) Handle(X1, CY), Handle(X2, CY);
    kqOutRectf(CX - 1, CY, CX + 1, CY);
    kqOutRectf(CX, CY - 1, CX, CY + 1);
}

namespace {
bool OverlaySuspended = false;
// The page whose viewer item was drawn last: the boxes are drawn over the picture only there.
int ViewerPage = -1;
void ViewerItemDraw() {
    // Noted before drawing, so that an overlay drawn from within ViewingDisplay passes the page
    // test in StabilizerDrawOverlay.
    ViewerPage = MenuCurrent;
    ViewingDisplay();
}
} // namespace

void StabilizerClearOverlay() {
    if (!GraphicsInitFlag) return;
    // The clear is meant for the overlay planes alone. The mode has to return to NORMALDRAW at the
    // end, or later drawing would land in the overlay as well.
    drawmode(OVERDRAW);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    XG_OverlayClearIndex(0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawmode(NORMALDRAW);
}

// Reference boxes solid, search boxes dashed, in the tracker's colour; the search box on the
// tracked point when asked (during runs), else where its rows put it; the path through the
// tracked positions of the shift keys with a square at each.
void StabilizerDrawOverlay(StabRecord* e, int atTracked) {
    // While the overlay is suspended or another page holds the viewer, nothing is drawn and
    // nothing is cleared either.
    if (!e || !e->trackers || !GraphicsInitFlag || OverlaySuspended || ViewerPage != MenuCurrent)
        return;
    const int f = ShownFrame();
    drawmode(OVERDRAW);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    XG_OverlayClearIndex(0);
    glClear(GL_COLOR_BUFFER_BIT);
    glLineWidth(1);
    for (int t = 0; t < std::min(4, e->trackerCount); ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        const NumericFloatRecord* v = StabilizerValues[t];
        const int c = StabilizerTrackerColour(e, t);
        // An inactive tracker's reference box still shows while its reference channels are
        // unfolded; the search box follows the same rule with the shift channels.
        if (r->active || !ChGetCollapsed(r->ref))
            StabilizerDrawBox(v[STABV_REFX].value, v[STABV_REFY].value, v[STABV_REFW].value,
                              v[STABV_REFH].value, c, 0xFFFF);
        if (!r->active && ChGetCollapsed(r->shift)) continue;
        const float sx = atTracked ? stabTrackedX(e, t, f) : v[STABV_TRACKX].value;
        const float sy = atTracked ? stabTrackedY(e, t, f) : v[STABV_TRACKY].value;
        StabilizerDrawBox(sx, sy, v[STABV_TRACKW].value, v[STABV_TRACKH].value, c, 0xF0F0);
        // The keys of shiftX supply the frames of the path for both axes, so a key that exists in
        // shiftY alone adds no point.
        if (!e->showPath || r->shiftX->keys.empty()) continue;
        XG_OverlayIndex(c);
        glBegin(GL_LINE_STRIP);
        for (const ChannelKeyRecord& k : r->shiftX->keys) {
            short wx, wy;
            const int kf = stabRound(k.frame);
            ViewingImageToWindow(stabPosX(e, t, kf) + 0.5f, stabPosY(e, t, kf) + 0.5f, &wx, &wy);
            glVertex2i(wx, wy);
        }
        glEnd();
        // A second loop is needed because OpenGL takes little more than vertices between glBegin
        // and glEnd, so the squares cannot be drawn along the way.
        for (const ChannelKeyRecord& k : r->shiftX->keys) {
            short wx, wy;
            const int kf = stabRound(k.frame);
            ViewingImageToWindow(stabPosX(e, t, kf) + 0.5f, stabPosY(e, t, kf) + 0.5f, &wx, &wy);
            kqOutRects(wx - 2, wy - 2, wx + 2, wy + 2);
        }
    }
    drawmode(NORMALDRAW);
    GraphicsScreen();
}

void StabilizerSuspendOverlay(bool suspended) {
    // The flag changes before the drawing call, since StabilizerDrawOverlay returns at once while
    // it is set.
    OverlaySuspended = suspended;
    if (suspended)
        StabilizerClearOverlay();
    else
        StabilizerDrawOverlay(StabilizerCurrent, 0);
}

namespace {
// The display's picture: the front of a composite is four channels; then the boxes.
void DrawPicture() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    if (StabilizerDisplay == 0 && e->compositeBuffer) ViewingRectWriteBuffer(e->compositeBuffer, 6);
    StabilizerDrawOverlay(e, 0);
    // The key handlers and the zoom step are set again with each draw, so they match the page and
    // zoom now in view.
    ViewingKeyboardSet(StabilizerKeyInput, StabilizerKeyEvent);
    StabilizerSetZoomStep(ViewingGetZoom());
}

// The engine's page side of a run: the module frame on the engine's clips at the first frame.
void OpenRun(StabRecord* e, int firstFrame) {
    ModuleRecord& m = StabilizerInfo;
    m.Editor = e->editor;
    // A track-only run is another page's on its back clip: the clip of this page's last run may
    // be gone since.
    if (e->state == STAB_TRACK) TrackedClip = BackClipPtr;
    m.Clip[0] = TrackedClip;
    m.Clip[1] = m.Clip[2] = m.Clip[3] = nullptr;
    for (int i = 0; i < 4; ++i)
        m.Buffer[i] = nullptr;
    // The inputs the display choices show: the tracked clip (front when stabilising, back when
    // compositing) and the matte; the front of a composite is drawn by the page itself.
    m.Buffer[0] = e->trackedBuffer;
    m.Buffer[1] = e->trackedBuffer;
    m.Buffer[2] = e->matteBuffer;
    m.Result = e->workBuffer ? e->workBuffer : e->trackedBuffer;
    m.LoadFramesHook = LoadFrames;
    // FrontFrame counts from 0, so engine frame 1 becomes 0.
    m.FrontFrame = firstFrame - 1;
    ModuleSetup(&m);
    ModuleFramesNumeric.value = e->lastFrame;
    ModuleFrameNumeric.maximum = std::max(1, e->lastFrame);
    StabilizerSyncPage(e);
    ModuleUpdateSetup(&m);
    // Comes last, because it loads the frame, fills the rows and may draw, which needs the buffers
    // and limits set above.
    StabilizerGotoFrame(e, firstFrame);
}

void EnsureDirectory(const char* configured) {
    char dir[LIBRARY_PATH_SIZE];
    // mkdir does not understand ~, so the home directory is put in first. If the directory already
    // exists, mkdir fails and leaves it unchanged.
    FramesExpandHome(dir, sizeof dir, configured);
    mkdir(dir, 0775);
}

} // namespace

ModuleRecord StabilizerInfo = {
    .Name = "STABILIZER",
    .RenderHook = Render,
    .NeedRenderHook = NeedRender,
    .DisplayHook = DrawPicture,
    .ViewerChangeHook = StabilizerPointerPress,
    .EditorPage = -2,
};

// Turns a pointer position into a drag code: 0 is a miss, 3 the inside, and 4 to 11 the handles in
// turn from the corner at low x and low y, through the low x side (5), the high y side (7) and the
// high x side (9), to the low y side (11). Everything has 3 pixels of slack. For a box from 0, 0
// to 40, 40, the point 41, 20 is within 3 of the right side and at its middle, so it gives 9.
int vuPickBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t px, int16_t py) {
    constexpr int t = 3;
    if (px < x1 - t || px > x2 + t || py < y1 - t || py > y2 + t) return 0;
    // A box under 10 pixels in either direction can only be moved, since its handles would run
    // into each other.
    if (x2 - x1 < 10 || y2 - y1 < 10) return 3;
    const int16_t mx = int16_t((x1 + x2) / 2), my = int16_t((y1 + y2) / 2);
    // A side's middle handle counts if that side is at least 16 pixels long and the pointer is
    // within 3 pixels of its middle.
    const bool tallSides = y2 - y1 >= 16 && std::abs(py - my) <= t;
    const bool wideSides = x2 - x1 >= 16 && std::abs(px - mx) <= t;
    // Close to a side but away from its handles the answer is 3, a move: for the same 40 pixel
    // box, the point 2, 10 is neither corner nor middle.
    if (px <= x1 + t) return py <= y1 + t ? 4 : py >= y2 - t ? 6 : tallSides ? 5 : 3;
    if (px >= x2 - t) return py <= y1 + t ? 10 : py >= y2 - t ? 8 : tallSides ? 9 : 3;
    if (py <= y1 + t) return wideSides ? 11 : 3;
    if (py >= y2 - t) return wideSides ? 7 : 3;
    return 3;
}

// Applies one pen movement to a box given by centre and half sizes. Resizing leaves the centre
// where it is, so dragging one side by dx moves the opposite side by dx the other way. Codes 1 and
// 2 move along one axis, 3 along both, and the rest resize by the handle numbers of vuPickBox. p
// keeps the proportions, but just for the side handles; corners change both sizes freely. An
// unknown code changes nothing.
void StabilizerDragStep(int code, float dx, float dy, bool p, float* x, float* y, float* w,
                        float* h) {
    switch (code) {
    case 1:
        *x += dx;
        break;
    case 2:
        *y += dy;
        break;
    case 3:
        *x += dx, *y += dy;
        break;
    case 4:
        *w -= dx, *h -= dy;
        break;
    case 5:
        // The height is scaled before the width changes, because the ratio needs the old width: w
        // = 10, h = 20 and dx = -5 give h = 15 * 20 / 10 = 30, then w = 15. A zero width has no
        // ratio to keep.
        if (p && *w != 0) *h = (*w - dx) * *h / *w;
        *w -= dx;
        break;
    case 6:
        *w -= dx, *h += dy;
        break;
    case 7:
        // With the axes exchanged, the width has to be scaled while the old height is still there.
        if (p && *h != 0) *w = (*h + dy) * *w / *h;
        *h += dy;
        break;
    case 8:
        *w += dx, *h += dy;
        break;
    case 9:
        if (p && *w != 0) *h = (*w + dx) * *h / *w;
        *w += dx;
        break;
    case 10:
        *w += dx, *h -= dy;
        break;
    case 11:
        if (p && *h != 0) *w = (*h - dy) * *w / *h;
        *h -= dy;
        break;
    default:
        break;
    }
}

namespace {
// The hit code of a box for the pointer, at the window rectangle the overlay draws.
int PickBox(float x, float y, float w, float h, int px, int py) {
    short x1, y1, x2, y2;
    BoxWindow(x, y, w, h, &x1, &y1, &x2, &y2);
    return vuPickBox(x1, y1, x2, y2, int16_t(px), int16_t(py));
}

// Follows the pen until it lifts, moving or sizing the box of rows (x, y, w, h) of a tracker
// within the rows' limits; then its channels take the rows, keyed when auto key is on (sizes
// after a resize, the position after a move).
void DragBox(StabRecord* e, int t, int code, int rx, int ry, int rw, int rh) {
    StabTrackerRecord* r = &e->trackers[t];
    NumericFloatRecord* v = StabilizerValues[t];
    const int f = e->currentFrame;
    float x = v[rx].value, y = v[ry].value, w = v[rw].value, h = v[rh].value;
    // One backup before the loop makes the whole drag a single edit, however many pen movements it
    // takes.
    CeBackupChannel(e->editor);
    while (PointerRead() > 0) {
        const float dx = ViewingPointerDeltaX(), dy = ViewingPointerDeltaY();
        // Without a movement that this code responds to, nothing is recomputed or redrawn.
        if ((code == 1 && dx == 0) || (code == 2 && dy == 0) || (dx == 0 && dy == 0)) continue;
        StabilizerDragStep(code, dx, dy, getbutton(48) != 0, &x, &y, &w, &h);
        bool changed = false;
        // The clamped value goes back into the local as well as the row, so travel past a limit is
        // not saved up. With a maximum of 100, a size of 98 dragged by 5 stops at 100, and moving
        // back by 1 gives 99 at once.
        for (auto [row, value] : {std::pair{rx, &x}, {ry, &y}, {rw, &w}, {rh, &h}}) {
            const float before = v[row].value;
            v[row].value = std::clamp(*value, v[row].minimum, v[row].maximum);
            *value = v[row].value;
            changed |= v[row].value != before;
        }
        if (changed) StabilizerDrawOverlay(e, 0);
    }
    Channel* cx = StabilizerRowChannel(r, rx);
    Channel* cy = StabilizerRowChannel(r, ry);
    Channel* cw = StabilizerRowChannel(r, rw);
    Channel* ch = StabilizerRowChannel(r, rh);
    // While the pen was down only the rows changed; the channels take the final values here, once.
    ChSetValue(cx, x);
    ChSetValue(cy, y);
    ChSetValue(cw, w);
    ChSetValue(ch, h);
    if (e->autoKey) {
        // Codes above 3 are resizes and key the two sizes; the others key the position.
        ChKey(code > 3 ? cw : cx, static_cast<float>(f), 1);
        ChKey(code > 3 ? ch : cy, static_cast<float>(f), 1);
    }
    // A reference moved or resized is taken again at this frame.
    if (rx == STABV_REFX) {
        // Frames start at 1, so -1 matches none of them and the old pattern no longer passes as
        // captured.
        r->capFrame = -1;
        r->defaultRefFrame = f;
    }
    Log("STABILIZER : tracker %d box at %.2f, %.2f, half sizes %.0f, %.0f\n", t + 1, double(x),
        double(y), double(w), double(h));
}
} // namespace

int StabilizerPickBox(const StabRecord* e, int wx, int wy, int referencesOnly, int* tracker,
                      int* reference) {
    // A return of 0 means that no box was hit; tracker and reference are then left as they were.
    if (!e || !e->trackers) return 0;
    const int n = std::min(4, e->trackerCount), current = std::min(e->currentTracker, 3);
    // The boxes of the active trackers from the current one round: search boxes first, then
    // reference boxes.
    for (int pass = referencesOnly ? 1 : 0; pass < 2; ++pass)
        for (int k = 0; k < n; ++k) {
            // With four trackers and index 2 current the order is 2, 3, 0, 1. Where boxes of one
            // kind overlap, the current tracker therefore wins.
            const int t = (current + k) % n;
            if (!e->trackers[t].active) continue;
            const NumericFloatRecord* v = StabilizerValues[t];
            // The rx + 1 and rw + 1 below rely on the Y row following the X row and the height row
            // following the width row.
            const int rx = pass == 0 ? STABV_TRACKX : STABV_REFX,
                      rw = pass == 0 ? STABV_TRACKW : STABV_REFW;
            const int code =
                PickBox(v[rx].value, v[rx + 1].value, v[rw].value, v[rw + 1].value, wx, wy);
            if (!code) continue;
            *tracker = t;
            *reference = pass;
            return code;
        }
    return 0;
}

void StabilizerPointerPress() {
    StabRecord* e = StabilizerCurrent;
    if (!e || !e->trackers) return;
    const int status = KeyboardCheckStatus();
    const bool result = StabilizerInfo.Show == MODULE_SHOW_RESULT;
    const int f = e->currentFrame;
    const int current = std::min(e->currentTracker, 3);
    if (status == 4) {
        // Alt in the result: the current tracker's offset follows the pen.
        if (!result) return;
        StabTrackerRecord* r = &e->trackers[current];
        NumericFloatRecord* v = StabilizerValues[current];
        CeBackupChannel(e->editor);
        while (PointerRead() > 0) {
            const float dx = ViewingPointerDeltaX(), dy = ViewingPointerDeltaY();
            if (dx == 0 && dy == 0) continue;
            v[STABV_OFFX].value =
                std::clamp(v[STABV_OFFX].value + dx, v[STABV_OFFX].minimum, v[STABV_OFFX].maximum);
            v[STABV_OFFY].value =
                std::clamp(v[STABV_OFFY].value + dy, v[STABV_OFFY].minimum, v[STABV_OFFY].maximum);
            // Unlike in a box drag, the channels are written at each pen movement, because the
            // preview that follows is rendered from the engine and not from the rows.
            ChSetValue(r->offsetX, v[STABV_OFFX].value);
            ChSetValue(r->offsetY, v[STABV_OFFY].value);
            if (e->autoKey) {
                ChKey(r->offsetX, static_cast<float>(f), 1);
                ChKey(r->offsetY, static_cast<float>(f), 1);
            }
            // Previews during the drag go without oversampling; the one after the pen lifts uses
            // the engine's setting.
            StabilizerPreviewResult(e, current, f, 0);
            if (GraphicsInitFlag) ViewingDraw(1);
        }
        Log("STABILIZER : tracker %d offset %.2f, %.2f\n", current + 1,
            double(ChGetCurrentValue(r->offsetX)), double(ChGetCurrentValue(r->offsetY)));
        StabilizerPreviewResult(e, current, f, e->oversampling);
        StabilizerGetValues(e, f);
        if (GraphicsInitFlag) ViewingDraw(1);
        return;
    }
    // In the result display a press without Alt does nothing.
    if (result) return;
    int t = 0, reference = 0;
    // Control limits the search to reference boxes. Without it a reference box lying under a
    // search box cannot be hit, since search boxes are tried first.
    if (const int code = StabilizerPickBox(e, PointerX, PointerY, status == 1, &t, &reference)) {
        const int rx = reference ? STABV_REFX : STABV_TRACKX,
                  rw = reference ? STABV_REFW : STABV_TRACKW;
        DragBox(e, t, code, rx, rx + 1, rw, rw + 1);
        StabilizerGetValues(e, f);
        if (GraphicsInitFlag) ViewingDraw(1);
        return;
    }
    // No box hit: the current tracker's box (search box, or reference box with Control) follows.
    if (!e->trackers[current].active) return;
    // Code 3 moves the box by the pen's travel, so it does not jump to the pointer.
    if (status == 1)
        DragBox(e, current, 3, STABV_REFX, STABV_REFY, STABV_REFW, STABV_REFH);
    else
        DragBox(e, current, 3, STABV_TRACKX, STABV_TRACKY, STABV_TRACKW, STABV_TRACKH);
    StabilizerGetValues(e, f);
    if (GraphicsInitFlag) ViewingDraw(1);
}

// Configuration.
namespace {
void SetText(char* destination, size_t size, const char* value) {
    // An empty or absent value keeps what is there.
    if (!value || !value[0]) return;
    // A value that does not fit is dropped whole, because a path cut short would name another
    // place. The test leaves room for the terminator: the 20 byte extension takes 19 characters at
    // most.
    if (std::strlen(value) >= size) {
        std::fprintf(stderr, "Stabilizer: \"%.40s...\" is too long; ignored.\n", value);
        return;
    }
    std::snprintf(destination, size, "%s", value);
}
void StabilizerPath() {
    // The command's two arguments are the directory and then the extension, and either can be left
    // empty.
    SetText(StabilizerSetupDirectory, sizeof StabilizerSetupDirectory, EvalChar[1]);
    SetText(StabilizerSetupExtension, sizeof StabilizerSetupExtension, EvalChar[2]);
}
const FlexCommand kCommands[] = {
    {"Stabilizer", 2, 0, StabilizerPath},
    {"", 0, 0, nullptr},
};
} // namespace

int StabilizerConfig(const char* line) {
    return ConfigParseCommands(line, kCommands);
}

void StabilizerInit() {
    // A repeated call changes nothing while the engine is open.
    if (StabilizerEngine) return;
    // The engine reaches the page through these callbacks, so they are in place before it is
    // opened.
    StabPage.makeCurrent = [](StabRecord* e) { StabilizerCurrent = e; };
    StabPage.openRun = OpenRun;
    StabPage.installEditor = StabilizerInstallEditor;
    StabPage.resultShown = [] { return StabilizerInfo.Show == MODULE_SHOW_RESULT ? 1 : 0; };
    EnsureDirectory(StabilizerSetupDirectory);
    // Four trackers, as many as the page has rows for.
    StabilizerEngine = stabOpen(4);
    // Without its engine the page refuses to open (Select raises the error), nothing else.
    if (!StabilizerEngine) {
        Log("STABILIZER : no memory for the tracking engine; the page stays closed\n");
        return;
    }
    StabilizerCurrent = StabilizerEngine;
    ModuleInit(&StabilizerInfo, 0);
}

void StabilizerUnInit() {
    // The pointers to the engine and its editor are dropped before it is closed. StabilizerCurrent
    // stays as it is if it points to some other record.
    if (StabilizerCurrent == StabilizerEngine) StabilizerCurrent = nullptr;
    if (ModuleInfo == &StabilizerInfo) ModuleInfo = nullptr;
    StabilizerInfo.Editor = nullptr;
    stabClose(StabilizerEngine);
    StabilizerEngine = nullptr;
}

// The readers and the writer.
namespace {
int ReadSlot(StabRecord* e, ClipRecord* clip, int frame, void* buffer, int* cached) {
    // Returns 1 when the buffer was filled and 0 when it was left alone, either for want of a clip
    // or buffer or because it already holds the frame.
    if (!e || !clip || clip->Frames <= 0 || !buffer) return 0;
    // Frames beyond the clip repeat its nearest end: frame 5 of a 3 frame clip reads index 2, the
    // last one.
    const int index = std::clamp(frame, 1, int(clip->Frames)) - 1;
    const int n = clip->table[index].No;
    // The cache goes by the framestore number, not the position in the clip, so two entries that
    // share one stored frame cause a single read. Anything else that overwrites the buffer has to
    // reset the cached number.
    if (n == *cached) return 0;
    *cached = n;
    ReadFrame(n, buffer);
    return 1;
}
} // namespace

int StabilizerReadFront(StabRecord* e, int frame, void* buffer) {
    return e ? ReadSlot(e, static_cast<ClipRecord*>(e->frontClient), frame, buffer, &e->frontCached)
             : 0;
}
int StabilizerReadTracked(StabRecord* e, int frame, void* buffer) {
    return e ? ReadSlot(e, static_cast<ClipRecord*>(e->trackedClient), frame, buffer,
                        &e->trackedCached)
             : 0;
}
int StabilizerReadMatte(StabRecord* e, int frame, void* buffer) {
    return e ? ReadSlot(e, static_cast<ClipRecord*>(e->matteClient), frame, buffer, &e->matteCached)
             : 0;
}

int StabilizerWriteResult(StabRecord*, int frame, void* buffer) {
    // The output clip is made when the first frame arrives. Run sets the pointer to null
    // beforehand, so each run gets a clip of its own and one that writes nothing leaves none
    // behind.
    if (!StabilizerOutputClip) {
        StabilizerOutputClip = ReelAllocateClip(DestinationReel, 0, DestinationClip);
        if (!StabilizerOutputClip) return 0;
        ClipNameNew(StabilizerOutputClip, nullptr, TrackedClip, "_stab");
    }
    ClipRecord* out = StabilizerOutputClip;
    // The frame first: a full framestore raises its error here (109) and the clip keeps only the
    // frames written so far, no entry without a frame of its own.
    int fresh = -1;
    // The length is tested first, so the table is not read past its end. Rewriting an entry that
    // already has its own frame allocates nothing.
    if (frame > out->Frames || out->table[frame - 1].No == 8) {
        fresh = allocFreeFrame();
        if (fresh < 0) Error(109);
    }
    // Grows the clip by just what is missing. Run counts its output up by one, so that is one
    // entry at a time.
    if (frame > out->Frames) ClipAllocateFrames(out, frame - out->Frames);
    // The entry is looked up after the growth, since before it the index may not exist.
    ClipFrameRecord* entry = &out->table[frame - 1];
    // A new entry holds the black frame 8 until it gets a frame of its own.
    if (entry->No == 8 && fresh >= 0) entry->No = fresh;
    WriteFrame(entry->No, buffer);
    return 1;
}

namespace {
// The framestore frames of a clip, in the log: what a second program reads to check the page.
void LogClipFrames(const char* role, const ClipRecord* clip) {
    if (!clip) return;
    char line[4096];
    int n = std::snprintf(line, sizeof line, "STABILIZER : %s clip of %d frames:", role,
                          int(clip->Frames));
    // The 16 bytes kept free cover a space, the digits of an int and the terminator, so numbers
    // are never cut in half. For a long clip the list simply ends early.
    for (int i = 0; i < clip->Frames && n > 0 && n < int(sizeof line) - 16; ++i)
        n += std::snprintf(line + n, sizeof line - size_t(n), " %d", int(clip->table[i].No));
    Log("%s\n", line);
}
} // namespace

// Entering.
void StabilizerBegin(int mode) {
    StabRecord* e = StabilizerEngine;
    if (!e) Error(STAB_ERR_NO_ENGINE, "no memory for the tracking engine");
    const int W = FrameWidth;
    const unsigned S = static_cast<unsigned>(FrameBufferSize);
    StabilizerMode = mode;
    int ok;
    // Compositing tracks the back clip, while the plain mode tracks the front one. Either way the
    // tracked clip sets the first and last frame of the run.
    if (mode == 1) {
        TrackedClip = BackClipPtr;
        FrontSource = FrontClipPtr;
        MatteSource = MatteClipPtr;
        // BackFrame counts from 0, so a cursor on 4 starts at frame 5. Without a back clip the
        // last frame is 1.
        const int first = int(BackFrame) + 1, last = BackClipPtr ? int(BackClipPtr->Frames) : 1;
        // FrameA to FrameF serve as single pictures. FrameG is passed with the size of seven
        // buffers and FrameN with that of four, so this relies on the buffers lying end to end in
        // memory.
        ok = stabCompositing(e, FrameA, W, FrameB, W, FrameC, W, FrameD, W, FrameE, W, FrameF,
                             static_cast<rgbcomplex_t*>(FrameG), 7 * S, FrameN, 4 * S, first, last,
                             StabilizerReadFront, FrontSource, StabilizerReadTracked, TrackedClip,
                             StabilizerReadMatte, MatteSource, StabilizerWriteResult, nullptr,
                             nullptr);
    } else {
        TrackedClip = FrontClipPtr;
        // The plain mode has neither a front source nor a matte, so pointers from an earlier
        // composite are cleared.
        FrontSource = MatteSource = nullptr;
        const int first = int(FrontFrame) + 1, last = FrontClipPtr ? int(FrontClipPtr->Frames) : 1;
        // The transform area starts earlier here, at FrameE with ten buffers, followed by three
        // from FrameO. The same end to end layout is needed.
        ok = stabStabilizing(e, FrameA, W, FrameB, W, FrameC, W, FrameD,
                             static_cast<rgbcomplex_t*>(FrameE), 10 * S, FrameO, 3 * S, first, last,
                             StabilizerReadTracked, TrackedClip, StabilizerWriteResult, nullptr,
                             nullptr);
    }
    if (!ok) Error(STAB_ERR_NO_ENGINE, "the frame buffers are too small for the trackers");
    LogClipFrames("tracked", TrackedClip);
    MenuReDraw = 1;
}

void StabilizerSelect() {
    if (!StabilizerEngine) Error(STAB_ERR_NO_ENGINE, "no memory for the tracking engine");
    // The front clip is asked for first and the remaining roles in a second call. Giving up in
    // either one ends in ErrorAbort, before the stored clip set or the engine has been touched.
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR | CLIP_SELECT_KEEP_CURSOR)) ErrorAbort();
    const int roles =
        StabilizerMode == 1 ? ROLE_BACK | ROLE_MATTE | ROLE_DESTINATION : ROLE_DESTINATION;
    if (!ClipSelect(roles, CLIP_SELECT_KEEP | CLIP_SELECT_SAVE)) ErrorAbort();
    // Stored for StabilizerSame, which picks the set by the same index.
    ClipSetSave(&ClipSets[StabilizerMode == 1 ? 1 : 0]);
    StabilizerBegin(StabilizerMode == 1 ? 1 : 0);
}

void StabilizerSame() {
    if (!StabilizerEngine) Error(STAB_ERR_NO_ENGINE, "no memory for the tracking engine");
    // The composite mode takes its own clips; the plain mode its own, else the composite's front.
    const int mode = StabilizerMode == 1 ? 1 : 0;
    // The condition groups as (composite or set 0 valid) ? own set : set 1. Plain mode with no
    // valid set of its own therefore falls back to the clips of the last composite.
    ClipSetRecord* set = mode == 1 || ClipSetValid(&ClipSets[0]) ? &ClipSets[mode] : &ClipSets[1];
    if (!ClipSetSame(set, true)) ErrorAbort();
    StabilizerBegin(mode);
}

void StabilizerGotoFrame(StabRecord* e, int frame) {
    if (!e) return;
    // The inner max keeps the upper bound from falling below 1 when lastFrame is 0, since clamp
    // needs its bounds in order.
    frame = std::clamp(frame, 1, std::max(1, e->lastFrame));
    e->currentFrame = frame;
    ModuleFrameNumeric.value = frame;
    stabReadFrames(e, frame);
    // The channels move to the new frame before StabilizerGetValues fills the rows from the
    // engine.
    if (e->root) ChUpdateMotion(e->root, static_cast<float>(frame));
    if (e->editor) CeSetCurrentFrame(e->editor, static_cast<float>(frame));
    StabilizerGetValues(e, frame);
    ModuleCurrentFrame();
    if (GraphicsInitFlag) {
        MenuUpdate(&ModuleFrameNumeric, 1);
        ViewingDraw(1);
    }
}

// The runs.
namespace {
void Step(StabRecord* e) {
    // At the last frame this does nothing, so callers may step without testing.
    if (e->currentFrame < e->lastFrame) StabilizerGotoFrame(e, e->currentFrame + 1);
}

void Run(bool track) {
    StabRecord* e = StabilizerCurrent;
    if (!e) Error(STAB_ERR_NO_ENGINE, "no engine");
    // A track-only record renders no output here: auto turns into a plain analysis and apply does
    // nothing.
    if (e->state == STAB_TRACK) {
        if (track) StabilizerAnalyze();
        return;
    }
    StabTrackerRecord* r = stabTracker(e, e->currentTracker);
    // Refused before the recorder, process mode or overlay has been touched, so there is nothing
    // to undo.
    if (r && r->fixedX && r->fixedY) Error(STAB_ERR_FIXED_BOTH, e->currentTracker + 1);
    // Both ends count: from frame 5 to a last frame of 10 makes 6 passes.
    const int count = e->lastFrame - std::max(1, e->currentFrame) + 1;
    // Cleared so that the writer allocates a new clip instead of writing into the one from the
    // previous run.
    StabilizerOutputClip = nullptr;
    if (ModuleDdr.begin) ModuleDdr.begin();
    ModuleProcessMode = 1;
    AutoTracking = track;
    StabilizerSuspendOverlay(true);
    // The press that started the run is not one that stops it.
    while (StabilizerPenPressed()) {
    }
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, count);
    int written = 0;
    // Undoes the set-up of the run and is shared by its normal end, a failed write, a pen stop and
    // an exception. Process mode goes off first: it doubles as the mark that closing has been
    // done, and the overlay comes back outside a run.
    auto close = [&] {
        ModuleProcessMode = 0;
        AutoTracking = false;
        StabilizerSuspendOverlay(false);
        const int frames = StabilizerOutputClip ? int(StabilizerOutputClip->Frames) : 0;
        LogClipFrames("new", StabilizerOutputClip);
        ReelCenterClip(DestinationReel, DestinationClip, 0);
        ReelReDraw = 1;
        if (ModuleDdr.end) ModuleDdr.end(0, frames);
    };
    try {
        // One pass per frame from the current one to the last, whether or not it is written.
        for (int k = 0; k < count; ++k) {
            const int f = e->currentFrame;
            ModuleFrameNumeric.value = f;
            if (e->root) ChUpdateMotion(e->root, static_cast<float>(f));
            Render(f, 1);
            StabilizerGetValues(e, f);
            if (GraphicsInitFlag) ViewingDraw(1);
            // Only the writer's own answer says whether the frame was kept: errno may hold
            // anything another module left there.
            if (e->writeResult && e->workBuffer) {
                // Output frames count from 1 wherever the run starts: one begun at frame 5 stores
                // its first result as frame 1.
                if (!e->writeResult(e, written + 1, e->workBuffer)) {
                    close();
                    Log("STABILIZER : frame %d not written; %d frames written\n", f, written);
                    Error(STAB_ERR_WRITE, f);
                }
                ++written;
                Log("STABILIZER : frame %d written\n", f);
            }
            if (e->workBuffer && ModuleDdr.recordFrame) ModuleDdr.recordFrame(e->workBuffer, f - 1);
            const float each = ProcessTime(&timer);
            // The second time is the estimate for what is left. If each is 2 and 3 of 10 frames
            // are done, it shows 2 * 7 = 14.
            MessageDisplay(STAB_MSG_RUN, count, k + 1, double(each),
                           double(each * float(count - k - 1)));
            // Tested after the write, so the frame in hand is kept when the pen stops the run.
            if (StabilizerPenPressed()) {
                close();
                Log("STABILIZER : stopped by the pen after %d frames\n", written);
                Error(5);
            }
            // The step moves currentFrame, which the next pass starts from; after the last pass
            // there is none to prepare.
            if (k + 1 < count) Step(e);
        }
    } catch (...) {
        // Process mode is still on only if close has not run. An error raised after a close thus
        // passes through without closing, and logging the clip, a second time.
        if (ModuleProcessMode) close();
        throw;
    }
    close();
    Log("STABILIZER : %d frames written\n", written);
    ClipProcessDone("STABILIZER", StabilizerOutputClip);
    // With process mode off again, the frame on which the run ended goes back to its preview.
    StabilizerPreviewResult(e, e->currentTracker, e->currentFrame, e->oversampling);
}
} // namespace

void StabilizerAuto() {
    Run(true);
}

void StabilizerApply() {
    Run(false);
}

void StabilizerAnalyze() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    const int count = e->lastFrame - std::max(1, e->currentFrame) + 1;
    // The press that started the analysis is not one that stops it.
    while (StabilizerPenPressed()) {
    }
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, count);
    for (int k = 0; k < count; ++k) {
        // Unlike Run, this renders and writes no output frame; it tracks and shows the values
        // found.
        stabAnalyzeTracks(e, e->currentFrame);
        StabilizerGetValues(e, e->currentFrame);
        if (GraphicsInitFlag) ViewingDraw(1);
        const float each = ProcessTime(&timer);
        MessageDisplay(STAB_MSG_ANALYSIS, count, k + 1, double(each),
                       double(each * float(count - k - 1)));
        if (StabilizerPenPressed()) break; // a press only stops the analysis
        if (k + 1 < count) Step(e);
    }
    Log("STABILIZER : analysed to frame %d\n", e->currentFrame);
}

void StabilizerStep() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    // The frame is analysed before the page moves on, so repeated presses cover consecutive
    // frames. At the last frame the position stays and the same frame is analysed again.
    stabAnalyzeTracks(e, e->currentFrame);
    StabilizerGetValues(e, e->currentFrame);
    Step(e);
}

void StabilizerSnap() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    stabSnapReference(e, e->currentTracker, e->currentFrame);
    StabilizerGetValues(e, e->currentFrame);
    MessageDisplay(STAB_MSG_SNAP, e->currentTracker + 1, e->currentFrame);
}

void StabilizerRefresh() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    // The common end of an edit. The rows are read back first, so they show what the engine now
    // holds; the preview, the picture and the channel editor follow from that.
    StabilizerGetValues(e, e->currentFrame);
    StabilizerPreviewResult(e, e->currentTracker, e->currentFrame, e->oversampling);
    if (GraphicsInitFlag) ViewingDraw(1);
    if (e->editor) ModuleUpdateChannelEditor(e->editor); // only where the page shows it
}

namespace {

void EditValue(int t, int kind, int phase) {
    StabRecord* e = StabilizerCurrent;
    StabTrackerRecord* r = stabTracker(e, t);
    // Trackers past the fourth have no rows to take a value from.
    if (!r || t >= 4) return;
    if (phase == NUMERIC_OPENED) {
        ArmBackup = true;
        return;
    }
    // Values passing by during an edit stay in the row; the channel is written by the phases other
    // than opened and updated.
    if (phase == NUMERIC_UPDATED) return;
    if (ArmBackup) {
        CeBackupChannel(e->editor);
        ArmBackup = false;
    }
    // Editing a row makes its tracker the current one, so the refresh at the end previews that
    // tracker.
    e->currentTracker = t;
    Channel* c = StabilizerRowChannel(r, kind);
    ChSetValue(c, StabilizerValues[t][kind].value);
    if (e->autoKey) ChKey(c, static_cast<float>(e->currentFrame), 1);
    // The offset is one point: both of its channels are keyed together.
    if (kind == STABV_OFFX || kind == STABV_OFFY) {
        Channel* other = StabilizerRowChannel(r, kind == STABV_OFFX ? STABV_OFFY : STABV_OFFX);
        ChSetValue(other, StabilizerValues[t][kind == STABV_OFFX ? STABV_OFFY : STABV_OFFX].value);
        if (e->autoKey) ChKey(other, static_cast<float>(e->currentFrame), 1);
    }
    // A changed reference box makes the captured pattern out of date. -1 is no valid frame, so the
    // pattern no longer counts as captured.
    if (kind == STABV_REFX || kind == STABV_REFY || kind == STABV_REFW || kind == STABV_REFH)
        r->capFrame = -1;
    StabilizerRefresh();
}

void EditFlag(int t, int kind) {
    StabTrackerRecord* r = stabTracker(StabilizerCurrent, t);
    if (!r || t >= 4) return;
    // The order has to match the STABF_ numbers and kFlagNames, because kind indexes this list
    // directly.
    int* const target[STABF_FLAGS] = {&r->active, &r->fixedRef, &r->fixedX, &r->fixedY};
    *target[kind] = StabilizerFlags[t][kind];
    StabilizerRefresh();
}

// The menu passes an action no tracker or row, so each pair of them gets a function of its own,
// generated from these templates.
template <int T, int K>
void ValueAction(int phase) {
    EditValue(T, K, phase);
}
template <int T, int K>
void FlagAction() {
    EditFlag(T, K);
}
int CurrentShown() {
    return StabilizerCurrent ? std::min(StabilizerCurrent->currentTracker, 3) : 0;
}
template <int K>
void ShownValueAction(int phase) {
    // The edited copy goes into the current tracker's own row first, because EditValue takes the
    // value from there.
    const int t = CurrentShown();
    StabilizerValues[t][K] = Shown[K];
    EditValue(t, K, phase);
}
template <int K>
void ShownFlagAction() {
    const int t = CurrentShown();
    StabilizerFlags[t][K] = ShownFlags[K];
    EditFlag(t, K);
}
// Entry K has to edit row K, in the order used by StabilizerRowChannel.
constexpr void (*kShownFloats[STABV_FLOATS])(int) = {
    ShownValueAction<0>, ShownValueAction<1>, ShownValueAction<2>,  ShownValueAction<3>,
    ShownValueAction<4>, ShownValueAction<5>, ShownValueAction<6>,  ShownValueAction<7>,
    ShownValueAction<8>, ShownValueAction<9>, ShownValueAction<10>, ShownValueAction<11>};
constexpr void (*kShownFlags[STABF_FLAGS])() = {ShownFlagAction<0>, ShownFlagAction<1>,
                                                ShownFlagAction<2>, ShownFlagAction<3>};

void ToleranceChanged(int phase) {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    // The engine takes the tolerance in each phase, but while the value is still being updated no
    // match is tested. After that, a match under the new tolerance refreshes the page.
    e->tolerance = Tolerance.value;
    if (phase == NUMERIC_UPDATED) return;
    if (stabCheckMatch(e, e->currentTracker, e->currentFrame, e->tolerance)) StabilizerRefresh();
}

void SettingsChanged() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    // The five settings share this action and it is not told which one changed, so it copies them
    // all.
    e->oversampling = Oversampling;
    e->roll = Roll;
    e->matchLuminance = MatchLuminance;
    e->matchEdges = MatchEdges;
    e->autoKey = AutoKey;
    StabilizerInfo.AutoKey = AutoKey;
    StabilizerRefresh();
}

} // namespace

void StabilizerSetMenuAction() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    // A tracker menu makes its tracker current; one the engine lacks leaves it as it was.
    if (StabilizerSetMenu >= 1 && StabilizerSetMenu <= std::min(4, e->trackerCount))
        e->currentTracker = StabilizerSetMenu - 1;
    // Menu 5 is not recorded in the engine, so setMenu keeps the last other choice.
    if (StabilizerSetMenu != 5) e->setMenu = StabilizerSetMenu;
    StabilizerRefresh();
}

namespace {

void ResetTrackerConfirmed() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    // The backup has to come before the reset, which changes what it is meant to preserve.
    CeBackupChannel(e->editor);
    stabResetTracker(e, e->currentTracker);
    StabilizerRefresh();
}
void ResetTracker() {
    MessageDisplay(STAB_MSG_RESET);
    // The action is handed over for confirmation, and it runs right here if the call returns true.
    if (MenuCheckConfirm(ResetTrackerConfirmed)) ResetTrackerConfirmed();
}

void Exit() {
    StabRecord* e = StabilizerCurrent;
    StabilizerClearOverlay();
    if (e) {
        // The done callback gets the record while it is still marked as running.
        if (e->done) e->done(e);
        e->running = 0;
    }
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    ReelReDraw = 1;
    PushMenu(-1);
    MenuDisplay();
}

// The files.
void SaveSetup(const char* name) {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(StabilizerSetupDirectory, StabilizerSetupExtension, name, path);
    // access finds out whether the file exists; refusing to overwrite it returns with nothing
    // written.
    if (access(path, F_OK) == 0 && !LibraryCheckOverwrite(path)) return;
    MessageDisplay(STAB_MSG_SAVE, path);
    if (const int err = stabSaveSetupFile(e, path)) {
        // The save hands its error code back as a result, and it is put into errno for ErrorUnix
        // to report.
        errno = err;
        ErrorUnix("%s", path);
    }
    LibrarySetPermissions(path);
    std::snprintf(SetupName, sizeof SetupName, "%s", name);
}

void LoadSetup(const char* name) {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(StabilizerSetupDirectory, StabilizerSetupExtension, name, path);
    MessageDisplay(STAB_MSG_LOAD, path);
    // The save item shares this name, so after a load it offers Untitled and not the file just
    // loaded.
    std::snprintf(SetupName, sizeof SetupName, "Untitled");
    const int err = stabLoadSetupFile(e, path);
    // EINVAL gets its own message with the text from stabFileError; other codes are reported as
    // system errors.
    if (err == EINVAL) Error(STAB_ERR_SETUP, path, stabFileError());
    if (err) {
        errno = err;
        ErrorUnix("%s", path);
    }
    // Going to frame 1 also reads its pictures, moves the channels there and refills the rows from
    // the loaded setup.
    StabilizerGotoFrame(e, 1);
}

void TextFile(const char* name, bool track, bool save) {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    // The tracker whose values are shown; with another sub-menu shown, nothing.
    const int t = StabilizerSetMenu - 1;
    // Menus 1 to 4 stand for trackers 0 to 3: menu 3 gives t = 2, while menu 5 gives 4 and is
    // turned away.
    if (t < 0 || t >= std::min(4, e->trackerCount)) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(TextDirectory, TextExtension, name, path);
    if (save && access(path, F_OK) == 0 && !LibraryCheckOverwrite(path)) return;
    MessageDisplay(save ? STAB_MSG_EXPORT : STAB_MSG_IMPORT, path);
    // save sets the direction, and track is passed on to choose between the two kinds of text
    // file.
    const int err = save ? stabExportText(e, t, path, track) : stabImportText(e, t, path, track);
    if (err) {
        errno = err;
        ErrorUnix("%s", path);
    }
    if (save) {
        LibrarySetPermissions(path);
        std::snprintf(TextName, sizeof TextName, "%s", name);
    } else {
        // As with setups, an import leaves Untitled as the name, and the channels it changed call
        // for a refresh.
        std::snprintf(TextName, sizeof TextName, "Untitled");
        StabilizerRefresh();
    }
}

// The load, save and remove records share the SetupName buffer, so a name set through one appears
// in the others.
LibraryFileRecord LoadRecord = {SetupName, LIBRARY_PATH_SIZE,        0,
                                LoadSetup, StabilizerSetupDirectory, StabilizerSetupExtension};
LibraryFileRecord SaveRecord = {SetupName, LIBRARY_PATH_SIZE,        0,
                                SaveSetup, StabilizerSetupDirectory, StabilizerSetupExtension};
LibraryFileRecord RemoveRecord = {
    SetupName,        LIBRARY_PATH_SIZE,        0,
    LibraryRemoveAll, StabilizerSetupDirectory, StabilizerSetupExtension};
// The four text records share TextName and one worker. Their action receives just the name, so the
// lambdas supply the track and save arguments.
LibraryFileRecord ImportShiftRecord = {
    TextName,      LIBRARY_PATH_SIZE, 0, [](const char* n) { TextFile(n, false, false); },
    TextDirectory, TextExtension};
LibraryFileRecord ExportShiftRecord = {
    TextName,      LIBRARY_PATH_SIZE, 0, [](const char* n) { TextFile(n, false, true); },
    TextDirectory, TextExtension};
LibraryFileRecord ImportTrackRecord = {
    TextName,      LIBRARY_PATH_SIZE, 0, [](const char* n) { TextFile(n, true, false); },
    TextDirectory, TextExtension};
LibraryFileRecord ExportTrackRecord = {
    TextName,      LIBRARY_PATH_SIZE, 0, [](const char* n) { TextFile(n, true, true); },
    TextDirectory, TextExtension};

// The menu table stores actions as functions without arguments. The inner cast compiles only for a
// void function taking an int; the outer one changes the pointer type, and the pointer has to be
// cast back before it is called.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

// The per-tracker rows: names with the tracker's digit, actions bound to the tracker.
const char* const kFloatNames[STABV_FLOATS] = {"RefX",       "RefY",        "RefWidth", "RefHeight",
                                               "TrackWidth", "TrackHeight", "ShiftX",   "ShiftY",
                                               "OffsetX",    "OffsetY",     "TrackX",   "TrackY"};
// In the order of the STABF_ numbers, as in the target list of EditFlag.
const char* const kFlagNames[STABF_FLAGS] = {"Active", "FixedRef", "FixedX", "FixedY"};
// The menu records point at these names instead of holding them, so they need storage that lasts
// as long as the table. Blocks 0 to 3 belong to the trackers, block 4 to the rows without a digit.
char RowNames[5][STABV_FLOATS + STABF_FLAGS][40];

// Gathers the generated actions of one tracker in row order, so that FillTable can index them by
// k.
template <int T>
struct Rows {
    static constexpr void (*floats[STABV_FLOATS])(int) = {
        ValueAction<T, 0>, ValueAction<T, 1>, ValueAction<T, 2>,  ValueAction<T, 3>,
        ValueAction<T, 4>, ValueAction<T, 5>, ValueAction<T, 6>,  ValueAction<T, 7>,
        ValueAction<T, 8>, ValueAction<T, 9>, ValueAction<T, 10>, ValueAction<T, 11>};
    static constexpr void (*flags[STABF_FLAGS])() = {FlagAction<T, 0>, FlagAction<T, 1>,
                                                     FlagAction<T, 2>, FlagAction<T, 3>};
};

// Template arguments have to be known at compile time, so this switch turns the run-time index
// into the right table. The default stands for tracker 3.
void (*const* FloatActions(int t))(int) {
    switch (t) {
    case 0:
        return Rows<0>::floats;
    case 1:
        return Rows<1>::floats;
    case 2:
        return Rows<2>::floats;
    default:
        return Rows<3>::floats;
    }
}
void (*const* FlagActions(int t))() {
    switch (t) {
    case 0:
        return Rows<0>::flags;
    case 1:
        return Rows<1>::flags;
    case 2:
        return Rows<2>::flags;
    default:
        return Rows<3>::flags;
    }
}

constexpr int kTableSize = 200;

bool FillTable(MenuFunctionRecord* table) {
    int n = 0;
    // Appends one record and advances n, so the order of the calls below is the order of the
    // table.
    auto add = [&](const MenuFunctionRecord& r) { table[n++] = r; };
    add(StabilizerButton("StabilizerSelect", StabilizerSelect));
    add(StabilizerButton("StabilizerSame", StabilizerSame));
    add(StabilizerButton("StabilizerAuto", StabilizerAuto));
    add(StabilizerButton("StabilizerApply", StabilizerApply));
    add(StabilizerButton("StabilizerAnalyze", StabilizerAnalyze));
    add(StabilizerButton("StabilizerStep", StabilizerStep));
    add(StabilizerButton("StabilizerSnap", StabilizerSnap));
    add(StabilizerButton("StabilizerRemKey", StabilizerRemKey));
    add(StabilizerButton("StabilizerResetTracker", ResetTracker));
    add(StabilizerButton("StabilizerExit", Exit));
    // The mode has no action of its own: a new choice takes effect at the next StabilizerSelect or
    // StabilizerSame.
    add({"StabilizerMode", MENU_TYPE_INT, STAB_FN_GROUP, &StabilizerMode, nullptr, nullptr, 0,
         nullptr, MenuPickRect, nullptr});
    add({"StabilizerSetMenu", MENU_TYPE_INT, STAB_FN_GROUP, &StabilizerSetMenu,
         StabilizerSetMenuAction, nullptr, 1, nullptr, MenuPickRect, nullptr});
    add({"StabilizerTolerance", MENU_TYPE_FLOAT, STAB_FN_VALUE, &Tolerance,
         PHASED(ToleranceChanged), nullptr, 0, nullptr, MenuPickRect, nullptr});
    add({"StabilizerOversampling", MENU_TYPE_BOOLEAN, STAB_FN_TOGGLE, &Oversampling,
         SettingsChanged, nullptr, 1, nullptr, MenuPickRect, nullptr});
    add({"StabilizerRoll", MENU_TYPE_BOOLEAN, STAB_FN_TOGGLE, &Roll, SettingsChanged, nullptr, 1,
         nullptr, MenuPickRect, nullptr});
    add({"StabilizerMatchLuminance", MENU_TYPE_BOOLEAN, STAB_FN_TOGGLE, &MatchLuminance,
         SettingsChanged, nullptr, 1, nullptr, MenuPickRect, nullptr});
    add({"StabilizerMatchEdges", MENU_TYPE_BOOLEAN, STAB_FN_TOGGLE, &MatchEdges, SettingsChanged,
         nullptr, 1, nullptr, MenuPickRect, nullptr});
    add({"StabilizerAutoKeyMode", MENU_TYPE_BOOLEAN, STAB_FN_TOGGLE, &AutoKey, SettingsChanged,
         nullptr, 1, nullptr, MenuPickRect, nullptr});
    // Drawing goes through ViewerItemDraw, which marks this page as the one whose viewer may carry
    // the boxes.
    add({"StabilizerDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewerItemDraw,
         MenuPickRect, nullptr});
    const std::pair<const char*, LibraryFileRecord*> files[] = {
        {"StabilizerLoad", &LoadRecord},
        {"StabilizerSave", &SaveRecord},
        {"StabilizerRemove", &RemoveRecord},
        {"StabilizerImportShift", &ImportShiftRecord},
        {"StabilizerExportShift", &ExportShiftRecord},
        {"StabilizerImportTrack", &ImportTrackRecord},
        {"StabilizerExportTrack", &ExportTrackRecord},
    };
    for (auto [name, record] : files)
        add({name, MENU_TYPE_TEXT, 0x28e, record, LibraryFileInit, nullptr, 0, nullptr,
             MenuPickRect, nullptr});
    // The digit in a name counts from 0, so StabilizerRefX0 belongs to the tracker that the log
    // calls 1.
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < STABV_FLOATS; ++k) {
            std::snprintf(RowNames[t][k], sizeof RowNames[t][k], "Stabilizer%s%d", kFloatNames[k],
                          t);
            // The row edits its StabilizerValues entry in place, and the action bound to the same
            // t and k then carries that entry into the channel.
            add({RowNames[t][k], MENU_TYPE_FLOAT, STAB_FN_VALUE, &StabilizerValues[t][k],
                 PHASED(FloatActions(t)[k]), nullptr, 0, nullptr, MenuPickRect, nullptr});
        }
        for (int k = 0; k < STABF_FLAGS; ++k) {
            char* name = RowNames[t][STABV_FLOATS + k];
            std::snprintf(name, 40, "Stabilizer%s%d", kFlagNames[k], t);
            add({name, MENU_TYPE_BOOLEAN, STAB_FN_TOGGLE, &StabilizerFlags[t][k], FlagActions(t)[k],
                 nullptr, 1, nullptr, MenuPickRect, nullptr});
        }
    }
    // The same rows once more without a digit, bound to the Shown copies and to the actions that
    // look up the current tracker when they are called.
    for (int k = 0; k < STABV_FLOATS; ++k) {
        std::snprintf(RowNames[4][k], sizeof RowNames[4][k], "Stabilizer%s", kFloatNames[k]);
        add({RowNames[4][k], MENU_TYPE_FLOAT, STAB_FN_VALUE, &Shown[k], PHASED(kShownFloats[k]),
             nullptr, 0, nullptr, MenuPickRect, nullptr});
    }
    for (int k = 0; k < STABF_FLAGS; ++k) {
        char* name = RowNames[4][STABV_FLOATS + k];
        std::snprintf(name, 40, "Stabilizer%s", kFlagNames[k]);
        add({name, MENU_TYPE_BOOLEAN, STAB_FN_TOGGLE, &ShownFlags[k], kShownFlags[k], nullptr, 1,
             nullptr, MenuPickRect, nullptr});
    }
    // Adds its records from index n on and returns the new count, so the end record has to come
    // after it to close the whole table.
    n = StabilizerAddEditFunctions(table, n);
    add({"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr});
    return n <= kTableSize;
}

} // namespace

MenuFunctionRecord StabilizerMenuFunctions[kTableSize];
namespace {
// Fills the table during static initialisation, so the menu functions are there without a call
// from StabilizerInit. The variable exists for the sake of that call, hence maybe_unused.
[[maybe_unused]] const bool TableFilled = FillTable(StabilizerMenuFunctions);
}

#undef PHASED
