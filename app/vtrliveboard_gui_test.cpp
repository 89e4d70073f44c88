// The VTR page on video boards 2 and 1 (the software board) against the simulated deck: Main ->
// VTR opens the board's live input, whose child window over the video area shows the deck's
// tape frame (its pixel code read back from the screen), and leaving the page ends it.
#include "app/screentest.h"
#include "platform/videocable.h"
#include "sim/decktest.h"
#include "sim/tapecode.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace screentest;

class VtrLiveBoardOnScreen : public ProgramOnScreen {
protected:
    static constexpr int kMainVtrX = 330, kMainVtrY = 792;  // the Main page's VTR button
    static constexpr int kVtrTimeX = 1060, kVtrTimeY = 900; // the timecode items
    // The tape frame the screen's live picture names by its pixel code (-1 when none).
    int ShownCode() {
        const Shot shot = Capture();
        if (!shot) return -1;
        const sim::TapeLuma luma = [&](int x, int y) {
            const uint8_t* p = shot->At(x, y);
            return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
        };
        int x = -1, y = -1;
        return sim::TapeCodeFind(luma, shot->width, shot->height, &x, &y);
    }
    // The deck cabled to the board's first video input and to output out (its input), both on
    // one frame clock, the program started with board line board.
    void Start(const std::string& board, const std::string& out) {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        deck.emplace(std::vector<std::string>{
            "--standard", "pal", "--at", "250", "--clock", (run / "frameclock").string(),
            "--video-out", (run / "vboard.in1").string(), "--video-in", (run / out).string()});
        ASSERT_TRUE(deck->ready());
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") + "\n" + board +
                                   "\nVtr SONY, DeckA, , , , , \"" + deck->link() + "\", LTC\n");
        env.push_back(DrawnItemsEnv());
        program.emplace(std::vector<std::string>{"-m"}, env);
        ASSERT_TRUE(StartedUp()) << program->out() << program->err();
        ASSERT_TRUE(Drawn(270, 770, 120, 44));
    }
    std::optional<simtest::Deck> deck;
    std::optional<ZinthProcess> program;
};

TEST_F(VtrLiveBoardOnScreen, MainToVtrShowsTheDeckInTheBoardsLiveWindow) {
    Start("Video IMPACT, SERIAL1", "vboard.out1");
    if (HasFatalFailure()) return;
    ZinthProcess& z = *program;
    // Before the page, nothing shows the tape.
    EXPECT_EQ(ShownCode(), -1);
    PressLogged(kMainVtrX, kMainVtrY, "[VTR]");
    ASSERT_TRUE(Drawn(kVtrTimeX, kVtrTimeY, 210, 48));
    EXPECT_TRUE(WaitUntil([&] { return ShownCode() == 250; }))
        << "the tape's frame 250 is not in the live window\n"
        << z.out() << z.err();
    Settle();
    ExpectPage("app", "vtrboard2.png");

    // Back on Main the board's output mode has ended the live input: the tape is gone.
    PressLogged(1210, 32, "[Return]");
    ASSERT_TRUE(Drawn(270, 770, 120, 44));
    EXPECT_TRUE(WaitUntil([&] { return ShownCode() == -1; })) << z.out();
}

// Board 1 shows its live input in its own window at the video window's origin and loops it to
// its second output.
TEST_F(VtrLiveBoardOnScreen, BoardOneShowsTheDeckInItsVideoWindow) {
    Start("Video GALILEO, SERIAL1", "vboard.out2");
    if (HasFatalFailure()) return;
    PressLogged(kMainVtrX, kMainVtrY, "[VTR]");
    ASSERT_TRUE(Drawn(kVtrTimeX, kVtrTimeY, 210, 48));
    EXPECT_TRUE(WaitUntil([&] { return ShownCode() == 250; }))
        << "the tape's frame 250 is not in the video window\n"
        << program->out() << program->err();
    platform::VideoCable looped;
    std::string why;
    ASSERT_TRUE(looped.Open((home / "run/vboard.out2").string(), 720, 576, &why)) << why;
    uint64_t stamp = 0;
    EXPECT_TRUE(WaitUntil([&] { return looped.LastStamp(&stamp); }));
    PressLogged(1210, 32, "[Return]");
    ASSERT_TRUE(Drawn(270, 770, 120, 44));
    EXPECT_TRUE(WaitUntil([&] { return ShownCode() == -1; })) << program->out();
}

} // namespace
