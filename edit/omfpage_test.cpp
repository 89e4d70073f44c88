// The OMF page on a test framestore: what a save writes (sample sizes, layouts, line order,
// codes and scaled tables), what a load makes of it (byte-equal frames, field order, placement
// at the crop rectangle), and its refusals.
#include "clip/MoClip.h"
#include "edit/cropbox.h"
#include "edit/omfpage.h"
#include "edit/omfsample.h"
#include "menu/menu.h"
#include "omf/omf.h"
#include "omf/omfjpeg.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class OmfPage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        OMFInit();
    }
    static void TearDownTestSuite() {
        OMFLoadEnd();
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
        OMFOper = OMFJPEGState = 0;
        OMFAVR = OMF_AVR_NONE;
        OMFLoadResizeFilter = 0;
        ReelsClear();
    }
    // The page's save side on a clip, as Save select leaves it, with a crop rectangle.
    void SaveSide(ClipRecord* clip, const std::string& path, OMFRect r) {
        OMFInfo.Clip[0] = clip;
        OMFInfo.Buffer[0] = FrameA;
        OMFInfo.Result = FrameE;
        OMFReset();
        std::snprintf(OMFPathName, sizeof OMFPathName, "%s", path.c_str());
        std::snprintf(OMFClipName, sizeof OMFClipName, "%s", clip->name);
        CropBoxSetPosition(r.x1, r.y1, r.x2, r.y2, 0);
        ModuleFrameNumeric.value = 1;
        ModuleFramesNumeric.value = clip->Frames;
    }
    // The load side with a destination at the end of reel 2 and the file's name entered.
    void LoadSide(const std::string& path) {
        DestinationReel = 2;
        DestinationClip = -1;
        OMFInfo.Clip[0] = nullptr;
        OMFInfo.Result = FrameB;
        OMFReset();
        OMFLoadFileNameEntered(path.c_str());
        OMFLoadDefaultCrop();
        CropBoxReset(0);
    }
    static int Raised(void (*f)()) {
        try {
            f();
        } catch (const ErrorJump& j) {
            return j.number;
        }
        return -1;
    }
    static std::vector<uint8_t> Frame(const ClipRecord* c, int i) {
        return ClipStoreForTest::Read(c, i);
    }
    testsupport::TempDir dir;
    static ClipStoreForTest* store_;
};
ClipStoreForTest* OmfPage::store_ = nullptr;

struct Opened {
    omfHdl_t f = nullptr;
    OMFMediaDescriptor d;
    char name[OMF_NAME_SIZE] = "";
    explicit Opened(const std::string& path, int media = 1) {
        f = omfOpenFile(path.c_str());
        d.name = name;
        if (f) omfGetNthMediaDesc(f, media, nullptr, &d, nullptr);
    }
    ~Opened() {
        if (f) omfCloseFile(f);
    }
    std::vector<uint8_t> Sample(int n) {
        std::vector<uint8_t> b(size_t(d.width) * size_t(d.height) * 3 * (d.layout == 3 ? 2 : 1));
        long got = 0;
        omfSetFrameNumber(f, n);
        omfReadSamples(f, 1, b.data(), long(b.size()), &got);
        return b;
    }
};

TEST_F(OmfPage, ACropAtItsOwnSizeSavesItsLinesLastFirstAndLoadsBackByteEqual) {
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 3, 5);
    std::snprintf(clip->name, sizeof clip->name, "shot");
    const std::string path = dir / "a.omf";
    const OMFRect r{30, 20, 129, 69}; // 100 x 50
    SaveSide(clip, path, r);
    OMFSave();
    Opened o(path);
    ASSERT_TRUE(o.f != nullptr);
    EXPECT_EQ(o.d.layout, 1);
    EXPECT_EQ(o.d.width, 100);
    EXPECT_EQ(o.d.height, 50);
    EXPECT_EQ(o.d.compression, 0);
    EXPECT_STREQ(o.name, "shot");
    ASSERT_EQ(omfGetNumSamples(o.f), 3);
    const std::vector<uint8_t> src = Frame(clip, 1);
    const std::vector<uint8_t> s = o.Sample(2);
    ASSERT_EQ(s.size(), 15000u);
    for (int k = 0; k < 50; ++k) // sample line k is image line 69 - k
        EXPECT_EQ(
            0, std::memcmp(&s[size_t(k) * 300], &src[(size_t(69 - k) * FrameWidth + 30) * 3], 300))
            << "line " << k;

    LoadSide(path);
    int w, h;
    OMFLoadSampleSize(&w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    int x1, y1, x2, y2;
    CropBoxGetPosition(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, (FrameWidth - 100) / 2);
    EXPECT_EQ(y2 - y1 + 1, 50);
    CropBoxSetPosition(30, 20, 129, 69, 0); // back where it came from
    ModuleFrameNumeric.value = 1;
    ModuleFramesNumeric.value = 3;
    OMFLoad();
    ASSERT_EQ(Clip[2].size(), 1u);
    const ClipRecord* made = Clip[2][0];
    ASSERT_EQ(made->Frames, 3);
    // The clip saved is still on the reels under the file's clip name: the new one is numbered.
    EXPECT_STREQ(made->name, "shot2");
    EXPECT_STREQ(clip->name, "shot");
    // The clip object, which the saved desktop keeps, carries the name across a restart.
    ASSERT_NE(made->SoftClip, nullptr);
    EXPECT_STREQ(made->SoftClip->getName(), "shot2");
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> a = Frame(clip, i), b = Frame(made, i);
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; x += 37) {
                const size_t p = (size_t(y) * FrameWidth + size_t(x)) * 3;
                const bool inside = x >= 30 && x <= 129 && y >= 20 && y <= 69;
                ASSERT_EQ(b[p], inside ? a[p] : 0) << i << " " << x << "," << y;
            }
    }
}

TEST_F(OmfPage, AFixedResolutionRowSavesTwoJpegFieldsWithItsCodeAndScaledTables) {
    // Lines alternately black and white: the fields must come back in their order.
    ClipRecord* clip = ReelAllocateClip(1, 0, -1);
    std::vector<uint8_t> pixels(FrameBufferSize);
    for (int y = 0; y < FrameHeight; ++y)
        std::memset(&pixels[size_t(y) * FrameWidth * 3], y % 2 ? 255 : 0, size_t(FrameWidth) * 3);
    const int slot = allocFreeFrame();
    WriteFrame(slot, pixels.data());
    ClipAllocateFrames(clip, 1);
    ClipFramePtr->No = slot;
    OMFAVR = 3;
    OMFSaveDefaultCrop();
    CropBoxReset(0);
    int x1, y1, x2, y2;
    CropBoxGetPosition(&x1, &y1, &x2, &y2);
    const std::string path = dir / "avr.omf";
    SaveSide(clip, path, {x1, y1, x2, y2});
    OMFSave();
    Opened o(path);
    ASSERT_TRUE(o.f != nullptr);
    EXPECT_EQ(o.d.layout, 3);
    EXPECT_EQ(o.d.width, 640);
    EXPECT_EQ(o.d.height, 248);
    EXPECT_EQ(o.d.compression, 1);
    EXPECT_EQ(o.d.avrCode, 15);
    EXPECT_EQ(o.Sample(1).size(), 952320u);
    // Each field's stream carries the standard tables scaled by 40: (q * 40 + 24) / 50.
    const std::string bytes = testsupport::ReadFile(path);
    uint64_t off;
    uint32_t size;
    ASSERT_TRUE(omfGetSampleStream(o.f, 1, 1, &off, &size));
    const std::string stream = bytes.substr(size_t(off), size);
    const OmfJpegTables& k = OmfJpegStandardTables();
    size_t at = stream.find("\xFF\xDB");
    ASSERT_NE(at, std::string::npos);
    for (int c = 0; c < 2; ++c) {
        at = stream.find(std::string("\xFF\xDB", 2), at);
        ASSERT_NE(at, std::string::npos);
        const size_t table = at + 5;
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(uint8_t(stream[table + size_t(i)]), (k.quant[c][i] * 40 + 24) / 50)
                << c << " " << i;
        at = table;
    }
    EXPECT_EQ(uint8_t(stream[stream.find(std::string("\xFF\xDB", 2)) + 5]), 13);

    LoadSide(path);
    int w, h;
    OMFLoadSampleSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    CropBoxGetPosition(&x1, &y1, &x2, &y2);
    ModuleFrameNumeric.value = ModuleFramesNumeric.value = 1;
    OMFLoad();
    ASSERT_EQ(Clip[2].size(), 1u);
    const std::vector<uint8_t> b = Frame(Clip[2][0], 0);
    for (int y = y1; y <= y2; y += 7) {
        const int v = b[(size_t(y) * FrameWidth + size_t(x1) + 100) * 3];
        // The save's filtered resize (kind 4, even at 640 x 480) softens the stripes a little; a
        // swap of the fields would turn them over.
        EXPECT_NEAR(v, y % 2 ? 255 : 0, 40) << "line " << y;
    }
}

TEST_F(OmfPage, AOneFieldFileShowsEachLineTwiceAndTheDefaultCropsFollowTheFrame) {
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 1, 2);
    OMFAVR = 0;
    const std::string path = dir / "one.omf";
    SaveSide(clip, path, {40, 48, 679, 527});
    OMFSave();
    LoadSide(path);
    int w, h;
    OMFLoadSampleSize(&w, &h);
    EXPECT_EQ(h, 480);
    CropBoxSetPosition(0, 0, 639, 479, 0);
    ModuleFrameNumeric.value = ModuleFramesNumeric.value = 1;
    OMFLoad();
    const std::vector<uint8_t> b = Frame(Clip[2][0], 0);
    for (int y = 0; y < 480; y += 2)
        ASSERT_EQ(0, std::memcmp(&b[size_t(y) * FrameWidth * 3], &b[size_t(y + 1) * FrameWidth * 3],
                                 640 * 3))
            << "lines " << y << " and " << y + 1;

    const int16_t w0 = FrameWidth, h0 = FrameHeight;
    FrameWidth = 720, FrameHeight = 486;
    OMFAVR = 3;
    OMFSaveDefaultCrop();
    CropBoxReset(0);
    int x1, y1, x2, y2;
    CropBoxGetPosition(&x1, &y1, &x2, &y2);
    FrameWidth = w0, FrameHeight = h0;
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{40, 3, 679, 482}));
}

TEST_F(OmfPage, AnAddAsksNothingAndAnEmptyRangeLeavesAnEmptyMedia) {
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 2, 9);
    const std::string path = dir / "add.omf";
    SaveSide(clip, path, {-10, -10, 89, 39}); // reaching beyond the frame
    OMFSave();
    LibraryHooks.confirm = nullptr; // nobody could confirm: an overwrite would be refused
    OMFOper = 1;
    SaveSide(clip, path, {0, 0, 9, 9});
    ModuleFrameNumeric.value = 2;
    ModuleFramesNumeric.value = 1; // first beyond last
    OMFSave();
    Opened first(path, 1);
    ASSERT_TRUE(first.f != nullptr);
    ASSERT_EQ(omfGetNumMediaObjects(first.f), 2);
    const std::vector<uint8_t> s = first.Sample(1);
    const std::vector<uint8_t> src = Frame(clip, 0);
    // Sample line 49 is frame line -10: black; line 0 is frame line 39, black for x < 0.
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + 49 * 300, s.end()), std::vector<uint8_t>(300, 0));
    EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 30), std::vector<uint8_t>(30, 0));
    EXPECT_EQ(0, std::memcmp(&s[30], &src[size_t(39) * FrameWidth * 3], 270));
    Opened second(path, 2);
    EXPECT_EQ(omfGetNumSamples(second.f), 0);
}

TEST_F(OmfPage, BadNamesMissingFilesAndFilesWithoutVideoAreRefused) {
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 1, 1);
    static std::string missing, audio;
    missing = dir / "missing.omf";
    audio = dir / "audio.omf";
    {
        omfHdl_t f = omfCreateFile(audio.c_str());
        OMFMediaDescriptor d;
        d.layout = 1;
        d.rate = 48000;
        d.bitsPerPixel = 16;
        omfSetMediaDesc(nullptr, f, OMF_KIND_AUDIO, &d, nullptr);
        uint8_t s[4] = {};
        omfWriteSamples(f, 1, s, 4);
        omfCloseFile(f);
    }
    SaveSide(clip, "", {0, 0, 9, 9});
    EXPECT_EQ(Raised(OMFSave), 686);
    SaveSide(clip, (dir / "50%.omf").string(), {0, 0, 9, 9});
    EXPECT_EQ(Raised(OMFSave), 681);
    EXPECT_EQ(Raised([] { OMFLoadFileNameEntered(missing.c_str()); }), 680);
    EXPECT_NE(std::string(ErrorLastText()).find("No such file"), std::string::npos)
        << ErrorLastText();
    EXPECT_EQ(Raised([] { OMFLoadFileNameEntered(audio.c_str()); }), 685);
    EXPECT_EQ(OMFLoadSamples(), 0);
    EXPECT_EQ(Raised(OMFLoad), 686);
}

TEST_F(OmfPage, SamplesOverTheLargestSizeAreRefusedWithThePath) {
    struct Case {
        int width, height, result;
    } cases[] = {{2049, 8, 683}, {8, 2049, 683}, {2048, 8, -1}};
    static std::string path;
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        path = dir / ("wide" + std::to_string(c.width) + ".omf");
        omfHdl_t f = omfCreateFile(path.c_str());
        ASSERT_TRUE(f != nullptr);
        OMFMediaDescriptor d;
        d.kind = 1, d.layout = OMF_LAYOUT_FRAME, d.width = short(c.width);
        d.height = short(c.height), d.rate = 25, d.bitsPerPixel = 24;
        char name[] = "wide";
        d.name = name;
        ASSERT_EQ(omfSetMediaDesc(nullptr, f, OMF_KIND_VIDEO, &d, nullptr), 0);
        const std::vector<uint8_t> sample(size_t(c.width) * size_t(c.height) * 3, 90);
        ASSERT_EQ(omfWriteSamples(f, 1, sample.data(), long(sample.size())), 0);
        ASSERT_EQ(omfCloseFile(f), 0);
        EXPECT_EQ(Raised([] { OMFLoadFileNameEntered(path.c_str()); }), c.result);
        if (c.result > 0) {
            EXPECT_NE(std::string(ErrorLastText()).find(path), std::string::npos)
                << ErrorLastText();
        }
    }
}

// A JPEG file whose third sample is damaged after the first two loaded: the load stops with
// 680 and the file closed, the new clip keeps the two frames; a range that starts at the damaged
// sample leaves no clip.
TEST_F(OmfPage, ADamagedSampleEndsALoadKeepingTheFramesLoaded) {
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 3, 7);
    std::snprintf(clip->name, sizeof clip->name, "shot");
    const std::string path = dir / "damaged.omf";
    const OMFRect r{0, 0, 159, 119};
    OMFJPEGState = 1;
    SaveSide(clip, path, r);
    OMFSave();
    auto load = [&](int first, int last) {
        LoadSide(path);
        CropBoxSetPosition(r.x1, r.y1, r.x2, r.y2, 0);
        ModuleFrameNumeric.value = first;
        ModuleFramesNumeric.value = last;
        return Raised(OMFLoad);
    };
    ASSERT_EQ(load(1, 3), -1);
    ASSERT_EQ(Clip[2].size(), 1u);
    {
        Opened o(path);
        uint64_t offset = 0;
        uint32_t size = 0;
        ASSERT_NE(omfGetSampleStream(o.f, 3, 0, &offset, &size), 0);
        std::string bytes = testsupport::ReadFile(path);
        std::memset(&bytes[offset], 0, 16); // no start of image any more
        testsupport::WriteFile(path, bytes);
    }
    EXPECT_EQ(load(1, 3), 680);
    ASSERT_EQ(Clip[2].size(), 2u);
    const ClipRecord* whole = Clip[2][0];
    const ClipRecord* cut = Clip[2][1]->Frames == 2 ? Clip[2][1] : Clip[2][0];
    if (cut == whole) whole = Clip[2][1];
    ASSERT_EQ(cut->Frames, 2);
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> a = Frame(cut, i), b = Frame(whole, i);
        a.resize(FrameByteSize), b.resize(FrameByteSize);
        EXPECT_TRUE(a == b) << "frame " << i;
    }
    EXPECT_EQ(Raised(OMFLoad), 686) << "the file is closed";
    EXPECT_EQ(load(3, 3), 680);
    EXPECT_EQ(Clip[2].size(), 2u);
    OMFJPEGState = 0;
}

TEST(OmfSample, TablesScaleAsThePageRoundsAndFiltersMapToKinds) {
    const OmfJpegTables& k = OmfJpegStandardTables();
    uint8_t out[64];
    OMFScaleQuant(k.quant[0], 50, out);
    EXPECT_EQ(0, std::memcmp(out, k.quant[0], 64));
    OMFScaleQuant(k.quant[0], 40, out);
    EXPECT_EQ(out[0], 13);
    const struct {
        int q, f, want;
    } cases[] = {{16, 40, 13}, {13, 2, 1}, {1, 25, 0}, {1, 38, 1}, {99, 27, 53}};
    for (const auto& c : cases) {
        uint8_t in[64] = {};
        in[0] = uint8_t(c.q);
        OMFScaleQuant(in, c.f, out);
        EXPECT_EQ(out[0], c.want) << c.q << " x " << c.f;
    }
    EXPECT_EQ(OMFFilterKind(0), 4);
    EXPECT_EQ(OMFFilterKind(1), 2);
    EXPECT_EQ(OMFFilterKind(2), 0);
}

} // namespace

namespace {

// The page's pictures are 3 bytes a pixel; the framestore's frames are of the partition's depth.
// Every 8-bit level goes into a frame of each depth and comes back unchanged; a 12-bit frame
// holds it as its 12-bit level x 16 (what the importer writes, level x 4095 / 255), and a frame
// whose words are read back as 8-bit levels rounds them to the nearest.
TEST(OmfFramePixels, EightBitPicturesGoThroughFramesOfEveryDepth) {
    std::vector<uint8_t> picture(256 * 3);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t((i / 3 + 85 * (i % 3)) % 256);
    struct Case {
        int code, bytes;
    } cases[] = {{130, 3}, {131, 4}, {132, 8}, {133, 6}, {134, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<uint8_t> frame(256 * size_t(c.bytes), 0xAB), back(picture.size());
        OmfPixelsFrom8(picture.data(), frame.data(), 256, c.code);
        OmfPixelsTo8(frame.data(), back.data(), 256, c.code);
        EXPECT_EQ(back, picture);
        if (c.bytes < 6) continue;
        // Pixel 200's first sample: level 200 as 12-bit words.
        uint16_t word;
        std::memcpy(&word, frame.data() + 200 * size_t(c.bytes), 2);
        EXPECT_EQ(word, uint16_t(((200 * 4095 + 127) / 255) << 4));
    }
    // A 12-bit word half a level off an 8-bit one reads as the nearer.
    const uint16_t words[3] = {uint16_t(8 << 4), uint16_t(7 << 4), uint16_t(4095 << 4)};
    uint8_t levels[3];
    OmfPixelsTo8(words, levels, 1, 134);
    EXPECT_EQ(levels[0], 0) << "12-bit level 8 is 0.498 of an 8-bit level";
    EXPECT_EQ(levels[1], 0);
    EXPECT_EQ(levels[2], 255);
}

} // namespace
