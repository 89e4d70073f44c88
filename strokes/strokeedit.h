// Editing of stroke lists and strokes: copies, deletion into a one-level undo buffer and undo,
// order, selection and visibility, single points, merging and splitting, generated names, bulk
// colour, list predicates; and the geometry of a stroke: centre, automatic tangents, bounding
// box with its margins, box tests, moves and the refit to another frame size.
#pragma once

#include "strokes/stroke.h"

// Declares the operations that edit linked lists of strokes and the geometry of the strokes in
// them. Calls such as p_deleteStroke and p_popStroke take the address of the list head, because
// the first stroke may change. Deletion hands strokes to the undo globals declared here and
// p_undoStroke gives them back, so both depend on that shared state. The geometry calls work on a
// stroke's points, channels and stored bounding box, and those with a selectedOnly argument can be
// limited to strokes whose selected field is 1.
extern PaintStroke* strokeUndoList;
extern PaintStroke* strokeUndoMark;
extern int strokeUndoStateSaved;
extern int strokeNameCount;

PaintStroke* p_appendStrokeCopy(PaintStroke** head, const PaintStroke* source, const char* name,
                                int withShapes);
PaintStroke* p_copyOneStroke(PaintStroke** head, PaintStroke* stroke);
void p_copyAllStrokes(PaintStroke** head, const PaintStroke* first);
void p_copyDataPoints(const void* source, void** target, int count, int valuesPerPoint,
                      int pointType, int allocate);
// A stroke that is not on the list leaves both the list and the undo buffer as they were. A real
// deletion also sets strokeUndoStateSaved to 0, so the next undo concerns the deletion and not an
// earlier saved state.
void p_deleteStroke(PaintStroke** head, PaintStroke* stroke);
void p_deleteSelectedStroke(PaintStroke** head);
void p_clearUndoBuffer();
// Restored strokes go to the end, not to their old place: deleting B from A B C and undoing gives
// A C B. A second undo takes B out again.
void p_undoStroke(PaintStroke** head);
void p_popStrokeToTail(PaintStroke** head, PaintStroke* stroke);
void p_pushStrokeToHead(PaintStroke** head, PaintStroke* stroke);
// Moves the stroke one place towards the tail and wraps round: in A B C, popping A gives B A C and
// popping C gives C A B.
void p_popStroke(PaintStroke** head, PaintStroke* stroke);
// The reverse of p_popStroke: in A B C, pushing C gives A C B and pushing A wraps it to the tail,
// B C A.
void p_pushStroke(PaintStroke** head, PaintStroke* stroke);
void p_selectAllStrokes(PaintStroke* list);
void p_selectAllUnhiddenStrokes(PaintStroke* list);
void p_selectNoneStroke(PaintStroke* list);
void p_selectCurrentStroke(PaintStroke* list, PaintStroke* stroke);
void p_selectLastStroke(PaintStroke* list);
// n counts from 1 over the visible strokes. An n past the end returns null but still clears the
// selection, while 0 returns null and leaves the selection alone.
PaintStroke* p_selectStroke(PaintStroke* list, int n);
void p_hideSelectedStrokes(PaintStroke* list);
void p_hideUnselectedStrokes(PaintStroke* list);
void p_unhideStrokes(PaintStroke* list);
int p_selectedStrokes(const PaintStroke* list);
int p_anySelectedStroke(const PaintStroke* list);
PaintStroke* p_getFirstSelectedStroke(PaintStroke* list, int type, int anyType);
void p_deleteStrokePoint(PaintStroke* stroke, int index);
void p_copyStrokePoint(PaintStroke* stroke, int index);
PaintStroke* p_lastStroke(PaintStroke* list);
void p_mergeStrokes(PaintStroke** result, PaintStroke* a, PaintStroke* b);
// The strokes themselves move into the two results, pastes into b and the rest into a, so the old
// list must not be used or disposed of afterwards.
void p_splitStrokes(PaintStroke* list, PaintStroke** a, PaintStroke** b);
void p_resetStrokeNameCount();
void p_nextStrokeNameCount();
int p_getStrokeNameCount();
int p_setUniqueStrokeNameCount(const PaintStroke* ignored);
void p_setPastePrefixName(PaintStroke* list, const char* prefix, int ignored);
void p_setSelectedStrokeColour(PaintStroke* list, uint32_t word1, uint32_t word2, int selectedOnly);
int p_anyTransparentStroke(const PaintStroke* list);
int p_anyOutlineFuzzyStroke(const PaintStroke* list);
int p_anyGradientOrPasteStroke(const PaintStroke* list);
int p_anyNonWhiteStroke(const PaintStroke* list);

// Geometry of a stroke.
void p_calStrokeCenter(const PaintStroke* stroke, float* x, float* y);
void p_setOneStrokeCenter(PaintStroke* stroke, float x, float y);
void p_findOneStrokeCenter(PaintStroke* stroke);
void p_resetOneStrokeCenter(PaintStroke* stroke);
void p_setOneStrokeTransformPosition(PaintStroke* stroke, float x, float y);
void p_getOneStrokeTransformPosition(const PaintStroke* stroke, float* x, float* y);
void p_setStrokeDefaultTransformPosition(PaintStroke* list);
void p_initStrokeAutoContinuity(PaintStroke* stroke, int count);
void p_toggleStrokeAutoTangent(PaintStroke* stroke, int index);
void p_findOnePointTangent(const float* points, float* left, float* right, const float* automatic,
                           int count, int valuesPerPoint, int index, int open);
void p_findOneStrokeTangent(PaintStroke* stroke);
void p_findOneStrokeBBox(PaintStroke* stroke);
// The size of the paste a paste stroke shows at a frame (from 0): 1 and the size when the paste
// list holds it; empty until the pastes join (the box of a paste stroke then stays empty).
extern int (*StrokePasteSizeHook)(const char* pasteName, int frame, int* width, int* height);
void p_findAllStrokeBBox(PaintStroke* list);
int p_boxInBox(int ax1, int ay1, int ax2, int ay2, int bx1, int by1, int bx2, int by2);
int p_strokeInBox(PaintStroke* list, float x1, float y1, float x2, float y2, int selectedOnly);
int p_addPointDelta(float* array, float dx, float dy, int count, int valuesPerPoint);
void p_moveStrokePoints(PaintStroke* stroke, float dx, float dy);
void p_moveOneStroke(PaintStroke* stroke, float dx, float dy);
void p_moveStrokes(PaintStroke* list, float dx, float dy, int selectedOnly);
// Changes the translation of the transform and leaves the points where they are, whereas
// p_moveOneStroke shifts the points, the centre and the gradient ends.
void p_translateOneStroke(PaintStroke* stroke, float dx, float dy);
void p_translateStrokes(PaintStroke* list, float dx, float dy, int selectedOnly);
void p_mapPointArray(void* array, int count, int valuesPerPoint, int pointType, float sx, float sy,
                     float ox, float oy, float nx, float ny);
void p_scaleStrokePoints(PaintStroke* list, int width, int height);
void p_scaleOneStrokePoints(PaintStroke* stroke, float sx, float sy, float cx, float cy);
int p_scaleOneStroke(PaintStroke* stroke, float sx, float sy, float ox, float oy, float nx,
                     float ny);
void p_scaleAllStrokes(PaintStroke* list, float sx, float sy, float ox, float oy, float nx,
                       float ny);
void p_updateStrokeArgs(int selectedOnly, PaintStroke* list, const StrokeArgsRecord* args);
void p_resetStrokeCenter(PaintStroke* list, int selectedOnly);
