// Dump out and dump in of 20 frames through boards 2 and 1 of the software board against the
// text-line recorder (its input the board's output cable, its output the board's input cable,
// both on the real-time frame clock at 25 frames a second). Board 1 puts its frames out on its
// second output: a recorder of its own takes them. Each dump's counter "of_floor" is its rate
// over the rate of its floor, the least time the dump's pauses and the frame clock allow (a
// tick is a hundredth of a second, a frame period 4 ticks):
//
// Dump out: 10 ticks after the recorder's set-up, 6 + trunc(speed x 4) = 10 before each frame
// after the first, 30 at the end: 2.4 s for 20 frames. The board's output and the recorder's
// record of each frame run inside those pauses.
//
// Dump in: 10 ticks after the go-to and 25 before the first capture (0.35 s), then the frame
// clock's own waits, which no dump in can shorten: the step that follows each capture shows on
// the recorder's output only from the next frame boundary, and that frame is captured whole by
// the boundary after: two periods each frame after the first. The first capture can end at the
// first boundary after the pauses, taking the whole frame the recorder sent before it. That is
// what a disk recorder does: it takes a command at its next frame and plays the frame stepped to
// from there. 0.35 s + 2 x 19 periods = 1.87 s for 20 frames, on both boards. They differ in who
// steps, not in the floor: board 2's task steps once its capture is in, board 1's main loop as
// soon as it sees the frame (its wait for a slot ends at the task's flag; even its whole 2-tick
// nap would end before the next boundary, leaving the floor as it is). The conversion and the
// write of each frame run while the recorder steps and the next frame comes in; only the last
// one's few milliseconds fall outside. Board 1 leaves out the two steps before the first capture
// (and the 25 ticks after the first of them) that would put the recorder two frames past the
// start.
//
// ZINTH_DUMP_TIMELINE set prints each board's last dump in moment by moment on stderr.
#include "base/videostandard.h"
#include "frame/colordepth.h"
#include "framestore/framerefs.h"
#include "platform/frameclock.h"
#include "platform/videoboard.h"
#include "reels/clipstoretest.h"
#include "sim/ddrtest.h"
#include "sim/recordertest.h"
#include "tasks/mptest.h"
#include "video/boardhooks.h"
#include "video/ddr.h"
#include "video/galileo.h"
#include "video/impactboard.h"
#include "video/record.h"
#include "video/videosettings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kFrames = 20;

struct Bench {
    ClipStoreForTest store{300};
    MpSession session{2};
    std::unique_ptr<simtest::Recorder> rec, rec1; // rec1: board 1's dump out
    ClipRecord* clip = nullptr;
    std::filesystem::path run;
    VideoBoardSetup setup; // board 2's: board 1 makes the software board its own while it runs
    std::unique_ptr<simtest::Recorder> Recorder(const std::string& videoIn,
                                                const std::string& videoOut) {
        return std::make_unique<simtest::Recorder>(
            "a65", 200, 0, simtest::Faces{},
            simtest::DeckOptions{true,
                                 0,
                                 1.6,
                                 {"--clock", (run / "frameclock").string(), "--video-in", videoIn,
                                  "--video-out", videoOut}});
    }
    static void Use(const simtest::Recorder& r) {
        simtest::DdrConfigure({"Ddr A65, " + r.line() + ", 0, 1.6, 1, 200"});
    }
    Bench() {
        run = store.home.path() / "run";
        std::filesystem::create_directories(run);
        setenv("ZINTH_FRAME_CLOCK", (run / "frameclock").c_str(), 1);
        platform::ProgramFrameClock().SetStepped(false);
        setup.cableDir = run.string();
        VideoBoardConfigure(setup);
        VideoBoardSetReachable(true);
        VideoStandard = VIDEO_STANDARD_PAL;
        VideoDevice = VIDEO_BOARD_2;
        VideoInputFormat = VideoOutputFormat = 9;
        VideoInSync = VideoOutSync = 0;
        VideoWidth = 720;
        VideoHeight = 576;
        ClrSetDepth(8, 0);
        RecordResetPage();
        EnableVideoDumpMenu();
        VideoBoardHooks.recordFrames = [](int n) { DdrRecordFrames(n); };
        rec = Recorder(VideoBoardCablePath(false, 1), VideoBoardCablePath(true, 1));
        rec1 = Recorder(VideoBoardCablePath(false, 2), (run / "board1.recorder.out").string());
        Use(*rec);
        clip = ClipStoreForTest::MakeClip(0, kFrames, 1);
    }
};

// A dump in's timeline (ZINTH_DUMP_TIMELINE set: the last run of each board, on stderr): each
// moment in frame periods since the first capture's frame boundary, and how far into its own
// frame it came.
struct Moment {
    int what, frame;
    double at; // CLOCK_MONOTONIC seconds, the frame clock's time base
    uint64_t count;
};
std::mutex momentsLock;
std::vector<Moment> moments;
void Note(int what, int frame) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const double at = double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    const uint64_t count = platform::ProgramFrameClock().Count();
    std::lock_guard<std::mutex> g(momentsLock);
    moments.push_back({what, frame, at, count});
}
void PrintTimeline(int board) {
    static const char* const names[] = {"capture begin", "capture end", "step told", "slot ready",
                                        "slot taken",    "converted",   "written"};
    std::lock_guard<std::mutex> g(momentsLock);
    if (moments.empty()) return;
    platform::FrameClock& clock = platform::ProgramFrameClock();
    const double period = 1.0 / clock.Rate();
    const double origin = clock.SecondsAt(moments.front().count);
    std::fprintf(stderr, "dump in, board %d: periods from the first capture's frame boundary\n",
                 board);
    for (const Moment& m : moments)
        std::fprintf(stderr, "  frame %2d %-13s %7.3f  (count %llu + %4.1f ms)\n", m.frame,
                     names[m.what], (m.at - origin) / period,
                     static_cast<unsigned long long>(m.count),
                     (m.at - clock.SecondsAt(m.count)) * 1e3);
    moments.clear();
}

Bench& TheBench() {
    static Bench b;
    return b;
}

// Frames a second, and the rate over the floor's (floorSeconds for one dump).
void Rates(benchmark::State& state, double floorSeconds) {
    const double runs = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(kFrames) * runs, benchmark::Counter::kIsRate);
    state.counters["of_floor"] =
        benchmark::Counter(floorSeconds * runs, benchmark::Counter::kIsRate);
}

// Each dump through board 2, then board 1: three dumps timed by hand.
void OnBothBoards(benchmark::internal::Benchmark* b) {
    b->ArgName("board")
        ->Arg(VIDEO_BOARD_2)
        ->Arg(VIDEO_BOARD_1)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
}

void BM_DumpOut(benchmark::State& state) {
    Bench& b = TheBench();
    const int board = int(state.range(0));
    VideoDevice = board;
    if (board == VIDEO_BOARD_1) {
        b.Use(*b.rec1);
        InitVideoGalileo();
    }
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        DumpClipOutOf(b.clip);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
    }
    if (board == VIDEO_BOARD_1) {
        UnInitVideoGalileo();
        VideoBoardConfigure(b.setup);
        b.Use(*b.rec);
    }
    VideoDevice = VIDEO_BOARD_2;
    Rates(state, (10 + 10 * (kFrames - 1) + 30) / 100.0);
}
BENCHMARK(BM_DumpOut)->Apply(OnBothBoards);

void BM_DumpIn(benchmark::State& state) {
    Bench& b = TheBench();
    const int board = int(state.range(0));
    VideoDevice = board;
    if (board == VIDEO_BOARD_1) InitVideoGalileo();
    DumpClipInFramesNumeric.value = kFrames;
    const bool timeline = std::getenv("ZINTH_DUMP_TIMELINE") != nullptr;
    if (timeline) RecordHooks.moment = Note;
    for (auto _ : state) {
        if (timeline) {
            std::lock_guard<std::mutex> g(momentsLock);
            moments.clear();
        }
        const auto t0 = std::chrono::steady_clock::now();
        ClipRecord* made = DumpClipInTo(1, -1);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        short reel, pos;
        if (made && ReelFindClip(made, &reel, &pos)) ClipDelete(reel, pos);
    }
    RecordHooks.moment = nullptr;
    if (timeline) PrintTimeline(board);
    if (board == VIDEO_BOARD_1) {
        UnInitVideoGalileo();
        VideoBoardConfigure(b.setup);
    }
    VideoDevice = VIDEO_BOARD_2;
    Rates(state, (10 + 25) / 100.0 + 2 * (kFrames - 1) / 25.0);
}
BENCHMARK(BM_DumpIn)->Apply(OnBothBoards);

} // namespace

BENCHMARK_MAIN();
