// The two grain setup files: round trips, the smallest file, rescaling of radii and curve keys,
// clamped values, version and value failures, and words that are not keywords.
#include <gtest/gtest.h>

#include "channel/channel.h"
#include "edit/syspage.h"
#include "grain/degrain.h"
#include "grain/graintest.h"
#include "grain/regrain.h"

namespace {

template <class Node>
int Load(Node& n, const std::string& text, bool scale = false) {
    GrainTempFile file(text);
    SystemScaleSetups = scale;
    FILE* f = fopen(file.path.c_str(), "r");
    const int ok = n.loadASCII(f);
    fclose(f);
    return ok;
}

template <class Node>
std::string Save(Node& n) {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    n.saveASCII(f);
    fclose(f);
    std::string s(text, size);
    free(text);
    return s;
}

TEST(ReGrainSetup, RoundTripSmallestFileAndClampedStock) {
    GrainProgram program(8, 2048, 1556);
    ReGrainNode n;
    n.filmStock.value = 3;
    n.fStop.value = -2;
    n.greenGain.value = 1.25f;
    n.blueRadiusY.value = 42;
    ChSetValue(n.redCurve, 3.5f);
    ChKey(n.redCurve, 51, 1);
    const std::string text = Save(n);
    EXPECT_EQ(text.rfind("ReGrainFileVersion 1.0\nCreationDate ", 0), 0u);
    EXPECT_NE(text.find("\n\n\nFrameWidth 2048\nFrameHeight 1556\nFilmStock 3\nFStop -2\n"),
              std::string::npos);
    EXPECT_NE(text.find("GreenGain 1.25\n"), std::string::npos);
    ReGrainNode m;
    ASSERT_EQ(Load(m, text), 1);
    EXPECT_EQ(m.filmStock.value, 3);
    EXPECT_EQ(m.fStop.value, -2.0f);
    EXPECT_EQ(m.greenGain.value, 1.25f);
    EXPECT_EQ(m.blueRadiusY.value, 42.0f);
    EXPECT_EQ(ChGetInterpolatedValue(m.redCurve, 51), 3.5f);
    EXPECT_EQ(Save(m).substr(text.find("FrameWidth")), text.substr(text.find("FrameWidth")));
    // Only the version, the date and the end: the soft-reset values.
    ASSERT_EQ(Load(m, "ReGrainFileVersion 1.0\nCreationDate Mon Jan  1 00:00:00 2024\n\nEnd\n"), 1);
    EXPECT_EQ(m.filmStock.value, 0);
    EXPECT_EQ(m.blueRadiusY.value, 0.0f);
    EXPECT_EQ(ChGetInterpolatedValue(m.redCurve, 51), 0.0f);
    // A stock beyond the table, an unknown word, a gain beyond its range.
    ASSERT_EQ(Load(m, "ReGrainFileVersion 1.0\nx\nFilmStock 12 Grainy RedGain 40\nEnd\n"), 1);
    EXPECT_EQ(m.filmStock.value, 8);
    EXPECT_EQ(m.redGain.value, 10.0f);
    // Failures: no version, no end, an unreadable value.
    EXPECT_EQ(Load(m, "FilmStock 3\nEnd\n"), 0);
    EXPECT_EQ(Load(m, "ReGrainFileVersion 1.0\nx\nFilmStock 3\n"), 0);
    EXPECT_EQ(Load(m, "ReGrainFileVersion 1.0\nx\nFStop one\nEnd\n"), 0);
}

TEST(ReGrainSetup, RescalingRadiiAndCurveKeys) {
    std::string file;
    {
        GrainProgram at8(8, 2048, 1556);
        ReGrainNode saved;
        saved.redRadiusX.value = 60;
        saved.blueRadiusY.value = 30;
        ChSetValue(saved.redCurve, 1);
        ChKey(saved.redCurve, 51, 1);
        ChSetValue(saved.redCurve, 2);
        ChKey(saved.redCurve, 255, 1);
        file = Save(saved);
    }
    GrainProgram program(12, 1024, 778);
    ReGrainNode n;
    ASSERT_EQ(Load(n, file, false), 1);
    EXPECT_EQ(n.redRadiusX.value, 60.0f) << "no scaling when the switch is off";
    ASSERT_EQ(Load(n, file, true), 1);
    EXPECT_EQ(n.redRadiusX.value, 30.0f);
    EXPECT_EQ(n.blueRadiusY.value, 15.0f);
    EXPECT_EQ(n.frameWidth, 1024) << "the file's size is for rescaling only";
    EXPECT_EQ(n.bits, 12);
    ASSERT_GE(ChGetSize(n.redCurve), 2);
    EXPECT_NEAR(ChKeyGetFrame(ChGetKeyFromIndex(n.redCurve, 0)), 819, 0.01);
    EXPECT_NEAR(ChKeyGetFrame(ChGetKeyFromIndex(n.redCurve, 1)), 4095, 0.01);
    // A radius of 100 made at 1024 and loaded at 2048 stays at the range's 100; a width of 0
    // scales nothing.
    GrainProgram wide(12, 2048, 1556);
    ASSERT_EQ(Load(n, "ReGrainFileVersion 1.0\nx\nFrameWidth 1024\nGreenRadiusX 100\nEnd\n", true),
              1);
    EXPECT_EQ(n.greenRadiusX.value, 100.0f);
    ASSERT_EQ(Load(n, "ReGrainFileVersion 1.0\nx\nFrameWidth 0\nGreenRadiusX 70\nEnd\n", true), 1);
    EXPECT_EQ(n.greenRadiusX.value, 70.0f);
}

TEST(DeGrainSetup, RoundTripKeywordsFailuresAndScaling) {
    GrainProgram program(8, 720, 576);
    DeGrainNode n;
    n.redGain.value = 12.3456789f;
    n.blueGain.value = 7;
    n.blueRadius.value = 33.5f;
    const std::string text = Save(n);
    EXPECT_EQ(text.rfind("DeGrainFileVersion 1.0\nCreationDate ", 0), 0u);
    EXPECT_NE(text.find("\n\n\nFrameWidth 720\nFrameHeight 576\nRedGain 12.3457\n"),
              std::string::npos);
    DeGrainNode m;
    ASSERT_EQ(Load(m, text, true), 1);
    EXPECT_EQ(m.redGain.value, 12.3457f);
    EXPECT_EQ(m.blueGain.value, 7.0f) << "BlueGain into its own cell";
    EXPECT_EQ(m.blueRadius.value, 33.5f) << "then BlueRadius into its own";
    // Words that are not keywords are skipped; a missing value at the end fails.
    ASSERT_EQ(Load(m, "DeGrainFileVersion 1.0\nx\nnoise GreenGain 4 more words\nEnd\n"), 1);
    EXPECT_EQ(m.greenGain.value, 4.0f);
    EXPECT_EQ(Load(m, "DeGrainFileVersion 1.0\nx\nGreenGain"), 0);
    EXPECT_EQ(Load(m, "DeGrainFileVersion 1.0\nx\nGreenGain x4\nEnd\n"), 0);
    // Version 0.9 fails after the soft reset: the values back at their defaults.
    m.redGain.value = 50;
    EXPECT_EQ(Load(m, "DeGrainFileVersion 0.9\nx\nRedGain 3\nEnd\n"), 0);
    EXPECT_EQ(m.redGain.value, 0.0f);
    // Out of range: clamped.
    ASSERT_EQ(Load(m, "DeGrainFileVersion 1.0\nx\nRedRadius 400\nRedGain -3\nEnd\n"), 1);
    EXPECT_EQ(m.redRadius.value, 100.0f);
    EXPECT_EQ(m.redGain.value, 0.0f);
    // Made at 720, loaded at 1440: radii and their range double, once (a second load does not
    // compound the range); width 0: no rescale.
    GrainProgram wide(8, 1440, 1152);
    const std::string at720 = "DeGrainFileVersion 1.0\nx\nFrameWidth 720\nRedRadius 30\nEnd\n";
    ASSERT_EQ(Load(m, at720, true), 1);
    ASSERT_EQ(Load(m, at720, true), 1);
    EXPECT_EQ(m.redRadius.value, 60.0f);
    EXPECT_EQ(m.redRadius.max, 200.0f);
    ASSERT_EQ(Load(m, "DeGrainFileVersion 1.0\nx\nFrameWidth 0\nRedRadius 30\nEnd\n", true), 1);
    EXPECT_EQ(m.redRadius.value, 30.0f);
    EXPECT_EQ(m.frameWidth, 720) << "the node keeps the size of its buffers";
}

} // namespace
