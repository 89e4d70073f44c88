// The record hook's cost per frame over the network, SCSI and the page bus, against sim-recorder's
// transfer faces: each rendered 720 x 576 RGB frame handed to the hook (its UYVY conversion and
// one write through the transfer module to the recorder frame it names) beside the minimal
// client of the same work: the same conversion (UYVY, or the page bus's 4-byte pixels), then the
// device's driver opening, writing the
// frame at the same device frame and closing, as the module's record write does, with nothing
// around it. The recorder is defined as a network node (it has no controller: these connections
// never ask one), recording processed frames into a window of 100. The counter "of_client" is
// the hook's rate over the client's rate in the same run (goal: at least 0.9). The video
// connection's go-to and record commands on the packet recorder are reported beside the wire
// time of their bytes.
#include "bench/transferbench.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "platform/devclock.h"
#include "sim/ddrtest.h"
#include "sim/recordertest.h"
#include "video/ddr.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace transferbench;

struct Link {
    const char* name;
    const char* connection; // the Ddr line's connection word
    const char* personality;
    TransferModule* module;
    simtest::Faces faces;
};
const Link kLinks[] = {
    {"network", "ETHER", "wsd", &EthernetModule, {}},
    {"SCSI block recorder", "SCSI", "a66", &ScsiModule, {true, false, false, 512, false}},
    {"page bus", "GIO", "wsd", &GioModule, {false, false, true, 512, false}},
};

// One recorder, its transfer device and the disk recorder defined on the same name.
struct Setup : RecorderSetup {
    const Link& link;
    std::string name;
    explicit Setup(const Link& l) : RecorderSetup(l.personality, 200, 0, l.faces), link(l) {
        std::string line;
        if (l.module == &EthernetModule) {
            name = "127.0.0.1";
            line = "Ethernet \"WSD\", \"127.0.0.1\", 200, 0";
        } else if (l.module == &GioModule) {
            name = "rec";
            line = "Gio \"WSD\", \"rec|" + recorder->gio() + "\", 200, 0";
        } else {
            name = "rec";
            line = "Scsi \"A66\", \"rec|" + recorder->scsi() + "\", 1.0, 200, 0";
        }
        Configure(*l.module, line);
        DdrResetDefinitions();
        const std::string ddr = "Ddr VLAN, " + name + ", 0, 1, 1, 200, ON, 0, 100, " + l.connection;
        DdrConfig(ddr.c_str());
        DdrInit();
    }
    ~Setup() { DdrResetDefinitions(); }
};

// The minimal client's frame: the conversion into the driver's form, then open, write, close
// at the device frame.
void ClientFrame(const TransferModule& m, TransferDriver* d, const void* rgb, void* device,
                 int frame) {
    TransferFrameToDevice(m, rgb, device);
    const int mode = m.info->recordOpensAtFrame;
    if (d->OpenWrite) d->OpenWrite(d, mode ? frame : 0);
    if (d->Write) d->Write(d, mode == 1 ? 0 : frame, device);
    if (d->CloseWrite) d->CloseWrite(d);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Each iteration: kFrames frames through the hook, then the same frames through the client.
void BM_RecordHookAgainstClient(benchmark::State& state) {
    const Link& l = kLinks[state.range(0)];
    state.SetLabel(l.name);
    Setup s(l);
    std::vector<unsigned char> rgb(FrameBufferSize), device(s.driver()->frameBytes + kUyvy);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(i * 7);
    double hook = 0, client = 0;
    for (auto _ : state) {
        if (!DdrProcessBegin()) state.SkipWithError("the hook is not active");
        auto t = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            if (!DdrProcessRecordFrame(rgb.data(), i)) state.SkipWithError("not recorded");
        hook += Seconds(t);
        state.PauseTiming();
        t = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            ClientFrame(*l.module, s.driver(), rgb.data(), device.data(), i);
        client += Seconds(t);
        state.ResumeTiming();
    }
    Report(state);
    state.counters["client_fps"] = double(state.iterations()) * kFrames / client;
    state.counters["of_client"] = hook > 0 ? client / hook : 0;
}

// The video connection (601) on the packet recorder: a go-to and the record of one frame a
// frame, 5 + 9 bytes out and 2 + 2 back, each byte 12 bits at 9600 baud (the board's output is
// not part of this program's run: the hook's output step is empty here). "of_wire" is the rate
// over the one the line allows.
void BM_VideoConnection(benchmark::State& state) {
    state.SetLabel("601, packet recorder");
    Start();
    simtest::DeckSide deck("a60");
    if (!deck.ready()) state.SkipWithError("no recorder");
    DevClockSetSpeed(1);
    simtest::DdrConfigure({"Ddr A60, " + deck.link() + ", 0, 1, 1, , ON, 0, 100, 601"});
    for (auto _ : state) {
        if (!DdrProcessBegin()) state.SkipWithError("the hook is not active");
        for (int i = 0; i < kFrames; ++i)
            if (!DdrProcessRecordFrame(nullptr, i)) state.SkipWithError("not recorded");
    }
    DdrResetDefinitions();
    const double perFrame = (5 + 2 + 9 + 2) * 12.0 / 9600;
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
    state.counters["wire_fps"] = 1 / perFrame;
    state.counters["of_wire"] = benchmark::Counter(double(state.iterations()) * kFrames * perFrame,
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(BM_VideoConnection)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RecordHookAgainstClient)
    ->DenseRange(0, 2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return transferbench::Main(argc, argv);
}
