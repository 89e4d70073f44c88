// The swap-interval tables: constant data, one row per requested rate. The shown rate of a row is
// given, not derived from its pattern.
#include "edit/playtables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Turns a requested play rate into a repeating pattern of refresh counts, and judges when each
// picture is due, late or early. The range lists expand at compile time into one table per refresh
// rate; PlayTableForMode picks the table, PlayRow the row, and the pacer walks that row's pattern.
// The refresh grid reckons in seconds and refresh numbers, the audio-sync clock in microseconds.
// The tables are read-only, and what changes between calls lives in structs the caller owns.
#define PATTERN(name, ...) constexpr int16_t name[] = {__VA_ARGS__, 0};
// The 0 that PATTERN appends is how PlayPacerStep finds the end, so a count of 0 inside a pattern
// would cut it short. Example: 2, 2, 3, 2, 3 spends 12 refreshes on 5 pictures, which at 60 Hz is
// 25 a second.
PATTERN(Swap_60_1, 60)
PATTERN(Swap_60_2, 30)
PATTERN(Swap_60_3, 20)
PATTERN(Swap_60_4, 15)
PATTERN(Swap_60_5, 12)
PATTERN(Swap_60_6, 10)
PATTERN(Swap_60_8, 7, 8)
PATTERN(Swap_60_9, 7, 7, 6)
PATTERN(Swap_60_10, 6)
PATTERN(Swap_60_12, 5)
PATTERN(Swap_60_15, 4)
PATTERN(Swap_60_16, 4, 4, 4, 3)
PATTERN(Swap_60_18, 3, 3, 4)
PATTERN(Swap_60_20, 3)
PATTERN(Swap_60_24, 2, 3)
PATTERN(Swap_60_25, 2, 2, 3, 2, 3)
PATTERN(Swap_60_28, 2, 2, 2, 2, 2, 2, 3)
PATTERN(Swap_60_30, 2)
PATTERN(Swap_60_32, 2, 2, 2, 2, 2, 2, 2, 1)
PATTERN(Swap_60_36, 2, 2, 1)
PATTERN(Swap_60_40, 1, 2)
PATTERN(Swap_60_44, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 2)
PATTERN(Swap_60_45, 1, 1, 2)
PATTERN(Swap_60_48, 1, 1, 1, 2, 1, 1, 1, 1, 2)
PATTERN(Swap_60_50, 1, 1, 1, 1, 2)
PATTERN(Swap_60_54, 1, 1, 1, 1, 1, 1, 1, 1, 2)
PATTERN(Swap_1, 1)

PATTERN(Swap_50_1, 50)
PATTERN(Swap_50_2, 25)
PATTERN(Swap_50_3, 17, 17, 16)
PATTERN(Swap_50_4, 12, 13)
PATTERN(Swap_50_5, 10)
PATTERN(Swap_50_10, 5)
PATTERN(Swap_50_12, 4, 4, 4, 4, 4, 5)
PATTERN(Swap_50_15, 3, 3, 4)
PATTERN(Swap_50_20, 2, 3)
PATTERN(Swap_50_25, 2)
PATTERN(Swap_50_30, 2, 2, 1)
PATTERN(Swap_50_40, 1, 1, 1, 2)

PATTERN(Swap_72_24, 3)
PATTERN(Swap_75_5, 15)
PATTERN(Swap_75_15, 3)

PATTERN(Swap_30_1, 30)
PATTERN(Swap_30_2, 15)
PATTERN(Swap_30_3, 10)
PATTERN(Swap_30_5, 6)
PATTERN(Swap_30_6, 5)
PATTERN(Swap_30_10, 3)
PATTERN(Swap_30_15, 2)

PATTERN(Swap_25_1, 25)
PATTERN(Swap_25_5, 5)
#undef PATTERN

// A table written as ranges: each range's first row, shown rate and pattern; rows run to the
// next range's first row.
struct Range {
    int first;
    int rate;
    const int16_t* pattern;
};

// Ranges must start at row 0 and ascend: a row no range covers would keep a null pattern. In R60
// the range at 6 runs up to the one at 8, so a request for 7 gets rate 6 and its pattern.
template <int N>
struct Table {
    SwapIntervalRow rows[PLAY_RATE_ROWS];
    constexpr Table(const Range (&r)[N]) : rows{} {
        for (int i = 0; i < N; ++i) {
            const int end = i + 1 < N ? r[i + 1].first : PLAY_RATE_ROWS;
            for (int row = r[i].first; row < end; ++row)
                rows[row] = {r[i].rate, r[i].pattern};
        }
    }
};

constexpr Range R60[] = {
    {0, 1, Swap_60_1},    {2, 2, Swap_60_2},    {3, 3, Swap_60_3},    {4, 4, Swap_60_4},
    {5, 5, Swap_60_5},    {6, 6, Swap_60_6},    {8, 8, Swap_60_8},    {9, 9, Swap_60_9},
    {10, 10, Swap_60_10}, {12, 12, Swap_60_12}, {15, 15, Swap_60_15}, {16, 16, Swap_60_16},
    {18, 18, Swap_60_18}, {20, 20, Swap_60_20}, {24, 24, Swap_60_24}, {25, 25, Swap_60_25},
    {28, 28, Swap_60_28}, {30, 30, Swap_60_30}, {32, 32, Swap_60_32}, {36, 36, Swap_60_36},
    {40, 40, Swap_60_40}, {44, 44, Swap_60_44}, {45, 45, Swap_60_45}, {48, 48, Swap_60_48},
    {50, 50, Swap_60_50}, {54, 54, Swap_60_54}, {60, 60, Swap_1}};
// The first number is the request and the second the rate reported, and they can differ: a request
// for 24 here reports 25 and holds each picture for 2 refreshes.
constexpr Range R50[] = {{0, 1, Swap_50_1},    {2, 2, Swap_50_2},    {3, 3, Swap_50_3},
                         {4, 4, Swap_50_4},    {5, 5, Swap_50_5},    {6, 6, Swap_50_5},
                         {10, 10, Swap_50_10}, {12, 12, Swap_50_12}, {15, 15, Swap_50_15},
                         {20, 20, Swap_50_20}, {24, 25, Swap_50_25}, {30, 30, Swap_50_30},
                         {40, 40, Swap_50_40}, {50, 50, Swap_1},     {60, 60, Swap_1}};
constexpr Range R72[] = {{0, 1, Swap_50_1},    {2, 2, Swap_50_2},    {3, 3, Swap_50_3},
                         {4, 4, Swap_50_4},    {5, 5, Swap_50_5},    {6, 6, Swap_50_5},
                         {10, 10, Swap_50_10}, {12, 12, Swap_50_12}, {15, 15, Swap_50_15},
                         {20, 20, Swap_50_20}, {24, 24, Swap_72_24}, {30, 30, Swap_50_30},
                         {40, 40, Swap_50_40}, {50, 50, Swap_1},     {60, 60, Swap_1}};
constexpr Range R75[] = {{0, 1, Swap_50_1},    {2, 2, Swap_50_2},    {3, 3, Swap_50_3},
                         {4, 4, Swap_50_4},    {5, 5, Swap_75_5},    {6, 6, Swap_75_5},
                         {10, 10, Swap_50_10}, {12, 12, Swap_50_12}, {15, 15, Swap_75_15},
                         {20, 20, Swap_50_20}, {24, 25, Swap_72_24}, {30, 30, Swap_50_30},
                         {40, 40, Swap_50_40}, {50, 50, Swap_1},     {60, 60, Swap_1}};
constexpr Range R30[] = {
    {0, 1, Swap_30_1},    {2, 2, Swap_30_2},    {3, 3, Swap_30_3},    {4, 4, Swap_30_3},
    {5, 5, Swap_30_5},    {6, 6, Swap_30_6},    {10, 10, Swap_30_10}, {12, 12, Swap_30_10},
    {15, 15, Swap_30_15}, {20, 20, Swap_30_15}, {24, 24, Swap_30_15}, {25, 25, Swap_30_15},
    {30, 30, Swap_1},     {40, 40, Swap_1},     {50, 50, Swap_1},     {60, 60, Swap_1}};
constexpr Range R25[] = {{0, 1, Swap_25_1},   {2, 2, Swap_25_1},   {3, 3, Swap_25_1},
                         {4, 4, Swap_25_1},   {5, 5, Swap_25_5},   {6, 6, Swap_25_5},
                         {10, 10, Swap_25_5}, {12, 12, Swap_25_5}, {15, 15, Swap_25_5},
                         {20, 20, Swap_25_5}, {24, 25, Swap_1},    {30, 30, Swap_1},
                         {40, 40, Swap_1},    {50, 50, Swap_1},    {60, 60, Swap_1}};

// N must equal the length of the list; the constructor takes the array by reference, so a wrong
// count does not compile.
constexpr Table<27> T60(R60);
constexpr Table<15> T50(R50);
constexpr Table<15> T72(R72);
constexpr Table<15> T75(R75);
constexpr Table<16> T30(R30);
constexpr Table<15> T25(R25);

} // namespace

// The extern declarations in the header give these const pointers external linkage. They are
// constant-initialized, so other static initializers can already use them.
const SwapIntervalRow* const SwapInterval_60 = T60.rows;
const SwapIntervalRow* const SwapInterval_50 = T50.rows;
const SwapIntervalRow* const SwapInterval_72 = T72.rows;
const SwapIntervalRow* const SwapInterval_75 = T75.rows;
const SwapIntervalRow* const SwapInterval_30 = T30.rows;
const SwapIntervalRow* const SwapInterval_25 = T25.rows;

const SwapIntervalRow* PlayTableForMode(int mode, int customHz, int16_t* refreshRate) {
    int hz;
    switch (mode) {
    case 0:
    case 1:
        hz = 60;
        break;
    case 2:
        hz = 30;
        break;
    case 3:
    case 4:
        hz = 50;
        break;
    case 5:
        hz = 25;
        break;
    case 6:
        hz = 72;
        break;
    case 7:
        hz = 75;
        break;
    case 8:
        hz = 100;
        break;
    default:
        // Any mode outside 0 to 8 lands here, and a customHz of zero or less counts as 60.
        hz = customHz > 0 ? customHz : 60;
        break;
    }
    static const struct {
        int hz;
        const SwapIntervalRow* table;
    } known[] = {{25, SwapInterval_25}, {30, SwapInterval_30}, {50, SwapInterval_50},
                 {60, SwapInterval_60}, {72, SwapInterval_72}, {75, SwapInterval_75}};
    // The strict comparison keeps the earlier entry on a tie: 55 Hz is 5 away from both 50 and 60
    // and takes 50. The loop bound must match the number of entries in known.
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(known[i].hz - hz) < std::abs(known[best].hz - hz)) best = i;
    // The caller gets the rate of the chosen table, not of the display: mode 8 looks for 100 and
    // reports 75.
    if (refreshRate) *refreshRate = int16_t(known[best].hz);
    return known[best].table;
}

const SwapIntervalRow* PlayRow(const SwapIntervalRow* table, int rate) {
    if (rate < 0) rate = 0;
    if (rate >= PLAY_RATE_ROWS) rate = PLAY_RATE_ROWS - 1;
    return &table[rate];
}

void PlayPacerStart(PlayPacer* p, const int16_t* pattern) {
    p->pattern = pattern;
    // The index stays at 0 although the first count is already in force, so the first step returns
    // that same count with no change. Pattern 2, 3 steps as 2 (unchanged), 3 (changed), 2
    // (changed).
    p->index = 0;
    p->inForce = pattern[0];
}

int PlayPacerStep(PlayPacer* p, bool* changed) {
    const int count = p->pattern[p->index++];
    // Wrapping right after the read keeps index on a real count, so the terminator is never
    // returned as an interval.
    if (p->pattern[p->index] == 0) p->index = 0;
    *changed = count != p->inForce;
    p->inForce = count;
    return count;
}

bool PlayLateFor(int32_t elapsed, int playRate) {
    if (playRate < 1) playRate = 1;
    // The period is cut to whole microseconds: at 30 it is 33333, the limit is 41666.25, and 41667
    // is the first late reading.
    const unsigned period = unsigned(1000000) / unsigned(playRate);
    return double(elapsed) > 1.25 * double(period);
}

int64_t PlayRefreshShown(PlayRefreshGrid* g, double period, int interval, double ready) {
    if (interval < 1) interval = 1;
    // The periods are compared exactly, so a caller must pass the identical value each time or the
    // grid restarts at refresh 0.
    if (!g->started || g->period != period) {
        *g = {true, period, ready, 0, 0};
        return 0;
    }
    const int64_t due = g->due + interval;
    // The first refresh this picture can make, with a quarter refresh of grace: ready at 2.2
    // periods gives ceil(1.95) = 2, at 2.3 gives ceil(2.05) = 3.
    const int64_t first = int64_t(std::ceil((ready - g->start) / period - 0.25));
    // The shown + 1 term matters when the interval shrinks: a picture due at 3 but shown at 5,
    // followed by an interval of 1, is due at 4 yet must take 6.
    const int64_t n = std::max({due, first, g->shown + 1});
    // With interval 2 and due 2, showing at 3 leaves due at 2, so the next is due at 4; showing at
    // 4 moves due to 4, so the next is due at 6.
    g->due = n - due >= interval ? n : due;
    g->shown = n;
    return n;
}

double PlayRefreshTime(const PlayRefreshGrid* g, int64_t n) {
    // Multiplying from the start, rather than adding period by period, keeps rounding errors from
    // piling up.
    return g->start + double(n) * g->period;
}

PlaySyncStep PlaySyncFor(int frameOffset, double period, double refresh, int32_t now) {
    // The product is rounded, not the period, so fractions do not accumulate over a long play. The
    // absolute value gives backward offsets the same target as forward ones.
    const int64_t target = std::llabs(std::llround(double(frameOffset) * period));
    const int64_t whole = std::llround(period);
    const double margin = 0.5 * std::min(refresh, period);
    // With period 40000 and refresh 20000 the margin is 10000: 30000 late skips nothing, 35000
    // skips floor(45000 / 40000) = 1, and 70000 skips 2.
    if (double(int64_t(now) - target) > period - margin)
        return {int16_t(std::floor((double(int64_t(now) - target) + margin) / period)), -1};
    // For a target of 40000 and a period of 40000 this is 20000: a clock at 15000 waits until
    // 20000, one at 25000 goes straight on.
    const int64_t early = target - whole / 2;
    if (int64_t(now) >= early) return {0, -1};
    return {0, int32_t(early)};
}

double PlaySyncPeriod(int playRate, bool ntsc) {
    if (playRate < 1) playRate = 1;
    return ntsc ? 1001e3 / double(playRate) : 1e6 / double(playRate);
}

void PlaySyncRestart(PlaySyncClock* c, double period, double refresh) {
    *c = {};
    // Set after the reset, which puts the default period and refresh back and clears started, so
    // the next check takes a new origin.
    c->period = period;
    c->refresh = refresh;
}

PlaySyncStep PlaySyncCheck(PlaySyncClock* c, int32_t now) {
    if (!c->started) {
        c->started = true;
        c->origin = now;
        return {0, -1};
    }
    ++c->pictures;
    PlaySyncStep s = PlaySyncFor(c->pictures, c->period, c->refresh, now - c->origin);
    // Skipped frames count as played, which moves the next target past them: a skip of 1 at
    // picture 1 makes the next check judge picture 3.
    c->pictures += s.skip;
    // PlaySyncFor works from the origin, so a wait is moved back to the caller's clock; -1 must
    // stay as it is to mean no wait.
    if (s.waitUntil >= 0) s.waitUntil += c->origin;
    return s;
}

int PlayAudioRate(const SwapIntervalRow* table, int playRate, int clipRate, int refreshRate) {
    const float r = float(PlayRow(table, clipRate)->rate);
    const float p = float(PlayRow(table, playRate)->pattern[0]);
    const float f = float(clipRate > 0 ? clipRate : 1);
    // At 60 Hz with a clip rate of 30, playing at 60 gives 30 / (1 / 2) = 60, and playing at 30
    // gives 30 / (2 / 2) = 30. The result is truncated to an integer.
    return int(r / (p / (float(refreshRate) / f)));
}
