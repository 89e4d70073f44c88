// The pages' remembered choices of clips kept from one run to the next, and the Same of the
// pages: the clips of the page's last selection picked again.
#pragma once

#include "reels/clipselect.h"
#include "reels/roles.h"

// ".clipsets", beside the saved user state in the partition's clip directory.
extern const char ClipSetsFileName[];

// Keeps a page's clip set under a name of its own ("composite"): every ClipSetSave into it also
// writes it into the partition's clip-set file, and the page's first use of it in a later run
// reads it back from there. True, so that a page can keep its set from a static initialiser.
// A page whose Same repeats the mode its clips were last used in (the Mix page's quick or
// animated mix) gives that word as `mode`: it is written with the set (ClipSetSave, and
// ClipSetKeepMode when only the mode changed) and given back with the set when the set is read
// back in a later run, so that Same after a restart does what it did before. The word's value
// when the set is kept is the mode a run starts with: a mode switched in the run before the set
// comes back stays as switched. A set written without a mode (by a page that keeps none, or by an
// earlier program) leaves the word as it is.
bool ClipSetKeep(ClipSetRecord* set, const char* name, int32_t* mode = nullptr);
// Writes the kept set again with its mode word as it is now; nothing for a set not kept or never
// saved.
void ClipSetKeepMode(ClipSetRecord* set);
// Whether the set holds a choice of clips; a kept set not saved in this run is read back first.
bool ClipSetValid(ClipSetRecord* set);
// Forgets the kept sets held in memory, as a new start of the program does (tests).
void ClipSetsForget();

// The clips of a list of ids, three words each (a plug-in's last inputs), each looked up as
// ClipFindByNameOrID does and brought onto the desktop; no role changes. False when one of them is
// not found (then none has moved) or cannot come onto the desktop.
bool ClipFindAllByID(const int32_t* ids, int count, ClipRecord** found);

// The Same of the pages. It refuses before anything changes: error 331 when the page has no
// choice of clips, error 332 when one of its clips is on neither the desktop nor in a clip
// library. With pickDestination the destination is then picked on the reels (ClipSelect with the
// options given, the earlier picks kept): the page's roles stay untouched while the pick waits,
// and a cancel answers false with nothing changed. Then the set's front, back, matte, effect and
// view are selected again exactly as they were saved.
bool ClipSetSame(ClipSetRecord* set, bool pickDestination,
                 int options = CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE);
