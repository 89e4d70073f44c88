// Timecode burn-in on a GL window of the test display, in the reference Helvetica as the record
// font: each new frame carries its source timecode at (left, bottom) and the marked line, the
// rest of the picture is the source's to the bit, and the new clip keeps the source's timecodes
// and audio track. A pen press ends the copy with the frames written so far.
#include "video/record.h"

#include "base/error.h"
#include "clip/MoAudio.h"
#include "clip/softclip.h"
#include "fonts/enginetest.h"
#include "fonts/fontlist.h"
#include "fonts/gfont.h"
#include "framestore/framerefs.h"
#include "reels/clipstoretest.h"
#include "reels/cliptimecode.h"
#include "testsupport/screencapture.h"
#include "video/enginegltest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives the number of the error that f raised, or -1 when it returned normally. Zero is a result
// of its own: it is what an ErrorAbort carries.
int Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErrorJump& e) {
        return e.number;
    }
    return -1;
}

// The rectangle the text may touch: from the text's corner up its height and across the frame.
constexpr int kLeft = 100, kBottom = 20, kHeight = 80;
// The area starts below the picture: kAreaY is 20 - 24 = -4 and kAreaH is 80 + 40 = 120, so it
// covers rows -4 to 115. The pixel loop starts at row 0, which leaves the last four rows of the
// crop black in each picture.
constexpr int kAreaX = kLeft - 8, kAreaY = kBottom - 24, kAreaW = 620, kAreaH = kHeight + 40;

bool InArea(int x, int y) {
    return x >= kAreaX && x < kAreaX + kAreaW && y >= kAreaY && y < kAreaY + kAreaH;
}

// Each test burns the same ten-frame source into reel 1. The store is declared before the window,
// so it is built first and outlives it.
class BurnTimecode : public ::testing::Test {
protected:
    void SetUp() override {
        if (enginetest::ReferenceDir().empty())
            GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
        // Burn draws and reads back a whole frame in the back buffer, so the window has to be as
        // large as a frame: pixels outside it would read back undefined.
        window = std::make_unique<EngineGlWindow>(FrameWidth, FrameHeight);
        if (!window->ok) GTEST_SKIP() << "no GL window on the test display";
        const std::string ref = enginetest::ReferenceDir();
        recordFont = GFontFind((ref + "/outline/Helvetica.pfa").c_str(),
                               (ref + "/afm/Helvetica.afm").c_str(), 0);
        ASSERT_NE(recordFont, nullptr);
        // The tests do not set the burn-in entries themselves, so kLeft, kBottom and kHeight must
        // agree with what the entries hold after this call.
        RecordResetPage();
        // A penDown left over from another test would end the copies early.
        RecordHooks = {};
        source = ClipStoreForTest::MakeClip(0, 10, 3);
        std::snprintf(source->name, sizeof source->name, "shot");
        SetTimeCode(source, 1, 0, 0, 0, 25);
        audio = new MoAudio;
        audio->ref();
        setSoftAudioClip(source->SoftClip, audio, "A1", 7, 2);
    }
    // recordFont is a global that BurnTimecodeOf reads, so it must not go on pointing at the freed
    // font.
    void TearDown() override {
        GFontFree(recordFont);
        recordFont = nullptr;
    }
    ClipStoreForTest store{300};
    std::unique_ptr<EngineGlWindow> window;
    ClipRecord* source = nullptr;
    MoAudio* audio = nullptr;
};

TEST_F(BurnTimecode, EachFrameCarriesItsTimecodeAndNothingElseChanges) {
    ClipRecord* burnt = nullptr;
    ASSERT_EQ(Raised([&] { burnt = BurnTimecodeOf(source, 1, -1); }), -1) << ErrorLastText();
    ASSERT_NE(burnt, nullptr);
    ASSERT_EQ(burnt->Frames, 10);
    EXPECT_EQ(std::string(burnt->name), std::string(source->name) + "_tc");
    const int w = FrameWidth, h = FrameHeight;
    // Empty at first, so the comparison with the previous frame's area holds for frame 0 too.
    std::vector<uint8_t> previousArea;
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        char a[TC_STRING_SIZE], b[TC_STRING_SIZE];
        ASSERT_TRUE(softGetTimecode(source->SoftClip, 1, k, a, nullptr));
        ASSERT_TRUE(softGetTimecode(burnt->SoftClip, 1, k, b, nullptr));
        EXPECT_STREQ(a, b);
        // The copy must own frames of its own: burning into a shared one would change the source.
        EXPECT_NE(burnt->table[k].No, source->table[k].No);
        const std::vector<uint8_t> in = ClipStoreForTest::Read(source, k);
        const std::vector<uint8_t> out = ClipStoreForTest::Read(burnt, k);
        int outside = 0, inside = 0;
        testsupport::Picture area;
        area.width = kAreaW;
        area.height = kAreaH;
        area.rgb.resize(size_t(kAreaW) * kAreaH * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Three bytes a pixel, bottom row first, so y counts upwards here as it does in
                // Burn.
                const size_t i = (size_t(y) * w + x) * 3;
                const bool same =
                    in[i] == out[i] && in[i + 1] == out[i + 1] && in[i + 2] == out[i + 2];
                if (InArea(x, y)) {
                    inside += !same;
                    // The crop, top row first.
                    std::memcpy(
                        &area.rgb[(size_t(kAreaY + kAreaH - 1 - y) * kAreaW + (x - kAreaX)) * 3],
                        &out[i], 3);
                } else {
                    outside += !same;
                }
            }
        EXPECT_EQ(outside, 0) << "pixels changed away from the text";
        // Without a GL context the frame is copied unchanged and the count outside is still 0;
        // only this lower bound shows that text was drawn.
        EXPECT_GT(inside, 2000) << "no text drawn";
        EXPECT_NE(area.rgb, previousArea) << "the timecode did not change";
        previousArea = area.rgb;
        if (k == 0) {
            EXPECT_TRUE(testsupport::MatchesGolden(
                std::make_shared<const testsupport::Picture>(area),
                std::string(ZINTH_VIDEO_TESTDATA) + "/burntc-01000000.png", 10, 0.01));
        }
    }
    EXPECT_EQ(getSoftAudioClip(burnt->SoftClip), audio);
    EXPECT_STREQ(getSoftAudioLabel(burnt->SoftClip), "A1");
    EXPECT_EQ(getSoftAudioSlip(burnt->SoftClip), 7);
}

// The pen is asked once a frame, after that frame has joined the clip. The third question answers
// yes, so error 4 comes with frames 0, 1 and 2 already in the copy.
TEST_F(BurnTimecode, APenPressKeepsTheFramesWritten) {
    // Static because the hook is a plain function pointer, which a capturing lambda cannot become;
    // set to 0 below because a static outlives the test run.
    static int presses;
    presses = 0;
    RecordHooks.penDown = [] { return ++presses >= 3 ? 1 : 0; };
    const int free = getNbFreeFrames();
    EXPECT_EQ(Raised([&] { BurnTimecodeOf(source, 1, -1); }), 4);
    ASSERT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(Clip[1][0]->Frames, 3);
    EXPECT_EQ(getNbFreeFrames(), free - 3);
}

// What a burn-in that cannot finish leaves: nothing made when it cannot start, and otherwise
// the frames written, each readable and in the new clip only, and the others free again.
TEST_F(BurnTimecode, FaultsKeepTheFramesWrittenAndNoOthers) {
    static std::vector<int> grabbed;
    ClipRecord* empty = ClipStoreForTest::MakeClip(0, 0, 0);
    // One case clears the global recordFont; this copy puts it back after each run.
    GFont* font = recordFont;
    struct Case {
        const char* what;
        std::function<void()> arm;
        ClipRecord* front;
        int error;
        int kept; // -1: no clip made
    } cases[] = {
        {"no clip", [] {}, nullptr, 0, -1},
        {"a clip with no frames", [] {}, empty, 0, -1},
        {"no record font", [] { recordFont = nullptr; }, source, 183, -1},
        // Another program takes every free frame while the third is written.
        {"the framestore full in the middle",
         [] {
             // Runs after the third frame has joined the clip. The check at the start has already
             // passed, so taking the rest here makes the fourth allocFreeFrame fail with error
             // 109. Returning 0 keeps the pen from ending the copy first.
             RecordHooks.penDown = [] {
                 static int n;
                 if (grabbed.empty() && ++n == 3)
                     for (int left = getNbFreeFrames(); left > 0; --left)
                         grabbed.push_back(allocFreeFrame());
                 return 0;
             };
         },
         source, 109, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grabbed.clear();
        // Counted before arm, so that frames the case takes are not mistaken for the starting
        // level.
        const int free = getNbFreeFrames();
        const size_t clipsBefore = Clip[1].size();
        c.arm();
        EXPECT_EQ(Raised([&] { BurnTimecodeOf(c.front, 1, -1); }), c.error) << ErrorLastText();
        recordFont = font;
        RecordHooks = {};
        // The grabbed frames go back before the free count is compared, or they would look like
        // frames lost by the burn-in.
        for (int f : grabbed)
            decFrameRef(f);
        if (c.kept < 0) {
            EXPECT_EQ(Clip[1].size(), clipsBefore);
            EXPECT_EQ(getNbFreeFrames(), free);
            continue;
        }
        ASSERT_EQ(Clip[1].size(), clipsBefore + 1);
        ClipRecord* made = Clip[1].back();
        EXPECT_EQ(made->Frames, c.kept);
        EXPECT_EQ(getNbFreeFrames(), free - c.kept);
        for (int k = 0; k < made->Frames; ++k) {
            EXPECT_NE(made->table[k].No, source->table[k].No);
            // One reference means that the new clip alone holds the frame.
            EXPECT_EQ(getFrameRef(made->table[k].No), 1) << k;
            // Shows only that both frames can be read and have the same size; the pixels are not
            // compared here.
            EXPECT_EQ(ClipStoreForTest::Read(made, k).size(),
                      ClipStoreForTest::Read(source, k).size());
        }
    }
}

} // namespace
