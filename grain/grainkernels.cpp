// Grain synthesis kernels: noise, the packed-table filter passes and the table application.
#include "grain/grainkernels.h"

#include <algorithm>
#include <cstddef>

#include "dsp/ipfastconv.h"
#include "dsp/ipnoise.h"
#include "grain/grainsplit.h"

namespace {

// Makes grain and lays it over a picture: pipNoise fills a plane with seeded noise, pipFilterX and
// pipFilterY filter planes along rows and columns, and the pipApplyGrain family turns 8-bit grain
// into a change of the front picture, with or without a matte. The work goes through GrainSplit in
// pieces of rows, and the result must not depend on where the cuts fall, so seeds and borders are
// worked out from positions in the whole area. Strides are in bytes, which is why GrainAt steps
// through char pointers.
template <class T>
T* GrainAt(T* p, std::ptrdiff_t bytes) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(const_cast<std::remove_const_t<T>*>(p)) +
                                bytes);
}

// The generator x' = 1664525 x + 1013904223 advanced by k steps at once: x -> a x + c.
void LcgJump(uint64_t k, uint32_t* a, uint32_t* c) {
    // (ra, rc) is the jump gathered so far and starts as the identity, so k = 0 changes nothing.
    // (sa, sc) is a jump of 1, 2, 4, ... steps, doubled each turn and taken in when its bit of k
    // is set: k = 5 joins the jumps of 1 and 4. Unsigned wrap-around supplies the modulus of 2^32.
    uint32_t ra = 1, rc = 0, sa = 1664525u, sc = 1013904223u;
    while (k) {
        if (k & 1) {
            ra = sa * ra;
            rc = sa * rc + sc;
        }
        // sc must come before sa, because applying the jump twice gives sa * (sa * x + sc) + sc,
        // which needs the old sa.
        sc = sa * sc + sc;
        sa = sa * sa;
        k >>= 1;
    }
    *a = ra;
    *c = rc;
}

} // namespace

void pipNoise(uint8_t* plane, int pixelStep, int rowStride, int x1, int y1, int x2, int y2,
              unsigned int seed) {
    // Both corners belong to the box: x1 = 10 and x2 = 19 make a width of 10.
    const int width = x2 - x1 + 1, rows = y2 - y1 + 1;
    if (width < 1 || rows < 1) return;
    uint32_t ja, jc;
    // Counts four generator steps per pixel, so x1 = 10 skips 40. A box that starts inside a row
    // then gets the noise those pixels would have had in a row started at column 0.
    LcgJump(4ull * (uint64_t)x1, &ja, &jc);
    GrainSplit(rows, 1, 1, [=](int first, int count) {
        // Row seeds form a chain from row 0 of the plane, so each piece walks the chain to its own
        // first row: y1 = 100 and first = 20 take 120 steps. Starting from seed directly would
        // repeat the same rows in every piece.
        unsigned s = seed;
        for (int y = 0; y < y1 + first; y++)
            s = ipNoiseLineSeed(s);
        for (int r = 0; r < count; r++, s = ipNoiseLineSeed(s)) {
            const std::ptrdiff_t row = (std::ptrdiff_t)(y1 + first + r) * rowStride;
            // The jump goes into the argument only; s stays the unshifted row seed, from which the
            // next row's seed is made.
            ipGaussianNoise(plane + row + (std::ptrdiff_t)x1 * pixelStep, pixelStep, width,
                            ja * s + jc);
        }
    });
}

void ipGrainFilterLine(const uint8_t* src, int step, uint8_t* dst, int dstStep, int n, const int* a,
                       const int* b, const int* c, int bias) {
    // The borders mirror without repeating the end sample: position -1 reads sample 1 and moves
    // forward, position n reads sample n - 2 and moves backward.
    if (n >= GRAIN_FILTER_BAND_ROWS) {
        ipFastConv8(src, src + step, src + (std::ptrdiff_t)(n - 2) * step, step, step, -step, a, b,
                    c, bias, dst, dstStep, n);
        return;
    }
    // Short lines: the mirrored line laid out long enough for the packed kernel.
    const int m = GRAIN_FILTER_BAND_ROWS;
    // Eight extra samples on each side are what the kernel may reach, so sample j is kept at
    // line[j + 8].
    uint8_t line[m + 16], out[m];
    for (int j = -8; j < m + 8; j++)
        line[j + 8] = src[(std::ptrdiff_t)GrainMirror(j, n) * step];
    // The side pointers run outward through the laid-out margins here, as the mirroring is already
    // in the data. All m results go to out, and only the first n belong to the line.
    ipFastConv8(line + 8, line + 7, line + 8 + m, 1, -1, 1, a, b, c, bias, out, 1, m);
    for (int i = 0; i < n; i++)
        dst[(std::ptrdiff_t)i * dstStep] = out[i];
}

void pipFilterY(const uint8_t* src, int srcStep, int srcStride, uint8_t* dst, int dstStep,
                int dstStride, const int* a, const int* b, const int* c, int bias, int width,
                int height) {
    if (width < 1 || height < 1) return;
    // The second argument keeps bands from getting shorter than the packed kernel can take, since
    // the band path below calls it directly. Bands also read source rows of their neighbours, so
    // with more than one band dst must not be the same samples as src: a neighbour could already
    // be filtered.
    GrainSplit(height, GRAIN_FILTER_BAND_ROWS, 1, [=](int first, int count) {
        const uint8_t* s0 = src + (std::ptrdiff_t)first * srcStride;
        uint8_t* d0 = dst + (std::ptrdiff_t)first * dstStride;
        // A single piece may be shorter than the kernel's minimum, and ipGrainFilterLine has the
        // short-line path for that.
        if (first == 0 && count == height) {
            for (int x = 0; x < width; x++)
                ipGrainFilterLine(s0 + (std::ptrdiff_t)x * srcStep, srcStride,
                                  d0 + (std::ptrdiff_t)x * dstStep, dstStride, height, a, b, c,
                                  bias);
            return;
        }
        // A band: the real rows of its neighbours across its borders, mirrored only at the
        // area's top and bottom (every band has at least 15 rows, so the mirror and the
        // neighbours' 8 rows stay inside the area).
        for (int x = 0; x < width; x++) {
            const uint8_t* s = s0 + (std::ptrdiff_t)x * srcStep;
            // A band starting at row 20 reads 19, 18, ... above itself; the top band has nothing
            // there and reads 1, 2, ... instead.
            const uint8_t* left = first == 0 ? s + srcStride : s - srcStride;
            const int leftStep = first == 0 ? srcStride : -srcStride;
            const bool last = first + count == height;
            // For a height of 60, the last band continues with rows 58, 57, ...; any other band
            // goes on with the first row after its own.
            const uint8_t* right = last ? s + (std::ptrdiff_t)(count - 2) * srcStride
                                        : s + (std::ptrdiff_t)count * srcStride;
            const int rightStep = last ? -srcStride : srcStride;
            ipFastConv8(s, left, right, srcStride, leftStep, rightStep, a, b, c, bias,
                        d0 + (std::ptrdiff_t)x * dstStep, dstStride, count);
        }
    });
}

void pipFilterX(const uint8_t* src, int srcStep, int srcStride, uint8_t* dst, int dstStep,
                int dstStride, const int* a, const int* b, const int* c, int bias, int width,
                int height) {
    if (width < 1 || height < 1) return;
    // Rows do not depend on each other here, so pieces of a single row are allowed and no borders
    // need sharing.
    GrainSplit(height, 1, 1, [=](int first, int count) {
        for (int y = first; y < first + count; y++)
            ipGrainFilterLine(src + (std::ptrdiff_t)y * srcStride, srcStep,
                              dst + (std::ptrdiff_t)y * dstStride, dstStep, width, a, b, c, bias);
    });
}

namespace {

// What the templates below need to know of a pixel depth: L is the highest level, S and H the
// shift and its rounding half for the matte mix, and Level and Store convert between stored
// components and levels from 0 to L.
template <int Bits>
struct GrainDepth;
template <>
struct GrainDepth<8> {
    using P = IpRGB8_s;
    static constexpr int L = 255, H = 128, S = 8;
    static int Level(uint8_t v) { return v; }
    static uint8_t Store(int v) { return (uint8_t)v; }
};
template <>
struct GrainDepth<12> {
    using P = IpRGB12_s;
    static constexpr int L = 4095, H = 2048, S = 12;
    // The level sits in the upper 12 of 16 bits.
    static int Level(uint16_t v) { return v >> 4; }
    // The low four bits are filled with the top four of the level, so that full scale stays full:
    // 4095 becomes 65520 + 15 = 65535. Level undoes this exactly.
    static uint16_t Store(int v) { return (uint16_t)(v * 16 + v / 256); }
};

template <int L>
inline int Grained(const float* gain, const float* offset, int v, int n) {
    const float f = gain[v] * (float)n + offset[v];
    // The limits are tested on the float, before the conversion, because converting a float
    // outside the range of int is undefined. A NaN fails both tests and gives 0.
    const int g = f >= (float)L ? L : f > 0.0f ? (int)f : 0;
    return g;
}

template <int Bits>
void ApplyRows(const typename GrainDepth<Bits>::P* front, int frontStride, const IpRGB8_s* grain,
               int grainStride, typename GrainDepth<Bits>::P* out, int outStride,
               const GrainLuts& t, int width, int first, int count) {
    using D = GrainDepth<Bits>;
    // y counts from the top of the picture, as the pointers passed in are those of the whole
    // picture and not of the piece.
    for (int y = first; y < first + count; y++) {
        const auto* f = GrainAt(front, (std::ptrdiff_t)y * frontStride);
        const IpRGB8_s* n = GrainAt(grain, (std::ptrdiff_t)y * grainStride);
        auto* o = GrainAt(out, (std::ptrdiff_t)y * outStride);
        for (int x = 0; x < width; x++) {
            // Each component is read before the same one is written, so out may be the front
            // picture itself if the strides agree.
            o[x].r = D::Store(Grained<D::L>(t.redGain, t.redOffset, D::Level(f[x].r), n[x].r));
            o[x].g = D::Store(Grained<D::L>(t.greenGain, t.greenOffset, D::Level(f[x].g), n[x].g));
            o[x].b = D::Store(Grained<D::L>(t.blueGain, t.blueOffset, D::Level(f[x].b), n[x].b));
        }
    }
}

template <int Bits, bool Inv>
inline int GrainMix(int m, int g, int b) {
    using D = GrainDepth<Bits>;
    // After the flip the grained front shows where the matte is black, and the back where it is
    // full.
    if (Inv) m = D::L - m;
    // Both ends are returned exactly because the mix below divides by 2^S and not by L. At 8 bits
    // with g = 200 and b = 0, a full matte would otherwise give 51128 >> 8 = 199; with m = 0 and b
    // = 200 the back would also come out as 199.
    if (m == D::L) return g;
    if (m == 0) return b;
    // An integer blend: m = 128, g = 200 and b = 100 give (12800 - 100 + 128) >> 8 = 50, so 150.
    // The sum is negative when g is below b, and the shift then has to round down, keeping the
    // sign.
    return b + ((m * (g - b) - b + D::H) >> D::S);
}

template <int Bits, bool Inv>
void ApplyMatteRows(const typename GrainDepth<Bits>::P* front, int frontStride,
                    const typename GrainDepth<Bits>::P* back, int backStride,
                    const typename GrainDepth<Bits>::P* matte, int matteStride,
                    const IpRGB8_s* grain, int grainStride, typename GrainDepth<Bits>::P* out,
                    int outStride, const GrainLuts& t, int width, int first, int count) {
    using D = GrainDepth<Bits>;
    for (int y = first; y < first + count; y++) {
        const auto* f = GrainAt(front, (std::ptrdiff_t)y * frontStride);
        const auto* bk = GrainAt(back, (std::ptrdiff_t)y * backStride);
        const auto* mt = GrainAt(matte, (std::ptrdiff_t)y * matteStride);
        const IpRGB8_s* n = GrainAt(grain, (std::ptrdiff_t)y * grainStride);
        auto* o = GrainAt(out, (std::ptrdiff_t)y * outStride);
        for (int x = 0; x < width; x++) {
            // Only the red component of the matte counts; it steers all three channels.
            const int m = D::Level(mt[x].r);
            const int gr = Grained<D::L>(t.redGain, t.redOffset, D::Level(f[x].r), n[x].r);
            const int gg = Grained<D::L>(t.greenGain, t.greenOffset, D::Level(f[x].g), n[x].g);
            const int gb = Grained<D::L>(t.blueGain, t.blueOffset, D::Level(f[x].b), n[x].b);
            o[x].r = D::Store(GrainMix<Bits, Inv>(m, gr, D::Level(bk[x].r)));
            o[x].g = D::Store(GrainMix<Bits, Inv>(m, gg, D::Level(bk[x].g)));
            o[x].b = D::Store(GrainMix<Bits, Inv>(m, gb, D::Level(bk[x].b)));
        }
    }
}

template <int Bits>
void Apply(const typename GrainDepth<Bits>::P* front, int frontStride, const IpRGB8_s* grain,
           int grainStride, typename GrainDepth<Bits>::P* out, int outStride, const GrainLuts& t,
           int width, int height) {
    if (width < 1 || height < 1) return;
    // The tables are captured by reference and not copied, so they must stay unchanged until the
    // last piece is done.
    GrainSplit(height, 1, 1, [=, &t](int first, int count) {
        ApplyRows<Bits>(front, frontStride, grain, grainStride, out, outStride, t, width, first,
                        count);
    });
}

template <int Bits, bool Inv>
void ApplyMatte(const typename GrainDepth<Bits>::P* front, int frontStride,
                const typename GrainDepth<Bits>::P* back, int backStride,
                const typename GrainDepth<Bits>::P* matte, int matteStride, const IpRGB8_s* grain,
                int grainStride, typename GrainDepth<Bits>::P* out, int outStride,
                const GrainLuts& t, int width, int height) {
    // An empty area returns before any split and leaves out untouched.
    if (width < 1 || height < 1) return;
    GrainSplit(height, 1, 1, [=, &t](int first, int count) {
        ApplyMatteRows<Bits, Inv>(front, frontStride, back, backStride, matte, matteStride, grain,
                                  grainStride, out, outStride, t, width, first, count);
    });
}

} // namespace

// The pixel type chooses the depth and the presence of back and matte chooses the mix; the grain
// is 8-bit in every overload, so the 12-bit tables must scale it to 4095 levels themselves.
void pipApplyGrain(const IpRGB8_s* front, int frontStride, const IpRGB8_s* grain, int grainStride,
                   IpRGB8_s* out, int outStride, const GrainLuts& luts, int width, int height) {
    Apply<8>(front, frontStride, grain, grainStride, out, outStride, luts, width, height);
}
void pipApplyGrain(const IpRGB12_s* front, int frontStride, const IpRGB8_s* grain, int grainStride,
                   IpRGB12_s* out, int outStride, const GrainLuts& luts, int width, int height) {
    Apply<12>(front, frontStride, grain, grainStride, out, outStride, luts, width, height);
}
// A full matte shows the grained front, a zero matte the plain back; grain is never added to the
// back.
void pipApplyGrain(const IpRGB8_s* front, int frontStride, const IpRGB8_s* back, int backStride,
                   const IpRGB8_s* matte, int matteStride, const IpRGB8_s* grain, int grainStride,
                   IpRGB8_s* out, int outStride, const GrainLuts& luts, int width, int height) {
    ApplyMatte<8, false>(front, frontStride, back, backStride, matte, matteStride, grain,
                         grainStride, out, outStride, luts, width, height);
}
void pipApplyGrain(const IpRGB12_s* front, int frontStride, const IpRGB12_s* back, int backStride,
                   const IpRGB12_s* matte, int matteStride, const IpRGB8_s* grain, int grainStride,
                   IpRGB12_s* out, int outStride, const GrainLuts& luts, int width, int height) {
    ApplyMatte<12, false>(front, frontStride, back, backStride, matte, matteStride, grain,
                          grainStride, out, outStride, luts, width, height);
}
// Takes the same arguments as the matte overload above, with the two ends of the matte exchanged.
void pipApplyGrainInv(const IpRGB8_s* front, int frontStride, const IpRGB8_s* back, int backStride,
                      const IpRGB8_s* matte, int matteStride, const IpRGB8_s* grain,
                      int grainStride, IpRGB8_s* out, int outStride, const GrainLuts& luts,
                      int width, int height) {
    ApplyMatte<8, true>(front, frontStride, back, backStride, matte, matteStride, grain,
                        grainStride, out, outStride, luts, width, height);
}
void pipApplyGrainInv(const IpRGB12_s* front, int frontStride, const IpRGB12_s* back,
                      int backStride, const IpRGB12_s* matte, int matteStride,
                      const IpRGB8_s* grain, int grainStride, IpRGB12_s* out, int outStride,
                      const GrainLuts& luts, int width, int height) {
    ApplyMatte<12, true>(front, frontStride, back, backStride, matte, matteStride, grain,
                         grainStride, out, outStride, luts, width, height);
}
