// Shared by the Paint page's screen tests: what the page's log says of the clips it kept.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace painttest {

// The framestore frames of the clip a log line names ("PAINT      : destination clip of ...").
inline std::vector<int> ClipFrames(const std::string& log, const std::string& role) {
    const std::regex line("PAINT      : " + role + " clip of [0-9]+ frames:([ 0-9]+)");
    std::vector<int> frames;
    std::smatch m;
    if (!std::regex_search(log, m, line)) return frames;
    std::istringstream in(m[1].str());
    for (int f; in >> f;)
        frames.push_back(f);
    return frames;
}

} // namespace painttest
