// The edge map and both smoothing passes of grain removal against the same mathematics written
// with numpy and scipy.ndimage (mirrored borders, Gaussian taps normalised to 1, each pass
// rounded to the nearest level): over a whole frame and over an area inside it that reads its
// real neighbours for the edges, at 8 bits and on 16-bit words, each channel its own radius,
// split over the processor pool. Both passes run at once give the same bytes as run apart, and
// the plain code the same as AVX2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "grain/degrain.h"
#include "grain/degrainkernels.h"
#include "tasks/mptest.h"

namespace fs = std::filesystem;

namespace {

// Exits 77 when numpy or scipy is missing.
const char* const kReference = R"(import sys
try:
    import numpy as np
    from scipy.ndimage import correlate1d
except ImportError:
    sys.exit(77)
def case(d, w, h, depth, x1, y1, x2, y2, xs):
    dt, M = (np.uint8, 255) if depth == 8 else (np.uint16, 65535)
    img = np.fromfile(d + '/front.raw', dt).reshape(h, w, 3).astype(np.int64)
    # Central differences, the image mirrored about its border pixels.
    p = np.pad(img, ((1, 1), (1, 1), (0, 0)), mode='reflect')
    edges = np.minimum(abs(p[1:-1, 2:] - p[1:-1, :-2]) + abs(p[2:, 1:-1] - p[:-2, 1:-1]), M)
    edges = edges[y1:y2 + 1, x1:x2 + 1]
    def taps(x):
        i = np.arange(17) - 8
        t = (i == 0).astype(float) if x == 0 else np.exp(-(i * i) / (x * x))
        return t / t.sum()
    def smooth(a):
        a = a.astype(float)
        for axis in (1, 0):
            for c in range(3):
                a[..., c] = correlate1d(a[..., c], taps(xs[c]), axis=axis, mode='mirror')
            a = np.clip(np.floor(a + 0.5), 0, M)
        return a.astype(dt)
    edges.astype(dt).tofile(d + '/edges.raw')
    smooth(edges).tofile(d + '/smooth_edges.raw')
    smooth(img[y1:y2 + 1, x1:x2 + 1]).tofile(d + '/smooth_front.raw')
for line in open(sys.argv[1]):
    f = line.split()
    case(f[0], *map(int, f[1:8]), list(map(float, f[8:11])))
)";

template <class S>
std::vector<S> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<S> v(raw.size() / sizeof(S));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(S));
    return v;
}

// Ours against the reference: at most one level apart (the taps are summed in single
// precision), and nearly always equal.
template <class S>
void ExpectClose(const std::vector<S>& ours, const std::vector<S>& ref, const char* what) {
    ASSERT_EQ(ours.size(), ref.size()) << what;
    size_t equal = 0, worst = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        const size_t d = (size_t)std::abs((int)ours[i] - (int)ref[i]);
        worst = std::max(worst, d);
        equal += d == 0;
    }
    EXPECT_LE(worst, 1u) << what;
    EXPECT_GE((double)equal / ours.size(), 0.99) << what;
}

struct Case {
    int depth, x1, y1, x2, y2, processors;
    float radii[3];
};

constexpr int RefW = 83, RefH = 61;

// The case's front: steps of the full range under noise, so some edges saturate and the flat
// runs do not; written to front.raw in the case's folder.
template <class S>
std::vector<S> Front(const fs::path& dir) {
    const int M = sizeof(S) == 1 ? 255 : 65535;
    std::vector<S> front((size_t)RefW * RefH * 3);
    std::mt19937 gen(17);
    for (int y = 0; y < RefH; y++)
        for (int x = 0; x < RefW; x++)
            for (int ch = 0; ch < 3; ch++) {
                const int base = ((x / 11 + y / 7 + ch) % 3) * M / 3;
                front[((size_t)y * RefW + x) * 3 + ch] =
                    (S)std::clamp(base + (int)(gen() % (unsigned)(M / 5)) - M / 10 + M / 8, 0, M);
            }
    fs::create_directory(dir);
    std::ofstream(dir / "front.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(front.data()),
               (std::streamsize)(front.size() * sizeof(S)));
    return front;
}

template <class P>
void Check(const Case& c, const fs::path& dir) {
    using S = std::conditional_t<sizeof(P) == 3, uint8_t, uint16_t>;
    const std::vector<S> front = Front<S>(dir);
    const int w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1, stride = w * (int)sizeof(P);
    std::vector<P> edges((size_t)w * h), pass((size_t)w * h), smoothEdges((size_t)w * h),
        smoothFront((size_t)w * h);
    rgbcomplex_t k[DEGRAIN_FFT];
    degrainBuildKernel(k, (float)(0.01 * c.radii[0] * 8), (float)(0.01 * c.radii[1] * 8),
                       (float)(0.01 * c.radii[2] * 8), c.depth);
    MpSession pool(c.processors);
    const P* image = reinterpret_cast<const P*>(front.data());
    pipSobel(image, RefW * (int)sizeof(P), edges.data(), stride, c.x1, c.y1, c.x2, c.y2, RefW,
             RefH);
    pipConvRows(edges.data(), stride, pass.data(), stride, k, w, h);
    pipConvColumns(pass.data(), stride, smoothEdges.data(), stride, k, w, h);
    const P* area = image + (size_t)c.y1 * RefW + c.x1;
    pipConvRows(area, RefW * (int)sizeof(P), pass.data(), stride, k, w, h);
    pipConvColumns(pass.data(), stride, smoothFront.data(), stride, k, w, h);

    // Both passes at once give the two passes' very bytes.
    std::vector<P> fusedEdges((size_t)w * h), fusedFront((size_t)w * h);
    pipSmooth(edges.data(), stride, fusedEdges.data(), stride, k, w, h);
    pipSmooth(area, RefW * (int)sizeof(P), fusedFront.data(), stride, k, w, h);
    EXPECT_EQ(std::memcmp(fusedEdges.data(), smoothEdges.data(), edges.size() * sizeof(P)), 0);
    EXPECT_EQ(std::memcmp(fusedFront.data(), smoothFront.data(), edges.size() * sizeof(P)), 0);

    // The plain code gives the vector code's very bytes.
    if (degrainSmoothVectors(false)) {
        std::vector<P> plain((size_t)w * h), plainPass((size_t)w * h);
        pipConvRows(area, RefW * (int)sizeof(P), plainPass.data(), stride, k, w, h);
        pipConvColumns(plainPass.data(), stride, plain.data(), stride, k, w, h);
        EXPECT_EQ(std::memcmp(plain.data(), smoothFront.data(), plain.size() * sizeof(P)), 0)
            << "plain and AVX2 smoothing differ";
        pipSmooth(area, RefW * (int)sizeof(P), plain.data(), stride, k, w, h);
        EXPECT_EQ(std::memcmp(plain.data(), smoothFront.data(), plain.size() * sizeof(P)), 0)
            << "plain and AVX2 smoothing differ, both passes at once";
    }
    degrainSmoothVectors(true);

    auto samples = [](const std::vector<P>& v) {
        const S* s = reinterpret_cast<const S*>(v.data());
        return std::vector<S>(s, s + v.size() * 3);
    };
    EXPECT_EQ(samples(edges), ReadAll<S>(dir / "edges.raw")) << "the edge map is exact";
    ExpectClose(samples(smoothEdges), ReadAll<S>(dir / "smooth_edges.raw"), "smoothed edge map");
    ExpectClose(samples(smoothFront), ReadAll<S>(dir / "smooth_front.raw"), "smoothed front");
}

TEST(DeGrainReference, EdgeMapAndSmoothingMatchScipy) {
    char name[] = "/tmp/degrainrefXXXXXX";
    const fs::path dir = mkdtemp(name);
    std::ofstream(dir / "reference.py") << kReference;
    const Case cases[] = {
        {8, 0, 0, 82, 60, 1, {20, 60, 100}},   // the whole frame, unsplit
        {8, 0, 0, 82, 60, 4, {0, 10, 35}},     // split; radius 0 passes the front through
        {8, 9, 5, 71, 50, 3, {100, 20, 50}},   // an area: real neighbours for the edges
        {12, 0, 0, 82, 60, 2, {20, 60, 100}},  // 16-bit words
        {12, 30, 20, 52, 38, 8, {100, 5, 80}}, // a small area on many processors
    };
    // One run of the reference for every case.
    {
        std::ofstream list(dir / "cases.txt");
        for (size_t i = 0; i < std::size(cases); i++) {
            const Case& c = cases[i];
            const fs::path d = dir / std::to_string(i);
            if (c.depth == 8)
                Front<uint8_t>(d);
            else
                Front<uint16_t>(d);
            list << d.string() << " " << RefW << " " << RefH << " " << c.depth << " " << c.x1 << " "
                 << c.y1 << " " << c.x2 << " " << c.y2;
            for (float r : c.radii)
                list << " " << 0.08 * r;
            list << "\n";
        }
    }
    const std::string cmd =
        "/usr/bin/python3 " + (dir / "reference.py").string() + " " + (dir / "cases.txt").string();
    const int status = std::system(cmd.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no numpy or scipy for /usr/bin/python3 (scripts/deps/grain.txt)";
    }
    ASSERT_EQ(status, 0) << cmd;
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.depth << " bits, area " << c.x1 << "," << c.y1 << "-"
                                        << c.x2 << "," << c.y2 << " on " << c.processors);
        if (c.depth == 8)
            Check<IpRGB8_s>(c, dir / std::to_string(i));
        else
            Check<IpRGB16_s>(c, dir / std::to_string(i));
    }
    fs::remove_all(dir);
}

} // namespace
