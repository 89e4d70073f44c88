// Reel editing: cut, insert and replace with their three- and four-point syntaxes, splice, swap
// shot, copy, repeat, move and delete of frames, clips and reels. Each operation takes the clips
// and frames already picked and builds its results as clips whose entries share the edited
// clips' framestore frames: every copied entry takes its own reference, every removed clip gives
// its references back, so a frame stays alive exactly as long as some entry names it.
#pragma once

#include "edit/keypad.h"
#include "reels/reels.h"

// The page's values.
extern int MatchFrameMode, MatchFrameType;
extern int InsertSyntax, ReplaceSyntax, EditInsRepSyntax;
extern int SpliceMode, SwapSyntax;
extern int CopyMode, RepeatMode, MoveMode, DeleteMode, CommitMode, ForceRenderMode;
extern NumericRecord RepeatNumeric; // RepeatCount: 25, 1 to 1000
extern int ForceRenderEnabled;      // 1 while a force render runs; read by the renderers

// Roles an insert or replace syntax picks: 1 source in (front), 2 source out (back), 4
// destination in (matte), 8 destination out (effect). 0 for a syntax out of 0-5.
int EditingSyntaxMask(int syntax);

// The four points of an insert or replace; a frame of -1 is not picked.
struct EditPoints {
    ClipRecord* source;
    int sourceIn, sourceOut;
    ClipRecord* destination;
    int destinationIn, destinationOut;
};

// Completes the points the syntax did not pick. Syntax 0 takes the whole source clip from
// destination in; syntax 5 keeps the four picked points when both ranges have the same length
// (a true four-point edit) and otherwise fits the source range from destination in, as syntax 1
// does. False when the picks do not make two ranges inside their clips.
bool EditingResolvePoints(int syntax, EditPoints* points);

// Insert (replace 0) or replace (replace 1) of the source range at the destination: a new clip
// under the destination's name, in the destination clip's place, holding the destination's
// frames before the range, the source range, the destination's frames after it. The destination
// clip leaves the reels, and with syntax 0 the source clip too. Null for inconsistent picks
// (nothing changes). A locked destination raises error 30.
ClipRecord* EditingInsertReplace(int replace, int syntax, EditPoints points);

// Cuts the clip after `frame`: two clips of frames 0..frame and frame+1.. in its place. Error 30
// for a locked clip, 27 "CAN'T CUT" at its last frame. Answers the first piece.
ClipRecord* EditingCut(ClipRecord* clip, int frame);

// A clip of the front clip's frames 0..frontFrame then the back clip's backFrame..last: with
// mode 1 in the back clip's place (the sources leave the reels), with 0 after position pos of
// reel.
ClipRecord* EditingSplice(ClipRecord* front, int frontFrame, ClipRecord* back, int backFrame,
                          int mode, int reel, int pos);

// The range of the source clip that replaces the whole destination clip in swap shot, placed so
// that sourceFrame lines up with destinationFrame: false when it would leave the source clip.
bool EditingSwapShotRange(int destinationLength, int destinationFrame, int sourceLength,
                          int sourceFrame, int* start, int* end);
// Swap shot: the destination clip's frames replaced by those of the source over that range, in
// the destination's place. Error 514 when there is no valid range.
ClipRecord* EditingSwapShot(ClipRecord* destination, int destinationFrame, ClipRecord* source,
                            int sourceFrame);

// A new clip after position pos of reel of the front clip's entries by RepeatMode: 0 `count`
// copies of frame `frame`; 1 the clip `count` times; 2 every frame `count` times. Error 324,
// before anything is copied, when the clip would be longer than CLIP_FRAMES_MAX (as for every
// clip the edits here make: an insert or a splice of a clip into itself doubles it).
ClipRecord* EditingRepeat(ClipRecord* front, int frame, int mode, int count, int reel, int pos);

// Copy by CopyMode 1 (frame), 2 (clip) or 3 (reel) after position pos of reel (an empty
// destination reel takes the front reel's name). Answers the last clip made.
ClipRecord* EditingCopy(ClipRecord* front, int frame, int mode, int reel, int pos);
// Move by MoveMode 1 (frame), 2 (clip) or 3 (reel: to another reel only).
ClipRecord* EditingMove(ClipRecord* front, int frame, int mode, int reel, int pos);

// Removes frame `frame` of a clip of more than one frame: a clip without it takes the clip's
// place and the old clip leaves the reels. Answers the new clip.
ClipRecord* EditingDeleteFrame(ClipRecord* clip, int frame);
// Delete by DeleteMode: 0 the audio track, 1 the frame (a one-frame clip: the clip), 2 the clip,
// 3 the clip's reel. Error 30 for a locked clip.
void EditingDelete(ClipRecord* clip, int frame, int mode);

// The rows of the "Editing" page.
struct MenuFunctionRecord;
extern MenuFunctionRecord EditingMenuFunctions[];
