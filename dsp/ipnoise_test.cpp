// Noise generators and the low-pass design: the sequences and line seeds the grain pages'
// looks rest on, the statistics, strides, and the designed kernels against their golden taps and
// against scipy's kaiser_beta and firwin.
#include "dsp/ipnoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

#include "dsp/dsptest.h"

namespace {

TEST(Noise, GoldenSequencesFromSeedZero) {
    unsigned char u[8], g[8];
    ipUniformNoise(u, 1, 8, 0);
    ipGaussianNoise(g, 1, 8, 0);
    const unsigned char wantU[8] = {60, 71, 209, 170, 98, 159, 87, 163};
    const unsigned char wantG[8] = {128, 127, 167, 129, 131, 109, 119, 60};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(u[i], wantU[i]) << i;
        EXPECT_EQ(g[i], wantG[i]) << i;
    }
    unsigned short g16[4];
    ipGaussianNoise(g16, 2, 4, 0);
    const unsigned short want16[4] = {32801, 32598, 42989, 33102};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(g16[i], want16[i]) << i;
}

TEST(Noise, LineSeedsFollowParkMiller) {
    struct {
        unsigned in, out;
    } cases[] = {
        {1, 16807}, {16807, 282475249}, {2147483646u, 2147466840u}, {0, 0}, {127773, 2147480811u}};
    for (auto c : cases)
        EXPECT_EQ(ipNoiseLineSeed(c.in), c.out) << c.in;
    // Seeds above 2^31 - 1 go through the same steps and stay in range.
    for (unsigned s : {0x80000000u, 0xFFFFFFFFu})
        EXPECT_LT(ipNoiseLineSeed(s), 2147483647u) << s;
}

// Each line of a rectangle starts from its own seed: line r equals the one-line form with the
// r-th successor, whatever the line length, through negative steps and byte-odd word steps.
TEST(Noise, RectangleLinesStartFromTheirOwnSeeds) {
    const int n = 13, lines = 5;
    // 8-bit Gaussian, every third byte (one channel of RGB), lines walked upwards.
    std::vector<unsigned char> img(3 * n * lines, 0xEE);
    unsigned char* last = img.data() + 3 * n * (lines - 1);
    ipGaussianNoise(last + 1, 3, n, -3 * n, lines, 1234);
    unsigned seed = 1234;
    for (int r = 0; r < lines; r++, seed = ipNoiseLineSeed(seed)) {
        unsigned char line[n + 7];
        ipGaussianNoise(line, 1, n + 7, seed); // a longer line starts the same
        for (int i = 0; i < n; i++) {
            const unsigned char* px = last - 3 * n * r + 3 * i;
            ASSERT_EQ(px[1], line[i]) << r << "," << i;
            ASSERT_EQ(px[0], 0xEE);
            ASSERT_EQ(px[2], 0xEE);
        }
    }
    // 16-bit words at an odd byte step apart, the last sample first.
    std::vector<unsigned char> raw(5 * n + 8, 0);
    ipGaussianNoise(reinterpret_cast<unsigned short*>(raw.data() + 5 * (n - 1)), -5, n, 0, 1, 77);
    unsigned short ref[n];
    ipGaussianNoise(ref, 2, n, 77);
    for (int i = 0; i < n; i++) {
        unsigned short w;
        std::memcpy(&w, raw.data() + 5 * (n - 1 - i), 2);
        ASSERT_EQ(w, ref[i]) << i;
    }
    // Seed 0 stays 0: every line alike.
    unsigned char z[2][6];
    ipUniformNoise(&z[0][0], 1, 6, 6, 2, 0);
    EXPECT_EQ(std::memcmp(z[0], z[1], 6), 0);
}

TEST(Noise, GaussianMomentsAtBothDepths) {
    const int n = 200000;
    std::vector<unsigned char> b(n);
    std::vector<unsigned short> w(n);
    ipGaussianNoise(b.data(), 1, n, 99);
    ipGaussianNoise(w.data(), 2, n, 99);
    auto moments = [](const auto& v) {
        double s = 0, s2 = 0;
        for (auto x : v) {
            s += x;
            s2 += (double)x * x;
        }
        const double m = s / v.size();
        return std::pair{m, std::sqrt(s2 / v.size() - m * m)};
    };
    auto [m8, d8] = moments(b);
    auto [m16, d16] = moments(w);
    EXPECT_NEAR(m8, 127.5, 0.5);
    EXPECT_NEAR(d8, 37.0, 0.5);
    EXPECT_NEAR(m16, 32767.5, 100);
    EXPECT_NEAR(d16, 9459, 60);
}

TEST(LowPass, GoldenKernels) {
    float taps[17];
    // A transition band of 0.2 over 17 taps: A = 56.774.
    EXPECT_NEAR(ipKaiserBeta(14.36 * 17 * 0.2 + 7.95), 5.2978, 1e-4);
    double gain = ipLowPassFilter(0.3, 0.5, taps, 1, 17);
    const float want[9] = {0.8f, 0.180235f, -0.13014f,  0.071375f, -0.024838f,
                           0.0f, 0.00649f,  -0.004203f, 0.001064f};
    for (int d = 0; d <= 8; d++) {
        EXPECT_NEAR(taps[8 + d], want[d], 6e-7) << d;
        EXPECT_EQ(taps[8 - d], taps[8 + d]) << d;
    }
    EXPECT_NEAR(gain, 0.999964, 1e-6);

    gain = ipLowPassFilter(0.5, 0.5, taps, 1, 17); // beta 0, w 1: a unit impulse
    EXPECT_FLOAT_EQ(taps[8], 1.0f);
    for (int j = 0; j < 17; j++)
        EXPECT_NEAR(taps[j], j == 8 ? 1.0f : 0.0f, 1e-6) << j;
    EXPECT_NEAR(gain, 1.0, 1e-6);

    ipLowPassFilter(0.0, 0.5, taps, 1, 17); // half-band
    EXPECT_FLOAT_EQ(taps[8], 0.5f);
    EXPECT_NEAR(taps[9], 0.287778f, 1e-6);
    for (int d = 2; d <= 8; d += 2)
        EXPECT_NEAR(taps[8 + d], 0.0f, 1e-6) << d;

    gain = ipLowPassFilter(0.45, 0.5, taps, 1, 17); // e = 0.85: plain truncated sinc
    EXPECT_NEAR(gain, 0.96356, 1e-5);
}

TEST(LowPass, StrideAndEvenCountStayInTheirSlots) {
    float a[40];
    std::fill(std::begin(a), std::end(a), 7.0f);
    float ref[17];
    ipLowPassFilter(0.2, 0.5, ref, 1, 17);
    ipLowPassFilter(0.2, 0.5, a, 2, 17);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(a[i], i % 2 == 0 && i < 34 ? ref[i / 2] : 7.0f) << i;
    // An even count writes one tap more than the count; the outermost pair is 0.
    float e[18];
    std::fill(std::begin(e), std::end(e), 7.0f);
    const double gain = ipLowPassFilter(0.2, 0.5, e, 1, 16);
    EXPECT_EQ(e[0], 0.0f);
    EXPECT_EQ(e[16], 0.0f);
    EXPECT_EQ(e[17], 7.0f);
    EXPECT_NEAR(gain, std::accumulate(e, e + 17, 0.0), 1e-6);
}

TEST(LowPass, AgreesWithScipyKaiserBetaAndFirwin) {
    const double bands[][2] = {{0.3, 0.5}, {0.0, 0.5}, {0.45, 0.5}, {0.2, 0.5}, {0.1, 0.35}};
    const int count = 17;
    std::string script = "import numpy as np\nfrom scipy.signal import kaiser_beta, firwin\n";
    for (auto& b : bands) {
        const double e = count * (b[1] - b[0]);
        const double att = e <= 0.9222 ? 21.0 : 14.36 * e + 7.95;
        char line[300];
        std::snprintf(line, sizeof line,
                      "b = kaiser_beta(%.17g)\nprint(repr(b))\n"
                      "for t in firwin(%d, %.17g, window=('kaiser', float(np.float32(b))), "
                      "scale=False): print(repr(float(t)))\n",
                      att, count, b[0] + b[1]);
        script += line;
    }
    std::vector<double> ref;
    std::string why;
    if (!dsptest::ScipyNumbers(script, &ref, &why)) GTEST_SKIP() << why;
    ASSERT_EQ(ref.size(), std::size(bands) * (1 + count));
    for (std::size_t k = 0; k < std::size(bands); k++) {
        const double* r = &ref[k * (1 + count)];
        const double e = count * (bands[k][1] - bands[k][0]);
        EXPECT_NEAR(ipKaiserBeta(e <= 0.9222 ? 21.0 : 14.36 * e + 7.95), r[0], 1e-6) << k;
        float taps[count];
        ipLowPassFilter(bands[k][0], bands[k][1], taps, 1, count);
        for (int j = 0; j < count; j++)
            EXPECT_NEAR(taps[j], r[1 + j], 1e-6) << "band " << k << " tap " << j;
    }
}

TEST(NoiseDeathTest, RefusesCountsBelowOne) {
#ifndef NDEBUG
    unsigned char b[4];
    float t[4];
    EXPECT_DEATH(ipUniformNoise(b, 1, 0, 1), "refused");
    EXPECT_DEATH(ipGaussianNoise(b, 1, 4, 1, 0, 1), "refused");
    EXPECT_DEATH(ipLowPassFilter(0.2, 0.5, t, 1, 1), "refused");
#else
    GTEST_SKIP() << "refusals stop the program only in builds with assertions";
#endif
}

} // namespace
