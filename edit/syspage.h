// The system page: program-wide display modes of clips (time stamps and names), the switch
// that makes pages scale loaded setups to the frame size, and single-clip operations picked on
// the reels: rename and set the timecode at a frame. The page's lock and collapse items are the
// reels' own ("LockClip", "CollapseClip").
#pragma once

#include "clip/timecode.h"
#include "edit/keypad.h"

#include <cstdint>

struct MenuFunctionRecord;

extern int32_t ClipDisplayTCMode;   // time stamp 0 to 4
extern int32_t ClipDisplayNameMode; // name display 0 to 3
extern int32_t SystemScaleSetups;
// The four fields of the time code to set, linked as the keypad's timecode items expect.
extern NumericTcStruct ChangeHoursNumeric, ChangeMinutesNumeric, ChangeSecondsNumeric,
    ChangeFramesNumeric;
extern int32_t ChangeFCM;
extern char ClipName[200];
extern MenuFunctionRecord SystemMenuFunctions[];

void SystemTCDisplayChange();
void SystemToggleTimeStamp();
void SystemNameDisplayChange();
int SystemRestoreDisplayVariables(unsigned mode);
void InitChangeClipName();
void ClipNameChange(const char* text);
void SystemChangeTimeCode();
// The text of the four timecode fields ("%02d:%02d:%02d:%02d", ";" for drop-frame).
void SystemChangeTimeCodeText(char text[16]);
