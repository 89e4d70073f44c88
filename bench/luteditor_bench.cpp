// One keypad step of the LUT editor at 2048x1556 (milliseconds a step; goal under 50): a value
// changed (the three tables of 1024 entries rebuilt) and the preview of a 10-bit scan shown
// through them (the LUT operator in 10-bit index mode), at 8 and 12 bits, on every processor.
// Drawing the preview is one glDrawPixels of the frame, left out here (no display).
//
//   build/bench/luteditor_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <vector>

#include "colour/luteditor.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipinit.h"
#include "tasks/mptest.h"

namespace {

constexpr int kW = 2048, kH = 1556;

void BM_KeypadStep(benchmark::State& state) {
    const int bits = int(state.range(0));
    ClrSetDepth(bits, 0);
    IP_Init(nullptr, nullptr, kW, kH, kW * kH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    FrameWidth = kW;
    FrameHeight = kH;
    MpSession pool(int(sysconf(_SC_NPROCESSORS_ONLN)));
    // A scan of codes spread over 0 ... 1023, as the preview holds them (code << 6).
    LutEditorRaw.assign(size_t(kW) * kH * 3, 0);
    for (size_t i = 0; i < LutEditorRaw.size(); i++)
        LutEditorRaw[i] = uint16_t(((i * 2654435761u) >> 13) & 0x3FF) << 6;
    LutEditorRawWidth = kW;
    LutEditorRawHeight = kH;
    std::vector<uint8_t> shown(size_t(kW) * kH * 3 * (bits == 8 ? 1 : 2));
    LutEditorReset();
    float white = 685;
    for (auto _ : state) {
        white = white == 685 ? 686 : 685;
        LutEditorSetValue(0, white);
        LutEditorShowPreview(shown.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_KeypadStep)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
