// The DTP92 colorimeter driven through its serial port against the simulated probe on a
// pseudo-terminal: the commands on the wire, the replies and their failures, the line settings.
#include "calibration/dtp92.h"
#include "sim/probeline.h"
#include "sim/simtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using simtest::Probe;

// A trace stream in memory the test can read.
struct Trace {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    ~Trace() {
        std::fclose(f);
        std::free(text);
    }
    std::string str() {
        std::fflush(f);
        return std::string(text, size);
    }
};

const char* const InitSent = "1PR\r005CRI\r0002CF\rDEC\r0106CF\r0007CF\r0008CF\r010ACF\r0118CF\r"
                             "0019CF\rDOK\rDPB\rEFC\r";

TEST(Dtp92, InitialisesMeasuresAndSendsTheProbesCommands) {
    Probe probe("sim-colorimeter", {});
    ASSERT_TRUE(probe.ready());
    Trace trace;
    DTP92 d(trace.f);
    ASSERT_EQ(d.init(probe.link().c_str()), 1) << d.getStatusString();
    EXPECT_EQ(probe.received(), sim::TraceForm(InitSent));
    // The program's own trace holds the same bytes, and the probe's answers.
    EXPECT_NE(trace.str().find("RS422::open:  timeout_=1 ntimes_=50\n"), std::string::npos);
    EXPECT_NE(trace.str().find("RS422::Puts:  <31=1><50=P><52=R><0d>\n\n"), std::string::npos);
    EXPECT_NE(trace.str().find("RS422::Gets:  <3c=<><30=0><30=0><3e=>>\n\n"), std::string::npos);

    // The model display at full drive: D65 at 100 cd/m^2.
    double x, y, Y, cct;
    ASSERT_EQ(d.readxyY(x, y, Y), 1) << d.getStatusString();
    EXPECT_NEAR(x, 0.3127, 1e-4);
    EXPECT_NEAR(y, 0.3290, 1e-4);
    EXPECT_NEAR(Y, 100, 0.01);
    ASSERT_EQ(d.readCCT(cct), 1);
    EXPECT_NEAR(cct, 6504, 2);
    ASSERT_EQ(d.readY(Y), 1);
    EXPECT_NEAR(Y, 100, 0.01);

    // Version: carriage returns become line feeds; a size of 1 still asks.
    char text[64];
    ASSERT_EQ(d.getVersion(sizeof text, text), 1);
    EXPECT_STREQ(text, "DTP92 simulator\n1.00");
    const size_t before = probe.received().size();
    ASSERT_EQ(d.getVersion(1, text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(probe.received().substr(before), sim::TraceForm("GI\r"));

    // Samples in lower-case hexadecimal; the white in hundredths, five digits.
    const size_t mark = probe.received().size();
    ASSERT_EQ(d.setSamples(31), 1);
    ASSERT_EQ(d.setWhite(100, 0, 50), 1);
    EXPECT_EQ(probe.received().substr(mark),
              sim::TraceForm("1fSS\r10000XC\r00000YC\r05000ZC\r01CW\r0018CF\r"));
    const size_t sent = probe.received().size();
    EXPECT_EQ(d.setWhite(-0.5, 1, 1), 0);
    EXPECT_EQ(d.getStatus(), DTP92::OutOfRange);
    EXPECT_EQ(probe.received().size(), sent);
    EXPECT_STREQ(d.getStatusString(), "DTP92 paramter out of range.\n");

    EXPECT_EQ(d.darkCalibrate(), 0);
    EXPECT_EQ(d.getStatus(), DTP92::UnknownError);
    EXPECT_EQ(d.end(), 1);
    EXPECT_FALSE(d.port()->isOpen());
}

// Replies the probe is made to give, and what a reading of tristimulus values makes of them.
TEST(Dtp92, RepliesAndTheirFailures) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        int ok, status, error;
        const char* text;
    };
    const std::string len255 = std::string(251, 'A').append("<00>");
    const std::string len256 = std::string(256, 'A');
    const Case cases[] = {
        {"values", {"--reply", "X 12.5 Y 13.1 Z 14.0<00>"}, 1, 0, 0, "No DTP92 errors.\n"},
        {"last field counts", {"--reply", "X 12.5 Y 13.1 Z 14.0<7f><00>"}, 1, 0, 0, nullptr},
        {"only a status field", {"--reply", "<00>"}, 0, 2, 0, "Could not parse DTP92 response.\n"},
        {"no status field",
         {"--reply", "X 1 Y 2 Z 3"},
         0,
         2,
         0,
         "Could not parse DTP92 response.\n"},
        {"device error, low 7 bits",
         {"--reply", "X 12.5<00> Y<81>"},
         0,
         3,
         0x81,
         "DTP92 device-specific error:  Unrecognized command.\n"},
        {"unknown device code",
         {"--reply", "<33>"},
         0,
         3,
         0x33,
         "DTP92 device-specific error:  Unknown DTP92 device error.\n"},
        {"255 characters", {"--reply", len255}, 0, 2, 0, nullptr},
        {"256 characters",
         {"--flood", "256"},
         0,
         1,
         7,
         "DTP92 communications error:  RS422 receive buffer overflow."},
        {"silence",
         {"--silent"},
         0,
         1,
         6,
         "DTP92 communications error:  Timeout reading RS422 port."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe probe("sim-colorimeter", c.options);
        ASSERT_TRUE(probe.ready());
        DTP92 d(nullptr);
        d.port()->ntimes_ = 3; // 0.3 s of silence is a time-out here, 5 s in use
        ASSERT_EQ(d.port()->open(probe.link().c_str(), 9600), 0);
        double X = -1, Y = -1, Z = -1;
        EXPECT_EQ(d.readXYZ(X, Y, Z), c.ok);
        EXPECT_EQ(d.getStatus(), c.status);
        EXPECT_EQ(d.error(), c.error);
        if (c.text) {
            EXPECT_STREQ(d.getStatusString(), c.text);
        }
        if (c.ok) {
            EXPECT_EQ(X, 12.5);
            EXPECT_EQ(Y, 13.1);
            EXPECT_EQ(Z, 14.0);
        }
        if (std::string(c.what) == "255 characters") {
            EXPECT_EQ(d.command("GI\r"), 1); // the whole burst is a reply
        }
    }
}

// Readings only in the probe's own number form, and only what light can give: a reply that
// holds anything else fails as a reply that does not parse, the values left as they were.
TEST(Dtp92, ReadingsTheProbeCannotGiveAreRefused) {
    enum Kind { XYZ, Lab, CCT };
    struct Case {
        const char* reply;
        Kind kind;
        double a, b, c; // what the three values hold afterwards: U where untouched
    };
    const double U = 7;
    const Case cases[] = {
        {"X 12.5 Y 13.1 Z 14.0<00>", XYZ, 12.5, 13.1, 14.0},
        {" X0 Y 100. Z\r-0.000 <00>", XYZ, 0, 100, 0},
        {"L 53.2 a -8.5 b -0.25<00>", Lab, 53.2, -8.5, -0.25},
        {"K 6504.0 uv -0.0031<00>", CCT, 6504, -0.0031, U},
        {"X nan Y 1 Z 1<00>", XYZ, U, U, U},
        {"X 1 Y NAN Z 1<00>", XYZ, U, U, U},
        {"X inf Y 1 Z 1<00>", XYZ, U, U, U},
        {"X 1 Y 1 Z -infinity<00>", XYZ, U, U, U},
        {"X -0.5 Y 13.1 Z 14.0<00>", XYZ, U, U, U},
        {"X 12.5 Y 13.1 Z -14.0<00>", XYZ, U, U, U},
        {"L -1 a 0 b 0<00>", Lab, U, U, U},
        {"K -6504 uv 0<00>", CCT, U, U, U},
        {"X 0x10 Y 1 Z 1<00>", XYZ, U, U, U},
        {"X 1e3 Y 1 Z 1<00>", XYZ, U, U, U},
        {"X +1 Y 1 Z 1<00>", XYZ, U, U, U},
        {"X 1,5 Y 1 Z 1<00>", XYZ, U, U, U},
        {"X 1.2.3 Y 1 Z 1<00>", XYZ, U, U, U},
        {"X 100000000000000000000000 Y 1 Z 1<00>", XYZ, U, U, U}, // digits no probe shows
        {"X 1 Y 1 Z 10000000.0<00>", XYZ, U, U, U},
        // The status field is as strict: "<0x00>" is not the probe's "<00>".
        {"X 1 Y 2 Z 3<0x00>", XYZ, U, U, U},
        {"X 1 Y 2 Z 3< 0>", XYZ, U, U, U},
        {"X 1 Y 2 Z 3<-0>", XYZ, U, U, U},
        {"X 1 Y 2 Z 3<00", XYZ, U, U, U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Probe probe("sim-colorimeter", {"--reply", c.reply});
        ASSERT_TRUE(probe.ready());
        DTP92 d(nullptr);
        ASSERT_EQ(d.port()->open(probe.link().c_str(), 9600), 0);
        double a = U, b = U, v = U;
        const int got = c.kind == XYZ   ? d.readXYZ(&a, &b, &v)
                        : c.kind == Lab ? d.readLab(&a, &b, &v)
                                        : d.readCCT(&a, &b);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(v, c.c);
        if (c.kind == XYZ) {
            EXPECT_FALSE(std::signbit(v)); // "-0.000" reads as 0
        }
        if (c.a != U) {
            EXPECT_EQ(got, 1) << d.getStatusString();
        } else {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(d.getStatus(), DTP92::ParseError);
            EXPECT_STREQ(d.getStatusString(), "Could not parse DTP92 response.\n");
        }
    }
}

// A program that stops reading while the probe answers at length fills the line; the simulator
// still ends when asked, and takes its link with it.
TEST(ColorimeterSimulator, EndsOnSigtermWhileNobodyReadsItsLine) {
    Probe probe("sim-colorimeter", {"--flood", "1000000"});
    ASSERT_TRUE(probe.ready());
    RS422 port(nullptr);
    ASSERT_EQ(port.open(probe.link().c_str(), 9600), 0);
    ASSERT_EQ(port.puts(3, "GI\r"), 3);
    probe.received(sim::TraceForm("GI\r")); // it has the command and is answering
    EXPECT_TRUE(probe.Stop(5000));
    std::error_code e;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(probe.link(), e)));
}

TEST(Rs422, SpeedsSettingsAndDevices) {
    Probe probe("sim-colorimeter", {});
    ASSERT_TRUE(probe.ready());
    Trace trace;
    {
        // Not one of the eight speeds: nothing opened, the trace line still written.
        RS422 port(trace.f);
        EXPECT_EQ(port.open(probe.link().c_str(), 1234), -1);
        EXPECT_EQ(port.status(), RS422::BadBaud);
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(trace.str(), "RS422::open:  timeout_=1 ntimes_=50\n");
        // A size of 1 reads nothing; 0 is an error.
        char b[4] = "x";
        EXPECT_EQ(port.gets(1, b), 0);
        EXPECT_STREQ(b, "");
        EXPECT_EQ(port.gets(0, b), -1);
        EXPECT_EQ(port.status(), RS422::ReadFailed);
    }
    {
        // The probe hears only 9600 baud: at 4800 it never answers.
        RS422 port(nullptr);
        port.ntimes_ = 2;
        ASSERT_EQ(port.open(probe.link().c_str(), 4800), 0);
        EXPECT_EQ(port.puts(3, "GI\r"), 3);
        char reply[256];
        EXPECT_EQ(port.gets(sizeof reply, reply), -1);
        EXPECT_EQ(port.status(), RS422::Timeout);
    }
    {
        // Raw at 9600 while open; the line's earlier settings back after close.
        termios before{}, during{}, after{};
        const int fd = open(probe.link().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        tcgetattr(fd, &before);
        RS422 port(nullptr);
        ASSERT_EQ(port.open(probe.link().c_str(), 9600), 0);
        tcgetattr(fd, &during);
        EXPECT_EQ(cfgetospeed(&during), speed_t(B9600));
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(during.c_cc[VTIME], 1);
        EXPECT_EQ(port.close(), 0);
        EXPECT_EQ(port.fd(), -1);
        tcgetattr(fd, &after);
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        close(fd);
        // Closed twice: the second fails without touching a descriptor.
        EXPECT_EQ(port.close(), -1);
        EXPECT_EQ(port.status(), RS422::CloseFailed);
    }
    {
        // Not a terminal: refused at the settings, closed again.
        RS422 port(nullptr);
        testsupport::WriteFile(probe.dir() / "plain", "x");
        EXPECT_EQ(port.open((probe.dir() / "plain").c_str(), 9600), -1);
        EXPECT_EQ(port.status(), RS422::SettingsFailed);
        EXPECT_EQ(port.open((probe.dir() / "missing").c_str(), 9600), -1);
        EXPECT_EQ(port.status(), RS422::OpenFailed);
        EXPECT_FALSE(port.isOpen());
    }
}

} // namespace
