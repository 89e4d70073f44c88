// The timewarp page's side of soft editing: the curve and settings of the timewarp clip under
// soft edit loaded into the page (and rescaled when that clip changes length), and the page's
// edited settings given back to it when the edit page is left. The soft-edit reel lives below
// this module, so it reaches these functions through its own hook table, and they reach the
// soft-edit reel through TimewarpSoftEditHooks; app/ fills both once the soft-edit reel exists.
#pragma once

#include <cstdint>

struct Channel;
struct ClipRecord;
class MoClip;

// The parameter record of a timewarp to create or to give back.
struct TWParams {
    MoClip* source = nullptr;
    float mix = 0.0f;
    int length = 0;
    int renderMode = 0; // 0 frames, 1 fields
    MoClip* created = nullptr;
    int16_t reel = 0;
    Channel* channel = nullptr; // a copy of the page's tree, or none
    int spare = 0;
};

// A timewarp clip's settings as the clip model keeps them.
struct TimewarpClipInfo {
    float mix = 0.0f;
    int renderMode = 0;
    int length = 0;             // output frames
    Channel* channel = nullptr; // its curve, or none (the default ramp)
};

// What the timewarp page needs of the soft-edit reel. An empty entry: no soft-edit reel.
struct TimewarpSoftEditHookTable {
    // The timewarp clip under soft edit: its settings and the core record of its input clip 0;
    // 0 when there is none.
    int (*clip)(TimewarpClipInfo* info, const ClipRecord** input);
    // The core record of the clip under soft edit, or null.
    ClipRecord* (*clipStruct)();
    // Gives the timewarp clip under soft edit new settings (the channel is copied and saved by
    // the clip model) and marks it for a new render.
    void (*set)(int renderMode, float mix, Channel* channel);
    // The soft-edit panel's values drawn again.
    void (*menuUpdate)();
    // Renders the clip under soft edit and places it at (reel, position; -1 where it is).
    void (*render)(short reel, short position);
};
extern TimewarpSoftEditHookTable TimewarpSoftEditHooks;

// 1 while the edit page was entered from the soft-edit page.
extern int TimewarpFromSoftEdit;

// Loads the page from the timewarp clip under soft edit: curve mode, its length, field mode and
// mix, its input as the source, its curve (or the default ramp). 0 when there is no such clip.
int TimewarpSoftEditCurveInit();
// The same from the given settings and source (what TimewarpSoftEditCurveInit fetches).
void TimewarpSoftEditCurveLoad(const TimewarpClipInfo& info, const ClipRecord* input);
// A timewarp clip with a curve changing length from oldLength to newLength: the page loads it
// and stretches the curve in time. Answers the page's tree, which the caller gives the clip.
Channel* TimewarpSoftEditRescale(int oldLength, int newLength);
// Gives the edited settings (render mode, mix, channel) back to the clip under soft edit and
// renders it again on the soft-edit reel; nothing unless the page was entered from there.
void TimewarpApplySoftEdit(const TWParams* params);
