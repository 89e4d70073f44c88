// The task table and the other state shared by the files of the task layer (not for callers).
#pragma once

#include "platform/threads.h"
#include "tasks/mp.h"
#include "tasks/mpfork.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <pthread.h>

// Kinds of task-table entries.
enum { MP_FREE = -1, MP_MAIN = 0, MP_WORKER = 1, MP_TASK = 2, MP_PROGRAM = 3 };
// Run states.
enum { MP_CREATED = 0, MP_RUNNING = 1, MP_STOPPING = 2 };

struct MpTaskEntry {
    const char* name = nullptr;
    std::atomic<int> pid{-1}; // thread id of a task, process id of a program
    int parent = -1;
    std::atomic<int> kind{
        MP_FREE}; // atomic, like pid and pidfd: the fatal stop reads them unlocked
    std::atomic<int> runState{MP_CREATED};
    int blocked = 0;
    MpTaskHandle* handle = nullptr;
    void (*entry)(void*) = nullptr;
    void* arg = nullptr;
    std::atomic<int> mforkId{-1};

    // How this entry is held on Linux.
    pthread_t thread{};
    bool joinable = false;            // a thread that has not been joined yet
    std::atomic<int> ended{0};        // the thread has left its entry function
    std::atomic<int> pidfd{-1};       // a separate program's pid descriptor
    std::atomic<uint32_t> suspend{0}; // 1 while the task is asked to stay suspended
    std::atomic<int> parked{0};       // 1 while the task sits in the suspend handler
};

struct MpTaskTable {
    std::atomic<int> state{0}; // 0 not built, 1 built, 2 being shut down
    std::mutex lock;
    std::condition_variable changed; // an entry was freed
    int nbTasks = 0;
    MpTaskEntry* task = nullptr;
    StackArea stacks;
};

extern MpTaskTable MpTaskList;

// The calling thread's slot, its entry (null for threads the task layer did not start) and
// its processor number.
extern thread_local int mpTaskId;
extern thread_local MpTaskEntry* mpMyEntry;
extern thread_local int mpForkId;

// Module state of the roles (mpinit.cpp).
extern int mpProcessors;
extern MpErrUnixFunction pErrUnix;
extern MpErrSAFunction pErrSA;

// Fills a free entry for a thread and starts it on its slot's stack; the caller holds the lock.
// Returns 0 or an errno (the entry is then free again).
int mpStartThread(int slot);
// Builds and frees the table (mptask.cpp).
void mpTaskTableBuild(int processors);
void mpTaskTableShutdown();
// Starts and stops the pool's workers (mpfork.cpp), called with the table built.
void mpPoolStart(int processors);
void mpPoolStop();
void mpEntry(void* slotNumber);
// Real-time requests through the replaceable system calls; a refusal is noted once on the
// console and returned (mpinit.cpp).
int mpSetPriority(int ndpri);
int mpBind(int processor);
// Stops the program after a fatal report: wait, kill the separate programs, exit 1 (mpsignal.cpp).
[[noreturn]] void mpStopProgram();
// Whether the program is being stopped: the ends that follow are its own doing.
bool mpStopping();
// Puts SIGFPE on the arithmetic-exception callback once the handlers are installed.
void mpInstallFPE();
// The description of a signal as the reports give it; returns its length (for tests).
int mpDescribeSignal(const siginfo_t& info, char* out, int size);
// Writes the report of a child that ended badly (mpsignal.cpp).
void mpReportChild(const MpTaskEntry& e, int slot, const siginfo_t& info, bool unexpectedExit);
