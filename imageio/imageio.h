// The image-file library: nine image-file formats behind one table of drivers, read into and
// written from the caller's frame buffers. Every entry point answers a small code (0 success,
// 1 to 19 below; IM_ErrorStr gives the text). Process-wide state (background, LUTs, the
// supplemental message, driver switches): one call at a time.
//
// Frame buffers hold three interleaved samples per pixel (red, green, blue), rows from the
// bottom of the picture up. An alpha buffer has the same layout with alpha in the first sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "imageio/imlut.h"

// Image type codes: the index into the driver table.
enum {
    IM_FILE_ALIAS = 0,
    IM_FILE_CINEON = 1,
    IM_FILE_PIXAR = 2,
    IM_FILE_SGI = 3,
    IM_FILE_SOFTIMAGE = 4,
    IM_FILE_TARGA = 5,
    IM_FILE_TDI = 6,
    IM_FILE_TIFF = 7,
    IM_FILE_WAVEFRONT = 8,
    IM_FILE_MAX = 9,
};

// Result codes.
enum {
    IM_OK = 0,
    IM_ERR_ARGS = 1,
    IM_ERR_EMPTY = 2,
    IM_ERR_FORMAT = 3,
    IM_ERR_CHANNELS = 4,
    IM_ERR_COMPRESS = 5,
    IM_ERR_BITS = 6,
    IM_ERR_ORIENT = 7,
    IM_ERR_FEATURE = 8,
    IM_ERR_MEMORY = 9,
    IM_ERR_OPEN = 10,
    IM_ERR_CLOSE = 11,
    IM_ERR_READ = 12,
    IM_ERR_WRITE = 13,
    IM_ERR_SEEK = 14,
    IM_ERR_INTERNAL = 15,
    IM_ERR_MAGIC = 16,
    IM_ERR_UNKNOWN = 17,
    IM_WARN_LUTSHORT = 18,
    IM_WARN_LUTCOUNT = 19,
};

// Channel formats (-1 on reads: whatever the file holds) and compressions (-1 the default).
enum { IM_CHAN_ASFILE = -1, IM_CHAN_BW = 0, IM_CHAN_RGB = 1, IM_CHAN_RGBA = 2 };
enum { IM_COMPRESS_DEF = -1, IM_COMPRESS_NONE = 0, IM_COMPRESS_RLE = 1, IM_COMPRESS_LZW = 2 };

// Orientation flags returned by IM_InfoGet.
enum { IM_ORIENT_RIGHTLEFT = 1, IM_ORIENT_TOPDOWN = 2 };

// Twelve-bit frames. The library holds a 12-bit sample in the high 12 bits of a 16-bit word:
// the value v is stored as v x 16 (4095 as 65520), and samples widened from files fill the low
// bits by bit replication, so the file's top bit lands in bit 15. Every place that turns a
// 12-bit value into a frame word or back goes through these two.
inline constexpr int IM_12BIT_SHIFT = 4;
inline constexpr uint16_t IM_12BitToWord(unsigned v) {
    return uint16_t(v << IM_12BIT_SHIFT);
}
inline constexpr unsigned IM_WordTo12Bit(unsigned w) {
    return (w & 0xffff) >> IM_12BIT_SHIFT;
}

// A rectangle: x pixels from the left, y rows from the bottom.
struct IMRect {
    int32_t x, y, width, height;
};

// The image record. The caller owns it and both buffers.
struct IMImageRecord {
    void* colour = nullptr; // width x height pixels of three samples, bottom row first
    void* alpha = nullptr;  // same layout; alpha in the first sample of each pixel
    int16_t width = 0;
    int16_t height = 0;
    int16_t channels = IM_CHAN_ASFILE; // IM_CHAN_*
    int32_t compress = IM_COMPRESS_DEF;
    int32_t frameBits = 8; // 8: byte samples; 12: 16-bit words (see IM_12BIT_SHIFT)
    int32_t fileBits = 0;  // bits per sample in the file; 0 on writes: the driver's default
    uint32_t bufFmt = 0;   // set by the drivers
};

const char* IM_TypeName(int type);
char* IM_TypeExt(int type); // the extension field (19 characters at most); callers may change it
const char* IM_ChannelName(int channels);
int IM_NumChans(int channels);
const char* IM_CompressName(int compress);
const char* IM_CompressDescrip(int compress);
int IM_Compress(int type, int yes);
const char* IM_ErrorStr(int code);
const char* IM_ErrorSupplemental();
int IM_RectClip(IMRect* rect, const IMRect* bounds);

int IM_InfoGet(const char* file, int* type, int* width, int* height, int* channels, int* compress,
               int* orientation, int verbose);
// Whether a header's size is one the readers can load whole: 1 to 32767 pixels each way, what
// an image record holds. 0, or IM_ERR_FEATURE with the size named in the supplemental message.
// IM_InfoGet reports whatever size its driver reads, so that a header is listed before it is
// refused.
int IM_SizeCheck(int width, int height);
int IM_ReadRect(const char* file, int type, IMImageRecord* image, int x, int y,
                const IMRect* source);
int IM_Read(const char* file, int type, IMImageRecord* image, int x, int y);
int IM_WriteRect(const char* file, int type, IMImageRecord* image, const IMRect* rect);
int IM_Write(const char* file, int type, IMImageRecord* image);
// The same read and write on up to `threads` threads, byte for byte what IM_ReadRect and
// IM_WriteRect make, where the format allows it: a read cut into bands of rows read at the
// same time (verbatim TIFF, SGI; a source rectangle inside the file), a write whose rows are
// converted and written at the same time (verbatim SGI). Anything else, and a read with the
// diagnostics on, runs as the plain call. A band that fails does not stop the others: after a
// failed read the rows of later bands are filled as well (the plain read leaves them as they
// were), and the result and supplemental message are those of the first band that failed.
int IM_ReadRectThreads(const char* file, int type, IMImageRecord* image, int x, int y,
                       const IMRect* source, int threads);
// The same, saying which rows of the frame are done as they are: `done(first, rows, band)` from
// the thread that read them, for each band as it is finished (bands are read from the bottom
// up, in more bands than the plain call cuts; `band` is the band's record, with the channels,
// compression, file bits and buffer format the read found), and once for every row of the
// frame when the read is over, whatever its result (with the whole record), so that a writer
// waiting on rows never waits for ever.
using IMRowsDone = std::function<void(int first, int rows, const IMImageRecord& band)>;
int IM_ReadRectThreadsDone(const char* file, int type, IMImageRecord* image, int x, int y,
                           const IMRect* source, int threads, const IMRowsDone& done);
int IM_WriteRectThreads(const char* file, int type, IMImageRecord* image, const IMRect* rect,
                        int threads);
// A copy of a source rectangle of one file into another on up to `threads` threads, where the
// picture need not be read whole before it is written: an uncompressed SGI output (two threads
// or more) or a TIFF output (any number) from an input
// that IM_ReadRectThreads reads in bands, no LUTs, no row wait. The file is byte for byte what
// IM_ReadRectThreads of `source` into image (a record of the source's size, background off)
// and IM_WriteRectThreads of the whole record write, after the read's compression is replaced
// by `compress` (unless -2) and its file bits by `fileBits`. 0 when the output is written (image
// then holds what the read found, with no pixels); -1 when it is not so, or anything failed:
// nothing is written then (the output is left as it was), and the caller reads and writes as
// usual, which reports whatever is wrong.
int IM_CopyRectThreads(const char* infile, int inType, IMImageRecord* image, const IMRect* source,
                       const char* outfile, int outType, int compress, int fileBits, int threads);
// The temporary file a write is filling before it takes the target's name ("" between
// writes): for a program that must end in the middle of a write to remove it. Safe to read in
// a signal handler.
const char* IM_WritingFile();

// A picture's rows seen in place in its file, mapped instead of read: rows[j] is frame row j
// (the bottom row first), width x 3 bytes each. The mapping ends with the view.
struct IMRowView {
    void* map = nullptr;
    size_t bytes = 0;
    std::vector<const uint8_t*> rows;
    IMRowView() = default;
    IMRowView(const IMRowView&) = delete;
    IMRowView& operator=(const IMRowView&) = delete;
    ~IMRowView();
};
// The rows that IM_ReadRect(file, type, image, 0, 0, source) would read into a record of
// source's size, where the file holds them as an 8-bit RGB frame does (uncompressed 8-bit RGB
// TIFF, no input LUT, diagnostics off): the record's channels, compression, file bits and
// buffer format are set as the read sets them, and its pixels are not touched. Nonzero where
// that is not so (the view and record left as they were): read the picture instead, which
// reports whatever is wrong with the file. A picture that takes no fresh memory and no copy.
int IM_MapRect(const char* file, int type, IMImageRecord* image, const IMRect* source,
               IMRowView* view);

// Runs job(0) to job(count - 1) on up to `threads` threads, the caller's among them; with no
// more threads to be had, those running take the rest.
void IM_RunJobs(int count, int threads, const std::function<void(int)>& job);

// Up to `count` threads running body(0) to body(count - 1), started as a tree: thread k starts
// threads 2k + 1 and 2k + 2 before it runs its body, so that the last starts after a few
// steps, where started one after another by one thread a dozen held the first work up by 1 to
// 30 ms on a busy machine. A thread that cannot be had is left out, with those it would have
// started: bodies that take their work from a shared counter lose nothing. The destructor joins
// them in order (each is started by one before it).
class IMThreadTree {
public:
    IMThreadTree(int count, std::function<void(int)> body);
    ~IMThreadTree();
    IMThreadTree(const IMThreadTree&) = delete;
    IMThreadTree& operator=(const IMThreadTree&) = delete;
    // Whether any thread started.
    bool Started() const { return !threads_.empty() && threads_[0].joinable(); }
    void Join();

private:
    void Start(size_t k);
    std::function<void(int)> body_;
    std::vector<std::thread> threads_;
};

// Writes of pictures still being made: with a wait function given, a write calls it with each
// frame row (counted from the bottom) before it reads that row, and the function returns once
// the row is complete, so that a file is written while later rows are still being worked out.
// Null (the default): every row is complete.
using IMRowWait = void (*)(int row);
void IM_Write_RowWait(IMRowWait wait);

void IM_Read_BackgroundON(int red, int green, int blue, int alpha);
void IM_Read_BackgroundOFF();
int IM_Read_LUT(const IMLutSet* set);
int IM_Write_LUT(const IMLutSet* set);
void IM_Verbose(int flag);

// Driver switches outside the table.
int IM_SGISet12LSB(int flag);
int IM_TIFFVerbose(int flag);
int IM_SoftSetAspect(float ratio);
int IM_CineonVerbose(int flag);

// Filtered resize of one channel through row callbacks (filterzoom.cpp).
using IMZoomGetRow = void (*)(uint16_t* row, int y);
using IMZoomPutRow = void (*)(uint16_t* row, int y);
void IM_FilterZoom(IMZoomGetRow get, IMZoomPutRow put, int srcWidth, int srcHeight, int dstWidth,
                   int dstHeight, int quality, float blur, int top);
// The same for destination rows firstRow to firstRow + rowCount - 1 only, byte for byte as the
// whole resize makes them: bands of one picture can be worked out at the same time.
void IM_FilterZoomRows(IMZoomGetRow get, IMZoomPutRow put, int srcWidth, int srcHeight,
                       int dstWidth, int dstHeight, int quality, float blur, int top, int firstRow,
                       int rowCount);
