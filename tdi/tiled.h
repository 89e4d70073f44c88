// Tiled TDI image files of format 3: the TDI magic and format word, a header with the image
// size and a table of up to 32 components, the tile layout as a two-dimensional n-tree, and
// tile blocks of per-component slices, raw or group-compressed. Written through a scan-line
// writer that gathers lines into tiles and writes each tile as soon as it is complete; read
// by zones of rows, holding the decoded tiles of one tile row at a time. Every number in the
// file is big-endian.
#pragma once

#include "tdi/ntree.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr uint32_t TDI_TILED_MAGIC = 0x87CF032Bu;
inline constexpr int TDI_TILED_FORMAT = 3;
inline constexpr int TDI_TREE_RESOLUTION = 2048;
inline constexpr int TDI_TILED_TREE_OFFSET = 288;

// Layout flags.
enum : uint32_t {
    TDI_LAYOUT_REGULAR = 1,
    TDI_LAYOUT_SORTED = 2,
    TDI_LAYOUT_INVERSE = 16,
};

struct ScanWriter;

// One open tiled file (ImaFile).
struct ImaFile {
    uint32_t magic = TDI_TILED_MAGIC;
    int32_t format = TDI_TILED_FORMAT;
    int32_t version = 2;
    int32_t finished = 0;
    int32_t globalCount = 0;
    int32_t globalOffset = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t codes[32] = {};
    int32_t formats[32] = {};
    int32_t tiles = 0;
    TDINtree tree = nullptr;
    uint32_t interMask = 0xFFFFFFFFu;
    uint32_t unionMask = 0;
    int32_t reserved[5] = {};
    uint32_t tileSizeWord = 0;
    int32_t appData[32] = {};
    char label1[32] = {};
    char label2[32] = {};
    uint32_t flags = 0;
    int32_t appCode = 0;
    int32_t appValue = 0;
    float matrix[16] = {};

    FILE* f = nullptr;
    bool writing = false;
    int sx = 1, sy = 1;
    bool ownTree = false;
    // Wanted components: bit i for slot i, and the position of each slot's buffer.
    uint32_t wanted = 0;
    int wantedPos[32] = {};
    std::vector<int> wantedOrder; // slots in the caller's order
    uint32_t compressionOff = 0;
    // Tile list: the tree node of each tile (-1 for none), and the map back.
    std::vector<int> tileNode;
    std::vector<int> nodeTile;
    int tileUnits = 32; // tile width and height in tree units (grid files)
    int perRow = 0, rows = 0, lastTile = -1;
    std::string path;
    ScanWriter* scan = nullptr;
    long fileSize = 0;
    // Zone reading: decoded tiles of the current tile row (tile index, one buffer per wanted
    // component), and the bytes they hold.
    struct Cached {
        int tile;
        std::vector<std::vector<uint8_t>> comp;
    };
    std::vector<Cached> cache;
    long cachedBytes = 0, cachedPeak = 0;
    long cacheBudget = 0;
    // The bridge's lines-left counter and finished flag live with the record.
    uint32_t bridgeUnion = 0;
};

// Byte and word group codecs. The encoders write at most 2n + 1 elements; the decoders stop at
// the terminator, the end of the input or the end of the output, and answer the number of
// elements produced, or -1 for input that ends before its terminator.
int groupcompress(const uint8_t* first, const uint8_t* end, uint8_t* out, int* size, int stride);
long groupdecompress(uint8_t* out, long outCount, const uint8_t* in, long inBytes, int stride);
int groupcompresslong(const uint32_t* first, const uint32_t* end, uint8_t* out, int* size);
long groupdecompresslong(uint32_t* out, long outCount, const uint8_t* in, long inBytes);

void TDIImaSetTileSize(int size);
int TDIImaGetTileSize();
void TDIImaSetScale(int sx, int sy);
void TDIImaGetWantedScale(int* sx, int* sy);
int TDIImaGetScale(int width, int height, int* sx, int* sy);
int TDIImaGetFileSubVersion(const char* path);
int TDIImaIsFileFinished(const char* path);
int TDIImaGetFormat(const char* path, int* width, int* height);

// The tile-level interface the bridge and the scan-line writer use.
ImaFile* TDIImaOpenRead(const char* path, int* width, int* height, int* tilesWritten);
inline ImaFile* const TDI_IMA_NOT_TILED = reinterpret_cast<ImaFile*>(-1);
ImaFile* TDIImaOpenWrite(int width, int height, const int32_t* codes, const int32_t* formats,
                         TDINtree tree, const char* path);
int TDIImaClose(ImaFile* f);
void TDIImaRazComp(int32_t* codes, int32_t* formats);
void TDIImaAddInitComp(int32_t* codes, int32_t* formats, int code, int format);
int TDIImaComp(int code, const ImaFile* f);
int TDIImaSetWantedComp(const int* codes, int count, ImaFile* f);
int TDIImaIsFinished(const ImaFile* f);
int TDIImaBytesPerPixel(int format);
// Reads columns x0 to x1 of rows y0 to y1 of every wanted component; buffers[i] receives
// component i of the wanted list, row after row. 0, or a negative code with the stack entry.
int TDIImaReadZoneComp(ImaFile* f, int x0, int y0, int x1, int y1,
                       std::vector<std::vector<uint8_t>>* buffers);

// The tile cache's budget in bytes (0, the default: only the tiles of the last zone).
void TDIImaSetCacheSize(long bytes, ImaFile* f);
void TDIImaDelInitComp(int32_t* codes, int32_t* formats, int code);
void TDIImaSetStandardInitComp(int32_t* codes, int32_t* formats);
void TDIImaSetRGBAInitComp(int32_t* codes, int32_t* formats);
const char* TDIImaGetAppliName(int code);
int TDIImaIsRegular(const ImaFile* f);
int TDIImaIsSorted(const ImaFile* f);
int TDIImaIsInverse(const ImaFile* f);

// Scan-line writer: lines arrive from the first row (direction >= 0) or from the last.
ScanWriter* TDIScanImageOpenWrite(int width, int height, const int32_t* codes,
                                  const int32_t* formats, int direction, TDINtree tree,
                                  const char* path);
int TDIScanImageWriteComp(ScanWriter* w, uint32_t mask, const void* const* buffers);
int TDIScanImageClose(ScanWriter* w);
ImaFile* TDIImaGetImaFromScan(ScanWriter* w);
// The rows at which each tile row starts, in arrival order (for tests of the layout).
std::vector<int> TDIScanTileRowStarts(const ScanWriter* w);

// The asynchronous scan-line writer: a forked child process writes the file from lines sent
// through a pipe while the caller goes on. Handles 1 to 3; 0 when all three are busy. Close
// sends the end, waits for the writer and answers its reply (1 for a complete image).
int TDIScanImageOpenWriteAsync(int width, int height, const int32_t* codes, const int32_t* formats,
                               int direction, TDINtree tree, const char* path);
int TDIScanImageWriteCompAsync(int handle, uint32_t mask, const void* const* buffers);
int TDIScanImageCloseAsync(int handle);
