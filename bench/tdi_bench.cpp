// TDI version-4 files at 2K RGBA (2048 x 1556): our front writing and reading by scan lines,
// with the memory the decoded tiles hold, against oiiotool reading and writing the same file;
// tiled files of format 3 read through the RGBA zone reader, the scan-line reader and the pixel
// reader, with the tiles each decodes.
#include "tdi/oldapi.h"
#include "tdi/tdi.h"
#include "tdi/tiled.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int W = 2048, H = 1556;

std::string Scratch(const char* name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/zinth-tdibench-" + std::to_string(getpid()) + "-" + name;
}

// A film frame's worth of planes: smooth gradients with some grain, so that tiles code.
struct Planes {
    std::vector<uint8_t> p[4];
    Planes() {
        for (int k = 0; k < 4; ++k) {
            p[k].resize(size_t(W) * H);
            uint32_t s = 12345u + k;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    s = s * 1103515245u + 12345u;
                    p[k][size_t(y) * W + x] = k == 3 ? uint8_t(x < W / 2 ? 255 : y / 8)
                                                     : uint8_t((x + y * k) / 9 + ((s >> 16) & 3));
                }
        }
    }
    const uint8_t* row(int k, int y) const { return p[k].data() + size_t(y) * W; }
};
const Planes& Source() {
    static Planes planes;
    return planes;
}

bool WriteFile(const std::string& path, int w, int h) {
    const Planes& s = Source();
    int handle = OpenImageWrite(path.c_str(), w, h, 4, TDI_PATH_FILE);
    if (handle < 0) return false;
    for (int y = 0; y < h; ++y)
        if (WriteScanLine(handle, s.row(0, y), s.row(1, y), s.row(2, y), s.row(3, y)) != 0)
            return false;
    return CloseImage(handle) == 0;
}

// Reads a file line by line through the front; peak gets the decoded tile bytes held at most.
bool ReadFile(const std::string& path, long* peak) {
    std::vector<uint8_t> p(size_t(W) * 4);
    int w, h, c;
    int handle = OpenImageRead(path.c_str(), &w, &h, &c, TDI_PATH_FILE);
    if (handle < 0) return false;
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
        ok = ReadScanLine(handle, p.data(), p.data() + W, p.data() + 2 * W, p.data() + 3 * W) == 0;
    if (peak) TDICachedTileBytes(handle, peak);
    CloseImage(handle);
    return ok;
}

int Run(const std::vector<std::string>& argv) {
    std::vector<char*> a;
    for (const auto& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 1, 0);
    pid_t pid;
    int r = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_TdiWrite2KRGBA(benchmark::State& state) {
    const std::string path = Scratch("w.iff");
    for (auto _ : state)
        if (!WriteFile(path, W, H)) state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * W * H);
    std::remove(path.c_str());
}
BENCHMARK(BM_TdiWrite2KRGBA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TdiRead2KRGBA(benchmark::State& state) {
    const std::string path = Scratch("r.iff");
    if (!WriteFile(path, W, H)) {
        state.SkipWithError("write failed");
        return;
    }
    long peak = 0;
    for (auto _ : state)
        if (!ReadFile(path, &peak)) state.SkipWithError("read failed");
    state.SetItemsProcessed(state.iterations() * W * H);
    // Decoded tiles held at most, against one band of 64 lines.
    state.counters["peak_tile_bytes"] = double(peak);
    state.counters["one_band_bytes"] = double(W) * 64 * 4;
    std::remove(path.c_str());
}
BENCHMARK(BM_TdiRead2KRGBA)->Unit(benchmark::kMillisecond)->UseRealTime();

// The older generations no outside tool reads: old stream files (run-length coded) and tiled
// files of format 3, written through the old numbered interface and read through the front,
// against the version-4 figures above in the same run.
bool WriteOld(const std::string& path, bool stream) {
    const Planes& s = Source();
    if (stream) Force_232_Write();
    int n = OpenImageWrite_OLD_EMUL(path.c_str(), W, H, 4, TDI_PATH_FILE);
    Force_300_Write();
    if (n < 0) return false;
    for (int y = 0; y < H; ++y)
        if (WriteScanLine_OLD_EMUL(n, s.row(0, y), s.row(1, y), s.row(2, y), s.row(3, y)) != 0)
            return false;
    return CloseImage_OLD_EMUL(n) >= 0;
}

void BM_OldWrite2KRGBA(benchmark::State& state) {
    const bool stream = state.range(0) == 1;
    const std::string path = Scratch(stream ? "w.img" : "w3.tdi");
    for (auto _ : state)
        if (!WriteOld(path, stream)) state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * W * H);
    state.SetLabel(stream ? "old stream" : "tiled format 3");
    std::remove(path.c_str());
}
BENCHMARK(BM_OldWrite2KRGBA)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OldRead2KRGBA(benchmark::State& state) {
    const bool stream = state.range(0) == 1;
    const std::string path = Scratch(stream ? "r.img" : "r3.tdi");
    if (!WriteOld(path, stream)) {
        state.SkipWithError("write failed");
        return;
    }
    for (auto _ : state)
        if (!ReadFile(path, nullptr)) state.SkipWithError("read failed");
    state.SetItemsProcessed(state.iterations() * W * H);
    state.SetLabel(stream ? "old stream" : "tiled format 3");
    std::remove(path.c_str());
}
BENCHMARK(BM_OldRead2KRGBA)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Tiled files of format 3 read whole through the RGBA zone reader, row by row (4 bytes a pixel
// interleaved), against the scan-line reader (the front over the old interface, four planes)
// on the same file in the same run; tiles decoded counted against the tiles of the file.
bool ReadRGBA(const std::string& path, long* decodes, long* tiles) {
    int w, h, t;
    ImaFile* f = TDIImaOpenRead(path.c_str(), &w, &h, &t);
    if (!f || f == TDI_IMA_NOT_TILED) return false;
    std::vector<uint8_t> row(size_t(w) * 4);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
        ok = TDIImaReadZoneRGBA(f, 0, y, w - 1, y, row.data()) == 0;
    if (decodes) *decodes = TDIImaGetDecodeCount(f);
    if (tiles) *tiles = t;
    TDIImaClose(f);
    return ok;
}

void BM_TiledReadRGBAZone2K(benchmark::State& state) {
    const std::string path = Scratch("z3.tdi");
    if (!WriteOld(path, false)) {
        state.SkipWithError("write failed");
        return;
    }
    long decodes = 0, tiles = 0;
    for (auto _ : state)
        if (!ReadRGBA(path, &decodes, &tiles)) state.SkipWithError("read failed");
    state.SetItemsProcessed(state.iterations() * W * H);
    state.counters["decodes_per_tile"] = tiles ? double(decodes) / double(tiles) : 0;
    std::remove(path.c_str());
}
BENCHMARK(BM_TiledReadRGBAZone2K)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both readers alternately on one file, best of each: the ratio the machine's noise leaves.
void BM_TiledRGBAZoneOverScanLine2K(benchmark::State& state) {
    const std::string path = Scratch("zs3.tdi");
    if (!WriteOld(path, false)) {
        state.SkipWithError("write failed");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double bestScan = 1e9, bestZone = 1e9;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!ReadFile(path, nullptr)) state.SkipWithError("scan-line read failed");
        auto t1 = Clock::now();
        if (!ReadRGBA(path, nullptr, nullptr)) state.SkipWithError("zone read failed");
        auto t2 = Clock::now();
        bestScan = std::min(bestScan, std::chrono::duration<double, std::milli>(t1 - t0).count());
        bestZone = std::min(bestZone, std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    state.counters["scan_ms"] = bestScan;
    state.counters["rgba_zone_ms"] = bestZone;
    state.counters["ratio"] = bestZone / bestScan;
    std::remove(path.c_str());
}
BENCHMARK(BM_TiledRGBAZoneOverScanLine2K)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

// The pixel reader at random pixels of a 512 x 512 region (256 tiles, within its default
// cache): one decode per tile of the region.
void BM_TiledPixelRandom2K(benchmark::State& state) {
    const std::string path = Scratch("p3.tdi");
    if (!WriteOld(path, false)) {
        state.SkipWithError("write failed");
        return;
    }
    const int codes[4] = {1, 2, 3, 4};
    int w, h;
    ImaFile* f = TDIPixelImageOpenRead(path.c_str(), codes, 4, &w, &h);
    if (!f) {
        state.SkipWithError("open failed");
        return;
    }
    uint32_t r = 1;
    uint8_t out[4];
    long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            r = r * 1103515245u + 12345u;
            TDIPixelImageGetPixel(f, 704 + int((r >> 4) % 512), 288 + int((r >> 16) % 512), out);
            sum += out[0];
        }
    }
    benchmark::DoNotOptimize(sum);
    long reads, loads, evictions;
    TDIImaGetPixelStat(f, &reads, &loads, &evictions);
    state.SetItemsProcessed(reads);
    state.counters["loads_per_tile"] = double(loads) / 256.0;
    state.counters["evictions"] = double(evictions);
    TDIPixelImageClose(f);
    std::remove(path.c_str());
}
BENCHMARK(BM_TiledPixelRandom2K)->Unit(benchmark::kMillisecond)->UseRealTime();

// oiiotool reading our 2K file and writing it again as an IFF file, or reading it alone; the
// start-up of the tool, measured on a 1 x 1 file the same way, is taken off by hand.
const char* const kOiio = "/usr/bin/oiiotool";
void OiioRun(benchmark::State& state, int w, int h, bool write) {
    if (access(kOiio, X_OK) != 0) {
        state.SkipWithError("oiiotool is not installed (scripts/install-deps)");
        return;
    }
    const std::string in = Scratch("o-in.iff"), out = Scratch("o-out.iff");
    if (!WriteFile(in, w, h)) {
        state.SkipWithError("write failed");
        return;
    }
    for (auto _ : state)
        if ((write ? Run({kOiio, "--no-autopremult", in, "-o", out})
                   : Run({kOiio, "--no-autopremult", in, "--printstats"})) != 0)
            state.SkipWithError("oiiotool failed");
    state.SetItemsProcessed(state.iterations() * w * h);
    std::remove(in.c_str());
    std::remove(out.c_str());
}
void BM_OiiotoolReadWrite2KRGBA(benchmark::State& state) {
    OiioRun(state, W, H, true);
}
BENCHMARK(BM_OiiotoolReadWrite2KRGBA)->Unit(benchmark::kMillisecond)->UseRealTime();
// Reading alone: the statistics force every pixel in (and cost a little on top).
void BM_OiiotoolRead2KRGBA(benchmark::State& state) {
    OiioRun(state, W, H, false);
}
BENCHMARK(BM_OiiotoolRead2KRGBA)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_OiiotoolReadStartup1x1(benchmark::State& state) {
    OiioRun(state, 1, 1, false);
}
BENCHMARK(BM_OiiotoolReadStartup1x1)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_OiiotoolStartup1x1(benchmark::State& state) {
    OiioRun(state, 1, 1, true);
}
BENCHMARK(BM_OiiotoolStartup1x1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
