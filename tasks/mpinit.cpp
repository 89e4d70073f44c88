// Processor roles and real-time mode.
//
// The workstation gives processors fixed jobs: one for the clock, one for real-time playback
// and recording, one for disk reads during playback, one for audio. On Linux the roles become
// processor numbers that tasks bind themselves to (affinity); the non-degrading priorities
// become round-robin real-time priorities (30, the highest, is 10; 39 is 1); memory residency
// is mlockall. Closing a processor to other programs, moving the clock interrupts and gang
// scheduling have no unprivileged Linux equivalent and are left out. Every request is tried;
// a refusal is noted once on the console and the program goes on without it.
#include "tasks/mp.h"

#include "platform/realtime.h"
#include "tasks/mptable.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int mpProcessors = 1;
MpErrUnixFunction pErrUnix = nullptr;
MpErrSAFunction pErrSA = nullptr;

namespace {

int audioProcessor = 0, diskReadProcessor = 0, realTimeProcessor = 0, clockProcessor = 0;
std::atomic<int> realTime{0};
std::atomic<int> systemProcessors{0};

int SystemBind(int processor) {
    return RtBindThread(processor);
}
int SystemPriority(int ndpri) {
    return RtSetThreadPriority(ndpri > 0 ? 40 - ndpri : 0);
}
int SystemLockMemory() {
    return RtLockMemory();
}
int NoBind(int) {
    return 0;
}
int NoPriority(int) {
    return 0;
}
int NoLockMemory() {
    return 0;
}

const MpRealtimeOps systemOps{SystemBind, SystemPriority, SystemLockMemory};
const MpRealtimeOps noOps{NoBind, NoPriority, NoLockMemory};
std::atomic<const MpRealtimeOps*> ops{nullptr};

void DefaultNote(const char* line) {
    ssize_t rc = write(2, line, strlen(line));
    (void)rc;
}
std::atomic<void (*)(const char*)> noteFunction{DefaultNote};

// ZINTH_NO_REALTIME (any value) keeps the machine's scheduling untouched, for test runs.
const MpRealtimeOps& Ops() {
    const MpRealtimeOps* o = ops.load();
    if (o) return *o;
    if (getenv("ZINTH_NO_REALTIME")) return noOps;
    return systemOps;
}

// One note per kind of request, however often it is refused.
std::atomic<int> noted[3];

int Note(int which, const char* what, int error) {
    if (error != 0 && !noted[which].exchange(1)) {
        char line[200];
        snprintf(line, sizeof line, "REALTIME   : %s refused (%s), going on without it\n", what,
                 strerror(error));
        noteFunction.load()(line);
    }
    return error;
}

} // namespace

int mpSetPriority(int ndpri) {
    return Note(0, "real-time priority", Ops().priority(ndpri));
}
int mpBind(int processor) {
    return Note(1, "processor binding", Ops().bind(processor));
}
static int LockMemory() {
    return Note(2, "memory lock", Ops().lockMemory());
}

void MpSetRealtimeOps(const MpRealtimeOps* o) {
    ops.store(o);
    for (auto& n : noted)
        n.store(0);
}

void MpSetNoteFunction(void (*note)(const char*)) {
    noteFunction.store(note ? note : DefaultNote);
}

void MpInit(void* sharedArena, int processors, MpErrUnixFunction errUnix, MpErrSAFunction errSA,
            int /*debug*/) {
    int n = systemProcessors.load() > 0 ? systemProcessors.load() : RtProcessorCount();
    if (processors > 0 && processors < n) n = processors;
    mpProcessors = n;
    assert(sharedArena != NULL);
    pErrUnix = errUnix;
    pErrSA = errSA;

    if (n == 1) {
        audioProcessor = diskReadProcessor = realTimeProcessor = clockProcessor = 0;
    } else if (n == 2) {
        audioProcessor = diskReadProcessor = clockProcessor = 0;
        realTimeProcessor = 1;
        mpSetPriority(39);
    } else {
        audioProcessor = 3;
        diskReadProcessor = 1;
        realTimeProcessor = 2;
        clockProcessor = 0;
        mpSetPriority(n == 3 ? 39 : 30);
    }
    LockMemory();
    mpTaskTableBuild(n);
    mpPoolStart(n);
    mpInstallFPE();
}

void MpUnInit() {
    mpTaskTableShutdown();
    if (mpProcessors >= 2) {
        Ops().bind(-1);
        Ops().priority(39);
    }
    realTime.store(0);
    mpProcessors = 1;
}

void MpSetSystemProcessors(int count) {
    systemProcessors.store(count);
}

int MpProcessors() {
    return mpProcessors;
}
int MpAudioProcessor() {
    return audioProcessor;
}
int MpDiskReadProcessor() {
    return diskReadProcessor;
}
int MpRealTimeProcessor() {
    return realTimeProcessor;
}
int MpClockProcessor() {
    return clockProcessor;
}
int MpIsRestricted() {
    return realTime.load();
}

void MpRestrict() {
    if (realTime.load() || mpProcessors == 1) return;
    realTime.store(1);
    mpBind(realTimeProcessor);
    mpSetPriority(30);
}

void MpUnRestrict() {
    if (!realTime.load() || mpProcessors == 1) return;
    Ops().bind(-1);
    Ops().priority(39);
    realTime.store(0);
}

void MpRunOn(int processor) {
    mpBind(processor);
}
void MpRunAnywhere() {
    mpBind(-1);
}
int MpSetTaskPriority(int ndpri) {
    return mpSetPriority(ndpri);
}
