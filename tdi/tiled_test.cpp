// Tiled files of format 3 and what they stand on: dynamic arrays, n-trees, the group codecs,
// scales and the tile tree, the scan-line writer's tile rows, round trips through the old
// interface and the front, the header bytes, unfinished files, the tile cache, damaged files.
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
#include <string>
#include <vector>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

TEST(TdiDarr, GrowthShrinkingAndRanges) {
    // The elements are 8 bytes and the header 12, so 28 elements and the header need 28 x 8 + 12 =
    // 236 bytes. The 29th brings only 244 yet the block doubles to 512, so the limit can't be
    // worked out from these two sizes alone.
    void* a = TDIDarrCreate(8, 12);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TDIDarrBlockBytes(a), 256);
    ASSERT_NE(TDIDarrInsElem(&a, 0, 28), nullptr);
    EXPECT_EQ(TDIDarrBlockBytes(a), 256);
    ASSERT_NE(TDIDarrInsElem(&a, -1, 1), nullptr);
    EXPECT_EQ(TDIDarrBlockBytes(a), 512);
    EXPECT_EQ(TDIDarrGetSize(a), 29);
    int hb = 0;
    EXPECT_EQ(TDIDarrGetType(a, &hb), 8u);
    EXPECT_EQ(hb, 12);
    TDIDarrFree(a);

    void* b = TDIDarrCreate(4, 0);
    EXPECT_EQ(TDIDarrGetHeader(b), nullptr);
    // Insertion takes the address of the array pointer because growth may move the block; element
    // pointers such as e are fetched again after a call that can change the array.
    int32_t* e = static_cast<int32_t*>(TDIDarrInsElem(&b, 99, 5)); // beyond the count: appends
    for (int i = 0; i < 5; ++i)
        e[i] = 'A' + i;
    // Exchanges two neighbouring parts of unequal length within elements 0 to 4, the second
    // starting at 3: ABC and DE become DE and ABC.
    EXPECT_EQ(TDIDarrSwap(b, 0, 4, 3), b);
    e = static_cast<int32_t*>(b);
    EXPECT_EQ(std::string({char(e[0]), char(e[1]), char(e[2]), char(e[3]), char(e[4])}), "DEABC");
    // Position -1 counts from the end: of D E A B C the last three go, and D E stay.
    EXPECT_EQ(TDIDarrDelElem(&b, -1, 3), 0);
    e = static_cast<int32_t*>(b);
    ASSERT_EQ(TDIDarrGetSize(b), 2);
    EXPECT_EQ(e[0], 'D');
    EXPECT_EQ(e[1], 'E');
    EXPECT_EQ(TDIDarrTrunc(&b), 0);
    ASSERT_NE(TDIDarrInsElem(&b, 0, 1), nullptr);
    EXPECT_EQ(TDIDarrBlockBytes(b) % 128, 0); // back to granules
    // A header size is rounded up to a multiple of 4: 5 becomes 8 here, while the 12 above came
    // back unchanged.
    void* c = TDIDarrCreate(4, 5);
    int hb5 = 0;
    TDIDarrGetType(c, &hb5);
    EXPECT_EQ(hb5, 8);
    TDIDarrFree(c);
    TDIDarrFree(b);

    // Arrays of pointers own a block per element; reversing swaps their contents.
    void* p = TDIDarrCreate(TDI_DARR_POINTERS | 16, 0);
    // The three inserted elements already point to their 16-byte blocks, which is why the loop can
    // fill them without allocating.
    ASSERT_NE(TDIDarrInsElem(&p, 0, 3), nullptr);
    for (int i = 0; i < 3; ++i)
        std::memset(static_cast<void**>(p)[i], 'x' + i, 16);
    TDIDarrReverseElem(p, 0, 3);
    EXPECT_EQ(static_cast<char*>(static_cast<void**>(p)[0])[0], 'z');
    // Copies two elements starting at index 1. After the reversal the order is z, y, x, so the
    // clone holds y and x; looking at byte 15 shows that the last byte of the block came along
    // too.
    void* q = TDIDarrClone(p, 1, 2);
    ASSERT_EQ(TDIDarrGetSize(q), 2);
    EXPECT_EQ(static_cast<char*>(static_cast<void**>(q)[1])[15], 'x');
    TDIDarrFree(q);
    TDIDarrFree(p);

    char overlap[] = "abcdefgh";
    // The source comes first and the destination second, the reverse of memcpy. The five bytes
    // abcde land two places further on inside the same string; a plain forward byte copy would
    // read bytes it had just written and give abababah.
    TDIMemCopy(overlap, overlap + 2, 5);
    EXPECT_STREQ(overlap, "ababcdeh");
}

// A subdivision callback answers a mask of the axes to split: bit 0 for x, bit 1 for y. This one
// asks for both on each call, so the depth has to be limited by the caller.
int SplitBoth(uint32_t, int, void*, void**, uint32_t*) {
    return 3;
}
// Answers -1, which splits nothing: a subdivision with it leaves the node count as it was.
int Never(uint32_t, int, void*, void**, uint32_t*) {
    return -1;
}

TEST(TdiNtree, SubdivisionChildrenAndLeaves) {
    EXPECT_EQ(TDINtreeGetResolution(2), 2048);
    float corners[4];
    // The result is a mask with one bit per border, 15 being all four borders of a two-dimensional
    // grid.
    EXPECT_EQ(TDINtreeGetCorners(2, 0, corners), 15); // the root touches every border
    EXPECT_EQ(corners[1], 1.0f);
    TDINtree t = TDINtreeCreate(2, 3);
    // SplitBoth does not decline a split, so it is the last argument, 1, that ends the subdivision
    // after one level: the root and its four children make 5 nodes.
    ASSERT_EQ(TDINtreeSubdiv(&t, 0, nullptr, SplitBoth, nullptr, 1), 5);
    EXPECT_EQ(TDINtreeResetElem(t), 4);
    int kids[4];
    // The answer is the split mask, not the number of children: 3 stands for both axes and four
    // children. The tree split along y alone, below, answers 2 and happens to have two.
    ASSERT_EQ(TDINtreeGetChilds(t, 0, kids), 3);
    // Child order: low x low y, high x low y, low x high y, high x high y.
    const int coords[4][2] = {{0, 0}, {1024, 0}, {0, 1024}, {1024, 1024}};
    for (int k = 0; k < 4; ++k) {
        ASSERT_GE(kids[k], 0);
        int ranges[6];
        // Each axis takes three entries, x from 0 and y from 3. Entry 2 is an extent and not an
        // upper bound: it is 1024 for the child that starts at x = 1024 as well.
        EXPECT_EQ(TDINtreeGetCoords(2, TDINtreeGetNode(t, kids[k]), ranges), 0);
        EXPECT_EQ(ranges[0], coords[k][0]);
        EXPECT_EQ(ranges[3], coords[k][1]);
        EXPECT_EQ(ranges[2], 1024);
    }
    EXPECT_EQ(TDINtreeSubdiv(&t, 0, nullptr, Never, nullptr, 0), 5);
    uint32_t code;
    int leaves = 0;
    // The tree keeps the place of the walk between calls, and -1 ends it. The split root is passed
    // over, so 5 nodes give 4 leaves.
    while (TDINtreeGetCurElem(t, &code) != -1)
        ++leaves;
    EXPECT_EQ(leaves, 4);
    // Crunching drops the split node and keeps the leaves, so the count falls from 5 to 4. Node
    // indices taken before it, such as those in kids, must not be used afterwards.
    ASSERT_EQ(TDINtreeCrunch(&t), 0);
    EXPECT_EQ(TDINtreeCount(t), 4);
    TDINtreeFree(t);

    // Split only along y: two children, low y first.
    TDINtree y = TDINtreeCreate(2, 1);
    TDINtreeSubdiv(
        &y, 0, nullptr, [](uint32_t, int, void*, void**, uint32_t*) { return 2; }, nullptr, 1);
    ASSERT_EQ(TDINtreeGetChilds(y, 0, kids), 2);
    EXPECT_LT(kids[0], kids[1]);
    TDINtreeFree(y);
}

TEST(TdiDarr, EditBracket) {
    void* a = TDIDarrCreate(4, 8);
    int32_t* e = static_cast<int32_t*>(TDIDarrInsElem(&a, 0, 3));
    e[0] = 1, e[1] = 2, e[2] = 3;
    // Cancelled: the array comes back as it was, header included.
    static_cast<int32_t*>(TDIDarrGetHeader(a))[0] = 42;
    ASSERT_EQ(TDIDarrBeginEdit(a), 0);
    EXPECT_EQ(TDIDarrBeginEdit(a), -1); // one edit at a time
    *static_cast<int32_t*>(TDIDarrGetElem(a, 1)) = 20;
    // Forty more elements make the cancel below undo a change of size as well as of values; cancel
    // takes the address of the array so that it can put another block in its place.
    ASSERT_NE(TDIDarrInsElem(&a, -1, 40), nullptr);
    static_cast<int32_t*>(TDIDarrGetHeader(a))[0] = 0;
    ASSERT_EQ(TDIDarrCancelEdit(&a), 0);
    ASSERT_EQ(TDIDarrGetSize(a), 3);
    EXPECT_EQ(static_cast<int32_t*>(a)[1], 2);
    EXPECT_EQ(static_cast<int32_t*>(TDIDarrGetHeader(a))[0], 42);
    // Ended: the changes stay.
    ASSERT_EQ(TDIDarrBeginEdit(a), 0);
    *static_cast<int32_t*>(TDIDarrGetElem(a, 2)) = 30;
    ASSERT_EQ(TDIDarrEndEdit(&a), 0);
    EXPECT_EQ(static_cast<int32_t*>(a)[2], 30);
    // Without a begin, or outside the array: refused with an entry on the error stack.
    TDIErrReset();
    // The edit was closed just above, so neither end nor cancel has anything to work on.
    EXPECT_EQ(TDIDarrEndEdit(&a), -1);
    EXPECT_EQ(TDIDarrCancelEdit(&a), -1);
    // Valid indices are 0 to 2 here. Unlike in insertion and deletion, -1 does not stand for the
    // end.
    EXPECT_EQ(TDIDarrGetElem(a, 3), nullptr);
    EXPECT_EQ(TDIDarrGetElem(a, -1), nullptr);
    int kind = 0, line = 0;
    const char *file = nullptr, *message = nullptr;
    ASSERT_GE(TDIErrGet(&kind, &file, &line, &message), 0);
    EXPECT_STREQ(file, "src/darr");
    TDIErrReset();
    // An array freed in the middle of an edit takes its copy with it.
    const long live = TDIAllocLiveBlocks(TDI_MEM_ARRAY);
    ASSERT_EQ(TDIDarrBeginEdit(a), 0);
    TDIDarrFree(a);
    // The begin added one block for the copy. Freeing must release both that and the array,
    // leaving one less than before the edit; a copy left behind would bring the count back to
    // live.
    EXPECT_EQ(TDIAllocLiveBlocks(TDI_MEM_ARRAY), live - 1);
}

TEST(TdiNtree, NeighboursAndTheCodePrint) {
    // Root split in four; its child 1 (high x, low y) split in four again.
    TDINtree t = TDINtreeCreate(2, 1);
    TDINtreeSubdiv(
        &t, 0, nullptr,
        [](uint32_t code, int child, void*, void**, uint32_t*) {
            // The level is what stops this recursion, as the subdivision is called with 0 as its
            // last argument: level 0 splits, level 1 splits only for child 1, level 2 answers 0.
            // That makes 1 + 4 + 4 nodes.
            if (TDINtreeGetLevel(2, code, 0) == 0) return 3;
            return TDINtreeGetLevel(2, code, 0) == 1 && child == 1 ? 3 : 0;
        },
        nullptr, 0);
    int kids[4], grand[4];
    ASSERT_EQ(TDINtreeGetChilds(t, TDINtreeFind(t, 0), kids), 3);
    ASSERT_EQ(TDINtreeGetChilds(t, kids[1], grand), 3);
    auto code = [&](int i) { return TDINtreeGetNode(t, i)[0]; };
    // Turns a neighbour result into a list of node codes and frees it, since the caller owns the
    // returned tree. A null result reads as no neighbours.
    auto codes = [&](TDINtree n) {
        std::vector<uint32_t> v;
        for (int i = 0; n && i < TDINtreeCount(n); ++i)
            v.push_back(TDINtreeGetNode(n, i)[0]);
        TDINtreeFree(n);
        return v;
    };
    // Sides are numbered 0 for low x, 1 for high x and 3 for high y. For the first case, kids[0]
    // covers x 0 to 1024 and y 0 to 1024; beyond x = 1024 lie grand[0] with y 0 to 512 and
    // grand[2] with y 512 to 1024.
    struct Case {
        uint32_t leaf;
        int side;
        std::vector<uint32_t> found;
    } const cases[] = {
        {code(kids[0]), 1, {code(grand[0]), code(grand[2])}}, // high x: two smaller leaves
        {code(kids[0]), 3, {code(kids[2])}},                  // high y
        {code(kids[0]), 0, {}},                               // on the grid's low x border
        {code(grand[2]), 0, {code(kids[0])}},                 // low x: one larger leaf
        {code(grand[2]), 3, {code(kids[3])}},
        {code(grand[0]), 1, {code(grand[1])}},
        {code(kids[1]), 1, {}}, // split: not a leaf
        {0x12345678u, 1, {}},   // not in the tree
    };
    // The vectors are compared in order, so the neighbours must also come in the listed sequence,
    // low y first.
    for (const Case& k : cases)
        EXPECT_EQ(codes(TDINtreeGetNeighbours(t, k.leaf, k.side)), k.found)
            << std::hex << k.leaf << " side " << k.side;

    testing::internal::CaptureStdout();
    TDIPrintLc(1, code(TDINtreeFind(t, 0)));
    TDIPrintLc(1, code(kids[1]));
    TDIPrintLc(1, code(grand[3]));
    TDIPrintLc(1, 0xFFFFFFFFu);
    // One pair of binary digits is printed per level, y before x, so child 1 (high x, low y) is
    // 01. The pair -- ends the path of a node above the deepest level shown, and the number after
    // the colon is the split mask, 0 for a leaf.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\t--:3\t01.--:3\t01.11.--:0\t-1");
    TDINtreeFree(t);
}

TEST(TdiTiled, ComponentTables) {
    int32_t codes[32], formats[32];
    TDIImaSetStandardInitComp(codes, formats);
    TDIImaAddInitComp(codes, formats, 3, 2); // present: its format changes, no slot added
    EXPECT_EQ(formats[2], 2);
    EXPECT_EQ(codes[6], 0);
    TDIImaDelInitComp(codes, formats, 1);
    // Deleting closes the gap: codes and formats move down together and keep their order, and the
    // first 0 code ends the table.
    EXPECT_EQ(std::vector<int32_t>(codes, codes + 6), (std::vector<int32_t>{2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(std::vector<int32_t>(formats, formats + 6), (std::vector<int32_t>{1, 2, 1, 4, 3, 0}));
    EXPECT_STREQ(TDIImaGetAppliName(4), "POSTPROD");
    EXPECT_EQ(TDIImaGetAppliName(0), nullptr);
    EXPECT_EQ(TDIImaGetAppliName(7), nullptr);
}

// A packet is a count and one value for a run, or a count with the high bit set followed by that
// many literal values; a 0 count ends the stream. For 1 2 3 4 the bytes are 0x82 with 1 and 2,
// then 3 and 4 as runs of one. A run holds at most 127 values, so 300 sevens become 127 + 127 +
// 46.
TEST(TdiTiled, GroupCodecBytes) {
    struct Case {
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    } const cases[] = {
        {{1, 2, 3, 4}, {0x82, 1, 2, 1, 3, 1, 4, 0}},
        {{5, 5, 5, 5}, {4, 5, 0}},
        {{1, 2, 3}, {0x81, 1, 1, 2, 1, 3, 0}},
        {{9}, {1, 9, 0}},
        {std::vector<uint8_t>(300, 7), {127, 7, 127, 7, 46, 7, 0}},
    };
    for (const Case& c : cases) {
        // Twice the input plus one is the encoder's upper bound, and short inputs reach it: the
        // single 9 takes 3 bytes, and 1 2 3 takes 7.
        std::vector<uint8_t> out(c.in.size() * 2 + 1);
        int size = 0;
        groupcompress(c.in.data(), c.in.data() + c.in.size(), out.data(), &size, 1);
        out.resize(size_t(size));
        EXPECT_EQ(out, c.out);
        std::vector<uint8_t> back(c.in.size());
        EXPECT_EQ(groupdecompress(back.data(), long(back.size()), out.data(), size, 1),
                  long(c.in.size()));
        EXPECT_EQ(back, c.in);
        // Cut short or with too little room: refused, never written past.
        EXPECT_EQ(groupdecompress(back.data(), long(back.size()), out.data(), size - 1, 1), -1);
        // With room for one element less than the stream holds, the answer is -1 and not the
        // number of elements that did fit.
        EXPECT_EQ(groupdecompress(back.data(), long(back.size()) - 1, out.data(), size, 1), -1);
    }
    std::mt19937 rng(3);
    // Each 300 words are 200 equal ones and 100 random ones, so runs and literals alternate. As
    // 5000 is 16 x 300 + 200, the data ends inside a run.
    std::vector<uint32_t> words(5000);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = i % 300 < 200 ? 0x3f800000u : rng();
    // The same bound counted in 4-byte words: 2 x 5000 + 1 words are 40004 bytes.
    std::vector<uint8_t> packed(words.size() * 8 + 4);
    int size = 0;
    groupcompresslong(words.data(), words.data() + words.size(), packed.data(), &size);
    std::vector<uint32_t> back(words.size());
    EXPECT_EQ(groupdecompresslong(back.data(), long(back.size()), packed.data(), size),
              long(words.size()));
    EXPECT_EQ(back, words);
}

TEST(TdiTiled, ScalesTilesAndRowStarts) {
    int sx, sy;
    // The tree has 2048 units per axis, so a scale of 1 lasts up to 2048 pixels. At 2049 that axis
    // needs 2 pixels per unit, while the other axis keeps its own scale.
    TDIImaGetScale(2048, 2048, &sx, &sy);
    EXPECT_EQ(sx, 1);
    TDIImaGetScale(2049, 10, &sx, &sy);
    EXPECT_EQ(sx, 2);
    EXPECT_EQ(sy, 1);
    // A scale set by hand is process-wide and serves one request only: the first query takes the
    // 3, the second computes 1 again.
    TDIImaSetScale(3, 3);
    TDIImaGetScale(1000, 1000, &sx, &sy);
    EXPECT_EQ(sx, 3);
    TDIImaGetScale(1000, 1000, &sx, &sy);
    EXPECT_EQ(sx, 1);

    TempDir dir;
    int32_t codes[32], formats[32];
    TDIImaRazComp(codes, formats);
    TDIImaAddInitComp(codes, formats, 4, 1);
    // With a null tree the writer lays out a grid of 32-unit tiles: 33 pixels give a tile of 32
    // and a rest of 1 on each axis, four tiles in all, listed x first.
    ImaFile* f = TDIImaOpenWrite(33, 33, codes, formats, nullptr, (dir / "t").c_str());
    ASSERT_NE(f, nullptr);
    std::vector<std::pair<int, int>> sizes;
    for (int n : f->tileNode)
        if (n >= 0) {
            const uint32_t* node = TDINtreeGetNode(f->tree, n);
            sizes.emplace_back(int(node[2]), int(node[3]));
        }
    const std::vector<std::pair<int, int>> four{{32, 32}, {1, 32}, {32, 1}, {1, 1}};
    EXPECT_EQ(sizes, four);
    TDIImaClose(f);

    for (int direction : {-1, 1}) {
        ScanWriter* w =
            TDIScanImageOpenWrite(10, 100, codes, formats, direction, nullptr, (dir / "s").c_str());
        ASSERT_NE(w, nullptr);
        // 100 rows are three tile rows of 32 and a rest of 4, and the rest lies at the last rows
        // of the image. Lines arriving from the last row therefore meet the 4-line tile row first,
        // which puts the starts at 0, 4, 36 and 68.
        const std::vector<int> up{0, 4, 36, 68}, down{0, 32, 64, 96};
        EXPECT_EQ(TDIScanTileRowStarts(w), direction < 0 ? up : down);
        uint8_t line[10] = {};
        const void* buffers[1] = {line};
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(TDIScanImageWriteComp(w, 1, buffers), 0);
        // All 100 lines are in, so one more is refused; the close after it still reports a
        // complete image.
        EXPECT_EQ(TDIScanImageWriteComp(w, 1, buffers), -1);
        EXPECT_EQ(TDIScanImageClose(w), 1);
        EXPECT_EQ(TDIImaIsFileFinished((dir / "s").c_str()), 1);
    }
}

// Dividing x by 3 makes short runs for the codec, and the plane and row terms show up swapped
// planes or lines. Sums wrap to a byte: plane 3 at x = 69, y = 44 gives 150 + 161 + 176 = 487,
// stored as 231.
uint8_t TiledSample(int plane, int x, int y) {
    return uint8_t(plane * 50 + (x / 3) * 7 + y * (plane + 1));
}

TEST(TdiTiled, RoundTripsThroughTheOldInterfaceAndTheFront) {
    TempDir dir;
    NoImageMessages();
    const int w = 70, h = 45;
    // One to four planes are byte planes; five adds a float z to the four.
    for (int planes = 1; planes <= 5; ++planes) {
        SCOPED_TRACE(planes);
        const std::string path = (dir / "tiled.tdi").string();
        int n = ZOpenImageWrite_OLD_EMUL(path.c_str(), w, h, planes, TDI_PATH_FILE);
        ASSERT_GE(n, 1000);
        std::vector<std::vector<uint8_t>> p(4, std::vector<uint8_t>(w));
        std::vector<float> z(w);
        for (int y = 0; y < h; ++y) {
            for (int k = 0; k < 4; ++k)
                for (int x = 0; x < w; ++x)
                    p[size_t(k)][size_t(x)] = TiledSample(k, x, y);
            for (int x = 0; x < w; ++x)
                z[size_t(x)] = float(x) * 0.25f - float(y);
            // All five buffers are passed whatever the plane count; the handle knows how many of
            // them belong to the image.
            ASSERT_EQ(ZWriteScanLine_OLD_EMUL(n, p[0].data(), p[1].data(), p[2].data(), p[3].data(),
                                              z.data()),
                      0);
        }
        EXPECT_EQ(ZCloseImage_OLD_EMUL(n), 1);

        // The header as the layout says.
        const std::string b = ReadFile(path);
        ASSERT_GT(b.size(), 600u);
        auto word = [&](size_t at) { return platform::GetBE32(b.data() + at); };
        EXPECT_EQ(word(0), 0x87CF032Bu);
        EXPECT_EQ(word(4), 3u);
        // Two 16-bit halves: header version 2 above, finished flag 1 below.
        EXPECT_EQ(word(8), 0x00020001u);
        EXPECT_EQ(word(20), uint32_t(w));
        EXPECT_EQ(word(28), 4u);  // the first plane is component 4
        // The codes start at 28 and the formats at 156, 32 words each, which puts the tile count
        // at 284 and the tree at 288.
        EXPECT_EQ(word(284), 6u); // 3 x 2 tiles
        EXPECT_EQ(word(288), 1u);
        EXPECT_EQ(word(292), 9u);
        EXPECT_EQ(word(296), 0xFFFFFFFFu);
        // The tree takes 20 bytes of its own header, whose last word at 304 is the node count, and
        // 36 bytes per node. The fields after it have no fixed offset and are addressed from here.
        const size_t tail = 288 + 20 + size_t(word(304)) * 36;
        EXPECT_EQ(word(tail + 4), (1u << (planes == 2 ? 2 : planes)) - 1); // union mask
        // The tile width and height share one word, 32 in each half.
        EXPECT_EQ(word(tail + 28), 32u * 65537u);
        // Past the tile size word come 128 bytes of application data and two 32-byte labels, then
        // the layout flags: 1 + 2 + 16.
        EXPECT_EQ(word(tail + 28 + 4 + 128 + 64), 19u); // regular, sorted, inverse
        EXPECT_EQ(TDIImaGetVersion(path.c_str()), 3);

        int iw, ih, c;
        EXPECT_EQ(ZIsImage(path.c_str(), &iw, &ih, &c, TDI_PATH_FILE), 1);
        EXPECT_EQ(c, planes);
        for (bool withZ : {false, true}) {
            int handle = withZ ? ZOpenImageRead(path.c_str(), &iw, &ih, &c, TDI_PATH_FILE)
                               : OpenImageRead(path.c_str(), &iw, &ih, &c, TDI_PATH_FILE);
            ASSERT_GE(handle, 1000);
            ASSERT_EQ(iw, w);
            ASSERT_EQ(ih, h);
            // Opened without z, a five-plane file shows only its four byte planes.
            const int read = planes == 5 && !withZ ? 4 : planes;
            EXPECT_EQ(c, read);
            // The filler values let the loop below check that planes the image lacks, and z when
            // it is not read, are left untouched in the caller's buffers.
            std::vector<std::vector<uint8_t>> q(4, std::vector<uint8_t>(w, 0xEE));
            std::vector<float> zq(w, -99);
            for (int y = 0; y < h; ++y) {
                ASSERT_EQ(ZReadScanLine(handle, q[0].data(), q[1].data(), q[2].data(), q[3].data(),
                                        reinterpret_cast<uint32_t*>(zq.data())),
                          0);
                for (int k = 0; k < 4; ++k)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(q[size_t(k)][size_t(x)],
                                  k < std::min(read, 4) ? TiledSample(k, x, y) : 0xEE)
                            << k << " " << x << " " << y;
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(zq[size_t(x)], read == 5 ? float(x) * 0.25f - float(y) : -99);
            }
            EXPECT_EQ(ReadScanLine(handle, q[0].data(), q[1].data(), q[2].data(), q[3].data()), -1);
            EXPECT_EQ(CloseImage(handle), 0);
        }
    }
    ImageMessages();
}

TEST(TdiTiled, UnfinishedFilesAndTheTileCache) {
    TempDir dir;
    NoImageMessages();
    const std::string path = (dir / "half.tdi").string();
    const int w = 100, h = 100;
    int n = OpenImageWrite_OLD_EMUL(path.c_str(), w, h, 3, TDI_PATH_FILE);
    ASSERT_GE(n, 1000);
    std::vector<uint8_t> line(w, 9);
    for (int y = 0; y < 50; ++y)
        WriteScanLine_OLD_EMUL(n, line.data(), line.data(), line.data(), nullptr);
    // While being written: the tiles so far, finished 0.
    int iw, ih, c;
    EXPECT_EQ(IsImage(path.c_str(), &iw, &ih, &c, TDI_PATH_FILE), 2);
    EXPECT_EQ(TDIImaIsFileFinished(path.c_str()), 0);
    // Only 50 of 100 lines came, so the close reports -1, yet the file is marked finished
    // afterwards: the flag tells that the writer closed the file, not that the image is complete.
    EXPECT_EQ(CloseImage_OLD_EMUL(n), -1);
    EXPECT_EQ(TDIImaIsFileFinished(path.c_str()), 1);

    // A whole image read line by line holds at most one tile row of decoded tiles.
    n = OpenImageWrite_OLD_EMUL(path.c_str(), w, h, 3, TDI_PATH_FILE);
    for (int y = 0; y < h; ++y)
        WriteScanLine_OLD_EMUL(n, line.data(), line.data(), line.data(), nullptr);
    EXPECT_EQ(CloseImage_OLD_EMUL(n), 1);
    int slot = NewOpenImageRead(path.c_str(), &iw, &ih, &c);
    ASSERT_GE(slot, 0);
    std::vector<uint8_t> a(w), b(w), d(w);
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(NewReadScanLine(slot, a.data(), b.data(), d.data(), nullptr, nullptr), 0);
    // One row of tiles is 100 x 32 pixels of 3 bytes, 9600 bytes. A higher peak would mean that
    // tiles of an earlier row were still held while the next was loaded.
    EXPECT_LE(TDIImaGetImaFromNewIma(slot)->cachedPeak, long(w) * 32 * 3);
    EXPECT_EQ(NewReadScanLine(slot, a.data(), b.data(), d.data(), nullptr, nullptr), -1);
    std::vector<std::vector<uint8_t>> comps;
    // Both line readers advance the same position, so the component reader finds nothing left
    // either; a new open starts again at the first line.
    EXPECT_EQ(NewReadScanLineComp(slot, &comps), -1); // every line was read
    NewCloseImage(slot);
    slot = NewOpenImageRead(path.c_str(), &iw, &ih, &c);
    ASSERT_EQ(NewReadScanLineComp(slot, &comps), 0);
    ASSERT_EQ(comps.size(), 3u);
    EXPECT_EQ(comps[0][0], 9);
    EXPECT_EQ(NewFreeBuff(slot, &comps), 0);
    NewCloseImage(slot);
    // A budget keeps more tiles: all sixteen fit in this one.
    slot = NewOpenImageRead(path.c_str(), &iw, &ih, &c);
    TDIImaSetCacheSize(1 << 20, TDIImaGetImaFromNewIma(slot));
    for (int y = 0; y < h; ++y)
        NewReadScanLine(slot, a.data(), b.data(), d.data(), nullptr, nullptr);
    // The whole image decoded is 100 x 100 x 3 = 30000 bytes, far below the budget of 1048576, so
    // no tile has to leave the cache.
    EXPECT_EQ(TDIImaGetImaFromNewIma(slot)->cachedBytes, long(w) * h * 3);
    NewCloseImage(slot);

    // A hundred and one simultaneous opens: the last fails.
    std::vector<int> slots;
    for (int i = 0; i < 101; ++i)
        slots.push_back(NewOpenImageRead(path.c_str(), &iw, &ih, &c));
    // The table has 100 slots, and this also depends on each reader opened earlier in the test
    // having been closed.
    EXPECT_EQ(slots.back(), -1);
    for (int s : slots)
        if (s >= 0) NewCloseImage(s);
    ImageMessages();
}

TEST(TdiTiled, AsynchronousWriters) {
    TempDir dir;
    int32_t codes[32], formats[32];
    TDIImaRazComp(codes, formats);
    TDIImaAddInitComp(codes, formats, 4, 1);
    TDIImaAddInitComp(codes, formats, 6, 3);
    const int w = 50, h = 40;
    int handles[3];
    for (int i = 0; i < 3; ++i) {
        handles[i] = TDIScanImageOpenWriteAsync(w, h, codes, formats, -1, nullptr,
                                                (dir / std::to_string(i)).c_str());
        ASSERT_EQ(handles[i], i + 1);
    }
    EXPECT_EQ(TDIScanImageOpenWriteAsync(w, h, codes, formats, -1, nullptr, (dir / "x").c_str()),
              0);
    std::vector<uint8_t> grey(w);
    std::vector<uint32_t> z(w);
    // Lines go to the three writers in turn, so each must keep its own state. The same two buffers
    // are refilled for each call, which requires the data to have been taken over when the call
    // returns.
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3; ++i) {
            for (int x = 0; x < w; ++x)
                grey[size_t(x)] = uint8_t(x + y + i), z[size_t(x)] = uint32_t(x * y);
            const void* buffers[2] = {grey.data(), z.data()};
            // Success is 3 here, for a mask of 3, and not 0 as with the synchronous writer.
            ASSERT_EQ(TDIScanImageWriteCompAsync(handles[i], 3, buffers), 3);
        }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TDIScanImageCloseAsync(handles[i]), 1); // the file is complete on return
    int iw, ih, c;
    int slot = NewZOpenImageRead((dir / "2").c_str(), &iw, &ih, &c);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(c, 2); // components 4 and 6
    std::vector<uint8_t> a(w);
    std::vector<uint32_t> zz(w);
    // Lines arrived from the last row: the first read is the first line sent.
    const int wanted[2] = {4, 6};
    // The order of this list is the order of the output buffers: component 4 goes to the first,
    // component 6 to the second.
    ASSERT_EQ(NewSetWantedComp(slot, wanted, 2), 0);
    for (int y = 0; y < h; ++y) {
        ASSERT_EQ(NewZReadScanLine(slot, a.data(), zz.data(), nullptr, nullptr, nullptr), 0);
        // The file read is that of writer 2, so column 7 of line y was sent as 7 + y + 2.
        EXPECT_EQ(a[7], uint8_t(7 + y + 2));
        EXPECT_EQ(zz[7], uint32_t(7 * y));
    }
    NewCloseImage(slot);
}

TEST(TdiTiled, DamagedFilesAreRefusedOrFailTheirLines) {
    TempDir dir;
    NoImageMessages();
    const std::string good = (dir / "good.tdi").string(), bad = (dir / "bad.tdi").string();
    const int w = 40, h = 37;
    int n = ZOpenImageWrite_OLD_EMUL(good.c_str(), w, h, 5, TDI_PATH_FILE);
    std::vector<uint8_t> line(w);
    std::vector<float> z(w);
    for (int y = 0; y < h; ++y) {
        // Every fifth pixel takes the row number, which breaks the line into varied values, while
        // z stays constant; both kinds of packet are thus there to be damaged.
        for (int x = 0; x < w; ++x)
            line[size_t(x)] = uint8_t(x % 5 == 0 ? y : x);
        ZWriteScanLine_OLD_EMUL(n, line.data(), line.data(), line.data(), line.data(), z.data());
    }
    ZCloseImage_OLD_EMUL(n);
    const std::string whole = ReadFile(good);
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        std::string damaged = whole;
        // Odd rounds cut the file to a random shorter length, possibly 0. Even rounds flip up to
        // three bits from byte 8 on, so the magic and the format word stay intact and the damage
        // reaches the tiled reader. The fixed seed repeats the same 400 cases on each run.
        if (round % 2)
            damaged.resize(rng() % whole.size());
        else
            for (int k = 0; k < 3; ++k)
                damaged[8 + rng() % (damaged.size() - 8)] ^= char(1 << (rng() % 8));
        WriteFile(bad, damaged);
        int iw, ih, c;
        int handle = ZOpenImageRead(bad.c_str(), &iw, &ih, &c, TDI_PATH_FILE);
        if (handle < 0) continue;
        // The buffers follow the width the damaged header reports, which need not be 40. The extra
        // elements keep them from being empty at width 0.
        std::vector<uint8_t> p(size_t(iw) * 4 + 4);
        std::vector<uint32_t> zz(size_t(iw) + 1);
        // Nothing is asserted about the values read: a round passes when each line either reads or
        // fails with a code, without a crash, and the handle can still be closed after a failure.
        for (int y = 0; y < ih; ++y)
            if (ZReadScanLine(handle, p.data(), p.data() + iw, p.data() + 2 * iw, p.data() + 3 * iw,
                              zz.data()) != 0)
                break;
        CloseImage(handle);
    }
    ImageMessages();
}

} // namespace
