// Clip files, the video segments of the partition's libraries, and the rebuild of a
// partition's frame reference map from its clip directory.
#include "archive/clipfiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "archive/archive.h"
#include "archive/archiveformat.h"
#include "archive/archivehooks.h"
#include "archive/archiveseg.h"
#include "archive/cliplibdevice.h"
#include "archive/devicedata.h"
#include "archive/slate.h"
#include "framestore/framerefmap.h"
#include "framestore/volumeheader.h"

namespace {

// The system error behind the last clip-file failure (0 after a short read or write).
int gSavedErrno = 0;

uint32_t GetBE32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void PutBE32(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Entries of a directory whose last 8 characters are one of the suffixes, in directory order.
bool ScanDirectory(const char* dir, std::initializer_list<const char*> suffixes,
                   std::vector<std::string>* out) {
    DIR* d = opendir(dir);
    if (!d) return false;
    while (dirent* e = readdir(d)) {
        const size_t len = std::strlen(e->d_name);
        if (len < 8) continue;
        for (const char* s : suffixes)
            if (std::strcmp(e->d_name + len - 8, s) == 0) {
                out->push_back(e->d_name);
                break;
            }
    }
    closedir(d);
    return true;
}

bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Reads or writes exactly n bytes; false on a short transfer (errno 0) or an error (errno
// kept).
template <typename Buffer, typename Op>
bool TransferAll(int fd, Buffer* buffer, size_t n, Op op) {
    auto* p =
        reinterpret_cast<std::conditional_t<std::is_const_v<Buffer>, const char, char>*>(buffer);
    while (n) {
        const ssize_t r = op(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r == 0) errno = 0;
            return false;
        }
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool ReadAll(int fd, void* buffer, size_t n) {
    return TransferAll(fd, buffer, n, ::read);
}
bool WriteAll(int fd, const void* buffer, size_t n) {
    return TransferAll(fd, buffer, n, ::write);
}

// The header of a clip file and its frame table, big-endian.
void Encode(const VideoSegInfo& info, unsigned char* header, std::vector<unsigned char>* raw) {
    std::memset(header, 0, CLIP_FILE_HEADER_BYTES);
    PutBE32(header, CLIP_FILE_MAGIC);
    std::memcpy(header + 4, info.name, strnlen(info.name, CLIP_FILE_NAME_BYTES - 1));
    PutBE32(header + 1028, uint32_t(info.creationTime));
    PutBE32(header + 1032, uint32_t(info.nbFrames));
    raw->assign(size_t(info.nbFrames) * 4, 0);
    for (int32_t i = 0; i < info.nbFrames; ++i)
        PutBE32(raw->data() + 4 * size_t(i), uint32_t(info.frames[i]));
}

char* Dup(const char* s) {
    return s ? strdup(s) : nullptr;
}

void CopyText(char* out, const char* in) {
    std::snprintf(out, CLIP_FILE_NAME_BYTES, "%s", in ? in : "");
}

// The partition stays closed to protect the frames the unreadable file lists: say what the
// operator can do about it, the clip directory's backups first.
std::string BackupsAdvice(const char* clipDirectory) {
    return std::string("The partition is not opened, so that no frame of its clips is given "
                       "away. Restore the file from the clip directory's backup \"") +
           clipDirectory + ".bak1.tar\" (or the older \"" + clipDirectory +
           ".bak2.tar\"), or start without it: \"fsvol restore\" and \"fsvol set-aside\" do "
           "either, keeping the damaged file aside and every frame it may hold taken.";
}

// The file the last rebuild of a map stopped at, in the thread that ran it.
thread_local std::string tRefusedFile;

// Names the file on standard error and keeps the account for the refusal the opener reports.
void RefuseFile(const char* clipDirectory, const std::string& path, const std::string& why) {
    const std::string advice = BackupsAdvice(clipDirectory);
    const char* stop = !why.empty() && why.back() == '.' ? "" : ".";
    std::fprintf(stderr, "Error - %s%s\n%s\n", why.c_str(), stop, advice.c_str());
    libio::SetPartitionMapFailure(why.c_str(), advice.c_str());
    tRefusedFile = path;
}

struct OpenLibrary {
    ClipLibDevice* device = nullptr;
    Archive* archive = nullptr;
    ~OpenLibrary() {
        delete archive;
        delete device;
    }
    // 0, 2 (device) or 3 (archive).
    int open(const char* path) {
        device = ClipLibDevice::open(path, 0, nullptr, 0);
        if (!device) return CLIPLIB_OPEN_LIBRARY;
        archive = Archive::open(*device, 0, 0, 0, 0);
        return archive ? CLIPLIB_OK : CLIPLIB_READ_TOC;
    }
};

} // namespace

int readClipFile(const char* path, VideoSegInfo*& info) {
    info = nullptr;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        gSavedErrno = errno;
        return CLIPLIB_OPEN_CLIP_FILE;
    }
    auto fail = [&](int code, int err) {
        gSavedErrno = err;
        close(fd);
        return code;
    };
    unsigned char header[CLIP_FILE_HEADER_BYTES];
    if (!ReadAll(fd, header, sizeof header)) return fail(CLIPLIB_READ_HEADER, errno);
    if (GetBE32(header) != CLIP_FILE_MAGIC) return fail(CLIPLIB_BAD_MAGIC, 0);
    const int32_t count = int32_t(GetBE32(header + 1032));
    if (count < 0) return fail(CLIPLIB_READ_HEADER, EINVAL);
    // The count must match what the file holds before anything is allocated for it.
    struct stat st = {};
    if (fstat(fd, &st) != 0) return fail(CLIPLIB_READ_FRAMES, errno);
    if (st.st_size != off_t(CLIP_FILE_HEADER_BYTES) + off_t(count) * 4)
        return fail(CLIPLIB_READ_FRAMES,
                    st.st_size < off_t(CLIP_FILE_HEADER_BYTES) + off_t(count) * 4 ? 0 : EINVAL);
    std::vector<unsigned char> raw(size_t(count) * 4);
    if (count && !ReadAll(fd, raw.data(), raw.size())) return fail(CLIPLIB_READ_FRAMES, errno);
    if (close(fd) != 0) {
        gSavedErrno = errno;
        return CLIPLIB_CLOSE_CLIP_FILE;
    }
    auto* frames = static_cast<int32_t*>(std::malloc(size_t(count ? count : 1) * 4));
    auto* rec = static_cast<VideoSegInfo*>(std::calloc(1, sizeof(VideoSegInfo)));
    if (!frames || !rec) {
        std::free(frames);
        std::free(rec);
        return CLIPLIB_NO_MEMORY;
    }
    for (int32_t i = 0; i < count; ++i)
        frames[i] = int32_t(GetBE32(raw.data() + 4 * size_t(i)));
    const char* at = std::strchr(path, '@');
    const size_t libLen = at ? size_t(at - path) : std::strlen(path);
    std::snprintf(rec->libraryPath, sizeof rec->libraryPath, "%.*s", int(libLen), path);
    std::memcpy(rec->name, header + 4, CLIP_FILE_NAME_BYTES);
    rec->name[CLIP_FILE_NAME_BYTES - 1] = '\0';
    rec->creationTime = int32_t(GetBE32(header + 1028));
    rec->nbFrames = count;
    rec->frames = frames;
    info = rec;
    return CLIPLIB_OK;
}

bool clipFileName(const VideoSegInfo& info, char* out, size_t size) {
    const int n = std::snprintf(out, size, "%s@%s@%d.clipseg", info.libraryPath, info.name,
                                int(info.creationTime));
    return n > 0 && size_t(n) < size;
}

int writeClipFile(const VideoSegInfo& info) {
    char path[2 * CLIP_FILE_NAME_BYTES + 32];
    if (!clipFileName(info, path, sizeof path) || info.nbFrames < 0) {
        gSavedErrno = ENAMETOOLONG;
        return CLIPLIB_CREATE_CLIP_FILE;
    }
    // A new file of its own: never one already there, never through a link planted there.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        gSavedErrno = errno;
        return CLIPLIB_CREATE_CLIP_FILE;
    }
    auto fail = [&](int code) {
        gSavedErrno = errno;
        close(fd);
        unlink(path);
        return code;
    };
    unsigned char header[CLIP_FILE_HEADER_BYTES];
    std::vector<unsigned char> raw;
    Encode(info, header, &raw);
    if (!WriteAll(fd, header, sizeof header)) return fail(CLIPLIB_WRITE_HEADER);
    if (!raw.empty() && !WriteAll(fd, raw.data(), raw.size())) return fail(CLIPLIB_WRITE_FRAMES);
    if (close(fd) != 0) {
        gSavedErrno = errno;
        unlink(path);
        return CLIPLIB_CLOSE_CLIP_FILE;
    }
    return CLIPLIB_OK;
}

int publishClipFile(VideoSegInfo& info) {
    char path[2 * CLIP_FILE_NAME_BYTES + 32];
    if (!clipFileName(info, path, sizeof path) || info.nbFrames < 0) {
        gSavedErrno = ENAMETOOLONG;
        return CLIPLIB_CREATE_CLIP_FILE;
    }
    const std::string dir =
        std::string(info.libraryPath)
            .substr(0, std::max<size_t>(1, std::string(info.libraryPath).rfind('/')));
    // An unnamed file, which a writer killed on the way leaves nowhere; where the file system
    // has none, a temporary whose name does not end in ".clipseg" (so no scan takes it for a
    // clip file) and carries the writer's process id (so the next rebuild of the partition's
    // map removes it once the writer is gone).
    std::string temp;
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        temp = dir + "/.clipseg-" + std::to_string(getpid()) + ".tmp";
        unlink(temp.c_str()); // left by a dead process that had this id
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        gSavedErrno = errno;
        return CLIPLIB_CREATE_CLIP_FILE;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    auto fail = [&](int code) {
        gSavedErrno = errno;
        close(fd);
        if (!temp.empty()) unlink(temp.c_str());
        return code;
    };
    unsigned char header[CLIP_FILE_HEADER_BYTES];
    std::vector<unsigned char> raw;
    Encode(info, header, &raw);
    // The creation time is part of the header: it is rewritten for each second tried.
    for (int tries = 0;; ++tries) {
        PutBE32(header + 1028, uint32_t(info.creationTime));
        if (lseek(fd, 0, SEEK_SET) != 0) return fail(CLIPLIB_WRITE_HEADER);
        if (!WriteAll(fd, header, sizeof header)) return fail(CLIPLIB_WRITE_HEADER);
        if (!raw.empty() && !WriteAll(fd, raw.data(), raw.size()))
            return fail(CLIPLIB_WRITE_FRAMES);
        if (fsync(fd) != 0) return fail(CLIPLIB_CLOSE_CLIP_FILE);
        clipFileName(info, path, sizeof path);
        const int linked = temp.empty() ? linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW)
                                        : link(temp.c_str(), path);
        if (linked == 0) break;
        if (errno != EEXIST || tries > 100000) return fail(CLIPLIB_CREATE_CLIP_FILE);
        ++info.creationTime;
    }
    if (!temp.empty()) unlink(temp.c_str());
    if (close(fd) != 0) {
        gSavedErrno = errno;
        return CLIPLIB_CLOSE_CLIP_FILE;
    }
    // The new name must survive a crash too.
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return CLIPLIB_OK;
}

void deleteVideoSegInfo(VideoSegInfo*& info) {
    if (!info) return;
    std::free(info->description);
    std::free(info->comment);
    std::free(info->frames);
    std::free(info);
    info = nullptr;
}

int chopSegPath(const char* segPath, char* library, char* name, char* date) {
    library[0] = name[0] = date[0] = '\0';
    const char* first = std::strchr(segPath, '@');
    if (!first) return CLIPLIB_BAD_SEG_PATH;
    std::snprintf(library, CLIP_FILE_NAME_BYTES, "%.*s", int(first - segPath), segPath);
    const char* rest = first + 1;
    const char* last = std::strrchr(rest, '@');
    if (!last) {
        CopyText(name, rest);
        return CLIPLIB_OK;
    }
    std::snprintf(name, CLIP_FILE_NAME_BYTES, "%.*s", int(last - rest), rest);
    CopyText(date, last + 1);
    return CLIPLIB_OK;
}

int clipFileHeldByLibrary(const char* libraryPath, const char* name, const VideoSegInfo& info,
                          bool* held) {
    *held = false;
    if (access(libraryPath, F_OK) != 0 && errno == ENOENT) return CLIPLIB_OK;
    OpenLibrary lib;
    if (int rc = lib.open(libraryPath)) return rc;
    ArchiveTOC* toc = lib.archive->getTOC();
    for (int i = 0; toc && i < toc->getCount() && !*held; ++i) {
        ArchiveSeg* seg = toc->getSegmentAt(i);
        if (!seg || !seg->isA(CM_CLASS_VIDEO_ARCHIVE_SEG) ||
            std::strcmp(seg->getName() ? seg->getName() : "", name) != 0 ||
            seg->getCreationDate() != info.creationTime)
            continue;
        DeviceData* data = seg->getDeviceData();
        const long* table = data ? data->getNbTable() : nullptr;
        const long n = data ? data->getNbFrames() : 0;
        if (n != info.nbFrames || (n > 0 && !table)) continue;
        *held = std::equal(info.frames, info.frames + n, table,
                           [](int32_t a, long b) { return long(a) == b; });
    }
    return CLIPLIB_OK;
}

int getVideoSegInfo(const char* segPath, VideoSegInfo*& info) {
    info = nullptr;
    char library[CLIP_FILE_NAME_BYTES], name[CLIP_FILE_NAME_BYTES], date[CLIP_FILE_NAME_BYTES];
    if (chopSegPath(segPath, library, name, date) != 0) return CLIPLIB_BAD_SEG_PATH;
    OpenLibrary lib;
    if (int rc = lib.open(library)) return rc;
    ArchiveTOC* toc = lib.archive->getTOC();
    ArchiveSeg* found = nullptr;
    for (int i = 0; toc && i < toc->getCount(); ++i) {
        ArchiveSeg* seg = toc->getSegmentAt(i);
        if (!seg || !seg->isA(CM_CLASS_VIDEO_ARCHIVE_SEG) || std::strcmp(seg->getName(), name))
            continue;
        if (date[0]) {
            char d[32];
            Slate::getDate(seg->getCreationDate(), d);
            if (std::strcmp(d, date) == 0) {
                found = seg;
                break;
            }
        } else if (!found || seg->getCreationDate() > found->getCreationDate()) {
            found = seg;
        }
    }
    if (!found) return CLIPLIB_NO_SEGMENT;
    DeviceData* data = found->getDeviceData();
    if (!data || !data->isA(CM_CLASS_DEVICE_DATA_VIDEO)) {
        std::fprintf(stderr, "getVideoSegInfo: segment \"%s\" of \"%s\" has no video data\n", name,
                     library);
        std::abort();
    }
    const long n = data->getNbFrames();
    const long* table = data->getNbTable();
    auto* frames = static_cast<int32_t*>(std::malloc(size_t(n ? n : 1) * 4));
    if (!frames) return CLIPLIB_NO_MEMORY;
    for (long i = 0; i < n; ++i)
        frames[i] = table ? int32_t(table[i]) : -1;
    auto* rec = static_cast<VideoSegInfo*>(std::calloc(1, sizeof(VideoSegInfo)));
    if (!rec) {
        std::free(frames);
        return CLIPLIB_NO_MEMORY;
    }
    CopyText(rec->libraryPath, library);
    CopyText(rec->name, name);
    rec->description = Dup(found->getDescription());
    rec->comment = Dup(found->getComment());
    rec->creationTime = int32_t(found->getCreationDate());
    long w = 0, h = 0, d = 0;
    lib.archive->getFrameSize(w, h, d);
    rec->width = int32_t(w);
    rec->height = int32_t(h);
    rec->depth = int32_t(d);
    rec->nbFrames = int32_t(n);
    rec->frames = frames;
    info = rec;
    return CLIPLIB_OK;
}

int listPartitionVideoSeg(const char* clipDirectory) {
    std::vector<std::string> names;
    if (!ScanDirectory(clipDirectory, {".library"}, &names)) return CLIPLIB_SCAN;
    for (const std::string& entry : names) {
        const std::string path = std::string(clipDirectory) + "/" + entry;
        std::printf("\nLIBRARY %s\n\n", path.c_str());
        OpenLibrary lib;
        if (int rc = lib.open(path.c_str())) return rc;
        ArchiveTOC* toc = lib.archive->getTOC();
        for (int i = 0; toc && i < toc->getCount(); ++i) {
            ArchiveSeg* seg = toc->getSegmentAt(i);
            if (!seg || !seg->isA(CM_CLASS_VIDEO_ARCHIVE_SEG)) continue;
            char d[32];
            Slate::getDate(seg->getCreationDate(), d);
            const char* n = seg->getName();
            std::printf("%-20s   %17s   %s\n", n && *n ? n : "<untitled>", d,
                        seg->getDescription() ? seg->getDescription() : "");
        }
    }
    // Clip files waiting for their library, so that a listing shows them too.
    names.clear();
    ScanDirectory(clipDirectory, {".clipseg"}, &names);
    for (const std::string& entry : names) {
        const std::string path = std::string(clipDirectory) + "/" + entry;
        VideoSegInfo* info = nullptr;
        const int rc = readClipFile(path.c_str(), info);
        if (rc) {
            std::printf("\nCLIPFILE %s: %s\n", path.c_str(), getClipLibMgtError(rc));
            continue;
        }
        std::printf("\nCLIPFILE %s\n\n%-20s   %d frames\n", path.c_str(),
                    info->name[0] ? info->name : "<untitled>", int(info->nbFrames));
        deleteVideoSegInfo(info);
    }
    return CLIPLIB_OK;
}

const char* getClipLibMgtError(int code) {
    static char buffer[512];
    static const char* const kTexts[] = {
        "Function successful.",
        "Cannot scan the partition directory.",
        "Cannot open the clip library.",
        "Cannot read the clip library table of contents.",
        "Invalid video segment path name.",
        "Cannot find the video segment in the clip library.",
        "Cannot allocate memory.",
        "Cannot create the clip file: %s.",
        "Cannot open the clip file: %s.",
        "Cannot close the clip file: %s.",
        "Invalid clip file magic number.",
        "Cannot read the clip file header: %s.",
        "Cannot read the clip file frame number table: %s.",
        "Cannot write the clip file header: %s.",
        "Cannot write the clip file frame number table: %s.",
    };
    if (code < 0 || code >= int(sizeof kTexts / sizeof kTexts[0])) {
        std::snprintf(buffer, sizeof buffer, "Unknown error number.");
    } else if (std::strstr(kTexts[code], "%s")) {
        // A short read or write leaves no system error behind: say what happened instead.
        const char* why = gSavedErrno ? std::strerror(gSavedErrno) : "the file is too short";
        std::snprintf(buffer, sizeof buffer, kTexts[code], why);
    } else {
        std::snprintf(buffer, sizeof buffer, "%s", kTexts[code]);
    }
    return buffer;
}

namespace {

// What a clip directory's files hold, for the rebuild (the partition's shared map) and for the
// absorption (a count of its own): references, shields, and whether a frame is held already.
struct FrameSink {
    virtual ~FrameSink() = default;
    virtual void incRef(const int* list, int count) = 0;
    virtual void shield(const int* list, int count) = 0;
    virtual bool held(int frame) const = 0;
};

struct MapSink : FrameSink {
    libio::FrameRefMapSA* map;
    explicit MapSink(libio::FrameRefMapSA* m) : map(m) {}
    void incRef(const int* list, int count) override { map->incRef(list, count); }
    void shield(const int* list, int count) override { map->shield(list, count); }
    bool held(int frame) const override { return map->getWord(frame) != 0; }
};

struct CountSink : FrameSink {
    std::vector<uint8_t> words;
    explicit CountSink(int nbFrames) : words(size_t(nbFrames), 0) {}
    void incRef(const int* list, int count) override {
        for (int i = 0; i < count; ++i)
            words[size_t(list[i])] = 1;
    }
    void shield(const int* list, int count) override { incRef(list, count); }
    bool held(int frame) const override { return words[size_t(frame)] != 0; }
};

// The process id of a clip-file writer's temporary ".clipseg-<pid>.tmp", or 0.
pid_t TemporaryWriter(const char* name) {
    static const char kPrefix[] = ".clipseg-";
    const size_t len = std::strlen(name);
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0 || len < sizeof kPrefix + 4 ||
        std::strcmp(name + len - 4, ".tmp") != 0)
        return 0;
    long pid = 0;
    for (const char* p = name + sizeof kPrefix - 1; p < name + len - 4; ++p) {
        if (*p < '0' || *p > '9' || pid > 100000000) return 0;
        pid = pid * 10 + (*p - '0');
    }
    return pid_t(pid);
}

// Every library and the desktop first, then the clip files in name order, each checked against
// what the files before it hold. Non-zero stops (a file that cannot be read); a clip file whose
// frames cannot be trusted is refused on its own: named in *refused with why, and not counted.
int CollectClipDirectory(FrameSink& sink, int nbFrames, const char* clipDirectory,
                         std::vector<std::pair<std::string, std::string>>* refused,
                         bool everyFile = false) {
    std::vector<std::string> names;
    if (!ScanDirectory(clipDirectory, {".library", ".desktop", ".clipseg", HELD_FRAMES_SUFFIX},
                       &names)) {
        // A partition whose clip directory was never made has no clip to protect yet (fsvol
        // makes partitions without it); any other failure keeps the partition closed.
        if (errno == ENOENT) return CLIPLIB_OK;
        std::fprintf(stderr, "Error - Cannot scan the partition directory \"%s\": %s\n",
                     clipDirectory, std::strerror(errno));
        return CLIPLIB_SCAN;
    }
    std::vector<std::string> clipFiles;
    for (const std::string& entry : names) {
        const std::string path = std::string(clipDirectory) + "/" + entry;
        if (EndsWith(entry, ".clipseg")) {
            clipFiles.push_back(entry);
            continue;
        }
        if (EndsWith(entry, HELD_FRAMES_SUFFIX)) {
            // The frames a file set aside may hold: taken, whatever else holds them. One that
            // cannot be read keeps the partition closed as the file it stands for would.
            VideoSegInfo* info = nullptr;
            if (const int rc = readClipFile(path.c_str(), info)) {
                const std::string why =
                    "Cannot read the held frames \"" + path + "\": " + getClipLibMgtError(rc);
                if (everyFile) {
                    refused->emplace_back(path, why);
                    continue;
                }
                RefuseFile(clipDirectory, path, why);
                return rc;
            }
            std::vector<int> frames;
            std::vector<uint8_t> seen(size_t(std::max(nbFrames, 0)), 0);
            for (int32_t i = 0; i < info->nbFrames; ++i) {
                const int32_t f = info->frames[i];
                if (f >= libio::NB_RESERVED_FRAMES && f < nbFrames && !seen[size_t(f)]++)
                    frames.push_back(f);
            }
            sink.incRef(frames.data(), int(frames.size()));
            deleteVideoSegInfo(info);
            continue;
        }
        const bool desktop = EndsWith(entry, ".desktop");
        OpenLibrary lib;
        const int rc = lib.open(path.c_str());
        if (rc) {
            const int code = errno;
            std::string why = rc == CLIPLIB_OPEN_LIBRARY
                                  ? "Cannot open clip library \"" + path + "\""
                                  : "Cannot read clip library \"" + path + "\" table of contents";
            // A link, a missing permission: the system's word says which.
            if (rc == CLIPLIB_OPEN_LIBRARY && code) why += std::string(": ") + std::strerror(code);
            if (everyFile) {
                refused->emplace_back(path, why);
                continue;
            }
            RefuseFile(clipDirectory, path, why);
            return rc;
        }
        ArchiveTOC* toc = lib.archive->getTOC();
        for (int i = 0; toc && i < toc->getCount(); ++i) {
            ArchiveSeg* seg = toc->getSegmentAt(i);
            DeviceData* data = seg ? seg->getDeviceData() : nullptr;
            if (!data) continue;
            const long* table = data->getNbTable();
            std::vector<int> frames;
            for (long k = 0; table && k < data->getNbFrames(); ++k)
                // The device checked these when it wrote them; a damaged table must still not
                // reach past the map.
                if (table[k] >= libio::NB_RESERVED_FRAMES && table[k] < nbFrames)
                    frames.push_back(int(table[k]));
            if (desktop)
                sink.shield(frames.data(), int(frames.size()));
            else
                sink.incRef(frames.data(), int(frames.size()));
            if (data->isA(CM_CLASS_DEVICE_DATA_AUDIO)) {
                PoString file = static_cast<DeviceDataAudio*>(data)->getAudioFile();
                if (file.text() && *file.text() && archiveHooks.incAudioRef)
                    archiveHooks.incAudioRef(file.text());
            }
        }
    }
    std::sort(clipFiles.begin(), clipFiles.end());
    for (const std::string& entry : clipFiles) {
        const std::string path = std::string(clipDirectory) + "/" + entry;
        // A clip file is checked whole before any of its frames is counted. One that cannot be
        // read stops a rebuild (it may protect frames nobody else does); a listing of the
        // refused ones names it and goes on.
        if (!std::strchr(entry.c_str(), '@')) {
            if (refused) {
                refused->emplace_back(path, getClipLibMgtError(CLIPLIB_BAD_SEG_PATH));
                continue;
            }
            RefuseFile(clipDirectory, path, "Invalid clip file name \"" + path + "\"");
            return CLIPLIB_BAD_SEG_PATH;
        }
        VideoSegInfo* info = nullptr;
        const int rc = readClipFile(path.c_str(), info);
        if (rc) {
            if (refused) {
                refused->emplace_back(path, getClipLibMgtError(rc));
                continue;
            }
            RefuseFile(clipDirectory, path,
                       "Cannot read clip file \"" + path + "\": " + getClipLibMgtError(rc));
            return rc;
        }
        std::string why;
        if (!clipFileFramesSound(*info, nbFrames, &why)) {
            // fall through to the refusal
        } else if (std::any_of(info->frames, info->frames + info->nbFrames,
                               [&](int32_t f) { return sink.held(f); })) {
            // Held already: only the clip file of an absorption cut short after its library
            // took the clip in may name them (the absorption then deletes it).
            // Under the name the absorption gave the clip: at most 127 characters.
            const std::string name(info->name, strnlen(info->name, 127));
            bool leftover = false;
            if (clipFileHeldByLibrary(info->libraryPath, name.c_str(), *info, &leftover) !=
                    CLIPLIB_OK ||
                !leftover) {
                for (int32_t i = 0; i < info->nbFrames && why.empty(); ++i)
                    if (sink.held(info->frames[i]))
                        why =
                            "frame " + std::to_string(info->frames[i]) + " belongs to another clip";
            }
        }
        if (!why.empty()) {
            if (refused)
                refused->emplace_back(path, why);
            else
                std::fprintf(stderr,
                             "Error - Clip file \"%s\" is refused, none of its frames is taken: "
                             "%s.\n",
                             path.c_str(), why.c_str());
            deleteVideoSegInfo(info);
            continue;
        }
        sink.incRef(info->frames, info->nbFrames);
        deleteVideoSegInfo(info);
    }
    return CLIPLIB_OK;
}

} // namespace

bool clipFileFramesSound(const VideoSegInfo& info, int nbFrames, std::string* why) {
    std::vector<uint8_t> seen(size_t(std::max(nbFrames, 0)), 0);
    for (int32_t i = 0; i < info.nbFrames; ++i) {
        const int32_t f = info.frames[i];
        if (f < libio::NB_RESERVED_FRAMES || f >= nbFrames) {
            *why = "frame " + std::to_string(f) + " lies outside the partition (" +
                   std::to_string(libio::NB_RESERVED_FRAMES) + " to " +
                   std::to_string(nbFrames - 1) + ")";
            return false;
        }
        if (seen[size_t(f)]++) {
            *why = "frame " + std::to_string(f) + " is listed twice";
            return false;
        }
    }
    return true;
}

int removeDeadClipFileTemporaries(const char* clipDirectory) {
    DIR* d = opendir(clipDirectory);
    if (!d) return 0;
    int removed = 0;
    while (dirent* e = readdir(d)) {
        const pid_t writer = TemporaryWriter(e->d_name);
        // A writer that still runs keeps its temporary; a process id taken by another program
        // since keeps it too, until a later rebuild.
        if (writer <= 0 || kill(writer, 0) == 0 || errno != ESRCH) continue;
        if (unlinkat(dirfd(d), e->d_name, 0) == 0) ++removed;
    }
    closedir(d);
    return removed;
}

int clipFilesRefused(const char* clipDirectory, int nbFrames,
                     std::vector<std::pair<std::string, std::string>>* refused) {
    CountSink sink(nbFrames);
    return CollectClipDirectory(sink, nbFrames, clipDirectory, refused);
}

int partitionFilesRefused(const char* clipDirectory, int nbFrames,
                          std::vector<std::pair<std::string, std::string>>* refused) {
    CountSink sink(nbFrames);
    return CollectClipDirectory(sink, nbFrames, clipDirectory, refused, true);
}

std::string partitionFilesAdvice(const char* clipDirectory) {
    return BackupsAdvice(clipDirectory);
}

const char* partitionRefusedFile() {
    return tRefusedFile.c_str();
}

int framesHeldByPartitionFiles(const char* clipDirectory, int nbFrames, std::vector<uint8_t>* held,
                               std::vector<std::pair<std::string, std::string>>* refused) {
    CountSink sink(nbFrames);
    const int rc = CollectClipDirectory(sink, nbFrames, clipDirectory, refused, true);
    *held = std::move(sink.words);
    return rc;
}

int writeHeldFrames(const char* path, const char* name, const std::vector<int>& frames) {
    VideoSegInfo info = {};
    CopyText(info.name, name);
    info.creationTime = int32_t(time(nullptr));
    std::vector<int32_t> list(frames.begin(), frames.end());
    info.nbFrames = int32_t(list.size());
    info.frames = list.data();
    unsigned char header[CLIP_FILE_HEADER_BYTES];
    std::vector<unsigned char> raw;
    Encode(info, header, &raw);
    // Whole or not at all: written under a temporary name, synced, then given its name, which
    // must not be there yet.
    const std::string temp = std::string(path) + "-" + std::to_string(getpid()) + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        gSavedErrno = errno;
        return CLIPLIB_CREATE_CLIP_FILE;
    }
    bool ok = WriteAll(fd, header, sizeof header) &&
              (raw.empty() || WriteAll(fd, raw.data(), raw.size())) && fsync(fd) == 0;
    gSavedErrno = errno;
    ok = close(fd) == 0 && ok;
    if (ok && link(temp.c_str(), path) != 0) {
        gSavedErrno = errno;
        ok = false;
    }
    unlink(temp.c_str());
    return ok ? CLIPLIB_OK : CLIPLIB_WRITE_FRAMES;
}

int initPartitionFrameRefMap(libio::FrameRefMapSA* map, const char* clipDirectory) {
    // The temporaries of writers killed before publishing hold nothing: they go.
    removeDeadClipFileTemporaries(clipDirectory);
    MapSink sink(map);
    return CollectClipDirectory(sink, map->getRefMapSize(), clipDirectory, nullptr);
}
