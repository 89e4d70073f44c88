// The paint page hands each frame it saves to the disk recorder: with the packet recorder
// recording board 0's output cable, stepping through the clip records each frame left at its
// place in the record window, the painted picture on the board's output, the cursor hidden only
// while a frame goes to the recorder; its DDR preview row then plays exactly the frames saved,
// as a segment or, on the packet recorder, as a loop, which board 2's live window shows.
#include "app/painttest_gui.h"
#include "sim/ddrtest.h"
#include "sim/recordertest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace painttest;

class DdrPaintOnScreen : public PaintOnScreen {
protected:
    // The program's run folder, where the boards' cables and the frame clock live.
    fs::path RunDir() {
        const fs::path run = home / "run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        return run;
    }
    // From the paint page: steps through the first nine frames of the clip (saving each) and
    // presses the DDR preview row, which saves the tenth before it plays.
    void SaveTenFramesAndPreview() {
        const Row step = MenuRow("PaintStepForward");
        ASSERT_TRUE(Drawn(step.x, step.y, step.w, step.h)) << "Step >";
        for (int i = 0; i < 9; ++i) {
            Press(step.x + step.w / 2, step.y + step.h / 2);
            Settle();
        }
        ASSERT_TRUE(Drawn(564, 190, 50, 28)) << "the second paint menu";
        PressLogged(589, 204, "[2]");
        Settle();
        const Row preview = MenuRow("PaintPlayFromDdr", "PaintMenuPaint2");
        ASSERT_GE(preview.x, 0);
        ASSERT_TRUE(Drawn(preview.x, preview.y, preview.w, preview.h)) << "DDR preview";
        Press(preview.x + preview.w / 2, preview.y + preview.h / 2);
    }
    // How far board 2's live window, over the video area, is from a recorder's frames (UYVY
    // files, as ffmpeg converts them to RGB): the least mean difference, in levels, over every
    // fourth pixel of every fourth row inside a margin of 8 pixels.
    double LiveDifference(const std::vector<fs::path>& uyvy) {
        // The video area: its left column and top row in the program's coordinates (rows from
        // the bottom); a capture's rows count from the top of the screen.
        constexpr int kX = 280, kTop = 956, kW = 720, kH = 576;
        const int top = screenHeight - 1 - kTop;
        std::vector<std::string>& rgb = converted;
        if (rgb.size() != uyvy.size()) {
            rgb.clear();
            for (const fs::path& f : uyvy) {
                const fs::path out = home / (f.filename().string() + ".rgb");
                int status = 0;
                Shell("ffmpeg -loglevel error -y -f rawvideo -pix_fmt uyvy422 -s 720x576 -i " +
                          f.string() + " -f rawvideo -pix_fmt rgb24 " + out.string(),
                      &status);
                rgb.push_back(status == 0 ? testsupport::ReadFile(out) : std::string());
            }
        }
        const Shot shot = Capture();
        double best = 255;
        for (const std::string& want : rgb) {
            if (!shot || want.size() != size_t(kW * kH * 3)) continue;
            double sum = 0;
            long n = 0;
            for (int y = 8; y < kH - 8; y += 4)
                for (int x = 8; x < kW - 8; x += 4) {
                    const uint8_t* got = shot->At(kX + x, top + y);
                    for (int c = 0; c < 3; ++c, ++n)
                        sum += std::abs(int(got[c]) -
                                        int(uint8_t(want[(size_t(y) * kW + x) * 3 + size_t(c)])));
                }
            best = std::min(best, sum / double(n));
        }
        return best;
    }
    std::vector<std::string> converted; // the frames LiveDifference compares with, as RGB
    std::optional<simtest::DeckSide> deck;
};

TEST_F(DdrPaintOnScreen, EachSavedFrameIsRecordedAtWindowStartPlusItsIndex) {
    const fs::path run = RunDir();
    deck.emplace("a60", 749, std::vector<std::string>{"--video-in", (run / "board0.out").string()});
    ASSERT_TRUE(deck->ready());
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               "\nVideo SIRIUS\nDdr A60, " + deck->link() +
                               ", 0, 1, 1, , ON, 100, 10, 601\n");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(EnterPaintOnAPushedClip(3));
    const Row step = MenuRow("PaintStepForward");
    ASSERT_TRUE(Drawn(step.x, step.y, step.w, step.h)) << "Step >";
    // The cursor over the page is the program's, shown.
    EXPECT_TRUE(session.PointerCursor().shown);
    // Leaving frames 1 and 2 saves them: each goes to the recorder at 100 and 101 (its go-to
    // sent as the frame count in fields), one frame recorded each time, none beyond. The cursor,
    // hidden while a frame goes to the recorder, is shown again once it is there.
    for (int i = 0; i < 2; ++i) {
        Press(step.x + step.w / 2, step.y + step.h / 2);
        const int want = i + 1;
        EXPECT_TRUE(WaitUntil([&] { return deck->state().recorded >= want; })) << deck->log();
        Settle();
        const testsupport::ScreenSession::Cursor c = session.PointerCursor();
        EXPECT_GT(c.width, 0) << want;
        EXPECT_TRUE(c.shown) << "the cursor stayed hidden after frame " << want;
    }
    std::vector<std::string> gotos;
    for (const std::string& p : deck->Received(0))
        if (p.rfind("05 12 ", 0) == 0) gotos.push_back(p);
    EXPECT_EQ(gotos, (std::vector<std::string>{"05 12 C8 00 00", "05 12 CA 00 00"})) << deck->log();
    EXPECT_EQ(deck->state().recorded, 2);
    const fs::path frames = deck->dir().path() / "frames";
    ASSERT_TRUE(fs::exists(frames / "100") && fs::exists(frames / "101")) << deck->log();
    EXPECT_FALSE(fs::exists(frames / "102"));
    // The two pictures differ: each is the frame saved, not the first one again.
    EXPECT_NE(testsupport::ReadFile(frames / "100"), testsupport::ReadFile(frames / "101"));
    EXPECT_TRUE(z.running());
}

// The paint page's disk recorder preview plays exactly the frames it has just saved: ten frames
// of a clip saved over the network to the login-service recorder land on 100 to 109, and the
// row (Repeat on) defines them as the recorder's segment and plays it, starting at its first.
TEST_F(DdrPaintOnScreen, ThePreviewPlaysTheSavedFramesAsASegment) {
    simtest::Recorder rec("wsd", 200);
    ASSERT_TRUE(rec.ready());
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               simtest::kLoginRecorderOverTheNetwork);
    env.push_back("ZINTH_NET_PORTS=" + rec.ports());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(EnterPaintOnAPushedClip(10));
    ASSERT_NO_FATAL_FAILURE(SaveTenFramesAndPreview());
    const std::string log = rec.LogWhen("goseg 1");
    const size_t defined = log.find("defseg 100 109+ 1.000000");
    ASSERT_NE(defined, std::string::npos) << log;
    EXPECT_NE(log.find("goseg 1", defined), std::string::npos) << log;
    EXPECT_EQ(log.find("loop 100"), std::string::npos) << "a segment, not a loop: " << log;
    EXPECT_TRUE(WaitUntil([&] { return rec.StateValue("segment") == 1; })) << rec.State();
    // The ten frames are in the recorder's store, nothing after them.
    const int bytes = 720 * 576 * 2;
    for (int f : {100, 109})
        EXPECT_NE(rec.Frame(f, bytes), std::string(size_t(bytes), '\0')) << f;
    EXPECT_EQ(rec.Frame(110, bytes), std::string(size_t(bytes), '\0'));
    EXPECT_TRUE(z.running());
}

// On the packet recorder, which has no segments, the preview is a loop: with Repeat turned off
// on the Disk recorder page (board 2), the ten frames saved through the board's output are
// looped from 100 to 109 (in fields) with a go-to its first frame, in one packet.
TEST_F(DdrPaintOnScreen, ThePreviewLoopsTheSavedFramesOnThePacketRecorder) {
    const fs::path run = RunDir();
    deck.emplace("a60", 749,
                 std::vector<std::string>{"--video-in", (run / "vboard.out1").string(),
                                          "--video-out", (run / "vboard.in1").string(), "--clock",
                                          (run / "frameclock").string()});
    ASSERT_TRUE(deck->ready());
    env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               "\nVideo IMPACT, SERIAL1\nDdr A60, " + deck->link() +
                               ", 0, 1, 1, , ON, 100, 10, 601\n");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_TRUE(Drawn(530, 770, 150, 44)) << "the Disk recorder button";
    PressLogged(605, 792, "[Disk recorder]");
    ASSERT_TRUE(Drawn(140, 800, 125, 40)) << "Repeat";
    PressLogged(202, 820, "[Repeat]");
    // The page shows the whole recorder as recorded; All on takes the entries' record window,
    // from 100 on, with nothing recorded in it yet.
    ASSERT_TRUE(Drawn(10, 850, 125, 40)) << "All";
    PressLogged(72, 870, "[All]");
    PressLogged(1210, 32, "[Return]");
    ASSERT_TRUE(Drawn(530, 770, 150, 44)) << "the Main page again";
    ASSERT_NO_FATAL_FAILURE(EnterPaintOnAPushedClip(10));
    const size_t from = deck->log().size();
    ASSERT_NO_FATAL_FAILURE(SaveTenFramesAndPreview());
    const std::string loop = "0D 57 C8 00 00 5B DA 00 00 12 C8 00 00";
    EXPECT_TRUE(WaitUntil([&] {
        for (const std::string& p : deck->Received(from))
            if (p == loop) return true;
        return false;
    })) << deck->log().substr(from);
    // The recorder logs a packet as it arrives, before it has acted on it: its loop and go-to
    // are waited for in its state.
    simtest::DeckSide::State s;
    WaitUntil([&] {
        s = deck->state();
        return s.first == 100 && s.last == 109 && s.position == 100;
    });
    EXPECT_EQ(s.recorded, 10) << z.out() << z.err();
    EXPECT_EQ(s.first, 100);
    EXPECT_EQ(s.last, 109);
    EXPECT_EQ(s.position, 100);
    const fs::path frames = deck->dir().path() / "frames";
    EXPECT_TRUE(fs::exists(frames / "100") && fs::exists(frames / "109")) << deck->log();
    EXPECT_FALSE(fs::exists(frames / "110"));
    // The live window over the paint page shows the loop where it stands, its first frame as
    // the recorder holds it (paint's own picture is the tenth, 25 levels away from it).
    const std::vector<fs::path> shown = {frames / std::to_string(s.position)};
    double off = 255;
    EXPECT_TRUE(WaitUntil([&] { return (off = LiveDifference(shown)) <= 3; }))
        << "the live window is " << off << " levels from the recorder's frame " << s.position;
    EXPECT_TRUE(z.running());
}

} // namespace
