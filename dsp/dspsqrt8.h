// The fast approximate root of dsp::sqrtf on eight floats at once, for kernels compiled for
// AVX2 (functions marked target("avx2"), chosen at run time through dsp::HaveAvx2()). Every lane
// takes exactly the bits dsp::sqrtf gives for a positive normal number; the lanes where the bit
// recipe does not apply (zero, negative, denormal, infinite, NaN) are reported, and the caller
// takes dsp::sqrtf for them.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace dsp {

// kRootTable's entries shifted to bits 16 to 22 of a float.
extern const std::array<int32_t, 256> kRootFraction;
// Whether the processor runs AVX2 (asked once).
bool HaveAvx2();

// The roots of x; *recipe has all bits set in the lanes whose result is dsp::sqrtf's.
__attribute__((target("avx2"))) inline __m256 sqrtf8(__m256 x, __m256* recipe) {
    *recipe = _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(0x1p-126f), _CMP_GE_OQ),
                            _mm256_cmp_ps(x, _mm256_set1_ps(0x1.fffffep127f), _CMP_LE_OQ));
    const __m256i bits = _mm256_castps_si256(x);
    const __m256i e = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127));
    // Odd exponents take the second half of the table (the root of 2 (1 + m / 128)).
    const __m256i index =
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(e, _mm256_set1_epi32(1)), 7),
                        _mm256_and_si256(_mm256_srli_epi32(bits, 16), _mm256_set1_epi32(0x7F)));
    const __m256i fraction = _mm256_i32gather_epi32(kRootFraction.data(), index, 4);
    const __m256i exponent =
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_srai_epi32(e, 1), _mm256_set1_epi32(127)), 23);
    return _mm256_castsi256_ps(_mm256_or_si256(exponent, fraction));
}

} // namespace dsp
