// A visit to the colour page for a paint buffer, headless: the page gets the buffer's colours
// and lent work buffers, a setup loaded there names the target on return, the buffer comes back
// corrected with its own alpha, and every lent buffer is given back.
#include "strokes/paintcorrect.h"

#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "colour/colourpage.h"
#include "colour/corr.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "paint/paintbuf.h"
#include "paint/paintframes.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include "paint/painttemp.h"
#include <algorithm>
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
        // As the page ends: every role forgotten (the reveal the correction took too), then the
        // manager shut down.
        PaintReleaseStartBuffers();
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

// Without the work buffers the page needs, the Colour page is not entered: the destination
// keeps its pixels (not packed as RGB) and its name, and a loan that lent too few gives the page
// back the buffers it dropped to make room.
TEST_F(PaintCorrectPage, RefusedWorkBuffersKeepThePaintPage) {
    const long n = long(FrameWidth) * FrameHeight;
    auto* p = static_cast<uint8_t*>(PaintDestinationPBuf->Fh.buffer);
    for (long i = 0; i < 4 * n; i++)
        p[i] = uint8_t(i * 3 + 1);
    const std::vector<uint8_t> before(p, p + 4 * n);
    std::vector<PaintBuffer*> taken;
    while (PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME))
        taken.push_back(b);
    const int locked = PaintGetNumBufsLocked(PAINT_BUF_FRAME);

    PaintCorrectDest();
    EXPECT_EQ(ColourIndirectMode, 0);
    EXPECT_EQ(PaintGetNumBufsLocked(PAINT_BUF_FRAME), locked);
    EXPECT_STREQ(paintCorrectDestName, "Linear");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), p));

    PaintCorrectPaste();
    EXPECT_EQ(ColourIndirectMode, 0);
    EXPECT_NE(PaintDestinationPBuf, nullptr);
    EXPECT_NE(PaintFrontPBuf, nullptr);
    for (PaintBuffer* b : taken)
        PaintReleaseBuffer(b);
}

namespace {

// The destination and the front on a clip of two frames (front mode: the destination starts as
// a copy of the front and takes its own frames as it is stored).
class PaintCorrectOnClips : public PaintCorrectPage {
protected:
    void SetUp() override {
        PaintCorrectPage::SetUp();
        ReelsClear();
        RolesClear();
        ClipStoreForTest::MakeClip(0, 2, 1);
        ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 0));
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
        PaintStartClips(PAINT_FRONT_CLIP);
        PaintGotoFrame(1);
        Save("warm", 130);
        Save("hot", 150);
        // A first loan of temporary buffers settles the page's roster.
        PaintBuffer* lent[5];
        PaintReleaseTempBuffers(lent, PaintGetTempBuffers(lent, 5, 0, 0));
    }
    void TearDown() override {
        PaintActive = 0;
        PaintCorrectPage::TearDown();
        ReelsClear();
        RolesClear();
    }
    void Save(const std::string& name, float gain) {
        CorrRecord* record = CorrAllocate(name.c_str());
        ChSetValue(record->tone[CORR_MASTER][CORR_GAIN][CORR_ALL], gain);
        ASSERT_EQ(ColourIndirectSaveSetup(Path(name).c_str(), record), 1);
        CorrDispose(&record);
    }
    std::string Path(const std::string& name) const {
        return (dir.path() / (name + ".correct")).string();
    }
    static std::vector<uint8_t> RGB(const PaintBuffer* b) {
        const long n = long(FrameWidth) * FrameHeight;
        auto* p = static_cast<const uint8_t*>(b->Fh.buffer);
        std::vector<uint8_t> out(size_t(n) * 3);
        for (long i = 0; i < n; i++)
            for (int c = 0; c < 3; c++)
                out[size_t(3 * i + c)] = p[4 * i + c];
        return out;
    }
    // The colours of a picture corrected once by a setup file.
    std::vector<uint8_t> Once(const std::vector<uint8_t>& rgb, const std::string& name) {
        CorrRecord* record = CorrAllocate("check");
        EXPECT_EQ(ColourIndirectLoadSetup(Path(name).c_str(), record), 1);
        std::vector<uint8_t> work = rgb, out(rgb.size());
        EXPECT_EQ(ColourIndirectProcessBuffer(record, work.data(), nullptr, nullptr, out.data(), 1),
                  1);
        CorrDispose(&record);
        return out;
    }
    static long Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        long n = 0;
        for (size_t i = 0; i < a.size(); i++)
            n += a[i] != b[i];
        return n;
    }
};

} // namespace

// A gain of 130 on the destination: loaded by name, kept through a frame step, and a visit to
// the Colour page shows the picture without it and returns it corrected once, not twice; a
// second setup replaces the first instead of stacking on it.
TEST_F(PaintCorrectOnClips, TheDestinationCarriesOneCorrectionAtATime) {
    const std::vector<uint8_t> plain = RGB(PaintDestinationPBuf);
    const std::vector<uint8_t> warm = Once(plain, "warm"), hot = Once(plain, "hot");
    ASSERT_GT(Differing(plain, warm), 0);
    ASSERT_GT(Differing(warm, Once(warm, "warm")), 0) << "twice must differ from once";

    ASSERT_EQ(PaintCorrectLoadTarget(PAINT_CORRECT_DEST, "warm"), 1);
    EXPECT_EQ(Differing(RGB(PaintDestinationPBuf), warm), 0);
    PaintGotoFrame(2);
    PaintGotoFrame(1);
    EXPECT_EQ(Differing(RGB(PaintDestinationPBuf), warm), 0) << "stored with the frame";

    PaintCorrectDest();
    ASSERT_EQ(ColourIndirectMode, 1);
    const auto* shown = static_cast<const uint8_t*>(ColourInfo.Buffer[0]);
    EXPECT_EQ(Differing(std::vector<uint8_t>(shown, shown + plain.size()), plain), 0)
        << "the page corrects the picture without the correction";
    ASSERT_EQ(ColourEndPage(0), 1);
    EXPECT_STREQ(paintCorrectDestName, "warm");
    EXPECT_EQ(Differing(RGB(PaintDestinationPBuf), warm), 0) << "corrected once";

    ASSERT_EQ(PaintCorrectLoadTarget(PAINT_CORRECT_DEST, "hot"), 1);
    EXPECT_EQ(Differing(RGB(PaintDestinationPBuf), hot), 0);

    PaintCorrectDest();
    ASSERT_EQ(ColourLoadSetup(Path("warm").c_str()), 1);
    ASSERT_EQ(ColourEndPage(0), 1);
    EXPECT_STREQ(paintCorrectDestName, "warm");
    EXPECT_EQ(Differing(RGB(PaintDestinationPBuf), warm), 0);
    PaintGotoFrame(2);
    PaintGotoFrame(1);
    EXPECT_EQ(Differing(RGB(PaintDestinationPBuf), warm), 0);
}

// Resetting every target loads the frame again: the front shows its clip's picture.
TEST_F(PaintCorrectOnClips, ResetAllBringsBackTheUncorrectedFront) {
    const std::vector<uint8_t> plain = RGB(PaintFrontPBuf);
    ASSERT_EQ(PaintCorrectLoadTarget(PAINT_CORRECT_FRONT, "hot"), 1);
    ASSERT_EQ(Differing(RGB(PaintFrontPBuf), Once(plain, "hot")), 0);
    PaintActive = 1;
    PaintCorrectResetAll();
    EXPECT_STREQ(paintCorrectFrontName, "Linear");
    EXPECT_EQ(Differing(RGB(PaintFrontPBuf), plain), 0);
}
