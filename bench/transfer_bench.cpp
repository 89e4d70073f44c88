// Frames a second of each network driver over the loopback for 720 x 576 frames, loads and
// saves, through the transfer module (the worker and its two slots overlapping the dialogue
// with the conversion and the framestore), beside the two plain runs it overlaps: the driver's
// dialogue alone with the same recorder over the same connection (OpenRead, Read, CloseRead;
// no module, slots or worker; the A66 writer pausing as the driver does) and the UYVY
// conversion with the framestore write (load) or read (save) alone. Real time is 25 frames
// a second (20.7 MB/s of UYVY).
#include "bench/transferbench.h"
#include "frame/colordepth.h"
#include "ip/ipuyvy.h"
#include "sim/recordertest.h"
#include "video/netdrivers.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace transferbench;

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

// Through the module: a foreground load into a new clip, or a save of one.
void BM_ModuleLoad(benchmark::State& state) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    ModuleLoad(state, EthernetModule, 381);
}

void BM_ModuleSave(benchmark::State& state) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    ModuleSave(state, EthernetModule, 380);
}

// The same dialogue with the same recorder, the driver alone.
void BM_PlainDialogueLoad(benchmark::State& state) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    PlainRun(state, EthernetModule.device[0].driver, true, kUyvy);
}

void BM_PlainDialogueSave(benchmark::State& state) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    PlainRun(state, EthernetModule.device[0].driver, false, kUyvy);
}

// The conversion and the framestore alone.
void BM_ConvertAndWrite(benchmark::State& state) {
    Start();
    std::vector<unsigned char> uyvy(kUyvy, 128), rgb(FrameBufferSize);
    std::vector<int> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(allocFreeFrame());
    for (auto _ : state)
        for (int f : frames) {
            IP_UYVY_to_RGB_Buffer(uyvy.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB, 720, 576);
            WriteFrame(f, rgb.data());
        }
    for (int f : frames)
        decFrameRef(f);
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
    Stop();
    return 0;
}
