// The line-pair FFT convolution. The spectrum stays in the bit-reversed order rgbfft leaves,
// so the block is never reordered; the level and the rounding half are folded into one
// addition to the DC term per block.
#include "dsp/ipfftconv.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include "dsp/dspbytes.h"
#include "dsp/dspcheck.h"
#include "dsp/rgbfft.h"

namespace {

template <int N>
struct Lut {
    float v[N];
    constexpr explicit Lut(double full) : v() {
        for (int i = 0; i < N; i++)
            v[i] = (float)(i / full);
    }
};

constexpr Lut<256> kLut8(255.0);
constexpr Lut<4096> kLut12(4095.0);
constexpr Lut<65536> kLut16(65535.0);

// Output levels: the float truncated toward zero and clamped to the depth (NaN gives 0).
inline uint8_t Level8(float f) {
    return f >= 256.0f ? 255 : f > 0.0f ? (uint8_t)f : 0;
}
inline uint16_t Level16(float f) {
    return f >= 65536.0f ? 65535 : f > 0.0f ? (uint16_t)f : 0;
}
// 12-bit words: the value in the top 12 bits, its top four bits repeated in the low four.
inline uint16_t Level12(float f) {
    const uint16_t v = Level16(f);
    return (uint16_t)((v & 0xFFF0u) | (v >> 12));
}

// The red, green and blue channels of a pixel type: conversion in through the table of its
// full scale, rounding and clamping out; anything else in the pixel (alpha) is left alone.
template <class P, class S, S (*Level)(float), const auto& Table, int Full>
struct Channels {
    static constexpr float kFull = (float)Full;
    static void In(const P& p, float c[3]) {
        c[0] = Table.v[p.r];
        c[1] = Table.v[p.g];
        c[2] = Table.v[p.b];
    }
    static void Out(P& p, const float c[3]) {
        p.r = Level(c[0]);
        p.g = Level(c[1]);
        p.b = Level(c[2]);
    }
};

template <class P>
struct Pixel;
template <>
struct Pixel<IpRGB8_s> : Channels<IpRGB8_s, uint8_t, Level8, kLut8, 255> {};
template <>
struct Pixel<IpRGB12_s> : Channels<IpRGB12_s, uint16_t, Level12, kLut16, 65535> {};
template <>
struct Pixel<IpRGB16_s> : Channels<IpRGB16_s, uint16_t, Level16, kLut16, 65535> {};
template <>
struct Pixel<IpRGBA16_s> : Channels<IpRGBA16_s, uint16_t, Level16, kLut16, 65535> {};

template <class P>
inline void LoadPair(rgbcomplex_t& e, const P& a, const P& b) {
    float ca[3], cb[3];
    Pixel<P>::In(a, ca);
    Pixel<P>::In(b, cb);
    e.r = {ca[0], cb[0]};
    e.g = {ca[1], cb[1]};
    e.b = {ca[2], cb[2]};
}

template <class P>
inline void StorePixel(P* dst, std::ptrdiff_t bytes, const float c[3]) {
    char* at = reinterpret_cast<char*>(dst) + bytes;
    P p;
    std::memcpy(&p, at, sizeof p); // keeps what the output leaves alone (alpha)
    Pixel<P>::Out(p, c);
    std::memcpy(at, &p, sizeof p);
}

// Scratch held by the call itself when the caller passes no work vector: on the stack up to the
// lengths the grain pages use, on the heap beyond, so a long transform never overruns a stack.
const unsigned kStackElements = 256;

template <class P>
void ConvolvePair(const P* srcA, const P* leftA, const P* rightA, const P* srcB, const P* leftB,
                  const P* rightB, int srcStep, int leftStep, int rightStep, float level,
                  const rgbcomplex_t* spectrum, unsigned K, rgbcomplex_t* work, unsigned N, P* dstA,
                  P* dstB, int dstStep, unsigned L) {
    DSP_REQUIRE(DspIsPowerOfTwo(N) && N >= 8 && N <= (1u << 30) && K % 2 == 1 && K <= N && L >= 1 &&
                spectrum != nullptr);
    rgbcomplex_t stack[kStackElements];
    std::unique_ptr<rgbcomplex_t[]> heap;
    if (!work) {
        if (N <= kStackElements) {
            work = stack;
        } else {
            heap.reset(new rgbcomplex_t[N]);
            work = heap.get();
        }
    }
    const unsigned hk = K / 2, M = N - K + 1;
    const float dc = (float)((double)((Pixel<P>::kFull * level) / (float)N) + 0.5);
    float* w0 = &work[0].r.re;
    for (unsigned pos = 0;;) {
        unsigned e = 0, pixel = 0;
        if (pos < hk) {
            for (; e < hk - pos; e++) {
                const std::ptrdiff_t at = (std::ptrdiff_t)(hk - pos - 1 - e) * leftStep;
                LoadPair(work[e], DspRead(leftA, at), DspRead(leftB, at));
            }
        } else {
            pixel = pos - hk;
        }
        for (; e < N && pixel < L; e++, pixel++) {
            const std::ptrdiff_t at = (std::ptrdiff_t)pixel * srcStep;
            LoadPair(work[e], DspRead(srcA, at), DspRead(srcB, at));
        }
        for (std::ptrdiff_t j = 0; e < N; e++, j++)
            LoadPair(work[e], DspRead(rightA, j * rightStep), DspRead(rightB, j * rightStep));

        rgbfft(work, 1, N);
        for (int f = 0; f < 6; f++)
            w0[f] -= level;
        for (unsigned i = 0; i < N; i++) {
            complex_t* z = &work[i].r;
            const complex_t* h = &spectrum[i].r;
            for (int c = 0; c < 3; c++) {
                const float a = z[c].re, b = z[c].im, hc = h[c].re, hd = h[c].im;
                z[c] = {a * hc - b * hd, b * hc + a * hd};
            }
        }
        for (int f = 0; f < 6; f++)
            w0[f] += dc;
        rgbifft(work, 1, N);

        const unsigned m = L - pos < M ? L - pos : M;
        for (unsigned i = 0; i < m; i++) {
            const rgbcomplex_t& o = work[K - 1 + i];
            const float a[3] = {o.r.re, o.g.re, o.b.re}, b[3] = {o.r.im, o.g.im, o.b.im};
            const std::ptrdiff_t at = (std::ptrdiff_t)(pos + i) * dstStep;
            StorePixel(dstA, at, a);
            StorePixel(dstB, at, b);
        }
        pos += M;
        if (pos >= L) break;
    }
}

} // namespace

const float (&ipLutC8toCfp)[256] = kLut8.v;
const float (&ipLutC12toCfp)[4096] = kLut12.v;
const float (&ipLutC16toCfp)[65536] = kLut16.v;

#define ZINTH_FFT_CONV2(P)                                                                         \
    void ipFFTConv2(const P* srcA, const P* leftA, const P* rightA, const P* srcB, const P* leftB, \
                    const P* rightB, int srcStep, int leftStep, int rightStep, float level,        \
                    const rgbcomplex_t* const spectrum, unsigned int K, rgbcomplex_t* work,        \
                    const unsigned int N, P* dstA, P* dstB, int dstStep, unsigned int L) {         \
        ConvolvePair(srcA, leftA, rightA, srcB, leftB, rightB, srcStep, leftStep, rightStep,       \
                     level, spectrum, K, work, N, dstA, dstB, dstStep, L);                         \
    }
ZINTH_FFT_CONV2(IpRGB8_s)
ZINTH_FFT_CONV2(IpRGB12_s)
ZINTH_FFT_CONV2(IpRGB16_s)
ZINTH_FFT_CONV2(IpRGBA16_s)

#undef ZINTH_FFT_CONV2
