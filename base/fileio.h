// Whole reads and writes on file descriptors, retried across interruptions and short transfers.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// True when all n bytes were read; false at an error or at the end of the file before them.
inline bool FileReadAll(int fd, void* buffer, size_t n) {
    auto* p = static_cast<char*>(buffer);
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// True when all n bytes were written; errno tells why not (EIO when the system wrote nothing).
inline bool FileWriteAll(int fd, const void* buffer, size_t n) {
    const auto* p = static_cast<const char*>(buffer);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}
