// The deck's replies checked before they are believed, with the fault injector between the
// driver and the simulated deck: a reply with a flipped bit, a wrong checksum, noise, a stray
// byte before it or cut short is asked again up to the retry count and then raised as not valid,
// saying what came; a well formed one is taken. A garbled acknowledgement is no refusal.
#include "base/error.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "sim/decktest.h"
#include "sim/lineinjector.h"
#include "tasks/mptest.h"
#include "video/serialdeck.h"
#include "video/vtr.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The error number f raised and its text (-1, "" for none).
int RaisedSaying(const std::function<void()>& f, std::string* text = nullptr) {
    try {
        f();
    } catch (const ErrorJump& e) {
        if (text) *text = ErrorLastText();
        return e.number;
    }
    return -1;
}

// A still PAL deck at 00:00:10:00, the injector in front of it and the VTR defined on the
// injector's link, three tries a request.
class DeckRepliesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        VtrResetDefinitions();
        VideoStandard = VIDEO_STANDARD_PAL;
        VtrTimeCodeSetStandard(true);
        deck = std::make_unique<simtest::Deck>(
            std::vector<std::string>{"--standard", "pal", "--at", "250"});
        ASSERT_TRUE(deck->ready());
        std::string why;
        const std::string link = (deck->dir() / "injected").string();
        ASSERT_TRUE(injector.Start(link, deck->link(), true, "", &why)) << why;
        ASSERT_NE(simtest::OpenVtrAt(link, "LTC"), nullptr);
        VtrOutputRetryNumeric.value = 3;
    }
    void TearDown() override {
        VtrLocationProcess(2);
        VtrCloseCurrent();
        VtrResetDefinitions();
        injector.Stop();
        VideoStandard = VIDEO_STANDARD_NTSC;
        VtrOutputRetryNumeric.value = 10;
    }
    // The deck's position as a location request reads it.
    static int Read() {
        VtrLocationRequest(0);
        return TCIntsToFrames(VtrHours, VtrMinutes, VtrSeconds, VtrFrames, VtrFCM);
    }

    TestHome home;
    MpSession mp{2};
    std::unique_ptr<simtest::Deck> deck;
    sim::LineInjector injector;
};

struct ReplyFault {
    const char* name;
    sim::LineInjector::Kind kind;
    const char* says; // in the error's text once every try got it
};

const ReplyFault Faults[] = {
    {"flipped bit", sim::LineInjector::FLIP, "checksum"},
    {"checksum", sim::LineInjector::CHECKSUM, "checksum"},
    {"noise", sim::LineInjector::GARBAGE, "answered A5"},
    {"stray byte", sim::LineInjector::STRAY, "answered 55"},
    {"cut short", sim::LineInjector::CUT, "cut short"},
};

TEST_F(DeckRepliesTest, ABadStatusOrTimeReplyIsAskedAgainThenRaisedAsNotValid) {
    ASSERT_EQ(Read(), 250);
    for (const ReplyFault& f : Faults) {
        SCOPED_TRACE(f.name);
        // Fewer bad replies than tries: the request is asked again and the reply believed is
        // the deck's own.
        injector.Arm(f.kind, sim::LineInjector::TIME, 2);
        EXPECT_EQ(RaisedSaying([] { EXPECT_EQ(Read(), 250); }), -1);
        injector.Arm(f.kind, sim::LineInjector::STATUS, 2);
        VtrStatus = VTR_LOCAL;
        EXPECT_EQ(RaisedSaying([] { VtrStatusRequest(); }), -1);
        EXPECT_EQ(VtrStatus & (VTR_LOCAL | VTR_STILL), uint32_t(VTR_STILL))
            << PrintStatus(VtrStatus);

        // Every reply bad: not valid after the tries, the text saying what came.
        std::string text;
        injector.Arm(f.kind, sim::LineInjector::TIME, -1);
        EXPECT_EQ(RaisedSaying([] { Read(); }, &text), DECK_ERR_TIME);
        EXPECT_NE(text.find("61 0C 01"), std::string::npos) << text;
        EXPECT_NE(text.find(f.says), std::string::npos) << text;
        EXPECT_NE(text.find("(3 tries)"), std::string::npos) << text;
        injector.Arm(f.kind, sim::LineInjector::STATUS, -1);
        EXPECT_EQ(RaisedSaying([] { VtrStatusRequest(); }, &text), DECK_ERR_REPLY);
        EXPECT_NE(text.find("61 20 0D"), std::string::npos) << text;
        EXPECT_NE(text.find(f.says), std::string::npos) << text;
        injector.Clear();
        // Nothing of the bad replies is left to spoil the next exchange.
        EXPECT_EQ(RaisedSaying([] { EXPECT_EQ(Read(), 250); }), -1);
    }
}

TEST_F(DeckRepliesTest, AGarbledAcknowledgementIsNotValidAndARefusalStaysARefusal) {
    std::string text;
    injector.Arm(sim::LineInjector::GARBAGE, sim::LineInjector::ACK, -1);
    EXPECT_EQ(RaisedSaying([] { VtrStop(); }, &text), DECK_ERR_REPLY);
    EXPECT_NE(text.find("20 00 20 answered"), std::string::npos) << text;
    injector.Clear();
    ASSERT_EQ(deck->Control("nak 3"), "ok");
    EXPECT_EQ(RaisedSaying([] { VtrStop(); }, &text), DECK_ERR_REFUSED);
    EXPECT_NE(text.find("20 00 20: 11 12"), std::string::npos) << text;
    // A refused sense request is a refusal at once, not a second's silence.
    ASSERT_EQ(deck->Control("nak 3"), "ok");
    EXPECT_EQ(RaisedSaying([] { VtrStatusRequest(); }), DECK_ERR_REFUSED);
    EXPECT_EQ(RaisedSaying([] { VtrStop(); }), -1);
}

// A deck whose reading is well formed but elsewhere cannot be told by its reply: what it says
// is what is shown (a capture then finds its pictures out of place).
TEST_F(DeckRepliesTest, AWellFormedReplyIsTakenAsItIs) {
    injector.Arm(sim::LineInjector::SHIFT, sim::LineInjector::TIME, 1, 1500);
    EXPECT_EQ(Read(), 250 + 1500);
    EXPECT_EQ(Read(), 250);
    EXPECT_EQ(injector.Injected(), 1);
}

} // namespace
