// Pacing of pictures against the display's refresh: one table per refresh rate turns a requested
// play rate (0 to 60) into the rate shown and a repeating pattern of refresh counts per picture;
// the pattern stepper of the play loops; the late-picture check and the audio speed factor.
#pragma once

#include <cstdint>

struct SwapIntervalRow {
    int32_t rate;           // the rate shown for the request
    const int16_t* pattern; // refreshes per picture, repeated; ends with 0
};

constexpr int PLAY_RATE_ROWS = 61;
// Each table has PLAY_RATE_ROWS rows.
extern const SwapIntervalRow* const SwapInterval_60;
extern const SwapIntervalRow* const SwapInterval_50;
extern const SwapIntervalRow* const SwapInterval_72;
extern const SwapIntervalRow* const SwapInterval_75;
extern const SwapIntervalRow* const SwapInterval_30;
extern const SwapIntervalRow* const SwapInterval_25;

// The table and refresh rate of a display mode (0-9; customHz for mode 9). Modes without a
// table of their own (8, a 100 Hz display, and other custom rates) take the table whose refresh
// rate is nearest.
const SwapIntervalRow* PlayTableForMode(int mode, int customHz, int16_t* refreshRate);
// The row of a requested rate, clamped to 0..60.
const SwapIntervalRow* PlayRow(const SwapIntervalRow* table, int rate);

// The pattern stepper of a play loop: the count in force and the index of the next one.
struct PlayPacer {
    const int16_t* pattern;
    int index;
    int inForce;
};
// Starts the pattern: the first count is in force (the caller sets the swap interval to it).
void PlayPacerStart(PlayPacer* pacer, const int16_t* pattern);
// The next picture's count; *changed says the swap interval must be set to it.
int PlayPacerStep(PlayPacer* pacer, bool* changed);

// The picture's late check against the clock, without audio sync: late when more than 1.25
// periods of the play rate passed since the last check.
bool PlayLateFor(int32_t elapsedUsec, int playRate);

// With audio sync: the frames to skip, or the microseconds to wait before the picture (both 0
// when on time). frameOffset is the picture's distance in frames from the clock's start; a
// picture more than one period late skips the whole periods it is late, one more than half a
// period early waits until half a period before its time.
struct PlaySyncStep {
    int skip;
    int32_t waitUntil; // wait until the clock reads this (-1: no wait)
};
PlaySyncStep PlaySyncFor(int frameOffset, double periodUsec, int32_t nowUsec);

// The frame period of a play rate in microseconds, exact: on an NTSC system every rate runs
// 1000/1001 slow (30 is 29.97), as the display and the sound do. A whole-number period would put
// the picture 0.8 frames a minute ahead of its sound at 29.97 and make it skip.
double PlaySyncPeriod(int playRate, bool ntsc);

// The audio-sync clock of a play loop. Lateness is measured from the swap that showed the first
// picture after a restart, counting every picture since (skipped ones included), so small delays
// add up until they are worth a frame and one long delay is made good once, not judged again at
// every following picture.
struct PlaySyncClock {
    double period = 40000; // microseconds
    bool started = false;
    int32_t origin = 0; // the clock when the first picture was shown
    int pictures = 0;   // pictures since then
};
void PlaySyncRestart(PlaySyncClock* clock, double periodUsec);
// Called after each swap with the clock since the restart: the first call starts the clock.
PlaySyncStep PlaySyncCheck(PlaySyncClock* clock, int32_t nowUsec);

// The rate handed to the audio layer for its speed factor: the clip rate's shown rate over the
// play row's first count in refreshes of one clip-rate frame, in single precision.
int PlayAudioRate(const SwapIntervalRow* table, int playRate, int clipRate, int refreshRate);
