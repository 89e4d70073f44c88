// LUT sets: one lookup table of 16-bit entries per channel (red, green, blue, alpha), applied by
// the image-file library to samples on reads (input LUTs) and writes (output LUTs), and the
// reader of text LUT files.
#pragma once

#include "base/outsidefile.h"

#include <cstddef>
#include <cstdint>

struct IMLutSet {
    int32_t channels = 0; // number of tables
    int32_t entries = 0;  // entries of every table
    uint16_t** tables =
        nullptr; // channels pointers; 0 red (or the only table), 1 green, 2 blue, 3 alpha
};

// LUT file results. IMLUT_REFUSED: the name is no plain file (a device, a FIFO, a folder) or is
// past IMLUT_FILE_BOUND; it is refused before anything is read.
enum {
    IMLUT_OK = 0,
    IMLUT_EOF = 1,
    IMLUT_OPEN = 2,
    IMLUT_MEMORY = 3,
    IMLUT_SYNTAX = 4,
    IMLUT_REFUSED = 5,
};

// The largest LUT file read: four tables of 65,536 entries take under 2 MB, with room for
// comments.
constexpr size_t IMLUT_FILE_BOUND = OUTSIDE_SETUP_BOUND;

// A new set whose tables are allocated (contents undefined); 1, or 0 when a count is negative or
// memory runs out (nothing then stays allocated and *set is unchanged).
int IMLutAlloc(IMLutSet** set, int channels, int entries);
// Frees the set and clears the pointer; nothing when it is empty.
void IMLutFree(IMLutSet** set);
// A deep copy of source (none clears *dest); 1, or 0 when the copy cannot be allocated.
int IMLutCopy(const IMLutSet* source, IMLutSet** dest);
// Reads a text LUT file: a bare list of 256 numbers, or a header "LUT: count entries" followed
// by count tables. On 0 *set holds the new set; *lines counts the lines read (with the line or
// end of file that ended reading) so the caller can say where reading stopped. The file is
// opened as files from outside are (base/outsidefile.h): on IMLUT_REFUSED, refusal (when given)
// says why, for OutsideFileRaise or the caller's own message; on IMLUT_OPEN errno holds the
// system's error.
int IMLutGet(const char* file, IMLutSet** set, int* lines, OutsideFileStatus* refusal = nullptr);
const char* IMLutErrorStr(int code);
