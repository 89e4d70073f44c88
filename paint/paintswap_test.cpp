// The reserved frames that keep the save picture, the saved mask and the mask between visits of
// the paint page; the recent buffers' reload; the crop reset; the palette's size; and the check
// of a paint geometry file's first line.
#include "paint/paintswap.h"

#include "base/error.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "paint/paintbuf.h"
#include "paint/paintframes.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"
#include "paint/paintview.h"
#include "reels/clipstoretest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

class PaintSwapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store = new ClipStoreForTest(); }
    static void TearDownTestSuite() {
        delete store;
        store = nullptr;
    }
    void SetUp() override {
        PaintInitBufMgt();
        PaintAllocateStartBuffers(PAINT_FRONT_CLIP, FrameWidth, FrameHeight);
    }
    void TearDown() override { PaintReleaseStartBuffers(); }
    // A picture as a frame gives it back: three channels of noise, the fourth 0.
    static void Noise(PaintBuffer* b, unsigned seed) {
        std::mt19937 rng(seed);
        auto* p = static_cast<uint8_t*>(b->Fh.buffer);
        const int bpp = ClrGetBytePerPixel(b->Fh.fmt);
        for (int i = 0; i < FrameWidth * FrameHeight; i++)
            for (int c = 0; c < bpp; c++)
                p[i * bpp + c] = c < 3 * bpp / 4 ? uint8_t(rng()) : 0;
    }
    static std::vector<uint8_t> Pixels(const PaintBuffer* b) {
        auto* p = static_cast<const uint8_t*>(b->Fh.buffer);
        return std::vector<uint8_t>(p, p + size_t(FrameWidth) * FrameHeight *
                                               size_t(ClrGetBytePerPixel(b->Fh.fmt)));
    }
    static inline ClipStoreForTest* store = nullptr;
};

TEST_F(PaintSwapTest, TheSavePictureSwappedOutAndInIsTheSame) {
    ASSERT_EQ(PaintLockBuffer(PaintSavePBuf), 1);
    Noise(PaintSavePBuf, 1);
    const auto picture = Pixels(PaintSavePBuf);
    PaintSaveSwapOut(PaintSavePBuf);
    std::memset(PaintSavePBuf->Fh.buffer, 0x5A, size_t(PaintSavePBuf->Fh.size));
    PaintSaveSwapIn(PaintSavePBuf);
    EXPECT_EQ(Pixels(PaintSavePBuf), picture);
    // The buffer written out keeps its contents (narrowed through a copy, never in place).
    Noise(PaintSavePBuf, 2);
    const auto kept = Pixels(PaintSavePBuf);
    PaintWriteBufferFrame(PAINT_SAVE_FRAME, PaintSavePBuf);
    EXPECT_EQ(Pixels(PaintSavePBuf), kept);
}

TEST_F(PaintSwapTest, SavePictureSavedMaskAndMaskSurviveLeavingThePage) {
    ASSERT_EQ(PaintLockBuffer(PaintSavePBuf), 1);
    ASSERT_EQ(PaintLockBuffer(PaintMaskSavePBuf), 1);
    Noise(PaintSavePBuf, 3);
    Noise(PaintMaskSavePBuf, 4);
    Noise(PaintMaskPBuf, 5);
    const auto save = Pixels(PaintSavePBuf), maskSave = Pixels(PaintMaskSavePBuf);
    // The mask is its red channel: it is kept grey.
    auto mask = Pixels(PaintMaskPBuf);
    const int bpp = ClrGetBytePerPixel(PaintMaskPBuf->Fh.fmt), channel = bpp / 4;
    for (size_t p = 0; p < mask.size(); p += size_t(bpp))
        for (int c = 1; c < 3; c++)
            std::memcpy(&mask[p + size_t(c * channel)], &mask[p], size_t(channel));
    PaintUnlockBuffer(PaintSavePBuf);
    PaintUnlockBuffer(PaintMaskSavePBuf);
    // The page ends: what it keeps goes to the reserved frames, and every buffer is given up.
    PaintSwapOutSaveBuffers();
    PaintWriteMaskToFrameStore(PaintMaskPBuf);
    PaintReleaseStartBuffers();

    PaintInitBufMgt();
    PaintAllocateStartBuffers(PAINT_FRONT_CLIP, FrameWidth, FrameHeight);
    std::memset(PaintMaskPBuf->Fh.buffer, 0, size_t(PaintMaskPBuf->Fh.size));
    PaintReadMaskFromFrameStore(PaintMaskPBuf);
    EXPECT_EQ(Pixels(PaintMaskPBuf), mask);
    // The swap buffers come back swapped out and are rebuilt from their frames on first lock.
    ASSERT_EQ(PaintLockBuffer(PaintSavePBuf), 1);
    EXPECT_EQ(Pixels(PaintSavePBuf), save);
    ASSERT_EQ(PaintLockBuffer(PaintMaskSavePBuf), 1);
    EXPECT_EQ(Pixels(PaintMaskSavePBuf), maskSave);
}

TEST_F(PaintSwapTest, RecentBuffersReloadFromTheirTaggedFrame) {
    ClipRecord* clip = ClipStoreForTest::MakeClip(0, 1, 9);
    PaintBuffer* recent = PaintRecentPBuf[0];
    recent->tag = clip->table[0].No;
    ASSERT_EQ(PaintLockBuffer(recent), 1);
    const auto expected = Pixels(recent);
    std::memset(recent->Fh.buffer, 0x11, size_t(recent->Fh.size));
    PaintRecentSwapIn(recent);
    EXPECT_EQ(Pixels(recent), expected);
    EXPECT_NE(expected[0], 0);
    recent->tag = 0; // no frame yet: black
    PaintRecentSwapIn(recent);
    EXPECT_EQ(static_cast<uint8_t*>(recent->Fh.buffer)[0], 0);
    ReelsClear();
}

TEST_F(PaintSwapTest, CropResetCoversTheFrameAndPaletteSizeFollowsTheDepth) {
    PaintCropLeftNumeric = {40, 0, 10, 1};
    PaintCropTopNumeric = {3, 0, 5, 1};
    PaintCropReset();
    EXPECT_EQ(PaintCropLeftNumeric.value, 0);
    EXPECT_EQ(PaintCropBottomNumeric.value, 0);
    EXPECT_EQ(PaintCropRightNumeric.value, FrameWidth - 1);
    EXPECT_EQ(PaintCropTopNumeric.value, FrameHeight - 1);
    EXPECT_EQ(PaintCropLeftNumeric.maximum, FrameWidth - 1);
    EXPECT_EQ(PaintCropTopNumeric.maximum, FrameHeight - 1);
    EXPECT_EQ(PaintGetPaletteSize(8), 345600);
    EXPECT_EQ(PaintGetPaletteSize(12), 688640);
    EXPECT_EQ(PaintGetPaletteSize(16), 688640);
    EXPECT_EQ(PaintGetPaletteSize(-1), PaintGetPaletteSize(ClrGetBitPerChnl()));
}

TEST_F(PaintSwapTest, FirstLineOfAGeometryFile) {
    struct Case {
        const char* text;
        int raised; // 0: accepted
        int magic;
        float version;
    } cases[] = {
        {"64255 4\nrest", 0, 64255, 4.0f},
        {"64255 4.0001\n", 0, 64255, 4.0001f},
        {"64255 3.2\n", 0, 64255, 3.2f},
        {"64255 4.5\n", 401, 64255, 4.5f},
        {"64255 5\n", 401, 64255, 5.0f},
        {"64254 4\n", 400, 64254, 4.0f},
        {"geometry 4\n", 400, 0, 0.0f}, // unreadable: the wrong magic
        {"64255\n", 400, 64255, 0.0f},  // no version
        {"", 400, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::rewind(f);
        int magic = -1, raised = 0;
        float version = -1;
        try {
            EXPECT_EQ(PaintCheckGeomMagic(f, "shapes.geom", 0, &magic, &version), 1);
        } catch (const ErrorJump& j) {
            raised = j.number;
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(magic, c.magic);
        EXPECT_FLOAT_EQ(version, c.version);
        std::fclose(f);
    }
    // With the flag the file is closed before the raise; the name is in the message.
    FILE* f = std::tmpfile();
    std::fputs("1 1\n", f);
    std::rewind(f);
    int raised = 0;
    try {
        PaintCheckGeomMagic(f, "shapes.geom", 1, nullptr, nullptr);
    } catch (const ErrorJump& j) {
        raised = j.number;
    }
    EXPECT_EQ(raised, 400);
    EXPECT_NE(std::string(ERROR_Buffer).find("shapes.geom"), std::string::npos) << ERROR_Buffer;
}

} // namespace
