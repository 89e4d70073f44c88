// Sub-pixel shift and roll: bilinear weights, black brought in, clamped and wrapped offsets,
// and the split.
#include "ip/ipshift.h"

#include <gtest/gtest.h>

#include "ip/iptest.h"

namespace {

// One-channel 8-bit frames of w x h with the accumulation buffer.
struct Shift {
    int w, h;
    std::vector<int32_t> acc;
    std::vector<uint8_t> src, dst, tmp;
    Shift(int w_, int h_)
        : w(w_), h(h_), acc((size_t)w * h * 4), src(w * h), dst(w * h), tmp(w * h) {
        IP_Init(nullptr, acc.data(), w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0);
    }
    ~Shift() { InitFrame(1, 1); }
    std::vector<int> Row(int y) const {
        return std::vector<int>(dst.begin() + y * w, dst.begin() + (y + 1) * w);
    }
};

TEST(SubPixShift, Shifts) {
    ProgramDepth depth(8);
    struct Case {
        float dx, dy;
        std::vector<int> row; // row 1 of the result for the source row 100, 120, 140, 160, 180
    } cases[] = {
        {0, 0, {100, 120, 140, 160, 180}}, // weights 100 and 0, returned with 0.01
        {0.5f, 0, {50, 110, 130, 150, 170}},
        {1, 0, {0, 100, 120, 140, 160}},
        {-2.25f, 0, {145, 165, 135, 0, 0}}, // mx = -3, fx = 0.75
        {9, 0, {0, 0, 0, 0, 0}},            // clamped to the width: black
        {0, 0.5f, {100, 120, 140, 160, 180}},
    };
    for (const Case& c : cases) {
        Shift s(5, 3);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 5; x++)
                s.src[y * 5 + x] = (uint8_t)(100 + 20 * x);
        IP_SubPixShift_Buffer(s.src.data(), s.dst.data(), s.tmp.data(), CLR_FMT_MONO, c.dx, c.dy);
        EXPECT_EQ(s.Row(1), c.row) << c.dx << "," << c.dy;
    }
    // A vertical half pixel halves the top row.
    Shift s(2, 2);
    std::fill(s.src.begin(), s.src.end(), 200);
    IP_SubPixShift_Buffer(s.src.data(), s.dst.data(), s.tmp.data(), CLR_FMT_MONO, 0, 0.5f);
    EXPECT_EQ(s.Row(0), (std::vector<int>{100, 100}));
    EXPECT_EQ(s.Row(1), (std::vector<int>{200, 200}));
}

TEST(SubPixShift, Rolls) {
    ProgramDepth depth(8);
    struct Case {
        float dx, dy;
        std::vector<int> row;
    } cases[] = {
        {5, 0, {100, 120, 140, 160, 180}}, // a whole width: a shift by 0
        {-5, 0, {100, 120, 140, 160, 180}},   {1, 0, {180, 100, 120, 140, 160}},
        {1.5f, 0, {170, 140, 110, 130, 150}}, // column 0: the mean of the last two columns
        {-1, 3, {120, 140, 160, 180, 100}},   // a whole height down, one column left
    };
    for (const Case& c : cases) {
        Shift s(5, 3);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 5; x++)
                s.src[y * 5 + x] = (uint8_t)(100 + 20 * x);
        IP_SubPixRoll_Buffer(s.src.data(), s.dst.data(), s.tmp.data(), CLR_FMT_MONO, c.dx, c.dy);
        EXPECT_EQ(s.Row(1), c.row) << c.dx << "," << c.dy;
    }
}

TEST(SubPixShift, SameOnEveryProcessorCount) {
    ProgramDepth depth(12);
    const int w = 23, h = 11;
    std::vector<uint8_t> want;
    std::vector<uint8_t> src((size_t)w * h * 8);
    FillRandom(src, 17);
    for (size_t i = 0; i < src.size(); i += 2)
        src[i] &= 0xF0;
    for (int procs : kProcessorCounts) {
        SplitProcs pool(procs);
        std::vector<int32_t> acc((size_t)w * h * 4);
        IP_Init(nullptr, acc.data(), w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0);
        std::vector<uint8_t> dst(src.size()), tmp(src.size());
        IP_SubPixRoll_Buffer(src.data(), dst.data(), tmp.data(), CLR_FMT_RGBA, 3.3f, -7.6f);
        if (want.empty()) want = dst;
        EXPECT_EQ(dst, want) << procs;
    }
    InitFrame(1, 1);
}

} // namespace
