// The disk recorders' hooks (see ddrhooks.h).
#include "app/ddrhooks.h"

#include "app/init.h"
#include "base/config.h"
#include "base/error.h"
#include "clip/cliphooks.h"
#include "clip/timecode.h"
#include "display/displayhooks.h"
#include "display/graphics.h"
#include "display/pixtransfer.h"
#include "edit/effect.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipuyvy.h"
#include "menu/cursor.h"
#include "menu/flex.h"
#include "menu/menu.h"
#include "paint/paintframes.h"
#include "paint/paintzoom.h"
#include "platform/x11/board0.h"
#include "platform/x11/retrace.h"
#include "video/boardhooks.h"
#include "video/busy.h"
#include "video/ddr.h"
#include "video/impactboard.h"
#include "video/videosettings.h"
#include "video/vtr.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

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
            // Recording a frame hides the cursor, and paint saves its frames one at a time
            // with no end to a run that would show it again: it is shown after each frame (an
            // error on the way shows it in the error handler).
            PaintRecordFrameHook = [](const void* picture, int index) {
                DdrProcessRecordFrame(const_cast<void*>(picture), index);
                CursorOn();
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
    // The frame goes on the video output before the recorder records it: on board 0 it is drawn
    // into the live-video area of the back buffer, whose picture the stand-in's output cable
    // carries from the next frame of the clock on (stamped with a count of its own, so that the
    // recorder never takes the frame before it for this one). The page redraws the area itself.
    DdrRecordHooks.frameOnOutput = [] { glFinish(); };
    DdrRecordHooks.showOnOutput = [](const void* buffer) {
        if (VideoDevice != VIDEO_BOARD_0 || !GraphicsInitFlag) {
            glFinish();
            return;
        }
        FrameHeader fh;
        FrameHeaderInit(&fh, const_cast<void*>(buffer), CLR_FMT_RGB, _ClrBitPerChnl, FrameWidth,
                        FrameHeight);
        const Rect image = {0, 0, FrameWidth - 1, FrameHeight - 1};
        const Rect screen = {VideoBufferX, VideoBufferY, VideoBufferX + FrameWidth - 1,
                             VideoBufferY + FrameHeight - 1};
        glDrawBuffer(GL_BACK);
        lrectwriteFH(&fh, &image, &screen);
        glFinish();
        x11shim::Board0SendBack(x11shim::RetraceWait(1, 0));
    };

    // Board 2 records each single frame it puts out: the frame goes out there in the board's
    // form once the recorder stands at its place, as a dump through the board does.
    DdrRecordHooks.recordThroughBoard = [](const void* buffer, int target) {
        if (VideoDevice != VIDEO_BOARD_2) return 0;
        static std::vector<uint8_t> rgba, uyvy;
        rgba.resize(size_t(FrameWidth) * size_t(FrameHeight) * 4);
        uyvy.resize(size_t(FrameWidth) * size_t(FrameHeight) * 2 +
                    (size_t(1) << 20)); // as a dump's
        IP_RGB_to_UYVY_Buffer_A(buffer, CLR_FMT_RGB, rgba.data(), uyvy.data(), CLR_FMT_UYVY,
                                FrameWidth, FrameHeight);
        if (DdrGoTo(target)) return -1;
        return ImpactVideoRecordOneFrame(uyvy.data()) == 0 ? 1 : -1;
    };

    // Boards 1 and 2 have the current recorder record each single frame they put on their output.
    VideoBoardHooks.recordFrames = [](int count) { DdrRecordFrames(count); };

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
