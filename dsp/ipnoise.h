// Reproducible noise for grain synthesis. The seed is the whole state: each sample steps a
// linear congruential generator; every line of a rectangle starts from the Park-Miller successor
// of the seed of the line before, so a line's noise never depends on the lengths of the lines
// above it. Steps are byte distances and may be negative; n and lineCount are at least 1.
#pragma once

// Uniform bytes: the top byte of each step.
void ipUniformNoise(unsigned char* dst, int step, int n, unsigned int seed);
void ipUniformNoise(unsigned char* dst, int step, int n, int lineStep, int lineCount,
                    unsigned int seed);

// Near-Gaussian samples: each the sum of four uniform steps (mean 127.5, deviation about 37 at
// 8 bits; mean 32767.5, deviation about 9459 at 16 bits).
void ipGaussianNoise(unsigned char* dst, int step, int n, unsigned int seed);
void ipGaussianNoise(unsigned short* dst, int step, int n, unsigned int seed);
void ipGaussianNoise(unsigned char* dst, int step, int n, int lineStep, int lineCount,
                     unsigned int seed);
void ipGaussianNoise(unsigned short* dst, int step, int n, int lineStep, int lineCount,
                     unsigned int seed);

// The Park-Miller minimal-standard successor of a line seed (0 stays 0).
unsigned int ipNoiseLineSeed(unsigned int seed);

// Designs a symmetric low-pass kernel by the Kaiser-windowed sinc: pass and stop are the edges
// of the transition band in cycles per sample (0.5 is Nyquist). Writes taps[j*stride] for
// j = 0 .. 2*(count/2) and returns their sum, the gain at zero frequency. count >= 2.
double ipLowPassFilter(double pass, double stop, float* taps, int stride, int count);

// The Kaiser shape the design uses for an attenuation in dB (0 up to 21 dB).
double ipKaiserBeta(double attenuation);
