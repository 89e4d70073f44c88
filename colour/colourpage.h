// The colour page on the effect-module frame: a front clip corrected frame by frame into a new
// clip at the destination. The page edits one tonal group at a time (master, shadows, midtones,
// highlights): gain, offset, contrast and gamma of all channels and the saturation, keyed at
// the current frame when auto-key is on; every frame it shows and writes is what the indirect
// interface makes of the same record at that frame.
#pragma once

#include "colour/corr.h"
#include "edit/effect.h"

extern ModuleRecord ColourInfo;
extern CorrRecord* ColourRecord;
extern int32_t ColourGroup; // CORR_MASTER ... CORR_HIGHLIGHTS: the group the rows edit
// The rows of the current group (value records bound to the record's channels).
extern ModuleParamRecord ColourGain, ColourOffset, ColourContrast, ColourGamma, ColourSaturation;
extern char ColourSetupName[1024]; // the setup last loaded or saved ("None" at first)

void ColourInit();
void ColourUnInit();
// Binds the rows to the group's channels and shows their values at the current frame.
void ColourSetGroup(int group);
// The page with the front clip and the destination of the current selection; error 532 when
// the front clip has no frames.
void ColourSetup(ClipRecord* front);
// Renders module frame f (from 1) into the result buffer.
void ColourRender(int f, int draw);
// Setups: 1 on success; 0 with the reason shown (errors 533, 534 through the menu actions).
int ColourLoadSetup(const char* path);
int ColourSaveSetup(const char* path);

extern MenuFunctionRecord ColourMenuFunctions[];
