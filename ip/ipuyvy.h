// RGB <-> UYVY 4:2:2 at video levels (luminance 16 ... 235, colour difference centred on 128),
// 8 bits only. Two pixels share four bytes U, Y0, V, Y1. The RGB and the 4:2:2 buffers hold
// their rows in opposite orders: RGB row i pairs with 4:2:2 row height - 1 - i. Rows are
// packed in both. The width must be even. These run in the calling process (video tasks call
// them while the pool may be busy).
#pragma once

#include <GL/gl.h>

#include <cstdint>

// The fourteen tables (8 fractional bits), built by IP_Init through IP_UYVY_Conversion_Init.
struct IpUyvyTables {
  int32_t yR[256], yG[256], yB[256];
  int32_t uR[256], uG[256], uB[256];
  int32_t vR[256], vG[256], vB[256];
  int32_t yToRgb[256], rV[256], gU[256], gV[256], bU[256];
};
extern IpUyvyTables IP_UyvyTables;

void IP_UYVY_Conversion_Init();

int IP_RGB_to_UYVY_Buffer(const void* src, int srcFmt, void* dst, int dstFmt, int width,
                          int height);
// Also writes each source pixel into copy as RGBA (format 6) with alpha 0, source row order.
int IP_RGB_to_UYVY_Buffer_A(const void* src, int srcFmt, void* copy, void* dst, int dstFmt,
                            int width, int height);
int IP_UYVY_to_RGB_Buffer(const void* src, int srcFmt, void* dst, int dstFmt, int width,
                          int height);
// Also writes each result pixel into copy as RGBA (format 6) with alpha 0, destination order.
int IP_UYVY_to_RGB_Buffer_A(const void* src, int srcFmt, void* dst, int dstFmt, void* copy,
                            int width, int height);

// The graphics path, called Start, then once or more the conversion, then End, with the GL
// context current. The 4:2:2 image is (x2 - x1 + 1) / 2 pairs wide and y2 - y1 + 1 rows high;
// it is drawn at columns x1 ... x2 and rows y1 ... y2 of the given GL buffer (its first row at
// the top) and the converted rectangle read back into rgb as packed RGB bytes, bottom row
// first, the row order of IP_UYVY_to_RGB_Buffer. The screen's alpha there is used as a mask
// (and cleared in the row above, which the scissor box takes in).
// Start selects the buffer for drawing and reading, enables the scissor box of the rectangle
// and leaves only R, G, B writable; none of that is undone by End, which restores the
// model-view matrix mode. The coefficients differ slightly from the software tables.
void IP_UYVY_to_RGB_Hardware_Start(GLenum buffer, int x1, int y1, int x2, int y2);
void IP_UYVY_to_RGB_Hardware(const void* unused, int x1, int y1, int x2, int y2,
                             const void* uyvy, void* rgb);
void IP_UYVY_to_RGB_Hardware_End();
