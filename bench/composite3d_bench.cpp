// The preparation of one 3D compositing layer against the same steps done with OpenCV: the
// matte's blue taken out, the colour and the alpha box-blurred (blur 20: a 41 x 41 window), the
// crop's margins cleared and its soft edge (10 pixels) made by an integer multiply with a
// ramp, the two merged once into four channels, and the shadow matte (softness 10) blurred
// from the alpha, every output made once and reused as ours are; on one
// worker and on all the processors the run may use (taskset narrows them). Rounds
// alternate the two so that the machine's other load falls on both alike; the counters are
// the median milliseconds and their ratio (ours / OpenCV's), per size, depth and worker count.
#include "channel/channel.h"
#include "composite3d/layerprep.h"
#include "composite3d/layers.h"
#include "composite3d/layertest.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int BLUR = 20, SOFT = 10, SHADOW = 10, MARGIN = 40;

double Seconds(const auto& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The soft edge as OpenCV's peer does it: a ramp from 0 to full scale over SOFT pixels inside
// the rectangle, in the alpha's own type, which the alpha is multiplied by (scaled back by full
// scale): the margins cleared and the edge made in one integer pass, no float planes.
cv::Mat EdgeRamp(int w, int h, int type) {
    const double full = type == CV_8U ? 255.0 : 65535.0;
    cv::Mat ramp(h, w, CV_32F, cv::Scalar(0));
    const int x1 = MARGIN, y1 = MARGIN, x2 = w - MARGIN - 1, y2 = h - MARGIN - 1;
    for (int y = y1; y <= y2; ++y) {
        float* r = ramp.ptr<float>(y);
        for (int x = x1; x <= x2; ++x) {
            const int d = std::min({x - x1, x2 - x, y - y1, y2 - y});
            r[x] = float(full * (d >= SOFT ? 1.0 : double(d) / SOFT));
        }
    }
    cv::Mat out;
    ramp.convertTo(out, type);
    return out;
}

void Prepare(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1)), depth = int(state.range(2));
    // All the processors this run may use: a run pinned with taskset gets as many as it names.
    cpu_set_t set;
    const int all = sched_getaffinity(0, sizeof(set), &set) == 0
                        ? std::max(1, CPU_COUNT(&set))
                        : int(std::thread::hardware_concurrency());
    const int workers = state.range(3) ? all : 1;
    MpSession session(workers);
    layertest::Pool pool(w, h, depth, 17);
    MpForkInit(w * h);
    layertest::MakeValid(0);
    LayerRecord& l = ActionLayers->Layers[0];
    const int type3 = depth == 8 ? CV_8UC3 : CV_16UC3;
    cv::Mat front(h, w, type3, l.Front.Buffer), matte(h, w, type3, l.Matte.Buffer);
    cv::randu(front, 0, depth == 8 ? 256 : 65536);
    cv::randu(matte, 0, depth == 8 ? 256 : 65536);
    l.CropMode = 1;
    for (Channel* c : {l.CropLeft, l.CropRight, l.CropBottom, l.CropTop})
        ChSetValue(c, MARGIN);
    ChSetValue(l.CropSoftness, SOFT);
    ChSetValue(l.BlurX, BLUR), ChSetValue(l.BlurY, BLUR);
    ChSetValue(l.ShadowSoftness, SHADOW);

    cv::setNumThreads(workers);
    const int type1 = depth == 8 ? CV_8U : CV_16U;
    const cv::Mat ramp = EdgeRamp(w, h, type1);
    const double rampScale = depth == 8 ? 1.0 / 255 : 1.0 / 65535;
    // The outputs made once and kept, as ours are: every round writes into the same planes.
    cv::Mat image(h, w, depth == 8 ? CV_8UC4 : CV_16UC4), colour(h, w, type3),
        blue(h, w, type1), alpha(h, w, type1), shadow(h, w, type1);
    auto peer = [&] {
        cv::extractChannel(matte, blue, 2);
        cv::blur(front, colour, cv::Size(2 * BLUR + 1, 2 * BLUR + 1));
        cv::blur(blue, alpha, cv::Size(2 * BLUR + 1, 2 * BLUR + 1));
        cv::multiply(alpha, ramp, alpha, rampScale); // zero outside: the margins cleared too
        cv::Mat out[2] = {colour, alpha};
        cv::merge(out, 2, image);
        cv::blur(alpha, shadow, cv::Size(2 * SHADOW + 1, 2 * SHADOW + 1));
    };
    auto ours = [&] {
        l.Front.Dirty = l.Matte.Dirty = 1;
        ActionLayerCombineBuffers(nullptr, 0);
        ActionLayerGetShadowBuffer(0, nullptr, nullptr);
    };
    std::vector<double> a, b;
    for (auto _ : state)
        for (int round = 0; round < 15; ++round) {
            a.push_back(Seconds(ours));
            b.push_back(Seconds(peer));
        }
    state.counters["ours_ms"] = Median(a) * 1e3;
    state.counters["opencv_ms"] = Median(b) * 1e3;
    state.counters["ratio"] = Median(a) / Median(b);
    state.counters["workers"] = workers;
}
BENCHMARK(Prepare)
    ->ArgsProduct({{720}, {486}, {8, 12}, {0, 1}})
    ->ArgsProduct({{2048}, {1556}, {8, 12}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
