// Frames per second (items_per_second) that framepush writes into a clip: five SGI files of
// 720x576 or 2048x1556, pushed by one framepush run beside this process, which keeps the volume
// open as the program does; and ImageMagick's convert reading the same five files and writing
// raw RGB into the same directory. Each push's frames are given back afterwards.
//
//   build/bench/framepush_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/clipfiles.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "framestore/volumeformat.h"
#include "framestore/volumeheader.h"
#include "imageio/imageio.h"
#include "testsupport/testsupport.h"

namespace fs = std::filesystem;

namespace {

// The number of source files per size, the count handed to framepush and the factor in the items
// processed, so the three stay in step.
constexpr int kFrames = 5;
// Indexed by partition number, which is also the benchmark argument: 0 is Video, 1 is Film.
const int kSizes[2][2] = {{720, 576}, {2048, 1556}};

struct Setup {
    testsupport::TempDir tmp;
    std::string volume, pattern[2];
    Setup() {
        // Set before OpenVolume and inherited by the framepush child, so both processes use the
        // same directories under the temporary one.
        setenv("ZINTH_RUN_DIR", (tmp / "run").c_str(), 1);
        setenv("ZINTH_HOME", (tmp / "home").c_str(), 1);
        unsetenv("ZINTH_CONFIG");
        fs::create_directories(tmp / "home" / "cfg");
        volume = (tmp / "volume").string();
        libio::SetPartitionMapFiller(initPartitionFrameRefMap);
        OpenVolume(volume.c_str(), 400, 1, 1);
        libio::KQVolumeHeader h;
        GetVolumeParameters(&h);
        // Despite its name, half is a third of the data blocks. With 300 blocks, Video takes 100
        // from first and Film the other 200 from first + 100, so the two neither overlap nor leave
        // a gap.
        const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize()), half = h.datablks / 3;
        for (int i = 0; i < 2; ++i) {
            const std::string dir = (tmp / ("part" + std::to_string(i))).string();
            fs::create_directories(dir);
            CreatePartitionL(i, libio::KQ_PTYPE_FRAMES, i ? "Film" : "Video", dir.c_str(),
                             i ? h.datablks - half : half, i ? first + half : first, kSizes[i][0],
                             kSizes[i][1], 130, 1.0f, 1.0f, 130, 0);
            const int w = kSizes[i][0], hh = kSizes[i][1];
            std::vector<uint16_t> px(size_t(w) * hh * 3);
            for (int f = 1; f <= kFrames; ++f) {
                // The low byte is repeated in the high one: k = 0, f = 1 gives 31, stored as
                // 0x1F1F. Neighbouring words step by 7 modulo 256 and so never repeat, and f
                // shifts the pattern from frame to frame.
                for (size_t k = 0; k < px.size(); ++k)
                    px[k] = uint16_t(((k * 7 + size_t(f) * 31) & 0xFF) * 0x101);
                IMImageRecord r;
                r.colour = px.data();
                r.width = int16_t(w);
                r.height = int16_t(hh);
                r.channels = IM_CHAN_RGB;
                r.frameBits = 12;
                r.fileBits = 8;
                // Files 1, 3 and 5 are run-length coded, 2 and 4 are not, so each rate covers a
                // mix of both.
                r.compress = f % 2 ? IM_COMPRESS_RLE : IM_COMPRESS_NONE;
                char name[64];
                std::snprintf(name, sizeof name, "p%d_%04d.rgb", i, f);
                IM_Write((tmp / name).c_str(), IM_FILE_SGI, &r);
            }
            // The %04d stays unexpanded for framepush to fill in; with frame 1 it must give the
            // name written above, such as p0_0001.rgb.
            pattern[i] = (tmp / ("p" + std::to_string(i) + "_%04d.rgb")).string();
        }
        WriteVolumeHeaderL();
    }
};

// Built on the first call and kept until exit, so the benchmarks share one volume and one set of
// source files.
Setup& Env() {
    static Setup s;
    return s;
}

void BM_FramePush(benchmark::State& state) {
    Setup& s = Env();
    const int i = int(state.range(0));
    // Both arguments use this one file, so it is rewritten before each run to name the partition
    // that run pushes into.
    testsupport::WriteFile(s.tmp / "home" / "cfg" / "default.cfg",
                           "FrameStore \"" + s.volume + "\", \"" + (i ? "Film" : "Video") +
                               "\", 400\n");
    ClosePartition();
    OpenPartition(i);
    const std::string dir = (s.tmp / ("part" + std::to_string(i))).string();
    const std::string bin = (testsupport::BinDir() / "framepush").string();
    for (auto _ : state) {
        std::string out;
        if (testsupport::RunProgram({bin, "bench", s.pattern[i], "1", std::to_string(kFrames)},
                                    &out) != 0) {
            state.SkipWithError(out.c_str());
            break;
        }
        // Untimed clean-up: without it each iteration would hold five more frames of the
        // partition. The clip file lists the frame numbers, so they are released before it is
        // removed.
        state.PauseTiming();
        for (auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() != ".clipseg") continue;
            VideoSegInfo* info = nullptr;
            if (readClipFile(e.path().c_str(), info) == 0) {
                for (int k = 0; k < info->nbFrames; ++k)
                    decFrameRef(info->frames[k]);
                deleteVideoSegInfo(info);
            }
            fs::remove(e.path());
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_ImageMagickToRaw(benchmark::State& state) {
    Setup& s = Env();
    if (access("/usr/bin/convert", X_OK) != 0) {
        state.SkipWithError("no /usr/bin/convert");
        return;
    }
    const int i = int(state.range(0));
    for (auto _ : state) {
        for (int f = 1; f <= kFrames; ++f) {
            char name[64];
            std::snprintf(name, sizeof name, "p%d_%04d.rgb", i, f);
            // The sgi: prefix is needed because ImageMagick would take the .rgb extension for
            // headerless raw samples. Every conversion overwrites out.raw, and each file costs a
            // shell and a convert start, where framepush starts once for all five.
            const std::string cmd = "/usr/bin/convert sgi:" + (s.tmp / name).string() +
                                    " -depth 8 rgb:" + (s.tmp / "out.raw").string() +
                                    " 2>/dev/null";
            if (std::system(cmd.c_str()) != 0) {
                state.SkipWithError("convert failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

// Real time, because the work is done in a child process whose processor time is not this
// thread's.
BENCHMARK(BM_FramePush)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("film")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagickToRaw)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("film")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
