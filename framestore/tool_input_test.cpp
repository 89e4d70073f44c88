// Tests of fsvol against bad input as a new user or a damaged file brings it: stored slot sizes
// that do not fit the partition, a write without a frame, file-size limits and full disks, and
// relative volume paths. A refused run says why and leaves the volume as it was.
#include <cmath>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "framestore/storage.h"
#include "framestore/volume_test_support.h"
#include "platform/byteorder.h"

using namespace libio;
using namespace libio::test;

namespace {

// Gives a value in the header's byte order, ready to be written over a field. The string may
// contain zero bytes, so its length counts, not a terminator.
std::string BE32(uint32_t v) {
    std::string s(4, '\0');
    platform::PutBE32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

std::string BE16(uint16_t v) {
    std::string s(2, '\0');
    platform::PutBE16(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

// Runs fsvol with the given limits; answers its wait status, its output (both streams) in *out
// and the processor time it took in *seconds.
int RunLimited(const std::vector<std::string>& args, std::vector<std::pair<int, rlim_t>> limits,
               std::string* out, double* seconds = nullptr) {
    // These strings must stay unchanged once raw points into them. execv wants a null pointer at
    // the end of the array.
    std::vector<std::string> argv = {(testsupport::BinDir() / "fsvol").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    int p[2];
    if (pipe(p) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        // Set in the child, between fork and execv, so that the limits bind fsvol and not the test
        // process; they survive execv. Soft and hard limit are equal, so fsvol cannot raise them
        // again without privilege.
        for (auto [resource, value] : limits) {
            struct rlimit rl = {value, value};
            setrlimit(resource, &rl);
        }
        dup2(p[1], 1);
        dup2(p[1], 2);
        close(p[0]);
        close(p[1]);
        execv(raw[0], raw.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent has to close its write end, or the read loop would never see the end of the
    // output.
    close(p[1]);
    out->clear();
    char buf[4096];
    ssize_t n;
    // The output is drained before waiting: a child that fills the pipe would otherwise block
    // while the parent waits for it.
    while ((n = read(p[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) out->append(buf, size_t(n));
    close(p[0]);
    int status = 0;
    struct rusage ru = {};
    // The status is the raw wait status, so callers must decode it with WIFEXITED and its
    // relatives. wait4 also reports the resource use of this one child, so earlier runs do not add
    // to the time.
    while (wait4(child, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    if (seconds)
        *seconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    return status;
}

class ToolInputTest : public VolumeTest {
protected:
    void TearDown() override {
        CloseVolume();
        VolumeTest::TearDown();
    }
    // Folds the wait status into one number: the exit code, or 128 plus the signal number, so that
    // a run killed by signal 11 gives 139 and cannot pass for an ordinary refusal.
    std::string Fsvol(const std::vector<std::string>& args, int* rc) {
        std::string out;
        int status = RunLimited(args, {}, &out);
        *rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return out;
    }
    // The seed fixes both the name and the contents. Calling it again with the same seed rewrites
    // the same bytes, which lets tests use it as the expected result too.
    std::string FrameFile(uint32_t seed) {
        std::string path = (tmp_ / ("frame" + std::to_string(seed) + ".raw")).string();
        Buffer b = AlignedBuffer(kSmallFrameBytes);
        FillPattern(b.get(), kSmallFrameBytes, seed);
        testsupport::WriteFile(path,
                               std::string(reinterpret_cast<char*>(b.get()), kSmallFrameBytes));
        return path;
    }
};

// Offsets of the stored header: the partition table starts at byte 272 with 1224 bytes per entry,
// so entry 1 starts at 1496.
constexpr size_t kEntry0 = 272, kEntryBytes = 1224;

// The memory a refused run may take: bounded well below the gigabytes a damaged slot size
// would ask for. Sanitizer builds reserve their shadow memory up front and run unbounded.
std::vector<std::pair<int, rlim_t>> MemoryBound() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return {};
#else
    // Limits the address space to 1 GB, so a huge allocation fails instead of burdening the
    // machine.
    return {{RLIMIT_AS, rlim_t(1) << 30}};
#endif
}

} // namespace

TEST_F(ToolInputTest, DamagedSlotSizesAreRefusedAtOnceNamingTheField) {
    ASSERT_TRUE(MakeSmallVolume(volume_));
    CloseVolume();
    const std::string frame = FrameFile(1);
    // Five blocks of 4096 bytes, enough to restore any field damaged below; the farthest,
    // proxystart of partition 1, ends at byte 2712.
    const std::string pristine = ReadAt(volume_, 0, 20480);
    float nan = std::nanf("");
    uint32_t nanBits;
    // Copies the bit pattern, as a conversion to an integer would lose it. NaN makes each ordered
    // comparison false, so a check that only asks whether a ratio is too small or too large lets
    // it through.
    std::memcpy(&nanBits, &nan, 4);
    // The named field is where the contradiction is noticed, not always the damaged one: a huge
    // frame width is reported as frameblocksize, since the frame no longer fits its stored slot.
    // The proxy start of 0xFFFFFF00 lies 256 below 2^32, so adding a larger slot count in 32 bits
    // would wrap to a small number.
    struct Case {
        const char* what;
        int partition;
        size_t field;
        std::string bytes;
        const char* named;
    } cases[] = {
        // Gigabytes of proxy slot in a partition whose frames are their own proxies.
        {"proxy slot without proxies", 0, 1216, BE32(0x00100000), "field proxyblocksize"},
        {"frame slot", 0, 1184, BE32(0x00FFFFFF), "field frameblocksize"},
        {"frame count", 0, 1164, BE32(100000), "field frames"},
        {"proxy start", 1, 1212, BE32(0xFFFFFF00), "field proxystart"},
        {"proxy width", 1, 1204, BE16(0x7FFF), "field proxywidth"},
        {"frame width", 0, 1168, BE16(0x7FFF), "field frameblocksize"},
        {"blocks past the end", 0, 0, BE32(0x7FFFFFFF), "field nblks"},
        {"proxy ratio", 1, 1200, BE32(nanBits), "field proxyratio"},
        {"depth", 0, 1172, BE16(99), "field depth"},
    };
    for (const auto& c : cases) {
        // For the proxy start of partition 1 this gives 272 + 1224 + 1212 = 2708.
        const size_t at = kEntry0 + size_t(c.partition) * kEntryBytes + c.field;
        WriteAt(volume_, at, c.bytes);
        // Taken after the damage, because a refused run must neither write the frame nor repair
        // the header.
        const std::string damaged = VolumeFileState(volume_);
        std::string out;
        double seconds = 0;
        int status =
            RunLimited({"write", volume_, std::to_string(c.partition), frame, "--frame", "10"},
                       MemoryBound(), &out, &seconds);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what << "\n" << out;
        EXPECT_NE(out.find(c.named), std::string::npos) << c.what << "\n" << out;
        EXPECT_NE(out.find("cannot open the partition"), std::string::npos) << c.what;
        EXPECT_LT(seconds, 1.0) << c.what; // processor time, whatever the machine's load
        EXPECT_EQ(VolumeFileState(volume_), damaged) << c.what;
        // Puts the original bytes back so that each case meets exactly one damaged field.
        WriteAt(volume_, at, pristine.substr(at, c.bytes.size()));
    }
    // The same volume, mended, takes the frame.
    int rc;
    std::string out = Fsvol({"write", volume_, "0", frame, "--frame", "10"}, &rc);
    EXPECT_EQ(rc, 0) << out;
}

TEST_F(ToolInputTest, WriteWithoutAFrameIsRefusedAndFramesWrittenStayApart) {
    ASSERT_TRUE(MakeSmallVolume(volume_));
    CloseVolume();
    const std::string before = VolumeFileState(volume_);
    int rc;
    std::string out = Fsvol({"write", volume_, "0", FrameFile(1)}, &rc);
    // A faulty command line exits with 2, whereas a run that fails on the volume exits with 1 in
    // the other tests.
    EXPECT_EQ(rc, 2) << out;
    EXPECT_NE(out.find("write needs --frame N"), std::string::npos) << out;
    EXPECT_EQ(VolumeFileState(volume_), before);
    out = Fsvol({"help", volume_}, &rc);
    EXPECT_NE(out.find("write VOLUME PARTITION FILE --frame N"), std::string::npos) << out;

    // Both frames are written before either is read back, so a write that spills into its
    // neighbour's slot would be seen.
    for (uint32_t f : {10u, 11u}) {
        out = Fsvol({"write", volume_, "0", FrameFile(f), "--frame", std::to_string(f)}, &rc);
        ASSERT_EQ(rc, 0) << out;
    }
    const std::string back = (tmp_ / "back.raw").string();
    for (uint32_t f : {10u, 11u}) {
        out = Fsvol({"read", volume_, "0", std::to_string(f), back}, &rc);
        ASSERT_EQ(rc, 0) << out;
        EXPECT_EQ(testsupport::ReadFile(back), testsupport::ReadFile(FrameFile(f))) << f;
    }
}

TEST_F(ToolInputTest, FileSizeLimitGivesAnErrorAndLeavesTheDiskAsItWas) {
    ASSERT_TRUE(MakeSmallVolume(volume_));
    CloseVolume();
    // Does not exist yet. Two cases share this path, so the first failed init must remove its file
    // for the second to start afresh.
    const std::string fresh = (tmp_ / "fresh").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string volume;
        bool existed;
        // The largest size to which the run may extend a file, in bytes. 8 MB stops a volume of 64
        // MB well before its end.
        rlim_t limit;
    } cases[] = {
        {"new sparse volume", {"init", fresh, "64"}, fresh, false, rlim_t(8) << 20},
        {"new preallocated volume",
         {"init", fresh, "64", "--preallocate"},
         fresh,
         false,
         rlim_t(8) << 20},
        {"existing volume grown",
         {"init", volume_, "64", "--preallocate"},
         volume_,
         true,
         rlim_t(8) << 20},
        // Partition 1 lies beyond the first 4 MB of the volume.
        {"frame written past the limit",
         {"write", volume_, "1", FrameFile(3), "--frame", "10"},
         volume_,
         true,
         rlim_t(4) << 20},
    };
    const std::string before = VolumeFileState(volume_);
    for (const auto& c : cases) {
        std::string out;
        int status = RunLimited(c.args, {{RLIMIT_FSIZE, c.limit}}, &out);
        // Passing the limit raises SIGXFSZ, which kills a process by default. An ordinary exit
        // shows that fsvol got the failed call's error instead and could report it.
        EXPECT_TRUE(WIFEXITED(status))
            << c.what << ": signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c.what << "\n" << out;
        EXPECT_NE(out.find("File too large"), std::string::npos) << c.what << "\n" << out;
        if (c.existed)
            EXPECT_EQ(VolumeFileState(volume_), before) << c.what;
        else
            EXPECT_FALSE(std::filesystem::exists(c.volume)) << c.what;
        // Counts names that begin with the arena prefix; rfind with position 0 looks at the start
        // only. A failed run must not leave its arena file in the run directory.
        int arenas = 0;
        for (auto& e : std::filesystem::directory_iterator(runDir_))
            arenas += e.path().filename().string().rfind(".fs_lock_", 0) == 0;
        EXPECT_EQ(arenas, 0) << c.what;
    }
}

TEST_F(ToolInputTest, RelativeVolumePathIsNamedAsSuch) {
    int rc;
    // The path is judged by its form, so nothing has to exist there. The message must repeat the
    // path given and say what kind is wanted.
    std::string out = Fsvol({"info", "volumes/main"}, &rc);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("the volume path volumes/main is relative"), std::string::npos) << out;
    EXPECT_NE(out.find("absolute path"), std::string::npos) << out;
}
