// The disk-recorder page: entry and exit, the live video with its location every fourth idle
// call, pen shuttle, the transport keys, the record window, the preview range and its arming as
// a segment or a loop, the edit entries, and the auto-record switch (see ddr.h).
#include "video/ddr.h"
#include "video/netdrivers.h"

#include "base/error.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "reels/reels.h"
#include "tasks/mp.h"
#include "video/videosettings.h"
#include "video/vtr.h"

#include <cstdio>
#include <cstring>
#include <string>

NumericRecord DdrFrameNumeric;
NumericFloatRecord DdrPlayDelayNumeric;
NumericRecord DdrRecordMax, DdrRecordMin;
NumericRecord DdrStartFrameNumeric, DdrFrameDurationNumeric;
NumericRecord DdrInPointNumeric, DdrOutPointNumeric;
NumericRecord DdrEditStartNumeric, DdrEditDurationNumeric;
int DdrAutoRecord, DdrRepeat, DdrPreviewWindow, DdrAllFrames, DdrEditFlag, DdrFromDeskTop;
int DdrFirstFramePending;
float DdrFirstFrame;
int DdrWholeRecorder = -1;

namespace {
int IdleCountdown = 4;
bool PageUp = false;
// The record window of DdrWholeRecorder while the page shows its whole disk.
struct {
    int start, end, recorded;
} Kept;
} // namespace

void DdrResetPage() {
    DdrFrameNumeric = {0, 0, 0, 1.0f};
    DdrPlayDelayNumeric = {-3.0f, -20.0f, 20.0f, 0.1f};
    DdrRecordMax = {1615, 0, 2147483647, 1.0f};
    DdrRecordMin = {0, 0, 2147483647, 1.0f};
    DdrStartFrameNumeric = {0, 0, 100, 1.0f};
    DdrFrameDurationNumeric = {1, 1, 100, 1.0f};
    DdrInPointNumeric = {0, 0, 100, 1.0f};
    DdrOutPointNumeric = {0, 0, 100, 1.0f};
    DdrEditStartNumeric = {1, 1, 100, 1.0f};
    DdrEditDurationNumeric = {1, 1, 100, 1.0f};
    DdrAutoRecord = 1;
    DdrRepeat = 1;
    DdrPreviewWindow = 1;
    DdrAllFrames = 0;
    DdrEditFlag = 1;
    DdrFromDeskTop = 1;
    DdrFirstFramePending = 1;
    DdrFirstFrame = 0.0f;
    IdleCountdown = 4;
    PageUp = false;
    DdrWholeRecorder = -1;
}

namespace {
const int PageValuesReady = (DdrResetPage(), 1);

DdrRecord* Current() {
    return DdrCurrentRecord();
}

// The preview range: the recorded part of the window, or the in and out points.
void PreviewRange(const DdrRecord& r, int* first, int* last) {
    if (DdrPreviewWindow) {
        *first = r.windowStart;
        *last = r.windowStart + r.recordedLength - 1;
    } else {
        *first = r.inPoint;
        *last = r.outPoint;
    }
}

void DdrIdle() {
    VideoGrabFrame();
    if (--IdleCountdown <= 0) {
        DdrUpdateFrameNumber();
        IdleCountdown = 4;
    }
}

void DdrStartCommon() {
    DdrRecord* r = Current();
    if (!r) return;
    VideoSetInput(r->videoInputPort);
    MpRestrict();
    KeyboardSet(nullptr, [](int key) { DdrKeyEvent(key); });
    r->inPoint = r->windowStart + int(DdrFirstFrame);
    DdrInPointNumeric.value = 0;
    r->outPoint = r->recordedLength + r->inPoint - 1;
    DdrOutPointNumeric.value = r->recordedLength - 1;
    PageUp = true;
    DdrSetAutoRecordLoop();
}

// Whether the last arming defined segment 1 on the recorder. With the whole disk previewed from
// the desktop none is defined, and a recorder asked to go to a segment it does not hold refuses
// and stays where it is: First, Last and the arming then go to the frame itself.
bool SegmentDefined = false;

// The login-service recorder's controller says done to every command; its "ERROR" answer is
// the only sign that it did not move, and the operator must see it (the recorder named).
void CheckAnswer(const char* what) {
    const DdrRecord* r = Current();
    if (!r || !r->valid || r->protocol != DDR_PROTOCOL_WSD) return;
    const char* answer = nullptr;
    if (EthernetWsdSLastCommand(&answer) || !answer || std::strncmp(answer, "ERROR", 5) != 0)
        return;
    std::string text(answer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    Error(184, DdrGetName(), what, text.c_str());
}

void GoToChecked(int frame) {
    DdrGoTo(frame);
    CheckAnswer("go to");
}

void GoSegmentChecked() {
    DdrGoSegment(1);
    CheckAnswer("go to segment");
}

} // namespace

int DdrFirst() {
    DdrRecord* r = Current();
    if (!r) return 0;
    int first, last;
    PreviewRange(*r, &first, &last);
    if (!DdrRepeat) {
        const int result = DdrGoTo(first);
        CheckAnswer("go to");
        return result;
    }
    DdrStop();
    if (SegmentDefined)
        GoSegmentChecked();
    else
        GoToChecked(first);
    return 0;
}

int DdrLast() {
    DdrRecord* r = Current();
    if (!r) return 0;
    int first, last;
    PreviewRange(*r, &first, &last);
    if (DdrRepeat && r->protocol == DDR_PROTOCOL_WSD && SegmentDefined) {
        GoSegmentChecked();
        DdrStepBack();
        return 0;
    }
    GoToChecked(last);
    return 0;
}

void DdrSetAutoRecordWindow() {
    DdrRecord* r = Current();
    if (!r) return;
    {
        // Stop without re-arming: DdrStop re-arms through this very function.
        DdrController* c = r->valid ? r->controller : nullptr;
        if (c && c->Stop) c->Stop(c);
    }
    DdrClearSegment(1);
    SegmentDefined = false;
    int first, last;
    PreviewRange(*r, &first, &last);
    if (DdrRepeat) {
        if (!(DdrPreviewWindow && DdrFromDeskTop)) {
            DdrDefineSegment(first, last, 1.0f);
            SegmentDefined = true;
        }
    } else {
        DdrSetAutoRecordLoop();
    }
    if (SegmentDefined)
        DdrGoSegment(1);
    else if (DdrRepeat)
        DdrGoTo(first);
    CursorChange(1);
}

void DdrSetAutoRecordLoop() {
    DdrRecord* r = Current();
    if (!r) return;
    CursorChange(0);
    if (DdrRepeat) {
        DdrSetAutoRecordWindow();
    } else {
        int first, last;
        PreviewRange(*r, &first, &last);
        DdrLoop(first, last, 0.0f);
        DdrGoTo(first);
    }
    CursorChange(1);
}

namespace {

// The record window kept aside while the page showed the whole disk comes back.
void RestoreRecordWindow() {
    if (DdrWholeRecorder >= 0 && DdrWholeRecorder < DdrTotal) {
        DdrRecord& r = Ddr[DdrWholeRecorder];
        r.windowStart = Kept.start;
        r.windowEnd = Kept.end;
        r.recordedLength = Kept.recorded;
    }
    DdrWholeRecorder = -1;
}

} // namespace

void DdrStart() {
    DdrRecord* r = Current();
    if (!r || !r->valid) return;
    DdrAutoRecord = 1;
    DdrOpenPort(*r);
    // The page shows and previews the whole disk as recorded; the record window the effect
    // pages record into is kept aside until the page is left (a port that could not be opened
    // has left it untouched).
    if (DdrWholeRecorder != DdrCurrent) {
        RestoreRecordWindow();
        Kept = {r->windowStart, r->windowEnd, r->recordedLength};
        DdrWholeRecorder = DdrCurrent;
    }
    r->windowStart = 0;
    r->windowEnd = r->frames;
    r->recordedLength = r->frames;
    DdrStartCommon();
}

void DdrStartPreview() {
    DdrRecord* r = Current();
    if (!r || !r->recordProcessed) return;
    DdrInPointNumeric.maximum = r->recordedLength - 1;
    DdrOutPointNumeric.maximum = r->recordedLength - 1;
    DdrFromDeskTop = 0;
    DdrStartCommon();
}

void DdrEnd() {
    void (*idle)() = nullptr;
    IdleGetFunction(&idle);
    if (idle == DdrIdle) IdleSetFunction(nullptr);
    DdrRecord* r = Current();
    if (r) {
        DdrLoopOff();
        DdrController* c = r->valid ? r->controller : nullptr;
        if (c && c->Stop) c->Stop(c);
    }
    if (PageUp) {
        MpUnRestrict();
        VideoSetOutput();
        KeyboardClear();
        PageUp = false;
    }
    RestoreRecordWindow();
    if (!r) return;
    DdrInPointNumeric.maximum = r->frames - 2;
    DdrOutPointNumeric.maximum = r->frames - 1;
    DdrFirstFrame = 0.0f;
    DdrFirstFramePending = 1;
    DdrFromDeskTop = 1;
    DdrClosePort();
}

void DdrSetAutoRecord() {
    DdrRecord* r = Current();
    if (r) r->recordProcessed = DdrAutoRecord ? 0 : 1;
    if (DdrAutoRecord && ClipPlayResultEnableChanged)
        ClipPlayResultEnable = ClipPlayResultEnable ? 0 : 1;
}

void DdrAutoRecordToggle() {
    if (!DdrTotal) return;
    DdrAutoRecord = DdrAutoRecord ? 0 : 1;
    MenuUpdate(&DdrAutoRecord, 1);
}

// Program key codes: left 73, right 80, Home 162, Page Up 163, End 164, Page Down 165.
int DdrKeyEvent(int key) {
    int handled = 1;
    switch (key) {
    case 73:
        DdrStepBack();
        break;
    case 80:
        DdrStepForward();
        break;
    case 162:
        DdrFirst();
        break;
    case 163:
        DdrPlay();
        break;
    case 164:
        DdrLast();
        break;
    case 165:
        DdrReverse();
        break;
    default:
        handled = 0;
        break;
    }
    return handled;
}

namespace {

void Display() {
    MenuDrawItemSize(VideoBufferX - 5, VideoBufferY - 5, VideoWidth + 10, VideoHeight + 10,
                     MenuItem && MenuItem->labels ? MenuItem->labels[0] : "");
    VideoGrabFrame();
    IdleSetFunction(DdrIdle);
}

// Shuttle with the pen: a quarter of the video width from the press is normal speed.
void PointerControl() {
    if (!VtrHooks.penX || !VtrHooks.penDown) return;
    const int x0 = VtrHooks.penX();
    int last = x0;
    const float quarter = (VideoWidth > 0 ? VideoWidth : 720) * 0.25f;
    while (VtrHooks.penDown()) {
        VideoGrabFrame();
        const int x = VtrHooks.penX();
        if (x != last) {
            last = x;
            DdrVariablePlay(float(x - x0) / quarter);
            for (int i = 0; i < 5; ++i)
                VideoGrabFrame();
        }
    }
    DdrStop();
}

void NameDisplay() {
    DdrRecord* r = Current();
    if (!MenuItem || !r || !r->valid) return;
    if (!(MenuItem->flags & MENU_ITEM_POPUP_LIST)) {
        for (int i = 0; i < DdrTotal; ++i) {
            DdrRecord& e = Ddr[i];
            if (!e.label) continue;
            if (i == DdrNoneIndex || e.protocol == DDR_PROTOCOL_NONE)
                std::snprintf(e.label, DDR_LABEL_SIZE, "%s", e.port ? e.port : "");
            else
                std::snprintf(e.label, DDR_LABEL_SIZE, "DDR: %s", e.port ? e.port : "");
            MenuAddPopup(MenuItem, e.label);
        }
    }
    const int shown = DdrCurrent >= 0 && DdrCurrent < MenuItem->stateCount ? DdrCurrent : 0;
    MenuItem->state = int16_t(shown);
    MenuDrawItemTitle(r->label && *r->label ? r->label : (r->port ? r->port : ""));
}

void NamePick() {
    DdrRecord* r = Current();
    if (r && r->valid) MenuPickRect();
}

void Input1() {
    DdrVideoInput(1);
}
void Input2() {
    DdrVideoInput(2);
}
void Disk() {
    DdrVideoInput(0);
}
void Reference1() {
    DdrVideoReference(1);
}
void Reference2() {
    DdrVideoReference(2);
}
void Stop() {
    DdrStop();
}
void Play() {
    DdrPlay();
}
void Reverse() {
    DdrReverse();
}
void StepBack() {
    DdrStepBack();
}
void StepForward() {
    DdrStepForward();
}
void First() {
    DdrFirst();
}
void Last() {
    DdrLast();
}
void LoopOn() {
    DdrLoopOn();
}
void LoopOff() {
    DdrLoopOff();
}

bool Commit(int code) {
    return code == 2 || code == 3;
}

void FrameNC(int code) {
    if (code == 0) return;
    DdrGoTo(DdrFrameNumeric.value);
    VideoGrabFrame();
}
void TransportDelayNC(int code) {
    DdrRecord* r = Current();
    if (Commit(code) && r && r->valid) r->delay = DdrPlayDelayNumeric.value;
}

// A record window just chosen holds nothing recorded yet: the page's entry counts the whole
// recorder as recorded, and a window chosen after it must not read as full before anything
// went into it, nor preview frames that were never recorded there. It is the window the
// effect pages record into once the page is left.
void WindowChosen(DdrRecord* r) {
    r->recordedLength = 0;
    if (DdrWholeRecorder == DdrCurrent) DdrWholeRecorder = -1;
}
void DurationRule() {
    DdrRecord* r = Current();
    if (!r) return;
    // The window starts where the start entry says, also when the page shows the whole disk.
    r->windowStart = DdrStartFrameNumeric.value;
    if (r->frames < DdrFrameDurationNumeric.value + DdrStartFrameNumeric.value)
        DdrFrameDurationNumeric.value = r->frames - DdrStartFrameNumeric.value;
    DdrFrameDurationNumeric.maximum = r->frames - DdrStartFrameNumeric.value;
    // The end is one past the last frame, as the configuration's start + length is, so that the
    // window holds all the frames its length says.
    r->windowEnd = r->windowStart + DdrFrameDurationNumeric.value;
    WindowChosen(r);
}
// The end moves with the start (the duration rule also cuts the length to the disk): a start
// moved past the old end would otherwise leave a window that holds nothing.
void SetStartFrame(int) {
    DurationRule();
}
void SetFrameDuration(int) {
    DurationRule();
}
void SelectAll() {
    DdrRecord* r = Current();
    if (!r) return;
    if (DdrAllFrames) {
        r->windowStart = DdrStartFrameNumeric.value;
        r->windowEnd = r->windowStart + DdrFrameDurationNumeric.value;
    } else {
        r->windowStart = 0;
        r->windowEnd = r->frames;
    }
    WindowChosen(r);
}
void SelectPath() {
    DdrRecord* r = Current();
    if (r) r->connection = DdrRecordPath;
}

void SetInPoint(int code) {
    DdrRecord* r = Current();
    if (!r) return;
    if (DdrInPointNumeric.value > DdrOutPointNumeric.value)
        DdrInPointNumeric.value = DdrOutPointNumeric.value;
    r->inPoint =
        DdrFromDeskTop ? DdrInPointNumeric.value : r->windowStart + DdrInPointNumeric.value;
    DdrOutPointNumeric.minimum = DdrInPointNumeric.value;
    if (Commit(code)) DdrSetAutoRecordWindow();
}
void SetOutPoint(int code) {
    DdrRecord* r = Current();
    if (!r) return;
    if (DdrOutPointNumeric.value > r->recordedLength) DdrOutPointNumeric.value = r->recordedLength;
    r->outPoint =
        DdrFromDeskTop ? DdrOutPointNumeric.value : r->windowStart + DdrOutPointNumeric.value;
    DdrInPointNumeric.maximum = DdrOutPointNumeric.value;
    if (Commit(code)) DdrSetAutoRecordWindow();
}
void SetEditStart(int code) {
    DdrRecord* r = Current();
    if (!r) return;
    if (r->frames - DdrEditDurationNumeric.value < DdrEditStartNumeric.value)
        DdrEditDurationNumeric.value = r->frames - DdrEditStartNumeric.value;
    DdrEditDurationNumeric.maximum = r->frames - DdrEditStartNumeric.value;
    if (Commit(code)) r->editStart = DdrEditStartNumeric.value;
}
void SetEditDuration(int code) {
    DdrRecord* r = Current();
    if (r && Commit(code)) r->editDuration = DdrEditDurationNumeric.value;
}
void StartPreview() {
    DdrStartPreview();
}

#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
#define ITEM(name, type, flags, value, action)                                                     \
    { name, type, flags, value, action, nullptr, 0, nullptr, MenuPickRect, nullptr }
#define VALUE1(name, type, flags, value, action)                                                   \
    { name, type, flags, value, action, nullptr, 1, nullptr, MenuPickRect, nullptr }

} // namespace

MenuFunctionRecord DdrMenuFunctions[] = {
    {"DiskRecorder", MENU_TYPE_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"DiskRecorderDisplay", MENU_TYPE_BUTTON, 0, nullptr, PointerControl, nullptr, 0, Display,
     MenuPickRect, nullptr},
    {"DiskRecorderMenu", MENU_TYPE_BOOLEAN, 0, &DdrMenu, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
    ITEM("DiskRecorderEnd", MENU_TYPE_BUTTON, 0x202, nullptr, DdrEnd),
    {"DiskRecorderName", MENU_TYPE_INT, 0x213, &DdrCurrent, DdrSelect, nullptr, 0, NameDisplay,
     NamePick, nullptr},
    ITEM("DiskRecorderStop", MENU_TYPE_BUTTON, 0x21A, nullptr, Stop),
    ITEM("DiskRecorderPlay", MENU_TYPE_BUTTON, 0x1A, nullptr, Play),
    ITEM("DiskRecorderReverse", MENU_TYPE_BUTTON, 0x1A, nullptr, Reverse),
    ITEM("DiskRecorderStepBack", MENU_TYPE_BUTTON, 0x1A, nullptr, StepBack),
    ITEM("DiskRecorderStepForward", MENU_TYPE_BUTTON, 0x1A, nullptr, StepForward),
    ITEM("DiskRecorderFirst", MENU_TYPE_BUTTON, 0x21A, nullptr, First),
    ITEM("DiskRecorderLast", MENU_TYPE_BUTTON, 0x21A, nullptr, Last),
    ITEM("DiskRecorderInput1", MENU_TYPE_BUTTON, 0x6292, nullptr, Input1),
    ITEM("DiskRecorderInput2", MENU_TYPE_BUTTON, 0x6292, nullptr, Input2),
    ITEM("DiskRecorderDiskOutput", MENU_TYPE_BUTTON, 0x6292, nullptr, Disk),
    ITEM("DiskRecorderReference1", MENU_TYPE_BUTTON, 0x6292, nullptr, Reference1),
    ITEM("DiskRecorderReference2", MENU_TYPE_BUTTON, 0x6292, nullptr, Reference2),
    ITEM("DiskRecorderLoopOn", MENU_TYPE_BUTTON, 0x6292, nullptr, LoopOn),
    ITEM("DiskRecorderLoopOff", MENU_TYPE_BUTTON, 0x6292, nullptr, LoopOff),
    ITEM("DiskRecorderFrame", MENU_TYPE_INT, 0x226, &DdrFrameNumeric, PHASED(FrameNC)),
    ITEM("DdrPlayDelay", MENU_TYPE_FLOAT, 0x226, &DdrPlayDelayNumeric, PHASED(TransportDelayNC)),
    {"DdrDevice", MENU_TYPE_BOOLEAN, 0, &DdrDevice, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    VALUE1("DdrRecordMax", MENU_TYPE_INT, 0x226, &DdrRecordMax, PHASED(FrameNC)),
    VALUE1("DdrRecordMin", MENU_TYPE_INT, 0x226, &DdrRecordMin, PHASED(FrameNC)),
    ITEM("DdrAutoRecord", MENU_TYPE_BOOLEAN, 0x4213, &DdrAutoRecord, DdrSetAutoRecord),
    ITEM("DdrRecordPreview", MENU_TYPE_BUTTON, 0x1A, nullptr, StartPreview),
    ITEM("DdrStartFrame", MENU_TYPE_INT, 0x226, &DdrStartFrameNumeric, PHASED(SetStartFrame)),
    ITEM("DdrFrameDuration", MENU_TYPE_INT, 0x226, &DdrFrameDurationNumeric,
         PHASED(SetFrameDuration)),
    VALUE1("DdrAllFrames", MENU_TYPE_BOOLEAN, 0x213, &DdrAllFrames, SelectAll),
    ITEM("DdrRecordPath", MENU_TYPE_INT, 0x213, &DdrRecordPath, SelectPath),
    // Lit while on: both start on.
    VALUE1("DiskRecorderPreviewWindow", MENU_TYPE_BOOLEAN, 0x213, &DdrPreviewWindow,
           DdrSetAutoRecordWindow),
    VALUE1("DiskRecorderRepeat", MENU_TYPE_BOOLEAN, 0x213, &DdrRepeat, DdrSetAutoRecordLoop),
    ITEM("DiskRecorderInPoint", MENU_TYPE_INT, 0x226, &DdrInPointNumeric, PHASED(SetInPoint)),
    ITEM("DiskRecorderOutPoint", MENU_TYPE_INT, 0x226, &DdrOutPointNumeric, PHASED(SetOutPoint)),
    ITEM("DdrEditStartFrame", MENU_TYPE_INT, 0x226, &DdrEditStartNumeric, PHASED(SetEditStart)),
    ITEM("DdrEditDuration", MENU_TYPE_INT, 0x226, &DdrEditDurationNumeric, PHASED(SetEditDuration)),
    {"DdrEditFlag", MENU_TYPE_BOOLEAN, 0x4213, &DdrEditFlag, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

namespace {
// The page opens once its recorder is ready: a port that cannot be opened leaves the operator
// where he was, with the error.
void EnabledEntry() {
    if (!DdrTotal) return;
    DdrStart();
    PushMenuByName("DiskRecorder");
    MenuDisplay();
    // The opened and armed recorder replaces what the line said before; an error of the
    // selection that follows takes its place.
    DdrSayReady();
}
const MenuFunctionRecord EnabledForms[] = {
    {"DiskRecorder", MENU_TYPE_BUTTON, 0x4202, nullptr, EnabledEntry, DdrSelect, 0, nullptr,
     MenuPickRect, nullptr},
};
} // namespace

void EnableDdrMenus() {
    for (const MenuFunctionRecord& e : EnabledForms)
        for (MenuFunctionRecord* f = DdrMenuFunctions; f->name; ++f)
            if (!std::strcmp(f->name, e.name)) *f = e;
}
