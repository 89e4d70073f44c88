// Device files: the special file of an outside device (a raw disk window, a bus card) opened,
// positioned, read and written like a file. A configured path that is a Unix socket is a
// simulated device served by its peer (the wire of devfilelink.h); any other path is the real
// special file. Both ends have the same calls, and a cancel that another thread may call while
// a read or write is blocked: the blocked call returns -1 with ECANCELED, and so does every
// later call but the close.
#pragma once

#include <sys/types.h>

namespace platform {

struct DevFile;

// Opens path for reading and writing; null with errno when it cannot be opened.
DevFile* DevFileOpen(const char* path);
// SEEK_SET or SEEK_CUR; the new position, or -1 with errno.
off_t DevFileSeek(DevFile* f, off_t offset, int whence);
// The bytes moved (a peer or device may move fewer), or -1 with errno.
ssize_t DevFileRead(DevFile* f, void* buffer, size_t n);
ssize_t DevFileWrite(DevFile* f, const void* buffer, size_t n);
// A read that tells its caller what has come while it waits for the rest: arrived(context,
// bytes) with the bytes in the buffer so far, short of n, each time the call has taken all that
// was there for the moment (a peer's socket empty) or a block of a real file. The same result
// as DevFileRead.
using DevFileArrived = void (*)(void* context, size_t bytes);
ssize_t DevFileReadWatched(DevFile* f, void* buffer, size_t n, DevFileArrived arrived,
                           void* context);
// Closes and frees the file; 0, or -1 with errno (the file is freed either way).
int DevFileClose(DevFile* f);
// Makes the call blocked on f in another thread return, and every later one fail.
void DevFileCancel(DevFile* f);
// Device files open now (tests check that none is left).
int DevFileOpenCount();

} // namespace platform
