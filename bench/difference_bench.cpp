// The difference matte (RGB at 8 bits: absolute differences, each channel through its tolerance
// and softness table, the largest of three, gain and lift) in milliseconds per frame, the best
// of n runs, beside memcpy of the same bytes (front and back in, the matte out).
// bench/difference-vs-opencv.sh alternates it with the same matte in OpenCV.
//
// 8-core EPYC shared with other helpers, Dec 2026, 720 x 486 at load 26 to 29: the table pass
// 0.47 ms on one worker, 0.21 to 0.27 ms on all (6.0x and 2.7x to 3.3x memcpy); the AVX2 pass
// 0.20 to 0.22 ms on 1, 2 and all workers (2.5x to 2.7x memcpy, OpenCV 2.6x to 3.1x slower). At
// load 3 to 4: 0.20, 0.10 and 0.044 ms on 1, 2 and 8 workers (2.7x, 1.3x and 0.55x memcpy,
// OpenCV 2.1x, 4.5x and 9.6x slower); 2048 x 1556: 1.9, 0.98 and 0.71 ms (1.4x, 0.8x, 0.4x).
//
//   build/bench/difference_bench width height processors [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "keyer/difference.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"

namespace {

template <class F>
double Best(int runs, F f) {
    double best = 1e9;
    for (int i = 0; i < runs; i++) {
        const auto t = std::chrono::steady_clock::now();
        f();
        best = std::min(
            best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
                      .count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: difference_bench width height processors [runs]\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), procs = std::atoi(argv[3]);
    const int runs = argc > 4 ? std::atoi(argv[4]) : 9;
    MpSession pool(procs);
    ClrSetDepth(8, 0);
    std::vector<uint64_t> intern((size_t)w * h + 64);
    IP_Init(intern.data(), nullptr, w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const size_t bytes = (size_t)w * h * 3;
    // The same pictures as the peer's: a noisy plate, and the plate with a subject in it.
    std::vector<uint8_t> front(bytes), back(bytes), matte(bytes), copy(bytes * 3);
    for (size_t i = 0; i < bytes; i++) {
        const unsigned n = (unsigned)(i * 2654435761u) >> 24;
        back[i] = uint8_t(40 + (n & 31));
        const size_t x = (i / 3) % (size_t)w;
        front[i] = x > (size_t)w / 3 && x < (size_t)2 * w / 3 ? uint8_t(150 + (n & 63)) : back[i];
    }
    DifferenceBuf = {front.data(), back.data(), matte.data(), nullptr, nullptr,
                     nullptr,      nullptr,     nullptr,      nullptr};
    DifferenceSpace = DIFF_RGB;
    for (int c = 0; c < 6; c++)
        DifferenceSwitch[c] = 1, DifferenceTolerance[c].value = 20,
        DifferenceSoftness[c].value = 40;
    DifferenceBuildMatteTables();
    DifferenceBuildGainTable();
    const double ours = Best(runs, DifferenceComputeMatte);
    const double mem = Best(runs, [&] {
        std::memcpy(copy.data(), front.data(), bytes);
        std::memcpy(copy.data() + bytes, back.data(), bytes);
        std::memcpy(copy.data() + 2 * bytes, matte.data(), bytes);
    });
    const double mpix = double(w) * h / 1e6;
    std::printf("%dx%d %d procs: difference %.3f ms (%.1f Mpixel/s)  memcpy %.3f ms\n", w, h,
                MpForkNumProcs(), ours, mpix / (ours / 1e3), mem);
    return 0;
}
