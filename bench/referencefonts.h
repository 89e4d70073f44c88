// The 35 URW base fonts in printable form with their AFM files, made once (scripts/fonts) into
// the build tree for the font benchmarks; empty when they cannot be made.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string ReferenceFontDir() {
    const std::string dir = ZINTH_FONTS_DIR;
    const std::string c = std::string(ZINTH_FONTS_SCRIPTS) + "/fonts '" + dir + "' >/dev/null";
    if (!std::filesystem::exists(dir + "/outline/Times-Roman.pfa") && std::system(c.c_str()) != 0)
        return "";
    return dir;
}
