// The disk-recorder page on video board 2 against the packet recorder's deck side, which plays
// its frames into the board's first input on the program's frame clock: Main -> Disk recorder
// shows the recorder's picture in the board's live window; the keys and the pen on the picture
// drive the recorder (its packets in the deck side's log, its state on the control socket);
// Return stops it and turns its loop off. On the login-service recorder, with Repeat and Window
// on as the page opens (both drawn lit), First and Last go to the ends of the whole disk, and a
// go-to the recorder answers "ERROR" is on the message line.
#include "app/screentest.h"
#include "sim/ddrtest.h"
#include "sim/recordertest.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ddrpagescreen {

using namespace screentest;

constexpr int MainDdrX = 605, MainDdrY = 792; // the Main page's Disk recorder button
constexpr int PictureX = 640, PictureY = 669; // the middle of the live picture
constexpr int kLuma = 180;                    // the recorder's frames, a light grey

class DdrPageOnScreen : public ProgramOnScreen {
protected:
    void Start() {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        deck.emplace("a60", 749,
                     std::vector<std::string>{"--video-out", (run / "vboard.in1").string(),
                                              "--clock", (run / "frameclock").string()});
        ASSERT_TRUE(deck->ready());
        // Every frame the recorder plays here is the same grey.
        std::filesystem::create_directories(deck->dir().path() / "frames");
        std::string grey(720 * 576 * 2, char(128));
        for (size_t i = 1; i < grey.size(); i += 2)
            grey[i] = char(kLuma);
        for (int f : {0, 1, 2, 747, 748})
            testsupport::WriteFile(deck->dir().path() / "frames" / std::to_string(f), grey);
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        env.push_back(DrawnItemsEnv());
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") +
                                   "\nVideo IMPACT, SERIAL1\nDdr A60, " + deck->link() +
                                   ", 0, 1, 1\n");
        program.emplace(std::vector<std::string>{"-m"}, env);
        ASSERT_TRUE(StartedUp()) << program->out() << program->err();
    }
    // Whether the live picture shows the recorder's grey.
    bool ShowsRecorder() {
        const Shot shot = Capture();
        if (!shot) return false;
        const uint8_t* p = shot->At(PictureX, screenHeight - 2 - PictureY);
        const int luma = 16 + (p[1] * 219 + 127) / 255;
        return std::abs(luma - kLuma) <= 3 && p[0] == p[1] && p[1] == p[2];
    }
    // Whether the recorder hears packet since the log's length was from (the page's location
    // requests come and go between).
    bool Heard(size_t from, const std::string& packet) {
        return WaitUntil([&] {
            for (const std::string& p : deck->Received(from))
                if (p == packet) return true;
            return false;
        });
    }
    std::optional<simtest::DeckSide> deck;
    std::optional<ZinthProcess> program;
};

TEST_F(DdrPageOnScreen, TheKeysAndThePenDriveTheRecorderShownInTheLivePicture) {
    Start();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drawn(530, 770, 150, 44)) << "the Disk recorder button";
    PressLogged(MainDdrX, MainDdrY, "[Disk recorder]");
    ASSERT_TRUE(Drawn(1060, 900, 210, 40)) << "the recorder's name";
    EXPECT_TRUE(WaitUntil([&] { return ShowsRecorder(); }))
        << "the recorder's picture is not in the live window\n"
        << program->out() << program->err();
    Settle();
    ExpectPage("app", "ddrpage.png");

    // The preview as a loop over the whole recorder: Home and End go to its ends.
    ASSERT_TRUE(Drawn(140, 800, 125, 40)) << "Repeat";
    const size_t armed = deck->log().size();
    PressLogged(202, 820, "[Repeat]");
    // The loop's points, 0 and 748 in fields, and a go-to its first frame in one packet.
    ASSERT_TRUE(Heard(armed, "0D 57 00 00 00 5B D8 05 00 12 00 00 00"))
        << deck->log().substr(armed);
    struct Case {
        const char* key;
        const char* packet;
    } cases[] = {
        {"End", "05 12 D8 05 00"},               // frame 748
        {"Home", "05 12 00 00 00"},              // frame 0
        {"Right", "09 10 00 00 00 92 02 00 00"}, // a step forward
        {"Left", "09 10 00 00 00 92 FE FF FF"},  // a step back
        {"Prior", "05 17 E8 03 00"},             // Page Up: play
        {"Next", "05 17 18 FC FF"},              // Page Down: reverse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const size_t from = deck->log().size();
        Xdotool(std::string(" key ") + c.key);
        EXPECT_TRUE(Heard(from, c.packet)) << deck->log().substr(from);
    }
    EXPECT_TRUE(WaitUntil([&] { return deck->state().playing == 1; }));

    // The pen a quarter of the picture's width left of its press plays in reverse, back over
    // the press point holds still, and its release stops the recorder.
    ASSERT_TRUE(Drawn(275, 376, 730, 586)) << "the live picture";
    size_t from = deck->log().size();
    Xdotool(Move(PictureX, PictureY) + " mousedown 1");
    session.AwaitPointerReads(10);
    Xdotool(Move(PictureX - 180, PictureY));
    EXPECT_TRUE(Heard(from, "05 17 18 FC FF")) << deck->log().substr(from);
    from = deck->log().size();
    Xdotool(Move(PictureX, PictureY));
    EXPECT_TRUE(Heard(from, "05 17 00 00 00")) << deck->log().substr(from);
    from = deck->log().size();
    Xdotool(" mouseup 1");
    EXPECT_TRUE(Heard(from, "05 10 00 00 00")) << deck->log().substr(from);

    // Return leaves the recorder stopped, its loop off.
    Xdotool(" key Prior");
    ASSERT_TRUE(WaitUntil([&] { return deck->state().playing == 1; }));
    PressLogged(1210, 32, "[Return]");
    ASSERT_TRUE(Drawn(530, 770, 150, 44)) << "the Main page again";
    EXPECT_TRUE(WaitUntil([&] {
        const simtest::DeckSide::State s = deck->state();
        return s.playing == 0 && s.loop == 0;
    })) << deck->log();
    ExitFromMain(*program);
}

// The login-service recorder over the network on board 2, playing the frame at its position
// into the board's first input: frame 0 dark grey, its last frame light grey, the rest black.
// The configuration says it holds configured frames (more than its 200 makes its last go-to
// one it refuses).
class DdrLoginPageOnScreen : public ProgramOnScreen {
protected:
    void Start(int configured) {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        simtest::DeckOptions cables;
        cables.options = {"--video-out", (run / "vboard.in1").string(), "--clock",
                          (run / "frameclock").string()};
        rec.emplace("wsd", 200, 0, simtest::Faces{}, cables);
        ASSERT_TRUE(rec->ready());
        rec->SetFrame(0, Grey(kDark));
        rec->SetFrame(199, Grey(kLight));
        env.push_back("ZINTH_NET_PORTS=" + rec->ports());
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        env.push_back(DrawnItemsEnv());
        const std::string frames = std::to_string(configured);
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") +
                                   "\nVideo IMPACT, SERIAL1\nEthernet \"WSD\", \"127.0.0.1\", " +
                                   frames + ", 0\nDdr WSD, 127.0.0.1, 0, 1, 1, " + frames +
                                   ", ON, 100, 10, ETHER\n");
        program.emplace(std::vector<std::string>{"-m"}, env);
        ASSERT_TRUE(StartedUp()) << program->out() << program->err();
        ASSERT_TRUE(Drawn(530, 770, 150, 44)) << "the Disk recorder button";
        PressLogged(MainDdrX, MainDdrY, "[Disk recorder]");
        ASSERT_TRUE(Drawn(1060, 900, 210, 40)) << "the recorder's name";
        ASSERT_TRUE(WaitUntil([&] { return Shows(kDark); }))
            << "the recorder's frame 0 is not in the live window\n"
            << program->out() << program->err();
    }
    static std::string Grey(int luma) {
        std::string f(720 * 576 * 2, char(128));
        for (size_t i = 1; i < f.size(); i += 2)
            f[i] = char(luma);
        return f;
    }
    bool Shows(int luma) {
        const Shot shot = Capture();
        if (!shot) return false;
        const uint8_t* p = shot->At(PictureX, screenHeight - 2 - PictureY);
        const int y = 16 + (p[1] * 219 + 127) / 255;
        return std::abs(y - luma) <= 3 && p[0] == p[1] && p[1] == p[2];
    }
    // The colour of an item's face just inside its corner, away from its title.
    std::array<uint8_t, 3> Face(const Shot& shot, int x, int y, int height) {
        const uint8_t* p = shot->At(x + 4, (screenHeight - 2) - (y + height - 5));
        return {p[0], p[1], p[2]};
    }
    // The recorder's position once it is at, within a few seconds.
    bool At(int frame) {
        return WaitUntil([&] { return rec->StateValue("position") == frame; });
    }
    static constexpr int kDark = 60, kLight = 180;
    std::optional<simtest::Recorder> rec;
    std::optional<ZinthProcess> program;
};

TEST_F(DdrLoginPageOnScreen, RepeatAndWindowOpenLitAndFirstAndLastGoToTheEnds) {
    Start(200);
    if (HasFatalFailure()) return;
    // Window (10, 800) and Repeat (140, 800) start on and are drawn lit; All (10, 850) starts
    // off.
    ASSERT_TRUE(Drawn(10, 800, 255, 90)) << "Window, Repeat and All";
    Settle();
    Shot shot = Capture();
    ASSERT_TRUE(shot);
    const auto window = Face(shot, 10, 800, 40), repeat = Face(shot, 140, 800, 40),
               all = Face(shot, 10, 850, 40);
    EXPECT_EQ(window, repeat);
    EXPECT_NE(repeat, all) << "Repeat is drawn as unlit as All";

    // Last goes to the disk's last frame, First back to its first: the recorder moves there
    // and the live picture follows.
    size_t from = rec->log().size();
    PressLogged(755, 290, "[Last]");
    EXPECT_TRUE(At(199)) << rec->State() << "\n" << rec->log().substr(from);
    EXPECT_NE(rec->LogWhen("goto 199").find("goto 199", from), std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return Shows(kLight); })) << "the live picture stayed";
    from = rec->log().size();
    PressLogged(65, 290, "[First]");
    EXPECT_TRUE(At(0)) << rec->State() << "\n" << rec->log().substr(from);
    EXPECT_TRUE(WaitUntil([&] { return Shows(kDark); })) << "the live picture stayed";
    // End and Home do the same.
    Xdotool(" key End");
    EXPECT_TRUE(At(199)) << rec->State();
    Xdotool(" key Home");
    EXPECT_TRUE(At(0)) << rec->State();

    // Repeat pressed off is drawn unlit, as All.
    PressLogged(202, 820, "[Repeat]");
    Settle();
    shot = Capture();
    ASSERT_TRUE(shot);
    EXPECT_EQ(Face(shot, 140, 800, 40), all);
    EXPECT_TRUE(program->running());
}

// A recorder configured with more frames than it holds refuses the go-to its last frame: the
// refusal, naming the recorder, is on the message line, and the recorder stays where it was.
TEST_F(DdrLoginPageOnScreen, AGoToTheRecorderRefusesIsOnTheMessageLine) {
    Start(300);
    if (HasFatalFailure()) return;
    Settle();
    PressLogged(755, 290, "[Last]");
    EXPECT_TRUE(
        MessageShown("RECORD : The disk recorder 127.0.0.1 refused the command go to: ERROR"));
    EXPECT_EQ(rec->StateValue("position"), 0);
    EXPECT_TRUE(program->running());
}

// The message line on the screen says what the page told, at its opening and after a refusal,
// over the live window's picture; back on Main the page stands whole where that window was.
TEST_F(DdrLoginPageOnScreen, TheLineShowsWhatThePageSaysAndMainIsWholeWhereThePictureWas) {
    Start(300);
    if (HasFatalFailure()) return;
    Settle();
    ExpectMessageLine("app", "ddrpage_ready_line.png");
    PressLogged(755, 290, "[Last]");
    EXPECT_TRUE(
        MessageShown("RECORD : The disk recorder 127.0.0.1 refused the command go to: ERROR"));
    ExpectMessageLine("app", "ddrpage_refused_line.png");
    PressLogged(1210, 32, "[Return]");
    ASSERT_TRUE(Drawn(530, 770, 150, 44)) << "the Main page again";
    Settle();
    ExpectPage("app", "main_board2.png");
    ExitFromMain(*program);
}

} // namespace ddrpagescreen

namespace ddrpagescreen {

using namespace screentest;

// The login-service recorder as the demonstration cables it to board 1 (the video library's
// board): its picture on the board's first input, the board's second output on its own. Its
// frame 0 is dark grey, its frame 1 light grey. The page opens saying on the message line that
// the recorder is ready, in place of the line start-up left there, and the live picture follows
// the recorder as it steps.
class DdrBoardOnePageOnScreen : public ProgramOnScreen {
protected:
    void Start() {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        simtest::DeckOptions cables;
        cables.options = {"--video-out", (run / "vboard.in1").string(),
                          "--video-in",  (run / "vboard.out2").string(),
                          "--clock",     (run / "frameclock").string()};
        rec.emplace("wsd", 100, 0, simtest::Faces{}, cables);
        ASSERT_TRUE(rec->ready());
        rec->SetFrame(0, Grey(kDark));
        rec->SetFrame(1, Grey(kLight));
        env.push_back("ZINTH_NET_PORTS=" + rec->ports());
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        env.push_back(DrawnItemsEnv());
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") +
                                   "\nVideo GALILEO, SERIAL1\nDdr WSD, 127.0.0.1, 0, 1, 1, 100, "
                                   "OFF, , , , 0, 50, 0\nEthernet \"WSD\", \"127.0.0.1\", 100, "
                                   "0\n");
        program.emplace(std::vector<std::string>{"-m"}, env);
        ASSERT_TRUE(StartedUp()) << program->out() << program->err();
    }
    static std::string Grey(int luma) {
        std::string f(720 * 576 * 2, char(128));
        for (size_t i = 1; i < f.size(); i += 2)
            f[i] = char(luma);
        return f;
    }
    bool Shows(int luma) {
        const Shot shot = Capture();
        if (!shot) return false;
        const uint8_t* p = shot->At(PictureX, screenHeight - 2 - PictureY);
        const int y = 16 + (p[1] * 219 + 127) / 255;
        return std::abs(y - luma) <= 3 && p[0] == p[1] && p[1] == p[2];
    }
    // The rightmost column of light text in the message line (760 wide from column 10, rows
    // 10 to 54 from the foot), -1 when it holds none.
    int MessageRight() {
        const Shot shot = Capture();
        if (!shot) return -1;
        int right = -1;
        for (int y = (screenHeight - 2) - 53; y <= (screenHeight - 2) - 10; ++y)
            for (int x = 10; x < 770; ++x)
                if (shot->At(x, y)[0] > 160) right = std::max(right, x);
        return right;
    }
    static constexpr int kDark = 60, kLight = 180;
    std::optional<simtest::Recorder> rec;
    std::optional<ZinthProcess> program;
};

TEST_F(DdrBoardOnePageOnScreen, ThePageSaysTheRecorderIsReadyAndShowsItsFramesAsItSteps) {
    Start();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drawn(530, 770, 150, 44)) << "the Disk recorder button";
    PressLogged(MainDdrX, MainDdrY, "[Disk recorder]");
    ASSERT_TRUE(Drawn(1060, 900, 210, 40)) << "the recorder's name";
    const std::string ready = "DDR : The disk recorder 127.0.0.1 is ready (100 frames)";
    EXPECT_TRUE(MessageShown(ready));
    // The text drawn is the long line, not start-up's one word.
    EXPECT_TRUE(WaitUntil([&] { return MessageRight() > 450; }))
        << "the message line's text ends at column " << MessageRight();
    EXPECT_TRUE(WaitUntil([&] { return Shows(kDark); }))
        << "the recorder's frame 0 is not in the live picture\n"
        << program->out() << program->err();

    // Step > moves the recorder to frame 1 and the picture follows.
    PressLogged(525, 290, "[Step >]");
    EXPECT_TRUE(WaitUntil([&] { return rec->StateValue("position") == 1; })) << rec->State();
    EXPECT_TRUE(WaitUntil([&] { return Shows(kLight); })) << "the live picture stayed";
    // The press clears the line; what it last said is the recorder's readiness.
    EXPECT_EQ(Listed().message, ready);
    EXPECT_TRUE(program->running());
}

} // namespace ddrpagescreen
