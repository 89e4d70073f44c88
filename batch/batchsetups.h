// The batch page's setup and clip rows. A colour-correction, keyer, filter or action node names
// its setup file in its kind's library: the load rows name it (the file is read when the node is
// processed or edited), the reset rows give the node its defaults, save-as gives the setup a new
// name (copying the file and its companions when it exists). The reset rows reset the selected
// nodes or one clip input of the current node. The clip rows show the current node's four input
// roles (the clip or the node feeding each, its offset, whether a node feeds it) and hide a
// colour-correction node's back or matte input.
#pragma once

#include <cstdint>

#include "base/library.h"
#include "clip/timecode.h"

struct CoNode;

constexpr int BATCH_ROW_TEXT_SIZE = 1024;

// The setup text of each kind ("cc1", or "None (cc1)" while no setup file is named) and the
// save-as row's shared text.
extern char BatchCCSetupText[BATCH_ROW_TEXT_SIZE], BatchKeyerSetupText[BATCH_ROW_TEXT_SIZE],
    BatchFilterSetupText[BATCH_ROW_TEXT_SIZE], BatchActionSetupText[BATCH_ROW_TEXT_SIZE],
    BatchSetupSaveAsText[BATCH_ROW_TEXT_SIZE];
// The library-file records of the load and save-as rows (index: 0 CC, 1 Keyer, 2 Filter,
// 3 Action).
extern LibraryFileRecord BatchSetupLoadRecord[4], BatchSetupSaveAsRecord[4];

// The setup text of the node's kind shown from it; the one of a kind at its default (the node-name
// row's name in parentheses).
void BatchShowSetup(CoNode* owner);
void BatchResetSetupRows(int kind);
// The current node's owner, when it is of the kind, names the setup (the bare name of what was
// entered); a failed node is then to be processed again. A name that would leave the library is
// refused with a message.
void BatchSetupLoad(int kind, const char* name);
// Save-as for the current node's owner of the kind: without a setup file only the name changes;
// with one, the file and its companions are copied to the new name (asking before an existing
// file is replaced) and the node takes it. 0 when nothing was done.
int BatchSetupSaveAs(int kind, const char* name);
// The load rows' press: the file entry in the row's library (made when missing).
void BatchSetupBrowse();
// The save-as rows' press: the shared text takes the owner's setup name, then the file entry.
void BatchSetupSaveAsBrowse();
// Resets the current node's owner to its kind's defaults, whatever the row's kind.
void BatchSetupReset();
// The selected nodes to their defaults: a processing node with the inputs it feeds, a clip input
// only when no node feeds it. The rows' actions ask first; these do not.
void BatchResetSelected();
void BatchClipReset(int role); // 1 front, 2 back, 3 matte, 4 the fourth input

// A node's own defaults: its kind's reset, then the node and what it feeds are stale.
void BatchResetOne(CoNode* node);

// Copies a setup file and its companions (the files beside it named after it: "<file>.<rest>")
// each through a temporary and a rename; the destination's old companions go. 0 or the system
// error code.
int BatchCopySetupFiles(const char* from, const char* to);

// Clip rows of the roles 1 to 4 (index role - 1).
extern char BatchClipName[4][BATCH_ROW_TEXT_SIZE];
extern NumericRecord BatchClipOffset[4];
extern int32_t BatchClip2IsHidden, BatchClip3IsHidden;
// The current node's inputs into the clip rows (a role it lacks reads "None").
void BatchShowClips(CoNode* owner);
void BatchResetClipRows(int role);
// The offset row of the role into the current node's input of that role (when no node feeds it):
// its frame fetched again at the page's frame and what it feeds made stale.
void BatchClipOffsetChanged(int role);
// The back (16) or matte (17) input of the current colour-correction node hidden or shown again;
// the node and what it feeds are stale either way.
void BatchToggleHide(int kind);
// A new colour-correction node's back and matte inputs hidden as the rows say.
void BatchApplyHiddenRows(CoNode* node);
