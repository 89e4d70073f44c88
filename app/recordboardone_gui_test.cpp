// The Record page's Dump out on board 1 from the Main page, against the text-line recorder cabled
// to the board as a studio cables it (its input the board's second output, its output the board's
// first input, one frame clock): the recorder records the clip's pictures, not the page that the
// board shows on the same output between frames; a Dump in brings them back onto the reel. A
// clip longer than the recorder holds after Out at is asked about in words that fit the line.
#include "app/screentest.h"
#include "sim/ddrtest.h"
#include "testsupport/soak/drawnlist.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace recordboardone {

using namespace screentest;

constexpr int MainRecordX = 750, MainRecordY = 792; // the Main page's Record button
constexpr int W = 720, H = 576;

class RecordBoardOneOnScreen : public ProgramOnScreen {
protected:
    void Start() {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        deck.emplace("a65", 200,
                     std::vector<std::string>{"--version", "1.6", "--clock",
                                              (run / "frameclock").string(), "--video-in",
                                              (run / "vboard.out2").string(), "--video-out",
                                              (run / "vboard.in1").string()});
        ASSERT_TRUE(deck->ready());
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") +
                                   "\nVideo GALILEO, SERIAL1\nDdr A65, " + deck->link() +
                                   ", 0, 1.6, 1, 200\n");
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        env.push_back(DrawnItemsEnv());
        program.emplace(std::vector<std::string>{"-m"}, env);
        ASSERT_TRUE(StartedUp()) << program->out() << program->err();
        ASSERT_TRUE(Drawn(270, 770, 120, 44));
    }
    int Sent(const std::string& command) const {
        std::istringstream in(deck->log());
        int n = 0;
        for (std::string l; std::getline(in, l);)
            n += l.rfind("C0 L < " + command, 0) == 0;
        return n;
    }
    // The mean distance of the recorder's frame k (4:2:2, video levels) from picture k of the
    // imported sequence, in luma levels.
    double LumaDistance(const std::string& store, int k) {
        const std::filesystem::path gray = home / "picture.gray";
        char name[32];
        std::snprintf(name, sizeof name, "shot_%04d.sgi", k + 1);
        const std::string cmd = "convert '" + (home / "images" / name).string() +
                                "' -colorspace Rec709Luma -depth 8 'gray:" + gray.string() + "'";
        if (std::system(cmd.c_str()) != 0) return 1e9;
        const std::string picture = testsupport::ReadFile(gray);
        if (picture.size() < size_t(W) * H) return 1e9;
        double sum = 0;
        for (size_t p = 0; p < size_t(W) * H; ++p) {
            const int y = uint8_t(store[size_t(k) * W * H * 2 + p * 2 + 1]);
            sum += std::abs((y - 16) * 255.0 / 219.0 - uint8_t(picture[p]));
        }
        return sum / (double(W) * H);
    }
    std::optional<simtest::DeckSide> deck;
    std::optional<ZinthProcess> program;
};

TEST_F(RecordBoardOneOnScreen, ADumpOutRecordsTheClipsPicturesAndADumpInBringsThemBack) {
    Start();
    if (HasFatalFailure()) return;
    ImportThreePictures(); // clip shot on reel 1
    PressLogged(MainRecordX, MainRecordY, "[Record]");
    ASSERT_TRUE(Drawn(10, 270, 150, 40)) << "the Dump out button";
    Settle();
    PressItem("DumpClipOut", "[Dump out]");
    {
        const soak::DrawnList list = Listed();
        ASSERT_FALSE(list.pictures.empty()) << "no clip drawn on the reel";
        const soak::DrawnPicture& p = list.pictures.front();
        Press(p.x + p.width / 2, p.y + p.height / 2);
    }
    ASSERT_TRUE(WaitUntil([&] { return Sent("mkloop 0 2") == 1; }, 30)) << deck->log() << Log();
    Settle();
    EXPECT_EQ(Sent("record 1"), 3);

    const std::string store = testsupport::ReadFile(deck->dir().path() / "store");
    ASSERT_GE(store.size(), size_t(W) * H * 2 * 3);
    std::set<std::string> frames;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        frames.insert(store.substr(size_t(k) * W * H * 2, size_t(W) * H * 2));
        EXPECT_LT(LumaDistance(store, k), 8.0) << "the recorder holds another picture";
    }
    EXPECT_EQ(frames.size(), 3u) << "the recorder holds one picture three times";

    {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find("DumpClipInFrames");
        ASSERT_TRUE(item) << "DumpClipInFrames is not on the page";
        TypeValue(item->x + item->width / 2, item->y + item->height / 2, "[" + item->title + "]",
                  "3");
    }
    PressItem("DumpClipIn", "[Dump in]");
    {
        const soak::DrawnList list = Listed();
        ASSERT_FALSE(list.reels.empty()) << "no reel on the page";
        const soak::DrawnReel& reel = list.reels[0];
        Press(reel.x + reel.width - 150, reel.y + reel.height / 2);
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            const soak::DrawnList list = Listed();
            const soak::DrawnClip* clip = list.ClipAt(0, 1);
            return clip && clip->frames == 3;
        },
        30))
        << "no second clip of 3 frames on the reel\n"
        << Log();
    Settle();
    PressLogged(1210, 32, "[Return]");
    Settle();
    ExpectPage("app", "record_board1_roundtrip.png");
    ExitFromMain(*program);
}

// Out at two frames before the recorder's end and a clip of three: the question is asked whole
// inside the message line (its last word left of the line's edge), and N gives the dump up with
// nothing recorded.
TEST_F(RecordBoardOneOnScreen, TheQuestionBeforeADumpLongerThanTheRecorderFitsTheMessageLine) {
    Start();
    if (HasFatalFailure()) return;
    ImportThreePictures();
    PressLogged(MainRecordX, MainRecordY, "[Record]");
    ASSERT_TRUE(Drawn(10, 270, 150, 40)) << "the Dump out button";
    Settle();
    {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find("DumpClipOutFrame");
        ASSERT_TRUE(item) << "DumpClipOutFrame is not on the page";
        TypeValue(item->x + item->width / 2, item->y + item->height / 2, "[" + item->title + "]",
                  "198");
    }
    PressItem("DumpClipOut", "[Dump out]");
    {
        const soak::DrawnList list = Listed();
        ASSERT_FALSE(list.pictures.empty()) << "no clip drawn on the reel";
        const soak::DrawnPicture& p = list.pictures.front();
        Press(p.x + p.width / 2, p.y + p.height / 2);
    }
    // The message line: 760 wide from column 10, rows 10 to 54 from the bottom.
    int rightmost = -1;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const Shot shot = Capture();
            if (!shot) return false;
            rightmost = -1;
            for (int y = shot->height - 54; y < shot->height - 10; ++y)
                for (int x = 10; x < 770; ++x)
                    if (shot->At(x, y)[0] > 160) rightmost = std::max(rightmost, x);
            return rightmost > 500; // the question, longer than the prompt before it
        },
        20))
        << "no question drawn in the message line";
    EXPECT_LT(rightmost, 770 - 12) << "the question runs into the message line's edge";
    // The question reads the keys as they are held, as an operator's finger holds them: a tap
    // sent in one go can come and go between two of its looks, so N is held until it is taken.
    Xdotool(" keydown n");
    const bool taken = WaitUntil([&] { return Count("Dump out given up") > 0; }, 20);
    Xdotool(" keyup n");
    ASSERT_TRUE(taken) << "N was not taken:\n" << Log();
    Settle();
    EXPECT_EQ(Sent("record"), 0);
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(*program);
}

} // namespace recordboardone
