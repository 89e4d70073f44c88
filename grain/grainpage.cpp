// The shared timeline of the grain pages.
#include "grain/grainpage.h"

#include "base/error.h"
#include "display/graphics.h"
#include "display/xgraphics_events.h"
#include "edit/effect.h"
#include "edit/playpage.h"
#include "edit/timeline.h"
#include "frames/framesinit.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <algorithm>

namespace {

// No clip to process, or no reel to take the new clip.
constexpr int ERR_NO_FRONT = 435, ERR_NO_DESTINATION = 436;

ModuleRecord* Open = nullptr;
int (*Characters)(int c) = nullptr;

bool GrainPageCurrent() {
    return Open && ModuleInfo == Open && Open->Clip[0];
}

// The page's frame moved: its inputs read there, rendered and shown.
void FrameMoved() {
    if (!GrainPageCurrent()) return;
    ModuleFrameNumeric.value = std::clamp(ModuleFrameNumeric.value, 1, ModuleFrameNumeric.maximum);
    ModuleLoadFrames(ModuleFrameNumeric.value, 0);
    ModuleCurrentFrameUpdate();
    MenuUpdate(&ModuleFrameNumeric, 1);
}

void NoKey() {}

void Go(int frame) {
    if (!GrainPageCurrent() || frame < 1 || frame > ModuleFrameNumeric.maximum) return;
    ModuleFrameNumeric.value = frame;
    FrameMoved();
}

int KeyInput(int c, int, int, int) {
    return GrainPageCurrent() && Characters ? Characters(c) : 0;
}

// The viewer shows what the effect frame draws, then takes the page's keys again (the frame
// installs its own with every drawing).
void ShowPicture() {
    ModuleDisplay();
    if (GrainPageCurrent()) ViewingKeyboardSet(KeyInput, GrainPageKeyEvent);
}

// Runs from the frame after the button's press until the pen is pressed again or the end is
// reached, each frame read, rendered and shown.
void Run(int step) {
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    while (GrainPageCurrent()) {
        const int next = ModuleFrameNumeric.value + step;
        if (next < 1 || next > ModuleFrameNumeric.maximum) break;
        ModuleFrameNumeric.value = next;
        FrameMoved();
        if (MenuDevice.penRead && MenuDevice.penRead() > 0) break;
    }
}
void Backward() {
    Run(-1);
}
void Forward() {
    Run(1);
}

void (*GrainPagePlayFlush)() = nullptr;

// Back from the player, which used the frame buffers: the page's inputs read again and the
// frame rendered anew.
void PlayEnded() {
    if (GrainPagePlayFlush) GrainPagePlayFlush();
    if (!GrainPageCurrent()) return;
    for (int& r : Open->LastRead)
        r = -1;
    Open->Rendered = -1;
    GrainPageViewer();
    FrameMoved();
}

} // namespace

void GrainPagePlay(void (*flush)()) {
    if (!GrainPageCurrent()) return;
    GrainPagePlayFlush = flush;
    PlayDestination(PlayEnded, 0);
}

bool GrainAltHeld() {
    return MenuDevice.keyStatus && (MenuDevice.keyStatus() & KEYSTATUS_ALT);
}

void GrainPickWithAlt() {
    if (GrainAltHeld()) MenuPickRect();
}

ClipRecord* GrainPagePickClip(int role) {
    // The pick clears the earlier roles: the destination of the page's Select stays.
    const int16_t reel = DestinationReel, position = DestinationClip;
    ClipRecord* picked = nullptr;
    if (ClipSelect(role, CLIP_SELECT_CLEAR))
        picked = role == ROLE_FRONT ? FrontClipPtr : role == ROLE_BACK ? BackClipPtr : MatteClipPtr;
    DestinationReel = reel;
    DestinationClip = position;
    if (picked && picked->Frames <= 0) picked = nullptr;
    return picked;
}

void GrainPageNewFront(ClipRecord* clip) {
    if (!Open || !clip) return;
    Open->Clip[0] = clip;
    Open->LastRead[0] = -1;
    Open->Rendered = -1;
    Open->FrontFrame = std::clamp(int(FrontFrame), 0, clip->Frames - 1);
    ModuleFramesNumeric.value = clip->Frames;
    ModuleFrameNumeric.maximum = std::max(int(clip->Frames), 1);
    ModuleFrameNumeric.value = Open->FrontFrame + 1;
    TimeLineUpdate();
    MenuUpdate(&ModuleFramesNumeric, 1);
}

void GrainPageReturnFromPick() {
    PushMenu(-1);
    if (GrainPageCurrent()) {
        if (GraphicsInitFlag && Open->Viewer)
            ViewingSetViewer(Open->Viewer, Open->Result, int(FrameByteSize));
        GrainPageViewer();
        FrameMoved();
    }
    ReelReDraw = 1;
    CursorChange(1);
    MenuDisplay();
}

void GrainPageKeyEvent(int key) {
    if (!GrainPageCurrent()) return;
    const int frame = ModuleFrameNumeric.value;
    switch (key) {
    case 73: // left arrow
        Go(frame - 1);
        break;
    case 80: // right arrow
        Go(frame + 1);
        break;
    case 162: // Home
        Go(1);
        break;
    case 164: // End
        Go(ModuleFrameNumeric.maximum);
        break;
    case 163: // Page Up and Page Down: the pages have no keys to go to
    case 165:
        break;
    default:
        ModuleKeyEvent(key); // F1 the front, F4 the result
        return;
    }
    MenuDisplay();
}

void GrainPageViewer() {
    if (!GraphicsInitFlag || !GrainPageCurrent()) return;
    ViewingSetDisplayFunction(ShowPicture);
    ViewingKeyboardSet(KeyInput, GrainPageKeyEvent);
}

void GrainPageOpen(ModuleRecord* page, int (*characters)(int c)) {
    Open = page;
    Characters = characters;
    if (page->Clip[0]) ModuleSetup(page);
    GrainPageViewer();
    TimeLineSetCallback(FrameMoved, NoKey, FrameMoved, Backward, Forward, FrameMoved, NoKey,
                        FrameMoved, &ModuleFrameNumeric, &ModuleFramesNumeric, FrameMoved);
    TimeLineUpdate();
}

void GrainPageClose() {
    TimeLineClearCallback();
    Open = nullptr;
    Characters = nullptr;
}

void GrainPageProcess(ModuleRecord* page) {
    ClipRecord* front = page->Clip[0];
    if (!front || front->Frames <= 0) Error(ERR_NO_FRONT);
    // Reels 18 and 19 take no new clips.
    if (DestinationReel < 0 || DestinationReel >= 18) Error(ERR_NO_DESTINATION);
    if (ModuleInfo != page) {
        ModuleSetup(page);
        GrainPageViewer();
    }
    ModuleProcess();
}

int GrainPageSame(ClipSetRecord* set) {
    return ClipSetSame(set, true) ? 1 : 0;
}
