// The values the keyer page's items are bound to, which the record's channels mirror: their
// bounds (set at start-up), the copy of the current record into them, the push of one value
// into its channel, the copy back with change detection, and the two undo slots.
#pragma once

#include <cstdint>

#include "clip/timecode.h"
#include "edit/keypad.h"

struct Channel;

enum { KEY_LOW_SOFT = 0, KEY_LOW_TOL = 1, KEY_HIGH_TOL = 2, KEY_HIGH_SOFT = 3 };

struct KeyPageValues {
    int32_t setMenu, matteMenu, rangeMenu, diffMenu, compMenu, diffMore;
    int32_t showMode;
    int32_t chMode, chInterpType, chExtrapType;
    int32_t updateMode, autoKey, displayProcess;
    NumericRecord frame, frames;
    NumericRecord frontSlip, backSlip, keyInSlip;
    NumericRecord globalSoftness, globalTolerance;
    NumericRecord diffSoft;
    NumericRecord filterWidth, filterHeight;
    NumericRecord featherWidth;
    NumericRecord gain, lift;
    NumericRecord erodeWidth, shrinkWidth;
    NumericRecord matteFilterWidth, matteFilterHeight;
    float shapesRef;
    NumericRecord maskFilterWidth, maskFilterHeight;
    uint16_t compColor[4];
    NumericRecord histoMinInput, histoMaxInput, histoMinOutput, histoMaxOutput;
    NumericFloatRecord histoZoom;
    int32_t erode, shrink, invert, filter, matteFilter, maskFilter, correctFront, mask, feather,
        crop;
    int32_t maskSelect, maskInterpType;
    int32_t curvesOn, curvesEditMode, curvesSetMenu, suppMenu, matteCurvesEditMode,
        matteCurvesSetMenu;
    int32_t spaceFlag[3][3];      // [space][letter]: one value for the High and Low items
    uint16_t keyColor[3][3];      // [space][buffer order: R G B; V Y U; S L H]
    NumericRecord range[3][3][4]; // [space][letter][KEY_LOW_SOFT .. KEY_HIGH_SOFT]
};
extern KeyPageValues KeyValues;

// Start-up: the bounds that depend on the depth (tolerances and histogram levels 0..limit,
// softness 0..10000, comp colour at 12 bits), and the kernels' fixed tables.
void KeyEngineInit();

void KeyLoadPageValues();
// Sets the channel that mirrors value from its integer (keyed at the current frame when the
// record keys automatically). KeyPushFloat stores a float, truncated, first.
void KeyPushValue(NumericRecord* value);
void KeyPushFloat(NumericRecord* value, float v);
// The record's channels into the page values, recomputing what changed.
void KeySyncPageValues();
// KeySyncPageValues, then the mask interpolation to the mask lasso.
void KeySyncPageValuesAndMask();

void KeyUndoStore(int slot);
void KeyUndoRestoreFlags(int slot);
void KeyUndoSnapshot();
void KeyUndo();
