// Summed-area tables and box filters: the window averages at the edges and inside, the single
// precision of the divisions, premultiplication, in-place tables, channel masks, clamped
// radii, the precision check, the split, and a cross-check against OpenCV's integral image and
// box filter.
#include "ip/ipfilter.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "ip/iptest.h"
#include "testsupport/testsupport.h"

namespace {

// The frame size and the internal work buffer the channel filters build their tables in.
struct Frame {
    // One 64-bit word a pixel, the widest table entry these tests use, so the buffer holds a table
    // at either depth. The struct owns it, so a Frame must stay alive for as long as a filter may
    // use the buffer.
    std::vector<uint64_t> work;
    Frame(int w, int h) : work((size_t)w * h) {
        IP_Init(work.data(), nullptr, w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0);
    }
    // The frame size is program-wide state, so it goes back to 1 x 1 when the Frame leaves scope.
    // This body runs before the vector member frees its storage. A Frame nested in another
    // therefore leaves 1 x 1 behind, not the outer size.
    ~Frame() { InitFrame(1, 1); }
};

// Filters a one-channel 8-bit picture into a separate buffer and widens the result to int, so that
// it compares with plain number lists. The caller must have set 8-bit depth first, and src must
// hold w * h bytes. The Frame made here replaces the current frame size.
std::vector<int> Filter(const std::vector<uint8_t>& src, int w, int h, int rx, int ry, int edge) {
    Frame f(w, h);
    std::vector<uint8_t> dst(src.size());
    IP_Rect_Filter_Channel(src.data(), CLR_FMT_MONO, CLR_RED, dst.data(), CLR_FMT_MONO, CLR_RED, rx,
                           ry, edge);
    return std::vector<int>(dst.begin(), dst.end());
}

TEST(BoxFilter, Windows) {
    ProgramDepth depth(8);
    const std::vector<uint8_t> row = {10, 20, 30, 40, 50};
    // Edge mode 0 divides by the samples really inside the window: the ends give (10 + 20) / 2 =
    // 15 and (40 + 50) / 2 = 45.
    EXPECT_EQ(Filter(row, 5, 1, 1, 0, 0), (std::vector<int>{15, 20, 30, 40, 45}));
    // Edge mode 1 divides by the full window of three even where part of it hangs outside: (10 +
    // 20) / 3 = 10 and (40 + 50) / 3 = 30. The inner samples do not change with the mode.
    EXPECT_EQ(Filter(row, 5, 1, 1, 0, 1), (std::vector<int>{10, 20, 30, 40, 30}));
    EXPECT_EQ(Filter(row, 5, 1, 0, 0, 0), (std::vector<int>{10, 20, 30, 40, 50}));
    // Radii beyond the frame are clamped to the largest window that fits (5 wide, 1 high).
    EXPECT_EQ(Filter(row, 5, 1, 100, 7, 0), Filter(row, 5, 1, 2, 0, 0));
    // Negative radii count as 0, so each window is the sample itself.
    EXPECT_EQ(Filter(row, 5, 1, -3, -3, 0), Filter(row, 5, 1, 0, 0, 0));
    // The interior multiplies by a single-precision reciprocal and truncates.
    const std::vector<uint8_t> flat(400, 255);
    // A whole window holds 11 * 11 = 121 samples and sums to 30855. The single-precision 1/121 is
    // a little too small, so the product lands just under 255 and truncates to 254, where a true
    // division would give 255.
    const std::vector<int> out = Filter(flat, 20, 20, 5, 5, 0);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            // The limits are not simply those of whole windows. Rows 4 and 15 have windows clipped
            // to 110 samples, and their reciprocal also falls short. At rows 3 and 16, with 99
            // samples, the product rounds back to 255. Columns 5 and 14 have whole windows yet are
            // expected at 255, as the edge columns are.
            const bool inside = x >= 6 && x <= 13 && y >= 4 && y <= 15;
            EXPECT_EQ(out[y * 20 + x], inside ? 254 : 255) << x << "," << y;
        }
}

TEST(BoxFilter, FloatAndMatte) {
    ProgramDepth depth(8);
    Frame f(5, 1);
    const uint8_t row[5] = {10, 20, 30, 40, 51};
    std::vector<uint32_t> table(5);
    // With a single row each entry is the running sum up to its pixel, so any window sum is the
    // difference of two entries.
    IP_Sum_Area_Table(row, CLR_FMT_MONO, CLR_RED, table.data(), 0);
    EXPECT_EQ(table, (std::vector<uint32_t>{10, 30, 60, 100, 151}));
    float out[5];
    // Radius 0 gets the sample back from the table: 151 - 100 = 51.
    IP_Rect_Filter_Float(table.data(), out, 0, 0, 0);
    EXPECT_EQ(out[4], 51.0f);
    // The last window is clipped to two samples: (151 - 60) / 2 = 45.5. The float filter keeps the
    // half that the matte filter below drops.
    IP_Rect_Filter_Float(table.data(), out, 1, 0, 0);
    EXPECT_FLOAT_EQ(out[4], 45.5f); // unrounded
    // The matte has three bytes a pixel, all with the same value; bytes 12 to 14 are the fifth
    // pixel.
    uint8_t matte[15];
    IP_Rect_Filter_Matte(table.data(), matte, 1, 0, 0);
    EXPECT_EQ(std::vector<int>(matte + 12, matte + 15), (std::vector<int>{45, 45, 45}));
    EXPECT_EQ(IP_Filter_Float_Get_Max(), 255);
    // The maximum follows the depth in force at the call. At 12 bits it is the full range of the
    // 16-bit word, not 4095.
    ProgramDepth twelve(12);
    EXPECT_EQ(IP_Filter_Float_Get_Max(), 65535);
}

// Each case is one pixel in a 1 x 1 frame, so the table's only entry is the premultiplied sample
// itself and can be compared with what the channel copy makes of the same pixel. 1 * 128 / 255 is
// 0.502 and becomes 1, while 1 * 127 / 255 is 0.498 and becomes 0.
TEST(BoxFilter, Premultiplied) {
    struct Case {
        int bits;
        uint16_t v, a;
        // The table and the copy have separate expectations because they differ at 12 bits: 4095 *
        // 4095 / 65535 is about 255.88, which the table cuts to 255 and the copy rounds to 256.
        uint64_t table;
        int copy;
    } cases[] = {
        {8, 1, 128, 1, 1},
        {8, 1, 127, 0, 0},
        {8, 255, 255, 255, 255},
        {12, 4095, 4095, 255, 256},
    };
    for (const Case& c : cases) {
        ProgramDepth depth(c.bits);
        Frame f(1, 1);
        // The pixel is laid out at both widths and the depth picks one. Red is the first sample
        // and alpha the fourth. The 12-bit case passes 4095 as the raw word, not shifted up by
        // four bits.
        uint16_t px16[4] = {c.v, 0, 0, c.a};
        uint8_t px8[4] = {(uint8_t)c.v, 0, 0, (uint8_t)c.a};
        void* px = c.bits == 8 ? (void*)px8 : (void*)px16;
        // At 8 bits a table entry is 32 bits wide, so only the low half of this variable is
        // compared then. The 12-bit case uses all 64 bits.
        uint64_t table = 0;
        IP_Sum_Area_Table(px, CLR_FMT_RGBA, CLR_RED, &table, 1);
        EXPECT_EQ(c.bits == 8 ? (uint32_t)table : table, c.table) << c.v << " " << c.a;
        // An 8-bit copy writes one byte of this word, hence the mask with 0xFF in the comparison.
        uint16_t out = 0;
        IP_CombineChannelAlpha(px, CLR_FMT_RGBA, CLR_RED, &out, CLR_FMT_MONO, CLR_RED, 1);
        EXPECT_EQ(c.bits == 8 ? (out & 0xFF) : out, c.copy) << c.v << " " << c.a;
        // A three-channel source ignores the flag.
        IP_Sum_Area_Table(px, CLR_FMT_RGB, CLR_RED, &table, 1);
        // Read as three channels the pixel has no alpha to multiply by, so the entry must be the
        // plain sample even though the flag is still 1.
        EXPECT_EQ(c.bits == 8 ? (uint32_t)table : table, c.v);
    }
    ProgramDepth depth(8);
    Frame f(1, 1);
    uint8_t px[4] = {51, 0, 0, 128};
    // With this destination format the copy stores a float and does not round: 51 * 128 / 255 is
    // 25.6.
    float out = 0;
    IP_CombineChannelAlpha(px, CLR_FMT_RGBA, CLR_RED, &out, CLR_FMT_INT32, 0, 1);
    EXPECT_NEAR(out, 51.0f * 128 / 255, 1e-4);
}

// A four-channel pixel is as wide as a table entry at both depths: 4 bytes against 32 bits, and 8
// bytes against 64 bits. A table can therefore lie exactly over its source, provided each pixel is
// read before its entry is stored.
TEST(BoxFilter, TableOverItsOwnSource) {
    for (int bits : {8, 12}) {
        ProgramDepth depth(bits);
        const int w = 7, h = 5;
        Frame f(w, h);
        TestFrame src(CLR_FMT_RGBA, bits, w, h);
        FillRandom(src.bytes, 3);
        std::vector<uint8_t> separate(src.bytes.size());
        // The separate table has to come first, because the next call destroys the source pixels.
        // Both calls premultiply, so alpha too must be read before it is overwritten.
        IP_Sum_Area_Table(src.fh.buffer, CLR_FMT_RGBA, CLR_GREEN, separate.data(), 1);
        IP_Sum_Area_Table(src.fh.buffer, CLR_FMT_RGBA, CLR_GREEN, src.fh.buffer, 1);
        EXPECT_EQ(src.bytes, separate) << bits;
    }
}

TEST(BoxFilter, ChannelsInPlaceAndMasks) {
    ProgramDepth depth(12);
    const int w = 9, h = 6;
    Frame f(w, h);
    TestFrame src(CLR_FMT_RGBA, 12, w, h);
    FillRandom(src.bytes, 7);
    // Red and alpha filtered in place; each equals that channel filtered alone.
    TestFrame inPlace = src, red(CLR_FMT_MONO, 12, w, h), alpha(CLR_FMT_MONO, 12, w, h);
    // Points the copied header at the copy's own bytes. A copied pointer would go on naming src's
    // storage, and the in-place call would then change the very source the checks compare with.
    inPlace.fh.buffer = inPlace.bytes.data();
    IP_Rect_Filter_Channel(src.fh.buffer, CLR_FMT_RGBA, CLR_RED, red.fh.buffer, CLR_FMT_MONO,
                           CLR_RED, 2, 1, 0);
    IP_Rect_Filter_Channel(src.fh.buffer, CLR_FMT_RGBA, CLR_ALPHA, alpha.fh.buffer, CLR_FMT_MONO,
                           CLR_RED, 2, 1, 0);
    IP_Rect_Filter_Channels(inPlace.fh.buffer, inPlace.fh.buffer, CLR_FMT_RGBA, CLR_RED | CLR_ALPHA,
                            2, 1, 0);
    // Each pixel is four words: red at 0, green at 1, blue at 2 and alpha at 3. The one-channel
    // results have one word a pixel, hence 4 * i against i.
    for (int i = 0; i < w * h; i++) {
        EXPECT_EQ(inPlace.Words()[4 * i], red.Words()[i]) << i;
        EXPECT_EQ(inPlace.Words()[4 * i + 1], src.Words()[4 * i + 1]);
        EXPECT_EQ(inPlace.Words()[4 * i + 2], src.Words()[4 * i + 2]);
        EXPECT_EQ(inPlace.Words()[4 * i + 3], alpha.Words()[i]);
    }
    // Into another frame, channels not in the mask keep the destination's values; mask 0 and
    // bits above alpha write nothing.
    TestFrame dst(CLR_FMT_RGBA, 12, w, h);
    // Filling bytes with 0x11 makes every 16-bit word 0x1111, a marker for samples that were not
    // written.
    std::fill(dst.bytes.begin(), dst.bytes.end(), 0x11);
    // Mask 16 is the first bit above alpha and selects no channel, so the whole destination must
    // keep its marker.
    IP_Rect_Filter_Channels(src.fh.buffer, dst.fh.buffer, CLR_FMT_RGBA, 16, 2, 1, 0);
    EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0x11));
    IP_Rect_Filter_Channels(src.fh.buffer, dst.fh.buffer, CLR_FMT_RGBA, CLR_BLUE, 2, 1, 0);
    // The first pixel stands for the rest: red, not in the mask, keeps the marker, and blue must
    // have lost it.
    EXPECT_EQ(dst.Words()[0], 0x1111);
    EXPECT_NE(dst.Words()[2], 0x1111);
}

TEST(BoxFilter, PrecisionOverflowIsAnError) {
    ProgramDepth depth(8);
    // The frame has 4096 * 4097 = 16781312 pixels, 4096 more than 2^24. Allowing 256 for each
    // 8-bit sample, the sum would pass 2^32, the range of a 32-bit entry. The source and the table
    // here are tiny, so the call must throw before it touches either.
    InitFrame(4096, 4097); // the check comes before a single sample is read
    uint8_t px[4] = {};
    uint32_t table[1];
    EXPECT_THROW(IP_Sum_Area_Table(px, CLR_FMT_MONO, CLR_RED, table, 0), ErrorJump);
    // No Frame object is used here, so the size has to be put back by hand; the later tests would
    // otherwise start from the huge one.
    InitFrame(1, 1);
}

TEST(BoxFilter, PointGrid) {
    InitFrame(5, 1);
    IpPointXYZ grid[5];
    for (int i = 0; i < 5; i++)
        grid[i] = {(float)i, -1.0f, 10.0f * (i + 1)};
    float table[5];
    // The table is built from z alone and the averages are written back into z of the same points.
    // Once the table exists the old z values are no longer needed, which is what lets the filter
    // work in place. x must come through untouched.
    XYZ_Sum_Area_Table(grid, table);
    XYZ_Rect_Filter(table, grid, 1, 0);
    // The same averages as edge mode 0 gives for the byte row 10 to 50, with the ends divided by
    // two samples.
    const float want[5] = {15, 20, 30, 40, 45};
    for (int i = 0; i < 5; i++) {
        EXPECT_FLOAT_EQ(grid[i].z, want[i]);
        EXPECT_EQ(grid[i].x, (float)i);
    }
}

TEST(BoxFilter, SameOnEveryProcessorCount) {
    ProgramDepth depth(8);
    const int w = 31, h = 17;
    std::vector<uint8_t> src(w * h);
    FillRandom(src, 12);
    std::vector<int> want;
    for (int procs : kProcessorCounts) {
        SplitProcs pool(procs);
        // The first processor count supplies the reference and the others must equal it exactly.
        // Radii of 4 and 3 make windows reach across the borders between blocks of rows, where a
        // faulty split would show.
        const std::vector<int> got = Filter(src, w, h, 4, 3, 1);
        if (want.empty()) want = got;
        EXPECT_EQ(got, want) << procs;
    }
}

// OpenCV's integral image equals the table; its normalised box filter with the window clipped
// to the frame (a box sum divided by the box sum of ones) agrees within one level.
TEST(BoxFilter, CrossCheckOpenCv) {
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import cv2, numpy"}) != 0)
        GTEST_SKIP() << "python3-opencv is not installed";
    ProgramDepth depth(8);
    const int w = 64, h = 48, rx = 7, ry = 4;
    std::vector<uint8_t> src(w * h);
    FillRandom(src, 21);
    // Mixes the noise with a ramp along each row. The largest value is (255 + 3 * 63) / 2 = 222,
    // so the cast to a byte loses nothing.
    for (int i = 0; i < w * h; i++)
        src[i] = (uint8_t)((src[i] + 3 * (i % w)) / 2); // some structure
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "in.raw", std::string(src.begin(), src.end()));
    // The script repeats the sizes and radii of this test as literals, so both must change
    // together. The integral image has an extra row and column of zeros in front, which the slice
    // drops. The constant border adds zeros outside the frame, so num sums only the samples inside
    // and den counts them, which is edge mode 0. The table is written as little-endian 32-bit
    // words for the byte comparison below.
    const std::string script =
        "import sys, cv2, numpy as np\n"
        "w, h, rx, ry = 64, 48, 7, 4\n"
        "a = np.fromfile(sys.argv[1], np.uint8).reshape(h, w)\n"
        "s = cv2.integral(a, sdepth=cv2.CV_32S)[1:, 1:]\n"
        "k = (2 * rx + 1, 2 * ry + 1)\n"
        "num = cv2.boxFilter(a.astype(np.float64), -1, k, normalize=False,"
        " borderType=cv2.BORDER_CONSTANT)\n"
        "den = cv2.boxFilter(np.ones_like(a, np.float64), -1, k, normalize=False,"
        " borderType=cv2.BORDER_CONSTANT)\n"
        "s.astype('<u4').tofile(sys.argv[2])\n"
        "np.floor(num / den).astype(np.uint8).tofile(sys.argv[3])\n";
    testsupport::WriteFile(dir / "ref.py", script);
    ASSERT_EQ(0, testsupport::RunProgram({"/usr/bin/python3", (dir / "ref.py").string(),
                                          (dir / "in.raw").string(), (dir / "sat.raw").string(),
                                          (dir / "box.raw").string()}));
    const std::string sat = testsupport::ReadFile(dir / "sat.raw");
    const std::string box = testsupport::ReadFile(dir / "box.raw");
    // Both sizes are checked before the contents, since the comparisons below read that many bytes
    // whatever the files hold.
    ASSERT_EQ(sat.size(), 4u * w * h);
    ASSERT_EQ(box.size(), (size_t)w * h);
    Frame f(w, h);
    std::vector<uint32_t> table(w * h);
    // The table must be built before the Filter call below, which sets up its own Frame and leaves
    // the frame size at 1 x 1.
    IP_Sum_Area_Table(src.data(), CLR_FMT_MONO, CLR_RED, table.data(), 0);
    EXPECT_EQ(0, std::memcmp(table.data(), sat.data(), sat.size()));
    // The reference divides in double precision. Ours may come out one lower where the
    // single-precision reciprocal is a little small, as with 254 for a flat 255, hence the
    // tolerance of one level.
    const std::vector<int> ours = Filter(src, w, h, rx, ry, 0);
    for (int i = 0; i < w * h; i++)
        EXPECT_NEAR(ours[i], (uint8_t)box[i], 1) << i % w << "," << i / w;
}

// The channel filters slide their windows straight over the channel; every output must be the
// summed-area table's (the float average of the same table, truncated) to the bit: edges, both
// edge modes, windows as large as the frame and beyond, one-row and one-column frames, at 8
// and 12 bits, on any number of processors.
TEST(BoxFilter, ChannelFiltersGiveTheTablesAverages) {
    // The radii are chosen around the frame sizes: 18 and 11 on 37 x 23 give a window exactly as
    // large as the frame, and 60 and 40 go beyond it and must be clamped. The one-pixel, one-row
    // and one-column frames have no interior.
    const struct {
        int w, h, rx, ry;
    } sizes[] = {{1, 1, 0, 0},      {5, 1, 1, 0},     {1, 7, 0, 2},     {37, 23, 3, 2},
                 {37, 23, 0, 9},    {37, 23, 18, 11}, {37, 23, 60, 40}, {64, 3, 5, 1},
                 {301, 41, 45, 12}, {130, 17, 64, 8}, {2048, 7, 240, 2}};
    for (int n : {1, 0}) {
        SplitProcs procs(n);
        for (int bits : {8, 12})
            for (const auto& z : sizes)
                for (int edge : {0, 1}) {
                    ProgramDepth depth(bits);
                    const int bytes = bits == 8 ? 1 : 2;
                    std::vector<uint8_t> src(size_t(z.w) * z.h * 4 * bytes);
                    // The seed leaves out the edge mode and the processor count, so both are tried
                    // on the same picture.
                    FillRandom(src, unsigned(z.w * 7 + z.rx + bits));
                    // Even bytes are the low halves of the words; clearing their low four bits
                    // makes every sample a multiple of 16. Bytes 0xAB, 0xCD become the word
                    // 0xCDA0.
                    if (bits == 12)
                        for (size_t i = 1; i < src.size(); i += 2)
                            src[i - 1] &= 0xf0; // value x 16
                    Frame f(z.w, z.h);
                    // Sized for the 64-bit entries of 12-bit depth; at 8 bits the 32-bit entries
                    // fill only the first half.
                    std::vector<uint64_t> table(size_t(z.w) * z.h);
                    std::vector<float> want(size_t(z.w) * z.h);
                    IP_Sum_Area_Table(src.data(), CLR_FMT_RGBA, CLR_GREEN, table.data(), 0);
                    // The reference averages stay in float and are truncated only when compared,
                    // so a channel filter that rounded, or divided in another order, would show up
                    // as a difference of one.
                    IP_Rect_Filter_Float(table.data(), want.data(), z.rx, z.ry, edge);
                    std::vector<uint8_t> mono(size_t(z.w) * z.h * bytes), inPlace = src;
                    IP_Rect_Filter_Channel(src.data(), CLR_FMT_RGBA, CLR_GREEN, mono.data(),
                                           CLR_FMT_MONO, CLR_RED, z.rx, z.ry, edge);
                    IP_Rect_Filter_Channels(inPlace.data(), inPlace.data(), CLR_FMT_RGBA, CLR_GREEN,
                                            z.rx, z.ry, edge);
                    for (int i = 0; i < z.w * z.h; i++) {
                        const unsigned expect =
                            bits == 8 ? unsigned(uint8_t(want[i])) : unsigned(uint16_t(want[i]));
                        const unsigned got =
                            bits == 8 ? mono[i] : reinterpret_cast<const uint16_t*>(mono.data())[i];
                        // Green is the second sample of each pixel in the four-channel frame,
                        // hence the + 1.
                        const unsigned kept =
                            bits == 8
                                ? inPlace[size_t(i) * 4 + 1]
                                : reinterpret_cast<const uint16_t*>(inPlace.data())[i * 4 + 1];
                        // ASSERT rather than EXPECT: one wrong window usually means many, and the
                        // test stops at the first with its full setting in the message.
                        ASSERT_EQ(got, expect)
                            << bits << " bits " << z.w << "x" << z.h << " r " << z.rx << "," << z.ry
                            << " edge " << edge << " at " << i;
                        ASSERT_EQ(kept, expect) << "in place, at " << i;
                    }
                }
    }
}

// Windows of radius 0 to 2 each way are summed outright rather than slid; they too must give
// the table's averages to the bit: from a plane into another (read where it lies), a plane in
// place, and one channel of three into a plane, at 8 and 12 bits, in frames narrower and
// shorter than a window as well as wide ones, on one processor and on all.
TEST(BoxFilter, SmallWindowsGiveTheTablesAverages) {
    // A radius of 2 gives a window of 5, so the first three frames are smaller than the window
    // both ways and 5 x 5 just holds it. The larger ones have a real interior.
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {2, 3}, {3, 2}, {5, 5}, {6, 40}, {37, 23}, {70, 9}};
    for (int n : {1, 0}) {
        SplitProcs procs(n);
        for (int bits : {8, 12})
            for (const auto& z : sizes)
                for (int rx = 0; rx <= 2; rx++)
                    for (int ry = 0; ry <= 2; ry++)
                        for (int edge : {0, 1}) {
                            ProgramDepth depth(bits);
                            const int bytes = bits == 8 ? 1 : 2;
                            const size_t pixels = size_t(z.w) * z.h;
                            std::vector<uint8_t> rgb(pixels * 3 * bytes);
                            FillRandom(rgb, unsigned(z.w * 5 + z.h + rx * 3 + ry + bits));
                            // Odd bytes are the high halves of the words. Keeping their low four
                            // bits leaves samples of at most 0x0FFF, at the low end of the word
                            // instead of shifted up by four.
                            if (bits == 12)
                                for (size_t i = 1; i < rgb.size(); i += 2)
                                    rgb[i] &= 0x0f; // at most 4095
                            Frame f(z.w, z.h);
                            std::vector<uint64_t> table(pixels);
                            std::vector<float> want(pixels);
                            // The reference reads blue straight from the three-channel frame. The
                            // three routes below must agree with it, whether they start from that
                            // frame or from the plane copied out of it.
                            IP_Sum_Area_Table(rgb.data(), CLR_FMT_RGB, CLR_BLUE, table.data(), 0);
                            IP_Rect_Filter_Float(table.data(), want.data(), rx, ry, edge);
                            std::vector<uint8_t> fromRgb(pixels * bytes), plane(pixels * bytes);
                            // Blue is the third sample of a pixel. At 12 bits i = 1 copies two
                            // bytes from offset (3 + 2) * 2 = 10 to offset 2.
                            for (size_t i = 0; i < pixels; i++) // the blue samples
                                std::memcpy(&plane[i * bytes], &rgb[(i * 3 + 2) * bytes],
                                            size_t(bytes));
                            std::vector<uint8_t> fromPlane(plane.size()), inPlace = plane;
                            IP_Rect_Filter_Channel(rgb.data(), CLR_FMT_RGB, CLR_BLUE,
                                                   fromRgb.data(), CLR_FMT_MONO, CLR_RED, rx, ry,
                                                   edge);
                            IP_Rect_Filter_Channel(plane.data(), CLR_FMT_MONO, CLR_RED,
                                                   fromPlane.data(), CLR_FMT_MONO, CLR_RED, rx, ry,
                                                   edge);
                            // The only channel of a one-channel plane is addressed as red, so that
                            // is the mask that filters it in place.
                            IP_Rect_Filter_Channels(inPlace.data(), inPlace.data(), CLR_FMT_MONO,
                                                    CLR_RED, rx, ry, edge);
                            // Reads sample i, not byte i, from a one-channel result at the current
                            // depth.
                            auto at = [bits](const std::vector<uint8_t>& v, size_t i) {
                                return bits == 8 ? unsigned(v[i])
                                                 : unsigned(reinterpret_cast<const uint16_t*>(
                                                       v.data())[i]);
                            };
                            for (size_t i = 0; i < pixels; i++) {
                                const unsigned expect = bits == 8 ? unsigned(uint8_t(want[i]))
                                                                  : unsigned(uint16_t(want[i]));
                                const auto where = ::testing::Message()
                                                   << bits << " bits " << z.w << "x" << z.h << " r "
                                                   << rx << "," << ry << " edge " << edge << " at "
                                                   << i;
                                ASSERT_EQ(at(fromRgb, i), expect) << "from three " << where;
                                ASSERT_EQ(at(fromPlane, i), expect) << "from a plane " << where;
                                ASSERT_EQ(at(inPlace, i), expect) << "in place " << where;
                            }
                        }
    }
}

// Several channels of an 8-bit four-channel frame at once: each its own table's average to the
// bit, and the channels not asked for as they were, in place or not, in every four-channel
// format.
TEST(BoxFilter, SeveralChannelsTogetherGiveEachTablesAverages) {
    ProgramDepth depth(8);
    const struct {
        int w, h, rx, ry;
    } sizes[] = {{1, 1, 0, 0}, {5, 1, 1, 0}, {1, 6, 0, 2}, {37, 23, 3, 2}, {37, 23, 40, 30}};
    for (int n : {1, 0}) {
        SplitProcs procs(n);
        // The three formats hold the same four channels but need not order them alike, so the test
        // asks for each channel's place instead of assuming it.
        for (int format : {int(CLR_FMT_RGBA), 7, 8})
            for (const auto& z : sizes)
                for (int mask : {int(CLR_COLOUR), CLR_COLOUR | CLR_ALPHA, CLR_RED | CLR_ALPHA})
                    for (int edge : {0, 1}) {
                        std::vector<uint8_t> src(size_t(z.w) * z.h * 4);
                        FillRandom(src, unsigned(z.w + mask + format));
                        Frame f(z.w, z.h);
                        // The separate destination is filled with 7 to show which samples were
                        // never written. The in-place copy has no marker, so there a channel
                        // outside the mask is compared with the source.
                        std::vector<uint8_t> out(src.size(), 7), inPlace = src;
                        IP_Rect_Filter_Channels(src.data(), out.data(), format, mask, z.rx, z.ry,
                                                edge);
                        IP_Rect_Filter_Channels(inPlace.data(), inPlace.data(), format, mask, z.rx,
                                                z.ry, edge);
                        for (int channel : {CLR_RED, CLR_GREEN, CLR_BLUE, CLR_ALPHA}) {
                            const int k = ClrGetChnlOffset(format, channel);
                            // Each channel gets its own table, built from src, which neither
                            // filter call writes to. A mix-up between channels filtered together
                            // would therefore show against its separate reference.
                            std::vector<uint32_t> table(size_t(z.w) * z.h);
                            std::vector<float> want(table.size());
                            IP_Sum_Area_Table(src.data(), format, channel, table.data(), 0);
                            IP_Rect_Filter_Float(table.data(), want.data(), z.rx, z.ry, edge);
                            for (int i = 0; i < z.w * z.h; i++) {
                                const size_t at = size_t(i) * 4 + size_t(k);
                                // -1 stands for a channel outside the mask; no byte can have that
                                // value, so it cannot be confused with a real average.
                                const int expect = (mask & channel) ? int(uint8_t(want[i])) : -1;
                                ASSERT_EQ(int(out[at]), expect < 0 ? 7 : expect) // 7: not written
                                    << "format " << format << " mask " << mask << " channel "
                                    << channel << " " << z.w << "x" << z.h << " at " << i;
                                ASSERT_EQ(int(inPlace[at]), expect < 0 ? int(src[at]) : expect)
                                    << "in place, format " << format << " mask " << mask;
                            }
                        }
                    }
    }
}

// A four-channel frame that lies in the work buffer itself (the table may overlay it) keeps the
// table's path, which reads every pixel before its entry overwrites it: the same averages as
// from a copy elsewhere.
TEST(BoxFilter, ChannelInTheWorkBufferItself) {
    ProgramDepth depth(8);
    const int w = 19, h = 11;
    std::vector<uint8_t> src(size_t(w) * h * 4);
    FillRandom(src, 5);
    Frame f(w, h);
    std::vector<uint8_t> want(size_t(w) * h), dst(want.size());
    // The reference has to be made before the pixels move into the work buffer, because this call
    // may itself use that buffer and would overwrite them.
    IP_Rect_Filter_Channel(src.data(), CLR_FMT_RGBA, CLR_ALPHA, want.data(), CLR_FMT_MONO, CLR_RED,
                           2, 3, 0);
    // The buffer has 8 bytes a pixel and the frame needs 4, so 19 * 11 * 4 = 836 bytes fit in its
    // first half. There a 32-bit entry for pixel i lies exactly on pixel i.
    auto* inside = reinterpret_cast<uint8_t*>(f.work.data());
    std::copy(src.begin(), src.end(), inside);
    IP_Rect_Filter_Channel(inside, CLR_FMT_RGBA, CLR_ALPHA, dst.data(), CLR_FMT_MONO, CLR_RED, 2, 3,
                           0);
    EXPECT_EQ(dst, want);
}

TEST(BoxFilterDeath, Contracts) {
    ProgramDepth depth(8);
    Frame f(2, 2);
    uint8_t px[16] = {};
    uint32_t table[4];
    // Each death statement runs in a child process, so the abort leaves this test's state alone.
    // The text is matched against the printed assertion, so rewording an assertion breaks the
    // test. Three channels have no alpha to sum.
    EXPECT_DEATH(IP_Sum_Area_Table(px, CLR_FMT_RGB, CLR_ALPHA, table, 0), "channel != CLR_ALPHA");
    // Format 9 is one past the last format the destination accepts.
    EXPECT_DEATH(IP_CombineChannelAlpha(px, CLR_FMT_RGB, CLR_RED, px, 9, CLR_RED, 0),
                 "dstFormat >= 1 && dstFormat <= 8");
}

} // namespace
