// Colour-space conversions between RGB and full-range Y, U, V and between RGB and hue,
// lightness, saturation, through integer tables with 12 fractional bits. Buffers hold Y, U, V
// as (V, Y, U) in format 5 and H, L, S as (S, L, H) in format 4, so the luminance-like value
// always sits in the middle element. The luminance tables IP_MonoRed/Green/Blue are also the
// grey weights of every operator that needs a luma (call IP_RGB_to_YUV_Init before reading).
#pragma once

#include <cstdint>

struct IpHueEntry {
    uint8_t sextant;
    uint16_t fraction;
};

// Rec. 601 luma weights x 4096; the blue table holds the rounding half.
extern int32_t IP_MonoRed[4096], IP_MonoGreen[4096], IP_MonoBlue[4096];
// Colour-difference scales, indexed by x + 4096 for x = -4096 ... 4095.
extern int32_t IP_sBmYtoU[8192], IP_sRmYtoV[8192];
// Colour-difference to RGB parts, indexed by x + 2048 for x = -2048 ... 2047:
// IP_sUtoGB[.][0] green part, [1] blue part; IP_sVtoRG[.][0] red part, [1] green part.
extern int32_t IP_sUtoGB[4096][2], IP_sVtoRG[4096][2];
// HLS tables of the resolution they were last built for (256 or 4096 levels).
extern const int32_t* IP_HueInvLut; // N entries
extern const int32_t* IP_SatInvLut; // 2M + 1 entries
extern const IpHueEntry* IP_HueLut; // N entries

void IP_RGB_to_YUV_Init();
void IP_YUV_to_RGB_Init();
void IP_RGB_to_HLS_Init();
void IP_HLS_to_RGB_Init();

// One pixel at the program-wide depth; values 0 ... limit.
void IP_RGB_to_YUV_Pixel(int r, int g, int b, int* y, int* u, int* v);
void IP_YUV_to_RGB_Pixel(int y, int u, int v, int* r, int* g, int* b);
void IP_RGB_to_HLS_Pixel(int r, int g, int b, int* h, int* l, int* s);
void IP_HLS_to_RGB_Pixel(int h, int l, int s, int* r, int* g, int* b);

// Whole frames of IP_FramePixelSize pixels, split by pixels over the pool. Formats 3 to 8.
// Source and destination may be one buffer.
void IP_RGB_to_YUV_Buffer(const void* src, int srcFmt, void* dst, int dstFmt);
void IP_YUV_to_RGB_Buffer(const void* src, int srcFmt, void* dst, int dstFmt);
void IP_RGB_to_HLS_Buffer(const void* src, int srcFmt, void* dst, int dstFmt);
void IP_HLS_to_RGB_Buffer(const void* src, int srcFmt, void* dst, int dstFmt);
// The same in the caller alone, for use inside a worker of a running job.
void IP_RGB_to_YUV_BufferNoMp(const void* src, int srcFmt, void* dst, int dstFmt);
void IP_YUV_to_RGB_BufferNoMp(const void* src, int srcFmt, void* dst, int dstFmt);
void IP_RGB_to_HLS_BufferNoMp(const void* src, int srcFmt, void* dst, int dstFmt);
void IP_HLS_to_RGB_BufferNoMp(const void* src, int srcFmt, void* dst, int dstFmt);

// The conversions at an explicit depth (8 or 12) over pixel count pixels: the kernels behind
// the forms above and the screen forms (ipscreen/ipscreen.h).
enum class IpColourDir { RgbToYuv, YuvToRgb, RgbToHls, HlsToRgb };
void IpColourConvert(IpColourDir dir, int bits, const void* src, int srcFmt, void* dst, int dstFmt,
                     long pixels, bool fork);
void IpColourPixel(IpColourDir dir, int bits, int a, int b, int c, int* x, int* y, int* z);
