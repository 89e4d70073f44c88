// The layer preparation against outside tools, through the layerprep program on PPM/PGM files
// (composite3d/testdata/layercheck.py): the combine against a numpy composition, the blurs and
// the shadow matte against ImageMagick's mean filter, the crop's clear margins and soft edge,
// and the same bytes on one, two and all workers; at 8 and 12 bits. Skipped when numpy or
// ImageMagick is not installed.
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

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
