// The lookup-table convolution: golden lines of small kernels at the three depths, the grain
// node's 17-tap smoothing against a float FIR with mirrored edges (also in place), which margin
// samples the widest form reads, the shortest lines, and the refusal of shorter ones.
#include "dsp/ipfastconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/ipnoise.h"

namespace {

// One-table 8-bit filtering of a line with mirrored margins.
std::vector<uint8_t> Filter1(const std::vector<float>& half, std::vector<uint8_t> line,
                             int* offsetOut = nullptr) {
    std::vector<int> t(256);
    const int offset = ipConvLut8(half.data(), (int)half.size(), t.data());
    if (offsetOut) *offsetOut = offset;
    std::vector<uint8_t> out(line.size());
    ipFastConv8(line.data(), &line[1], &line[line.size() - 2], 1, 1, -1, t.data(), offset,
                out.data(), 1, (int)line.size());
    return out;
}

TEST(FastConv, GoldenLinesOfOneTable) {
    struct Case {
        std::vector<float> half;
        int offset;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {{0.5f, 0.25f}, 0, {100, 100, 100, 100, 100}, {100, 100, 100, 100, 100}},
        {{0.5f, 0.25f}, 0, {0, 0, 255, 0, 0}, {0, 64, 128, 64, 0}},
        {{0.5f, 0.25f}, 0, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
        {{0.5f, 0.25f}, 0, {0, 0, 2, 0, 0}, {0, 1, 1, 1, 0}},
        {{0.6f, 0.3f, -0.1f}, 205, {100, 100, 100, 100, 100}, {100, 100, 100, 100, 100}},
        {{0.6f, 0.3f, -0.1f}, 205, {0, 0, 0, 255, 0, 0, 0}, {0, 0, 76, 153, 76, 0, 0}},
        {{0.6f, 0.3f, -0.1f}, 205, {255, 255, 255, 255}, {255, 255, 255, 255}},
        // Values past the three taps of one table are ignored; one value is the centre alone.
        {{0.5f, 0.25f, 0.0f, 0.9f}, 0, {0, 0, 255, 0, 0}, {0, 64, 128, 64, 0}},
        {{1.0f}, 0, {9, 200, 0, 255, 31}, {9, 200, 0, 255, 31}},
    };
    for (const Case& c : cases) {
        int offset = -1;
        const auto out = Filter1(c.half, c.in, &offset);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(out, c.out) << "kernel of " << c.half.size() << " values, centre " << c.half[0];
    }
}

// The 12- and 16-bit forms keep the rounding bias (+8, +128) and step in quarters of an 8-bit
// level; full scale clamps.
TEST(FastConv, DeepSamplesKeepTheBiasAndClamp) {
    const float half[2] = {0.5f, 0.25f};
    std::vector<int> t12(4096), t16(65536);
    const int o12 = ipConvLut12(half, 2, t12.data());
    const int o16 = ipConvLut16(half, 2, t16.data());
    struct {
        bool deep;
        uint16_t in, out;
    } cases[] = {{false, 2048, 2056},  {false, 0, 8},  {false, 4095, 4095},
                 {true, 32768, 32896}, {true, 0, 128}, {true, 65535, 65535}};
    for (auto c : cases) {
        std::vector<uint16_t> line(6, c.in), out(6);
        const uint16_t m[2] = {c.in, c.in};
        if (c.deep)
            ipFastConv16(line.data(), m, m, 2, 2, 2, t16.data(), o16, out.data(), 2, 6);
        else
            ipFastConv12(line.data(), m, m, 2, 2, 2, t12.data(), o12, out.data(), 2, 6);
        for (uint16_t v : out)
            EXPECT_EQ(v, c.out) << c.in;
    }
    std::mt19937 gen(3);
    std::vector<uint16_t> a(50), b(50), oa(50), ob(50);
    for (int i = 0; i < 50; i++) {
        a[i] = gen() % 4096;
        b[i] = gen() % 65536;
    }
    ipFastConv12(a.data(), &a[1], &a[48], 2, 2, -2, t12.data(), o12, oa.data(), 2, 50);
    ipFastConv16(b.data(), &b[1], &b[48], 2, 2, -2, t16.data(), o16, ob.data(), 2, 50);
    for (int i = 0; i < 50; i++) {
        EXPECT_TRUE(oa[i] % 4 == 0 || oa[i] == 4095) << oa[i];
        EXPECT_TRUE(ob[i] % 64 == 0 || ob[i] == 65535) << ob[i];
    }
    // Words above 4095 in a 12-bit line never index past the 4096-entry table: the output stays
    // a 12-bit value.
    std::vector<uint16_t> wide(9, 0xFFFF), ow(9);
    ipFastConv12(wide.data(), &wide[1], &wide[7], 2, 2, -2, t12.data(), o12, ow.data(), 2, 9);
    for (uint16_t v : ow)
        EXPECT_LE(v, 4095);
}

// The grain node's kernels: a 17-tap design rounded to 1/1024 and scaled to sum 1.
std::vector<float> GrainHalfKernel(double percent) {
    float taps[17];
    ipLowPassFilter(0.5 * (1 - percent / 100), 0.5, taps, 1, 17);
    double sum = 0;
    for (float& t : taps) {
        t = std::round(t * 1024.0f) / 1024.0f;
        sum += t;
    }
    std::vector<float> half;
    for (int d = 0; d <= 8; d++)
        half.push_back((float)(taps[8 + d] / sum));
    return half;
}

// The float FIR of the line reflected about its end samples, rounded.
std::vector<int> MirroredFir(const std::vector<float>& half, const std::vector<uint8_t>& x) {
    const int n = (int)x.size(), r = (int)half.size() - 1;
    std::vector<int> y(n);
    for (int i = 0; i < n; i++) {
        double s = 0;
        for (int d = -r; d <= r; d++) {
            int j = i + d;
            j = j < 0 ? -j : j >= n ? 2 * (n - 1) - j : j;
            s += half[std::abs(d)] * x[j];
        }
        y[i] = (int)std::lround(std::clamp(s, 0.0, 255.0));
    }
    return y;
}

TEST(FastConv, MirroredLineMatchesTheFloatFirWithinOneLevel) {
    std::mt19937 gen(8);
    for (int tables = 1; tables <= 3; tables++) {
        for (double percent : {0.0, 30.0, 60.0, 100.0}) {
            std::vector<float> half = GrainHalfKernel(percent);
            half.resize(3 * tables); // the taps this form reaches
            double sum = half[0];
            for (std::size_t d = 1; d < half.size(); d++)
                sum += 2 * half[d];
            for (float& h : half)
                h = (float)(h / sum);
            std::vector<int> t0(256), t1(256), t2(256);
            const int offset =
                tables == 1 ? ipConvLut8(half.data(), (int)half.size(), t0.data())
                : tables == 2
                    ? ipConvLut8(half.data(), (int)half.size(), t0.data(), t1.data())
                    : ipConvLut8(half.data(), (int)half.size(), t0.data(), t1.data(), t2.data());
            for (int n : {6 * tables - 3, 40}) {
                // One channel of an RGB line (step 3), filtered in place.
                std::vector<uint8_t> x(n), rgb(3 * n);
                for (int i = 0; i < n; i++)
                    rgb[3 * i] = x[i] = (uint8_t)(gen() % 256);
                const auto want = MirroredFir(half, x);
                uint8_t* s = rgb.data();
                uint8_t* last = s + 3 * (n - 1);
                if (tables == 1)
                    ipFastConv8(s, s + 3, last - 3, 3, 3, -3, t0.data(), offset, s, 3, n);
                else if (tables == 2)
                    ipFastConv8(s, s + 3, last - 3, 3, 3, -3, t0.data(), t1.data(), offset, s, 3,
                                n);
                else
                    ipFastConv8(s, s + 3, last - 3, 3, 3, -3, t0.data(), t1.data(), t2.data(),
                                offset, s, 3, n);
                for (int i = 0; i < n; i++)
                    ASSERT_LE(std::abs(rgb[3 * i] - want[i]), 1)
                        << tables << " tables, " << percent << "%, n " << n << ", sample " << i;
            }
        }
    }
}

// Taps 7 and 8 only: the first output sees left margin samples 7 and 8, the second sample 7
// through tap 8; the margins hold exactly eight samples (a ninth read would run past them).
TEST(FastConv, WidestFormReadsEightMarginSamples) {
    const float half[9] = {0, 0, 0, 0, 0, 0, 0, 0.25f, 0.5f};
    std::vector<int> t0(256), t1(256), t2(256);
    const int offset = ipConvLut8(half, 9, t0.data(), t1.data(), t2.data());
    std::vector<uint8_t> line(15, 0), out(15, 99);
    std::vector<uint8_t> left = {0, 0, 0, 0, 0, 0, 100, 200}, right(8, 0);
    ipFastConv8(line.data(), left.data(), right.data(), 1, 1, 1, t0.data(), t1.data(), t2.data(),
                offset, out.data(), 1, 15);
    EXPECT_EQ(out[0], 125);
    EXPECT_EQ(out[1], 50);
    for (int i = 2; i < 15; i++)
        EXPECT_EQ(out[i], 0) << i;
    // The same margins walked backwards from their far end.
    std::vector<uint8_t> back(left.rbegin(), left.rend());
    ipFastConv8(line.data(), &back[7], right.data(), 1, -1, 1, t0.data(), t1.data(), t2.data(),
                offset, out.data(), 1, 15);
    EXPECT_EQ(out[0], 125);
    EXPECT_EQ(out[1], 50);
}

TEST(FastConvDeathTest, RefusesLinesBelowTheShortest) {
#ifndef NDEBUG
    std::vector<int> t(256);
    const float half[1] = {1.0f};
    const int o = ipConvLut8(half, 1, t.data());
    uint8_t line[16] = {}, out[16];
    EXPECT_DEATH(ipFastConv8(line, line, line, 1, 1, 1, t.data(), o, out, 1, 2), "refused");
    EXPECT_DEATH(ipFastConv8(line, line, line, 1, 1, 1, t.data(), t.data(), o, out, 1, 8),
                 "refused");
    EXPECT_DEATH(
        ipFastConv8(line, line, line, 1, 1, 1, t.data(), t.data(), t.data(), o, out, 1, 14),
        "refused");
#else
    GTEST_SKIP() << "refusals stop the program only in builds with assertions";
#endif
}

} // namespace
