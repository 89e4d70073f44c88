// The read-ahead task: a named worker fills a ring of frame buffers from the framestore with the
// frames the player shows next, in the play direction; the player (the consumer) shows the ring's
// slots in order and hands each ring back. The two sides share only the ring records and the
// control words below, all read and written atomically.
#pragma once

#include "frames/frameio.h"

#include <atomic>
#include <cstdint>

struct MpTaskHandle;

extern FrameRing** FrameList;
extern MpTaskHandle* PlayTaskHandle;
extern std::atomic<int32_t> PlayReadAheadDirection; // 1 forwards, -1 backwards
extern std::atomic<int32_t> PlayReadAheadRequest;   // restart (or, with kill, end) asked
extern std::atomic<int32_t> PlayReadAheadKill;
extern std::atomic<int32_t> PlayProducerReady;
// Rings whose read failed since the task last started; the player stops on it.
extern std::atomic<int32_t> PlayReadAheadErrors;

// How a ring is read: 0, or -1 when the framestore failed. Tests replace it; null restores the
// framestore's reads (frames with PlayHires, else proxies).
extern int (*PlayReadRing)(FrameRing* ring, int hires);

void InitPlayReadAhead(int ignored);
void StartPlayReadAhead(int direction);
void KillPlayReadAhead();
int PlaySetReadAheadDirection(int direction);
void PlayReadAheadTask(void*);
bool PlayReadAheadRunning();
// Frees the rings (the page closes).
void PlayFreeReadAhead();

// The consumer's side. Wait returns false when the task is gone or a ring failed to read:
// the player then stops.
bool PlayConsumerWait();
// The slot being shown: its clip frame index and buffer.
int PlayConsumerFrame();
void* PlayConsumerBuffer();
// Advances one slot; a finished ring goes back to the task. False as for the wait.
bool PlayConsumerAdvance();
// The lag of the consumer behind the producer, in rings (the timeline's debug marker).
int PlayConsumerLag();
