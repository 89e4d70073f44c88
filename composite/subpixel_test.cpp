// The jitter tables: grid order, their bounds, one initialisation, and the values against the
// C library's random(3) driven from python.
#include "composite/frand.h"
#include "composite/subpixel.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(SubPixelJitter, TablesAreJitteredCellCentresInGridOrderAndFilledOnce) {
    SubPixelInit();
    EXPECT_EQ(SubPixelJitter[0][0].x, 0.0f);
    EXPECT_EQ(SubPixelJitter[0][0].y, 0.0f);
    for (int n = 2; n <= 4; ++n) {
        const SubPixelOffset* t = SubPixelJitter[n - 1];
        const float bound = 1.0f / float(2 * n * n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const SubPixelOffset s = t[j * n + i];
                EXPECT_GT(s.x, -0.5f);
                EXPECT_LT(s.x, 0.5f);
                EXPECT_GT(s.y, -0.5f);
                EXPECT_LT(s.y, 0.5f);
                // Within its cell's jitter of the cell centre: columns left to right, rows from
                // the top down.
                EXPECT_LE(std::abs(s.x - float(2 * i - n + 1) / float(2 * n)), bound)
                    << n << " " << i << " " << j;
                EXPECT_LE(std::abs(s.y - float(n - 1 - 2 * j) / float(2 * n)), bound)
                    << n << " " << i << " " << j;
            }
    }
    SubPixelOffset before[16];
    std::memcpy(before, SubPixelJitter3, sizeof before);
    SubPixelInit();
    EXPECT_EQ(std::memcmp(before, SubPixelJitter3, sizeof before), 0);
}

TEST(SubPixelJitter, ValuesEqualTheFormulaOverTheCLibraryGenerator) {
    SubPixelInit();
    const std::string script = (testsupport::SourceDir() / "composite/tests/jitter.py").string();
    std::string out;
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/python3", script}, &out), 0) << out;
    std::istringstream lines(out);
    for (int n = 1; n <= 4; ++n)
        for (int k = 0; k < n * n; ++k) {
            uint32_t x = 0, y = 0;
            ASSERT_TRUE(lines >> x >> y) << "level " << n << " sample " << k;
            EXPECT_EQ(Bits(SubPixelJitter[n - 1][k].x), x) << "level " << n << " sample " << k;
            EXPECT_EQ(Bits(SubPixelJitter[n - 1][k].y), y) << "level " << n << " sample " << k;
        }
}

TEST(Frand, RepeatsAfterTheSameSeedAndStaysBelowOne) {
    srandom(272);
    float first[64];
    for (float& f : first)
        f = frand();
    srandom(272);
    for (float f : first) {
        EXPECT_EQ(frand(), f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
    for (int i = 0; i < 100000; ++i)
        ASSERT_LT(frand(), 1.0f);
}

// The counted tables: table 1 is no jitter at all, every table stays inside 0.4 pixel with its
// mean at 0 and no two samples alike (a repeated sample would weigh one spot twice), and the
// layout is frozen so that renders keep their exact values from one build to the next.
TEST(SubPixelJitter, CountedTablesAreCentredDistinctAndFrozen) {
    SubPixelInit();
    EXPECT_EQ(SampleArray[0], nullptr);
    ASSERT_NE(SampleArray[1], nullptr);
    EXPECT_EQ(SampleArray[1][0].x, 0.0f);
    EXPECT_EQ(SampleArray[1][0].y, 0.0f);
    for (int n = 1; n <= SubPixelMaxSamples; ++n) {
        const SubPixelOffset* t = SampleArray[n];
        ASSERT_NE(t, nullptr) << n;
        double mx = 0, my = 0;
        for (int k = 0; k < n; ++k) {
            EXPECT_LE(std::fabs(t[k].x), 0.4f) << n << " " << k;
            EXPECT_LE(std::fabs(t[k].y), 0.4f) << n << " " << k;
            mx += t[k].x;
            my += t[k].y;
            for (int j = 0; j < k; ++j)
                EXPECT_FALSE(t[j].x == t[k].x && t[j].y == t[k].y) << n << ": " << j << ", " << k;
        }
        EXPECT_NEAR(mx / n, 0.0, 1e-6) << n;
        EXPECT_NEAR(my / n, 0.0, 1e-6) << n;
    }
    const std::vector<std::vector<SubPixelOffset>> frozen = {
        {{-0.190000f, 0.145147f}, {0.190000f, -0.145147f}},
        {{-0.253333f, 0.036961f}, {0.000000f, -0.253333f}, {0.253333f, 0.216372f}},
        {{-0.304000f, -0.027412f},
         {-0.152000f, -0.317706f},
         {0.000000f, 0.152000f},
         {0.152000f, -0.138294f},
         {0.304000f, 0.331412f}},
    };
    for (const auto& table : frozen) {
        const int n = int(table.size());
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(SampleArray[n][k].x, table[size_t(k)].x, 2e-6) << n << " " << k;
            EXPECT_NEAR(SampleArray[n][k].y, table[size_t(k)].y, 2e-6) << n << " " << k;
        }
    }
}

} // namespace
