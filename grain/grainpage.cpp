// The shared timeline of the grain pages.
#include "grain/grainpage.h"

#include "base/error.h"
#include "edit/effect.h"
#include "edit/timeline.h"
#include "display/graphics.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <algorithm>

namespace {

// No clip to process, or no reel to take the new clip.
constexpr int ERR_NO_FRONT = 435, ERR_NO_DESTINATION = 436;

ModuleRecord* Open = nullptr;
int (*Characters)(int c) = nullptr;

bool Current() {
    return Open && ModuleInfo == Open && Open->Clip[0];
}

// The page's frame moved: its inputs read there, rendered and shown.
void FrameMoved() {
    if (!Current()) return;
    ModuleFrameNumeric.value = std::clamp(ModuleFrameNumeric.value, 1, ModuleFrameNumeric.maximum);
    ModuleLoadFrames(ModuleFrameNumeric.value, 0);
    ModuleCurrentFrameUpdate();
    MenuUpdate(&ModuleFrameNumeric, 1);
}

void NoKey() {}

void Go(int frame) {
    if (!Current() || frame < 1 || frame > ModuleFrameNumeric.maximum) return;
    ModuleFrameNumeric.value = frame;
    FrameMoved();
}

int KeyInput(int c, int, int, int) {
    return Current() && Characters ? Characters(c) : 0;
}

// The viewer shows what the effect frame draws, then takes the page's keys again (the frame
// installs its own with every drawing).
void Display() {
    ModuleDisplay();
    if (Current()) ViewingKeyboardSet(KeyInput, GrainPageKeyEvent);
}

void Run(int step) {
    while (Current()) {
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

} // namespace

void GrainPageKeyEvent(int key) {
    if (!Current()) return;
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
    if (!GraphicsInitFlag || !Current()) return;
    ViewingSetDisplayFunction(Display);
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
    if (!set->valid) Error(331);
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) return 0;
    const int16_t reel = DestinationReel, position = DestinationClip;
    ClipSetFind(set);
    DestinationReel = reel;
    DestinationClip = position;
    return 1;
}
