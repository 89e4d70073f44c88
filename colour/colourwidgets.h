// The colour page's widgets: the histogram whose handles drive the record's levels channels, the
// curve editor on the record's curve channels, the vectorscope, and the rows of the tonal
// ranges. Each reads the pointer through the correction widgets' pointer reader.
#pragma once

#include "colour/curveedit.h"
#include "colour/hist.h"
#include "edit/keypad.h"

#include <cstdint>

extern HistRecord ColourHistogram;
extern CurveEditRecord ColourCurveEditor;
extern int32_t ColourHistChannel;  // 0 master, 1 red, 2 green, 3 blue
extern int32_t ColourCurveChannel; // 0 master, 1 red, 2 green, 3 blue
extern int32_t ColourScopeSource;  // what the histogram and the vectorscope show: 0 front, 1 result
extern NumericFloatRecord ColourScopeZoom;
// The tonal ranges as percentages: shadows end, highlights start, softness.
extern NumericFloatRecord ColourRangeShadows, ColourRangeHighlights, ColourRangeSoftness;

void ColourWidgetsInit();
// The widgets' values from the record's values as they are (the histogram's ranges, the range
// rows, the plain settings' rows).
void ColourWidgetsLoad();
// The histogram's expose callback: its ranges into the record's levels channels of its channel
// (keyed at the current frame with auto-key, or where a key is); flag 1 renders the current
// frame again, flag 0 also redraws the page's rows.
void ColourHistogramExpose(HistRecord* histogram, int flag);
// The current frame rendered again after a change of the record, and the viewer redrawn.
void ColourShowResult();
// A page row edited on the keypad or by a drag, by phase: one undo step per edit (the record
// as the keypad or the drag found it); true when the phase stores the row's value.
bool ColourRowEdit(int phase);
// The pointer as the page reads it: pen pressure, window position.
int ColourPointer(int* x, int* y);

// The buffer the histogram and vectorscope count (front or result), or null.
const void* ColourScopeBuffer();

// Actions and drawers of the page's rows.
void ColourHistogramAction();
void ColourHistogramDraw();
void ColourHistChannelChanged();
void ColourCurveAction();
void ColourCurveDraw();
void ColourCurveReset();
void ColourScopeDraw();
void ColourScopeChanged();
void ColourRangeChanged(int phase);
