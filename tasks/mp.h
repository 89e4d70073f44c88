// The task layer: processor roles and real-time mode, named worker tasks and separate programs,
// and the fatal-signal handler. The data-parallel processor pool is in mpfork.h.
//
// Tasks are threads of this process (a task's "pid" is its thread id); separate programs are
// child processes. The task table has one slot per processor in use plus five: slot 0 is the
// main thread, slots 1 .. processors-1 the pool's workers, the five highest slots named tasks
// and separate programs.
#pragma once

#include <atomic>

// ---- Processor roles and real-time mode ----

// The operating-system error callback: fatal 1 ends the program, 0 returns to the recovery
// point; format and arguments as printf. Must not return.
typedef void (*MpErrUnixFunction)(int fatal, const char* format, ...);
// The arithmetic-exception callback, installed as the SIGFPE handler.
typedef void (*MpErrSAFunction)(int signal);

// Sets the processor roles and scheduling, builds the task table and starts the pool.
// processors <= 0 means all. sharedArena must not be null. Called once by start-up, in the main
// thread, before any task exists.
void MpInit(void* sharedArena, int processors, MpErrUnixFunction errUnix, MpErrSAFunction errSA,
            int debug);
// Stops the pool and the named tasks and gives the processors back. The layer can be
// initialised again afterwards.
void MpUnInit();

// The count MpInit takes for the machine's (0: ask the system). Lets tests run a pool of a
// given size on any machine.
void MpSetSystemProcessors(int count);

int MpProcessors();        // processors in use (1 before MpInit)
int MpAudioProcessor();    // processor roles, as numbers 0 .. processors-1 (audio may be 3
int MpDiskReadProcessor(); // with three processors in use, outside the pool)
int MpRealTimeProcessor();
int MpClockProcessor();

// Real-time mode for the calling task: bound to the real-time processor at the highest
// priority. Calls pair; a second MpRestrict, or MpUnRestrict without one, does nothing.
void MpRestrict();
void MpUnRestrict();
int MpIsRestricted();

// Binds the calling task to a processor (MpDiskReadProcessor(), MpAudioProcessor()), or lets it
// run anywhere again. A refusal is noted once on the console and is not an error.
void MpRunOn(int processor);
void MpRunAnywhere();
// Gives the calling task a fixed non-degrading priority (30 highest .. 39), or with 0 puts it
// back in ordinary time sharing (a task started from a real-time one inherits its priority).
// Returns 0 or the errno of the refusal, which is noted once on the console.
int MpSetTaskPriority(int ndpri);

// The system requests behind the real-time mode; each returns 0 or an errno. Tests and tools
// that must not change the machine's scheduling replace them; null restores the real ones.
struct MpRealtimeOps {
    int (*bind)(int processor); // -1: anywhere
    int (*priority)(int ndpri); // non-degrading priority 30 (highest) .. 39; 0: ordinary
    int (*lockMemory)();        // keep the process resident
};
void MpSetRealtimeOps(const MpRealtimeOps* ops);
// Where the once-only console notes go (default: standard error).
void MpSetNoteFunction(void (*note)(const char* line));

// ---- Named tasks and separate programs ----

constexpr int UNUSED_TASK_ID = -1;
constexpr int MAIN_THREAD_ID = 0;

// The caller's hold on a task: tid is the task's slot while it exists, UNUSED_TASK_ID once it
// has ended and been cleaned up.
struct MpTaskHandle {
    std::atomic<int> tid{UNUSED_TASK_ID};
};

MpTaskHandle* MpAllocateTaskHandle();
void MpFreeTaskHandle(MpTaskHandle* handle); // the handle must be detached

// Starts entry(arg) as a named task. name must stay valid while the task lives. A full table
// starts nothing and leaves the handle detached. A null handle does nothing.
void MpCreateTask(MpTaskHandle* handle, const char* name, void (*entry)(void*), void* arg);
// Starts the program path with argv (null-terminated, argv[0] included) as a separate process.
void MpCreateSlaveProc(MpTaskHandle* handle, const char* path, char* const argv[]);
// Stops a named task and waits until it is gone. The task is asked to stop (MpTaskCheckStop
// then unwinds it) and a blocking call it is in is interrupted. A separate program is not
// signalled: this waits until it ends by itself.
void MpDestroyTask(MpTaskHandle* handle);
// Waits until the handle is detached. Returns 0.
int MpWaitTask(MpTaskHandle* handle);
bool MpIsTaskRunning(const MpTaskHandle* handle);
bool MpAmITask(const MpTaskHandle* handle);
// Suspend and resume a named task; requests do not accumulate.
void MpBlockTask(MpTaskHandle* handle);
void MpUnblockTask(MpTaskHandle* handle);
int MpIsTaskBlocked(MpTaskHandle* handle);
// The thread id of a task, the process id of a program; 0 once it has ended (or never started).
int MpQueryTaskPID(MpTaskHandle* handle);

// The calling thread's slot (0 main, -1 for threads the task layer did not start).
int MpMyTaskId();

// Thrown by MpTaskCheckStop when MpDestroyTask asked the calling task to stop; caught at the
// task's entry. Like ErrorJump it must not be swallowed on its way there.
struct MpTaskStop {};
bool MpTaskStopRequested();
void MpTaskCheckStop();

// ---- Fatal signals ----

// Installs the error-signal handler (report, stop of every task, exit status 1) and the
// arithmetic-exception callback. Called once, at the very start, in the main thread.
// KQ_DONT_CATCH_ERROR_SIGNALS (any value) leaves the error signals to the system.
void MpSetSignalHandler();
// How long a fatal report waits before the program is stopped (ten seconds by default, so the
// operator can read it and other tasks can finish writing).
void MpSetFatalWait(int milliseconds);
