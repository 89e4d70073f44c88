// Geometry files: saving and loading a geometry of 1,000 strokes (990 polygons of 12 points,
// 10 paste strokes) with 10 pastes of 256 x 256, beside fio's sequential write (with its final
// sync, as every saved file is synced) and read of the same number of bytes in the same
// directory ($ZINTH_BENCH_DIR, default the system's temporary directory). Each iteration runs
// ours and then fio, so both see the same load; the ratios (ours over fio, in time) are medians.
#include <benchmark/benchmark.h>

#include "base/library.h"
#include "bench/benchhome.h"
#include "fioterse.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "paint/paintconfig.h"
#include "strokes/geomfile.h"
#include "strokes/paste.h"
#include "strokes/stroke.h"
#include "strokes/strokeedit.h"
#include "testsupport/testsupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times saving and loading one fixed synthetic geometry and sets each time against fio's. Both
// benchmarks call Dir first, since its first call does the process-wide setup, then Build fills
// the global stroke lists and pastes. Each iteration times our call with its own clock and runs
// fio with the timer paused. Wipe empties the globals again, so the benchmarks don't inherit each
// other's strokes, and Report turns the two sets of times into counters.
constexpr int kStrokes = 1000, kPastes = 10, kPasteSize = 256;

const std::string& Dir() {
    static const std::string dir = [] {
        const std::string d = BenchScratch("geomfile");
        // The 2048 limit relies on both globals being buffers of at least that size; a longer path
        // would be cut short.
        for (char* to : {GeometryDirectory, CutoutDirectory})
            std::snprintf(to, 2048, "%s", d.c_str());
        ClrSetDepth(8, 0);
        FrameWidth = 720, FrameHeight = 576;
        StrokeSettingsUseTable();
        StrokesInstallHooks();
        LibraryHooks.confirm = [] { return 1; }; // every save replaces the last one
        return d;
    }();
    return dir;
}

void Build() {
    const StrokeColour white{255, 255, 255, 255};
    for (int i = 0; i < kStrokes - kPastes; i++) {
        PaintStroke* s = p_addStroke(&paintGeometryStrokes, STROKE_POLYGON, 0, 12, white, white,
                                     white, nullptr, nullptr);
        p_nextStrokeNameCount();
        auto* xy = static_cast<float*>(s->dataPoints);
        // Writes 12 interleaved x, y pairs, each value from 0.25 to 699.25. For stroke 50 and k =
        // 5, 650 + 145 = 795 wraps to 95, giving 95.25.
        for (int k = 0; k < 24; k++)
            xy[k] = float((i * 13 + k * 29) % 700) + 0.25f;
    }
    for (int i = 0; i < kPastes; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "cut%d", i);
        PasteRecord* p = PaintCreatePaste(float(i * 20), float(i * 10), kPasteSize, kPasteSize,
                                          CLR_FMT_RGBA, 0, name);
        auto* px = static_cast<unsigned char*>(p->Fh.buffer);
        // A repeatable pattern instead of a flat fill: byte 0 is 0 and byte 1 is 187, while the
        // second term changes every 1,024 bytes.
        for (size_t b = 0; b < size_t(p->Fh.size); b++)
            px[b] = static_cast<unsigned char>((b * 2654435761u >> 13) ^ (b >> 10));
        // The stroke carries the same name as the paste created above, and its first coordinate
        // below repeats the paste's x.
        PaintStroke* s = p_addStroke(&paintCutPasteStrokes, STROKE_PASTE, 0, 1, white, white, white,
                                     name, nullptr);
        p_nextStrokeNameCount();
        static_cast<float*>(s->dataPoints)[0] = float(i * 20);
    }
}

void Wipe() {
    p_disposeAllStrokes(&paintGeometryStrokes, 0);
    p_disposeAllStrokes(&paintCutPasteStrokes, 0);
    p_clearUndoBuffer();
    p_deleteAllPaste();
}

size_t SavedBytes() {
    size_t total = 0;
    // Counts only regular files directly in the directory whose names start with "bench", which
    // keeps fio.dat out of the total.
    for (const auto& e : std::filesystem::directory_iterator(Dir()))
        if (e.is_regular_file() && e.path().filename().string().rfind("bench", 0) == 0)
            total += size_t(e.file_size());
    return total;
}

// fio's time in seconds for one sequential pass of bytes ("write" or "read").
double FioSeconds(const char* rw, size_t bytes) {
    const std::string file = Dir() + "/fio.dat";
    // A write pass starts without the old file, while a read pass needs the one left by an earlier
    // write.
    if (std::string(rw) == "write") std::filesystem::remove(file);
    std::string out;
    // With --invalidate=0 fio leaves cached pages alone, so a read may be served from memory.
    testsupport::RunProgram({"/usr/bin/fio", "--name=peer", "--filename=" + file,
                             std::string("--rw=") + rw, "--bs=65536",
                             "--size=" + std::to_string(bytes), "--ioengine=psync", "--end_fsync=1",
                             "--invalidate=0", "--output-format=terse", "--terse-version=3"},
                            &out);
    // Terse v3: read runtime (ms) is field 9, write runtime field 50.
    const std::vector<std::string> f = FioTerseFields(out);
    const size_t field = std::string(rw) == "read" ? 8 : 49;
    // Converts milliseconds to seconds, so "250" gives 0.25. Output with too few fields gives 0,
    // which still enters the median.
    return f.size() > field ? std::atof(f[field].c_str()) / 1000.0 : 0.0;
}

// Sorts its own copy, so the caller's order stays. Five samples give the third smallest; an even
// count gives the upper of the middle two.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void Report(benchmark::State& state, size_t bytes, const std::vector<double>& ours,
            const std::vector<double>& peers) {
    state.counters["bytes"] = double(bytes);
    state.counters["ours_s"] = Median(ours);
    state.counters["fio_s"] = Median(peers);
    // Divides the two medians rather than taking the median of per-iteration ratios: 0.3 s over
    // 0.2 s gives 1.5. A zero fio median reports 0 instead of dividing by it.
    state.counters["ratio"] = Median(peers) > 0 ? Median(ours) / Median(peers) : 0;
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_GeometrySave(benchmark::State& state) {
    Dir();
    Build();
    std::vector<double> ours, peers;
    size_t bytes = 0;
    for (auto _ : state) {
        // Filled afresh for each save, because the call receives a writable buffer.
        char name[1024] = "bench";
        const auto t0 = std::chrono::steady_clock::now();
        PaintSaveGeometry(name);
        const double t = Since(t0);
        state.PauseTiming();
        bytes = SavedBytes();
        ours.push_back(t);
        peers.push_back(FioSeconds("write", bytes));
        state.ResumeTiming();
    }
    Wipe();
    Report(state, bytes, ours, peers);
}
BENCHMARK(BM_GeometrySave)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GeometryLoad(benchmark::State& state) {
    Dir();
    Build();
    char name[1024] = "bench";
    PaintSaveGeometry(name);
    Wipe();
    const size_t bytes = SavedBytes();
    // Creates the file that the read passes use, at the saved size; this time is discarded.
    FioSeconds("write", bytes);
    std::vector<double> ours, peers;
    for (auto _ : state) {
        std::snprintf(name, sizeof name, "bench");
        const auto t0 = std::chrono::steady_clock::now();
        PaintLoadGeometry(name);
        const double t = Since(t0);
        state.PauseTiming();
        ours.push_back(t);
        peers.push_back(FioSeconds("read", bytes));
        state.ResumeTiming();
    }
    // Runs once after all the loads, so the total matches only if each load replaces the previous
    // strokes; five appended loads would give 5,000.
    if (p_countStrokes(paintGeometryStrokes, 1) + p_countStrokes(paintCutPasteStrokes, 1) !=
        kStrokes)
        state.SkipWithError("the geometry did not load whole");
    Wipe();
    Report(state, bytes, ours, peers);
}
BENCHMARK(BM_GeometryLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
