// IO threads as named tasks, and the loops of the four ring threads.
#include "video/enginethread.h"

#include "tasks/mp.h"
#include "video/enginereport.h"

#include <unistd.h>

// Runs one worker per object and moves spans between rings and handlers. start gives Entry to the
// task layer; Entry runs the subclass's entryPoint and publishes the outcome when that returns or
// throws. The loops act on a ring's answer: 0 brings a span for the handler, 1 means wait and ask
// again, 2 means the ring has ended, and anything else is an error. A converting loop that ends
// normally marks its other rings, so the end travels to the threads beyond them. shutdown uses the
// same marks to free a waiting worker before it joins it.
IOThread::IOThread() : finishLock_(new_simple_lock(0)) {}

IOThread::~IOThread() {
    shutdown();
    del_simple_lock(finishLock_);
}

void IOThread::shutdown() {
    if (!task_) return;
    // The marks must come before the join, since a worker asleep on a ring may need them to run
    // on. A finished worker's rings are left as they are.
    if (status_.load() == RUNNING) markRingsEnded();
    MpDestroyTask(task_); // asks the worker to stop, interrupts its wait and joins it
    MpFreeTaskHandle(task_);
    task_ = nullptr;
}

void IOThread::Entry(void* self) {
    auto* t = static_cast<IOThread*>(self);
    t->pid_ = static_cast<int>(gettid());
    // The destructor runs on a normal return and when an exception unwinds, so waitFinish is
    // released either way. The result stays -1 unless entryPoint returned. The exit status is
    // stored before FINISHED, and FINISHED before the release, so whoever sees the end also reads
    // the final status.
    struct Finish {
        IOThread* t;
        int result = -1;
        ~Finish() {
            t->exitStatus_ = result;
            t->status_ = FINISHED;
            release_simple_lock(t->finishLock_);
        }
    } finish{t};
    // Takes a priority set before start and honours an early stop request before entryPoint
    // touches a ring.
    t->loopTurn();
    finish.result = t->entryPoint();
}

int IOThread::start() {
    creatorPid_ = static_cast<int>(gettid());
    // Set before the task exists: the worker may run at once, and loopTurn does nothing unless it
    // sees RUNNING. Set later, it could also overwrite the worker's FINISHED.
    status_ = RUNNING;
    task_ = MpAllocateTaskHandle();
    if (task_) MpCreateTask(task_, "Impact Video IO Thread", Entry, this);
    // An unused task id alone does not prove a failed start, because a quick worker may already be
    // done; its status is then FINISHED. Going back to CREATED lets waitFinish return at once.
    if (!task_ || (task_->tid.load() == UNUSED_TASK_ID && status_.load() == RUNNING)) {
        if (task_) MpFreeTaskHandle(task_);
        task_ = nullptr;
        status_ = CREATED;
        return -1;
    }
    int pid = MpQueryTaskPID(task_);
    if (pid > 0) pid_ = pid;
    return 0;
}

int IOThread::waitFinish() {
    if (status_.load() != RUNNING) return 0;
    aquire_simple_lock(finishLock_);
    release_simple_lock(finishLock_); // for the next one who asks
    return 0;
}

int IOThread::queryExitStatus() {
    return exitStatus_.load();
}

void IOThread::setPriority(int ndpri, const char* what) {
    // The text goes in before the atomic number, so the worker that takes the number finds its
    // text.
    priorityWhat_ = what;
    wantPriority_ = ndpri;
}

void IOThread::loopTurn() {
    if (status_.load() != RUNNING) return; // a loop run by its owner in the owner's thread
    MpTaskCheckStop();
    // Taking the request leaves -1 behind, so each one is applied once: after 30 is taken, the
    // next turn reads -1 and skips the call. 0 is a real request, hence the test for >= 0.
    int want = wantPriority_.exchange(-1);
    if (want >= 0 && MpSetTaskPriority(want) != 0)
        IMPACT_WARNING("schedctl failed%s", priorityWhat_);
}

// ---- Ring threads ----

namespace {
// A numbered error raised inside a handler ends the worker; on its way out the handler's stream
// fails and the ring is marked, so that nobody waits for frames that will not come.
int ReadyOrFail(RingIOHandler* h, Ring* ring, RingQueryResultStruct* r) {
    try {
        return h->ready(ring, r);
    } catch (...) {
        h->failed(ring);
        ring->no_new_data();
        throw;
    }
}

// A query's answer that no loop expects: -1 is the ring's refusal, anything else nonsense.
template <class... A>
int QueryProblem(int q, const char* format, A... args) {
    if (q == -1)
        IMPACT_PROBLEM("RING_ERROR");
    else
        IMPACT_PROBLEM(format, args...);
    return -1;
}
} // namespace

void RingIOThread::markRingsEnded() {
    ring_->no_new_data();
}

// Each final class stops its worker here, while its own members and its markRingsEnded still
// exist; in ~IOThread the virtual call would reach the empty base version.
RingInputThread::~RingInputThread() {
    shutdown();
}
RingOutputThread::~RingOutputThread() {
    shutdown();
}
RingToRingIOThread::~RingToRingIOThread() {
    shutdown();
}
RingToRingsIOThread::~RingToRingsIOThread() {
    shutdown();
}

int RingIOThread::loop(int (Ring::*query)(RingQueryResultStruct*), int (Ring::*wait)(),
                       const char* badValue) {
    RingQueryResultStruct r;
    for (;;) {
        loopTurn();
        const int q = (ring_->*query)(&r);
        if (q == 0) {
            if (ReadyOrFail(handler_, ring_, &r) == -1) {
                ring_->no_new_data();
                return 0;
            }
        } else if (q == 1) {
            (ring_->*wait)();
        } else if (q == 2) {
            handler_->no_new_data(ring_);
            return 0;
        } else {
            return QueryProblem(q, "%s", badValue);
        }
    }
}

int RingInputThread::entryPoint() {
    return loop(&Ring::query_free, &Ring::wait_free, "ring->query_free() bad return value");
}

int RingOutputThread::entryPoint() {
    return loop(&Ring::query_valid, &Ring::wait_valid, "ring->query_valid() bad return value");
}

void RingToRingIOThread::markRingsEnded() {
    in_->no_new_data();
    out_->no_new_data();
}

int RingToRingIOThread::entryPoint() {
    RingQueryResultStruct r1, r2;
    for (;;) {
        loopTurn();
        int q = in_->query_valid(&r1);
        if (q == 0) {
            int q2 = out_->query_free(&r2);
            if (q2 == 0) {
                if (handler_->ready(in_, &r1, out_, &r2) == -1) {
                    // The handler asked for the end itself, so it gets no no_new_data call here,
                    // unlike in RingToRingsIOThread.
                    in_->no_new_data();
                    out_->no_new_data();
                    return 0;
                }
            } else if (q2 == 1) {
                // Nothing was consumed yet, so the next turn simply asks for the input span again.
                out_->wait_free();
            } else if (q2 == 2) {
                handler_->no_new_data();
                in_->no_new_data();
                return 0;
            } else {
                return QueryProblem(q2, "ring2->query_free() bad return value");
            }
        } else if (q == 1) {
            in_->wait_valid();
        } else if (q == 2) {
            handler_->no_new_data();
            out_->no_new_data();
            return 0;
        } else {
            return QueryProblem(q, "ring1->query_valid() bad return value");
        }
    }
}

RingToRingsIOThread::RingToRingsIOThread(Ring* in, Ring** outs, int nOutputRings,
                                         RingToRingsIOHandler* handler)
    : in_(in), outs_(outs, outs + (nOutputRings > 0 ? nOutputRings : 0)), handler_(handler),
      outResults_(outs_.size()) {}

void RingToRingsIOThread::all_rings_no_new_data(Ring* skip) {
    if (in_ != skip) in_->no_new_data();
    for (Ring* r : outs_)
        if (r != skip) r->no_new_data();
}

void RingToRingsIOThread::markRingsEnded() {
    all_rings_no_new_data(nullptr);
}

int RingToRingsIOThread::entryPoint() {
    const int n = static_cast<int>(outs_.size());
    for (;;) {
        loopTurn();
        int q = in_->query_valid(&inResult_);
        if (q == 0) {
            // The handler needs room in every output at once. With three outputs and one full,
            // counted ends at 2: the loop waits on the full one, then asks all three again,
            // because a refused query gave no span to use.
            int counted = 0;
            for (int j = 0; j < n; ++j) {
                int qj = outs_[j]->query_free(&outResults_[j]);
                if (qj == 0) {
                    ++counted;
                } else if (qj == 1) {
                    outs_[j]->wait_free();
                } else if (qj == 2) {
                    handler_->no_new_data();
                    all_rings_no_new_data(outs_[j]);
                    return 0;
                } else {
                    return QueryProblem(qj, "rout[%d]->query_free() bad return value", j);
                }
            }
            if (counted != n) continue;
            if (handler_->ready(in_, &inResult_, outs_.data(), outResults_.data(), n) == -1) {
                handler_->no_new_data();
                all_rings_no_new_data(nullptr);
                return 0;
            }
        } else if (q == 1) {
            in_->wait_valid();
        } else if (q == 2) {
            handler_->no_new_data();
            all_rings_no_new_data(in_);
            return 0;
        } else {
            return QueryProblem(q, "rin->query_valid() bad return value");
        }
    }
}
