// The tape as the Clip library page's archive device: the archive manager saves clips with a
// repeated frame and a reel on the simulated drive, the tape read from outside holds each
// distinct frame once before its header file, and a restore into the same framestore reuses
// the frames; the page's device check opens the tape, or says why not.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archive/archivehooks.h"
#include "archive/archivevolume.h"
#include "archive/unixtapedevice.h"
#include "base/testhome.h"
#include "clip/MoClip.h"
#include "clipmgt/archivemanager.h"
#include "clipmgt/clipmgtactions.h"
#include "clipmgt/clipmgtcontext.h"
#include "clipmgt/clipmgtinit.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/clipmgttest.h"
#include "clipmgt/clipmgtvolume.h"
#include "devices/tapetest.h"
#include "reels/reels.h"

namespace {

class ManagerOnTape : public archivetest::VolumeFixture {
protected:
    void SetUp() override {
        archivetest::VolumeFixture::SetUp();
        desk_ = std::make_unique<clipmgttest::Desk>();
    }
    void TearDown() override {
        desk_.reset();
        archivetest::VolumeFixture::TearDown();
    }
    std::unique_ptr<clipmgttest::Desk> desk_;
};

TEST_F(ManagerOnTape, SavedClipsLieOnTapeOnceAndComeBackOnTheirFrames) {
    Partition(64, 48, 130);
    tapetest::Drive drive({"--limits", "4096,1"});
    ASSERT_TRUE(drive.ready());
    const int f1 = PatternFrame(1), f2 = PatternFrame(2), f3 = PatternFrame(3);
    const std::vector<std::string> data = {FrameData(f1), FrameData(f2), FrameData(f3)};
    desk_->Clip("repeat", 0, {f1, f2, f1}, 5000);
    desk_->Clip("other", 3, {f3}, 6000);
    // The test keeps its own reference on each frame: deleting the clips leaves them on the
    // framestore, where the restore finds them again.
    {
        std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(drive.link().c_str()));
        ASSERT_TRUE(dev) << ArchivingDevice::errorStr;
        ArchiveManager m(nullptr, *dev, 64, 48, 130);
        ASSERT_TRUE(m.format("tape", "Archive", "", 50).ok());
        CollectionEntry basket;
        basket.ref();
        basket.addChild(new ReelEntry(0, nullptr));
        basket.addChild(new ReelEntry(3, nullptr));
        ASSERT_TRUE(m.addChildren(basket).ok()) << ArchivingDevice::errorStr;
        basket.unrefNoDelete();
        const KqStatus st = m.updateCatalog();
        ASSERT_TRUE(st.ok()) << (const char*)st.info() << ArchivingDevice::errorStr;
    }
    // From outside: file 0 holds each distinct frame once, as whole blocks; a file mark; the
    // header area in file 1.
    const std::vector<std::string> files = drive.Files();
    ASSERT_EQ(files.size(), 2u);
    const size_t slot = 3 * 4096;
    ASSERT_EQ(files[0].size(), 3 * slot);
    std::vector<std::string> stored;
    for (size_t k = 0; k < 3; ++k)
        stored.push_back(files[0].substr(k * slot, DataBytes()));
    for (const std::string& d : data)
        EXPECT_EQ(std::count(stored.begin(), stored.end(), d), 1);
    EXPECT_FALSE(files[1].empty());

    // The clips go; their frames are still on the framestore and are taken back.
    EXPECT_EQ(getFrameRef(f1), 3);
    ReelsClear();
    const int freeBefore = getNbFreeFrames();
    std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(drive.link().c_str()));
    ArchiveManager m(nullptr, *dev, 64, 48, 130);
    ASSERT_TRUE(m.open().ok());
    m.getCatalog()->setSelectedFlag(1, 0);
    ASSERT_TRUE(m.restoreSelected(5, -1, 0).ok()) << ArchivingDevice::errorStr;
    EXPECT_EQ(getNbFreeFrames(), freeBefore); // no new frame taken
    size_t clips = 0;
    for (int reel = 0; reel < 20; ++reel)
        clips += ::Clip[reel].size();
    EXPECT_EQ(clips, 2u);
    m.close();
    EXPECT_EQ(getFrameRef(f1), 3); // the repeat: one frame, two references
    EXPECT_EQ(getFrameRef(f2), 2);
    EXPECT_EQ(getFrameRef(f3), 2);
}

class TapeContext : public clipmgttest::VolumeDesk {
protected:
    void TearDown() override {
        archiveHooks = ArchiveHooks{};
        resetDevice(ClipMgtArchiveContext);
        ClipMgtTapeDeviceName[0] = '\0';
        clipmgttest::VolumeDesk::TearDown();
    }
    static inline std::string path;
    static inline long Reads = 0, PressAt = 0;
    static inline std::vector<std::string> Lines;
    static const char* Path(ClipMgtContext&, int, int) { return path.c_str(); }
};

TEST_F(TapeContext, TheDeviceCheckOpensTheTapeOrSaysWhyNot) {
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    const struct {
        std::string path, said;
    } refused[] = {
        {"", "NO TAPE DEVICE CHOSEN."},
        {partitionDir_ + "/no/such/tape", "CANNOT OPEN " + partitionDir_ + "/no/such/tape."},
        {"/dev/null", "CANNOT OPEN /dev/null."},
    };
    for (const auto& r : refused) {
        path = r.path;
        ClipMgtContext c;
        c.deviceKind = CLIPMGT_DEVICE_TAPE;
        c.getPath = Path;
        EXPECT_EQ(Raised([&] { checkDevice(c, 0, 34); }), CLIPMGT_ERROR) << r.path;
        EXPECT_STREQ(ClipMgtMsgArea, r.said.c_str());
        EXPECT_EQ(c.device, nullptr);
    }
    path = drive.link();
    ClipMgtContext c;
    c.deviceKind = CLIPMGT_DEVICE_TAPE;
    c.getPath = Path;
    EXPECT_EQ(checkDevice(c, 1, 588), 0);
    ASSERT_NE(c.device, nullptr);
    EXPECT_NE(c.manager, nullptr);
    EXPECT_EQ(drive.Commands(0x05).size(), 1u); // the block limits, then fixed-block mode
    EXPECT_EQ(drive.Commands(0x15).size(), 1u);
    resetDevice(c);
    EXPECT_EQ(c.device, nullptr);
}

// A format on a drive that never answers its rewind holds the page no longer than the operator
// wants: the progress line counts the wait and the pen is read all along it. Pressed, the
// format stops at once with error 710 saying the tape was not written, and the archive is
// closed with no catalogue and no rewind waited on again; never pressed, the drive's time-out
// ends it (on the device clock, here a thousand times faster: its 180 s in 180 ms).
TEST_F(TapeContext, AFormatOnASilentDriveCountsTheWaitAndThePenStopsIt) {
    struct Row {
        long pressAt; // the pen read that finds it pressed; 0: never
        bool open;    // the tape open before (the device check of the page): its close rewinds
        const char* said;
        size_t rewinds; // the drive saw
    } rows[] = {
        {12, false, "FORMAT OF %s STOPPED BEFORE THE TAPE WAS WRITTEN.", 1},
        {12, true, "FORMAT OF %s STOPPED BEFORE THE TAPE WAS WRITTEN.", 1},
        {0, false, "COULD NOT FORMAT %s.", 2}, // the close rewinds the tape, answered this time
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.pressAt) + (row.open ? " open" : ""));
        tapetest::Drive drive({"--fault", "01@1:silence"});
        ASSERT_TRUE(drive.ready());
        Reads = 0;
        PressAt = row.pressAt;
        Lines.clear();
        archiveHooks.userInterrupt = [] { return int(++Reads == PressAt); };
        archiveHooks.auxMessage = [](const char* text) { Lines.push_back(text); };
        ClipMgtArchiveContext.deviceKind = CLIPMGT_DEVICE_TAPE;
        std::snprintf(ClipMgtTapeDeviceName, sizeof ClipMgtTapeDeviceName, "%s",
                      drive.link().c_str());
        if (row.open) {
            ASSERT_EQ(checkDevice(ClipMgtArchiveContext, 0, 0), 0);
        }
        EXPECT_EQ(Raised([] { clipMgtFormatArchive(); }), CLIPMGT_ERROR);
        archiveHooks = ArchiveHooks{};
        char said[1200];
        std::snprintf(said, sizeof said, row.said, drive.link().c_str());
        EXPECT_STREQ(ClipMgtMsgArea, said);
        EXPECT_EQ(ClipMgtArchiveContext.device, nullptr);
        EXPECT_EQ(ClipMgtArchiveContext.ready, 0);
        // Nothing was written: no block, no file mark.
        EXPECT_TRUE(drive.Commands(0x0a).empty());
        EXPECT_TRUE(drive.Commands(0x10).empty());
        EXPECT_EQ(drive.Commands(0x01).size(), row.rewinds);
        EXPECT_EQ(drive.Commands(0x05).size(), 1u) << "the tape opened again";
        // The wait told second by second from its first seconds on, and the line cleared at its
        // end.
        std::vector<unsigned> counted;
        for (const std::string& l : Lines) {
            unsigned second = 0;
            char tail[64] = "";
            if (std::sscanf(l.c_str(), "Tape: %u s. %63[^\n]", &second, tail) == 2) {
                EXPECT_STREQ(tail, "Pen stops.");
                counted.push_back(second);
            }
        }
        ASSERT_FALSE(counted.empty());
        EXPECT_LE(counted.front(), 3u);
        for (size_t i = 1; i < counted.size(); ++i)
            EXPECT_GT(counted[i], counted[i - 1]);
        ASSERT_FALSE(Lines.empty());
        EXPECT_EQ(Lines.back(), "");
        if (row.pressAt) {
            EXPECT_EQ(Reads, row.pressAt) << "the pen read on after the press";
        } else {
            // Some four reads a second of the wait, fewer where the machine is slow.
            EXPECT_GE(Reads, 50);
            EXPECT_GE(counted.size(), 50u);
        }
    }
}

} // namespace
