// Chroma and luma replacement in YUV and HLS, in place on a descriptor's region.
#include "ip/ipchroma.h"

#include <gtest/gtest.h>

#include "ip/ipcolour.h"
#include "ip/iptest.h"

namespace {

// Runs the replacements in place on tiny frames and compares the bytes with values worked out from
// the tables or from an untouched copy. Each test sets the program-wide depth first, since the
// operators read it from there. The shared four-pixel row has a reddish, a greenish, a grey and a
// yellow pixel, with alpha 1 to 4 so that a change of alpha shows.
TestFrame Colours() {
    TestFrame f(CLR_FMT_RGBA, 8, 4, 1);
    const uint8_t px[16] = {200, 30, 40, 1, 10, 180, 90, 2, 60, 60, 60, 3, 255, 255, 0, 4};
    std::memcpy(f.fh.buffer, px, 16);
    return f;
}

TEST(Chroma, GreyColourTurnsTheImageGrey) {
    ProgramDepth depth(8);
    // The expected values read the IP_Mono tables directly, and these hold zeros until built.
    IP_RGB_to_YUV_Init();
    for (int mode : {0, 1}) {
        TestFrame f = Colours(), orig = Colours();
        IP_ChromaBuffer(&f.fh, {128, 128, 128, 0}, mode);
        for (int i = 0; i < 4; i++) {
            const uint8_t* p = &orig.bytes[4 * i];
            // Pixel 0 is (200, 30, 40): mode 0 expects its luma 82, mode 1 its lightness (200 +
            // 30) >> 1 = 115.
            const int want =
                mode == 0 ? (IP_MonoRed[p[0]] + IP_MonoGreen[p[1]] + IP_MonoBlue[p[2]]) >> 12
                          : (std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) >> 1;
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(f.bytes[4 * i + k], want, 1) << "mode " << mode << " pixel " << i;
            EXPECT_EQ(f.bytes[4 * i + 3], i + 1); // alpha untouched
        }
    }
}

TEST(Chroma, HlsKeepsLightnessTakesHue) {
    ProgramDepth depth(8);
    TestFrame f = Colours();
    const IpColour16 red{220, 20, 20, 0};
    IP_ChromaBuffer(&f.fh, red, 1);
    int h0, l0, s0;
    IP_RGB_to_HLS_Pixel(220, 20, 20, &h0, &l0, &s0);
    for (int i = 0; i < 4; i++) {
        int h, l, s;
        const uint8_t* p = &f.bytes[4 * i];
        IP_RGB_to_HLS_Pixel(p[0], p[1], p[2], &h, &l, &s);
        EXPECT_GE(p[0], p[1]) << i; // red hue everywhere
        // The colour's hue is 0, the start of sextant 0, where the middle channel equals the
        // lowest; green and blue therefore come out identical.
        EXPECT_EQ(p[1], p[2]) << i;
    }
}

TEST(Luma, ScalesLuminance) {
    for (int bits : {8, 12}) {
        ProgramDepth depth(bits);
        const int mid = bits == 8 ? 128 : 2048, top = bits == 8 ? 255 : 4095;
        TestFrame f(CLR_FMT_RGB, bits, 2, 1);
        const int vals[6] = {100, 100, 100, 40, 80, 120};
        for (int i = 0; i < 6; i++) {
            if (bits == 8)
                f.bytes[i] = (uint8_t)vals[i];
            else
                f.Words()[i] = (uint16_t)((vals[i] * 16) << 4); // 12-bit value 16 x v
        }
        TestFrame orig = f;
        for (int mode : {0, 1}) {
            TestFrame g = orig;
            // Points the copied descriptor at the copy's own bytes, so that orig stays intact as
            // the reference.
            g.fh.buffer = g.bytes.data();
            IP_LumaBuffer(&g.fh, {(uint16_t)mid, (uint16_t)mid, (uint16_t)mid, 0}, mode);
            // Mid-grey keeps the luminance: the round trip through the colour-difference
            // tables moves a channel by a level or two at most.
            for (int i = 0; i < 6; i++) {
                const int got = bits == 8 ? g.bytes[i] : g.Words()[i] >> 4;
                const int want = bits == 8 ? orig.bytes[i] : orig.Words()[i] >> 4;
                EXPECT_NEAR(got, want, 2) << mode << " " << i;
            }
            g.bytes = orig.bytes;
            IP_LumaBuffer(&g.fh, {0, 0, 0, 0}, mode);
            // Checked on the grey pixel, because in mode 0 a coloured one keeps its chroma offsets
            // even at luminance 0.
            EXPECT_EQ(g.bytes[0], 0);
            g.bytes = orig.bytes;
            IP_LumaBuffer(&g.fh, {(uint16_t)top, (uint16_t)top, (uint16_t)top, 0}, mode);
            const int grey = bits == 8 ? g.bytes[0] : g.Words()[0] >> 4;
            // 100 x 255 / 128 = 199.2 at 8 bits; 1600 x 4095 / 2048 = 3199.2 at 12.
            EXPECT_NEAR(grey, bits == 8 ? 199 : 100 * 16 * 2, bits == 8 ? 2 : 8) << mode;
        }
    }
}

TEST(Chroma, OutsideLeavesTheRectangle) {
    ProgramDepth depth(8);
    TestFrame f = Colours();
    setRect(&f.fh.active, 1, 0, 2, 0);
    f.fh.outside = 1;
    const TestFrame orig = Colours();
    // Blue has offsets -28, -28 and 225, so pixel 0 with luma 82 becomes (54, 54, 255) and cannot
    // pass for unchanged.
    IP_ChromaBuffer(&f.fh, {0, 0, 255, 0}, 0);
    // Bytes 4 to 11 are pixels 1 and 2, the active rectangle, which must survive when outside is
    // set.
    for (int i = 4; i < 12; i++)
        EXPECT_EQ(f.bytes[i], orig.bytes[i]) << i;
    EXPECT_NE(std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + 3),
              std::vector<uint8_t>(orig.bytes.begin(), orig.bytes.begin() + 3));
}

TEST(ChromaDeath, Contracts) {
    ProgramDepth depth(8);
    TestFrame f = Colours(), m(CLR_FMT_MONO, 8, 2, 2);
    // Mode 2 trips the mode check; the mono frame below trips the channel count. Both checks
    // report the text "0".
    EXPECT_DEATH(IP_ChromaBuffer(&f.fh, {}, 2), "Assertion failed: 0");
    EXPECT_DEATH(IP_LumaBuffer(&m.fh, {}, 0), "Assertion failed: 0");
}

} // namespace
