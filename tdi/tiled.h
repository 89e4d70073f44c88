// Tiled TDI image files of format 3: the TDI magic and format word, a header with the image
// size and a table of up to 32 components, the tile layout as a two-dimensional n-tree, and
// tile blocks of per-component slices, raw or group-compressed. Written through a scan-line
// writer that gathers lines into tiles and writes each tile as soon as it is complete; read
// by zones of rows, holding the decoded tiles of one tile row at a time. Every number in the
// file is big-endian.
#pragma once

#include "tdi/ntree.h"
#include "tdi/progress.h"
#include "tdi/tdialloc.h"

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
    TDI_LAYOUT_LINE = 4,
    TDI_LAYOUT_COLUMN = 8,
    TDI_LAYOUT_INVERSE = 16,
};

// The mask bit of the four colour components interleaved in one 4-byte pixel (code 30).
inline constexpr uint32_t TDI_COLOUR_BIT = 0x40000000u;
inline constexpr int TDI_COLOUR_CODE = 30;

inline int TDIHighBit(uint32_t m) {
    return m ? 31 - __builtin_clz(m) : -1;
}

// Buffers the library counts: decoded tiles, and scratch space.
using TDITileBuf = std::vector<uint8_t, TDICountedAllocator<uint8_t, TDI_MEM_TILE>>;
using TDIScratch = std::vector<uint8_t, TDICountedAllocator<uint8_t, TDI_MEM_ARRAY>>;

// One slice header: compressed flag, stored size, file offset (the pointer word of the file
// is not kept).
struct TDISlice {
    int32_t packed = 0, size = 0, offset = 0;
};

struct ScanWriter;
struct TDIPixelState;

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
    // The current tile: its index, its node (a copy in read mode), its slice headers by slot,
    // and in write mode how far it got (1 made current, 2 headers reserved, 3 components
    // written), its block offset, its effective mask and the extern slot being written.
    int current = -1;
    uint32_t curNode[9] = {};
    std::vector<TDISlice> curSlices;
    int curStage = 0;
    long curBlock = 0;
    uint32_t curEffective = 0;
    int externSlot = -1;
    // The interleaved colour buffer's place in the caller's list (wanted bit 30).
    int wantedColourPos = -1;
    // Global buffers: count entries of key, offset, size once loaded or created.
    std::vector<int32_t> globals;
    bool globalsLoaded = false;
    int globalOpen = -1; // the entry whose data the caller is writing
    // Zone and pixel reading: decoded tiles (tile index, the layout of the reader that loaded
    // them, one buffer per component, the last use), ordered from least to most recently used
    // for the zone readers; the bytes they hold; tiles decoded so far.
    enum Layout { COMPONENTS, RGBA, PLANES, PIXELS };
    struct Cached {
        int tile;
        Layout layout;
        std::vector<TDITileBuf> comp;
        uint64_t used = 0;
    };
    std::vector<Cached> cache;
    long cachedBytes = 0, cachedPeak = 0;
    long cacheBudget = 0;
    long decodes = 0;
    TDIPixelState* pixel = nullptr;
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

// The tile cache's budget in bytes (0, the default: only the tiles of the last zone; -1 makes
// the RGBA zone reader drop every tile after each read).
void TDIImaSetCacheSize(long bytes, ImaFile* f);
// Tiles decoded by the zone and pixel readers of an open file so far.
long TDIImaGetDecodeCount(const ImaFile* f);

// ---- components ----
int TDIImaTestComp(const char* path, int code);
uint32_t TDIImaGetInterComp(const ImaFile* f);
uint32_t TDIImaGetUnionComp(const ImaFile* f);
TDINtree TDIImaGetTree(const ImaFile* f);
const int32_t* TDIImaGetCompName(const ImaFile* f);
const int32_t* TDIImaGetCompFormat(const ImaFile* f);
int TDIImaSetCompression(uint32_t mask, ImaFile* f);

// ---- tiles, reading ----
// Makes tile n current: 0; -2 for a number outside the list or a tile not yet written; -1 on
// a read failure or a damaged slice table.
int TDIImaGotoTileN(int n, ImaFile* f);
int TDIImaGetTileCoords(int* x, int* y, int* width, int* height, const ImaFile* f);
int TDIImaGetCoordsTileN(int n, int* x, int* y, int* width, int* height, const ImaFile* f);
int TDIImaIsTileFinished(const ImaFile* f, int n);
// The wanted components of the current tile into the caller's buffers (each at its place in
// the wanted list: tile width x height x bytes per pixel, 4 bytes a pixel for code 30).
int TDIImaReadTileComp(void* const* buffers, ImaFile* f);
// Appends to *list (a dynamic array of 32-bit words, made when null) the tiles that meet the
// pixel rectangle x0..x1, y0..y1, bounds included; count gets the list's size. 0; -1 for a
// rectangle outside the image, or when the list cannot grow (it keeps the tiles added so far).
int TDIImaGetListNoTiles(int32_t** list, int* count, int x0, int y0, int x1, int y1, ImaFile* f);

// ---- tiles, writing ----
// One tile at a time: begin (init and header), its components, any extern components, end.
// A tile already written, a header for a tile that is not current, components before the
// header or an end without a tile are refused with -1.
int TDIImaBeginWriteTile(int n, uint32_t mask, ImaFile* f);
int TDIImaInitTile(int n, uint32_t mask, ImaFile* f);
int TDIImaInitHeader(int n, uint32_t effectiveMask, ImaFile* f);
// buffers: the interleaved colour buffer first when the mask holds bit 30, then one buffer
// per other slot of the mask in slot order, format-4 slots taking none.
int TDIImaWriteTileComp(const void* const* buffers, ImaFile* f);
int TDIImaEndWriteTile(int ignored, ImaFile* f);

// ---- extern components (format 4) and global buffers, through the file's stream ----
int TDIImaBeginWriteExternBuffer(FILE** stream, uint32_t mask, ImaFile* f);
int TDIImaEndWriteExternBuffer(uint32_t mask, ImaFile* f);
int TDIImaBeginReadExternBuffer(FILE** stream, int* size, uint32_t mask, ImaFile* f);
int TDIImaEndReadExternBuffer();
int TDIImaCreateGlobalBuffers(int count, ImaFile* f);
int TDIImaBeginWriteGlobalBuffer(FILE** stream, int key, ImaFile* f);
int TDIImaEndWriteGlobalBuffer(ImaFile* f);
int TDIImaBeginReadGlobalBuffer(FILE** stream, int* size, int key, ImaFile* f);
int TDIImaEndReadGlobalBuffer();
int TDIImaGetGlobalBuffersId(int32_t** list, int* count, ImaFile* f);

// ---- header queries: 0 or null below header version 1 (the matrix: 2) ----
int TDIImaGetAppli(const ImaFile* f, int* code, int* value);
const int32_t* TDIImaGetAppliData(const ImaFile* f);
const char* TDIImaGetLabel1(const ImaFile* f);
const char* TDIImaGetLabel2(const ImaFile* f);
const float* TDIImaGetMatrix(const ImaFile* f);
int TDIImaIsRegularRect(const ImaFile* f);
int TDIImaIsRegularLine(const ImaFile* f);
int TDIImaIsRegularCol(const ImaFile* f);
// The process-wide application pair, stamped into the files created while it is set.
void TDIImaSayAppli(int code, int value);
void TDIImaForgetAppli();

// ---- zone readers ----
// Frees the buffers of a TDIImaReadZoneComp result; 0.
int TDIImaFreeBuff(std::vector<std::vector<uint8_t>>* buffers, ImaFile* f);
// The colour components interleaved: 4 bytes a pixel, codes 1, 2, 3, 4 in bytes 0 to 3;
// buffer holds zone width x height x 4 bytes. 0; -1 when the zone is outside the image, the
// file lacks a colour code, or a tile cannot be read or held.
int TDIImaReadZoneRGBA(ImaFile* f, int x0, int y0, int x1, int y1, uint8_t* buffer);
int TDIImaReadRGBA_GW(ImaFile* f, int x0, int y0, int x1, int y1, uint8_t* buffer,
                      TDIProgress* progress);
// The colour components as four planes of zone width x height bytes: codes 4, 3, 2, 1.
int TDIImaReadZone(ImaFile* f, int x0, int y0, int x1, int y1, uint8_t* p1, uint8_t* p2,
                   uint8_t* p3, uint8_t* p4);

// ---- the pixel reader ----
ImaFile* TDIPixelImageOpenRead(const char* path, const int* codes, int count, int* width,
                               int* height);
// The wanted components of pixel (x, y), in the wanted order, into out (the components' bytes
// per pixel one after another; zeros for a tile not written). 0; -1 outside the image or when
// its tile cannot be read or held.
int TDIPixelImageGetPixel(ImaFile* f, int x, int y, uint8_t* out);
int TDIPixelImageClose(ImaFile* f);
void TDIImaSetMemForPixelIO(long bytes);
void TDIImaSetNbrOfText(int n);
// The pixel reader's counters: pixels read, tiles loaded, tiles given up for others.
int TDIImaGetPixelStat(const ImaFile* f, long* reads, long* loads, long* evictions);
// What a pixel reader was given: its cache budget, its bytes per cached tile, its table's
// column and row bits (-1 when f is not a pixel reader).
long TDIPixelImageBudget(const ImaFile* f, long* bytesPerTile, int* cb, int* rb);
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
