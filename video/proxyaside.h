// A load's framestore writes with each frame's proxy made and written on a thread of their
// own: the caller writes the frame's own slot while the thread makes the proxy from the same
// buffer and writes it to the frame's proxy slot. Both go through the page cache: the proxy
// from the program's block-aligned proxy buffer went to the disk directly, and the caller
// waited on the disk for every frame. The slots and their bytes are those WriteFrame gives.
// Used where FrameProxyApart() says the current partition's writes come apart so.
#pragma once

#include "frames/frameio.h"

#include <atomic>
#include <cstdint>
#include <thread>

class ProxyAside {
public:
    ProxyAside();
    // Waits for the last proxy's write (its error is dropped: call Written first to see it).
    ~ProxyAside();
    ProxyAside(const ProxyAside&) = delete;
    ProxyAside& operator=(const ProxyAside&) = delete;

    // Writes the frame and its proxy; returns once the frame's buffer is no longer read (the
    // proxy's write goes on beside the caller's next frame). An error of the proxy, or of the
    // last proxy's write, is raised here as WriteFrame would.
    void Write(int frame, void* rgb);
    // Waits for the last proxy's write and raises its error as WriteFrame would.
    void Written();

private:
    void Post(int frame, void* rgb);
    void Serve();

    unsigned char* block_;
    unsigned char* buffer_;
    int frame_ = 0;
    void* rgb_ = nullptr;
    // Each written by the thread before the word that hands it over, read by the caller after it.
    FrameWriteResult madeResult_;
    FrameWriteResult writeResult_;
    std::atomic<uint32_t> posted_{0};
    std::atomic<uint32_t> made_{0};
    std::atomic<uint32_t> written_{0};
    std::thread thread_;
};
