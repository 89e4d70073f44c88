// Board 2's capture and post-process on the processor and the disk, without the board:
// - the capture's disk side: raw 4:2:2 frames written by the direct-to-disk sink in its groups
//   of up to six into a fresh clip's places, against fio writing groups of the same size at the
//   same place of the same volume file, past the page cache as the framestore writes, both over
//   blocks already written once (goal: at least 0.9 of fio's rate);
// - the post-process's conversion of one frame (yuvogl: two zoomed pixel rectangles, the second
//   blended by destination alpha, through the colour-matrix shim, and one read back), against
//   Mesa drawing the same two rectangles with the same zoom and blend and reading one back,
//   the conversion done by a fragment program of its own (the same work: its picture is
//   checked against ours), and without any conversion (less work, shown beside);
// - the whole post-process of a captured clip, frames a second and that over real time (25).
// Each pair runs ours and the peer in turn; the ratios are the medians of the pairs.
#include "bench/fioterse.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "framestore/partitionmanager.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "tasks/mptest.h"
#include "video/enginegltest.h"
#include "video/engineio.h"
#include "video/enginepipe.h"

#include <GL/glext.h>
#include <fcntl.h>
#include <unistd.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRaw = 831488; // a PAL memory frame of the board: 720 x 576 x 2, whole 4,096 blocks
constexpr int kGroup = 6;
constexpr int kFrames = 60;
constexpr int kW = 720, kH = 576;

MpSession* Tasks = nullptr;
ClipStoreForTest* TheStore = nullptr;
ClipStoreForTest& Store() {
    if (!TheStore) {
        Tasks = new MpSession(0);
        TheStore = new ClipStoreForTest(600);
        ImpactUserInterrupt = [] { return 0; };
    }
    return *TheStore;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

template <class F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Load(benchmark::State& state) {
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}

// A clip of kFrames frames allocated as a capture allocates them, the destination of the sinks.
ClipRecord* AllocatedClip() {
    ClipRecord* c = ReelAllocateClip(0, 0, -1);
    for (int i = 0; i < kFrames; ++i) {
        ClipAllocateFrames(c, 1);
        ClipFramePtr->No = allocFreeFrame();
    }
    DestinationClipPtr = c;
    return c;
}

// A sink writing the clip's raw frames from memory, as the capture's disk thread does: frames
// written. The sink is made beforehand, as the capture's Create makes it.
int WriteRawFrames(DirectToDiskFrameSink& sink, const void* frames) {
    if (!sink.places.ok() || sink.start() != 0) return -1;
    while (sink.written < kFrames)
        if (sink.putFrame(const_cast<void*>(frames), std::min(kGroup, kFrames - sink.written)) < 0)
            return -1;
    return sink.written;
}
int WriteRawFrames(const void* frames) {
    DirectToDiskFrameSink sink(kRaw, 0, kFrames);
    return WriteRawFrames(sink, frames);
}

// fio writing the raw places' bytes in groups of six frames, direct: frames a second.
double FioFramesPerSecond(uint64_t offset) {
    std::string out;
    testsupport::RunProgram(
        {"/usr/bin/fio", "--name=peer",
         "--filename=" + Store().home.path().string() + "/framestore.vol", "--rw=write",
         "--bs=" + std::to_string(kGroup * kRaw), "--offset=" + std::to_string(offset),
         "--size=" + std::to_string(uint64_t(kRaw) * kFrames), "--ioengine=psync", "--direct=1",
         "--end_fsync=0", "--invalidate=0", "--output-format=terse", "--terse-version=3"},
        &out);
    const std::vector<std::string> f = FioTerseFields(out);
    return f.size() > 47 ? std::atof(f[47].c_str()) * 1024.0 / kRaw : 0.0;
}

void BM_RawCaptureWrites(benchmark::State& state) {
    Store();
    void* frames = MemoryMallocIO(size_t(kGroup) * kRaw);
    std::fill_n(static_cast<unsigned char*>(frames), size_t(kGroup) * kRaw, 128);
    libio::PartitionManager* pm = getCurrentPartitionManager();
    std::vector<double> ours, fio, ratios;
    for (auto _ : state) {
        state.PauseTiming();
        ClipRecord* c = AllocatedClip();
        uint64_t offset = 0;
        {
            RawFramePlaces places(kRaw, 0, kFrames, c);
            offset = uint64_t(places.firstBlock(0)) * pm->GetBlockSize();
        }
        // The volume file is sparse: the places are written once first, so that both write
        // over blocks the file system holds already.
        WriteRawFrames(frames);
        DirectToDiskFrameSink sink(kRaw, 0, kFrames);
        state.ResumeTiming();
        int written = 0;
        const double s = Seconds([&] { written = WriteRawFrames(sink, frames); });
        state.PauseTiming();
        if (written != kFrames) state.SkipWithError("the sink stopped short");
        ours.push_back(kFrames / s);
        fio.push_back(FioFramesPerSecond(offset));
        ratios.push_back(fio.back() > 0 ? ours.back() / fio.back() : 0.0);
        ReelErase(0);
        state.ResumeTiming();
    }
    // The check, untimed: the places written once more over the same first pass, from frames
    // of another value, and every raw frame read back from the volume file against them
    // (frames_differ; -1: the sink stopped short). fio writes as many bytes at the same place.
    {
        ClipRecord* c = AllocatedClip();
        WriteRawFrames(frames);
        std::fill_n(static_cast<unsigned char*>(frames), size_t(kGroup) * kRaw, 129);
        long differ = WriteRawFrames(frames) == kFrames ? 0 : -1;
        RawFramePlaces places(kRaw, 0, kFrames, c);
        const int fd = open((Store().home.path().string() + "/framestore.vol").c_str(), O_RDONLY);
        std::vector<unsigned char> got(kRaw);
        for (int i = 0; differ >= 0 && i < kFrames; ++i) {
            const off_t at = off_t(places.firstBlock(i)) * off_t(pm->GetBlockSize());
            if (fd < 0 || pread(fd, got.data(), kRaw, at) != kRaw ||
                std::count(got.begin(), got.end(), 129) != kRaw)
                differ++;
        }
        if (fd >= 0) close(fd);
        ReelErase(0);
        state.counters["frames_differ"] = double(differ);
    }
    MemoryFreeIO(frames, size_t(kGroup) * kRaw);
    state.counters["fps"] = Median(ours);
    state.counters["fio_fps"] = Median(fio);
    state.counters["ratio"] = Median(ratios);
    Load(state);
}
BENCHMARK(BM_RawCaptureWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

// The same two rectangles drawn by Mesa with the same zoom and blend, one read back; before each
// draw, before(0) and before(1) (the peer below binds its conversion there). Without them, no
// conversion at all: less work than ours.
template <class Before>
void MesaTwoRectangles(const void* uyvy, void* rgb, Before before) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, 0, kH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelZoom(2, -1);
    glRasterPos2i(0, kH);
    before(0);
    glDrawPixels(kW / 2, kH, GL_RGBA, GL_UNSIGNED_BYTE, uyvy);
    before(1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glDrawPixels(kW / 2, kH, GL_RGBA, GL_UNSIGNED_BYTE, uyvy);
    glDisable(GL_BLEND);
    glPixelZoom(1, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glFinish();
}
void MesaTwoRectangles(const void* uyvy, void* rgb) {
    MesaTwoRectangles(uyvy, rgb, [](int) {});
}

// The like-for-like peer: the same draws with the conversion in a fragment program of its own,
// as a plain GL program would write it (the biases added, then a dot product a channel, the
// matrices' values written in), made once beforehand.
struct MesaConversion {
    PFNGLGENPROGRAMSARBPROC gen = nullptr;
    PFNGLBINDPROGRAMARBPROC bind = nullptr;
    PFNGLPROGRAMSTRINGARBPROC string = nullptr;
    PFNGLDELETEPROGRAMSARBPROC del = nullptr;
    GLuint first = 0, second = 0; // the pair's first luminance, its second
    bool ok = false;

    template <typename T>
    static T Proc(const char* name) {
        return reinterpret_cast<T>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
    }
    GLuint Compile(const char* rows) {
        std::string text = "!!ARBfp1.0\n"
                           "PARAM bias = {-0.5, -0.0627451, -0.5, -0.0627451};\n";
        text += rows;
        text += "TEMP c;\n"
                "ADD c, fragment.color, bias;\n"
                "DP4 result.color.x, c, r;\n"
                "DP4 result.color.y, c, g;\n"
                "DP4 result.color.z, c, b;\n"
                "MOV result.color.w, 0;\n"
                "END\n";
        GLuint name = 0;
        gen(1, &name);
        bind(GL_FRAGMENT_PROGRAM_ARB, name);
        string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()),
               text.data());
        GLint error = -1;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &error);
        return error == -1 ? name : 0;
    }
    MesaConversion() {
        gen = Proc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
        bind = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
        string = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
        del = Proc<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB");
        if (!gen || !bind || !string || !del) return;
        first = Compile("PARAM r = {0, 1.1644, 1.5966, 0};\n"
                        "PARAM g = {-0.392, 1.1644, -0.8132, 0};\n"
                        "PARAM b = {2.0184, 1.1644, 0, 0};\n");
        second = Compile("PARAM r = {0, 0, 1.5966, 1.1644};\n"
                         "PARAM g = {-0.392, 0, -0.8132, 1.1644};\n"
                         "PARAM b = {2.0184, 0, 0, 1.1644};\n");
        bind(GL_FRAGMENT_PROGRAM_ARB, 0);
        ok = first && second;
    }
    ~MesaConversion() {
        if (first) del(1, &first);
        if (second) del(1, &second);
    }
    void Draw(const void* uyvy, void* rgb) {
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        MesaTwoRectangles(uyvy, rgb,
                          [&](int k) { bind(GL_FRAGMENT_PROGRAM_ARB, k == 0 ? first : second); });
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
};

void BM_YuvoglAgainstMesa(benchmark::State& state) {
    EngineGlWindow gl(kW, kH);
    if (!gl.ok) {
        state.SkipWithError("no GL window");
        return;
    }
    std::vector<unsigned char> uyvy(size_t(kW) * kH * 2), rgb(size_t(kW) * kH * 3);
    for (size_t i = 0; i < uyvy.size(); ++i)
        uyvy[i] = static_cast<unsigned char>(16 + i % 219);
    MesaConversion peer;
    if (!peer.ok) {
        state.SkipWithError("no fragment programs");
        return;
    }
    yuvogl_init(0, 0, kW, kH); // the alpha mask all draw against
    // The two conversions must make the same picture for the pair to mean anything.
    std::vector<unsigned char> theirs(rgb.size());
    yuvogl(uyvy.data(), rgb.data(), 0, 0, kW, kH);
    peer.Draw(uyvy.data(), theirs.data());
    int difference = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        difference = std::max(difference, std::abs(int(rgb[i]) - int(theirs[i])));
    std::vector<double> ours, mesa, ratios, plain, plainRatios;
    for (auto _ : state) {
        ours.push_back(Seconds([&] { yuvogl(uyvy.data(), rgb.data(), 0, 0, kW, kH); }) * 1000);
        mesa.push_back(Seconds([&] { peer.Draw(uyvy.data(), theirs.data()); }) * 1000);
        plain.push_back(Seconds([&] { MesaTwoRectangles(uyvy.data(), theirs.data()); }) * 1000);
        ratios.push_back(ours.back() / mesa.back());
        plainRatios.push_back(ours.back() / plain.back());
        benchmark::DoNotOptimize(rgb.data());
    }
    yuvogl_uninit();
    if (difference > 2) state.SkipWithError("the peer's picture differs from ours");
    state.counters["yuvogl_ms"] = Median(ours);
    state.counters["mesa_ms"] = Median(mesa);
    state.counters["ratio"] = Median(ratios);
    state.counters["max_difference"] = difference;
    state.counters["mesa_plain_ms"] = Median(plain);
    state.counters["plain_ratio"] = Median(plainRatios);
    Load(state);
}
BENCHMARK(BM_YuvoglAgainstMesa)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(41);

void BM_PostProcessAgainstRealTime(benchmark::State& state) {
    Store();
    EngineGlWindow gl(kW, kH);
    if (!gl.ok) {
        state.SkipWithError("no GL window");
        return;
    }
    void* frames = MemoryMallocIO(size_t(kGroup) * kRaw);
    std::fill_n(static_cast<unsigned char*>(frames), size_t(kGroup) * kRaw, 128);
    std::vector<double> fps;
    for (auto _ : state) {
        state.PauseTiming();
        AllocatedClip();
        if (WriteRawFrames(frames) != kFrames) state.SkipWithError("the raw frames");
        state.ResumeTiming();
        int result = -1;
        const double s = Seconds([&] {
            result = ImpactVideoCapturePostProcessSubSystemCreate(kFrames, kRaw);
            if (result == 0) result = ImpactVideoCapturePostProcessSubSystemStart();
            if (result == 0) result = ImpactVideoCapturePostProcessSubSystemWait();
            ImpactVideoCapturePostProcessSubSystemDestroy();
        });
        state.PauseTiming();
        if (result != 0) state.SkipWithError("the post-process failed");
        fps.push_back(kFrames / s);
        ReelErase(0);
        state.ResumeTiming();
    }
    MemoryFreeIO(frames, size_t(kGroup) * kRaw);
    state.counters["fps"] = Median(fps);
    state.counters["over_real_time"] = Median(fps) / 25.0;
    Load(state);
}
BENCHMARK(BM_PostProcessAgainstRealTime)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete TheStore;
    delete Tasks;
    return 0;
}
