// Frame I/O of the program: whole frames and proxies by frame number, the write cache that lets
// a page render several frames before they are written, play rings for read-ahead, the save
// and restore of the frame buffers around playback, and proxy regeneration.
#pragma once

#include <cstdint>

extern int ProxyType; // proxy mode of every frame and proxy write (1, 2 or 3)
extern int ProxyAspectEnable;

// A frame that cannot be read is fatal (error 114 with the reason); a frame the framestore
// will not take (its disk full) raises error 114 with the reason, and the program goes on.
void ReadFrame(int frame, void* buffer);
void WriteFrame(int frame, void* buffer);
// A frame write for a thread of its own, with a proxy buffer of that thread's (the partition's
// proxy-buffer size): the same transfer as WriteFrame, whose result and error WriteFrameCheck
// then reports on the program's thread as WriteFrame would have.
struct FrameWriteResult {
    int result = 0;
    int code = 0;
    int systemError = 0;
    bool read = false; // the result of a read (ReadFrameAside)
};
FrameWriteResult WriteFrameAside(int frame, void* buffer, void* proxyBuffer);
void WriteFrameCheck(const FrameWriteResult& written);
// A frame read for a thread of its own, the frame's buffer serving as its pack buffer: the same
// transfer as ReadFrame, whose result and error WriteFrameCheck then reports on the program's
// thread as ReadFrame would have.
FrameWriteResult ReadFrameAside(int frame, void* buffer);
// A frame write in three parts, so that a thread of the caller's makes and writes the proxy
// while the caller writes the frame (the proxy's slot write, from an aligned buffer, goes to
// the disk directly and takes as long as the frame's through the cache): true when the current
// partition's writes come apart so, with the slots WriteFrame gives; false: use WriteFrame.
bool FrameProxyApart();
// The frame's slot alone, on the program's thread, its errors as WriteFrame's.
void WriteFrameOnly(int frame, void* buffer);
// The proxy of a frame into a buffer of the partition's proxy-buffer size, and that proxy into
// the frame's proxy slot, on any thread; their results for WriteFrameCheck.
FrameWriteResult MakeProxyAside(void* buffer, void* proxyBuffer);
FrameWriteResult WriteProxyAside(int frame, void* proxyBuffer);
void ReadProxy(int frame, void* buffer);
void WriteProxy(int frame, void* buffer);

void FrameCacheInit(void* buffer);
void* FrameCache(int frame);
void FrameCacheFlush();
int FrameCacheCapacity();
int FrameCacheCount();

struct FrameRingEntry {
    int32_t position;
    int32_t frame;
    void* buffer;
};
struct FrameRing {
    int32_t rings;
    int32_t play[4];
    int32_t count; // n
    void* first;
    int32_t bytes;
    int32_t counter;
    int32_t* frames;
    int32_t* runs;
    FrameRingEntry* entries;
};

FrameRing** FramesAllocateFrameLists(int bytesPerBuffer);
void FramesFreeFrameLists(FrameRing*** lists);
// The ring geometry: rings and buffers per ring for the pool (exposed for tests).
void FramesRingGeometry(unsigned totalBuffers, uint64_t pageSize, int bytesPerBuffer,
                        bool fullFrames, bool ciprico, int* rings, int* perRing);
// 0, or -1 when a frame of the ring could not be read (the ring's buffers are then incomplete).
int ReadFrameList(FrameRing* ring);
int ReadProxyList(FrameRing* ring);

void FramesSaveBuffers();
void FramesRestoreBuffers();
void FramesProxyRegen();
// Regenerates the proxies of every referenced frame from 10 on (message 9 as it goes).
void FramesRegenerateAllProxies();
