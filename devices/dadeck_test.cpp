// Deck control against the simulated deck controller: the waiting post and its time-out, a
// refused command, timecodes checked before anything is posted, the index command's data and
// frame-map pieces through the bitmap area.
#include "devices/cardtest.h"
#include "devices/dadeck.h"
#include "devices/daopen.h"
#include "devices/datimecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace {

using cardtest::Card;
using cardtest::Library;

class Deck : public testing::Test {
protected:
    void Open(const std::vector<std::string>& options) {
        card_ = std::make_unique<Card>(lib_, options);
        ASSERT_TRUE(card_->ready());
        ASSERT_EQ(mapCard(), 0);
        dvState.timecodeType = kTcType30;
    }
    Library lib_;
    std::unique_ptr<Card> card_;
};

TEST_F(Deck, AWaitingPostEndsAtEitherAcknowledgementAndReportsARefusal) {
    const struct {
        const char* ack;
        const char* response;
        const char* message;
    } cases[] = {{"second", "0", ""}, {"first", "0", ""}, {"both", "3", "hlCommand: resp = 3\n"}};
    for (const auto& c : cases) {
        card_.reset();
        dvStateReset();
        Open({"--booted", "--deck-ack", c.ack, "--deck-response", c.response});
        dvSetErrorMessage("");
        EXPECT_EQ(hl422Stop(), 0) << c.ack; // a refused command still counts as taken
        EXPECT_STREQ(dvErrorInfo.message, c.message) << c.ack;
        EXPECT_TRUE(card_->awaitTrace("deck 57 "));
    }
}

TEST_F(Deck, ADeckThatNeverAnswersTimesOutWithTheBlockStillPosted) {
    Open({"--booted", "--deck-ack", "never"});
    DevClockSetSpeed(100000);
    DevClockResetPauses();
    EXPECT_EQ(hl422ClearBitmap(), -1);
    EXPECT_EQ(DevClockPauses(), 5001u); // counted down from 5000 until below 0
    EXPECT_NE(std::string(dvErrorInfo.message).find("ZUZ timeout.\n"), std::string::npos);
    EXPECT_EQ(CardWord(kDeckCommandBlock), 54);
    EXPECT_EQ(CardWord(kDeckCommandBlock + 12), 20);
}

TEST_F(Deck, TimecodesAreCheckedBeforeAnythingIsPosted) {
    Open({"--booted"});
    // End timecode with hours 24; then a frame beyond 29 in each of the other requests.
    EXPECT_EQ(hl422WriteDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 100, 24, 0, 0, 0), -1);
    EXPECT_STREQ(dvErrorInfo.message, "Bad timecode in hl422WriteDataFramesRequest \n");
    EXPECT_EQ(hl422ReadDataFramesRequest(1, 0, 0, 30, 1, 0, 0, 0, 0, 10), -1);
    EXPECT_EQ(hl422ReadVideoFramesRequest(1, 0, 0, 0, 1, 0, 60, 0), -1);
    EXPECT_EQ(hl422WriteVideoFramesRequest(-1, 0, 0, 0, 1, 0, 0, 0), -1);
    EXPECT_STREQ(dvErrorInfo.message, "Bad timecode in hl422WriteVideoFramesRequest \n");
    EXPECT_EQ(card_->lines("deck"), "");
    // A good one goes with its timecodes packed and the in-point plus 59 minutes at the end.
    ASSERT_EQ(hl422WriteDataFramesRequest(1, 0, 0, 0, 1, 2, 3, 4, 100, 1, 30, 0, 0), 0);
    EXPECT_TRUE(card_->awaitTrace("deck 41 20 16777216 16909060 100 33620740\n")) << card_->trace();
}

TEST_F(Deck, TheIndexCommandCarriesItsDataBytesInOrder) {
    Open({"--booted"});
    uint8_t data[12];
    std::iota(data, data + 12, uint8_t(101));
    ASSERT_EQ(hl422Send422IndexCommand(10, data), 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(CardWord(kDeckCommandBlock + 12 + 4 * uint32_t(3 + i)), 101 + i);
    EXPECT_TRUE(
        card_->awaitTrace("deck index 10 data 101 102 103 104 105 106 107 108 109 110 111 112\n"));
    ASSERT_EQ(hl422FastForwardTape(), 0);
    EXPECT_TRUE(card_->awaitTrace("deck index 11 data 0 0 0 0 0 0 0 0 0 0 0 0\n"));
}

TEST_F(Deck, FrameMapPiecesGoThroughTheBitmapArea) {
    Open({"--booted"});
    std::string piece(5000, '\0');
    for (size_t i = 0; i < piece.size(); ++i)
        piece[i] = char('A' + i % 26);
    ASSERT_EQ(hl422DwnLoadBitmap(1000, int(piece.size()), piece.data()), 0);
    std::memset(const_cast<uint8_t*>(dvState.cardBase + kBitmapArea), 0, 6000);
    std::string back(5000, '\0');
    ASSERT_EQ(hl422UpLoadBitmap(1000, 5000, back.data()), 0);
    EXPECT_TRUE(back == piece);
    std::string around(10, '\0');
    ASSERT_EQ(hl422UpLoadBitmap(995, 10, around.data()), 0);
    EXPECT_EQ(around, "     ABCDE"); // the map's untouched characters are blanks
    // A null source is refused before the card is asked, and the process lives on.
    const size_t before = card_->trace().size();
    EXPECT_EQ(hl422DwnLoadBitmap(0, 10, nullptr), -1);
    EXPECT_STREQ(dvErrorInfo.message, "null ptr error in dwnldBitmap\n");
    EXPECT_EQ(card_->trace().size(), before);
}

} // namespace
