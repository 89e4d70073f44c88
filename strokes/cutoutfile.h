// Cut-out image files: a paste kept on disk as a four-channel SGI image (run-length rows, bottom
// row first, 1 or 2 bytes a channel by the program's depth) whose header's free word at byte 20
// carries the paste's position in quarter pixels; numbered series of them for paste sequences;
// the library proxy beside each; and the cut-out rows of the paint library.
#pragma once

#include "strokes/paste.h"

#include <cstdint>

// The position word: x times 4 in bits 0 to 15, y times 4 in bits 16 to 31, each truncated toward
// zero and kept within 0 to 65535 (a negative position is stored as 0).
uint32_t PastePositionWord(float x, float y);
void PastePositionFromWord(uint32_t word, float* x, float* y);

// Writes the paste's image to path (through a temporary renamed into place, so a failed write
// keeps the old file). ErrorUnix with the path when it cannot be written; error 395 when rows
// cannot be coded. Nothing for a null paste or one without pixels.
void PaintSavePasteImage(PasteRecord* paste, const char* path);
// The proxy picture of the saved image: the paste laid over the viewer's background colour and
// fitted into the frame.
void PaintSavePasteProxy(PasteRecord* paste, const char* path);
// Reads path as a paste named name, or as frame paste index of head. The file is checked whole
// (channel count, rows) before a paste is linked: a bad file raises its error and leaves the
// paste list as it was. 1 when a paste was read or an equal one reused, 0 when none could be
// allocated.
int PaintLoadPasteImage(const char* name, const char* path, PasteRecord* head, int index);

// Library rows of the cut-out records.
void PaintLoadCutout(const char* name);
void PaintSaveCutout(const char* name);
void PaintRemoveCutout(const char* name);
void PaintLoadCutSeq(const char* name);
void PaintSaveCutSeq(const char* name);
// Removes base.0, base.1, ... and their proxies.
void PaintRemoveCutSeq(const char* name);
