// The saved desktop of the current partition ("<clip directory>/.desktop"): reels 0 to 17 with
// their clips, names and scroll positions and the desktop's name. It is loaded at start-up,
// saved at shutdown, before changes that ask for it and by the periodic auto-save, and swapped
// with the reels by the undo.
//
// A save never leaves the desktop file missing or half written: the new desktop goes to a
// temporary file in the clip directory that is synced and renamed over ".desktop", and the
// directory is synced. The frames of the new desktop are shielded while it is written; only
// after the rename is the partition's shield set replaced, in one step under the map's lock, by
// exactly the new desktop's frames. At every moment each frame of the desktop on disk, old or
// new, is shielded.
#pragma once

#include <ctime>

#include "persist/PbUId.h"

class MoClip;

constexpr int CLIPMGT_AUTO_SAVE_DEFAULT = 150;
constexpr int CLIPMGT_AUTO_SAVE_MAX = 300;

extern int ClipMgtUndoEnabled;
extern int ClipMgtAutoSave; // seconds; 0 switches the auto-save off
// The clock the auto-save reads (tests replace it).
extern time_t (*ClipMgtClock)();

// "<clip directory>/.desktop" and its auto-save copy.
const char* clipMgtDesktopPath();
const char* clipMgtAutoSavePath();

// Takes the directory as the clip directory and deletes its desktop file.
int clipMgtResetDesktop(const char* directory);
// Writes the reels into the desktop file; error 710 (the previous file kept) when it cannot.
int clipMgtSaveDesktop();
// Puts the saved desktop back on the reels (a missing file is created empty), or the kept
// reels when they are newer.
int clipMgtLoadDesktop();
// Makes the reels as they are durable before a clip added to them is announced, without
// touching the desktop file (the undo's): written whole into "<clip directory>/.kept.desktop"
// (a temporary file renamed over it, the directory synced), their frames shielded with the
// desktop file's; a partition's map rebuilt from its files shields them too, as it does a
// desktop's. The next save or undo forgets the copy; a start finds it when the program
// ended without saving. Nothing is kept before the reels were loaded from or saved into the
// current clip directory (a start before the saved desktop is read). Error 710 (the copy
// before kept) when it cannot be written.
int clipMgtKeepDesktop();
// Keeps the reels, as clipMgtKeepDesktop does, before any message is told on the main thread,
// so that whatever path made a clip and tells of it, the clip is on disk first. repeated: the
// message repeats the words of the one before with other numbers (a process's progress): only
// clips new on the reels or gone are kept then, not every frame added. A keep that fails is
// logged, not raised: the message and any error being told stay as they were.
void clipMgtKeepBeforeTold(bool repeated);
const char* clipMgtKeptDesktopPath();
// Saves when the delay has passed since the last save or load, and copies the file to the
// auto-save copy.
int clipMgtAutoSaveDesktop();
void clipMgtSetAutoSaveDelay(int seconds); // outside 0..300: 150
int clipMgtGetAutoSaveDelay();
// Swaps the reels with the saved desktop.
void clipMgtUndoDesktop();
// The clip with the id (or null) and name on the desktop, then in the libraries; null before the
// clip-management start.
MoClip* clipMgtFindClip(const PbUId* id, const char* name);
// Finds a clip by name and brings it onto the reels, centred; "Clip %s found on reel %d ." is
// posted to the message log. Error 710 when there is none.
void clipMgtFindByName(const char* text);
