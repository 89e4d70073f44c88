// Output files opened to be written from nothing: what was in them is gone, whatever they held,
// and what is not a regular file is opened as it is.
#include "platform/freshfile.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <unistd.h>

namespace {

TEST(FreshFile, EveryOutputStartsEmpty) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        const char* before; // nullptr: missing
    } cases[] = {{"missing", nullptr}, {"empty", ""}, {"full", "an older, longer picture"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / c.name).string();
        for (int access : {O_RDWR, O_WRONLY}) {
            if (c.before) testsupport::WriteFile(path, c.before);
            const int fd = platform::OpenFresh(path.c_str(), access);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "new", 3), 3);
            ::close(fd);
            EXPECT_EQ(testsupport::ReadFile(path), "new");
        }
    }
}

TEST(FreshFile, NoRegularFile) {
    testsupport::TempDir dir;
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int fd = platform::OpenFresh(fifo.c_str());
    EXPECT_GE(fd, 0) << "a pipe is written as it is";
    if (fd >= 0) ::close(fd);
    errno = 0;
    EXPECT_EQ(platform::OpenFresh(dir.path().string().c_str()), -1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(platform::OpenFresh((dir.path() / "no" / "such").string().c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
