// The audio page's rows: its buttons, the enable toggles, the numerics and timecodes of the
// window, slip, levels, record duration and play frame, the rate, channel and source choices,
// the label and the file items.
#include "audio/audiocapture.h"
#include "audio/audioconfig.h"
#include "audio/audiodisplay.h"
#include "audio/audiofile.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "base/library.h"
#include "edit/keypad.h"
#include "menu/menu.h"

namespace {

// The length limit is one less than the array, which leaves a byte for the ending zero.
// AudioLabelEdit holds the text while it is being typed, apart from the label in use.
TextFieldRecord AudioLabelString = {AudioLabel, AUDIO_LABEL_SIZE - 1, 0, AudioLabelEdit};
// The limit of 20 is a literal and does not follow the size of AudioExtension, which is declared
// elsewhere; a change to one has to be matched in the other.
TextFieldRecord AudioExtensionString = {AudioExtension, 20, 0, AudioExtensionEdit};

constexpr int16_t kFileFlags = 0; // the browser's record flags (the library keeps them 0)
// The three library records share one name, one directory and one extension, so a name chosen in
// one browser is the name the other two start from. They differ in the function that acts on the
// chosen file.
LibraryFileRecord AudioLibraryLoad = {AudioFileName, LIBRARY_PATH_SIZE, kFileFlags,
                                      AudioLoad,     AudioDirectory,    AudioExtension};
// The save row in the table opens through AudioLibraryFileInit, where load and remove use the
// library's plain LibraryFileInit.
LibraryFileRecord AudioLibrarySave = {AudioFileName, LIBRARY_PATH_SIZE, kFileFlags,
                                      AudioSave,     AudioDirectory,    AudioExtension};
// Removal is the library's own function; the page adds nothing to it.
LibraryFileRecord AudioLibraryRemove = {AudioFileName,    LIBRARY_PATH_SIZE, kFileFlags,
                                        LibraryRemoveAll, AudioDirectory,    AudioExtension};

// The amendments follow a value that changed (a drag step, an entry stored, a plus or minus),
// not the editor's opening or the end of a drag.
bool Changed(int phase) {
    // A stored entry passes as well as a drag step: the test names the two phases to leave out, so
    // a phase added later counts as a change.
    return phase != NUMERIC_OPENED && phase != NUMERIC_DRAG_END;
}
// The duration leads and the timecode follows: at 25 frames a second a duration of 26 shows
// 00:00:01:00, the label of its last frame.
void RecDurationNC(int phase) {
    if (Changed(phase)) AudioAmendRecTC();
}
// Shared by the hours, minutes, seconds and frames rows. It need not know which one changed,
// because AudioAmendRecDur works the duration out again from all four.
void RecTimecodeNC(int phase) {
    if (Changed(phase)) AudioAmendRecDur();
}
// This goes one way: the play timecode rows carry no callback, so the frame number drives the
// timecode and not the reverse.
void PlayFrameNC(int phase) {
    if (Changed(phase)) AudioAmendPlayTC();
}

// The inner cast makes the compiler check that f takes an int phase; the outer one only fits it to
// the table's pointer type. Such a function must be cast back to its int form before it is called,
// since a call through the wrong type is undefined.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

// These are the flag words of the rows. kDrag is kNumber with bit 0x10 added, and is what the
// window and slip rows carry.
constexpr uint32_t kButton = 0x202, kChoice = 0x213, kNumber = 0x226, kDrag = 0x236;
// kLevel has the same value as kNumber but its own name, so a change to one leaves the other kind
// of row alone.
constexpr uint32_t kLevel = 0x226, kToggle = 0x20b, kText = 0x206, kFile = 0x28e;

} // namespace

// Each row ties a name to a live variable or record and to its functions. The names are keys as
// well: audiopage.cpp redraws rows with MenuUpdateItemNamed("AudioLeft") and the like, so a
// renamed row must be renamed there too. AudioMonitor's function stands one place after that of
// the buttons and numerics. The row with the empty name and MENU_TYPE_END closes the table and
// must stay last.
MenuFunctionRecord AudioMenuFunctions[] = {
    {"AudioSelect", MENU_TYPE_BUTTON, kButton, nullptr, AudioSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioStart", MENU_TYPE_BUTTON, kButton, nullptr, AudioStart, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioExit", MENU_TYPE_BUTTON, 0x1a, nullptr, AudioExit, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioEnable", MENU_TYPE_BOOLEAN, kChoice, &AudioEnable, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"AudioDisplayEnable", MENU_TYPE_BOOLEAN, kChoice, &AudioDisplayEnable, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"AudioMenu", MENU_TYPE_BOOLEAN, 0, &AudioMenu, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"AudioRecord", MENU_TYPE_BUTTON, 0x9a, nullptr, AudioRecord, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioPeek", MENU_TYPE_BOOLEAN, kToggle, &AudioPeek, nullptr, nullptr, 1, nullptr, nullptr,
     nullptr},
    {"AudioMonitor", MENU_TYPE_BOOLEAN, kToggle, &AudioMonitorFlag, nullptr, AudioMonitor, 1,
     nullptr, MenuPickRect, nullptr},
    {"AudioWindow", MENU_TYPE_INT, kDrag, &AudioWindowNumeric, PHASED(AudioWindowNC), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"AudioSlip", MENU_TYPE_INT, kDrag, &AudioSlipNumeric, PHASED(AudioSlipNC), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioOutputLevel", MENU_TYPE_INT, kLevel, &AudioOutputLevel, PHASED(AudioOutputLevelNC),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioInputLevel", MENU_TYPE_INT, kLevel, &AudioInputLevel, PHASED(AudioInputLevelNC), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"AudioRate", MENU_TYPE_INT, kChoice, &AudioRate, AudioSetRate, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioChannels", MENU_TYPE_INT, kChoice, &AudioChannels, AudioSetChannels, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioSource", MENU_TYPE_INT, kChoice, &AudioSource, AudioSetSource, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioLabel", MENU_TYPE_TEXT, kText, &AudioLabelString, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioPlayDisplayLeft", MENU_TYPE_BUTTON, 0x9a, nullptr, nullptr, nullptr, 0,
     AudioPlayDisplayLeft, MenuPickRect, nullptr},
    {"AudioPlayDisplayRight", MENU_TYPE_BUTTON, 0x9a, nullptr, nullptr, nullptr, 0,
     AudioPlayDisplayRight, MenuPickRect, nullptr},
    {"AudioLeft", MENU_TYPE_BUTTON, 0x29a, nullptr, AudioLeftPC, nullptr, 0, AudioLeftDisplay,
     MenuPickRect, nullptr},
    {"AudioRight", MENU_TYPE_BUTTON, 0x29a, nullptr, AudioRightPC, nullptr, 0, AudioRightDisplay,
     MenuPickRect, nullptr},
    {"AudioRecDuration", MENU_TYPE_INT, kNumber, &AudioRecordDuration, PHASED(RecDurationNC),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioRecHours", MENU_TYPE_TIMECODE, kNumber, &AudioRecordTimecode[0], PHASED(RecTimecodeNC),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioRecMinutes", MENU_TYPE_TIMECODE, kNumber, &AudioRecordTimecode[1], PHASED(RecTimecodeNC),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioRecSeconds", MENU_TYPE_TIMECODE, kNumber, &AudioRecordTimecode[2], PHASED(RecTimecodeNC),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioRecFrames", MENU_TYPE_TIMECODE, kNumber, &AudioRecordTimecode[3], PHASED(RecTimecodeNC),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioPlayFrame", MENU_TYPE_INT, kNumber, &AudioPlayFrameNumeric, PHASED(PlayFrameNC), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"AudioPlayHours", MENU_TYPE_TIMECODE, kNumber, &AudioPlayTimecode[0], nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"AudioPlayMinutes", MENU_TYPE_TIMECODE, kNumber, &AudioPlayTimecode[1], nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"AudioPlaySeconds", MENU_TYPE_TIMECODE, kNumber, &AudioPlayTimecode[2], nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"AudioPlayFrames", MENU_TYPE_TIMECODE, kNumber, &AudioPlayTimecode[3], nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"AudioLoad", MENU_TYPE_TEXT, kFile, &AudioLibraryLoad, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioSave", MENU_TYPE_TEXT, kFile, &AudioLibrarySave, AudioLibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"AudioRemove", MENU_TYPE_TEXT, kFile, &AudioLibraryRemove, LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"AudioExtension", MENU_TYPE_TEXT, kText, &AudioExtensionString, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioFileName", MENU_TYPE_DISPLAY, 0x2, AudioFileName, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioMeterPanel", MENU_TYPE_BUTTON, 0x2, nullptr, nullptr, nullptr, 0, AudioMeterPanel,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
