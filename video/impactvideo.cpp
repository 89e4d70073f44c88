// Board 2's path layer over the video library: set-up failures are problem reports and the
// set-up goes on with its next step; the frame operations write error lines and return -1, so
// the stream using them ends in its error state.
#include "video/impactvideo.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/videostandard.h"
#include "platform/frameclock.h"
#include "video/enginereport.h"
#include "video/videosettings.h"

namespace {

// Every event but the board's bits 11, 12 and 13.
constexpr unsigned kEventMask = 0xFFFFC7FF;

// A failed library call: the library's own line first, then the problem.
#define VL_PROBLEM(...)                                                                            \
    do {                                                                                           \
        vlPerror("libimpact");                                                                     \
        IMPACT_PROBLEM(__VA_ARGS__);                                                               \
    } while (0)

// A broken contract is a problem, not a crash: the serious-error switch decides.
#define IMPACT_CHECK(cond)                                                                         \
    do {                                                                                           \
        if (!(cond)) IMPACT_PROBLEM("%s", #cond);                                                  \
    } while (0)

void FrameSize(int timing, int* w, int* h) {
    *w = 720;
    *h = timing == VL_TIMING_525_CCIR601 ? 486 : 576;
}

bool SameAlignment(const void* a, const void* b) {
    return (reinterpret_cast<uintptr_t>(a) & 3) == (reinterpret_cast<uintptr_t>(b) & 3);
}

} // namespace

// ---- ImpactVideo ----

ImpactVideo::ImpactVideo() {
    server = vlOpenVideo("");
    if (!server) {
        VL_PROBLEM("vlOpenVideo failed");
        return;
    }
    devNode = vlGetNode(server, VL_DEVICE, 0, 0);
    if (devNode < 0) VL_PROBLEM("vlGetNode failed");
}

ImpactVideo::~ImpactVideo() {
    if (dpy) {
        if (window) XDestroyWindow(dpy, window);
        XFlush(dpy);
    }
    if (!server) return;
    if (buffer) {
        if (vlDeregisterBuffer(server, path, bufferNode, buffer) < 0)
            IMPACT_ERROR("vlDeregisterBuffer failed");
        if (vlDestroyBuffer(server, buffer) < 0) IMPACT_ERROR("vlDestroyBuffer failed");
    }
    if (path >= 0 && vlDestroyPath(server, path) < 0) IMPACT_ERROR("vlDestroyPath failed");
    if (vlCloseVideo(server) < 0) IMPACT_ERROR("vlCloseVideo failed");
}

VLNode ImpactVideo::SetupSrcNode(int kind, int number) {
    srcNode = vlGetNode(server, VL_SRC, kind, number);
    if (srcNode < 0) VL_PROBLEM("vlGetNode failed");
    return srcNode;
}

VLNode ImpactVideo::SetupDrnNode(int kind, int number) {
    drnNode = vlGetNode(server, VL_DRN, kind, number);
    if (drnNode < 0) VL_PROBLEM("vlGetNode failed");
    return drnNode;
}

VLNode ImpactVideo::SetupExtNode(int type, int kind, int number) {
    if (numExtNodes >= kMaxExtNodes) return -1;
    const VLNode n = vlGetNode(server, type, kind, number);
    extNodes[numExtNodes++] = n;
    return n;
}

VLPath ImpactVideo::SetupPath() {
    VLDevList list{};
    if (vlGetDeviceList(server, &list) < 0) VL_PROBLEM("vlGetDeviceList failed");
    VLDev device = -1;
    for (int i = 0; i < list.numDevices; i++)
        if (std::strcmp(list.devices[i].name, deviceName) == 0) {
            device = list.devices[i].dev;
            break;
        }
    if (device < 0) {
        IMPACT_ERROR("Found no video device named \"%s\".", deviceName);
        device = VL_ANY;
    }
    const VLPath p = vlCreatePath(server, device, srcNode, drnNode);
    if (p < 0) VL_PROBLEM("vlCreatePath failed");
    if (vlAddNode(server, p, devNode) < 0) VL_PROBLEM("vlAddNode failed");
    for (int i = 0; i < numExtNodes; i++)
        if (vlAddNode(server, p, extNodes[i]) < 0) VL_PROBLEM("vlAddNode failed");
    VLPath one = p;
    if (vlSetupPaths(server, &one, 1, VL_LOCK, VL_LOCK) < 0) VL_PROBLEM("vlSetupPaths failed");
    path = p;
    return p;
}

int ImpactVideo::SetDeviceControls(int newTiming, int newSync, int newSyncSource) {
    IMPACT_CHECK(newTiming == VL_TIMING_525_CCIR601 || newTiming == VL_TIMING_625_CCIR601 ||
                 newTiming == -1);
    IMPACT_CHECK(newSync == VL_SYNC_INTERNAL || newSync == VL_SYNC_GENLOCK || newSync == -1);
    IMPACT_CHECK((newSyncSource >= 1 && newSyncSource <= 3) || newSyncSource == -1);
    VLControlValue v{};
    if (newTiming != -1) {
        timing = newTiming;
        v.intVal = newTiming;
        if (vlSetControl(server, path, devNode, VL_TIMING, &v) < 0)
            VL_PROBLEM("vlSetControl failed");
    }
    VLPath one = path;
    if (vlSetupPaths(server, &one, 1, VL_LOCK, VL_SHARE) < 0) VL_PROBLEM("vlSetupPaths failed");
    if (newSync != -1) {
        sync = newSync;
        v.intVal = newSync;
        if (vlSetControl(server, path, devNode, VL_SYNC, &v) < 0) VL_PROBLEM("vlSetControl failed");
    }
    if (newSyncSource != -1) {
        VLControlInfo* info = vlGetControlInfo(server, path, devNode, VL_SYNC_SOURCE);
        if (!info) {
            IMPACT_ERROR("vlGetControlInfo failed");
            return -1;
        }
        const char* want = newSyncSource == KQ_SYNC_SOURCE_GEN_PORT   ? "GEN_PORT"
                           : newSyncSource == KQ_SYNC_SOURCE_GEN_DIN1 ? "GEN_DIN1"
                                                                      : "GEN_DIN2";
        int i = 0;
        while (i < info->numItems && std::strcmp(info->itemsList[i].name, want) != 0)
            i++;
        if (i < info->numItems) {
            syncSource = info->itemsList[i].value;
            v.intVal = syncSource;
            if (vlSetControl(server, path, devNode, VL_SYNC_SOURCE, &v) < 0)
                VL_PROBLEM("vlSetControl failed");
        } else {
            IMPACT_ERROR("Control value lookup failed, sync source not set.");
        }
        if (vlFreeControlInfo(server, info) < 0) IMPACT_ERROR("vlFreeControlInfo failed");
    }
    // A new path over the same nodes takes the old one's place: the old one is destroyed
    // first, so the board holds no path that nobody can reach any more.
    if (path >= 0 && vlDestroyPath(server, path) < 0) IMPACT_ERROR("vlDestroyPath failed");
    path = -1;
    SetupPath();
    return 0;
}

int ImpactVideo::SetMemoryControls(VLNode memNode, int dominance) {
    VLControlValue v{};
    const struct {
        int control, value;
    } set[] = {{VL_PACKING, 1}, {VL_FORMAT, 5}, {VL_CAP_TYPE, 5}, {VL_MGV_MEM_ALIGNMENT, 4096}};
    for (const auto& c : set) {
        v.intVal = c.value;
        if (vlSetControl(server, path, memNode, c.control, &v) < 0)
            VL_PROBLEM("vlSetControl failed");
    }
    IMPACT_CHECK(dominance == VL_MGV_DOMINANCE_F1 || dominance == VL_MGV_DOMINANCE_F2);
    v.intVal = dominance;
    if (vlSetControl(server, path, memNode, VL_MGV_DOMINANCE_FIELD, &v) < 0)
        VL_PROBLEM("vlSetControl failed");
    return 0;
}

int ImpactVideo::SetVideoControls(VLNode videoNode, int format) {
    IMPACT_CHECK(format == VL_FORMAT_DIGITAL_COMPONENT_SERIAL);
    VLControlValue v{};
    v.intVal = format;
    if (vlSetControl(server, path, videoNode, VL_FORMAT, &v) < 0) VL_PROBLEM("vlSetControl failed");
    return 0;
}

int ImpactVideo::SetScreenControls(VLNode node, Window win, int x, int y, bool source) {
    IMPACT_CHECK(timing == VL_TIMING_525_CCIR601 || timing == VL_TIMING_625_CCIR601);
    VLControlValue v{};
    v.xyVal = {0, source ? (timing == VL_TIMING_525_CCIR601 ? 9 : 16) : 0};
    if (vlSetControl(server, path, node, VL_OFFSET, &v) < 0) VL_PROBLEM("vlSetControl failed");
    int w, h;
    FrameSize(timing, &w, &h);
    if (source) {
        v = VLControlValue{};
        if (vlSetControl(server, path, node, VL_MGV_FLICKER_FILTER, &v) < 0)
            VL_PROBLEM("vlSetControl Flicker Filter Off Failed");
    }
    v = VLControlValue{};
    v.xyVal = {w, h};
    if (vlSetControl(server, path, node, VL_SIZE, &v) < 0)
        VL_PROBLEM("vlSetControl VL_SIZE failed");
    if (vlGetControl(server, path, node, VL_SIZE, &v) < 0) VL_PROBLEM("vlGetControl failed");
    const int vlw = w, vlh = h;
    IMPACT_CHECK(vlw == v.xyVal.x);
    IMPACT_CHECK(vlh == v.xyVal.y);
    // The board's origin is in X coordinates (y downwards) of the window; the caller's y is
    // the video area's bottom in GL's coordinates (y upwards).
    int height = 0;
    if (dpy && win) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, win, &a)) height = a.height;
    }
    const int winx = x, winy = height - (h + y);
    v = VLControlValue{};
    v.xyVal = {winx, winy};
    if (vlSetControl(server, path, node, VL_ORIGIN, &v) < 0) VL_PROBLEM("vlSetControl failed");
    if (vlGetControl(server, path, node, VL_ORIGIN, &v) < 0) VL_PROBLEM("vlGetControl failed");
    IMPACT_CHECK(v.xyVal.x == winx);
    IMPACT_CHECK(v.xyVal.y == winy);
    return 0;
}

int ImpactVideo::SetScreenSrcControls(VLNode node, Display* d, Window win, int x, int y) {
    dpy = d;
    const Window keep = window;
    const int r = SetScreenControls(node, win, x, y, true);
    window = keep;
    return r;
}

int ImpactVideo::SetScreenDrnControls(VLNode node, Display* d, Window win, int x, int y) {
    dpy = d;
    return SetScreenControls(node, win, x, y, false);
}

Window ImpactVideo::CreateXWinForScreenDrn(Display* d, Window parent, int x, int y, VLNode drain) {
    dpy = d;
    SetScreenDrnControls(drain, d, parent, x, y);
    VLControlValue size{}, pos{};
    if (vlGetControl(server, path, drain, VL_SIZE, &size) < 0) VL_PROBLEM("vlGetControl failed");
    if (vlGetControl(server, path, drain, VL_ORIGIN, &pos) < 0) VL_PROBLEM("vlGetControl failed");
    if (!dpy) return 0;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, parent, &a)) return 0;
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    const Window w = XCreateWindow(dpy, parent, pos.xyVal.x, pos.xyVal.y,
                                   unsigned(size.xyVal.x > 0 ? size.xyVal.x : 1),
                                   unsigned(size.xyVal.y > 0 ? size.xyVal.y : 1), 0, a.depth,
                                   unsigned(a.c_class), a.visual, CWOverrideRedirect, &attrs);
    Atom video = XInternAtom(dpy, "_SGI_VIDEO", False);
    Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom protocols[2] = {deleteWindow, video};
    XSetWMProtocols(dpy, w, protocols, 2);
    screenDrnNode = drain;
    window = w;
    return w;
}

int ImpactVideo::MapXWinForScreenDrn() {
    IMPACT_CHECK(dpy);
    if (!dpy) return 0;
    XMapWindow(dpy, window);
    XSync(dpy, False);
    VLControlValue v{};
    v.window = window;
    if (vlSetControl(server, path, screenDrnNode, VL_WINDOW, &v) < 0)
        VL_PROBLEM("vlSetControl failed");
    return 0;
}

int ImpactVideo::UnMapXWinForScreenDrn() {
    IMPACT_CHECK(dpy);
    if (!dpy) return 0;
    XUnmapWindow(dpy, window);
    XSync(dpy, False);
    return 0;
}

int ImpactVideo::SetXWinForScreenDrn(Display* d, Window win, int x, int y, VLNode drain) {
    SetScreenDrnControls(drain, d, win, x, y);
    VLControlValue v{};
    v.window = win;
    if (vlSetControl(server, path, drain, VL_WINDOW, &v) < 0) VL_PROBLEM("vlSetControl failed");
    return 0;
}

int ImpactVideo::CreateAndRegisterRingBuffer(VLNode node, int frames) {
    nBufs = frames;
    buffer = vlCreateBuffer(server, path, node, frames);
    if (!buffer) {
        VL_PROBLEM("vlCreateBuffer failed");
        return 0;
    }
    vlBufferAdvise(buffer, 2);
    if (vlRegisterBuffer(server, path, node, buffer) < 0) VL_PROBLEM("vlRegisterBuffer failed");
    bufferNode = node;
    return 0;
}

int ImpactVideo::BeginTransfer() {
    if (vlBeginTransfer(server, path, 0, nullptr) < 0) {
        IMPACT_ERROR("vlBeginTransfer failed");
        return -1;
    }
    transferring = true;
    return 0;
}

int ImpactVideo::EndTransfer() {
    transferring = false;
    if (vlEndTransfer(server, path) < 0) {
        IMPACT_ERROR("vlEndTransfer failed");
        return -1;
    }
    return 0;
}

// ---- input ----

namespace {

bool Serial(int format) {
    return format == VL_FORMAT_DIGITAL_COMPONENT_SERIAL;
}
bool Dominance(int d) {
    return d == VL_MGV_DOMINANCE_F1 || d == VL_MGV_DOMINANCE_F2;
}
bool VideoNumber(int n) {
    return n == VL_MGV_NODE_NUMBER_VIDEO_1 || n == VL_MGV_NODE_NUMBER_VIDEO_2;
}
bool Timing(int t) {
    return t == VL_TIMING_525_CCIR601 || t == VL_TIMING_625_CCIR601;
}

} // namespace

double ImpactDeckStillSeconds = 3.0;

namespace {

// Where the deck was at the tick of a sync's event: *answered is the reference as the deck
// answers, the return the same taken back by the ticks since the event. Events that piled up (a
// loaded machine, a slow answer before) are older than the answer; without the correction the
// oldest frame queued would be taken for the one the deck is at, and every frame of a pass land a
// place early. An answer during which the clock moved on is asked again, so the tick it names is
// known. Without a reference, *answered and the return are fallback.
int ReferenceAtTick(ImpactFrameRef frameRef, uint64_t tick, int fallback, int* answered) {
    *answered = fallback;
    if (!frameRef) return fallback;
    platform::FrameClock& clock = platform::ProgramFrameClock();
    uint64_t asked = 0;
    for (int tries = 0; tries < 3; tries++) {
        asked = clock.Count();
        *answered = frameRef();
        if (clock.Count() == asked) break;
    }
    if (*answered == IMPACT_FRAME_REF_NONE || asked <= tick) return *answered;
    return *answered - int(asked - tick);
}

// The frame reference read while a pass waits for its first frame: a deck that rolls towards it
// reads another position every frame; one whose position stays (or is never read) for
// ImpactDeckStillSeconds never gets there, and the pass fails rather than wait for ever.
class DeckStillWatch {
public:
    // False once the position has stood still too long.
    bool Moving(int at) {
        const auto now = std::chrono::steady_clock::now();
        if (at != IMPACT_FRAME_REF_NONE && (!read_ || at != last_)) {
            read_ = true;
            last_ = at;
            since_ = now;
        }
        return std::chrono::duration<double>(now - since_).count() < ImpactDeckStillSeconds;
    }
    // What the position was, for the failure's line.
    std::string Said() const {
        return read_ ? "stands at " + std::to_string(last_) + " frames from the first"
                     : "gives no position";
    }

private:
    bool read_ = false;
    int last_ = 0;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

} // namespace

ImpactVideoIn::ImpactVideoIn(Display*, int, int, int frames, ImpactFrameRef ref, int timing,
                             int sync, int syncSource, int dominance, int format, int nodeNumber) {
    syncPending = 1;
    frameRef = ref;
    // Settings the board cannot use build no path: a node of number -1 would be refused by
    // the board at every step that follows.
    if (!video.server || !Dominance(dominance) || !VideoNumber(nodeNumber) || !Serial(format) ||
        !Timing(timing) || frames <= 0) {
        IMPACT_ERROR("ImpactVideoIn: the video settings cannot build an input path");
        return;
    }
    if (video.SetupSrcNode(VL_VIDEO, nodeNumber) < 0)
        IMPACT_PROBLEM("SetupSrcNode (VL_VIDEO) failed");
    if (video.SetupDrnNode(VL_MEM, VL_ANY) < 0) IMPACT_PROBLEM("SetupDrnNode (VL_MEM) failed");
    video.SetupPath();
    video.SetDeviceControls(timing, sync, syncSource);
    video.SetMemoryControls(video.drnNode, dominance);
    video.SetVideoControls(video.srcNode, format);
    video.CreateAndRegisterRingBuffer(video.drnNode, frames);
    if (vlSelectEvents(video.server, video.path, kEventMask) < 0)
        VL_PROBLEM("vlSelectEvents failed");
    transferSize = vlGetTransferSize(video.server, video.path);
    framesReady = 0;
    overflow = 0;
    usable = video.path >= 0 && video.buffer && transferSize > 0;
}

int ImpactVideoIn::SyncWithFrameReference() {
    if (!usable) return -1;
    DeckStillWatch deck;
    while (syncPending) {
        VLEvent ev{};
        if (vlNextEvent(video.server, &ev) < 0) {
            VL_PROBLEM("vlNextEvent returned error");
            return -1;
        }
        if (ev.reason == VLTransferComplete) {
            syncLostRun = 0;
            // The frame is the one of the tick that brought its event.
            int ref = 0;
            const int at = ReferenceAtTick(frameRef, ev.count, 0, &ref);
            if (!deck.Moving(ref)) {
                IMPACT_ERROR(
                    "ImpactVideoIn::SyncWithFrameReference failed (the deck %s for %.0f s)",
                    deck.Said().c_str(), ImpactDeckStillSeconds);
                return -1;
            }
            if (at == 0) {
                syncPending = 0;
                framesReady += 1;
            } else if (at > 0) {
                IMPACT_ERROR("ImpactVideoIn::SyncWithFrameReference failed (missed first frame)");
                return -1;
            } else {
                if (!vlGetNextValid(video.server, video.buffer)) {
                    IMPACT_ERROR("vlGetNextValid failed");
                    return -1;
                }
                if (vlPutFree(video.server, video.buffer) < 0) VL_PROBLEM("vlPutFree failed");
            }
        } else if (ev.reason == VLSyncLost) {
            IMPACT_ERROR("ImpactVideoIn::SyncWithFrameReference %s", vlEventToName(ev.reason));
            // Without a picture the first frame is never seen: once the deck is past it, the
            // pass has missed it, rather than waiting on a dead input for as long as it stays so.
            if (frameRef && frameRef() > 0) {
                IMPACT_ERROR("ImpactVideoIn::SyncWithFrameReference failed (missed first frame)");
                return -1;
            }
            if (syncLostLimit > 0 && ++syncLostRun >= syncLostLimit) {
                IMPACT_ERROR("ImpactVideoIn::SyncWithFrameReference failed (no picture for %d "
                             "frames)",
                             syncLostRun);
                noPicture = true;
                return -1;
            }
        } else {
            IMPACT_ERROR("ImpactVideoIn::SyncWithFrameReference failed (%s)",
                         vlEventToName(ev.reason));
            return -1;
        }
    }
    return 0;
}

int ImpactVideoIn::WaitNextFrame() {
    if (!usable) return -1;
    while (syncPending)
        if (SyncWithFrameReference() < 0) return -1;
    // The board drops a frame that finds its ring full without an event the engine selects:
    // the count of frames moved is what shows it. The events already queued are counted before
    // a frame is taken, so that count follows the ring; one short of the ring is already too
    // many, as the frame being copied out when the next came still held its place.
    const int full = std::max(video.nBufs - 1, 1);
    auto count = [&](int events) {
        for (int i = 0; i < events && !overflow; i++) {
            VLEvent ev{};
            if (vlNextEvent(video.server, &ev) < 0) {
                VL_PROBLEM("vlNextEvent returned error");
                return -1;
            }
            if (ev.reason != VLTransferComplete) return -1;
            framesReady += 1;
            if (framesReady >= full) overflow = 1;
        }
        return 0;
    };
    int pending = vlPending(video.server);
    if (pending < 0) VL_PROBLEM("vlPending failed");
    if (framesReady > 0) return pending > 0 ? count(pending) : 0;
    if (overflow) return -1; // frames may have been lost and none is left to take
    return count(std::max(pending, 1));
}

namespace {
// The last frame this thread took from a board's input: where it went and its timecode. The
// check of a frame runs on the thread that took it, right after.
struct TakenFrame {
    const void* memory = nullptr;
    int code = -1;
};
thread_local TakenFrame lastTaken;
} // namespace

int ImpactVideoIn::GetNextFrame(void* destination) {
    lastTaken = {};
    if (!usable || framesReady <= 0) return -1;
    VLInfoPtr info = vlGetNextValid(video.server, video.buffer);
    if (!info) {
        IMPACT_ERROR("vlGetNextValid failed");
        return -1;
    }
    void* data = vlGetActiveRegion(video.server, video.buffer, info);
    if (!data) {
        VL_PROBLEM("vlGetActiveRegion");
        return -1;
    }
    if (!SameAlignment(data, destination))
        IMPACT_WARNING("bad src/dst alignment, performance degraded");
    std::memcpy(destination, data, size_t(transferSize));
    // The entry's timecode goes with the frame: once the entry is given back it is the board's.
    lastTaken = {destination, vlGetTimeCode(video.server, video.buffer, info)};
    if (vlPutFree(video.server, video.buffer) < 0) VL_PROBLEM("vlPutFree failed");
    framesReady -= 1;
    return 0;
}

int ImpactVideoInFrameCode(const void* frame, int, int) {
    return frame && frame == lastTaken.memory ? lastTaken.code : -1;
}

// ---- output ----

ImpactVideoOut::ImpactVideoOut(Display*, int, int, int frames, ImpactFrameRef ref,
                               const void* preroll, int timing, int sync, int syncSource,
                               int dominance, int format, int nodeNumber) {
    syncPending = 1;
    frameRef = ref;
    if (!video.server || !Dominance(dominance) || !VideoNumber(nodeNumber) || !Serial(format) ||
        !Timing(timing) || frames <= 0 || !preroll) {
        IMPACT_ERROR("ImpactVideoOut: the video settings cannot build an output path");
        return;
    }
    video.SetupSrcNode(VL_MEM, VL_ANY);
    video.SetupDrnNode(VL_VIDEO, nodeNumber);
    video.SetupPath();
    video.SetDeviceControls(timing, sync, syncSource);
    video.SetMemoryControls(video.srcNode, dominance);
    video.SetVideoControls(video.drnNode, format);
    video.CreateAndRegisterRingBuffer(video.srcNode, frames);
    transferSize = vlGetTransferSize(video.server, video.path);
    if (transferSize == -1) VL_PROBLEM(" vlGetTransferSize failed");
    if (vlSelectEvents(video.server, video.path, kEventMask) < 0)
        VL_PROBLEM("vlSelectEvents failed");
    usable = video.path >= 0 && video.buffer && transferSize > 0;
    numFreeFrames = frames;
    prerollFrame = preroll;
    while (usable && numFreeFrames > 0)
        if (PutNextFrame(prerollFrame) < 0) usable = false;
}

int ImpactVideoOut::SyncWithFrameReference() {
    if (!usable) return -1;
    const int n = video.nBufs;
    DeckStillWatch deck;
    while (syncPending) {
        IMPACT_CHECK(numFreeFrames == 0);
        VLEvent ev{};
        if (vlNextEvent(video.server, &ev) < 0) {
            VL_PROBLEM("vlNextEvent returned error");
            return -1;
        }
        if (ev.reason != VLTransferComplete) {
            IMPACT_ERROR("ImpactVideoOut::SyncWithFrameReference failed (%s)",
                         vlEventToName(ev.reason));
            return -1;
        }
        // The slot was freed at the tick of its event.
        int ref = 0;
        const int at = ReferenceAtTick(frameRef, ev.count, -(n + 1), &ref);
        if (!deck.Moving(ref)) {
            IMPACT_ERROR("ImpactVideoOut::SyncWithFrameReference failed (the deck %s for %.0f s)",
                         deck.Said().c_str(), ImpactDeckStillSeconds);
            return -1;
        }
        if (at == -(n + 1)) {
            numFreeFrames += 1;
            syncPending = 0;
            lastSent = ev.count;
        } else if (at > -(n + 1)) {
            IMPACT_ERROR(
                "ImpactVideoOut::SyncWithFrameReference failed (missed first frame, %d, %d)", at,
                -(n + 1));
            return -1;
        } else {
            // The slot just freed goes back unchanged: the preroll frame is shown once more.
            VLInfoPtr info = vlGetNextFree(video.server, video.buffer, size_t(transferSize));
            if (!info) {
                IMPACT_ERROR("vlGetNextFree failed");
                return -1;
            }
            if (vlPutValid(video.server, video.buffer) < 0) VL_PROBLEM("vlPutValid");
        }
    }
    return 0;
}

int ImpactVideoOut::WaitNextFrame() {
    if (!usable) return -1;
    while (syncPending)
        if (SyncWithFrameReference() < 0) return -1;
    // A tick that finds nothing queued sends the last frame again with an event the engine does
    // not select, and every frame after it reaches the tape a place late. The events queued are
    // counted before every frame, so the count of free slots follows the board and a ring run
    // dry is seen whatever slots were still in hand; and each frame sent must leave at the tick
    // after the one before, so a repeat that came between a wait and its put is seen too.
    auto count = [&](int events) {
        for (int i = 0; i < events; i++) {
            VLEvent ev{};
            if (vlNextEvent(video.server, &ev) < 0) {
                VL_PROBLEM("vlNextEvent returned error");
                return -1;
            }
            if (ev.reason != VLTransferComplete) {
                IMPACT_ERROR("ImpactVideoOut::WaitNextFrame failed due to event:  %s",
                             vlEventToName(ev.reason));
                return -1;
            }
            if (ev.count > lastSent + 1) {
                IMPACT_ERROR("ImpactVideoOut::WaitNextFrame failed (a frame repeated %llu times "
                             "before the frame of tick %llu)",
                             (unsigned long long)(ev.count - lastSent - 1),
                             (unsigned long long)ev.count);
                return -1;
            }
            lastSent = ev.count;
            numFreeFrames += 1;
            if (numFreeFrames == video.nBufs) return -1; // the board ran out of queued frames
        }
        return 0;
    };
    int pending = vlPending(video.server);
    if (pending < 0) VL_PROBLEM("vlPending failed");
    if (numFreeFrames > 0) return pending > 0 ? count(pending) : 0;
    return count(std::max(pending, 1));
}

int ImpactVideoOut::PutNextFrame(const void* source) {
    if (!video.buffer || transferSize <= 0) return -1;
    VLInfoPtr info = vlGetNextFree(video.server, video.buffer, size_t(transferSize));
    if (!info) {
        IMPACT_ERROR("vlGetNextFree failed");
        return -1;
    }
    void* data = vlGetActiveRegion(video.server, video.buffer, info);
    if (!data) {
        VL_PROBLEM("vlGetActiveRegion");
        return -1;
    }
    if (!SameAlignment(data, source)) IMPACT_WARNING("bad src/dst alignment, performance degraded");
    std::memcpy(data, source, size_t(transferSize));
    if (vlPutValid(video.server, video.buffer) < 0) VL_PROBLEM("vlPutValid");
    numFreeFrames -= 1;
    return 0;
}

// ---- settings ----

int ImpactStandardTiming(int standard) {
    if (standard == VIDEO_STANDARD_NTSC) return VL_TIMING_525_CCIR601;
    if (standard == VIDEO_STANDARD_PAL) return VL_TIMING_625_CCIR601;
    IMPACT_WARNING("Bad video standard.");
    return -1;
}

int ImpactSyncMode(int sync) {
    if (sync == 0) return VL_SYNC_INTERNAL;
    if (sync >= 1 && sync <= 3) return VL_SYNC_GENLOCK;
    IMPACT_WARNING("Bad video sync.");
    return -1;
}

int ImpactSyncSource(int sync) {
    switch (sync) {
    case 0:
        return -1;
    case 1:
        return KQ_SYNC_SOURCE_GEN_PORT;
    case 2:
        return KQ_SYNC_SOURCE_GEN_DIN1;
    case 3:
        return KQ_SYNC_SOURCE_GEN_DIN2;
    default:
        IMPACT_WARNING("Bad video sync source.");
        return -1;
    }
}

int ImpactDominance(int fieldDominance) {
    if (fieldDominance == 0 || fieldDominance == 1) return fieldDominance;
    IMPACT_WARNING("Bad video field dominance.");
    return -1;
}

int ImpactFormat(int format) {
    if (format == 9 || format == 10) return VL_FORMAT_DIGITAL_COMPONENT_SERIAL;
    IMPACT_WARNING("Bad video format.");
    return -1;
}

int ImpactNodeNumber(int format) {
    if (format == 9) return VL_MGV_NODE_NUMBER_VIDEO_1;
    if (format == 10) return VL_MGV_NODE_NUMBER_VIDEO_2;
    IMPACT_WARNING("Bad video format.");
    return -1;
}

bool ImpactSettings::Usable() const {
    return timing != -1 && dominance != -1 && format != -1 && nodeNumber != -1;
}

namespace {
ImpactSettings Settings(int format, int sync) {
    return ImpactSettings{
        ImpactStandardTiming(VideoStandard),  ImpactSyncMode(sync), ImpactSyncSource(sync),
        ImpactDominance(VideoFieldDominance), ImpactFormat(format), ImpactNodeNumber(format)};
}
} // namespace

ImpactSettings ImpactInputSettings() {
    return Settings(VideoInputFormat, VideoInSync);
}

ImpactSettings ImpactOutputSettings() {
    return Settings(VideoOutputFormat, VideoOutSync);
}
