// Tests of one volume shared by several processes: concurrent attach, concurrent allocation
// with no frame owned twice, peers killed while holding locks, dead lock holders.
#include <algorithm>
#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "framestore/frameid.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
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

constexpr int kFrameBytes = 720 * 576 * 3;

class SharingTest : public VolumeTest {
protected:
    void SetUp() override {
        VolumeTest::SetUp();
        ASSERT_EQ(OpenVolume(volume_.c_str(), 300, 1, 1), 0);
        KQVolumeHeader h;
        GetVolumeParameters(&h);
        ASSERT_EQ(CreatePartitionL(0, 0, "Main", partitionDir_.c_str(), h.datablks,
                                   uint32_t(GetVolumeHeaderDiskBlockSize()), 720, 576, 130, 1.333f,
                                   1.0f, 130, 0),
                  0);
        ASSERT_EQ(WriteVolumeHeaderL(), 0);
        CloseVolume();
    }
    void TearDown() override {
        CloseVolume();
        VolumeTest::TearDown();
    }
    // In a child: attach as slave and open partition 0.
    bool Attach() { return OpenVolume(volume_.c_str(), 0, 0, 0) == 0 && OpenPartition(0) == 0; }
    ProcessRegistry& Registry() {
        return getCurrentVolumeManager()->GetSharedArenaPtr()->GetHead()->registry;
    }
};

} // namespace

TEST_F(SharingTest, ProcessesAttachingAtOnceShareOneArena) {
    constexpr int kChildren = 6;
    Pipe attached, go;
    std::vector<pid_t> kids;
    for (int i = 0; i < kChildren; ++i) {
        kids.push_back(Spawn([&] {
            if (OpenVolume(volume_.c_str(), 0, 0, 0) != 0) return 1;
            char c = 'A';
            WriteAll(attached.fd[1], &c, 1);
            ReadAll(go.fd[0], &c, 1);
            return 0;
        }));
    }
    for (int i = 0; i < kChildren; ++i) {
        char c;
        ASSERT_TRUE(ReadAll(attached.fd[0], &c, 1));
    }
    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 0, 0), 0);
    EXPECT_EQ(Registry().CountLive(), kChildren + 1);
    EXPECT_EQ(getCurrentVolumeManager()->GetVolumeHeader()->GetNbUsers(), kChildren + 1);
    std::string gos(kChildren, 'G');
    WriteAll(go.fd[1], gos.data(), gos.size());
    for (pid_t k : kids)
        EXPECT_EQ(Wait(k), 0);
    EXPECT_EQ(Registry().CountLive(), 1);
    CloseVolume();
    EXPECT_FALSE(std::filesystem::exists(VolumeManager::_SharedArenaName(volume_.c_str())));
}

TEST_F(SharingTest, ArenaLeftByDeadProcessesIsReplaced) {
    Pipe ready;
    pid_t child = Spawn([&] {
        if (!Attach()) return 1;
        for (int i = 0; i < 5; ++i)
            allocFreeFrame();
        getCurrentFrameRefMap()->Lock().Lock();
        char c = 'L';
        WriteAll(ready.fd[1], &c, 1);
        pause();
        return 0;
    });
    char c;
    ASSERT_TRUE(ReadAll(ready.fd[0], &c, 1));
    kill(child, SIGKILL);
    EXPECT_EQ(Wait(child), 128 + SIGKILL);
    EXPECT_TRUE(std::filesystem::exists(VolumeManager::_SharedArenaName(volume_.c_str())));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Attach());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("was left by processes that died; starting a new one"), std::string::npos)
        << err;
    // A fresh arena: the dead process's references are gone with it.
    EXPECT_EQ(getNbFreeFrames(), 242);
    EXPECT_EQ(allocFreeFrame(), 10);
}

TEST_F(SharingTest, ConfiguredRegistryFullRefusesTheNextProcess) {
    const std::string saved = SharedArena::ConfigFile;
    const unsigned long size = SharedArena::InitSize;
    const int users = SharedArena::InitUser;
    SharedArena::ConfigFile = (tmp_ / "libioSA.cfg").string();
    testsupport::WriteFile(SharedArena::ConfigFile, "0x2000000 0x800000 2\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
    {
        VolumeManager second(volume_.c_str(), 0, 0, 0);
        EXPECT_EQ(second.GetRole(), VolumeManager::ROLE_SLAVE);
        EXPECT_EQ(IoGetError(), 0);
        IoClearError();
        VolumeManager third(volume_.c_str(), 0, 0, 0);
        EXPECT_EQ(IoGetError(), IO_ERR_TOO_MANY_PROCESSES);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Libio shared arena at 0x02000000, size 0x00800000, users 2"),
              std::string::npos)
        << err;
    EXPECT_EQ(Registry().Capacity(), 2u);
    EXPECT_EQ(std::filesystem::file_size(VolumeManager::_SharedArenaName(volume_.c_str())),
              0x800000u);
    CloseVolume();
    SharedArena::ConfigFile = saved;
    SharedArena::InitSize = size;
    SharedArena::InitUser = users;
}

TEST_F(SharingTest, ConcurrentAllocationNeverHandsAFrameOutTwice) {
    constexpr int kChildren = 8;
    constexpr int kHeld = 25;
    ASSERT_TRUE(Attach());
    const int freeBefore = getNbFreeFrames();
    const uint32_t slot = getCurrentPartitionManager()->getPackFrameByteSize();
    Pipe lists, go;
    std::vector<pid_t> kids;
    for (int i = 0; i < kChildren; ++i) {
        kids.push_back(Spawn([&, i] {
            CloseVolume(); // the inherited attachment is the parent's
            if (!Attach()) return 1;
            std::vector<int> held;
            Buffer b = AlignedBuffer(slot);
            // Allocate three, give two back, many times over, racing with the others.
            for (int round = 0; round < kHeld; ++round) {
                int f[3];
                for (int& x : f) {
                    x = allocFreeFrame();
                    if (x < 0) return 2;
                }
                decFrameRef(f[0]);
                decFrameRef(f[2]);
                held.push_back(f[1]);
            }
            // Each held frame carries its owner in its pixels.
            for (int f : held) {
                std::memset(b.get(), 0, slot);
                uint32_t tag[2] = {uint32_t(getpid()), uint32_t(f)};
                std::memcpy(b.get(), tag, sizeof tag);
                FillPattern(b.get() + 8, 4096, uint32_t(f * 31 + i));
                if (WriteVideoFrame(b.get(), f, FS_PROXY_NONE, b.get()) != 0) return 3;
            }
            WriteAll(lists.fd[1], held.data(), held.size() * sizeof(int));
            char c;
            ReadAll(go.fd[0], &c, 1);
            for (int f : held)
                decFrameRef(f);
            return 0;
        }));
    }
    std::set<int> all;
    std::vector<std::vector<int>> perChild(kChildren, std::vector<int>(kHeld));
    for (int i = 0; i < kChildren; ++i) {
        ASSERT_TRUE(ReadAll(lists.fd[0], perChild[i].data(), kHeld * sizeof(int)));
        all.insert(perChild[i].begin(), perChild[i].end());
    }
    EXPECT_EQ(all.size(), size_t(kChildren * kHeld)) << "a frame was handed out twice";
    EXPECT_EQ(getNbFreeFrames(), freeBefore - kChildren * kHeld);
    EXPECT_EQ(getNbAvailableFrames(), freeBefore - kChildren * kHeld);
    // Every frame holds what its one owner wrote.
    std::set<uint32_t> owners;
    std::set<std::pair<uint32_t, uint32_t>> identities;
    Buffer got = AlignedBuffer(slot);
    for (int f : all) {
        FrameId id = getCurrentPartitionManager()->readFrameId(f);
        identities.insert({id.Seconds(), id.Microseconds()});
        ASSERT_EQ(ReadVideoFrame(got.get(), f, nullptr), 0);
        uint32_t tag[2];
        std::memcpy(tag, got.get(), sizeof tag);
        EXPECT_EQ(tag[1], uint32_t(f));
        owners.insert(tag[0]);
        EXPECT_EQ(getFrameRef(f), 1);
    }
    EXPECT_EQ(owners.size(), size_t(kChildren));
    // Identities made by eight processes at once are still all different: they share one clock.
    EXPECT_EQ(identities.size(), all.size());
    std::string gos(kChildren, 'G');
    WriteAll(go.fd[1], gos.data(), gos.size());
    for (pid_t k : kids)
        EXPECT_EQ(Wait(k), 0);
    EXPECT_EQ(getNbFreeFrames(), freeBefore);
    EXPECT_EQ(getNbAvailableFrames(), freeBefore);
}

TEST_F(SharingTest, PeerKilledHoldingALockBlocksNobody) {
    ASSERT_TRUE(Attach());
    const int freeBefore = getNbFreeFrames();
    for (const bool map : {true, false}) {
        SCOPED_TRACE(map ? "frame reference map lock" : "arena head lock");
        Pipe ready;
        pid_t child = Spawn([&] {
            CloseVolume();
            if (!Attach()) return 1;
            allocFreeFrame();
            getCurrentVolumeManager()->LockVolume();
            if (map)
                getCurrentFrameRefMap()->Lock().Lock();
            else
                getCurrentVolumeManager()->GetSharedArenaPtr()->GetHead()->lock.Lock();
            char c = 'L';
            WriteAll(ready.fd[1], &c, 1);
            pause();
            return 0;
        });
        char c;
        ASSERT_TRUE(ReadAll(ready.fd[0], &c, 1));
        EXPECT_EQ(Registry().CountLive(), 2);
        EXPECT_EQ(IsVolumeLock(), child);
        kill(child, SIGKILL);
        siginfo_t info;
        ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
        // Not reaped yet: the killed peer is a zombie and must count as gone.
        testing::internal::CaptureStderr();
        int f = allocFreeFrame();
        EXPECT_GE(f, 10);
        decFrameRef(f);
        {
            // Attaching takes the head lock.
            VolumeManager another(volume_.c_str(), 0, 0, 0);
            EXPECT_EQ(another.GetRole(), VolumeManager::ROLE_SLAVE);
        }
        EXPECT_EQ(IsVolumeLock(), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Libio : Process PID " + std::to_string(child) + " died unexpectedly"),
                  std::string::npos)
            << err;
        EXPECT_EQ(Registry().CountLive(), 1);
        EXPECT_EQ(Wait(child), 128 + SIGKILL);
    }
    // The dead peers' frames stay held (their clips may still name them); the rest is free.
    EXPECT_EQ(getNbFreeFrames(), freeBefore - 2);
}

// Two run directories, one volume: whatever the environment says, the processes of a volume
// share one arena and one master; a process that would keep a second arena elsewhere is
// refused, with the volume and its master named, and lets nothing go when it dies.
TEST_F(SharingTest, AVolumeReachedThroughAnotherRunDirectoryIsRefused) {
    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0); // master, run directory "run"
    const std::string other = (tmp_ / "other-run").string();
    Pipe said;
    auto elsewhere = [&](int master) {
        return Spawn([&, master] {
            CloseVolume(); // the parent's attachment
            setenv("ZINTH_RUN_DIR", other.c_str(), 1);
            // What the refusal says goes to the parent.
            dup2(said.fd[1], 2);
            if (OpenVolume(volume_.c_str(), 0, master, 0) == 0) return 0;
            return IoGetError();
        });
    };
    EXPECT_EQ(Wait(elsewhere(0)), IO_ERR_ARENA_CREATION);
    EXPECT_EQ(Wait(elsewhere(1)), IO_ERR_MASTER_RUNNING);
    close(said.fd[1]);
    said.fd[1] = -1;
    std::string err;
    char buf[4096];
    for (ssize_t n; (n = read(said.fd[0], buf, sizeof buf)) > 0;)
        err.append(buf, size_t(n));
    EXPECT_NE(err.find("framestore volume " + volume_ +
                       " is in use by programs that keep its "
                       "shared state in another run directory (its framestore master is "
                       "process " +
                       std::to_string(getpid()) + ")"),
              std::string::npos)
        << err;
    // Nothing was laid out in the other run directory.
    for (const auto& e : std::filesystem::directory_iterator(other))
        ADD_FAILURE() << "left in the other run directory: " << e.path();

    // A second master in the same run directory is refused by the registry and by the
    // volume's own master lock alike.
    {
        IoClearError();
        testing::internal::CaptureStderr();
        VolumeManager second(volume_.c_str(), 0, 1, 0);
        EXPECT_EQ(second.GetRole(), VolumeManager::ROLE_FAILED);
        EXPECT_EQ(IoGetError(), IO_ERR_MASTER_RUNNING);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("already has a master: process " +
                                                              std::to_string(getpid())),
                  std::string::npos);
    }

    // Once the volume is left, the other run directory may have it; then this one may not.
    CloseVolume();
    Pipe ready, go;
    pid_t holder = Spawn([&] {
        setenv("ZINTH_RUN_DIR", other.c_str(), 1);
        if (OpenVolume(volume_.c_str(), 0, 0, 0) != 0) return 1;
        char c = 'R';
        WriteAll(ready.fd[1], &c, 1);
        ReadAll(go.fd[0], &c, 1);
        return 0;
    });
    char c;
    ASSERT_TRUE(ReadAll(ready.fd[0], &c, 1));
    testing::internal::CaptureStderr();
    EXPECT_NE(OpenVolume(volume_.c_str(), 0, 0, 0), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("another run directory"),
              std::string::npos);
    // Killed, it lets the volume go with it.
    kill(holder, SIGKILL);
    EXPECT_EQ(Wait(holder), 128 + SIGKILL);
    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
}
