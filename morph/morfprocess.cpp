// The warp page's process: the output frames from the page's frame to the last rendered into a
// new clip at the destination, each in a framestore frame of its own, shown on the viewer and
// handed to the disk recorder's bracket; a pen press stops the run and keeps the frames made.
#include "morph/morfpage.h"

// Before the X headers, which define names the mesh records use.
#include "morph/mesh.h"

#include "base/clock.h"
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "edit/effect.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "morph/morfchannels.h"
#include "morph/morfrecord.h"
#include "morph/morfrender.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr int kErrorStopped = 5;
constexpr int kMessageProgress = 682;
constexpr std::chrono::milliseconds kShowEvery{200}; // five pictures a second

bool Made = false; // the run's clip exists

// Closes a run: the frame within the count, the interactive settings back, the reel centred on
// the new clip and the recorder's bracket closed, the page at its frame again.
void Finish() {
    if (morfFrames.value < morfFrame.value) morfFrame.value = morfFrames.value;
    MorfProcessing = 0;
    MorfForgetTextures();
    // The recorder's bracket closes on every way out, also when no frame was made (a press
    // during the first frame): its begin came with the first frame written.
    if (Made)
        ModuleDestinationEnd();
    else if (ModuleDdr.end)
        ModuleDdr.end(0, 0);
    Made = false;
    if (GraphicsInitFlag) CursorChange(1);
    MorfSetFrame(float(morfFrame.value));
    MorfReadSources();
    MorfUpdateMenu();
}

// The pen (or the renderer asked to stop) after `done` frames: the run closed, and the error
// names the clip that keeps the frames made; none made, the plain error of a stopped process.
[[noreturn]] void Stopped(int done, int total) {
    const ClipRecord* made = Made ? DestinationClipPtr : nullptr;
    Finish();
    if (made && done > 0) ClipProcessStopped("WARP", done, total, made);
    Error(kErrorStopped);
}

} // namespace

int MorfProcessFrames(void* result, void* second) {
    MorfRecord* r = MorfCurrent;
    if (!r || !result) return 0;
    if (GraphicsInitFlag) {
        PointerWaitOff();
        CursorChange(0);
    }
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, std::max(morfFrames.value - morfFrame.value + 1, 1));
    const int total = morfFrames.value - morfFrame.value + 1;
    MorfProcessing = 1;
    MorfForgetTextures(); // loaded again at the output size
    Made = false;
    int count = 0;
    // The first picture a fifth of a second into the run: a short run shows none.
    auto shown = std::chrono::steady_clock::now();
    try {
        while (morfFrame.value <= morfFrames.value) {
            ProcessTime(&timer);
            if (!MorfRenderPageFrame(result, second)) Stopped(count, total);
            if (!Made) {
                ModuleDestinationBegin(nullptr, FrontClipPtr, "_warp");
                Made = true;
            }
            const ClipFrameRecord* entry = ModuleDestinationAppend(result, morfFrame.value - 1);
            ++count;
            Log("MORF : frame %d of the new clip written to framestore frame %d\n", count,
                entry ? int(entry->No) : -1);
            // The frame made on the viewer five times a second: the whole window sent to the
            // screen for every frame would slow a quick run by half. The last one is not shown:
            // the page is drawn again when the run ends.
            const auto now = std::chrono::steady_clock::now();
            if (GraphicsInitFlag && now - shown >= kShowEvery &&
                morfFrame.value < morfFrames.value) {
                GraphicsScreen();
                MorfRedrawViewer();
                shown = now;
            }
            MessageDisplay(kMessageProgress, count, total, int(timer.minutes), int(timer.seconds));
            // The pen, as the renderer asks it between samples and tiles.
            if (MorfOutputInterrupted && MorfOutputInterrupted()) Stopped(count, total);
            ++morfFrame.value;
        }
    } catch (const ErrorJump&) {
        // A framestore error or the pen: the frames made stay in the clip.
        if (MorfProcessing) Finish();
        throw;
    }
    const ClipRecord* made = Made ? DestinationClipPtr : nullptr;
    Finish();
    if (made) {
        Log("MORF : processed %d frames into clip %s\n", count, made->name);
        // The line says where the frames went, not the last frame's progress.
        ClipProcessDone("WARP", made, count);
    }
    return count;
}

void MorfProcess() {
    // Pressed while Select or Same waits for a pick: the roles are not the page's yet (the
    // first Select of a run too, before the page has been entered).
    constexpr int kErrorPickWaiting = 480;
    if (ClipSelectWaiting()) Error(kErrorPickWaiting, "WARP");
    if (!MorfCurrent || !MorfEntered) return;
    MorfProcessFrames(FrameD, FrameF);
    if (GraphicsInitFlag && MorfViewer) MenuDisplay();
}
