// A peer timed inside python: the command prints its own best time in seconds, which becomes
// each iteration's time (benchmarks with UseManualTime); a command that does not run skips the
// benchmark with the text given.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

inline bool RunPythonPeer(benchmark::State& state, const std::string& command, const char* what) {
    for (auto _ : state) {
        double best = 0;
        FILE* p = popen(command.c_str(), "r");
        if (!p || std::fscanf(p, "%lf", &best) != 1) {
            if (p) pclose(p);
            state.SkipWithError(what);
            return false;
        }
        pclose(p);
        state.SetIterationTime(best);
    }
    return true;
}
