// Pressure correction curves and threshold, and replay scripts of the tablet device layer.
#include <gtest/gtest.h>

#include "display/pointer.h"
#include "display/xgraphics_events.h"
#include "platform/x11/tablet.h"
#include "testsupport/testsupport.h"

#include <sys/utsname.h>

#include <string>
#include <vector>

namespace {

// PressureCorrectionLUT is one global table refilled by PointerBuildCorrectionTable, so the
// expectations after a call belong to the type just built. Type 0 is built last, which leaves the
// identity table behind for whatever runs next.
TEST(Pressure, CorrectionCurves) {
    PointerBuildCorrectionTable(1);
    EXPECT_EQ(PressureCorrectionLUT[0], 0);
    EXPECT_EQ(PressureCorrectionLUT[10], 13);
    EXPECT_EQ(PressureCorrectionLUT[5], 7); // 6.5 rounded up
    EXPECT_EQ(PressureCorrectionLUT[115], 108);
    EXPECT_EQ(PressureCorrectionLUT[120], 120);
    // Pressing harder must not read as softer: the curve may stay flat between neighbours but not
    // fall.
    for (int r = 0; r < 120; r++)
        EXPECT_LE(PressureCorrectionLUT[r], PressureCorrectionLUT[r + 1]);
    PointerBuildCorrectionTable(2);
    EXPECT_EQ(PressureCorrectionLUT[10], 17);
    EXPECT_EQ(PressureCorrectionLUT[254], 254);
    PointerBuildCorrectionTable(0);
    for (int r = 0; r < 255; r++)
        EXPECT_EQ(PressureCorrectionLUT[r], r);
}

// Threshold 5 takes 38.25 of 255 and leaves 216.75 device units; DevicePressureEpsilon is one such
// unit as a fraction of that range. The test calls PointerThresholdUpdate after changing the
// inputs, as these derived globals don't follow by themselves.
TEST(Pressure, ThresholdUnderTheWacomDriver) {
    int device = PointerDevice, wacom = WacomDriver;
    float max = PointerMaxPressure;
    PointerDevice = 0;
    WacomDriver = 1;
    PointerMaxPressure = 255;
    PointerThresholdNumeric.value = 5;
    PointerThresholdUpdate();
    EXPECT_FLOAT_EQ(PointerThresholdNormalized, 38.25f);
    EXPECT_FLOAT_EQ(DevicePressureEpsilon, 1 / 216.75f);
    // A threshold at full scale leaves one device unit.
    PointerThresholdNumeric.value = 90;
    PointerThresholdUpdate();
    EXPECT_FLOAT_EQ(DeviceMaxPressure, 1);
    PointerThresholdNumeric.value = 5;
    // The update has to run after the saved globals are back, otherwise the derived values would
    // still be those of the Wacom set-up above.
    PointerDevice = device;
    WacomDriver = wacom;
    PointerMaxPressure = max;
    PointerThresholdUpdate();
}

TEST(Pressure, WithoutADisplayNothingIsPressed) {
    // Long operations of the modules above poll for an interrupt in tools and tests too.
    PointerDevice = 0;
    EXPECT_EQ(PointerGetUserInterrupt(), 0);
    EXPECT_EQ(PointerRead(), 0);
    // Device 0 sends PointerFlow into its mouse branch, where no button held gives pressure 0 and
    // so a result of 0.
    EXPECT_EQ(PointerFlow(), 0);
    EXPECT_EQ(getbutton(103), 0);
    EXPECT_EQ(XGraphicsKeyboardCheckStatus(), 0);
    EXPECT_EQ(qtest(), 0);
    XG_QueueCheck();
}

TEST(TabletDriverKeyword, RegistrationCommandIsAnArgumentVector) {
    testsupport::TempDir dir;
    testing::internal::CaptureStderr();
    // The result tells that the keyword was recognised, not that the driver was found: the missing
    // file shows on stderr and in the empty command.
    EXPECT_EQ(PointerConfig("TabletDriver /nonexistent, kqtablet, ttyd2"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Unable to register the tablet driver, file </nonexistent/kqtablet_IRIX_"),
              std::string::npos);
    // The name is stored before the file check, so it survives a failed registration.
    EXPECT_STREQ(PointerDriverName(), "kqtablet");
    EXPECT_EQ(PointerRegistrationCommand()[0], nullptr);

    utsname u{};
    uname(&u);
    std::string object = std::string("kqtablet_IRIX_") + u.release + "_64.o";
    // An empty file is enough, since just its existence is checked.
    testsupport::WriteFile(dir / object, "");
    EXPECT_EQ(PointerConfig(("TabletDriver " + dir.path().string() + ", kqtablet, ttyd2").c_str()),
              1);
    const char* const* argv = PointerRegistrationCommand();
    // Copied into strings because the returned pointers refer to storage that the next
    // registration replaces.
    std::vector<std::string> args;
    for (; *argv; argv++)
        args.push_back(*argv);
    EXPECT_EQ(args, (std::vector<std::string>{"/sbin/ml", "reg", "-m", (dir / object).string(),
                                              "-p", "kqtablet", "-a", "kqtablet", "-t", "0"}));
    // A driver name that would leave its directory is refused.
    testing::internal::CaptureStderr();
    PointerTabletDriver(dir.path().c_str(), "../kqtablet", "ttyd2");
    testing::internal::GetCapturedStderr();
    // The command of the earlier, successful registration must be gone too.
    EXPECT_EQ(PointerRegistrationCommand()[0], nullptr);
    EXPECT_EQ(PointerConfig("TabletDrivers a, b, c"), 0);
}

TEST(TabletReplay, BadScriptsAreRefusedWithTheirLine) {
    testsupport::TempDir dir;
    struct Case {
        // The error is a part of the message to look for; its number counts lines from 1, setting
        // lines such as model included.
        std::string text, error;
    } cases[] = {
        {"model X\n1 2 3\n4 5 -7\n", ":3: negative pressure"},
        {"1 2\n", ":1: expected x y pressure"},
        {"maxpressure 0\n", ":1: bad max pressure"},
        {"1 2 99999\n", "value out of range"},
    };
    for (const auto& c : cases) {
        testsupport::WriteFile(dir / "s", c.text);
        std::string err;
        EXPECT_FALSE(x11shim::TabletRegisterReplayFile("bad", (dir / "s").string(), &err));
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
    testsupport::WriteFile(dir / "s", "# a pen\nmodel UD 1218\nmaxpressure 120\n4 8 0\n");
    std::string err;
    EXPECT_TRUE(x11shim::TabletRegisterReplayFile("good", (dir / "s").string(), &err)) << err;
    // The comment and the two settings are not samples, so one of the four lines remains.
    EXPECT_EQ(x11shim::TabletReplayRemaining("good"), 1);
    EXPECT_FALSE(x11shim::TabletRegisterReplayFile("none", (dir / "missing").string(), &err));
}

} // namespace
