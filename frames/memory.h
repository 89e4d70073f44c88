// The memory budget and the frame-buffer pool: how much the program may pin, one pinned area cut
// into equal frame buffers (FrameA to FrameQ and the numbered list), the proxy buffer, the
// software accumulation buffer, the other pinned I/O buffers and the memory statistics.
#pragma once

#include <cstddef>
#include <cstdint>

// Memory statistics in megabytes (1,048,576 bytes).
struct MemoryStats {
    float physical = 0, heap = 0, kernel = 0, free = 0, availReal = 0, procSize = 0, resident = 0;
};

// The budget arithmetic, pure so that it can be checked by table.
// Pin limit in bytes: rsshogFraction is the share of physical memory one process may keep
// resident (0 to 1).
uint64_t MemoryPinLimitFor(const MemoryStats& s, float rsshogFraction);
// The system's reserve in megabytes: 2 % of available real memory, 8 to 64.
int MemoryReserveFor(float availRealMb);
// Distance between consecutive frame buffers: the frame page, one memory page more when the page
// is an exact multiple of the secondary cache (0: no cache known).
size_t MemoryStrideFor(size_t framePageSize, size_t cacheSize, size_t memoryPage);
struct MemoryCount {
    unsigned total; // numbered buffers
    unsigned aux;   // beyond the 17 named ones
    bool reduced;   // the Memory keyword asked for more than fits
};
// available: pin limit minus pinned bytes (may be negative); reservedMb > 0 when configured.
MemoryCount MemoryBufferCountFor(int64_t available, size_t stride, bool memoryKeyword,
                                 unsigned configuredTotal, float reservedMb, const MemoryStats& s);

// The memory bar: of a canvas w pixels wide, the pixels from its left edge that show the share
// of physical memory in use (w less the free share of w, truncated); 0 without statistics.
int MemoryBarFilled(int w, float freeMb, float physicalMb);

constexpr unsigned MEMORY_NAMED_BUFFERS = 17;

extern unsigned MemoryTotalBuffers;
extern unsigned MemoryAuxBuffers;
extern void* IP_Buffer;
extern void** FrameBuffers;
extern int* FrameBuffersUsed;
extern int* FrameBuffersFrameA;
extern int* FrameBuffersFrameB;
extern void *FrameA, *FrameB, *FrameC, *FrameD, *FrameE, *FrameF, *FrameG, *FrameH, *FrameI,
    *FrameJ, *FrameK, *FrameL, *FrameM, *FrameN, *FrameO, *FrameP, *FrameQ;
extern void *FrameVertice, *FrameNormal;
extern void* ProxyBuffer;
extern void* IP_AcbufBuffer;
extern uint16_t *MemoryRedBuffer, *MemoryGreenBuffer, *MemoryBlueBuffer, *MemoryAlphaBuffer;
extern MemoryStats MemoryStatistics;

// Sizes the pool from (set by the framestore start-up).
extern size_t FramePageSize;
extern size_t FrameBufferSize;
extern size_t ProxyBufferSize;

int MemoryConfig(const char* line);
void MemoryInit();
void MemoryReInit();
void MemoryUninit();
// Forgets the configuration and the pin limit (tests run start-up more than once).
void MemoryResetForTests();

void* MemoryMalloc(size_t size);
void MemoryFree(void* pointer);
void* MemoryMallocIO(size_t size);
void* MemoryTryMallocIO(size_t size);
void MemoryFreeIO(void* pointer, size_t size);
void* MemoryReallocIO(void* pointer, size_t size);
int MemoryAllocateRGB(int n);
int MemoryAllocateRGBA(int n);
void MemoryFreeRGB();
void MemoryFreeRGBA();
// Runs a program with the pinned area unpinned for the time it runs (argv[0] is looked up in
// PATH; never through a shell). The program's exit status, or -1.
int MemoryUnlockSystem(char* const argv[]);
void MemoryUsageGet();
uint64_t MemoryPinLimit();
uint64_t MemoryPinnedBytes();
size_t MemoryAreaSize();
size_t MemoryStride();

// Where the statistics come from (tests replace it); reads /proc by default.
extern bool (*MemoryStatsSource)(MemoryStats* out);
