// Pastes: cut-out images kept in memory for paste strokes. A paste is a rectangle of RGBA pixels
// at the program-wide depth with its position in the frame, a name, an optional colour-corrected
// copy and an outline of its opaque area; a sequence head holds one frame paste per frame index.
// The program-wide list, naming, lookups, deletion, deep copies to and from the saved list, the
// origin reset of a paste stroke and the two outline builders.
#pragma once

#include "frame/framehead.h"

#include <cstdint>

struct PaintStroke;

// Largest number of outline points the alpha-channel outline records.
constexpr int PASTE_MAX_OUTLINE = 20000;

struct PastePoint {
    int16_t x, y;
};

struct PasteRecord {
    char* name; // a frame paste is "<head name>.<frame index>"
    float x, y; // lower-left corner of the image in frame pixels
    int32_t width, height;
    FrameHeader Fh;   // the image; Fh.buffer is owned (null for a head or an empty paste)
    int32_t sequence; // 1: a sequence head whose images are in frames
    int16_t sequenceStart, sequenceEnd;
    int32_t drawnCorrected;   // the texture drawing last used correctData
    char* correctName;        // setup correctData was made with; "Paste" when made
    FrameHeader* correctData; // owned, with its own pixels, or null
    int32_t outlineCount;
    PastePoint* outline; // image pixels, origin at the lower-left pixel
    PasteRecord* next;
    PasteRecord* prev;
    PasteRecord* frames; // frame pastes of a head, in frame-index order
};

extern PasteRecord* pasteList;
extern PasteRecord* currentPaste;
extern PasteRecord* savePasteList;
extern int pasteNameCounter; // 1 at start, never reset

// ---- Creation and fields ----
// member 1 names the paste "<name>.<frameIndex>"; otherwise a null name is generated
// ("paste<n>", skipping names in pasteList). Null on failure, nothing left allocated.
PasteRecord* PaintAllocatePaste(float x, float y, int width, int height, int fmt, const char* name,
                                int sequence, int member, int frameIndex);
// Allocates, appends to pasteList and makes it currentPaste.
PasteRecord* PaintCreatePaste(float x, float y, int width, int height, int fmt, int sequence,
                              const char* name);
// A frame paste appended to head's frames; currentPaste unchanged.
PasteRecord* PaintCreatePasteSequence(PasteRecord* head, float x, float y, int width, int height,
                                      int fmt, int frameIndex);
void p_setPasteSequenceStartEnd(PasteRecord* paste, int start, int end);
int PaintAllocatePasteCorrectData(PasteRecord* paste);
int p_setPasteCorrectName(PasteRecord* paste, const char* name);
void p_printPaste(const PasteRecord* paste);

// ---- Lists ----
void p_linkTailPaste(PasteRecord** list, PasteRecord* paste);
void p_linkHeadPaste(PasteRecord** list, PasteRecord* paste);
void p_unlinkPaste(PasteRecord** list, PasteRecord* paste);
int p_pasteInList(const PasteRecord* list, const PasteRecord* paste);
PasteRecord* p_lastPaste(PasteRecord* list);
PasteRecord* p_findPasteByName(PasteRecord* list, const char* name);
int p_countPastes(const PasteRecord* list);

// ---- Queries ----
PasteRecord* p_getPasteByName(const char* name);
// A plain paste whatever the index; for a head the frame at index, clamped (negative: first).
PasteRecord* p_getPasteBySequenceName(const char* name, int index);
const char* p_getLastPasteName();
const char* p_getCurrentPasteName();

// ---- Deletion ----
void p_disposePaste(PasteRecord** paste); // the paste alone, not its frames
void p_disposePasteList(PasteRecord** list);
void p_deletePaste(PasteRecord** list, PasteRecord* paste);
void p_deleteAllPaste();
void p_deleteAllButLastPaste();
// Frees the pastes no stroke of the list (or the geometry undo list) names; the tail survives.
void p_cleanPasteList(PaintStroke* strokes);

// ---- Save and restore ----
// Deep copies: name, position, image, outline, frames and the sequence range; never the
// corrected copy (correctName "Paste").
PasteRecord* p_copyPaste(const PasteRecord* paste);
PasteRecord* p_copyPasteList(const PasteRecord* list);
PasteRecord* p_copyAllPasteToSave();
PasteRecord* p_copyAllPasteFromSave();
PasteRecord* p_appendAllPasteFromSaveToHead();

// ---- Strokes and outlines ----
void p_resetPasteOrigin(PaintStroke* stroke);
void p_getGeometryPasteOutline(PasteRecord* paste, int threshold);
void p_getFramePasteOutline(PasteRecord* paste);

// The image a paste shows at a frame index: the paste itself, or a head's frame. Null when none.
PasteRecord* p_pasteAtFrame(PasteRecord* paste, int frameIndex);
