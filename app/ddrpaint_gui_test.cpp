// The paint page hands each frame it saves to the disk recorder: with the packet recorder
// recording board 0's output cable, stepping through the clip records each frame left at its
// place in the record window, the painted picture on the board's output.
#include "app/painttest_gui.h"
#include "sim/ddrtest.h"

#include <filesystem>
#include <optional>

namespace {

using namespace painttest;

class DdrPaintOnScreen : public PaintOnScreen {
protected:
    std::optional<simtest::DeckSide> deck;
};

TEST_F(DdrPaintOnScreen, EachSavedFrameIsRecordedAtWindowStartPlusItsIndex) {
    const fs::path run = home / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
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
    // Leaving frames 1 and 2 saves them: each goes to the recorder at 100 and 101 (its go-to
    // sent as the frame count in fields), one frame recorded each time, none beyond.
    for (int i = 0; i < 2; ++i) {
        Press(step.x + step.w / 2, step.y + step.h / 2);
        const int want = i + 1;
        EXPECT_TRUE(WaitUntil([&] { return deck->state().recorded >= want; })) << deck->log();
    }
    std::vector<std::string> gotos;
    for (const std::string& p : deck->Received(0))
        if (p.rfind("05 12 ", 0) == 0) gotos.push_back(p);
    EXPECT_EQ(gotos, (std::vector<std::string>{"05 12 C8 00 00", "05 12 CA 00 00"}))
        << deck->log();
    EXPECT_EQ(deck->state().recorded, 2);
    const fs::path frames = deck->dir().path() / "frames";
    ASSERT_TRUE(fs::exists(frames / "100") && fs::exists(frames / "101")) << deck->log();
    EXPECT_FALSE(fs::exists(frames / "102"));
    // The two pictures differ: each is the frame saved, not the first one again.
    EXPECT_NE(testsupport::ReadFile(frames / "100"), testsupport::ReadFile(frames / "101"));
    EXPECT_TRUE(z.running());
}

} // namespace
