// The jitter tables: grid order, their bounds, one initialisation, and the values against the
// C library's random(3) driven from python.
#include "composite/frand.h"
#include "composite/subpixel.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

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

} // namespace
