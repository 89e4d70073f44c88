// Frames a second of each network driver over the loopback for 720 x 576 frames, loads and
// saves, through the transfer module (the worker and its three slots overlapping the dialogue
// with the conversion and the framestore), beside the two plain runs it overlaps: the driver's
// dialogue alone with the same recorder over the same connection (OpenRead, Read, CloseRead;
// no module, slots or worker; the A66 writer pausing as the driver does) and the UYVY
// conversion with the framestore write (load) or read (save) alone, and both of these at once
// with no hand-off (the most the module can make of them on the same processors). Real time
// is 25 frames a second (20.7 MB/s of UYVY).
#include "bench/transferbench.h"
#include "bench/uyvywrite.h"
#include "video/netdrivers.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace transferbench;

constexpr int kSecond = 25; // a second of PAL: the slots fill and drain once a run

struct Protocol {
    const char* name;
    const char* personality;
};
const Protocol kProtocols[] = {
    {"A66", "a66"}, {"A60", "a60"}, {"ACCOM", "accom"}, {"WSD", "wsd"}, {"QF", "qf"}};

// One recorder and the network module configured on it.
struct Setup : RecorderSetup {
    explicit Setup(const Protocol& p) : RecorderSetup(p.personality, 100, kSecond) {
        Configure(EthernetModule,
                  std::string("Ethernet \"") + p.name + "\", \"127.0.0.1\", 100, 0");
    }
};

// Through the module: a foreground load into a new clip, or a save of one; with stages, the
// stamps of their stages as well: the milliseconds a run spent in each stage on either side
// (the framestore, the conversion, the driver's calls, the waits for the other side), to see
// what is serial that need not be.
void ModuleRun(benchmark::State& state, bool load, bool stages) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    std::optional<StageTrace> trace;
    if (stages) trace.emplace();
    StageTrace* t = stages ? &*trace : nullptr;
    if (load)
        ModuleLoad(state, EthernetModule, 381, kSecond, t);
    else
        ModuleSave(state, EthernetModule, 380, kSecond, t);
}
void BM_ModuleLoad(benchmark::State& state) {
    ModuleRun(state, true, false);
}
void BM_ModuleSave(benchmark::State& state) {
    ModuleRun(state, false, false);
}
void BM_ModuleLoadStages(benchmark::State& state) {
    ModuleRun(state, true, true);
}
void BM_ModuleSaveStages(benchmark::State& state) {
    ModuleRun(state, false, true);
}

// The same dialogue with the same recorder, the driver alone.
void PlainDialogue(benchmark::State& state, bool reading) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    PlainRun(state, s.driver(), reading, kUyvy, kSecond);
}
void BM_PlainDialogueLoad(benchmark::State& state) {
    PlainDialogue(state, true);
}
void BM_PlainDialogueSave(benchmark::State& state) {
    PlainDialogue(state, false);
}

// The conversion and the framestore alone, the frames and their proxies written as a load
// writes them.
void BM_ConvertAndWrite(benchmark::State& state) {
    Start();
    ConvertAndWriteRun(state, kSecond);
    Report(state, kUyvy, kSecond);
}

// Where the framestore side's time goes: with the conversion or without it (first argument),
// into the same frames every run or into new ones as a load takes them (the framestore's next
// free frames, the last run's released; second), and the proxies (third): made and written
// aside as a load writes them (0), by WriteFrame after the frame, the proxy's write going to
// the disk directly from the block-aligned proxy buffer (1), or none (2).
void BM_FramestoreWriteParts(benchmark::State& state) {
    Start();
    UyvyWriter writer;
    writer.convert = state.range(0) != 0;
    const bool fresh = state.range(1) != 0;
    writer.proxies = ProxyWrite(state.range(2));
    std::vector<int> numbers = TakeFrames(kSecond);
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            GiveBack(numbers);
            numbers = TakeFrames(kSecond);
            state.ResumeTiming();
        }
        writer.Write(numbers);
    }
    GiveBack(numbers);
    Report(state, kUyvy, kSecond);
}

void BM_ReadAndConvert(benchmark::State& state) {
    Start();
    UyvyReader reader;
    const std::vector<int> numbers = FrameNumbers(ClipStoreForTest::MakeClip(0, kSecond, 5));
    for (auto _ : state)
        reader.Read(numbers);
    ReelsClear();
    Report(state, kUyvy, kSecond);
}

// Both plain runs at once: the dialogue on a thread of its own beside the conversion with the
// framestore write (load) or read (save) of as many frames.
void PlainSidesTogether(benchmark::State& state, bool load) {
    const Protocol& p = kProtocols[state.range(0)];
    state.SetLabel(p.name);
    Setup s(p);
    transferbench::PlainSidesTogether(state, s.driver(), load, kUyvy, kSecond);
}
void BM_PlainSidesTogetherLoad(benchmark::State& state) {
    PlainSidesTogether(state, true);
}
void BM_PlainSidesTogetherSave(benchmark::State& state) {
    PlainSidesTogether(state, false);
}

// What of the framestore side slows the dialogue beside it: the driver (first argument), a load
// or a save (second), and the parts of the framestore side kept (third): 0 all; 1 the conversion
// on the calling thread alone rather than over the pool; 2 no conversion; for a load 3 no proxy,
// 4 the conversion alone (no writes), 5 nothing; for a save 3 the conversion alone (no
// framestore read), 4 nothing (the dialogue on a thread of its own, alone), 5 each frame copied
// from memory instead of read from the framestore, with no conversion, 6 no memory at all: the
// thread busy for 2.7 ms, about as long as the framestore reads take.
void BM_PlainSidesTogetherParts(benchmark::State& state) {
    const Protocol& p = kProtocols[state.range(0)];
    const bool load = state.range(1) != 0;
    const int keep = int(state.range(2));
    static const char* const loads[] = {"all",      "one thread",      "no conversion",
                                        "no proxy", "conversion only", "nothing"};
    static const char* const saves[] = {"all",     "one thread", "no conversion", "conversion only",
                                        "nothing", "copy only",  "busy 2.7 ms"};
    state.SetLabel(std::string(p.name) + (load ? " load, " : " save, ") +
                   (load ? loads : saves)[keep]);
    SideParts parts;
    parts.pool = keep != 1;
    const bool nothing = keep == (load ? 5 : 4);
    parts.copy = !load && keep == 5;
    if (!load && keep == 6) parts.spinMs = 2.7;
    parts.convert = keep != 2 && !nothing && !parts.copy;
    parts.proxy = !(load && keep == 3);
    parts.write = !(load && keep == 4) && !nothing;
    parts.read = !(!load && keep == 3) && !nothing;
    Setup s(p);
    transferbench::PlainSidesTogether(state, s.driver(), load, kUyvy, kSecond, parts);
}

// Where the dialogue runs (the driver, a load or a save, then the thread): 0 on the benchmark's
// own thread, as PlainDialogue* does; 1 on a new thread each run, as a run's worker; 2 on one
// thread kept from run to run, woken for each.
void BM_DialogueThread(benchmark::State& state) {
    const Protocol& p = kProtocols[state.range(0)];
    const bool load = state.range(1) != 0;
    const int where = int(state.range(2));
    static const char* const names[] = {"own thread", "new thread", "kept thread"};
    state.SetLabel(std::string(p.name) + (load ? " load, " : " save, ") + names[where]);
    Setup s(p);
    transferbench::PlainDialogue dialogue(s.driver(), load, kUyvy);
    std::atomic<uint32_t> posted{0}, done{0};
    std::atomic<bool> quit{false};
    std::optional<std::thread> kept;
    if (where == 2)
        kept.emplace([&] {
            for (uint32_t seen = 0;;) {
                while (posted.load() == seen)
                    posted.wait(seen);
                seen = posted.load();
                if (quit.load()) return;
                dialogue.Run(kSecond);
                done.store(seen);
                done.notify_one();
            }
        });
    for (auto _ : state) {
        if (where == 0) {
            dialogue.Run(kSecond);
        } else if (where == 1) {
            std::thread t([&] { dialogue.Run(kSecond); });
            t.join();
        } else {
            const uint32_t n = posted.fetch_add(1) + 1;
            posted.notify_one();
            while (done.load() != n)
                done.wait(done.load());
        }
    }
    if (kept) {
        quit.store(true);
        posted.fetch_add(1);
        posted.notify_one();
        kept->join();
    }
    Report(state, kUyvy, kSecond);
}

BENCHMARK(BM_ModuleLoad)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDialogueLoad)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleSave)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDialogueSave)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertAndWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramestoreWriteParts)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndConvert)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSidesTogetherLoad)
    ->DenseRange(2, 4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSidesTogetherSave)
    ->DenseRange(2, 4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSidesTogetherParts)
    ->ArgsProduct({{2, 3, 4}, {1}, {0, 1, 2, 3, 4, 5}})
    ->ArgsProduct({{2, 3, 4}, {0}, {0, 1, 2, 3, 4, 5, 6}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialogueThread)
    ->ArgsProduct({{2, 3, 4}, {0, 1}, {0, 1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleLoadStages)->DenseRange(2, 4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleSaveStages)->DenseRange(2, 4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return transferbench::Main(argc, argv);
}
