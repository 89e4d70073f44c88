// The soft-edit reel (reel 19) and its page: the view clip loaded as a montage view, edited by
// hot keys at frame-table level (compute mode 0) with the touched transitions rendered in the
// background, and on leaving the page put in place of the clip it was made from.
//
// The hot keys work at the current frame of reel 19. "Out" edits the end of the shot at the
// frame, "In" its start; a trim adds or removes a frame there (the montage grows or shrinks); a
// transition slide moves the boundary after the shot (the next shot gives or takes the frame);
// a frame slide (slip) moves the shot's range inside its clip ("Out": the shot at the frame, "In":
// the next shot). Trims past a clip's ends raise error 410, a shot left shorter than its
// transitions error 411; nothing changes then.
#pragma once

#include "reels/softedit.h"

// The clip under soft edit (the one the reel was loaded from) and its montage view on reel 19.
extern MoClip* SoftEditOriginal;
extern MoMontage* SoftEditMontage;
extern int SoftEditFrame;   // current frame of reel 19
extern int SoftEditChanged; // the view was edited since it was loaded
// The player's current frame, and the player shown at a frame, when the play page is there: the
// reel follows the player, and the hot keys move the player with the reel.
extern int (*SoftEditPlayFrame)();
extern void (*SoftEditShowPlayFrame)(int frame);

// Loads the view clip into reel 19 as a montage view and makes it the player's clip. Error 414
// without a view clip.
void SoftEditLoadReel();
// Ends soft editing: with commit, an edited view takes the original clip's place (the desktop is
// saved first so that it can be undone; the log notes it); reel 19 is emptied. Answers the
// record now in the original's place (null when there is none).
ClipRecord* SoftEditUnload(int commit);
// The play page's "Play" and "EndPlay" rows: open the player on the destination reel's clip
// (error 591 when none), and close it, ending soft editing.
void SoftEditMenuInit();
void SoftEditMenuUnInit();
// The record under soft edit (on reel 19), or null; the timewarp clip of the shot at the current
// frame, or null (the timewarp page edits it and gives it back with SoftEditRender).
ClipRecord* SoftEditGetClipStruct();
MoClip* SoftEditGetTWSoftClip();
// Renders a clip with GlobalComputeMode, places it after position pos of reel (the soft-edit
// reel keeps its one clip) and centres the reel on it; on reel 19 the player shows it.
void SoftEditRender(MoClip* clip, int reel, int pos);
// Recentres reel 19 on the player's frame; the panel's items (0: the caller redraws the page).
void SoftEditUpdateReel();
int SoftEditUpdateMenus();

// The hot keys (also the page's buttons).
enum SoftEditKey {
    SOFT_CLIP_START,
    SOFT_CLIP_END,
    SOFT_NEXT_FRAME,
    SOFT_PREV_FRAME,
    SOFT_NEXT_TRX,
    SOFT_PREV_TRX,
    SOFT_TRIM_ADD_OUT,
    SOFT_TRIM_DEL_OUT,
    SOFT_TRIM_ADD_IN,
    SOFT_TRIM_DEL_IN,
    SOFT_SLIDE_FWD_TRX,
    SOFT_SLIDE_BWD_TRX,
    SOFT_SLIDE_FWD_OUT,
    SOFT_SLIDE_BWD_OUT,
    SOFT_SLIDE_FWD_IN,
    SOFT_SLIDE_BWD_IN,
};
void SoftEditHotKey(SoftEditKey key);
// A key code from the viewers: the hot key it is bound to (HotKey_Softedit_*); 1 when taken.
int SoftEditKeyEvent(int key);

struct MenuFunctionRecord;
extern MenuFunctionRecord SoftEditMenuFunctions[];
