// Whole transfers at an offset and the replacement of a file through a rename.
#include "archive/fileio.h"

#include <cerrno>
#include <cstdint>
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

bool archiveReplaceFile(int newFd, const std::string& newPath, const std::string& path) {
    if (fsync(newFd) != 0 || rename(newPath.c_str(), path.c_str()) != 0) return false;
    std::string dir = path;
    const int d = ::open(dirname(dir.data()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
    return true;
}
