// Threads on guard-paged stacks of our own.
#include "platform/threads.h"

#include <cerrno>
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Lays out the thread stacks in one mapping, so that the address of block i is plain arithmetic on
// base and blockSize. StackAreaCreate fixes the sizes, the two address functions repeat the same
// layout, and ThreadStart runs a thread on the result. Threads must have ended before
// StackAreaDestroy unmaps their stacks.
size_t PageSize() {
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
size_t RoundUp(size_t n, size_t p) {
    // With 4096-byte pages, 5000 becomes 9095 / 4096 * 4096 = 8192, and 8192 stays as it is.
    return (n + p - 1) / p * p;
}
} // namespace

int StackAreaCreate(StackArea* area, int count, size_t stackSize) {
    const size_t p = PageSize();
    StackArea a;
    a.count = count;
    a.stackSize = RoundUp(stackSize, p);
    a.signalStackSize = RoundUp(64 * 1024, p);
    // With 4096-byte pages and 256 KiB stacks a block is 4096 + 65536 + 4096 + 262144 = 335872
    // bytes.
    a.blockSize = p + a.signalStackSize + p + a.stackSize;
    a.length = a.blockSize * static_cast<size_t>(count) + p;
    void* m = mmap(nullptr, a.length, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (m == MAP_FAILED) return errno;
    a.base = static_cast<char*>(m);
    for (int i = 0; i < count; ++i) {
        char* block = a.base + a.blockSize * i;
        if (mprotect(block, p, PROT_NONE) != 0 ||
            mprotect(block + p + a.signalStackSize, p, PROT_NONE) != 0) {
            int e = errno;
            munmap(a.base, a.length);
            return e;
        }
    }
    // Each stack has the next block's first red page above it; the last one needs this extra page.
    if (mprotect(a.base + a.length - p, p, PROT_NONE) != 0) {
        int e = errno;
        munmap(a.base, a.length);
        return e;
    }
    *area = a;
    return 0;
}

int StackAreaDestroy(StackArea* area) {
    if (!area->base) return 0;
    int rc = 0;
    if (mprotect(area->base, area->length, PROT_READ | PROT_WRITE) != 0) rc = errno;
    if (munmap(area->base, area->length) != 0 && rc == 0) rc = errno;
    *area = StackArea{};
    return rc;
}

char* StackAreaStack(const StackArea& area, int i) {
    return area.base + area.blockSize * i + PageSize() + area.signalStackSize + PageSize();
}

char* StackAreaSignalStack(const StackArea& area, int i) {
    return area.base + area.blockSize * i + PageSize();
}

void StackAreaRelease(const StackArea& area, int i) {
    // Only for a block whose thread has ended: the pages read as zeros afterwards, though the
    // mapping and its red zones stay.
    madvise(StackAreaSignalStack(area, i), area.signalStackSize, MADV_DONTNEED);
    madvise(StackAreaStack(area, i), area.stackSize, MADV_DONTNEED);
}

int ThreadStart(pthread_t* thread, void* (*fn)(void*), void* arg, char* stack, size_t size) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) return rc;
    rc = pthread_attr_setstack(&attr, stack, size);
    if (rc == 0) rc = pthread_create(thread, &attr, fn, arg);
    pthread_attr_destroy(&attr);
    return rc;
}

int ThreadSetSignalStack(char* stack, size_t size, stack_t* previous) {
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = size;
    ss.ss_flags = 0;
    return sigaltstack(&ss, previous) == 0 ? 0 : errno;
}

int ThreadRestoreSignalStack(const stack_t& previous) {
    stack_t ss = previous;
    // A stack the thread found disabled is given back disabled; the flag a query reports for
    // a stack in place (SS_ONSTACK) is not one sigaltstack accepts.
    ss.ss_flags &= SS_DISABLE;
    return sigaltstack(&ss, nullptr) == 0 ? 0 : errno;
}

pid_t ThreadId() {
    return gettid();
}

int ThreadSuspendSignal() {
    // SIGRTMIN is settled at run time by the C library, so these are functions and not constants.
    return SIGRTMIN + 6;
}
int ThreadWakeSignal() {
    return SIGRTMIN + 7;
}
