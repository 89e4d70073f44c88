// Dissolves and mixes between clips on the effect-module frame. The dissolve page shapes the
// curve of a dissolve (the "Dissolve" channel: the outgoing image's share in percent) over the
// rate, the overlapping frames of two clips; soft edits render their dissolve frames through
// DissolveCompute and DissolveRenderFrame. The mix page blends a front and a back clip frame by
// frame into a new clip by an animated mix (the "Mix" channel: the front's share). Both save
// their settings and channel as setup files in the token text format.
#pragma once

#include "edit/effect.h"

#include <cstdint>

struct Channel;
struct ClipFrameRecord;
class MoClip;

// ---- The dissolve page -------------------------------------------------------------------------

extern ModuleRecord DissolveInfo;
extern Channel* DissolveChannels;
extern ModuleParamRecord DissolveValue;
extern NumericRecord DissolveRateNumeric, QuickDissolveRateNumeric, CrossFadeTrail;
extern int32_t DissolveOperation, CrossFadeType, RealTimeProcess;
extern int32_t ShowCrossFadeTrailFlag, ShowCrossFadeLengthFlag;

void DissolveInit();
void DissolveUnInit();
// Prepares the page for a dissolve of rate r whose clips and offsets the caller put into
// DissolveInfo (Clip[0] outgoing, Clip[1] incoming, FrontFrame/Offset[0], BackFrame/Offset[1]).
void DissolveSetup(int rate);
// Moves the curve's keys for a new rate (the end key follows from rate + 1).
void DissolveSetRate(int rate);
void DissolveResetChannel(int force);
void DissolveResetAll(ModuleRecord* record);
// The incoming weights of dissolve frame i (from 0) of n: from the channel, else the S curve.
void DissolveCompute(int i, int n, int fieldMode, Channel* channel, float* w1, float* w2);
// Reads the two entries' frames, blends them into a new frame and fills out for it.
void DissolveRenderFrame(int operation, const ClipFrameRecord* a, const ClipFrameRecord* b,
                         float w1, float w2, ClipFrameRecord* out);
int RealTimePossible();
void UpdateShowCrossFadeTrail();

// The record of a dissolve to create.
struct DissolveParams {
    MoClip* outgoing;
    long outgoingStart, outgoingEnd;
    MoClip* incoming;
    long incomingStart, incomingEnd;
    long length;
    int type;
    int renderingMode;
    long spare;
    int16_t destinationReel;
    Channel* channel;
    long last;
};
extern DissolveParams DissolveParamsRecord;

// What the mix and dissolve pages share: removing a curve's keys; the result for front shares
// a and b (a copy of one input, or their blend); whether frame f must be rendered again, from
// the curve and the shares of the last render.
void DissolveRemoveKeys(Channel* channel);
void DissolveRenderResult(ModuleRecord* record, float a, float b, int operation);
int DissolveNeedRenderOf(const ModuleRecord* record, Channel* curve, const float last[2], int f);

// ---- The mix page ------------------------------------------------------------------------------

extern ModuleRecord MixInfo;
extern Channel* MixChannel;
extern ModuleParamRecord MixValue;
extern NumericFloatRecord MixQuickValue;
extern int32_t MixOperation;
extern char MixSetupName[1024];

void MixInit();
void MixUnInit();
void MixSetup();
void MixUpdateSetup();
void MixResetChannel(int force);
void MixResetAll(ModuleRecord* record);
void MixRender(int frame, int draw);
int MixNeedRender(int frame);
void MixSelect();
void MixSame();
void MixEdit();

// ---- Setup files -------------------------------------------------------------------------------

extern char MixDirectory[1024], MixExtension[20];
extern char DissolveDirectory[1024], DissolveExtension[20];

// The "Mix" and "Dissolve" configuration keywords (directory, extension).
int DissolveConfig(const char* line);
void MixSaveFromLibrary(const char* name);
void MixLoadFromLibrary(char* name);
void DissolveSaveFromLibrary(const char* name);
void DissolveLoadFromLibrary(const char* name);
// Writes the dissolve page's setup; the name it was written under (valid to the next call).
const char* DissolveSave(const char* name, const char* fallback, int quiet);
// Reads a dissolve setup into the page; its "Dissolve" channel, or null.
Channel* DissolveLoadChannel(const char* name, int report);

// Both pages' rows: the mix page's first, then the dissolve page's.
extern MenuFunctionRecord DissolveMenuFunctions[];
