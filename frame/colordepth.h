// Colour depths and pixel formats: the one place that knows the program-wide channel depth
// (8 or 12 bits, 12-bit values in 16-bit containers) and the layout behind each colour format
// code. Image code asks here for pixel sizes, channel positions and common formats
// instead of computing them itself.
#pragma once

#include <cstdint>

// Colour format codes (the fmt of a FrameHeader). 4 and 5 hold HLS and YUV values in the RGB
// layout, 7 and 8 the same with alpha; 2 is one 32-bit value per pixel whatever the depth.
enum {
    CLR_FMT_MONO = 1,
    CLR_FMT_INT32 = 2,
    CLR_FMT_RGB = 3,
    CLR_FMT_HLS = 4,
    CLR_FMT_YUV = 5,
    CLR_FMT_RGBA = 6,
    CLR_FMT_HLSA = 7,
    CLR_FMT_YUVA = 8,
    CLR_FMT_UYVY = 9, // one unit is a U, Y, V, Y group covering two pixels
};

// Channel selectors (bit masks).
enum {
    CLR_RED = 1,
    CLR_GREEN = 2,
    CLR_BLUE = 4,
    CLR_COLOUR = 7,
    CLR_ALPHA = 8,
    CLR_ALL = 15,
};

// Bits per channel.
enum {
    CLR_8_BITS = 8,
    CLR_12_BITS = 12,
    CLR_16_BITS = 16,
};

constexpr uint16_t CLR_LMT_8 = 255;
constexpr uint16_t CLR_LMT_12 = 4095;

// Bits per channel of the program-wide depth; 0 until the first ClrSetDepth. Read-only outside
// this module.
extern int _ClrBitPerChnl;

// Channel value to float in [0, 1] by one array read; built by the first ClrSetDepth.
extern float _Clr8toFloat[256];
extern float _Clr12toFloat[4096];
extern float _Clr16toFloat[65536];

// Sets the program-wide depth (8 or 12) and, when width is not 0, the line width used by
// ClrGetPixPos. Only the main process calls it, never while an operator runs.
void ClrSetDepth(int depth, int width);

int ClrGetBitPerChnl();
int ClrGetRes();
uint16_t ClrGetLmt();

// Bytes per pixel (per UYVY unit for CLR_FMT_UYVY) at the program-wide depth.
int ClrGetBytePerPixel(int fmt);
int ClrGetNbOfChnl(int fmt);
int ClrGetNbOfElements(int fmt);

// Slot of the selected channel inside a pixel, and its byte offset.
int ClrGetChnlIndex(int fmt, int selector);
int ClrGetChnlOffset(int fmt, int selector);

// Address of pixel `index` of a buffer, and of pixel (x, y) with the stored line width.
void* ClrGetPixel(void* buffer, int fmt, long index);
void* ClrGetPixPos(void* buffer, int fmt, int x, int y);

// A run of pixels as raw channel elements: byte offset of its first pixel (firstOffset, when
// not null), then the byte step (Pix), the byte length (Mem) or the element size and count
// (AllChnl).
int ClrGetBufLayoutPix(int fmt, int firstPixel, int* firstOffset);
int ClrGetBufLayoutMem(int fmt, int firstPixel, int pixelCount, int* firstOffset);
int ClrGetBufLayoutAllChnl(int fmt, int firstPixel, int pixelCount, int* firstOffset,
                           int* elementCount);

// The format in which buffers of formats a and b are processed together, with the byte offset
// into each pixel where the common channels start. Both offsets are always written.
int ClrGetCommonFmt(int fmtA, int fmtB, int* offsetA, int* offsetB);

// Line parity (0 or 1) of video field 1 or 2 under the configured standard and dominance
// (videostandard.h); any field other than 1 counts as field 2.
int VideoFieldParity(short field);
