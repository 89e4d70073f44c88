// The keying kernels and the spill pass: range, hue, level and channel-key tables, the spill
// curves' examples, and the spill hue against the operators' RGB-to-HLS hue.
#include "keyer/keykernels.h"

#include <gtest/gtest.h>

#include <random>

#include "channel/channel.h"
#include "ip/ipcolour.h"
#include "keyer/keycurves.h"
#include "keyer/keystate.h"
#include "keyer/keytest.h"

namespace {

// At 8 bits the limit is 255, and the ramp cases show the truncation. With key 100, low tolerance
// 10 and low softness 20 the ramp runs from 70 to 90 at 255 / 20 = 12.75 a step, so entry 80 is 10
// x 12.75 = 127.5, stored as 127. The high ramp from 110 to 150 climbs 6.375 a step and gives the
// same 127 at 130.
TEST(KeyTables, RangeTables) {
    KeyEnv env(8, 16, 16, 1);
    struct Case {
        const char* what;
        float key, lowTol, highTol, lowSoft, highSoft;
        int x, entry;
    } cases[] = {
        {"no softness: inside the band", 100, 10, 10, 0, 0, 90, 0},
        {"no softness: band's top", 100, 10, 10, 0, 0, 110, 0},
        {"no softness: just below", 100, 10, 10, 0, 0, 89, 255},
        {"no softness: just above", 100, 10, 10, 0, 0, 111, 255},
        {"low ramp", 100, 10, 10, 20, 0, 80, 127},
        {"low ramp's foot", 100, 10, 10, 20, 0, 70, 255},
        {"hard high side", 100, 10, 10, 20, 0, 111, 255},
        {"high ramp", 100, 10, 10, 0, 40, 130, 127},
    };
    // Sized for the deepest samples; at 8 bits the builder fills the first 4 x 256 entries.
    uint16_t table[4 * KEY_MAX_RES];
    for (const Case& c : cases) {
        KeyBuildRangeTable(table, 1, c.key, c.lowTol, c.highTol, c.lowSoft, c.highSoft);
        EXPECT_EQ(table[c.x], c.entry) << c.what;
    }
    // The range pass takes the largest of three table entries, so a table of zeros leaves the
    // decision to the other two channels.
    KeyBuildRangeTable(table, 0, 100, 10, 10, 0, 0);
    EXPECT_EQ(table[3], 0) << "a channel that is off never rejects";
    // A key hue near 0 keys hues on both sides of the wrap.
    KeyBuildHueTable(table, 1, 5, 10, 10, 0, 0);
    EXPECT_EQ(table[252], 0);
    EXPECT_EQ(table[10], 0);
    EXPECT_EQ(table[249], 255);
    EXPECT_EQ(table[20], 255);
    // The wrap the other way: the band is 240 to 260, and entry 3 is judged as 3 + 256 = 259,
    // inside it.
    KeyBuildHueTable(table, 1, 250, 10, 10, 0, 0);
    EXPECT_EQ(table[3], 0);
    EXPECT_EQ(table[238], 255);
}

// Every entry of the range table follows the rule (rejected below the ramp's foot, ramps down
// to the keyed band, keyed inside, ramps up, rejected above), at 8 and 12 bits, for bands
// inside the range, cut by either end, past it, of no width, and with softness turned the
// wrong way.
TEST(KeyTables, RangeTableIsTheRuleAtEveryEntry) {
    struct Case {
        float key, lowTol, highTol, lowSoft, highSoft;
    } cases[] = {
        {100, 10, 10, 0, 0},      {100, 10, 10, 20, 40},
        {3, 10, 10, 20, 5},       {250, 10, 30, 20, 60},
        {4000, 90, 90, 300, 600}, {-50, 10, 10, 5, 5},
        {5000, 10, 10, 5, 5},     {100, -20, -20, 0, 0},
        {100, 0, 0, -30, -30},    {100.7f, 2.3f, 1.6f, 7.9f, 0.4f},
        {0, 0, 0, 0, 0},
    };
    for (int bits : {8, 12}) {
        KeyEnv env(bits, 16, 16, 1);
        const int n = 4 * ClrGetRes(), lmt = ClrGetLmt();
        // Filled with 7 anew for each depth, so the entry just after the 4 x RES the builder may
        // write still holds 7 unless it ran over: entry 1024 at 8 bits, the spare last one at 12.
        std::vector<uint16_t> table(4 * KEY_MAX_RES + 1, 7);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(bits) + " bits, key " + std::to_string(c.key) + " tol " +
                         std::to_string(c.lowTol) + "/" + std::to_string(c.highTol) + " soft " +
                         std::to_string(c.lowSoft) + "/" + std::to_string(c.highSoft));
            KeyBuildRangeTable(table.data(), 1, c.key, c.lowTol, c.highTol, c.lowSoft, c.highSoft);
            // The bounds are truncated to whole numbers as the builder does it, so entries can be
            // compared exactly. Key 100.7 with tolerances 2.3 and 1.6 and softness 7.9 and 0.4
            // gives 90, 98, 102 and 102: the high ramp has no width left and its slope falls back
            // to the limit.
            const int a = (int)(c.key - c.lowTol - c.lowSoft), b = (int)(c.key - c.lowTol);
            const int hc = (int)(c.key + c.highTol), d = (int)(c.key + c.highTol + c.highSoft);
            const float sLow = b == a ? float(lmt) : float(lmt) / (float)(b - a);
            const float sHigh = d == hc ? float(lmt) : float(lmt) / (float)(d - hc);
            int wrong = 0;
            // Mismatches are counted and checked once, so a broken rule gives one failure a case
            // and not thousands.
            for (int x = 0; x < n; x++) {
                const uint16_t want =
                    x < b     ? (x > a ? (uint16_t)(int)((float)(b - x) * sLow) : (uint16_t)lmt)
                    : x <= hc ? 0
                    : x < d   ? (uint16_t)(int)((float)(x - hc) * sHigh)
                              : (uint16_t)lmt;
                wrong += table[size_t(x)] != want;
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(table[size_t(n)], 7) << "written past the table";
        }
    }
}

TEST(KeyTables, LevelAndChannelKey) {
    KeyEnv env(8, 8, 4, 1);
    KeyRec r;
    // A gain of 200 doubles the level: 100 becomes 200, and 200 becomes 400, clamped to 255.
    ChSetValue(r->gain, 200);
    KeyUpdateLevelTable();
    EXPECT_EQ(KeyLevelTable[100], 200);
    EXPECT_EQ(KeyLevelTable[200], 255);
    ChSetValue(r->gain, 100);
    r->invertOn = 1;
    KeyUpdateLevelTable();
    EXPECT_EQ(KeyLevelTable[255], 0) << "inverted: an unkeyed pixel gives 0";
    EXPECT_EQ(KeyLevelTable[0], 255);
    // The level table is a global that the channel pass below reads as well, so the inversion has
    // to be taken out of it first.
    r->invertOn = 0;
    KeyUpdateLevelTable();
    // Channel key with softness 0: the matte is LMT - k.
    ChSetValue(r->chanSoftness, 0);
    KeyUpdateChanTable();
    std::vector<uint8_t> in(8 * 4 * 3), matte(8 * 4);
    for (size_t i = 0; i < in.size(); i++)
        in[i] = (uint8_t)(i * 37);
    KeyChannelKeyPass(in.data(), matte.data(), KeyChanTable);
    // The third sample of the pixel is the key channel here; with a table of zeros the other two
    // add nothing.
    for (int p = 0; p < 32; p++)
        EXPECT_EQ(matte[p], 255 - in[p * 3 + 2]) << p;
    // No key colour, or every channel off: all opaque.
    r->keyRange = KEY_RGB;
    // KeyRunKeyPass takes its buffers from KeyBuf, so the test's own vectors are put there.
    KeyBuf.keySource = in.data();
    KeyBuf.matte = matte.data();
    KeyRunKeyPass();
    // The channel key left no 255 in this matte, since none of the key samples was 0, so finding
    // 255 everywhere shows that the pass wrote the whole frame.
    for (uint8_t m : matte)
        ASSERT_EQ(m, 255);
}

// Sets a spill curve to one value at every hue.
void Flat(Channel* c, float v) {
    for (ChannelKeyRecord& k : c->keys)
        k.value = v;
    // The key values were written directly, so the change is flagged and the slopes worked out
    // again by hand.
    c->keysChanged = 1;
    ChUpdateSlopes(c);
}

// Samples the curves anew at each call, so a change made by Flat takes effect, then runs the pass
// over the pixels laid out as a frame one row high.
std::vector<uint8_t> Spill(KeyRecord* r, std::vector<uint8_t> px) {
    KeySampleSpillCurves(r);
    std::vector<uint8_t> out(px.size());
    IP_Init(nullptr, nullptr, (int)px.size() / 3, 1, (int)px.size() / 3, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0, 0);
    KeySpillPass(out.data(), px.data());
    return out;
}

TEST(KeySpill, CurveExamples) {
    KeyEnv env(8, 4, 1, 1);
    KeyRec r;
    r->curvesOn = 1;
    std::vector<uint8_t> noise(3000);
    std::mt19937 rng(5);
    for (auto& b : noise)
        b = (uint8_t)rng();
    EXPECT_EQ(Spill(r, noise), noise) << "defaults leave every pixel as it was";
    Flat(r->suppCurves[KEY_SUPPRESS], 25);
    // Blue 200 comes down to 50, the smaller of red and green; in the second pixel blue 90 is
    // already under 100 and stays.
    EXPECT_EQ(Spill(r, {50, 80, 200, 100, 120, 90}),
              (std::vector<uint8_t>{50, 80, 50, 100, 120, 90}));
    Flat(r->suppCurves[KEY_SUPPRESS], 0);
    EXPECT_EQ(Spill(r, {100, 120, 130}), (std::vector<uint8_t>{100, 120, 70}));
    r->curvesSupp = 1; // green spill: limited by min(red, blue)
    Flat(r->suppCurves[KEY_SUPPRESS], 25);
    EXPECT_EQ(Spill(r, {50, 200, 80}), (std::vector<uint8_t>{50, 50, 80}));
    Flat(r->suppCurves[KEY_SUPPRESS], 50);
    Flat(r->suppCurves[KEY_SATURATION], 0);
    // Saturation pulls the channels about the middle of the largest and smallest, here (30 + 90) /
    // 2 = 60. At 0 they all land on it.
    EXPECT_EQ(Spill(r, {30, 60, 90}), (std::vector<uint8_t>{60, 60, 60}));
    Flat(r->suppCurves[KEY_SATURATION], 100);
    // At 100 the distance from the middle doubles: 30 and 90 become 0 and 120. In the second pixel
    // the middle is 130, so 10 and 250 would go to -110 and 370 and are clamped.
    EXPECT_EQ(Spill(r, {30, 60, 90, 10, 250, 130}),
              (std::vector<uint8_t>{0, 60, 120, 0, 255, 130}));
}

TEST(KeySpill, HueIsTheOperatorsHue) {
    KeyEnv env(8, 4, 1, 1);
    IP_RGB_to_HLS_Init();
    // All 16,777,216 colours are tried at 8 bits; 12 bits has too many, so a seeded draw of two
    // million stands in below.
    for (int r = 0; r < 256; r++)
        for (int g = 0; g < 256; g++)
            for (int b = 0; b < 256; b++) {
                int h, l, s;
                IP_RGB_to_HLS_Pixel(r, g, b, &h, &l, &s);
                ASSERT_EQ(KeySpillHue(r, g, b), h) << r << " " << g << " " << b;
            }
    ClrSetDepth(12, 0);
    IP_RGB_to_HLS_Init();
    std::mt19937 rng(12);
    for (int i = 0; i < 2000000; i++) {
        // Each seventh colour has blue equal to red, a tie that random 12-bit samples would give
        // about once in 4096.
        const int r = rng() & 4095, g = rng() & 4095, b = i % 7 ? rng() & 4095 : r;
        int h, l, s;
        IP_RGB_to_HLS_Pixel(r, g, b, &h, &l, &s);
        ASSERT_EQ(KeySpillHue(r, g, b), h) << r << " " << g << " " << b;
    }
}

} // namespace
