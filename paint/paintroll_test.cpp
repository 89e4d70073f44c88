// Rolling with wrap-around: whole-frame offsets only copy, offsets of any size reduce modulo the
// frame, negative offsets wrap toward the end, a roll and its inverse give back every byte at 8
// and 12 bits (packed and padded rows), the result equals numpy's roll; and the page's roll of
// the destination and mask taken back before a frame is left.
#include "paint/paintroll.h"

#include "paint/paintbuf.h"
#include "paint/paintclipstest.h"
#include "paint/paintstate.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

struct Picture {
    int w, h, bpp;
    long row; // bytes a row, at least w * bpp
    std::vector<uint8_t> bytes;
    Picture(int w, int h, int bpp, long pad = 0)
        : w(w), h(h), bpp(bpp), row(long(w) * bpp + pad), bytes(size_t(row) * h) {}
    uint8_t* data() { return bytes.data(); }
    const uint8_t* px(int x, int y) const { return bytes.data() + y * row + long(x) * bpp; }
    // Only the pixels, without the row padding.
    std::vector<uint8_t> pixels() const {
        std::vector<uint8_t> out;
        for (int y = 0; y < h; y++)
            out.insert(out.end(), px(0, y), px(0, y) + long(w) * bpp);
        return out;
    }
};

Picture Random(int w, int h, int bpp, long pad, unsigned seed) {
    Picture p(w, h, bpp, pad);
    std::mt19937 rng(seed);
    for (uint8_t& b : p.bytes)
        b = uint8_t(rng());
    return p;
}

int Roll(const Picture& in, Picture& out, int dx, int dy) {
    Picture scratch(in.w, in.h, in.bpp, 24);
    return PaintRollPixels(in.bytes.data(), in.row, out.data(), out.row, scratch.data(),
                           scratch.row, in.w, in.h, in.bpp, dx, dy);
}

TEST(PaintRoll, WholeFramesCopyAndOffsetsReduceModuloTheFrame) {
    const int W = 37, H = 11;
    const Picture in = Random(W, H, 4, 0, 1);
    Picture out(W, H, 4), ref(W, H, 4);
    EXPECT_EQ(Roll(in, out, W, 0), 0);
    EXPECT_EQ(out.bytes, in.bytes);
    EXPECT_EQ(Roll(in, out, 0, -H), 0);
    EXPECT_EQ(out.bytes, in.bytes);
    EXPECT_EQ(Roll(in, out, -3 * W, 5 * H), 0);
    EXPECT_EQ(out.bytes, in.bytes);

    struct Case {
        int dx, dy, rx, ry;
    } same[] = {{W + 3, 0, 3, 0},
                {0, -H - 2, 0, -2},
                {-4 * W + 1, 7 * H + 4, 1, 4},
                {1000000, -1000001, 1000000 % W, -(1000001 % H)}};
    for (const Case& c : same) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        EXPECT_EQ(Roll(in, out, c.dx, c.dy), 1);
        Roll(in, ref, c.rx, c.ry);
        EXPECT_EQ(out.bytes, ref.bytes);
    }

    // (-3, 0): every pixel three places toward x = 0, the first three wrap to the row's end.
    Roll(in, out, -3, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            ASSERT_EQ(std::memcmp(out.px(x, y), in.px((x + 3) % W, y), 4), 0) << x << "," << y;
    // (0, 2): output row y is input row y - 2, the last two rows come first.
    Roll(in, out, 0, 2);
    for (int y = 0; y < H; y++)
        ASSERT_EQ(std::memcmp(out.px(0, y), in.px(0, (y - 2 + H) % H), size_t(W) * 4), 0) << y;
}

TEST(PaintRoll, ARollAndItsInverseGiveBackEveryByte) {
    for (int bpp : {4, 8}) // four channels at 8 and at 12 bits
        for (long pad : {0L, 16L}) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " pad " << pad);
            const Picture in = Random(53, 29, bpp, pad, unsigned(bpp + pad));
            Picture there(53, 29, bpp, pad), back(53, 29, bpp, pad);
            for (auto [dx, dy] : {std::pair{5, -7}, {-52, 28}, {17, 0}, {0, 13}, {60, -31}}) {
                Roll(in, there, dx, dy);
                Roll(there, back, -dx, -dy);
                EXPECT_EQ(back.pixels(), in.pixels()) << dx << "," << dy;
            }
        }
    // Both offsets need the scratch rows: without them nothing is written.
    Picture in = Random(8, 4, 4, 0, 3), out(8, 4, 4);
    EXPECT_EQ(PaintRollPixels(in.data(), in.row, out.data(), out.row, nullptr, 0, 8, 4, 4, 1, 1),
              -1);
    EXPECT_EQ(out.bytes, std::vector<uint8_t>(out.bytes.size(), 0));
}

TEST(PaintRoll, EqualsNumpyRoll) {
    if (!std::filesystem::exists("/usr/bin/python3") ||
        std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0)
        GTEST_SKIP() << "numpy is not installed (scripts/deps/paint.txt)";
    testsupport::TempDir dir;
    const int W = 41, H = 23, bpp = 8;
    const Picture in = Random(W, H, bpp, 0, 9);
    testsupport::WriteFile(dir / "in.raw", std::string(in.bytes.begin(), in.bytes.end()));
    for (auto [dx, dy] : {std::pair{7, -5}, {-45, 50}, {0, 3}}) {
        SCOPED_TRACE(testing::Message() << dx << ", " << dy);
        Picture out(W, H, bpp);
        Roll(in, out, dx, dy);
        const std::string script =
            "import numpy as n; a = n.fromfile('" + (dir / "in.raw").string() +
            "', dtype=n.uint8).reshape(" + std::to_string(H) + ", " + std::to_string(W) + ", " +
            std::to_string(bpp) + "); n.roll(a, (" + std::to_string(dy) + ", " +
            std::to_string(dx) + "), axis=(0, 1)).tofile('" + (dir / "np.raw").string() + "')";
        ASSERT_EQ(testsupport::RunProgram({"/usr/bin/python3", "-c", script}), 0);
        const std::string expected = testsupport::ReadFile(dir / "np.raw");
        EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), expected);
    }
}

class PaintRollFrameTest : public PaintClipsTest {};

TEST_F(PaintRollFrameTest, TheRollIsTakenBackOutOfDestinationAndMask) {
    ASSERT_EQ(PaintAllocateBuffers(PAINT_BUF_FRAME, 2), 2);
    auto fill = [](PaintBuffer* b, unsigned seed) {
        std::mt19937 rng(seed);
        auto* p = static_cast<uint8_t*>(b->Fh.buffer);
        for (int i = 0; i < b->Fh.size; i++)
            p[i] = uint8_t(rng());
    };
    auto bytes = [](const PaintBuffer* b) {
        auto* p = static_cast<const uint8_t*>(b->Fh.buffer);
        return std::vector<uint8_t>(p, p + b->Fh.size);
    };
    fill(PaintDestinationPBuf, 1);
    fill(PaintMaskPBuf, 2);
    const auto dest = bytes(PaintDestinationPBuf), mask = bytes(PaintMaskPBuf);
    const int locked = PaintGetNumBufsLocked(PAINT_BUF_FRAME);

    // Nothing rolled: nothing happens, not even the flags.
    paintSaveRollX = paintSaveRollY = 0;
    PaintResetRollFrame();
    EXPECT_EQ(CanvasModified, 0);
    EXPECT_EQ(MaskModified, 0);

    PaintRollXNumeric.value = 9;
    PaintRollYNumeric.value = -4;
    ASSERT_EQ(PaintApplyRoll(), 1);
    EXPECT_NE(bytes(PaintDestinationPBuf), dest);
    EXPECT_EQ(paintSaveRollX, 9);
    EXPECT_EQ(paintSaveRollY, -4);
    // Undo holds the rolled frame.
    EXPECT_EQ(bytes(PaintUndoPBuf), bytes(PaintDestinationPBuf));
    PaintRollXNumeric.value = 12; // a second roll adds only the difference
    ASSERT_EQ(PaintApplyRoll(), 1);

    CanvasModified = MaskModified = 0;
    PaintResetRollFrame();
    EXPECT_EQ(bytes(PaintDestinationPBuf), dest);
    EXPECT_EQ(bytes(PaintMaskPBuf), mask);
    EXPECT_EQ(PaintRollXNumeric.value, 0);
    EXPECT_EQ(PaintRollYNumeric.value, 0);
    EXPECT_EQ(paintSaveRollX, 0);
    EXPECT_EQ(CanvasModified, 1);
    EXPECT_EQ(MaskModified, 1);
    EXPECT_EQ(PaintGetNumBufsLocked(PAINT_BUF_FRAME), locked); // the scratch buffers went back
}

} // namespace
