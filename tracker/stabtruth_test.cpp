// Tracking against ground truth and against OpenCV: clips of a band-limited texture moved along
// known paths by an exact phase ramp (tests/stabtruth.py, with numpy, OpenCV and ImageMagick),
// tracked headless and written as track files; OpenCV's matchTemplate on the same pattern and
// window is the peer. Then the stabilised clip's leftover motion (cv2.phaseCorrelate) and the
// rendered shifts against the exact move and the bilinear one. Skipped, with the reason, when
// the outside tools are missing.
#include "tracker/stabanalysis.h"
#include "tracker/stabfile.h"
#include "tracker/stabrender.h"

#include "channel/channel.h"
#include "testsupport/testsupport.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace ts = testsupport;
constexpr int W = 160, H = 120, N = 60;

std::string RunScript(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     (ts::SourceDir() / "tracker/tests/stabtruth.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    const int status = ts::RunProgram(argv, &out);
    return status == 0 ? out : "FAILED " + out;
}

// "f x y" lines into f -> (x, y).
std::map<int, std::pair<double, double>> Table(const std::filesystem::path& p, const char* format) {
    std::map<int, std::pair<double, double>> t;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) {
        int f;
        double x, y;
        if (std::sscanf(line.c_str(), format, &f, &x, &y) == 3) t[f] = {x, y};
    }
    return t;
}

struct Errors {
    double rms = 0, worst = 0;
    int frames = 0;
};

Errors Compare(const std::map<int, std::pair<double, double>>& found,
               const std::map<int, std::pair<double, double>>& truth, int skipFrom = 0,
               int skipTo = -1) {
    Errors e;
    double sum = 0;
    for (auto [f, p] : found) {
        if (f >= skipFrom && f <= skipTo) continue;
        const auto [tx, ty] = truth.at(f);
        const double dx = p.first - (W / 2 + tx), dy = p.second - (H / 2 + ty);
        sum += dx * dx + dy * dy;
        e.worst = std::max({e.worst, std::fabs(dx), std::fabs(dy)});
        e.frames++;
    }
    e.rms = std::sqrt(sum / (2.0 * std::max(e.frames, 1)));
    return e;
}

class StabTruth : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    }
    // Makes the clips a test tracks (each test runs on its own, so only those).
    void Make(std::vector<std::string> clips) {
        std::vector<std::string> args = {"make", dir_.path().string(), std::to_string(W),
                                         std::to_string(H)};
        args.insert(args.end(), clips.begin(), clips.end());
        made_ = RunScript(args);
        if (made_.find("SKIP") != std::string::npos) GTEST_SKIP() << made_;
        ASSERT_NE(made_.find("MADE"), std::string::npos) << made_;
    }
    // Tracks a clip headless and keeps its track file beside it.
    void Track(StabRig& rig, StabClip& clip, const std::string& name, float tolerance) {
        const std::string bytes = ts::ReadFile(dir_.path() / (name + ".raw"));
        ASSERT_EQ(bytes.size(), static_cast<size_t>(N) * W * H * 3);
        for (int f = 0; f < N; ++f)
            clip.frames.emplace_back(bytes.begin() + static_cast<long>(f) * W * H * 3,
                                     bytes.begin() + static_cast<long>(f + 1) * W * H * 3);
        ASSERT_TRUE(rig.Stabilise(&clip, 1, N));
        StabRecord* e = rig.e;
        e->tolerance = tolerance;
        stabSetRef(e, 0, 1, W / 2, H / 2, 21, 21);
        for (int f = 1; f <= N; ++f)
            stabAnalyzeTracks(e, f);
        ASSERT_EQ(stabExportText(e, 0, (dir_.path() / (name + ".track")).c_str(), 1), 0);
    }
    std::map<int, std::pair<double, double>> Read(const std::string& file) {
        return Table(dir_.path() / file,
                     file.find(".track") != std::string::npos ? "%d : %lf, %lf" : "%d %lf %lf");
    }
    ts::TempDir dir_;
    std::string made_;
};

TEST_F(StabTruth, KnownPathsAgainstTheTruthAndOpenCV) {
    Make({"whole", "fraction", "sine", "noise", "gain"});
    if (IsSkipped() || HasFatalFailure()) return;
    struct Case {
        const char* clip;
        double rms, worst; // our limits: what was measured, with a margin
        double peerRatio;  // our RMS error at most this times OpenCV's
    } cases[] = {
        // Measured: whole 0 and 0; fraction 0.0058 and 0.0100; sine 0.0069 and 0.0178; noise
        // 0.0198 and 0.0511; gain 0.0118 and 0.0300. OpenCV: 0.135 to 0.141 RMS.
        {"whole", 0.005, 0.005, 0}, {"fraction", 0.01, 0.02, 1.5}, {"sine", 0.012, 0.03, 1.5},
        {"noise", 0.03, 0.08, 1.5}, {"gain", 0.02, 0.05, 1.5},
    };
    for (const Case& c : cases) {
        StabEnv env(8, W, H);
        StabRig rig(env, 1);
        StabClip clip;
        Track(rig, clip, c.clip, 100);
        const auto found = Read(std::string(c.clip) + ".track");
        const auto truth = Read(std::string(c.clip) + ".truth");
        ASSERT_EQ(found.size(), static_cast<size_t>(N)) << c.clip; // a line on every frame
        const Errors ours = Compare(found, truth);
        const Errors peer = Compare(Read(std::string(c.clip) + ".peer"), truth);
        EXPECT_LE(ours.rms, c.rms) << c.clip;
        EXPECT_LE(ours.worst, c.worst) << c.clip;
        if (c.peerRatio > 0) {
            EXPECT_LE(ours.rms, c.peerRatio * peer.rms) << c.clip << " peer " << peer.rms;
        }
        RecordProperty(std::string(c.clip) + "_rms", std::to_string(ours.rms));
        RecordProperty(std::string(c.clip) + "_max", std::to_string(ours.worst));
        RecordProperty(std::string(c.clip) + "_opencv_rms", std::to_string(peer.rms));
        std::printf("%-9s ours rms %.4f max %.4f   OpenCV rms %.4f max %.4f\n", c.clip, ours.rms,
                    ours.worst, peer.rms, peer.worst);
    }
}

TEST_F(StabTruth, OccludedFramesStayUnkeyedAndTrackingResumes) {
    Make({"occluded"});
    if (IsSkipped() || HasFatalFailure()) return;
    StabEnv env(8, W, H);
    StabRig rig(env, 1);
    StabClip clip;
    Track(rig, clip, "occluded", 20);
    StabTrackerRecord* r = &rig.e->trackers[0];
    for (int f = 1; f <= N; ++f) {
        const bool keyed = ChGetKeyFromFrame(r->shiftX, static_cast<float>(f)) != nullptr;
        EXPECT_EQ(keyed, f < 20 || f > 22) << f;
    }
    const Errors after = Compare(Read("occluded.track"), Read("occluded.truth"), 20, 22);
    EXPECT_LE(after.worst, 0.25);
}

TEST_F(StabTruth, StabilisedClipKeepsStill) {
    Make({"sine"});
    if (IsSkipped() || HasFatalFailure()) return;
    StabEnv env(8, W, H);
    StabRig rig(env, 1);
    StabClip clip;
    Track(rig, clip, "sine", 100);
    StabRecord* e = rig.e;
    e->oversampling = 1;
    std::string out;
    for (int f = 1; f <= N; ++f) {
        StabilizerRenderResult(e, 0, f);
        out.append(reinterpret_cast<const char*>(rig.work.data()), env.FrameBytes());
    }
    ts::WriteFile(dir_.path() / "stab.raw", out);
    const std::string text = RunScript({"residual", dir_.path().string(), std::to_string(W),
                                        std::to_string(H), std::to_string(N)});
    double residual = 99;
    ASSERT_EQ(std::sscanf(text.c_str(), "RESIDUAL %lf", &residual), 1) << text;
    EXPECT_LT(residual, 0.1);
    std::printf("stabilised residual motion %.4f px\n", residual);
}

TEST_F(StabTruth, RenderedShiftsMatchTheExactAndBilinearMoves) {
    const float dx = 2.3f, dy = -1.7f;
    const std::string text = RunScript({"shift", dir_.path().string(), std::to_string(W),
                                        std::to_string(H), std::to_string(dx), std::to_string(dy)});
    if (text.find("SKIP") != std::string::npos) GTEST_SKIP() << text;
    ASSERT_NE(text.find("SHIFTED"), std::string::npos) << text;
    StabEnv env(8, W, H);
    const std::string src = ts::ReadFile(dir_.path() / "source.raw");
    std::vector<uint8_t> in(src.begin(), src.end()), out(in.size()), work(in.size() * 2);
    const uint16_t black[3] = {0, 0, 0};
    struct Case {
        int oversampling;
        const char* reference;
    } cases[] = {{1, "exact.raw"}, {0, "bilinear.raw"}};
    for (const Case& c : cases) {
        StabilizerShift(in.data(), out.data(), work.data(), W, H, dx, dy, black, CLR_FMT_RGB,
                        c.oversampling);
        const std::string want = ts::ReadFile(dir_.path() / c.reference);
        int worst = 0, beyond = 0, n = 0;
        for (int y = 8; y < H - 8; ++y)
            for (int x = 8; x < W - 8; ++x)
                for (int k = 0; k < 3; ++k) {
                    const size_t i = (static_cast<size_t>(y) * W + x) * 3 + k;
                    const int d = std::abs(out[i] - static_cast<uint8_t>(want[i]));
                    worst = std::max(worst, d);
                    beyond += d > 1;
                    ++n;
                }
        std::printf("%s worst %d, beyond one level %d of %d\n", c.reference, worst, beyond, n);
        // Eight taps against the exact move: a few samples of the finest detail two levels off
        // (9 of 44928 measured); the bilinear passes land on their reference.
        EXPECT_LE(worst, c.oversampling ? 2 : 1) << c.reference;
        EXPECT_LE(beyond, n / 1000) << c.reference;
    }
}

} // namespace
