// Test helper: runs the built zinth with a given environment, standard output and error kept
// apart, and waits for it (or stops it after a time limit).
#pragma once

#include <string>
#include <vector>

struct AppRun {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

// env entries "NAME=value"; the program is build/bin/zinth unless argv[0] names another.
AppRun RunZinth(const std::vector<std::string>& args, const std::vector<std::string>& env,
                int timeoutSeconds = 20);
