// The VTR page on video boards 2 and 1 (the software board) against the simulated deck: Main ->
// VTR opens the board's live input, whose child window over the video area shows the deck's
// tape frame (its pixel code read back from the screen), and leaving the page ends it.
#include "app/screentest.h"
#include "platform/videocable.h"
#include "sim/decktest.h"
#include "sim/recordertest.h"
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

    // Back on Main the board's output mode has ended the live input: the tape is gone, and the
    // page stands whole where the live window was.
    PressLogged(1210, 32, "[Return]");
    ASSERT_TRUE(Drawn(270, 770, 120, 44));
    EXPECT_TRUE(WaitUntil([&] { return ShownCode() == -1; })) << z.out();
    Settle();
    ExpectPage("app", "main_board2.png");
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

// On a screen taller than the pages' 1024 rows the pages stand at its bottom: board 1's live
// window with the login-service recorder's picture (cabled as scripts/run cables it) stands over
// the video area that the VTR page and the Disk recorder page frame, not above it.
class RecorderLiveOnScreen : public ProgramOnScreen {
protected:
    RecorderLiveOnScreen() : ProgramOnScreen("1280x1200") {}
    // The video area in the program's coordinates (origin bottom left), as the viewers place a
    // PAL frame above the pages' lower band.
    static constexpr int kLeft = 280, kBottom = 380, kRight = 999, kTop = 955;
    // The rows and columns of the column and row through the area's middle that show the
    // colour at its middle: the live picture's extent.
    struct Extent {
        int bottom = -1, top = -1, left = -1, right = -1;
    };
    Extent PictureExtent() {
        const Shot shot = Capture();
        Extent e;
        if (!shot) return e;
        auto at = [&](int x, int y) { return shot->At(x, (screenHeight - 2) - y); };
        const int cx = (kLeft + kRight) / 2, cy = (kBottom + kTop) / 2;
        const uint8_t* middle = at(cx, cy);
        auto same = [&](const uint8_t* p) {
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(middle[c])) > 6) return false;
            return true;
        };
        for (int y = kBottom - 40; y <= kTop + 150; ++y)
            if (same(at(cx, y))) {
                if (e.bottom < 0) e.bottom = y;
                e.top = y;
            }
        for (int x = kLeft - 40; x <= kRight + 40; ++x)
            if (same(at(x, cy))) {
                if (e.left < 0) e.left = x;
                e.right = x;
            }
        return e;
    }
};

TEST_F(RecorderLiveOnScreen, TheLivePictureStandsOverTheVideoAreaOfBothPages) {
    const std::filesystem::path run = home / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    simtest::DeckOptions o;
    o.options = {"--deck-tape",   (home / "recorder.tape").string(),
                 "--deck-start",  "0",
                 "--deck-length", "400",
                 "--clock",       (run / "frameclock").string(),
                 "--video-in",    (run / "vboard.out2").string(),
                 "--video-out",   (run / "vboard.in1").string()};
    simtest::Recorder recorder("wsd", 100, 0, {}, o);
    ASSERT_TRUE(recorder.ready());
    env.push_back("ZINTH_NET_PORTS=" + recorder.ports());
    env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
    testsupport::WriteFile(
        home / "cfg/default.cfg",
        testsupport::ReadFile(home / "cfg/default.cfg") +
            "\nVideo GALILEO, SERIAL1\nDdr WSD, 127.0.0.1, 0, 1, 1, 100, OFF, , , "
            ", 0, 50, 0\nVtr WSD, \"Demo recorder\", , , , , \"127.0.0.1\"\n");
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    const struct {
        int x, y;
        const char* logged;
    } pages[] = {{330, 792, "[VTR]"}, {605, 792, "[Disk recorder]"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.logged);
        ASSERT_TRUE(Drawn(page.x - 60, page.y - 22, 120, 44));
        PressLogged(page.x, page.y, page.logged);
        Settle();
        Extent e;
        EXPECT_TRUE(WaitUntil([&] {
            e = PictureExtent();
            return e.bottom == kBottom && e.top == kTop && e.left == kLeft && e.right == kRight;
        })) << "the live picture covers rows "
            << e.bottom << " to " << e.top << ", columns " << e.left << " to " << e.right
            << " of the area's " << kBottom << " to " << kTop << ", " << kLeft << " to " << kRight;
        PressLogged(1210, 32, "[Return]");
    }
    ExitFromMain(z);
}

} // namespace
