// Boards 1 and 2 on the software board and a window of the test display, on the real-time
// frame clock (the boards' live paths run by themselves): the live picture in its child window
// over the video area, what goes out on the output cable, the board modes' switches, the
// single frames with the recorder's call in its place, and board 1's status reports.
// GoogleTest before Xlib: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "platform/videoboardtest.h"
#include "platform/x11/videoscreen.h"
#include "video/boardhooks.h"
#include "video/galileo.h"
#include "video/impactboard.h"
#include "video/videosettings.h"

namespace {

using boardtest::CodeOf;
using boardtest::Luma;
using boardtest::WaitFor;

Display* testDisplay = nullptr;
Window testWindow = 0;
std::vector<std::string> recorded;

class BoardWindow : public boardtest::BoardTest {
protected:
    static constexpr int kW = 1280, kH = 900;
    TestHome th; // the numbered texts, before ErrorInit reads them
    void SetUp() override {
        BoardTest::SetUp();
        platform::ProgramFrameClock().SetStepped(false);
        ErrorInit();
        MessageInit();
        // A server of this test's own: the pixels read back are the test window's, never
        // those of another test's window over it on the shared server.
        unsetenv("ZINTH_XVFB_STATE");
        dpy = testsupport::OpenTestDisplay();
        ASSERT_NE(dpy, nullptr);
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0,
                                  0x204060); // a blue-grey the screen output reads
        XMapWindow(dpy, win);
        XSync(dpy, False);
        testDisplay = dpy;
        testWindow = win;
        ASSERT_TRUE(x11shim::VideoScreenAttach(nullptr, win));
        VideoBoardHooks = {};
        VideoBoardHooks.display = [] { return testDisplay; };
        VideoBoardHooks.window = []() -> unsigned long { return testWindow; };
        VideoBoardHooks.screenMax = [](int* x, int* y) {
            *x = kW - 1;
            *y = kH - 1;
        };
        VideoBoardHooks.recordFrames = [](int n) {
            const VideoBoardCounts now = VideoBoardNow();
            recorded.push_back("record " + std::to_string(n) + " with " +
                               std::to_string(now.transfers) + " transfer running");
        };
        recorded.clear();
        VideoStandard = VIDEO_STANDARD_PAL;
        VideoFieldDominance = 0;
        VideoInputFormat = VideoOutputFormat = 9; // SERIAL1
        VideoInSync = VideoOutSync = 0;
        VideoBufferX = 100;
        VideoBufferY = 50;
        sender.Start(VideoBoardCablePath(true, 1));
    }
    void TearDown() override {
        VideoImpactShutdown();
        UnInitVideoGalileo();
        x11shim::VideoScreenDetach();
        VideoBoardHooks = {};
        VideoResetSettings();
        if (dpy) {
            XDestroyWindow(dpy, win);
            XCloseDisplay(dpy);
        }
        BoardTest::TearDown();
        EXPECT_EQ(VideoBoardNow().paths, 0);
        EXPECT_EQ(VideoBoardNow().transfers, 0);
    }
    // The luma the screen shows at (x, y) of the test window, through the X server.
    int ScreenLuma(int x, int y) {
        XImage* image = XGetImage(dpy, win, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return -1;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
        if (r != g || g != b) return -2; // the sender's frames are grey
        return 16 + (r * 219 + 127) / 255;
    }
    // Whether the screen at (x, y) shows a frame the sender sent.
    bool ShowsSentFrame(int x, int y) {
        const int luma = ScreenLuma(x, y);
        return luma >= 30 && luma <= 214;
    }
    // A frame of output cable 1 sent after now.
    int OutputLumaAfter(uint64_t now) {
        platform::VideoCable out;
        std::string why;
        if (!out.Open(VideoBoardCablePath(false, 1), 720, 576, &why)) return -1;
        std::vector<unsigned char> frame(boardtest::kRawBytes);
        uint64_t stamp = 0;
        if (!WaitFor([&] { return out.LastStamp(&stamp) && stamp > now; })) return -1;
        out.ReceiveAtOrBefore(stamp, frame.data(), &stamp);
        return Luma(frame.data());
    }
    Display* dpy = nullptr;
    Window win = 0;
};

// The X geometry of a window relative to its parent.
void Geometry(Display* d, Window w, int* x, int* y, unsigned* width, unsigned* height) {
    Window root;
    unsigned border, depth;
    XGetGeometry(d, w, &root, x, y, width, height, &border, &depth);
}

TEST_F(BoardWindow, TheLiveInputsWindowSitsOverTheVideoAreaAndShowsTheInput) {
    // 525 lines in a window 900 high with the area's corner at 100, 50: 900 - (486 + 50).
    VideoStandard = VIDEO_STANDARD_NTSC;
    {
        ImpactVideo v;
        v.SetupSrcNode(VL_VIDEO, VL_MGV_NODE_NUMBER_VIDEO_1);
        v.SetupDrnNode(VL_SCREEN, VL_ANY);
        v.SetupPath();
        v.SetDeviceControls(VL_TIMING_525_CCIR601, -1, -1);
        const Window child = v.CreateXWinForScreenDrn(dpy, win, 100, 50, v.drnNode);
        int x, y;
        unsigned w, h;
        Geometry(dpy, child, &x, &y, &w, &h);
        EXPECT_EQ(x, 100);
        EXPECT_EQ(y, 364);
        EXPECT_EQ(w, 720u);
        EXPECT_EQ(h, 486u);
    }
    VideoStandard = VIDEO_STANDARD_PAL;
    ASSERT_EQ(VideoImpactSetInput(), 0);
    ImpactVideo* live = VideoImpactLiveInputPath();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(VideoImpactPassThrough(), 1);
    int x, y;
    unsigned w, h;
    Geometry(dpy, live->window, &x, &y, &w, &h);
    EXPECT_EQ(y, kH - (576 + 50));
    // The picture is the sender's, in the area; the input also goes out on the output.
    EXPECT_TRUE(WaitFor([&] { return ShowsSentFrame(100 + 360, kH - 50 - 288); }));
    const int out = OutputLumaAfter(platform::ProgramFrameClock().Count());
    EXPECT_GE(out, 32);
    EXPECT_LE(out, 211);
    // Hidden, the area shows the window below; shown again, the picture.
    VideoImpactHideLiveInput();
    EXPECT_EQ(ScreenLuma(100 + 360, kH - 50 - 288), -2);
    VideoImpactShowLiveInput();
    EXPECT_TRUE(WaitFor([&] { return ShowsSentFrame(100 + 360, kH - 50 - 288); }));
}

TEST_F(BoardWindow, ScreenOutputWaitsForTheLiveInputToEndAndIsBuiltOnce) {
    ASSERT_EQ(VideoImpactSetInput(), 0);
    VideoImpactVideoOutput(IMPACT_ON);
    EXPECT_EQ(VideoImpactLastMode(), IMPACT_OFF);
    EXPECT_EQ(VideoImpactScreenOutputPath(), nullptr);
    VideoImpactSetOutput();
    EXPECT_EQ(VideoImpactLiveInputPath(), nullptr);
    VideoImpactVideoOutput(IMPACT_ON);
    ImpactVideo* screen = VideoImpactScreenOutputPath();
    ASSERT_NE(screen, nullptr);
    VideoImpactVideoOutput(IMPACT_ON);
    EXPECT_EQ(VideoImpactScreenOutputPath(), screen);
    EXPECT_EQ(VideoBoardNow().paths, 1);
    // The video area of the window goes out: its blue-grey as luma.
    const int out = OutputLumaAfter(platform::ProgramFrameClock().Count());
    const int expected = int(16 + (0.299 * 0x20 + 0.587 * 0x40 + 0.114 * 0x60) * 219 / 255);
    EXPECT_NEAR(out, expected, 2);
    VideoImpactVideoOutput(IMPACT_OFF);
    EXPECT_EQ(VideoImpactScreenOutputPath(), nullptr);
}

TEST_F(BoardWindow, SingleFramesComeFromTheInputAndGoToTheRecorderOnTheOutput) {
    std::vector<unsigned char> frame(831488);
    ASSERT_EQ(ImpactVideoCaptureOneFrame(frame.data()), 0);
    EXPECT_GE(Luma(frame.data()), 32);
    EXPECT_EQ(VideoBoardNow().paths, 0);
    // With the live input passing through, the output is freed first and stays so.
    ASSERT_EQ(VideoImpactSetInput(), 0);
    for (size_t i = 1; i < 829440; i += 2)
        frame[i] = 77;
    const uint64_t now = platform::ProgramFrameClock().Count();
    ASSERT_EQ(ImpactVideoRecordOneFrame(frame.data()), 0);
    EXPECT_EQ(VideoImpactPassThrough(), 0);
    ASSERT_NE(VideoImpactLiveInputPath(), nullptr);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], "record 1 with 2 transfer running"); // the live input's and its own
    EXPECT_EQ(OutputLumaAfter(now), 77);
    EXPECT_EQ(VideoBoardNow().paths, 1);
}

TEST_F(BoardWindow, ModesRefuseFormatsTheBoardCannotUseWithAMessage) {
    VideoInputFormat = 6; // PARALLEL1
    testing::internal::CaptureStdout();
    EXPECT_EQ(VideoImpactSetInput(), -1);
    std::vector<unsigned char> frame(831488);
    EXPECT_EQ(ImpactVideoCaptureOneFrame(frame.data()), -1);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("warning:  Bad video format."), std::string::npos) << said;
    EXPECT_STREQ(MessageBuffer, "VIDEO : The board cannot use the format PARALLEL1");
    EXPECT_EQ(VideoImpactLiveInputPath(), nullptr);
    EXPECT_EQ(VideoBoardNow().paths, 0);
    VideoInputFormat = 9;
    VideoOutputFormat = 11; // SERIALDUAL
    testing::internal::CaptureStdout();
    VideoImpactVideoOutput(IMPACT_ON);
    EXPECT_EQ(ImpactVideoRecordOneFrame(frame.data()), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(VideoImpactScreenOutputPath(), nullptr);
    EXPECT_EQ(VideoImpactLastMode(), IMPACT_OFF);
    EXPECT_STREQ(MessageBuffer, "VIDEO : The board cannot use the format SERIALDUAL");
}

TEST_F(BoardWindow, BoardOnesLiveInputOutputAndSingleFrames) {
    VideoInputFormat = 9;
    InitVideoGalileo();
    EXPECT_EQ(VGWindowWidth, 720);
    EXPECT_EQ(VGWindowHeight, 576);
    // The video window's origin on this 1280 x 900 screen.
    EXPECT_EQ(VGWindowX, 1279 / 2 - 360 + 1);
    EXPECT_EQ(VGWindowY, 899 + 1 - 288 - (899 + 315) / 2);
    ASSERT_NE(OutputPath, 0);
    VideoGalileoSetOutput();
    EXPECT_EQ(VideoBoardNow().paths, 1); // two in a row leave one output path
    VideoGalileoSetInput(7);
    EXPECT_EQ(OutputPath, 0);
    EXPECT_EQ(VideoBoardNow().paths, 1);
    EXPECT_TRUE(WaitFor([&] { return ShowsSentFrame(VGWindowX + 360, VGWindowY + 288); }));
    // Looped to the second output.
    platform::VideoCable out2;
    std::string why;
    ASSERT_TRUE(out2.Open(VideoBoardCablePath(false, 2), 720, 576, &why)) << why;
    uint64_t stamp = 0;
    EXPECT_TRUE(WaitFor([&] { return out2.LastStamp(&stamp); }));
    // One frame into memory, one out to the second output with the recorder's call between
    // the start of its transfer and the wait for its end.
    std::vector<unsigned char> frame(829440);
    EXPECT_EQ(VideoGalileoInputToMemory(frame.data()), 0);
    EXPECT_GE(Luma(frame.data()), 32);
    for (size_t i = 1; i < frame.size(); i += 2)
        frame[i] = 99;
    const uint64_t now = platform::ProgramFrameClock().Count();
    EXPECT_EQ(VideoGalileoMemoryToOutput(frame.data()), 0);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], "record 1 with 2 transfer running");
    EXPECT_TRUE(WaitFor([&] {
        std::vector<unsigned char> got(829440);
        uint64_t s = 0;
        return out2.ReceiveAtOrBefore(~0ull >> 1, got.data(), &s) && s > now &&
               Luma(got.data()) == 99;
    }));
    EXPECT_EQ(OutputMemPath, 0);
    EXPECT_EQ(VideoBoardNow().paths, 1);
}

TEST_F(BoardWindow, BoardOnesScreenOutputShowsWhatIsDrawnInTheVideoAreaAtTheNextFrame) {
    InitVideoGalileo(); // its output: the video area of the window to the second output
    ASSERT_NE(OutputPath, 0);
    platform::VideoCable out2;
    std::string why;
    ASSERT_TRUE(out2.Open(VideoBoardCablePath(false, 2), 720, 576, &why)) << why;
    std::vector<unsigned char> frame(boardtest::kRawBytes);
    uint64_t stamp = 0;
    auto lumaAt = [&](int x, int y) { return int(frame[(size_t(y) * 720 + size_t(x)) * 2 + 1]); };
    auto latest = [&] { return out2.ReceiveAtOrBefore(~0ull >> 1, frame.data(), &stamp); };
    const int blueGrey = int(16 + (0.299 * 0x20 + 0.587 * 0x40 + 0.114 * 0x60) * 219 / 255);
    ASSERT_TRUE(WaitFor([&] { return latest() && std::abs(lumaAt(8, 8) - blueGrey) <= 2; }));
    // A white strip over a part of the area, as a timecode redrawn: on the output from the next
    // frames on, well before the whole area is read again, and the rest as it was.
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    XSetForeground(dpy, gc, 0xFFFFFF);
    XFillRectangle(dpy, win, gc, VGWindowX + 100, VGWindowY + 50, 64, 16);
    XFreeGC(dpy, gc);
    XSync(dpy, False);
    const uint64_t drawn = platform::ProgramFrameClock().Count();
    ASSERT_TRUE(WaitFor([&] { return latest() && lumaAt(130, 58) >= 233; }));
    // The first frame with it that the cable still holds.
    uint64_t first = stamp;
    for (uint64_t k = drawn; k < stamp; ++k)
        if (out2.Receive(k, frame.data()) && lumaAt(130, 58) >= 233) {
            first = k;
            break;
        }
    EXPECT_LE(first, drawn + 3) << "the strip took until a whole read";
    ASSERT_TRUE(latest());
    EXPECT_NEAR(lumaAt(8, 8), blueGrey, 2);
    EXPECT_NEAR(lumaAt(130, 48), blueGrey, 2) << "above the strip";
}

TEST_F(BoardWindow, BoardOnesFailedTransferStillFreesItsEntryAndItsPath) {
    VideoStandard = VIDEO_STANDARD_NTSC;
    InitVideoGalileo();
    VideoGalileoDestroyPaths();
    // The second output's cable is of another frame size: the transfer fails.
    platform::VideoCable wrong;
    std::string why;
    std::remove(VideoBoardCablePath(false, 2).c_str());
    ASSERT_TRUE(wrong.Open(VideoBoardCablePath(false, 2), 64, 32, &why)) << why;
    VGErrorRoutineOutput = 1;
    std::vector<unsigned char> frame(699840, 128);
    testing::internal::CaptureStderr();
    VideoGalileoMemoryToOutput(frame.data());
    const std::string said = testing::internal::GetCapturedStderr();
    VGErrorRoutineOutput = 0;
    EXPECT_NE(said.find("[status 5]"), std::string::npos) << said;
    EXPECT_EQ(OutputMemPath, 0);
    EXPECT_EQ(VideoBoardNow().paths, 0);
    EXPECT_EQ(VideoBoardNow().buffers, 0);
}

TEST_F(BoardWindow, BoardOneSaysNothingOfAFailingServerWithItsSwitchesOff) {
    VideoBoardSetReachable(false);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    InitVideoGalileo();
    VideoGalileoSetInput(1);
    std::vector<unsigned char> frame(699840);
    VideoGalileoMemoryToOutput(frame.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(vlSvr, nullptr);
    // With a switch on, the same failure is reported with its status.
    VGDebug = 1;
    testing::internal::CaptureStderr();
    InitVideoGalileo();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[status 10]"), std::string::npos);
    VGDebug = 0;
    VideoBoardSetReachable(true);
}

} // namespace
