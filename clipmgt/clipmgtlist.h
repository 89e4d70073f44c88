// The clip-management page's list: the area it fills, the cells of its numbered slots drawn and
// picked through the shown catalogue's display, entry presses (select, expand or collapse),
// slate scrubbing in picture mode, the list and picture modes, and scrolling with the page and
// row buttons, the bar and its slider.
#pragma once

#include <cstdint>

class ArchiveEntry;
class DisplayManager;

// The display mode the page shows (0 list, 1 pictures); every catalogue shown takes it.
extern int32_t ClipMgtDisplayMode;
// The column numbers the cells' records are bound to.
extern int32_t ClipMgtColumns[9];
// The row to show first at the next draw of the list; -1 leaves the list where it is.
extern int ClipMgtListFirst;

// A press on an entry with Alt held gives it a new name through this; while it is null such a
// press selects like any other.
extern void (*ClipMgtEntryAltPress)(ArchiveEntry* entry);

// The list area item: sets the display's area from its rectangle, builds the lines of the shown
// catalogue and draws the background.
void clipMgtListAreaDraw();
// A cell, its column given by the record's bound value.
void clipMgtEntryDraw();
void clipMgtEntryPick();
// Presses: the selection (Control: the entry alone), the expanded flag (Control: the subtree
// too), and scrubbing a slate (a press without movement is an entry press).
void clipMgtEntryPress();
void clipMgtEntryPop();
void clipMgtEntrySlate();
// The mode chosen on the page.
void clipMgtDisplayModeChanged();
// Moves the list by the button's own value (page up, page down, row up, row down).
void clipMgtChangePage();
// The bar jumps to the pressed position; the slider drags the list.
void clipMgtScrollbarPress();
void clipMgtSliderDraw();
void clipMgtSliderPick();
void clipMgtSliderPress();

// The display of the catalogue the page shows, null when none (an error reading it is
// dropped: the list draws empty).
DisplayManager* clipMgtShownDisplay();
// The thumb of the slider for a bar (y, height): its bottom and height.
void clipMgtSliderThumb(const DisplayManager* d, int y, int height, int* bottom, int* thumb);
