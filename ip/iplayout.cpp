// Vector kernels of the layout change (see iplayout.h), chosen at run time.
#include "ip/iplayout.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// The kernels are built for SSSE3 by their target attribute whatever the build flags, so this
// answer must be asked before one of them runs. The static keeps it after the first call.
bool HasShuffle() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Spreads 12 bytes to 16: three samples of each pixel, then a hole for alpha.
__attribute__((target("ssse3"))) __m128i SpreadMask(int sampleBytes) {
    // An index of -1 has its high bit set, which makes the shuffle write 0. The holes must be 0
    // because the caller ORs the kept alpha into them.
    return sampleBytes == 1 ? _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)
                            : _mm_setr_epi8(0, 1, 2, 3, 4, 5, -1, -1, 6, 7, 8, 9, 10, 11, -1, -1);
}

// Packs 16 bytes to 12: the alpha samples dropped, the last 4 bytes zero.
__attribute__((target("ssse3"))) __m128i PackMask(int sampleBytes) {
    return sampleBytes == 1 ? _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)
                            : _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
}

__attribute__((target("ssse3"))) long LayoutThreeToFour(const uint8_t* s, uint8_t* d, int sb,
                                                        long pixels, bool keepAlpha) {
    const long per = 16 / sb; // pixels a turn
    const __m128i spread = SpreadMask(sb);
    // Samples are little-endian, so alpha is the top byte of each 32-bit pixel, or the top word of
    // each 64-bit one. An all-zero mask drops the old alpha and leaves the hole at 0.
    const __m128i alpha = !keepAlpha ? _mm_setzero_si128()
                          : sb == 1  ? _mm_set1_epi32((int)0xFF000000)
                                     : _mm_set1_epi64x((long long)0xFFFF000000000000ull);
    long done = 0;
    // Whole turns only: 33 pixels of one byte give two turns and return 32, so no load or store
    // passes the pixels counted.
    for (; done + per <= pixels; done += per, s += 48, d += 64) {
        __m128i s0 = _mm_loadu_si128((const __m128i*)s);
        __m128i s1 = _mm_loadu_si128((const __m128i*)(s + 16));
        __m128i s2 = _mm_loadu_si128((const __m128i*)(s + 32));
        // Each q starts at the next group of 12 source bytes: 0, 12, 24 and 36. What lies above
        // byte 11 is ignored by the spread mask.
        __m128i q[4] = {s0, _mm_alignr_epi8(s1, s0, 12), _mm_alignr_epi8(s2, s1, 8),
                        _mm_srli_si128(s2, 4)};
        for (int k = 0; k < 4; k++) {
            __m128i* o = (__m128i*)(d + 16 * k);
            __m128i keep = _mm_and_si128(_mm_loadu_si128(o), alpha);
            _mm_storeu_si128(o, _mm_or_si128(_mm_shuffle_epi8(q[k], spread), keep));
        }
    }
    return done;
}

__attribute__((target("ssse3"))) long LayoutFourToThree(const uint8_t* s, uint8_t* d, int sb,
                                                        long pixels) {
    const long per = 16 / sb;
    const __m128i pack = PackMask(sb);
    long done = 0;
    for (; done + per <= pixels; done += per, s += 64, d += 48) {
        __m128i q0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)s), pack);
        __m128i q1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s + 16)), pack);
        __m128i q2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s + 32)), pack);
        __m128i q3 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s + 48)), pack);
        // Four groups of 12 bytes close up into three stores: 12 + 4, 8 + 8, 4 + 12. The zero tail
        // left by the pack mask lets neighbours be joined with a plain OR.
        _mm_storeu_si128((__m128i*)d, _mm_or_si128(q0, _mm_slli_si128(q1, 12)));
        _mm_storeu_si128((__m128i*)(d + 16),
                         _mm_or_si128(_mm_srli_si128(q1, 4), _mm_slli_si128(q2, 8)));
        _mm_storeu_si128((__m128i*)(d + 32),
                         _mm_or_si128(_mm_srli_si128(q2, 8), _mm_slli_si128(q3, 4)));
    }
    return done;
}

} // namespace

long IpThreeToFourVector(const uint8_t* src, uint8_t* dst, int sampleBytes, long pixels,
                         bool keepAlpha) {
    // A result of 0 means that no pixel was touched, so the caller's loop starts from the first
    // one.
    return HasShuffle() ? LayoutThreeToFour(src, dst, sampleBytes, pixels, keepAlpha) : 0;
}
long IpFourToThreeVector(const uint8_t* src, uint8_t* dst, int sampleBytes, long pixels) {
    return HasShuffle() ? LayoutFourToThree(src, dst, sampleBytes, pixels) : 0;
}

#else

long IpThreeToFourVector(const uint8_t*, uint8_t*, int, long, bool) {
    return 0;
}
long IpFourToThreeVector(const uint8_t*, uint8_t*, int, long) {
    return 0;
}

#endif
