// The shared timeline of the two grain pages on the effect-module frame: while a page is open the
// timeline's buttons and the viewer's arrow keys move its frame (the pages have no keys, so the
// key buttons and Page Up and Down do nothing), and running plays through the frames, each
// rendered and shown, until the pen is pressed.
#pragma once

struct ModuleRecord;
struct ClipSetRecord;

// The page opened: the timeline drives its frame, the viewer's keys step it (left and right
// arrows, Home and End; F1 and F4 show the front or the result) and its character keys go to
// `characters` (null: none).
void GrainPageOpen(ModuleRecord* page, int (*characters)(int c) = nullptr);
// The viewer of the open page takes the page's drawing and keys again (after the effect frame
// made it current).
void GrainPageViewer();
void GrainPageKeyEvent(int key);
// The page left: the timeline let go.
void GrainPageClose();
// From the current frame to the last into a new clip at the destination: error 435 without a
// front, 436 without a reel that takes new clips.
void GrainPageProcess(ModuleRecord* page);
// Same: a new destination picked on the reels and the clips of the page's last Select chosen
// again (error 331 when there was none). 0 when the operator refused the pick.
int GrainPageSame(ClipSetRecord* set);
