// The choice a refusal at start-up offers when one library, desktop or clip file keeps the
// program's partition closed: put back the file's copy from one of the clip directory's backups
// or start without it (the file kept aside, every frame it may hold kept taken), by a key held
// on the refusal screen or a press of the pen on the choice's line.
#pragma once

#include <string>

// Notes the file the last partition open stopped at, when there is one, and answers the advice
// the refusal shows: what the partition's state means and the keys of the choice. Empty when no
// single file is to blame.
std::string FramesRefusedFileOffer(const char* refusal);
// Whether a choice is on offer.
bool FramesRefusedFilePending();
// Looks at the keys of the choice once: 0 when none is held, 1 when the chosen repair was done
// (the program then starts again), -1 when it failed (the refusal is drawn again with why).
int FramesRefusedFileTryChoice();
