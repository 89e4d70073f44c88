// The warp and morph page's channel editor on screen: the editor item (its drawing, presses and
// cursor), the callbacks the editor calls back (expose, a value pressed in its list), the
// keypad's amount modes, and the rows of the channel page: views, framing, resets, copy and
// paste, and the interpolation and extrapolation of the selected channels.
#pragma once

#include "edit/keypad.h"

struct ChannelEditorRecord;
struct Channel;
struct MorfRecord;

// 1 from each page entry until the editor item is first drawn: the editor's view is laid out then.
extern int MorfEditorInit;

// The callbacks and settings a record's editor gets when it is allocated.
void MorfEditorAttach(ChannelEditorRecord* editor);

// The editor item: press, draw, and the cursor of the edit mode while the pen hovers.
void MorfChEditPress();
void MorfChEditDraw();
int MorfChEditGhost(int notify);
// Redraws the editor item when the channel page is up.
void MorfRedrawEditor();

void MorfChToggleViews();
void MorfChFrameAll();
void MorfChFrameSelection();
// Reset selected and Reset all: the shape keys with their mesh keys, the channels back to their
// defaults, the ramps and scales laid again; one undo takes it all back.
void MorfChResetSelected();
void MorfChResetAll();
void MorfChCopyChannel();
// Nothing copied, no channel picked or a mesh's shape timing: a message, nothing changed.
void MorfChPasteChannel();
void MorfChInterpType();
void MorfChExtrapType();

// What a paste would do to the channel: 0 it may be pasted onto, else the number of the message
// that says why not (no channel picked, the shape timing of a mesh).
int MorfPasteRefusal(const MorfRecord* r, const Channel* target);
// The keypad's value for a value of the editor's list, and its callback (phases of the numeric
// editor).
extern NumericFloatRecord MorfNumericValue;
void MorfNumericCheck(int phase);
