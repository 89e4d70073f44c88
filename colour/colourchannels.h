// The colour page's channel editor and update mode. The editor shows the page's record (its own,
// or a calling page's during a visit) without owning it: the record keeps its channels and the
// editor edits them in place, showing the current tonal group as curves over frames (or one
// track per channel) beside the group's list of channels. Its rows: the edit area, the edit
// mode, set and remove key at the current frame, undo, the two views, framing, reset of the
// selected channels or of the whole group, copy and paste of a channel, interpolation and
// extrapolation, auto-key. Update mode: on, moving to a frame re-evaluates the record's
// channels there and the page shows their values; off, moving rereads the pictures but keeps
// every value of the page (the picture corrected with them), until a forced move (entering the
// page, loading a setup, processing).
#pragma once

#include <cstdint>

struct Channel;
struct CorrRecord;

// The editor on the page's record (from ColourInit, before the frame sets the editor up) and
// its end (before the record goes).
void ColourEditorInit();
void ColourEditorUnInit();
// The editor shows this record's channels in place of those it showed (a visit's start and
// end); the undo steps of the other record are dropped.
void ColourEditorShow(CorrRecord* record);
// The editor shows the tonal group (CORR_MASTER ... CORR_HIGHLIGHTS) of the shown record; a
// new group clears the selection and frames the canvas on the next draw.
void ColourEditorGroup(int group);
// Redraws the editor where its item is on the current page (nowhere else).
void ColourEditorRedraw();

// Rows.
void ColourChEdit();
void ColourChEditDraw();
int ColourChEditGhost(int notify);
void ColourChSetMode();
void ColourChSetKey();
void ColourChRemoveKey();
void ColourChUndo();
void ColourChToggleViews();
void ColourChFrameAll();
void ColourChFrameSelection();
void ColourChResetSelected();
void ColourChResetAll();
void ColourChCopyChannel();
void ColourChPasteChannel();
void ColourChSetInterp();
void ColourChSetExtrap();
void ColourChAutoKeyChanged();
void ColourUpdateModeChanged();
