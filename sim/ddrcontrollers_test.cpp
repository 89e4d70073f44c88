// The recorder families' controllers against sim-recorder's deck sides: the bytes each sends,
// read back from the recorder's log; the recorder's state after go to, location and play; the
// line settings each recorder insists on; and the faults of the serial lines and connections.
#include "base/error.h"
#include "platform/devclock.h"
#include "platform/frameclock.h"
#include "platform/netlink.h"
#include "platform/serial.h"
#include "platform/videocable.h"
#include "sim/recordertest.h"
#include "video/ddrcontrollers.h"
#include "video/netdrivers.h"
#include "video/scsidrivers.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Op = std::function<void(DdrController*)>;

// Waits for a condition, at most 5 s.
bool Eventually(const std::function<bool()>& done) {
    // The condition is asked before the first pause, so one that already holds costs no waiting.
    // 1000 pauses of at least 5 ms make up the 5 s.
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the final pause, so a condition that came true during it still counts. A
    // time-out comes back as false, and callers that ignore the result let their next expectation
    // report it.
    return done();
}

// The lines of a recorder's log a face received: the serial face's ("C0 L < TEXT"), or a
// network connection's bursts ("Cn < TEXT (count)"), with the text as the log escapes it.
Lines Received(const simtest::Recorder& rec, bool serial) {
    // Both expressions are static because polling calls this function again and again, and
    // building a regex is slow. The network form strips one trailing count made of digits: "C1 <
    // play (held) (4)" gives "play (held)", since "(held)" holds no digits and stays in the text.
    static const std::regex serialLine(R"(^C0 L < (.*)$)");
    static const std::regex netLine(R"(^C[0-9]+ < (.*) \([0-9]+\)$)");
    Lines out;
    std::istringstream in(rec.log());
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        // Not the sign-ons' fields: the shell service's account, the login service's.
        if (std::regex_match(l, m, serial ? serialLine : netLine) &&
            m[1].str().find("\\x00video") == std::string::npos &&
            m[1].str().rfind("\\x00ddr", 0) == std::string::npos)
            out.push_back(m[1]);
    }
    return out;
}

// What one operation sent: the lines received after it, once there are as many as expected
// (and a moment for any more to show).
Lines Sent(const simtest::Recorder& rec, bool serial, DdrController* c, const Op& op,
           size_t expected) {
    // The whole log is parsed again on each call and this count marks where the operation begins,
    // which relies on the log only growing. Lines of an earlier operation that arrive after this
    // point are counted as this one's, so wait for them before calling.
    const size_t before = Received(rec, serial).size();
    op(c);
    // The result is ignored on purpose: after a time-out the shorter list is returned, and the
    // caller's comparison shows which lines are missing.
    Eventually([&] { return Received(rec, serial).size() >= before + expected; });
    // With nothing expected the wait above ends at once, so this pause is the whole watch for
    // unwanted lines and is the longer one, 150 ms. Otherwise 30 ms is left for surplus lines to
    // show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(expected ? 30 : 150));
    const Lines all = Received(rec, serial);
    return Lines(all.begin() + long(before), all.end());
}

// The count includes the "." and ".." entries and the descriptor that opendir itself holds, so it
// is not the true number of open files. The extra is the same on each call, which makes two
// results comparable with each other.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// The controller's slot, called as the recorder module does: an empty slot does nothing.
int Location(DdrController* c, int* where) {
    // An empty slot gives 0, the same result as an answered request, and leaves the location as it
    // was. A test therefore has to look at the location as well as the result.
    return c->LocationRequest ? c->LocationRequest(c, where) : 0;
}

// Gives each test the same start, because the clock speed, the panel's input and reference and the
// remembered recorder paths live outside the controller and would carry over. It also owns the
// controller in c_: a test that releases it early must set c_ to null, or TearDown releases it a
// second time.
class DdrControllersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The panels' pauses are real waits: a faster clock keeps their order and count.
        DevClockSetSpeed(20);
        platform::NetSetTimeout(3000);
        // These two globals hold what the key-panel controller believes the panel is set to, and
        // its key sequences depend on them. The expected keys of the key-panel test, such as those
        // for "reference 0 from 2", start from input 1 and reference 2.
        AccomInput = 1;
        AccomReference = 2;
        pvForget();
        qfScsiForgetPath();
    }
    void TearDown() override {
        DevClockSetSpeed(1);
        // A controller may have no UnInit, so the slot is tested before the call. The free below
        // runs in either case, also with the null that a test leaves after releasing its own
        // controller.
        if (c_ && c_->UnInit) c_->UnInit(c_);
        DdrFreeController(c_);
    }
    DdrController* c_ = nullptr;
};

// One operation and the lines it must put on the wire. The length of the list is also the number
// of lines to wait for, so an empty list means that the operation has to stay silent.
struct Row {
    const char* what;
    Op op;
    Lines sent;
};

// Runs the rows in order on one controller and one recorder. What a row leaves behind is the start
// of the next, so moving or removing a row can change the lines expected further down.
void CheckRows(const simtest::Recorder& rec, bool serial, DdrController* c,
               const std::vector<Row>& rows) {
    for (const Row& r : rows)
        EXPECT_EQ(Sent(rec, serial, c, r.op, r.sent.size()), r.sent) << r.what;
}

// ---- The text-line recorders ----

TEST_F(DdrControllersTest, TextLineSerialCommandLinesAtBothVersionKinds) {
    struct Version {
        double version;
        Lines goTo, loop, record, jog;
    };
    // Version 1.3 counts two for each frame, so every frame number and frame count goes out
    // doubled: go to 100 as 200, loop 5 to 9 as 10 to 18, record 3 as 6 and jog -1 as -2. Version
    // 1.6 sends them unchanged.
    const Version versions[] = {
        {1.3, {"goto 200\\x0d"}, {"mkloop 10 18\\x0d"}, {"record 6\\x0d"}, {"jog -2\\x0d"}},
        {1.6, {"goto 100\\x0d"}, {"mkloop 5 9\\x0d"}, {"record 3\\x0d"}, {"jog -1\\x0d"}},
    };
    for (const Version& v : versions) {
        SCOPED_TRACE(v.version);
        simtest::Recorder rec("a65", 300, 0, {}, {true, 9600, v.version, {}});
        ASSERT_TRUE(rec.ready());
        A65Init(rec.line().c_str(), float(v.version), 0, &c_, 9600);
        ASSERT_NE(c_, nullptr);
        EXPECT_STREQ(c_->name, "Abekas A65");
        // Adding a half before cutting to an integer rounds to the nearest, so a binary fraction
        // that falls just short does not lose one: 1.3 gives 130 and 1.6 gives 160.
        EXPECT_EQ(c_->versionCode, int(v.version * 100 + 0.5));
        // The set-up lines, in order, after the three carriage returns.
        const Lines setUp = {
            "\\x0d",       "\\x0d",           "\\x0d",           "\\x0d",         "disp frame\\x0d",
            "goto 0\\x0d", "mode frame\\x0d", "input disk\\x0d", "interp 0\\x0d", "unfreeze\\x0d"};
        // The set-up has to be in the log before the rows start, or its last lines would be taken
        // for the first row's.
        Eventually([&] { return Received(rec, true).size() >= setUp.size(); });
        EXPECT_EQ(Received(rec, true), setUp);
        // Speeds, inputs and references go out as the same text at both versions; just the frame
        // values come from the version table. Input 3 is beyond what the controller accepts, and
        // the empty list checks that it sends nothing at all.
        CheckRows(rec, true, c_,
                  {
                      {"go to", [](DdrController* c) { c->GoTo(c, 100); }, v.goTo},
                      {"loop", [](DdrController* c) { c->Loop(c, 5, 9, 1.0f); }, v.loop},
                      {"record", [](DdrController* c) { c->Record(c, 3); }, v.record},
                      {"jog", [](DdrController* c) { c->Jog(c, -1); }, v.jog},
                      {"shuttle", [](DdrController* c) { c->Play(c, 0.5f); }, {"play 0.5\\x0d"}},
                      {"reverse", [](DdrController* c) { c->Play(c, -1.0f); }, {"play -1\\x0d"}},
                      {"disk", [](DdrController* c) { c->VideoIn(c, 0); }, {"input disk\\x0d"}},
                      {"input 2", [](DdrController* c) { c->VideoIn(c, 2); }, {"input 2\\x0d"}},
                      {"no such input", [](DdrController* c) { c->VideoIn(c, 3); }, {}},
                      {"free", [](DdrController* c) { c->VideoRef(c, 0); }, {"ref free\\x0d"}},
                      {"ref 1", [](DdrController* c) { c->VideoRef(c, 1); }, {"ref 1\\x0d"}},
                      {"stop", [](DdrController* c) { c->Stop(c); }, {"stop\\x0d"}},
                  });
        // State: the recorder stands where it was sent; its answer is used as received, the
        // doubled count at version 1.3.
        c_->GoTo(c_, 100);
        // Go to returns before the recorder has moved, so its position is polled. It is 100 at
        // both versions, although 200 was sent at 1.3: the recorder halves what it is sent.
        EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 100; })) << rec.State();
        int where = -1;
        EXPECT_EQ(c_->LocationRequest(c_, &where), 0);
        EXPECT_EQ(where, v.version == 1.3 ? 200 : 100);
        int frames = 0;
        c_->Frames(c_, &frames);
        EXPECT_EQ(frames, 815);
        // The line has to be closed before the next version opens one, and c_ set to null so that
        // TearDown does not release this controller again.
        c_->UnInit(c_);
        DdrFreeController(c_);
        c_ = nullptr;
    }
}

// A prepared play or recording starts only at the carriage return that completes it.
TEST_F(DdrControllersTest, TextLinePreparedStartsAtTheCarriageReturn) {
    simtest::Recorder rec("a66", 300, 0, {}, {true, 9600, 1.6, {}});
    A66Init(rec.line().c_str(), 1.6f, 0, &c_, 0);
    ASSERT_NE(c_, nullptr);
    EXPECT_STREQ(c_->name, "Abekas A66");
    EXPECT_GE(c_->handle, 0);
    int frames = 0;
    c_->Frames(c_, &frames);
    EXPECT_EQ(frames, 1615);
    // Waits for the ten set-up lines, so that none of them is counted as the line that completes
    // the prepared play.
    Eventually([&] { return Received(rec, true).size() >= 10; });
    c_->PrePlay(c_);
    // There is no event to wait for when nothing should happen, so the test gives a wrong start
    // 100 ms to show itself before it reads the speed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(rec.StateValue("speed"), 0) << "started before its carriage return";
    // The serial log shows a line once its carriage return is in. The text sent by PrePlay and the
    // end sent by PostPlay therefore appear together as one line, which falls after the count that
    // Sent takes.
    EXPECT_EQ(Sent(
                  rec, true, c_, [](DdrController* c) { c->PostPlay(c); }, 1),
              Lines{"play 1\\x0d"});
    EXPECT_EQ(rec.StateValue("speed"), 1);
    EXPECT_EQ(Sent(
                  rec, true, c_,
                  [](DdrController* c) {
                      c->PreRecordFrames(c, 4);
                      c->PostRecordFrames(c);
                  },
                  1),
              Lines{"record 4\\x0d"});
}

// Every baud outside the table gives 9600; the recorder hears only its own speed, 8 data
// bits, even parity and two stop bits.
TEST_F(DdrControllersTest, TextLineBaudsAndTheLineTheRecorderHears) {
    simtest::Recorder rec("a65", 100, 0, {}, {true, 9600, 1.4, {}});
    const struct {
        int baud;
        bool heard;
    } cases[] = {{9600, true}, {0, true}, {200, true}, {1800, true}, {19200, false}};
    // 0, 200 and 1800 fall back to 9600 and are heard like 9600 itself. 19200 is used as given, so
    // the recorder, listening at 9600, does not answer: the request returns 1 and the location
    // keeps its starting -7.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.baud);
        A65Init(rec.line().c_str(), 1.4f, 0, &c_, k.baud);
        int where = -7;
        EXPECT_EQ(c_->LocationRequest(c_, &where), k.heard ? 0 : 1) << rec.log();
        EXPECT_EQ(where, k.heard ? 0 : -7);
        c_->UnInit(c_);
        DdrFreeController(c_);
        c_ = nullptr;
    }
}

// The answer's digits are kept and its other bytes dropped; no answer keeps the location; a
// version other than 1.3, 1.4 or 1.6 is refused with nothing left open.
TEST_F(DdrControllersTest, TextLineAnswersAndRefusals) {
    simtest::Recorder rec("a65", 100, 0, {}, {true, 9600, 1.6, {}});
    // Taken after the recorder is up, so that whatever the simulator holds open in this process is
    // part of the base figure. Each refused opening must bring the count back to it.
    const int open = OpenDescriptors();
    for (const float version : {1.5f, 1.0f, 2.0f}) {
        int number = 0;
        try {
            A65Init(rec.line().c_str(), version, 0, &c_, 9600);
        } catch (const ErrorJump& e) {
            // The number starts at 0 and is set in the handler alone, so an opening that is
            // accepted by mistake fails the comparison with 173 below.
            number = e.number;
        }
        EXPECT_EQ(number, 173) << version;
        EXPECT_EQ(c_, nullptr);
        EXPECT_EQ(OpenDescriptors(), open) << "the line was left open";
    }
    A65Init(rec.line().c_str(), 1.6f, 0, &c_, 9600);
    // Every opening's set-up heard before the questions.
    ASSERT_TRUE(Eventually([&] {
        const std::string l = rec.log();
        size_t n = 0;
        for (size_t at = l.find("unfreeze"); at != std::string::npos;
             at = l.find("unfreeze", at + 1))
            ++n;
        // The three refused openings and the accepted one each put one "unfreeze" in the log,
        // which makes four. A refused version thus has its set-up sent before it is turned down,
        // and those lines must be through before the questions begin.
        return n == 4;
    }));
    int where = -1;
    // The answer "12a4" holds the digits 1, 2 and 4, which are joined to 124; the letter does not
    // end the number.
    ASSERT_TRUE(rec.Control("say 12a4"));
    EXPECT_EQ(c_->LocationRequest(c_, &where), 0);
    EXPECT_EQ(where, 124);
    ASSERT_TRUE(rec.Control("mute 0"));
    where = 55;
    EXPECT_EQ(c_->LocationRequest(c_, &where), 1);
    EXPECT_EQ(where, 55);
    // A line it does not know is answered with an error line and not acted on.
    c_->GoTo(c_, 41);
    EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 41; }));
    const std::string fly = "goto 12 13\r";
    // Written straight to the descriptor because GoTo takes one frame number and cannot produce
    // this line. The position, brought to 41 just before, shows that neither 12 nor 13 was acted
    // on.
    ASSERT_EQ(write(c_->handle, fly.data(), fly.size()), ssize_t(fly.size()));
    EXPECT_NE(rec.LogWhen("> ERROR").find("> ERROR\\x0d"), std::string::npos);
    EXPECT_EQ(rec.StateValue("position"), 41);
    c_->GoTo(c_, 40);
    EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 40; }));
    ASSERT_TRUE(rec.Control("long 0"));
    EXPECT_EQ(c_->LocationRequest(c_, &where), 0);
    EXPECT_EQ(where, 40) << "the answer is read to its tenth byte";
}

// A line dropped in the middle of a command: the next command reports the system's error, the
// line closes, and a new opening once the line is back works.
TEST_F(DdrControllersTest, TextLineDroppedInTheMiddleOfACommand) {
    simtest::Recorder rec("a65", 100, 0, {}, {true, 9600, 1.6, {}});
    A65Init(rec.line().c_str(), 1.6f, 0, &c_, 9600);
    ASSERT_TRUE(rec.Control("hangup 0"));
    int number = -1;
    try {
        // The error may come from this go to or from the stop, depending on when the system
        // notices the drop, so one try block covers both. The wait between them makes sure that
        // the stop is written to a line that is already gone.
        c_->GoTo(c_, 50);
        Eventually([&] { return rec.log().find("line dropped") != std::string::npos; });
        c_->Stop(c_);
    } catch (const ErrorJump& e) {
        number = e.number;
    }
    EXPECT_NE(number, -1) << "a write to a dropped line was taken as done";
    EXPECT_NE(std::string(ErrorLastText()).find("UNIX"), std::string::npos) << ErrorLastText();
    c_->UnInit(c_);
    DdrFreeController(c_);
    c_ = nullptr;
    struct stat st;
    // Waits for the line's path to exist again before it is opened. lstat looks at the path entry
    // itself and does not follow a link.
    ASSERT_TRUE(Eventually([&] { return lstat(rec.line().c_str(), &st) == 0; }));
    A65Init(rec.line().c_str(), 1.6f, 0, &c_, 9600);
    c_->GoTo(c_, 60);
    int where = -1;
    EXPECT_EQ(c_->LocationRequest(c_, &where), 0);
    EXPECT_EQ(where, 60);
}

// The network model: one remote command each over the shell service.
TEST_F(DdrControllersTest, TextLineOverTheNetwork) {
    simtest::Recorder rec("a66", 200);
    A66Init("127.0.0.1", 1.6f, 0, &c_, 0);
    ASSERT_NE(c_, nullptr);
    EXPECT_STREQ(c_->name, "A66");
    // A host instead of a device path selects the network form. It holds no serial descriptor,
    // hence -1, and carries the short name, where the serial form is "Abekas A66".
    EXPECT_EQ(c_->handle, -1);
    const auto commands = [&](const Op& op, size_t n) {
        Lines out;
        for (const std::string& l : Sent(rec, false, c_, op, n))
            out.push_back(l);
        return out;
    };
    // Each command ends in a zero byte, which the log writes as the four characters \x00.
    const std::string z = "\\x00";
    EXPECT_EQ(commands([](DdrController* c) { c->GoTo(c, 100); }, 1), Lines{"goto 100" + z});
    // One call becomes four commands, and their order matters: segments and the old loop are
    // switched off before the new loop is made and switched on. Frame numbers go out undoubled, as
    // this is version 1.6.
    EXPECT_EQ(commands([](DdrController* c) { c->Loop(c, 10, 20, 1.0f); }, 4),
              (Lines{"seg off" + z, "loop off" + z, "mkloop 10 20" + z, "loop on" + z}));
    EXPECT_EQ(commands([](DdrController* c) { c->DefineSegment(c, 10, 20, 1.0f); }, 4),
              (Lines{"segment" + z, "mkseg 1 1 10 20 1.000000 normal" + z, "segment 1" + z,
                     "seg on" + z}));
    // With a segment chosen, segments go off first.
    EXPECT_EQ(commands([](DdrController* c) { c->ClearSegment(c, 1); }, 3),
              (Lines{"segment" + z, "seg off" + z, "rmseg 1 1" + z}));
    EXPECT_EQ(commands([](DdrController* c) { c->Record(c, 5); }, 1), Lines{"recrel 1" + z});
    EXPECT_EQ(commands([](DdrController* c) { c->Jog(c, -3); }, 1), Lines{"jog -3" + z});
    EXPECT_EQ(commands(
                  [](DdrController* c) {
                      c->PreRecordFrames(c, 5);
                      c->PostRecordFrames(c);
                  },
                  2),
              (Lines{"record 5" + z, z}));
    // Here PrePlay alone sends a complete command, zero byte included. On the serial line the same
    // call holds back the carriage return, and the play waits for PostPlay.
    EXPECT_EQ(commands([](DdrController* c) { c->PrePlay(c); }, 1), Lines{"play 1" + z});
    c_->GoTo(c_, 100);
    EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 100; }));
    int frames = 0;
    c_->Frames(c_, &frames);
    // The network form gives 200, the number this recorder was built with. The serial form above
    // gave 1615 for a recorder built with 300, so its figure does not follow the recorder.
    EXPECT_EQ(frames, 200);
    // Its position answer is not a number: the location stays.
    int where = 7;
    c_->LocationRequest(c_, &where);
    EXPECT_EQ(where, 7);
}

// ---- The key-panel recorder ----

TEST_F(DdrControllersTest, KeyPanelSerialKeys) {
    simtest::Recorder rec("accom", 300, 0, {}, {true, 0, 0, {}});
    AccomInit(rec.line().c_str(), 0, 0, &c_);
    ASSERT_NE(c_, nullptr);
    EXPECT_STREQ(c_->name, "Accom RTD");
    // Builds the expected log lines from key codes. A plain code is a press and a release, "27"
    // giving K27 and U27; a leading plus means a press without release, "+30" giving K30. The go
    // to 125 below is three such digits and one full key, five lines in all.
    const auto keys = [](std::initializer_list<const char*> codes) {
        Lines out;
        for (const char* k : codes) {
            const std::string s = k;
            if (s[0] == '+') {
                out.push_back("K" + s.substr(1));
            } else {
                out.push_back("K" + s);
                out.push_back("U" + s);
            }
        }
        return out;
    };
    // Opening the panel may pause too, so the count is cleared here and the four pauses checked
    // below belong to the go to alone: three digits and one go-to key.
    DevClockResetPauses();
    EXPECT_EQ(Sent(
                  rec, true, c_, [](DdrController* c) { c->GoTo(c, 125); }, 5),
              keys({"+30", "+31", "+2D", "27"}));
    EXPECT_EQ(DevClockPauses(), 4u) << "a pause after each digit and after the go-to key";
    EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 125; })) << rec.State();
    // The rows follow the panel's state. Input 2 first walks the menu with eight keys, and asked
    // for again needs the last three. Reference 1 asked for twice sends nothing the second time.
    // Jogs of -3 and 5 are one key each, 14 or 16: the direction is sent, not the distance.
    CheckRows(
        rec, true, c_,
        {
            {"record 0", [](DdrController* c) { c->Record(c, 0); }, keys({"+34", "0B", "20"})},
            {"still", [](DdrController* c) { c->Play(c, 0.0f); }, keys({"1E"})},
            {"play", [](DdrController* c) { c->Play(c, 1.0f); }, keys({"20"})},
            {"stop", [](DdrController* c) { c->Stop(c); }, keys({"1F"})},
            {"jog -3", [](DdrController* c) { c->Jog(c, -3); }, keys({"14"})},
            {"jog 5", [](DdrController* c) { c->Jog(c, 5); }, keys({"16"})},
            {"input 2 walks the menu", [](DdrController* c) { c->VideoIn(c, 2); },
             keys({"04", "3B", "3A", "09", "09", "16", "14", "00"})},
            {"input 2 again", [](DdrController* c) { c->VideoIn(c, 2); }, keys({"16", "14", "00"})},
            {"reference 0 from 2", [](DdrController* c) { c->VideoRef(c, 0); },
             keys({"04", "3B", "3C", "3C", "09", "09"})},
            {"reference 1 switches the input too", [](DdrController* c) { c->VideoRef(c, 1); },
             keys({"04", "3B", "3A", "3C", "3C", "09", "09"})},
            {"reference 1 again", [](DdrController* c) { c->VideoRef(c, 1); }, {}},
            {"disk", [](DdrController* c) { c->VideoIn(c, 0); }, keys({"16", "14"})},
        });
    EXPECT_EQ(AccomInput, 1);
    EXPECT_EQ(AccomReference, 2);
    // The panel went where the controller believes it is.
    EXPECT_NE(rec.State().find("panel input 1 ref 2 menu 0"), std::string::npos) << rec.State();
    int where = 33;
    EXPECT_EQ(Location(c_, &where), 0);
    EXPECT_EQ(where, 33);
    int frames = 0;
    c_->Frames(c_, &frames);
    EXPECT_EQ(frames, 960);
}

// The panel ignores a malformed key message whole and hears nothing on a line set otherwise.
TEST_F(DdrControllersTest, KeyPanelIsStrict) {
    simtest::Recorder rec("accom", 300, 0, {}, {true, 0, 0, {}});
    AccomInit(rec.line().c_str(), 0, 0, &c_);
    const int fd = c_->handle;
    // In turn: one digit where two are needed, a letter other than K or U, a digit that is not
    // hexadecimal, no escape, and no carriage return. The go to 12 follows directly on the unended
    // last one; losing its first digit to it would leave the recorder at 2.
    const std::string bad[] = {"\x1bK3\r", "\x1bX27\r", "\x1bK2g\r", "K27\r", "\x1bK27"};
    for (const std::string& m : bad)
        ASSERT_EQ(write(fd, m.data(), m.size()), ssize_t(m.size()));
    c_->GoTo(c_, 12);
    EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 12; })) << rec.log();
    c_->UnInit(c_);
    DdrFreeController(c_);
    c_ = nullptr;
    platform::SerialLine other;
    ASSERT_EQ(other.Open(rec.line().c_str(), 19200, 10), 0); // modem lines ignored
    const std::string go = "\x1bK30\r\x1bK27\r\x1bU27\r";
    ASSERT_EQ(other.Write(go.data(), go.size()), long(go.size()));
    // Waits until the log shows that the bytes arrived as noise. Without this the position check
    // could pass simply because nothing had reached the recorder yet.
    EXPECT_TRUE(Eventually([&] { return rec.log().find("noise") != std::string::npos; }));
    EXPECT_EQ(rec.StateValue("position"), 12);
}

TEST_F(DdrControllersTest, KeyPanelOverTheNetwork) {
    simtest::Recorder rec("accom", 300);
    AccomInit("127.0.0.1", 0, 0, &c_);
    EXPECT_EQ(c_->handle, -1);
    EXPECT_STREQ(c_->name, "Accom RTD");
    const auto sent = [&](const Op& op) {
        Lines out;
        // The opening's "goto 0" arrives along with the first command and is dropped here. The
        // filter goes by text, so a go to 0 tested through this helper would vanish as well; the
        // calls below use other frames.
        for (const std::string& l : Sent(rec, false, c_, op, 1))
            if (l != "goto 0\\x0a") out.push_back(l); // the connection's opening
        return out;
    };
    EXPECT_EQ(sent([](DdrController* c) { c->Jog(c, 1); }), Lines{"jog 2\\x0a"});
    EXPECT_EQ(sent([](DdrController* c) { c->GoTo(c, 100); }), Lines{"goto 100\\x0a"});
    EXPECT_EQ(sent([](DdrController* c) { c->Play(c, 0.5f); }), Lines{"play 0.500\\x0a"});
    EXPECT_EQ(sent([](DdrController* c) { c->Record(c, 2); }), Lines{"recrel 2\\x0a"});
    // PrePlay sends the word without its line feed, which the log shows as held. The line feed
    // from PostPlay completes the command, and it is logged a second time as a whole.
    EXPECT_EQ(sent([](DdrController* c) {
                  c->PrePlay(c);
                  c->PostPlay(c);
              }),
              (Lines{"play (held)", "play\\x0a"}));
    c_->GoTo(c_, 100);
    EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 100; }));
    int where = 3;
    EXPECT_EQ(Location(c_, &where), 0);
    EXPECT_EQ(where, 3);
}

// ---- The login-service and field recorders ----

TEST_F(DdrControllersTest, LoginServiceCommandLines) {
    simtest::Recorder rec("wsd", 300);
    WsdInit("127.0.0.1", 0, 0, &c_);
    ASSERT_NE(c_, nullptr);
    EXPECT_STREQ(c_->name, "127.0.0.1");
    // A loop's end goes out one past its last frame, 20 as 21, whereas a segment keeps 20 and adds
    // a plus sign. Speeds have six decimals in these two and three in play.
    CheckRows(
        rec, false, c_,
        {
            {"loop",
             [](DdrController* c) { c->Loop(c, 10, 20, 0.0f); },
             {"loop 10 21 0.000000\\x0a"}},
            {"segment",
             [](DdrController* c) { c->DefineSegment(c, 10, 20, 1.0f); },
             {"defseg 10 20+ 1.000000\\x0a"}},
            {"go to segment", [](DdrController* c) { c->GoSegment(c, 1); }, {"goseg 1\\x0a"}},
            {"clear segment", [](DdrController* c) { c->ClearSegment(c, 1); }, {"clearseg 1\\x0a"}},
            {"loop on", [](DdrController* c) { c->LoopOn(c); }, {"loop on\\x0a"}},
            {"play", [](DdrController* c) { c->Play(c, 1.0f); }, {"play 1.000\\x0a"}},
            {"jog", [](DdrController* c) { c->Jog(c, -2); }, {"jog -2\\x0a"}},
            {"record", [](DdrController* c) { c->Record(c, 3); }, {"recrel 3\\x0a"}},
            {"stop", [](DdrController* c) { c->Stop(c); }, {"stop\\x0a"}},
            {"prepared play",
             [](DdrController* c) {
                 c->PrePlay(c);
                 c->PostPlay(c);
             },
             {"play (held)", "play\\x0a"}},
        });
    c_->GoTo(c_, 100);
    EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 100; }));
    int where = -1;
    c_->LocationRequest(c_, &where);
    EXPECT_EQ(where, 100);
    ASSERT_TRUE(rec.Control("say Frame # 1234"));
    c_->LocationRequest(c_, &where);
    EXPECT_EQ(where, 1234);
    // A number alone is not enough: this answer lacks the "Frame #" wording of the one before, so
    // the 5 is not taken and the location stays at 1234.
    ASSERT_TRUE(rec.Control("say Position 5"));
    c_->LocationRequest(c_, &where);
    EXPECT_EQ(where, 1234);
    // An answer cut short before its number, or one longer than the reply holds.
    ASSERT_TRUE(rec.Control("cut 0"));
    c_->LocationRequest(c_, &where);
    EXPECT_EQ(where, 1234);
    ASSERT_TRUE(rec.Control("long 0"));
    c_->LocationRequest(c_, &where);
    // The overlong answer still gives the frame where the recorder stands, 100 from the go to
    // above, in place of the 1234 kept until now.
    EXPECT_EQ(where, 100);
    int frames = 0;
    c_->Frames(c_, &frames);
    EXPECT_EQ(frames, 960);
}

// A login-service recorder that refuses the connection or drops it in the middle of a command
// is reported once with its host; its commands do nothing until the next page entry names the
// host again, which tries again.
TEST_F(DdrControllersTest, LoginServiceRefusedOrDropped) {
    int port = 0;
    {
        // This recorder lives just long enough to learn a port number. It is gone at the closing
        // brace, so the port is one where nothing listens any more. atoi starts behind "login="
        // and stops at the first character that is not a digit.
        simtest::Recorder gone("wsd", 10);
        port = std::atoi(gone.ports().c_str() + std::strlen("login="));
    }
    setenv("ZINTH_NET_PORTS", ("login=" + std::to_string(port)).c_str(), 1);
    // The environment has to be set before this call, which makes the network code take up the
    // changed ports.
    platform::NetReloadPorts();
    testing::internal::CaptureStdout();
    WsdInit("127.0.0.1", 0, 0, &c_);
    c_->GoTo(c_, 5);
    int where = 9;
    c_->LocationRequest(c_, &where);
    c_->Stop(c_);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(where, 9);
    // The opening and three commands ran under the capture, and the whole output is compared, so a
    // second message would fail here as surely as a missing one.
    EXPECT_EQ(out, "WSD        : recorder 127.0.0.1 does not answer; its commands are dropped\n");
    DdrFreeController(c_);
    c_ = nullptr;

    simtest::Recorder rec("wsd", 100);
    WsdInit("127.0.0.1", 0, 0, &c_); // the next page entry
    c_->GoTo(c_, 5);
    EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 5; }));
    ASSERT_TRUE(rec.Control("hangup 0"));
    // Capture begins before the go to 7, which runs into the drop. The go to 8 and the location
    // request that follow must add nothing to the one message.
    testing::internal::CaptureStdout();
    c_->GoTo(c_, 7);
    c_->GoTo(c_, 8);
    c_->LocationRequest(c_, &where);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "WSD        : recorder 127.0.0.1 closed its connection; its commands are dropped\n");
    EXPECT_EQ(where, 9);
    EXPECT_EQ(rec.StateValue("position"), 5) << "a command after the drop was acted on";
    DdrFreeController(c_);
    c_ = nullptr;
    WsdInit("127.0.0.1", 0, 0, &c_);
    c_->GoTo(c_, 8);
    EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 8; }));
}

TEST_F(DdrControllersTest, FieldRecorderTexts) {
    simtest::Faces faces;
    faces.scsi = true;
    simtest::Recorder rec("qf", 200, 0, faces);
    // The path is opened before the controller is made, and it is kept outside the controller: the
    // direct qfScsiWrCmd call further down names no recorder.
    qfScsiOpenDdr(rec.scsi().c_str());
    QfInit(rec.scsi().c_str(), 0, 0, &c_);
    EXPECT_STREQ(c_->name, "Sierra QF");
    // Works like Sent, but marks its start by the length of the log. Each poll clears the list and
    // parses the new part afresh, so lines are not collected twice. The 6 skips " text ", which
    // leaves "goto 100" of a line that ends in " text goto 100".
    const auto texts = [&](const Op& op, size_t n) {
        const size_t before = rec.log().size();
        op(c_);
        Lines out;
        Eventually([&] {
            out.clear();
            std::istringstream in(rec.log().substr(before));
            for (std::string l; std::getline(in, l);)
                if (const size_t at = l.find(" text "); at != std::string::npos)
                    out.push_back(l.substr(at + 6));
            return out.size() >= n;
        });
        return out;
    };
    EXPECT_EQ(texts(
                  [](DdrController* c) {
                      c->PrePlay(c);
                      if (c->PostPlay) c->PostPlay(c);
                  },
                  1),
              Lines{"play"});
    EXPECT_EQ(texts([](DdrController* c) { c->GoTo(c, 100); }, 1), Lines{"goto 100"});
    EXPECT_TRUE(Eventually([&] { return rec.StateValue("position") == 100; }));
    EXPECT_EQ(texts([](DdrController* c) { c->Play(c, -1.0f); }, 1), Lines{"play -1.000"});
    EXPECT_EQ(rec.StateValue("speed"), -1);
    // A text it does not know is taken and not acted on.
    EXPECT_EQ(texts([](DdrController* c) { c->Stop(c); }, 1), Lines{"stop"});
    // Read after the stop, because the reverse play before it had moved the recorder away from
    // 100. The unknown text must leave this value unchanged.
    const double stopped = rec.StateValue("position");
    EXPECT_EQ(texts([](DdrController*) { qfScsiWrCmd("goto 150 now"); }, 2),
              (Lines{"goto 150 now", "not acted on"}));
    EXPECT_EQ(rec.StateValue("position"), stopped);
    EXPECT_EQ(texts([](DdrController* c) { c->Record(c, 2); }, 1), Lines{"recrel 2"});
    int frames = 0;
    c_->Frames(c_, &frames);
    EXPECT_EQ(frames, 5700);
}

// ---- Every family's play moves the recorder's output cable ----

TEST_F(DdrControllersTest, PlayAdvancesTheOutputCable) {
    struct Family {
        const char* personality;
        bool serial;
        // The families' openings differ in arguments and in whether they take a line or a host, so
        // each is wrapped to look the same to the loop.
        std::function<void(const simtest::Recorder&, DdrController**)> open;
    };
    const Family families[] = {
        {"a65", true,
         [](const simtest::Recorder& r, DdrController** c) {
             A65Init(r.line().c_str(), 1.6f, 0, c, 9600);
         }},
        {"accom", true,
         [](const simtest::Recorder& r, DdrController** c) {
             AccomInit(r.line().c_str(), 0, 0, c);
         }},
        {"wsd", false,
         [](const simtest::Recorder&, DdrController** c) { WsdInit("127.0.0.1", 0, 0, c); }},
        {"a66", false,
         [](const simtest::Recorder&, DdrController** c) { A66Init("127.0.0.1", 1.6f, 0, c, 0); }},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.personality);
        // Declared first and so destroyed last, after the clock, the recorder and the cable that
        // use files in this directory.
        testsupport::TempDir dir;
        const std::string clockPath = (dir.path() / "clock").string();
        const std::string cablePath = (dir.path() / "out").string();
        platform::FrameClock clock;
        std::string why;
        ASSERT_TRUE(clock.Open(clockPath, &why)) << why;
        // From here the clock moves by Step alone. The recorder can be started and questioned at
        // leisure without a frame passing, which is what makes the exact frame numbers below
        // possible.
        clock.SetStepped(true);
        simtest::Recorder rec(f.personality, 40, 40, {},
                              {f.serial, 0, 0, {"--clock", clockPath, "--video-out", cablePath}});
        ASSERT_TRUE(rec.ready());
        f.open(rec, &c_);
        c_->GoTo(c_, 10);
        ASSERT_TRUE(Eventually([&] { return rec.StateValue("position") == 10; })) << rec.State();
        c_->Play(c_, 1.0f);
        ASSERT_TRUE(Eventually([&] { return rec.StateValue("speed") == 1; })) << rec.State();
        // Read once the recorder is known to play and before the clock is stepped. Three steps
        // from frame 10 then put frame 13 on the cable at count from + 3.
        const uint64_t from = clock.Count();
        clock.Step(3);
        platform::VideoCable cable;
        ASSERT_TRUE(cable.Open(cablePath, 720, 576, &why)) << why;
        std::string frame(cable.FrameBytes(), '\0');
        ASSERT_TRUE(Eventually([&] { return cable.Receive(from + 3, frame.data()); }));
        EXPECT_EQ(rec.StateValue("position"), 13);
        EXPECT_TRUE(frame == rec.Frame(13, int(cable.FrameBytes()))) << "not the frame at 13";
        // Shows that neighbouring frames differ, so the match with frame 13 cannot come from
        // pictures that all look alike. Both checks compare inside EXPECT_TRUE or EXPECT_FALSE,
        // which keeps a failure from printing whole frames.
        EXPECT_FALSE(frame == rec.Frame(12, int(cable.FrameBytes())));
        c_->UnInit(c_);
        DdrFreeController(c_);
        c_ = nullptr;
    }
}

// ---- The motion-JPEG recorder without its client library ----

TEST_F(DdrControllersTest, MotionJpegWithoutItsClientLibrary) {
    const ScsiLibraryHookTable saved = ScsiLibraryHooks;
    // Emptying the table stands for a machine without the library. The table is global, so the
    // saved copy is put back at the end for the tests that follow.
    ScsiLibraryHooks = {};
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    pvInit("", 0, 0, &c_);
    ASSERT_NE(c_, nullptr);
    EXPECT_STREQ(c_->name, "ProntoVideo");
    EXPECT_EQ(c_->Play(c_, 1.0f), 0);
    EXPECT_EQ(c_->GoTo(c_, 5), 0);
    EXPECT_EQ(c_->Stop(c_), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "Failure to open SCSI/Video\n");
    // Three commands ran, each returning 0, and the message appears once; the failed opening is
    // reported separately on the error stream.
    EXPECT_EQ(out, "ProntoVideo: the recorder is not available\n") << "said once";
    int frames = 0;
    c_->Frames(c_, &frames);
    EXPECT_EQ(frames, 5700);
    ScsiLibraryHooks = saved;
}

} // namespace
