// Shared by the benchmarks that move frames with direct I/O: the share of a buffer's memory
// mapping that lies in huge pages. A direct transfer takes a disk request for every so many
// separate pages, so the page size of a benchmark's buffer is much of what it measures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

// AnonHugePages over Rss of the mapping holding p in /proc/self/smaps: 0 when the system gave
// it small pages only.
inline double HugeShare(const void* p) {
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return 0;
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    char line[512];
    bool inside = false;
    double rss = 0, huge = 0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        if (std::sscanf(line, "%lx-%lx ", &lo, &hi) == 2 && std::strchr(line, ':') &&
            std::strchr(line, '-') < std::strchr(line, ' ')) {
            if (inside) break;
            inside = lo <= at && at < hi;
            continue;
        }
        double kb = 0;
        if (inside && std::sscanf(line, "Rss: %lf kB", &kb) == 1) rss = kb;
        if (inside && std::sscanf(line, "AnonHugePages: %lf kB", &kb) == 1) huge = kb;
    }
    std::fclose(f);
    return rss > 0 ? huge / rss : 0;
}
