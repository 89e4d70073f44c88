// Brush evaluators and the dab. Eight brush parameters (size, rate, pressure, noise, jitter,
// direction, roll, colour) each have a value and a source that says how the value is modulated
// at the moment of a dab: off, constant, by pressure, by direction of travel, by the image under
// the pen in the front, back, save or destination buffer, or at random. Two tables of
// evaluators implement the sources; SetDrawBrushFunctions picks one per parameter; DrawBrush
// turns the evaluated values into one GL dab: the brush texture drawn as a square at the pointer,
// its colour the given colour and its alpha brush value x pressure opacity. The caller chooses
// buffers, colour masks and blending.
//
// Also here: the dab spacing handed to the pointer flow (PaintSetRate), the number of dabs on a
// line, and PaintFrand, the painters' pseudo-random numbers.
#pragma once

#include "paint/paintstate.h"

#include <cstdint>

constexpr int PAINT_EVAL_SOURCES = 10; // source codes 0..9 (8 no word, 9 random)

// Parameter evaluator: (value, tile) -> value modulated by its source.
using BrushEvaluator = float (*)(int16_t value, int tile);
// Colour evaluator: (amount 0..100, colour, tile) -> colour (red, green, blue meaningful).
using BrushColourEvaluator = PaintColour (*)(int16_t amount, PaintColour colour, int tile);

extern const BrushEvaluator BrushFunctions[PAINT_EVAL_SOURCES];
extern const BrushColourEvaluator ColorFunctions[PAINT_EVAL_SOURCES];
extern BrushEvaluator EvaluateBrushSize, EvaluateBrushRate, EvaluateBrushPressure,
    EvaluateBrushJitter, EvaluateBrushDirection, EvaluateBrushRoll;
extern BrushColourEvaluator EvaluateBrushColor;

// Picks the evaluators by the source words. A word outside 0..9 counts as off (message 147
// names it) and is set to 0.
void SetDrawBrushFunctions();
// The colour-source menu choice (BrushColorUISource 0 target, 1 front, 2 back, 3 save) into
// BrushColorSource; another choice is refused with message 147 and changes nothing.
void PaintSetBrushColourSource();
// Brush values and sources back to their defaults (the noise pair stays).
void p_resetBrushParameters();
// Post-actions of the source items: in the geometry menu the change goes to the strokes.
void p_updateBrushSizeSource();
void p_updateBrushRateSource();
void p_updateBrushPressureSource();
void p_updateBrushNoiseSource();
void p_updateBrushJitterSource();
void p_updateBrushDirectionSource();
void p_updateBrushRollSource();
void p_updateBrushColourSource();

// One dab at the pointer: colour is red, green, blue in 0..1; clearAround first clears a square
// of 1.5 x size + 6 to (0, 0, 0, 0); rect (x1, y1, x2, y2, screen, inclusive) receives the dab's
// square when given. Nothing is drawn without a brush.
void DrawBrush(const float colour[3], int clearAround, int tile, int rect[4]);
// A run of dabs: texturing with the brush and the alpha test stay on from one dab to the next
// instead of being switched on and off around each (on a software renderer every switch costs a
// new fragment pipeline, half of a small dab's time). Begin at the start of a stroke's dabs and
// pause before any other drawing in between (pixel copies and draws are textured and alpha
// tested too); the next dab of the run switches them on again. End puts them back off. Runs
// nest; the outermost end ends the run. What a dab draws is the same inside a run as outside.
// The display layer's cursor function pauses the run before it draws.
void PaintDabRunBegin();
void PaintDabRunPause();
void PaintDabRunEnd();
bool PaintDabStateOn(); // texturing and the alpha test are on for the run
struct PaintDabRun {
    PaintDabRun() { PaintDabRunBegin(); }
    ~PaintDabRun() { PaintDabRunEnd(); }
    PaintDabRun(const PaintDabRun&) = delete;
    PaintDabRun& operator=(const PaintDabRun&) = delete;
};
// For the tests: forget the pair last handed to PaintSetRate (back to 100, 90) and count calls.
void PaintDabResetRateCache();
int PaintDabRateCalls();

// Dab spacing for a size value and a rate (at least 0.5 pixel).
float p_brushSpacing(int sizeValue, int rate);
// Hands the spacing to the pointer flow and returns it.
float PaintSetRate(int sizeValue, int rate);
// Passes PaintSpacing to the pointer flow, then sets the rate again.
void PaintSetSpacing();
// Dabs on a line at the current size and rate: hypot / spacing, truncated (16-bit differences
// for the integer form).
int PaintBrushSamplesOnLine(int x1, int y1, int x2, int y2);
int p_brushSamplesOnLineF(float x1, float y1, float x2, float y2);

// A pseudo-random float in [0, 1) in steps of 0.0001; the seed makes runs repeatable.
float PaintFrand();
void PaintSeedRandom(uint32_t seed);

// Numbered message of every refused stroke or code ("PAINT : Refused: %s").
constexpr int PAINT_MSG_REFUSED = 147;
constexpr int PAINT_MSG_NO_FILTER = 146;
