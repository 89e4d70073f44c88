// Board 1 over the video library. The live picture goes into a child window of the program's
// window placed at the video window's origin, so the pages' own drawing never paints over it;
// the window is mapped while the live input runs.
#include "video/galileo.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/videostandard.h"
#include "video/boardhooks.h"
#include "video/videosettings.h"

// Drives the video board through paths that join a source node to a drain node, between video,
// screen and memory. InitVideoGalileo works out the window's geometry, opens the server and starts
// the screen on the output; VideoGalileoSetInput and VideoGalileoSetOutput then replace each
// other's path. Single frames pass through memory paths, either in one call or as setup, transfer
// and unset. VGCreatePath and VGDestroyPath do the common work on the globals below, where path 0
// means none and an active flag means its transfer must be ended first. Without an open server the
// entry points return early.
VLServer vlSvr = nullptr;
VLPath InputPath = 0, OutputPath = 0, InputMemPath = 0, OutputMemPath = 0;
int InputActive = 0, OutputActive = 0, InputMemActive = 0, OutputMemActive = 0;
// Nodes outlive the paths they were taken for: VGCreatePath reuses the one held here when it is
// given kind 0. A negative value means none was taken.
VLNode InputSourceVideo = -1, InputSourceScreen = -1, InputSourceMemory = -1;
VLNode OutputDrainVideo = -1, OutputDrainScreen = -1, OutputDrainMemory = -1;
// Size and top-left corner in X coordinates, y growing downwards. All paths of this file read
// them, so they must be set before the first path is made.
int VGWindowWidth = 0, VGWindowHeight = 0, VGWindowX = 0, VGWindowY = 0;
int VGTransferSize = 0;
int VGDebug = 0, VGVerboseDebug = 0, VGErrorRoutineOutput = 0;

namespace {

constexpr int kVideoDrain2 = 2; // the second video output
// Contains both bits of kDoneEvents (0x7E7EF & 0x600 is 0x600), so what VGEventWait looks for is
// among the selected events.
constexpr unsigned kPathEvents = 0x7E7EF;
constexpr unsigned kDoneEvents = 0x600; // sync lost and transfer complete
constexpr int kModeDiscrete = 102;

// Made on first need by LiveWindow and kept, hidden or shown, until UnInitVideoGalileo destroys
// it. 0 means there is none.
Window liveWindow = 0;

int Report(int status, const char* what);

bool Tracing() {
    return VGDebug || VGVerboseDebug;
}

// The window the screen drain names: a child of the program's window over the video window.
Window LiveWindow() {
    Display* dpy = VideoBoardHooks.display ? VideoBoardHooks.display() : nullptr;
    const Window parent = VideoBoardHooks.window ? VideoBoardHooks.window() : 0;
    if (!dpy || !parent || VGWindowWidth <= 0 || VGWindowHeight <= 0) return 0;
    // Position and size are fixed when the window is made; later calls return the same window even
    // if the geometry has changed. Only UnInitVideoGalileo clears it, so the next init gets a
    // fresh one.
    if (!liveWindow) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, parent, &a)) return 0;
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        // The coordinates are relative to the parent window. Depth, class and visual are copied
        // from it, so the child matches the parent whatever visual the program chose.
        liveWindow = XCreateWindow(dpy, parent, VGWindowX, VGWindowY, unsigned(VGWindowWidth),
                                   unsigned(VGWindowHeight), 0, a.depth, unsigned(a.c_class),
                                   a.visual, CWOverrideRedirect, &attrs);
    }
    return liveWindow;
}

void ShowLiveWindow(bool show) {
    Display* dpy = VideoBoardHooks.display ? VideoBoardHooks.display() : nullptr;
    if (!dpy || !liveWindow) return;
    // Raising puts the window above its siblings, where the picture can be seen.
    if (show)
        XMapRaised(dpy, liveWindow);
    else
        XUnmapWindow(dpy, liveWindow);
    // Waits until the X server has carried out the change, so the window is mapped before
    // VideoGalileoSetInput begins the transfer into it.
    XSync(dpy, False);
}

// Waits for an event in mask: checks, then up to 17 more times after a wait of 160 ms at most
// (cut short when the server's descriptor says an event came).
int VGEventWait(VLServer server, unsigned mask, VLEvent* event) {
    for (int i = 0; i <= 17; i++) {
        if (vlCheckEvent(server, mask, event) == 0) return 0;
        // The 18th check is the last, and a wait after it would serve nothing. The whole wait is
        // thus at most 17 x 160 ms, or 2.72 s.
        if (i == 17) break;
        pollfd p{vlGetFD(server), POLLIN, 0};
        if (p.fd < 0) break;
        // The result is not needed: after an event, a timeout or an interruption alike, the next
        // check decides.
        poll(&p, 1, 160);
    }
    return VG_NO_EVENT;
}

int VGCreateBuffer(VLServer server, VLPath path, VLNode node, VLBuffer* buffer) {
    *buffer = vlCreateBuffer(server, path, node, 1);
    // Report hands the status back, so a step can print and return in one statement. If only the
    // registration below fails, *buffer stays set and the caller still has to destroy it.
    if (!*buffer) return Report(VG_CREATE_BUFFER, "create buffer");
    if (vlRegisterBuffer(server, path, node, *buffer) < 0)
        return Report(VG_REGISTER_BUFFER, "register buffer");
    return 0;
}

int VGEventSelect(VLServer server, VLPath path, unsigned mask) {
    if (vlSelectEvents(server, path, mask) < 0) return Report(VG_SELECT_EVENTS, "select events");
    return 0;
}

int VGMemTransferBegin(VLServer server, VLPath path) {
    int description = kModeDiscrete;
    // Passes one transfer description; the other transfers in this file pass none.
    if (vlBeginTransfer(server, path, 1, &description) < 0)
        return Report(VG_BEGIN_TRANSFER, "begin transfer");
    return 0;
}

// Copies exactly the transfer size between frame and the buffer's active region.
int VGConvertFrameToMem(VLServer server, VLPath path, VLBuffer buffer, VLInfoPtr info,
                        const void* frame) {
    // The size comes from the path, not from the caller, so frame must hold at least that many
    // bytes. The same holds for the destination in VGConvertMemToFrame.
    const int size = vlGetTransferSize(server, path);
    if (size < 0) return VG_TRANSFER_SIZE;
    void* data = vlGetActiveRegion(server, buffer, info);
    if (!data) return Report(VG_NO_ACTIVE_REGION, "active region");
    std::memcpy(data, frame, size_t(size));
    return 0;
}

int VGConvertMemToFrame(VLServer server, VLPath path, VLBuffer buffer, VLInfoPtr info,
                        void* frame) {
    const int size = vlGetTransferSize(server, path);
    if (size < 0) return VG_TRANSFER_SIZE;
    void* data = vlGetActiveRegion(server, buffer, info);
    if (!data) return Report(VG_NO_ACTIVE_REGION, "active region");
    std::memcpy(frame, data, size_t(size));
    return 0;
}

// Waits in the three-step form: the descriptor readable with events pending, then the event;
// false (the library's text printed) when it fails or is not a completed transfer.
bool AwaitCompletion(VLServer server) {
    // A steady clock keeps the three seconds right when the system time is set meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (vlPending(server) <= 0) {
        if (std::chrono::steady_clock::now() > until) {
            vlPerror("vlNextEvent");
            return false;
        }
        pollfd p{vlGetFD(server), POLLIN, 0};
        // The short timeout brings the loop back to the deadline every 10 ms even if no event
        // comes. A negative descriptor is ignored by poll, which then just sleeps.
        poll(&p, 1, 10);
    }
    VLEvent ev{};
    // The first event taken decides: any reason other than a completed transfer, such as a lost
    // sync, ends the wait as a failure.
    if (vlNextEvent(server, &ev) < 0 || ev.reason != VLTransferComplete) {
        vlPerror("vlNextEvent");
        return false;
    }
    return true;
}

void ConfigureBoard() {
    // Starts from the current configuration and replaces three fields, so the other settings
    // survive. InitVideoGalileo calls this before it opens the server.
    VideoBoardSetup setup = VideoBoardConfiguration();
    setup.deviceName = "galileo";
    setup.firstVideoNumber = 1; // its video drain 2 is the second output
    setup.timing =
        VideoStandard == VIDEO_STANDARD_NTSC ? VL_TIMING_525_CCIR601 : VL_TIMING_625_CCIR601;
    VideoBoardConfigure(setup);
}

} // namespace

namespace {
// Reports status for the step named what and gives it back.
int Report(int status, const char* what) {
    // The text goes through "%s", so a percent sign in it is not read as a format.
    VGError(status, "%s", what);
    return status;
}
} // namespace

// Prints only when one of the three debug switches is on, and returns 1 if it printed, else 0. The
// return value is therefore no status; Report exists to pass that on.
int VGError(int status, const char* format, ...) {
    if (!VGDebug && !VGVerboseDebug && !VGErrorRoutineOutput) return 0;
    // Saved first, because the prints below may change errno.
    const int saved = errno;
    std::fprintf(stderr, "VGError:[");
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fprintf(stderr, "][status %d]\n    [vlErrno %d]: (%s)\n", status, vlErrno(),
                 vlStrError(vlErrno()));
    if (saved) std::fprintf(stderr, "    [errno %d]: (%s)\n", saved, std::strerror(saved));
    return 1;
}

// Any standard other than NTSC gets 576 rows. NTSC with format 0 gives 646 x 486, NTSC with
// another format 720 x 486.
void VideoGalileoWindowSize(int standard, int format, int* width, int* height) {
    // NTSC composite has its own width; every other format the standard's digital size.
    if (standard == VIDEO_STANDARD_NTSC && format == 0) {
        *width = 646;
        *height = 486;
    } else {
        *width = 720;
        *height = standard == VIDEO_STANDARD_NTSC ? 486 : 576;
    }
}

// Centres the window across the screen and puts its middle at a fixed height. With maxX 1279, maxY
// 1023 and 720 x 486, x is 639 - 360 + 1 = 280 and y is 1024 - 243 - 669 = 112. With 576 rows y is
// 67; in both cases the middle lies at row 355.
void VideoGalileoWindowOrigin(int maxX, int maxY, int width, int height, int* x, int* y) {
    *x = maxX / 2 - width / 2 + 1;
    *y = maxY + 1 - height / 2 - (maxY + 315) / 2;
}

// A failed vlCreatePath leaves *path at 0. Any later failure keeps the path and goes on, and the
// last one is returned, so callers test *path to learn whether there is something to use and
// destroy.
int VGCreatePath(VLPath* path, VLNode* source, VLNode* drain, VLNode* drain2, VLServer server,
                 int sourceKind, int sourceNumber, int drainKind, int drainNumber, int drain2Kind,
                 int drain2Number, int width, int height, int x, int y) {
    int status = 0;
    auto node = [&](VLNode* n, int type, int kind, int number) {
        if (kind == 0) return; // the node already held
        *n = vlGetNode(server, type, kind, number);
        if (*n < 0) status = Report(VG_GET_NODE, "get node");
    };
    node(source, VL_SRC, sourceKind, sourceNumber);
    node(drain, VL_DRN, drainKind, drainNumber);
    if (drain2) node(drain2, VL_DRN, drain2Kind, drain2Number);
    *path = vlCreatePath(server, VL_ANY, *source, *drain);
    // The library signals failure with a negative path, while the rest of this file tests for 0,
    // so the value is translated here.
    if (*path < 0) {
        VGError(VG_CREATE_PATH, "create path");
        *path = 0;
        return VG_CREATE_PATH;
    }
    // The second drain has to join the path before vlSetupPaths sets the path up.
    if (drain2 && vlAddNode(server, *path, *drain2) < 0) status = Report(VG_ADD_DRAIN, "add drain");
    VLPath one = *path;
    if (vlSetupPaths(server, &one, 1, VL_LOCK, VL_LOCK) < 0)
        status = Report(VG_SETUP_PATH, "setup path");
    const bool screenSource = sourceKind == VL_SCREEN;
    const bool screenDrain = drainKind == VL_SCREEN;
    VLControlValue v{};
    v.xyVal = {width, height};
    // Only memory and screen nodes get a size. A node reused through kind 0 is skipped too.
    const auto sized = [](int kind) { return kind == VL_MEM || kind == VL_SCREEN; };
    if (sized(drainKind) && vlSetControl(server, *path, *drain, VL_SIZE, &v) < 0)
        status = Report(VG_SET_CONTROL, "size");
    if (sized(sourceKind) && vlSetControl(server, *path, *source, VL_SIZE, &v) < 0)
        status = Report(VG_SET_CONTROL, "size");
    if (!screenSource && !screenDrain) return status;
    // The origin belongs to the screen end: the place captured when the screen is the source, the
    // place drawn to when it is the drain.
    const VLNode screen = screenSource ? *source : *drain;
    v.xyVal = {x, y};
    if (vlSetControl(server, *path, screen, VL_ORIGIN, &v) < 0)
        status = Report(VG_SET_CONTROL, "origin");
    if (!screenSource) {
        // The value is cleared of the origin before it carries the window. Only a screen drain
        // names a window; a screen source needs just its rectangle.
        v = VLControlValue{};
        v.window = LiveWindow();
        if (vlSetControl(server, *path, screen, VL_WINDOW, &v) < 0)
            status = Report(VG_SET_CONTROL, "window");
    }
    return status;
}

// Takes things down in the reverse order of their making: transfer, buffer registration, buffer,
// path. The registration names the path, so the path must go last. A failing step does not stop
// the later ones, and the last failure is returned. *path is left set, so the caller can still
// print it and must then zero it.
int VGDestroyPath(VLServer server, VLPath* path, int* active, VLBuffer* buffer, VLNode node) {
    if (!server || !*path) return 0;
    int status = 0;
    if (active && *active) {
        if (vlEndTransfer(server, *path) < 0) status = Report(VG_END_TRANSFER, "end transfer");
        *active = 0;
    }
    if (buffer && *buffer) {
        if (vlDeregisterBuffer(server, *path, node, *buffer) < 0)
            status = Report(VG_DEREGISTER_BUFFER, "deregister buffer");
        if (vlDestroyBuffer(server, *buffer) < 0)
            status = Report(VG_DESTROY_BUFFER, "destroy buffer");
        *buffer = nullptr;
    }
    if (vlDestroyPath(server, *path) < 0) status = Report(VG_DESTROY_PATH, "destroy path");
    return status;
}

int VideoGalileoDestroyPaths() {
    if (int s = VGDestroyPath(vlSvr, &InputPath, &InputActive, nullptr, 0))
        VGError(s, "destroy path %d", int(InputPath));
    if (int s = VGDestroyPath(vlSvr, &OutputPath, &OutputActive, nullptr, 0))
        VGError(s, "destroy path %d", int(OutputPath));
    // Cleared even after a failure, so the same path is not destroyed a second time. The memory
    // paths are not touched here.
    InputPath = OutputPath = 0;
    ShowLiveWindow(false);
    return 0;
}

void InitVideoGalileo() {
    if (VideoBoardHooks.enableDumpMenu) VideoBoardHooks.enableDumpMenu();
    if (VideoBoardHooks.enableDdrMenus) VideoBoardHooks.enableDdrMenus();
    ConfigureBoard();
    if (VideoBoardHooks.startScreens) VideoBoardHooks.startScreens();
    VideoGalileoWindowSize(VideoStandard, VideoInputFormat, &VGWindowWidth, &VGWindowHeight);
    // Last column and row of a 1280 x 1024 screen, used when no hook supplies the real ones.
    int maxX = 1279, maxY = 1023;
    if (VideoBoardHooks.screenMax) VideoBoardHooks.screenMax(&maxX, &maxY);
    VideoGalileoWindowOrigin(maxX, maxY, VGWindowWidth, VGWindowHeight, &VGWindowX, &VGWindowY);
    // The pages stand at the bottom of a screen taller than their 1024 rows, and the viewers
    // place the video area there: the window goes over the area the page frames, wherever
    // that is (on a 1280 x 1024 screen both places are one).
    if (VideoBufferXX > VideoBufferX && VideoBufferYY > VideoBufferY) {
        VGWindowX = VideoBufferX;
        // VideoBufferY counts rows from the bottom, X from the top. With maxY 1023, VideoBufferY
        // 426 and height 486, the top row is 1024 - 912 = 112; on a screen of 1200 rows it is 288.
        VGWindowY = maxY + 1 - (VideoBufferY + VGWindowHeight);
    }
    vlSvr = vlOpenVideo("");
    if (!vlSvr) {
        VGError(VG_OPEN_SERVER, "open video server");
        return;
    }
    // Runs its own short transfer to the second output and removes that path again, before
    // VideoGalileoSetOutput makes the lasting one.
    if (VideoDeviceAddress != 0) vgVideoOut2(vlSvr);
    VideoGalileoSetOutput();
}

void UnInitVideoGalileo() {
    if (!vlSvr) return;
    // Paths go before the server they belong to is closed, and the window goes last, since the
    // screen drain names it.
    VideoGalileoDestroyPaths();
    VGDestroyPath(vlSvr, &InputMemPath, &InputMemActive, nullptr, 0);
    VGDestroyPath(vlSvr, &OutputMemPath, &OutputMemActive, nullptr, 0);
    InputMemPath = OutputMemPath = 0;
    if (vlCloseVideo(vlSvr) < 0) VGError(VG_CLOSE_SERVER, "close video server");
    vlSvr = nullptr;
    Display* dpy = VideoBoardHooks.display ? VideoBoardHooks.display() : nullptr;
    if (dpy && liveWindow) {
        XDestroyWindow(dpy, liveWindow);
        XSync(dpy, False);
    }
    liveWindow = 0;
}

void VideoGalileoSetInput(int port) {
    if (VGVerboseDebug) std::printf("VideoGalileoSetInput: port %d\n", port);
    if (!vlSvr) return;
    // Live input and screen output both use the second video output, so whichever path runs is
    // removed first. VideoGalileoSetOutput does the same.
    VideoGalileoDestroyPaths();
    // The one path with two drains: the live picture goes to the window and to the second video
    // output together. The call also makes the live window, so ShowLiveWindow has to follow it.
    VGCreatePath(&InputPath, &InputSourceVideo, &OutputDrainScreen, &OutputDrainVideo, vlSvr,
                 VL_VIDEO, VL_ANY, VL_SCREEN, VL_ANY, VL_VIDEO, kVideoDrain2, VGWindowWidth,
                 VGWindowHeight, VGWindowX, VGWindowY);
    if (!InputPath) return;
    ShowLiveWindow(true);
    if (vlBeginTransfer(vlSvr, InputPath, 0, nullptr) < 0) {
        VGError(VG_BEGIN_TRANSFER, "begin transfer");
        return;
    }
    // Set only once the transfer has begun, so VGDestroyPath ends no transfer that never started.
    InputActive = 1;
}

void VideoGalileoSetOutput() {
    if (!vlSvr) return;
    VideoGalileoDestroyPaths();
    VGCreatePath(&OutputPath, &InputSourceScreen, &OutputDrainVideo, nullptr, vlSvr, VL_SCREEN,
                 VL_ANY, VL_VIDEO, kVideoDrain2, 0, 0, VGWindowWidth, VGWindowHeight, VGWindowX,
                 VGWindowY);
    if (!OutputPath) return;
    if (vlBeginTransfer(vlSvr, OutputPath, 0, nullptr) < 0) {
        VGError(VG_BEGIN_TRANSFER, "begin transfer");
        return;
    }
    OutputActive = 1;
}

int VideoGalileoInputToMemory(void* destination) {
    if (!vlSvr) return VG_OPEN_SERVER;
    // The video source of the live input is reused; before any live input, one is taken.
    const int sourceKind = InputSourceVideo < 0 ? VL_VIDEO : 0;
    int status = VGCreatePath(&InputMemPath, &InputSourceVideo, &OutputDrainMemory, nullptr, vlSvr,
                              sourceKind, VL_ANY, VL_MEM, VL_ANY, 0, 0, VGWindowWidth,
                              VGWindowHeight, VGWindowX, VGWindowY);
    if (!InputMemPath) return status;
    VLBuffer buffer = nullptr;
    if (int s = VGCreateBuffer(vlSvr, InputMemPath, OutputDrainMemory, &buffer)) status = s;
    // Events are selected before the transfer starts, so a quick completion is not missed.
    if (int s = VGEventSelect(vlSvr, InputMemPath, kPathEvents)) status = s;
    if (int s = VGMemTransferBegin(vlSvr, InputMemPath))
        status = s;
    else
        InputMemActive = 1;
    VLEvent ev{};
    bool taken = false;
    if (int s = VGEventWait(vlSvr, kDoneEvents, &ev)) {
        status = Report(s, "VideoGalileoInputToMemory");
    } else if (ev.reason == VLTransferFailed) {
        status = Report(VG_TRANSFER_FAILED, "transfer failed");
    } else {
        VLInfoPtr info = buffer ? vlGetNextValid(vlSvr, buffer) : nullptr;
        if (!info)
            status = Report(VG_NO_VALID, "no valid buffer");
        else if (int s = VGConvertMemToFrame(vlSvr, InputMemPath, buffer, info, destination))
            status = s;
        else
            taken = true;
        // Gives the frame back only if one was taken, and only after its contents were copied.
        if (info && vlPutFree(vlSvr, buffer) < 0) status = Report(VG_PUT_FREE, "put free");
    }
    const int destroyed =
        VGDestroyPath(vlSvr, &InputMemPath, &InputMemActive, &buffer, OutputDrainMemory);
    InputMemPath = 0;
    // No frame taken (the input lost its sync, or nothing came): a failure whatever the path's
    // end gave, or the caller would take the destination's old contents for the picture.
    if (!taken) return status ? status : VG_NO_VALID;
    // With the frame in the destination, the result is that of the path's end alone; an earlier
    // failure that did not prevent the copy does not show in it.
    return destroyed;
}

int VideoGalileoMemoryToOutput(const void* source) {
    if (!vlSvr) return VG_OPEN_SERVER;
    // A memory path left over from an earlier transfer would otherwise be overwritten below and
    // never destroyed.
    VGDestroyPath(vlSvr, &OutputMemPath, &OutputMemActive, nullptr, 0);
    OutputMemPath = 0;
    int status = VGCreatePath(&OutputMemPath, &InputSourceMemory, &OutputDrainVideo, nullptr, vlSvr,
                              VL_MEM, VL_ANY, VL_VIDEO, kVideoDrain2, 0, 0, VGWindowWidth,
                              VGWindowHeight, VGWindowX, VGWindowY);
    if (!OutputMemPath) return status;
    VGTransferSize = vlGetTransferSize(vlSvr, OutputMemPath);
    if (VGTransferSize < 0) status = Report(VG_TRANSFER_SIZE, "transfer size");
    VLBuffer buffer = nullptr;
    if (int s = VGCreateBuffer(vlSvr, OutputMemPath, InputSourceMemory, &buffer)) status = s;
    if (buffer && VGTransferSize > 0) {
        VLInfoPtr info = nullptr;
        // Yields until the buffer offers a free frame, or until it is done and will offer none;
        // info is then null and the copy is skipped.
        while (!(info = vlGetNextFree(vlSvr, buffer, size_t(VGTransferSize))) &&
               !vlBufferDone(buffer))
            std::this_thread::yield();
        if (info) {
            if (int s = VGConvertFrameToMem(vlSvr, OutputMemPath, buffer, info, source)) status = s;
            // Marks the filled frame as ready to send. This comes before the transfer begins, so
            // the picture is there from the start.
            if (vlPutValid(vlSvr, buffer) < 0) status = Report(VG_PUT_VALID, "put valid");
        }
    }
    if (int s = VGEventSelect(vlSvr, OutputMemPath, kPathEvents)) status = s;
    if (vlBeginTransfer(vlSvr, OutputMemPath, 0, nullptr) < 0)
        status = Report(VG_BEGIN_TRANSFER, "begin transfer");
    else
        OutputMemActive = 1;
    // The recorder records the frame while it is on the output.
    if (VideoBoardHooks.recordFrames) VideoBoardHooks.recordFrames(1);
    VLEvent ev{};
    if (int s = VGEventWait(vlSvr, kDoneEvents, &ev))
        status = Report(s, "VideoGalileoMemoryToOutput");
    else if (ev.reason == VLTransferFailed)
        status = Report(VG_TRANSFER_FAILED, "transfer failed");
    if (buffer && vlPutFree(vlSvr, buffer) < 0) status = Report(VG_PUT_FREE, "put free");
    const int destroyed =
        VGDestroyPath(vlSvr, &OutputMemPath, &OutputMemActive, &buffer, InputSourceMemory);
    OutputMemPath = 0;
    (void)status;
    // Tells how the path's end went; the steps before it pass their failures to VGError, not to
    // the caller.
    return destroyed;
}

// ---- the three-step forms ----

namespace {
// Used by both three-step forms, and made anew for each transfer. One transfer must be finished
// before another starts in either direction.
VLBuffer stepBuffer = nullptr;
}

int vgSetupVidToMem() {
    // Makes only the path. Between this and vgUnsetVidToMem, vgVidToMem may run repeatedly, each
    // run with its own buffer and transfer.
    if (!vlSvr) return VG_OPEN_SERVER;
    return VGCreatePath(&InputMemPath, &InputSourceVideo, &OutputDrainMemory, nullptr, vlSvr,
                        VL_VIDEO, VL_ANY, VL_MEM, VL_ANY, 0, 0, VGWindowWidth, VGWindowHeight,
                        VGWindowX, VGWindowY);
}

int vgVidToMem(void* destination) {
    if (!vlSvr || !InputMemPath) return VG_CREATE_PATH;
    int status = VGCreateBuffer(vlSvr, InputMemPath, OutputDrainMemory, &stepBuffer);
    // Only the ending events are selected, because AwaitCompletion judges by the first event it
    // gets.
    if (int s = VGEventSelect(vlSvr, InputMemPath, kDoneEvents)) status = s;
    if (vlBeginTransfer(vlSvr, InputMemPath, 0, nullptr) < 0)
        return Report(VG_BEGIN_TRANSFER, "VgVidToMem");
    InputMemActive = 1;
    if (!AwaitCompletion(vlSvr)) return 0;
    VLInfoPtr info = vlGetNextValid(vlSvr, stepBuffer);
    if (!info) {
        vlPerror("VgVidToMem");
        status = Report(VG_NO_VALID, "VgVidToMem");
    }
    if (vlEndTransfer(vlSvr, InputMemPath) < 0) status = Report(VG_END_TRANSFER, "VgVidToMem");
    if (info) {
        // The transfer has ended, but the frame stays held until vlPutFree, so it is copied before
        // that call and before the buffer is destroyed.
        if (int s = VGConvertMemToFrame(vlSvr, InputMemPath, stepBuffer, info, destination))
            status = s;
        vlPutFree(vlSvr, stepBuffer);
    }
    // Tells vgUnsetVidToMem that no transfer is left to end.
    InputMemActive = 0;
    if (vlDeregisterBuffer(vlSvr, InputMemPath, OutputDrainMemory, stepBuffer) < 0 ||
        vlDestroyBuffer(vlSvr, stepBuffer) < 0)
        status = Report(VG_DEREGISTER_BUFFER, "VgVidToMem");
    stepBuffer = nullptr;
    return status;
}

int vgUnsetVidToMem() {
    const int s = VGDestroyPath(vlSvr, &InputMemPath, &InputMemActive, nullptr, 0);
    if (s) VGError(s, "vgUnsetVidToMem");
    InputMemPath = 0;
    return s;
}

int vgSetupMemToVid() {
    if (!vlSvr) return VG_OPEN_SERVER;
    int status = VGCreatePath(&OutputMemPath, &InputSourceMemory, &OutputDrainVideo, nullptr, vlSvr,
                              VL_MEM, VL_ANY, VL_VIDEO, kVideoDrain2, 0, 0, VGWindowWidth,
                              VGWindowHeight, VGWindowX, VGWindowY);
    if (OutputMemPath) {
        // Kept for vgMemToVid, which asks the buffer for a frame of this size and refuses to run
        // when it is not positive.
        VGTransferSize = vlGetTransferSize(vlSvr, OutputMemPath);
        if (VGTransferSize < 0) status = Report(VG_TRANSFER_SIZE, "vgSetupMemToVid");
    }
    return status;
}

int vgMemToVid(const void* source) {
    if (!vlSvr || !OutputMemPath || VGTransferSize <= 0) return VG_CREATE_PATH;
    int status = VGCreateBuffer(vlSvr, OutputMemPath, InputSourceMemory, &stepBuffer);
    VLInfoPtr info = nullptr;
    while (stepBuffer && !(info = vlGetNextFree(vlSvr, stepBuffer, size_t(VGTransferSize))) &&
           !vlBufferDone(stepBuffer))
        std::this_thread::yield();
    if (info) {
        if (int s = VGConvertFrameToMem(vlSvr, OutputMemPath, stepBuffer, info, source)) status = s;
        if (vlPutValid(vlSvr, stepBuffer) < 0) status = Report(VG_PUT_VALID, "vgMemToVid");
    }
    if (int s = VGEventSelect(vlSvr, OutputMemPath, kDoneEvents)) status = s;
    if (vlBeginTransfer(vlSvr, OutputMemPath, 0, nullptr) < 0)
        return Report(VG_BEGIN_TRANSFER, "vgMemToVid");
    OutputMemActive = 1;
    if (!AwaitCompletion(vlSvr)) return 0;
    // Called after completion but before vlEndTransfer, while the transfer still holds the frame
    // on the output.
    if (VideoBoardHooks.recordFrames) VideoBoardHooks.recordFrames(1);
    OutputMemActive = 0;
    if (vlEndTransfer(vlSvr, OutputMemPath) < 0) status = Report(VG_END_TRANSFER, "vgMemToVid");
    if (vlDeregisterBuffer(vlSvr, OutputMemPath, InputSourceMemory, stepBuffer) < 0 ||
        vlDestroyBuffer(vlSvr, stepBuffer) < 0)
        status = Report(VG_DEREGISTER_BUFFER, "vgMemToVid");
    stepBuffer = nullptr;
    return status;
}

int vgUnsetMemToVid() {
    const int s = VGDestroyPath(vlSvr, &OutputMemPath, &OutputMemActive, nullptr, 0);
    OutputMemPath = 0;
    if (s) {
        VGError(s, "vgUnsetMemToVid");
        return s;
    }
    // Puts the screen back on the second output once the memory path is gone. A failed teardown
    // returns above and leaves the output as it is.
    VideoGalileoDestroyPaths();
    VideoGalileoSetOutput();
    return 0;
}

int vgVideoOut2(VLServer server) {
    // Local nodes and path leave the globals alone, so the paths tracked there are not disturbed.
    VLNode source = -1, drain = -1;
    source = vlGetNode(server, VL_SRC, VL_SCREEN, VL_ANY);
    drain = vlGetNode(server, VL_DRN, VL_VIDEO, kVideoDrain2);
    VLPath path = vlCreatePath(server, VL_ANY, source, drain);
    VLPath one = path;
    if (path < 0 || vlSetupPaths(server, &one, 1, VL_LOCK, VL_LOCK) < 0) {
        vlPerror("vgVideoOut2");
        // The path exists only if vlSetupPaths was the call that failed; a negative one has
        // nothing to destroy.
        if (path >= 0) vlDestroyPath(server, path);
        return VG_SETUP_PATH;
    }
    VLControlValue v{};
    v.xyVal = {VGWindowX, VGWindowY};
    vlSetControl(server, path, drain, VL_ORIGIN, &v);
    v.xyVal = {VGWindowWidth, VGWindowHeight};
    vlSetControl(server, path, drain, VL_SIZE, &v);
    if (vlBeginTransfer(server, path, 0, nullptr) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // ten ticks of output
        vlEndTransfer(server, path);
    }
    vlDestroyPath(server, path);
    return 0;
}

void VideoGalileoSetSync() {
    // The board needs no action here, so the entry only leaves a trace when debugging.
    // VideoGalileoDisplayScreen does the same, which lets the board table hold a callable
    // function.
    if (Tracing()) std::printf("VidGalSetSync: do nothing.\n");
}

void VideoGalileoDisplayScreen() {
    if (Tracing()) std::printf("VidGalDispScreen: do nothing.\n");
}

int VideoGalileoSetMonitorSync() {
    return VideoMonitorSync;
}

void VideoGalileoInstall() {
    // Only fills the board's table entry; the server is not opened until init is called through
    // it.
    VideoBoardOps& b = VideoBoards[VIDEO_BOARD_1];
    b.init = InitVideoGalileo;
    b.uninit = UnInitVideoGalileo;
    b.setInput = VideoGalileoSetInput;
    b.setOutput = VideoGalileoSetOutput;
    b.output = nullptr;    // nothing on this board
    b.grabFrame = nullptr; // the board draws the live picture into its window itself
    b.displayScreen = VideoGalileoDisplayScreen;
}
