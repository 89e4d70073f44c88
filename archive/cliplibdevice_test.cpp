// The clip-library device on a real framestore, its references read from outside through
// `fsvol info`: a clip archived into a library costs one reference per frame, a desktop shields
// instead, wiping gives the references back only once the library is rewritten, a restore adds
// one per frame, and no pixel is copied.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/archivevolume.h"
#include "archive/cliplibdevice.h"
#include "archive/devicedata.h"
#include "archive/filedevice.h"
#include "testsupport/testsupport.h"

namespace {

class ClipLibTest : public archivetest::VolumeFixture {
protected:
    std::string Library() { return (tmp_ / "library").string(); }

    // What `fsvol info` says is held on frame f: "2", "1s", or "" when nothing holds it.
    std::string Held(int f) {
        const std::string out = libio::test::RunFsvol({"info", volume_});
        std::smatch m;
        const std::regex re(" " + std::to_string(f) + ":([0-9]+s?)");
        return std::regex_search(out, m, re) ? m[1].str() : "";
    }

    // A library holding one clip of the frames; answers nothing, leaves the file written.
    void Archive1(const std::vector<long>& frames, int desktop) {
        ClipLibDevice* dev =
            ClipLibDevice::open(Library().c_str(), 1, getCurrentFrameRefMap(), desktop);
        ASSERT_NE(dev, nullptr);
        Archive* a = Archive::format(*dev, 64, 48, 130, "lib", "", "", 0, nullptr);
        ASSERT_NE(a, nullptr);
        auto* seg = new VideoArchiveSeg(PbUId(), "clip", "", "", 0);
        auto* t = new long[frames.size()];
        std::copy(frames.begin(), frames.end(), t);
        seg->setFrames(t, long(frames.size()), VideoArchiveSeg::SEQ_CLIP);
        ArchiveSeg* segs[1] = {seg};
        ASSERT_TRUE(a->add(segs, 1, nullptr).ok()) << (const char*)Archive::status.info();
        ASSERT_TRUE(a->update().ok());
        delete a;
        delete dev;
    }
};

TEST_F(ClipLibTest, LibraryReferencesEachFrameOnceAndGivesThemBackAfterTheRewrite) {
    Partition(64, 48, 130);
    const int a = PatternFrame(1), b = PatternFrame(2);
    Archive1({a, b, a}, 0);
    EXPECT_EQ(Held(a), "3"); // the reel's, and the library's two entries of a
    EXPECT_EQ(Held(b), "2");
    struct stat st = {};
    ASSERT_EQ(stat(Library().c_str(), &st), 0);
    EXPECT_LT(st.st_size, 8192); // no pixel copied
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ClipLibDevice* dev = ClipLibDevice::open(Library().c_str(), 0, getCurrentFrameRefMap(), 0);
    Archive* arc = Archive::open(*dev, 64, 48, 130, 1);
    ASSERT_NE(arc, nullptr);
    ArchiveSeg* seg = arc->getTOC()->getSegmentAt(0);
    // Restoring adds one reference per frame.
    ArchiveSeg* segs[1] = {seg};
    ASSERT_TRUE(arc->load(segs, 1, nullptr).ok());
    EXPECT_EQ(Held(a), "5");
    seg->unload();
    // Two entries refer to the segment: the first going gives nothing back.
    seg->ref();
    seg->ref();
    EXPECT_EQ(seg->unrefArchive(), 3);
    ASSERT_TRUE(arc->update().ok());
    EXPECT_EQ(Held(a), "3");
    // The last entry going wipes the segment; its references wait for the rewrite.
    EXPECT_EQ(seg->unrefArchive(), 0);
    EXPECT_EQ(Held(a), "3");
    ASSERT_TRUE(arc->update().ok());
    EXPECT_EQ(Held(a), "1");
    EXPECT_EQ(Held(b), "1");
    EXPECT_EQ(arc->getTOC()->getCount(), 0);
    delete arc;
    delete dev;
}

TEST_F(ClipLibTest, DesktopShieldsWithoutReferences) {
    Partition(64, 48, 130);
    const int a = PatternFrame(1);
    Archive1({a}, 1);
    EXPECT_EQ(Held(a), "1s");
    ClipLibDevice* dev = ClipLibDevice::open(Library().c_str(), 0, getCurrentFrameRefMap(), 1);
    Archive* arc = Archive::open(*dev, 0, 0, 0, 1);
    ASSERT_NE(arc, nullptr);
    ArchiveSeg* seg = arc->getTOC()->getSegmentAt(0);
    ArchiveSeg* segs[1] = {seg};
    ASSERT_TRUE(arc->load(segs, 1, nullptr).ok());
    EXPECT_EQ(Held(a), "2s");
    seg->unload();
    seg->ref();
    seg->unrefArchive();
    ASSERT_TRUE(arc->update().ok());
    EXPECT_EQ(Held(a), "1s"); // wiping a desktop segment changes nothing
    delete arc;
    delete dev;
}

TEST_F(ClipLibTest, PositionsSizesAndDamagedFrameTables) {
    Partition(64, 48, 130);
    const int a = PatternFrame(1);
    ClipLibDevice* dev = ClipLibDevice::open(Library().c_str(), 1, getCurrentFrameRefMap(), 0);
    ASSERT_NE(dev, nullptr);
    std::vector<uint8_t> buf(5000, 1);
    dev->seek(AREA_HEADER, 0, IO_READ);
    EXPECT_EQ(dev->readDataSeg(buf.data(), 2048), long(ARCH_FAIL)); // an empty new file
    EXPECT_EQ(ArchivingDevice::error, ERROR_READ);
    dev->seek(AREA_HEADER, 0, IO_WRITE);
    EXPECT_EQ(dev->writeDataSeg(buf.data(), 2048), 4);
    EXPECT_EQ(dev->writeDataSeg(buf.data(), 5000), 10);
    dev->seek(AREA_SEGMENTS, 99, IO_WRITE);
    EXPECT_EQ(dev->getCurPos(), 14ul);

    // One frame number outside the partition refuses the whole segment, taking nothing.
    auto* d = new DeviceDataVideo();
    d->ref();
    const long table[2] = {a, 1 << 20};
    d->setNbTable(table, 2);
    long out[2] = {};
    EXPECT_EQ(dev->readVideoSeg(out, 2, d), long(ARCH_FAIL));
    EXPECT_EQ(getFrameRef(a), 1);
    // A reserved frame (the black one of entries not rendered yet) stands in a clip as it is:
    // written and read back, never referenced (the map holds the reserved frames for good).
    DeviceData* w = nullptr;
    long withBlack[2] = {8, a};
    EXPECT_NE(dev->writeVideoSeg(withBlack, 2, VIDEO_ENCODING_RAW, nullptr, w), long(ARCH_FAIL));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(getFrameRef(a), 2);
    EXPECT_NE(dev->readVideoSeg(out, 2, w), long(ARCH_FAIL));
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(getFrameRef(a), 3);
    w->unref();
    w = nullptr;
    long bad[1] = {1 << 20};
    EXPECT_EQ(dev->writeVideoSeg(bad, 1, VIDEO_ENCODING_RAW, nullptr, w), long(ARCH_FAIL));
    EXPECT_EQ(w, nullptr);
    d->unref();
    delete dev;
}

// A rewrite of area 1 that cannot make its new copy, or cannot write it whole (a full disk),
// fails with the reason and leaves the file on disk as it was: area 1 is never written in place,
// so a crash at any moment of a failed rewrite finds the old archive whole. The references taken
// for what it could not write go back when the device closes.
TEST_F(ClipLibTest, ARewriteThatCannotWriteItsNewCopyLeavesTheFileWhole) {
    Partition(64, 48, 130);
    const int a = PatternFrame(1), b = PatternFrame(2);
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> block, unblock;
        const char* reason;
    } cases[] = {
        {"its new copy cannot be made",
         [](const std::string& p) { fs::create_directories(p + ".new/x"); },
         [](const std::string& p) { fs::remove_all(p + ".new"); }, "CANNOT CREATE"},
        {"the disk fills up",
         [](const std::string&) {
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = {2048 + 512, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [](const std::string&) {
             rlimit none = {RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &none);
             std::signal(SIGXFSZ, SIG_DFL);
         },
         "File too large"},
    };
    Archive1({a}, 0);
    const std::string before = testsupport::ReadFile(Library());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipLibDevice* dev = ClipLibDevice::open(Library().c_str(), 0, getCurrentFrameRefMap(), 0);
        ASSERT_NE(dev, nullptr);
        Archive* arc = Archive::open(*dev, 0, 0, 0, 1);
        ASSERT_NE(arc, nullptr);
        auto* seg = new VideoArchiveSeg(PbUId(), "more", "", "", 0);
        seg->setFrames(new long[1]{b}, 1, VideoArchiveSeg::SEQ_CLIP);
        ArchiveSeg* segs[1] = {seg};
        ASSERT_TRUE(arc->add(segs, 1, nullptr).ok());
        c.block(Library());
        const KqStatus st = arc->update();
        c.unblock(Library());
        EXPECT_FALSE(st.ok());
        EXPECT_NE(std::string(st.info()).find(c.reason), std::string::npos) << st.info();
        delete arc;
        delete dev;
        EXPECT_TRUE(testsupport::ReadFile(Library()) == before) << "the library changed";
        EXPECT_FALSE(fs::exists(Library() + ".new"));
        // The library never came to list the new clip: the reference taken for it went back.
        EXPECT_EQ(getFrameRef(b), 1);
        EXPECT_EQ(getFrameRef(a), 2);
    }

    // The file device keeps its archive the same way.
    const std::string path = (tmp_ / "archive").string();
    std::unique_ptr<FileDevice> file(FileDevice::open(path.c_str()));
    ASSERT_NE(file, nullptr);
    delete Archive::format(*file, 64, 48, 130, "kept", "", "", 0, nullptr);
    const std::string kept = testsupport::ReadFile(path);
    std::unique_ptr<Archive> arc(Archive::open(*file, 0, 0, 0, 1));
    ASSERT_NE(arc, nullptr);
    fs::create_directories(path + ".new/x");
    const KqStatus st = arc->update();
    EXPECT_NE(std::string(st.info()).find("CANNOT CREATE"), std::string::npos) << st.info();
    EXPECT_TRUE(testsupport::ReadFile(path) == kept) << "the archive changed";
    // A writer that skipped the seek is refused rather than let into the file.
    char block[2048] = {};
    EXPECT_EQ(file->writeDataSeg(block, sizeof block), long(ARCH_FAIL));
    EXPECT_TRUE(testsupport::ReadFile(path) == kept) << "the archive changed";
}

} // namespace
