// Square roots, powers of two, I0, the Kaiser window and sinc, with the values the filter design
// and the stabilizer rest on, I0 against scipy, and the roots kept out of the C library's way.
#include "dsp/dspmath.h"
#include "dsp/dspsqrt8.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/dsptest.h"

namespace {

TEST(IntegerRoot, FloorOfTheRoot) {
    struct {
        unsigned x, r;
    } cases[] = {{0, 0},
                 {1, 1},
                 {2, 1},
                 {3, 1},
                 {4, 2},
                 {99, 9},
                 {100, 10},
                 {65535, 255},
                 {65536, 256},
                 {4294836225u, 65535},
                 {4294967295u, 65535}};
    for (auto c : cases)
        EXPECT_EQ(dsp::sqrtl(c.x), c.r) << c.x;
    for (unsigned x = 0; x < 200000; x += 7) {
        const unsigned r = dsp::sqrtl(x);
        ASSERT_TRUE((unsigned long)r * r <= x && (unsigned long)(r + 1) * (r + 1) > x) << x;
    }
}

TEST(FastRoot, ExactAtPowersOfFourAndNeverAboveTheRoot) {
    struct {
        float x, r;
    } cases[] = {{0.0f, 0.0f},       {1.0f, 1.0f},  {4.0f, 2.0f},  {9.0f, 3.0f},
                 {2.0f, 1.4140625f}, {1e4f, 99.5f}, {0.25f, 0.5f}, {1048576.0f, 1024.0f}};
    for (auto c : cases)
        EXPECT_EQ(dsp::sqrtf(c.x), c.r) << c.x;
    EXPECT_FALSE(std::signbit(dsp::sqrtf(-0.0f)));
    for (float x = 1e-30f; x < 1e30f; x *= 1.0137f) {
        const double t = std::sqrt((double)x), r = dsp::sqrtf(x);
        ASSERT_LE(r, t) << x;
        ASSERT_GT(r, t * (1 - 0.012)) << x;
    }
    // Outside the positive normal numbers: NaN for negatives and NaN, infinity stays, and a
    // denormal still gets a root within the bound.
    EXPECT_TRUE(std::isnan(dsp::sqrtf(-4.0f)));
    EXPECT_TRUE(std::isnan(dsp::sqrtf(std::nanf(""))));
    EXPECT_EQ(dsp::sqrtf(INFINITY), INFINITY);
    const float tiny = 1e-40f;
    EXPECT_LE(dsp::sqrtf(tiny), std::sqrt(tiny));
    EXPECT_GT(dsp::sqrtf(tiny), std::sqrt(tiny) * 0.988f);
}

// The fast root would answer every sqrtf of the process, the GL driver's included, if it were
// the global symbol; it lives in its own namespace and the library's stays the library's.
__attribute__((target("avx2"))) void Roots8(const float* x, float* r, int* recipe) {
    __m256 ok;
    _mm256_storeu_ps(r, dsp::sqrtf8(_mm256_loadu_ps(x), &ok));
    *recipe = _mm256_movemask_ps(ok);
}

// The eight-wide root gives the scalar root's bits in every lane it vouches for, and vouches
// for exactly the positive normal numbers (the others go back to the scalar root).
TEST(FastRoot, EightWideMatchesTheScalarRoot) {
    if (!dsp::HaveAvx2()) GTEST_SKIP() << "no AVX2 here";
    std::vector<float> xs = {0.0f,   -0.0f,    -1.0f,   std::numeric_limits<float>::min(),
                             1e-40f, INFINITY, NAN,     std::numeric_limits<float>::max(),
                             1.0f,   2.0f,     3.99f,   4.0f,
                             0.25f,  1e-30f,   7.5e37f, 123456.789f};
    // Every table entry, under odd and even exponents, at both ends of its fraction range.
    for (int e = -126; e <= 127; e += 37)
        for (uint32_t m = 0; m < (1u << 23); m += 0x1FFFF) {
            const uint32_t bits = uint32_t(e + 127) << 23 | m;
            float x;
            std::memcpy(&x, &bits, sizeof x);
            xs.push_back(x);
        }
    while (xs.size() % 8)
        xs.push_back(1.0f);
    for (size_t i = 0; i < xs.size(); i += 8) {
        float r[8];
        int recipe;
        Roots8(&xs[i], r, &recipe);
        for (int k = 0; k < 8; k++) {
            const float x = xs[i + size_t(k)];
            const bool normal = std::isnormal(x) && x > 0;
            EXPECT_EQ((recipe >> k & 1) != 0, normal) << x;
            if (normal) {
                EXPECT_EQ(r[k], dsp::sqrtf(x)) << x;
            }
        }
    }
}

TEST(FastRoot, LeavesTheLibraryRootsAlone) {
    volatile float two = 2.0f;
    EXPECT_EQ(::sqrtf(two), 1.41421354f);
    for (const char* name : {"sqrtf", "sqrtl"}) {
        void* sym = dlsym(RTLD_DEFAULT, name);
        ASSERT_NE(sym, nullptr) << name;
        Dl_info info{};
        ASSERT_NE(dladdr(sym, &info), 0);
        EXPECT_NE(std::string(info.dli_fname).find("libm"), std::string::npos)
            << name << " resolves to " << info.dli_fname;
    }
}

TEST(PowersOfTwo, FloorAndCeiling) {
    struct {
        unsigned x, lo, hi;
    } cases[] = {{0, 0, 0},
                 {1, 1, 1},
                 {2, 2, 2},
                 {3, 2, 4},
                 {5, 4, 8},
                 {100, 64, 128},
                 {1024, 1024, 1024},
                 {1025, 1024, 2048},
                 {0x80000000u, 0x80000000u, 0x80000000u},
                 {0x80000001u, 0x80000000u, 0}};
    for (auto c : cases) {
        EXPECT_EQ(floor2(c.x), c.lo) << c.x;
        EXPECT_EQ(ceil2(c.x), c.hi) << c.x;
    }
}

TEST(Window, KaiserAndSinc) {
    struct {
        float x, beta, w;
    } cases[] = {{0.0f, 4.0f, 1.0f},        {0.0f, 9.5f, 1.0f},       {0.5f, 4.0f, 0.0884805f},
                 {-0.5f, 4.0f, 0.0884805f}, {-0.3f, 4.0f, 0.508516f}, {0.51f, 4.0f, 0.0f},
                 {0.3f, 0.0f, 1.0f},        {-0.5f, 0.0f, 1.0f}};
    for (auto c : cases)
        EXPECT_NEAR(kaiser(c.x, c.beta), c.w, 1e-6) << c.x << " " << c.beta;
    EXPECT_EQ(sinc(0.0f), 1.0f);
    EXPECT_NEAR(sinc((float)std::numbers::pi), -2.78e-8, 0.01e-8);
    EXPECT_NE(sinc((float)std::numbers::pi), 0.0f);
    EXPECT_NEAR(sinc(1.0f), 0.84147098f, 1e-7);
    EXPECT_EQ(sinc(-1.0f), sinc(1.0f));
}

TEST(Bessel, I0FromBothFormulas) {
    EXPECT_EQ(I0(0.0f), 1.0f);
    EXPECT_NEAR(I0(3.75f), 9.118946f, 2e-6);
    for (float x : {0.5f, 3.7f, 3.8f, 12.0f})
        EXPECT_EQ(I0(-x), I0(x));
}

// Against scipy.special.i0 over 0 .. 30, both formulas: relative error within 2e-7.
TEST(Bessel, I0AgreesWithScipy) {
    std::vector<double> ref;
    std::string why;
    // The reference at the very float the kernel gets (i / 10 in single precision).
    const std::string script =
        "import numpy as np, scipy.special as s\n"
        "for i in range(0, 301): print(repr(float(s.i0(float(np.float32(i) / np.float32(10))))))\n";
    if (!dsptest::ScipyNumbers(script, &ref, &why)) GTEST_SKIP() << why;
    ASSERT_EQ(ref.size(), 301u);
    double worst = 0;
    for (int i = 0; i <= 300; i++) {
        const double rel = std::abs(I0(i / 10.0f) / ref[i] - 1.0);
        EXPECT_LT(rel, 2e-7) << i / 10.0;
        worst = std::max(worst, rel);
    }
    std::printf("I0 worst relative error against scipy on 0..30: %.2e\n", worst);
}

} // namespace
