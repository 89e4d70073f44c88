// The grain-synthesis page on the effect-module frame: a front clip and a destination, the front
// or the front with film grain in the page's viewer, the stock the grain follows, its gain and
// x and y radius per colour channel and the exposure offset (f-stop), and processing from the
// current frame to the last into a new clip. The work is done by one ReGrainNode the page owns.
#pragma once

#include "edit/effect.h"
#include "grain/regrain.h"
#include "grain/regrainedit.h"
#include "reels/roles.h"

struct MenuFunctionRecord;

extern ModuleRecord ReGrainInfo;
extern ReGrainNode* ReGrainPageNode; // created by ReGrainInit
extern ClipSetRecord ReGrainClipSet;     // the clips of the last plain Select
extern ClipSetRecord ReGrainCompClipSet; // of the last compositing Select
// The selection mode (0 front and destination, 1 front, back, matte and destination), 1 while
// the page works with a back and a matte, and the back and matte modes shown.
extern int32_t regrainMode, regrainCompositing, regrainBackMode, regrainMatteMode;
extern int32_t regrainStock;         // the stock button lit: 0 to 6
// 1 the film stocks, 2 the custom curves; 1 for one grain in the three channels.
extern int32_t regrainSetMenu, regrainMono;
// The crop switch and the channel display switches.
extern int32_t regrainCrop, regrainExclusive, regrainShow[3];

void ReGrainInit();
void ReGrainUnInit();
// The page opened (from the Effects page): the shared timeline drives the page's frame.
void ReGrainEnter();
// The page's clips: front and destination chosen on the reels; Same reuses the front of the last
// Select with a new destination (error 331 before any).
void ReGrainSelect();
void ReGrainSame();
// The clips Same picks again in a selection mode: a compositing selection's in compositing mode;
// in plain mode a plain selection's, else a compositing selection's front alone. Null when there
// is none (error 331).
ClipSetRecord* ReGrainSameSet(int mode);
// A slider or the f-stop in a numeric-editor phase: the end of a drag, or a typed value, reaches
// the node and renders again.
void ReGrainValueChanged(int value, int phase);
void ReGrainStockChanged();
// The preview rendered again and shown (after the curves changed).
void ReGrainRerender();
// The node's values changed (a setup loaded, a reset): the page shows them and renders again.
void ReGrainValuesChanged();
// A crop box from a drag's image corners (at least 15 x 15, inside the frame), and grain
// measured under a drag: 0 when the drag missed the frame or the area is too narrow.
int ReGrainSetCrop(float fx1, float fy1, float fx2, float fy2);
int ReGrainMeasureDrag(float fx1, float fy1, float fx2, float fy2);
// From the current frame to the last into a new clip, whole frames with the crop switch off
// meanwhile (back as it was afterwards, after a stop or an error too).
void ReGrainProcess();

extern MenuFunctionRecord ReGrainMenuFunctions[];
