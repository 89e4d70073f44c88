// Picking clips on the reels: where a pen press falls on a reel, the action of the reel items
// (CheckReel) with its drag scrolling, the reel commands (erase, lock, collapse), and the modal
// selection of clips by role (ClipSelect).
#pragma once

#include "menu/menu.h"
#include "reels/roles.h"

// ClipSelect options.
constexpr int CLIP_SELECT_KEEP = 1;         // keep the earlier picks
constexpr int CLIP_SELECT_CLEAR = 2;        // clear the selected frames at the end
constexpr int CLIP_SELECT_SAVE = 4;         // save the desktop after a complete pick
constexpr int CLIP_SELECT_KEEP_CURSOR = 8;  // leave the cursor alone
constexpr int ROLE_DESTINATION_PROMPT = 64; // a destination, with another prompt

// The clip and frame under a point of a reel (pictures of the reel's height in 4:3 side by side,
// `spacing` apart, its scroll frame in the middle). 1 on a frame, 0 on the reel's empty part
// (clip and frame -1), -1 outside the reel.
int ReelPickAt(int reel, int x, int y, int* clip, int* frame);
// The action of reel items. A press that moves along the reel while the pen stays down scrolls
// it (in and out of a selection). Otherwise, during a selection it records the press for the
// role being picked, and outside one it centres the reel on the pressed frame.
void CheckReel();
// How the drag reads the pen (pressure, > 0 down); null: the menus' pen while the press lasts
// (MenuDevice.penHeld).
extern int (*ReelDragPen)();
extern MenuFunctionRecord ReelMenuFunctions[];

// Picks each asked role in bit order on the reels, each in its own loop. Answers the selection
// (front, back, matte, effect and view) when every asked role was picked; null when cancelled
// (a clear button, a press on nothing) or when ClipSelectResetFlag was set meanwhile.
ClipSetRecord* ClipSelect(int roles, int options);
// ClipSelect where the front clip is asked for in the command's own words (numbered message
// `prompt`: "Pick the clip to export") rather than as the front clip; the other roles keep
// their prompts.
ClipSetRecord* ClipSelectAsking(int prompt, int roles, int options);
// ClipSelect(*code): runs again with the new code when a page changed it (and set the reset
// flag) during the pick. -1 means no selection.
ClipSetRecord* ClipSelectInd(short* code, int options);
// After a pick made, for a page that goes on working under its prompt: the prompt goes from the
// message line when the line still says it (emptied, the page drawn again without it); words
// said since the prompt (a deck's state, an error) stay.
void ClipSelectTakeBackPrompt();
// True while ClipSelect waits for a pick on the reels: a command pressed meanwhile runs inside
// the pick, with the roles it asks for not yet set.
bool ClipSelectWaiting();
