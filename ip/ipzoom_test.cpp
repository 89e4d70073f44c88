// Resize: sampling positions, layout and depth conversion, field modes, box averaging, the
// work split and the contract checks.
#include "ip/ipzoom.h"

#include <gtest/gtest.h>

#include "base/videostandard.h"
#include "ip/ipcolour.h"
#include "ip/iptest.h"
#include "ip/ipzoom_kernels.h"
#include "tasks/mpfork.h"

namespace {

// A one-channel 8-bit frame whose pixel (x, y) holds 16 y + x.
TestFrame Ramp(int w, int h) {
    TestFrame f(CLR_FMT_MONO, 8, w, h);
    // Each value names its own source position while w is at most 16 and 16 y + x fits a byte: 37
    // is row 2, column 5.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            *FrameHeaderPixel(&f.fh, x, y) = (uint8_t)(16 * y + x);
    return f;
}

// Each case lists, per destination column and row, the source index expected there. From 9 to 3
// columns the ratio is 8 / 2 = 4, giving 0, 4, 8; from 2 to 4 it is 1 / 3, so column 2 gives .67 +
// .5 = 1.17, cut to 1.
TEST(Zoom, SamplingPositions) {
    struct Case {
        int sw, sh, dw, dh;
        std::vector<int> cols, rows;
    } cases[] = {
        {2, 2, 4, 4, {0, 0, 1, 1}, {0, 0, 1, 1}}, // ratio 1/3: 0, .33, .67, 1
        {5, 3, 1, 1, {0}, {0}},                   // one pixel takes the first
        {9, 5, 3, 3, {0, 4, 8}, {0, 2, 4}},       // corners aligned
        {4, 4, 4, 4, {0, 1, 2, 3}, {0, 1, 2, 3}}, // no zoom copies
    };
    for (const Case& c : cases) {
        TestFrame s = Ramp(c.sw, c.sh);
        TestFrame d(CLR_FMT_MONO, 8, c.dw, c.dh);
        IP_Zoom_Buffer(&s.fh, &d.fh, 0, VIDEO_NON_INTERLACED_ENUM);
        for (int y = 0; y < c.dh; y++)
            for (int x = 0; x < c.dw; x++)
                EXPECT_EQ(*FrameHeaderPixel(&d.fh, x, y), 16 * c.rows[y] + c.cols[x])
                    << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << x << ","
                    << y;
    }
}

TEST(Zoom, ActiveRectanglesOnly) {
    TestFrame s = Ramp(8, 8);
    // Both rectangles are 4 by 4, so the ratio is 1 and only the offsets matter: destination (1,
    // 1) takes source (2, 3), which holds 16 x 3 + 2 = 50.
    setRect(&s.fh.active, 2, 3, 5, 6);
    TestFrame d(CLR_FMT_MONO, 8, 6, 6);
    // The filler 0xEE (238) lies above the ramp's largest value, 16 x 7 + 7 = 119, so a stray
    // write of a sampled pixel cannot pass for untouched memory.
    std::fill(d.bytes.begin(), d.bytes.end(), 0xEE);
    setRect(&d.fh.active, 1, 1, 4, 4);
    IP_Zoom_Buffer(&s.fh, &d.fh, 0, VIDEO_NON_INTERLACED_ENUM);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            uint8_t v = *FrameHeaderPixel(&d.fh, x, y);
            if (x >= 1 && x <= 4 && y >= 1 && y <= 4)
                EXPECT_EQ(v, 16 * (y + 2) + (x + 1));
            else
                EXPECT_EQ(v, 0xEE);
        }
}

// Conversions of one pixel between the format classes and the two depths.
TEST(Zoom, PixelConversions) {
    // Must come before the array below: its last expected value reads the luma tables while the
    // array is being initialised.
    IP_RGB_to_YUV_Init();
    struct Case {
        int sfmt, sdepth;
        std::vector<uint16_t> in;
        int dfmt, ddepth;
        std::vector<uint16_t> before, out;
    } cases[] = {
        {1, 8, {200}, 3, 8, {0, 0, 0}, {200, 200, 200}},
        {1, 8, {200}, 6, 8, {0, 0, 0, 9}, {200, 200, 200, 200}},   // alpha takes the grey too
        {3, 8, {10, 20, 30}, 6, 8, {0, 0, 0, 9}, {10, 20, 30, 9}}, // alpha kept
        {6, 8, {10, 20, 30, 40}, 3, 8, {0, 0, 0}, {10, 20, 30}},
        {6, 8, {10, 20, 30, 40}, 6, 8, {0, 0, 0, 0}, {10, 20, 30, 40}},
        {1, 8, {255}, 1, 12, {0}, {0xFFF0}},
        {1, 8, {128}, 1, 12, {0}, {0x8080}},
        {1, 12, {0xABC0}, 1, 8, {0}, {0xAB}},
        {3, 8, {0, 0, 255}, 1, 8, {0}, {29}}, // luma of pure blue
        {3, 8, {255, 255, 255}, 1, 12, {0}, {0xFFF0}},
        {3, 12, {0xFFF0, 0xFFF0, 0xFFF0}, 1, 8, {0}, {255}},
        {3,
         12,
         {0x1000, 0x2000, 0x3000},
         1,
         12,
         {0},
         {(uint16_t)(((IP_MonoRed[0x100] + IP_MonoGreen[0x200] + IP_MonoBlue[0x300]) >> 12) << 4)}},
    };
    // At 12 bits the sample sits in the upper bits of a 16-bit word. Widening 128 gives ((128 <<
    // 4) | (128 >> 4)) << 4 = 0x8080, so 255 reaches full scale at 0xFFF0; narrowing 0xABC0 is a
    // shift by 8, to 0xAB.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sfmt) + "/" + std::to_string(c.sdepth) + " -> " +
                     std::to_string(c.dfmt) + "/" + std::to_string(c.ddepth));
        // With one pixel on each side both ratios are 1 and index 0 is sampled, which leaves the
        // conversion as the only thing that can change the result.
        TestFrame s(c.sfmt, c.sdepth, 1, 1), d(c.dfmt, c.ddepth, 1, 1);
        for (size_t i = 0; i < c.in.size(); i++) {
            if (c.sdepth == 8)
                s.bytes[i] = (uint8_t)c.in[i];
            else
                s.Words()[i] = c.in[i];
        }
        // The destination is preloaded so that a kept alpha can be told from a written one: the 9
        // survives an RGB source but gives way to 200 from a grey one.
        for (size_t i = 0; i < c.before.size(); i++) {
            if (c.ddepth == 8)
                d.bytes[i] = (uint8_t)c.before[i];
            else
                d.Words()[i] = c.before[i];
        }
        IP_Zoom_Buffer(&s.fh, &d.fh, 0, VIDEO_NON_INTERLACED_ENUM);
        for (size_t i = 0; i < c.out.size(); i++)
            EXPECT_EQ(c.ddepth == 8 ? d.bytes[i] : d.Words()[i], c.out[i]) << "element " << i;
    }
}

// Field modes pick rows of one parity (absolute row numbers), never past the rectangle.
TEST(Zoom, FieldModes) {
    VideoStandard = VIDEO_STANDARD_NTSC;
    VideoFieldDominance = 0;
    // The expected rows are built from the parities returned here, so the table holds whichever
    // field has the even lines.
    const int p1 = VideoFieldParity(1), p2 = VideoFieldParity(2);
    TestFrame s = Ramp(1, 8);
    TestFrame d(CLR_FMT_MONO, 8, 1, 8);
    struct Case {
        int mode;
        std::vector<int> rows;
    } cases[] = {
        {VIDEO_FIELD_1_ENUM, {p1, p1, 2 + p1, 2 + p1, 4 + p1, 4 + p1, 6 + p1, 6 + p1}},
        {VIDEO_FIELD_2_ENUM, {p2, p2, 2 + p2, 2 + p2, 4 + p2, 4 + p2, 6 + p2, 6 + p2}},
        {VIDEO_INTERLACED_ENUM, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    // Heights are equal, so the nearest row t is y itself and the mode only replaces its lowest
    // bit. For y = 5 a field of parity 0 gives row 4 and one of parity 1 gives row 5; interlaced
    // mode puts back y's own bit and so copies the frame.
    for (const Case& c : cases)
        for (int y = 0; y < 8; y++) {
            IP_Zoom_Buffer(&s.fh, &d.fh, 0, c.mode);
            EXPECT_EQ(*FrameHeaderPixel(&d.fh, 0, y), 16 * c.rows[y])
                << "mode " << c.mode << " row " << y;
        }
    // A rectangle ending on an even row asked for odd rows stays inside it.
    TestFrame t = Ramp(1, 5);
    TestFrame e(CLR_FMT_MONO, 8, 1, 5);
    // Destination row 4 maps to t = 4 and is itself even, so the last row of the rectangle is
    // selected unchanged.
    IP_Zoom_Buffer(&t.fh, &e.fh, 0, VIDEO_INTERLACED_ENUM);
    EXPECT_EQ(*FrameHeaderPixel(&e.fh, 0, 4), 16 * 4);
    TestFrame odd = Ramp(1, 5);
    TestFrame e2(CLR_FMT_MONO, 8, 1, 3);
    // Chooses field 2 when field 1 has parity 0, so that odd rows are requested. Going from 5 rows
    // to 3 the ratio is 2 and row 2 lands on t = 4; the odd parity makes that 5, past the last row
    // 4, and FieldRow steps back by two to 3.
    IP_Zoom_Buffer(&odd.fh, &e2.fh, 0, p1 == 0 ? VIDEO_FIELD_2_ENUM : VIDEO_FIELD_1_ENUM);
    EXPECT_EQ(*FrameHeaderPixel(&e2.fh, 0, 2), 16 * 3); // row 5 would be past the frame
}

TEST(Zoom, BoxAverage) {
    for (int depth : {8, 12}) {
        // The three factors reach the three ways AverageRows divides: an area of 4 by shifting, 9
        // by a constant, and 16 by the general division.
        for (int f : {2, 3, 4}) {
            TestFrame s(CLR_FMT_RGBA, depth, 6 * f, 3 * f);
            FillRandom(s.bytes, f);
            if (depth == 12)
                for (int i = 0; i < 6 * f * 3 * f * 4; i++)
                    s.Words()[i] &= 0xFFF0;
            TestFrame d(CLR_FMT_RGBA, depth, 6, 3);
            FillRandom(d.bytes, 100);
            TestFrame before = d;
            IP_Zoom_Buffer(&s.fh, &d.fh, 1, VIDEO_NON_INTERLACED_ENUM);
            for (int y = 0; y < 3; y++)
                for (int x = 0; x < 6; x++)
                    for (int c = 0; c < 4; c++) {
                        unsigned sum = 0;
                        for (int j = 0; j < f; j++)
                            for (int i = 0; i < f; i++) {
                                const uint8_t* p = FrameHeaderPixel(&s.fh, x * f + i, y * f + j);
                                // Samples are brought down to 12 bits before summing, as the
                                // kernel does, because the order affects the truncation: samples
                                // 1, 2, 2, 2 sum to 7, average to 1 and are stored as 16, whereas
                                // their raw words would average to 112 / 4 = 28.
                                sum += depth == 8 ? p[c]
                                                  : reinterpret_cast<const uint16_t*>(p)[c] >> 4;
                            }
                        const uint8_t* o = FrameHeaderPixel(&d.fh, x, y);
                        const uint8_t* b = FrameHeaderPixel(&before.fh, x, y);
                        unsigned got = depth == 8 ? o[c] : reinterpret_cast<const uint16_t*>(o)[c];
                        unsigned was = depth == 8 ? b[c] : reinterpret_cast<const uint16_t*>(b)[c];
                        // Averaging writes elements 0 to 2 and leaves alpha as it was. The mean is
                        // cut, not rounded: with f = 3 a sum of 1000 gives 111, stored at 12 bits
                        // as 111 << 4 = 1776.
                        unsigned want =
                            c == 3 ? was : (depth == 8 ? sum / (f * f) : (sum / (f * f)) << 4);
                        ASSERT_EQ(got, want)
                            << depth << " f " << f << " " << x << "," << y << " c" << c;
                    }
        }
    }
}

// The split gives the caller's result byte for byte on 1, 2, 3 and 8 processors.
TEST(Zoom, SplitEqualsNoMp) {
    IP_RGB_to_YUV_Init();
    struct Case {
        int sfmt, sdepth, sw, sh, dfmt, ddepth, dw, dh, avg;
    } cases[] = {
        {3, 8, 720, 576, 6, 12, 333, 201, 0},
        {6, 12, 97, 61, 1, 8, 250, 130, 0},
        {3, 12, 96, 60, 3, 12, 48, 20, 1},
    };
    // None of the row counts 201, 130 and 20 divides by 8 (201 = 25 x 8 + 1), so eight shares
    // cannot all be equal. The last case averages with different factors, 2 across and 3 down.
    for (const Case& c : cases) {
        TestFrame s(c.sfmt, c.sdepth, c.sw, c.sh);
        FillRandom(s.bytes, 3);
        TestFrame ref(c.dfmt, c.ddepth, c.dw, c.dh);
        IP_Zoom_BufferNoMp(&s.fh, &ref.fh, c.avg, VIDEO_NON_INTERLACED_ENUM);
        for (int n : kProcessorCounts) {
            SplitProcs procs(n);
            // Confirms that the split sees n processors, since the comparison below would also
            // pass on an unsplit run. An entry of 0 skips the check.
            if (n) {
                ASSERT_EQ(IpSplitProcs(), n);
            }
            TestFrame d(c.dfmt, c.ddepth, c.dw, c.dh);
            IP_Zoom_Buffer(&s.fh, &d.fh, c.avg, VIDEO_NON_INTERLACED_ENUM);
            // The whole buffer is compared, including the alpha that an RGB source never writes,
            // so both frames have to start with the same contents.
            EXPECT_EQ(d.bytes, ref.bytes) << n << " processors";
        }
    }
}

// 8-bit RGB and RGBA point sampling in vector blocks gives the scalar loop's bytes: enlarged
// and reduced (up to the widest span a block takes, and past it), rows that end inside a block,
// rectangles off the frames' corners, and the alpha that RGB sources leave alone.
TEST(Zoom, VectorBlocksEqualScalar) {
    struct Case {
        int sfmt, sw, sh, dfmt, dw, dh;
        int sx1 = 0, dx1 = 0;
    } cases[] = {
        {3, 720, 576, 6, 1000, 750},     // the viewer: RGB into RGBA
        {3, 2048, 1556, 6, 1000, 750},   // reduced by 2.05
        {3, 100, 40, 6, 37, 20},         // by 2.75: about the widest span
        {3, 300, 40, 6, 100, 20},        // by 3: every block scalar
        {6, 333, 70, 6, 517, 90},        // RGBA into RGBA, alpha copied
        {6, 250, 70, 3, 161, 50},        // RGBA into RGB
        {3, 64, 20, 3, 99, 30},          // RGB into RGB
        {3, 17, 9, 6, 15, 9},            // narrower than a block
        {3, 160, 50, 6, 120, 40, 13, 7}, // rectangles off the left edges
    };
    // A full block spans 15 steps plus one pixel. From 100 to 37 that is 41 x 3 + 3 = 126 bytes,
    // within the 128 limit. From 300 to 100 it is at least 45 x 3 + 3 = 138, which goes to the
    // scalar loop, while the last block has only 4 pixels, spans 30 bytes and can still be
    // permuted, so one row mixes both paths.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " fmt " +
                     std::to_string(c.sfmt) + " -> " + std::to_string(c.dw) + "x" +
                     std::to_string(c.dh) + " fmt " + std::to_string(c.dfmt));
        TestFrame s(c.sfmt, 8, c.sw, c.sh);
        FillRandom(s.bytes, 5);
        // The offset moves the left edge alone and so narrows the rectangle: 160 - 13 = 147 source
        // columns go to 120 - 7 = 113. The right edge stays on the frame's last pixel, where the
        // masked loads and stores have to stop.
        setRect(&s.fh.active, c.sx1, 0, c.sw - 1, c.sh - 1);
        TestFrame scalar(c.dfmt, 8, c.dw, c.dh), vector(c.dfmt, 8, c.dw, c.dh);
        FillRandom(scalar.bytes, 6);
        // Both outputs start from the same random bytes, so an alpha or a margin byte written by
        // just one of the paths shows up as a difference.
        vector.bytes = scalar.bytes;
        setRect(&scalar.fh.active, c.dx1, 0, c.dw - 1, c.dh - 1);
        vector.fh.active = scalar.fh.active;
        IpZoomScalarOnly = true;
        IP_Zoom_BufferNoMp(&s.fh, &scalar.fh, 0, VIDEO_NON_INTERLACED_ENUM);
        // HaveVectorPermute reads this flag on each call, so it must be cleared before the second
        // resize or both would take the scalar loop. On a processor without the byte permute both
        // do so anyway, and the comparison then says nothing about the blocks.
        IpZoomScalarOnly = false;
        IP_Zoom_BufferNoMp(&s.fh, &vector.fh, 0, VIDEO_NON_INTERLACED_ENUM);
        // Comparing inside EXPECT_TRUE keeps a failure from printing the buffers, which reach 1000
        // x 750 x 4 = 3,000,000 bytes.
        EXPECT_TRUE(vector.bytes == scalar.bytes);
    }
}

// The base call, 8 by 8 RGB into 4 by 4, is valid for sampling and averaging alike, and each case
// spoils it so that the named check is the first to fail. The texts are regular expressions, hence
// the escaped brackets and bars.
TEST(ZoomDeath, ContractChecks) {
    TestFrame s(CLR_FMT_RGB, 8, 8, 8), d(CLR_FMT_RGB, 8, 4, 4);
    std::vector<uint8_t> before = d.bytes;
    struct Case {
        const char* text;
        void (*setup)(FrameHeader& s, FrameHeader& d, int& avg, int& mode);
    } cases[] = {
        {"srcFh->outside == FALSE",
         [](FrameHeader& s, FrameHeader&, int&, int&) { s.outside = 1; }},
        {"dstFh->outside == FALSE",
         [](FrameHeader&, FrameHeader& d, int&, int&) { d.outside = 1; }},
        {"dstWidth > 0", [](FrameHeader&, FrameHeader& d, int&, int&) { d.active.x2 = -1; }},
        {"\\(xZoomType == IntMin\\) && \\(yZoomType == IntMin\\)",
         [](FrameHeader& s, FrameHeader&, int& a, int&) {
             a = 1;
             // Leaves 4 source rows for 4 destination rows, which is NoZoom, not IntMin, while the
             // width still reduces by 2.
             s.active.y2 = 3;
         }},
        {"srcFh->depth == dstFh->depth",
         [](FrameHeader&, FrameHeader& d, int& a, int&) {
             a = 1;
             d.depth = 12;
         }},
        {"srcFh->fmt == CLR_FMT_RGB \\|\\| srcFh->fmt == CLR_FMT_RGBA",
         [](FrameHeader& s, FrameHeader& d, int& a, int&) {
             a = 1;
             // Both formats change together; otherwise the check for equal formats would fire
             // before the one on RGB and RGBA.
             s.fmt = d.fmt = 5;
         }},
        {"fieldMode == VIDEO_NON_INTERLACED_ENUM",
         [](FrameHeader&, FrameHeader&, int& a, int& m) {
             a = 1;
             m = 0;
         }},
        {"0", [](FrameHeader&, FrameHeader& d, int&, int&) { d.fmt = CLR_FMT_UYVY; }},
        {"d.x1 >= 0 && d.y1 >= 0 && d.x2 < d.width && d.y2 < d.height",
         [](FrameHeader&, FrameHeader& d, int&, int&) { d.active.x2 = 4; }},
        {"s.x1 >= 0 && s.y1 >= 0 && s.x2 < s.width && s.y2 < s.height",
         [](FrameHeader& s, FrameHeader&, int&, int&) { s.active.y2 = 8; }},
        {"0", [](FrameHeader& s, FrameHeader&, int&, int&) { s.depth = 16; }},
    };
    for (const auto& c : cases) {
        // Setup edits copies of the descriptors, so one case's change does not carry over into the
        // next.
        FrameHeader sf = s.fh, df = d.fh;
        int avg = 0, mode = VIDEO_NON_INTERLACED_ENUM;
        c.setup(sf, df, avg, mode);
        // The call runs in a child process, so its abort does not end the test program. The
        // trailing ", file" makes a text of "0" match only an assertion whose whole expression is
        // 0.
        EXPECT_DEATH(IP_Zoom_Buffer(&sf, &df, avg, mode),
                     std::string("Assertion failed: ") + c.text + ", file .*ipzoom")
            << c.text;
    }
    EXPECT_EQ(d.bytes, before);
}

} // namespace

namespace {
// An operator called from inside a job of the pool runs in that processor alone.
TEST(Zoom, InsideAJobRunsInTheCaller) {
    TestFrame s(CLR_FMT_RGB, 8, 64, 48);
    FillRandom(s.bytes, 8);
    TestFrame ref(CLR_FMT_RGB, 8, 32, 24);
    IP_Zoom_BufferNoMp(&s.fh, &ref.fh, 0, VIDEO_NON_INTERLACED_ENUM);
    // Two processors match the two output frames below, which are indexed by processor number.
    SplitProcs procs(2);
    std::vector<TestFrame> out(2, TestFrame(CLR_FMT_RGB, 8, 32, 24));
    // Points each descriptor at its own element's bytes, so that the two processors write to
    // separate buffers and not to that of the frame they were copied from.
    for (auto& f : out)
        f.fh.buffer = f.bytes.data();
    // Both processors run the whole resize at the same time. They share only the source, which is
    // read, and each output must come out complete.
    mpForkAll([&] {
        int id = MpForkMyId();
        IP_Zoom_Buffer(&s.fh, &out[id].fh, 0, VIDEO_NON_INTERLACED_ENUM);
    });
    EXPECT_EQ(out[0].bytes, ref.bytes);
    EXPECT_EQ(out[1].bytes, ref.bytes);
}
} // namespace

namespace {
// In a fresh program, the first resize to one channel finds the luma tables built (a grey of
// white, not black).
[[noreturn]] void ZoomWhiteToGrey() {
    TestFrame s(CLR_FMT_RGB, 8, 2, 2), d(CLR_FMT_MONO, 8, 2, 2);
    std::fill(s.bytes.begin(), s.bytes.end(), 255);
    // Nothing here builds the luma tables first: IpZoom has to do so itself on seeing three
    // channels go to one.
    IP_Zoom_Buffer(&s.fh, &d.fh, 0, VIDEO_NON_INTERLACED_ENUM);
    // The exit code carries the result to the parent process, 0 when white arrived as 255; _Exit
    // leaves without running destructors or exit handlers.
    std::_Exit(d.bytes[0] == 255 ? 0 : 1);
}

TEST(ZoomDeath, LumaTablesBuiltBeforeFirstUse) {
    // The threadsafe style starts the test program afresh for the child. A plain fork would
    // inherit luma tables already built by earlier tests, and the check would pass without proving
    // anything.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ZoomWhiteToGrey(), testing::ExitedWithCode(0), "");
}
} // namespace
