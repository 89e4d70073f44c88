// Whole replacement of the program's files: the old file survives every failure, links are
// refused and never followed, a temporary left by a dead save does not stand in the way.
#include "base/savefile.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class SaveFileTest : public testing::Test {
protected:
    testsupport::TempDir tmp;
    std::string Path(const char* name) { return (tmp.path() / name).string(); }
};

TEST_F(SaveFileTest, ReplacesTheFileWholeAndLeavesNoTemporary) {
    const std::string path = Path(".status");
    WriteFile(path, "old contents");
    fs::create_hard_link(path, Path("kept")); // what held the old file keeps it
    // A temporary left by a save that died is no obstacle.
    WriteFile(SaveFileTemporary(path), "torn");
    ASSERT_EQ(SaveFileWhole(path.c_str(), "new", 3, 0600), 0);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ReadFile(Path("kept")), "old contents");
    EXPECT_FALSE(fs::exists(SaveFileTemporary(path)));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Abandoned half way: the file is as it was.
    SaveFile f;
    ASSERT_EQ(SaveFileBegin(&f, path.c_str(), 0600), 0);
    ASSERT_EQ(SaveFileWrite(&f, "half", 4), 0);
    SaveFileAbandon(&f);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_FALSE(fs::exists(SaveFileTemporary(path)));
}

TEST_F(SaveFileTest, APlantedLinkIsRefusedAndItsTargetUntouched) {
    const std::string target = Path("elsewhere");
    WriteFile(target, "not ours");
    struct Case {
        const char* what;
        std::string link;
    } cases[] = {{"at the file", Path(".desktop")}, {"at its temporary", Path(".status.tmp")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_symlink(target, c.link);
        const std::string file = c.link.size() > 4 && c.link.ends_with(".tmp")
                                     ? c.link.substr(0, c.link.size() - 4)
                                     : c.link;
        const int rc = SaveFileWhole(file.c_str(), "x", 1, 0600);
        if (file == c.link) {
            EXPECT_EQ(rc, ELOOP);
            EXPECT_TRUE(fs::is_symlink(c.link));
        } else {
            // A link at the temporary is removed, not written through.
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(ReadFile(file), "x");
        }
        EXPECT_EQ(ReadFile(target), "not ours");
        fs::remove(c.link);
    }
    fs::create_symlink(target, Path(".messagelog"));
    EXPECT_LT(SaveFileOpenAppend(Path(".messagelog").c_str(), 0600), 0);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(ReadFile(target), "not ours");
    fs::create_directory(Path("dir"));
    EXPECT_EQ(SaveFileWhole(Path("dir").c_str(), "x", 1, 0600), EISDIR);
}

// A write refused for want of room (here a file-size limit, which fails the same way a full
// disk does) leaves the old file whole and no temporary; the caller hears why.
TEST_F(SaveFileTest, AFailedWriteLeavesTheOldFileWhole) {
    const std::string path = Path(".status");
    const std::string old(72, 'o');
    WriteFile(path, old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(72, 'n');
        _exit(SaveFileWhole(path.c_str(), big.data(), big.size(), 0600));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_FALSE(fs::exists(SaveFileTemporary(path)));
}

} // namespace
