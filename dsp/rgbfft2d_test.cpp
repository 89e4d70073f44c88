// The 2-D transforms, the half-swap and the spectral matching: round trips at square and
// oblong sizes and with a step, the direct double sum, the match of two impulses (its plain and
// edge-weighted parts), the self-mirrored frequencies, and the sum that stands for the inverse
// at offset zero.
#include "dsp/rgbfft2d.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dsp/dsptest.h"
#include "dsp/rgbfft.h"

#ifdef ZINTH_HAVE_FFTW
#include <fftw3.h>
#endif

using dsptest::cd;

namespace {

// Both transforms are unscaled, so a round trip multiplies by W*H, and the error bound grows by
// that same factor. The cases include wide and tall shapes, so that a mix-up of row and column
// strides cannot hide behind a square.
TEST(Fft2d, InverseOfForwardIsWHTimesTheInput) {
    struct {
        unsigned w, h;
        int step;
    } cases[] = {{8, 8, 1}, {16, 8, 1}, {8, 16, 1}, {64, 32, 1}, {16, 8, 2}, {128, 64, 1}};
    for (auto c : cases) {
        // With step 2 the buffer holds the gaps too: 16 x 8 gives 256 elements, of which the 128
        // at even indices are transformed.
        const std::size_t n = (std::size_t)c.w * c.h * c.step;
        // The 16 x 8 and 8 x 16 cases at step 1 both ask for Random(128, 24), so they run the same
        // numbers in two shapes.
        const auto x = dsptest::Random(n, c.w + c.h);
        auto v = x;
        rgbfft2d(v.data(), c.step, c.w, c.h);
        rgbifft2d(v.data(), c.step, c.w, c.h);
        const float wh = (float)(c.w * c.h);
        double worst = 0;
        for (std::size_t i = 0; i < n; i++)
            for (int ch = 0; ch < 3; ch++) {
                const cd got = dsptest::ChanD(v[i], ch), in = dsptest::ChanD(x[i], ch);
                // Gap samples must compare exactly equal, since no arithmetic may touch them; the
                // transformed ones are allowed rounding error.
                if (i % c.step)
                    ASSERT_EQ(got, in) << "a sample between the step's samples changed";
                else
                    worst = std::max(worst, std::abs(got - in * (double)wh));
            }
        EXPECT_LT(worst, 1e-5 * wh) << c.w << "x" << c.h << " step " << c.step;
    }
}

TEST(Fft2d, ForwardIsTheDirectSumWithThePositiveExponentInNaturalOrder) {
    // Unequal sides make a transposed result fail.
    const unsigned W = 16, H = 8;
    const auto x = dsptest::Random(W * H, 5);
    auto v = x;
    rgbfft2d(v.data(), 1, W, H);
    double worst = 0;
    for (unsigned ky = 0; ky < H; ky++)
        for (unsigned kx = 0; kx < W; kx++)
            for (int c = 0; c < 3; c++) {
                cd s = 0;
                for (unsigned y = 0; y < H; y++)
                    for (unsigned xx = 0; xx < W; xx++)
                        s += dsptest::ChanD(x[y * W + xx], c) *
                             std::polar(1.0, 2 * std::numbers::pi *
                                                 ((double)(kx * xx) / W + (double)(ky * y) / H));
                // The output is read at ky * W + kx with no reordering, so a row or column left in
                // bit-reversed order would show here.
                worst = std::max(worst, std::abs(dsptest::ChanD(v[ky * W + kx], c) - s));
            }
    EXPECT_LT(worst, 2e-5);
}

TEST(FftShift, HalfSwapMovesOneChannelAndUndoesItself) {
    const int W = 8, H = 4;
    auto v = dsptest::Random(W * H, 9);
    const auto x = v;
    // Starting at the green member and stepping 3 complex_t units lands on the green of successive
    // samples, which leaves red and blue out of the walk.
    fftshift2d(&v[0].g, 3, W, H);
    for (int y = 0; y < H; y++)
        for (int xx = 0; xx < W; xx++) {
            // A sample moves by half of both sides, with wrap: (0, 0) goes to (4, 2), and (5, 3)
            // goes to (1, 1), which is element 9.
            const auto& to = v[((y + H / 2) % H) * W + (xx + W / 2) % W];
            const auto& from = x[y * W + xx];
            ASSERT_EQ(std::memcmp(&to.g, &from.g, sizeof(complex_t)), 0);
            const auto& same = v[y * W + xx];
            ASSERT_EQ(std::memcmp(&same.r, &from.r, sizeof(complex_t)), 0) << "red moved";
            ASSERT_EQ(std::memcmp(&same.b, &from.b, sizeof(complex_t)), 0) << "blue moved";
        }
    // Both sides are even, so two half-swaps shift by a whole side, which is no shift. The bits
    // must come back exactly because samples are swapped, not computed.
    fftshift2d(&v[0].g, 3, W, H);
    EXPECT_EQ(std::memcmp(v.data(), x.data(), v.size() * sizeof(rgbcomplex_t)), 0);
}

// f = impulse at (a, b) in the real parts, g = impulse at (c, d) in the imaginary parts: the
// real part of the result is W*H at ((a + c) mod W, (b + d) mod H), the imaginary part there
// W*H ((W^2 + 2)/12 + (H^2 + 2)/12), and a channel whose f is doubled doubles alone.
TEST(SpectralMatch, ImpulsePairGivesTheirConvolutionAndItsEdgeWeight) {
    const unsigned W = 16, H = 8;
    // The offsets are chosen to wrap on both axes: (3 + 15) mod 16 = 2 and (2 + 7) mod 8 = 1, so
    // the peak belongs at (2, 1).
    const int a = 3, b = 2, c = 15, d = 7;
    std::vector<rgbcomplex_t> v(W * H, rgbcomplex_t{});
    v[b * W + a].r.re = 1.0f;
    v[b * W + a].g.re = 2.0f; // f of green doubled
    v[b * W + a].b.re = 1.0f;
    v[d * W + c].r.im += 1.0f;
    v[d * W + c].g.im += 1.0f;
    v[d * W + c].b.im += 1.0f;
    rgbfft2d(v.data(), 1, W, H);
    rgbfftmatch2d(v.data(), W, H);
    rgbifft2d(v.data(), 1, W, H);
    const unsigned px = (a + c) % W, py = (b + d) % H;
    // At the peak the phases cancel and the inverse adds up the weights themselves. The squared
    // signed frequencies sum to 64 + 2 * 140 = 344 along W and 16 + 2 * 14 = 44 along H, so the
    // total is 8 * 344 + 16 * 44 = 3456.
    const double wh = W * H, weight = wh * ((W * W + 2) / 12.0 + (H * H + 2) / 12.0);
    EXPECT_DOUBLE_EQ(weight, 3456.0);
    for (unsigned y = 0; y < H; y++)
        for (unsigned x = 0; x < W; x++) {
            const bool at = x == px && y == py;
            const rgbcomplex_t& e = v[y * W + x];
            EXPECT_NEAR(e.r.re, at ? wh : 0.0, 1e-3) << x << "," << y;
            EXPECT_NEAR(e.g.re, at ? 2 * wh : 0.0, 2e-3);
            EXPECT_NEAR(e.b.re, at ? wh : 0.0, 1e-3);
            // The imaginary part is checked at the peak alone: the edge weight spreads it along
            // the peak's row and column, so zero would be the wrong expectation there.
            if (at) {
                EXPECT_NEAR(e.r.im, weight, 2e-3);
                EXPECT_NEAR(e.g.im, 2 * weight, 4e-3);
            }
        }
}

TEST(SpectralMatch, SelfMirroredFrequenciesAndTheSumAtOffsetZero) {
    const unsigned W = 16, H = 8;
    const auto x = dsptest::Random(W * H, 11);
    auto z = x;
    rgbfft2d(z.data(), 1, W, H);
    // The match works in place, so z keeps the plain spectrum from which the expected values are
    // formed.
    auto m = z;
    rgbfftmatch2d(m.data(), W, H);
    // (0, 0): Re Z Im Z with imaginary part 0; (W/2, 0): Re Z Im Z (1 + i W^2/4).
    const float p0 = z[0].b.re * z[0].b.im;
    EXPECT_EQ(m[0].b.re, p0);
    // The weight is 0 here; a negative product would give -0.0, which still compares equal to 0.
    EXPECT_EQ(m[0].b.im, 0.0f);
    const float p1 = z[W / 2].r.re * z[W / 2].r.im;
    EXPECT_EQ(m[W / 2].r.re, p1);
    // Column W/2 = 8 counts as frequency +8, so the weight is 64. Scaling by a power of two is
    // exact, hence the exact comparison.
    EXPECT_EQ(m[W / 2].r.im, p1 * (W * W / 4.0f));
    // A pair (k, -k) comes out conjugate-symmetric in P and w P.
    const complex_t k = m[1 * W + 3].g, mk = m[(H - 1) * W + (W - 3)].g;
    // The pair is (3, 1) and its mirror (13, 7), elements 19 and 125. With P = pr + i pi the match
    // stores (pr - w pi, pi + w pr) and (pr + w pi, w pr - pi), so half the sum of the real parts
    // gives pr and half the difference of the imaginary parts gives pi.
    const float w = 3 * 3 + 1 * 1;
    const float pr = (k.re + mk.re) / 2, pi = (k.im - mk.im) / 2;
    EXPECT_NEAR(k.re - mk.re, -2 * w * pi, 1e-5 * std::abs(w * pi) + 1e-3);
    EXPECT_NEAR(k.im + mk.im, 2 * w * pr, 1e-5 * std::abs(w * pr) + 1e-3);
    // sumcv over the match equals the inverse at (0, 0).
    auto inv = m;
    rgbifft2d(inv.data(), 1, W, H);
    for (int c = 0; c < 3; c++) {
        // At offset zero the exponentials of the inverse are all 1, leaving a plain sum over the
        // spectrum. Step 3 keeps to one channel for 128 samples.
        const complex_t s = sumcv(&dsptest::Chan(m[0], c), 3, W * H);
        const complex_t at0 = dsptest::Chan(inv[0], c);
        EXPECT_NEAR(s.re, at0.re, 1e-4 * std::abs(at0.re) + 1e-3);
        EXPECT_NEAR(s.im, at0.im, 1e-4 * std::abs(at0.im) + 1e-3);
    }
}

// The plain part of the match is the circular convolution of the two real images.
TEST(SpectralMatch, RealPartIsTheCircularConvolution) {
    const unsigned W = 8, H = 16;
    const auto f = dsptest::Random(W * H, 21), g = dsptest::Random(W * H, 22);
    std::vector<rgbcomplex_t> v(W * H);
    // The match assumes two real images, so just the real parts of f and g are packed, f as real
    // and g as imaginary part.
    for (unsigned i = 0; i < W * H; i++)
        for (int c = 0; c < 3; c++)
            dsptest::Chan(v[i], c) = {dsptest::Chan(const_cast<rgbcomplex_t&>(f[i]), c).re,
                                      dsptest::Chan(const_cast<rgbcomplex_t&>(g[i]), c).re};
    rgbfft2d(v.data(), 1, W, H);
    rgbfftmatch2d(v.data(), W, H);
    rgbifft2d(v.data(), 1, W, H);
    double worst = 0, largest = 0;
    for (unsigned y = 0; y < H; y++)
        for (unsigned x = 0; x < W; x++)
            for (int c = 0; c < 3; c++) {
                double s = 0;
                // Adding the side before subtracting keeps the unsigned index from going below
                // zero: x = 1, u = 3 reads column (1 + 8 - 3) mod 8 = 6.
                for (unsigned vy = 0; vy < H; vy++)
                    for (unsigned u = 0; u < W; u++)
                        s += dsptest::ChanD(f[vy * W + u], c).real() *
                             dsptest::ChanD(g[((y + H - vy) % H) * W + (x + W - u) % W], c).real();
                worst =
                    std::max(worst, std::abs(dsptest::ChanD(v[y * W + x], c).real() - W * H * s));
                largest = std::max(largest, std::abs(W * H * s));
            }
    EXPECT_LT(worst, 1e-5 * largest);
}

#ifdef ZINTH_HAVE_FFTW
TEST(Fft2dAccuracy, WithinOneMillionthOfFftw) {
    for (auto [W, H] : {std::pair{32u, 32u}, {256u, 128u}, {1024u, 512u}}) {
        const auto x = dsptest::Random((std::size_t)W * H, W ^ H);
        std::vector<cd> in(3 * x.size()), ref(3 * x.size());
        for (std::size_t i = 0; i < x.size(); i++)
            for (int c = 0; c < 3; c++)
                in[3 * i + c] = dsptest::ChanD(x[i], c);
        // FFTW takes the slowest-varying dimension first, so the height precedes the width for
        // row-major data.
        const int dims[2] = {(int)H, (int)W};
        // Three transforms run over interleaved channels: stride 3 within a channel, distance 1
        // between them. FFTW_BACKWARD is FFTW's positive exponent, the sign of the forward
        // transform here. The input is filled before planning, which FFTW_ESTIMATE permits because
        // it leaves the arrays untouched.
        fftw_plan p = fftw_plan_many_dft(2, dims, 3, reinterpret_cast<fftw_complex*>(in.data()),
                                         nullptr, 3, 1, reinterpret_cast<fftw_complex*>(ref.data()),
                                         nullptr, 3, 1, FFTW_BACKWARD, FFTW_ESTIMATE);
        fftw_execute(p);
        fftw_destroy_plan(p);
        auto v = x;
        rgbfft2d(v.data(), 1, W, H);
        EXPECT_LE(dsptest::RelRms(v, ref), 1e-6) << W << "x" << H;
    }
}
#else
TEST(Fft2dAccuracy, WithinOneMillionthOfFftw) {
    // The test keeps its name without FFTW, so it is reported as skipped instead of vanishing from
    // the list.
    GTEST_SKIP() << "FFTW not found at configuration (install libfftw3-dev)";
}
#endif

TEST(Fft2dDeathTest, RefusesSizesOutsideTheLimits) {
#ifndef NDEBUG
    std::vector<rgbcomplex_t> v(64 * 64);
    // 24 is a multiple of 8 but not a power of two.
    EXPECT_DEATH(rgbfft2d(v.data(), 1, 24, 8), "refused");
    // 4 is a power of two but below the shortest length, 8.
    EXPECT_DEATH(rgbifft2d(v.data(), 1, 8, 4), "refused");
    // The match needs no power of two, so the width 6 is acceptable; the height 3 is what gets
    // refused, being odd and below 4.
    EXPECT_DEATH(rgbfftmatch2d(v.data(), 6, 3), "refused");
    EXPECT_DEATH(rgbfftmatch2d(v.data(), 2, 8), "refused");
    // A side of 1 has no two halves to swap.
    EXPECT_DEATH(fftshift2d(&v[0].r, 3, 1, 8), "refused");
#else
    GTEST_SKIP() << "refusals stop the program only in builds with assertions";
#endif
}

} // namespace
