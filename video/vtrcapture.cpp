// Capture from tape through board 0, and the VTR edit state with its recovery hook. The main
// thread grabs each frame from the live-video area into a ring of pool buffers; the "Input Clip"
// task writes the ring to the clip's framestore frames. Each ring slot has one ready flag with
// one setter (the grab, with release order) and one clearer (the task, after its write), so the
// task never writes a buffer still being read from the screen and the grab never overwrites one
// not yet written.
#include "video/vtrcapture.h"

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/videostandard.h"
#include "clip/cliphooks.h"
#include "clip/timecode.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "menu/menu.h"
#include "platform/frameclock.h"
#include "reels/clipnames.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "tasks/mp.h"
#include "video/ddr.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcaptureint.h"
#include "video/vtrddr.h"
#include "video/vtrimpact.h"
#include "video/vtrtimecode.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

int VtrEditInProgress = VTR_EDIT_NONE;
int VtrEditActivePrevious = 0; // VtrEditActive is the VTR page's
int VtrCaptureStatus = VTR_CAPTURE_DONE;
int InputDuration = 0;
int VtrCaptureCount = 0;
unsigned VtrSyncStamp = 0;
std::atomic<int> InputClipSprocExit{0};
std::atomic<int> VtrInputTaskIdle{1};
std::atomic<int> VtrInputWritten{0};
MpTaskHandle* VtrInputTask = nullptr;
VtrFrameHookTable VtrFrameHooks;

namespace vtrcapture {

std::unique_ptr<std::atomic<int16_t>[]> RingReady;
unsigned RingSize = 0;
FrameWriteResult TaskFailure; // the input task's failed write, reported on the main thread
std::atomic<int> TaskFailed{0};

void CaptureNap(int ticks) {
    // A tick of the original clock: a hundredth of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * ticks));
}

bool CapturePenDown() {
    return VtrPenPressed();
}

// What the last sync to a timecode saw of the deck, for the error of a capture that never
// synced: the deck's last position read (-1 none) and its slowest answer.
int SyncLastRead = -1;
double SyncSlowestSeconds = 0;

std::string TimeCodeText(int count) {
    int h, m, s, f;
    CaptureToInts(count, &h, &m, &s, &f);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", h, m, s, f);
    return text;
}

std::string LabelText(int label) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", label >> 24 & 0xff, label >> 16 & 0xff,
                  label >> 8 & 0xff, label & 0xff);
    return text;
}

// The label of the frame at a count.
int CountLabel(int count) {
    int h, m, s, f;
    CaptureToInts(count, &h, &m, &s, &f);
    return VtrTimeCodeLabel(h, m, s, f);
}

void RingClear(int16_t value) {
    for (unsigned i = 0; i < RingSize; ++i)
        RingReady[i].store(value, std::memory_order_release);
}

bool RingSlotBusy(unsigned slot) {
    return RingReady[slot].load(std::memory_order_acquire) != 0;
}

void RingSlotFill(unsigned slot) {
    RingReady[slot].store(1, std::memory_order_release);
}

void RingPrepare() {
    if (RingSize != MemoryTotalBuffers || !RingReady) {
        RingSize = MemoryTotalBuffers;
        RingReady = std::make_unique<std::atomic<int16_t>[]>(RingSize);
    }
    RingClear(0);
}

void CaptureShow(bool quiet, int number, int argument1, int argument2) {
    if (!quiet || VideoDebug)
        MessageDisplay(number, argument1, argument2);
    else if (!platform::ProgramFrameClock().Stepped())
        // The pause the message would have taken. A stepped frame clock has no time but the
        // frames the program steps, which a pause of real time does not move.
        CaptureNap(3);
}

int CaptureDeck() {
    return Vtr[VtrCurrent].inUse ? VtrCurrent : VtrNullIndex;
}

int DeckFrames() {
    return TCIntsToFrames(VtrHours, VtrMinutes, VtrSeconds, VtrFrames, VtrFCM);
}

void CaptureToInts(int count, int* h, int* m, int* s, int* f) {
    TCFramesToInts(count, h, m, s, f, VtrFCM);
}

void RestoreFlushInterval() {
    // The kernel's periodic buffer flush has no Linux counterpart to push out of the way.
}

// A deck command during recovery: a deck that fails again must not start a second recovery
// inside the first; the failure is noted and the recovery goes on.
template <class Op>
bool Quietly(Op op) {
    try {
        op();
        return true;
    } catch (const ErrorJump& e) {
        Log("VTR        : deck command failed during recovery (error %d)\n", e.number);
        return false;
    }
}

// The deck taken out of edit and paused at the end of a recovery; what the deck did not take is
// owed until it answers again.
void StandDown(bool editing) {
    bool done = true;
    if (editing) {
        done = Quietly([] { VtrAuto(0); }) && done;
        done = Quietly([] { VtrEditOff(); }) && done;
        done = Quietly([] { VtrStop(); }) && done;
    }
    done = Quietly([] { VtrPause(); }) && done;
    // A local deck refuses transport without a raise: it is paused once it answers again.
    if (!done || (VtrStatus & VTR_LOCAL)) VtrStandDownOwed = 1;
}

// Frames of the destination clip from index keep on lose their references.
void TrimClip(ClipRecord* clip, int keep) {
    if (!clip || keep >= clip->Frames) return;
    for (int i = keep; i < clip->Frames; ++i) {
        if (clip->table[i].No > CLIP_BLACK_FRAME) decFrameRef(clip->table[i].No);
        clip->table[i].No = CLIP_BLACK_FRAME;
    }
    clip->Frames = keep;
    ReelReDraw = 1;
}

void DeleteClip(ClipRecord* clip) {
    short reel, pos;
    if (clip && ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
}

// The clip the capture fills, kept apart from the destination role, which a redraw or a pick
// can move.
ClipRecord* CaptureClip = nullptr;

// The capture is over for its clip: what saves the reels from now on takes the clip whole (a
// clip the capture made was registered as filled, its frames written counted by the task).
void CaptureClipDone() {
    ClipFillEnd(CaptureClip);
    CaptureClip = nullptr;
}
// The capture in progress is a caller's (EDL capture, tape archives): an error that ends it
// leaves no clip, as the caller cannot tell a partial clip from a whole one.
bool CaptureForCaller = false;

// The quiet abandon: the clip goes, nothing is raised.
void CaptureAbandon(int status) {
    VtrEditInProgress = VTR_EDIT_NONE;
    VtrEditActive = 0;
    RestoreFlushInterval();
    InputClipSprocExit = 1;
    Quietly([] { VtrPause(); });
    VtrWaitInputTask();
    DeleteClip(CaptureClip);
    CaptureClipDone();
    CaptureForCaller = false;
    Quietly([] { VtrLocationProcess(0); });
    VtrCaptureStatus = status;
}

} // namespace vtrcapture

using namespace vtrcapture; // helpers named apart: the folder builds in unity batches

// ---- The input task ----

namespace vtrcapture {

void InputTaskMain(void*) {
    // Beside the grab, on the disk-read processor at a fixed priority, so that the writes keep
    // pace; a refused priority is noted once and the task runs on without it.
    MpRunOn(MpDiskReadProcessor());
    MpSetTaskPriority(MpProcessors() > 2 ? 30 : 39);
    StartBurst();
    InputClipSprocExit = 0;
    VtrInputTaskIdle = 0;
    unsigned slot = 0;
    try {
        for (int i = 0; i < InputDuration; ++i) {
            while (!RingReady[slot].load(std::memory_order_acquire)) {
                if (InputClipSprocExit) {
                    VtrInputTaskIdle = 1;
                    return;
                }
                MpTaskCheckStop();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const int frame = CaptureClip->table[i].No;
            // Frames 0 to 9 are the framestore's reserved ones (black among them).
            if (frame > 9) {
                const FrameWriteResult r =
                    WriteFrameAside(frame, FrameBuffers[slot], FrameBuffers[slot]);
                if (r.result != 0) {
                    TaskFailure = r;
                    TaskFailed.store(1, std::memory_order_release);
                    VtrInputTaskIdle = 1;
                    return;
                }
            }
            VtrInputWritten.store(i + 1, std::memory_order_release);
            RingReady[slot].store(0, std::memory_order_release);
            slot = (slot + 1) % RingSize;
        }
    } catch (...) {
        VtrInputTaskIdle = 1;
        throw;
    }
    VtrInputTaskIdle = 1;
}

void StartInputTask(ClipRecord* clip) {
    CaptureClip = clip;
    RingPrepare();
    TaskFailed = 0;
    VtrInputWritten = 0;
    VtrCaptureCount = 0;
    VtrInputTask = MpAllocateTaskHandle();
    VtrInputTaskIdle = 1;
    MpCreateTask(VtrInputTask, "Input Clip", InputTaskMain, nullptr);
    while (VtrInputTaskIdle && MpIsTaskRunning(VtrInputTask))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ClipRecord* CaptureNewClip() {
    ClipRecord* clip = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    if (!clip) Error(209);
    // The word the capture's sound is labelled with: the operator tells the clip by it on the
    // reels, and the desktop and libraries, which find clips by name, find this one.
    ClipNameNew(clip, nullptr, nullptr, "VTR_Capture");
    return clip;
}

const char* NotInPlaceWhy(int code, int previous) {
    return code == previous ? "the input stalled" : "the deck is elsewhere";
}

bool FrameInPlace(int code, int place, int previous, int frame) {
    if (code < 0 || code == CountLabel(place)) return true;
    Log("VTR        : capture frame %d came with tape frame %s, not %s: %s\n", frame,
        LabelText(code).c_str(), TimeCodeText(place).c_str(), NotInPlaceWhy(code, previous));
    return false;
}

ClipRecord* CaptureMakeClip(int frames) {
    ClipRecord* clip = CaptureNewClip();
    // Its frames are allocated now and written as they come: until the task has written one,
    // a save of the reels (the kept reels told of a message, a library) leaves it out, so that a
    // program killed part way never brings back a frame without its picture.
    VtrInputWritten = 0;
    ClipFillBegin(clip, &VtrInputWritten);
    for (int i = 0; i < frames; ++i) {
        ClipAllocateFrames(clip, 1);
        ClipFramePtr->No = allocFreeFrame();
    }
    return clip;
}

void FinishInputTask(ClipRecord* clip) {
    // The task ends once it has written every frame grabbed: it stops only where it waits for
    // a frame that is not there.
    InputClipSprocExit = 1;
    for (int i = 0; i < 10000 && !VtrInputTaskIdle; ++i) {
        CheckTaskAlive();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CheckTaskAlive();
    if (!VtrInputTaskIdle) VtrEditAbort();
    VtrWaitInputTask();
    CaptureClipDone();
    short reel, pos;
    if (ReelFindClip(clip, &reel, &pos)) ReelCenterClip(reel, pos, 0);
}

} // namespace vtrcapture

void VtrWaitInputTask() {
    if (!VtrInputTask) return;
    if (MpIsTaskRunning(VtrInputTask)) {
        InputClipSprocExit = 1;
        for (int i = 0; i < 10000 && !VtrInputTaskIdle; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Stopped through the task layer, which interrupts what it waits in and joins it:
        // nothing it uses is freed before it is gone.
        if (!VtrInputTaskIdle) MpDestroyTask(VtrInputTask);
        MpWaitTask(VtrInputTask);
    }
    MpFreeTaskHandle(VtrInputTask);
    VtrInputTask = nullptr;
    VtrInputTaskIdle = 1;
}

int VtrInputTaskRunAlone(ClipRecord* clip) {
    if (!clip || clip->Frames <= 0 || !MemoryTotalBuffers) return 0;
    CaptureClip = clip;
    InputDuration = clip->Frames;
    RingPrepare();
    TaskFailed = 0;
    VtrInputWritten = 0;
    VtrInputTask = MpAllocateTaskHandle();
    VtrInputTaskIdle = 1;
    MpCreateTask(VtrInputTask, "Input Clip", InputTaskMain, nullptr);
    // An instant grab: each slot made ready again as soon as the task has written it.
    unsigned slot = 0;
    auto going = [] {
        return !TaskFailed.load(std::memory_order_acquire) && MpIsTaskRunning(VtrInputTask);
    };
    for (int i = 0; i < InputDuration && going(); ++i) {
        while (RingReady[slot].load(std::memory_order_acquire) && going())
            std::this_thread::yield();
        RingReady[slot].store(1, std::memory_order_release);
        slot = (slot + 1) % RingSize;
    }
    while (VtrInputWritten.load(std::memory_order_acquire) < InputDuration && going())
        std::this_thread::yield();
    const int written = VtrInputWritten.load(std::memory_order_acquire);
    VtrWaitInputTask();
    CaptureClipDone();
    return written;
}

// ---- Deck checks and timecode waits ----

void VtrEditCheckStatus(int kind) {
    // The deck's status as it is now: what the page last polled may be the local state a deck
    // just taken is assumed in until its first status arrives.
    VtrStatusRequest();
    if (VtrStatus & VTR_LOCAL) {
        MessageDisplay(473);
        Error(217);
    }
    if (VtrStatus & VTR_NO_CASSETTE) {
        MessageDisplay(474);
        Error(218);
    }
    if (kind >= VTR_EDIT_PRINT && kind <= VTR_EDIT_BOARD2_PRINT && (VtrStatus & VTR_REC_INHIBIT))
        Error(219);
    // The pen is read only for its presses during the edit: the tablet's suppressed mode keeps
    // its stream of moves from loading the machine while frames are due.
    if (VtrHooks.pointerSuppressed) VtrHooks.pointerSuppressed();
}

bool VtrNotInSync(int n) {
    return VideoFrameCountGet(0) < VtrSyncStamp + unsigned(n);
}

namespace vtrcapture {

void RedrawTimeCode() {
    VtrDrawTimeCode(true);
}

} // namespace vtrcapture

int VtrSyncToTimeCode(int h, int m, int s, int f) {
    RedrawTimeCode();
    const int target = TCIntsToFrames(h, m, s, f, VtrFCM);
    bool close = false;
    for (;;) {
        // Until the deck is close the live area only follows it, as in the other waits on the
        // deck (a frame each pass, drawn as the waits draw it).
        if (!close) {
            if (VtrHooks.liveVideoBoth)
                VtrHooks.liveVideoBoth();
            else
                VideoGrabFrame();
        }
        VtrSyncStamp = VideoFrameCountGet(1);
        const auto asked = std::chrono::steady_clock::now();
        VtrLocationRequest(0);
        SyncSlowestSeconds = std::max(
            SyncSlowestSeconds,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        SyncLastRead = DeckFrames();
        const int deckSeconds = (VtrHours * 60 + VtrMinutes) * 60 + VtrSeconds;
        const int targetSeconds = (h * 60 + m) * 60 + s;
        if (deckSeconds > targetSeconds) return 1;
        if (deckSeconds == targetSeconds && VtrFrames >= f) {
            // Reached late within the second: the stamp goes back to when it was due.
            VtrSyncStamp -= unsigned(VtrFrames - f);
            return 0;
        }
        const int distance = target - DeckFrames();
        if (distance < 4 && distance > -4) {
            close = true;
        } else {
            VtrDrawTimeCode(false);
            if (CapturePenDown()) return 2;
        }
    }
}

void VtrDisplayNextTimeCode() {
    if (VtrHours >= 0)
        CaptureToInts(DeckFrames() + 1, &VtrHours, &VtrMinutes, &VtrSeconds, &VtrFrames);
    const bool all = VtrEditActive != VtrEditActivePrevious;
    VtrEditActivePrevious = VtrEditActive;
    VtrDrawTimeCode(all);
}

// ---- The recovery hook ----

void VtrError() {
    VtrEditActive = 0;
    VtrPenPlain();
    RestoreFlushInterval();
    if (VtrHooks.audioMonitor) VtrHooks.audioMonitor(0);
    const int kind = VtrEditInProgress;
    switch (kind) {
    case VTR_EDIT_NONE:
        return;
    case VTR_EDIT_CAPTURE:
    case VTR_EDIT_PEN_TO_PEN:
    case VTR_EDIT_PEN_TO_OUT:
    case VTR_EDIT_PEN_COUNT: {
        VtrEditInProgress = VTR_EDIT_NONE;
        InputClipSprocExit = 1;
        if (kind == VTR_EDIT_CAPTURE || kind == VTR_EDIT_PEN_TO_OUT) StandDown(false);
        // The task drains the frames already grabbed before it sees the stop; only what it
        // wrote is kept.
        VtrWaitInputTask();
        const int kept = std::min(VtrCaptureCount, VtrInputWritten.load());
        ClipRecord* clip = CaptureClip;
        CaptureClipDone();
        short reel, pos;
        const bool forCaller = CaptureForCaller;
        CaptureForCaller = false;
        if (clip && ReelFindClip(clip, &reel, &pos)) {
            if (kept > 0 && !forCaller) {
                TrimClip(clip, kept);
                if (kind == VTR_EDIT_PEN_TO_OUT) {
                    SetTimeCode(clip, VtrRecIn.hours().value, VtrRecIn.minutes().value,
                                VtrRecIn.seconds().value, VtrRecIn.frames().value, VtrFCM);
                    VtrRecAmendDurNC(-1);
                }
                ReelCenterClip(reel, pos, 0);
            } else {
                ClipDelete(reel, pos);
            }
        }
        // The sound recorded so far goes to the clip kept, if any.
        if (VtrHooks.audioCaptureEnd)
            VtrHooks.audioCaptureEnd(
                clip && kept > 0 && !forCaller && ReelFindClip(clip, &reel, &pos) ? clip : nullptr);
        Log("VTR        : capture ended early, %d frames kept\n", forCaller ? 0 : kept);
        Quietly([] { VtrLocationProcess(0); });
        return;
    }
    case VTR_EDIT_RECORDER: {
        VtrEditInProgress = VTR_EDIT_NONE;
        // The frames grabbed from the recorder so far stay; a clip with none goes.
        InputClipSprocExit = 1;
        VtrWaitInputTask();
        const int kept = std::min(VtrCaptureCount, VtrInputWritten.load());
        ClipRecord* clip = CaptureClip;
        CaptureClipDone();
        short reel, pos;
        if (clip && ReelFindClip(clip, &reel, &pos)) {
            if (kept > 0) {
                TrimClip(clip, kept);
                SetTimeCode(clip, VtrRecIn.hours().value, VtrRecIn.minutes().value,
                            VtrRecIn.seconds().value, VtrRecIn.frames().value, VtrFCM);
                ReelCenterClip(reel, pos, 0);
            } else {
                ClipDelete(reel, pos);
            }
        }
        Quietly([] { VtrStop(); });
        // The disk recorder that was recording stops (twice: a stop that reaches it while it
        // takes a frame can be lost) and shows its configured input again.
        Quietly([] { DdrStop(); });
        Quietly([] { DdrStop(); });
        Quietly([] { DdrVideoInput(DdrGetVideoInputPort()); });
        Quietly([] { VtrEditVideo(0); });
        Quietly([] { VtrPause(); });
        Quietly([] { VtrLocationProcess(0); });
        return;
    }
    case VTR_EDIT_BOARD2_CAPTURE:
    case VTR_EDIT_BOARD2_PRINT:
        VtrEditInProgress = VTR_EDIT_NONE;
        Quietly([] { VtrAuto(0); });
        Quietly([] { VtrEditVideo(0); });
        Quietly([] { VtrEditOff(); });
        Quietly([] { VtrStop(); });
        Quietly([] { VtrPause(); });
        return;
    case VTR_EDIT_PRINT:
        VtrEditInProgress = VTR_EDIT_NONE;
        VtrPrintStopFeed();
        StandDown(true);
        Quietly([] { VtrLocationProcess(0); });
        return;
    default:
        std::printf("unhandled vtr error\n");
        return;
    }
}

void VtrEditAbort() {
    VtrError();
    Error(205);
}

// ---- The capture ----

namespace {

// The end of a capture that cannot go on: quietly with the status, else the pen's abort.
ClipRecord* Abandon(bool quiet, int status) {
    VtrPenPlain();
    if (VtrHooks.audioCaptureEnd) VtrHooks.audioCaptureEnd(nullptr);
    if (!quiet) VtrEditAbort();
    CaptureAbandon(status);
    return nullptr;
}

} // namespace

namespace vtrcapture {

// The task ended with frames still to write (its write failed): the capture ends with the
// framestore's error, the clip kept to the frames written.
void CheckTaskAlive() {
    if (!TaskFailed.load(std::memory_order_acquire)) return;
    const FrameWriteResult failure = TaskFailure;
    VtrError();
    WriteFrameCheck(failure);
    Error(0); // a failure WriteFrameCheck did not raise still ends the capture
}

} // namespace vtrcapture

namespace {

enum Attempt { ATTEMPT_NEXT, ATTEMPT_DONE };

// The frames a capture ended early keeps: those the input task wrote, in order.
int FramesKept() {
    return std::min(VtrCaptureCount, VtrInputWritten.load());
}

// Every sync of the attempts failed (the deck was past the point each time, or never seen at
// it): quietly the clip goes and the caller hears the cue failed; else the error says where the
// deck was and how it answered, the frames of earlier attempts kept.
ClipRecord* NeverSynced(bool quiet, int in, int tries) {
    char why[80];
    if (SyncLastRead < 0)
        std::snprintf(why, sizeof why, "no position read");
    else
        std::snprintf(why, sizeof why, "it read %s, answers up to %d ms",
                      TimeCodeText(SyncLastRead).c_str(), int(SyncSlowestSeconds * 1000 + 0.5));
    Log("VTR        : no sync to %s in %d tries (%s)\n", TimeCodeText(in).c_str(), tries, why);
    if (quiet) return Abandon(true, VTR_CAPTURE_CUE_FAILED);
    VtrError();
    Error(202, TimeCodeText(in).c_str(), tries, why, FramesKept());
}

// A frame whose picture came with another tape frame's code than its place's: the input
// stalled (the frame before came again) or the deck is not where its timecode said. The capture
// ends there with the frames before it kept.
ClipRecord* NotInPlace(bool quiet, int code, int place, int previous) {
    const char* why = NotInPlaceWhy(code, previous);
    const int frame = VtrCaptureCount + 1;
    if (quiet) return Abandon(true, VTR_CAPTURE_DROPPED);
    VtrError();
    Error(215, frame, LabelText(code).c_str(), TimeCodeText(place).c_str(), why, FramesKept());
}

} // namespace

ClipRecord* InputCLip(int h, int m, int s, int f, int duration, int allocate, int quiet) {
    int stopMode = VtrRecStopOn;
    const int postRoll = VtrPostRollNumeric.value;
    const int fw = FrameWidth, fh = FrameHeight;
    (void)fw;
    (void)fh;
    if (quiet || VideoDebug) {
        VideoOutput(0);
        VideoSetOutFormat(VideoOutputFormat);
        VideoSetInFormat(VideoInputFormat);
        VideoOutput(1);
    }
    VtrInputTaskIdle = 1;
    InputDuration = duration;
    const int in = TCIntsToFrames(h, m, s, f, VtrFCM);
    int out = in + duration;
    if (allocate) {
        if (duration < 0) Error(209);
        if (duration == 0) Error(210);
        if (getNbFreeFrames() < duration) Error(109);
    }
    // The volume is checked and locked before the clip, its frames or the input task exist.
    VtrVolumeLock volumeLock;
    if (!VtrFrameHooks.readArea) {
        std::printf("VTR        : no frame path to capture through\n");
        VtrCaptureStatus = VTR_CAPTURE_ABORTED;
        return nullptr;
    }
    // The press on the button that started the capture, held on, is not one that stops it.
    VtrPenIgnoreHeld();
    VtrEditCheckStatus(VTR_EDIT_CAPTURE);
    VtrPlay();
    VtrLocationProcess(2);
    ClipRecord* clip;
    if (allocate) {
        clip = CaptureMakeClip(InputDuration);
    } else {
        clip = DestinationClipPtr;
        if (!clip || clip->Frames != InputDuration)
            ErrorUnixFatal("assertion failed: %s", "DestinationClipPtr->Frames == InputDuration");
    }
    CaptureForCaller = quiet != 0;
    SetTimeCode(clip, h, m, s, f, VtrFCM);
    VtrEditInProgress = VTR_EDIT_CAPTURE;
    StartInputTask(clip);
    if (!MpIsTaskRunning(VtrInputTask) && VtrInputTaskIdle) {
        VtrError();
        Error(205);
    }

    if (VtrAudioCapture && VtrHooks.audioCaptureStart) VtrHooks.audioCaptureStart();
    const int retries = VtrOutputRetryNumeric.value > 0 ? VtrOutputRetryNumeric.value : 1;
    int attemptIn = in;
    int retry = 0, startCount = 0;
    bool audioCued = false;
    bool penEnded = false;
    Attempt outcome = ATTEMPT_NEXT;
    int previousCode = -1; // the code the last frame kept came with
    SyncLastRead = -1;
    SyncSlowestSeconds = 0;
    unsigned slot = 0;
    const int x = VideoBufferX, y = VideoBufferY, xx = VideoBufferXX, yy = VideoBufferYY;
    const VtrRecord& deck = Vtr[CaptureDeck()];
    while (retry < retries) {
        const int cue = attemptIn - deck.preroll;
        (void)cue;
        VtrStop();
        VtrPlay();
        if (VtrHooks.audioMonitor) VtrHooks.audioMonitor(0);
        int ih, im, is, ifr, oh, om, os, ofr;
        CaptureToInts(attemptIn, &ih, &im, &is, &ifr);
        CaptureToInts(out, &oh, &om, &os, &ofr);
        if (!Debug) {
            VtrResetInOut();
            VtrSetIn(ih, im, is, ifr, VideoFieldDominance);
            VtrSetOut(oh, om, os, ofr, VideoFieldDominance);
        }
        CaptureShow(quiet, 450, 0, 0);
        if (Debug) {
            int ch, cm, cs, cf;
            CaptureToInts(cue, &ch, &cm, &cs, &cf);
            if (VtrCueTo(ch, cm, cs, cf, VideoFieldDominance) != 0)
                return Abandon(quiet, VTR_CAPTURE_CUE_FAILED);
        } else {
            VtrPreroll();
            if (!VtrAwaitStatus(VTR_CUEUP_COMPLETE, 1, 1))
                return Abandon(quiet, VTR_CAPTURE_ABORTED);
        }
        CaptureShow(quiet, 451, 0, 0);
        if (CapturePenDown()) return Abandon(quiet, VTR_CAPTURE_ABORTED);
        if (VtrAudioCapture && !audioCued && VtrHooks.audioCaptureCued) {
            audioCued = true;
            VtrHooks.audioCaptureCued();
        }
        int ah, am, as, af;
        CaptureToInts(attemptIn + deck.playDelay - 9, &ah, &am, &as, &af);
        CaptureShow(quiet, 452, 0, 0);
        VtrRoll();
        if (!VtrAwaitStatus(VTR_PLAY, 1, 1)) return Abandon(quiet, VTR_CAPTURE_ABORTED);
        if (VtrFrameHooks.scissorVideo) VtrFrameHooks.scissorVideo(1);
        if (VtrCaptureCount != startCount) {
            if (VtrCaptureCount - startCount > FramesPerSecondNumeric.value) retry = 0;
            startCount = VtrCaptureCount;
        }
        const int sync = VtrSyncToTimeCode(ah, am, as, af);
        if (sync == 2) return Abandon(quiet, VTR_CAPTURE_ABORTED);
        if (sync == 1) {
            if (Debug) std::printf("Error Waiting for %d:%d:%d:%d in InputCLip\n", ah, am, as, af);
            VideoOutput(0);
            VideoSetInFormat(VideoInputFormat);
            VideoOutput(1);
            ++retry;
            continue;
        }
        // The nine frames before the edit point and the tenth pass on the screen only. A sync
        // reached late (a short preroll, where the deck is seen only once it has rolled past the
        // sync point) leaves an odd number of frames to wait: the wait ends on the tenth, not a
        // frame past it, or every frame comes one late.
        while (VtrNotInSync(10)) {
            VideoGrabFrame();
            if (VtrNotInSync(10)) VideoFrameCountGet(1);
            VtrDisplayNextTimeCode();
        }
        // No pause in place of this message when quiet: the first frame is due at the next
        // retrace.
        if (!quiet || VideoDebug) MessageDisplay(stopMode == 1 ? 458 : 453);
        VtrEditActive = 1;
        VideoDroppedFrame = 0;
        // The first frame is due where the sync puts it, not a retrace after the wait ended:
        // a wait that woke late (a loaded machine) has let the deck roll on, and counted from
        // then every frame would be the tape's next one, none of them seen late.
        const unsigned first = VtrSyncStamp + 11;
        if (VtrHooks.audioCaptureHold) VtrHooks.audioCaptureHold(0);
        for (;;) {
            // Each frame is read at the retrace at which it is due (or, when late, at once), once
            // the live video holds the frame that retrace brought.
            VideoGrabFrameAt(first + unsigned(VtrCaptureCount - startCount));
            const unsigned r = VideoFrameCountGet(0);
            while (RingReady[slot].load(std::memory_order_acquire)) {
                CheckTaskAlive();
                if (CapturePenDown()) {
                    if (!quiet && stopMode == 1) {
                        retry = retries;
                        penEnded = true;
                        break;
                    }
                    return Abandon(quiet, VTR_CAPTURE_ABORTED);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (retry >= retries) break;
            CheckTaskAlive();
            const unsigned n = VideoFrameCountGet(0);
            VtrFrameHooks.readArea(x, y, xx, yy, FrameBuffers[slot]);
            if (CapturePenDown()) {
                if (!quiet && stopMode == 1) {
                    retry = retries; // the frame just read is not kept
                    penEnded = true;
                    break;
                }
                return Abandon(quiet, VTR_CAPTURE_ABORTED);
            }
            const unsigned due = first + unsigned(VtrCaptureCount - startCount);
            if (due < n) {
                // Late: the read began after the retrace at which this frame was due. The
                // sound pauses at the last picture kept while the deck is cued again.
                if (VtrHooks.audioCaptureHold) VtrHooks.audioCaptureHold(2);
                if (!quiet || VideoDebug) MessageDisplay(459, VtrCaptureCount + 1, retry + 1);
                VideoOutput(0);
                VideoSetInFormat(VideoInputFormat);
                VideoOutput(1);
                if (!quiet || VideoDebug) CaptureNap(80);
                attemptIn += std::max(0, VtrCaptureCount - startCount);
                int nh, nm, ns, nf;
                CaptureToInts(attemptIn, &nh, &nm, &ns, &nf);
                Log("%d : Dropped %d,  Count = %d instead of %d,  start = %d :%d, at "
                    "%02d:%02d:%02d:%02d\n",
                    retry, VtrCaptureCount, int(n), int(due), int(first), int(r), nh, nm, ns, nf);
                if (retry < retries - 1) {
                    VtrEditActive = 0;
                    VtrHours = VtrMinutes = VtrSeconds = VtrFrames = -1;
                    if (CapturePenDown() && !(!quiet && stopMode == 1))
                        return Abandon(quiet, VTR_CAPTURE_ABORTED);
                    break;
                }
                if (quiet) return Abandon(true, VTR_CAPTURE_DROPPED);
                const int frameNumber = VtrCaptureCount + 1;
                VtrError();
                Error(206, frameNumber);
            }
            // The picture's own timecode, where it came with one, is the frame's place.
            const int code = VtrFrameHooks.areaCode ? VtrFrameHooks.areaCode() : -1;
            if (!FrameInPlace(code, in + VtrCaptureCount, previousCode, VtrCaptureCount + 1))
                return NotInPlace(quiet != 0, code, in + VtrCaptureCount, previousCode);
            previousCode = code;
            RingReady[slot].store(1, std::memory_order_release);
            slot = (slot + 1) % RingSize;
            VtrDisplayNextTimeCode();
            if (++VtrCaptureCount >= InputDuration) {
                retry = retries;
                outcome = ATTEMPT_DONE;
                break;
            }
        }
        ++retry;
    }
    // The attempts ran out without the frames: every sync failed (never "finished" over frames
    // that were not captured).
    if (outcome != ATTEMPT_DONE && !penEnded) return NeverSynced(quiet != 0, in, retries);
    if (VtrHooks.audioCaptureHold) VtrHooks.audioCaptureHold(1);
    // Every frame grabbed is written before the capture says it has finished: the reels kept
    // as it tells hold the clip with all the frames it names.
    while (VtrInputWritten.load(std::memory_order_acquire) < VtrCaptureCount &&
           MpIsTaskRunning(VtrInputTask)) {
        CheckTaskAlive();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CheckTaskAlive();
    CaptureShow(quiet, 454, 0, 0);
    VtrEditActive = 0;
    if (VtrFrameHooks.scissorVideo) VtrFrameHooks.scissorVideo(0);
    for (int i = 0; i < postRoll && !CapturePenDown(); ++i)
        VideoGrabFrame();
    VtrPause();
    VtrHours = VtrMinutes = VtrSeconds = VtrFrames = -1;
    if (!quiet && stopMode == 1) {
        // Stopped by the pen: the task writes what was grabbed, the rest is released.
        InputDuration = VtrCaptureCount;
        TrimClip(clip, VtrCaptureCount);
        // The page shows the out point the capture stopped at, not the one it was given.
        VtrGroupSetFrames(VtrRecOut, in + VtrCaptureCount);
        if (VtrHooks.update)
            for (NumericTcStruct& field : VtrRecOut.f)
                VtrHooks.update(&field);
        VtrRecAmendDurNC(-1);
    }
    // The task ends once it has written every frame grabbed: it stops only where it waits for
    // a frame that is not there.
    InputClipSprocExit = 1;
    for (int i = 0; i < 10000 && !VtrInputTaskIdle; ++i) {
        CheckTaskAlive();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CheckTaskAlive();
    VtrEditInProgress = VTR_EDIT_NONE;
    if (!VtrInputTaskIdle) {
        VtrEditInProgress = VTR_EDIT_CAPTURE;
        VtrEditAbort();
    }
    InputClipSprocExit = 1;
    VtrWaitInputTask();
    if (VtrHooks.audioCaptureEnd) VtrHooks.audioCaptureEnd(clip);
    CaptureClipDone();
    CaptureForCaller = false;
    // The reels were kept as the capture said it had finished, before a pen stop gave back the
    // frames it did not reach: kept again as they stand, so that a restart neither brings those
    // frames back in the clip nor holds them from the next work.
    if (ClipHooks.keepDesktop && ErrorIsMainThread()) ClipHooks.keepDesktop();
    short reel, pos;
    if (ReelFindClip(clip, &reel, &pos)) ReelCenterClip(reel, pos, 0);
    if (!quiet) ClipPlayResultEnable = 1;
    VtrPenPlain();
    VtrLocationProcess(0);
    VtrCaptureStatus = VTR_CAPTURE_DONE;
    (void)stopMode;
    return clip;
}

// Captures through board 0 only: the other boards' paths come with their modules.
template <class Capture>
void OnBoard0(Capture capture) {
    if (VideoDevice == VIDEO_BOARD_0)
        capture();
    else if (VideoDevice == VIDEO_BOARD_1 || VideoDevice == VIDEO_BOARD_2)
        std::printf("VTR        : capture through the %s board is not available\n",
                    VideoBoardWords[VideoDevice]);
    RestoreFlushInterval();
}

// Board 1 captures only through the recorder driven as a VTR.
bool OnBoard1Recorder() {
    if (VideoDevice != VIDEO_BOARD_1) return false;
    if (VtrProtocol != VTR_PROTOCOL_RECORDER)
        std::fprintf(stderr, "this VTR protocol is not supported\n");
    return true;
}

ClipRecord* VtrCapture(int h, int m, int s, int f, int duration, int allocate) {
    if (CaptureDeck() == VtrNullIndex) Error(223);
    if (VideoDevice == VIDEO_BOARD_2) return ImpactCaptureQuietly(h, m, s, f, duration, allocate);
    if (OnBoard1Recorder())
        return VtrProtocol == VTR_PROTOCOL_RECORDER
                   ? VtrWsdCapture(h, m, s, f, duration, 1, allocate)
                   : nullptr;
    ClipRecord* clip = nullptr;
    OnBoard0([&] { clip = InputCLip(h, m, s, f, duration, allocate, 1); });
    return clip;
}

void VtrRecordByMode() {
    if (VtrRecStartOn == 2 || VtrRecStopOn == 2 || VtrRecStartOn < 0 || VtrRecStartOn > 2 ||
        VtrRecStopOn < 0 || VtrRecStopOn > 3)
        Error(VTR_ERROR_MODES);
    const int ih = VtrRecIn.hours().value, im = VtrRecIn.minutes().value,
              is = VtrRecIn.seconds().value, ifr = VtrRecIn.frames().value;
    if (VtrRecStartOn == 1) {
        if (VtrRecStopOn == 0) VtrCaptureFromPenToOut();
        if (VtrRecStopOn == 1) VtrCaptureFromPenToPen();
        if (VtrRecStopOn == 3) VtrCaptureFromPenForFrames();
        return;
    }
    if (VtrRecStopOn == 1) {
        InputCLip(ih, im, is, ifr, getNbFreeFrames(), 1, 0);
        return;
    }
    const int duration =
        VtrTimeCodeDuration(ih, im, is, ifr, VtrRecOut.hours().value, VtrRecOut.minutes().value,
                            VtrRecOut.seconds().value, VtrRecOut.frames().value);
    InputCLip(ih, im, is, ifr, duration, 1, 0);
}

namespace {

// The page's capture on the board configured.
void CaptureOnTheBoard() {
    if (VideoDevice == VIDEO_BOARD_2) return ImpactVtrInputEdit();
    if (OnBoard1Recorder()) {
        if (VtrProtocol == VTR_PROTOCOL_RECORDER) {
            // The recorder records the range between the points: a start or stop by the pen is
            // not offered through it, and is refused rather than replaced by the range unsaid.
            if (VtrRecStartOn != 0 || (VtrRecStopOn != 0 && VtrRecStopOn != 3))
                Error(VTR_ERROR_MODES);
            const ClipRecord* clip = VtrWsdCapture(
                VtrRecIn.hours().value, VtrRecIn.minutes().value, VtrRecIn.seconds().value,
                VtrRecIn.frames().value,
                VtrTimeCodeDuration(VtrRecIn.hours().value, VtrRecIn.minutes().value,
                                    VtrRecIn.seconds().value, VtrRecIn.frames().value,
                                    VtrRecOut.hours().value, VtrRecOut.minutes().value,
                                    VtrRecOut.seconds().value, VtrRecOut.frames().value),
                0);
            // The message line ends the job as it does a capture from a deck, not on the last
            // transfer's progress text.
            if (clip) MessageDisplay(456, clip->Frames, VtrRecorderHost());
        }
        return RestoreFlushInterval();
    }
    OnBoard0([] {
        // The press on Capture is let go first, as on the other boards: a capture takes a press
        // during it for a stop, and a click held a little longer than the page's first look at
        // the pen would end it before the deck had rolled.
        if (VtrHooks.waitPenUp) VtrHooks.waitPenUp();
        VtrRecordByMode();
        InputClipSprocExit = 1;
    });
}

} // namespace

void VtrInputEdit() {
    CaptureOnTheBoard();
    // The title's count of frames available loses the clip's: nothing else on the page redraws
    // it once a capture has ended without an error.
    MenuUpdateItemNamed("ProgramTitle");
}
