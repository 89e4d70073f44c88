// The transfer modules' runs: foreground reads and writes, in which the main thread and a
// worker task hand frames to each other through three slots taken in turn, with full flags,
// each frame's conversion split with a helper thread of the run and a load's proxies made and
// written on another; the background loads and saves in a task of their own; the idle check
// that follows them, the stop, the exit confirmation and the shutdown.
//
// The words the two sides share are atomics with one writer per change. Whatever ends a run,
// its worker is gone before a buffer is freed: a worker that does not end within 500 ticks has
// its connections shut down (a read it sits in returns) and is stopped through the task layer.
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "clip/softclip.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/iplayout.h"
#include "ip/ipsplit.h"
#include "ip/ipuyvy.h"
#include "platform/frameclock.h"
#include "platform/futex.h"
#include "platform/netlink.h"
#include "reels/reels.h"
#include "tasks/mp.h"
#include "video/busy.h"
#include "video/proxyaside.h"
#include "video/transfer.h"
#include "video/transferint.h"
#include "video/transfertrace.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace transfer {

double ClockSeconds() {
    platform::FrameClock& c = platform::ProgramFrameClock();
    const double rate = c.Rate() > 0 ? c.Rate() : 25;
    return double(c.Count()) / rate;
}

void ClockSleep(double seconds) {
    platform::FrameClock& c = platform::ProgramFrameClock();
    const double rate = c.Rate() > 0 ? c.Rate() : 25;
    if (c.Stepped())
        c.Step(uint64_t(std::lround(seconds * rate)));
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void SayWaiting(const TransferModule& m, TransferDevice& d, bool save, double since, int moved) {
    // Seconds without a frame before the wait is said: more than a frame's time on any device.
    constexpr int kSaidAfter = 3;
    const int waited = int(ClockSeconds() - since);
    if (waited < kSaidAfter || (since == d.waitSince && waited == d.waitSaid)) return;
    d.waitSince = since;
    d.waitSaid = waited;
    MessageDisplay(save ? m.info->msgSaveWaiting : m.info->msgLoadWaiting, d.name, waited, moved,
                   d.transferCount);
}

void FreeBuffers(TransferDevice& d) {
    for (auto*& s : d.slot) {
        std::free(s);
        s = nullptr;
    }
    std::free(d.conversion);
    d.conversion = nullptr;
    d.slotBytes = 0;
}

} // namespace transfer

namespace trun {
using namespace transfer;

constexpr int kEndWaitTicks = 500;
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(20);

void Nap(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The hand-off between the main thread and a worker: a change is counted and its waiter woken;
// a waiter that saw the count before it looked at the flags sleeps until the count moves (or
// at most the time given, so that it still looks at the pen and the clock).
void Changed(TransferDevice& d) {
    d.handoff.fetch_add(1, std::memory_order_release);
    FutexWake(&d.handoff);
}
// The waiter spins only briefly before it sleeps: a run's threads, the recorder peer and the
// framestore's pool share a few processors, and a waiter spinning for a frame's work (as the
// hand-off once did, for 2 ms) takes a processor from the side it waits for, so both sides
// slowed and the saves took about the sum of their two sides' times.
void WaitChange(TransferDevice& d, uint32_t seen, int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 1; d.handoff.load(std::memory_order_acquire) == seen; ++i) {
        CpuRelax();
        if ((i & 63) == 0 && Clock::now() - start > kSpinBeforeSleep) break;
    }
    if (d.handoff.load(std::memory_order_acquire) != seen) return;
    timespec t = {0, long(milliseconds) * 1000000L};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&d.handoff), FUTEX_WAIT_PRIVATE, seen, &t,
            nullptr, 0);
}

bool PenDown() {
    return TransferHooks.penDown && TransferHooks.penDown();
}
void WaitPenUp() {
    if (TransferHooks.waitPenUp) TransferHooks.waitPenUp();
}
void Bell() {
    if (TransferHooks.bell) TransferHooks.bell();
}
void BusyCursor(int on) {
    if (TransferHooks.busyCursor) TransferHooks.busyCursor(on);
}
bool MainAlive() {
    return !TransferHooks.mainAlive || TransferHooks.mainAlive();
}

bool TaskStopAsked() {
    return MpTaskStopRequested();
}

size_t SlotBytes() {
    return size_t(FrameWidth) * size_t(FrameHeight) * 4;
}

// A slot holds the module's frame, the framestore's or the driver's, whichever is largest.
size_t DeviceSlotBytes(const TransferDevice& d) {
    const size_t driver = d.driver ? d.driver->frameBytes : 0;
    return std::max({driver, SlotBytes(), size_t(FrameBufferSize)});
}

void AllocateBuffers(TransferDevice& d, bool conversion) {
    // Slots kept from an earlier run are used again while the frame size is the same.
    const size_t bytes = DeviceSlotBytes(d);
    if (d.slotBytes != bytes) transfer::FreeBuffers(d);
    d.slotBytes = bytes;
    for (auto*& s : d.slot)
        if (!s) {
            s = static_cast<unsigned char*>(std::calloc(bytes, 1));
            if (!s) ErrorUnix("%s", "malloc");
        }
    if (conversion && !d.conversion) {
        d.conversion = static_cast<unsigned char*>(std::calloc(SlotBytes() + ProxyBufferSize, 1));
        if (!d.conversion) ErrorUnix("%s", "malloc");
    }
    for (auto& f : d.slotFull)
        f = 0;
}

// Waits for a task to end, at most ticks (hundredths of a second); past them its connections
// are shut down and the task layer stops it. Returns once it is gone.
void WaitTaskGone(TransferDevice& d, int ticks) {
    MpTaskHandle* handle = d.task;
    // A task that has said it is ending is joined at once; one still at work is waited on for
    // its changes, up to the ticks.
    const auto limit =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(10 * (ticks + 1));
    while (MpIsTaskRunning(handle)) {
        const uint32_t seen = d.handoff.load(std::memory_order_acquire);
        if (d.taskEnding.load(std::memory_order_acquire)) {
            MpWaitTask(handle);
            return;
        }
        if (std::chrono::steady_clock::now() >= limit) break;
        WaitChange(d, seen, 10);
    }
    if (!MpIsTaskRunning(handle)) return;
    const int pid = MpQueryTaskPID(handle);
    if (pid > 0) platform::NetShutdownThread(pid_t(pid));
    MpDestroyTask(handle);
    MpWaitTask(handle);
}

// Rows [row, row + rows) of a frame between the framestore's RGB and what the module's drivers
// take, on the calling thread. The framestore's rows are bottom first: its row i is row
// height - 1 - i of the 4:2:2 frame, and row i of the 4-byte pixels.
void ConvertRows(const TransferModule& m, bool toDevice, const void* from, void* to, int row,
                 int rows) {
    const size_t w = size_t(FrameWidth);
    if (!m.info->gioPixels) {
        const size_t rgbAt = size_t(row) * w * 3, uyvyAt = size_t(FrameHeight - row - rows) * w * 2;
        if (toDevice)
            IP_RGB_to_UYVY_BufferNoMp(static_cast<const unsigned char*>(from) + rgbAt, CLR_FMT_RGB,
                                      static_cast<unsigned char*>(to) + uyvyAt, CLR_FMT_UYVY,
                                      FrameWidth, rows);
        else
            IP_UYVY_to_RGB_BufferNoMp(static_cast<const unsigned char*>(from) + uyvyAt,
                                      CLR_FMT_UYVY, static_cast<unsigned char*>(to) + rgbAt,
                                      CLR_FMT_RGB, FrameWidth, rows);
        return;
    }
    const size_t first = size_t(row) * w, n = size_t(rows) * w;
    const size_t in = toDevice ? 3 : 4, out = toDevice ? 4 : 3;
    const auto* s = static_cast<const unsigned char*>(from) + first * in;
    auto* o = static_cast<unsigned char*>(to) + first * out;
    size_t i = size_t(toDevice ? IpThreeToFourVector(s, o, 1, long(n), false)
                               : IpFourToThreeVector(s, o, 1, long(n)));
    for (; i < n; ++i) {
        // Red, green, blue and, on the device, a zero fourth byte.
        for (size_t c = 0; c < 3; ++c)
            o[out * i + c] = s[in * i + c];
        if (toDevice) o[4 * i + 3] = 0;
    }
}

// A frame's conversion split over two threads: the main thread, which converts on saves and
// loads alike, does the first half of the rows and a helper of the run the second half at the
// same time. On one processor the conversion is the longest part of its side; halved, that
// side keeps up with the other (the dialogue).
// The helper stays through the run, spinning a while for its next half, then sleeping.
class SplitConversion {
public:
    SplitConversion() : thread_([this] { Serve(); }) {}
    ~SplitConversion() {
        quit_.store(true, std::memory_order_relaxed);
        posted_.fetch_add(1, std::memory_order_release);
        FutexWake(&posted_);
        thread_.join();
    }
    SplitConversion(const SplitConversion&) = delete;
    SplitConversion& operator=(const SplitConversion&) = delete;

    // Rows [first, first + rows) of the frame (all of them unless the worker made the rest);
    // a few rows are not worth the helper's wake-up.
    void Convert(const TransferModule& m, bool toDevice, const void* from, void* to,
                 int rows = FrameHeight, int first = 0) {
        if (rows < kAloneRows) {
            if (rows > 0) ConvertRows(m, toDevice, from, to, first, rows);
            return;
        }
        const int half = rows / 2;
        Post(m, toDevice, from, to, first + half, rows - half);
        ConvertRows(m, toDevice, from, to, first, half);
        Wait();
    }
    // Rows [row, row + rows) to the helper, to be waited for (Wait) before the next are posted
    // or what they make is used; the caller goes on meanwhile.
    void Post(const TransferModule& m, bool toDevice, const void* from, void* to, int row,
              int rows) {
        job_ = Job{&m, toDevice, from, to, row, rows};
        posted_.fetch_add(1, std::memory_order_release);
        FutexWake(&posted_);
    }
    void Wait() { WaitWhile(done_, posted_.load(std::memory_order_relaxed) - 1, kCallerSpin); }
    static constexpr int kAloneRows = 48;

private:
    struct Job {
        const TransferModule* m;
        bool toDevice;
        const void* from;
        void* to;
        int row, rows;
    };
    // The other half usually ends within microseconds of the caller's. The helper's next half
    // comes only after the other side's frame: it sleeps for it at once (spinning, it took a
    // processor from the threads it waits for), as the hand-off's waiters do.
    static constexpr auto kCallerSpin = std::chrono::microseconds(200);
    static constexpr auto kHelperSpin = std::chrono::microseconds(20);

    static void WaitWhile(std::atomic<uint32_t>& word, uint32_t value,
                          std::chrono::microseconds spin) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        for (int i = 1; word.load(std::memory_order_acquire) == value; ++i) {
            CpuRelax();
            if ((i & 63) == 0 && Clock::now() - start > spin) FutexWait(&word, value);
        }
    }
    void Serve() {
        uint32_t seen = 0;
        for (;;) {
            WaitWhile(posted_, seen, kHelperSpin);
            seen = posted_.load(std::memory_order_acquire);
            if (quit_.load(std::memory_order_relaxed)) return;
            const Job j = job_;
            {
                const TransferStageTimer stage(kStageConvert, -1, kTransferHelperSide);
                ConvertRows(*j.m, j.toDevice, j.from, j.to, j.row, j.rows);
            }
            done_.store(seen, std::memory_order_release);
            FutexWake(&done_);
        }
    }

    Job job_{};
    std::atomic<uint32_t> posted_{0};
    std::atomic<uint32_t> done_{0};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

// The frame's pixels between the framestore's RGB and what the module's drivers take: over the
// pool (alone false: the record hook's single frames), on the calling thread, or split with a
// run's helper.
void ToDevice(const TransferModule& m, const void* rgb, void* device, bool alone,
              SplitConversion* split = nullptr) {
    if (split)
        split->Convert(m, true, rgb, device);
    else if (alone || m.info->gioPixels)
        ConvertRows(m, true, rgb, device, 0, FrameHeight);
    else
        IP_RGB_to_UYVY_Buffer(rgb, CLR_FMT_RGB, device, CLR_FMT_UYVY, FrameWidth, FrameHeight);
}
void FromDevice(const TransferModule& m, const void* device, void* rgb,
                SplitConversion* split = nullptr, int rows = FrameHeight, int first = 0) {
    if (split)
        split->Convert(m, false, device, rgb, rows, first);
    else
        ConvertRows(m, false, device, rgb, first, rows);
}

// A foreground load's frames converted in part by the worker as they come in: while a driver
// that reads the frame in the wire's order waits for more of it, the worker converts the rows
// that are there (still in its cache) into the frame's own picture in the order they come (4:2:2
// top rows first, the framestore's last: its rows are bottom first; the page bus's 4-byte
// pixels bottom row first, as the framestore's), and hands the count over with the slot; the
// main thread converts the rest. The worker waits for the recorder for more than half of
// its dialogue, and the main thread's conversion and framestore write were the longer side.
// Each frame index has its picture of four (at most three frames stand in the slots while the
// main thread's write of a fourth reads its own); a load converts into them whatever its pixels.
struct EarlyConversion : TransferReadProgress {
    static constexpr int kPictures = kTransferSlots + 1;
    // Rows converted at one wake at most, so that the socket is soon read again: converting all
    // that had come slowed the dialogue more than it took from the main thread.
    static constexpr int kBand = 64;

    const TransferModule* m = nullptr;
    unsigned char* picture = nullptr; // the frame being read's
    int index = 0;                    // its index in the run
    int rows = 0;                     // its 4:2:2 rows converted so far
    std::atomic<int> made[kTransferSlots] = {};

    static void Arrived(TransferReadProgress* progress, size_t bytes) {
        auto& e = *static_cast<EarlyConversion*>(progress);
        const bool pixels = e.m->info->gioPixels;
        const size_t rowBytes = size_t(FrameWidth) * (pixels ? 4 : 2);
        const int whole = int(std::min<size_t>(bytes / rowBytes, size_t(FrameHeight)));
        if (whole <= e.rows) return;
        const int n = std::min(whole - e.rows, kBand);
        const TransferStageTimer stage(kStageConvert, e.index, true);
        ConvertRows(*e.m, false, e.buffer, e.picture, pixels ? e.rows : FrameHeight - e.rows - n,
                    n);
        e.rows += n;
    }
    // The framestore rows left to convert of a frame the worker made the given rows of.
    struct Rows {
        int first, count;
    };
    Rows Left(int made) const { return {m->info->gioPixels ? made : 0, FrameHeight - made}; }
};

std::vector<unsigned char>& ForegroundImage();

// The pictures of a load's frames, by index (the first is the program's foreground frame).
unsigned char* LoadPicture(int index) {
    static std::vector<unsigned char> pictures[EarlyConversion::kPictures - 1];
    const int k = index % EarlyConversion::kPictures;
    if (k == 0) return ForegroundImage().data();
    std::vector<unsigned char>& p = pictures[k - 1];
    if (p.size() < size_t(FrameBufferSize)) p.resize(size_t(FrameBufferSize));
    return p.data();
}

struct Run {
    TransferModule* m;
    TransferDevice* d;
    EarlyConversion* early = nullptr; // a foreground load's, for 4:2:2 frames
};

// A driver failure ends the worker: its text is kept for the main thread, the device closed
// as far as it still answers.
// The task's last word: nothing of the device is touched after it.
void Ending(TransferDevice& d) {
    d.taskEnding.store(1, std::memory_order_release);
    Changed(d);
}

void WorkerFailed(TransferDevice& d, int (*close)(TransferDriver*)) {
    d.workerError = ErrorLastText();
    Changed(d); // the main thread sees the end at once
    Log("TRANSFER   : %s: %s\n", d.name ? d.name : "", d.workerError.c_str());
    try {
        if (close) close(d.driver);
    } catch (const ErrorJump&) {
    }
}

// A driver's Read watched for early conversion while the object lives.
struct WatchedRead {
    explicit WatchedRead(EarlyConversion* early) { TransferReadWatch = early; }
    ~WatchedRead() { TransferReadWatch = nullptr; }
    WatchedRead(const WatchedRead&) = delete;
    WatchedRead& operator=(const WatchedRead&) = delete;
};

// The foreground worker: a reader fills each empty slot from the device, a writer empties
// each full one onto it, taking the slots strictly in turn.
void Worker(const Run& run, bool reading) {
    TransferDevice& d = *run.d;
    TransferDriver* drv = d.driver;
    int (*open)(TransferDriver*, int) = reading ? drv->OpenRead : drv->OpenWrite;
    int (*close)(TransferDriver*) = reading ? drv->CloseRead : drv->CloseWrite;
    const bool watchMain = !reading || run.m->info->readWatchesMain;
    MpRunOn(MpDiskReadProcessor());
    try {
        if (open) {
            const TransferStageTimer stage(kStageOpen, -1, true);
            open(drv, d.transferStart);
        }
        int i = 0, s = 0;
        while (i < d.transferCount && !d.stop && (!watchMain || MainAlive())) {
            MpTaskCheckStop();
            const uint32_t seen = d.handoff.load(std::memory_order_acquire);
            // A reader waits while its slot is full, a writer while it is empty.
            if ((d.slotFull[s].load(std::memory_order_acquire) != 0) == reading) {
                const TransferStageTimer stage(kStageWorkerWait, i, true);
                WaitChange(d, seen, 10);
                continue;
            }
            // The slots hold the driver's frames both ways: the main thread converts them,
            // its framestore write being the shorter side once the proxies are made aside
            // (a load) and the framestore read the shorter side (a save).
            if (reading) {
                const TransferStageTimer stage(kStageDriver, i, true);
                EarlyConversion* early = run.early;
                if (early) {
                    early->buffer = d.slot[s];
                    early->picture = LoadPicture(i);
                    early->index = i;
                    early->rows = 0;
                }
                const WatchedRead watched(early);
                if (drv->Read) drv->Read(drv, i, d.slot[s]);
                if (early) early->made[s].store(early->rows, std::memory_order_relaxed);
            } else if (drv->Write) {
                const TransferStageTimer stage(kStageDriver, i, true);
                drv->Write(drv, i, d.slot[s]);
            }
            d.slotFull[s].store(reading ? 1 : 0, std::memory_order_release);
            d.backgroundDone.store(i + 1); // frames the device gave or took, for an early end
            Changed(d);
            ++i;
            s = (s + 1) % kTransferSlots;
        }
        if (close) {
            const TransferStageTimer stage(kStageClose, -1, true);
            close(drv);
        }
        d.workerDone = 1;
        Changed(d);
    } catch (const ErrorJump&) {
        WorkerFailed(d, close);
    }
    Ending(d);
}

void ReadWorker(void* arg) {
    Worker(*static_cast<Run*>(arg), true);
}

void WriteWorker(void* arg) {
    Worker(*static_cast<Run*>(arg), false);
}

// A foreground run's worker and buffers: whatever ends the run (a raise included), the worker
// is gone before the buffers are freed.
// The main thread's frame between the framestore and a slot: kept from run to run,
// so that a run does not begin by faulting in a new frame's pages.
std::vector<unsigned char>& ForegroundImage() {
    static std::vector<unsigned char> image;
    if (image.size() < size_t(FrameBufferSize)) image.resize(size_t(FrameBufferSize));
    return image;
}

struct ForegroundRun {
    TransferDevice& d;
    SplitConversion split; // the main thread's conversion helper
    Run run;
    bool shutNow = false; // the device stopped answering: no point waiting for it
    ForegroundRun(TransferModule& m, TransferDevice& device, int start, int count,
                  void (*entry)(void*), const char* name, EarlyConversion* early = nullptr)
        : d(device), run{&m, &device, early} {
        d.transferStart = start;
        d.transferCount = count;
        d.backgroundDone = 0;
        d.stop = 0;
        d.workerDone = 0;
        d.workerError.clear();
        AllocateBuffers(d, false);
        m.niceValue = 0;
        if (!d.task) d.task = MpAllocateTaskHandle();
        d.taskEnding = 0;
        const TransferStageTimer stage(kStageStart, -1, false);
        MpCreateTask(d.task, name, entry, &run);
    }
    ~ForegroundRun() {
        const TransferStageTimer stage(kStageEnd, -1, false);
        d.stop = 1;
        Changed(d);
        // Once the worker is gone its slots stay with the device for the next run (they
        // are freed when the device is reset).
        WaitTaskGone(d, shutNow ? 0 : kEndWaitTicks);
    }
    bool Gone() const { return !MpIsTaskRunning(d.task) && !d.workerDone; }
};

struct Progress {
    double started;
    int count;
    void Show(int message, int argument, int frame, int done) const {
        int minutes = 0, seconds = 0;
        if (done > 0) {
            const double per = (ClockSeconds() - started) / done;
            const int left = int(std::lround(per * (count - done)));
            minutes = left / 60;
            seconds = left % 60;
        }
        MessageDisplay(message, argument, frame, minutes, seconds);
    }
};

// The device has not moved for the limit: the message, the bell, a pause, the pen up.
void NoResponse(TransferModule& m, TransferDevice& d) {
    MessageDisplay(m.info->msgNoResponse, d.name);
    Bell();
    ClockSleep(3);
    WaitPenUp();
}

void ReleaseFrom(ClipRecord* clip, int keep) {
    if (!clip || keep >= clip->Frames) return;
    for (int i = keep; i < clip->Frames; ++i) {
        if (clip->table[i].No > CLIP_BLACK_FRAME) decFrameRef(clip->table[i].No);
        clip->table[i].No = CLIP_BLACK_FRAME;
        clip->table[i].flags &= ~CLIP_FRAME_TO_LOAD;
    }
    clip->Frames = keep;
    ReelReDraw = 1;
}

void BackgroundTask(void* arg);

} // namespace trun

int TransferReadFrames(TransferModule& m, ClipRecord* clip, int start, int count, int argument,
                       int first, int message) {
    using namespace trun;
    const TransferModuleInfo& info = *m.info;
    TransferDevice& d = m.device[m.current];
    if (!d.inUse || !HasDriver(m, d)) {
        NoteNoDriver(m, d);
        return info.errNoDevice;
    }
    platform::NetSetInterruptCheck(TaskStopAsked);
    int result = 0, i = 0;
    // The frames are converted in part by the worker as they come (gone after the worker).
    EarlyConversion early;
    early.m = &m;
    early.arrived = EarlyConversion::Arrived;
    {
        ForegroundRun fg(m, d, start, count, ReadWorker, info.readTask, &early);
        std::optional<ProxyAside> proxies; // gone before the worker's end is waited for
        if (FrameProxyApart()) proxies.emplace();
        // The rows of slot k's frame left after the worker's; the frame the helper was given the
        // larger part of ahead, and the rows [first, first + rows) left to the main thread.
        const auto leftRows = [&](int k) {
            return early.Left(early.made[k].load(std::memory_order_relaxed));
        };
        struct {
            int frame = -1, first = 0, rows = 0;
        } ahead;
        WaitPenUp();
        d.lastProgress = ClockSeconds();
        const Progress progress{d.lastProgress, count};
        bool stopped = PenDown(), gone = false;
        int s = 0;
        while (i < count && !stopped) {
            const uint32_t seen = d.handoff.load(std::memory_order_acquire);
            if (d.slotFull[s].load(std::memory_order_acquire)) {
                const int g = first + i;
                d.lastProgress = ClockSeconds();
                // The slot's frame is converted into the framestore's pixels and the slot given
                // back before the frame goes into the framestore.
                {
                    const TransferStageTimer stage(kStageProgress, i, false);
                    progress.Show(message, argument, g, i + 1);
                }
                while (clip->Frames < g + 1) {
                    ClipAllocateFrames(clip, 1);
                    ClipFramePtr->No = allocFreeFrame();
                }
                unsigned char* image = LoadPicture(i);
                {
                    const TransferStageTimer stage(kStageConvert, i, false);
                    if (ahead.frame == i) {
                        ConvertRows(m, false, d.slot[s], image, ahead.first, ahead.rows);
                        fg.split.Wait();
                    } else {
                        const EarlyConversion::Rows left = leftRows(s);
                        FromDevice(m, d.slot[s], image, &fg.split, left.count, left.first);
                    }
                }
                // The slot is the worker's again while the frame goes into the framestore.
                d.slotFull[s].store(0, std::memory_order_release);
                Changed(d);
                s = (s + 1) % kTransferSlots;
                // The next frame there already: the helper converts the larger part of it while
                // this one is written, the main thread the rest after the write.
                ahead.frame = -1;
                if (i + 1 < count && d.slotFull[s].load(std::memory_order_acquire)) {
                    const EarlyConversion::Rows left = leftRows(s);
                    if (left.count >= SplitConversion::kAloneRows) {
                        ahead = {i + 1, left.first, left.count / 3};
                        fg.split.Post(m, false, d.slot[s], LoadPicture(i + 1),
                                      left.first + ahead.rows, left.count - ahead.rows);
                    }
                }
                {
                    const TransferStageTimer stage(kStageFramestore, i, false);
                    // A frame the framestore refuses (or the last one's proxy) ends the load
                    // with the framestore's error, the clip keeping the frames written.
                    int keep = g - 1;
                    try {
                        if (proxies) proxies->Written();
                        keep = g;
                        if (proxies)
                            proxies->Write(clip->table[g].No, image);
                        else
                            WriteFrame(clip->table[g].No, image);
                    } catch (const ErrorJump&) {
                        ReleaseFrom(clip, keep);
                        throw;
                    }
                }
                ClipFrameLoaded(clip->table[g]);
                ++i;
            } else if (fg.Gone()) {
                gone = true;
                break;
            } else if (ClockSeconds() - d.lastProgress < info.noResponseSeconds) {
                const TransferStageTimer stage(kStageMainWait, i, false);
                SayWaiting(m, d, false, d.lastProgress, i);
                WaitChange(d, seen, 20);
            } else {
                NoResponse(m, d);
                fg.shutNow = stopped = true;
            }
            if (PenDown()) stopped = true;
        }
        // The last frame is in once its proxy is.
        if (proxies) {
            const TransferStageTimer stage(kStageFramestore, i, false);
            try {
                proxies->Written();
            } catch (const ErrorJump&) {
                ReleaseFrom(clip, first + i - 1);
                throw;
            }
        }
        if (i < count) {
            if (stopped && !gone) {
                MessageDisplay(info.msgStopping);
                result = info.errReadStopped;
            } else {
                result = info.errReadShort;
            }
            d.stop = 1;
        }
    }
    if (result) ReleaseFrom(clip, first + i);
    return result;
}

int TransferWriteFrames(TransferModule& m, ClipRecord* clip, int start, int count, int argument,
                        int first, int message) {
    using namespace trun;
    const TransferModuleInfo& info = *m.info;
    TransferDevice& d = m.device[m.current];
    if (!d.inUse || !HasDriver(m, d)) {
        NoteNoDriver(m, d);
        return info.errNoDevice;
    }
    platform::NetSetInterruptCheck(TaskStopAsked);
    std::vector<unsigned char>& image = ForegroundImage();
    int result = 0;
    ForegroundRun fg(m, d, start, count, WriteWorker, info.writeTask);
    WaitPenUp();
    d.lastProgress = ClockSeconds();
    const Progress progress{d.lastProgress, count};
    bool stopped = PenDown();
    int i = 0, s = 0;
    // Until the worker has taken the last frame and closed the device: a frame it could not
    // write is never reported as saved.
    while (!stopped && !d.workerDone) {
        const uint32_t seen = d.handoff.load(std::memory_order_acquire);
        if (i < count && !d.slotFull[s].load(std::memory_order_acquire)) {
            const int g = first + i;
            d.lastProgress = ClockSeconds();
            {
                const TransferStageTimer stage(kStageProgress, i, false);
                progress.Show(message, argument, g, i + 1);
            }
            {
                const TransferStageTimer stage(kStageFramestore, i, false);
                ReadFrame(clip->table[g].No, image.data());
            }
            {
                const TransferStageTimer stage(kStageConvert, i, false);
                ToDevice(m, image.data(), d.slot[s], true, &fg.split);
            }
            d.slotFull[s].store(1, std::memory_order_release);
            Changed(d);
            ++i;
            s = (s + 1) % kTransferSlots;
        } else if (fg.Gone()) {
            break;
        } else if (ClockSeconds() - d.lastProgress < info.noResponseSeconds) {
            const TransferStageTimer stage(kStageMainWait, i, false);
            // The frames that reached the device: those its worker has written.
            SayWaiting(m, d, true, d.lastProgress, d.backgroundDone.load());
            WaitChange(d, seen, 20);
        } else {
            NoResponse(m, d);
            fg.shutNow = stopped = true;
        }
        if (PenDown()) stopped = true;
    }
    if (!d.workerDone) {
        d.stop = 1;
        if (stopped) {
            MessageDisplay(info.msgStopping);
            result = info.errWriteStopped;
        } else {
            result = info.errWriteShort;
        }
    }
    return result;
}

void TransferBackground(TransferModule& m, int kind, ClipRecord* clip, int start, int count) {
    using namespace trun;
    TransferDevice& d = m.device[m.current];
    if (!d.inUse || !HasDriver(m, d)) {
        NoteNoDriver(m, d);
        Error(m.info->errNoDevice);
    }
    if (d.backgroundKind) DeviceErrorIfBusy(d.name, m.info->busyKind);
    BusyCursor(1);
    platform::NetSetInterruptCheck(TaskStopAsked);
    AllocateBuffers(d, true);
    d.transferStart = start;
    d.transferCount = count;
    d.backgroundDone = 0;
    d.backgroundSeen = 0;
    d.lastProgress = ClockSeconds();
    d.timerStart = d.lastProgress;
    d.backgroundStop = 0;
    d.backgroundRunning = 0;
    d.backgroundKind = kind;
    d.backgroundResult = 0;
    d.backgroundClip = clip;
    d.workerError.clear();
    d.taskEnding = 0;
    // The clip is busy until the idle check sees the end: it cannot be deleted or erased under
    // the task.
    d.clipState = clip->state;
    clip->state = int16_t(kind == TRANSFER_KIND_LOAD ? 2 : 3);
    objRef(clip->SoftClip);
    if (!d.task) d.task = MpAllocateTaskHandle();
    static Run runs[3][TRANSFER_DEVICES];
    const int module = &m == &EthernetModule ? 0 : &m == &ScsiModule ? 1 : 2;
    Run* run = &runs[module][&d - m.device];
    *run = Run{&m, &d};
    MpCreateTask(d.task, kind == TRANSFER_KIND_LOAD ? m.info->loadTask : m.info->saveTask,
                 BackgroundTask, run);
    DeviceBusy(d.name, kind == TRANSFER_KIND_LOAD ? m.info->loadOwner : m.info->saveOwner);
    while (!d.backgroundRunning && !d.backgroundResult && MpIsTaskRunning(d.task))
        Nap(1);
    BusyCursor(0);
}

namespace trun {
using namespace transfer;

void BackgroundTask(void* arg) {
    const Run run = *static_cast<Run*>(arg);
    TransferModule& m = *run.m;
    TransferDevice& d = *run.d;
    TransferDriver* drv = d.driver;
    const bool load = d.backgroundKind == TRANSFER_KIND_LOAD;
    ClipRecord* clip = d.backgroundClip;
    MpRunOn(MpDiskReadProcessor());
    d.workerDone = 0;
    d.stop = 0;
    for (auto& f : d.slotFull)
        f = 0;
    d.backgroundRunning = 1;
    int i = 0;
    unsigned char* proxy = d.conversion + SlotBytes();
    try {
        if (load && drv->OpenRead) drv->OpenRead(drv, d.transferStart);
        if (!load && drv->OpenWrite) drv->OpenWrite(drv, d.transferStart);
        for (; i < d.transferCount && !d.backgroundStop; ++i) {
            MpTaskCheckStop();
            if (load) {
                if (drv->Read) drv->Read(drv, i, d.slot[0]);
                FromDevice(m, d.slot[0], d.conversion);
                const FrameWriteResult w = WriteFrameAside(clip->table[i].No, d.conversion, proxy);
                if (w.result != 0) {
                    FramestoreFailed(d, w);
                    break;
                }
                ClipFrameLoaded(clip->table[i]);
            } else {
                const FrameWriteResult r = ReadFrameAside(clip->table[i].No, d.conversion);
                if (r.result != 0) {
                    FramestoreFailed(d, r);
                    break;
                }
                ToDevice(m, d.conversion, d.slot[0], true);
                if (drv->Write) drv->Write(drv, i, d.slot[0]);
            }
            d.slotFull[0] = 0;
            d.backgroundDone.store(i + 1);
        }
        if (load && drv->CloseRead) drv->CloseRead(drv);
        if (!load && drv->CloseWrite) drv->CloseWrite(drv);
    } catch (const ErrorJump&) {
        WorkerFailed(d, load ? drv->CloseRead : drv->CloseWrite);
    }
    if (i < d.transferCount) {
        if (d.backgroundStop) {
            d.backgroundResult = load ? m.info->errReadStopped : m.info->errWriteStopped;
            d.stop = 1;
        } else {
            d.backgroundResult = load ? m.info->errReadShort : m.info->errWriteShort;
        }
    }
    d.backgroundRunning = 0;
    Ending(d);
}

// Stops a running background transfer and waits until its task is gone.
void StopBackground(TransferModule& m, TransferDevice& d, int ticks) {
    // Asked before the close breaks the worker's call, so that the worker reports a stop.
    d.backgroundStop = 1;
    if (m.info->stopClosesFirst && d.driver && d.driver->CloseRead) {
        try {
            d.driver->CloseRead(d.driver);
        } catch (const ErrorJump&) {
        }
    }
    WaitTaskGone(d, ticks);
}

} // namespace trun

void TransferIdleCheck(TransferModule& m, int report) {
    using namespace trun;
    const TransferModuleInfo& info = *m.info;
    for (int n = 0; n < m.count; ++n) {
        TransferDevice& d = m.device[n];
        if (!d.backgroundKind) continue;
        if (!MpIsTaskRunning(d.task)) {
            const bool load = d.backgroundKind == TRANSFER_KIND_LOAD;
            DeviceNotBusy(d.name);
            ClipRecord* clip = d.backgroundClip;
            if (clip) {
                clip->state = d.clipState;
                if (load && d.backgroundDone != clip->Frames) ReleaseFrom(clip, d.backgroundDone);
                objUnref(clip->SoftClip);
                // A load that received nothing leaves no clip (as an error's reset does).
                short r, p;
                if (load && clip->Frames == 0 && ReelFindClip(clip, &r, &p)) {
                    ClipDelete(r, p);
                    clip = nullptr;
                }
            }
            ReelReDraw = 1;
            if (TransferHooks.redrawPage) TransferHooks.redrawPage();
            const int result = d.backgroundResult;
            const bool died = d.backgroundRunning;
            d.backgroundKind = 0;
            d.backgroundResult = 0;
            d.backgroundStop = 0;
            d.backgroundRunning = 0;
            d.backgroundClip = nullptr;
            FreeBuffers(d);
            if (died && report) RaiseResult(m, d, load ? info.errReadShort : info.errWriteShort);
            if (report) RaiseResult(m, d, result);
            // Every frame moved: said, or the line keeps the last progress it showed.
            if (report && clip) TransferSayDone(m, d, clip, load ? TRANSFER_KIND_LOAD : 0);
            continue;
        }
        const double now = ClockSeconds();
        if (d.backgroundDone != d.backgroundSeen) {
            d.backgroundSeen = d.backgroundDone;
            d.lastProgress = now;
        } else if (now - d.lastProgress > info.stallSeconds) {
            MessageDisplay(info.msgNoResponse, d.name);
            Bell();
            ClockSleep(3);
            BusyCursor(1);
            MessageDisplay(info.msgStopping);
            StopBackground(m, d, 0);
            BusyCursor(0);
            WaitPenUp();
        }
    }
}

void TransferAbort(TransferModule& m) {
    using namespace trun;
    TransferDevice& d = m.device[m.current];
    if (!d.backgroundKind) return;
    MessageDisplay(m.info->msgStopping);
    StopBackground(m, d, kEndWaitTicks);
}

void TransferExitConfirm(TransferModule& m) {
    using namespace trun;
    int ticks = kEndWaitTicks; // one bound for the whole pass
    for (int n = 0; n < m.count; ++n) {
        TransferDevice& d = m.device[n];
        if (!d.backgroundKind || !d.backgroundRunning) continue;
        MessageDisplay(m.info->msgAbandon, d.name);
        const int ok = TransferHooks.confirm ? TransferHooks.confirm() : 0;
        if (!ok) Error(10);
        BusyCursor(1);
        MessageDisplay(m.info->msgStopping);
        const auto began = std::chrono::steady_clock::now();
        StopBackground(m, d, ticks);
        ticks -= int(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - began)
                         .count() /
                     10);
        if (ticks < 0) ticks = 0;
        BusyCursor(0);
        if (TransferHooks.redrawPage) TransferHooks.redrawPage();
    }
    TransferIdleCheck(m, 0);
}

void TransferUnInit(TransferModule& m) {
    using namespace trun;
    for (int n = 0; n < m.count; ++n) {
        TransferDevice& d = m.device[n];
        if (!d.inUse) continue;
        if (d.backgroundKind && MpIsTaskRunning(d.task)) StopBackground(m, d, kEndWaitTicks);
        if (d.driver && d.driver->UnInit && !DeviceCheckBusy(d.name)) {
            try {
                d.driver->UnInit(d.driver);
            } catch (const ErrorJump&) {
            }
        }
    }
    TransferIdleCheck(m, 0);
}

void TransferFrameToDevice(const TransferModule& m, const void* rgb, void* device) {
    trun::ToDevice(m, rgb, device, false);
}
