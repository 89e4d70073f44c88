// Keyer setup files: the main token-text file (version 1.2) with its two companions beside it,
// the front correction (path + ".Front." + the correction extension) and the mask shapes
// (path + ".Mask"); the "Key" configuration keyword.
#pragma once

#include "base/library.h"

struct KeyRecord;

extern char KeyDirectory[LIBRARY_PATH_SIZE];
extern char KeyExtension[32];

// Writes the three files, each through a temporary name renamed into place; 1 on success, 0 when
// any could not be written (libraryName is then unchanged).
int KeySaveSetup(KeyRecord* record, const char* path);
// Reads the setup into the record (made current): 1 on success; 0 leaves the record exactly as
// it was.
int KeyLoadSetup(KeyRecord* record, const char* path);
void KeyGetLibraryName(KeyRecord* record, char* buffer);
// The reason the last load failed.
const char* KeySetupErrorText();
// The frame size stored in the file last read.
extern int KeyStoredWidth, KeyStoredHeight;

int KeyConfig(const char* line); // non-zero when it claimed the line
