// The playback engine: the state of the one player of the program, the transport operations
// (continuous play both ways, steps, jumps, shuttle, scrub), the late-picture check and the
// memory load of a clip. The play page (playpage.h) opens and closes it around a view clip.
#pragma once

#include "clip/timecode.h"
#include "edit/playtables.h"
#include "frame/framehead.h"

#include <cstdint>

struct ClipRecord;

// Transport states; the transport items are bound to PlayStatus with these numbers.
enum {
    PLAY_STATUS_START = 0,
    PLAY_STATUS_BACKWARDS = 1,
    PLAY_STATUS_STEP_BACKWARD = 2,
    PLAY_STATUS_STOP = 3,
    PLAY_STATUS_STEP_FORWARD = 4,
    PLAY_STATUS_FORWARDS = 5,
    PLAY_STATUS_END = 6,
};

// The value records share the layout of the numeric entry: value, minimum, maximum, step.
extern NumericRecord PlayFrameNumeric;           // current frame, 0-based into the view clip
extern NumericRecord PlayFramesPerSecondNumeric; // requested rate: the table's row
extern int32_t PlayStatus;
extern int32_t PlayRepeat;
extern int32_t AudioSync;
extern int32_t PlayEndReached;
extern int32_t PlayHires;
extern int32_t PlayFromMemory;
extern int32_t PlayDroppedFrames;
extern int16_t PlayRefreshRate;
extern int16_t PlayReadAheadRate;
extern const SwapIntervalRow* SwapInterval;
extern FrameHeader* PlayFrameHeader;
extern FrameHeader PlayProxyHeader, PlayFullHeader, PlayProxyHeaderRGBA, PlayFullHeaderRGBA;

// Memory mode: one buffer and one ready flag per frame of the clip, the frames that fit in the
// pool, and the extra pinned block for the frames beyond, kept between plays.
extern void** MemoryBuffers;
extern int16_t* MemoryBufferReady;
extern int16_t PlayMemoryFrames;
extern void* PlayExtraMemory;
extern uint64_t PlayExtraMemorySize;
constexpr int PLAY_MEMORY_MAX_FRAMES = 2000;
extern int32_t PlaySource; // 1: play from memory (chosen on the page)
extern int32_t PlayMemoryLoaded;
extern int32_t PlayMemoryLoadedHires;

// What the engine asks of the display, the pointer and the clock. The defaults are the
// program's; tests put a virtual clock and display in their place.
struct PlayDeviceTable {
    void (*swap)();               // show the back buffer (paced by the interval in force)
    void (*interval)(int counts); // refreshes per picture from the next swap on
    int (*penDown)();             // the pen is pressed
    int (*penX)();                // the pen's x on the screen
    int (*altHeld)();             // bit 4 of the keyboard status
    int32_t (*usecRead)(int restart);
    void (*nap)(int ticks); // sleep ticks of 10 ms
    void (*show)(void* buffer);
    void (*updateFrame)(); // redraw the items bound to the current frame
};
extern PlayDeviceTable PlayDevice;
// The program's devices again (tests restore them).
void PlayDeviceDefaults();
// The display's swap that the program's paced swap makes (a test puts one of its own in to see
// when it is made).
extern void (*PlaySwapBuffers)();

// What the engine reaches above it (soft edit, audio); empty until those modules exist.
struct PlayHookTable {
    void (*softEditUpdateReel)();
    int (*softEditUpdateMenus)(); // 0: the page must be redrawn
    void (*audioPlayStop)();
    int (*audioEnabled)(); // the clip's audio plays: late pictures are skipped to keep up
    // Before a play loop: frames from first to end - 1 (counted from 1) at speed (1 forward,
    // -1 backward), state 1 once or 2 repeatedly; non-zero when the sound is ready.
    int (*audioPlaySet)(int first, int end, double speed, int state);
    void (*audioPlayGo)(int state);    // once a displayed picture while the sound is ready
    void (*audioPlayFrame)(int frame); // a single-frame step shows frame (from 1)
    // The clip the player opens on, at its frame (from 0): its track is loaded for playback;
    // at the end of playback the page's track settings go back into the clip.
    void (*audioSetup)(ClipRecord* clip, int frame);
    void (*audioUpdateTrack)(ClipRecord* clip);
};
extern PlayHookTable PlayHooks;

// The view clip's frame count (0 without a clip).
int PlayFrameCount();
int PlayLastIndex();
// The framestore frame of a clip index of the view clip.
int PlayFrameNumber(int index);

void PlayForwards();
void PlayBackwards();
void PlayStepForward();
void PlayStepBackward();
void PlayStart();
void PlayEnd();
void PlayTimeLine();
void PlayShuttle();
void PlayShowCurrentFrame();
void PlayForwardsIncrement();
void PlayBackwardsDec();
// The late-picture check after each swap: frames to skip (with audio sync) or 1 for a late
// picture. With audio sync, reset restarts the clock the pictures are judged against.
int PlayDroppedFrame(int frame, int reset);
void PlayShowBuffer(void* buffer);
void PlaySelectFrameHeader();
int PlayLoadMemory();
// How the memory load reads a frame (hires) or proxy: the framestore's reads; tests replace it,
// null restores them.
extern void (*PlayMemoryRead)(int frame, void* buffer, int hires);
int PlayFrameTooBig();
// Frees the extra block of memory mode.
void PlayFreeExtraMemory();
// Builds the four frame headers from the partition's frame and proxy formats.
void PlayBuildHeaders(int frameWidth, int frameHeight, int frameDepth, int proxyWidth,
                      int proxyHeight, int proxyDepth);
// Sets the table and refresh rate of a monitor mode (0-9, the custom mode 9 refreshing customHz
// times a second), and the refresh period the player counts pictures in: the mode's own rate
// (59.94 Hz for 60HZF) where the table's is that rate rounded.
void PlayChooseTable(int mode, int customHz);
// Refreshes a second the player counts in (PlayRefreshRate, or the mode's exact rate near it).
extern double PlayRefreshHz;
// The frame (an index of the view clip) the play loop's last swap showed, while a loop plays;
// -1 outside one. The sound's go after each swap reads it.
extern int32_t PlayShownFrame;
// The shown rate of the current play row.
int PlayShownRate();
