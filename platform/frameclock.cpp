// The frame clock's shared record and its waits. Writers (rate, mode and stepped moves) take a
// short spin lock in the record and publish through a sequence word, so a reader in any process
// sees a consistent rate and base without a lock; waits sleep on a futex word that every change
// bumps, so followers in other processes wake at once when a test steps the clock.
#include "platform/frameclock.h"
#include "platform/userfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// The record every process maps: its layout is shared between programs.
struct FrameClockShared {
    uint32_t magic;
    uint32_t version;
    std::atomic<uint32_t> lock;  // writers
    std::atomic<uint32_t> gen;   // odd while a writer changes the fields below
    std::atomic<uint32_t> moves; // futex word: bumped on every change
    std::atomic<uint32_t> stepped;
    std::atomic<uint32_t> triggerArmed;
    uint32_t pad;
    std::atomic<uint64_t> rate1001; // frames in 1001 seconds
    std::atomic<uint64_t> baseNs;   // real time: the monotonic time of baseCount
    std::atomic<uint64_t> baseCount;
    std::atomic<uint64_t> count; // stepped: the count
    std::atomic<uint64_t> triggerAt;
    std::atomic<uint64_t> triggerN;
};
static_assert(sizeof(FrameClockShared) == 80, "the clock file's layout is shared");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "shared between processes");

namespace {

constexpr uint32_t kClockMagic = 0x5a46434b; // "ZFCK"
constexpr uint32_t kClockVersion = 1;
constexpr uint64_t kDefaultRate1001 = 25 * 1001;

uint64_t ClockNowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

void LayClock(FrameClockShared* s) {
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->rate1001 = kDefaultRate1001;
    s->baseNs = ClockNowNs();
    s->magic = kClockMagic;
    s->version = kClockVersion;
}

// Shared futexes (not the private kind): the word may be mapped by several processes.
void ClockSleep(std::atomic<uint32_t>* word, uint32_t expected, uint64_t ns) {
    timespec ts{time_t(ns / 1000000000ull), long(ns % 1000000000ull)};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, expected, &ts, nullptr, 0);
}

void ClockWake(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

struct ClockSnapshot {
    bool stepped;
    uint64_t rate1001, baseNs, baseCount, count;
};

ClockSnapshot ClockRead(const FrameClockShared* s) {
    for (;;) {
        const uint32_t g = s->gen.load(std::memory_order_acquire);
        if (g & 1) continue;
        ClockSnapshot r{
            s->stepped.load(std::memory_order_relaxed) != 0,
            s->rate1001.load(std::memory_order_relaxed), s->baseNs.load(std::memory_order_relaxed),
            s->baseCount.load(std::memory_order_relaxed), s->count.load(std::memory_order_relaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        if (s->gen.load(std::memory_order_relaxed) == g) return r;
    }
}

uint64_t ClockCountAt(const ClockSnapshot& r, uint64_t now) {
    if (r.stepped) return r.count;
    if (now <= r.baseNs || r.rate1001 == 0) return r.baseCount;
    const unsigned __int128 d = now - r.baseNs;
    return r.baseCount + uint64_t(d * r.rate1001 / (1001ull * 1000000000ull));
}

// When the real-time clock reaches count (for count above the base).
uint64_t ClockTimeOf(const ClockSnapshot& r, uint64_t count) {
    const unsigned __int128 frames = count - r.baseCount;
    const unsigned __int128 ns = (frames * 1001ull * 1000000000ull + r.rate1001 - 1) / r.rate1001;
    return r.baseNs + uint64_t(ns);
}

// The writer's side: the spin lock, then the sequence word odd while the fields change.
class ClockWriter {
public:
    explicit ClockWriter(FrameClockShared* s) : s_(s) {
        uint32_t free = 0;
        while (!s_->lock.compare_exchange_weak(free, 1, std::memory_order_acquire))
            free = 0;
        s_->gen.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    ~ClockWriter() {
        s_->gen.fetch_add(1, std::memory_order_release);
        s_->moves.fetch_add(1, std::memory_order_release);
        s_->lock.store(0, std::memory_order_release);
        ClockWake(&s_->moves);
    }
    ClockWriter(const ClockWriter&) = delete;
    ClockWriter& operator=(const ClockWriter&) = delete;

private:
    FrameClockShared* s_;
};

// Stepped: moves the count n frames and fires the pending request once it is reached.
void ClockMoveLocked(FrameClockShared* s, uint64_t n) {
    uint64_t c = s->count.load(std::memory_order_relaxed) + n;
    if (s->triggerArmed.load(std::memory_order_relaxed) &&
        c >= s->triggerAt.load(std::memory_order_relaxed)) {
        s->triggerArmed.store(0, std::memory_order_relaxed);
        c += s->triggerN.load(std::memory_order_relaxed);
    }
    s->count.store(c, std::memory_order_relaxed);
}

} // namespace

FrameClock::FrameClock() : shared_(new FrameClockShared) {
    LayClock(shared_);
}

FrameClock::~FrameClock() {
    if (mapped_)
        munmap(shared_, sizeof *shared_);
    else
        delete shared_;
}

void FrameClock::Close() {
    if (!mapped_) return;
    munmap(shared_, sizeof *shared_);
    shared_ = new FrameClockShared;
    LayClock(shared_);
    mapped_ = false;
    path_.clear();
}

bool FrameClock::Open(const std::string& path, std::string* why) {
    auto fail = [&](const std::string& what) {
        if (why) *why = path + ": " + what;
        return false;
    };
    FrameClockShared fresh;
    LayClock(&fresh);
    off_t size = 0;
    const int fd = OpenUserFile(path, &fresh, sizeof fresh, sizeof fresh, &size, why);
    if (fd < 0) return false;
    void* map = MAP_FAILED;
    std::string wrong;
    if (size != off_t(sizeof(FrameClockShared))) {
        wrong = "not a frame clock";
    } else {
        map = mmap(nullptr, sizeof(FrameClockShared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) wrong = std::strerror(errno);
    }
    close(fd);
    if (!wrong.empty()) return fail(wrong);
    auto* s = static_cast<FrameClockShared*>(map);
    if (s->magic != kClockMagic || s->version != kClockVersion || s->rate1001 == 0) {
        munmap(map, sizeof *s);
        return fail("not a frame clock");
    }
    if (mapped_)
        munmap(shared_, sizeof *shared_);
    else
        delete shared_;
    shared_ = s;
    mapped_ = true;
    path_ = path;
    return true;
}

void FrameClock::SetRate(double perSecond) {
    if (!(perSecond > 0) || !std::isfinite(perSecond)) return;
    const uint64_t r = uint64_t(std::llround(perSecond * 1001.0));
    if (r == 0) return;
    ClockWriter w(shared_);
    // The rate it has already (a program starting on a clock its peers made says the rate of
    // its video standard): the ticks stay where they are. Taken again from now, they would
    // move by the part of a frame gone since the last one, and a peer that placed itself on
    // them (a deck locked to them as to house sync) would change frame that much after each.
    if (r == shared_->rate1001.load(std::memory_order_relaxed)) return;
    const uint64_t now = ClockNowNs();
    if (!shared_->stepped.load(std::memory_order_relaxed)) {
        const ClockSnapshot old{false, shared_->rate1001.load(std::memory_order_relaxed),
                                shared_->baseNs.load(std::memory_order_relaxed),
                                shared_->baseCount.load(std::memory_order_relaxed), 0};
        shared_->baseCount.store(ClockCountAt(old, now), std::memory_order_relaxed);
        shared_->baseNs.store(now, std::memory_order_relaxed);
    }
    shared_->rate1001.store(r, std::memory_order_relaxed);
}

double FrameClock::Rate() const {
    return double(ClockRead(shared_).rate1001) / 1001.0;
}

uint64_t FrameClock::Count() const {
    return ClockCountAt(ClockRead(shared_), ClockNowNs());
}

double FrameClock::SecondsAt(uint64_t count) const {
    const ClockSnapshot r = ClockRead(shared_);
    if (r.stepped || r.rate1001 == 0) return -1;
    const double frames = double(int64_t(count - r.baseCount));
    return double(r.baseNs) * 1e-9 + frames * 1001.0 / double(r.rate1001);
}

bool FrameClock::Stepped() const {
    return ClockRead(shared_).stepped;
}

void FrameClock::SetStepped(bool on) {
    ClockWriter w(shared_);
    const bool was = shared_->stepped.load(std::memory_order_relaxed) != 0;
    if (was == on) return;
    const uint64_t now = ClockNowNs();
    if (on) {
        const ClockSnapshot old{false, shared_->rate1001.load(std::memory_order_relaxed),
                                shared_->baseNs.load(std::memory_order_relaxed),
                                shared_->baseCount.load(std::memory_order_relaxed), 0};
        shared_->count.store(ClockCountAt(old, now), std::memory_order_relaxed);
    } else {
        shared_->baseCount.store(shared_->count.load(std::memory_order_relaxed),
                                 std::memory_order_relaxed);
        shared_->baseNs.store(now, std::memory_order_relaxed);
        shared_->triggerArmed.store(0, std::memory_order_relaxed);
    }
    shared_->stepped.store(on, std::memory_order_relaxed);
}

void FrameClock::Step(uint64_t n) {
    ClockWriter w(shared_);
    if (shared_->stepped.load(std::memory_order_relaxed)) ClockMoveLocked(shared_, n);
}

void FrameClock::StepWhen(uint64_t at, uint64_t n) {
    ClockWriter w(shared_);
    if (!shared_->stepped.load(std::memory_order_relaxed)) return;
    shared_->triggerAt.store(at, std::memory_order_relaxed);
    shared_->triggerN.store(n, std::memory_order_relaxed);
    shared_->triggerArmed.store(1, std::memory_order_relaxed);
    ClockMoveLocked(shared_, 0);
}

uint64_t FrameClock::WaitNext() {
    {
        ClockWriter w(shared_);
        if (shared_->stepped.load(std::memory_order_relaxed)) {
            ClockMoveLocked(shared_, 1);
            return shared_->count.load(std::memory_order_relaxed);
        }
    }
    return WaitAbove(Count());
}

uint64_t FrameClock::WaitAbove(uint64_t seen) {
    return WaitAbove(seen, -1);
}

uint64_t FrameClock::WaitAbove(uint64_t seen, double timeoutSeconds) {
    const uint64_t start = ClockNowNs();
    const uint64_t limit = timeoutSeconds < 0 ? UINT64_MAX : start + uint64_t(timeoutSeconds * 1e9);
    for (;;) {
        // The futex word is read before the state, so a change between the two wakes the sleep.
        const uint32_t moves = shared_->moves.load(std::memory_order_acquire);
        const ClockSnapshot r = ClockRead(shared_);
        const uint64_t now = ClockNowNs();
        const uint64_t c = ClockCountAt(r, now);
        if (c > seen || now >= limit) return c;
        // Real time: until the next frame (re-reading if the rate or mode changes meanwhile);
        // stepped: until a move, looking again now and then in case a peer died mid-change.
        // Real time sleeps as a plain timed sleep (what a program at rest is seen doing).
        uint64_t until = r.stepped ? now + 100000000ull : ClockTimeOf(r, c + 1) + 1000;
        if (until > limit) until = limit;
        if (until <= now) continue;
        if (r.stepped) {
            ClockSleep(&shared_->moves, moves, until - now);
        } else {
            const timespec at{time_t(until / 1000000000ull), long(until % 1000000000ull)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        }
    }
}

FrameClock& ProgramFrameClock() {
    static FrameClock* clock = [] {
        auto* c = new FrameClock;
        if (const char* path = std::getenv("ZINTH_FRAME_CLOCK"); path && *path) {
            std::string why;
            if (!c->Open(path, &why))
                std::fprintf(stderr, "frame clock %s; this program keeps its own\n", why.c_str());
        }
        return c;
    }();
    return *clock;
}

} // namespace platform
