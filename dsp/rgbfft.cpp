// The 1-D complex RGB FFTs: decimation in frequency down to an unrolled 8-point kernel, or for an
// even number of stages to 4-point ones after a radix-4 pass of spans 16 and 8 (forward, output
// bit-reversed), and its mirror (inverse, input bit-reversed). The stages go two at a time
// (each pass over memory does the butterflies of two spans: radix-4 butterflies forward, two
// radix-2 ones inverse), depth first: a group's quarters are transformed whole one after
// another, so the short stages run in the cache. Twiddles come from a table per span, worked out
// once from the double-precision sine and cosine. The forward transform runs in single precision,
// eight floats to a vector where the processor has AVX2; the inverse forms its twiddles and
// products in double and rounds only when it stores, as the callers' golden results expect.
// The forward transform in natural order leaves its leaves to a last pass that also does the
// reversal, so that each sample is moved once instead of twice there.
#include "dsp/rgbfft.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "dsp/dspcheck.h"
#include "dsp/dsptarget.h"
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
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
}
inline v2f Swap(v2f v) {
    return __builtin_shufflevector(v, v, 1, 0);
}
inline v4d Swap(v4d v) {
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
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

// Eight floats (four complex values) to a vector: only ever inlined into the functions built
// for AVX2 below.
typedef float v8f __attribute__((vector_size(32)));

__attribute__((always_inline)) inline v8f Swap(v8f v) {
    return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}
template <>
__attribute__((always_inline)) inline v8f Signs<v8f>(float re, float im) {
    return v8f{re, im, re, im, re, im, re, im};
}

// One twiddle (c, s) for every complex value of a vector, in the layout of the spans.
template <class V>
struct Uniform {
    V cv, sv;
    Uniform(float c, float s) : cv(Signs<V>(c, c)), sv(Signs<V>(-s, s)) {}
    V c(std::size_t) const { return cv; }
    V s(std::size_t) const { return sv; }
};

const double kHalfRoot = 0.7071067811865476; // sqrt(1/2)

// x * sqrt(1/2) in double precision, rounded to single (the inverse 8-point kernel).
inline v4f MulRoot(v4f x) {
    return __builtin_convertvector(__builtin_convertvector(x, v4d) * kHalfRoot, v4f);
}
inline v2f MulRoot(v2f x) {
    return __builtin_convertvector(__builtin_convertvector(x, v2d) * kHalfRoot, v2f);
}

// Forward 8-point transform (w = e^(+2 pi i/8)) of eight values, in place, outputs in
// bit-reversed positions.
template <class V>
__attribute__((always_inline)) inline void Fft8Vals(V x[8]) {
    const V m = Signs<V>(-1.0f, 1.0f);
    V h[2][4];
    for (int j = 0; j < 4; j++)
        h[0][j] = x[j] + x[j + 4];
    h[1][0] = x[0] - x[4];
    V d = x[1] - x[5];
    // The forward transform's products by sqrt(1/2) in single precision, like its twiddles
    // (the conversions to double and back cost the 8-point leaves a third of their time).
    const float root = 0.707106769f;    // sqrt(1/2) rounded to single
    h[1][1] = (d + Swap(d) * m) * root; // (dr - di, dr + di) sqrt(1/2)
    d = x[2] - x[6];
    h[1][2] = Swap(d) * m; // d i
    d = x[3] - x[7];
    h[1][3] = (Swap(d) * m - d) * root; // (-dr - di, dr - di) sqrt(1/2)
    for (int half = 0; half < 2; half++) {
        const V* q = h[half];
        const V e0 = q[0] + q[2], e1 = q[1] + q[3];
        const V f0 = q[0] - q[2], f1 = Swap(q[1] - q[3]) * m;
        x[4 * half] = e0 + e1;
        x[4 * half + 1] = e0 - e1;
        x[4 * half + 2] = f0 + f1;
        x[4 * half + 3] = f0 - f1;
    }
}

// The same on the values at offset k of the eight runs.
template <class V>
inline void Fft8At(float* const p[8], std::size_t k) {
    V x[8];
    for (int i = 0; i < 8; i++)
        x[i] = Load<V>(p[i] + k);
    Fft8Vals(x);
    for (int i = 0; i < 8; i++)
        Store(p[i] + k, x[i]);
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

// The twiddles of samples j and j+1 of a contiguous stage over their twelve floats, from
// cs = (c_j, s_j, c_j+1, s_j+1), in the per-float layout of ArrayTwiddles.
template <class T>
struct PairTwiddles {
    using V = Vec4<T>;
    V C[3], S[3];
    explicit PairTwiddles(const T* cs) {
        const V t = Load<V>(cs);
        const V m = {-1, 1, -1, 1};
        C[0] = __builtin_shufflevector(t, t, 0, 0, 0, 0);
        C[1] = __builtin_shufflevector(t, t, 0, 0, 2, 2);
        C[2] = __builtin_shufflevector(t, t, 2, 2, 2, 2);
        S[0] = __builtin_shufflevector(t, t, 1, 1, 1, 1) * m;
        S[1] = __builtin_shufflevector(t, t, 1, 1, 3, 3) * m;
        S[2] = __builtin_shufflevector(t, t, 3, 3, 3, 3) * m;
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

// The twiddles of a stage of span S: (c_j, s_j) = (cos, +-sin)(2 pi j / S), j = 0 .. S/2 - 1,
// the sine positive for the forward transform (single precision) and negative for the inverse
// (double). Each is worked out once per span from the double-precision sine and cosine (the
// forward's rounded to single once), so every entry is within an ulp of the exact value at
// every length; a span's table is kept for the life of the program (spans up to 2^20; longer
// ones are worked out per transform).
constexpr int kKeptSpanBits = 20;

template <class T, bool Inverse>
void FillTwiddles(T* cs, unsigned S) {
    const double step = 2 * M_PI / (double)S;
    const unsigned half = S / 2, eighth = S / 8;
    // One octant from sin and cos, the others by symmetry, so that the table holds exactly the
    // symmetries of the circle (c_(S/4 - j) = s_j, c_(S/4 + j) = -s_j ...).
    for (unsigned j = 0; j < half; j++) {
        double c, sn;
        const unsigned k = j % (S / 4), q = j / (S / 4); // quadrant and index inside it
        const unsigned m = k <= eighth ? k : S / 4 - k;
        const double cm = std::cos(step * m), sm = std::sin(step * m);
        const double ck = k <= eighth ? cm : sm, sk = k <= eighth ? sm : cm;
        if (S < 8) {
            c = std::cos(step * j);
            sn = std::sin(step * j);
        } else if (q == 0) {
            c = ck;
            sn = sk;
        } else {
            c = -sk;
            sn = ck;
        }
        cs[2 * j] = (T)c;
        cs[2 * j + 1] = (T)(Inverse ? -sn : sn);
    }
}

// The forward twiddles of three steps, (cos, sin)(2 pi 3j / S) for j = 0 .. S/4 - 1, from the
// double-precision sine and cosine: the last output of a radix-4 butterfly.
void FillTriples(float* cs, unsigned S) {
    const double step = 2 * M_PI / (double)S;
    for (unsigned j = 0; j < S / 4; j++) {
        cs[2 * j] = (float)std::cos(step * 3 * j);
        cs[2 * j + 1] = (float)std::sin(step * 3 * j);
    }
}

template <class T, bool Inverse, bool Triple = false>
class Twiddles {
public:
    // The table of span S (a power of two from 2).
    const T* Of(unsigned S) {
        const int t = fls(S);
        if (t < 0 || t > kKeptSpanBits) return nullptr;
        if (const T* p = kept_[t].load(std::memory_order_acquire)) return p;
        std::lock_guard<std::mutex> hold(lock_);
        if (const T* p = kept_[t].load(std::memory_order_relaxed)) return p;
        T* table = new T[S > 2 ? S : 2];
        if constexpr (Triple)
            FillTriples(table, S);
        else
            FillTwiddles<T, Inverse>(table, S);
        kept_[t].store(table, std::memory_order_release);
        return table;
    }

private:
    std::atomic<const T*> kept_[kKeptSpanBits + 1] = {};
    std::mutex lock_;
};

Twiddles<float, false> forwardTwiddles;
Twiddles<double, true> inverseTwiddles;
Twiddles<float, false, true> tripleTwiddles;

// The table of span S for the direction: kept, or worked out into held for a longer span.
template <class T, bool Inverse>
const T* TwiddlesOf(unsigned S, std::vector<T>& held) {
    const T* kept;
    if constexpr (Inverse)
        kept = inverseTwiddles.Of(S);
    else
        kept = forwardTwiddles.Of(S);
    if (kept) return kept;
    held.resize(S);
    FillTwiddles<T, Inverse>(held.data(), S);
    return held.data();
}

// The stages of spans S and S/2 in one pass over contiguous samples (sd = 6 floats): the four
// quarters of each group of S, two samples at a time, go through both while in the first-level
// cache; forward as one radix-4 butterfly, inverse as the two radix-2 stages' butterflies with
// their twiddles, so that the inverse rounds as stage by stage.
// The forward radix-4 butterfly of rows x0 .. x3 (j, j + S/4, j + S/2, j + 3S/4 of a span S):
// x0 + x1 + x2 + x3, (x0 - x1 + x2 - x3) w^2j, (x0 - x2 + i (x1 - x3)) w^j and
// (x0 - x2 - i (x1 - x3)) w^3j, w = e^(2 pi i / S): the outputs of the two radix-2 stages of
// spans S and S/2, with three products instead of four.
template <class V, class Tw>
__attribute__((always_inline)) inline void Dif4(V& x0, V& x1, V& x2, V& x3, const Tw& w1,
                                                const Tw& w2, const Tw& w3, std::size_t f) {
    const V m = Signs<V>(-1.0f, 1.0f);
    const V a0 = x0 + x2, d02 = x0 - x2, a1 = x1 + x3, d13 = x1 - x3;
    const V id = Swap(d13) * m;
    const V t1 = a0 - a1, t2 = d02 + id, t3 = d02 - id;
    x0 = a0 + a1;
    x1 = t1 * w2.c(f) + Swap(t1) * w2.s(f);
    x2 = t2 * w1.c(f) + Swap(t2) * w1.s(f);
    x3 = t3 * w3.c(f) + Swap(t3) * w3.s(f);
}

// The radix-4 butterfly with unit twiddles: the 4-point transform of spans 4 and 2.
template <class V>
__attribute__((always_inline)) inline void Dif4Unit(V& x0, V& x1, V& x2, V& x3) {
    const V m = Signs<V>(-1.0f, 1.0f);
    const V a0 = x0 + x2, d02 = x0 - x2, a1 = x1 + x3, d13 = x1 - x3;
    const V id = Swap(d13) * m;
    x0 = a0 + a1;
    x1 = a0 - a1;
    x2 = d02 + id;
    x3 = d02 - id;
}

template <class V>
__attribute__((always_inline)) inline void Dif4UnitAt(float* p0, float* p1, float* p2, float* p3,
                                                      std::size_t f) {
    V x0 = Load<V>(p0 + f), x1 = Load<V>(p1 + f), x2 = Load<V>(p2 + f), x3 = Load<V>(p3 + f);
    Dif4Unit(x0, x1, x2, x3);
    Store(p0 + f, x0);
    Store(p1 + f, x1);
    Store(p2 + f, x2);
    Store(p3 + f, x3);
}

// The 4-point leaves of n samples sd floats apart, over every run; with Wide (only ever inlined
// into the AVX2 functions) eight floats at a time first.
template <bool Wide>
__attribute__((always_inline)) inline void Leaves4(float* x, std::ptrdiff_t sd, unsigned n,
                                                   const Runs& runs) {
    typedef float w8 __attribute__((vector_size(32)));
    const std::size_t F = 2 * runs.count;
    for (unsigned blk = 0; blk < n / 4; blk++)
        for (unsigned r = 0; r < runs.number; r++) {
            float* p0 = x + (std::ptrdiff_t)(4 * blk) * sd + r * runs.apart;
            float *p1 = p0 + sd, *p2 = p1 + sd, *p3 = p2 + sd;
            std::size_t f = 0;
            if constexpr (Wide)
                for (; f + 8 <= F; f += 8)
                    Dif4UnitAt<w8>(p0, p1, p2, p3, f);
            for (; f + 4 <= F; f += 4)
                Dif4UnitAt<v4f>(p0, p1, p2, p3, f);
            for (; f < F; f += 2)
                Dif4UnitAt<v2f>(p0, p1, p2, p3, f);
        }
}

template <class T, bool Inverse>
void Radix4Pass(float* base, unsigned N, unsigned S, const T* w1, const T* w2,
                const float* w3 = nullptr) {
    const unsigned q = S / 4;
    for (unsigned g = 0; g < N / S; g++) {
        float* x = base + (std::ptrdiff_t)g * S * 6;
        for (unsigned j = 0; j < q; j += 2) {
            float* p0 = x + (std::ptrdiff_t)j * 6;
            float* p1 = p0 + (std::ptrdiff_t)q * 6;
            float* p2 = p1 + (std::ptrdiff_t)q * 6;
            float* p3 = p2 + (std::ptrdiff_t)q * 6;
            const PairTwiddles<T> a(w1 + 2 * j), c(w2 + 2 * j);
            if constexpr (Inverse) {
                const PairTwiddles<T> b(w1 + 2 * (j + q));
                DitSpan(p0, p1, 12, c);
                DitSpan(p2, p3, 12, c);
                DitSpan(p0, p2, 12, a);
                DitSpan(p1, p3, 12, b);
            } else {
                const PairTwiddles<T> d(w3 + 2 * j);
                for (std::size_t f = 0; f < 12; f += 4) {
                    v4f x0 = Load<v4f>(p0 + f), x1 = Load<v4f>(p1 + f);
                    v4f x2 = Load<v4f>(p2 + f), x3 = Load<v4f>(p3 + f);
                    Dif4(x0, x1, x2, x3, a, c, d, f);
                    Store(p0 + f, x0);
                    Store(p1 + f, x1);
                    Store(p2 + f, x2);
                    Store(p3 + f, x3);
                }
            }
        }
    }
}

// The transforms of contiguous samples go depth first: a pass does the two longest stages of a
// group, then each of its quarters is transformed whole before the next, so every group below
// the first-level cache's size is done while it is there.
template <class T, bool Inverse>
struct SpanTables {
    const T* of[32] = {};      // of[t]: the table of span 2^t
    const float* of3[32] = {}; // forward: the three-step table of span 2^t
    std::vector<T> held[32];
    std::vector<float> held3[32];
    explicit SpanTables(unsigned N) {
        // The forward leaves of 16 take spans 16 and 8 as one radix-4 pass.
        if constexpr (!Inverse)
            if (N >= 16) of[3] = TwiddlesOf<T, Inverse>(8, held[3]);
        for (unsigned S = 16, t = 4; S <= N; S *= 2, t++) {
            of[t] = TwiddlesOf<T, Inverse>(S, held[t]);
            if constexpr (!Inverse) {
                of3[t] = tripleTwiddles.Of(S);
                if (!of3[t]) {
                    held3[t].resize(S / 2);
                    FillTriples(held3[t].data(), S);
                    of3[t] = held3[t].data();
                }
            }
        }
    }
};

// The tables of a length, built once per thread: small transforms (the tracker's rows of 32)
// would otherwise spend as long setting up their tables as transforming.
template <class T, bool Inverse>
const SpanTables<T, Inverse>& TablesOf(unsigned N) {
    thread_local std::unique_ptr<SpanTables<T, Inverse>> kept[33];
    std::unique_ptr<SpanTables<T, Inverse>>& p = kept[fls(N)];
    if (!p) p = std::make_unique<SpanTables<T, Inverse>>(N);
    return *p;
}

// The forward stages of spans n down to 16 and the 8-point kernels over n contiguous samples.
void ForwardGroup(float* x, unsigned n, int t, const SpanTables<float, false>& w) {
    if (n >= 32) {
        Radix4Pass<float, false>(x, n, n, w.of[t], w.of[t - 1], w.of3[t]);
        for (unsigned q = 0; q < 4; q++)
            ForwardGroup(x + (std::ptrdiff_t)q * (n / 4) * 6, n / 4, t - 2, w);
        return;
    }
    if (n == 16) {
        // Spans 16 and 8 as one radix-4 pass, then the 4-point leaves.
        Radix4Pass<float, false>(x, 16, 16, w.of[4], w.of[3], w.of3[4]);
        Leaves4<false>(x, 6, 16, Runs{3, 1, 0});
        return;
    }
    Fft8Run<false>(x, 6, 3);
}

// The inverse: the 8-point kernels and the stages of spans 16 up to n.
void InverseGroup(float* x, unsigned n, int t, const SpanTables<double, true>& w) {
    if (n >= 32) {
        for (unsigned q = 0; q < 4; q++)
            InverseGroup(x + (std::ptrdiff_t)q * (n / 4) * 6, n / 4, t - 2, w);
        Radix4Pass<double, true>(x, n, n, w.of[t], w.of[t - 1]);
        return;
    }
    for (unsigned blk = 0; blk < n / 8; blk++)
        Fft8Run<true>(x + (std::ptrdiff_t)(8 * blk) * 6, 6, 3);
    if (n == 16) TableStage<double, true>(x, 6, 16, 16, w.of[4], Runs{3, 1, 0});
}

// The forward transform of lanes that are not one contiguous run (the columns of the 2-D
// transforms, strided samples): the same depth-first order of radix-4 passes, each pass moving
// every run of the four rows of a butterfly group through both stages. With Wide (only ever
// inlined into the AVX2 functions below) the spans go eight floats at a time; every lane computes
// the scalar expression of its value either way.
typedef float w8f __attribute__((vector_size(32)));

template <bool Wide>
__attribute__((always_inline)) inline void LaneDif(float* __restrict a, float* __restrict b,
                                                   std::size_t F, float c, float sn) {
    std::size_t f = 0;
    if constexpr (Wide) {
        const w8f cv = {c, c, c, c, c, c, c, c}, sv = {-sn, sn, -sn, sn, -sn, sn, -sn, sn};
        for (; f + 8 <= F; f += 8) {
            w8f x, y;
            __builtin_memcpy(&x, a + f, sizeof x);
            __builtin_memcpy(&y, b + f, sizeof y);
            const w8f sum = x + y, d = x - y;
            const w8f p = d * cv + __builtin_shufflevector(d, d, 1, 0, 3, 2, 5, 4, 7, 6) * sv;
            __builtin_memcpy(a + f, &sum, sizeof sum);
            __builtin_memcpy(b + f, &p, sizeof p);
        }
    }
    DifSpan(a + f, b + f, F - f, UniformTwiddle<float>(c, sn));
}

template <bool Wide>
__attribute__((always_inline)) inline void LaneSumDiff(float* __restrict a, float* __restrict b,
                                                       std::size_t F) {
    std::size_t f = 0;
    if constexpr (Wide) {
        for (; f + 8 <= F; f += 8) {
            w8f x, y;
            __builtin_memcpy(&x, a + f, sizeof x);
            __builtin_memcpy(&y, b + f, sizeof y);
            const w8f sum = x + y, d = x - y;
            __builtin_memcpy(a + f, &sum, sizeof sum);
            __builtin_memcpy(b + f, &d, sizeof d);
        }
    }
    for (; f + 4 <= F; f += 4) {
        const v4f x = Load<v4f>(a + f), y = Load<v4f>(b + f);
        Store(a + f, x + y);
        Store(b + f, x - y);
    }
    SumDiffSpan(a + f, b + f, F - f);
}

// Rows j and k of every run: one butterfly with the twiddle (c, sn), or sum and difference when
// it is the first of its span (w_0 = 1, no product, as the stage-by-stage order makes it).
template <bool Wide>
__attribute__((always_inline)) inline void LaneButterfly(float* a, float* b, const Runs& runs,
                                                         bool first, float c, float sn) {
    for (unsigned r = 0; r < runs.number; r++) {
        float* x = a + r * runs.apart;
        float* y = b + r * runs.apart;
        if (first)
            LaneSumDiff<Wide>(x, y, 2 * runs.count);
        else
            LaneDif<Wide>(x, y, 2 * runs.count, c, sn);
    }
}

// The radix-4 butterfly of floats f .. f + V of four rows, in place. Only pointers pass in, so
// the functions built for AVX2 may call it with eight floats to a vector.
template <class V, class Tw>
__attribute__((always_inline)) inline void Dif4At(float* p0, float* p1, float* p2, float* p3,
                                                  std::size_t f, const Tw& a, const Tw& c,
                                                  const Tw& d) {
    V x0 = Load<V>(p0 + f), x1 = Load<V>(p1 + f), x2 = Load<V>(p2 + f), x3 = Load<V>(p3 + f);
    Dif4(x0, x1, x2, x3, a, c, d, f);
    Store(p0 + f, x0);
    Store(p1 + f, x1);
    Store(p2 + f, x2);
    Store(p3 + f, x3);
}

// The radix-4 butterflies of floats f .. F of four rows, V at a time, with the twiddles of
// w1, w2 and w3 (pairs c, s); returns where it stopped.
template <class V>
__attribute__((always_inline)) inline std::size_t
LaneDif4(float* p0, float* p1, float* p2, float* p3, std::size_t f, std::size_t F, const float* w1,
         const float* w2, const float* w3) {
    const std::size_t n = sizeof(V) / sizeof(float);
    if (f + n > F) return f;
    const Uniform<V> a(w1[0], w1[1]), c(w2[0], w2[1]), d(w3[0], w3[1]);
    for (; f + n <= F; f += n) {
        Dif4At<V>(p0, p1, p2, p3, f, a, c, d);
    }
    return f;
}

// Spans n and n/2 over the n rows (sd floats apart) from x, as one radix-4 step.
template <bool Wide>
__attribute__((always_inline)) inline void LanesPass(float* x, std::ptrdiff_t sd, unsigned n,
                                                     const float* w1, const float* w2,
                                                     const float* w3, const Runs& runs) {
    const unsigned q = n / 4;
    for (unsigned j = 0; j < q; j++) {
        const std::size_t F = 2 * runs.count;
        for (unsigned r = 0; r < runs.number; r++) {
            float* p0 = x + (std::ptrdiff_t)j * sd + r * runs.apart;
            float* p1 = p0 + (std::ptrdiff_t)q * sd;
            float* p2 = p1 + (std::ptrdiff_t)q * sd;
            float* p3 = p2 + (std::ptrdiff_t)q * sd;
            std::size_t f = 0;
            if constexpr (Wide)
                f = LaneDif4<v8f>(p0, p1, p2, p3, f, F, w1 + 2 * j, w2 + 2 * j, w3 + 2 * j);
            f = LaneDif4<v4f>(p0, p1, p2, p3, f, F, w1 + 2 * j, w2 + 2 * j, w3 + 2 * j);
            LaneDif4<v2f>(p0, p1, p2, p3, f, F, w1 + 2 * j, w2 + 2 * j, w3 + 2 * j);
        }
    }
}

// The span-16 stage (when the depth-first order ends there) and the 8-point kernels.
template <bool Wide>
__attribute__((always_inline)) inline void LanesLeaf(float* x, std::ptrdiff_t sd, unsigned n,
                                                     const SpanTables<float, false>& w,
                                                     const Runs& runs) {
    if (n == 16) {
        LanesPass<Wide>(x, sd, 16, w.of[4], w.of[3], w.of3[4], runs);
        Leaves4<Wide>(x, sd, 16, runs);
        return;
    }
    for (unsigned r = 0; r < runs.number; r++)
        Fft8Run<false>(x + r * runs.apart, sd, runs.count);
}

void LanesGroup(float* x, std::ptrdiff_t sd, unsigned n, int t, const SpanTables<float, false>& w,
                const Runs& runs) {
    if (n >= 32) {
        LanesPass<false>(x, sd, n, w.of[t], w.of[t - 1], w.of3[t], runs);
        for (unsigned q = 0; q < 4; q++)
            LanesGroup(x + (std::ptrdiff_t)q * (n / 4) * sd, sd, n / 4, t - 2, w, runs);
        return;
    }
    LanesLeaf<false>(x, sd, n, w, runs);
}

// The same forward transform with eight floats to a vector where the processor has AVX2: the
// radix-4 passes take four samples (24 floats, three vectors) at a time. Each lane still
// computes exactly the scalar expression of its value (no fused multiply-add), so the results
// are those of the narrower path (and of the strided one) to the bit.
struct QuadTwiddles;
constexpr int kQuadSpanBits = 10;
std::atomic<const QuadTwiddles*> keptQuads[kQuadSpanBits + 1] = {};
std::mutex quadsLock;

ZINTH_TARGET_BEGIN("avx2")

// The twiddles of samples j .. j+3 of a contiguous stage over their 24 floats, from
// cs = (c_j, s_j, ... c_j+3, s_j+3).
struct QuadTwiddles {
    v8f C[3], S[3];
    // By reference: the generic butterflies that read them are built without AVX2, and a
    // 32-byte vector may not pass by value between functions built for different targets.
    const v8f& c(std::size_t f) const { return C[f / 8]; }
    const v8f& s(std::size_t f) const { return S[f / 8]; }
    QuadTwiddles() = default;
    explicit QuadTwiddles(const float* cs) {
        v8f t;
        __builtin_memcpy(&t, cs, sizeof t);
        const v8f m = {-1, 1, -1, 1, -1, 1, -1, 1};
        C[0] = __builtin_shufflevector(t, t, 0, 0, 0, 0, 0, 0, 2, 2);
        C[1] = __builtin_shufflevector(t, t, 2, 2, 2, 2, 4, 4, 4, 4);
        C[2] = __builtin_shufflevector(t, t, 4, 4, 6, 6, 6, 6, 6, 6);
        S[0] = __builtin_shufflevector(t, t, 1, 1, 1, 1, 1, 1, 3, 3) * m;
        S[1] = __builtin_shufflevector(t, t, 3, 3, 3, 3, 5, 5, 5, 5) * m;
        S[2] = __builtin_shufflevector(t, t, 5, 5, 7, 7, 7, 7, 7, 7) * m;
    }
};

// The three twiddles of every four samples of a radix-4 pass of span 2^t, spread out once over
// the floats they multiply and kept (spans up to 2^kQuadSpanBits; longer ones spread them as
// they go).
const QuadTwiddles* QuadsOf(int t, const float* w1, const float* w2, const float* w3) {
    if (t > kQuadSpanBits) return nullptr;
    if (const QuadTwiddles* p = keptQuads[t].load(std::memory_order_acquire)) return p;
    std::lock_guard<std::mutex> hold(quadsLock);
    if (const QuadTwiddles* p = keptQuads[t].load(std::memory_order_relaxed)) return p;
    const unsigned q = (1u << t) / 4;
    QuadTwiddles* table = new QuadTwiddles[3 * ((q + 3) / 4)];
    for (unsigned j = 0, k = 0; j < q; j += 4, k += 3) {
        table[k] = QuadTwiddles(w1 + 2 * j);
        table[k + 1] = QuadTwiddles(w2 + 2 * j);
        table[k + 2] = QuadTwiddles(w3 + 2 * j);
    }
    keptQuads[t].store(table, std::memory_order_release);
    return table;
}

void Radix4PassAvx2(float* base, unsigned N, unsigned S, int t, const float* w1, const float* w2,
                    const float* w3) {
    const unsigned q = S / 4;
    const QuadTwiddles* quads = QuadsOf(t, w1, w2, w3);
    for (unsigned g = 0; g < N / S; g++) {
        float* x = base + (std::ptrdiff_t)g * S * 6;
        for (unsigned j = 0; j < q; j += 4) {
            float* p0 = x + (std::ptrdiff_t)j * 6;
            float* p1 = p0 + (std::ptrdiff_t)q * 6;
            float* p2 = p1 + (std::ptrdiff_t)q * 6;
            float* p3 = p2 + (std::ptrdiff_t)q * 6;
            if (quads) {
                const QuadTwiddles* k = quads + 3 * (j / 4);
                for (std::size_t f = 0; f < 24; f += 8)
                    Dif4At<v8f>(p0, p1, p2, p3, f, k[0], k[1], k[2]);
                continue;
            }
            const QuadTwiddles a(w1 + 2 * j), c(w2 + 2 * j), d(w3 + 2 * j);
            for (std::size_t f = 0; f < 24; f += 8)
                Dif4At<v8f>(p0, p1, p2, p3, f, a, c, d);
        }
    }
}

// The 8-point (k = 3) or 4-point (k = 2) leaf transform of eight floats to a vector.
template <int k>
__attribute__((always_inline)) inline void LeafVals(v8f x[1 << k]) {
    if constexpr (k == 3)
        Fft8Vals(x);
    else
        Dif4Unit(x[0], x[1], x[2], x[3]);
}

// The leaves of one index block, put where the reversal sends them. With K = 2^k samples to a
// leaf, an index of L bits is (a, m, b), a and b of k bits, and the reversal of (a, m, b) is
// (rev b, rev m, rev a). The block of middle m holds the K leaves of rows a (K contiguous
// samples each); their outputs, at bit-reversed positions b, go to row rev b, column rev a of
// the destination block, whose rows lie rowStep floats apart. Four leaves at a time in three
// vectors of eight: floats 0-3 (red, green) of two leaves, of the other two, and floats 4-5
// (blue) of all four, so that no register is half empty and the eight values of a leaf stay in
// registers. Every lane goes through the arithmetic of the in-place leaves, so the values are
// theirs to the bit.
// With Reverse false the first four leaves stay in place instead (dst and rowStep unused): the
// outputs of the bit-reversed transform.
template <int k, bool Reverse = true>
__attribute__((always_inline)) inline void LeavesToBlock(const float* src, std::ptrdiff_t srcRows,
                                                         float* dst, std::ptrdiff_t rowStep) {
    constexpr int K = 1 << k;
    static constexpr unsigned rev[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // three bits
    const auto r = [](int i) {
        if constexpr (!Reverse) return i;
        return (int)(k == 3 ? rev[i] : rev[2 * i]);
    };
    if constexpr (!Reverse) {
        // Leaf a's output b goes back to sample b of row a.
        dst = const_cast<float*>(src);
        rowStep = 6;
    }
    // Where output b of leaf a lands: row r(b), column r(a) of the destination (Reverse), or
    // sample b of row a.
    const auto at = [&](int a, int b) {
        if constexpr (Reverse)
            return dst + r(b) * rowStep + 6 * r(a);
        else
            return dst + a * srcRows + 6 * b;
    };
    for (int a = 0; a < (Reverse ? K : 4); a += 4) {
        const float* s[4];
        for (int j = 0; j < 4; j++)
            s[j] = src + (a + j) * srcRows;
        for (int p = 0; p < 4; p += 2) {
            v8f u[K];
            for (int i = 0; i < K; i++)
                u[i] = __builtin_shufflevector(Load<v4f>(s[p] + 6 * i), Load<v4f>(s[p + 1] + 6 * i),
                                               0, 1, 2, 3, 4, 5, 6, 7);
            LeafVals<k>(u);
            for (int b = 0; b < K; b++) {
                Store(at(a + p, b), __builtin_shufflevector(u[b], u[b], 0, 1, 2, 3));
                Store(at(a + p + 1, b), __builtin_shufflevector(u[b], u[b], 4, 5, 6, 7));
            }
        }
        v8f u[K];
        for (int i = 0; i < K; i++) {
            const v4f lo = __builtin_shufflevector(Load<v2f>(s[0] + 6 * i + 4),
                                                   Load<v2f>(s[1] + 6 * i + 4), 0, 1, 2, 3);
            const v4f hi = __builtin_shufflevector(Load<v2f>(s[2] + 6 * i + 4),
                                                   Load<v2f>(s[3] + 6 * i + 4), 0, 1, 2, 3);
            u[i] = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
        }
        LeafVals<k>(u);
        for (int b = 0; b < K; b++) {
            Store(at(a, b) + 4, __builtin_shufflevector(u[b], u[b], 0, 1));
            Store(at(a + 1, b) + 4, __builtin_shufflevector(u[b], u[b], 2, 3));
            Store(at(a + 2, b) + 4, __builtin_shufflevector(u[b], u[b], 4, 5));
            Store(at(a + 3, b) + 4, __builtin_shufflevector(u[b], u[b], 6, 7));
        }
    }
}

// With Leaves false the 8- and 4-point leaves are left for the pass that also puts the output in
// natural order (NaturalLeavesAvx2).
template <bool Leaves = true>
void ForwardGroupAvx2(float* x, unsigned n, int t, const SpanTables<float, false>& w) {
    if (n >= 32) {
        Radix4PassAvx2(x, n, n, t, w.of[t], w.of[t - 1], w.of3[t]);
        if (n == 32) {
            if constexpr (Leaves) LeavesToBlock<3, false>(x, 48, nullptr, 0);
            return;
        }
        for (unsigned q = 0; q < 4; q++)
            ForwardGroupAvx2<Leaves>(x + (std::ptrdiff_t)q * (n / 4) * 6, n / 4, t - 2, w);
        return;
    }
    if (n == 16) {
        // Spans 16 and 8 as one radix-4 pass, then the 4-point leaves two at a time.
        Radix4PassAvx2(x, 16, 16, 4, w.of[4], w.of[3], w.of3[4]);
        if constexpr (Leaves) LeavesToBlock<2, false>(x, 24, nullptr, 0);
        return;
    }
    if constexpr (Leaves) Fft8Run<false>(x, 6, 3);
}

// One sample of 24 bytes copied as 16 and 8.
__attribute__((always_inline)) inline void CopySample(float* to, const float* from) {
    Store(to, Load<v4f>(from));
    Store(to + 4, Load<v2f>(from + 4));
}

// The leaves of a transform of 2^L contiguous samples whose longer stages are done, with the
// reversal into natural order in the same pass: blocks of two middles that trade places go
// together, one block's results held in a small buffer while the other's are written over it.
// Each sample is read and written once and a half on average, against twice for the leaves and
// a separate reversal.
template <int k>
void NaturalLeavesAvx2(float* base, int L) {
    constexpr int K = 1 << k;
    const int M = L - 2 * k, high = L - k;
    const std::ptrdiff_t rowStep = (std::ptrdiff_t)6 << high;
    alignas(32) float held[6 * K * K];
    for (unsigned m = 0; m < (1u << M); m++) {
        const unsigned rm = flip(m, M);
        if (rm < m) continue; // done with its partner
        float* bm = base + 6 * ((std::ptrdiff_t)m << k);
        float* brm = base + 6 * ((std::ptrdiff_t)rm << k);
        LeavesToBlock<k>(bm, rowStep, held, 6 * K);
        if (rm != m) LeavesToBlock<k>(brm, rowStep, bm, rowStep);
        for (int row = 0; row < K; row++)
            for (int c = 0; c < K; c++)
                CopySample(brm + row * rowStep + 6 * c, held + 6 * (row * K + c));
    }
}

// The forward transform of 2^L contiguous samples (L >= 6) in natural order.
void ForwardNaturalAvx2(float* base, int L, const SpanTables<float, false>& w) {
    ForwardGroupAvx2<false>(base, 1u << L, L, w);
    if (L % 2)
        NaturalLeavesAvx2<3>(base, L);
    else
        NaturalLeavesAvx2<2>(base, L);
}
void LanesGroupAvx2(float* x, std::ptrdiff_t sd, unsigned n, int t,
                    const SpanTables<float, false>& w, const Runs& runs) {
    if (n >= 32) {
        LanesPass<true>(x, sd, n, w.of[t], w.of[t - 1], w.of3[t], runs);
        for (unsigned q = 0; q < 4; q++)
            LanesGroupAvx2(x + (std::ptrdiff_t)q * (n / 4) * sd, sd, n / 4, t - 2, w, runs);
        return;
    }
    LanesLeaf<true>(x, sd, n, w, runs);
}
ZINTH_TARGET_END

const bool haveAvx2 = __builtin_cpu_supports("avx2");

void ForwardContiguous(float* base, unsigned N) {
    const SpanTables<float, false>& w = TablesOf<float, false>(N);
    if (haveAvx2)
        ForwardGroupAvx2(base, N, fls(N), w);
    else
        ForwardGroup(base, N, fls(N), w);
}

// The forward transform in natural order; false where it has no such path (then the caller
// reverses after the bit-reversed transform).
bool ForwardContiguousNatural(float* base, unsigned N) {
    const int L = fls(N);
    if (!haveAvx2 || L < 6) return false;
    ForwardNaturalAvx2(base, L, TablesOf<float, false>(N));
    return true;
}

void InverseContiguous(float* base, unsigned N) {
    const SpanTables<double, true>& w = TablesOf<double, true>(N);
    InverseGroup(base, N, fls(N), w);
}

} // namespace

void RgbFftLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                 unsigned long laneStep) {
    float* base = &v->r.re;
    const Runs runs = MakeRuns(lanes, laneStep);
    const std::ptrdiff_t sd = (std::ptrdiff_t)(6 * stride); // floats between samples
    if (sd == 6 && runs.number == 1 && runs.count == 3) {
        ForwardContiguous(base, N);
        return;
    }
    const SpanTables<float, false>& w = TablesOf<float, false>(N);
    if (haveAvx2)
        LanesGroupAvx2(base, sd, N, fls(N), w, runs);
    else
        LanesGroup(base, sd, N, fls(N), w, runs);
}

void RgbIfftLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                  unsigned long laneStep) {
    float* base = &v->r.re;
    const Runs runs = MakeRuns(lanes, laneStep);
    const std::ptrdiff_t sd = (std::ptrdiff_t)(6 * stride);
    if (sd == 6 && runs.number == 1 && runs.count == 3) {
        InverseContiguous(base, N);
        return;
    }
    for (unsigned blk = 0; blk < N / 8; blk++)
        for (unsigned r = 0; r < runs.number; r++)
            Fft8Run<true>(base + (std::ptrdiff_t)(8 * blk) * sd + r * runs.apart, sd, runs.count);
    std::vector<double> held;
    for (unsigned S = 16; S <= N; S *= 2)
        TableStage<double, true>(base, sd, N, S, TwiddlesOf<double, true>(S, held), runs);
}

namespace {

// The reversal in blocks: an index of L bits is (a, m, b), a and b of three bits each, and its
// reversal (rev b, rev m, rev a). For each middle m the 8 x 8 samples of the index block (rows a,
// columns b) trade places with the transposed block of rev m, so both sides stay on a few
// neighbouring cache lines instead of one line per sample.
void BrBlocked(rgbcomplex_t* v, unsigned long stride, int L, unsigned lanes,
               unsigned long laneStep) {
    static const unsigned rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int M = L - 6, high = L - 3;
    for (unsigned m = 0; m < (1u << M); m++) {
        const unsigned rm = flip(m, M);
        if (rm < m) continue; // traded from the other side
        for (unsigned a = 0; a < 8; a++) {
            const unsigned from = (a << high) | (m << 3), to = (rm << 3) | rev3[a];
            for (unsigned b = 0; b < 8; b++) {
                const unsigned i = from | b, r = to | (rev3[b] << high);
                if (r <= i && m == rm) continue; // once per pair; the fixed points stay
                rgbcomplex_t* x = v + (unsigned long)i * stride;
                rgbcomplex_t* y = v + (unsigned long)r * stride;
                if (lanes == 1) {
                    rgbswap(x, y);
                    continue;
                }
                for (unsigned l = 0; l < lanes; l++)
                    rgbswap(x + l * laneStep, y + l * laneStep);
            }
        }
    }
}

// Two samples trade places, their 24 bytes moved as 16 and 8.
inline void SwapSample(float* x, float* y) {
    const v4f x4 = Load<v4f>(x), y4 = Load<v4f>(y);
    const v2f x2 = Load<v2f>(x + 4), y2 = Load<v2f>(y + 4);
    Store(x, y4);
    Store(x + 4, y2);
    Store(y, x4);
    Store(y + 4, x2);
}

// The same for one contiguous transform, whose samples trade places directly: the offsets of a
// block's rows worked out once, the blocks of two middles apart from the one of a middle that
// is its own reversal.
void BrContiguous(rgbcomplex_t* v, int L) {
    static const unsigned rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int M = L - 6, high = L - 3;
    std::size_t off[8];
    for (int b = 0; b < 8; b++)
        off[b] = (std::size_t)rev3[b] << high;
    for (unsigned m = 0; m < (1u << M); m++) {
        const unsigned rm = flip(m, M);
        if (rm < m) continue; // traded from the other side
        for (unsigned a = 0; a < 8; a++) {
            const std::size_t from = ((std::size_t)a << high) | (m << 3), to = (rm << 3) | rev3[a];
            if (m != rm) {
                rgbcomplex_t* x = v + from;
                rgbcomplex_t* y = v + to;
                for (int b = 0; b < 8; b++)
                    SwapSample(&x[b].r.re, &y[off[b]].r.re);
                continue;
            }
            for (unsigned b = 0; b < 8; b++)
                if ((to | off[b]) > (from | b)) // once per pair; the fixed points stay
                    rgbswap(v + (from | b), v + (to | off[b]));
        }
    }
}

} // namespace

void RgbBrLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                unsigned long laneStep) {
    const int L = fls(N);
    if (L >= 6 && stride == 1 && lanes == 1) {
        BrContiguous(v, L);
        return;
    }
    if (L >= 6) {
        BrBlocked(v, stride, L, lanes, laneStep);
        return;
    }
    const int lo = L / 2, hi = L - lo;
    // The reversals of the high halves of the indices, once per call, not bit by bit for every
    // element.
    std::vector<unsigned> reversed(1u << hi);
    for (unsigned j = 0; j < (1u << hi); j++)
        reversed[j] = flip(j, hi);
    for (unsigned i = 1; i < (1u << lo); i++) {
        const unsigned r = reversed[i];
        for (unsigned j = 0; j < r; j++) {
            rgbcomplex_t* a = v + (unsigned long)(i + (j << lo)) * stride;
            rgbcomplex_t* b = v + (unsigned long)((r << lo) + reversed[j]) * stride;
            if (lanes == 1) {
                rgbswap(a, b);
                continue;
            }
            for (unsigned l = 0; l < lanes; l++)
                rgbswap(a + l * laneStep, b + l * laneStep);
        }
    }
}

void RgbFftNatural(rgbcomplex_t* v, unsigned long stride, unsigned N) {
    if (stride == 1 && ForwardContiguousNatural(&v->r.re, N)) return;
    RgbFftLanes(v, stride, N, 1, 0);
    RgbBrLanes(v, stride, N, 1, 0);
}

static bool FftLengthOk(unsigned N) {
    return DspIsPowerOfTwo(N) && N >= 8 && N <= (1u << 30);
}

void rgbfft(rgbcomplex_t* v, unsigned stride, unsigned N) {
    DSP_REQUIRE(FftLengthOk(N));
    RgbFftLanes(v, stride, N, 1, 0);
}

void rgbfftnatural(rgbcomplex_t* v, unsigned stride, unsigned N) {
    DSP_REQUIRE(FftLengthOk(N));
    RgbFftNatural(v, stride, N);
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
