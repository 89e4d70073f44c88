// The data-parallel processor pool: workers, jobs, the barrier, splits and spans.
#include "tasks/mpfork.h"

#include "platform/futex.h"
#include "tasks/mptable.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

// Spins for a short while (a job usually follows the last one closely, and a sleeping thread
// takes long to wake on a busy machine) before the caller goes to sleep in the kernel. Past the
// first microseconds the spin yields, so that a pool thread waiting for its processor gets it.
// Returns whether the condition came true meanwhile.
template <class Cond>
bool SpinUntil(Cond cond, std::chrono::microseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 1;; ++i) {
        if (cond()) return true;
        CpuRelax();
        if ((i & 255) == 0) {
            auto spent = Clock::now() - start;
            if (spent > limit) return cond();
            if (spent > std::chrono::microseconds(50)) sched_yield();
        }
    }
}

// How long a wait spins before it sleeps. Inside a job (the barrier, the caller waiting for its
// workers) the others are moments away; a worker waiting for the next job may wait a whole
// video frame or more between jobs, and spinning there only takes processors from the threads
// that have work (the display server, the caller): it sleeps soon.
constexpr std::chrono::microseconds kSpinInJob{2000};
constexpr std::chrono::microseconds kSpinForJob{50};

// Waits until done(word) holds: spins first, then sleeps on the word, counted in sleepers so
// that whoever changes the word knows to wake it. Returns the word's last value.
template <class Done>
uint32_t WaitUntil(std::atomic<uint32_t>& word, std::atomic<uint32_t>& sleepers, Done done,
                   std::chrono::microseconds spin = kSpinInJob) {
    uint32_t v;
    if (SpinUntil([&] { return done(v = word.load(std::memory_order_acquire)); }, spin)) return v;
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    while (!done(v = word.load(std::memory_order_seq_cst)))
        FutexWait(&word, v);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
    return v;
}

// A barrier for the processors of the pool. Waiters spin for a short while (a job usually
// follows the last one closely) and then sleep in the kernel, so idle workers cost nothing.
class Barrier {
public:
    void reset(int n) {
        n_ = n;
        arrived_.store(0);
        sleepers_.store(0);
    }
    void wait() {
        uint32_t phase = phase_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) == static_cast<uint32_t>(n_ - 1)) {
            arrived_.store(0, std::memory_order_relaxed);
            phase_.store(phase + 1, std::memory_order_seq_cst);
            if (sleepers_.load(std::memory_order_seq_cst) != 0) FutexWake(&phase_);
            return;
        }
        WaitUntil(phase_, sleepers_, [phase](uint32_t v) { return v != phase; });
    }

private:
    int n_ = 1;
    alignas(64) std::atomic<uint32_t> arrived_{0};
    alignas(64) std::atomic<uint32_t> phase_{0};
    alignas(64) std::atomic<uint32_t> sleepers_{0};
};

// The start and the end of a job. Each worker waits on a word of its own, so a job that takes
// only some of the pool wakes only those. A job hands each of its workers a claim on its slot;
// the worker that wakes takes it, runs the call and counts itself out. The caller, once its own
// call is done, takes every claim no worker has taken yet and runs those calls itself: a worker
// the machine has not yet given a processor (or that sleeps) then holds up nothing, and the job
// costs no more than the work it holds, on any number of processors.
class JobGate {
public:
    void reset(int workers) {
        words_ = std::vector<Word>(size_t(workers) + 1);
        pending_.store(0);
        callerAsleep_.store(0);
    }
    // Opens a job for workers 1 .. procs - 1.
    void open(int procs) {
        pending_.store(uint32_t(procs - 1), std::memory_order_relaxed);
        for (int i = 1; i < procs; ++i) {
            Word& w = words_[size_t(i)];
            w.claim.store(1, std::memory_order_release);
            w.generation.fetch_add(1, std::memory_order_seq_cst);
            if (w.sleepers.load(std::memory_order_seq_cst) != 0) FutexWake(&w.generation);
        }
    }
    // Worker i: returns the generation that follows seen, once the caller has opened it.
    uint32_t await(int i, uint32_t seen) {
        Word& w = words_[size_t(i)];
        return WaitUntil(
            w.generation, w.sleepers, [seen](uint32_t v) { return v != seen; }, kSpinForJob);
    }
    // Takes slot i's call of the open job: true once per job, for whoever comes first.
    bool claim(int i) {
        Word& w = words_[size_t(i)];
        return w.claim.load(std::memory_order_relaxed) != 0 &&
               w.claim.exchange(0, std::memory_order_acq_rel) != 0;
    }
    // Whether a worker below procs has not yet taken its call.
    bool unclaimed(int procs) const {
        for (int i = 1; i < procs; ++i)
            if (words_[size_t(i)].claim.load(std::memory_order_relaxed) != 0) return true;
        return false;
    }
    void done() {
        if (pending_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
            callerAsleep_.load(std::memory_order_seq_cst) != 0)
            FutexWake(&pending_);
    }
    void finish() {
        WaitUntil(pending_, callerAsleep_, [](uint32_t v) { return v == 0; });
    }

private:
    struct Word {
        alignas(64) std::atomic<uint32_t> generation{0};
        std::atomic<uint32_t> sleepers{0};
        std::atomic<uint32_t> claim{0};
    };
    std::vector<Word> words_;
    alignas(64) std::atomic<uint32_t> pending_{0};
    std::atomic<uint32_t> callerAsleep_{0};
};

// One split of a total over the pool: per processor an offset and a count.
struct Split {
    int total = -1;
    int procs = 0;
    std::vector<int> offset, count;

    void compute(int t, int n) {
        total = t;
        procs = n;
        offset.assign(n, 0);
        count.assign(n, t / n);
        for (int i = 0; i < n; ++i)
            offset[i] = (t / n) * i;
        count[n - 1] += t % n;
    }
};

struct Pool {
    int n = 1; // processors in use; 1 until the pool starts
    std::mutex forkLock;
    alignas(64) std::atomic<int> counter{0};
    Barrier barrier; // MpSync inside jobs
    JobGate gate;    // the start and end of jobs
    std::vector<MpCallSlot> slots{1};
    std::vector<std::exception_ptr> errors{1};

    int jobProcs = 1;      // processors of the running job
    bool ownCalls = false; // every worker must run its own call (per-thread set-up)

    Split frame, quarter, other;
    const Split* current = &other;

    // Spans.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0, rows = 0, valid = 0;
    int box = 0;
    std::vector<int> spanX{0}, spanY{0};
    void (*frameSize)(int*, int*) = nullptr;
};

Pool pool;

void Nothing(MpPacked*) {}
MpPacked nothingCall{&Nothing};
MpPacked exitCall{nullptr};

// Every pool thread, the caller included, runs at the pool's priority.
void MpInitForkProc() {
    mpSetPriority(39);
}

} // namespace

// ---- Workers ----

void mpEntry(void* slotNumber) {
    const int i = static_cast<int>(reinterpret_cast<intptr_t>(slotNumber));
    for (uint32_t seen = 0;;) {
        seen = pool.gate.await(i, seen);
        // The caller may have run this call itself already (it takes what no worker took).
        if (!pool.gate.claim(i)) continue;
        MpPacked* call = pool.slots[i].call;
        if (call == &exitCall) {
            pool.gate.done();
            return;
        }
        try {
            call->unpack(call);
        } catch (...) {
            // Handed to the job's owner, who raises it again once every worker is done.
            pool.errors[i] = std::current_exception();
        }
        pool.gate.done();
    }
}

void mpPoolStart(int processors) {
    std::unique_lock<std::mutex> guard(MpTaskList.lock);
    pool.n = processors;
    pool.barrier.reset(processors);
    pool.gate.reset(processors - 1);
    pool.slots.assign(processors, MpCallSlot{});
    pool.errors.assign(processors, nullptr);
    pool.spanX.assign(processors, 0);
    pool.spanY.assign(processors, 0);
    for (int i = 1; i < processors; ++i) {
        MpTaskEntry& e = MpTaskList.task[i];
        e.name = "Mfork process";
        e.parent = getpid();
        e.kind = MP_WORKER;
        e.blocked = 0;
        e.handle = nullptr;
        e.entry = mpEntry;
        e.arg = reinterpret_cast<void*>(static_cast<intptr_t>(i));
        e.mforkId.store(i);
        if (int rc = mpStartThread(i)) {
            // The workers already started wait for the lock, not yet at the barrier: the pool
            // can still shrink to them.
            pool.n = i;
            pool.barrier.reset(i);
            pool.gate.reset(i - 1);
            guard.unlock();
            errno = rc;
            if (pErrUnix) pErrUnix(1, "Starting task %s", "Mfork process");
            break;
        }
    }
    if (guard.owns_lock()) guard.unlock();
    if (pool.n >= 2) {
        pool.ownCalls = true; // the priority is each thread's own
        mpForkAll(MpInitForkProc);
        pool.ownCalls = false;
    }
}

void mpPoolStop() {
    if (pool.n < 2) {
        pool.n = 1;
        return;
    }
    std::lock_guard<std::mutex> fork(pool.forkLock);
    {
        std::lock_guard<std::mutex> guard(MpTaskList.lock);
        for (int i = 0; i < pool.n; ++i)
            pool.slots[i].call = &exitCall;
        for (int i = 1; i < pool.n; ++i)
            MpTaskList.task[i].runState.store(MP_STOPPING);
    }
    pool.gate.open(pool.n); // releases the workers onto the exit call (none taken back)
    pool.gate.finish();
    std::unique_lock<std::mutex> guard(MpTaskList.lock);
    bool gone = MpTaskList.changed.wait_for(guard, std::chrono::seconds(10), [] {
        for (int i = 1; i < pool.n; ++i)
            if (MpTaskList.task[i].kind == MP_WORKER) return false;
        return true;
    });
    guard.unlock();
    if (!gone && pErrUnix) pErrUnix(1, "Cannot kill parallel sprocs");
    pool.n = 1;
    pool.slots.assign(1, MpCallSlot{});
    pool.errors.assign(1, nullptr);
    pool.spanX.assign(1, 0);
    pool.spanY.assign(1, 0);
}

// ---- Jobs ----

int MpForkNumProcs() {
    return pool.n;
}
int MpForkMyId() {
    return mpForkId;
}

int MpForkNext() {
    return pool.counter.fetch_add(1, std::memory_order_relaxed);
}

int MpForkJobProcs() {
    return mpForkId >= 0 ? pool.jobProcs : pool.n;
}

int MpForkProcsFor(long units, long unitBytes) {
    long procs = std::min<long>(pool.n, std::max(units, 1L));
    if (unitBytes > 0) procs = std::min(procs, std::max(1L, units * unitBytes / kMpMinJobBytes));
    return int(procs);
}

void MpSync() {
    if (pool.jobProcs >= 2) pool.barrier.wait();
}

namespace {
void SetCallerForkId(int id) {
    mpForkId = id;
    if (MpTaskList.task && mpTaskId >= 0 && mpTaskId < MpTaskList.nbTasks)
        MpTaskList.task[mpTaskId].mforkId.store(id);
}
} // namespace

MpFork::MpFork(int procs)
    : MpFork((assert(mpForkId == -1 && "a job must not be opened inside a job"),
              pool.forkLock.lock(), MpForkTaken{}),
             procs) {}

bool mpForkTryTake() {
    return mpForkId == -1 && pool.forkLock.try_lock();
}

MpFork::MpFork(MpForkTaken, int procs) {
    size_ = std::clamp(procs, 1, pool.n);
    pool.jobProcs = size_;
    if (size_ >= 2) pool.barrier.reset(size_);
    uncaught_ = std::uncaught_exceptions();
    pool.counter.store(0, std::memory_order_relaxed);
    SetCallerForkId(0);
}

MpCallSlot* MpFork::data(int i) {
    return &pool.slots[i];
}

void MpFork::start() {
    started_ = true;
    if (size_ >= 2) pool.gate.open(size_);
}

namespace {
// How long the caller, its own call done, leaves the workers to take theirs: a spinning worker
// takes its call within a microsecond; one woken from sleep, or waiting for a processor the
// machine has given to something else, would cost the job more than running its call here
// (a call left so long finds no work left in a job that hands its work out by a counter).
// Measured on an eight-processor machine under load: an empty job costs about 2,000 us on 8
// processors when the caller waits for every worker, 60 to 160 us with 30 us here, 7 to 23 us
// with 3 us.
constexpr auto kTakeBackAfter = std::chrono::microseconds(3);

// Runs, in the caller, the calls of the job's workers that none has taken yet (the last first:
// the workers wake from the first), each as its processor.
void TakeBackCalls(int size) {
    if (pool.ownCalls) return;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int spins = 0; pool.gate.unclaimed(size); ++spins) {
        CpuRelax();
        if ((spins & 63) == 63 && Clock::now() - start > kTakeBackAfter) break;
    }
    const int me = mpForkId;
    for (int i = size - 1; i >= 1; --i) {
        if (!pool.gate.claim(i)) continue;
        SetCallerForkId(i);
        try {
            MpPacked* call = pool.slots[size_t(i)].call;
            call->unpack(call);
        } catch (...) {
            pool.errors[size_t(i)] = std::current_exception();
        }
        SetCallerForkId(me);
        pool.gate.done();
    }
}

// Waits for every worker of the job; returns the first exception a worker raised.
std::exception_ptr FinishJob(int size) {
    std::exception_ptr first;
    if (size < 2) return first;
    TakeBackCalls(size);
    pool.gate.finish();
    for (int i = 1; i < size; ++i) {
        if (pool.errors[i] && !first) first = pool.errors[i];
        pool.errors[i] = nullptr;
    }
    return first;
}
} // namespace

void MpFork::stop() {
    stopped_ = true;
    if (std::exception_ptr e = FinishJob(size_)) std::rethrow_exception(e);
}

MpFork::~MpFork() noexcept(false) {
    const bool unwinding = std::uncaught_exceptions() > uncaught_;
    std::exception_ptr error;
    if (!unwinding && !started_ && issued > 0 && size_ >= 2) {
        // Complete a job whose pieces did not fill every processor.
        for (; issued < size_; ++issued) {
            int u = size_ - issued - 1;
            if (u != 0) {
                data(u)->call = &nothingCall;
            } else {
                data(0)->call = &nothingCall;
                started_ = true;
                pool.gate.open(size_);
            }
        }
    }
    if (started_ && !stopped_) {
        stopped_ = true;
        error = FinishJob(size_);
    }
    SetCallerForkId(-1);
    pool.jobProcs = 1;
    pool.forkLock.unlock();
    if (error && !unwinding) std::rethrow_exception(error);
}

// ---- Splits ----

void MpForkInit(int framePixels) {
    printf("PROCESSORS : %d available\n", pool.n);
    fflush(stdout);
    pool.frame.compute(framePixels, pool.n);
    pool.quarter.compute(framePixels / 4, pool.n);
    MpSpanSetBox(0);
}

void mpForkSplit(int total) {
    const int n = pool.n;
    // The frame's own splits hold as long as the totals they were made for; a frame size
    // changed since start-up falls through to the general split.
    if (pool.frame.procs == n && total == pool.frame.total) {
        pool.current = &pool.frame;
    } else if (pool.quarter.procs == n && total == pool.quarter.total) {
        pool.current = &pool.quarter;
    } else {
        if (pool.other.total != total || pool.other.procs != n) pool.other.compute(total, n);
        pool.current = &pool.other;
    }
}

void MpForkInfo(int* offset, int* count) {
    const int id = mpForkId;
    assert(id >= 0 && id < pool.current->procs && "MpForkInfo outside an MpForkVar job");
    *offset = pool.current->offset[id];
    *count = pool.current->count[id];
}

// ---- Spans ----

void MpSetFrameSizeFunction(void (*frameSize)(int*, int*)) {
    pool.frameSize = frameSize;
}

// The crop and box mode are set between jobs, by the thread that will run the next one.
void MpSpanSetCrop(int x0, int y0, int x1, int y1) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    int w = 0, h = 0;
    if (pool.frameSize) pool.frameSize(&w, &h);
    if (x0 >= w || y0 >= h || x1 <= 0 || y1 <= 0) {
        pool.x0 = x0, pool.y0 = y0, pool.x1 = x1, pool.y1 = y1;
        pool.valid = 0;
        pool.width = pool.rows = 0;
        return;
    }
    pool.x0 = x0 < 0 ? 0 : x0;
    pool.y0 = y0 < 0 ? 0 : y0;
    pool.x1 = x1 > w ? w : x1;
    pool.y1 = y1 > h ? h : y1;
    pool.width = pool.x1 - pool.x0;
    pool.rows = pool.y1 - pool.y0;
    pool.valid = 1;
}

void MpSpanGetCrop(int* x0, int* y0, int* x1, int* y1) {
    *x0 = pool.x0, *y0 = pool.y0, *x1 = pool.x1, *y1 = pool.y1;
}

void MpSpanSetBox(int on) {
    pool.box = on;
    if (!on) MpSpanSetCrop(0, 0, 20000, 20000);
}

int MpSpanNext() {
    int r = MpForkNext();
    if ((pool.box && !pool.valid) || r >= pool.rows) return 0;
    int id = mpForkId < 0 ? 0 : mpForkId;
    pool.spanX[id] = pool.x0;
    pool.spanY[id] = pool.y0 + r;
    return 1;
}

void MpSpanInfo(int* width, int* x, int* y) {
    int id = mpForkId < 0 ? 0 : mpForkId;
    *width = pool.width;
    *x = pool.spanX[id];
    *y = pool.spanY[id];
}
