// The player against a virtual display and clock: the pull-down cadences of the tables, the
// rate shown for a request, the late-picture and audio-sync arithmetic, both play loops at the
// clip's ends, and the read-ahead ring in both directions, on short and empty clips and when
// the framestore fails.
#include "edit/playtest.h"

#include "base/videostandard.h"
#include "display/xgraphics.h"
#include "edit/playpage.h"
#include "framestore/storage.h"
#include "testsupport/testsupport.h"

#include <unistd.h>

#include <chrono>
#include <numeric>
#include <thread>

using playtest::PlayFixture;
using playtest::VirtualDisplay;

namespace {

struct Cadence {
    const SwapIntervalRow* table;
    int refresh;
    int requested;
    int clipRate;
    int shown;
    std::vector<int> cycle; // refreshes per picture, from the second swap on
};

class Cadences : public PlayFixture, public testing::WithParamInterface<Cadence> {};

TEST_P(Cadences, PicturesHoldTheTablesRefreshCounts) {
    const Cadence& c = GetParam();
    SwapInterval = c.table;
    PlayRefreshRate = int16_t(c.refresh);
    FramesPerSecondNumeric.value = c.clipRate;
    PlayFramesPerSecondNumeric.value = c.requested;
    Clip(100);
    InMemory();
    PlayRepeat = 1;
    VirtualDisplay::pressAfter = 41;
    PlayForwards();
    EXPECT_EQ(PlayShownRate(), c.shown);
    const auto& held = VirtualDisplay::held;
    ASSERT_GE(held.size(), 40u);
    for (size_t i = 1; i < 40; ++i)
        EXPECT_EQ(held[i], c.cycle[(i - 1) % c.cycle.size()]) << "swap " << i;
    // Every frame once, in order.
    const auto shown = Shown();
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], int(i)) << "swap " << i;
    EXPECT_EQ(PlayStatus, PLAY_STATUS_STOP);
    EXPECT_EQ(VirtualDisplay::inForce, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Cadences,
    testing::Values(Cadence{SwapInterval_60, 60, 24, 30, 24, {2, 3}},
                    Cadence{SwapInterval_60, 60, 26, 30, 25, {2, 2, 3, 2, 3}},
                    Cadence{SwapInterval_60, 60, 30, 30, 30, {2}},
                    Cadence{SwapInterval_50, 50, 25, 25, 25, {2}},
                    Cadence{SwapInterval_50, 50, 24, 25, 25, {2}},
                    Cadence{SwapInterval_72, 72, 24, 24, 24, {3}},
                    Cadence{SwapInterval_60, 60, 48, 24, 48, {1, 1, 1, 2, 1, 1, 1, 1, 2}}));

TEST(PlayTables, RowsAndDisplayModes) {
    struct Row {
        const SwapIntervalRow* table;
        int row, rate;
        std::vector<int16_t> pattern;
    } rows[] = {{SwapInterval_60, 0, 1, {60}},
                {SwapInterval_60, 9, 9, {7, 7, 6}},
                {SwapInterval_60, 27, 25, {2, 2, 3, 2, 3}},
                {SwapInterval_60, 60, 60, {1}},
                {SwapInterval_50, 3, 3, {17, 17, 16}},
                {SwapInterval_50, 29, 25, {2}},
                {SwapInterval_75, 5, 5, {15}},
                {SwapInterval_75, 26, 25, {3}},
                {SwapInterval_30, 24, 24, {2}},
                {SwapInterval_25, 4, 4, {25}}};
    for (const Row& r : rows) {
        const SwapIntervalRow* row = PlayRow(r.table, r.row);
        EXPECT_EQ(row->rate, r.rate) << r.row;
        std::vector<int16_t> p;
        for (const int16_t* q = row->pattern; *q; ++q)
            p.push_back(*q);
        EXPECT_EQ(p, r.pattern) << r.row;
    }
    EXPECT_EQ(PlayRow(SwapInterval_60, 99), &SwapInterval_60[60]);
    struct Mode {
        int mode, custom, refresh;
        const SwapIntervalRow* table;
    } modes[] = {{0, 0, 60, SwapInterval_60},  {2, 0, 30, SwapInterval_30},
                 {4, 0, 50, SwapInterval_50},  {5, 0, 25, SwapInterval_25},
                 {6, 0, 72, SwapInterval_72},  {7, 0, 75, SwapInterval_75},
                 {9, 50, 50, SwapInterval_50}, {9, 59, 60, SwapInterval_60}};
    for (const Mode& m : modes) {
        int16_t refresh = 0;
        EXPECT_EQ(PlayTableForMode(m.mode, m.custom, &refresh), m.table) << m.mode;
        EXPECT_EQ(refresh, m.refresh) << m.mode;
    }
}

TEST(PlayTables, LateAndSyncArithmetic) {
    EXPECT_FALSE(PlayLateFor(50000, 25)); // 1.25 periods exactly is on time
    EXPECT_TRUE(PlayLateFor(50001, 25));
    struct Case {
        int offset;
        uint32_t period, refresh;
        int32_t now;
        int skip;
        int32_t wait;
    } cases[] = {
        {10, 40000, 20000, 500000, 2, -1},     // 100 ms late: two frames skipped
        {10, 40000, 20000, 440001, 1, -1},     // just over a period late
        {10, 40000, 20000, 440000, 1, -1},     // a period late: lost for good, skipped
        {10, 40000, 20000, 430001, 1, -1},     // a period less half a refresh: jitter
        {10, 40000, 20000, 430000, 0, -1},     // no further late: shown
        {10, 40000, 20000, 420000, 0, -1},     // a refresh late: the next is on time
        {10, 40000, 40000, 420001, 1, -1},     // refreshes of a period: half of one late
        {10, 40000, 80000, 420001, 1, -1},     // a refresh longer than the period counts as it
        {10, 40000, 20000, 380000, 0, -1},     // half a period early: shown
        {10, 40000, 20000, 300000, 0, 380000}, // early: wait until half a period before
        {-10, 40000, 20000, 500000, 2, -1},    // backwards the distance counts
        {0, 41666, 20833, 0, 0, -1},
    };
    for (const Case& c : cases) {
        const PlaySyncStep s = PlaySyncFor(c.offset, c.period, c.refresh, c.now);
        EXPECT_EQ(s.skip, c.skip) << c.offset << " " << c.now;
        EXPECT_EQ(s.waitUntil, c.wait) << c.offset << " " << c.now;
    }
    // Uniform loops hand the audio the clip's rate.
    EXPECT_EQ(PlayAudioRate(SwapInterval_60, 30, 30, 60), 30);
    EXPECT_EQ(PlayAudioRate(SwapInterval_50, 25, 25, 50), 25);
    EXPECT_EQ(PlayAudioRate(SwapInterval_60, 15, 30, 60), 15);
}

// With audio sync the picture is judged against the clock since the range started, from memory
// and from disk alike: small delays add up to a skip, one long delay is made good once, and the
// exact NTSC rate keeps a long run at 29.97 free of skips and waits.
TEST_F(PlayFixture, AudioSyncSkipsAgainstTheClockSinceTheStart) {
    const int standard = VideoStandard;
    const double hz = PlayRefreshHz;
    AudioSync = 1;
    struct Case {
        const char* what;
        int ntsc, rate;
        std::vector<std::pair<int, double>> runs; // (count, interval in seconds)
        std::vector<int> skipsAt;                 // the checks that skip, one entry a frame
    } cases[] = {
        // 4 ms a picture: a skip once the picture is 30 ms (a period less half a refresh) late.
        {"each interval 1.1 periods", 0, 25, {{30, 0.044}}, {8, 18, 28}},
        {"one interval of three periods", 0, 25, {{5, 0.040}, {1, 0.120}, {20, 0.040}}, {6, 6}},
        {"29.97 for a minute", 1, 30, {{1800, 1.001 / 30}}, {}},
        {"25 for a minute", 0, 25, {{1500, 0.040}}, {}},
    };
    for (const Case& c : cases)
        for (int memory : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (memory ? " from memory" : " from disk"));
            VirtualDisplay::Reset();
            VideoStandard = c.ntsc ? VIDEO_STANDARD_NTSC : VIDEO_STANDARD_PAL;
            PlayRefreshHz = c.ntsc ? 60000.0 / 1001.0 : 50.0;
            PlayFromMemory = memory;
            PlayFramesPerSecondNumeric.value = c.rate;
            PlayFrameNumeric.value = 0;
            PlayDroppedFrame(0, 1);
            EXPECT_EQ(PlayDroppedFrame(0, 0), 0); // the first picture starts the clock
            std::vector<int> skipsAt;
            double expectedNow = 0;
            int check = 0;
            for (const auto& [count, interval] : c.runs)
                for (int i = 0; i < count; ++i) {
                    // The picture's time from the start, not a sum of rounded steps.
                    expectedNow += interval;
                    VirtualDisplay::now = expectedNow;
                    ++check;
                    // The frame the loop has reached, skipped ones included.
                    PlayFrameNumeric.value = check + int(skipsAt.size());
                    for (int n = PlayDroppedFrame(0, 0); n > 0; --n)
                        skipsAt.push_back(check);
                    EXPECT_EQ(VirtualDisplay::now, expectedNow) << "waited at " << check;
                }
            EXPECT_EQ(skipsAt, c.skipsAt);
        }
    VideoStandard = standard;
    PlayRefreshHz = hz;
}

// A picture so late that its skip would pass the range's end stops at the last frame, and the
// frames it could not skip are not carried into the next pass: the clock starts again with the
// loop, so the second pass shows every frame at its own time, neither skipping nor waiting.
TEST_F(PlayFixture, AudioSyncSkipCutShortAtTheEndLeavesTheNextPassOnTime) {
    const PlayHookTable hooks = PlayHooks;
    PlayHooks.audioEnabled = [] { return 1; };
    SwapInterval = SwapInterval_50;
    PlayRefreshRate = PlayReadAheadRate = 50;
    FramesPerSecondNumeric.value = PlayFramesPerSecondNumeric.value = 25;
    AudioSync = 1;
    PlayRepeat = 1;
    static bool late;
    static int naps;
    for (int memory : {0, 1}) {
        SCOPED_TRACE(memory ? "from memory" : "from disk");
        VirtualDisplay::Reset();
        Clip(20);
        if (memory)
            InMemory();
        else
            StartPlayReadAhead(1);
        // Frame 17 comes 0.3 s (7.5 periods) late, with two frames left in the range.
        late = true;
        naps = 0;
        PlayDevice.show = [](void* b) {
            VirtualDisplay::drawn = b;
            if (late && *static_cast<int*>(b) == playtest::Stored(17)) {
                VirtualDisplay::now += 0.3;
                late = false;
            }
        };
        PlayDevice.nap = [](int ticks) {
            VirtualDisplay::now += ticks * 0.01;
            ++naps;
        };
        VirtualDisplay::pressAfter = 40;
        PlayForwards();
        // The first pass skips frame 18 only; the second shows all twenty.
        std::vector<int> expected;
        for (int f = 0; f < 20; ++f)
            if (f != 18) expected.push_back(f);
        for (int f = 0; f < 20; ++f)
            expected.push_back(f);
        std::vector<int> shown = Shown();
        ASSERT_GE(shown.size(), expected.size());
        shown.resize(expected.size());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(naps, 0) << "a picture of the second pass waited";
        if (!memory) KillPlayReadAhead();
    }
    PlayHooks = hooks;
}

// On a display that does not pace its own swaps the player waits for the refreshes before it
// swaps, not after: the picture comes up when it is due, and the swap returns as it shows (the
// time the picture log and the audio-sync clock give the picture).
TEST_F(PlayFixture, ASoftwareDisplaysSwapIsMadeWhenItsRefreshesAreDue) {
    const double hz = PlayRefreshHz;
    PlayDeviceDefaults();
    static std::chrono::steady_clock::time_point swapped;
    PlaySwapBuffers = [] { swapped = std::chrono::steady_clock::now(); };
    PlayRefreshHz = 50;
    PlayDevice.interval(2);
    PlayDevice.swap(); // the schedule starts
    for (int i = 0; i < 3; ++i) {
        const auto before = std::chrono::steady_clock::now();
        PlayDevice.swap();
        const auto after = std::chrono::steady_clock::now();
        // Two refreshes at 50 Hz are 40 ms: the wait comes before the swap.
        EXPECT_GT(swapped - before, std::chrono::milliseconds(20)) << "swap " << i;
        EXPECT_LT(after - swapped, std::chrono::milliseconds(20)) << "swap " << i;
    }
    PlaySwapBuffers = swapbuffers;
    PlayRefreshHz = hz;
}

// The refreshes a software display shows its pictures at, on a grid of 20 ms refreshes that
// starts at 1000 s: each step is a picture with the refreshes in force since the last one was
// due, the time it is ready (in refreshes from the start) and the refresh that shows it.
TEST(PlayTables, RefreshesKeepTheirGrid) {
    struct Step {
        int interval;
        double ready;
        int64_t shown;
        const char* what;
    };
    const std::vector<std::pair<const char*, std::vector<Step>>> runs = {
        {"two refreshes a picture",
         {{2, 0.0, 0, "the first starts the grid"},
          {2, 1.5, 2, "ready early: waits for its refresh"},
          {2, 4.2, 4, "a fifth of a refresh after: still shown in it"},
          {2, 6.5, 7, "half a refresh late: the next refresh"},
          {2, 7.1, 8, "the one after keeps its own time"},
          {2, 11.5, 12, "late by all its refreshes: the first after it is ready"},
          {2, 12.5, 14, "the schedule goes on from there"},
          {2, 40.0, 40, "after a stall"},
          {2, 40.1, 42, "again from the stall"},
          {3, 42.2, 45, "a cadence's three"},
          {2, 45.0, 47, "and two"}}},
        {"a refresh shows one picture",
         {{2, 0.0, 0, "start"},
          {3, 4.5, 5, "late by less than its three refreshes"},
          {2, 5.1, 6, "due at the refresh that showed the last: the next one"},
          {2, 6.2, 7, "the one after still its own time"},
          {2, 8.2, 9, "on time"}}},
        {"one refresh a picture",
         {{1, 0.0, 0, "start"},
          {1, 0.9, 1, "on time"},
          {1, 2.6, 3, "late: a refresh lost"},
          {1, 2.7, 4, "for good"}}},
    };
    const double period = 0.02, start = 1000.0;
    for (const auto& [name, steps] : runs) {
        PlayRefreshGrid grid;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(name) + ": " + s.what);
            const int64_t n = PlayRefreshShown(&grid, period, s.interval, start + s.ready * period);
            EXPECT_EQ(n, s.shown);
            EXPECT_NEAR(PlayRefreshTime(&grid, n), start + double(s.shown) * period, 1e-9);
        }
    }
    // Another refresh rate starts a grid of its own at the picture.
    PlayRefreshGrid grid;
    PlayRefreshShown(&grid, period, 2, start);
    EXPECT_EQ(PlayRefreshShown(&grid, 0.025, 2, start + 0.07), 0);
    EXPECT_EQ(PlayRefreshShown(&grid, 0.025, 2, start + 0.08), 2);
    EXPECT_NEAR(PlayRefreshTime(&grid, 2), start + 0.12, 1e-9);
}

// The program's paced swap on the real clock, 20 Hz refreshes and two a picture (100 ms): a
// picture made late by a third of a refresh shows at the next refresh and the one after keeps
// its own time; one late by a refresh and a third shows at the first refresh after it is ready
// and the schedule goes on from there. Every swap stays on the grid the on-time ones laid down.
TEST_F(PlayFixture, ALateSwapLeavesTheFollowingSwapsOnTheRefreshGrid) {
    using Clock = std::chrono::steady_clock;
    using ms = std::chrono::duration<double, std::milli>;
    const double hz = PlayRefreshHz;
    PlayDeviceDefaults();
    static std::vector<Clock::time_point> swaps;
    PlaySwapBuffers = [] { swaps.push_back(Clock::now()); };
    PlayRefreshHz = 20;
    PlayDevice.interval(2);
    const ms refresh(50.0);
    struct Case {
        double late;                  // refreshes after the picture's due it is ready
        std::vector<double> expected; // the late swap and the next: refreshes after its due
    } cases[] = {{0.3, {1, 2, 4}}, {1.3, {2, 4, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("late by " + std::to_string(c.late) + " refreshes");
        swaps.clear();
        for (int i = 0; i < 4; ++i)
            PlayDevice.swap();
        // The grid the on-time swaps lie on: a wake-up can come late, never early.
        Clock::time_point grid = swaps[0];
        for (size_t i = 1; i < swaps.size(); ++i)
            grid = std::min(grid, swaps[i] - std::chrono::duration_cast<Clock::duration>(
                                                 refresh * 2.0 * double(i)));
        const Clock::time_point due =
            grid + std::chrono::duration_cast<Clock::duration>(refresh * 2.0 * 4.0);
        std::this_thread::sleep_until(
            due + std::chrono::duration_cast<Clock::duration>(refresh * c.late));
        for (size_t i = 0; i < c.expected.size(); ++i)
            PlayDevice.swap();
        double closest = 1e9;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const double off = ms(swaps[4 + i] - due).count() - c.expected[i] * refresh.count();
            EXPECT_GT(off, -10.0) << "swap " << i << " came before its refresh";
            closest = std::min(closest, off);
        }
        EXPECT_LT(closest, 10.0) << "no swap on its refresh";
    }
    PlaySwapBuffers = swapbuffers;
    PlayRefreshHz = hz;
}

TEST_F(PlayFixture, LatePicturesAreCountedInAUniformLoop) {
    Clip(50);
    InMemory();
    int dropped = 0;
    PlayDevice.updateFrame = [] {};
    VirtualDisplay::extraPerShow = 0.02; // 20 ms more per picture: every picture late at 30
    VirtualDisplay::pressAfter = 10;
    PlayHooks.softEditUpdateReel = nullptr;
    PlayDevice.updateFrame = [] {
        if (PlayDroppedFrames) VirtualDisplay::held.back() = -PlayDroppedFrames;
    };
    PlayForwards();
    for (int h : VirtualDisplay::held)
        dropped = std::max(dropped, -h);
    EXPECT_GE(dropped, 7);
    EXPECT_EQ(PlayDroppedFrames, 0); // cleared when the loop ends
}

// The player's start-up takes the table of the monitor the video settings give: the standard's
// own (50 Hz for PAL, 59.94 for NTSC) unless a HiRes line chose another. A clip of 100 frames
// played through then plays at the standard's rate on that display's refreshes.
TEST_F(PlayFixture, StartUpChoosesTheTableOfTheConfiguredMonitor) {
    struct Case {
        int standard, hires;
        int refresh;
        double hz, fps;
    } cases[] = {
        {VIDEO_STANDARD_PAL, -1, 50, 50.0, 25.0},
        {VIDEO_STANDARD_NTSC, -1, 60, 59.94, 30.0},
        {VIDEO_STANDARD_PAL, 0, 60, 60.0, 25.0},  // 60HZ: PAL's 25 in the 3:2 cadence
        {VIDEO_STANDARD_NTSC, 5, 25, 25.0, 25.0}, // 25HZF: NTSC's 30 shows 25
    };
    // Start-up without a screen: no viewers, the headers of 8-bit frames.
    const int16_t width = FrameWidth, depth = FrameDepth, proxyDepth = ProxyDepth;
    FrameWidth = 0;
    FrameDepth = ProxyDepth = 130;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "standard " << c.standard << ", mode " << c.hires);
        VideoStandard = c.standard;
        VideoHiresRate = c.hires;
        FramesPerSecondNumeric.value = -1;
        PlayInit();
        EXPECT_EQ(PlayRefreshRate, c.refresh);
        EXPECT_NEAR(PlayRefreshHz, c.hz, 0.005);
        VirtualDisplay::Reset();
        Clip(100);
        InMemory();
        PlayForwards();
        ASSERT_EQ(Shown().size(), 100u);
        // The 99 intervals between the 100 pictures, in refreshes (the first swap shows none).
        const auto& held = VirtualDisplay::held;
        ASSERT_GE(held.size(), 100u);
        const int refreshes = std::accumulate(held.begin() + 1, held.begin() + 100, 0);
        EXPECT_NEAR(99.0 * PlayRefreshRate / refreshes, c.fps, 0.3);
        PlayUnInit();
    }
    FrameWidth = width;
    FrameDepth = depth;
    ProxyDepth = proxyDepth;
    VideoStandard = VIDEO_STANDARD_NTSC;
    VideoHiresRate = -1;
}

TEST_F(PlayFixture, ForwardsFromTheLastFrameWrapsOnceThenStops) {
    Clip(5, 4);
    InMemory();
    PlayForwards();
    EXPECT_EQ(Shown(), (std::vector<int>{4, 0, 1, 2, 3, 4}));
    EXPECT_EQ(PlayEndReached, 1);
    EXPECT_EQ(PlayFrameNumeric.value, 4);
}

TEST_F(PlayFixture, BackwardsFromFrameZeroStartsAtTheEnd) {
    Clip(5, 0);
    InMemory();
    PlayBackwards();
    EXPECT_EQ(Shown(), (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST_F(PlayFixture, LoopingInMemoryShowsEveryFrameOfEveryPass) {
    Clip(4, 0);
    InMemory();
    PlayRepeat = 1;
    VirtualDisplay::pressAfter = 10;
    PlayForwards();
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
    VirtualDisplay::Reset();
    VirtualDisplay::pressAfter = 10;
    PlayFrameNumeric.value = 3;
    PlayBackwards();
    EXPECT_EQ(Shown(), (std::vector<int>{3, 2, 1, 0, 3, 2, 1, 0, 3, 2}));
}

TEST_F(PlayFixture, ReadAheadRingForwardsWrapsAndBackwardsFromZero) {
    Clip(12, 9);
    StartPlayReadAhead(1);
    std::vector<int> forwards;
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(PlayConsumerWait());
        forwards.push_back(PlayConsumerFrame());
        EXPECT_EQ(*static_cast<int*>(PlayConsumerBuffer()), playtest::Stored(forwards.back()));
        ASSERT_TRUE(PlayConsumerAdvance());
    }
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(forwards[size_t(i)], (9 + i) % 12) << i;

    PlayFrameNumeric.value = 0;
    ASSERT_EQ(PlaySetReadAheadDirection(-1), 1);
    std::vector<int> backwards;
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(PlayConsumerWait());
        backwards.push_back(PlayConsumerFrame());
        ASSERT_TRUE(PlayConsumerAdvance());
    }
    EXPECT_EQ(backwards, (std::vector<int>{0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11}));
    EXPECT_EQ(PlaySetReadAheadDirection(-1), 0); // already backwards
}

TEST_F(PlayFixture, PlayFromTheRingShowsEveryFrameOnce) {
    Clip(37, 0);
    StartPlayReadAhead(1);
    PlayForwards();
    std::vector<int> expect;
    for (int i = 0; i < 37; ++i)
        expect.push_back(i);
    EXPECT_EQ(Shown(), expect);
}

TEST_F(PlayFixture, AClipShorterThanARingRepeatsItsFrames) {
    Clip(3, 1);
    StartPlayReadAhead(1);
    std::vector<int> frames;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(PlayConsumerWait());
        frames.push_back(PlayConsumerFrame());
        ASSERT_TRUE(PlayConsumerAdvance());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0}));
}

TEST_F(PlayFixture, AnEmptyClipStopsWithAMessage) {
    Clip(0);
    for (void (*op)() : {PlayForwards, PlayBackwards, PlayStepForward, PlayShuttle}) {
        MessageBuffer[0] = '\0';
        PlayStatus = PLAY_STATUS_FORWARDS;
        op();
        EXPECT_EQ(PlayStatus, PLAY_STATUS_STOP);
        EXPECT_NE(std::strstr(MessageBuffer, "no frames"), nullptr) << MessageBuffer;
    }
    EXPECT_TRUE(VirtualDisplay::held.empty());
}

TEST_F(PlayFixture, AFramestoreReadErrorStopsPlaybackCleanly) {
    Clip(200, 0);
    StartPlayReadAhead(1);
    VirtualDisplay::pressAfter = 1 << 30;
    // The first rings read, then the framestore fails.
    std::thread fail([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        failReads = 1;
    });
    PlayRepeat = 1; // without the error the loop would never end
    PlayForwards();
    fail.join();
    EXPECT_EQ(PlayStatus, PLAY_STATUS_STOP);
    EXPECT_NE(std::strstr(MessageBuffer, "could not be read"), nullptr) << MessageBuffer;
    KillPlayReadAhead();
    EXPECT_FALSE(PlayReadAheadRunning());
}

TEST_F(PlayFixture, MemoryModeStartsNoTaskAndKillWithoutTaskReturns) {
    Clip(10);
    KillPlayReadAhead(); // nothing running
    PlayFromMemory = 1;
    StartPlayReadAhead(-1);
    EXPECT_FALSE(PlayReadAheadRunning());
    EXPECT_EQ(PlayReadAheadDirection.load(), -1);
    EXPECT_EQ(PlaySetReadAheadDirection(1), 0);
}

TEST_F(PlayFixture, ADirectionChangeIsAcknowledgedWhileTheTaskWaits) {
    Clip(100, 50);
    StartPlayReadAhead(1);
    // Every ring is full: the task waits for a free one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto t0 = std::chrono::steady_clock::now();
    PlayReadAheadDirection.store(-1);
    PlayReadAheadRequest.store(1);
    while (PlayReadAheadRequest.load())
        std::this_thread::yield();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    EXPECT_LT(ms, 60);
    ASSERT_TRUE(PlayConsumerWait());
    EXPECT_EQ(PlayConsumerFrame(), 50);
    ASSERT_TRUE(PlayConsumerAdvance());
    EXPECT_EQ(PlayConsumerFrame(), 49);
}

TEST_F(PlayFixture, StepsAndJumps) {
    Clip(10, 5);
    InMemory();
    // A press released before half a second makes one step.
    int polls = 0;
    static int* pollsOf = &polls;
    PlayDevice.penDown = [] { return (*pollsOf)++ < 2 ? 1 : 0; };
    PlayStepForward();
    EXPECT_EQ(PlayFrameNumeric.value, 6);
    polls = 0;
    PlayStepBackward();
    EXPECT_EQ(PlayFrameNumeric.value, 5);
    // Called with the pen up (a hot key), steps do nothing.
    PlayDevice.penDown = [] { return 0; };
    PlayStepForward();
    EXPECT_EQ(PlayFrameNumeric.value, 5);
    PlayEnd();
    EXPECT_EQ(PlayFrameNumeric.value, 9);
    PlayStart();
    EXPECT_EQ(PlayFrameNumeric.value, 0);
    EXPECT_EQ(PlayStatus, PLAY_STATUS_STOP);
}

TEST_F(PlayFixture, ShuttleSpeedFollowsThePenAndPausesOnTheCentre) {
    GraphicsMaxX = 1279; // centre 639
    Clip(100, 10);
    InMemory();
    PlayFramesPerSecondNumeric.value = 25;
    static std::vector<int> rates;
    static int x;
    rates.clear();
    // The pen lands, then moves to 35 pixels right of the centre.
    x = 639 + 35;
    PlayDevice.penX = [] { return VirtualDisplay::swaps < 3 ? 639 + 20 : x; };
    PlayDevice.penDown = [] { return VirtualDisplay::swaps < 12 ? 1 : 0; };
    PlayDevice.updateFrame = [] { rates.push_back(PlayFramesPerSecondNumeric.value); };
    PlayShuttle();
    EXPECT_EQ(rates.back(), 3);                      // 35 pixels right: rate 3
    EXPECT_EQ(PlayFramesPerSecondNumeric.value, 25); // the rate comes back afterwards
    EXPECT_EQ(PlayStatus, PLAY_STATUS_STOP);
    const auto forwards = Shown();
    EXPECT_GT(forwards.back(), 10);
    // On the centre a memory clip pauses.
    VirtualDisplay::Reset();
    x = 639;
    PlayDevice.penX = [] { return x; };
    PlayShuttle();
    const auto paused = Shown();
    ASSERT_GE(paused.size(), 3u);
    EXPECT_EQ(paused.back(), paused[paused.size() - 2]);
}

} // namespace

namespace {
int lockDuringPlay;
} // namespace

// The volume lock is this process's for the whole of a loop or shuttle and free afterwards,
// however the loop ended; outside writers wait on it.
TEST_F(PlayFixture, TheVolumeLockIsHeldOnlyWhilePlaying) {
    testsupport::TempDir dir;
    ASSERT_EQ(OpenVolume((dir.path() / "volume").c_str(), 8, 1, 1), 0);
    struct Case {
        const char* name;
        void (*play)();
        bool failing;
    };
    const Case cases[] = {
        {"forwards", PlayForwards, false},
        {"backwards", PlayBackwards, false},
        {"shuttle", PlayShuttle, false},
        {"forwards, the framestore failing", PlayForwards, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualDisplay::Reset();
        Clip(6, 2);
        if (c.failing) {
            StartPlayReadAhead(1);
            failReads = 1;
        } else {
            InMemory();
        }
        VirtualDisplay::pressAfter = 3;
        lockDuringPlay = 0;
        PlayDevice.updateFrame = [] { lockDuringPlay = IsVolumeLock(); };
        c.play();
        if (c.failing) KillPlayReadAhead();
        failReads = 0;
        EXPECT_EQ(lockDuringPlay, int(getpid()));
        EXPECT_EQ(IsVolumeLock(), 0);
    }
    CloseVolume();
}
