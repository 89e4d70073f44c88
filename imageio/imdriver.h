// What the format drivers share inside the image-file library: the library's process-wide
// state, the buffer-format word with its sample scaling, the row conversions between file rows
// and frame buffers, LUT application, fills and clipping, and the driver entry points.
#pragma once

#include "imageio/imageio.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- library state ---------------------------------------------------------------------------

extern int SetBackground;
extern uint16_t BackClr[4];
extern IMLutSet* InLut;
extern IMLutSet* OutLut;
// The supplemental message, one per thread: the bands of a read that runs on several threads
// report apart, and the caller is handed the text of the band whose result it returns.
extern thread_local char IMErrBuf[256];

// The wait for rows still being made (IM_Write_RowWait); drivers whose table entry says so call
// IM_WaitForRow before they read a frame row, the front end waits for every row for the others.
extern IMRowWait RowWait;
inline void IM_WaitForRow(int row) {
    if (RowWait) RowWait(row);
}

// Prints a detail into the supplemental message.
void IM_ErrorSupplementalSet(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The name the caller asked a save to write (the driver itself may be writing a temporary file
// beside it, renamed into place afterwards); Cineon stores it in its header.
const char* IM_SaveTargetName();

// ---- buffer-format word ----------------------------------------------------------------------

enum : uint32_t {
    IM_BUF_KIND8 = 1,
    IM_BUF_KIND16 = 2,
    IM_BUF_KINDMASK = 0x0f,
    IM_BUF_BYTES_INTERLEAVED = 0x10,
    IM_BUF_BYTES_PLANAR = 0x20,
    IM_BUF_WORDS_INTERLEAVED = 0x30,
    IM_BUF_WORDS_PLANAR = 0x40,
    IM_BUF_LAYOUTMASK = 0xf0,
};

inline int IM_BufFmtKind(uint32_t w) {
    return int(w & IM_BUF_KINDMASK);
}
inline uint32_t IM_BufFmtLayout(uint32_t w) {
    return w & IM_BUF_LAYOUTMASK;
}
inline int IM_BufFmtFileBits(uint32_t w) {
    return int(w >> 24);
}
inline int IM_BufFmtFrameBits(uint32_t w) {
    return int((w >> 16) & 0xff);
}
inline uint32_t IM_BufFmtWithLayout(uint32_t w, uint32_t layout) {
    return (w & ~uint32_t(IM_BUF_LAYOUTMASK)) | layout;
}
inline uint32_t IM_BufFmtWithFileBits(uint32_t w, int bits) {
    return (w & 0x00ffffffu) | (uint32_t(bits) << 24);
}

uint32_t IM_BufFmtDefineNBits(int frameBits, int fileBits, uint32_t layout);
uint32_t IM_BufFmtDefine(const IMImageRecord* image, uint32_t layout);
int IM_BufFmtOpaqueAlpha(uint32_t w);
inline int IM_BufFmtAlphaChan(uint32_t) {
    return 0;
}
int IM_BufFmtFrameNChan(uint32_t w);
int IM_BufFmtToFrameShiftLeft(uint32_t w);
int IM_BufFmtToFrameShiftRight(uint32_t w);
int IM_BufFmtToFileShiftRight(uint32_t w);
int IM_BufFmtToFileShiftLeft(uint32_t w);

// ---- row conversions -------------------------------------------------------------------------

// One channel of one file row into frame row (dest.y + j), pixels dest.x onward, sample c of
// each pixel, pixels step samples apart. Interleaved layouts read fileRow[offset + (start + i) *
// spp], planar ones fileRow[start + i]. With fill, the columns left and right of the destination
// get fillValue (x 16 at 12 bits).
void IM_FileToFrame(uint32_t w, int right, int left, int j, void* frame, int frameWidth, int c,
                    const IMRect& dest, int step, const void* fileRow, int start, int offset,
                    int spp, int fill, int fillValue);

// The reverse: frame row (src.y + j), pixels src.x onward, sample c, into fileRow[offset + i *
// spp] (interleaved) or fileRow[i] (planar). With a LUT the file sample is lut[v] (8-bit frames)
// or lut[v >> 4] (12-bit frames) instead of the shifted value.
void IM_FrameToFile(uint32_t w, int right, int left, int j, const void* frame, int frameWidth,
                    const IMRect& src, int c, int step, void* fileRow, int offset, int spp,
                    const uint16_t* lut);

// The three samples of frame row (src.y + j), pixels src.x onward, into an interleaved RGB file
// row in one pass over the row: what IM_FrameToFile does for samples 0, 1 and 2 of a 3-sample
// row without LUTs, row after row of contiguous samples instead of three strided passes. False
// (nothing written) when the format's rows are not interleaved.
bool IM_FrameToFileRGB(uint32_t w, int right, int left, int j, const void* frame, int frameWidth,
                       const IMRect& src, void* fileRow);

// Grey = 0.114 blue + (0.299 red + 0.587 green) in double precision, truncated and clamped; the
// grey row may be one of the inputs.
void IM_RowRGBtoBW(const uint8_t* r, int rs, int rstep, const uint8_t* g, int gs, int gstep,
                   const uint8_t* b, int bs, int bstep, int count, uint8_t* grey, int greys,
                   int greystep);
void IM_RowRGBtoBWShort(const uint16_t* r, int rs, int rstep, const uint16_t* g, int gs, int gstep,
                        const uint16_t* b, int bs, int bstep, int count, uint16_t* grey, int greys,
                        int greystep);

// ---- LUTs ------------------------------------------------------------------------------------

// Fills the four LUT pointers from a set for n channels, each table holding at least 2^bits
// entries; 0, 18 (tables too short) or 19 (counts incompatible), pointers empty on 18 and 19.
int IM_MapBufsInit(const IMLutSet* set, int n, int bits, const uint16_t* luts[4]);

// Input LUT application. A mapped row holds frame values (0 to 255, or 0 to 4095 at 12 bits) as
// 16-bit words; IM_MappedFmt gives the word its conversion then uses, and IM_MappedShifts the
// shifts, so that a mapped 12-bit value lands in the high 12 bits of the frame word.
uint32_t IM_MappedFmt(uint32_t w, uint32_t layout);
void IM_MapBufferWiden(const uint8_t* src, int srcStart, int srcStep, uint16_t* dst, int n,
                       const uint16_t* lut);
void IM_MapBufferWords(uint16_t* row, int n, const uint16_t* lut);
// The shifts for a channel: mapped channels take (0, 0) at 8 bits and (0, 4) at 12 bits.
void IM_BufFmtToFrameMapShift(uint32_t w, const uint16_t* const luts[4], int rights[4],
                              int lefts[4], int right, int left);
// The opaque alpha value, through the alpha LUT (at the file's top sample) when there is one.
int IM_OpaqueAlphaMapped(uint32_t w, const uint16_t* alphaLut, int lutBits);
// Bits that an output LUT must cover at this frame kind: 8, or 12 for 12-bit frames.
inline int IM_OutLutBits(uint32_t w) {
    return IM_BufFmtKind(w) == IM_BUF_KIND16 ? 12 : 8;
}

// ---- fills and clipping ----------------------------------------------------------------------

void IM_ConstToFrame(uint32_t w, int j, void* frame, int frameWidth, int c, const IMRect& rect,
                     int step, int value, int fill, int fillValue);
void IM_ScanConst(uint32_t w, int row, void* frame, int frameWidth, int c, int step, int value);
void IM_FrameBackConst(const IMImageRecord* image, const IMRect& rect);
int IM_FileClip(IMRect* dest, int fileWidth, int fileHeight, int* srcX, int* srcY);

// ---- common steps of a load ------------------------------------------------------------------

// Stores one decoded file row (per-channel rows of the file, already mapped or not) into
// destination row j as the record's channel format asks: grey to red, green and blue; RGB to grey;
// missing alpha opaque. rows[k] are planar channel rows at the layout of words[k], starting at
// pixel start. Returns 0 or 15 for a channel format outside 0 to 2.
struct IMRowStore {
    IMImageRecord* image;
    IMRect dest;
    int fileChannels; // 1, 3 or 4
    int rights[4], lefts[4];
    uint32_t words[4]; // per channel, planar layout 0x20 or 0x40
    int opaque;        // opaque alpha, already through the alpha LUT
};
int IM_StoreRow(const IMRowStore& s, int j, void* const rows[4], int start);
// Whether the store takes 8-bit samples of three channels unchanged into an 8-bit RGB frame
// (no LUT, no scaling); where it does, IM_StoreBytesRGB stores row j from three rows of the
// file's own bytes, red, green and blue, woven into pixels in one pass, as IM_StoreRow stores
// them widened to 16 bits.
bool IM_StoresBytesRGB(const IMRowStore& s);
void IM_StoreBytesRGB(const IMRowStore& s, int j, const uint8_t* const planes[3], int start);

// The same from one row of interleaved 8-bit pixels of spp bytes, channel k at byte offsets[k]
// of each pixel (red, green, blue, alpha; grey is channel 0), through the input LUTs. The store's
// words are ignored: its first word gives frame kind and file depth. Plain RGB goes straight
// from the interleaved row; everything else through 16-bit channel rows.
int IM_StoreInterleavedRow(const IMRowStore& s, int j, const uint8_t* scan, int spp,
                           const int offsets[4], int start, const uint16_t* const luts[4]);

// ---- drivers ---------------------------------------------------------------------------------

using IMInfoFn = int (*)(const char*, int*, int*, int*, int*, int*, int);
using IMLoadFn = int (*)(const char*, IMImageRecord*, int, int, const IMRect*);
using IMSaveFn = int (*)(const char*, IMImageRecord*, const IMRect*);
using IMCompressFn = int (*)(int);
using IMBandsFn = int (*)(const char*, int*, int*);
using IMSaveThreadsFn = int (*)(const char*, IMImageRecord*, const IMRect*, int);

struct IMDriver {
    const char* name;
    char ext[20];
    IMInfoFn info;
    IMLoadFn load;
    IMSaveFn save;
    IMCompressFn compress;
    // Whether any band of rows of this file is read as cheaply as its share of the whole and
    // comes out as the whole read makes it (rows reached directly, nothing decoded from the
    // start, no messages printed), so that bands may be read at the same time, each into its
    // own rows; 1 with the file's size, else 0. Null: never.
    IMBandsFn bands = nullptr;
    // The save on up to the given number of threads, the file byte for byte as the plain save
    // writes it; null where the format has none.
    IMSaveThreadsFn saveThreads = nullptr;
    // Whether the save calls IM_WaitForRow before it reads each row.
    bool waitsForRows = false;
};
extern IMDriver IM_Drivers[IM_FILE_MAX];

// The file a driver creates when saving to name (Softimage adds ".pic"); the front end writes a
// temporary file beside it and renames it into place.
std::string IM_SaveFileName(int type, const char* name);

int IM_AliasInfo(const char*, int*, int*, int*, int*, int*, int);
int IM_AliasLoad(const char*, IMImageRecord*, int, int, const IMRect*);
int IM_AliasSave(const char*, IMImageRecord*, const IMRect*);
int IM_AliasCompress(int);
int IM_CineonInfo(const char*, int*, int*, int*, int*, int*, int);
int IM_CineonLoad(const char*, IMImageRecord*, int, int, const IMRect*);
int IM_CineonSave(const char*, IMImageRecord*, const IMRect*);
int IM_CineonCompress(int);
int IM_PixarInfo(const char*, int*, int*, int*, int*, int*, int);
int IM_PixarLoad(const char*, IMImageRecord*, int, int, const IMRect*);
int IM_PixarSave(const char*, IMImageRecord*, const IMRect*);
int IM_PixarCompress(int);
int IM_SGIInfo(const char*, int*, int*, int*, int*, int*, int);
int IM_SGILoad(const char*, IMImageRecord*, int, int, const IMRect*);
int IM_SGISave(const char*, IMImageRecord*, const IMRect*);
int IM_SGICompress(int);
int IM_SGIBands(const char*, int*, int*);
int IM_SGISaveThreads(const char*, IMImageRecord*, const IMRect*, int);
// Reads rows first to first + rows - 1 of a picture being copied into a record of its own (its
// buffers hold the rows from row 0): 0, or the read's error.
using IMBandRead = std::function<int(int first, int rows, IMImageRecord* band)>;
// A verbatim SGI file written from a picture read band by band (bandRows rows each, the last
// fewer) on up to `threads` threads: each band converted, packed and written as soon as it is
// read, the file byte for byte what reading the picture whole and saving it writes. image
// gives the picture's size and the record each band is read from; once the first band is read,
// it holds what the read found, with compress (unless -2) and fileBits (0: the default) set for
// the write. 0 when the file is written, -1 when it is not (a band's read or the write failed,
// no thread could be had, a run-length file or bits the save refuses): the file is then left
// unfinished, for the caller to remove.
int IM_SGISaveBands(const char* file, IMImageRecord* image, int bandRows, int threads,
                    const IMBandRead& read, int compress, int fileBits);
int IM_SoftInfo(const char*, int*, int*, int*, int*, int*, int);
int IM_SoftLoad(const char*, IMImageRecord*, int, int, const IMRect*);
int IM_SoftSave(const char*, IMImageRecord*, const IMRect*);
int IM_SoftCompress(int);
int IM_TargaInfo(const char*, int*, int*, int*, int*, int*, int);
int IM_TargaLoad(const char*, IMImageRecord*, int, int, const IMRect*);
int IM_TargaSave(const char*, IMImageRecord*, const IMRect*);
int IM_TargaCompress(int);
int IM_TDIInfo(const char*, int*, int*, int*, int*, int*, int);
int IM_TDILoad(const char*, IMImageRecord*, int, int, const IMRect*);
int IM_TDISave(const char*, IMImageRecord*, const IMRect*);
int IM_TDICompress(int);
int IM_TIFFInfo(const char*, int*, int*, int*, int*, int*, int);
int IM_TIFFLoad(const char*, IMImageRecord*, int, int, const IMRect*);
int IM_TIFFSave(const char*, IMImageRecord*, const IMRect*);
int IM_TIFFCompress(int);
int IM_TIFFBands(const char*, int*, int*);
// A TIFF file written from a picture read band by band, as IM_SGISaveBands writes an SGI file:
// the bands read ahead on the threads given (one: read and written in turn) into a ring of band
// buffers while the caller's thread writes each in turn, the file byte for byte what reading the
// picture whole and saving it writes. 0 when written, -1 when not (the file is then left for
// the caller to remove).
int IM_TIFFSaveBands(const char* file, IMImageRecord* image, int bandRows, int threads,
                     const IMBandRead& read, int compress, int fileBits);
int IM_TIFFMapRows(const char*, IMImageRecord*, int, int, const IMRect*, IMRowView*);
int IM_WaveInfo(const char*, int*, int*, int*, int*, int*, int);
int IM_WaveLoad(const char*, IMImageRecord*, int, int, const IMRect*);
int IM_WaveSave(const char*, IMImageRecord*, const IMRect*);
int IM_WaveCompress(int);

// Whether the filtered resize keeps to its scalar loops, the reference its vector loops are
// tested against (false: vector loops where the processor has them).
extern bool IM_FilterZoomScalarOnly;
