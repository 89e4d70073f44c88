// The paint buffer manager on a small pool: swapped hand-outs, eviction order, the list counts,
// slot 0's size, aliases, where memory comes from, and the refusals that must leave everything
// where it was.
#include "paint/paintbuf.h"
#include "paint/paintbuftest.h"

#include "frame/colordepth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kPage = 4096;

// What the callbacks saw, in order: "in:<tag>" and "out:<tag>" with the buffer's first byte at
// the time (the swap-out must still see the contents).
std::vector<std::string> events;

void SwapIn(PaintBuffer* b) {
    events.push_back("in:" + std::to_string(b->tag));
    memset(b->Fh.buffer, b->tag, 16);
}
void SwapOutCb(PaintBuffer* b) {
    events.push_back("out:" + std::to_string(b->tag) + "=" +
                     std::to_string(b->Fh.buffer ? *static_cast<unsigned char*>(b->Fh.buffer) : -1));
}

struct Counts {
    int free, locked, swappable, swapped;
    bool operator==(const Counts&) const = default;
};
Counts CountsOf(int type) {
    return {PaintGetNumBufsFree(type), PaintGetNumBufsLocked(type), PaintGetNumBufsSwappable(type),
            PaintGetNumBufsSwapped(type)};
}

class PaintBufTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClrSetDepth(8, 0);
        events.clear();
        PaintBufFailRecordsAfter(-1);
    }
    void TearDown() override { PaintBufFailRecordsAfter(-1); }
};

TEST_F(PaintBufTest, SwapBufferNotResidentIsSwappedUntilItsFirstLock) {
    SmallPaintPool pool(kPage, 2);
    ASSERT_EQ(PaintRegisterBufType(0, 16, 16, 8, CLR_FMT_RGBA), 1);
    ASSERT_EQ(PaintAllocateBuffers(0, 2), 2);
    Counts before = CountsOf(0);
    PaintBuffer* b = PaintGetSwapBuffer(0, SwapIn, SwapOutCb, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->admin->status, MEM_SWAPPED);
    EXPECT_EQ(b->Fh.buffer, nullptr);
    EXPECT_EQ(PaintGetNumBufsFree(0), before.free); // its memory went straight back
    EXPECT_TRUE(events.empty());                     // and nobody was told
    EXPECT_EQ(PaintIsBufferInMemory(b), 0);
    b->tag = 7;
    EXPECT_EQ(PaintLockBuffer(b), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"in:7"}));
    EXPECT_EQ(b->loaded, 1);
    EXPECT_EQ(b->admin->status, MEM_LOCKED);
    ASSERT_NE(b->Fh.buffer, nullptr);
    EXPECT_EQ(*static_cast<unsigned char*>(b->Fh.buffer), 7);
    EXPECT_EQ(PaintLockBuffer(b), 0); // already locked
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(PaintBufTest, EvictionTakesTheLatestSwappableAfterItsSwapOut) {
    SmallPaintPool pool(kPage, 0);
    ASSERT_EQ(PaintRegisterBufType(2, 16, 16, 8, CLR_FMT_RGBA), 1); // slot 2: no frame stretch
    ASSERT_EQ(PaintAllocateBuffers(2, 2), 2);                        // from the heap
    ASSERT_EQ(PaintGetNumBufsAllocable(2), 0);
    PaintBuffer* a = PaintGetSwapBuffer(2, SwapIn, SwapOutCb, 1);
    PaintBuffer* b = PaintGetSwapBuffer(2, SwapIn, SwapOutCb, 1);
    ASSERT_TRUE(a && b);
    a->tag = 1, b->tag = 2;
    memset(a->Fh.buffer, 0xA, 16);
    memset(b->Fh.buffer, 0xB, 16);
    void* bMemory = b->Fh.buffer;
    PaintBuffer* c = PaintGetLockedBuffer(2);
    ASSERT_NE(c, nullptr);
    // B went, told while it still had its pixels; A kept its memory.
    EXPECT_EQ(events, (std::vector<std::string>{"out:2=11"}));
    EXPECT_EQ(c->Fh.buffer, bMemory);
    EXPECT_EQ(b->admin->status, MEM_SWAPPED);
    EXPECT_EQ(b->Fh.buffer, nullptr);
    EXPECT_EQ(a->admin->status, MEM_SWAPPABLE);
    EXPECT_EQ(*static_cast<unsigned char*>(a->Fh.buffer), 0xA);
    EXPECT_EQ(CountsOf(2), (Counts{0, 1, 1, 1}));
    // Locking B again evicts A (now the only swappable one) and rebuilds B.
    events.clear();
    EXPECT_EQ(PaintLockBuffer(b), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"out:1=10", "in:2"}));
    EXPECT_EQ(CountsOf(2), (Counts{0, 2, 0, 1}));
}

TEST_F(PaintBufTest, LockUnlockAndReleaseMoveBetweenTheLists) {
    SmallPaintPool pool(kPage, 4);
    ASSERT_EQ(PaintRegisterBufType(0, 16, 16, 8, CLR_FMT_RGBA), 1);
    ASSERT_EQ(PaintAllocateBuffers(0, 3), 3);
    PaintBuffer* locked = PaintGetLockedBuffer(0);
    PaintBuffer* swap = PaintGetSwapBuffer(0, SwapIn, SwapOutCb, 1);
    EXPECT_EQ(CountsOf(0), (Counts{1, 1, 1, 0}));

    PaintUnlockBuffer(locked); // no callbacks: stays locked for life
    EXPECT_EQ(locked->admin->status, MEM_LOCKED);
    EXPECT_EQ(PaintLockBuffer(swap), 1);
    EXPECT_EQ(CountsOf(0), (Counts{1, 2, 0, 0}));
    PaintUnlockBuffer(swap);
    EXPECT_EQ(CountsOf(0), (Counts{1, 1, 1, 0}));

    setRect(&locked->Fh.active, 2, 2, 5, 5);
    locked->Fh.outside = 1;
    locked->tag = 99;
    EXPECT_EQ(PaintReleaseBuffer(locked), 1);
    EXPECT_EQ(CountsOf(0), (Counts{2, 0, 1, 0}));
    EXPECT_EQ(locked->Fh.active.x1, 0); // the record is free but still readable here
    EXPECT_EQ(locked->Fh.active.x2, 15);
    EXPECT_EQ(locked->Fh.outside, 0);
    EXPECT_EQ(locked->tag, 0);
    EXPECT_EQ(PaintReleaseBuffer(locked), 1); // a free buffer: nothing changes
    EXPECT_EQ(CountsOf(0), (Counts{2, 0, 1, 0}));
    EXPECT_EQ(PaintReleaseBuffer(nullptr), 0);

    ASSERT_EQ(SwapOut(swap, 1), 1);
    EXPECT_EQ(CountsOf(0), (Counts{3, 0, 0, 1}));
    EXPECT_EQ(PaintReleaseBuffer(swap), 1); // a swapped record is freed
    EXPECT_EQ(CountsOf(0), (Counts{3, 0, 0, 0}));
}

TEST_F(PaintBufTest, ForeignAndBrokenRecordsAreRefused) {
    SmallPaintPool pool(kPage, 1);
    ASSERT_EQ(PaintRegisterBufType(0, 16, 16, 8, CLR_FMT_RGBA), 1);
    ASSERT_EQ(PaintAllocateBuffers(0, 1), 1);
    PaintBuffer foreign{};
    unsigned char pixels[64];
    FrameHeaderInit(&foreign.Fh, pixels, CLR_FMT_RGBA, 8, 4, 4);
    EXPECT_EQ(PaintReleaseBuffer(&foreign), 0);
    EXPECT_EQ(PaintLockBuffer(&foreign), 0);
    EXPECT_EQ(SwapOut(&foreign, 1), 0);
    foreign.type = 7;
    EXPECT_EQ(PaintReleaseBuffer(&foreign), 0);
    // A real record copied by value is not the record the manager handed out.
    PaintBuffer* real = PaintGetLockedBuffer(0);
    PaintBuffer copy = *real;
    EXPECT_EQ(PaintReleaseBuffer(&copy), 0);
    EXPECT_EQ(CountsOf(0), (Counts{0, 1, 0, 0}));
    EXPECT_EQ(PaintGetSwapBuffer(0, nullptr, SwapOutCb, 1), nullptr); // nobody could refill it
    EXPECT_EQ(PaintGetLockedBuffer(1), nullptr);                      // empty slot
    EXPECT_EQ(PaintGetLockedBuffer(3), nullptr);                      // outside the slots
    EXPECT_EQ(PaintGetLockedBuffer(-1), nullptr);
    EXPECT_EQ(PaintAllocateBuffers(5, 1), 0);
}

TEST_F(PaintBufTest, SlotZeroIsOnePoolPageAndCarvesFrameThenAuxiliaryThenHeap) {
    SmallPaintPool pool(kPage, 2);
    ASSERT_EQ(PaintRegisterBufType(0, 8, 8, 8, CLR_FMT_RGBA), 1); // 256 bytes of image
    EXPECT_EQ(PaintGetBufSize(0), int(FramePageSize));
    EXPECT_EQ(PaintGetNumBufsAllocable(0), 17 + 2);
    EXPECT_EQ(PaintAllocateBuffers(0, 17), 17);
    EXPECT_EQ(PaintGetNumBufsAllocable(0), 2);
    EXPECT_EQ(PaintAllocateBuffers(0, 4), 4);
    EXPECT_EQ(PaintGetNumBufsAllocable(0), 0);
    std::vector<PaintBuffer*> got;
    while (PaintBuffer* b = PaintGetLockedBuffer(0))
        got.push_back(b);
    ASSERT_EQ(got.size(), 21u);
    // Stacks: the last made comes out first, so the heap ones lead.
    int frame = 0, aux = 0, heap = 0;
    for (size_t i = 0; i < got.size(); i++) {
        void* m = got[i]->Fh.buffer;
        if (pool.InFrameStretch(m)) frame++;
        else if (pool.InPool(m)) aux++;
        else {
            heap++;
            EXPECT_LT(i, 2u) << "heap buffers were made last";
        }
        EXPECT_EQ(got[i]->admin->owned, pool.InPool(m) ? 0 : 1);
    }
    EXPECT_EQ(frame, 17);
    EXPECT_EQ(aux, 2);
    EXPECT_EQ(heap, 2);
    EXPECT_EQ(PaintGetLockedBuffer(0), nullptr); // exhausted: nothing evictable, no heap
}

TEST_F(PaintBufTest, WideSlotNeverTouchesTheFrameStretch) {
    SmallPaintPool pool(kPage, 2);
    ASSERT_EQ(PaintRegisterBufType(2, 32, 16, 8, CLR_FMT_RGBA), 1);
    EXPECT_EQ(PaintGetBufSize(2), 32 * 16 * 4);
    EXPECT_EQ(PaintGetNumBufsAllocable(2), 2 * int(kPage) / (32 * 16 * 4));
    ASSERT_EQ(PaintAllocateBuffers(2, 4), 4);
    for (int i = 0; i < 4; i++) {
        PaintBuffer* b = PaintGetLockedBuffer(2);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(pool.InFrameStretch(b->Fh.buffer));
        EXPECT_TRUE(pool.InPool(b->Fh.buffer));
    }
}

TEST_F(PaintBufTest, AliasSharesTheRecordAndCountsTheAuxiliaryStretchOnly) {
    SmallPaintPool pool(kPage, 3);
    ASSERT_EQ(PaintRegisterBufType(0, 16, 16, 8, CLR_FMT_RGBA), 1);
    EXPECT_EQ(PaintEstablishBufferAlias(1, 2), 0); // slot 2 is empty
    ASSERT_EQ(PaintEstablishBufferAlias(2, 0), 1);
    EXPECT_EQ(PaintGetNumBufsAllocable(0), 20);
    EXPECT_EQ(PaintGetNumBufsAllocable(2), 3);
    EXPECT_EQ(PaintGetBufSize(2), PaintGetBufSize(0));
    PaintBuffer* b = PaintGetLockedBuffer(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, 0);
    EXPECT_FALSE(pool.InFrameStretch(b->Fh.buffer));
    EXPECT_EQ(PaintGetNumBufsLocked(0), 1); // one record behind both slots
    EXPECT_EQ(PaintGetNumBufsLocked(2), 1);
    // Registration on an occupied slot, registered or alias, changes nothing.
    EXPECT_EQ(PaintRegisterBufType(0, 4, 4, 8, CLR_FMT_RGBA), 0);
    EXPECT_EQ(PaintRegisterBufType(2, 4, 4, 8, CLR_FMT_RGBA), 0);
    EXPECT_EQ(PaintEstablishBufferAlias(2, 0), 0);
    EXPECT_EQ(PaintGetBufSize(2), int(kPage));
    EXPECT_EQ(PaintRegisterBufType(3, 4, 4, 8, CLR_FMT_RGBA), 0);
    // The shared record is freed once (a second free would abort under the allocator's checks).
    PaintUnInitBufMgt();
    EXPECT_EQ(PaintGetBufSize(0), 0);
    EXPECT_EQ(PaintGetBufSize(2), 0);
    EXPECT_EQ(PaintRegisterBufType(2, 4, 4, 8, CLR_FMT_RGBA), 1); // the slot is empty again
}

TEST_F(PaintBufTest, NothingMovesWhenARecordOrMemoryCannotBeHad) {
    SmallPaintPool pool(kPage, 0);
    ASSERT_EQ(PaintRegisterBufType(2, 16, 16, 8, CLR_FMT_RGBA), 1);
    ASSERT_EQ(PaintAllocateBuffers(2, 1), 1);
    PaintBuffer* a = PaintGetSwapBuffer(2, SwapIn, SwapOutCb, 1);
    ASSERT_NE(a, nullptr);
    a->tag = 3;
    void* memory = a->Fh.buffer;

    // Swap-out without a record for the memory: the buffer stays, nobody is told.
    PaintBufFailRecordsAfter(0);
    EXPECT_EQ(SwapOut(a, 1), 0);
    EXPECT_EQ(a->admin->status, MEM_SWAPPABLE);
    EXPECT_EQ(a->Fh.buffer, memory);
    EXPECT_TRUE(events.empty());
    // A request that would have to evict it fails the same way, nothing half moved.
    EXPECT_EQ(PaintGetLockedBuffer(2), nullptr);
    EXPECT_EQ(CountsOf(2), (Counts{0, 0, 1, 0}));
    EXPECT_EQ(PaintGetSwapBuffer(2, SwapIn, SwapOutCb, 0), nullptr);
    EXPECT_EQ(CountsOf(2), (Counts{0, 0, 1, 0}));
    PaintBufFailRecordsAfter(-1);

    // Swap-in with no memory anywhere: the swapped buffer stays swapped and intact.
    ASSERT_EQ(SwapOut(a, 1), 1);
    PaintBuffer* holder = PaintGetLockedBuffer(2);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(CountsOf(2), (Counts{0, 1, 0, 1}));
    events.clear();
    EXPECT_EQ(InMemory(a), 0);
    EXPECT_EQ(PaintLockBuffer(a), 0);
    EXPECT_EQ(a->admin->status, MEM_SWAPPED);
    EXPECT_EQ(a->admin->owner, a);
    EXPECT_EQ(CountsOf(2), (Counts{0, 1, 0, 1}));
    EXPECT_TRUE(events.empty());
    // Once memory is back the same lock works.
    PaintReleaseBuffer(holder);
    EXPECT_EQ(PaintLockBuffer(a), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"in:3"}));
}

TEST_F(PaintBufTest, AllocationStopsAtTheFirstRecordItCannotMakeAndKeepsTheRest) {
    SmallPaintPool pool(kPage, 1);
    ASSERT_EQ(PaintRegisterBufType(0, 16, 16, 8, CLR_FMT_RGBA), 1);
    PaintBufFailRecordsAfter(2); // one buffer's two records, then nothing
    EXPECT_EQ(PaintAllocateBuffers(0, 3), 1);
    EXPECT_EQ(CountsOf(0), (Counts{1, 0, 0, 0}));
    PaintBufFailRecordsAfter(-1);
    EXPECT_EQ(PaintGetNumBufsAllocable(0), 17); // the failed one took no stretch bytes
}

} // namespace
