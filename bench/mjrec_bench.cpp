// Frame pages through the motion-JPEG recorder client: 720x576 pages at depths 8 and 10, each
// way, on sim-jpegrecorder. A page costs its chunks of 0xFC00 bytes plus the exchange's two
// blocks and the rewinds around them. The peer is fio on the recorder's page store file, the
// same bytes in 0xFC00-byte blocks (ratio: ours over fio's pages a second). Beside it the layout
// conversions of a depth-10 page, in MB/s of recorder bytes.
//
// Dec 2026, shared 15-processor guest under other builds and test runs (load 36), one run of 20
// iterations of 4 pages: depth 8 read 1,540 pages/s (ratio 0.60 to fio's read of the page
// store from the page cache), depth 8 write 1,410 pages/s (0.99); depth 10 read 640 pages/s
// (0.33), write 570 pages/s (0.84). Conversions of a depth-10 page to and from host layout 1:
// 2.4 and 2.1 GB/s. The reads copy through the link once more than fio does; the depth-10
// figures pay the conversion through a scratch page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/mjrtest.h"
#include "fioterse.h"
#include "testsupport/testsupport.h"

namespace {

constexpr int kW = 720, kH = 576, kPages = 4;

double Seconds(const std::chrono::steady_clock::time_point& t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// fio's pages a second on the same file with the same bytes a page, in chunk-sized blocks.
double FioPagesPerSecond(const std::string& file, bool read, size_t pageBytes) {
    const size_t chunks = (pageBytes + mjr::kChunk - 1) / mjr::kChunk;
    const size_t bytes = chunks * mjr::kChunk * kPages * 16;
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

void BM_Pages(benchmark::State& state) {
    const int depth = int(state.range(0));
    const bool read = state.range(1) != 0;
    mjrtest::Recorder r({"depth=" + std::to_string(depth), "pages=" + std::to_string(kPages)});
    if (!r.ready()) {
        state.SkipWithError("no simulated recorder");
        return;
    }
    mjrtest::HandlePtr h(r.Open());
    if (!h) {
        state.SkipWithError("no handle");
        return;
    }
    const int layout = depth == 8 ? 0 : 1;
    std::vector<uint8_t> frame(size_t(kW) * kH * 2 * (depth == 8 ? 1 : 2), 0x5A);
    for (int p = 0; p < kPages; ++p)
        mjr::sv_host2sv(h.get(), frame.data(), int(frame.size()), kW, kH, p, 1, layout);
    const size_t pageBytes = depth == 8 ? size_t(kW) * kH * 2 : size_t(kW) * kH * 2 / 3 * 4;
    double pages = 0, seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int p = 0; p < kPages; ++p) {
            const int e = read ? mjr::sv_sv2host(h.get(), frame.data(), int(frame.size()), kW, kH,
                                                 p, 1, layout)
                               : mjr::sv_host2sv(h.get(), frame.data(), int(frame.size()), kW, kH,
                                                 p, 1, layout);
            if (e) state.SkipWithError("page transfer failed");
        }
        seconds += Seconds(t0);
        pages += kPages;
    }
    const double ours = pages / seconds;
    const double fio = FioPagesPerSecond((r.dir() / "fio.peer").string(), read, pageBytes);
    state.counters["pages_per_s"] = ours;
    state.counters["fio_pages_per_s"] = fio;
    state.counters["ratio"] = fio > 0 ? ours / fio : 0;
}

void BM_Convert(benchmark::State& state) {
    const bool toHost = state.range(0) != 0;
    const size_t units = size_t(kW) * kH * 2 / 3;
    std::vector<uint8_t> sv(units * 4, 0x39), host(units * 6, 0x80);
    for (auto _ : state) {
        if (toHost)
            mjr::sv_convert_sv2host(host.data(), sv.data(), int(sv.size()), 10, 1);
        else
            mjr::sv_convert_host2sv(host.data(), sv.data(), int(sv.size()), 10, 1);
        benchmark::DoNotOptimize(host.data());
        benchmark::DoNotOptimize(sv.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sv.size()));
}

} // namespace

BENCHMARK(BM_Pages)
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK(BM_Convert)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
