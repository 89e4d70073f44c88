// The three <-> four channel layout kernels: the pixels they do are whole turns, each moved
// exactly, the fourth byte kept or written 0 as asked, nothing written past the pixels done.
#include "ip/iplayout.h"

#include <gtest/gtest.h>

#include "ip/iptest.h"

namespace {

TEST(Layout, ThreeToFourKeepsOrClearsTheFourthByteAndFourToThreeDropsIt) {
    for (long pixels : {1L, 15L, 16L, 17L, 33L, 48L, 1000L}) {
        SCOPED_TRACE(pixels);
        std::vector<uint8_t> three(3 * pixels);
        FillRandom(three, unsigned(pixels));
        for (bool keep : {true, false}) {
            std::vector<uint8_t> four(4 * pixels + 16, 0x77);
            const long done = IpThreeToFourVector(three.data(), four.data(), 1, pixels, keep);
            EXPECT_EQ(done % 16, 0);
            EXPECT_LE(done, pixels);
            for (long i = 0; i < done; i++) {
                EXPECT_EQ(0, std::memcmp(&four[4 * i], &three[3 * i], 3)) << i;
                EXPECT_EQ(four[4 * i + 3], keep ? 0x77 : 0) << i;
            }
            for (size_t b = 4 * size_t(done); b < four.size(); b++)
                ASSERT_EQ(four[b], 0x77) << b;
            std::vector<uint8_t> back(3 * pixels + 16, 0x55);
            const long undone = IpFourToThreeVector(four.data(), back.data(), 1, pixels);
            EXPECT_EQ(undone, done);
            EXPECT_EQ(0, std::memcmp(back.data(), three.data(), 3 * size_t(done)));
            for (size_t b = 3 * size_t(done); b < back.size(); b++)
                ASSERT_EQ(back[b], 0x55) << b;
        }
    }
}

} // namespace
