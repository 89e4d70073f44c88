// Colour correction of paint buffers and pastes, headless: which buffers each call corrects,
// "Linear" making no call, refused work buffers and unreadable setups leaving name and pixels,
// a paste corrected once for two drawings with its own alpha, the resets and the keyer hook.
#include "strokes/paintcorrect.h"

#include "base/library.h"
#include "base/message.h"
#include "base/testhome.h"
#include "colour/colourindirect.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipinit.h"
#include "paint/paintbuf.h"
#include "paint/paintbuftest.h"
#include "paint/paintframes.h"
#include "paint/paintstate.h"
#include "strokes/paste.h"
#include "strokes/strokedraw.h"
#include "strokes/strokekeyer.h"

#include "channel/channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int W = 16, H = 8;

class PaintCorrectTest : public ::testing::Test {
protected:
    TestHome home;
    testsupport::TempDir dir;
    int16_t savedW = FrameWidth, savedH = FrameHeight, savedIpW = IP_FrameWidth,
            savedIpH = IP_FrameHeight;
    int32_t savedPixels = IP_FramePixelSize;
    std::unique_ptr<SmallPaintPool> pool;
    PaintBuffer** const buffers[6] = {&PaintDestinationPBuf, &PaintFrontPBuf, &PaintBackPBuf,
                                      &PaintMaskPBuf,        &PaintSavePBuf,  &PaintMaskSavePBuf};

    void SetUp() override {
        ClrSetDepth(8, 0);
        MessageInit();
        FrameWidth = IP_FrameWidth = W, FrameHeight = IP_FrameHeight = H;
        IP_FramePixelSize = W * H;
        pool = std::make_unique<SmallPaintPool>(size_t(W) * H * 4, 12);
        PaintRegisterBufType(PAINT_BUF_FRAME, W, H, 8, CLR_FMT_RGBA);
        PaintAllocateBuffers(PAINT_BUF_FRAME, 12);
        for (int i = 0; i < 6; i++) {
            *buffers[i] = PaintGetLockedBuffer(PAINT_BUF_FRAME);
            ASSERT_NE(*buffers[i], nullptr);
        }
        PaintUndoPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        PaintUndoMaskPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        ASSERT_NE(PaintUndoMaskPBuf, nullptr);
        for (int i = 0; i < 6; i++)
            Fill(*buffers[i], i);
        std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", dir.path().c_str());
        PaintMenu = PAINT_MENU_RASTER;
        PaintFrameNumeric.value = 1;
        // The setup of the colour tests: a negative.
        CorrRecord* negative = CorrAllocate("neg");
        negative->plain.negative = 1;
        ASSERT_EQ(ColourIndirectSaveSetup((dir.path() / "neg.correct").c_str(), negative), 1);
        CorrDispose(&negative);
        PaintCorrectResetAll();
    }
    void TearDown() override {
        PaintCorrectResetAll();
        for (PaintBuffer** b : buffers)
            *b = nullptr;
        PaintUndoPBuf = PaintUndoMaskPBuf = nullptr;
        pool.reset();
        p_deleteAllPaste();
        ColourDirectory[0] = 0;
        FrameWidth = savedW, FrameHeight = savedH;
        IP_FrameWidth = savedIpW, IP_FrameHeight = savedIpH, IP_FramePixelSize = savedPixels;
        PaintClipSelect = 0;
    }

    static uint8_t Level(int i, int c, int seed) {
        return uint8_t((i * 7 + c * 50 + seed * 29) & 0xff);
    }
    static void Fill(PaintBuffer* b, int seed) {
        auto* p = static_cast<uint8_t*>(b->Fh.buffer);
        for (int i = 0; i < W * H; i++)
            for (int c = 0; c < 4; c++)
                p[4 * i + c] = Level(i, c, seed);
    }
    static std::vector<uint8_t> Pixels(PaintBuffer* b) {
        auto* p = static_cast<uint8_t*>(b->Fh.buffer);
        return {p, p + W * H * 4};
    }
    // The buffer as the negative setup leaves it: colours inverted, alpha kept.
    static bool Negated(PaintBuffer* b, int seed) {
        auto* p = static_cast<uint8_t*>(b->Fh.buffer);
        for (int i = 0; i < W * H; i++)
            for (int c = 0; c < 4; c++)
                if (p[4 * i + c] != (c == 3 ? Level(i, c, seed) : 255 - Level(i, c, seed)))
                    return false;
        return true;
    }
    static bool Untouched(PaintBuffer* b, int seed) {
        auto* p = static_cast<uint8_t*>(b->Fh.buffer);
        for (int i = 0; i < W * H; i++)
            for (int c = 0; c < 4; c++)
                if (p[4 * i + c] != Level(i, c, seed)) return false;
        return true;
    }
    // Every buffer target named "neg" with its setup read.
    static void NameAll() {
        for (int code = 0; code < PAINT_CORRECT_TARGETS; code++) {
            CorrRecord** setup = PaintCorrectSetup(code);
            ASSERT_NE(*setup, nullptr);
            ASSERT_EQ(ColourIndirectLoadSetup(
                          (std::string(ColourDirectory) + "/neg.correct").c_str(), *setup),
                      1);
            std::snprintf(PaintCorrectName(code), PAINT_NAME_SIZE, "%s", "neg");
        }
    }
};

} // namespace

TEST_F(PaintCorrectTest, LinearEverywhereChangesNothingAndBorrowsNothing) {
    for (int select : {0, 3}) {
        PaintClipSelect = select;
        const int locked = PaintGetNumBufsLocked(PAINT_BUF_FRAME);
        EXPECT_EQ(PaintCorrectBuffers(0, 0, 0), 1);
        for (int code = 0; code < 6; code++)
            EXPECT_EQ(PaintCorrectBuffers(0, 1, code), 1);
        EXPECT_EQ(PaintGetNumBufsLocked(PAINT_BUF_FRAME), locked);
        for (int i = 0; i < 6; i++)
            EXPECT_TRUE(Untouched(*buffers[i], i)) << i;
    }
}

TEST_F(PaintCorrectTest, EachCallCorrectsTheTargetsItSelects) {
    NameAll();
    struct Case {
        int clipSelect, single, code;
        unsigned corrected; // bit per target code
    } cases[] = {
        {0, 0, 0, 1u << 1},                     // front only
        {3, 0, 0, 1u << 1 | 1u << 2 | 1u << 3}, // front, back and mask
        {1, 0, 0, 1u << 1 | 1u << 2},           // front and back
        {2, 0, 0, 1u << 1 | 1u << 3},           // front and mask
        {4, 0, 0, 0},                           // no clip: nothing
        {0, 1, 4, 1u << 4},                     // the save buffer alone
        {0, 0, 4, 1u << 1},                     // not the save buffer
        {3, 1, 0, 1u << 0},                     // the destination alone
        {3, 1, 5, 1u << 5},                     // the mask save alone
        {4, 1, 2, 0},                           // the back without a back clip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clipSelect << " " << c.single << " " << c.code);
        for (int i = 0; i < 6; i++)
            Fill(*buffers[i], i);
        PaintClipSelect = c.clipSelect;
        ASSERT_EQ(PaintCorrectBuffers(0, c.single, c.code), 1);
        for (int code = 0; code < 6; code++) {
            const bool want = c.corrected >> code & 1;
            if (code == PAINT_CORRECT_MASK || code == PAINT_CORRECT_MASK_SAVE)
                EXPECT_EQ(!Untouched(*buffers[code], code), want) << code; // greyed, not plain
            else if (want)
                EXPECT_TRUE(Negated(*buffers[code], code)) << code;
            else
                EXPECT_TRUE(Untouched(*buffers[code], code)) << code;
        }
    }
}

TEST_F(PaintCorrectTest, RefusedBuffersAndUnreadableSetupsKeepNameAndPixels) {
    // Every free buffer taken: the load cannot borrow its work buffers.
    std::vector<PaintBuffer*> taken;
    while (PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME))
        taken.push_back(b);
    EXPECT_EQ(PaintCorrectLoadTarget(PAINT_CORRECT_DEST, "neg"), 0);
    EXPECT_STREQ(paintCorrectDestName, "Linear");
    EXPECT_TRUE(Untouched(PaintDestinationPBuf, 0));
    NameAll();
    PaintClipSelect = 3;
    EXPECT_EQ(PaintCorrectBuffers(0, 0, 0), 0);
    EXPECT_TRUE(Untouched(PaintFrontPBuf, 1));
    for (PaintBuffer* b : taken)
        PaintReleaseBuffer(b);
    PaintCorrectResetAll();

    // A setup that cannot be read: the name stays.
    EXPECT_EQ(PaintCorrectLoadTarget(PAINT_CORRECT_DEST, "missing"), 0);
    EXPECT_STREQ(paintCorrectDestName, "Linear");
    EXPECT_TRUE(Untouched(PaintDestinationPBuf, 0));

    // A readable one is applied at once and names the target.
    EXPECT_EQ(PaintCorrectLoadTarget(PAINT_CORRECT_DEST, "neg"), 1);
    EXPECT_STREQ(paintCorrectDestName, "neg");
    EXPECT_TRUE(Negated(PaintDestinationPBuf, 0));
}

TEST_F(PaintCorrectTest, APasteIsCorrectedOnceForTwoDrawingsAndKeepsItsAlpha) {
    PasteRecord* p = PaintCreatePaste(2, 3, 5, 4, CLR_FMT_RGBA, 0, "cut");
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) {
            uint8_t* px = FrameHeaderPixel(&p->Fh, x, y);
            for (int c = 0; c < 3; c++)
                px[c] = uint8_t(x * 40 + y * 9 + c * 3);
            px[3] = x < 2 ? 0 : uint8_t(60 * y); // a transparent part and a ramp
        }
    EXPECT_EQ(PaintCorrectPasteBuffer("Linear", p), 0);
    EXPECT_EQ(PaintCorrectPasteBuffer("missing", p), 0);
    EXPECT_EQ(p->correctData, nullptr);

    ASSERT_EQ(PaintCorrectPasteBuffer("neg", p), 1);
    ASSERT_NE(p->correctData, nullptr);
    EXPECT_STREQ(p->correctName, "neg");
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) {
            const uint8_t* in = FrameHeaderPixel(&p->Fh, x, y);
            const uint8_t* out = FrameHeaderPixel(p->correctData, x, y);
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(out[c], 255 - in[c]) << x << "," << y;
            EXPECT_EQ(out[3], in[3]) << x << "," << y;
        }
    // The second drawing reads the setup again but keeps the copy it made.
    uint8_t* mark = FrameHeaderPixel(p->correctData, 4, 3);
    mark[0] = 7;
    ASSERT_EQ(PaintCorrectPasteBuffer("neg", p), 1);
    EXPECT_EQ(mark[0], 7);
    // With the setup file gone the paste is drawn uncorrected.
    std::filesystem::remove(dir.path() / "neg.correct");
    EXPECT_EQ(PaintCorrectPasteBuffer("neg", p), 0);
}

TEST_F(PaintCorrectTest, ResetsBringLinearBackAndTheKeyerHookTouchesNothing) {
    NameAll();
    std::snprintf(paintCorrectPasteName, PAINT_NAME_SIZE, "%s", "neg");
    PaintCorrectResetAll();
    for (int code = 0; code < 6; code++)
        EXPECT_STREQ(PaintCorrectName(code), "Linear") << code;
    EXPECT_STREQ(paintCorrectPasteName, "Linear");

    PaintKeyBuffers(1);
    p_key();
    p_resetKey();
    p_callKeyBuffers();
    p_keyLoad("anything");
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(Untouched(*buffers[i], i)) << i;
    EXPECT_STREQ(paintKeyName, "None");
}

// A setup loaded by name is the target's record from then on: its gain is what the Colour page
// is handed for the destination.
TEST_F(PaintCorrectTest, ALoadedSetupKeepsItsGainInTheTargetsRecord) {
    CorrRecord* warm = CorrAllocate("warm");
    ChSetValue(warm->tone[CORR_MASTER][CORR_GAIN][CORR_ALL], 130);
    ASSERT_EQ(ColourIndirectSaveSetup((dir.path() / "warm.correct").c_str(), warm), 1);
    CorrDispose(&warm);
    ASSERT_EQ(PaintCorrectLoadTarget(PAINT_CORRECT_DEST, "warm"), 1);
    ASSERT_NE(paintCorrectDest, nullptr);
    EXPECT_FLOAT_EQ(paintCorrectDest->tone[CORR_MASTER][CORR_GAIN][CORR_ALL]->value, 130);
}
