// Version-4 TDI image files: one image as an IFF form "CIMG" holding an "AUTH" and a "DATE"
// chunk, the 24-byte "TBHD" header and a "TBMP" group of tiles. The Image3Record is one open
// file; the TDIImage3 calls open, write (by scan lines, single tiles or a whole image) and read
// (by tiles, scan lines or a whole image) it. Results: 0 or a positive value on success, a
// negative code of the container or of the table below on failure.
#pragma once

#include "tdi/iff.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Format flags of the header.
enum : uint32_t {
    TDI_FMT_COLOUR = 0x1,
    TDI_FMT_ALPHA = 0x2,
    TDI_FMT_DEPTH = 0x4,
    TDI_FMT_NOCOLOUR = 0x10,
    TDI_FMT_16BIT = 0x2000,
};

// Record state bits.
enum : uint32_t {
    TDI_ST_HEADER = 0x1,
    TDI_ST_SINGLETILES = 0x2,
    TDI_ST_SCANLINES = 0x4,
    TDI_ST_TOPDOWN = 0x8,
    TDI_ST_FINISHED = 0x10,
    TDI_ST_PACKEDIN = 0x100000,
};
// Caller flag: deliver whole 16-bit components.
inline constexpr uint32_t TDI_CALLER_FULL16 = 0x100000;

// Tile types.
enum {
    TDI_TILE_RGBA = 3,
    TDI_TILE_ZBUF = 4,
    TDI_TILE_ABUF = 8,
    TDI_TILE_OBJ = 64,
    TDI_TILE_16 = 8192
};

// Result codes of this layer (besides the container's).
enum {
    TDI_ERR_GETTILE = -3,
    TDI_ERR_CORRUPT = -28,
    TDI_ERR_MEMORY = -80,
    TDI_IN_TILES = -97,
    TDI_ERR_NOHEADER = -100,
    TDI_ERR_ZEROSIZE = -101,
    TDI_ERR_TILEWHILELINES = -103,
    TDI_ERR_LINEAFTERTILES = -104,
    TDI_ERR_NOCOLOURBAND = -105,
    TDI_ERR_NOZBAND = -106,
    TDI_ERR_LINECOUNT = -107,
    TDI_ERR_FINISHED = -108,
    TDI_ERR_NOLOWBAND = -113,
};

// A tile met while reading scan lines: its rectangle, the file places of the bodies of its
// chunks and, once loaded, its decoded planes.
struct TDITile {
    uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int type = 0;
    int chunks = 0;
    int64_t bodyOffset[7] = {};
    uint32_t bodySize[7] = {};
    std::vector<std::vector<uint8_t>> planes; // empty until loaded
};

// The cache of one request type: tiles in reading order (key: line order, then x1).
using TDITileTree = std::map<std::pair<int32_t, int32_t>, std::unique_ptr<TDITile>>;

struct Image3Record {
    IffContext top, imageGroup, tileGroup;
    IffContext* current = nullptr;
    uint32_t width = 0, height = 0, ratio = 0, format = 0, tiles = 0, compress = 0;
    uint32_t state = 0;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> pixels;
    uint16_t channels = 0;
    std::vector<uint8_t> colourBand, lowBand, zBand;
    uint16_t tileX1 = 0, tileY1 = 0, tileX2 = 0, tileY2 = 0;
    uint32_t callerFlags = 0;
    uint16_t bandLines = 0, linesDone = 0;
    uint16_t tileWidth = 0, tileHeight = 0;
    int32_t lineBytes = 0, zLineBytes = 0;
    size_t colourLine = 0, lowLine = 0, zLine = 0; // offsets into the band buffers
    int32_t rowSkip = 0;
    int32_t currentLine = 0;
    int32_t linesPerBlock = 0;
    TDITileTree tileTrees[32];
    std::vector<uint8_t> highIn, lowIn;
    std::string pathCopy;
    bool hasPath = false;
    bool writer = false;
    size_t cachedBytes = 0, cachedPeak = 0; // decoded tile bytes held by the caches
};

// Opening and closing.
Image3Record* TDIImage3OpenRead(const char* path);
int TDIImage3CloseRead(Image3Record* rec);
Image3Record* TDIImage3OpenWrite(const char* path);
int TDIImage3ReopenWrite(Image3Record* rec);
int TDIImage3CloseWrite(Image3Record* rec);
// A new record on a descriptor it takes over (closed when the record cannot be made).
Image3Record* TDIImage3NewRecord(int fd, const char* path);
// The opens on a descriptor the caller opened (the record takes it over and closes it).
Image3Record* TDIImage3OpenReadFd(int fd, const char* path);
Image3Record* TDIImage3OpenWriteFd(int fd, const char* path);

// Header and attributes.
int TDIImage3WriteHeader(Image3Record* rec, uint32_t width, uint32_t height, uint32_t format,
                         uint32_t tiles);
int TDIImage3ReadHeader(Image3Record* rec);
int TDIImage3Set(Image3Record* rec, int code, const int32_t* values);
int TDIImage3Get(Image3Record* rec, int code, int32_t* values);
int _SelectTiling(uint32_t width, uint32_t height, uint16_t* tileWidth, uint16_t* tileHeight);
int _SetCompress(Image3Record* rec, uint32_t value);
uint32_t _SetRatio(Image3Record* rec, uint32_t num, uint32_t den);
int TDIImage3Channels(uint32_t format);

// Writing.
int TDIImage3WriteScanLine(Image3Record* rec, const void* line, const uint32_t* zLine);
int _PutLine(Image3Record* rec, const uint8_t* colour, const uint32_t* zLine, const uint8_t* low);
int TDIImage3BeginWriteImage(Image3Record* rec);
int TDIImage3EndWriteImage(Image3Record* rec);
int TDIImage3WriteTile(Image3Record* rec, int type, int32_t size, const void* data, int x1, int y1,
                       int x2, int y2);
int _PutTile(Image3Record* rec, int32_t id, int32_t size, const void* data, int x1, int y1, int x2,
             int y2);
int _WriteTile(Image3Record* rec, int32_t id, int32_t size, const void* data);
int _PutImgChk(Image3Record* rec, int32_t id, int32_t size, const void* data);
int TDIImage3WriteImage(Image3Record* rec, const uint8_t* colour, const uint32_t* z);

// Reading.
int _SkipTile(Image3Record* rec);
int TDIImage3GetTileType(Image3Record* rec, int rect[4]);
int _GetTileBody(Image3Record* rec);
int TDIImage3ReadAnyTileBody(Image3Record* rec, int bytesPerPixel, uint8_t* dest, int stride);
int TDIImage3ReadTile(Image3Record* rec, uint8_t* dest, int stride);
int TDIImage3ReadTile16(Image3Record* rec, uint16_t* dest);
int TDIImage3ReadImage(Image3Record* rec, uint8_t* colour, uint32_t* z);
int TDIImage3ReadScanLine(Image3Record* rec, uint8_t* line, uint32_t* zLine);
int TDIImage3ReadScanLine16(Image3Record* rec, uint16_t* line, uint32_t* zLine);

// Tile bodies (tilepack.cpp): the coder and the decoder of the run-length code.
int _PackImg(Image3Record* rec, const uint8_t* data);
int _UnPackImg(Image3Record* rec, const uint8_t* body, uint32_t length);
// The decoder on its own: a body of the chunk id for a tile of the given rectangle into n x 4
// bytes A, B, G, R at out (grown as needed). Same results as _UnPackImg; 0 leaves out alone.
int TDIUnpackBody(int32_t id, uint32_t format, uint32_t compress, uint16_t channels,
                  uint32_t pixelsInTile, const uint8_t* body, uint32_t length,
                  std::vector<uint8_t>* out);

// Block reading (tileread.cpp): fills line currentLine of every request whose first
// destination is given, then moves currentLine one line on.
struct TDILineRequest {
    int type = 0;
    uint8_t* dest[7] = {};
};
int TDIImage3ReadScanLineBloc(Image3Record* rec, int count, TDILineRequest* requests);
int TDIFreeTile(TDITile* tile);

// Channel planes and interleaved pixels.
int TDIImage3InterLineRGBA(int n, int count, uint8_t* dest, const uint8_t* p1, const uint8_t* p2,
                           const uint8_t* p3, const uint8_t* p4);
int TDIImage3InterLineRGBA16(int n, int count, uint16_t* dest, const uint16_t* p1,
                             const uint16_t* p2, const uint16_t* p3, const uint16_t* p4);
int TDIImage3UnInterLineRGBA(int n, int count, const uint8_t* src, uint8_t* p1, uint8_t* p2,
                             uint8_t* p3, uint8_t* p4);
int TDIImage3UnInterLineRGBA16(int n, int count, const uint16_t* src, uint16_t* p1, uint16_t* p2,
                               uint16_t* p3, uint16_t* p4);
int TDIImage3InterBlocRGBA(int n, int width, int height, uint8_t* dest, const uint8_t* p1,
                           const uint8_t* p2, const uint8_t* p3, const uint8_t* p4);
int TDIImage3UnInterBlocRGBA(int n, int width, int height, const uint8_t* src, uint8_t* p1,
                             uint8_t* p2, uint8_t* p3, uint8_t* p4);

// Bytes of the current chunk's body still to come, cut at the end of its group: some writers
// count a last chunk's padding in its size but end the file without it.
uint32_t TDIBodyLeft(const IffContext* ctx);

// Results.
int Image3ErrorCode(int code);
int Image3SendError(int code);
// The text of any negative code of the library.
const char* TDIErrorText(int code);
