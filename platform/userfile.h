// The small files that cooperating programs of one user map together (the frame clock, video
// cables): opened where they are, or made whole under a temporary name and linked to theirs, so
// that no process ever maps a half-made one.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace platform {

// Opens path read-write. When it is missing it is made (mode 0600) of size bytes, head's
// headBytes first and zeros after. Refused (-1, *why says what was wrong, the path first) when
// it is a symbolic link, not a regular file or not the user's. Otherwise the descriptor, and
// the file's size in *fileSize.
int OpenUserFile(const std::string& path, const void* head, size_t headBytes, size_t size,
                 off_t* fileSize, std::string* why);

} // namespace platform
