// The output loop the clip processes share: the new clip at the destination, a progress message
// per frame with the timing record's estimates, new pictures written into new frames (directly,
// or computed in the frame write cache, which writes them in a batch), existing frames shared by
// reference, the pen polled; whichever way the run ends, the frames made so far are written and
// the reel is centred on the new clip.
#pragma once

#include "base/clock.h"
#include "reels/reels.h"

struct NewClipRun {
    ClipRecord* out;
    int message, total;
    int (*interrupt)();
    ProcessTimerRecord timer;
    // The clip takes named's name (when given); message 0 shows no progress.
    NewClipRun(const ClipRecord* named, int reel, int pos, int message, int count,
               int (*interrupt)());
    ~NewClipRun();
    NewClipRun(const NewClipRun&) = delete;
    NewClipRun& operator=(const NewClipRun&) = delete;
    void Progress(int index);
    // A new picture with a copy of entry (only the frame number when entry is null); its frame.
    int Write(const void* buffer, const ClipFrameRecord* entry);
    // A new frame in the write cache (set up from buffer B at the first call) with a copy of
    // entry (only the frame number when entry is null): the buffer to compute its picture
    // into, written with the frames cached before it when the cache is full or flushed.
    void* Cached(const ClipFrameRecord* entry, int* frame = nullptr);
    // An existing frame with one more reference.
    void Share(const ClipFrameRecord& entry);
    // Error 5 when the pen is pressed.
    void Poll();
    // Writes the cached frames.
    void Flush();
    // Writes the cached frames; the new clip.
    ClipRecord* Done();

private:
    bool cached = false;
};

// Error 512 naming the process when the clip has fewer frames than it needs.
void NewClipNeedFrames(const ClipRecord* clip, int least, const char* process);
