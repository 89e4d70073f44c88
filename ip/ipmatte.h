// Making and shaping mattes and frame edges: a luminance key between two levels, the bounding
// box of a matte channel, a border colour outside a rectangle, zeroed channel margins, a
// raised-cosine soft edge inside a rectangle, and a check of how a 12-bit frame was widened
// from 8 bits. Whole frames are IP_FrameWidth x IP_FrameHeight pixels of one format at the
// program-wide depth.
#pragma once

#include <cstdint>

#include "frame/framehead.h"
#include "ip/iponeimg.h"

// Red, green and blue of dst become the key of the source's luma: 0 at low, rising with slope
// softness% to full scale at high (when high is above low). Returns 0 (the software path).
int IP_AutoMatte(const void* src, void* dst, int format, float low, float high, float softness);
// The bounding box of the non-zero samples of one channel; 0 (and the whole frame) when there
// are none.
int IP_MatteEdgeDetect(const void* buffer, int format, int channel, int16_t* x1, int16_t* x2,
                       int16_t* y1, int16_t* y2);
// Fills everything outside the descriptor's active rectangle with the colour (formats 3 to 8).
void IP_SetBorder(const FrameHeader* fh, IpColour16 colour);
void IP_SetBorderNoMp(const FrameHeader* fh, IpColour16 colour);
// Zeroes one channel in the left and right columns and top and bottom rows given.
void IP_ZeroRect(void* buffer, int format, int channel, int left, int top, int right, int bottom);
// Multiplies one channel along the inside of the rectangle by a raised cosine n pixels wide.
void IP_SoftenRect_Channel(void* buffer, int format, int channel, int n, int x1, int y1, int x2,
                           int y2);
// Classifies every pixel of a 12-bit frame: zero-filled (an 8-bit value moved up), replicated
// (its top nibble copied below) or neither; dst shows the class, the counters count them.
void IP_Check12_Buffer(const FrameHeader* src, const FrameHeader* dst, int* neither,
                       int* zeroFilled, int* replicated);
