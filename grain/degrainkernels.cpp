// Grain removal kernels: edge map, FFT smoothing passes and the blend.
#include "grain/degrainkernels.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "dsp/ipfftconv.h"
#include "grain/grainsplit.h"

namespace {

template <class T>
T* At(T* p, std::ptrdiff_t bytes) {
    using U = std::remove_const_t<T>;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(const_cast<U*>(p)) + bytes);
}

inline int Reflect(int j, int n) {
    if (n == 1) return 0;
    const int p = 2 * (n - 1);
    j %= p;
    if (j < 0) j += p;
    return j < n ? j : p - j;
}

template <class P>
constexpr int Max() {
    return sizeof(P) == 3 ? 255 : 65535;
}

// ---- Edge map ----

template <class P>
void SobelRows(const P* src, int srcStride, P* dst, int dstStride, int x1, int x2, int y1,
               int first, int count, int width, int height) {
    constexpr int M = Max<P>();
    for (int y = first; y < first + count; y++) {
        const int ya = y > 0 ? y - 1 : y + 1, yb = y < height - 1 ? y + 1 : y - 1;
        const P* row = At(src, (std::ptrdiff_t)y * srcStride);
        const P* above = At(src, (std::ptrdiff_t)ya * srcStride);
        const P* below = At(src, (std::ptrdiff_t)yb * srcStride);
        P* d = At(dst, (std::ptrdiff_t)(y - y1) * dstStride);
        for (int x = x1; x <= x2; x++) {
            const int xl = x > 0 ? x - 1 : x + 1, xr = x < width - 1 ? x + 1 : x - 1;
            auto e = [&](auto P::*c) {
                const int v = std::abs((int)(row[xr].*c) - (int)(row[xl].*c)) +
                              std::abs((int)(below[x].*c) - (int)(above[x].*c));
                return v > M ? M : v;
            };
            P& o = d[x - x1];
            o.r = (decltype(o.r))e(&P::r);
            o.g = (decltype(o.g))e(&P::g);
            o.b = (decltype(o.b))e(&P::b);
        }
    }
}

template <class P>
void Sobel(const P* src, int srcStride, P* dst, int dstStride, int x1, int y1, int x2, int y2,
           int width, int height) {
    if (width < 2 || height < 2 || x2 < x1 || y2 < y1) return;
    GrainSplit(y2 - y1 + 1, 1, 1, [=](int first, int count) {
        SobelRows(src, srcStride, dst, dstStride, x1, x2, y1, y1 + first, count, width, height);
    });
}

// ---- Smoothing ----

constexpr int kHalf = DEGRAIN_TAPS / 2;
constexpr int kRight = DEGRAIN_FFT - kHalf - 1; // the most samples read after a line

// Margins of a line of n samples at `step` bytes mirrored about its end samples.
template <class P>
void Mirror(const P* line, int step, int n, P* left, P* right) {
    for (int j = 1; j <= kHalf; j++)
        left[j - 1] = *At(line, (std::ptrdiff_t)Reflect(-j, n) * step);
    for (int j = 1; j <= kRight; j++)
        right[j - 1] = *At(line, (std::ptrdiff_t)Reflect(n - 1 + j, n) * step);
}

template <class P>
void ConvRowsSpan(const P* src, int srcStride, P* dst, int dstStride, const rgbcomplex_t* spectrum,
                  int width, int first, int count) {
    const int s = (int)sizeof(P);
    P la[kHalf], ra[kRight], lb[kHalf], rb[kRight];
    for (int y = first; y < first + count; y += 2) {
        const int yb = y + 1 < first + count ? y + 1 : y;
        const P* a = At(src, (std::ptrdiff_t)y * srcStride);
        const P* b = At(src, (std::ptrdiff_t)yb * srcStride);
        Mirror(a, s, width, la, ra);
        Mirror(b, s, width, lb, rb);
        ipFFTConv2(a, la, ra, b, lb, rb, s, s, s, 0.0f, spectrum, DEGRAIN_TAPS, nullptr,
                   DEGRAIN_FFT, At(dst, (std::ptrdiff_t)y * dstStride),
                   At(dst, (std::ptrdiff_t)yb * dstStride), s, (unsigned)width);
    }
}

template <class P>
void ConvRows(const P* src, int srcStride, P* dst, int dstStride, const rgbcomplex_t* spectrum,
              int width, int rows) {
    if (width < 1 || rows < 1) return;
    // Spans of even rows keep every row with the partner an unsplit pass gives it.
    GrainSplit(rows, 3, 2, [=](int first, int count) {
        ConvRowsSpan(src, srcStride, dst, dstStride, spectrum, width, first, count);
    });
}

// A band [first, first + count) of the region's rows: real rows across its inner borders,
// mirrors of the whole region at its top and bottom.
template <class P>
void ConvColumnsBand(const P* src, int srcStride, P* dst, int dstStride,
                     const rgbcomplex_t* spectrum, int width, int rows, int first, int count) {
    const int s = (int)sizeof(P);
    P la[kHalf], ra[kRight], lb[kHalf], rb[kRight];
    const bool top = first == 0, bottom = first + count == rows;
    for (int x = 0; x < width; x += 2) {
        const int xb = x + 1 < width ? x + 1 : x;
        const P* colA = At(src, (std::ptrdiff_t)x * s);
        const P* colB = At(src, (std::ptrdiff_t)xb * s);
        Mirror(colA, srcStride, rows, la, ra);
        Mirror(colB, srcStride, rows, lb, rb);
        const P* a = At(colA, (std::ptrdiff_t)first * srcStride);
        const P* b = At(colB, (std::ptrdiff_t)first * srcStride);
        const P* leftA = top ? la : At(a, -(std::ptrdiff_t)srcStride);
        const P* leftB = top ? lb : At(b, -(std::ptrdiff_t)srcStride);
        const P* rightA = bottom ? ra : At(a, (std::ptrdiff_t)count * srcStride);
        const P* rightB = bottom ? rb : At(b, (std::ptrdiff_t)count * srcStride);
        // Margins from the mirror arrays step forward through them; real rows step away from
        // the band.
        if (top == bottom) {
            if (top) {
                ipFFTConv2(a, leftA, rightA, b, leftB, rightB, srcStride, s, s, 0.0f, spectrum,
                           DEGRAIN_TAPS, nullptr, DEGRAIN_FFT,
                           At(dst, (std::ptrdiff_t)x * s + (std::ptrdiff_t)first * dstStride),
                           At(dst, (std::ptrdiff_t)xb * s + (std::ptrdiff_t)first * dstStride),
                           dstStride, (unsigned)count);
                continue;
            }
            ipFFTConv2(a, leftA, rightA, b, leftB, rightB, srcStride, -srcStride, srcStride, 0.0f,
                       spectrum, DEGRAIN_TAPS, nullptr, DEGRAIN_FFT,
                       At(dst, (std::ptrdiff_t)x * s + (std::ptrdiff_t)first * dstStride),
                       At(dst, (std::ptrdiff_t)xb * s + (std::ptrdiff_t)first * dstStride),
                       dstStride, (unsigned)count);
            continue;
        }
        // One side mirrored, the other real: the two margins need steps of their own kinds, so
        // the real side is copied out too (16 rows at most are read on it).
        P ra2[kRight], rb2[kRight], la2[kHalf], lb2[kHalf];
        if (top) {
            // A band of a multiple of 16 rows reads 8 rows below it; the rest stays unread.
            const int below = std::min(kRight, rows - first - count);
            for (int j = 0; j < kRight; j++) {
                const int k = std::min(j, below - 1);
                ra2[j] = *At(rightA, (std::ptrdiff_t)k * srcStride);
                rb2[j] = *At(rightB, (std::ptrdiff_t)k * srcStride);
            }
            rightA = ra2;
            rightB = rb2;
        } else {
            for (int j = 0; j < kHalf; j++) {
                la2[j] = *At(leftA, -(std::ptrdiff_t)j * srcStride);
                lb2[j] = *At(leftB, -(std::ptrdiff_t)j * srcStride);
            }
            leftA = la2;
            leftB = lb2;
        }
        ipFFTConv2(a, leftA, rightA, b, leftB, rightB, srcStride, s, s, 0.0f, spectrum,
                   DEGRAIN_TAPS, nullptr, DEGRAIN_FFT,
                   At(dst, (std::ptrdiff_t)x * s + (std::ptrdiff_t)first * dstStride),
                   At(dst, (std::ptrdiff_t)xb * s + (std::ptrdiff_t)first * dstStride), dstStride,
                   (unsigned)count);
    }
}

template <class P>
void ConvColumns(const P* src, int srcStride, P* dst, int dstStride, const rgbcomplex_t* spectrum,
                 int width, int rows) {
    if (width < 1 || rows < 1) return;
    GrainSplit(rows, DEGRAIN_COLUMN_BAND, DEGRAIN_COLUMN_BAND, [=](int first, int count) {
        ConvColumnsBand(src, srcStride, dst, dstStride, spectrum, width, rows, first, count);
    });
}

// ---- Blend ----

template <class P, int M>
void MultRows(const P* front, int fs, const P* smooth, int ss, const P* edges, int es, P* out,
              int os, const unsigned* lr, const unsigned* lg, const unsigned* lb, int width,
              int first, int count) {
    constexpr int shift = M == 255 ? 0 : 4;
    for (int y = first; y < first + count; y++) {
        const P* f = At(front, (std::ptrdiff_t)y * fs);
        const P* s = At(smooth, (std::ptrdiff_t)y * ss);
        const P* e = At(edges, (std::ptrdiff_t)y * es);
        P* o = At(out, (std::ptrdiff_t)y * os);
        auto mix = [](unsigned fv, unsigned sv, unsigned l) {
            const unsigned v = (l * fv + (M - l) * sv + M / 2) / M;
            return M == 255 ? v : (v << 4) | (v >> 8);
        };
        for (int x = 0; x < width; x++) {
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

} // namespace

void pipSobel(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride, int x1, int y1,
              int x2, int y2, int width, int height) {
    Sobel(src, srcStride, dst, dstStride, x1, y1, x2, y2, width, height);
}
void pipSobel(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride, int x1, int y1,
              int x2, int y2, int width, int height) {
    Sobel(src, srcStride, dst, dstStride, x1, y1, x2, y2, width, height);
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
void pipMultLut(const IpRGB8_s* front, int frontStride, const IpRGB8_s* smooth, int smoothStride,
                const IpRGB8_s* edges, int edgeStride, IpRGB8_s* out, int outStride,
                const unsigned* redLut, const unsigned* greenLut, const unsigned* blueLut,
                int width, int rows) {
    MultLut<IpRGB8_s, 255>(front, frontStride, smooth, smoothStride, edges, edgeStride, out,
                           outStride, redLut, greenLut, blueLut, width, rows);
}
void pipMultLut(const IpRGB12_s* front, int frontStride, const IpRGB12_s* smooth, int smoothStride,
                const IpRGB12_s* edges, int edgeStride, IpRGB12_s* out, int outStride,
                const unsigned* redLut, const unsigned* greenLut, const unsigned* blueLut,
                int width, int rows) {
    MultLut<IpRGB12_s, 4095>(front, frontStride, smooth, smoothStride, edges, edgeStride, out,
                             outStride, redLut, greenLut, blueLut, width, rows);
}
