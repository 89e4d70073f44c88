// The blend operations against the arithmetic they promise, sample by sample, at 8 and 12 bits,
// in frame and field mode, on one processor and on four; the classification of front shares;
// the S curve's table of values and its error.
#include "edit/blend.h"
#include "edit/scurve.h"

#include "base/error.h"
#include "base/testhome.h"
#include "frame/colordepth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "tasks/mptest.h" // after <utility>, which it needs

namespace {

// The expected blend of one pixel (8-bit values), written from the operations' definitions.
void Expected(const int f[3], const int b[3], float w, int op, int out[3]) {
    if (op == 0) {
        for (int c = 0; c < 3; c++)
            out[c] = f[c] - int(float(f[c]) * w) + int(float(b[c]) * w);
        return;
    }
    // The casts to float repeat those of BuildTables step by step: a weight rounded differently
    // could truncate to a neighbouring value and fail the exact comparison. At w = 0.25 the front
    // keeps its full value and the back is halved; at 0.5 both count in full.
    const double kf = double(w) < 0.5 ? 1.0 : double(float(2.0 * (1.0 - double(w))));
    const double kb = double(w) < 0.5 ? double(float(2.0 * double(w))) : 1.0;
    int F[3], B[3];
    // For the negatives both images are complemented before weighing and the pick is complemented
    // again at the end, so the larger weighted negative comes out as the darker pixel. With f =
    // 30, b = 220 and w = 0.5 the negatives are 225 and 35; the front wins and gives 30.
    for (int c = 0; c < 3; c++) {
        const int fv = op == 2 ? 255 - f[c] : f[c], bv = op == 2 ? 255 - b[c] : b[c];
        F[c] = int(float(fv) * float(kf));
        B[c] = int(float(bv) * float(kb));
    }
    const int lf = 79 * F[0] + 156 * F[1] + 21 * F[2], lb = 79 * B[0] + 156 * B[1] + 21 * B[2];
    // One comparison picks all three channels from the same image, and the strict less-than leaves
    // a tie to the front.
    const int* pick = lf < lb ? B : F;
    for (int c = 0; c < 3; c++)
        out[c] = op == 2 ? 255 - pick[c] : pick[c];
}

struct Images {
    int width, height;
    std::vector<uint8_t> f8, b8, o8;
    std::vector<uint16_t> f12, b12, o12;
    Images(int w, int h) : width(w), height(h) {
        // A fixed seed gives the same images on every run, so a failure can be repeated.
        std::mt19937 r(7);
        size_t n = size_t(w) * h * 3;
        // The outputs start with a filler pattern, so samples the blend skips show up as
        // mismatches instead of passing as zeros.
        f8.resize(n), b8.resize(n), o8.assign(n, 0xAB), f12.resize(n), b12.resize(n);
        o12.assign(n, 0xABCD);
        for (size_t i = 0; i < n; i++) {
            f8[i] = uint8_t(r());
            b8[i] = uint8_t(r());
            // A 12-bit value sits in the top of its word with the low four bits zero: 0xABC is
            // stored as 0xABC0, and its table index is 0xAB.
            f12[i] = uint16_t((r() & 0xFFF) << 4);
            b12[i] = uint16_t((r() & 0xFFF) << 4);
        }
    }
};

// The parameter is the processor count handed to MpSession.
class Blend : public testing::TestWithParam<int> {};

TEST_P(Blend, EveryOperationMatchesItsDefinitionAtBothDepthsAndInBothModes) {
    MpSession pool(GetParam());
    // A row has 111 samples, nine steps of twelve and 3 over, so in field mode each row of a
    // dissolve goes through both the remainder loop and the twelve-sample loop.
    Images im(37, 11); // a pixel count no processor share divides evenly
    // Equal pairs run frame mode and unequal ones field mode. 0.5 is the point where the mixes
    // switch formulas, and 0/1 gives one field wholly to the front and the other to the back.
    const float weights[][2] = {{0, 0},       {1, 1}, {0.5f, 0.5f}, {0.25f, 0.25f},
                                {0.9f, 0.9f}, {0, 1}, {0.3f, 0.7f}};
    for (int depth : {8, 12}) {
        ClrSetDepth(depth, 0);
        // The parity comes from the same call DissolveBuffers makes, so the expectation follows
        // whichever field the video setting puts first.
        const int parity = VideoFieldParity(1);
        for (int op : {0, 1, 2}) {
            for (const auto& w : weights) {
                SCOPED_TRACE(testing::Message()
                             << "depth " << depth << " op " << op << " w " << w[0] << "/" << w[1]);
                if (depth == 8)
                    DissolveBuffers(im.f8.data(), im.b8.data(), im.o8.data(), im.width, im.height,
                                    w[0], w[1], int16_t(op));
                else
                    DissolveBuffers(im.f12.data(), im.b12.data(), im.o12.data(), im.width,
                                    im.height, w[0], w[1], int16_t(op));
                // Mismatches are counted and checked once per combination; otherwise one broken
                // operation could report up to 1221 failures.
                int wrong = 0;
                for (int y = 0; y < im.height; y++)
                    for (int x = 0; x < im.width; x++) {
                        const size_t p = (size_t(y) * im.width + x) * 3;
                        // In field mode a row whose lowest bit equals the parity takes the first
                        // weight: with parity 1 these are rows 1, 3, 5 and so on.
                        const float wf = w[0] == w[1] || (y & 1) == parity ? w[0] : w[1];
                        int f[3], b[3], e[3];
                        for (int c = 0; c < 3; c++) {
                            f[c] = depth == 8 ? im.f8[p + c] : im.f12[p + c] >> 8;
                            b[c] = depth == 8 ? im.b8[p + c] : im.b12[p + c] >> 8;
                        }
                        Expected(f, b, wf, op, e);
                        for (int c = 0; c < 3; c++) {
                            const int got = depth == 8 ? im.o8[p + c] : im.o12[p + c];
                            // At 12 bits the whole word is compared, so the low byte of the output
                            // has to be zero: an expected 200 must appear as 51200.
                            const int want = depth == 8 ? e[c] : e[c] << 8;
                            wrong += got != want;
                        }
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Processors, Blend, testing::Values(1, 4));

// A single pixel is three samples, fewer than one step of twelve, so the dissolve cases run in the
// remainder loop alone. All three channels are equal, which is why checking the first is enough.
TEST(BlendCases, TheDocumentedSamples) {
    MpSession pool(1);
    struct Case {
        int depth;
        int op;
        float w;
        int f, b, out;
    } cases[] = {
        {8, 0, 0.5f, 255, 0, 128},        // 255 - 127 + 0
        {8, 0, 0, 10, 200, 10},           // front unchanged
        {8, 0, 1, 10, 200, 200},          // back only
        {12, 0, 0.37f, 4095, 4095, 4080}, // a 12-bit 4095 with itself: 255 << 4
        {8, 1, 0.5f, 100, 100, 100},      // equal luminance keeps the front
        {8, 2, 0, 30, 220, 30},           // negatives: w = 0 gives the front
        {8, 2, 1, 30, 220, 220},          // w = 1 the back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.op << " " << c.w);
        ClrSetDepth(c.depth, 0);
        if (c.depth == 8) {
            std::vector<uint8_t> f(3, uint8_t(c.f)), b(3, uint8_t(c.b)), o(3, 0);
            DissolveBuffers(f.data(), b.data(), o.data(), 1, 1, c.w, c.w, int16_t(c.op));
            EXPECT_EQ(o[0], c.out);
        } else {
            std::vector<uint16_t> f(3, uint16_t(c.f << 4)), b(3, uint16_t(c.b << 4)), o(3, 0);
            DissolveBuffers(f.data(), b.data(), o.data(), 1, 1, c.w, c.w, int16_t(c.op));
            EXPECT_EQ(o[0], c.out << 4); // 12-bit values sit in the top of their words
        }
    }
    // An unknown operation writes nothing.
    ClrSetDepth(8, 0);
    std::vector<uint8_t> f(3, 1), b(3, 2), o(3, 77);
    DissolveBuffers(f.data(), b.data(), o.data(), 1, 1, 0.5f, 0.5f, 3);
    EXPECT_EQ(o, std::vector<uint8_t>(3, 77));
}

TEST(BlendCases, Classify) {
    EXPECT_EQ(DissolveClassify(0, 0), -1);
    EXPECT_EQ(DissolveClassify(1, 1), 1);
    EXPECT_EQ(DissolveClassify(0, 1), 0);
    EXPECT_EQ(DissolveClassify(0.5, 0.5), 0);
    // The shares are compared exactly: even a billionth of the front still calls for a blend, not
    // a copy.
    EXPECT_EQ(DissolveClassify(1e-9, 0), 0);
}

// The first two arguments are the lengths of the eases at the start and the end, the third the
// position. Two halves leave no straight part, so the curve is a plain half cosine, about 0.146 at
// a quarter; positions outside 0 to 1 are held at the ends.
TEST(SCurveTable, ValuesEasesAndContinuity) {
    const double pi = 3.14159265358979323846;
    struct Case {
        float a, b, t;
        double expected;
    } cases[] = {
        {0.5f, 0.5f, 0, 0},
        {0.5f, 0.5f, 1, 1},
        {0.5f, 0.5f, 0.25f, (1 - std::cos(pi / 4)) / 2},
        {0.5f, 0.5f, 0.5f, 0.5},
        {0.5f, 0.5f, 0.75f, (1 - std::cos(3 * pi / 4)) / 2},
        {0.5f, 0.5f, -3, 0},
        {0.5f, 0.5f, 7, 1},
        {0, 0, 0.3f, 0.3}, // no eases: a straight line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.t);
        EXPECT_NEAR(SCurve(c.a, c.b, c.t), c.expected, 2e-6);
    }
    // a = 0.2, b = 0.3: continuous at 0.2 and 0.7, straight between, from 0 to 1.
    const float e = 1e-4f;
    // The joints lie at a = 0.2 and at 1 - b = 0.7.
    EXPECT_NEAR(SCurve(0.2f, 0.3f, 0.2f - e), SCurve(0.2f, 0.3f, 0.2f + e), 1e-3);
    EXPECT_NEAR(SCurve(0.2f, 0.3f, 0.7f - e), SCurve(0.2f, 0.3f, 0.7f + e), 1e-3);
    const float s1 = SCurve(0.2f, 0.3f, 0.3f), s2 = SCurve(0.2f, 0.3f, 0.4f),
                s3 = SCurve(0.2f, 0.3f, 0.5f);
    // Equal steps of 0.1 within the straight part must rise by equal amounts.
    EXPECT_NEAR(s2 - s1, s3 - s2, 1e-6);
    EXPECT_NEAR(SCurve(0.2f, 0.3f, 1 - 1e-6f), 1.0, 1e-4);
    float last = 0;
    for (int i = 1; i <= 100; i++) {
        float v = SCurve(0.2f, 0.3f, float(i) / 100);
        EXPECT_GE(v, last);
        last = v;
    }
}

TEST(SCurveTable, EasesLongerThanTheDissolveAreAnError) {
    TestHome home;
    ErrorInit();
    // 0.6 and 0.5 add up to more than the whole, which raises error 25 even at a position deep
    // inside the first ease. The exact ends 0 and 1 still return their values.
    EXPECT_EQ(Raised([] { SCurve(0.6f, 0.5f, 0.5f); }), 25);
    EXPECT_EQ(Raised([] { SCurve(0.6f, 0.5f, 0.001f); }), 25);
    EXPECT_EQ(SCurve(0.6f, 0.5f, 0), 0);
    EXPECT_EQ(SCurve(0.6f, 0.5f, 1), 1);
}

} // namespace
