// Operators that combine two whole frames of one colour format into a third: weighted mix,
// non-additive mix by luminance, exclusive or, saturating add and subtract, multiply, blend,
// maximum and minimum; and the matte composite of a front over a back through one
// program-wide set of blending tables. Frames are IP_FramePixelSize pixels at the program-wide
// depth (bytes at 8 bits, 16-bit containers of value x 16 at 12); the destination may be one
// of the sources. All split their pixels over the processor pool.
#pragma once

#include <cstdint>

// Per colour channel clamp(round(a x wa/100) + round(b x wb/100)); a fourth channel of dest
// keeps its content. Depth 8 or 12.
void IP_Mix_Buffer(const void* a, const void* b, void* dest, int format, float wa, float wb);
void IP_Mix_Buffer_Soft(const void* a, const void* b, void* dest, int format, float wa, float wb);

// dest's pixel becomes src's when src's luminance is lower (Min) or higher (Max).
void IP_Non_Add_Buffer(const void* src, void* dest, int format, int keepLower);
void IP_Non_Add_Min_Buffer(const void* src, void* dest, int format);
void IP_Non_Add_Max_Buffer(const void* src, void* dest, int format);

// Channel by channel, alpha included. They return the operator's hardware flag (0: software).
int IP_Xor_Buffer(const void* a, const void* b, void* dest, int format);
int IP_Add_Buffer(const void* a, const void* b, void* dest, int format);
int IP_Subtract_Buffer(const void* a, const void* b, void* dest, int format); // a - b
int IP_Multiply_Buffer(const void* a, const void* b, void* dest, int format);
int IP_Max_Buffer(const void* a, const void* b, void* dest, int format);
int IP_Min_Buffer(const void* a, const void* b, void* dest, int format);
// The addition's kernel over n elements (bytes at 8 bits, containers otherwise), in the caller:
// for callers that address rows themselves (the screen tiles).
void IpAddElements(const void* a, const void* b, void* dest, long n, int bits);

// a x b normalised to full scale and rounded (255 x 255 gives 255).
void IP_Multiply_Buffer_Soft(const void* a, const void* b, void* dest, int format);

// a x (1 - w) + b x w on the colour channels (w a fraction), rounded; a fourth channel of dest
// receives 1 - w at full scale, as the blend on the board leaves it.
void IP_Blend_Buffer(const void* a, const void* b, void* dest, int format, float w);

// The blending tables of the matte composite. Front and back coefficients per matte level,
// 14 fraction bits; at 8 bits two 256 x 256 product tables (value-major, matte-minor).
extern int32_t IP_MatteCoefLut[4096][2];
extern int32_t* IP_BlendFrontLut;
extern int32_t* IP_BlendBackLut;
extern int IP_MatteClamp;
extern int IP_MatteType;

// Allocate before computing, free after the last apply (both empty at 12 bits). Freeing
// clears the pointers.
void IP_AllocBlendingTables();
void IP_FreeBlendingTables();
// Gains are fractions; type 0 weighted, 1 front at full gain, 2 front limited to the matte.
void IP_MatteComputeTable(float frontGain, float backGain, int invert, int type);
// front x Cf(m) + back x Cb(m) per colour channel, m the matteChannel (mask) of matte; the
// destination's alpha is kept.
void IP_ApplyMatteTable_Buffer(const void* front, const void* back, const void* matte, void* dest,
                               int format, int matteChannel);
// One composite of type 0, bracketing allocate, compute, apply and free itself.
void IP_Matte_Buffer(const void* front, const void* back, const void* matte, void* dest, int format,
                     int matteChannel, int invert, float frontGain, int backGainPercent);
