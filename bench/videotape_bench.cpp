// Video-tape coder rates: data bytes a second through one set of 12 frames of 720x576 (the
// 3 lead frames, the alignment frame and 3 trailing blanks included, the mark search and the
// black-and-white normalisation of every read frame too), beside the numpy coder of the tests
// (archive/tests/videotaperef.py) doing the same work on the same frame size; and a whole
// data-segment copy (169 frames for a 2048-byte header) encoded and decoded, against the 6.76 s
// the deck takes to play it at 25 frames a second.
//
// Dec 2026, 15-processor guest shared with other builds (load 35 to 80), two runs: encode 53 to
// 55 MB/s against numpy's 12 to 18 (3.0x to 4.6x; about half of our time is the sink's copy of
// the 19 frames, as WriteFrame would make it), decode 28 to 31 MB/s against numpy's 3.9 to 4.3
// (7x); a 2048-byte header's copy of 169 frames written and read back in 48 to 65 ms, 100 to 140
// times faster than the deck plays it. Writing the bits row by row, four bytes a store, halved
// the coder's own encode time; taking black or white where a pixel is read, rather than in a
// pass of its own, halved the decode.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive/videotapecode.h"
#include "testsupport/testsupport.h"

namespace {

constexpr int kW = 720, kH = 576;

// The frames written, kept in buffers allocated once as the framestore's frames are: a run
// measures the coder, not the allocator.
struct Recorder {
    explicit Recorder(size_t bytes) : bytes(bytes) {}
    size_t bytes;
    std::vector<std::vector<uint8_t>> frames;
    size_t used = 0;
    void rewind() { used = 0; }
    VideoTapeCoder::FrameSink sink() {
        return [this](const uint8_t* f) {
            if (used == frames.size()) frames.emplace_back(bytes);
            std::memcpy(frames[used++].data(), f, bytes);
        };
    }
};

std::vector<uint8_t> Data(size_t n) {
    std::mt19937 rng(1);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// numpy's encode and decode rates, MB/s of data bytes, timed inside python.
void NumpyRates(double* encode, double* decode) {
    std::string out;
    testsupport::RunProgram({"/usr/bin/python3",
                             (testsupport::SourceDir() / "archive/tests/videotaperef.py"), "bench",
                             std::to_string(kW), std::to_string(kH), "3"},
                            &out);
    std::istringstream in(out);
    *encode = *decode = 0;
    in >> *encode >> *decode;
}

void WriteSet(VideoTapeCoder& coder, const std::vector<uint8_t>& data, Recorder& tape) {
    coder.writeBlankFrames(VideoTapeCoder::kLeadFrames, tape.sink());
    coder.writeAlignFrame(tape.sink());
    coder.encodeBuffer(data.data(), data.size(), tape.sink());
    coder.writeBlankFrames(3, tape.sink());
}

VideoTapeCoder::FrameSource Play(Recorder& tape, size_t& next) {
    next = 0;
    return [&tape, &next](uint8_t* into) {
        if (next >= tape.used) return false;
        std::memcpy(into, tape.frames[next++].data(), tape.bytes);
        return true;
    };
}

void BM_VideoTapeEncodeSet(benchmark::State& state) {
    VideoTapeCoder coder(kW, kH, 3);
    auto data = Data(coder.setBytes());
    double numpyEncode, numpyDecode;
    NumpyRates(&numpyEncode, &numpyDecode);
    Recorder tape(coder.frameBytes());
    for (auto _ : state) {
        tape.rewind();
        WriteSet(coder, data, tape);
        benchmark::DoNotOptimize(tape.frames.back().data());
    }
    const double rate = double(data.size()) / 1e6;
    state.counters["MBps"] =
        benchmark::Counter(rate * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["numpy_MBps"] = numpyEncode;
}
BENCHMARK(BM_VideoTapeEncodeSet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VideoTapeDecodeSet(benchmark::State& state) {
    VideoTapeCoder coder(kW, kH, 3);
    auto data = Data(coder.setBytes());
    Recorder tape(coder.frameBytes());
    WriteSet(coder, data, tape);
    double numpyEncode, numpyDecode;
    NumpyRates(&numpyEncode, &numpyDecode);
    std::vector<uint8_t> back(data.size());
    size_t next = 0;
    for (auto _ : state) {
        if (!coder.readCopy(back.data(), back.size(), Play(tape, next)))
            state.SkipWithError("the set did not decode");
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["MBps"] = benchmark::Counter(
        double(data.size()) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["numpy_MBps"] = numpyDecode;
}
BENCHMARK(BM_VideoTapeDecodeSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// One whole copy of a 2048-byte header written (all 169 frames handed out) and the captured
// part read back; times_faster_than_deck is the deck's play time over ours.
void BM_VideoTapeHeaderCopy(benchmark::State& state) {
    VideoTapeCoder coder(kW, kH, 3);
    auto data = Data(2048);
    std::vector<uint8_t> back(data.size());
    Recorder tape(coder.frameBytes());
    for (auto _ : state) {
        tape.rewind();
        coder.writeCopy(data.data(), data.size(), tape.sink());
        size_t next = 0;
        if (!coder.readCopy(back.data(), back.size(), Play(tape, next)))
            state.SkipWithError("the copy did not decode");
    }
    const double deckSeconds = double(coder.copyFrames(data.size())) / 25.0;
    state.counters["times_faster_than_deck"] =
        benchmark::Counter(deckSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VideoTapeHeaderCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
