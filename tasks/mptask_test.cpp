// Named tasks and separate programs: the table's limit, handles, stopping, suspending, reaping.
#include "tasks/mp.h"

#include "base/error.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Runs until asked to stop, counting its rounds.
struct Looper {
    std::atomic<int> rounds{0};
    std::atomic<bool> quit{false};
    std::atomic<bool> amITask{false};
    MpTaskHandle* self = nullptr;
};

void Loop(void* p) {
    auto* l = static_cast<Looper*>(p);
    if (l->self) l->amITask = MpAmITask(l->self);
    while (!l->quit) {
        MpTaskCheckStop();
        l->rounds++;
        std::this_thread::sleep_for(1ms);
    }
}

template <class Pred>
bool Eventually(Pred pred, std::chrono::milliseconds limit = 5000ms) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(MpTask, TheTableHoldsFiveTasksAndHandlesDetachWhenTasksEnd) {
    MpSession session(2);
    Looper loops[6];
    MpTaskHandle* h[6];
    for (int i = 0; i < 6; ++i) {
        h[i] = MpAllocateTaskHandle();
        loops[i].self = h[i];
        MpCreateTask(h[i], "Looper", Loop, &loops[i]);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(MpIsTaskRunning(h[i])) << i;
    // The sixth finds no free slot: nothing starts.
    EXPECT_FALSE(MpIsTaskRunning(h[5]));
    EXPECT_EQ(h[5]->tid.load(), UNUSED_TASK_ID);
    EXPECT_EQ(MpQueryTaskPID(h[5]), 0); // no thread to name, as for no handle at all
    EXPECT_EQ(MpQueryTaskPID(nullptr), 0);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(loops[5].rounds.load(), 0);
    // Slots are the highest ones, from the top down.
    EXPECT_EQ(h[0]->tid.load(), 2 + 5 - 1);
    EXPECT_EQ(h[4]->tid.load(), 2);

    ASSERT_TRUE(Eventually([&] { return loops[0].rounds > 0; }));
    EXPECT_TRUE(loops[0].amITask.load());
    EXPECT_FALSE(MpAmITask(h[0]));

    // A task whose entry returns ends quietly; MpWaitTask returns once it is reaped.
    loops[0].quit = true;
    EXPECT_EQ(MpWaitTask(h[0]), 0);
    EXPECT_EQ(h[0]->tid.load(), UNUSED_TASK_ID);
    EXPECT_EQ(MpQueryTaskPID(h[0]), 0); // asked after the task ended and gave its slot back
    // Its slot is free again.
    MpCreateTask(h[5], "Looper", Loop, &loops[5]);
    EXPECT_TRUE(MpIsTaskRunning(h[5]));

    for (int i = 1; i < 6; ++i) {
        MpDestroyTask(h[i]);
        EXPECT_EQ(h[i]->tid.load(), UNUSED_TASK_ID);
    }
    // Destroying a task that has ended returns at once.
    MpDestroyTask(h[0]);
    for (MpTaskHandle* handle : h)
        MpFreeTaskHandle(handle);
}

// Blocks in read() on a pipe it owns; its guard closes the pipe when the task unwinds.
struct Reader {
    int fds[2];
    std::atomic<bool> reading{false}, closed{false};
    std::atomic<int> interrupted{0};
    std::atomic<pid_t> tid{0};
};

struct ClosesOnUnwind {
    Reader* r;
    ~ClosesOnUnwind() {
        close(r->fds[0]);
        r->closed = true;
    }
};

void ReadForever(void* p) {
    auto* r = static_cast<Reader*>(p);
    ClosesOnUnwind guard{r};
    r->tid = static_cast<pid_t>(syscall(SYS_gettid));
    char c;
    for (;;) {
        MpTaskCheckStop();
        r->reading = true;
        ssize_t n = read(r->fds[0], &c, 1);
        if (n < 0 && errno == EINTR) r->interrupted++;
    }
}

TEST(MpTask, DestroyStopsATaskBlockedInAReadAndReleasesWhatItHeld) {
    MpSession session(2);
    signal(SIGPIPE, SIG_IGN);
    Reader r;
    ASSERT_EQ(pipe(r.fds), 0);
    MpTaskHandle* h = MpAllocateTaskHandle();
    MpCreateTask(h, "Reader", ReadForever, &r);
    ASSERT_TRUE(Eventually([&] { return r.reading.load(); }));
    EXPECT_EQ(MpQueryTaskPID(h), r.tid.load());
    std::this_thread::sleep_for(10ms); // well inside read() by now
    auto t0 = std::chrono::steady_clock::now();
    MpDestroyTask(h);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_EQ(h->tid.load(), UNUSED_TASK_ID);
    EXPECT_GE(r.interrupted.load(), 1);
    EXPECT_TRUE(r.closed.load());
    // The read end is gone: the pipe has no reader any more.
    EXPECT_EQ(write(r.fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(r.fds[1]);
    MpFreeTaskHandle(h);

    // The slot and its stack serve the next task.
    Looper l;
    MpTaskHandle* again = MpAllocateTaskHandle();
    MpCreateTask(again, "Looper", Loop, &l);
    ASSERT_TRUE(Eventually([&] { return l.rounds > 0; }));
    MpDestroyTask(again);
    MpFreeTaskHandle(again);
}

TEST(MpTask, DestroyRightAfterCreateDoesNotHang) {
    MpSession session(2);
    for (int i = 0; i < 20; ++i) {
        Looper l;
        MpTaskHandle* h = MpAllocateTaskHandle();
        MpCreateTask(h, "Looper", Loop, &l);
        MpDestroyTask(h);
        EXPECT_EQ(h->tid.load(), UNUSED_TASK_ID);
        MpFreeTaskHandle(h);
    }
}

TEST(MpTask, BlockAndUnblockDoNotAccumulate) {
    MpSession session(2);
    Looper l;
    MpTaskHandle* h = MpAllocateTaskHandle();
    MpCreateTask(h, "Looper", Loop, &l);
    ASSERT_TRUE(Eventually([&] { return l.rounds > 0; }));

    MpBlockTask(h);
    EXPECT_EQ(MpIsTaskBlocked(h), 1);
    int held = l.rounds;
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(l.rounds - held, 1); // at most the round it was in
    MpBlockTask(h);
    MpUnblockTask(h);
    EXPECT_EQ(MpIsTaskBlocked(h), 0);
    held = l.rounds;
    EXPECT_TRUE(Eventually([&] { return l.rounds > held + 5; }));

    // A suspended task can still be stopped.
    MpBlockTask(h);
    MpDestroyTask(h);
    EXPECT_EQ(h->tid.load(), UNUSED_TASK_ID);
    MpFreeTaskHandle(h);
    EXPECT_EQ(MpIsTaskBlocked(nullptr), 0);
}

void RaiseError(void* p) {
    static_cast<std::atomic<int>*>(p)->store(1);
    throw ErrorJump{12};
}

void RunAJob(void* p) {
    auto* sum = static_cast<std::atomic<int>*>(p);
    for (;;) {
        mpForkAll([&] {
            (*sum)++;
            MpTaskCheckStop();
        });
    }
}

TEST(MpTask, ANumberedErrorEndsATaskQuietlyAndAStopUnwindsThroughAJob) {
    MpSession session(3);
    std::atomic<int> ran{0};
    MpTaskHandle* h = MpAllocateTaskHandle();
    testing::internal::CaptureStderr();
    MpCreateTask(h, "Raiser", RaiseError, &ran);
    MpWaitTask(h);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ran.load(), 1);

    // A task stopped while it runs jobs leaves the pool free.
    std::atomic<int> sum{0};
    MpCreateTask(h, "Jobs", RunAJob, &sum);
    ASSERT_TRUE(Eventually([&] { return sum > 30; }));
    MpDestroyTask(h);
    std::atomic<int> after{0};
    mpForkAll([&] { after++; });
    EXPECT_EQ(after.load(), 3);
    MpFreeTaskHandle(h);
}

TEST(MpTask, SeparateProgramsAreReapedAndOtherChildrenKeepTheirStatus) {
    MpSession session(2);
    MpTaskHandle* prog = MpAllocateTaskHandle();
    char sh[] = "sh", c[] = "-c", script[] = "sleep 0.2; exit 3";
    char* argv[] = {sh, c, script, nullptr};
    testing::internal::CaptureStderr();
    MpCreateSlaveProc(prog, "/bin/sh", argv);
    ASSERT_TRUE(MpIsTaskRunning(prog));
    EXPECT_GT(MpQueryTaskPID(prog), 0);
    // A command the program runs itself, while the reaper is watching: its status is its own.
    int status = system("exit 7");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    MpDestroyTask(prog); // waits for the program's own end
    EXPECT_EQ(prog->tid.load(), UNUSED_TASK_ID);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    MpFreeTaskHandle(prog);
}

TEST(MpTask, AProgramThatCannotStartIsAnError) {
    static std::string text;
    struct Raise {
        static void ErrUnix(int fatal, const char* format, ...) {
            va_list ap;
            va_start(ap, format);
            char line[200];
            vsnprintf(line, sizeof line, format, ap);
            va_end(ap);
            text = line;
            throw ErrorJump{fatal};
        }
    };
    static int arena;
    MpSetSystemProcessors(2);
    FakeRealtime::Install();
    MpInit(&arena, 2, Raise::ErrUnix, nullptr, 0);
    MpTaskHandle* h = MpAllocateTaskHandle();
    char name[] = "nothing-here";
    char* argv[] = {name, nullptr};
    EXPECT_THROW(MpCreateSlaveProc(h, "/nonexistent/nothing-here", argv), ErrorJump);
    EXPECT_EQ(text, "Starting task /nonexistent/nothing-here");
    EXPECT_EQ(h->tid.load(), UNUSED_TASK_ID);
    MpFreeTaskHandle(h);
    MpUnInit();
}

TEST(MpTask, ShutdownStopsTheTasksStillRunning) {
    Looper l;
    MpTaskHandle* h = MpAllocateTaskHandle();
    {
        MpSession session(2);
        MpCreateTask(h, "Looper", Loop, &l);
        ASSERT_TRUE(Eventually([&] { return l.rounds > 0; }));
    }
    EXPECT_EQ(h->tid.load(), UNUSED_TASK_ID);
    int held = l.rounds;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(l.rounds.load(), held);
    MpFreeTaskHandle(h);
}

} // namespace
