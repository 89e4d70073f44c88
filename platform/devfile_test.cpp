// Device files on real files: positioned reads and writes, and the cancel that breaks a call
// blocked in another thread (a FIFO nobody writes to) and every call after it. The peer-served
// side is exercised by the drivers' tests against sim-recorder.
#include "platform/devfile.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace platform;

TEST(DevFile, ARealFileIsPositionedReadAndWritten) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "disk").string();
    testsupport::WriteFile(path, std::string(4096, '.'));
    DevFile* f = DevFileOpen(path.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(DevFileOpenCount(), 1);
    EXPECT_EQ(DevFileSeek(f, 1000, SEEK_SET), 1000);
    EXPECT_EQ(DevFileWrite(f, "goto 7", 6), 6);
    EXPECT_EQ(DevFileSeek(f, -6, SEEK_CUR), 1000);
    char back[8] = {};
    EXPECT_EQ(DevFileRead(f, back, 6), 6);
    EXPECT_STREQ(back, "goto 7");
    EXPECT_EQ(DevFileSeek(f, -1, SEEK_SET), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(DevFileClose(f), 0);
    EXPECT_EQ(DevFileOpenCount(), 0);
    EXPECT_EQ(DevFileOpen((dir.path() / "none").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST(DevFile, ACancelBreaksABlockedReadAndTheCallsAfterIt) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    DevFile* f = DevFileOpen(path.c_str()); // read and write: the open does not wait
    ASSERT_NE(f, nullptr);
    std::atomic<int> result{1}, error{0}, tid{0};
    std::thread reader([&] {
        tid = int(gettid());
        char b[16];
        result = int(DevFileRead(f, b, sizeof b));
        error = errno;
    });
    // Until the reader sleeps in its read (no data comes).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        const std::string stat =
            tid ? testsupport::ReadFile("/proc/self/task/" + std::to_string(tid) + "/stat") : "";
        const size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S') break;
        std::this_thread::yield();
    }
    EXPECT_EQ(result.load(), 1) << "the read returned with nothing to read";
    DevFileCancel(f);
    reader.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(error.load(), ECANCELED);
    char b[4];
    EXPECT_EQ(DevFileRead(f, b, sizeof b), -1);
    EXPECT_EQ(DevFileWrite(f, "x", 1), -1);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(DevFileClose(f), 0);
}

} // namespace
