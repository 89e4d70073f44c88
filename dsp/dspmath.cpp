// Square roots, powers of two, I0, the Kaiser window and sinc. The rounding of each step is
// part of the result the filter design and its golden values rest on: mind which steps are
// single and which double precision before changing an expression.
#include "dsp/dspmath.h"
#include "dsp/dspsqrt8.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Entry i: the top 7 fraction bits of sqrt(s (1 + m/128)), m = i mod 128, s = 1 below 128 and 2
// from 128 on: floor((sqrt(s (1 + m/128)) - 1) 128).
constexpr uint8_t kRootTable[256] = {
    0,   0,   0,   1,   1,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,
    9,   9,   10,  10,  11,  11,  11,  12,  12,  13,  13,  14,  14,  15,  15,  16,  16,  16,  17,
    17,  18,  18,  19,  19,  19,  20,  20,  21,  21,  22,  22,  22,  23,  23,  24,  24,  25,  25,
    25,  26,  26,  27,  27,  27,  28,  28,  29,  29,  29,  30,  30,  31,  31,  32,  32,  32,  33,
    33,  33,  34,  34,  35,  35,  35,  36,  36,  37,  37,  37,  38,  38,  39,  39,  39,  40,  40,
    40,  41,  41,  42,  42,  42,  43,  43,  43,  44,  44,  45,  45,  45,  46,  46,  46,  47,  47,
    48,  48,  48,  49,  49,  49,  50,  50,  50,  51,  51,  51,  52,  52,  53,  53,  54,  55,  55,
    56,  57,  57,  58,  59,  59,  60,  61,  61,  62,  63,  64,  64,  65,  65,  66,  67,  67,  68,
    69,  69,  70,  71,  71,  72,  73,  73,  74,  75,  75,  76,  76,  77,  78,  78,  79,  80,  80,
    81,  81,  82,  83,  83,  84,  84,  85,  86,  86,  87,  87,  88,  89,  89,  90,  90,  91,  91,
    92,  93,  93,  94,  94,  95,  96,  96,  97,  97,  98,  98,  99,  99,  100, 101, 101, 102, 102,
    103, 103, 104, 104, 105, 106, 106, 107, 107, 108, 108, 109, 109, 110, 110, 111, 112, 112, 113,
    113, 114, 114, 115, 115, 116, 116, 117, 117, 118, 118, 119, 119, 120, 120, 121, 121, 122, 122,
    123, 123, 124, 124, 125, 125, 126, 126, 127,
};

} // namespace

namespace dsp {

// The table again, each entry already at its place in a float's fraction (bits 16 to 22), for
// the eight-wide root, which gathers 32-bit words.
extern constexpr std::array<int32_t, 256> kRootFraction = [] {
    std::array<int32_t, 256> t{};
    for (int i = 0; i < 256; i++)
        t[size_t(i)] = int32_t(kRootTable[i]) << 16;
    return t;
}();

bool HaveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

unsigned sqrtl(unsigned x) {
    if (x < 2) return x;
    unsigned r = x >> 1;
    for (;;) {
        const unsigned next = (r + x / r) >> 1;
        if (next >= r) return r;
        r = next;
    }
}

float sqrtf(float x) {
    if (x == 0.0f) return 0.0f;
    // Outside the positive normal numbers the bit recipe means nothing: answer as the library
    // does, so no caller ever gets a root from a meaningless bit pattern.
    if (!(x > 0.0f)) return std::numeric_limits<float>::quiet_NaN();
    if (std::isinf(x)) return x;
    if (x < std::numeric_limits<float>::min()) // denormal: scale by 2^64, root scales by 2^32
        return dsp::sqrtf(x * 0x1p64f) * 0x1p-32f;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int e = (int)(bits >> 23) - 127;
    const unsigned index = ((e & 1) ? 128u : 0u) + ((bits >> 16) & 0x7Fu);
    const uint32_t out = ((uint32_t)((e >> 1) + 127) << 23) | ((uint32_t)kRootTable[index] << 16);
    float r;
    std::memcpy(&r, &out, sizeof r);
    return r;
}

} // namespace dsp

unsigned floor2(unsigned x) {
    if (x == 0) return 0;
    unsigned p = 1;
    while (x > 1) {
        x >>= 1;
        p <<= 1;
    }
    return p;
}

unsigned ceil2(unsigned x) {
    const unsigned p = floor2(x);
    return p == x ? p : 2 * p;
}

float I0(float x) {
    const float a = (float)std::fabs((double)x);
    if (a < 3.75f) {
        const float sq = a * a;
        const double y = sq / 14.0625;
        return (float)(1.0 + y * (3.5156229 +
                                  y * (3.0899424 +
                                       y * (1.2067492 +
                                            y * (0.2659732 + y * (0.0360768 + y * 0.0045813))))));
    }
    const double y = 3.75 / a;
    const double poly =
        0.39894228 +
        y * (0.01328592 +
             y * (0.00225319 +
                  y * (-0.00157565 +
                       y * (0.00916281 +
                            y * (-0.02057706 +
                                 y * (0.02635537 + y * (-0.01647633 + y * 0.00392377)))))));
    return (float)((std::exp((double)a) / std::sqrt((double)a)) * poly);
}

float kaiser(float x, float beta) {
    const float q = x * x;
    if (!(q <= 0.25f)) return 0.0f;
    const float arg = (float)(std::sqrt(1.0 - 4.0 * q) * beta);
    return I0(arg) / I0(beta);
}

float sinc(float x) {
    if (x == 0.0f) return 1.0f;
    return (float)(std::sin((double)x) / x);
}
