/*
 * Opens or creates a file, then empties it through the descriptor if it is regular.
 */
#include "platform/freshfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int OpenFresh(const char* path, int access) {
    const int fd = ::open(path, access | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    // Without write access in access, a non-empty regular file fails here.
    if (::fstat(fd, &st) != 0 ||
        (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0)) {
        // close may overwrite errno.
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

} // namespace platform
