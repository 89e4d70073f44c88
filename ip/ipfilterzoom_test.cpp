// Filtered resize: the contributor weights of the box filter, point sampling for filter 0,
// clamping and truncation, layouts and depths, the refusal of unknown filters, the split, and
// a cross-check against ImageMagick's box, triangle and Mitchell resize.
#include "ip/ipfilterzoom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/error.h"
#include "ip/iptest.h"
#include "ip/ipzoom.h"
#include "testsupport/testsupport.h"

namespace {

// Fills a one-channel 8-bit frame by repeating the values in reading order across row ends. One
// value gives a flat frame; an empty list would divide by zero.
TestFrame Mono(int w, int h, std::vector<int> values) {
    TestFrame f(CLR_FMT_MONO, 8, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            *FrameHeaderPixel(&f.fh, x, y) = (uint8_t)values[(y * w + x) % values.size()];
    return f;
}

// Reads the whole width of the frame, not just the active rectangle, so it also shows pixels that
// should have been left alone. It suits one-channel 8-bit frames only.
std::vector<int> Row(const TestFrame& f, int y = 0) {
    std::vector<int> v;
    for (int x = 0; x < f.fh.width; x++)
        v.push_back(*FrameHeaderPixel(&f.fh, x, y));
    return v;
}

TEST(FilterZoom, BoxWeights) {
    // 4 to 2: weights 124.5/248 and 123.5/248 from the 250-sample table.
    TestFrame s = Mono(4, 1, {0, 248, 100, 200}), d(CLR_FMT_MONO, 8, 2, 1);
    // The first table entry already holds one of the box's 249 equal shares, so the left source
    // pixel gets 124.5 of them and the right one 123.5, out of 248 in all. The first result is 248
    // * 123.5 / 248 = 123.5.
    IP_FilterZoom(&s.fh, &d.fh, 1, 1.0f);
    EXPECT_EQ(Row(d), (std::vector<int>{123, 149})); // 123.5 and 149.8 truncated
    // Equal size: each pixel its own.
    TestFrame e = Mono(5, 3, {3, 90, 255, 17, 0, 64, 1}), o(CLR_FMT_MONO, 8, 5, 3);
    // Seven values repeated over rows of five make the three rows differ, so a row written in the
    // wrong place would be seen.
    IP_FilterZoom(&e.fh, &o.fh, 1, 1.0f);
    for (int y = 0; y < 3; y++)
        EXPECT_EQ(Row(o, y), Row(e, y));
}

TEST(FilterZoom, PointSamplingIsTheResize) {
    TestFrame s = Mono(7, 5, {1, 2, 3, 50, 90, 200, 7, 8}), a(CLR_FMT_MONO, 8, 11, 3),
              b(CLR_FMT_MONO, 8, 11, 3);
    IP_FilterZoom(&s.fh, &a.fh, 0, 1.0f);
    IP_Zoom_Buffer(&s.fh, &b.fh, 0, VIDEO_NON_INTERLACED_ENUM);
    EXPECT_EQ(a.bytes, b.bytes);
    // Runs again over the same destination, now without forking; it must give the same bytes as
    // the plain resize.
    IP_FilterZoomNoMp(&s.fh, &a.fh, 0, 1.0f);
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST(FilterZoom, ClampsAndEdges) {
    // The cubic's negative lobes clamp at 0 and 255 beside a hard edge.
    TestFrame s = Mono(8, 1, {0, 0, 0, 0, 255, 255, 255, 255}), d(CLR_FMT_MONO, 8, 32, 1);
    // Enlarging four times puts several destination pixels inside the cubic's lobes on either side
    // of the step, where the sums run past both ends of the range. A missing clamp would wrap
    // round in the byte.
    IP_FilterZoom(&s.fh, &d.fh, 4, 1.0f);
    const std::vector<int> r = Row(d);
    EXPECT_EQ(r.front(), 0);
    EXPECT_EQ(r.back(), 255);
    for (int v : r)
        EXPECT_TRUE(v >= 0 && v <= 255);
    // A constant frame stays constant under every filter, edges included (weights renormalised).
    for (int filter = 1; filter <= 5; filter++)
        for (auto [dw, dh] : {std::pair{3, 2}, std::pair{17, 13}}) {
            // A tolerance of one is needed because a float sum just under 200 truncates to 199.
            TestFrame c = Mono(8, 6, {200}), o(CLR_FMT_MONO, 8, dw, dh);
            IP_FilterZoom(&c.fh, &o.fh, filter, 1.0f);
            for (int y = 0; y < dh; y++)
                for (int v : Row(o, y))
                    EXPECT_NEAR(v, 200, 1) << "filter " << filter << " to " << dw << "x" << dh;
        }
}

TEST(FilterZoom, LayoutsAndDepths) {
    // Four channels at 12 bits: alpha filtered like the colours, low four bits zero.
    TestFrame s(CLR_FMT_RGBA, 12, 6, 4), d(CLR_FMT_RGBA, 12, 3, 2);
    for (int i = 0; i < 6 * 4 * 4; i++)
        s.Words()[i] = (uint16_t)((i % 4 == 3 ? 4000 : 1000 + 10 * i) << 4);
    // Reducing by half both ways mixes neighbouring pixels. Alpha is 4000 everywhere and must stay
    // exactly that, while the colours follow a ramp, so colour leaking into alpha would change it.
    IP_FilterZoom(&s.fh, &d.fh, 2, 1.0f);
    for (int i = 0; i < 3 * 2; i++) {
        EXPECT_EQ(d.Words()[4 * i + 3], 4000 << 4);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(d.Words()[4 * i + k] & 15, 0);
    }
    // Only the destination's active rectangle is written.
    TestFrame a = Mono(4, 4, {100}), b = Mono(6, 6, {7});
    // Both corners belong to the rectangle: columns 1 to 3 and rows 2 to 4. Row 1 must therefore
    // keep its 7s, and row 3 changes only in its middle three pixels.
    setRect(&b.fh.active, 1, 2, 3, 4);
    IP_FilterZoom(&a.fh, &b.fh, 3, 1.0f);
    EXPECT_EQ(Row(b, 1), (std::vector<int>{7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(Row(b, 3), (std::vector<int>{7, 100, 100, 100, 7, 7}));
}

TEST(FilterZoom, UnknownFilterIsRefused) {
    TestFrame s = Mono(4, 4, {1}), d = Mono(2, 2, {9});
    // 6 and -1 are the nearest numbers on either side of the valid range.
    for (int filter : {6, -1, 99})
        EXPECT_THROW(IP_FilterZoom(&s.fh, &d.fh, filter, 1.0f), ErrorJump) << filter;
    EXPECT_EQ(Row(d), (std::vector<int>{9, 9})); // nothing written
}

TEST(FilterZoom, SameOnEveryProcessorCount) {
    TestFrame s(CLR_FMT_RGB, 8, 37, 29);
    FillRandom(s.bytes, 50);
    for (int filter = 1; filter <= 5; filter++) {
        std::vector<uint8_t> want;
        for (int procs : kProcessorCounts) {
            SplitProcs pool(procs);
            // 37 x 29 to 23 x 41 reduces across and enlarges down, so both ways of computing
            // weights are used in each run. Blocks refill their ring of rows at their start, and a
            // mistake there would depend on the processor count.
            TestFrame d(CLR_FMT_RGB, 8, 23, 41);
            IP_FilterZoom(&s.fh, &d.fh, filter, 1.0f);
            if (want.empty()) want = d.bytes;
            EXPECT_EQ(d.bytes, want) << "filter " << filter << " on " << procs;
            TestFrame n(CLR_FMT_RGB, 8, 23, 41);
            IP_FilterZoomNoMp(&s.fh, &n.fh, filter, 1.0f);
            EXPECT_EQ(n.bytes, want);
        }
    }
}

// Our box, triangle and BC-cubic (Mitchell) resize against ImageMagick's, reducing and
// enlarging a smooth test picture: PSNR at least 40 dB.
TEST(FilterZoom, CrossCheckImageMagick) {
    if (testsupport::RunProgram({"/usr/bin/convert", "-version"}) != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 96, h = 64;
    TestFrame s(CLR_FMT_MONO, 8, w, h);
    // The header repeats w and h as text and must change with them.
    std::string pgm = "P5\n96 64\n255\n";
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The values stay between about 42 and 236, so the clamp never cuts and the picture
            // remains smooth. Hard edges would bring out small differences between the two
            // kernels.
            const double v = 128 + 60 * std::sin(x * 0.21) * std::cos(y * 0.17) + x * 0.5 - y * 0.4;
            const uint8_t b = (uint8_t)std::clamp(v, 0.0, 255.0);
            *FrameHeaderPixel(&s.fh, x, y) = b;
            pgm.push_back((char)b);
        }
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "in.pgm", pgm);
    const struct {
        int filter;
        const char* name;
    } filters[] = {{1, "Box"}, {2, "Triangle"}, {4, "Mitchell"}};
    for (auto [dw, dh] : {std::pair{60, 40}, std::pair{150, 100}})
        for (const auto& f : filters) {
            const std::string out = (dir / "out.pgm").string();
            // The exclamation mark makes ImageMagick take the size exactly instead of fitting the
            // picture's proportions.
            ASSERT_EQ(
                0, testsupport::RunProgram(
                       {"/usr/bin/convert", (dir / "in.pgm").string(), "-filter", f.name, "-resize",
                        std::to_string(dw) + "x" + std::to_string(dh) + "!", "-depth", "8", out}));
            const std::string theirs = testsupport::ReadFile(out);
            ASSERT_GE(theirs.size(), (size_t)dw * dh);
            // Takes the last dw * dh bytes as the pixels, so the length of the header before them
            // does not matter. The size check above keeps the pointer inside the file.
            const uint8_t* t =
                reinterpret_cast<const uint8_t*>(theirs.data()) + theirs.size() - dw * dh;
            TestFrame d(CLR_FMT_MONO, 8, dw, dh);
            IP_FilterZoom(&s.fh, &d.fh, f.filter, 1.0f);
            double se = 0;
            for (int y = 0; y < dh; y++)
                for (int x = 0; x < dw; x++) {
                    const double e = *FrameHeaderPixel(&d.fh, x, y) - t[y * dw + x];
                    se += e * e;
                }
            // Identical pictures would divide by zero, so they count as 99 dB. The 40 dB limit
            // allows a mean squared error of about 6.5.
            const double psnr = se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (se / (dw * dh)));
            EXPECT_GE(psnr, 40.0) << f.name << " to " << dw << "x" << dh;
        }
}

TEST(FilterZoomDeath, Contracts) {
    // Each pair breaks one rule: a and b differ only in format, a and c only in depth. u is passed
    // as both source and destination, so it gets past those two checks and fails on its channel
    // count. Filter 2 is used because filter 0 would return before any of these checks.
    TestFrame a(CLR_FMT_RGB, 8, 2, 2), b(CLR_FMT_RGBA, 8, 2, 2), c(CLR_FMT_RGB, 12, 2, 2),
        u(CLR_FMT_UYVY, 8, 4, 2);
    EXPECT_DEATH(IP_FilterZoom(&a.fh, &b.fh, 2, 1.0f), "srcFh->fmt == dstFh->fmt");
    EXPECT_DEATH(IP_FilterZoom(&a.fh, &c.fh, 2, 1.0f), "srcFh->depth == dstFh->depth");
    EXPECT_DEATH(IP_FilterZoom(&u.fh, &u.fh, 2, 1.0f), "Assertion failed: 0");
}

} // namespace
