// Tests of a volume's shared arena against what names, damaged files and killed programs do to
// it: every name of one volume meets in one arena and two volumes never share one; an arena
// whose bytes are damaged is refused, with its file named, while others use it, and replaced
// once nobody does; what killed creators leave behind goes.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "framestore/fsdevice.h"
#include "framestore/sharedarena.h"
#include "framestore/storage.h"
#include "framestore/volume_test_support.h"
#include "framestore/volumeheader.h"
#include "framestore/volumemanager.h"

using namespace libio;
using namespace libio::test;

namespace {

// Gives the bytes of v as they lie in memory, so values of different widths fit one table of
// strings. The string's length decides how much is overwritten, so the type is spelled out at each
// call: Raw<uint16_t>(0) changes two bytes, Raw<int32_t>(0) four. T must be plain data without
// pointers or padding that matter.
template <class T>
std::string Raw(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// The same size and seed give the same bytes again, so a test can compare a frame read back with a
// fresh Pattern and need not keep what it wrote. The bytes are copied out before the aligned
// buffer goes.
std::string Pattern(size_t bytes, uint32_t seed) {
    Buffer b = AlignedBuffer(bytes);
    FillPattern(b.get(), bytes, seed);
    return std::string(reinterpret_cast<char*>(b.get()), bytes);
}

// The helpers turn a volume path into its arena's file name and a pointer into an offset in that
// file. With both, a test can change the arena through the file system while this process has it
// mapped.
class ArenaGuardTest : public VolumeTest {
protected:
    // A failed ASSERT leaves a test early with its volume still open, so the volume is closed
    // here, ahead of the base fixture's own teardown. Tests that closed it themselves come through
    // here as well.
    void TearDown() override {
        CloseVolume();
        VolumeTest::TearDown();
    }

    std::string Fsvol(const std::vector<std::string>& args, int* rc) { return RunFsvol(args, rc); }

    static std::string Arena(const std::string& volume) {
        return VolumeManager::_SharedArenaName(volume.c_str());
    }

    // Where an object of the open volume's arena lies in its file.
    static size_t Offset(const void* p) {
        // Needs an open volume. The result counts from the start of the arena, not from this
        // process's mapping address, which is why it can be handed to WriteAt or sent to another
        // process.
        return getCurrentVolumeManager()->GetSharedArenaPtr()->OffsetOf(p);
    }
};

} // namespace

// Compares names only for being equal or different. The pairs "a b" / "a_b" and "c d" / "c#d"
// would collide if awkward characters were simply replaced by one substitute. The link and the
// doubled slash would come apart if the path were used as typed.
TEST_F(ArenaGuardTest, ArenaNamesFollowTheVolumeNotItsSpelling) {
    const std::string dir = (tmp_ / "x").string();
    std::filesystem::create_directory(dir);
    testsupport::WriteFile(dir + "/a b", "");
    testsupport::WriteFile(dir + "/a_b", "");
    ASSERT_EQ(symlink((dir + "/a b").c_str(), (dir + "/link").c_str()), 0);
    struct Case {
        std::string one, other;
        bool same;
    } cases[] = {
        {dir + "/a b", dir + "/a_b", false},
        {dir + "/link", dir + "/a b", true},
        {dir + "//a b", dir + "/a b", true},
        {dir + "/./a b", dir + "/a b", true},
        {dir + "/../x/a_b", dir + "/a_b", true},
        // Volumes not made yet keep apart too, and meet under their other spellings.
        {dir + "/c d", dir + "/c_d", false},
        {dir + "/c d", dir + "/c#d", false},
        {dir + "//c d", dir + "/c d", true},
    };
    for (const auto& c : cases) {
        const std::string a = Arena(c.one), b = Arena(c.other);
        EXPECT_EQ(a == b, c.same) << c.one << " / " << c.other << ": " << a << " / " << b;
        // rfind with position 0 can match only at the start, so this checks the prefix: the arena
        // lies in the run directory whatever directory the volume is in.
        EXPECT_EQ(a.rfind(runDir_ + "/.fs_lock_", 0), 0u) << a;
    }
}

// One volume is open here while fsvol works on the other. If both met in one arena, the tool would
// find this process's header, with its 320x240 partition and the name "Blank", in place of its own
// 64x48 one.
TEST_F(ArenaGuardTest, VolumesWhoseNamesDifferInABlankKeepTheirOwnArenas) {
    const std::string blank = (tmp_ / "a b").string(), under = (tmp_ / "a_b").string();
    // MakeSmallVolume leaves the volume open in this process. It is closed next so that the tool
    // has it alone for the first write and the other volume can be opened here.
    ASSERT_TRUE(MakeSmallVolume(under, "Underscore"));
    CloseVolume();
    int rc;
    const std::string first = (tmp_ / "first.raw").string();
    testsupport::WriteFile(first, Pattern(kSmallFrameBytes, 1));
    ASSERT_EQ(Fsvol({"write", under, "0", first, "--frame", "10"}, &rc).find("frame 10 written"),
              0u);

    // The other volume, open while the tool works on the first: another name, another layout.
    ASSERT_EQ(OpenVolume(blank.c_str(), 8, 1, 1), 0);
    KQVolumeHeader h;
    GetVolumeParameters(&h);
    // The single partition takes all h.datablks blocks, starting at the first block after the
    // header.
    ASSERT_EQ(CreatePartitionL(0, KQ_PTYPE_FRAMES, "Wide", partitionDir_.c_str(), h.datablks,
                               uint32_t(GetVolumeHeaderDiskBlockSize()), 320, 240, 130, 1.333f,
                               1.0f, 130, 0),
              0);
    ASSERT_EQ(SetVolumeName("Blank"), 0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_NE(Arena(blank), Arena(under));

    std::string info = Fsvol({"info", under}, &rc);
    EXPECT_EQ(rc, 0) << info;
    EXPECT_NE(info.find("\"Underscore\""), std::string::npos) << info;
    EXPECT_NE(info.find("partition 0 \"Plain\" 64x48"), std::string::npos) << info;
    EXPECT_EQ(info.find("Blank"), std::string::npos) << info;
    EXPECT_NE(info.find("arena " + Arena(under) + ","), std::string::npos) << info;

    const std::string second = (tmp_ / "second.raw").string();
    testsupport::WriteFile(second, Pattern(kSmallFrameBytes, 2));
    std::string wrote = Fsvol({"write", under, "0", second, "--frame", "11"}, &rc);
    ASSERT_EQ(rc, 0) << wrote;
    const std::string back = (tmp_ / "back.raw").string();
    // Frame 10 was written before the other volume was opened and frame 11 while it was open.
    // Reading both back shows that neither the earlier data nor the new write went astray.
    for (auto [frame, seed] : {std::pair{10, 1u}, std::pair{11, 2u}}) {
        std::string read = Fsvol({"read", under, "0", std::to_string(frame), back}, &rc);
        ASSERT_EQ(rc, 0) << read;
        EXPECT_EQ(testsupport::ReadFile(back), Pattern(kSmallFrameBytes, seed)) << frame;
    }
}

// The tool asks to be master under each spelling. It can only be turned into a slave if it finds
// the arena in which this process is already registered as master.
TEST_F(ArenaGuardTest, EveryNameOfAnOpenVolumeMeetsItsArena) {
    ASSERT_TRUE(MakeSmallVolume(volume_));
    const std::string link = (tmp_ / "link").string();
    ASSERT_EQ(symlink(volume_.c_str(), link.c_str()), 0);
    for (const std::string& name :
         {link, tmp_.path().string() + "//volume", tmp_.path().string() + "/./volume"}) {
        int rc;
        std::string out = Fsvol({"info", name, "--master"}, &rc);
        EXPECT_EQ(rc, 0) << name << "\n" << out;
        EXPECT_NE(out.find("Another framestore master is already running: attached as slave"),
                  std::string::npos)
            << name << "\n"
            << out;
        EXPECT_NE(out.find("master " + std::to_string(getpid())), std::string::npos) << out;
        // Two processes are this one and the tool; a tool in an arena of its own would count one.
        // The number must be 2 in each round, so the previous tool's entry has to be gone by then.
        EXPECT_NE(out.find("arena " + Arena(volume_) + ", processes 2 of"), std::string::npos)
            << out;
    }
}

// Each case damages one place in the live arena, lets a second process try to attach, and puts the
// bytes back. The refusal must name the arena file and the damaged part, and must leave the volume
// file as it was.
TEST_F(ArenaGuardTest, DamagedArenaIsRefusedWhileOthersUseItAndTheVolumeIsUntouched) {
    ASSERT_TRUE(MakeSmallVolume(volume_, "Guarded"));
    ASSERT_EQ(OpenPartition(0), 0);
    // Takes frames 10, 11 and 12 with one reference each. The snapshot below includes them, and
    // the end of the test looks for exactly these counts.
    for (int i = 0; i < 3; ++i)
        ASSERT_GE(allocFreeFrame(), 10);
    VolumeManager* vm = getCurrentVolumeManager();
    SharedArenaHead* head = vm->GetSharedArenaPtr()->GetHead();
    FrameRefMapSA* map = vm->GetVolumeHeader()->GetFrameRefMap(0);
    const std::string arena = Arena(volume_);
    const std::string pristine = ReadAt(arena, 0, 1 << 20);
    // Finds the start of partition 0's reference counts: the reserved frames at its beginning hold
    // 3, so four little-endian words of 3 in a row mark it. Each count takes four bytes, so frame
    // 20 lies at words + 80.
    const size_t words = pristine.find(std::string("\3\0\0\0", 4) + std::string("\3\0\0\0", 4) +
                                       std::string("\3\0\0\0", 4) + std::string("\3\0\0\0", 4));
    // The volume name lies 136 bytes into the header image, so stepping back from it gives the
    // image's start. If the name is not found, the subtraction still leaves a huge value, which
    // the check against pristine.size() catches.
    const size_t image = pristine.find("Guarded") - 136;
    ASSERT_NE(words, std::string::npos);
    ASSERT_LT(image, pristine.size());
    const std::string volumeBefore = VolumeFileState(volume_);

    // The futex word of a lock is its first word, its kind the fifth.
    struct Case {
        const char* what;
        // Counted from the start of the arena file. The kind of a lock is at + 16 because four
        // words of four bytes precede it.
        size_t offset;
        std::string bytes;
        // A part of the message that must appear, so a case passes only when the refusal is for
        // the damage it made and not for some other reason.
        const char* said;
    } cases[] = {
        {"head marker", Offset(&head->lastFrameIdTime) + 8, "XXXX", "head or process registry"},
        {"head lock held by a stranger", Offset(&head->lock), Raw<int32_t>(1),
         "head lock is held by thread 1, which has not opened the volume"},
        {"head lock of another kind", Offset(&head->lock) + 16, Raw<int32_t>(0x7777),
         "head lock is damaged"},
        {"registry larger than its slots", Offset(&head->registry), Raw<uint32_t>(49),
         "head or process registry"},
        {"registry slot", Offset(head->registry.Slots()), Raw<int32_t>(-5),
         "head or process registry"},
        // After the last identity: marker, unlinked flag, header pointer, then the volume's
        // device and inode.
        {"arena of another volume", Offset(&head->lastFrameIdTime) + 32, Raw<uint64_t>(12345),
         "it belongs to another volume"},
        {"frame identities from the future", Offset(&head->lastFrameIdTime),
         Raw<uint64_t>(~0ull >> 1), "in the future"},
        {"header lock of a thread that does not exist", Offset(vm->GetVolumeHeader()),
         Raw<int32_t>(0x3FFFFFF0), "volume header lock is held by thread"},
        {"map lock", Offset(map) + 16, Raw<int32_t>(-1),
         "reference map of partition 0 lock is damaged"},
        {"negative reference count", words + 4 * 20, Raw<int32_t>(-2), "bad count for frame 20"},
        {"reserved frame", words + 4 * 3, Raw<int32_t>(0), "bad count for frame 3"},
        {"header image", image, Raw<uint16_t>(0), "volume header image is damaged"},
        {"allocator free list", 40, Raw<uint64_t>(0x88), "free list is broken"},
    };
    for (const auto& c : cases) {
        WriteAt(arena, c.offset, c.bytes);
        int rc;
        std::string out = Fsvol({"info", volume_}, &rc);
        // The arena is mended before anything is checked, so every case starts from the same bytes
        // and a failed expectation does not carry its damage into the next one.
        WriteAt(arena, 0, pristine);
        EXPECT_EQ(rc, 1) << c.what << "\n" << out;
        EXPECT_NE(out.find("arena file " + arena + " is corrupt"), std::string::npos)
            << c.what << "\n"
            << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << c.what << "\n" << out;
        EXPECT_NE(out.find("close them all"), std::string::npos) << c.what;
        EXPECT_EQ(VolumeFileState(volume_), volumeBefore) << c.what;
    }
    // Mended, the arena serves again, and its master never noticed.
    int rc;
    std::string out = Fsvol({"info", volume_}, &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("held: 10:1 11:1 12:1\n"), std::string::npos) << out;
    // Frames 10 to 12 are still held, so 13 is the next free one. The refused attempts have
    // neither taken nor released a frame.
    EXPECT_EQ(allocFreeFrame(), 13);
    CloseVolume();
    EXPECT_FALSE(std::filesystem::exists(arena));
}

namespace {

// What another program on the volume does: attach (here a second time, in this process) as a
// slave and move a frame through every partition. 0 when it worked, 10 for a refusal that the
// library explained, 12 for one it did not.
int AttachAndUse(const std::string& volume) {
    testing::internal::CaptureStderr();
    // Without this, a code left by an earlier case could pass for the explanation of this refusal.
    IoClearError();
    int result = 0, code = 0;
    {
        // The inner block ends the manager's life before the captured output is collected and
        // before the caller restores the arena, so its detaching still belongs to the case being
        // judged.
        VolumeManager vm(volume.c_str(), 0, 0, 0);
        if (vm.GetRole() == VolumeManager::ROLE_FAILED) {
            code = IoGetError();
            result = code != 0 ? 10 : 12;
        } else {
            for (int part : {0, 1}) {
                std::unique_ptr<PartitionManager> pm(vm.OpenPartition(part));
                // A partition that does not open, or a map without a free frame, is passed over
                // and does not count against the case: result stays 0.
                if (!pm) continue;
                FrameRefMapSA* map = pm->getFrameRefMapSA();
                const int frame = map->allocFreeFrame();
                if (frame < 0) continue;
                Buffer buf = AlignedBuffer(pm->getFrameBufferByteSize());
                Buffer proxy = AlignedBuffer(pm->getProxyBufferByteSize());
                FillPattern(buf.get(), pm->getUnpackFrameByteSize(), uint32_t(frame));
                pm->WriteVideoFrame(buf.get(), pm->getFrameBufferByteSize(), frame, 2, proxy.get(),
                                    pm->getProxyBufferByteSize());
                pm->ReadVideoFrame(buf.get(), pm->getFrameBufferByteSize(), frame, nullptr, 0);
                // Drops the reference that allocFreeFrame took.
                map->decRef(frame);
            }
            // The list belongs to the caller and is freed here. This call and the two after it are
            // made only to run over the damaged arena; their answers are not looked at.
            std::free(vm.GetPartitionNameList());
            vm.IsVolumeLock();
            vm.IsMasterRunning();
        }
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // Every refusal is printed; one of the arena names its file.
    if (result == 10 && (said.find("Error - ") == std::string::npos ||
                         (code == IO_ERR_ARENA_CREATION &&
                          said.find("arena file " + VolumeManager::_SharedArenaName(
                                                        volume.c_str())) == std::string::npos)))
        result = 12;
    return result;
}

} // namespace

// The cases run in this process, so a crash or a hang while attaching would end the test itself.
// The volume stays open as master throughout, and the arena is put back after each case.
TEST_F(ArenaGuardTest, SeededDamageToALiveArenaEndsInUseOrAnExplainedRefusal) {
    ASSERT_TRUE(MakeSmallVolume(volume_));
    // Opening both partitions puts both reference maps into the arena, so the edits can reach
    // either.
    ASSERT_EQ(OpenPartition(1), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_GE(allocFreeFrame(), 10);
    const std::string arena = Arena(volume_);
    std::string pristine = ReadAt(arena, 0, 1 << 20);
    // What the arena uses: up to the header of the free block after the last allocation.
    pristine.resize(pristine.find_last_not_of('\0') + 1);
    // Also keeps the edits below in range: offsets up to 4095 are drawn without looking at the
    // size.
    ASSERT_GT(pristine.size(), 20000u);

    // Through the page cache: the frames matter less here than the number of cases.
    FSDeviceFile::DirectIO = false;
    // A fixed seed makes the same program repeat the same cases, so a failing case number can be
    // reached again.
    std::mt19937 rng(16);
    int refused = 0, used = 0;
    for (int c = 0; c < 300; ++c) {
        std::string damaged = pristine;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // Half the edits land among the arena's own records at its start.
            const size_t at = rng() % (rng() % 2 ? 4096 : damaged.size());
            // Flips a single bit or replaces the whole byte. The new byte may equal the old one,
            // so a case can end up without damage and simply count as used.
            if (rng() % 2)
                damaged[at] = char(damaged[at] ^ (1 << (rng() % 8)));
            else
                damaged[at] = char(rng());
        }
        WriteAt(arena, 0, damaged);
        const int result = AttachAndUse(volume_);
        // Comes before the ASSERT so that leaving the test there still closes the volume over an
        // intact arena.
        WriteAt(arena, 0, pristine);
        ASSERT_TRUE(result == 0 || result == 10) << "case " << c << " result " << result;
        (result == 10 ? refused : used)++;
    }
    FSDeviceFile::DirectIO = true;
    // Both outcomes must occur. If every case were refused, or none, the run would have exercised
    // only one of the two paths.
    EXPECT_GT(refused, 0);
    EXPECT_GT(used, 0);
    // The master carries on over the mended arena.
    const int frame = allocFreeFrame();
    EXPECT_GE(frame, 10);
    Buffer b = AlignedBuffer(getCurrentPartitionManager()->getFrameBufferByteSize());
    EXPECT_EQ(WriteVideoFrame(b.get(), frame, FS_PROXY_NONE, b.get()), 0);
    CloseVolume();
    EXPECT_FALSE(std::filesystem::exists(arena));
}

TEST_F(ArenaGuardTest, ArenaOfProcessesThatDiedIsReplacedWhateverItsDamage) {
    ASSERT_TRUE(MakeSmallVolume(volume_));
    CloseVolume();
    const std::string arena = Arena(volume_);
    // An arena left by a killed program, its head lock damaged afterwards; then a file that is
    // no arena at all.
    for (int round = 0; round < 2; ++round) {
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        pid_t child = fork();
        if (child == 0) {
            // An offset of 0 tells the parent that the child could not open the volume.
            size_t lock = 0;
            if (OpenVolume(volume_.c_str(), 0, 0, 0) == 0)
                lock = Offset(&getCurrentVolumeManager()->GetSharedArenaPtr()->GetHead()->lock);
            if (write(pipefd[1], &lock, sizeof lock) != sizeof lock) _exit(1);
            // SIGKILL cannot be caught, so no destructor or exit handler runs and the arena file
            // stays behind as after a crash.
            raise(SIGKILL);
        }
        size_t lock = 0;
        // Waits until the child has opened the volume and sent its head lock's offset. That offset
        // holds for the file after the child is gone.
        ASSERT_EQ(read(pipefd[0], &lock, sizeof lock), ssize_t(sizeof lock));
        close(pipefd[0]);
        close(pipefd[1]);
        int status;
        // The child must be dead before the arena is damaged and reopened, or it would still count
        // as a user and the arena would be refused, not replaced.
        waitpid(child, &status, 0);
        ASSERT_NE(lock, 0u);
        ASSERT_TRUE(std::filesystem::exists(arena));
        if (round == 0) {
            // Damages the lock's kind, then makes its first word name a holder that does not
            // exist.
            WriteAt(arena, lock + 16, Raw<int32_t>(0x5555));
            WriteAt(arena, lock, Raw<int32_t>(0x3FFFFFF0));
        } else {
            testsupport::WriteFile(arena, std::string(1 << 16, '\x77'));
            chmod(arena.c_str(), 0600);
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0) << round;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("shared arena " + arena +
                           " was left by processes that died; starting a new one"),
                  std::string::npos)
            << err;
        ASSERT_EQ(OpenPartition(0), 0);
        // The first frame after the reserved ones is free again, so the new arena has taken no
        // counts from the old one.
        EXPECT_EQ(allocFreeFrame(), 10);
        CloseVolume();
    }
}

TEST_F(ArenaGuardTest, TemporaryArenaFilesOfDeadCreatorsGo) {
    // The directory is made by hand because the leftovers must be there before the first volume is
    // opened.
    std::filesystem::create_directories(runDir_);
    chmod(runDir_.c_str(), 0700);
    const std::string dead = runDir_ + "/.fs_lock_1_2.new.AbCdEf";
    const std::string held = runDir_ + "/.fs_lock_3_4.new.GhIjKl";
    const std::string young = runDir_ + "/.fs_lock_5_6.new.MnOpQr";
    for (const auto& p : {dead, held, young}) {
        testsupport::WriteFile(p, std::string(4096, 'x'));
        chmod(p.c_str(), 0600);
    }
    // A time far in the past for two of the files; the young one keeps the time of its writing.
    // Thus an old unlocked file must go, while a held lock or a recent time is each enough to keep
    // one.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dead.c_str(), old, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, held.c_str(), old, 0), 0);
    // A creator still at work holds its file's lock.
    int fd = open(held.c_str(), O_RDWR | O_CLOEXEC);
    // The lock lasts as long as the descriptor, so fd is closed only after the last count.
    ASSERT_EQ(flock(fd, LOCK_SH), 0);

    ASSERT_TRUE(MakeSmallVolume(volume_));
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(young));

    // A creator killed before publishing leaves nothing behind.
    CloseVolume();
    pid_t child = fork();
    if (child == 0) {
        platform::ArenaFile a;
        std::string why;
        // Makes the new arena without publishing it under its final name, and the kill follows at
        // once.
        a.CreateUnpublished(Arena(volume_), 16 << 20, &why);
        raise(SIGKILL);
    }
    int status;
    waitpid(child, &status, 0);
    int left = 0;
    // Each file name containing ".new." adds one, so anything the killed child left under such a
    // name would make it three.
    for (auto& e : std::filesystem::directory_iterator(runDir_))
        left += e.path().filename().string().find(".new.") != std::string::npos;
    EXPECT_EQ(left, 2); // the held and the young one
    close(fd);
}
