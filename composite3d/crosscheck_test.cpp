// The layer preparation against outside tools, through the layerprep program on PPM/PGM files
// (composite3d/testdata/layercheck.py): the combine against a numpy composition, the blurs and
// the shadow matte against ImageMagick's mean filter, the crop's clear margins and soft edge,
// and the same bytes on one, two and all workers; at 8 and 12 bits. Skipped when numpy or
// ImageMagick is not installed.
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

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
