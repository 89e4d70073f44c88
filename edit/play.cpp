// The transport of the player: continuous play both ways, steps, jumps, shuttle and scrub. Each
// runs modally inside its menu action, paced by the swap interval of the display; pictures come
// from memory buffers or from the read-ahead ring.
#include "edit/play.h"

#include "base/clock.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "clip/timecode.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/playlog.h"
#include "edit/readahead.h"
#include "frame/framesdepth.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "framestore/storage.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/roles.h"
#include "tasks/mp.h"

#include <GL/gl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>

NumericRecord PlayFrameNumeric = {0, 0, 100, 1.0f};
NumericRecord PlayFramesPerSecondNumeric = {1, 1, 60, 1.0f};
int32_t PlayStatus = PLAY_STATUS_STOP;
int32_t PlayRepeat = 0;
int32_t AudioSync = 0;
int32_t PlayEndReached = 0;
int32_t PlayHires = 0;
int32_t PlayFromMemory = 0;
int32_t PlayDroppedFrames = 0;
int16_t PlayRefreshRate = 60;
int16_t PlayReadAheadRate = 60;
const SwapIntervalRow* SwapInterval = SwapInterval_60;
FrameHeader PlayProxyHeader, PlayFullHeader, PlayProxyHeaderRGBA, PlayFullHeaderRGBA;
FrameHeader* PlayFrameHeader = &PlayProxyHeader;
PlayHookTable PlayHooks;
double PlayRefreshHz = 60.0;
int32_t PlayShownFrame = -1;

namespace {

// The display's refreshes as a schedule: where no swap control paces the buffer swaps (a
// software display), the swap waits for the refreshes of the interval in force itself, on a grid
// of refreshes that a late picture does not move, so the play rate is the same on every display
// and a late picture costs the refreshes it missed, not the time since.
struct {
    int interval = 1;
    PlayRefreshGrid grid;
} Refresh;

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void SleepUntil(double t) {
    for (;;) {
        const double left = t - Now();
        if (left <= 0) return;
        timespec ts{time_t(left), long((left - double(time_t(left))) * 1e9)};
        nanosleep(&ts, nullptr);
    }
}

void PacedSwap() {
    // A display that paces its own swaps waits in the swap. On one that does not, the swap
    // shows the picture at once: the refresh that shows it is waited for first, so that the
    // picture comes up when it is due and the time the swap returns (the picture log's, the
    // audio-sync clock's) is the time it shows.
    if (!XG_SwapsPaced()) {
        const double period = 1.0 / (PlayRefreshHz > 0 ? PlayRefreshHz : 60.0);
        const int64_t n = PlayRefreshShown(&Refresh.grid, period, Refresh.interval, Now());
        SleepUntil(PlayRefreshTime(&Refresh.grid, n));
    }
    PlaySwapBuffers();
}

void SetInterval(int n) {
    Refresh.interval = n;
    swapinterval(n);
}

int PlayPenDown() {
    return PointerRead() > 0;
}
int PenX() {
    return PointerX;
}
int AltHeld() {
    return KeyboardCheckStatus() & 4;
}
void Nap(int ticks) {
    timespec ts{0, long(ticks) * 10000000L};
    nanosleep(&ts, nullptr);
}
void ShowInViewer(void* buffer) {
    PlayFrameHeader->buffer = buffer;
    ViewingRectWriteFrameBuffer(PlayFrameHeader);
}
void UpdateFrameItems() {
    MenuUpdate(&PlayFrameNumeric, 0);
}

int Current() {
    return PlayFrameNumeric.value;
}
void SetCurrent(int frame) {
    std::atomic_ref<int>(PlayFrameNumeric.value).store(frame);
}

// The read-ahead stopped (the task is gone or a ring failed to read): the player says so once
// and the loop ends.
bool ReadAheadFailed() {
    MessageDisplay(476);
    PlayStatus = PLAY_STATUS_STOP;
    return false;
}

// The current picture from its source; false when the read-ahead failed.
bool DrawCurrent() {
    if (PlayFromMemory) {
        PlayShowBuffer(MemoryBuffers[Current()]);
        return true;
    }
    if (!PlayConsumerWait()) return ReadAheadFailed();
    SetCurrent(PlayConsumerFrame());
    PlayShowBuffer(PlayConsumerBuffer());
    return true;
}

void EndCommon() {
    PlayDevice.updateFrame();
    PlayDevice.swap();
    PlayDevice.interval(1);
    PlayStatus = PLAY_STATUS_STOP;
    PlayDroppedFrames = 0;
    if (PlayHooks.softEditUpdateReel) PlayHooks.softEditUpdateReel();
    if (PlayHooks.softEditUpdateMenus && PlayHooks.softEditUpdateMenus() == 0) MenuDisplay();
}

// The clock of the audio-paced check.
PlaySyncClock Sync;

const SwapIntervalRow* PlayRowNow() {
    return PlayRow(SwapInterval, PlayFramesPerSecondNumeric.value);
}

// A loop at the clip's rate keeps one interval, but only where the row's cadence is one count: a
// cadence such as PAL's 25 on a 60 Hz display (2, 2, 3, 2, 3) held at its first count would play
// at 30 while the page says 25.
bool Uniform() {
    const SwapIntervalRow* row = PlayRowNow();
    return row->rate == PlayRow(SwapInterval, FramesPerSecondNumeric.value)->rate &&
           row->pattern[0] > 0 && row->pattern[1] == 0;
}

// An empty clip has nothing to play: the operation ends with a message.
bool Playable() {
    if (PlayFrameCount() > 0) return true;
    MessageDisplay(470);
    PlayStatus = PLAY_STATUS_STOP;
    return false;
}

// The framestore volume lock is held for the whole of a play loop or shuttle, so outside
// writers (framepush, other slaves) hold back while frames stream; it is given back however the
// loop ends, an error included, and only when this process still holds it.
struct PlayVolumeLock {
    PlayVolumeLock() { LockVolume(); }
    ~PlayVolumeLock() {
        if (IsVolumeLock() == int(getpid())) UnlockVolume();
    }
    PlayVolumeLock(const PlayVolumeLock&) = delete;
    PlayVolumeLock& operator=(const PlayVolumeLock&) = delete;
};

// The shared loop of both directions.
void PlayLoop(int direction) {
    if (!Playable()) return;
    PlayVolumeLock volumeLock;
    std::atomic_ref<int32_t>(PlayEndReached).store(0);
    const bool forwards = direction > 0;
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    // Backwards the direction changes before the start frame is settled: the ring then
    // starts from the frame shown and wraps to the end, as the memory buffers do.
    PlaySetReadAheadDirection(direction);
    const int last = PlayLastIndex();
    if (!forwards && Current() <= PlayFrameNumeric.minimum) SetCurrent(last);
    const bool uniform = Uniform();
    PlayPacer pacer;
    PlayPacerStart(&pacer, PlayRowNow()->pattern);
    PlayDevice.interval(pacer.inForce);
    while (PlayDevice.penDown())
        PlayDevice.nap(2);
    if (!forwards) PlayDevice.usecRead(1);
    // The sound of the range starts with the swap that shows its first picture (the loop's
    // first swap shows what the back buffer held before) and follows each picture after it.
    const int soundState = PlayRepeat ? 2 : 1;
    const bool sound =
        PlayHooks.audioPlaySet && PlayHooks.audioPlayGo &&
        PlayHooks.audioPlaySet(Current() + 1, last + 2, forwards ? 1.0 : -1.0, soundState);
    // Each picture's frame (from 1) and the time its swap returned, when a log is asked for:
    // the picture drawn in one pass is shown by the next pass's swap.
    PlayTimingLog pictures("ZINTH_PICTURE_LOG");
    pictures.note("pictures direction " + std::to_string(direction) + " memory " +
                  std::to_string(PlayFromMemory) + " sync " + std::to_string(AudioSync) +
                  " sound " + std::to_string(int(sound)));
    // The late-picture clock starts with the loop: the wait for the pen's release and the
    // sound's set-up before it (the port drained, the task started) are no lateness.
    PlayDroppedFrame(Current(), 1);
    int drawn = -1;
    for (int iteration = 0;; ++iteration) {
        PlayDevice.swap();
        if (pictures.on() && drawn >= 0) pictures.add(drawn + 1, PlayMonotonicNs());
        // Whether the picture came late, by the clock at its swap: the work after it (the
        // sound's go, the frame's items) is not lateness of the picture, and frames skipped
        // for it would put the picture ahead of its sound.
        const int late = uniform ? PlayDroppedFrame(0, 0) : 0;
        if (sound && drawn >= 0) {
            PlayShownFrame = drawn;
            PlayHooks.audioPlayGo(soundState);
        }
        PlayDevice.updateFrame();
        if (!uniform) {
            bool changed;
            const int count = PlayPacerStep(&pacer, &changed);
            if (changed) PlayDevice.interval(count);
        } else {
            const int n = late;
            if (n && iteration) {
                ++PlayDroppedFrames;
                if (AudioSync && PlayHooks.audioEnabled && PlayHooks.audioEnabled())
                    for (int i = 0; i < n; ++i) {
                        if (forwards ? Current() >= last : Current() <= PlayFrameNumeric.minimum)
                            break;
                        forwards ? PlayForwardsIncrement() : PlayBackwardsDec();
                        if (!PlayFromMemory && PlayConsumerWait()) SetCurrent(PlayConsumerFrame());
                    }
            }
        }
        if (!DrawCurrent()) break;
        drawn = Current();
        if (PlayDevice.penDown()) break;
        if (forwards) {
            if (!PlayRepeat && Current() >= last && iteration) break;
            if (Current() >= last) {
                // In memory mode the increment below wraps to the first frame itself: setting
                // it here as well would skip the first frame on every pass.
                std::atomic_ref<int32_t>(PlayEndReached).store(1);
                if (!PlayFromMemory) SetCurrent(PlayFrameNumeric.minimum);
                PlayDroppedFrame(PlayFrameNumeric.minimum, 1);
            }
            PlayForwardsIncrement();
        } else {
            if (!PlayRepeat && Current() == 0 && iteration) break;
            if (Current() <= PlayFrameNumeric.minimum && iteration) {
                std::atomic_ref<int32_t>(PlayEndReached).store(1);
                if (!PlayFromMemory) SetCurrent(last);
                PlayDroppedFrame(last, 1);
            }
            PlayBackwardsDec();
        }
    }
    PlayShownFrame = -1;
    if (PlayHooks.audioPlayStop) PlayHooks.audioPlayStop();
    EndCommon();
    PointerWaitOff();
}

} // namespace

void (*PlaySwapBuffers)() = swapbuffers;

PlayDeviceTable PlayDevice = {PacedSwap, SetInterval,  PlayPenDown,     PenX, AltHeld, UsecRead,
                              Nap,       ShowInViewer, UpdateFrameItems};

void PlayDeviceDefaults() {
    PlayDevice = {PacedSwap, SetInterval,  PlayPenDown,     PenX, AltHeld, UsecRead,
                  Nap,       ShowInViewer, UpdateFrameItems};
}

int PlayFrameCount() {
    return ViewFrames ? *ViewFrames : 0;
}
int PlayLastIndex() {
    return PlayFrameCount() - 1;
}
int PlayFrameNumber(int index) {
    return ViewFramePtr ? ViewFramePtr[index].No : 0;
}

int PlayShownRate() {
    return PlayRowNow()->rate;
}

void PlayChooseTable(int mode, int customHz) {
    SwapInterval = PlayTableForMode(mode, customHz, &PlayRefreshRate);
    PlayReadAheadRate = PlayRefreshRate;
    const double hz = VideoMonitorModeRate(mode, customHz);
    PlayRefreshHz = std::abs(hz - PlayRefreshRate) < 1 ? hz : double(PlayRefreshRate);
}

void PlayShowBuffer(void* buffer) {
    PlayDevice.show(buffer);
}

void PlaySelectFrameHeader() {
    if (PlayHires)
        PlayFrameHeader = PlayFromMemory ? &PlayFullHeaderRGBA : &PlayFullHeader;
    else
        PlayFrameHeader = PlayFromMemory ? &PlayProxyHeaderRGBA : &PlayProxyHeader;
}

void PlayForwardsIncrement() {
    if (PlayFromMemory) {
        const int n = Current() + 1;
        SetCurrent(n >= PlayFrameCount() ? 0 : n);
    } else {
        PlayConsumerAdvance();
    }
}

void PlayBackwardsDec() {
    if (PlayFromMemory) {
        const int n = Current() - 1;
        SetCurrent(n < 0 ? PlayFrameCount() - 1 : n);
    } else {
        PlayConsumerAdvance();
    }
}

int PlayDroppedFrame(int, int reset) {
    const int rate = PlayFramesPerSecondNumeric.value > 0 ? PlayFramesPerSecondNumeric.value : 1;
    if (!AudioSync) return PlayLateFor(PlayDevice.usecRead(1), rate) ? 1 : 0;
    // With sync, from memory and from disk alike, lateness is judged against the clock since the
    // range started, at the picture rate the sound keeps.
    if (reset) {
        PlaySyncRestart(&Sync, PlaySyncPeriod(rate, VideoStandard == VIDEO_STANDARD_NTSC),
                        1e6 / (PlayRefreshHz > 0 ? PlayRefreshHz : 60.0));
        PlayDevice.usecRead(1);
        return 0;
    }
    const PlaySyncStep s = PlaySyncCheck(&Sync, PlayDevice.usecRead(0));
    if (s.waitUntil >= 0)
        while (uint32_t(PlayDevice.usecRead(0)) < uint32_t(s.waitUntil))
            PlayDevice.nap(1);
    return s.skip;
}

void PlayForwards() {
    PlayLoop(1);
}

void PlayBackwards() {
    PlayLoop(-1);
}

namespace {

void StepFrame(int direction) {
    if (!Playable()) return;
    while (PlayDevice.penDown()) {
        PlayDevice.usecRead(1);
        if (PlayFromMemory) {
            direction > 0 ? PlayForwardsIncrement() : PlayBackwardsDec();
        } else {
            PlaySetReadAheadDirection(direction);
            if (!PlayConsumerWait() || !PlayConsumerAdvance()) {
                ReadAheadFailed();
                return;
            }
            SetCurrent(PlayConsumerFrame());
        }
        PlayStatus = PLAY_STATUS_STOP;
        if (PlayHooks.audioPlayFrame) PlayHooks.audioPlayFrame(Current() + 1);
        if (PlayHooks.softEditUpdateReel) PlayHooks.softEditUpdateReel();
        if (!PlayHooks.softEditUpdateMenus || PlayHooks.softEditUpdateMenus() == 0) MenuDisplay();
        while (PlayDevice.penDown() && PlayDevice.usecRead(0) < 500000)
            PlayDevice.nap(1);
        if (direction < 0) PlayDevice.nap(10);
    }
    PlayStatus = PLAY_STATUS_STOP;
}

void Jump(int frame, int direction) {
    PlayStatus = PLAY_STATUS_STOP;
    if (!Playable()) return;
    SetCurrent(frame);
    if (!PlayFromMemory) StartPlayReadAhead(direction);
    if (PlayHooks.softEditUpdateReel) PlayHooks.softEditUpdateReel();
    if (PlayDevice.altHeld()) {
        PlayShowCurrentFrame();
        if (PlayHooks.softEditUpdateMenus) PlayHooks.softEditUpdateMenus();
    } else if (!PlayHooks.softEditUpdateMenus || PlayHooks.softEditUpdateMenus() == 0) {
        MenuDisplay();
    }
}

} // namespace

void PlayStepForward() {
    StepFrame(1);
}

void PlayStepBackward() {
    StepFrame(-1);
}

void PlayStart() {
    Jump(0, 1);
}

void PlayEnd() {
    Jump(std::max(PlayLastIndex(), 0), -1);
}

void PlayShowCurrentFrame() {
    if (PlayFrameCount() <= 0) return;
    if (!PlayFromMemory && !PlayReadAheadRunning())
        StartPlayReadAhead(PlayReadAheadDirection.load());
    if (PlayFromMemory) {
        PlayShowBuffer(MemoryBuffers[Current()]);
    } else if (PlayConsumerWait()) {
        PlayShowBuffer(PlayConsumerBuffer());
    }
}

void PlayTimeLine() {
    if (!Playable()) return;
    if (!PlayFromMemory) KillPlayReadAhead();
    const int x0 = PickItem ? PickItem->x : 0;
    const int w = PickItem && PickItem->width > 0 ? PickItem->width : 1;
    const int last = PlayLastIndex();
    int lastX = -1;
    while (PlayDevice.penDown()) {
        const int x = PlayDevice.penX();
        if (x == lastX) {
            PlayDevice.nap(1);
            continue;
        }
        lastX = x;
        int frame;
        if (x < x0)
            frame = 0;
        else if (x >= x0 + w)
            frame = last;
        else
            frame = int(float(last) * float(x - x0) / float(w));
        if (frame == Current()) continue;
        SetCurrent(frame);
        void* buffer;
        if (PlayFromMemory) {
            buffer = MemoryBuffers[frame];
        } else {
            PlayHires ? ReadFrame(PlayFrameNumber(frame), FrameA)
                      : ReadProxy(PlayFrameNumber(frame), FrameA);
            buffer = FrameA;
        }
        glDrawBuffer(GL_BACK);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        PlayShowBuffer(buffer);
        PlayDevice.updateFrame();
        PlayDevice.swap();
    }
    if (!PlayFromMemory) StartPlayReadAhead(1);
    if (PlayHooks.softEditUpdateReel) PlayHooks.softEditUpdateReel();
    if (PlayHooks.softEditUpdateMenus) PlayHooks.softEditUpdateMenus();
}

void PlayShuttle() {
    if (!Playable()) return;
    PlayVolumeLock volumeLock;
    const int centre = GraphicsMaxX / 2;
    int lastX = PlayDevice.penX();
    const int remembered = PlayFramesPerSecondNumeric.value;
    int direction = 1;
    PlaySetReadAheadDirection(1);
    PlayPacer pacer;
    PlayPacerStart(&pacer, PlayRowNow()->pattern);
    PlayDevice.interval(pacer.inForce);
    for (;;) {
        PlayDevice.swap();
        PlayDevice.updateFrame();
        // A new rate starts its own pattern from the beginning.
        if (pacer.pattern != PlayRowNow()->pattern) {
            pacer.pattern = PlayRowNow()->pattern;
            pacer.index = 0;
        }
        bool changed;
        const int count = PlayPacerStep(&pacer, &changed);
        if (changed) PlayDevice.interval(count);
        PlayReadAheadRate = int16_t(std::max<int>(PlayRefreshRate, PlayRowNow()->rate));
        if (!DrawCurrent() || !PlayDevice.penDown()) break;
        if (direction > 0)
            PlayForwardsIncrement();
        else if (direction < 0)
            PlayBackwardsDec();
        if (!PlayDevice.penDown()) break;
        const int x = PlayDevice.penX();
        if (x == centre) {
            lastX = x;
            if (PlayFromMemory) direction = 0;
            PlayStatus = PLAY_STATUS_STOP;
            continue;
        }
        const bool right = x > centre;
        if (direction != (right ? 1 : -1)) {
            direction = right ? 1 : -1;
            PlaySetReadAheadDirection(direction);
        }
        if (x == lastX) continue;
        lastX = x;
        if (PlayDevice.altHeld()) {
            PlayStatus = right ? PLAY_STATUS_FORWARDS : PLAY_STATUS_BACKWARDS;
            PlayFramesPerSecondNumeric.value = remembered;
            continue;
        }
        pacer.index = 0;
        const int speed =
            std::min((right ? x - centre : centre - x) / 10, PlayFramesPerSecondNumeric.maximum);
        PlayFramesPerSecondNumeric.value = speed;
        const float v = VideoStandard == VIDEO_STANDARD_PAL ? 25.0f : 29.97f;
        const float a = float(PlayRow(SwapInterval, speed)->rate);
        if (v < a)
            PlayStatus = right ? PLAY_STATUS_END : PLAY_STATUS_START;
        else if (a < v)
            PlayStatus = right ? PLAY_STATUS_STEP_FORWARD : PLAY_STATUS_STEP_BACKWARD;
        else
            PlayStatus = right ? PLAY_STATUS_FORWARDS : PLAY_STATUS_BACKWARDS;
    }
    PlayDevice.swap();
    PlayReadAheadRate = PlayRefreshRate;
    PlayDevice.interval(1);
    if (!PlayFromMemory && PlayReadAheadRunning()) StartPlayReadAhead(direction < 0 ? -1 : 1);
    PlayStatus = PLAY_STATUS_STOP;
    PlayFramesPerSecondNumeric.value = remembered;
    if (PlayHooks.softEditUpdateReel) PlayHooks.softEditUpdateReel();
    if (!PlayHooks.softEditUpdateMenus || PlayHooks.softEditUpdateMenus() == 0) MenuDisplay();
}

int PlayFrameTooBig() {
    return PlayFullHeader.width > 720 || PlayFullHeader.height > 586;
}

void PlayBuildHeaders(int fw, int fh, int fdepth, int pw, int ph, int pdepth) {
    FrameHeaderInit(&PlayProxyHeader, nullptr, FramesDepthToClrFormat(pdepth),
                    FramesDepthToClrDepth(pdepth), pw, ph);
    FrameHeaderInit(&PlayFullHeader, nullptr, FramesDepthToClrFormat(fdepth),
                    FramesDepthToClrDepth(fdepth), fw, fh);
    FrameHeaderInit(&PlayProxyHeaderRGBA, nullptr, CLR_FMT_RGBA, 8, pw, ph);
    FrameHeaderInit(&PlayFullHeaderRGBA, nullptr, CLR_FMT_RGBA, 8, fw, fh);
}
