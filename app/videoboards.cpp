// Boards 1 and 2 joined to the program: their entries of the video module's board table, the
// program's display and window their live input shows in, and the software board's screens
// on a connection of their own to the same display; board 2's capture reads each frame's tape
// timecode as the board hands it with the frame. The disk recorders fill their call in
// ddrhooks.cpp; the record page's stays empty until that page is built.
#include "app/videoboards.h"

#include "display/xgraphics.h"
#include "platform/x11/videoscreen.h"
#include "video/boardhooks.h"
#include "video/galileo.h"
#include "video/impactboard.h"
#include "video/impactvideo.h"
#include "video/vtrimpact.h"

void InstallVideoBoards() {
    VideoImpactInstall();
    // Board 2's capture checks each frame against its place on the tape by the timecode the
    // board decoded with it.
    ImpactFrameCode = ImpactVideoInFrameCode;
    VideoGalileoInstall();
    VideoBoardHooks.display = [] { return XGraphicsGetDisplay(); };
    VideoBoardHooks.window = []() -> unsigned long {
        const long id = XGraphicsXWindowID(XGraphicsRegularSlot());
        return id > 0 ? static_cast<unsigned long>(id) : 0;
    };
    VideoBoardHooks.screenMax = [](int* maxX, int* maxY) {
        *maxX = GraphicsMaxX;
        *maxY = GraphicsMaxY;
    };
    VideoBoardHooks.startScreens = [] {
        Display* dpy = XGraphicsGetDisplay();
        const long id = XGraphicsXWindowID(XGraphicsRegularSlot());
        if (!dpy || id <= 0) return;
        x11shim::VideoScreenAttach(DisplayString(dpy), static_cast<unsigned long>(id));
    };
}
