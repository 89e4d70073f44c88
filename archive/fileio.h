// Whole transfers at an offset (pread/pwrite until done, EINTR retried) and the syncing of a
// file's directory after a rename: what the file-backed archiving devices share.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

bool archiveWriteAll(int fd, const void* bytes, size_t n, off_t at);
bool archiveReadAll(int fd, void* bytes, size_t n, off_t at);
// Syncs newPath and renames it over path, then syncs the directory; false when any step failed.
bool archiveReplaceFile(int newFd, const std::string& newPath, const std::string& path);
