// The filter chain: what each stage kind does to small frames on the direct and the software
// accumulation paths, at 8 and 12 bits, how the chain passes buffers between stages, the mix
// with the source, and the contract checks.
#include "filter/filter.h"

#include <gtest/gtest.h>

#include "filter/filterint.h"
#include "filter/filterpage.h"
#include "filter/filtertest.h"
#include "frame/framehead.h"
#include "tasks/mptest.h"

namespace {

struct MatrixCase {
    const char* what;
    int size;
    std::vector<float> kernel;
    float gain;
    // The expected value at (x, y) from the source picture.
    int (*expect)(const Picture& s, int x, int y, int c, int lmt);
};

TEST(FilterMatrix, StagesOnBothDepthsAndPaths) {
    const MatrixCase cases[] = {
        {"default matrix reproduces its input",
         3,
         {0, 0, 0, 0, 1, 0, 0, 0, 0},
         100,
         [](const Picture& s, int x, int y, int c, int) { return s.at(x, y, c); }},
        {"negative sums clamp at 0",
         3,
         {0, 0, 0, 0, -1, 0, 0, 0, 0},
         100,
         [](const Picture&, int, int, int, int) { return 0; }},
        {"sums clamp at the limit",
         3,
         {0, 0, 0, 0, 3, 0, 0, 0, 0},
         100,
         [](const Picture& s, int x, int y, int c, int lmt) {
             return std::min(lmt, 3 * s.at(x, y, c));
         }},
        // Cell [6][5]: one pixel towards higher x, column 0 repeated (the software accumulation
        // leaves uncovered pixels black).
        {"a 1 at [6][5] shifts right",
         3,
         {0, 0, 0, 0, 0, 1, 0, 0, 0},
         100,
         [](const Picture& s, int x, int y, int c, int) {
             return x == 0 && FilterPath == 2 ? 0 : s.at(std::max(x - 1, 0), y, c);
         }},
        {"gain halves, truncated",
         3,
         {0, 0, 0, 0, 1, 0, 0, 0, 0},
         50,
         [](const Picture& s, int x, int y, int c, int) { return s.at(x, y, c) / 2; }},
    };
    for (int bits : {8, 12})
        for (int path : {2, 3}) {
            FilterFrameSize size(9, 7, bits);
            UsePath use(path);
            for (const MatrixCase& mc : cases) {
                Buffers b;
                b.src.random(bits + path);
                FilterRecord f = EmptyFilter();
                f.stages[0] = MatrixStage(mc.size, mc.kernel);
                f.stages[0].MatrixInfo.Gain = mc.gain;
                b.run(f);
                for (int y = 0; y < 7; y++)
                    for (int x = 0; x < 9; x++)
                        for (int c = 0; c < 3; c++)
                            ASSERT_EQ(b.fil.at(x, y, c), mc.expect(b.src, x, y, c, ClrGetLmt()))
                                << mc.what << " at " << x << "," << y << " bits " << bits
                                << " path " << path;
                EXPECT_EQ(b.res, b.fil) << mc.what << ": effect 100 gives the chain's output";
            }
        }
}

TEST(FilterMatrix, SizeIgnoresCellsOutsideItsWindow) {
    FilterFrameSize size(12, 10);
    Buffers b;
    b.src.random(3);
    FilterRecord f = EmptyFilter();
    f.stages[0] = MatrixStage(3, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    for (int a = 0; a < 11; a++)
        for (int bb = 0; bb < 11; bb++)
            if (std::abs(a - 5) > 1 || std::abs(bb - 5) > 1) {
                f.stages[0].MatrixInfo.Matrix[a][bb] = 7;
            }
    for (int path : {2, 3}) {
        UsePath use(path);
        b.run(f);
        EXPECT_EQ(b.fil, b.src) << "path " << path;
    }
}

// Every stage that does nothing is passed over: the next one reads the last real output.
TEST(FilterChain, SkippedStagesAndBufferHandOver) {
    FilterFrameSize size(8, 6);
    Buffers b;
    b.src.random(5);
    const FilterStage shift = MatrixStage(3, {0, 0, 0, 0, 0, 1, 0, 0, 0});
    FilterStage disabled = shift, bothBypass = shift, none = ProcessStage(FILTER_PROC_NONE);
    disabled.MatrixInfo.Enable = 0;
    bothBypass.MatrixInfo.LumBypass = bothBypass.MatrixInfo.ChrBypass = 1;
    // Shifting stages among skipped ones move the picture once each, whichever buffer the
    // count leaves the output in.
    const FilterStage patterns[][5] = {
        {disabled, none, shift, bothBypass, disabled},
        {disabled, shift, bothBypass, shift, none},
        {shift, bothBypass, shift, none, shift},
        {shift, shift, disabled, shift, shift},
    };
    for (int k = 0; k < 4; k++) {
        FilterRecord f = EmptyFilter();
        std::copy(patterns[k], patterns[k] + 5, f.stages);
        const int shifts = k + 1;
        b.run(f);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(b.fil.at(x, y, 1), b.src.at(std::max(0, x - shifts), y, 1))
                    << shifts << " shifts at " << x << "," << y;
        EXPECT_EQ(b.res, b.fil);
    }
    // No active stage: byte copies of the source.
    FilterRecord f = EmptyFilter();
    f.stages[2] = none;
    b.res.random(1);
    b.fil.random(2);
    b.run(f);
    EXPECT_EQ(b.fil, b.src);
    EXPECT_EQ(b.res, b.src);
}

// Frames of several copying pieces (tens of kilobytes each, the last one short) handed over
// between the chain's buffers on a pool give the bytes one processor gives, in both buffers.
TEST(FilterChain, HandOverOnEveryProcessor) {
    const FilterStage shift = MatrixStage(3, {0, 0, 0, 0, 0, 1, 0, 1, 0});
    FilterRecord filters[3] = {EmptyFilter(), EmptyFilter(), EmptyFilter()}; // none, one, two
    filters[1].stages[1] = shift;
    filters[2].stages[0] = filters[2].stages[3] = shift;
    // What one processor gives, at both depths, for each filter.
    std::vector<std::vector<uint8_t>> src, want;
    {
        MpSession pool(1);
        for (int bits : {8, 12}) {
            FilterFrameSize size(203, 157, bits);
            for (const FilterRecord& f : filters) {
                Buffers b;
                b.src.random(bits);
                b.run(f);
                src.push_back(b.src.bytes);
                want.push_back(b.fil.bytes);
            }
        }
        EXPECT_TRUE(want[0] == src[0]); // byte copies
        EXPECT_FALSE(want[1] == src[1]);
    }
    for (int procs : {2, 0}) {
        MpSession pool(procs);
        size_t k = 0;
        for (int bits : {8, 12}) {
            FilterFrameSize size(203, 157, bits);
            for (const FilterRecord& f : filters) {
                Buffers b;
                b.src.bytes = src[k];
                b.run(f);
                EXPECT_TRUE(b.fil.bytes == want[k]) << bits << " bits, " << procs << " processors";
                EXPECT_TRUE(b.res.bytes == want[k]) << bits << " bits, " << procs << " processors";
                k++;
            }
        }
    }
}

TEST(FilterChain, EffectMixesWithTheSource) {
    FilterFrameSize size(6, 4);
    Buffers b;
    b.src.random(9);
    FilterRecord f = EmptyFilter();
    f.stages[0] = ProcessStage(FILTER_PROC_INVERT);
    const float keep = FilterEffect;
    for (float e : {0.0f, 100.0f, -50.0f, 30.0f}) {
        FilterEffect = e;
        b.run(f);
        for (int i = 0; i < 6 * 4 * 3; i++) {
            const int s = b.src.bytes[i], g = 255 - s;
            const int want = std::clamp(
                (int)std::lround(s * (100 - e) / 100.0) + (int)std::lround(g * e / 100.0), 0, 255);
            ASSERT_EQ(b.fil.bytes[i], g);
            ASSERT_NEAR(b.res.bytes[i], want, 1) << "effect " << e << " sample " << i;
            if (e == 0 || e == 100) {
                ASSERT_EQ(b.res.bytes[i], want);
            }
        }
    }
    FilterEffect = keep;
}

// The box process reads 255 as 240; the median is the median of its box with the edges
// repeated, and writes every pixel it covers.
TEST(FilterProcess, BoxAndMedian) {
    FilterFrameSize size(300, 3);
    Buffers b;
    b.src.random(4);
    FilterRecord f = EmptyFilter();
    auto filtered = [&](int process, int w, int h) {
        f.stages[0] = ProcessStage(process, w, h);
        b.run(f);
        return b.fil.bytes;
    };
    EXPECT_EQ(filtered(FILTER_PROC_RECT, 255, 1), filtered(FILTER_PROC_RECT, 240, 1));
    EXPECT_NE(filtered(FILTER_PROC_RECT, 237, 1), filtered(FILTER_PROC_RECT, 240, 1));

    FilterFrameSize small(5, 4);
    Buffers m;
    const int v[4][5] = {{9, 1, 5, 3, 7}, {2, 8, 4, 6, 0}, {5, 5, 5, 5, 5}, {1, 2, 3, 4, 200}};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++)
            for (int c = 0; c < 3; c++)
                m.src.set(x, y, c, v[y][x] + c);
    m.fil.random(7); // whatever the buffer held must not survive
    FilterRecord mf = EmptyFilter();
    mf.stages[0] = ProcessStage(FILTER_PROC_MEDIAN, 3, 3);
    m.run(mf);
    auto clampAt = [&](int x, int y) { return v[std::clamp(y, 0, 3)][std::clamp(x, 0, 4)]; };
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) {
            std::vector<int> box;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    box.push_back(clampAt(x + dx, y + dy));
            std::nth_element(box.begin(), box.begin() + 4, box.end());
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(m.fil.at(x, y, c), box[4] + c) << x << "," << y;
        }
}

// Keeping the luma of the input: an invert with the luma bypass changes only the colour.
TEST(FilterProcess, BypassKeepsTheChosenChannels) {
    FilterFrameSize size(4, 4);
    Buffers b;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            for (int c = 0; c < 3; c++)
                b.src.set(x, y, c, 128); // grey: its inverse is grey too, one level apart
    b.src.set(1, 1, 0, 200);
    for (int path : {2, 3}) {
        UsePath use(path);
        FilterRecord f = EmptyFilter();
        f.stages[0] = MatrixStage(3, {0, 0, 0, 0, 2, 0, 0, 0, 0}); // doubles every channel
        f.stages[0].MatrixInfo.ChrBypass = 1;
        b.run(f);
        // Doubling a grey doubles its luma; the kept chroma of grey is none.
        EXPECT_NEAR(b.fil.at(3, 3, 0), 255, 1);
        EXPECT_NEAR(b.fil.at(3, 3, 0), b.fil.at(3, 3, 2), 1);
        f.stages[0].MatrixInfo.ChrBypass = 0;
        f.stages[0].MatrixInfo.LumBypass = 1;
        b.run(f);
        // Luma kept: grey stays where it was.
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(b.fil.at(3, 3, c), 128, 1) << "path " << path;
    }
}

TEST(FilterDeath, Contracts) {
    FilterFrameSize size(4, 4);
    Picture a, b2;
    FrameHeader s, d;
    FrameHeaderInit(&s, a.data(), CLR_FMT_RGB, 8, 4, 4);
    FrameHeaderInit(&d, b2.data(), CLR_FMT_RGB, 8, 4, 4);
    FilterStage st = MatrixStage(3, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    st.ProcessInfo.Type = 2;
    EXPECT_DEATH(FilterStageApply(&s, &d, &s, &s, &st), "Assertion failed: 0, file .*filter");
    st.ProcessInfo.Type = 0;
    FrameHeader rgba = d;
    rgba.fmt = CLR_FMT_RGBA;
    EXPECT_DEATH(FilterStageApply(&s, &rgba, &s, &s, &st), "SourceFh->fmt == DestinationFh->fmt");
    st.MatrixInfo.LumBypass = 1;
    EXPECT_DEATH(FilterMatrixApply(&s, &d, nullptr, &st), "TempFh \\|\\|");
    FrameHeader sixteen = s, dst16 = d;
    sixteen.depth = dst16.depth = 16;
    st.MatrixInfo.LumBypass = 0;
    UsePath direct(3);
    EXPECT_DEATH(FilterMatrixApply(&sixteen, &dst16, nullptr, &st), "0");
    FrameHeader narrow = d;
    narrow.active.x2 = 2;
    EXPECT_DEATH(FilterMatrixApply(&s, &narrow, nullptr, &st), "isRectEqual");
    UsePath none(7);
    EXPECT_DEATH(FilterMatrixApply(&s, &d, nullptr, &st), "0");
}

TEST(FilterPaths, BoardRule) {
    EXPECT_EQ(FilterPathForRenderer("REV"), 1);
    EXPECT_EQ(FilterPathForRenderer("IR"), 3);
    EXPECT_EQ(FilterPathForRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"), 2);
    EXPECT_EQ(FilterPathForRenderer(nullptr), 2);
}

// The configuration line chooses any of the three paths; another number keeps the path.
TEST(FilterPaths, ConfigurationLine) {
    UsePath keep(3);
    const int chosen = FilterPathChosen;
    const struct {
        const char* line;
        int path;
    } cases[] = {{"FilterPath 1", 1},
                 {"FilterPath 2", 2},
                 {"FilterPath 4", 2},
                 {"FilterPath 0", 2},
                 {"FilterPath 3", 3}};
    for (const auto& c : cases) {
        FilterPathChosen = 0;
        EXPECT_EQ(FilterConfig(c.line), 1) << c.line;
        EXPECT_EQ(FilterPath, c.path) << c.line;
        EXPECT_EQ(FilterPathChosen, 1) << c.line;
    }
    FilterPathChosen = chosen;
    // Without a graphics context the board's path gives the direct path's sums.
    FilterFrameSize size(9, 7);
    Buffers one, three;
    one.src.random(3);
    three.src = one.src;
    FilterRecord f = EmptyFilter();
    f.stages[0] = MatrixStage(3, {1, 2, 1, 0, 0, 0, -1, -2, -1});
    {
        UsePath board(1);
        one.run(f);
    }
    three.run(f);
    EXPECT_TRUE(one.fil == three.fil);
}

} // namespace
