// Packed 36- and 48-bit pixel groups (see ippack_kernels.h).
//
// A 36-bit group is eighteen big-endian words for eight pixels: bits 15-4 of each word are one
// whole ("direct") sample; bits 3-0 of the words carry the nibbles of six "spread" samples,
// three words each. A 48-bit group is two Gl pixels as six whole words.
#include "ip/ippack_kernels.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ipsplit.h"

namespace {

// A sample place of a group: pixel within the group and channel (0 red, 1 green, 2 blue).
struct Place {
    uint8_t pixel, channel;
};

struct Layout36 {
    Place direct[18];
    Place spread[6];
};

constexpr Layout36 MakeGl36() {
    Layout36 l{};
    for (int p = 0; p < 8; p++) {
        l.direct[2 * p] = {(uint8_t)p, 1};
        l.direct[2 * p + 1] = {(uint8_t)p, 0};
    }
    l.direct[16] = {6, 2};
    l.direct[17] = {7, 2};
    for (int k = 0; k < 6; k++)
        l.spread[k] = {(uint8_t)k, 2};
    return l;
}

constexpr Layout36 MakeOgl36() {
    Layout36 l{};
    for (int i = 0; i < 18; i++)
        l.direct[i] = {(uint8_t)(i / 3), (uint8_t)(i % 3)};
    for (int k = 0; k < 6; k++)
        l.spread[k] = {(uint8_t)(6 + k / 3), (uint8_t)(k % 3)};
    return l;
}

constexpr Layout36 kGl36 = MakeGl36();
constexpr Layout36 kOgl36 = MakeOgl36();

// Word i of a group carries nibble (i % 6) / 2 of spread sample 2 * (i / 6) + i % 2.
constexpr int SpreadOf(int i) {
    return 2 * (i / 6) + (i % 2);
}
constexpr int NibbleOf(int i) {
    return (i % 6) / 2;
}
// The first word of spread sample k.
constexpr int SpreadBase(int k) {
    return (k / 2) * 6 + (k % 2);
}

// Word offsets of red, green, blue within an unpacked pixel, and the pixel's word count.
template <IpOrder O>
struct Pix;
template <>
struct Pix<IpOrder::Gl> {
    static constexpr int words = 4, red = 3, green = 2, blue = 1;
};
template <>
struct Pix<IpOrder::Ogl> {
    static constexpr int words = 3, red = 0, green = 1, blue = 2;
};
template <IpOrder O>
constexpr int ChannelWord(int c) {
    return c == 0 ? Pix<O>::red : (c == 1 ? Pix<O>::green : Pix<O>::blue);
}

inline uint16_t Load(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap16(v);
    return v;
}
inline void Store(uint8_t* p, uint16_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap16(v);
    std::memcpy(p, &v, 2);
}
inline uint16_t LoadN(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void StoreN(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

// Stores one unpacked pixel (red, green, blue words; a Gl pad word of 0) in one or two writes.
template <IpOrder O>
inline void StorePixel(uint8_t* o, const uint16_t* rgb) {
    uint16_t w[4] = {0, 0, 0, 0};
    for (int c = 0; c < 3; c++)
        w[ChannelWord<O>(c)] = rgb[c];
    uint64_t v;
    if constexpr (std::endian::native == std::endian::little)
        v = (uint64_t)w[0] | (uint64_t)w[1] << 16 | (uint64_t)w[2] << 32 | (uint64_t)w[3] << 48;
    else
        v = (uint64_t)w[0] << 48 | (uint64_t)w[1] << 32 | (uint64_t)w[2] << 16 | (uint64_t)w[3];
    std::memcpy(o, &v, 2 * Pix<O>::words); // the first words in memory order
}

// One 36-bit group from n valid pixels at px (order O) to 36 bytes at out. Missing pixels
// pack as zero.
template <const Layout36& l, IpOrder O, bool Full>
inline void Pack36Group(const uint8_t* px, int n, uint8_t* out) {
    uint16_t s[8][3]; // a partial group packs its missing pixels as zero
    if constexpr (!Full) std::memset(s, 0, sizeof s);
#pragma GCC unroll 24
    for (int p = 0; p < (Full ? 8 : n); p++)
#pragma GCC unroll 24
        for (int c = 0; c < 3; c++)
            s[p][c] = LoadN(px + 2 * (p * Pix<O>::words + ChannelWord<O>(c)));
    uint16_t w[18];
#pragma GCC unroll 24
    for (int i = 0; i < 18; i++) {
        Place d = l.direct[i], sp = l.spread[SpreadOf(i)];
        w[i] = (uint16_t)((s[d.pixel][d.channel] & 0xFFF0) |
                          ((s[sp.pixel][sp.channel] >> (4 + 4 * NibbleOf(i))) & 0xF));
    }
#pragma GCC unroll 24
    for (int i = 0; i < 18; i++)
        Store(out + 2 * i, w[i]);
}

// One 36-bit group at in to n pixels of order O at px. The group is read whole before any
// pixel is written, so the pixels may overlay the group.
template <const Layout36& l, IpOrder O, bool Full>
inline void Unpack36Group(const uint8_t* in, int n, uint8_t* px) {
    uint16_t w[18];
#pragma GCC unroll 24
    for (int i = 0; i < 18; i++)
        w[i] = Load(in + 2 * i);
    uint16_t s[8][3]; // every place is written below: 18 direct and 6 spread samples
#pragma GCC unroll 24
    for (int i = 0; i < 18; i++)
        s[l.direct[i].pixel][l.direct[i].channel] = w[i];
#pragma GCC unroll 24
    for (int k = 0; k < 6; k++) {
        int b = SpreadBase(k);
        s[l.spread[k].pixel][l.spread[k].channel] =
            (uint16_t)(((w[b] & 0xF) << 4) | ((w[b + 2] & 0xF) << 8) | ((w[b + 4] & 0xF) << 12));
    }
// Each pixel is assembled in a register and stored whole.
#pragma GCC unroll 8
    for (int p = 0; p < (Full ? 8 : n); p++)
        StorePixel<O>(px + 2 * p * Pix<O>::words, s[p]);
}

// Whole groups have their loops unrolled; the last group of a row may be partial.
template <const Layout36& l, IpOrder O>
inline void Pack36(const uint8_t* px, int n, uint8_t* out) {
    if (n == 8)
        Pack36Group<l, O, true>(px, 8, out);
    else
        Pack36Group<l, O, false>(px, n, out);
}
template <const Layout36& l, IpOrder O>
inline void Unpack36(const uint8_t* in, int n, uint8_t* px) {
    if (n == 8)
        Unpack36Group<l, O, true>(in, 8, px);
    else
        Unpack36Group<l, O, false>(in, n, px);
}

// 48-bit group: green, red of pixel 0, green, red of pixel 1, blue 0, blue 1; a lone last
// pixel is stored whole (pad, blue, green, red) and four unused zero bytes.
inline void Pack48(const uint8_t* px, int n, uint8_t* out) {
    if (n == 2) {
        uint16_t g0 = LoadN(px + 4), r0 = LoadN(px + 6), b0 = LoadN(px + 2);
        uint16_t g1 = LoadN(px + 12), r1 = LoadN(px + 14), b1 = LoadN(px + 10);
        Store(out, g0);
        Store(out + 2, r0);
        Store(out + 4, g1);
        Store(out + 6, r1);
        Store(out + 8, b0);
        Store(out + 10, b1);
    } else {
        uint16_t w[4];
        for (int i = 0; i < 4; i++)
            w[i] = LoadN(px + 2 * i);
        for (int i = 0; i < 4; i++)
            Store(out + 2 * i, w[i]);
        Store(out + 8, 0);
        Store(out + 10, 0);
    }
}

inline void Unpack48(const uint8_t* in, int n, uint8_t* px) {
    if (n == 2) {
        uint16_t g0 = Load(in), r0 = Load(in + 2), g1 = Load(in + 4);
        uint16_t r1 = Load(in + 6), b0 = Load(in + 8), b1 = Load(in + 10);
        StoreN(px, 0);
        StoreN(px + 2, b0);
        StoreN(px + 4, g0);
        StoreN(px + 6, r0);
        StoreN(px + 8, 0);
        StoreN(px + 10, b1);
        StoreN(px + 12, g1);
        StoreN(px + 14, r1);
    } else {
        uint16_t w[4];
        for (int i = 0; i < 4; i++)
            w[i] = Load(in + 2 * i);
        for (int i = 0; i < 4; i++)
            StoreN(px + 2 * i, w[i]);
    }
}

int GroupPixels(IpPacked l) {
    return l == IpPacked::Gl48 ? 2 : 8;
}
int GroupBytes(IpPacked l) {
    return l == IpPacked::Gl48 ? 12 : 36;
}
int FramePixelBytes(IpPacked l) {
    return l == IpPacked::Ogl36 ? 6 : 8;
}

// Front to back, each group's pixels read before its words are written, so a frame can be
// packed over itself.
template <IpPacked L>
void PackRowsOf(const IpRows& f, uint8_t* image, long first, long count) {
    constexpr int gp = L == IpPacked::Gl48 ? 2 : 8, gb = L == IpPacked::Gl48 ? 12 : 36;
    constexpr int pb = L == IpPacked::Ogl36 ? 6 : 8;
    const long pr = IpPackedRowBytes(L, f.width), rowBytes = f.rowBytes;
    const int groups = (f.width + gp - 1) / gp, width = f.width;
    const uint8_t* const buffer = f.buffer;
    for (long r = first; r < first + count; r++) {
        const uint8_t* in = buffer + r * rowBytes;
        uint8_t* out = image + r * pr;
        for (int g = 0; g < groups; g++) {
            const int n = width - g * gp < gp ? width - g * gp : gp;
            const uint8_t* px = in + (long)g * gp * pb;
            uint8_t* o = out + (long)g * gb;
            if constexpr (L == IpPacked::Gl36)
                Pack36<kGl36, IpOrder::Gl>(px, n, o);
            else if constexpr (L == IpPacked::Ogl36)
                Pack36<kOgl36, IpOrder::Ogl>(px, n, o);
            else
                Pack48(px, n, o);
        }
    }
}

void PackRows(IpPacked layout, const IpRows& f, uint8_t* image, long first, long count) {
    switch (layout) {
    case IpPacked::Gl36:
        PackRowsOf<IpPacked::Gl36>(f, image, first, count);
        break;
    case IpPacked::Ogl36:
        PackRowsOf<IpPacked::Ogl36>(f, image, first, count);
        break;
    case IpPacked::Gl48:
        PackRowsOf<IpPacked::Gl48>(f, image, first, count);
        break;
    }
}

// Unpacks one group (n pixels) of a row.
template <IpPacked L, IpOrder O>
inline void UnpackGroup(const uint8_t* in, int n, uint8_t* px) {
    if constexpr (L == IpPacked::Gl36)
        Unpack36<kGl36, O>(in, n, px);
    else if constexpr (L == IpPacked::Ogl36)
        Unpack36<kOgl36, O>(in, n, px);
    else
        Unpack48(in, n, px);
}

// Over its own image (growing) the frame is unpacked last row first and, within a row, last
// group first; into another buffer front to back. Everything the loops use is a local, so the
// byte stores do not make the compiler read it again.
template <IpPacked L, IpOrder O>
void UnpackRowsOf(const uint8_t* image, const IpRows& f, long first, long count, bool backward) {
    constexpr int gp = L == IpPacked::Gl48 ? 2 : 8, gb = L == IpPacked::Gl48 ? 12 : 36;
    constexpr int pb = O == IpOrder::Ogl ? 6 : 8;
    const long pr = IpPackedRowBytes(L, f.width), rowBytes = f.rowBytes;
    const int full = f.width / gp, rest = f.width % gp;
    uint8_t* const buffer = f.buffer;
    for (long i = 0; i < count; i++) {
        const long r = backward ? first + count - 1 - i : first + i;
        const uint8_t* in = image + r * pr;
        uint8_t* out = buffer + r * rowBytes;
        if (backward) {
            if (rest) UnpackGroup<L, O>(in + (long)full * gb, rest, out + (long)full * gp * pb);
            for (int g = full - 1; g >= 0; g--)
                UnpackGroup<L, O>(in + (long)g * gb, gp, out + (long)g * gp * pb);
        } else {
            for (int g = 0; g < full; g++)
                UnpackGroup<L, O>(in + (long)g * gb, gp, out + (long)g * gp * pb);
            if (rest) UnpackGroup<L, O>(in + (long)full * gb, rest, out + (long)full * gp * pb);
        }
    }
}

void UnpackRows(IpPacked layout, const uint8_t* image, const IpRows& f, IpOrder order, long first,
                long count, bool backward) {
    switch (layout) {
    case IpPacked::Gl36:
        if (order == IpOrder::Gl)
            UnpackRowsOf<IpPacked::Gl36, IpOrder::Gl>(image, f, first, count, backward);
        else
            UnpackRowsOf<IpPacked::Gl36, IpOrder::Ogl>(image, f, first, count, backward);
        break;
    case IpPacked::Ogl36:
        UnpackRowsOf<IpPacked::Ogl36, IpOrder::Ogl>(image, f, first, count, backward);
        break;
    case IpPacked::Gl48:
        UnpackRowsOf<IpPacked::Gl48, IpOrder::Gl>(image, f, first, count, backward);
        break;
    }
}

} // namespace

long IpPackedRowBytes(IpPacked layout, int width) {
    const int gp = GroupPixels(layout);
    return (long)((width + gp - 1) / gp) * GroupBytes(layout);
}

void IpPackFrame(IpPacked layout, const IpRows& frame, uint8_t* image) {
    IP_ASSERT(frame.width >= 0 && frame.height >= 0);
    const long pr = IpPackedRowBytes(layout, frame.width);
    IP_ASSERT(frame.rowBytes >= (long)frame.width * FramePixelBytes(layout));
    const long frameBytes = frame.rowBytes * frame.height, imageBytes = pr * frame.height;
    if (!IpOverlap(frame.buffer, frameBytes, image, imageBytes)) {
        IpSplit(frame.height, true,
                [&](long first, long count) { PackRows(layout, frame, image, first, count); });
    } else if (image == frame.buffer && pr <= frame.rowBytes) {
        // Each packed row ends before the next frame row starts: pack front to back over itself.
        PackRows(layout, frame, image, 0, frame.height);
    } else {
        // Rows too narrow to pack over themselves: pack from a copy of the frame.
        IpWork<uint8_t> copy = IpCopyOf(frame.buffer, frameBytes);
        IpRows from = frame;
        from.buffer = copy.get();
        PackRows(layout, from, image, 0, frame.height);
    }
}

void IpUnpackFrame(IpPacked layout, const uint8_t* image, const IpRows& frame, IpOrder order) {
    IP_ASSERT(frame.width >= 0 && frame.height >= 0);
    IP_ASSERT(layout == IpPacked::Gl36 ||
              order == (layout == IpPacked::Ogl36 ? IpOrder::Ogl : IpOrder::Gl));
    const long pr = IpPackedRowBytes(layout, frame.width);
    IP_ASSERT(frame.rowBytes >= (long)frame.width * (order == IpOrder::Ogl ? 6 : 8));
    const long frameBytes = frame.rowBytes * frame.height, imageBytes = pr * frame.height;
    if (!IpOverlap(frame.buffer, frameBytes, image, imageBytes)) {
        IpSplit(frame.height, true, [&](long first, long count) {
            UnpackRows(layout, image, frame, order, first, count, false);
        });
    } else if (image == frame.buffer && pr <= frame.rowBytes) {
        UnpackRows(layout, image, frame, order, 0, frame.height, true);
    } else {
        IpWork<uint8_t> copy = IpCopyOf(image, imageBytes);
        UnpackRows(layout, copy.get(), frame, order, 0, frame.height, false);
    }
}
