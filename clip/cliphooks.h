// What the clip model needs of the modules above it: the reels (the core records of clips),
// editing (rendering of timewarps and dissolves, playback), video and clip management. Start-up
// in app/ fills in the entries of the modules that are built. An empty entry is a module that
// is not there: the call that needs it answers "not available" (null, -1 or 0 as it says) and
// changes nothing; nothing pretends to have worked.
#pragma once

#include "persist/PbUId.h"

class MoClip;
class MoTransition;
struct ClipRecord;      // the reels' core record of a clip
struct ClipFrameRecord; // one entry of its frame table
struct Channel;         // an animation channel
struct DissolveParams;  // the dissolve page's settings

struct ClipHookTable {
    // ---- Reels --------------------------------------------------------------------------
    // The clip's core record and its place (reel, position), or null.
    ClipRecord* (*clipStruct)(MoClip* clip, short* reel, short* pos);
    // Moves the core record to reel position pos (18: off the desktop); 0 when done.
    int (*move)(MoClip* clip, short reel, short pos);
    // Centres the reel on the clip at the frame; non-zero when done.
    int (*center)(MoClip* clip, int frame);
    // A new[] array of the core record's frame numbers and their count; null without one.
    int* (*framesToSave)(MoClip* clip, int* count);
    // Allocates the clip's core record at reel position pos with these frames; 0 when done.
    int (*restoreFrames)(MoClip* clip, short reel, short pos, const int* frames, int count);
    // The clip was renamed: update the core record's name, short name and reel display.
    void (*renamed)(MoClip* clip);
    // Builds (or rebuilds) an edited clip's core record from its inputs by compute mode: 0
    // assembles what exists and leaves frame 8 where a frame is still to be rendered, 1 renders
    // everything. 0 when done.
    int (*renderEdit)(MoClip* clip, int computeMode);
    // Recomputes a transition's frames in the montage that holds it; 0 when done.
    int (*recomputeTransition)(MoTransition* trx, int computeMode);

    // ---- Editing ------------------------------------------------------------------------
    // Renders a timewarp of src into dst (|length| entries already there; a negative length
    // runs backwards); 1 when every frame was made.
    int (*timewarpDoProcess)(const ClipRecord* src, ClipRecord* dst, long length, float mix,
                             int renderMode, Channel* channel, long offset);
    // Saves the timewarp page's setup under a name (the clip's unique id as text) and answers
    // the name used (null when not saved); loads one into the page and answers its channels.
    const char* (*timewarpSave)(const char* name, const char* fallback, int quiet);
    Channel* (*timewarpLoadChannel)(const char* name);
    // The weights of dissolve frame i of n, and the rendering of one dissolve frame.
    void (*dissolveCompute)(int i, int n, int fieldFlag, Channel* channel, float* w1, float* w2);
    void (*dissolveRenderFrame)(int type, const ClipFrameRecord* out, const ClipFrameRecord* in,
                                float w1, float w2, ClipFrameRecord* result);
    // Saves a dissolve curve (answers the name it was saved under) and loads one.
    const char* (*dissolveSave)(const char* name, const char* fallback, int quiet);
    Channel* (*dissolveLoadChannel)(const char* name, int report);
    void (*editingDissolveCreate)(DissolveParams* params);
    void (*play)(int reel);
    void (*endPlay)();
    void (*playSetViewerClip)(ClipRecord* clip);
    void (*playDestination)(void (*routine)(), int argument);

    // ---- Video --------------------------------------------------------------------------
    // Non-zero while the disk recorder records every result automatically.
    int (*ddrAutoRecord)();

    // ---- Audio ----------------------------------------------------------------------------
    // Samples of a source audio clip, kept in the data frames of its core record: read from
    // sample `position` on into native 16-bit samples, or written there (growing the frames as
    // needed). Answer the samples moved, -1 when the clip's samples cannot be reached.
    int (*audioReadSamples)(MoClip* audio, int64_t position, void* buffer, int samples);
    int (*audioWriteSamples)(MoClip* audio, int64_t position, const void* buffer, int samples);

    // ---- Clip management ----------------------------------------------------------------
    void (*saveDesktop)();
    // Makes the reels durable as they are (a clip was added to them) without moving the undo's
    // saved desktop; called before the clip is announced.
    void (*keepDesktop)();
    // The clip with the id (or, failing that, the name) on the desktop or in the libraries.
    MoClip* (*findClip)(const PbUId& id, const char* name);
};

extern ClipHookTable ClipHooks;
