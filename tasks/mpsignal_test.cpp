// The fatal-signal report and the stop of the program.
#include "tasks/mp.h"
#include "tasks/mpfork.h"

#include "tasks/mptable.h"
#include "tasks/mptest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct Info {
    int signo, code;
    void* addr = nullptr;
    int err = 0, pid = 0, uid = 0, status = 0;
    long band = 0;
};

std::string Describe(const Info& i) {
    siginfo_t info{};
    info.si_signo = i.signo;
    info.si_code = i.code;
    info.si_errno = i.err;
    if (i.signo == SIGCHLD || i.code <= 0) {
        info.si_pid = i.pid;
        info.si_uid = i.uid;
        info.si_status = i.status;
    } else if (i.signo == SIGPOLL) {
        info.si_band = i.band;
    } else {
        info.si_addr = i.addr;
    }
    char text[2048];
    mpDescribeSignal(info, text, sizeof text);
    return text;
}

TEST(MpSignal, DescriptionsFollowTheSignalAndItsCode) {
    void* a = reinterpret_cast<void*>(uintptr_t{0x00007f12345678a0});
    struct Case {
        Info info;
        const char* text;
    } cases[] = {
        {{SIGSEGV, SEGV_MAPERR, a},
         "SIGSEGV - Segmentation Fault\nSignal was generated internally: \n"
         "address not mapped to object at address 0x00007f12345678a0\n"},
        {{SIGSEGV, SEGV_ACCERR},
         "SIGSEGV - Segmentation Fault\nSignal was generated internally: \n"
         "invalid permissions for mapped object at address 0x0000000000000000\n"},
        {{SIGFPE, FPE_FLTDIV, a},
         "SIGFPE - Arithmetic Exception\nSignal was generated internally: \n"
         "floating point divide by zero at address 0x00007f12345678a0\n"},
        {{SIGILL, 42, a},
         "SIGILL - Illegal Instruction\nSignal was generated internally: \n"
         "unknown signal specific code at address 0x00007f12345678a0\n"},
        {{SIGTRAP, TRAP_BRKPT},
         "SIGTRAP - Trace/Breanpoint Trap\nSignal was generated internally: \nprocess "
         "breakpoint\n"},
        {{SIGTERM, 3, nullptr, 5},
         "SIGTERM - Terminated\nError code for signal: 5\nSignal was generated internally: \n"
         "No extra signal information available\n"},
        {{SIGINT, -4}, "SIGINT - Interrupt\nUnknown user initiated signal\n"},
        {{70, 1},
         "Unknown Signal\nSignal was generated internally: \nNo extra signal information "
         "available\n"},
        {{40, -4}, "undefined\nUnknown user initiated signal\n"},
        {{SIGUSR2, SI_QUEUE, nullptr, 0, 321, 1000},
         "SIRUSR2 - User Signal 2\nSignal was generated via sigqueue(3).\n"
         "Sending process ID: 321\nSending user ID: 1000\n"},
        {{SIGHUP, SI_USER, nullptr, 0, -2, 0},
         "SIGHUP - Hangup\nSignal was generated via kill(2) or sigsend(2).\n"
         "Sending process ID: -2\nSending user ID: 0\n"},
        {{SIGCHLD, CLD_KILLED, nullptr, 0, 321, 0, 9},
         "SIGCHLD - Child Status Changed\nSignal was generated internally: \n"
         "child was killed\nChild process ID: 321\nExit value or signal: 9\n"},
        {{SIGPOLL, POLL_IN, nullptr, 0, 0, 0, 0, 17},
         "SIGPOLL - Pollable Event\nSignal was generated internally: \n"
         "data input available on band 17\n"},
        {{SIGPOLL, POLL_HUP},
         "SIGPOLL - Pollable Event\nSignal was generated internally: \ndevice disconnected\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.info), c.text);
}

// The death tests start the task layer in a child that re-runs this program.
class MpSignalDeath : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Writes to a page that was just given back: an address above 4 GB that nothing maps.
void Fault(void*) {
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    munmap(page, 4096);
    *(static_cast<volatile int*>(page) + 4) = 1;
}

// Runs fn as a named task under the fatal-signal handler, the report's wait shortened.
void RunTask(const char* name, void (*fn)(void*), int waitMs) {
    MpSetFatalWait(waitMs);
    MpSetSignalHandler();
    MpSession session(2);
    MpTaskHandle* h = MpAllocateTaskHandle();
    MpCreateTask(h, name, fn, nullptr);
    MpWaitTask(h);
}

// Starts a separate program that sleeps, under the handler, with no wait before the stop.
MpTaskHandle* StartSleeper() {
    MpSetFatalWait(0);
    MpSetSignalHandler();
    static MpSession* session = new MpSession(2);
    (void)session;
    MpTaskHandle* h = MpAllocateTaskHandle();
    static char sleep[] = "sleep", forever[] = "30";
    static char* argv[] = {sleep, forever, nullptr};
    MpCreateSlaveProc(h, "/bin/sleep", argv);
    return h;
}

TEST_F(MpSignalDeath, AFaultInATaskIsReportedAndStopsTheProgram) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EXIT(RunTask("Crasher", Fault, 300), testing::ExitedWithCode(1),
                "\nTask Crasher \\(pid [0-9]+ - ppid [0-9]+ - taskId 6 - mforkId -1 \\)\n"
                "abnormal termination, signal = 11\n"
                "SIGSEGV - Segmentation Fault\n"
                "Signal was generated internally: \n"
                "address not mapped to object at address 0x0000[1-9a-f][0-9a-f]{8}010\n");
    // The report's wait is kept before the program ends.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 300ms);
}

void FaultOnAWorker() {
    MpSetFatalWait(0);
    MpSetSignalHandler();
    MpSession session(3);
    mpForkAll([] {
        if (MpForkMyId() == 2) Fault(nullptr);
        // The caller stays in its own call: it would otherwise run the call of a worker slow to
        // wake itself, and the fault would be its own.
        if (MpForkMyId() == 0) pause();
    });
}

TEST_F(MpSignalDeath, AFaultOnAPoolWorkerNamesTheWorker) {
    EXPECT_EXIT(FaultOnAWorker(), testing::ExitedWithCode(1),
                "\nTask Mfork process \\(pid [0-9]+ - ppid [0-9]+ - taskId 2 - mforkId 2 \\)\n"
                "abnormal termination, signal = 11\nSIGSEGV - Segmentation Fault\n");
}

int Recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    return depth > 1000000 ? frame[0] : Recurse(depth + 1) + frame[0];
}

void Overflow(void*) {
    Recurse(0);
}

TEST_F(MpSignalDeath, AStackOverflowHitsTheRedZoneAndIsReported) {
    EXPECT_EXIT(RunTask("Deep", Overflow, 0), testing::ExitedWithCode(1),
                "Task Deep .*\nabnormal termination, signal = 11\nSIGSEGV - Segmentation Fault\n");
}

void TerminateMain() {
    MpSetFatalWait(0);
    MpSetSignalHandler();
    MpSession session(2);
    kill(getpid(), SIGTERM);
    std::this_thread::sleep_for(5s);
}

TEST_F(MpSignalDeath, ATerminationRequestNamesItsSender) {
    EXPECT_EXIT(TerminateMain(), testing::ExitedWithCode(1),
                "abnormal termination, signal = 15\nSIGTERM - Terminated\n"
                "Signal was generated via kill\\(2\\) or sigsend\\(2\\).\n"
                "Sending process ID: [0-9]+\nSending user ID: [0-9]+\n");
}

void SignalBeforeTheTable() {
    MpSetSignalHandler();
    raise(SIGUSR1);
    std::this_thread::sleep_for(5s);
}

TEST_F(MpSignalDeath, ASignalBeforeTheTableIsBuiltEndsAtOnce) {
    EXPECT_EXIT(SignalBeforeTheTable(), testing::ExitedWithCode(1),
                "\nInternal Error: Caught a signal before task management was initialised.\n"
                "Exiting\nSIGUSR1 - User Signal 1\n");
}

void LeftToTheSystem() {
    setenv("KQ_DONT_CATCH_ERROR_SIGNALS", "", 1);
    RunTask("Crasher", Fault, 0);
}

TEST_F(MpSignalDeath, ErrorSignalsCanBeLeftToTheSystem) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // Left to the system, the fault goes to the sanitizer's own handler, which reports it and
    // exits with a status instead of letting the signal end the program.
    GTEST_SKIP() << "the sanitizer keeps the faults to itself";
#endif
    EXPECT_EXIT(LeftToTheSystem(), testing::KilledBySignal(SIGSEGV), "");
}

void ProgramKilledFromOutside() {
    kill(MpQueryTaskPID(StartSleeper()), SIGKILL);
    std::this_thread::sleep_for(5s);
}

TEST_F(MpSignalDeath, AProgramKilledFromOutsideStopsTheProgram) {
    EXPECT_EXIT(ProgramKilledFromOutside(), testing::ExitedWithCode(1),
                "Task /bin/sleep \\(pid [0-9]+ - ppid [0-9]+ - taskId 6 - mforkId -1 \\)\n"
                "abnormal termination, signal = 9\n"
                "SIGCHLD - Child Status Changed\nSignal was generated internally: \n"
                "child was killed\nChild process ID: [0-9]+\nExit value or signal: 9\n");
}

// At the stop every separate program is killed; the program's pid is left in a file.
void CrashWithAProgram(const char* pidFile) {
    std::ofstream(pidFile) << MpQueryTaskPID(StartSleeper()) << "\n";
    raise(SIGSEGV);
}

TEST_F(MpSignalDeath, TheStopKillsTheSeparatePrograms) {
    // The death test's child runs this test again from the start: it finds the name here.
    if (!getenv("MPSIGNAL_PIDFILE")) {
        char name[] = "/tmp/mpsignal-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        setenv("MPSIGNAL_PIDFILE", name, 1);
    }
    const std::string path = getenv("MPSIGNAL_PIDFILE");
    EXPECT_EXIT(CrashWithAProgram(path.c_str()), testing::ExitedWithCode(1), "signal = 11");
    pid_t pid = 0;
    std::ifstream(path) >> pid;
    unlink(path.c_str());
    unsetenv("MPSIGNAL_PIDFILE");
    ASSERT_GT(pid, 0);
    // Gone, or a zombie waiting for its new parent: either way no longer sleeping.
    std::string stat;
    for (int i = 0; i < 500; ++i) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        if (!f || !std::getline(f, stat)) break;
        if (stat.find(") Z") != std::string::npos) break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(stat.empty() || stat.find(") Z") != std::string::npos) << pid << ": " << stat;
}

} // namespace
