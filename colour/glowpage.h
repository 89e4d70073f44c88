// The glow page on the effect-module frame: a front clip (through an optional matte) given a glow
// frame by frame into a new clip at the destination. Threshold, softness, the two radii and the
// intensity are channels keyed at the current frame while auto-key is on; the tint comes from
// the colour picker; the blend (screen or add) and the passes are plain values. While the page is
// open it drives the shared timeline widget (its buttons step the page's frame); leaving the page
// lets the widget go.
#pragma once

#include "colour/colorpicker.h"
#include "colour/glow.h"
#include "edit/effect.h"

struct MenuFunctionRecord;

extern ModuleRecord OpticsInfo;
// The animated values (percent of LMT, pixels, percent) and their channels.
extern ModuleParamRecord OpticsThreshold, OpticsSoftness, OpticsRadiusX, OpticsRadiusY,
    OpticsIntensity;
extern ColorPickerColour OpticsTint; // at the program's depth; white at first
extern int32_t OpticsBlend;          // GLOW_SCREEN or GLOW_ADD
extern NumericRecord OpticsPasses;   // 1 ... 10, 3 at first
extern int32_t OpticsWithMatte;      // 1: Select picks a matte too

void OpticsInit();
void OpticsUnInit();
// The page opened (from the Effects page): the timeline widget registered on the page's frame.
void OpticsEnter();
// The page left: the timeline widget let go, the viewer's keys released.
void OpticsLeave();
// The page with these clips (matte may be null); error 532 when a clip has no frames.
void OpticsSetup(ClipRecord* front, ClipRecord* matte);
// The glow's parameters at a frame (from 1): the channels' values there, the tint, blend, passes.
GlowParams OpticsParamsAt(int frame);
// Renders module frame f (from 1) into the result buffer.
void OpticsRender(int frame, int draw);
// From the current frame to the last into a new clip at the destination (error 430 with nothing
// selected).
void OpticsProcess();

extern MenuFunctionRecord OpticsMenuFunctions[];
