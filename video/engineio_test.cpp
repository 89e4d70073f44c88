// The engine's frame sources and sinks on a real framestore: raw frames placed at the end of each
// run of the clip's own slots, read and written in contiguous groups of up to six, finished
// frames and proxies written into the clip, the front clip's frames read with a pause, streams
// that refuse once ended, and the abort monitor.
#include "framestore/partitionmanager.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "tasks/mptest.h"
#include "video/engineio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(EnginePlacement, RawFramesFillEachRunFromItsEnd) {
    const uint32_t start = 1000, slot = 2000, raw = 1400;
    auto S = [&](int frameNumber) { return start + uint32_t(frameNumber) * slot; };
    struct Case {
        std::vector<int> numbers;
        std::vector<uint32_t> expected;
    };
    std::vector<Case> cases;
    {
        Case one{{20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, {}};
        for (int i = 0; i < 10; ++i)
            one.expected.push_back(S(20) + 6000 + uint32_t(i) * raw);
        cases.push_back(one);
    }
    {
        Case two{{20, 21, 22, 23, 24, 40, 41, 42, 43, 44}, {}};
        // The later run takes raw frames 3 .. 9 back to back up to its end; 0 .. 2 go before.
        for (int i = 0; i < 3; ++i)
            two.expected.push_back(S(25) - 3 * raw + uint32_t(i) * raw);
        for (int i = 3; i < 10; ++i)
            two.expected.push_back(S(45) - 7 * raw + uint32_t(i - 3) * raw);
        cases.push_back(two);
    }
    {
        Case single{{7}, {S(7) + slot - raw}};
        cases.push_back(single);
    }
    for (const Case& c : cases) {
        std::vector<uint32_t> list(c.numbers.size());
        ASSERT_EQ(ImpactRawFramePlacement(c.numbers.data(), int(c.numbers.size()), start, slot, raw,
                                          list.data()),
                  0);
        EXPECT_EQ(list, c.expected);
        // Raw frame i never lies in a slot of a later index: writing finished frame i into its
        // own slot cannot overwrite a raw frame still to be read.
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                const uint32_t slotStart = S(c.numbers[j]);
                EXPECT_FALSE(list[i] < slotStart + slot && list[i] + raw > slotStart)
                    << "raw frame " << i << " overlaps the slot of frame " << j;
            }
    }
    uint32_t dummy[1];
    int n[] = {3};
    EXPECT_EQ(ImpactRawFramePlacement(n, 1, start, slot, slot + 1, dummy),
              -1); // larger than a slot
    EXPECT_EQ(ImpactRawFramePlacement(n, 0, start, slot, raw, dummy), -1);
}

class EngineFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store = new ClipStoreForTest(200); }
    static void TearDownTestSuite() {
        delete store;
        store = nullptr;
    }
    void SetUp() override {
        pm = getCurrentPartitionManager();
        ASSERT_NE(pm, nullptr);
        pt = pm->getPartitionTable();
        block = GetDiskBlockSize();
        // A raw frame of whole blocks, a good deal smaller than a slot.
        rawBlocks = pt->frameblocksize * 2 / 3;
        rawBytes = int(rawBlocks * block);
    }
    void TearDown() override {
        DestinationClipPtr = nullptr;
        FrontClipPtr = nullptr;
    }
    // A clip whose frames are taken from the free frames in the given pattern: true takes the next
    // free frame, false skips one (leaving a gap between runs).
    ClipRecord* ClipOf(const std::vector<bool>& pattern) {
        ClipRecord* c = ReelAllocateClip(0, 0, -1);
        std::vector<int> skipped;
        for (bool take : pattern) {
            const int frame = allocFreeFrame();
            if (!take) {
                skipped.push_back(frame);
                continue;
            }
            ClipAllocateFrames(c, 1);
            ClipFramePtr->No = frame;
        }
        for (int f : skipped)
            decFrameRef(f);
        return c;
    }
    static std::vector<uint8_t> Pattern(int frames, size_t bytes, int seed) {
        std::vector<uint8_t> v(size_t(frames) * bytes);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint8_t(i * 7 + seed + i / bytes * 13);
        return v;
    }
    static ClipStoreForTest* store;
    libio::PartitionManager* pm = nullptr;
    libio::KQPartitionTable* pt = nullptr;
    unsigned long block = 0;
    uint32_t rawBlocks = 0;
    int rawBytes = 0;
};
ClipStoreForTest* EngineFrames::store = nullptr;

TEST_F(EngineFrames, RawFramesGoInContiguousGroupsOfSixInsideTheClipsSlotsAndComeBackTheSame) {
    // Ten frames in two runs: 0 .. 3 and, after a gap, 4 .. 9.
    ClipRecord* clip = ClipOf({true, true, true, true, false, true, true, true, true, true, true});
    DestinationClipPtr = clip;
    const int n = clip->Frames;
    ASSERT_EQ(n, 10);
    DirectToDiskFrameSink sink(rawBytes, 0, n);
    ASSERT_TRUE(sink.places.ok());
    for (int i = 0; i < n; ++i) {
        const uint32_t first = sink.places.list()[i];
        bool inside = false;
        for (int j = 0; j < n; ++j) {
            const uint32_t slot = pt->framestart + uint32_t(clip->table[j].No) * pt->frameblocksize;
            inside |=
                first >= slot && first + rawBlocks <= slot + pt->frameblocksize +
                                                          (j + 1 < n ? pt->frameblocksize : 0);
        }
        EXPECT_TRUE(inside) << "raw frame " << i << " outside the clip";
    }
    std::vector<uint8_t> raw = Pattern(n, size_t(rawBytes), 5);
    ASSERT_EQ(sink.start(), 0);
    std::vector<int> groups;
    while (sink.written < n) {
        int k = sink.putFrame(raw.data() + size_t(sink.written) * rawBytes, n - sink.written);
        ASSERT_GT(k, 0);
        groups.push_back(k);
    }
    // Where the runs meet the raw frames stop following each other.
    int first = 0;
    for (int i = 1; i < n; ++i)
        if (sink.places.list()[i] != sink.places.list()[i - 1] + rawBlocks) first = i;
    ASSERT_GT(first, 0);
    EXPECT_EQ(groups.front(), std::min(first, 6));

    DirectFromDiskFrameSource source(rawBytes, 0, n);
    source.nFrames = n;
    ASSERT_EQ(source.start(), 0);
    std::vector<uint8_t> back(raw.size());
    std::vector<int> reads;
    while (source.queryState() == STREAM_STARTED) {
        int k = source.getFrame(back.data() + size_t(source.delivered) * rawBytes, 8);
        ASSERT_GT(k, 0);
        reads.push_back(k);
    }
    EXPECT_EQ(source.queryState(), STREAM_END);
    EXPECT_EQ(back, raw);
    EXPECT_LE(*std::max_element(reads.begin(), reads.end()), 6);
    EXPECT_EQ(source.getFrame(back.data(), 1), -1); // ended
}

TEST_F(EngineFrames, ReadsAskedForFewerFramesStopAtTheFirstBreak) {
    // Ten frames in one run: every raw frame follows the one before.
    ClipRecord* clip = ClipOf(std::vector<bool>(10, true));
    DestinationClipPtr = clip;
    std::vector<uint8_t> buffer(size_t(8) * rawBytes);
    DirectFromDiskFrameSource eight(rawBytes, 0, 10);
    eight.nFrames = 10;
    eight.start();
    EXPECT_EQ(eight.getFrame(buffer.data(), 8), 6);
    EXPECT_EQ(eight.getFrame(buffer.data(), 8), 4); // the rest of nFrames

    // Two runs of two: asked for 4, the first read stops at the break.
    ClipRecord* split = ClipOf({true, true, false, true, true});
    DestinationClipPtr = split;
    DirectFromDiskFrameSource four(rawBytes, 0, 4);
    four.nFrames = 4;
    four.start();
    int k = four.getFrame(buffer.data(), 4);
    EXPECT_GE(k, 1);
    EXPECT_LT(k, 4);
}

TEST_F(EngineFrames, RefusalsComeBeforeAnyWrite) {
    ClipRecord* clip = ClipOf({true, true});
    DestinationClipPtr = clip;
    const uint32_t slot0 = pt->framestart + uint32_t(clip->table[0].No) * pt->frameblocksize;
    std::vector<uint8_t> before(size_t(pt->frameblocksize) * block), after(before.size());
    ASSERT_EQ(BlockRead(before.data(), slot0, pt->frameblocksize, pt->framestepsize), 0);
    std::vector<uint8_t> raw = Pattern(2, size_t(rawBytes) + 100, 9);

    struct Case {
        const char* what;
        int rawBytes, frames;
        bool endFirst;
    };
    for (Case c :
         {Case{"not whole blocks", rawBytes + 100, 2, false},
          Case{"larger than a slot", int((pt->frameblocksize + 1) * block), 2, false},
          Case{"no frames", rawBytes, 0, false}, Case{"ended by an abort", rawBytes, 2, true}}) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        DirectToDiskFrameSink sink(c.rawBytes, 0, c.frames);
        testing::internal::GetCapturedStdout();
        sink.start();
        if (c.endFirst) sink.end();
        EXPECT_EQ(sink.putFrame(raw.data(), 2), -1);
        EXPECT_EQ(sink.written, 0);
        EXPECT_NE(sink.queryState(), STREAM_STARTED);
    }
    ASSERT_EQ(BlockRead(after.data(), slot0, pt->frameblocksize, pt->framestepsize), 0);
    EXPECT_EQ(after, before);
}

TEST_F(EngineFrames, TheFrontClipSourcePausesAfterStopAfterAndEndsAfterItsFrames) {
    ClipRecord* clip = ClipStoreForTest::MakeClip(0, 5, 3);
    FrontClipPtr = clip;
    FrameStoreFrameSource source(int(FrameBufferSize), 0);
    source.nFrames = 5;
    source.stopAfter = 3;
    source.start();
    std::vector<uint8_t> frame(FrameBufferSize);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(source.getFrame(frame.data(), 1), 1);
        EXPECT_EQ(frame, ClipStoreForTest::Read(clip, i));
    }
    EXPECT_EQ(source.queryState(), STREAM_STOPPED);
    // A reader would now wait; started again, it delivers the last two and ends.
    std::atomic<int> got{0};
    std::thread reader([&] {
        while (source.getFrame(frame.data(), 1) == 1)
            ++got;
    });
    source.start();
    reader.join();
    EXPECT_EQ(got.load(), 2);
    EXPECT_EQ(source.delivered, 5);
    EXPECT_EQ(source.queryState(), STREAM_END);
}

std::atomic<int> pauses{0};

TEST_F(EngineFrames, FinishedFramesAndProxiesGoIntoTheDestinationClip) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 2, 40);
    ClipRecord* clip = ClipOf(std::vector<bool>(12, true));
    DestinationClipPtr = clip;
    FrameStoreFrameDataSink data;
    data.start();
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> f = ClipStoreForTest::Read(source, i);
        ASSERT_EQ(data.putFrame(f.data(), 1), 1);
        const size_t pixels = size_t(FrameWidth) * FrameHeight * 3; // the slot's identity aside
        EXPECT_EQ(0, std::memcmp(ClipStoreForTest::Read(clip, i).data(), f.data(), pixels));
    }

    pauses = 0;
    auto* saved = ImpactProxySinkPause;
    ImpactProxySinkPause = [](Ring*) { ++pauses; };
    FrameStoreFrameProxySink proxies(12);
    proxies.start();
    const size_t proxyBytes = size_t(pt->proxyblocksize) * block;
    std::vector<uint8_t> p = Pattern(12, proxyBytes, 1);
    struct Step {
        int offered, written, pausesAfter;
    };
    // With 12 frames it pauses while fewer than 2 are written; contiguous proxies go at once.
    for (Step s : {Step{1, 1, 1}, Step{1, 2, 1}, Step{4, 6, 1}, Step{6, 12, 1}}) {
        int k = proxies.putFrame(p.data() + size_t(proxies.written) * proxyBytes, s.offered);
        EXPECT_EQ(k, s.offered);
        EXPECT_EQ(proxies.written, s.written);
        EXPECT_EQ(pauses.load(), s.pausesAfter);
    }
    ImpactProxySinkPause = saved;
    std::vector<uint8_t> back(proxyBytes);
    for (int i : {0, 5, 11}) {
        ASSERT_EQ(BlockRead(back.data(),
                            pt->proxystart + uint32_t(clip->table[i].No) * pt->proxyblocksize,
                            pt->proxyblocksize, pt->proxystepsize),
                  0);
        EXPECT_EQ(0, std::memcmp(back.data(), p.data() + size_t(i) * proxyBytes, proxyBytes)) << i;
    }
}

// The proxy sink's pause lets proxies gather in its ring, but no longer than the ring has room:
// once every slot is valid (or the converter has marked the end) the producer can put in
// nothing more, and waiting on would hold up the whole conversion.
TEST_F(EngineFrames, TheProxySinksPauseEndsOnceItsRingIsFull) {
    DestinationClipPtr = ClipOf(std::vector<bool>(12, true));
    const int proxyBytes = int(pt->proxyblocksize * block);
    struct Case {
        const char* what;
        int validBefore;    // slots valid when the sink writes its first one
        bool fillMeanwhile; // another thread commits the rest while the sink pauses
        bool markEnd;
        bool waitsWholePause;
    };
    for (const Case c : {Case{"a full ring", 3, false, false, false},
                         Case{"filled while pausing", 1, true, false, false},
                         Case{"the end marked", 1, false, true, false},
                         Case{"room left, nothing coming", 1, false, false, true}}) {
        Ring ring(proxyBytes, 3);
        ASSERT_EQ(ring.valid(c.validBefore), 0);
        if (c.markEnd) ring.no_new_data();
        FrameStoreFrameProxySink proxies(12); // pauses while fewer than 2 are written
        proxies.gathering = &ring;
        proxies.start();
        std::thread producer;
        if (c.fillMeanwhile) producer = std::thread([&] { ring.valid(3 - c.validBefore); });
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(proxies.putFrame(ring.slots(), 1), 1) << c.what;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        if (producer.joinable()) producer.join();
        if (c.waitsWholePause)
            EXPECT_GE(ms, 450) << c.what;
        else
            EXPECT_LT(ms, 300) << c.what; // the whole half second before
    }
}

std::atomic<int> interrupt{0};

TEST(EngineAbort, ThePenEndsTheSinkAndTheMonitorStopsWhenDestroyed) {
    MpSession session(2);
    auto* savedAsk = ImpactUserInterrupt;
    auto* savedPause = ImpactAbortMonitorPause;
    ImpactUserInterrupt = [] { return interrupt.load(); };
    ImpactAbortMonitorPause = [] { std::this_thread::yield(); };
    struct Sink : FrameSink {
        int putFrame(void*, int) override { return running() ? 1 : -1; }
    } sink;
    sink.start();
    {
        AbortMonitor monitor(nullptr, &sink);
        ASSERT_EQ(monitor.start(), 0);
        EXPECT_EQ(monitor.aborted.load(), 0);
        interrupt = 1;
        monitor.waitFinish();
        EXPECT_EQ(monitor.aborted.load(), 1);
    }
    EXPECT_EQ(sink.queryState(), STREAM_END);
    EXPECT_EQ(sink.putFrame(nullptr, 1), -1);
    // A monitor destroyed while nobody pressed stops at once.
    interrupt = 0;
    ImpactAbortMonitorPause = savedPause; // the real half-second pause, cut short by the stop
    {
        StreamState dummy;
        Sink other;
        AbortMonitor idle(nullptr, &other);
        ASSERT_EQ(idle.start(), 0);
    }
    ImpactUserInterrupt = savedAsk;
}

} // namespace
