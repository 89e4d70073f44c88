// The disk-recorder page on video board 2 against the packet recorder's deck side, which plays
// its frames into the board's first input on the program's frame clock: Main -> Disk recorder
// shows the recorder's picture in the board's live window; the keys and the pen on the picture
// drive the recorder (its packets in the deck side's log, its state on the control socket);
// Return stops it and turns its loop off.
#include "app/screentest.h"
#include "sim/ddrtest.h"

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

} // namespace ddrpagescreen
