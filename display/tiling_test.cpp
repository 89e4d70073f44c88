// Screen tiling layouts: symmetric and word-aligned columns and rows, margins, indices, and
// layouts that cannot fit the screen.
#include <gtest/gtest.h>

#include "display/tiling.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Column boundaries of the current tiling (image x1 of each tile, then x2 + 1 of the last).
std::vector<int> Columns() {
    std::vector<int> x;
    for (int c = 0; c < TileGetNbXTiles(); c++)
        x.push_back(TileGetOrthoCoord(c)->x1);
    x.push_back(TileGetOrthoCoord(TileGetNbXTiles() - 1)->x2 + 1);
    return x;
}

TEST(Tiling, OneTileForAFrameThatFits) {
    Rect screen{0, 315, 1279, 1023};
    ASSERT_EQ(TileInitScreen(&screen, 720, 486, 1), 1);
    EXPECT_EQ(TileGetNbTiles(), 1);
    EXPECT_EQ(TileFirst(), 0);
    EXPECT_EQ(TileLast(), 0);
    Rect want{0, 0, 719, 485};
    EXPECT_TRUE(isRectEqual(TileGetOrthoCoord(0), &want));
    Rect vp{280, 427, 999, 912};
    EXPECT_TRUE(isRectEqual(TileGetViewport(0), &vp));
    EXPECT_TRUE(isRectEqual(&TileGetScrMask(0)->scrMask, &vp));
    EXPECT_EQ(TileGetParityMatch(0), 0); // 427 odd, 0 even
}

TEST(Tiling, ColumnLayouts) {
    struct Case {
        int swidth, awidth, mode;
        std::vector<int> xpos;
    } cases[] = {
        {4, 7, 1, {0, 4, 7}},         // two columns of 4, the second one pixel short
        {4, 9, 1, {0, 3, 6, 9}},      // ceil(10 / 4) columns of 3
        {720, 720, 1, {0, 360, 720}}, // a width equal to the screen's already takes two
        {8, 10, 0, {0, 8, 10}},       // word-aligned: 8 then the rest
        {3, 8, 1, {0, 2, 4, 6, 8}},   // 2, 4, 2 would not fit: one more column
        {100, 1000, 0, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
    };
    for (const auto& c : cases) {
        Rect screen{0, 0, c.swidth - 1, 99};
        ASSERT_EQ(TileInitScreen(&screen, c.awidth, 10, c.mode), 1);
        EXPECT_EQ(Columns(), c.xpos) << c.swidth << " " << c.awidth;
        for (int t = 0; t < TileGetNbXTiles(); t++)
            EXPECT_LE(getRectWidth(TileGetViewport(t)), c.swidth);
    }
}

// Both modes lay their tiles over the active region from its corner: the tiles' image
// rectangles cover each pixel of the region once and nothing outside it, each fits the screen,
// and word-aligned tiles but the last of a row or column are a whole number of words wide.
TEST(Tiling, TilesCoverTheActiveRegionFromItsCorner) {
    struct Case {
        int swidth, sheight, mode;
        Rect active;
        std::vector<int> xpos; // expected column boundaries, when given
    } cases[] = {
        {64, 64, 0, {16, 0, 99, 9}, {16, 60, 100}}, // 84 wide: two tiles of 44 and 40
        {64, 64, 0, {5, 3, 94, 8}, {5, 53, 95}},    // a corner off the word grid
        {64, 64, 0, {13, 7, 13, 7}, {13, 14}},      // a single pixel
        {64, 64, 0, {0, 0, 99, 9}, {0, 52, 100}},   // from the origin as before
        {100, 50, 0, {101, 37, 650, 400}, {101, 193, 285, 377, 469, 561, 651}},
        {7, 5, 0, {3, 2, 98, 47}, {}}, // many small tiles both ways
        {64, 64, 1, {16, 0, 99, 9}, {16, 58, 100}},
        {100, 50, 1, {101, 37, 650, 400}, {}},
    };
    const int W = 720, H = 486;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " region " << c.active.x1 << "," << c.active.y1
                     << " to " << c.active.x2 << "," << c.active.y2 << " screen " << c.swidth << "x"
                     << c.sheight);
        Rect screen{0, 0, c.swidth - 1, c.sheight - 1};
        ASSERT_EQ(TileInitScreen(&screen, W, H, c.mode), 1);
        ASSERT_EQ(TileSetActiveRegion(&c.active), 1);
        if (!c.xpos.empty()) {
            EXPECT_EQ(Columns(), c.xpos);
        }
        std::vector<int> covered((size_t)W * H, 0);
        for (int t = TileFirst(); t <= TileLast(); t++) {
            const Rect im = *TileGetOrthoCoord(t);
            EXPECT_LE(getRectWidth(TileGetViewport(t)), c.swidth);
            EXPECT_LE(getRectHeight(TileGetViewport(t)), c.sheight);
            int column, row;
            TileGetCoord(t, &column, &row);
            if (c.mode == 0) {
                // Every tile but the last of its row and of its column is whole words wide.
                if (column < TileGetNbXTiles() - 1) {
                    EXPECT_EQ(getRectWidth(&im) % 4, 0) << "tile " << t;
                }
                if (row < TileGetNbYTiles() - 1) {
                    EXPECT_EQ(getRectHeight(&im) % 4, 0) << "tile " << t;
                }
            }
            for (int y = std::max(im.y1, 0); y <= std::min(im.y2, H - 1); y++)
                for (int x = std::max(im.x1, 0); x <= std::min(im.x2, W - 1); x++)
                    covered[(size_t)y * W + x]++;
        }
        int wrong = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const bool inside =
                    x >= c.active.x1 && x <= c.active.x2 && y >= c.active.y1 && y <= c.active.y2;
                wrong += covered[(size_t)y * W + x] != (inside ? 1 : 0);
            }
        EXPECT_EQ(wrong, 0) << "pixels covered other than once inside the region, never outside";
    }
}

TEST(Tiling, MarginsWidenTheMaskAndTheWriteRegion) {
    Rect screen{0, 0, 199, 199};
    ASSERT_EQ(TileInitScreen(&screen, 400, 300, 1), 1);
    ASSERT_EQ(TileSetMargin(4, 4, 4, 4), 1);
    int l, r, t, b;
    TileGetMargin(&l, &r, &t, &b);
    EXPECT_EQ(l + r + t + b, 16);
    for (int i = TileFirst(); i <= TileLast(); i++) {
        const TileRecord* rec = TileGetScrMask(i);
        EXPECT_EQ(getRectWidth(&rec->scrMask), getRectWidth(&rec->viewport) + 8);
        EXPECT_EQ(getRectHeight(&rec->write), getRectHeight(&rec->image) + 8);
        EXPECT_LE(getRectWidth(&rec->scrMask), 200);
    }
    // The first tile's write region is cut at the image's left and bottom edges, and its
    // screen rectangle moves with it.
    Rect s, im;
    ASSERT_EQ(TileGetWriteRegions(0, 0, 0, &s, &im), 1);
    EXPECT_EQ(im.x1, 0);
    EXPECT_EQ(im.y1, 0);
    EXPECT_EQ(s.x1, TileGetScrMask(0)->scrMask.x1 + 4);
    EXPECT_EQ(s.y1, TileGetScrMask(0)->scrMask.y1 + 4);
    // An offset that moves the region wholly off the image leaves nothing.
    EXPECT_EQ(TileGetWriteRegions(0, 5000, 0, &s, &im), 0);
}

TEST(Tiling, IndicesRunRowByRowFromTheBottom) {
    Rect screen{0, 0, 99, 99};
    ASSERT_EQ(TileInitScreen(&screen, 250, 150, 1), 1);
    ASSERT_EQ(TileGetNbXTiles(), 3);
    ASSERT_EQ(TileGetNbYTiles(), 2);
    int c, r;
    TileGetCoord(5, &c, &r);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(TileGetIdx(2, 1), 5);
    EXPECT_LT(TileGetOrthoCoord(0)->y1, TileGetOrthoCoord(3)->y1);
    EXPECT_LT(TileGetOrthoCoord(0)->x1, TileGetOrthoCoord(1)->x1);
}

TEST(Tiling, LayoutsThatCannotFitAreRefused) {
    Rect screen{0, 0, 99, 99};
    ASSERT_EQ(TileInitScreen(&screen, 250, 150, 1), 1);
    int before = TileGetNbTiles();
    testing::internal::CaptureStderr();
    EXPECT_EQ(TileSetMargin(60, 60, 0, 0), 0);
    Rect tiny{0, 0, 2, 2};
    EXPECT_EQ(TileInitScreen(&tiny, 720, 486, 0), 0); // word-aligned needs 4 pixels
    Rect empty{0, 0, -1, -1};
    EXPECT_EQ(TileInitScreen(&empty, 720, 486, 1), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: tiling: screen region 100x100 leaves no room for margins"),
              std::string::npos)
        << err;
    EXPECT_EQ(TileGetNbTiles(), before);
    int l, r, t, b;
    TileGetMargin(&l, &r, &t, &b);
    EXPECT_EQ(l, 0);
}

// A page that re-targets the tiling for its own canvas gives back the layout it found: the same
// tiles, margins and active region; a layout taken before any set-up gives back no tiles.
TEST(Tiling, ALayoutTakenIsGivenBackWhole) {
    Rect screen{0, 0, 1279, 1023};
    ASSERT_EQ(TileInitScreen(&screen, 2048, 1556, 0), 1);
    ASSERT_EQ(TileSetMargin(4, 4, 2, 2), 1);
    Rect active{100, 50, 1899, 1449};
    ASSERT_EQ(TileSetActiveRegion(&active), 1);
    const int tiles = TileGetNbTiles();
    ASSERT_GT(tiles, 1);
    std::vector<TileRecord> before(TileGetScrMask(0), TileGetScrMask(0) + tiles);
    const TileLayout found = TileGetLayout();

    Rect canvas{0, 315, 1279, 1023};
    ASSERT_EQ(TileInitScreen(&canvas, 720, 576, 1), 1);
    ASSERT_EQ(TileGetNbTiles(), 1);
    ASSERT_EQ(TileSetLayout(found), 1);
    ASSERT_EQ(TileGetNbTiles(), tiles);
    for (int i = 0; i < tiles; i++)
        EXPECT_EQ(std::memcmp(TileGetScrMask(i), &before[size_t(i)], sizeof(TileRecord)), 0) << i;
    int l, r, t, b;
    TileGetMargin(&l, &r, &t, &b);
    EXPECT_EQ(l + r + t + b, 12);
    EXPECT_TRUE(isRectEqual(TileGetActiveRegion(), &active));

    EXPECT_EQ(TileSetLayout(TileLayout{}), 1);
    EXPECT_EQ(TileGetNbTiles(), 0);
    EXPECT_GT(TileFirst(), TileLast());
}

} // namespace
