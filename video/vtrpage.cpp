// The VTR page (see vtrpage.h).
#include "video/vtrpage.h"

#include "base/error.h"
#include "base/message.h"
#include "edit/keypad.h"
#include "edit/playpage.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/roles.h"
#include "tasks/mp.h"
#include "video/ddr.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrtimecode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int VtrEditActive = 0;

int VtrNameEntryInUse(int index) {
    if (index >= 0 && index < VtrTotal) return Vtr[index].inUse ? 1 : 0;
    const int recorder = index - VtrTotal;
    return recorder >= 0 && recorder < DdrTotal && Ddr[recorder].valid ? 1 : 0;
}

namespace {

constexpr uint32_t kButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE;
constexpr uint32_t kPress = MENU_FN_TITLE; // acts while the pen is down (jog, shuttle)
constexpr uint32_t kLight = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE;
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
constexpr uint32_t kTimecode = 0x226;
constexpr uint32_t kPopup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;

#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

// The page's name pop-up: one entry a VTR, "VTR : name", the null entry by its name alone.
std::vector<std::string> NameLabels;

void VtrNameDisplay() {
    if (!MenuItem) return;
    if (!(MenuItem->flags & MENU_ITEM_POPUP_LIST) && VtrTotal > 0) {
        NameLabels.clear();
        NameLabels.reserve(size_t(VtrTotal));
        for (int i = 0; i < VtrTotal; ++i) {
            if (!Vtr[i].inUse) continue;
            std::string label = i == VtrNullIndex
                                    ? std::string(Vtr[i].name ? Vtr[i].name : "")
                                    : "VTR : " + std::string(Vtr[i].name ? Vtr[i].name : "");
            // A label keeps what a 255-character buffer held.
            if (label.size() >= 255) {
                std::printf("VTR        : pop-up entry cut to 254 characters\n");
                label.resize(254);
            }
            NameLabels.push_back(label);
        }
        for (const std::string& l : NameLabels)
            MenuAddPopup(MenuItem, l.c_str());
    }
    if (MenuItem->stateCount > 0 && MenuItem->labels) {
        const int shown = VtrCurrent >= 0 && VtrCurrent < MenuItem->stateCount ? VtrCurrent : 0;
        MenuItem->state = int16_t(shown);
        MenuDrawItemTitle(MenuItem->labels[shown]);
    } else {
        MenuDrawItemTitle(VtrNullName);
    }
}

void VtrNamePicked() {
    VtrSelect();
}

void VtrNamePick() {
    if (VtrNameEntryInUse(VtrSelection)) MenuPickRect();
}

// The live picture's frame: the item itself, placed 5 pixels outside the live-video area; its
// drawing installs the page's idle routine.
void VtrDisplayDraw() {
    MenuDrawItemTitle("");
    VideoGrabFrame();
    IdleSetFunction(VtrVideoIdle);
}

// Pen shuttle: the pen's distance from the screen's centre, in half video widths.
void VtrPointerControl() {
    if (!VtrHooks.penX || !VtrHooks.screenCentre) return;
    const float half = VideoWidth > 0 ? VideoWidth / 2.0f : 360.0f;
    auto speed = [&] { return (VtrHooks.penX() - VtrHooks.screenCentre()) / half; };
    int last = VtrHooks.penX();
    VtrShuttle(speed());
    while (VtrHooks.penDown && VtrHooks.penDown()) {
        VtrVideoIdle();
        const int x = VtrHooks.penX();
        if (x != last) {
            last = x;
            VtrShuttle(speed());
        }
    }
    VtrShuttle(0.0f);
}

// The pick is made: its prompt goes from the message line (it stayed there and on the pages
// after this one), without a blank message in its place; what was said since the prompt, such
// as the deck's state for a button pressed during the pick, stays.
namespace {
void ClearPickPrompt() {
    ClipSelectTakeBackPrompt();
}
} // namespace

// The clip a capture fills: a destination position picked on the page's reel. Nothing picked
// ends the action without a word.
void VtrInputSelect() {
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) ErrorAbort();
    ClearPickPrompt();
    if (VtrHooks.audioInputSelect) VtrHooks.audioInputSelect();
    VtrStart();
    CursorChange(0);
}

// The clip a print sends: the front clip picked on the reel; the play range takes its length
// from the play-in point.
void VtrOutputSelect() {
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) ErrorAbort();
    ClearPickPrompt();
    VtrStart();
    if (VtrHooks.audioOutputSelect) VtrHooks.audioOutputSelect(FrontClipPtr);
    if (FrontClipPtr) {
        VtrPlayStopAfterNumeric.value = FrontClipPtr->Frames;
        VtrPlayStopAfterNC(-1);
    }
    CursorChange(0);
}

// A capture takes frames: the title line's count of those available is drawn again, on the
// screen. Nothing else draws it there when the screen is wider than the page: the live picture
// stays clear of the title line, and a reel's picture draws it only into the hidden buffer.
void VtrCaptureFromPage() {
    VtrInputEdit();
    if (MenuItemRecord* title = MenuFindItemNamed("ProgramTitle")) MenuUpdateItem(title, 1);
}

// Playing the result or the front clip releases the deck without taking it out of standby,
// and takes it again when the player returns.
int SavedStopOnExit = 1;
void VtrPlayEnded() {
    VtrStopOnExit = SavedStopOnExit;
    VtrStart();
}
void PlayReleasing(void (*play)(void (*)(), int)) {
    SavedStopOnExit = VtrStopOnExit;
    VtrStopOnExit = 0;
    VtrEnd();
    play(VtrPlayEnded, 0);
    MenuClearOverlay();
}
void VtrPlayResult() {
    PlayReleasing(PlayDestination);
}
void VtrPlayFront() {
    PlayReleasing(PlayFront);
}

void VtrFrameField() {
    if (!MenuItem) return;
    char text[16];
    std::snprintf(text, sizeof text, "%02d%s", VtrFrames, VtrField && VtrDevice ? "*" : "");
    MenuDrawItemTitle(text);
}

void TwoDigits(const int* value) {
    if (!MenuItem) return;
    char text[16];
    std::snprintf(text, sizeof text, "%02d", *value);
    MenuDrawItemTitle(text);
}
void VtrHoursDraw() {
    TwoDigits(&VtrHours);
}
void VtrMinutesDraw() {
    TwoDigits(&VtrMinutes);
}
void VtrSecondsDraw() {
    TwoDigits(&VtrSeconds);
}

void Redraw(const void* value) {
    MenuUpdate(value, 1);
}

} // namespace

bool VtrVideoIdleActive() {
    void (*idle)() = nullptr;
    IdleGetFunction(&idle);
    return idle == VtrVideoIdle;
}

void VtrVideoIdle() {
    VideoGrabFrame();
    VtrUpdateTimeCode(1);
}

void VtrStart() {
    if (!VtrHooks.update) VtrHooks.update = Redraw;
    MpRestrict();
    VtrOpenCurrent();
    VtrLocationProcess(0);
    VideoSetInput(VtrGetVideoInputPort());
    VideoGrabFrame();
    VideoGrabFrame();
    VtrDriver* d = VtrCurrent >= 0 ? Vtr[VtrCurrent].driver : nullptr;
    if (VtrDevice && d && d->StatusRequest && d->StatusRequest(d, &VtrStatus) == 0) VtrPause();
    VtrUpdateTimeCode(0);
}

void VtrEnd() {
    void (*idle)() = nullptr;
    IdleGetFunction(&idle);
    if (idle == VtrVideoIdle) IdleSetFunction(nullptr);
    VtrLocationProcess(2);
    VtrCloseCurrent();
    // A disk recorder that stood in for the deck stops and shows its own disk again.
    if (DdrDevice && DdrValid()) {
        DdrStop();
        DdrVideoInput(0);
    }
    MpUnRestrict();
    VideoSetOutput();
    VtrAudioDump = VtrAudioCapture = 0;
    if (VtrHooks.audioMonitor) VtrHooks.audioMonitor(0);
}

// A timecode field being typed into shows the digits typed so far (no keypad opens on this
// page, so nothing else would show them before Return).
namespace {
void VtrTimecodeFieldDraw() {
    if (!MenuItem || !MenuItem->function || !MenuItem->function->value) return;
    if (NumericAddress != MenuItem->function->value || NumericTcStringPointer <= 0) return;
    MenuDrawItemTitle(NumericTcString);
}
} // namespace

// One field of a timecode group, and the group's four.
#define TC_FIELD(name, field, handler)                                                             \
    {                                                                                              \
        name, MENU_TYPE_TIMECODE, kTimecode, &(field), PHASED(handler), nullptr, 0,                \
            VtrTimecodeFieldDraw, MenuPickRect, nullptr                                            \
    }
#define TC_ROW(group, Name, handler)                                                               \
    TC_FIELD("Vtr" #Name "Hours", group.f[0], handler),                                            \
        TC_FIELD("Vtr" #Name "Minutes", group.f[1], handler),                                      \
        TC_FIELD("Vtr" #Name "Seconds", group.f[2], handler),                                      \
        TC_FIELD("Vtr" #Name "Frames", group.f[3], handler)

#define BUTTON(name, fn)                                                                           \
    { name, MENU_TYPE_BUTTON, kButton, nullptr, fn, nullptr, 0, nullptr, MenuPickRect, nullptr }
#define LIGHT(name, mask, fn)                                                                      \
    {                                                                                              \
        name, MENU_TYPE_BITS, kLight, &VtrStatus, fn, nullptr, int32_t(mask), nullptr,             \
            MenuPickRect, nullptr                                                                  \
    }

namespace {
void NoPhase(int) {}
} // namespace

MenuFunctionRecord VtrMenuFunctions[] = {
    BUTTON("VtrEngineering", nullptr),
    {"VtrDisplay", MENU_TYPE_BUTTON, kPress, nullptr, VtrPointerControl, nullptr, 0, VtrDisplayDraw,
     MenuPickRect, nullptr},
    BUTTON("VtrInputSelect", VtrInputSelect),
    BUTTON("VtrOutputSelect", VtrOutputSelect),
    BUTTON("VtrStart", VtrStart),
    BUTTON("VtrEnd", VtrEnd),
    {"VtrName", MENU_TYPE_INT, kPopup, &VtrSelection, VtrNamePicked, nullptr, 0, VtrNameDisplay,
     VtrNamePick, nullptr},
    LIGHT("VtrPlay", VTR_PLAY, VtrPlay),
    LIGHT("VtrReverse", VTR_DIRECTION_NEG | VTR_VARISPEED, VtrReverse),
    LIGHT("VtrStop", VTR_STILL, VtrPause),
    LIGHT("VtrFastForward", VTR_FASTFORWARD, VtrFastForward),
    LIGHT("VtrRewind", VTR_REWIND, VtrRewind),
    {"VtrJogForward", MENU_TYPE_BITS, kPress, &VtrStatus, VtrJogForward, nullptr,
     int32_t(VTR_JOG | VTR_DIRECTION_POS), nullptr, MenuPickRect, nullptr},
    {"VtrJogReverse", MENU_TYPE_BITS, kPress, &VtrStatus, VtrJogReverse, nullptr,
     int32_t(VTR_JOG | VTR_DIRECTION_NEG), nullptr, MenuPickRect, nullptr},
    LIGHT("VtrStandby", VTR_STANDBY_ON, VtrStandby),
    LIGHT("VtrTapeEE", VTR_EE, VtrTapeEE),
    LIGHT("VtrLocal", VTR_LOCAL, nullptr),
    LIGHT("VtrRecordInhibit", VTR_REC_INHIBIT, nullptr),
    LIGHT("VtrEOT", VTR_EOT, nullptr),
    LIGHT("VtrNoCassette", VTR_NO_CASSETTE, nullptr),
    LIGHT("VtrInsert", VTR_INSERT, nullptr),
    LIGHT("VtrAssemble", VTR_ASSEMBLE, nullptr),
    LIGHT("VtrVideo", VTR_VIDEO, nullptr),
    {"VtrDevice", MENU_TYPE_BOOLEAN, MENU_FN_TITLE, &VtrDevice, nullptr, nullptr, 1, nullptr,
     nullptr, nullptr},
    BUTTON("VtrPlayResult", VtrPlayResult),
    BUTTON("VtrPlayFront", VtrPlayFront),
    {"FramesPerSecond", MENU_TYPE_INT, kNumber, &FramesPerSecondNumeric, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    BUTTON("VtrInputEdit", VtrCaptureFromPage),
    BUTTON("VtrOutputEdit", VtrOutputEdit),
    BUTTON("VtrAutoTest", VtrAutoTest),
    {"VtrAutoTestCount", MENU_TYPE_INT, kNumber, &VtrAutoTestNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    BUTTON("VtrCue", VtrCueGo),
    BUTTON("VtrCueEntry", VtrCueEntry),
    BUTTON("VtrCueInc", VtrCueInc),
    BUTTON("VtrCueDec", VtrCueDec),
    {"VtrCueHours", MENU_TYPE_INT, kNumber, &VtrCue.f[0], nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VtrCueMinutes", MENU_TYPE_INT, kNumber, &VtrCue.f[1], nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VtrCueSeconds", MENU_TYPE_INT, kNumber, &VtrCue.f[2], nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VtrCueFrames", MENU_TYPE_INT, kNumber, &VtrCue.f[3], nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    BUTTON("VtrRecIn", VtrRecInGo),
    BUTTON("VtrRecInEntry", VtrRecInEntry),
    BUTTON("VtrRecInInc", VtrRecInInc),
    BUTTON("VtrRecInDec", VtrRecInDec),
    BUTTON("VtrRecOut", VtrRecOutGo),
    BUTTON("VtrRecOutEntry", VtrRecOutEntry),
    BUTTON("VtrRecOutInc", VtrRecOutInc),
    BUTTON("VtrRecOutDec", VtrRecOutDec),
    BUTTON("VtrPlayIn", VtrPlayInGo),
    BUTTON("VtrPlayInEntry", VtrPlayInEntry),
    BUTTON("VtrPlayInInc", VtrPlayInInc),
    BUTTON("VtrPlayInDec", VtrPlayInDec),
    BUTTON("VtrPlayOut", VtrPlayOutGo),
    BUTTON("VtrPlayOutEntry", VtrPlayOutEntry),
    BUTTON("VtrPlayOutInc", VtrPlayOutInc),
    BUTTON("VtrPlayOutDec", VtrPlayOutDec),
    TC_ROW(VtrRecIn, RecIn, VtrRecAmendDurNC),
    TC_ROW(VtrRecOut, RecOut, VtrRecAmendDurNC),
    TC_ROW(VtrRecDur, RecDur, VtrRecDurNC),
    TC_ROW(VtrPlayIn, PlayIn, VtrPlayAmendDurNC),
    TC_ROW(VtrPlayOut, PlayOut, VtrPlayAmendDurNC),
    TC_ROW(VtrPlayDur, PlayDur, VtrPlayDurNC),
    {"VtrRecStartOn", MENU_TYPE_INT, kPopup, &VtrRecStartOn, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VtrRecStopOn", MENU_TYPE_INT, kPopup, &VtrRecStopOn, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VtrPlayStartOn", MENU_TYPE_INT, kPopup, &VtrPlayStartOn, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VtrPlayStopOn", MENU_TYPE_INT, kPopup, &VtrPlayStopOn, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VtrDumpInProcessSelect", MENU_TYPE_INT, kPopup, &VtrDumpInProcess, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"VtrDumpOutProcessSelect", MENU_TYPE_INT, kPopup, &VtrDumpOutProcess, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"VtrRecStopAfterFrames", MENU_TYPE_INT, kNumber, &VtrRecStopAfterNumeric,
     PHASED(VtrRecStopAfterNC), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrPlayStopAfterFrames", MENU_TYPE_INT, kNumber, &VtrPlayStopAfterNumeric,
     PHASED(VtrPlayStopAfterNC), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrHours", MENU_TYPE_BUTTON, 0, &VtrHours, nullptr, nullptr, 0, VtrHoursDraw, nullptr,
     nullptr},
    {"VtrMinutes", MENU_TYPE_BUTTON, 0, &VtrMinutes, nullptr, nullptr, 0, VtrMinutesDraw, nullptr,
     nullptr},
    {"VtrSeconds", MENU_TYPE_BUTTON, 0, &VtrSeconds, nullptr, nullptr, 0, VtrSecondsDraw, nullptr,
     nullptr},
    {"VtrFrames", MENU_TYPE_BUTTON, 0, &VtrFrames, nullptr, nullptr, 0, VtrFrameField, nullptr,
     nullptr},
    {"VtrRecordDelay", MENU_TYPE_INT, kNumber, &VtrRecordDelayNumeric, PHASED(VtrTransportDelayNC),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrPlayDelay", MENU_TYPE_INT, kNumber, &VtrPlayDelayNumeric, PHASED(VtrTransportDelayNC),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrPreRoll", MENU_TYPE_INT, kNumber, &VtrPreRollNumeric, PHASED(VtrPreRollNC), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"VtrPostRoll", MENU_TYPE_INT, kNumber, &VtrPostRollNumeric, PHASED(VtrPostRollNC), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"VtrTimeCodeType", MENU_TYPE_INT, kPopup, &VtrTimeCodeType, VtrTimeCodeTypeSC, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"VtrProtocol", MENU_TYPE_INT, kPopup, &VtrProtocol, VtrProtocolSC, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VtrStopOnExit", MENU_TYPE_BOOLEAN, MENU_FN_SET | MENU_FN_TITLE, &VtrStopOnExit, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"VtrAudioCapture", MENU_TYPE_BOOLEAN, MENU_FN_SET | MENU_FN_TITLE, &VtrAudioCapture, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"VtrAudioDump", MENU_TYPE_BOOLEAN, MENU_FN_SET | MENU_FN_TITLE, &VtrAudioDump, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"VtrAudioA1", MENU_TYPE_BOOLEAN, MENU_FN_SET | MENU_FN_TITLE, &VtrAudioA1, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"VtrAudioA2", MENU_TYPE_BOOLEAN, MENU_FN_SET | MENU_FN_TITLE, &VtrAudioA2, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"VtrOutputRetry", MENU_TYPE_INT, kNumber, &VtrOutputRetryNumeric, PHASED(NoPhase), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
