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
// Plays the destination clip on the play page; back from it, `flush` (may be null) empties the
// node's kept work and the page's frame is read and rendered anew.
void GrainPagePlay(void (*flush)());
// The items that answer a press only while Alt is held (loading a clip over a view button):
// their pick function, and whether Alt is held now.
void GrainPickWithAlt();
bool GrainAltHeld();
// One clip picked on the reels for `role` (ROLE_FRONT, ROLE_BACK or ROLE_MATTE), the page's
// destination kept; null when the operator refused or picked an empty clip.
struct ClipRecord;
ClipRecord* GrainPagePickClip(int role);
// The open page's front is now `clip`, from the frame picked on it, over its whole length.
void GrainPageNewFront(ClipRecord* clip);
// After a clip pick: back to the page that was shown, its frame read and shown again.
void GrainPageReturnFromPick();
// The page left: the timeline let go.
void GrainPageClose();
// From the current frame to the last into a new clip at the destination: error 435 without a
// front, 436 without a reel that takes new clips.
void GrainPageProcess(ModuleRecord* page);
// Same: a new destination picked on the reels and the clips of the page's last Select chosen
// again (error 331 when there was none). 0 when the operator refused the pick.
int GrainPageSame(ClipSetRecord* set);
