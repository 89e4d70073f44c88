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

// The refreshes of a display that does not pace its own swaps, as a display on a real retrace
// keeps them: refresh n comes at start + n periods. Each picture is due the refreshes in force
// after the one before it was due. A picture ready after its refresh shows at the first refresh
// after it is ready (one ready within a quarter of a refresh still shows in it); while it is late
// by less than its refreshes the one after keeps its own time, and one late by all of them or
// more has spanned the refreshes it missed: the schedule goes on from the refresh that showed
// it, still on the grid. A refresh shows one picture at most.
struct PlayRefreshGrid {
    bool started = false;
    double period = 0; // seconds a refresh
    double start = 0;  // seconds: the time of refresh 0
    int64_t due = 0;   // the refresh the last picture was due at
    int64_t shown = 0; // the refresh that showed it
};
// The refresh that shows a picture ready at `ready` (seconds), `interval` refreshes after the
// last one was due; the first call, or one with another period, starts the grid at `ready`.
int64_t PlayRefreshShown(PlayRefreshGrid* grid, double period, int interval, double ready);
// The time of refresh n.
double PlayRefreshTime(const PlayRefreshGrid* grid, int64_t n);

// The picture's late check against the clock, without audio sync: late when more than 1.25
// periods of the play rate passed since the last check.
bool PlayLateFor(int32_t elapsedUsec, int playRate);

// With audio sync: the frames to skip, or the microseconds to wait before the picture (both 0
// when on time). frameOffset is the picture's distance in frames from the clock's start. The
// display keeps its refreshes on their grid, so a picture is late by whole refreshes: one late
// by less than its period is made good by the next picture's own refresh and skips nothing; one
// late by a period or more (less half a refresh, for the wake-up's jitter) has lost that time
// for good and skips the whole periods it is late. One more than half a period early waits until
// half a period before its time. refreshUsec is the display's refresh (at most the period).
struct PlaySyncStep {
    int skip;
    int32_t waitUntil; // wait until the clock reads this (-1: no wait)
};
PlaySyncStep PlaySyncFor(int frameOffset, double periodUsec, double refreshUsec, int32_t nowUsec);

// The frame period of a play rate in microseconds, exact: on an NTSC system every rate runs
// 1000/1001 slow (30 is 29.97), as the display and the sound do. A whole-number period would put
// the picture 0.8 frames a minute ahead of its sound at 29.97 and make it skip.
double PlaySyncPeriod(int playRate, bool ntsc);

// The audio-sync clock of a play loop. Lateness is measured from the swap that showed the first
// picture after a restart, counting every picture since (skipped ones included), so small delays
// add up until they are worth a frame and one long delay is made good once, not judged again at
// every following picture.
struct PlaySyncClock {
    double period = 40000;  // microseconds
    double refresh = 20000; // the display's refresh, microseconds
    bool started = false;
    int32_t origin = 0; // the clock when the first picture was shown
    int pictures = 0;   // pictures since then
};
void PlaySyncRestart(PlaySyncClock* clock, double periodUsec, double refreshUsec);
// Called after each swap with the clock since the restart: the first call starts the clock.
PlaySyncStep PlaySyncCheck(PlaySyncClock* clock, int32_t nowUsec);

// The rate handed to the audio layer for its speed factor: the clip rate's shown rate over the
// play row's first count in refreshes of one clip-rate frame, in single precision.
int PlayAudioRate(const SwapIntervalRow* table, int playRate, int clipRate, int refreshRate);
