// AppleSingle image files: extraction of the data fork.
#include "files/apple.h"

#include "base/error.h"
#include "base/fileio.h"
#include "base/outsidefile.h"
#include "platform/byteorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

char AppleFileName[4096] = "";
int AppleConverted = 0;

namespace {

uint32_t ReadBE32(FILE* f, bool* complete = nullptr) {
    uint8_t b[4] = {};
    size_t n = std::fread(b, 1, 4, f);
    if (complete && n != 4) *complete = false;
    return n == 4 ? platform::GetBE32(b) : 0;
}

uint16_t ReadBE16(FILE* f) {
    uint8_t b[2] = {};
    return std::fread(b, 1, 2, f) == 2 ? platform::GetBE16(b) : 0;
}

void RemoveTemporary() {
    if (AppleFileName[0]) unlink(AppleFileName);
    AppleFileName[0] = '\0';
}

// A private file, created fresh for each conversion: nobody else can name it in advance.
int CreateTemporary() {
    RemoveTemporary();
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && dir[0] ? dir : "/tmp") + "/zinth-apple-XXXXXX";
    if (pattern.size() >= sizeof AppleFileName) pattern = "/tmp/zinth-apple-XXXXXX";
    std::memcpy(AppleFileName, pattern.c_str(), pattern.size() + 1);
    int fd = mkstemp(AppleFileName);
    if (fd < 0) {
        int code = errno;
        std::string name = AppleFileName;
        AppleFileName[0] = '\0';
        ErrorUnixCode(0, code, "%s", name.c_str());
    }
    return fd;
}

} // namespace

uint32_t read_as_long(FILE* f) {
    uint32_t v = ReadBE32(f);
    return v << 16 | v >> 16;
}

void read_as_header(FILE* f, AppleHeader* h) {
    std::memset(h, 0, sizeof *h);
    h->magic = ReadBE32(f);
    h->version = read_as_long(f);
    size_t n = std::fread(h->filler, 1, sizeof h->filler, f);
    if (n < sizeof h->filler) std::memset(h->filler + n, 0, sizeof h->filler - n);
    h->entries = ReadBE16(f);
}

bool read_as_entry(FILE* f, AppleEntry* e) {
    bool complete = true;
    e->id = ReadBE32(f, &complete);
    e->offset = ReadBE32(f, &complete);
    e->length = ReadBE32(f, &complete);
    return complete;
}

bool read_data_fork(FILE* f, const AppleEntry& e, int out) {
    if (std::fseek(f, long(e.offset), SEEK_SET) != 0) return false;
    // Copied in pieces: a data fork may be larger than any frame buffer.
    std::vector<char> buffer(65536);
    for (uint32_t left = e.length; left > 0;) {
        size_t want = std::min<size_t>(left, buffer.size());
        size_t got = std::fread(buffer.data(), 1, want, f);
        if (got != want) return false;
        if (!FileWriteAll(out, buffer.data(), got)) ErrorUnix("%s", AppleFileName);
        left -= uint32_t(want);
    }
    return true;
}

const char* Apple(const char* path) {
    // An image name may be anything an operator or another system put there: a FIFO or a device
    // is refused at once (error 365), never waited on.
    const int fd = OutsideFileOpenChecked(path, APPLE_FILE_BOUND);
    if (fd < 0) ErrorUnix("%s", path);
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        const int code = errno;
        close(fd);
        ErrorUnixCode(0, code, "%s", path);
    }
    AppleHeader header;
    read_as_header(f, &header);
    if (header.magic != APPLE_SINGLE_MAGIC) {
        std::fclose(f);
        return path;
    }
    AppleConverted = 0;
    // Only complete entries count: a table cut off by the end of the file loses its tail.
    std::vector<AppleEntry> entries;
    for (unsigned i = 0; i < header.entries; ++i) {
        AppleEntry e;
        if (!read_as_entry(f, &e)) break;
        entries.push_back(e);
    }

    struct stat st;
    uint64_t fileSize = fstat(fileno(f), &st) == 0 ? uint64_t(st.st_size) : 0;
    int out = -1;
    try {
        for (const AppleEntry& e : entries) {
            if (e.id != APPLE_DATA_FORK) continue;
            // The entry table comes from the file: its data must lie inside the file.
            if (uint64_t(e.offset) + e.length > fileSize) Error(531, path);
            if (out < 0)
                out = CreateTemporary();
            else if (ftruncate(out, 0) != 0 || lseek(out, 0, SEEK_SET) != 0)
                ErrorUnix("%s", AppleFileName); // a later data fork replaces the earlier one
            if (!read_data_fork(f, e, out)) Error(531, path);
            AppleConverted = 1;
        }
    } catch (const ErrorJump&) {
        if (out >= 0) close(out);
        RemoveTemporary();
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    if (out >= 0 && close(out) != 0) {
        int code = errno;
        std::string name = AppleFileName;
        RemoveTemporary();
        ErrorUnixCode(0, code, "%s", name.c_str());
    }
    if (!AppleConverted) Error(530, path);
    return AppleFileName;
}

void AppleInit() {
    RemoveTemporary();
}
void AppleUnInit() {
    RemoveTemporary();
}
