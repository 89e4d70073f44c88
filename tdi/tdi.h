// The TDI image-file library's front: one set of calls that recognises, reads and writes TDI
// image files through a 32-bit handle. Version-4 files are read and written here; old stream
// files (handles 0 to 999) and tiled files of format 3 (1000 to 1099) are read through the old
// numbered interface.
//
// Handles above 2000 are version-4 images: an index into a checked table of open records, so a
// stale or made-up handle is refused instead of followed. Pixels travel as separate planes
// (p1 red or grey, p2 green or alpha, p3 blue, p4 alpha), one byte per sample unless 16-bit
// samples were asked for, top line first. Results: 0 or a handle on success, -1 on failure.
#pragma once

#include <cstdint>
#include <cstdio>

// How path names are taken: as plain file names, or with "stdin" and "stdout" naming the
// standard input and output.
enum TDIPathNames { TDI_PATH_FILE = 0, TDI_PATH_STDIO = 1 };

int TDIImaGetVersion(const char* path);

int IsImage(const char* path, int* width, int* height, int* count,
            TDIPathNames names = TDI_PATH_STDIO);
int ZIsImage(const char* path, int* width, int* height, int* count,
             TDIPathNames names = TDI_PATH_STDIO);

int OpenImageRead(const char* path, int* width, int* height, int* count,
                  TDIPathNames names = TDI_PATH_STDIO);
int ZOpenImageRead(const char* path, int* width, int* height, int* count,
                   TDIPathNames names = TDI_PATH_STDIO);
int ReadScanLine(int handle, void* p1, void* p2, void* p3, void* p4);
int ZReadScanLine(int handle, void* p1, void* p2, void* p3, void* p4, uint32_t* z);

int OpenImageWrite(const char* path, int width, int height, int count,
                   TDIPathNames names = TDI_PATH_STDIO);
int ZOpenImageWrite(const char* path, int width, int height, int count,
                    TDIPathNames names = TDI_PATH_STDIO);
int WriteScanLine(int handle, const void* p1, const void* p2, const void* p3, const void* p4);
int ZWriteScanLine(int handle, const void* p1, const void* p2, const void* p3, const void* p4,
                   const uint32_t* z);

int CloseImage(int handle);
int ZCloseImage(int handle);

// Whole images; the planes (and the Z plane) are allocated with malloc and belong to the caller.
int GetImage(const char* path, int* width, int* height, int* count, uint8_t** p1, uint8_t** p2,
             uint8_t** p3, uint8_t** p4, TDIPathNames names = TDI_PATH_STDIO);
int ZGetImage(const char* path, int* width, int* height, int* count, uint8_t** p1, uint8_t** p2,
              uint8_t** p3, uint8_t** p4, uint32_t** z, TDIPathNames names = TDI_PATH_STDIO);
int PutImage(const char* path, int width, int height, int count, const uint8_t* p1,
             const uint8_t* p2, const uint8_t* p3, const uint8_t* p4);
int ZPutImage(const char* path, int width, int height, int count, const uint8_t* p1,
              const uint8_t* p2, const uint8_t* p3, const uint8_t* p4, const uint32_t* z);

// 16-bit samples, for version-4 handles only.
void SetReadFullBytes(int handle, int on);
int GetBytesPerComp(int handle);
int SetWriteBytes(int handle, int bytes);

// The text of the last failure of the library in this process ("" when none).
const char* TDILastError();

// Decoded tile bytes a reading handle holds now and at most so far (-1 for a bad handle).
long TDICachedTileBytes(int handle, long* peak);

// Typed big-endian values on a stdio stream: 0 when all count values moved, -1 otherwise.
int TDIReadS(FILE* f, int16_t* v, int count);
int TDIWriteS(FILE* f, const int16_t* v, int count);
int TDIReadI(FILE* f, int32_t* v, int count);
int TDIWriteI(FILE* f, const int32_t* v, int count);
int TDIReadR(FILE* f, float* v, int count);
int TDIWriteR(FILE* f, const float* v, int count);
int TDIReadD(FILE* f, double* v, int count);
int TDIWriteD(FILE* f, const double* v, int count);
