// Where a source audio clip's samples live: in framestore data frames, 16-bit big-endian and
// interleaved, listed by the frame table of the clip's core record (kept off the desktop), the
// same list the clip libraries, the frame-map rebuild and the archive read. These fill the
// clip model's sample hooks; a recorded clip's own frame list is rewritten from the core
// record after every write, so the two never differ.
#pragma once

#include <cstdint>

class MoClip;

// Native 16-bit samples from sample `position` on; the samples read, -1 without a core record
// or when a frame cannot be read.
int AudioClipReadSamples(MoClip* audio, int64_t position, void* buffer, int samples);
// Writes from sample `position` on, adding data frames to the core record as the samples need
// them; the samples written (fewer when the framestore is full), -1 without a core record.
int AudioClipWriteSamples(MoClip* audio, int64_t position, const void* buffer, int samples);
// Loads the clip's track into the local buffer for playback: its samples from the first (at
// most what the buffer holds) and its slip. Answers the samples held; 0 (buffer empty, slip 0)
// for a clip without a track or one whose samples cannot be reached. A tone track is made into
// the buffer from its first sample, as the tone clip reads it.
int64_t AudioLoadTrack(MoClip* clip);
// How the writer gets a free data frame (the framestore's by default; -1 when none is free).
extern int (*AudioAllocDataFrame)();
