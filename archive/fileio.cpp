// Whole transfers at an offset, the replacement of a file through a rename, crash points.
#include "archive/fileio.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libgen.h>
#include <unistd.h>

bool archiveWriteAll(int fd, const void* p, size_t n, off_t at) {
    const auto* b = static_cast<const uint8_t*>(p);
    while (n) {
        ssize_t w = pwrite(fd, b, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        b += w;
        n -= size_t(w);
        at += w;
    }
    return true;
}

bool archiveReadAll(int fd, void* p, size_t n, off_t at) {
    auto* b = static_cast<uint8_t*>(p);
    while (n) {
        ssize_t r = pread(fd, b, n, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        b += r;
        n -= size_t(r);
        at += r;
    }
    return true;
}

void archiveCrashPoint(const char* name) {
    const char* wanted = std::getenv("ZINTH_CRASH_POINT");
    if (wanted && std::strcmp(wanted, name) == 0) std::raise(SIGKILL);
}

bool archiveReplaceFile(int newFd, const std::string& newPath, const std::string& path,
                        const char* crashPrefix) {
    auto point = [&](const char* step) {
        if (crashPrefix) archiveCrashPoint((std::string(crashPrefix) + "-" + step).c_str());
    };
    point("fsync");
    if (fsync(newFd) != 0) return false;
    point("rename");
    if (rename(newPath.c_str(), path.c_str()) != 0) return false;
    point("dirsync");
    std::string dir = path;
    const int d = ::open(dirname(dir.data()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
    return true;
}
