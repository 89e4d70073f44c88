// A captured clip read back as an operator would, beside the program: each frame with
// `fsvol read` and the volume's free frames with `fsvol info`, in processes of their own on the
// test's framestore (the run directory the test's store set up is in the environment).
#pragma once

#include "base/programflags.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fsvoltest {

inline std::string Fsvol() {
    return (testsupport::BinDir() / "fsvol").string();
}

// The frame's bytes as fsvol writes them to a file: the partition's RGB rows, bottom first.
inline std::vector<uint8_t> Frame(const std::filesystem::path& volume, int frame,
                                  const testsupport::TempDir& dir) {
    const std::string file = (dir.path() / ("frame" + std::to_string(frame) + ".raw")).string();
    std::string out;
    EXPECT_EQ(
        testsupport::RunProgram({Fsvol(), "read", volume.string(),
                                 std::to_string(FrameStorePartition), std::to_string(frame), file},
                                &out),
        0)
        << out;
    const std::string bytes = testsupport::ReadFile(file);
    std::filesystem::remove(file);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The free frames fsvol info counts in the volume's reference map; -1 when it says none.
inline int FreeFrames(const std::filesystem::path& volume) {
    std::string out;
    EXPECT_EQ(testsupport::RunProgram({Fsvol(), "info", volume.string()}, &out), 0) << out;
    const size_t at = out.find("references: ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 12);
}

} // namespace fsvoltest
