// Single-image operators on whole frames and descriptors: negative, monochrome and posterise;
// clear, lookup tables, constant alpha and flips. Whole frames are IP_FramePixelSize pixels
// of one format at the program-wide depth (rows of width x bytes per pixel, no padding);
// descriptor forms work on the active rectangle, or everything outside it when outside is
// set. Work is split over the processor pool.
#pragma once

#include <cstdint>

#include "frame/framehead.h"

// A fill colour at the program-wide depth (0 ... 255 or 0 ... 4095).
struct IpColour16 {
    uint16_t r, g, b, a;
};

// Every byte complemented, alpha included. Returns 0 (the software path).
int IP_Negative_Buffer(const void* src, void* dst, int format);
void IP_Negative_BufferFH(const FrameHeader* src, const FrameHeader* dst);
// Red, green and blue replaced by the pixel's luma; alpha untouched. Returns 0.
int IP_Monochrome_Buffer(const void* src, void* dst, int format);
void IP_Monochrome_BufferFH(const FrameHeader* src, const FrameHeader* dst);
// Colours quantised to 16 levels a channel, then luminance (and with colourLevels below 255 the
// colour) to the given number of levels (at least 2) keeping the hue.
void IP_PosteriseYUV_Buffer(const void* src, void* dst, int format, int lumLevels,
                            int colourLevels);

// Fills a whole frame; a one-channel frame gets the colour's luma.
void IP_Clear_Buffer(void* buffer, int format, IpColour16 colour);

// One table per channel (red, green, blue, alpha) of values at the destination depth; 256
// entries for an 8-bit source, 4096 for a 12-bit one (1024 with tenBit).
struct IpLut {
    const uint16_t* chan[4];
};
// Maps every pixel of the whole source frame (the active rectangle is not consulted) into
// the destination, each descriptor at its own depth (8 or 12).
void IP_Apply_LUT(const FrameHeader* src, const FrameHeader* dst, const IpLut* lut, int tenBit);
// Sets the first element of every pixel of a four-element frame (alpha first) to alpha (0 to 1)
// at the descriptor's depth.
void IP_Set_Alpha_Channel(const FrameHeader* fh, float alpha);
// Mirrors a whole frame: 1 left to right, 2 top to bottom, 3 both. src and dst must differ.
// Returns 0 (the software path).
int IP_Flip_Buffer(const void* src, void* dst, int format, int direction);
