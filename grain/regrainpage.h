// The grain-synthesis page on the effect-module frame: a front clip and a destination, the front
// or the front with film grain in the page's viewer, the stock the grain follows, its gain and
// x and y radius per colour channel and the exposure offset (f-stop), and processing from the
// current frame to the last into a new clip. The work is done by one ReGrainNode the page owns.
#pragma once

#include "edit/effect.h"
#include "grain/regrain.h"
#include "reels/roles.h"

struct MenuFunctionRecord;

extern ModuleRecord ReGrainInfo;
extern ReGrainNode* ReGrainPageNode; // created by ReGrainInit
extern ClipSetRecord ReGrainClipSet; // the clips of the last Select
extern int32_t regrainStock;         // the stock button lit: 0 to 6
// The value records: red, green, blue gain; red, green, blue x radius; the same for y; f-stop.
extern NumericFloatRecord regrainValues[10];

void ReGrainInit();
void ReGrainUnInit();
// The page opened (from the Effects page): the shared timeline drives the page's frame.
void ReGrainEnter();
// The page's clips: front and destination chosen on the reels; Same reuses the front of the last
// Select with a new destination (error 331 before any).
void ReGrainSelect();
void ReGrainSame();
// A value in a numeric-editor phase: every change reaches the node and renders again.
void ReGrainValueChanged(int value, int phase);
void ReGrainStockChanged();
void ReGrainProcess();

extern MenuFunctionRecord ReGrainMenuFunctions[];
