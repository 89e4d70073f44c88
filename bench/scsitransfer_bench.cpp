// Frames a second of each SCSI and page-bus driver for 720 x 576 frames, loads and saves,
// through the module (the worker and its three slots overlapping the target's commands with the
// conversion and the framestore), beside the plain runs it overlaps: the driver's command
// blocks and data alone through the same target (OpenRead, Read, CloseRead; no module, slots
// or worker; the raw-window writer's ten-tick PAL pause kept) and the conversion with the
// framestore alone (transfer_bench's BM_ConvertAndWrite and BM_ReadAndConvert measure the
// same), and both of these at once with no hand-off (the most the module can make of them on
// the same processors). The link itself: a minimal client's READ(10)s of whole frames through the
// block recorder's target beside fio reading the target's backing file with the same block size.
// Real time is 25 frames a second. A run moves 8 frames, or as many as ZINTH_BENCH_FRAMES says
// (1 to 100, what the recorder's store holds): the fill and the drain of a run weigh on its
// frames by their count.
#include "bench/transferbench.h"
#include "platform/scsipass.h"
#include "sim/recordertest.h"
#include "video/scsidrivers.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace transferbench;

// The frames of each run: ZINTH_BENCH_FRAMES, else kFrames.
int Frames() {
    static const int frames = [] {
        const char* text = std::getenv("ZINTH_BENCH_FRAMES");
        const int n = text ? std::atoi(text) : 0;
        return n >= 1 && n <= 100 ? n : kFrames;
    }();
    return frames;
}

struct Device {
    const char* name;
    const char* protocol;
    const char* personality;
    bool gio;
    simtest::Faces faces;
};
const Device kDevices[] = {
    {"block recorder", "A66", "a66", false, {true, false, false, 512, false}},
    {"raw window WSD", "WSD", "wsd", false, {false, true, false, 512, false}},
    {"raw window Accom", "Accom", "accom", false, {false, true, false, 512, false}},
    {"field recorder", "QF", "qf", false, {true, false, false, 512, false}},
    {"page bus", "WSD", "wsd", true, {false, false, true, 512, false}},
};

struct Setup : RecorderSetup {
    explicit Setup(const Device& d) : RecorderSetup(d.personality, 100, 0, d.faces) {
        const std::string path = d.gio            ? recorder->gio()
                                 : d.faces.window ? recorder->window()
                                                  : recorder->scsi();
        Configure(d.gio ? GioModule : ScsiModule,
                  d.gio ? "Gio \"WSD\", \"rec|" + path + "\", 100, 0"
                        : std::string("Scsi \"") + d.protocol + "\", \"rec|" + path +
                              "\", 1.0, 100, 0");
    }
    ~Setup() {
        End();
        qfScsiForgetPath();
    }
};

void BM_ModuleLoad(benchmark::State& state) {
    const Device& dev = kDevices[state.range(0)];
    state.SetLabel(dev.name);
    Setup s(dev);
    ModuleLoad(state, *s.module, 393, Frames());
}

// The same load with the stamps of its stages (see transfer_bench's BM_ModuleLoadStages).
void BM_ModuleLoadStages(benchmark::State& state) {
    const Device& dev = kDevices[state.range(0)];
    state.SetLabel(dev.name);
    Setup s(dev);
    StageTrace trace;
    ModuleLoad(state, *s.module, 393, Frames(), &trace);
}

void BM_ModuleSave(benchmark::State& state) {
    const Device& dev = kDevices[state.range(0)];
    state.SetLabel(dev.name);
    Setup s(dev);
    ModuleSave(state, *s.module, 392, Frames());
}

// A save with the stamps of its stages (ZINTH_STAGE_TIMELINE prints the last run's).
void BM_ModuleSaveStages(benchmark::State& state) {
    const Device& dev = kDevices[state.range(0)];
    state.SetLabel(dev.name);
    Setup s(dev);
    StageTrace trace;
    ModuleSave(state, *s.module, 392, Frames(), &trace);
}

// The driver's commands and data alone through the same target.
void BM_PlainLoad(benchmark::State& state) {
    const Device& dev = kDevices[state.range(0)];
    state.SetLabel(dev.name);
    Setup s(dev);
    PlainRun(state, s.driver(), true, 720 * 576 * 4, Frames());
}

void BM_PlainSave(benchmark::State& state) {
    const Device& dev = kDevices[state.range(0)];
    state.SetLabel(dev.name);
    Setup s(dev);
    PlainRun(state, s.driver(), false, 720 * 576 * 4, Frames());
}

// Both plain runs at once: the driver's commands and data on a thread of their own beside the
// conversion with the framestore write (load) or read (save) of as many frames.
void PlainSidesTogether(benchmark::State& state, bool load, const SideParts& parts = {}) {
    const Device& dev = kDevices[state.range(0)];
    state.SetLabel(dev.name);
    Setup s(dev);
    transferbench::PlainSidesTogether(state, s.driver(), load, 720 * 576 * 4, Frames(), parts);
}
void BM_PlainSidesTogetherLoad(benchmark::State& state) {
    PlainSidesTogether(state, true);
}
void BM_PlainSidesTogetherSave(benchmark::State& state) {
    PlainSidesTogether(state, false);
}
// The same load with its framestore side writing onto new frames each run, as the module's
// load does: frames written again while their pages are still dirty in the page cache cost the
// write a third of what new frames do.
void BM_PlainSidesTogetherLoadNewFrames(benchmark::State& state) {
    SideParts parts;
    parts.newFrames = true;
    PlainSidesTogether(state, true, parts);
}

// Both plain runs of a load at once with the stamps of their stages, as BM_ModuleLoadStages
// gives the module's: the dialogue's as a worker's, the framestore side's as a main thread's.
// With a second argument of 1, the framestore side writes onto new frames each run as the
// module's load does.
void BM_PlainSidesTogetherLoadStages(benchmark::State& state) {
    const Device& dev = kDevices[state.range(0)];
    state.SetLabel(dev.name);
    Setup s(dev);
    StageTrace trace;
    SideParts parts;
    parts.trace = &trace;
    parts.newFrames = state.range(1) != 0;
    transferbench::PlainSidesTogether(state, s.driver(), true, 720 * 576 * 4, Frames(), parts);
}

// A minimal pass-through client: one READ(10) of a whole frame's 1620 blocks after another.
void BM_LinkReads(benchmark::State& state) {
    Start();
    simtest::Recorder rec("a66", 100, 0, kDevices[0].faces);
    std::unique_ptr<platform::ScsiPass> pass(platform::ScsiPassOpen(rec.scsi().c_str()));
    std::vector<unsigned char> frame(kUyvy);
    for (auto _ : state)
        for (int i = 0; i < Frames(); ++i) {
            platform::ScsiRequest r;
            const uint32_t block = uint32_t(i) * 1620;
            const uint8_t cdb[10] = {0x28,
                                     0,
                                     uint8_t(block >> 24),
                                     uint8_t(block >> 16),
                                     uint8_t(block >> 8),
                                     uint8_t(block),
                                     0,
                                     0x06,
                                     0x54,
                                     0};
            std::memcpy(r.cdb, cdb, sizeof cdb);
            r.cdbLength = 10;
            r.dir = platform::ScsiDir::In;
            r.data = frame.data();
            r.length = uint32_t(kUyvy);
            if (pass->Issue(r) != 0 || r.status != 0) state.SkipWithError("READ(10) failed");
        }
    Report(state, kUyvy, Frames());
}

// fio on the same backing file, with the frame as its block size.
void BM_FioOnTheBackingFile(benchmark::State& state) {
    Start();
    simtest::Recorder rec("a66", 100, 0, kDevices[0].faces);
    double rate = 0;
    for (auto _ : state) {
        std::string out;
        const int rc = testsupport::RunProgram(
            {"fio", "--name=frames", "--filename=" + rec.disk(), "--rw=read",
             "--bs=" + std::to_string(kUyvy), "--size=" + std::to_string(kUyvy * 64),
             "--ioengine=psync", "--loops=4", "--output-format=terse", "--terse-version=3"},
            &out);
        if (rc != 0) {
            state.SkipWithError("fio failed");
            break;
        }
        // Terse field 7 is the read bandwidth in KiB/s.
        size_t at = 0;
        for (int field = 0; field < 6 && at != std::string::npos; ++field)
            at = out.find(';', at + 1);
        rate = std::atof(out.c_str() + at + 1) * 1024.0 / double(kUyvy);
    }
    state.counters["fps"] = rate;
    state.counters["realtime_fps"] = 25;
}

BENCHMARK(BM_ModuleLoad)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoad)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleSave)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSave)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSidesTogetherLoad)
    ->DenseRange(0, 4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSidesTogetherSave)
    ->DenseRange(0, 4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSidesTogetherLoadNewFrames)
    ->DenseRange(0, 4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleSaveStages)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkReads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FioOnTheBackingFile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleLoadStages)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSidesTogetherLoadStages)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 4, 1), {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return transferbench::Main(argc, argv);
}
