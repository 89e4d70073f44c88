// Corrections per second (items_per_second: frames) of 2048 x 1556 frames of 16-bit words
// (12-bit samples) on 1, 2, 4 and 8 processors: a levels + gamma correction (the one-table fast
// path), a full correction (tonal bands, saturation and a matte: the general path), beside
// memcpy of the same bytes and ImageMagick's convert applying the same -level and -gamma to
// the same frame (a whole command: it reads and writes a PPM in /dev/shm).
//
// Beside them, the lookup pass of that correction alternated pair by pair with its peer in the
// same run (the machine may be shared), counters the median times in microseconds and the
// median ratio (below 1: ours faster): at 8 bits against OpenCV's cv2.LUT (python3-opencv, timed
// in a helper process, bench/cvlut.py) on 2048 x 1556 and 4096 x 3112 frames on 1 and 8
// processors; at 12 bits against memcpy of the same bytes on one, the whole pass and the lookup
// alone in each form the processor runs.
//
//   build/bench/colour_bench [--benchmark_filter=Alternating]
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "colour/corrmath.h"
#include "colour/corrmathlookup.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "tasks/mptest.h"

namespace {

constexpr int kW = 2048, kH = 1556;
constexpr size_t kBytes = (size_t)kW * kH * 3 * 2;

std::vector<uint8_t> Frame() {
    std::vector<uint8_t> a(kBytes);
    for (size_t i = 0; i < a.size(); i++)
        a[i] = (uint8_t)(i * 2654435761u >> 13) & (i & 1 ? 0xFF : 0xF0);
    return a;
}

void Setup() {
    ClrSetDepth(12, 0);
    IP_Init(nullptr, nullptr, kW, kH, kW * kH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void LevelGamma(CorrRecord* r) {
    ChSetValue(r->hist[0][CORR_MIN_IN], 4095 * 0.1f);
    ChSetValue(r->hist[0][CORR_MAX_IN], 4095 * 0.9f);
    ChSetValue(r->tone[0][CORR_GAMMA][0], 1.8f);
}

void Correct(benchmark::State& state, bool full) {
    Setup();
    MpSession pool((int)state.range(0));
    const auto src = Frame(), matte = Frame();
    std::vector<uint8_t> dst(kBytes);
    CorrRecord* r = CorrAllocate("Bench");
    LevelGamma(r);
    if (full) {
        ChSetValue(r->tone[CORR_SHADOWS][CORR_GAIN][0], 130);
        ChSetValue(r->saturation[0], 120);
    }
    for (auto _ : state)
        ColourIndirectProcessBuffer(r, src.data(), nullptr, full ? matte.data() : nullptr,
                                    dst.data(), 1);
    CorrDispose(&r);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}

void BM_LevelGamma(benchmark::State& state) {
    Correct(state, false);
}
void BM_FullCorrection(benchmark::State& state) {
    Correct(state, true);
}

// Evaluating the channels and building the tables of one frame at 12 bits (no pixels).
void BM_BuildTables(benchmark::State& state) {
    Setup();
    CorrRecord* r = CorrAllocate("Bench");
    LevelGamma(r);
    if (state.range(0)) ChSetValue(r->tone[CORR_SHADOWS][CORR_GAIN][0], 130);
    for (auto _ : state) {
        CorrParams p;
        CorrEvaluate(r, 1, &p);
        CorrTables t;
        CorrBuildTables(p, 4095, &t);
        benchmark::DoNotOptimize(t.first[0].data());
    }
    CorrDispose(&r);
}

void BM_Memcpy(benchmark::State& state) {
    const auto src = Frame();
    std::vector<uint8_t> dst(kBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBytes);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}

void BM_ImageMagickLevelGamma(benchmark::State& state) {
    if (access("/usr/bin/convert", X_OK) != 0) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    char dir[] = "/dev/shm/colour_benchXXXXXX";
    if (!mkdtemp(dir)) std::snprintf(dir, sizeof dir, "/tmp");
    const std::string in = std::string(dir) + "/in.ppm", out = std::string(dir) + "/out.ppm";
    {
        const auto a = Frame();
        FILE* f = std::fopen(in.c_str(), "wb");
        std::fprintf(f, "P6\n%d %d\n65535\n", kW, kH);
        std::fwrite(a.data(), 1, a.size(), f);
        std::fclose(f);
    }
    const std::string command =
        "/usr/bin/convert " + in + " -level 10%,90% -gamma 1.8 -depth 16 " + out + " 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    state.SetItemsProcessed(state.iterations());
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double Micros(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// One lookup pass of the level + gamma correction at the depth over a w x h frame.
struct LookupPass {
    int w, h, depth;
    std::vector<uint8_t> src, dst;
    CorrRecord* r;
    LookupPass(int width, int height, int bits) : w(width), h(height), depth(bits) {
        ClrSetDepth(bits, 0);
        IP_Init(nullptr, nullptr, w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        const size_t bytes = size_t(w) * size_t(h) * 3 * (bits == 8 ? 1 : 2);
        src.resize(bytes);
        dst.resize(bytes);
        for (size_t i = 0; i < bytes; i++)
            src[i] = (uint8_t)(i * 2654435761u >> 13) & (bits == 8 || i & 1 ? 0xFF : 0xF0);
        r = CorrAllocate("Bench");
        ChSetValue(r->hist[0][CORR_MIN_IN], float(ClrGetLmt()) * 0.1f);
        ChSetValue(r->hist[0][CORR_MAX_IN], float(ClrGetLmt()) * 0.9f);
        ChSetValue(r->tone[0][CORR_GAMMA][0], 1.8f);
        Run(); // the tables built once, as for every frame after the first
    }
    ~LookupPass() { CorrDispose(&r); }
    void Run() { ColourIndirectProcessBuffer(r, src.data(), nullptr, nullptr, dst.data(), 1); }
};

// cv2.LUT in a helper process, one timed pass per request.
struct OpenCvPeer {
    FILE* to = nullptr;
    FILE* from = nullptr;
    pid_t pid = -1;
    OpenCvPeer() {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            const std::string script = std::string(ZINTH_SOURCE_DIR) + "/bench/cvlut.py";
            execl("/usr/bin/python3", "python3", script.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to = fdopen(in[1], "w");
        from = fdopen(out[0], "r");
    }
    ~OpenCvPeer() {
        if (to) std::fclose(to);
        if (from) std::fclose(from);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    // The peer's last output of that size, as bytes.
    std::vector<uint8_t> Output(int w, int h) {
        const std::string path = "/tmp/zinth-cvlut-" + std::to_string(getpid());
        std::fprintf(to, "dump %d %d %s\n", w, h, path.c_str());
        std::fflush(to);
        double ok = -1;
        std::vector<uint8_t> out;
        if (std::fscanf(from, "%lf", &ok) != 1) return out;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            out.resize(size_t(w) * size_t(h) * 3);
            if (std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
            std::fclose(f);
        }
        std::remove(path.c_str());
        return out;
    }
    double Time(int w, int h, int threads) {
        std::fprintf(to, "%d %d %d\n", w, h, threads);
        std::fflush(to);
        double us = -1;
        if (std::fscanf(from, "%lf", &us) != 1) return -1;
        return us;
    }
};

constexpr int kSizes[2][2] = {{2048, 1556}, {4096, 3112}};

void BM_LookupAlternatingOpenCV(benchmark::State& state) {
    const int w = kSizes[state.range(0)][0], h = kSizes[state.range(0)][1];
    const int procs = int(state.range(1));
    MpSession pool(procs);
    LookupPass pass(w, h, 8);
    OpenCvPeer peer;
    if (peer.Time(w, h, procs) < 0) {
        state.SkipWithError("python3-opencv is not installed");
        return;
    }
    std::vector<double> ours, theirs, ratio;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pass.Run();
        const double o = Micros(std::chrono::steady_clock::now() - t0);
        const double p = peer.Time(w, h, procs);
        ours.push_back(o);
        theirs.push_back(p);
        ratio.push_back(o / p);
    }
    state.counters["ours_us"] = Median(ours);
    state.counters["cv2_us"] = Median(theirs);
    state.counters["ratio"] = Median(ratio);
    // The check: samples where the two outputs differ, and by how much at most (-1: not read).
    const std::vector<uint8_t> theirsOut = peer.Output(w, h);
    double differ = -1, most = 0;
    if (theirsOut.size() == pass.dst.size()) {
        differ = 0;
        for (size_t i = 0; i < theirsOut.size(); ++i)
            if (theirsOut[i] != pass.dst[i]) {
                ++differ;
                most = std::max(most, std::fabs(double(theirsOut[i]) - double(pass.dst[i])));
            }
    }
    state.counters["differ_samples"] = differ;
    state.counters["differ_most"] = most;
}

// The calling thread's processor time in microseconds: on one processor of a shared machine,
// the work done without the time others' processes took from it.
double ThreadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void BM_LookupAlternatingMemcpy12(benchmark::State& state) {
    const int w = kSizes[state.range(0)][0], h = kSizes[state.range(0)][1];
    MpSession pool(1);
    LookupPass pass(w, h, 12);
    std::vector<uint8_t> copy(pass.src.size());
    std::vector<double> ours, theirs, ratio, cpuRatio;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = ThreadMicros();
        pass.Run();
        const double o = Micros(std::chrono::steady_clock::now() - t0), oc = ThreadMicros() - c0;
        t0 = std::chrono::steady_clock::now();
        c0 = ThreadMicros();
        std::memcpy(copy.data(), pass.src.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        const double m = Micros(std::chrono::steady_clock::now() - t0), mc = ThreadMicros() - c0;
        ours.push_back(o);
        theirs.push_back(m);
        ratio.push_back(o / m);
        cpuRatio.push_back(oc / mc);
    }
    state.counters["ours_us"] = Median(ours);
    state.counters["memcpy_us"] = Median(theirs);
    state.counters["ratio"] = Median(ratio);
    state.counters["cpu_ratio"] = Median(cpuRatio);
}

// The 12-bit lookup pass alone over a 2048 x 1556 frame in each form this processor runs,
// alternated with memcpy of the same bytes, one processor: counters the median microseconds of
// each form and of memcpy, and each form's median ratio to memcpy.
void BM_LookupFormsMemcpy12(benchmark::State& state) {
    const size_t samples = size_t(kW) * kH * 3;
    std::vector<uint16_t> tables(kCorrLookupEntries), src(samples), dst(samples), copy(samples);
    for (size_t i = 0; i < tables.size(); i++)
        tables[i] = uint16_t((i * 2654435761u >> 7) & 0xFFF0);
    for (size_t i = 0; i < samples; i++)
        src[i] = uint16_t((i * 2654435761u >> 13) & 0xFFF0);
    const char* names[CORR_LOOKUP_FORMS] = {"scalar", "avx2", "avx512"};
    std::vector<double> times[CORR_LOOKUP_FORMS + 1], ratios[CORR_LOOKUP_FORMS];
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), src.data(), samples * 2);
        benchmark::DoNotOptimize(copy.data());
        const double m = Micros(std::chrono::steady_clock::now() - t0);
        times[CORR_LOOKUP_FORMS].push_back(m);
        for (int form = 0; form < CORR_LOOKUP_FORMS; form++) {
            if (!CorrLookupHas(form)) continue;
            t0 = std::chrono::steady_clock::now();
            CorrLookupWords(tables.data(), src.data(), dst.data(), long(kW) * kH, form);
            benchmark::DoNotOptimize(dst.data());
            times[form].push_back(Micros(std::chrono::steady_clock::now() - t0));
            ratios[form].push_back(times[form].back() / m);
        }
    }
    state.counters["memcpy_us"] = Median(times[CORR_LOOKUP_FORMS]);
    for (int form = 0; form < CORR_LOOKUP_FORMS; form++)
        if (!times[form].empty()) {
            state.counters[std::string(names[form]) + "_us"] = Median(times[form]);
            state.counters[std::string(names[form]) + "_ratio"] = Median(ratios[form]);
        }
}

// One thread and as many as the process may run on (8 unpinned): the thread counts of the
// alternated pairs, both sides on the same processors with the same number of threads.
int AllowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 8;
    const int n = CPU_COUNT(&set);
    return n >= sysconf(_SC_NPROCESSORS_ONLN) ? 8 : n;
}

void PairProcs(benchmark::internal::Benchmark* b) {
    const int n = AllowedProcessors();
    for (int size : {0, 1}) {
        b->Args({size, 1});
        if (n > 1) b->Args({size, n});
    }
}

void Procs(benchmark::internal::Benchmark* b) {
    for (int procs : {1, 2, 4, 8})
        b->Arg(procs);
    b->ArgName("procs")->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LevelGamma)->Apply(Procs);
BENCHMARK(BM_FullCorrection)->Apply(Procs);
BENCHMARK(BM_BuildTables)->Arg(0)->Arg(1)->ArgName("bands")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupAlternatingOpenCV)
    ->Apply(PairProcs)
    ->ArgNames({"size", "procs"})
    ->Iterations(31)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupAlternatingMemcpy12)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("size")
    ->Iterations(31)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupFormsMemcpy12)->Iterations(31)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagickLevelGamma)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
