// RGB <-> UYVY 4:2:2 at video levels (luminance 16 ... 235, colour difference centred on 128),
// 8 bits only. Two pixels share four bytes U, Y0, V, Y1. The RGB and the 4:2:2 buffers hold
// their rows in opposite orders: RGB row i pairs with 4:2:2 row height - 1 - i. Rows are
// packed in both. The width must be even. Separate buffers are converted by rows over the pool
// when it is free; in place, or while another thread's job holds the pool (video tasks call
// them while the pool may be busy), they run in the calling process. Rows of 3-byte RGB go
// through AVX2 where the processor has it (the same bytes as the tables give); the packing's
// RGBA copy goes with them in its widest form. The graphics path is ipscreen/ipscreen.h.
#pragma once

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

// The same on the calling thread alone, whether or not the pool is free: for a thread that
// runs beside the pool's jobs and must neither wait for the pool nor take its processors.
int IP_RGB_to_UYVY_BufferNoMp(const void* src, int srcFmt, void* dst, int dstFmt, int width,
                              int height);
int IP_UYVY_to_RGB_BufferNoMp(const void* src, int srcFmt, void* dst, int dstFmt, int width,
                              int height);

// Whether the vector rows may be used (on by default); returns whether they now are (off on a
// processor without AVX2). For tests and benchmarks that compare them with the tables.
bool IP_UYVY_UseVectors(bool on);
// The packing's vector forms, as they came: 1 the 32-bit table lines, 2 the multiply-add
// lines, 3 the 16-bit lanes (16 pixels a turn), 4 the 16-bit lanes with the even and the odd
// pixels apart (32 pixels a turn, the only form that also writes the RGBA copy; rows of fewer
// take form 3). The widest that start-up found exact for the tables is used; this caps it at
// most (0: the tables alone) and returns the form now used (0 where the vector rows are off).
// For tests and benchmarks that compare them.
int IP_UYVY_PackForm(int most);
// The same for the unpacking: 1 the 32-bit table lines (8 pixels a turn), 2 the 16-bit lanes
// (16 pixels a turn; rows of fewer than 16 pixels take the 32-bit lines).
int IP_UYVY_UnpackForm(int most);
