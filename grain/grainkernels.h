// The pixel kernels of grain synthesis: reproducible noise planes, the separable 17-tap grain
// filter through packed lookup tables, and the application of the filtered noise to a front
// through per-level lookup tables, alone or through a matte over a back. Each front (pip...)
// splits its rows over the processor pool; results never depend on the split.
//
// Images are a pointer to the first pixel of the area and a row stride in bytes. The noise
// plane is one channel of 8-bit pixels (pixel step 3 in the interleaved grain buffer). 12-bit
// pixels hold a level v as the word v * 16 + v / 256.
#pragma once

#include <cstdint>

#include "dsp/rgbcomplex.h"

// The sample at index j of a line of n samples mirrored about its end samples, repeatedly
// (period 2n - 2), as the grain filters and the removal's smoothing extend their lines.
inline int GrainMirror(int j, int n) {
    if (n == 1) return 0;
    const int p = 2 * (n - 1);
    j %= p;
    if (j < 0) j += p;
    return j < n ? j : p - j;
}

// Noise into one plane over the inclusive area: row y (counted from the plane's origin) starts
// from the seed stepped y times by the minimal standard generator, pixel x from that row state
// advanced four generator values per pixel, so any sub-area gives exactly the pixels of the
// whole plane.
void pipNoise(uint8_t* plane, int pixelStep, int rowStride, int x1, int y1, int x2, int y2,
              unsigned int seed);

// The 17-tap filter of one channel along columns (Y) or rows (X), mirrored about the end
// samples of each line. The Y pass splits the area into bands of at least 15 rows that read
// their neighbours' real rows, so the split never shows.
void pipFilterY(const uint8_t* src, int srcStep, int srcStride, uint8_t* dst, int dstStep,
                int dstStride, const int* a, const int* b, const int* c, int bias, int width,
                int height);
void pipFilterX(const uint8_t* src, int srcStep, int srcStride, uint8_t* dst, int dstStep,
                int dstStride, const int* a, const int* b, const int* c, int bias, int width,
                int height);

// One line filtered with mirrored ends, any length from 1 (the row kernel of both passes).
void ipGrainFilterLine(const uint8_t* src, int step, uint8_t* dst, int dstStep, int n, const int* a,
                       const int* b, const int* c, int bias);

// The grain tables of the three channels: gain and offset, each indexed by the front level.
struct GrainLuts {
    const float* redGain;
    const float* redOffset;
    const float* greenGain;
    const float* greenOffset;
    const float* blueGain;
    const float* blueOffset;
};

// out = trunc(gain[v] * n + offset[v]) clamped to the depth.
void pipApplyGrain(const IpRGB8_s* front, int frontStride, const IpRGB8_s* grain, int grainStride,
                   IpRGB8_s* out, int outStride, const GrainLuts& luts, int width, int height);
void pipApplyGrain(const IpRGB12_s* front, int frontStride, const IpRGB8_s* grain, int grainStride,
                   IpRGB12_s* out, int outStride, const GrainLuts& luts, int width, int height);
// Through a matte (its red channel): grain where the matte is white (Inv: black), the back
// where it is the other way, (m g + (L - m) b + H) >> s between.
void pipApplyGrain(const IpRGB8_s* front, int frontStride, const IpRGB8_s* back, int backStride,
                   const IpRGB8_s* matte, int matteStride, const IpRGB8_s* grain, int grainStride,
                   IpRGB8_s* out, int outStride, const GrainLuts& luts, int width, int height);
void pipApplyGrain(const IpRGB12_s* front, int frontStride, const IpRGB12_s* back, int backStride,
                   const IpRGB12_s* matte, int matteStride, const IpRGB8_s* grain, int grainStride,
                   IpRGB12_s* out, int outStride, const GrainLuts& luts, int width, int height);
void pipApplyGrainInv(const IpRGB8_s* front, int frontStride, const IpRGB8_s* back, int backStride,
                      const IpRGB8_s* matte, int matteStride, const IpRGB8_s* grain,
                      int grainStride, IpRGB8_s* out, int outStride, const GrainLuts& luts,
                      int width, int height);
void pipApplyGrainInv(const IpRGB12_s* front, int frontStride, const IpRGB12_s* back,
                      int backStride, const IpRGB12_s* matte, int matteStride,
                      const IpRGB8_s* grain, int grainStride, IpRGB12_s* out, int outStride,
                      const GrainLuts& luts, int width, int height);

// Least rows of a band of the Y filter.
constexpr int GRAIN_FILTER_BAND_ROWS = 15;
