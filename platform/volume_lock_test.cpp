// The volume's own locks: a sole hold only when nobody else has the volume, one master named by
// its process id, and every hold gone with the process that had it.
#include "platform/volume_lock.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(VolumeLockTest, UsersMasterAndWhatADeadProcessLeaves) {
    testsupport::TempDir tmp;
    const std::string volume = (tmp / "framestore.vol").string();
    testsupport::WriteFile(volume, std::string(4096, '\0'));
    std::string why;
    platform::VolumeLock a, b;
    ASSERT_TRUE(a.Open(volume, &why)) << why;
    ASSERT_TRUE(b.Open(volume, &why)) << why;

    // The first holds it alone, then as one user among others.
    ASSERT_TRUE(a.HoldAlone(0, 0));
    EXPECT_FALSE(b.HoldShared(5));
    ASSERT_TRUE(a.HoldShared(0));
    EXPECT_FALSE(b.HoldAlone(5, 5));
    ASSERT_TRUE(b.HoldShared(0));

    // One master, named to the other holder; given back, it can be taken there.
    EXPECT_EQ(b.RunningMaster(), 0);
    ASSERT_TRUE(a.HoldMaster());
    EXPECT_EQ(a.RunningMaster(), 0); // its own hold is not another's
    EXPECT_EQ(b.RunningMaster(), getpid());
    EXPECT_FALSE(b.HoldMaster());
    a.ReleaseMaster();
    EXPECT_TRUE(b.HoldMaster());
    b.Close();
    a.Close();

    // A process that dies with its holds lets them all go.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::VolumeLock c;
        std::string w;
        const bool ok = c.Open(volume, &w) && c.HoldShared(0) && c.HoldMaster();
        char byte = ok ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    ASSERT_TRUE(a.Open(volume, &why));
    EXPECT_EQ(a.RunningMaster(), child);
    EXPECT_FALSE(a.HoldAlone(5, 5));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(a.RunningMaster(), 0);
    EXPECT_TRUE(a.HoldAlone(0, 0));
    close(ready[0]);
    close(ready[1]);
}

} // namespace
