// The auto test's comparison of a later capture with the first: at 8 bits a byte a sample, at
// 12 bits a 16-bit word, so a picture the same but for the noise below an 8-bit level is the
// same, and a change anywhere in the frame (its upper half too) is seen.
#include "video/vtrcaptureint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kPixels = 720 * 576;

// A frame of a ramp of levels (0 to 255 along each row) at the depth: 12-bit words hold the
// level x 16 and low bits from noise.
std::vector<uint8_t> Frame(int bits, int noise = 0) {
    std::vector<uint8_t> f(kPixels * 3 * (bits == 12 ? 2 : 1));
    for (size_t i = 0; i < kPixels * 3; ++i) {
        const int level = int(i / 3 % 720 * 255 / 719);
        if (bits == 8) {
            f[i] = uint8_t(level);
        } else {
            const uint16_t word =
                uint16_t(level * 4095 / 255 * 16 + (i * 7 + 3) % 16 * (noise != 0));
            std::memcpy(f.data() + 2 * i, &word, 2);
        }
    }
    return f;
}

// Every sample of the frame's rows from row on moved by levels 8-bit levels.
void Brighten(std::vector<uint8_t>* f, int bits, size_t fromRow, int levels) {
    for (size_t i = fromRow * 720 * 3; i < kPixels * 3; ++i)
        if (bits == 8) {
            (*f)[i] = uint8_t(std::min(255, (*f)[i] + levels));
        } else {
            uint16_t word;
            std::memcpy(&word, f->data() + 2 * i, 2);
            word = uint16_t(std::min(65535, word + levels * 257));
            std::memcpy(f->data() + 2 * i, &word, 2);
        }
}

TEST(VtrAutoTestCompare, FramesOfTheDepthDifferOnlyWhereThePictureDoes) {
    struct Case {
        int bits;
        size_t fromRow; // the first row changed
        int levels;     // by how many 8-bit levels
        int noise;      // the sample's words with noisy low bits
        bool differ;
    } cases[] = {
        {8, 0, 0, 0, false},
        {8, 0, 5, 0, false},
        {8, 0, 6, 0, true},
        {8, 400, 6, 0, true},
        // At 12 bits away from the limit, which the noise below a level blurs.
        {12, 0, 0, 1, false},
        {12, 0, 4, 1, false},
        {12, 0, 7, 1, true},
        {12, 400, 7, 0, true}, // the frame's upper half alone: its words lie past half its bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bits << " bits, rows " << c.fromRow << " on by " << c.levels);
        const std::vector<uint8_t> reference = Frame(c.bits);
        std::vector<uint8_t> sample = Frame(c.bits, c.noise);
        Brighten(&sample, c.bits, c.fromRow, c.levels);
        EXPECT_EQ(VtrAutoTestFramesDiffer(reference.data(), sample.data(), kPixels, c.bits),
                  c.differ);
    }
}

} // namespace
