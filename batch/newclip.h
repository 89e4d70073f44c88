// The output loop the clip processes share: the new clip at the destination, named after its
// source with the process's suffix (reels/clipnames.h), a progress message per frame with the
// timing record's estimates, new pictures written into new frames (directly, or computed in the
// frame write cache, which writes them in a batch), existing frames shared by reference, the pen
// polled; whichever way the run ends, the frames made so far are written, the reel is centred on
// the new clip, and a run ended by the pen or an error says where.
#pragma once

#include "base/clock.h"
#include "reels/reels.h"

struct NewClipRun {
    ClipRecord* out;
    int message, total;
    int (*interrupt)();
    ProcessTimerRecord timer;
    const char* page; // the messages' first word ("PROCESSING")
    // The clip is named as asked, else after source with the suffix; message 0 shows no
    // progress.
    NewClipRun(const ClipRecord* source, int reel, int pos, int message, int count,
               int (*interrupt)(), const char* page, const char* suffix,
               const char* asked = nullptr);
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
    // When the pen is pressed: Stop.
    void Poll();
    // The frames made so far written, and the error that says where the run stopped.
    [[noreturn]] void Stop();
    // Writes the cached frames.
    void Flush();
    // Writes the cached frames and says what the run made; the new clip.
    ClipRecord* Done();

private:
    bool cached = false;
    int reached = 0;   // the frame the run is at (from 1), for its last words
    int unwinding = 0; // exceptions under way when the run began
    bool said = false; // the run has said where it stopped
};

// Error 512 naming the process when the clip has fewer frames than it needs.
void NewClipNeedFrames(const ClipRecord* clip, int least, const char* process);
