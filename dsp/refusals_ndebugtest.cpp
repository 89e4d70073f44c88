// Refused arguments in a build without assertions (this program compiles the kernels with
// NDEBUG): every kernel returns before writing a single value, so a caller's slip leaves its
// buffers as they were instead of corrupting them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsp/ipfastconv.h"
#include "dsp/ipfftconv.h"
#include "dsp/ipnoise.h"
#include "dsp/rgbfft.h"
#include "dsp/rgbfft2d.h"

#ifndef NDEBUG
#error "this program checks the refusals of builds without assertions"
#endif

namespace {

// The multiplier 37 is odd, so any 256 consecutive bytes all differ (11, 48, 85, ...), and a moved
// or cleared block shows up. Filling through bytes serves every element type used here.
template <class T>
std::vector<T> Pattern(std::size_t n) {
    std::vector<T> v(n);
    unsigned char* b = reinterpret_cast<unsigned char*>(v.data());
    for (std::size_t i = 0; i < n * sizeof(T); i++)
        b[i] = (unsigned char)(i * 37 + 11);
    return v;
}

// Comparing bytes rather than values matters for floats: a patterned NaN would differ from itself,
// and 0 would equal -0. The length comes from a, so b must be at least as long.
template <class T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(Refusals, TransformsWriteNothing) {
    // The 4096 elements far exceed the sizes passed below (24 by 8 needs 192), so a stray write
    // would land inside the compared buffer. All calls share v, and one comparison at the end
    // covers them.
    const auto orig = Pattern<rgbcomplex_t>(64 * 64);
    auto v = orig;
    rgbfft(v.data(), 1, 12);
    rgbifft(v.data(), 1, 4);
    rgbfft(v.data(), 1, 0);
    rgbfftnatural(v.data(), 1, 12);
    rgbbr(v.data(), 1, 6);
    rgbfft2d(v.data(), 1, 24, 8);
    rgbifft2d(v.data(), 1, 8, 2);
    rgbfftmatch2d(v.data(), 6, 3);
    fftshift2d(&v[0].r, 3, 1, 8);
    fftshift(&v[0].g, 3, 1);
    EXPECT_TRUE(Same(v, orig));
}

TEST(Refusals, LineKernelsWriteNothing) {
    std::vector<int> t(256);
    const float half[1] = {1.0f};
    const int o = ipConvLut8(half, 1, t.data());
    const auto line = Pattern<uint8_t>(16);
    auto out = Pattern<uint8_t>(16);
    const auto before = out;
    ipFastConv8(line.data(), line.data(), line.data(), 1, 1, 1, t.data(), o, out.data(), 1, 2);
    ipFastConv8(line.data(), line.data(), line.data(), 1, 1, 1, t.data(), t.data(), t.data(), o,
                out.data(), 1, 14);
    EXPECT_TRUE(Same(out, before));

    // The spectrum is all zeros, so a call that did filter would replace the pattern with black
    // pixels.
    std::vector<rgbcomplex_t> spectrum(64);
    const auto px = Pattern<IpRGB8_s>(64);
    auto dst = Pattern<IpRGB8_s>(64);
    const auto dstBefore = dst;
    // Each tuple breaks one rule: N = 24 is no power of two, K = 16 is even, K = 33 exceeds N =
    // 32, and L = 0 is an empty line.
    for (auto [K, N, L] :
         {std::tuple{17u, 24u, 10u}, {16u, 32u, 10u}, {33u, 32u, 10u}, {17u, 32u, 0u}}) {
        ipFFTConv2(px.data(), px.data(), px.data(), px.data(), px.data(), px.data(), 3, 3, 3, 0.0f,
                   spectrum.data(), K, nullptr, N, dst.data(), dst.data(), 3, L);
    }
    EXPECT_TRUE(Same(dst, dstBefore));
}

TEST(Refusals, NoiseAndDesignWriteNothing) {
    auto b = Pattern<unsigned char>(8);
    const auto bb = b;
    ipUniformNoise(b.data(), 1, 0, 5);
    ipGaussianNoise(b.data(), 1, -3, 5);
    ipGaussianNoise(b.data(), 1, 8, 1, 0, 5);
    EXPECT_TRUE(Same(b, bb));
    auto taps = Pattern<float>(4);
    const auto tb = taps;
    // Counts 1 and 0 both halve to 0, so the design loop would still run once and write taps[0];
    // the refusal has to come before it, and it returns a gain of 0.
    EXPECT_EQ(ipLowPassFilter(0.2, 0.5, taps.data(), 1, 1), 0.0);
    EXPECT_EQ(ipLowPassFilter(0.2, 0.5, taps.data(), 1, 0), 0.0);
    EXPECT_TRUE(Same(taps, tb));
}

} // namespace
