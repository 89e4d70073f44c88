// Spill suppression and matte curves: two channel trees of each record whose abscissa is an
// input value (hue, matte level), sampled into module tables whenever they change; the spill
// pass that corrects the front hue by hue; and the actions of the two curve pages' rows.
#pragma once

#include <cstdint>

#include "keyer/keykernels.h"

struct KeyRecord;
struct Channel;
struct ChannelEditorRecord;

enum { KEY_SUPPRESS = 0, KEY_SATURATION, KEY_RED, KEY_GREEN, KEY_BLUE, KEY_LUM, KEY_ADJUST };
enum { KEY_FRONT_CURVE = 0, KEY_BACK_CURVE = 1, KEY_MATTE_CURVES = 2 };

extern float KeySpillTable[6][KEY_MAX_RES];
extern uint16_t KeyFrontCurve[KEY_MAX_RES], KeyBackCurve[KEY_MAX_RES];
// The record whose matte curves the tables hold, and its change count when sampled.
extern const KeyRecord* KeyMatteCurvesOf;

int KeyCreateSpillCurves(Channel** children, ChannelEditorRecord** editor);
int KeyCreateMatteCurves(Channel** children, ChannelEditorRecord** editor);
void KeyDisposeSpillCurves(KeyRecord* record);
void KeyDisposeMatteCurves(KeyRecord* record);
void KeyResetSpillCurves(KeyRecord* record);
void KeyResetMatteCurves(KeyRecord* record);
void KeySampleSpillCurves(KeyRecord* record);
void KeySampleMatteCurves(KeyRecord* record);
// Tells the module that a record's matte curves were edited (the next KeyGetMatteCurve samples).
void KeyMatteCurvesChanged(KeyRecord* record);
// True when the tables do not hold the record's matte curves as they are now.
bool KeyMatteCurvesStale(const KeyRecord* record);
// The module forgets a record that is being closed.
void KeyCurvesForget(const KeyRecord* record);

// The integer hue of (r, g, b) at the program's depth, as the operators' RGB-to-HLS gives it.
int KeySpillHue(int r, int g, int b);
// The spill pass from source into destination (three channels), over the whole frame.
void KeySpillPass(void* destination, const void* source);
void KeySuppressSpill(void* destination, const void* source);
void KeyRefreshFront();

// Actions. KeyCurvesAction copies the Correct front, Suppress and Curves on values.
void KeyCurvesAction();
void KeyCurvesSetMenuAction(int curve);
void KeyCurvesEditModeAction(int mode);
void KeyCurvesFrameAllAction();
void KeyCurvesUndoAction();
void KeyCurvesResetAction();
void KeyCurvesResetSelectedAction();
void KeyMatteCurvesSetMenuAction(int curve);
void KeyMatteCurvesEditModeAction(int mode);
void KeyMatteCurvesFrameAllAction();
void KeyMatteCurvesUndoAction();
void KeyMatteCurvesResetAction();
void KeyMatteCurvesResetSelectedAction();
// Frame-all requests of the two editors, taken by the page's next draw.
extern int KeyCurvesFrameAllPending, KeyMatteCurvesFrameAllPending;
