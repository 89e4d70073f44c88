// The message object on its own, with the test at the other end of a socket pair: the request
// bytes it writes, the replies it takes and refuses, the limits of its buffers; and the block's
// check of its state words.
#include "audio/exchangeblock.h"
#include "audio/servertest.h"

#include <sys/socket.h>

using namespace audiotest;

namespace {

// Drives one SoMessage over a socket pair: the message owns one end, and the tests read its raw
// request bytes and write raw replies at the other. SetUp also publishes it as p_zozuv_msg, which
// is how checkAck finds the reply under test. Two tests without the fixture attach ZozuvBlockHold
// objects to the shared block and look at what its state words do to a second attachment. The
// reply timeout is a global, so the fixture shortens it for a test and puts it back afterwards.
class SoMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_), 0);
        zozuvReplyTimeoutMs = 200;
        message_ = new SoMessage(pair_[0], 0);
        p_zozuv_msg = message_;
    }
    // The global pointer is cleared before the delete, so it is not left pointing at a dead
    // message. The timeout goes back to 10000 for tests that run later in the same process.
    void TearDown() override {
        p_zozuv_msg = nullptr;
        delete message_; // closes its end
        close(pair_[1]);
        zozuvReplyTimeoutMs = 10000;
    }
    // MSG_DONTWAIT makes a request that was not sent come back as an empty vector instead of
    // blocking the test. One read is enough, as the longest request is 31 cells, 248 bytes.
    std::vector<uint8_t> Sent() {
        std::vector<uint8_t> bytes(2048);
        const ssize_t n = recv(pair_[1], bytes.data(), bytes.size(), MSG_DONTWAIT);
        bytes.resize(n > 0 ? size_t(n) : 0);
        return bytes;
    }
    void Answer(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(write(pair_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    int pair_[2];
    SoMessage* message_ = nullptr;
};

// One message serves all the cases in turn, so send must also reset the request: requestCells() is
// back to 1, the header alone, before the next case adds to it.
TEST_F(SoMessageTest, CellsGoOutAsTheyShould) {
    struct Case {
        const char* what;
        std::function<void(SoMessage&)> add;
        std::vector<uint8_t> sent;
    } cases[] = {
        {"shorts", [](SoMessage& m) { m.add(short(2)), m.add(short(-1)); }, Request({S(2), S(-1)})},
        {"a long", [](SoMessage& m) { m.add(-2L); }, Request({L(-2)})},
        {"a double", [](SoMessage& m) { m.add(0.5); }, Request({D(0.5)})},
        {"the empty string", [](SoMessage& m) { m.add(""); }, Request({T("")})},
        {"7 bytes", [](SoMessage& m) { m.add("1234567"); }, Request({T("1234567")})},
        {"8 bytes", [](SoMessage& m) { m.add("12345678"); }, Request({T("12345678")})},
        {"31 cells in all",
         [](SoMessage& m) {
             // 30 arguments and the header make 31 cells, 248 bytes: the largest request whose
             // length still fits the first byte. Its empty expectation means that only the length
             // is checked.
             for (int i = 0; i < 30; ++i)
                 m.add(short(i));
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.add(*message_);
        EXPECT_EQ(message_->send(), 0);
        const std::vector<uint8_t> sent = Sent();
        if (!c.sent.empty()) {
            EXPECT_EQ(Hex(sent), Hex(c.sent));
        }
        EXPECT_EQ(sent.size() % 8, 0u);
        EXPECT_EQ(sent[0], sent.size() % 256);
        EXPECT_EQ(message_->requestCells(), 1);
    }
    // The empty string takes a header, a count and one text cell. Eight characters leave no room
    // for the closing zero in the first text cell, so a second is needed.
    EXPECT_EQ(Request({T("")}).size(), 3 * 8u);
    EXPECT_EQ(Request({T("12345678")}).size(), 4 * 8u);
}

TEST_F(SoMessageTest, RequestsPastTheirLimitsAreRefusedBeforeAnyOverrun) {
    for (int i = 0; i < 31; ++i) // 32 cells with the header: the length byte would say 0
        message_->add(short(i));
    EXPECT_EQ(message_->send(), -1);
    EXPECT_NE(message_->failure().find("longer than the 31"), std::string::npos);
    EXPECT_TRUE(Sent().empty());
    SoMessage big(0, 0); // no channel: only the buffer's limit applies
    for (int i = 0; i < 200; ++i)
        big.add(short(i)); // past the 128 cells of the buffer: not written
    big.add("a long text that would run far beyond the end of the buffer");
    // The count stops at the buffer's size, and neither the later shorts nor the text move it
    // further.
    EXPECT_EQ(big.requestCells(), SO_MESSAGE_CELLS);
    EXPECT_EQ(big.send(), -1);
    EXPECT_NE(big.failure().find("does not fit"), std::string::npos);
}

TEST_F(SoMessageTest, RepliesAreTakenWholeOrRefused) {
    // Builds a reply from the first bytes of its header, padded with zeros to one 8-byte cell, and
    // the cells that follow.
    auto cells = [](std::initializer_list<uint8_t> header, std::vector<uint8_t> rest) {
        std::vector<uint8_t> out(header);
        out.resize(8, 0);
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    };
    // The first two bytes are a big-endian short: 0 and 100 read as 100.
    const std::vector<uint8_t> ack = {0, 100, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        // Ends the stream after the reply, so the message meets an end of file instead of waiting
        // for its timeout.
        bool closeAfter;
        int received;
        const char* failure; // "" when none
        int ack;
    } cases[] = {
        {"an acknowledgement", cells({2}, ack), false, 0, "", 1},
        {"a header of 1: nothing in it", cells({1}, {}), false, 0, "", 0},
        {"a header of 0", cells({0}, {}), false, -1, "reply header of 0 cells", 0},
        {"129 cells", cells({129}, ack), false, -1, "reply header of 129 cells", 0},
        {"cut short", cells({3}, ack), true, -1, "in the middle of reply", 0},
        {"silence", {}, false, -1, "no reply header within", 0},
        {"half a header", {2, 0, 0}, true, -1, "in the middle of reply header", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh pair: a side shut for writing cannot be opened again, and unread
        // bytes would become the next case's reply.
        TearDown();
        SetUp();
        Answer(c.reply);
        if (c.closeAfter) shutdown(pair_[1], SHUT_WR);
        testing::internal::CaptureStdout();
        EXPECT_EQ(message_->receive(), c.received);
        // The empty text is found in any string, so for the good replies it is the next check, on
        // failed(), that counts.
        EXPECT_EQ(message_->failure().find(c.failure) != std::string::npos, true)
            << message_->failure();
        EXPECT_EQ(message_->failed(), *c.failure != 0);
        // Cell 0 is the header, so reading starts at 1, after a refused reply too.
        EXPECT_EQ(message_->replyPosition(), 1);
        if (c.received == 0) {
            EXPECT_EQ(checkAck(), c.ack);
        }
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(SoMessageTest, AStringCountPastTheReplyIsAFailureNotAnOverrun) {
    std::vector<uint8_t> reply(24, 0);
    reply[0] = 3;
    reply[9] = 5; // five text cells, where one cell follows
    reply[17] = 100;
    Answer(reply);
    // The header's 3 cells match the 24 bytes, so the reply is received whole; the wrong count
    // comes to light only when the string is read.
    ASSERT_EQ(message_->receive(), 0);
    EXPECT_STREQ(message_->get_string(), "");
    EXPECT_TRUE(message_->failed());
    EXPECT_NE(message_->failure().find("runs past the reply"), std::string::npos);
}

TEST(ZozuvExchangeBlock, StateWordsOtherThan1And2AreRefused) {
    RunDir run;
    ZozuvBlockHold first;
    std::string why;
    ASSERT_EQ(first.Attach(&why), 0) << why;
    first.block()->replyState.store(7);
    ZozuvBlockHold second;
    EXPECT_EQ(second.Attach(&why), -1);
    EXPECT_NE(why.find("hold 1 and 7"), std::string::npos) << why;
    // The refusal leaves nothing behind: once the word is valid again, the same hold can attach.
    first.block()->replyState.store(ZOZUV_SLOT_FREE);
    EXPECT_EQ(second.Attach(&why), 0) << why;
    EXPECT_EQ(second.block()->maker, uint32_t(getpid()));
}

TEST(ZozuvExchangeBlock, WhatSidesThatAreGoneLeftPostedIsCleared) {
    RunDir run;
    const pid_t child = fork();
    // _exit runs no destructors, so the child's hold is not given back in order and both words
    // stay posted.
    if (child == 0) { // a side that posts a request and dies without a word
        ZozuvBlockHold hold;
        std::string why;
        if (hold.Attach(&why) != 0) _exit(1);
        hold.block()->requestState.store(ZOZUV_SLOT_POSTED);
        hold.block()->replyState.store(ZOZUV_SLOT_POSTED);
        _exit(0);
    }
    int status = 0;
    // The child is reaped before the parent attaches, so its process is truly gone by then.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ZozuvBlockHold hold;
    std::string why;
    ASSERT_EQ(hold.Attach(&why), 0) << why;
    EXPECT_EQ(hold.block()->requestState.load(), ZOZUV_SLOT_FREE);
    EXPECT_EQ(hold.block()->replyState.load(), ZOZUV_SLOT_FREE);
}

} // namespace
