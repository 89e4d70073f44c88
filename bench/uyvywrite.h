// The framestore side of a load from a recorder, alone: each 720 x 576 UYVY frame converted to
// the framestore's RGB and written as the transfer runs write it (the frame's own slot by the
// caller, its proxy made and written on a thread of the run, both through the page cache), or,
// asked for, by WriteFrame (the proxy made after the frame and written to the disk directly
// from the program's block-aligned proxy buffer), or with no proxy; and the framestore side of
// a save alone: each frame read from the framestore and converted to UYVY.
#pragma once

#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "ip/ipuyvy.h"
#include "video/proxyaside.h"
#include "video/transfertrace.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

enum class ProxyWrite { Aside, WriteFrame, None };

struct UyvyWriter {
    std::vector<unsigned char> uyvy = std::vector<unsigned char>(size_t(720) * 576 * 2, 128);
    std::vector<unsigned char> rgb = std::vector<unsigned char>(FrameBufferSize, 100);
    ProxyWrite proxies = ProxyWrite::Aside;
    bool convert = true;
    bool pool = true;  // the conversion over the pool, or on the calling thread alone
    bool write = true; // the frames written at all

    // One run onto the frames numbered: the proxies' thread made for it, as a load's is.
    void Write(const std::vector<int>& numbers) {
        const int type = ProxyType;
        if (proxies == ProxyWrite::None) ProxyType = libio::FS_PROXY_NONE;
        std::optional<ProxyAside> aside;
        if (write && proxies == ProxyWrite::Aside && FrameProxyApart()) aside.emplace();
        // (stamped as a load's main thread is, for a benchmark that traces the stages)
        for (size_t i = 0; i < numbers.size(); ++i) {
            const int f = numbers[i];
            if (convert) {
                const TransferStageTimer stage(kStageConvert, int(i), false);
                (pool ? IP_UYVY_to_RGB_Buffer : IP_UYVY_to_RGB_BufferNoMp)(
                    uyvy.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB, 720, 576);
            }
            if (!write) continue;
            const TransferStageTimer stage(kStageFramestore, int(i), false);
            if (aside)
                aside->Write(f, rgb.data());
            else
                WriteFrame(f, rgb.data());
        }
        if (aside) aside->Written();
        ProxyType = type;
    }
};

struct UyvyReader {
    std::vector<unsigned char> uyvy = std::vector<unsigned char>(size_t(720) * 576 * 2);
    std::vector<unsigned char> rgb = std::vector<unsigned char>(FrameBufferSize, 100);
    bool read = true, convert = true;
    bool pool = true; // the conversion over the pool, or on the calling thread alone
    // With a buffer a frame here, each frame is copied from its own instead of read from the
    // framestore: the same bytes moved without the page cache and the kernel's read.
    std::vector<std::vector<unsigned char>> copies;

    void Read(const std::vector<int>& numbers) {
        for (size_t i = 0; i < numbers.size(); ++i) {
            const int f = numbers[i];
            if (i < copies.size())
                std::memcpy(rgb.data(), copies[i].data(), rgb.size());
            else if (read)
                ReadFrame(f, rgb.data());
            if (convert)
                (pool ? IP_RGB_to_UYVY_Buffer : IP_RGB_to_UYVY_BufferNoMp)(
                    rgb.data(), CLR_FMT_RGB, uyvy.data(), CLR_FMT_UYVY, 720, 576);
        }
    }
};

inline std::vector<int> TakeFrames(int frames) {
    std::vector<int> numbers;
    for (int i = 0; i < frames; ++i)
        numbers.push_back(allocFreeFrame());
    return numbers;
}
inline void GiveBack(const std::vector<int>& numbers) {
    for (int f : numbers)
        decFrameRef(f);
}

// The same frames converted and written again each run.
inline void ConvertAndWriteRun(benchmark::State& state, int frames) {
    UyvyWriter writer;
    const std::vector<int> numbers = TakeFrames(frames);
    for (auto _ : state)
        writer.Write(numbers);
    GiveBack(numbers);
}
