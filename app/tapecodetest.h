// Screen tests of captures from the simulated deck's tape: the tape frame a framestore frame
// holds, named by its pixel code (sim/tapecode.h), read with fsvol beside the running program.
#pragma once

#include "app/apprun.h"
#include "sim/tapecode.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace screentest {

// The tape frame count that frame of the home's framestore names (-1 when it names none); env
// is the program's environment, so that fsvol finds the same volume. sampleBytes: 1 for 8-bit
// frames, 2 for 12-bit ones (16-bit words, the high byte read).
// row, when given, receives the row of the file (bottom line first, as the framestore keeps a
// frame) at which the code's top block was found: an upright frame has it near the top of the
// picture, so high up the rows.
inline int FramestoreTapeCode(const std::filesystem::path& home,
                              const std::vector<std::string>& env, int frame, int sampleBytes = 1,
                              int* row = nullptr) {
    std::string fsvol = "cd " + home.string() + " && env";
    for (const std::string& e : env)
        fsvol += " '" + e + "'";
    const std::string file = (home / ("frame" + std::to_string(frame) + ".raw")).string();
    int status = 0;
    const std::string out = Shell(fsvol + " " + (testsupport::BinDir() / "fsvol").string() +
                                      " read " + (home / "framestore.vol").string() + " 0 " +
                                      std::to_string(frame) + " " + file + " 2>&1",
                                  &status);
    EXPECT_EQ(status, 0) << out;
    const std::string pixels = testsupport::ReadFile(file);
    const int width = sim::TapeFrameWidth,
              height = int(pixels.size() / 3 / size_t(sampleBytes) / width);
    if (height <= 0) return -1;
    const sim::TapeLuma luma = [&](int x, int y) {
        const auto* p = reinterpret_cast<const uint8_t*>(pixels.data()) +
                        (size_t(y) * width + x) * 3 * size_t(sampleBytes) + (sampleBytes - 1);
        return (p[0] * 3 + p[sampleBytes] * 6 + p[2 * sampleBytes]) / 10;
    };
    int x = -1, y = -1;
    const int code = sim::TapeCodeFind(luma, width, height, &x, &y);
    if (row) *row = y;
    return code;
}

} // namespace screentest
