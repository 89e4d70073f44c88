// The tracker's costs: one tracking step of one tracker (correlation, peak search and sub-pixel
// refinement) at reference/search half sizes 10/15, 31/63 and 127/255 on an 8-bit RGB frame,
// against OpenCV's matchTemplate (TM_CCOEFF_NORMED) with minMaxLoc and a parabola through the
// peak on each axis (the same sub-pixel step) on the same window and pattern, into a surface
// made before the runs, both giving their position's error against the true move; and whole Auto runs (track one frame, render it with oversampling, write it) in
// frames per second at 720x486 and 2048x1556. One thread throughout.
#include "tracker/stabanalysis.h"
#include "tracker/stabmatch.h"
#include "tracker/stabrender.h"
#include "tracker/stabtest.h"

#include <benchmark/benchmark.h>

#ifdef ZINTH_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int FW = 720, FH = 576;

struct StepRig {
    StabEnv env{8, FW, FH};
    StabRig rig;
    StabClip clip;
    int hw, hs;
    explicit StepRig(int hw_, int hs_)
        : rig(env, 1, 1u << 18, static_cast<unsigned>((2 * 255 + 1) * (2 * 255 + 1) * 3)), hw(hw_),
          hs(hs_) {
        for (double move : {0.0, 2.3}) {
            clip.frames.emplace_back(env.FrameBytes());
            StabMakeFrame(clip.frames.back().data(), FW, FH, 8, move, -move / 2);
        }
        rig.Track(&clip, 1, 2);
        StabRecord* e = rig.e;
        stabSetRef(e, 0, 1, FW / 2, FH / 2, 2.0f * hw + 1, 2.0f * hw + 1);
        stabSetTrack(e, 0, 1, FW / 2, FH / 2, 2.0f * hs + 1, 2.0f * hs + 1);
        stabPrepareReference(e, 0, 1);
        stabReadTracked(e, 2, e->trackedBuffer);
    }
    int Step(float* x, float* y) {
        StabRecord* e = rig.e;
        StabTrackerRecord* r = &e->trackers[0];
        float stats[6];
        return stabCrossCorrelate(e, 0, e->trackedBuffer, FW / 2, FH / 2, FW, FH, r->patch,
                                  r->capHalfWidth, r->capHalfHeight, e->fftBuffer, r->fftWidth,
                                  r->fftHeight, stats, x, y, 2);
    }
};

void TrackingStep(benchmark::State& state) {
    StepRig s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    float x = 0, y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.Step(&x, &y));
        benchmark::ClobberMemory();
    }
    state.counters["fft"] = s.rig.e->trackers[0].fftWidth;
    state.counters["x_error"] = x - (FW / 2 + 2.3);
    state.counters["y_error"] = y - (FH / 2 - 1.15);
}
BENCHMARK(TrackingStep)
    ->Args({10, 15})
    ->Args({31, 63})
    ->Args({127, 255})
    ->Unit(benchmark::kMicrosecond);

#ifdef ZINTH_BENCH_OPENCV
// The same pattern in the same window: the window is the engine's (FFT size less one, square),
// the pattern the captured box.
void OpenCVMatchTemplate(benchmark::State& state) {
    StepRig s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    cv::setNumThreads(1); // one thread, as the tracking step
    const int n = s.rig.e->trackers[0].fftWidth - 1, p = 2 * s.hw + 1;
    cv::Mat frame1(FH, FW, CV_8UC3, s.clip.frames[0].data());
    cv::Mat frame2(FH, FW, CV_8UC3, s.clip.frames[1].data());
    cv::Mat pattern = frame1(cv::Rect(FW / 2 - s.hw, FH / 2 - s.hw, p, p)).clone();
    cv::Mat window = frame2(cv::Rect(FW / 2 - n / 2, FH / 2 - n / 2, n, n));
    cv::Mat surface(n - p + 1, n - p + 1, CV_32F);
    cv::Point best;
    double dx = 0, dy = 0;
    // The vertex of the parabola through the peak and its two neighbours, as the tracker refines
    // its peak.
    auto vertex = [](float a, float b, float c) {
        const double d = a - 2.0 * b + c;
        return d < 0 ? 0.5 * (a - c) / d : 0.0;
    };
    for (auto _ : state) {
        cv::matchTemplate(window, pattern, surface, cv::TM_CCOEFF_NORMED);
        cv::minMaxLoc(surface, nullptr, nullptr, nullptr, &best);
        const int bx = best.x, by = best.y;
        dx = bx > 0 && bx < surface.cols - 1
                 ? vertex(surface.at<float>(by, bx - 1), surface.at<float>(by, bx),
                          surface.at<float>(by, bx + 1))
                 : 0;
        dy = by > 0 && by < surface.rows - 1
                 ? vertex(surface.at<float>(by - 1, bx), surface.at<float>(by, bx),
                          surface.at<float>(by + 1, bx))
                 : 0;
        benchmark::DoNotOptimize(dx);
        benchmark::DoNotOptimize(dy);
    }
    state.counters["x_error"] = FW / 2 - n / 2 + best.x + dx + s.hw - (FW / 2 + 2.3);
    state.counters["y_error"] = FH / 2 - n / 2 + best.y + dy + s.hw - (FH / 2 - 1.15);
}
BENCHMARK(OpenCVMatchTemplate)
    ->Args({10, 15})
    ->Args({31, 63})
    ->Args({127, 255})
    ->Unit(benchmark::kMicrosecond);
#endif

// Four trackers at 31/63 on one 720x576 frame: the analysis of one frame.
void FourTrackers(benchmark::State& state) {
    StabEnv env(8, FW, FH);
    StabRig rig(env, 4, 1u << 16, 4u * 63 * 63 * 3 + 64);
    StabClip clip;
    for (int f = 0; f < 8; ++f) {
        clip.frames.emplace_back(env.FrameBytes());
        StabMakeFrame(clip.frames.back().data(), FW, FH, 8, 0.7 * f, 0.3 * f);
    }
    rig.Track(&clip, 1, 8);
    StabRecord* e = rig.e;
    const float at[4][2] = {{200, 150}, {520, 150}, {200, 420}, {520, 420}};
    for (int t = 0; t < 4; ++t) {
        stabSetRef(e, t, 1, at[t][0], at[t][1], 63, 63);
        stabSetTrack(e, t, 1, at[t][0], at[t][1], 127, 127);
        e->trackers[t].active = 1;
    }
    int f = 1;
    for (auto _ : state) {
        stabAnalyzeTracks(e, f);
        f = f % 8 + 1;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FourTrackers)->Unit(benchmark::kMillisecond);

// Auto: track the frame, render it with oversampling, write it.
std::vector<uint8_t> Written;
int Write(StabRecord* e, int, void* buffer) {
    std::memcpy(Written.data(), buffer, Written.size());
    return e != nullptr;
}

void AutoRun(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    StabEnv env(8, w, h);
    StabRig rig(env, 4);
    StabClip clip;
    for (int f = 0; f < 6; ++f) {
        clip.frames.emplace_back(env.FrameBytes());
        StabMakeFrame(clip.frames.back().data(), w, h, 8, 0.7 * f, -0.4 * f);
    }
    Written.resize(env.FrameBytes());
    rig.Stabilise(&clip, 1, 6, Write);
    StabRecord* e = rig.e;
    e->oversampling = 1;
    stabSetRef(e, 0, 1, w / 2.0f, h / 2.0f, 21, 21);
    int f = 1;
    for (auto _ : state) {
        stabTrackFrame(e, 0, f);
        StabilizerRenderResult(e, 0, f);
        e->writeResult(e, f, e->workBuffer);
        f = f % 6 + 1;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(AutoRun)->Args({720, 486})->Args({2048, 1556})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
