// The channel editor's edit modes that change keys and channels: in the spline view pick and
// edit (key and tangent drags), add, delete (one key or a box), break slopes, automatic slope,
// move channel, scale frames, scale values, proportional move and sketch; in the track view pick
// and edit with the rows' move and scale handles (see interact.h).
#include "chanedit/canvas.h"
#include "chanedit/interact.h"
#include "channel/channel.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

enum DragLabel { NO_LABEL, KEY_LABEL, LEFT_SLOPE_LABEL, RIGHT_SLOPE_LABEL };

// After each change: the owners hear of it, then the editor is redrawn (with a label, the
// redraw is not swapped; the label swaps).
void Changed(ChannelEditorRecord* e, Channel* c, int reason, int key, DragLabel label) {
    ChCallPrivateCallback(c, reason, key, e->frame);
    ChCallUpdateCallback(c, e->frame);
    if (label == NO_LABEL) {
        CeCallExposeCallback(e, 1, 1);
        return;
    }
    CeCallExposeCallback(e, 0, 1);
    if (label == KEY_LABEL)
        CeDrawKeyLabel(e);
    else
        CeDrawSlopeLabel(e, label == LEFT_SLOPE_LABEL);
}

DragLabel KeyLabel(const ChannelEditorRecord* e) {
    return e->pref[CE_PREF_DRAG_LABELS] ? KEY_LABEL : NO_LABEL;
}

Channel* CurrentLeaf(ChannelEditorRecord* e) {
    return e->current && !ChIsGroup(e->current) ? e->current : nullptr;
}

void SnappedPointer(ChannelEditorRecord* e, float* x, float* y) {
    CeGetPointerWorld(e, x, y);
    CcSnapPoint(CeGetCurrentCanvas(e), x, y);
}

// The key follows the pointer at every poll, at least once (a press released at once still
// moves it); the grab offset is not kept.
void KeyDrag(ChannelEditorRecord* e) {
    Channel* leaf = CurrentLeaf(e);
    if (!leaf) return;
    int key = e->currentKey;
    ChSetLastModifiedKey(leaf, key);
    int counter = CE_SCROLL_START;
    do {
        float x, y;
        SnappedPointer(e, &x, &y);
        ChMoveKey(leaf, key, x, y);
        CeAutoScroll(e, e->spline, x, y, &counter, 1);
        Changed(e, leaf, CH_REASON_MOVED, key, KeyLabel(e));
    } while (CeGetPointerDown(e));
    CeCallExposeCallback(e, 1, 1);
}

void TangentDrag(ChannelEditorRecord* e, bool left) {
    Channel* leaf = CurrentLeaf(e);
    if (!leaf) return;
    int key = e->currentKey;
    ChSetLastModifiedKey(leaf, key);
    DragLabel label = e->pref[CE_PREF_DRAG_LABELS] == 1
                          ? (left ? LEFT_SLOPE_LABEL : RIGHT_SLOPE_LABEL)
                          : NO_LABEL;
    CeDragLoop(e, [&](float x, float y, int moved) {
        ChannelKeyRecord* k = ChGetKeyFromIndex(leaf, key);
        if (!moved || !k) return;
        if (left) {
            ChKeySetAutoLeftVel(k, 0);
            CeAltHeld() ? ChKeySetLeftVel(k, 0) : ChKeySetLeftVelFromPoint(k, x, y);
        } else {
            ChKeySetAutoRightVel(k, 0);
            CeAltHeld() ? ChKeySetRightVel(k, 0) : ChKeySetRightVelFromPoint(k, x, y);
        }
        leaf->keysChanged = 1;
        Changed(e, leaf, CH_REASON_SLOPE, key, label);
    });
    CeCallExposeCallback(e, 1, 0);
}

// The pick of a press that edits: a miss pans (when the preference asks); a hit on a curve or a
// track row only selects it. The kind hit when there is more to do, else 0.
int EditPick(ChannelEditorRecord* e, int (*pick)(ChannelEditorRecord*, int, int), int x, int y) {
    if (!pick(e, x, y)) {
        CeEmptyPressPan(e);
        return 0;
    }
    if (e->pickKind != CE_PICK_CURVE) return e->pickKind;
    ChCallUpdateCallback(e->current, e->frame);
    CeCallExposeCallback(e, 1, 0);
    return 0;
}

void PickAndEdit(ChannelEditorRecord* e, int x, int y) {
    switch (EditPick(e, CeSplinePick, x, y)) {
    case CE_PICK_KEY:
        KeyDrag(e);
        break;
    case CE_PICK_LEFT_TANGENT:
        TangentDrag(e, true);
        break;
    case CE_PICK_RIGHT_TANGENT:
        TangentDrag(e, false);
        break;
    }
}

void AddKey(ChannelEditorRecord* e, int, int) {
    Channel* leaf = CurrentLeaf(e);
    if (!leaf) return;
    float x, y;
    SnappedPointer(e, &x, &y);
    if (!ChKey(leaf, x, 0)) return; // a key lies there already
    e->currentKey = ChGetLastModifiedKey(leaf);
    ChCallPrivateCallback(leaf, CH_REASON_ADDED, e->currentKey, e->frame);
    KeyDrag(e);
}

std::vector<Channel*> SelectedKeyLeaves(Channel* root) {
    std::vector<Channel*> out;
    int depth = 0;
    for (Channel* c = root; c; c = ChGetNext(root, c, &depth))
        if (!ChIsGroup(c) && c->selected) out.push_back(c);
    return out;
}

// Picks a key (kind 2), or with another kind one of those given; else the empty-press pan.
bool PickKind(ChannelEditorRecord* e, int x, int y, int kind, int other = -1) {
    if (CeSplinePick(e, x, y) && (e->pickKind == kind || e->pickKind == other)) return true;
    CeEmptyPressPan(e);
    return false;
}

void DeleteKeys(ChannelEditorRecord* e, int x, int y) {
    if (CeCtrlHeld()) {
        float box[4];
        if (CeRubberBand(e, box))
            for (Channel* c : SelectedKeyLeaves(e->root))
                ChRemoveKeys(c, box[0], box[1], box[2], box[3], e->frame);
        CeCallExposeCallback(e, 1, 1);
        return;
    }
    if (!PickKind(e, x, y, CE_PICK_KEY)) return;
    Channel* c = e->current;
    int i = e->currentKey;
    const ChannelKeyRecord* k = ChGetKeyFromIndex(c, i);
    if (k && !k->deleteLock && ChRemoveKey(c, k->frame)) {
        ChCallPrivateCallback(c, CH_REASON_REMOVED, i, e->frame);
        ChCallUpdateCallback(c, e->frame);
        e->currentKey = -1;
    }
    CeCallExposeCallback(e, 1, 1);
}

void BreakSlopes(ChannelEditorRecord* e, int x, int y) {
    if (!PickKind(e, x, y, CE_PICK_KEY)) return;
    ChannelKeyRecord* k = ChGetKeyFromIndex(e->current, e->currentKey);
    if (!k) return;
    ChSetLastModifiedKey(e->current, e->currentKey);
    ChKeySetBreakVel(k, !ChKeyGetBreakVel(k));
    e->current->keysChanged = 1;
    Changed(e, e->current, CH_REASON_SLOPE, e->currentKey, NO_LABEL);
}

void AutoSlope(ChannelEditorRecord* e, int x, int y) {
    if (!PickKind(e, x, y, CE_PICK_LEFT_TANGENT, CE_PICK_RIGHT_TANGENT)) return;
    ChannelKeyRecord* k = ChGetKeyFromIndex(e->current, e->currentKey);
    if (!k) return;
    ChSetLastModifiedKey(e->current, e->currentKey);
    if (e->pickKind == CE_PICK_LEFT_TANGENT)
        ChKeySetAutoLeftVel(k, 1);
    else
        ChKeySetAutoRightVel(k, 1);
    e->current->keysChanged = 1;
    Changed(e, e->current, CH_REASON_SLOPE, e->currentKey, NO_LABEL);
}

// Each step starts again from the channel as it was at the press, so locks and clipping act on
// the gesture's whole offset and a drag back to the start leaves every key where it was.
void MoveChannel(ChannelEditorRecord* e, int, int) {
    Channel* c = e->current;
    if (!c) return;
    Channel* copy = ChCopy(c);
    if (!copy) return;
    float x0, y0;
    SnappedPointer(e, &x0, &y0);
    int counter = CE_SCROLL_START;
    CeDragLoop(e, [&](float x, float y, int moved) {
        if (!moved) return;
        CcSnapPoint(e->spline, &x, &y);
        ChCopyInnars(copy, c);
        ChOffset(c, x - x0, y - y0);
        CeAutoScroll(e, e->spline, x, y, &counter, 1);
        Changed(e, c, CH_REASON_MOVED, -1, NO_LABEL);
    });
    CeCallExposeCallback(e, 1, 0);
    ChDispose(&copy);
}

// Scales a channel's frames so that its first (or last) key frame goes to x, about the other
// end; nothing when the two ends coincide.
void ScaleToEnd(Channel* c, bool first, float x) {
    ChUpdateMinMax(c);
    float lo = c->firstKeyFrame, hi = c->lastKeyFrame, span = hi - lo;
    if (span == 0) return;
    if (first)
        ChScaleFrames(c, hi, (span - (x - lo)) / span);
    else
        ChScaleFrames(c, lo, (span + (x - hi)) / span);
}

void ScaleFrames(ChannelEditorRecord* e, int x, int y) {
    if (!PickKind(e, x, y, CE_PICK_KEY)) return;
    Channel* leaf = CurrentLeaf(e);
    if (!leaf) return;
    int n = ChGetSize(leaf);
    bool first = e->currentKey == 0;
    if (!first && e->currentKey != n - 1) return;
    int counter = CE_SCROLL_START;
    CeDragLoop(e, [&](float px, float py, int moved) {
        if (!moved) return;
        CcSnapPoint(e->spline, &px, &py);
        ScaleToEnd(leaf, first, px);
        CeAutoScroll(e, e->spline, px, py, &counter, 0);
        Changed(e, leaf, CH_REASON_MOVED, -1, KeyLabel(e));
    });
    CeCallExposeCallback(e, 1, 0);
}

// Dragging a tenth of the window's height above the pivot doubles every key's distance from
// the pivot value; as far below, it flattens the curve onto the pivot.
void ScaleValues(ChannelEditorRecord* e, int x, int y) {
    if (!PickKind(e, x, y, CE_PICK_KEY)) return;
    Channel* leaf = CurrentLeaf(e);
    if (!leaf || ChGetSize(leaf) < 2) return;
    const ChannelKeyRecord* k = ChGetKeyFromIndex(leaf, e->currentKey);
    if (!k) return;
    Channel* temp = ChAllocate("temp");
    if (!temp) return;
    ChCopyInnars(leaf, temp);
    float pivot = k->value, height = e->spline->top - e->spline->bottom;
    int counter = CE_SCROLL_START;
    CeDragLoop(e, [&](float px, float py, int moved) {
        if (!moved || height == 0) return;
        CcSnapPoint(e->spline, &px, &py);
        ChCopyInnars(temp, leaf);
        ChScaleValues(leaf, pivot, 1 + 10 * (py - pivot) / height);
        CeAutoScroll(e, e->spline, px, py, &counter, 1);
        Changed(e, leaf, CH_REASON_MOVED, -1, NO_LABEL);
    });
    CeCallExposeCallback(e, 1, 0);
    ChDispose(&temp);
}

void ProportionalDrag(ChannelEditorRecord* e) {
    Channel* leaf = CurrentLeaf(e);
    if (!leaf) return;
    int key = e->currentKey;
    ChSetLastModifiedKey(leaf, key);
    float radius = e->brushRadius;
    int start = 1;
    float value = ChKeyGetValue(ChGetKeyFromIndex(leaf, key));
    int counter = CE_SCROLL_START;
    CeDragLoop(e, [&](float x, float y, int moved) {
        if (!moved) return;
        CcSnapPoint(e->spline, &x, &y);
        value = y;
        ChPropMoveKey(leaf, key, value, radius, start, 0);
        start = 0;
        CeAutoScroll(e, e->spline, x, y, &counter, 1);
        Changed(e, leaf, CH_REASON_MOVED, key, KeyLabel(e));
    });
    ChPropMoveKey(leaf, key, value, radius, start, 1);
    CeCallExposeCallback(e, 1, 1);
}

void Proportional(ChannelEditorRecord* e, int x, int y) {
    if (EditPick(e, CeSplinePick, x, y) == CE_PICK_KEY) ProportionalDrag(e);
}

// Sweeping the pen across the keys draws the curve's values: the key under the pointer takes
// its value, and the keys passed over since the last one fall on the line between the two. The
// press is the sweep's first sample, so a sweep starts on the key it is pressed on.
void Sketch(ChannelEditorRecord* e, int, int) {
    Channel* c = e->current;
    if (!c) return;
    int previous = -1;
    int counter = CE_SCROLL_START;
    auto sample = [&](float x, float y) {
        int k = ChFindKey(c, x, 0.5f);
        if (k < 0) return;
        ChSetLastModifiedKey(c, k);
        float sx = x, sy = y;
        CcSnapPoint(e->spline, &sx, &sy);
        ChKeySetValue(ChGetKeyFromIndex(c, k), sy);
        c->keysChanged = 1;
        // (An owner's callback may have taken keys away since the last sample.)
        if (previous != -1 && previous < ChGetSize(c)) {
            ChannelKeyRecord a = c->keys[static_cast<size_t>(previous)];
            ChannelKeyRecord b = c->keys[static_cast<size_t>(k)];
            for (int i = std::min(previous, k) + 1; i < std::max(previous, k); ++i) {
                float f = c->keys[static_cast<size_t>(i)].frame;
                float v = b.frame == a.frame
                              ? b.value
                              : a.value + (f - a.frame) * (b.value - a.value) / (b.frame - a.frame);
                CcSnapPoint(e->spline, &f, &v);
                ChMoveKey(c, i, f, v);
            }
        }
        e->currentKey = ChGetLastModifiedKey(c);
        CeAutoScroll(e, e->spline, sx, sy, &counter, 1);
        Changed(e, c, CH_REASON_MOVED, k, NO_LABEL);
        previous = k;
    };
    float x, y;
    CeGetPointerWorld(e, &x, &y);
    sample(x, y);
    CeDragLoop(e, [&](float px, float py, int moved) {
        if (moved) sample(px, py);
    });
    CeCallExposeCallback(e, 1, 0);
}

// The track rows' handles: the bar's centre follows the pointer, or its dragged end does.
void TrackMove(ChannelEditorRecord* e) {
    Channel* c = e->current;
    int counter = CE_SCROLL_START;
    CeDragLoop(e, [&](float x, float y, int moved) {
        if (!moved) return;
        CcSnapPoint(e->track, &x, &y);
        ChUpdateMinMax(c);
        float centre = (c->firstKeyFrame + c->lastKeyFrame) / 2, unused = 0;
        CcSnapPoint(e->track, &centre, &unused);
        ChOffset(c, x - centre, 0);
        CeAutoScroll(e, e->track, x, y, &counter, 0);
        Changed(e, c, CH_REASON_MOVED, -1, NO_LABEL);
    });
    CeCallExposeCallback(e, 1, 0);
}

void TrackScale(ChannelEditorRecord* e, bool first) {
    Channel* c = e->current;
    int counter = CE_SCROLL_START;
    CeDragLoop(e, [&](float x, float y, int moved) {
        if (!moved) return;
        CcSnapPoint(e->track, &x, &y);
        ScaleToEnd(c, first, x);
        CeAutoScroll(e, e->track, x, y, &counter, 0);
        Changed(e, c, CH_REASON_MOVED, -1, NO_LABEL);
    });
    CeCallExposeCallback(e, 1, 0);
}

} // namespace

void CeSplineEditMode(ChannelEditorRecord* e, int mode, int x, int y) {
    if (!e) return;
    // The modes that may change keys start from a backup, even when the press only selects.
    constexpr unsigned backedUp = 1u << CE_MODE_EDIT | 1u << CE_MODE_ADD_KEY |
                                  1u << CE_MODE_DELETE_KEY | 1u << CE_MODE_MOVE_CHANNEL |
                                  1u << CE_MODE_SCALE_FRAMES | 1u << CE_MODE_SCALE_VALUES |
                                  1u << CE_MODE_PROPORTIONAL | 1u << CE_MODE_SKETCH;
    if (mode >= 0 && mode < 32 && (backedUp >> mode & 1)) CeBackupChannel(e);
    using Mode = void (*)(ChannelEditorRecord*, int x, int y);
    // Indexed by mode; select, pan, zoom and box zoom are the press's own.
    static constexpr Mode modes[] = {
        PickAndEdit, AddKey,      DeleteKeys, nullptr, BreakSlopes, AutoSlope,    MoveChannel,
        ScaleFrames, ScaleValues, nullptr,    nullptr, nullptr,     Proportional, Sketch};
    if (mode >= 0 && mode < static_cast<int>(std::size(modes)) && modes[mode]) modes[mode](e, x, y);
}

void CeTrackEdit(ChannelEditorRecord* e, int x, int y) {
    if (!e) return;
    switch (EditPick(e, CeTrackPick, x, y)) {
    case CE_PICK_TRACK_LEFT:
        CeBackupChannel(e);
        TrackScale(e, true);
        break;
    case CE_PICK_TRACK_CENTRE:
        CeBackupChannel(e);
        TrackMove(e);
        break;
    case CE_PICK_TRACK_RIGHT:
        CeBackupChannel(e);
        TrackScale(e, false);
        break;
    }
}
