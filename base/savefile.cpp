// Whole replacement of the program's own files through a synced temporary and a rename.
#include "base/savefile.h"

#include "base/fileio.h"
#include "base/library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Refuses what must not be written through or over: a link, a directory, a device or pipe.
int CheckTarget(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    return 0;
}

} // namespace

std::string SaveFileTemporary(const std::string& path) {
    return path + ".tmp";
}

void SaveFileSyncDirectory(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
}

int SaveFileBegin(SaveFile* file, const char* path, mode_t mode) {
    file->fd = -1;
    file->path = path ? path : "";
    file->temp.clear();
    if (file->path.empty()) return ENOENT;
    if (LibraryPathInRoot(path)) return EACCES; // never a file in the filesystem's root
    if (int err = CheckTarget(path)) return err;
    file->temp = SaveFileTemporary(file->path);
    // A temporary left by a save that died goes first; a link planted there goes with it
    // (unlink removes the link, not its target).
    unlink(file->temp.c_str());
    file->fd = open(file->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (file->fd < 0) {
        const int err = errno;
        file->temp.clear();
        return err;
    }
    return 0;
}

int SaveFileWrite(SaveFile* file, const void* data, size_t n) {
    if (file->fd < 0) return EBADF;
    return FileWriteAll(file->fd, data, n) ? 0 : errno;
}

void SaveFileAbandon(SaveFile* file) {
    if (file->fd >= 0) close(file->fd);
    file->fd = -1;
    if (!file->temp.empty()) unlink(file->temp.c_str());
    file->temp.clear();
}

int SaveFileCommit(SaveFile* file) {
    if (file->fd < 0) return EBADF;
    int err = fsync(file->fd) == 0 ? 0 : errno;
    if (close(file->fd) != 0 && !err) err = errno;
    file->fd = -1;
    // A link planted while the temporary was written is refused too; rename itself would only
    // replace the link, but the operator is told.
    if (!err) err = CheckTarget(file->path.c_str());
    if (!err && rename(file->temp.c_str(), file->path.c_str()) != 0) err = errno;
    if (err) {
        SaveFileAbandon(file);
        return err;
    }
    file->temp.clear();
    SaveFileSyncDirectory(file->path);
    return 0;
}

int SaveFileWhole(const char* path, const void* data, size_t n, mode_t mode) {
    SaveFile file;
    if (int err = SaveFileBegin(&file, path, mode)) return err;
    if (int err = SaveFileWrite(&file, data, n)) {
        SaveFileAbandon(&file);
        return err;
    }
    return SaveFileCommit(&file);
}

int SaveFileOpenAppend(const char* path, mode_t mode) {
    // Not blocking on a pipe planted in the file's place: it is refused below.
    const int fd =
        open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}
