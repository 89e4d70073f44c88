// The record hook against the packet recorder on its serial line, through the video output
// connection: where each rendered frame lands in the record window, the full window, auto-record,
// the in point of the first frame, and a recorder that fails in the middle of a run.
#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "platform/devclock.h"
#include "sim/ddrtest.h"
#include "video/ddr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class RecordHook : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
        VideoStandard = VIDEO_STANDARD_PAL;
        DevClockSetSpeed(1000); // the window-full and closing pauses, counted not waited
        deck = std::make_unique<simtest::DeckSide>("a60");
        ASSERT_TRUE(deck->ready());
        simtest::DdrConfigure({"Ddr A60, " + deck->link() + ", 0, 1, 1, , ON, 100, 10, 601"});
        ASSERT_TRUE(DdrValid());
        ASSERT_EQ(DdrAutoRecord, 0);
    }
    void TearDown() override {
        if (HasFailure()) std::printf("recorder log:\n%s\n", deck->log().c_str());
        DdrResetDefinitions();
        DevClockSetSpeed(1);
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    // The go-to targets of the packets logged since from (recorder frames, not fields).
    std::vector<int> GoTos(size_t from) const {
        std::vector<int> out;
        for (const std::string& p : deck->Received(from))
            if (p.rfind("05 12 ", 0) == 0)
                out.push_back(std::stoi(p.substr(6, 2), nullptr, 16) +
                              256 * std::stoi(p.substr(9, 2), nullptr, 16));
        for (int& f : out)
            f /= 2;
        return out;
    }
    TestHome home;
    std::unique_ptr<simtest::DeckSide> deck;
};

TEST_F(RecordHook, EachFrameLandsAtItsPlaceInTheWindowUntilItIsFull) {
    const size_t from = deck->log().size();
    ASSERT_EQ(DdrProcessBegin(), 1);
    std::vector<int> recorded;
    DevClockResetPauses();
    for (int i = 0; i < 12; ++i)
        recorded.push_back(DdrProcessRecordFrame(nullptr, i));
    const uint64_t pauses = DevClockPauses();
    DdrProcessEnd(0, 12);
    EXPECT_EQ(recorded, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    std::vector<int> expected;
    for (int f = 100; f < 110; ++f)
        expected.push_back(f);
    EXPECT_EQ(GoTos(from), expected);
    // Each go-to is followed by the record of one frame (two fields).
    int records = 0;
    for (const std::string& p : deck->Received(from))
        if (p == "09 13 00 00 00 14 02 00 00") ++records;
    EXPECT_EQ(records, 10);
    EXPECT_EQ(deck->state().recorded, 10);
    const DdrRecord& r = Ddr[DdrCurrent];
    EXPECT_EQ(r.recordedLength, 10);
    EXPECT_EQ(r.inPoint, 100);
    EXPECT_GE(pauses, 2u); // a pause for each frame beyond the window
}

TEST_F(RecordHook, FramesOutOfOrderAndTheFirstFramesInPoint) {
    DdrProcessBegin();
    EXPECT_EQ(DdrProcessRecordFrame(nullptr, 9), 1);
    EXPECT_EQ(DdrProcessRecordFrame(nullptr, 3), 1);
    DdrProcessEnd(0, 2);
    DdrRecord& r = Ddr[DdrCurrent];
    EXPECT_EQ(r.recordedLength, 10);
    EXPECT_EQ(r.inPoint, 109);
    // A later run does not move the in point until the page is left.
    DdrProcessBegin();
    DdrProcessRecordFrame(nullptr, 2);
    EXPECT_EQ(r.inPoint, 109);
    DdrEnd();
    DdrOpenPort(r);
    DdrProcessBegin();
    DdrProcessRecordFrame(nullptr, 2);
    EXPECT_EQ(r.inPoint, 102);
}

TEST_F(RecordHook, AutoRecordOnRecordsNothing) {
    DdrAutoRecordToggle(); // F10
    EXPECT_EQ(DdrAutoRecord, 1);
    EXPECT_EQ(Ddr[DdrCurrent].recordProcessed, 1); // F10 leaves the recorder's switch alone
    const size_t from = deck->log().size();
    EXPECT_EQ(DdrProcessBegin(), 0);
    EXPECT_EQ(DdrProcessRecordFrame(nullptr, 0), 0);
    DdrProcessEnd(0, 1);
    EXPECT_TRUE(deck->Received(from).empty());
}

TEST_F(RecordHook, AnUnknownConnectionEndsTheRun) {
    Ddr[DdrCurrent].connection = 9;
    DdrProcessBegin();
    EXPECT_NE(Raised([] { DdrProcessRecordFrame(nullptr, 0); }), -1);
    EXPECT_NE(std::string(ErrorLastText()).find("Unknown Process Record configuration"),
              std::string::npos);
}

TEST_F(RecordHook, ARecorderFallingSilentEndsTheRunWithWhatItRecorded) {
    DdrProcessBegin();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(DdrProcessRecordFrame(nullptr, i), 1);
    ASSERT_EQ(deck->Ask("line-silence 0"), "ok");
    const int error = Raised([] { DdrProcessRecordFrame(nullptr, 3); });
    EXPECT_NE(error, -1);
    EXPECT_NE(std::string(ErrorLastText()).find(deck->link()), std::string::npos);
    EXPECT_EQ(deck->state().recorded, 3);
    // The window counts the three frames on the recorder, not the one it failed on.
    EXPECT_EQ(Ddr[DdrCurrent].recordedLength, 3);
}

} // namespace
