// The memory budget and the frame-buffer pool. The budget's arithmetic is kept in small pure
// functions; the rest allocates, pins and cuts the area. Pinning is tried and its refusal noted
// once: an ordinary user may lock only a little memory, and the program works without it.
#include "frames/memory.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "frame/colordepth.h"
#include "framestore/tunables.h"
#include "platform/spawn.h"

#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Works out how many bytes this process may pin, allocates blocks against that limit and cuts one
// large block into equal frame buffers. The configuration commands must be parsed before
// MemoryInit, which reads the statistics, fixes the limit, takes the proxy buffer and then decides
// how many frame buffers to make. Two byte counts run through the code: Pinned is what was charged
// against the limit, Locked what the system agreed to lock. MemoryReInit gives back blocks whose
// size no longer fits and runs MemoryInit again; MemoryUninit gives back the pool.
unsigned MemoryTotalBuffers = MEMORY_NAMED_BUFFERS;
unsigned MemoryAuxBuffers = 0;
void* IP_Buffer = nullptr;
void** FrameBuffers = nullptr;
int* FrameBuffersUsed = nullptr;
int* FrameBuffersFrameA = nullptr;
int* FrameBuffersFrameB = nullptr;
void *FrameA, *FrameB, *FrameC, *FrameD, *FrameE, *FrameF, *FrameG, *FrameH, *FrameI, *FrameJ,
    *FrameK, *FrameL, *FrameM, *FrameN, *FrameO, *FrameP, *FrameQ;
void *FrameVertice, *FrameNormal;
void* ProxyBuffer = nullptr;
void* IP_AcbufBuffer = nullptr;
uint16_t *MemoryRedBuffer, *MemoryGreenBuffer, *MemoryBlueBuffer, *MemoryAlphaBuffer;
MemoryStats MemoryStatistics;
size_t FramePageSize = 0;
size_t FrameBufferSize = 0;
size_t ProxyBufferSize = 0;

namespace {

constexpr double MB = 1048576.0;

float ReservedMb = 0;
bool MemoryKeyword = false;
// Bytes charged against PinLimit. A block is charged at its full requested size even when part of
// it could not be locked, so this can exceed both Locked and PinLimit.
uint64_t Pinned = 0;
uint64_t PinLimit = 0;
// A limit of 0 is a valid result, so the value itself cannot tell whether it was computed.
bool PinLimitKnown = false;
size_t AreaSize = 0;
size_t Stride = 0;
// The size ProxyBuffer was allocated with. ProxyBufferSize may have changed by the time of
// MemoryReInit, and the release needs the old size.
size_t ProxySizeMade = 0;
size_t AcbufSize = 0;
bool AcbufFromHeap = false;
bool LockRefusalSaid = false;
uint64_t Locked = 0; // bytes actually locked

size_t PageSize() {
    long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? size_t(p) : 4096;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Asked in a nested test because a compiler without __has_feature could not parse the call, even
// behind a defined() on the same line.
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

// Fails when /proc/meminfo cannot be opened; an unreadable statm merely leaves the process sizes
// at 0.
bool ReadProcStats(MemoryStats* s) {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char key[64];
    unsigned long long kb;
    // The result 2 counts the key and the number, not the unit after them, so lines without kB,
    // such as the huge page counts, do not end the loop.
    while (std::fscanf(f, "%63s %llu kB\n", key, &kb) == 2) {
        float mb = float(kb / 1024.0);
        if (!std::strcmp(key, "MemTotal:"))
            s->physical = mb;
        else if (!std::strcmp(key, "MemFree:"))
            s->free = mb;
        else if (!std::strcmp(key, "MemAvailable:"))
            s->availReal = mb;
    }
    std::fclose(f);
    f = std::fopen("/proc/self/statm", "r");
    unsigned long long size = 0, rss = 0;
    if (f) {
        // The first two fields are total and resident size, counted in pages.
        if (std::fscanf(f, "%llu %llu", &size, &rss) != 2) size = rss = 0;
        std::fclose(f);
    }
    // A sanitizer build reserves its shadow memory (terabytes of address space, none of it
    // backed) in the process's virtual size, which would leave no room to pin anything: there
    // the resident size stands for it.
    if (kSanitizedBuild) size = rss;
    s->procSize = float(double(size) * double(PageSize()) / MB);
    s->resident = float(double(rss) * double(PageSize()) / MB);
    return true;
}

// The share of physical memory one process may keep resident: on Linux the memory limit of the
// program's control group against physical memory (all of it without a limit).
float ResidentShare() {
    return libio::TunableResidentShare();
}

void SetLimit(int resource, rlim_t value, const char* text) {
    struct rlimit r;
    if (getrlimit(resource, &r) != 0) ErrorUnixFatal("%s", text);
    // Only ever raised: lowering the address-space or data limit below what the libraries of a
    // Linux process reserve (thread stacks, heap arenas, the GL driver) would break them.
    if (r.rlim_cur == RLIM_INFINITY || r.rlim_cur >= value) return;
    // The hard limit caps the value: an ordinary user may not go past it, and setrlimit would
    // fail.
    r.rlim_cur = std::min(value, r.rlim_max);
    if (setrlimit(resource, &r) != 0) ErrorUnixFatal("%s", text);
}

void SetResourceLimits() {
    // With 8192 MB of physical memory the limit is 8191 MB; without statistics physical is 0 and
    // the floor of 512 MB applies.
    double l = std::max(double(MemoryStatistics.physical) - 1.0, 512.0) * MB;
    rlim_t limit = rlim_t(l);
    SetLimit(RLIMIT_RSS, limit, "Unable to set memoryuse limit\n");
    SetLimit(RLIMIT_AS, limit, "Unable to set vmemoryuse limit\n");
    SetLimit(RLIMIT_DATA, limit, "Unable to set datasize limit\n");
}

// Locks [p, p + bytes); when the system refuses, locks what the locked-memory limit still
// allows and says so once.
void Pin(void* p, size_t bytes) {
    if (bytes == 0) return;
    if (mlock(p, bytes) == 0) {
        Locked += bytes;
        return;
    }
    // Saved at once, because the calls below can overwrite errno before the message prints it.
    const int err = errno;
    size_t room = 0;
    struct rlimit r;
    if (getrlimit(RLIMIT_MEMLOCK, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur > Locked)
        room = size_t(r.rlim_cur - Locked) / PageSize() * PageSize();
    // Whole pages are tried: with a lock limit of 8 MB, 3 MB already locked and 100 MB asked, that
    // is the first 5 MB of the block.
    room = std::min(room, bytes / PageSize() * PageSize());
    if (room && mlock(p, room) == 0)
        Locked += room;
    else
        room = 0;
    // Pinned + bytes is the total in this message because MemoryMallocIO raises Pinned only after
    // Pin returns.
    if (!LockRefusalSaid) {
        LockRefusalSaid = true;
        std::fprintf(stderr,
                     "MEMORY     : memory locking refused (%s): %.1f MB of %.1f MB pinned, the "
                     "rest may be paged out\n",
                     std::strerror(err), double(Locked) / MB, double(Pinned + bytes) / MB);
    }
}

void* PageAlloc(size_t size) {
    const size_t page = PageSize();
    size_t rounded = (size + page - 1) / page * page;
    // A request for 0 bytes still gets one page, so a null result means failure.
    if (rounded == 0) rounded = page;
    // Frame-sized blocks go in huge pages where the system has them (a hint: refused, the pages
    // are only smaller). Every direct transfer pins the pages of its buffer one by one, and
    // over the frame area's small pages that cost the read-ahead twice the pinning of a reader
    // that reuses one buffer; a huge page is pinned at once. And a direct transfer reaches the
    // disk as one request only while its buffer's separate pieces of memory stay within the
    // disk's limit (254 on a virtio disk): over small pages a PAL frame's slot took two
    // requests and three times as long as over a huge page. So every buffer from a megabyte on
    // (a packed frame's slot image, the proxy buffer) goes in huge pages too; the rounding up
    // costs at most a megabyte each, and there are few.
    constexpr size_t kHuge = size_t(2) << 20;
    if (rounded >= kHuge / 2) {
        // A request for 3 MB becomes 4 MB, aligned to 2 MB. Callers go on counting with the size
        // they asked for, not the rounded one.
        rounded = (rounded + kHuge - 1) / kHuge * kHuge;
        void* p = std::aligned_alloc(kHuge, rounded);
        if (p) madvise(p, rounded, MADV_HUGEPAGE);
        return p;
    }
    return std::aligned_alloc(page, rounded);
}

void FreeLists() {
    std::free(FrameBuffers);
    std::free(FrameBuffersUsed);
    std::free(FrameBuffersFrameA);
    std::free(FrameBuffersFrameB);
    FrameBuffers = nullptr;
    FrameBuffersUsed = FrameBuffersFrameA = FrameBuffersFrameB = nullptr;
}

void FreeAcbuf() {
    if (!IP_AcbufBuffer) return;
    if (AcbufFromHeap)
        std::free(IP_AcbufBuffer);
    else
        MemoryFreeIO(IP_AcbufBuffer, AcbufSize);
    IP_AcbufBuffer = nullptr;
    AcbufSize = 0;
}

// Buffer i starts at (i + 1) * Stride, so the first stride of the area belongs to no buffer. With
// a stride of 1 MB, FrameA lies at 1 MB and FrameQ at 17 MB, and 17 buffers need an area of 18 MB.
// The list must hold at least the 17 named entries.
void CutArea() {
    for (unsigned i = 0; i < MemoryTotalBuffers; ++i)
        FrameBuffers[i] = static_cast<char*>(IP_Buffer) + size_t(i + 1) * Stride;
    void** named[MEMORY_NAMED_BUFFERS] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF,
                                          &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL,
                                          &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (unsigned i = 0; i < MEMORY_NAMED_BUFFERS; ++i)
        *named[i] = FrameBuffers[i];
    // These two are second names for FrameL and FrameO: what is written through one shows in the
    // other.
    FrameVertice = FrameL;
    FrameNormal = FrameO;
}

// The argument is added to the named buffers: 8 makes a total of 25. Zero or less adds none, but
// still sets MemoryKeyword, so MemoryBufferCountFor checks the total against the available memory.
void ConfigMemory() {
    const unsigned n = EvalFloat[1] > 0 ? unsigned(EvalFloat[1]) : 0;
    MemoryAuxBuffers = n;
    MemoryTotalBuffers += n;
    MemoryKeyword = true;
    std::printf("MEMORY     : %d Auxilary Buffers\n", int(n));
}

void ConfigReserved() {
    ReservedMb = EvalFloat[1];
    std::printf("MEMORY     : %.2fMb Reserved Memory\n", double(ReservedMb));
}

const FlexCommand MemoryConfigCommands[] = {
    {"Memory", 1, 0, ConfigMemory},
    {"MemoryReserved", 1, 0, ConfigReserved},
    {"", 0, 0, nullptr},
};

} // namespace

bool (*MemoryStatsSource)(MemoryStats* out) = ReadProcStats;

// With w 200, 5000 MB free and 8192 MB physical, the free share is 122 pixels and 78 are filled.
// The negated comparison also turns away a NaN, and the clamp covers more free than physical
// memory.
int MemoryBarFilled(int w, float freeMb, float physicalMb) {
    if (w <= 0 || !(physicalMb > 0)) return 0;
    const int filled = w - int(freeMb / physicalMb * float(w));
    return std::clamp(filled, 0, w);
}

// 6000 MB available would give 120 and is cut to 64; 300 MB would give 6 and is raised to 8.
int MemoryReserveFor(float availRealMb) {
    float r = availRealMb * 0.02f;
    r = std::clamp(r, 8.0f, 64.0f);
    return int(r);
}

// Takes the smaller of the resident share and the available memory, less half the sum of the
// process's virtual and resident size, less the reserve. With 1024 MB physical, a fraction of 0.5,
// 800 MB available and a process of 200 MB with 100 MB resident: 512 - 150 - 16 = 346 MB. The
// result is capped at 1700 MB, and a negative one becomes 0 before the unsigned conversion.
uint64_t MemoryPinLimitFor(const MemoryStats& s, float fraction) {
    const float reserve = float(MemoryReserveFor(s.availReal));
    const float usable = std::min(fraction * s.physical, s.availReal);
    float limit = usable - (s.procSize + s.resident) * 0.5f - reserve;
    limit = std::min(limit, 1700.0f);
    if (limit <= 0) return 0;
    return uint64_t(double(limit) * MB);
}

// At a distance that is a multiple of the cache size, equal offsets in neighbouring buffers
// compete for the same cache lines; the extra page shifts them apart. A 2 MB frame page with a 1
// MB cache and 4096-byte pages gives 2,101,248 bytes.
size_t MemoryStrideFor(size_t framePage, size_t cache, size_t memoryPage) {
    if (cache && framePage % cache == 0) return framePage + memoryPage;
    return framePage;
}

// Without the keyword or a reserve the configured total passes through unchecked. With the keyword
// the total is lowered to what fits, and with a reserve alone it is whatever fits. Both end at 17
// or more, so the named buffers exist even when the budget is too small; MemoryMallocIO then pins
// part of the area.
MemoryCount MemoryBufferCountFor(int64_t available, size_t stride, bool keyword,
                                 unsigned configuredTotal, float reservedMb, const MemoryStats& s) {
    if (reservedMb > 0) {
        const double room = (double(s.physical) - double(s.procSize) - double(reservedMb)) * MB;
        available = std::min<int64_t>(available, room > 0 ? int64_t(room) : 0);
    }
    // One stride is taken off for the unused start of the area: 100 MB at 4 MB each gives 25 - 1 =
    // 24 buffers. A configured total of 30 would come back as 24, with aux 7 and reduced set.
    int64_t count = stride ? (available > 0 ? available / int64_t(stride) : 0) - 1 : 0;
    if (count < 0) count = 0;
    MemoryCount c{configuredTotal, 0, false};
    if (keyword) {
        if (count < int64_t(configuredTotal)) {
            c.reduced = true;
            c.total = unsigned(count);
        }
        c.total = std::max(c.total, MEMORY_NAMED_BUFFERS);
    } else if (reservedMb > 0) {
        // Bounded before the cast, so that a huge count is not cut off when narrowed to unsigned.
        c.total = std::max(unsigned(std::min<int64_t>(count, 1 << 20)), MEMORY_NAMED_BUFFERS);
    }
    c.aux = c.total - MEMORY_NAMED_BUFFERS;
    return c;
}

int MemoryConfig(const char* line) {
    return ConfigParseCommands(line, MemoryConfigCommands);
}

// Fills a local copy and stores it as a whole, so a failing source leaves the previous
// MemoryStatistics in place.
void MemoryUsageGet() {
    MemoryStats s;
    if (!MemoryStatsSource || !MemoryStatsSource(&s)) return;
    struct mallinfo2 m = mallinfo2();
    s.heap = float(double(m.arena) / MB);
    s.kernel = s.physical - s.availReal;
    MemoryStatistics = s;
    if (Debug) {
        std::printf("\nMEMORY STATS:\n\n\t           %5s %6s\n\t-----------------------\n", "Pages",
                    "MBytes");
        // Pages per megabyte, 256 with 4096-byte pages.
        const double ppm = MB / double(PageSize());
        auto row = [&](const char* name, double mb) {
            std::printf("\t%-10s %05d %6.1f\n", name, int(mb * ppm), mb);
        };
        row("freemem", s.free);
        row("availrmem", s.availReal);
        row("physmem", s.physical);
        row("procsz", s.procSize);
        row("rss", s.resident);
        row("heap", s.heap);
        row("Pinned", double(Pinned) / MB);
        std::printf("\n");
    }
}

// Computed on the first call and then kept. MemoryPinLimitFor subtracts the process's size and
// MemoryInit subtracts Pinned, so a limit computed anew after pinning would count the same buffers
// twice.
uint64_t MemoryPinLimit() {
    if (!PinLimitKnown) {
        const float share = ResidentShare();
        if (Debug) std::printf("Rsshogfrac : %d%%\n", int(share * 100));
        MemoryUsageGet();
        PinLimit = MemoryPinLimitFor(MemoryStatistics, share);
        PinLimitKnown = true;
    }
    return PinLimit;
}

uint64_t MemoryPinnedBytes() {
    return Pinned;
}
size_t MemoryAreaSize() {
    return AreaSize;
}
size_t MemoryStride() {
    return Stride;
}

void* MemoryMalloc(size_t size) {
    return std::malloc(size);
}

void MemoryFree(void* p) {
    if (!p) {
        std::printf("WARNING : Attempt to free NULL pointer.\n");
        return;
    }
    std::free(p);
}

// Going over the limit does not fail the call: the block is still allocated, a message is shown
// and only the part that fits is locked. Give the same size to MemoryFreeIO later.
void* MemoryMallocIO(size_t size) {
    void* p = PageAlloc(size);
    if (!p) ErrorFatal(80);
    const uint64_t limit = MemoryPinLimit();
    if (Pinned + size > limit) {
        if (size <= 1048576)
            MessageDisplay(22, double(size) / 1024.0, "Kb");
        else
            MessageDisplay(22, double(size) / MB, "Mb");
        // Pinned may already be past the limit, and the unsigned difference would wrap; the room
        // is then 0 and Pin does nothing.
        const uint64_t room = limit > Pinned ? (limit - Pinned) / PageSize() * PageSize() : 0;
        Pin(p, size_t(room));
    } else {
        Pin(p, size);
    }
    Pinned += size;
    return p;
}

// The all-or-nothing form of MemoryMallocIO: over the limit, out of memory or refused by mlock, it
// returns null without a message and charges nothing.
void* MemoryTryMallocIO(size_t size) {
    if (Pinned + size > MemoryPinLimit()) return nullptr;
    void* p = PageAlloc(size);
    if (!p) return nullptr;
    if (mlock(p, size) != 0) {
        std::free(p);
        return nullptr;
    }
    Locked += size;
    Pinned += size;
    return p;
}

void MemoryFreeIO(void* p, size_t size) {
    if (!p) {
        std::printf("WARNING : Attempt to free NULL IO pointer. Bytes %d\n", int(size));
        return;
    }
    // The min keeps the unsigned count from wrapping when less was locked than is given back.
    if (munlock(p, size) == 0) Locked -= std::min<uint64_t>(Locked, size);
    std::free(p);
    Pinned -= std::min<uint64_t>(Pinned, size);
}

// On success the old block is gone and its address must not be used again; a null p makes this a
// plain allocation. When no new block can be had, the old one comes back with its old size.
void* MemoryReallocIO(void* p, size_t size) {
    void* q = PageAlloc(size);
    if (!q) return p;
    if (p) {
        // The old size is not known here: copy what malloc says the old block holds.
        std::memcpy(q, p, std::min(size, malloc_usable_size(p)));
        munlock(p, malloc_usable_size(p));
        std::free(p);
    }
    mlock(q, size); // the pinned count is kept as it was
    return q;
}

namespace {
// Drops the four old arrays first, so their contents are lost and a call for three channels also
// leaves alpha null. Then it makes count arrays of n 16-bit samples. It is all or nothing: a
// negative n or one failed allocation leaves the four pointers null.
bool AllocateChannels(int n, int count) {
    uint16_t** arrays[4] = {&MemoryRedBuffer, &MemoryGreenBuffer, &MemoryBlueBuffer,
                            &MemoryAlphaBuffer};
    for (auto* a : arrays) {
        std::free(*a);
        *a = nullptr;
    }
    bool ok = n >= 0;
    // An n of 0 still allocates one sample, so that null can stand for failure.
    for (int i = 0; ok && i < count; ++i) {
        *arrays[i] = static_cast<uint16_t*>(std::malloc(size_t(std::max(n, 1)) * 2));
        ok = *arrays[i] != nullptr;
    }
    if (!ok)
        for (auto* a : arrays) {
            std::free(*a);
            *a = nullptr;
        }
    return ok;
}
} // namespace

int MemoryAllocateRGB(int n) {
    return AllocateChannels(n, 3) ? 1 : 0;
}
int MemoryAllocateRGBA(int n) {
    return AllocateChannels(n, 4) ? 1 : 0;
}
void MemoryFreeRGB() {
    for (uint16_t** a : {&MemoryRedBuffer, &MemoryGreenBuffer, &MemoryBlueBuffer}) {
        std::free(*a);
        *a = nullptr;
    }
}
void MemoryFreeRGBA() {
    MemoryFreeRGB();
    std::free(MemoryAlphaBuffer);
    MemoryAlphaBuffer = nullptr;
}

namespace {
// A program name without a directory is looked up in PATH, as a shell would.
std::string ProgramPath(const char* name) {
    if (std::strchr(name, '/')) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    // Nothing executable was found: the bare name goes to SpawnProgram as it is.
    return name;
}
} // namespace

// Gives up with -1 before starting anything when the area cannot be unlocked. Pinned and Locked
// are not touched, as the area is locked again before the return.
int MemoryUnlockSystem(char* const argv[]) {
    if (!argv || !argv[0]) return -1;
    const bool area = IP_Buffer != nullptr;
    if (area && munlock(IP_Buffer, AreaSize) != 0) return -1;
    pid_t pid;
    int pidfd = -1;
    int status = -1;
    if (SpawnProgram(ProgramPath(argv[0]).c_str(), argv, &pid, &pidfd) == 0) {
        siginfo_t info;
        struct pollfd w = {pidfd, POLLIN, 0};
        int r = 0;
        // A result of 0 means that the program still runs; poll then sleeps until the process
        // descriptor becomes readable, which happens at its end.
        while ((r = SpawnReap(pidfd, &info)) == 0)
            poll(&w, 1, -1);
        // A program ended by a signal reports 128 plus its number, as shells do: signal 9 gives
        // 137.
        if (r == 1) status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        close(pidfd);
    }
    if (area) mlock(IP_Buffer, AreaSize);
    return status;
}

// The order matters: the statistics feed the resource limits and the pin limit, and the limit is
// fixed before the pool's own buffers enlarge the process. Buffers that already exist are kept,
// which MemoryReInit relies on.
void MemoryInit() {
    MessageDisplay(20);
    MemoryUsageGet();
    SetResourceLimits();
    MemoryPinLimit();

    // Taken before the frame buffers are counted, so that its bytes are already in Pinned and
    // lower what is available to them.
    if (!ProxyBuffer && ProxyBufferSize) {
        ProxySizeMade = ProxyBufferSize;
        ProxyBuffer = MemoryMallocIO(ProxyBufferSize);
    }
    if (!IP_AcbufBuffer) {
        const Rect* r = TileGetScreenRegion();
        size_t region = 0;
        if (r) region = size_t(getRectWidth(r)) * size_t(getRectHeight(r));
        const int bits = ClrGetBitPerChnl();
        // Bytes per pixel: 8 for channels of 8 bits or an unset depth, else 16. A region of 1920 x
        // 1080 at 8 bits takes 16,588,800 bytes.
        region *= bits == 8 || bits == 0 ? 8 : 16;
        // Without GraphicsAcbuf the buffer holds two frame buffers; with it, one is made here only
        // for a region larger than a frame page. Both come from the heap and are not charged to
        // Pinned.
        if (!GraphicsAcbuf) {
            AcbufSize = 2 * FrameBufferSize;
            AcbufFromHeap = true;
            IP_AcbufBuffer = std::malloc(std::max<size_t>(AcbufSize, 1));
        } else if (region > FramePageSize) {
            AcbufSize = region;
            AcbufFromHeap = true;
            IP_AcbufBuffer = std::malloc(AcbufSize);
        }
    }

    const long cache = sysconf(_SC_LEVEL2_CACHE_SIZE);
    const size_t page = PageSize();
    // Rounded up to whole pages and at least one, so the stride is not 0: 829,440 bytes become 203
    // pages of 4096, or 831,488.
    const size_t framePage = std::max<size_t>((FramePageSize + page - 1) / page * page, page);
    const size_t stride = MemoryStrideFor(framePage, cache > 0 ? size_t(cache) : 0, page);
    // Signed, because Pinned can exceed the limit; MemoryBufferCountFor treats a negative amount
    // as no room.
    const int64_t available = int64_t(PinLimit) - int64_t(Pinned);
    MemoryCount c = MemoryBufferCountFor(available, stride, MemoryKeyword, MemoryTotalBuffers,
                                         ReservedMb, MemoryStatistics);
    if (c.reduced)
        std::fprintf(stderr, "Memory: Couldn't allocate so much memory\nNot using MEMORY token\n");
    MemoryTotalBuffers = c.total;
    MemoryAuxBuffers = c.aux;
    std::printf("MEMORY     : Using %d Memory Buffers\n", int(MemoryAuxBuffers));

    // The old lists must be released before this point, or they leak; MemoryReInit calls FreeLists
    // for that.
    FrameBuffers = static_cast<void**>(std::calloc(MemoryTotalBuffers, sizeof(void*)));
    FrameBuffersUsed = static_cast<int*>(std::calloc(MemoryTotalBuffers, sizeof(int)));
    FrameBuffersFrameA = static_cast<int*>(std::calloc(MemoryTotalBuffers, sizeof(int)));
    FrameBuffersFrameB = static_cast<int*>(std::calloc(MemoryTotalBuffers, sizeof(int)));
    if (!FrameBuffers || !FrameBuffersUsed || !FrameBuffersFrameA || !FrameBuffersFrameB)
        ErrorFatal(80);
    // One stride more than there are buffers, to match the offsets in CutArea.
    const size_t area = size_t(MemoryTotalBuffers + 1) * stride;
    if (!IP_Buffer) {
        IP_Buffer = MemoryMallocIO(area);
        AreaSize = area;
    }
    Stride = stride;
    CutArea();
}

// Frees a block only when its size changed, and does so before MemoryInit so that its bytes leave
// Pinned and can be used again. The pin limit itself is not computed anew.
void MemoryReInit() {
    if (ProxyBuffer && ProxyBufferSize != ProxySizeMade) {
        MemoryFreeIO(ProxyBuffer, ProxySizeMade);
        ProxyBuffer = nullptr;
    }
    const size_t page = PageSize();
    const long cache = sysconf(_SC_LEVEL2_CACHE_SIZE);
    const size_t framePage = std::max<size_t>((FramePageSize + page - 1) / page * page, page);
    // Must be worked out exactly as in MemoryInit; if the two differ, an area of the right size is
    // thrown away or one of the wrong size is kept.
    const size_t stride = MemoryStrideFor(framePage, cache > 0 ? size_t(cache) : 0, page);
    if (IP_Buffer && stride * (MemoryTotalBuffers + 1) != AreaSize) {
        MemoryFreeIO(IP_Buffer, AreaSize);
        IP_Buffer = nullptr;
        AreaSize = 0;
        FreeAcbuf();
    }
    FreeLists();
    MemoryInit();
}

// The sizes are needed for the release, so they are cleared after it. The configuration and the
// pin limit survive, and the colour channel arrays have their own release functions.
void MemoryUninit() {
    if (IP_Buffer) MemoryFreeIO(IP_Buffer, AreaSize);
    if (ProxyBuffer) MemoryFreeIO(ProxyBuffer, ProxySizeMade);
    IP_Buffer = ProxyBuffer = nullptr;
    AreaSize = 0;
    FreeAcbuf();
    FreeLists();
    FrameA = FrameB = FrameC = FrameD = FrameE = FrameF = FrameG = FrameH = FrameI = FrameJ =
        FrameK = FrameL = FrameM = FrameN = FrameO = FrameP = FrameQ = nullptr;
    FrameVertice = FrameNormal = nullptr;
}

// MemoryUninit goes first, since it still needs the counts and sizes. Blocks that callers hold
// from MemoryMallocIO drop out of Pinned here.
void MemoryResetForTests() {
    MemoryUninit();
    MemoryTotalBuffers = MEMORY_NAMED_BUFFERS;
    MemoryAuxBuffers = 0;
    ReservedMb = 0;
    MemoryKeyword = false;
    PinLimitKnown = false;
    PinLimit = 0;
    Pinned = 0;
    Locked = 0;
}
