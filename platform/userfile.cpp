// Opening or making a user's shared file; see userfile.h.
#include "platform/userfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Opens the file and, when it is missing, builds it under a temporary name before link gives it
// its real one. Link does not replace an existing name, so of several programs creating it at once
// one wins and the rest open its file. Whichever way it came about, the checks on the open
// descriptor decide whether it is returned.
int OpenUserFile(const std::string& path, const void* head, size_t headBytes, size_t size,
                 off_t* fileSize, std::string* why) {
    auto fail = [&](const std::string& what) {
        if (why) *why = path + ": " + what;
        return -1;
    };
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        const size_t slash = path.rfind('/');
        // In the target's own directory, because link cannot cross file systems.
        std::string tmp = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
                          "/.shared.XXXXXX";
        const int t = mkostemp(tmp.data(), O_CLOEXEC);
        if (t < 0) return fail(std::strerror(errno));
        const bool ok = fchmod(t, 0600) == 0 && ftruncate(t, off_t(size)) == 0 &&
                        pwrite(t, head, headBytes, 0) == ssize_t(headBytes);
        // Another program that made it first wins: its file is the one opened below.
        const bool linked = ok && (link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST);
        // Kept before unlink and close, which may change errno.
        const int err = errno;
        unlink(tmp.c_str());
        close(t);
        if (!linked) return fail(std::strerror(err));
        fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link.
    if (fd < 0) return fail(errno == ELOOP ? "a symbolic link" : std::strerror(errno));
    struct stat st;
    std::string wrong;
    if (fstat(fd, &st) != 0)
        wrong = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        wrong = "not a regular file";
    else if (st.st_uid != geteuid())
        wrong = "not the user's";
    if (!wrong.empty()) {
        close(fd);
        return fail(wrong);
    }
    if (fileSize) *fileSize = st.st_size;
    return fd;
}

} // namespace platform
