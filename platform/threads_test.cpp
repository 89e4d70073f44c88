// Guard-paged thread stacks, real-time requests and spawned programs.
#include "platform/realtime.h"
#include "platform/spawn.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether the byte at p can be read (mincore-free probe through a pipe write).
bool Readable(const void* p) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // The kernel copies the byte, so an unreadable address makes write fail with EFAULT instead of
    // raising a fault in the test.
    bool ok = write(fds[1], p, 1) == 1;
    close(fds[0]);
    close(fds[1]);
    return ok;
}

TEST(StackArea, EveryStackSitsBetweenRedZones) {
    StackArea area;
    ASSERT_EQ(StackAreaCreate(&area, 3, 256 * 1024), 0);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < 3; ++i) {
        char* stack = StackAreaStack(area, i);
        char* sig = StackAreaSignalStack(area, i);
        EXPECT_TRUE(Readable(stack));
        // The last byte of the stack, and below the first one past it: together they pin down the
        // upper edge.
        EXPECT_TRUE(Readable(stack + area.stackSize - 1));
        EXPECT_TRUE(Readable(sig));
        EXPECT_FALSE(Readable(stack - 1)) << "no red zone below stack " << i;
        // For block 0 this is the area's very first page; for later blocks it is also the red page
        // above the stack before.
        EXPECT_FALSE(Readable(sig - 1)) << "no red zone below signal stack " << i;
        // For i = 2 this hits the one extra page at the end of the area.
        EXPECT_FALSE(Readable(stack + area.stackSize)) << "no red zone above stack " << i;
        EXPECT_GE(area.stackSize, 256 * 1024u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % page, 0u);
    }
    EXPECT_EQ(StackAreaDestroy(&area), 0);
    // A destroyed area is reset, so a second StackAreaDestroy would find no base and return 0.
    EXPECT_EQ(area.base, nullptr);
}

void* RunOnStack(void* p) {
    // The address of a local variable shows which stack the thread is running on.
    int local = 0;
    *static_cast<uintptr_t*>(p) = reinterpret_cast<uintptr_t>(&local);
    return nullptr;
}

TEST(StackArea, ThreadsRunOnTheirBlock) {
    StackArea area;
    ASSERT_EQ(StackAreaCreate(&area, 2, 4 << 20), 0);
    uintptr_t where = 0;
    pthread_t t;
    // Block 1 rather than block 0, so that a wrong block size shows up as an address outside the
    // expected range.
    ASSERT_EQ(ThreadStart(&t, RunOnStack, &where, StackAreaStack(area, 1), area.stackSize), 0);
    // The join also makes the value written by the thread visible here.
    pthread_join(t, nullptr);
    const auto low = reinterpret_cast<uintptr_t>(StackAreaStack(area, 1));
    EXPECT_GE(where, low);
    EXPECT_LT(where, low + area.stackSize);
    StackAreaDestroy(&area);
}

// Installs block 0's signal stack, then gives back the one the thread came with.
struct SignalStackUse {
    // The three states are what sigaltstack reports on entry, what the installation says it
    // replaced, and what is in place at the end.
    StackArea* area;
    stack_t found{}, replaced{}, after{};
};

void* UseSignalStack(void* p) {
    auto* u = static_cast<SignalStackUse*>(p);
    // A null first argument only queries and changes nothing.
    sigaltstack(nullptr, &u->found);
    ThreadSetSignalStack(StackAreaSignalStack(*u->area, 0), u->area->signalStackSize, &u->replaced);
    ThreadRestoreSignalStack(u->replaced);
    sigaltstack(nullptr, &u->after);
    return nullptr;
}

TEST(StackArea, AThreadLeavesItsSignalStackAsItFoundIt) {
    // The run-time may free whatever signal stack is installed when a thread ends (the address
    // sanitizer unmaps it): the area's must not be the one left in place.
    StackArea area;
    ASSERT_EQ(StackAreaCreate(&area, 2, 256 * 1024), 0);
    SignalStackUse use{&area};
    pthread_t t;
    // The thread runs on block 1 but borrows block 0's signal stack, so the two uses do not
    // overlap.
    ASSERT_EQ(ThreadStart(&t, UseSignalStack, &use, StackAreaStack(area, 1), area.stackSize), 0);
    pthread_join(t, nullptr);
    EXPECT_EQ(use.replaced.ss_sp, use.found.ss_sp);
    EXPECT_EQ(use.after.ss_sp, use.found.ss_sp);
    // Only SS_DISABLE is compared, as it is the only flag that the restore passes on.
    EXPECT_EQ(use.after.ss_flags & SS_DISABLE, use.found.ss_flags & SS_DISABLE);
    // The area must still be mapped after the thread has ended; had the run-time freed the signal
    // stack, the probe would fail.
    EXPECT_TRUE(Readable(StackAreaSignalStack(area, 0)));
    EXPECT_EQ(StackAreaDestroy(&area), 0);
}

TEST(Realtime, BindingStaysInsideTheProcessorsGiven) {
    ASSERT_GE(RtProcessorCount(), 1);
    // Processors count from 0, so the count itself is the first number out of range.
    EXPECT_EQ(RtBindThread(RtProcessorCount()), EINVAL);
    cpu_set_t before;
    sched_getaffinity(0, sizeof before, &before);
    ASSERT_EQ(RtBindThread(0), 0);
    cpu_set_t one;
    sched_getaffinity(0, sizeof one, &one);
    EXPECT_EQ(CPU_COUNT(&one), 1);
    // -1 undoes the binding: the set of processors must equal the one saved before it, not merely
    // hold more than one.
    ASSERT_EQ(RtBindThread(-1), 0);
    cpu_set_t after;
    sched_getaffinity(0, sizeof after, &after);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(Spawn, ProgramsRunFromAnArgumentVectorAndAreReapedByTheirDescriptor) {
    // With sh -c the argument after the script becomes $0, so the exit status 5 proves that the
    // vector arrived in order.
    char sh[] = "sh", c[] = "-c", script[] = "exit $0", arg[] = "5";
    char* argv[] = {sh, c, script, arg, nullptr};
    pid_t pid;
    int fd;
    ASSERT_EQ(SpawnProgram("/bin/sh", argv, &pid, &fd), 0);
    siginfo_t info;
    int rc;
    while ((rc = SpawnReap(fd, &info)) == 0)
        usleep(1000);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(info.si_code, CLD_EXITED);
    EXPECT_EQ(info.si_status, 5);
    EXPECT_EQ(info.si_pid, pid);
    close(fd);

    char sleep[] = "sleep", ten[] = "10";
    char* sleepArgv[] = {sleep, ten, nullptr};
    ASSERT_EQ(SpawnProgram("/bin/sleep", sleepArgv, &pid, &fd), 0);
    // The sleep lasts far longer than this check, so the child is still running and 0 is expected.
    EXPECT_EQ(SpawnReap(fd, &info), 0);
    EXPECT_EQ(SpawnSignal(fd, SIGKILL), 0);
    while ((rc = SpawnReap(fd, &info)) == 0)
        usleep(1000);
    EXPECT_EQ(info.si_code, CLD_KILLED);
    // For a killed child si_status holds the signal number, not an exit code.
    EXPECT_EQ(info.si_status, SIGKILL);
    close(fd);

    char missing[] = "missing";
    char* missingArgv[] = {missing, nullptr};
    // The failed start must come back from SpawnProgram itself, not later as the exit status of a
    // child.
    EXPECT_EQ(SpawnProgram("/nonexistent/missing", missingArgv, &pid, &fd), ENOENT);
}

} // namespace
