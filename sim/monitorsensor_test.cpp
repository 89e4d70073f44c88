// The monitor's OptiSense sensor and the Barco monitor around it, driven through the serial
// port against the simulated sensor: frames and block checks, acknowledgements, retries,
// waits, device and command errors, and the monitor's white point, calibration and readings.
#include "calibration/monitor.h"
#include "calibration/optisense.h"
#include "sim/probeline.h"
#include "sim/simtest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using simtest::Probe;

// A sensor whose bursts end after 0.1 s of silence (0.5 s in use), so that the tests go at
// the speed of the exchanges.
struct Sensor {
    explicit Sensor(std::vector<std::string> options)
        : probe("sim-monitorsensor",
                (options.insert(options.end(), {"--wait-gap", "150"}), options)) {
        s.port()->timeout_ = 1;
        s.waitMs_ = 20;
    }
    bool Open() { return probe.ready() && s.open(probe.link().c_str()) == 1; }
    Probe probe;
    OptiSense s{nullptr};
};

std::string Framed(const std::string& text) {
    unsigned char bcc = 0x13;
    for (unsigned char c : text)
        bcc ^= c;
    return std::string{0x10, 0x02} + text + std::string{0x10, 0x03, char(bcc)};
}

TEST(OptiSense, LinkFramesAndTheSensorsOperations) {
    Sensor t({});
    ASSERT_TRUE(t.Open()) << t.s.getStatusString();
    EXPECT_TRUE(t.s.active());
    // The enquiry, then "IT,0" framed with its block check (0x13 XOR the text), acknowledged.
    const std::string opening =
        sim::TraceForm(std::string{0x10, 0x05, 0x01} + Framed("IT,0") + "\x10\x06");
    EXPECT_EQ(t.probe.received(opening), opening);
    auto sent = [&](size_t from) { return t.probe.received().substr(from); };

    char text[64];
    ASSERT_EQ(t.s.getVersion(sizeof text, text), 1);
    EXPECT_STREQ(text, "BARCO SIMULATED 1.00");
    ASSERT_EQ(t.s.getPhosphorInfo(sizeof text, text), 1);
    EXPECT_STREQ(text, "Sony_EBU_Calibrated");

    // A preset needs no further command; a user temperature is asked for.
    size_t mark = t.probe.received().size();
    double kelvin = 0;
    ASSERT_EQ(t.s.getTempInDegrees(kelvin), 1);
    EXPECT_EQ(kelvin, 6500);
    EXPECT_EQ(sent(mark).find("RU"), std::string::npos);
    ASSERT_EQ(t.s.selectTemp(OptiSense::User1), 1);
    ASSERT_EQ(t.s.getTempInDegrees(kelvin), 1);
    EXPECT_EQ(kelvin, 7000);

    // User temperatures within 5000..9900, on selectors 3 and 4 only; nothing sent otherwise.
    mark = t.probe.received().size();
    ASSERT_EQ(t.s.defineUserTemp(OptiSense::User1, 9900), 1);
    // The exchange ends with the program's acknowledgement of the reply, which the probe can
    // trace after the call has returned: the mark goes after it.
    const std::string su = sim::TraceForm("SU,3,9900"), ack = sim::TraceForm("\x10\x06");
    std::string r;
    for (int i = 0; i < 1000; ++i) {
        r = t.probe.received();
        const size_t at = r.find(su, mark);
        if (at != std::string::npos && r.find(ack, at) != std::string::npos) break;
        usleep(5000);
    }
    EXPECT_NE(r.find(su, mark), std::string::npos);
    mark = r.size();
    for (auto [sel, k] : {std::pair{OptiSense::User1, 9900.5}, std::pair{OptiSense::User1, 4999.9},
                          std::pair{OptiSense::T6500, 7000.0}}) {
        EXPECT_EQ(t.s.defineUserTemp(sel, k), 0) << k;
        EXPECT_EQ(t.s.status_, OptiSense::OutOfRange);
    }
    EXPECT_EQ(sent(mark), "");

    // The profile from the monitor's primaries, gammas, offsets and luminances.
    DisplayDevColorProfile p("m");
    ASSERT_EQ(t.s.setColorProfile(p), 1);
    double x, y, Y;
    p.inq_chromaticity(DisplayDevColorProfile::white, x, y, Y);
    EXPECT_NEAR(x, 0.3127, 2e-4);
    EXPECT_NEAR(y, 0.3290, 2e-4);
    EXPECT_NEAR(Y, 100, 0.01);
    EXPECT_NEAR(p.inq_gamma(DisplayDevColorProfile::green), 2.2, 1e-9);

    double R, G, B;
    ASSERT_EQ(t.s.readRGB(31, R, G, B), 1);
    EXPECT_NEAR(R + G + B, 100, 0.01);
    ASSERT_EQ(t.s.calibrateDisplay(), 1);

    ASSERT_EQ(t.s.close(), 1);
    EXPECT_FALSE(t.s.active());
    const std::string closing = sim::TraceForm(Framed("IT,30") + "\x10\x06\x10\x04");
    EXPECT_NE(t.probe.received(closing).find(closing), std::string::npos);
}

// What the sensor answers to "RV,CT" (the selected temperature), and what getTemp makes of it.
TEST(OptiSense, RepliesRetriesAndGivingUp) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        int ok, status, error;
        bool active; // the link after the exchange
        const char* text;
    };
    const Case cases[] = {
        {"ACK then frame", {"--raw-for", "RV,CT", "\\x10\\x06{ES,0,2}"}, 1, 0, 0, true, nullptr},
        {"frame then NAK, four times",
         {"--raw-for", "RV,CT", "{ES,0,2}\\x10\\x15"},
         0,
         9,
         0,
         false,
         "End-of-transmission received.\n"},
        {"device error",
         {"--raw-for", "RV,CT", "{ES,7}"},
         0,
         3,
         7,
         true,
         "OptiSense device-specific error:  Transmit or receiver buffer overflow.\n"},
        {"unknown device error",
         {"--raw-for", "RV,CT", "{ES,40}"},
         0,
         3,
         40,
         true,
         "OptiSense device-specific error:  Unrecognized OptiSense device error.\n"},
        {"three NAKs", {"--nak", "3"}, 1, 0, 0, true, nullptr},
        {"four NAKs", {"--nak", "4"}, 0, 9, 0, false, nullptr},
        {"two bad block checks", {"--bad-bcc", "2"}, 1, 0, 0, true, nullptr},
        {"a frame without ES", {"--raw-for", "RV,CT", "{OK,0,2}"}, 0, 9, 0, false, nullptr},
        {"two waits", {"--wait", "2"}, 1, 0, 0, true, nullptr},
        {"EOT", {"--raw-for", "RV,CT", "\\x10\\x04"}, 0, 9, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sensor t(c.options);
        ASSERT_TRUE(t.Open()) << t.s.getStatusString();
        OptiSense::Temp temp = OptiSense::T5300;
        EXPECT_EQ(t.s.getTemp(temp), c.ok);
        EXPECT_EQ(t.s.status_, c.status);
        EXPECT_EQ(t.s.error_, c.error);
        EXPECT_EQ(t.s.active(), c.active);
        if (c.ok) {
            EXPECT_TRUE(temp == OptiSense::T6500 || temp == OptiSense::T9300);
        }
        if (c.text) {
            EXPECT_STREQ(t.s.getStatusString(), c.text);
        }
    }
}

TEST(OptiSense, CommandErrorsWaitsAndSilence) {
    {
        // "AC" reporting code 12; an "OV" reading of green reporting 5: BC,6 still sent.
        Sensor t({"--raw-for", "AC,,1,1,1", "{ES,0,12}", "--ov-code", "1", "5"});
        ASSERT_TRUE(t.Open());
        EXPECT_EQ(t.s.calibrateDisplay(), 0);
        EXPECT_STREQ(t.s.getStatusString(),
                     "OptiSense command-specific error:  Green Lowlight overflow.\n");
        const size_t mark = t.probe.received().size();
        double R = -1, G = -1, B = -1;
        EXPECT_EQ(t.s.readRGB(31, R, G, B), 0);
        EXPECT_EQ(t.s.status_, OptiSense::CommandError);
        EXPECT_STREQ(t.s.getStatusString(),
                     "OptiSense command-specific error:  Unstable OptiSense readings.\n");
        const std::string sent = t.probe.received().substr(mark);
        EXPECT_NE(sent.find(sim::TraceForm("BC,1")), std::string::npos);
        EXPECT_EQ(sent.find(sim::TraceForm("BC,2")), std::string::npos);
        EXPECT_NE(sent.find(sim::TraceForm("BC,6")), std::string::npos);
    }
    {
        // A sensor that asks to wait for ever: the exchange ends as a time-out.
        Sensor t({"--raw-for", "RV,CT", "\\x10\\x3f"});
        ASSERT_TRUE(t.Open());
        t.s.waitLimitMs_ = 300;
        OptiSense::Temp temp;
        EXPECT_EQ(t.s.getTemp(temp), 0);
        EXPECT_EQ(t.s.status_, OptiSense::PortError);
        EXPECT_STREQ(t.s.getStatusString(),
                     "OptiSense communications error.\nTimeout reading RS422 port.");
    }
    {
        // Silent: the enquiry is never answered.
        Sensor t({"--silent"});
        t.s.port()->ntimes_ = 3;
        ASSERT_TRUE(t.probe.ready());
        EXPECT_EQ(t.s.open(t.probe.link().c_str()), 0);
        EXPECT_EQ(t.s.status_, OptiSense::PortError);
        EXPECT_FALSE(t.s.active());
    }
}

TEST(BarcoMonitor, WhitePointCalibrationAndReadings) {
    Probe probe("sim-monitorsensor", {});
    ASSERT_TRUE(probe.ready());
    BarcoMonitor m(nullptr);
    m.sensor()->port()->timeout_ = 1;
    ASSERT_EQ(m.init(Monitor::BuiltIn, probe.link().c_str()), 1)
        << static_cast<const char*>(Monitor::status_.info());

    // A preset: selected and the profile refreshed.
    EXPECT_EQ(m.AdjustWhitePoint(Monitor::BuiltIn, 6500.9), 1);
    double x, y, Y;
    m.profile()->inq_chromaticity(DisplayDevColorProfile::white, x, y, Y);
    EXPECT_NEAR(Y, 100, 0.01);
    // The user temperature already held: refreshed; another: defined, calibration needed.
    EXPECT_EQ(m.AdjustWhitePoint(Monitor::BuiltIn, 7000), 1);
    EXPECT_EQ(m.AdjustWhitePoint(Monitor::BuiltIn, 7500), 2);
    EXPECT_EQ(m.AdjustWhitePoint(Monitor::BuiltIn, 7500), 1);
    EXPECT_EQ(m.Calibrate(Monitor::BuiltIn), 1);

    double X, Z;
    ASSERT_EQ(m.ReadXYZ(Monitor::BuiltIn, X, Y, Z), 1);
    EXPECT_NEAR(Y, 100, 0.01);
    EXPECT_NEAR(X / (X + Y + Z), 0.3127, 2e-4);

    // The outside sensor is not served by this monitor.
    Monitor::status_.reset();
    EXPECT_EQ(m.Calibrate(Monitor::External), 0);
    EXPECT_EQ(m.ReadXYZ(Monitor::External, X, Y, Z), 0);
    EXPECT_TRUE(Monitor::status_.ok());
    EXPECT_EQ(m.AdjustWhitePoint(Monitor::External, 6500), 0);
    EXPECT_EQ(Monitor::status_.reason(), 5);
    EXPECT_STREQ(static_cast<const char*>(Monitor::status_.info()),
                 " ERROR Function Not Implemented Yet !");
}

} // namespace
