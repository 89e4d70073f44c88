// Shared by the benchmarks that time fio: the fields of fio's terse (version 3) output line.
#pragma once

#include <string>
#include <vector>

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
