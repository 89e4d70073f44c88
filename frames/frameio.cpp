// Frame I/O through the storage interface of the current partition: failures become the
// program's numbered errors, and the frame display's cached picture is forgotten whenever the
// shared proxy buffer serves as a work area.
#include "frames/frameio.h"

#include "base/error.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/ioerror.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "menu/menu.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace libio;

// Moves frames and proxies between memory buffers and the open partition, and turns each
// transfer's result into a message, a recoverable error or a fatal one through Check. Transfers
// made on other threads return a FrameWriteResult, which WriteFrameCheck later passes to the same
// Check. The write cache hands out pool buffers through FrameCache and holds a reference on each
// waiting frame until FrameCacheFlush writes it. Play rings share out the buffer pool that starts
// at FrameA, and ReadRing merges their frames into runs before reading. Saving the pool must
// precede restoring it, as the restore reads and releases the frames the save allocated.
int ProxyType = 2;
int ProxyAspectEnable = 1;

namespace {

// Slot i holds the number of the frame waiting in FrameBuffers[CacheStart + i], or -1 when the
// slot is empty.
int* CacheFrames = nullptr;
int CacheStart = 0;
int CacheCapacity = 0;
int CacheCount = 0;

// Share-group workers are threads of this process; the main one has the process's id.
bool MainProcess() {
    // The two ids are equal on the first thread only, so every other thread takes the worker path
    // and keeps off ProxyBuffer.
    return gettid() == getpid();
}

// The transfer's error as the thread that made it recorded it.
void TransferText(char (&text)[ERROR_BUFFER_SIZE], int code, int systemError) {
    if (systemError)
        std::snprintf(text, sizeof text, "%s (%s)", IoStrError(code), std::strerror(systemError));
    else
        std::snprintf(text, sizeof text, "%s", IoStrError(code));
}

[[noreturn]] void TransferFatal(int code, int systemError) {
    char text[ERROR_BUFFER_SIZE];
    TransferText(text, code, systemError);
    ErrorFatal(114, text);
}

// A frame the framestore would not take (its disk full, the volume's file at its size limit):
// the volume and its reference map are as they were, only that frame is not there, so the
// caller's work ends with the reason and the program goes on. A frame that cannot be read is
// a damaged store, and stays fatal.
[[noreturn]] void WriteRefused(int code, int systemError) {
    char text[ERROR_BUFFER_SIZE];
    TransferText(text, code, systemError);
    Error(114, text);
}

// Reads the error of the calling thread's last transfer, so it must run before another storage
// call.
[[noreturn]] void TransferFatal() {
    TransferFatal(IoGetError(), IoGetSystemError());
}

// A worker leaves its text as a background message instead of using the display.
void SoftError(int result, int code) {
    const char* text = IoStrError(code);
    if (MainProcess())
        MessageDisplay(15, text);
    else
        MessageBackground(MenuCurrent, 15, text);
    (void)result;
}

// A read that fails is fatal, a write the framestore refuses its error; a soft error is said.
void Check(int result, int code, int systemError, bool write) {
    // The write test comes first: the fatal line below would otherwise end the program for a
    // refused write too.
    if (result < 0 && write) WriteRefused(code, systemError);
    if (result < 0) TransferFatal(code, systemError);
    if (result > 0) SoftError(result, code);
}

// The storage error is fetched only for a nonzero result.
void Check(int result, bool write = false) {
    if (result != 0) Check(result, IoGetError(), IoGetSystemError(), write);
}

} // namespace

// The main thread lends ProxyBuffer as the work area, while a worker passes the frame's own
// buffer, so that parallel reads never share one.
void ReadFrame(int frame, void* buffer) {
    int r;
    if (MainProcess()) {
        CurrentVideolaProxy = -1;
        r = ReadVideoFrame(buffer, frame, ProxyBuffer);
    } else {
        r = ReadVideoFrame(buffer, frame, buffer);
    }
    Check(r);
}

void WriteFrame(int frame, void* buffer) {
    int r;
    if (MainProcess()) {
        CurrentVideolaProxy = -1;
        r = WriteVideoFrame(buffer, frame, ProxyType, ProxyBuffer);
    } else {
        r = WriteVideoFrame(buffer, frame, ProxyType, buffer);
    }
    // Reset on the worker path too, and before Check, which may leave by an exception.
    CurrentVideolaProxy = -1;
    Check(r, true);
}

// Touches neither messages nor CurrentVideolaProxy. The error is copied at once on the thread that
// made the transfer; WriteFrameCheck, on another thread, could not ask for it later.
FrameWriteResult WriteFrameAside(int frame, void* buffer, void* proxyBuffer) {
    FrameWriteResult r;
    r.result = WriteVideoFrame(buffer, frame, ProxyType, proxyBuffer);
    if (r.result != 0) {
        r.code = IoGetError();
        r.systemError = IoGetSystemError();
    }
    return r;
}

FrameWriteResult ReadFrameAside(int frame, void* buffer) {
    FrameWriteResult r;
    // Makes WriteFrameCheck treat a negative result as a failed read, which is fatal, and not as a
    // refused write.
    r.read = true;
    r.result = ReadVideoFrame(buffer, frame, buffer);
    if (r.result != 0) {
        r.code = IoGetError();
        r.systemError = IoGetSystemError();
    }
    return r;
}

void WriteFrameCheck(const FrameWriteResult& written) {
    CurrentVideolaProxy = -1;
    Check(written.result, written.code, written.systemError, !written.read);
}

namespace {

// The argument is the storage call itself, so its error is collected on the same thread straight
// after it. The read flag stays false, so a failure is reported as a refused write.
FrameWriteResult Result(int result) {
    FrameWriteResult r;
    r.result = result;
    if (result != 0) {
        r.code = IoGetError();
        r.systemError = IoGetSystemError();
    }
    return r;
}

} // namespace

bool FrameProxyApart() {
    const PartitionManager* pm = getCurrentPartitionManager();
    return pm && pm->writesProxyApart(ProxyType);
}

// Needs an open partition, which FrameProxyApart returning true guarantees. The proxy is not
// written here; the caller makes it with MakeProxyAside and WriteProxyAside.
void WriteFrameOnly(int frame, void* buffer) {
    const int r = getCurrentPartitionManager()->WriteVideoFrameOnly(buffer, frame);
    CurrentVideolaProxy = -1;
    Check(r, true);
}

FrameWriteResult MakeProxyAside(void* buffer, void* proxyBuffer) {
    return Result(getCurrentPartitionManager()->GenerateProxyOnly(buffer, proxyBuffer, ProxyType));
}

FrameWriteResult WriteProxyAside(int frame, void* proxyBuffer) {
    return Result(getCurrentPartitionManager()->WriteProxyOnly(proxyBuffer, frame));
}

void ReadProxy(int frame, void* buffer) {
    Check(ReadProxyL(buffer, frame, ProxyBuffer));
    // With proxies present, a read into some other buffer keeps the display's cached picture.
    if (!Proxys || buffer == ProxyBuffer) CurrentVideolaProxy = -1;
}

void WriteProxy(int frame, void* buffer) {
    Check(WriteProxyL(buffer, frame, ProxyType, ProxyBuffer), true);
    if (Proxys) CurrentVideolaProxy = -1;
}

// Gives the cache the given buffer and all those after it in the pool: with 16 buffers, starting
// at the one of index 3 leaves a capacity of 13. A buffer outside the pool aborts the program.
void FrameCacheInit(void* buffer) {
    int index = -1;
    for (unsigned i = 0; i < MemoryTotalBuffers; ++i)
        if (FrameBuffers && FrameBuffers[i] == buffer) index = int(i);
    if (index < 0) {
        std::fprintf(stderr, "Assertion failed: StartBuffer < MemoryTotalBuffers, frames.c\n");
        std::abort();
    }
    // Frames still waiting are written first: reinitialising never drops a rendered frame.
    if (CacheCount) FrameCacheFlush();
    std::free(CacheFrames);
    CacheStart = index;
    CacheCapacity = int(MemoryTotalBuffers) - index;
    CacheFrames = static_cast<int*>(std::malloc(sizeof(int) * size_t(CacheCapacity)));
    if (!CacheFrames) {
        std::fprintf(stderr, "Assertion failed: CacheFrame, frames.c\n");
        std::abort();
    }
    std::fill(CacheFrames, CacheFrames + CacheCapacity, -1);
    CacheCount = 0;
}

// Returns the buffer to render the frame into. Nothing is written yet: the picture goes out at a
// later flush, so the caller must fill the buffer before the next FrameCache call and flush after
// the last one.
void* FrameCache(int frame) {
    if (!CacheFrames) FrameCacheInit(FrameA);
    // With the cache disabled, each call first writes the frame handed out by the call before.
    if (!FrameCacheEnable || CacheCount >= CacheCapacity) FrameCacheFlush();
    // Keeps the frame referenced while it waits; the flush drops this reference.
    incFrameRef(frame);
    const int slot = CacheCount++;
    CacheFrames[slot] = frame;
    return FrameBuffers[CacheStart + slot];
}

void FrameCacheFlush() {
    if (!CacheFrames) return;
    // Declared outside the try so that the handler resumes at the slot whose write failed.
    int i = 0;
    try {
        for (; i < CacheCapacity; ++i) {
            const int frame = CacheFrames[i];
            if (frame < 0) continue;
            // Slots go out in ascending order, so if a frame was cached twice its later picture is
            // the one that stays.
            WriteFrame(frame, FrameBuffers[CacheStart + i]);
            // Emptied only after the write succeeded, and before the release, so the handler
            // cannot release the same reference twice.
            CacheFrames[i] = -1;
            decFrameRef(frame);
        }
    } catch (const ErrorJump&) {
        // A failed save releases every frame still cached, so none stays held for ever.
        for (; i < CacheCapacity; ++i)
            if (CacheFrames[i] >= 0) {
                decFrameRef(CacheFrames[i]);
                CacheFrames[i] = -1;
            }
        CacheCount = 0;
        throw;
    }
    CacheCount = 0;
}

int FrameCacheCapacity() {
    return CacheCapacity;
}
int FrameCacheCount() {
    return CacheCount;
}

// Splits the pool into at least 3 equal rings, about 10 buffers each. For 64 buffers of one page:
// 64 / 10 gives 6 rings, 64 rounds down to 60, so 10 per ring. For 25 buffers: 3 rings, 24 used, 8
// per ring. Full frames without ciprico give 64 rings of 1. Fewer than 3 buffers give 3 rings of
// 0.
void FramesRingGeometry(unsigned total, uint64_t page, int b, bool fullFrames, bool ciprico,
                        int* rings, int* perRing) {
    int d = 10;
    if (fullFrames) d = ciprico ? 4 : 1;
    // The product is taken in 64 bits, as a pool's byte size can exceed 32.
    int64_t n = b > 0 ? int64_t(uint64_t(total) * page / uint64_t(b)) : 0;
    int64_t r = std::max<int64_t>(n / d, 3);
    n = n / r * r;
    int64_t per = std::min<int64_t>(n / r, 20);
    *rings = int(r);
    *perRing = int(per);
}

FrameRing** FramesAllocateFrameLists(int b) {
    // Buffers larger than a proxy slot, on a partition with proxies, count as full frames.
    int r, n;
    FramesRingGeometry(MemoryTotalBuffers, FramePageSize, b, Proxys && int(ProxyByteSizeIO) < b,
                       false, &r, &n);
    auto** lists = static_cast<FrameRing**>(std::calloc(size_t(r), sizeof(FrameRing*)));
    if (!lists) ErrorUnix("Allocating PlayFrameList");
    for (int i = 0; i < r; ++i) {
        auto* ring = static_cast<FrameRing*>(MemoryMallocIO(sizeof(FrameRing)));
        std::memset(ring, 0, sizeof *ring);
        ring->frames = static_cast<int32_t*>(MemoryMallocIO(sizeof(int32_t) * size_t(n)));
        ring->runs = static_cast<int32_t*>(MemoryMallocIO(sizeof(int32_t) * size_t(n)));
        ring->entries =
            static_cast<FrameRingEntry*>(MemoryMallocIO(sizeof(FrameRingEntry) * size_t(n)));
        ring->rings = r;
        ring->count = n;
        ring->bytes = b;
        // Rings lie end to end from FrameA, spaced by b and not by FramePageSize, so they
        // overwrite the pool's pictures.
        ring->first = static_cast<char*>(FrameA) + size_t(i) * size_t(n) * size_t(b);
        lists[i] = ring;
    }
    if (Debug)
        std::printf("TotalMem %d TotalRing %d Rings %d BuffersPerRing %d\n",
                    int(MemoryTotalBuffers), r * n, r, n);
    return lists;
}

void FramesFreeFrameLists(FrameRing*** lists) {
    if (!lists || !*lists) return;
    FrameRing** l = *lists;
    // Taken before the loop, which frees the ring that holds it.
    const int r = l[0] ? l[0]->rings : 0;
    for (int i = 0; i < r; ++i) {
        FrameRing* ring = l[i];
        const size_t n = size_t(ring->count);
        MemoryFreeIO(ring->frames, sizeof(int32_t) * n);
        MemoryFreeIO(ring->runs, sizeof(int32_t) * n);
        MemoryFreeIO(ring->entries, sizeof(FrameRingEntry) * n);
        MemoryFreeIO(ring, sizeof(FrameRing));
    }
    std::free(l);
    *lists = nullptr;
}

namespace {

// Sorts the ring's entries by frame, gives each a buffer and merges runs of consecutive frames,
// reads them with read(list, count), and sorts the entries back by position.
template <class Read>
int ReadRing(FrameRing* ring, Read read) {
    const int n = ring->count;
    FrameRingEntry* e = ring->entries;
    for (int i = 0; i < n; ++i)
        e[i].position = i;
    std::stable_sort(e, e + n, [](const FrameRingEntry& a, const FrameRingEntry& b) {
        return a.frame < b.frame;
    });
    // Holds at least one element, so a ring of no buffers still passes a valid pointer.
    std::vector<FS_FrameList> list(size_t(std::max(n, 1)));
    int opener = 0;
    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            e[i].buffer = ring->first;
            ring->runs[i] = 1;
        } else if (e[i].frame == e[i - 1].frame) {
            // A repeated frame shares the buffer already assigned and is not counted in the run.
            e[i].buffer = e[i - 1].buffer;
            ring->runs[i] = 0;
        } else if (e[i].frame == e[i - 1].frame + 1) {
            e[i].buffer = static_cast<char*>(e[i - 1].buffer) + ring->bytes;
            ring->runs[i] = 0;
            ++ring->runs[opener];
        } else {
            e[i].buffer = static_cast<char*>(e[i - 1].buffer) + ring->bytes;
            ring->runs[i] = 1;
            opener = i;
        }
    }
    // Built once every run has its full length.
    for (int i = 0; i < n; ++i)
        list[size_t(i)] = {e[i].frame, ring->runs[i], e[i].buffer};
    const int result = read(list.data(), n) == -1 ? -1 : 0;
    if (result < 0) std::printf("Error reading frame list\n");
    std::sort(e, e + n, [](const FrameRingEntry& a, const FrameRingEntry& b) {
        return a.position < b.position;
    });
    return result;
}

} // namespace

int ReadFrameList(FrameRing* ring) {
    const int result = ReadRing(ring, [ring](FS_FrameList* l, int n) {
        return ReadFrameListL(l, n, ProxyBuffer, ring->bytes);
    });
    // Reset even after a failed read, which may have used ProxyBuffer.
    CurrentVideolaProxy = -1;
    return result;
}

int ReadProxyList(FrameRing* ring) {
    // Without proxy slots the whole frames are read instead.
    if (!Proxys) return ReadFrameList(ring);
    return ReadRing(ring, [](FS_FrameList* l, int n) { return ReadProxyListL(l, n); });
}

// Stores each pool buffer as two data frames, one from its start and one ending at its end,
// because a packed slot can be smaller than the buffer. With FramePageSize 3000 and
// FrameByteSizeIO 2000 the second starts at 1000. FramePageSize is at least FrameByteSizeIO, so
// the offset is never negative.
void FramesSaveBuffers() {
    for (unsigned i = 0; i < MemoryTotalBuffers; ++i) {
        char* b = static_cast<char*>(FrameBuffers[i]);
        FrameBuffersFrameA[i] = allocFreeFrame();
        if (FrameBuffersFrameA[i] < 0) Error(109);
        if (WriteDataFrame(b, FrameBuffersFrameA[i]) < 0) TransferFatal();
        FrameBuffersFrameB[i] = allocFreeFrame();
        if (FrameBuffersFrameB[i] < 0) Error(109);
        if (WriteDataFrame(b + FramePageSize - FrameByteSizeIO, FrameBuffersFrameB[i]) < 0)
            TransferFatal();
    }
}

void FramesRestoreBuffers() {
    for (unsigned i = 0; i < MemoryTotalBuffers; ++i) {
        char* b = static_cast<char*>(FrameBuffers[i]);
        if (ReadDataFrame(b, FrameBuffersFrameA[i]) < 0) TransferFatal();
        // Released only once its contents are back in memory; a freed frame could be allocated
        // again.
        decFrameRef(FrameBuffersFrameA[i]);
        if (ReadDataFrame(b + FramePageSize - FrameByteSizeIO, FrameBuffersFrameB[i]) < 0)
            TransferFatal();
        decFrameRef(FrameBuffersFrameB[i]);
    }
}

void FramesRegenerateAllProxies() {
    // Starts past the reserved frames, of which WriteReservedFrames fills 8 and 9 with black.
    // FrameA is the work buffer and loses its picture.
    for (int f = 10; f < FramesTotal; ++f) {
        if (!getFrameRef(f)) continue;
        MessageDisplay(9, FramesTotal, f);
        ReadFrame(f, FrameA);
        WriteProxy(f, FrameA);
    }
}

void FramesProxyRegen() {
    KQPartitionTable e;
    if (GetPartitionParameters(FrameStorePartition, &e) != 0) return;
    if (!e.proxies || !e.proxyregen || e.type != KQ_PTYPE_FRAMES) return;
    FramesRegenerateAllProxies();
    // The last argument, 0, clears the proxyregen mark, and the other values are passed back
    // unchanged. This follows the regeneration, so an interrupted run leaves the mark set and the
    // work is done again.
    if (CreatePartitionL(FrameStorePartition, e.type, e.name, e.path, e.nblks, e.firstlbn, e.width,
                         e.height, e.depth, e.aspect, e.proxyratio, e.proxydepth, 0) != 0)
        TransferFatal();
    WriteVolumeHeader();
    ReadVolumeHeader(FrameStorePartition); // re-creating the entry closed the partition
}
