// The storage tunables over what Linux offers: /sys/dev/block/M:m/queue/max_sectors_kb for the
// largest transfer, the memory controller of the program's control group for the resident
// share. Every failure falls back quietly; in debug mode each fallback is said once.
#include "framestore/tunables.h"

#include "base/settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace libio {

std::string TunableRoot;

namespace {

unsigned long PageSize() {
    const long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<unsigned long>(p) : 4096;
}

// Each fallback is said once per reason, in debug mode only.
void Note(const std::string& text) {
    static std::mutex lock;
    static std::set<std::string> said;
    if (!Debug) return;
    std::lock_guard<std::mutex> hold(lock);
    if (!said.insert(text).second) return;
    std::fprintf(stderr, "Libio : %s\n", text.c_str());
}

bool ReadLine(const std::string& path, std::string* line) {
    std::ifstream in(TunableRoot + path);
    return in && std::getline(in, *line);
}

// A whole unsigned decimal number and nothing else (blanks around it allowed).
bool Number(const std::string& text, unsigned long long* value) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s < '0' || *s > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s, &end, 10);
    if (errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n')
        ++end;
    if (*end) return false;
    *value = v;
    return true;
}

// Physical memory in bytes, from meminfo; 0 when unknown.
unsigned long long PhysicalBytes() {
    std::ifstream in(TunableRoot + "/proc/meminfo");
    std::string key;
    unsigned long long kb = 0;
    std::string unit;
    while (in >> key >> kb >> unit)
        if (key == "MemTotal:") return kb * 1024ULL;
    return 0;
}

// The memory limit of one cgroup directory: false when it has none (or says "max").
bool LimitOf(const std::string& directory, const char* file, unsigned long long* limit) {
    std::string line;
    if (!ReadLine(directory + "/" + file, &line)) return false;
    if (line == "max") return false;
    unsigned long long v;
    if (!Number(line, &v) || v == 0) {
        Note("memory limit \"" + line + "\" in " + directory + "/" + file + " ignored");
        return false;
    }
    *limit = v;
    return true;
}

// The smallest limit on the path from the group up to the hierarchy's root.
bool SmallestLimit(const std::string& mount, std::string group, const char* file,
                   unsigned long long* limit) {
    bool found = false;
    for (;;) {
        unsigned long long v;
        if (LimitOf(mount + group, file, &v) && (!found || v < *limit)) {
            *limit = v;
            found = true;
        }
        if (group.empty() || group == "/") break;
        const size_t slash = group.rfind('/');
        group = slash == std::string::npos || slash == 0 ? "" : group.substr(0, slash);
    }
    return found;
}

} // namespace

unsigned long TunableMaxTransferPages(unsigned major, unsigned minor) {
    const std::string path = "/sys/dev/block/" + std::to_string(major) + ":" +
                             std::to_string(minor) + "/queue/max_sectors_kb";
    std::string line;
    unsigned long long kb = 0;
    if (!ReadLine(path, &line)) {
        Note("no " + path + ": transfers of 1024 pages");
        return TUNABLE_DEFAULT_TRANSFER_PAGES;
    }
    // A size of nothing, or one no transfer could ever have, is no limit at all.
    const unsigned long long pages = Number(line, &kb) ? kb * 1024ULL / PageSize() : 0;
    if (pages == 0 || kb > (UINTPTR_MAX >> 10)) {
        Note(path + " says \"" + line + "\": transfers of 1024 pages");
        return TUNABLE_DEFAULT_TRANSFER_PAGES;
    }
    return static_cast<unsigned long>(pages);
}

float TunableResidentShare() {
    const unsigned long long physical = PhysicalBytes();
    if (!physical) {
        Note("physical memory unknown: the whole of it may stay resident");
        return 1.0f;
    }
    std::ifstream in(TunableRoot + "/proc/self/cgroup");
    unsigned long long limit = 0;
    bool limited = false;
    for (std::string line; std::getline(in, line);) {
        // hierarchy-id:controllers:path
        const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1), group = line.substr(b + 1);
        unsigned long long v = 0;
        bool has = false;
        if (controllers.empty()) {
            has = SmallestLimit("/sys/fs/cgroup", group, "memory.max", &v);
        } else {
            std::stringstream list(controllers);
            for (std::string c; std::getline(list, c, ',');)
                if (c == "memory")
                    has =
                        SmallestLimit("/sys/fs/cgroup/memory", group, "memory.limit_in_bytes", &v);
        }
        if (has && (!limited || v < limit)) {
            limit = v;
            limited = true;
        }
    }
    if (!limited || limit >= physical) return 1.0f;
    return static_cast<float>(static_cast<double>(limit) / static_cast<double>(physical));
}

int kernelProbe(const char* symbol) {
    if (symbol && std::strcmp(symbol, "rsshogfrac") == 0) {
        const int percent = static_cast<int>(TunableResidentShare() * 100.0f);
        return percent < 1 ? 1 : percent;
    }
    return 0;
}

} // namespace libio
