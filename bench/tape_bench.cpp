// Tape rates through the tape interface: 500 PAL frames (720x576 4:2:2, 102 blocks of 8192
// bytes each) written and read back on sim-tapedrive, one command a frame, as the data-tape
// store moves them. The peer is the lower of two: fio on the drive's own image file with the
// same bytes and transfer size, and a plain copy of the same bytes between that file and the
// caller's buffer over the same kind of link, without the protocol (PlainMBps). Each iteration runs
// ours and the peers back to back; the ratio is the median of the pairs' ratios, ours over the
// peer's rate (above 1: ours faster). fio's read from the page cache is recorded beside it: a read
// through any link between two processes copies the data once more than it does.
//
// Dec 2026, shared 15-processor guest under other builds (load 8 to 19), medians of 5 pairs,
// two runs: write 1.8-2.4 GB/s, ratio 0.78-0.90 (the plain copy 1.9-2.7 GB/s, fio's write
// 9-11 GB/s into the page cache); read 3.5-8.8 GB/s, ratio 0.76-0.98 once the drive read runs
// of blocks in one call (the plain copy 4.5-9.4 GB/s, fio's read 11-15 GB/s from the page
// cache). The drive's index and log lines, flushed after each command so that tests read them
// from outside, are most of what the write has over the plain copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "devices/tapescsi.h"
#include "devices/tapetest.h"
#include "fioterse.h"
#include "testsupport/testsupport.h"

namespace {

constexpr int kFrames = 500;
constexpr int kPerFrame = (720 * 576 * 2 + 8191) / 8192;
constexpr size_t kFrameBytes = size_t(kPerFrame) * 8192;

double Seconds(const std::chrono::steady_clock::time_point& t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double FioMBps(const std::string& file, const char* rw) {
    std::string out;
    testsupport::RunProgram({"/usr/bin/fio", "--name=peer", "--filename=" + file,
                             std::string("--rw=") + rw, "--bs=" + std::to_string(kFrameBytes),
                             "--size=" + std::to_string(kFrameBytes * kFrames), "--ioengine=psync",
                             "--invalidate=0", "--output-format=terse", "--terse-version=3"},
                            &out);
    const std::vector<std::string> f = FioTerseFields(out);
    const size_t field = std::string(rw) == "read" ? 6 : 47;
    return f.size() > field ? std::atof(f[field].c_str()) * 1024.0 / 1e6 : 0.0;
}

// The same bytes between the file and the caller's buffer over the same kind of link, without
// the protocol: a child process holds the file, a shared window carries each frame (copied
// once on each side, as the link does), a socket pair carries one request and one answer a
// frame.
double PlainMBps(const std::string& file, bool writing, std::vector<uint8_t>& buffer) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) std::abort();
    auto* window = static_cast<uint8_t*>(
        mmap(nullptr, kFrameBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    const pid_t child = fork();
    if (child == 0) {
        close(pair[0]);
        const int fd = open(file.c_str(), writing ? (O_WRONLY | O_CREAT) : O_RDONLY, 0644);
        int64_t frame;
        while (read(pair[1], &frame, sizeof frame) == sizeof frame) {
            const off_t at = off_t(frame) * off_t(kFrameBytes);
            const ssize_t n =
                writing ? pwrite(fd, window, kFrameBytes, at) : pread(fd, window, kFrameBytes, at);
            if (write(pair[1], &n, sizeof n) != sizeof n) break;
        }
        _exit(0);
    }
    close(pair[1]);
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t f = 0; f < kFrames; ++f) {
        if (writing) std::memcpy(window, buffer.data(), kFrameBytes);
        ssize_t n = 0;
        if (write(pair[0], &f, sizeof f) != sizeof f || read(pair[0], &n, sizeof n) != sizeof n ||
            n != ssize_t(kFrameBytes))
            std::abort();
        if (!writing) std::memcpy(buffer.data(), window, kFrameBytes);
    }
    const double s = Seconds(t0);
    close(pair[0]);
    waitpid(child, nullptr, 0);
    munmap(window, kFrameBytes);
    return double(kFrameBytes) * kFrames / 1e6 / s;
}

void Run(benchmark::State& state, bool writing) {
    tapetest::Drive drive;
    ScsiDevice d;
    if (!drive.ready() || tapetest::OpenFixed(&d, drive) != 0) {
        state.SkipWithError("no simulated drive");
        return;
    }
    DevClockSetSpeed(1); // the program's own clock: real time
    std::vector<uint8_t> buffer(kFrameBytes);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = uint8_t(i * 7 + (i >> 13));
    for (int f = 0; !writing && f < kFrames; ++f)
        if (ScsiIfWrite(&d, f * kPerFrame, buffer.data(), kPerFrame) != 0) std::abort();
    const std::string peerFile = (drive.dir() / "peer.dat").string();
    std::vector<double> ours, fio, plain, ratios;
    for (auto _ : state) {
        // The last pass's frames dropped first, untimed (a write at the beginning of the tape
        // ends the recorded data there): the peer writes a new file too.
        if (writing && ScsiIfWrite(&d, 0, buffer.data(), kPerFrame) != 0) std::abort();
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            const uint32_t code = writing ? ScsiIfWrite(&d, f * kPerFrame, buffer.data(), kPerFrame)
                                          : ScsiIfRead(&d, f * kPerFrame, buffer.data(), kPerFrame);
            if (code) std::abort();
        }
        ours.push_back(double(kFrameBytes) * kFrames / 1e6 / Seconds(t0));
        state.PauseTiming();
        if (writing) unlink(peerFile.c_str());
        plain.push_back(PlainMBps(peerFile, true, buffer));
        if (!writing) plain.back() = PlainMBps(peerFile, false, buffer);
        fio.push_back(FioMBps(peerFile, writing ? "write" : "read"));
        const double peer = writing ? std::min(fio.back(), plain.back()) : plain.back();
        ratios.push_back(ours.back() / peer);
        state.ResumeTiming();
    }
    ScsiIfClose(&d, nullptr);
    state.counters["MBps"] = Median(ours);
    state.counters["fio_MBps"] = Median(fio);
    state.counters["plain_copy_MBps"] = Median(plain);
    state.counters["ratio"] = Median(ratios);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}

void BM_TapeIfWrite500(benchmark::State& state) {
    Run(state, true);
}
void BM_TapeIfRead500(benchmark::State& state) {
    Run(state, false);
}

BENCHMARK(BM_TapeIfWrite500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TapeIfRead500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
