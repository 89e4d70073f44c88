// The 1-D FFTs of complex RGB vectors and the small vector routines on strided complex runs.
//
// Conventions of every transform here: the forward transform uses the positive exponent,
// X[k] = sum x[n] e^(+2 pi i nk/N), the inverse the negative one; neither scales, so the inverse
// of the forward transform is N times the input. The three channels are independent. The
// forward transform leaves its output in bit-reversed order and the inverse expects that order
// and leaves natural order, so spectra multiplied element by element need no reordering;
// rgbbr reorders where natural order is needed, and rgbfftnatural transforms straight into it.
//
// Lengths are powers of two from 8 to 2^30 (from 2 for rgbbr); strides count whole elements.
#pragma once

#include "dsp/rgbcomplex.h"

// sin(2 pi / 2^k) for k = 0 .. 31, rounded to single (entries 0 and 1 exactly 0).
extern const float triglut[32];

void rgbfft(rgbcomplex_t* v, unsigned stride, unsigned N);
// The forward transform in natural order: the same values as rgbfft then rgbbr, to the bit,
// in one pass over memory less.
void rgbfftnatural(rgbcomplex_t* v, unsigned stride, unsigned N);
void rgbifft(rgbcomplex_t* v, unsigned stride, unsigned N);
// The unrolled 8-point kernels: positions 0..7 of the forward output hold X0 X4 X2 X6 X1 X5 X3 X7.
void rgbfft8(rgbcomplex_t* v, unsigned stride);
void rgbifft8(rgbcomplex_t* v, unsigned stride);
// Bit-reversal permutation in place.
void rgbbr(rgbcomplex_t* v, unsigned stride, unsigned N);

// Index of the highest set bit (0 for 1, 31 for 2^31), -1 for 0.
int fls(unsigned x);
// The lowest b bits of i (i < 2^b) in reverse order.
unsigned flip(unsigned i, int b);

void rgbswap(rgbcomplex_t* a, rgbcomplex_t* b);
void cswap(complex_t* a, complex_t* b);
// Complex runs: stride in complex_t units (3 walks one channel of an rgbcomplex_t array).
void cvclear(complex_t* v, int stride, int n);
complex_t sumcv(const complex_t* v, int stride, int n);
// dst[k dstStride] = src[k srcStride] * scale, strides in floats; dst may be src.
void vts(const float* src, int srcStride, float scale, float* dst, int dstStride, int n);
