// Frame layout conversions between the recorder's own layout of a frame page and the host
// layouts callers ask for: one byte a component, two bytes a component with the value in the
// top bits, and the line layouts. At depth 10 the recorder packs three components in four
// bytes: their upper eight bits, then a byte of the three pairs of low bits.
#include "devices/mjrec.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mjr {

namespace {

constexpr std::array<uint8_t, 256> Lookup(int shift) {
    std::array<uint8_t, 256> t{};
    for (int x = 0; x < 256; ++x)
        t[size_t(x)] = uint8_t(((x >> shift) & 3) << 6);
    return t;
}

constexpr std::array<uint8_t, 256> bit_lookup_1 = Lookup(0);
constexpr std::array<uint8_t, 256> bit_lookup_2 = Lookup(2);
constexpr std::array<uint8_t, 256> bit_lookup_3 = Lookup(4);

// The three low-bit bytes of host layout 1 that one packed byte gives, in place in the six
// bytes of a unit read as a little-endian word.
constexpr std::array<uint64_t, 256> LowBytes() {
    std::array<uint64_t, 256> t{};
    for (size_t x = 0; x < 256; ++x)
        t[x] = uint64_t(bit_lookup_1[x]) << 8 | uint64_t(bit_lookup_2[x]) << 24 |
               uint64_t(bit_lookup_3[x]) << 40;
    return t;
}
constexpr std::array<uint64_t, 256> low_bytes = LowBytes();

constexpr bool kWordWise = std::endian::native == std::endian::little;

// Depth 10, host layout 1, a unit at a time in words: eight bytes stored where six belong (the
// next unit overwrites the two beyond), so the last unit goes bytewise. Returns the units done.
long Unpack10(uint8_t* host, const uint8_t* sv, long units) {
    long u = 0;
    for (; u + 1 < units; ++u, sv += 4, host += 6) {
        uint32_t w;
        std::memcpy(&w, sv, 4);
        const uint64_t v = uint64_t(w & 0xFF) | uint64_t(w & 0xFF00) << 8 |
                           uint64_t(w & 0xFF0000) << 16 | low_bytes[w >> 24];
        std::memcpy(host, &v, 8);
    }
    return u;
}
long Pack10(const uint8_t* host, uint8_t* sv, long units) {
    long u = 0;
    for (; u + 1 < units; ++u, sv += 4, host += 6) {
        uint64_t v;
        std::memcpy(&v, host, 8);
        const uint32_t w = uint32_t(v & 0xFF) | uint32_t((v >> 8) & 0xFF00) |
                           uint32_t((v >> 16) & 0xFF0000) |
                           uint32_t(((v >> 14) & 3) | ((v >> 28) & 0xC) | ((v >> 42) & 0x30)) << 24;
        std::memcpy(sv, &w, 4);
    }
    return u;
}

#if defined(__x86_64__)
// Eight units at a time with byte shuffles (SSSE3, which every x86-64 processor the program
// meets has; checked once): 32 bytes of the recorder's layout to 48 of host layout 1 and back.
// The shuffle masks pick, for each byte of an output vector, a byte of its source vector, or
// give zero (0x80).
struct Masks10 {
    uint8_t hi[3][16], low[3][16], sel[3][3][16]; // unpacking: per output vector
    uint8_t phi[2][2][16], plow[2][2][3][16];     // packing: per output, per source vector
};
constexpr Masks10 MakeMasks10() {
    Masks10 m{};
    const int base[3] = {0, 8, 16}; // recorder bytes the unpacking's sources begin at
    for (int o = 0; o < 3; ++o)
        for (int k = 0; k < 16; ++k) {
            const int g = 16 * o + k, unit = g / 6, pos = g % 6;
            const int high = 4 * unit + pos / 2 - base[o], low = 4 * unit + 3 - base[o];
            m.hi[o][k] = pos % 2 == 0 ? uint8_t(high) : 0x80;
            m.low[o][k] = pos % 2 == 1 ? uint8_t(low) : 0x80;
            for (int j = 0; j < 3; ++j)
                m.sel[o][j][k] = pos == 2 * j + 1 ? 0xC0 : 0;
        }
    for (int o = 0; o < 2; ++o)
        for (int src = 0; src < 2; ++src)
            for (int k = 0; k < 16; ++k) {
                const int unit = 4 * o + k / 4, j = k % 4;
                auto pick = [&](int g) {
                    const int at = g - 16 * (o + src);
                    return at >= 0 && at < 16 ? uint8_t(at) : uint8_t(0x80);
                };
                m.phi[o][src][k] = j < 3 ? pick(6 * unit + 2 * j) : 0x80;
                for (int b = 0; b < 3; ++b)
                    m.plow[o][src][b][k] = j == 3 ? pick(6 * unit + 2 * b + 1) : 0x80;
            }
    return m;
}
constexpr Masks10 masks10 = MakeMasks10();

__attribute__((target("ssse3"))) long Unpack10Shuffled(uint8_t* host, const uint8_t* sv,
                                                       long units) {
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    long u = 0;
    for (; u + 8 <= units; u += 8, sv += 32, host += 48) {
        const __m128i in0 = load(sv), in1 = load(sv + 16);
        const __m128i src[3] = {in0, _mm_alignr_epi8(in1, in0, 8), in1};
        for (int o = 0; o < 3; ++o) {
            const __m128i hi = _mm_shuffle_epi8(src[o], load(masks10.hi[o]));
            const __m128i l = _mm_shuffle_epi8(src[o], load(masks10.low[o]));
            const __m128i low = _mm_or_si128(
                _mm_and_si128(_mm_slli_epi16(l, 6), load(masks10.sel[o][0])),
                _mm_or_si128(_mm_and_si128(_mm_slli_epi16(l, 4), load(masks10.sel[o][1])),
                             _mm_and_si128(_mm_slli_epi16(l, 2), load(masks10.sel[o][2]))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(host + 16 * o), _mm_or_si128(hi, low));
        }
    }
    return u;
}

__attribute__((target("ssse3"))) inline __m128i Gather(__m128i a, __m128i b, const uint8_t* ma,
                                                       const uint8_t* mb) {
    return _mm_or_si128(_mm_shuffle_epi8(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ma))),
                        _mm_shuffle_epi8(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mb))));
}

__attribute__((target("ssse3"))) long Pack10Shuffled(const uint8_t* host, uint8_t* sv, long units) {
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const __m128i top = _mm_set1_epi8(char(0xC0));
    long u = 0;
    for (; u + 8 <= units; u += 8, sv += 32, host += 48) {
        const __m128i h[3] = {load(host), load(host + 16), load(host + 32)};
        for (int o = 0; o < 2; ++o) {
            const __m128i a = h[o], b = h[o + 1];

            const __m128i hi = Gather(a, b, masks10.phi[o][0], masks10.phi[o][1]);
            const __m128i p1 =
                _mm_and_si128(Gather(a, b, masks10.plow[o][0][0], masks10.plow[o][1][0]), top);
            const __m128i p3 =
                _mm_and_si128(Gather(a, b, masks10.plow[o][0][1], masks10.plow[o][1][1]), top);
            const __m128i p5 =
                _mm_and_si128(Gather(a, b, masks10.plow[o][0][2], masks10.plow[o][1][2]), top);
            const __m128i low = _mm_or_si128(
                _mm_srli_epi16(p1, 6), _mm_or_si128(_mm_srli_epi16(p3, 4), _mm_srli_epi16(p5, 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sv + 16 * o), _mm_or_si128(hi, low));
        }
    }
    return u;
}

const bool kShuffles = __builtin_cpu_supports("ssse3");
#endif

bool LineLayout(int layout) {
    const uint32_t hi = uint32_t(layout) & 0xFFFF0000u;
    return hi == 0x01000000u || hi == 0x02000000u;
}

} // namespace

int sv_convert_sv2host(uint8_t* host, const uint8_t* sv, int bytes, int depth, int layout) {
    const long units = bytes > 0 ? bytes / 4 : 0;
    if (LineLayout(layout)) {
        const int low = layout & 0xFF;
        if (low == 3) return 0;
        if (low != 1) return kNotImplemented;
        for (long u = 0; u < units; ++u, sv += 4, host += 2)
            host[0] = sv[0], host[1] = sv[1];
        return 0;
    }
    if ((layout != 0 && layout != 1) || (depth != 8 && depth != 10)) return kNotImplemented;
    if (layout == 0 && depth == 8) return 0;
    if (layout == 0) {
        for (long u = 0; u < units; ++u, sv += 4, host += 3)
            host[0] = sv[0], host[1] = sv[1], host[2] = sv[2];
    } else if (depth == 8) {
        for (long u = 0; u < units; ++u, sv += 4, host += 8)
            for (int i = 0; i < 4; ++i)
                host[2 * i] = sv[i], host[2 * i + 1] = 0;
    } else {
        long u = 0;
#if defined(__x86_64__)
        if (kShuffles) {
            u = Unpack10Shuffled(host, sv, units);
            sv += 4 * u, host += 6 * u;
        }
#endif
        if (kWordWise) {
            const long more = Unpack10(host, sv, units - u);
            sv += 4 * more, host += 6 * more, u += more;
        }
        for (; u < units; ++u, sv += 4, host += 6) {
            const uint8_t low = sv[3];
            host[0] = sv[0], host[1] = bit_lookup_1[low];
            host[2] = sv[1], host[3] = bit_lookup_2[low];
            host[4] = sv[2], host[5] = bit_lookup_3[low];
        }
    }
    return 0;
}

int sv_convert_host2sv(const uint8_t* host, uint8_t* sv, int bytes, int depth, int layout) {
    const long units = bytes > 0 ? bytes / 4 : 0;
    if (LineLayout(layout)) {
        const int low = layout & 0xFF;
        if (low == 3) return 0;
        if (low != 1) return kNotImplemented;
        for (long u = 0; u < units; ++u, sv += 4, host += 2)
            sv[0] = host[0], sv[1] = host[1], sv[2] = 0, sv[3] = 0;
        return 0;
    }
    const int form = layout & 0xFF;
    if ((form != 0 && form != 1) || (depth != 8 && depth != 10)) return kNotImplemented;
    if (form == 0 && depth == 8) return 0;
    if (form == 0) {
        for (long u = 0; u < units; ++u, sv += 4, host += 3)
            sv[0] = host[0], sv[1] = host[1], sv[2] = host[2], sv[3] = 0;
    } else if (depth == 8) {
        for (long u = 0; u < units; ++u, sv += 4, host += 8)
            sv[0] = host[0], sv[1] = host[2], sv[2] = host[4], sv[3] = host[6];
    } else {
        long u = 0;
#if defined(__x86_64__)
        if (kShuffles) {
            u = Pack10Shuffled(host, sv, units);
            sv += 4 * u, host += 6 * u;
        }
#endif
        if (kWordWise) {
            const long more = Pack10(host, sv, units - u);
            sv += 4 * more, host += 6 * more, u += more;
        }
        for (; u < units; ++u, sv += 4, host += 6) {
            sv[0] = host[0], sv[1] = host[2], sv[2] = host[4];
            sv[3] = uint8_t((host[1] >> 6) | ((host[3] >> 6) << 2) | ((host[5] >> 6) << 4));
        }
    }
    return 0;
}

} // namespace mjr
