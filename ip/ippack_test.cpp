// Packed 36/48-bit frames, Gl/Ogl conversion, field packing and in-place depth change.
#include "ip/ippack.h"

#include <gtest/gtest.h>

#include "ip/iptest.h"
#include "platform/byteorder.h"

namespace {

// A 12-bit frame in Gl (8 bytes a pixel) or Ogl (6) order with random samples.
TestFrame GlFrame(int w, int h, unsigned seed) {
    // Each Gl pixel is four 16-bit words, so the row step is 8 * w with no padding. FillRandom
    // also fills word 0, the pad that the channel tables leave out.
    TestFrame f(CLR_FMT_RGB, 12, w, h, 8 * w, 8);
    FillRandom(f.bytes, seed);
    return f;
}
TestFrame OglFrame(int w, int h, unsigned seed) {
    TestFrame f(CLR_FMT_RGB, 12, w, h);
    FillRandom(f.bytes, seed);
    return f;
}

// Goes through the header's own steps and copies the word out in native order, so one helper reads
// Gl and Ogl frames alike; word counts 16-bit words from the start of the pixel.
uint16_t Sample(const FrameHeader& fh, int x, int y, int word) {
    uint16_t v;
    std::memcpy(&v, FrameHeaderPixel(&fh, x, y) + 2 * word, 2);
    return v;
}

// Word offsets of red, green, blue.
constexpr int kGl[3] = {3, 2, 1};
// Both tables are indexed by colour, so the same c names the same channel in either order: red (c
// = 0) is word 3 in Gl and word 0 in Ogl. GlToOglUnpack depends on this pairing.
constexpr int kOgl[3] = {0, 1, 2};

struct Layout {
    const char* name;
    void (*pack)(const FrameHeader*, void*);
    void (*unpack)(const void*, const FrameHeader*);
    bool gl;
    bool full; // 48-bit: all 16 bits kept
};

// The gl flag must match the order that the row's two functions expect, since the tests choose
// both the frame builder and the channel table by it.
const Layout kLayouts[] = {
    {"Gl36", IP_Pack36Gl, IP_Unpack36Gl, true, false},
    {"Ogl36", IP_Pack36Ogl, IP_Unpack36Ogl, false, false},
    {"Gl48", IP_Pack48Gl, IP_Unpack48Gl, true, true},
};

// Only the depth decides the size; both 36-bit layouts take the same number of bytes.
long PackedBytes(const Layout& l, int w, int h) {
    return l.full ? IP_Packed48Bytes(w, h) : IP_Packed36Bytes(w, h);
}

// At 36 bits, 8 pixels share 36 bytes: 720 / 8 * 36 = 3240, and 5 pixels still take a whole group.
// At 48 bits, 5 pixels need 30 bytes but the row is padded to 36, hence 72 for two rows.
TEST(Pack, RowSizes) {
    EXPECT_EQ(IP_Packed36Bytes(720, 1), 3240);
    EXPECT_EQ(IP_Packed48Bytes(720, 1), 4320);
    EXPECT_EQ(IP_Packed36Bytes(5, 1), 36);
    EXPECT_EQ(IP_Packed48Bytes(5, 2), 72);
}

// Round trips into another buffer: bits 15-4 of every sample come back (all 16 bits at 48).
TEST(Pack, RoundTripIntoAnotherBuffer) {
    for (const Layout& l : kLayouts) {
        // 720 and 8 fill whole groups of 8 pixels, while 13 and 1 end in a partial group.
        for (int w : {720, 13, 8, 1}) {
            SCOPED_TRACE(std::string(l.name) + " width " + std::to_string(w));
            const int h = 5;
            TestFrame f = l.gl ? GlFrame(w, h, w) : OglFrame(w, h, w);
            std::vector<uint8_t> image(PackedBytes(l, w, h));
            l.pack(&f.fh, image.data());
            // Another seed than the source's, so a sample that the unpack fails to write shows up
            // as a mismatch.
            TestFrame g = l.gl ? GlFrame(w, h, 99) : OglFrame(w, h, 99);
            l.unpack(image.data(), &g.fh);
            const int* ch = l.gl ? kGl : kOgl;
            // At 36 bits the low nibble of an unpacked word may hold part of another sample, so
            // only the upper 12 bits can be compared.
            const uint16_t mask = l.full ? 0xFFFF : 0xFFF0;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    for (int c = 0; c < 3; c++)
                        ASSERT_EQ(Sample(g.fh, x, y, ch[c]) & mask,
                                  Sample(f.fh, x, y, ch[c]) & mask)
                            << x << "," << y << " channel " << c;
        }
    }
}

// Where the low nibbles of unpacked 36-bit samples come from: zero in spread samples, nibbles
// of spread samples in direct ones.
TEST(Pack, SpreadSamplesUnpackWithZeroLowBits) {
    TestFrame f = GlFrame(16, 1, 3);
    std::vector<uint8_t> image(IP_Packed36Bytes(16, 1));
    IP_Pack36Gl(&f.fh, image.data());
    TestFrame g = GlFrame(16, 1, 4);
    IP_Unpack36Gl(image.data(), &g.fh);
    // Two groups are checked. In each, green of pixel p sits in word 2p, so pixel 9 is read at
    // byte 36 + 4 * 1 = 40. Blue is spread for pixels 0 to 5 and has words of its own for pixels 6
    // and 7.
    for (int x = 0; x < 16; x++) {
        if (x % 8 < 6) {
            EXPECT_EQ(Sample(g.fh, x, 0, 1) & 0xF, 0) << "blue of pixel " << x;
        }
        // Direct words: the packed word as stored.
        EXPECT_EQ(Sample(g.fh, x, 0, 2), platform::GetBE16(&image[(x / 8) * 36 + 4 * (x % 8)]));
    }
    TestFrame o = OglFrame(8, 1, 5);
    std::vector<uint8_t> oi(IP_Packed36Bytes(8, 1));
    IP_Pack36Ogl(&o.fh, oi.data());
    TestFrame p = OglFrame(8, 1, 6);
    IP_Unpack36Ogl(oi.data(), &p.fh);
    // In the Ogl layout the spread samples are all three channels of pixels 6 and 7; the 18
    // samples of pixels 0 to 5 fill the group's 18 words directly.
    for (int x = 6; x < 8; x++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(Sample(p.fh, x, 0, c) & 0xF, 0);
}

// The bit layout of one Gl group, built by hand from the packed words.
TEST(Pack, GlGroupLayout) {
    TestFrame f = GlFrame(8, 1, 0);
    // Clears the random fill so that the four samples put below supply all the set bits of the
    // group.
    std::memset(f.bytes.data(), 0, f.bytes.size());
    auto put = [&](int x, int word, uint16_t v) {
        std::memcpy(FrameHeaderPixel(&f.fh, x, 0) + 2 * word, &v, 2);
    };
    put(0, 1, 0xABC0); // blue of pixel 0: spread sample S0 over W0, W2, W4
    put(0, 2, 0x1230); // green of pixel 0: W0
    // The low nibble is set on purpose: it has to be dropped, because that place in W1 carries a
    // nibble of S1. Kept, it would make W1 0xFFFF instead of 0xFFF0.
    put(0, 3, 0xFFFF); // red of pixel 0: W1, packs to 0xFFF
    put(7, 1, 0x5670); // blue of pixel 7: W17
    std::vector<uint8_t> image(36);
    IP_Pack36Gl(&f.fh, image.data());
    auto w = [&](int i) { return platform::GetBE16(&image[2 * i]); };
    EXPECT_EQ(w(0), 0x123C);     // bits 7-4 of 0xABC0
    EXPECT_EQ(w(2), 0x000B);     // bits 11-8
    EXPECT_EQ(w(4), 0x000A);     // bits 15-12
    EXPECT_EQ(w(1), 0xFFF0 | 0); // S1 (blue of pixel 1) is zero
    EXPECT_EQ(w(17), 0x5670);
    TestFrame g = GlFrame(8, 1, 1);
    IP_Unpack36Gl(image.data(), &g.fh);
    EXPECT_EQ(Sample(g.fh, 0, 0, 1), 0xABC0);
    EXPECT_EQ(Sample(g.fh, 0, 0, 3), 0xFFF0);
}

// In place gives the same frame as from a separate buffer, row 0's first pixels included,
// and narrow frames that cannot be converted over themselves go through a copy.
TEST(Pack, InPlaceEqualsSeparate) {
    for (const Layout& l : kLayouts) {
        for (int w : {720, 24, 9, 3, 1}) {
            SCOPED_TRACE(std::string(l.name) + " width " + std::to_string(w));
            const int h = 4;
            TestFrame f = l.gl ? GlFrame(w, h, 7) : OglFrame(w, h, 7);
            std::vector<uint8_t> image(PackedBytes(l, w, h));
            l.pack(&f.fh, image.data());
            TestFrame inPlace = f;
            inPlace.fh.buffer = inPlace.bytes.data();
            // A narrow frame can be smaller than its packed image: at width 1 a Gl frame of 4 rows
            // has 32 bytes, but the 36-bit image needs 4 * 36 = 144.
            if ((long)inPlace.bytes.size() < (long)image.size()) inPlace.bytes.resize(image.size());
            // Set after the resize, which may have moved the bytes and left an earlier pointer
            // dangling.
            inPlace.fh.buffer = inPlace.bytes.data();
            l.pack(&inPlace.fh, inPlace.bytes.data());
            ASSERT_EQ(0, std::memcmp(inPlace.bytes.data(), image.data(), image.size()));

            TestFrame separate = l.gl ? GlFrame(w, h, 8) : OglFrame(w, h, 8);
            l.unpack(image.data(), &separate.fh);
            // The bytes compared equal to image above, so both unpacks start from the same packed
            // words. That is why the samples are compared below without a mask, low nibbles
            // included.
            l.unpack(inPlace.bytes.data(), &inPlace.fh);
            const int* ch = l.gl ? kGl : kOgl;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    for (int c = 0; c < 3; c++)
                        ASSERT_EQ(Sample(inPlace.fh, x, y, ch[c]), Sample(separate.fh, x, y, ch[c]))
                            << x << "," << y;
        }
    }
}

TEST(Pack, GlToOglUnpack) {
    // Width 21 gives two whole groups and a partial one of 5 pixels.
    TestFrame f = GlFrame(21, 3, 11);
    std::vector<uint8_t> image(IP_Packed36Bytes(21, 3));
    IP_Pack36Gl(&f.fh, image.data());
    TestFrame o = OglFrame(21, 3, 12);
    IP_Unpack36GlToOgl(image.data(), &o.fh);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 21; x++)
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(Sample(o.fh, x, y, kOgl[c]) & 0xFFF0,
                          Sample(f.fh, x, y, kGl[c]) & 0xFFF0);
}

TEST(Pack, SplitEqualsCaller) {
    TestFrame f = GlFrame(100, 37, 21);
    std::vector<uint8_t> ref(IP_Packed36Bytes(100, 37));
    IP_Pack36Gl(&f.fh, ref.data());
    // Uses the same seed as frame a below. Bytes that the unpack leaves alone then agree as well,
    // and the two buffers can be compared whole.
    TestFrame unpacked = GlFrame(100, 37, 5);
    IP_Unpack36Gl(ref.data(), &unpacked.fh);
    for (int n : kProcessorCounts) {
        // Lives for one turn of the loop, so the reference results above are made before any of
        // these processor counts is set.
        SplitProcs procs(n);
        std::vector<uint8_t> image(ref.size());
        IP_Pack36Gl(&f.fh, image.data());
        EXPECT_EQ(image, ref) << n;
        TestFrame a = GlFrame(100, 37, 5);
        IP_Unpack36Gl(image.data(), &a.fh);
        EXPECT_EQ(a.bytes, unpacked.bytes) << n;
    }
}

TEST(PackDeath, OglToGlIsNotProvided) {
    TestFrame f = GlFrame(8, 1, 0);
    std::vector<uint8_t> image(36);
    // The pattern expects the literal 0 as the failed expression, so the call must stop at an
    // unconditional assertion and not at a check of its arguments.
    EXPECT_DEATH(IP_Unpack36OglToGl(image.data(), &f.fh), "Assertion failed: 0, file .*ippack");
}

// --- Gl <-> Ogl ---

TEST(ConvertGlOgl, TwelveBitRoundTripKeepsPadOfDestination) {
    TestFrame gl = GlFrame(13, 4, 31);
    // Ogl rows are padded to a multiple of 4 bytes: 6 * 13 = 78 becomes 80, the row step used in
    // the comparisons below.
    std::vector<uint8_t> ogl(((6 * 13 + 3) & ~3) * 4);
    IP_ConvertGlOgl_Soft(&gl.fh, ogl.data(), 1);
    TestFrame back = GlFrame(13, 4, 32);
    TestFrame before = back;
    // Only the buffer changes. The header still carries the Gl steps, 8 bytes a pixel and 104 a
    // row, so the conversion has to work out the Ogl row step by itself.
    FrameHeader ofh = gl.fh;
    ofh.buffer = ogl.data();
    IP_ConvertGlOgl_Soft(&ofh, back.bytes.data(), 0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 13; x++) {
            for (int c = 1; c < 4; c++)
                ASSERT_EQ(Sample(back.fh, x, y, c), Sample(gl.fh, x, y, c) & 0xFFF0);
            ASSERT_EQ(Sample(back.fh, x, y, 0), Sample(before.fh, x, y, 0)); // pad
        }
    // In place both ways gives the same as separate buffers.
    TestFrame inPlace = gl;
    // Points the header at this copy's own bytes, so that source and destination are truly one
    // buffer.
    inPlace.fh.buffer = inPlace.bytes.data();
    IP_ConvertGlOgl_Soft(&inPlace.fh, inPlace.bytes.data(), 1);
    // Compares the 78 sample bytes of each 80-byte row; the two padding bytes may differ, since
    // the in-place buffer can still hold old frame data there.
    for (int y = 0; y < 4; y++)
        ASSERT_EQ(0, std::memcmp(inPlace.bytes.data() + 80 * y, ogl.data() + 80 * y, 6 * 13)) << y;
    IP_ConvertGlOgl_Soft(&inPlace.fh, inPlace.bytes.data(), 0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 13; x++)
            for (int c = 1; c < 4; c++)
                ASSERT_EQ(Sample(inPlace.fh, x, y, c), Sample(back.fh, x, y, c));
}

TEST(ConvertGlOgl, EightBitSwapsAndReverses) {
    TestFrame rgb(CLR_FMT_RGB, 8, 5, 2);
    FillRandom(rgb.bytes, 1);
    std::vector<uint8_t> out(rgb.bytes.size(), 0xEE);
    IP_ConvertGlOgl_Soft(&rgb.fh, out.data(), 0);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 5; x++) {
            const uint8_t* s = FrameHeaderPixel(&rgb.fh, x, y);
            // The output keeps the source's row step; 5 pixels take 15 bytes, so byte 15 of each
            // row is the first padding byte.
            const uint8_t* d = out.data() + y * rgb.fh.rowInc + 3 * x;
            EXPECT_EQ(d[0], s[2]);
            EXPECT_EQ(d[1], s[1]);
            EXPECT_EQ(d[2], s[0]);
        }
        EXPECT_EQ(out[y * rgb.fh.rowInc + 15], 0xEE); // row padding untouched
    }
    TestFrame rgba(CLR_FMT_RGBA, 8, 3, 2);
    for (size_t i = 0; i < rgba.bytes.size(); i++)
        rgba.bytes[i] = (uint8_t)i;
    // With a null destination the frame is converted in its own buffer, and all four bytes of a
    // pixel are reversed: 0, 1, 2, 3 becomes 3, 2, 1, 0.
    IP_ConvertGlOgl_Soft(&rgba.fh, nullptr, 1);
    EXPECT_EQ(rgba.bytes[0], 3);
    EXPECT_EQ(rgba.bytes[3], 0);
    EXPECT_EQ(rgba.bytes[4], 7);
}

// --- field packing ---

TEST(Pack32field, WritesEveryOtherRowBottomUp) {
    const int w = 8, h = 6;
    // The header describes the full height of 6, but the field's 3 rows lie packed together in the
    // first half of the buffer.
    TestFrame field(CLR_FMT_RGBA, 8, w, h);
    for (int k = 0; k < h / 2; k++)
        for (int x = 0; x < w; x++)
            for (int b = 0; b < 4; b++)
                field.bytes[k * 4 * w + 4 * x + b] = (uint8_t)(16 * k + b);
    std::vector<uint8_t> out(3 * w * h, 0xEE);
    IP_Pack32field(&field.fh, out.data(), 1);
    for (int row = 0; row < h; row++) {
        const uint8_t* o = out.data() + row * 3 * w;
        if (row % 2 == 0) {
            EXPECT_EQ(o[0], 0xEE);
        } else {
            // Row 1 comes from field row 2, row 3 from 1 and row 5 from 0. Byte 0 of each source
            // pixel is dropped, so row 1 starts with 16 * 2 + 1 = 33.
            int k = (row - 1) / 2, src = h / 2 - 1 - k;
            EXPECT_EQ(o[0], 16 * src + 1);
            EXPECT_EQ(o[3 * w - 1], 16 * src + 3);
        }
    }
}

// --- in-place depth change ---

TEST(DepthChangeInPlace, EightToTwelveAndBack) {
    struct Case {
        int fmt, w;
    } cases[] = {{CLR_FMT_MONO, 5}, {CLR_FMT_RGB, 7}, {CLR_FMT_RGBA, 3}, {CLR_FMT_YUV, 1}};
    for (auto c : cases) {
        SCOPED_TRACE(c.fmt);
        TestFrame f(c.fmt, 8, c.w, 3);
        FillRandom(f.bytes, 77);
        f.bytes[0] = 0xFF;
        f.bytes[1 % f.bytes.size()] = 0x80;
        // Kept aside because the conversion overwrites the 8-bit samples in the same buffer.
        const std::vector<uint8_t> orig = f.bytes;
        FrameHeader twelve{};
        FrameHeaderInit(&twelve, nullptr, c.fmt, 12, c.w, 3);
        // The caller must provide room for the larger 12-bit frame before converting in place. The
        // 16 extra bytes are a guard that shows writes past its end.
        f.bytes.resize(twelve.size + 16, 0xEE);
        f.fh.buffer = f.bytes.data();
        IP_DepthChange_InPlaceNoMp(&f.fh);
        EXPECT_EQ(f.fh.depth, 12);
        EXPECT_EQ(f.fh.inc, twelve.inc);
        EXPECT_EQ(f.fh.rowInc, twelve.rowInc);
        const int n = c.w * ClrGetNbOfChnl(c.fmt);
        FrameHeader eight{};
        FrameHeaderInit(&eight, nullptr, c.fmt, 8, c.w, 3);
        for (int y = 0; y < 3; y++)
            for (int i = 0; i < n; i++) {
                uint16_t v;
                std::memcpy(&v, f.bytes.data() + y * twelve.rowInc + 2 * i, 2);
                // Multiplying by 257 repeats the byte in both halves of the word: 0x80 becomes
                // 0x8080 and 0xFF becomes 0xFFFF.
                ASSERT_EQ(v, orig[y * eight.rowInc + i] * 257);
            }
        EXPECT_EQ(f.bytes[twelve.size], 0xEE); // nothing past the frame
        // The same call goes back to 8 bits, because the direction follows the depth that the
        // first call stored in the header.
        IP_DepthChange_InPlaceNoMp(&f.fh);
        EXPECT_EQ(f.fh.depth, 8);
        EXPECT_EQ(f.fh.rowInc, eight.rowInc);
        for (int y = 0; y < 3; y++)
            for (int i = 0; i < n; i++)
                ASSERT_EQ(f.bytes[y * eight.rowInc + i], orig[y * eight.rowInc + i]);
    }
}

TEST(DepthChangeInPlace, Values) {
    TestFrame f(CLR_FMT_MONO, 8, 4, 1);
    // Four samples followed by four spare bytes, which makes room for the four 16-bit words.
    f.bytes = {0xFF, 0x80, 0, 0, 0, 0, 0, 0};
    f.fh.buffer = f.bytes.data();
    IP_DepthChange_InPlaceNoMp(&f.fh);
    EXPECT_EQ(f.Words()[0], 0xFFFF);
    EXPECT_EQ(f.Words()[1], 0x8080);
    // The largest 12-bit value with a clear low nibble must still come back as 0xFF, as only the
    // high byte is kept.
    f.Words()[0] = 0xFFF0;
    IP_DepthChange_InPlaceNoMp(&f.fh);
    EXPECT_EQ(f.bytes[0], 0xFF);
    EXPECT_EQ(f.bytes[1], 0x80);
}

TEST(DepthChangeInPlaceDeath, RefusesFormatTwoAndOtherDepths) {
    TestFrame f(CLR_FMT_INT32, 8, 4, 1);
    EXPECT_DEATH(IP_DepthChange_InPlaceNoMp(&f.fh), "Assertion failed: .*ippack");
    // Here the format is one that the conversion accepts, so the depth of 16 alone must trigger
    // the assertion.
    TestFrame g(CLR_FMT_RGB, 16, 4, 1);
    EXPECT_DEATH(IP_DepthChange_InPlaceNoMp(&g.fh), "Assertion failed: .*ippack");
}

} // namespace
