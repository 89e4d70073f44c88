// The play task's resampler against a plain double-precision model of its formula, its stream
// handling (window shifts, consumed frames, direction, flush), its clamping, and the repair of
// left-channel glitches in recorded stereo.
#include "audio/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using audio::Resampler;

// The formula taken literally: mean-removed taps divided one by one, in double precision.
int ReferenceSample(const int32_t* window, double x, int ch) {
    const double b = std::fmod(x, 8.0);
    const int i = int(b);
    const double c = b - i + 4.0;
    int32_t s[8];
    for (int k = 0; k < 8; ++k)
        s[k] = window[2 * (i + k) + ch];
    if (c == 4.0) return s[4];
    int32_t sum = 0;
    for (int32_t v : s)
        sum += v;
    const int32_t m = sum >> 3;
    double acc = 0.0;
    for (int k = 0; k < 8; ++k)
        acc += (k & 1 ? -1.0 : 1.0) * double(s[k] - m) / (c - double(k));
    const double v =
        double(m) + std::trunc(std::sin(3.141592653589793 * c) / 3.141592653589793 * acc);
    return int(std::fmax(-32768.0, std::fmin(32767.0, v)));
}

// Plays `frames` stereo frames through the resampler as the play task does: the source moves
// on by the frames each call consumed, zeros enter once it is spent.
std::vector<int16_t> Play(const std::vector<int16_t>& src, double speed, int pairs, int chunk) {
    Resampler r;
    std::vector<int16_t> out(size_t(2 * pairs));
    const int frames = int(src.size() / 2);
    int at = speed > 0 ? 0 : frames - 8;
    int made = 0;
    while (made < 2 * pairs) {
        const bool have = speed > 0 ? at + 8 <= frames : at >= 0;
        int consumed = 0;
        const int want = std::min(chunk, 2 * pairs - made);
        made +=
            r.run(have ? src.data() + 2 * at : nullptr, out.data() + made, speed, &consumed, want);
        at += consumed;
    }
    return out;
}

std::vector<int16_t> Ramp(int frames) {
    std::vector<int16_t> v;
    for (int f = 0; f < frames; ++f) {
        v.push_back(int16_t(f * 3));
        v.push_back(int16_t(-f * 5));
    }
    return v;
}

TEST(ResamplerTest, MatchesTheFormulaOverRandomWindowsWithinOneUnit) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_real_distribution<double> frac(0.0, 8.0);
    std::uniform_int_distribution<int> blocks(1, 100000);
    Resampler r;
    int32_t w[32];
    long total = 0, exact = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        for (int32_t& v : w)
            v = sample(rng);
        const int64_t base = 8 * int64_t(blocks(rng));
        const double x = double(base - 8) + frac(rng);
        r.load(w, base, x);
        int16_t pair[2];
        r.interpolate(x, pair);
        for (int ch = 0; ch < 2; ++ch) {
            const int want = ReferenceSample(w, x, ch);
            ASSERT_LE(std::abs(pair[ch] - want), 1) << "x " << x << " channel " << ch;
            exact += pair[ch] == want;
            ++total;
        }
    }
    const double share = double(exact) / double(total);
    std::printf("resampler: %.4f %% of samples equal the formula exactly\n", 100.0 * share);
    EXPECT_GE(share, 0.999);
}

TEST(ResamplerTest, WholePositionsGiveTheWindowSampleAndExtremesClamp) {
    Resampler r;
    int32_t w[32];
    for (int j = 0; j < 32; ++j)
        w[j] = (j * 7919) % 60000 - 30000;
    r.load(w, 800, 795.0);
    int16_t pair[2];
    r.interpolate(795.0, pair); // i = 3: the tap at 3 + 4
    EXPECT_EQ(pair[0], w[14]);
    EXPECT_EQ(pair[1], w[15]);

    // Full-scale taps whose signs line up with the kernel's overshoot far past 16 bits half
    // way between two of them.
    const int sign[8] = {1, -1, 1, -1, 1, 1, -1, 1};
    for (int j = 0; j < 16; ++j) {
        const int s = j >= 4 && j < 12 ? sign[j - 4] : 1;
        w[2 * j] = s > 0 ? 32767 : -32768;
        w[2 * j + 1] = s > 0 ? -32768 : 32767;
    }
    r.load(w, 16, 12.5);
    r.interpolate(12.5, pair);
    EXPECT_EQ(ReferenceSample(w, 12.5, 0), pair[0]);
    EXPECT_TRUE(pair[0] == 32767 || pair[0] == -32768) << pair[0];
    EXPECT_TRUE(pair[1] == 32767 || pair[1] == -32768) << pair[1];
    EXPECT_NE(pair[0], pair[1]) << "the channels overshoot in opposite directions";
}

TEST(ResamplerTest, StreamsForwardBackwardAndAtHalfSpeed) {
    const std::vector<int16_t> src = Ramp(200);
    // Normal speed forward: the source itself, frame for frame, across window shifts and
    // chunk ends of every size.
    for (int chunk : {2, 14, 16, 18, 320}) {
        const std::vector<int16_t> out = Play(src, 1.0, 150, chunk);
        for (int f = 0; f < 150; ++f) {
            ASSERT_EQ(out[2 * f], src[2 * f]) << "chunk " << chunk << " frame " << f;
            ASSERT_EQ(out[2 * f + 1], src[2 * f + 1]) << "chunk " << chunk << " frame " << f;
        }
    }
    // Backward: the frames in reverse from the last, left and right kept in their places.
    const std::vector<int16_t> back = Play(src, -1.0, 150, 64);
    for (int f = 0; f < 150; ++f) {
        ASSERT_EQ(back[2 * f], src[2 * (199 - f)]) << f;
        ASSERT_EQ(back[2 * f + 1], src[2 * (199 - f) + 1]) << f;
    }
    // Half speed: two pairs a source frame, the even ones the frame itself, the odd ones
    // between their neighbours on a ramp.
    const std::vector<int16_t> half = Play(src, 0.5, 300, 100);
    for (int f = 4; f < 140; ++f) {
        ASSERT_EQ(half[4 * f], src[2 * f]) << f;
        const int mid = half[4 * f + 2];
        ASSERT_GE(mid, src[2 * f] - 1) << f;
        ASSERT_LE(mid, src[2 * f + 2] + 1) << f;
    }
    // Double speed reads every other frame; four times as fast every fourth.
    const std::vector<int16_t> fast = Play(src, 4.0, 45, 30);
    for (int j = 0; j < 45; ++j)
        ASSERT_EQ(fast[2 * j], src[8 * j]) << j;
}

TEST(ResamplerTest, FlushWritesTheTailOfTheWindowAndResetStartsAgain) {
    const std::vector<int16_t> src = Ramp(16);
    Resampler r;
    std::vector<int16_t> out(64);
    int consumed = 0, made = 0;
    made += r.run(src.data(), out.data(), 1.0, &consumed, 8);
    EXPECT_EQ(made, 8);
    EXPECT_EQ(consumed, 8);
    made += r.run(src.data() + 16, out.data() + made, 1.0, &consumed, 8);
    EXPECT_EQ(consumed, 8);
    // No source: zeros enter and the frames still held come out.
    while (made < 32)
        made += r.run(nullptr, out.data() + made, 1.0, &consumed, 32 - made);
    for (int f = 0; f < 16; ++f)
        EXPECT_EQ(out[2 * f], src[2 * f]) << f;
    EXPECT_EQ(r.run(nullptr, nullptr, 1.0, &consumed, 2), 0) << "no output record resets";
    EXPECT_EQ(r.base(), 0);
    EXPECT_EQ(r.position(), 4.0);
}

struct GlitchCase {
    const char* name;
    std::vector<int16_t> in;
    int from;
    std::vector<int16_t> out;
};

// The formula's quality, kept: a stereo tone against the exact tone at each output pair's
// source position (pair k at source frame k x speed, the first pair frame 0 itself), in
// decibels of signal to noise. An 8-tap window of this shape gives about 40 dB at 1 kHz and
// falls to the low twenties above 5 kHz; a change to the taps or the window moves these.
TEST(ResamplerTest, TonesKeepTheFormulasSignalToNoise) {
    struct Case {
        double hz, speed, db;
    } cases[] = {{1000, 0.9, 40.64}, {5000, 0.9, 23.48}, {10000, 0.9, 25.20},
                 {1000, 1.5, 40.80}, {5000, 0.5, 23.58}, {10000, 1.5, 25.24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at speed " << c.speed);
        const int frames = 48000;
        std::vector<int16_t> tone(size_t(2 * frames));
        for (int i = 0; i < frames; ++i)
            tone[size_t(2 * i)] = tone[size_t(2 * i + 1)] =
                int16_t(std::lround(16000 * std::sin(2 * M_PI * c.hz * i / 48000.0)));
        const int pairs = int((frames - 100) / c.speed);
        const std::vector<int16_t> out = Play(tone, c.speed, pairs, 3840);
        double signal = 0, noise = 0;
        for (int k = 2000; k + 2000 < pairs; ++k) {
            const double exact = 16000 * std::sin(2 * M_PI * c.hz * k * c.speed / 48000.0);
            for (int ch = 0; ch < 2; ++ch) {
                const double e = out[size_t(2 * k + ch)] - exact;
                signal += exact * exact;
                noise += e * e;
            }
        }
        EXPECT_NEAR(10 * std::log10(signal / noise), c.db, 0.3);
    }
}

TEST(GlitchTest, MendsAndRemovesOneSamplePerGlitch) {
    const GlitchCase cases[] = {
        {"none", {1, 2, 3, 4, -20000, 5, 6, 7, 8, 9}, 0, {1, 2, 3, 4, -20000, 5, 6, 7, 8, 9}},
        // Pair 1 (-20000 then 20000): left becomes (100 + 300) / 2, right(3) takes right(2)
        // as 12 lies nearer 10 than 90; then right(1) drops out.
        {"one",
         {100, 1, -20000, 10, 20000, 12, 300, 90, 7, 8},
         1,
         {100, 1, 200, 20000, 12, 300, 12, 7, 8}},
        // At the buffer's first pair nothing before it is read: left(0) takes left(2).
        {"first pair", {-20000, 5, 20000, 6, 400, 7, 1, 1}, 0, {400, 20000, 6, 400, 6, 1, 1}},
        // Two glitches: two samples go, the data between moves down by one, after by two.
        {"two",
         {0, 0, -15000, 1, 15000, 2, 10, 3, -15000, 4, 15000, 5, 20, 6, 30, 7},
         1,
         {0, 0, 5, 15000, 2, 10, 2, 15, 15000, 5, 20, 5, 30, 7}},
        // Too short to look three pairs ahead: untouched.
        {"short", {-20000, 1, 20000, 2}, 0, {-20000, 1, 20000, 2}},
    };
    for (const GlitchCase& c : cases) {
        std::vector<int16_t> buf = c.in;
        const int n = audio::skipGlitches(buf.data(), int(buf.size()), c.from);
        EXPECT_EQ(n, int(c.out.size())) << c.name;
        buf.resize(size_t(n));
        EXPECT_EQ(buf, c.out) << c.name;
    }
}

} // namespace
