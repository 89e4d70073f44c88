// Softimage picture files: a binary header, a list of channel packets saying which channels are
// stored and how each is coded (raw, pure run-length, mixed run-length), then the scanlines from
// the top of the picture down. The module works on its own picture record of byte planes and on
// standard-library streams; it knows nothing of frame buffers.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr uint32_t SOFT_MAGIC = 0x5380F634;
inline constexpr uint32_t SOFT_PICT = 0x50494354; // "PICT"
enum : uint8_t { SOFT_RED = 0x80, SOFT_GREEN = 0x40, SOFT_BLUE = 0x20, SOFT_ALPHA = 0x10 };
enum : uint8_t { SOFT_RAW = 0, SOFT_PURE = 1, SOFT_MIXED = 2 };

struct PictureRecord {
    int16_t width = 0;
    int16_t height = 0;
    float ratio = 1.0f;
    int16_t fields = 0;
    uint8_t* planes[4] = {};  // red, green, blue, alpha: width x height bytes, rows from the top
    uint8_t* cursors[4] = {}; // where the next scanline of each channel goes or comes from
};

struct ChannelPacketRecord {
    uint8_t size = 8;
    uint8_t type = SOFT_MIXED;
    uint8_t channels = 0;
    ChannelPacketRecord* next = nullptr;
};

PictureRecord* pictureAllocate();
int pictureDispose(PictureRecord** picture);
void channelPacketDispose(ChannelPacketRecord** list);

// The name a picture is stored under: the given one when it ends in ".pic" (and is at least 5
// characters), else the name with ".pic" added.
void pictureFileName(const char* name, char* out, size_t size);

// Opens and reads the header and packet list; the stream is left at the first scanline. Reading
// tries the exact name first and the ".pic" name only when that cannot be opened. None when the
// file cannot be opened, the magic number or identifier is wrong, or the header is cut short.
FILE* pictureReadFileHeader(const char* name, PictureRecord* picture,
                            ChannelPacketRecord** packets);
// Creates the file (under its ".pic" name) and writes the header; with no packet list given the
// default one (mixed RGB, and mixed alpha when the picture has an alpha plane) is made there.
FILE* pictureWriteFileHeader(const char* name, PictureRecord* picture,
                             ChannelPacketRecord** packets);

// One scanline through the cursors, which advance by the width. Reading answers 0 when the file
// ends early or a packet runs past the row (a damaged file is an error, not a short picture).
int pictureReadScanline(FILE* f, PictureRecord* picture, const ChannelPacketRecord* packets);
int pictureWriteScanline(FILE* f, PictureRecord* picture, const ChannelPacketRecord* packets);

PictureRecord* pictureReadFile(const char* name);
int pictureWriteFile(const char* name, PictureRecord* picture, ChannelPacketRecord* packets);

bool channelsReadRaw(FILE* f, int width, int n, uint8_t** channels);
bool channelsReadPure(FILE* f, int width, int n, uint8_t** channels);
bool channelsReadMixed(FILE* f, int width, int n, uint8_t** channels);
bool channelsWriteRaw(FILE* f, int width, int n, uint8_t* const* channels);
bool channelsWritePure(FILE* f, int width, int n, uint8_t* const* channels);
bool channelsWriteMixed(FILE* f, int width, int n, uint8_t* const* channels);

// The 4-byte identifier after the 88-byte binary header, or 0 when the magic number is wrong.
uint32_t headerReadBinary(FILE* f, float* version, char* comment);
int headerWriteBinary(FILE* f, const char* comment);
