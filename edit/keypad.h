// The numeric editor every page uses to change a value: dragging the pen across a value's item
// steps it; pressing without a drag opens typed entry from the keyboard or the keypad page (an
// arithmetic expression for integers and floats, a timecode or frame count with a four-function
// calculator for timecodes). Enter stores the result clamped to the value's range and tells the
// page through its phase callback. One value is edited at a time.
#pragma once

#include "clip/timecode.h"

#include <cstdint>

struct MenuFunctionRecord;

// Kinds: the menu-function types of the items bound to the records below.
constexpr int16_t NUMERIC_INT = 512;
constexpr int16_t NUMERIC_FLOAT = 1024;
constexpr int16_t NUMERIC_TIMECODE = 2048;

// Phases with which the editor calls a value's action.
enum NumericPhase {
    NUMERIC_OPENED = 0,
    NUMERIC_DRAG_STEP = 1,
    NUMERIC_DRAG_END = 2,
    NUMERIC_STORED = 3,
    NUMERIC_UPDATED = 4,
    NUMERIC_PLUS = 5,
    NUMERIC_MINUS = 6,
};

// The value record of an integer item is `NumericRecord` (clip/timecode.h).

// The value record of a float item.
struct NumericFloatRecord {
    float value;
    float minimum;
    float maximum;
    float increment;
};
static_assert(sizeof(NumericFloatRecord) == 16, "four words, as every float item reads them");

// One field of a timecode. The four records of a timecode carry the same four field pointers
// (one of them to itself) and the same mode pointer (25, 30, 24, -1 for 30 drop-frame, 0 unset).
struct NumericTcStruct {
    int32_t value;
    int32_t minimum;
    int32_t maximum;
    float increment;
    NumericTcStruct* hours;
    NumericTcStruct* minutes;
    NumericTcStruct* seconds;
    NumericTcStruct* frames;
    int32_t* mode;
};

// Links four field records and a mode word into one timecode: ranges 0-23, 0-59, 0-59 and
// 0-24 (0-29 for 30-frame modes), increment 1.
void NumericTcLink(NumericTcStruct fields[4], int32_t* mode);

// ---- Editor state ----------------------------------------------------------------------------

constexpr int NUMERIC_STRING_SIZE = 200;

extern int16_t NumericType;
extern void* NumericAddress; // null when no entry is open
extern int32_t* NumericStatus;
extern void (*NumericCheck)(int phase);
extern float NumericMin, NumericMax, NumericIncrement, NumericValue;
extern int NumericFlag;
extern char NumericString[NUMERIC_STRING_SIZE];
extern int16_t NumericStringPointer;
extern char NumericTcString[NUMERIC_STRING_SIZE];
extern int16_t NumericTcStringPointer;
extern NumericTcStruct *NumericHours, *NumericMinutes, *NumericSeconds, *NumericFrames;
extern int32_t* NumericFCM;
extern int64_t NumericTcAccumulator; // frames; 64 bits so that a product cannot wrap
extern int64_t NumericTcValueOnEntry;
extern int16_t NumericTcOp; // 0 "=", 1 "+", 2 "-", 3 "*", 4 "/"
extern int16_t NumericTcEndInput;
extern int16_t NumericTcEntryMode; // 0 timecode digits, 1 frame count
extern int32_t NumericActive;
// The enter hook (the character and key hooks are the display layer's NumericInputFunction and
// NumericEventFunction, which the main loop's key handling reads).
extern void (*NumericEnterFunction)();

// The largest frame count the calculator shows (eight digits).
constexpr int64_t NUMERIC_TC_MAX_COUNT = 99999999;

// ---- Opening and closing ---------------------------------------------------------------------

// Opens the editor on a value record of the given kind. check is the value's phase callback
// (null: none), range an optional record whose words from the minimum on replace the value
// record's, keypad non-zero when the item opens the keypad page.
void NumericInit(void* value, int kind, int32_t* active, void (*check)(int), void* range,
                 int keypad);
void NumericEnd();
void NumericUpdate();
void NumericAbort();
int NumericIsActive();
void SetNumericFunctions(void (*input)(int), void (*enter)(), void (*event)(int));
void ClearNumericFunctions();

// ---- Typing and steps ------------------------------------------------------------------------

void NumericInput(int character);
void NumericTcInput(int character);
void NumericEnter();
void NumericEvent(int device);
void NumericEvaluate();
void NumericAddIt();
void NumericSubtractIt();
void NumericAddTo(float n);
void NumericNegate();
void NumericClear();
// Steps a record directly, without the editor (pen pressure scales the step).
void NumericIntAdd(NumericRecord* record, int n);
void NumericFloatAdd(NumericFloatRecord* record, float n);

// The calculator: completes the pending operation and makes op the next one.
void EvaluateTcOp(int op);
// The frames of what was typed (timecode digits or a frame count).
int64_t NumericGetFrames();

// ---- Timecode texts --------------------------------------------------------------------------

char* TCIntsToString(int hours, int minutes, int seconds, int frames, int mode, char* buffer);
void TCStringToInts(const char* text, int* hours, int* minutes, int* seconds, int* frames);
NumericTcStruct TCStringToNumericTcStruct(const char* text, int mode, NumericTcStruct record);
char* NumericTcStructToTCString(NumericTcStruct record, char* buffer, int* mode);
void NumericTcStructDisplay(const char* text, NumericTcStruct record);
void NumericTcStructValidateDisplay(NumericTcStruct record);
// Adds n frames (negative: takes them away) to a timecode's four fields through its text form,
// in the timecode's mode, and redraws the fields that changed.
void NumericTcStructAddDuration(NumericTcStruct record, int n);

// 1 when a timecode item's record is in 30 drop-frame mode.
int NumericTimecodeDropFrame(const void* value);

// ---- The keypad page -------------------------------------------------------------------------

extern int32_t NegVar;
extern MenuFunctionRecord NumericMenuFunctions[];
