// The clip-management page's operations beyond its list: the current context, saving under a
// name (with the add / replace / rename question when the name exists), the save modes (clip,
// reel, desktop, clip library, partition), loading onto the reels or into a library, removing and
// keeping, renaming entries and libraries, the library pop-ups, the archive device's settings
// and the message lines.
#pragma once

#include "menu/menu.h"

class ArchiveEntry;
class MoClip;
struct ClipMgtContext;

enum ClipMgtSaveMode {
    CLIPMGT_SAVE_CLIP = 0,
    CLIPMGT_SAVE_REEL = 1,
    CLIPMGT_SAVE_DESKTOP = 2,
    CLIPMGT_SAVE_LIBRARY = 3,
    CLIPMGT_SAVE_PARTITION = 4,
};

// Answers of the page's questions (ClipMgtAddOption).
enum ClipMgtAnswer {
    CLIPMGT_ANSWER_CANCEL = 0,
    CLIPMGT_ANSWER_ADD = 1,
    CLIPMGT_ANSWER_REPLACE = 2,
    CLIPMGT_ANSWER_RENAME = 3,
};

// Flags and values the menu file shows and tests.
extern int ClipMgtProjectSelectionMenuOn, ClipMgtAddOrReplaceOn, ClipMgtSaveOn, ClipMgtAddOption;
extern int ClipMgtRepositoryOn; // the repository is the device: its length item is shown
extern int ClipMgtCopyFramesLocally;
extern int ClipMgtSaveModeArchiving, ClipMgtSaveModeLibrary;

// The page's rows for these operations, ended by a row named "" (made at the first call).
MenuFunctionRecord* clipMgtActionFunctions();

// Makes context 0 (the library), 1 (the archive) current.
void clipMgtSetContext(int word);
// Formats the archive device chosen, once the operator has confirmed it (the page's Format).
// A drive slow to answer says so on the progress line, and the pen stops it: error 710 saying
// what became of the tape, the archive closed.
void clipMgtFormatArchive();

// The entry a save mode names: the clip, its reel, the desktop, the current library as a
// catalogue, or the whole partition. Null when there is nothing to save.
ArchiveEntry* clipMgtMakeEntry(int mode, MoClip* clip, int reel);
// Makes the entry pending and lets the operator type its name.
void clipMgtNameEntry(ArchiveEntry* entry);
// The pending entry named and added to the current context; asks the question when an entry of
// that class and name exists (the answer is waited for with ask, which the page sets to its
// modal wait; tests answer directly).
void clipMgtSaveNamed(const char* text);
extern int (*ClipMgtAsk)();
// A save mode picked for the current context: clip and reel are remembered; desktop, library and
// partition ask "Save current ...?" and, on yes, name that entry; the mode then falls back to the
// remembered one and the pick ends silently.
void clipMgtSaveModePicked();
ArchiveEntry* clipMgtPendingEntry();
void clipMgtDropPending();

// The devices the device pop-up offers, in order; the kinds of this program's archiving
// devices only.
int clipMgtOfferedDevices(int kinds[4]);
// The device kind the pop-up falls back to for a configured kind (the last offered label of
// that kind, else the first label).
int clipMgtChosenDevice(int configuredKind);

// Starts giving the entry a new name on the page "EditKeyboard" (the default library's root is
// refused): the Alt press of an entry.
void clipMgtStartRename(ArchiveEntry* entry);
// Gives an entry of the shown catalogue a new name (a library's root renames the library).
void clipMgtRenameEntry(ArchiveEntry* entry, const char* text);
// Empties the library pop-ups (rebuilt at their next draw).
void clipMgtClearLibraryPopups();
