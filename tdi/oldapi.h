// The old TDI programming interface: images are small numbers (0 to 999 old stream images,
// 1000 to 1099 tiled images through the bridge), an open can demand or limit the size and
// plane count, and pixels travel as separate 8-bit planes one scan line at a time (Z twins add
// a plane of 32-bit floats). Messages go to standard error while messages are on, and the last
// one is always kept for TDILastError.
#pragma once

#include "tdi/tdi.h"

#include <cstdint>
#include <vector>

int OpenImageRead_OLD_EMUL(const char* path, int* width, int* height, int* planes,
                           TDIPathNames names = TDI_PATH_STDIO);
int ZOpenImageRead_OLD_EMUL(const char* path, int* width, int* height, int* planes,
                            TDIPathNames names = TDI_PATH_STDIO);
int OpenImageWrite_OLD_EMUL(const char* path, int width, int height, int planes,
                            TDIPathNames names = TDI_PATH_STDIO);
int ZOpenImageWrite_OLD_EMUL(const char* path, int width, int height, int planes,
                             TDIPathNames names = TDI_PATH_STDIO);
int ReadScanLine_OLD_EMUL(int number, void* p1, void* p2, void* p3, void* p4);
int ZReadScanLine_OLD_EMUL(int number, void* p1, void* p2, void* p3, void* p4, float* z);
int WriteScanLine_OLD_EMUL(int number, const void* p1, const void* p2, const void* p3,
                           const void* p4);
int ZWriteScanLine_OLD_EMUL(int number, const void* p1, const void* p2, const void* p3,
                            const void* p4, const float* z);
int CloseImage_OLD_EMUL(int number);
int ZCloseImage_OLD_EMUL(int number);
int IsImage_OLD_EMUL(const char* path, int* width, int* height, int* planes,
                     TDIPathNames names = TDI_PATH_STDIO);
int ZIsImage_OLD_EMUL(const char* path, int* width, int* height, int* planes,
                      TDIPathNames names = TDI_PATH_STDIO);
int ImageFlush(int number);
int ImageRLE(int number);
const char* ImageName(int number);
void ImageMessages();
void NoImageMessages();
void ImageSetSize(int width, int height, int planes);
void ImageSetMax(int width, int height, int planes);
void Force_232_Write();
void Force_300_Write();
void NextImageStraight();
extern int LastImageRLE;
// Prints message 19 for an allocation that failed. The library does not end its host: the
// caller that asked for the memory answers -1.
void NoMemory(int bytes);

// Whole images, frames and fields over the numbered calls. Planes allocated here belong to
// the caller (ClearImageMem, ZClearImageMem or free).
int ReadImage(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4);
int ZReadImage(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4, float* z);
int WriteImage(int number, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3,
               const uint8_t* p4);
int ZWriteImage(int number, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3,
                const uint8_t* p4, const float* z);
// Width, height and plane count given by the caller: a stream image is read or written as
// the plain calls do; a tiled image takes height lines of its own width (a width that is not
// the image's is refused with message 11, a plane count outside 1 to 5 with message 18).
// The Z twin of the writer has no stream case.
int NewReadImage(int width, int height, int planes, int number, uint8_t* p1, uint8_t* p2,
                 uint8_t* p3, uint8_t* p4);
int ZNewReadImage(int width, int height, int planes, int number, uint8_t* p1, uint8_t* p2,
                  uint8_t* p3, uint8_t* p4, float* z);
int NewWriteImage(int width, int height, int planes, int number, const uint8_t* p1,
                  const uint8_t* p2, const uint8_t* p3, const uint8_t* p4);
int ZNewWriteImage(int width, int height, int planes, int number, const uint8_t* p1,
                   const uint8_t* p2, const uint8_t* p3, const uint8_t* p4, const float* z);
int GetImage_OLD_EMUL(const char* path, int* width, int* height, int* planes, uint8_t** p1,
                      uint8_t** p2, uint8_t** p3, uint8_t** p4,
                      TDIPathNames names = TDI_PATH_STDIO);
int ZGetImage_OLD_EMUL(const char* path, int* width, int* height, int* planes, uint8_t** p1,
                       uint8_t** p2, uint8_t** p3, uint8_t** p4, float** z,
                       TDIPathNames names = TDI_PATH_STDIO);
int PutImage_OLD_EMUL(const char* path, int width, int height, int planes, const uint8_t* p1,
                      const uint8_t* p2, const uint8_t* p3, const uint8_t* p4);
int ZPutImage_OLD_EMUL(const char* path, int width, int height, int planes, const uint8_t* p1,
                       const uint8_t* p2, const uint8_t* p3, const uint8_t* p4, const float* z);
int ReadOddFrame(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4);
int ReadEvenFrame(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4);
int ReadOddField(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4);
int ReadEvenField(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4);
int GetOddFrame(const char* path, int* width, int* height, int* planes, uint8_t** p1, uint8_t** p2,
                uint8_t** p3, uint8_t** p4);
int GetEvenFrame(const char* path, int* width, int* height, int* planes, uint8_t** p1, uint8_t** p2,
                 uint8_t** p3, uint8_t** p4);
int GetOddField(const char* path, int* width, int* height, int* planes, uint8_t** p1, uint8_t** p2,
                uint8_t** p3, uint8_t** p4);
int GetEvenField(const char* path, int* width, int* height, int* planes, uint8_t** p1, uint8_t** p2,
                 uint8_t** p3, uint8_t** p4);
int ZReadOddFrame(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4, float* z);
int ZReadEvenFrame(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4, float* z);
int ZReadOddField(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4, float* z);
int ZReadEvenField(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4, float* z);
int ZGetOddFrame(const char* path, int* width, int* height, int* planes, uint8_t** p1, uint8_t** p2,
                 uint8_t** p3, uint8_t** p4, float** z);
int ZGetEvenFrame(const char* path, int* width, int* height, int* planes, uint8_t** p1,
                  uint8_t** p2, uint8_t** p3, uint8_t** p4, float** z);
int ZGetOddField(const char* path, int* width, int* height, int* planes, uint8_t** p1, uint8_t** p2,
                 uint8_t** p3, uint8_t** p4, float** z);
int ZGetEvenField(const char* path, int* width, int* height, int* planes, uint8_t** p1,
                  uint8_t** p2, uint8_t** p3, uint8_t** p4, float** z);
int GetImageMem(int width, int height, int planes, uint8_t** p1, uint8_t** p2, uint8_t** p3,
                uint8_t** p4);
int ZGetImageMem(int width, int height, int planes, uint8_t** p1, uint8_t** p2, uint8_t** p3,
                 uint8_t** p4, float** z);
int ClearImageMem(int planes, uint8_t** p1, uint8_t** p2, uint8_t** p3, uint8_t** p4);
int ZClearImageMem(int planes, uint8_t** p1, uint8_t** p2, uint8_t** p3, uint8_t** p4, float** z);

// Kept by the front for TDILastError.
void TDINoteFailure(const char* text);

// Between the numbered calls and the whole-image calls.
bool TDIOldImageSize(int number, int* width, int* height, int* planes);
void TDIOldImageAddDone(int number, int samples);
void TDIOldImageMarkDone(int number);
void TDIOldMessage20(const char* path);
void TDIOldMessage18(const char* routine, int planes);
void TDIOldMessage9(int number);
void TDIOldMessage11(const char* routine, int number, int width, int height);
bool TDIOldImageIsStream(int number);

// The bridge to tiled files of format 3: slots 0 to 99 (the old interface adds 1000). Planes
// p1 to p4 are components 4, 3, 2 and 1 (two planes: 4 and 1), the Z plane component 6 of
// 32-bit values. Lines run from the last image row to the first, as the old interface's
// lines do.
int NewZOpenImageRead(const char* path, int* width, int* height, int* count);
int NewOpenImageRead(const char* path, int* width, int* height, int* count);
int NewZReadScanLine(int slot, void* p1, void* p2, void* p3, void* p4, void* z);
int NewReadScanLine(int slot, void* p1, void* p2, void* p3, void* p4, void* z);
int NewSetWantedComp(int slot, const int* codes, int count);
int NewZOpenImageWrite(const char* path, int width, int height, int count);
int NewOpenImageWrite(const char* path, int width, int height, int count);
int NewZWriteScanLine(int slot, const void* p1, const void* p2, const void* p3, const void* p4,
                      const void* z);
int NewWriteScanLine(int slot, const void* p1, const void* p2, const void* p3, const void* p4,
                     const void* z);
int NewZCloseImage(int slot);
int NewCloseImage(int slot);
int NewIsFinished(int slot);
struct ImaFile;
ImaFile* TDIImaGetImaFromNewIma(int slot);
// The next line as the zone reader's buffers (one per wanted component), and their release.
int NewReadScanLineComp(int slot, std::vector<std::vector<uint8_t>>* buffers);
int NewFreeBuff(int slot, std::vector<std::vector<uint8_t>>* buffers);
