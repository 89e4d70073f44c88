// The scratch file of a fuzz target whose reader takes a path: made once per process and removed
// at exit. Header only, so the fuzz programs need not link the test support library.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

inline const char* FuzzScratchFile() {
    // A plain array: it outlives every destructor, so the exit handler can still remove it.
    static char path[32] = "";
    if (!path[0]) {
        std::snprintf(path, sizeof path, "/tmp/zinth-fuzz-XXXXXX");
        const int fd = mkstemp(path);
        if (fd >= 0) close(fd);
        std::atexit([] { unlink(path); });
    }
    return path;
}

// The scratch file holding the input, for a reader that takes a path; null when it cannot be
// written.
inline const char* FuzzScratchWrite(const uint8_t* data, size_t size) {
    const char* file = FuzzScratchFile();
    FILE* f = std::fopen(file, "wb");
    if (!f) return nullptr;
    const bool whole = !size || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole ? file : nullptr;
}

} // namespace testsupport
