// A visit to the colour page for a paint buffer, headless: the page gets the buffer's colours
// and lent work buffers, a setup loaded there names the target on return, the buffer comes back
// corrected with its own alpha, and every lent buffer is given back.
#include "strokes/paintcorrect.h"

#include "colour/colourindirect.h"
#include "colour/colourpage.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "paint/paintbuf.h"
#include "paint/paintframes.h"
#include "paint/paintstate.h"
#include "reels/clipstoretest.h"

#include <gtest/gtest.h>

#include "paint/painttemp.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

class PaintCorrectPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store = new ClipStoreForTest;
        ColourInit();
    }
    static void TearDownTestSuite() {
        ColourUnInit();
        delete store;
        store = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
        PaintInitBufMgt();
        PaintRegisterBufType(PAINT_BUF_FRAME, FrameWidth, FrameHeight, _ClrBitPerChnl,
                             CLR_FMT_RGBA);
        ASSERT_GE(PaintAllocateBuffers(PAINT_BUF_FRAME, 16), 14);
        for (PaintBuffer** b :
             {&PaintDestinationPBuf, &PaintFrontPBuf, &PaintBackPBuf, &PaintMaskPBuf,
              &PaintSavePBuf, &PaintMaskSavePBuf, &PaintUndoPBuf, &PaintUndoMaskPBuf}) {
            *b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
            ASSERT_NE(*b, nullptr);
        }
        std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", dir.path().c_str());
        PaintClipSelect = PAINT_NO_CLIP;
        PaintFrameNumeric = {1, 1, 1, 1};
        PaintFramesNumeric = {1, 1, 1, 1};
        CanvasModified = MaskModified = 0;
        PaintCorrectResetAll();
    }
    void TearDown() override {
        PaintCorrectResetAll();
        for (PaintBuffer** b :
             {&PaintDestinationPBuf, &PaintFrontPBuf, &PaintBackPBuf, &PaintMaskPBuf,
              &PaintSavePBuf, &PaintMaskSavePBuf, &PaintUndoPBuf, &PaintUndoMaskPBuf})
            *b = nullptr;
        PaintUnInitBufMgt();
        ColourDirectory[0] = 0;
        PaintClipSelect = 0;
    }
    static inline ClipStoreForTest* store = nullptr;
    testsupport::TempDir dir;
};

} // namespace

TEST_F(PaintCorrectPage, ASetupLoadedInTheColourPageCorrectsTheSaveBuffer) {
    const long n = long(FrameWidth) * FrameHeight;
    auto* p = static_cast<uint8_t*>(PaintSavePBuf->Fh.buffer);
    for (long i = 0; i < 4 * n; i++)
        p[i] = uint8_t(i * 7 + i / 4);
    const std::vector<uint8_t> before(p, p + 4 * n);
    CorrRecord* negative = CorrAllocate("neg");
    negative->plain.negative = 1;
    const std::string setup = (dir.path() / "neg.correct").string();
    ASSERT_EQ(ColourIndirectSaveSetup(setup.c_str(), negative), 1);
    CorrDispose(&negative);
    // A first loan of temporary buffers settles the page's roster (what it drops for the loan it
    // takes back afterwards); from then on a visit gives back exactly what it borrowed.
    PaintBuffer* lent[5];
    PaintReleaseTempBuffers(lent, PaintGetTempBuffers(lent, 5, 0, 0));
    const int locked = PaintGetNumBufsLocked(PAINT_BUF_FRAME);

    PaintCorrectSave();
    ASSERT_EQ(ColourIndirectMode, 1);
    EXPECT_EQ(ColourRecord, paintCorrectSave);
    EXPECT_EQ(ColourInfo.Buffer[0], PaintSavePBuf->Fh.buffer);
    EXPECT_EQ(p[3], before[4]) << "the page sees the colours packed as RGB";
    EXPECT_GT(PaintGetNumBufsLocked(PAINT_BUF_FRAME), locked) << "the work buffers stay lent";

    ASSERT_EQ(ColourLoadSetup(setup.c_str()), 1);
    ASSERT_EQ(ColourEndPage(0), 1);
    EXPECT_EQ(ColourIndirectMode, 0);
    EXPECT_STREQ(paintCorrectSaveName, "neg");
    EXPECT_EQ(PaintGetNumBufsLocked(PAINT_BUF_FRAME), locked);
    for (long i = 0; i < n; i++)
        for (int c = 0; c < 4; c++)
            ASSERT_EQ(p[4 * i + c], c == 3 ? before[4 * i + 3] : 255 - before[4 * i + c])
                << i << " channel " << c;
}

TEST_F(PaintCorrectPage, LeavingWithoutASetupOrAConfirmationChangesNothing) {
    const long n = long(FrameWidth) * FrameHeight;
    auto* p = static_cast<uint8_t*>(PaintMaskSavePBuf->Fh.buffer);
    for (long i = 0; i < 4 * n; i++)
        p[i] = uint8_t(i * 5 + 3);
    const std::vector<uint8_t> before(p, p + 4 * n);
    PaintCorrectMaskSave();
    ASSERT_EQ(ColourIndirectMode, 1);
    ASSERT_EQ(ColourEndPage(0), 1);
    EXPECT_STREQ(paintCorrectMaskSaveName, "Linear");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "PaintMaskSave.correct"));
    // A mask keeps its value in red: it comes back grey from it, its alpha as it was.
    for (long i = 0; i < n; i++)
        for (int c = 0; c < 4; c++)
            ASSERT_EQ(p[4 * i + c], before[4 * i + (c == 3 ? 3 : 0)]) << i << " channel " << c;
}
