// AppleSingle image files: a Macintosh file wrapped with its forks in one file. Before the image
// import reads a file it passes the path through Apple(): a plain file comes back unchanged; an
// AppleSingle file has its data fork copied into a private temporary file, whose path comes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr uint32_t APPLE_SINGLE_MAGIC = 0x00051600;
constexpr uint32_t APPLE_DATA_FORK = 1;

extern char AppleFileName[4096]; // the temporary file of the last conversion (empty: none)
extern int AppleConverted;       // 1 once a data fork was written for the file being converted

struct AppleHeader {
    uint32_t magic;
    uint32_t version;
    uint8_t filler[16];
    uint16_t entries;
};
struct AppleEntry {
    uint32_t id;
    uint32_t offset; // from the start of the file
    uint32_t length;
};

// The largest image file taken: picture files run to hundreds of megabytes.
constexpr size_t APPLE_FILE_BOUND = size_t(4) << 30;

// Returns path for a file that is not AppleSingle, else the temporary file holding its data fork.
// A name that is no plain file (a device, a FIFO, a folder) is refused at once with error 365.
// A file too short for a field reads it as 0. Errors: 530 no data fork, 531 a data fork reaching
// past the end of the file; an operating-system error when a file cannot be opened or written.
const char* Apple(const char* path);
void AppleInit();   // removes the temporary file
void AppleUnInit(); // removes the temporary file

// Readers of the file's fields (big-endian); fields past the end of the file read as 0.
uint32_t read_as_long(FILE* f); // the next 4 bytes with their 16-bit halves swapped
void read_as_header(FILE* f, AppleHeader* header);
bool read_as_entry(FILE* f, AppleEntry* entry); // false when the file ends inside the entry
// Copies the entry's bytes to the open temporary file; false when the file ends before them.
bool read_data_fork(FILE* f, const AppleEntry& entry, int out);
