// Transfer threads and the caller's side of the double buffer. The Part's share-group process
// is a thread here; the words the two sides hand each other are atomics.
#include "devices/dadma.h"

#include "devices/dacard.h"
#include "devices/daconfig.h"
#include "devices/daerror.h"
#include "devices/dastate.h"
#include "platform/cardbus.h"
#include "platform/devclock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

std::atomic<int32_t> currentBufferState[2];

namespace {
constexpr const char* kDmaModule = "hlDmaHandling";
constexpr size_t kVmeBuffer = 0x400000, kAdapterBlock = 0x200000, kAdapterHalf = 0x100000;
constexpr long kEndWaitTicks = 1000;     // ten seconds for a transfer thread to end
constexpr long kCallerWaitTicks = 60000; // ten minutes for the card to take or give a frame

void* buffers[2] = {nullptr, nullptr};
void* adapterBlock = nullptr;
// The VME path's two buffers in memory shared with the card: a transfer names its place there
// instead of sending its bytes through the card bus's socket. Kept from one block to the next
// while the link is the same (sharing costs a mapping and its first touch).
uint8_t* sharedBuffers = nullptr;
bool buffersShared = false; // the buffers are in sharedBuffers, taken by this link's card
int hostIndex = 0, processIndex = 0;
// Frames the host puts in one buffer before handing it over (1 unless a data block's write
// asks for more), the frames in the buffer being filled, and those each handed-over buffer holds.
int batchFrames = 1, hostSlot = 0;
int handedFrames[2] = {1, 1};
std::atomic<int> stopRequest{0};
std::atomic<int32_t> threadEnded{1}; // 1 once the transfer thread has left its loop
// The transfer thread. At process exit a thread still running is asked to end and joined, or
// left to the process's end when it does not answer: never a joinable thread destroyed.
struct Worker {
    std::thread thread;
    ~Worker() {
        if (!thread.joinable()) return;
        stopRequest.store(1);
        for (int i = 0; i < 1000 && !threadEnded.load(); ++i)
            usleep(1000);
        if (threadEnded.load())
            thread.join();
        else
            thread.detach();
    }
    bool joinable() const { return thread.joinable(); }
    void join() { thread.join(); }
} worker;
int dmaAdapter = 0;

const int32_t kTransferSetting[3] = {10000, 1, 0};

// When a caller's wait on the card gives up: ten minutes of the device clock from now.
std::chrono::steady_clock::time_point CallerDeadline() {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(kCallerWaitTicks / double(DevClockTicksPerSecond) /
                                             DevClockSpeed()));
}

// Hands a buffer over: the other side's one-tick wait on it ends at once.
void SetBuffer(int i, int32_t state) {
    currentBufferState[i].store(state);
    DevClockWake(&currentBufferState[i]);
}
// One tick's pause, or less when the buffer's state changes from what it holds.
void AwaitBuffer(int i, int32_t state) {
    DevClockWaitTicks(&currentBufferState[i], state, 1);
}

uint32_t Port() {
    return uint32_t(dvState.cardAddress) + kCardDataPort;
}
bool Adapter() {
    return dvState.busAdapter == 1;
}

size_t SharedOffset(const void* buffer) {
    return size_t(static_cast<const uint8_t*>(buffer) - sharedBuffers);
}
int TransferIn(void* buffer) {
    if (Adapter()) return read_bit3_dma_start(Port(), buffer, dvState.frameSize);
    if (buffersShared)
        return CardBusPortReadShared(dvState.driverDescriptor, Port(), SharedOffset(buffer),
                                     size_t(dvState.frameSize), 0);
    return CardBusPortRead(dvState.driverDescriptor, Port(), buffer, size_t(dvState.frameSize), 0);
}
int TransferOut(const void* buffer, int frames) {
    const size_t bytes = size_t(dvState.frameSize) * size_t(frames);
    if (Adapter()) return write_bit3_dma_start(Port(), buffer, int(bytes));
    if (buffersShared)
        return CardBusPortWriteShared(dvState.driverDescriptor, Port(), SharedOffset(buffer), bytes,
                                      0);
    return CardBusPortWrite(dvState.driverDescriptor, Port(), buffer, bytes, 0);
}

// A card that went silent in the middle of a transfer: its link is broken, so no transfer is
// tried again; the caller's next wait on a buffer ends with the reason.
void TransferSilent(int i) {
    dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
             "The card does not answer: buffer %d was not transferred.\n", i);
    dvState.dmaWord.store(2);
}

void Finish() {
    dvState.dmaWord.store(3);
    threadEnded.store(1);
    DevClockWake(&threadEnded);
}

void ReadLoop() {
    while (stopRequest.load() != 1) {
        const int i = processIndex;
        if (const int32_t st = currentBufferState[i].load(); st != 0) {
            AwaitBuffer(i, st);
            continue;
        }
        while (!hlIsUpldEnabled()) {
            if (stopRequest.load() == 1) return Finish();
            if (Adapter())
                DevClockSleepTicks(1);
            else
                sched_yield(); // polls without sleeping, to keep up with the card
        }
        const int mode = dvState.cardMode;
        if (mode != 0 && mode != 1) continue; // the third mode moves nothing to the host
        if (TransferIn(buffers[i]) == 0) {
            SetBuffer(i, 1);
            processIndex = 1 - i;
            continue;
        }
        const uint32_t first = *static_cast<uint32_t*>(buffers[i]);
        if (errno == ETIMEDOUT) {
            TransferSilent(i);
            break;
        }
        if (mode == 1)
            dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                     Adapter() ? "Bit3 Dma failed, buffer  %d fw = %08x \n"
                               : "dma_start failed, buffer  %d fw = %08x \n",
                     i, first);
        else
            dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                     "dma_start failed, buffer  %d first word = %08x \n", i, first);
        dvState.dmaWord.store(2);
        DevClockSleepTicks(1);
    }
    Finish();
}

void WriteLoop() {
    for (;;) {
        const int i = processIndex;
        const int32_t st = currentBufferState[i].load();
        const bool filled = st == 2;
        if (stopRequest.load() == 1 && !filled) break; // a stop drains a filled buffer first
        if (!filled) {
            AwaitBuffer(i, st);
            continue;
        }
        const int frames = handedFrames[i];
        while (!hlIsDwnldEnabled() || !hlDwnldRoomFor(frames)) {
            if (stopRequest.load() == 1) return Finish();
            DevClockSleepTicks(1);
        }
        const int r = TransferOut(buffers[i], frames);
        if (r == 0) {
            if (Adapter()) DevClockSleepTicks(2);
            SetBuffer(i, 0);
            processIndex = 1 - i;
            continue;
        }
        if (errno == ETIMEDOUT) {
            TransferSilent(i);
            break;
        }
        dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                 Adapter() ? "Bit3 DMA failed, for buffer %d ,code %d \n"
                           : "dma_start failed, for buffer %d ,code %d \n",
                 i, r);
        if (dvState.cardMode == 1) DevClockSleepTicks(10);
        dvState.dmaWord.store(2);
        if (stopRequest.load() == 1) break; // a card that fails every transfer is not retried
    }
    Finish();
}

int Start(bool reading) {
    dvLogf(8, 8, reading ? "hlDmaStartRead Called\n" : "hlDmaStartWrite Called\n");
    if (worker.joinable()) hlDmaKill();
    hostIndex = processIndex = 0;
    hostSlot = 0;
    batchFrames = 1; // a data block's write asks for more once it has started
    handedFrames[0] = handedFrames[1] = 1;
    stopRequest.store(0);
    dvState.dmaWord.store(0);
    currentBufferState[0].store(0);
    currentBufferState[1].store(0);
    if (!buffers[0]) {
        dvState.dmaWord.store(3);
        return dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                        reading ? "Fatal... Sproc failed\n" : "%s%i  Fatal... Sproc failed\n",
                        kDmaModule, __LINE__);
    }
    threadEnded.store(0);
    std::atomic<int32_t> id{-1};
    try {
        worker.thread = std::thread([reading, &id] {
            id.store(int32_t(syscall(SYS_gettid)));
            id.notify_one();
            reading ? ReadLoop() : WriteLoop();
        });
    } catch (...) {
        threadEnded.store(1);
        dvState.dmaWord.store(3);
        return dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__, "Fatal... Sproc failed\n");
    }
    id.wait(-1);
    dvState.dmaChild.store(id.load());
    return 0;
}

// Waits, in pauses of the ticks given, until the thread has left its loop; then joins it.
int WaitEnd(long ticks) {
    long waited = 0;
    while (!threadEnded.load()) {
        if (waited > kEndWaitTicks)
            return dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                            "Transfer thread does not end\n");
        DevClockWaitTicks(&threadEnded, 0, ticks);
        waited += ticks;
    }
    if (worker.joinable()) worker.join();
    return 0;
}
} // namespace

int hlDmaStopped() {
    if (CardBusBroken(dvState.driverDescriptor))
        return dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__, "The card does not answer.\n");
    return -1;
}

int hlDmaAdapter() {
    return dmaAdapter;
}

int hlDmaGetBuffer() {
    dvLogf(8, 8, "hlDmaGetBuffer Called\n");
    if (buffers[0]) hlDmaFreeBuffer();
    if (Adapter()) {
        // Aligned to 4 MB but only 2 MB long: aligned_alloc wants a size that is a multiple.
        if (posix_memalign(&adapterBlock, kVmeBuffer, kAdapterBlock) != 0) adapterBlock = nullptr;
        if (!adapterBlock) {
            std::perror(" memalign failed !!! ");
            std::perror("DMA failure ! ");
            return dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                            "Transfer buffer alloc failed\n");
        }
        buffers[0] = adapterBlock;
        buffers[1] = static_cast<char*>(adapterBlock) + kAdapterHalf;
        const int32_t first[2] = {14, 15}, second[2] = {13, 15};
        CardBusAdapterSetting(dvState.driverDescriptor, 0xC0086293u, first, 2);
        CardBusAdapterSetting(dvState.driverDescriptor, 0xC0086293u, second, 2);
        return 0;
    }
    char line[256];
    int adapter = 0;
    if (readConfigFileEntry("BUS_ADAPTER", line) != 0 ||
        std::sscanf(line, "%*s %d", &adapter) != 1) {
        adapter = 0;
        dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                 "BUS_ADAPTER not set in zuzConfigFile, using adapter %d as default.\n", 0);
    }
    dmaAdapter = adapter;
    dvState.dmaAllocated = 1;
    if (dvState.driverDescriptor < 0) {
        dvState.dmaAllocated = 0;
        return dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                        "Unable to start DMA engine for bus adapter %d\n", adapter);
    }
    if (dvState.frameSize <= 0 || size_t(dvState.frameSize) > kVmeBuffer) {
        dvState.dmaAllocated = 0;
        return dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__, "Transfer buffer alloc failed\n");
    }
    const int fd = dvState.driverDescriptor;
    if (sharedBuffers && !CardBusSharing(fd, sharedBuffers)) { // a link opened since
        CardBusUnshareMemory(sharedBuffers, 2 * kVmeBuffer);
        sharedBuffers = nullptr;
    }
    if (!sharedBuffers)
        sharedBuffers = static_cast<uint8_t*>(CardBusShareMemory(fd, 2 * kVmeBuffer));
    if (sharedBuffers) {
        buffers[0] = sharedBuffers;
        buffers[1] = sharedBuffers + kVmeBuffer;
        buffersShared = true;
        return 0;
    }
    // A card that takes no shared memory gets each frame through the socket.
    for (void*& b : buffers) {
        b = std::aligned_alloc(4096, kVmeBuffer);
        if (!b) {
            hlDmaFreeBuffer();
            return dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                            "Transfer buffer alloc failed\n");
        }
    }
    return 0;
}

int hlDmaFreeBuffer() {
    dvLogf(8, 8, "hlDmaFreeBuffer Called\n");
    if (adapterBlock) {
        std::free(adapterBlock);
        adapterBlock = nullptr;
    } else if (!buffersShared) {
        std::free(buffers[0]);
        std::free(buffers[1]);
    }
    buffersShared = false; // the shared memory stays for the next block on this link
    batchFrames = 1;
    hostSlot = 0;
    buffers[0] = buffers[1] = nullptr;
    dvState.dmaAllocated = 0;
    return 0;
}

int hlDmaStartRead() {
    return Start(true);
}
int hlDmaStartWrite() {
    return Start(false);
}

int hlDmaEndRead() {
    dvLogf(8, 8, "hlDmaEndRead Called\n");
    stopRequest.store(1);
    const int r = WaitEnd(3);
    if (r == 0) DevClockSleepTicks(20);
    dvState.dmaChild.store(-1);
    return r;
}

int hlDmaEndWrite() {
    hlDmaFlushDwnld(); // the frames of a part-filled buffer go before the stop
    stopRequest.store(1);
    dvLogf(8, 8, "hlDmaEndWrite Called\n");
    const int r = WaitEnd(10);
    dvState.dmaChild.store(-1);
    return r;
}

int hlAbortDma() {
    DevClockSleepTicks(20);
    hlDmaEndRead();
    hlDmaFreeBuffer();
    return 0;
}

int hlDmaKill() {
    if (!worker.joinable()) return 0;
    stopRequest.store(1);
    return WaitEnd(1);
}

int hlDmaReadUpldBuffer(void** buffer) {
    // Without sleeping, to keep up with the card; a transfer thread that failed or ended, or a
    // card that delivers nothing for ten minutes of the device clock, ends the wait.
    const auto deadline = CallerDeadline();
    for (unsigned spins = 0; currentBufferState[hostIndex].load() != 1; ++spins) {
        if (dvState.dmaWord.load() != 0) return hlDmaStopped();
        if (spins % 1024 == 0 && std::chrono::steady_clock::now() > deadline)
            return dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                            "The card delivers no frame to buffer %d\n", hostIndex);
        sched_yield();
    }
    *buffer = buffers[hostIndex];
    return 0;
}

int hlDmaReleaseUpldBuffer() {
    SetBuffer(hostIndex, 0);
    hostIndex = 1 - hostIndex;
    return dvState.dmaWord.load() == 0 ? 0 : -1;
}

int hlDmaUplBuffer(void* destination, int length) {
    for (int32_t st; (st = currentBufferState[hostIndex].load()) != 1;) {
        if (dvState.dmaWord.load() != 0) return hlDmaStopped();
        AwaitBuffer(hostIndex, st);
    }
    std::memcpy(destination, buffers[hostIndex], size_t(length));
    return hlDmaReleaseUpldBuffer();
}

int hlNoDmaUplBuffer(void* destination, int length) {
    while (!hlIsUpldEnabled())
        DevClockSleepTicks(1);
    uint32_t* out = static_cast<uint32_t*>(destination);
    for (int i = 0; i < length / 4; ++i)
        if (CardBusPortLoad32(dvState.driverDescriptor, Port() + uint32_t(4 * i), &out[i]) != 0)
            return -1;
    return 0;
}

int hlDmaGetDwnldBuffer(void** buffer) {
    const auto deadline = CallerDeadline();
    for (;;) {
        if (dvState.dmaWord.load() != 0) return hlDmaStopped();
        const int32_t st = currentBufferState[hostIndex].load();
        if (st == 0) break;
        if (std::chrono::steady_clock::now() > deadline) // a card that takes nothing
            return dvReport(kDvFailed, 5, 5, kDmaModule, __LINE__,
                            "The card takes no frame from buffer %d\n", hostIndex);
        AwaitBuffer(hostIndex, st);
    }
    *buffer =
        static_cast<uint8_t*>(buffers[hostIndex]) + size_t(hostSlot) * size_t(dvState.frameSize);
    return 0;
}

namespace {
void HandOver() {
    handedFrames[hostIndex] = hostSlot;
    hostSlot = 0;
    SetBuffer(hostIndex, 2);
    hostIndex = 1 - hostIndex;
}
} // namespace

int hlDmaWriteDwnldBuffer() {
    if (dvState.dmaWord.load() != 0) return hlDmaStopped();
    if (++hostSlot >= batchFrames) HandOver();
    return 0;
}

int hlDmaFlushDwnld() {
    if (hostSlot > 0) HandOver();
    return 0;
}

int hlDmaSetWriteBatch(int frames) {
    const int most =
        dvState.frameSize > 0 && !Adapter() ? int(kVmeBuffer / size_t(dvState.frameSize)) : 1;
    batchFrames = std::clamp(frames, 1, std::max(1, most));
    return batchFrames;
}

int hlDmaDnlBuffer(const void* source, int length) {
    void* b = nullptr;
    if (hlDmaGetDwnldBuffer(&b) != 0) return -1;
    std::memcpy(b, source, size_t(length));
    return hlDmaWriteDwnldBuffer();
}

int read_bit3_dma_start(uint32_t busAddress, void* buffer, int size) {
    const int fd = dvState.driverDescriptor;
    CardBusAdapterSetting(fd, 0x800C6217u, kTransferSetting, 3);
    if (CardBusPortRead(fd, busAddress, buffer, size_t(size), 1) != 0) {
        std::perror("read error");
        return -1;
    }
    CardBusAdapterSetting(fd, 0x20006218u, nullptr, 0);
    return 0;
}

int write_bit3_dma_start(uint32_t busAddress, const void* buffer, int size) {
    const int fd = dvState.driverDescriptor;
    CardBusAdapterSetting(fd, 0x800C6217u, kTransferSetting, 3);
    if (CardBusPortWrite(fd, busAddress, buffer, size_t(size), 1) != 0) {
        std::perror("1 write error");
        std::fprintf(stderr, "args: transferSize = %x, pHostBufferAddress = %p\n", unsigned(size),
                     buffer);
        return -1;
    }
    const int32_t after[3] = {1, 22, 0};
    CardBusAdapterSetting(fd, 0xC00C620Eu, after, 3);
    CardBusAdapterSetting(fd, 0x20006218u, nullptr, 0);
    return 0;
}
