// Shared by the benchmarks that time fio: the fields of fio's terse (version 3) output line.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

inline std::vector<std::string> FioTerseFields(const std::string& out) {
    std::vector<std::string> f;
    const size_t start = out.find("3;");
    std::string line = start == std::string::npos ? "" : out.substr(start);
    size_t p = 0;
    while ((p = line.find(';')) != std::string::npos) {
        f.push_back(line.substr(0, p));
        line.erase(0, p + 1);
    }
    return f;
}

// fio writing `frames` frame-sized blocks of the file from frame `firstFrame` (pages already
// allocated, no sync, as the simulated card's deck writes): frames a second, 0 on failure.
inline double FioWriteFramesPerSecond(const std::string& file, int frameBytes, int64_t firstFrame,
                                      int frames) {
    std::string out;
    testsupport::RunProgram({"/usr/bin/fio", "--name=peer", "--filename=" + file, "--rw=write",
                             "--bs=" + std::to_string(frameBytes),
                             "--offset=" + std::to_string(firstFrame * frameBytes),
                             "--size=" + std::to_string(size_t(frameBytes) * size_t(frames)),
                             "--ioengine=psync", "--end_fsync=0", "--invalidate=0",
                             "--output-format=terse", "--terse-version=3"},
                            &out);
    const std::vector<std::string> f = FioTerseFields(out);
    return f.size() > 47 ? std::atof(f[47].c_str()) * 1024.0 / frameBytes : 0.0;
}
