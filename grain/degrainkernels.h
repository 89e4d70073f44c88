// The pixel kernels of grain removal: the edge map (central differences, saturated), the two
// separable 17-tap smoothing passes by FFT convolution of line pairs, and the table-weighted
// blend of the front and the smoothed front. Each front (pip...) splits its rows over the
// processor pool; each exists for 8-bit pixels and for the 16-bit words of the 12-bit depth.
//
// Splits never show in the result: row pairs and the 16-row transform blocks of the vertical
// pass stay where an unsplit pass puts them (spans of even rows, bands of multiples of 16 rows,
// never under 16), and the mirrors at a region's ends are built from the region itself, so no
// pass reads outside the region it is given (the edge map reads the real neighbours of the area
// inside the frame).
#pragma once

#include "dsp/rgbcomplex.h"

void pipSobel(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride, int x1, int y1,
              int x2, int y2, int width, int height);
void pipSobel(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride, int x1, int y1,
              int x2, int y2, int width, int height);

void pipConvRows(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride,
                 const rgbcomplex_t* spectrum, int width, int rows);
void pipConvRows(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride,
                 const rgbcomplex_t* spectrum, int width, int rows);
void pipConvColumns(const IpRGB8_s* src, int srcStride, IpRGB8_s* dst, int dstStride,
                    const rgbcomplex_t* spectrum, int width, int rows);
void pipConvColumns(const IpRGB16_s* src, int srcStride, IpRGB16_s* dst, int dstStride,
                    const rgbcomplex_t* spectrum, int width, int rows);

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
// Least rows of a band of the vertical pass (a multiple of the transform's 16 outputs).
constexpr int DEGRAIN_COLUMN_BAND = 16;
