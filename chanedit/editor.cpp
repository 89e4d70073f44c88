// The channel editor's record, settings, layout, drawing, framing, undo, clipboard and keying
// (see editor.h).
#include "chanedit/editor.h"

#include "chanedit/camera.h"
#include "chanedit/canvas.h"
#include "chanedit/chdisplay.h"
#include "chanedit/interact.h"
#include "channel/channel.h"
#include "display/kqgl.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Shared by every editor of the program.
Channel* clipboard = nullptr;
// Last pointer position read through any editor. It starts far off screen so that the first
// reading normally counts as a move.
int lastX = -1000, lastY = -1000;
// Each lets the default framing of CeFrameCanvas happen once in the program's run, not once for
// each editor.
bool framedEmptySpline = false, framedEmptyTrack = false;
bool draggingCursor = false;

constexpr int kLeftMouse = 103;

void Redraw(ChannelEditorRecord* e, int changed) {
    CeCallExposeCallback(e, 1, changed);
}

void Leaves(Channel* root, std::vector<Channel*>& out) {
    int depth = 0;
    for (Channel* c = root; c; c = ChGetNext(root, c, &depth))
        if (!ChIsGroup(c)) out.push_back(c);
}

// The selection is gathered into a list before anything is changed, so a callback that alters the
// selection of one leaf does not change which leaves the caller goes on to visit.
std::vector<Channel*> SelectedLeaves(Channel* root) {
    std::vector<Channel*> all, out;
    Leaves(root, all);
    for (Channel* c : all)
        if (c->selected) out.push_back(c);
    return out;
}

// Key request on a leaf: its owner keys it when it has one, else its current value is keyed.
void KeyRequest(Channel* leaf, float frame) {
    if (leaf->privateCallback)
        ChCallPrivateCallback(leaf, CH_REASON_KEY_ME, -1, frame);
    else
        ChKey(leaf, frame, 1);
    // Runs on both paths, so listeners hear of the request whether the owner or this function did
    // the keying.
    ChCallUpdateCallback(leaf, frame);
}

// One leaf of the spline view, unless it is selected or unselected against what is drawn now.
// Picking names its drawing by its pick number, with one more level for what of it was hit.
void DrawLeaf(ChannelEditorRecord* e, Channel* c, bool selected, bool picking) {
    // CeDrawCurves walks the tree twice, and each pass drops the other pass's leaves here.
    if ((c->selected != 0) != selected) return;
    if (picking) {
        // glLoadName replaces the top of the name stack, so the picking code must have pushed a
        // name before. The 16-bit step keeps a negative number short: -1 is loaded as 65535.
        glLoadName(static_cast<GLuint>(static_cast<uint16_t>(c->pickNumber)));
        glPushName(0);
    }
    ChSplineDrawOne(c, e->spline);
    // 1 draws tangents on each leaf that is drawn, 2 only those of the last modified key of a
    // selected leaf, and other values none.
    int tangents = e->pref[CE_PREF_TANGENTS];
    if (tangents == 1)
        ChSplineDrawTangents(c, e->spline, -1);
    else if (tangents == 2 && c->selected && c->lastModifiedKey >= 0)
        ChSplineDrawTangents(c, e->spline, c->lastModifiedKey);
    if (picking) glPopName();
}

// The spline view's leaves: nodes with the collapsed or hidden flag are skipped with their
// subtrees; selected or unselected leaves only.
void DrawCurves(ChannelEditorRecord* e, Channel* node, bool selected, bool picking) {
    // Takes in node's brothers as well as node, so it has to be given a first child. A top-level
    // leaf goes straight to DrawLeaf instead, or its neighbours would be drawn too.
    for (Channel* c = node; c; c = c->brother) {
        if (c->collapsed || c->hidden) continue;
        if (c->child)
            DrawCurves(e, c->child, selected, picking);
        else
            DrawLeaf(e, c, selected, picking);
    }
}

bool IsShown(const ChannelEditorRecord* e, const Channel* c) {
    for (int i = 0; i < e->shownCount; ++i)
        if (e->shown[i] == c) return true;
    return false;
}

// A channel counts as within itself, and a null channel is within nothing.
bool Within(const Channel* c, const Channel* tree) {
    for (; c; c = c->father)
        if (c == tree) return true;
    return false;
}

// The rows of the top-level tree the panel shows: not hidden, not below a collapsed node.
std::vector<Channel*> ShownRows(Channel* top) {
    std::vector<Channel*> rows;
    int depth = 0;
    for (Channel* c = top; c; c = ChGetNext(top, c, &depth))
        if (ChDisplayShown(c, top)) rows.push_back(c);
    return rows;
}

// The panel's scroll bar: a frame line, and when the rows do not fit, the part in view and a
// mark for every selected row, drawn over the rows' whole height.
void ScrollBar(ChannelEditorRecord* e) {
    const ChCanvasRecord* w = e->whole;
    auto rows = ShownRows(e->topLevel);
    float content = static_cast<float>(e->rowHeight) * static_cast<float>(rows.size());
    float r = w->left + static_cast<float>(e->panelWidth) - 1;
    glColor3ub(50, 50, 50);
    glBegin(GL_LINES);
    glVertex2f(r, w->top);
    glVertex2f(r, w->bottom);
    glEnd();
    // When the rows fit, the frame line is all there is; the projection is still untouched, so
    // there is nothing to restore.
    if (w->top - w->bottom >= content) return;
    glBegin(GL_LINES);
    glVertex2f(r - 10, w->top);
    glVertex2f(r - 10, w->bottom);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The height of the window now stands for all the rows. With y2 = 400 and 800 of content it
    // spans -400 to 400, so a view from 0 to 400 fills the upper half of the bar. The pushed
    // matrix brings the panel's own projection back afterwards.
    gluOrtho2D(w->x1, w->x2, static_cast<float>(w->y2) - content, w->y2);
    glMatrixMode(GL_MODELVIEW);
    glRectf(r - 9, w->bottom, r - 1, w->top);
    glColor3ub(180, 180, 180);
    for (size_t k = 0; k < rows.size(); ++k) {
        if (!rows[k]->selected) continue;
        // The lower edge of row k: with y2 = 400 and both trackTop and rowHeight 20, row 0 covers
        // 380 to 400 and row 1 covers 360 to 380.
        float y = static_cast<float>(w->y2 - e->trackTop) -
                  static_cast<float>(k) * static_cast<float>(e->rowHeight);
        glRectf(r - 7, y, r - 3, y + static_cast<float>(e->rowHeight));
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace

void CeDrawCurves(ChannelEditorRecord* e, int picking) {
    GLint shade;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    glShadeModel(GL_FLAT);
    glLineWidth(1);
    if (!picking) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // What the editor shows: its top-level tree (a leaf on its own is drawn alone).
    Channel* top = e->topLevel ? e->topLevel : e->root;
    if (!(top->collapsed || top->hidden)) {
        // Unselected leaves go first, so the selected curves are painted over them.
        for (bool selected : {false, true}) {
            if (top->child)
                DrawCurves(e, top->child, selected, picking);
            else
                DrawLeaf(e, top, selected, picking);
        }
    }
    // Blending and line smoothing end up off whatever they were before; only the shade model is
    // put back to the caller's setting.
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glShadeModel(static_cast<GLenum>(shade));
}

void CeDrawFrameCursor(ChannelEditorRecord* e, const ChCanvasRecord* canvas, int picking) {
    float frame = e->frame, bottom = canvas->bottom, top = canvas->top;
    draggingCursor ? glColor3ub(255, 255, 255) : glColor3ub(0, 0, 0);
    float w, dummy;
    // Pixels are turned into frames at the present zoom, so the handle keeps its width on screen.
    // Picking widens it from 2 to 5 pixels on each side to make it easier to hit.
    CcScreenToWorldDistance(canvas, picking ? 5 : 2, 0, &w, &dummy);
    if (e->pref[CE_PREF_CURSOR_HANDLE])
        glRectf(frame - w, top - 0.05f * (top - bottom), frame + w, top);
    // The line is left out while picking, so a click on it reaches the curves beneath; the cursor
    // is caught by its handle.
    if (!picking) {
        glBegin(GL_LINES);
        glVertex2f(frame, bottom);
        glVertex2f(frame, top);
        glEnd();
    }
    if (e->font) {
        char text[32];
        snprintf(text, sizeof text, "%d", static_cast<int>(frame + 0.5f));
        float half, up;
        CcScreenToWorldDistance(canvas, kqGetStrWidth(e->font, text) / 2, -12, &half, &up);
        kqPrintStringAt(e->font, text, frame + half, top + up);
    }
}

void CeSetCursorDrag(int flag) {
    draggingCursor = flag != 0;
}

int CeShownRowCount(ChannelEditorRecord* e) {
    return static_cast<int>(ShownRows(e->topLevel).size());
}

ChannelEditorRecord* CeAllocate() {
    auto* e = static_cast<ChannelEditorRecord*>(std::calloc(1, sizeof(ChannelEditorRecord)));
    if (!e) return nullptr;
    e->root = ChAllocate("scene");
    e->spline = CcAllocate();
    e->track = CcAllocate();
    e->whole = CcAllocate();
    // CeDispose then runs on a half-built record. What was not allocated is still null from
    // calloc, which is why it tests root before it walks the children.
    if (!e->root || !e->spline || !e->track || !e->whole) {
        CeDispose(&e);
        return nullptr;
    }
    e->topLevel = e->root;
    e->view = 1;
    for (int& m : e->editModes)
        m = CE_NO_EDIT_MODE;
    e->currentKey = -1;
    // All bits start set; CeGetFirstTimeFlag hands each one out once.
    e->firstTime = ~0;
    e->frameMin = -10000;
    e->frameMax = 10000;
    const int32_t pref[8] = {1, 1, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        e->pref[i] = pref[i];
    e->trackTop = 20;
    e->rowHeight = 20;
    e->panelWidth = 200;
    e->indent = 15;
    e->brushRadius = 5;
    return e;
}

void CeDispose(ChannelEditorRecord** editor) {
    if (!editor || !*editor) return;
    ChannelEditorRecord* e = *editor;
    // The trees the editor only shows go back to their owners first.
    for (Channel* c = e->root ? e->root->child : nullptr; c;) {
        // Read before the cut, because the brother link is cleared on the way.
        Channel* next = c->brother;
        if (IsShown(e, c)) {
            ChCutChildFromParent(c);
            c->brother = nullptr;
        }
        c = next;
    }
    // The shown trees are off the root by now, so disposing it takes only what the editor owns,
    // such as channels given to CeAddChannel. The clipboard stays, since other editors may still
    // paste from it.
    e->shownCount = 0;
    ChDispose(&e->root);
    ChDispose(&e->backup);
    CcDispose(&e->spline);
    CcDispose(&e->track);
    CcDispose(&e->whole);
    std::free(e);
    *editor = nullptr;
}

// Returns the bits of mask that are still set and clears them, so asking twice with mask 4 gives 4
// and then 0.
int CeGetFirstTimeFlag(ChannelEditorRecord* e, int mask) {
    if (!e) return 0;
    int bits = e->firstTime & mask;
    e->firstTime &= ~mask;
    return bits;
}

void CeSetPointerFunction(ChannelEditorRecord* e, CePointerFunction function) {
    if (e) e->pointer = function;
}

int CeGetPointerPressure(ChannelEditorRecord* e) {
    if (!e) return 0;
    if (e->pointer) {
        int x, y, pressure;
        e->pointer(&x, &y, &pressure);
        return static_cast<int16_t>(pressure);
    }
    // Without a pointer function the state of the left button serves as the pressure, so
    // CeGetPointerDown works for both sources.
    return getbutton(kLeftMouse);
}

int CeGetPointerDown(ChannelEditorRecord* e) {
    return CeGetPointerPressure(e) != 0;
}

// Returns whether the position differs from the last reading, and each reading replaces the stored
// one. A second call at the same spot therefore gives 0, even through another editor or through
// CeGetPointerWorld. Without an editor x and y are not written.
int CeGetPointer(ChannelEditorRecord* e, int* x, int* y) {
    if (!e) return 0;
    if (e->pointer) {
        int pressure;
        e->pointer(x, y, &pressure);
    } else {
        ChCameraGetMouseScreen(x, y);
    }
    bool moved = *x != lastX || *y != lastY;
    lastX = *x;
    lastY = *y;
    return moved;
}

int CeGetPointerWorld(ChannelEditorRecord* e, float* x, float* y) {
    if (!e) return 0;
    int px, py;
    int moved = CeGetPointer(e, &px, &py);
    // The result is in the coordinates of the view now showing: the same pixel gives other values
    // after a switch between spline and track.
    CcScreenToWorld(CeGetCurrentCanvas(e), px, py, x, y);
    return moved;
}

Channel* CeGetChannel(ChannelEditorRecord* e) {
    return e ? e->root : nullptr;
}
// Hands the channel over: it becomes part of the editor's tree and is disposed with it.
// CeShowChannel is the way to lend one.
void CeAddChannel(ChannelEditorRecord* e, Channel* channel) {
    if (e && channel) ChSetFather(channel, e->root);
}
int CeShowChannel(ChannelEditorRecord* e, Channel* channel) {
    // Only a channel without a father can be lent, since it is hung under the root. On 0 nothing
    // has changed, and the caller still has the tree as it was.
    if (!e || !channel || channel->father || e->shownCount >= CE_SHOWN_MAX) return 0;
    ChSetFather(channel, e->root);
    e->shown[e->shownCount++] = channel;
    // The backup was copied before this tree joined the root. Its shape no longer matches, so undo
    // must not use it.
    ChDispose(&e->backup);
    return 1;
}
void CeRemoveChannel(ChannelEditorRecord* e, Channel* channel) {
    if (!e || !channel) return;
    // Compared as a pointer only until it is found under the root.
    Channel* found = nullptr;
    for (Channel* c = e->root->child; c && !found; c = c->brother)
        if (c == channel) found = c;
    if (!found) return;
    // Both pointers are dropped before the tree leaves, or they would point into channels whose
    // owner may free them. The view falls back to the whole root.
    if (Within(e->current, found)) e->current = nullptr;
    if (Within(e->topLevel, found)) e->topLevel = e->root;
    ChCutChildFromParent(found);
    // A walk along the brothers of the returned tree must not run on into the channels that stay
    // here.
    found->brother = nullptr;
    // Closes the gap in place and keeps the order: removing B from A, B, C leaves A, C and a count
    // of 2. A channel that was added rather than shown is not in the list, and the list stays as
    // it is.
    int kept = 0;
    for (int i = 0; i < e->shownCount; ++i)
        if (e->shown[i] != found) e->shown[kept++] = e->shown[i];
    e->shownCount = kept;
    ChDispose(&e->backup);
}
int CeOwnsChannel(const ChannelEditorRecord* e, const Channel* channel) {
    if (!e) return 0;
    for (const Channel* a = channel; a; a = a->father) {
        // Tested before the root, because shown trees hang directly under it: walking up from a
        // lent channel meets the shown tree first and answers 0. A channel that never reaches the
        // root is not owned either.
        if (IsShown(e, a)) return 0;
        if (a == e->root) return 1;
    }
    return 0;
}
void CeSetCurrentChannel(ChannelEditorRecord* e, Channel* channel) {
    if (e) e->current = channel;
}
Channel* CeGetCurrentChannel(ChannelEditorRecord* e) {
    return e ? e->current : nullptr;
}
void CeSetTopLevelChannel(ChannelEditorRecord* e, Channel* channel) {
    // A null channel would leave the track view and panel without a tree: ignored.
    if (e && channel) e->topLevel = channel;
}
Channel* CeGetTopLevelChannel(ChannelEditorRecord* e) {
    return e ? e->topLevel : nullptr;
}

void CeSelectChannel(ChannelEditorRecord* e, Channel* channel) {
    if (!e) return;
    // Clearing comes first, or it would take away the new selection again. With a null channel the
    // selection ends up empty and the current channel stays.
    ChSetSelected(e->root, 0);
    if (channel) {
        ChSetSelected(channel, 1);
        e->current = channel;
    }
    Redraw(e, 0);
}

void CeSetEditMode(ChannelEditorRecord* e, int mode) {
    if (e) e->editModes[0] = mode;
}
int CeGetEditMode(ChannelEditorRecord* e) {
    return e ? e->editModes[0] : CE_NO_EDIT_MODE;
}
void CeResetEditMode(ChannelEditorRecord* e) {
    if (e) e->editModes[0] = CE_NO_EDIT_MODE;
}
void CePushEditMode(ChannelEditorRecord* e, int mode) {
    if (!e) return;
    // Runs from the back so that each mode is moved before it is overwritten. Modes 7, 3 with 9
    // pushed become 9, 7, 3; with five in use, the oldest drops out.
    for (int i = 4; i > 1; --i)
        e->editModes[i] = e->editModes[i - 1];
    e->editModes[1] = e->editModes[0];
    e->editModes[0] = mode;
}
// Moves the modes one place forward and fills the end with CE_NO_EDIT_MODE, so popping more often
// than pushing just leaves no mode.
void CePopEditMode(ChannelEditorRecord* e) {
    if (!e) return;
    for (int i = 0; i < 4; ++i)
        e->editModes[i] = e->editModes[i + 1];
    e->editModes[4] = CE_NO_EDIT_MODE;
}
void CeSetPrefFlag(ChannelEditorRecord* e, int index, int value) {
    if (e && index >= 0 && index < 8) e->pref[index] = value;
}
int CeGetPrefFlag(ChannelEditorRecord* e, int index) {
    return e && index >= 0 && index < 8 ? e->pref[index] : 0;
}
void CeSetPropBrushRadius(ChannelEditorRecord* e, float radius) {
    // A radius below 1 is raised to 1, so the brush cannot vanish.
    if (e) e->brushRadius = radius < 1 ? 1 : radius;
}
float CeGetPropBrushRadius(ChannelEditorRecord* e) {
    return e ? e->brushRadius : 0;
}
void CeSetFontHandle(ChannelEditorRecord* e, const GLuint* font) {
    if (e) e->font = font;
}

void CeInitTrackDisplay(ChannelEditorRecord* e, int topOffset, int rowHeight) {
    if (!e) return;
    e->trackTop = topOffset;
    e->rowHeight = rowHeight;
}
void CeInitHierarchyDisplay(ChannelEditorRecord* e, int panelWidth, int indent) {
    if (!e) return;
    e->panelWidth = panelWidth;
    e->indent = indent;
}

void CeSetViewport(ChannelEditorRecord* e, int x1, int x2, int y1, int y2) {
    if (!e) return;
    // The same numbers again change nothing; going on would reset the vertical position of the
    // track view and the panel. viewportSet lets the first call through even when all four values
    // are 0.
    if (e->viewportSet && x1 == e->x1 && x2 == e->x2 && y1 == e->y1 && y2 == e->y2) return;
    CcSetViewport(e->whole, x1, x2, y1, y2);
    // One unit of the whole canvas is one pixel, which is why panel width, row height and indent
    // can be used as coordinates when drawing.
    CcSetOrtho(e->whole, static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(y1),
               static_cast<float>(y2));
    // Only the vertical range is set to pixels; the frames in view across the track stay as they
    // are.
    CcSetOrthoBottomTop(e->track, static_cast<float>(y1), static_cast<float>(y2));
    // Spline and track share the area right of the panel: with x1 = 0 and a panel of 200, both
    // start at 200.
    int left = e->pref[CE_PREF_HIERARCHY] ? x1 + e->panelWidth : x1;
    CcSetViewport(e->spline, left, x2, y1, y2);
    CcSetViewport(e->track, left, x2, y1, y2);
    e->viewportSet = 1;
    e->x1 = x1;
    e->x2 = x2;
    e->y1 = y1;
    e->y2 = y2;
}

void CeGetViewport(ChannelEditorRecord* e, int* x1, int* x2, int* y1, int* y2) {
    if (!e) return;
    *x1 = e->x1;
    *x2 = e->x2;
    *y1 = e->y1;
    *y2 = e->y2;
}

// Spline and track get the same frames across, but the track's vertical range comes from the whole
// canvas in pixels. CeSetViewport therefore has to come first.
void CeSetOrtho(ChannelEditorRecord* e, float left, float right, float bottom, float top) {
    if (!e) return;
    const ChCanvasRecord* w = e->whole;
    CcSetOrtho(e->spline, left, right, bottom, top);
    CcSetOrtho(e->track, left, right, static_cast<float>(w->y1), static_cast<float>(w->y2));
    CcSetOrtho(e->whole, static_cast<float>(w->x1), static_cast<float>(w->x2),
               static_cast<float>(w->y1), static_cast<float>(w->y2));
}

// Undoes vertical movement of the track rows and the panel together, so that they line up again,
// and keeps the frames in view.
void CeResetTrackCanvas(ChannelEditorRecord* e) {
    if (!e) return;
    const ChCanvasRecord* w = e->whole;
    CcSetOrthoBottomTop(e->track, static_cast<float>(w->y1), static_cast<float>(w->y2));
    CcSetOrtho(e->whole, static_cast<float>(w->x1), static_cast<float>(w->x2),
               static_cast<float>(w->y1), static_cast<float>(w->y2));
}

void CeSetSplineCanvas(ChannelEditorRecord* e) {
    if (e) e->view = 1;
}
void CeSetTrackCanvas(ChannelEditorRecord* e) {
    if (e) e->view = 0;
}
ChCanvasRecord* CeGetCurrentCanvas(ChannelEditorRecord* e) {
    return e ? (e->view ? e->spline : e->track) : nullptr;
}
ChCanvasRecord* CeGetSplineCanvas(ChannelEditorRecord* e) {
    return e ? e->spline : nullptr;
}
ChCanvasRecord* CeGetTrackCanvas(ChannelEditorRecord* e) {
    return e ? e->track : nullptr;
}
void CoSetFrameRange(ChannelEditorRecord* e, float first, float last) {
    if (!e) return;
    e->frameMin = first;
    e->frameMax = last;
}
void CeSetCurrentFrame(ChannelEditorRecord* e, float frame) {
    if (e) e->frame = frame;
}
float CeGetCurrentFrame(ChannelEditorRecord* e) {
    return e ? e->frame : 0;
}

// Function and data are replaced together. The callback is handed the editor, not the data, and
// fetches the latter with CeGetClientData.
void CeSetExposeCallback(ChannelEditorRecord* e, CeExposeCallback function, void* data) {
    if (!e) return;
    e->expose = function;
    e->clientData = data;
}
void CeSetClientData(ChannelEditorRecord* e, void* data) {
    if (e) e->clientData = data;
}
void* CeGetClientData(ChannelEditorRecord* e) {
    return e ? e->clientData : nullptr;
}
// A callback takes over the whole redraw: it has to call CeDraw itself and swap when swap is set.
// The changed flag goes to the callback alone.
void CeCallExposeCallback(ChannelEditorRecord* e, int swap, int changed) {
    if (!e) return;
    if (e->expose) {
        e->expose(e, swap, changed);
        return;
    }
    CeDraw(e);
    if (swap) swapbuffers();
}
void CeSetValueUpdateCallback(ChannelEditorRecord* e, CeValueUpdateCallback function) {
    if (e) e->valueUpdate = function;
}
void CeCallValueUpdateCallback(ChannelEditorRecord* e) {
    if (e && e->valueUpdate) e->valueUpdate(e);
}

void CeDraw(ChannelEditorRecord* e) {
    if (!e) return;
    if (e->pref[CE_PREF_HIERARCHY]) {
        CcViewport(e->whole);
        CcOrtho(e->whole);
        const ChCanvasRecord* w = e->whole;
        glColor3ub(120, 120, 120);
        // The grey covers the whole canvas, not just the panel, so the panel has to be drawn
        // before the view that goes on top of it.
        glRectf(w->left, w->bottom, w->right, w->top);
        ChHierarchyDraw(e->topLevel, e->font, static_cast<int>(w->left) + 10,
                        w->y2 - e->trackTop - 8, e->rowHeight, e->indent);
        ScrollBar(e);
    }
    if (!e->view) {
        CcViewport(e->track);
        CcDraw(e->track, e->font);
        CeDrawFrameCursor(e, e->track, 0);
        ChTrackDraw(e->topLevel, e->track, e->font, e->whole->y2 - e->trackTop, e->rowHeight);
        return;
    }
    CcViewport(e->spline);
    CcDraw(e->spline, e->font);
    CeDrawFrameCursor(e, e->spline, 0);
    // The shadow is an extra pass over the same curves with the window moved by one pixel each
    // way. It comes before the normal pass, so the real curves lie on top.
    if (e->pref[CE_PREF_SHADOW]) {
        float dx, dy;
        CcScreenToWorldDistance(e->spline, -1, 1, &dx, &dy);
        CcOffsetOrtho(e->spline, dx, dy);
        CcOrtho(e->spline);
        ChDisplaySetShadowMode(1);
        CeDrawCurves(e, 0);
        // The mode is not tied to an editor, so it has to be switched off before anything else is
        // drawn.
        ChDisplaySetShadowMode(0);
        // Moves the window back by the same amounts; otherwise the view would creep by a pixel
        // with each redraw.
        CcOffsetOrtho(e->spline, -dx, -dy);
        CcOrtho(e->spline);
    }
    CeDrawCurves(e, 0);
}

void CeFrameCanvas(ChannelEditorRecord* e, int selectedOnly) {
    if (!e) return;
    float first, last;
    if (!e->view) {
        ChCanvasRecord* t = e->track;
        if (ChFrameRange(e->topLevel, &first, &last, selectedOnly, 0)) {
            float span = last - first;
            // A single key has no span, so the present width stands in. A key at 50 in a window
            // 100 wide is framed from 30 to 90; keys at 0 and 100 give -20 to 140.
            if (span < 2) span = t->right - t->left;
            CcSetOrthoLeftRight(t, first - 0.2f * span, last + 0.4f * span);
        } else if (!framedEmptyTrack) {
            framedEmptyTrack = true;
            CcSetOrthoLeftRight(t, -10, 110);
        }
        return;
    }
    ChCanvasRecord* s = e->spline;
    float low, high;
    // Both ranges are needed, and each margin is a fifth of its own span: values 0 to 10 are shown
    // from -2 to 12. A span under 2 borrows the present width or height.
    if (ChFrameRange(e->topLevel, &first, &last, selectedOnly, 1) &&
        ChValueRange(e->topLevel, &low, &high, selectedOnly, 1)) {
        float fs = last - first, vs = high - low;
        if (fs < 2) fs = s->right - s->left;
        if (vs < 2) vs = s->top - s->bottom;
        CcSetOrtho(s, first - 0.2f * fs, last + 0.2f * fs, low - 0.2f * vs, high + 0.2f * vs);
    } else if (!framedEmptySpline) {
        framedEmptySpline = true;
        CcSetOrtho(s, -10, 110, -50, 50);
    }
}

// Has to run before the edit it protects. There is a single backup, so each call discards the one
// before, and the private callback tells owners to save what they keep themselves.
void CeBackupChannel(ChannelEditorRecord* e) {
    if (!e) return;
    ChDispose(&e->backup);
    e->backup = ChCopy(e->root);
    ChCallPrivateCallback(e->root, CH_REASON_BACKUP, -1, e->frame);
}

void CeChannelUndo(ChannelEditorRecord* e) {
    if (!e) return;
    if (e->backup) {
        // Backup and tree change places, with this copy holding the present state meanwhile, so a
        // second undo brings the edit back. Contents are copied into the root rather than the root
        // being replaced, so e->root stays the same channel.
        Channel* copy = ChCopy(e->root);
        ChCopyInnars(e->backup, e->root);
        ChCopyInnars(copy, e->backup);
        ChDispose(&copy);
    }
    // Sent even without a backup, since owners may have state of their own to restore.
    ChCallPrivateCallback(e->root, CH_REASON_UNDO, -1, e->frame);
    ChCallUpdateCallback(e->root, e->frame);
}

void CeUndoChannel(ChannelEditorRecord* e) {
    if (!e) return;
    CeChannelUndo(e);
    Redraw(e, 1);
}

// Also takes a backup, so after copying, undo goes back to the state at the copy and not to the
// one before the last edit.
void CeCopyChannel(ChannelEditorRecord* e) {
    if (!e || !e->current) return;
    CeBackupChannel(e);
    ChDispose(&clipboard);
    clipboard = ChCopy(e->current);
}

int CePasteChannel(ChannelEditorRecord* e) {
    if (!e || !clipboard || !e->current) return 0;
    CeBackupChannel(e);
    // Cleared only after the backup, so undo can bring the old keys back.
    ChClear(e->current);
    std::vector<Channel*> from, to;
    Leaves(clipboard, from);
    Leaves(e->current, to);
    // Leaves are paired by position, not by name, up to the shorter list: three copied leaves
    // pasted onto two use the first two, and spare target leaves stay as ChClear left them.
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
        ChCopyKeys(from[i], to[i], 0);
        to[i]->interpolation = from[i]->interpolation;
        to[i]->extrapolation = from[i]->extrapolation;
        to[i]->value = from[i]->value;
        // Marks the leaf as wholly changed, since its fields were written directly.
        to[i]->changeBits = ~0;
        to[i]->keysChanged = 1;
    }
    // Callbacks wait until all leaves are filled, so that they do not see a half-pasted channel.
    ChCallPrivateCallback(e->current, CH_REASON_ADDED, -1, e->frame);
    ChCallUpdateCallback(e->current, e->frame);
    Redraw(e, 1);
    return 1;
}

// Neither backs up nor redraws; the caller does that if wanted, as CeSelectedChannelAddKey does
// around its own loop.
void CeChannelSetKey(ChannelEditorRecord* e, Channel* channel) {
    if (!e || !channel || ChIsGroup(channel)) return;
    KeyRequest(channel, e->frame);
}

void CeSelectedChannelAddKey(ChannelEditorRecord* e) {
    if (!e) return;
    CeBackupChannel(e);
    for (Channel* c : SelectedLeaves(e->root))
        KeyRequest(c, e->frame);
    Redraw(e, 1);
}

void CeSelectedChannelRemoveKey(ChannelEditorRecord* e) {
    if (!e) return;
    auto leaves = SelectedLeaves(e->root);
    bool any = false;
    for (Channel* c : leaves)
        any = any || ChGetKeyFromFrame(c, e->frame);
    // Checked before the backup, so a request that finds no key at this frame does not throw away
    // the user's last undo.
    if (!any) return;
    CeBackupChannel(e);
    for (Channel* c : leaves) {
        // Leaves without a key at this frame are passed over, so their owners are not told of a
        // removal that did not happen.
        if (!ChRemoveKey(c, e->frame)) continue;
        ChCallPrivateCallback(c, CH_REASON_REMOVED, -1, e->frame);
        ChCallUpdateCallback(c, e->frame);
    }
    Redraw(e, 1);
}

void CeSelectedChannelReset(ChannelEditorRecord* e) {
    if (!e) return;
    auto leaves = SelectedLeaves(e->root);
    if (leaves.empty()) return;
    CeBackupChannel(e);
    for (Channel* c : leaves) {
        ChReset(c);
        ChCallPrivateCallback(c, CH_REASON_RESET, -1, e->frame);
        ChCallUpdateCallback(c, e->frame);
    }
    Redraw(e, 1);
}

// Works on the given channel whether or not it is selected, and leaves redrawing to the caller;
// CeResetChannel adds the redraw.
void CeChannelReset(ChannelEditorRecord* e, Channel* channel) {
    if (!e || !channel) return;
    CeBackupChannel(e);
    ChReset(channel);
    ChCallPrivateCallback(channel, CH_REASON_RESET, -1, e->frame);
    ChCallUpdateCallback(channel, e->frame);
}

void CeResetChannel(ChannelEditorRecord* e, Channel* channel) {
    if (!e || !channel) return;
    CeChannelReset(e, channel);
    Redraw(e, 1);
}

// Keyed leaves of the top-level tree, in order, for stepping from channel to channel.
static bool Navigable(const Channel* c, const Channel* given) {
    // The given channel is refused so that a search coming full circle ends in null rather than at
    // its start.
    return c != given && !ChIsGroup(c) && ChGetSize(c) > 0 && !ChIsCollapsed(c) && !ChIsHidden(c);
}

Channel* CeGetNextChannel(ChannelEditorRecord* e, Channel* channel) {
    if (!e || !channel) return nullptr;
    std::vector<Channel*> order;
    int depth = 0;
    for (Channel* c = e->topLevel; c; c = ChGetNext(e->topLevel, c, &depth))
        order.push_back(c);
    size_t at = 0;
    while (at < order.size() && order[at] != channel)
        ++at;
    for (size_t k = 1; k <= order.size(); ++k) {
        // Wraps past the end: from index 2 of three it tries 0, then 1, then 2 itself. With no
        // channels the loop does not run, so there is no division by zero.
        Channel* c = order[(at + k) % order.size()];
        if (Navigable(c, channel)) return c;
    }
    return nullptr;
}

Channel* CeGetPreviousChannel(ChannelEditorRecord* e, Channel* channel) {
    if (!e || !channel) return nullptr;
    int depth = 0;
    // Looks for the channel whose next one is the given channel, so both directions follow the
    // same order and wrap alike. A given channel that has no keys or is hidden is nobody's next,
    // and the answer is null.
    for (Channel* c = e->topLevel; c; c = ChGetNext(e->topLevel, c, &depth))
        if (Navigable(c, channel) && CeGetNextChannel(e, c) == channel) return c;
    return nullptr;
}
