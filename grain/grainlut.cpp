// The grain tables: the compensation of the filter's contrast loss, the per-level grain lookup
// tables from a stock's granularity or a custom curve, and the 17-tap grain filters.
#include <cmath>

#include "channel/channel.h"
#include "dsp/ipfastconv.h"
#include "dsp/ipnoise.h"
#include "grain/filmstock.h"
#include "grain/regrain.h"

// Turns film stock data or a custom curve into gain and offset tables with one entry per front
// level, and a radius into the packed tables of the 17-tap filter. Filtering flattens the noise,
// so both table builders multiply the amplitude by the compensation for the X and Y radii before
// Fill writes the two terms. The node's build methods only pick channel and limit, so their tables
// must hold 256 or 4096 floats.
const float grainCompensation[21] = {
    1.0f,      1.000527f, 0.99464f,  1.035708f, 1.068683f, 1.092554f, 1.113116f,
    1.133492f, 1.157775f, 1.176224f, 1.200305f, 1.225501f, 1.252475f, 1.282836f,
    1.308089f, 1.340555f, 1.377519f, 1.412779f, 1.450224f, 1.497232f, 1.540806f,
};

// Interpolates linearly between neighbouring entries. Holding the index one below the interval
// count leaves room for the read at i + 1: radius 100 gives f = 1 on the last interval.
float GrainComp(float radius) {
    const float t = (float)(radius * 0.01f) * (float)GRAIN_COMPENSATION_INTERVALS;
    int i = (int)t;
    if (i < 0) i = 0;
    if (i > GRAIN_COMPENSATION_INTERVALS - 1) i = GRAIN_COMPENSATION_INTERVALS - 1;
    const float f = t - (float)i;
    return grainCompensation[i] * (1.0f - f) + grainCompensation[i + 1] * f;
}

// The added 1 keeps level 0 away from log10(0). With fStop 0 the result runs from 0.333 at level 0
// to 0.999 at the limit; level 15 of 255 gives 0.666 * 0.5 + 0.333 = 0.666.
float GrainPosition(int level, int limit, float fStop) {
    return (float)(0.666 * std::log10((double)level + 1) / std::log10((double)limit + 1) + 0.333 +
                   fStop * 0.087890625);
}

namespace {

// The noise sample n (0 to 255, mean about 127.5) enters as a * sqrt(12) * (n / 126 - 1); the
// 0.5 makes the final truncation round to the nearest level.
void Fill(float a, int i, float* gainTable, float* offsetTable) {
    // At n = 126 this term equals the 3.4641 * a subtracted in the offset, so the front level
    // comes through unchanged.
    gainTable[i] = (float)(a * 0.0274928699614);
    offsetTable[i] = (float)(i - 3.46410161514 * a + 0.5);
}

void StockLut(const FilmStock* s, int k, int limit, float gain, float xr, float yr, float fStop,
              float* gainTable, float* offsetTable) {
    const float A = (float)((double)gain * limit * GrainComp(xr) * GrainComp(yr) / 1.2);
    for (int i = 0; i <= limit; i++) {
        const float x = GrainPosition(i, limit, fStop);
        const float g = FilmStockLookup(s->granularityCurve, s->samples, k, x);
        Fill(g * A, i, gainTable, offsetTable);
    }
}

void CustomLut(Channel* curve, int limit, float xr, float yr, float* gainTable,
               float* offsetTable) {
    // The factor 5 / 1180 undoes the 1180 / 5 with which regrainMeasure keys a curve: a deviation
    // of 0.01 is keyed as 2.36 and gives 0.01 * limit here, before compensation.
    const float m = (float)((double)GrainComp(xr) * GrainComp(yr) * 5.0 * limit / 1180.0);
    for (int i = 0; i <= limit; i++)
        Fill(ChGetInterpolatedValue(curve, (float)i) * m, i, gainTable, offsetTable);
}

} // namespace

void ReGrainNode::buildRedLut8(const FilmStock* s, float g, float xr, float yr, float f, float* gt,
                               float* ot) {
    StockLut(s, 0, 255, g, xr, yr, f, gt, ot);
}
void ReGrainNode::buildGreenLut8(const FilmStock* s, float g, float xr, float yr, float f,
                                 float* gt, float* ot) {
    StockLut(s, 1, 255, g, xr, yr, f, gt, ot);
}
void ReGrainNode::buildBlueLut8(const FilmStock* s, float g, float xr, float yr, float f, float* gt,
                                float* ot) {
    StockLut(s, 2, 255, g, xr, yr, f, gt, ot);
}
void ReGrainNode::buildRedLut12(const FilmStock* s, float g, float xr, float yr, float f, float* gt,
                                float* ot) {
    StockLut(s, 0, 4095, g, xr, yr, f, gt, ot);
}
void ReGrainNode::buildGreenLut12(const FilmStock* s, float g, float xr, float yr, float f,
                                  float* gt, float* ot) {
    StockLut(s, 1, 4095, g, xr, yr, f, gt, ot);
}
void ReGrainNode::buildBlueLut12(const FilmStock* s, float g, float xr, float yr, float f,
                                 float* gt, float* ot) {
    StockLut(s, 2, 4095, g, xr, yr, f, gt, ot);
}
void ReGrainNode::buildCustomLut8(Channel* curve, float xr, float yr, float* gt, float* ot) {
    CustomLut(curve, 255, xr, yr, gt, ot);
}
void ReGrainNode::buildCustomLut12(Channel* curve, float xr, float yr, float* gt, float* ot) {
    CustomLut(curve, 4095, xr, yr, gt, ot);
}

int ReGrainNode::buildFilter(float radius, int* a, int* b, int* c) {
    const float p = (float)(radius * 0.01f);
    float taps[17];
    ipLowPassFilter(0.5 * (1.0 - p), 0.5, taps, 1, 17);
    // Taps on a grid of 1/1024 (halves away from zero), normalised to sum 1.
    double sum = 0;
    for (float& t : taps) {
        t = (float)(std::round((double)t * 1024.0) / 1024.0);
        sum += t;
    }
    // Rounding can move the total off 1, which would shift the noise level, hence the division by
    // the rounded sum. Only the centre, taps[8], and the side up to taps[16] are kept, which
    // relies on symmetric taps.
    float half[9];
    for (int d = 0; d <= 8; d++)
        half[d] = (float)(taps[8 + d] / sum);
    return ipConvLut8(half, 9, a, b, c);
}
