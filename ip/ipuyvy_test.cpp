// RGB <-> UYVY 4:2:2: level edge cases, row order, the copy forms, bad input, and cross-checks
// against netpbm (ppmtoyuv, yuvtoppm, pamflip) and ffmpeg's rgb24 -> uyvy422.
#include "ip/ipuyvy.h"

#include <gtest/gtest.h>

#include "ip/iptest.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

std::vector<uint8_t> Pack(const std::vector<uint8_t>& rgb, int fmt, int w, int h) {
    std::vector<uint8_t> out(2 * w * h);
    IP_RGB_to_UYVY_Buffer(rgb.data(), fmt, out.data(), CLR_FMT_UYVY, w, h);
    return out;
}

TEST(Uyvy, Levels) {
    ClrSetDepth(8, 0);
    struct Case {
        std::vector<uint8_t> pair;
        std::vector<uint8_t> uyvy;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, {128, 16, 128, 16}},
        {{255, 255, 255, 255, 255, 255}, {128, 235, 128, 235}},
    };
    for (auto& c : cases)
        EXPECT_EQ(Pack(c.pair, CLR_FMT_RGB, 2, 1), c.uyvy);
    // Red beside blue: one U and one V, the mean of the two pixels' colour differences.
    auto red = Pack({255, 0, 0, 255, 0, 0}, CLR_FMT_RGB, 2, 1);
    auto blue = Pack({0, 0, 255, 0, 0, 255}, CLR_FMT_RGB, 2, 1);
    auto both = Pack({255, 0, 0, 0, 0, 255}, CLR_FMT_RGB, 2, 1);
    EXPECT_NEAR(both[0], (red[0] + blue[0]) / 2.0, 1);
    EXPECT_NEAR(both[2], (red[2] + blue[2]) / 2.0, 1);
    EXPECT_EQ(both[1], red[1]);
    EXPECT_EQ(both[3], blue[3]);

    std::vector<uint8_t> rgb(6);
    std::vector<uint8_t> black = {128, 16, 128, 16}, white = {128, 235, 128, 235};
    IP_UYVY_to_RGB_Buffer(black.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB, 2, 1);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
    IP_UYVY_to_RGB_Buffer(white.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB, 2, 1);
    EXPECT_EQ(rgb, (std::vector<uint8_t>(6, 255)));
    std::vector<uint8_t> extreme = {255, 255, 255, 0}; // clamped both ways
    IP_UYVY_to_RGB_Buffer(extreme.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB, 2, 1);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[4], 0);
}

TEST(Uyvy, RowOrderAndCopies) {
    ClrSetDepth(8, 0);
    const int w = 6, h = 3;
    std::vector<uint8_t> rgba(4 * w * h);
    FillRandom(rgba, 3);
    std::vector<uint8_t> rgb(3 * w * h);
    for (int p = 0; p < w * h; p++)
        std::memcpy(&rgb[3 * p], &rgba[4 * p], 3);
    std::vector<uint8_t> uyvy(2 * w * h), copy(4 * w * h, 0x55);
    IP_RGB_to_UYVY_Buffer_A(rgba.data(), CLR_FMT_RGBA, copy.data(), uyvy.data(), CLR_FMT_UYVY, w,
                            h);
    EXPECT_EQ(uyvy, Pack(rgb, CLR_FMT_RGB, w, h));
    // Row 0 of RGB is the last 4:2:2 row.
    auto row0 = Pack(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3 * w), CLR_FMT_RGB, w, 1);
    EXPECT_EQ(0, std::memcmp(row0.data(), &uyvy[2 * w * (h - 1)], 2 * w));
    for (int p = 0; p < w * h; p++) {
        EXPECT_EQ(0, std::memcmp(&copy[4 * p], &rgba[4 * p], 3));
        EXPECT_EQ(copy[4 * p + 3], 0);
    }
    std::vector<uint8_t> back(4 * w * h, 0x77), copy2(4 * w * h, 0x55);
    IP_UYVY_to_RGB_Buffer_A(uyvy.data(), CLR_FMT_UYVY, back.data(), CLR_FMT_RGBA, copy2.data(), w,
                            h);
    for (int p = 0; p < w * h; p++) {
        EXPECT_EQ(back[4 * p + 3], 0x77); // fourth element untouched
        EXPECT_EQ(0, std::memcmp(&copy2[4 * p], &back[4 * p], 3));
        EXPECT_EQ(copy2[4 * p + 3], 0);
    }
}

// Separate buffers are converted by rows over the pool: the same bytes as on one processor,
// with and without the copies, at every pool size. Overlapping buffers (a conversion that
// writes over its own source) stay on the caller and give what the caller alone gives.
TEST(Uyvy, SplitEqualsOneProcessorAndOverlapStaysOnTheCaller) {
    ClrSetDepth(8, 0);
    const int w = 64, h = 37;
    std::vector<uint8_t> rgba(4 * w * h);
    FillRandom(rgba, 11);
    struct Result {
        std::vector<uint8_t> packed, packCopy, unpacked, unpackCopy, overlap;
    };
    auto run = [&] {
        Result r{std::vector<uint8_t>(2 * w * h),
                 std::vector<uint8_t>(4 * w * h),
                 std::vector<uint8_t>(4 * w * h),
                 std::vector<uint8_t>(4 * w * h),
                 {}};
        IP_RGB_to_UYVY_Buffer_A(rgba.data(), CLR_FMT_RGBA, r.packCopy.data(), r.packed.data(),
                                CLR_FMT_UYVY, w, h);
        IP_UYVY_to_RGB_Buffer_A(r.packed.data(), CLR_FMT_UYVY, r.unpacked.data(), CLR_FMT_RGBA,
                                r.unpackCopy.data(), w, h);
        // 4:2:2 at the start of a buffer unpacked over itself into RGBA.
        r.overlap.assign(4 * w * h, 0);
        std::copy(r.packed.begin(), r.packed.end(), r.overlap.begin());
        IP_UYVY_to_RGB_Buffer(r.overlap.data(), CLR_FMT_UYVY, r.overlap.data(), CLR_FMT_RGBA, w, h);
        return r;
    };
    Result one;
    {
        SplitProcs pool(1);
        one = run();
    }
    for (int procs : kProcessorCounts) {
        SCOPED_TRACE(procs);
        SplitProcs pool(procs);
        Result r = run();
        EXPECT_EQ(r.packed, one.packed);
        EXPECT_EQ(r.packCopy, one.packCopy);
        EXPECT_EQ(r.unpacked, one.unpacked);
        EXPECT_EQ(r.unpackCopy, one.unpackCopy);
        EXPECT_EQ(r.overlap, one.overlap);
    }
}

// The vector rows against the tables they stand for: the same bytes for every RGB colour and
// every 4:2:2 pair value, and at widths that leave the vector turns a part-turn to finish
// (whose last stores must stay inside the row and inside the buffer).
// With copy, the RGBA copy too (IP_RGB_to_UYVY_Buffer_A), into a buffer with guard bytes.
std::vector<uint8_t> PackWith(bool vectors, const std::vector<uint8_t>& rgb, int w, int h,
                              bool alone = false, std::vector<uint8_t>* copy = nullptr) {
    IP_UYVY_UseVectors(vectors);
    std::vector<uint8_t> out(2 * w * h + 32, 0xEE);
    if (copy) {
        copy->assign(4 * w * h + 32, 0xEE);
        IP_RGB_to_UYVY_Buffer_A(rgb.data(), CLR_FMT_RGB, copy->data(), out.data(), CLR_FMT_UYVY, w,
                                h);
    } else if (alone)
        IP_RGB_to_UYVY_BufferNoMp(rgb.data(), CLR_FMT_RGB, out.data(), CLR_FMT_UYVY, w, h);
    else
        IP_RGB_to_UYVY_Buffer(rgb.data(), CLR_FMT_RGB, out.data(), CLR_FMT_UYVY, w, h);
    IP_UYVY_UseVectors(true); // back to the default
    return out;
}

std::vector<uint8_t> UnpackWith(bool vectors, const std::vector<uint8_t>& uyvy, int w, int h,
                                bool alone = false) {
    IP_UYVY_UseVectors(vectors);
    std::vector<uint8_t> out(3 * w * h + 32, 0xEE);
    if (alone)
        IP_UYVY_to_RGB_BufferNoMp(uyvy.data(), CLR_FMT_UYVY, out.data(), CLR_FMT_RGB, w, h);
    else
        IP_UYVY_to_RGB_Buffer(uyvy.data(), CLR_FMT_UYVY, out.data(), CLR_FMT_RGB, w, h);
    IP_UYVY_UseVectors(true); // back to the default
    return out;
}

// The vector forms of each direction, widest first; each is found exact for the tables at
// start-up.
constexpr int kPackForms[] = {4, 3, 2, 1};
constexpr int kUnpackForms[] = {2, 1};

// Caps a direction's vector form for a scope (the vector rows on), then lets the widest run.
struct FormAtMost {
    FormAtMost(int (*cap)(int), int most) : cap(cap), form((IP_UYVY_UseVectors(true), cap(most))) {}
    ~FormAtMost() { cap(kPackForms[0]); } // the widest of either direction
    int (*const cap)(int);
    const int form;
};
struct PackFormAtMost : FormAtMost {
    explicit PackFormAtMost(int most) : FormAtMost(IP_UYVY_PackForm, most) {}
};
struct UnpackFormAtMost : FormAtMost {
    explicit UnpackFormAtMost(int most) : FormAtMost(IP_UYVY_UnpackForm, most) {}
};

TEST(Uyvy, VectorRowsGiveTheTablesBytesForEveryValue) {
    ClrSetDepth(8, 0);
    if (!IP_UYVY_UseVectors(true)) GTEST_SKIP() << "no AVX2 on this processor";
    SplitProcs pool(0);
    // Every colour once: 4096 x 4096 pixels, red the high byte of the pixel's number.
    const int w = 4096, h = 4096;
    std::vector<uint8_t> rgb(3 * size_t(w) * h);
    for (size_t i = 0; i < size_t(w) * h; i++) {
        rgb[3 * i] = uint8_t(i >> 16);
        rgb[3 * i + 1] = uint8_t(i >> 8);
        rgb[3 * i + 2] = uint8_t(i);
    }
    const std::vector<uint8_t> tables = PackWith(false, rgb, w, h);
    for (int form : kPackForms) {
        PackFormAtMost most(form);
        ASSERT_EQ(most.form, form);
        EXPECT_TRUE(PackWith(true, rgb, w, h) == tables) << "form " << form;
    }
    // Every U, V and luminance: a picture a U, a row a V, pair k with luminances k and 255 - k
    // (each luminance once as the first pixel of a pair and once as the second).
    const int pw = 512, ph = 256;
    std::vector<uint8_t> uyvy(2 * pw * ph);
    int differing[std::size(kUnpackForms)] = {};
    for (int u = 0; u < 256; u++) {
        for (int v = 0; v < ph; v++)
            for (int k = 0; k < pw / 2; k++) {
                uint8_t* q = &uyvy[size_t(v) * 2 * pw + 4 * k];
                q[0] = uint8_t(u), q[1] = uint8_t(k), q[2] = uint8_t(v), q[3] = uint8_t(255 - k);
            }
        const std::vector<uint8_t> tables = UnpackWith(false, uyvy, pw, ph);
        for (size_t f = 0; f < std::size(kUnpackForms); f++) {
            UnpackFormAtMost most(kUnpackForms[f]);
            ASSERT_EQ(most.form, kUnpackForms[f]);
            differing[f] += UnpackWith(true, uyvy, pw, ph) != tables;
        }
    }
    for (size_t f = 0; f < std::size(kUnpackForms); f++)
        EXPECT_EQ(differing[f], 0) << "form " << kUnpackForms[f];
}

TEST(Uyvy, VectorRowsAtEveryPartTurnStayInsideTheirRows) {
    ClrSetDepth(8, 0);
    if (!IP_UYVY_UseVectors(true)) GTEST_SKIP() << "no AVX2 on this processor";
    SplitProcs pool(0);
    // Every width up to 64 (every part-turn of the eight-pair turns and of the shorter forms
    // that finish them, on rows shorter than a turn and longer), a few heights, and frames.
    struct Case {
        int w, h;
    };
    std::vector<Case> cases = {{722, 3}, {720, 576}};
    for (int w = 2; w <= 64; w += 2)
        cases.push_back({w, 1 + w % 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        std::vector<uint8_t> rgb(3 * c.w * c.h), uyvy(2 * c.w * c.h);
        FillRandom(rgb, unsigned(c.w * 31 + c.h));
        FillRandom(uyvy, unsigned(c.w * 17 + c.h));
        const std::vector<uint8_t> packed = PackWith(false, rgb, c.w, c.h);
        const std::vector<uint8_t> unpacked = UnpackWith(false, uyvy, c.w, c.h);
        // The guard bytes after each destination are still 0xEE.
        EXPECT_EQ(packed.back(), 0xEE);
        EXPECT_EQ(unpacked.back(), 0xEE);
        // The packing with its RGBA copy in the same pass: the same 4:2:2 bytes, and the copy
        // the source's pixels with alpha 0, in the source's row order, up to its guard bytes.
        std::vector<uint8_t> copied(4 * c.w * c.h + 32, 0xEE), copy;
        for (int p = 0; p < c.w * c.h; p++) {
            std::memcpy(&copied[4 * p], &rgb[3 * p], 3);
            copied[4 * p + 3] = 0;
        }
        for (int form : kPackForms) {
            PackFormAtMost most(form);
            EXPECT_TRUE(PackWith(true, rgb, c.w, c.h, false, &copy) == packed) << "form " << form;
            EXPECT_TRUE(copy == copied) << "form " << form;
        }
        EXPECT_TRUE(PackWith(false, rgb, c.w, c.h, false, &copy) == packed);
        EXPECT_TRUE(copy == copied);
        for (bool alone : {false, true}) {
            for (int form : kPackForms) {
                PackFormAtMost most(form);
                EXPECT_TRUE(PackWith(true, rgb, c.w, c.h, alone) == packed)
                    << "form " << form << (alone ? ", alone" : "");
            }
            for (int form : kUnpackForms) {
                UnpackFormAtMost most(form);
                EXPECT_TRUE(UnpackWith(true, uyvy, c.w, c.h, alone) == unpacked)
                    << "form " << form << (alone ? ", alone" : "");
            }
        }
    }
    // A conversion over its own buffer keeps the tables' rows, in the order that the scalar
    // form reads and writes them: the same bytes with the vectors on or off.
    const int w = 40, h = 6;
    std::vector<uint8_t> uyvy(2 * w * h);
    FillRandom(uyvy, 5);
    std::vector<uint8_t> over[2];
    for (bool vectors : {false, true}) {
        std::vector<uint8_t>& b = over[vectors];
        b.assign(4 * w * h, 0xEE);
        std::copy(uyvy.begin(), uyvy.end(), b.begin());
        IP_UYVY_UseVectors(vectors);
        IP_UYVY_to_RGB_Buffer(b.data(), CLR_FMT_UYVY, b.data(), CLR_FMT_RGB, w, h);
        IP_UYVY_UseVectors(true); // back to the default
    }
    EXPECT_TRUE(over[0] == over[1]);
}

TEST(UyvyDeath, BadInput) {
    ClrSetDepth(8, 0);
    std::vector<uint8_t> rgb(3 * 3 * 2, 1), out(64, 0xEE);
    EXPECT_DEATH(IP_RGB_to_UYVY_Buffer(rgb.data(), CLR_FMT_RGB, out.data(), CLR_FMT_UYVY, 3, 2),
                 "Assertion failed: \\(width % 2\\) == 0, file .*ipuyvy");
    EXPECT_DEATH(IP_RGB_to_UYVY_Buffer(rgb.data(), CLR_FMT_RGB, out.data(), CLR_FMT_RGB, 2, 2),
                 "Assertion failed: DstFmt==CLR_FMT_UYVY, file");
    EXPECT_DEATH(IP_UYVY_to_RGB_Buffer(out.data(), CLR_FMT_RGBA, rgb.data(), CLR_FMT_RGB, 2, 2),
                 "Assertion failed: SrcFmt==CLR_FMT_UYVY, file");
    EXPECT_DEATH(IP_RGB_to_UYVY_Buffer(rgb.data(), CLR_FMT_MONO, out.data(), CLR_FMT_UYVY, 2, 2),
                 "Assertion failed: 0, file");
    EXPECT_DEATH(
        {
            ClrSetDepth(12, 0);
            IP_RGB_to_UYVY_Buffer(rgb.data(), CLR_FMT_RGB, out.data(), CLR_FMT_UYVY, 2, 2);
        },
        "Assertion failed: ClrGetBitPerChnl\\(\\) == CLR_8_BITS, file");
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xEE));
}

// --- cross-checks with tools we did not write ---

std::string UyvyPpm(const std::vector<uint8_t>& rgb, int w, int h) {
    return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
           std::string(rgb.begin(), rgb.end());
}

// The pixels of a P6/P5 file (single whitespace after the header, as netpbm writes).
std::vector<uint8_t> PnmPixels(const std::string& file) {
    size_t pos = 0;
    for (int fields = 0; fields < 4; fields++) {
        while (pos < file.size() && isspace((unsigned char)file[pos]))
            pos++;
        while (pos < file.size() && !isspace((unsigned char)file[pos]))
            pos++;
    }
    pos++;
    return std::vector<uint8_t>(file.begin() + pos, file.end());
}

// Blocks of 8 equal pixels, so that chroma filters of other tools see flat colour.
std::vector<uint8_t> BlockImage(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> rgb(3 * w * h);
    for (int y = 0; y < h; y++)
        for (int b = 0; b < w / 8; b++) {
            uint8_t c[3] = {(uint8_t)rng(), (uint8_t)rng(), (uint8_t)rng()};
            for (int x = 8 * b; x < 8 * b + 8; x++)
                std::memcpy(&rgb[3 * (y * w + x)], c, 3);
        }
    return rgb;
}

// ppmtoyuv writes rows top-down; ours are bottom-up: pamflip -tb turns the picture over first.
// Luma agrees everywhere; colour difference inside the flat blocks (ppmtoyuv filters it with
// the previous pixel).
TEST(UyvyCrossCheck, NetpbmPpmtoyuvOfFlippedImage) {
    ClrSetDepth(8, 0);
    const int w = 64, h = 6;
    auto rgb = BlockImage(w, h, 1);
    TempDir dir;
    WriteFile(dir / "in.ppm", UyvyPpm(rgb, w, h));
    std::string flipped, theirs;
    ASSERT_EQ(0, RunProgram({"pamflip", "-tb", (dir / "in.ppm").string()}, &flipped));
    WriteFile(dir / "flip.ppm", flipped);
    ASSERT_EQ(0, RunProgram({"ppmtoyuv", (dir / "flip.ppm").string()}, &theirs));
    ASSERT_EQ(theirs.size(), (size_t)2 * w * h);
    auto ours = Pack(rgb, CLR_FMT_RGB, w, h);
    for (int i = 0; i < 2 * w * h; i += 4) {
        const int col = (i / 4 * 2) % w;
        ASSERT_NEAR(ours[i + 1], (uint8_t)theirs[i + 1], 1) << "Y0 at " << i;
        ASSERT_NEAR(ours[i + 3], (uint8_t)theirs[i + 3], 1) << "Y1 at " << i;
        if (col % 8 != 0) {
            ASSERT_NEAR(ours[i], (uint8_t)theirs[i], 1) << "U at " << i;
            ASSERT_NEAR(ours[i + 2], (uint8_t)theirs[i + 2], 1) << "V at " << i;
        }
    }
}

TEST(UyvyCrossCheck, NetpbmYuvtoppm) {
    ClrSetDepth(8, 0);
    const int w = 64, h = 6;
    // 4:2:2 in video range, bottom-up for us.
    std::mt19937 rng(2);
    std::vector<uint8_t> uyvy(2 * w * h);
    for (size_t i = 0; i < uyvy.size(); i++)
        uyvy[i] = (uint8_t)(i % 2 ? 16 + rng() % 220 : 16 + rng() % 225);
    std::vector<uint8_t> ours(3 * w * h);
    IP_UYVY_to_RGB_Buffer(uyvy.data(), CLR_FMT_UYVY, ours.data(), CLR_FMT_RGB, w, h);
    TempDir dir;
    WriteFile(dir / "in.yuv", std::string(uyvy.begin(), uyvy.end()));
    std::string ppm, flipped;
    ASSERT_EQ(
        0, RunProgram({"yuvtoppm", std::to_string(w), std::to_string(h), (dir / "in.yuv").string()},
                      &ppm));
    WriteFile(dir / "out.ppm", ppm);
    ASSERT_EQ(0, RunProgram({"pamflip", "-tb", (dir / "out.ppm").string()}, &flipped));
    auto theirs = PnmPixels(flipped);
    ASSERT_EQ(theirs.size(), ours.size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); i++)
        worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    EXPECT_LE(worst, 2);
}

TEST(UyvyCrossCheck, FfmpegRgb24ToUyvy422) {
    ClrSetDepth(8, 0);
    const int w = 64, h = 6;
    auto rgb = BlockImage(w, h, 3);
    TempDir dir;
    WriteFile(dir / "in.rgb", std::string(rgb.begin(), rgb.end()));
    std::string log;
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                             "-pix_fmt", "rgb24", "-s", std::to_string(w) + "x" + std::to_string(h),
                             "-i", (dir / "in.rgb").string(), "-f", "rawvideo", "-pix_fmt",
                             "uyvy422", (dir / "out.yuv").string()},
                            &log))
        << log;
    std::string theirs = ReadFile(dir / "out.yuv");
    ASSERT_EQ(theirs.size(), (size_t)2 * w * h);
    auto ours = Pack(rgb, CLR_FMT_RGB, w, h);
    for (int y = 0; y < h; y++)
        for (int i = 0; i < 2 * w; i += 4) {
            const uint8_t* o = &ours[2 * w * (h - 1 - y) + i];
            const uint8_t* t = reinterpret_cast<const uint8_t*>(&theirs[2 * w * y + i]);
            ASSERT_NEAR(o[1], t[1], 1) << y << "," << i;
            ASSERT_NEAR(o[3], t[3], 1) << y << "," << i;
            if ((i / 2) % 8 != 0 && (i / 2) % 8 != 6) {
                ASSERT_NEAR(o[0], t[0], 1) << y << "," << i;
                ASSERT_NEAR(o[2], t[2], 1) << y << "," << i;
            }
        }
}

} // namespace
