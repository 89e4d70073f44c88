// The disk recorders' hooks (see ddrhooks.h).
#include "app/ddrhooks.h"

#include "app/init.h"
#include "base/config.h"
#include "base/error.h"
#include "clip/cliphooks.h"
#include "clip/timecode.h"
#include "display/displayhooks.h"
#include "edit/effect.h"
#include "menu/flex.h"
#include "menu/menu.h"
#include "paint/paintframes.h"
#include "paint/paintzoom.h"
#include "platform/x11/board0.h"
#include "platform/x11/retrace.h"
#include "video/busy.h"
#include "video/ddr.h"
#include "video/videosettings.h"
#include "video/vtr.h"

#include <GL/gl.h>

#include <cstring>

namespace {

// The page's entry button until a board that shows the recorder's video has started.
void NeedsBoard() {
    Error(135, "The disk recorder page (it needs video board 1 or 2)");
}

void InertEntry() {
    for (MenuFunctionRecord* f = DdrMenuFunctions; f->name; ++f)
        if (!std::strcmp(f->name, "DiskRecorder") && !f->action) {
            f->flags = 0x202;
            f->action = NeedsBoard;
            f->pick = MenuPickRect;
        }
}

} // namespace

void DdrInstallHooks() {
    ConfigSetHandler(CONFIG_DDR, DdrConfig);
    InitSetHook(INIT_DDR_INIT, [] {
        DdrInit();
        // The page shows the recorder's video through board 1 or 2, started just before; a
        // board this program cannot start leaves the page closed.
        if ((VideoDevice == VIDEO_BOARD_1 || VideoDevice == VIDEO_BOARD_2) &&
            VideoBoards[VideoDevice].init)
            EnableDdrMenus();
        // Paint hands its saved frames to the recorder only when one is configured.
        PaintRecordFrameHook = nullptr;
        PaintDdrStartPreviewHook = nullptr;
        if (DdrTotal > 1) {
            PaintRecordFrameHook = [](const void* picture, int index) {
                DdrProcessRecordFrame(const_cast<void*>(picture), index);
            };
            PaintDdrStartPreviewHook = DdrStartPreview;
        }
    });
    InitSetHook(INIT_DDR_UNINIT, [] { DdrUnInit(); });
    InertEntry();
    FlexRegisterFunctions(FLEX_DDR, DdrMenuFunctions);
    DeviceChecks.ddr = DdrCheckSelection;

    ModuleDdr.begin = DdrProcessBegin;
    ModuleDdr.recordFrame = DdrProcessRecordFrame;
    ModuleDdr.end = DdrProcessEnd;
    // The rendered frame is on the screen; on board 0 the stand-in's output cable carries the
    // video area at once, as a board's output would.
    DdrRecordHooks.frameOnOutput = [] {
        glFinish();
        if (VideoDevice == VIDEO_BOARD_0) x11shim::Board0SendFront(x11shim::RetraceCount());
    };

    // Auto-record on a configured recorder lets the reels decide on showing the result.
    ClipHooks.ddrAutoRecord = [] { return DdrTotal > 1 && DdrAutoRecord ? 1 : 0; };
    displayHooks.ddrAutoRecordToggle = DdrAutoRecordToggle;

    // The VTR page driving the current recorder instead of a deck.
    VtrHooks.ddrDevice = [] { return DdrDevice && DdrValid() ? 1 : 0; };
    VtrHooks.ddrMenu = [] { return DdrMenu; };
    VtrHooks.ddrLocation = [](int* h, int* m, int* s, int* f) {
        int where = -1;
        DdrLocationRequest(&where);
        if (where >= 0) TCFramesToInts(where, h, m, s, f, VtrFCM);
    };
    VtrHooks.ddrCue = [](int frame) { DdrGoTo(frame); };
    VtrHooks.ddrShuttle = [](float speed) {
        if (speed == 0.0f)
            DdrStop();
        else
            DdrVariablePlay(speed);
    };
    VtrHooks.ddrCheckSelection = [] {
        DdrCheckSelection();
        return DdrValid();
    };
}
