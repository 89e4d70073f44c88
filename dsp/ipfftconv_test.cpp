// The line-pair FFT convolution: unit gain and identity kernels at every pixel type, where the
// first output is centred, short lines, a line paired with itself, clamping and the 12-bit
// store, the level that passes at unit gain, and the mirrored line against direct convolution.
#include "dsp/ipfftconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/ipnoise.h"
#include "dsp/rgbfft.h"

namespace {

// The spectrum of a kernel (the same in all channels unless per-channel gains are given),
// scaled to output levels with gain `gain`.
std::vector<rgbcomplex_t> Spectrum(const std::vector<float>& h, unsigned N, float full,
                                   const float gain[3] = nullptr) {
    double sum = 0;
    for (float t : h)
        sum += t;
    std::vector<rgbcomplex_t> s(N, rgbcomplex_t{});
    for (std::size_t k = 0; k < h.size(); k++) {
        const double v = h[k] * full / (N * sum);
        s[k].r.re = (float)(v * (gain ? gain[0] : 1));
        s[k].g.re = (float)(v * (gain ? gain[1] : 1));
        s[k].b.re = (float)(v * (gain ? gain[2] : 1));
    }
    rgbfft(s.data(), 1, N);
    return s;
}

std::vector<float> Grain17() {
    float t[17];
    ipLowPassFilter(0.25, 0.5, t, 1, 17);
    return std::vector<float>(t, t + 17);
}

template <class P>
void Filter(const std::vector<P>& a, const std::vector<P>& b, std::vector<P>& da,
            std::vector<P>& db, const std::vector<rgbcomplex_t>& spectrum, unsigned K, unsigned N,
            float level = 0, rgbcomplex_t* work = nullptr) {
    const int s = sizeof(P);
    const unsigned L = (unsigned)a.size();
    ipFFTConv2(a.data(), &a[1], &a[L - 2], b.data(), &b[1], &b[L - 2], s, s, -s, level,
               spectrum.data(), K, work, N, da.data(), db.data(), s, L);
}

TEST(FftConv, UnitGainKeepsAConstantLineAndTheCentreTapKeepsAnyLine) {
    const unsigned N = 32;
    const auto grain = Spectrum(Grain17(), N, 255);
    std::vector<IpRGB8_s> a(50, IpRGB8_s{100, 100, 100}), b(50, IpRGB8_s{7, 250, 0}), da(50),
        db(50);
    Filter(a, b, da, db, grain, 17, N);
    for (int i = 0; i < 50; i++) {
        ASSERT_EQ(da[i].r, 100) << i;
        ASSERT_EQ(da[i].b, 100) << i;
        ASSERT_EQ(db[i].r, 7) << i;
        ASSERT_EQ(db[i].g, 250) << i;
        ASSERT_EQ(db[i].b, 0) << i;
    }
    std::vector<float> centre(17, 0.0f);
    centre[8] = 1.0f;
    std::mt19937 gen(4);
    std::vector<IpRGBA16_s> x(70), y(70), dx(70, IpRGBA16_s{0, 0, 0, 1234}), dy(70);
    for (int i = 0; i < 70; i++) {
        x[i] = {(uint16_t)gen(), (uint16_t)gen(), (uint16_t)gen(), 0};
        y[i] = {(uint16_t)gen(), (uint16_t)gen(), (uint16_t)gen(), 0};
    }
    Filter(x, y, dx, dy, Spectrum(centre, N, 65535), 17, N);
    for (int i = 0; i < 70; i++) {
        ASSERT_EQ(dx[i].r, x[i].r) << i;
        ASSERT_EQ(dx[i].b, x[i].b) << i;
        ASSERT_EQ(dy[i].g, y[i].g) << i;
        ASSERT_EQ(dx[i].a, 1234) << "alpha written at " << i;
    }
}

// A single tap two past the centre delays the line by two pixels: the first outputs come from
// the left margin walked away from the line (pixel -2, then -1), then the line from pixel 0.
TEST(FftConv, FirstOutputIsCentredOnPixelZero) {
    const unsigned N = 16, K = 9;
    std::vector<float> h(K, 0.0f);
    h[K / 2 + 2] = 1.0f;
    const auto spectrum = Spectrum(h, N, 255);
    std::vector<IpRGB8_s> line(20), margin(4), right(N, IpRGB8_s{0, 0, 0}), out(20);
    for (int i = 0; i < 20; i++)
        line[i] = {(uint8_t)(10 + i), 0, 0};
    margin = {{200, 0, 0}, {201, 0, 0}, {202, 0, 0}, {203, 0, 0}};
    ipFFTConv2(line.data(), margin.data(), right.data(), line.data(), margin.data(), right.data(),
               3, 3, 3, 0.0f, spectrum.data(), K, nullptr, N, out.data(), out.data(), 3, 20);
    EXPECT_EQ(out[0].r, 201);
    EXPECT_EQ(out[1].r, 200);
    for (int i = 2; i < 20; i++)
        EXPECT_EQ(out[i].r, 10 + i - 2) << i;
}

TEST(FftConv, ShortLinePairedWithItselfWritesOnlyItsPixels) {
    const unsigned N = 32;
    const auto spectrum = Spectrum(Grain17(), N, 255);
    std::mt19937 gen(5);
    std::vector<IpRGB8_s> a(5);
    for (auto& p : a)
        p = {(uint8_t)gen(), (uint8_t)gen(), (uint8_t)gen()};
    std::vector<IpRGB8_s> pair(8, IpRGB8_s{1, 2, 3}), alone(8, IpRGB8_s{1, 2, 3}), other(8);
    rgbcomplex_t work[N];
    ipFFTConv2(a.data(), &a[1], &a[3], a.data(), &a[1], &a[3], 3, 3, -3, 0.0f, spectrum.data(), 17,
               work, N, pair.data(), pair.data(), 3, 5);
    std::vector<IpRGB8_s> zero(5, IpRGB8_s{0, 0, 0});
    ipFFTConv2(a.data(), &a[1], &a[3], zero.data(), zero.data(), zero.data(), 3, 3, -3, 0.0f,
               spectrum.data(), 17, nullptr, N, alone.data(), other.data(), 3, 5);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(pair[i].r, alone[i].r) << i;
        EXPECT_EQ(pair[i].g, alone[i].g) << i;
        EXPECT_EQ(pair[i].b, alone[i].b) << i;
    }
    EXPECT_EQ(pair[5].r, 1) << "written past the line";
    EXPECT_EQ(pair[7].b, 3);
}

// Per-channel gains 2, -1 and 1: above full scale clamps, negatives give 0; the 12-bit store
// repeats the value's top four bits.
TEST(FftConv, ClampsAndStoresTwelveBitWords) {
    const unsigned N = 16, K = 5;
    std::vector<float> centre(K, 0.0f);
    centre[K / 2] = 1.0f;
    const float gains[3] = {2, -1, 1};
    std::vector<IpRGB8_s> a(10, IpRGB8_s{200, 100, 77}), da(10), db(10);
    Filter(a, a, da, db, Spectrum(centre, N, 255, gains), K, N);
    for (const auto& p : da) {
        EXPECT_EQ(p.r, 255);
        EXPECT_EQ(p.g, 0);
        EXPECT_EQ(p.b, 77);
    }
    std::vector<IpRGB12_s> w(10, IpRGB12_s{32768, 65535, 0}), dw(10), dv(10);
    Filter(w, w, dw, dv, Spectrum(centre, N, 65535), K, N);
    for (const auto& p : dw) {
        EXPECT_EQ(p.r, 32776);
        EXPECT_EQ(p.g, 65535);
        EXPECT_EQ(p.b, 0);
    }
    std::vector<IpRGB16_s> x(10, IpRGB16_s{40000, 65535, 1}), dx(10), dy(10);
    Filter(x, x, dx, dy, Spectrum(centre, N, 65535, gains), K, N);
    for (const auto& p : dx) {
        EXPECT_EQ(p.r, 65535);
        EXPECT_EQ(p.g, 0);
        EXPECT_EQ(p.b, 1);
    }
}

// With kernel gain 1/2, the constant level/N passes at gain 1 and the rest at 1/2.
TEST(FftConv, LevelPassesAtUnitGain) {
    const unsigned N = 32;
    const float half[3] = {0.5f, 0.5f, 0.5f};
    const auto spectrum = Spectrum(Grain17(), N, 255, half);
    const float level = 100.0f / 255.0f * N;
    std::vector<IpRGB8_s> a(40, IpRGB8_s{100, 200, 0}), da(40), db(40);
    Filter(a, a, da, db, spectrum, 17, N, level);
    for (const auto& p : da) {
        EXPECT_EQ(p.r, 100);
        EXPECT_EQ(p.g, 150);
        EXPECT_EQ(p.b, 50);
    }
}

// Mirrored margins give the convolution of the line reflected about its end pixels, within half
// a level at 8 bits (and the result does not depend on who provides the work vector).
TEST(FftConv, MirroredLinesMatchDirectConvolutionWithinHalfALevel) {
    const unsigned N = 32, K = 17;
    const auto h = Grain17();
    double sum = 0;
    for (float t : h)
        sum += t;
    const auto spectrum = Spectrum(h, N, 255);
    std::mt19937 gen(6);
    for (unsigned L : {9u, 16u, 100u}) {
        std::vector<IpRGB8_s> a(L), b(L), da(L), db(L), ea(L), eb(L);
        for (unsigned i = 0; i < L; i++) {
            a[i] = {(uint8_t)gen(), (uint8_t)gen(), (uint8_t)gen()};
            b[i] = {(uint8_t)gen(), (uint8_t)gen(), (uint8_t)gen()};
        }
        Filter(a, b, da, db, spectrum, K, N);
        std::vector<rgbcomplex_t> work(N);
        Filter(a, b, ea, eb, spectrum, K, N, 0.0f, work.data());
        for (int line = 0; line < 2; line++) {
            const auto& x = line ? b : a;
            const auto& got = line ? db : da;
            const auto& again = line ? eb : ea;
            for (int i = 0; i < (int)L; i++) {
                double s[3] = {};
                for (int k = 0; k < (int)K; k++) {
                    int j = i + (int)K / 2 - k;
                    j = j < 0 ? -j : j >= (int)L ? 2 * ((int)L - 1) - j : j;
                    s[0] += h[k] * x[j].r;
                    s[1] += h[k] * x[j].g;
                    s[2] += h[k] * x[j].b;
                }
                const uint8_t out[3] = {got[i].r, got[i].g, got[i].b};
                for (int c = 0; c < 3; c++) {
                    const double want = std::clamp(s[c] / sum, 0.0, 255.0);
                    ASSERT_LE(std::abs(out[c] - want), 0.5 + 1e-3)
                        << "L " << L << " line " << line << " pixel " << i << " channel " << c;
                }
                ASSERT_EQ(again[i].g, got[i].g);
            }
        }
    }
}

TEST(FftConvDeathTest, RefusesSizesOutsideTheLimits) {
#ifndef NDEBUG
    std::vector<rgbcomplex_t> spectrum(64);
    std::vector<IpRGB8_s> a(64), d(64);
    auto call = [&](unsigned K, unsigned N, unsigned L) {
        ipFFTConv2(a.data(), a.data(), a.data(), a.data(), a.data(), a.data(), 3, 3, 3, 0.0f,
                   spectrum.data(), K, nullptr, N, d.data(), d.data(), 3, L);
    };
    EXPECT_DEATH(call(17, 24, 10), "refused");
    EXPECT_DEATH(call(16, 32, 10), "refused");
    EXPECT_DEATH(call(33, 32, 10), "refused");
    EXPECT_DEATH(call(17, 32, 0), "refused");
#else
    GTEST_SKIP() << "refusals stop the program only in builds with assertions";
#endif
}

} // namespace
