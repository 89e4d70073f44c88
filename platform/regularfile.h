// Files read as they are named (pictures, image sequences, fonts, text documents): opened only
// when what is opened is a regular file. The name is looked at first, so that a device is never
// opened (opening one may act on it); then the open itself is judged from its descriptor, so a
// name swapped for a FIFO, a device or a folder between the look and the open is refused as
// well, and never waited on. Links are followed: sequences of pictures are often links.
#pragma once

#include <cstdio>

namespace platform {

// A descriptor for reading (close-on-exec, blocking reads), or -1 with errno: the open's own
// error, EISDIR for a folder, EINVAL for any other file that is not a regular one (*kind, when
// given, is then that file's mode; 0 when the open itself failed).
int OpenRegularFile(const char* path, unsigned* kind = nullptr);

// The same as a stream read in binary ("rb"; fclose it), or null with errno as above.
FILE* OpenRegularStream(const char* path);

} // namespace platform
