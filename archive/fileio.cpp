// Whole transfers at an offset, the replacement of a file through a rename, crash points.
#include "archive/fileio.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libgen.h>
#include <sys/mman.h>
#include <unistd.h>

// Moves bytes between memory and a descriptor at explicit offsets, maps large aligned buffers, and
// puts a finished file in place of another. The two transfer loops share one shape: pointer,
// remaining count and offset advance together, so a short transfer resumes where it stopped.
// Allocation and release round the size with the same function, which is why the caller hands back
// the size it asked for. Replacement runs in a fixed order, with a crash point ahead of each step.
bool archiveWriteAll(int fd, const void* p, size_t n, off_t at) {
    const auto* b = static_cast<const uint8_t*>(p);
    while (n) {
        ssize_t w = pwrite(fd, b, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        b += w;
        n -= size_t(w);
        at += w;
    }
    return true;
}

bool archiveReadAll(int fd, void* p, size_t n, off_t at) {
    auto* b = static_cast<uint8_t*>(p);
    while (n) {
        ssize_t r = pread(fd, b, n, at);
        if (r < 0 && errno == EINTR) continue;
        // Zero means end of file: a range reaching past it fails, although the bytes before the
        // end have already been copied.
        if (r <= 0) return false;
        b += r;
        n -= size_t(r);
        at += r;
    }
    return true;
}

namespace {
constexpr size_t kHuge = size_t(2) << 20;

// Zero counts as one byte, so the result is at least 2 MiB; 2 MiB plus one byte gives 4 MiB.
size_t HugeRounded(size_t bytes) {
    return (std::max<size_t>(bytes, 1) + kHuge - 1) / kHuge * kHuge;
}
} // namespace

void* archiveBufferAlloc(size_t bytes) {
    // Mapped one huge page larger and cut to a huge-page boundary at both ends: only whole,
    // aligned huge pages can be backed by them.
    const size_t size = HugeRounded(bytes);
    void* m =
        mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    // For a 2 MiB request mapped at 3 MiB, the mapping ends at 7 MiB: at becomes 4 MiB, head is 1
    // MiB, and the last 1 MiB from 6 MiB on is cut too.
    const uintptr_t at = (reinterpret_cast<uintptr_t>(m) + kHuge - 1) / kHuge * kHuge;
    const size_t head = at - reinterpret_cast<uintptr_t>(m);
    if (head) munmap(m, head);
    if (kHuge - head) munmap(reinterpret_cast<void*>(at + size), kHuge - head);
    madvise(reinterpret_cast<void*>(at), size, MADV_HUGEPAGE); // a hint: refused, pages are small
    return reinterpret_cast<void*>(at);
}

void archiveBufferFree(void* buffer, size_t bytes) {
    if (buffer) munmap(buffer, HugeRounded(bytes));
}

void archiveCrashPoint(const char* name) {
    const char* wanted = std::getenv("ZINTH_CRASH_POINT");
    if (wanted && std::strcmp(wanted, name) == 0) std::raise(SIGKILL);
}

bool archiveReplaceFile(int newFd, const std::string& newPath, const std::string& path,
                        const char* crashPrefix) {
    auto point = [&](const char* step) {
        if (crashPrefix) archiveCrashPoint((std::string(crashPrefix) + "-" + step).c_str());
    };
    point("fsync");
    // The contents must reach the disk before the name points at them, or a crash could leave path
    // naming an incomplete file.
    if (fsync(newFd) != 0) return false;
    point("rename");
    if (rename(newPath.c_str(), path.c_str()) != 0) return false;
    point("dirsync");
    // dirname may modify its argument, so it gets a copy.
    std::string dir = path;
    const int d = ::open(dirname(dir.data()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already taken effect here, so the directory step does not change the result.
    if (d >= 0) {
        fsync(d);
        close(d);
    }
    return true;
}

void archiveConsole(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}
