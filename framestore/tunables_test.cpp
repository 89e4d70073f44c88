// The storage tunables: the largest transfer from a block device's queue limit and the resident
// share from the control group's memory limit, read from trees laid out like /sys and /proc
// (both cgroup versions, nested groups, no limit, nonsense), then on a real loop device (as
// root only), where a transfer larger than the device's limit goes in calls of that limit.
#include "framestore/tunables.h"

#include "framestore/fsdevice.h"
#include "framestore/ioerror.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace libio;

// Builds small /sys and /proc trees in a temporary directory and points the probes at them. The
// probes read their files anew on each call, so a test may replace the tree between calls.
class Tunables : public ::testing::Test {
protected:
    // TunableRoot is global; left set, it would send later tests to a directory that has been
    // deleted.
    void TearDown() override { TunableRoot.clear(); }
    // The leading slash has to go: joining an absolute path with operator/ discards the left side,
    // and the write would then go to the real /sys or /proc.
    void Write(const std::string& path, const std::string& text) {
        const fs::path p = dir_.path() / path.substr(1);
        fs::create_directories(p.parent_path());
        testsupport::WriteFile(p, text);
    }
    void Use() { TunableRoot = dir_.path().string(); }
    testsupport::TempDir dir_;
};

TEST_F(Tunables, TheLargestTransferFollowsTheQueueLimit) {
    const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
    // Expected sizes are computed from the real page size: with pages of 4096 bytes, 1280 kB gives
    // 320 pages and 512 kB gives 128. The other rows fall back by different routes: no line can be
    // read, the number is 0 or overflows, or the text does not start with a digit.
    struct Case {
        const char* text; // nullptr: no file
        unsigned long pages;
    } cases[] = {
        {"1280\n", 1280 * 1024 / page},
        {"512", 512 * 1024 / page},
        {nullptr, 1024},
        {"0\n", 1024},                    // a limit of nothing
        {"-4\n", 1024},                   // negative
        {"99999999999999999999\n", 1024}, // beyond any address
        {"lots\n", 1024},
        {"", 1024},
    };
    Use();
    for (const Case& c : cases) {
        // Removes the previous case's file, as otherwise the case without a file would read an old
        // limit.
        fs::remove_all(dir_.path() / "sys");
        if (c.text) Write("/sys/dev/block/7:3/queue/max_sectors_kb", c.text);
        EXPECT_EQ(TunableMaxTransferPages(7, 3), c.pages) << (c.text ? c.text : "(none)");
    }
}

TEST_F(Tunables, TheResidentShareFollowsTheControlGroupsMemoryLimit) {
    const std::string meminfo = "MemTotal:        4194304 kB\nMemFree:  1000 kB\n"; // 4 GB
    // The share is the smallest limit on the way up, divided by 4 GB. With "max" in /a/b and 512
    // MB in /a, the parent decides: 0.125. A limit above physical memory, as version 1 reports for
    // none, gives 1, and so does an unusable one.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        float share;
    } cases[] = {
        {"v2, a limit of 1 GB",
         {{"/proc/self/cgroup", "0::/user.slice/run.scope\n"},
          {"/sys/fs/cgroup/user.slice/run.scope/memory.max", "1073741824\n"}},
         0.25f},
        {"v2, no limit",
         {{"/proc/self/cgroup", "0::/a\n"}, {"/sys/fs/cgroup/a/memory.max", "max\n"}},
         1},
        {"v2, the parent's smaller limit",
         {{"/proc/self/cgroup", "0::/a/b\n"},
          {"/sys/fs/cgroup/a/memory.max", "536870912\n"},
          {"/sys/fs/cgroup/a/b/memory.max", "max\n"}},
         0.125f},
        {"v1, memory among other controllers",
         {{"/proc/self/cgroup", "5:cpu,cpuacct:/\n4:memory:/job\n0::/\n"},
          {"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "2147483648\n"},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         0.5f},
        {"v1, unlimited",
         {{"/proc/self/cgroup", "4:memory:/\n"},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         1},
        {"a limit of 0 is nonsense",
         {{"/proc/self/cgroup", "0::/a\n"}, {"/sys/fs/cgroup/a/memory.max", "0\n"}},
         1},
        {"a negative limit",
         {{"/proc/self/cgroup", "0::/a\n"}, {"/sys/fs/cgroup/a/memory.max", "-1\n"}},
         1},
        {"unreadable", {{"/proc/self/cgroup", "0::/gone\n"}}, 1},
        {"no control groups", {}, 1},
    };
    Use();
    for (const Case& c : cases) {
        // Both trees are cleared, since a leftover group file or limit would decide the next case.
        fs::remove_all(dir_.path() / "sys");
        fs::remove_all(dir_.path() / "proc");
        Write("/proc/meminfo", meminfo);
        for (const auto& [path, text] : c.files)
            Write(path, text);
        EXPECT_FLOAT_EQ(TunableResidentShare(), c.share) << c.name;
        // The percentage is cut, not rounded: 0.125 gives 12.
        EXPECT_EQ(kernelProbe("rsshogfrac"), int(c.share * 100)) << c.name;
    }
    EXPECT_EQ(kernelProbe("maxdmasz"), 0); // per device on this system: callers take 1,024
    // Physical memory unknown: all of it.
    fs::remove(dir_.path() / "proc/meminfo");
    Write("/proc/self/cgroup", "0::/user.slice/run.scope\n");
    // The probe returns before it looks at the group, because without the physical size a limit
    // cannot be turned into a share.
    EXPECT_FLOAT_EQ(TunableResidentShare(), 1.0f);
}

// A block device whose calls are counted.
class CountedBlock : public FSDeviceBlock {
public:
    using FSDeviceBlock::FSDeviceBlock;
    // The byte count of each call to Move, in order.
    std::vector<size_t> calls;

protected:
    // Records the size, then lets the file device do the real transfer, so the test sees how a
    // request was split while data still moves.
    long Move(bool write, int fd, char* p, size_t bytes, long long offset) override {
        calls.push_back(bytes);
        return FSDeviceFile::Move(write, fd, p, bytes, offset);
    }
};

TEST(TunablesOnALoopDevice, TransfersGoInCallsOfTheDevicesLimit) {
    if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    testsupport::TempDir dir;
    const fs::path backing = dir.path() / "disk";
    {
        // 16 MB, more than the 10,240,000 bytes that are read below.
        std::string zeros(size_t(16) << 20, '\0');
        testsupport::WriteFile(backing, zeros);
    }
    std::string out;
    if (testsupport::RunProgram({"/usr/sbin/losetup", "--find", "--show", backing.string()},
                                &out) != 0)
        GTEST_SKIP() << "no loop device: " << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    const std::string device = out;
    // Detaches the loop device on each way out, failed assertions included. Objects are destroyed
    // in reverse order, so the devices opened further down are closed first and the backing file
    // is deleted last.
    struct Detach {
        std::string d;
        ~Detach() { testsupport::RunProgram({"/usr/sbin/losetup", "--detach", d}); }
    } detach{device};
    struct stat st;
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    const std::string limit = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                              std::to_string(minor(st.st_rdev)) + "/queue/max_sectors_kb";
    const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
    // Has to be set before the first CountedBlock is constructed. The guard below resets it for
    // the tests that follow.
    FSDeviceBlock::BlockDevicesEnabled = true;
    struct Disable {
        ~Disable() { FSDeviceBlock::BlockDevicesEnabled = false; }
    } disable;

    // The limit the device has, then a smaller one set on it when the system lets us.
    for (int round = 0; round < 2; ++round) {
        // When the system refuses the new limit, the test ends its rounds with the one already
        // checked. At 64 kB and 4096-byte pages, the 2,500 blocks take 156 calls of 16 blocks and
        // a last one of 4.
        if (round == 1 && testsupport::RunProgram({"/bin/sh", "-c", "echo 64 > " + limit}) != 0)
            break;
        // Read back in each round, so the expectation follows the limit in force and not the one
        // asked for.
        const std::string kb = testsupport::ReadFile(limit);
        IoClearError();
        CountedBlock d(device.c_str());
        ASSERT_EQ(IoGetError(), 0) << device;
        // Rounds down to whole pages before turning to blocks, as the probe does. With pages of 64
        // kB, a limit of 100 kB gives one page and so 16 blocks, not 25.
        const unsigned long pages = std::strtoul(kb.c_str(), nullptr, 10) * 1024 / page;
        const unsigned long blocks = pages * page / FSDeviceFile::kBlockSize;
        EXPECT_EQ(d.GetMaxTransfer(), blocks) << kb;
        // The 20,000 blocks of 512 bytes of old, in this device's 4,096-byte blocks: 2,500.
        const unsigned long count = 20000 * 512 / FSDeviceFile::kBlockSize;
        ASSERT_LE(count * FSDeviceFile::kBlockSize, size_t(16) << 20);
        std::vector<char> buffer(count * FSDeviceFile::kBlockSize + 4096);
        // Moves up to the next multiple of 4096; the extra 4096 bytes allocated leave room for
        // that. The outer remainder turns a shift of 4096 into 0 when the address is already
        // aligned.
        char* aligned =
            buffer.data() + (4096 - reinterpret_cast<uintptr_t>(buffer.data()) % 4096) % 4096;
        ASSERT_EQ(d.BlockRead(aligned, 0, count, 0), 0);
        // Full-size calls followed by one for the remainder, if there is one. Comparing the
        // vectors checks the number, sizes and order of the calls together.
        std::vector<size_t> want;
        for (unsigned long left = count; left > 0; left -= std::min(left, blocks))
            want.push_back(std::min(left, blocks) * FSDeviceFile::kBlockSize);
        EXPECT_EQ(d.calls, want) << kb << " kB";
    }
    // Without a queue limit to read (a tree without /sys): 1,024 pages.
    testsupport::TempDir empty;
    TunableRoot = empty.path().string();
    IoClearError();
    CountedBlock fallback(device.c_str());
    // Can be cleared before the check because the device took its limit while it was being
    // constructed.
    TunableRoot.clear();
    EXPECT_EQ(fallback.GetMaxTransfer(), 1024 * page / FSDeviceFile::kBlockSize);
}

} // namespace
