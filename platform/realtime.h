// Processor binding, real-time priority and memory locking for the calling thread or process:
// what the workstation's real-time mode asks of the system. Each call returns 0 or the errno
// of the refusal; none of them is fatal.
#pragma once

// Processors this process may run on (its affinity mask when it started), at least 1.
int RtProcessorCount();

// Binds the calling thread to the index-th processor of that set; -1 lets it run anywhere in
// the set again. EINVAL for an index outside the set.
int RtBindThread(int index);

// Gives the calling thread a fixed, round-robin real-time priority (1 lowest .. 99); 0 puts it
// back in ordinary time sharing.
int RtSetThreadPriority(int priority);

// Keeps the process's memory resident, present and future pages as they are touched. Refused
// (ENOMEM) without trying when the locked-memory limit would make later allocations fail.
int RtLockMemory();
