// What the channel editor's pointer handlers share: the picks by GL selection, the drag loop,
// the empty-press pan, pan, zoom and the rubber band, the automatic scrolling of a drag, and the
// labels shown while a key or tangent is dragged. Used by interact.cpp and keymodes.cpp (and
// their tests); pages call CeHandlePointerPress only.
#pragma once

#include "chanedit/editor.h"

#include <chrono>
#include <string>
#include <thread>

struct ChCanvasRecord;

// Shared with the drawing (editor.cpp): the curves of the spline view, drawn for the screen or
// under selection names; the current-frame cursor (the pick's is wider and has no line); the
// flag that draws the cursor white while it is dragged; the rows the panel shows.
void CeDrawCurves(ChannelEditorRecord* editor, int picking);
void CeDrawFrameCursor(ChannelEditorRecord* editor, const ChCanvasRecord* canvas, int picking);
void CeSetCursorDrag(int flag);
int CeShownRowCount(ChannelEditorRecord* editor);

// Gives every node of the root tree its pick number, depth first from 0 for the root; and finds
// the first node with a number.
void CeNumberChannels(ChannelEditorRecord* editor);
Channel* CeChannelFromPickNumber(ChannelEditorRecord* editor, unsigned number);

// The picks at a window pixel: on success the hit channel is the only one selected (with its
// subtree) and current, and the pick kind and current key are set. 0 when nothing was hit.
int CeSplinePick(ChannelEditorRecord* editor, int x, int y);
int CeTrackPick(ChannelEditorRecord* editor, int x, int y);

// View gestures, each running until release.
void CePan(ChannelEditorRecord* editor);
void CeEmptyPressPan(ChannelEditorRecord* editor); // pans when the preference asks for it
void CeZoom(ChannelEditorRecord* editor);
// A box dragged from the press: 1 with box = left, bottom, right, top in world units, or 0 when
// it is 1 world unit wide or less.
int CeRubberBand(ChannelEditorRecord* editor, float box[4]);
void CeBoxZoom(ChannelEditorRecord* editor);
void CeSelect(ChannelEditorRecord* editor, int x, int y);

// Automatic scrolling at one step of a drag (counter starts at CE_SCROLL_START for each drag):
// the canvas's window follows a pointer that stays within 5 % of its edge, at most once every
// fifth step. The editor variant does nothing unless its preference asks for scrolling.
constexpr int CE_SCROLL_START = 4;
void CeScrollCanvas(ChCanvasRecord* canvas, float x, float y, int* counter, int bothAxes);
void CeAutoScroll(ChannelEditorRecord* editor, ChCanvasRecord* canvas, float x, float y,
                  int* counter, int bothAxes);

// The labels of a dragged key and tangent (drawn in the spline canvas, then the buffers are
// swapped), and their texts.
std::string CeKeyLabelText(const ChannelEditorRecord* editor);
std::string CeSlopeLabelText(const ChannelEditorRecord* editor, int left);
void CeDrawKeyLabel(ChannelEditorRecord* editor);
void CeDrawSlopeLabel(ChannelEditorRecord* editor, int left);

// The key-editing modes (keymodes.cpp): the spline view's modes that change keys (select, pan,
// zoom and box zoom are the press's own) and the track view's pick and edit.
void CeSplineEditMode(ChannelEditorRecord* editor, int mode, int x, int y);
void CeTrackEdit(ChannelEditorRecord* editor, int x, int y);

// Whether either Alt or either Ctrl key is held.
int CeAltHeld();
int CeCtrlHeld();

// A poll at which the pointer did not move waits a little: the drags act only on movements, and
// a loop that spins on the X server costs the whole machine.
inline void CeIdlePoll() {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

// The drag loop of the handlers: until the pointer is released, step(x, y, moved) with the
// pointer's world position on the current canvas at every poll.
template <typename Step>
void CeDragLoop(ChannelEditorRecord* editor, Step step) {
    while (CeGetPointerDown(editor)) {
        float x, y;
        int moved = CeGetPointerWorld(editor, &x, &y);
        step(x, y, moved);
        if (!moved) CeIdlePoll();
    }
}
