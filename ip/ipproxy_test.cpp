// Proxies: sampling by fields and fixed-point steps, block means, depths, in place, small
// frames and the contract checks.
#include "ip/ipproxy.h"

#include <gtest/gtest.h>

#include "base/videostandard.h"
#include "ip/iptest.h"

namespace {

// 8-bit RGB frame: red = x, green = y, blue = (x + y) & 255.
TestFrame Coords(int w, int h) {
    // Values are cut to a byte, so positions past 255 repeat every 256: column 719 reads back as
    // 207 and row 484 as 228.
    TestFrame f(CLR_FMT_RGB, 8, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = FrameHeaderPixel(&f.fh, x, y);
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)y;
            p[2] = (uint8_t)(x + y);
        }
    return f;
}

// Exact halving gives each proxy pixel a block of four source pixels with no block shared. The
// expected value is the truncated quotient, so a rounding mean would fail on the random input.
// Steps of 7 rows and 5 columns keep the run short while still reaching different parts of the
// frame.
TEST(Proxy, ModeThreeIsTwoByTwoMean) {
    TestFrame s(CLR_FMT_RGB, 8, 720, 486);
    FillRandom(s.bytes, 1);
    TestFrame d(CLR_FMT_RGB, 8, 360, 243);
    IP_GenerateProxy(&s.fh, &d.fh, 3, 0);
    for (int i = 0; i < 243; i += 7)
        for (int j = 0; j < 360; j += 5)
            for (int c = 0; c < 3; c++) {
                unsigned sum = FrameHeaderPixel(&s.fh, 2 * j, 2 * i)[c] +
                               FrameHeaderPixel(&s.fh, 2 * j + 1, 2 * i)[c] +
                               FrameHeaderPixel(&s.fh, 2 * j, 2 * i + 1)[c] +
                               FrameHeaderPixel(&s.fh, 2 * j + 1, 2 * i + 1)[c];
                ASSERT_EQ(FrameHeaderPixel(&d.fh, j, i)[c], sum / 4);
            }
}

// Checks which source row each mode picks, using a frame whose green channel holds the row number.
// Halving 486 rows gives 243, so the last proxy row, 242, shows whether the pick stays inside the
// source.
TEST(Proxy, FieldSampling) {
    VideoStandard = VIDEO_STANDARD_NTSC;
    VideoFieldDominance = 0;
    // The expected rows of modes 0 and 1 take their lowest bit from these parities, under the same
    // standard and dominance as the proxy calls below.
    const int p1 = VideoFieldParity(1), p2 = VideoFieldParity(2);
    TestFrame s = Coords(720, 486);
    TestFrame d(CLR_FMT_RGB, 8, 360, 243);
    struct Case {
        // row is a proxy row and want the source row it must show. In mode 2 the pick keeps the
        // parity of the proxy row: row 1 shows source row 3, row 2 shows row 4.
        int mode, row, want;
    } cases[] = {
        {0, 242, 484 | p1}, {0, 0, p1}, {1, 242, (484 | p2) > 485 ? 483 : (484 | p2)},
        {2, 1, 3},          {2, 2, 4},  {2, 0, 0},
    };
    for (auto c : cases) {
        IP_GenerateProxy(&s.fh, &d.fh, c.mode, 0);
        // Green holds only the low byte of the row, hence the mask on the expected value: 484
        // compares as 228.
        EXPECT_EQ(FrameHeaderPixel(&d.fh, 0, c.row)[1], c.want & 255)
            << "mode " << c.mode << " row " << c.row;
        EXPECT_EQ(FrameHeaderPixel(&d.fh, 359, c.row)[0], 719 & 255); // last column on last
    }
}

// With the last argument 1 the mode has no say: mode 0, which otherwise samples single pixels,
// must give the same bytes as the direct library call. The means are then checked in green alone,
// since the comparison of whole buffers already ties the two results together in every channel.
TEST(Proxy, LibraryThreeByThreeMeanInAnyMode) {
    TestFrame s(CLR_FMT_RGB, 8, 90, 60);
    FillRandom(s.bytes, 2);
    TestFrame a(CLR_FMT_RGB, 8, 30, 20), b(CLR_FMT_RGB, 8, 30, 20);
    IP_GenerateProxy(&s.fh, &a.fh, 0, 1);
    IP_ResizeLibraryProxy(&s.fh, &b.fh);
    EXPECT_EQ(a.bytes, b.bytes);
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 30; j++) {
            unsigned sum = 0;
            for (int y = 0; y < 3; y++)
                for (int x = 0; x < 3; x++)
                    sum += FrameHeaderPixel(&s.fh, 3 * j + x, 3 * i + y)[1];
            ASSERT_EQ(FrameHeaderPixel(&a.fh, j, i)[1], sum / 9);
        }
}

// Samples of 12 bits sit in the upper bits of a 16-bit word, so full scale is 0xFFF0, the level
// 4095 times 16. Each mode must bring it to 255 in an 8-bit proxy, and a 12-bit proxy must return
// it unchanged.
TEST(Proxy, TwelveBitDepths) {
    TestFrame s(CLR_FMT_RGB, 12, 64, 48);
    for (size_t i = 0; i < s.bytes.size() / 2; i++)
        s.Words()[i] = 0xFFF0;
    for (int mode = 0; mode < 4; mode++) {
        TestFrame d8(CLR_FMT_RGB, 8, 16, 12);
        IP_GenerateProxy(&s.fh, &d8.fh, mode, 0);
        // The 48 bytes checked are the first proxy row, 16 pixels of three channels.
        for (int i = 0; i < 16 * 3; i++)
            EXPECT_EQ(d8.bytes[i], 255) << mode;
    }
    TestFrame d12(CLR_FMT_RGB, 12, 32, 24);
    IP_GenerateProxy(&s.fh, &d12.fh, 3, 0);
    EXPECT_EQ(d12.Words()[0], 0xFFF0);
    TestFrame lib(CLR_FMT_RGB, 8, 16, 12);
    IP_ResizeLibraryProxy(&s.fh, &lib.fh);
    EXPECT_EQ(lib.bytes[0], 255);
    // 2 x 2 mean at 12 bits: truncated after the sum, then x 16.
    TestFrame t(CLR_FMT_RGB, 12, 2, 2);
    // Only the first word of each of the four pixels gets a value from this list; the proxy is a
    // single pixel, so its first word is the mean of exactly these four.
    uint16_t v[4] = {0x0010, 0x0020, 0x0020, 0x0020}; // 1, 2, 2, 2
    for (int p = 0; p < 4; p++)
        t.Words()[3 * p + (p >= 2 ? 1 : 0) * 0] = v[p];
    TestFrame o(CLR_FMT_RGB, 12, 1, 1);
    IP_GenerateProxy(&t.fh, &o.fh, 3, 0);
    EXPECT_EQ(o.Words()[0], 0x0010); // 7 / 4 = 1
}

TEST(Proxy, FourChannelDestinationKeepsFourthByte) {
    TestFrame s = Coords(8, 8);
    TestFrame d(CLR_FMT_RGBA, 8, 4, 4);
    // The marker goes in before the proxy is made, so a write to any fourth byte, even a constant
    // one, would show.
    std::fill(d.bytes.begin(), d.bytes.end(), 0x77);
    IP_GenerateProxy(&s.fh, &d.fh, 3, 0);
    for (int p = 0; p < 16; p++)
        EXPECT_EQ(d.bytes[4 * p + 3], 0x77);
    EXPECT_EQ(d.bytes[4 * 5], 2); // pixel (1, 1): mean of red 2, 3, 2, 3
}

// A sampled proxy in packed RGB holds the samples a four-channel one does, pixel for pixel, for
// shrinking and growing sizes, a one-pixel proxy, padded source rows and sources whose last
// column is sampled by more than one proxy pixel; nothing is written past the proxy.
TEST(Proxy, SampledPackedRgbHoldsTheFourChannelSamples) {
    // rowBytes is the source's row pitch: 2172 for 721 pixels leaves 9 bytes of padding after the
    // 2163 used, and 12 for 3 pixels leaves 3. Code that derives the pitch from the width would
    // drift from the second row on.
    struct Case {
        int sw, sh, rowBytes, dw, dh, mode;
    } cases[] = {
        {720, 576, 2160, 360, 288, 2},
        {720, 576, 2160, 360, 288, 0},
        {720, 486, 2160, 360, 243, 1},
        {721, 577, 2172, 181, 145, 2},
        {5, 3, 15, 7, 4, 2},
        {3, 2, 12, 1, 1, 2},
        {2, 2, 6, 9, 3, 0},
    };
    for (const Case& c : cases) {
        TestFrame s(CLR_FMT_RGB, 8, c.sw, c.sh, c.rowBytes, 3);
        FillRandom(s.bytes, unsigned(c.sw + c.dw));
        TestFrame four(CLR_FMT_RGBA, 8, c.dw, c.dh);
        // The four-channel proxy is the reference, made once for each case before the packed one
        // is made under both processor settings.
        IP_GenerateProxy(&s.fh, &four.fh, c.mode, 0);
        for (int n : {0, 4}) {
            SplitProcs procs(n);
            TestFrame packed(CLR_FMT_RGB, 8, c.dw, c.dh, 8);
            // A known fill lets the loop at the end tell bytes the proxy wrote from bytes it left
            // alone.
            std::fill(packed.bytes.begin(), packed.bytes.end(), 0x5a);
            IP_GenerateProxy(&s.fh, &packed.fh, c.mode, 0);
            for (int y = 0; y < c.dh; y++)
                for (int x = 0; x < c.dw; x++)
                    for (int ch = 0; ch < 3; ch++)
                        ASSERT_EQ(FrameHeaderPixel(&packed.fh, x, y)[ch],
                                  FrameHeaderPixel(&four.fh, x, y)[ch])
                            << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " at " << x
                            << ", " << y;
            // Bytes from the header's size to the end of the storage lie past the image and must
            // still hold the fill. A three-byte pixel stored as a four-byte word would spill here
            // after the last pixel.
            for (size_t b = size_t(packed.fh.size); b < packed.bytes.size(); b++)
                ASSERT_EQ(packed.bytes[b], 0x5a) << c.dw << "x" << c.dh;
        }
    }
}

// The result must depend neither on how the rows are split nor on whether the proxy is written
// over its source. The reference comes from a separate destination.
TEST(Proxy, OverItsOwnFrameAndSplit) {
    for (int mode : {0, 2, 3}) {
        TestFrame s(CLR_FMT_RGB, 8, 180, 120);
        FillRandom(s.bytes, mode);
        TestFrame ref(CLR_FMT_RGB, 8, 90, 60);
        IP_GenerateProxy(&s.fh, &ref.fh, mode, 0);
        for (int n : kProcessorCounts) {
            SplitProcs procs(n);
            TestFrame d(CLR_FMT_RGB, 8, 90, 60);
            IP_GenerateProxy(&s.fh, &d.fh, mode, 0);
            EXPECT_EQ(d.bytes, ref.bytes) << mode << " on " << n;
        }
        // The proxy header is pointed at the source's own memory, so rows are written where later
        // source rows are still to be read. This run comes last in each mode because it destroys
        // the source the others need.
        FrameHeader own = ref.fh;
        own.buffer = s.bytes.data();
        SplitProcs procs(0);
        IP_GenerateProxy(&s.fh, &own, mode, 0);
        // Only the proxy's 60 rows of 270 bytes, 90 pixels of three, are compared; the rest of the
        // shared buffer still belongs to the old source.
        for (int y = 0; y < 60; y++)
            ASSERT_EQ(0, std::memcmp(FrameHeaderRow(&own, y), FrameHeaderRow(&ref.fh, y), 270))
                << mode;
    }
}

// Frames below the sizes the means need still read only inside the source (checked under the
// address sanitizer too): the block repeats the last row and column.
TEST(Proxy, SmallSourcesStayInside) {
    // Source and proxy are both 3 x 3, so a 2 x 2 or 3 x 3 block that starts at the last pixel
    // would reach outside. With a constant source, repeated edge pixels still average to 90.
    for (int mode : {0, 1, 3}) {
        for (int lib : {0, 1}) {
            TestFrame s(CLR_FMT_RGB, 8, 3, 3);
            std::fill(s.bytes.begin(), s.bytes.end(), 90);
            s.bytes.assign(s.fh.size, 90); // exactly the frame
            // Assigning the bytes may move the storage, so the header is pointed at it again.
            s.fh.buffer = s.bytes.data();
            TestFrame d(CLR_FMT_RGB, 8, 3, 3);
            IP_GenerateProxy(&s.fh, &d.fh, mode, lib);
            EXPECT_EQ(d.bytes[0], 90);
            EXPECT_EQ(*FrameHeaderPixel(&d.fh, 2, 2), 90);
        }
    }
}

// Each case breaks one rule and names the condition expected in the message, so stopping at a
// different check fails the test.
TEST(ProxyDeath, ContractChecks) {
    TestFrame s(CLR_FMT_RGB, 8, 8, 8), d(CLR_FMT_RGB, 8, 4, 4);
    struct Case {
        // text is matched as part of a regular expression; "0" stands for the plain failure
        // reached by a mode or depth with no branch, such as mode 4.
        const char* text;
        int sfmt, sdepth, dfmt, ddepth, mode, lib;
    } cases[] = {
        {"srcFh->fmt == CLR_FMT_RGB", CLR_FMT_RGBA, 8, 3, 8, 3, 0},
        {"dstFh->fmt == CLR_FMT_RGB", 3, 8, CLR_FMT_RGBA, 8, 3, 1},
        {"dstFh->depth == CLR_8_BITS", 3, 12, 3, 12, 3, 1},
        {"0", 3, 8, 3, 8, 4, 0},
        {"dstFh->depth == CLR_8_BITS", 3, 8, 3, 12, 0, 0},
        {"dstFh->fmt == CLR_FMT_RGB", 3, 12, CLR_FMT_RGBA, 8, 0, 0},
        {"0", 3, 16, 3, 8, 0, 0},
    };
    for (auto c : cases) {
        // Fresh copies of the headers keep one case from leaking into the next. Only the headers
        // change, the buffers stay those of 8-bit frames, so the check has to stop the call before
        // pixels are touched.
        FrameHeader sf = s.fh, df = d.fh;
        sf.fmt = c.sfmt;
        sf.depth = c.sdepth;
        df.fmt = c.dfmt;
        df.depth = c.ddepth;
        EXPECT_DEATH(IP_GenerateProxy(&sf, &df, c.mode, c.lib),
                     std::string("Assertion failed: ") + c.text + ", file .*ipproxy")
            << c.text;
    }
}

} // namespace
