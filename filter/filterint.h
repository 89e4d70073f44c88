// What the engine's files share: the contract check that names the engine, the stage
// kernels of the convolution paths and the processes, and the luma/chroma bypass.
#pragma once

#include "filter/filter.h"
#include "frame/framehead.h"

[[noreturn]] void FilterAssertFail(const char* text, const char* file, int line);
#define FILTER_ASSERT(cond, text) ((cond) ? (void)0 : FilterAssertFail(text, __FILE__, __LINE__))

// The frames of a matrix stage: the same active rectangle and size.
inline void FilterCheckStageFrames(const FrameHeader* src, const FrameHeader* dst) {
    FILTER_ASSERT(isRectEqual(&src->active, &dst->active),
                  "isRectEqual(&SourceFh->active, &DestinationFh->active)");
    FILTER_ASSERT(src->width == dst->width, "SourceFh->width == DestinationFh->width");
    FILTER_ASSERT(src->height == dst->height, "SourceFh->height == DestinationFh->height");
}

// Direct convolution of the active rectangle over the pool (the reference arithmetic).
void FilterConvolveDirect(const FrameHeader* src, const FrameHeader* dst, const MatrixInfo* m);
// The graphics accumulation buffer, tile by tile on the screen (needs the graphics context).
void FilterConvolveScreen(const FrameHeader* src, const FrameHeader* dst, const MatrixInfo* m);
// The software accumulation buffer: whole frames displaced cell by cell.
void FilterConvolveSoftAcc(const FrameHeader* src, const FrameHeader* dst, const MatrixInfo* m);

// Median of the (2 rx + 1) x (2 ry + 1) box around each pixel of the active rectangle, edge
// pixels repeated outwards; colour channels only.
void FilterMedian(const FrameHeader* src, const FrameHeader* dst, int boxWidth, int boxHeight);
// dst += add over the active rectangle's colour channels, clamped at the limit.
void FilterAddRect(const FrameHeader* add, const FrameHeader* dst);

// The bypass of a stage with exactly one of LumBypass and ChrBypass set: Begin keeps the
// input's YUV form in yuv, End puts the kept channel back into the output.
bool FilterBypassWanted(const MatrixInfo* m);
void FilterBypassBegin(const FrameHeader* input, const FrameHeader* yuv);
void FilterBypassEnd(const FrameHeader* output, const FrameHeader* yuv, const MatrixInfo* m);

// The colour channels written by the filtering steps: the first three elements of a pixel
// (one for a monochrome frame).
int FilterColourElements(int fmt);
