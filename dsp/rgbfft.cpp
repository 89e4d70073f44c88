// The 1-D complex RGB FFTs: radix-2 decimation in frequency down to an unrolled 8-point kernel
// (forward, output bit-reversed) and its mirror (inverse, input bit-reversed). Twiddles come
// from two table entries per stage and a recurrence, never from sin or cos per index. The
// forward transform runs in single precision; the inverse forms its twiddles and products in
// double and rounds only when it stores, as the callers' golden results expect.
#include "dsp/rgbfft.h"

#include <cstddef>

#include "dsp/dspcheck.h"
#include "dsp/rgbfft_lanes.h"

const float triglut[32] = {
    0.0f, 0.0f, 1.0f, 0.707106769f,
    0.382683426f, 0.195090324f, 0.0980171412f, 0.0490676761f,
    0.024541229f, 0.0122715384f, 0.00613588467f, 0.00306795677f,
    0.00153398013f, 0.000766990299f, 0.000383495179f, 0.000191747604f,
    9.58738019e-05f, 4.7936901e-05f, 2.39684505e-05f, 1.19842252e-05f,
    5.99211262e-06f, 2.99605631e-06f, 1.49802815e-06f, 7.49014077e-07f,
    3.74507039e-07f, 1.87253519e-07f, 9.36267597e-08f, 4.68133798e-08f,
    2.34066899e-08f, 1.1703345e-08f, 5.85167248e-09f, 2.92583624e-09f,
};

namespace {

const double kHalfRoot = 0.7071067811865476; // sqrt(1/2)

inline float MulRoot(float x) { return (float)((double)x * kHalfRoot); }

// A run of `count` neighbouring complex values (floats re, im, re, im, ...) is the unit every
// kernel below works on: 3 for one rgbcomplex_t, 3*lanes for contiguous lanes.

// Forward 8-point transform of the runs at v + i*dist (floats), i = 0..7, in place, output in
// bit-reversed positions.
void Fft8Run(float* v, std::ptrdiff_t dist, unsigned count) {
    float* p[8];
    for (int i = 0; i < 8; i++)
        p[i] = v + i * dist;
    for (unsigned k = 0; k < 2 * count; k += 2) {
        float xr[8], xi[8];
        for (int i = 0; i < 8; i++) {
            xr[i] = p[i][k];
            xi[i] = p[i][k + 1];
        }
        // Span 8: sums, and differences times w^j with w = e^(+2 pi i/8).
        float ar[4], ai[4], br[4], bi[4];
        for (int j = 0; j < 4; j++) {
            ar[j] = xr[j] + xr[j + 4];
            ai[j] = xi[j] + xi[j + 4];
        }
        float dr, di;
        br[0] = xr[0] - xr[4];
        bi[0] = xi[0] - xi[4];
        dr = xr[1] - xr[5];
        di = xi[1] - xi[5];
        br[1] = MulRoot(dr - di);
        bi[1] = MulRoot(dr + di);
        dr = xr[2] - xr[6];
        di = xi[2] - xi[6];
        br[2] = -di;
        bi[2] = dr;
        dr = xr[3] - xr[7];
        di = xi[3] - xi[7];
        br[3] = MulRoot(-dr - di);
        bi[3] = MulRoot(dr - di);
        // Span 4 and 2 on each half; outputs land in bit-reversed positions.
        const float* hr[2] = {ar, br};
        const float* hi[2] = {ai, bi};
        for (int h = 0; h < 2; h++) {
            float e0r = hr[h][0] + hr[h][2], e0i = hi[h][0] + hi[h][2];
            float e1r = hr[h][1] + hr[h][3], e1i = hi[h][1] + hi[h][3];
            float f0r = hr[h][0] - hr[h][2], f0i = hi[h][0] - hi[h][2];
            float f1r = -(hi[h][1] - hi[h][3]), f1i = hr[h][1] - hr[h][3];
            float* o0 = p[4 * h];
            o0[k] = e0r + e1r;
            o0[k + 1] = e0i + e1i;
            p[4 * h + 1][k] = e0r - e1r;
            p[4 * h + 1][k + 1] = e0i - e1i;
            p[4 * h + 2][k] = f0r + f1r;
            p[4 * h + 2][k + 1] = f0i + f1i;
            p[4 * h + 3][k] = f0r - f1r;
            p[4 * h + 3][k + 1] = f0i - f1i;
        }
    }
}

// Inverse 8-point transform of runs given in bit-reversed positions; output natural, unscaled.
void Ifft8Run(float* v, std::ptrdiff_t dist, unsigned count) {
    float* p[8];
    for (int i = 0; i < 8; i++)
        p[i] = v + i * dist;
    for (unsigned k = 0; k < 2 * count; k += 2) {
        float zr[2][4], zi[2][4];
        for (int h = 0; h < 2; h++) {
            // Positions 4h..4h+3 hold the 4-point inputs in bit-reversed order.
            const float q0r = p[4 * h][k], q0i = p[4 * h][k + 1];
            const float q1r = p[4 * h + 1][k], q1i = p[4 * h + 1][k + 1];
            const float q2r = p[4 * h + 2][k], q2i = p[4 * h + 2][k + 1];
            const float q3r = p[4 * h + 3][k], q3i = p[4 * h + 3][k + 1];
            float e0r = q0r + q1r, e0i = q0i + q1i;
            float e1r = q0r - q1r, e1i = q0i - q1i;
            float f0r = q2r + q3r, f0i = q2i + q3i;
            float f1r = q2i - q3i, f1i = -(q2r - q3r); // (q2 - q3) * -i
            zr[h][0] = e0r + f0r;
            zi[h][0] = e0i + f0i;
            zr[h][2] = e0r - f0r;
            zi[h][2] = e0i - f0i;
            zr[h][1] = e1r + f1r;
            zi[h][1] = e1i + f1i;
            zr[h][3] = e1r - f1r;
            zi[h][3] = e1i - f1i;
        }
        // Span 8: the odd half times w^-n, w = e^(+2 pi i/8).
        float tr[4], ti[4];
        tr[0] = zr[1][0];
        ti[0] = zi[1][0];
        tr[1] = MulRoot(zr[1][1] + zi[1][1]);
        ti[1] = MulRoot(zi[1][1] - zr[1][1]);
        tr[2] = zi[1][2];
        ti[2] = -zr[1][2];
        tr[3] = MulRoot(zi[1][3] - zr[1][3]);
        ti[3] = MulRoot(-zr[1][3] - zi[1][3]);
        for (int n = 0; n < 4; n++) {
            p[n][k] = zr[0][n] + tr[n];
            p[n][k + 1] = zi[0][n] + ti[n];
            p[n + 4][k] = zr[0][n] - tr[n];
            p[n + 4][k + 1] = zi[0][n] - ti[n];
        }
    }
}

// One decimation-in-frequency butterfly run: a, b <- a + b, (a - b) w.
inline void DifRun(float* __restrict a, float* __restrict b, unsigned count, float c, float s) {
    for (unsigned k = 0; k < 2 * count; k += 2) {
        const float ar = a[k], ai = a[k + 1], br = b[k], bi = b[k + 1];
        a[k] = ar + br;
        a[k + 1] = ai + bi;
        const float dr = ar - br, di = ai - bi;
        b[k] = dr * c - di * s;
        b[k + 1] = dr * s + di * c;
    }
}

inline void SumDiffRun(float* __restrict a, float* __restrict b, unsigned count) {
    for (unsigned k = 0; k < 2 * count; k++) {
        const float x = a[k], y = b[k];
        a[k] = x + y;
        b[k] = x - y;
    }
}

// One decimation-in-time butterfly run: p = b w in double, a, b <- a + p, a - p.
inline void DitRun(float* __restrict a, float* __restrict b, unsigned count, double c,
                   double s) {
    for (unsigned k = 0; k < 2 * count; k += 2) {
        const double br = b[k], bi = b[k + 1];
        const double pr = br * c - bi * s;
        const double pi = br * s + bi * c;
        const double ar = a[k], ai = a[k + 1];
        a[k] = (float)(ar + pr);
        a[k + 1] = (float)(ai + pi);
        b[k] = (float)(ar - pr);
        b[k + 1] = (float)(ai - pi);
    }
}

// The lanes as runs: one run of 3*lanes values when they are contiguous, else one per lane.
struct Runs {
    unsigned count;        // complex values per run
    unsigned number;       // runs
    std::ptrdiff_t apart;  // floats between runs
};

Runs MakeRuns(unsigned lanes, unsigned long laneStep) {
    if (lanes == 1 || laneStep == 1)
        return {3 * lanes, 1, 0};
    return {3, lanes, (std::ptrdiff_t)(6 * laneStep)};
}

} // namespace

void RgbFftLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                 unsigned long laneStep) {
    float* base = &v->r.re;
    const Runs runs = MakeRuns(lanes, laneStep);
    const std::ptrdiff_t sd = (std::ptrdiff_t)(6 * stride); // floats between samples
    int t = fls(N);
    for (unsigned S = N; S > 8; S /= 2, t--) {
        const unsigned half = S / 2;
        const unsigned groups = N / S;
        const float sh = triglut[t + 1];
        const float alpha = -2.0f * (sh * sh);
        const float beta = triglut[t];
        float c = 1.0f + alpha, s = beta;
        for (unsigned j = 0; j < half; j++) {
            for (unsigned g = 0; g < groups; g++) {
                float* a = base + (std::ptrdiff_t)(g * S + j) * sd;
                float* b = a + (std::ptrdiff_t)half * sd;
                for (unsigned r = 0; r < runs.number; r++) {
                    if (j == 0)
                        SumDiffRun(a + r * runs.apart, b + r * runs.apart, runs.count);
                    else
                        DifRun(a + r * runs.apart, b + r * runs.apart, runs.count, c, s);
                }
            }
            if (j > 0) {
                const float cn = c + (c * alpha - s * beta);
                const float sn = s + (s * alpha + c * beta);
                c = cn;
                s = sn;
            }
        }
    }
    for (unsigned blk = 0; blk < N / 8; blk++)
        for (unsigned r = 0; r < runs.number; r++)
            Fft8Run(base + (std::ptrdiff_t)(8 * blk) * sd + r * runs.apart, sd, runs.count);
}

void RgbIfftLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                  unsigned long laneStep) {
    float* base = &v->r.re;
    const Runs runs = MakeRuns(lanes, laneStep);
    const std::ptrdiff_t sd = (std::ptrdiff_t)(6 * stride);
    for (unsigned blk = 0; blk < N / 8; blk++)
        for (unsigned r = 0; r < runs.number; r++)
            Ifft8Run(base + (std::ptrdiff_t)(8 * blk) * sd + r * runs.apart, sd, runs.count);
    int t = 4;
    for (unsigned S = 16; S <= N; S *= 2, t++) {
        const unsigned half = S / 2;
        const unsigned groups = N / S;
        const double sh = triglut[t + 1];
        const double alpha = -2.0 * (sh * sh);
        const double beta = -(double)triglut[t];
        double c = 1.0 + alpha, s = beta;
        for (unsigned j = 0; j < half; j++) {
            for (unsigned g = 0; g < groups; g++) {
                float* a = base + (std::ptrdiff_t)(g * S + j) * sd;
                float* b = a + (std::ptrdiff_t)half * sd;
                for (unsigned r = 0; r < runs.number; r++) {
                    if (j == 0)
                        SumDiffRun(a + r * runs.apart, b + r * runs.apart, runs.count);
                    else
                        DitRun(a + r * runs.apart, b + r * runs.apart, runs.count, c, s);
                }
            }
            if (j > 0) {
                const double cn = c + (c * alpha - s * beta);
                const double sn = s + (s * alpha + c * beta);
                c = cn;
                s = sn;
            }
        }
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

static bool FftLengthOk(unsigned N) { return DspIsPowerOfTwo(N) && N >= 8 && N <= (1u << 30); }

void rgbfft(rgbcomplex_t* v, unsigned stride, unsigned N) {
    DSP_REQUIRE(FftLengthOk(N));
    RgbFftLanes(v, stride, N, 1, 0);
}

void rgbifft(rgbcomplex_t* v, unsigned stride, unsigned N) {
    DSP_REQUIRE(FftLengthOk(N));
    RgbIfftLanes(v, stride, N, 1, 0);
}

void rgbfft8(rgbcomplex_t* v, unsigned stride) { Fft8Run(&v->r.re, 6 * (std::ptrdiff_t)stride, 3); }

void rgbifft8(rgbcomplex_t* v, unsigned stride) {
    Ifft8Run(&v->r.re, 6 * (std::ptrdiff_t)stride, 3);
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
