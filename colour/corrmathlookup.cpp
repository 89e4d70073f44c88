// The 12-bit lookup pass in its three forms (see corrmathlookup.h). The scalar form reads two
// samples with one 32-bit load and writes each result straight out; the gathers widen the
// samples to 32 bits, add each lane's channel offset into the three tables laid end to end and
// read 32 bits at twice the index (the entry and its neighbour, which the narrowing drops). A
// step covers a whole number of pixels, so the lanes' channel offsets repeat from step to step.
#include "colour/corrmathlookup.h"

#include <cstring>

#if defined(__x86_64__)
// The intrinsics leave the unused upper lanes of their results undefined on purpose, which g++ 12
// takes for uninitialised values where they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace {

void Scalar(const uint16_t* tables, const uint16_t* __restrict s, uint16_t* __restrict d,
            long pixels) {
    const uint16_t *t0 = tables, *t1 = tables + 4096, *t2 = tables + 8192;
    long i = 0;
    for (; i + 2 <= pixels; i += 2, s += 6, d += 6) {
        uint32_t a, b, c;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + 2, 4);
        std::memcpy(&c, s + 4, 4);
        d[0] = t0[(a & 0xFFFF) >> 4];
        d[1] = t1[a >> 20];
        d[2] = t2[(b & 0xFFFF) >> 4];
        d[3] = t0[b >> 20];
        d[4] = t1[(c & 0xFFFF) >> 4];
        d[5] = t2[c >> 20];
    }
    if (i < pixels) {
        d[0] = t0[s[0] >> 4];
        d[1] = t1[s[1] >> 4];
        d[2] = t2[s[2] >> 4];
    }
}

#if defined(__x86_64__)

// Eight pixels (24 samples, three vectors of eight) a step.
__attribute__((target("avx2"))) void Avx2(const uint16_t* tables, const uint16_t* s, uint16_t* d,
                                          long pixels) {
    const int* base = reinterpret_cast<const int*>(tables);
    const __m256i o0 = _mm256_setr_epi32(0, 4096, 8192, 0, 4096, 8192, 0, 4096);
    const __m256i o1 = _mm256_setr_epi32(8192, 0, 4096, 8192, 0, 4096, 8192, 0);
    const __m256i o2 = _mm256_setr_epi32(4096, 8192, 0, 4096, 8192, 0, 4096, 8192);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    long p = 0;
    for (; p + 8 <= pixels; p += 8, s += 24, d += 24) {
        __m256i a = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        __m256i b = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)));
        __m256i c =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)));
        a = _mm256_and_si256(
            _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_srli_epi32(a, 4), o0), 2), low);
        b = _mm256_and_si256(
            _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_srli_epi32(b, 4), o1), 2), low);
        c = _mm256_and_si256(
            _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_srli_epi32(c, 4), o2), 2), low);
        // The packs work within 128-bit halves: the permute puts a's and b's halves in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                            _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(d + 16),
            _mm_packus_epi32(_mm256_castsi256_si128(c), _mm256_extracti128_si256(c, 1)));
    }
    Scalar(tables, s, d, pixels - p);
}

// Sixteen pixels (48 samples, three vectors of sixteen) a step.
__attribute__((target("avx512f,avx512bw"))) void Avx512(const uint16_t* tables, const uint16_t* s,
                                                        uint16_t* d, long pixels) {
    const int* base = reinterpret_cast<const int*>(tables);
    alignas(64) int offsets[48];
    for (int k = 0; k < 48; k++)
        offsets[k] = k % 3 * 4096;
    const __m512i o0 = _mm512_load_si512(offsets), o1 = _mm512_load_si512(offsets + 16),
                  o2 = _mm512_load_si512(offsets + 32);
    long p = 0;
    for (; p + 16 <= pixels; p += 16, s += 48, d += 48) {
        __m512i a = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
        __m512i b =
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 16)));
        __m512i c =
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32)));
        a = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_srli_epi32(a, 4), o0), base, 2);
        b = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_srli_epi32(b, 4), o1), base, 2);
        c = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_srli_epi32(c, 4), o2), base, 2);
        // Narrowing keeps each lane's low 16 bits: the entry.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm512_cvtepi32_epi16(a));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16), _mm512_cvtepi32_epi16(b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), _mm512_cvtepi32_epi16(c));
    }
    Scalar(tables, s, d, pixels - p);
}

#endif

} // namespace

bool CorrLookupHas(int form) {
#if defined(__x86_64__)
    if (form == CORR_LOOKUP_AVX2) return __builtin_cpu_supports("avx2");
    if (form == CORR_LOOKUP_AVX512)
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
    return form == CORR_LOOKUP_SCALAR;
}

int CorrLookupBest() {
    static const int best = [] {
        int form = CORR_LOOKUP_FORMS - 1;
        while (!CorrLookupHas(form))
            --form;
        return form;
    }();
    return best;
}

void CorrLookupWords(const uint16_t* tables, const uint16_t* src, uint16_t* dst, long pixels,
                     int form) {
#if defined(__x86_64__)
    if (form == CORR_LOOKUP_AVX512) return Avx512(tables, src, dst, pixels);
    if (form == CORR_LOOKUP_AVX2) return Avx2(tables, src, dst, pixels);
#endif
    (void)form;
    Scalar(tables, src, dst, pixels);
}
