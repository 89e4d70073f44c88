// The filtered zoom against a second computation written from its definition in numpy
// (imageio/tests/filterzoom.py): every kernel, shrinking and enlarging, with and without blur,
// at 8 and 12 bits, sample for sample. Skipped when python3 with numpy is not installed. And
// bands of rows, worked out alone, against the whole, and the vector loops against the scalar.
#include "imageio/imageio.h"
#include "imageio/imdriver.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Run {
    const std::vector<uint16_t>* src;
    std::vector<uint16_t>* dst;
    int sw, dw;
} g_run;

void GetRow(uint16_t* row, int y) {
    for (int x = 0; x < g_run.sw; ++x)
        row[x] = (*g_run.src)[size_t(y) * size_t(g_run.sw) + size_t(x)];
}
void PutRow(uint16_t* row, int y) {
    for (int x = 0; x < g_run.dw; ++x)
        (*g_run.dst)[size_t(y) * size_t(g_run.dw) + size_t(x)] = row[x];
}

// Detail of every kind: a ramp, hard steps from black to the top value, and noise.
std::vector<uint16_t> ZoomPicture(int w, int h, int top) {
    std::vector<uint16_t> p(size_t(w) * size_t(h));
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            int v = (x * top) / w;
            if ((x / 5 + y / 4) % 3 == 0) v = ((x + y) & 4) ? top : 0;
            if ((y % 7) == 3) v = int((seed >> 8) % uint32_t(top + 1));
            p[size_t(y) * size_t(w) + size_t(x)] = uint16_t(v);
        }
    return p;
}

std::vector<int> Reference(const std::vector<uint16_t>& src, int sw, int sh, int dw, int dh,
                           int code, float blur, int top) {
    testsupport::TempDir dir;
    std::ostringstream in;
    in << sw << ' ' << sh << ' ' << dw << ' ' << dh << ' ' << code << ' ' << blur << ' ' << top
       << '\n';
    for (uint16_t v : src)
        in << v << ' ';
    testsupport::WriteFile(dir / "in.txt", in.str());
    std::string script = (testsupport::SourceDir() / "imageio/tests/filterzoom.py").string();
    std::string out;
    int status =
        testsupport::RunProgram({"/bin/sh", "-c", "exec /usr/bin/python3 \"$0\" < \"$1\" 2>&1",
                                 script, (dir / "in.txt").string()},
                                &out);
    EXPECT_EQ(status, 0) << out;
    std::vector<int> values;
    std::istringstream words(out);
    for (int v; words >> v;)
        values.push_back(v);
    return values;
}

// One resize: sizes, kernel code, blur and top value.
struct ZoomCase {
    int sw, sh, dw, dh, code;
    float blur;
    int top;
};

TEST(FilterZoomReference, EveryKernelMatchesTheNumpyComputation) {
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}) != 0)
        GTEST_SKIP() << "python3 with numpy is not installed";
    using Case = ZoomCase;
    const Case cases[] = {
        {41, 23, 17, 9, 1, 1.0f, 255},   {41, 23, 17, 9, 2, 1.0f, 255},
        {41, 23, 17, 9, 3, 1.0f, 255},   {41, 23, 17, 9, 4, 1.0f, 255},
        {41, 23, 17, 9, 5, 1.0f, 255},   {19, 13, 61, 37, 4, 1.0f, 255},
        {19, 13, 61, 37, 2, 1.0f, 255},  {19, 13, 108, 82, 4, 1.0f, 255},
        {48, 30, 48, 30, 4, 1.0f, 255},  {40, 31, 17, 45, 4, 1.0f, 4095},
        {40, 31, 20, 15, 3, 2.0f, 4095}, {33, 1, 70, 1, 4, 1.0f, 255},
        {1, 1, 4, 4, 2, 1.0f, 255},      {27, 20, 13, 50, 5, 1.5f, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                        << " kernel " << c.code << " blur " << c.blur);
        std::vector<uint16_t> src = ZoomPicture(c.sw, c.sh, c.top),
                              dst(size_t(c.dw) * size_t(c.dh));
        g_run = {&src, &dst, c.sw, c.dw};
        IM_FilterZoom(GetRow, PutRow, c.sw, c.sh, c.dw, c.dh, c.code, c.blur, c.top);
        std::vector<int> ref = Reference(src, c.sw, c.sh, c.dw, c.dh, c.code, c.blur, c.top);
        ASSERT_EQ(ref.size(), dst.size());
        int differ = 0, first = -1;
        for (size_t i = 0; i < dst.size(); ++i)
            if (dst[i] != ref[i] && differ++ == 0) first = int(i);
        EXPECT_EQ(differ, 0) << "first at " << first << ": ours " << dst[size_t(first)]
                             << ", numpy " << ref[size_t(first)];
    }
}

// Any cut of the destination rows into bands, each worked out alone (as pixcopy's threads do),
// puts out the whole resize's samples; rows outside the picture are left alone.
TEST(FilterZoomRows, BandsEqualTheWhole) {
    struct Case {
        int sw, sh, dw, dh, code;
        float blur;
        std::vector<int> cuts; // band boundaries inside 0..dh
    };
    const Case cases[] = {
        {205, 157, 72, 55, 4, 1.0f, {1, 2, 27, 54}},    // shrink: bands of 1 row at both ends
        {72, 55, 205, 157, 4, 1.0f, {13, 14, 80, 156}}, // enlarge
        {90, 61, 33, 29, 5, 2.0f, {7, 19}},             // wide blurred kernel
        {90, 61, 33, 29, 1, 1.0f, {3, 4, 5, 6}},        // box
        {90, 61, 130, 70, 0, 1.0f, {9, 35}},            // point sampling
        {40, 1, 70, 1, 2, 1.0f, {}},                    // a single row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                        << " kernel " << c.code);
        std::vector<uint16_t> src = ZoomPicture(c.sw, c.sh, 255);
        std::vector<uint16_t> whole(size_t(c.dw) * size_t(c.dh), 7);
        g_run = {&src, &whole, c.sw, c.dw};
        IM_FilterZoom(GetRow, PutRow, c.sw, c.sh, c.dw, c.dh, c.code, c.blur, 255);
        std::vector<uint16_t> banded(whole.size(), 7);
        g_run = {&src, &banded, c.sw, c.dw};
        std::vector<int> edges = {0};
        edges.insert(edges.end(), c.cuts.begin(), c.cuts.end());
        edges.push_back(c.dh);
        for (size_t b = edges.size() - 1; b-- > 0;) // last band first: no state carries over
            IM_FilterZoomRows(GetRow, PutRow, c.sw, c.sh, c.dw, c.dh, c.code, c.blur, 255, edges[b],
                              edges[b + 1] - edges[b]);
        EXPECT_TRUE(banded == whole);
        // Bands reaching past the picture write only its rows.
        std::vector<uint16_t> past(whole.size(), 7);
        g_run = {&src, &past, c.sw, c.dw};
        IM_FilterZoomRows(GetRow, PutRow, c.sw, c.sh, c.dw, c.dh, c.code, c.blur, 255, -3, 4);
        IM_FilterZoomRows(GetRow, PutRow, c.sw, c.sh, c.dw, c.dh, c.code, c.blur, 255, 1,
                          c.dh + 50);
        IM_FilterZoomRows(GetRow, PutRow, c.sw, c.sh, c.dw, c.dh, c.code, c.blur, 255, c.dh, 3);
        EXPECT_TRUE(past == whole);
    }
}

// Resizes of other sizes and kernels made at the same time on several threads, in bands, one
// after another on each: every band still comes out as in its own whole resize (the tables
// across a row are shared between the bands of a resize: no resize takes another's).
thread_local Run t_run;
void ThreadGetRow(uint16_t* row, int y) {
    for (int x = 0; x < t_run.sw; ++x)
        row[x] = (*t_run.src)[size_t(y) * size_t(t_run.sw) + size_t(x)];
}
void ThreadPutRow(uint16_t* row, int y) {
    for (int x = 0; x < t_run.dw; ++x)
        (*t_run.dst)[size_t(y) * size_t(t_run.dw) + size_t(x)] = row[x];
}

TEST(FilterZoomRows, ConcurrentResizesOfOtherSizesKeepTheirOwnTables) {
    const ZoomCase cases[] = {
        {205, 157, 72, 55, 4, 1.0f, 255},
        {205, 157, 72, 55, 4, 1.5f, 255}, // the same sizes, another blur
        {72, 55, 205, 157, 4, 1.0f, 255},
        {205, 157, 73, 55, 2, 1.0f, 255},
    };
    std::vector<std::vector<uint16_t>> src, whole;
    for (const ZoomCase& c : cases) {
        src.push_back(ZoomPicture(c.sw, c.sh, c.top));
        whole.emplace_back(size_t(c.dw) * size_t(c.dh));
        g_run = {&src.back(), &whole.back(), c.sw, c.dw};
        IM_FilterZoom(GetRow, PutRow, c.sw, c.sh, c.dw, c.dh, c.code, c.blur, c.top);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 12; ++round) {
                const size_t i = size_t(t + round) % std::size(cases);
                const ZoomCase& c = cases[i];
                std::vector<uint16_t> made(whole[i].size(), 7);
                t_run = {&src[i], &made, c.sw, c.dw};
                for (int first = 0; first < c.dh; first += 9)
                    IM_FilterZoomRows(ThreadGetRow, ThreadPutRow, c.sw, c.sh, c.dw, c.dh, c.code,
                                      c.blur, c.top, first, 9);
                if (made != whole[i]) wrong++;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The vector loops give the scalar loops' samples bit for bit: every kernel, shrinking (by
// two or less, by little more, by 5.7 and by 13: the contributors of eight outputs within 16,
// 32, 64 samples and beyond) and enlarging (outputs of one contributor among them), blurred, 12 and
// 16 bits, rows that end inside a block of eight and rows narrower than one.
TEST(FilterZoomRows, VectorLoopsEqualScalar) {
    using Case = ZoomCase;
    const Case cases[] = {
        {2048, 61, 720, 21, 4, 1.0f, 255},  {720, 40, 4096, 170, 4, 1.0f, 255},
        {4096, 30, 720, 7, 4, 1.0f, 255},   {4000, 20, 300, 5, 2, 1.0f, 255}, // by 5.7 and 13
        {301, 77, 97, 33, 5, 1.0f, 4095},   {97, 33, 301, 77, 3, 1.0f, 4095},
        {300, 50, 101, 50, 1, 1.0f, 255},   {101, 50, 300, 50, 2, 2.5f, 255},
        {64, 30, 7, 13, 4, 1.0f, 255},      {13, 9, 800, 40, 4, 1.0f, 255},
        {301, 40, 150, 20, 4, 1.0f, 65535}, // words, the overshoot clamped at both ends
        {4096, 20, 2048, 10, 4, 1.0f, 255}, {999, 31, 577, 16, 3, 1.0f, 4095}, // by 2 and less
        {1027, 9, 515, 4, 4, 1.0f, 255},    {515, 9, 1027, 17, 4, 1.0f, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                        << " kernel " << c.code);
        std::vector<uint16_t> src = ZoomPicture(c.sw, c.sh, c.top);
        std::vector<uint16_t> scalar(size_t(c.dw) * size_t(c.dh)), vector(scalar.size());
        IM_FilterZoomScalarOnly = true;
        g_run = {&src, &scalar, c.sw, c.dw};
        IM_FilterZoom(GetRow, PutRow, c.sw, c.sh, c.dw, c.dh, c.code, c.blur, c.top);
        IM_FilterZoomScalarOnly = false;
        g_run = {&src, &vector, c.sw, c.dw};
        IM_FilterZoom(GetRow, PutRow, c.sw, c.sh, c.dw, c.dh, c.code, c.blur, c.top);
        EXPECT_TRUE(vector == scalar);
    }
}

} // namespace
