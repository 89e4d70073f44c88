// The monitor calibration page on the screen, against a simulated DTP92 colorimeter on a
// pseudo-terminal that measures the test's X server through the gamma ramp the server holds:
// Main -> System -> Monitor; the red gamma typed with the three channels moving together, undone
// and redone; a calibration of the simulated display (gamma 2.2, D65), its ramps seen by another
// client; and the server's own ramps back once the program has ended.
#include "app/screentest.h"
#include "sim/probeline.h"
#include "sim/simtest.h"
#include "testsupport/soak/drawnlist.h"

#include "calibration/dtp92.h"
#include "calibration/monitor.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace screentest;

constexpr int KeyCol = 1034, Two = 520, Point = 462, EnterKeyX = 1218, EnterKeyY = 404;

class MonitorOnScreen : public ProgramOnScreen {
protected:
    // The ramp the server holds for its first CRTC, as another client reads it (red).
    std::vector<unsigned> Ramp() {
        std::vector<unsigned> red;
        Display* d = XOpenDisplay(screen.display().c_str());
        if (!d) return red;
        XRRScreenResources* res = XRRGetScreenResources(d, DefaultRootWindow(d));
        if (res && res->ncrtc > 0) {
            const int n = XRRGetCrtcGammaSize(d, res->crtcs[0]);
            if (XRRCrtcGamma* g = XRRGetCrtcGamma(d, res->crtcs[0])) {
                red.assign(g->red, g->red + n);
                XRRFreeGamma(g);
            }
        }
        if (res) XRRFreeScreenResources(res);
        XCloseDisplay(d);
        return red;
    }
    // The red ramp's 8-bit value at input 128, once it is what is wanted (within slack).
    bool RampAt128(unsigned want, int seconds = 10, unsigned slack = 0) {
        for (int i = 0; i < seconds * 100; ++i) {
            const std::vector<unsigned> r = Ramp();
            if (r.size() == 256 && r[128] / 257 + slack >= want && r[128] / 257 <= want + slack)
                return true;
            Pause(10);
        }
        return false;
    }
    // The display measured again through the ramps it holds now: patches drawn by this process
    // in a window of its own over the whole screen, read by a second simulated colorimeter
    // looking at the same screen, fitted as the page fits them. The profile, or nothing when the
    // window or the probe could not be had.
    bool MeasureThroughTheRamps(DisplayDevColorProfile* out) {
        simtest::Probe probe("sim-colorimeter", {"--model", "display=" + screen.display()});
        Display* d = XOpenDisplay(screen.display().c_str());
        if (!probe.ready() || !d) return false;
        int attrs[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
        XVisualInfo* vi = glXChooseVisual(d, DefaultScreen(d), attrs);
        bool ok = false;
        if (vi) {
            const int w = DisplayWidth(d, vi->screen), h = DisplayHeight(d, vi->screen);
            XSetWindowAttributes swa{};
            swa.colormap = XCreateColormap(d, RootWindow(d, vi->screen), vi->visual, AllocNone);
            swa.override_redirect = True;
            const Window win = XCreateWindow(d, RootWindow(d, vi->screen), 0, 0, unsigned(w),
                                             unsigned(h), 0, vi->depth, InputOutput, vi->visual,
                                             CWColormap | CWOverrideRedirect, &swa);
            XMapRaised(d, win);
            XSync(d, False);
            GLXContext ctx = glXCreateContext(d, vi, nullptr, True);
            if (ctx && glXMakeCurrent(d, win, ctx)) {
                glViewport(0, 0, w, h);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(0, w, 0, h, -1, 1);
                DTP92 probeOfTheTest(nullptr);
                Monitor m;
                if (probeOfTheTest.init(probe.link().c_str()) &&
                    m.CalibrateUsingColoriMeter(&probeOfTheTest, 0, 0, w - 1, h - 1)) {
                    *out = *m.profile();
                    ok = true;
                }
                glXMakeCurrent(d, None, nullptr);
                glXDestroyContext(d, ctx);
            }
            XDestroyWindow(d, win);
            XFree(vi);
        }
        XCloseDisplay(d);
        return ok;
    }
    // The pixel at (x, y) of a capture, in the program's coordinates (origin bottom left).
    const uint8_t* Pixel(const Shot& shot, int x, int y) {
        return shot->At(x, (screenHeight - 2) - y);
    }
    // The probe named as the configured device (its pseudo-terminal the port).
    void Configure(const std::string& device, const simtest::Probe& probe) {
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") + "\nMoncalDevice " +
                                   device + ", " + probe.link() + "\n");
    }
    // Main -> System -> Monitor.
    void OpenPage() {
        PressLogged(200, 842, "[System]");
        ASSERT_TRUE(Drawn(10, 460, 200, 40));
        PressLogged(110, 480, "[Monitor]");
        Settle();
    }
    // The list of the items drawn on the page shown, as the program wrote it last, once idle.
    soak::DrawnList DrawnItems() {
        Settle();
        soak::DrawnList list;
        WaitUntil(
            [&] { return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list); });
        return list;
    }
    void Type22() {
        ClickEach({{KeyCol, Two}, {KeyCol, Point}, {KeyCol, Two}, {EnterKeyX, EnterKeyY}});
    }
};

TEST_F(MonitorOnScreen, GammaByHandThenCalibratedAgainstTheColorimeter) {
    const std::vector<unsigned> before = Ramp();
    ASSERT_EQ(before.size(), 256u) << "no RandR gamma on the test's server";

    simtest::Probe probe("sim-colorimeter", {"--model", "display=" + screen.display()});
    ASSERT_TRUE(probe.ready());
    Configure("X-Rite DTP92", probe);
    env.push_back("ZINTH_DRAWN_ITEMS=" + (home / "drawn").string());
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        EXPECT_NE(z.out().find("MONCAL     : Device X-Rite DTP92 Port "), std::string::npos)
            << z.out();
        // The program's identity ramps are loaded at start-up.
        EXPECT_TRUE(RampAt128(128));

        OpenPage();

        // By hand: red gamma 2.2, the others following (Prop is on); undo, and undo again.
        {
            const Shot shot = Capture(); // the rows pressed below are on the page
            for (auto [x, y] : {std::pair{10, 230}, std::pair{165, 230}, std::pair{475, 230},
                                std::pair{165, 190}, std::pair{785, 190}})
                EXPECT_TRUE(Drawn(shot, x, y, 150, 36)) << x << "," << y;
        }
        PressLogged(240, 248, "[Manual]");
        PressLogged(240, 208, "[R 1.00]");
        Settle(); // the keypad is up
        Type22();
        EXPECT_TRUE(RampAt128(186)) << Log();
        PressLogged(860, 208, "[Undo]");
        EXPECT_TRUE(RampAt128(128)) << Log();
        Press(860, 208); // the log folds a repeated line: the ramp says it was taken
        EXPECT_TRUE(RampAt128(186)) << Log();

        // Automatic: the colorimeter measures the ten patches; the fitted gamma is loaded.
        PressLogged(85, 248, "[Automatic]");
        PressLogged(550, 248, "[Calibrate]");
        Press(ConfirmX, ButtonY);
        // Four chromaticity readings (white and the primaries) and six luminances.
        const std::string xyY = sim::TraceForm("0401RM\r"), Y = sim::TraceForm("0202RM\r");
        auto count = [](const std::string& s, const std::string& what) {
            size_t n = 0;
            for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
                ++n;
            return n;
        };
        for (int i = 0; i < 3000 && count(probe.received(), Y) < 6; ++i)
            Pause(10);
        EXPECT_EQ(count(probe.received(), xyY), 4u) << Log() << probe.trace();
        EXPECT_EQ(count(probe.received(), Y), 6u);
        Settle(60);
        // The simulated display's gamma 2.2, fitted from patches drawn at 8 bits (half and
        // quarter drive land on 128 and 64 of 255): 2.2 within 0.03 puts 128 at 185 to 187.
        EXPECT_TRUE(RampAt128(186, 30, 1)) << Log();
        // The page says what the calibration found, and logs it; every value shown fits its
        // cell whole.
        EXPECT_TRUE(WaitForCount("MONCAL : Calibrated: gamma R 2.18 G 2.18 B 2.18, white x "
                                 "0.313 y 0.329",
                                 10))
            << Log();
        const soak::DrawnList page = DrawnItems();
        EXPECT_NE(page.message.find("MONCAL : Calibrated: gamma R 2.18"), std::string::npos)
            << page.message;
        int measured = 0;
        for (const auto* items : {&page.items, &page.shown})
            for (const soak::DrawnItem& i : *items) {
                if (i.titleWidth < 0) continue;
                ++measured;
                EXPECT_LE(i.titleWidth, i.titleRoom)
                    << i.function << " draws \"" << i.title << "\" in " << i.width;
            }
        EXPECT_GT(measured, 50);
        ExpectPage("app", "monitor_page.png");

        // Through the ramps now loaded the display answers linearly: each channel's fitted
        // gamma is 1 (the target) within 0.02, its offset near 0 (the ramps' 8-bit steps at a
        // quarter drive leave up to 0.03).
        DisplayDevColorProfile again("again");
        ASSERT_TRUE(MeasureThroughTheRamps(&again));
        for (int c = 1; c <= 3; ++c) {
            EXPECT_NEAR(again.inq_gamma(DisplayDevColorProfile::phosphor(c)), 1.0, 0.02) << c;
            EXPECT_NEAR(again.inq_offset(DisplayDevColorProfile::phosphor(c)), 0.0, 0.03) << c;
        }
        double wx, wy, wY;
        again.inq_chromaticity(DisplayDevColorProfile::white, wx, wy, wY);
        EXPECT_NEAR(wx, 0.3127, 0.002);
        EXPECT_NEAR(wy, 0.3290, 0.002);

        // Saved by name in the calibration directory.
        PressLogged(1170, 288, "MoncalFileSave");
        Settle(); // the file list is up
        TypeName("studio");
        const fs::path saved = home / "monitor/studio.monitor";
        for (int i = 0; i < 1000 && !fs::exists(saved); ++i)
            Pause(10);
        ASSERT_TRUE(fs::exists(saved)) << Log();
        EXPECT_NE(testsupport::ReadFile(saved).find("Device X-Rite DTP92\n"), std::string::npos);

        PressLogged(ExitX, ButtonY, "[Return]");
        PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
    // The server's own ramps again.
    EXPECT_EQ(Ramp(), before);

    // A restart with the saved calibration named by the Gamma keyword starts calibrated.
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               "Gamma studio.monitor\n");
    fs::remove(home / ".log"); // the first run's lines must not answer for the second
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        EXPECT_TRUE(RampAt128(186, 10, 1)) << Log();
        ExitFromMain(z);
    }
    EXPECT_EQ(Ramp(), before);
}

// A probe that answers a measurement with what no light gives (not a number, negative): the
// page names the unreadable reply instead of showing the values, and goes on once pressed.
TEST_F(MonitorOnScreen, AReadingTheProbeCannotGiveIsNamedOnThePage) {
    const std::string reply = "X nan Y 12.5 Z -3.0<00>";
    simtest::Probe probe("sim-colorimeter", {"--reply", reply});
    ASSERT_TRUE(probe.ready());
    Configure("X-Rite DTP92", probe);
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    OpenPage();
    ASSERT_TRUE(Drawn(320, 230, 150, 36)) << "Measure is on the page";
    PressLogged(395, 248, "[Measure]");
    Press(ConfirmX, ButtonY);
    // "Measuring" while the probe is set up, then the reading's exchange as the page's port
    // traces it.
    const std::string first = sim::TraceForm("1PR\r");
    EXPECT_NE(probe.received(first).find(first), std::string::npos) << Log();
    const Shot measuring = Capture();
    const std::string exchange = "RS422::Puts:  " + sim::TraceForm("0201RM\r") +
                                 "\n\nRS422::Gets:  " + sim::TraceForm(reply) + "\n\n";
    EXPECT_TRUE(WaitFor(home / "monitor/monitor.debug", exchange, 20)) << Log() << probe.trace();
    // The message line turns to "MONCAL : Could not parse DTP92 response.", no values shown.
    EXPECT_TRUE(ShownSince(measuring, "760x40+12+972", 5)) << "the message line still says "
                                                              "Measuring";
    ExpectPage("app", "monitor_refused_reading.png");
    Press(640, 500); // the pen the message waits for
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// The Barco monitor's own sensor on the page: the monitor calibrates itself and reports its
// profile, whose gammas the page loads; a typed colour temperature goes to the monitor as its
// preset; the server's own ramps come back at the end.
TEST_F(MonitorOnScreen, TheMonitorsSensorCalibratesAndTakesATypedTemperature) {
    const std::vector<unsigned> before = Ramp();
    ASSERT_EQ(before.size(), 256u) << "no RandR gamma on the test's server";
    simtest::Probe sensor("sim-monitorsensor", {});
    ASSERT_TRUE(sensor.ready());
    Configure("Barco Calibrator", sensor);
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        OpenPage();
        ASSERT_TRUE(Drawn(475, 230, 150, 36)) << "Calibrate is on the page";
        PressLogged(550, 248, "[Calibrate]");
        Press(ConfirmX, ButtonY);
        // The monitor's calibration ("AC") and its profile read back; the sensor's gamma 2.2.
        const std::string ac = sim::TraceForm("AC,,1,1,1");
        EXPECT_NE(sensor.received(ac).find(ac), std::string::npos) << Log() << sensor.trace();
        Settle(60);
        EXPECT_TRUE(RampAt128(186, 30, 1)) << Log();

        // 9300 typed on the keypad: the monitor's third preset is selected.
        PressLogged(860, 168, "[Temp 6500]");
        Settle(); // the keypad is up
        ClickEach({{1126, 636}, {1126, 520}, {942, 462}, {942, 462}, {EnterKeyX, EnterKeyY}});
        const std::string preset = sim::TraceForm("CT,2");
        EXPECT_NE(sensor.received(preset).find(preset), std::string::npos) << Log();
        Settle();

        PressLogged(ExitX, ButtonY, "[Return]");
        PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
    EXPECT_EQ(Ramp(), before);
}

// A manual gamma of 1.5 on the page: the server's ramps take it, and the picture the program
// draws keeps its colours, buttons (plain and lit) and background alike, so that the screen
// shows one gamma, the ramps', all over; the page says where the ramps went. Its curves plot
// shows the ramp loaded, above the diagonal; its bands stay inside the viewer's picture, clear
// of the title bar, the values beside it and the plots.
TEST_F(MonitorOnScreen, AManualGammaGoesToTheRampsAloneAndThePatternsStayInThePicture) {
    ASSERT_EQ(Ramp().size(), 256u) << "no RandR gamma on the test's server";
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    OpenPage();
    // Inside Bands, inside the lit Reference, the page's background.
    const std::pair<int, int> spots[] = {{300, 275}, {140, 275}, {500, 60}};
    const Shot before = Capture();
    ASSERT_TRUE(Drawn(before, 165, 190, 150, 36)) << "R is on the page";
    PressLogged(240, 208, "[R 1.00]");
    Settle(); // the keypad is up
    ClickEach({{942, 520}, {KeyCol, Point}, {KeyCol, 578}, {EnterKeyX, EnterKeyY}});
    EXPECT_TRUE(RampAt128(161)) << Log(); // 255 (128 / 255)^(1 / 1.5)
    Settle();
    const Shot after = Capture();
    for (auto [x, y] : spots) {
        const uint8_t *was = Pixel(before, x, y), *is = Pixel(after, x, y);
        EXPECT_EQ(std::vector<int>(is, is + 3), std::vector<int>(was, was + 3)) << x << "," << y;
    }
    EXPECT_TRUE(Drawn(after, 10, 558, 256, 30)) << "where the ramps went";

    // The plot's grid starts at (1055, 768), 192 by 140 pixels: input 64 is at x 1103, and
    // its value 101 at y 823 (on the diagonal it would be at 803, below it for a darker one).
    int bluest = -1, most = 0;
    for (int y = 768; y < 908; ++y) {
        const uint8_t* p = Pixel(after, 1103, y);
        if (p[2] - p[0] > most) most = p[2] - p[0], bluest = y;
    }
    EXPECT_NEAR(bluest, 823, 3);

    // Bands: only the viewer's picture (and the lit buttons) change.
    PressLogged(240, 288, "[Bands]");
    Settle();
    const Shot bands = Capture();
    struct Box {
        int x1, y1, x2, y2;
    };
    for (Box b : {Box{0, 957, 1279, 1021}, Box{0, 320, 270, 956}, Box{1005, 320, 1279, 956},
                  Box{270, 320, 1005, 375}})
        for (int y = b.y1; y <= b.y2; y += 3)
            for (int x = b.x1; x <= b.x2; x += 3) {
                const uint8_t *was = Pixel(after, x, y), *is = Pixel(bands, x, y);
                ASSERT_TRUE(was[0] == is[0] && was[1] == is[1] && was[2] == is[2])
                    << "drawn over at " << x << "," << y;
            }
    ExpectPage("app", "monitor_gamma_page.png");
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// The probe's placement circle is what a single Measure reads: the page is drawn again around
// the measurement (its confirmation) and keeps the circle, whose black the probe sees at the
// screen's centre, not the page's grey.
TEST_F(MonitorOnScreen, ASingleMeasureReadsThePatchOnShow) {
    simtest::Probe probe("sim-colorimeter", {"--model", "display=" + screen.display()});
    ASSERT_TRUE(probe.ready());
    Configure("X-Rite DTP92", probe);
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    OpenPage();
    const int cx = 640, cy = screenHeight - 1 - screenHeight / 2; // the probe's pixel
    auto black = [&](const Shot& shot) {
        const uint8_t* p = Pixel(shot, cx, cy);
        return p[0] + p[1] + p[2] == 0;
    };
    ASSERT_TRUE(black(Capture())) << "the circle is up";
    ASSERT_TRUE(Drawn(320, 230, 150, 36)) << "Measure is on the page";
    PressLogged(395, 248, "[Measure]");
    Press(ConfirmX, ButtonY);
    // The probe's answer to the reading: "X ... Y ... Z ...", its bytes traced one by one.
    std::string answer;
    for (int i = 0; i < 2000 && answer.empty(); ++i) {
        const std::string t = probe.trace();
        const size_t at = t.find("send <58=X>");
        if (at == std::string::npos) {
            Pause(10);
            continue;
        }
        const size_t end = t.find('\n', at);
        for (size_t c = t.find('=', at); c < end; c = t.find('=', c + 2))
            answer += t[c + 1];
    }
    ASSERT_FALSE(answer.empty()) << probe.trace() << Log();
    const size_t y = answer.find("Y ");
    ASSERT_NE(y, std::string::npos) << answer;
    // Black is the display's offset (0.2 cd/m2); the page's grey 149 would be near 31.
    EXPECT_LT(std::atof(answer.c_str() + y + 2), 1.0) << answer;
    Settle();
    EXPECT_TRUE(black(Capture())) << "the circle is still up";
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
