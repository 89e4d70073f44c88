// The results of a processing run written into the framestore on a thread of their own, so that
// the program hands the plug-in its next frame while earlier results go to disk. A result is
// copied out of the shared buffers into a staging buffer first, so the plug-in may have its
// buffer back at once; the writer takes the staging buffers in order, with a proxy buffer of
// its own (the program's proxy buffer belongs to the program's thread). A few staging buffers
// let a write that is slow for a moment not hold up the plug-in.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "frames/frameio.h"

class SprelWriter {
public:
    static constexpr int kSlots = 4;

    SprelWriter();
    // Waits for the writes under way (their results are not reported), then ends the thread.
    ~SprelWriter();
    SprelWriter(const SprelWriter&) = delete;
    SprelWriter& operator=(const SprelWriter&) = delete;

    // Whether every staging buffer holds a write not yet collected.
    bool Full() const { return queued_ == kSlots; }
    // The staging buffer to fill with the next result (not Full()): none being written.
    uint8_t* Buffer();
    // Queues the write of Buffer() into frame.
    void Start(int frame);
    // The oldest write not yet collected, reported on this thread as WriteFrame reports (a
    // failed transfer raises the program's error): its frame; -1 when none is queued, or when
    // it has not ended and wait is false.
    int Collect(bool wait);

private:
    struct Slot {
        std::vector<uint8_t> bytes;
        int frame = -1;
        bool done = false;
        FrameWriteResult result;
        std::exception_ptr error;
    };
    void Run();

    Slot slots_[kSlots];
    uint8_t* proxy_ = nullptr;
    size_t proxyBytes_ = 0;
    bool proxyLocked_ = false;
    int oldest_ = 0; // the first slot not collected
    int queued_ = 0; // slots started and not collected (the program's thread only)

    std::mutex lock_;
    std::condition_variable changed_;
    int started_ = 0; // writes started, and written, since the beginning
    int written_ = 0;
    bool stop_ = false;
    std::thread thread_;
};
