// The chunk's one pass (see audiochunk.h), in vector registers of 8, 16 or 32 samples.
//
// The level is a multiply by each gain's reciprocal instead of a division: K = ceil(g * 2^32 /
// 255) overshoots g / 255 by less than 2^-32, so for a magnitude a <= 32768 the product a * K /
// 2^32 lies above a * g / 255 by less than 2^-17, short of the 1/255 that separates a quotient
// from the next whole number, and its whole part is exactly the integer division's. K is taken
// in two 16-bit halves H and L: the quotient is the high half of a * H plus the carry out of the
// low half of a * H added to the high half of a * L. A gain of 255 would need K = 2^32, which
// the halves cannot hold: its lanes take the magnitude itself.
#include "audio/audiochunk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

struct ChunkLevels {
    long left = 255, right = 255;
    bool unity = true;
    // 32 bits of two lanes, left low: the reciprocal's halves, and all ones where a gain is 255.
    uint32_t high = 0, low = 0, whole = 0;
};

ChunkLevels MakeChunkLevels(long channels, long left, long right) {
    ChunkLevels v;
    v.left = std::clamp(left, 0L, 255L);
    v.right = channels == 2 ? std::clamp(right, 0L, 255L) : v.left;
    v.unity = v.left == 255 && v.right == 255;
    auto reciprocal = [](long g) {
        return g == 255 ? uint32_t(0) : uint32_t(((uint64_t(g) << 32) + 254) / 255);
    };
    const uint32_t kl = reciprocal(v.left), kr = reciprocal(v.right);
    v.high = (kr >> 16) << 16 | (kl >> 16);
    v.low = (kr & 0xFFFF) << 16 | (kl & 0xFFFF);
    v.whole = (v.right == 255 ? 0xFFFF0000u : 0) | (v.left == 255 ? 0xFFFFu : 0);
    return v;
}

// Where a vector form stopped: samples done forward, or pairs done reversed, and the peaks of
// what it read so far.
struct ChunkDone {
    long at = 0;
    int left = 0, right = 0;
};

// The rest, one sample at a time, from where a vector form stopped.
void FinishChunk(const int16_t* s, int16_t* out, long n, const ChunkLevels& v, bool reversed,
                 ChunkDone d, int* peaks) {
    auto level = [&](int16_t x, long i) {
        const long g = (i & 1) ? v.right : v.left;
        return int16_t(long(x) * g / 255);
    };
    auto measure = [&](int16_t x, long i) {
        int& p = (i & 1) ? d.right : d.left;
        p = std::max(p, std::abs(int(x)));
    };
    if (reversed) {
        const long pairs = n / 2;
        for (long p = d.at; p < pairs; ++p) {
            const long from = 2 * (pairs - 1 - p);
            const int16_t l = s[from], r = s[from + 1];
            measure(l, 0);
            measure(r, 1);
            out[2 * p] = level(l, 0);
            out[2 * p + 1] = level(r, 1);
        }
    } else {
        for (long i = d.at; i < n; ++i) {
            const int16_t x = s[i];
            if (i < (n & ~1L)) measure(x, i);
            out[i] = v.unity ? x : level(x, i);
        }
    }
    if (peaks) {
        peaks[0] = d.left;
        peaks[1] = d.right;
    }
}

// The larger magnitude of a lane's largest and smallest value, by pairs of lanes.
template <int N>
void ReducePeaks(const int16_t (&most)[N], const int16_t (&least)[N], ChunkDone* d) {
    for (int k = 0; k < N; k += 2) {
        d->left = std::max({d->left, int(most[k]), -int(least[k])});
        d->right = std::max({d->right, int(most[k + 1]), -int(least[k + 1])});
    }
}

#if defined(__x86_64__)

ChunkDone ChunkSse2(const int16_t* s, int16_t* out, long n, const ChunkLevels& v, bool reversed) {
    const __m128i high = _mm_set1_epi32(int(v.high)), low = _mm_set1_epi32(int(v.low));
    const __m128i whole = _mm_set1_epi32(int(v.whole));
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    __m128i most = _mm_setzero_si128(), least = _mm_setzero_si128();
    const long pairs = n / 2;
    const long steps = reversed ? pairs / 4 : n / 8;
    for (long k = 0; k < steps; ++k) {
        const int16_t* from = reversed ? s + 2 * (pairs - 4 * (k + 1)) : s + 8 * k;
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        if (reversed) x = _mm_shuffle_epi32(x, 0x1B);
        most = _mm_max_epi16(most, x);
        least = _mm_min_epi16(least, x);
        if (!v.unity) {
            const __m128i sign = _mm_srai_epi16(x, 15);
            const __m128i a = _mm_sub_epi16(_mm_xor_si128(x, sign), sign); // -32768: 32768
            const __m128i part = _mm_mullo_epi16(a, high);
            const __m128i sum = _mm_add_epi16(part, _mm_mulhi_epu16(a, low));
            // The unsigned sum wrapped when it came out below the part it started from.
            const __m128i carry =
                _mm_cmpgt_epi16(_mm_xor_si128(part, flip), _mm_xor_si128(sum, flip));
            __m128i q = _mm_sub_epi16(_mm_mulhi_epu16(a, high), carry);
            q = _mm_or_si128(q, _mm_and_si128(a, whole));
            x = _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * k), x);
    }
    int16_t m[8], l[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m), most);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l), least);
    ChunkDone d;
    d.at = reversed ? 4 * steps : 8 * steps;
    ReducePeaks(m, l, &d);
    return d;
}

__attribute__((target("avx2"))) ChunkDone ChunkAvx2(const int16_t* s, int16_t* out, long n,
                                                    const ChunkLevels& v, bool reversed) {
    const __m256i high = _mm256_set1_epi32(int(v.high)), low = _mm256_set1_epi32(int(v.low));
    const __m256i whole = _mm256_set1_epi32(int(v.whole));
    const __m256i flip = _mm256_set1_epi16(short(0x8000));
    const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    __m256i most = _mm256_setzero_si256(), least = _mm256_setzero_si256();
    const long pairs = n / 2;
    const long steps = reversed ? pairs / 8 : n / 16;
    for (long k = 0; k < steps; ++k) {
        const int16_t* from = reversed ? s + 2 * (pairs - 8 * (k + 1)) : s + 16 * k;
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        if (reversed) x = _mm256_permutevar8x32_epi32(x, backwards);
        most = _mm256_max_epi16(most, x);
        least = _mm256_min_epi16(least, x);
        if (!v.unity) {
            const __m256i a = _mm256_abs_epi16(x); // -32768 gives 32768, unsigned
            const __m256i part = _mm256_mullo_epi16(a, high);
            const __m256i sum = _mm256_add_epi16(part, _mm256_mulhi_epu16(a, low));
            const __m256i carry =
                _mm256_cmpgt_epi16(_mm256_xor_si256(part, flip), _mm256_xor_si256(sum, flip));
            __m256i q = _mm256_sub_epi16(_mm256_mulhi_epu16(a, high), carry);
            q = _mm256_or_si256(q, _mm256_and_si256(a, whole));
            x = _mm256_sign_epi16(q, x); // the sample's sign back (0 stays 0)
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * k), x);
    }
    alignas(32) int16_t m[16], l[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(m), most);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l), least);
    ChunkDone d;
    d.at = reversed ? 8 * steps : 16 * steps;
    ReducePeaks(m, l, &d);
    return d;
}

__attribute__((target("avx512f,avx512bw"))) ChunkDone
ChunkAvx512(const int16_t* s, int16_t* out, long n, const ChunkLevels& v, bool reversed) {
    const __m512i high = _mm512_set1_epi32(int(v.high)), low = _mm512_set1_epi32(int(v.low));
    const __mmask32 whole = _cvtu32_mask32(v.whole == 0xFFFFFFFFu   ? 0xFFFFFFFFu
                                           : v.whole == 0xFFFFu     ? 0x55555555u
                                           : v.whole == 0xFFFF0000u ? 0xAAAAAAAAu
                                                                    : 0u);
    const __m512i one = _mm512_set1_epi16(1), zero = _mm512_setzero_si512();
    alignas(64) static const int32_t order[16] = {15, 14, 13, 12, 11, 10, 9, 8,
                                                  7,  6,  5,  4,  3,  2,  1, 0};
    const __m512i backwards = _mm512_load_si512(order);
    __m512i most = zero, least = zero;
    const long pairs = n / 2;
    const long steps = reversed ? pairs / 16 : n / 32;
    for (long k = 0; k < steps; ++k) {
        const int16_t* from = reversed ? s + 2 * (pairs - 16 * (k + 1)) : s + 32 * k;
        __m512i x = _mm512_loadu_si512(from);
        if (reversed) x = _mm512_mask_permutexvar_epi32(x, 0xFFFF, backwards, x);
        most = _mm512_max_epi16(most, x);
        least = _mm512_min_epi16(least, x);
        if (!v.unity) {
            const __mmask32 negative = _mm512_movepi16_mask(x);
            const __m512i a = _mm512_abs_epi16(x);
            const __m512i part = _mm512_mullo_epi16(a, high);
            const __m512i sum = _mm512_add_epi16(part, _mm512_mulhi_epu16(a, low));
            const __mmask32 carry = _mm512_cmplt_epu16_mask(sum, part);
            __m512i q = _mm512_mulhi_epu16(a, high);
            q = _mm512_mask_add_epi16(q, carry, q, one);
            q = _mm512_mask_mov_epi16(q, whole, a);
            x = _mm512_mask_sub_epi16(q, negative, zero, q);
        }
        _mm512_storeu_si512(out + 32 * k, x);
    }
    alignas(64) int16_t m[32], l[32];
    _mm512_store_si512(m, most);
    _mm512_store_si512(l, least);
    ChunkDone d;
    d.at = reversed ? 16 * steps : 32 * steps;
    ReducePeaks(m, l, &d);
    return d;
}

#endif

int WidestChunkForm() {
    for (int form = AL_CHUNK_AVX512; form < AL_CHUNK_SCALAR; ++form)
        if (ALchunkformsupported(form)) return form;
    return AL_CHUNK_SCALAR;
}

} // namespace

bool ALchunkformsupported(int form) {
#if defined(__x86_64__)
    if (form == AL_CHUNK_AVX512)
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (form == AL_CHUNK_AVX2) return __builtin_cpu_supports("avx2");
    if (form == AL_CHUNK_SSE2) return true;
#endif
    return form == AL_CHUNK_SCALAR;
}

void ALlevelchunkform(int form, const int16_t* s, int16_t* out, long n, long channels, long left,
                      long right, bool reversed, int* peaks) {
    if (n <= 0) {
        if (peaks) peaks[0] = peaks[1] = 0;
        return;
    }
    const ChunkLevels v = MakeChunkLevels(channels, left, right);
    // Forward at unity, without peaks, the pass is a copy.
    if (v.unity && !reversed && !peaks) {
        if (out != s) std::memcpy(out, s, size_t(n) * sizeof *s);
        return;
    }
    ChunkDone d;
#if defined(__x86_64__)
    if (form == AL_CHUNK_AVX512)
        d = ChunkAvx512(s, out, n, v, reversed);
    else if (form == AL_CHUNK_AVX2)
        d = ChunkAvx2(s, out, n, v, reversed);
    else if (form == AL_CHUNK_SSE2)
        d = ChunkSse2(s, out, n, v, reversed);
#else
    (void)form;
#endif
    FinishChunk(s, out, n, v, reversed, d, peaks);
}

void ALlevelchunk(const int16_t* s, int16_t* out, long n, long channels, long left, long right,
                  bool reversed, int* peaks) {
    static const int form = WidestChunkForm();
    ALlevelchunkform(form, s, out, n, channels, left, right, reversed, peaks);
}
