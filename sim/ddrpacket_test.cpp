// The packet recorder's controller against its deck side on a pseudo-terminal: the packets on
// the wire, what the recorder then does, and the line's faults.
#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "sim/ddrtest.h"
#include "video/ddr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class PacketRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
        VideoStandard = VIDEO_STANDARD_PAL;
        deck = std::make_unique<simtest::DeckSide>("a60");
        ASSERT_TRUE(deck->ready());
        simtest::DdrConfigure({"Ddr A60, " + deck->link() + ", 0, 1, 1, , ON, 100, 10"});
        ASSERT_TRUE(DdrValid());
    }
    void TearDown() override {
        if (HasFailure()) std::printf("recorder log:\n%s\n", deck->log().c_str());
        DdrResetDefinitions();
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    // The packets the recorder received while f ran.
    std::vector<std::string> Sent(const std::function<void()>& f) {
        const size_t from = deck->log().size();
        f();
        return deck->Received(from);
    }
    DdrController* controller() { return Ddr[DdrCurrent].controller; }

    TestHome home;
    std::unique_ptr<simtest::DeckSide> deck;
};

using Packets = std::vector<std::string>;

TEST_F(PacketRecorder, CommandsGoOutAsTheirPackets) {
    struct Case {
        const char* what;
        std::function<void()> call;
        Packets packets;
    } cases[] = {
        {"go to 100", [] { DdrGoTo(100); }, {"05 12 C8 00 00"}},
        {"a loop, then stop: one packet",
         [] {
             DdrLoop(10, 20, 1.0f);
             DdrController* c = Ddr[DdrCurrent].controller;
             c->Stop(c);
         },
         {"0D 57 14 00 00 5B 28 00 00 10 00 00 00"}},
        {"play half speed", [] { DdrVariablePlay(0.5f); }, {"05 17 F4 01 00"}},
        {"play reverse", [] { DdrReverse(); }, {"05 17 18 FC FF"}},
        {"the trigger at 1:2:3:4 in BCD", [] { DdrSetTcTrigger(1, 2, 3, 4); }, {"05 50 04 03 02"}},
        {"record two frames, counted in fields",
         [] { DdrRecordFrames(2); },
         {"09 13 00 00 00 14 04 00 00"}},
        {"step back", [] { DdrStepBack(); }, {"09 10 00 00 00 92 FE FF FF"}},
        {"input 2", [] { DdrVideoInput(2); }, {"09 30 01 00 00 2C A0 00 00"}},
        {"the disk's own output", [] { DdrVideoInput(0); }, {"05 30 00 00 00"}},
        {"a prepared play goes with the next send",
         [] {
             DdrPrePlay();
             DdrPostPlay();
         },
         {"05 17 E8 03 00"}},
        {"loop on is queued until the location request",
         [] {
             DdrLoopOn();
             int where = -1;
             DdrLocationRequest(&where);
         },
         {"09 58 00 80 00 00 00 00 00"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sent(c.call), c.packets) << c.what;
}

TEST_F(PacketRecorder, AnUnknownInputSendsNothingAndKeepsTheQueue) {
    DdrLoop(1, 2, 1.0f);
    const DdrPacketState before = DdrPacket;
    EXPECT_EQ(Sent([] { DdrVideoInput(3); }), Packets{});
    EXPECT_EQ(DdrPacket.pointer, before.pointer);
    EXPECT_EQ(DdrPacket.buffer[0], before.buffer[0]);
}

TEST_F(PacketRecorder, TheRecorderMovesAndAnswersWhereItIs) {
    DdrGoTo(100);
    EXPECT_EQ(deck->state().position, 100);
    int where = -1;
    DdrLocationRequest(&where);
    EXPECT_EQ(where, 100);
    // A go-to past the recorder's 749 frames lands on its last frame.
    EXPECT_EQ(DdrFrameNumeric.maximum, 749);
    DdrGoTo(5000);
    EXPECT_EQ(Sent([] { DdrGoTo(5000); }), Packets{"05 12 DA 05 00"});
    DdrGoTo(21);
    const size_t from = deck->log().size();
    DdrLocationRequest(&where);
    EXPECT_EQ(where, 21);
    EXPECT_NE(deck->log().substr(from).find("C0 > 06 08 2A 00 00 0D"), std::string::npos);
}

TEST_F(PacketRecorder, PlayAdvancesTheRecorder) {
    DdrGoTo(10);
    DdrPlay();
    int where = 10;
    for (int i = 0; i < 500 && where <= 12; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        DdrLocationRequest(&where);
    }
    EXPECT_GT(where, 12);
    EXPECT_EQ(deck->state().playing, 1);
    DdrController* c = controller();
    c->Stop(c);
    EXPECT_EQ(deck->state().playing, 0);
}

// What the operator gets when the line misbehaves, and that the next command works.
TEST_F(PacketRecorder, LineFaults) {
    struct Case {
        const char* fault;
        int error; // 0: the command succeeds, 1: it raises, -1: it raises and the line is gone
        bool framing;
    } cases[] = {
        {"line-silence 0", 1, false},
        {"line-no-cr 0", 0, true},
        {"line-long 0", 0, false},
        {"line-drop 0", -1, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(deck->Ask(c.fault), "ok") << c.fault;
        testing::internal::CaptureStdout();
        int raised = 0;
        std::string text;
        try {
            DdrGoTo(40);
        } catch (const ErrorJump&) {
            raised = c.error ? c.error : 1;
            text = ErrorLastText();
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(raised != 0, c.error != 0) << c.fault << ": " << text;
        // Every failure names the port.
        if (raised) {
            EXPECT_NE(text.find(deck->link()), std::string::npos) << c.fault << text;
        }
        EXPECT_EQ(out.find("** framing error") != std::string::npos, c.framing) << c.fault;
        if (c.error == -1) {
            // A dropped line comes back at the same link; the recorder is opened again.
            DdrClosePort();
            DdrOpenPort(Ddr[DdrCurrent]);
        }
        DdrGoTo(41);
        EXPECT_EQ(deck->state().position, 41) << "after " << c.fault;
        EXPECT_EQ(DdrPacket.pointer, 1) << c.fault;
    }
}

TEST_F(PacketRecorder, LeavingThePageStopsUnloopsAndClosesTheLine) {
    DdrLoopOn();
    DdrPlay();
    DdrEnd();
    const DdrController* c = controller();
    EXPECT_EQ(c->handle, -1);
    EXPECT_EQ(DdrMenu, 0);
    const auto s = deck->state();
    EXPECT_EQ(s.playing, 0);
    EXPECT_EQ(s.loop, 0);
}

TEST_F(PacketRecorder, OpensAgainAfterAProgramWasKilledInTheMiddleOfARecording) {
    // The program that had the recorder is killed while the recorder records for it: its line
    // is never put back as it found it.
    DdrClosePort();
    const pid_t pid = fork();
    if (pid == 0) {
        DdrOpenPort(Ddr[DdrCurrent]);
        DdrRecordFrames(2);
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The next start opens it and drives it.
    std::string raised;
    try {
        DdrOpenPort(Ddr[DdrCurrent]);
    } catch (const ErrorJump&) {
        raised = ErrorLastText();
    }
    ASSERT_EQ(raised, "");
    ASSERT_GT(controller()->handle, 0);
    DdrGoTo(41);
    EXPECT_EQ(deck->state().position, 41);
}

// A recorder whose line cannot be opened at start-up is said and left aside; start-up goes on,
// and the recorder's page opens it once it is there.
TEST(PacketRecorderStartUp, GoesOnWithoutALineThatCannotBeOpenedAndTriesItAgainLater) {
    TestHome home;
    ErrorInit();
    MessageInit();
    VideoStandard = VIDEO_STANDARD_PAL;
    simtest::DeckSide deck("a60");
    ASSERT_TRUE(deck.ready());
    const std::string port = (deck.dir().path() / "cabled-later").string();
    testing::internal::CaptureStdout();
    std::string raised;
    try {
        simtest::DdrConfigure({"Ddr A60, " + port + ", 0, 1, 1, , ON, 100, 10"});
    } catch (const ErrorJump&) {
        raised = ErrorLastText();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(raised, "");
    EXPECT_NE(out.find("DDR        : A60 " + port + " not opened: "), std::string::npos) << out;
    EXPECT_NE(out.find("No such file or directory"), std::string::npos) << out;
    EXPECT_EQ(Ddr[0].controller, &DdrEmptyController);
    EXPECT_EQ(DdrCurrent, DdrNoneIndex);
    EXPECT_EQ(DdrMenu, 1);

    // Chosen while its line is still missing: the system's error, the selection unchanged.
    DdrCurrent = 0;
    raised.clear();
    try {
        DdrSelect();
    } catch (const ErrorJump&) {
        raised = ErrorLastText();
    }
    EXPECT_NE(raised.find("No such file or directory"), std::string::npos) << raised;
    EXPECT_NE(raised.find(port), std::string::npos) << raised;
    EXPECT_EQ(DdrCurrent, DdrNoneIndex);

    // Chosen once it is there: opened and driven.
    std::filesystem::create_symlink(std::filesystem::read_symlink(deck.link()), port);
    DdrCurrent = 0;
    DdrSelect();
    ASSERT_EQ(DdrCurrent, 0);
    ASSERT_NE(Ddr[0].controller, &DdrEmptyController);
    EXPECT_EQ(DdrFrameNumeric.maximum, 749);
    DdrGoTo(41);
    EXPECT_EQ(deck.state().position, 41);
    DdrResetDefinitions();
    VideoStandard = VIDEO_STANDARD_NTSC;
}

} // namespace
