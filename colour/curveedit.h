// The curve editor of the colour page: one level curve (abscissa and value 0..LMT, the keys of
// a curve channel of the correction record) drawn in a square viewport and edited with the pen.
// A press near a key takes it, a press elsewhere adds a key there; the key follows the pen
// between its neighbours (the end keys keep their level across). A key dragged out through the
// bottom or top of the viewport is removed, unless it is an end key.
#pragma once

struct Channel;

struct CurveEditRecord {
    int left, right, bottom, top; // viewport in window pixels
    int lmt;
};

void CurveEditSetViewport(CurveEditRecord* editor, int left, int right, int bottom, int top);
// Window point <-> levels.
void CurveEditToLevels(const CurveEditRecord* editor, int x, int y, float* level, float* value);
void CurveEditToWindow(const CurveEditRecord* editor, float level, float value, int* x, int* y);
// The key within a few pixels of (x, y), or -1.
int CurveEditKeyAt(const CurveEditRecord* editor, Channel* curve, int x, int y);
// Adds a key at a window point (automatic slopes); its index.
int CurveEditAddKey(const CurveEditRecord* editor, Channel* curve, int x, int y);
// Moves key `index` to a window point within its neighbours; returns the key's index, or -1 when
// the point left the viewport through the bottom or top and the key was removed.
int CurveEditMoveKey(const CurveEditRecord* editor, Channel* curve, int index, int x, int y);
// Follows the pen through the correction widgets' pointer reader: picks or adds, drags, removes.
// changed(flag) hears of every change (1) and of the end (0). 1 when the curve changed.
int CurveEditHandlePointerPress(CurveEditRecord* editor, Channel* curve,
                                void (*changed)(int flag));
// Draws the curve sampled at every level, the diagonal and the keys (GL, current context).
void CurveEditDraw(const CurveEditRecord* editor, Channel* curve, const float tint[3]);
