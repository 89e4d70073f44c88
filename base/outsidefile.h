// Files from outside the program (setups, batch files, lists, models, sounds) opened the one safe
// way: the name must be a regular file (a link to a device, a FIFO, a directory or a socket is
// refused without waiting on it), no larger than the reader's bound, and, where the reader keeps
// to a folder, inside that folder once its links are followed. What is read stops at the bound,
// so a file that grows while it is read never runs a reader away.
//
// Refusals are numbered errors naming the file (OutsideFileRaise); a file that is simply
// missing or unreadable is left to the reader, as before (the fault says which).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The bounds the readers name: a setup is kilobytes, a list or a batch megabytes, a model or a
// sound much more.
constexpr size_t OUTSIDE_SETUP_BOUND = size_t(16) << 20;
constexpr size_t OUTSIDE_LIST_BOUND = size_t(64) << 20;
constexpr size_t OUTSIDE_MODEL_BOUND = size_t(512) << 20;

enum OutsideFileFault {
    OUTSIDE_OK = 0,
    OUTSIDE_CANNOT_OPEN, // missing or not readable: code holds the system's error
    OUTSIDE_NOT_REGULAR, // a directory, a FIFO, a device or a socket
    OUTSIDE_TOO_LARGE,   // larger than the reader's bound
    OUTSIDE_OUT_OF_FOLDER,
};

struct OutsideFileStatus {
    int fault = OUTSIDE_OK;
    int code = 0;      // errno for OUTSIDE_CANNOT_OPEN
    std::string words; // what is wrong, for a message: "is a FIFO, not a file", ...
};

// Opens path for reading as above: a descriptor (close it), or -1 with the status filled.
// folder, when given, is the folder the file must stay in once links are followed.
int OutsideFileOpen(const char* path, size_t bound, OutsideFileStatus* status,
                    const char* folder = nullptr);

// The same as a stream that ends at the bound (fclose it). Seeking works within the bound.
FILE* OutsideFileStream(const char* path, size_t bound, OutsideFileStatus* status,
                        const char* folder = nullptr);

// The whole file, at most bound bytes; false with the status filled.
bool OutsideFileRead(const char* path, size_t bound, std::string* contents,
                     OutsideFileStatus* status, const char* folder = nullptr);

// Raises the numbered error of a refusal (not regular, too large, out of its folder) naming
// path; returns for OUTSIDE_OK and OUTSIDE_CANNOT_OPEN, which the readers report their own way.
void OutsideFileRaise(const char* path, const OutsideFileStatus& status);

// The stream or descriptor opened as above, a refusal raised; null or -1 only when the file
// cannot be opened (missing, no permission).
FILE* OutsideFileStreamChecked(const char* path, size_t bound, const char* folder = nullptr);
int OutsideFileOpenChecked(const char* path, size_t bound, const char* folder = nullptr);

// What the file browser says of a name before handing it on: null when path is a regular file
// or does not exist, else the words a reader's refusal uses ("is a FIFO, not a file").
const char* OutsideFileKindWords(const char* path);

// A refusal's text for readers that return their own: "<path> <words>".
std::string OutsideFileText(const char* path, const OutsideFileStatus& status);
