// Resize of the active rectangle of one frame descriptor into the active rectangle of another.
// Point sampling (average 0) takes the nearest source pixel, corners aligned, converting
// between one, three and four channels and between 8 and 12 bits (each descriptor's own
// depth); box averaging (average non-zero) averages exact integer reductions of RGB and RGBA.
// Field modes: 0 and 1 sample rows of video field 1 or 2 only, 2 keeps each destination row's
// own parity, 3 any row. Everything outside the destination's active rectangle is untouched.
#pragma once

#include "frame/framehead.h"

enum {
    VIDEO_FIELD_1_ENUM = 0,
    VIDEO_FIELD_2_ENUM = 1,
    VIDEO_INTERLACED_ENUM = 2,
    VIDEO_NON_INTERLACED_ENUM = 3,
};

// Split over the pool by destination rows.
void IP_Zoom_Buffer(const FrameHeader* src, const FrameHeader* dst, int average, int fieldMode);
// In the caller alone, for callers that already run inside a worker of a job.
void IP_Zoom_BufferNoMp(const FrameHeader* src, const FrameHeader* dst, int average, int fieldMode);
void IP_Zoom_Buffer_AnyMp(const FrameHeader* src, const FrameHeader* dst, int average,
                          int fieldMode, int fork);
