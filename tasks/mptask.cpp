// Named worker tasks and separate programs: the task table, starting, stopping, suspending and
// reaping them.
//
// A named task is a thread on a guard-paged stack of its own. It is stopped by request: its run
// state becomes "being stopped", a signal interrupts the blocking call it may be in, and the
// task unwinds at its next MpTaskCheckStop (or by a numbered error). A separate program is a
// child process held by a pid descriptor. One reaper thread joins ended tasks, reaps ended
// programs (only those the table knows, so other children keep their exit status), frees
// their slots and detaches their handles.
#include "tasks/mp.h"

#include "base/error.h"
#include "platform/futex.h"
#include "platform/spawn.h"
#include "tasks/mptable.h"

#include <cassert>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

MpTaskTable MpTaskList;
thread_local int mpTaskId = -1;
thread_local MpTaskEntry* mpMyEntry = nullptr;
thread_local int mpForkId = -1;

namespace {

constexpr size_t kStackSize = 8u << 20;

int wakeFd = -1; // the reaper's wake-up
std::thread reaper;
std::atomic<bool> reaperStop{false};

void WakeReaper(int fd) {
    uint64_t one = 1;
    ssize_t rc = write(fd, &one, sizeof one);
    (void)rc;
}

void ClearEntry(MpTaskEntry& e) {
    e.name = nullptr;
    e.pid.store(-1);
    e.parent = -1;
    e.kind = MP_FREE;
    e.runState.store(MP_CREATED);
    e.blocked = 0;
    e.handle = nullptr;
    e.entry = nullptr;
    e.arg = nullptr;
    e.mforkId.store(-1);
    e.joinable = false;
    e.ended.store(0);
    e.pidfd = -1;
    e.suspend.store(0);
    e.parked.store(0);
}

// Frees an entry whose task or program has ended; the caller holds the lock.
void FreeEntry(int slot) {
    MpTaskEntry& e = MpTaskList.task[slot];
    if (e.handle) e.handle->tid.store(UNUSED_TASK_ID);
    if (e.kind == MP_WORKER || e.kind == MP_TASK) StackAreaRelease(MpTaskList.stacks, slot);
    ClearEntry(e);
    MpTaskList.changed.notify_all();
}

// The suspend handshake: the task parks here until it is resumed.
void OnSuspend(int) {
    int saved = errno;
    if (MpTaskEntry* e = mpMyEntry) {
        e->parked.store(1);
        while (e->suspend.load() != 0)
            FutexWait(&e->suspend, 1);
        e->parked.store(0);
    }
    errno = saved;
}

// The stop request's signal only has to interrupt a blocking call.
void OnWake(int) {}

void InstallTaskSignals() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnSuspend;
    sa.sa_flags = SA_RESTART | SA_ONSTACK;
    sigaction(ThreadSuspendSignal(), &sa, nullptr);
    sa.sa_handler = OnWake;
    sa.sa_flags = SA_ONSTACK; // no SA_RESTART: a blocked read returns EINTR
    sigaction(ThreadWakeSignal(), &sa, nullptr);
}

// Holds the table lock with the suspend signal blocked: a task must never be parked while it
// holds the lock, or whoever would resume it could not take it.
class TableLock {
public:
    TableLock() {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, ThreadSuspendSignal());
        pthread_sigmask(SIG_BLOCK, &s, &old_);
        lock_ = std::unique_lock<std::mutex>(MpTaskList.lock);
    }
    ~TableLock() { release(); }
    void release() {
        if (lock_.owns_lock()) lock_.unlock();
        if (!restored_) pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        restored_ = true;
    }
    std::unique_lock<std::mutex>& lock() { return lock_; }

private:
    sigset_t old_;
    std::unique_lock<std::mutex> lock_;
    bool restored_ = false;
};

// First code of every task and pool worker.
void* StartRoutine(void* p) {
    const int slot = static_cast<int>(reinterpret_cast<intptr_t>(p));
    MpTaskEntry* e = &MpTaskList.task[slot];
    const int fd = wakeFd;
    // The thread may come with a signal stack of the run-time's own (AddressSanitizer gives
    // each thread one and unmaps whatever is installed when the thread ends): it is put back
    // before the thread ends, so that our stack area keeps its pages for the slot's next task.
    stack_t runtimeSignalStack{};
    runtimeSignalStack.ss_flags = SS_DISABLE;
    ThreadSetSignalStack(StackAreaSignalStack(MpTaskList.stacks, slot),
                         MpTaskList.stacks.signalStackSize, &runtimeSignalStack);
    e->pid.store(ThreadId());
    e->pid.notify_all();

    void (*entry)(void*);
    void* arg;
    bool run;
    {
        TableLock guard;
        entry = e->entry;
        arg = e->arg;
        run = e->runState.load() != MP_STOPPING;
        if (run) e->runState.store(MP_RUNNING);
        mpTaskId = slot;
        mpMyEntry = e;
        mpForkId = e->mforkId.load();
    }
    // The thread inherited its creator's mask, taken while the creator held the table lock.
    sigset_t ours;
    sigemptyset(&ours);
    sigaddset(&ours, ThreadSuspendSignal());
    sigaddset(&ours, ThreadWakeSignal());
    pthread_sigmask(SIG_UNBLOCK, &ours, nullptr);
    if (run) {
        try {
            entry(arg);
        } catch (const ErrorJump&) {
            // A numbered error ends the task; the error functions have reported it.
        } catch (const MpTaskStop&) {
        }
    }
    {
        TableLock guard;
        e->ended.store(1);
    }
    // No signal of ours is handled from here on: the table no longer sends any to this task.
    ThreadRestoreSignalStack(runtimeSignalStack);
    WakeReaper(fd);
    return nullptr;
}

// Joins ended tasks and reaps ended programs; the caller holds the lock. Returns true when the
// program must stop.
bool ReapLocked() {
    bool stop = false;
    if (mpStopping()) return false; // the program is going: leave the table as it is
    for (int slot = 1; slot < MpTaskList.nbTasks; ++slot) {
        MpTaskEntry& e = MpTaskList.task[slot];
        if ((e.kind == MP_WORKER || e.kind == MP_TASK) && e.ended.load()) {
            if (e.joinable) pthread_join(e.thread, nullptr);
            FreeEntry(slot);
        } else if (e.kind == MP_PROGRAM && e.pidfd >= 0) {
            siginfo_t info;
            const int reaped = SpawnReap(e.pidfd, &info);
            if (reaped == 0 || (reaped < 0 && errno != ECHILD)) continue;
            if (reaped < 0 || mpStopping()) {
                // Someone else reaped it (children ignored by SIGCHLD's disposition): its end
                // is known, its status is not. Or the fatal stop killed it.
            } else if (info.si_code == CLD_EXITED) {
                if (e.mforkId.load() >= 0 && e.runState.load() != MP_STOPPING) {
                    mpReportChild(e, slot, info, true);
                    stop = true;
                }
            } else if (!(e.runState.load() == MP_STOPPING && info.si_status == SIGKILL)) {
                mpReportChild(e, slot, info, false);
                stop = true;
            }
            close(e.pidfd);
            FreeEntry(slot);
        }
    }
    return stop;
}

void ReaperLoop() {
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({wakeFd, POLLIN, 0});
        {
            TableLock guard;
            if (ReapLocked()) mpStopProgram(); // with the lock held: nothing changes after it
            for (int slot = 1; slot < MpTaskList.nbTasks; ++slot) {
                const MpTaskEntry& e = MpTaskList.task[slot];
                if (e.kind == MP_PROGRAM && e.pidfd >= 0) fds.push_back({e.pidfd, POLLIN, 0});
            }
        }
        if (reaperStop.load()) return;
        // While the program is being stopped the ended programs stay as they are.
        while (mpStopping())
            pause();
        if (poll(fds.data(), fds.size(), -1) > 0 && (fds[0].revents & POLLIN)) {
            uint64_t n;
            ssize_t rc = read(wakeFd, &n, sizeof n);
            (void)rc;
        }
    }
}

void SendWake(MpTaskEntry& e) {
    if (e.joinable && !e.ended.load()) pthread_kill(e.thread, ThreadWakeSignal());
}

// Asks a task to stop; the caller holds the lock.
void RequestStop(MpTaskEntry& e) {
    e.runState.store(MP_STOPPING);
    if (e.blocked) {
        e.blocked = 0;
        e.suspend.store(0);
        FutexWake(&e.suspend);
    }
    SendWake(e);
}

MpTaskEntry& Entry(int taskId) {
    assert((taskId > 0) && (taskId < MpTaskList.nbTasks));
    return MpTaskList.task[taskId];
}

// The entry a handle is attached to, or null; the caller holds the lock.
MpTaskEntry* Attached(const MpTaskHandle* handle) {
    if (!handle) return nullptr;
    const int slot = handle->tid.load();
    return slot == UNUSED_TASK_ID ? nullptr : &Entry(slot);
}

// Reserves the highest free slot for a new task or program; the caller holds the lock.
int ReserveSlot() {
    if (MpTaskList.state.load() != 1) return -1;
    for (int slot = MpTaskList.nbTasks - 1; slot > 0; --slot)
        if (MpTaskList.task[slot].kind == MP_FREE) return slot;
    return -1;
}

} // namespace

// ---- The table ----

void mpTaskTableBuild(int processors) {
    assert(MpTaskList.state.load() == 0 && "the task layer is initialised once");
    TableLock guard;
    const int nb = processors + 5;
    MpTaskEntry* entries = new (std::nothrow) MpTaskEntry[nb];
    if (!entries) {
        if (pErrUnix) pErrUnix(1, "Cannot allocate memory buffer");
        return;
    }
    StackArea area;
    if (int rc = StackAreaCreate(&area, nb, kStackSize)) {
        delete[] entries;
        errno = rc;
        if (pErrUnix) pErrUnix(1, "Setting stacks red zone");
        return;
    }
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    MpTaskList.nbTasks = nb;
    MpTaskList.task = entries;
    MpTaskList.stacks = area;
    MpTaskEntry& main = entries[MAIN_THREAD_ID];
    main.name = "Main thread";
    main.pid.store(ThreadId());
    main.parent = getppid();
    main.kind = MP_MAIN;
    main.runState.store(MP_RUNNING);
    mpTaskId = MAIN_THREAD_ID;
    mpMyEntry = &main;
    mpForkId = -1;
    InstallTaskSignals();
    reaperStop.store(false);
    reaper = std::thread(ReaperLoop);
    MpTaskList.state.store(1);
}

void mpTaskTableShutdown() {
    if (MpTaskList.state.load() != 1) return;
    MpTaskList.state.store(2);
    mpPoolStop();

    auto guard = std::make_unique<TableLock>();
    assert(ThreadId() == MpTaskList.task[MAIN_THREAD_ID].pid);
    auto tasksLeft = [] {
        for (int slot = 1; slot < MpTaskList.nbTasks; ++slot)
            if (MpTaskList.task[slot].kind == MP_TASK) return true;
        return false;
    };
    for (int slot = 1; slot < MpTaskList.nbTasks; ++slot)
        if (MpTaskList.task[slot].kind == MP_TASK) RequestStop(MpTaskList.task[slot]);
    // Tasks honour the request at their next check; give them a moment, then go on without
    // the ones that do not (they end with the program).
    for (int round = 0; round < 100 && tasksLeft(); ++round) {
        MpTaskList.changed.wait_for(guard->lock(), std::chrono::milliseconds(20));
        for (int slot = 1; slot < MpTaskList.nbTasks; ++slot)
            if (MpTaskList.task[slot].kind == MP_TASK) SendWake(MpTaskList.task[slot]);
    }
    const bool lingering = tasksLeft();
    reaperStop.store(true);
    WakeReaper(wakeFd);
    guard.reset();
    reaper.join();
    guard = std::make_unique<TableLock>();

    // Separate programs are left running (their owners end them); only our hold goes.
    for (int slot = 1; slot < MpTaskList.nbTasks; ++slot) {
        MpTaskEntry& e = MpTaskList.task[slot];
        if (e.kind == MP_PROGRAM && e.pidfd >= 0) close(e.pidfd);
        if (e.handle && e.kind != MP_TASK) e.handle->tid.store(UNUSED_TASK_ID);
    }
    if (!lingering) {
        // A task that never checked for its stop still runs on its stack and uses its entry.
        if (StackAreaDestroy(&MpTaskList.stacks) != 0 && pErrUnix)
            pErrUnix(1, "Unsetting stacks red zone");
        delete[] MpTaskList.task;
        close(wakeFd);
    }
    wakeFd = -1;
    MpTaskList.task = nullptr;
    MpTaskList.nbTasks = 0;
    MpTaskList.stacks = StackArea{};
    mpMyEntry = nullptr;
    MpTaskList.changed.notify_all();
    MpTaskList.state.store(0);
}

int mpStartThread(int slot) {
    MpTaskEntry& e = MpTaskList.task[slot];
    e.pid.store(0);
    e.ended.store(0);
    e.runState.store(MP_CREATED);
    int rc =
        ThreadStart(&e.thread, StartRoutine, reinterpret_cast<void*>(static_cast<intptr_t>(slot)),
                    StackAreaStack(MpTaskList.stacks, slot), MpTaskList.stacks.stackSize);
    if (rc != 0) {
        ClearEntry(e);
        return rc;
    }
    e.joinable = true;
    e.pid.wait(0); // the new thread reports its id before it takes the lock
    return 0;
}

// ---- Handles ----

MpTaskHandle* MpAllocateTaskHandle() {
    MpTaskHandle* handle = new (std::nothrow) MpTaskHandle;
    assert(handle != NULL);
    return handle;
}

void MpFreeTaskHandle(MpTaskHandle* handle) {
    if (!handle) return;
    assert(handle->tid == UNUSED_TASK_ID);
    delete handle;
}

// ---- Starting ----

void MpCreateTask(MpTaskHandle* handle, const char* name, void (*entry)(void*), void* arg) {
    if (!handle) return;
    assert(handle->tid == UNUSED_TASK_ID);
    TableLock guard;
    int slot = ReserveSlot();
    if (slot < 0) return; // a full table is not an error: the handle stays detached
    MpTaskEntry& e = MpTaskList.task[slot];
    e.name = name;
    e.parent = ThreadId();
    e.kind = MP_TASK;
    e.blocked = 0;
    e.handle = handle;
    e.entry = entry;
    e.arg = arg;
    e.mforkId.store(-1);
    handle->tid.store(slot);
    if (int rc = mpStartThread(slot)) {
        handle->tid.store(UNUSED_TASK_ID);
        guard.release();
        errno = rc;
        if (pErrUnix) pErrUnix(1, "Starting task %s", name);
    }
}

void MpCreateSlaveProc(MpTaskHandle* handle, const char* path, char* const argv[]) {
    if (!handle) return;
    assert(handle->tid == UNUSED_TASK_ID);
    TableLock guard;
    int slot = ReserveSlot();
    if (slot < 0) return;
    MpTaskEntry& e = MpTaskList.task[slot];
    pid_t pid;
    int pidfd;
    if (int rc = SpawnProgram(path, argv, &pid, &pidfd)) {
        guard.release();
        errno = rc;
        if (pErrUnix) pErrUnix(1, "Starting task %s", path);
        return;
    }
    e.name = path;
    e.parent = ThreadId();
    e.kind = MP_PROGRAM;
    e.blocked = 0;
    e.handle = handle;
    e.mforkId.store(-1);
    e.runState.store(MP_CREATED); // a program never runs the start routine
    e.pid.store(pid);
    e.pidfd = pidfd;
    handle->tid.store(slot);
    WakeReaper(wakeFd); // so that it watches the new program
}

// ---- Stopping and waiting ----

void MpDestroyTask(MpTaskHandle* handle) {
    if (!handle) return;
    TableLock guard;
    const int slot = handle->tid.load();
    if (slot == UNUSED_TASK_ID) return;
    MpTaskEntry& e = Entry(slot);
    if (e.kind == MP_TASK) {
        // Even a task that has not started yet is asked: it then never runs its entry. A task
        // in the middle of a job unwinds through the job's scope, which completes the job.
        RequestStop(e);
        if (slot == mpTaskId) {
            guard.release();
            throw MpTaskStop{};
        }
    }
    // The stop signal may have come just before the task entered its blocking call: repeat it
    // until the task is gone. A separate program is waited for until it ends by itself.
    while (handle->tid.load() == slot) {
        MpTaskList.changed.wait_for(guard.lock(), std::chrono::milliseconds(20));
        if (handle->tid.load() == slot && e.kind == MP_TASK) SendWake(e);
    }
}

int MpWaitTask(MpTaskHandle* handle) {
    if (!handle) return 0;
    TableLock guard;
    MpTaskList.changed.wait(guard.lock(),
                            [handle] { return handle->tid.load() == UNUSED_TASK_ID; });
    return 0;
}

bool MpIsTaskRunning(const MpTaskHandle* handle) {
    return handle && handle->tid.load() != UNUSED_TASK_ID;
}

bool MpAmITask(const MpTaskHandle* handle) {
    if (!handle) return false;
    int tid = handle->tid.load();
    return tid > 0 && tid < MpTaskList.nbTasks && tid == mpTaskId;
}

int MpMyTaskId() {
    return mpTaskId;
}

bool MpTaskStopRequested() {
    MpTaskEntry* e = mpMyEntry;
    return e && e->kind == MP_TASK && e->runState.load(std::memory_order_relaxed) == MP_STOPPING;
}

void MpTaskCheckStop() {
    if (MpTaskStopRequested()) throw MpTaskStop{};
}

// ---- Suspend and resume ----

void MpBlockTask(MpTaskHandle* handle) {
    TableLock guard;
    MpTaskEntry* attached = Attached(handle);
    if (!attached || attached->blocked) return;
    MpTaskEntry& e = *attached;
    const int slot = handle->tid.load();
    if (e.kind == MP_PROGRAM) {
        int rc = SpawnSignal(e.pidfd, SIGSTOP);
        if (rc != 0 && rc != ESRCH && pErrUnix) {
            errno = rc;
            pErrUnix(1, "Cannot block parallel sproc");
        }
        e.blocked = 1;
        return;
    }
    e.blocked = 1;
    e.suspend.store(1);
    const pid_t pid = e.pid.load();
    if (slot == mpTaskId) {
        guard.release();
        pthread_kill(pthread_self(), ThreadSuspendSignal()); // parks here until resumed
        return;
    }
    pthread_kill(e.thread, ThreadSuspendSignal());
    guard.release();
    // The handshake: return once the task sits in its suspend handler (or has ended).
    for (int i = 0; i < 10000; ++i) {
        if (e.parked.load() || !e.suspend.load() || e.ended.load() || e.pid.load() != pid) break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void MpUnblockTask(MpTaskHandle* handle) {
    TableLock guard;
    MpTaskEntry* attached = Attached(handle);
    if (!attached || !attached->blocked) return;
    MpTaskEntry& e = *attached;
    e.blocked = 0;
    if (e.kind == MP_PROGRAM) {
        int rc = SpawnSignal(e.pidfd, SIGCONT);
        if (rc != 0 && rc != ESRCH && pErrUnix) {
            errno = rc;
            pErrUnix(1, "Cannot unblock parallel sproc");
        }
        return;
    }
    e.suspend.store(0);
    FutexWake(&e.suspend);
}

int MpIsTaskBlocked(MpTaskHandle* handle) {
    TableLock guard;
    MpTaskEntry* e = Attached(handle);
    return e ? e->blocked : 0;
}

int MpQueryTaskPID(MpTaskHandle* handle) {
    TableLock guard;
    // A task may end and give its slot back before its creator asks (a worker with nothing to
    // do): it has no thread any more, and neither has a handle never started.
    const int id = handle ? handle->tid.load() : UNUSED_TASK_ID;
    return id == UNUSED_TASK_ID ? 0 : Entry(id).pid.load();
}
