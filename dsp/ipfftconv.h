// Overlap-save FFT convolution of two lines of RGB pixels at once: line A rides in the real
// parts and line B in the imaginary parts of one complex RGB block, so one forward transform,
// one product with the caller's kernel spectrum and one inverse filter both lines.
//
// spectrum: N elements, the forward transform (rgbfft, bit-reversed order) of the kernel
// h[0 .. K-1] at elements 0 .. K-1 of N zeros, real parts, scaled to output levels (F/(N sum h)
// for unit gain, F = 255 or 65535). K is odd and at most N; N a power of two of at least 8;
// L >= 1. The left margins are read for K/2 pixels walking away from the line, the right
// margins for up to N - K/2 - 1. work: N elements, or null for scratch of the call's own.
// Steps are byte distances and may be negative; the destinations must not overlap the inputs.
// Outputs round to the nearest level and clamp to the depth; IpRGBA16_s keeps its alpha.
#pragma once

#include "dsp/rgbcomplex.h"

// Conversion of samples to floats: i/255, i/4095 and i/65535 rounded to single.
extern const float (&ipLutC8toCfp)[256];
extern const float (&ipLutC12toCfp)[4096];
extern const float (&ipLutC16toCfp)[65536];

#define ZINTH_FFT_CONV2(P)                                                                         \
    void ipFFTConv2(const P* srcA, const P* leftA, const P* rightA, const P* srcB, const P* leftB, \
                    const P* rightB, int srcStep, int leftStep, int rightStep, float level,        \
                    const rgbcomplex_t* const spectrum, unsigned int K, rgbcomplex_t* work,        \
                    const unsigned int N, P* dstA, P* dstB, int dstStep, unsigned int L)
ZINTH_FFT_CONV2(IpRGB8_s);
ZINTH_FFT_CONV2(IpRGB12_s);
ZINTH_FFT_CONV2(IpRGB16_s);
ZINTH_FFT_CONV2(IpRGBA16_s);
#undef ZINTH_FFT_CONV2
