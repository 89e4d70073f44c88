// The window layer and graphics start-up on a private Xvfb: the window layout, the GL slots,
// drawing modes and the emulated overlay, cursors, gamma, the retrace clock, board detection
// and the visual stack.
#include "display/displaytest.h"

#include "base/videostandard.h"
#include "display/gammaramps.h"
#include "display/kqgl.h"
#include "platform/x11/gamma.h"
#include "platform/x11/monitortiming.h"
#include "platform/x11/retrace.h"

#include <GL/glx.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

using displaytest::StartGraphics;

std::vector<unsigned char> ReadRGBA(GLenum buffer, int x, int y, int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

unsigned long ScreenPixel(int x, int glY) {
    Display* d = XGraphicsGetDisplay();
    XImage* im =
        XGetImage(d, DefaultRootWindow(d), x, 1 + GraphicsMaxY - glY, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = XGetPixel(im, 0, 0);
    XDestroyImage(im);
    return p & 0xFFFFFF;
}

TEST(XGraphics, MainWindowLayoutOnA1280By1024Screen) {
    StartGraphics();
    EXPECT_EQ(GraphicsWidth, 1280);
    EXPECT_EQ(GraphicsHeight, 1024);
    EXPECT_EQ(GraphicsMaxX, 1279);
    EXPECT_EQ(GraphicsMaxY, 1022);
    Display* d = XGraphicsGetDisplay();
    Window root;
    int x, y;
    unsigned w, h, bw, depth;
    XGetGeometry(d, XGraphicsTopWindow(), &root, &x, &y, &w, &h, &bw, &depth);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 1023u);
    XGetGeometry(d, static_cast<Window>(XGraphicsXWindowID(XGraphicsRegularSlot())), &root, &x, &y,
                 &w, &h, &bw, &depth);
    EXPECT_EQ(h, 1023u);
    // Mesa's 8-bit visual with a depth buffer: one window does all.
    EXPECT_EQ(XGraphicsRegularSlot(), 0);
    EXPECT_EQ(XGraphicsDepthSlot(), XGraphicsRegularSlot());
    EXPECT_EQ(XGraphicsSingleSlot(), -1);
    EXPECT_EQ(winget(), XGraphicsRegularSlot());
    EXPECT_EQ(XGraphicsMapAndMakeCurrent(-1), XGraphicsRegularSlot());
    EXPECT_EQ(XGraphicsXWindowID(8), -1);
    EXPECT_EQ(XGraphicsXWindowID(3), -1);
    EXPECT_EQ(GraphicsVersion, GRAPHICS_LLVMPIPE);
    EXPECT_EQ(GraphicsRGB, 1);
    EXPECT_EQ(GraphicsInitFlag, 1);
}

TEST(XGraphics, MisuseOfSlotsIsReportedAndChangesNothing) {
    StartGraphics();
    testing::internal::CaptureStdout();
    winset(8);
    winset(5);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "winset( 8 )\nwinset( 5 )\n");
    EXPECT_EQ(winget(), XGraphicsRegularSlot());
}

TEST(XGraphics, OverlayDrawingLeavesTheNormalPlanesUnchanged) {
    StartGraphics();
    GraphicsScreen();
    // A picture in both buffers of the normal planes.
    glDrawBuffer(GL_FRONT_AND_BACK);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < 8; i++) {
        glColor3ub(static_cast<GLubyte>(30 * i), static_cast<GLubyte>(200 - 20 * i), 77);
        Rect r{100 + 20 * i, 100, 119 + 20 * i, 300};
        kqFillRectr(&r);
    }
    glFinish();
    auto front = ReadRGBA(GL_FRONT, 80, 80, 300, 300);
    auto back = ReadRGBA(GL_BACK, 80, 80, 300, 300);

    // Overlay box, a filled overlay rectangle and a pop-up clear, over the picture.
    GraphicsOverlayBox(1, 110, 110, 250, 250);
    drawmode(OVERDRAW);
    mapcolor(5, 0, 255, 255);
    XG_OverlayIndex(5);
    Rect fill{150, 150, 200, 200};
    kqFillRectr(&fill);
    EXPECT_EQ(XG_OverlayIndexAt(170, 170), 5);
    EXPECT_EQ(XG_OverlayIndexAt(110, 180), 1);
    EXPECT_EQ(XG_OverlayIndexAt(300, 300), 0);
    drawmode(NORMALDRAW);
    XSync(XGraphicsGetDisplay(), False);

    EXPECT_EQ(ReadRGBA(GL_FRONT, 80, 80, 300, 300), front);
    EXPECT_EQ(ReadRGBA(GL_BACK, 80, 80, 300, 300), back);
    // On the screen the overlay shows where it was drawn and the picture everywhere else.
    EXPECT_EQ(ScreenPixel(170, 170), 0x00FFFFu);
    EXPECT_EQ(ScreenPixel(110, 180), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(130, 280), (30u << 16) | (180u << 8) | 77u);

    // Clearing the pop-up planes makes the whole overlay transparent again.
    GraphicsOverlayDirty = 1;
    GraphicsClearOverlay();
    XSync(XGraphicsGetDisplay(), False);
    EXPECT_EQ(ScreenPixel(170, 170), (90u << 16) | (140u << 8) | 77u);
    EXPECT_EQ(ReadRGBA(GL_FRONT, 80, 80, 300, 300), front);
}

TEST(XGraphics, MapcolorWorksOnlyInOverlayModes) {
    StartGraphics();
    drawmode(OVERDRAW);
    mapcolor(6, 0, 0, 255);
    XG_OverlayIndex(6);
    Rect r{400, 400, 409, 409};
    kqFillRectr(&r);
    drawmode(NORMALDRAW);
    XSync(XGraphicsGetDisplay(), False);
    EXPECT_EQ(ScreenPixel(405, 405), 0x0000FFu);
    // In the normal mode, and in mode 128, mapcolor changes nothing.
    mapcolor(6, 255, 255, 0);
    drawmode(128);
    EXPECT_EQ(XGraphicsDrawMode(), 128);
    mapcolor(6, 255, 255, 0);
    drawmode(NORMALDRAW);
    EXPECT_EQ(ScreenPixel(405, 405), 0x0000FFu);
    // A colour change in the overlay mode recolours what was drawn in that index.
    drawmode(PUPDRAW);
    mapcolor(6, 0, 255, 0);
    drawmode(NORMALDRAW);
    XSync(XGraphicsGetDisplay(), False);
    EXPECT_EQ(ScreenPixel(405, 405), 0x00FF00u);
}

TEST(XGraphics, CursorShapeFromTheBitmapPlanes) {
    StartGraphics();
    unsigned char bitmap[256] = {};
    // Plane 0: the bottom row's leftmost pixel; plane 1 (mask only): the top row's rightmost.
    bitmap[0] = 0x80;
    bitmap[128 + 31 * 4 + 3] = 0x01;
    defcursor(7, bitmap);
    curorigin(7, 0, 0);
    setcursorcolor(7, 255, 0, 0);
    setcursor(7);
    EXPECT_EQ(XGraphicsCurrentCursor(), 7);
    Display* d = XGraphicsGetDisplay();
    displaytest::MoveTo(300, 300);
    XFixesCursorImage* img = XFixesGetCursorImage(d);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->width, 32);
    ASSERT_EQ(img->height, 32);
    EXPECT_EQ(img->xhot, 0);
    EXPECT_EQ(img->yhot, 31); // the bottom-left pixel of the shape
    auto at = [&](int x, int y) { return static_cast<uint32_t>(img->pixels[y * 32 + x]); };
    EXPECT_EQ(at(0, 31), 0xFFFF0000u); // foreground
    EXPECT_EQ(at(31, 0), 0xFF000000u); // mask only: the background colour
    EXPECT_EQ(at(5, 5) >> 24, 0u);     // transparent
    XFree(img);
    cursoff();
    curson();
}

TEST(XGraphics, GammaRampIsExpandedTo16Bits) {
    StartGraphics();
    uint16_t r[256], g[256], b[256];
    for (int i = 0; i < 256; i++) {
        r[i] = static_cast<uint16_t>(i);
        g[i] = static_cast<uint16_t>(255 - i);
        b[i] = 255;
    }
    gammaramp(r, g, b);
    std::vector<uint16_t> rr, gg, bb;
    ASSERT_TRUE(x11shim::GammaLoad(XGraphicsGetDisplay(), 0, &rr, &gg, &bb));
    ASSERT_EQ(rr.size(), 256u);
    EXPECT_EQ(rr[0], 0);
    EXPECT_EQ(rr[255], 65535);
    EXPECT_EQ(rr[16], 16 * 257);
    EXPECT_EQ(gg[0], 65535);
    EXPECT_EQ(bb[100], 65535);
}

// The ramps the display has loaded come back as the forward ramps with their inverses; ramps
// from a calibration are kept.
TEST(XGraphics, GammaRampsComeFromTheLoadedMapWithTheirInverses) {
    StartGraphics();
    uint16_t r[256], g[256], b[256];
    for (int i = 0; i < 256; i++) {
        r[i] = static_cast<uint16_t>(std::lround(255 * std::pow(i / 255.0, 1 / 2.2)));
        g[i] = static_cast<uint16_t>(i / 2);
        b[i] = static_cast<uint16_t>(255 - i);
    }
    gammaramp(r, g, b);
    ASSERT_EQ(GraphicsGammaRampsFromDisplay(), 1);
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(GraphicsGammaRampR[i], r[i]) << i;
        ASSERT_EQ(GraphicsGammaRampG[i], g[i]) << i;
        ASSERT_EQ(GraphicsGammaRampB[i], b[i]) << i;
    }
    // 2.2: forward 128 is input 56, so showing 128 takes code 56.
    EXPECT_EQ(r[56], 128);
    EXPECT_EQ(GraphicsGammaRampInverseR[128], 56);
    EXPECT_EQ(GraphicsGammaRampInverseG[100], 200); // 200 and 201 both give 100: the lower wins
    EXPECT_EQ(GraphicsGammaRampInverseG[255], 254); // beyond the ramp's reach: its top
    EXPECT_EQ(GraphicsGammaRampInverseB[0], 255);

    GraphicsGammaRampsCalibrated = 1;
    GraphicsGammaRampInverseR[128] = 77;
    GraphicsGammaInit();
    EXPECT_EQ(GraphicsGammaRampInverseR[128], 77);
    GraphicsGammaRampsCalibrated = 0;
    GraphicsGammaInit();
    EXPECT_EQ(GraphicsGammaRampInverseR[128], 56);

    uint16_t identity[256];
    for (int i = 0; i < 256; i++)
        identity[i] = static_cast<uint16_t>(i);
    gammaramp(identity, identity, identity);
    ASSERT_EQ(GraphicsGammaRampsFromDisplay(), 1);
    EXPECT_EQ(GraphicsGammaRampInverseB[10], 10);
    // A flat channel (an all-zero map is what a server without gamma hardware answers) is not
    // taken: the ramps stay as they were.
    uint16_t zero[256] = {};
    gammaramp(identity, identity, zero);
    EXPECT_EQ(GraphicsGammaRampsFromDisplay(), 0);
    EXPECT_EQ(GraphicsGammaRampB[10], 10);
}

TEST(XGraphics, MonitorClockPacesWaits) {
    StartGraphics();
    unsigned before = 0, after = 0;
    XG_GetMonitorSync(&before);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; i++)
        gsync();
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    XG_GetMonitorSync(&after);
    EXPECT_GE(after - before, 3u);
    EXPECT_GT(ms, 2 * 1000.0 / 60);
    EXPECT_LT(ms, 500);
    swapinterval(1);
    swapbuffers();
}

// The monitor's timing set through RandR on the test's server: a rate at the monitor's own size,
// a format of another size the screen holds (the mode made, then found again), and a format
// larger than the screen, which the display cannot take.
TEST(XGraphics, TheMonitorTimingIsSetThroughTheWindowSystem) {
    StartGraphics();
    Display* d = XGraphicsGetDisplay();
    int width = 0, height = 0;
    x11shim::MonitorTimingRate(d, &width, &height);
    if (width == 0) GTEST_SKIP() << "the display offers no RandR 1.2 output";
    const int screenW = DisplayWidth(d, DefaultScreen(d)), screenH = DisplayHeight(d, DefaultScreen(d));
    struct {
        int w, h;
        double hz;
        x11shim::MonitorTimingResult result;
        int wantW, wantH;
    } const cases[] = {
        {0, 0, 60.0 / 1.001, x11shim::MONITOR_TIMING_SET, width, height},
        {screenW, screenH - 64, 76, x11shim::MONITOR_TIMING_SET, screenW, screenH - 64},
        {screenW, screenH - 64, 76, x11shim::MONITOR_TIMING_SET, screenW, screenH - 64},
        {0, 0, 50, x11shim::MONITOR_TIMING_SET, screenW, screenH - 64},
        {screenW + 8, screenH, 50, x11shim::MONITOR_TIMING_UNCHANGEABLE, screenW, screenH - 64},
        {screenW, screenH, 50, x11shim::MONITOR_TIMING_SET, screenW, screenH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.hz));
        EXPECT_EQ(x11shim::MonitorSetTiming(d, c.w, c.h, c.hz), c.result);
        int w = 0, h = 0;
        const double rate = x11shim::MonitorTimingRate(d, &w, &h);
        if (c.result == x11shim::MONITOR_TIMING_SET) {
            EXPECT_NEAR(rate, c.hz, 0.005);
        }
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
    }
    // The program's own call: the configured standard's monitor at its own size.
    EXPECT_EQ(XG_MonitorSetTiming(0, 0, 50), 0);
    EXPECT_NEAR(x11shim::MonitorTimingRate(d), 50, 0.005);
}

// Where the monitor's refreshes are simulated they come at the configured monitor's rate: 50 a
// second for PAL, 59.94 for NTSC, whatever the video frame rate; the count goes on without a
// jump when the standard changes. The pages that pace their drawing on it keep their cadence.
TEST(XGraphics, MonitorClockTicksAtTheStandardsMonitorRate) {
    StartGraphics();
    if (x11shim::RetraceIsHardware()) GTEST_SKIP() << "the display has retraces of its own";
    struct {
        int standard;
        double hz;
    } cases[] = {{VIDEO_STANDARD_PAL, 50.0}, {VIDEO_STANDARD_NTSC, 59.94}};
    // The count is the monitor's clock: measured against the steady clock over a stretch, so a
    // loaded machine's late wake-ups change nothing but where the stretch ends.
    auto seconds = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    for (const auto& c : cases) {
        unsigned before = 0, after = 0;
        const auto changed = std::chrono::steady_clock::now();
        XG_GetMonitorSync(&before);
        VideoStandard = c.standard;
        winset(winget()); // a window made current takes the monitor's rate
        EXPECT_NEAR(XG_MonitorRate(), c.hz, 0.005) << c.standard;
        XG_GetMonitorSync(&after);
        // No jump and no step back where the rate changes: at most what the time taken gives.
        EXPECT_GE(after, before) << "the count went back";
        EXPECT_LE(after - before, unsigned(seconds(changed) * 60 + 2)) << "the count jumped";

        unsigned first = 0, last = 0;
        const auto t0 = std::chrono::steady_clock::now();
        XG_GetMonitorSync(&first);
        for (int i = 0; i < 15; i++)
            gsync();
        XG_GetMonitorSync(&last);
        const double s = seconds(t0);
        EXPECT_NEAR(double(last - first), c.hz * s, 2.0) << c.standard << " over " << s << " s";
        EXPECT_GE(last - first, 15u) << "each wait waits for a retrace";
    }
    VideoStandard = VIDEO_STANDARD_NTSC;
    winset(winget());
}

TEST(XGraphicsDeath, NoServerGivesTheMessageAndStatus1) {
    // A fresh process: a fork of this one would carry the records of the GL threads the earlier
    // tests left running but not the threads, and the leak check at its exit trips over them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":987", 1);
            XGraphicsOpenDisplay();
        },
        testing::ExitedWithCode(1), "^Cannot connect to X server\n$");
}

TEST(Graphics, VisualStackBounds) {
    StartGraphics();
    testing::internal::CaptureStderr();
    GraphicsPopVisual();
    for (int i = 0; i < 17; i++)
        GraphicsPushVisual(2);
    EXPECT_EQ(GraphicsVisualDepth(), 16);
    for (int i = 0; i < 16; i++)
        GraphicsPopVisual();
    EXPECT_EQ(GraphicsVisualDepth(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "GraphicsPopVisual: too many pops\nGraphicsPushVisual: too many pushes\n");
    EXPECT_EQ(winget(), XGraphicsRegularSlot());
}

TEST(Graphics, KnownStateAndScreen) {
    StartGraphics();
    glEnable(GL_BLEND);
    glDrawBuffer(GL_FRONT);
    GraphicsKnownState();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(kqGetDrawBuffer(), GLenum(GL_BACK));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2]);
    EXPECT_FALSE(mask[3]);
    GraphicsScreen();
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 1280);
    EXPECT_EQ(vp[3], 1023);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // Integer coordinates hit pixel centres: a one-pixel rectangle fills exactly that pixel.
    glDrawBuffer(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(255, 255, 255);
    Rect r{10, 10, 10, 10};
    kqFillRectr(&r);
    auto px = ReadRGBA(GL_BACK, 9, 9, 3, 3);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(px[i * 4], i == 4 ? 255 : 0) << i;
}

TEST(Graphics, MultiSampleOffWhileOffDoesNothing) {
    StartGraphics();
    static int redraws = 0;
    displayHooks.menuDisplay = [] { redraws++; };
    GraphicsMultiSampleEnable = 0;
    GraphicsMultiSampleStatel = 0;
    GraphicsOverlayDirty = 0;
    GraphicsMultiSampleOff();
    EXPECT_EQ(GraphicsOverlayDirty, 0);
    EXPECT_EQ(redraws, 0);
    displayHooks.menuDisplay = nullptr;
}

TEST(Graphics, MissingFontFallsBackToFixed) {
    StartGraphics();
    GLuint base = 0;
    short height = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(GraphicsLoadFont("-nosuch-font-*", &base, &height), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("-nosuch-font-* is not available, using fixed"), std::string::npos);
    EXPECT_GT(base, 0u);
    EXPECT_GT(height, 0);
    EXPECT_GT(kqGetStrWidth(&base, "abc"), 0);
}

} // namespace
