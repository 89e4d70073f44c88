// The play page's opening and closing, its viewers and switches, and its function table.
#include "edit/playpage.h"

#include "base/error.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "base/videostandard.h"
#include "clip/timecode.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "edit/keypad.h"
#include "edit/play.h"
#include "edit/readahead.h"
#include "edit/syspage.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "tasks/mp.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

// Opens the player on a view clip, feeds it frames, and puts everything back when it closes. Play
// and OpenFor publish the clip through the shared View globals, clamp the start frame, and let
// LoadSource choose between frames in memory and read-ahead from disk, with PlayFromMemory
// recording which. The switches for resolution, source and clip stop the old source and load the
// new one while the page stays open. EndPlay frees the source, then returns to the reel or to the
// calling page, depending on PlayFromPlayPage. PlayInit has to come first, because it makes the
// four viewers that the swipe and resolution choices pick from.
ViewingRecord *PlayViewerProxy0, *PlayViewerProxy1, *PlayViewerFull0, *PlayViewerFull1;
ViewingRecord* PlayViewer = nullptr;
int32_t PlaySwipeState = 0;
int32_t PlayFromPlayPage = 0;
int32_t PlayBuffersSaved = 0;
void (*PlayReturnFunction)() = nullptr;
int32_t PlayReelRedraw = 0;
int32_t PlayPrevHires = 0;
int32_t PlayResSize = 0, PlayBWFull = 0;
int32_t SoftEditButtonOn = 0;
int32_t ShowSoftEditButton = 1;
PlayPageHookTable PlayPageHooks;

namespace {

// Set as the last step of both ways of opening. EndPlay pops the graphics visual only when this is
// set, so closing a page that was never opened leaves the visual stack balanced.
bool Open = false;
// Where OpenFor was called from, handed back and cleared by EndPlay. It stays null for a page
// opened by Play, which sends EndPlay down its other branch.
ViewingRecord* CallerViewer = nullptr;
void* CallerBuffer = nullptr;
int CallerBufferSize = 0;
ClipSetRecord PlayClipSet;
constexpr int kMontageClass = 121, kTimewarpClass = 110;

// Resolution and layout are chosen independently: a non-zero MenuSwipeX takes the viewers numbered
// 0, zero those numbered 1. With PlayHires 1 and MenuSwipeX 0 the result is PlayViewerFull1.
ViewingRecord* ChooseViewer() {
    if (PlayHires) return MenuSwipeX ? PlayViewerFull0 : PlayViewerFull1;
    return MenuSwipeX ? PlayViewerProxy0 : PlayViewerProxy1;
}

// The null test comes first because unopened slots are null too, and a null viewer would otherwise
// match one of them.
bool IsPlayViewer(const ViewingRecord* v) {
    return v && (v == PlayViewerProxy0 || v == PlayViewerProxy1 || v == PlayViewerFull0 ||
                 v == PlayViewerFull1);
}

// All play viewers share IP_Buffer. A null viewer, as when PlayInit could open none, leaves the
// current one in place.
void MakeCurrent(ViewingRecord* v) {
    if (v) ViewingSetViewer(v, IP_Buffer, int(FrameBufferSize));
}

void PlayBusy() {
    CursorChange(0);
}
void Ready() {
    CursorChange(1);
}

// The view clip from a clip record: frame table, count and name.
void View(ClipRecord* clip, int frame) {
    ViewClipPtr = clip;
    ViewFramePtr = clip ? clip->table : nullptr;
    FrontFramePtr = ViewFramePtr;
    // Points into the clip record itself, so the record must outlive the view, and a later change
    // of its frame count is seen through this pointer.
    ViewFrames = clip ? &clip->Frames : nullptr;
    ViewFrame = frame;
}

// Memory is tried first; read-ahead starts only when that load returns zero and the clip has
// frames. The MpRestrict made here is undone by EndPlay, which calls MpUnRestrict whichever source
// was used.
void LoadSource() {
    PlayFromMemory = PlayMemoryLoaded = PlayLoadMemory();
    PlaySelectFrameHeader();
    if (!PlayFromMemory && PlayFrameCount() > 0) {
        MpRestrict();
        InitPlayReadAhead(1);
        StartPlayReadAhead(1);
    }
}

// The play viewers' keys: the soft-edit hot keys while soft editing (the arrows then move the
// soft-edit reel's frame with the player's), else the arrows step the player.
void StepKey(int key) {
    if (PlayPageHooks.softEditKeyEvent && PlayPageHooks.softEditKeyEvent(key)) return;
    if (key == 73) PlayStepBackward();
    if (key == 80) PlayStepForward();
}

// The upper bound is applied before the lower, so an empty clip still gives 0: with n = 0, frame 5
// becomes -1 and then 0.
int ClampFrame(int frame) {
    const int n = PlayFrameCount();
    if (frame >= n) frame = n - 1;
    return frame < 0 ? 0 : frame;
}

// Shown when nothing of the view clip can be shown yet.
void ClearViewer() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Play pressed: the clip centred on the reel the operator last centred (it becomes the
// destination, as a press on a reel makes it), or with Alt held the clip the operator picks.
void PlayMenuInit() {
    if (PlayPageHooks.softEditMenuInit) {
        PlayPageHooks.softEditMenuInit();
        return;
    }
    // The centring has to precede Play, which reads DestinationClip and DestinationFrame. With Alt
    // held it is skipped, since Play then asks ClipSelect for the clip.
    const int reel = ReelPressed;
    if (!PlayDevice.altHeld()) ReelFindCenterClip(reel);
    Play(reel);
}

void PlayMenuUnInit() {
    if (PlayPageHooks.softEditMenuUnInit)
        PlayPageHooks.softEditMenuUnInit();
    else
        EndPlay();
}

} // namespace

bool PlayPageOpen() {
    return Open;
}

void PlayInit() {
    MessageDisplay(406);
    PlayBuildHeaders(FrameWidth, FrameHeight, FrameDepth, ProxyWidth, ProxyHeight, ProxyDepth);
    if (FrameWidth > 0) {
        ViewingRecord** slots[4] = {&PlayViewerProxy0, &PlayViewerProxy1, &PlayViewerFull0,
                                    &PlayViewerFull1};
        for (int i = 0; i < 4; ++i) {
            // Slots 0 and 1 get the proxy size, 2 and 3 the full size, in the order ChooseViewer
            // relies on.
            const bool full = i >= 2;
            ViewingRecord* v =
                ViewingOpen(full ? FrameWidth : ProxyWidth, full ? FrameHeight : ProxyHeight, 0);
            *slots[i] = v;
            // The slot is filled even when opening failed, and its null is what MakeCurrent and
            // PlayUnInit test for.
            if (!v) continue;
            // These setters take no viewer argument, so they must directly follow the opening of
            // the viewer they are meant for.
            ViewingSetFrameBufferSilent(i % 2);
            ViewingSetDisplayFunction(PlayShowCurrentFrame);
            ViewingSetPCFunction(PlayShuttle);
            ViewingSetPostPanFunction(MenuDisplay);
            // The arrow keys step while a play viewer is current.
            ViewingKeyboardSet(nullptr, StepKey);
            if (i == 0) PlaySelectFrameHeader();
        }
    }
    // Agrees with ChooseViewer for the initial state, proxy resolution and a swipe state of 0.
    PlayViewer = PlayViewerProxy1;
    if (VideoStandard == VIDEO_STANDARD_PAL) {
        PlayFramesPerSecondNumeric.value = 25;
        // A rate of 24 is kept under either standard; other values become 25 or 30. The player's
        // own rate is set without that exception.
        if (FramesPerSecondNumeric.value != 24) FramesPerSecondNumeric.value = 25;
    } else {
        PlayFramesPerSecondNumeric.value = 30;
        if (FramesPerSecondNumeric.value != 24) FramesPerSecondNumeric.value = 30;
    }
    // The table of the monitor the video settings chose: 50 Hz for PAL, 59.94 Hz for NTSC.
    PlayChooseTable(VideoMonitorMode(), VideoHiresRateCustomHz);
    if (!PlayTaskHandle) PlayTaskHandle = MpAllocateTaskHandle();
}

void PlayUnInit() {
    PlayFreeReadAhead();
    if (PlayTaskHandle) MpFreeTaskHandle(PlayTaskHandle);
    // Each pointer is cleared once released, so a second call finds nothing to release and a later
    // PlayInit allocates a new handle.
    PlayTaskHandle = nullptr;
    for (ViewingRecord** v :
         {&PlayViewerProxy0, &PlayViewerProxy1, &PlayViewerFull0, &PlayViewerFull1}) {
        if (*v) ViewingClose(*v);
        *v = nullptr;
    }
    PlayViewer = nullptr;
}

void PlayEnterCommon() {
    PlayReelRedraw = 0;
}

void Play(int reel) {
    ClipRecord* clip = nullptr;
    int frame = 0;
    if (PlayDevice.altHeld()) {
        // The operator picks the clip on the reels; a pick given up leaves the page unopened,
        // without a word.
        if (!ClipSelect(ROLE_VIEW, CLIP_SELECT_CLEAR) || !ViewClipPtr) ErrorAbort();
        clip = ViewClipPtr;
        frame = ViewFrame;
    } else {
        // Refused before anything changes: the page stays where it is, with its own viewer
        // current.
        if (reel < 0 || reel >= REEL_MAX || DestinationClip < 0 ||
            DestinationClip >= int(Clip[reel].size()))
            Error(591);
        // On a reel of three clips, DestinationClip 0 to 2 gets here, while -1 or 3 is refused
        // with error 591. Error leaves by throwing, so the index is good from here on.
        clip = Clip[reel][size_t(DestinationClip)];
        frame = DestinationFrame;
        // Kept for EndPlay, which centres this reel on this clip at the frame where playing ended.
        ViewReel = int16_t(reel);
        ViewClip = DestinationClip;
    }
    MakeCurrent(PlayViewer);
    PlayEnterCommon();
    View(clip, frame);
    std::snprintf(ClipViewName, sizeof ClipViewName, "%s", clip->name);
    ShowSoftEditButton = 0;
    (void)kMontageClass;
    (void)kTimewarpClass;
    CurrentViewFrame = -1;
    ClipSetSave(&PlayClipSet);
    PlayFrameNumeric.value = ClampFrame(frame);
    // The numeric counts from 0, so a clip of 100 frames has a maximum of 99. The value displays
    // add the 1 back.
    PlayFrameNumeric.maximum = clip->Frames - 1;
    LoadSource();
    if (PlayHooks.audioSetup) PlayHooks.audioSetup(clip, PlayFrameNumeric.value);
    // The remembered swipe must be restored before the layout call, because ChooseViewer reads
    // MenuSwipeX; the other way round, the viewer would follow whatever swipe the previous page
    // left.
    MenuSwipeX = PlaySwipeState;
    PlaySwipeLayout();
    MenuSwipeXFunction = PlaySwipeLayout;
    GraphicsPushVisual(1);
    Ready();
    PlayFromPlayPage = 1;
    Open = true;
}

namespace {

void OpenFor(int role, void (*onReturn)(), int saveBuffers) {
    // Taken before anything else, since MakeCurrent below replaces both the current viewer and its
    // buffer.
    CallerViewer = ViewingGetCurrentViewer();
    CallerBuffer = ViewingGetCurrentBuffer(&CallerBufferSize);
    PlayBusy();
    PlayEnterCommon();
    PlayBuffersSaved = saveBuffers ? 1 : 0;
    if (saveBuffers) FramesSaveBuffers();
    SoftEditButtonOn = 0;
    ShowSoftEditButton = 0;
    // Any role but the destination is treated as the front clip. The clip may be null here, unlike
    // in Play, so the steps below test for it.
    ClipRecord* clip = role == ROLE_DESTINATION ? DestinationClipPtr : FrontClipPtr;
    const int frame = role == ROLE_DESTINATION ? DestinationFrame : FrontFrame;
    View(clip, frame);
    ViewReel = role == ROLE_DESTINATION ? DestinationReel : FrontReel;
    ViewClip = role == ROLE_DESTINATION ? DestinationClip : FrontClip;
    std::snprintf(ClipViewName, sizeof ClipViewName, "%s",
                  role == ROLE_DESTINATION || !clip ? "untitled" : clip->name);
    PlayReturnFunction = onReturn;
    // A clip with a stored rate above 0 plays at that rate; otherwise the player keeps its present
    // one. EndPlay writes the shown rate back to the clip.
    if (clip && clip->fps > 0) PlayFramesPerSecondNumeric.value = clip->fps;
    PlayFrameNumeric.value = ClampFrame(frame);
    PlayFrameNumeric.maximum = clip ? clip->Frames - 1 : 0;
    LoadSource();
    if (clip && PlayHooks.audioSetup) PlayHooks.audioSetup(clip, PlayFrameNumeric.value);
    PlayFromPlayPage = 0;
    MakeCurrent(PlayViewer);
    if (PlayViewer) ViewingDisplay();
    // No layout call is needed: PlayViewer already matches PlaySwipeState, because EndPlay picks
    // it by the same rule.
    MenuSwipeX = PlaySwipeState;
    MenuSwipeXFunction = PlaySwipeLayout;
    GraphicsPushVisual(1);
    Ready();
    Open = true;
}

} // namespace

void PlayDestination(void (*onReturn)(), int saveBuffers) {
    OpenFor(ROLE_DESTINATION, onReturn, saveBuffers);
}

void PlayFront(void (*onReturn)(), int saveBuffers) {
    OpenFor(ROLE_FRONT, onReturn, saveBuffers);
}

void EndPlay() {
    IdleFunction = nullptr;
    PlaySwipeState = MenuSwipeX;
    MenuSwipeXFunction = nullptr;
    // PlayFromMemory must still hold its old value here, as it decides what is freed; it is reset
    // only further down.
    if (PlayFromMemory)
        PlayFreeExtraMemory();
    else
        PlayFreeReadAhead();
    MpUnRestrict();
    if (Open) GraphicsPopVisual();
    if (PlayFromPlayPage) {
        if (ViewReel >= 0 && ViewClip >= 0)
            ReelCenterClip(ViewReel, ViewClip, PlayFrameNumeric.value);
    } else {
        // The buffers are restored before the return function runs, so the calling page finds its
        // own frames in them.
        if (PlayBuffersSaved) FramesRestoreBuffers();
        PlayBuffersSaved = 0;
        if (PlayReturnFunction) PlayReturnFunction();
    }
    // Stored before the full-resolution block below, which reads the rate back from the clip after
    // setting the maximum to 60.
    if (ViewClipPtr) ViewClipPtr->fps = int16_t(PlayShownRate());
    if (ViewClipPtr && PlayHooks.audioUpdateTrack) PlayHooks.audioUpdateTrack(ViewClipPtr);
    ReelReDraw |= PlayReelRedraw;
    if (PlayHires) {
        PlayHires = 0;
        PlayFramesPerSecondNumeric.maximum = 60;
        if (ViewClipPtr && ViewClipPtr->fps > 0)
            PlayFramesPerSecondNumeric.value = ViewClipPtr->fps;
        PlayBWFull = PlayResSize = PlayPrevHires = 0;
    }
    PlayFromMemory = 0;
    // The ChooseViewer rule for proxy resolution, spelled out with the swipe state saved above.
    PlayViewer = PlaySwipeState ? PlayViewerProxy0 : PlayViewerProxy1;
    PlaySelectFrameHeader();
    if (CallerViewer) {
        ViewingSetViewer(CallerViewer, CallerBuffer, CallerBufferSize);
        ViewingDisplay();
        CallerViewer = nullptr;
    } else if (IsPlayViewer(ViewingGetCurrentViewer())) {
        // The player is back at proxy resolution: a full-resolution viewer left current would be
        // given proxy frames next.
        MakeCurrent(PlayViewer);
    }
    SoftEditButtonOn = 0;
    Open = false;
}

// Runs on each swipe while the page is open, and again after a resolution switch, when the same
// layout needs a viewer of another size.
void PlaySwipeLayout() {
    PlayViewer = ChooseViewer();
    MakeCurrent(PlayViewer);
}

void PlaySoftEditToggle() {
    // The soft-edit panel needs the soft-edit reel; without it the switch stays off.
    if (!PlayPageHooks.softEditLoadReel) {
        SoftEditButtonOn = 0;
        return;
    }
    if (SoftEditButtonOn) PlayPageHooks.softEditLoadReel();
    MenuDisplay();
}

void PlayDisplaySwitch() {
    PlayBWFull = 0;
    // PlayPrevHires is the resolution last loaded. If it is unchanged, the source is still right
    // and is not reloaded.
    if (PlayHires == PlayPrevHires) return;
    if (!PlayFromMemory) KillPlayReadAhead();
    if (PlayHires)
        PlayReelRedraw = 1;
    else if (!PlayMemoryLoaded)
        PlayFreeExtraMemory();
    PlayFromMemory = PlayMemoryLoaded = PlayLoadMemory();
    PlayPrevHires = PlayHires;
    if (!PlayMemoryLoaded && PlayFrameCount() > 0) {
        InitPlayReadAhead(1);
        // Read-ahead resumes in the direction it was running, whereas a change of source or clip
        // starts it forward.
        StartPlayReadAhead(PlayReadAheadDirection.load());
    }
    PlaySelectFrameHeader();
    PlaySwipeLayout();
}

void PlaySourceChange() {
    KillPlayReadAhead();
    if (PlaySource == 1) {
        PlayFromMemory = PlayMemoryLoaded = PlayLoadMemory();
        if (PlayFromMemory) {
            PlaySelectFrameHeader();
            return;
        }
        // Memory could not be loaded: the switch goes back to disk with a message and a bell, and
        // control falls through to restart the read-ahead stopped at the top.
        PlaySource = 0;
        MessageDisplay(413);
        ringbell();
    }
    // Disk chosen: memory mode ends at once, so the switch always does what it shows.
    PlayFromMemory = 0;
    if (PlayFrameCount() > 0) {
        InitPlayReadAhead(1);
        StartPlayReadAhead(1);
    }
    PlaySelectFrameHeader();
}

void PlayResSizeChange() {
    if (PlayHires == PlayPrevHires) MenuDisplay();
}

void PlaySetViewerClip(ClipRecord* clip) {
    if (!clip) return;
    // A shorter clip pulls the position back to its last frame: at frame 40, a clip of 30 frames
    // gives 29.
    if (PlayFrameNumeric.value >= clip->Frames) PlayFrameNumeric.value = clip->Frames - 1;
    View(clip, PlayFrameNumeric.value);
    PlayResetViewer(clip->Frames);
}

void PlayResetViewer(int frameCount, int, int) {
    // A count of -1 leaves the maximum alone and only reloads the source.
    if (frameCount != -1) PlayFrameNumeric.maximum = frameCount - 1;
    if (PlayFromMemory) {
        PlayLoadMemory();
    } else if (PlayFrameCount() > 0) {
        KillPlayReadAhead();
        InitPlayReadAhead(1);
        StartPlayReadAhead(1);
    }
}

void RefreshViewer() {
    if (!ViewFramePtr || PlayFrameCount() <= 0) return;
    // The disk readers take the number PlayFrameNumber gives for the position, while MemoryBuffers
    // below is indexed by the position itself.
    const int frame = PlayFrameNumber(ClampFrame(PlayFrameNumeric.value));
    if (!PlayFromMemory) PlayHires ? ReadFrame(frame, IP_Buffer) : ReadProxy(frame, IP_Buffer);
    glDrawBuffer(GL_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (PlayFromMemory) {
        PlayShowBuffer(MemoryBuffers[ClampFrame(PlayFrameNumeric.value)]);
    } else {
        PlayShowBuffer(IP_Buffer);
        StartPlayReadAhead(1);
    }
    PlayDevice.swap();
}

void PlayStopAnoyingProcess() {}

void DisplayPlayFrame() {
    char text[64];
    std::snprintf(text, sizeof text, "%d", PlayFrameNumeric.value + 1);
    MenuDrawItemTitle(text);
}

void DisplayPlayFrames() {
    MenuDrawItemNumber(MenuItem, PlayFrameNumeric.maximum + 1);
}

void DisplayPlayFps() {
    MenuDrawItemNumber(MenuItem, PlayShownRate());
}

void PlayFrameNC(int phase) {
    // Opening the numeric editor has not changed the frame yet, so there is nothing to redraw.
    if (phase == NUMERIC_OPENED) return;
    if (!PlayFromMemory && PlayFrameCount() > 0) StartPlayReadAhead(1);
    glDrawBuffer(GL_BACK);
    PlayShowCurrentFrame();
    PlayDevice.swap();
}

// A rate dragged or typed becomes one the display can show (a typed 26 reads 25 on 60 Hz).
void PlayFpsNC(int phase) {
    // Other phases leave the raw value alone, so it is not rounded in the middle of a drag.
    if (phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED)
        PlayFramesPerSecondNumeric.value = PlayShownRate();
}

void PlayDrawViewer() {
    if (!Open || PlayFrameCount() <= 0) {
        ClearViewer();
        return;
    }
    ViewingDisplay();
}

void PlayDisplayTimeLine() {
    if (!MenuItem) return;
    const int last = PlayLastIndex();
    const int left = ButtonCanvasLeft, right = ButtonCanvasRight;
    const float w = float(right - left - 3);
    // With left 100 and right 303, w is 200, so frame 50 of a last index of 100 puts the marker at
    // 200. A single-frame clip has last 0 and stays at the left edge, which avoids dividing by
    // zero.
    const int x = left + (last > 0 ? int(float(PlayFrameNumeric.value) / float(last) * w) : 0);
    // The marker's colour reports dropped frames: blue for an odd count, green for an even one
    // above zero, the item's own colour for none.
    if (PlayDroppedFrames % 2)
        glColor3ub(0, 0, 255);
    else if (PlayDroppedFrames)
        glColor3ub(0, 255, 0);
    else {
        const uint32_t c =
            MenuColorDisplayed(MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor);
        glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    }
    glRecti(x, ButtonCanvasBottom, x + 6, ButtonCanvasTop + 1);
    if (Debug && !PlayFromMemory && FrameList && !PlayProducerReady.load() && last > 0) {
        const int r = FrameList[0]->rings;
        // Draws the read-ahead's lag behind the marker, scaled to the bar. With w 200, the marker
        // 20 in, a lag of 3 and 11 rings, 20 - 60 gives -40, which wraps round to 160. The test on
        // r prevents a division by zero with a single ring.
        int lag = int(float(x - left) - float(PlayConsumerLag()) * w / float(r > 1 ? r - 1 : 1));
        if (lag < 0) lag += int(w);
        glColor3ub(255, 0, 0);
        glRecti(left + lag, ButtonCanvasBottom, left + lag + 6, ButtonCanvasTop + 1);
    }
}

namespace {
constexpr uint32_t kTransport = 0x43, kJump = 0x243;
// Numeric items' actions take the editor's phase.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
} // namespace

// The seven transport items share PlayStatus and are told apart by the numbers 0 to 6; PlayStop
// has no action of its own. Items wrapped in PHASED are stored under a type without arguments, so
// their caller must cast them back to the int form. The MENU_TYPE_END entry must stay last.
MenuFunctionRecord PlayMenuFunctions[] = {
    {"Play", MENU_TYPE_BUTTON, 0x29a, nullptr, PlayMenuInit, PlaySoftEditToggle, 0, nullptr,
     MenuPickRect, nullptr},
    {"EndPlay", MENU_TYPE_BUTTON, 0x28a, nullptr, PlayMenuUnInit, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PlayDisplay", MENU_TYPE_BUTTON, 0x0, nullptr, nullptr, nullptr, 0, PlayDrawViewer,
     ViewingMenuPickBuffer, nullptr},
    {"PlayStart", MENU_TYPE_INT, kJump, &PlayStatus, PlayStart, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PlayBackwards", MENU_TYPE_INT, kTransport, &PlayStatus, PlayBackwards, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PlayStepBackward", MENU_TYPE_INT, kTransport, &PlayStatus, PlayStepBackward, nullptr, 2,
     nullptr, MenuPickRect, nullptr},
    {"PlayStop", MENU_TYPE_INT, kJump, &PlayStatus, nullptr, nullptr, 3, nullptr, MenuPickRect,
     nullptr},
    {"PlayStepForward", MENU_TYPE_INT, kTransport, &PlayStatus, PlayStepForward, nullptr, 4,
     nullptr, MenuPickRect, nullptr},
    {"PlayForwards", MENU_TYPE_INT, kTransport, &PlayStatus, PlayForwards, nullptr, 5, nullptr,
     MenuPickRect, nullptr},
    {"PlayEnd", MENU_TYPE_INT, kJump, &PlayStatus, PlayEnd, nullptr, 6, nullptr, MenuPickRect,
     nullptr},
    {"PlayTimeLine", MENU_TYPE_BUTTON, 0x212, &PlayFrameNumeric, PlayTimeLine, nullptr, 0,
     PlayDisplayTimeLine, MenuPickRect, nullptr},
    {"PlayRepeat", MENU_TYPE_BOOLEAN, 0x20b, &PlayRepeat, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PlayFrame", MENU_TYPE_INT, 0x204, &PlayFrameNumeric, PHASED(PlayFrameNC), nullptr, 0,
     DisplayPlayFrame, MenuPickRect, nullptr},
    {"PlayFrames", MENU_TYPE_INT, 0x210, &PlayFrameNumeric.maximum, SystemToggleTimeStamp, nullptr,
     0, DisplayPlayFrames, MenuPickRect, nullptr},
    {"PlayHires", MENU_TYPE_BOOLEAN, 0x213, &PlayHires, PlayDisplaySwitch, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PlayFps", MENU_TYPE_INT, 0x206, &PlayFramesPerSecondNumeric, PHASED(PlayFpsNC), nullptr, 0,
     DisplayPlayFps, MenuPickRect, nullptr},
    {"PlayResSize", MENU_TYPE_INT, 0x4213, &PlayResSize, PlayResSizeChange, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PlaySource", MENU_TYPE_INT, 0x4213, &PlaySource, PlaySourceChange, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PlayBWFull", MENU_TYPE_INT, 0x4213, &PlayBWFull, PlayDisplaySwitch, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SoftEditButtonOn", MENU_TYPE_BOOLEAN, 0x20b, &SoftEditButtonOn, PlaySoftEditToggle, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"ShowSoftEditButton", MENU_TYPE_BOOLEAN, 0x20b, &ShowSoftEditButton, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"AudioSync", MENU_TYPE_BOOLEAN, 0x20b, &AudioSync, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
