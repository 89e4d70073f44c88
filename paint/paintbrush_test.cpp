// Brush files and the brush table: write and read back, the trailer checks, a directory with bad
// and good files, files cut at every length, a brush image written by ImageMagick, the size in
// pixels, the choice with and without Control, and the texture's state.
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "paint/paintbrush.h"

#include "base/error.h"
#include "base/message.h"
#include "base/outsidefiletest.h"
#include "base/testhome.h"
#include "frame/colordepth.h"
#include "paint/paintbrushe.h"
#include "paint/paintdab.h"
#include "paint/paintgltest.h"
#include "paint/paintstate.h"
#include "testsupport/testsupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
void Spill(const fs::path& p, const std::vector<uint8_t>& v) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
}

class BrushFiles : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ClrSetDepth(GetParam(), 0);
        ErrorInit();
        MessageInit();
        PaintSetDefaultSettings();
        PaintFreeBrushes();
        snprintf(PaintBrushDirectory, sizeof PaintBrushDirectory, "%s", dir.path().c_str());
    }
    void TearDown() override {
        PaintFreeBrushes();
        ClrSetDepth(8, 0);
    }
    // A brush in slot 0 with a ramp image, a distinct record, written to name.
    fs::path MakeBrush(const std::string& name, int size, int type = 0) {
        PaintReserveBrushes(1);
        BrushRecord& b = Brushes[0];
        std::memset(&b, 0, sizeof b);
        b.type = type;
        b.size = int16_t(size);
        for (int i = 0; i < BRUSH_PRESSURE_MAP_SIZE; i++)
            b.pressureMap[i] = uint32_t(i * 255 / 100) << 24;
        int32_t* w = &b.sizeSource;
        for (int i = 0; i < 16; i++)
            w[i] = i * 3 + 1;
        b.bitsPerChannel = ClrGetBitPerChnl() == 8 ? 8 : 12;
        b.colourFormat = 1;
        pixels.assign(size_t(size) * size * 2, 0);
        for (int i = 0; i < size * size; i++) {
            const int v = (i * 37) % 256;
            if (b.bitsPerChannel == 8)
                pixels[i] = uint8_t(v);
            else
                reinterpret_cast<uint16_t*>(pixels.data())[i] = uint16_t((v * 16 + 7) << 4);
        }
        b.pixels = pixels.data();
        BrushItemCount = 1;
        const fs::path p = dir / name;
        PaintWriteBrush(p.c_str(), 0);
        b.pixels = nullptr; // the test's memory: not for PaintFreeBrushes
        BrushItemCount = 0;
        written = b;
        return p;
    }
    TestHome home;
    testsupport::TempDir dir;
    std::vector<uint8_t> pixels;
    BrushRecord written{};
};

TEST_P(BrushFiles, WriteThenReadGivesTheSameRecordAndImage) {
    const fs::path p = MakeBrush("a.brush", 23, 1);
    ASSERT_EQ(PaintReserveBrushes(2), 1);
    int bytes = -1;
    ASSERT_EQ(PaintReadBrush(p.c_str(), 1, &bytes), 1) << MessageBuffer;
    const BrushRecord& r = Brushes[1];
    uint8_t a[BRUSH_RECORD_BYTES], b[BRUSH_RECORD_BYTES];
    BrushRecord x = r, y = written;
    x.pixels = y.pixels = nullptr;
    x.bitsPerChannel = y.bitsPerChannel = x.colourFormat = y.colourFormat = 0;
    BrushRecordToBytes(&x, a);
    BrushRecordToBytes(&y, b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_EQ(r.colourFormat, 1);
    EXPECT_EQ(r.bitsPerChannel, GetParam());
    EXPECT_EQ(BrushItems[1].width, 23);
    EXPECT_EQ(BrushItems[1].format, GLenum(GL_LUMINANCE));
    EXPECT_STREQ(BrushItems[1].label, p.c_str());
    const int n = 23 * 23;
    if (GetParam() == 8) {
        EXPECT_EQ(bytes, n);
        EXPECT_EQ(r.pixels, BrushItems[1].icon); // one buffer at 8 bits
        EXPECT_EQ(std::memcmp(r.pixels, pixels.data(), n), 0);
    } else {
        EXPECT_EQ(bytes, n * 3);
        const auto* got = static_cast<const uint16_t*>(r.pixels);
        const auto* want = reinterpret_cast<const uint16_t*>(pixels.data());
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(got[i], want[i] & 0xFFF0) << i;
            ASSERT_EQ(BrushItems[1].icon[i], want[i] >> 8) << i;
        }
    }
    // The stored record is 488 bytes at offset 8 of the trailer, pointer stored as 0.
    const auto file = Slurp(p);
    ASSERT_GE(file.size(), size_t(BRUSH_TRAILER_BYTES));
    const uint8_t* t = file.data() + file.size() - BRUSH_TRAILER_BYTES;
    EXPECT_EQ(t[0] << 8 | t[1], 64251);
    EXPECT_EQ(t[8 + 3], 1); // type, big-endian
    EXPECT_EQ(t[8 + 4] << 8 | t[8 + 5], 23);
    for (int i = 484; i < 488; i++)
        EXPECT_EQ(t[8 + i], 0);
}

TEST_P(BrushFiles, TrailerChecksSkipWithTheirMessages) {
    const fs::path good = MakeBrush("g.brush", 9);
    const auto bytes = Slurp(good);
    const size_t t = bytes.size() - BRUSH_TRAILER_BYTES;
    auto withVersion = [&](float v) {
        auto b = bytes;
        uint32_t u;
        std::memcpy(&u, &v, 4);
        b[t + 4] = uint8_t(u >> 24), b[t + 5] = uint8_t(u >> 16), b[t + 6] = uint8_t(u >> 8),
              b[t + 7] = uint8_t(u);
        return b;
    };
    auto withSize = [&](int s) {
        auto b = bytes;
        b[t + 12] = uint8_t(s >> 8), b[t + 13] = uint8_t(s);
        return b;
    };
    auto badMagic = bytes;
    badMagic[t + 1] ^= 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int ok;
        const char* message; // a part of the message shown
    } cases[] = {
        {"version 4.41", withVersion(4.41f), 1, nullptr},
        {"version 4.42", withVersion(4.42f), 0, "version 4.42"},
        {"magic", badMagic, 0, "Wrong magic 64250"},
        {"size 0", withSize(0), 0, "size 0"},
        {"size 513", withSize(513), 0, "size 513"},
        {"size against image", withSize(10), 0, "is 9 by 9, not 10"},
        {"empty", {}, 0, "short or unreadable"},
    };
    ASSERT_EQ(PaintReserveBrushes(1), 1);
    for (const Case& c : cases) {
        const fs::path p = dir / "case.brush";
        Spill(p, c.file);
        MessageBuffer[0] = 0;
        EXPECT_EQ(PaintReadBrush(p.c_str(), 0, nullptr), c.ok) << c.what;
        if (c.message) {
            EXPECT_NE(std::strstr(MessageBuffer, c.message), nullptr)
                << c.what << ": " << MessageBuffer;
        }
    }
}

TEST_P(BrushFiles, EveryCutOfAFileIsSkippedAndTheSlotKept) {
    const fs::path good = MakeBrush("g.brush", 5);
    const auto bytes = Slurp(good);
    ASSERT_EQ(PaintReserveBrushes(1), 1);
    ASSERT_EQ(PaintReadBrush(good.c_str(), 0, nullptr), 1);
    const void* kept = Brushes[0].pixels;
    const fs::path p = dir / "cut.brush";
    for (size_t n = 0; n < bytes.size(); n++) {
        Spill(p, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        ASSERT_EQ(PaintReadBrush(p.c_str(), 0, nullptr), 0) << n;
        ASSERT_EQ(Brushes[0].pixels, kept) << n;
        ASSERT_EQ(Brushes[0].size, 5) << n;
    }
}

TEST_P(BrushFiles, ADirectoryOfOneBadAndOneGoodFileGivesATableOfOne) {
    MakeBrush("b.brush", 7);
    Spill(dir / "a.brush", std::vector<uint8_t>(600, 0x55)); // sorts first
    Spill(dir / "c.other", std::vector<uint8_t>(10, 0));
    PaintFreeBrushes();
    EXPECT_EQ(Raised([] { InitBrushes(); }), -1);
    ASSERT_EQ(BrushItemCount, 1);
    EXPECT_EQ(Brushes[0].size, 7);
    EXPECT_NE(std::strstr(BrushItems[0].label, "b.brush"), nullptr);
}

// The brush editor's Load names a brush anywhere: a name that is no plain file is refused at once
// with error 365 naming it, and the current brush stays.
TEST_P(BrushFiles, LoadRefusesNamesThatAreNoFilesAtOnceAndKeepsTheBrush) {
    const fs::path good = MakeBrush("g.brush", 9);
    ASSERT_EQ(PaintReserveBrushes(1), 1);
    ASSERT_EQ(PaintReadBrush(good.c_str(), 0, nullptr), 1);
    BrushItemCount = 1;
    PaintBrush = 0;
    const void* kept = Brushes[0].pixels;
    BrushEditIOType = 0; // the brush alone, not its curve
    std::map<std::string, int> raised; // by the kind's name
    OutsideExpectRefused(dir / "outside", "brush", [&](const std::string& path) {
        try {
            BrushEditLoad(path.c_str());
        } catch (const ErrorJump& j) {
            raised[fs::path(path).stem().string()] = j.number;
            throw;
        }
    }, [] { return std::string(MessageBuffer); });
    BrushEditIOType = 2;
    for (const char* kind : {"device", "fifo", "folder", "sparse"})
        EXPECT_EQ(raised[kind], 365) << kind;
    EXPECT_EQ(Brushes[0].pixels, kept);
    EXPECT_EQ(Brushes[0].size, 9);
}

// The brush directory is read whole at the page's start: names there that are no plain files
// are skipped at once, each with the unreadable file's message, and the brushes load.
TEST_P(BrushFiles, TheDirectorysNamesThatAreNoFilesAreSkippedAtOnce) {
    MakeBrush("good.brush", 7);
    OutsideMakeKinds(dir.path(), "brush");
    PaintFreeBrushes();
    static std::vector<std::string> said; // every message shown, in turn
    said.clear();
    const MessageDrawHooks hooks = MessageHooks;
    MessageHooks.draw = [](const MessageArea&, const char* text, int) { said.push_back(text); };
    OutsideGrower grower(dir / "growing.brush");
    const OutsideOutcome out = OutsideRun([] { InitBrushes(); }, "the brush directory");
    MessageHooks = hooks;
    EXPECT_EQ(out.raised, -1) << out.text;
    EXPECT_LT(out.seconds, 1.0);
    ASSERT_EQ(BrushItemCount, 1);
    EXPECT_EQ(Brushes[0].size, 7);
    for (const char* kind : {"device", "fifo", "folder", "sparse"}) {
        const std::string name = (dir / (std::string(kind) + ".brush")).string();
        bool told = false;
        for (const std::string& t : said)
            told = told || (t.find(name) != std::string::npos && t.find("skipped") != std::string::npos);
        EXPECT_TRUE(told) << kind;
    }
}

TEST_P(BrushFiles, AnEmptyOrUselessDirectoryIsError382AndTheProgramGoesOn) {
    EXPECT_EQ(Raised([] { InitBrushes(); }), 382);
    EXPECT_EQ(BrushItemCount, 0);
    Spill(dir / "a.brush", std::vector<uint8_t>(10, 0));
    EXPECT_EQ(Raised([] { InitBrushes(); }), 382);
    EXPECT_EQ(BrushItemCount, 0);
    // Without a brush nothing is drawn and nothing breaks.
    const float c[3] = {1, 1, 1};
    DrawBrush(c, 0, -1, nullptr);
    EXPECT_EQ(PaintSetupBrushTexture(), 0u);
}

TEST_P(BrushFiles, AFailedWriteIsReportedAndLeavesTheOldFile) {
    const fs::path p = MakeBrush("w.brush", 5);
    const auto before = Slurp(p);
    PaintReserveBrushes(1);
    ASSERT_EQ(PaintReadBrush(p.c_str(), 0, nullptr), 1);
    BrushItemCount = 1;
    const fs::path missing = dir / "no" / "such" / "x.brush";
    EXPECT_NE(Raised([&] { PaintWriteBrush(missing.c_str(), 0); }), -1); // a system error
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(Slurp(p), before);
}

TEST_P(BrushFiles, ABrushImageFromImageMagickWithOurTrailerLoads) {
    if (!fs::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not installed";
    const fs::path ours = MakeBrush("ours.brush", 16);
    const auto trailer = [&] {
        auto b = Slurp(ours);
        return std::vector<uint8_t>(b.end() - BRUSH_TRAILER_BYTES, b.end());
    }();
    const fs::path img = dir / "im.sgi";
    const std::string cmd = "/usr/bin/convert -size 16x16 gradient:black-white -depth 16 "
                            "-type TrueColor -compress None 'sgi:" +
                            img.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto file = Slurp(img);
    file.insert(file.end(), trailer.begin(), trailer.end());
    const fs::path p = dir / "im.brush";
    Spill(p, file);
    PaintReserveBrushes(1);
    ASSERT_EQ(PaintReadBrush(p.c_str(), 0, nullptr), 1) << MessageBuffer;
    // A vertical ramp: one row is black, the opposite row white.
    const unsigned char* icon = BrushItems[0].icon;
    const int first = icon[0], last = icon[15 * 16];
    EXPECT_EQ(std::min(first, last), 0);
    EXPECT_EQ(std::max(first, last), 255);
}

TEST_P(BrushFiles, TheShippedBrushesLoadAndTheFirstBecomesCurrentWithItsSettings) {
    const std::string shipped = (testsupport::HomeSourceDir() / "brush").string();
    snprintf(PaintBrushDirectory, sizeof PaintBrushDirectory, "%s", shipped.c_str());
    ASSERT_EQ(Raised([] { InitBrushes(); }), -1);
    ASSERT_EQ(BrushItemCount, 4);
    const int sizes[] = {32, 64, 64, 16};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Brushes[i].size, sizes[i]);
    // The hard round brush: full in the middle, empty in the corner.
    EXPECT_EQ(BrushItems[0].icon[16 * 32 + 16], 255);
    EXPECT_EQ(BrushItems[0].icon[0], 0);
    PaintBrushKeyStatus = [] { return 0; };
    PaintBrush = 0;
    InitBrush();
    EXPECT_EQ(BrushSizeNumeric.value, 20); // the brush's own settings on the first choice
    // Another brush without Control: the settings stay, image and map change.
    BrushSizeNumeric.value = 33;
    PaintBrush = 3;
    InitBrush();
    EXPECT_EQ(BrushSizeNumeric.value, 33);
    EXPECT_NE(std::strstr(PaintBrushName, "04square"), nullptr);
    // With Control: the settings go with the brush left and come from the brush taken.
    PaintBrushKeyStatus = [] { return 1; };
    PaintBrush = 1;
    InitBrush();
    EXPECT_EQ(BrushSizeNumeric.value, 40);
    EXPECT_EQ(Brushes[3].sizeValue, 33);
    PaintBrushKeyStatus = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Depths, BrushFiles, testing::Values(8, 12));

TEST(BrushSize, PixelsForASizeValue) {
    PaintSetDefaultSettings();
    const int cases[][2] = {{0, 0}, {-1, 0}, {1, 2}, {100, 101}, {511, 512}, {512, 512}};
    for (const auto& c : cases)
        EXPECT_EQ(PaintGetBrushSizeInPixels(c[0]), c[1]) << c[0];
}

} // namespace
