// The processing page's one-button processes: temporal averages (running box or weighted,
// trailing or centred), compounds of frame groups, flips, the automatic luma matte, monochrome,
// negative, to and from YUV, posterisation, arithmetic of two clips and the 12-bit check. Each
// makes a new clip at a destination position from whole RGB frames of the framestore.
#pragma once

#include <cstdint>

#include "clip/timecode.h"
#include "edit/keypad.h"

struct ClipRecord;

extern int32_t AverageType;        // 0 running box, else weighted
extern int32_t AverageWhichFrames; // 0 trailing, else centred
extern NumericRecord AverageOver, CompoundOver, PosteriseLevel;
extern int32_t FlipMode, LogicOpsMode, PosteriseMode, Check12Enable;
extern NumericFloatRecord AutoMatteMin, AutoMatteMax, AutoMatteGain;
// The averages and compounds sum in the display's accumulation buffer, tile by tile, when it
// has one, the frames are 8-bit and this is set (default 1; the configuration line
// "ProcessingAccumulation memory" clears it); else in software.
extern int32_t ProcessGraphicsAccumulation;
// The configuration line "ProcessingAccumulation graphics" or "ProcessingAccumulation memory".
int ProcessingConfig(const char* line);
// Polled after each output frame: non-zero stops with error 5 (the pen by default).
extern int (*ProcessingUserInterrupt)();

enum ProcessKind {
    PROCESS_FLIP,
    PROCESS_AUTOMATTE,
    PROCESS_MONOCHROME,
    PROCESS_NEGATIVE,
    PROCESS_POSTERISE,
    PROCESS_TO_YUV,
    PROCESS_FROM_YUV,
    PROCESS_CHECK12,
};

// The weights of the N frames of an output frame's window, oldest first, and the index offset
// of the oldest (the window of output frame n starts at source frame n + offset, clamped).
void ProcessAverageWindow(int n, int weighted, int centred, int* weights, int* offset);

// The processes; each answers the new clip. A clip without frames is error 512, a compound
// that makes no frame 510, a pen press 5 (the frames made are kept), or 6 when it stops a
// running average in the accumulation buffer over two or more tiles (each tile runs over the
// whole clip, so no frame is whole yet: the clip is deleted).
ClipRecord* ProcessAverageClip(const ClipRecord* front, int reel, int pos);
ClipRecord* ProcessCompoundClip(const ClipRecord* front, int reel, int pos);
// A repeated source frame reuses the frame made for it.
ClipRecord* ProcessSingleClip(ProcessKind kind, const ClipRecord* front, int reel, int pos);
ClipRecord* ProcessLogicOpsClip(const ClipRecord* front, const ClipRecord* back, int reel, int pos);
// The 12-bit check's three counts summed over the clip, in the routine's order.
extern int64_t Check12Sums[3];
// The 12-bit check of one frame at the program's depth (8 or 12 bits) into its marker frame at
// that depth: the counts of pixels neither, zero-filled and replicated. An 8-bit frame is
// checked as the program widens 8-bit levels to 12 bits.
void ProcessCheck12Frame(const void* source, void* marker, int depth, int counts[3]);
// After the check's sums are shown: the message stays up for ten seconds or until a pen press
// (let go again), before the next pick asks on the message line.
void ProcessCheck12Pause();

// A low threshold above the high one comes down to one below it, not below 0.
void ProcessAutoMatteLimits();
