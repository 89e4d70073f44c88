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
// when on time). frameOffset is current frame minus the sync frame.
struct PlaySyncStep {
    int skip;
    int32_t waitUntil; // wait until the clock reads this (-1: no wait)
};
PlaySyncStep PlaySyncFor(int frameOffset, uint32_t periodUsec, int32_t nowUsec);

// The rate handed to the audio layer for its speed factor: the clip rate's shown rate over the
// play row's first count in refreshes of one clip-rate frame, in single precision.
int PlayAudioRate(const SwapIntervalRow* table, int playRate, int clipRate, int refreshRate);
