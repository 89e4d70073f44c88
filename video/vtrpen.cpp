// Captures the pen starts on board 0 while the deck plays: the operator presses when the picture
// reaches the wanted frame. They stop at the record-out timecode, after the page's frame count,
// or at a second press. No frame is retried: a frame read after the retrace at which it was due
// ends the capture with the frames before it, since the deck rolls on and a re-cue would not
// find the press again.
#include "base/error.h"
#include "base/message.h"
#include "clip/timecode.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "tasks/mp.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrcaptureint.h"
#include "video/vtrtimecode.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace vtrcapture;

namespace {

enum PenStop { PEN_STOP_OUT, PEN_STOP_COUNT, PEN_STOP_PEN };

// One retrace of live video; the live-video area read into ring buffer 0, which the input task
// does not write until its flag is set.
void PenRefreshAndDiscard() {
    VideoGrabFrameAt(VideoFrameCountGet(0) + 1);
    VtrFrameHooks.readArea(VideoBufferX, VideoBufferY, VideoBufferXX, VideoBufferYY,
                           FrameBuffers[0]);
}

// The deck's position after the next retrace, shown on the page: the retrace it was read at.
unsigned PenReadDeck() {
    const unsigned at = VideoFrameCountGet(1);
    VtrLocationRequest(0);
    RedrawTimeCode();
    return at;
}

// The capture ended: the input task writes what was grabbed, then stops; the reel shows the
// clip.
void PenFinish(ClipRecord* clip) {
    FinishInputTask(clip);
    VtrEditInProgress = VTR_EDIT_NONE;
    ClipPlayResultEnable = 1;
    VtrHours = VtrMinutes = VtrSeconds = VtrFrames = -1;
    VtrLocationProcess(0);
}

void PenCapture(PenStop stop) {
    const int kind = stop == PEN_STOP_OUT     ? VTR_EDIT_PEN_TO_OUT
                     : stop == PEN_STOP_COUNT ? VTR_EDIT_PEN_COUNT
                                              : VTR_EDIT_PEN_TO_PEN;
    VtrCaptureCount = 0;
    const int freeFrames = getNbFreeFrames();
    if (stop == PEN_STOP_COUNT) {
        InputDuration = VtrRecStopAfterNumeric.value;
        if (InputDuration <= 0 || InputDuration > freeFrames) Error(213);
    } else {
        // One frame stays free for the framestore's own use.
        InputDuration = freeFrames - 1;
        if (InputDuration <= 0) Error(213);
    }
    VtrVolumeLock volumeLock;
    if (!VtrFrameHooks.readArea) {
        std::printf("VTR        : no frame path to capture through\n");
        return;
    }
    VtrBusyCursor cursor;
    if (stop == PEN_STOP_PEN) {
        if (VtrHooks.pointerSuppressed) VtrHooks.pointerSuppressed();
    } else {
        VtrEditCheckStatus(kind);
    }
    VtrLocationProcess(2);
    VtrEditInProgress = kind;
    ClipRecord* clip = CaptureMakeClip(InputDuration);
    CaptureForCaller = false;
    if (stop == PEN_STOP_PEN) SetTimeCode(clip, 0, 0, 0, 0, VtrFCM);
    StartInputTask(clip);
    if (!MpIsTaskRunning(VtrInputTask) && VtrInputTaskIdle) VtrEditAbort();
    // Pen to pen records the sound beside the pictures: the audio side readies its recording
    // now and starts it with the first picture (below); an error's recovery ends it with the
    // frames kept.
    const bool sound = stop == PEN_STOP_PEN && VtrAudioCapture;
    if (sound && VtrHooks.audioCaptureStart) VtrHooks.audioCaptureStart();

    const int out = VtrGroupFrames(VtrRecOut);
    if (stop == PEN_STOP_OUT) {
        // The press that started the capture is let go first: the wait for the deck to play
        // ends at a press, and took the starting one, still held, for a stop.
        if (VtrHooks.waitPenUp) VtrHooks.waitPenUp();
        VtrRoll();
        if (!VtrAwaitStatus(VTR_PLAY, 1, 1)) VtrEditAbort();
    }
    if (VtrFrameHooks.scissorVideo) VtrFrameHooks.scissorVideo(1);
    MessageDisplay(457);

    // The press that started the capture is let go, then the start press is awaited, the
    // live picture and the deck's timecode going on meanwhile.
    while (CapturePenDown())
        PenRefreshAndDiscard();
    for (;;) {
        PenRefreshAndDiscard();
        VtrLocationRequest(0);
        RedrawTimeCode();
        if (stop == PEN_STOP_OUT && DeckFrames() >= out) {
            VtrError();
            Error(214);
        }
        if (CapturePenDown()) break;
    }
    MessageDisplay(stop == PEN_STOP_PEN ? 458 : 453);
    // The frame of the timecode read at the press plus 2 is the first kept: its picture is in
    // the live-video area play-delay frames after the deck's head reads it.
    const unsigned read = PenReadDeck();
    const int in = DeckFrames() + 2;
    if (stop == PEN_STOP_OUT) {
        VtrGroupSetFrames(VtrRecIn, in);
        if (VtrHooks.update)
            for (NumericTcStruct& field : VtrRecIn.f)
                VtrHooks.update(&field);
        // The clip holds every frame that was free: a range longer than that would run past
        // its end.
        if (out - in > InputDuration) {
            VtrError();
            Error(213);
        }
        InputDuration = out - in;
        if (InputDuration <= 0) {
            VtrError();
            Error(214);
        }
    }
    const int playDelay = Vtr[CaptureDeck()].playDelay;
    const unsigned first = read + unsigned(std::max(1, 4 + playDelay));
    while (VideoFrameCountGet(0) + 1 < first)
        PenRefreshAndDiscard();
    // The first picture is due at the next retrace: the take's first sound lies under it, but
    // for the recorder's own start delay, which the end hands on as the track's slip.
    if (sound && VtrHooks.audioCaptureHold) VtrHooks.audioCaptureHold(0);
    VideoDroppedFrame = 0;
    VtrEditActive = 1;

    bool released = !CapturePenDown();
    unsigned slot = 0;
    while (VtrCaptureCount < InputDuration) {
        const unsigned due = first + unsigned(VtrCaptureCount);
        VideoGrabFrameAt(due);
        bool full = false;
        while (RingSlotBusy(slot)) {
            full = true;
            CheckTaskAlive();
            if (released && CapturePenDown()) {
                if (stop != PEN_STOP_PEN) VtrEditAbort();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (full && RingSlotBusy(slot)) break; // pen to pen: a press while the ring is full
        CheckTaskAlive();
        const unsigned n = VideoFrameCountGet(0);
        VtrFrameHooks.readArea(VideoBufferX, VideoBufferY, VideoBufferXX, VideoBufferYY,
                               FrameBuffers[slot]);
        if (due < n) VideoDroppedFrame = 1;
        if (VideoDroppedFrame && !(stop == PEN_STOP_PEN && VideoDebug)) {
            // The frame read late is not the one due: the clip keeps those before it.
            const int kept = VtrCaptureCount;
            VtrError();
            Error(206, kept);
        }
        VideoDroppedFrame = 0;
        RingSlotFill(slot);
        slot = (slot + 1) % RingSize;
        ++VtrCaptureCount;
        VtrDisplayNextTimeCode();
        // Once the last frame is in, a press is no stop: the capture has all it was to have.
        const bool down = VtrCaptureCount < InputDuration && CapturePenDown();
        if (!down) {
            released = true;
        } else if (released) {
            // A second press, once the start press was let go: pen to pen ends there with the
            // frames grabbed, the others are cut short.
            if (stop != PEN_STOP_PEN) VtrEditAbort();
            break;
        }
    }
    VtrEditActive = 0;
    if (sound && VtrHooks.audioCaptureHold) VtrHooks.audioCaptureHold(1);
    if (VtrFrameHooks.scissorVideo) VtrFrameHooks.scissorVideo(0);
    if (stop == PEN_STOP_OUT)
        for (int i = 0; i < VtrPostRollNumeric.value && !CapturePenDown(); ++i) {
            VideoGrabFrame();
            VtrUpdateTimeCode(1);
        }
    if (stop != PEN_STOP_COUNT) VtrPause();
    if (stop == PEN_STOP_OUT) {
        TrimClip(clip, InputDuration);
        int h, m, s, f;
        CaptureToInts(in, &h, &m, &s, &f);
        SetTimeCode(clip, h, m, s, f, VtrFCM);
        VtrRecAmendDurNC(-1);
    } else if (stop == PEN_STOP_PEN) {
        InputDuration = VtrCaptureCount;
        TrimClip(clip, VtrCaptureCount);
    }
    PenFinish(clip);
    if (sound && VtrHooks.audioCaptureEnd) VtrHooks.audioCaptureEnd(clip);
    // Said once the clip is what it will be.
    MessageDisplay(454);
}

} // namespace

void VtrCaptureFromPenToOut() {
    PenCapture(PEN_STOP_OUT);
}

void VtrCaptureFromPenForFrames() {
    PenCapture(PEN_STOP_COUNT);
}

void VtrCaptureFromPenToPen() {
    PenCapture(PEN_STOP_PEN);
}

int VtrWaitForTC(int h, int m, int s, int f) {
    const int target = TCIntsToFrames(h, m, s, f, VtrFCM);
    for (;;) {
        VtrLocationRequest(1);
        if (DeckFrames() >= target) return 0;
        VideoGrabFrame();
        RedrawTimeCode();
        if (CapturePenDown()) return 1;
        // Paced by the frame clock: one location request a frame.
        VideoFrameCountGet(1);
    }
}
