// The platform's tape device through the pass-through on the simulated drive: the commands st
// would send, and st's rules for file marks, the end of the data and the end of the medium.
#include "devices/tapetest.h"
#include "platform/tapedevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

TEST(TapePlatform, ReadsWritesAndMovesAsStDoes) {
    tapetest::Drive drive({"--limits", "65536,512"});
    ASSERT_TRUE(drive.ready());
    std::unique_ptr<platform::TapeDevice> t(platform::TapeDevice::Open(drive.link().c_str()));
    ASSERT_TRUE(t);
    uint32_t most = 0, least = 0;
    ASSERT_EQ(t->BlockLimits(&most, &least), 0);
    EXPECT_EQ(most, 65536u);
    EXPECT_EQ(least, 512u);
    ASSERT_EQ(t->SetFixed(4096), 0);
    std::vector<uint8_t> b(4 * 4096);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i / 4096 + 1);
    EXPECT_EQ(t->Write(b.data(), 3 * 4096), 3 * 4096);
    EXPECT_EQ(t->WriteFilemarks(1), 0);
    EXPECT_EQ(t->Write(b.data() + 3 * 4096, 4096), 4096);
    EXPECT_EQ(t->Write(b.data(), 100), -1); // not whole blocks
    EXPECT_EQ(errno, EINVAL);
    const std::vector<std::string> cmds = {"05 00 00 00 00 00 | in 6", "15 10 00 00 0c 00 | out 12",
                                           "0a 01 00 00 03 00 | out 12288",
                                           "10 00 00 00 01 00 | none 0"};
    const std::vector<std::string> log = drive.Log();
    for (size_t i = 0; i < cmds.size(); ++i)
        EXPECT_EQ(log.at(i).substr(0, cmds[i].size()), cmds[i]);

    std::vector<uint8_t> r(4 * 4096);
    ASSERT_EQ(t->Rewind(), 0);
    EXPECT_EQ(t->Read(r.data(), 2 * 4096), 2 * 4096);
    // The file mark: the block before it now, 0 on the next read, then the next file.
    EXPECT_EQ(t->Read(r.data(), 2 * 4096), 4096);
    EXPECT_EQ(r[0], 3);
    EXPECT_EQ(t->Read(r.data(), 4096), 0);
    EXPECT_EQ(t->Read(r.data(), 4096), 4096);
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(t->Read(r.data(), 4096), 0); // the end of the data
    // Back over the mark, forward again; seek by block; the end of the data.
    EXPECT_EQ(t->SpaceFiles(-1), 0);
    EXPECT_EQ(t->SpaceFiles(1), 0);
    EXPECT_EQ(t->Read(r.data(), 4096), 4096);
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(t->Seek(1), 0);
    EXPECT_EQ(t->Read(r.data(), 4096), 4096);
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(t->SpaceToEnd(), 0);
    EXPECT_EQ(drive.Log().back().substr(0, 17), "11 03 00 00 00 00");
    EXPECT_EQ(t->Seek(100), -1); // beyond the data
    EXPECT_EQ(errno, EIO);
}

TEST(TapePlatform, EarlyWarningCompletesThenTheNextWriteIsRefused) {
    tapetest::Drive drive({"--capacity", "65536", "--early-warning", "40000"});
    ASSERT_TRUE(drive.ready());
    std::unique_ptr<platform::TapeDevice> t(platform::TapeDevice::Open(drive.link().c_str()));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->SetFixed(8192), 0);
    std::vector<uint8_t> b(8 * 8192, 7);
    EXPECT_EQ(t->Write(b.data(), 4 * 8192), 4 * 8192);
    EXPECT_FALSE(t->earlyWarning());
    EXPECT_EQ(t->Write(b.data(), 8192), 8192); // past the warning: done, and said
    EXPECT_TRUE(t->earlyWarning());
    EXPECT_EQ(t->Write(b.data(), 8192), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(drive.Index().size(), 5u);
    // A rewind starts over.
    ASSERT_EQ(t->Rewind(), 0);
    EXPECT_FALSE(t->earlyWarning());
}

TEST(TapePlatform, OpensOnlyTapesAndLinks) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "plain", "x");
    for (const std::string& path :
         {(dir / "plain").string(), (dir / "none").string(), std::string("/dev/null")}) {
        errno = 0;
        EXPECT_EQ(platform::TapeDevice::Open(path.c_str()), nullptr) << path;
        EXPECT_NE(errno, 0) << path;
    }
    // A dropped link fails every command after it.
    tapetest::Drive drive({"--fault", "01@1:drop"});
    ASSERT_TRUE(drive.ready());
    std::unique_ptr<platform::TapeDevice> t(platform::TapeDevice::Open(drive.link().c_str()));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Rewind(), -1);
    EXPECT_EQ(t->SetFixed(512), -1);
    EXPECT_EQ(errno, EIO);
}

// A command the drive does not answer is waited on in slices, each ending with the wait check:
// first once, then again with the time waited growing; the check giving up ends the command at
// once (ECANCELED), and the link takes the next command as before. Without a check, or with one
// that never gives up, the time-out ends it (EIO).
TEST(TapePlatform, AWaitCheckIsAskedWhileTheDriveIsSilentAndCanGiveTheCommandUp) {
    struct Seen {
        std::vector<platform::ScsiWait> when;
        std::vector<uint32_t> waited;
        size_t giveUpAt = 0; // 0: never
    };
    for (size_t giveUpAt : {size_t(5), size_t(0)}) {
        SCOPED_TRACE(giveUpAt);
        tapetest::Drive drive({"--fault", "01@1:silence"});
        ASSERT_TRUE(drive.ready());
        std::unique_ptr<platform::TapeDevice> t(platform::TapeDevice::Open(drive.link().c_str()));
        ASSERT_TRUE(t);
        Seen seen;
        seen.giveUpAt = giveUpAt;
        t->SetWaitCheck(
            [](void* user, uint32_t waitedMs, platform::ScsiWait when) {
                auto& s = *static_cast<Seen*>(user);
                s.when.push_back(when);
                s.waited.push_back(waitedMs);
                return s.when.size() == s.giveUpAt;
            },
            &seen);
        EXPECT_EQ(t->Rewind(), -1);
        EXPECT_EQ(errno, giveUpAt ? ECANCELED : EIO);
        if (giveUpAt) {
            EXPECT_EQ(seen.when.size(), giveUpAt);
        } else {
            // 180 s of the device clock in slices of at most a second of it.
            EXPECT_GE(seen.when.size(), 90u);
        }
        ASSERT_FALSE(seen.when.empty());
        EXPECT_EQ(seen.when[0], platform::ScsiWait::First);
        for (size_t i = 1; i < seen.when.size(); ++i) {
            EXPECT_EQ(seen.when[i], platform::ScsiWait::Again);
            EXPECT_GE(seen.waited[i], seen.waited[i - 1]);
        }
        // The next command is answered; if it was slow enough to be waited on at all, its
        // answer is told to the check as the wait's end.
        const size_t asked = seen.when.size();
        seen.giveUpAt = 0;
        EXPECT_EQ(t->Rewind(), 0);
        if (seen.when.size() > asked) {
            EXPECT_EQ(seen.when[asked], platform::ScsiWait::First);
            EXPECT_EQ(seen.when.back(), platform::ScsiWait::Over);
        }
    }
}

} // namespace
