// Pen and mouse input: mouse pressures, the Shift axis lock, re-processing, the read that follows
// a press until it lifts, pressure correction and threshold, tablet set-up through the replay
// device, and the evenly spaced pen flow.
#include "base/message.h"
#include "base/testhome.h"
#include "display/displaytest.h"
#include "display/pointer.h"
#include "display/xgraphics_events.h"
#include "platform/x11/tablet.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace displaytest;

class Mouse : public testing::Test {
protected:
    void SetUp() override {
        StartGraphics();
        PointerSettleMicroseconds = 0;
        PointerDevice = 0;
        PointerInit();
    }
};

TEST_F(Mouse, PressureOfTheButtons) {
    MoveToGL(300, 400);
    Button(1, true);
    EXPECT_EQ(PointerRead(), 5);
    EXPECT_EQ(PointerMouseRead(), 10);
    EXPECT_EQ(PointerPressureOn, 1);
    Button(2, true);
    Button(3, true);
    EXPECT_EQ(PointerReadPressure(), 65);
    EXPECT_EQ(PointerRead(), 50);
    EXPECT_FLOAT_EQ(FloatPointerPressure, 65 / 50.0f);
    EXPECT_NE(PointerGetUserInterrupt(), 0);
    for (unsigned b : {1u, 2u, 3u})
        Button(b, false);
    EXPECT_EQ(PointerRead(), 0);
    EXPECT_EQ(PointerPressureOn, 0);
    EXPECT_EQ(PointerGetUserInterrupt(), 0);
    EXPECT_EQ(PointerWaitOff(), 0);
}

// The mouse reads rows as the screen height less the window row: two above the GL row.
constexpr int kMouseRow = 2;

TEST_F(Mouse, PositionAndMovement) {
    MoveToGL(300, 400);
    PointerRead();
    MoveToGL(310, 395);
    PointerRead();
    EXPECT_EQ(PointerX, 310);
    EXPECT_EQ(PointerY, 395 + kMouseRow);
    EXPECT_EQ(PointerDeltaX, 10);
    EXPECT_EQ(PointerDeltaY, -5);
    EXPECT_EQ(PointerSample, 1);
    int x, y, p;
    EXPECT_EQ(PointerGet(&x, &y, &p), 0);
    EXPECT_EQ(x, 310);
    EXPECT_EQ(y, 395 + kMouseRow);
    // Warping puts the pointer at a GL position.
    PointerSetXY(700, 20);
    PointerRead();
    EXPECT_EQ(PointerX, 700);
    EXPECT_EQ(PointerY, 20 + kMouseRow);
}

TEST_F(Mouse, ShiftLocksTheFirstAxisMoved) {
    MoveToGL(100, 100);
    PointerRead();
    Key(XK_Shift_L, true);
    MoveToGL(103, 101); // first movement (3, 1): horizontal
    PointerRead();
    EXPECT_EQ(PointerDirectionLock(), 1);
    EXPECT_EQ(PointerX, 103);
    EXPECT_EQ(PointerY, 100 + kMouseRow);
    MoveToGL(104, 160);
    PointerRead();
    EXPECT_EQ(PointerX, 104);
    EXPECT_EQ(PointerY, 100 + kMouseRow);
    Key(XK_Shift_L, false);
    PointerRead();
    EXPECT_EQ(PointerDirectionLock(), 0);
    EXPECT_EQ(PointerY, 160 + kMouseRow);
    // A first movement of (2, 2) sets no lock; ties beyond 2 lock vertically.
    Key(XK_Shift_L, true);
    EXPECT_EQ(getPointerDirectionLock(0, 2, 2), 0);
    EXPECT_EQ(getPointerDirectionLock(0, -3, 3), 2);
    EXPECT_EQ(getPointerDirectionLock(0, -4, 3), 1);
    EXPECT_EQ(getPointerDirectionLock(2, 9, 0), 2);
    Key(XK_Shift_L, false);
    EXPECT_EQ(getPointerDirectionLock(2, 9, 0), 0);
    EXPECT_EQ(getPointerDirectionLock(0, 9, 0), 0);
}

TEST_F(Mouse, ReProcessAnswersWithoutReadingTheDevice) {
    MoveToGL(10, 10);
    PointerReProcess(500, 600);
    EXPECT_EQ(PointerRead(), 1);
    EXPECT_EQ(PointerX, 500);
    EXPECT_EQ(PointerY, 600);
    EXPECT_EQ(PointerPressureOn, 1);
    EXPECT_FLOAT_EQ(FloatPointerPressure, DevicePressureEpsilon);
    EXPECT_EQ(PointerRead(), 0); // the next read is the device again
}

// A loop that follows a press until it lifts (a drag along a reel) reads PointerReadHeld. A
// release and a new press elsewhere, still held, that both come before its next read (a busy
// program, a quick operator) are the lift of its press; the new press waits for the next
// PointerRead, which reports it where it went down. Read with PointerRead, the loop would take
// them for its own press moved there.
TEST_F(Mouse, AHoldReadEndsAtTheLiftAndLeavesTheNextPressQueued) {
    MoveToGL(200, 300);
    Button(1, true);
    ASSERT_EQ(PointerRead(), 5); // the press, as the pick reads it
    MoveToGL(204, 300);
    EXPECT_EQ(PointerReadHeld(), 5);
    EXPECT_EQ(PointerX, 204) << "a hold read follows the pen";
    Button(1, false);
    MoveToGL(700, 310);
    Button(1, true);
    MoveToGL(720, 320); // the new press held and moved on before the program reads
    EXPECT_EQ(PointerReadHeld(), 0) << "the first press has lifted";
    EXPECT_EQ(PointerReadHeld(), 0) << "the new press is not the one the loop follows";
    EXPECT_EQ(PointerRead(), 5) << "the new press";
    EXPECT_EQ(PointerX, 700);
    EXPECT_EQ(PointerY, 310 + kMouseRow);
    EXPECT_EQ(PointerReadHeld(), 5);
    EXPECT_EQ(PointerX, 720) << "the loop that follows the new press";
    EXPECT_EQ(PointerY, 320 + kMouseRow);
    Button(1, false);
    EXPECT_EQ(PointerReadHeld(), 0);
    EXPECT_EQ(PointerRead(), 0) << "no press left queued";
}

// A pen that stays put (a transfer reads it at every frame, watching for the operator's abort)
// costs one request a read, the pointer's: the Shift keys are asked only when a lock is kept or
// a long enough move could start one, and then they still decide.
TEST_F(Mouse, AReadOfAStillPenAsksOnlyForThePointer) {
    MoveToGL(300, 300);
    PointerRead();
    Display* d = XGraphicsGetDisplay();
    const unsigned long before = NextRequest(d);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(PointerRead(), 0);
    EXPECT_LE(NextRequest(d) - before, 10u);
    Key(XK_Shift_L, true);
    MoveToGL(300, 306); // a long move with Shift held starts a vertical lock
    PointerRead();
    EXPECT_EQ(PointerDirectionLock(), 2);
    MoveToGL(310, 306); // held: the lock stays, across still reads too
    PointerRead();
    PointerRead();
    EXPECT_EQ(PointerDirectionLock(), 2);
    EXPECT_EQ(PointerX, 300);
    Key(XK_Shift_L, false);
    PointerRead(); // Shift let go: the lock ends even with the pen still
    EXPECT_EQ(PointerDirectionLock(), 0);
}

// A wait for the pen rests between its reads instead of asking the server again at once: while
// nothing comes it makes a few requests a time-out, not one round trip after another, and it
// still ends on the press (and the wait for the lift on the release) as soon as it comes.
TEST_F(Mouse, AWaitForThePenRestsUntilThePressComes) {
    MoveToGL(400, 300);
    Display* d = XGraphicsGetDisplay();
    const auto rested = std::chrono::steady_clock::now();
    XGraphicsWaitForInput(60);
    EXPECT_GE(std::chrono::steady_clock::now() - rested, std::chrono::milliseconds(55))
        << "a rest with nothing sent ended early";

    // The operator leaves the pen up for a while, then presses: from a second thread on its own
    // connection, once the wait has gone on for 150 ms.
    std::atomic<bool> waiting{false};
    std::thread operatorHand([&] {
        while (!waiting)
            std::this_thread::yield();
        const auto from = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - from < std::chrono::milliseconds(150))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        XTestFakeButtonEvent(Input(), 1, True, CurrentTime);
        XSync(Input(), False);
    });
    const unsigned long before = NextRequest(d);
    const auto start = std::chrono::steady_clock::now();
    waiting = true;
    const int pressure = PointerWaitOn();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    const unsigned long requests = NextRequest(d) - before;
    operatorHand.join();
    EXPECT_EQ(pressure, 5);
    EXPECT_GE(waited, 150);
    EXPECT_LT(requests, (unsigned long)waited) << requests << " requests in " << waited << " ms";
    Button(1, false);
    EXPECT_EQ(PointerWaitOff(), 0);
    EXPECT_EQ(PointerRead(), 0);
}

// The menus tell a new press from one held on by the count of presses the reads report: it
// grows once a press, when a read first reports it, whichever read that is, also when the
// button reads down throughout because a release and a new press both came between two reads.
TEST_F(Mouse, ThePressCountGrowsOnceAPress) {
    MoveToGL(200, 300);
    unsigned count = PointerPressSerial();
    auto grew = [&] {
        const unsigned now = PointerPressSerial();
        const unsigned by = now - count;
        count = now;
        return by;
    };
    Button(1, true);
    EXPECT_EQ(PointerRead(), 5);
    EXPECT_EQ(PointerRead(), 5);
    EXPECT_EQ(grew(), 1u) << "a press read twice while held";
    Button(1, false);
    Button(1, true);
    EXPECT_EQ(PointerRead(), 5) << "released and pressed again between two reads";
    EXPECT_EQ(grew(), 1u) << "the new press";
    Button(1, false);
    EXPECT_EQ(PointerRead(), 0);
    Button(1, true);
    Button(1, false);
    EXPECT_EQ(PointerReadPressure(), 5) << "a click between two reads, seen by an interrupt poll";
    EXPECT_EQ(PointerRead(), 0);
    EXPECT_EQ(grew(), 1u) << "the click";
    Button(1, true);
    EXPECT_EQ(PointerReadHeld(), 0) << "a hold read leaves a new press queued";
    EXPECT_EQ(grew(), 0u);
    EXPECT_EQ(PointerRead(), 5);
    EXPECT_EQ(grew(), 1u) << "the queued press, once read";
    PointerReProcess(400, 500);
    EXPECT_EQ(PointerRead(), 1);
    EXPECT_EQ(PointerRead(), 5) << "the press still held";
    EXPECT_EQ(grew(), 1u) << "a press handed back to the menus";
    Button(1, false);
    EXPECT_EQ(PointerRead(), 0);
    EXPECT_EQ(grew(), 0u);
}

// The replay tablet: the maker's driver played from scripted samples.
// A fast stroke: 300 motion events sent in one burst, far quicker than the painter polls. The
// flow walks every one of them in order, at even steps along the path.
TEST_F(Mouse, AFastStrokeLosesNoMotionAndKeepsItsStepsEven) {
    MoveToGL(100, 300);
    PointerRead();
    Button(1, true);
    PointerRead(); // the press, as the canvas pick reads it
    const float step = 3.0f;
    PointerSetRate(step);
    std::vector<std::array<float, 2>> path;
    for (int i = 0; i < 300; i++) {
        const int x = 100 + (i + 1) * 2;
        const int tri = (i + 1) % 40;
        const int y = 300 + (tri < 20 ? tri : 40 - tri) * 3; // a zig-zag
        XTestFakeMotionEvent(Input(), 0, x, 1 + (GraphicsMaxY - y), CurrentTime);
        path.push_back({float(x), float(y + kMouseRow)});
    }
    Flush();
    std::vector<std::array<float, 2>> samples;
    const float x0 = PointerX, y0 = PointerY;
    for (int still = 0; still < 5;) {
        ASSERT_EQ(PointerFlow(), 1);
        if (FloatPointerDeltaX == 0 && FloatPointerDeltaY == 0) {
            still++;
            continue;
        }
        still = 0;
        samples.push_back({FloatPointerX, FloatPointerY});
    }
    // Every event lies within one step of a sample; the count is the path's length over the step.
    double length = 0;
    float px = x0, py = y0;
    for (const auto& e : path) {
        length += std::hypot(double(e[0] - px), double(e[1] - py));
        px = e[0], py = e[1];
        float best = 1e9f;
        for (const auto& s : samples)
            best = std::min(best, std::hypot(s[0] - e[0], s[1] - e[1]));
        ASSERT_LE(best, step) << e[0] << "," << e[1];
    }
    EXPECT_NEAR(double(samples.size()), length / step, 1.0);
    // Consecutive samples are one step apart along the path (never more in a straight line).
    for (size_t i = 1; i < samples.size(); i++)
        ASSERT_LE(std::hypot(samples[i][0] - samples[i - 1][0], samples[i][1] - samples[i - 1][1]),
                  step + 0.01f);
    Button(1, false);
    int calls = 0;
    while (PointerFlow() && calls < 100)
        calls++;
    EXPECT_EQ(PointerPressureOn, 0);
}

class Tablet : public testing::Test {
protected:
    void SetUp() override {
        StartGraphics();
        PointerSettleMicroseconds = 0;
        MessageInit();
    }
    void TearDown() override {
        PointerUnInit();
        PointerDevice = -1;
        PointerSetRate(1);
        PointerFlowSetSpacing(0);
    }
    // Registers the samples (x, y in pixels) and opens the tablet on them.
    void Open(const std::vector<std::array<float, 3>>& samples, int maxPressure = 120,
              const char* model = "UD 0608 replay") {
        std::vector<x11shim::ReplaySample> s;
        // The pen starts lifted: the switch to stream mode waits for it.
        s.push_back({static_cast<int>(samples[0][0] * 4), static_cast<int>(samples[0][1] * 4), 0});
        for (auto& v : samples)
            s.push_back(
                {static_cast<int>(v[0] * 4), static_cast<int>(v[1] * 4), static_cast<int>(v[2])});
        std::string err;
        ASSERT_TRUE(x11shim::TabletRegisterReplay("kqreplay", model, maxPressure, s, &err)) << err;
        testing::internal::CaptureStderr();
        PointerTabletDriver("", "kqreplay", "");
        testing::internal::GetCapturedStderr();
        PointerDevice = -1;
        PointerInit();
        ASSERT_TRUE(PointerTabletOpen());
        // Flow tests start from the first pen-down sample.
        PointerFlowRestart();
    }
    TestHome home_;
};

TEST_F(Tablet, WithoutTheKeywordTheMouseIsUsed) {
    PointerTabletDriver("", "", "");
    PointerDevice = -1;
    PointerInit();
    EXPECT_EQ(PointerDevice, 0);
    EXPECT_FALSE(PointerTabletOpen());
    EXPECT_EQ(TabletType, 0);
    EXPECT_STREQ(MessageBuffer, "Pointer : Mouse");
}

TEST_F(Tablet, MakerDriverFromTheReplayDevice) {
    Open({{100, 200, 60}}, 120, "UD 0608 replay");
    EXPECT_EQ(WacomDriver, 0);
    EXPECT_EQ(PointerThresholdNumeric.upper, 31);
    EXPECT_STREQ(tabletName, "UD 0608 replay");
    EXPECT_EQ(TabletType, 1);
    EXPECT_STREQ(MessageBuffer, "Pointer : UD 0608 replay");
    EXPECT_FLOAT_EQ(PointerMaxPressure, 120);
    EXPECT_FLOAT_EQ(PointerThresholdNormalized, 6);
    EXPECT_EQ(PointerRead(), static_cast<int>((60 - 6) / 114.0f * 50));
    EXPECT_EQ(PointerX, 100);
    EXPECT_EQ(PointerY, 200);
    EXPECT_EQ(PointerGetUserInterrupt(), 1);
}

TEST_F(Tablet, ModelWithAnotherMaximumGetsNoCurve) {
    Open({{100, 200, 60}}, 255, "UD 0608 replay");
    EXPECT_EQ(TabletType, 0);
}

TEST_F(Tablet, UnknownDriverFallsBackToTheMouse) {
    testing::internal::CaptureStderr();
    PointerTabletDriver("/nonexistent", "wacom-nosuch", "");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        err.find("Unable to register the tablet driver, file </nonexistent/wacom-nosuch_IRIX_"),
        std::string::npos)
        << err;
    testing::internal::CaptureStdout();
    PointerDevice = -1;
    PointerInit();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("DEVICE     : \"wacom-nosuch\" not found\n"), std::string::npos) << out;
    EXPECT_EQ(PointerDevice, 0);
    EXPECT_FALSE(PointerTabletOpen());
}

TEST_F(Tablet, AnXInputDeviceThatIsNoTabletIsClosedAgain) {
    // The server's XTest pointer is an X input device with x and y valuators: it opens under
    // the Wacom driver, answers "model" with its name, and is refused for lacking UD or SD.
    const char* name = "Virtual core XTEST pointer";
    ASSERT_GE(IEUFindDeviceIDByName(XGraphicsGetDisplay(), name), 0);
    EXPECT_EQ(IEUCheckExtension(XGraphicsGetDisplay(), "XInputExtension"), 1);
    testing::internal::CaptureStderr();
    PointerTabletDriver("", name, "");
    testing::internal::GetCapturedStderr();
    PointerDevice = -1;
    PointerInit();
    EXPECT_EQ(std::string(tabletName), std::string(name).substr(0, 23)); // a 24-byte reply
    EXPECT_EQ(PointerDevice, 0);
    EXPECT_FALSE(PointerTabletOpen());
    EXPECT_STREQ(MessageBuffer, "Pointer : Mouse");
    testing::internal::CaptureStderr();
    EXPECT_EQ(IEUCheckExtension(XGraphicsGetDisplay(), "NoSuchExtension"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("does not support NoSuchExtension."),
              std::string::npos);
}

TEST_F(Tablet, XInputDeviceStateAndMotionEvents) {
    // The device layer over a real X input device: the XTest pointer's valuators and the motion
    // events it sends while grabbed to the regular window.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int id = x11shim::TabletFindByName(d, "Virtual core XTEST pointer");
    ASSERT_GE(id, 0);
    auto dev = x11shim::TabletOpen(d, id);
    ASSERT_NE(dev, nullptr);
    Window win = static_cast<Window>(XGraphicsXWindowID(XGraphicsRegularSlot()));
    ASSERT_TRUE(dev->Select(win));
    XSync(d, False);
    MoveTo(100, 200);
    MoveTo(130, 220);
    MoveTo(150, 240);
    XSync(d, False);
    x11shim::TabletMotion m;
    int events = 0, lastX = -1;
    for (int i = 0; i < 50 && events < 3; i++) {
        while (dev->NextMotion(win, &m)) {
            events++;
            if (m.firstAxis == 0 && m.count >= 1) lastX = m.axes[0];
        }
        if (events < 3) usleep(2000), XSync(d, False);
    }
    EXPECT_GE(events, 1);
    EXPECT_GT(lastX, 0);
    int v[3] = {};
    EXPECT_TRUE(dev->State(v));
    unsigned char reply[24] = {};
    EXPECT_TRUE(dev->Query("dimensions", reply));
    EXPECT_NE(std::string(reinterpret_cast<char*>(reply)).find(','), std::string::npos);
    dev->FlushMotion();
    EXPECT_FALSE(dev->NextMotion(win, &m));
    dev->Ungrab();
    dev.reset();
    XCloseDisplay(d);
}

TEST_F(Tablet, PenFlowSubdividesALongMove) {
    // A replayed tablet script: the pen down at (100, 200), then 5.5 pixels to the right at the
    // same pressure (positions in quarter pixels, pressures in device units).
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "stroke", "# a stroke\nmodel UD 0608 replay\nmaxpressure 120\n"
                                           "400 800 0\n400 800 60\n422 800 60\n");
    setenv("ZINTH_TABLET_REPLAY", (dir / "stroke").c_str(), 1);
    testing::internal::CaptureStderr();
    PointerTabletDriver("", "kqreplay", "");
    testing::internal::GetCapturedStderr();
    PointerDevice = -1;
    PointerInit();
    unsetenv("ZINTH_TABLET_REPLAY");
    ASSERT_TRUE(PointerTabletOpen());
    PointerFlowRestart();
    PointerSetRate(1);
    PointerFlowSetSpacing(0);
    EXPECT_EQ(PointerFlow(), 1);
    EXPECT_FLOAT_EQ(FloatPointerX, 100);
    EXPECT_EQ(PointerSample, 1);
    for (int i = 1; i <= 5; i++) {
        EXPECT_EQ(PointerFlow(), 1);
        EXPECT_FLOAT_EQ(FloatPointerX, 100.0f + i) << i;
        EXPECT_FLOAT_EQ(FloatPointerY, 200);
        EXPECT_EQ(PointerX, 100 + i);
        EXPECT_EQ(PointerDeltaX, 1);
        EXPECT_EQ(PointerSample, 0);
        EXPECT_EQ(PointerDirection, -180);
        EXPECT_NEAR(FloatPointerPressure, 54 / 114.0f, 1e-6);
    }
    // The remaining half pixel is not returned: the last point again, and again while the pen
    // stays where it is.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(PointerFlow(), 1);
        EXPECT_FLOAT_EQ(FloatPointerX, 105);
        EXPECT_EQ(PointerDeltaX, 0);
    }
    EXPECT_EQ(PointerSample, 0);
}

TEST_F(Tablet, PenFlowWithSpacingReturnsOnlyWholeSteps) {
    Open({{100, 50, 60}, {101, 50, 60}, {102, 50, 60}, {103, 50, 60}, {104, 50, 60}});
    PointerSetRate(4);
    PointerFlowSetSpacing(1);
    PointerFlow(); // the start
    for (int i = 0; i < 3; i++) {
        PointerFlow();
        EXPECT_FLOAT_EQ(FloatPointerX, 100) << i;
    }
    PointerFlow();
    EXPECT_FLOAT_EQ(FloatPointerX, 104);
    EXPECT_EQ(PointerDeltaX, 4);
}

TEST_F(Tablet, PenFlowDirectionsQuarterPixelsAndLifting) {
    Open({{100.25f, 300, 60},
          {100.25f, 310, 60},
          {100.25f, 300, 60},
          {90.25f, 300, 60},
          {80, 300, 0}});
    PointerSetRate(20); // moves below a step pass straight through
    PointerFlow();
    EXPECT_FLOAT_EQ(FloatPointerX, 100.25f);
    PointerFlow();
    EXPECT_EQ(PointerDirection, -90); // up
    PointerFlow();
    EXPECT_EQ(PointerDirection, 90); // down
    PointerFlow();
    EXPECT_EQ(PointerDirection, 0); // left
    EXPECT_FLOAT_EQ(FloatPointerX, 90.25f);
    // Lifted: no press, and the pointer stays on the last point.
    EXPECT_EQ(PointerFlow(), 0);
    EXPECT_FLOAT_EQ(FloatPointerX, 90.25f);
    EXPECT_EQ(PointerPressureOn, 0);
}

} // namespace
