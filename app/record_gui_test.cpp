// The Record page from the Main page on the screen: on board 0 its dump buttons say which
// boards they need; on board 2, against the text-line recorder cabled to the board (its input
// the board's output, its output the board's input, one frame clock), a dump out of the clip
// picked on the page's reel puts each frame on the recorder, with the frame shown above the
// reel unless the preview is switched off. On board 1 a dump in steps the recorder through its
// frames into a new clip, whose frames, read back with fsvol beside the program, are the
// recorder's.
#include "app/screentest.h"
#include "reels/reeldraw.h"
#include "sim/ddrtest.h"
#include "testsupport/soak/drawnlist.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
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
    void Start(const std::string& board, bool recorder, std::vector<std::string> deckMore = {}) {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        std::string cfg = testsupport::ReadFile(home / "cfg/default.cfg") + "\n" + board + "\n";
        if (recorder) {
            std::vector<std::string> options{"--version",   "1.6",
                                             "--clock",     (run / "frameclock").string(),
                                             "--video-in",  (run / "vboard.out1").string(),
                                             "--video-out", (run / "vboard.in1").string()};
            options.insert(options.end(), deckMore.begin(), deckMore.end());
            deck.emplace("a65", 200, options);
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
        // The message line ends on the dump's outcome, not on the progress of its last frame.
        ASSERT_TRUE(WaitForCount(
            "RECORD : 3 frames dumped out to " + deck->link() + " from frame 0", 10, size_t(time)))
            << Log();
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

// On board 1 the page opens saying which recorder its dumps drive and that it is ready, in
// place of the line start-up left there (drawn: the long line, not start-up's one word).
TEST_F(RecordOnScreen, ThePageOpensSayingTheRecorderIsReady) {
    Start("Video GALILEO, SERIAL1", true);
    if (HasFatalFailure()) return;
    PressLogged(MainRecordX, MainRecordY, "[Record]");
    ASSERT_TRUE(Drawn(10, 270, 150, 40)) << "the Dump out button";
    EXPECT_TRUE(MessageShown("DDR : The disk recorder " + deck->link() + " is ready (200 frames)"));
    int right = -1;
    EXPECT_TRUE(WaitUntil([&] {
        const Shot shot = Capture();
        if (!shot) return false;
        right = -1;
        for (int y = (screenHeight - 2) - 53; y <= (screenHeight - 2) - 10; ++y)
            for (int x = 10; x < 770; ++x)
                if (shot->At(x, y)[0] > 160) right = std::max(right, x);
        return right > 450;
    })) << "the message line's text ends at column "
        << right;
    PressLogged(1210, 32, "[Return]");
    ASSERT_TRUE(Drawn(270, 770, 120, 44));
    ExitFromMain(*program);
}

// On board 1, Dump in of 5 frames from the recorder's first onto the reel: a clip named "dump"
// whose frames, read back with fsvol beside the program, are the recorder's five within the
// levels that ffmpeg's 4:2:2 to RGB conversion and ours part by.
TEST_F(RecordOnScreen, ADumpInOnBoardOneTakesTheRecordersFramesIntoANewClip) {
    Start("Video GALILEO, SERIAL1", true, {"--fill", "20"});
    if (HasFatalFailure()) return;
    PressLogged(MainRecordX, MainRecordY, "[Record]");
    ASSERT_TRUE(Drawn(10, 270, 150, 40)) << "the Dump out button";
    Settle();
    {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find("DumpClipInFrames");
        ASSERT_TRUE(item) << "DumpClipInFrames is not on the page";
        ASSERT_TRUE(Drawn(item->x, item->y, item->width, item->height));
        TypeValue(item->x + item->width / 2, item->y + item->height / 2, "[" + item->title + "]",
                  "5");
    }
    PressItem("DumpClipIn", "[Dump in]");
    {
        const soak::DrawnList list = Listed();
        ASSERT_FALSE(list.reels.empty()) << "no reel on the page";
        const soak::DrawnReel& reel = list.reels[0];
        Press(reel.x + reel.width - 150, reel.y + reel.height / 2);
    }
    const std::optional<soak::DrawnClip> clip = WaitForClip(5);
    ASSERT_TRUE(clip.has_value()) << "no clip of 5 frames on the reel\n" << Log() << program->out();
    EXPECT_TRUE(WaitForCount(
        "RECORD : 5 frames dumped in from " + deck->link() + " into clip dump on reel 1", 10))
        << Log();
    Settle();
    ExpectPage("app", "record_board1_dumpin.png");
    // The short reel's pictures are narrow: each one's frame number is there whole under it,
    // 00001 to 00005 (golden crop of the five pictures and their labels).
    {
        const soak::DrawnList list = Listed();
        int left = 1 << 30, right = 0, top = 0, bottom = 0;
        for (const soak::DrawnPicture& p : list.pictures)
            if (p.reel == list.reels[0].reel) {
                left = std::min(left, p.x);
                right = std::max(right, p.x + p.width);
                top = p.y + p.height; // the program's rows count from the bottom
                bottom = p.y - REEL_LABEL_BAND;
            }
        ASSERT_LT(left, right) << "no picture on the reel";
        const Shot shot = Capture();
        ASSERT_TRUE(shot);
        // The window is one row shorter than the screen and starts one row below its top.
        const int x0 = std::max(0, left - 6), y0 = std::max(0, (screenHeight - 2) - (top + 1));
        testsupport::Picture labels;
        labels.width = std::min(shot->width - x0, right - left + 12);
        labels.height = std::min(shot->height - y0, top - bottom + 2);
        for (int y = 0; y < labels.height; ++y)
            labels.rgb.insert(labels.rgb.end(), shot->At(x0, y0 + y),
                              shot->At(x0, y0 + y) + size_t(labels.width) * 3);
        EXPECT_TRUE(testsupport::MatchesGolden(std::make_shared<testsupport::Picture>(labels),
                                               testsupport::SourceDir() / "app/testdata" /
                                                   "record_reel_labels.png"));
    }

    constexpr int W = 720, H = 576;
    const std::string store = testsupport::ReadFile(deck->dir().path() / "store");
    ASSERT_GE(store.size(), size_t(W) * H * 2 * 5);
    const fs::path uyvy = home / "recorder.uyvy", rgb = home / "recorder.rgb";
    testsupport::WriteFile(uyvy, store.substr(0, size_t(W) * H * 2 * 5));
    ASSERT_EQ(std::system(("ffmpeg -v error -sws_flags bilinear+accurate_rnd+full_chroma_int -f "
                           "rawvideo -pix_fmt uyvy422 -s 720x576 -i '" +
                           uyvy.string() + "' -f rawvideo -pix_fmt rgb24 -y '" + rgb.string() + "'")
                              .c_str()),
              0);
    const std::string expected = testsupport::ReadFile(rgb);
    std::map<std::string, std::string> held; // frame number: its file
    for (const auto& [entry, sum] : HeldFrames())
        held[entry.substr(0, entry.find(':'))] = entry;
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const std::string number = std::to_string(clip->frameNumbers[size_t(k)]);
        ASSERT_EQ(held.count(number), 1u) << "the clip's frame is not held on the volume";
        // One clip holds it, and the reels kept once the dump in was told done shield it.
        EXPECT_EQ(held[number], number + ":1s") << "the frame is in one clip only";
        const std::string frame = testsupport::ReadFile(home / ("held" + number + ".raw"));
        ASSERT_GE(frame.size(), size_t(W) * H * 3);
        int worst = 0;
        for (int y = 0; y < H; ++y) // the framestore's rows bottom first
            for (int i = 0; i < W * 3; ++i)
                worst = std::max(
                    worst,
                    std::abs(
                        int(uint8_t(frame[size_t(H - 1 - y) * W * 3 + size_t(i)])) -
                        int(uint8_t(expected[(size_t(k) * H + size_t(y)) * W * 3 + size_t(i)]))));
        EXPECT_LE(worst, 3);
    }
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(*program);
}

// The dump-in frame count typed on the page is there again after Exit and a new start, as the
// saved state keeps it.
TEST_F(RecordOnScreen, TheFrameCountTypedIsThereAfterARestart) {
    Start("Video SIRIUS", false);
    if (HasFatalFailure()) return;
    const auto openPage = [&] {
        PressLogged(MainRecordX, MainRecordY, "[Record]");
        ASSERT_TRUE(Drawn(10, 270, 150, 40)) << "the Dump out button";
        Settle();
    };
    const auto framesTitle = [&] {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find("DumpClipInFrames");
        return item ? item->title : std::string("(not drawn)");
    };
    openPage();
    if (HasFatalFailure()) return;
    {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find("DumpClipInFrames");
        ASSERT_TRUE(item) << "DumpClipInFrames is not on the page";
        ASSERT_TRUE(Drawn(item->x, item->y, item->width, item->height));
        EXPECT_EQ(item->title, "Frames 1");
        TypeValue(item->x + item->width / 2, item->y + item->height / 2, "[" + item->title + "]",
                  "37");
    }
    EXPECT_TRUE(WaitUntil([&] { return framesTitle() == "Frames 37"; })) << framesTitle();
    PressLogged(1210, 32, "[Return]");
    ASSERT_TRUE(Drawn(270, 770, 120, 44));
    ExitFromMain(*program);

    program.reset();
    std::filesystem::remove(home / ".log"); // the new start is waited for in its own log
    std::filesystem::remove(home / "drawn");
    program.emplace(std::vector<std::string>{"-m"}, env);
    ASSERT_TRUE(StartedUp()) << program->out() << program->err();
    ASSERT_TRUE(Drawn(270, 770, 120, 44));
    openPage();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil([&] { return framesTitle() == "Frames 37"; })) << framesTitle();
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(*program);
}

// The dumps' values are typed on the keypad that opens under each of them: the digits clicked
// and Enter make the value the item shows.
TEST_F(RecordOnScreen, TheDumpsValuesAreTypedOnTheKeypad) {
    Start("Video SIRIUS", false);
    if (HasFatalFailure()) return;
    PressLogged(MainRecordX, MainRecordY, "[Record]");
    ASSERT_TRUE(Drawn(10, 270, 150, 40)) << "the Dump out button";
    Settle();
    struct Row {
        const char* function;
        const char* before;
        const char* after;
    } rows[] = {
        {"DumpClipInFrame", "In from 0", "In from 12"},
        {"DumpClipInFrames", "Frames 1", "Frames 12"},
        {"DumpClipOutFrame", "Out at 0", "Out at 12"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.function);
        const auto title = [&] {
            const soak::DrawnItem* item = Listed().Find(r.function);
            return item ? item->title : std::string("(not drawn)");
        };
        PressItem(r.function, std::string("[") + r.before + "]");
        Settle();
        ASSERT_TRUE(Drawn(KeyX[0] - 42, KeyY[2] - 26, 84, 52)) << "no keypad under the value";
        ClickEach({{KeyX[0], KeyY[2]}, {KeyX[1], KeyY[2]}, {1218, 404}});
        EXPECT_TRUE(WaitUntil([&] { return title() == r.after; })) << title();
    }
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(*program);
}

} // namespace
