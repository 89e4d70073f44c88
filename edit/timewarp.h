// Timewarps: new clips that show a source clip at another speed, forwards or backwards, at a
// constant speed or along the animated "Timing" curve of the "TimeWarp" channel tree. Every
// output frame blends the source frames its time window covers (the mix), or in curve mode with
// the trail on, a trail of source frames whose weights fade towards its ends. When an output
// frame is exactly a source frame, the source frame is shared by reference instead.
#pragma once

#include "edit/keypad.h"
#include "reels/reels.h"

#include <vector>

struct Channel;
class MoClip;

// The page's values (numeric records edited with the keypad).
extern NumericRecord TimewarpFrame;           // current output frame, 1 .. TimewarpFrames
extern NumericRecord TimewarpFrames;          // output length in curve mode
extern NumericFloatRecord TimewarpMixNumeric; // mix width in output frames
extern NumericRecord TimewarpPreWeight, TimewarpPostWeight;    // percent at the trails' far ends
extern NumericFloatRecord TimewarpPreTrail, TimewarpPostTrail; // trail lengths
extern NumericRecord TimewarpLength;    // output length at constant speed (negative: reversed)
extern NumericRecord TimewarpPercent;   // the length in percent of the source
extern NumericFloatRecord TimewarpTime; // the length in seconds
extern int TWLengthMode;                // 0 length, 1 percent, 2 time decides
extern int TimewarpOn;                  // 1 constant speed, 0 curve
extern int TimewarpSpreadAnim;          // the trail switch
extern int TimewarpFieldMode;           // 0 frames, 1 fields
extern int TimewarpLastLength;          // output length the curves were last scaled for
extern int TimewarpRedrawPending;
extern int TimewarpUpdateMode, TimewarpChAutoKey;

// The source: its frame count and frame table.
extern int TimewarpSourceFrames;
extern const ClipFrameRecord* TimewarpSourceTable;

extern Channel* TimewarpChannels; // "TimeWarp": "Timing", "Mix"/"Mix", "Trail"/...

// The rate the lengths convert with: 30 under NTSC, else 25.
int TimewarpFps();

// Channels and lengths.
void TimewarpInit();
void TimewarpUnInit();
void TimewarpResetChannels(int all);
void TimewarpResetEditor();
void TimewarpUpdateLength();
void TimewarpSetCurrentFrame(int update);
void TimewarpFetchChannelValues();
void TimewarpSetChannelValue(Channel* channel, float value);
void TimewarpScaleChannel(int oldLength, int newLength);
void TimewarpUpdateLastEditedLength(int length);
// The action of a length, percent or time item: skips zero against the previous value.
void TimewarpLengthEntered(int phase);
void TimewarpPercentEntered(int phase);
void TimewarpTimeEntered(int phase);

// Rendering.
float TimewarpSourcePosition(double x);
int TimewarpFieldBin(float position);
float TimewarpTrailWeight(float a, float b, float c);
int TimewarpCacheSlot();
void* TimewarpFetchSource(float position);
// The weights of output time x, two bins per source frame (what TimewarpRenderFrame blends).
const std::vector<float>& TimewarpWeights(double x);
void TimewarpRenderFrame(void* dst, double x);
void TimewarpRenderFields(double x);
void TimewarpPrepare();
// Fills dst's frame table (|length| entries already there) with the timewarp of src. 1 when
// every frame was made; 0 when stopped by the pen or src or dst is missing. The page's settings
// changed for the run are restored however it ends, an error included.
int TimewarpDoProcess(const ClipRecord* src, ClipRecord* dst, long length, float mix,
                      int renderMode, Channel* channel, long offset);

// Cache statistics since the last reset (lookups and hits), for the benchmark.
struct TimewarpCacheStats {
    long lookups = 0, hits = 0;
};
extern TimewarpCacheStats TimewarpCacheCounters;

// The pen poll that stops a render (the pointer's user interrupt); replaceable by tests.
extern int (*TimewarpUserInterrupt)();

// Setup files.
extern char TimewarpDirectory[1024], TimewarpExtension[20];
int TimewarpConfig(const char* line);
void TimewarpSaveFile(const char* path);
const char* TimewarpSave(const char* name, const char* fallback, int quiet);
void TimewarpSaveFromLibrary(const char* name);
// The tree read from a setup file, or null (no version, an unreadable value, no "End": the
// page's values are then restored as they were before the load).
Channel* TimewarpLoadChannel(const char* name, int report, char* buffer);
Channel* TimewarpLoadFile(const char* path, int report);

// The pages' operations once the clips are picked: the source from the front role, the
// destination from the destination role; the timewarp of the current settings (or the edit
// page); the clip of `length` frames from TimewarpFrame on at the destination (channel: the
// curve); a reversed copy of the source, which shares its frames.
void TimewarpTakeSource();
void TimewarpRememberDestination();
void TimewarpProcess();
ClipRecord* TimewarpCreateClip(long length, Channel* channel);
void TimewarpMakeReverse();

// The rows of the "Timewarp" and "TimewarpEdit" pages.
struct MenuFunctionRecord;
extern MenuFunctionRecord TimewarpMenuFunctions[];
