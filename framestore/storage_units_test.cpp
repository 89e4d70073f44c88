// Tests of the storage library's self-contained parts: error registry, stored header format,
// partition layout, reference maps and frame identities.
#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "framestore/frameid.h"
#include "framestore/framerefmap.h"
#include "framestore/fsdevice.h"
#include "framestore/ioerror.h"
#include "framestore/sharedarena.h"
#include "framestore/volume_test_support.h"
#include "framestore/volumeformat.h"
#include "framestore/volumeheader.h"
#include "framestore/volumemanager.h"
#include "platform/byteorder.h"

using namespace libio;
using namespace libio::test;

// ---------------------------------------------------------------------------------------------
// Error registry

namespace {
// Holds code * 100 + class from the last handler run, so 1301 means code 13 of class 1. Zero means
// that the handler has not run since the test reset it.
int gHandled = 0;
// A plain function, since IoSetErrorHandler takes a function pointer; the result therefore goes
// into a global. It overwrites rather than counts, and checks that the text passed in is the one
// IoStrError gives for the same code.
void CountingHandler(int code, int cls, const char* text) {
    gHandled = code * 100 + cls;
    EXPECT_STREQ(text, IoStrError(code));
}
} // namespace

TEST(IoError, TextsClassesAndPrintedLine) {
    EXPECT_STREQ(IoStrError(1), "Invalid FrameStore Device Name");
    EXPECT_STREQ(IoStrError(15), "Another framestore master is already running");
    EXPECT_STREQ(IoStrError(25), "Disk Array hard Error on disk");
    EXPECT_EQ(IoErrorType(12), 1);
    EXPECT_EQ(IoErrorType(25), 0);
    EXPECT_EQ(IoErrorType(9), 2);

    testing::internal::CaptureStderr();
    // The second argument is an errno value. EIO adds its system text after a colon, while 0 in
    // the next call leaves out both colon and text. The second call replaces the pending code,
    // which is why 13 is read back below.
    IoSetError(12, EIO, "fsdevice.cpp", 42);
    IoSetError(13, 0, "fsdevice.cpp", 43);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        err.find("Error - Failed Block Read: Input/output error at line 42, in fsdevice.cpp\n"),
        std::string::npos)
        << err;
    EXPECT_NE(err.find("Error - Failed Block Write at line 43, in fsdevice.cpp\n"),
              std::string::npos);
    EXPECT_EQ(IoGetError(), 13);
    IoClearError();
    EXPECT_EQ(IoGetError(), 0);
}

TEST(IoError, HandlerRunsOnlyWithACodeAndCodesStayInTheirThread) {
    IoClearError();
    IoSetErrorHandler(&CountingHandler);
    gHandled = 0;
    // With no code pending the call must return without reaching the handler, so gHandled stays 0.
    IoErrorHandler();
    EXPECT_EQ(gHandled, 0);
    testing::internal::CaptureStderr();
    IO_SET_ERROR(IO_ERR_BLOCK_WRITE, ENOSPC);
    // The pending code belongs to the thread that set it, so a new thread reads 0 although this
    // one has just recorded an error. The thread object is joined at once, because destroying a
    // joinable std::thread ends the program.
    std::thread([] { EXPECT_EQ(IoGetError(), 0); }).join();
    testing::internal::GetCapturedStderr();
    IoErrorHandler();
    EXPECT_EQ(gHandled, 1301);
    // The handler is process-wide state. Left in place, it would run for errors that later tests
    // raise.
    IoSetErrorHandler(nullptr);
    IoClearError();
}

TEST(IoErrorDeathTest, CodeOutsideTableIsAContractViolation) {
    // Valid codes start at 1, and IO_MAX_ERROR is the first value past the table, so these two
    // calls probe both edges.
    EXPECT_DEATH(IoStrError(0), "error|code");
    EXPECT_DEATH(IoStrError(IO_MAX_ERROR), "code");
}

// ---------------------------------------------------------------------------------------------
// Stored header

TEST(VolumeFormat, StoredBigEndianAtTheListedOffsets) {
    KQVolumeHeader h;
    // Clears the bytes behind the string terminators as well as the fields. The memcmp at the end
    // compares the whole struct, so leftover stack bytes would make it fail.
    std::memset(&h, 0, sizeof h);
    h.magic = KQ_VOLUME_MAGIC;
    h.version = 1.1f;
    std::strcpy(h.name, "Untitled");
    // Four different bytes, so that a swapped or shifted store shows up in the check at offset
    // 268.
    h.datablks = 0x01020304;
    // Gives each entry a defined unused state before entry 3 is filled in. Entry 0 stays unused
    // and serves below to check the stored type.
    for (auto& e : h.partitions)
        VolumeHeader::SetUnusedEntry(&e);
    KQPartitionTable& e = h.partitions[3];
    e.type = KQ_PTYPE_FRAMES;
    std::strcpy(e.name, "Main");
    std::strcpy(e.path, "/frames/main");
    e.frames = 252;
    e.width = 720;
    e.height = 576;
    e.depth = 130;
    e.aspect = 1.333f;
    e.proxyratio = 0.5f;
    e.proxystepsize = 0xA0B0C0D0;

    std::vector<uint8_t> out(KQ_VOLUME_HEADER_BYTES);
    EncodeVolumeHeader(h, out.data());
    EXPECT_EQ(out[0], 0xCA);
    EXPECT_EQ(out[1], 0xFE);
    EXPECT_FLOAT_EQ(platform::GetBEFloat(&out[4]), 1.1f);
    EXPECT_STREQ(reinterpret_cast<const char*>(&out[136]), "Untitled");
    EXPECT_EQ(platform::GetBE32(&out[268]), 0x01020304u);
    // The table starts at byte 272 and an entry takes 1224 bytes, so entry 3 starts at 272 + 3 *
    // 1224 = 3944. The offsets added to p below count from there.
    const uint8_t* p = &out[272 + 3 * 1224];
    EXPECT_EQ(platform::GetBE16(p + 8), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 10), "Main");
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 138), "/frames/main");
    EXPECT_EQ(platform::GetBE32(p + 1164), 252u);
    EXPECT_EQ(platform::GetBE16(p + 1168), 720);
    EXPECT_EQ(platform::GetBE16(p + 1172), 130);
    EXPECT_EQ(platform::GetBE32(p + 1220), 0xA0B0C0D0u);
    EXPECT_EQ(platform::GetBE16(&out[272 + 8]), 0xFFFF); // unused entry type -1

    // Deliberately left uninitialised: the comparison holds only if the decoder sets each byte of
    // the struct, the unused tails of the names included.
    KQVolumeHeader back;
    DecodeVolumeHeader(out.data(), &back);
    EXPECT_EQ(std::memcmp(&back, &h, sizeof h), 0);
}

// ---------------------------------------------------------------------------------------------
// Partition layout

class LayoutTest : public VolumeTest {
protected:
    // The base SetUp must come first, as the device is opened on volume_. A constructor has no
    // return value, so success is read from the error code.
    void SetUp() override {
        VolumeTest::SetUp();
        device_.reset(new FSDeviceFile(volume_.c_str(), 64));
        ASSERT_EQ(IoGetError(), 0);
    }
    std::unique_ptr<FSDevice> device_;
};

TEST_F(LayoutTest, SlotsAndProxiesFollowTheFrameFormat) {
    // The ratio or a differing proxy depth decides whether proxies get slots of their own. At
    // ratio 1.0, depth 130 with proxy depth 130 needs none, but depth 128 with 130 does. In the
    // last row 726 * 0.25 = 181.5 is stored as width 184, while 486 * 0.25 = 121.5 is cut to
    // height 121.
    struct Case {
        int width, height, depth;
        float ratio;
        int proxydepth;
        int16_t proxies, proxywidth, proxyheight, storedProxyDepth;
    } cases[] = {
        {720, 486, 130, 0.5f, 130, 1, 360, 243, 130}, {720, 486, 130, 1.0f, 130, 0, 720, 486, 130},
        {720, 486, 128, 1.0f, 134, 0, 720, 486, 8},   {720, 486, 128, 1.0f, 130, 1, 720, 486, 130},
        {720, 486, 133, 1.0f, 133, 0, 720, 486, 134}, {726, 486, 130, 0.25f, 130, 1, 184, 121, 130},
    };
    for (const auto& c : cases) {
        KQPartitionTable e;
        ASSERT_EQ(VolumeHeader::ComputePartition(&e, KQ_PTYPE_FRAMES, "P", "/p", 10000, 5, c.width,
                                                 c.height, c.depth, 1.333f, c.ratio,
                                                 int16_t(c.proxydepth), 1, device_.get()),
                  0);
        SCOPED_TRACE(testing::Message() << c.depth << " ratio " << c.ratio);
        EXPECT_EQ(e.proxies, c.proxies);
        EXPECT_EQ(e.proxywidth, c.proxywidth);
        EXPECT_EQ(e.proxyheight, c.proxyheight);
        EXPECT_EQ(e.proxydepth, c.storedProxyDepth);
        EXPECT_EQ(e.proxyregen, c.proxies ? 1 : 0);
        const uint32_t data = VolumeHeader::ComputeFrameDataSize(c.width, c.height, c.depth);
        // Each slot holds the pixels plus the 16-byte identity, rounded up to whole blocks of 4096
        // bytes.
        EXPECT_EQ(e.frameblocksize, (data + 16 + 4095) / 4096);
        // A frame costs its own slot plus, where proxies are stored, one proxy slot. The division
        // below drops the blocks left over at the end of the 10000.
        const uint32_t perFrame = e.frameblocksize + (c.proxies ? e.proxyblocksize : 0);
        EXPECT_EQ(e.frames, 10000 / perFrame);
        EXPECT_EQ(e.framestart, 5u);
        // Proxy slots lie together behind the last frame slot. Without them, proxystart and
        // proxyblocksize repeat the frame values, so both describe the same slots.
        EXPECT_EQ(e.proxystart, c.proxies ? 5 + e.frames * e.frameblocksize : 5u);
        if (!c.proxies) {
            EXPECT_EQ(e.proxyblocksize, e.frameblocksize);
        }
    }
}

TEST_F(LayoutTest, IdentityAlwaysFitsAndBadInputIsRefused) {
    KQPartitionTable e;
    // 1024 × 4 × 1 bytes fill one block exactly: the identity needs a second one.
    ASSERT_EQ(VolumeHeader::ComputePartition(&e, 0, "P", "/p", 1000, 5, 1024, 1, 131, 1.0f, 1.0f,
                                             131, 0, device_.get()),
              0);
    // 4096 bytes of pixels and 16 of identity make 4112, which rounds up to two blocks.
    EXPECT_EQ(e.frameblocksize, 2u);
    ASSERT_EQ(VolumeHeader::ComputePartition(&e, 0, "P", "/p", 1000, 5, 0, 576, 130, 1.0f, 1.0f,
                                             130, 0, device_.get()),
              0);
    // A width of 0 is no error: the call returns 0 and leaves an unused entry with the placeholder
    // name. A relative path and an unknown depth, by contrast, return -1.
    EXPECT_EQ(e.type, KQ_PTYPE_UNUSED);
    EXPECT_STREQ(e.name, "--------");
    EXPECT_EQ(VolumeHeader::ComputePartition(&e, 0, "P", "relative", 1000, 5, 720, 576, 130, 1.0f,
                                             1.0f, 130, 0, device_.get()),
              -1);
    EXPECT_EQ(VolumeHeader::ComputePartition(&e, 0, "P", "/p", 1000, 5, 720, 576, 77, 1.0f, 1.0f,
                                             130, 0, device_.get()),
              -1);
}

TEST(VolumeHeaderNames, UnixValidName) {
    char out[128];
    // The result is the length without the terminator, while the size argument includes it. With
    // size 4, "abcdef" is therefore cut to three characters.
    EXPECT_EQ(VolumeHeader::UnixValidName(out, "My Part/1", 128), 9);
    EXPECT_STREQ(out, "My_Part#1");
    EXPECT_EQ(VolumeHeader::UnixValidName(out, "abcdef", 4), 3);
    EXPECT_STREQ(out, "abc");
}

TEST(VolumeManagerNames, ArenaNameInThePrivateRunDirectory) {
    testsupport::TempDir tmp;
    // The variable is read from the environment of the whole process, so it is unset again at the
    // end to keep it from other tests.
    setenv("ZINTH_RUN_DIR", (tmp / "run").c_str(), 1);
    // A path that names nothing yet: its canonical form, every byte but letters and digits in
    // hex.
    EXPECT_EQ(VolumeManager::_SharedArenaName("/dev/rdsk/dks0d2s7"),
              (tmp / "run").string() + "/.fs_lock_p_2fdev_2frdsk_2fdks0d2s7");
    unsetenv("ZINTH_RUN_DIR");
}

// ---------------------------------------------------------------------------------------------
// Devices

TEST(FSDeviceKinds, RemoteFileSystemsAndDevicePathsMatchNoKind) {
    for (long t : {0x6969L, 0xFF534D42L, 0xFE534D42L, 0x517BL, 0x01021997L, 0x00C36400L})
        EXPECT_TRUE(FSDeviceFile::IsRemoteFileSystemType(t)) << std::hex << t;
    for (long t : {0xEF53L, 0x58465342L, 0x01021994L, 0x9123683EL})
        EXPECT_FALSE(FSDeviceFile::IsRemoteFileSystemType(t)) << std::hex << t;

    testing::internal::CaptureStderr();
    // Here the path exists but is of no supported kind; the relative one is refused for its form.
    // Both give a null device and the same error code.
    EXPECT_EQ(createFSDevice("/dev/null", 10, nullptr), nullptr);
    EXPECT_EQ(IoGetError(), IO_ERR_DEVICE_NAME);
    EXPECT_EQ(createFSDevice("relative/volume", 10, nullptr), nullptr);
    EXPECT_EQ(IoGetError(), IO_ERR_DEVICE_NAME);
    testing::internal::GetCapturedStderr();
    IoClearError();
}

TEST_F(LayoutTest, FileCapacityFromTheSizeOrTheFile) {
    // 64 MB at 256 blocks of 4096 bytes per MB gives 16384 blocks.
    EXPECT_EQ(device_->GetCapacity(), 64u * 256);
    EXPECT_EQ(device_->GetBlockSize(), 4096u);
    // 19860 bytes need 4.85 blocks, so the size goes up to five: 5 * 4096 = 20480.
    EXPECT_EQ(device_->RoundUpToStripe(19860), 20480u);
    EXPECT_EQ(std::filesystem::file_size(volume_), 64u << 20);
    // A size of 0 means that the existing file decides the capacity.
    FSDeviceFile again(volume_.c_str(), 0);
    EXPECT_EQ(again.GetCapacity(), 64u * 256);
    // Transfers beyond the end fail cleanly.
    auto buf = AlignedBuffer(8192);
    testing::internal::CaptureStderr();
    // Block 16383 is the last one, so a transfer of two blocks from there passes the end by one.
    EXPECT_EQ(again.BlockRead(buf.get(), 64 * 256 - 1, 2, 0), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(IoGetError(), IO_ERR_BLOCK_READ);
    IoClearError();
    // An unaligned buffer goes through the cache and still arrives whole.
    auto big = AlignedBuffer(3 * 4096 + 1);
    // Starting one byte into an aligned buffer guarantees an unaligned address. The read below
    // uses an aligned buffer and must still return the same bytes.
    FillPattern(big.get() + 1, 2 * 4096, 7);
    ASSERT_EQ(again.BlockWrite(big.get() + 1, 100, 2, 0), 0);
    auto back = AlignedBuffer(2 * 4096);
    ASSERT_EQ(again.BlockRead(back.get(), 100, 2, 0), 0);
    EXPECT_EQ(std::memcmp(back.get(), big.get() + 1, 2 * 4096), 0);
}

// ---------------------------------------------------------------------------------------------
// Reference maps (in a private arena of their own)

class RefMapTest : public VolumeTest {
protected:
    // device_ is still null when it is handed to the arena. The map is placed in arena memory by
    // initMap, which decides how TearDown has to release it.
    void SetUp() override {
        VolumeTest::SetUp();
        arena_.reset(new SharedArena((tmp_ / "arena").c_str(), device_, volume_.c_str(), 16, 1));
        ASSERT_EQ(IoGetError(), 0);
        map_ = FrameRefMapSA::initMap(100, arena_.get());
        ASSERT_NE(map_, nullptr);
    }
    // The order matters. The map first gives back its own arena memory, then is destroyed by an
    // explicit destructor call, and then its block returns to the arena; plain delete would hand
    // arena memory to the heap. The arena itself goes last. The handler is removed first because
    // it is shared by all maps and would outlive this test.
    void TearDown() override {
        FrameRefMapSA::installFrameFreedHandler(nullptr);
        map_->freeArena(arena_.get());
        map_->~FrameRefMapSA();
        arena_->Free(map_);
        delete device_;
        arena_.reset();
        VolumeTest::TearDown();
    }
    FSDevice* device_ = nullptr;
    std::unique_ptr<SharedArena> arena_;
    FrameRefMapSA* map_ = nullptr;
};

namespace {
// Global because the freed handler is a plain function without a context argument. A test must
// clear it before use.
std::vector<int> gFreed;
void RecordFreed(int frame) {
    gFreed.push_back(frame);
}
} // namespace

TEST_F(RefMapTest, NewMapAndNextFitAllocation) {
    // Of the 100 frames, the first ten start with a count of 1 and are never handed out, which
    // leaves 90.
    EXPECT_EQ(map_->getNbFreeFrames(), 90);
    EXPECT_EQ(map_->getNbAvailableFrames(), 90);
    for (int f = 0; f < 10; ++f)
        EXPECT_EQ(map_->getRef(f), 1);
    EXPECT_EQ(map_->allocFreeFrame(), 10);
    EXPECT_EQ(map_->allocFreeFrame(), 11);
    EXPECT_EQ(map_->decRef(10), 0);
    // Frame 10 is free again, but the search goes on behind the last allocated frame, 11, and so
    // returns 12.
    EXPECT_EQ(map_->allocFreeFrame(), 12);
    for (int f = 13; f < 100; ++f)
        ASSERT_EQ(map_->allocFreeFrame(), f);
    // Wrap to the one free frame behind the last allocated one.
    EXPECT_EQ(map_->allocFreeFrame(), 10);
    EXPECT_EQ(map_->getNbFreeFrames(), 0);
    EXPECT_EQ(map_->allocFreeFrame(), -1);
    // A map of ten frames would have nothing beyond the ten taken at the start, so initMap returns
    // null.
    EXPECT_EQ(FrameRefMapSA::initMap(10, arena_.get()), nullptr);
}

TEST_F(RefMapTest, CountsShieldsAndFreedHandler) {
    FrameRefMapSA::installFrameFreedHandler(&RecordFreed);
    gFreed.clear();
    const int desk[] = {20, 21};
    // Shielded frames are kept from allocation but still count as available: free drops from 90 to
    // 88, available stays at 90.
    map_->shield(desk, 2);
    EXPECT_EQ(map_->getNbFreeFrames(), 88);
    EXPECT_EQ(map_->getNbAvailableFrames(), 90);
    // The search hands out 10 to 19, steps over 20 and 21, and goes on with 22 to 31. Lifting the
    // shield then leaves 90 - 20 = 70 free.
    for (int i = 0; i < 20; ++i) {
        int f = map_->allocFreeFrame();
        EXPECT_TRUE(f != 20 && f != 21) << f;
    }
    map_->unshieldAll();
    EXPECT_EQ(map_->getNbFreeFrames(), 70);

    const int clip[] = {57, 57, 58};
    // A frame listed twice is counted twice: 57 ends at 2 and 58 at 1. Two frames leave the free
    // set, hence 68 below.
    map_->incRef(clip, 3); // list form: no check of the previous count
    EXPECT_EQ(map_->getRef(57), 2);
    EXPECT_EQ(map_->incRef(57), 3);
    EXPECT_EQ(map_->getNbAvailableFrames(), 68);
    EXPECT_EQ(map_->decRef(57), 2);
    // Takes the first two entries only, both 57. Its count falls from 2 to 0 and the handler hears
    // of it once, while 58 keeps its reference.
    map_->decRef(clip, 2);
    EXPECT_EQ(gFreed, std::vector<int>({57}));
    // The first ten frames keep their count of 1 whether raised or lowered, so the handler is not
    // called for them.
    EXPECT_EQ(map_->decRef(9), 1);
    EXPECT_EQ(map_->incRef(3), 1);
    EXPECT_EQ(gFreed.size(), 1u);
}

TEST_F(RefMapTest, ContractViolationsStop) {
    // The single form refuses to raise a count of 0, because that would revive a frame that nobody
    // allocated. Death tests run the statement in a child process, so this process's map stays
    // unchanged.
    EXPECT_DEATH(map_->incRef(42), "Invalid reference count of 0 at refMap\\[42\\]");
    EXPECT_DEATH(map_->decRef(100), "Frame number 100 out of range 0-99");
    EXPECT_DEATH(map_->getRef(-1), "frame");
}

// ---------------------------------------------------------------------------------------------
// Frame identities

TEST(FrameIdentity, StrictlyIncreasingEvenWithinAMicrosecond) {
    // Each element is default-constructed in index order and draws a fresh identity. Many fall
    // within one microsecond, yet each must be later than the one before it.
    std::vector<FrameId> ids(20000);
    for (size_t i = 1; i < ids.size(); ++i)
        ASSERT_EQ(compareFrameId(&ids[i - 1], &ids[i]), -1) << i;
    EXPECT_FALSE(ids[0].IsNull());
    EXPECT_EQ(ids[0].HostId(), uint32_t(gethostid()));

    // Threads of one process share the clock too.
    std::vector<std::vector<FrameId>> per(4, std::vector<FrameId>());
    std::vector<std::thread> threads;
    // Each thread appends to its own vector, so no lock is needed. The outer vector never changes
    // size, which keeps the captured references valid.
    for (auto& v : per)
        threads.emplace_back([&v] {
            for (int i = 0; i < 5000; ++i)
                v.emplace_back();
        });
    for (auto& t : threads)
        t.join();
    // The host is left out of the key, so 4 * 5000 distinct pairs prove that the time alone tells
    // the identities apart.
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (auto& v : per)
        for (auto& id : v)
            seen.insert({id.Seconds(), id.Microseconds()});
    EXPECT_EQ(seen.size(), 20000u);
}

TEST(FrameIdentity, StoredFormEqualityAndOrder) {
    FrameId a(7, 100, 5), b(8, 100, 5), c(7, 100, 6);
    // The two differ only in the first constructor argument. The order ignores it, so
    // compareFrameId gives 0, but equality does not: a result of 0 does not mean the same
    // identity.
    EXPECT_EQ(compareFrameId(&a, &b), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(compareFrameId(&a, &c), -1);
    EXPECT_EQ(compareFrameId(&c, &a), 1);

    uint8_t raw[16];
    c.Store(raw);
    EXPECT_EQ(platform::GetBE32(raw), 0xAC1DCAFEu);
    EXPECT_EQ(FrameId(raw), c);
    // One flipped bit spoils the stored magic, so the bytes load as the null identity. Its magic
    // is nevertheless the valid one, so Magic() cannot be used to detect null.
    raw[0] ^= 1;
    EXPECT_TRUE(FrameId(raw).IsNull());
    EXPECT_EQ(FrameId(raw).Magic(), FrameId::kMagic);

    FrameId d;
    d = a;
    EXPECT_EQ(d, a);
    EXPECT_EQ(d.Magic(), FrameId::kMagic);
    EXPECT_TRUE(NULL_FRAME_ID.IsNull());
}
