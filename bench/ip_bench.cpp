// Throughput of the image operators at video (720 x 576) and film (2048 x 1556) frame sizes,
// 8 and 16-bit samples, on 1, 2, 4 and 8 processors, beside the caller-only (NoMp) loop and
// beside memcpy of the same bytes (the memory-bandwidth limit). items_per_second is pixels.
//
//   build/bench/ip_bench --benchmark_filter=Zoom
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "ip/ipcopy.h"
#include "ip/ipdepth.h"
#include "ip/ipfilter.h"
#include "ip/ipfilterzoom.h"
#include "ip/ipinit.h"
#include "ip/ipinterlace.h"
#include "ip/ippack.h"
#include "ip/ipproxy.h"
#include "ip/ipsoftacc.h"
#include "ip/ipsplit.h"
#include "ip/iptwoimg.h"
#include "ip/ipuyvy.h"
#include "ip/ipzoom.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"

namespace {

const int kSizes[2][2] = {{720, 576}, {2048, 1556}};

struct Frames {
    int w, h, bits;
    std::vector<uint8_t> a, b;
    FrameHeader fa{}, fb{};
    Frames(int size, int bits, int fmtA = CLR_FMT_RGB, int fmtB = CLR_FMT_RGB, int depthB = 0)
        : w(kSizes[size][0]), h(kSizes[size][1]), bits(bits) {
        const int d = bits == 8 ? 8 : 12;
        FrameHeaderInit(&fa, nullptr, fmtA, d, w, h);
        FrameHeaderInit(&fb, nullptr, fmtB, depthB ? depthB : d, w, h);
        a.assign(fa.size + 64, 0);
        b.assign(fb.size + 64, 0);
        for (size_t i = 0; i < a.size(); i++)
            a[i] = (uint8_t)(i * 2654435761u >> 13);
        if (d == 12)
            for (size_t i = 0; i + 1 < a.size(); i += 2)
                a[i] &= 0xF0; // low nibble of each word
        fa.buffer = a.data();
        fb.buffer = b.data();
        ClrSetDepth(d, 0);
        IP_Init(nullptr, nullptr, w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    long pixels() const { return (long)w * h; }
};

// The processor counts every threaded benchmark runs at: 0 (the caller alone), 1, 2, 4, 8 and
// as many as the process may run on (a peer script's --cores list), so that a pinned run has
// a row at the peer's thread count.
// The processors this process may run on (a peer script's --cores list; all unpinned).
int Allowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 8;
}

std::vector<int> ProcCounts() {
    std::vector<int> counts = {0, 1, 2, 4, 8};
    const int n = Allowed();
    if (std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
    return counts;
}

// Args: frame size index, bits (8 or 16), processors (0: the caller-only NoMp form).
void Args(benchmark::internal::Benchmark* b) {
    for (int size : {0, 1})
        for (int bits : {8, 16})
            for (int procs : ProcCounts())
                b->Args({size, bits, procs});
    b->ArgNames({"size", "bits", "procs"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The operators that run in the caller: both sizes, 8 and 16 bits (or 8 only).
void CallerArgs(benchmark::internal::Benchmark* b, bool sixteen) {
    for (int size : {0, 1})
        for (int bits : {8, 16})
            if (bits == 8 || sixteen) b->Args({size, bits, 0});
    b->ArgNames({"size", "bits", "procs"})->UseRealTime()->Unit(benchmark::kMillisecond);
}
void CallerArgs16(benchmark::internal::Benchmark* b) {
    CallerArgs(b, true);
}

template <class Body>
void Run(benchmark::State& state, Frames& f, long bytes, Body body) {
    const int procs = (int)state.range(2);
    MpSession pool(procs ? procs : 1);
    const bool fork = procs != 0;
    for (auto _ : state) {
        body(fork);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * f.pixels());
    state.SetBytesProcessed(state.iterations() * bytes);
}

// memcpy of the destination's bytes, split over the pool like the operators.
void BM_Memcpy(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1));
    const long bytes = f.fb.size;
    Run(state, f, bytes, [&](bool fork) {
        IpSplit(f.h, fork, [&](long first, long count) {
            std::memcpy(f.b.data() + first * f.fb.rowInc, f.a.data() + first * f.fa.rowInc,
                        (size_t)(count * f.fb.rowInc));
        });
    });
}
BENCHMARK(BM_Memcpy)->Apply(Args);

// Resize at equal size: the DRAM-bound path the viewers take most.
void BM_ZoomCopy(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1));
    Run(state, f, f.fb.size, [&](bool fork) { IP_Zoom_Buffer_AnyMp(&f.fa, &f.fb, 0, 3, fork); });
}
BENCHMARK(BM_ZoomCopy)->Apply(Args);

// Resize to a 4:3 viewer of 1000 x 750 with RGB to RGBA.
void BM_ZoomViewer(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1), CLR_FMT_RGB, CLR_FMT_RGBA);
    FrameHeaderInit(&f.fb, f.b.data(), CLR_FMT_RGBA, f.fb.depth, 1000, 750);
    f.b.resize(f.fb.size);
    f.fb.buffer = f.b.data();
    Run(state, f, f.fb.size, [&](bool fork) { IP_Zoom_Buffer_AnyMp(&f.fa, &f.fb, 0, 3, fork); });
    state.SetItemsProcessed(state.iterations() * 1000 * 750);
}
BENCHMARK(BM_ZoomViewer)->Apply(Args);

// memcpy of the viewer's bytes (1000 x 750 RGBA at the same depth), split the same way: what
// BM_ZoomViewer is measured against.
void BM_MemcpyViewer(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1), CLR_FMT_RGB, CLR_FMT_RGBA);
    FrameHeaderInit(&f.fb, nullptr, CLR_FMT_RGBA, f.fb.depth, 1000, 750);
    std::vector<uint8_t> from(f.fb.size, 1), to(f.fb.size);
    Run(state, f, f.fb.size, [&](bool fork) {
        IpSplit(750, fork, [&](long first, long count) {
            std::memcpy(to.data() + first * f.fb.rowInc, from.data() + first * f.fb.rowInc,
                        (size_t)(count * f.fb.rowInc));
        });
    });
    state.SetItemsProcessed(state.iterations() * 1000 * 750);
}
BENCHMARK(BM_MemcpyViewer)->Apply(Args);

// Rectangle copy of the whole frame (one block copy a slice).
void BM_CopyRect(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1));
    Run(state, f, f.fb.size, [&](bool) { IP_CopyRect_Buffer_Soft(&f.fa, &f.fb); });
}
BENCHMARK(BM_CopyRect)->Apply(Args);

// RGB to RGBA (runs in the caller; memcpy of the RGBA bytes is the limit).
void BM_FormatChange(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1), CLR_FMT_RGB, CLR_FMT_RGBA);
    Run(state, f, f.fb.size,
        [&](bool) { IP_FormatChange_Buffer(f.a.data(), CLR_FMT_RGB, f.b.data(), CLR_FMT_RGBA); });
}
BENCHMARK(BM_FormatChange)->Apply(CallerArgs16);

// A matte into red, green and blue of an RGBA frame (runs in the caller).
void BM_CopyChannel(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1), CLR_FMT_MONO, CLR_FMT_RGBA);
    Run(state, f, f.fb.size, [&](bool) {
        IP_CopyChannel_Buffer(f.a.data(), CLR_FMT_MONO, CLR_RED, f.b.data(), CLR_FMT_RGBA, 7);
    });
}
BENCHMARK(BM_CopyChannel)->Apply(CallerArgs16);

void BM_DepthChange(benchmark::State& state) {
    // 8 bits: 8 to 16-bit words; 16 bits: words to bytes.
    const bool up = state.range(1) == 8;
    Frames f((int)state.range(0), 8, CLR_FMT_RGB, CLR_FMT_RGB, up ? 16 : 8);
    if (!up) {
        FrameHeaderInit(&f.fa, nullptr, CLR_FMT_RGB, 16, f.w, f.h);
        f.a.assign(f.fa.size, 0x5A);
        f.fa.buffer = f.a.data();
    }
    Run(state, f, f.fb.size, [&](bool fork) {
        if (fork)
            IP_DepthChange_Buffer(&f.fa, &f.fb);
        else
            IP_DepthChange_Buffer_Soft(&f.fa, &f.fb); // same kernel; the pool is one processor
    });
}
BENCHMARK(BM_DepthChange)->Apply(Args);

// The whole-frame colour conversions: the split form, or the NoMp form at procs:0.
using ColourFn = void (*)(const void*, int, void*, int);
void BM_Colour(benchmark::State& state, ColourFn split, ColourFn noMp, int from, int to) {
    Frames f((int)state.range(0), (int)state.range(1));
    Run(state, f, f.fb.size,
        [&](bool fork) { (fork ? split : noMp)(f.a.data(), from, f.b.data(), to); });
}
BENCHMARK_CAPTURE(BM_Colour, RgbToYuv, IP_RGB_to_YUV_Buffer, IP_RGB_to_YUV_BufferNoMp, CLR_FMT_RGB,
                  CLR_FMT_YUV)
    ->Apply(Args);
BENCHMARK_CAPTURE(BM_Colour, RgbToHls, IP_RGB_to_HLS_Buffer, IP_RGB_to_HLS_BufferNoMp, CLR_FMT_RGB,
                  CLR_FMT_HLS)
    ->Apply(Args);
BENCHMARK_CAPTURE(BM_Colour, HlsToRgb, IP_HLS_to_RGB_Buffer, IP_HLS_to_RGB_BufferNoMp, CLR_FMT_HLS,
                  CLR_FMT_RGB)
    ->Apply(Args);

// A Gl frame (8 bytes a pixel) in a and its 36-bit packed image in b. The packed formats
// exist at 12 bits only: the bits:8 rows repeat the same work.
Frames GlFrames(benchmark::State& state) {
    Frames f((int)state.range(0), 16);
    FrameHeaderInit(&f.fa, nullptr, CLR_FMT_RGB, 12, f.w, f.h);
    f.fa.rowInc = 8 * f.w;
    f.a.assign((size_t)f.fa.rowInc * f.h, 0x35);
    f.fa.buffer = f.a.data();
    f.b.assign(IP_Packed36Bytes(f.w, f.h), 0x35);
    return f;
}

void BM_Pack36Gl(benchmark::State& state) {
    Frames f = GlFrames(state);
    f.fa.buffer = f.a.data();
    Run(state, f, (long)f.b.size(), [&](bool) { IP_Pack36Gl(&f.fa, f.b.data()); });
}
BENCHMARK(BM_Pack36Gl)->Apply(Args);

void BM_Unpack36Gl(benchmark::State& state) {
    Frames f = GlFrames(state);
    f.fa.buffer = f.a.data();
    Run(state, f, (long)f.a.size(), [&](bool) { IP_Unpack36Gl(f.b.data(), &f.fa); });
}
BENCHMARK(BM_Unpack36Gl)->Apply(Args);

// A quarter-size 8-bit proxy by 2 x 2 means (pixels counted are the source frame's).
void BM_Proxy(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1));
    FrameHeaderInit(&f.fb, f.b.data(), CLR_FMT_RGB, 8, f.w / 4, f.h / 4);
    Run(state, f, f.fb.size, [&](bool) { IP_GenerateProxy(&f.fa, &f.fb, 3, 0); });
}
BENCHMARK(BM_Proxy)->Apply(Args);

// 4:2:2 packing and unpacking of separate buffers, by rows over the pool (procs 0: the caller
// alone, as when the pool is busy); 8 bits only. Compare the wall time with ffmpeg's threaded
// swscale (rgb24 <-> uyvy422).
void Args8(benchmark::internal::Benchmark* b) {
    for (int size : {0, 1})
        for (int procs : ProcCounts())
            b->Args({size, 8, procs});
    b->ArgNames({"size", "bits", "procs"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

void BM_RgbToUyvy(benchmark::State& state) {
    Frames f((int)state.range(0), 8);
    Run(state, f, 2L * f.pixels(), [&](bool) {
        IP_RGB_to_UYVY_Buffer(f.a.data(), CLR_FMT_RGB, f.b.data(), CLR_FMT_UYVY, f.w, f.h);
    });
    // ZINTH_BENCH_DUMP names a file for the 4:2:2 frame made, for a peer script to compare.
    if (const char* path = std::getenv("ZINTH_BENCH_DUMP"))
        if (FILE* out = std::fopen(path, "wb")) {
            std::fwrite(f.b.data(), 1, size_t(2 * f.pixels()), out);
            std::fclose(out);
        }
}
BENCHMARK(BM_RgbToUyvy)->Apply(Args8);

void BM_UyvyToRgb(benchmark::State& state) {
    Frames f((int)state.range(0), 8);
    Run(state, f, 3L * f.pixels(), [&](bool) {
        IP_UYVY_to_RGB_Buffer(f.a.data(), CLR_FMT_UYVY, f.b.data(), CLR_FMT_RGB, f.w, f.h);
    });
    // ZINTH_BENCH_DUMP names a file for the RGB frame made, for a peer script to compare.
    if (const char* path = std::getenv("ZINTH_BENCH_DUMP"))
        if (FILE* out = std::fopen(path, "wb")) {
            std::fwrite(f.b.data(), 1, size_t(3 * f.pixels()), out);
            std::fclose(out);
        }
}
BENCHMARK(BM_UyvyToRgb)->Apply(Args8);

// The same through the tables alone (the vector rows off), to compare with the two above.
void BM_RgbToUyvyTables(benchmark::State& state) {
    IP_UYVY_UseVectors(false);
    BM_RgbToUyvy(state);
    IP_UYVY_UseVectors(true); // back to the default
}
BENCHMARK(BM_RgbToUyvyTables)->Apply(Args8);

// The packing's earlier vector forms (the multiply-add lines, eight pixels a turn; the 32-bit
// table lines), to compare with the 16-bit lanes of BM_RgbToUyvy in the same run.
void BM_RgbToUyvyMaddLines(benchmark::State& state) {
    IP_UYVY_PackForm(2);
    BM_RgbToUyvy(state);
    IP_UYVY_PackForm(4);
}
BENCHMARK(BM_RgbToUyvyMaddLines)->Apply(Args8);

void BM_RgbToUyvyTableLines(benchmark::State& state) {
    IP_UYVY_PackForm(1);
    BM_RgbToUyvy(state);
    IP_UYVY_PackForm(4);
}
BENCHMARK(BM_RgbToUyvyTableLines)->Apply(Args8);

void BM_UyvyToRgbTables(benchmark::State& state) {
    IP_UYVY_UseVectors(false);
    BM_UyvyToRgb(state);
    IP_UYVY_UseVectors(true); // back to the default
}
BENCHMARK(BM_UyvyToRgbTables)->Apply(Args8);

// The unpacking's earlier vector form (the 32-bit table lines, eight pixels a turn), to compare
// with the 16-bit lanes of BM_UyvyToRgb in the same run.
void BM_UyvyToRgbTableLines(benchmark::State& state) {
    IP_UYVY_UnpackForm(1);
    BM_UyvyToRgb(state);
    IP_UYVY_UnpackForm(2);
}
BENCHMARK(BM_UyvyToRgbTableLines)->Apply(Args8);

// Frames of 720 x 576 RGB and 4:2:2 (the 4:2:2 bytes the RGB's first ones), one set a frame,
// to take in turn: more of them than the last-level cache holds give the cold figures.
struct FrameRing {
    std::vector<std::vector<uint8_t>> uyvy, rgb;
    FrameRing(const Frames& f, int frames) : uyvy(frames), rgb(frames) {
        for (int i = 0; i < frames; i++) {
            uyvy[i].resize(2 * f.pixels());
            rgb[i].resize(3 * f.pixels());
            for (size_t j = 0; j < rgb[i].size(); j++)
                rgb[i][j] = (uint8_t)((j + i) * 2654435761u >> 13);
            for (size_t j = 0; j < uyvy[i].size(); j++)
                uyvy[i][j] = rgb[i][j];
        }
    }
};

// 720 x 576 packed or unpacked on the caller alone, as the transfers convert their bands of
// rows, hot (one frame over and over) and cold: 32 frames in turn, 66 MB with their RGB, more
// than the last-level cache, as frames that come off the network or the framestore. Args: the
// vector form (as IP_UYVY_PackForm and IP_UYVY_UnpackForm take it; 0 the tables alone) and
// the frames.
void UyvyAlone(benchmark::State& state, bool pack) {
    const int form = (int)state.range(0), frames = (int)state.range(1);
    Frames f(0, 8);
    FrameRing ring(f, frames);
    auto &rgb = ring.rgb, &uyvy = ring.uyvy;
    pack ? IP_UYVY_PackForm(form) : IP_UYVY_UnpackForm(form);
    int i = 0;
    for (auto _ : state) {
        if (pack)
            IP_RGB_to_UYVY_BufferNoMp(rgb[i].data(), CLR_FMT_RGB, uyvy[i].data(), CLR_FMT_UYVY, f.w,
                                      f.h);
        else
            IP_UYVY_to_RGB_BufferNoMp(uyvy[i].data(), CLR_FMT_UYVY, rgb[i].data(), CLR_FMT_RGB, f.w,
                                      f.h);
        benchmark::ClobberMemory();
        i = (i + 1) % frames;
    }
    IP_UYVY_PackForm(4);
    IP_UYVY_UnpackForm(2);
    state.SetItemsProcessed(state.iterations() * f.pixels());
    state.SetBytesProcessed(state.iterations() * 5L * f.pixels());
}
void BM_UyvyToRgbAlone(benchmark::State& state) {
    UyvyAlone(state, false);
}
void BM_RgbToUyvyAlone(benchmark::State& state) {
    UyvyAlone(state, true);
}
BENCHMARK(BM_RgbToUyvyAlone)
    ->ArgsProduct({{4, 3, 2, 1, 0}, {1, 32}})
    ->ArgNames({"form", "frames"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UyvyToRgbAlone)
    ->ArgsProduct({{2, 1, 0}, {1, 32}})
    ->ArgNames({"form", "frames"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The second layer's operators on the frames they meet most: 720 x 576 at 8 bits and
// 2048 x 1556 at 16 (12-bit containers), on one processor and on eight. Compare with
// BM_Memcpy of the same size, bits and processors (one frame's bytes a run).
void LayerArgs(benchmark::internal::Benchmark* b) {
    for (auto [size, bits] : {std::pair{0, 8}, std::pair{1, 16}})
        for (int procs : {1, 8})
            b->Args({size, bits, procs});
    b->ArgNames({"size", "bits", "procs"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

using TwoFn = void (*)(const void*, const void*, void*);
void BM_TwoImage(benchmark::State& state, TwoFn fn) {
    Frames f((int)state.range(0), (int)state.range(1));
    IP_AllocBlendingTables(); // for the matte
    IP_MatteComputeTable(1, 1, 0, 0);
    std::vector<uint8_t> c(f.a.size());
    Run(state, f, f.fb.size, [&](bool) { fn(f.a.data(), f.b.data(), c.data()); });
    IP_FreeBlendingTables();
}
BENCHMARK_CAPTURE(BM_TwoImage, Add, [](const void* a, const void* b, void* d) {
    IP_Add_Buffer(a, b, d, CLR_FMT_RGB);
})->Apply(LayerArgs);
BENCHMARK_CAPTURE(BM_TwoImage, Max, [](const void* a, const void* b, void* d) {
    IP_Max_Buffer(a, b, d, CLR_FMT_RGB);
})->Apply(LayerArgs);
BENCHMARK_CAPTURE(BM_TwoImage, Multiply, [](const void* a, const void* b, void* d) {
    IP_Multiply_Buffer(a, b, d, CLR_FMT_RGB);
})->Apply(LayerArgs);
BENCHMARK_CAPTURE(BM_TwoImage, Xor, [](const void* a, const void* b, void* d) {
    IP_Xor_Buffer(a, b, d, CLR_FMT_RGB);
})->Apply(LayerArgs);
BENCHMARK_CAPTURE(BM_TwoImage, Mix, [](const void* a, const void* b, void* d) {
    IP_Mix_Buffer(a, b, d, CLR_FMT_RGB, 30, 70);
})->Apply(LayerArgs);
BENCHMARK_CAPTURE(BM_TwoImage, Matte, [](const void* a, const void* b, void* d) {
    IP_ApplyMatteTable_Buffer(a, b, a, d, CLR_FMT_RGB, CLR_RED);
})->Apply(LayerArgs);

void BM_Interlace(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1));
    std::vector<uint8_t> c(f.a.size());
    FrameHeader fc = f.fb;
    fc.buffer = c.data();
    Run(state, f, f.fb.size, [&](bool) { IP_Interlace_Buffer(&f.fa, &f.fb, &fc); });
}
BENCHMARK(BM_Interlace)->Apply(LayerArgs);

void BM_FieldMerge(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1));
    Run(state, f, f.fb.size, [&](bool) { IP_FieldMerge_Buffer(&f.fa, &f.fb, 60); });
}
BENCHMARK(BM_FieldMerge)->Apply(LayerArgs);

void BM_DeInterlaceAverage(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1));
    Run(state, f, f.fb.size, [&](bool) { IP_DeInterlace_Buffer(&f.fa, &f.fb, 1, 1); });
}
BENCHMARK(BM_DeInterlaceAverage)->Apply(LayerArgs);

// The software accumulation buffer: clear, two weighted accumulations at offsets, return
// (one sub-pixel shift pass).
void BM_AccumulatePass(benchmark::State& state) {
    Frames f((int)state.range(0), (int)state.range(1));
    std::vector<int32_t> acc((size_t)f.w * f.h * 4);
    IP_InternAcBuf = acc.data();
    Run(state, f, f.fb.size, [&](bool) {
        IP_acbuf(nullptr, CLR_FMT_RGB, IP_ACC_CLEAR, 0);
        IP_acbuf_offset(f.a.data(), CLR_FMT_RGB, IP_ACC_ACCUM, 30, 1, 0);
        IP_acbuf_offset(f.a.data(), CLR_FMT_RGB, IP_ACC_ACCUM, 70, 2, 0);
        IP_acbuf(f.b.data(), CLR_FMT_RGB, IP_ACC_RETURN, 0.01f);
    });
    IP_InternAcBuf = nullptr;
}
BENCHMARK(BM_AccumulatePass)->Apply(LayerArgs);

// Box blurs of radius 1 and 240 from src's channel into dst's on every processor the process
// may use, 8 bits. ZINTH_BENCH_OUT names a file for the result channel as a plane, for the
// peer's check.
void BoxRuns(benchmark::State& state, long pixels, const void* src, int srcFormat, void* dst,
             int dstFormat) {
    std::vector<uint32_t> work((size_t)pixels);
    IP_InternBuf = work.data();
    const int r = (int)state.range(1);
    MpSession pool(Allowed());
    for (auto _ : state) {
        IP_Rect_Filter_Channel(src, srcFormat, CLR_RED, dst, dstFormat, CLR_RED, r, r, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    if (const char* out = std::getenv("ZINTH_BENCH_OUT")) {
        const int step = ClrGetBytePerPixel(dstFormat);
        const uint8_t* red = static_cast<const uint8_t*>(dst) + ClrGetChnlOffset(dstFormat, CLR_RED);
        std::vector<uint8_t> plane((size_t)pixels);
        for (long i = 0; i < pixels; i++)
            plane[(size_t)i] = red[i * step];
        if (FILE* f = std::fopen(out, "wb")) {
            std::fwrite(plane.data(), 1, plane.size(), f);
            std::fclose(f);
        }
    }
    IP_InternBuf = nullptr;
}

// One channel of an RGB frame into the same channel of another.
void BM_BoxFilter(benchmark::State& state) {
    Frames f((int)state.range(0), 8);
    BoxRuns(state, f.pixels(), f.a.data(), CLR_FMT_RGB, f.b.data(), CLR_FMT_RGB);
}
BENCHMARK(BM_BoxFilter)
    ->ArgsProduct({{0, 1}, {1, 240}})
    ->ArgNames({"size", "radius"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A one-channel frame into another: the work of a peer handed a plane.
void BM_BoxFilterMono(benchmark::State& state) {
    Frames f((int)state.range(0), 8);
    const size_t n = (size_t)f.pixels();
    std::vector<uint8_t> a(n), b(n);
    for (size_t i = 0; i < n; i++)
        a[i] = uint8_t((uint32_t(i) * 2654435761u) >> 13);
    BoxRuns(state, f.pixels(), a.data(), CLR_FMT_MONO, b.data(), CLR_FMT_MONO);
}
BENCHMARK(BM_BoxFilterMono)
    ->ArgsProduct({{0, 1}, {1, 240}})
    ->ArgNames({"size", "radius"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// PAL to 1920 x 1080 with the Mitchell (BC-cubic) filter, RGB 8 bits, on 1 processor and on
// as many as the process may use (bench/ip-vs-peers.sh times ImageMagick doing the same).
// ZINTH_BENCH_IN names a raw RGB picture of 720 x 576 to resize instead of the pattern,
// ZINTH_BENCH_OUT a file for the resized picture, for the peer's check.
void BM_FilterZoomPalTo1080(benchmark::State& state) {
    Frames f(0, 8);
    if (const char* in = std::getenv("ZINTH_BENCH_IN")) {
        FILE* file = std::fopen(in, "rb");
        if (!file || std::fread(f.a.data(), 1, 720 * 576 * 3, file) != 720 * 576 * 3) {
            if (file) std::fclose(file);
            state.SkipWithError("cannot read ZINTH_BENCH_IN");
            return;
        }
        std::fclose(file);
    }
    std::vector<uint8_t> out(1920 * 1080 * 3 + 64);
    FrameHeader d;
    FrameHeaderInit(&d, out.data(), CLR_FMT_RGB, 8, 1920, 1080);
    MpSession pool((int)state.range(0));
    for (auto _ : state) {
        IP_FilterZoom(&f.fa, &d, 4, 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
    if (const char* path = std::getenv("ZINTH_BENCH_OUT"))
        if (FILE* file = std::fopen(path, "wb")) {
            std::fwrite(out.data(), 1, 1920 * 1080 * 3, file);
            std::fclose(file);
        }
}
BENCHMARK(BM_FilterZoomPalTo1080)
    ->Apply([](benchmark::internal::Benchmark* b) {
        b->Arg(1);
        if (Allowed() > 1) b->Arg(Allowed());
    })
    ->ArgName("procs")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 720 x 576 packed by rows over the pool, hot (one frame) and cold (32 frames in turn, more than
// the last-level cache, as BM_RgbToUyvyAlone), on 1 and 4 processors. Args: the vector form (as
// IP_UYVY_PackForm takes it), the frames, the processors.
void BM_RgbToUyvyFrames(benchmark::State& state) {
    const int form = (int)state.range(0), frames = (int)state.range(1);
    Frames f(0, 8);
    FrameRing ring(f, frames);
    auto &rgb = ring.rgb, &uyvy = ring.uyvy;
    IP_UYVY_PackForm(form);
    MpSession pool((int)state.range(2));
    int i = 0;
    for (auto _ : state) {
        IP_RGB_to_UYVY_Buffer(rgb[i].data(), CLR_FMT_RGB, uyvy[i].data(), CLR_FMT_UYVY, f.w, f.h);
        benchmark::ClobberMemory();
        i = (i + 1) % frames;
    }
    IP_UYVY_PackForm(4);
    state.SetItemsProcessed(state.iterations() * f.pixels());
    state.SetBytesProcessed(state.iterations() * 5L * f.pixels());
}
BENCHMARK(BM_RgbToUyvyFrames)
    ->ArgsProduct({{4, 3}, {1, 32}, {1, 4}})
    ->ArgNames({"form", "frames", "procs"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 720 x 576 RGB packed with its RGBA copy (IP_RGB_to_UYVY_Buffer_A, as the dump and the DDR
// paths call it), by rows over the pool (procs; 0 the caller alone). Arg form as
// IP_UYVY_PackForm takes it: the copy runs in the vector pass of form 4 only, beside the tables
// below it.
void BM_RgbToUyvyWithCopy(benchmark::State& state) {
    Frames f(0, 8);
    std::vector<uint8_t> copy(4 * f.pixels());
    IP_UYVY_PackForm((int)state.range(0));
    MpSession pool(state.range(1) ? (int)state.range(1) : 1);
    for (auto _ : state) {
        IP_RGB_to_UYVY_Buffer_A(f.a.data(), CLR_FMT_RGB, copy.data(), f.b.data(), CLR_FMT_UYVY, f.w,
                                f.h);
        benchmark::ClobberMemory();
    }
    IP_UYVY_PackForm(4);
    state.SetItemsProcessed(state.iterations() * f.pixels());
    state.SetBytesProcessed(state.iterations() * 9L * f.pixels());
}
BENCHMARK(BM_RgbToUyvyWithCopy)
    ->ArgsProduct({{4, 3}, {1, 4}})
    ->ArgNames({"form", "procs"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
