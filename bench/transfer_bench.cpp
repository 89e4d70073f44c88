// Frames a second of each network driver over the loopback for 720 x 576 frames, loads and
// saves, through the transfer module (the worker and its three slots overlapping the dialogue
// with the conversion and the framestore), beside the two plain runs it overlaps: the driver's
// dialogue alone with the same recorder over the same connection (OpenRead, Read, CloseRead;
// no module, slots or worker; the A66 writer pausing as the driver does) and the UYVY
// conversion with the framestore write (load) or read (save) alone. Real time is 25 frames
// a second (20.7 MB/s of UYVY).
#include "base/videostandard.h"
#include "frame/colordepth.h"
#include "ip/ipuyvy.h"
#include "reels/clipstoretest.h"
#include "sim/recordertest.h"
#include "tasks/mptest.h"
#include "video/netdrivers.h"
#include "video/transfer.h"

#include "bench/uyvywrite.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 25; // a second of PAL: the slots fill and drain once a run
constexpr size_t kUyvy = 720 * 576 * 2;

ClipStoreForTest* Store = nullptr;
MpSession* Tasks = nullptr;

void Start() {
    if (Store) return;
    Store = new ClipStoreForTest(300);
    Tasks = new MpSession(0);
    VideoStandard = VIDEO_STANDARD_PAL;
}

struct Protocol {
    const char* name;
    const char* personality;
};
const Protocol kProtocols[] = {
    {"A66", "a66"}, {"A60", "a60"}, {"ACCOM", "accom"}, {"WSD", "wsd"}, {"QF", "qf"}};

// One recorder and the network module configured on it.
struct Setup {
    std::unique_ptr<simtest::Recorder> recorder;
    explicit Setup(const Protocol& p) {
        Start();
        recorder = std::make_unique<simtest::Recorder>(p.personality, 100, kFrames);
        const std::string line = std::string("Ethernet \"") + p.name + "\", \"127.0.0.1\", 100, 0";
        TransferConfig(EthernetModule, line.c_str());
        TransferInitModule(EthernetModule);
    }
    ~Setup() {
        TransferUnInit(EthernetModule);
        TransferReset(EthernetModule);
        ReelsClear();
    }
};

void Report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kUyvy));
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
    state.counters["realtime_fps"] = 25;
}

// Through the module: a foreground load into a new clip, or a save of one.
void BM_ModuleLoad(benchmark::State& state) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    for (auto _ : state) {
        state.PauseTiming();
        ClipRecord* clip = ReelAllocateClip(1, kFrames, -1);
        for (int i = 0; i < kFrames; ++i)
            clip->table[i].No = allocFreeFrame();
        state.ResumeTiming();
        if (TransferReadFrames(EthernetModule, clip, 0, kFrames, kFrames, 0, 381) != 0)
            state.SkipWithError(EthernetModule.device[0].workerError.c_str());
        state.PauseTiming();
        ReelsClear();
        state.ResumeTiming();
    }
    Report(state);
}

void BM_ModuleSave(benchmark::State& state) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    ClipRecord* clip = ClipStoreForTest::MakeClip(0, kFrames, 3);
    for (auto _ : state)
        if (TransferWriteFrames(EthernetModule, clip, 0, kFrames, kFrames, 0, 380) != 0)
            state.SkipWithError(EthernetModule.device[0].workerError.c_str());
    Report(state);
}

// The same dialogue with the same recorder, the driver alone.
void BM_PlainDialogueLoad(benchmark::State& state) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    TransferDriver* d = EthernetModule.device[0].driver;
    std::vector<unsigned char> frame(kUyvy);
    for (auto _ : state) {
        if (d->OpenRead) d->OpenRead(d, 0);
        for (int i = 0; i < kFrames; ++i)
            d->Read(d, i, frame.data());
        if (d->CloseRead) d->CloseRead(d);
    }
    Report(state);
}

void BM_PlainDialogueSave(benchmark::State& state) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    TransferDriver* d = EthernetModule.device[0].driver;
    std::vector<unsigned char> frame(kUyvy, 128);
    for (auto _ : state) {
        if (d->OpenWrite) d->OpenWrite(d, 0);
        for (int i = 0; i < kFrames; ++i)
            d->Write(d, i, frame.data());
        if (d->CloseWrite) d->CloseWrite(d);
    }
    Report(state);
}

// The conversion and the framestore alone.
void BM_ConvertAndWrite(benchmark::State& state) {
    Start();
    ConvertAndWriteRun(state, kFrames);
    Report(state);
}

void BM_ReadAndConvert(benchmark::State& state) {
    Start();
    ClipRecord* clip = ClipStoreForTest::MakeClip(0, kFrames, 5);
    std::vector<unsigned char> uyvy(kUyvy), rgb(FrameBufferSize);
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i) {
            ReadFrame(clip->table[i].No, rgb.data());
            IP_RGB_to_UYVY_Buffer(rgb.data(), CLR_FMT_RGB, uyvy.data(), CLR_FMT_UYVY, 720, 576);
        }
    ReelsClear();
    Report(state);
}

BENCHMARK(BM_ModuleLoad)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDialogueLoad)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleSave)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDialogueSave)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertAndWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndConvert)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The task layer and the framestore end before the program's statics do.
    delete Tasks;
    delete Store;
    return 0;
}
