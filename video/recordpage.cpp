// The record page's menu functions: the dump buttons (placeholders until board 1 or 2 starts),
// the values of the dumps and the burn-in, the frame drawn around the video area while a dump
// runs, and the actions behind the buttons once the operator has picked his clips.
#include "video/record.h"

#include "base/error.h"
#include "base/message.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "video/ddr.h"
#include "video/galileo.h"
#include "video/videosettings.h"

#include <algorithm>
#include <cstring>

NumericRecord DumpClipInFrameNumeric, DumpClipInFramesNumeric, DdrRecordStartFrameNumeric;
NumericRecord D1DitherValueNumeric;
NumericRecord BurnTCHeightNumeric, BurnTCLeftNumeric, BurnTCBottomNumeric;
int DumpDisplayOption = 0;
int D1Dither = 0;

namespace recordpage {

// The recorder a dump drives; without one the dump is refused.
void NeedRecorder() {
    if (!DdrValid()) Error(171, "none is selected, choose one on the Disk recorder page");
}

// The buttons until a board that carries frames to and from the recorder has started.
void NeedsBoard() {
    Error(135, "A dump (board 1 or 2 needed)");
}

void DumpOutAction() {
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR) || !FrontClipPtr) ErrorAbort();
    DumpClipOutOf(FrontClipPtr);
}

void DumpInAction() {
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR) || DestinationReel < 0) ErrorAbort();
    DumpClipInTo(DestinationReel, DestinationClip);
}

void BurnAction() {
    if (!ClipSelect(ROLE_FRONT | ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE) ||
        !FrontClipPtr || DestinationReel < 0)
        ErrorAbort();
    BurnTimecodeOf(FrontClipPtr, DestinationReel, DestinationClip);
}

// While a dump runs, a frame 8 pixels outside the video area on every side.
void DumpDisplayDraw() {
    if (!DumpInProgress || DumpDisplayOption != 0) return;
    MenuDrawItemSize(VideoBufferX - 8, VideoBufferY - 8, VideoWidth + 16, VideoHeight + 16, "");
}

// The page opens saying which recorder its dumps drive, ready.
void StartAction() {
    DdrSayReady();
}

void Redraw() {
    MenuUpdateItemNamed("DumpDisplay");
}

#define ITEM(name, type, flags, value, action)                                                     \
    { name, type, flags, value, action, nullptr, 0, nullptr, MenuPickRect, nullptr }
// A switch, lit while its value is 1.
#define SWITCH(name, value)                                                                        \
    { name, MENU_TYPE_BOOLEAN, 0x213, value, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr }

const MenuFunctionRecord Placeholders[] = {
    ITEM("DumpClipIn", MENU_TYPE_BUTTON, 0x202, nullptr, NeedsBoard),
    ITEM("DumpClipOut", MENU_TYPE_BUTTON, 0x202, nullptr, NeedsBoard),
};
const MenuFunctionRecord Enabled[] = {
    ITEM("DumpClipIn", MENU_TYPE_BUTTON, 0x202, nullptr, DumpInAction),
    ITEM("DumpClipOut", MENU_TYPE_BUTTON, 0x202, nullptr, DumpOutAction),
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

void CopyRows(const MenuFunctionRecord* rows, size_t n) {
    for (size_t k = 0; k < n && rows[k].name; ++k)
        for (MenuFunctionRecord* f = RecordMenuFunctions; f->name; ++f)
            if (!std::strcmp(f->name, rows[k].name)) *f = rows[k];
}

} // namespace recordpage

using namespace recordpage;

MenuFunctionRecord RecordMenuFunctions[] = {
    // Main's Record button: said once the page is drawn.
    {"RecordStart", MENU_TYPE_BUTTON, 0x202, nullptr, nullptr, StartAction, 0, nullptr,
     MenuPickRect, nullptr},
    ITEM("DumpClipIn", MENU_TYPE_BUTTON, 0x202, nullptr, NeedsBoard),
    ITEM("DumpClipInFrame", MENU_TYPE_INT, 0x226, &DumpClipInFrameNumeric, nullptr),
    ITEM("DumpClipInFrames", MENU_TYPE_INT, 0x226, &DumpClipInFramesNumeric, nullptr),
    ITEM("DumpClipOutFrame", MENU_TYPE_INT, 0x226, &DdrRecordStartFrameNumeric, nullptr),
    ITEM("DumpClipOut", MENU_TYPE_BUTTON, 0x202, nullptr, NeedsBoard),
    {"DumpDisplay", MENU_TYPE_BUTTON, 0, nullptr, nullptr, nullptr, 0, DumpDisplayDraw, nullptr,
     nullptr},
    SWITCH("DumpDisplayOption", &DumpDisplayOption),
    SWITCH("D1Dither", &D1Dither),
    ITEM("D1DitherValue", MENU_TYPE_INT, 0x226, &D1DitherValueNumeric, nullptr),
    ITEM("BurnTC", MENU_TYPE_BUTTON, 0x202, nullptr, BurnAction),
    ITEM("BurnTCHeight", MENU_TYPE_INT, 0x226, &BurnTCHeightNumeric, nullptr),
    ITEM("BurnTCLeft", MENU_TYPE_INT, 0x226, &BurnTCLeftNumeric, nullptr),
    ITEM("BurnTCBottom", MENU_TYPE_INT, 0x226, &BurnTCBottomNumeric, nullptr),
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

void EnableVideoDumpMenu() {
    CopyRows(Enabled, sizeof Enabled / sizeof Enabled[0]);
}

void RecordResetPage() {
    CopyRows(Placeholders, sizeof Placeholders / sizeof Placeholders[0]);
    DumpClipInFrameNumeric = {0, 0, 2147483647, 1.0f};
    DumpClipInFramesNumeric = {1, 1, 2147483647, 1.0f};
    DdrRecordStartFrameNumeric = {0, 0, 2147483647, 1.0f};
    D1DitherValueNumeric = {1, 1, 128, 1.0f};
    BurnTCHeightNumeric = {80, 1, 100, 1.0f};
    BurnTCLeftNumeric = {100, 0, 720, 1.0f};
    BurnTCBottomNumeric = {20, 0, 576, 1.0f};
    DumpDisplayOption = 0;
    D1Dither = 0;
    DumpInProgress = 0;
}

namespace {
const int PageValuesReady = (RecordResetPage(), 1);
} // namespace

void DumpClipOutOf(ClipRecord* front) {
    (void)PageValuesReady;
    if (!front || front->Frames <= 0) ErrorAbort();
    NeedRecorder();
    DdrRecord* r = DdrCurrentRecord();
    int frames = r->frames, count = front->Frames;
    if (frames < 0 && r->controller && r->controller->Frames)
        r->controller->Frames(r->controller, &frames);
    // An Out at on or past the recorder's end leaves it no room at all: said, not asked.
    if (frames >= 0 && DdrRecordStartFrameNumeric.value >= frames)
        Error(185, DdrRecordStartFrameNumeric.value, DdrGetName(), frames);
    if (frames >= 0 && frames < DdrRecordStartFrameNumeric.value + front->Frames) {
        MessageDisplay(890, front->Frames, frames - DdrRecordStartFrameNumeric.value);
        if (!RecordHooks.confirm || !RecordHooks.confirm()) Error(800);
        // Going on dumps what the recorder has room for: a frame past its end would fail there.
        count = std::max(0, frames - DdrRecordStartFrameNumeric.value);
    }
    DumpInProgress = 1;
    Redraw();
    // Board 1 keeps the screen on its output between the clip's frames, and the recorder records
    // what the output carries when it is told to, after the frame has gone out: the screen's
    // path is taken down for the dump, or the recorder takes the page instead of the clip.
    struct ScreenOutputOff {
        ScreenOutputOff() {
            if (VideoDevice == VIDEO_BOARD_1) VideoGalileoDestroyPaths();
        }
        ~ScreenOutputOff() {
            if (VideoDevice == VIDEO_BOARD_1) VideoSetOutput();
        }
    } screenOff;
    DumpTransfer t;
    const int result =
        RecordClipProcess(&t, front->table, count, FrameWidth, FrameHeight, VideoWidth, VideoHeight,
                          VideoBufferX, VideoBufferY, VideoDevice, DdrRecordStartFrameNumeric.value,
                          0, 490, D1Dither, DdrSpeed > 0 ? DdrSpeed : 1.0f, FrameA);
    Redraw();
    if (result) Error(result);
    // The progress line would stay at the last frame: the dump says how it ended, as a load or a
    // save of the transfer pages does.
    ClipProcessSay(t.written == 1 ? 496 : 495, t.written, DdrGetName(),
                   DdrRecordStartFrameNumeric.value);
}

ClipRecord* DumpClipInTo(int reel, int position) {
    NeedRecorder();
    DumpInProgress = 1;
    Redraw();
    VideoSetInput(DdrGetVideoInputPort());
    DumpTransfer t;
    ClipRecord* clip = nullptr;
    const int count = DumpClipInFramesNumeric.value;
    int result = 0;
    try {
        result = InputClipProcess(&t, count, reel, position, &clip, DumpClipInFrameNumeric.value, 0,
                                  VideoDevice, 491, FrameP, FrameQ);
    } catch (const ErrorJump&) {
        // A recorder that failed: the board goes back to its output all the same.
        DumpInProgress = 0;
        VideoSetOutput();
        Redraw();
        throw;
    }
    DumpInProgress = 0;
    VideoSetOutput();
    Redraw();
    if (result == 180) Error(180, count, getNbFreeFrames());
    if (result == 182) Error(182, DdrGetName(), t.recorderResult);
    if (result) Error(result);
    if (clip)
        ClipProcessSay(clip->Frames == 1 ? 498 : 497, int(clip->Frames), DdrGetName(), clip->name,
                       ClipReelNumber(clip));
    return clip;
}
