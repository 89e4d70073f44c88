// The processing pages' clip processes on a file-backed framestore at the store's frame size:
//   RunningAverage/N  the running box average of a 30-frame clip over N = 2 and N = 50 frames
//                     (the window slides: its cost should not grow with N; goal within 1.2x);
//   FilmExpandVsFfmpeg  film expand of 96 frames into 120 against ffmpeg's telecine (3:2) of the
//                     same frames as raw rgb24 from a file into a file, run alternately so that
//                     the machine's load falls on both alike: the medians and their ratio.
//
//   bench/batch_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "batch/formateffects.h"
#include "batch/processing.h"
#include "frames/frameio.h"
#include "framestore/framerefs.h"
#include "reels/clipstoretest.h"
#include "testsupport/testsupport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

ClipStoreForTest* Store = nullptr;

void Start() {
    if (Store) return;
    Store = new ClipStoreForTest(1200);
    ProcessingUserInterrupt = [] { return 0; };
    FormatUserInterrupt = [] { return 0; };
}

// The clips made by a run go again, their frames freed for the next.
void Clear() {
    ReelErase(1);
}

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BM_RunningAverage(benchmark::State& state) {
    Start();
    static ClipRecord* source = ClipStoreForTest::MakeClip(0, 30, 1);
    AverageType = 0;
    AverageWhichFrames = 0;
    AverageOver.value = int(state.range(0));
    for (auto _ : state) {
        ProcessAverageClip(source, 1, -1);
        state.PauseTiming();
        Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * source->Frames);
    state.counters["width"] = FrameWidth;
    state.counters["height"] = FrameHeight;
}

void BM_FilmExpandVsFfmpeg(benchmark::State& state) {
    Start();
    constexpr int kFrames = 96;
    static ClipRecord* source = ClipStoreForTest::MakeClip(0, kFrames, 7);
    // The same frames, rows top first, as ffmpeg's raw input.
    const std::filesystem::path in = Store->home.path() / "in.rgb";
    const std::filesystem::path out = Store->home.path() / "out.rgb";
    {
        const size_t row = size_t(FrameWidth) * 3;
        std::string raw;
        std::vector<uint8_t> p(FrameBufferSize);
        for (int i = 0; i < kFrames; i++) {
            ReadFrame(source->table[i].No, p.data());
            for (int r = FrameHeight - 1; r >= 0; r--)
                raw.append(reinterpret_cast<const char*>(p.data()) + r * row, row);
        }
        testsupport::WriteFile(in, raw);
    }
    const std::string size = std::to_string(FrameWidth) + "x" + std::to_string(FrameHeight);
    std::vector<double> ours, theirs, ratio;
    for (auto _ : state) {
        double t = NowMs();
        FormatFilmExpandClip(source, 1, -1);
        const double o = NowMs() - t;
        Clear();
        t = NowMs();
        const int rc = testsupport::RunProgram({"/usr/bin/ffmpeg",
                                                "-v",
                                                "error",
                                                "-nostdin",
                                                "-y",
                                                "-f",
                                                "rawvideo",
                                                "-pix_fmt",
                                                "rgb24",
                                                "-s",
                                                size,
                                                "-r",
                                                "24",
                                                "-i",
                                                in.string(),
                                                "-vf",
                                                "telecine=first_field=top:pattern=32",
                                                "-fps_mode",
                                                "passthrough",
                                                "-f",
                                                "rawvideo",
                                                "-pix_fmt",
                                                "rgb24",
                                                out.string()});
        const double f = NowMs() - t;
        if (rc != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        ours.push_back(o);
        theirs.push_back(f);
        ratio.push_back(o / f);
    }
    if (ours.empty()) return;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["ours_ms"] = median(ours);
    state.counters["ffmpeg_ms"] = median(theirs);
    state.counters["ratio"] = median(ratio);
    state.counters["ours_fps"] = 1000.0 * kFrames * 5 / 4 / median(ours);
    state.counters["ffmpeg_fps"] = 1000.0 * kFrames * 5 / 4 / median(theirs);
}

} // namespace

BENCHMARK(BM_RunningAverage)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilmExpandVsFfmpeg)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
