// Boards 1 and 2 with the program's recorder hooks: each single frame a board puts on its output
// is recorded by the current disk recorder, whose input is that output, at the frame it stands
// on. The packet recorder's deck side and the software board follow the same real-time clock.
#include "app/ddrhooks.h"
#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "platform/videoboardtest.h"
#include "sim/ddrtest.h"
#include "video/boardhooks.h"
#include "video/galileo.h"
#include "video/impactboard.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ddrboardframes {

class DdrBoardFrames : public boardtest::BoardTest {
protected:
    TestHome th; // the numbered texts, before ErrorInit reads them
    void SetUp() override {
        BoardTest::SetUp();
        platform::ProgramFrameClock().SetStepped(false);
        ErrorInit();
        MessageInit();
        VideoBoardHooks = {};
        DdrInstallHooks();
        VideoStandard = VIDEO_STANDARD_PAL;
        VideoFieldDominance = 0;
        VideoInputFormat = VideoOutputFormat = 9; // SERIAL1
        VideoInSync = VideoOutSync = 0;
        VideoBufferX = 100;
        VideoBufferY = 50;
        sender.Start(VideoBoardCablePath(true, 1));
    }
    void TearDown() override {
        if (deck && HasFailure()) std::printf("recorder log:\n%s\n", deck->log().c_str());
        VideoImpactShutdown();
        UnInitVideoGalileo();
        DdrResetDefinitions();
        VideoBoardHooks = {};
        VideoResetSettings();
        BoardTest::TearDown();
    }
    // The packet recorder recording from the board's output connector.
    void RecorderOn(int outputConnector) {
        deck = std::make_unique<simtest::DeckSide>(
            "a60", 749,
            std::vector<std::string>{"--video-in", VideoBoardCablePath(false, outputConnector)});
        ASSERT_TRUE(deck->ready());
        simtest::DdrConfigure({"Ddr A60, " + deck->link() + ", 0, 1, 1"});
        ASSERT_TRUE(DdrValid());
    }
    // The luma of the recorder's frame n, -1 when it holds none.
    int RecordedLuma(int n) const {
        const std::string f =
            testsupport::ReadFile(deck->dir().path() / "frames" / std::to_string(n));
        return f.size() > 1 ? int(static_cast<unsigned char>(f[1])) : -1;
    }
    std::unique_ptr<simtest::DeckSide> deck;
};

TEST_F(DdrBoardFrames, EachFrameABoardPutsOutIsRecordedWhereTheRecorderStands) {
    struct Case {
        const char* board;
        int outputConnector;
        std::function<void()> start; // before the recorder is cabled to the board
        std::function<int(const void*)> putOut;
        int luma;
    };
    const std::vector<Case> cases = {
        // Board 2 as the fixture configured the software board.
        {"board 2", 1, [] {}, [](const void* f) { return ImpactVideoRecordOneFrame(f); }, 77},
        {"board 1", 2, InitVideoGalileo, VideoGalileoMemoryToOutput, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        c.start();
        ASSERT_NO_FATAL_FAILURE(RecorderOn(c.outputConnector));
        ASSERT_EQ(DdrGoTo(40), 0);
        std::vector<unsigned char> frame(831488);
        for (size_t i = 0; i < frame.size(); i += 2) {
            frame[i] = 128;
            frame[i + 1] = static_cast<unsigned char>(c.luma);
        }
        ASSERT_EQ(c.putOut(frame.data()), 0);
        ASSERT_TRUE(boardtest::WaitFor([&] { return deck->state().recorded == 1; }));
        EXPECT_EQ(RecordedLuma(40), c.luma);
        EXPECT_EQ(RecordedLuma(41), -1) << "one frame only";
        // Without a recorder selected the board's frame still goes out, and nothing records.
        DdrResetDefinitions();
        EXPECT_EQ(c.putOut(frame.data()), 0);
        EXPECT_EQ(deck->state().recorded, 1);
        deck.reset();
    }
}

} // namespace ddrboardframes
