// The framestore disk test on the raw blocks of the current partition. A write test first takes
// every free frame of the partition for itself and writes only inside those, so clip frames and
// the reserved frames are never touched; it gives them back at the end, also after an error.
#include "frames/disktest.h"

#include "base/error.h"
#include "base/message.h"
#include "display/pointer.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "menu/cursor.h"
#include "menu/menu.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Measures the transfer rate of the current partition by moving runs of slots between the disk
// blocks and FrameA. TestDisks takes the settings below, asks for confirmation before a write, and
// calls DiskTestRun. That loops over the passes, gets each starting slot from DiskTestFirstSlot,
// fits the run to the partition and transfers it. For a write, HeldFrames first allocates the free
// frames, and its map decides which slots of a run may be written. The result goes back to
// TestDisks for display.
DiskTestNumeric TestDisksPasses = {200, 1, 10000, 1};
DiskTestNumeric TestDisksFrames = {10, 1, 50, 1};
DiskTestNumeric TestDisksMode = {0, 0, 2, 1};
DiskTestNumeric TestDisksReadWrite = {0, 0, 1, 1};
DiskTestNumeric TestDisksFrameProxy = {0, 0, 1, 1};

namespace {

const char* const OrderLabel[] = {"Sequential", "Random", "Butterfly"};
const char* const DirectionLabel[] = {"Read", "Write"};
const char* const KindLabel[] = {"Frame", "Proxy"};

// The free frames the write test holds, given back when it ends however it ends.
struct HeldFrames {
    std::vector<char> held; // by frame number
    std::vector<int> list;
    // The number of free frames is read once, before the loop starts taking them, and an
    // allocation that fails early just ends the loop with what was obtained.
    explicit HeldFrames(int total) : held(size_t(total > 0 ? total : 0), 0) {
        int free = getNbFreeFrames();
        for (int i = 0; i < free; ++i) {
            int f = allocFreeFrame();
            if (f < 0) break;
            list.push_back(f);
            // A frame number beyond the map stays in the list, so it is still released, but has()
            // denies it and it is never written.
            if (f < int(held.size())) held[size_t(f)] = 1;
        }
    }
    ~HeldFrames() {
        for (int f : list)
            decFrameRef(f);
    }
    bool has(int f) const { return f >= 0 && f < int(held.size()) && held[size_t(f)]; }
};

} // namespace

int DiskTestFirstSlot(int order, int p, int passes, int n, int total, long r) {
    long m;
    switch (order) {
    case DISK_TEST_RANDOM:
        // Taking the remainder by total - n keeps the whole run inside the partition: a draw of
        // 12345 with 1000 slots and runs of 10 gives 12345 % 990 = 465.
        m = total > n ? r % (total - n) : 0;
        break;
    case DISK_TEST_BUTTERFLY:
        // Odd passes climb from slot 0 and even passes climb towards the end, starting passes - p
        // / 2 runs before it. With 4 passes of 10 on 1000 slots the starts are 960, 0, 970, 10.
        m = p % 2 ? long(p / 2) * n : long(total) - long(passes - p / 2) * n;
        break;
    default:
        m = long(p) * n;
        break;
    }
    // Sequential pass 100 of 10 slots on 1000 would start at 1000 and starts at 900 instead; pass
    // 101 starts at 899. For a small p the run can still reach past the end, which DiskTestRun
    // corrects.
    if (m >= total) m = long(total) - p;
    if (m < 0) m = 0;
    return int(m);
}

DiskTestResult DiskTestRun(int passes, int n, int order, int write, int proxy, bool (*stop)()) {
    DiskTestResult result;
    if (!Proxys) proxy = 0;
    const unsigned long itemBlocks = proxy ? ProxyBlockSizeIO : FrameBlockSizeIO;
    const unsigned long itemBytes = proxy ? ProxyByteSizeIO : FrameByteSizeIO;
    const unsigned long first = proxy ? ProxyStartBlock : FrameStartBlock;
    const unsigned long step = proxy ? ProxyStepSize : FrameStepSize;
    const uint64_t pool = uint64_t(MemoryTotalBuffers) * FramePageSize;
    // The run must fit in the buffer memory, so n shrinks to the whole items the pool holds. The
    // caller learns the reduced number from result.slots.
    if (itemBytes && pool / itemBytes < uint64_t(n)) n = int(pool / itemBytes);
    if (n < 1 || FramesTotal <= 0) return result;
    result.slots = n;
    // Without more slots than one transfer the runs cannot move: one run from slot 0.
    srandom(unsigned(passes));
    if (write && FrameA) ReadFrame(0, FrameA); // real picture data to write
    HeldFrames* held = write ? new HeldFrames(FramesTotal) : nullptr;
    // The destructor gives the frames back on every way out of the function, including an
    // exception thrown during a transfer. For a read test the pointer is null and deleting it does
    // nothing.
    struct Release {
        HeldFrames* h;
        ~Release() { delete h; }
    } release{held};
    const unsigned long block = GetDiskBlockSize();
    // The clock starts after the frames are allocated and the picture is read, so the rate covers
    // only the passes.
    auto start = std::chrono::steady_clock::now();
    int p = 0;
    for (; p < passes; ++p) {
        if (p % 10 == 0) CursorBusy();
        // The generator was seeded with the number of passes, so the same settings repeat the same
        // sequence of draws.
        int m = DiskTestFirstSlot(order, p, passes, n, FramesTotal,
                                  order == DISK_TEST_RANDOM ? random() : 0);
        // Pulls back a run that would cross the end: 20 slots, runs of 10 and a start of 18 give
        // 10. If the partition has fewer than n slots, the start is 0 and count below becomes
        // FramesTotal.
        if (m + n > FramesTotal) m = FramesTotal > n ? FramesTotal - n : 0;
        const int count = m + n > FramesTotal ? FramesTotal - m : n;
        auto transfer = [&](int slot, int slots) {
            const unsigned long b = first + (unsigned long)slot * itemBlocks;
            int r = write ? BlockWrite(FrameA, b, slots * itemBlocks, step)
                          : BlockRead(FrameA, b, slots * itemBlocks, step);
            // A failed transfer is counted and adds no megabytes, but the test goes on with the
            // next one.
            if (r != 0) {
                ++result.failures;
                std::printf("Test Disks Failed Count %d\n", p);
                std::printf("UNIX : %s\n", std::strerror(errno));
            } else {
                result.megabytes += double(block) * double(slots) * double(itemBlocks) / 1048576.0;
            }
        };
        if (!write) {
            transfer(m, count);
        } else {
            // Only inside runs of frames the test holds.
            int s = m;
            // Splits the range into stretches of held frames, each written by its own transfer.
            // For slots 20 to 29 with 22, 23, 24 and 27 held, the calls are transfer(22, 3) and
            // transfer(27, 1). A range without held frames writes nothing.
            while (s < m + count) {
                if (!held->has(s)) {
                    ++s;
                    continue;
                }
                int e = s;
                while (e < m + count && held->has(e))
                    ++e;
                transfer(s, e - s);
                s = e;
            }
        }
        if (stop && stop()) {
            // The break skips the loop's own increment, so the pass just finished is counted here.
            ++p;
            break;
        }
    }
    result.passes = p;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

void TestDisks() {
    if (!getCurrentPartitionManager()) Error(114, "No framestore partition is open");
    const int write = TestDisksReadWrite.value != 0;
    if (write) {
        MessageDisplay(10);
        if (!MenuCheckConfirm(nullptr)) Error(10);
    }
    CursorBusy();
    PointerWaitOff();
    const int proxy = Proxys ? TestDisksFrameProxy.value : 0;
    // The mode indexes OrderLabel, so a value outside 0 to 2 falls back to sequential.
    const int order =
        TestDisksMode.value >= 0 && TestDisksMode.value <= 2 ? TestDisksMode.value : 0;
    MessageDisplay(11, OrderLabel[order], KindLabel[proxy], DirectionLabel[write]);
    DiskTestResult r = DiskTestRun(TestDisksPasses.value, TestDisksFrames.value, order, write,
                                   proxy, [] { return PointerReadPressure() != 0; });
    // When the buffers could not hold the requested run, the setting takes the size actually used
    // and its item is redrawn.
    if (r.slots != TestDisksFrames.value) {
        TestDisksFrames.value = r.slots;
        MenuUpdate(&TestDisksFrames, 0);
    }
    const double perSlot = r.passes && r.slots ? r.seconds / (double(r.passes) * r.slots) : 0;
    if (PickItem) PickItem->lit = 0; // the button is released when the test ends
    MenuDisplay();
    MessageDisplay(12, OrderLabel[order], KindLabel[proxy], DirectionLabel[write],
                   r.slotsPerSecond(), perSlot, r.megabytesPerSecond());
    std::printf("%s\n", MessageBuffer);
    CursorChange(1);
}
