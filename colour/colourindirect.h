// What the other pages (compositing, 3D, keyer, paint, batch) use of colour correction without
// the colour page: applying a record to a buffer at a frame, and the correction setup files.
#pragma once

#include "base/library.h"
#include "colour/corr.h"

// The directory and extension of correction setups (set by the configuration).
extern char ColourDirectory[LIBRARY_PATH_SIZE];
extern char ColourExtension[32];

// Applies the record, its animated settings evaluated at frame, to the RGB source into the
// destination (a different buffer of the program's frame size and depth), over the back and
// through the matte when given. 1 when it wrote the destination, 0 when the record, source or
// destination is null.
int ColourIndirectProcessBuffer(CorrRecord* record, const void* source, const void* back,
                                const void* matte, void* destination, int frame);

// Reads a setup file into the record: non-zero on success, 0 when the file cannot be read or is
// not a sound setup (the record is then untouched; CorrSetupErrorText says why and where).
int ColourIndirectLoadSetup(const char* path, CorrRecord* record);
// Writes the setup file (through a temporary file, so a failed write keeps the old one) and
// gives it the library's owner, group and mode. 0 on failure.
int ColourIndirectSaveSetup(const char* path, CorrRecord* record);
// Identity, neutral defaults.
void ColourIndirectResetSetup(CorrRecord* record);

// The reason the last load failed, as "line N: text".
const char* CorrSetupErrorText();
