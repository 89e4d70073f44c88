// Frame pages through the motion-JPEG recorder client: 720x576 pages at depths 8 and 10, each
// way, on sim-jpegrecorder. A page costs its chunks of 0xFC00 bytes (13 at depth 8, 18 at depth
// 10) plus the exchange's two blocks and the three rewinds around them: pages in a row ask the
// page geometry once. The peers are fio on the recorder's page store file (the same bytes in
// 0xFC00-byte blocks) and a plain copy of the same chunks over the same link (the recorder's
// plain mode); the ratio is ours over the lower of the two, in rounds of a few pages each
// taken one right after the other. Beside them the layout conversions of a depth-10 page to
// and from host layout 1, in MB/s of recorder bytes, against numpy's conversion of the same
// layouts.
//
// Dec 2026, shared 15-processor guest under other helpers' builds and tests (load 15 to 25),
// 25 rounds of 8 pages: the plain copy is the lower peer throughout (fio reads and writes the
// page store's cache at 4,000 to 15,000 pages a second). Depth 8 write 600 to 710 pages/s,
// ratio 0.74 to 0.81; read 600 to 830 pages/s, 0.72 to 0.75 (0.96 once); depth 10 write 440 to
// 480 pages/s, 0.69 to 0.74; read 450 to 500 pages/s, 0.68 to 0.70. The bound a page's trips
// set is 13/18 = 0.72 at depth 8 and 18/23 = 0.78 at depth 10; a page used to ask its
// geometry in an exchange of its own (22 trips at depth 8, ratio 0.58) and to convert with one
// byte at a time. Conversions of a depth-10 page: 7.0 GB/s to the host and 7.1 GB/s back
// (eight units a shuffle), 15 to 22 times numpy's 375 to 465 MB/s. At quiet moments the link
// ran up to four times faster (plain copy 2,500 pages/s at depth 10), where a page's 0.15 ms
// of conversion weighs more: that case was measured only before the shuffles (ratio 0.4).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devices/mjrtest.h"
#include "fioterse.h"
#include "platform/tapedevice.h"
#include "testsupport/testsupport.h"

namespace {

constexpr int kW = 720, kH = 576, kPages = 4, kRounds = 25, kRoundPages = 8;

double Seconds(const std::chrono::steady_clock::time_point& t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// fio's pages a second on the same file with the same bytes a page, in chunk-sized blocks.
double FioPagesPerSecond(const std::string& file, bool read, size_t pageBytes, int pages) {
    const size_t chunks = (pageBytes + mjr::kChunk - 1) / mjr::kChunk;
    const size_t bytes = chunks * mjr::kChunk * size_t(pages);
    std::string out;
    testsupport::RunProgram({"/usr/bin/fio", "--name=peer", "--filename=" + file,
                             std::string("--rw=") + (read ? "read" : "write"),
                             "--bs=" + std::to_string(mjr::kChunk),
                             "--size=" + std::to_string(bytes), "--ioengine=psync",
                             "--invalidate=0", "--output-format=terse", "--terse-version=3"},
                            &out);
    const std::vector<std::string> f = FioTerseFields(out);
    const size_t field = read ? 6 : 47;
    const double kbps = f.size() > field ? std::atof(f[field].c_str()) : 0.0;
    return kbps * 1024.0 / double(chunks * mjr::kChunk);
}

// A plain copy of the same chunks over the same link: the recorder in its plain mode answers
// each read with the next chunk of its page store and takes each write into it, with no
// command block, rewind or conversion between; the client's own device moves the chunks.
double PlainPagesPerSecond(const mjrtest::Recorder& r, mjr::Handle* h, bool read, size_t pageBytes,
                           int pages) {
    if (!r.Set("plain=1")) return 0;
    platform::TapeDevice* link = h->dataPath->device;
    const size_t chunks = (pageBytes + mjr::kChunk - 1) / mjr::kChunk;
    std::vector<uint8_t> chunk(mjr::kChunk, 0x5A);
    const auto t0 = std::chrono::steady_clock::now();
    for (int p = 0; p < pages; ++p)
        for (size_t c = 0; c < chunks; ++c)
            if ((read ? link->Read(chunk.data(), chunk.size())
                      : link->Write(chunk.data(), chunk.size())) != ssize_t(chunk.size()))
                return 0;
    const double seconds = Seconds(t0);
    r.Set("plain=0");
    return pages / seconds;
}

// Our pages a second through the client, over the recorder's pages.
double OurPagesPerSecond(mjr::Handle* h, bool read, int depth, int pages) {
    const int layout = depth == 8 ? 0 : 1;
    std::vector<uint8_t> frame(size_t(kW) * kH * 2 * (depth == 8 ? 1 : 2), 0x5A);
    const auto t0 = std::chrono::steady_clock::now();
    for (int p = 0; p < pages; ++p) {
        const int e = read ? mjr::sv_sv2host(h, frame.data(), int(frame.size()), kW, kH, p % kPages,
                                             1, layout)
                           : mjr::sv_host2sv(h, frame.data(), int(frame.size()), kW, kH, p % kPages,
                                             1, layout);
        if (e) return 0;
    }
    return pages / Seconds(t0);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Rounds of a few pages ours, then as many by the plain copy, one right after the other, so
// that a machine shared with other work loads both alike; the ratio is the median of the
// rounds' ratios. fio runs a few times beside them (its median).
void BM_Pages(benchmark::State& state) {
    const int depth = int(state.range(0));
    const bool read = state.range(1) != 0;
    mjrtest::Recorder r({"depth=" + std::to_string(depth), "pages=" + std::to_string(kPages)});
    if (!r.ready()) {
        state.SkipWithError("no simulated recorder");
        return;
    }
    mjrtest::HandlePtr h(r.Open());
    const size_t pageBytes = depth == 8 ? size_t(kW) * kH * 2 : size_t(kW) * kH * 2 / 3 * 4;
    if (!h || OurPagesPerSecond(h.get(), false, depth, kPages) <= 0) { // fills the page store
        state.SkipWithError("page transfer failed");
        return;
    }
    std::vector<double> ours, plain, fio, ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(OurPagesPerSecond(h.get(), read, depth, kRoundPages));
            plain.push_back(PlainPagesPerSecond(r, h.get(), read, pageBytes, kRoundPages));
            ratios.push_back(plain.back() > 0 ? ours.back() / plain.back() : 0);
        }
        for (int round = 0; round < 3; ++round)
            fio.push_back(FioPagesPerSecond((r.dir() / "fio.peer").string(), read, pageBytes,
                                            kRoundPages * kRounds));
    }
    const double f = Median(fio), p = Median(plain), o = Median(ours);
    state.counters["pages_per_s"] = o;
    state.counters["fio_pages_per_s"] = f;
    state.counters["plain_pages_per_s"] = p;
    // Against the lower peer: the plain copy's round ratios, or fio's whole figure.
    state.counters["ratio"] = f < p ? (f > 0 ? o / f : 0) : Median(ratios);
}

// A depth-10 page to or from host layout 1.
void ConvertPage(bool toHost, std::vector<uint8_t>& host, std::vector<uint8_t>& sv) {
    if (toHost)
        mjr::sv_convert_sv2host(host.data(), sv.data(), int(sv.size()), 10, 1);
    else
        mjr::sv_convert_host2sv(host.data(), sv.data(), int(sv.size()), 10, 1);
    benchmark::DoNotOptimize(host.data());
    benchmark::DoNotOptimize(sv.data());
}

void BM_Convert(benchmark::State& state) {
    const bool toHost = state.range(0) != 0;
    const size_t units = size_t(kW) * kH * 2 / 3;
    std::vector<uint8_t> sv(units * 4, 0x39), host(units * 6, 0x80);
    for (auto _ : state)
        ConvertPage(toHost, host, sv);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sv.size()));
}

// numpy's conversion of the same page both ways, best of twenty, in MB/s of recorder bytes.
const char* kNumpyConvert = R"(
import sys, time
import numpy as np
units = 720 * 576 * 2 // 3
sv = np.full((units, 4), 0x39, np.uint8)
host = np.full((units, 6), 0x80, np.uint8)
def sv2host():
    low = sv[:, 3]
    host[:, 0:6:2] = sv[:, 0:3]
    host[:, 1] = (low & 3) << 6
    host[:, 3] = ((low >> 2) & 3) << 6
    host[:, 5] = ((low >> 4) & 3) << 6
def host2sv():
    sv[:, 0:3] = host[:, 0:6:2]
    sv[:, 3] = (host[:, 1] >> 6) | ((host[:, 3] >> 6) << 2) | ((host[:, 5] >> 6) << 4)
for f in (sv2host, host2sv):
    best = 1e9
    for _ in range(20):
        t0 = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - t0)
    print('%.1f' % (units * 4 / best / 1e6))
)";

void BM_ConvertAgainstNumpy(benchmark::State& state) {
    const bool toHost = state.range(0) != 0;
    const size_t units = size_t(kW) * kH * 2 / 3;
    std::vector<uint8_t> sv(units * 4, 0x39), host(units * 6, 0x80);
    double best = 1e9;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ConvertPage(toHost, host, sv);
        best = std::min(best, Seconds(t0));
    }
    std::string out;
    testsupport::RunProgram({"/usr/bin/python3", "-c", kNumpyConvert}, &out);
    double numpy[2] = {0, 0};
    std::sscanf(out.c_str(), "%lf %lf", &numpy[0], &numpy[1]);
    const double ours = double(sv.size()) / best / 1e6;
    const double theirs = numpy[toHost ? 0 : 1];
    state.counters["MB_per_s"] = ours;
    state.counters["numpy_MB_per_s"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

} // namespace

BENCHMARK(BM_Pages)
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Convert)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertAgainstNumpy)->Arg(1)->Arg(0)->Iterations(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
