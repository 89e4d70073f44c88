// Slate pictures on a video-sized partition: grey 150 with the first and last frames at half
// size in the lower half, kept in a frame of their own; carried through a Unix-file archive
// (lower half only); refused without writing anything when no frame is free.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/archivevolume.h"
#include "archive/filedevice.h"
#include "archive/slate.h"
#include "base/videostandard.h"

namespace {

constexpr int kW = 720, kH = 576;

class SlateTest : public archivetest::VolumeFixture {
protected:
    void SetUp() override {
        VolumeFixture::SetUp();
        VideoStandard = VIDEO_STANDARD_PAL;
        Partition(kW, kH, 130, true, 64);
    }
    // A frame of one colour.
    int Plain(uint8_t r, uint8_t g, uint8_t b) {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        const int f = allocFreeFrame();
        auto buf = libio::test::AlignedBuffer(pm->getFrameBufferByteSize());
        for (size_t i = 0; i < size_t(kW) * kH; ++i) {
            buf.get()[3 * i] = r;
            buf.get()[3 * i + 1] = g;
            buf.get()[3 * i + 2] = b;
        }
        EXPECT_EQ(pm->WritePackFrame(buf.get(), f, libio::FS_PROXY_NONE, nullptr), 0);
        return f;
    }
    static std::string Pixel(const uint8_t* picture, int x, int y) {
        const uint8_t* p = picture + size_t(y) * kW * 3 + size_t(x) * 3;
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    }
};

TEST_F(SlateTest, PictureShowsFirstAndLastFramesOnGrey) {
    const long frames[3] = {Plain(10, 20, 30), Plain(1, 2, 3), Plain(200, 100, 50)};
    struct Case {
        long n;
        const char* left;
        const char* right;
    } cases[] = {{0, "150,150,150", "150,150,150"},
                 {1, "10,20,30", "150,150,150"},
                 {3, "10,20,30", "200,100,50"}};
    for (const Case& c : cases) {
        Slate s(Slate::SLATE_VIDEO);
        s.setFrameNbs(frames, c.n);
        const std::vector<uint8_t> pic = s.composePicture(kW, kH);
        for (int y : {0, kH / 4, kH / 2 - 1}) {
            EXPECT_EQ(Pixel(pic.data(), 5, y), c.left) << c.n;
            EXPECT_EQ(Pixel(pic.data(), kW / 2 + 5, y), c.right) << c.n;
        }
        EXPECT_EQ(Pixel(pic.data(), 5, kH / 2), "150,150,150");
        EXPECT_EQ(Pixel(pic.data(), kW - 1, kH - 1), "150,150,150");
    }
    Slate s(Slate::SLATE_VIDEO);
    s.setFrameNbs(frames, 3);
    ASSERT_TRUE(s.genSlateFrame(0));
    const long f = s.getSlateFrame();
    ASSERT_GE(f, 10);
    EXPECT_EQ(getFrameRef(int(f)), 1);
    EXPECT_TRUE(s.genSlateFrame(0));
    EXPECT_EQ(s.getSlateFrame(), f); // a slate that has its picture keeps it
    const std::string slot = FrameData(int(f));
    const std::vector<uint8_t> pic = s.composePicture(kW, kH);
    EXPECT_EQ(slot.substr(0, pic.size()), std::string(pic.begin(), pic.end()));
    char date[20];
    Slate::getDate(0, date);
    EXPECT_EQ(std::strlen(date), 17u);
}

TEST_F(SlateTest, NoFreeFrameWritesNothing) {
    std::vector<int> taken;
    while (getNbFreeFrames() > 0)
        taken.push_back(allocFreeFrame());
    Slate s(Slate::SLATE_VIDEO);
    EXPECT_FALSE(s.genSlateFrame(0));
    EXPECT_EQ(s.getSlateFrame(), -1);
}

TEST_F(SlateTest, SlatesTravelThroughAUnixFileArchive) {
    const long frames[2] = {Plain(10, 20, 30), Plain(200, 100, 50)};
    const std::string path = (tmp_ / "slates.arc").string();
    std::vector<uint8_t> picture;
    {
        std::unique_ptr<FileDevice> dev(FileDevice::open(path.c_str()));
        Archive* a = Archive::format(*dev, kW, kH, 130, "s", "", "", 0, nullptr);
        ASSERT_NE(a, nullptr);
        auto* seg = new VideoArchiveSeg(PbUId(), "clip", "", "", 0);
        auto* slate = new Slate(Slate::SLATE_VIDEO);
        slate->setFrameNbs(frames, 2);
        picture = slate->composePicture(kW, kH);
        seg->setSlate(slate);
        auto* t = new long[2]{frames[0], frames[1]};
        seg->setFrames(t, 2, VideoArchiveSeg::SEQ_CLIP);
        ArchiveSeg* segs[1] = {seg};
        ASSERT_TRUE(a->add(segs, 1, nullptr).ok()) << ArchivingDevice::errorStr;
        ASSERT_TRUE(a->update().ok()) << (const char*)Archive::status.info();
        delete a;
    }
    std::unique_ptr<FileDevice> dev(FileDevice::open(path.c_str()));
    Archive* a = Archive::open(*dev, kW, kH, 130, 1);
    ASSERT_NE(a, nullptr);
    Slate* slate = a->getTOC()->getSegmentAt(0)->getSlate();
    ASSERT_NE(slate, nullptr);
    EXPECT_EQ(slate->getType(), Slate::SLATE_VIDEO);
    EXPECT_EQ(slate->getNbFrames(), 2);
    ASSERT_GE(slate->getSlateFrame(), 10);
    // The lower half came back.
    const std::string slot = FrameData(int(slate->getSlateFrame()));
    const size_t half = size_t(kW) * 3 * (kH / 2);
    EXPECT_EQ(slot.substr(0, half), std::string(picture.begin(), picture.begin() + long(half)));
    delete a;
}

} // namespace
