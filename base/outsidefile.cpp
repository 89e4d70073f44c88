// Opening files from outside the one safe way (see outsidefile.h).
#include "base/outsidefile.h"

#include "base/error.h"
#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const char* OutsideKindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// Only exact multiples are shortened, so the limit shown is never rounded: 2097152 gives "2 MB",
// 1536 gives "1536 bytes", and 0 gives "0 bytes".
std::string OutsideSizeText(size_t bytes) {
    char text[32];
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0)
        std::snprintf(text, sizeof text, "%zu MB", bytes >> 20);
    else if (bytes >= 1024 && bytes % 1024 == 0)
        std::snprintf(text, sizeof text, "%zu kB", bytes >> 10);
    else
        std::snprintf(text, sizeof text, "%zu bytes", bytes);
    return text;
}

// Returns -1 so that an opener can return the call itself. A code of 0 marks a refusal by rule
// rather than by the system: status keeps the 0 while errno becomes EINVAL. errno is set last,
// after the string work that might disturb it.
int OutsideFail(OutsideFileStatus* status, int fault, int code, std::string words) {
    if (status) {
        status->fault = fault;
        status->code = code;
        status->words = std::move(words);
    }
    errno = code ? code : EINVAL;
    return -1;
}

std::string OutsideNotAFile(mode_t mode) {
    return std::string("it is ") + OutsideKindName(mode) + ", not a file";
}

// True when the file open on fd lies inside folder, both with their links followed.
bool OutsideInsideFolder(int fd, const char* folder) {
    char real[PATH_MAX];
    if (!realpath(folder, real)) return false;
    // The kernel is asked where the open descriptor leads, instead of resolving the path again, so
    // the answer holds for the file really opened even if its name has since been pointed
    // elsewhere.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char opened[PATH_MAX];
    const ssize_t n = readlink(link, opened, sizeof opened - 1);
    if (n <= 0) return false;
    // readlink writes no terminator; the byte held back from its size leaves room for this one.
    opened[n] = '\0';
    const size_t length = std::strlen(real);
    if (length == 1) return true; // the root holds everything
    // The slash test keeps a sibling with the same beginning out: for folder /a/clips, /a/clips/x
    // passes and /a/clips2/x does not.
    return std::strncmp(opened, real, length) == 0 && opened[length] == '/';
}

// The stream's state: the descriptor and how far it may read.
struct OutsideBounded {
    int fd;
    size_t bound;
    // An absolute file offset moved by reads and seeks alike, so going back allows the same bytes
    // to be read again but never any past bound.
    size_t at = 0;
};

ssize_t OutsideBoundedRead(void* cookie, char* buffer, size_t size) {
    auto* b = static_cast<OutsideBounded*>(cookie);
    if (b->at >= b->bound) return 0; // the bound: the file ends here, however it grows
    // With bound 100 and at 90, a request for 4096 bytes is cut to 10.
    size = std::min(size, b->bound - b->at);
    for (;;) {
        const ssize_t n = ::read(b->fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) b->at += size_t(n);
        return n;
    }
}

// Seeking past the bound succeeds, as on a plain file; the next read there reports the end.
int OutsideBoundedSeek(void* cookie, off64_t* offset, int whence) {
    auto* b = static_cast<OutsideBounded*>(cookie);
    const off64_t to = ::lseek64(b->fd, *offset, whence);
    if (to < 0) return -1;
    *offset = to;
    b->at = size_t(to);
    return 0;
}

// Closing the stream ends here: it owns both the descriptor and the cookie.
int OutsideBoundedClose(void* cookie) {
    auto* b = static_cast<OutsideBounded*>(cookie);
    const int r = ::close(b->fd);
    delete b;
    return r;
}

} // namespace

// On success the caller owns the descriptor. The size is checked only at this moment, so a caller
// that reads a file which may still grow must keep to the bound itself, as the stream and
// OutsideFileRead do.
int OutsideFileOpen(const char* path, size_t bound, OutsideFileStatus* status, const char* folder) {
    if (status) *status = OutsideFileStatus{};
    if (!path || !path[0])
        return OutsideFail(status, OUTSIDE_CANNOT_OPEN, ENOENT, std::strerror(ENOENT));
    // Only a regular file is opened: a device never (opening one may act on it), nor a name
    // swapped for a FIFO or a device between the look and the open.
    unsigned kind = 0;
    const int fd = platform::OpenRegularFile(path, &kind);
    if (fd < 0) {
        // A non-zero kind is the mode of something that is not a regular file; with zero the
        // reason is in errno.
        if (kind) return OutsideFail(status, OUTSIDE_NOT_REGULAR, 0, OutsideNotAFile(kind));
        return OutsideFail(status, OUTSIDE_CANNOT_OPEN, errno, std::strerror(errno));
    }
    int fault = OUTSIDE_OK;
    std::string words;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno.
        const int code = errno;
        ::close(fd);
        return OutsideFail(status, OUTSIDE_CANNOT_OPEN, code, std::strerror(code));
    }
    // A file of exactly bound bytes is accepted.
    if (st.st_size < 0 || uintmax_t(st.st_size) > bound) {
        fault = OUTSIDE_TOO_LARGE;
        words = "it is larger than " + OutsideSizeText(bound);
    } else if (folder && folder[0] && !OutsideInsideFolder(fd, folder)) {
        fault = OUTSIDE_OUT_OF_FOLDER;
        words = std::string("it leads out of the folder ") + folder;
    }
    if (fault != OUTSIDE_OK) {
        ::close(fd);
        return OutsideFail(status, fault, 0, std::move(words));
    }
    return fd;
}

FILE* OutsideFileStream(const char* path, size_t bound, OutsideFileStatus* status,
                        const char* folder) {
    const int fd = OutsideFileOpen(path, bound, status, folder);
    if (fd < 0) return nullptr;
    auto* cookie = new (std::nothrow) OutsideBounded{fd, bound};
    FILE* f =
        cookie ? fopencookie(cookie, "r",
                             {OutsideBoundedRead, nullptr, OutsideBoundedSeek, OutsideBoundedClose})
               : nullptr;
    if (!f) {
        const int code = errno ? errno : ENOMEM;
        // A failed fopencookie has not taken the cookie over, so cookie and descriptor are both
        // released here.
        delete cookie;
        ::close(fd);
        OutsideFail(status, OUTSIDE_CANNOT_OPEN, code, std::strerror(code));
        return nullptr;
    }
    return f;
}

// contents is replaced only on success. A file that grows after the open is cut at bound without a
// fault, and one that shrinks gives what was left.
bool OutsideFileRead(const char* path, size_t bound, std::string* contents,
                     OutsideFileStatus* status, const char* folder) {
    const int fd = OutsideFileOpen(path, bound, status, folder);
    if (fd < 0) return false;
    std::string text;
    char buffer[65536];
    while (text.size() < bound) {
        // With a bound of 100000 the requests are at most 65536 bytes, then 34464.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, bound - text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            OutsideFail(status, OUTSIDE_CANNOT_OPEN, code, std::strerror(code));
            return false;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    if (contents) *contents = std::move(text);
    return true;
}

// Only refusals by rule are raised; a file that cannot be opened returns quietly, leaving the
// caller to handle it.
void OutsideFileRaise(const char* path, const OutsideFileStatus& status) {
    switch (status.fault) {
    case OUTSIDE_NOT_REGULAR:
    case OUTSIDE_TOO_LARGE:
    case OUTSIDE_OUT_OF_FOLDER:
        Error(365, path ? path : "", status.words.c_str());
    default:
        return;
    }
}

FILE* OutsideFileStreamChecked(const char* path, size_t bound, const char* folder) {
    OutsideFileStatus status;
    FILE* f = OutsideFileStream(path, bound, &status, folder);
    if (!f) {
        OutsideFileRaise(path, status);
        // Put back from status, since the calls in between may have changed errno.
        errno = status.code;
    }
    return f;
}

int OutsideFileOpenChecked(const char* path, size_t bound, const char* folder) {
    OutsideFileStatus status;
    const int fd = OutsideFileOpen(path, bound, &status, folder);
    if (fd < 0) {
        OutsideFileRaise(path, status);
        errno = status.code;
    }
    return fd;
}

// Null also covers a null path and a failed stat, so it does not prove that a file is there. Links
// are followed: a link to a folder reads as a folder. The words belong to the calling thread and
// last until its next call that finds something other than a regular file.
const char* OutsideFileKindWords(const char* path) {
    static thread_local std::string words;
    struct stat st;
    if (!path || ::stat(path, &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
    words = OutsideNotAFile(st.st_mode);
    return words.c_str();
}

// Gives a line such as "a.dat : it is larger than 2 MB".
std::string OutsideFileText(const char* path, const OutsideFileStatus& status) {
    return std::string(path ? path : "") + " : " + status.words;
}
