// Whole transfers at an offset (pread/pwrite until done, EINTR retried) and the syncing of a
// file's directory after a rename: what the file-backed archiving devices share; the buffers
// frames cross on their way; and the crash points of the save tests.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// A console line of the archiving devices, on standard output at once.
void archiveConsole(const char* text);

bool archiveWriteAll(int fd, const void* bytes, size_t n, off_t at);
bool archiveReadAll(int fd, void* bytes, size_t n, off_t at);
// Syncs newPath and renames it over path, then syncs the directory; false (errno kept) when the
// sync or the rename failed. With a crash-point prefix, the points "<prefix>-fsync",
// "<prefix>-rename" and "<prefix>-dirsync" come before those steps.
bool archiveReplaceFile(int newFd, const std::string& newPath, const std::string& path,
                        const char* crashPrefix = nullptr);
// Named points in the saves where a test can have the program killed (SIGKILL) to show that
// what is on disk stays whole: the point named by the environment variable ZINTH_CRASH_POINT.
// Without the variable nothing happens.
void archiveCrashPoint(const char* name);

// A transfer buffer of at least bytes, zeroed, aligned for direct transfers and asked for in huge
// pages: under a hypervisor, copying a frame batch out of small pages (into the page cache, or
// the kernel pinning them for a direct transfer) walks thousands of nested page-table entries
// and costs several times the copy itself. Null when the memory is refused; give it back with
// archiveBufferFree and the same size.
void* archiveBufferAlloc(size_t bytes);
void archiveBufferFree(void* buffer, size_t bytes);
