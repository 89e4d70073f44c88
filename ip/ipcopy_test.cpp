// Channel copy, rectangle copy, format change, depth change and reframing.
#include "ip/ipcopy.h"

#include <gtest/gtest.h>

#include "ip/ipdepth.h"
#include "ip/ipinit.h"
#include "ip/ipreframe.h"
#include "ip/iptest.h"
#include "testsupport/testsupport.h"

namespace {

TEST(CopyChannel, Masks) {
    ProgramDepth d(8);
    InitFrame(3, 1);
    // The tens digit is the pixel and the units digit the element, counted from 1, so a sample
    // taken from the wrong place shows in the result: 13 is blue of the second pixel.
    std::vector<uint8_t> rgba = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24};
    // The buffer before the call is part of each case, so elements the mask leaves out are
    // compared as well as those it names.
    struct Case {
        int sfmt, schan, dfmt, dmask;
        std::vector<uint8_t> src, before, after;
    } cases[] = {
        // alpha of RGBA into a one-channel frame: a plain matte
        {CLR_FMT_RGBA, CLR_ALPHA, CLR_FMT_MONO, 1, rgba, {0, 0, 0}, {4, 14, 24}},
        // a matte into red, green and blue of RGBA, alpha kept
        {CLR_FMT_MONO,
         CLR_RED,
         CLR_FMT_RGBA,
         7,
         {7, 8, 9},
         rgba,
         {7, 7, 7, 4, 8, 8, 8, 14, 9, 9, 9, 24}},
        // red into green and blue of the same layout
        {CLR_FMT_RGBA,
         CLR_RED,
         CLR_FMT_RGBA,
         6,
         rgba,
         rgba,
         {1, 1, 1, 4, 11, 11, 11, 14, 21, 21, 21, 24}},
        // 7 names the first element; blue into alpha
        {CLR_FMT_RGB,
         CLR_COLOUR,
         CLR_FMT_MONO,
         1,
         {5, 6, 7, 8, 9, 10, 1, 2, 3},
         {0, 0, 0},
         {5, 8, 1}},
        {CLR_FMT_RGB,
         CLR_BLUE,
         CLR_FMT_RGBA,
         8,
         {5, 6, 7, 8, 9, 10, 1, 2, 3},
         rgba,
         {1, 2, 3, 7, 11, 12, 13, 10, 21, 22, 23, 3}},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> dst = c.before;
        EXPECT_EQ(IP_CopyChannel_Buffer(c.src.data(), c.sfmt, c.schan, dst.data(), c.dfmt, c.dmask),
                  0);
        EXPECT_EQ(dst, c.after) << c.sfmt << "/" << c.schan << " -> " << c.dfmt << "/" << c.dmask;
    }
    // In one buffer: red into green and blue.
    std::vector<uint8_t> one = rgba;
    // Source and destination are the same pointer, so this goes through the overlap branch and
    // must give what the third case gave with separate buffers.
    IP_CopyChannel_Buffer(one.data(), CLR_FMT_RGBA, CLR_RED, one.data(), CLR_FMT_RGBA, 6);
    EXPECT_EQ(one, cases[2].after);
}

// Every layout pair and mask over a frame long enough for the vector loops, at both depths,
// against a plain reading of the rule.
TEST(CopyChannel, AllLayoutsAndMasks) {
    // An odd length leaves pixels over after any vector loop that takes an even number at a time,
    // so the tail is exercised too.
    const int n = 37;
    InitFrame(n, 1);
    for (int bits : {8, 12}) {
        ProgramDepth depth(bits);
        // Bytes per sample. The buffers are byte vectors at both depths, so every index below is
        // scaled by it.
        const int es = bits == 8 ? 1 : 2;
        for (int sfmt : {CLR_FMT_MONO, CLR_FMT_RGB, CLR_FMT_RGBA})
            for (int dfmt : {CLR_FMT_MONO, CLR_FMT_HLS, CLR_FMT_YUVA}) {
                const int sc = ClrGetNbOfChnl(sfmt), dc = ClrGetNbOfChnl(dfmt);
                // Masks up to 7 are also tried on the one-channel destination, where each must
                // give the same full copy.
                for (int mask = 1; mask <= (dc == 4 ? 15 : 7); mask++) {
                    std::vector<uint8_t> src(n * sc * es), dst(n * dc * es), want;
                    FillRandom(src, mask);
                    FillRandom(dst, mask + 100);
                    want = dst;
                    // The element that the selector on the next line should pick: alpha is 3 of
                    // four, green is 1 of three, and one channel has only 0 whatever the selector.
                    const int se = sc == 4 ? 3 : (sc == 3 ? 1 : 0);
                    const int sel = sc == 4 ? CLR_ALPHA : CLR_GREEN;
                    // The expected result starts as the old destination and takes the source
                    // sample where bit k is set, so mask 6 changes elements 1 and 2 and leaves the
                    // others random as before.
                    for (int p = 0; p < n; p++)
                        for (int k = 0; k < dc; k++)
                            if (dc == 1 || (mask >> k & 1))
                                std::memcpy(&want[(p * dc + k) * es], &src[(p * sc + se) * es], es);
                    IP_CopyChannel_Buffer(src.data(), sfmt, sel, dst.data(), dfmt, mask);
                    ASSERT_EQ(dst, want)
                        << bits << " " << sfmt << " -> " << dfmt << " mask " << mask;
                }
            }
    }
}

TEST(CopyChannel, TwelveBitWords) {
    ProgramDepth d(12);
    InitFrame(2, 1);
    // Two RGB pixels of 16-bit words. Green is the second word of each, 0x4560 and 0xDEF0;
    // stepping by bytes instead of words would mix halves of neighbouring samples.
    std::vector<uint16_t> rgb = {0x1230, 0x4560, 0x7890, 0xABC0, 0xDEF0, 0x0100}, mono(2);
    IP_CopyChannel_Buffer(rgb.data(), CLR_FMT_RGB, CLR_GREEN, mono.data(), CLR_FMT_MONO, 1);
    EXPECT_EQ(mono, (std::vector<uint16_t>{0x4560, 0xDEF0}));
}

TEST(CopyChannelDeath, BadSelectors) {
    ProgramDepth d(8);
    InitFrame(2, 1);
    std::vector<uint8_t> a(8), b(8, 0xEE);
    // The source has three channels, so CLR_ALPHA reaches the assertion at the end of
    // SourceElement.
    EXPECT_DEATH(IP_CopyChannel_Buffer(a.data(), CLR_FMT_RGB, CLR_ALPHA, b.data(), CLR_FMT_MONO, 1),
                 "Assertion failed: 0, file .*ipcopy");
    // Mask 8 names a fourth element that a three-channel destination lacks.
    EXPECT_DEATH(IP_CopyChannel_Buffer(a.data(), CLR_FMT_RGB, CLR_RED, b.data(), CLR_FMT_RGB, 8),
                 "Assertion failed: 0, file");
    // Mask 0 names no channel at all, and is refused rather than treated as nothing to do.
    EXPECT_DEATH(IP_CopyChannel_Buffer(a.data(), CLR_FMT_RGB, CLR_RED, b.data(), CLR_FMT_RGBA, 0),
                 "Assertion failed: 0, file");
    // Selector and mask are both valid here, so it must be the check on channel counts that
    // refuses the format.
    EXPECT_DEATH(IP_CopyChannel_Buffer(a.data(), CLR_FMT_RGB, CLR_RED, b.data(), CLR_FMT_UYVY, 1),
                 "Assertion failed: 0, file");
    EXPECT_EQ(b, std::vector<uint8_t>(8, 0xEE));
}

TEST(FormatChange, Pairs) {
    for (int bits : {8, 12}) {
        ProgramDepth d(bits);
        const int n = 37, es = bits == 8 ? 1 : 2; // whole vector turns and a tail
        InitFrame(n, 1);
        // The destination starts as 0x5A throughout, so any write to alpha can be seen afterwards.
        std::vector<uint8_t> rgb(3 * n * es), rgba(4 * n * es, 0x5A), back(3 * n * es);
        FillRandom(rgb, bits);
        IP_FormatChange_Buffer(rgb.data(), CLR_FMT_RGB, rgba.data(), CLR_FMT_RGBA);
        for (int p = 0; p < n; p++) {
            EXPECT_EQ(0, std::memcmp(&rgba[4 * p * es], &rgb[3 * p * es], 3 * es));
            // Alpha is two bytes wide at 12 bits, and both must survive.
            for (int b = 0; b < es; b++)
                EXPECT_EQ(rgba[(4 * p + 3) * es + b], 0x5A); // alpha kept
        }
        // The format names differ in colour kind on purpose: only the channel count matters, so
        // dropping alpha must return the original samples bit for bit.
        IP_FormatChange_Buffer(rgba.data(), CLR_FMT_YUVA, back.data(), CLR_FMT_HLS);
        EXPECT_EQ(back, rgb);
        std::vector<uint8_t> same(3 * n * es);
        IP_FormatChange_Buffer(rgb.data(), CLR_FMT_RGB, same.data(), CLR_FMT_YUV);
        EXPECT_EQ(same, rgb);
        // One buffer growing and shrinking.
        std::vector<uint8_t> one(4 * n * es, 0);
        // The buffer has room for four channels, with the three-channel frame packed into its
        // first three quarters. Growing it in place works only if the last pixel moves first.
        std::memcpy(one.data(), rgb.data(), rgb.size());
        IP_FormatChange_Buffer(one.data(), CLR_FMT_RGB, one.data(), CLR_FMT_RGBA);
        // Just the three colour samples are compared: after growing in place, the alpha positions
        // hold whatever the buffer had there, such as old colour samples.
        for (int p = 0; p < n; p++)
            EXPECT_EQ(0, std::memcmp(&one[4 * p * es], &rgb[3 * p * es], 3 * es));
        IP_FormatChange_Buffer(one.data(), CLR_FMT_RGBA, one.data(), CLR_FMT_RGB);
        EXPECT_EQ(0, std::memcmp(one.data(), rgb.data(), rgb.size()));
    }
}

TEST(FormatChangeDeath, Unsupported) {
    ProgramDepth d(8);
    InitFrame(2, 1);
    std::vector<uint8_t> a(8), b(8);
    // One channel to three is refused, though copying a channel between these two layouts is
    // allowed.
    EXPECT_DEATH(IP_FormatChange_Buffer(a.data(), CLR_FMT_MONO, b.data(), CLR_FMT_RGB),
                 "Assertion failed: 0, file .*ipcopy");
    EXPECT_DEATH(IP_FormatChange_Buffer(a.data(), CLR_FMT_RGB, b.data(), CLR_FMT_UYVY),
                 "Assertion failed: 0, file");
}

TEST(CopyRect, InsideAndOutside) {
    const int w = 10, h = 8;
    // The two frames get different contents, so each pixel of the result can be traced to the
    // source or to the old destination.
    TestFrame src(CLR_FMT_RGB, 8, w, h), ref(CLR_FMT_RGB, 8, w, h);
    FillRandom(src.bytes, 1);
    FillRandom(ref.bytes, 2);
    // The cases include a rectangle covering the whole frame with outside set, where nothing may
    // be copied, one touching the left edge, one of full-width rows, which takes the single-block
    // path, and a single corner pixel.
    struct Case {
        Rect active;
        int outside;
    } cases[] = {
        {{2, 3, 5, 6}, 0}, {{2, 3, 5, 6}, 1},     {{0, 0, w - 1, h - 1}, 1},
        {{0, 2, 4, 5}, 1}, {{0, 0, w - 1, 3}, 0}, {{9, 7, 9, 7}, 1},
    };
    for (auto c : cases) {
        // Repeats each case for several processor counts, since the result must not depend on how
        // the rows are divided.
        for (int n : kProcessorCounts) {
            SplitProcs procs(n);
            TestFrame dst = ref;
            // Points the descriptor at this frame's own bytes, so the copy lands here and ref
            // stays intact for the comparison.
            dst.fh.buffer = dst.bytes.data();
            src.fh.active = c.active;
            src.fh.outside = c.outside;
            dst.fh.active = c.active;
            IP_CopyRect_Buffer_Soft(&src.fh, &dst.fh);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    // The comparison below works as an exclusive or: with outside 0 the pixels
                    // inside come from the source, with outside 1 those not inside do, and the
                    // rest must still match ref.
                    bool in = isPointInRect(&c.active, x, y);
                    const uint8_t* want =
                        FrameHeaderPixel(in != (c.outside != 0) ? &src.fh : &ref.fh, x, y);
                    ASSERT_EQ(0, std::memcmp(FrameHeaderPixel(&dst.fh, x, y), want, 3))
                        << x << "," << y;
                }
        }
    }
    src.fh.outside = 0;
}

TEST(CopyRect, DifferentWidthsAndPlaces) {
    TestFrame src(CLR_FMT_MONO, 8, 6, 4), dst(CLR_FMT_MONO, 8, 9, 5);
    FillRandom(src.bytes, 3);
    // Columns 3 to 8 and rows 1 to 4 fit the 6 x 4 source exactly and end on the last column and
    // row of the 9 x 5 frame, so the bounds check passes at its limit: 3 + 5 < 9 and 1 + 3 < 5.
    setRect(&dst.fh.active, 3, 1, 8, 4);
    IP_CopyRect_Buffer_Soft(&src.fh, &dst.fh);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(*FrameHeaderPixel(&dst.fh, x + 3, y + 1), *FrameHeaderPixel(&src.fh, x, y));
    // The pixel just left of the first one copied must be untouched.
    EXPECT_EQ(*FrameHeaderPixel(&dst.fh, 2, 1), 0);
}

TEST(CopyRectDeath, RefusesMismatchAndOverrun) {
    TestFrame src(CLR_FMT_MONO, 8, 6, 4), dst(CLR_FMT_RGB, 8, 6, 4), small(CLR_FMT_MONO, 8, 4, 4);
    // The format is checked before the pixel size, so the message names fmt.
    EXPECT_DEATH(IP_CopyRect_Buffer_Soft(&src.fh, &dst.fh),
                 "Assertion failed: srcFh->fmt == dstFh->fmt, file .*ipcopy");
    // The rectangle itself lies inside the small frame, but the source is six wide: from column 2
    // it would end at 2 + 5 = 7, past the last column, 3.
    setRect(&small.fh.active, 2, 0, 3, 3);
    EXPECT_DEATH(IP_CopyRect_Buffer_Soft(&src.fh, &small.fh),
                 "Assertion failed: .*, file .*ipcopy");
}

// --- depth change ---

TEST(DepthChange, Values) {
    TestFrame e(CLR_FMT_RGBA, 8, 2, 1), w(CLR_FMT_RGBA, 12, 2, 1), w16(CLR_FMT_RGBA, 16, 2, 1);
    e.bytes = {255, 128, 0, 1, 2, 3, 4, 5};
    e.fh.buffer = e.bytes.data();
    EXPECT_EQ(IP_DepthChange_Buffer(&e.fh, &w.fh), 0);
    // Going up multiplies by 257, which maps 255 to exactly 65535 and repeats the byte in both
    // halves of the word: 128 becomes 0x8080.
    EXPECT_EQ(w.Words()[0], 65535);
    EXPECT_EQ(w.Words()[1], 32896); // 12-bit 2056
    EXPECT_EQ(w.Words()[2], 0);
    EXPECT_EQ(w.Words()[3], 257); // alpha converted too
    IP_DepthChange_Buffer(&w.fh, &w16.fh);
    EXPECT_EQ(w16.bytes, w.bytes); // 12 and 16 are not rescaled
    TestFrame back(CLR_FMT_RGBA, 8, 2, 1);
    IP_DepthChange_Buffer(&w.fh, &back.fh);
    EXPECT_EQ(back.bytes, e.bytes);
    // Any 12-bit value 16k .. 16k + 15 gives k.
    TestFrame t(CLR_FMT_MONO, 12, 16, 1), o(CLR_FMT_MONO, 8, 16, 1);
    // The 12-bit value sits in the upper bits of the word, so these run from 0x5A00 to 0x5AF0. All
    // must give 0x5A: the way down truncates, where rounding 0x5AF0 / 257 would give 0x5B.
    for (int i = 0; i < 16; i++)
        t.Words()[i] = (uint16_t)((16 * 0x5A + i) << 4);
    IP_DepthChange_Buffer(&t.fh, &o.fh);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(o.bytes[i], 0x5A);
}

TEST(DepthChange, RowPaddingAndSplit) {
    TestFrame e(CLR_FMT_RGB, 8, 7, 33); // rows of 21 bytes padded to 24
    FillRandom(e.bytes, 4);
    TestFrame ref(CLR_FMT_RGB, 12, 7, 33);
    std::fill(ref.bytes.begin(), ref.bytes.end(), 0xEE);
    IP_DepthChange_Buffer(&e.fh, &ref.fh);
    // A row holds 7 * 3 words, 42 bytes, so index 42 is the first byte of padding.
    for (int y = 0; y < 33; y++)
        EXPECT_EQ(FrameHeaderRow(&ref.fh, y)[42], 0xEE); // padding untouched
    for (int n : kProcessorCounts) {
        SplitProcs procs(n);
        TestFrame w(CLR_FMT_RGB, 12, 7, 33);
        std::fill(w.bytes.begin(), w.bytes.end(), 0xEE);
        IP_DepthChange_Buffer(&e.fh, &w.fh);
        // Whole buffers are compared, so a split that wrote into the padding would fail as well.
        EXPECT_EQ(w.bytes, ref.bytes) << n;
    }
}

// pnmdepth 65535 scales by 65535 / 255 = 257: the same words as the 8 to 16-bit change.
TEST(DepthChange, CrossCheckPnmdepth) {
    const int w = 256, h = 3;
    TestFrame e(CLR_FMT_MONO, 8, w, h);
    // Each row holds all 256 byte values, shifted by 85 from the row above and wrapping round: row
    // 1 starts at 85 and is back at 0 by column 171.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            *FrameHeaderPixel(&e.fh, x, y) = (uint8_t)(x + 85 * y);
    TestFrame o(CLR_FMT_MONO, 16, w, h);
    IP_DepthChange_Buffer(&e.fh, &o.fh);
    testsupport::TempDir dir;
    std::string pgm = "P5\n256 3\n255\n";
    for (int y = 0; y < h; y++)
        pgm.append(reinterpret_cast<const char*>(FrameHeaderRow(&e.fh, y)), w);
    testsupport::WriteFile(dir / "in.pgm", pgm);
    std::string out;
    // Needs the pnmdepth program on the machine; the test fails if it can't be run.
    ASSERT_EQ(0, testsupport::RunProgram({"pnmdepth", "65535", (dir / "in.pgm").string()}, &out));
    const std::string header = "P5\n256 3\n65535\n";
    ASSERT_EQ(out.substr(0, header.size()), header);
    // With a maximum above 255, PGM stores two bytes per sample.
    ASSERT_EQ(out.size(), header.size() + 2 * w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // PGM puts the high byte first whatever the machine, so the word is rebuilt from its
            // bytes before it is compared with the frame's native one.
            const unsigned char* p = reinterpret_cast<const unsigned char*>(
                out.data() + header.size() + 2 * (y * w + x));
            ASSERT_EQ(reinterpret_cast<const uint16_t*>(FrameHeaderRow(&o.fh, y))[x],
                      (p[0] << 8) | p[1]);
        }
}

TEST(DepthChangeDeath, Checks) {
    // Against a, c differs in width and d in height besides the depth, so each reaches its own
    // check. u and u2 agree in format and size, which leaves the format itself to be refused.
    TestFrame a(CLR_FMT_RGB, 8, 4, 4), b(CLR_FMT_RGBA, 12, 4, 4), c(CLR_FMT_RGB, 12, 5, 4),
        d(CLR_FMT_RGB, 12, 4, 3), u(CLR_FMT_UYVY, 8, 4, 4), u2(CLR_FMT_UYVY, 12, 4, 4);
    EXPECT_DEATH(IP_DepthChange_Buffer(&a.fh, &b.fh),
                 "Assertion failed: srcFh->fmt == dstFh->fmt, file .*ipdepth");
    EXPECT_DEATH(IP_DepthChange_Buffer(&a.fh, &c.fh),
                 "Assertion failed: srcFh->width == dstFh->width, file");
    EXPECT_DEATH(IP_DepthChange_Buffer(&a.fh, &d.fh),
                 "Assertion failed: srcFh->height == dstFh->height, file");
    EXPECT_DEATH(IP_DepthChange_Buffer(&u.fh, &u2.fh), "Assertion failed: 0, file");
}

// --- reframing ---

TEST(Reframe, Coordinates) {
    // s and d are the input rectangles in shared coordinates; os and od are their overlap measured
    // from the corner of each. In the last case the overlap is columns 0 to 4 and rows 2 to 3;
    // with the source starting at (-5, 2), that is (5, 0) to (9, 1) within it.
    struct Case {
        Rect s, d;
        int ok;
        Rect os, od;
        int w, h;
    } cases[] = {
        {{0, 0, 9, 9}, {9, 9, 19, 19}, 1, {9, 9, 9, 9}, {0, 0, 0, 0}, 1, 1}, // one corner pixel
        {{5, 5, 7, 8}, {0, 0, 19, 19}, 1, {0, 0, 2, 3}, {5, 5, 7, 8}, 3, 4}, // inside
        {{0, 0, 9, 9}, {10, 0, 19, 9}, 0, {}, {}, 0, 0},                     // beside
        {{-5, 2, 4, 6}, {0, 0, 9, 3}, 1, {5, 0, 9, 1}, {0, 2, 4, 3}, 5, 2},
    };
    for (auto c : cases) {
        // No case expects -7, so an output that was never written stands out.
        Rect os{-7, -7, -7, -7}, od{-7, -7, -7, -7};
        int w = -7, h = -7;
        int r = IP_Reframe_Coordinates(c.s.x1, c.s.y1, c.s.x2, c.s.y2, c.d.x1, c.d.y1, c.d.x2,
                                       c.d.y2, &os.x1, &os.y1, &os.x2, &os.y2, &od.x1, &od.y1,
                                       &od.x2, &od.y2, &w, &h);
        EXPECT_EQ(r, c.ok);
        if (!c.ok) {
            EXPECT_EQ(w, -7); // untouched
            continue;
        }
        EXPECT_TRUE(isRectEqual(&os, &c.os))
            << os.x1 << "," << os.y1 << "," << os.x2 << "," << os.y2;
        EXPECT_TRUE(isRectEqual(&od, &c.od))
            << od.x1 << "," << od.y1 << "," << od.x2 << "," << od.y2;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST(Reframe, Buffer) {
    ClrSetDepth(8, 0);
    std::vector<uint8_t> src = {1, 2, 3, 4}, dst(16, 0xEE); // 2 x 2 source at (1, 1)
    // The source's corner (1, 1) falls at index 1 * 4 + 1 = 5 of the 4 x 4 destination and its
    // second row at 9. The 0xEE around it must turn to 0.
    EXPECT_NE(IP_Reframe_Buffer(src.data(), 1, 1, 2, 2, dst.data(), 0, 0, 3, 3, CLR_FMT_MONO), 0);
    EXPECT_EQ(dst, (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0}));
    std::fill(dst.begin(), dst.end(), 0xEE);
    // Rectangles that don't meet return 0, yet the destination is still cleared.
    EXPECT_EQ(IP_Reframe_Buffer(src.data(), 10, 10, 11, 11, dst.data(), 0, 0, 3, 3, CLR_FMT_MONO),
              0);
    EXPECT_EQ(dst, std::vector<uint8_t>(16, 0));
}

TEST(Reframe, DecomposePointer) {
    // The alignment makes the counts predictable: bytes + 1 is then exactly 3 bytes short of a
    // word boundary.
    alignas(4) uint8_t bytes[16] = {};
    long head, words, tail;
    // Ten bytes from there split into 3 up to the boundary, one word of 4, and 3 left over.
    IP_DecomposePointer(bytes + 1, 10, &head, &words, &tail);
    EXPECT_EQ(head, 3);
    EXPECT_EQ(words, 1);
    EXPECT_EQ(tail, 3);
    IP_DecomposePointer(bytes, 8, &head, &words, &tail);
    EXPECT_EQ(head, 0);
    EXPECT_EQ(words, 2);
    EXPECT_EQ(tail, 0);
}

} // namespace
