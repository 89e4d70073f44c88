// The serial deck driver and the VTR wrappers against the simulated deck on a pseudo-terminal:
// the bytes on the wire, the replies and their faults, transport and the location task.
#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "platform/frameclock.h"
#include "sim/decktest.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"
#include "video/serialdeck.h"
#include "video/vtr.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using simtest::Wire;

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Location requests until the condition holds (5 s at most).
void WaitFor(const std::function<bool()>& condition) {
    const double until = Seconds() + 5;
    while (Seconds() < until) {
        VtrLocationRequest(1);
        if (condition()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A deck on the line, a VTR defined on it and opened, as the VTR page opens it.
class DeckTest : public ::testing::Test {
protected:
    void Start(bool pal = true, const std::string& timecode = "LTC",
               std::vector<std::string> options = {}) {
        ErrorInit();
        VtrResetDefinitions();
        VideoStandard = pal ? VIDEO_STANDARD_PAL : VIDEO_STANDARD_NTSC;
        options.push_back("--standard");
        options.push_back(pal ? "pal" : "ntsc");
        deck = std::make_unique<simtest::Deck>(options);
        ASSERT_TRUE(deck->ready());
        driver = simtest::OpenVtrOn(*deck, timecode);
        ASSERT_NE(driver, nullptr);
    }
    void TearDown() override {
        VtrLocationProcess(2);
        VtrCloseCurrent();
        VtrResetDefinitions();
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    // What the deck received while f ran.
    std::string Sent(const std::function<void()>& f) {
        const size_t before = deck->received().size();
        f();
        return deck->received().substr(before);
    }

    // How far what the page is shown lies from where the deck's head was when the location task
    // last set it (the deck moving at speed times play speed, 25 frames a second): on a loaded
    // machine the task may poll late, but what it shows must be what the deck said then.
    int ShownBehind(double speed) {
        const int head = deck->Position();
        const double now = Seconds();
        VtrLocationRequest(1);
        const int shown = TCIntsToFrames(VtrHours, VtrMinutes, VtrSeconds, VtrFrames, VtrFCM);
        const double age = now - SerialDeckStateOf(driver).updated;
        const int then = head - int(std::lround((age > 0 ? age : 0) * 25.0 * speed));
        return then - shown;
    }

    TestHome home;
    MpSession mp{2};
    std::unique_ptr<simtest::Deck> deck;
    VtrDriver* driver = nullptr;
};

TEST_F(DeckTest, OpeningSetsTheLineAndReadsTheStatus) {
    Start();
    // The deck answers only on a line set as a deck wants it: the status came back.
    EXPECT_FALSE(VtrStatus & VTR_LOCAL) << PrintStatus(VtrStatus);
    EXPECT_TRUE(VtrStatus & VTR_STOP) << PrintStatus(VtrStatus);
    EXPECT_EQ(deck->received(), Wire("61 20 0D 8E"));
}

TEST_F(DeckTest, CommandsGoOutAsTheirBytes) {
    struct {
        bool pal;
        std::function<void()> call;
        const char* bytes;
    } const cases[] = {
        {false, [] { VtrSetIn(1, 2, 3, 4, 1); }, "44 14 04 83 02 01 E2"},
        {true, [] { VtrSetIn(1, 2, 3, 4, 1); }, "44 14 04 03 02 81 E2"},
        {true, [] { VtrSetOut(0, 0, 10, 0, 0); }, "44 15 00 10 00 00 69"},
        {true, [] { VtrStop(); }, "20 00 20"},
        {true, [] { VtrPlay(); }, "20 01 21"},
        {true, [] { VtrReverse(); }, "21 22 40 83"},
        {true, [] { VtrPause(); }, "21 13 00 34"},
        {true, [] { VtrFastForward(); }, "20 10 30"},
        {true, [] { VtrRewind(); }, "20 20 40"},
        {true, [] { VtrJogForwardCmd(); }, "21 11 20 52"},
        {true, [] { VtrJogReverseCmd(); }, "21 21 20 62"},
        {true, [] { VtrAuto(1); }, "40 41 81"},
        {true, [] { VtrEditVideo(1 | 2 | 4); }, "41 30 53 C4"},
        {true, [] { VtrEditOn(); }, "20 65 85"},
        {true, [] { VtrEditOff(); }, "20 64 84"},
        {true, [] { VtrResetInOut(); }, "40 20 60 40 21 61"},
        // 150 frames of preroll at 25 a second: six seconds.
        {true, [] { VtrPreroll(); }, "44 31 00 06 00 00 7B 20 30 50"},
        {true, [] { VtrCueTo(0, 0, 0, 0, 0); }, "24 31 00 00 00 00 55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Start(c.pal);
        // The first exchanges are the opening's status read; the call's bytes follow.
        EXPECT_EQ(Sent(c.call).substr(0, Wire(c.bytes).size()), Wire(c.bytes));
        TearDown();
        deck.reset();
    }
}

TEST_F(DeckTest, TheTimeSenseAsksForTheConfiguredTimecode) {
    for (auto [type, bytes] : {std::pair{"LTC", "61 0C 01 6E"}, std::pair{"VITC", "61 0C 02 6F"},
                               std::pair{"AUTO", "61 0C 03 70"}}) {
        SCOPED_TRACE(type);
        Start(true, type);
        EXPECT_EQ(Sent([] { VtrLocationRequest(0); }), Wire(bytes));
        TearDown();
        deck.reset();
    }
}

TEST_F(DeckTest, ShuttleSendsOnlyChangesOfSpeed) {
    Start();
    EXPECT_EQ(Sent([] { VtrShuttle(0.0f); }), "") << "a first shuttle to 0 sends nothing";
    EXPECT_EQ(Sent([] { VtrShuttle(1.0f); }), Wire("21 13 80 B4"));
    EXPECT_EQ(Sent([] { VtrShuttle(1.0f); }), "") << "the same speed again";
    EXPECT_EQ(Sent([] { VtrShuttle(2.0f); }), "") << "clamped to 1, the same speed";
    EXPECT_EQ(Sent([] { VtrShuttle(0.5f); }), Wire("21 13 40 74"));
    EXPECT_EQ(Sent([] { VtrShuttle(-0.25f); }), Wire("21 23 20 64"));
    EXPECT_EQ(Sent([] { VtrShuttle(0.0f); }), Wire("21 23 00 44"));
}

TEST_F(DeckTest, StandbyWithoutACassetteSendsNothing) {
    Start();
    ASSERT_EQ(deck->Control("eject"), "ok");
    VtrStatusRequest();
    ASSERT_TRUE(VtrStatus & VTR_NO_CASSETTE);
    EXPECT_EQ(Sent([&] { EXPECT_EQ(driver->Standby(driver, 1), 0); }), "");
}

TEST_F(DeckTest, AnAcknowledgementAfterOneStrayByteIsTaken) {
    Start();
    ASSERT_EQ(deck->Control("stray 1"), "ok");
    EXPECT_EQ(driver->Stop(driver), 0);
    const std::string trace = deck->TraceWith("send <55=U><10><01><11>");
    EXPECT_NE(trace.find("send <55=U><10><01><11>"), std::string::npos) << trace;
    EXPECT_EQ(driver->Play(driver, 1.0f), 0) << "nothing left over";
}

TEST_F(DeckTest, TimeRepliesGiveFieldAndDropFrame) {
    Start(false);
    ASSERT_EQ(deck->Control("cue 1803"), "ok"); // 00;01;00;05 on a drop-frame tape
    VtrStatus = 0;
    VtrLocationRequest(0);
    EXPECT_EQ(VtrHours * 10000 + VtrMinutes * 100 + VtrSeconds, 100);
    EXPECT_EQ(VtrFrames, 5);
    EXPECT_TRUE(VtrStatus & VTR_DROP_FRAME);
    // The decoding alone: frames byte 0x45 is 5 frames and drop-frame; seconds byte 0x80 alone
    // is field 1.
    struct {
        uint8_t reply[7];
        int frames, seconds, field;
        bool drop;
    } const cases[] = {
        {{0x74, 0x04, 0x45, 0x00, 0x00, 0x00, 0}, 5, 0, 0, true},
        {{0x74, 0x04, 0x00, 0x80, 0x00, 0x00, 0}, 0, 0, 1, false},
        {{0x74, 0x04, 0x29, 0x59, 0x00, 0x81, 0}, 29, 59, 1, false},
    };
    for (const auto& c : cases) {
        int h, m, s, f, field;
        bool drop;
        ASSERT_TRUE(deck::DecodeTime(c.reply, &h, &m, &s, &f, &field, &drop));
        EXPECT_EQ(f, c.frames);
        EXPECT_EQ(s, c.seconds);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(drop, c.drop);
    }
}

TEST(DeckStatus, EveryStatusBitComesFromItsByte) {
    struct {
        int byte;
        uint8_t bits;
        uint32_t status;
    } const cases[] = {
        {0, 0x01, VTR_LOCAL},
        {0, 0x20, VTR_NO_CASSETTE},
        {1, 0x01, VTR_PLAY},
        {1, 0x02, VTR_REC},
        {1, 0x04, VTR_FASTFORWARD},
        {1, 0x08, VTR_REWIND},
        {1, 0x10, VTR_EJECT},
        {1, 0x20, VTR_STOP},
        {1, 0x80, VTR_STANDBY_ON},
        {2, 0x01, VTR_CUEUP_COMPLETE},
        {2, 0x02, VTR_STILL},
        {2, 0x08, VTR_VARISPEED},
        {2, 0x10, VTR_JOG},
        {2, 0x20, VTR_SHUTTLE},
        {3, 0x80, VTR_AUTO_MODE},
        {4, 0x01, VTR_PREROLL},
        {4, 0x02, VTR_PREVIEW},
        {4, 0x04, VTR_AUTOEDIT},
        {4, 0x08, VTR_REVIEW},
        {4, 0x10, VTR_EDIT},
        {4, 0x40, VTR_EE},
        {5, 0x10, VTR_INSERT},
        {5, 0x20, VTR_ASSEMBLE},
        {5, 0x40, VTR_VIDEO},
        {8, 0x01, VTR_REC_INHIBIT},
        {8, 0x10, VTR_EOT},
        // Bits the word does not carry.
        {0, 0xDE, 0},
        {3, 0x7F, 0},
        {6, 0xFF, 0},
    };
    for (const auto& c : cases) {
        uint8_t d[13] = {};
        d[c.byte] = c.bits;
        EXPECT_EQ(deck::DecodeStatus(d), c.status | VTR_DIRECTION_POS)
            << "D" << c.byte << " " << int(c.bits);
    }
    uint8_t d[13] = {};
    d[2] = 0x04;
    EXPECT_EQ(deck::DecodeStatus(d), uint32_t(VTR_DIRECTION_NEG));
}

// ---- Faults ----

constexpr int LINE_GONE = -2; // 199 from the read, or 198 from the write

struct Fault {
    const char* request;
    int command, status, time; // the codes of a command, a status read and a time read
};

class DeckFaultTest : public DeckTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(DeckFaultTest, EachFaultGivesItsCodeAndTheNextExchangeWorks) {
    const Fault& fault = GetParam();
    Start();
    VtrPreRollNumeric.value = 120;
    VtrRecordDelayNumeric.value = 3;
    const int current = VtrCurrent;
    struct {
        const char* what;
        int expected;
        std::function<int()> call;
    } const exchanges[] = {
        {"command", fault.command, [&] { return driver->Stop(driver); }},
        {"status", fault.status,
         [&] {
             uint32_t s = 0;
             return driver->StatusRequest(driver, &s);
         }},
        {"time", fault.time,
         [&] {
             int h, m, s, f, field;
             uint32_t st = 0;
             return driver->LocationRequest(driver, &h, &m, &s, &f, &field, &st, 0);
         }},
    };
    for (const auto& e : exchanges) {
        SCOPED_TRACE(std::string(fault.request) + " on a " + e.what);
        ASSERT_EQ(deck->Control(fault.request), "ok");
        const double before = Seconds();
        const int code = e.call();
        if (e.expected == LINE_GONE) {
            EXPECT_TRUE(code == DECK_ERR_READ || code == DECK_ERR_PORT) << code;
        } else {
            EXPECT_EQ(code, e.expected);
        }
        const double took = Seconds() - before;
        if (e.expected == DECK_ERR_SILENT) {
            EXPECT_GE(took, 0.9) << "after a second's silence";
        }
        EXPECT_LT(took, 3.0);
        EXPECT_TRUE(SerialDeckLockFree(driver));
        EXPECT_EQ(VtrCurrent, current);
        EXPECT_EQ(VtrPreRollNumeric.value, 120);
        EXPECT_EQ(VtrRecordDelayNumeric.value, 3);
        // The deck answers again: the next command works (a dropped line may take one more
        // try while it comes back).
        int next = driver->Play(driver, 1.0f);
        for (int i = 0; next != 0 && i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            next = driver->Play(driver, 1.0f);
        }
        EXPECT_EQ(next, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DeckFaultTest,
    ::testing::Values(Fault{"nak 1", DECK_ERR_REFUSED, DECK_ERR_REFUSED, DECK_ERR_REFUSED},
                      // Commands refused, the sense requests answered.
                      Fault{"refuse 1", DECK_ERR_REFUSED, 0, 0},
                      Fault{"silence 1", DECK_ERR_SILENT, DECK_ERR_SILENT, DECK_ERR_SILENT},
                      // Replies cut short or garbled are no replies, and no refusals either.
                      Fault{"short 1", DECK_ERR_REPLY, DECK_ERR_STATUS, DECK_ERR_TIME},
                      Fault{"malformed 1", DECK_ERR_REPLY, DECK_ERR_STATUS, DECK_ERR_TIME},
                      Fault{"drop 300", LINE_GONE, LINE_GONE, LINE_GONE}),
    [](const ::testing::TestParamInfo<Fault>& i) {
        std::string n = i.param.request;
        return n.substr(0, n.find(' '));
    });

// ---- Transport ----

TEST_F(DeckTest, ALocalDeckRefusesTransportButTakesTheEditMode) {
    Start();
    ASSERT_EQ(deck->Control("local 1"), "ok");
    VtrStatusRequest();
    ASSERT_TRUE(VtrStatus & VTR_LOCAL);
    MessageBuffer[0] = 0;
    EXPECT_EQ(Sent([] { EXPECT_EQ(Raised([] { VtrPlay(); }), -1); }), "");
    EXPECT_STREQ(MessageBuffer, MessageText(473));
    EXPECT_EQ(Sent([] { VtrAuto(1); }), Wire("40 41 81"));
}

TEST_F(DeckTest, RetriesCarryACommandOverPassingFailures) {
    Start();
    VtrOutputRetryNumeric.value = 3;
    ASSERT_EQ(deck->Control("nak 2"), "ok");
    EXPECT_EQ(Raised([] { VtrStop(); }), -1);
    VtrOutputRetryNumeric.value = 2;
    ASSERT_EQ(deck->Control("nak 2"), "ok");
    EXPECT_EQ(Raised([] { VtrStop(); }), DECK_ERR_REFUSED);
    EXPECT_EQ(Raised([] { VtrStop(); }), -1);
}

TEST_F(DeckTest, NextFrameJogsOneAndCuesThree) {
    Start();
    ASSERT_EQ(deck->Control("cue 250"), "ok");
    VtrLocationRequest(0);
    std::string sent = Sent([] { VtrNextFrame(1); });
    EXPECT_EQ(sent.find(Wire("21 11 20 52")), 0u) << sent;
    EXPECT_NE(sent.find(Wire("21 13 00 34")), std::string::npos) << "paused after the jog";
    EXPECT_GE(deck->Position(), 251);
    VtrLocationRequest(0);
    const int from = TCIntsToFrames(VtrHours, VtrMinutes, VtrSeconds, VtrFrames, VtrFCM);
    sent = Sent([] { VtrNextFrame(3); });
    EXPECT_EQ(sent.find(Wire("24 31")), 0u) << sent;
    EXPECT_TRUE(VtrStatus & VTR_CUEUP_COMPLETE);
    EXPECT_EQ(deck->Position(), from + 3);
}

TEST_F(DeckTest, AwaitingAClearedBitReturnsAtOnceAndCueingEndsOnTheTarget) {
    Start();
    ASSERT_EQ(deck->Control("cue 100"), "ok");
    const double before = Seconds();
    EXPECT_EQ(VtrAwaitStatus(VTR_PLAY, 0, 0), 1);
    EXPECT_LT(Seconds() - before, 0.5);
    // Cued by the deck's own winding: within one frame of the target, in the same second.
    EXPECT_EQ(VtrCueTo(0, 0, 30, 10, 0), 0);
    EXPECT_EQ(VtrSeconds, 30);
    EXPECT_LE(std::abs(VtrFrames - 10), 1);
    EXPECT_LE(std::abs(deck->Position() - (30 * 25 + 10)), 1);
}

TEST_F(DeckTest, TheDropFrameBitSetsTheFrameCodeModeOnlyInNtsc) {
    Start(true);
    VtrFCM = FCM_25;
    VtrStatus = VTR_DROP_FRAME;
    VtrUpdateTimeCode(0);
    EXPECT_EQ(VtrFCM, FCM_25) << "PAL";
    TearDown();
    deck.reset();
    Start(false);
    ASSERT_EQ(deck->Control("cue 2000"), "ok");
    VtrUpdateTimeCode(0);
    EXPECT_EQ(VtrFCM, FCM_30_DROP);
    ASSERT_EQ(deck->Control("eject"), "ok");
    VtrUpdateTimeCode(0);
    EXPECT_EQ(VtrFCM, FCM_30);
    EXPECT_EQ(std::string(PrintStatus(VTR_PLAY | VTR_DROP_FRAME)), " PLAY DROP_FRAME");
}

TEST_F(DeckTest, APortThatIsNoTerminalLeavesTheDeckLocal) {
    ErrorInit();
    VtrResetDefinitions();
    testing::internal::CaptureStdout();
    const std::string line = "Vtr SONY, Nowhere, , , , , \"" + (home / "cfg").string() + "\"";
    ASSERT_EQ(VtrConfig(line.c_str()), 1);
    VtrInit();
    testing::internal::GetCapturedStdout();
    VtrOpenCurrent();
    driver = Vtr[VtrCurrent].driver;
    EXPECT_TRUE(VtrStatus & VTR_LOCAL);
    EXPECT_EQ(driver->Open(driver), DECK_ERR_PORT);
    MessageBuffer[0] = 0;
    EXPECT_EQ(Raised([] { VtrPlay(); }), -1);
    EXPECT_STREQ(MessageBuffer, MessageText(473));
}

TEST_F(DeckTest, ACueTheDeckNeverReachesEndsAtAPenPressAndPausesTheDeck) {
    Start(true, "LTC", {"--length", "100"}); // four seconds of tape: 00:05:00:00 is past its end
    static int polls;
    polls = 0;
    VtrHooks.penDown = [] { return ++polls > 20 ? 1 : 0; };
    EXPECT_EQ(VtrCueTo(0, 5, 0, 0, 0), 1);
    VtrHooks.penDown = nullptr;
    EXPECT_NE(deck->received().find(Wire("21 13 00 34")), std::string::npos) << "paused";
}

TEST_F(DeckTest, ARecordSwitchedToTheNetworkProtocolHasNoDriverAndDoesNothing) {
    Start();
    VtrProtocol = VTR_PROTOCOL_VLAN;
    VtrProtocolSC();
    EXPECT_EQ(Vtr[VtrCurrent].driver, nullptr);
    EXPECT_EQ(Vtr[VtrCurrent].protocol, VTR_PROTOCOL_VLAN);
    EXPECT_EQ(Sent([] {
                  EXPECT_EQ(Raised([] {
                                VtrPlay();
                                VtrStop();
                                VtrShuttle(1.0f);
                                VtrLocationRequest(1);
                                EXPECT_EQ(VtrCueTo(0, 0, 1, 0, 0), 0);
                            }),
                            -1);
              }),
              "");
    // Back to the serial protocol: a driver again, and the deck answers.
    VtrProtocol = VTR_PROTOCOL_SERIAL;
    VtrProtocolSC();
    ASSERT_NE(Vtr[VtrCurrent].driver, nullptr);
    driver = Vtr[VtrCurrent].driver;
    EXPECT_EQ(Sent([] { VtrStop(); }).find(Wire("20 00 20")) != std::string::npos, true);
}

// ---- The location task ----

TEST_F(DeckTest, TheLocationTaskFollowsAPlayingDeck) {
    Start();
    ASSERT_EQ(deck->Control("cue 250"), "ok");
    VtrLocationProcess(0);
    VtrPlay();
    // A still deck is polled three times a second: the task sees the play at its next poll.
    // (its time reply follows the status one).
    WaitFor([] { return (VtrStatus & VTR_PLAY) && VtrFrames != 0; });
    const double until = Seconds() + 10;
    int checks = 0;
    while (Seconds() < until) {
        const int behind = ShownBehind(1.0);
        ASSERT_LE(std::abs(behind), 2) << "after " << checks << " checks";
        ++checks;
        std::this_thread::sleep_for(std::chrono::milliseconds(37));
    }
    EXPECT_TRUE(VtrStatus & VTR_PLAY);
    EXPECT_GT(SerialDeckStateOf(driver).polls, 50);
}

// The task binds itself to the disk-read processor and leaves any real-time priority it was
// started with; a refusal is said on the console and the polls go on.
TEST_F(DeckTest, TheLocationTaskPollsOnTheDiskReadProcessorInOrdinaryTime) {
    for (const int refuse : {0, EPERM}) {
        SCOPED_TRACE(refuse);
        Start();
        FakeRealtime::Take();
        FakeRealtime::refuse = refuse;
        testing::internal::CaptureStdout();
        VtrLocationProcess(0);
        std::vector<std::string> calls;
        const double until = Seconds() + 5;
        while (Seconds() < until && calls.size() < 2) {
            for (std::string& c : FakeRealtime::Take())
                calls.push_back(std::move(c));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const int polls = SerialDeckStateOf(driver).polls;
        WaitFor([&] { return SerialDeckStateOf(driver).polls > polls; });
        VtrLocationProcess(2);
        std::fflush(stdout);
        const std::string console = testing::internal::GetCapturedStdout();
        FakeRealtime::refuse = 0;
        EXPECT_EQ(calls, (std::vector<std::string>{"bind " + std::to_string(MpDiskReadProcessor()),
                                                   "priority 0"}));
        EXPECT_GT(SerialDeckStateOf(driver).polls, polls);
        EXPECT_EQ(console.find("Sony NDPRI failed\n") != std::string::npos, refuse != 0) << console;
        VtrCloseCurrent();
    }
}

TEST_F(DeckTest, TheLocationTaskEstimatesAShuttleBetweenPolls) {
    Start();
    ASSERT_EQ(deck->Control("cue 250"), "ok");
    VtrLocationProcess(0);
    VtrShuttle(0.5f);
    WaitFor([] { return (VtrStatus & VTR_SHUTTLE) && VtrFrames != 0; });
    const double until = Seconds() + 3;
    while (Seconds() < until) {
        ASSERT_LE(std::abs(ShownBehind(1.0)), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(23));
    }
    EXPECT_GT(SerialDeckStateOf(driver).polls, 5) << "the task went on polling";
}

TEST_F(DeckTest, ASilentDeckShowsLocalUntilItAnswersAgain) {
    Start();
    VtrLocationProcess(0);
    VtrPlay();
    WaitFor([] { return (VtrStatus & VTR_PLAY) != 0; });
    ASSERT_FALSE(VtrStatus & VTR_LOCAL);
    ASSERT_EQ(deck->Control("silence 1000000"), "ok");
    const double silent = Seconds();
    while (!(VtrStatus & VTR_LOCAL) && Seconds() - silent < 3) {
        VtrLocationRequest(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(VtrStatus & VTR_LOCAL);
    // The read's one-second time-out, and the poll cycle it may have begun in.
    EXPECT_LT(Seconds() - silent, 1.25);
    ASSERT_EQ(deck->Control("silence 0"), "ok");
    const double back = Seconds();
    while ((VtrStatus & VTR_LOCAL) && Seconds() - back < 5) {
        VtrLocationRequest(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(VtrStatus & VTR_LOCAL);
    // Stopping the task while it waits on the line leaves nothing blocked and the lock free.
    ASSERT_EQ(deck->Control("silence 1000000"), "ok");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double stop = Seconds();
    VtrLocationProcess(2);
    EXPECT_LT(Seconds() - stop, 0.5);
    EXPECT_FALSE(MpIsTaskRunning(driver->task));
    EXPECT_TRUE(SerialDeckLockFree(driver));
}

// The clock's frames at the moment t (seconds on the steady clock), with their fraction.
double ClockFrames(const platform::FrameClock& clock, double t) {
    return (t - clock.SecondsAt(0)) * clock.Rate();
}

// A deck on a real-time clock whose rate changes after the deck started and comes back half-way
// through one of the frames the deck locked to: play takes up on the clock's ticks as they are
// then, as a deck on house sync follows the reference. Its head then runs a whole number of
// frames from the clock's count, so the frame a time reply names just after a tick is the one
// the deck records there; half a frame off, a print synced on such replies lands a place early.
TEST_F(DeckTest, PlayOnARealTimeClockTakesUpOnItsTicksAfterItsRateChanged) {
    testsupport::TempDir dir;
    const std::string clockPath = (dir / "clock").string();
    platform::FrameClock clock;
    std::string why;
    ASSERT_TRUE(clock.Open(clockPath, &why)) << why;
    clock.SetRate(25);
    Start(true, "LTC", {"--at", "100", "--clock", clockPath});
    if (HasFatalFailure()) return;
    // The ticks the deck locked to as it started; the clock's new ones half a frame from them.
    const double zero = clock.SecondsAt(0);
    auto shift = [&] {
        const double f = ClockFrames(clock, zero);
        return f - std::floor(f);
    };
    for (int tries = 0; tries < 20 && std::fabs(shift() - 0.5) > 0.08; ++tries) {
        clock.SetRate(30);
        for (;;) {
            const double into = (Seconds() - zero) * 25;
            if (std::fabs(into - std::floor(into) - 0.5) < 0.03) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        clock.SetRate(25);
    }
    ASSERT_LT(std::fabs(shift() - 0.5), 0.08) << "the clock's ticks did not move";
    VtrPlay();
    // The head less the clock's frames lies between the two taken at the request and at its
    // answer: a whole number there when the head changes frame on the clock's ticks.
    int answers = 0;
    for (int tries = 0; tries < 400 && answers < 5; ++tries) {
        const double asked = ClockFrames(clock, Seconds());
        std::istringstream in(deck->Control("position"));
        const double answered = ClockFrames(clock, Seconds());
        if (answered - asked > 0.35) continue; // too slow an answer to tell
        std::string ok;
        int count = 0, field = 0;
        double speed = 0, exact = 0;
        in >> ok >> count >> field >> speed >> exact;
        ASSERT_EQ(ok, "ok");
        if (speed != 1) {
            EXPECT_LT(tries, 100) << "the deck does not play: " << in.str();
            continue;
        }
        const double low = exact - answered - 0.03, high = exact - asked + 0.03;
        EXPECT_LE(std::ceil(low), std::floor(high))
            << "the head is " << exact - asked - std::round(exact - asked)
            << " of a frame off the clock's ticks";
        ++answers;
    }
    EXPECT_GT(answers, 0) << "no answer came quickly enough to tell";
}

} // namespace
