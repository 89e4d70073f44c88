// Colour-space conversions: table values, one-pixel edge cases at both depths, the buffer
// kernels' element orders, in-place growth and the work split.
#include "ip/ipcolour.h"

#include <gtest/gtest.h>

#include "ip/ipinit.h"
#include "ip/iptest.h"

namespace {

// Checks the conversions from single pixels up to whole buffers, at 8 and 12 bits. Fixed cases and
// round trips pin down the pixel forms; these then serve as the reference for the buffer forms,
// and the unsplit buffer forms in turn for the split and in-place runs. The ProgramDepth object
// sets the depth for its scope, and the buffer tests also call InitFrame, since the buffer forms
// receive no size argument. Px holds three values in the order of the pixel function in use.
struct Px {
    int a, b, c;
};
// Comparison and printing let the gtest macros take a whole pixel and show both triples on
// failure.
bool operator==(Px x, Px y) {
    return x.a == y.a && x.b == y.b && x.c == y.c;
}
std::ostream& operator<<(std::ostream& o, Px p) {
    return o << "(" << p.a << ", " << p.b << ", " << p.c << ")";
}

// The outputs land in a, b, c in the function's argument order, so a YUV result has Y in a and an
// HLS result has H in a.
Px Conv(void (*f)(int, int, int, int*, int*, int*), Px in) {
    Px o;
    f(in.a, in.b, in.c, &o.a, &o.b, &o.c);
    return o;
}

// The saturated colours probe the ends of the tables. Blue has luma 29, so U is floor(226 x
// 0.5644) + 128 = 255 and V is floor(-29 x 0.7132) + 128 = 107.
TEST(Colour, PixelCases) {
    struct Case {
        int bits;
        void (*f)(int, int, int, int*, int*, int*);
        Px in, out;
        const char* what;
    } cases[] = {
        {8, IP_RGB_to_YUV_Pixel, {255, 255, 255}, {255, 128, 128}, "white"},
        {8, IP_RGB_to_YUV_Pixel, {0, 0, 0}, {0, 128, 128}, "black"},
        {8, IP_RGB_to_YUV_Pixel, {0, 0, 255}, {29, 255, 107}, "blue"},
        {8, IP_RGB_to_YUV_Pixel, {255, 0, 0}, {76, 85, 255}, "red"},
        {12, IP_RGB_to_YUV_Pixel, {4095, 4095, 4095}, {4095, 2048, 2048}, "white 12"},
        {8, IP_YUV_to_RGB_Pixel, {77, 128, 128}, {77, 77, 77}, "grey"},
        {12, IP_YUV_to_RGB_Pixel, {3000, 2048, 2048}, {3000, 3000, 3000}, "grey 12"},
        {8, IP_YUV_to_RGB_Pixel, {255, 255, 255}, {255, 122, 255}, "red and blue clamped"},
        {8, IP_RGB_to_HLS_Pixel, {90, 90, 90}, {0, 90, 0}, "grey"},
        {8, IP_RGB_to_HLS_Pixel, {255, 0, 0}, {0, 127, 255}, "red"},
        {8, IP_RGB_to_HLS_Pixel, {0, 255, 0}, {85, 127, 255}, "green"},
        {8, IP_RGB_to_HLS_Pixel, {0, 0, 255}, {171, 127, 255}, "blue"},
        {12, IP_RGB_to_HLS_Pixel, {4095, 0, 10}, {4094, 2047, 4095}, "hue wraps below"},
        {12, IP_RGB_to_HLS_Pixel, {4095, 0, 1}, {0, 2047, 4095}, "hue wraps to 0"},
        {8, IP_HLS_to_RGB_Pixel, {200, 77, 0}, {77, 77, 77}, "no saturation"},
        {12, IP_HLS_to_RGB_Pixel, {1234, 3000, 0}, {3000, 3000, 3000}, "no saturation 12"},
        {8, IP_HLS_to_RGB_Pixel, {0, 127, 255}, {254, 0, 0}, "red back"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because the list mixes both depths and the pixel functions read
        // the depth when called.
        ProgramDepth d(c.bits);
        EXPECT_EQ(Conv(c.f, c.in), c.out) << c.what << " at " << c.bits;
    }
}

TEST(Colour, YuvRoundTripIsClose) {
    for (int bits : {8, 12}) {
        ProgramDepth d(bits);
        // The steps keep the triple loop affordable: 37 values per channel at 8 bits and 43 at 12.
        const int m = bits == 12 ? 4095 : 255, step = bits == 12 ? 97 : 7;
        for (int r = 0; r <= m; r += step)
            for (int g = 0; g <= m; g += step)
                for (int b = 0; b <= m; b += step) {
                    Px yuv = Conv(IP_RGB_to_YUV_Pixel, {r, g, b});
                    ASSERT_TRUE(yuv.b >= 0 && yuv.b <= m && yuv.c >= 0 && yuv.c <= m);
                    Px back = Conv(IP_YUV_to_RGB_Pixel, yuv);
                    // Pure blue at 8 bits goes to (29, 255, 107) and returns as (1, 1, 254).
                    const int tol = 4; // the colour differences are floored
                    ASSERT_NEAR(back.a, r, tol) << r << "," << g << "," << b;
                    ASSERT_NEAR(back.b, g, tol) << r << "," << g << "," << b;
                    ASSERT_NEAR(back.c, b, tol) << r << "," << g << "," << b;
                    Px hls = Conv(IP_RGB_to_HLS_Pixel, {r, g, b});
                    Px rgb = Conv(IP_HLS_to_RGB_Pixel, hls);
                    // Pure green at 8 bits has hue 85, slightly short of a third of 256, and
                    // returns as (2, 254, 0).
                    const int htol = 6; // hue is quantised to one level of the circle
                    ASSERT_NEAR(rgb.a, r, htol) << r << "," << g << "," << b;
                    ASSERT_NEAR(rgb.b, g, htol) << r << "," << g << "," << b;
                    ASSERT_NEAR(rgb.c, b, htol) << r << "," << g << "," << b;
                }
    }
}

// The message must name the value that failed, so each case breaks one value while the other two
// are valid. The last case repeats this at 12 bits, where the limit in the text changes too.
TEST(ColourDeath, PixelRanges) {
    ProgramDepth d(8);
    EXPECT_DEATH(Conv(IP_RGB_to_HLS_Pixel, {-1, 0, 0}), "Assertion failed: R>=0, file .*ipcolour");
    EXPECT_DEATH(Conv(IP_RGB_to_HLS_Pixel, {256, 0, 0}), "Assertion failed: R<=CLR_LMT_8, file");
    EXPECT_DEATH(Conv(IP_HLS_to_RGB_Pixel, {0, 0, 300}), "Assertion failed: S<=CLR_LMT_8, file");
    EXPECT_DEATH(Conv(IP_RGB_to_YUV_Pixel, {0, 0, -5}), "Assertion failed: B>=0, file");
    ProgramDepth d12(12);
    EXPECT_DEATH(Conv(IP_RGB_to_HLS_Pixel, {0, 4096, 0}), "Assertion failed: G<=CLR_LMT_12, file");
}

// The buffer forms write (V, Y, U) and (S, L, H), the pixel forms' values, at both depths.
TEST(Colour, BufferElementOrder) {
    for (int bits : {8, 12}) {
        ProgramDepth d(bits);
        const int w = 37, h = 3, sh = bits == 12 ? 4 : 0;
        // Sets the pixel count that the buffer forms read from IP_FramePixelSize.
        InitFrame(w, h);
        TestFrame src(CLR_FMT_RGBA, bits, w, h), yuv(CLR_FMT_YUVA, bits, w, h),
            hls(CLR_FMT_HLS, bits, w, h);
        FillRandom(src.bytes, bits);
        // Clears the four bits below a 12-bit value, which the conversions would drop.
        if (bits == 12)
            for (int i = 0; i < w * h * 4; i++)
                src.Words()[i] &= 0xFFF0;
        IP_RGB_to_YUV_Buffer(src.bytes.data(), CLR_FMT_RGBA, yuv.bytes.data(), CLR_FMT_YUVA);
        IP_RGB_to_HLS_Buffer(src.bytes.data(), CLR_FMT_RGBA, hls.bytes.data(), CLR_FMT_HLS);
        // Returns element i as a plain value at either depth, comparable with the pixel forms.
        auto get = [&](TestFrame& f, int i) {
            return bits == 12 ? f.Words()[i] >> sh : f.bytes[i];
        };
        for (int p = 0; p < w * h; p++) {
            Px rgb{get(src, 4 * p), get(src, 4 * p + 1), get(src, 4 * p + 2)};
            Px y = Conv(IP_RGB_to_YUV_Pixel, rgb), l = Conv(IP_RGB_to_HLS_Pixel, rgb);
            // The pixel form returns Y, U, V in a, b, c, so the buffer's V, Y, U is c, a, b;
            // likewise S, L, H below is c, b, a.
            ASSERT_EQ((Px{get(yuv, 4 * p), get(yuv, 4 * p + 1), get(yuv, 4 * p + 2)}),
                      (Px{y.c, y.a, y.b}));
            ASSERT_EQ(get(yuv, 4 * p + 3), get(src, 4 * p + 3)); // alpha copied
            ASSERT_EQ((Px{get(hls, 3 * p), get(hls, 3 * p + 1), get(hls, 3 * p + 2)}),
                      (Px{l.c, l.b, l.a}));
        }
        // And back: alpha of the destination untouched.
        TestFrame rgb(CLR_FMT_RGBA, bits, w, h);
        // A recognisable fill, so that a write to alpha by either conversion back would show.
        std::fill(rgb.bytes.begin(), rgb.bytes.end(), 0x11);
        IP_YUV_to_RGB_Buffer(yuv.bytes.data(), CLR_FMT_YUVA, rgb.bytes.data(), CLR_FMT_RGBA);
        // Overwrites the colours of the YUV pass, so the loop below checks the HLS result, while
        // alpha has been through both.
        IP_HLS_to_RGB_Buffer(hls.bytes.data(), CLR_FMT_HLS, rgb.bytes.data(), CLR_FMT_RGBA);
        for (int p = 0; p < w * h; p++) {
            Px l{get(hls, 3 * p + 2), get(hls, 3 * p + 1), get(hls, 3 * p)};
            Px want = Conv(IP_HLS_to_RGB_Pixel, l);
            ASSERT_EQ((Px{get(rgb, 4 * p), get(rgb, 4 * p + 1), get(rgb, 4 * p + 2)}), want);
            // One byte of the fourth element: at 12 bits a pixel takes 8 bytes and its alpha word
            // starts at byte 6.
            ASSERT_EQ(rgb.bytes[bits == 12 ? 8 * p + 6 : 4 * p + 3], 0x11);
        }
    }
}

// One buffer growing from three to four channels, and shrinking back, equals two buffers,
// whatever the number of processors (the caller then converts alone).
TEST(Colour, InPlaceChangeOfPixelSize) {
    for (int bits : {8, 12}) {
        ProgramDepth d(bits);
        const int w = 64, h = 9;
        InitFrame(w, h);
        TestFrame src(CLR_FMT_RGB, bits, w, h);
        FillRandom(src.bytes, 5);
        if (bits == 12)
            for (int i = 0; i < w * h * 3; i++)
                src.Words()[i] &= 0xFFF0;
        TestFrame ref(CLR_FMT_YUVA, bits, w, h);
        // The reference uses two separate buffers and no split, so neither overlap nor slicing can
        // affect it.
        IP_RGB_to_YUV_BufferNoMp(src.bytes.data(), CLR_FMT_RGB, ref.bytes.data(), CLR_FMT_YUVA);
        for (int n : kProcessorCounts) {
            SplitProcs procs(n);
            // Sized for four channels from the start; the three-channel image fills the front and
            // grows into the rest.
            std::vector<uint8_t> one(ref.bytes.size(), 0);
            // The last factor is the bytes per element: 1 + 0 at 8 bits, 1 + 1 at 12.
            std::memcpy(one.data(), src.bytes.data(),
                        (size_t)w * h * 3 * (bits / 8 + (bits == 12)));
            IP_RGB_to_YUV_Buffer(one.data(), CLR_FMT_RGB, one.data(), CLR_FMT_YUVA);
            // Compares three of the four elements, because growing from three channels leaves
            // alpha unwritten, with old image bytes or zeros in it.
            for (int p = 0; p < w * h; p++)
                for (int c = 0; c < 3; c++) {
                    int i = 4 * p + c;
                    ASSERT_EQ(bits == 8 ? one[i] : reinterpret_cast<uint16_t*>(one.data())[i],
                              bits == 8 ? ref.bytes[i] : ref.Words()[i])
                        << n << " pixel " << p;
                }
            // Shrinking walks forward: pixel 1 is written to elements 3 to 5 after its source at 4
            // to 7 has been read.
            IP_YUV_to_RGB_Buffer(one.data(), CLR_FMT_YUVA, one.data(), CLR_FMT_RGB);
            TestFrame back(CLR_FMT_RGB, bits, w, h);
            IP_YUV_to_RGB_BufferNoMp(ref.bytes.data(), CLR_FMT_YUVA, back.bytes.data(),
                                     CLR_FMT_RGB);
            ASSERT_EQ(0, std::memcmp(one.data(), back.bytes.data(),
                                     (size_t)w * h * 3 * (bits == 12 ? 2 : 1)))
                << n;
        }
    }
}

TEST(Colour, SplitEqualsNoMp) {
    for (int bits : {8, 12}) {
        ProgramDepth d(bits);
        // 707 pixels, so the slices cannot all be the same length for an even number of workers.
        const int w = 101, h = 7; // pixel count not divisible by the processors
        InitFrame(w, h);
        TestFrame src(CLR_FMT_RGBA, bits, w, h);
        FillRandom(src.bytes, 9);
        if (bits == 12)
            for (int i = 0; i < w * h * 4; i++)
                src.Words()[i] &= 0xFFF0;
        using Fn = void (*)(const void*, int, void*, int);
        struct Op {
            Fn split, noMp;
            int from, to;
        } ops[] = {
            {IP_RGB_to_YUV_Buffer, IP_RGB_to_YUV_BufferNoMp, CLR_FMT_RGBA, CLR_FMT_YUVA},
            {IP_YUV_to_RGB_Buffer, IP_YUV_to_RGB_BufferNoMp, CLR_FMT_YUVA, CLR_FMT_RGB},
            {IP_RGB_to_HLS_Buffer, IP_RGB_to_HLS_BufferNoMp, CLR_FMT_RGBA, CLR_FMT_HLSA},
            {IP_HLS_to_RGB_Buffer, IP_HLS_to_RGB_BufferNoMp, CLR_FMT_HLSA, CLR_FMT_RGBA},
        };
        for (const Op& op : ops) {
            // Both results start as zeros at the four-channel size, so comparing whole vectors
            // also covers alpha and the tail that a three-channel result leaves unwritten.
            std::vector<uint8_t> ref(src.bytes.size(), 0);
            // The random source stands in for YUVA and HLSA as well: values within the depth are
            // valid input for each kernel, and YUV results outside the range are clamped.
            op.noMp(src.bytes.data(), op.from, ref.data(), op.to);
            for (int n : kProcessorCounts) {
                SplitProcs procs(n);
                std::vector<uint8_t> out(src.bytes.size(), 0);
                op.split(src.bytes.data(), op.from, out.data(), op.to);
                ASSERT_EQ(out, ref) << n;
            }
        }
    }
}

// The first call has an unsupported source and the second an unsupported destination, so the
// format check is exercised on both sides.
TEST(ColourDeath, UnsupportedFormatsAndDepth) {
    ProgramDepth d(8);
    InitFrame(4, 1);
    std::vector<uint8_t> a(64), b(64);
    EXPECT_DEATH(IP_RGB_to_YUV_Buffer(a.data(), CLR_FMT_MONO, b.data(), CLR_FMT_YUV),
                 "Assertion failed: 0, file .*ipcolour");
    EXPECT_DEATH(IP_HLS_to_RGB_Buffer(a.data(), CLR_FMT_HLS, b.data(), CLR_FMT_UYVY),
                 "Assertion failed: 0, file .*ipcolour");
}

} // namespace
