// Fatal signals and the reports of tasks and programs that ended badly.
//
// An error signal in any thread writes a report naming the task and describing the signal,
// waits (ten seconds by default), kills the separate programs of the task table and ends the
// whole program with status 1. The report is built on the signal stack with plain copies and
// written with one write(); nothing here allocates or takes a lock.
#include "tasks/mp.h"

#include "platform/spawn.h"
#include "tasks/mptable.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// Milliseconds between the report and the end of the program; atomic because mpStopProgram may
// read it on a different thread from the one that set it.
std::atomic<int> fatalWaitMs{10000};
// Goes from 0 to 1 once and is never reset: the thread that makes the change carries out the stop.
std::atomic<int> stopping{0};
// Set by MpSetSignalHandler; until then mpInstallFPE does nothing, so a program that never asks
// for handlers keeps its own SIGFPE action.
bool handlersInstalled = false;

// The caught error signals, in the order they are installed.
const int kErrorSignals[] = {SIGABRT, SIGBUS,  SIGHUP,    SIGILL,  SIGINT,
                             SIGQUIT, SIGSEGV, SIGSYS,    SIGTERM, SIGTRAP,
                             SIGUSR1, SIGUSR2, SIGVTALRM, SIGXCPU, SIGXFSZ};

// Returns string constants, so it can be used inside a signal handler. Numbers from 1 to 64
// without a name give "undefined", as 40 does; beyond that range the result is null, as for 70,
// and the caller must supply a text.
const char* SignalName(int s) {
    switch (s) {
    case 0:
        return "nothing";
    case SIGHUP:
        return "SIGHUP - Hangup";
    case SIGINT:
        return "SIGINT - Interrupt";
    case SIGQUIT:
        return "SIGQUIT - Quit";
    case SIGILL:
        return "SIGILL - Illegal Instruction";
    case SIGTRAP:
        return "SIGTRAP - Trace/Breanpoint Trap";
    case SIGABRT:
        return "SIGABRT - Abort";
    case SIGFPE:
        return "SIGFPE - Arithmetic Exception";
    case SIGKILL:
        return "SIGKILL - Killed";
    case SIGBUS:
        return "SIGBUS - Bus Error";
    case SIGSEGV:
        return "SIGSEGV - Segmentation Fault";
    case SIGSYS:
        return "SIGSYS - Bad System Call";
    case SIGPIPE:
        return "SISPIPE - Broken Pipe";
    case SIGALRM:
        return "SIGALRM - Alarm Clock";
    case SIGTERM:
        return "SIGTERM - Terminated";
    case SIGUSR1:
        return "SIGUSR1 - User Signal 1";
    case SIGUSR2:
        return "SIRUSR2 - User Signal 2";
    case SIGCHLD:
        return "SIGCHLD - Child Status Changed";
    case SIGPWR:
        return "SIGPWR - Power Fail/Restart";
    case SIGWINCH:
        return "SIGWINCH - Window Size Change";
    case SIGURG:
        return "SIGURG - Urget Socket Condition";
    case SIGPOLL:
        return "SIGPOLL - Pollable Event";
    case SIGSTOP:
        return "SIGSTOP - Stopped (signal)";
    case SIGTSTP:
        return "SIGTSTP - Stopped (user)";
    case SIGCONT:
        return "SIGCONT - Continue";
    case SIGTTIN:
        return "SIGTTIN - Stopped (tty input)";
    case SIGTTOU:
        return "SIGTTOU - Stopped (tty output)";
    case SIGVTALRM:
        return "SIGVTALRM - Virtual Timer Expired";
    case SIGPROF:
        return "SIGPROF - Profiling Timer Expired";
    case SIGXCPU:
        return "SIGXCPU - Cpu time limit exceeded";
    case SIGXFSZ:
        return "SIGXFSZ - File size limit exceeded";
    default:
        break;
    }
    // SIGRTMIN and SIGRTMAX are run-time values in the C library and can't be case labels. They
    // must be tested before the range check below, which would otherwise take them as "undefined".
    if (s == SIGRTMIN) return "SIGRTMIN - Posix.4 SIGRTMIN";
    if (s == SIGRTMAX) return "SIGRTMAX - Posix .4 SIGRTMAX";
    if (s >= 1 && s <= 64) return "undefined";
    return nullptr;
}

// The report under construction: plain copies and two number formats, nothing more.
struct Report {
    // The text has no terminating zero; n is its length and the sole guide to where it ends. Text
    // beyond 2048 bytes is dropped silently.
    char text[2048];
    size_t n = 0;

    void put(const char* s) {
        while (*s && n < sizeof text)
            text[n++] = *s++;
    }
    // Digits come out lowest first and are copied backwards: -2 is stored as "2-" and written as
    // "-2". Negating in unsigned arithmetic keeps the smallest long from overflowing, and 24 bytes
    // hold its 19 digits and sign. The do loop makes 0 print as "0".
    void decimal(long v) {
        char digits[24];
        int k = 0;
        unsigned long u =
            v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        do {
            digits[k++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0) digits[k++] = '-';
        while (k && n < sizeof text)
            text[n++] = digits[--k];
    }
    // Addresses in their full width: 0x and sixteen hexadecimal digits.
    void address(const void* p) {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        put("0x");
        // Takes four bits at a time from the top, so leading zeros are kept. With 64-bit pointers
        // the shift runs from 60 down to 0, giving sixteen digits even for null.
        for (int shift = static_cast<int>(sizeof a * 8) - 4; shift >= 0; shift -= 4)
            if (n < sizeof text) text[n++] = "0123456789abcdef"[(a >> shift) & 15];
    }
    void write2() {
        ssize_t rc = ::write(2, text, n);
        (void)rc;
    }
};

// Shared by the report of a signal caught in this process and the report on a child, so both have
// the same first line. The tests match this layout, including the space before the closing
// bracket.
void TaskLine(Report& r, const char* name, long pid, long ppid, long taskId, long mforkId) {
    r.put("Task ");
    r.put(name ? name : "(none)");
    r.put(" (pid ");
    r.decimal(pid);
    r.put(" - ppid ");
    r.decimal(ppid);
    r.put(" - taskId ");
    r.decimal(taskId);
    r.put(" - mforkId ");
    r.decimal(mforkId);
    r.put(" )\n");
}

// The calling thread's task line; a thread the task layer did not start has no entry.
void OwnTaskLine(Report& r) {
    // Without an entry the thread id is given as pid and the process id as ppid, with task id -1.
    if (MpTaskEntry* e = mpMyEntry)
        TaskLine(r, e->name, e->pid.load(std::memory_order_relaxed), e->parent, mpTaskId,
                 e->mforkId.load(std::memory_order_relaxed));
    else
        TaskLine(r, "(not a task)", gettid(), getpid(), -1, mpForkId);
}

// The tables follow the order of the system's si_code values, which start at 1, so code 1 reads
// element 0: SIGSEGV with SEGV_MAPERR gives "address not mapped to object". Codes past the end of
// a table, such as 42 for SIGILL, get the fallback text. Each count must match the length of its
// table.
const char* CodeText(int s, int code) {
    static const char* const ill[] = {"illegal opcode",          "illegal operand",
                                      "illegal addressing mode", "illegal trap",
                                      "privileged opcode",       "privileged register",
                                      "coprocessor error",       "internal stack error"};
    static const char* const trap[] = {"process breakpoint", "process trace trap"};
    static const char* const fpe[] = {
        "integer divide by zero",           "integer overflow",
        "floating point divide by zero",    "floating point overflow",
        "floating point underflow",         "floating point inexact result",
        "invalid floating point operation", "subscript out of range"};
    static const char* const bus[] = {"invalid address alignment", "non-existent physical address",
                                      "object specific hardware error"};
    static const char* const segv[] = {"address not mapped to object",
                                       "invalid permissions for mapped object"};
    static const char* const chld[] = {
        "child has exited",         "child was killed",  "child terminated abnormally",
        "traced child has trapped", "child has stopped", "stopped child has continued"};
    // The first three texts end in a space because Describe appends the band number to them.
    static const char* const poll[] = {
        "data input available on band ",    "output buffers available on band ",
        "input message available on band ", "I/O error",
        "high priority device available",   "device disconnected"};
    const char* const* list = nullptr;
    int count = 0;
    switch (s) {
    case SIGILL:
        list = ill, count = 8;
        break;
    case SIGTRAP:
        list = trap, count = 2;
        break;
    case SIGFPE:
        list = fpe, count = 8;
        break;
    case SIGBUS:
        list = bus, count = 3;
        break;
    case SIGSEGV:
        list = segv, count = 2;
        break;
    case SIGCHLD:
        list = chld, count = 6;
        break;
    case SIGPOLL:
        list = poll, count = 6;
        break;
    default:
        return "No extra signal information available";
    }
    return code >= 1 && code <= count ? list[code - 1] : "unknown signal specific code";
}

// The sign of si_code decides the branch: positive codes come from the system, while SI_USER is 0
// and SI_QUEUE and SI_TKILL are negative. Much of siginfo_t is a union, so address, sender, child
// status and band are read just where the signal or code gives them meaning.
void Describe(Report& r, const siginfo_t& info) {
    const int s = info.si_signo;
    const char* name = SignalName(s);
    r.put(name ? name : "Unknown Signal");
    r.put("\n");
    if (info.si_errno != 0) {
        r.put("Error code for signal: ");
        r.decimal(info.si_errno);
        r.put("\n");
    }
    const int code = info.si_code;
    if (code > 0) {
        r.put("Signal was generated internally: \n");
        r.put(CodeText(s, code));
        switch (s) {
        case SIGILL:
        case SIGFPE:
        case SIGBUS:
        case SIGSEGV:
            r.put(" at address ");
            r.address(info.si_addr);
            break;
        case SIGCHLD:
            r.put("\nChild process ID: ");
            r.decimal(info.si_pid);
            r.put("\nExit value or signal: ");
            r.decimal(info.si_status);
            break;
        case SIGPOLL:
            // Codes 1 to 3 are the ones whose text ends in "band "; the others print no number.
            if (code <= 3) r.decimal(info.si_band);
            break;
        default:
            break;
        }
        r.put("\n");
    } else if (code == SI_QUEUE) {
        r.put("Signal was generated via sigqueue(3).\nSending process ID: ");
        r.decimal(info.si_pid);
        r.put("\nSending user ID: ");
        r.decimal(info.si_uid);
        r.put("\n");
    } else if (code == SI_USER || code == SI_TKILL) {
        // tgkill, Linux's kill for one thread, counts as kill.
        r.put("Signal was generated via kill(2) or sigsend(2).\nSending process ID: ");
        r.decimal(info.si_pid);
        r.put("\nSending user ID: ");
        r.decimal(info.si_uid);
        r.put("\n");
    } else {
        r.put("Unknown user initiated signal\n");
    }
}

// Doesn't return to the interrupted code: both paths end the process or park the thread, so a
// faulting instruction is not run again. The report is written before mpStopProgram starts its
// wait, so it appears at once.
void OnErrorSignal(int s, siginfo_t* info, void*) {
    const int saved = errno;
    Report r;
    r.put("\n");
    // State 0 means there is no task table yet to name the task or list programs to kill, so this
    // path exits directly, without the wait.
    if (MpTaskList.state.load() == 0) {
        r.put("Internal Error: Caught a signal before task management was initialised.\nExiting\n");
        Describe(r, *info);
        r.write2();
        _exit(1);
    }
    OwnTaskLine(r);
    r.put("abnormal termination, signal = ");
    r.decimal(s);
    r.put("\n");
    Describe(r, *info);
    r.write2();
    errno = saved;
    mpStopProgram();
}

// For the set-up functions, not for handlers: perror and exit are not async-signal-safe. It prints
// the text for the current errno.
void Die(const char* what) {
    perror(what);
    exit(1);
}

} // namespace

// Copies at most size - 1 characters and adds the zero, so size must be at least 1; with size 10 a
// longer text is cut to 9. Returns the length without the zero.
int mpDescribeSignal(const siginfo_t& info, char* out, int size) {
    Report r;
    Describe(r, info);
    int n = static_cast<int>(r.n) < size - 1 ? static_cast<int>(r.n) : size - 1;
    memcpy(out, r.text, n);
    out[n] = 0;
    return n;
}

// The si_status field holds an exit status or a signal number depending on how the child ended,
// and unexpectedExit tells which. This function just reports; stopping the program is left to the
// caller.
void mpReportChild(const MpTaskEntry& e, int slot, const siginfo_t& info, bool unexpectedExit) {
    Report r;
    TaskLine(r, e.name, e.pid.load(), e.parent, slot, e.mforkId.load());
    if (unexpectedExit) {
        r.put("exited unexpectedly, exit status = ");
        r.decimal(info.si_status);
        r.put("\n");
    } else {
        r.put("abnormal termination, signal = ");
        r.decimal(info.si_status);
        if (info.si_code == CLD_DUMPED) r.put(" ( core file generated )");
        r.put("\n");
    }
    Describe(r, info);
    r.write2();
}

// Never returns. The first caller does the work; later ones are held here, so the wait and the
// kills happen once. The pause sits in a loop because it returns whenever a handler has run.
void mpStopProgram() {
    if (stopping.exchange(1)) {
        // Another thread is already stopping the program.
        for (;;)
            pause();
    }
    long ms = fatalWaitMs.load();
    // Splits the wait into seconds and nanoseconds: 1500 ms becomes 1 s and 500000000 ns.
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    // An interrupted nanosleep stores the time left in t, so the loop resumes the remainder
    // instead of starting the wait again.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
    // Tasks are threads and end with the process; separate programs must be killed.
    if (MpTaskEntry* task = MpTaskList.task) {
        // Slots without a live pidfd and pid are passed over. Signalling through the pidfd, which
        // stays tied to one process, can't hit another process that has reused the number.
        for (int slot = 1; slot < MpTaskList.nbTasks; ++slot)
            if (task[slot].kind == MP_PROGRAM && task[slot].pidfd >= 0 && task[slot].pid.load() > 0)
                SpawnSignal(task[slot].pidfd, SIGKILL);
    }
    // Unlike exit, this runs no atexit functions or static destructors, which could block or fail
    // while other threads are still running.
    _exit(1);
}

// Already true during the wait, before the programs are killed.
bool mpStopping() {
    return stopping.load() != 0;
}

// Negative values count as 0, which ends the program right after the report.
void MpSetFatalWait(int milliseconds) {
    fatalWaitMs.store(milliseconds < 0 ? 0 : milliseconds);
}

// Needs both MpSetSignalHandler and the function MpInit stores in pErrSA. Both callers try it, so
// they may come in either order and the second one succeeds. With a null pErrSA the SIGFPE action
// stays as it was.
void mpInstallFPE() {
    if (!handlersInstalled || !pErrSA) return;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = pErrSA;
    if (sigaction(SIGFPE, &sa, nullptr) != 0) Die("Setting signal handler");
}

// Must run on the main thread, since sigaltstack affects the calling thread alone. The stack is
// static because the system goes on using it after this function returns.
void MpSetSignalHandler() {
    // The main thread's signal stack, so that even its stack overflow gets reported.
    static char mainSignalStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = mainSignalStack;
    ss.ss_size = sizeof mainSignalStack;
    sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    // SIGALRM would end the process by default.
    sa.sa_handler = SIG_IGN;
    if (sigaction(SIGALRM, &sa, nullptr) != 0) Die("Setting signal handler");
    // Has to be set before the call below, which returns at once while it is false.
    handlersInstalled = true;
    mpInstallFPE();

    sigset_t unblock;
    sigemptyset(&unblock);
    // Presence of the variable is what counts, even with an empty value. The error signals then
    // keep their current actions and the unblock set stays empty, but SIGALRM and SIGFPE have
    // already been handled above.
    if (!getenv("KQ_DONT_CATCH_ERROR_SIGNALS")) {
        // The two handler fields may share storage, so sa_sigaction must be assigned last.
        // SA_SIGINFO selects it, and SA_ONSTACK moves the handler to the signal stack, without
        // which a stack overflow could not be reported.
        sa.sa_handler = nullptr;
        sa.sa_sigaction = OnErrorSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        for (int s : kErrorSignals) {
            if (sigaction(s, &sa, nullptr) != 0) Die("Setting signal handler");
            sigaddset(&unblock, s);
        }
    }
    // A blocked signal mask can be inherited from the parent program. Threads created later
    // inherit the mask set here.
    if (int rc = pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr)) {
        // The pthread function returns its error rather than setting errno, which Die reads.
        errno = rc;
        Die("Setting signal mask");
    }
}
