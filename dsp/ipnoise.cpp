// The noise generators: integer arithmetic only, one generator step per uniform sample and
// four per Gaussian one.
#include "dsp/ipnoise.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/dspcheck.h"

namespace {

// Unsigned arithmetic wraps modulo 2^32 as part of the recurrence. The lowest bit merely
// alternates, so samples are taken from the high bits: seed 0 steps to 1013904223, whose top byte
// is 60.
inline uint32_t Step(uint32_t& x) {
    x = 1664525u * x + 1013904223u;
    return x;
}

// Dropping two bits from each state keeps every term below 2^30, so the sum peaks at 2^32 - 4 and
// cannot wrap.
inline uint32_t GaussianSum(uint32_t& x) {
    uint32_t sum = Step(x) >> 2;
    sum += Step(x) >> 2;
    sum += Step(x) >> 2;
    sum += Step(x) >> 2;
    return sum;
}

inline void Put(unsigned char* p, uint32_t v) {
    *p = (unsigned char)v;
}
inline void Put(unsigned short* p, uint32_t v) {
    const unsigned short s = (unsigned short)v;
    std::memcpy(p, &s, sizeof s); // byte steps need not keep the words aligned
}

template <class T>
T* At(T* p, std::ptrdiff_t bytes) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(p) + bytes);
}

// The state is a copy, so the caller's seed stays at the line's start value.
void UniformLine(unsigned char* dst, int step, int n, uint32_t x) {
    for (int i = 0; i < n; i++)
        Put(At(dst, (std::ptrdiff_t)i * step), Step(x) >> 24);
}

template <class T>
void GaussianLine(T* dst, int step, int n, uint32_t x) {
    // Both depths keep the top of the same 32-bit sum, so one seed gives matching noise: from seed
    // 0 the first word is 32801 and the first byte 128, which is 32801 >> 8.
    const int shift = sizeof(T) == 1 ? 24 : 16;
    for (int i = 0; i < n; i++)
        Put(At(dst, (std::ptrdiff_t)i * step), GaussianSum(x) >> shift);
}

} // namespace

unsigned int ipNoiseLineSeed(unsigned int seed) {
    // Splitting the seed keeps both products within 31 bits, with no 64-bit arithmetic. For
    // 127773, q = 1 and m = 0 give -2836, and adding the modulus makes 2147480811. Since 2836 * q
    // stays below 2^27 for any 32-bit seed, one addition is enough.
    const uint32_t q = seed / 127773u, m = seed % 127773u;
    int32_t t = (int32_t)(16807u * m) - (int32_t)(2836u * q);
    if (t < 0) t += 2147483647;
    return (unsigned int)t;
}

void ipUniformNoise(unsigned char* dst, int step, int n, unsigned int seed) {
    DSP_REQUIRE(n >= 1);
    UniformLine(dst, step, n, seed);
}

void ipUniformNoise(unsigned char* dst, int step, int n, int lineStep, int lineCount,
                    unsigned int seed) {
    DSP_REQUIRE(n >= 1 && lineCount >= 1);
    for (int r = 0; r < lineCount; r++, seed = ipNoiseLineSeed(seed))
        UniformLine(At(dst, (std::ptrdiff_t)r * lineStep), step, n, seed);
}

void ipGaussianNoise(unsigned char* dst, int step, int n, unsigned int seed) {
    DSP_REQUIRE(n >= 1);
    GaussianLine(dst, step, n, seed);
}

void ipGaussianNoise(unsigned short* dst, int step, int n, unsigned int seed) {
    DSP_REQUIRE(n >= 1);
    GaussianLine(dst, step, n, seed);
}

void ipGaussianNoise(unsigned char* dst, int step, int n, int lineStep, int lineCount,
                     unsigned int seed) {
    DSP_REQUIRE(n >= 1 && lineCount >= 1);
    for (int r = 0; r < lineCount; r++, seed = ipNoiseLineSeed(seed))
        GaussianLine(At(dst, (std::ptrdiff_t)r * lineStep), step, n, seed);
}

void ipGaussianNoise(unsigned short* dst, int step, int n, int lineStep, int lineCount,
                     unsigned int seed) {
    DSP_REQUIRE(n >= 1 && lineCount >= 1);
    // lineStep counts bytes here too, because At offsets through a char pointer before returning
    // to words.
    for (int r = 0; r < lineCount; r++, seed = ipNoiseLineSeed(seed))
        GaussianLine(At(dst, (std::ptrdiff_t)r * lineStep), step, n, seed);
}
