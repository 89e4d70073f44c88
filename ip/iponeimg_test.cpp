// Negative, monochrome, posterise, clear, lookup tables, alpha and flip: values at both
// depths, descriptor regions, the split, and cross-checks against netpbm's pnminvert and
// pamflip.
#include "ip/iponeimg.h"

#include <gtest/gtest.h>

#include "ip/iptest.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::RunProgram;

// Checks the single-image operators against hand-worked values, against themselves (applying an
// operation twice, or two flips in turn) and, where netpbm is installed, against its tools. A test
// first sets the program-wide depth and frame size when it calls the whole-frame functions,
// because those take only a format and read the rest from that shared state. Descriptor tests
// carry size, depth and active rectangle in a TestFrame instead. The two helpers here wrap 8-bit
// RGB pixels as a binary PPM and take the pixels back out of a tool's output.
std::string Ppm(const std::vector<uint8_t>& rgb, int w, int h) {
    return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
           std::string(rgb.begin(), rgb.end());
}

// The pixels of a binary PPM written by a netpbm tool.
std::vector<uint8_t> PpmPixels(const std::string& ppm, size_t bytes) {
    // The pixels are counted back from the end of the file, so the header's length and layout do
    // not matter.
    EXPECT_GE(ppm.size(), bytes);
    return std::vector<uint8_t>(ppm.end() - (long)bytes, ppm.end());
}

// The size is odd both ways, 13 by 7 pixels or 273 bytes, so a loop that handled only whole blocks
// of bytes would leave a tail that shows up here.
TEST(Negative, TwiceRestoresAndMatchesPnminvert) {
    ProgramDepth depth(8);
    const int w = 13, h = 7;
    InitFrame(w, h);
    std::vector<uint8_t> src(3 * w * h), neg(src.size()), back(src.size());
    FillRandom(src, 31);
    IP_Negative_Buffer(src.data(), neg.data(), CLR_FMT_RGB);
    EXPECT_EQ(IP_Negative_Buffer(neg.data(), back.data(), CLR_FMT_RGB), 0);
    EXPECT_EQ(back, src);
    for (size_t i = 0; i < src.size(); i++)
        ASSERT_EQ(neg[i], 255 - src[i]);
    // The checks above need no outside tool and have already run by this point; a machine without
    // netpbm skips only the comparison below.
    if (RunProgram({"sh", "-c", "command -v pnminvert"}) != 0) GTEST_SKIP() << "no netpbm";
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "in.ppm", Ppm(src, w, h));
    std::string out;
    ASSERT_EQ(0, RunProgram({"pnminvert", (dir / "in.ppm").string()}, &out));
    EXPECT_EQ(PpmPixels(out, src.size()), neg);
}

TEST(Negative, TwelveBitsAndRegions) {
    ProgramDepth depth(12);
    InitFrame(1, 1);
    // Words hold the 12-bit value times 16, so 65520 is the full-scale 4095 and 1600 stands for
    // 100.
    uint16_t px[4] = {100 * 16, 0, 65520, 7}, out[4];
    IP_Negative_Buffer(px, out, CLR_FMT_RGBA);
    // The whole word is complemented, low four bits included: 65535 - 1600 = 63935, which is 3995
    // * 16 + 15.
    EXPECT_EQ(out[0], (4095 - 100) * 16 + 15);
    EXPECT_EQ(out[3], 65535 - 7);
    // Outside a rectangle: the rectangle stays, everything else (row ends included) flips.
    TestFrame s(CLR_FMT_RGB, 8, 5, 4), d(CLR_FMT_RGB, 8, 5, 4);
    FillRandom(s.bytes, 3);
    // The destination starts as a copy of the source, so a pixel inside the rectangle compares
    // equal when the call leaves it alone.
    d.bytes = s.bytes;
    setRect(&s.fh.active, 1, 1, 3, 2);
    s.fh.outside = 1;
    IP_Negative_BufferFH(&s.fh, &d.fh);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) {
            // Rectangle corners are inclusive: 1, 1, 3, 2 covers three columns and two rows.
            const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 2;
            const uint8_t* a = FrameHeaderPixel(&s.fh, x, y);
            const uint8_t* b = FrameHeaderPixel(&d.fh, x, y);
            EXPECT_EQ(b[1], inside ? a[1] : (uint8_t)~a[1]) << x << "," << y;
        }
    EXPECT_EQ(d.bytes[15], (uint8_t)~s.bytes[15]); // the pad byte after row 0
    s.fh.outside = 0;
    setRect(&s.fh.active, 0, 0, 4, 3);
    d.bytes = s.bytes;
    IP_Negative_BufferFH(&s.fh, &d.fh);
    // The second call works in place with d as both source and destination. Complementing twice
    // gives back the start value, so the buffers match only if both calls covered the same bytes.
    IP_Negative_BufferFH(&d.fh, &d.fh);
    EXPECT_EQ(d.bytes, s.bytes);
}

TEST(Monochrome, Luma) {
    for (int bits : {8, 12}) {
        ProgramDepth depth(bits);
        InitFrame(3, 1);
        // Shifting by 4 turns an 8-bit figure into a word whose 12-bit value is that same figure:
        // 77 becomes 1232, and 1232 / 16 is 77.
        const int s = bits == 8 ? 0 : 4;
        const uint16_t in[12] = {(uint16_t)(255 << s),
                                 0,
                                 0,
                                 9,
                                 (uint16_t)(77 << s),
                                 (uint16_t)(77 << s),
                                 (uint16_t)(77 << s),
                                 9,
                                 0,
                                 (uint16_t)(255 << s),
                                 0,
                                 9};
        // Pure red at 255 weighs in at 76 and pure green at 150, while a grey keeps its own value
        // because the weights add up to one.
        const int want[3] = {bits == 8 ? 76 : 76, 77, bits == 8 ? 150 : 150};
        if (bits == 8) {
            // The output starts at zero and the source alpha is 9, so a zero found in the alpha
            // place proves that nothing was copied there.
            uint8_t p[12], q[12] = {};
            for (int i = 0; i < 12; i++)
                p[i] = (uint8_t)in[i];
            EXPECT_EQ(IP_Monochrome_Buffer(p, q, CLR_FMT_RGBA), 0);
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(q[4 * i], want[i]);
                EXPECT_EQ(q[4 * i + 2], want[i]);
                EXPECT_EQ(q[4 * i + 3], 0); // alpha not written
            }
        } else {
            // 12-bit values: the same weights on 0 ... 4095
            uint16_t p[12], q[12] = {};
            for (int i = 0; i < 12; i++)
                p[i] = in[i];
            IP_Monochrome_Buffer(p, q, CLR_FMT_RGBA);
            // Element 4 is the red word of the second pixel, the grey one. Its upper twelve bits
            // must be 77 and its low four bits clear.
            EXPECT_EQ(q[4] >> 4, 77);
            EXPECT_EQ(q[4] & 15, 0);
        }
    }
    ProgramDepth depth(8);
    TestFrame s(CLR_FMT_RGB, 8, 3, 3), d(CLR_FMT_RGB, 8, 3, 3);
    std::fill(s.bytes.begin(), s.bytes.end(), 0);
    for (int i = 0; i < 3; i++)
        FrameHeaderPixel(&s.fh, 1, 1)[i] = i == 0 ? 255 : 0;
    // This red pixel lies outside the rectangle. A conversion of the whole frame would leave its
    // luma, 76, at the same place in d, where the last check expects 0.
    FrameHeaderPixel(&s.fh, 0, 0)[0] = 255;
    setRect(&s.fh.active, 1, 1, 1, 1);
    setRect(&d.fh.active, 1, 1, 1, 1);
    IP_Monochrome_BufferFH(&s.fh, &d.fh);
    EXPECT_EQ(FrameHeaderPixel(&d.fh, 1, 1)[1], 76);
    EXPECT_EQ(FrameHeaderPixel(&d.fh, 0, 0)[0], 0); // outside the rectangle: untouched
}

TEST(Posterise, Levels) {
    ProgramDepth depth(8);
    // Greys: the 16-level quantisation first (0 ... 8 share level 0, 9 ... 25 level 1,
    // 247 ... 255 level 15), then the luminance levels.
    struct Case {
        // Number of luminance levels, then of colour levels; in holds grey inputs and out the
        // expected result for each, index by index.
        int lum, col;
        std::vector<int> in, out;
    } cases[] = {
        // 4 levels: quantised luminance 0 ... 63 gives 0, 64 ... 127 85, 128 ... 191 170, above 255
        {4,
         255,
         {0, 50, 60, 127, 128, 180, 192, 200, 255},
         {0, 0, 85, 85, 170, 170, 170, 255, 255}},
        {1, 255, {0, 100, 127, 128, 255}, {0, 0, 0, 255, 255}},
        {255, 255, {0, 8, 9, 25, 26, 246, 247, 255}, {0, 0, 17, 17, 34, 238, 255, 255}},
    };
    // The two stages explain results near a threshold. With 4 levels, 192 is first quantised to 11
    // * 17 = 187, which falls in the 128 to 191 band and gives 170, while 200 becomes 204 and
    // gives 255. A request for 1 level behaves as 2: 127 becomes 119 and goes to 0, 128 becomes
    // 136 and goes to 255.
    for (const Case& c : cases) {
        const int n = (int)c.in.size();
        InitFrame(n, 1);
        std::vector<uint8_t> src(3 * n), dst(3 * n);
        for (int i = 0; i < n; i++)
            src[3 * i] = src[3 * i + 1] = src[3 * i + 2] = (uint8_t)c.in[i];
        // Each case is one row of n pixels, so the frame size had to be set again for it above.
        IP_PosteriseYUV_Buffer(src.data(), dst.data(), CLR_FMT_RGB, c.lum, c.col);
        for (int i = 0; i < n; i++)
            EXPECT_NEAR(dst[3 * i + 1], c.out[i], 1) << c.in[i] << " at " << c.lum << " levels";
    }
    // The same frame on every processor count.
    InitFrame(41, 3);
    std::vector<uint8_t> src(4 * 41 * 3), want;
    FillRandom(src, 8);
    for (int procs : kProcessorCounts) {
        SplitProcs pool(procs);
        std::vector<uint8_t> dst(src.size());
        // Three colour levels is below 255, so the colour stage runs here as well, which the grey
        // cases above do not ask for.
        IP_PosteriseYUV_Buffer(src.data(), dst.data(), CLR_FMT_RGBA, 5, 3);
        // The first processor count supplies the reference; the later ones must reproduce it byte
        // for byte.
        if (want.empty()) want = dst;
        EXPECT_EQ(dst, want) << procs;
    }
}

TEST(Clear, Colours) {
    ProgramDepth eight(8);
    InitFrame(3, 2);
    // The mono buffer starts at 9, so the expected 90 cannot be left over from before the call.
    std::vector<uint8_t> rgb(18), mono(6, 9);
    IP_Clear_Buffer(rgb.data(), CLR_FMT_RGB, {255, 0, 0, 0});
    for (int i = 0; i < 6; i++)
        EXPECT_EQ((std::vector<uint8_t>(rgb.begin() + 3 * i, rgb.begin() + 3 * i + 3)),
                  (std::vector<uint8_t>{255, 0, 0}));
    IP_Clear_Buffer(mono.data(), CLR_FMT_MONO, {90, 90, 90, 0});
    EXPECT_EQ(mono, std::vector<uint8_t>(6, 90)); // the luma of a grey is the grey
    // Only the depth changes; the frame is still 3 by 2, so four-channel pixels need 24 words.
    ProgramDepth twelve(12);
    std::vector<uint16_t> rgba(24);
    // Colours are given at the program depth and stored times 16: 4095 becomes 0xFFF0.
    IP_Clear_Buffer(rgba.data(), CLR_FMT_RGBA, {4095, 0, 0, 4095});
    EXPECT_EQ(std::vector<uint16_t>(rgba.begin(), rgba.begin() + 4),
              (std::vector<uint16_t>{0xFFF0, 0, 0, 0xFFF0}));
    // The last word of the frame is the alpha of the sixth pixel, so the fill reached the end.
    EXPECT_EQ(rgba[23], 0xFFF0);
}

TEST(Lut, Depths) {
    std::vector<uint16_t> identity(4096), ten(1024);
    // An 8-bit source can index only the first 256 entries, and there the table returns its index.
    for (int i = 0; i < 4096; i++)
        identity[i] = (uint16_t)(i & 255);
    for (int i = 0; i < 1024; i++)
        ten[i] = (uint16_t)(3 * i);
    const IpLut id{{identity.data(), identity.data(), identity.data(), identity.data()}};
    const IpLut tenLut{{ten.data(), ten.data(), ten.data(), ten.data()}};
    TestFrame s8(CLR_FMT_RGB, 8, 3, 2), d12(CLR_FMT_RGB, 12, 3, 2);
    FillRandom(s8.bytes, 5);
    // The table's values count as 12-bit because the destination is 12-bit, so each source byte
    // appears in the output word times 16.
    IP_Apply_LUT(&s8.fh, &d12.fh, &id, 0);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(FrameHeaderPixel(&d12.fh, 2, 1))[2],
              FrameHeaderPixel(&s8.fh, 2, 1)[2] * 16);
    TestFrame s12(CLR_FMT_MONO, 12, 1, 1), o12(CLR_FMT_MONO, 12, 1, 1);
    s12.Words()[0] = 0x2B10; // 12-bit 689, ten-bit index 172
    IP_Apply_LUT(&s12.fh, &o12.fh, &tenLut, 1);
    // The low two bits of the 12-bit value are dropped for the index: 689 / 4 gives 172. The entry
    // there is 516, stored as 516 * 16 = 8256.
    EXPECT_EQ(o12.Words()[0], 3 * 172 * 16);
}

TEST(SetAlpha, Values) {
    TestFrame f8(CLR_FMT_RGBA, 8, 3, 2), f12(CLR_FMT_RGBA, 12, 3, 2);
    // Half of 255 is 127.5, which rounds up to 128. Full alpha at 12 bits fills the whole word,
    // 0xFFFF, and not 0xFFF0 as a colour fill does.
    IP_Set_Alpha_Channel(&f8.fh, 0.5f);
    IP_Set_Alpha_Channel(&f12.fh, 1.0f);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(f8.bytes[4 * i], 128);
        EXPECT_EQ(f8.bytes[4 * i + 1], 0);
        EXPECT_EQ(f12.Words()[4 * i], 0xFFFF);
    }
    IP_Set_Alpha_Channel(&f8.fh, 7.0f); // beyond 1: full
    EXPECT_EQ(f8.bytes[0], 255);
}

TEST(Flip, DirectionsAndPamflip) {
    ProgramDepth depth(8);
    const int w = 7, h = 5;
    InitFrame(w, h);
    std::vector<uint8_t> src(3 * w * h), one(src.size()), two(src.size()), both(src.size()),
        again(src.size());
    FillRandom(src, 77);
    EXPECT_EQ(IP_Flip_Buffer(src.data(), one.data(), CLR_FMT_RGB, 1), 0);
    IP_Flip_Buffer(one.data(), two.data(), CLR_FMT_RGB, 2);
    IP_Flip_Buffer(src.data(), both.data(), CLR_FMT_RGB, 3);
    // Direction 3 must equal a left-to-right flip followed by a top-to-bottom one.
    EXPECT_EQ(both, two);
    // Each flip is its own inverse. The odd width and height also give a middle column and row
    // that must stay in place.
    for (int dir : {1, 2, 3}) {
        IP_Flip_Buffer(src.data(), one.data(), CLR_FMT_RGB, dir);
        IP_Flip_Buffer(one.data(), again.data(), CLR_FMT_RGB, dir);
        EXPECT_EQ(again, src) << dir;
    }
    if (RunProgram({"sh", "-c", "command -v pamflip"}) != 0) GTEST_SKIP() << "no netpbm";
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "in.ppm", Ppm(src, w, h));
    const struct {
        int dir;
        const char* flag;
    } peers[] = {{1, "-lr"}, {2, "-tb"}, {3, "-r180"}};
    // Here dir is the temporary directory and p.dir the flip direction. Turning by 180 degrees is
    // the same as mirroring both ways, hence the flag paired with direction 3.
    for (const auto& p : peers) {
        std::string out;
        ASSERT_EQ(0, RunProgram({"pamflip", p.flag, (dir / "in.ppm").string()}, &out));
        IP_Flip_Buffer(src.data(), one.data(), CLR_FMT_RGB, p.dir);
        EXPECT_EQ(PpmPixels(out, src.size()), one) << p.flag;
    }
}

TEST(OneImageDeath, Contracts) {
    ProgramDepth depth(8);
    InitFrame(2, 2);
    uint8_t a[32] = {}, b[32] = {};
    TestFrame s(CLR_FMT_RGB, 8, 2, 2), d(CLR_FMT_RGBA, 8, 2, 2);
    // Each statement runs in a child process that is expected to abort, and the text is matched
    // against what it prints. The patterns quote the asserted expressions, so rewording an
    // assertion or renaming its variables means changing them here too.
    EXPECT_DEATH(IP_Negative_BufferFH(&s.fh, &d.fh), "srcFh->fmt == dstFh->fmt");
    EXPECT_DEATH(IP_Flip_Buffer(a, b, CLR_FMT_RGB, 4), "direction >= 1 && direction <= 3");
    EXPECT_DEATH(IP_Flip_Buffer(a, a, CLR_FMT_RGB, 1), "src != dst");
    EXPECT_DEATH(IP_Clear_Buffer(a, CLR_FMT_UYVY, {}), "Assertion failed: 0");
    EXPECT_DEATH(IP_Apply_LUT(&s.fh, &s.fh, nullptr, 0), "lut != nullptr");
}

} // namespace
