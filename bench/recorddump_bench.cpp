// Dump out and dump in of 20 frames through boards 2 and 1 of the software board against the
// text-line recorder (its input the board's output cable, its output the board's input cable,
// both on the real-time frame clock at 25 frames a second). A dump out pauses 6 ticks, then
// trunc(speed x 4) = 4 ticks before each frame after the first (a tick is a hundredth of a
// second): at most 10 frames a second. The counter "of_floor" is the rate reached over that
// rate. A dump in has no pause of its own a frame: its counter is the rate over the video rate
// (one frame captured, the recorder stepped, the stepped frame shown from the next frame on).
// Board 1 puts its frames out on its second output: a recorder of its own takes them.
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
    static const char* const names[] = {"capture begin", "capture end", "step told",
                                        "slot ready",    "slot taken",  "converted",
                                        "written"};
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
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
    const double floorSeconds = (10 + 10 * (kFrames - 1) + 30) / 100.0;
    state.counters["of_floor"] =
        benchmark::Counter(floorSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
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
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
    state.counters["of_video_rate"] = benchmark::Counter(
        double(kFrames) * double(state.iterations()) / 25.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DumpIn)->Apply(OnBothBoards);

} // namespace

BENCHMARK_MAIN();
