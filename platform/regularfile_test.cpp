// Files read as they are named: a regular file (or a link to one) opens for blocking reads and
// is not handed to child programs; a folder, a FIFO, a device or a missing name is refused at
// once with its errno, and a FIFO is never waited on.
#include "platform/regularfile.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

TEST(RegularFile, OnlyARegularFileOpensAndNothingElseIsWaitedOn) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.path() / "picture", link = dir.path() / "linked",
                                fifo = dir.path() / "fifo", folder = dir.path() / "folder",
                                device = dir.path() / "device";
    testsupport::WriteFile(file, "pixels");
    std::filesystem::create_symlink(file, link);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    std::filesystem::create_symlink("/dev/null", device);

    for (const auto& p : {file, link}) {
        SCOPED_TRACE(p.string());
        const int fd = platform::OpenRegularFile(p.c_str());
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        EXPECT_FALSE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
        char got[7] = {};
        EXPECT_EQ(::read(fd, got, 6), 6);
        EXPECT_STREQ(got, "pixels");
        ::close(fd);
        FILE* f = platform::OpenRegularStream(p.c_str());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::fgetc(f), 'p');
        std::fclose(f);
    }
    struct Refused {
        std::filesystem::path path;
        int error;
    } refused[] = {{fifo, EINVAL},
                   {folder, EISDIR},
                   {device, EINVAL},
                   {dir.path() / "missing", ENOENT}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.path.string());
        errno = 0;
        EXPECT_EQ(platform::OpenRegularFile(r.path.c_str()), -1);
        EXPECT_EQ(errno, r.error);
        errno = 0;
        EXPECT_EQ(platform::OpenRegularStream(r.path.c_str()), nullptr);
        EXPECT_EQ(errno, r.error);
    }
    EXPECT_EQ(platform::OpenRegularFile(nullptr), -1);
}

} // namespace
