// The pixel kernels of grain removal: the edge map (central differences, saturated), the two
// separable 17-tap smoothing passes, and the table-weighted blend of the front and the smoothed
// front. Each front (pip...) splits its rows over the processor pool; each exists for 8-bit
// pixels and for the 16-bit words of the 12-bit depth.
//
// Splits never show in the result: every sample is computed the same way whatever band its row
// is in, the mirrors at a region's ends are taken about the region itself, so no pass reads
// outside the region it is given (the edge map reads the real neighbours of the area inside the
// frame).
#pragma once

#include "dsp/rgbcomplex.h"

void pipSobel(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride, int x1, int y1,
              int x2, int y2, int width, int height);
void pipSobel(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride, int x1, int y1,
              int x2, int y2, int width, int height);

// One row of the edge map: columns x1 to x2 of `row`, a row of an image `width` pixels wide,
// with the rows above and below it (mirrored ones at the image's borders), into d.
void degrainEdgeRow(const IpRGB8_s* row, const IpRGB8_s* above, const IpRGB8_s* below, IpRGB8_s* d,
                    int x1, int x2, int width);
void degrainEdgeRow(const IpRGB16_s* row, const IpRGB16_s* above, const IpRGB16_s* below,
                    IpRGB16_s* d, int x1, int x2, int width);

// The smoothing passes and the edge map use AVX2 where the processor has it, unless turned off
// here (the plain code gives the same bytes; tests compare the two). Returns whether the
// processor has AVX2.
bool degrainSmoothVectors(bool on);
bool degrainVectorsInUse();

// The smoothing passes take the kernel as its spectrum (degrainBuildKernel: the 32-point
// transform of 17 symmetric taps scaled by 255 or 65535 over 32 times their sum) and convolve
// each row (or column) with the taps normalised to sum 1, mirrored about the region's first and
// last pixel, each result rounded to the nearest level.
void pipConvRows(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride,
                 const rgbcomplex_t* spectrum, int width, int rows);
void pipConvRows(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride,
                 const rgbcomplex_t* spectrum, int width, int rows);
void pipConvColumns(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride,
                    const rgbcomplex_t* spectrum, int width, int rows);
void pipConvColumns(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride,
                    const rgbcomplex_t* spectrum, int width, int rows);

// Both passes at once, the very bytes of pipConvRows then pipConvColumns with no frame between
// them; dst must not overlap src.
void pipSmooth(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride,
               const rgbcomplex_t* spectrum, int width, int rows);
void pipSmooth(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride,
               const rgbcomplex_t* spectrum, int width, int rows);

// The edge map of columns x1 to x2 and rows y1 to y2 of an image of width x height pixels,
// smoothed by both passes into dst: the very bytes of pipSobel into a buffer and pipSmooth of
// that buffer, with no buffer between (the edge rows are taken as the smoothing reaches them).
void pipSobelSmooth(const IpRGB8_s* image, int imageStride, IpRGB8_s* dst, int dstStride,
                    const rgbcomplex_t* spectrum, int x1, int y1, int x2, int y2, int width,
                    int height);
void pipSobelSmooth(const IpRGB16_s* image, int imageStride, IpRGB16_s* dst, int dstStride,
                    const rgbcomplex_t* spectrum, int x1, int y1, int x2, int y2, int width,
                    int height);

// out = (L F + (M - L) S + M / 2) / M per channel, L = table[E], M = 255 (8 bits) or 4095 (on
// the 12-bit values word >> 4, stored back as v << 4 | v >> 8): equal front and smoothed front
// come back unchanged.
void pipMultLut(const IpRGB8_s* front, int frontStride, const IpRGB8_s* smooth, int smoothStride,
                const IpRGB8_s* edges, int edgeStride, IpRGB8_s* out, int outStride,
                const unsigned* redLut, const unsigned* greenLut, const unsigned* blueLut,
                int width, int rows);
void pipMultLut(const IpRGB12_s* front, int frontStride, const IpRGB12_s* smooth, int smoothStride,
                const IpRGB12_s* edges, int edgeStride, IpRGB12_s* out, int outStride,
                const unsigned* redLut, const unsigned* greenLut, const unsigned* blueLut,
                int width, int rows);

constexpr int DEGRAIN_TAPS = 17;
constexpr int DEGRAIN_FFT = 32;
