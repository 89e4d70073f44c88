// The system page's display modes, its pick-loop operations on clips and its function table.
#include "edit/syspage.h"

#include "base/error.h"
#include "base/message.h"
#include "clip/softclip.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <cstdio>
#include <cstring>

// Keeps the time-stamp and name choices of the menu in step with their bits in ClipDisplayMode,
// and renames or re-times clips picked on the reels. Menu changes flow from the two mode variables
// into the bits; SystemRestoreDisplayVariables goes the other way, from saved bits to the
// variables. Renaming takes two steps that share ClipName and FrontClipPtr: InitChangeClipName
// picks and fills, then ClipNameChange stores. The timecode fields only hold numbers until
// SystemChangeTimeCode turns them into text for each picked clip.
int32_t ClipDisplayTCMode = 1;
int32_t ClipDisplayNameMode = 3;
int32_t SystemScaleSetups = 1;
int32_t ChangeFCM = 0;
// All four records carry the same pointers to hours, minutes, seconds, frames and ChangeFCM, so
// the whole timecode can be reached from any one of them.
NumericTcStruct ChangeHoursNumeric = {0,
                                      0,
                                      23,
                                      1.0f,
                                      &ChangeHoursNumeric,
                                      &ChangeMinutesNumeric,
                                      &ChangeSecondsNumeric,
                                      &ChangeFramesNumeric,
                                      &ChangeFCM};
NumericTcStruct ChangeMinutesNumeric = {0,
                                        0,
                                        59,
                                        1.0f,
                                        &ChangeHoursNumeric,
                                        &ChangeMinutesNumeric,
                                        &ChangeSecondsNumeric,
                                        &ChangeFramesNumeric,
                                        &ChangeFCM};
NumericTcStruct ChangeSecondsNumeric = {0,
                                        0,
                                        59,
                                        1.0f,
                                        &ChangeHoursNumeric,
                                        &ChangeMinutesNumeric,
                                        &ChangeSecondsNumeric,
                                        &ChangeFramesNumeric,
                                        &ChangeFCM};
// The maximum of 24 holds until SystemChangeTimeCode first runs, which sets it from the frame
// rate.
NumericTcStruct ChangeFramesNumeric = {0,
                                       0,
                                       24,
                                       1.0f,
                                       &ChangeHoursNumeric,
                                       &ChangeMinutesNumeric,
                                       &ChangeSecondsNumeric,
                                       &ChangeFramesNumeric,
                                       &ChangeFCM};
char ClipName[200];

namespace {

// Ties the edit buffer to ClipNameChange. The size is stored as int16_t, so ClipName cannot grow
// past 32767 bytes.
TextFieldRecord ClipNameString = {ClipName, int16_t(sizeof ClipName), 0, ClipNameChange};

constexpr int32_t kStampBits = 0x1c;
// Indexed by ClipDisplayTCMode. The values are not the mode shifted by two: mode 3 is 0x10, not
// 0x0c, so a conversion has to go through this table or the switch in
// SystemRestoreDisplayVariables.
constexpr int32_t kStamps[5] = {0x00, 0x04, 0x08, 0x10, 0x18};
constexpr int kSourceClassId = 103; // a clip recorded from a source: confirm a new timecode

// Picks one front clip; null when the pick was cancelled.
ClipRecord* PickFront() {
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) return nullptr;
    return FrontClipPtr;
}

// Typing in a timecode field touches no clip; the ChangeTimeCode button applies the fields.
void ChangeTcodeNC() {}

} // namespace

// Replaces only the stamp bits: 0x102 with mode 3 becomes 0x112. A mode outside 0 to 4 leaves the
// bits alone, which also guards the table index, but the reels are still redrawn.
void SystemTCDisplayChange() {
    if (ClipDisplayTCMode >= 0 && ClipDisplayTCMode <= 4)
        ClipDisplayMode = (ClipDisplayMode & ~kStampBits) | kStamps[ClipDisplayTCMode];
    ReelReDraw = 1;
}

// Steps through the five modes, with 4 going back to 0. A value out of range is not advanced.
void SystemToggleTimeStamp() {
    if (ClipDisplayTCMode >= 0 && ClipDisplayTCMode <= 4)
        ClipDisplayTCMode = (ClipDisplayTCMode + 1) % 5;
    SystemTCDisplayChange();
}

// The name mode is stored unshifted in the two lowest bits: 0x112 with mode 1 becomes 0x111.
void SystemNameDisplayChange() {
    if (ClipDisplayNameMode >= 0 && ClipDisplayNameMode <= 3)
        ClipDisplayMode = (ClipDisplayMode & ~3) | ClipDisplayNameMode;
    ReelReDraw = 1;
}

// Sets the two mode variables only; ClipDisplayMode and the redraw flag are left to the caller. A
// mode of 0x1b gives name 3 and stamp 4, and returns 0x18.
int SystemRestoreDisplayVariables(unsigned mode) {
    ClipDisplayNameMode = int32_t(mode & 3);
    switch (mode & kStampBits) {
    case 0x04:
        ClipDisplayTCMode = 1;
        break;
    case 0x08:
        ClipDisplayTCMode = 2;
        break;
    case 0x10:
        ClipDisplayTCMode = 3;
        break;
    case 0x18:
        ClipDisplayTCMode = 4;
        break;
    // Also takes the bit patterns that no stamp mode has. For 0x0c the mode becomes 0, yet the
    // return value is still 0x0c.
    default:
        ClipDisplayTCMode = 0;
    }
    return int(mode & kStampBits);
}

void InitChangeClipName() {
    ClipRecord* clip = PickFront();
    // A cancelled pick has to leave the function here, because the next line reads the clip.
    if (!clip) ErrorAbort();
    std::snprintf(ClipName, sizeof ClipName, "%s", clip->name);
}

// Renames whatever clip holds the front role now, so the pick made by InitChangeClipName must
// still stand when the text arrives.
void ClipNameChange(const char* text) {
    if (!FrontClipPtr || !text) return;
    ClipSetName(FrontClipPtr, text);
    ReelReDraw = 1;
}

// The remainder keeps each field to two digits, so 123 prints as 23. The usual text takes 11
// characters and the terminator, within the 16 bytes.
void SystemChangeTimeCodeText(char text[16]) {
    const char sep = ChangeFCM == -1 ? ';' : ':';
    std::snprintf(text, 16, "%02d%c%02d%c%02d%c%02d", ChangeHoursNumeric.value % 100, sep,
                  ChangeMinutesNumeric.value % 100, sep, ChangeSecondsNumeric.value % 100, sep,
                  ChangeFramesNumeric.value % 100);
}

void SystemChangeTimeCode() {
    // Frames count from 0, so at 25 frames per second the highest is 24.
    ChangeFramesNumeric.maximum = FramesPerSecondNumeric.value - 1;
    while (ClipRecord* clip = PickFront()) {
        if (clip->SoftClip && objIsA(reinterpret_cast<PoBase*>(clip->SoftClip), kSourceClassId)) {
            MessageDisplay(711);
            // Refusing skips this clip only; the loop goes on to the next pick.
            if (!MenuCheckConfirm(nullptr)) continue;
        }
        // Built after each pick, so fields edited between two clips count for the second.
        char text[16];
        SystemChangeTimeCodeText(text);
        ChangeFCM = ValidateFCM(ChangeFCM);
        if (clip->SoftClip) softSetTimecode(clip->SoftClip, FrontFrame, text, ChangeFCM);
        ReelReDraw = 1;
        MenuDisplay();
    }
}

// ChangeClipName lists only the function that fills the buffer; the one that stores the name is
// reached through ClipNameString. The row with MENU_TYPE_END ends the table.
MenuFunctionRecord SystemMenuFunctions[] = {
    {"ChangeTimeCode", MENU_TYPE_BUTTON, 0x9a, nullptr, SystemChangeTimeCode, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ChangeHours", MENU_TYPE_TIMECODE, 0x226, &ChangeHoursNumeric, ChangeTcodeNC, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ChangeMinutes", MENU_TYPE_TIMECODE, 0x226, &ChangeMinutesNumeric, ChangeTcodeNC, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ChangeSeconds", MENU_TYPE_TIMECODE, 0x226, &ChangeSecondsNumeric, ChangeTcodeNC, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ChangeFrames", MENU_TYPE_TIMECODE, 0x226, &ChangeFramesNumeric, ChangeTcodeNC, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ChangeClipName", MENU_TYPE_TEXT, 0x696, &ClipNameString, InitChangeClipName, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TCDisplayMode", MENU_TYPE_INT, 0x213, &ClipDisplayTCMode, SystemTCDisplayChange, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"NameDisplayMode", MENU_TYPE_INT, 0x213, &ClipDisplayNameMode, SystemNameDisplayChange,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SystemScaleSetups", MENU_TYPE_BOOLEAN, 0x20b, &SystemScaleSetups, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
