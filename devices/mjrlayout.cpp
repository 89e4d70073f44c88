// Frame layout conversions between the recorder's own layout of a frame page and the host
// layouts callers ask for: one byte a component, two bytes a component with the value in the
// top bits, and the line layouts. At depth 10 the recorder packs three components in four
// bytes: their upper eight bits, then a byte of the three pairs of low bits.
#include "devices/mjrec.h"

#include <array>
#include <bit>
#include <cstring>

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
        if (kWordWise) {
            u = Unpack10(host, sv, units);
            sv += 4 * u, host += 6 * u;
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
        if (kWordWise) {
            u = Pack10(host, sv, units);
            sv += 4 * u, host += 6 * u;
        }
        for (; u < units; ++u, sv += 4, host += 6) {
            sv[0] = host[0], sv[1] = host[2], sv[2] = host[4];
            sv[3] = uint8_t((host[1] >> 6) | ((host[3] >> 6) << 2) | ((host[5] >> 6) << 4));
        }
    }
    return 0;
}

} // namespace mjr
