// Per-stage timestamps of the foreground transfer runs, for the benchmarks that ask where a
// run's time goes: each side notes when a stage began and ended (the framestore read or write,
// the conversion, its waits for the other side, the driver's calls) into a ring. The program
// never installs a ring: a stage then costs one test of a null pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

enum TransferStage : uint8_t {
    kStageFramestore, // the main thread's framestore read (save) or write (load)
    kStageConvert,    // the UYVY (or 4-byte pixel) conversion, on whichever side makes it
    kStageMainWait,   // the main thread waiting for a slot
    kStageWorkerWait, // the worker waiting for a slot
    kStageDriver,     // the driver's Read or Write of one frame
    kStageOpen,       // the driver's OpenRead or OpenWrite
    kStageClose,      // the driver's CloseRead or CloseWrite
    kStageProgress,   // the progress message
    kStageStart,      // the worker's creation
    kStageEnd,        // the wait, once the main thread is done, until the worker is gone
    kStageProxy,      // a load's proxy made on the run's proxy thread
    kStageProxyWrite, // and written to its slot
    kStageCount
};

struct TransferStamp {
    uint64_t begin; // nanoseconds of CLOCK_MONOTONIC
    uint64_t end;
    int32_t frame; // the run's index, or -1
    uint8_t stage;
    uint8_t worker; // the side that noted it: 0 the main thread, 1 the worker, 2 a helper
};

// The side of a save's second producer, which reads and converts frames beside the main thread.
constexpr uint8_t kTransferHelperSide = 2;

// Filled by both sides of a run at once; read once the run is over. A full ring keeps its
// first stamps and counts the rest as lost.
struct TransferTraceRing {
    static constexpr uint32_t kSize = 1 << 14;
    std::atomic<uint32_t> next{0};
    TransferStamp stamps[kSize];
    uint32_t Count() const { return next.load() < kSize ? next.load() : kSize; }
    void Clear() { next.store(0); }
};

// Null but in a benchmark that asks for the stamps (set before a run starts).
inline TransferTraceRing* TransferTrace = nullptr;

inline uint64_t TransferTraceNow() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// One stage, from its construction to its end.
class TransferStageTimer {
public:
    TransferStageTimer(TransferStage stage, int frame, uint8_t worker)
        : ring_(TransferTrace), stage_(stage), worker_(worker), frame_(frame),
          begin_(ring_ ? TransferTraceNow() : 0) {}
    ~TransferStageTimer() { Done(); }
    TransferStageTimer(const TransferStageTimer&) = delete;
    TransferStageTimer& operator=(const TransferStageTimer&) = delete;
    // Ends the stage early (a second call does nothing).
    void Done() {
        if (!ring_) return;
        const uint32_t at = ring_->next.fetch_add(1, std::memory_order_relaxed);
        if (at < TransferTraceRing::kSize)
            ring_->stamps[at] = {begin_, TransferTraceNow(), frame_, stage_, worker_};
        ring_ = nullptr;
    }

private:
    TransferTraceRing* ring_;
    uint8_t stage_;
    uint8_t worker_;
    int32_t frame_;
    uint64_t begin_;
};
