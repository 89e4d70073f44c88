// Cuts into pastes: the whole frame, the selected strokes (once or over the frames as a paste
// sequence), a rectangle or a polygon drawn for the cut, the even-sized box a geometry cut
// takes, and the paste stroke every cut leaves on the page.
#pragma once

struct PaintStroke;
struct PasteRecord;

// Set while a rectangle or polygon cut is under way (the rows' switches).
extern int paintRectGeometryCut, paintPolyGeometryCut;

// Makes max - min + 1 even: max grows by one, unless it is the frame's last pixel; then min
// moves out by one when it lies beyond the origin, in by one when it is at the origin.
void p_evenCutBox(int* min, int* max, int origin, int last);
// The destination frame into a new paste (alpha: the inverted mask with mask mode 2, else
// opaque) with a paste stroke on it; null when there is no destination or no memory.
PasteRecord* PaintCutFrame();
// A paste stroke on the current paste (on a sequence's first frame), selected alone.
PaintStroke* PasteAddCutStroke(PaintStroke** list);
// The paste stroke a cut leaves in paintStrokes for the current paste, completed as a new
// stroke of the page; null without a current paste.
PaintStroke* p_addCutPasteStroke();

// The selected strokes drawn at the paint frame cut from the destination (the mask while it is
// painted) into a paste: a new paste, or frame `index` of `sequence` when isSequence is set. The
// strokes' coverage is the paste's alpha (less the mask with mask mode 2). Null when nothing was
// drawn or no paste could be made; the view's zoom and pan are as before in every case.
PasteRecord* p_cutStrokesToPaste(PasteRecord* sequence, int isSequence, int index);
// One cut, or with "Cut Sequence" on one paste frame for every frame from the current one to the
// last (a press stops it between frames).
void p_cutGeometryToPaste();
// The rows: the selected strokes (the graphics world's in the cut-and-paste world) cut; a
// rectangle or a polygon drawn and cut, again and again while "Keep Cut Selected" is on.
void p_cutGeometry();
void p_selectRectGeometryCut();
void p_selectPolyGeometryCut();
// One interactive cut: 1 when a cut was made, 0 when the press fell outside the display (or the
// polygon had too few points).
int p_rectGeometryCutStep();
int p_polyGeometryCutStep();
