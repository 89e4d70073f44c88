// 2-D transforms of complex RGB images, the half-swap that centres a spectrum, and the spectral
// matching of two real images packed into one complex image.
//
// An image of W x H samples is row-major: sample (x, y) is element (y*W + x)*step. The 2-D
// transforms follow the 1-D conventions (positive exponent forward, unscaled) but take and leave
// natural order. W and H are powers of two from 8 for the transforms, even and at least 4 for
// the match (contiguous images only), at least 2 for the half-swap.
#pragma once

#include "dsp/rgbcomplex.h"

void rgbfft2d(rgbcomplex_t* v, int step, unsigned W, unsigned H);
void rgbifft2d(rgbcomplex_t* v, int step, unsigned W, unsigned H);

// Replaces the forward transform of z = f + i g (f, g real images, per channel) by
// P + i w P, where P = F G is the spectrum of the circular convolution of f and g and
// w = kx'^2 + ky'^2 weights it by the squared signed frequency. After rgbifft2d the real part
// is W*H times the convolution, the imaginary part W*H times its edge-weighted form.
void rgbfftmatch2d(rgbcomplex_t* v, unsigned W, unsigned H);

// One channel: v points at a complex_t inside the first sample, step counts complex_t units
// (3 walks one channel of a contiguous rgbcomplex_t image).
void fftshift(complex_t* v, int step, unsigned n);
void fftshift2d(complex_t* v, int step, int W, int H);
