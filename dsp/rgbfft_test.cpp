// The 1-D complex RGB transforms: conventions (sign, order, scaling), the 8-point kernels, the
// bit reversal, strides, the vector helpers, accuracy against the direct transform and against
// FFTW, and the refusal of lengths outside the limits.
#include "dsp/rgbfft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dsp/dsptest.h"

#ifdef ZINTH_HAVE_FFTW
#include <fftw3.h>
#endif

using dsptest::cd;

namespace {

// Our forward transform put into natural order, one channel as complex doubles.
std::vector<cd> Channel(const std::vector<rgbcomplex_t>& v, int c) {
    std::vector<cd> x(v.size());
    for (std::size_t i = 0; i < v.size(); i++)
        x[i] = dsptest::ChanD(v[i], c);
    return x;
}

std::vector<cd> Interleave3(const std::vector<cd> (&ch)[3]) {
    std::vector<cd> out(3 * ch[0].size());
    for (std::size_t i = 0; i < ch[0].size(); i++)
        for (int c = 0; c < 3; c++)
            out[3 * i + c] = ch[c][i];
    return out;
}

TEST(TrigTable, HoldsSinesOfTwoPiOverPowersOfTwo) {
    EXPECT_EQ(triglut[0], 0.0f);
    EXPECT_EQ(triglut[1], 0.0f);
    EXPECT_EQ(triglut[2], 1.0f);
    for (int k = 3; k < 32; k++)
        EXPECT_EQ(triglut[k], (float)std::sin(2.0 * std::numbers::pi / std::ldexp(1.0, k))) << k;
}

TEST(BitHelpers, FlsAndFlip) {
    struct {
        unsigned x;
        int fls;
    } flsCases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {1024, 10}, {0x80000000u, 31}, {~0u, 31}};
    for (auto c : flsCases)
        EXPECT_EQ(fls(c.x), c.fls) << c.x;
    struct {
        unsigned i;
        int b;
        unsigned r;
    } flipCases[] = {{1, 3, 4}, {6, 3, 3}, {0, 5, 0}, {1, 1, 1}, {5, 4, 10}, {1, 31, 1u << 30}};
    for (auto c : flipCases)
        EXPECT_EQ(flip(c.i, c.b), c.r) << c.i << "," << c.b;
}

TEST(BitReversal, MatchesTheIndexReversalAndIsItsOwnInverse) {
    for (unsigned N = 2; N <= 65536; N *= 2) {
        const int bits = fls(N);
        std::vector<rgbcomplex_t> v(N);
        for (unsigned i = 0; i < N; i++)
            v[i] = {{(float)i, 0}, {0, (float)i}, {-(float)i, 1}};
        const auto orig = v;
        rgbbr(v.data(), 1, N);
        for (unsigned i = 0; i < N; i++) {
            unsigned r = 0;
            for (int b = 0; b < bits; b++)
                r |= ((i >> b) & 1u) << (bits - 1 - b);
            ASSERT_EQ(v[i].r.re, (float)r) << "N " << N << " index " << i;
            ASSERT_EQ(v[i].g.im, (float)r);
        }
        rgbbr(v.data(), 1, N);
        ASSERT_EQ(std::memcmp(v.data(), orig.data(), N * sizeof(rgbcomplex_t)), 0) << N;
    }
}

TEST(Fft, ImpulseAtZeroBecomesAllOnesInItsChannelOnly) {
    for (unsigned N : {8u, 16u, 256u}) {
        std::vector<rgbcomplex_t> v(N, rgbcomplex_t{});
        v[0].g.re = 1.0f;
        rgbfft(v.data(), 1, N);
        for (const auto& e : v) {
            ASSERT_EQ(e.g.re, 1.0f);
            ASSERT_EQ(e.g.im, 0.0f);
            ASSERT_EQ(e.r.re, 0.0f);
            ASSERT_EQ(e.b.im, 0.0f);
        }
    }
}

// x[n] = e^(-2 pi i 3n/N) lands at frequency 3 only with the positive exponent.
TEST(Fft, ForwardUsesThePositiveExponent) {
    for (unsigned N : {8u, 32u, 1024u}) {
        std::vector<rgbcomplex_t> v(N);
        for (unsigned n = 0; n < N; n++) {
            const double a = -2.0 * std::numbers::pi * 3.0 * n / N;
            const complex_t z{(float)std::cos(a), (float)std::sin(a)};
            v[n] = {z, z, z};
        }
        rgbfft(v.data(), 1, N);
        rgbbr(v.data(), 1, N);
        for (unsigned k = 0; k < N; k++)
            for (int c = 0; c < 3; c++) {
                const cd want = k == 3 ? cd(N, 0) : cd(0, 0);
                ASSERT_LT(std::abs(dsptest::ChanD(v[k], c) - want), 1e-4 * N) << N << " " << k;
            }
    }
}

TEST(Fft, EightPointsIsTheUnrolledKernelInBitReversedPositions) {
    auto v = dsptest::Random(8, 1);
    auto w = v;
    rgbfft(v.data(), 1, 8);
    rgbfft8(w.data(), 1);
    EXPECT_EQ(std::memcmp(v.data(), w.data(), sizeof(rgbcomplex_t) * 8), 0);
    const int at[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const auto x = dsptest::Random(8, 1);
    for (int c = 0; c < 3; c++) {
        const auto X = dsptest::Dft(Channel(x, c), +1);
        for (int p = 0; p < 8; p++)
            EXPECT_LT(std::abs(dsptest::ChanD(v[p], c) - X[at[p]]), 2e-6) << p;
    }
    // The inverse kernel reads those positions and returns 8 x the input.
    rgbifft8(v.data(), 1);
    for (int i = 0; i < 8; i++)
        for (int c = 0; c < 3; c++)
            EXPECT_LT(std::abs(dsptest::ChanD(v[i], c) - 8.0 * dsptest::ChanD(x[i], c)), 4e-6);
}

// Forward then inverse, with and without a double reordering between, returns N x the input;
// both match the direct transform.
TEST(Fft, RoundTripsAndMatchesTheDirectTransform) {
    for (unsigned N : {8u, 16u, 32u, 64u, 128u, 512u}) {
        const auto x = dsptest::Random(N, N);
        auto v = x;
        rgbfft(v.data(), 1, N);
        auto natural = v;
        rgbbr(natural.data(), 1, N);
        std::vector<cd> ref[3];
        for (int c = 0; c < 3; c++)
            ref[c] = dsptest::Dft(Channel(x, c), +1);
        EXPECT_LT(dsptest::RelRms(natural, Interleave3(ref)), 1e-6) << N;

        auto twice = v;
        rgbbr(twice.data(), 1, N);
        rgbbr(twice.data(), 1, N);
        for (auto* w : {&v, &twice}) {
            rgbifft(w->data(), 1, N);
            std::vector<cd> scaled[3];
            for (int c = 0; c < 3; c++) {
                scaled[c] = Channel(x, c);
                for (auto& z : scaled[c])
                    z *= N;
            }
            EXPECT_LT(dsptest::RelRms(*w, Interleave3(scaled)), 1e-6) << N;
        }
    }
}

// The strided transform (stage by stage) and the dense one (two stages a pass, wide vectors
// where the processor has them) round alike, at the lengths of both leaf kinds.
TEST(Fft, StrideTransformsEveryThirdSampleAndLeavesTheOthers) {
    for (unsigned N : {32u, 64u, 2048u}) {
        const auto x = dsptest::Random(3 * N, 7);
        auto v = x;
        rgbfft(v.data(), 3, N);
        std::vector<rgbcomplex_t> dense(N);
        for (unsigned i = 0; i < N; i++)
            dense[i] = x[3 * i];
        rgbfft(dense.data(), 1, N);
        for (unsigned i = 0; i < 3 * N; i++) {
            const rgbcomplex_t& want = i % 3 == 0 ? dense[i / 3] : x[i];
            ASSERT_EQ(std::memcmp(&v[i], &want, sizeof want), 0) << N << " " << i;
        }
        rgbifft(v.data(), 3, N);
        for (unsigned i = 0; i < 3 * N; i += 3)
            ASSERT_NEAR(v[i].b.im, N * x[i].b.im, 1e-4 * N / 32) << N;
    }
}

// The natural-order transform is the bit-reversed one reordered, to the bit, at lengths of both
// leaf kinds (odd and even numbers of stages), the shortest, and strided (every other sample
// left alone). Inputs with every bit pattern in play (not small integers) so that a leaf that
// read or wrote one wrong sample could not hide behind an equal value.
TEST(Fft, NaturalOrderEqualsTheReorderedTransformToTheBit) {
    for (unsigned N : {8u, 16u, 32u, 64u, 128u, 1024u, 2048u, 4096u, 32768u})
        for (unsigned stride : {1u, 2u}) {
            const auto x = dsptest::Random(stride * N, N + stride);
            auto want = x, got = x;
            rgbfft(want.data(), stride, N);
            rgbbr(want.data(), stride, N);
            rgbfftnatural(got.data(), stride, N);
            ASSERT_EQ(std::memcmp(got.data(), want.data(), sizeof(rgbcomplex_t) * got.size()), 0)
                << "N " << N << " stride " << stride;
        }
}

TEST(VectorHelpers, ClearScaleAndSum) {
    std::vector<complex_t> v(14, complex_t{1.0f, 2.0f});
    cvclear(v.data(), 2, 7);
    for (int i = 0; i < 14; i++) {
        EXPECT_EQ(v[i].re, i % 2 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(v[i].im, i % 2 ? 2.0f : 0.0f) << i;
    }
    const complex_t one = sumcv(&v[1], 2, 1);
    EXPECT_EQ(one.re, 1.0f);
    EXPECT_EQ(one.im, 2.0f);
    const complex_t all = sumcv(v.data(), 1, 14);
    EXPECT_EQ(all.re, 7.0f);
    EXPECT_EQ(all.im, 14.0f);

    float f[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    vts(f, 2, 0.5f, f, 2, 5); // in place, every other value
    const float want[10] = {0.5f, 2, 1.5f, 4, 2.5f, 6, 3.5f, 8, 4.5f, 10};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(f[i], want[i]) << i;
    float out[3] = {};
    vts(f + 9, -2, 2.0f, out, 1, 3);
    EXPECT_EQ(out[0], 20.0f);
    EXPECT_EQ(out[1], 16.0f);
    EXPECT_EQ(out[2], 12.0f);
}

#ifdef ZINTH_HAVE_FFTW
// Relative RMS error of our forward (natural order) and inverse transforms against FFTW's in
// double precision; FFTW's single-precision plan on the same data is printed beside.
struct Accuracy {
    double forward, inverse, fftwf;
};

Accuracy Measure(unsigned N) {
    const auto x = dsptest::Random(N, 100 + N);
    std::vector<cd> in(3 * N), ref(3 * N);
    for (unsigned i = 0; i < N; i++)
        for (int c = 0; c < 3; c++)
            in[3 * i + c] = dsptest::ChanD(x[i], c);
    int n = (int)N;
    fftw_plan p = fftw_plan_many_dft(1, &n, 3, reinterpret_cast<fftw_complex*>(in.data()), nullptr,
                                     3, 1, reinterpret_cast<fftw_complex*>(ref.data()), nullptr, 3,
                                     1, FFTW_BACKWARD, FFTW_ESTIMATE);
    fftw_execute(p);
    fftw_destroy_plan(p);
    Accuracy a{};
    auto v = x;
    rgbfft(v.data(), 1, N);
    rgbbr(v.data(), 1, N);
    a.forward = dsptest::RelRms(v, ref);

    // Inverse of the exact spectrum against N x the input.
    std::vector<rgbcomplex_t> spectrum(N);
    for (unsigned i = 0; i < N; i++)
        for (int c = 0; c < 3; c++)
            dsptest::Chan(spectrum[i], c) = {(float)ref[3 * i + c].real(),
                                             (float)ref[3 * i + c].imag()};
    rgbbr(spectrum.data(), 1, N);
    rgbifft(spectrum.data(), 1, N);
    std::vector<cd> scaled(in);
    for (auto& z : scaled)
        z *= N;
    a.inverse = dsptest::RelRms(spectrum, scaled);

    auto f = x;
    fftwf_plan pf = fftwf_plan_many_dft(1, &n, 3, reinterpret_cast<fftwf_complex*>(f.data()),
                                        nullptr, 3, 1, reinterpret_cast<fftwf_complex*>(f.data()),
                                        nullptr, 3, 1, FFTW_BACKWARD, FFTW_ESTIMATE);
    fftwf_execute(pf);
    fftwf_destroy_plan(pf);
    a.fftwf = dsptest::RelRms(f, ref);
    return a;
}

// Relative RMS errors of the lengths from..to against the bounds; the figures are printed.
void ExpectAccuracy(unsigned from, unsigned to, double forwardBound, double inverseBound) {
    for (unsigned N = from; N <= to; N *= 2) {
        const Accuracy a = Measure(N);
        std::printf("N %6u  forward %.2e  inverse %.2e  (fftwf %.2e)\n", N, a.forward, a.inverse,
                    a.fftwf);
        EXPECT_LE(a.forward, forwardBound) << N;
        EXPECT_LE(a.inverse, inverseBound) << N;
    }
}

TEST(FftAccuracy, WithinOneMillionthOfFftwUpTo1024) {
    ExpectAccuracy(8, 1024, 1e-6, 1e-6);
}

// Beyond 1024 the single-precision twiddle recurrence shows: the bound measured up to 65536.
TEST(FftAccuracy, MeasuredBoundUpTo65536) {
    ExpectAccuracy(2048, 65536, 4e-6, 1e-6);
}
#else
TEST(FftAccuracy, WithinOneMillionthOfFftwUpTo1024) {
    GTEST_SKIP() << "FFTW not found at configuration (install libfftw3-dev)";
}
#endif

using FftDeathTest = ::testing::Test;

TEST(FftDeathTest, RefusesLengthsOutsideTheLimits) {
#ifndef NDEBUG
    std::vector<rgbcomplex_t> v(64);
    EXPECT_DEATH(rgbfft(v.data(), 1, 12), "refused");
    EXPECT_DEATH(rgbfft(v.data(), 1, 4), "refused");
    EXPECT_DEATH(rgbfftnatural(v.data(), 1, 12), "refused");
    EXPECT_DEATH(rgbifft(v.data(), 1, 0), "refused");
    EXPECT_DEATH(rgbbr(v.data(), 1, 6), "refused");
    EXPECT_DEATH(rgbbr(v.data(), 1, 1), "refused");
#else
    GTEST_SKIP() << "refusals stop the program only in builds with assertions";
#endif
}

} // namespace
