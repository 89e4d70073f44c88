// Editing of stroke lists: copies, deletion into the one-level undo buffer and undo, order,
// selection and visibility, single points, merging and splitting, generated names, bulk colour
// and the questions the renderer and menus ask about a list.
#include "strokes/strokeedit.h"

#include "channel/channel.h"
#include "frame/colordepth.h"
#include "paint/paintmem.h"
#include "strokes/strokeshape.h"

#include <cmath>
#include <cstring>

// Strokes taken out of a list and held for p_undoStroke. The chain belongs to this buffer until
// undo links it back or p_clearUndoBuffer disposes of it.
PaintStroke* strokeUndoList;
// First stroke of the last deleted or restored chain. After an undo it points into the live list
// and tells the next undo where to cut.
PaintStroke* strokeUndoMark;
// When 1, p_undoStroke swaps the strokes' saved states and leaves the undo list alone.
int strokeUndoStateSaved;
int strokeNameCount = 1;

// ---- Copies ----

void p_copyDataPoints(const void* source, void** target, int count, int valuesPerPoint,
                      int pointType, int allocate) {
    // With allocate 1 the old *target is overwritten without being freed; otherwise it must
    // already have room for count points. A null source or target is skipped quietly, which lets
    // callers pass tangent arrays that a stroke does not have.
    if (count <= 0 || !source || !target || (pointType != 0 && pointType != 1)) return;
    if (allocate == 1) *target = p_newStrokeData(count, valuesPerPoint, pointType);
    if (!*target) return;
    memcpy(*target, source, p_strokeDataBytes(count, valuesPerPoint, pointType));
}

// Channel values become integer levels because p_newStroke takes its colours that way. The
// rounding does not last in a copy, since p_appendStrokeCopy later replaces the channels with
// copies of the source's.
static StrokeColour LevelsOf(const float c[4]) {
    return {p_floatToLevel(c[0]), p_floatToLevel(c[1]), p_floatToLevel(c[2]), p_floatToLevel(c[3])};
}

// Creates a stroke of the same size to obtain fresh allocations, overwrites its fields with the
// source's, then puts the fresh pointers back and fills them. Returns null, with the list
// unchanged, if creation fails. The copy joins the list last, once it is complete.
PaintStroke* p_appendStrokeCopy(PaintStroke** head, const PaintStroke* src, const char* name,
                                int withShapes) {
    if (!head || !src) return nullptr;
    float c1[4], c2[4], c3[4];
    p_getColour1(src, c1);
    p_getColour2(src, c2);
    p_getColour3(src, c3);
    PaintStroke* s =
        p_newStroke(src->type, src->drawType, src->dataPointsCount, LevelsOf(c1), LevelsOf(c2),
                    LevelsOf(c3), name, src->pasteName, src->colourCorrectName,
                    src->pastePrefixName, src->dataPointsSize, src->dataPointsType);
    if (!s) return nullptr;
    // Keep the copy's own pointers, take every other field of the source.
    PaintStroke own = *s;
    *s = *src;
    // The struct assignment also brought over the source's saved undo state, which belongs to the
    // source, so the copy starts with a reset save area.
    p_resetStrokeSaveArea(s);
    s->name = own.name;
    s->pastePrefixName = own.pastePrefixName;
    s->pasteName = own.pasteName;
    s->colourCorrectName = own.colourCorrectName;
    s->dataPoints = own.dataPoints;
    s->leftTangentDataPoints = own.leftTangentDataPoints;
    s->rightTangentDataPoints = own.rightTangentDataPoints;
    s->autoContinuityTangentDataPoints = own.autoContinuityTangentDataPoints;
    // This must be restored before the ChDispose below, which would otherwise dispose of the
    // source's channel tree.
    s->rootChannel = own.rootChannel;
    // The settings gave the new stroke the page's correction name: the copy takes the source's.
    p_free(&s->colourCorrectName);
    if (src->colourCorrectName) s->colourCorrectName = p_strdup(src->colourCorrectName);
    // The links, text layout and shapes still point at what the source uses. They are cleared so
    // that the two strokes do not share them and appending does not drag the source's successors
    // along.
    s->next = s->prev = nullptr;
    s->textLayout = nullptr;
    s->shapes = nullptr;
    s->shapeCount = 0;
    // The tree creation built goes; the copy gets copies of the source's channels.
    ChDispose(&s->rootChannel);
    p_copyStrokeChannels(src, s);
    const int n = src->dataPointsCount, size = src->dataPointsSize, type = src->dataPointsType;
    p_copyDataPoints(src->dataPoints, &s->dataPoints, n, size, type, 0);
    // Tangents are copied as type 0, float, whatever type the points themselves have.
    p_copyDataPoints(src->leftTangentDataPoints,
                     reinterpret_cast<void**>(&s->leftTangentDataPoints), n, size, 0, 0);
    p_copyDataPoints(src->rightTangentDataPoints,
                     reinterpret_cast<void**>(&s->rightTangentDataPoints), n, size, 0, 0);
    p_copyDataPoints(src->autoContinuityTangentDataPoints,
                     reinterpret_cast<void**>(&s->autoContinuityTangentDataPoints), n, size, 0, 0);
    if (withShapes == 1) {
        s->shapes = p_copyAllShapes(src->shapes);
        s->shapeCount = p_countShapes(s->shapes);
    }
    p_appendStroke(head, s);
    return s;
}

// The stroke must already be in the list. The copy goes to the tail, not next to its original.
PaintStroke* p_copyOneStroke(PaintStroke** head, PaintStroke* stroke) {
    if (!head || !*head || !stroke || !p_strokeInList(*head, stroke)) return nullptr;
    return p_appendStrokeCopy(head, stroke, nullptr, 1);
}

// Copies from first onward. With the list A B and first = A, end is B and the result is A B A' B';
// without the stop the loop would go on to copy A' and never finish. A failed copy ends the run
// and keeps the copies made so far.
void p_copyAllStrokes(PaintStroke** head, const PaintStroke* first) {
    // Copies are appended to the same list: stop at the original end.
    const PaintStroke* end = head ? p_tailStroke(*head) : nullptr;
    for (const PaintStroke* s = first; s; s = s->next) {
        if (!p_appendStrokeCopy(head, s, nullptr, 1)) return;
        if (s == end) return;
    }
}

// ---- Deleting and undo ----

void p_clearUndoBuffer() {
    // The globals are emptied before disposal, so they do not refer to strokes being freed.
    PaintStroke* s = strokeUndoList;
    strokeUndoList = strokeUndoMark = nullptr;
    strokeUndoStateSaved = 0;
    p_disposeAllStrokes(&s, 0);
}

// Moves the stroke into the undo buffer instead of freeing it. Whatever the buffer held before is
// disposed of, so one deletion at a time can be undone.
void p_deleteStroke(PaintStroke** head, PaintStroke* stroke) {
    if (!head || !p_strokeInList(*head, stroke)) return;
    p_unlinkStroke(head, stroke);
    stroke->selected = 0;
    p_clearUndoBuffer();
    strokeUndoList = strokeUndoMark = stroke;
    strokeUndoStateSaved = 0;
}

// Gathers all selected strokes into one chain, in list order, so that a single undo brings them
// back together. With nothing selected the earlier undo content survives.
void p_deleteSelectedStroke(PaintStroke** head) {
    if (!head) return;
    PaintStroke* chain = nullptr;
    for (PaintStroke* s = *head; s;) {
        // Read first, because unlinking and appending change the links of s.
        PaintStroke* next = s->next;
        if (s->selected == 1) {
            p_unlinkStroke(head, s);
            s->selected = 0;
            p_appendStroke(&chain, s);
        }
        s = next;
    }
    if (!chain) return;
    p_clearUndoBuffer();
    strokeUndoList = strokeUndoMark = chain;
    strokeUndoStateSaved = 0;
}

// Toggles between undo and redo. Deleting B from A B C leaves A C; the first call gives A C B,
// since restored strokes go to the tail, and the next call takes B out again.
void p_undoStroke(PaintStroke** head) {
    if (!head) return;
    if (strokeUndoStateSaved == 1) {
        for (PaintStroke* s = *head; s; s = s->next)
            if (s->savedValid == 1) p_swapStrokeState(s);
        return;
    }
    if (strokeUndoList) {
        // The buffer may hold several linked strokes; the whole chain is attached at once, and the
        // mark remembers where it starts.
        p_appendStroke(head, strokeUndoList);
        strokeUndoMark = strokeUndoList;
        strokeUndoList = nullptr;
        return;
    }
    if (!*head) return;
    // Redo of the deletion: the list is cut in front of the mark and everything from there to the
    // end moves to the buffer, including strokes appended after the restored ones.
    if (strokeUndoMark && p_strokeInList(*head, strokeUndoMark)) {
        PaintStroke* mark = strokeUndoMark;
        if (mark->prev)
            mark->prev->next = nullptr;
        else
            *head = nullptr;
        mark->prev = nullptr;
        strokeUndoList = mark;
        return;
    }
    // With no deletion to repeat, the last stroke is taken out, and the next call puts it back.
    PaintStroke* last = p_tailStroke(*head);
    p_unlinkStroke(head, last);
    strokeUndoList = last;
}

// ---- Order ----

void p_popStrokeToTail(PaintStroke** head, PaintStroke* s) {
    if (!head || !p_strokeInList(*head, s)) return;
    p_unlinkStroke(head, s);
    p_appendStroke(head, s);
}

void p_pushStrokeToHead(PaintStroke** head, PaintStroke* s) {
    if (!head || !p_strokeInList(*head, s)) return;
    p_unlinkStroke(head, s);
    p_prependStroke(head, s);
}

// Expects s to be unlinked already. A null at means the front of the list, the one case in which
// head changes.
static void InsertAfter(PaintStroke** head, PaintStroke* at, PaintStroke* s) {
    if (!at) {
        p_prependStroke(head, s);
        return;
    }
    s->prev = at;
    s->next = at->next;
    if (at->next) at->next->prev = s;
    at->next = s;
}

// Moves a stroke one place towards the tail, and from the tail round to the head: in A B C, moving
// B gives A C B and moving C gives C A B.
void p_popStroke(PaintStroke** head, PaintStroke* s) {
    if (!head || !p_strokeInList(*head, s)) return;
    if (!s->next) {
        p_pushStrokeToHead(head, s);
        return;
    }
    PaintStroke* successor = s->next;
    p_unlinkStroke(head, s);
    InsertAfter(head, successor, s);
}

// The reverse of p_popStroke: one place towards the head, wrapping from the head to the tail. In A
// B C, moving C finds A as before and gives A C B; moving B finds null and goes to the front.
void p_pushStroke(PaintStroke** head, PaintStroke* s) {
    if (!head || !p_strokeInList(*head, s)) return;
    if (!s->prev) {
        p_popStrokeToTail(head, s);
        return;
    }
    PaintStroke* before = s->prev->prev;
    p_unlinkStroke(head, s);
    InsertAfter(head, before, s);
}

// ---- Selection and visibility ----

void p_selectAllStrokes(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next)
        s->selected = 1;
}
// Hidden strokes keep whatever selection flag they had.
void p_selectAllUnhiddenStrokes(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next)
        if (!s->hide) s->selected = 1;
}
void p_selectNoneStroke(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next)
        s->selected = 0;
}
void p_selectCurrentStroke(PaintStroke* list, PaintStroke* stroke) {
    if (!list || !stroke) return;
    p_selectNoneStroke(list);
    stroke->selected = 1;
}
void p_selectLastStroke(PaintStroke* list) {
    if (!list) return;
    p_selectNoneStroke(list);
    p_tailStroke(list)->selected = 1;
}
// Selects the n-th visible stroke, counting from 1, and deselects the rest, hidden ones included.
// If n exceeds the visible count, nothing stays selected and null is returned; n of 0 or less
// leaves the selection as it was.
PaintStroke* p_selectStroke(PaintStroke* list, int n) {
    if (!list || n <= 0) return nullptr;
    PaintStroke* chosen = nullptr;
    int visible = 0;
    for (PaintStroke* s = list; s; s = s->next) {
        s->selected = 0;
        if (!s->hide && ++visible == n) chosen = s;
    }
    if (chosen) chosen->selected = 1;
    return chosen;
}
void p_hideSelectedStrokes(PaintStroke* list) {
    // Deselected as they are hidden, so later actions on the selection do not touch strokes that
    // cannot be seen.
    for (PaintStroke* s = list; s; s = s->next)
        if (s->selected == 1) s->selected = 0, s->hide = 1;
}
void p_hideUnselectedStrokes(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next)
        if (s->selected == 0) s->hide = 1;
}
void p_unhideStrokes(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next)
        s->hide = 0;
}
int p_selectedStrokes(const PaintStroke* list) {
    for (const PaintStroke* s = list; s; s = s->next)
        if (s->selected == 1) return 1;
    return 0;
}
int p_anySelectedStroke(const PaintStroke* list) {
    return p_selectedStrokes(list);
}
// The type argument is ignored when anyType is 1.
PaintStroke* p_getFirstSelectedStroke(PaintStroke* list, int type, int anyType) {
    for (PaintStroke* s = list; s; s = s->next)
        if (s->selected == 1 && (anyType == 1 || s->type == type)) return s;
    return nullptr;
}

// ---- Points of one stroke ----

void p_deleteStrokePoint(PaintStroke* s, int index) {
    if (!s || s->dataPointsType != 0 || !s->dataPoints || index < 0 || index >= s->dataPointsCount)
        return;
    // Later points move down over the deleted one, in the tangent arrays too so that they stay in
    // step. With 4 points and index 1, c is 3 and points 2 and 3 move to 1 and 2. The allocation
    // is not shrunk.
    const int c = --s->dataPointsCount, size = s->dataPointsSize;
    for (float* arr : {static_cast<float*>(s->dataPoints), s->leftTangentDataPoints,
                       s->rightTangentDataPoints, s->autoContinuityTangentDataPoints}) {
        if (!arr) continue;
        for (int j = index; j < c; j++) {
            arr[j * size] = arr[(j + 1) * size];
            arr[j * size + 1] = arr[(j + 1) * size + 1];
        }
    }
}

void p_copyStrokePoint(PaintStroke* s, int index) {
    if (!s || s->dataPointsType != 0 || index < 0 || index >= s->dataPointsCount) return;
    // Room is made before the count is raised, so a failure leaves the count unchanged. The array
    // pointers are read afterwards because reallocation may move them.
    if (!p_reallocStrokeData(s, s->dataPointsCount + 1)) return;
    const int c = ++s->dataPointsCount, size = s->dataPointsSize;
    for (float* arr : {static_cast<float*>(s->dataPoints), s->leftTangentDataPoints,
                       s->rightTangentDataPoints, s->autoContinuityTangentDataPoints})
        for (int j = c - 1; j > index; j--) {
            // Runs from the end down so that no point is overwritten before it has moved. With 3
            // points and index 1 the order becomes 0, 1, 1, 2.
            arr[j * size] = arr[(j - 1) * size];
            arr[j * size + 1] = arr[(j - 1) * size + 1];
        }
}

// ---- Lists ----

PaintStroke* p_lastStroke(PaintStroke* list) {
    return p_tailStroke(list);
}

// Relinks the strokes without copying them, so b afterwards points into the merged list and must
// not be disposed of separately.
void p_mergeStrokes(PaintStroke** result, PaintStroke* a, PaintStroke* b) {
    if (!result) return;
    if (!a) {
        *result = b;
        return;
    }
    if (b) p_appendStroke(&a, b);
    *result = a;
}

void p_splitStrokes(PaintStroke* list, PaintStroke** a, PaintStroke** b) {
    if (!a || !b) return;
    *a = *b = nullptr;
    for (PaintStroke* s = list; s;) {
        PaintStroke* next = s->next;
        // Cleared because appending a stroke takes its successors along. Both results keep the
        // original order.
        s->next = s->prev = nullptr;
        p_appendStroke(s->type == STROKE_PASTE ? b : a, s);
        s = next;
    }
}

// ---- Names ----

void p_resetStrokeNameCount() {
    strokeNameCount = 1;
}
void p_nextStrokeNameCount() {
    strokeNameCount++;
}
int p_getStrokeNameCount() {
    return strokeNameCount;
}

static bool NameUsed(const PaintStroke* list, const char* name, const PaintStroke* ignored) {
    for (const PaintStroke* s = list; s; s = s->next)
        if (s != ignored && s->name && strcmp(s->name, name) == 0) return true;
    return false;
}

// Advances the counter until its name is free in the main list and in the list of the active
// geometry menu. With stroke1 and stroke2 taken and the counter at 1 it stops at 3. The counter is
// left on the free number, not past it; 0 means 100000 numbers in a row were taken. The ignored
// stroke may keep its own name.
int p_setUniqueStrokeNameCount(const PaintStroke* ignored) {
    const PaintStroke* other = paintGeometryMenu == 1   ? paintCutPasteStrokes
                               : paintGeometryMenu == 2 ? paintGeometryStrokes
                                                        : nullptr;
    for (int tries = 99999; tries >= 0; tries--) {
        char name[32];
        snprintf(name, sizeof name, "%s%d", "stroke", strokeNameCount);
        if (!NameUsed(paintStrokes, name, ignored) && !NameUsed(other, name, ignored)) return 1;
        strokeNameCount++;
    }
    return 0;
}

void p_setPastePrefixName(PaintStroke* list, const char* prefix, int) {
    for (PaintStroke* s = list; s; s = s->next) {
        p_free(&s->pastePrefixName);
        // Each stroke gets its own duplicate, since each frees its prefix separately. A null
        // prefix just removes the old one.
        if (prefix) s->pastePrefixName = p_strdup(prefix);
    }
}

void p_setSelectedStrokeColour(PaintStroke* list, uint32_t word1, uint32_t word2,
                               int selectedOnly) {
    for (PaintStroke* s = list; s; s = s->next) {
        // Gradient strokes are left alone even when selected.
        if ((selectedOnly && s->selected != 1) || s->gradientType != 0) continue;
        ChClear(s->colour1R);
        ChClear(s->colour1G);
        ChClear(s->colour1B);
        p_setColourChannels(s->colour1R, s->colour1G, s->colour1B, word1, word2);
    }
}

// ---- Predicates ----

int p_anyTransparentStroke(const PaintStroke* list) {
    for (const PaintStroke* s = list; s; s = s->next)
        if (std::fabs(p_getBrushColour(s) - 100) > 0.5f) return 1;
    return 0;
}
int p_anyOutlineFuzzyStroke(const PaintStroke* list) {
    for (const PaintStroke* s = list; s; s = s->next)
        if ((s->drawType == 2 || s->drawType == 3) && s->type != STROKE_PASTE &&
            s->type != STROKE_FILL)
            return 1;
    return 0;
}
int p_anyGradientOrPasteStroke(const PaintStroke* list) {
    for (const PaintStroke* s = list; s; s = s->next)
        if (s->type == STROKE_PASTE || s->gradientType != 0) return 1;
    return 0;
}
// Compares at the precision of the current bit depth, so a colour that converts to the top level
// counts as white. Alpha, the fourth value, is not looked at.
int p_anyNonWhiteStroke(const PaintStroke* list) {
    const uint16_t limit = ClrGetLmt();
    for (const PaintStroke* s = list; s; s = s->next) {
        float c[4];
        p_getColour1(s, c);
        for (int i = 0; i < 3; i++)
            if (p_floatToLevel(c[i]) != limit) return 1;
    }
    return 0;
}
