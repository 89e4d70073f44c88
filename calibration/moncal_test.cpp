// The display's gamma set-up without a display: the ramp builder's tables, the gamma text and
// the LUT files it names, the configuration keywords, and the calibration files.
#include "calibration/moncal.h"
#include "calibration/moncalfile.h"
#include "calibration/moncalpage.h"

#include "base/error.h"
#include "base/outsidefiletest.h"
#include "display/gammaramps.h"
#include "display/graphics.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// The number of the error a call raises, 0 for none.
template <typename F>
int Raised(F f) {
    try {
        f();
    } catch (const ErrorJump& j) {
        return j.number;
    }
    return 0;
}

class Moncal : public testing::Test {
protected:
    void SetUp() override {
        std::memcpy(MoncalGroups, MoncalDefaults, sizeof MoncalGroups);
        std::snprintf(MoncalGammaText, sizeof MoncalGammaText, "1.0");
        MoncalDevice = MoncalAvailableDevice = 0;
        std::snprintf(LutDirectory, sizeof LutDirectory, "%s", dir.path().c_str());
        std::snprintf(MoncalDirectory, sizeof MoncalDirectory, "%s", dir.path().c_str());
        std::snprintf(MoncalExtension, sizeof MoncalExtension, "monitor");
    }
    testsupport::TempDir dir;
};

TEST_F(Moncal, RampsFromGammaGainAndOffset) {
    MoncalApplyValues(); // the defaults: the identity both ways
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(GraphicsGammaRampR[i], i);
        ASSERT_EQ(GraphicsGammaRampInverseB[i], i);
    }
    MoncalBuildRamps(2.2f, 2.2f, 2.2f, 100, 100, 100, 0, 0, 0);
    const int at[6] = {0, 1, 16, 64, 128, 255};
    const int forward[6] = {0, 20, 72, 136, 186, 255}, inverse[6] = {0, 0, 0, 12, 55, 255};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(GraphicsGammaRampG[at[k]], forward[k]) << at[k];
        EXPECT_EQ(GraphicsGammaRampInverseG[at[k]], inverse[k]) << at[k];
    }
    MoncalBuildRamps(1, 1, 1, 100, 100, 100, 16, 16, 16);
    for (int i = 0; i <= 16; ++i)
        EXPECT_EQ(GraphicsGammaRampR[i], 0) << i;
    EXPECT_EQ(GraphicsGammaRampR[17], 1);
    EXPECT_EQ(GraphicsGammaRampR[255], 255);
    // A gain below 100 darkens: full drive no longer reaches the top.
    MoncalBuildRamps(1, 1, 1, 50, 50, 50, 0, 0, 0);
    EXPECT_EQ(GraphicsGammaRampB[255], 127);
}

TEST_F(Moncal, GammaTextsNumbersLutsAndCalibrationFiles) {
    struct Case {
        const char* text;
        int error;
    };
    const Case cases[] = {{"2", 0},    {"2.2", 0},           {"2.", 0},   {"10", 808},
                          {".5", 808}, {"a.monitor.x", 808}, {"abc", 808}};
    for (const Case& c : cases) {
        std::snprintf(MoncalGammaText, sizeof MoncalGammaText, "%s", c.text);
        EXPECT_EQ(Raised([] { MoncalPrePreInit(); }), c.error) << c.text;
    }

    // One table of 256 entries: the same ramp for all three channels, gamma shown as 1.
    std::string lut;
    for (int i = 0; i < 256; ++i)
        lut += std::to_string(i < 100 ? 50 : 255 - (255 - i) / 2) + "\n";
    testsupport::WriteFile(dir / "soft.monitor.lut", lut);
    MoncalGroups[MONCAL_GAMMA].channel[0].value = 2.5f;
    std::snprintf(MoncalGammaText, sizeof MoncalGammaText, "soft.monitor.lut");
    ASSERT_EQ(Raised([] { MoncalPrePreInit(); }), 0);
    EXPECT_EQ(GraphicsGammaRampR[10], 50);
    EXPECT_EQ(GraphicsGammaRampB[200], 228);
    EXPECT_EQ(MoncalGroups[MONCAL_GAMMA].channel[0].value, 1.0f);
    EXPECT_EQ(GraphicsGammaRampInverseG[50], 0); // a flat stretch: its lowest input
    EXPECT_NE(std::string(MoncalGammaText).find(dir.path().string()), std::string::npos);

    // A header declaring 255 entries, and a bare list that ends early.
    testsupport::WriteFile(dir / "short.lut",
                           "LUT: 1 255\n" + lut.substr(0, lut.rfind("\n", lut.size() - 2) + 1));
    EXPECT_EQ(Raised([] { MoncalLoadLut("short"); }), 654);
    testsupport::WriteFile(dir / "cut.lut", lut.substr(0, lut.rfind("\n", lut.size() - 2) + 1));
    EXPECT_EQ(Raised([] { MoncalLoadLut("cut"); }), 650);
    EXPECT_NE(Raised([] { MoncalLoadLut("missing"); }), 0);

    // A name ending in .lut.monitor is a calibration file.
    testsupport::WriteFile(dir / "a.lut.monitor", "Gamma Red 1.8 Green 1.9 Blue 2.0 End\n");
    std::snprintf(MoncalGammaText, sizeof MoncalGammaText, "a.lut.monitor");
    ASSERT_EQ(Raised([] { MoncalPrePreInit(); }), 0);
    EXPECT_FLOAT_EQ(MoncalGroups[MONCAL_GAMMA].channel[2].value, 2.0f);
}

// The gamma text may name a LUT anywhere: a name that is no plain file is refused at once with
// error 365 naming it, and the ramps stay as they were.
TEST_F(Moncal, LutNamesThatAreNoFilesAreRefusedAtOnceAndTheRampsStay) {
    OutsideErrorTexts texts;
    MoncalBuildRamps(2.2f, 2.2f, 2.2f, 100, 100, 100, 0, 0, 0);
    const std::vector<uint16_t> before(GraphicsGammaRampG, GraphicsGammaRampG + 256);
    std::map<std::string, int> raised; // by the kind's name
    OutsideExpectRefused(dir / "outside", "lut", [&](const std::string& path) {
        try {
            MoncalLoadLut(path.c_str());
        } catch (const ErrorJump& j) {
            raised[std::filesystem::path(path).stem().string()] = j.number;
            throw;
        }
    });
    for (const char* kind : {"device", "fifo", "folder", "sparse"})
        EXPECT_EQ(raised[kind], 365) << kind;
    EXPECT_EQ(std::vector<uint16_t>(GraphicsGammaRampG, GraphicsGammaRampG + 256), before);
}

TEST_F(Moncal, DevicesAndPortsFromTheConfiguration) {
    ASSERT_EQ(MoncalConfig("MoncalDevice X-Rite DTP92, /dev/ttyS1"), 1);
    EXPECT_EQ(MoncalDevice, MONCAL_DTP92);
    EXPECT_STREQ(MoncalDevicePort[MONCAL_DTP92], "/dev/ttyS1");
    ASSERT_EQ(MoncalConfig("MoncalDevice barco calibrator, ttys2"), 1);
    EXPECT_EQ(MoncalDevice, MONCAL_BARCO);
    EXPECT_EQ(MoncalAvailableDevice, 2);
    EXPECT_STREQ(MoncalDevicePort[MONCAL_BARCO], "/dev/ttyS2");
    EXPECT_STREQ(MoncalDeviceText, "Barco Calibrator");
    // Any character device by its path (a pseudo-terminal, an adapter); nothing else.
    ASSERT_EQ(MoncalConfig("MoncalDevice X-Rite DTP92, /dev/null"), 1);
    EXPECT_STREQ(MoncalDevicePort[MONCAL_DTP92], "/dev/null");
    testsupport::WriteFile(dir / "plain", "");
    const std::string plain = "MoncalDevice X-Rite DTP92, " + (dir / "plain").string();
    EXPECT_EQ(Raised([&] { MoncalConfig(plain.c_str()); }), 806);
    EXPECT_EQ(Raised([] { MoncalConfig("MoncalDevice Spectro, /dev/ttyS0"); }), 807);

    ASSERT_EQ(MoncalConfig("Gamma 2.2"), 1);
    EXPECT_STREQ(MoncalGammaText, "2.2");
    EXPECT_FLOAT_EQ(MoncalGroups[MONCAL_GAMMA].channel[1].value, 2.2f);
    ASSERT_EQ(MoncalConfig("Moncal /tmp/cal, cal"), 1);
    EXPECT_STREQ(MoncalExtension, "cal");
}

TEST_F(Moncal, CalibrationFilesRoundTripAndRefuseWhatIsMalformed) {
    MoncalDevice = MONCAL_DTP92;
    const float values[3][3] = {{2.21234f, 2.3f, 1.95f}, {99.5f, 100, 101.25f}, {0.5f, -1, 3}};
    for (int g = 0; g < 3; ++g)
        for (int c = 0; c < 3; ++c)
            MoncalGroups[g].channel[c].value = values[g][c];
    MoncalMeasured[MONCAL_W][0] = 0.3127f;
    MoncalFileTemperature = 0;
    const std::string text = MoncalFileText();
    EXPECT_NE(text.find("Device X-Rite DTP92\n"), std::string::npos);
    EXPECT_NE(text.find("\tRed 2.21234\n"), std::string::npos);
    EXPECT_NE(text.find("Temperature unknown\n"), std::string::npos);
    testsupport::WriteFile(dir / "a.monitor", text);

    std::memcpy(MoncalGroups, MoncalDefaults, sizeof MoncalGroups);
    MoncalMeasured[MONCAL_W][0] = 0;
    MoncalFileTemperature = 5000;
    char device[80] = "";
    FILE* f = std::fopen((dir / "a.monitor").c_str(), "r");
    ASSERT_EQ(MoncalReadWords(f, device), 1);
    std::fclose(f);
    EXPECT_STREQ(device, "X-Rite");
    for (int g = 0; g < 3; ++g)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(MoncalGroups[g].channel[c].value, values[g][c], 5e-6) << g << c;
    EXPECT_FLOAT_EQ(MoncalMeasured[MONCAL_W][0], 0.3127f);
    EXPECT_EQ(MoncalFileTemperature, 0); // "unknown"

    // A gain group without Blue: refused, the red and green gains already read stay.
    testsupport::WriteFile(dir / "b.monitor", "Gain\n\tRed 90\n\tGreen 91\nOffset\n\tRed 0\n");
    f = std::fopen((dir / "b.monitor").c_str(), "r");
    EXPECT_EQ(MoncalReadWords(f, device), 0);
    std::fclose(f);
    EXPECT_EQ(MoncalGroups[MONCAL_GAIN].channel[1].value, 91);

    // At start-up, a file made with another device stops the program; the right one loads.
    MoncalDevice = MONCAL_BARCO;
    EXPECT_EQ(Raised([] { MoncalLoadStartupFile("a"); }), 805);
    MoncalDevice = MONCAL_DTP92;
    EXPECT_EQ(Raised([] { MoncalLoadStartupFile("a"); }), 0);
    EXPECT_NEAR(GraphicsGammaRampR[128], 186, 1); // the file's red gamma, 2.21234
}

} // namespace
