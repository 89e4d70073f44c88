// The tile forms: a loop over every tile adds every pixel exactly once (also into the back
// frame), and the tile accumulation sequence gives what the whole-frame one gives, with or
// without the internal accumulator.
#include "ipscreen/iptile.h"

#include <gtest/gtest.h>

#include "display/tiling.h"
#include "ip/ipinit.h"
#include "ip/ipsoftacc.h"
#include "ip/iptest.h"
#include "ip/iptwoimg.h"

namespace {

// Checks the per-tile image operators against their whole-frame counterparts, on a 1500 x 900
// frame that a 1280 x 709 screen region splits into tiles. Tiles sets up the tiling that the two
// comparison tests share; each test computes the whole-frame result first and then loops from
// TileFirst to TileLast inclusive. The death test uses no tiling and checks that frames of unequal
// pixel formats are refused.
const int W = 1500, H = 900; // 2 x 2 tiles of the screen region below

void Tiles() {
    Rect screen{0, 315, 1279, 1023};
    ASSERT_EQ(TileInitScreen(&screen, W, H, 1), 1);
    // With a single tile the loops would not exercise the joins between tiles.
    ASSERT_GT(TileGetNbTiles(), 1);
}

TEST(Tile, AddsEveryPixelOnce) {
    ProgramDepth depth(8);
    Tiles();
    TestFrame front(CLR_FMT_RGB, 8, W, H), back(CLR_FMT_RGB, 8, W, H);
    FillRandom(front.bytes, 1);
    FillRandom(back.bytes, 2);
    InitFrame(W, H);
    // The back frame is also the destination of the loop, so the expected sum is taken before the
    // loop overwrites it. A pixel covered twice would have the front added twice; a missed one
    // would keep its old value.
    std::vector<uint8_t> want(back.bytes.size());
    IP_Add_Buffer(front.fh.buffer, back.fh.buffer, want.data(), CLR_FMT_RGB);
    for (int t = TileFirst(); t <= TileLast(); t++)
        IP_Add_Buffer_Tile(&front.fh, &back.fh, &back.fh, t);
    EXPECT_EQ(back.bytes, want);
    InitFrame(1, 1);
}

TEST(Tile, AccumulatesAsTheWholeFrame) {
    ProgramDepth depth(12);
    Tiles();
    const long n = (long)W * H;
    std::vector<uint16_t> a(3 * n), b(3 * n);
    // Twelve-bit ramps in the upper bits of 16-bit samples: i = 600 gives 4200 % 4096 = 104,
    // stored as 104 * 16 = 1664.
    for (long i = 0; i < 3 * n; i++)
        a[i] = (uint16_t)((i * 7 % 4096) << 4), b[i] = (uint16_t)((i * 13 % 4096) << 4);
    std::vector<int32_t> acc(4 * n);
    IP_Init(nullptr, acc.data(), W, H, (int32_t)n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0);
    std::vector<uint16_t> whole(3 * n);
    IP_acbuf(a.data(), CLR_FMT_RGB, IP_ACC_LOAD, 0.3f);
    IP_acbuf(b.data(), CLR_FMT_RGB, IP_ACC_ACCUM, 0.7f);
    IP_acbuf(whole.data(), CLR_FMT_RGB, IP_ACC_RETURN, 1);
    for (bool internal : {true, false}) {
        // Nothing in the loop sets the pointer again, so the pass with the internal buffer has to
        // come first.
        if (!internal) IP_InternAcBuf = nullptr;
        std::vector<int32_t> tileAcc(4 * n);
        std::vector<uint16_t> out(3 * n);
        for (int t = TileFirst(); t <= TileLast(); t++) {
            IP_acbuf_Tile(a.data(), CLR_FMT_RGB, tileAcc.data(), IP_ACC_LOAD, 0.3f, t);
            IP_acbuf_Tile(b.data(), CLR_FMT_RGB, tileAcc.data(), IP_ACC_ACCUM, 0.7f, t);
            IP_acbuf_Tile(out.data(), CLR_FMT_RGB, tileAcc.data(), IP_ACC_RETURN, 1, t);
        }
        EXPECT_EQ(out, whole) << internal;
    }
    InitFrame(1, 1);
}

TEST(TileDeath, Formats) {
    TestFrame a(CLR_FMT_RGB, 8, 4, 4), b(CLR_FMT_RGBA, 8, 4, 4);
    EXPECT_DEATH(IP_Add_Buffer_Tile(&a.fh, &b.fh, &a.fh, 0), "FrontFh->fmt == BackFh->fmt");
    EXPECT_DEATH(IP_Add_Buffer_Tile(&a.fh, &a.fh, &b.fh, 0), "FrontFh->fmt == DestFh->fmt");
}

} // namespace
