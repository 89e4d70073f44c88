// Stroke blocks and shape keys at scale: 1,000 strokes of 256 points with 10 shape keys each,
// written and read as a geometry file section, against the bare formatting (snprintf "%g") and
// parsing (std::from_chars) of the same numbers; and PaintEvalShape over the 1,000 strokes
// between two keys.
#include "channel/channel.h"
#include "frame/colordepth.h"
#include "paint/paintmem.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeio.h"
#include "strokes/strokeshape.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kStrokes = 1000, kPoints = 256, kKeys = 10;

// The generator has a fixed seed, so every run builds the same coordinates and the timings of two
// runs cover equal work. The colour depth is set here as well, and the benchmarks get it only by
// reaching this through List() or Text().
PaintStroke* Build() {
    ClrSetDepth(8, 0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0, 1920);
    const StrokeColour white{255, 255, 255, 0};
    PaintStroke* list = nullptr;
    for (int s = 0; s < kStrokes; s++) {
        PaintStroke* st =
            p_addStroke(&list, STROKE_POLYGON, 0, kPoints, white, white, white, nullptr, nullptr);
        float* p = static_cast<float*>(st->dataPoints);
        for (int k = 0; k < kKeys; k++) {
            // The stroke's own points, 512 floats as x and y pairs, are overwritten before each
            // key is added, so the ten keys differ. The keys are added at 1, 11, 21 and so on up
            // to 91.
            for (int i = 0; i < 2 * kPoints; i++)
                p[i] = pos(rng);
            p_addShape(st, static_cast<float>(k * 10 + 1));
        }
        // A fractional value, so that EvalShape has to work between two keys rather than land on
        // one.
        ChSetValue(st->shapeN, 4.5f);
    }
    p_setStrokeNames(list);
    return list;
}

// Built on the first call and shared by all the benchmarks; it is never disposed, so callers must
// not free it.
PaintStroke* List() {
    static PaintStroke* list = Build();
    return list;
}

const std::string& Text() {
    static const std::string text = [] {
        char* buffer = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&buffer, &size);
        p_writeStrokes(f, List());
        // Closing flushes the stream and settles buffer and size, so it has to come before the
        // string is made from them.
        fclose(f);
        std::string t(buffer, size);
        free(buffer);
        return t;
    }();
    return text;
}

// Every float the section holds, in order.
const std::vector<float>& Numbers() {
    // from_chars takes no leading space, so a failure moves on one character and tries again: in
    // "1.5 20" it reads 1.5, fails on the space, then reads 20. Digits inside a word count as
    // numbers too.
    static const std::vector<float> numbers = [] {
        std::vector<float> v;
        const std::string& t = Text();
        const char* p = t.data();
        const char* end = p + t.size();
        while (p < end) {
            float x;
            auto r = std::from_chars(p, end, x);
            if (r.ec == std::errc()) {
                v.push_back(x);
                p = r.ptr;
            } else {
                p++;
            }
        }
        return v;
    }();
    return numbers;
}

void WriteStrokes(benchmark::State& state) {
    for (auto _ : state) {
        char* buffer = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&buffer, &size);
        p_writeStrokes(f, List());
        fclose(f);
        benchmark::DoNotOptimize(buffer);
        free(buffer);
    }
    // Items are floats, as in the peers, which makes the rates comparable. The count is asked for
    // after the loop, so a first scan of the text is not timed.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Numbers().size()));
}
BENCHMARK(WriteStrokes)->Unit(benchmark::kMillisecond);

void PeerSnprintf(benchmark::State& state) {
    const std::vector<float>& v = Numbers();
    std::string out;
    for (auto _ : state) {
        out.clear();
        // With six significant digits the longest word, such as " -1.17549e-38", takes 13
        // characters and the terminator, so n never exceeds the array.
        char word[32];
        for (float x : v) {
            const int n = snprintf(word, sizeof word, " %g", static_cast<double>(x));
            out.append(word, static_cast<size_t>(n));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(PeerSnprintf)->Unit(benchmark::kMillisecond);

void ReadStrokes(benchmark::State& state) {
    const std::string& t = Text();
    for (auto _ : state) {
        // fmemopen wants a writable pointer, hence a copy in each iteration, whose cost is part of
        // the time. It must outlive the stream.
        std::string copy = t;
        FILE* f = fmemopen(copy.data(), copy.size(), "r");
        PaintStroke* read = nullptr;
        if (!p_readStrokes(f, &read)) state.SkipWithError("read failed");
        fclose(f);
        p_disposeAllStrokes(&read, 0);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Numbers().size()));
}
BENCHMARK(ReadStrokes)->Unit(benchmark::kMillisecond);

// The scan is the one in Numbers(), so its size is exactly the count of floats parsed here; the
// sum keeps the parsing from being optimised away.
void PeerFromChars(benchmark::State& state) {
    const std::string& t = Text();
    for (auto _ : state) {
        const char* p = t.data();
        const char* end = p + t.size();
        float sum = 0;
        while (p < end) {
            float x;
            auto r = std::from_chars(p, end, x);
            if (r.ec == std::errc()) {
                sum += x;
                p = r.ptr;
            } else {
                p++;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Numbers().size()));
}
BENCHMARK(PeerFromChars)->Unit(benchmark::kMillisecond);

void EvalShape(benchmark::State& state) {
    PaintStroke* list = List();
    for (auto _ : state)
        PaintEvalShape(list, 1);
    // Items here are strokes, 1,000 an iteration, not floats as in the other benchmarks.
    state.SetItemsProcessed(state.iterations() * kStrokes);
}
BENCHMARK(EvalShape)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
