// Step-and-grab capture through the packet recorder on board 0: the deck's range is recorded
// onto the recorder's usable frames a chunk at a time, the recording started on the microsecond
// clock at the deck's start point, then the recorder is stepped through the chunk and each frame
// grabbed from the live-video area, which shows the recorder's output. The frames reach the
// clip through the ring and the "Input Clip" task as in every board 0 capture.
#include "base/clock.h"
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "base/settings.h"
#include "clip/timecode.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "tasks/mp.h"
#include "video/ddr.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrcaptureint.h"
#include "video/vtrtimecode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace vtrcapture;

int VtrGetStartClockCount(int h, int m, int s, int f) {
    for (int i = 0; i < 4; ++i)
        VideoGrabFrameAt(VideoFrameCountGet(0) + 1);
    VtrLocationRequest(0);
    const int distance = TCIntsToFrames(h, m, s, f, VtrFCM) - DeckFrames();
    if (distance <= 0 || distance > VtrPreRollNumeric.value) Error(207);
    const int ticks = int(float(distance) * ClockTicksPerFrame);
    if (Debug) std::printf("pyrel: vtr debug  %d %d\n", ticks, distance);
    return ticks;
}

namespace {

void StepGrabRedrawFrame() {
    if (VtrHooks.update) VtrHooks.update(&DdrFrameNumeric);
}

// Every way out of the capture but its end: the interactive capture raises the pen's abort
// through VtrError, which keeps the frames written.
[[noreturn]] void StepGrabAbandon(int status) {
    VtrCaptureStatus = status;
    VtrEditAbort();
}

int StepGrabTo(int frames, int* h, int* m, int* s, int* f) {
    CaptureToInts(frames, h, m, s, f);
    return 0;
}

// The packet recorder answers a command it does not carry out as it answers one it has done,
// with an empty reply: only its position tells. A frame grabbed where the recorder did not
// move would be the frame before it again, so each move is checked before its grab; a recorder
// that does not say where it is leaves the position it gave last, and is refused the same way.
void StepGrabCheckAt(int frame) {
    int at = -1;
    DdrLocationRequest(&at);
    if (at == frame) return;
    const std::string why =
        "it stands at frame " + std::to_string(at) + " and not at " + std::to_string(frame);
    Error(221, DdrGetName(), why.c_str());
}

// The chunk on the recorder from frame on, count frames, stepped out one at a time into the
// ring from slot on. 1 when the pen ended it.
int StepGrabFrames(int frame, int count, unsigned* slot) {
    MessageDisplay(492);
    // The recorder plays its disk, at the frame before the first so that each frame is one
    // step forward.
    DdrVideoReference(1);
    DdrVideoInput(0);
    DdrGoTo(frame);
    DdrFrameNumeric.value = frame;
    StepGrabRedrawFrame();
    StepGrabCheckAt(frame);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            DdrStepForward();
            ++DdrFrameNumeric.value;
            StepGrabRedrawFrame();
            StepGrabCheckAt(DdrFrameNumeric.value);
        }
        MessageDisplay(455, count, i + 1);
        // The recorder's output has the stepped frame once it has answered: the next retrace's
        // live picture holds it.
        VideoGrabFrameAt(VideoFrameCountGet(0) + 1);
        while (RingSlotBusy(*slot)) {
            CheckTaskAlive();
            if (CapturePenDown()) return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        VtrFrameHooks.readArea(VideoBufferX, VideoBufferY, VideoBufferXX, VideoBufferYY,
                               FrameBuffers[*slot]);
        RingSlotFill(*slot);
        *slot = (*slot + 1) % RingSize;
        ++VtrCaptureCount;
        if (CapturePenDown()) return 1;
    }
    DdrFrameNumeric.value = frame;
    DdrGoTo(frame);
    StepGrabRedrawFrame();
    return 0;
}

} // namespace

void VtrInputEditA60() {
    const int in = VtrGroupFrames(VtrRecIn);
    const int duration = VtrGroupFrames(VtrRecOut) - in;
    if (duration < 0) Error(209);
    if (duration == 0) Error(210);
    if (getNbFreeFrames() < duration) Error(109);
    if (!DdrValid()) {
        std::printf("VTR        : no disk recorder to capture through\n");
        return;
    }
    VtrVolumeLock volumeLock;
    if (!VtrFrameHooks.readArea) {
        std::printf("VTR        : no frame path to capture through\n");
        return;
    }
    const int range = DdrRecordMax.value - DdrRecordMin.value;
    if (range <= 0) {
        std::printf("VTR        : the disk recorder's record range is empty\n");
        return;
    }
    InputDuration = duration;
    VtrEditCheckStatus(VTR_EDIT_RECORDER);
    VtrLocationProcess(2);
    VtrEditInProgress = VTR_EDIT_RECORDER;
    DdrFrameNumeric.value = DdrRecordMin.value;

    ClipRecord* clip = CaptureMakeClip(InputDuration);
    CaptureForCaller = false;
    StartInputTask(clip);
    if (!MpIsTaskRunning(VtrInputTask) && VtrInputTaskIdle) VtrEditAbort();
    DdrLoopOff();
    CaptureNap(10);

    const VtrRecord& deck = Vtr[CaptureDeck()];
    const DdrRecord* recorder = DdrCurrentRecord();
    const int recorderDelay = recorder ? int(recorder->delay) : 0;
    unsigned slot = 0;
    int done = 0;
    while (done < duration) {
        DdrFrameNumeric.value = DdrRecordMin.value;
        const int chunkStart = in + done;
        const int chunk = std::min(duration - done, range);
        int h, m, s, f;

        MessageDisplay(450);
        DdrGoTo(DdrFrameNumeric.value);
        StepGrabTo(chunkStart - deck.preroll, &h, &m, &s, &f);
        if (VtrCueTo(h, m, s, f, 0) != 0) StepGrabAbandon(VTR_CAPTURE_CUE_FAILED);
        // The recorder shows its input, the deck: the live picture is the tape's.
        DdrVideoInput(DdrGetVideoInputPort());
        if (!VtrAwaitStatus(VTR_STILL, 1, 1)) StepGrabAbandon(VTR_CAPTURE_CUE_FAILED);
        MessageDisplay(451);
        if (CapturePenDown()) StepGrabAbandon(VTR_CAPTURE_ABORTED);

        MessageDisplay(452);
        VtrRoll();
        DdrPreRecordFrames(chunk);
        StepGrabTo(chunkStart - 15, &h, &m, &s, &f);
        if (VtrWaitForTC(h, m, s, f)) StepGrabAbandon(VTR_CAPTURE_CUE_FAILED);

        // The recording starts when the deck's head is at the start point: the frame then on
        // the recorder's input is the chunk's first once the deck's and the recorder's delays
        // are allowed for.
        StepGrabTo(chunkStart + deck.playDelay + recorderDelay, &h, &m, &s, &f);
        const int ticks = VtrGetStartClockCount(h, m, s, f);
        UsecRead(1);
        while (UsecRead(0) < ticks) {
        }
        DdrPostRecordFrames();

        VtrEditActive = 1;
        MessageDisplay(453);
        VtrHours = VtrMinutes = VtrSeconds = VtrFrames = -1;
        VtrLocationRequest(0);
        StepGrabTo(chunkStart + chunk, &h, &m, &s, &f);
        if (VtrWaitForTC(h, m, s, f)) StepGrabAbandon(VTR_CAPTURE_CUE_FAILED);

        VtrEditActive = 0;
        VtrLocationRequest(0);
        MessageDisplay(454);
        StepGrabTo(chunkStart + chunk + VtrPostRollNumeric.value, &h, &m, &s, &f);
        VtrSyncToTimeCode(h, m, s, f);
        VtrPause();

        if (StepGrabFrames(DdrRecordMin.value, chunk, &slot)) StepGrabAbandon(VTR_CAPTURE_ABORTED);
        done += chunk;
    }

    int h, m, s, f;
    CaptureToInts(in, &h, &m, &s, &f);
    SetTimeCode(clip, h, m, s, f, VtrFCM);
    FinishInputTask(clip);
    DdrVideoInput(DdrGetVideoInputPort());
    VtrHours = VtrMinutes = VtrSeconds = VtrFrames = -1;
    VtrLocationProcess(0);
    VtrEditInProgress = VTR_EDIT_NONE;
    VtrCaptureStatus = VTR_CAPTURE_DONE;
}
