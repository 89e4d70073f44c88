// The channel editor every animated page embeds: the page's channel tree shown as curves over
// frames (spline view) or one bar per channel (track view) beside a hierarchy panel, with a
// grid and a current-frame cursor; its settings, layout, drawing, framing, one level of undo, a
// clipboard shared by all editors, keying at the current frame, and what a pointer press does in
// the current edit mode (interact.cpp, keymodes.cpp).
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct Channel;
struct ChCanvasRecord;
struct ChannelEditorRecord;

using CePointerFunction = void (*)(int* x, int* y, int* pressure);
using CeExposeCallback = void (*)(ChannelEditorRecord* editor, int swap, int changed);
using CeValueUpdateCallback = void (*)(ChannelEditorRecord* editor);

// Edit modes: what a press in the editor does (see CeHandlePointerPress).
enum CeEditMode {
    CE_MODE_EDIT = 0,          // pick and edit: select a curve, drag a key or tangent; track rows
    CE_MODE_ADD_KEY = 1,       // add a key and drag it
    CE_MODE_DELETE_KEY = 2,    // delete a key; with Ctrl, the keys in a box
    CE_MODE_SELECT = 3,        // select, with value labels
    CE_MODE_BREAK_SLOPES = 4,  // break or join a key's slopes
    CE_MODE_AUTO_SLOPE = 5,    // make a slope automatic again
    CE_MODE_MOVE_CHANNEL = 6,  // move the current channel
    CE_MODE_SCALE_FRAMES = 7,  // scale frames by the first or last key
    CE_MODE_SCALE_VALUES = 8,  // scale values about a key
    CE_MODE_PAN = 9,           // pan
    CE_MODE_ZOOM = 10,         // zoom about the press point
    CE_MODE_BOX_ZOOM = 11,     // zoom to a box
    CE_MODE_PROPORTIONAL = 12, // proportional key move
    CE_MODE_SKETCH = 13,       // sketch key values
};
constexpr int CE_NO_EDIT_MODE = 14;

// What the last pick hit (the editor's pick kind).
enum CePickKind {
    CE_PICK_NOTHING = 0,
    CE_PICK_CURVE = 1, // a curve, or in the track view a row
    CE_PICK_KEY = 2,
    CE_PICK_LEFT_TANGENT = 3,
    CE_PICK_RIGHT_TANGENT = 4,
    CE_PICK_TRACK_LEFT = 5,
    CE_PICK_TRACK_CENTRE = 6,
    CE_PICK_TRACK_RIGHT = 7,
};

// How many trees an editor can show without owning them (CeShowChannel).
constexpr int CE_SHOWN_MAX = 4;

struct ChannelEditorRecord {
    Channel* root;
    Channel* backup;
    Channel* topLevel;
    int32_t view; // 1 spline, 0 track
    ChCanvasRecord* spline;
    ChCanvasRecord* track;
    ChCanvasRecord* whole;
    int32_t editModes[5];
    int32_t pickKind;
    Channel* current;
    int32_t currentKey;
    int32_t firstTime;
    float frameMin, frameMax;
    float frame;
    CePointerFunction pointer;
    CeExposeCallback expose;
    void* clientData;
    CeValueUpdateCallback valueUpdate;
    int32_t pref[8];
    int32_t trackTop;
    int32_t rowHeight;
    int32_t panelWidth;
    int32_t indent;
    const GLuint* font;
    float brushRadius;
    int32_t viewportSet;
    int32_t x1, x2, y1, y2;
    Channel* shown[CE_SHOWN_MAX]; // trees under root that belong to someone else
    int32_t shownCount;
};

// Preference flags.
enum CePref {
    CE_PREF_UNIFORM_ZOOM = 0,
    CE_PREF_AUTO_SCROLL = 1,
    CE_PREF_DRAG_LABELS = 2,
    CE_PREF_TANGENTS = 3,
    CE_PREF_HIERARCHY = 4,
    CE_PREF_SHADOW = 5,
    CE_PREF_PAN_ON_MISS = 6,
    CE_PREF_CURSOR_HANDLE = 7,
};

ChannelEditorRecord* CeAllocate();
void CeDispose(ChannelEditorRecord** editor);
int CeGetFirstTimeFlag(ChannelEditorRecord* editor, int mask);

void CeSetPointerFunction(ChannelEditorRecord* editor, CePointerFunction function);
int CeGetPointerDown(ChannelEditorRecord* editor);
int CeGetPointerPressure(ChannelEditorRecord* editor);
int CeGetPointer(ChannelEditorRecord* editor, int* x, int* y);
int CeGetPointerWorld(ChannelEditorRecord* editor, float* x, float* y);

Channel* CeGetChannel(ChannelEditorRecord* editor);
// Hangs a tree under the editor's root; the editor owns it from then on (CeDispose frees it).
void CeAddChannel(ChannelEditorRecord* editor, Channel* channel);
// Hangs a tree the editor only shows: it is drawn, picked, keyed, reset and undone like the
// editor's own, but the editor never frees it (CeDispose leaves it to its owner), so a record
// that owns its channels can be edited in place. The tree must have no father. The undo
// backup, taken of the trees shown before, is dropped. 0 when the tree cannot be shown (null,
// already in a tree, or CE_SHOWN_MAX trees shown).
int CeShowChannel(ChannelEditorRecord* editor, Channel* channel);
// Takes a tree hung under the root (shown or added) out of the editor without freeing it; the
// current channel and the top-level channel are forgotten when they were in it, and the undo
// backup is dropped. Nothing happens when the tree is not under the root (the tree is not
// looked at then, so a pointer its owner has freed is harmless).
void CeRemoveChannel(ChannelEditorRecord* editor, Channel* channel);
// 1 when the channel lies in the editor's own channels (freed by CeDispose); 0 in a tree the
// editor only shows, or outside the editor. Writers of a channel's client data ask this first:
// a shown tree's client data belongs to its owner.
int CeOwnsChannel(const ChannelEditorRecord* editor, const Channel* channel);
void CeSetCurrentChannel(ChannelEditorRecord* editor, Channel* channel);
Channel* CeGetCurrentChannel(ChannelEditorRecord* editor);
// The tree the editor shows: the panel's rows, the track rows, the spline view's curves and
// what framing fits (the root by default).
void CeSetTopLevelChannel(ChannelEditorRecord* editor, Channel* channel);
Channel* CeGetTopLevelChannel(ChannelEditorRecord* editor);
void CeSelectChannel(ChannelEditorRecord* editor, Channel* channel);

void CeSetEditMode(ChannelEditorRecord* editor, int mode);
int CeGetEditMode(ChannelEditorRecord* editor);
void CeResetEditMode(ChannelEditorRecord* editor);
void CePushEditMode(ChannelEditorRecord* editor, int mode);
void CePopEditMode(ChannelEditorRecord* editor);
void CeSetPrefFlag(ChannelEditorRecord* editor, int index, int value);
int CeGetPrefFlag(ChannelEditorRecord* editor, int index);
void CeSetPropBrushRadius(ChannelEditorRecord* editor, float radius);
float CeGetPropBrushRadius(ChannelEditorRecord* editor);
void CeSetFontHandle(ChannelEditorRecord* editor, const GLuint* font);

void CeInitTrackDisplay(ChannelEditorRecord* editor, int topOffset, int rowHeight);
void CeInitHierarchyDisplay(ChannelEditorRecord* editor, int panelWidth, int indent);
void CeSetViewport(ChannelEditorRecord* editor, int x1, int x2, int y1, int y2);
void CeGetViewport(ChannelEditorRecord* editor, int* x1, int* x2, int* y1, int* y2);
void CeSetOrtho(ChannelEditorRecord* editor, float left, float right, float bottom, float top);
void CeResetTrackCanvas(ChannelEditorRecord* editor);
void CeSetSplineCanvas(ChannelEditorRecord* editor);
void CeSetTrackCanvas(ChannelEditorRecord* editor);
ChCanvasRecord* CeGetCurrentCanvas(ChannelEditorRecord* editor);
ChCanvasRecord* CeGetSplineCanvas(ChannelEditorRecord* editor);
ChCanvasRecord* CeGetTrackCanvas(ChannelEditorRecord* editor);
void CoSetFrameRange(ChannelEditorRecord* editor, float first, float last);
void CeSetCurrentFrame(ChannelEditorRecord* editor, float frame);
float CeGetCurrentFrame(ChannelEditorRecord* editor);

void CeSetExposeCallback(ChannelEditorRecord* editor, CeExposeCallback function, void* data);
void CeSetClientData(ChannelEditorRecord* editor, void* data);
void* CeGetClientData(ChannelEditorRecord* editor);
void CeCallExposeCallback(ChannelEditorRecord* editor, int swap, int changed);
void CeSetValueUpdateCallback(ChannelEditorRecord* editor, CeValueUpdateCallback function);
void CeCallValueUpdateCallback(ChannelEditorRecord* editor);

void CeDraw(ChannelEditorRecord* editor);
// Handles one press inside the editor until the pointer is released: the hierarchy panel, then
// the current-frame cursor, then the current edit mode of the current view.
void CeHandlePointerPress(ChannelEditorRecord* editor);
void CeFrameCanvas(ChannelEditorRecord* editor, int selectedOnly);

void CeBackupChannel(ChannelEditorRecord* editor);
void CeChannelUndo(ChannelEditorRecord* editor);
void CeUndoChannel(ChannelEditorRecord* editor);
void CeCopyChannel(ChannelEditorRecord* editor);
int CePasteChannel(ChannelEditorRecord* editor);

void CeChannelSetKey(ChannelEditorRecord* editor, Channel* channel);
void CeSelectedChannelAddKey(ChannelEditorRecord* editor);
void CeSelectedChannelRemoveKey(ChannelEditorRecord* editor);
void CeSelectedChannelReset(ChannelEditorRecord* editor);
void CeChannelReset(ChannelEditorRecord* editor, Channel* channel);
void CeResetChannel(ChannelEditorRecord* editor, Channel* channel);

Channel* CeGetNextChannel(ChannelEditorRecord* editor, Channel* channel);
Channel* CeGetPreviousChannel(ChannelEditorRecord* editor, Channel* channel);
