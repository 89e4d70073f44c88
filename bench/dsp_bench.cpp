// The complex RGB FFTs against FFTW (fftwf, ESTIMATE and MEASURE plans, PATIENT in the
// alternated pairs, wall time) on the same data: three
// channels interleaved, one rgbcomplex_t per sample, in place, forward (positive exponent).
// 1-D: N = 32 .. 65536, ours in bit-reversed order (as the line convolution uses it) and in
// natural order (rgbfftnatural, the same values as rgbfft then rgbbr); 2-D: 32x32 .. 1024x1024,
// natural order both. items_per_second counts samples; the ratio to FFTW is ours' time over FFTW's
// at the same size.
//
//   build/bench/dsp_bench --benchmark_filter=2d
//   build/bench/dsp_bench --benchmark_filter=Alternating   (ours and FFTW turn about)
//
// Time over FFTW MEASURE, processor time, median of 41 alternated pairs (Alternating), 8-core
// EPYC shared with other builds (load 20 to 38), Dec 2026. 1-D natural order (bit-reversed in
// brackets), before the two-stage passes, blocks and exact twiddle tables / after:
// 1024: 1.9 (1.4) / 1.9 (1.5); 2048: 2.4 (1.9) / 2.1 (1.7); 4096: 2.6 (2.2) / 2.2 (1.9);
// 8192: 2.9 (2.5) / 1.9 (1.7); 16384: 3.2 (2.9) / 1.6 (1.5); 32768: 3.4 (3.0) / 1.5 (1.4);
// 65536: 2.8 (2.4) / 1.6 (1.2). 2-D natural order: 512x512: 1.2-1.3 / 1.2-1.35;
// 1024x512: 1.3 / 1.2.
// Then AVX2 vectors (four samples a pass), blocked bit reversal, column passes two stages at a
// time, radix-4 forward butterflies; each job timed in its own bracket. Before / after in one
// run, load 16: 1024: 1.70 / 1.19; 2048: 1.91 / 1.14; 4096: 2.13 / 1.17; 8192: 1.85 / 1.01;
// 16384: 1.79 / 1.04; 32768: 1.54 / 0.95; 65536: 1.76 / 0.84; 512x512: 1.34 / 0.81;
// 1024x512: 1.09 / 0.81.
// Then the leaves two blocks to a pass of vectors of eight, the leaves of 16 as a radix-4 pass and
// 4-point transforms, radix-4 twiddles spread once per span up to 1024; three runs at load 50-65
// (natural order): 1024: 0.88-1.02; 2048: 1.09-1.14; 4096: 1.06-1.19 (1.18-1.36 before).
// Then the natural order from the leaves (the leaves and the reversal one pass), the leaves four
// at a time in full vectors, the forward 8-point kernel's sqrt(1/2) in single precision; six runs
// of before / after alternated on one pinned processor, load 28-29, min-median-max: 1024:
// 1.03-1.06-1.08 / 0.88-0.93-0.97; 2048: 1.05-1.12-1.17 / 0.85-0.97-0.98; 4096:
// 1.09-1.10-1.12 / 0.93-0.95-1.04 (bit-reversed order: 0.89-0.91-0.93 / 0.86-0.93-0.97,
// 0.89-0.97-1.00 / 0.75-0.88-0.89, 0.92-0.93-0.95 / 0.93-0.95-1.03); two runs each from 8192 up
// and in 2-D, before / after: 8192: 1.00-1.04 / 0.87-0.88; 16384: 0.96-0.98 / 0.77-0.87;
// 32768: 0.81-0.83 / 0.76-0.82; 65536: 0.74-0.76 / 0.75-0.78; 512x512: 0.74-0.75 / 0.65-0.70;
// 1024x512: 0.72-0.81 / 0.68-0.75.

#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "dsp/rgbfft.h"
#include "dsp/rgbfft2d.h"

namespace {

std::vector<rgbcomplex_t> Data(std::size_t n) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<rgbcomplex_t> v(n);
    for (auto& e : v)
        e = {{d(gen), d(gen)}, {d(gen), d(gen)}, {d(gen), d(gen)}};
    return v;
}

// Transforms grow the data by up to N each pass: scale it back now and then, outside the
// timing, before it could overflow (every few passes, so the pause costs little).
long Interval(std::size_t n) {
    return std::max(1L, (long)(30.0 / std::log10((double)n)));
}

void Rescale(benchmark::State& state, std::vector<rgbcomplex_t>& v, std::size_t n, long passes) {
    state.PauseTiming();
    const float s = (float)std::pow((double)n, -(double)passes);
    float* f = &v[0].r.re;
    for (std::size_t i = 0; i < 6 * v.size(); i++)
        f[i] *= s;
    state.ResumeTiming();
}

void Ours1d(benchmark::State& state, bool natural) {
    const unsigned N = (unsigned)state.range(0);
    auto v = Data(N);
    long k = 0;
    const long every = Interval(v.size());
    for (auto _ : state) {
        if (natural)
            rgbfftnatural(v.data(), 1, N);
        else
            rgbfft(v.data(), 1, N);
        if (++k % every == 0) Rescale(state, v, N, every);
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void Fftw1d(benchmark::State& state, unsigned flags) {
    const int N = (int)state.range(0);
    auto v = Data(N);
    auto* p = reinterpret_cast<fftwf_complex*>(v.data());
    fftwf_plan plan =
        fftwf_plan_many_dft(1, &N, 3, p, nullptr, 3, 1, p, nullptr, 3, 1, FFTW_BACKWARD, flags);
    const auto fresh = Data(N); // MEASURE overwrites the array
    std::copy(fresh.begin(), fresh.end(), v.begin());
    long k = 0;
    const long every = Interval(v.size());
    for (auto _ : state) {
        fftwf_execute(plan);
        if (++k % every == 0) Rescale(state, v, N, every);
    }
    fftwf_destroy_plan(plan);
    state.SetItemsProcessed(state.iterations() * N);
}

void Ours2d(benchmark::State& state) {
    const unsigned W = (unsigned)state.range(0), H = (unsigned)state.range(1);
    auto v = Data((std::size_t)W * H);
    long k = 0;
    const long every = Interval(v.size());
    for (auto _ : state) {
        rgbfft2d(v.data(), 1, W, H);
        if (++k % every == 0) Rescale(state, v, (std::size_t)W * H, every);
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}

void Fftw2d(benchmark::State& state, unsigned flags) {
    const int W = (int)state.range(0), H = (int)state.range(1);
    const int dims[2] = {H, W};
    auto v = Data((std::size_t)W * H);
    auto* p = reinterpret_cast<fftwf_complex*>(v.data());
    fftwf_plan plan =
        fftwf_plan_many_dft(2, dims, 3, p, nullptr, 3, 1, p, nullptr, 3, 1, FFTW_BACKWARD, flags);
    const auto fresh = Data((std::size_t)W * H); // MEASURE overwrites the array
    std::copy(fresh.begin(), fresh.end(), v.begin());
    long k = 0;
    const long every = Interval(v.size());
    for (auto _ : state) {
        fftwf_execute(plan);
        if (++k % every == 0) Rescale(state, v, (std::size_t)W * H, every);
    }
    fftwf_destroy_plan(plan);
    state.SetItemsProcessed(state.iterations() * W * H);
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + (long)(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Wall time in microseconds: what the transform takes as the operator waits for it. Both sides
// are timed alike, pinned to the same processor by the caller.
double WallMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

// FFTW's plans for the alternated pairs are PATIENT ones, its strongest; their wisdom is kept in
// a file so that a second run does not plan again for minutes.
const char* WisdomFile() {
    static const std::string path = [] {
        const char* dir = std::getenv("ZINTH_BENCH_DIR");
        return std::string(dir && *dir ? dir : "/var/tmp") + "/zinth-fftwf-patient.wisdom";
    }();
    return path.c_str();
}

// Ours and FFTW's PATIENT plan alternated transform by transform on copies of the same data,
// so that both see the same load: counters the median wall times (microseconds) and the
// median ratios, ours in bit-reversed order (as the line convolution uses it) and in natural
// order (as FFTW's), 1-D (range 1 is 0) or 2-D (W x H, natural order), and the largest
// difference between the two results over the largest value (natural order).
void Alternating(benchmark::State& state) {
    const unsigned W = (unsigned)state.range(0), H = (unsigned)state.range(1);
    const bool twoD = H > 0;
    const std::size_t n = twoD ? (std::size_t)W * H : W;
    const auto data = Data(n);
    auto ours = data, theirs = data;
    auto* p = reinterpret_cast<fftwf_complex*>(theirs.data());
    const int dims[2] = {(int)H, (int)W};
    const int N = (int)W;
    fftwf_import_wisdom_from_filename(WisdomFile());
    fftwf_plan plan = twoD ? fftwf_plan_many_dft(2, dims, 3, p, nullptr, 3, 1, p, nullptr, 3, 1,
                                                 FFTW_BACKWARD, FFTW_PATIENT)
                           : fftwf_plan_many_dft(1, &N, 3, p, nullptr, 3, 1, p, nullptr, 3, 1,
                                                 FFTW_BACKWARD, FFTW_PATIENT);
    fftwf_export_wisdom_to_filename(WisdomFile());
    std::vector<double> o, ob, f, rNatural, rBitReversed;
    for (auto _ : state) {
        // Each timing brackets one job only: a clock read inside the bracket (a system call)
        // would be counted against ours.
        double bitReversed = 0;
        if (!twoD) {
            std::copy(data.begin(), data.end(), ours.begin());
            const double t0 = WallMicros();
            rgbfft(ours.data(), 1, W);
            bitReversed = WallMicros() - t0;
        }
        std::copy(data.begin(), data.end(), ours.begin());
        std::copy(data.begin(), data.end(), theirs.begin());
        double t0 = WallMicros();
        if (twoD) {
            rgbfft2d(ours.data(), 1, W, H);
        } else {
            rgbfftnatural(ours.data(), 1, W);
        }
        const double natural = WallMicros() - t0;
        t0 = WallMicros();
        fftwf_execute(plan);
        const double peer = WallMicros() - t0;
        o.push_back(natural);
        ob.push_back(bitReversed);
        f.push_back(peer);
        rNatural.push_back(natural / peer);
        rBitReversed.push_back(bitReversed / peer);
    }
    fftwf_destroy_plan(plan);
    double diff = 0, largest = 0;
    const float* a = reinterpret_cast<const float*>(ours.data());
    const float* b = reinterpret_cast<const float*>(theirs.data());
    for (std::size_t i = 0; i < ours.size() * sizeof(ours[0]) / sizeof(float); ++i) {
        diff = std::max(diff, (double)std::fabs(a[i] - b[i]));
        largest = std::max(largest, (double)std::fabs(b[i]));
    }
    state.counters["difference"] = largest > 0 ? diff / largest : diff;
    state.counters["ours_us"] = Median(o);
    state.counters["fftw_us"] = Median(f);
    state.counters["ratio"] = Median(rNatural);
    if (!twoD) state.counters["ratio_bitreversed"] = Median(rBitReversed);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}

void SizesAlternating(benchmark::internal::Benchmark* b) {
    for (int n = 1024; n <= 65536; n *= 2)
        b->Args({n, 0});
    b->Args({512, 512});
    b->Args({1024, 1024});
    b->ArgNames({"W", "H"})->Iterations(41)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void Sizes1d(benchmark::internal::Benchmark* b) {
    for (int n = 32; n <= 65536; n *= 2)
        b->Arg(n);
}

void Sizes2d(benchmark::internal::Benchmark* b) {
    for (auto [w, h] :
         {std::pair{32, 32}, {64, 64}, {128, 128}, {256, 256}, {512, 512}, {1024, 512}, {1024, 1024}})
        b->Args({w, h});
}

BENCHMARK_CAPTURE(Ours1d, bitreversed, false)->Apply(Sizes1d);
BENCHMARK_CAPTURE(Ours1d, natural, true)->Apply(Sizes1d);
BENCHMARK_CAPTURE(Fftw1d, estimate, FFTW_ESTIMATE)->Apply(Sizes1d);
BENCHMARK_CAPTURE(Fftw1d, measure, FFTW_MEASURE)->Apply(Sizes1d);
BENCHMARK(Ours2d)->Apply(Sizes2d);
BENCHMARK(Alternating)->Apply(SizesAlternating);
BENCHMARK_CAPTURE(Fftw2d, estimate, FFTW_ESTIMATE)->Apply(Sizes2d);
BENCHMARK_CAPTURE(Fftw2d, measure, FFTW_MEASURE)->Apply(Sizes2d);

} // namespace

BENCHMARK_MAIN();
