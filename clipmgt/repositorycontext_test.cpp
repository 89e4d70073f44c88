// The tape data repository on the Clip library page's contexts: offered after the file once it
// is configured and its card answers, opened with create and the length item's minutes, a
// catalogue formatted on it and read back through a second opening, and a card another holder
// keeps locked reported as "CANNOT OPEN".
#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "archive/repositorytest.h"
#include "archive/vazedadudevice.h"
#include "base/testhome.h"
#include "clipmgt/clipmgtactions.h"
#include "clipmgt/clipmgtcontext.h"
#include "clipmgt/clipmgtinit.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/clipmgtpage.h"
#include "clipmgt/clipmgttest.h"
#include "clipmgt/clipmgtvolume.h"
#include "devices/davolume.h"

namespace {

class RepositoryContext : public clipmgttest::VolumeDesk {
protected:
    void SetUp() override {
        clipmgttest::VolumeDesk::SetUp();
        repo_ = std::make_unique<repositorytest::Repository>(); // after the texts are read
    }
    void TearDown() override {
        clipMgtDropPending();
        resetDevice(ctx_);
        resetDevice(ClipMgtArchiveContext);
        ClipMgtRepositoryConfigured = 0;
        repo_.reset();
        clipmgttest::VolumeDesk::TearDown();
    }
    static const char* Path(ClipMgtContext&, int, int) { return "KQarchives"; }
    std::unique_ptr<repositorytest::Repository> repo_;
    ClipMgtContext ctx_;
};

TEST_F(RepositoryContext, OfferedOnlyWhenConfiguredAndTheCardAnswers) {
    int kinds[4];
    // The file and the tape are always offered; the repository after them.
    EXPECT_EQ(clipMgtOfferedDevices(kinds), 2) << "not configured";
    ClipMgtRepositoryConfigured = 1;
    EXPECT_EQ(clipMgtOfferedDevices(kinds), 2) << "no card";
    ASSERT_TRUE(repo_->start());
    ASSERT_EQ(clipMgtOfferedDevices(kinds), 3);
    EXPECT_EQ(kinds[0], CLIPMGT_DEVICE_FILE);
    EXPECT_EQ(kinds[1], CLIPMGT_DEVICE_TAPE);
    EXPECT_EQ(kinds[2], CLIPMGT_DEVICE_REPOSITORY);
    EXPECT_EQ(clipMgtChosenDevice(CLIPMGT_DEVICE_REPOSITORY), CLIPMGT_DEVICE_REPOSITORY);
}

TEST_F(RepositoryContext, FormatOpensWithTheLengthAndTheCatalogueComesBack) {
    ASSERT_TRUE(repo_->start());
    ctx_.deviceKind = CLIPMGT_DEVICE_REPOSITORY;
    ctx_.getPath = Path;
    ASSERT_EQ(checkDevice(ctx_, 1, 34), 0);
    ASSERT_NE(ctx_.device, nullptr);
    EXPECT_EQ(dvVolumeHeader.tapeFrames, 34 * 60 * 30);
    ASSERT_TRUE(ctx_.manager->format("KQarchives", "Archive", "", 0).ok());
    ASSERT_TRUE(ctx_.manager->updateCatalog().ok());
    resetDevice(ctx_);
    EXPECT_EQ(dvState.deviceHandle, -1) << "closing the device unmounts";
    EXPECT_EQ(checkCatalog(ctx_), 0) << ClipMgtMsgArea;
    EXPECT_STREQ(ctx_.manager->getCatalog()->getDisplayName(), "KQarchives");
}

TEST_F(RepositoryContext, AHeldCardLockCannotBeOpened) {
    ASSERT_TRUE(repo_->start());
    const int fd = open(dvLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    ctx_.deviceKind = CLIPMGT_DEVICE_REPOSITORY;
    ctx_.getPath = Path;
    EXPECT_EQ(Raised([&] { checkDevice(ctx_, 1, 34); }), CLIPMGT_ERROR);
    EXPECT_NE(std::string(ClipMgtMsgArea).find("CANNOT OPEN"), std::string::npos) << ClipMgtMsgArea;
    EXPECT_NE(std::string(ClipMgtMsgArea).find("ANOTHER PROGRAM IS USING THE REPOSITORY"),
              std::string::npos)
        << ClipMgtMsgArea;
    EXPECT_EQ(dvErrorInfo.code, kDvLocked);
    close(fd);
}

// The card stops answering while the page saves into the repository's archive: the page says
// why, the header block written before is still the one in use, and closing the device frees
// the card lock for another program although the card never answers again.
TEST_F(RepositoryContext, ACardThatGoesSilentIsNamedOnThePageAndTheLockFreedAtClose) {
    ASSERT_TRUE(repo_->start({"--silent-after", "2", "--silent-on-signal"}));
    // A clock ten times fast: the card's silence (a second of real time at least) is found
    // before the write's end gives up waiting for the buffers (a minute of the clock).
    DevClockSetSpeed(10);
    ClipMgtContext& archive = ClipMgtArchiveContext;
    archive.deviceKind = CLIPMGT_DEVICE_REPOSITORY;
    archive.getPath = Path;
    ASSERT_EQ(checkDevice(archive, 1, 34), 0);
    ASSERT_TRUE(archive.manager->format("KQarchives", "Archive", "", 0).ok());
    ASSERT_TRUE(archive.manager->updateCatalog().ok());
    dvDataBlockEntry_t* before = nullptr;
    int32_t count = 0;
    ASSERT_EQ(dvGetDBInfo(dvState.deviceHandle, "H0", &before, &count), 0);
    const int headerEntry = int(before - DataBlockEntries);

    kill(repo_->card().pid(), SIGUSR2);
    ASSERT_TRUE(repo_->card().awaitTrace("silence armed"));
    // A clip of twelve frames: its segment is one block of twelve, cut short after its first
    // transfer.
    MoClip* shot =
        desk_->Clip("shot", 2, std::vector<int>(frames_.begin(), frames_.begin() + 12), 1000);
    ClipMgtShowArchive = 1;
    clipMgtNameEntry(clipMgtMakeEntry(CLIPMGT_SAVE_CLIP, shot, 2));
    EXPECT_EQ(Raised([] { clipMgtSaveNamed("shot"); }), CLIPMGT_ERROR);
    ClipMgtShowArchive = 0;
    EXPECT_NE(std::string(ClipMgtMsgArea).find("THE CARD DOES NOT ANSWER"), std::string::npos)
        << ClipMgtMsgArea;
    EXPECT_TRUE(repo_->card().awaitTrace("card silent after"));
    if (archive.device) {
        dvDataBlockEntry_t* after = nullptr;
        ASSERT_EQ(dvGetDBInfo(dvState.deviceHandle, "H0", &after, &count), 0);
        EXPECT_EQ(int(after - DataBlockEntries), headerEntry) << "the old header block is in use";
    }

    resetDevice(archive);
    EXPECT_EQ(dvState.deviceHandle, -1);
    const int fd = open(dvLockPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the card lock outlived the device";
    close(fd);
}

} // namespace
