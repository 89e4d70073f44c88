// The Record page from the Main page on the screen: on board 0 its dump buttons say which
// boards they need; on board 2, against the text-line recorder cabled to the board (its input
// the board's output, its output the board's input, one frame clock), a dump out of the clip
// picked on the page's reel puts each frame on the recorder, with the frame shown above the
// reel unless the preview is switched off.
#include "app/screentest.h"
#include "sim/ddrtest.h"
#include "testsupport/soak/drawnlist.h"

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace screentest;

constexpr int MainRecordX = 750, MainRecordY = 792; // the Main page's Record button

class RecordOnScreen : public ProgramOnScreen {
protected:
    void PressClip(int clip) {
        const soak::DrawnList list = Listed();
        ASSERT_FALSE(list.reels.empty()) << "no reel on the page";
        for (const soak::DrawnPicture& p : list.pictures)
            if (p.reel == list.reels[0].reel && p.clip == clip) {
                Press(p.x + p.width / 2, p.y + p.height / 2);
                return;
            }
        FAIL() << "clip " << clip << " is not drawn on the reel";
    }
    // The program on board line board; with a recorder, the text-line recorder on the board's
    // first input and output.
    void Start(const std::string& board, bool recorder) {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        std::string cfg = testsupport::ReadFile(home / "cfg/default.cfg") + "\n" + board + "\n";
        if (recorder) {
            deck.emplace("a65", 200,
                         std::vector<std::string>{"--version", "1.6", "--clock",
                                                  (run / "frameclock").string(), "--video-in",
                                                  (run / "vboard.out1").string(), "--video-out",
                                                  (run / "vboard.in1").string()});
            ASSERT_TRUE(deck->ready());
            cfg += "Ddr A65, " + deck->link() + ", 0, 1.6, 1, 200\n";
        }
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        testsupport::WriteFile(home / "cfg/default.cfg", cfg);
        env.push_back(DrawnItemsEnv());
        program.emplace(std::vector<std::string>{"-m"}, env);
        ASSERT_TRUE(StartedUp()) << program->out() << program->err();
        ASSERT_TRUE(Drawn(270, 770, 120, 44));
    }
    // Lines the recorder received that start with command.
    int Sent(const std::string& command) const {
        std::istringstream in(deck->log());
        int n = 0;
        for (std::string l; std::getline(in, l);)
            n += l.rfind("C0 L < " + command, 0) == 0;
        return n;
    }
    // Main, Record, Dump out and the reel's first clip (three frames): the dump's time-th.
    void DumpOutFirstClip(int time) {
        PressLogged(MainRecordX, MainRecordY, "[Record]");
        ASSERT_TRUE(Drawn(10, 270, 150, 40)) << "the Dump out button";
        Settle();
        PressItem("DumpClipOut", "[Dump out]");
        PressClip(0);
        ASSERT_TRUE(WaitUntil([&] { return Sent("mkloop 0 2") == time; }, 30))
            << deck->log() << Log();
        Settle();
        EXPECT_EQ(Sent("record 1"), 3 * time); // each frame the board put out
    }
    std::optional<simtest::DeckSide> deck;
    std::optional<ZinthProcess> program;
};

TEST_F(RecordOnScreen, OnBoardZeroTheDumpButtonsSayWhichBoardsTheyNeed) {
    Start("Video SIRIUS", false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drawn(690, 770, 120, 44)) << "the Record button";
    PressLogged(MainRecordX, MainRecordY, "[Record]");
    ASSERT_TRUE(Drawn(10, 270, 150, 40)) << "the Dump out button";
    Settle();
    PressItem("DumpClipOut", "board 1 or 2 needed");
    PressItem("DumpClipIn", "board 1 or 2 needed");
    Settle();
    ExpectPage("app", "record_board0.png");
    PressLogged(1210, 32, "[Return]");
    EXPECT_TRUE(Drawn(270, 770, 120, 44));
    ExitFromMain(*program);
}

TEST_F(RecordOnScreen, ADumpOutOnBoardTwoShowsEachFrameUnlessThePreviewIsOff) {
    Start("Video IMPACT, SERIAL1", true);
    if (HasFatalFailure()) return;
    ImportThreePictures(); // clip shot on reel 1
    ASSERT_NO_FATAL_FAILURE(DumpOutFirstClip(1));
    // The last frame stays in the preview above the reel.
    EXPECT_TRUE(Drawn(280, 400, 700, 500));
    ExpectPage("app", "record_board2.png");

    // With the preview off nothing is drawn there.
    PressItem("DumpDisplayOption", "[Preview off");
    PressLogged(1210, 32, "[Return]");
    ASSERT_NO_FATAL_FAILURE(DumpOutFirstClip(2));
    EXPECT_FALSE(Drawn(Capture(), 280, 400, 700, 500));
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(*program);
}

} // namespace
