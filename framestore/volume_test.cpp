// Tests of a framestore volume through the storage interface, with other processes attached:
// frames and identities, re-opening, masters and slaves, concurrent allocation, killed peers,
// and bad input (short or foreign volume files, corrupt arenas, refused direct I/O, full disk).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "framestore/fsdevice.h"
#include "framestore/process_test_support.h"
#include "framestore/sharedarena.h"
#include "framestore/storage.h"
#include "framestore/volume_test_support.h"
#include "framestore/volumeheader.h"
#include "framestore/volumemanager.h"

using namespace libio;
using namespace libio::test;
using namespace libframemgt::test;

namespace {

// Three bytes a pixel make 1244160 bytes. A stored slot is larger: 304 blocks of 4096 bytes, or
// 1245184, with the frame's identity in its last 16 bytes. Pixel comparisons therefore use this
// constant, while buffers and offsets use the slot size.
constexpr int kVolumeFrameBytes = 720 * 576 * 3;

// Fixture for tests that work on full-size frames. The test process itself is usually the master
// of the volume, and other processes join it through Spawn or the fsvol tool.
class FramestoreTest : public VolumeTest {
protected:
    void TearDown() override {
        // The volume is closed while ZINTH_RUN_DIR is still set, because the base class unsets it
        // and the arena lives in that directory. This also runs for tests that end with no volume
        // open.
        CloseVolume();
        VolumeTest::TearDown();
    }

    // A volume of sizeMb megabytes with a 720 × 576 partition 0 over all its data blocks.
    void MakeVolume(const std::string& path, int sizeMb = 300) {
        // The last two arguments ask for the master role and for a new volume. Re-opening an
        // existing one passes size 0 and a final 0.
        ASSERT_EQ(OpenVolume(path.c_str(), sizeMb, 1, 1), 0);
        KQVolumeHeader h;
        ASSERT_EQ(GetVolumeParameters(&h), 0);
        // Data blocks begin right after the header, so the header's size in blocks is also the
        // first block of partition 0.
        const unsigned long first = GetVolumeHeaderDiskBlockSize();
        ASSERT_EQ(CreatePartitionL(0, KQ_PTYPE_FRAMES, "Main", partitionDir_.c_str(), h.datablks,
                                   uint32_t(first), 720, 576, 130, 1.333f, 1.0f, 130, 0),
                  0);
        // Writing the header puts the layout on disk, where other processes and later openings
        // find it.
        ASSERT_EQ(WriteVolumeHeaderL(), 0);
        // The partition is opened last because a layout change leaves no current partition.
        ASSERT_EQ(OpenPartition(0), 0);
    }

    // The slot size comes from the current partition, so one must be open. Only the pixel bytes
    // get the pattern and the rest of the slot stays zero. Equal seeds give equal bytes, so tests
    // rebuild the expected frame instead of keeping a copy.
    Buffer PatternFrame(uint32_t seed) {
        Buffer b = AlignedBuffer(getCurrentPartitionManager()->getPackFrameByteSize());
        FillPattern(b.get(), kVolumeFrameBytes, seed);
        return b;
    }

    std::string Fsvol(const std::vector<std::string>& args, int* rc = nullptr) {
        return RunFsvol(args, rc);
    }

    std::string ArenaPath() const { return VolumeManager::_SharedArenaName(volume_.c_str()); }
};

} // namespace

TEST_F(FramestoreTest, FramesReadBackByteEqualWithTheirIdentities) {
    MakeVolume(volume_);
    PartitionManager* pm = getCurrentPartitionManager();
    const KQPartitionTable* pt = pm->getPartitionTable();
    // 300 MB is 76800 blocks of 4096 bytes. 252 slots of 304 blocks take 76608 of them, and a
    // 253rd would need 76912.
    EXPECT_EQ(pt->frames, 252u);
    EXPECT_EQ(pm->getUnpackFrameByteSize(), uint32_t(kVolumeFrameBytes));
    const uint32_t slot = pm->getPackFrameByteSize();

    std::vector<int> frames;
    std::vector<FrameId> ids;
    for (uint32_t i = 0; i < 5; ++i) {
        int f = allocFreeFrame();
        // Frames 0 to 9 are reserved, so the first allocation in a new volume gives 10 and this
        // loop gives 10 to 14.
        ASSERT_EQ(f, int(10 + i));
        Buffer b = PatternFrame(i);
        ASSERT_EQ(WriteVideoFrame(b.get(), f, FS_PROXY_NONE, b.get()), 0);
        // The caller's buffer carries the null identity again after the write.
        EXPECT_TRUE(FrameId(b.get() + slot - 16).IsNull());
        frames.push_back(f);
        ids.push_back(pm->readFrameId(f));
        EXPECT_FALSE(ids.back().IsNull());
        if (i) {
            // Identities order by time of writing: each frame's identity compares lower than that
            // of the frame written after it.
            EXPECT_EQ(compareFrameId(&ids[i - 1], &ids[i]), -1);
        }
    }
    for (uint32_t i = 0; i < 5; ++i) {
        Buffer want = PatternFrame(i);
        Buffer got = AlignedBuffer(slot);
        ASSERT_EQ(ReadVideoFrame(got.get(), frames[i], nullptr), 0);
        EXPECT_EQ(std::memcmp(got.get(), want.get(), kVolumeFrameBytes), 0) << i;
        EXPECT_EQ(FrameId(got.get() + slot - 16), ids[i]);
    }
    // Three consecutive frames in one list element: whole slots one after the other.
    Buffer list = AlignedBuffer(size_t(slot) * 3);
    // An element holds the first frame, the number of frames and the buffer. Frames 11 to 13 were
    // written with seeds 1 to 3, hence the 1 + k below.
    FS_FrameList element = {11, 3, list.get()};
    ASSERT_EQ(ReadFrameListL(&element, 1, nullptr, 0), 0);
    for (int k = 0; k < 3; ++k) {
        Buffer want = PatternFrame(uint32_t(1 + k));
        EXPECT_EQ(std::memcmp(list.get() + size_t(k) * slot, want.get(), kVolumeFrameBytes), 0);
        EXPECT_EQ(FrameId(list.get() + size_t(k) * slot + slot - 16), ids[size_t(1 + k)]);
    }
    // Reserved frames read; a slot never written has no identity; identities can be rewritten.
    Buffer zero = AlignedBuffer(slot);
    EXPECT_EQ(ReadVideoFrame(zero.get(), 0, nullptr), 0);
    // Asking for an identity needs no reference: frame 200 was not allocated, yet the call
    // returns, whereas reading its pixels would stop the process.
    EXPECT_TRUE(pm->readFrameId(200).IsNull());
    FrameId old(0x1234, 1000, 5);
    // Only the identity changes. The read below shows that the pixels of frame 12, written with
    // seed 2, are still in place beside it.
    ASSERT_EQ(pm->updateFrameId(12, old), 0);
    EXPECT_EQ(pm->readFrameId(12), old);
    Buffer again = AlignedBuffer(slot);
    ASSERT_EQ(ReadVideoFrame(again.get(), 12, nullptr), 0);
    Buffer want = PatternFrame(2);
    EXPECT_EQ(std::memcmp(again.get(), want.get(), kVolumeFrameBytes), 0);
}

TEST_F(FramestoreTest, ReadyProxiesAndStoredSlotsMoveAsGiven) {
    MakeVolume(volume_, 100);
    KQVolumeHeader h;
    GetVolumeParameters(&h);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    // The second partition takes h.datablks - half blocks, so an odd count loses no block and the
    // two ranges meet without a gap.
    const uint32_t half = h.datablks / 2;
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", partitionDir_.c_str(), half, first, 720, 576, 130,
                               1.333f, 0.5f, 130, 0),
              0);
    ASSERT_EQ(CreatePartitionL(1, 0, "Packed", partitionDir_.c_str(), h.datablks - half,
                               first + half, 720, 576, 128, 1.333f, 1.0f, 134, 0),
              0);

    // Proxy slots of their own: ready proxies go in and out, alone and as lists.
    ASSERT_EQ(OpenPartition(0), 0);
    PartitionManager* pm = getCurrentPartitionManager();
    // The ratio 0.5 given at creation is what gives this partition proxy slots. Partition 1 is
    // made with 1.0 and reports none.
    EXPECT_EQ(pm->getPartitionTable()->proxies, 1);
    const uint32_t proxyBytes = pm->getPackProxyByteSize();
    // Half of 720 × 576 in each direction is 360 × 288, at three bytes a pixel 311040 bytes.
    EXPECT_EQ(pm->getUnpackProxyByteSize(), 360u * 288 * 3);
    int f = allocFreeFrame();
    Buffer frame = PatternFrame(3);
    ASSERT_EQ(WriteVideoFrame(frame.get(), f, FS_PROXY_NONE, frame.get()), 0);
    Buffer proxy = AlignedBuffer(proxyBytes);
    // The whole proxy slot is filled and later compared. A frame slot differs, as its last 16
    // bytes belong to the identity.
    FillPattern(proxy.get(), proxyBytes, 4);
    ASSERT_EQ(pm->WriteProxyOnly(proxy.get(), f), 0);
    // Room for two proxies: the single read fills the first half and the list read the second, so
    // neither result can stand in for the other.
    Buffer back = AlignedBuffer(proxyBytes * 2);
    ASSERT_EQ(ReadProxyL(back.get(), f, nullptr), 0);
    EXPECT_EQ(std::memcmp(back.get(), proxy.get(), proxyBytes), 0);
    FS_FrameList list = {f, 1, back.get() + proxyBytes};
    ASSERT_EQ(ReadProxyListL(&list, 1), 0);
    EXPECT_EQ(std::memcmp(back.get() + proxyBytes, proxy.get(), proxyBytes), 0);

    // Packed partition without proxy slots: slots as stored move untouched (archives keep
    // packed frames in that form).
    ASSERT_EQ(OpenPartition(1), 0);
    // Opening another partition changes the current manager, so the pointer is fetched again
    // before use.
    pm = getCurrentPartitionManager();
    EXPECT_EQ(pm->getPartitionTable()->proxies, 0);
    EXPECT_EQ(pm->getPartitionTable()->proxydepth, 8);
    EXPECT_EQ(pm->getFrameBufferByteSize(), 720u * 576 * 8);
    f = allocFreeFrame();
    Buffer packed = AlignedBuffer(pm->getPackFrameByteSize());
    // The last 16 bytes are left out because the write puts an identity there, which is also why
    // the final comparison stops short of them.
    FillPattern(packed.get(), pm->getPackFrameByteSize() - 16, 5);
    ASSERT_EQ(WritePackFrame(packed.get(), f, 3, nullptr), 0);
    EXPECT_FALSE(pm->readFrameId(f).IsNull());
    Buffer stored = AlignedBuffer(pm->getPackFrameByteSize());
    ASSERT_EQ(ReadDataFrame(stored.get(), f), 0);
    EXPECT_EQ(std::memcmp(stored.get(), packed.get(), pm->getPackFrameByteSize() - 16), 0);
}

TEST_F(FramestoreTest, ReadingAnUnreferencedFrameStops) {
    MakeVolume(volume_);
    Buffer b = PatternFrame(0);
    // Frame 50 has no reference, and reading such a frame ends the process instead of returning an
    // error. EXPECT_DEATH runs the read in a child process and looks for getRef in its error
    // output, so this process keeps its volume open for TearDown.
    EXPECT_DEATH(ReadVideoFrame(b.get(), 50, nullptr), "getRef");
}

TEST_F(FramestoreTest, NewProcessSeesTheSameHeaderAndMaps) {
    MakeVolume(volume_);
    std::map<int, FrameId> written;
    for (uint32_t i = 0; i < 4; ++i) {
        int f = allocFreeFrame();
        Buffer b = PatternFrame(100 + i);
        ASSERT_EQ(WriteVideoFrame(b.get(), f, FS_PROXY_NONE, b.get()), 0);
        written[f] = getCurrentPartitionManager()->readFrameId(f);
    }
    // Frame 11 now counts two references, one from its allocation and one from here, and shows as
    // 11:2 in the tool's output below.
    incFrameRef(11);
    int rc;
    std::string info = Fsvol({"info", volume_}, &rc);
    ASSERT_EQ(rc, 0) << info;
    EXPECT_NE(info.find("partition 0 \"Main\" 720x576 depth 130 frames 252"), std::string::npos)
        << info;
    // 252 frames less the ten reserved leave 242, and the four allocated above bring the free ones
    // to 238. The second reference on frame 11 takes no further frame.
    EXPECT_NE(info.find("references: 238 free, 238 available of 242"), std::string::npos) << info;
    EXPECT_NE(info.find("held: 10:1 11:2 12:1 13:1\n"), std::string::npos) << info;
    // The two are this test process and the running fsvol.
    EXPECT_NE(info.find("processes 2 of 48"), std::string::npos) << info;
    EXPECT_NE(info.find("direct I/O on"), std::string::npos) << info;

    // Closed by everyone: the arena goes, the header and the frames stay.
    CloseVolume();
    EXPECT_FALSE(std::filesystem::exists(ArenaPath()));
    std::string later = Fsvol({"info", volume_}, &rc);
    ASSERT_EQ(rc, 0) << later;
    EXPECT_NE(later.find("partition 0 \"Main\" 720x576 depth 130 frames 252"), std::string::npos);
    EXPECT_NE(later.find("volume " + volume_ + " \"Untitled\""), std::string::npos) << later;
    std::string out = (tmp_ / "frame12.raw").string();
    std::string read = Fsvol({"read", volume_, "Main", "12", out}, &rc);
    ASSERT_EQ(rc, 0) << read;
    Buffer want = AlignedBuffer(kVolumeFrameBytes);
    // Frame 12 was the third allocation, i = 2, so its seed is 100 + 2.
    FillPattern(want.get(), kVolumeFrameBytes, 102);
    std::string got = testsupport::ReadFile(out);
    // The exported file holds the pixels alone, without the padding and identity that end the
    // slot.
    ASSERT_EQ(got.size(), size_t(kVolumeFrameBytes));
    EXPECT_EQ(std::memcmp(got.data(), want.get(), kVolumeFrameBytes), 0);
    char id[64];
    // The microseconds are padded to six digits, so 5 µs prints as .000005, and the text must
    // match the tool's output exactly.
    std::snprintf(id, sizeof id, "identity %08x %u.%06u", written[12].HostId(),
                  written[12].Seconds(), written[12].Microseconds());
    EXPECT_NE(read.find(id), std::string::npos) << read << " want " << id;
    // The partition is named by its index here, where the read above used its name.
    std::string shown = Fsvol({"id", volume_, "0", "12"}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(shown.find(id), std::string::npos) << shown;

    // A frame written by the tool reads back here, byte for byte.
    std::string in = (tmp_ / "in.raw").string();
    Buffer pattern = AlignedBuffer(kVolumeFrameBytes);
    FillPattern(pattern.get(), kVolumeFrameBytes, 77);
    testsupport::WriteFile(in,
                           std::string(reinterpret_cast<char*>(pattern.get()), kVolumeFrameBytes));
    std::string wrote = Fsvol({"write", volume_, "Main", in, "--frame", "40"}, &rc);
    ASSERT_EQ(rc, 0) << wrote;
    EXPECT_NE(wrote.find("frame 40 written"), std::string::npos) << wrote;
    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 0, 0), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    int forty = 40;
    // The reference counts went with the arena when the volume was closed. Frame 40 needs a
    // reference again before the read below, which would otherwise stop the process.
    updateFrameRefMap(&forty, 1);
    Buffer back = AlignedBuffer(getCurrentPartitionManager()->getPackFrameByteSize());
    ASSERT_EQ(ReadVideoFrame(back.get(), 40, nullptr), 0);
    EXPECT_EQ(std::memcmp(back.get(), pattern.get(), kVolumeFrameBytes), 0);
    // Wrong sizes and frame numbers are refused with a message.
    testsupport::WriteFile(in, "short");
    EXPECT_NE(Fsvol({"write", volume_, "Main", in, "--frame", "41"}, &rc).find("holds 5 bytes"),
              std::string::npos);
    EXPECT_EQ(rc, 1);
    // The partition has 252 frames, so the highest frame number is 251.
    EXPECT_NE(Fsvol({"read", volume_, "Main", "999", out}, &rc).find("not a frame"),
              std::string::npos);
    EXPECT_EQ(rc, 1);
}

TEST_F(FramestoreTest, SecondMasterRefusedOrAttachedAsSlave) {
    MakeVolume(volume_);
    {
        // A manager built directly has no return value to check, so a refusal shows in its role
        // and in the error code.
        VolumeManager second(volume_.c_str(), 0, 1, 0);
        EXPECT_EQ(second.GetRole(), VolumeManager::ROLE_FAILED);
        EXPECT_EQ(IoGetError(), IO_ERR_MASTER_RUNNING);
        EXPECT_STREQ(IoStrError(IoGetError()), "Another framestore master is already running");
    }
    int rc;
    // Unlike the manager above, the tool does not fail when the master role is taken: it falls
    // back to slave and still exits with 0.
    std::string out = Fsvol({"info", volume_, "--master"}, &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("Another framestore master is already running: attached as slave"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("attached as slave"), std::string::npos);
    EXPECT_NE(out.find("master " + std::to_string(getpid())), std::string::npos) << out;
}

TEST_F(FramestoreTest, DeadMasterIsReplaced) {
    MakeVolume(volume_);
    CloseVolume();
    // A slave keeps the arena alive while the master comes and dies.
    VolumeManager slave(volume_.c_str(), 0, 0, 0);
    ASSERT_EQ(slave.GetRole(), VolumeManager::ROLE_SLAVE);
    Pipe ready;
    pid_t child = Spawn([&] {
        if (OpenVolume(volume_.c_str(), 0, 1, 0) != 0) return 1;
        char c = 'M';
        // The byte is sent only once the child is master, so the parent's attempt below is sure to
        // meet a living master.
        WriteAll(ready.fd[1], &c, 1);
        pause();
        return 0;
    });
    char c;
    ASSERT_TRUE(ReadAll(ready.fd[0], &c, 1));
    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), -1);
    EXPECT_EQ(IoGetError(), IO_ERR_MASTER_RUNNING);
    // SIGKILL cannot be caught, so the child gets no chance to give up the master role or detach
    // from the arena.
    kill(child, SIGKILL);
    // The child is reaped before the next open, so its process is really gone and not a zombie
    // that still holds its PID.
    Wait(child);
    testing::internal::CaptureStderr();
    // The same call failed a moment ago. With the master dead it succeeds, and it reports the dead
    // process on the error output.
    EXPECT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Libio : Process Framestore Master, PID " + std::to_string(child) +
                       " died unexpectedly"),
              std::string::npos)
        << err;
    EXPECT_EQ(getCurrentVolumeManager()->GetRole(), VolumeManager::ROLE_MASTER);
}

TEST_F(FramestoreTest, HeaderChangesNeedTheMasterAlone) {
    MakeVolume(volume_);
    testing::internal::CaptureStderr();
    {
        // This slave lives in the same process, yet it counts as another user of the volume and
        // blocks header changes until it goes out of scope.
        VolumeManager slave(volume_.c_str(), 0, 0, 0);
        ASSERT_EQ(slave.GetRole(), VolumeManager::ROLE_SLAVE);
        // The old error is cleared so that the code checked next comes from this call.
        IoClearError();
        EXPECT_EQ(
            CreatePartitionL(1, 0, "Other", "/p1", 1000, 40000, 720, 576, 130, 1.0f, 1.0f, 130, 0),
            -1);
        EXPECT_EQ(IoGetError(), IO_ERR_CREATE_PARTITION);
        EXPECT_EQ(WriteVolumeHeaderL(), -1);
        EXPECT_EQ(IoGetError(), IO_ERR_WRITE_HEADER);
        EXPECT_EQ(ReadVolumeHeaderL(), -1);
        EXPECT_EQ(IoGetError(), IO_ERR_READ_HEADER);
        // A refused rename reports the header read's code.
        EXPECT_EQ(SetVolumeName("Busy"), -1);
        EXPECT_EQ(IoGetError(), IO_ERR_READ_HEADER);
    }
    testing::internal::GetCapturedStderr();
    // Alone again: the same changes go through.
    EXPECT_EQ(SetVolumeName("Stage 2"), 0);
    EXPECT_EQ(WriteVolumeHeaderL(), 0);
    // Reading the header back after writing it shows that the new name reached the disk and not
    // just this process's memory.
    EXPECT_EQ(ReadVolumeHeaderL(), 0);
    KQVolumeHeader h;
    GetVolumeParameters(&h);
    EXPECT_STREQ(h.name, "Stage 2");
}

TEST_F(FramestoreTest, PartitionLayoutsRefusedWithAnErrorNotAStop) {
    MakeVolume(volume_);
    KQVolumeHeader h;
    GetVolumeParameters(&h);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    // One past the last data block. The cases below place their partitions backwards from here,
    // clear of partition 0 unless overlap is the point.
    const uint32_t end = first + h.datablks;
    // Partition 0 over the first half of the volume only.
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", partitionDir_.c_str(), h.datablks / 2, first, 720, 576,
                               130, 1.0f, 1.0f, 130, 0),
              0);
    EXPECT_EQ(getCurrentPartitionManager(), nullptr); // reopened after a layout change
    struct Case {
        const char* what;
        int index;
        uint32_t nblks, first;
        const char* path;
        int depth;
        int code;
    } cases[] = {
        {"ten frames", 1, 304 * 10 + 303, end - 304 * 11, "/p1", 130, IO_ERR_CREATE_PARTITION},
        {"overlapping", 1, 304 * 20, first + 304, "/p1", 130, IO_ERR_CREATE_PARTITION},
        {"past the end", 1, 304 * 20, end - 304, "/p1", 130, IO_ERR_CREATE_PARTITION},
        {"relative path", 1, 304 * 20, end - 304 * 20, "p1", 130, IO_ERR_CREATE_PARTITION},
        {"unknown depth", 1, 304 * 20, end - 304 * 20, "/p1", 99, IO_ERR_CREATE_PARTITION},
        {"over the header", 1, 304 * 20, 0, "/p1", 130, IO_ERR_CREATE_PARTITION},
        {"index", 16, 304 * 20, end - 304 * 20, "/p1", 130, IO_ERR_PARTITION_INDEX},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        IoClearError();
        EXPECT_EQ(CreatePartitionL(c.index, 0, "Small", c.path, c.nblks, c.first, 720, 576, c.depth,
                                   1.0f, 1.0f, 130, 0),
                  -1)
            << c.what;
        EXPECT_EQ(IoGetError(), c.code) << c.what;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("more than the ten reserved frames"), std::string::npos) << err;
    EXPECT_NE(err.find("overlaps another partition"), std::string::npos) << err;
    // Eleven frames are enough.
    ASSERT_EQ(CreatePartitionL(1, 0, "Small", "/p1", 304 * 11, end - 304 * 11, 720, 576, 130, 1.0f,
                               1.0f, 130, 0),
              0);
    EXPECT_EQ(OpenPartition(1), 0);
    // Eleven frames less the ten reserved leave one to allocate.
    EXPECT_EQ(getNbFreeFrames(), 1);
    EXPECT_EQ(GetPartitionIndex("Small"), 1);
    char* names = GetPartitionNameList();
    EXPECT_STREQ(names, "Main,Small");
    // The list is malloc storage that belongs to the caller.
    std::free(names);
}

TEST_F(FramestoreTest, BadVolumeFilesGiveTheirErrors) {
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"shorter than its header", std::string(8192, '\0'), IO_ERR_READ_HEADER},
        {"wrong magic", std::string(1 << 20, '\0'), IO_ERR_HEADER_MAGIC},
        {"empty", std::string(), IO_ERR_READ_HEADER},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        testsupport::WriteFile(volume_, c.bytes);
        EXPECT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), -1) << c.what;
        EXPECT_EQ(IoGetError(), c.code) << c.what;
        // A refused open leaves nothing behind: no current volume in this process and no arena in
        // the run directory.
        EXPECT_EQ(getCurrentVolumeManager(), nullptr);
        EXPECT_FALSE(std::filesystem::exists(ArenaPath())) << c.what;
        // The file is left as it was.
        EXPECT_EQ(testsupport::ReadFile(volume_).size(), c.bytes.size());
    }
    // A missing directory and a missing file give different codes. Here the directory does not
    // exist; below it does, and the system error ENOENT tells that only the file is absent.
    EXPECT_EQ(OpenVolume("/nonexistent-zinth-dir/volume", 10, 1, 1), -1);
    EXPECT_EQ(IoGetError(), IO_ERR_DEVICE_NAME);
    EXPECT_EQ(OpenVolume((tmp_ / "missing").c_str(), 0, 1, 0), -1);
    EXPECT_EQ(IoGetError(), IO_ERR_XFS_CONNECTION);
    EXPECT_EQ(IoGetSystemError(), ENOENT);
    testing::internal::GetCapturedStderr();
}

TEST_F(FramestoreTest, ArenaFileNobodyHasOpenIsReplacedWhateverItHolds) {
    MakeVolume(volume_, 40);
    CloseVolume();
    // The first 20480 bytes hold the header blocks. They are compared after the open to show that
    // replacing the arena leaves the volume's header alone.
    std::string before = testsupport::ReadFile(volume_).substr(0, 20480);
    testsupport::WriteFile(ArenaPath(), std::string(1 << 16, '\x77'));
    chmod(ArenaPath().c_str(), 0600);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("was left by processes that died; starting a new one"), std::string::npos)
        << err;
    EXPECT_EQ(testsupport::ReadFile(volume_).substr(0, 20480), before);
    EXPECT_EQ(OpenPartition(0), 0);
    // The new arena starts without references, so allocation begins at the first frame after the
    // reserved ones.
    EXPECT_EQ(allocFreeFrame(), 10);
}

TEST_F(FramestoreTest, BufferedIOWhenDirectIOIsOffOrRefused) {
    // Direct I/O switched off (as when the file system refuses it at open), and a caller's
    // buffer that direct I/O would refuse: both go through the page cache, frames intact.
    FSDeviceFile::DirectIO = false;
    MakeVolume(volume_, 40);
    // The switch matters when the device is opened, so the open volume stays buffered after this
    // line. Setting it back at once keeps later openings on direct I/O, even if MakeVolume failed,
    // as its assertions leave only that helper.
    FSDeviceFile::DirectIO = true;
    EXPECT_FALSE(getCurrentVolumeManager()->GetDevice()->UsesDirectIO());
    const uint32_t slot = getCurrentPartitionManager()->getPackFrameByteSize();
    int f = allocFreeFrame();
    Buffer b = PatternFrame(9);
    ASSERT_EQ(WriteVideoFrame(b.get(), f, FS_PROXY_NONE, b.get()), 0);
    Buffer got = AlignedBuffer(slot);
    ASSERT_EQ(ReadVideoFrame(got.get(), f, nullptr), 0);
    EXPECT_EQ(std::memcmp(got.get(), b.get(), kVolumeFrameBytes), 0);
    CloseVolume();

    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    EXPECT_TRUE(getCurrentVolumeManager()->GetDevice()->UsesDirectIO());
    updateFrameRefMap(&f, 1);
    // The extra 64 bytes make room for the shift by 8, which puts the frame at an address that is
    // not a multiple of the block size.
    Buffer odd = AlignedBuffer(slot + 64);
    ASSERT_EQ(ReadVideoFrame(odd.get() + 8, f, nullptr), 0);
    EXPECT_EQ(std::memcmp(odd.get() + 8, b.get(), kVolumeFrameBytes), 0);
    // A new seed, so the comparison at the end cannot pass on the pixels stored earlier.
    FillPattern(odd.get() + 8, kVolumeFrameBytes, 10);
    ASSERT_EQ(WriteVideoFrame(odd.get() + 8, f, FS_PROXY_NONE, odd.get() + 8), 0);
    // The write above came from the shifted buffer and went through the page cache. This read uses
    // an aligned buffer and direct I/O, so both paths must agree on what the file holds.
    ASSERT_EQ(ReadVideoFrame(got.get(), f, nullptr), 0);
    EXPECT_EQ(std::memcmp(got.get(), odd.get() + 8, kVolumeFrameBytes), 0);
}

TEST_F(FramestoreTest, FullDiskReportsTheErrorAndKeepsEarlierFrames) {
    MakeVolume(volume_);
    const uint32_t slot = getCurrentPartitionManager()->getPackFrameByteSize();
    const unsigned long firstBlock = getCurrentPartitionManager()->getPartitionTable()->framestart;
    for (int f = 10; f <= 13; ++f)
        ASSERT_EQ(allocFreeFrame(), f);
    // The child may write up to half of frame 13's slot: the file system is full from there.
    const rlim_t limit = rlim_t(firstBlock * 4096 + 13 * uint64_t(slot) + slot / 2);
    Pipe report;
    pid_t child = Spawn([&] {
        // Passing the file size limit raises SIGXFSZ, which by default kills the process. Ignored,
        // it lets the write fail with EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        // The hard limit is lowered too and an ordinary process cannot raise it again, so this is
        // done in a child and the test process keeps its own limit.
        setrlimit(RLIMIT_FSIZE, &rl);
        int results[3];
        for (int f = 11; f <= 13; ++f) {
            Buffer b = PatternFrame(uint32_t(500 + f));
            results[f - 11] = WriteVideoFrame(b.get(), f, FS_PROXY_NONE, b.get());
        }
        // Both codes are taken right after the loop, so they describe the last write, the one to
        // frame 13.
        int code = IoGetError(), sys = IoGetSystemError();
        // The child works on its own copy of memory after the fork, so its results must travel
        // through the pipe to be checked in the parent.
        WriteAll(report.fd[1], results, sizeof results);
        WriteAll(report.fd[1], &code, sizeof code);
        WriteAll(report.fd[1], &sys, sizeof sys);
        return 0;
    });
    // Waiting before reading cannot block the child: the 20 bytes it sends fit in the pipe's
    // buffer.
    ASSERT_EQ(Wait(child), 0);
    int results[3], code, sys;
    ASSERT_TRUE(ReadAll(report.fd[0], results, sizeof results));
    ASSERT_TRUE(ReadAll(report.fd[0], &code, sizeof code));
    ASSERT_TRUE(ReadAll(report.fd[0], &sys, sizeof sys));
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(results[2], -1);
    EXPECT_EQ(code, IO_ERR_BLOCK_WRITE);
    EXPECT_EQ(sys, EFBIG);
    EXPECT_STREQ(IoStrError(code), "Failed Block Write");
    for (int f : {11, 12}) {
        Buffer want = PatternFrame(uint32_t(500 + f));
        Buffer got = AlignedBuffer(slot);
        ASSERT_EQ(ReadVideoFrame(got.get(), f, nullptr), 0);
        EXPECT_EQ(std::memcmp(got.get(), want.get(), kVolumeFrameBytes), 0) << f;
        EXPECT_FALSE(getCurrentPartitionManager()->readFrameId(f).IsNull());
    }
}
