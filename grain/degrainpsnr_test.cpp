// Grain removal judged by PSNR against the clean pictures: a small clip of gradients, a
// sharp-edged chart and a smoothed texture, grained once by the synthesis node and once by
// Gaussian-filtered noise written with numpy, is cleaned by the removal node and by ffmpeg's
// smartblur and hqdn3d at their best settings on the same frames. The removal must raise the
// PSNR by at least 4 dB on the synthesised grain, and on both grains at least as much as the
// two peers, while the chart's edges stay sharp.
// ImageMagick's compare confirms the PSNR measure.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grain/degrain.h"
#include "grain/graintest.h"
#include "grain/regrain.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = 360, H = 288, FRAMES = 3;
// The chart: squares of 40 pixels, levels 50 and 200, in rows 96 to 191.
constexpr int CHART_TOP = 96, CHART_BOTTOM = 192, SQUARE = 40;

using Frame = std::vector<uint8_t>; // packed RGB, W * 3 bytes a row

// Frame f of the clean clip: gradients on top, the chart in the middle, a smooth texture below;
// the content drifts 2 pixels a frame.
Frame CleanFrame(int f) {
    Frame img((size_t)W * H * 3);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int c = 0; c < 3; c++) {
                const int u = x + 2 * f;
                double v;
                if (y < CHART_TOP)
                    v = 30 + 190.0 * u / (W + 2 * FRAMES) * (c == 1 ? 1 : 0.6) + 0.3 * y;
                else if (y < CHART_BOTTOM)
                    v = ((u / SQUARE + (y - CHART_TOP) / SQUARE) % 2) ? 200 : 50;
                else
                    v = 128 + 40 * std::sin(u * 0.05 + c) * std::cos(y * 0.07) +
                        25 * std::sin((u + y) * 0.021 + 2 * c);
                img[((size_t)y * W + x) * 3 + c] = (uint8_t)std::lround(v);
            }
    return img;
}

double Psnr(const std::vector<Frame>& a, const std::vector<Frame>& b) {
    double se = 0, n = 0;
    for (size_t f = 0; f < a.size(); f++)
        for (size_t i = 0; i < a[f].size(); i++) {
            const double d = (double)a[f][i] - b[f][i];
            se += d * d;
            n++;
        }
    return 10 * std::log10(255.0 * 255.0 / (se / n));
}

// The 10-90 % width of the chart's vertical edges, from the profile averaged over the chart's
// rows and all frames' rising and falling edges (so noise averages out).
double EdgeWidth(const std::vector<Frame>& clip) {
    double total = 0;
    int edges = 0;
    for (int f = 0; f < FRAMES; f++)
        for (int e = SQUARE - (2 * f) % SQUARE; e + 8 < W; e += SQUARE) {
            if (e < 8) continue;
            double profile[16] = {};
            for (int y = CHART_TOP + 4; y < CHART_BOTTOM - 4; y++) {
                if ((y - CHART_TOP) % SQUARE < 4 || (y - CHART_TOP) % SQUARE >= SQUARE - 4)
                    continue;
                const bool rising = clip[(size_t)f][((size_t)y * W + e) * 3 + 1] >
                                    clip[(size_t)f][((size_t)y * W + e - 1) * 3 + 1];
                for (int i = 0; i < 16; i++) {
                    const double v = clip[(size_t)f][((size_t)y * W + e - 8 + i) * 3 + 1];
                    profile[i] += rising ? v : 250 - v;
                }
            }
            const double lo = profile[0], hi = profile[15];
            auto crossing = [&](double t) {
                const double level = lo + t * (hi - lo);
                for (int i = 0; i + 1 < 16; i++)
                    if (profile[i] < level && profile[i + 1] >= level)
                        return i + (level - profile[i]) / (profile[i + 1] - profile[i]);
                return 0.0;
            };
            total += crossing(0.9) - crossing(0.1);
            edges++;
        }
    return total / edges;
}

bool Have(const char* command) {
    return std::system((std::string(command) + " >/dev/null 2>&1").c_str()) == 0;
}

void WriteRaw(const fs::path& p, const std::vector<Frame>& clip) {
    std::ofstream o(p, std::ios::binary);
    for (const Frame& f : clip)
        o.write(reinterpret_cast<const char*>(f.data()), (std::streamsize)f.size());
}

std::vector<Frame> ReadRaw(const fs::path& p) {
    std::ifstream i(p, std::ios::binary);
    std::vector<Frame> clip((size_t)FRAMES, Frame((size_t)W * H * 3));
    for (Frame& f : clip)
        if (!i.read(reinterpret_cast<char*>(f.data()), (std::streamsize)f.size())) return {};
    return clip;
}

// The clip's planes stacked as one grey picture per frame (W x 3H), so ffmpeg's filters see the
// very values the node sees, with no colour conversion between.
std::vector<Frame> ToPlanes(const std::vector<Frame>& clip) {
    std::vector<Frame> out;
    for (const Frame& f : clip) {
        Frame p(f.size());
        for (int c = 0; c < 3; c++)
            for (size_t i = 0; i < (size_t)W * H; i++)
                p[(size_t)c * W * H + i] = f[i * 3 + (size_t)c];
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<Frame> FromPlanes(const std::vector<Frame>& planes) {
    std::vector<Frame> out;
    for (const Frame& p : planes) {
        Frame f(p.size());
        for (int c = 0; c < 3; c++)
            for (size_t i = 0; i < (size_t)W * H; i++)
                f[i * 3 + (size_t)c] = p[(size_t)c * W * H + i];
        out.push_back(std::move(f));
    }
    return out;
}

// ffmpeg's filters on the grey planes, all in one run (one output each); empty when ffmpeg
// fails.
std::vector<std::vector<Frame>> Ffmpeg(const fs::path& dir, const std::vector<Frame>& clip,
                                       const std::vector<std::string>& filters) {
    WriteRaw(dir / "in.gray", ToPlanes(clip));
    std::string graph = "[0]split=" + std::to_string(filters.size());
    for (size_t i = 0; i < filters.size(); i++)
        graph += "[i" + std::to_string(i) + "]";
    std::string outputs;
    for (size_t i = 0; i < filters.size(); i++) {
        const std::string n = std::to_string(i);
        graph += ";[i" + n + "]" + filters[i] + "[o" + n + "]";
        outputs += " -map [o" + n + "] -f rawvideo -pix_fmt gray " +
                   (dir / ("out" + n + ".gray")).string();
    }
    const std::string cmd = "ffmpeg -v error -y -f rawvideo -pix_fmt gray -s " + std::to_string(W) +
                            "x" + std::to_string(3 * H) + " -i " + (dir / "in.gray").string() +
                            " -filter_complex '" + graph + "'" + outputs;
    if (std::system(cmd.c_str()) != 0) return {};
    std::vector<std::vector<Frame>> out;
    for (size_t i = 0; i < filters.size(); i++) {
        std::vector<Frame> planes = ReadRaw(dir / ("out" + std::to_string(i) + ".gray"));
        if (planes.empty()) return {};
        out.push_back(FromPlanes(planes));
    }
    return out;
}

// The synthesis node's grain on the clean clip: stock 0, gain 1, radius 30.
std::vector<Frame> OurGrain(const std::vector<Frame>& clean) {
    GrainProgram program(8, W, H);
    GrainFrame front(W, H, 8), grain(W, H, 8), work(W, H, 8);
    ReGrainNode node;
    EXPECT_EQ(regrainSetBuffers(&node, W, H, front.bytes.size(), front.data(), nullptr, nullptr,
                                grain.data(), nullptr, work.data()),
              1);
    node.redSeed = 7, node.greenSeed = 8, node.blueSeed = 9;
    node.filmStock.value = 0;
    for (NodeFloatParam* g : {&node.redGain, &node.greenGain, &node.blueGain})
        g->value = 1;
    for (NodeFloatParam* r : {&node.redRadiusX, &node.greenRadiusX, &node.blueRadiusX,
                              &node.redRadiusY, &node.greenRadiusY, &node.blueRadiusY})
        r->value = 30;
    std::vector<Frame> out;
    for (int f = 0; f < FRAMES; f++) {
        for (int y = 0; y < H; y++)
            std::memcpy(&front.bytes[(size_t)y * front.rowBytes],
                        &clean[(size_t)f][(size_t)y * W * 3], (size_t)W * 3);
        node.flush(0x20); // a new front under the same frame number
        node.render(f + 1, 0);
        Frame o((size_t)W * H * 3);
        const int stride = regrainAreaStride(W, 8);
        for (int y = 0; y < H; y++)
            std::memcpy(&o[(size_t)y * W * 3], &work.bytes[(size_t)y * stride], (size_t)W * 3);
        out.push_back(std::move(o));
    }
    return out;
}

// The removal node on every frame of a clip, one radius and gain for all channels.
std::vector<Frame> Remove(const std::vector<Frame>& clip, float radius, float gain) {
    GrainProgram program(8, W, H);
    GrainFrame front(W, H, 8), smooth(W, H, 8), edges(W, H, 8), output(W, H, 8);
    DeGrainNode node;
    EXPECT_EQ(degrainSetBuffers(&node, W, H, front.data(), smooth.data(), edges.data(), nullptr,
                                output.data(), front.bytes.size()),
              1);
    for (NodeFloatParam* r : {&node.redRadius, &node.greenRadius, &node.blueRadius})
        r->value = radius;
    for (NodeFloatParam* g : {&node.redGain, &node.greenGain, &node.blueGain})
        g->value = gain;
    std::vector<Frame> out;
    for (int f = 0; f < FRAMES; f++) {
        for (int y = 0; y < H; y++)
            std::memcpy(&front.bytes[(size_t)y * front.rowBytes],
                        &clip[(size_t)f][(size_t)y * W * 3], (size_t)W * 3);
        node.render(f + 1, 0);
        Frame o((size_t)W * H * 3);
        const int stride = GrainRowBytes(W, 8);
        for (int y = 0; y < H; y++)
            std::memcpy(&o[(size_t)y * W * 3], &output.bytes[(size_t)y * stride], (size_t)W * 3);
        out.push_back(std::move(o));
    }
    return out;
}

double Deviation(const std::vector<Frame>& a, const std::vector<Frame>& b) {
    double s = 0, s2 = 0, n = 0;
    for (size_t f = 0; f < a.size(); f++)
        for (size_t i = 0; i < a[f].size(); i++) {
            const double d = (double)a[f][i] - b[f][i];
            s += d, s2 += d * d, n++;
        }
    return std::sqrt(s2 / n - (s / n) * (s / n));
}

class GrainRemoval : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool :
             {"ffmpeg -version", "/usr/bin/python3 -c 'import numpy'", "/usr/bin/compare -version"})
            if (!Have(tool)) GTEST_SKIP() << "missing " << tool << " (scripts/deps/grain.txt)";
        char name[] = "/tmp/degrainXXXXXX";
        dir_ = mkdtemp(name);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path dir_;
};

// The settings of the removal node, the best of radii 10 to 100 and gains 0 to 100 on this clip
// (the node's defaults, radius and gain 0, leave the front as it is): a Gaussian of x = 1.6
// (sigma 1.13 pixels), the front kept from a smoothed edge strength of 26 on. The gains they
// give are frozen below: 4.8 dB on the synthesised grain, 2.0 dB on numpy's finer grain. On that
// grain no setting in range gives more than 2.7 dB (radius 30): flat areas gain 4.4 dB, but a
// pixel a few pixels from an edge takes the edge's blur from the smoothed front while its
// smoothed edge strength is already below what keeps the front (bench/grain-removal-sweep.py).
constexpr float kRadius = 20, kGain = 100;
constexpr double kGainOurs = 4.0, kGainNumpy = 1.5;

TEST_F(GrainRemoval, RaisesPsnrAtLeastAsMuchAsFfmpegAndKeepsEdgesSharp) {
    std::vector<Frame> clean;
    for (int f = 0; f < FRAMES; f++)
        clean.push_back(CleanFrame(f));
    const std::vector<Frame> ours = OurGrain(clean);
    const double deviation = Deviation(ours, clean);
    ASSERT_GT(deviation, 1.0) << "the synthesised grain is visible";

    // The same deviation of white noise through a Gaussian of sigma 1.2, added in numpy.
    WriteRaw(dir_ / "clean.rgb", clean);
    std::ofstream(dir_ / "grain.py") << R"(import sys, numpy as np
w, h, n, dev = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
clean = np.fromfile(sys.argv[1] + '/clean.rgb', dtype=np.uint8).reshape(n, h, w, 3)
rng = np.random.default_rng(73)
t = np.arange(-6, 7)
k = np.exp(-t * t / (2 * 1.2 ** 2)); k /= k.sum()
noise = rng.standard_normal(clean.shape)
for axis in (1, 2):
    noise = sum(w * np.roll(noise, s, axis) for s, w in zip(t, k))
noise *= dev / noise.std()
out = np.clip(np.rint(clean + noise), 0, 255).astype(np.uint8)
out.tofile(sys.argv[1] + '/numpy.rgb')
)";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + (dir_ / "grain.py").string() + " " +
                           dir_.string() + " " + std::to_string(W) + " " + std::to_string(H) + " " +
                           std::to_string(FRAMES) + " " + std::to_string(deviation))
                              .c_str()),
              0);
    const std::vector<Frame> numpyGrain = ReadRaw(dir_ / "numpy.rgb");
    ASSERT_FALSE(numpyGrain.empty());

    const double cleanWidth = EdgeWidth(clean);
    for (const auto* grained : {&ours, &numpyGrain}) {
        SCOPED_TRACE(grained == &ours ? "synthesised grain" : "numpy grain");
        const double before = Psnr(*grained, clean);
        const std::vector<Frame> removed = Remove(*grained, kRadius, kGain);
        const double after = Psnr(removed, clean);
        EXPECT_GE(after - before, grained == &ours ? kGainOurs : kGainNumpy)
            << before << " dB before, " << after << " after";

        // The peers at the best of a small range of settings on the same frames, and a plain
        // Gaussian of the node's width (sigma 1.13).
        const std::vector<std::string> filters = {
            "smartblur=1.0:0.8:0",  "smartblur=2.0:0.8:0",  "smartblur=3.0:0.8:0",
            "smartblur=2.0:1.0:10", "smartblur=3.0:1.0:20", "smartblur=5.0:1.0:20",
            "hqdn3d=2:0:3:0",       "hqdn3d=4:0:6:0",       "hqdn3d=6:0:8:0",
            "hqdn3d=8:0:10:0",      "hqdn3d=12:0:12:0",     "gblur=sigma=1.13:steps=3"};
        const auto peers = Ffmpeg(dir_, *grained, filters);
        ASSERT_EQ(peers.size(), filters.size()) << "ffmpeg failed";
        double smartblur = 0, hqdn3d = 0;
        for (size_t i = 0; i + 1 < filters.size(); i++)
            (filters[i][0] == 's' ? smartblur : hqdn3d) =
                std::max(filters[i][0] == 's' ? smartblur : hqdn3d, Psnr(peers[i], clean));
        EXPECT_GE(after, smartblur) << "smartblur";
        EXPECT_GE(after, hqdn3d) << "hqdn3d";

        // Edges: at most one pixel wider; a plain Gaussian of the node's width widens them.
        const double width = EdgeWidth(removed);
        EXPECT_LE(width - cleanWidth, 1.0) << cleanWidth << " clean, " << width << " removed";
        const std::vector<Frame>& blurred = peers.back();
        const double blurWidth = EdgeWidth(blurred);
        EXPECT_GT(blurWidth, width);
        std::printf("%s: PSNR %.2f -> %.2f dB (smartblur %.2f, hqdn3d %.2f); edge 10-90 %% "
                    "%.2f -> %.2f px (gblur %.2f)\n",
                    grained == &ours ? "synthesised" : "numpy", before, after, smartblur, hqdn3d,
                    cleanWidth, width, blurWidth);

        // ImageMagick's PSNR of the first frame agrees with ours.
        if (grained == &ours) {
            const std::pair<const char*, const Frame*> files[] = {{"a.ppm", &clean[0]},
                                                                  {"b.ppm", &removed[0]}};
            for (const auto& [name, frame] : files) {
                std::ofstream o(dir_ / name, std::ios::binary);
                o << "P6\n" << W << " " << H << "\n255\n";
                o.write(reinterpret_cast<const char*>(frame->data()),
                        (std::streamsize)frame->size());
            }
            FILE* p = popen(("/usr/bin/compare -metric PSNR " + (dir_ / "a.ppm").string() + " " +
                             (dir_ / "b.ppm").string() + " null: 2>&1")
                                .c_str(),
                            "r");
            char line[128] = "";
            if (!std::fgets(line, sizeof line, p)) line[0] = 0;
            pclose(p);
            EXPECT_NEAR(std::atof(line), Psnr({clean[0]}, {removed[0]}), 0.05) << line;
        }
    }
}

} // namespace
