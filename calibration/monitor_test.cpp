// A monitor calibrated through any colorimeter: the ten patches and readings in their order, a
// failing reading, and readings that fit no tonal curve. The patches are drawn into a GL window
// on the test's X server; the probe here is a script.
#include "calibration/colorimeter.h"
#include "calibration/monitor.h"

#include "geometry/gltest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Answers from a table, recording what was asked and the colour drawn at (5, 5) each time.
class ScriptedProbe : public Colorimeter {
public:
    int failAt = -1; // the reading that fails (counted from 0)
    double flat = 0; // when set, every luminance reading gives this
    std::vector<std::string> asked;
    std::vector<std::array<unsigned char, 3>> seen;
    bool ended = false;

    int init(const char*) override { return 1; }
    int end() override {
        ended = true;
        return 1;
    }
    int getVersion(int, char*) override { return 1; }
    int setSamples(int) override { return 1; }
    int darkCalibrate() override { return 0; }
    int readY(double& Y) override {
        if (!Read("Y")) return 0;
        const double drive = Drive();
        Y = flat ? flat : 20 * (0.01 + 0.99 * std::pow(drive, 2.2));
        return 1;
    }
    int readxyY(double& x, double& y, double& Y) override {
        if (!Read("xyY")) return 0;
        x = 0.3, y = 0.3, Y = 20;
        return 1;
    }
    int readXYZ(double&, double&, double&) override { return 0; }
    int readCCT(double&) override { return 0; }
    int getStatus() override { return 3; }
    const char* getStatusString() override { return "scripted failure"; }

private:
    bool Read(const char* what) {
        std::array<unsigned char, 3> p{};
        glReadBuffer(GL_FRONT);
        glReadPixels(5, 5, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p.data());
        seen.push_back(p);
        asked.push_back(what);
        return int(asked.size()) - 1 != failAt;
    }
    double Drive() const {
        const auto& p = seen.back();
        return std::max({p[0], p[1], p[2]}) / 255.0;
    }
};

TEST(MonitorCalibration, TenReadingsInOrderAFailingReadingAndAFlatResponse) {
    geometrytest::GLContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    {
        Monitor m;
        ScriptedProbe probe;
        ASSERT_EQ(m.CalibrateUsingColoriMeter(&probe, 0, 0, 63, 63), 1);
        EXPECT_EQ(probe.asked, (std::vector<std::string>{"xyY", "xyY", "xyY", "xyY", "Y", "Y", "Y",
                                                         "Y", "Y", "Y"}));
        // White, red, green, blue, then each primary at half and quarter drive.
        const std::array<unsigned char, 3> want[10] = {
            {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 0, 0},
            {64, 0, 0},      {0, 128, 0}, {0, 64, 0},  {0, 0, 128}, {0, 0, 64}};
        for (int i = 0; i < 10; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(probe.seen[i][c], want[i][c], 1) << i;
        EXPECT_TRUE(probe.ended);
        // The response drawn at 8 bits: gamma 2.2 within what 128/255 and 64/255 allow.
        EXPECT_NEAR(m.profile()->inq_gamma(DisplayDevColorProfile::red), 2.2, 0.03);
    }
    {
        Monitor m;
        ScriptedProbe probe;
        probe.failAt = 2; // green
        Monitor::status_.reset();
        EXPECT_EQ(m.CalibrateUsingColoriMeter(&probe, 0, 0, 63, 63), 0);
        EXPECT_FALSE(probe.ended);
        EXPECT_EQ(Monitor::status_.reason(), 3);
        EXPECT_STREQ(static_cast<const char*>(Monitor::status_.info()), "scripted failure");
        double x, y, Y;
        m.profile()->inq_chromaticity(DisplayDevColorProfile::red, x, y, Y);
        EXPECT_EQ(Y, 20); // white and red were set
        m.profile()->inq_chromaticity(DisplayDevColorProfile::green, x, y, Y);
        EXPECT_EQ(Y, 1); // green kept its default
    }
    {
        // A flat response fits no curve: the calibration fails, gammas untouched.
        Monitor m;
        ScriptedProbe probe;
        probe.flat = 5;
        EXPECT_EQ(m.CalibrateUsingColoriMeter(&probe, 0, 0, 63, 63), 0);
        EXPECT_EQ(Monitor::status_.reason(), 4);
        EXPECT_EQ(m.profile()->inq_gamma(DisplayDevColorProfile::red), 1);
    }
}

} // namespace
