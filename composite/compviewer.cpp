// The compositing viewer: the page camera from its channels, the guides drawn over the picture
// (grid, point of interest, safe frames, paths, axis, trackers, crop box), snapping, the twelve
// edit modes with their held keys, and the pen's direct manipulation of the composite.
#include "composite/composite.h"
#include "composite/render.h"

#include "chanedit/camera.h"
#include "chanedit/chdraw.h"
#include "chanedit/editor.h"
#include "chanedit/pathdraw.h"
#include "channel/channel.h"
#include "channel/path.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "edit/chvalue.h"
#include "frames/framesinit.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Modifier bits of the keyboard state. CompSnap and the drags test them as masks, while
// CompHeldKeyMode compares the whole state.
constexpr int KB_CONTROL = 1, KB_ALT = 4;

// Read afresh on each pass of the drag loops that snap or drag a channel, so a modifier pressed or
// let go in mid-drag takes effect at once. The plain KeyboardStatus serves when no device hook is
// installed.
int Keyboard() {
    return MenuDevice.keyStatus ? MenuDevice.keyStatus() : KeyboardStatus;
}

// The press a drag follows, until it lifts: the held read, so that a release and the next
// press, both made while the program was busy between two reads, end the drag here (the new
// press waits for the main loop) instead of carrying it to where the next press went down.
bool ViewerPenDown() {
    // With no penHeld hook the pen counts as lifted, so the drag loops end before their first
    // pass.
    return MenuDevice.penHeld && MenuDevice.penHeld() > 0;
}

// The editor and the viewer are redrawn independently, each skipped when it does not exist, so a
// drag can run with either one missing.
void RedrawAll() {
    if (CompEditor) CeCallExposeCallback(CompEditor, 0, 0);
    if (GraphicsInitFlag && CompViewer) ViewingDraw(1);
}

float ViewerValue(Channel* c) {
    return ChGetCurrentValue(c);
}

} // namespace

// ---- Camera -----------------------------------------------------------------------------------

void CompCameraInit() {
    // The start view has one unit per frame pixel with the origin in the middle: a frame 1920 wide
    // spans -960 to 960. The eye stands at z 100 looking at the z 0 plane, well within the depth
    // range of 0.1 to 10000.
    ChCameraRecord* c = CompCamera;
    if (!c) return;
    const float w = float(FrameWidth), h = float(FrameHeight);
    ChCameraSetProjType(c, CH_CAMERA_ORTHO);
    ChCameraSetOrtho(c, 0, -w / 2, w / 2, -h / 2, h / 2, 0.1f, 10000);
    ChCameraSetWorkingPlane(c, 0, 0, 1, 0);
    const float eye[3] = {0, 0, 100}, poi[3] = {0, 0, 0};
    ChCameraSetLookat(c, eye, poi, 0);
}

// Sets projection, position, roll and zoom afresh from the channels, so it must run again after a
// camera channel changes and before the pen is read through the camera.
void CompCameraUpdate() {
    ChCameraRecord* c = CompCamera;
    if (!c) return;
    // The height comes from the frame and the width from the screen's aspect, so the window fits
    // the screen's shape, not the frame's. The window is then shifted by half a pixel without
    // changing size: a height of 1080 gives -540.5 to 539.5. The horizontal shift is scaled by the
    // pixel aspect.
    const float h = float(FrameHeight) * 0.5f;
    const float w = h * GraphicsScreenAspectRatio;
    const float p = GraphicsPixelAspectRatio * 0.5f;
    ChCameraSetProjType(c, CH_CAMERA_ORTHO);
    ChCameraSetOrtho(c, 0, -w - p, w - p, -h - 0.5f, h - 0.5f, 0.1f, 10000);
    const float x = ViewerValue(CompCh.cameraX), y = ViewerValue(CompCh.cameraY);
    const float eye[3] = {x, y, 100}, poi[3] = {x, y, 0};
    ChCameraSetLookat(c, eye, poi, ViewerValue(CompCh.roll));
    // The zoom channel is a percentage: 100 leaves the view at factor 1, 50 gives 0.5.
    ChCameraZoom(c, ViewerValue(CompCh.zoom) / 100);
    ChCameraSetJitter(c, 0, 0);
}

// ---- Modes, keys and cursors ------------------------------------------------------------------

int CompEditorMode(int pageMode) {
    // The page and the channel editor number three modes differently: page modes 6, 7 and 8 are
    // editor modes 7, 8 and 6. The others match, and a number out of range falls back to 0.
    // ViewerEdit switches on the editor's numbers, so compare with those there.
    static const int map[12] = {0, 1, 2, 3, 4, 5, 7, 8, 6, 9, 10, 11};
    return pageMode >= 0 && pageMode < 12 ? map[pageMode] : 0;
}

// Takes the editor's number, so a page mode must go through CompEditorMode first, as
// CompApplyEditMode does.
int CompCursorForMode(int editorMode) {
    return ChannelEditModeCursor(editorMode);
}

void CompApplyEditMode() {
    const int mode = CompEditorMode(Comp.channelMode);
    if (CompEditor) CeSetEditMode(CompEditor, mode);
    if (GraphicsInitFlag) CursorChange(CompCursorForMode(mode));
}

// Returns a page mode, not an editor mode. Since 0 is a real mode (the M key), no match is
// reported as -1.
int CompHeldKeyMode(int state) {
    // Keyboard state bits of the letters: A 8, B 16, C 32, D 64, M 1024, P 4096, S 16384,
    // U 65536, Z 1 << 20. Only one letter alone counts.
    static const struct {
        int bit, mode;
    } keys[] = {{1 << 3, 1},  {1 << 4, 4},  {1 << 5, 11}, {1 << 6, 2},  {1 << 10, 0},
                {1 << 12, 9}, {1 << 14, 3}, {1 << 16, 5}, {1 << 20, 10}};
    // The whole state is compared, not masked: A gives 8 and mode 1, but A with Alt gives 12 and
    // matches nothing, which keeps modified keys from switching modes.
    for (const auto& k : keys)
        if (state == k.bit) return k.mode;
    return -1;
}

// A key held down over many polls applies its mode once, because the second poll finds the mode
// already set. Letting go gives -1 and leaves the mode as it is; nothing here returns to the
// earlier one.
void CompPollHeldKeys() {
    const int mode = CompHeldKeyMode(Keyboard());
    if (mode < 0 || mode == Comp.channelMode) return;
    Comp.channelMode = mode;
    CompApplyEditMode();
    MenuReDraw = 1;
}

// Events 146 to 149 select display modes 0 to 3. Mode 3 is the one in which ViewerEdit accepts
// presses.
void CompViewerKeyEvent(int event) {
    if (event < 146 || event > 149) return;
    Comp.displayMode = event - 146;
    MenuReDraw = 1;
}

// ---- Snapping and channel drags ---------------------------------------------------------------

void CompSnap(float p[2], int state) {
    // Alt overrides the grid setting: alone it snaps to whole units, with Control to tens. Control
    // without Alt changes nothing. A step of zero, from no snapping or a grid size of zero or
    // less, leaves the point untouched and avoids a division by zero. With step 10, 37 becomes 40
    // and -25 becomes -30.
    float step = 0;
    if (state & KB_ALT)
        step = (state & KB_CONTROL) ? 10.0f : 1.0f;
    else if (Comp.gridSnap)
        step = Comp.gridSize.value > 0 ? float(Comp.gridSize.value) : 0.0f;
    if (step <= 0) return;
    for (int i = 0; i < 2; ++i)
        p[i] = std::round(p[i] / step) * step; // halves away from zero
}

// The small letters add the movement and the capitals subtract it; 'p' follows the vertical
// movement like 'y'. An unknown code returns the value unchanged. With code 'X', v 100, dx 4 and s
// 0.5 the result is 98.
float CompDragValue(int code, float v, float dx, float dy, float s) {
    switch (code) {
    case 'x':
        return v + dx * s;
    case 'y':
    case 'p':
        return v + dy * s;
    case 'X':
        return v - dx * s;
    case 'Y':
        return v - dy * s;
    default:
        return v;
    }
}

// Both the channel and its linked partner are read before either is written, so the ratio between
// them is taken from the values before this step. A channel without a row, or with a blank drag
// code, does not move.
void CompDragChannel(Channel* channel, float dx, float dy, int state) {
    const CompChannelDef* row = CompChannelRow(channel);
    if (!row || row->dragCode == ' ') return;
    const float s = row->sensitivity, v = ViewerValue(channel);
    Channel* link = row->linked ? *row->linked : nullptr;
    const float l = link ? ViewerValue(link) : 0;
    float nv = CompDragValue(row->dragCode, v, dx, dy, s);
    // With Alt alone a proportional channel follows its partner's ratio.
    if (row->dragCode == 'p' && state == KB_ALT && link)
        nv = std::fabs(l) < 0.0001f ? v + dx * s : v + dx * s * v / l;
    CompSetChannel(channel, nv);
    if (!link) return;
    const CompChannelDef* lrow = CompChannelRow(link);
    if (!lrow) return;
    // Read back instead of reusing nv, so that the partner is worked out from what the channel
    // holds after CompSetChannel.
    const float nv2 = ViewerValue(channel);
    float nl = CompDragValue(lrow->dragCode, l, dx, dy, s);
    if (lrow->dragCode == 'p' && (state & KB_ALT)) {
        const float before = nv2 - dx * s;
        // The division needs a base clear of zero; under 0.0001 the partner takes the plain step
        // instead.
        nl = std::fabs(before) < 0.0001f ? l + dx * s : l + dx * s * l / before;
    }
    CompSetChannel(link, nl);
}

// ---- Overlays ---------------------------------------------------------------------------------

namespace {

// Takes image coordinates but draws in window coordinates, so the caller must have set up the
// screen projection with GraphicsScreen. Two opposite corners are converted and the other two
// combined from them, which keeps the sides upright and level.
void Rectangle(float x1, float y1, float x2, float y2) {
    short a[2], b[2];
    ViewingImageToWindow(x1, y1, &a[0], &a[1]);
    ViewingImageToWindow(x2, y2, &b[0], &b[1]);
    glBegin(GL_LINE_LOOP);
    glVertex2s(a[0], a[1]);
    glVertex2s(b[0], a[1]);
    glVertex2s(b[0], b[1]);
    glVertex2s(a[0], b[1]);
    glEnd();
}

// The fraction is taken off each side, so 0.05 leaves nine tenths of the frame: 1920 by 1080 gives
// margins of 96 and 54.
void SafeFrame(float fraction) {
    const int c = int(float(FrameWidth) * fraction), e = int(float(FrameHeight) * fraction);
    Rectangle(float(c), float(e), float(FrameWidth - c), float(FrameHeight - e));
}

// Drawn along positive X of the current matrix, with the label just past the tip; another
// direction needs a rotation first.
void Arrow(const char* label) {
    glBegin(GL_LINES);
    glVertex2f(0, 0);
    glVertex2f(80, 0);
    glEnd();
    glBegin(GL_LINE_STRIP);
    glVertex2f(70, -4);
    glVertex2f(80, 0);
    glVertex2f(70, 4);
    glEnd();
    glRasterPos2f(90, 0);
    kqPrintString(nullptr, label);
}

// Both drawing and picking of a path ask this, so a path hidden by collapsing its speed channel
// cannot be picked either.
bool Shown(Channel* speed) {
    return speed && !ChIsCollapsed(speed);
}

// Both the trackers group and this tracker's own group must have keys. Nothing is drawn otherwise,
// so in the picking pass such a tracker gives no hit.
void DrawTracker(Channel* group, Channel* x, Channel* y) {
    if (!CompHasKeys(CompCh.trackers) || !CompHasKeys(group)) return;
    const float px = ViewerValue(x), py = ViewerValue(y);
    glBegin(GL_LINES);
    glVertex2f(px - 20, py);
    glVertex2f(px + 20, py);
    glVertex2f(px, py - 20);
    glVertex2f(px, py + 20);
    glEnd();
    glBegin(GL_LINE_LOOP);
    glVertex2f(px - 10, py - 10);
    glVertex2f(px + 10, py - 10);
    glVertex2f(px + 10, py + 10);
    glVertex2f(px - 10, py + 10);
    glEnd();
}

void Begin() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glDisable(GL_DITHER);
}

void EndViewer() {
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_DITHER);
}

// The axis with its labels and the trackers, in the renderer's axis space.
void AxisAndTrackers(bool picking) {
    // The axis transform is confined to the two arrows; once it is popped the trackers are drawn
    // at their channel values under the camera alone.
    glPushMatrix();
    RenderAxisTransform(CompositeRender);
    // The names loaded here and below are what PickAxis returns and ViewerEdit acts on, so the
    // three places must agree.
    if (picking) glLoadName(1);
    glColor4ub(255, 0, 0, 255);
    Arrow("X");
    glRotatef(90, 0, 0, 1);
    glColor4ub(0, 255, 0, 255);
    Arrow("Y");
    glPopMatrix();
    if (picking) glLoadName(2);
    glColor4ub(255, 0, 0, 255);
    DrawTracker(CompCh.tracker1, CompCh.tracker1X, CompCh.tracker1Y);
    if (picking) glLoadName(3);
    glColor4ub(0, 255, 0, 255);
    DrawTracker(CompCh.tracker2, CompCh.tracker2X, CompCh.tracker2Y);
}

} // namespace

// Draws in two stages: first the guides that live in the scene, under the viewer's camera, then
// the safe frames in window coordinates. The attribute push does not cover the matrix stacks,
// which is why both are pushed and popped by hand.
void CompDrawOverlays() {
    if (!GraphicsInitFlag || !CompCamera) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The camera on the viewer's picture, as the quick pass draws it.
    RenderViewingCameraSetup(CompositeRender);
    Begin();
    if (Comp.grid) {
        glColor4ub(255, 63, 63, 63);
        ChDrawGrid(2000, 50, 'z');
        ChDrawGrid(2000, 2000, 'z');
    }
    glColor4ub(31, 144, 31, 255);
    ChCameraDrawPoi(CompCamera, 48);
    // The object path is held in its parent's space and is given the parent's matrix to be drawn
    // in place. The camera path gets none, which is why the drags convert pen positions to local
    // for the object path alone.
    float m[16];
    RenderParentGetMatrix(CompositeRender, m);
    ChPathSetTransform(CompObjectPath, m);
    glShadeModel(GL_FLAT);
    if (Comp.objectPathMode && Shown(CompCh.objectSpeed))
        ChPathDraw(CompObjectPath, CompCamera, 0, 1);
    if (Comp.cameraPathMode && Shown(CompCh.cameraSpeed))
        ChPathDraw(CompCameraPath, CompCamera, 0, 1);
    glShadeModel(GL_SMOOTH);
    AxisAndTrackers(false);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // The camera matrices must be gone by now, since SafeFrame draws in window coordinates.
    if (Comp.safeActionMode || Comp.safeTitleMode) {
        GraphicsScreen();
        ViewingGraphicsFrameMask();
        glColor4ub(31, 144, 31, 255);
        if (Comp.safeActionMode) SafeFrame(0.05f);
        if (Comp.safeTitleMode) SafeFrame(0.1f);
    }
    EndViewer();
    glPopAttrib();
}

void CompDrawCropBox() {
    if (!GraphicsInitFlag) return;
    // Brings the render record up to date before the crop values are read from it below.
    CompSetRenderValues();
    RenderRecord* r = CompositeRender;
    float x1, y1, x2, y2;
    // In this combination the box comes from the record's automatic bounds, and
    // RenderGenerateFront must run before they are read. Otherwise the crop values serve as they
    // stand.
    if (Comp.backMode && Comp.edgeMode == 2) {
        RenderGenerateFront(r, 0);
        x1 = r->autoX1, y1 = r->autoY1, x2 = r->autoX2, y2 = r->autoY2;
    } else {
        x1 = r->cropX1, y1 = r->cropY1, x2 = r->cropX2, y2 = r->cropY2;
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    // Alpha is masked off so the box changes colour alone; the attribute pop restores the mask.
    glColorMask(1, 1, 1, 0);
    glEnable(GL_LINE_STIPPLE);
    // The pattern lights one pixel in four, giving a dotted line.
    glLineStipple(1, 0x1111);
    glColor3ub(255, 0, 0);
    Rectangle(x1, y1, x2, y2);
    glPopAttrib();
}

// ---- Picking and editing ----------------------------------------------------------------------

namespace {

// The name of what lies under the pen: 1 the axis, 2 tracker 1, 3 tracker 2; 0 nothing.
int PickAxis() {
    // Draws the axis and trackers again in OpenGL's selection mode, through a small window round
    // the pen, and reads which names were hit. Nothing reaches the screen.
    if (!GraphicsInitFlag || !CompCamera) return 0;
    GLuint buffer[200];
    // The buffer has to be given before selection mode is entered.
    glSelectBuffer(200, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName replaces the top of the name stack and is an error on an empty one, so a
    // placeholder is pushed first.
    glPushName(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraSetupPicking(CompCamera, 6, 6);
    AxisAndTrackers(true);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Leaving selection mode returns the number of hits, or -1 if the buffer overflowed; the loop
    // then does not run and the result is 0.
    const int hits = glRenderMode(GL_RENDER);
    int name = 0;
    // Each record holds a name count, two depths and then the names, so the name sits at offset 3
    // and a record with one name takes four entries. Later hits overwrite earlier ones: where they
    // overlap, tracker 2 wins over tracker 1, and both over the axis.
    for (int i = 0, at = 0; i < hits && at + 3 < 200; ++i) {
        const GLuint count = buffer[at];
        if (count > 0) name = int(buffer[at + 3]);
        at += 3 + int(count);
    }
    return name;
}

// Snapping here rounds the pen position itself. Drags that must land an object on the grid pass 0
// and snap the object's resulting position instead.
void MouseWorld(float p[3], int snap) {
    ChCameraGetMouseWorld(CompCamera, p);
    if (snap) CompSnap(p, Keyboard());
}

ChPathRecord* SelectedPath() {
    return CompSelectedPath == 0 ? CompObjectPath : CompCameraPath;
}

int SelectedMode() {
    return CompSelectedPath == 0 ? Comp.objectPathMode : Comp.cameraPathMode;
}

bool PathsShown() {
    return (Comp.objectPathMode && Shown(CompCh.objectSpeed)) ||
           (Comp.cameraPathMode && Shown(CompCh.cameraSpeed));
}

// Tries the object path first, so it wins where handles of both overlap. A hit moves the selection
// to that path and records key and handle for DragHandle; a miss clears both to -1. When no path
// is shown the earlier pick is left as it was.
bool PickHandle() {
    if (!PathsShown()) return false;
    ChPathRecord* paths[2] = {CompObjectPath, CompCameraPath};
    const int modes[2] = {Comp.objectPathMode, Comp.cameraPathMode};
    Channel* speeds[2] = {CompCh.objectSpeed, CompCh.cameraSpeed};
    for (int i = 0; i < 2; ++i) {
        if (!modes[i] || !Shown(speeds[i])) continue;
        int kind = -1, index = -1;
        if (ChPathHandlesPick(paths[i], CompCamera, 1, &kind, &index)) {
            ChPathSetSelected(paths[1 - i], 0);
            ChPathSetSelected(paths[i], 1);
            CompSelectedPath = i;
            CompPickedKey = index, CompPickedHandle = kind;
            return true;
        }
    }
    CompPickedKey = CompPickedHandle = -1;
    return false;
}

void ApplySelected(float frame) {
    if (CompSelectedPath == 0)
        CompObjectPathApply(frame);
    else
        CompCameraPathApply(frame);
}

// Handle 1 is the key itself, higher numbers are its tangents, and anything below 1 moves nothing.
// The object path is applied on each pass, so the picture follows the pen; the camera path is
// applied once, after the pen lifts.
void DragHandle() {
    ChPathRecord* path = SelectedPath();
    ChPathKeyRecord* key = ChPathGetKeyByIndex(path, CompPickedKey);
    if (!key || CompPickedHandle < 1) return;
    CeBackupChannel(CompEditor);
    ChPathBackup(path);
    // Leaves the dragged key as the path's sole selected key.
    for (ChPathKeyRecord* k = ChPathGetFirstKey(path); k; k = ChPathGetNextKey(k))
        ChPathKeySetSelected(path, k, k == key);
    const float frame = float(Comp.frame.value);
    while (ViewerPenDown()) {
        float p[3] = {0, 0, 0};
        MouseWorld(p, 1);
        if (path == CompObjectPath) ChPathWorldToLocal(path, p);
        if (CompPickedHandle == 1)
            ChPathMoveKey(path, key, p);
        else
            ChPathMoveTangent(path, key, CompPickedHandle == 3, p);
        if (path == CompObjectPath) CompObjectPathApply(frame);
        RedrawAll();
    }
    if (path == CompCameraPath) CompCameraPathApply(frame);
}

// Moves the path by the difference between successive pen positions: a pen going from 10 to 14 to
// 15 shifts it by 4 and then by 1. The grid is not used. As in DragHandle, the camera path is
// applied after the loop.
void DragWholePath() {
    ChPathRecord* path = SelectedPath();
    if (CompPickedKey < 0 || CompPickedHandle < 1 || !ChPathGetKeyByIndex(path, CompPickedKey))
        return;
    CeBackupChannel(CompEditor);
    float last[3] = {0, 0, 0};
    MouseWorld(last, 0);
    if (path == CompObjectPath) ChPathWorldToLocal(path, last);
    while (ViewerPenDown()) {
        float p[3] = {0, 0, 0};
        MouseWorld(p, 0);
        if (path == CompObjectPath) ChPathWorldToLocal(path, p);
        const float d[3] = {p[0] - last[0], p[1] - last[1], 0};
        ChPathTranslate(path, d);
        last[0] = p[0], last[1] = p[1];
        if (path == CompObjectPath) CompObjectPathApply(float(Comp.frame.value));
        RedrawAll();
    }
    if (path == CompCameraPath) CompCameraPathApply(float(Comp.frame.value));
}

void DragTracker(Channel* x, Channel* y) {
    CeBackupChannel(CompEditor);
    float last[3] = {0, 0, 0};
    MouseWorld(last, 0);
    const float startX = ViewerValue(x), startY = ViewerValue(y);
    while (ViewerPenDown()) {
        float p[3] = {0, 0, 0};
        MouseWorld(p, 0);
        // Worked out from the start value and the whole movement so far, not from the last snapped
        // value. With start 100 and step 10, a move of 4 stays at 100 and a move of 6 gives 110;
        // adding small steps to a snapped value would lose them.
        float q[2] = {startX + p[0] - last[0], startY + p[1] - last[1]};
        CompSnap(q, Keyboard());
        ChSetValue(x, q[0]);
        ChSetValue(y, q[1]);
        if (Comp.autoKeyMode) {
            ChKey(x, float(Comp.frame.value), 1);
            ChKey(y, float(Comp.frame.value), 1);
        }
        RedrawAll();
    }
}

// The zoom drag works on pointer pixels, two to the right lowering the zoom by one per cent. The
// other drag works on world positions.
void DragCamera(bool zoom) {
    CeBackupChannel(CompEditor);
    if (zoom) {
        int lastX = PointerX;
        while (ViewerPenDown()) {
            const int dx = PointerX - lastX;
            if (!dx) continue;
            lastX = PointerX;
            CompSetChannel(CompCh.zoom, ViewerValue(CompCh.zoom) - float(dx) * 0.5f);
            RedrawAll();
        }
        return;
    }
    float press[3] = {0, 0, 0};
    MouseWorld(press, 0);
    const float x0 = ViewerValue(CompCh.cameraX), y0 = ViewerValue(CompCh.cameraY);
    while (ViewerPenDown()) {
        // The pen is read against the camera as it was at the press: against the moved one
        // the pressed point is already under the pen, and the camera would jump back.
        ChSetValue(CompCh.cameraX, x0);
        ChSetValue(CompCh.cameraY, y0);
        CompCameraUpdate();
        float p[3] = {0, 0, 0};
        MouseWorld(p, 0);
        // The camera goes against the pen, which keeps the pressed point under it: pressed at 50
        // and dragged to 80, the camera moves by -30.
        float q[2] = {x0 + press[0] - p[0], y0 + press[1] - p[1]};
        CompSnap(q, Keyboard());
        ChSetValue(CompCh.cameraX, q[0]);
        ChSetValue(CompCh.cameraY, q[1]);
        if (Comp.autoKeyMode) {
            CompKeyChannel(CompCh.cameraX, float(Comp.frame.value));
            if (!Comp.cameraPathMode) CompKeyChannel(CompCh.cameraY, float(Comp.frame.value));
        }
        RedrawAll();
    }
}

} // namespace

// The start values are in the path's local space. They are taken to world space, moved and snapped
// there, and converted back, so the object lands on the world grid even under a transformed
// parent. The caller passes the whole movement since the press with unchanged start values.
void CompDragObjectBy(float dxWorld, float dyWorld, float startX, float startY, int state) {
    float p[3] = {startX, startY, 0};
    ChPathLocalToWorld(CompObjectPath, p);
    float q[2] = {p[0] + dxWorld, p[1] + dyWorld};
    CompSnap(q, state);
    float back[3] = {q[0], q[1], 0};
    ChPathWorldToLocal(CompObjectPath, back);
    ChSetValue(CompCh.objectX, back[0]);
    ChSetValue(CompCh.objectY, back[1]);
    if (Comp.autoKeyMode) {
        CompKeyChannel(CompCh.objectX, float(Comp.frame.value));
        if (!Comp.objectPathMode) CompKeyChannel(CompCh.objectY, float(Comp.frame.value));
    }
}

namespace {

void DragObject() {
    CeBackupChannel(CompEditor);
    float press[3] = {0, 0, 0};
    MouseWorld(press, 0);
    const float x0 = ViewerValue(CompCh.objectX), y0 = ViewerValue(CompCh.objectY);
    while (ViewerPenDown()) {
        float p[3] = {0, 0, 0};
        MouseWorld(p, 0);
        CompDragObjectBy(p[0] - press[0], p[1] - press[1], x0, y0, Keyboard());
        RedrawAll();
    }
}

// 1 when the viewer handled the press in the current edit mode.
int ViewerEdit() {
    // Returning 0 hands the press to the channel drag in CompViewerPick, so a case that finds
    // nothing under the pen must return 0, not 1.
    if (Comp.displayMode != 3) return 0;
    // Picking goes through the camera, so it has to match the channels and the viewer before
    // anything is tested.
    CompCameraUpdate();
    RenderViewingCameraSetup(CompositeRender);
    ChPathRecord* path = SelectedPath();
    const float frame = float(Comp.frame.value);
    switch (CompEditorMode(Comp.channelMode)) {
    case 0: {
        // Path handles come before the trackers and the axis, so a key lying over the axis is the
        // one dragged.
        if (PickHandle()) {
            DragHandle();
            return 1;
        }
        const int name = PickAxis();
        if (name == 2) DragTracker(CompCh.tracker1X, CompCh.tracker1Y);
        if (name == 3) DragTracker(CompCh.tracker2X, CompCh.tracker2Y);
        if (name == 1) DragObject();
        return name != 0;
    }
    case 1: {
        if (!SelectedMode()) return 0;
        CeBackupChannel(CompEditor);
        float p[3] = {0, 0, 0};
        // Snapping is done in world space, before the conversion to the object path's local space.
        MouseWorld(p, 1);
        if (path == CompObjectPath) ChPathWorldToLocal(path, p);
        ChPathKeyRecord* key = ChPathAddKey(path, frame, p);
        CompPickedKey = ChPathGetKeyIndex(path, key);
        // The new key is recorded as picked by its key handle, so the same press goes straight on
        // to drag it.
        CompPickedHandle = 1;
        DragHandle();
        return 1;
    }
    case 2:
        // The order matters: PickHandle may change the selected path, and SelectedMode then asks
        // about the path just picked.
        if (!PickHandle() || !SelectedMode()) return 0;
        {
            CeBackupChannel(CompEditor);
            ChPathKeyRecord* key = ChPathGetKeyByIndex(SelectedPath(), CompPickedKey);
            ChPathRemoveKey(SelectedPath(), &key);
            ApplySelected(frame);
            RedrawAll();
        }
        return 1;
    case 3: {
        ChPathRecord* paths[2] = {CompObjectPath, CompCameraPath};
        int index = -1;
        // The array has the object path first, so the index found can be used directly as
        // CompSelectedPath.
        if (!PathsShown() || !ChPathArrayPick(paths, 2, CompCamera, &index)) return 0;
        CompSelectedPath = index;
        RedrawAll();
        return 1;
    }
    case 4:
    case 5:
        if (!PickHandle() || !SelectedMode()) return 0;
        {
            CeBackupChannel(CompEditor);
            ChPathKeyRecord* key = ChPathGetKeyByIndex(SelectedPath(), CompPickedKey);
            if (!key) return 1;
            if (CompEditorMode(Comp.channelMode) == 4) {
                ChPathSetContinuity(SelectedPath(), key, key->continuity ? 0 : 1);
                if (MenuDevice.waitOff) MenuDevice.waitOff();
            } else {
                // The field is written directly, so the path has to be marked dirty by hand.
                key->automaticTangent = 1;
                SelectedPath()->dirty = 1;
            }
            ApplySelected(frame);
            RedrawAll();
        }
        return 1;
    case 6: {
        // Moving a path needs a key of it picked before; a press on the curve alone moves nothing.
        ChPathRecord* paths[2] = {CompObjectPath, CompCameraPath};
        int index = -1;
        if (PathsShown() && ChPathArrayPick(paths, 2, CompCamera, &index))
            CompSelectedPath = index;
        else if (!PickHandle())
            return 0;
        DragWholePath();
        return 1;
    }
    case 9:
        DragCamera(false);
        return 1;
    case 10:
        DragCamera(true);
        return 1;
    default:
        return 0;
    }
}

} // namespace

void CompViewerPick() {
    // The viewer's own handling has first call on the press; what it declines drags the channel
    // current in the editor. Outside display mode 3, that is allowed for the children of the crop
    // group alone.
    if (ViewerEdit()) {
        if (MenuDevice.waitOff) MenuDevice.waitOff();
        return;
    }
    Channel* c = CompEditor ? CeGetCurrentChannel(CompEditor) : nullptr;
    const CompChannelDef* row = CompChannelRow(c);
    const bool cropChannel = c && ChGetFather(c) == CompCh.crop;
    if (!row || row->dragCode == ' ' || (Comp.displayMode != 3 && !cropChannel)) {
        if (MenuDevice.waitOff) MenuDevice.waitOff();
        return;
    }
    bool first = true;
    int lastX = PointerX, lastY = PointerY;
    while (ViewerPenDown()) {
        const int dx = PointerX - lastX, dy = PointerY - lastY;
        if (!dx && !dy) continue;
        lastX = PointerX, lastY = PointerY;
        // The backup waits for the first real movement, so a press without a drag makes none, and
        // a long drag makes just one.
        if (first) CeBackupChannel(CompEditor);
        first = false;
        // The steps are in pointer pixels since the last pass, not world units; the row's
        // sensitivity scales them.
        CompDragChannel(c, float(dx), float(dy), Keyboard());
        CompInvalidate();
        RedrawAll();
    }
    RedrawAll();
}

// Acts on the selected path, and only while that path's mode is on. The backup comes before the
// change, and the path is applied again afterwards at the current frame.
void CompToggleClosePath() {
    if (!SelectedMode()) return;
    CeBackupChannel(CompEditor);
    ChPathRecord* path = SelectedPath();
    ChPathSetClosed(path, !ChPathGetClosed(path));
    ApplySelected(float(Comp.frame.value));
}
