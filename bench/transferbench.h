// What the transfer modules' benchmarks share: the framestore and task layer they run on, the
// recorder peer with a module configured on it, the counters they report, and the runs they
// time: a foreground load into a new clip or a save of one through the module, the same
// frames through the driver alone, and the driver beside the framestore side at once.
#pragma once

#include "base/videostandard.h"
#include "bench/uyvywrite.h"
#include "reels/clipstoretest.h"
#include "sim/recordertest.h"
#include "tasks/mptest.h"
#include "video/transfer.h"
#include "video/transfertrace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace transferbench {

constexpr int kFrames = 8;
constexpr size_t kUyvy = 720 * 576 * 2;

inline ClipStoreForTest* Store = nullptr;
inline MpSession* Tasks = nullptr;

inline void Start() {
    if (Store) return;
    Store = new ClipStoreForTest(300);
    Tasks = new MpSession(0);
    VideoStandard = VIDEO_STANDARD_PAL;
}
// The task layer and the framestore end before the program's statics do.
inline void Stop() {
    delete Tasks;
    delete Store;
    Tasks = nullptr;
    Store = nullptr;
}

// A benchmark program's main: the benchmarks, then the framestore and the task layer ended.
inline int Main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Stop();
    return 0;
}

// A recorder peer (on the framestore and task layer above) and, once Configure has been
// called, a transfer module configured on it; both ended with the object, the reels cleared.
struct RecorderSetup {
    std::unique_ptr<simtest::Recorder> recorder;
    TransferModule* module = nullptr;
    RecorderSetup(const char* personality, int frames, int fill, const simtest::Faces& faces = {},
                  const simtest::DeckOptions& deck = {}) {
        Start();
        recorder = std::make_unique<simtest::Recorder>(personality, frames, fill, faces, deck);
    }
    void Configure(TransferModule& m, const std::string& line) {
        module = &m;
        TransferConfig(m, line.c_str());
        TransferInitModule(m);
    }
    ~RecorderSetup() {
        End();
        ReelsClear();
    }
    // Ends the module early (what must follow it goes after).
    void End() {
        if (!module) return;
        TransferUnInit(*module);
        TransferReset(*module);
        module = nullptr;
    }
    RecorderSetup(const RecorderSetup&) = delete;
    RecorderSetup& operator=(const RecorderSetup&) = delete;
    TransferDriver* driver() const { return module->device[0].driver; }
};

// Frames a second against real time (25 frames a second).
inline void Report(benchmark::State& state, size_t bytes = kUyvy, int frames = kFrames) {
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * int64_t(bytes));
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()) * frames, benchmark::Counter::kIsRate);
    state.counters["realtime_fps"] = 25;
}

// The stamps of the module's runs while the object lives: after each timed run, Take adds up
// the time each side spent in each stage; Report gives the milliseconds a run as counters
// ("main_convert", "worker_driver" ...). With ZINTH_STAGE_TIMELINE set, the last run's stamps
// are printed on the standard error, one a line in the order they began: microseconds from the
// run's first stamp to the stage's begin and end, the side, the stage and the frame.
class StageTrace {
public:
    StageTrace() { TransferTrace = ring_.get(); }
    ~StageTrace() {
        TransferTrace = nullptr;
        if (std::getenv("ZINTH_STAGE_TIMELINE")) PrintLast();
    }
    StageTrace(const StageTrace&) = delete;
    StageTrace& operator=(const StageTrace&) = delete;

    void Take() {
        const uint32_t n = ring_->Count();
        last_.assign(ring_->stamps, ring_->stamps + n);
        for (const TransferStamp& t : last_)
            if (t.worker < kSides) sums_[t.worker][t.stage] += double(t.end - t.begin) * 1e-6;
        lost_ += ring_->next.load() - n;
        ring_->Clear();
        ++runs_;
    }
    void Report(benchmark::State& state) const {
        static const char* const names[kStageCount] = {
            "framestore", "convert",  "wait",  "wait", "driver", "open",
            "close",      "progress", "start", "end",  "proxy",  "proxy_write"};
        static const char* const sides[kSides] = {"main_", "worker_", "helper_"};
        for (int side = 0; side < kSides; ++side)
            for (int stage = 0; stage < kStageCount; ++stage)
                if (sums_[side][stage] > 0)
                    state.counters[std::string(sides[side]) + names[stage]] =
                        sums_[side][stage] / std::max(runs_, 1);
        if (lost_) state.counters["stamps_lost"] = double(lost_);
    }

private:
    void PrintLast() const {
        std::vector<TransferStamp> t = last_;
        std::sort(t.begin(), t.end(),
                  [](const TransferStamp& a, const TransferStamp& b) { return a.begin < b.begin; });
        if (t.empty()) return;
        static const char* const names[kStageCount] = {
            "framestore", "convert",  "main-wait", "worker-wait", "driver", "open",
            "close",      "progress", "start",     "end",         "proxy",  "proxy-write"};
        const uint64_t zero = t.front().begin;
        for (const TransferStamp& s : t)
            std::fprintf(stderr, "%9.1f %9.1f %-6s %-11s %d\n", double(s.begin - zero) * 1e-3,
                         double(s.end - zero) * 1e-3,
                         s.worker == kTransferHelperSide ? "helper"
                         : s.worker                      ? "worker"
                                                         : "main",
                         names[s.stage], s.frame);
    }
    std::unique_ptr<TransferTraceRing> ring_ = std::make_unique<TransferTraceRing>();
    std::vector<TransferStamp> last_;
    static constexpr int kSides = 3; // the main thread, the worker, a helper thread of the run
    double sums_[kSides][kStageCount] = {};
    uint64_t lost_ = 0;
    int runs_ = 0;
};

// The stamps of a run taken outside the timed part (nothing without a trace).
inline void TakeUntimed(benchmark::State& state, StageTrace* trace) {
    if (!trace) return;
    state.PauseTiming();
    trace->Take();
    state.ResumeTiming();
}

// The driver alone with the same device: open, the frames, close; no module, slots or worker,
// into or out of a frame of its own (of the given bytes).
struct PlainDialogue {
    TransferDriver* d;
    bool reading;
    std::vector<unsigned char> frame;
    PlainDialogue(TransferDriver* driver, bool read, size_t bytes)
        : d(driver), reading(read), frame(bytes, 128) {}
    void Run(int frames) {
        int (*open)(TransferDriver*, int) = reading ? d->OpenRead : d->OpenWrite;
        int (*move)(TransferDriver*, int, void*) = reading ? d->Read : d->Write;
        int (*close)(TransferDriver*) = reading ? d->CloseRead : d->CloseWrite;
        // (stamped as a run's worker is, for a benchmark that traces the stages)
        if (open) {
            const TransferStageTimer stage(kStageOpen, -1, true);
            open(d, 0);
        }
        for (int i = 0; i < frames; ++i) {
            const TransferStageTimer stage(kStageDriver, i, true);
            move(d, i, frame.data());
        }
        if (close) {
            const TransferStageTimer stage(kStageClose, -1, true);
            close(d);
        }
    }
};

inline void PlainRun(benchmark::State& state, TransferDriver* d, bool reading, size_t bytes,
                     int frames = kFrames) {
    PlainDialogue dialogue(d, reading, bytes);
    for (auto _ : state)
        dialogue.Run(frames);
    Report(state, kUyvy, frames);
}

// The two plain runs at once, with no hand-off between them: the dialogue on a thread of its
// own, as a run's worker, while the calling thread does the framestore side (framestore(), the
// same frames as the dialogue's), timed until both have ended. What the two sides cost each
// other on the shared processors and memory, whatever a module's hand-off does: the most a
// module can make of them.
// Each side's own time, milliseconds a run, are the counters "dialogue" and "framestore".
// With a trace, each run's stamps are taken after it, untimed; next, when given, is called
// untimed before each run.
template <class Framestore>
void PlainSidesTogether(benchmark::State& state, PlainDialogue& dialogue, int frames,
                        Framestore&& framestore, StageTrace* trace = nullptr,
                        const std::function<void()>& next = {}) {
    using Clock = std::chrono::steady_clock;
    double dialogueMs = 0, framestoreMs = 0;
    const auto ms = [](Clock::time_point from) {
        return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    };
    for (auto _ : state) {
        if (next) {
            state.PauseTiming();
            next();
            state.ResumeTiming();
        }
        const Clock::time_point start = Clock::now();
        std::thread side([&] {
            dialogue.Run(frames);
            dialogueMs += ms(start);
        });
        framestore();
        framestoreMs += ms(start);
        side.join();
        TakeUntimed(state, trace);
    }
    Report(state, kUyvy, frames);
    if (trace) trace->Report(state);
    state.counters["dialogue"] = dialogueMs / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["framestore"] = framestoreMs / double(std::max<int64_t>(state.iterations(), 1));
}

// The frame numbers of a clip, in its order.
inline std::vector<int> FrameNumbers(const ClipRecord* clip) {
    std::vector<int> numbers;
    for (int i = 0; i < clip->Frames; ++i)
        numbers.push_back(clip->table[i].No);
    return numbers;
}

// The parts of the framestore side kept (all of them unless asked): the conversion over the
// pool or on one thread, and for a load its frame and proxy writes, for a save its read.
struct SideParts {
    bool convert = true, pool = true, write = true, proxy = true, read = true;
    bool copy = false; // a save's frames copied from memory instead of read
    double spinMs = 0; // none of it: the calling thread busy for as long, touching no memory
    StageTrace* trace = nullptr; // the stamps of each side's stages, as a module run's
    // A load's frames taken anew for each run, as a load's new clip takes them (the store hands
    // out the next free frames round it), rather than the same frames written again.
    bool newFrames = false;
};

// Keeps the calling thread busy for the milliseconds given, on its registers alone.
inline void Spin(double ms) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// Both plain runs of a load (the dialogue reading, the conversion with the framestore write
// onto frames of its own) or of a save (the framestore read with the conversion of a clip's
// frames, the dialogue writing) at once.
inline void PlainSidesTogether(benchmark::State& state, TransferDriver* d, bool load, size_t bytes,
                               int frames, const SideParts& parts = {}) {
    PlainDialogue dialogue(d, load, bytes);
    if (load) {
        UyvyWriter writer;
        writer.convert = parts.convert;
        writer.pool = parts.pool;
        writer.write = parts.write;
        if (!parts.proxy) writer.proxies = ProxyWrite::None;
        std::vector<int> numbers = TakeFrames(frames);
        std::function<void()> next;
        if (parts.newFrames)
            next = [&] {
                const std::vector<int> taken = TakeFrames(frames);
                GiveBack(numbers);
                numbers = taken;
            };
        PlainSidesTogether(
            state, dialogue, frames, [&] { writer.Write(numbers); }, parts.trace, next);
        GiveBack(numbers);
    } else {
        UyvyReader reader;
        reader.read = parts.read;
        if (parts.copy)
            reader.copies.assign(size_t(frames), std::vector<unsigned char>(FrameBufferSize, 100));
        reader.convert = parts.convert;
        reader.pool = parts.pool;
        const std::vector<int> numbers = FrameNumbers(ClipStoreForTest::MakeClip(0, frames, 5));
        PlainSidesTogether(
            state, dialogue, frames,
            [&] {
                if (parts.spinMs > 0)
                    Spin(parts.spinMs);
                else
                    reader.Read(numbers);
            },
            parts.trace);
        ReelsClear();
    }
}

// Through the module: a foreground load into a new clip (reason: the load's message number).
// With a trace, the stamps of each run are taken after it, untimed.
inline void ModuleLoad(benchmark::State& state, TransferModule& m, int reason, int frames = kFrames,
                       StageTrace* trace = nullptr) {
    for (auto _ : state) {
        state.PauseTiming();
        ClipRecord* clip = ReelAllocateClip(1, frames, -1);
        for (int i = 0; i < frames; ++i)
            clip->table[i].No = allocFreeFrame();
        state.ResumeTiming();
        if (TransferReadFrames(m, clip, 0, frames, frames, 0, reason) != 0)
            state.SkipWithError(m.device[0].workerError.c_str());
        state.PauseTiming();
        if (trace) trace->Take();
        ReelsClear();
        state.ResumeTiming();
    }
    Report(state, kUyvy, frames);
    if (trace) trace->Report(state);
}

inline void ModuleSave(benchmark::State& state, TransferModule& m, int reason, int frames = kFrames,
                       StageTrace* trace = nullptr) {
    ClipRecord* clip = ClipStoreForTest::MakeClip(0, frames, 3);
    for (auto _ : state) {
        if (TransferWriteFrames(m, clip, 0, frames, frames, 0, reason) != 0)
            state.SkipWithError(m.device[0].workerError.c_str());
        TakeUntimed(state, trace);
    }
    Report(state, kUyvy, frames);
    if (trace) trace->Report(state);
}

} // namespace transferbench
