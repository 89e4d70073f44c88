// The tape archiving device on the simulated drive and a real framestore: block sizes, format,
// the seeks and what the drive saw of them, pieces padded to whole blocks, a round trip of
// clips read back from outside through the tape's index, restores that reuse frames, and the
// faults of the drive as device errors.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/archivevolume.h"
#include "archive/unixtapedevice.h"
#include "devices/tapetest.h"
#include "framestore/partitionmanager.h"
#include "testsupport/testsupport.h"

namespace {

class UnixTapeDeviceTest : public archivetest::VolumeFixture {
protected:
    std::vector<std::string> Opcodes(const tapetest::Drive& drive, size_t from = 0) {
        std::vector<std::string> out;
        const std::vector<std::string> log = drive.Log();
        for (size_t i = from; i < log.size(); ++i)
            out.push_back(log[i].substr(0, 2));
        return out;
    }
    // Saves the clips (each a segment of frames) to the tape, formatting it first when asked;
    // then (once the archive is open) runs ready.
    bool Save(UnixTapeDevice& dev, const std::vector<std::vector<long>>& clips, bool format,
              const std::function<bool()>& ready = {}) {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        Archive* a = format ? Archive::format(dev, pm->getFrameWidth(), pm->getFrameHeight(),
                                              pm->getFrameDepth(), "tape", "", "", 50, nullptr)
                            : Archive::open(dev, pm->getFrameWidth(), pm->getFrameHeight(),
                                            pm->getFrameDepth(), 1);
        if (!a) return false;
        if (ready && !ready()) {
            delete a;
            return false;
        }
        std::vector<ArchiveSeg*> segs;
        for (const std::vector<long>& c : clips) {
            auto* seg = new VideoArchiveSeg(PbUId(), "clip", "", "", 1);
            auto* table = new long[c.size()];
            std::copy(c.begin(), c.end(), table);
            seg->setFrames(table, long(c.size()), VideoArchiveSeg::SEQ_CLIP);
            segs.push_back(seg);
        }
        if (!a->add(segs.data(), long(segs.size()), nullptr).ok()) {
            for (ArchiveSeg* seg : segs)
                delete seg; // not taken: still the caller's, with their frames
            delete a;
            return false;
        }
        const bool ok = a->update().ok();
        delete a;
        return ok;
    }
};

TEST(UnixTapeDeviceBlocks, HalfAFrameAtMostTheDrivesLargest) {
    struct Row {
        unsigned long frame, most, block;
    } rows[] = {
        {1049760, 0, 524880}, // no limit
        {1049760, 262144, 262144},
        {1049760, 1 << 20, 524880},
        {1244161, 0, 622080}, // the half rounds down
    };
    for (const Row& r : rows)
        EXPECT_EQ(UnixTapeDevice::blockSizeFor(r.frame, r.most), r.block)
            << r.frame << " " << r.most;
}

TEST_F(UnixTapeDeviceTest, OpenFormatAndSeeksAsTheDriveSawThem) {
    Partition(64, 48, 130);
    tapetest::Drive drive({"--limits", "262144,1"});
    ASSERT_TRUE(drive.ready());
    std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(drive.link().c_str()));
    ASSERT_TRUE(dev) << ArchivingDevice::errorStr;
    EXPECT_EQ(dev->blockSize(), 262144u); // the drive's largest: below half a PAL frame
    EXPECT_EQ(Opcodes(drive), (std::vector<std::string>{"05", "15"}));
    EXPECT_EQ(drive.Log()[1].substr(0, 24), "15 10 00 00 0c 00 | out ");
    EXPECT_EQ(dev->getSpeed(), 1);

    EXPECT_EQ(dev->format(100), 340u); // 85 % of 100 MB in blocks of 262,144 bytes
    EXPECT_EQ(ArchivingDevice::error, ERROR_NONE);
    EXPECT_EQ(Opcodes(drive, 2), (std::vector<std::string>{"01", "0a", "01", "10"}));
    const std::vector<std::string> afterFormat = drive.Index();
    EXPECT_EQ(afterFormat, std::vector<std::string>{"filemark"});

    // Writing segments right after format: no rewind. Reading the header after that: a rewind
    // (the direction changed), then one file forward.
    const size_t before = drive.Log().size();
    EXPECT_EQ(dev->seek(AREA_SEGMENTS, 0, IO_WRITE), 0u);
    EXPECT_EQ(Opcodes(drive, before), (std::vector<std::string>{"2b"}));
    EXPECT_EQ(dev->seek(AREA_HEADER, 0, IO_READ), 0u);
    const std::vector<std::string> log = drive.Log();
    EXPECT_EQ(Opcodes(drive, before + 1), (std::vector<std::string>{"01", "11"}));
    EXPECT_EQ(log.back().substr(0, 17), "11 01 00 00 01 00");
    // The header area is read from its start only.
    EXPECT_EQ(dev->seek(AREA_HEADER, 3, IO_READ), ARCH_FAIL);
    EXPECT_EQ(ArchivingDevice::error, ERROR_SEEK);
    EXPECT_EQ(dev->flushSegCache(), 0);
    EXPECT_EQ(dev->grabSegCache(), 0);

    // One block and a byte: two blocks, the second the byte and zeros.
    std::vector<uint8_t> data(262145, 0x5A);
    ASSERT_EQ(dev->seek(AREA_SEGMENTS, 0, IO_WRITE), 0u);
    ASSERT_EQ(dev->write(data.data(), data.size()), 0);
    const std::vector<std::string> files = drive.Files();
    ASSERT_EQ(files.size(), 1u); // the write ended the recorded data
    ASSERT_EQ(files[0].size(), 2u * 262144);
    EXPECT_EQ(files[0].substr(0, 262145), std::string(262145, 0x5A));
    EXPECT_EQ(files[0].substr(262145), std::string(262143, '\0'));
    dev.reset();
    EXPECT_EQ(drive.Log().back().substr(0, 2), "01"); // rewound at the end
}

TEST_F(UnixTapeDeviceTest, RefusesWhatCannotBeATapeArchive) {
    Partition(64, 48, 130);
    const std::string plain = (tmp_ / "plain").string();
    testsupport::WriteFile(plain, "not a tape");
    struct Row {
        const char* what;
        std::vector<std::string> options; // for the drive; empty path: the drive's link
        std::string path;
    } rows[] = {
        {"a plain file", {}, plain},
        {"no such device", {}, (tmp_ / "none").string()},
        {"not a tape node", {}, "/dev/null"},
        {"no block limits", {"--fault", "05@1:check=5/20/00"}, ""},
        {"no fixed blocks", {"--fault", "15@1:check=5/26/00"}, ""},
        {"blocks below the drive's least", {"--limits", "0,700000"}, ""},
        {"an empty name", {}, "-"},
    };
    for (const Row& r : rows) {
        tapetest::Drive drive(r.options);
        ASSERT_TRUE(drive.ready());
        const std::string path = r.path.empty() ? drive.link() : r.path == "-" ? "" : r.path;
        std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(path.c_str()));
        EXPECT_FALSE(dev) << r.what;
        EXPECT_EQ(ArchivingDevice::error, ERROR_OPEN) << r.what;
        EXPECT_NE(std::string(ArchivingDevice::errorStr).find("CANNOT OPEN " + path),
                  std::string::npos)
            << r.what << ": " << ArchivingDevice::errorStr;
    }
}

TEST_F(UnixTapeDeviceTest, RoundTripReadFromOutsideAndFramesReused) {
    Partition(64, 48, 130);
    tapetest::Drive drive({"--limits", "4096,1"});
    ASSERT_TRUE(drive.ready());
    const int a = PatternFrame(1), b = PatternFrame(2), c = PatternFrame(3);
    {
        std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(drive.link().c_str()));
        ASSERT_TRUE(dev) << ArchivingDevice::errorStr;
        ASSERT_TRUE(Save(*dev, {{a, b, a}}, true)) << ArchivingDevice::errorStr;
    }
    // File 0: each distinct frame once, as whole blocks (a 9,216-byte frame in three 4,096-byte
    // blocks, the last padded with zeros); a file mark; file 1, the header area.
    const size_t perFrame = 3 * 4096;
    std::vector<std::string> files = drive.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2 * perFrame);
    EXPECT_EQ(files[0].substr(0, DataBytes()), FrameData(a));
    EXPECT_EQ(files[0].substr(perFrame, DataBytes()), FrameData(b));
    EXPECT_EQ(files[0].substr(DataBytes(), perFrame - DataBytes()),
              std::string(perFrame - DataBytes(), '\0'));
    EXPECT_FALSE(files[1].empty());

    // One clip more: the segments' write moved the end of the data, the new header follows.
    {
        std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(drive.link().c_str()));
        ASSERT_TRUE(dev);
        ASSERT_TRUE(Save(*dev, {{c}}, false)) << ArchivingDevice::errorStr;
    }
    files = drive.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 3 * perFrame);
    EXPECT_EQ(files[0].substr(2 * perFrame, DataBytes()), FrameData(c));

    // Restored while the frames are still there: reused, nothing new taken.
    const int freeBefore = getNbFreeFrames();
    std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(drive.link().c_str()));
    libio::PartitionManager* pm = getCurrentPartitionManager();
    Archive* arc =
        Archive::open(*dev, pm->getFrameWidth(), pm->getFrameHeight(), pm->getFrameDepth(), 1);
    ASSERT_NE(arc, nullptr) << (const char*)Archive::status.info();
    ASSERT_EQ(arc->getTOC()->getCount(), 2);
    auto* s = static_cast<VideoArchiveSeg*>(arc->getTOC()->getSegmentAt(0));
    ArchiveSeg* segs[1] = {s};
    ASSERT_TRUE(arc->load(segs, 1, nullptr).ok()) << ArchivingDevice::errorStr;
    EXPECT_EQ(s->frames()[0], a);
    EXPECT_EQ(s->frames()[1], b);
    EXPECT_EQ(s->frames()[2], a);
    EXPECT_EQ(getNbFreeFrames(), freeBefore);
    EXPECT_EQ(getFrameRef(a), 3);
    delete arc;
}

TEST_F(UnixTapeDeviceTest, DriveFaultsBecomeDeviceErrorsAndNoReferenceStays) {
    Partition(64, 48, 130);
    struct Row {
        const char* what;
        uint8_t op; // the fault comes with the k-th command of this code from when it is armed
        int k;
        const char* fault;
        bool onSave; // armed before the save (after format), else before the restore's load
        int error;
    } rows[] = {
        // A frame is two whole blocks in one WRITE, then its last block.
        {"medium error writing", 0x0A, 2, "check=3/0c/00", true, ERROR_WRITE},
        {"hardware error writing", 0x0A, 1, "check=4/44/00", true, ERROR_WRITE},
        {"end of medium", 0, 0, "eom=4", true, ERROR_WRITE},
        {"medium error reading", 0x08, 2, "check=3/11/00", false, ERROR_READ},
        {"blank check reading", 0x08, 1, "check=8/00/05", false, ERROR_READ},
        {"short read", 0x08, 3, "short=100", false, ERROR_READ},
    };
    unsigned seed = 10;
    for (const Row& r : rows) {
        tapetest::Drive drive({"--limits", "4096,1"});
        ASSERT_TRUE(drive.ready());
        const int a = PatternFrame(++seed), b = PatternFrame(++seed);
        auto arm = [&] {
            if (!r.op) return drive.Fault(r.fault);
            char rule[64];
            std::snprintf(rule, sizeof rule, "%02x@%zu:%s", r.op,
                          drive.Commands(r.op).size() + size_t(r.k), r.fault);
            return drive.Fault(rule);
        };
        libio::PartitionManager* pm = getCurrentPartitionManager();
        {
            std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(drive.link().c_str()));
            ASSERT_TRUE(dev);
            if (r.onSave) {
                EXPECT_FALSE(Save(*dev, {{a, b}}, true, arm)) << r.what;
                EXPECT_EQ(ArchivingDevice::error, r.error) << r.what << ArchivingDevice::errorStr;
                EXPECT_EQ(getFrameRef(a), 1) << r.what;
                EXPECT_EQ(getFrameRef(b), 1) << r.what;
                continue;
            }
            ASSERT_TRUE(Save(*dev, {{a, b}}, true)) << ArchivingDevice::errorStr;
        }
        // The clip's frames go, so that the restore takes new ones.
        decFrameRef(a);
        decFrameRef(b);
        const int freeBefore = getNbFreeFrames();
        std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(drive.link().c_str()));
        Archive* arc =
            Archive::open(*dev, pm->getFrameWidth(), pm->getFrameHeight(), pm->getFrameDepth(), 1);
        ASSERT_NE(arc, nullptr) << r.what << (const char*)Archive::status.info();
        auto* s = static_cast<VideoArchiveSeg*>(arc->getTOC()->getSegmentAt(0));
        ArchiveSeg* segs[1] = {s};
        ASSERT_TRUE(arm()) << r.what;
        const KqStatus st = arc->load(segs, 1, nullptr);
        EXPECT_FALSE(st.ok()) << r.what;
        EXPECT_EQ(ArchivingDevice::error, r.error) << r.what << ArchivingDevice::errorStr;
        // The restore's error names the clip and the frame where the tape gave out.
        const std::string said = st.info() ? (const char*)st.info() : "";
        EXPECT_EQ(said.rfind("ERROR LOADING CLIP '", 0), 0u) << r.what << ": " << said;
        EXPECT_NE(said.find(" AT FRAME "), std::string::npos) << r.what << ": " << said;
        EXPECT_NE(said.find(" OF 2."), std::string::npos) << r.what << ": " << said;
        EXPECT_EQ(getNbFreeFrames(), freeBefore) << r.what; // every frame taken given back
        delete arc;
    }
}

// A drive that keeps refusing to space over a file mark: every seek to the header area fails
// with its error, and the console says the failure once, then how many times it came.
TEST_F(UnixTapeDeviceTest, ARepeatedDriveFailureIsSaidOnceWithItsCount) {
    Partition(64, 48, 130);
    tapetest::Drive drive({"--limits", "4096,1"});
    ASSERT_TRUE(drive.ready());
    {
        std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(drive.link().c_str()));
        ASSERT_TRUE(dev);
        ASSERT_TRUE(Save(*dev, {{PatternFrame(3)}}, true)) << ArchivingDevice::errorStr;
    }
    std::unique_ptr<UnixTapeDevice> dev(UnixTapeDevice::open(drive.link().c_str()));
    ASSERT_TRUE(dev);
    char rule[64];
    std::snprintf(rule, sizeof rule, "11@%zux100:check=3/11/00", drive.Commands(0x11).size() + 1);
    ASSERT_TRUE(drive.Fault(rule));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dev->seek(AREA_HEADER, 0, IO_READ),
                  ARCH_FAIL);
        EXPECT_EQ(ArchivingDevice::error, ERROR_SEEK);
    }
    dev.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = said.find("MTFSF: "); at != std::string::npos; at = said.find("MTFSF: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << said;
    EXPECT_NE(said.find("MTFSF: Input/output error\n"), std::string::npos) << said;
    EXPECT_NE(said.find("MTFSF: Input/output error (6 times in all)\n"), std::string::npos) << said;
}

} // namespace
