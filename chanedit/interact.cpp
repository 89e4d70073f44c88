// The channel editor's pointer interaction: a press goes to the hierarchy panel, then to the
// current-frame cursor, then to the edit mode of the current view; the picks by GL selection,
// select, pan, zoom, box zoom, the automatic scrolling and the drag labels (see interact.h).
#include "chanedit/interact.h"

#include "chanedit/canvas.h"
#include "chanedit/chdisplay.h"
#include "channel/channel.h"
#include "display/kqgl.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPickSize = 7;
// Pixels from the pointer that a drawn item can reach the pick from: a tangent handle lies 40
// pixels from its key and is 3 pixels wide.
constexpr int kPickReach = 50;
constexpr size_t kSelectWords = 512;
// A pick over thousands of overlapping keys overflows the selection buffer; it is run again
// with a larger one, since the last hit record decides and an overflow loses it.
constexpr size_t kMaxSelectWords = size_t(1) << 20;

void RedrawAfterInteraction(ChannelEditorRecord* e, int changed) {
    CeCallExposeCallback(e, 1, changed);
}

void WaitRelease(ChannelEditorRecord* e) {
    while (CeGetPointerDown(e))
        CeIdlePoll();
}

bool Empty(const ChCanvasRecord* c) {
    return c->x2 <= c->x1 || c->y2 <= c->y1 || c->left == c->right || c->bottom == c->top;
}

// Draws in GL selection mode over a pick region about window pixel (x, y) on the canvas and
// returns the names of the last hit record (empty without a hit, or on an empty canvas).
template <typename Draw>
std::vector<GLuint> LastHit(const ChCanvasRecord* c, int x, int y, Draw draw) {
    if (Empty(c)) return {};
    std::vector<GLuint> buffer(kSelectWords);
    for (;;) {
        CcBeginPick(c, x, y, kPickSize, buffer.data(), static_cast<int>(buffer.size()));
        draw();
        GLint hits = glRenderMode(GL_RENDER);
        if (hits < 0) {
            if (buffer.size() >= kMaxSelectWords) return {};
            buffer.resize(buffer.size() * 4);
            continue;
        }
        std::vector<GLuint> last;
        size_t at = 0;
        for (GLint h = 0; h < hits && at < buffer.size(); ++h) {
            size_t count = buffer[at];
            if (at + 3 + count > buffer.size()) break;
            last.assign(buffer.begin() + static_cast<long>(at + 3),
                        buffer.begin() + static_cast<long>(at + 3 + count));
            at += 3 + count;
        }
        return last;
    }
}

// Hit: the pick's channel becomes the only selected one (with its subtree) and the current one.
int Picked(ChannelEditorRecord* e, unsigned number) {
    Channel* c = CeChannelFromPickNumber(e, number);
    if (!c) return 0;
    ChSetSelected(e->root, 0);
    ChSetSelected(c, 1);
    e->current = c;
    return 1;
}

// The panel's rows and the track rows move together; they never scroll above the first row.
void MoveRows(ChannelEditorRecord* e, float dy) {
    CcOffsetOrtho(e->whole, 0, dy);
    CcOffsetOrtho(e->track, 0, dy);
    if (e->track->top > static_cast<float>(e->whole->y2)) CeResetTrackCanvas(e);
}

// A drag in window pixels: until release, step(x, y) at each movement of the pointer.
template <typename Step>
void PixelDrag(ChannelEditorRecord* e, Step step) {
    while (CeGetPointerDown(e)) {
        int x, y;
        if (CeGetPointer(e, &x, &y))
            step(x, y);
        else
            CeIdlePoll();
    }
}

// Drags the rows: at each movement by the pointer's vertical movement times the factor.
void DragRows(ChannelEditorRecord* e, int startY, float factor) {
    int previous = startY;
    PixelDrag(e, [&](int, int y) {
        MoveRows(e, factor * static_cast<float>(y - previous));
        previous = y;
        RedrawAfterInteraction(e, 0);
    });
}

bool HierarchyPress(ChannelEditorRecord* e, int px, int py) {
    ChCanvasRecord* w = e->whole;
    CcViewport(w);
    CcOrtho(w);
    if (!e->pref[CE_PREF_HIERARCHY]) return false;
    float content = static_cast<float>(e->rowHeight) * static_cast<float>(CeShownRowCount(e));
    float r = w->left + static_cast<float>(e->panelWidth) - 1;
    float fx = static_cast<float>(px);
    bool inRows = py >= w->y1 && py <= w->y2;
    if (w->top - w->bottom < content && fx >= r - 10 && fx <= r && inRows) {
        // The bar stands for the whole content: one pixel of it is that many pixels of rows.
        int height = w->y2 - w->y1 + 1;
        int ratio = std::max(1, static_cast<int>(content) / std::max(height, 1));
        DragRows(e, py, static_cast<float>(ratio));
        return true;
    }
    int part = -1;
    Channel* hit =
        ChHierarchyPicking(e->topLevel, w, static_cast<int>(w->left) + 10, w->y2 - e->trackTop - 8,
                           px, py, e->rowHeight, e->indent, e->font, &part);
    if (hit) {
        if (ChIsGroup(hit) && part == 1) {
            ChToggleCollapsed(hit);
            RedrawAfterInteraction(e, 1);
            return true;
        }
        ChSetSelected(e->root, 0);
        ChSetSelected(hit, 1);
        e->current = hit;
        RedrawAfterInteraction(e, 1);
        if (!ChIsGroup(hit) && part == 2) CeCallValueUpdateCallback(e);
        return true;
    }
    if (px >= w->x1 && px <= w->x1 + e->panelWidth && inRows) {
        DragRows(e, py, -1); // the rows follow the pointer
        return true;
    }
    return false;
}

bool CursorPress(ChannelEditorRecord* e, int px, int py) {
    if (e->pref[CE_PREF_CURSOR_HANDLE] != 1) return false;
    ChCanvasRecord* c = CeGetCurrentCanvas(e);
    if (LastHit(c, px, py, [&] { CeDrawFrameCursor(e, c, 1); }).empty()) return false;
    CeSetCursorDrag(1);
    int counter = CE_SCROLL_START;
    CeDragLoop(e, [&](float x, float y, int moved) {
        if (!moved) return;
        CcSnapPoint(c, &x, &y);
        e->frame = std::clamp(x, std::min(e->frameMin, e->frameMax), e->frameMax);
        CeAutoScroll(e, c, x, y, &counter, 0);
        ChCallUpdateCallback(e->root, e->frame);
        RedrawAfterInteraction(e, 1);
    });
    CeSetCursorDrag(0);
    RedrawAfterInteraction(e, 1);
    return true;
}

// Keeps a corner within what a short rectangle can hold.
int Corner(float v) {
    return static_cast<int>(std::clamp(v, -32768.0f, 32767.0f));
}

void DrawLabel(ChannelEditorRecord* e, const std::string& text, float frame, float value, int dx) {
    ChCanvasRecord* s = e->spline;
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    CcViewport(s);
    CcOrtho(s);
    glColor3ub(0, 0, 0);
    float wx, wy;
    CcScreenToWorldDistance(s, dx, 12, &wx, &wy);
    kqPrintStringAt(e->font, text.c_str(), frame + wx, value + wy);
    glPopAttrib();
}

} // namespace

void CeNumberChannels(ChannelEditorRecord* e) {
    if (!e) return;
    int depth = 0;
    unsigned n = 0;
    for (Channel* c = e->root; c; c = ChGetNext(e->root, c, &depth))
        c->pickNumber = static_cast<int16_t>(static_cast<uint16_t>(n++));
}

Channel* CeChannelFromPickNumber(ChannelEditorRecord* e, unsigned number) {
    if (!e) return nullptr;
    int depth = 0;
    for (Channel* c = e->root; c; c = ChGetNext(e->root, c, &depth))
        if (static_cast<uint16_t>(c->pickNumber) == number) return c;
    return nullptr;
}

int CeSplinePick(ChannelEditorRecord* e, int x, int y) {
    if (!e) return 0;
    CeNumberChannels(e);
    e->pickKind = CE_PICK_NOTHING;
    e->currentKey = -1;
    // Only what lies near the pointer can be hit: the curves are drawn on a strip of the canvas
    // about it (the same pixels to world units, wide enough for the key boxes and the tangent
    // handles 40 pixels from their keys), so a press over a long channel set stays quick.
    ChCanvasRecord* whole = e->spline;
    ChCanvasRecord strip = *whole;
    strip.x1 = std::max(whole->x1, x - kPickReach);
    strip.x2 = std::min(whole->x2, x + kPickReach);
    float unused;
    CcScreenToWorld(whole, strip.x1, whole->y1, &strip.left, &unused);
    CcScreenToWorld(whole, strip.x2, whole->y1, &strip.right, &unused);
    e->spline = &strip;
    auto names = LastHit(&strip, x, y, [&] { CeDrawCurves(e, 1); });
    e->spline = whole;
    if (names.size() < 2) return 0;
    GLuint n = names.back();
    int kind, key = -1;
    if (n < CH_PICK_KEY) {
        kind = CE_PICK_CURVE;
    } else if (n < CH_PICK_RIGHT_HANDLE) {
        kind = CE_PICK_KEY;
        key = static_cast<int>(n - CH_PICK_KEY);
    } else if (n % 2) {
        kind = CE_PICK_LEFT_TANGENT;
        key = static_cast<int>((n - CH_PICK_LEFT_HANDLE) / 2);
    } else {
        kind = CE_PICK_RIGHT_TANGENT;
        key = static_cast<int>((n - CH_PICK_RIGHT_HANDLE) / 2);
    }
    e->pickKind = kind;
    e->currentKey = key;
    return Picked(e, names.front());
}

int CeTrackPick(ChannelEditorRecord* e, int x, int y) {
    if (!e) return 0;
    CeNumberChannels(e);
    e->pickKind = CE_PICK_NOTHING;
    auto names = LastHit(e->track, x, y, [&] {
        ChTrackDraw(e->topLevel, e->track, e->font, e->whole->y2 - e->trackTop, e->rowHeight);
    });
    if (names.empty()) return 0;
    // A row's own drawing carries its pick number alone; its handles push one name above it.
    // (Telling them apart by depth keeps rows numbered 1000 and on from passing for handles.)
    int kind = CE_PICK_CURVE;
    if (names.size() >= 2) {
        GLuint n = names.back();
        kind = n == CH_PICK_TRACK_LEFT     ? CE_PICK_TRACK_LEFT
               : n == CH_PICK_TRACK_CENTRE ? CE_PICK_TRACK_CENTRE
               : n == CH_PICK_TRACK_RIGHT  ? CE_PICK_TRACK_RIGHT
                                           : CE_PICK_CURVE;
    }
    e->pickKind = kind;
    return Picked(e, names.front());
}

void CePan(ChannelEditorRecord* e) {
    if (!e) return;
    ChCanvasRecord* c = CeGetCurrentCanvas(e);
    int px, py;
    CeGetPointer(e, &px, &py);
    PixelDrag(e, [&](int x, int y) {
        float dx, dy;
        CcScreenToWorldDistance(c, px - x, py - y, &dx, &dy);
        CcOffsetOrtho(c, dx, dy);
        if (!e->view) {
            CcOffsetOrtho(e->whole, 0, dy);
            if (c->top > static_cast<float>(c->y2)) CeResetTrackCanvas(e);
        }
        px = x;
        py = y;
        RedrawAfterInteraction(e, 0);
    });
}

void CeEmptyPressPan(ChannelEditorRecord* e) {
    if (e && e->pref[CE_PREF_PAN_ON_MISS] == 1) CePan(e);
}

void CeZoom(ChannelEditorRecord* e) {
    if (!e) return;
    ChCanvasRecord* c = CeGetCurrentCanvas(e);
    float left = c->left, right = c->right, bottom = c->bottom, top = c->top;
    if (right == left || top == bottom) return; // nothing to scale by
    float px = 0, py = 0;
    CeGetPointerWorld(e, &px, &py);
    PixelDrag(e, [&](int sx, int sy) {
        CcSetOrtho(c, left, right, bottom, top);
        float x, y;
        CcScreenToWorld(c, sx, sy, &x, &y);
        float fx = std::max(0.001f, 1 - (x - px) / (right - left));
        float fy = std::max(0.001f, 1 - (y - py) / (top - bottom));
        CcOffsetOrtho(c, -px, -py);
        if (!e->view)
            CcScaleOrtho(c, fx, 1);
        else if (e->pref[CE_PREF_UNIFORM_ZOOM] == 1)
            CcScaleOrtho(c, fx, fx);
        else
            CcScaleOrtho(c, fx, fy);
        CcOffsetOrtho(c, px, py);
        RedrawAfterInteraction(e, 0);
    });
}

int CeRubberBand(ChannelEditorRecord* e, float box[4]) {
    if (!e) return 0;
    ChCanvasRecord* c = CeGetCurrentCanvas(e);
    float x0, y0, x1, y1;
    CeGetPointerWorld(e, &x0, &y0);
    x1 = x0;
    y1 = y0;
    CeDragLoop(e, [&](float x, float y, int moved) {
        if (!moved) return;
        x1 = x;
        y1 = y;
        CeCallExposeCallback(e, 0, 0);
        CcViewport(c);
        CcOrtho(c);
        glColor3ub(255, 255, 255);
        kqOutRects(Corner(x0), Corner(y0), Corner(x1), Corner(y1));
        swapbuffers();
    });
    if (std::fabs(x1 - x0) <= 1) return 0;
    box[0] = std::min(x0, x1);
    box[1] = std::min(y0, y1);
    box[2] = std::max(x0, x1);
    box[3] = std::max(y0, y1);
    return 1;
}

void CeBoxZoom(ChannelEditorRecord* e) {
    float box[4];
    if (!CeRubberBand(e, box)) return;
    if (e->view)
        CcSetOrtho(e->spline, box[0], box[2], box[1], box[3]);
    else
        CcSetOrthoLeftRight(e->track, box[0], box[2]);
    RedrawAfterInteraction(e, 0);
}

void CeSelect(ChannelEditorRecord* e, int x, int y) {
    if (!e) return;
    if (!e->view) {
        if (!CeTrackPick(e, x, y)) {
            CeEmptyPressPan(e);
            return;
        }
        ChCallUpdateCallback(e->current, e->frame);
        RedrawAfterInteraction(e, 0);
        return;
    }
    if (!CeSplinePick(e, x, y)) {
        CeEmptyPressPan(e);
        return;
    }
    int kind = e->pickKind;
    bool onKey = kind >= CE_PICK_KEY && kind <= CE_PICK_RIGHT_TANGENT;
    if (onKey) ChSetLastModifiedKey(e->current, e->currentKey);
    ChCallUpdateCallback(e->current, e->frame);
    if (!onKey || !e->pref[CE_PREF_DRAG_LABELS]) {
        RedrawAfterInteraction(e, 0);
        return;
    }
    CeCallExposeCallback(e, 0, 0);
    if (kind == CE_PICK_KEY)
        CeDrawKeyLabel(e);
    else
        CeDrawSlopeLabel(e, kind == CE_PICK_LEFT_TANGENT);
    WaitRelease(e);
}

void CeScrollCanvas(ChCanvasRecord* c, float x, float y, int* counter, int bothAxes) {
    if (!c || !counter) return;
    // Margins round halves to the even neighbour (the default rounding mode).
    float mx = std::nearbyint(std::fabs(c->right - c->left) * 0.05f);
    float my = std::nearbyint(std::fabs(c->top - c->bottom) * 0.05f);
    if (mx == 0 && (!bothAxes || my == 0)) return;
    bool grown = false;
    auto axis = [&](float pos, float margin, bool horizontal) {
        float lo = horizontal ? c->left : c->bottom, hi = horizontal ? c->right : c->top;
        float shift;
        if (pos < lo + margin)
            shift = pos - margin - lo;
        else if (pos > hi - margin)
            shift = pos + margin - hi;
        else
            return;
        if (*counter >= CE_SCROLL_START) {
            horizontal ? CcOffsetOrtho(c, shift, 0) : CcOffsetOrtho(c, 0, shift);
            *counter = 0;
        } else if (!grown) {
            ++*counter;
            grown = true;
        }
    };
    axis(x, mx, true);
    if (bothAxes) axis(y, my, false);
}

void CeAutoScroll(ChannelEditorRecord* e, ChCanvasRecord* canvas, float x, float y, int* counter,
                  int bothAxes) {
    if (e && e->pref[CE_PREF_AUTO_SCROLL] == 1) CeScrollCanvas(canvas, x, y, counter, bothAxes);
}

std::string CeKeyLabelText(const ChannelEditorRecord* e) {
    if (!e) return "";
    const ChannelKeyRecord* k = ChGetKeyFromIndex(e->current, e->currentKey);
    if (!k) return "";
    char text[96];
    switch (e->pref[CE_PREF_DRAG_LABELS]) {
    case 1:
        snprintf(text, sizeof text, "(%g, %.2f)", k->frame, k->value);
        break;
    case 2:
        snprintf(text, sizeof text, "(%g)", k->frame);
        break;
    case 3:
        snprintf(text, sizeof text, "(%.2f)", k->value);
        break;
    default:
        return "";
    }
    return text;
}

std::string CeSlopeLabelText(const ChannelEditorRecord* e, int left) {
    if (!e || e->pref[CE_PREF_DRAG_LABELS] != 1) return "";
    const ChannelKeyRecord* k = ChGetKeyFromIndex(e->current, e->currentKey);
    if (!k) return "";
    char text[64];
    snprintf(text, sizeof text, "(%.2f)", left ? k->leftSlope : k->rightSlope);
    return text;
}

void CeDrawKeyLabel(ChannelEditorRecord* e) {
    if (!e) return;
    std::string text = CeKeyLabelText(e);
    const ChannelKeyRecord* k = ChGetKeyFromIndex(e->current, e->currentKey);
    if (k && !text.empty())
        DrawLabel(e, text, k->frame, k->value,
                  e->font ? -kqGetStrWidth(e->font, text.c_str()) / 2 : -10);
    swapbuffers();
}

void CeDrawSlopeLabel(ChannelEditorRecord* e, int left) {
    if (!e) return;
    std::string text = CeSlopeLabelText(e, left);
    const ChannelKeyRecord* k = ChGetKeyFromIndex(e->current, e->currentKey);
    if (k && !text.empty())
        DrawLabel(e, text, k->frame, k->value,
                  !left && e->font ? -kqGetStrWidth(e->font, text.c_str()) : 0);
    swapbuffers();
}

int CeAltHeld() {
    return getbutton(143) || getbutton(144);
}

int CeCtrlHeld() {
    return getbutton(3) || getbutton(145);
}

void CeHandlePointerPress(ChannelEditorRecord* e) {
    if (!e) return;
    int x, y;
    CeGetPointer(e, &x, &y);
    // Without a rectangle the editor is not on the screen: no press can fall inside it.
    if (e->viewportSet && !HierarchyPress(e, x, y) && !CursorPress(e, x, y)) {
        int mode = e->editModes[0];
        switch (mode) {
        case CE_MODE_SELECT:
            CeSelect(e, x, y);
            break;
        case CE_MODE_PAN:
            CePan(e);
            break;
        case CE_MODE_ZOOM:
            CeZoom(e);
            break;
        case CE_MODE_BOX_ZOOM:
            CeBoxZoom(e);
            break;
        default:
            if (!e->view) {
                if (mode == CE_MODE_EDIT) CeTrackEdit(e, x, y);
            } else if (mode >= CE_MODE_EDIT && mode <= CE_MODE_SKETCH) {
                CeSplineEditMode(e, mode, x, y);
            }
            break;
        }
    }
    // The page's loop sees the press only once, whatever handled it.
    WaitRelease(e);
}
