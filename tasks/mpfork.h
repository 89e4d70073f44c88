// The data-parallel processor pool: one worker thread per processor beyond the first, asleep
// between jobs. A job runs one call per processor at the same time; the thread that opens the
// job runs processor 0's call itself. One job at a time in the whole program.
//
//   Row bands, each processor its share of a count of units:
//       void Gain(Frame *f, float g) { int first, n; MpForkInfo(&first, &n); ...rows... }
//       MpForkVar(Gain, height, frame, 1.5f);
//   Any callable on every processor, picking its own work:
//       mpForkAll([&] { for (int r; (r = MpForkNext()) < rows;) DoRow(r); });
//   Pieces issued one by one (processors from the highest down; the caller runs the last):
//       MpFork job;
//       for (int i = 0; i < job.size(); ++i) job.piece(Band, img, i);
//
// A job may take fewer processors than the pool has (MpForkProcsFor says how many a job of a
// given size repays); the others sleep on. Whoever of a job's processors comes first runs each
// call: once the caller's own call is done, it runs the calls of workers that have not yet
// woken, as their processors (MpForkMyId), so a worker the machine keeps waiting, or a job with
// little work in it, costs no more than the work. Calls must therefore not depend on the
// thread they run on (MpSync is still safe: no caller passes it before every call has started).
//
// A numbered error (ErrorJump), or any other exception, raised on a worker ends that worker's
// call only; it is raised again in the caller once every processor has finished. Before MpInit
// (and with one processor) every job runs in the caller alone.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

int MpForkNumProcs(); // processors in the pool
int MpForkJobProcs(); // processors of the running job (the pool's outside a job)
int MpForkMyId();     // the caller's processor in the running job (0 .. n-1), -1 outside a job
int MpForkNext();     // next number of the job's shared work counter (0, 1, 2 ... per job)
void MpSync();        // inside a job: waits until every processor of the job has arrived

// The least work worth a processor of its own: below it, waking one more costs more than
// sharing the work with it saves (a wake-up and the cold cache it works into against a pass
// over the bytes).
constexpr long kMpMinJobBytes = 64 * 1024;
// The processors a job of units of unitBytes each repays: at most one per unit and one per
// kMpMinJobBytes, at least one (unitBytes 0: the bytes unknown, one per unit).
int MpForkProcsFor(long units, long unitBytes);

// Prints the pool size on the console and prepares the splits of the frame's pixel count and
// of a quarter of it; box mode off. Called once at start-up after MpInit.
void MpForkInit(int framePixels);
// The calling processor's share of the running MpForkVar job: units [offset, offset+count).
void MpForkInfo(int* offset, int* count);

// Spans: rows of a crop rectangle handed out one at a time to the processors of a job.
// Corners may come in any order; x1, y1 are exclusive; the rectangle is clamped to the frame.
void MpSpanSetCrop(int x0, int y0, int x1, int y1);
void MpSpanGetCrop(int* x0, int* y0, int* x1, int* y1);
void MpSpanSetBox(int on);                   // off: the crop is the whole frame
int MpSpanNext();                            // 1 when the caller took a row, 0 when none is left
void MpSpanInfo(int* width, int* x, int* y); // crop width and the caller's current row
// The current frame size, read by the span functions (the framestore sets it at start-up).
void MpSetFrameSizeFunction(void (*frameSize)(int* width, int* height));

// A packed call: the routine that unpacks and runs it comes first.
struct MpPacked {
    void (*unpack)(MpPacked* self);
};

template <class F>
struct MpPackedCall : MpPacked {
    F f;
    explicit MpPackedCall(F fn) : MpPacked{&Run}, f(std::move(fn)) {}
    static void Run(MpPacked* self) { static_cast<MpPackedCall*>(self)->f(); }
};

// Each processor's call slot: the call it runs next (in its own storage or shared from
// processor 0's).
constexpr int MP_CALL_WORDS = 26;
struct MpCallSlot {
    MpPacked* call;
    alignas(alignof(std::max_align_t)) unsigned char packed[(MP_CALL_WORDS - 2) * sizeof(void*)];
};

// The scope of one job: opening it takes the pool; closing it runs whatever was issued and
// not yet run, then gives the pool back. A thread must not open a job inside its own.
struct MpForkTaken {}; // the pool already taken with mpForkTryTake

class MpFork {
public:
    // Opens a job of procs processors (at most the pool's).
    explicit MpFork(int procs = 1 << 30);
    // Opens a job on the pool the caller took with mpForkTryTake.
    explicit MpFork(MpForkTaken, int procs = 1 << 30);
    ~MpFork() noexcept(false);
    MpFork(const MpFork&) = delete;
    MpFork& operator=(const MpFork&) = delete;

    int size() const { return size_; }
    MpCallSlot* data(int i);
    void start(); // wakes the workers on their calls
    void stop();  // waits for every worker; raises again what a worker raised

    // Issues the next piece: f() or fn(args...), copied into the next processor's slot.
    template <class F>
    void piece(F f);
    template <class Fn, class A0, class... A>
    void piece(Fn fn, A0 a0, A... args) {
        piece([fn, a0, args...] { fn(a0, args...); });
    }
    // Runs f() on every processor of the job at once.
    template <class F>
    void everywhere(F f);

    int issued = 0;

private:
    template <class F>
    void put(int i, F&& f);
    int size_;
    int uncaught_;
    bool started_ = false, stopped_ = false;
};

template <class F>
void MpFork::put(int i, F&& f) {
    using Call = MpPackedCall<std::decay_t<F>>;
    static_assert(sizeof(Call) <= sizeof(MpCallSlot::packed),
                  "a packed call must fit its slot: pass larger arguments by pointer");
    static_assert(std::is_trivially_destructible_v<std::decay_t<F>>,
                  "a packed call is never destroyed: its arguments must not own anything");
    MpCallSlot* s = data(i);
    s->call = new (s->packed) Call(std::forward<F>(f));
}

template <class F>
void MpFork::piece(F f) {
    if (size_ >= 2 && issued < size_ && !started_) {
        int u = size_ - issued - 1;
        if (u != 0) {
            put(u, std::move(f));
        } else {
            start();
            f();
            stop();
        }
    } else {
        f();
    }
    ++issued;
}

template <class F>
void MpFork::everywhere(F f) {
    if (size_ >= 2) {
        put(0, f);
        for (int i = 1; i < size_; ++i)
            data(i)->call = data(0)->call;
        start();
        f();
        stop();
    } else {
        f();
    }
}

// Runs f() on every processor at once; each copy picks its work with MpForkMyId or MpForkNext.
template <class F>
int mpForkAll(F f) {
    MpFork job;
    job.everywhere(std::move(f));
    return 0;
}

// Runs f() on procs processors at once (at most the pool's).
template <class F>
int mpForkSome(int procs, F f) {
    MpFork job(procs);
    job.everywhere(std::move(f));
    return 0;
}

// Takes the pool for a job when no other thread holds it; false at once when one does.
bool mpForkTryTake();

// Runs f() on every processor at once when the pool is free; returns false without running f
// when another thread's job holds the pool (a task that must not wait for the pool then does
// its work itself).
template <class F>
bool mpForkAllIfFree(F f, int procs = 1 << 30) {
    if (!mpForkTryTake()) return false;
    MpFork job{MpForkTaken{}, procs};
    job.everywhere(std::move(f));
    return true;
}

// Chooses the split of total units for the job being opened (internal to MpForkVar).
void mpForkSplit(int total);

// Runs f(args...) on every processor at once; each learns its share of total with MpForkInfo.
// At most eight arguments, copied once and passed to every processor alike.
template <class F, class... A>
void MpForkVar(F f, int total, A... args) {
    static_assert(sizeof...(A) <= 8, "MpForkVar takes at most eight arguments");
    MpFork job;
    mpForkSplit(total);
    job.everywhere([f, args...] { f(args...); });
}
