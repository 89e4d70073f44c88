// A scratch directory for a benchmark: $ZINTH_BENCH_DIR (default: the system's temporary
// directory)/<name>-<pid>, with its run directory and an installation directory holding the
// numbered texts, which are read. Needs ZINTH_HOME_SOURCE defined by the benchmark's target.
#pragma once

#include "base/error.h"
#include "base/message.h"
#include "base/settings.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string BenchScratch(const std::string& name) {
    const char* base = std::getenv("ZINTH_BENCH_DIR");
    const std::string dir =
        std::string(base ? base : std::filesystem::temp_directory_path().string()) + "/" + name +
        "-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    setenv("ZINTH_RUN_DIR", (dir + "/run").c_str(), 1);
    const std::string home = dir + "/home";
    std::filesystem::create_directories(home + "/bin/res");
    for (const char* f : {"error.res", "message.res"})
        std::filesystem::copy_file(std::string(ZINTH_HOME_SOURCE) + "/bin/res/" + f,
                                   home + "/bin/res/" + f);
    SettingsSetBaseDirectory(home.c_str());
    ErrorInit();
    MessageInit();
    return dir;
}
