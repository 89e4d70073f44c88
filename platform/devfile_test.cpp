// Device files on real files: positioned reads and writes, and the cancel that breaks a call
// blocked in another thread (a FIFO nobody writes to) and every call after it; a watched read's
// progress on a real file and from a peer that sends a read's bytes in two parts. The rest of
// the peer-served side is exercised by the drivers' tests against sim-recorder.
#include "platform/devfile.h"

#include "platform/devfilelink.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// What a watched read told: the counts it gave, in order.
struct Seen {
    std::vector<size_t> counts;
    std::atomic<size_t> last{0};
    static void Arrived(void* context, size_t bytes) {
        auto* s = static_cast<Seen*>(context);
        s->counts.push_back(bytes);
        s->last.store(bytes, std::memory_order_release);
    }
};

std::string Pattern(size_t n) {
    std::string bytes(n, 0);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

TEST(DevFile, AWatchedReadOfARealFileTellsEachBlockAndGivesTheWholeBytes) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "disk").string();
    const std::string bytes = Pattern(300 << 10);
    testsupport::WriteFile(path, bytes);
    DevFile* f = DevFileOpen(path.c_str());
    ASSERT_NE(f, nullptr);
    Seen seen;
    std::string back(bytes.size(), 0);
    EXPECT_EQ(DevFileReadWatched(f, back.data(), back.size(), Seen::Arrived, &seen),
              ssize_t(bytes.size()));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(seen.counts, (std::vector<size_t>{128 << 10, 256 << 10}));
    EXPECT_EQ(DevFileSeek(f, 0, SEEK_CUR), off_t(bytes.size()));
    // Past the end: the bytes there, told as they came, and a short count.
    ASSERT_EQ(DevFileSeek(f, 200 << 10, SEEK_SET), 200 << 10);
    seen.counts.clear();
    EXPECT_EQ(DevFileReadWatched(f, back.data(), back.size(), Seen::Arrived, &seen),
              ssize_t(100 << 10));
    EXPECT_EQ(seen.counts, (std::vector<size_t>{}));
    EXPECT_EQ(DevFileClose(f), 0);
}

// A peer that answers one read with n bytes: the first part, then (once the reader has said it
// has them, or after a while) the rest.
TEST(DevFile, AWatchedReadFromAPeerTellsWhatHasComeBeforeTheRest) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "peer").string();
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof a.sun_path);
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const std::string bytes = Pattern(200000);
    constexpr size_t kFirst = 70000;
    Seen seen;
    std::atomic<bool> waited{false};
    std::thread peer([&] {
        const int c = accept(listener, nullptr, nullptr);
        if (c < 0) return;
        DevFileRequest q{};
        if (recv(c, &q, sizeof q, MSG_WAITALL) == ssize_t(sizeof q) && q.op == kDevFileRead) {
            const DevFileReply r{kDevFileMagic, 0, int64_t(bytes.size())};
            send(c, &r, sizeof r, MSG_NOSIGNAL);
            send(c, bytes.data(), kFirst, MSG_NOSIGNAL);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (seen.last.load(std::memory_order_acquire) < kFirst &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            waited = seen.last.load(std::memory_order_acquire) == kFirst;
            send(c, bytes.data() + kFirst, bytes.size() - kFirst, MSG_NOSIGNAL);
        }
        close(c);
    });
    DevFile* f = DevFileOpen(path.c_str());
    ASSERT_NE(f, nullptr);
    std::string back(bytes.size(), 0);
    EXPECT_EQ(DevFileReadWatched(f, back.data(), back.size(), Seen::Arrived, &seen),
              ssize_t(bytes.size()));
    peer.join();
    EXPECT_TRUE(waited) << "the first part was not told before the rest came";
    EXPECT_EQ(back, bytes);
    ASSERT_FALSE(seen.counts.empty());
    for (size_t i = 0; i < seen.counts.size(); ++i) {
        EXPECT_LT(seen.counts[i], bytes.size());
        if (i > 0) {
            EXPECT_GE(seen.counts[i], seen.counts[i - 1]);
        }
    }
    EXPECT_EQ(DevFileSeek(f, 0, SEEK_CUR), off_t(bytes.size()));
    EXPECT_EQ(DevFileClose(f), 0);
    close(listener);
}

} // namespace
