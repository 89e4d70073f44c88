// The framestore side of a load from a recorder, alone: each 720 x 576 UYVY frame converted to
// the framestore's RGB and written, over frames frames, as the transfer runs do it.
#pragma once

#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "framestore/framerefs.h"
#include "ip/ipuyvy.h"

#include <benchmark/benchmark.h>

#include <vector>

inline void ConvertAndWriteRun(benchmark::State& state, int frames) {
    std::vector<unsigned char> uyvy(size_t(720) * 576 * 2, 128), rgb(FrameBufferSize);
    std::vector<int> numbers;
    for (int i = 0; i < frames; ++i)
        numbers.push_back(allocFreeFrame());
    for (auto _ : state)
        for (int f : numbers) {
            IP_UYVY_to_RGB_Buffer(uyvy.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB, 720, 576);
            WriteFrame(f, rgb.data());
        }
    for (int f : numbers)
        decFrameRef(f);
}
