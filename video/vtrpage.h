// The VTR page: the live picture in its frame, the deck's timecode and status lights, the
// transport buttons, pen shuttle over the picture, the name pop-up, the timecode groups and the
// VTR's settings. VtrStart and VtrEnd are also how other modules take and release the VTR.
#pragma once

struct MenuFunctionRecord;

extern MenuFunctionRecord VtrMenuFunctions[];

void VtrStart();
void VtrEnd();
void VtrVideoIdle();
// True while the page's idle routine is installed (the program's exit waits for the page).
bool VtrVideoIdleActive();
// Whether the name pop-up's entry index names a VTR in use or, counting on after the VTRs, a
// disk recorder in use: only then can the pop-up be picked.
int VtrNameEntryInUse(int index);
extern int VtrEditActive; // a capture or output records now (set by them)
