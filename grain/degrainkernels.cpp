// Grain removal kernels: the edge map and the blend (the smoothing passes are degrainsmooth).
#include "grain/degrainkernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "dsp/dsptarget.h"
#include "grain/grainsplit.h"

namespace {

// Computes the two pixel steps on either side of the smoothing: an edge map of an image area, and
// a per-channel mix of the front and its smoothed copy, weighted through tables indexed by that
// map. pipSobel goes through Sobel and SobelRows to SobelRow, which degrainEdgeRow calls directly
// for a single row. pipMultLut goes to MultLut, or to MultLut8 for 8-bit pixels. GrainSplit cuts
// whole areas into bands of rows, and a band writes its own output rows. Strides count bytes, not
// pixels, so rows are reached through At.
template <class T>
T* At(T* p, std::ptrdiff_t bytes) {
    using U = std::remove_const_t<T>;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(const_cast<U*>(p)) + bytes);
}

// The pixel size picks the clamp: three bytes means 8-bit samples, any other size is taken as
// 16-bit words.
template <class P>
constexpr int Max() {
    return sizeof(P) == 3 ? 255 : 65535;
}

// ---- Edge map ----

// The inner samples of an edge-map row with AVX2, 32 bytes or 16 words at a time: unsigned
// differences both ways ORed give |x - y|, and the saturating sum is the clamp at the maximum.
ZINTH_TARGET_BEGIN("avx2")

inline __m256i Load256(const void* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The unnamed last argument carries no value, its type picks the byte or the word overload. One of
// the two saturated differences is zero: for 10 and 14 they are 0 and 4, and the OR gives 4.
inline __m256i Difference(__m256i x, __m256i y, uint8_t) {
    return _mm256_or_si256(_mm256_subs_epu8(x, y), _mm256_subs_epu8(y, x));
}
inline __m256i Difference(__m256i x, __m256i y, uint16_t) {
    return _mm256_or_si256(_mm256_subs_epu16(x, y), _mm256_subs_epu16(y, x));
}
inline __m256i SaturatedSum(__m256i x, __m256i y, uint8_t) {
    return _mm256_adds_epu8(x, y);
}
inline __m256i SaturatedSum(__m256i x, __m256i y, uint16_t) {
    return _mm256_adds_epu16(x, y);
}

// Reads three samples before i and three past the end of the vector, so the caller must keep i
// within the inner columns. SobelRow's limits do this: i starts at 3 or later, and the last read
// ends at or before sample 3 * width.
template <class S>
inline __m256i Edge(const S* r, const S* a, const S* b, int i) {
    const __m256i dx = Difference(Load256(r + i + 3), Load256(r + i - 3), S());
    const __m256i dy = Difference(Load256(b + i), Load256(a + i), S());
    return SaturatedSum(dx, dy, S());
}

// Samples [from, to) of whole vectors; returns where it stopped.
template <class S>
int EdgeSamplesAvx2(const S* r, const S* a, const S* b, S* o, int from, int to) {
    constexpr int step = 32 / sizeof(S);
    int i = from;
    // Fewer than step samples can be left over; the returned index tells SobelRow where its plain
    // loop goes on.
    for (; i + step <= to; i += step)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i), Edge(r, a, b, i));
    return i;
}

ZINTH_TARGET_END

const bool kEdgeAvx2 = [] {
    // This runs during static initialisation, so the processor data is set up explicitly before it
    // is asked for.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// One row of the area: samples of columns x1 to x2 from the row, the rows above and below (the
// mirrored neighbours at the image's borders), saturated sums of the two differences. The
// samples of a pixel's neighbours are 3 samples away, so the inner columns run as one loop over
// samples (whole vectors first with AVX2); the border columns pick their mirrors.
template <class P>
void SobelRow(const P* row, const P* above, const P* below, P* d, int x1, int x2, int width,
              bool vectors) {
    using S = std::conditional_t<sizeof(P) == 3, uint8_t, uint16_t>;
    constexpr int M = Max<P>();
    const S* r = reinterpret_cast<const S*>(row);
    const S* a = reinterpret_cast<const S*>(above);
    const S* b = reinterpret_cast<const S*>(below);
    // d holds just columns x1 to x2, while the loops index by image column. The shift makes both
    // agree: with x1 = 10, o[30] is the first sample of d.
    S* o = reinterpret_cast<S*>(d) - 3 * x1;
    // Takes the left and right neighbour columns separately so that a border can pass its mirror
    // for both. The horizontal difference is then zero, and a border column shows the vertical
    // difference alone.
    auto pixel = [&](int x, int xl, int xr) {
        for (int c = 0; c < 3; c++) {
            const int v = std::abs((int)r[3 * xr + c] - (int)r[3 * xl + c]) +
                          std::abs((int)b[3 * x + c] - (int)a[3 * x + c]);
            o[3 * x + c] = (S)(v > M ? M : v);
        }
    };
    // For a width of 100 and an area of 0 to 99 this gives 1 to 98, leaving the two borders to
    // pixel. An area lying wholly on a border gives an empty range, and the loops below do
    // nothing.
    const int inFrom = std::max(x1, 1), inTo = std::min(x2, width - 2); // inner columns
    if (x1 < inFrom) pixel(x1, x1 + 1, x1 + 1);
    int i = 3 * inFrom;
    if (vectors) i = EdgeSamplesAvx2(r, a, b, o, i, 3 * (inTo + 1));
    // Finishes what the vectors left, or does the whole inner range when they are off. The
    // arithmetic is the same, so the switch point does not show.
    for (; i < 3 * (inTo + 1); i++) {
        const int v = std::abs((int)r[i + 3] - (int)r[i - 3]) + std::abs((int)b[i] - (int)a[i]);
        o[i] = (S)(v > M ? M : v);
    }
    if (x2 > inTo && x2 >= inFrom) pixel(x2, x2 - 1, x2 - 1);
}

template <class P>
void SobelRows(const P* src, int srcStride, P* dst, int dstStride, int x1, int x2, int y1,
               int first, int count, int width, int height, bool vectors) {
    for (int y = first; y < first + count; y++) {
        // The first row uses row 1 on both sides and the last row uses the one before it on both
        // sides, so their vertical difference is zero. This needs at least two rows, which Sobel
        // checks.
        const int ya = y > 0 ? y - 1 : y + 1, yb = y < height - 1 ? y + 1 : y - 1;
        // y counts rows of the image, while row 0 of dst is image row y1.
        SobelRow(At(src, (std::ptrdiff_t)y * srcStride), At(src, (std::ptrdiff_t)ya * srcStride),
                 At(src, (std::ptrdiff_t)yb * srcStride),
                 At(dst, (std::ptrdiff_t)(y - y1) * dstStride), x1, x2, width, vectors);
    }
}

template <class P>
void Sobel(const P* src, int srcStride, P* dst, int dstStride, int x1, int y1, int x2, int y2,
           int width, int height) {
    // The mirrors need a second column and a second row to point at. A smaller image or an empty
    // area leaves dst untouched.
    if (width < 2 || height < 2 || x2 < x1 || y2 < y1) return;
    const bool vectors = kEdgeAvx2 && degrainVectorsInUse();
    // Bands are counted from 0 within the area, so y1 is added to get back to image rows.
    GrainSplit(y2 - y1 + 1, 1, 1, [=](int first, int count) {
        SobelRows(src, srcStride, dst, dstStride, x1, x2, y1, y1 + first, count, width, height,
                  vectors);
    });
}

// ---- Blend ----

// Weights above the maximum count as the maximum.
template <int M>
inline unsigned Mix(unsigned f, unsigned s, unsigned l) {
    l = l < (unsigned)M ? l : (unsigned)M;
    // M / 2 rounds the quotient to the nearest level. With M = 255, f = 100, s = 200 and l = 51
    // the sum is 5100 + 40800 + 127 = 46027, which gives 180. A weight of M returns f, a weight of
    // 0 returns s.
    return (l * f + (M - l) * s + M / 2) / M;
}

template <class P, int M>
void MultRows(const P* front, int fs, const P* smooth, int ss, const P* edges, int es, P* out,
              int os, const unsigned* lr, const unsigned* lg, const unsigned* lb, int width,
              int first, int count) {
    // The 12-bit value sits in the top bits of its word, so 4 brings it down to 0 to 4095.
    constexpr int shift = M == 255 ? 0 : 4;
    for (int y = first; y < first + count; y++) {
        const P* f = At(front, (std::ptrdiff_t)y * fs);
        const P* s = At(smooth, (std::ptrdiff_t)y * ss);
        const P* e = At(edges, (std::ptrdiff_t)y * es);
        P* o = At(out, (std::ptrdiff_t)y * os);
        auto mix = [](unsigned fv, unsigned sv, unsigned l) {
            const unsigned v = Mix<M>(fv, sv, l);
            // Repeating the top bits in the low four keeps full scale at full scale: 4095 becomes
            // 65535, where a plain shift would stop at 65520.
            return M == 255 ? v : (v << 4) | (v >> 8);
        };
        for (int x = 0; x < width; x++) {
            // The shifted edge sample indexes the table directly, so the tables need 256 entries
            // for 8 bits and 4096 for 12. A large weight keeps the front, a small one takes the
            // smoothed value.
            o[x].r = (decltype(o[x].r))mix(f[x].r >> shift, s[x].r >> shift, lr[e[x].r >> shift]);
            o[x].g = (decltype(o[x].g))mix(f[x].g >> shift, s[x].g >> shift, lg[e[x].g >> shift]);
            o[x].b = (decltype(o[x].b))mix(f[x].b >> shift, s[x].b >> shift, lb[e[x].b >> shift]);
        }
    }
}

template <class P, int M>
void MultLut(const P* front, int fs, const P* smooth, int ss, const P* edges, int es, P* out,
             int os, const unsigned* lr, const unsigned* lg, const unsigned* lb, int width,
             int rows) {
    if (width < 1 || rows < 1) return;
    GrainSplit(rows, 1, 1, [=](int first, int count) {
        MultRows<P, M>(front, fs, smooth, ss, edges, es, out, os, lr, lg, lb, width, first, count);
    });
}

// The 8-bit blend sixteen samples at a time where the processor has AVX2: each row's weights
// looked up first (one block of the three tables, each channel's 256 after the other's, clamped
// to 255), then L F + (255 - L) S + 127 in 16-bit lanes (at most 65152) divided by 255 as
// (x + 1 + (x >> 8)) >> 8, exact over that range; the same integers as Mix.
ZINTH_TARGET_BEGIN("avx2")

inline __m256i Bytes16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Samples [0, n) of a row, n a multiple of 16.
void Blend8Avx2(const uint8_t* f, const uint8_t* s, const uint8_t* l, uint8_t* o, int n) {
    const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(127),
                  one = _mm256_set1_epi16(1);
    for (int i = 0; i < n; i += 16) {
        const __m256i L = Bytes16(l + i);
        // The two weights add up to 255, so the sum stays within an unsigned 16-bit lane and the
        // low halves of the products are enough.
        const __m256i x = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(L, Bytes16(f + i)),
                             _mm256_mullo_epi16(_mm256_sub_epi16(full, L), Bytes16(s + i))),
            half);
        // The shifts must be logical, since x can exceed 32767 and would count as negative in an
        // arithmetic shift. The largest sum is 65152 + 1 + 254 = 65407, so nothing wraps.
        const __m256i q = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)), 8);
        // packus works within each 128-bit half, which leaves the sixteen results in quadwords 0
        // and 2. The permute brings those two together in the low half for the store.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(q, q), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm256_castsi256_si128(packed));
    }
}

ZINTH_TARGET_END

const bool kBlendAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

void MultLut8(const IpRGB8_s* front, int fs, const IpRGB8_s* smooth, int ss, const IpRGB8_s* edges,
              int es, IpRGB8_s* out, int os, const unsigned* lr, const unsigned* lg,
              const unsigned* lb, int width, int rows) {
    if (width < 1 || rows < 1) return;
    // This choice looks at the processor alone; degrainVectorsInUse does not affect the blend.
    if (!kBlendAvx2) {
        MultLut<IpRGB8_s, 255>(front, fs, smooth, ss, edges, es, out, os, lr, lg, lb, width, rows);
        return;
    }
    uint8_t table[3][256];
    for (int i = 0; i < 256; i++) {
        // The limit comes before the narrowing: a weight of 256 cast directly to a byte would
        // become 0 and turn the blend round.
        table[0][i] = (uint8_t)std::min(lr[i], 255u);
        table[1][i] = (uint8_t)std::min(lg[i], 255u);
        table[2][i] = (uint8_t)std::min(lb[i], 255u);
    }
    // A width of 100 has 300 samples: 288 go through the vectors and the last 12 through Mix.
    const int n = 3 * width, whole = n / 16 * 16;
    // The tables are captured by reference and live on this stack frame, so the bands have to be
    // finished when GrainSplit returns.
    GrainSplit(rows, 1, 1, [=, &table](int first, int count) {
        // One row of weights for each band, reused from row to row and not shared between bands.
        std::unique_ptr<uint8_t[]> weights(new uint8_t[(size_t)n]);
        uint8_t* l = weights.get();
        for (int y = first; y < first + count; y++) {
            const auto* f = reinterpret_cast<const uint8_t*>(At(front, (std::ptrdiff_t)y * fs));
            const auto* s = reinterpret_cast<const uint8_t*>(At(smooth, (std::ptrdiff_t)y * ss));
            const auto* e = reinterpret_cast<const uint8_t*>(At(edges, (std::ptrdiff_t)y * es));
            auto* o = reinterpret_cast<uint8_t*>(At(out, (std::ptrdiff_t)y * os));
            for (int i = 0; i < n; i += 3) {
                l[i] = table[0][e[i]];
                l[i + 1] = table[1][e[i + 1]];
                l[i + 2] = table[2][e[i + 2]];
            }
            Blend8Avx2(f, s, l, o, whole);
            for (int i = whole; i < n; i++)
                o[i] = (uint8_t)Mix<255>(f[i], s[i], l[i]);
        }
    });
}

} // namespace

// The caller picks the mirrored rows at the image's top and bottom; the left and right mirrors are
// handled inside. Column x1 lands in the first pixel of d.
void degrainEdgeRow(const IpRGB8_s* row, const IpRGB8_s* above, const IpRGB8_s* below, IpRGB8_s* d,
                    int x1, int x2, int width) {
    SobelRow(row, above, below, d, x1, x2, width, kEdgeAvx2 && degrainVectorsInUse());
}
void degrainEdgeRow(const IpRGB16_s* row, const IpRGB16_s* above, const IpRGB16_s* below,
                    IpRGB16_s* d, int x1, int x2, int width) {
    SobelRow(row, above, below, d, x1, x2, width, kEdgeAvx2 && degrainVectorsInUse());
}
void pipSobel(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride, int x1, int y1,
              int x2, int y2, int width, int height) {
    Sobel(src, srcStride, dst, dstStride, x1, y1, x2, y2, width, height);
}
void pipSobel(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride, int x1, int y1,
              int x2, int y2, int width, int height) {
    Sobel(src, srcStride, dst, dstStride, x1, y1, x2, y2, width, height);
}
void pipMultLut(const IpRGB8_s* front, int frontStride, const IpRGB8_s* smooth, int smoothStride,
                const IpRGB8_s* edges, int edgeStride, IpRGB8_s* out, int outStride,
                const unsigned* redLut, const unsigned* greenLut, const unsigned* blueLut,
                int width, int rows) {
    MultLut8(front, frontStride, smooth, smoothStride, edges, edgeStride, out, outStride, redLut,
             greenLut, blueLut, width, rows);
}
// The 12-bit depth has no vector path here and runs through the plain loop.
void pipMultLut(const IpRGB12_s* front, int frontStride, const IpRGB12_s* smooth, int smoothStride,
                const IpRGB12_s* edges, int edgeStride, IpRGB12_s* out, int outStride,
                const unsigned* redLut, const unsigned* greenLut, const unsigned* blueLut,
                int width, int rows) {
    MultLut<IpRGB12_s, 4095>(front, frontStride, smooth, smoothStride, edges, edgeStride, out,
                             outStride, redLut, greenLut, blueLut, width, rows);
}
