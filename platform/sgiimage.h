// SGI image files: the small row-oriented library that IRIX programs used for ".sgi"/".rgb"
// files (iopen, getrow, putrow, iclose). Files are read and written row by row, rows counted
// from the bottom of the picture, every row exchanged as 16-bit samples whatever the file's
// sample size. Verbatim and run-length storage, 1 and 2 bytes per sample.
//
// Reading never trusts the file: a truncated file, an offset or a run past the end of a row or
// of the file makes getrow fail (−1) instead of reading or writing out of bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Storage type words as iopen takes them: high byte 0x01 run-length, 0x00 verbatim; low byte the
// bytes per sample.
inline constexpr unsigned SGI_VERBATIM(unsigned bpc) {
    return bpc;
}
inline constexpr unsigned SGI_RLE(unsigned bpc) {
    return 0x100 | bpc;
}
inline constexpr unsigned SGI_ISRLE(unsigned type) {
    return (type & 0xff00) == 0x100;
}
inline constexpr unsigned SGI_BPP(unsigned type) {
    return type & 0xff;
}

inline constexpr uint16_t SGI_MAGIC = 474;
inline constexpr int SGI_HEADER_SIZE = 512;

struct SgiImage {
    uint16_t type = 0; // storage word (see above)
    uint16_t dim = 0;  // 1, 2 or 3
    uint16_t xsize = 0, ysize = 0, zsize = 0;
    int32_t min = 0, max = 0;
    uint32_t dummy = 0; // header bytes 20 to 23: unused by the format, free for the caller
    char name[80] = {};

    // Private to the implementation.
    int fd = -1;
    bool writing = false;
    bool failed = false; // a write failed: iclose reports it
    uint64_t fileSize = 0;
    std::vector<uint32_t> starts, lengths; // run-length row tables (z * ysize + y)
    uint64_t appendAt = 0;                 // next free byte of a run-length file being written
    std::vector<uint8_t> io;               // packed row / coded row scratch
    std::vector<uint8_t> out;              // write buffer
    uint64_t outAt = 0;                    // file offset of out[0]
    bool haveMinMax = false;
};

// Opens an existing file (mode "r") or creates one (mode "w", with the storage type, dimension
// and sizes). Returns null on failure after calling the error handler with a message.
SgiImage* iopen(const char* file, const char* mode, unsigned type = 0, unsigned dim = 0,
                unsigned xsize = 0, unsigned ysize = 0, unsigned zsize = 0);

// Reads row y of channel z into xsize samples; returns xsize, or −1 when the row cannot be read
// (out of range, short file, bad run-length data).
int getrow(SgiImage* image, uint16_t* buffer, unsigned y, unsigned z);

// Reads count rows of channel z from row y up into count x xsize samples, one row after
// another, as getrow reads each: the rows of a verbatim file in one read, the coded rows of a
// run-length file in one read wherever they lie together. xsize, or −1 when a row cannot be
// read (the rows before it are then in the buffer).
int getrows(SgiImage* image, uint16_t* buffer, unsigned y, unsigned count, unsigned z);

// The bytes of count rows of channel z from row y up of a verbatim file, as the file holds them
// (xsize x bytes per sample a row, words big-endian), in one read into bytes. xsize, or −1 for
// a run-length file or a row that cannot be read.
int readrows(SgiImage* image, uint8_t* bytes, unsigned y, unsigned count, unsigned z);

// Writes row y of channel z from xsize samples (values above the sample size are cut); returns
// xsize, or −1 on a write failure.
int putrow(SgiImage* image, const uint16_t* buffer, unsigned y, unsigned z);

// The sample range of rows written with writerows, gathered apart and handed to noterange.
struct SgiRange {
    int32_t min = 0, max = 0;
    bool any = false;
};

// Packs count rows (xsize samples each, one after another) into the bytes a verbatim file
// holds for them (count x xsize x bytes per sample at out), as putrow packs each, and adds
// their sample range to *range. It touches nothing of the image, so that threads may pack
// rows of their own at the same time.
void packrows(const SgiImage* image, const uint16_t* rows, unsigned count, uint8_t* out,
              SgiRange* range);

// Writes count packed rows of channel z from row y up to a verbatim file being written, at
// their place, straight to the file. xsize, or −1 on a write failure or a run-length file.
int writerows(SgiImage* image, const uint8_t* bytes, unsigned y, unsigned count, unsigned z);

// Adds the sample range of rows written with writerows to the image's, for iclose's header.
void noterange(SgiImage* image, const SgiRange& range);

// Finishes a file being written (run-length tables, sample range) and closes; 0, or −1 when the
// file could not be finished or closed. Frees the image either way.
int iclose(SgiImage* image);

// The handler that iopen and iclose call with a message when they fail; the default prints on
// the standard error. Passing null restores the default.
void i_seterror(void (*handler)(const char* message));

// Run-length coding of one row of samples in the file's unit (1 or 2 bytes); exposed for tests.
// Returns the number of bytes written to out, which must hold RleBound(n, bpc) bytes.
size_t SgiRleEncode(const uint16_t* row, unsigned n, unsigned bpc, uint8_t* out);
inline size_t SgiRleBound(unsigned n, unsigned bpc) {
    return (size_t(n) + n / 127 + 2) * bpc;
}
// Decodes one coded row into exactly n samples; false when the data run past the row or the input.
bool SgiRleDecode(const uint8_t* in, size_t len, unsigned bpc, uint16_t* row, unsigned n);

} // namespace platform
