// The read-ahead task and the consumer's steps over its rings. Ring 0's record holds the
// producer ring, the consumer ring and the consumer's slot (play[0..2]); every record's counter
// is its ready flag. Both sides touch those words only through atomic references, so the task's
// writes to a ring's slots are visible before the player sees the ring ready.
#include "edit/readahead.h"

#include "base/error.h"
#include "edit/play.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "reels/roles.h"
#include "tasks/mp.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

FrameRing** FrameList = nullptr;
MpTaskHandle* PlayTaskHandle = nullptr;
std::atomic<int32_t> PlayReadAheadDirection{1};
std::atomic<int32_t> PlayReadAheadRequest{0};
std::atomic<int32_t> PlayReadAheadKill{0};
std::atomic<int32_t> PlayProducerReady{0};
std::atomic<int32_t> PlayReadAheadErrors{0};
int (*PlayReadRing)(FrameRing* ring, int hires) = nullptr;

namespace {

using RingWord = std::atomic_ref<int32_t>;

RingWord RingReady(FrameRing* ring) {
    return RingWord(ring->counter);
}
RingWord Producer() {
    return RingWord(FrameList[0]->play[0]);
}
RingWord Consumer() {
    return RingWord(FrameList[0]->play[1]);
}
RingWord Position() {
    return RingWord(FrameList[0]->play[2]);
}

void ReadAheadNap(int ticks) {
    timespec ts{0, long(ticks) * 10000000L};
    nanosleep(&ts, nullptr);
}

// Until the task has taken the request (or has ended). The task takes it within microseconds
// of starting: a wait in the task's 30 ms naps cost every start of playback most of a nap
// (an eighth of the time to bring in 40 2K frames), so this one yields, then naps briefly.
void WaitForRequestTaken() {
    for (int spin = 0; PlayReadAheadRequest.load() && PlayReadAheadRunning(); ++spin) {
        if (spin < 200) {
            sched_yield();
            continue;
        }
        timespec ts{0, 200000};
        nanosleep(&ts, nullptr);
    }
}

int FrameStoreRead(FrameRing* ring, int hires) {
    return hires ? ReadFrameList(ring) : ReadProxyList(ring);
}

int Rings() {
    return FrameList ? FrameList[0]->rings : 0;
}

void ResetRings() {
    for (int i = 0; i < Rings(); ++i)
        RingReady(FrameList[i]).store(0);
    Producer().store(-1);
    Consumer().store(0);
    Position().store(0);
}

bool Stop() {
    return PlayReadAheadKill.load() || PlayReadAheadRequest.load();
}

// Fills rings until a request or the kill arrives; true to restart, false to end.
bool Fill(float& g, float& e) {
    const int count = PlayFrameCount();
    const int d = PlayReadAheadDirection.load();
    const int c = std::atomic_ref<int>(PlayFrameNumeric.value).load();
    PlayReadAheadRequest.store(0);
    if (PlayReadAheadKill.load()) return false;
    // An empty clip has nothing to read: wait for the next request.
    if (count <= 0) {
        while (!Stop())
            ReadAheadNap(3);
        return !PlayReadAheadKill.load();
    }
    int64_t cursor = int64_t(c) - int64_t(std::trunc(g)) * d;
    const int rings = Rings();
    while (!Stop()) {
        const int p = (Producer().load() + 1) % rings;
        Producer().store(p);
        FrameRing* ring = FrameList[p];
        PlayProducerReady.store(RingReady(ring).load());
        while (RingReady(ring).load()) {
            if (Stop()) return !PlayReadAheadKill.load();
            ReadAheadNap(3);
        }
        g = float(PlayReadAheadRate) / float(PlayRefreshRate > 0 ? PlayRefreshRate : 1);
        const ClipFrameRecord* table = ViewFramePtr;
        for (int j = 0; j < ring->count; ++j) {
            e = float(double(e) + std::fmod(double(g), 1.0));
            const int64_t step = int64_t(std::trunc((g + e) * float(d)));
            cursor = (cursor + step) % count;
            if (cursor < 0) cursor += count;
            if (e > 1.0f) e -= 1.0f;
            ring->frames[j] = int32_t(cursor);
            ring->entries[j].position = j;
            ring->entries[j].frame = table ? table[cursor].No : 0;
        }
        auto read = PlayReadRing ? PlayReadRing : FrameStoreRead;
        if (read(ring, std::atomic_ref<int32_t>(PlayHires).load()) < 0)
            PlayReadAheadErrors.fetch_add(1);
        RingReady(ring).store(1);
    }
    return !PlayReadAheadKill.load();
}

} // namespace

void PlayReadAheadTask(void*) {
    MpRunOn(MpDiskReadProcessor());
    // The step and its fraction live as long as the task: a shuttle's fast steps carry over a
    // restart until the next ring is filled.
    float g = 1.0f, e = 0.0f;
    while (!PlayReadAheadKill.load()) {
        ResetRings();
        if (!Fill(g, e)) break;
    }
}

bool PlayReadAheadRunning() {
    return PlayTaskHandle && MpIsTaskRunning(PlayTaskHandle);
}

void PlayFreeReadAhead() {
    KillPlayReadAhead();
    FramesFreeFrameLists(&FrameList);
}

void InitPlayReadAhead(int) {
    KillPlayReadAhead();
    FramesFreeFrameLists(&FrameList);
    uint32_t size = std::max(FrameByteSize, FrameByteSizeIO);
    if (!PlayHires && Proxys) size = ProxyByteSizeIO;
    FrameList = FramesAllocateFrameLists(int(size));
    ResetRings();
}

void StartPlayReadAhead(int direction) {
    PlayReadAheadDirection.store(direction);
    PlayReadAheadKill.store(0);
    PlayReadAheadRequest.store(1);
    if (PlayFromMemory) return;
    if (!FrameList) InitPlayReadAhead(1);
    if (!PlayTaskHandle) PlayTaskHandle = MpAllocateTaskHandle();
    if (!MpIsTaskRunning(PlayTaskHandle)) {
        PlayReadAheadErrors.store(0);
        MpCreateTask(PlayTaskHandle, "PlayReadAhead Process", PlayReadAheadTask, nullptr);
    }
    WaitForRequestTaken();
    if (!MpIsTaskRunning(PlayTaskHandle)) ErrorUnix("Starting PlayReadAheadProcess");
}

void KillPlayReadAhead() {
    if (!PlayReadAheadRunning()) return;
    PlayReadAheadRequest.store(1);
    PlayReadAheadKill.store(1);
    MpWaitTask(PlayTaskHandle);
}

int PlaySetReadAheadDirection(int direction) {
    if (direction == PlayReadAheadDirection.load() || PlayFromMemory) return 0;
    if (PlayReadAheadRunning()) {
        PlayReadAheadDirection.store(direction);
        PlayReadAheadKill.store(0);
        PlayReadAheadRequest.store(1);
        WaitForRequestTaken();
    } else {
        StartPlayReadAhead(direction);
    }
    ReadAheadNap(9);
    return 1;
}

bool PlayConsumerWait() {
    if (!FrameList) return false;
    RingWord ready = RingReady(FrameList[Consumer().load()]);
    // A short spin catches a ring that is nearly read; then the wait yields and, past a
    // millisecond, sleeps briefly, so that on a machine of two processors the task reading the
    // ring is never kept from the processor by the player waiting for it.
    for (int spin = 0; !ready.load(std::memory_order_acquire); ++spin) {
        if (PlayReadAheadErrors.load() || !PlayReadAheadRunning()) return false;
        if (spin < 2000) continue;
        if (spin < 4000) {
            sched_yield();
            continue;
        }
        timespec ts{0, 100000};
        nanosleep(&ts, nullptr);
    }
    return PlayReadAheadErrors.load() == 0;
}

int PlayConsumerFrame() {
    return FrameList[Consumer().load()]->frames[Position().load()];
}

void* PlayConsumerBuffer() {
    FrameRing* ring = FrameList[Consumer().load()];
    return ring->entries[Position().load()].buffer;
}

bool PlayConsumerAdvance() {
    if (!FrameList) return false;
    FrameRing* ring = FrameList[Consumer().load()];
    const int position = (Position().load() + 1) % ring->count;
    Position().store(position);
    if (position == 0) {
        RingReady(ring).store(0, std::memory_order_release);
        Consumer().store((Consumer().load() + 1) % Rings());
        return PlayConsumerWait();
    }
    return true;
}

int PlayConsumerLag() {
    if (!FrameList) return 0;
    const int r = Rings(), c = Consumer().load(), p = Producer().load();
    return c < p ? r - p + c : c - p;
}
