// Slate pictures on a video-sized partition: grey 150 with the first and last frames at half
// size in the lower half, kept in a frame of their own; carried through a Unix-file archive
// (lower half only); refused without writing anything when no frame is free.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archivehooks.h"
#include "archive/archiveseg.h"
#include "archive/archivevolume.h"
#include "archive/filedevice.h"
#include "archive/slate.h"
#include "base/videostandard.h"
#include "frame/framesdepth.h"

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

// What the list display draws for a slate: the frame at the index (or, once the slate has its
// picture, the quarter of the picture that shows the first or the last frame) and a position
// bar below it, yellow up to the index and grey after it.
struct Drawn {
    int x, y, w, h;
    std::string first; // the first pixel
    int yellow;        // yellow pixels at the start of the first row
};
std::vector<Drawn>& Draws() {
    static std::vector<Drawn> d;
    return d;
}
void Record(int x, int y, int w, int h, const uint8_t* px) {
    int yellow = 0;
    while (yellow < w && px[3 * yellow] == 255 && px[3 * yellow + 1] == 255 &&
           px[3 * yellow + 2] == 0)
        ++yellow;
    Draws().push_back(
        {x, y, w, h,
         std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]),
         yellow});
}

TEST_F(SlateTest, DisplayProxyDrawsTheFrameAndItsPositionBar) {
    long frames[10];
    for (int i = 0; i < 10; ++i)
        frames[i] = i == 0 ? Plain(10, 20, 30) : i == 9 ? Plain(200, 100, 50) : Plain(1, 2, 3);
    archiveHooks.drawPicture = Record;
    constexpr int w = 90, h = 72;
    const struct {
        bool withPicture;
        long index;
        const char* shows; // the picture's first pixel; null: nothing drawn
        int yellow;
    } cases[] = {
        {false, 0, "10,20,30", 0}, {false, 9, "200,100,50", w}, {false, 3, "1,2,3", w * 3 / 9},
        {false, 10, nullptr, 0},   {true, 0, "10,20,30", 0},    {true, 4, "200,100,50", w * 4 / 9},
        {true, 10, nullptr, 0},
    };
    Slate s(Slate::SLATE_VIDEO);
    s.setFrameNbs(frames, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE((c.withPicture ? "picture, index " : "frames, index ") +
                     std::to_string(c.index));
        if (c.withPicture) {
            ASSERT_TRUE(s.genSlateFrame(0));
        }
        const long before = s.getCurrentFrame();
        Draws().clear();
        s.displayProxy(c.index, 100, 50, w, h);
        if (!c.shows) {
            EXPECT_TRUE(Draws().empty());
            EXPECT_EQ(s.getCurrentFrame(), before);
            continue;
        }
        EXPECT_EQ(s.getCurrentFrame(), c.index);
        ASSERT_EQ(Draws().size(), 2u);
        const Drawn& pic = Draws()[0];
        const Drawn& bar = Draws()[1];
        EXPECT_EQ(std::vector<int>({pic.x, pic.y, pic.w, pic.h}),
                  std::vector<int>({100, 50, w, h}));
        EXPECT_EQ(pic.first, c.shows);
        EXPECT_EQ(std::vector<int>({bar.x, bar.y, bar.w, bar.h}),
                  std::vector<int>({100, 46, w, 4}));
        EXPECT_EQ(bar.yellow, c.yellow);
        EXPECT_EQ(bar.first, c.yellow ? "255,255,0" : "90,90,90");
    }
    archiveHooks.drawPicture = nullptr;
}

// The text lines are the font module's: it is handed the picture and the three texts, and the
// frames are drawn over what it leaves.
TEST_F(SlateTest, TextLinesAreDrawnByTheFontModule) {
    static std::vector<std::string> lines;
    archiveHooks.slateText = [](uint8_t* picture, int width, int height, const char* const l[3]) {
        lines.assign(l, l + 3);
        std::memset(picture, 7, size_t(width) * 3 * size_t(height)); // width*3 is padded here
    };
    const long frames[1] = {Plain(10, 20, 30)};
    for (int withText : {0, 1}) {
        SCOPED_TRACE(withText);
        lines.clear();
        Slate s(Slate::SLATE_VIDEO);
        s.setName("take 4");
        s.setLocation("tape 12");
        s.setFrameNbs(frames, 1);
        const std::vector<uint8_t> pic = s.composePicture(kW, kH, withText);
        EXPECT_EQ(lines, withText ? std::vector<std::string>({"take 4", "", "tape 12"})
                                  : std::vector<std::string>());
        EXPECT_EQ(Pixel(pic.data(), 5, 5), "10,20,30");
        EXPECT_EQ(Pixel(pic.data(), 5, kH - 5), withText ? "7,7,7" : "150,150,150");
    }
    archiveHooks.slateText = nullptr;
}

// The picture shows a frame's colours whatever order its depth keeps them in: red first at 130
// and 134, blue first at 3, pad, blue, green, red in the packed 12-bit 128.
TEST_F(SlateTest, PictureColoursAtEveryFrameLayout) {
    constexpr int w = 64, h = 48;
    const struct {
        int depth, bytes; // bytes of a sample
        int order[4];     // the place of red, green, blue in a pixel, then its size
    } cases[] = {{130, 1, {0, 1, 2, 3}},
                 {3, 1, {2, 1, 0, 3}},
                 {134, 2, {0, 1, 2, 3}},
                 {128, 2, {3, 2, 1, 4}}};
    const uint8_t colour[3] = {10, 20, 30};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        CloseVolume();
        libio::PartitionManager* pm =
            Partition(w, h, c.depth, true, 16, (tmp_ / ("v" + std::to_string(c.depth))).string());
        auto buf =
            libio::test::AlignedBuffer(pm->getFrameBufferByteSize() + pm->getPackFrameByteSize());
        const size_t pixel = size_t(c.order[3] * c.bytes);
        const size_t row = c.depth == 128 ? pixel * w : size_t(FramesDepthToStride(w, c.depth));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    uint8_t* p = buf.get() + row * size_t(y) + pixel * size_t(x) +
                                 size_t(c.order[k] * c.bytes);
                    if (c.bytes == 1) {
                        *p = colour[k];
                    } else {
                        const uint16_t v = uint16_t(colour[k] << 8);
                        std::memcpy(p, &v, 2);
                    }
                }
        const int f = allocFreeFrame();
        ASSERT_EQ(pm->WriteVideoFrame(buf.get(), f, libio::FS_PROXY_NONE, buf.get()), 0);
        Slate s(Slate::SLATE_VIDEO);
        const long frames[1] = {f};
        s.setFrameNbs(frames, 1);
        const std::vector<uint8_t> pic = s.composePicture(kW, kH);
        EXPECT_EQ(Pixel(pic.data(), 5, 5), "10,20,30");
        EXPECT_EQ(Pixel(pic.data(), kW / 2 - 5, kH / 2 - 5), "10,20,30");
    }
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
