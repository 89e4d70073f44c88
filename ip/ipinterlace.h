// Fields of video frames: interlacing two frames into one, rebuilding a frame from one field
// (line doubling or averaging) and the field merge that softens interlace flicker. Field 1 of a
// frame of height h is the rows r with h - 1 - r even (it holds the last row), field 2 the
// others, 3 both. The dominant field follows the configured standard and field dominance.
// Frames are FrameHeaders of one format, depth and size; rows move split over the pool.
#pragma once

#include "frame/framehead.h"

// The dominant field (1 or 2) of the configured video standard and dominance.
int IP_DominantField();

// Dominant field of dest from first, the other from second; dest may be first or second.
void IP_Interlace_Buffer(const FrameHeader* first, const FrameHeader* second,
                         const FrameHeader* dest);
// field 1 keeps the dominant field, any other the other one; mode 0 doubles lines, 1 averages.
// Source and destination may be one frame.
void IP_DeInterlace_Buffer(const FrameHeader* src, const FrameHeader* dst, int field, int mode);
void IP_DeInterlace_Buffer_Software(const FrameHeader* src, const FrameHeader* dst, int field,
                                    int mode);
// Every row blended with its two neighbours, each weighted percent / 400 (percent clamped to
// 0 ... 100). Source and destination must differ.
void IP_FieldMerge_Buffer(const FrameHeader* src, const FrameHeader* dst, int percent);

// The row movers: copy the rows of srcField into the rows of dstField; rebuild the rows of
// field rebuilt as the mean of their neighbours of field kept.
void IP_CopyField(const FrameHeader* src, const FrameHeader* dst, int srcField, int dstField);
void IP_InterpolateField(const FrameHeader* src, const FrameHeader* dst, int kept, int rebuilt);
