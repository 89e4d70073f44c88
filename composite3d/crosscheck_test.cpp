// The layer preparation against outside tools, through the layerprep program on PPM/PGM files
// (composite3d/testdata/layercheck.py): the combine against a numpy composition, the blurs and
// the shadow matte against ImageMagick's mean filter, the crop's clear margins and soft edge,
// and the same bytes on one, two and all workers; at 8 and 12 bits. Skipped when numpy or
// ImageMagick is not installed.
#include "composite3d/actiontext.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool HaveTools() {
    static const bool have =
        testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}) == 0 &&
        testsupport::RunProgram({"convert", "-version"}) == 0;
    return have;
}

struct Check {
    const char* name;
    int depth;
};
void PrintTo(const Check& c, std::ostream* os) {
    *os << c.name << " at " << c.depth << " bits";
}

class LayerCrossCheck : public ::testing::TestWithParam<Check> {};

TEST_P(LayerCrossCheck, AgreesWithOutsideTools) {
    if (!HaveTools()) GTEST_SKIP() << "python3 with numpy or ImageMagick is not installed";
    testsupport::TempDir dir;
    std::string out;
    const int status = testsupport::RunProgram(
        {"/usr/bin/python3", std::string(ZINTH_COMPOSITE3D_SOURCE) + "/testdata/layercheck.py",
         std::string(ZINTH_BIN) + "/layerprep", dir.path().string(),
         std::to_string(GetParam().depth), GetParam().name},
        &out);
    EXPECT_EQ(status, 0) << out;
}

INSTANTIATE_TEST_SUITE_P(Preparation, LayerCrossCheck,
                         ::testing::Values(Check{"combine", 8}, Check{"combine", 12},
                                           Check{"blur", 8}, Check{"blur", 12}, Check{"crop", 8},
                                           Check{"crop", 12}, Check{"shadow", 8},
                                           Check{"shadow", 12}, Check{"workers", 8},
                                           Check{"workers", 12}),
                         [](const auto& info) {
                             return std::string(info.param.name) + std::to_string(info.param.depth);
                         });

} // namespace

namespace {

// The test program refuses what it cannot take as a frame of 8 or 12 bits, saying why.
TEST(LayerPrepProgram, RefusesFilesItCannotTake) {
    testsupport::TempDir dir;
    auto file = [&](const std::string& name, const std::string& bytes) {
        testsupport::WriteFile(dir.path() / name, bytes);
        return (dir.path() / name).string();
    };
    const std::string good = file("good.ppm", "P6\n2 1\n255\n" + std::string(6, '\x40'));
    const struct {
        const char* what;
        std::string front;
        const char* says;
    } cases[] = {
        {"16 bits", file("deep.ppm", "P6\n2 1\n65535\n" + std::string(12, '\1')), "maxval"},
        {"10 bits", file("ten.ppm", "P6\n2 1\n1023\n" + std::string(12, '\1')), "maxval"},
        {"truncated", file("short.ppm", "P6\n2 1\n255\n" + std::string(5, '\1')), "truncated"},
        {"empty", file("empty.ppm", ""), "not a binary"},
        {"plain text", file("plain.ppm", "P3\n2 1\n255\n1 2 3 4 5 6\n"), "not a binary"},
        {"no size", file("nosize.ppm", "P6\n#\n"), "damaged header"},
        {"another size", file("wide.ppm", "P6\n3 1\n255\n" + std::string(9, '\1')),
         "differ in size"},
        {"another depth", file("twelve.ppm", "P6\n2 1\n4095\n" + std::string(12, '\0')), "depth"},
        {"12 bits above maxval", file("over.ppm", "P6\n2 1\n4095\n" + std::string(12, '\xff')),
         "above maxval"},
        {"missing", (dir.path() / "none.ppm").string(), "cannot open"},
    };
    for (const auto& c : cases) {
        std::string out;
        const int status = testsupport::RunProgram(
            {std::string(ZINTH_BIN) + "/layerprep", c.front, good, (dir.path() / "out").string()},
            &out);
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.rgb.ppm")) << c.what;
    }
}

} // namespace

namespace offsetcheck {

// The outline offsetting of the bevels against shapely's mitred buffer: 500 random simple
// polygons (convex and star-shaped, counter-clockwise), each offset outwards and inwards by a
// distance small enough that no edge collapses; each of our points is a vertex of the buffer's
// ring within 1e-4 of the polygon's size, and the two rings have as many vertices.
TEST(OffsetCrossCheck, AgreesWithShapelysMitredBuffer) {
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import shapely"}) != 0)
        GTEST_SKIP() << "python3-shapely is not installed";
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Case {
        std::vector<float> points;
        float distance, size;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 500; ++i) {
        const bool star = i % 2 == 1;
        const int n = 3 + int(unit(rng) * (star ? 10 : 14));
        const double size = 1 + unit(rng) * 200, cx = unit(rng) * 100, cy = unit(rng) * 100;
        // Angles spread evenly with a little jitter keep every edge long against the distance.
        const double phase = unit(rng) * 6.283185307179586;
        Case c;
        for (int k = 0; k < (star ? 2 * n : n); ++k) {
            const int m = star ? 2 * n : n;
            const double a = phase + 6.283185307179586 * (k + 0.3 * (unit(rng) - 0.5)) / m;
            const double r = size * (star && k % 2 ? 0.45 + 0.2 * unit(rng) : 1.0);
            c.points.push_back(float(cx + r * std::cos(a)));
            c.points.push_back(float(cy + r * std::sin(a)));
        }
        c.size = float(size);
        c.distance = float((i % 4 < 2 ? 1 : -1) * size * 0.004);
        cases.push_back(std::move(c));
    }
    testsupport::TempDir dir;
    const std::filesystem::path input = dir.path() / "polygons.txt";
    {
        std::ofstream f(input);
        f.precision(9);
        for (const Case& c : cases) {
            f << c.distance;
            for (float v : c.points)
                f << ' ' << v;
            f << '\n';
        }
    }
    std::string out;
    ASSERT_EQ(
        testsupport::RunProgram({"/usr/bin/python3",
                                 std::string(ZINTH_COMPOSITE3D_SOURCE) + "/testdata/offsetcheck.py",
                                 input.string()},
                                &out),
        0)
        << out;
    std::istringstream lines(out);
    std::string line;
    int checked = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(std::getline(lines, line)) << "shapely answered for " << checked;
        std::istringstream words(line);
        std::vector<std::pair<double, double>> ring;
        for (double x, y; words >> x >> y;)
            ring.push_back({x, y});
        const int n = int(c.points.size() / 2);
        std::vector<float> ours(size_t(n) * 3);
        ActionGeomOffsetContour(c.points.data(), n, 2, ours.data(), c.distance, 0);
        EXPECT_EQ(int(ring.size()), n) << "polygon " << checked;
        const double tolerance = 1e-4 * c.size;
        for (int k = 0; k < n; ++k) {
            double best = 1e30;
            for (const auto& [x, y] : ring)
                best = std::min(best,
                                std::hypot(x - ours[size_t(k) * 3], y - ours[size_t(k) * 3 + 1]));
            EXPECT_LT(best, tolerance) << "polygon " << checked << " point " << k;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 500);
}

} // namespace offsetcheck
