// The 1-D complex RGB FFTs: radix-2 decimation in frequency down to an unrolled 8-point kernel
// (forward, output bit-reversed) and its mirror (inverse, input bit-reversed). Twiddles come
// from two table entries per stage and a recurrence, never from sin or cos per index (worked
// out at compile time for the stages up to 1024, as they go for longer ones). The
// forward transform runs in single precision; the inverse forms its twiddles and products in
// double and rounds only when it stores, as the callers' golden results expect.
#include "dsp/rgbfft.h"

#include <cstddef>
#include <type_traits>

#include "dsp/dspcheck.h"
#include "dsp/rgbfft_lanes.h"

constexpr float triglut[32] = {
    0.0f,
    0.0f,
    1.0f,
    0.707106769f,
    0.382683426f,
    0.195090324f,
    0.0980171412f,
    0.0490676761f,
    0.024541229f,
    0.0122715384f,
    0.00613588467f,
    0.00306795677f,
    0.00153398013f,
    0.000766990299f,
    0.000383495179f,
    0.000191747604f,
    9.58738019e-05f,
    4.7936901e-05f,
    2.39684505e-05f,
    1.19842252e-05f,
    5.99211262e-06f,
    2.99605631e-06f,
    1.49802815e-06f,
    7.49014077e-07f,
    3.74507039e-07f,
    1.87253519e-07f,
    9.36267597e-08f,
    4.68133798e-08f,
    2.34066899e-08f,
    1.1703345e-08f,
    5.85167248e-09f,
    2.92583624e-09f,
};

namespace {

// The kernels work on runs of neighbouring complex values (floats re, im, re, im, ...): 3 for
// one rgbcomplex_t, 3*lanes for contiguous lanes, 3*j for j neighbouring samples. Vectors of
// two complex values (v4f) or one (v2f) carry them; every lane computes exactly the scalar
// expression of its value (no contraction), so the vector paths round as the scalar ones.
typedef float v4f __attribute__((vector_size(16)));
typedef float v2f __attribute__((vector_size(8)));
typedef double v4d __attribute__((vector_size(32)));
typedef double v2d __attribute__((vector_size(16)));
typedef int v4i __attribute__((vector_size(16)));
typedef int v2i __attribute__((vector_size(8)));
typedef long long v4l __attribute__((vector_size(32)));

template <class V, class T>
inline V Load(const T* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
inline void Store(float* p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// Exchanges the real and imaginary parts of each complex value.
inline v4f Swap(v4f v) {
    return __builtin_shuffle(v, v4i{1, 0, 3, 2});
}
inline v2f Swap(v2f v) {
    return __builtin_shuffle(v, v2i{1, 0});
}
inline v4d Swap(v4d v) {
    return __builtin_shuffle(v, v4l{1, 0, 3, 2});
}

// (-1, +1) per complex value: Swap(d) * Signs is d times i; the negation is exact.
template <class V>
inline V Signs(float re, float im);
template <>
inline v4f Signs<v4f>(float re, float im) {
    return v4f{re, im, re, im};
}
template <>
inline v2f Signs<v2f>(float re, float im) {
    return v2f{re, im};
}

const double kHalfRoot = 0.7071067811865476; // sqrt(1/2)

// x * sqrt(1/2) in double precision, rounded to single.
inline v4f MulRoot(v4f x) {
    return __builtin_convertvector(__builtin_convertvector(x, v4d) * kHalfRoot, v4f);
}
inline v2f MulRoot(v2f x) {
    return __builtin_convertvector(__builtin_convertvector(x, v2d) * kHalfRoot, v2f);
}

// Forward 8-point transform (w = e^(+2 pi i/8)) of the values at offset k of the eight runs,
// outputs in bit-reversed positions.
template <class V>
inline void Fft8At(float* const p[8], std::size_t k) {
    V x[8];
    for (int i = 0; i < 8; i++)
        x[i] = Load<V>(p[i] + k);
    const V m = Signs<V>(-1.0f, 1.0f);
    V h[2][4];
    for (int j = 0; j < 4; j++)
        h[0][j] = x[j] + x[j + 4];
    h[1][0] = x[0] - x[4];
    V d = x[1] - x[5];
    h[1][1] = MulRoot(d + Swap(d) * m); // (dr - di, dr + di) sqrt(1/2)
    d = x[2] - x[6];
    h[1][2] = Swap(d) * m; // d i
    d = x[3] - x[7];
    h[1][3] = MulRoot(Swap(d) * m - d); // (-dr - di, dr - di) sqrt(1/2)
    for (int half = 0; half < 2; half++) {
        const V* q = h[half];
        const V e0 = q[0] + q[2], e1 = q[1] + q[3];
        const V f0 = q[0] - q[2], f1 = Swap(q[1] - q[3]) * m;
        Store(p[4 * half] + k, e0 + e1);
        Store(p[4 * half + 1] + k, e0 - e1);
        Store(p[4 * half + 2] + k, f0 + f1);
        Store(p[4 * half + 3] + k, f0 - f1);
    }
}

// Inverse 8-point transform of values given in bit-reversed positions; natural order out.
template <class V>
inline void Ifft8At(float* const p[8], std::size_t k) {
    const V m = Signs<V>(1.0f, -1.0f); // Swap(d) * m is d times -i
    V z[2][4];
    for (int half = 0; half < 2; half++) {
        const V q0 = Load<V>(p[4 * half] + k), q1 = Load<V>(p[4 * half + 1] + k);
        const V q2 = Load<V>(p[4 * half + 2] + k), q3 = Load<V>(p[4 * half + 3] + k);
        const V e0 = q0 + q1, e1 = q0 - q1, f0 = q2 + q3, f1 = Swap(q2 - q3) * m;
        z[half][0] = e0 + f0;
        z[half][2] = e0 - f0;
        z[half][1] = e1 + f1;
        z[half][3] = e1 - f1;
    }
    V t[4];
    t[0] = z[1][0];
    t[1] = MulRoot(z[1][1] + Swap(z[1][1]) * m); // (zr + zi, zi - zr) sqrt(1/2)
    t[2] = Swap(z[1][2]) * m;
    t[3] = MulRoot(Swap(z[1][3]) * m - z[1][3]); // (zi - zr, -zr - zi) sqrt(1/2)
    for (int n = 0; n < 4; n++) {
        Store(p[n] + k, z[0][n] + t[n]);
        Store(p[n + 4] + k, z[0][n] - t[n]);
    }
}

template <bool Inverse>
void Fft8Run(float* v, std::ptrdiff_t dist, unsigned count) {
    float* p[8];
    for (int i = 0; i < 8; i++)
        p[i] = v + i * dist;
    std::size_t k = 0;
    for (; k + 4 <= 2 * (std::size_t)count; k += 4)
        Inverse ? Ifft8At<v4f>(p, k) : Fft8At<v4f>(p, k);
    if (k < 2 * (std::size_t)count) Inverse ? Ifft8At<v2f>(p, k) : Fft8At<v2f>(p, k);
}

// Twiddles per float of a run: C holds c, S holds -s and +s for the real and imaginary part,
// so (a - b) w = d C + Swap(d) S, which rounds as d.re c - d.im s, d.re s + d.im c. Single
// precision for the forward transform, double for the inverse.
template <class T>
using Vec4 = std::conditional_t<std::is_same_v<T, float>, v4f, v4d>;

template <class T>
struct ArrayTwiddles {
    const T* C;
    const T* S;
    Vec4<T> c(std::size_t f) const { return Load<Vec4<T>>(C + f); }
    Vec4<T> s(std::size_t f) const { return Load<Vec4<T>>(S + f); }
    T c1(std::size_t f) const { return C[f]; }
    T s1(std::size_t f) const { return S[f]; }
};
template <class T>
struct UniformTwiddle {
    Vec4<T> cv, sv;
    T cs, ss;
    UniformTwiddle(T c, T s) : cv{c, c, c, c}, sv{-s, s, -s, s}, cs(c), ss(s) {}
    Vec4<T> c(std::size_t) const { return cv; }
    Vec4<T> s(std::size_t) const { return sv; }
    T c1(std::size_t) const { return cs; }
    T s1(std::size_t f) const { return f % 2 ? ss : -ss; }
};

// Decimation in frequency over F floats: a, b <- a + b, (a - b) w.
template <class Tw>
inline void DifSpan(float* __restrict a, float* __restrict b, std::size_t F, const Tw& w) {
    std::size_t f = 0;
    for (; f + 4 <= F; f += 4) {
        const v4f x = Load<v4f>(a + f), y = Load<v4f>(b + f);
        Store(a + f, x + y);
        const v4f d = x - y;
        Store(b + f, d * w.c(f) + Swap(d) * w.s(f));
    }
    for (; f < F; f += 2) {
        const float ar = a[f], ai = a[f + 1], br = b[f], bi = b[f + 1];
        a[f] = ar + br;
        a[f + 1] = ai + bi;
        const float dr = ar - br, di = ai - bi;
        b[f] = dr * w.c1(f) + di * w.s1(f);
        b[f + 1] = di * w.c1(f + 1) + dr * w.s1(f + 1);
    }
}

inline void SumDiffSpan(float* __restrict a, float* __restrict b, std::size_t F) {
    for (std::size_t f = 0; f < F; f++) {
        const float x = a[f], y = b[f];
        a[f] = x + y;
        b[f] = x - y;
    }
}

// Decimation in time over F floats: p = b w in double, a, b <- a + p, a - p rounded to single.
template <class Tw>
inline void DitSpan(float* __restrict a, float* __restrict b, std::size_t F, const Tw& w) {
    std::size_t f = 0;
    for (; f + 4 <= F; f += 4) {
        const v4d y = __builtin_convertvector(Load<v4f>(b + f), v4d);
        const v4d p = y * w.c(f) + Swap(y) * w.s(f);
        const v4d x = __builtin_convertvector(Load<v4f>(a + f), v4d);
        Store(a + f, __builtin_convertvector(x + p, v4f));
        Store(b + f, __builtin_convertvector(x - p, v4f));
    }
    for (; f < F; f += 2) {
        const double br = b[f], bi = b[f + 1];
        const double pr = br * w.c1(f) + bi * w.s1(f);
        const double pi = bi * w.c1(f + 1) + br * w.s1(f + 1);
        const double ar = a[f], ai = a[f + 1];
        a[f] = (float)(ar + pr);
        a[f + 1] = (float)(ai + pi);
        b[f] = (float)(ar - pr);
        b[f + 1] = (float)(ai - pi);
    }
}

// The lanes as runs: one run of 3*lanes values when they are contiguous, else one per lane.
struct Runs {
    unsigned count;       // complex values per run
    unsigned number;      // runs
    std::ptrdiff_t apart; // floats between runs
};

Runs MakeRuns(unsigned lanes, unsigned long laneStep) {
    if (lanes == 1 || laneStep == 1) return {3 * lanes, 1, 0};
    return {3, lanes, (std::ptrdiff_t)(6 * laneStep)};
}

// The butterflies of one stage in the form the direction needs.
template <bool Inverse, class Tw>
inline void Span(float* a, float* b, std::size_t F, const Tw& w) {
    if constexpr (Inverse)
        DitSpan(a, b, F, w);
    else
        DifSpan(a, b, F, w);
}

// The butterflies of index j of every group of a stage, over every run of the lanes.
template <class T, bool Inverse>
void ButterfliesAt(float* base, std::ptrdiff_t sd, unsigned N, unsigned S, unsigned j,
                   const UniformTwiddle<T>& w, const Runs& runs) {
    const unsigned half = S / 2;
    for (unsigned g = 0; g < N / S; g++) {
        float* a = base + (std::ptrdiff_t)(g * S + j) * sd;
        float* b = a + (std::ptrdiff_t)half * sd;
        for (unsigned r = 0; r < runs.number; r++) {
            if (j == 0)
                SumDiffSpan(a + r * runs.apart, b + r * runs.apart, 2 * runs.count);
            else
                Span<Inverse>(a + r * runs.apart, b + r * runs.apart, 2 * runs.count, w);
        }
    }
}

// The twiddles of a stage of span S = 2^t: from sin(theta) and sin(theta/2), theta = 2 pi/S,
// w_1 = (1 + alpha) + i beta with alpha = -2 sin^2(theta/2), beta = +-sin(theta), and each next
// twiddle from the one before. T is float for the forward stage, double for the inverse.
template <class T, bool Inverse>
struct TwiddleRecurrence {
    T alpha, beta, c, s;
    constexpr explicit TwiddleRecurrence(int t)
        : alpha((T)-2.0 * ((T)triglut[t + 1] * (T)triglut[t + 1])),
          beta(Inverse ? -(T)triglut[t] : (T)triglut[t]), c((T)1.0 + alpha), s(beta) {}
    constexpr void Next() {
        const T cn = c + (c * alpha - s * beta);
        const T sn = s + (s * alpha + c * beta);
        c = cn;
        s = sn;
    }
};

// Samples per chunk of a stage whose samples are contiguous: the chunk's twiddles are spelled
// out per float once and serve every group.
const unsigned kChunk = 32;

// One radix-2 stage of span S over N samples `sd` floats apart, longer than the compile-time
// table: its twiddles step the recurrence as the butterflies go.
template <class T, bool Inverse>
void Stage(float* base, std::ptrdiff_t sd, unsigned N, unsigned S, int t, const Runs& runs) {
    const unsigned half = S / 2, groups = N / S;
    TwiddleRecurrence<T, Inverse> w(t);
    if (sd == 6 && runs.number == 1 && runs.count == 3) {
        // One vector of contiguous samples: butterflies of neighbouring j share vectors.
        T C[6 * kChunk], Sg[6 * kChunk];
        for (unsigned j0 = 0; j0 < half; j0 += kChunk) {
            const unsigned jn = half - j0 < kChunk ? half - j0 : kChunk;
            const unsigned first = j0 == 0 ? 1 : 0; // w_0 = 1: sums and differences only
            for (unsigned j = first; j < jn; j++) {
                for (int f = 0; f < 6; f += 2) {
                    C[6 * j + f] = C[6 * j + f + 1] = w.c;
                    Sg[6 * j + f] = -w.s;
                    Sg[6 * j + f + 1] = w.s;
                }
                w.Next();
            }
            for (unsigned g = 0; g < groups; g++) {
                float* a = base + (std::ptrdiff_t)(g * S + j0) * 6;
                float* b = a + (std::ptrdiff_t)half * 6;
                if (first) SumDiffSpan(a, b, 6);
                Span<Inverse>(a + 6 * first, b + 6 * first, 6 * (jn - first),
                              ArrayTwiddles<T>{C + 6 * first, Sg + 6 * first});
            }
        }
        return;
    }
    for (unsigned j = 0; j < half; j++) {
        ButterfliesAt<T, Inverse>(base, sd, N, S, j, UniformTwiddle<T>(w.c, w.s), runs);
        if (j > 0) w.Next();
    }
}

// The twiddles of samples j and j+1 of a contiguous stage over their twelve floats, from
// cs = (c_j, s_j, c_j+1, s_j+1), in the per-float layout of ArrayTwiddles.
template <class T>
struct PairTwiddles {
    using V = Vec4<T>;
    using Mask = std::conditional_t<std::is_same_v<T, float>, v4i, v4l>;
    V C[3], S[3];
    explicit PairTwiddles(const T* cs) {
        const V t = Load<V>(cs);
        const V m = {-1, 1, -1, 1};
        C[0] = __builtin_shuffle(t, Mask{0, 0, 0, 0});
        C[1] = __builtin_shuffle(t, Mask{0, 0, 2, 2});
        C[2] = __builtin_shuffle(t, Mask{2, 2, 2, 2});
        S[0] = __builtin_shuffle(t, Mask{1, 1, 1, 1}) * m;
        S[1] = __builtin_shuffle(t, Mask{1, 1, 3, 3}) * m;
        S[2] = __builtin_shuffle(t, Mask{3, 3, 3, 3}) * m;
    }
    V c(std::size_t f) const { return C[f / 4]; }
    V s(std::size_t f) const { return S[f / 4]; }
    T c1(std::size_t f) const { return C[f / 4][f % 4]; }
    T s1(std::size_t f) const { return S[f / 4][f % 4]; }
};

// One stage with its twiddles from the table cs (pairs c_j, s_j).
template <class T, bool Inverse>
void TableStage(float* base, std::ptrdiff_t sd, unsigned N, unsigned S, const T* cs,
                const Runs& runs) {
    const unsigned half = S / 2, groups = N / S;
    if (sd == 6 && runs.number == 1 && runs.count == 3) {
        const UniformTwiddle<T> w1(cs[2], cs[3]);
        for (unsigned g = 0; g < groups; g++) {
            float* a = base + (std::ptrdiff_t)g * S * 6;
            float* b = a + (std::ptrdiff_t)half * 6;
            SumDiffSpan(a, b, 6); // w_0 = 1
            Span<Inverse>(a + 6, b + 6, 6, w1);
        }
        // Each pair's twiddle vectors once, for every group.
        for (unsigned j = 2; j < half; j += 2) {
            const PairTwiddles<T> w(cs + 2 * j);
            for (unsigned g = 0; g < groups; g++) {
                float* a = base + (std::ptrdiff_t)(g * S + j) * 6;
                Span<Inverse>(a, a + (std::ptrdiff_t)half * 6, 12, w);
            }
        }
        return;
    }
    for (unsigned j = 0; j < half; j++)
        ButterfliesAt<T, Inverse>(base, sd, N, S, j, UniformTwiddle<T>(cs[2 * j], cs[2 * j + 1]),
                                  runs);
}

// The twiddles of the stages up to kTableSpan, worked out by the stages' own recurrence while
// the program is compiled (IEEE arithmetic, rounded exactly as at run time) and kept as
// read-only data: stage S holds (c_j, s_j) for j = 0 .. S/2 - 1 from pair S/2 - 8 on. Longer
// stages step the recurrence as they go.
const unsigned kTableSpan = 1024;

template <class T, bool Inverse>
struct TwiddleTable {
    T cs[2 * (kTableSpan - 8)];
    constexpr TwiddleTable() : cs() {
        int t = 4;
        for (unsigned S = 16; S <= kTableSpan; S *= 2, t++) {
            T* out = cs + 2 * (S / 2 - 8);
            TwiddleRecurrence<T, Inverse> w(t);
            out[0] = 1;
            out[1] = 0;
            for (unsigned j = 1; j < S / 2; j++, w.Next()) {
                out[2 * j] = w.c;
                out[2 * j + 1] = w.s;
            }
        }
    }
    const T* Stage(unsigned S) const { return cs + 2 * (S / 2 - 8); }
};

constexpr TwiddleTable<float, false> kForwardTwiddles;
constexpr TwiddleTable<double, true> kInverseTwiddles;

} // namespace

void RgbFftLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                 unsigned long laneStep) {
    float* base = &v->r.re;
    const Runs runs = MakeRuns(lanes, laneStep);
    const std::ptrdiff_t sd = (std::ptrdiff_t)(6 * stride); // floats between samples
    int t = fls(N);
    for (unsigned S = N; S > 8; S /= 2, t--) {
        if (S <= kTableSpan)
            TableStage<float, false>(base, sd, N, S, kForwardTwiddles.Stage(S), runs);
        else
            Stage<float, false>(base, sd, N, S, t, runs);
    }
    for (unsigned blk = 0; blk < N / 8; blk++)
        for (unsigned r = 0; r < runs.number; r++)
            Fft8Run<false>(base + (std::ptrdiff_t)(8 * blk) * sd + r * runs.apart, sd, runs.count);
}

void RgbIfftLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                  unsigned long laneStep) {
    float* base = &v->r.re;
    const Runs runs = MakeRuns(lanes, laneStep);
    const std::ptrdiff_t sd = (std::ptrdiff_t)(6 * stride);
    for (unsigned blk = 0; blk < N / 8; blk++)
        for (unsigned r = 0; r < runs.number; r++)
            Fft8Run<true>(base + (std::ptrdiff_t)(8 * blk) * sd + r * runs.apart, sd, runs.count);
    int t = 4;
    for (unsigned S = 16; S <= N; S *= 2, t++) {
        if (S <= kTableSpan)
            TableStage<double, true>(base, sd, N, S, kInverseTwiddles.Stage(S), runs);
        else
            Stage<double, true>(base, sd, N, S, t, runs);
    }
}

void RgbBrLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                unsigned long laneStep) {
    const int L = fls(N);
    const int lo = L / 2, hi = L - lo;
    for (unsigned i = 1; i < (1u << lo); i++) {
        const unsigned r = flip(i, hi);
        for (unsigned j = 0; j < r; j++) {
            rgbcomplex_t* a = v + (unsigned long)(i + (j << lo)) * stride;
            rgbcomplex_t* b = v + (unsigned long)((r << lo) + flip(j, hi)) * stride;
            for (unsigned l = 0; l < lanes; l++)
                rgbswap(a + l * laneStep, b + l * laneStep);
        }
    }
}

static bool FftLengthOk(unsigned N) {
    return DspIsPowerOfTwo(N) && N >= 8 && N <= (1u << 30);
}

void rgbfft(rgbcomplex_t* v, unsigned stride, unsigned N) {
    DSP_REQUIRE(FftLengthOk(N));
    RgbFftLanes(v, stride, N, 1, 0);
}

void rgbifft(rgbcomplex_t* v, unsigned stride, unsigned N) {
    DSP_REQUIRE(FftLengthOk(N));
    RgbIfftLanes(v, stride, N, 1, 0);
}

void rgbfft8(rgbcomplex_t* v, unsigned stride) {
    Fft8Run<false>(&v->r.re, 6 * (std::ptrdiff_t)stride, 3);
}

void rgbifft8(rgbcomplex_t* v, unsigned stride) {
    Fft8Run<true>(&v->r.re, 6 * (std::ptrdiff_t)stride, 3);
}

void rgbbr(rgbcomplex_t* v, unsigned stride, unsigned N) {
    DSP_REQUIRE(DspIsPowerOfTwo(N) && N >= 2);
    RgbBrLanes(v, stride, N, 1, 0);
}

int fls(unsigned x) {
    int n = -1;
    while (x) {
        x >>= 1;
        n++;
    }
    return n;
}

unsigned flip(unsigned i, int b) {
    unsigned r = 0;
    int bits = 0;
    for (; i; i >>= 1, bits++)
        r = (r << 1) | (i & 1);
    return r << (b - bits);
}

void rgbswap(rgbcomplex_t* a, rgbcomplex_t* b) {
    const rgbcomplex_t t = *a;
    *a = *b;
    *b = t;
}

void cswap(complex_t* a, complex_t* b) {
    const complex_t t = *a;
    *a = *b;
    *b = t;
}

void cvclear(complex_t* v, int stride, int n) {
    for (int k = 0; k < n; k++)
        v[(std::ptrdiff_t)k * stride] = {0.0f, 0.0f};
}

complex_t sumcv(const complex_t* v, int stride, int n) {
    complex_t sum{0.0f, 0.0f};
    for (int k = 0; k < n; k++) {
        sum.re += v[(std::ptrdiff_t)k * stride].re;
        sum.im += v[(std::ptrdiff_t)k * stride].im;
    }
    return sum;
}

void vts(const float* src, int srcStride, float scale, float* dst, int dstStride, int n) {
    for (int k = 0; k < n; k++)
        dst[(std::ptrdiff_t)k * dstStride] = src[(std::ptrdiff_t)k * srcStride] * scale;
}
