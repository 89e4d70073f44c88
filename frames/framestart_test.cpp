// The frame module over a real file-backed volume: a fresh installation's volume made at
// start-up, the frame-buffer pool, frames through the write cache, the frame-id map across a
// restart, proxy regeneration, the disk test, and start-up's refusals.
#include "base/error.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/testhome.h"
#include "frame/colordepth.h"
#include "frames/disktest.h"
#include "frames/frameidmap.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "frames/memorytest.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "framestore/volume_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FramesStart : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ZINTH_RUN_DIR", (home_ / "run").c_str(), 1);
        ErrorInit();
        MessageInit();
        std::snprintf(FrameStoreName, sizeof FrameStoreName, "~/framestore.vol");
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Main Clips");
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "~/clips");
        FrameStoreSizeMb = 600;
        FrameStorePartition = -1;
        VolumeInitFlag = PartitionInitFlag = 0;
        FramesConfirm = [] { return 1; };
        MemoryStatsSource = PlentyOfMemory;
    }
    void TearDown() override {
        Stop();
        MemoryStatsSource = nullptr;
        FramesConfirm = FramesConfirmKey;
        unsetenv("ZINTH_RUN_DIR");
    }
    void Start() {
        FramesInit();
        MemoryInit();
    }
    void Stop() {
        freeFrameIdMap();
        MemoryResetForTests();
        FramesUnInit();
        FrameStorePartition = -1;
        VolumeInitFlag = PartitionInitFlag = 0;
    }
    static void Fill(void* p, size_t n, uint32_t seed) {
        libio::test::FillPattern(static_cast<uint8_t*>(p), n, seed);
    }
    size_t FrameBytes() const { return getCurrentPartitionManager()->getUnpackFrameByteSize(); }

    TestHome home_;
};

TEST_F(FramesStart, FreshVolumeIsMadeOncePalAndThePoolIsCut) {
    testing::internal::CaptureStdout();
    Start();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("created the framestore volume"), std::string::npos) << out;
    EXPECT_EQ(FrameWidth, 720);
    EXPECT_EQ(FrameHeight, 576);
    EXPECT_EQ(FrameDepth, 130);
    EXPECT_GT(FramesTotal, 300);
    const std::string dir = (home_ / "clips/framestore.vol/Main_Clips").string();
    EXPECT_STREQ(ClipDirectory, dir.c_str());
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0775 & ~mask); // not world-writable
    EXPECT_EQ(testsupport::ReadFile(home_ / "clips/framestore.vol/.framestore"),
              (home_ / "framestore.vol").string() + "\n");

    // No budget keyword: the 17 named buffers, cut one stride apart after the work buffer.
    EXPECT_EQ(MemoryTotalBuffers, 17u);
    EXPECT_EQ(FrameA, static_cast<char*>(IP_Buffer) + MemoryStride());
    EXPECT_EQ(FrameQ, static_cast<char*>(IP_Buffer) + 17 * MemoryStride());
    EXPECT_EQ(MemoryAreaSize(), 18 * MemoryStride());
    EXPECT_GE(MemoryStride(), FramePageSize);
    EXPECT_NE(ProxyBuffer, nullptr);

    // A second start finds the volume: nothing is re-initialised, nothing said.
    const int total = FramesTotal;
    int frame = allocFreeFrame();
    Fill(FrameA, FrameBytes(), 1);
    WriteFrame(frame, FrameA);
    Stop();
    testing::internal::CaptureStdout();
    Start();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("created"), std::string::npos) << out;
    EXPECT_EQ(FramesTotal, total);
    updateFrameRefMap(&frame, 1); // as the clip libraries reference their frames at start
    ReadFrame(frame, FrameB);
    Fill(FrameA, FrameBytes(), 1);
    EXPECT_EQ(std::memcmp(FrameA, FrameB, FrameBytes()), 0);
}

bool LittleMemory(MemoryStats* s) {
    // 100 MB available: a budget of 100 - 8 - 30 = 62 MB, already partly taken by the proxy
    // and accumulation buffers.
    s->physical = 4096;
    s->availReal = 100;
    s->free = 100;
    s->procSize = 40;
    s->resident = 20;
    return true;
}

TEST_F(FramesStart, TheBudgetKeywordsSizeThePool) {
    struct Case {
        const char* line;
        bool (*stats)(MemoryStats*);
        unsigned total;
    } cases[] = {
        {"Memory 10", PlentyOfMemory, 27},          // room for all of them
        {"Memory 100", LittleMemory, 0},            // what fits, at least 17
        {"MemoryReserved 7950", PlentyOfMemory, 0}, // 8,192 - 200 - 7,950: 42 MB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MemoryResetForTests();
        MemoryStatsSource = c.stats;
        ASSERT_EQ(MemoryConfig(c.line), 1);
        testing::internal::CaptureStderr();
        Start();
        const std::string err = testing::internal::GetCapturedStderr();
        const uint64_t budget = MemoryPinLimit() > MemoryPinnedBytes() ? MemoryPinLimit() : 0;
        if (c.total) {
            EXPECT_EQ(MemoryTotalBuffers, c.total);
        } else {
            EXPECT_GE(MemoryTotalBuffers, 17u);
            EXPECT_LT(MemoryTotalBuffers, 100u);
        }
        EXPECT_EQ(MemoryAuxBuffers, MemoryTotalBuffers - 17);
        EXPECT_EQ(MemoryAreaSize(), (MemoryTotalBuffers + 1) * MemoryStride());
        if (c.line[6] == 'R') {
            EXPECT_GT(MemoryTotalBuffers, 17u); // every buffer that fits in the 42 MB
            EXPECT_LE(uint64_t(MemoryTotalBuffers + 1) * MemoryStride(), 42ull << 20);
        }
        if (c.stats == LittleMemory) {
            EXPECT_NE(err.find("Couldn't allocate so much memory"), std::string::npos) << err;
            EXPECT_LE(uint64_t(MemoryTotalBuffers - 17) * MemoryStride(), budget);
        }
        EXPECT_EQ(FrameQ, static_cast<char*>(IP_Buffer) + 17 * MemoryStride());
        Stop();
    }
}

TEST_F(FramesStart, TwoHundredFramesThroughTheCacheReadBackEqual) {
    Start();
    FrameCacheInit(FrameC);
    EXPECT_EQ(FrameCacheCapacity(), 15);
    std::vector<int> frames;
    for (int i = 0; i < 200; ++i) {
        int f = allocFreeFrame();
        ASSERT_GE(f, 10);
        frames.push_back(f);
        Fill(FrameCache(f), FrameBytes(), uint32_t(i));
        EXPECT_LE(FrameCacheCount(), 15);
    }
    FrameCacheFlush();
    EXPECT_EQ(FrameCacheCount(), 0);
    std::vector<uint8_t> expect(FrameBytes());
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(getFrameRef(frames[size_t(i)]), 1) << "the cache dropped its reference";
        ReadFrame(frames[size_t(i)], FrameA);
        Fill(expect.data(), expect.size(), uint32_t(i));
        ASSERT_EQ(std::memcmp(FrameA, expect.data(), expect.size()), 0) << "frame " << i;
    }

    // A ring of four read in one pass: runs of consecutive frames become single transfers into
    // consecutive buffers, and the entries keep their request order.
    ASSERT_EQ(frames[1], frames[0] + 1);
    ASSERT_EQ(frames[2], frames[0] + 2);
    FrameRing ring{};
    int32_t numbers[4], runs[4];
    FrameRingEntry entries[4];
    ring.rings = 1;
    ring.count = 4;
    ring.first = FrameA;
    ring.bytes = int32_t(FrameByteSizeIO); // a run is read slot after slot
    ring.frames = numbers;
    ring.runs = runs;
    ring.entries = entries;
    const int want[4] = {frames[2], frames[0], frames[1], frames[30]};
    const int seed[4] = {2, 0, 1, 30};
    for (int i = 0; i < 4; ++i)
        entries[i].frame = want[i];
    ReadFrameList(&ring);
    const int buffer[4] = {2, 0, 1, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].frame, want[i]);
        EXPECT_EQ(entries[i].buffer, static_cast<char*>(FrameA) + buffer[i] * FrameByteSizeIO);
        Fill(expect.data(), expect.size(), uint32_t(seed[i]));
        // A raw slot read also brings the slot's identity, in its last 16 bytes.
        const size_t n = std::min<size_t>(
            expect.size(), getCurrentPartitionManager()->getPackFrameByteSize() - 16);
        size_t at = 0;
        while (at < n && static_cast<uint8_t*>(entries[i].buffer)[at] == expect[at])
            ++at;
        EXPECT_EQ(at, n) << "entry " << i << " of " << expect.size();
    }
    FrameRing** rings = FramesAllocateFrameLists(int(FrameByteSizeIO));
    ASSERT_NE(rings, nullptr);
    const int r = rings[0]->rings, n = rings[0]->count;
    EXPECT_GE(r, 17); // full frames: the pool split into rings of at most 20 slots
    EXPECT_LE(uint64_t(r) * n * FrameByteSizeIO, uint64_t(MemoryTotalBuffers) * FramePageSize);
    EXPECT_EQ(rings[r - 1]->first,
              static_cast<char*>(FrameA) + size_t(r - 1) * n * FrameByteSizeIO);
    FramesFreeFrameLists(&rings);
    EXPECT_EQ(rings, nullptr);

    // Reinitialising the cache writes what is waiting first.
    int f = allocFreeFrame();
    Fill(FrameCache(f), FrameBytes(), 999);
    FrameCacheInit(FrameA);
    ReadFrame(f, FrameB);
    Fill(expect.data(), expect.size(), 999);
    EXPECT_EQ(std::memcmp(FrameB, expect.data(), expect.size()), 0);
}

TEST_F(FramesStart, CacheOffWritesEachFrameOnTheNextCall) {
    Start();
    FrameCacheInit(FrameA);
    FrameCacheEnable = 0;
    int f[3];
    for (int i = 0; i < 3; ++i) {
        f[i] = allocFreeFrame();
        Fill(FrameCache(f[i]), FrameBytes(), uint32_t(40 + i));
        EXPECT_EQ(FrameCacheCount(), 1) << "at most one frame waits";
    }
    FrameCacheFlush();
    FrameCacheEnable = 1;
    std::vector<uint8_t> expect(FrameBytes());
    for (int i = 0; i < 3; ++i) {
        ReadFrame(f[i], FrameB);
        Fill(expect.data(), expect.size(), uint32_t(40 + i));
        EXPECT_EQ(std::memcmp(FrameB, expect.data(), expect.size()), 0);
    }
}

TEST_F(FramesStart, FrameIdMapSurvivesARestartAndRefusesBadFiles) {
    Start();
    ASSERT_EQ(initFrameIdMap(FramesTotal), 0);
    const fs::path file = fs::path(ClipDirectory) / ".frameidmap";
    EXPECT_EQ(fs::file_size(file), 8u + 16u * unsigned(FramesTotal));
    std::vector<int> frames;
    std::vector<libio::FrameId> ids;
    for (int i = 0; i < 5; ++i) {
        int f = allocFreeFrame();
        Fill(FrameA, FrameBytes(), uint32_t(i));
        WriteFrame(f, FrameA);
        frames.push_back(f);
        ids.push_back(getFrameId(f));
        EXPECT_FALSE(ids.back().IsNull());
        EXPECT_EQ(getFrameId(f), ids.back());
    }
    // An identity kept only in the map (an archive's), not in the slot.
    resetFrameId(frames[4]);
    const libio::FrameId archived(0x1234, 1000, 5);
    setFrameId(frames[4], archived);
    ids[4] = archived;
    EXPECT_EQ(getFrameNb(archived), frames[4]);
    ASSERT_EQ(saveFrameIdMap(), 0);
    EXPECT_EQ(saveFrameIdMap(), 0); // nothing changed: nothing written

    // A save that cannot be written keeps the last good map.
    const std::string good = testsupport::ReadFile(file);
    resetFrameId(frames[0]);
    fs::create_directory(file.string() + ".tmp");
    EXPECT_EQ(saveFrameIdMap(), -1);
    EXPECT_EQ(testsupport::ReadFile(file), good);
    fs::remove(file.string() + ".tmp");
    setFrameId(frames[0], ids[0]);
    ASSERT_EQ(saveFrameIdMap(), 0);

    // Restart: the frames are referenced again (as the clip libraries do) and the map comes back.
    const std::vector<int> held = frames;
    Stop();
    Start();
    for (int f : held)
        if (!getFrameRef(f)) updateFrameRefMap(&f, 1);
    ASSERT_EQ(initFrameIdMap(FramesTotal), 0);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(getFrameId(held[i]), ids[i]) << "frame " << held[i];
    std::vector<int> listed(static_cast<size_t>(FramesTotal));
    EXPECT_EQ(scanFrameIdMap(listed.data(), FramesTotal, 1), 5);
    EXPECT_EQ(listed[0], frames[4]); // the oldest identity first

    // A file with a wrong magic is removed and the build reports it.
    freeFrameIdMap();
    {
        std::ofstream bad(file, std::ios::binary | std::ios::trunc);
        bad << "not a frame-id map at all";
    }
    EXPECT_EQ(initFrameIdMap(FramesTotal), -1);
    freeFrameIdMap();
    // A short file: -1, every entry null.
    {
        std::ofstream bad(file, std::ios::binary | std::ios::trunc);
        const char head[8] = {char(0xAC), char(0x1D), char(0xD1), char(0xCE), 0, 0, 0x10, 0};
        bad.write(head, 8);
    }
    EXPECT_EQ(initFrameIdMap(FramesTotal), -1);
}

TEST_F(FramesStart, ProxiesAreRegeneratedWhenThePartitionAsks) {
    Start();
    ASSERT_TRUE(Proxys);
    int f = allocFreeFrame();
    Fill(FrameA, FrameBytes(), 5);
    WriteFrame(f, FrameA);
    const size_t proxyBytes = getCurrentPartitionManager()->getUnpackProxyByteSize();
    std::vector<uint8_t> good(proxyBytes);
    ReadProxy(f, FrameB);
    std::memcpy(good.data(), FrameB, proxyBytes);
    // Spoil the proxy slot, then mark the partition for regeneration.
    std::memset(FrameC, 0, FramePageSize);
    ASSERT_EQ(BlockWrite(FrameC, ProxyStartBlock + unsigned(f) * ProxyBlockSizeIO, ProxyBlockSizeIO,
                         ProxyStepSize),
              0);
    ReadProxy(f, FrameB);
    ASSERT_NE(std::memcmp(FrameB, good.data(), proxyBytes), 0);
    libio::KQPartitionTable e;
    GetPartitionParameters(FrameStorePartition, &e);
    ASSERT_EQ(CreatePartitionL(FrameStorePartition, e.type, e.name, e.path, e.nblks, e.firstlbn,
                               e.width, e.height, e.depth, e.aspect, e.proxyratio, e.proxydepth, 1),
              0);
    ReadVolumeHeader(FrameStorePartition); // re-creating the entry closed the partition
    EXPECT_EQ(getFrameRef(f), 1) << "the same slots keep their references";
    FramesProxyRegen();
    ReadProxy(f, FrameB);
    EXPECT_EQ(std::memcmp(FrameB, good.data(), proxyBytes), 0);
    GetPartitionParameters(FrameStorePartition, &e);
    EXPECT_EQ(e.proxyregen, 0);
}

TEST_F(FramesStart, DiskTestWritesOnlyItsOwnFrames) {
    Start();
    WriteReservedFrames();
    int clip = allocFreeFrame();
    Fill(FrameA, FrameBytes(), 77);
    WriteFrame(clip, FrameA);
    const int freeBefore = getNbFreeFrames();
    DiskTestResult r = DiskTestRun(20, 10, DISK_TEST_SEQUENTIAL, 1, 0, nullptr);
    EXPECT_EQ(r.passes, 20);
    EXPECT_EQ(r.failures, 0);
    EXPECT_GT(r.megabytes, 0);
    EXPECT_EQ(getNbFreeFrames(), freeBefore) << "the test gives its frames back";
    std::vector<uint8_t> expect(FrameBytes());
    ReadFrame(clip, FrameB);
    Fill(expect.data(), expect.size(), 77);
    EXPECT_EQ(std::memcmp(FrameB, expect.data(), expect.size()), 0) << "a clip frame was written";
    ReadFrame(8, FrameB);
    std::vector<uint8_t> black(FrameBytes(), 0);
    EXPECT_EQ(std::memcmp(FrameB, black.data(), black.size()), 0) << "black frame 8 was written";
    DiskTestResult read = DiskTestRun(10, 5, DISK_TEST_BUTTERFLY, 0, 1, nullptr);
    EXPECT_EQ(read.passes, 10);
    EXPECT_EQ(read.failures, 0);
}

TEST_F(FramesStart, NoFreeFrameFlushesTheCacheFirst) {
    Start();
    FrameCacheInit(FrameA);
    const int waiting = allocFreeFrame();
    Fill(FrameCache(waiting), FrameBytes(), 321);
    std::vector<int> taken;
    int number = Raised([&] {
        for (;;)
            taken.push_back(allocFreeFrame());
    });
    EXPECT_EQ(number, 109);
    EXPECT_EQ(FrameCacheCount(), 0);
    EXPECT_EQ(getNbFreeFrames(), 0);
    std::vector<uint8_t> expect(FrameBytes());
    ReadFrame(waiting, FrameB);
    Fill(expect.data(), expect.size(), 321);
    EXPECT_EQ(std::memcmp(FrameB, expect.data(), expect.size()), 0) << "the cached frame was lost";
}

TEST_F(FramesStart, BuffersAreSavedAndRestoredAroundPlayback) {
    Start();
    for (unsigned i = 0; i < MemoryTotalBuffers; ++i)
        Fill(FrameBuffers[i], FramePageSize, 500 + i);
    const int freeBefore = getNbFreeFrames();
    FramesSaveBuffers();
    EXPECT_EQ(getNbFreeFrames(), freeBefore - 2 * int(MemoryTotalBuffers));
    for (unsigned i = 0; i < MemoryTotalBuffers; ++i)
        std::memset(FrameBuffers[i], 0xEE, FramePageSize);
    FramesRestoreBuffers();
    EXPECT_EQ(getNbFreeFrames(), freeBefore);
    std::vector<uint8_t> expect(FramePageSize);
    for (unsigned i = 0; i < MemoryTotalBuffers; ++i) {
        Fill(expect.data(), expect.size(), 500 + i);
        // The first slot's worth and the page's tail come back; a page longer than two slots
        // keeps its middle as playback left it.
        const size_t head = std::min<size_t>(FrameByteSizeIO, FramePageSize) - 16;
        EXPECT_EQ(std::memcmp(FrameBuffers[i], expect.data(), head), 0) << "buffer " << i;
        const size_t tail = FramePageSize - FrameByteSizeIO;
        EXPECT_EQ(std::memcmp(static_cast<char*>(FrameBuffers[i]) + tail, expect.data() + tail,
                              FrameByteSizeIO - 16),
                  0)
            << "buffer " << i;
    }
}

TEST_F(FramesStart, ThePartitionFollowsItsClipDirectoryAndIsInitialisedOnRequest) {
    Start();
    ASSERT_EQ(initFrameIdMap(FramesTotal), 0);
    const fs::path oldMap = fs::path(ClipDirectory) / ".frameidmap";
    ASSERT_TRUE(fs::exists(oldMap));
    Stop();

    // A new clip base: asked (refused: 107, the entry unchanged), then followed.
    std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "~/elsewhere");
    FramesConfirm = [] { return 0; };
    EXPECT_EQ(Raised([] { FramesInit(); }), 107);
    Stop();
    FramesConfirm = [] { return 1; };
    Start();
    EXPECT_STREQ(ClipDirectory, (home_ / "elsewhere/framestore.vol/Main_Clips").c_str());
    EXPECT_TRUE(fs::is_directory(ClipDirectory));
    Stop();

    // -i: two questions, then the partition's frame-id map is gone.
    std::ofstream(fs::path(ClipDirectory) / ".frameidmap") << "map";
    static int asked;
    asked = 0;
    FramesConfirm = [] { return ++asked, 1; };
    PartitionInitFlag = 1;
    Start();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(fs::exists(fs::path(ClipDirectory) / ".frameidmap"));
}

TEST_F(FramesStart, StartUpRefusals) {
    // A volume in a directory that does not exist: error 114 naming it, nothing made.
    std::snprintf(FrameStoreName, sizeof FrameStoreName, "~/nowhere/framestore.vol");
    EXPECT_EQ(Raised([] { FramesInit(); }), 114);
    EXPECT_NE(std::strstr(ERROR_Buffer, "nowhere"), nullptr) << ERROR_Buffer;
    EXPECT_FALSE(fs::exists(home_ / "nowhere"));
    Stop();

    // A partition name the volume does not have: 102 with the name and the list.
    std::snprintf(FrameStoreName, sizeof FrameStoreName, "~/framestore.vol");
    Start();
    Stop();
    std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Missing");
    EXPECT_EQ(Raised([] { FramesInit(); }), 102);
    EXPECT_NE(std::strstr(ERROR_Buffer, "Missing"), nullptr) << ERROR_Buffer;
    EXPECT_NE(std::strstr(ERROR_Buffer, "Main Clips"), nullptr) << ERROR_Buffer;
    Stop();

    // A partition index that does not exist: 101.
    FrameStorePartition = 7;
    EXPECT_EQ(Raised([] { FramesInit(); }), 101);
    Stop();

    // A width the depth cannot hold: 106.
    FrameStorePartition = -1;
    std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Main Clips");
    FramesInit();
    libio::KQPartitionTable e;
    GetPartitionParameters(FrameStorePartition, &e);
    ASSERT_EQ(CreatePartitionL(FrameStorePartition, e.type, e.name, e.path, e.nblks, e.firstlbn,
                               722, 576, 130, e.aspect, e.proxyratio, e.proxydepth, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    Stop();
    EXPECT_EQ(Raised([] { FramesInit(); }), 106);
    Stop();

    // Re-initialising asks first; a refusal ends start-up with 107 and the volume stays.
    FramesConfirm = [] { return 0; };
    VolumeInitFlag = 1;
    EXPECT_EQ(Raised([] { FramesInit(); }), 107);
    EXPECT_TRUE(fs::exists(home_ / "framestore.vol"));
}

// The partition's depth sets the program-wide depth: a 12-bit partition opens with 12 bits a
// channel, frames of its memory size go through the write cache and come back equal (the packed
// code through its packing), and depths no page reads stay refused.
TEST_F(FramesStart, ThePartitionsDepthSetsTheProgramsDepth) {
    struct Case {
        int depth, proxyDepth;
        int raised; // 0: opens
        int bits, bytesPerPixel;
    };
    const Case cases[] = {
        {130, 130, 0, 8, 3},   {131, 131, 0, 8, 4},   {134, 134, 0, 12, 6},  {133, 134, 0, 12, 6},
        {132, 134, 0, 12, 8},  {134, 130, 0, 12, 6},  {128, 134, 112, 0, 0}, {3, 130, 112, 0, 0},
        {130, 134, 115, 0, 0}, {134, 133, 115, 0, 0}, {134, 131, 115, 0, 0},
    };
    Start();
    libio::KQPartitionTable e;
    GetPartitionParameters(FrameStorePartition, &e);
    Stop();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", proxies " << c.proxyDepth);
        ClrSetDepth(8, 0);
        // The volume open (a partition the case before left refused raises after opening it).
        Raised([] { FramesInit(); });
        ASSERT_EQ(CreatePartitionL(FrameStorePartition, e.type, e.name, e.path, e.nblks, e.firstlbn,
                                   720, 576, c.depth, e.aspect, e.proxyratio, c.proxyDepth, 0),
                  0);
        ASSERT_EQ(WriteVolumeHeaderL(), 0);
        Stop();
        if (c.raised) {
            EXPECT_EQ(Raised([] { FramesInit(); }), c.raised);
            Stop();
            continue;
        }
        Start();
        EXPECT_EQ(FrameDepth, c.depth);
        EXPECT_EQ(ClrGetBitPerChnl(), c.bits);
        ASSERT_EQ(FrameByteSize, uint32_t(720 * 576 * c.bytesPerPixel));
        ASSERT_GE(FrameBufferSize, FrameByteSize);
        // Samples in the 12 high bits of their words, as the frames of 12 bits hold them.
        std::vector<uint8_t> picture(FrameByteSize);
        Fill(picture.data(), picture.size(), uint32_t(c.depth));
        if (c.bits == 12)
            for (size_t i = 0; i < picture.size(); i += 2)
                picture[i] &= 0xF0;
        const int f = allocFreeFrame();
        std::memcpy(FrameA, picture.data(), picture.size());
        WriteFrame(f, FrameA);
        FrameCacheFlush();
        std::memset(FrameB, 0, FramePageSize);
        ReadFrame(f, FrameB);
        // A packed slot keeps bits 15 to 4 of every word: the low four come back as they will.
        const uint8_t low = c.bits == 12 ? 0xF0 : 0xFF;
        size_t differ = 0;
        for (size_t i = 0; i < picture.size(); ++i)
            differ += (static_cast<uint8_t*>(FrameB)[i] & (i % 2 ? 0xFF : low)) != picture[i];
        EXPECT_EQ(differ, 0u) << "bytes differ";
        decFrameRef(f);
        Stop();
    }
    ClrSetDepth(8, 0);
}

} // namespace
