// The 3D compositing page used by other pages (the batch page's 3D node and its editor): a
// caller's total setup is swapped into the page's module state for one call and the page's own
// state restored afterwards, through a save stack of two levels. A caller can load a setup file
// into its total setup, render one frame of it over an input image into an output image, or open
// the page itself on it and be called back when the operator leaves. Main process only.
#pragma once

#include "composite3d/action.h"

#include <memory>

// Owning handle of a caller's total setup: whoever holds it disposes of it.
struct ActionTotalSetupDeleter {
    void operator()(ActionTotalSetupRecord* setup) const { ActionTotalSetupDispose(&setup); }
};
using ActionTotalSetupOwner = std::unique_ptr<ActionTotalSetupRecord, ActionTotalSetupDeleter>;

// Called when the operator leaves a page entered for a caller: the frame the page was on and
// the name the setup was last saved under (empty when never saved). The held setup is still
// current during the call, so the callback may save it.
using ActionReturnCallback = void (*)(int frame, const char* name);

// The save stack: 1 when the page's state was saved (at most two levels), 0 when refused.
int ActionIndirectPush();
void ActionIndirectPop();
// -1 while the page's own setup is current, else the level of the last save.
int ActionIndirectDepth();
// The setup a page entered for a caller works on (null otherwise).
extern ActionTotalSetupRecord* ActionIndirectHeld;

// Loads a setup file (a name in the setup directory or a full path) into the caller's setup,
// which stays the caller's. 1 when loaded.
int ActionIndirectLoadSetup(const char* path, ActionTotalSetupRecord* setup);

// Renders frame n of the caller's setup over input (the back) into output; input may be given
// frame by frame through the callback instead. When accepted (1) the setup is taken from the
// handle and disposed of; when the save stack refuses (0) the handle keeps it and output is
// untouched. Output is also untouched when a pen press cut the render short.
int ActionIndirectProcessBuffer(ActionTotalSetupOwner& setup, void* output, const void* input,
                                ActionInputCallback callback, int frame);

// Opens the page on the caller's setup for frames first to last; the page takes the setup from
// the handle (nothing happens, and the handle keeps it, when the save stack refuses). When the
// operator leaves, returned is called once and the setup disposed of.
void ActionIndirectCall(ActionTotalSetupOwner& setup, ActionInputCallback callback,
                        ActionReturnCallback returned, int first, int last);
// The page's end for a caller: the callback, the held setup disposed, the page's own restored.
void ActionIndirectReturn();
