// Output files written afresh.
#pragma once

#include <fcntl.h>

namespace platform {

// Opens path (read-write, or with the access given: O_WRONLY) to be written from nothing: made
// (mode 0666 less the umask) when it is missing, emptied when it is a regular file that holds
// anything, left as it is otherwise (a device or pipe). An empty file is not truncated again: on
// ext4 a file truncated to nothing is written back to the disk when it is closed (for programs that
// rewrite a file in place without syncing it), which cost 4 to 140 ms at the close of a 38 MB
// picture written into a fresh temporary file. The descriptor, or -1 with errno set.
int OpenFresh(const char* path, int access = O_RDWR);

} // namespace platform
