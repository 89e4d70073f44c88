// The glow kernel at 8 and 12 bits: the cases that must leave the frame alone, the screen's
// ceiling, the halo's symmetry, a numpy/scipy evaluation of the same mathematics, and the split
// over the pool.
#include "colour/glow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/colordepth.h"
#include "ip/iptest.h"
#include "testsupport/testsupport.h"

namespace {

// A frame size of the operators with a summed-area table in the scratch buffer.
struct GlowFrameSize {
    std::vector<uint64_t> table;
    int w, h;
    GlowFrameSize(int width, int height) : table((size_t)width * height), w(width), h(height) {
        IP_Init(table.data(), nullptr, w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0);
    }
    ~GlowFrameSize() { InitFrame(1, 1); }
};

// An RGB frame of the program depth held as words (8 bits: one byte per sample).
struct Rgb {
    int bits, w, h;
    std::vector<uint8_t> bytes;
    Rgb(int b, int width, int height)
        : bits(b), w(width), h(height), bytes((size_t)width * height * 3 * (b == 8 ? 1 : 2)) {}
    int Lmt() const { return bits == 8 ? 255 : 4095; }
    int Get(long i) const {
        return bits == 8 ? bytes[i] : reinterpret_cast<const uint16_t*>(bytes.data())[i] >> 4;
    }
    void Set(long i, int v) {
        if (bits == 8)
            bytes[i] = (uint8_t)v;
        else
            reinterpret_cast<uint16_t*>(bytes.data())[i] = (uint16_t)(v << 4);
    }
    long Samples() const { return (long)w * h * 3; }
    void* Data() { return bytes.data(); }
};

// Smooth ramps with scattered bright spots: parts of the frame on either side of a threshold.
Rgb Scene(int bits, int w, int h, unsigned seed) {
    Rgb f(bits, w, h);
    std::mt19937 rng(seed);
    const int lmt = f.Lmt();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 3; k++) {
                int v = (int)((long)lmt * (x + y * (k + 1)) / (w + 3 * h));
                if (rng() % 17 == 0) v = lmt - (int)(rng() % (lmt / 8));
                f.Set(((long)y * w + x) * 3 + k, std::min(v, lmt));
            }
    return f;
}

Rgb Glow(const Rgb& front, const Rgb* matte, const GlowParams& p) {
    Rgb out(front.bits, front.w, front.h);
    GlowFrame(front.bytes.data(), matte ? matte->bytes.data() : nullptr, out.Data(), nullptr, p);
    return out;
}

GlowParams Strong() {
    GlowParams p;
    p.threshold = 40;
    p.softness = 20;
    p.radiusX = 5;
    p.radiusY = 3;
    p.intensity = 150;
    p.tint[1] = 0.8;
    p.tint[2] = 0.5;
    return p;
}

class GlowTest : public ::testing::TestWithParam<int> {};

// The cases that must give back the front unchanged, at both blends: a threshold of 100 %, a
// matte of zero, and a black frame (which stays black whatever the threshold).
TEST_P(GlowTest, LeavesTheFrameAlone) {
    ProgramDepth depth(GetParam());
    GlowFrameSize size(29, 23);
    Rgb scene = Scene(GetParam(), 29, 23, 5);
    for (int y = 3; y < 7; y++) // white and one level below, where a ramp starting early glows
        for (int x = 3; x < 11; x++)
            for (int k = 0; k < 3; k++)
                scene.Set(((long)y * 29 + x) * 3 + k, scene.Lmt() - (x >= 7));
    Rgb black(GetParam(), 29, 23), zero(GetParam(), 29, 23);
    for (int blend : {GLOW_SCREEN, GLOW_ADD}) {
        GlowParams p = Strong();
        p.blend = blend;
        p.intensity = 400;
        EXPECT_EQ(Glow(scene, &zero, p).bytes, scene.bytes) << "matte of zero, blend " << blend;
        GlowParams low = p;
        low.threshold = 0;
        low.softness = 0;
        EXPECT_EQ(Glow(black, nullptr, low).bytes, black.bytes) << "black, blend " << blend;
        for (double soft : {0.0, 10.0}) {
            GlowParams top = p;
            top.threshold = 100;
            top.softness = soft;
            EXPECT_EQ(Glow(scene, nullptr, top).bytes, scene.bytes)
                << "threshold 100 %, softness " << soft << ", blend " << blend;
        }
    }
    // And a glow that is there: the bright spots spread.
    EXPECT_NE(Glow(scene, nullptr, Strong()).bytes, scene.bytes);
}

// Screen lightens and never passes the limit, even with a glow far above it; add clamps there.
TEST_P(GlowTest, ScreenStaysWithinTheLimit) {
    ProgramDepth depth(GetParam());
    GlowFrameSize size(31, 19);
    const Rgb scene = Scene(GetParam(), 31, 19, 7);
    GlowParams p = Strong();
    p.threshold = 0;
    p.intensity = 1000;
    for (int blend : {GLOW_SCREEN, GLOW_ADD}) {
        p.blend = blend;
        const Rgb out = Glow(scene, nullptr, p);
        bool reached = false;
        for (long i = 0; i < scene.Samples(); i++) {
            ASSERT_LE(out.Get(i), scene.Lmt()) << i;
            ASSERT_GE(out.Get(i), scene.Get(i)) << i;
            reached |= out.Get(i) == scene.Lmt() && scene.Get(i) < scene.Lmt();
        }
        EXPECT_TRUE(reached) << "the glow never reached the limit, blend " << blend;
        if (GetParam() == 12) { // containers keep their low four bits clear
            for (long i = 0; i < out.Samples(); i++)
                ASSERT_EQ(reinterpret_cast<const uint16_t*>(out.bytes.data())[i] & 15, 0);
        }
    }
}

// A square dot in the middle of an odd frame gives a halo the same on either side, across and
// down, and falling away from the dot; radii unlike across and down.
TEST_P(GlowTest, SymmetricDotGivesSymmetricHalo) {
    ProgramDepth depth(GetParam());
    const int n = 41, c = n / 2;
    GlowFrameSize size(n, n);
    Rgb dot(GetParam(), n, n);
    for (int y = c - 2; y <= c + 2; y++)
        for (int x = c - 2; x <= c + 2; x++)
            for (int k = 0; k < 3; k++)
                dot.Set(((long)y * n + x) * 3 + k, dot.Lmt());
    GlowParams p = Strong();
    p.radiusX = 6;
    p.radiusY = 3;
    const Rgb out = Glow(dot, nullptr, p);
    auto at = [&](int x, int y, int k) { return out.Get(((long)y * n + x) * 3 + k); };
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            for (int k = 0; k < 3; k++) {
                ASSERT_EQ(at(x, y, k), at(n - 1 - x, y, k)) << x << "," << y;
                ASSERT_EQ(at(x, y, k), at(x, n - 1 - y, k)) << x << "," << y;
            }
    for (int k = 0; k < 3; k++) {
        EXPECT_GT(at(c + 5, c, k), at(c + 9, c, k));
        EXPECT_GT(at(c + 9, c, k), 0);
        EXPECT_GT(at(c, c + 5, k), 0);
        EXPECT_EQ(at(0, 0, k), 0); // beyond three passes of both radii
    }
    EXPECT_GT(at(c + 5, c, 0), at(c + 5, c, 2)); // the tint: less blue than red
}

// The same mathematics in numpy and scipy (uniform_filter of the values and of ones, clipped
// windows, truncated each pass), at both blends and with a matte: within one level.
TEST_P(GlowTest, AgreesWithNumpy) {
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy, scipy.ndimage"}) != 0)
        GTEST_SKIP() << "numpy and scipy are not installed";
    const int bits = GetParam(), w = 61, h = 47;
    ProgramDepth depth(bits);
    GlowFrameSize size(w, h);
    const Rgb scene = Scene(bits, w, h, 11);
    const Rgb matte = Scene(bits, w, h, 12);
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "front.raw", std::string(scene.bytes.begin(), scene.bytes.end()));
    testsupport::WriteFile(dir / "matte.raw", std::string(matte.bytes.begin(), matte.bytes.end()));
    // One run of the script evaluates all four cases: ref-<blend>-<matte>.raw.
    const std::string script = R"(import sys, numpy as np
from scipy.ndimage import uniform_filter
bits, w, h = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
T, S, rx, ry, I, tr, tg, tb, passes = [float(a) for a in sys.argv[4:13]]
rx, ry = min(int(rx), (w - 1) // 2), min(int(ry), (h - 1) // 2)
lmt, sh = (255, 0) if bits == 8 else (4095, 4)
dt = np.uint8 if bits == 8 else np.uint16
def load(name):
    return (np.fromfile(name, dt).reshape(h, w, 3).astype(np.int64) >> sh)
c = load(sys.argv[13])
v = np.arange(4096)
mr = np.floor(v * 0.299 * 4096 + 0.5).astype(np.int64)
mg = np.floor(v * 0.587 * 4096 + 0.5).astype(np.int64)
mb = v * 4096 - mr - mg + 2048
L = ((mr[c[..., 0]] + mg[c[..., 1]] + mb[c[..., 2]]) >> 12).astype(np.float64)
t0, s = T / 100 * lmt, S / 100 * lmt
lo = t0 - s / 2
x = np.clip((L - lo) / s, 0, 1) if s > 0 else (L > t0).astype(np.float64)
ramp = np.where(L <= lo, 0.0, x * x * (3 - 2 * x))
scale = 1 << sh
size = (2 * ry + 1, 2 * rx + 1, 1)
for matte in (0, 1):
    wgt = ramp * load(sys.argv[14])[..., 2] / lmt if matte else ramp
    b = np.floor(c * scale * wgt[..., None] + 0.5)
    den = uniform_filter(np.ones_like(b), size, mode='constant', cval=0.0)
    for _ in range(int(passes)):
        b = np.floor(uniform_filter(b, size, mode='constant', cval=0.0) / den + 1e-9)
    g = np.minimum(lmt, np.floor(b / scale * I / 100 * np.array([tr, tg, tb]) + 0.5))
    screen = lmt - np.floor(((lmt - c) * (lmt - g) + lmt // 2) / lmt)
    add = np.minimum(lmt, c + g)
    for blend, out in ((0, screen), (1, add)):
        out.astype('<i4').tofile('%s-%d-%d.raw' % (sys.argv[15], blend, matte))
)";
    testsupport::WriteFile(dir / "ref.py", script);
    // At 8 bits the box filters' float window averages may truncate a level below an exact
    // mean, which an intensity above 100 % would magnify past one level: the comparison runs
    // at 100 %, the tint below 1.
    GlowParams p = Strong();
    p.intensity = 100;
    std::vector<std::string> argv = {"/usr/bin/python3", (dir / "ref.py").string(),
                                     std::to_string(bits), std::to_string(w), std::to_string(h)};
    for (double a : {p.threshold, p.softness, (double)p.radiusX, (double)p.radiusY, p.intensity,
                     p.tint[0], p.tint[1], p.tint[2], (double)p.passes})
        argv.push_back(std::to_string(a));
    for (const char* name : {"front.raw", "matte.raw", "ref"})
        argv.push_back((dir / name).string());
    ASSERT_EQ(0, testsupport::RunProgram(argv));
    for (int blend : {GLOW_SCREEN, GLOW_ADD})
        for (int withMatte : {0, 1}) {
            p.blend = blend;
            const std::string ref = testsupport::ReadFile(
                dir / ("ref-" + std::to_string(blend) + "-" + std::to_string(withMatte) + ".raw"));
            ASSERT_EQ(ref.size(), 4u * scene.Samples());
            std::vector<int32_t> want(scene.Samples());
            std::memcpy(want.data(), ref.data(), ref.size());
            const Rgb out = Glow(scene, withMatte ? &matte : nullptr, p);
            int worst = 0, changed = 0;
            for (long i = 0; i < scene.Samples(); i++) {
                worst = std::max(worst, std::abs(out.Get(i) - want[i]));
                changed += out.Get(i) != scene.Get(i);
            }
            EXPECT_LE(worst, 1) << "blend " << blend << ", matte " << withMatte;
            EXPECT_GT(changed, scene.Samples() / 4) << "the glow must reach much of the frame";
        }
}

// With radius 0 and a threshold of 0 the blurred value is the sample itself, so every level of a
// grey frame shows the blend exactly: the glow min(LMT, level x intensity x tint) rounded, laid
// over by screen or add, for gains that are whole, halves, thirds and beyond the limit.
TEST_P(GlowTest, EveryLevelBlendsExactly) {
    ProgramDepth depth(GetParam());
    const int w = 64, h = GetParam() == 8 ? 4 : 64; // every level once, 8 pixels a row at least
    GlowFrameSize size(w, h);
    Rgb grey(GetParam(), w, h);
    const int lmt = grey.Lmt();
    for (long i = 0; i < grey.Samples(); i++)
        grey.Set(i, (int)(i / 3));
    const struct {
        double intensity, tint[3];
    } gains[] = {{100, {1, 1, 1}},     {150, {1, 0.8, 0.5}}, {70, {1.0 / 3, 0.9, 1}},
                 {37.5, {1, 1, 0.25}}, {0, {1, 1, 1}},       {333, {0.7, 0.01, 1}}};
    for (const auto& g : gains)
        for (int blend : {GLOW_SCREEN, GLOW_ADD}) {
            SCOPED_TRACE(testing::Message() << g.intensity << "% " << g.tint[0] << " " << g.tint[1]
                                            << " " << g.tint[2] << " blend " << blend);
            GlowParams p;
            p.threshold = p.softness = 0;
            p.radiusX = p.radiusY = 0;
            p.intensity = g.intensity;
            std::copy(g.tint, g.tint + 3, p.tint);
            p.blend = blend;
            const Rgb out = Glow(grey, nullptr, p);
            long wrong = 0;
            for (long i = 0; i < grey.Samples(); i++) {
                const int c = grey.Get(i);
                const int q = (int)std::min<double>(
                    lmt, std::floor(c * (g.intensity / 100.0 * g.tint[i % 3]) + 0.5));
                const int want = blend == GLOW_ADD ? std::min(lmt, c + q)
                                                   : lmt - ((lmt - c) * (lmt - q) + lmt / 2) / lmt;
                if (out.Get(i) != want && wrong++ < 5)
                    ADD_FAILURE() << "level " << c << " channel " << i % 3 << ": " << out.Get(i)
                                  << ", not " << want;
            }
            EXPECT_EQ(wrong, 0);
        }
}

// The ramp is centred on the threshold: with radius 0 a flat level's glow is its own bright
// part, so every level across the band 0.70 ... 0.80 of the default threshold (75 %) and
// softness (10 %) shows w(L) = smoothstep(T - S/2, T + S/2, L) through the screen blend. Below
// the band nothing glows and above it all does; the middle of the band is half way.
TEST_P(GlowTest, TheRampIsCentredOnTheThreshold) {
    ProgramDepth depth(GetParam());
    const int lmt = GetParam() == 8 ? 255 : 4095;
    const struct {
        double level; // fraction of LMT
        double w;     // the ramp there: 3x^2 - 2x^3 of x = (level - 0.70) / 0.10
    } band[] = {{0.65, 0},     {0.69, 0},     {0.70, 0},   {0.71, 0.028}, {0.72, 0.104},
                {0.73, 0.216}, {0.74, 0.352}, {0.75, 0.5}, {0.76, 0.648}, {0.77, 0.784},
                {0.78, 0.896}, {0.79, 0.972}, {0.80, 1},   {0.85, 1},     {1.0, 1}};
    const int w = 8, h = (int)std::size(band);
    GlowFrameSize size(w, h);
    Rgb grey(GetParam(), w, h);
    std::vector<int> levels;
    for (int y = 0; y < h; y++) {
        levels.push_back((int)std::lround(band[y].level * lmt));
        for (int i = 0; i < w * 3; i++)
            grey.Set((long)y * w * 3 + i, levels.back());
    }
    GlowParams p; // threshold 75, softness 10, intensity 100, white, screen
    p.radiusX = p.radiusY = 0;
    const Rgb out = Glow(grey, nullptr, p);
    for (int y = 0; y < h; y++) {
        const int c = levels[y];
        // The ramp at the level itself (the table's w is at the band's round fractions).
        const double x = std::clamp((c - 0.70 * lmt) / (0.10 * lmt), 0.0, 1.0);
        const double ramp = x * x * (3 - 2 * x);
        EXPECT_NEAR(ramp, band[y].w, 0.02) << band[y].level;
        const double g = c * ramp;
        const double want = lmt - (lmt - c) * (lmt - g) / lmt;
        EXPECT_NEAR(out.Get((long)y * w * 3), want, 1.0) << "level " << band[y].level;
    }
}

// One worker, two, an odd count and all give the same frame.
TEST_P(GlowTest, SameOnAnyNumberOfWorkers) {
    ProgramDepth depth(GetParam());
    GlowFrameSize size(67, 53);
    const Rgb scene = Scene(GetParam(), 67, 53, 3);
    const Rgb matte = Scene(GetParam(), 67, 53, 4);
    std::vector<std::vector<uint8_t>> want;
    for (int procs : kProcessorCounts) {
        SplitProcs pool(procs);
        std::vector<std::vector<uint8_t>> got;
        for (int blend : {GLOW_SCREEN, GLOW_ADD}) {
            GlowParams p = Strong();
            p.blend = blend;
            got.push_back(Glow(scene, &matte, p).bytes);
            Rgb again = scene; // in place, with the caller's work frame
            std::vector<uint8_t> work(scene.bytes.size());
            GlowFrame(again.Data(), matte.bytes.data(), again.Data(), work.data(), p);
            EXPECT_EQ(again.bytes, got.back()) << "in place, " << procs << " workers";
        }
        if (want.empty()) want = got;
        EXPECT_EQ(got, want) << procs << " workers";
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, GlowTest, ::testing::Values(8, 12),
                         [](const auto& info) { return std::to_string(info.param) + "bit"; });

} // namespace
