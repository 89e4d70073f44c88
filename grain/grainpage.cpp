// The shared timeline of the grain pages.
#include "grain/grainpage.h"

#include "edit/effect.h"
#include "edit/timeline.h"
#include "menu/menu.h"

#include <algorithm>

namespace {

ModuleRecord* Open = nullptr;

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

void GrainPageOpen(ModuleRecord* page) {
    Open = page;
    if (page->Clip[0]) ModuleSetup(page);
    TimeLineSetCallback(FrameMoved, NoKey, FrameMoved, Backward, Forward, FrameMoved, NoKey,
                        FrameMoved, &ModuleFrameNumeric, &ModuleFramesNumeric, FrameMoved);
    TimeLineUpdate();
}

void GrainPageClose() {
    TimeLineClearCallback();
    Open = nullptr;
}
