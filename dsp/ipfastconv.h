// Symmetric FIR filtering of one line of samples without a multiplication per sample. The taps
// become lookup tables once: each 32-bit entry packs the products of one sample value with three
// taps into three 10-bit fields (quarters of an 8-bit level), and the kernel sums fields with
// shift-and-add accumulators. One, two or three tables give 5, 11 or 17 taps.
//
// Builders take the half kernel k[0] (centre) .. k[count-1], fill one entry per sample value
// (256, 4096 or 65536 ints per table) and return the offset the kernels subtract. Every field and
// every sum of three fields must stay below 1024: smoothing kernels with non-negative taps
// summing to at most 1 do; a negative tap needs magnitude below 1.
//
// Kernels filter n samples src[i*srcStep] into dst[i*dstStep]. The samples beyond the ends come
// from left[(j-1)*leftStep] and right[(j-1)*rightStep], j = 1 .. reach, all read before the first
// output is written, so dst may be src with the same step and the margins may mirror the line.
// Steps are byte distances and may be negative. n is at least 3, 9 or 15 for 1, 2 or 3 tables.
#pragma once

#include <cstdint>

int ipConvLut8(const float* k, const int count, int* t0);
int ipConvLut8(const float* k, const int count, int* t0, int* t1);
int ipConvLut8(const float* k, const int count, int* t0, int* t1, int* t2);
int ipConvLut12(const float* k, const int count, int* t0);
int ipConvLut12(const float* k, const int count, int* t0, int* t1);
int ipConvLut12(const float* k, const int count, int* t0, int* t1, int* t2);
int ipConvLut16(const float* k, const int count, int* t0);
int ipConvLut16(const float* k, const int count, int* t0, int* t1);
int ipConvLut16(const float* k, const int count, int* t0, int* t1, int* t2);

void ipFastConv8(const uint8_t* src, const uint8_t* left, const uint8_t* right, int srcStep,
                 int leftStep, int rightStep, const int* t0, int offset, uint8_t* dst, int dstStep,
                 int n);
void ipFastConv8(const uint8_t* src, const uint8_t* left, const uint8_t* right, int srcStep,
                 int leftStep, int rightStep, const int* t0, const int* t1, int offset,
                 uint8_t* dst, int dstStep, int n);
void ipFastConv8(const uint8_t* src, const uint8_t* left, const uint8_t* right, int srcStep,
                 int leftStep, int rightStep, const int* t0, const int* t1, const int* t2,
                 int offset, uint8_t* dst, int dstStep, int n);

// 12-bit: words holding 0 .. 4095. 16-bit: words holding 0 .. 65535.
void ipFastConv12(const uint16_t* src, const uint16_t* left, const uint16_t* right, int srcStep,
                  int leftStep, int rightStep, const int* t0, int offset, uint16_t* dst,
                  int dstStep, int n);
void ipFastConv12(const uint16_t* src, const uint16_t* left, const uint16_t* right, int srcStep,
                  int leftStep, int rightStep, const int* t0, const int* t1, int offset,
                  uint16_t* dst, int dstStep, int n);
void ipFastConv12(const uint16_t* src, const uint16_t* left, const uint16_t* right, int srcStep,
                  int leftStep, int rightStep, const int* t0, const int* t1, const int* t2,
                  int offset, uint16_t* dst, int dstStep, int n);
void ipFastConv16(const uint16_t* src, const uint16_t* left, const uint16_t* right, int srcStep,
                  int leftStep, int rightStep, const int* t0, int offset, uint16_t* dst,
                  int dstStep, int n);
void ipFastConv16(const uint16_t* src, const uint16_t* left, const uint16_t* right, int srcStep,
                  int leftStep, int rightStep, const int* t0, const int* t1, int offset,
                  uint16_t* dst, int dstStep, int n);
void ipFastConv16(const uint16_t* src, const uint16_t* left, const uint16_t* right, int srcStep,
                  int leftStep, int rightStep, const int* t0, const int* t1, const int* t2,
                  int offset, uint16_t* dst, int dstStep, int n);
