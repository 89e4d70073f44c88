// The tile-level interface of tiled files and what stands on it: component tables, tiles read
// and written one at a time under the write-order rules, extern components and global
// buffers, tiles of a rectangle, header queries, the zone readers and the pixel reader
// agreeing on one image, their cache bounds, refused input and refused memory.
#include "tdi/darr.h"
#include "tdi/ntree.h"
#include "tdi/oldapi.h"
#include "tdi/tdi.h"
#include "tdi/tdialloc.h"
#include "tdi/tdimsg.h"
#include "tdi/tiled.h"

#include "platform/byteorder.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The value depends on nothing but x, y and c, so a pixel has one expected value whichever way it
// is written or read. Sums wrap at 256: Px(99, 69, 3) is 183 + 57 + 161 + 9 = 410, stored as 154.
// Components lie 61 apart at the same pixel, so a reader that swaps two of them gives wrong
// values.
uint8_t Px(int x, int y, int c) {
    return uint8_t(c * 61 + (x / 5) * 3 + (y / 3) * 7 + ((x * y) % 11 == 0 ? 9 : 0));
}

void Rgba(int32_t* codes, int32_t* formats) {
    TDIImaSetRGBAInitComp(codes, formats);
}

// Writes a W x H RGBA image through the scan-line writer, lines from the first row.
void ScanWrite(const std::string& path, int w, int h) {
    int32_t codes[32], formats[32];
    Rgba(codes, formats);
    ScanWriter* sw = TDIScanImageOpenWrite(w, h, codes, formats, 1, nullptr, path.c_str());
    // A failed ASSERT returns from this helper but not from the test that called it. The failure
    // is recorded and the test goes on. This is also why the helper returns void, as these macros
    // require.
    ASSERT_NE(sw, nullptr);
    std::vector<std::vector<uint8_t>> line(4, std::vector<uint8_t>(size_t(w)));
    for (int y = 0; y < h; ++y) {
        for (int c = 0; c < 4; ++c)
            for (int x = 0; x < w; ++x)
                line[size_t(c)][size_t(x)] = Px(x, y, c);
        // One pointer per set bit of the mask 0xF, in slot order. The four line buffers are
        // refilled for each row and passed again.
        const void* b[4] = {line[0].data(), line[1].data(), line[2].data(), line[3].data()};
        ASSERT_EQ(TDIScanImageWriteComp(sw, 0xF, b), 0);
    }
    // Success here is 1, not the 0 that TDIImaClose gives. The same call gives -1 when no line has
    // been written through the writer, as the inverse cases below expect.
    ASSERT_EQ(TDIScanImageClose(sw), 1);
}

// Writes one tile of an open file through the tile-level calls: the colour components
// interleaved (colour set) or one buffer per slot 0 to 3.
int WriteTile(ImaFile* f, int t, bool interleaved) {
    // The extent comes from the file's grid, so tiles at the right and last edges are smaller than
    // 32 x 32. In a 100 x 70 image tile 11 is 4 x 6 pixels, and the buffers are sized to that.
    int x, y, w, h;
    if (TDIImaGetCoordsTileN(t, &x, &y, &w, &h, f) != 0) return -1;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(size_t(w) * h));
    // Both layouts are filled from the same value, so whichever one is passed on describes the
    // same pixels. Sample c of pixel (i, j) is at (j * w + i) * 4 + c in the interleaved buffer
    // and at j * w + i in plane c.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            for (int c = 0; c < 4; ++c)
                rgba[(size_t(j) * w + i) * 4 + c] = planes[size_t(c)][size_t(j) * w + i] =
                    Px(x + i, y + j, c);
    const void* inter[1] = {rgba.data()};
    const void* sep[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
    // The mask decides how many pointers the next call reads: the colour bit goes with one
    // interleaved buffer, 0xF with four planes. Mask and array must therefore be chosen by the
    // same flag. The tile has to be begun before its pixels are passed and ended after them.
    if (TDIImaBeginWriteTile(t, interleaved ? TDI_COLOUR_BIT : 0xFu, f) != 0) return -1;
    if (TDIImaWriteTileComp(interleaved ? inter : sep, f) != 0) return -1;
    return TDIImaEndWriteTile(0, f);
}

void TileWrite(const std::string& path, int w, int h, bool interleaved,
               const std::vector<int>& order = {}) {
    int32_t codes[32], formats[32];
    Rgba(codes, formats);
    ImaFile* f = TDIImaOpenWrite(w, h, codes, formats, nullptr, path.c_str());
    ASSERT_NE(f, nullptr);
    std::vector<int> tiles = order;
    // An empty order means the whole grid in ascending order. A given order may name fewer tiles
    // than the grid has; the rest stay unwritten and the file must still close with 0.
    if (tiles.empty())
        for (int t = 0; t < int(f->tileNode.size()); ++t)
            tiles.push_back(t);
    for (int t : tiles)
        ASSERT_EQ(WriteTile(f, t, interleaved), 0) << t;
    ASSERT_EQ(TDIImaClose(f), 0);
}

// One image is written by three routes and must come out as identical bytes, so the readers below
// need just one of the files. Each reader is then checked against Px in its own line order and
// component order.
TEST(TdiTileLevel, ReadersAgreeOnOneImageWrittenTwoWays) {
    TempDir dir;
    // Switches off image messages until ImageMessages at the end of the test. Neither call names a
    // file, so the two are kept as a pair.
    NoImageMessages();
    // With tiles of 32 pixels this gives 4 x 3 = 12 tiles, the last column 4 pixels wide and the
    // last row 6 high. Neither side is a multiple of 32, so partial tiles are covered too.
    const int W = 100, H = 70;
    const std::string scan = (dir / "scan.tdi").string(), tiles = (dir / "tiles.tdi").string(),
                      rgba = (dir / "rgba.tdi").string();
    ScanWrite(scan, W, H);
    TileWrite(tiles, W, H, false);
    TileWrite(rgba, W, H, true);
    // Tiles in grid order, slices in slot order: the same bytes from every writer.
    EXPECT_EQ(ReadFile(scan), ReadFile(tiles));
    EXPECT_EQ(ReadFile(scan), ReadFile(rgba));

    // The old numbered interface: lines from the last row, planes holding codes 4, 3, 2, 1.
    int w, h, c;
    int n = OpenImageRead_OLD_EMUL(scan.c_str(), &w, &h, &c, TDI_PATH_FILE);
    // The old interface hands out a number instead of a pointer, and numbers of tiled files are
    // expected from 1000 up.
    ASSERT_GE(n, 1000);
    ASSERT_EQ(c, 4);
    std::vector<std::vector<uint8_t>> p(4, std::vector<uint8_t>(size_t(W)));
    for (int k = 0; k < H; ++k) {
        ASSERT_EQ(ReadScanLine_OLD_EMUL(n, p[0].data(), p[1].data(), p[2].data(), p[3].data()), 0);
        // The line read at step k is row H - 1 - k and plane q holds component 3 - q. The first
        // line read is row 69, and its first plane is Px(x, 69, 3).
        for (int x = 0; x < W; ++x)
            for (int q = 0; q < 4; ++q)
                ASSERT_EQ(p[size_t(q)][size_t(x)], Px(x, H - 1 - k, 3 - q));
    }
    CloseImage_OLD_EMUL(n);

    ImaFile* f = TDIImaOpenRead(scan.c_str(), &w, &h, &c);
    ASSERT_NE(f, nullptr);
    // The third result is 12 here, while the old interface gave 4 for the same file, so it cannot
    // serve as the number of planes.
    EXPECT_EQ(c, 12);
    // The zone reader per component, the whole image at once.
    const int wanted[4] = {1, 2, 3, 4};
    // The wanted list sets both the choice and the order of the buffers: entry q asks for code q +
    // 1, so comps[q] must hold component q.
    ASSERT_EQ(TDIImaSetWantedComp(wanted, 4, f), 0);
    std::vector<std::vector<uint8_t>> comps;
    // Zone corners are inclusive, hence W - 1 and H - 1. The reader sizes the vectors itself, and
    // TDIImaFreeBuff gives them back below.
    ASSERT_EQ(TDIImaReadZoneComp(f, 0, 0, W - 1, H - 1, &comps), 0);
    ASSERT_EQ(comps.size(), 4u);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int q = 0; q < 4; ++q)
                ASSERT_EQ(comps[size_t(q)][size_t(y) * W + x], Px(x, y, q));
    EXPECT_EQ(TDIImaFreeBuff(&comps, f), 0);
    // The RGBA zone reader row by row, and the four-plane reader over an inner zone.
    std::vector<uint8_t> row(size_t(W) * 4);
    for (int y = 0; y < H; ++y) {
        ASSERT_EQ(TDIImaReadZoneRGBA(f, 0, y, W - 1, y, row.data()), 0);
        for (int x = 0; x < W; ++x)
            for (int q = 0; q < 4; ++q)
                ASSERT_EQ(row[size_t(x) * 4 + q], Px(x, y, q));
    }
    // Both ends count, so the zone is 74 x 62 pixels. It crosses the tile borders at 32 and 64 in
    // both directions and so takes parts of 9 tiles, which checks the offsets inside the tiles as
    // well as in the output.
    const int zx0 = 17, zy0 = 5, zx1 = 90, zy1 = 66, zw = zx1 - zx0 + 1, zh = zy1 - zy0 + 1;
    std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(size_t(zw) * zh));
    ASSERT_EQ(TDIImaReadZone(f, zx0, zy0, zx1, zy1, planes[0].data(), planes[1].data(),
                             planes[2].data(), planes[3].data()),
              0);
    for (int y = 0; y < zh; ++y)
        for (int x = 0; x < zw; ++x)
            for (int q = 0; q < 4; ++q)
                ASSERT_EQ(planes[size_t(q)][size_t(y) * zw + x], Px(zx0 + x, zy0 + y, 3 - q));
    // Tile by tile, the colour components interleaved.
    const int colour = TDI_COLOUR_CODE;
    // Replaces the list of four codes set above. With the single colour code a tile comes back in
    // one buffer of four samples per pixel, not in four planes.
    ASSERT_EQ(TDIImaSetWantedComp(&colour, 1, f), 0);
    for (int t = 0; t < 12; ++t) {
        // Going to a tile makes it the current one, and the two calls below work on the current
        // tile. The coordinates are asked for first because they give the size of the buffer.
        ASSERT_EQ(TDIImaGotoTileN(t, f), 0);
        int x, y, tw, th;
        ASSERT_EQ(TDIImaGetTileCoords(&x, &y, &tw, &th, f), 0);
        std::vector<uint8_t> buf(size_t(tw) * th * 4);
        void* b[1] = {buf.data()};
        ASSERT_EQ(TDIImaReadTileComp(b, f), 0);
        for (int j = 0; j < th; ++j)
            for (int i = 0; i < tw; ++i)
                for (int q = 0; q < 4; ++q)
                    ASSERT_EQ(buf[(size_t(j) * tw + i) * 4 + q], Px(x + i, y + j, q));
    }
    TDIImaClose(f);

    // The pixel reader at random pixels.
    const int codes[3] = {3, 1, 4};
    // The output follows the order of the codes asked for, and code n is component n - 1. Codes 3,
    // 1, 4 therefore give components 2, 0, 3 in out[0], out[1] and out[2].
    f = TDIPixelImageOpenRead(scan.c_str(), codes, 3, &w, &h);
    ASSERT_NE(f, nullptr);
    // A fixed seed makes mt19937 give the same pixels on every run, so the counts checked below
    // are repeatable.
    std::mt19937 rng(5);
    for (int i = 0; i < 10000; ++i) {
        const int x = int(rng() % W), y = int(rng() % H);
        uint8_t out[3];
        ASSERT_EQ(TDIPixelImageGetPixel(f, x, y, out), 0);
        ASSERT_EQ(out[0], Px(x, y, 2));
        ASSERT_EQ(out[1], Px(x, y, 0));
        ASSERT_EQ(out[2], Px(x, y, 3));
    }
    long reads, loads, evictions;
    ASSERT_EQ(TDIImaGetPixelStat(f, &reads, &loads, &evictions), 0);
    // The corner tile has 24 of the 7000 pixels and can expect about 34 of the 10000 reads, so all
    // 12 tiles are touched and each must be loaded exactly once.
    EXPECT_EQ(reads, 10000);
    EXPECT_EQ(loads, 12); // the cache holds the whole image: one decode per tile
    EXPECT_EQ(evictions, 0);
    EXPECT_EQ(TDIPixelImageClose(f), 0);
    ImageMessages();
}

// Covers which orders of writing leave a file marked as sorted, first for files starting at the
// first row, then for files written from the last line.
TEST(TdiTileLevel, WriteOrderKeepsOrClearsTheSortedFlag) {
    TempDir dir;
    const std::string path = (dir / "o.tdi").string();
    // The flag depends on order, not on completeness. Tiles 0, 1, 2 alone keep the value 2
    // although nine tiles are missing, while all twelve with 5 ahead of 3 give 0.
    struct Case {
        std::vector<int> order;
        int sorted;
    } const cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 2},
        {{0, 1, 2, 5, 3, 4, 6, 7, 8, 9, 10, 11}, 0},
        {{1, 0}, 0},
        {{0, 1, 2}, 2},
    };
    for (const Case& k : cases) {
        TileWrite(path, 128, 96, false, k.order); // 4 x 3 tiles
        ImaFile* f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(TDIImaIsSorted(f), k.sorted);
        EXPECT_EQ(TDIImaIsRegular(f), 1);
        EXPECT_EQ(TDIImaIsRegularRect(f), 1);
        EXPECT_EQ(TDIImaIsRegularLine(f), 0);
        EXPECT_EQ(TDIImaIsRegularCol(f), 0);
        EXPECT_EQ(TDIImaIsFinished(f), 1);
        // A file no longer sorted is read through its tree: its tiles are the tree's leaves.
        int finished = 0;
        // Counts the written tiles whatever the table is made of: grid cells for a sorted file,
        // leaves for the others.
        for (int t = 0; t < int(f->tileNode.size()); ++t)
            finished += TDIImaIsTileFinished(f, t);
        EXPECT_EQ(finished, int(k.order.size()));
        // For 0, 1, 2 the table has 12 entries, of which 3 are finished. For the second case all
        // 12 tiles are written, yet the table must not have 12 entries, so an index there must not
        // be taken for a grid number.
        EXPECT_EQ(f->tileNode.size() == 12, k.sorted != 0);
        TDIImaClose(f);
    }
    // Written from the last line: grid rows from the last, each left to right.
    struct Inverse {
        // Tile 8 starts the last of the three grid rows. Going 8 to 11, 4 to 7, 0 to 3 keeps the
        // flag. In the second order the first row comes before the middle one, which clears it
        // even though each row runs left to right.
        std::vector<int> order;
        int sorted;
    } const inverse[] = {
        {{8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}, 2},
        {{8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7}, 0},
    };
    int32_t codes[32], formats[32];
    Rgba(codes, formats);
    for (const Inverse& k : inverse) {
        ScanWriter* sw = TDIScanImageOpenWrite(128, 96, codes, formats, -1, nullptr, path.c_str());
        // The file belongs to the scan-line writer, opened with direction -1. Tiles are written to
        // it directly, but it is closed through the writer and not with TDIImaClose.
        ImaFile* f = TDIImaGetImaFromScan(sw);
        for (int t : k.order)
            ASSERT_EQ(WriteTile(f, t, false), 0);
        EXPECT_EQ(TDIScanImageClose(sw), -1); // no line went through the writer itself
        f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
        EXPECT_EQ(TDIImaIsSorted(f), k.sorted);
        // The answer for an inverse file is 16, not 1, so callers should test it for being
        // nonzero.
        EXPECT_EQ(TDIImaIsInverse(f), 16);
        TDIImaClose(f);
    }
}

// Checks how component codes turn into bits, how tiles with different component sets are summed
// up, and what the colour buffer holds for components a tile lacks.
TEST(TdiTileLevel, ComponentsOfTilesAndTheColourBuffer) {
    int32_t codes[32], formats[32];
    TDIImaSetStandardInitComp(codes, formats);
    TempDir dir;
    const std::string path = (dir / "c.tdi").string();
    // A 33 x 33 image has 2 x 2 tiles of 32 x 32, 1 x 32, 32 x 1 and 1 x 1 pixels, the smallest
    // grid with all kinds of edge tile.
    ImaFile* f = TDIImaOpenWrite(33, 33, codes, formats, nullptr, path.c_str());
    ASSERT_NE(f, nullptr);
    // An ordinary code gives the bit of its slot, so code 6 in slot 5 gives 1 << 5. The colour
    // code 30 gives bit 30, and a code not in the table gives -1.
    EXPECT_EQ(TDIImaComp(30, f), 0x40000000);
    EXPECT_EQ(TDIImaComp(6, f), 1 << 5);
    EXPECT_EQ(TDIImaComp(9, f), -1);
    // Tile 0 holds only the components coded 1 and 4 (slots 0 and 3).
    std::vector<uint8_t> a(32 * 32, 200), d(32 * 32, 50);
    // The pointers are packed, not indexed by slot: with mask 0x9 the first goes to slot 0 and the
    // second to slot 3.
    const void* b[2] = {a.data(), d.data()};
    ASSERT_EQ(TDIImaBeginWriteTile(0, 0x9, f), 0);
    ASSERT_EQ(TDIImaWriteTileComp(b, f), 0);
    ASSERT_EQ(TDIImaEndWriteTile(0, f), 0);
    // Tile 3 is one pixel: its slice codes to 3 bytes, no smaller than the pixel, so raw.
    uint8_t one = 77;
    const void* b1[1] = {&one};
    ASSERT_EQ(TDIImaBeginWriteTile(3, 0x1, f), 0);
    ASSERT_EQ(TDIImaWriteTileComp(b1, f), 0);
    ASSERT_EQ(TDIImaEndWriteTile(0, f), 0);
    ASSERT_EQ(TDIImaClose(f), 0);

    // The answer goes by the tiles written and not by the component table: code 2 is in the table,
    // but no tile holds it, so the result is 0. Code 4 is in one tile, which is enough. A file
    // that does not exist gives -1.
    EXPECT_EQ(TDIImaTestComp(path.c_str(), 4), 1);
    EXPECT_EQ(TDIImaTestComp(path.c_str(), 2), 0);
    EXPECT_EQ(TDIImaTestComp((dir / "none").c_str(), 4), -1);
    f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
    // Tile 0 has mask 0x9 and tile 3 has 0x1, so the union is 0x9 and the intersection 0x1. Tiles
    // 1 and 2 were never written and must not count, or the intersection would be 0.
    EXPECT_EQ(TDIImaGetUnionComp(f), 0x9u);
    EXPECT_EQ(TDIImaGetInterComp(f), 0x1u);
    EXPECT_EQ(TDIImaGetCompFormat(f)[4], 4);
    const int colour = 30;
    ASSERT_EQ(TDIImaSetWantedComp(&colour, 1, f), 0);
    ASSERT_EQ(TDIImaGotoTileN(0, f), 0);
    // The buffer starts as 0xEE so that the zeros expected for components 1 and 2 prove that the
    // reader wrote them. A buffer of zeros would hide samples left untouched.
    std::vector<uint8_t> rgba(32 * 32 * 4, 0xEE);
    void* rb[1] = {rgba.data()};
    ASSERT_EQ(TDIImaReadTileComp(rb, f), 0);
    for (size_t i = 0; i < 32 * 32; ++i) {
        ASSERT_EQ(rgba[4 * i], 200);
        ASSERT_EQ(rgba[4 * i + 1], 0);
        ASSERT_EQ(rgba[4 * i + 2], 0);
        ASSERT_EQ(rgba[4 * i + 3], 50);
    }
    ASSERT_EQ(TDIImaGotoTileN(3, f), 0);
    // Going to the tile already fills curSlices, before any pixel is read. The slice must be
    // marked as not packed and have a size of 1 byte.
    EXPECT_EQ(f->curSlices[0].packed, 0);
    EXPECT_EQ(f->curSlices[0].size, 1);
    TDIImaClose(f);

    // Colour components of four bytes cannot be interleaved.
    TDIImaSetRGBAInitComp(codes, formats);
    // Changing slot 2 alone is enough to have the colour list refused, since the four components
    // no longer share a size of one byte.
    formats[2] = 3;
    f = TDIImaOpenWrite(8, 8, codes, formats, nullptr, path.c_str());
    EXPECT_EQ(TDIImaSetWantedComp(&colour, 1, f), -1);
    TDIImaClose(f);
}

// Runs three kinds of data through one file: pixel components, a stream of free length per tile,
// and keyed buffers for the whole file. It then reads them back in another order than they were
// written.
TEST(TdiTileLevel, ExternComponentsAndGlobalBuffersRoundTrip) {
    TempDir dir;
    NoImageMessages();
    const std::string path = (dir / "x.tdi").string();
    int32_t codes[32], formats[32];
    TDIImaSetStandardInitComp(codes, formats); // codes 1-6; 5 is extern, 6 four-byte values
    const int W = 70, H = 45;
    ImaFile* f = TDIImaOpenWrite(W, H, codes, formats, nullptr, path.c_str());
    ASSERT_NE(f, nullptr);
    // The table of keys must exist before a buffer can be begun, and its size is fixed here at 3.
    // Two entries are used, so that the test also sees an empty one.
    ASSERT_EQ(TDIImaCreateGlobalBuffers(3, f), 0);
    const std::string note = "grade: warm", table(1000, 'q');
    FILE* s = nullptr;
    ASSERT_EQ(TDIImaBeginWriteGlobalBuffer(&s, 7, f), 0);
    std::fwrite(note.data(), 1, note.size(), s);
    ASSERT_EQ(TDIImaEndWriteGlobalBuffer(f), 0);
    ASSERT_EQ(TDIImaBeginWriteGlobalBuffer(&s, 7, f), -1); // the key is taken
    ASSERT_EQ(TDIImaBeginWriteGlobalBuffer(&s, 9, f), 0);
    std::fwrite(table.data(), 1, table.size(), s);
    ASSERT_EQ(TDIImaEndWriteGlobalBuffer(f), 0);
    for (int t = 0; t < 6; ++t) {
        int x, y, w, h;
        ASSERT_EQ(TDIImaGetCoordsTileN(t, &x, &y, &w, &h, f), 0);
        std::vector<std::vector<uint8_t>> p(4, std::vector<uint8_t>(size_t(w) * h));
        std::vector<float> z(size_t(w) * h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                for (int c = 0; c < 4; ++c)
                    p[size_t(c)][size_t(j) * w + i] = Px(x + i, y + j, c);
                // The values are multiples of one half and small, from -22 to 69, so a float holds
                // them exactly and the comparison after reading can be for equality.
                z[size_t(j) * w + i] = float(x + i) - float(y + j) / 2;
            }
        // Mask 0x3F names six slots but takes five pointers. The extern slot 4 has no pixel
        // buffer, so the float plane of slot 5 is the fifth entry, at index 4.
        const void* b[5] = {p[0].data(), p[1].data(), p[2].data(), p[3].data(), z.data()};
        ASSERT_EQ(TDIImaBeginWriteTile(t, 0x3F, f), 0);
        ASSERT_EQ(TDIImaBeginWriteExternBuffer(&s, 0x30, f), -1); // two slots
        ASSERT_EQ(TDIImaBeginWriteExternBuffer(&s, 0, f), -1);    // none
        ASSERT_EQ(TDIImaBeginWriteExternBuffer(&s, 0x1, f), -1);  // not extern
        ASSERT_EQ(TDIImaWriteTileComp(b, f), 0);
        ASSERT_EQ(TDIImaBeginWriteExternBuffer(&s, 0x10, f), 0);
        // Length and letter both depend on the tile: tile 0 has 1 byte of a, tile 5 has 51 bytes
        // of f. Data read from the wrong tile would differ in both.
        const std::string extern_(size_t(t * 10 + 1), char('a' + t));
        std::fwrite(extern_.data(), 1, extern_.size(), s);
        // The refusal leaves the tile open. Once the extern buffer has been ended, the same call
        // succeeds.
        ASSERT_EQ(TDIImaEndWriteTile(0, f), -1); // the extern data are still open
        ASSERT_EQ(TDIImaEndWriteExternBuffer(0x10, f), 0);
        ASSERT_EQ(TDIImaEndWriteTile(0, f), 0);
    }
    ASSERT_EQ(TDIImaClose(f), 0);

    f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    int32_t* keys = nullptr;
    int count = 0;
    ASSERT_EQ(TDIImaGetGlobalBuffersId(&keys, &count, f), 0);
    // The count is the size of the table, not the number of buffers written: the unused third
    // entry is listed with key 0. The list belongs to the caller, who frees it with TDIDarrFree.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int32_t>(keys, keys + 3), (std::vector<int32_t>{7, 9, 0}));
    TDIDarrFree(keys);
    // Key 9 is read before key 7, the reverse of the order of writing, so a reader that ignored
    // the key and went by position would fail.
    struct Global {
        int key;
        const std::string* data;
    } const globals[] = {{9, &table}, {7, &note}};
    for (const Global& g : globals) {
        int size = 0;
        ASSERT_EQ(TDIImaBeginReadGlobalBuffer(&s, &size, g.key, f), 0);
        ASSERT_EQ(size, int(g.data->size()));
        std::string got(size_t(size), 0);
        ASSERT_EQ(std::fread(got.data(), 1, got.size(), s), got.size());
        EXPECT_EQ(got, *g.data);
        // Ending a read takes no file argument, so the loop ends one read before it begins the
        // next.
        EXPECT_EQ(TDIImaEndReadGlobalBuffer(), 0);
    }
    int size = 0;
    EXPECT_EQ(TDIImaBeginReadGlobalBuffer(&s, &size, 8, f), -1);
    // Runs from the last tile to the first, so the extern data must be found through the current
    // tile and not by reading onward in the file.
    for (int t = 5; t >= 0; --t) {
        ASSERT_EQ(TDIImaGotoTileN(t, f), 0);
        EXPECT_EQ(TDIImaBeginReadExternBuffer(&s, &size, 0x30, f), -1);
        ASSERT_EQ(TDIImaBeginReadExternBuffer(&s, &size, 0x10, f), 0);
        ASSERT_EQ(size, t * 10 + 1);
        std::string got(size_t(size), 0);
        ASSERT_EQ(std::fread(got.data(), 1, got.size(), s), got.size());
        EXPECT_EQ(got, std::string(size_t(size), char('a' + t)));
        EXPECT_EQ(TDIImaEndReadExternBuffer(), 0);
    }
    TDIImaClose(f);

    // The front (what pixinfo and pixcopy call) reads the pixels as before.
    int w, h, c;
    EXPECT_EQ(ZIsImage(path.c_str(), &w, &h, &c, TDI_PATH_FILE), 1);
    int handle = ZOpenImageRead(path.c_str(), &w, &h, &c, TDI_PATH_FILE);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(c, 5);
    std::vector<std::vector<uint8_t>> p(4, std::vector<uint8_t>(size_t(W)));
    std::vector<float> z(static_cast<size_t>(W));
    for (int y = 0; y < H; ++y) {
        // The last argument is typed as 32-bit words, but this file stores floats in that plane.
        // The buffer receives their bit patterns, which the check below reads as floats.
        ASSERT_EQ(ZReadScanLine(handle, p[0].data(), p[1].data(), p[2].data(), p[3].data(),
                                reinterpret_cast<uint32_t*>(z.data())),
                  0);
        // Lines from the last row; planes p1 to p4 hold codes 4 to 1, the Z plane code 6.
        const int row = H - 1 - y;
        for (int x = 0; x < W; ++x) {
            ASSERT_EQ(p[0][size_t(x)], Px(x, row, 3));
            ASSERT_EQ(p[3][size_t(x)], Px(x, row, 0));
            ASSERT_EQ(z[size_t(x)], float(x) - float(row) / 2);
        }
    }
    CloseImage(handle);
    ImageMessages();
}

// The same rectangles are listed three ways: through the regular grid, through the tree, and with
// a list that is not allowed to grow.
TEST(TdiTileLevel, TilesOfARectangle) {
    TempDir dir;
    const std::string path = (dir / "r.tdi").string();
    TileWrite(path, 33, 33, false);
    const std::string bytes = ReadFile(path);
    ImaFile* f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    // The corners are inclusive and tiles meet between pixels 31 and 32. Columns 31 to 32
    // therefore need tiles 0 and 1, and a rectangle of one pixel needs one tile.
    struct Case {
        int x0, y0, x1, y1;
        std::vector<int32_t> tiles;
    } const cases[] = {
        {0, 0, 32, 32, {0, 1, 2, 3}}, {0, 0, 0, 0, {0}},
        {32, 32, 32, 32, {3}},        {5, 5, 5, 5, {0}},
        {31, 0, 32, 5, {0, 1}},       {0, 31, 0, 32, {0, 2}},
    };
    for (const Case& k : cases) {
        int32_t* list = nullptr;
        int count = -1;
        ASSERT_EQ(TDIImaGetListNoTiles(&list, &count, k.x0, k.y0, k.x1, k.y1, f), 0);
        EXPECT_EQ(std::vector<int32_t>(list, list + count), k.tiles) << k.x0 << " " << k.y0;
        TDIDarrFree(list);
    }
    int32_t* list = nullptr;
    int count = 0;
    // Column 33 is one past the last column of a 33-pixel image. The next line has its corners
    // reversed, 5 before 4. Both are refused and not clipped or swapped.
    EXPECT_EQ(TDIImaGetListNoTiles(&list, &count, 0, 0, 33, 0, f), -1);
    EXPECT_EQ(TDIImaGetListNoTiles(&list, &count, 5, 0, 4, 0, f), -1);
    TDIImaClose(f);

    // The same file read through its tree (layout flags cleared) lists the same tiles.
    std::string tree = bytes;
    const size_t nodes = platform::GetBE32(bytes.data() + 304);
    // Offset of the layout flags: 288 + 20 bytes, then 36 for each tree node, then 224 more. The
    // node count is the big-endian word at byte 304. With 5 nodes the flags would be at 308 + 180
    // + 224 = 712. Forged::NoGrid below clears the same word.
    const size_t flags = 288 + 20 + nodes * 36 + 8 + 20 + 4 + 128 + 64;
    platform::PutBE32(reinterpret_cast<uint8_t*>(tree.data()) + flags, 0);
    WriteFile(path, tree);
    f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    for (const Case& k : cases) {
        int32_t* l = nullptr;
        int n = 0;
        ASSERT_EQ(TDIImaGetListNoTiles(&l, &n, k.x0, k.y0, k.x1, k.y1, f), 0);
        // Compared as sets because a walk through the tree need not meet the tiles in grid order.
        EXPECT_EQ(std::set<int32_t>(l, l + n), std::set<int32_t>(k.tiles.begin(), k.tiles.end()));
        TDIDarrFree(l);
    }
    std::vector<uint8_t> rgba(33 * 33 * 4);
    ASSERT_EQ(TDIImaReadZoneRGBA(f, 0, 0, 32, 32, rgba.data()), 0);
    EXPECT_EQ(rgba[(32 * 33 + 32) * 4 + 2], Px(32, 32, 2));
    TDIImaClose(f);

    // A list that cannot grow keeps the tiles added so far and nothing past its end.
    WriteFile(path, bytes);
    TileWrite(path, 200, 200, false); // 7 x 7 tiles
    f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
    NoImageMessages();
    // The page size must be small when the array is created, since that is when its block is
    // sized. It goes back to 20 straight after, as the setting is not tied to one array.
    TDIDarrSetPageSize(1); // a block holds four words: the fifth must grow it
    list = static_cast<int32_t*>(TDIDarrCreate(4, 0));
    TDIDarrSetPageSize(20);
    // With 0 the very next allocation is refused, which is the one that should grow the list for
    // the fifth tile. The value -1 switches refusals off again.
    TDIAllocFailAfter(0);
    EXPECT_EQ(TDIImaGetListNoTiles(&list, &count, 0, 0, 199, 199, f), -1);
    TDIAllocFailAfter(-1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::vector<int32_t>(list, list + 4), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_NE(std::string(TDILastError()).find("Not enough memory"), std::string::npos);
    TDIDarrFree(list);
    TDIImaClose(f);
    ImageMessages();
}

// Decode counts, cached bytes and the allocator's own counters show what the readers keep, which
// the pixel values alone would not reveal.
TEST(TdiTileLevel, CacheBoundsOfTheZoneAndPixelReaders) {
    TempDir dir;
    const std::string path = (dir / "b.tdi").string();
    ScanWrite(path, 100, 70);
    ImaFile* f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
    const int wanted[1] = {2};
    ASSERT_EQ(TDIImaSetWantedComp(wanted, 1, f), 0);
    std::vector<std::vector<uint8_t>> comps;
    // Budget 0: rows 0 to 31 load the first tile row once; row 32 the next, giving up the first.
    for (int y = 0; y < 32; ++y)
        ASSERT_EQ(TDIImaReadZoneComp(f, 0, y, 99, y, &comps), 0);
    EXPECT_EQ(TDIImaGetDecodeCount(f), 4);
    // The cached bytes cover one component over the first tile row: three tiles of 32 x 32 and one
    // of 4 x 32 make 3200.
    EXPECT_EQ(f->cachedBytes, 100 * 32);
    ASSERT_EQ(TDIImaReadZoneComp(f, 0, 32, 99, 32, &comps), 0);
    EXPECT_EQ(TDIImaGetDecodeCount(f), 8);
    EXPECT_EQ(f->cache.size(), 4u);
    EXPECT_EQ(f->cache.front().tile, 4);
    // A new wanted list is not served from tiles decoded for the old one.
    const int four[4] = {4, 3, 2, 1};
    ASSERT_EQ(TDIImaSetWantedComp(four, 4, f), 0);
    ASSERT_EQ(TDIImaReadZoneComp(f, 0, 32, 99, 32, &comps), 0);
    ASSERT_EQ(comps.size(), 4u);
    EXPECT_EQ(comps[3][99], Px(99, 32, 0));
    EXPECT_EQ(TDIImaGetDecodeCount(f), 12);
    ASSERT_EQ(TDIImaSetWantedComp(wanted, 1, f), 0);
    // A zone inside one tile reads that tile only; one outside the image is refused.
    ASSERT_EQ(TDIImaReadZoneComp(f, 40, 40, 50, 50, &comps), 0);
    EXPECT_EQ(TDIImaGetDecodeCount(f), 13);
    EXPECT_EQ(TDIImaReadZoneComp(f, 0, 69, 99, 70, &comps), -1);
    // The RGBA reader with budget -1 keeps nothing.
    const long before = TDIAllocLiveBytes(TDI_MEM_TILE);
    TDIImaSetCacheSize(-1, f);
    std::vector<uint8_t> rgba(100 * 4);
    ASSERT_EQ(TDIImaReadZoneRGBA(f, 0, 3, 99, 3, rgba.data()), 0);
    EXPECT_TRUE(f->cache.empty());
    EXPECT_LE(TDIAllocLiveBytes(TDI_MEM_TILE), before);
    // The progress hook hears the share of tiles done.
    struct Seen : TDIProgress {
        std::vector<int> values;
    } seen;
    // The hook receives the base type. The cast back to Seen is valid because the object passed
    // below is a Seen, and this is how the callback reaches its own list without a global.
    seen.update = [](TDIProgress* p, int v) { static_cast<Seen*>(p)->values.push_back(v); };
    ASSERT_EQ(TDIImaReadRGBA_GW(f, 0, 3, 99, 3, rgba.data(), &seen), 0);
    // Row 3 crosses the four tiles of the first tile row, so each tile adds 25.
    EXPECT_EQ(seen.values, (std::vector<int>{25, 50, 75, 100}));
    TDIImaClose(f);

    // The pixel reader: a 1000 x 1000 image has a table of 32 x 32 tiles; a 20 x 20 one a
    // table of one, its tile padded to 32 x 32.
    struct Size {
        // For 1000 pixels, 31.25 tiles round up to 32 a side, which is 2 to the power 5. For 20
        // pixels one tile is enough, 2 to the power 0.
        int w, h, cb;
    } const sizes[] = {{1000, 1000, 5}, {20, 20, 0}};
    for (const Size& k : sizes) {
        ScanWrite(path, k.w, k.h);
        const int codes[2] = {1, 4};
        int w, h, cb = -1, rb = -1;
        long perTile = 0;
        f = TDIPixelImageOpenRead(path.c_str(), codes, 2, &w, &h);
        ASSERT_NE(f, nullptr);
        TDIPixelImageBudget(f, &perTile, &cb, &rb);
        EXPECT_EQ(cb, k.cb);
        EXPECT_EQ(rb, k.cb);
        // For two components this is 32 + 2048 = 2080 bytes: 16 for each component plus a full 32
        // x 32 tile for each. The 20 x 20 image costs the same, since its tile is padded.
        EXPECT_EQ(perTile, 16 * 2 + 32 * 32 * 2);
        uint8_t out[2];
        ASSERT_EQ(TDIPixelImageGetPixel(f, k.w - 1, k.h - 1, out), 0);
        EXPECT_EQ(out[1], Px(k.w - 1, k.h - 1, 3));
        EXPECT_EQ(TDIPixelImageGetPixel(f, k.w, 0, out), -1);
        EXPECT_EQ(TDIPixelImageGetPixel(f, 0, -1, out), -1);
        TDIPixelImageClose(f);
    }
    // A small memory: never more decoded tiles than it allows, counted by the allocator.
    ScanWrite(path, 256, 256); // 64 tiles
    // Room for five tiles of one component: 5 * 1040 = 5200 bytes. The call names no file and must
    // come before the open below. The last line of the test sets another value so that later tests
    // do not run with this one.
    TDIImaSetMemForPixelIO(5 * (16 + 32 * 32));
    const long base = TDIAllocLiveBytes(TDI_MEM_TILE);
    const int one[1] = {3};
    int w, h;
    f = TDIPixelImageOpenRead(path.c_str(), one, 1, &w, &h);
    ASSERT_NE(f, nullptr);
    long perTile = 0;
    const long budget = TDIPixelImageBudget(f, &perTile, nullptr, nullptr);
    EXPECT_EQ(budget, 5 * perTile);
    std::mt19937 rng(8);
    for (int i = 0; i < 10000; ++i) {
        const int x = int(rng() % 256), y = int(rng() % 256);
        uint8_t out;
        ASSERT_EQ(TDIPixelImageGetPixel(f, x, y, &out), 0);
        ASSERT_EQ(out, Px(x, y, 2));
        // The bound is for decoded pixels alone, 5 * 1024 = 5120 bytes. It is checked after every
        // read, so even a brief sixth tile left in memory would be seen.
        ASSERT_LE(TDIAllocLiveBytes(TDI_MEM_TILE) - base, 5 * 32 * 32);
    }
    long reads, loads, evictions;
    TDIImaGetPixelStat(f, &reads, &loads, &evictions);
    // What was loaded and not evicted is what the cache still holds, so it must end up exactly
    // full with 5 of the 64 tiles.
    EXPECT_EQ(loads - evictions, 5);
    TDIPixelImageClose(f);
    EXPECT_EQ(TDIAllocLiveBytes(TDI_MEM_TILE), base);
    TDIImaSetMemForPixelIO(4200000);
}

// Walks through the states of a tile being written, trying calls too early, twice or with wrong
// arguments. The refused calls must leave the state as it was, because the correct call that
// follows is expected to work.
TEST(TdiTileLevel, RefusedInput) {
    TempDir dir;
    NoImageMessages();
    const std::string path = (dir / "bad.tdi").string();
    int32_t codes[32], formats[32];
    Rgba(codes, formats);
    ImaFile* f = TDIImaOpenWrite(100, 70, codes, formats, nullptr, path.c_str());
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> buf(32 * 32 * 4);
    const void* b[4] = {buf.data(), buf.data(), buf.data(), buf.data()};
    FILE* s;
    EXPECT_EQ(TDIImaEndWriteTile(0, f), -1);   // no tile
    EXPECT_EQ(TDIImaWriteTileComp(b, f), -1);  // no tile
    EXPECT_EQ(TDIImaInitTile(12, 0xF, f), -1); // outside the grid
    EXPECT_EQ(TDIImaInitTile(0, 0x10, f), -1); // no component in slot 4
    // On success this call returns the accepted mask, here 0xF, and not 0. The header must then be
    // reserved with TDIImaInitHeader before pixels are accepted.
    EXPECT_EQ(TDIImaInitTile(0, 0xF, f), 0xF);
    EXPECT_EQ(TDIImaInitHeader(1, 0xF, f), -1); // not the current tile
    EXPECT_EQ(TDIImaWriteTileComp(b, f), -1);   // header not reserved
    EXPECT_EQ(TDIImaInitHeader(0, 0xF, f), 0);
    EXPECT_EQ(TDIImaBeginWriteExternBuffer(&s, 0x1, f), -1);
    EXPECT_EQ(TDIImaWriteTileComp(b, f), 0);
    EXPECT_EQ(TDIImaWriteTileComp(b, f), -1); // once
    EXPECT_EQ(TDIImaEndWriteTile(0, f), 0);
    EXPECT_EQ(TDIImaInitTile(0, 0xF, f), -1);              // written already
    EXPECT_EQ(TDIImaBeginWriteGlobalBuffer(&s, 3, f), -1); // no table
    EXPECT_EQ(TDIImaGotoTileN(0, f), -1);                  // a file being written
    ASSERT_EQ(TDIImaClose(f), 0);

    f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    void* rb[1] = {buf.data()};
    int size;
    EXPECT_EQ(TDIImaReadTileComp(rb, f), -1); // no current tile
    // On a file open for reading, a tile number outside the grid or a tile not written gives -2.
    // The -1 above was for a file of the wrong kind, so the two cases can be told apart.
    EXPECT_EQ(TDIImaGotoTileN(-1, f), -2);
    EXPECT_EQ(TDIImaGotoTileN(12, f), -2);
    EXPECT_EQ(TDIImaGotoTileN(1, f), -2); // not written
    EXPECT_EQ(TDIImaBeginReadExternBuffer(&s, &size, 0x1, f), -1);
    EXPECT_EQ(TDIImaBeginReadGlobalBuffer(&s, &size, 1, f), -1);
    EXPECT_EQ(TDIImaReadZoneRGBA(f, -1, 0, 5, 5, buf.data()), -1);
    EXPECT_EQ(TDIImaReadZone(f, 0, 0, 100, 5, buf.data(), buf.data(), buf.data(), buf.data()), -1);
    const int nine = 9;
    EXPECT_EQ(TDIImaSetWantedComp(&nine, 1, f), -1);
    EXPECT_EQ(TDIImaGetAppliName(0), nullptr);
    EXPECT_EQ(TDIImaGetAppliName(7), nullptr);
    TDIImaClose(f);
    // Asking for a code the file lacks makes the open fail, so there is nothing to close. The size
    // pointers may be null.
    EXPECT_EQ(TDIPixelImageOpenRead(path.c_str(), &nine, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(TDIPixelImageOpenRead((dir / "none").c_str(), &nine, 1, nullptr, nullptr), nullptr);
    ImageMessages();
}

TEST(TdiTileLevel, HeaderQueriesAndTheApplicationPair) {
    TempDir dir;
    const std::string path = (dir / "h.tdi").string();
    int32_t codes[32], formats[32];
    Rgba(codes, formats);
    // The pair is set without naming a file and is picked up by the open that follows. It is
    // forgotten right after, so that files written later do not carry it.
    TDIImaSayAppli(4, 12);
    ImaFile* f = TDIImaOpenWrite(8, 8, codes, formats, nullptr, path.c_str());
    TDIImaForgetAppli();
    ASSERT_EQ(TDIImaClose(f), 0);
    f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
    int code = -1, value = -1;
    EXPECT_EQ(TDIImaGetAppli(f, &code, &value), 0);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(value, 12);
    EXPECT_STREQ(TDIImaGetAppliName(code), "POSTPROD");
    ASSERT_NE(TDIImaGetAppliData(f), nullptr);
    EXPECT_EQ(TDIImaGetAppliData(f)[31], 0);
    ASSERT_NE(TDIImaGetLabel1(f), nullptr);
    ASSERT_NE(TDIImaGetMatrix(f), nullptr);
    // This holds although no tile was written: the file was closed properly, and that is what
    // counts here.
    EXPECT_EQ(TDIImaIsFinished(f), 1);
    TDIImaClose(f);

    // A file of header version 0: only the two masks after the tree, nothing to query.
    std::string bytes = ReadFile(path);
    const size_t nodes = platform::GetBE32(bytes.data() + 304);
    // Cuts the file straight after the two masks, 8 bytes past the last tree node, so the tail
    // with the flags, the labels and the matrix is gone. The version word at byte 8 is patched as
    // well, to go with the shorter layout.
    bytes.resize(288 + 20 + nodes * 36 + 8);
    platform::PutBE32(reinterpret_cast<uint8_t*>(bytes.data()) + 8, 1);
    WriteFile(path, bytes);
    f = TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    // The query still succeeds but must store zeros. Both variables hold 4 and 12 from the first
    // file, so the zeros prove that they were written.
    EXPECT_EQ(TDIImaGetAppli(f, &code, &value), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(TDIImaGetAppliData(f), nullptr);
    EXPECT_EQ(TDIImaGetLabel1(f), nullptr);
    EXPECT_EQ(TDIImaGetLabel2(f), nullptr);
    EXPECT_EQ(TDIImaGetMatrix(f), nullptr);
    EXPECT_EQ(TDIImaIsRegular(f), 0);
    EXPECT_EQ(TDIImaIsRegularRect(f), 0);
    EXPECT_EQ(TDIImaIsSorted(f), 0);
    TDIImaClose(f);
}

// Every new call whose memory is refused answers -1 with message 19, and leaves nothing held.
TEST(TdiTileLevel, RefusedMemory) {
    TempDir dir;
    NoImageMessages();
    const std::string path = (dir / "m.tdi").string();
    ScanWrite(path, 100, 70);
    const long base = TDIAllocLiveBytes(TDI_MEM_TILE);
    using Call = int (*)(ImaFile*);
    struct Case {
        const char* name;
        Call call;
    } const cases[] = {
        {"zone RGBA",
         [](ImaFile* f) {
             std::vector<uint8_t> b(100 * 70 * 4);
             return TDIImaReadZoneRGBA(f, 0, 0, 99, 69, b.data());
         }},
        {"four planes",
         [](ImaFile* f) {
             std::vector<uint8_t> b(100 * 70 * 4);
             uint8_t* p = b.data();
             // One block is split into four planes of 100 * 70 = 7000 bytes each.
             return TDIImaReadZone(f, 0, 0, 99, 69, p, p + 7000, p + 14000, p + 21000);
         }},
        {"tile",
         [](ImaFile* f) {
             const int colour = 30;
             std::vector<uint8_t> b(32 * 32 * 4);
             void* bb[1] = {b.data()};
             // A refused allocation must be reported as -1, so -2 marks a failure in the
             // preparation and makes the check in the loop fail.
             if (TDIImaSetWantedComp(&colour, 1, f) != 0) return -2;
             const int r = TDIImaGotoTileN(5, f);
             return r != 0 ? r : TDIImaReadTileComp(bb, f);
         }},
        {"pixel",
         [](ImaFile* f) {
             uint8_t out[4];
             // Steps of 9 and 13 give 64 pixels, up to column 91 and row 63. They touch 6 of the
             // 12 tiles, so several loads can be refused in one call.
             for (int y = 0; y < 70; y += 9)
                 for (int x = 0; x < 100; x += 13)
                     if (TDIPixelImageGetPixel(f, x, y, out) != 0) return -1;
             return 0;
         }},
    };
    for (const Case& k : cases) {
        bool done = false;
        // Each round lets n allocations through and refuses the next, so the refusal moves one
        // allocation further every time. When n exceeds what the call needs, it succeeds and the
        // loop ends. Without success in 200 rounds the test fails.
        for (int n = 0; n < 200 && !done; ++n) {
            const int codes[4] = {1, 2, 3, 4};
            // The file is opened before refusals start, so that they hit the tested call and not
            // the open.
            ImaFile* f = std::string(k.name) == "pixel"
                             ? TDIPixelImageOpenRead(path.c_str(), codes, 4, nullptr, nullptr)
                             : TDIImaOpenRead(path.c_str(), nullptr, nullptr, nullptr);
            ASSERT_NE(f, nullptr);
            // Clears the last message, so that one left from an earlier round cannot pass for a
            // message of this call.
            TDINoteFailure("");
            TDIAllocFailAfter(n);
            const int r = k.call(f);
            TDIAllocFailAfter(-1);
            if (r == 0) {
                done = true;
            } else {
                EXPECT_EQ(r, -1) << k.name << " " << n;
                EXPECT_NE(std::string(TDILastError()).find("Not enough memory"), std::string::npos)
                    << k.name << " " << n << ": " << TDILastError();
            }
            // Refusals are off again by now. After the close the tile memory must be back at its
            // starting level, both when the call failed halfway and when it succeeded.
            TDIImaClose(f);
            ASSERT_EQ(TDIAllocLiveBytes(TDI_MEM_TILE), base) << k.name;
        }
        EXPECT_TRUE(done) << k.name;
    }
    ImageMessages();
}

// Apart from requests to open, the results are not checked: damaged data may decode to anything.
// The test passes if each reader returns without crashing.
TEST(TdiTileLevel, DamagedFilesFailCleanlyUnderEveryReader) {
    TempDir dir;
    NoImageMessages();
    const std::string good = (dir / "g.tdi").string(), bad = (dir / "d.tdi").string();
    ScanWrite(good, 70, 45);
    const std::string whole = ReadFile(good);
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = whole;
        // Odd rounds cut the file to a random length, possibly 0. Even rounds flip three random
        // bits from byte 8 on, leaving the first 8 bytes intact so that damage further in is
        // reached.
        if (round % 2)
            damaged.resize(rng() % whole.size());
        else
            for (int k = 0; k < 3; ++k)
                damaged[8 + rng() % (damaged.size() - 8)] ^= char(1 << (rng() % 8));
        WriteFile(bad, damaged);
        int w, h, c;
        ImaFile* f = TDIImaOpenRead(bad.c_str(), &w, &h, &c);
        // The open has two answers that are not a usable file, null and TDI_IMA_NOT_TILED. Neither
        // may be read through or closed.
        if (f && f != TDI_IMA_NOT_TILED) {
            const int colour = 30;
            if (TDIImaSetWantedComp(&colour, 1, f) == 0)
                for (int t = 0; t < int(f->tileNode.size()); ++t)
                    if (TDIImaGotoTileN(t, f) == 0) {
                        int x, y, tw, th;
                        TDIImaGetTileCoords(&x, &y, &tw, &th, f);
                        std::vector<uint8_t> b(size_t(tw) * th * 4);
                        void* bb[1] = {b.data()};
                        TDIImaReadTileComp(bb, f);
                    }
            std::vector<uint8_t> rgba(size_t(w) * h * 4);
            TDIImaReadZoneRGBA(f, 0, 0, w - 1, h - 1, rgba.data());
            // Reads a single row, whose four planes take 4 * w bytes and so fit in the buffer of
            // the whole image.
            TDIImaReadZone(f, 0, 0, w - 1, 0, rgba.data(), rgba.data() + w, rgba.data() + 2 * w,
                           rgba.data() + 3 * w);
            int32_t* list = nullptr;
            int count;
            TDIImaGetListNoTiles(&list, &count, 0, 0, w - 1, h - 1, f);
            TDIDarrFree(list);
            TDIImaClose(f);
        }
        const int codes[4] = {1, 2, 3, 4};
        if (ImaFile* p = TDIPixelImageOpenRead(bad.c_str(), codes, 4, &w, &h)) {
            uint8_t out[4];
            for (int i = 0; i < 200; ++i)
                TDIPixelImageGetPixel(p, int(rng() % unsigned(w)), int(rng() % unsigned(h)), out);
            TDIPixelImageClose(p);
        }
    }
    ImageMessages();
}

} // namespace

namespace {

// Words of a tiled file, patched in place: the header words, the tile-size word of the tail
// and the words of the tree node of the written tile at (0, 0).
struct Forged {
    std::string bytes;
    // Counted from the bytes as they are now, so the offsets derived from it fit the file held at
    // that moment. Nodes are 36 bytes each and start at 288 + 20.
    size_t Nodes() const { return platform::GetBE32(bytes.data() + 304); }
    size_t TileSizeWord() const { return 288 + 20 + Nodes() * 36 + 28; }
    // Read through its tree rather than its grid.
    void NoGrid() { Put(TileSizeWord() + 196, 0); }
    // Returns the byte offset of the first node whose word at 16 is nonzero and whose words at 20
    // and 24 are 0, or 0 if there is none. The cases below patch the words at 8 and 12 of that
    // node, the width and height of the tile.
    size_t FirstTile() const {
        for (size_t i = 0; i < Nodes(); ++i) {
            const size_t at = 288 + 20 + i * 36;
            if (platform::GetBE32(bytes.data() + at + 16) != 0 &&
                platform::GetBE32(bytes.data() + at + 20) == 0 &&
                platform::GetBE32(bytes.data() + at + 24) == 0)
                return at;
        }
        return 0;
    }
    // Overwrites four bytes in big-endian order, so the file keeps its length and no other offset
    // moves.
    void Put(size_t at, uint32_t v) {
        platform::PutBE32(reinterpret_cast<uint8_t*>(bytes.data()) + at, v);
    }
};

} // namespace

// A small file whose header claims tiles or grids far larger than its bytes is refused at
// open with the reader's message, before anything is sized from the claim; a tile size larger
// than a small image only pads the tiles to the image.
TEST(TdiTileLevel, HeadersClaimingHugeTilesAreRefusedBeforeAllocating) {
    TempDir dir;
    NoImageMessages();
    const std::string good = (dir / "g.tdi").string(), bad = (dir / "huge.tdi").string();
    ScanWrite(good, 40, 36);
    const std::string whole = ReadFile(good);
    ASSERT_LT(whole.size(), 12000u);
    struct Case {
        const char* name;
        void (*forge)(Forged&);
        const char* message; // null: the file is read
    } const cases[] = {
        {"tile size of 65535 units", [](Forged& f) { f.Put(f.TileSizeWord(), 0xFFFFFFFFu); },
         "tile size beyond the tile tree"},
        {"image of 16M pixels, tiles of 4 units",
         [](Forged& f) {
             // The words at 20 and 24 are the image size, here 16777215 each way. With tiles of 4
             // that makes 4194304 tiles a side, far more than the tree has nodes for. The tile
             // size word packs two 16-bit halves.
             f.Put(20, 0xFFFFFF), f.Put(24, 0xFFFFFF);
             f.Put(f.TileSizeWord(), 0x00040004);
             f.NoGrid();
         },
         "tile grid beyond the tile tree"},
        {"grid of 16M pixels, tiles of 1 unit",
         [](Forged& f) {
             f.Put(20, 0xFFFFFF), f.Put(24, 0xFFFFFF);
             f.Put(f.TileSizeWord(), 0x00010001);
         },
         "damaged tiled image header"},
        {"written tile of 32767 x 32767 pixels",
         [](Forged& f) {
             // The image grows together with the tile, so the tile still fits inside it. One
             // component of such a tile would need about 1.07 thousand million bytes.
             f.Put(20, 0x7FFF), f.Put(24, 0x7FFF);
             f.Put(f.FirstTile() + 8, 0x7FFF), f.Put(f.FirstTile() + 12, 0x7FFF);
         },
         "damaged tiled image header"},
        {"written tile wider than its cell", [](Forged& f) { f.Put(f.FirstTile() + 8, 40); },
         "tile larger than the tile grid"},
        {"tile size of 2048 units in a 2048-pixel image",
         [](Forged& f) {
             // One tile now covers the image exactly and the grid is sound. What remains wrong is
             // that 2048 x 2048 is over 4 million pixels in a file of less than 12000 bytes.
             f.Put(20, 2048), f.Put(24, 2048);
             f.Put(f.TileSizeWord(), 0x08000800);
             f.NoGrid();
         },
         "tile larger than the file"},
    };
    for (const Case& k : cases) {
        // A new copy for each case, so that patches do not add up.
        Forged forged{whole};
        k.forge(forged);
        WriteFile(bad, forged.bytes);
        TDINoteFailure("");
        // Resets the high-water marks, so that the limit of 1 MiB below measures this open alone
        // and not the writing of the file before it.
        TDIAllocResetPeak(TDI_MEM_TILE);
        TDIAllocResetPeak(TDI_MEM_ARRAY);
        const int codes[2] = {1, 4};
        ImaFile* f = TDIPixelImageOpenRead(bad.c_str(), codes, 2, nullptr, nullptr);
        EXPECT_EQ(f, nullptr) << k.name;
        EXPECT_EQ(std::string(TDILastError()), bad + ": " + k.message) << k.name;
        if (f) TDIPixelImageClose(f); // no pixel is read: the claim may not fit in memory
        EXPECT_LT(TDIAllocPeakBytes(TDI_MEM_TILE) + TDIAllocPeakBytes(TDI_MEM_ARRAY), 1L << 20)
            << k.name;
    }

    // Tiles of 128 units over a 40 x 36 image are one tile, padded to 64 x 64, not 128 x 128.
    TDIImaSetTileSize(128);
    ScanWrite(good, 40, 36);
    // The tile size is not tied to a file, so it goes back to 32 for the files written later.
    TDIImaSetTileSize(32);
    const int codes[2] = {1, 4};
    ImaFile* f = TDIPixelImageOpenRead(good.c_str(), codes, 2, nullptr, nullptr);
    ASSERT_NE(f, nullptr) << TDILastError();
    long perTile = 0;
    TDIPixelImageBudget(f, &perTile, nullptr, nullptr);
    // The longer side, 40, is rounded up to the next power of two, 64. Two components then take 32
    // + 8192 = 8224 bytes.
    EXPECT_EQ(perTile, 16 * 2 + 64 * 64 * 2);
    // The four corners of the 40 x 36 image. The last one borders on the padding in both
    // directions, so a wrong line length in the padded tile would show.
    for (const auto& [x, y] : {std::pair{0, 0}, {39, 0}, {0, 35}, {39, 35}}) {
        uint8_t out[2];
        ASSERT_EQ(TDIPixelImageGetPixel(f, x, y, out), 0);
        EXPECT_EQ(out[0], Px(x, y, 0));
        EXPECT_EQ(out[1], Px(x, y, 3));
    }
    TDIPixelImageClose(f);
    ImageMessages();
}
