// The simulated deck's tape and video: the pixel code that names each generated frame, the
// output cable carrying the frame at the head at each frame of a stepped clock, EE, and an auto
// edit recording the input cable onto the tape between the in and out points.
#include "base/error.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "sim/decktest.h"
#include "sim/tapecode.h"
#include "tasks/mptest.h"
#include "video/vtr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int W = sim::TapeFrameWidth;

// Luminance of an RGB picture of width pixels a line, at 8 bits or (twelve) 12 bits a sample.
sim::TapeLuma RgbLuma(const std::vector<uint16_t>& rgb, int width, bool twelve) {
    return [&rgb, width, twelve](int x, int y) {
        const uint16_t* p = &rgb[(size_t(y) * width + x) * 3];
        const int l = (p[0] * 3 + p[1] * 6 + p[2]) / 10;
        return twelve ? l >> 4 : l;
    };
}

std::vector<uint16_t> ToRgb(const std::vector<unsigned char>& uyvy, int width, int height,
                            bool twelve) {
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    platform::UyvyToRgb(uyvy.data(), width, height, rgb.data());
    std::vector<uint16_t> out(rgb.begin(), rgb.end());
    if (twelve)
        for (uint16_t& v : out)
            v = uint16_t((v * 4095 / 255) << 4); // the high 12 bits of a 16-bit word
    return out;
}

TEST(TapeCode, EveryFrameNamesItsCountThroughUyvyAndRgb) {
    struct Case {
        bool pal;
        int count;
        bool twelve;
    } cases[] = {{true, 0, false},      {true, 250, false},     {true, 2159999, true},
                 {false, 17982, false}, {false, 2589407, true}, {true, 0xffffff, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.count);
        const int h = sim::TapeFrameHeight(k.pal);
        std::vector<unsigned char> frame(size_t(W) * h * 2);
        sim::TapeGenerate(k.count, W, h, frame.data());
        const std::vector<uint16_t> rgb = ToRgb(frame, W, h, k.twelve);
        EXPECT_EQ(sim::TapeCodeRead(RgbLuma(rgb, W, k.twelve), sim::TapeCodeX, sim::TapeCodeY),
                  k.count);
        // Found where it is, whatever surrounds it.
        int x = -1, y = -1;
        EXPECT_EQ(sim::TapeCodeFind(RgbLuma(rgb, W, k.twelve), W, h, &x, &y), k.count);
        EXPECT_NEAR(x, sim::TapeCodeX, sim::TapeCodeBlock / 2);
        EXPECT_NEAR(y, sim::TapeCodeY, sim::TapeCodeBlock / 2);
    }
}

TEST(TapeCode, ADamagedCodeIsNotRead) {
    const int h = sim::TapeFrameHeight(true);
    std::vector<unsigned char> frame(size_t(W) * h * 2);
    sim::TapeGenerate(250, W, h, frame.data());
    // One block of the count turned over: the check byte no longer matches.
    std::vector<unsigned char> hit = frame;
    for (int j = 0; j < sim::TapeCodeBlock; j++)
        for (int i = 0; i < sim::TapeCodeBlock; i++) {
            unsigned char& y = hit[(size_t(sim::TapeCodeY + j) * W + sim::TapeCodeX +
                                    20 * sim::TapeCodeBlock + i) *
                                       2 +
                                   1];
            y = y > 128 ? 16 : 235;
        }
    const std::vector<uint16_t> rgb = ToRgb(hit, W, h, false);
    EXPECT_EQ(sim::TapeCodeRead(RgbLuma(rgb, W, false), sim::TapeCodeX, sim::TapeCodeY), -1);
    EXPECT_EQ(sim::TapeCodeFind(RgbLuma(rgb, W, false), W, h, nullptr, nullptr), -1);
}

// A deck with its video cables on a stepped clock, its VTR opened.
class DeckVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        clockPath = (dir / "clock").string();
        std::string why;
        ASSERT_TRUE(clock.Open(clockPath, &why)) << why;
        clock.SetStepped(true);
        ErrorInit();
        VtrResetDefinitions();
        VideoStandard = VIDEO_STANDARD_PAL;
        deck = std::make_unique<simtest::Deck>(std::vector<std::string>{
            "--standard", "pal", "--at", "250", "--clock", clockPath, "--video-out",
            (dir / "out").string(), "--video-in", (dir / "in").string()});
        ASSERT_TRUE(deck->ready());
        ASSERT_TRUE(out.Open((dir / "out").string(), W, H, &why)) << why;
        ASSERT_TRUE(in.Open((dir / "in").string(), W, H, &why)) << why;
        driver = simtest::OpenVtrOn(*deck, "LTC");
        ASSERT_NE(driver, nullptr);
    }
    void TearDown() override {
        VtrLocationProcess(2);
        VtrCloseCurrent();
        VtrResetDefinitions();
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    // Moves the clock one frame and reads the code of the frame the deck sends for it.
    int NextOutputCode() {
        const uint64_t n = clock.WaitNext();
        std::vector<unsigned char> frame(out.FrameBytes());
        for (int i = 0; i < 2000; i++) {
            if (out.Receive(n, frame.data())) {
                const std::vector<uint16_t> rgb = ToRgb(frame, W, H, false);
                return sim::TapeCodeRead(RgbLuma(rgb, W, false), sim::TapeCodeX, sim::TapeCodeY);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -2; // the deck sent nothing for the frame
    }
    // Feeds the input cable a frame naming code at the clock's count now.
    void FeedInput(int code) {
        std::vector<unsigned char> frame(in.FrameBytes());
        sim::TapeGenerate(code, W, H, frame.data());
        in.Send(clock.Count(), frame.data());
    }

    static constexpr int H = 576;
    testsupport::TempDir dir;
    std::string clockPath;
    platform::FrameClock clock;
    platform::VideoCable out, in;
    TestHome home;
    MpSession mp{2};
    std::unique_ptr<simtest::Deck> deck;
    VtrDriver* driver = nullptr;
};

TEST_F(DeckVideoTest, TheOutputCarriesTheHeadsFrameOrTheInputInEe) {
    // Cued still at 00:00:10:00: every frame of the clock shows that frame.
    EXPECT_EQ(NextOutputCode(), 250);
    EXPECT_EQ(NextOutputCode(), 250);
    ASSERT_EQ(deck->Control("cue 1000"), "ok");
    EXPECT_EQ(NextOutputCode(), 1000);
    // A frame the control socket changed shows what it was changed to.
    ASSERT_EQ(deck->Control("frame 1000 4242"), "ok");
    EXPECT_EQ(NextOutputCode(), 4242);
    EXPECT_NE(deck->Control("frame 1000").find("error"), std::string::npos);
    // EE: what comes in goes out.
    ASSERT_EQ(driver->TapeEE(driver, 1), 0);
    FeedInput(777777);
    EXPECT_EQ(NextOutputCode(), 777777);
    ASSERT_EQ(driver->TapeEE(driver, 0), 0);
    EXPECT_EQ(NextOutputCode(), 4242) << "back to the tape";
    // No cassette, no picture.
    ASSERT_EQ(deck->Control("eject"), "ok");
    EXPECT_EQ(NextOutputCode(), -1);
}

TEST_F(DeckVideoTest, AnAutoEditRecordsTheInputBetweenTheInAndOutPoints) {
    // With the edit switched on first, and by the auto edit alone (as a print does), each on its
    // own stretch of tape.
    for (const bool editOn : {true, false}) {
        SCOPED_TRACE(editOn ? "edit on" : "auto edit alone");
        const int In = editOn ? 300 : 400, Out = In + 10, Mark = editOn ? 500000 : 600000;
        VtrSetIn(0, 0, In / 25, In % 25, 0);
        VtrSetOut(0, 0, Out / 25, Out % 25, 0);
        if (editOn) {
            ASSERT_EQ(driver->EditOn(driver), 0);
        }
        ASSERT_EQ(driver->AutoEdit(driver), 0);
        // The deck plays in real time; the program's output follows the clock, one frame each.
        for (int i = 0; i < 400 && deck->Position() < Out + 3; i++) {
            FeedInput(Mark + int(clock.Count()));
            NextOutputCode();
        }
        ASSERT_GE(deck->Position(), Out + 3) << "the edit played through its out point";
        if (editOn) {
            ASSERT_EQ(driver->EditOff(driver), 0);
        }
        struct Case {
            int at;
            bool recorded;
        } cases[] = {{In - 1, false}, {In, true}, {In + 5, true}, {Out - 1, true}, {Out, false}};
        for (const Case& k : cases) {
            SCOPED_TRACE(k.at);
            ASSERT_EQ(deck->Control("cue " + std::to_string(k.at)), "ok");
            const int code = NextOutputCode();
            if (k.recorded)
                EXPECT_GE(code, Mark) << "an input frame is on the tape there";
            else
                EXPECT_EQ(code, k.at) << "the tape's own frame is left";
        }
    }
}

} // namespace
