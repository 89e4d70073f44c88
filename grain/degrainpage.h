// The grain-removal page on the effect-module frame: a front clip and a destination, the front or
// the grain removed from it in the page's viewer, the gain and radius of each colour channel on
// sliders (optionally moved together, with one level of undo), and processing from the current
// frame to the last into a new clip. The work is done by one DeGrainNode the page owns; a caller
// with its own node enters the page on it through degrainDeGrain.
#pragma once

#include "edit/effect.h"
#include "grain/degrain.h"
#include "reels/roles.h"

struct MenuFunctionRecord;

extern ModuleRecord DeGrainInfo;
extern DeGrainNode* DeGrainPageNode;   // created by DeGrainInit
extern DeGrainNode* DeGrainActiveNode; // the node every item acts on
extern ClipSetRecord DeGrainClipSet;   // the clips of the last Select
extern int32_t degrainSelected;        // 1 once Select has run
extern int32_t degrainPropGain, degrainPropRadius;
// The crop switch, frame (0) or field (1) mode, and the channel display switches.
extern int32_t degrainCrop, degrainFieldMode, degrainExclusive, degrainShow[3];
// The slider records: red, green, blue gain, then red, green, blue radius.
extern NumericFloatRecord degrainSliders[6];

void DeGrainInit();
void DeGrainUnInit();
// Enters the page on a node with its own buffers and callbacks (the page's own node when it is
// entered from its Select button), at a frame (from 1) of frames.
void degrainDeGrain(DeGrainNode* node, int width, int height, unsigned char* front,
                    unsigned char* smooth, unsigned char* edges, unsigned char* spare,
                    unsigned char* output, int frame, int frames, DeGrainFrameFn readFrame,
                    void* readData, DeGrainFrameFn writeFrame, void* writeData,
                    DeGrainExitFn exitPage);
// The page opened (from the Effects page): the shared timeline drives the page's frame.
void DeGrainEnter();
// The page's clips: front and destination chosen on the reels; Same reuses the front of the last
// Select (error 331 before any).
void DeGrainSelect();
void DeGrainSame();
// A slider's value in a numeric-editor phase: the links move the group, the end of a drag or a
// typed value reaches the node and renders again.
void DeGrainSliderChanged(int slider, int phase);
void DeGrainUndo();
// The node's values changed (a setup loaded): the page shows them and renders again.
void DeGrainValuesChanged();
void DeGrainResetParams();
// From the current frame to the last into a new clip, whole frames with the crop switch off
// meanwhile (back as it was afterwards, after a stop or an error too).
void DeGrainProcess();
// A crop box from a drag's image corners (at least 32 x 32, inside the frame); 0 when the drag
// missed the frame.
int DeGrainSetCrop(float fx1, float fy1, float fx2, float fy2);

extern MenuFunctionRecord DeGrainMenuFunctions[];
