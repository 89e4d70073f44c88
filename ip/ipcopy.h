// Moving samples between buffers without changing their values: one channel of a frame into
// channels of another, a rectangle (or everything outside it) between two descriptors, and a
// whole frame between the one-, three- and four-channel layouts. Samples are bytes at 8 bits
// and 16-bit words at 12 bits (the program-wide depth).
#pragma once

#include "frame/framehead.h"

// Copies channel srcChan (mask 1, 2, 4, 8; 7 and 15 name the first element) of every pixel of
// a whole frame into each channel named by the mask dstChans. In the caller. Returns
// IP_CopyChanHard (0).
int IP_CopyChannel_Buffer(const void* src, int srcFmt, int srcChan, void* dst, int dstFmt,
                          int dstChans);

// Copies src->active to dst->active's position, or with src->outside everything outside
// src->active to the same places. Split by rows.
void IP_CopyRect_Buffer_Soft(const FrameHeader* src, const FrameHeader* dst);

// Changes a whole frame's layout: within one kind a block copy; three to four channels leaves
// the destination's alpha as it was; four to three drops alpha. In the caller.
void IP_FormatChange_Buffer(const void* src, int srcFmt, void* dst, int dstFmt);
void IP_FormatChange_Buffer_Soft(const void* src, int srcFmt, void* dst, int dstFmt);
