// Board 2's capture and print in passes around the video engine's subsystems.
#include "video/vtrimpact.h"

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "base/videostandard.h"
#include "clip/cliphooks.h"
#include "clip/timecode.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "video/engineio.h"
#include "video/enginepipe.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrcaptureint.h"
#include "video/vtrstatus.h"
#include "video/vtrtimecode.h"

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

int ImpactCurrentOperation = ImpactInputClip;
int ImpactReferenceTimeCode[4] = {0, 0, 0, 0};
int NewUpdateFlag = 0;

namespace {
void PassSecond() {
    timespec t{1, 0};
    while (nanosleep(&t, &t) != 0) {
    }
}

int lastImpactReference = 0;

int ImpactReferenceFrames() {
    return TCIntsToFrames(ImpactReferenceTimeCode[0], ImpactReferenceTimeCode[1],
                          ImpactReferenceTimeCode[2], ImpactReferenceTimeCode[3], VtrFCM);
}

void SetImpactReference(int frames) {
    TCFramesToInts(frames, &ImpactReferenceTimeCode[0], &ImpactReferenceTimeCode[1],
                   &ImpactReferenceTimeCode[2], &ImpactReferenceTimeCode[3], VtrFCM);
}

void RedrawDeckItem(const void* value) {
    if (VtrHooks.update) VtrHooks.update(value);
}

void ShowPassTimeCode(int frames, bool all) {
    int h, m, s, f;
    TCFramesToInts(ImpactReferenceFrames() + frames, &h, &m, &s, &f, VtrFCM);
    if (all || NewUpdateFlag || h != VtrHours) {
        VtrHours = h;
        RedrawDeckItem(&VtrHours);
    }
    if (all || NewUpdateFlag || m != VtrMinutes) {
        VtrMinutes = m;
        RedrawDeckItem(&VtrMinutes);
    }
    if (all || NewUpdateFlag || s != VtrSeconds) {
        VtrSeconds = s;
        RedrawDeckItem(&VtrSeconds);
    }
    if (all || NewUpdateFlag) {
        VtrFrames = f;
        RedrawDeckItem(&VtrFrames);
    }
}

void PassProgressShown(int frames) {
    ImpactVtrLocationSecondsMenuUpdate(frames);
}

void ImpactInputStopped() {
    VtrEditActive = 0;
    RedrawDeckItem(&VtrHours);
    RedrawDeckItem(&VtrMinutes);
    RedrawDeckItem(&VtrSeconds);
    RedrawDeckItem(&VtrFrames);
    VtrPause();
}

int PassRetries() {
    return VtrOutputRetryNumeric.value > 0 ? VtrOutputRetryNumeric.value : 1;
}

// The clip of a capture that cannot finish goes, then the deck leaves the edit and 205 is raised.
[[noreturn]] void ImpactCaptureFails(ClipRecord* clip) {
    ImpactVideoCaptureSubSystemDestroy();
    short reel, pos;
    if (clip && ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
    VtrEditAbort();
}

// The capture's frames before the pass, and the code of the pass's frame before the one checked.
int passDone = 0;
int passPrevious = -1;
// The pass's frames that came with a timecode and were found at their place.
std::atomic<int> passChecked{0};

// The first frame of a capture refused as out of place: the capture's frame (from 1), the code
// it came with, its place and the code of the frame before it. Written by the engine's video
// thread before made is set; read once the pass has ended.
struct Refusal {
    std::atomic<bool> made{false};
    int frame = 0, code = -1, place = 0, previous = -1;
} refusal;

// The timecode of a raw frame of the board's input, -1 when not known.
int RawFrameTimeCode(const void* frame) {
    return ImpactFrameCode
               ? ImpactFrameCode(frame, 720, VideoStandard == VIDEO_STANDARD_NTSC ? 486 : 576)
               : -1;
}

// The pass's first frame as the early test read it, so that the check reads it once.
struct FirstLook {
    const void* frame = nullptr;
    int code = -1;
} firstLook;

// Each frame of a pass at its place on the tape, as board 0's capture checks it.
bool ImpactFrameInPlace(int delivered, const void* frame) {
    const int code =
        delivered == 0 && frame == firstLook.frame ? firstLook.code : RawFrameTimeCode(frame);
    firstLook = {};
    const int place = ImpactReferenceFrames() + delivered;
    const bool in = vtrcapture::FrameInPlace(code, place, passPrevious, passDone + delivered + 1);
    if (!in && !refusal.made.load(std::memory_order_acquire)) {
        refusal.frame = passDone + delivered + 1;
        refusal.code = code;
        refusal.place = place;
        refusal.previous = passPrevious;
        refusal.made.store(true, std::memory_order_release);
    }
    if (in && code >= 0) passChecked.fetch_add(1, std::memory_order_relaxed);
    passPrevious = code;
    return in;
}

// The count on the tape of a timecode packed as VtrTimeCodeLabel packs it.
int LabelCount(int label) {
    return TCIntsToFrames(label >> 24 & 0xff, label >> 16 & 0xff, label >> 8 & 0xff, label & 0xff,
                          VtrFCM);
}

// The pass's first frame, by the timecode it came with, one of the few before the pass's first:
// the sync followed a deck's answer that came late and took a frame early. The frame goes, and
// the next is the pass's first.
bool ImpactFrameEarly(const void* frame) {
    const int code = RawFrameTimeCode(frame);
    firstLook = {frame, code};
    if (code < 0) return false;
    const int place = ImpactReferenceFrames(), at = LabelCount(code);
    if (at >= place || at < place - 3) return false;
    Log("VTR        : the pass's first frame came with %d frame(s) before its place: the next "
        "taken\n",
        place - at);
    return true;
}

// The capture is a caller's (EDL capture, tape archives): a capture that ends early leaves no
// clip, as the caller cannot tell a partial clip from a whole one.
bool impactForCaller = false;

// The post-process of the first frames raw frames of a capture of duration: 0, or -1 when it
// failed.
int ImpactPostProcess(int duration, int frames, int rawSize) {
    struct timeval t0, t1;
    gettimeofday(&t0, nullptr);
    int post = ImpactVideoCapturePostProcessSubSystemCreate(duration, rawSize, frames);
    if (post == 0) post = ImpactVideoCapturePostProcessSubSystemStart();
    if (post == 0) post = ImpactVideoCapturePostProcessSubSystemWait();
    ImpactVideoCapturePostProcessSubSystemDestroy();
    gettimeofday(&t1, nullptr);
    if (Debug) {
        const double seconds =
            double(t1.tv_sec - t0.tv_sec) + double(t1.tv_usec - t0.tv_usec) / 1e6;
        std::fprintf(stderr, "Input clip postprocessing rate = %.1f fps.\n",
                     seconds > 0 ? frames / seconds : 0.0);
    }
    return post != 0 ? -1 : 0;
}

// A frame came with another place's timecode: a frame of the tape was lost or came twice on the
// way, or the deck is not where it said. The capture ends there in its numbered error, as board
// 0's does, with the frames before it kept: turned into the clip's frames, the rest given back
// (none for a caller's capture).
[[noreturn]] void ImpactCaptureNotInPlace(ClipRecord* clip, int duration, int kept, int rawSize,
                                          int h, int m, int s, int f) {
    ImpactVideoCaptureSubSystemDestroy();
    short reel, pos;
    const bool onReel = clip && ReelFindClip(clip, &reel, &pos);
    if (impactForCaller || rawSize < 0) kept = 0;
    // The raw frames lie where a capture of the whole duration put them: the frames are
    // converted before the clip lets the others go.
    if (onReel && kept > 0 && ImpactPostProcess(duration, kept, rawSize) != 0) kept = 0;
    if (onReel && kept > 0) {
        vtrcapture::TrimClip(clip, kept);
        SetTimeCode(clip, h, m, s, f, VtrFCM);
        ReelCenterClip(reel, pos, 0);
    } else if (onReel) {
        ClipDelete(reel, pos);
    }
    // The reels were kept with the clip as it was made: kept again as they stand, so that a
    // restart neither brings back the frames given back nor holds them.
    if (onReel && ClipHooks.keepDesktop && ErrorIsMainThread()) ClipHooks.keepDesktop();
    Log("VTR        : capture ended early, %d frames kept\n", kept);
    VtrError();
    Error(215, refusal.frame, vtrcapture::LabelText(refusal.code).c_str(),
          vtrcapture::TimeCodeText(refusal.place).c_str(),
          vtrcapture::NotInPlaceWhy(refusal.code, refusal.previous), kept);
}

// The check on the board's input for as long as a capture runs, whichever way it ends.
struct ImpactPlaceCheck {
    ImpactPlaceCheck() {
        ImpactVideoInputCheck = ImpactFrameInPlace;
        ImpactVideoInputEarly = ImpactFrameEarly;
    }
    ~ImpactPlaceCheck() {
        ImpactVideoInputCheck = nullptr;
        ImpactVideoInputEarly = nullptr;
    }
    ImpactPlaceCheck(const ImpactPlaceCheck&) = delete;
    ImpactPlaceCheck& operator=(const ImpactPlaceCheck&) = delete;
};

// One capture pass: the frames it completed, or -1 when it failed.
int ImpactCapturePass(int duration, int done, int in, int* rawSize) {
    passDone = done;
    passPrevious = -1;
    passChecked = 0;
    firstLook = {};
    const int r =
        ImpactVideoCaptureSubSystemCreate(duration, duration - done, done, ImpactVtrReference);
    if (r < 0) return -1;
    if (*rawSize < 0)
        *rawSize = r;
    else if (r != *rawSize) {
        // The board's frame size changed under the capture: the raw frames already on disk no
        // longer line up with the places of the new ones.
        Log("VTR        : the raw frame size changed from %d to %d between passes\n", *rawSize, r);
        return -1;
    }
    SetImpactReference(in + done);
    VtrResetInOut();
    VtrSetIn(ImpactReferenceTimeCode[0], ImpactReferenceTimeCode[1], ImpactReferenceTimeCode[2],
             ImpactReferenceTimeCode[3], VideoFieldDominance);
    MessageDisplay(450);
    VtrPreroll();
    if (!VtrAwaitStatus(VTR_CUEUP_COMPLETE, 1, 1)) return -1;
    MessageDisplay(451);
    VtrPlay();
    MessageDisplay(453);
    VtrEditActive = 1;
    if (ImpactVideoCaptureSubSystemStart() != 0) return -1;
    return ImpactVideoCaptureSubSystemWait(ImpactInputStopped);
}
} // namespace

void (*ImpactPassPause)() = PassSecond;
int (*ImpactFrameCode)(const void*, int, int) = nullptr;

int ImpactVtrReference() {
    if (VtrCurrent < 0 || !Vtr[VtrCurrent].driver || !Vtr[VtrCurrent].driver->LocationRequest)
        return lastImpactReference;
    VtrDriver* d = Vtr[VtrCurrent].driver;
    int h = 0, m = 0, s = 0, f = 0, field = 0;
    uint32_t status = 0;
    if (d->LocationRequest(d, &h, &m, &s, &f, &field, &status, 0) != 0) {
        std::fprintf(stderr, "(%s:%d) Impact VTR %s failed\n", __FILE__, __LINE__,
                     "LocationRequest");
        // No position was read: none is made up (the last answer, standing, would have the
        // pass wait on it for ever, or take a frame at a place the deck may not be).
        return IMPACT_FRAME_REF_NONE;
    }
    if (ImpactCurrentOperation != ImpactInputClip && ImpactCurrentOperation != ImpactOutputClip)
        ErrorUnixFatal("assertion failed: %s", "ImpactCurrentOperation");
    const VtrRecord& deck = Vtr[VtrCurrent];
    const int delay = ImpactCurrentOperation == ImpactInputClip ? deck.playDelay : deck.recordDelay;
    lastImpactReference = TCIntsToFrames(h, m, s, f, VtrFCM) - ImpactReferenceFrames() - delay;
    return lastImpactReference;
}

void ImpactVtrLocationMenuUpdate(int frames) {
    ShowPassTimeCode(frames, true);
    NewUpdateFlag = 1;
}

void ImpactVtrLocationSecondsMenuUpdate(int frames) {
    ShowPassTimeCode(frames, false);
    NewUpdateFlag = 0;
}

ClipRecord* ImpactInputClipRun(int h, int m, int s, int f, int duration, int allocate) {
    if (duration < 0) Error(209);
    if (duration == 0) Error(210);
    if (allocate && getNbFreeFrames() < duration) Error(109);
    VtrVolumeLock volumeLock;
    ImpactCurrentOperation = ImpactInputClip;
    NewUpdateFlag = 1;
    VideoOutput(0);
    (void)ImpactUserInterrupt(); // a press from before the capture does not end it
    VtrEditCheckStatus(VTR_EDIT_BOARD2_CAPTURE);
    VtrLocationProcess(2);
    VtrEditInProgress = VTR_EDIT_BOARD2_CAPTURE;
    VtrPause();
    VtrEditVideo(0);
    ClipRecord* clip;
    if (allocate) {
        clip = vtrcapture::CaptureNewClip();
        for (int i = 0; i < duration; ++i) {
            ClipAllocateFrames(clip, 1);
            ClipFramePtr->No = allocFreeFrame();
        }
    } else {
        clip = DestinationClipPtr;
        if (!clip || clip->Frames != duration)
            ErrorUnixFatal("assertion failed: %s", "DestinationClipPtr->Frames == Duration");
    }
    DestinationClipPtr = clip; // the engine's sinks write into the destination clip
    const int in = TCIntsToFrames(h, m, s, f, VtrFCM);
    ImpactPassProgress = PassProgressShown;
    int done = 0, pass = 0, failures = 0, rawSize = -1, checked = 0;
    bool failed = false, notInPlace = false;
    refusal.made = false;
    std::optional<ImpactPlaceCheck> placeCheck(std::in_place);
    try {
        while (done < duration) {
            if (pass > 0) {
                MessageDisplay(459, done + 1, pass);
                ImpactPassPause();
            }
            MessageDisplay(460);
            const int frames = ImpactCapturePass(duration, done, in, &rawSize);
            if (frames < 0) {
                failed = true;
                break;
            }
            ImpactVtrLocationMenuUpdate(frames);
            checked += std::min(passChecked.load(), frames);
            if (refusal.made.load(std::memory_order_acquire)) {
                // The frames the pass wrote before the one refused are the tape's, in order.
                const int written = std::max(0, std::min(frames, refusal.frame - 1 - done));
                if (written > 0 || ++failures >= PassRetries()) {
                    // Once a pass has synced, a frame out of place is one lost or doubled on the
                    // way: the capture ends there. So it does when no sync is found at all.
                    done += written;
                    notInPlace = true;
                    break;
                }
                // The pass's very first frame was another place's: the pass missed its sync (a
                // deck's answer late on a loaded machine). Nothing of it is kept, and the next
                // pass syncs again on the same frame.
                Log("VTR        : pass %d missed the sync at frame %d, syncing again\n", pass + 1,
                    done + 1);
                ImpactVideoCaptureSubSystemDestroy();
                refusal.made = false;
                ++pass;
                continue;
            }
            if (ImpactVideoCaptureSubSystemAssessCompletionStatus() != 0 || frames == 0) {
                if (++failures >= PassRetries()) {
                    std::printf("InputClip: too many retries\n");
                    failed = true;
                    break;
                }
            }
            ImpactVideoCaptureSubSystemDestroy();
            done += frames;
            ++pass;
        }
    } catch (const ErrorJump&) {
        // A deck command that raised in the middle of a pass: the engine's threads are stopped
        // before the error goes on (they would wait on the deck for ever, and the next pass
        // would build its engine over theirs), and the clip of frames not captured goes.
        ImpactPassProgress = nullptr;
        ImpactVideoCaptureSubSystemDestroy();
        short reel, pos;
        if (ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
        throw;
    }
    ImpactPassProgress = nullptr;
    placeCheck.reset();
    if (notInPlace) ImpactCaptureNotInPlace(clip, duration, done, rawSize, h, m, s, f);
    if (failed) ImpactCaptureFails(clip);

    if (ImpactPostProcess(duration, duration, rawSize) != 0) ImpactCaptureFails(clip);
    if (ImpactFrameCode)
        Log("VTR        : %d of %d frames came with their tape timecode, each at its place\n",
            checked, duration);
    VtrEditInProgress = VTR_EDIT_NONE;
    SetTimeCode(clip, h, m, s, f, VtrFCM);
    short reel, pos;
    if (ReelFindClip(clip, &reel, &pos)) ReelCenterClip(reel, pos, 0);
    VtrCaptureStatus = VTR_CAPTURE_DONE;
    return clip;
}

ClipRecord* ImpactCaptureQuietly(int h, int m, int s, int f, int duration, int allocate) {
    // The callers (EDL capture, tape archives) look at the status, not at a raise.
    struct ForCaller {
        ForCaller() { impactForCaller = true; }
        ~ForCaller() { impactForCaller = false; }
    } forCaller;
    try {
        return ImpactInputClipRun(h, m, s, f, duration, allocate);
    } catch (const ErrorJump& e) {
        Log("VTR        : board 2 capture ended by error %d\n", e.number);
        VtrCaptureStatus = e.number == 215 ? VTR_CAPTURE_DROPPED : VTR_CAPTURE_ABORTED;
        return nullptr;
    }
}

namespace {
// One print pass: the frames it completed, or -1 when it failed.
int ImpactPrintPass(int duration, int done, int in, int out) {
    ImpactVideoPlaybackSubSystemCreate(duration, duration - done, done, ImpactVtrReference);
    SetImpactReference(in + done);
    VtrResetInOut();
    VtrAuto(1);
    VtrSetIn(ImpactReferenceTimeCode[0], ImpactReferenceTimeCode[1], ImpactReferenceTimeCode[2],
             ImpactReferenceTimeCode[3], VideoFieldDominance);
    int oh, om, os, of;
    TCFramesToInts(out, &oh, &om, &os, &of, VtrFCM);
    VtrSetOut(oh, om, os, of, VideoFieldDominance);
    VtrEditVideo(1);
    MessageDisplay(463);
    VtrPreroll();
    if (!VtrAwaitStatus(VTR_CUEUP_COMPLETE, 1, 1)) return -1;
    MessageDisplay(464);
    if (ImpactVideoPlaybackSubSystemPrerollWait() != 0) return -1;
    VtrAutoEdit();
    if (!VtrAwaitStatus(VTR_PLAY, 1, 0)) return -1;
    VtrEditActive = 1;
    if (ImpactVideoPlaybackSubSystemStart() != 0) return -1;
    MessageDisplay(466);
    const int frames = ImpactVideoPlaybackSubSystemWait();
    VtrEditActive = 0;
    ImpactVtrLocationMenuUpdate(frames < 0 ? 0 : frames);
    VtrEditOff();
    VtrStop();
    VtrPause();
    return frames;
}
} // namespace

int ImpactOutputClipRun(int ih, int im, int is, int ifr, int oh, int om, int os, int ofr) {
    const int in = TCIntsToFrames(ih, im, is, ifr, VtrFCM),
              out = TCIntsToFrames(oh, om, os, ofr, VtrFCM);
    const int duration = out - in;
    if (duration < 0) Error(209);
    if (duration == 0) Error(210);
    if (!FrontClipPtr || duration > FrontClipPtr->Frames) Error(216);
    VtrVolumeLock volumeLock;
    ImpactCurrentOperation = ImpactOutputClip;
    NewUpdateFlag = 1;
    (void)ImpactUserInterrupt();
    VtrEditCheckStatus(VTR_EDIT_BOARD2_PRINT);
    VtrLocationProcess(2);
    VtrEditInProgress = VTR_EDIT_BOARD2_PRINT;
    ImpactPassProgress = PassProgressShown;
    int done = 0, pass = 0, failures = 0;
    bool failed = false;
    try {
        while (done < duration) {
            if (pass > 0) {
                MessageDisplay(471, done + 1, pass);
                ImpactPassPause();
            }
            MessageDisplay(461);
            const int frames = ImpactPrintPass(duration, done, in, out);
            if (frames < 0) {
                failed = true;
                break;
            }
            if (ImpactVideoPlaybackSubSystemAssessCompletionStatus() != 0 || frames == 0) {
                if (++failures >= PassRetries()) {
                    std::printf("OutputClip: too many retries\n");
                    failed = true;
                    break;
                }
            }
            ImpactVideoPlaybackSubSystemDestroy();
            done += frames;
            ++pass;
        }
    } catch (const ErrorJump&) {
        // As a capture's: the engine's threads stop before the error goes on.
        ImpactPassProgress = nullptr;
        ImpactVideoPlaybackSubSystemDestroy();
        throw;
    }
    ImpactPassProgress = nullptr;
    if (failed) {
        ImpactVideoPlaybackSubSystemDestroy();
        VtrEditAbort();
    }
    VtrEditInProgress = VTR_EDIT_NONE;
    VtrEditVideo(0);
    VtrAuto(0);
    VtrLocationProcess(0);
    return 0;
}

void ImpactVtrInputEdit() {
    if (VtrHooks.waitPenUp) VtrHooks.waitPenUp();
    const int h = VtrRecIn.hours().value, m = VtrRecIn.minutes().value,
              s = VtrRecIn.seconds().value, f = VtrRecIn.frames().value;
    const int duration =
        VtrTimeCodeDuration(h, m, s, f, VtrRecOut.hours().value, VtrRecOut.minutes().value,
                            VtrRecOut.seconds().value, VtrRecOut.frames().value);
    ImpactInputClipRun(h, m, s, f, duration, 1);
    VtrEditInProgress = VTR_EDIT_NONE;
    MessageDisplay(454); // as board 0's capture ends: the line says so, not the last pass's step
}

void ImpactVtrOutputEdit() {
    VideoOutput(0);
    if (VtrHooks.waitPenUp) VtrHooks.waitPenUp();
    ImpactOutputClipRun(VtrPlayIn.hours().value, VtrPlayIn.minutes().value,
                        VtrPlayIn.seconds().value, VtrPlayIn.frames().value,
                        VtrPlayOut.hours().value, VtrPlayOut.minutes().value,
                        VtrPlayOut.seconds().value, VtrPlayOut.frames().value);
    VtrEditInProgress = VTR_EDIT_NONE;
    MessageDisplay(467);
}
