// Timecodes on the frames of clips: the start label, every entry's word, labels given at a
// frame, wrapping at midnight and refused text.
#include "base/error.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "clip/MoClip.h"
#include "clip/timecode.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ClipTimecodes : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        standard_ = VideoStandard;
        VideoStandard = VIDEO_STANDARD_PAL; // 25 frames a second
        ReelInit();
        clip_ = ReelAllocateClip(0, 3, -1);
    }
    void TearDown() override {
        ReelErase(0);
        VideoStandard = standard_;
    }
    std::string Word(int i) const {
        const uint8_t* t = clip_->table[i].tc;
        char b[16];
        std::snprintf(b, sizeof b, "%02d:%02d:%02d:%02d", t[0], t[1], t[2], t[3]);
        return b;
    }
    std::string Label(int frame) const {
        char b[TC_STRING_SIZE] = "";
        EXPECT_TRUE(softGetTimecode(clip_->SoftClip, 1, frame, b, nullptr));
        return b;
    }
    TestHome home_;
    int standard_ = 0;
    ClipRecord* clip_ = nullptr;
};

TEST_F(ClipTimecodes, EveryEntryCarriesItsLabel) {
    EXPECT_EQ(Word(2), "00:00:00:02"); // a new clip counts from zero
    SetTimeCode(clip_, 1, 0, 0, 23, 25);
    EXPECT_EQ(Word(0), "01:00:00:23");
    EXPECT_EQ(Word(2), "01:00:01:00");
    EXPECT_EQ(Label(1), "01:00:00:24");
    int fcm = 0;
    char b[TC_STRING_SIZE];
    ASSERT_TRUE(softGetTimecode(clip_->SoftClip, 0, 0, b, &fcm));
    EXPECT_EQ(fcm, 25);
    EXPECT_FALSE(softGetTimecode(clip_->SoftClip, 1, 3, b, nullptr)); // past the last frame
    ClipAllocateFrames(clip_, 2); // appended frames continue the count
    EXPECT_EQ(Word(4), "01:00:01:02");
}

TEST_F(ClipTimecodes, ALabelGivenAtAFrameRebasesTheClip) {
    struct Case {
        int frame;
        const char* text;
        const char* first;
    } cases[] = {{1, "10:00:00:00", "09:59:59:24"},
                 {0, "00:00:00:00", "00:00:00:00"},
                 {1, "00:00:00:00", "23:59:59:24"}}; // wraps at midnight
    for (const Case& k : cases) {
        softSetTimecode(clip_->SoftClip, k.frame, k.text, 25);
        EXPECT_EQ(Word(0), k.first) << k.text;
        EXPECT_EQ(Word(k.frame), k.text);
    }
    EXPECT_EQ(Raised([this] { softSetTimecode(clip_->SoftClip, 0, "1x:00", 25); }), 339);
    EXPECT_EQ(Word(1), "00:00:00:00"); // unchanged
}

} // namespace
