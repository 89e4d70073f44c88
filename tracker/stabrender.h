// The stabilizer's result: the tracked frame shifted (or rolled) by the current tracker's
// stabilising shift, or the front with its matte moved by the tracker's motion over the back.
// The output (what the runs write) uses the eight-tap windowed-sinc shift and roll with
// oversampling and the bilinear ones without; the preview follows the pen with whole pixels
// unless oversampling is asked. Everything is computed in memory at the program depth; a render
// key in the engine skips a result whose inputs did not change. Frames are W x H pixels with rows
// of exactly W pixels, at the program-wide depth.
#pragma once

#include <cstdint>

#include "tracker/stabengine.h"

// The shift of a tracker at a frame for the engine's mode: the stabilising shift plus the
// offset, or for compositing the offset less the shift (FixedX and FixedY count as 0).
void StabilizerModeShift(StabRecord* engine, int tracker, int frame, int composite, float* dx,
                         float* dy);

void StabilizerRenderResult(StabRecord* engine, int tracker, int frame);
int StabilizerPreviewResult(StabRecord* engine, int tracker, int frame, int oversampling);

void StabilizerShift(const void* src, void* dst, void* work, int W, int H, float dx, float dy,
                     const uint16_t colour[3], int format, int oversampling);
void StabilizerRoll(const void* src, void* dst, void* work, int W, int H, float dx, float dy,
                    int format, int oversampling);
void StabilizerComposite(StabRecord* engine, float dx, float dy, const uint16_t colour[3],
                         int oversampling);

void StabilizerShiftPreview(const void* src, void* dst, void* work, int W, int H, float dx,
                            float dy, int format, int oversampling);
void StabilizerRollPreview(const void* src, void* dst, void* work, int W, int H, float dx, float dy,
                           int format, int oversampling);
void StabilizerCompositePreview(StabRecord* engine, float dx, float dy, int oversampling);

// Fills the border a whole-pixel shift (rx, ry) leaves, widened by one pixel, with the colour;
// the whole frame when nothing stays covered.
void StabilizerFillBorder(void* buffer, int W, int H, int format, int rx, int ry,
                          const uint16_t colour[3]);
// The front (four channels) over the back (three) through the front's alpha, into result.
// round: the output's rounding to nearest; otherwise truncated as the preview blends.
void StabilizerBlend(const void* front, const void* back, void* result, int W, int H, bool round);
