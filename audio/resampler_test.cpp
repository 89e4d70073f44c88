// The play task's resampler: its taps against the windowed sinc in doubles, its sums against
// the same taps in doubles, its stream handling (window shifts, consumed frames, direction,
// flush, speeds past the window), its clamping, its quality on tones, and the repair of
// left-channel glitches in recorded stereo.
#include "audio/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using audio::Resampler;

// sinc(d) under a Kaiser window of beta 10 and half-width 8, from the library's functions.
double WindowedSinc(double d) {
    const double u = d / 8.0;
    if (std::fabs(u) >= 1.0) return 0.0;
    const double w = std::cyl_bessel_i(0.0, 10.0 * std::sqrt(1.0 - u * u)) /
                     std::cyl_bessel_i(0.0, 10.0);
    return (d == 0.0 ? 1.0 : std::sin(M_PI * d) / (M_PI * d)) * w;
}

// Output at x over a window of 24 frames whose newest frame is base - 1, in doubles from the
// resampler's own weights, rounded and clamped.
int ReferenceSample(const int32_t* window, int64_t base, double x, int ch) {
    const double whole = std::floor(x);
    const int j = int(whole - double(base)) + 9;
    float w[16];
    Resampler::taps(x - whole, w);
    double acc = 0.0;
    for (int k = 0; k < 16; ++k)
        acc += double(w[k]) * double(window[2 * (j + k) + ch]);
    return int(std::fmax(-32768.0, std::fmin(32767.0, std::nearbyint(acc))));
}

// Plays a stereo source through the resampler as the play task does: the source moves on by
// the frames each call consumed, zeros enter once fewer than 8 frames are left. Every call's
// source lies inside the buffer.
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

TEST(ResamplerTest, TapsAreTheWindowedSincAndPassDCWhole) {
    for (double f : {0.0, 1.0 / 512, 0.1, 0.25, 0.5, 0.7519, 0.999}) {
        float w[16];
        Resampler::taps(f, w);
        double sum = 0;
        for (int k = 0; k < 16; ++k) {
            // Between table phases the weights are straight lines: within 3e-5 of the curve.
            EXPECT_NEAR(w[k], WindowedSinc(double(k - 7) - f), 3e-5) << "fraction " << f
                                                                       << " tap " << k;
            sum += w[k];
        }
        EXPECT_NEAR(sum, 1.0, 1e-4) << "fraction " << f;
    }
}

TEST(ResamplerTest, MatchesItsTapsInDoublesOverRandomWindowsWithinOneUnit) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_real_distribution<double> frac(0.0, 8.0);
    std::uniform_int_distribution<int> blocks(3, 100000);
    Resampler r;
    int32_t w[48];
    long total = 0, exact = 0;
    for (int trial = 0; trial < 100000; ++trial) {
        for (int32_t& v : w)
            v = sample(rng) / (trial % 3 + 1);
        const int64_t base = 8 * int64_t(blocks(rng));
        const double x = double(base - 8) + frac(rng);
        r.load(w, base, x);
        int16_t pair[2];
        r.interpolate(x, pair);
        for (int ch = 0; ch < 2; ++ch) {
            const int want = ReferenceSample(w, base, x, ch);
            ASSERT_LE(std::abs(pair[ch] - want), 1) << "x " << x << " channel " << ch;
            exact += pair[ch] == want;
            ++total;
        }
    }
    EXPECT_GE(double(exact) / double(total), 0.99);
}

TEST(ResamplerTest, WholePositionsGiveTheWindowSampleAndExtremesClamp) {
    Resampler r;
    int32_t w[48];
    for (int j = 0; j < 48; ++j)
        w[j] = (j * 7919) % 60000 - 30000;
    r.load(w, 800, 795.0);
    int16_t pair[2];
    r.interpolate(795.0, pair); // source frame 787, window frame 787 - 776
    EXPECT_EQ(pair[0], w[22]);
    EXPECT_EQ(pair[1], w[23]);

    // Full-scale taps whose signs line up with the kernel's lobes overshoot 16 bits half way
    // between two of them: clamped, never wrapped.
    float taps[16];
    Resampler::taps(0.5, taps);
    for (int j = 0; j < 24; ++j) {
        const int k = j - 1; // x = 16.5 over base 24: the taps start at window frame 1
        const bool up = k < 0 || k >= 16 || taps[k] >= 0;
        w[2 * j] = up ? 32767 : -32768;
        w[2 * j + 1] = up ? -32768 : 32767;
    }
    r.load(w, 24, 16.5);
    r.interpolate(16.5, pair);
    EXPECT_EQ(pair[0], 32767);
    EXPECT_EQ(pair[1], -32768);
}

TEST(ResamplerTest, StreamsForwardBackwardAndAtOtherSpeeds) {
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
    // Half speed: two pairs a source frame, the even ones the frame itself, the odd ones half
    // way between their neighbours on a ramp (once the taps are all on it).
    const std::vector<int16_t> half = Play(src, 0.5, 300, 100);
    for (int f = 0; f < 140; ++f) {
        ASSERT_EQ(half[4 * f], src[2 * f]) << f;
        if (f >= 8) {
            ASSERT_NEAR(half[4 * f + 2], (src[2 * f] + src[2 * f + 2]) / 2.0, 1.0) << f;
            ASSERT_NEAR(half[4 * f + 3], (src[2 * f + 1] + src[2 * f + 3]) / 2.0, 1.0) << f;
        }
    }
    // Whole multiples read every n-th frame, also past the window's reach, where whole blocks
    // are skipped (and no call reads beyond the buffer).
    const std::vector<int16_t> long_src = Ramp(2000);
    for (double speed : {2.0, 4.0, 12.0, 20.0, 45.0}) {
        const int pairs = int(1900 / speed);
        const std::vector<int16_t> fast = Play(long_src, speed, pairs, 30);
        for (int j = 0; j < pairs; ++j) {
            ASSERT_EQ(fast[2 * j], long_src[2 * size_t(j * speed)]) << speed << " pair " << j;
            ASSERT_EQ(fast[2 * j + 1], long_src[2 * size_t(j * speed) + 1])
                << speed << " pair " << j;
        }
    }
}

TEST(ResamplerTest, FlushWritesTheTailOfTheWindowAndResetStartsAgain) {
    const std::vector<int16_t> src = Ramp(16);
    Resampler r;
    std::vector<int16_t> out(64);
    int consumed = 0, made = 0;
    // The first block fills the window's delay; the second brings the first pairs out.
    made += r.run(src.data(), out.data(), 1.0, &consumed, 8);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(consumed, 8);
    made += r.run(src.data() + 16, out.data() + made, 1.0, &consumed, 8);
    EXPECT_EQ(made, 8);
    EXPECT_EQ(consumed, 8);
    // No source: zeros enter and the frames still held come out, every one.
    while (made < 32)
        made += r.run(nullptr, out.data() + made, 1.0, &consumed, 32 - made);
    for (int f = 0; f < 16; ++f) {
        EXPECT_EQ(out[2 * f], src[2 * f]) << f;
        EXPECT_EQ(out[2 * f + 1], src[2 * f + 1]) << f;
    }
    EXPECT_EQ(r.run(nullptr, nullptr, 1.0, &consumed, 2), 0) << "no output record resets";
    EXPECT_EQ(r.base(), 0);
    EXPECT_EQ(r.position(), Resampler::kDelay);
}

// A stereo tone against the exact tone at each output pair's source position (pair k at
// source frame k x speed, the first pair frame 0 itself), in decibels of signal to noise:
// about 90 where 16-bit output stops it, at every speed and up to 10 kHz.
TEST(ResamplerTest, TonesComeOutNinetyDecibelsAboveTheError) {
    for (double hz : {1000.0, 5000.0, 10000.0})
        for (double speed : {0.5, 0.9, 1.5, -0.9}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz at speed " << speed);
            const int frames = 48000;
            std::vector<int16_t> tone(size_t(2 * frames));
            for (int i = 0; i < frames; ++i)
                tone[size_t(2 * i)] = tone[size_t(2 * i + 1)] =
                    int16_t(std::lround(16000 * std::sin(2 * M_PI * hz * i / 48000.0)));
            const double t = std::fabs(speed);
            const int pairs = int((frames - 100) / t);
            const std::vector<int16_t> out = Play(tone, speed, pairs, 3840);
            double signal = 0, noise = 0;
            for (int k = 2000; k + 2000 < pairs; ++k) {
                const double at = speed > 0 ? k * t : frames - 1 - k * t;
                const double exact = 16000 * std::sin(2 * M_PI * hz * at / 48000.0);
                for (int ch = 0; ch < 2; ++ch) {
                    const double e = out[size_t(2 * k + ch)] - exact;
                    signal += exact * exact;
                    noise += e * e;
                }
            }
            EXPECT_GE(10 * std::log10(signal / noise), 86.0);
        }
}

struct GlitchCase {
    const char* name;
    std::vector<int16_t> in;
    int from;
    std::vector<int16_t> out;
};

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
