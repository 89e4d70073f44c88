// The warp and morph page's sources: which of the front, back and matte the current frame
// needs, the framestore frame of each with its slip (clamped to the clip), and reading only what
// changed into the page's buffers; and the composition of the unwarped (flat) layers in memory,
// as the renderer's pass composes them, for the page's result view.
#pragma once

#include "morph/morfrecord.h"

struct ClipRecord;

struct MorfSourcePlan {
    int NeedFront, NeedFrontMatte, NeedBack, NeedMatte;
    int32_t FrontFrameNumber, BackFrameNumber, MatteFrameNumber; // -1: none
};

// The framestore frame of a role's clip at the page frame (from 1) with its slip, clamped to the
// clip's first and last frames; -1 for no clip or a clip without frames.
int32_t MorfSourceFrame(const ClipRecord* clip, int frame, int slip);
// The plan for the record at the page frame, the roles' clips given (null for none);
// processing: the output loop runs.
MorfSourcePlan MorfPlanSources(const MorfRecord* r, int frame, const ClipRecord* front,
                               const ClipRecord* back, const ClipRecord* matte, int processing);

// How a frame is read into a buffer: the framestore's reader unless a test puts its own.
using MorfFrameReader = void (*)(int32_t frame, void* buffer);
extern MorfFrameReader MorfReadFrame;
// The frame last read into each page buffer (-1 none) and how many reads were made.
extern int32_t MorfCurrentFront, MorfCurrentBack, MorfCurrentMatte;
extern int MorfReadCount;
// Reads what the plan needs and is stale into front, back and matte; 1 when anything was read.
// With fromCache (the textured result shown interactively) a warped front or back whose texture
// image the cache holds is not read: the texture is loaded from the cached image.
int MorfReadPlanned(MorfRecord* r, const MorfSourcePlan& plan, void* front, void* back,
                    void* matte, int fromCache = 0);
// The framestore frames the page's layers stand for at the current frame, read into the buffers
// or found in the texture cache (-1 none): the keys of the textures made of them.
extern int32_t MorfFrameFront, MorfFrameBack, MorfFrameMatte;
// Forgets what the buffers hold (entry, a partition change).
void MorfForgetSources();

// The dissolve as the renderer takes it: the channel's percent over 100, clamped to 0..1.
float MorfDissolveFraction(float percent);
// Composes the unwarped layers of the record into out (three channels a pixel, depth 8 or 12
// bits: bytes, or 16-bit words holding the level x 16): a flat front times 1 - d (times the
// matte when the matte is on), a flat back blended over it by d, a flat back under a warped
// front (which the renderer blends over it by 1 - d) or alone as it is, no front and no back
// black. Warped layers are the
// renderer's and are not drawn here. Depths other than 8 and 12 end the
// program: no caller may ask for them.
void MorfComposeFlat(const MorfRecord* r, float dissolve, const void* front, const void* back,
                     const void* matte, void* out, int pixels, int depth);
