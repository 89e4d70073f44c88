// The scratch file of a fuzz target whose reader takes a path: made once per process and removed
// at exit. Header only, so the fuzz programs need not link the test support library.
//
// The scratch lives in memory (/dev/shm) where the machine has it: a replay writes, saves and
// reads its files thousands of times, and the savers sync what they write, so on a disk every
// sync waits for the file system's journal, behind the syncs of every other test running then
// (a replay of a second alone took half a minute in the loaded suite). In memory a sync costs
// nothing and the readers and savers run the same code.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// "/dev/shm" when it is a folder this user can write, else "/tmp".
inline const char* FuzzScratchRoot() {
    static const char* const root = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    return root;
}

// The scratch folder of a fuzz target whose reader takes a folder (a page's setup folder, the
// clip directory): made once per process and removed at exit with what is in it.
inline const char* FuzzScratchDirectory() {
    static char dir[32] = "";
    if (!dir[0]) {
        std::snprintf(dir, sizeof dir, "%s/zinth-fuzz-XXXXXX", FuzzScratchRoot());
        if (!mkdtemp(dir)) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
    }
    return dir;
}

// Writes size bytes into the file at path; false when they are not all there.
inline bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool whole = !size || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

inline const char* FuzzScratchFile() {
    // A plain array: it outlives every destructor, so the exit handler can still remove it.
    static char path[32] = "";
    if (!path[0]) {
        std::snprintf(path, sizeof path, "%s/zinth-fuzz-XXXXXX", FuzzScratchRoot());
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
    return FuzzWriteFile(file, data, size) ? file : nullptr;
}

} // namespace testsupport
