// The brush editor's image operations and brushes: the Gaussian and profile brushes from the
// curve, the pressure-map mode, invert and blur, the edit area's limits, a new brush, and the
// editor's files with the overwrite confirmation and a bad curve file.
#include "paint/paintgltest.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/testhome.h"
#include "channel/channel.h"
#include "paint/paintbrush.h"
#include "paint/paintbrushe.h"
#include "paint/paintbrushtest.h"

#include <cstring>
#include <filesystem>

namespace {

using namespace painttest;

// Runs the editor's calls against pixels whose values can be worked out beforehand, for the TEST_P
// cases at both 8 and 12 bits. A test takes an edit area with BrushEditSetArea, which also fixes
// the size that the helpers index by, puts pixels there with Fill or BrushEditMakeBrushKeys, and
// reads them back with Level or Image. The editor keeps its state in globals, so SetUp puts the
// curve, mode and keyboard word at known values and TearDown resets the mode, hooks and depth for
// the tests that follow.
class BrushEditor : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ClrSetDepth(GetParam(), 0);
        ErrorInit();
        MessageInit();
        BrushEditChannelInit();
        BrushEditChannelSetDefault();
        BrushEditType = 0;
        // The lambda captures nothing, so it converts to the plain function pointer the hook
        // needs; it can still read keys because that member is static.
        BrushEditKeyStatus = [] { return keys; };
        keys = 0;
        // Read after ClrSetDepth, since the limit follows the depth; the helpers use it to tell
        // one-byte samples from two-byte ones.
        lim = ClrGetLmt();
    }
    void TearDown() override {
        // Null makes the editor read the real keyboard word again.
        BrushEditKeyStatus = nullptr;
        BrushEditType = 0;
        BrushEditIOType = 2;
        LibraryHooks.confirm = nullptr;
        ClrSetDepth(8, 0);
    }
    // Level (program scale) of red at (x, y), and a raw sample.
    int Level(int x, int y, int c = 0) const {
        // Rows follow each other without padding, four samples to a pixel: in a 20 wide image the
        // green of (3, 2) is sample (2 * 20 + 3) * 4 + 1 = 173.
        const size_t i = (size_t(y) * BrushEditWidth() + x) * 4 + c;
        if (lim == 255) return static_cast<const uint8_t*>(BrushEditImagePixels())[i];
        return static_cast<const uint16_t*>(BrushEditImagePixels())[i] >> 4;
    }
    std::vector<uint8_t> Image() const {
        const auto* p = static_cast<const uint8_t*>(BrushEditImagePixels());
        // A copy, so that an image taken before an operation can be compared with the one after
        // it. A 20 x 20 image is 1600 bytes at 8 bits and 3200 at 12.
        return {p, p + size_t(BrushEditWidth()) * BrushEditHeight() * 4 * (lim == 255 ? 1 : 2)};
    }
    void Fill(int r, int g, int b, int a) {
        for (int y = 0; y < BrushEditHeight(); y++)
            for (int x = 0; x < BrushEditWidth(); x++) {
                const size_t i = (size_t(y) * BrushEditWidth() + x) * 4;
                const int v[4] = {r, g, b, a};
                for (int c = 0; c < 4; c++) {
                    if (lim == 255)
                        static_cast<uint8_t*>(BrushEditImagePixels())[i + c] = uint8_t(v[c]);
                    else
                        static_cast<uint16_t*>(BrushEditImagePixels())[i + c] = uint16_t(v[c] << 4);
                }
            }
    }
    TestHome home;
    int lim = 255;
    static inline int keys = 0;
};

// The value rises with the distance, which therefore counts inward from the rim. The peak is not
// reached at exactly half the width: for 200, distance 100 still gives 254 and 101 gives 255.
TEST(BrushEditGaussian, ProfileValues) {
    struct Case {
        int d;
        float w;
        int peak, want;
    } const cases[] = {{100, 200.0f, 255, 254},
                       {101, 200.0f, 255, 255},
                       {0, 200.0f, 255, 1},
                       {0, 31.0f, 4095, 9},
                       {16, 31.0f, 4095, 4095}};
    for (const Case& c : cases)
        EXPECT_EQ(BrushEditGaussianProfile(c.d, c.w, c.peak), c.want) << c.d << " " << c.w;
}

TEST_P(BrushEditor, GaussianAndProfileBrushesFromTheCurve) {
    for (int w : {31, 64}) {
        SCOPED_TRACE(w);
        // Both ends are inclusive, so the area is w wide and 40 high. The odd and the even width
        // place the centre column differently, at 15 for 31 and at 32 for 64.
        ASSERT_EQ(BrushEditSetArea(100, 100 + w - 1, 10, 10 + 39), 1);
        Fill(7, 7, 7, 3);
        BrushEditMakeBrushKeys(BRUSH_KEY_P);
        EXPECT_EQ(Level(w / 2, 20), lim == 255 ? 254 : 4086) << "the centre";
        EXPECT_EQ(Level(w / 2, 20, 3), 3) << "alpha untouched";
        // The corner lies about 25 pixels from the centre for width 31 and about 38 for width 64,
        // past the half widths of 15.5 and 32. The 7 left there by Fill must have been overwritten
        // with 0.
        EXPECT_EQ(Level(0, 0), 0) << "beyond half the width";

        BrushEditMakeBrushKeys(0);
        // A lower bound rather than an exact value: above 229 at 8 bits and above 3685 at 12.
        EXPECT_GT(Level(w / 2, 20), lim * 9 / 10) << "full at the centre";
        EXPECT_EQ(Level(0, 0), 0) << "a corner";
        EXPECT_EQ(Level(w - 1, 39), 0);
        EXPECT_EQ(Level(0, 20), 0) << "at half the width";
        // With 40 rows the mirror of row y is 39 - y, hence 5 and 34.
        EXPECT_EQ(Level(w / 2, 5), Level(w / 2, 34)) << "rows mirrored";
    }
}

TEST_P(BrushEditor, PressureModeChangesTheMapNotTheImage) {
    ASSERT_EQ(BrushEditSetArea(0, 19, 0, 19), 1);
    Fill(50, 50, 50, 50);
    const auto before = Image();
    // Cleared first, so that the opacities checked below can only come from the call. The opacity
    // is the top byte of an entry, and the index is the pressure in percent.
    std::memset(BrushPressureMap, 0, sizeof BrushPressureMap);
    BrushEditType = 1;
    BrushEditMakeBrushKeys(0);
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(BrushPressureMap[0] >> 24, 0u);
    EXPECT_EQ(BrushPressureMap[100] >> 24, 255u);
    EXPECT_GT(BrushPressureMap[50] >> 24, 100u);
    BrushEditMakeBrushKeys(BRUSH_KEY_P);
    EXPECT_NE(Image(), before) << "P still draws the Gaussian";
}

TEST_P(BrushEditor, InvertTwiceAndBlurOfAUniformImage) {
    ASSERT_EQ(BrushEditSetArea(0, 16, 0, 8), 1);
    // A gradient that differs by pixel and channel, so that swapped or skipped samples show up. At
    // 8 bits the last pixel's alpha wraps, 16 * 13 + 8 * 7 + 3 = 267 becoming 11, which does no
    // harm because the whole image is compared with its own copy.
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 17; x++)
            for (int c = 0; c < 4; c++) {
                const size_t i = (size_t(y) * 17 + x) * 4 + c;
                if (lim == 255)
                    static_cast<uint8_t*>(BrushEditImagePixels())[i] = uint8_t(x * 13 + y * 7 + c);
                else
                    static_cast<uint16_t*>(BrushEditImagePixels())[i] =
                        uint16_t((x * 211 + y * 7 + c) << 4);
            }
    const auto before = Image();
    BrushEditInvert();
    EXPECT_NE(Image(), before);
    // At (3, 3) the alpha written was 63 at 8 bits and 657 at 12, both below the limit, so no wrap
    // enters into this check.
    EXPECT_EQ(Level(3, 3, 3), (lim == 255 ? 3 * 13 + 3 * 7 : 3 * 211 + 3 * 7) + 3) << "alpha kept";
    BrushEditInvert();
    EXPECT_EQ(Image(), before);

    Fill(120, 33, 250, 77);
    BrushEditBlur();
    // Two opposite corners, two edges and the middle. A uniform colour must come through unchanged
    // at the borders as well, which fails if neighbours outside the image are counted as black.
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{16, 8}, std::pair{0, 4}, std::pair{8, 0}, std::pair{8, 4}}) {
        EXPECT_EQ(Level(x, y, 0), 120) << x << "," << y;
        EXPECT_EQ(Level(x, y, 1), 33);
        EXPECT_EQ(Level(x, y, 2), 250);
        EXPECT_EQ(Level(x, y, 3), 0) << "alpha cleared";
    }
}

TEST_P(BrushEditor, EditAreaWithinThePaletteAndAtLeastThreePixels) {
    ASSERT_EQ(BrushEditSetArea(0, 9, 0, 9), 1);
    struct Case {
        // In order: 2 pixels wide, 2 pixels high, 2048 x 2048 (16 MB at 8 bits against the 2 MB of
        // palette memory), and a right side left of the left one, which makes the width 0.
        int l, r, b, t;
    } const cases[] = {{0, 1, 0, 9}, {0, 9, 5, 6}, {0, 2047, 0, 2047}, {5, 4, 0, 9}};
    for (const Case& c : cases) {
        // Emptied on each pass, or the text of the previous refusal would satisfy the check.
        MessageBuffer[0] = 0;
        EXPECT_EQ(BrushEditSetArea(c.l, c.r, c.b, c.t), 0);
        EXPECT_NE(std::strstr(MessageBuffer, "Refused"), nullptr);
        EXPECT_EQ(BrushEditWidth(), 10) << "the edit area as it was";
    }
}

// The same edit area taken again after the program's depth changed holds a whole image of the
// new depth: every sample written is read back, and none goes past the image (the image kept
// from 8 bits was half the size a 12-bit one needs; an address-checked build sees the writes).
TEST_P(BrushEditor, TheSameAreaAtAnotherDepthHoldsAWholeImage) {
    ClrSetDepth(GetParam() == 8 ? 12 : 8, 0);
    ASSERT_EQ(BrushEditSetArea(0, 9, 0, 9), 1); // another area first: the next one is made anew
    ASSERT_EQ(BrushEditSetArea(0, 19, 0, 19), 1);
    // Back to the depth at which SetUp read lim, so Fill and Level use the right sample size
    // again.
    ClrSetDepth(GetParam(), 0);
    ASSERT_EQ(BrushEditSetArea(0, 19, 0, 19), 1);
    Fill(lim, lim / 2, 3, lim);
    int wrong = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
            wrong += Level(x, y, 0) != lim || Level(x, y, 1) != lim / 2 || Level(x, y, 2) != 3 ||
                     Level(x, y, 3) != lim;
    EXPECT_EQ(wrong, 0);
}

TEST_P(BrushEditor, NewBrushAndItsFiles) {
    Canvas canvas(GetParam() == 8 ? 8 : 16);
    ASSERT_TRUE(canvas.ok);
    ClrSetDepth(GetParam(), 0);
    // Fills slot 0, so the brush made by BrushEditNew has to land in slot 1.
    MakeTableBrush(8, std::vector<int>(64, 255), FullMap());
    ASSERT_EQ(BrushEditSetArea(0, 31, 0, 31), 1);
    BrushEditMakeBrushKeys(BRUSH_KEY_P);
    BrushEditNew();
    ASSERT_EQ(BrushItemCount, 2);
    EXPECT_EQ(PaintBrush, 1);
    const BrushRecord& b = Brushes[1];
    EXPECT_EQ(b.size, 128);
    EXPECT_EQ(b.bitsPerChannel, GetParam());
    EXPECT_EQ(b.noiseSource, PAINT_SOURCE_OFF);
    EXPECT_EQ(b.noiseValue, 100);
    EXPECT_EQ(b.rateValue, 90);
    // At 8 bits the brush and its icon are one and the same block; at 12 the brush has 16-bit
    // pixels of its own beside the 8-bit icon. Code that frees a brush has to tell the two cases
    // apart.
    EXPECT_EQ(b.pixels == BrushItems[1].icon, GetParam() == 8);
    EXPECT_STREQ(BrushItems[1].label, "userbrush");
    EXPECT_GE(BrushItems[1].icon[64 * 128 + 64], 254) << "the Gaussian's centre, resized";
    EXPECT_EQ(BrushItems[1].icon[0], 0);

    testsupport::TempDir dir;
    std::snprintf(PaintBrushDirectory, sizeof PaintBrushDirectory, "%s", dir.path().c_str());
    namespace fs = std::filesystem;
    struct Case {
        int io;
        bool brush, curve;
    } const cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.io);
        // Both files go first, so that whatever exists after the save was written by this pass.
        fs::remove(dir / "mine.brush"), fs::remove(dir / "mine.dve");
        BrushEditIOType = c.io;
        EXPECT_EQ(BrushEditSave("mine"), 1);
        EXPECT_EQ(fs::exists(dir / "mine.brush"), c.brush);
        EXPECT_EQ(fs::exists(dir / "mine.dve"), c.curve);
    }
    // An existing file and no confirmation: nothing written, the curve neither.
    BrushEditIOType = 2;
    // The last pass above left mine.brush on disk, so saving under that name needs the
    // confirmation, which the hook below denies.
    const auto brushFile = testsupport::ReadFile(dir / "mine.brush");
    fs::remove(dir / "mine.dve");
    LibraryHooks.confirm = [] { return 0; };
    EXPECT_EQ(BrushEditSave("mine"), 0);
    EXPECT_FALSE(fs::exists(dir / "mine.dve"));
    EXPECT_EQ(testsupport::ReadFile(dir / "mine.brush"), brushFile);

    // The curve back from its file; a bad curve file leaves the curve as it was.
    BrushEditIOType = 1;
    // The hook still answers no, but curve.dve does not exist yet, so nothing has to be confirmed
    // and the save succeeds.
    EXPECT_EQ(BrushEditSave("curve"), 1);
    // Moves the curve well away from the saved one, 0.9 against about 0.5 at the middle, so that
    // the load below has a visible effect.
    ChSetValue(BrushEditChn, 0.9f);
    ChKey(BrushEditChn, 0.5f, 1);
    ASSERT_NEAR(BrushEditCurve(0.5f), 0.9f, 1e-3);
    ASSERT_EQ(BrushEditLoad("curve"), 1);
    EXPECT_NEAR(BrushEditCurve(0.5f), 0.5f, 0.05f) << "the saved two-key curve";
    testsupport::WriteFile(dir / "bad.dve", "not a curve file\n");
    const float mid = BrushEditCurve(0.3f);
    MessageBuffer[0] = 0;
    EXPECT_EQ(BrushEditLoad("bad"), 0);
    EXPECT_FLOAT_EQ(BrushEditCurve(0.3f), mid);
    PaintFreeBrushes();
}

INSTANTIATE_TEST_SUITE_P(Depths, BrushEditor, ::testing::Values(8, 12));

} // namespace
