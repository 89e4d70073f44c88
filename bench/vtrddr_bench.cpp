// Frames a second of a capture's transfers through the login-service recorder driven as a VTR,
// 720 x 576 frames in chunks of the recorder's edit area (two chunks, each after a one-frame
// edit and its chunk edit, each read through the path's module), over each path, beside what
// they are made of:
// the path's driver reading the same frames alone (OpenRead, Read, CloseRead; no module, slots,
// worker or edits), the same in the capture's chunks, the UYVY conversion with the framestore
// write alone, and both of these at once with no hand-off. The *Stages runs add each side's time in
// each stage and the chunks' fill and drain (ZINTH_STAGE_TIMELINE=1 prints the last capture's
// stamps).
#include "bench/transferbench.h"
#include "bench/uyvywrite.h"
#include "reels/roles.h"
#include "video/ddr.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrddr.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using transferbench::Start;

constexpr int kFrames = 50, kCapacity = 25;

struct Path {
    const char* name;
    simtest::Faces faces;
};
const Path kPaths[] = {{"login", {}},
                       {"SCSI raw window", {false, true, false, 512, false}},
                       {"page bus", {false, false, true, 512, false}}};

// The deck's tape, made before the recorder that plays it.
struct Tape {
    testsupport::TempDir tape;
    simtest::DeckOptions Deck() const {
        simtest::DeckOptions deck;
        deck.options = {"--deck-tape",   (tape.path() / "tape").string(),
                        "--deck-start",  "0",
                        "--deck-length", "200",
                        "--gio-shared"};
        return deck;
    }
};

// The recorder with its deck, the VTR, the disk recorder and the path's device.
struct Setup : Tape, transferbench::RecorderSetup {
    explicit Setup(const Path& p) : RecorderSetup("wsd", 100, 0, p.faces, Deck()) {
        VtrConfig("Vtr WSD, Rec, , , , , \"127.0.0.1\"");
        VtrInit();
        DdrConfig(
            ("Ddr WSD, 127.0.0.1, 0, 1, 1, 100, OFF, , , , 0, " + std::to_string(kCapacity) + ", 0")
                .c_str());
        DdrInit();
        if (p.faces.window)
            Configure(ScsiModule,
                      "Scsi \"WSD\", \"127.0.0.1|" + recorder->window() + "\", 1.0, 100, 0");
        else if (p.faces.gio)
            Configure(GioModule, "Gio \"WSD\", \"127.0.0.1|" + recorder->gio() + "\", 100, 0");
        else
            Configure(EthernetModule, "Ethernet \"WSD\", \"127.0.0.1\", 100, 0");
        VideoDevice = VIDEO_BOARD_1;
        RoleSet(ROLE_DESTINATION, 1, -1, 0);
    }
    ~Setup() {
        VtrLocationProcess(2);
        VtrCloseCurrent();
        VtrResetDefinitions();
        DdrResetDefinitions();
        End();
        ReelsClear();
        VideoDevice = VIDEO_BOARD_0;
    }
};

void Report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

// Where a capture's chunks lose their overlap: from the stamps of one capture, each chunk's
// fill (from its run's start to the first framestore write, the worker opening the device and
// reading and converting the first frame alone) and drain (from the worker's last read to the
// run's end: the main thread writing what is left, the close and the join), in milliseconds.
struct ChunkEdges {
    double fill = 0, drain = 0;
    int captures = 0;
    void Take(const TransferTraceRing& ring) {
        std::vector<TransferStamp> t(ring.stamps, ring.stamps + ring.Count());
        std::sort(t.begin(), t.end(),
                  [](const TransferStamp& a, const TransferStamp& b) { return a.begin < b.begin; });
        uint64_t start = 0, firstWrite = 0, lastRead = 0;
        for (const TransferStamp& s : t) {
            if (s.stage == kStageStart) start = s.begin, firstWrite = lastRead = 0;
            if (!start) continue;
            if (s.stage == kStageFramestore && !firstWrite) {
                firstWrite = s.begin;
                fill += double(firstWrite - start) * 1e-6;
            }
            if (s.stage == kStageDriver) lastRead = s.end;
            if (s.stage == kStageEnd && lastRead) drain += double(s.end - lastRead) * 1e-6;
        }
        ++captures;
    }
    void Report(benchmark::State& state) const {
        if (!captures) return;
        state.counters["chunk_fill"] = fill / captures;
        state.counters["chunk_drain"] = drain / captures;
    }
};

// The capture's transfers: each iteration's time is what the capture spent reading its chunks
// (the recorder's edits, which a real recorder takes in real time, left out). With stages, the
// milliseconds each side of the transfers spent in each stage and the chunks' fill and drain,
// and with ZINTH_STAGE_TIMELINE set the last capture's stamps on the standard error.
void ChunkedCapture(benchmark::State& state, bool stages) {
    const Path& p = kPaths[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    std::optional<transferbench::StageTrace> trace;
    ChunkEdges edges;
    if (stages) trace.emplace();
    for (auto _ : state) {
        try {
            VtrWsdCapture(0, 0, 2, 0, kFrames, 1);
        } catch (const ErrorJump& e) {
            state.SkipWithError(("error " + std::to_string(e.number)).c_str());
            break;
        }
        state.SetIterationTime(VtrWsdTransferSeconds);
        if (trace) {
            edges.Take(*TransferTrace);
            trace->Take();
        }
        ReelsClear();
    }
    Report(state);
    if (trace) trace->Report(state);
    edges.Report(state);
}
void BM_ChunkedCapture(benchmark::State& state) {
    ChunkedCapture(state, false);
}
void BM_ChunkedCaptureStages(benchmark::State& state) {
    ChunkedCapture(state, true);
}

// The bytes of the frame the path's driver reads into (the module's 4 bytes a pixel unless
// it says).
size_t DriverBytes(const TransferDriver* d) {
    return d->frameBytes ? d->frameBytes : size_t(720) * 576 * 4;
}

// The path's driver reading the same frames from the recorder, alone, in runs of chunk frames
// each opened and closed.
void PlainReads(benchmark::State& state, int chunk) {
    const Path& p = kPaths[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    transferbench::PlainDialogue reader(s.driver(), true, DriverBytes(s.driver()));
    for (auto _ : state)
        for (int first = 0; first < kFrames; first += chunk)
            reader.Run(std::min(chunk, kFrames - first));
    Report(state);
}
void BM_PlainDriverRead(benchmark::State& state) {
    PlainReads(state, kFrames);
}
// The same reads in the capture's chunks: what the chunking costs the driver itself.
void BM_PlainDriverReadInChunks(benchmark::State& state) {
    PlainReads(state, kCapacity);
}

// The two plain runs at once, with no hand-off between them: the driver reading on a thread of
// its own while the main thread converts and writes as many frames. What the module's two sides
// cost each other on the shared processors and memory, whatever the hand-off does.
void BM_PlainSidesTogether(benchmark::State& state) {
    const Path& p = kPaths[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    transferbench::PlainSidesTogether(state, s.driver(), true, DriverBytes(s.driver()), kFrames);
}

void BM_ConvertAndWrite(benchmark::State& state) {
    Start();
    ConvertAndWriteRun(state, kFrames);
    Report(state);
}

// The conversion with the framestore write onto new frames each run, taken and given back as
// a capture's clip takes them: the store hands out the next free frames round it, so a run
// writes where the last did not, where BM_ConvertAndWrite writes the same frames again.
void BM_ConvertAndWriteNewFrames(benchmark::State& state) {
    Start();
    UyvyWriter writer;
    for (auto _ : state) {
        const std::vector<int> numbers = TakeFrames(kFrames);
        writer.Write(numbers);
        state.PauseTiming();
        GiveBack(numbers);
        state.ResumeTiming();
    }
    Report(state);
}

BENCHMARK(BM_ChunkedCapture)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkedCaptureStages)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDriverRead)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDriverReadInChunks)
    ->DenseRange(0, 2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSidesTogether)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertAndWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertAndWriteNewFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return transferbench::Main(argc, argv);
}
