// Files the program rewrites in its own directories (the saved state, the message log, the
// partition's marker and maps, backups) are replaced whole, never emptied in place: the new
// contents go to a temporary beside the file ("<file>.tmp", made afresh, never through a link),
// are synced, and are renamed over the file; then the directory is synced. A failure at any
// step (a full disk, a file-size limit) leaves the old file exactly as it was. A symbolic link
// where the file is expected is refused (ELOOP), never followed: its target stays untouched.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

struct SaveFile {
    int fd = -1;
    std::string path; // the file being replaced
    std::string temp; // its temporary
};

// The temporary name of path ("<path>.tmp"): what a backup leaves out.
std::string SaveFileTemporary(const std::string& path);

// Starts the replacement of path: creates its temporary with mode (less the umask). 0, or an
// errno: ELOOP when path is a symbolic link, EISDIR when it is a directory.
int SaveFileBegin(SaveFile* file, const char* path, mode_t mode);
// Appends n bytes to the temporary. 0 or an errno (ENOSPC, EFBIG, EIO for a write that wrote
// nothing).
int SaveFileWrite(SaveFile* file, const void* data, size_t n);
// Syncs the temporary, renames it over the file and syncs the directory. 0 or an errno; on
// failure the temporary is gone and the file as it was.
int SaveFileCommit(SaveFile* file);
// Gives the replacement up: the temporary goes, the file stays as it was.
void SaveFileAbandon(SaveFile* file);

// The whole replacement in one call: 0 or an errno as above.
int SaveFileWhole(const char* path, const void* data, size_t n, mode_t mode);

// Opens a file of the program's own directories for appending, creating it with mode when
// missing, never through a symbolic link (ELOOP). A file descriptor, or -1 with errno set.
int SaveFileOpenAppend(const char* path, mode_t mode);

// Syncs the directory that holds path, so that a rename or a new name in it outlives a crash.
void SaveFileSyncDirectory(const std::string& path);
