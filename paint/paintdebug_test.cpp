// Reveal test, stopwatch, GL names, and buffer dumps read back by ImageMagick and netpbm.
#include "paint/paintdebug.h"

#include "frame/colordepth.h"
#include "paint/paintbuftest.h"
#include "paint/paintstate.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <random>
#include <string>

namespace {

TEST(PaintDebug, RevealMediaByMediumAndFilter) {
    PaintContext c{};
    for (int medium = 0; medium < PAINT_MEDIUM_COUNT; medium++)
        for (int filter : {0, 1}) {
            c.medium = medium;
            c.filter = filter;
            EXPECT_EQ(PaintIsRevealMedium(&c), medium <= 4 || filter ? 1 : 0) << medium;
        }
}

TEST(PaintDebug, StopwatchBorrowsAcrossTheSecond) {
    timeval now;
    gettimeofday(&now, nullptr);
    // A start 1.5 s ago whose microseconds are larger than now's when now's are below 500000.
    long sec = now.tv_sec - 1, usec = now.tv_usec - 500000;
    if (usec < 0) sec -= 1, usec += 1000000;
    PaintSetTimerStart(sec, usec);
    const uint32_t e = PaintGetElapsedUsec();
    EXPECT_GE(e, 1500000u);
    EXPECT_LT(e, 1500000u + 2000000u); // a busy machine may pause the test a while
    // Prints only while the microseconds have grown past the start's.
    PaintSetTimerStart(now.tv_sec, 999999);
    testing::internal::CaptureStdout();
    PaintLogTimer("dab");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    PaintSetTimerStart(now.tv_sec - 1, 0);
    testing::internal::CaptureStdout();
    PaintLogTimer("dab");
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("dab: sec = ", 0), 0u);
}

TEST(PaintDebug, GlNamesInABufferOfTheirOwn) {
    const char* a = GetGLBuffer(GL_BACK);
    EXPECT_STREQ(a, "GL_BACK");
    const char* b = GetGLBuffer(GL_FRONT_AND_BACK);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "GL_FRONT_AND_BACK");
    EXPECT_STREQ(GetBlendFunc(GL_ONE_MINUS_DST_ALPHA), "GL_ONE_MINUS_DST_ALPHA");
    EXPECT_STREQ(GetGLMatrixMode(GL_COLOR), "GL_COLOR");
    EXPECT_STREQ(GetGLTexEnvMode(GL_REPLACE), "GL_REPLACE_EXT");
    EXPECT_STREQ(GetGLMatrixMode(GL_BACK), "GL_UNKNOWN_0x405");
}

// The buffer's active rectangle as a binary PPM (top row first, samples big-endian at 16 bits).
std::string Ppm(const FrameHeader& fh, bool alpha) {
    const Rect& a = fh.active;
    const int w = getRectWidth(&a), h = getRectHeight(&a);
    const bool wide = fh.depth != 8;
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                      (wide ? "65535" : "255") + "\n";
    for (int y = a.y2; y >= a.y1; y--)
        for (int x = a.x1; x <= a.x2; x++) {
            const unsigned char* p = FrameHeaderPixel(&fh, x, y);
            for (int c = 0; c < 3; c++) {
                const int ch = alpha ? 3 : c;
                if (!wide) {
                    out += char(p[ch]);
                } else {
                    uint16_t v;
                    memcpy(&v, p + 2 * ch, 2);
                    out += char(v >> 8);
                    out += char(v & 255);
                }
            }
        }
    return out;
}

// The samples of a binary PPM: what follows the header's fourth token and its one blank.
std::string PpmSamples(const std::string& ppm) {
    size_t p = 0;
    for (int token = 0; token < 4; token++) {
        p = ppm.find_first_not_of(" \n", p);
        p = ppm.find_first_of(" \n", p);
    }
    return p == std::string::npos ? std::string() : ppm.substr(p + 1);
}

unsigned MaxVal(const std::string& ppm) {
    size_t p = 0;
    for (int token = 0; token < 4; token++) {
        p = ppm.find_first_not_of(" \n", p);
        if (token < 3) p = ppm.find_first_of(" \n", p);
    }
    return unsigned(std::stoul(ppm.substr(p)));
}

// The samples as numbers (two bytes, big-endian, beyond 8 bits).
std::vector<unsigned> Values(const std::string& ppm, int depth) {
    const std::string s = PpmSamples(ppm);
    std::vector<unsigned> v;
    const bool wide = depth != 8 || MaxVal(ppm) > 255;
    for (size_t i = 0; i + (wide ? 1 : 0) < s.size(); i += wide ? 2 : 1)
        v.push_back(wide ? unsigned((unsigned char)s[i]) << 8 | (unsigned char)s[i + 1]
                         : unsigned((unsigned char)s[i]));
    return v;
}

class PaintDump : public ::testing::TestWithParam<int> {};

TEST_P(PaintDump, DumpsReadBackEqualToTheBuffer) {
    const int depth = GetParam();
    ClrSetDepth(depth, 0);
    constexpr int FW = 40, FH = 30;
    SmallPaintPool pool(size_t(FW) * FH * 4 * (depth == 8 ? 1 : 2), 2);
    ASSERT_EQ(PaintRegisterBufType(PAINT_BUF_FRAME, FW, FH, depth, CLR_FMT_RGBA), 1);
    ASSERT_EQ(PaintEstablishBufferAlias(PAINT_BUF_WIDE, PAINT_BUF_FRAME), 1);
    PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_NE(b, nullptr);
    std::mt19937 rng(depth);
    if (depth == 8) {
        for (int i = 0; i < b->Fh.size; i++)
            static_cast<uint8_t*>(b->Fh.buffer)[i] = uint8_t(rng());
    } else {
        for (int i = 0; i < b->Fh.size / 2; i++)
            static_cast<uint16_t*>(b->Fh.buffer)[i] = uint16_t((rng() & 4095) << 4);
    }
    setRect(&b->Fh.active, 3, 2, 39, 24); // an odd part of the frame
    testsupport::TempDir dir;
    const std::string name = (dir / "dump").string();
    ASSERT_EQ(PaintWriteBufferToFile(b, name.c_str(), 1), 1);
    const int freeBefore = PaintGetNumBufsFree(PAINT_BUF_FRAME);

    std::string out;
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/identify", "-format", "%w %h %z %[channels]",
                                       "sgi:" + name + ".rgb"},
                                      &out),
              0);
    EXPECT_EQ(out.substr(0, out.find(' ', out.find(' ', out.find(' ') + 1) + 1)),
              depth == 8 ? "37 23 8" : "37 23 16");
    for (bool alpha : {false, true}) {
        const std::string file = name + (alpha ? ".alpha" : ".rgb");
        const std::string ref = (dir / (alpha ? "ref_alpha.ppm" : "ref.ppm")).string();
        testsupport::WriteFile(ref, Ppm(b->Fh, alpha));
        // ImageMagick: no pixel differs.
        std::string ae;
        testsupport::RunProgram(
            {"/usr/bin/compare", "-metric", "AE", "sgi:" + file, ref, "null:"}, &ae);
        EXPECT_EQ(ae.substr(0, ae.find_first_not_of("0123456789")), "0") << file << ": " << ae;
        // netpbm's own reader: byte for byte the reference.
        const std::string pnm = (dir / "netpbm.ppm").string();
        ASSERT_EQ(testsupport::RunProgram({"/bin/sh", "-c", "exec /usr/bin/sgitopnm \"$0\" > \"$1\" 2>/dev/null",
                                           file, pnm}),
                  0);
        // netpbm reads the file's range [pixmin, pixmax] (the smallest and largest sample the
        // writer recorded) as [0, maxval]: every sample less the smallest.
        const std::string got = testsupport::ReadFile(pnm), want = testsupport::ReadFile(ref);
        EXPECT_EQ(got.substr(0, 9), want.substr(0, 9)) << file; // P6 and the size
        const std::vector<unsigned> g = Values(got, depth), w = Values(want, depth);
        ASSERT_EQ(g.size(), w.size());
        const unsigned low = *std::min_element(w.begin(), w.end());
        const unsigned high = *std::max_element(w.begin(), w.end());
        EXPECT_EQ(MaxVal(got), high - low) << file;
        int wrong = 0;
        for (size_t i = 0; i < g.size(); i++)
            wrong += g[i] != w[i] - low;
        EXPECT_EQ(wrong, 0) << file;
    }
    PaintReleaseBuffer(b);
    EXPECT_EQ(PaintGetNumBufsFree(PAINT_BUF_FRAME), freeBefore + 1); // its scratch came back

    // Nothing to dump into: refused, no file.
    std::vector<PaintBuffer*> held;
    PaintBuffer* again = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    while (PaintBuffer* h = PaintGetLockedBuffer(PAINT_BUF_FRAME))
        held.push_back(h);
    EXPECT_EQ(PaintWriteBufferToFile(again, (dir / "none").c_str(), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.rgb"));
    ClrSetDepth(8, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, PaintDump, ::testing::Values(8, 12));

} // namespace
