// Threads on stacks of our own: one memory area cut into per-thread blocks, each with an
// inaccessible red zone below its stack and a small alternate signal stack, so that a stack
// overflow faults at once and the fault can still be reported.
#pragma once

#include <csignal>
#include <cstddef>
#include <pthread.h>
#include <sys/types.h>

// The area: count blocks, each [red page][signal stack][red page][stack], and one red page at
// the end. Block i serves thread slot i.
struct StackArea {
    char* base = nullptr;
    size_t length = 0;
    size_t blockSize = 0;
    size_t stackSize = 0;
    size_t signalStackSize = 0;
    int count = 0;
};

// Maps the area and protects its red zones. Returns 0 or the errno of the failing call.
int StackAreaCreate(StackArea* area, int count, size_t stackSize);
// Unprotects and unmaps the area.
int StackAreaDestroy(StackArea* area);
// Lowest address and size of block i's stack, and of its signal stack.
char* StackAreaStack(const StackArea& area, int i);
char* StackAreaSignalStack(const StackArea& area, int i);
// Gives the pages of block i's stacks back to the system (their contents are lost).
void StackAreaRelease(const StackArea& area, int i);

// Starts fn(arg) on a new joinable thread running on the given stack. Returns 0 or an errno.
int ThreadStart(pthread_t* thread, void* (*fn)(void*), void* arg, char* stack, size_t size);

// Installs the given alternate signal stack for the calling thread (0 or errno). The one it
// replaces goes to *previous when given; a thread must put it back with
// ThreadRestoreSignalStack before it ends, because the run-time (a sanitizer's, say) may free
// whatever stack is installed when its thread ends, and ours belongs to the stack area.
int ThreadSetSignalStack(char* stack, size_t size, stack_t* previous = nullptr);
int ThreadRestoreSignalStack(const stack_t& previous);

// The calling thread's kernel id.
pid_t ThreadId();

// Signals the task layer uses between its own threads. They are taken from the real-time range
// so that they never collide with the signals the program reports as errors.
int ThreadSuspendSignal(); // parks the receiving thread until it is resumed
int ThreadWakeSignal();    // only interrupts a blocking call of the receiving thread
