// Small numeric routines of the frequency-domain and filter code: an integer and a fast
// approximate square root, the powers of two around a size, the modified Bessel function I0,
// the Kaiser window and the unnormalised sinc.
#pragma once

// The two square roots live in their own namespace: they share their names with the C
// library's long-double and float roots but compute something else, and must never stand in
// for the library's within the process (the GL driver calls sqrtf too).
namespace dsp {
// floor(sqrt(x)).
unsigned sqrtl(unsigned x);
// Approximate root with 7 fraction bits, never above the true root and short of it by less than
// 1.2 %; exact for powers of four. +0 for +-0.
float sqrtf(float x);
} // namespace dsp

// The largest power of two not above x, the smallest not below it; 0 for 0 (ceil2 of anything
// above 2^31 wraps to 0).
unsigned floor2(unsigned x);
unsigned ceil2(unsigned x);

// The modified Bessel function of the first kind of order 0 (polynomial approximations of
// Abramowitz and Stegun 9.8.1 and 9.8.2).
float I0(float x);
// The Kaiser window of shape beta at x in [-0.5, 0.5]; 0 outside.
float kaiser(float x, float beta);
// sin(x)/x with x in radians, 1 at 0.
float sinc(float x);
