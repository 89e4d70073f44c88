// The sub-pixel shift and roll: the weights, whole-pixel moves, fills, the rounding and clamping
// of an output, the 12-bit samples, rolls and their wrap-around, refused formats, depths and
// images, and every pass against a plain one-output-at-a-time reading of the rules on random
// images of both depths, both formats and both axes.
#include "dsp/rgbcshift.h"

#include "frame/colordepth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Checks the shift and roll functions against a slow scalar model that works on one channel of one
// row or column at a time. LineShift and LineRoll pick eight samples per fractional output, take
// weights from BaseWeights and round through Output. The tests put pixels in an Image, run a pass,
// then read lines back with Value or Word and compare. Most comparisons are exact, so the order of
// the model's single-precision operations matters as much as its formulas. The model works in
// channel units, while 12-bit words hold the sample times 16, so expected values are scaled before
// comparing. The 2-D forms read the program-wide depth, so ClrSetDepth has to come before them.
constexpr int RGB = 3, RGBA = 6;

// ---- A plain reading of the rules: one output at a time, one channel --------------------------

// The samples' mean from their integer sum, then the products either one at a time (leading) or
// summed first; rounded through double precision and clamped.
int Output(const int s[8], const float w[8], bool leading, int limit) {
    // The weights act on differences from the mean, not on the samples themselves. Eight equal
    // samples therefore give eight zero products and come back exactly, whatever the weights add
    // up to.
    int sum = 0;
    for (int k = 0; k < 8; ++k)
        sum += s[k];
    // The mean is exact in single precision: even eight samples of 65535 sum to 524280, well below
    // 2^24, and dividing by 8 only moves the exponent.
    const float m = float(double(sum) * 0.125);
    float v;
    // Both branches add the same terms, but float addition rounds after each step, so the order
    // can change the last bit and with it a rounded output. The caller must say which order
    // applies to this position.
    if (leading) {
        v = m;
        for (int k = 0; k < 8; ++k)
            v += (float(s[k]) - m) * w[k];
    } else {
        float p = 0;
        for (int k = 0; k < 8; ++k)
            p = k ? p + (float(s[k]) - m) * w[k] : (float(s[k]) - m) * w[k];
        v = m + p;
    }
    // The half is added in double because a float sum could itself round up: 0.49999997f + 0.5f
    // gives 1.0f, whereas in double it stays below 1 and truncates to 0.
    const int r = int(double(v) + 0.5);
    // The conversion to int truncates toward zero, so -1.2 becomes -0.7 and then 0, while -2.0
    // becomes -1.5 and then -1, which is clamped here.
    return r < 0 ? 0 : r > limit ? limit : r;
}

// Computes the eight weights for a point lying a + m samples after the first sample of the window.
// The sum a + m must not be a whole number from 0 to 7, or one denominator below becomes zero.
// LineShift passes an a between 3 and 4 and an m from 0 to 3.
void BaseWeights(float a, int m, float w[8]) {
    // Base a + m: one more unit of distance per step; sin(pi(a + m)) = (-1)^m sin(pi a).
    float s = float(std::sin(M_PI * double(a)) / M_PI);
    // Flipping the sign is exact, so the sine keeps the magnitude worked out for the original a,
    // where a fresh sine of the larger angle could differ in its last bits.
    for (int j = 0; j < m; ++j) {
        a += 1.0f;
        s = -s;
    }
    const double c[8] = {0.088481, 0.36767, 0.718781, 0.965224, 0.965224, 0.718781, 0.36767,
                         0.088481};
    // Even taps divide by a - k and odd ones by k - a, which carries the alternating sign of
    // sin(pi(a - k)). For a = 3.5, s is about -0.31831, so tap 3 is -0.31831 * 0.965224 / (3 -
    // 3.5) = 0.61448.
    for (int k = 0; k < 8; ++k)
        w[k] = float(double(s) * c[k] / ((k % 2 == 0) ? double(a) - k : k - double(a)));
}

// One line of values (channel units) shifted by d with fill f; lines of at least 8.
std::vector<int> LineShift(const std::vector<int>& x, float d, int f, int limit) {
    const int L = int(x.size());
    // Starting from the fill means the loops need to write only the outputs that the moved line
    // reaches.
    std::vector<int> y(size_t(L), f);
    // This return also keeps an below L, so the run counts worked out further down stay positive.
    if (std::fabs(double(d)) >= L) return y;
    // The conversion truncates toward zero, so -2.25 splits into n = -2 and a remaining quarter
    // pixel to the left.
    const int n = int(d), an = std::abs(n);
    auto at = [&](int j) { return j < 0 || j >= L ? f : x[size_t(j)]; };
    // A whole amount is a plain copy with no weights. It has to leave here, because its base would
    // be exactly 4 and tap 4 would divide by zero.
    if (d == float(n)) {
        for (int i = 0; i < L; ++i)
            y[size_t(i)] = at(i - n);
        return y;
    }
    // Both directions give a base between 3 and 4: d = 1.5 gives 2.5 + 1 = 3.5, and d = -1.5 gives
    // 2.5 - (-1) = 3.5. The brackets fix the order in which the single-precision steps round.
    const float a = d > 0 ? (4.0f - d) + float(n) : (4.0f + d) - float(n);
    // S counts the outputs whose window still reaches into the fill, and U those whose window
    // would run past the far end. For L = 10 and d = 0.5, outputs 0 to 3 lead, 4 to 6 are in the
    // middle and 7 to 9 trail. From a move of three whole pixels on, U is 0.
    const int S = std::min(4, L - an), U = std::max(0, 3 - an);
    // Output index r counts from the fill run's end along the direction of the move.
    for (int r = an; r < L; ++r) {
        // A leftward move is the mirror image of a rightward one, so r is turned into an index
        // from the other end and the samples are read backwards.
        const int i = d > 0 ? r : L - 1 - r;
        int s[8];
        float w[8];
        const bool leading = r < an + S, trailing = r >= L - U;
        // The trailing window stays put while the base grows. With L = 10 and d = 0.5, output 7
        // needs position 6.5, which is 4.5 samples after pixel 2, the start of the window; outputs
        // 8 and 9 use 5.5 and 6.5.
        const int m = trailing ? r - (L - U) + 1 : 0;
        BaseWeights(a, m, w);
        for (int k = 0; k < 8; ++k) {
            // The trailing window is the last eight samples in the direction of the move, so fill
            // never enters it. These indexes are the reason for the minimum of eight samples; a
            // shorter line works only when U is 0 or when an earlier return is taken.
            if (trailing)
                s[k] = d > 0 ? x[size_t(L - 8 + k)] : x[size_t(7 - k)];
            else
                s[k] = at(d > 0 ? i - n - 4 + k : i + an + 4 - k);
        }
        y[size_t(i)] = Output(s, w, leading, limit);
    }
    return y;
}

// Models a roll, in which samples leaving one end come back at the other. There is no fill and no
// special run at either end, so each fractional output uses the same weights and the summed-first
// order.
std::vector<int> LineRoll(const std::vector<int>& x, float d, int limit) {
    const int L = int(x.size());
    // The amount is reduced in double to the range from 0 to L: for L = 9, -13.75 leaves a
    // remainder of -4.75, which becomes 4.25.
    double r = std::fmod(double(d), double(L));
    if (r < 0) r += L;
    float e = float(r);
    // Rounding to single can land on L itself: with L = 13, -1e-7 becomes 12.9999999 in double and
    // 13 in float. Setting it to 0 keeps e below L.
    if (e >= float(L)) e = 0;
    const int h = int(e);
    // The remainder of a negative index is negative in C++, so L is added and the remainder taken
    // again. Lines shorter than the window work too, with samples simply used more than once.
    auto at = [&](int j) { return x[size_t(((j % L) + L) % L)]; };
    std::vector<int> y(static_cast<size_t>(L));
    for (int i = 0; i < L; ++i) {
        if (e == float(h)) {
            y[size_t(i)] = at(i - h);
            continue;
        }
        float w[8];
        // For L = 13 and an amount of -0.5, e is 12.5 and h is 12, so the base is -8.5 + 12 = 3.5,
        // the same as for a shift by half a pixel.
        BaseWeights((4.0f - e) + float(h), 0, w);
        int s[8];
        for (int k = 0; k < 8; ++k)
            s[k] = at(i - h - 4 + k);
        y[size_t(i)] = Output(s, w, false, limit);
    }
    return y;
}

// ---- Images ------------------------------------------------------------------------------------

struct Image {
    // The stride counts pixels, not bytes, and defaults to the width. It must stay declared before
    // bytes, because members are initialised in declaration order and the size of bytes is
    // computed from it.
    int bits, channels, width, height, stride;
    // The vector starts out zeroed, and the check for writes beyond a row's width relies on that.
    std::vector<uint8_t> bytes;
    Image(int b, int c, int w, int h, int s = 0)
        : bits(b), channels(c), width(w), height(h), stride(s ? s : w),
          bytes(size_t(stride) * size_t(h) * size_t(c) * (b == 12 ? 2 : 1)) {}
    // Returns the sample exactly as stored, including the low four bits of a 12-bit word.
    int Word(int x, int y, int ch) const {
        const size_t i = (size_t(y) * size_t(stride) + size_t(x)) * size_t(channels) + size_t(ch);
        if (bits == 8) return bytes[i];
        uint16_t v;
        // Copying the two bytes avoids reading a uint16_t through a byte pointer, which the
        // aliasing rules do not allow.
        std::memcpy(&v, &bytes[2 * i], 2);
        return v;
    }
    // Takes a stored word, not a channel value: callers scale 12-bit samples by 16 themselves, and
    // higher bits are cut off by the cast.
    void Set(int x, int y, int ch, int v) {
        const size_t i = (size_t(y) * size_t(stride) + size_t(x)) * size_t(channels) + size_t(ch);
        if (bits == 8) {
            bytes[i] = uint8_t(v);
        } else {
            const uint16_t u = uint16_t(v);
            std::memcpy(&bytes[2 * i], &u, 2);
        }
    }
    // A 12-bit sample sits in the upper bits of its word, so 0xFFFF reads as 4095 here.
    int Value(int x, int y, int ch) const { return bits == 8 ? Word(x, y, ch) : Word(x, y, ch) >> 4; }
    int Format() const { return channels == 3 ? RGB : RGBA; }
    // Fills the padding beyond the width as well, and leaves the low four bits of 12-bit words
    // random. The same seed always gives the same bytes, so a failure can be repeated.
    void Random(unsigned seed) {
        std::mt19937 g(seed);
        for (auto& b : bytes)
            b = uint8_t(g());
    }
};

const rgbcfill_t kFill = {10, 200, 30, 0};
// Gives the fill as a stored word, ready to compare with Word. LineShift wants the unscaled
// component instead.
int FillOf(int ch, int bits) {
    const uint16_t c[4] = {kFill.red, kFill.green, kFill.blue, kFill.alpha};
    return bits == 12 ? c[ch] * 16 : c[ch];
}

TEST(SubPixelShift, WeightsForAHalfAndAQuarter) {
    struct Case {
        float a;
        float want[8];
    } cases[] = {
        {3.5f, {-0.008047f, 0.046813f, -0.152530f, 0.614481f, 0.614481f, -0.152530f, 0.046813f,
                -0.008047f}},
        {3.75f, {-0.005311f, 0.030093f, -0.092447f, 0.289669f, 0.869007f, -0.129426f, 0.036780f,
                 -0.006128f}},
    };
    for (const Case& c : cases) {
        float w[8];
        rgbcshiftweights(c.a, w);
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(w[k], c.want[k], 0.5e-6) << "a " << c.a << " tap " << k;
    }
    // A shift of +0.25 and one of -0.25 both work from base 3.75.
    float w[8];
    rgbcshiftweights(3.75f, w);
    float sum = 0;
    for (float x : w)
        sum += x;
    // The weights do not add up to 1, so applying them directly to a flat area would darken it
    // slightly. Working with differences from the mean avoids that.
    EXPECT_NEAR(sum, 0.992237f, 1e-6);
}

// The pixel values differ for each position and channel and never equal the fill of their channel,
// so a wrong source pixel or a mixed-up channel shows.
TEST(SubPixelShift, WholePixelShiftsOfARowOfTen) {
    Image src(8, 3, 10, 1);
    for (int x = 0; x < 10; ++x)
        for (int c = 0; c < 3; ++c)
            src.Set(x, 0, c, 20 * x + c + 1);
    struct Case {
        float d;
        int from[10]; // source pixel of each output, -1 for fill
    } cases[] = {
        {3, {-1, -1, -1, 0, 1, 2, 3, 4, 5, 6}},
        {-2, {2, 3, 4, 5, 6, 7, 8, 9, -1, -1}},
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& k : cases) {
        Image dst(8, 3, 10, 1);
        rgbcshiftxat(8, src.bytes.data(), 10, 10, 1, k.d, kFill, dst.bytes.data(), 10, RGB);
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(dst.Word(x, 0, c), k.from[x] < 0 ? FillOf(c, 8) : src.Word(k.from[x], 0, c))
                    << "shift " << k.d << " pixel " << x;
    }
}

TEST(SubPixelShift, AmountsOfTheWholeLengthFillEverything) {
    for (int bits : {8, 12})
        for (float d : {16.0f, -16.0f, 40.5f, -16.25f}) {
            Image src(bits, 4, 16, 12), dst(bits, 4, 16, 12);
            src.Random(1);
            rgbcshiftxat(bits, src.bytes.data(), 16, 16, 12, d, kFill, dst.bytes.data(), 16, RGBA);
            Image col(bits, 4, 16, 12);
            // The factor 0.75 scales amounts meant for the width of 16 to the height of 12: 16
            // becomes 12, exactly the whole length, and -16.25 becomes -12.1875, just beyond it.
            rgbcshiftyat(bits, src.bytes.data(), 16, 16, 12, d * 0.75f, kFill, col.bytes.data(), 16,
                         RGBA);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x)
                    for (int c = 0; c < 4; ++c) {
                        ASSERT_EQ(dst.Word(x, y, c), FillOf(c, bits)) << bits << " " << d;
                        ASSERT_EQ(col.Word(x, y, c), FillOf(c, bits)) << bits << " " << d;
                    }
        }
}

// Fill standing in for outside positions equals the pixels here, so each window is constant and
// must return its mean. That holds for the width of 5 too, where LineShift cannot serve as a
// reference for small fractional amounts.
TEST(SubPixelShift, AnImageOfTheFillColourComesBackUnchanged) {
    for (int bits : {8, 12})
        for (int w : {5, 12, 33})
            for (float d : {0.5f, -0.25f, 1.75f, -2.5f, 3.125f, -7.5f}) {
                Image src(bits, 3, w, 9);
                for (int y = 0; y < 9; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int c = 0; c < 3; ++c)
                            src.Set(x, y, c, FillOf(c, bits));
                Image work(bits, 3, w, 9), dst(bits, 3, w, 9);
                // rgbcshift2d has no depth argument and passes on ClrGetBitPerChnl(), so the depth
                // must match the images before the call.
                ClrSetDepth(bits, 0);
                rgbcshift2d(src.bytes.data(), w, w, 9, d, -d, kFill, work.bytes.data(), w,
                            dst.bytes.data(), w, RGB);
                EXPECT_EQ(dst.bytes, src.bytes) << bits << " bits, width " << w << ", " << d;
            }
}

// Every output of every pass against the plain reading, on random images: both depths, both
// formats, rows and columns, whole and fractional, short and long lines, positive and negative.
TEST(SubPixelShift, EveryOutputFollowsTheRules) {
    const float amounts[] = {0.5f, -0.5f, 0.25f, -0.25f, 1.5f, -1.5f, 2.75f, -2.125f,
                             3.5f, -3.5f, 6.9f,  -7.3f,  0.0f, 4.0f,  -5.0f, 0.01f};
    int cases = 0;
    for (int bits : {8, 12})
        for (int channels : {3, 4})
            for (auto [w, h] : {std::pair{10, 9}, {29, 8}, {8, 31}, {6, 5}, {70, 12}})
                for (float d : amounts) {
                    // Source and destination get different strides, both larger than the width, so
                    // mixing them up or using the width instead would misplace rows.
                    Image src(bits, channels, w, h, w + 3);
                    // The running case number gives each image its own contents while keeping the
                    // run repeatable.
                    src.Random(unsigned(cases) + 7);
                    const int limit = bits == 8 ? 255 : 4095;
                    for (bool rows : {true, false}) {
                        Image dst(bits, channels, w, h, w + 1);
                        const int L = rows ? w : h, lines = rows ? h : w;
                        (rows ? rgbcshiftxat : rgbcshiftyat)(bits, src.bytes.data(), w, w + 3, h, d,
                                                             kFill, dst.bytes.data(), w + 1,
                                                             src.Format());
                        for (int line = 0; line < lines; ++line)
                            for (int c = 0; c < channels; ++c) {
                                std::vector<int> x(static_cast<size_t>(L));
                                for (int i = 0; i < L; ++i)
                                    x[size_t(i)] = rows ? src.Value(i, line, c) : src.Value(line, i, c);
                                // These are the plain components, since LineShift works in channel
                                // units; FillOf would already have multiplied them by 16 at 12
                                // bits.
                                const uint16_t fills[4] = {kFill.red, kFill.green, kFill.blue,
                                                           kFill.alpha};
                                // LineShift would index before the start of a line shorter than
                                // eight here, because moves of fewer than three whole pixels have
                                // trailing outputs. Whole amounts and larger moves never reach
                                // that window, so they are still checked.
                                if (L < 8 && std::abs(int(d)) < 3 && d != float(int(d))) continue;
                                const std::vector<int> y = LineShift(x, d, fills[c], limit);
                                auto stored = [&](int v) { return bits == 12 ? v * 16 : v; };
                                const bool whole = d == float(int(d));
                                for (int i = 0; i < L; ++i) {
                                    const int got = rows ? dst.Word(i, line, c) : dst.Word(line, i, c);
                                    int want = stored(y[size_t(i)]);
                                    // For a whole amount, output i comes from sample j = i - d; a
                                    // j outside the line leaves the expected fill in place.
                                    const int j = i - int(d);
                                    // Whole-pixel moves carry the stored word as it was.
                                    if (whole && std::fabs(d) < L && j >= 0 && j < L)
                                        want = rows ? src.Word(j, line, c) : src.Word(line, j, c);
                                    ASSERT_EQ(got, want)
                                        << bits << " bits, " << channels << " channels, " << w
                                        << "x" << h << (rows ? " rows" : " columns") << ", amount "
                                        << d << ", line " << line << ", output " << i;
                                }
                            }
                        // What lies beyond the width of each row is not touched.
                        for (int y = 0; y < h; ++y)
                            for (int c = 0; c < channels; ++c)
                                ASSERT_EQ(dst.Word(w, y, c), 0);
                    }
                    ++cases;
                }
}

TEST(SubPixelShift, AFillColourBeyondTheDepthStandsInAsItsOwnValue) {
    // A fill component past the depth's range is a sample of its own value where it stands in
    // for positions outside the line: the outputs there clamp as any other, on both axes and at
    // both depths. The fill run takes the component's stored word.
    const rgbcfill_t fill = {65535, 0, 40000, 0};
    const uint16_t c[3] = {fill.red, fill.green, fill.blue};
    for (int bits : {8, 12})
        for (float d : {1.5f, -2.25f})
            for (bool rows : {true, false}) {
                const int w = 40, h = 24, limit = bits == 8 ? 255 : 4095;
                Image src(bits, 3, w, h), dst(bits, 3, w, h);
                src.Random(unsigned(bits) + (rows ? 1u : 2u));
                (rows ? rgbcshiftxat : rgbcshiftyat)(bits, src.bytes.data(), w, w, h, d, fill,
                                                     dst.bytes.data(), w, RGB);
                const int L = rows ? w : h, lines = rows ? h : w, n = int(d);
                int clamped = 0;
                for (int line = 0; line < lines; ++line)
                    for (int ch = 0; ch < 3; ++ch) {
                        std::vector<int> x(static_cast<size_t>(L));
                        for (int i = 0; i < L; ++i)
                            x[size_t(i)] = rows ? src.Value(i, line, ch) : src.Value(line, i, ch);
                        const std::vector<int> y = LineShift(x, d, c[ch], limit);
                        for (int i = 0; i < L; ++i) {
                            // A rightward move leaves the fill run at the start and a leftward one
                            // at the end: 1.5 fills output 0, and -2.25 fills the last two.
                            const bool fillRun = n > 0 ? i < n : i >= L + n;
                            // In the fill run the component is cut to the size of the stored
                            // sample: 40000 becomes 64 at 8 bits, and at 12 bits 40000 * 16 wraps
                            // to 50176. The model's windows still use the full 40000.
                            const int stored = bits == 8 ? c[ch] & 0xFF : uint16_t(c[ch] * 16);
                            const int want = fillRun     ? stored
                                             : bits == 8 ? y[size_t(i)]
                                                         : y[size_t(i)] * 16;
                            const int got = rows ? dst.Word(i, line, ch) : dst.Word(line, i, ch);
                            ASSERT_EQ(got, want)
                                << bits << " bits" << (rows ? " rows" : " columns") << ", amount "
                                << d << ", line " << line << ", channel " << ch << ", output " << i;
                            // Counts filtered outputs that reached the limit with a non-zero fill,
                            // so that the test cannot pass without having met the clamping it is
                            // about.
                            clamped += !fillRun && c[ch] && y[size_t(i)] == limit;
                        }
                    }
                EXPECT_GT(clamped, 0);
            }
}

TEST(SubPixelShift, TheTrailingRunOfAnEightWideExample) {
    // W = 10, d = 1.5: output 0 is fill, 1..4 lead, 5..7 middle, 8 and 9 from window 2..9 with
    // bases 4.5 and 5.5. A constant image different from the fill stays constant from output 5.
    Image src(8, 3, 10, 1), dst(8, 3, 10, 1);
    for (int x = 0; x < 10; ++x)
        for (int c = 0; c < 3; ++c)
            src.Set(x, 0, c, 77);
    rgbcshiftxat(8, src.bytes.data(), 10, 10, 1, 1.5f, kFill, dst.bytes.data(), 10, RGB);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(dst.Word(0, 0, c), FillOf(c, 8));
        // Output 5 is the first whose window, pixels 0 to 7, holds no fill. Outputs 1 to 4 still
        // mix in fill and are left out.
        for (int x = 5; x < 10; ++x)
            EXPECT_EQ(dst.Word(x, 0, c), 77) << x;
    }
}

TEST(SubPixelShift, RoundingAndClampingOfAnOutput) {
    // A window whose value comes out at exactly k + 0.5 is stored as k + 1: found by searching
    // windows whose single-precision value lands on a half.
    float w[8];
    rgbcshiftweights(3.5f, w);
    std::mt19937 g(3);
    int halves = 0;
    for (int t = 0; t < 200000 && halves < 5; ++t) {
        int s[8];
        for (int& v : s)
            v = int(g() % 16);
        int sum = 0;
        for (int v : s)
            sum += v;
        const float m = float(double(sum) * 0.125);
        // The products are summed before the mean is added, as for a middle output. Another order
        // could round differently and miss the exact half.
        float p = (float(s[0]) - m) * w[0];
        for (int k = 1; k < 8; ++k)
            p += (float(s[k]) - m) * w[k];
        const float v = m + p;
        // Only exact halves are of use, since they tell rounding up from rounding to even: 6.5
        // must be stored as 7, not 6.
        if (v <= 1 || v - std::floor(v) != 0.5f) continue;
        ++halves;
        // The window as the middle of a row of 16 shifted by 0.5: output 8 reads pixels 4..11.
        Image src(8, 3, 16, 1), dst(8, 3, 16, 1);
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
                src.Set(x, 0, c, x >= 4 && x < 12 ? s[x - 4] : 0);
        rgbcshiftxat(8, src.bytes.data(), 16, 16, 1, 0.5f, kFill, dst.bytes.data(), 16, RGB);
        EXPECT_EQ(dst.Word(8, 0, 0), int(std::floor(v)) + 1);
    }
    // Without this, a search that found no half at all would pass unnoticed.
    EXPECT_GT(halves, 0);

    // A hard edge rings below 0 and above the limit: stored as 0 and as the limit.
    for (int bits : {8, 12}) {
        const int top = bits == 8 ? 255 : 4095;
        Image src(bits, 3, 32, 1), dst(bits, 3, 32, 1);
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 3; ++c)
                src.Set(x, 0, c, x < 16 ? 0 : (bits == 8 ? 255 : 0xFFFF));
        // At 12 bits the bright side is stored as 0xFFFF, yet a filtered output can be at most
        // 4095 * 16 = 65520, because its low bits are zero.
        rgbcshiftxat(bits, src.bytes.data(), 32, 32, 1, 0.5f, kFill, dst.bytes.data(), 32, RGB);
        // Where the unrounded value lies below 0 or beyond the limit, 0 or the limit is stored.
        float w[8];
        rgbcshiftweights(3.5f, w);
        int low = 0, high = 0;
        // Outputs 8 to 23 read pixels 4 to 26, all inside the row, so neither the fill nor the
        // fixed trailing window plays a part.
        for (int i = 8; i < 24; ++i) {
            int s[8], sum = 0;
            for (int k = 0; k < 8; ++k)
                sum += s[k] = i - 4 + k < 16 ? 0 : top;
            const float m = float(double(sum) * 0.125);
            float p = (float(s[0]) - m) * w[0];
            for (int k = 1; k < 8; ++k)
                p += (float(s[k]) - m) * w[k];
            const float v = m + p;
            const int got = dst.Value(i, 0, 0);
            if (v < -0.5f) {
                ++low;
                EXPECT_EQ(got, 0) << i;
            }
            // From half a unit above the limit, adding 0.5 and truncating gives at least top + 1,
            // so the stored value can only come from clamping.
            if (v >= float(top) + 0.5f) {
                ++high;
                EXPECT_EQ(got, top) << i;
            }
            EXPECT_LE(dst.Word(i, 0, 0), bits == 8 ? 255 : 65520);
        }
        EXPECT_GT(low, 0);
        EXPECT_GT(high, 0);
    }
}

// Image b is a copy of a with the low four bits of each word cleared. Fractional shifts and rolls
// must give identical bytes for both, while whole moves must carry a's words over in full.
TEST(SubPixelShift, TwelveBitOutputsIgnoreTheLowBitsAndWholeMovesKeepThem) {
    Image a(12, 4, 24, 10), b(12, 4, 24, 10);
    a.Random(5);
    b = a;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x)
            for (int c = 0; c < 4; ++c)
                b.Set(x, y, c, a.Word(x, y, c) & 0xFFF0);
    Image oa(12, 4, 24, 10), ob(12, 4, 24, 10);
    for (float d : {0.3f, -2.6f}) {
        rgbcshiftyat(12, a.bytes.data(), 24, 24, 10, d, kFill, oa.bytes.data(), 24, RGBA);
        rgbcshiftyat(12, b.bytes.data(), 24, 24, 10, d, kFill, ob.bytes.data(), 24, RGBA);
        EXPECT_EQ(oa.bytes, ob.bytes) << d;
        rgbcrollxat(12, a.bytes.data(), 24, 24, 10, d, oa.bytes.data(), 24, RGBA);
        rgbcrollxat(12, b.bytes.data(), 24, 24, 10, d, ob.bytes.data(), 24, RGBA);
        EXPECT_EQ(oa.bytes, ob.bytes) << d;
    }
    rgbcshiftxat(12, a.bytes.data(), 24, 24, 10, 2, kFill, oa.bytes.data(), 24, RGBA);
    // Shifting right by 2 brings pixel 3 to pixel 5. The roll by -3 below likewise brings row 3 up
    // to row 0.
    EXPECT_EQ(oa.Word(5, 3, 1), a.Word(3, 3, 1));
    rgbcrollyat(12, a.bytes.data(), 24, 24, 10, -3, oa.bytes.data(), 24, RGBA);
    EXPECT_EQ(oa.Word(7, 0, 2), a.Word(7, 3, 2));
}

TEST(SubPixelRoll, EveryOutputFollowsTheRules) {
    for (int bits : {8, 12})
        for (auto [w, h] : {std::pair{9, 11}, {20, 3}})
            for (float d : {0.5f, -0.5f, 2.25f, -13.75f, 3.0f, -1.0f, 31.5f, 0.0f}) {
                Image src(bits, 3, w, h, w + 2), dst(bits, 3, w, h);
                src.Random(unsigned(w * 100 + bits));
                for (bool rows : {true, false}) {
                    (rows ? rgbcrollxat : rgbcrollyat)(bits, src.bytes.data(), w, w + 2, h, d,
                                                       dst.bytes.data(), w, RGB);
                    const int L = rows ? w : h, lines = rows ? h : w;
                    for (int line = 0; line < lines; ++line)
                        for (int c = 0; c < 3; ++c) {
                            std::vector<int> x(static_cast<size_t>(L)), words(static_cast<size_t>(L));
                            for (int i = 0; i < L; ++i) {
                                x[size_t(i)] = rows ? src.Value(i, line, c) : src.Value(line, i, c);
                                words[size_t(i)] = rows ? src.Word(i, line, c) : src.Word(line, i, c);
                            }
                            const bool whole = std::fmod(double(d), 1.0) == 0;
                            const std::vector<int> y =
                                LineRoll(whole ? words : x, d, bits == 8 ? 255 : 4095);
                            for (int i = 0; i < L; ++i) {
                                const int want =
                                    whole || bits == 8 ? y[size_t(i)] : y[size_t(i)] * 16;
                                ASSERT_EQ(rows ? dst.Word(i, line, c) : dst.Word(line, i, c), want)
                                    << bits << " bits " << (rows ? "rows " : "columns ") << d
                                    << " line " << line << " output " << i;
                            }
                        }
                }
            }
}

TEST(SubPixelRoll, WholeTurnsAndTheirEquivalents) {
    const int w = 13, h = 7;
    Image src(8, 4, w, h);
    src.Random(11);
    // Runs both passes through a fresh work image, so that no result depends on an earlier call.
    auto roll = [&](float dx, float dy) {
        Image work(8, 4, w, h), dst(8, 4, w, h);
        ClrSetDepth(8, 0);
        rgbcroll2d(src.bytes.data(), w, w, h, dx, dy, work.bytes.data(), w, dst.bytes.data(), w,
                   RGBA);
        return dst.bytes;
    };
    for (auto [dx, dy] : {std::pair{float(w), float(h)}, {-float(w), -float(h)}, {0.0f, 0.0f}})
        EXPECT_EQ(roll(dx, dy), src.bytes) << dx << " " << dy;
    // Amounts are taken modulo each length separately: 15 of 13 columns and 9 of 7 rows both come
    // down to 2.
    EXPECT_EQ(roll(w + 2.0f, h + 2.0f), roll(2, 2));
    EXPECT_EQ(roll(-0.5f, -0.5f), roll(w - 0.5f, h - 0.5f));
    // A negative amount so small that adding the length rounds to the length: no move.
    EXPECT_EQ(roll(-1e-7f, 0), src.bytes);
}

TEST(SubPixelShift, OtherFormatsDepthsAndBadImagesLeaveTheDestinationAlone) {
    Image src(8, 4, 12, 6), dst(8, 4, 12, 6), work(8, 4, 12, 6);
    src.Random(2);
    dst.Random(9);
    // The destination starts out random and is compared once at the end, so a write by any of the
    // calls in between shows up.
    const std::vector<uint8_t> before = dst.bytes;
    for (int format : {4, 7}) {
        rgbcshiftxat(8, src.bytes.data(), 12, 12, 6, 1.5f, kFill, dst.bytes.data(), 12, format);
        rgbcrollyat(8, src.bytes.data(), 12, 12, 6, 1.5f, dst.bytes.data(), 12, format);
    }
    // Format and image are fine here; 16 is refused as a depth, which must be 8 or 12.
    rgbcshiftyat(16, src.bytes.data(), 12, 12, 6, 1.5f, kFill, dst.bytes.data(), 12, RGB);
    ClrSetDepth(12, 0);
    rgbcshift2d(src.bytes.data(), 12, 12, 6, 1, 1, kFill, work.bytes.data(), 12, dst.bytes.data(),
                12, 7);
    // The depth goes back to 8 so that the 2-D calls below are turned away for their images and
    // not for a mismatched depth.
    ClrSetDepth(8, 0);
    // A stride below the width, a null image, a size of nothing.
    rgbcshiftxat(8, src.bytes.data(), 12, 11, 6, 1.5f, kFill, dst.bytes.data(), 12, RGBA);
    rgbcshiftxat(8, src.bytes.data(), 12, 12, 6, 1.5f, kFill, dst.bytes.data(), 10, RGBA);
    rgbcshiftxat(8, nullptr, 12, 12, 6, 1.5f, kFill, dst.bytes.data(), 12, RGBA);
    rgbcrollxat(8, src.bytes.data(), 0, 12, 6, 1.5f, dst.bytes.data(), 12, RGBA);
    // With a null work image, rgbcshift2d returns before its first pass. The later call with a
    // work stride of 8 for a width of 12 stops at the same kind of check in rgbcroll2d.
    rgbcshift2d(src.bytes.data(), 12, 12, 6, 1, 1, kFill, nullptr, 12, dst.bytes.data(), 12, RGBA);
    rgbcroll2d(src.bytes.data(), 12, 12, 6, 1, 1, work.bytes.data(), 8, dst.bytes.data(), 12, RGBA);
    EXPECT_EQ(dst.bytes, before);
}

} // namespace
