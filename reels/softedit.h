// Derived clips: cuts, extracts, duplicates, virtual sources, montages of shots joined by
// transitions, dissolves and timewarps, built as clip objects that reference their sources'
// frames; their frame tables assembled on the reels by compute mode; commit into source clips and
// removal from the desktop; and the background render the main loop runs when it is due.
//
// Compute mode 0 assembles a clip's table at once from what exists: the inputs' frames (each
// entry takes its own reference) and the transition and timewarp frames already rendered; a
// frame still to render is frame 8 and the clip is queued for the background pass. Mode 1
// renders everything now through the editing module (transitions recomputed, timewarps
// rendered). A derived clip whose core record does not exist yet gets one off the desktop
// (reel 18) at its first render; the caller then places it with softMove.
//
// Montages never contain montages: the builders flatten a montage input into its shots, so a
// shot always names a source, virtual source or timewarp clip.
//
// New clips come back holding one reference for the caller (and registered with the clip server
// when there is one); the caller releases it with objUnref once the clip is placed.
#pragma once

#include <cstdint>
#include <vector>

#include "clip/MoEdit.h"
#include "reels/reels.h"

struct Channel;

// Error numbers of derived clips and the soft-edit reel.
constexpr int ERR_SOFT_TRIM_END = 410;     // a shot would reach past its clip's start or end
constexpr int ERR_SOFT_TRX_LENGTH = 411;   // a transition longer than its shots
constexpr int ERR_SOFT_CYCLE = 412;        // a montage would contain itself
constexpr int ERR_SOFT_EDIT_EMPTY = 413;   // nothing on the soft-edit reel
constexpr int ERR_SOFT_NOT_EDITABLE = 414; // the view clip cannot be soft-edited

// Compute mode of the renders the pages ask for (the dissolve page sets 1 at its start).
extern int GlobalComputeMode;
// A background render is pending, and when it is due (microseconds of UsecRead, compared
// unsigned; the clock is restarted when the render is scheduled).
extern int SoftEditTask;
extern uint32_t SoftEditTaskTimeToElaps;
constexpr uint32_t SOFT_EDIT_DELAY_USEC = 300000;

// Entry flags of assembled tables.
constexpr uint32_t SOFT_FRAME_MARKS = 0x01 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100;

// The frames of a clip: its core record's count, else what its object says (a virtual source's
// length, a timewarp's |length|, a montage's assembled length); 0 for none.
int softGetLength(MoClip* clip);
// The input clip at a frame and the frame within it (a montage's shot, later shot inside a
// transition; a timewarp's source at the same frame); null for a source clip.
MoClip* softGetInputClipAt(MoClip* clip, int frame, int* frameIn);

// Two new clips (montage views): frames 0..frame-1 and frame..last. False when frame does not
// leave a frame on each side.
bool softCut(MoClip* clip, MoClip** a, MoClip** b, int frame);
// A new source clip of frames first..last sharing the clip's frames (placed on reel 18).
MoClip* softExtract(MoClip* clip, int first, int last);
// A duplicate: montages and timewarps as new objects of the same shots and settings, other clips
// as a new source clip sharing the frames (placed on reel 18).
MoClip* softDup(MoClip* clip, int mode);
// A virtual source showing one framestore frame `length` times (placed on reel 18); black is
// frame 9, the unavailable frame is frame 8 drawn in the second state colour. Null on failure.
MoClip* SoftVSrcVirtualCreate(int frameNo, int length);
MoClip* SoftVSrcBlkCreate(int length);
MoClip* SoftVSrcUnavailableCreate(int length);

// New montages, null when a range leaves its clip. Insert: dst's frames before `in`, src's
// sin..sout, dst's frames after `out`, under dst's name ((in+1, in) inserts). Splice: the two
// ranges (an empty second range gives one). View: one range of a clip.
MoMontage* montageInsert(MoClip* dst, int in, int out, MoClip* src, int sin, int sout);
MoMontage* montageSplice(MoClip* a, int as, int ae, MoClip* b, int bs, int be);
MoMontage* montageView(MoClip* clip, int first, int last);
// The two ranges joined by a transition of `length` frames (type 0 dissolve, 1 and 2 the
// non-additive mixes; render mode 0 frames, 1 fields): F1 + F2 - length frames. With a channel,
// the dissolve page's curve is saved under the transition's id and kept with it. Error 411
// when the transition is longer than either shot it joins (or shorter than 1).
MoMontage* montageDissolve(MoClip* out, int os, int oe, MoClip* in, int is, int ie, int length,
                           int type, int renderMode, Channel* channel);

// The shot at a montage frame (inside a transition `which` 0 takes the later shot, otherwise the
// earlier): its index, clip, range in the clip and the frame's position in the clip; -1 none.
int montageGetShotAt(MoMontage* m, int frame, int which, MoClip** clip, int* start, int* end,
                     int* pos);
// Replaces shot `shot` by clip's start..end; later transitions follow. Error 412 when the clip
// is the montage or is built from it; error 411 when a transition would be longer than the
// shot; false for a range outside the clip.
bool montageSetShotAt(MoMontage* m, int shot, MoClip* clip, int start, int end);
// New ranges of shots of their own clips, all or nothing: error 410 for a range past its clip's
// start or end, 411 when a shot would be left shorter than its transitions. The transitions
// follow the shots they close; those beside a changed shot forget their rendered frames.
struct SoftShotRange {
    int shot, first, last;
};
void montageSetShotRanges(MoMontage* m, const std::vector<SoftShotRange>& ranges);
// The transition by locator (0 containing the frame, 1 next at or after it, 2 containing, else
// the next): its index (or -1), the transition and the frame's offset inside it (out may be
// null).
int montageGetTrxAt(MoMontage* m, int frame, int locator, MoTransition** trx, int* out);
// Recomputes a transition's frames (forgets the rendered ones and renders its montage).
int trxRecompute(MoTransition* trx, int mode);

// A timewarp of src: rendering calls the editing module's timewarp with |length| entries
// (negative runs backwards); the timewarp page's setup is saved under the clip's id.
MoVTW* timewarpCreate(MoClip* src, float mix, int renderMode, int length, Channel* channel,
                      int offset);

// A timewarp clip's settings; false for a clip that is no timewarp.
struct SoftTimewarpInfo {
    float mix;
    int renderMode;
    int length;
    int offset;
    const char* setup; // the setup its curves were saved under ("" none)
};
bool timewarpGetInfo(MoClip* clip, SoftTimewarpInfo* info);
// Change one setting of a timewarp clip; its frames become frame 8 again and render in the
// background. Setting the channel saves the timewarp page's curves under the clip's id.
void timewarpSetRenderMode(MoClip* clip, int renderMode);
void timewarpSetMixFactor(MoClip* clip, float mix);
void timewarpSetChannel(MoClip* clip, Channel* channel);

// Builds the clip's core record by compute mode (the clip model's render). 0 when done, -1 when
// a frame could not be rendered (the editing module is not there).
int SoftRenderEdit(MoClip* clip, int computeMode);
// A new source clip after position pos of reel holding the derived clip's frames rendered with
// mode 1; the derived clip leaves the desktop. Null for no clip or one without frames.
ClipRecord* SoftClipCommit(MoClip* clip, int reel, int pos);
// Takes the clip off the desktop: to reel 18 while another object still uses it, else deleted.
void SoftClipRemoveFromDesktop(MoClip* clip);

// The background pass: queue a clip (restarts the clock; due SOFT_EDIT_DELAY_USEC later), the
// main loop's check and its work (renders every queued clip with mode 1).
void SoftEditSchedule(MoClip* clip);
int SoftEditTaskDue(uint32_t now);
void SoftEditTaskProcess();
// Drops the queue (the reels are being emptied).
void SoftEditTaskClear();
// Exit must wait: a render is pending or the soft-edit panel is active.
bool SoftEditExitBlocked();
// Fills the clip model's render hooks.
void SoftEditInstallClipHooks();
