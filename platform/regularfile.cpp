// Regular files opened for reading; see regularfile.h.
#include "platform/regularfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Gives the errno for the refusal and hands the mode to a caller that asked for it.
int NotRegular(mode_t mode, unsigned* kind) {
    if (kind) *kind = mode;
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

} // namespace

int OpenRegularFile(const char* path, unsigned* kind) {
    // Cleared first, so a failing stat or open leaves 0.
    if (kind) *kind = 0;
    if (!path || !path[0]) {
        errno = ENOENT;
        return -1;
    }
    struct stat st;
    if (::stat(path, &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = NotRegular(st.st_mode, kind);
        return -1;
    }
    // Without waiting: a FIFO put in the file's place since the look would block the open.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int e = 0;
    // Judges the file actually opened, whatever the name pointed to at the earlier stat.
    if (::fstat(fd, &st) != 0)
        e = errno;
    else if (!S_ISREG(st.st_mode))
        e = NotRegular(st.st_mode, kind);
    if (e) {
        ::close(fd);
        // Set after the close, which may change errno.
        errno = e;
        return -1;
    }
    // O_NONBLOCK was for the open alone; callers get blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE* OpenRegularStream(const char* path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    // A failed fdopen leaves the descriptor open, so it is closed here; otherwise the stream owns
    // it.
    if (!f) {
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

} // namespace platform
