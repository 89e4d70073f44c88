// The two smoothing passes of grain removal as direct separable convolutions with the 17 taps
// the kernel spectrum holds. Samples become floats once per pass (a row with its mirrored
// margins, or a ring of 17 rows of a column strip), and every output sample is
//     w8 x0 + w7 (x-1 + x+1) + ... + w0 (x-8 + x+8)
// summed in single precision in that order, each pair's product added by a fused multiply-add,
// then rounded to the nearest level and clamped. The AVX2 form works eight interleaved samples
// at once with the very same operations, so it and the plain form give the same bytes, and no
// sample depends on where a split of the rows over the processors falls: the mirrors at a region's
// ends are taken about the region's own first and last pixels, whatever band a row is in.
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "dsp/dsptarget.h"
#include "dsp/rgbfft.h"
#include "grain/degrainkernels.h"
#include "grain/grainkernels.h"
#include "grain/grainsplit.h"

namespace {

constexpr int kTaps = DEGRAIN_TAPS, kMid = DEGRAIN_TAPS / 2;
// Samples worked at once: three vectors of eight, so each vector's lanes keep one channel order.
constexpr int kLaneGroup = 24;
// Pixels in a column strip of the vertical pass: its ring of 17 float rows stays in the L1 cache.
constexpr int kStrip = 64;

template <class T>
T* Offset(T* p, std::ptrdiff_t bytes) {
    using U = std::remove_const_t<T>;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(const_cast<U*>(p)) + bytes);
}

// The weights of the three channels, laid out for the vectors of a group: lanes[v][k][i] is the
// weight of tap pair k (k = 8 the centre) for lane i of vector v, whose channel is (8v + i) % 3.
struct Weights {
    alignas(32) float lanes[3][kMid + 1][8];
    float full; // the largest level: 255 or 65535
};

// The taps back from the spectrum: its inverse transform is 32 times the scaled taps, which hold
// `full` / (32 sum), so dividing by `full` leaves taps that sum to 1. The kernel is symmetric; a
// tap and its mirror are averaged, which also evens out the transforms' rounding.
Weights WeightsOf(const rgbcomplex_t* spectrum, float full) {
    rgbcomplex_t v[DEGRAIN_FFT];
    std::memcpy(v, spectrum, sizeof v);
    rgbifft(v, 1, DEGRAIN_FFT);
    Weights w{};
    w.full = full;
    for (int c = 0; c < 3; c++) {
        const float* re = &v[0].r.re + 2 * c;
        for (int k = 0; k <= kMid; k++) {
            const float t = (re[6 * k] + re[6 * (kTaps - 1 - k)]) / (2 * full);
            for (int lane = 0; lane < kLaneGroup; lane++)
                if (lane % 3 == c) w.lanes[lane / 8][k][lane % 8] = t;
        }
    }
    return w;
}

template <class S>
constexpr float Full() {
    return sizeof(S) == 1 ? 255.0f : 65535.0f;
}

// One output sample at index n from 17 runs of floats, tap k at base + k Step (tap 8 the centre).
template <int Step, class S>
inline S Tap(const float* base, const Weights& w, int n) {
    const int v = (n % kLaneGroup) / 8, lane = n % 8;
    const float* x = base + n;
    float acc = w.lanes[v][kMid][lane] * x[kMid * Step];
    for (int k = 0; k < kMid; k++)
        acc = std::fma(w.lanes[v][k][lane], x[k * Step] + x[(kTaps - 1 - k) * Step], acc);
    float r = acc + 0.5f;
    r = r < Full<S>() ? r : Full<S>();
    r = r > 0.0f ? r : 0.0f;
    return (S)(int)r;
}

template <int Step, class S>
void FilterPlain(const float* base, const Weights& w, int n, S* out) {
    for (int i = 0; i < n; i++)
        out[i] = Tap<Step, S>(base, w, i);
}

ZINTH_TARGET_BEGIN("avx2,fma")

// The nine weights of one vector place of a group, held in registers across a line.
struct TapVectors {
    __m256 k[kMid + 1];
};

inline TapVectors TapsOf(const Weights& w, int v) {
    TapVectors t;
    for (int k = 0; k <= kMid; k++)
        t.k[k] = _mm256_load_ps(w.lanes[v][k]);
    return t;
}

// One output vector from 17 runs, tap k at x + k Step: the plain code's sum, vector-wide.
template <int Step>
inline __m256 Tap8(const float* x, const TapVectors& t) {
    __m256 acc = _mm256_mul_ps(t.k[kMid], _mm256_loadu_ps(x + kMid * Step));
#pragma GCC unroll 8
    for (int k = 0; k < kMid; k++) {
        const __m256 pair = _mm256_add_ps(_mm256_loadu_ps(x + k * Step),
                                          _mm256_loadu_ps(x + (kTaps - 1 - k) * Step));
        acc = _mm256_fmadd_ps(t.k[k], pair, acc);
    }
    return acc;
}

// Rounded to the nearest level and clamped, still a float: the value the plain code stores.
inline __m256 LevelOf(__m256 acc, __m256 top) {
    const __m256 r = _mm256_max_ps(_mm256_min_ps(_mm256_add_ps(acc, _mm256_set1_ps(0.5f)), top),
                                   _mm256_setzero_ps());
    return _mm256_round_ps(r, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

template <class S>
inline void StoreLevels(__m256 level, S* out) {
    const __m256i q = _mm256_cvttps_epi32(level);
    const __m128i words = _mm256_castsi256_si128(
        _mm256_permute4x64_epi64(_mm256_packus_epi32(q, _mm256_setzero_si256()), 0x08));
    if constexpr (sizeof(S) == 1)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
}

// n a multiple of kLaneGroup; every run readable for n floats. One vector place at a time, so
// that its weights stay in registers.
template <int Step, class S>
void FilterAvx2(const float* base, const Weights& w, int n, S* out) {
    const __m256 top = _mm256_set1_ps(Full<S>());
    for (int v = 0; v < 3; v++) {
        const TapVectors t = TapsOf(w, v);
        for (int i = 8 * v; i < n; i += kLaneGroup)
            StoreLevels(LevelOf(Tap8<Step>(base + i, t), top), out + i);
    }
}

ZINTH_TARGET_END

const bool kAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}();
// Set between renders only (degrainSmoothVectors), read by the passes.
std::atomic<bool> useAvx2{kAvx2};

// n samples into out; the runs are readable for n rounded up to a whole group.
template <int Step, class S>
void SmoothLine(const float* base, const Weights& w, int n, S* out) {
    if (!useAvx2.load(std::memory_order_relaxed)) {
        FilterPlain<Step, S>(base, w, n, out);
        return;
    }
    const int whole = n / kLaneGroup * kLaneGroup;
    FilterAvx2<Step, S>(base, w, whole, out);
    if (whole < n) {
        S tail[kLaneGroup];
        FilterAvx2<Step, S>(base + whole, w, kLaneGroup, tail);
        std::memcpy(out + whole, tail, (size_t)(n - whole) * sizeof(S));
    }
}

template <class P>
using Sample = std::conditional_t<sizeof(P) == 3, uint8_t, uint16_t>;

inline int RoundUp(int n) {
    return (n + kLaneGroup - 1) / kLaneGroup * kLaneGroup;
}

template <class S>
float* CopyPlain(const S* from, const S* to, float* l) {
    return std::copy(from, to, l);
}

// Pixels [from, to) of a row of `width` pixels as floats, mirrored beyond its ends.
template <class S, float* (*Copy)(const S*, const S*, float*) = CopyPlain<S>>
float* LineOf(const S* row, int width, int from, int to, float* l) {
    auto mirrored = [&](int a, int b) {
        for (int j = a; j < b; j++) {
            const S* p = row + 3 * GrainMirror(j, width);
            *l++ = p[0], *l++ = p[1], *l++ = p[2];
        }
    };
    const int in0 = std::clamp(from, 0, width), in1 = std::clamp(to, in0, width);
    mirrored(from, in0);
    l = Copy(row + 3 * in0, row + 3 * in1, l);
    mirrored(std::max(in1, from), to);
    return l;
}

// Rows [first, first + count): each row with 8 mirrored pixels on either side as floats, then
// filtered along the row.
template <class P>
void RowsSpan(const P* src, int srcStride, P* dst, int dstStride, const Weights& w, int width,
              int first, int count) {
    using S = Sample<P>;
    const int n = 3 * width, padded = RoundUp(n);
    std::unique_ptr<float[]> line(new float[(size_t)padded + 3 * (kTaps - 1)]());
    for (int y = first; y < first + count; y++) {
        const S* row = reinterpret_cast<const S*>(Offset(src, (std::ptrdiff_t)y * srcStride));
        LineOf(row, width, -kMid, width + kMid, line.get());
        SmoothLine<3>(line.get(), w, n,
                      reinterpret_cast<S*>(Offset(dst, (std::ptrdiff_t)y * dstStride)));
    }
}

// The vertical pass with AVX2: the same sums as ColumnsBand, in strips whose ring holds 18 rows
// (twice, as there), so that two output rows come from one sweep over the ring: row y's taps are
// rows y - 8 .. y + 8, row y + 1's the same moved on by one, and each row loaded serves both.
// Rows come into the ring already rounded to levels as floats, with no bytes between. Strips of
// 64 pixels keep the ring (27 kB) in the L1 cache; 48 took 12 % longer a 2K frame (the rows'
// margins are worked once a strip), 96 no less.
constexpr int kStripAvx2 = 64;
constexpr int kRing = kTaps + 1;

ZINTH_TARGET_BEGIN("avx2,fma")

inline __m256 Floats8(const uint8_t* s) {
    return _mm256_cvtepi32_ps(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s))));
}
inline __m256 Floats8(const uint16_t* s) {
    return _mm256_cvtepi32_ps(
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
}

template <class S>
float* CopyAvx2(const S* from, const S* to, float* l) {
    const int n = (int)(to - from);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(l + i, Floats8(from + i));
    for (; i < n; i++)
        l[i] = (float)from[i];
    return l + n;
}

// A ring slot and its twin from n samples.
template <class S>
void SlotFromSamples(const S* from, int n, float* slot, float* twin) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 f = Floats8(from + i);
        _mm256_store_ps(slot + i, f);
        _mm256_store_ps(twin + i, f);
    }
    for (; i < n; i++)
        slot[i] = twin[i] = (float)from[i];
}

// A ring slot and its twin from a line with its margins: filtered along the row and rounded to
// levels, whole groups (up to RoundUp(n) samples written).
void SlotFromLine(const float* line, const Weights& w, int n, float* slot, float* twin) {
    const __m256 top = _mm256_set1_ps(w.full);
    const int end = RoundUp(n);
    for (int v = 0; v < 3; v++) {
        const TapVectors t = TapsOf(w, v);
        for (int i = 8 * v; i < end; i += kLaneGroup) {
            const __m256 r = LevelOf(Tap8<3>(line + i, t), top);
            _mm256_store_ps(slot + i, r);
            _mm256_store_ps(twin + i, r);
        }
    }
}

// Output rows from the ring: x is the slot of the first row's top tap, rows one slot (Step
// floats) apart; with b, the row below too, from the next 17 slots. n samples each.
template <int Step, class S>
void ColumnLevels(const float* x, const Weights& w, int n, S* a, S* b) {
    const __m256 top = _mm256_set1_ps(w.full);
    const int whole = n / kLaneGroup * kLaneGroup, end = RoundUp(n);
    S tailA[kLaneGroup], tailB[kLaneGroup];
    for (int v = 0; v < 3; v++) {
        const TapVectors t = TapsOf(w, v);
        for (int i = 8 * v; i < end; i += kLaneGroup) {
            S* oa = i < whole ? a + i : tailA + (i - whole);
            const float* p = x + i;
            if (!b) {
                StoreLevels(LevelOf(Tap8<Step>(p, t), top), oa);
                continue;
            }
            S* ob = i < whole ? b + i : tailB + (i - whole);
            __m256 accA = _mm256_mul_ps(t.k[kMid], _mm256_load_ps(p + kMid * Step));
            __m256 accB = _mm256_mul_ps(t.k[kMid], _mm256_load_ps(p + (kMid + 1) * Step));
#pragma GCC unroll 8
            for (int k = 0; k < kMid; k++) {
                const __m256 lo = _mm256_load_ps(p + (k + 1) * Step);
                const __m256 hi = _mm256_load_ps(p + (kTaps - 1 - k) * Step);
                accA =
                    _mm256_fmadd_ps(t.k[k], _mm256_add_ps(_mm256_load_ps(p + k * Step), hi), accA);
                accB = _mm256_fmadd_ps(
                    t.k[k], _mm256_add_ps(lo, _mm256_load_ps(p + (kTaps - k) * Step)), accB);
            }
            StoreLevels(LevelOf(accA, top), oa);
            StoreLevels(LevelOf(accB, top), ob);
        }
    }
    if (whole < n) {
        std::memcpy(a + whole, tailA, (size_t)(n - whole) * sizeof(S));
        if (b) std::memcpy(b + whole, tailB, (size_t)(n - whole) * sizeof(S));
    }
}

ZINTH_TARGET_END

// The image the fused edge pass takes its rows from, and the region's first pixel in it.
template <class P>
struct EdgeImage {
    const P* image;
    int stride, width, height, x1, y1;
};

// What comes into the ring: the source's samples, its rows smoothed along the row, or the edge
// map's rows of an image smoothed along the row.
enum class RingRows { Samples, Smoothed, Edges };

template <RingRows Mode, class P>
void ColumnsBandAvx2(const P* src, int srcStride, P* dst, int dstStride, const Weights& w,
                     int width, int rows, int first, int count,
                     const EdgeImage<P>* edges = nullptr) {
    using S = Sample<P>;
    constexpr int stripSamples = 3 * kStripAvx2;
    static_assert(stripSamples % kLaneGroup == 0);
    alignas(32) float ring[2 * kRing][stripSamples] = {};
    alignas(32) float line[stripSamples + 3 * (kTaps - 1)] = {};
    auto out = [&](int y) {
        return reinterpret_cast<S*>(Offset(dst, (std::ptrdiff_t)(first + y) * dstStride));
    };
    std::unique_ptr<P[]> edgeRow(Mode == RingRows::Edges ? new P[(size_t)width] : nullptr);
    for (int x0 = 0; x0 < width; x0 += kStripAvx2) {
        const int n = 3 * std::min(kStripAvx2, width - x0);
        auto load = [&](int j) { // band row j (from -8) into its ring slot
            const S* row = nullptr;
            if constexpr (Mode != RingRows::Edges)
                row = reinterpret_cast<const S*>(
                    Offset(src, (std::ptrdiff_t)GrainMirror(first + j, rows) * srcStride));
            float* slot = ring[(j + kRing) % kRing];
            float* twin = slot + kRing * stripSamples;
            if constexpr (Mode == RingRows::Edges) {
                // The pixels of the region row the line reads (its mirrors fall among them).
                const int r = GrainMirror(first + j, rows), iy = edges->y1 + r;
                const int ya = iy > 0 ? iy - 1 : iy + 1;
                const int yb = iy < edges->height - 1 ? iy + 1 : iy - 1;
                auto at = [&](int y) {
                    return Offset(edges->image, (std::ptrdiff_t)y * edges->stride);
                };
                const int lo = std::max(x0 - kMid, 0), hi = std::min(x0 + n / 3 + kMid, width);
                degrainEdgeRow(at(iy), at(ya), at(yb), edgeRow.get() + lo, edges->x1 + lo,
                               edges->x1 + hi - 1, edges->width);
                row = reinterpret_cast<const S*>(edgeRow.get());
            }
            if constexpr (Mode == RingRows::Samples) {
                SlotFromSamples(row + 3 * x0, n, slot, twin);
            } else {
                LineOf<S, CopyAvx2<S>>(row, width, x0 - kMid, x0 + n / 3 + kMid, line);
                SlotFromLine(line, w, n, slot, twin);
            }
        };
        for (int j = -kMid; j < kMid; j++)
            load(j);
        int y = 0;
        for (; y + 1 < count; y += 2) {
            load(y + kMid);
            load(y + kMid + 1);
            ColumnLevels<stripSamples>(ring[(y - kMid + kRing) % kRing], w, n, out(y) + 3 * x0,
                                       out(y + 1) + 3 * x0);
        }
        if (y < count) {
            load(y + kMid);
            ColumnLevels<stripSamples, S>(ring[(y - kMid + kRing) % kRing], w, n, out(y) + 3 * x0,
                                          nullptr);
        }
    }
}

// Rows [first, first + count) of a region of `rows` rows, in strips of columns: a ring of 17
// float rows of the strip slides down the band, reading the real rows of the region beyond the
// band and mirrored rows beyond the region. Each row is held twice, in slots s and s + 17, so
// the 17 rows of any output are 17 consecutive slots. With Rows, each row comes into the ring
// already smoothed along the row (rounded to levels, as the horizontal pass stores it), so the
// two passes run as one with no frame between them.
template <bool Rows, class P>
void ColumnsBand(const P* src, int srcStride, P* dst, int dstStride, const Weights& w, int width,
                 int rows, int first, int count) {
    using S = Sample<P>;
    constexpr int stripSamples = 3 * kStrip;
    static_assert(stripSamples % kLaneGroup == 0);
    alignas(32) float ring[2 * kTaps][stripSamples];
    alignas(32) float line[stripSamples + 3 * (kTaps - 1)] = {};
    S smoothed[stripSamples];
    for (int x0 = 0; x0 < width; x0 += kStrip) {
        const int n = 3 * std::min(kStrip, width - x0);
        for (auto& r : ring)
            std::fill(r + n, r + stripSamples, 0.0f);
        auto load = [&](int j) { // band row j (from -8) into its ring slot
            const S* row = reinterpret_cast<const S*>(
                Offset(src, (std::ptrdiff_t)GrainMirror(first + j, rows) * srcStride));
            float* slot = ring[(j + kTaps) % kTaps];
            float* twin = slot + kTaps * stripSamples;
            const S* from = row + 3 * x0;
            if constexpr (Rows) {
                LineOf(row, width, x0 - kMid, x0 + n / 3 + kMid, line);
                SmoothLine<3>(line, w, n, smoothed);
                from = smoothed;
            }
            for (int i = 0; i < n; i++)
                slot[i] = twin[i] = (float)from[i];
        };
        for (int j = -kMid; j < kMid; j++)
            load(j);
        for (int y = 0; y < count; y++) {
            load(y + kMid);
            SmoothLine<stripSamples>(
                ring[(y - kMid + 2 * kTaps) % kTaps], w, n,
                reinterpret_cast<S*>(Offset(dst, (std::ptrdiff_t)(first + y) * dstStride)) +
                    3 * x0);
        }
    }
}

template <class P>
void ConvRows(const P* src, int srcStride, P* dst, int dstStride, const rgbcomplex_t* spectrum,
              int width, int rows) {
    if (width < 1 || rows < 1) return;
    const Weights w = WeightsOf(spectrum, Full<Sample<P>>());
    GrainSplit(rows, 3, 1, [=, &w](int first, int count) {
        RowsSpan(src, srcStride, dst, dstStride, w, width, first, count);
    });
}

// The vertical pass over the source's rows, or (Rows) over its rows smoothed along the row.
template <bool Rows, class P>
void Columns(const P* src, int srcStride, P* dst, int dstStride, const rgbcomplex_t* spectrum,
             int width, int rows) {
    if (width < 1 || rows < 1) return;
    const Weights w = WeightsOf(spectrum, Full<Sample<P>>());
    const bool vectors = useAvx2.load(std::memory_order_relaxed);
    constexpr RingRows mode = Rows ? RingRows::Smoothed : RingRows::Samples;
    GrainSplit(rows, 3, 1, [=, &w](int first, int count) {
        if (vectors)
            ColumnsBandAvx2<mode>(src, srcStride, dst, dstStride, w, width, rows, first, count);
        else
            ColumnsBand<Rows>(src, srcStride, dst, dstStride, w, width, rows, first, count);
    });
}

template <class P>
void ConvColumns(const P* src, int srcStride, P* dst, int dstStride, const rgbcomplex_t* spectrum,
                 int width, int rows) {
    Columns<false>(src, srcStride, dst, dstStride, spectrum, width, rows);
}

template <class P>
void SmoothBoth(const P* src, int srcStride, P* dst, int dstStride, const rgbcomplex_t* spectrum,
                int width, int rows) {
    Columns<true>(src, srcStride, dst, dstStride, spectrum, width, rows);
}

// Without the vector forms, the edge map into a buffer of its own first.
template <class P>
void SobelSmooth(const P* image, int imageStride, P* dst, int dstStride,
                 const rgbcomplex_t* spectrum, int x1, int y1, int x2, int y2, int width,
                 int height) {
    const int w = x2 - x1 + 1, rows = y2 - y1 + 1;
    if (w < 1 || rows < 1) return;
    if (!useAvx2.load(std::memory_order_relaxed) || width < 2 || height < 2) {
        std::vector<P> edges((size_t)w * rows);
        pipSobel(image, imageStride, edges.data(), w * (int)sizeof(P), x1, y1, x2, y2, width,
                 height);
        SmoothBoth(edges.data(), w * (int)sizeof(P), dst, dstStride, spectrum, w, rows);
        return;
    }
    const Weights wt = WeightsOf(spectrum, Full<Sample<P>>());
    const EdgeImage<P> e{image, imageStride, width, height, x1, y1};
    GrainSplit(rows, 3, 1, [=, &wt, &e](int first, int count) {
        ColumnsBandAvx2<RingRows::Edges, P>(nullptr, 0, dst, dstStride, wt, w, rows, first, count,
                                            &e);
    });
}

} // namespace

bool degrainSmoothVectors(bool on) {
    useAvx2 = on && kAvx2;
    return kAvx2;
}

bool degrainVectorsInUse() {
    return useAvx2.load(std::memory_order_relaxed);
}

void pipConvRows(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride,
                 const rgbcomplex_t* spectrum, int width, int rows) {
    ConvRows(src, srcStride, dst, dstStride, spectrum, width, rows);
}
void pipConvRows(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride,
                 const rgbcomplex_t* spectrum, int width, int rows) {
    ConvRows(src, srcStride, dst, dstStride, spectrum, width, rows);
}
void pipConvColumns(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride,
                    const rgbcomplex_t* spectrum, int width, int rows) {
    ConvColumns(src, srcStride, dst, dstStride, spectrum, width, rows);
}
void pipConvColumns(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride,
                    const rgbcomplex_t* spectrum, int width, int rows) {
    ConvColumns(src, srcStride, dst, dstStride, spectrum, width, rows);
}
void pipSmooth(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride,
               const rgbcomplex_t* spectrum, int width, int rows) {
    SmoothBoth(src, srcStride, dst, dstStride, spectrum, width, rows);
}
void pipSmooth(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride,
               const rgbcomplex_t* spectrum, int width, int rows) {
    SmoothBoth(src, srcStride, dst, dstStride, spectrum, width, rows);
}
void pipSobelSmooth(const IpRGB8_s* image, int imageStride, IpRGB8_s* dst, int dstStride,
                    const rgbcomplex_t* spectrum, int x1, int y1, int x2, int y2, int width,
                    int height) {
    SobelSmooth(image, imageStride, dst, dstStride, spectrum, x1, y1, x2, y2, width, height);
}
void pipSobelSmooth(const IpRGB16_s* image, int imageStride, IpRGB16_s* dst, int dstStride,
                    const rgbcomplex_t* spectrum, int x1, int y1, int x2, int y2, int width,
                    int height) {
    SobelSmooth(image, imageStride, dst, dstStride, spectrum, x1, y1, x2, y2, width, height);
}
