// Finding a tracker's reference pattern in a frame: the pattern captured turned half a turn, the
// choice of where to capture it for moving references, the search window slid inside the frame,
// one complex FFT correlating window and pattern on a plain (luminance) and an edge-weighted
// score per colour channel, the best strict local maximum, the tolerance test against the
// pattern's own scores, and a sub-pixel refinement by parabolas through sums of squared
// differences on the frame itself.
#pragma once

#include "frame/colordepth.h"
#include "tracker/stabengine.h"

#include <cstdint>

struct StabWindow {
    int x1, y1, x2, y2; // frame pixels of the clipped window
    int cx, cy;         // where the window's point lands in the correlation array
};

// The window of (W - 1) x (H - 1) pixels around (px, py), slid to stay inside the frame.
StabWindow stabClipWindow(int px, int py, int W, int H, int frameWidth, int frameHeight);
// A channel value of pixel index i of an RGB buffer at the program depth, on 0 ... 255 (12-bit
// samples are divided by 16).
inline float stabPixel(const void* pixels, long index, int channel) {
    if (_ClrBitPerChnl == 8) return static_cast<const uint8_t*>(pixels)[index * 3 + channel];
    return static_cast<float>(static_cast<const uint16_t*>(pixels)[index * 3 + channel] >> 4);
}

void stabCopyPatch(const void* frame, int frameWidth, int frameHeight, void* patch, int x1, int y1,
                   int x2, int y2);
void stabPatchStatistics(float out[6], const void* frame, int stride, int x1, int y1, int x2,
                         int y2);
void stabFillSearch(const void* frame, int stride, const float stats[6], rgbcomplex_t* array,
                    int x1, int y1, int x2, int y2, int W, int H, int srcX, int srcY);
void stabFillReference(const void* patch, int hw, int hh, const float stats[6], rgbcomplex_t* array,
                       int W, int H);

int stabCrossCorrelate(StabRecord* engine, int tracker, const void* frame, int px, int py,
                       int frameWidth, int frameHeight, const void* patch, int hw, int hh,
                       rgbcomplex_t* fftBuffer, int W, int H, float stats[6], float* x, float* y,
                       int frameNumber);
void stabAutoCorrelate(StabRecord* engine, int tracker, const void* frame, int capX, int capY,
                       int frameWidth, int frameHeight, const void* patch, int hw, int hh,
                       rgbcomplex_t* fftBuffer, int W, int H);
void stabParameters(StabRecord* engine, int tracker, const float scores[6], const float stats[6]);
// 0 when the engine has no pattern storage or tracked frame to take the pattern from.
int stabCaptureReference(StabRecord* engine, int tracker, int frame, float x, float y, int hw,
                         int hh);
int stabReferenceOk(StabRecord* engine, int tracker, int frame);
int stabResolveReference(StabRecord* engine, int tracker, int frame, int* refFrame, float* x,
                         float* y);
void stabPrepareReference(StabRecord* engine, int tracker, int frame);
rgbcomplex_t* stabCoarseMatch(StabRecord* engine, int tracker, rgbcomplex_t* array,
                              const float stats[6], float* x, float* y, int W, int H);
int stabIsLocalMaximum(StabRecord* engine, const rgbcomplex_t* sample, int W);
int stabIsMatch(StabRecord* engine, int tracker, const float cross[6], const float stats[6],
                float tolerance);
double stabMatchFactor(StabRecord* engine, int tracker, const float values[6], const float cross[6],
                       double limit, int W, int H);
// Sum of squared differences of the pattern centred at (x, y) and the frame, scaled to the whole
// pattern; false when the pattern lies wholly outside the frame.
bool stabPatchDistance(const void* frame, int frameWidth, int frameHeight, const void* patch,
                       int hw, int hh, int x, int y, double* distance);
void stabRefinePosition(const void* frame, int frameWidth, int frameHeight, const void* patch,
                        int hw, int hh, float* x, float* y);
