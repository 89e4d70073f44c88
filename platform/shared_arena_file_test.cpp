// Tests of the shared arena file, its allocator, the private run directory and process probes.
#include "platform/process_probe.h"
#include "platform/shared_arena_file.h"
#include "platform/shared_mutex.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

using namespace platform;

namespace {

class RunDirEnv {
public:
    explicit RunDirEnv(const std::string& dir) {
        const char* old = std::getenv("ZINTH_RUN_DIR");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("ZINTH_RUN_DIR", dir.c_str(), 1);
    }
    ~RunDirEnv() {
        if (had_)
            setenv("ZINTH_RUN_DIR", old_.c_str(), 1);
        else
            unsetenv("ZINTH_RUN_DIR");
    }

private:
    bool had_ = false;
    std::string old_;
};

} // namespace

TEST(ProcessProbe, PermissionDeniedMeansAliveOnlyNoSuchProcessMeansDead) {
    struct Case {
        int rc, error;
        ProbeResult expected;
    } cases[] = {
        {0, 0, ProbeResult::Alive},
        {-1, EPERM, ProbeResult::Alive},
        {-1, ESRCH, ProbeResult::Dead},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyProbe(c.rc, c.error), c.expected) << c.error;
}

TEST(ProcessProbe, SelfAliveReusedPidAndZombieDead) {
    EXPECT_EQ(ProbeProcess(getpid(), SelfStartTime()), ProbeResult::Alive);
    EXPECT_EQ(ProbeProcess(getpid(), 0), ProbeResult::Alive);
    // The same id with another start time: the registered process is gone, its id reused.
    EXPECT_EQ(ProbeProcess(getpid(), SelfStartTime() + 1), ProbeResult::Dead);

    pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    uint64_t start = ProcessStartTime(child);
    EXPECT_NE(start, 0u);
    EXPECT_EQ(ProbeProcess(child, start), ProbeResult::Alive);
    kill(child, SIGKILL);
    // Until it is reaped the killed child is a zombie, and a zombie holds nothing.
    for (int i = 0; i < 200 && ProbeProcess(child, start) == ProbeResult::Alive; ++i)
        usleep(5000);
    EXPECT_EQ(ProbeProcess(child, start), ProbeResult::Dead);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(ProbeProcess(child, start), ProbeResult::Dead);
}

TEST(PrivateRunDirectory, CreatedPrivateAndRefusedWhenOpenOrALink) {
    testsupport::TempDir tmp;
    std::string why;
    {
        RunDirEnv env((tmp / "run").string());
        std::string dir = PrivateRunDirectory(&why);
        ASSERT_EQ(dir, (tmp / "run").string()) << why;
        struct stat st;
        ASSERT_EQ(lstat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    {
        mkdir((tmp / "open").c_str(), 0755);
        chmod((tmp / "open").c_str(), 0755);
        RunDirEnv env((tmp / "open").string());
        EXPECT_EQ(PrivateRunDirectory(&why), "");
        EXPECT_NE(why.find("open to other users"), std::string::npos) << why;
    }
    {
        ASSERT_EQ(symlink((tmp / "run").c_str(), (tmp / "link").c_str()), 0);
        RunDirEnv env((tmp / "link").string());
        EXPECT_EQ(PrivateRunDirectory(&why), "");
    }
}

TEST(ArenaFile, PublishedOnceAndSharedBetweenMappings) {
    testsupport::TempDir tmp;
    std::string path = (tmp / "arena").string();
    std::string why;
    ArenaFile a;
    EXPECT_EQ(a.Open(path, &why), ArenaFile::OpenResult::Missing);
    ASSERT_TRUE(a.CreateUnpublished(path, 1 << 20, &why)) << why;
    auto* root = static_cast<int*>(a.Malloc(64));
    ASSERT_NE(root, nullptr);
    *root = 1234;
    a.SetRoot(root);
    EXPECT_EQ(a.Open(path, &why), ArenaFile::OpenResult::Missing); // closes a: start again
    ASSERT_TRUE(a.CreateUnpublished(path, 1 << 20, &why));
    root = static_cast<int*>(a.Malloc(64));
    *root = 1234;
    a.SetRoot(root);
    ASSERT_EQ(a.Publish(&why), 1) << why;

    // A second creator racing for the same name loses and is discarded.
    ArenaFile b;
    ASSERT_TRUE(b.CreateUnpublished(path, 1 << 20, &why));
    EXPECT_EQ(b.Publish(&why), 0);
    EXPECT_FALSE(b.IsMapped());

    ArenaFile c;
    ASSERT_EQ(c.Open(path, &why), ArenaFile::OpenResult::Opened) << why;
    EXPECT_EQ(*static_cast<int*>(c.Root()), 1234);
    *static_cast<int*>(c.Root()) = 99;
    EXPECT_EQ(*root, 99);

    // Only the published arena remains in the directory.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(tmp.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    c.RemoveName();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ArenaFile, AllocatorReusesAndCoalescesFreedBlocks) {
    testsupport::TempDir tmp;
    std::string why;
    ArenaFile a;
    ASSERT_TRUE(a.CreateUnpublished((tmp / "arena").string(), 1 << 20, &why));
    const size_t before = a.FreeBytes();
    std::vector<void*> blocks;
    while (void* p = a.Malloc(1000)) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        blocks.push_back(p);
    }
    EXPECT_GT(blocks.size(), 900u);
    EXPECT_EQ(a.Malloc(512 << 10), nullptr);
    // Free every other block, then the rest: the heap must come back as one piece.
    for (size_t i = 0; i < blocks.size(); i += 2)
        a.Free(blocks[i]);
    EXPECT_EQ(a.Malloc(512 << 10), nullptr);
    for (size_t i = 1; i < blocks.size(); i += 2)
        a.Free(blocks[i]);
    EXPECT_EQ(a.FreeBytes(), before);
    EXPECT_NE(a.Malloc(900 << 10), nullptr);
}

TEST(ArenaFile, CorruptOrForeignFilesRefused) {
    testsupport::TempDir tmp;
    std::string why;
    std::string path = (tmp / "arena").string();
    {
        ArenaFile a;
        ASSERT_TRUE(a.CreateUnpublished(path, 1 << 20, &why));
        ASSERT_EQ(a.Publish(&why), 1);
    }
    std::string good = testsupport::ReadFile(path);

    struct Case {
        const char* what;
        std::string bytes;
        ArenaFile::OpenResult expected;
    } cases[] = {
        {"empty", "", ArenaFile::OpenResult::Corrupt},
        {"short", good.substr(0, 100), ArenaFile::OpenResult::Corrupt},
        {"garbage", std::string(good.size(), '\x5a'), ArenaFile::OpenResult::Corrupt},
        {"truncated heap", good.substr(0, 65536), ArenaFile::OpenResult::Corrupt},
    };
    for (const auto& c : cases) {
        testsupport::WriteFile(path, c.bytes);
        chmod(path.c_str(), 0600);
        ArenaFile a;
        EXPECT_EQ(a.Open(path, &why), c.expected) << c.what;
    }
    testsupport::WriteFile(path, good);
    chmod(path.c_str(), 0666);
    ArenaFile a;
    EXPECT_EQ(a.Open(path, &why), ArenaFile::OpenResult::Failed);
    // A symbolic link in place of the arena is never followed.
    chmod(path.c_str(), 0600);
    std::string link = (tmp / "link").string();
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(a.Open(link, &why), ArenaFile::OpenResult::Failed);
}

TEST(SharedMutex, InspectTellsFreeHeldDeadAndDamagedLocks) {
    void* mem = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* m = new (mem) SharedMutex;
    m->Init();
    auto* word = static_cast<int32_t*>(mem); // the futex word; the kind is the fifth word
    pid_t owner = -1;
    EXPECT_EQ(m->Inspect(&owner), SharedMutex::State::Free);
    m->Lock();
    EXPECT_EQ(m->Inspect(&owner), SharedMutex::State::Held);
    EXPECT_EQ(owner, pid_t(gettid()));
    m->Unlock();

    // A holder that dies: the kernel marks the lock, the next taker is told and repairs.
    pid_t child = fork();
    if (child == 0) {
        m->Lock();
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    EXPECT_EQ(m->Inspect(&owner), SharedMutex::State::OwnerDied);
    EXPECT_TRUE(m->Lock());
    m->Unlock();
    EXPECT_EQ(m->Inspect(&owner), SharedMutex::State::Free);

    // Bytes no lock of ours holds: a thread that the kernel never saw, another kind of mutex.
    word[0] = 0x3FFFFFF0;
    EXPECT_EQ(m->Inspect(&owner), SharedMutex::State::Held);
    EXPECT_EQ(owner, 0x3FFFFFF0);
    EXPECT_EQ(ThreadGroupOf(owner), 0);
    EXPECT_EQ(ThreadGroupOf(pid_t(gettid())), getpid());
    word[0] = 0;
    word[4] = 0x7777;
    EXPECT_EQ(m->Inspect(&owner), SharedMutex::State::Corrupt);
    munmap(mem, 4096);
}

TEST(ArenaFile, ItsUsersHoldItAndTheLastFindsItAbandoned) {
    testsupport::TempDir tmp;
    const std::string path = (tmp / "arena").string();
    std::string why;
    ArenaFile a;
    ASSERT_TRUE(a.CreateUnpublished(path, 1 << 20, &why)) << why;
    ASSERT_EQ(a.Publish(&why), 1);
    ArenaFile b;
    ASSERT_EQ(b.Open(path, &why), ArenaFile::OpenResult::Opened) << why;
    EXPECT_FALSE(b.IsAbandoned());
    a.Close();
    EXPECT_TRUE(b.TryHoldAlone()); // its creator gone, b is the only user
    b.Close();

    // A user killed with the file open lets go of it all the same.
    pid_t child = fork();
    if (child == 0) {
        ArenaFile c;
        std::string w;
        c.Open(path, &w);
        raise(SIGKILL);
    }
    waitpid(child, nullptr, 0);
    ArenaFile d;
    ASSERT_EQ(d.Open(path, &why), ArenaFile::OpenResult::Opened) << why;
    EXPECT_TRUE(d.IsAbandoned());
    ArenaFile e; // the abandoned arena is gone with its name
    d.Discard();
    EXPECT_EQ(e.Open(path, &why), ArenaFile::OpenResult::Missing);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ArenaFile, DamagedFreeListIsRefusedAndNeverWalkedForever) {
    testsupport::TempDir tmp;
    const std::string path = (tmp / "arena").string();
    std::string why;
    ArenaFile a;
    ASSERT_TRUE(a.CreateUnpublished(path, 1 << 20, &why));
    void* p = a.Malloc(1000);
    void* q = a.Malloc(1000);
    ASSERT_TRUE(p && q);
    EXPECT_TRUE(a.HoldsBlock(p, 1000));
    EXPECT_TRUE(a.HoldsBlock(q, 1000));
    EXPECT_FALSE(a.HoldsBlock(p, 4000));                         // larger than its block
    EXPECT_FALSE(a.HoldsBlock(static_cast<char*>(p) + 64, 100)); // inside a block
    a.Free(p);
    EXPECT_FALSE(a.HoldsBlock(p, 1000)); // free again
    a.SetRoot(q);
    ASSERT_EQ(a.Publish(&why), 1);

    // The free list's first block made to point back at itself.
    ArenaFile b;
    ASSERT_EQ(b.Open(path, &why), ArenaFile::OpenResult::Opened);
    const size_t freeHead = 40;
    uint64_t first;
    std::memcpy(&first, static_cast<char*>(b.Root()) - b.OffsetOf(b.Root()) + freeHead, 8);
    auto* block =
        reinterpret_cast<uint64_t*>(static_cast<char*>(b.Root()) - b.OffsetOf(b.Root()) + first);
    block[1] = first; // next = itself
    ArenaFile c;
    EXPECT_EQ(c.Open(path, &why), ArenaFile::OpenResult::Corrupt);
    EXPECT_NE(why.find("free list is broken"), std::string::npos) << why;
    // Whoever has it mapped already gets no memory from it, and the walks end.
    EXPECT_EQ(b.Malloc(2000), nullptr);
    EXPECT_LE(b.FreeBytes(), size_t(1) << 20);
    b.Free(q);
    b.Free(q);
}
