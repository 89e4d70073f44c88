// Stabilizer setup files (version 4.0 written, older versions read) in the token text of the
// channel library, rescaled to the frame size when the system asks it, and the text files of one
// tracker's motion: "track" files of tracked positions and "shift" files of stabilising shifts,
// one "%5d : %+7.2f, %+7.2f" line per frame. A failed read leaves the engine as it was: the file is
// read into a scratch engine that replaces the engine's contents only on success.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tracker/stabengine.h"

void stabSaveASCII(StabRecord* engine, FILE* file);
// 1 on success; 0 (engine unchanged, reason in stabFileError()) when the file is refused.
int stabLoadASCII(StabRecord* engine, FILE* file);
// Why the last load failed, with the line, for the message that names the file.
const char* stabFileError();
void stabScaleToFrame(StabRecord* engine);
void stabScaleTracker(StabRecord* engine, int tracker, float fx, float fy);

void stabPutColour(FILE* file, const char* name, const uint16_t colour[3]);
int stabGetColour(FILE* file, uint16_t colour[3]);

void stabSaveShiftASCII(StabRecord* engine, int tracker, FILE* file);
void stabSaveTrackASCII(StabRecord* engine, int tracker, FILE* file);
// The number of lines read; reading ends at the first line without three finite values, the
// keys before it kept.
int stabLoadShiftASCII(StabRecord* engine, int tracker, FILE* file);
int stabLoadTrackASCII(StabRecord* engine, int tracker, FILE* file);

// Whole files by path: saves replace the file atomically (a failure leaves the old one). 0 on
// success or an errno; loads also return EINVAL for a file refused by the reader.
int stabSaveSetupFile(StabRecord* engine, const char* path);
int stabLoadSetupFile(StabRecord* engine, const char* path);
int stabExportText(StabRecord* engine, int tracker, const char* path, int track);
int stabImportText(StabRecord* engine, int tracker, const char* path, int track);
