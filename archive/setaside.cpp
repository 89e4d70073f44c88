// Setting aside, or restoring from the clip directory's backups, a file that keeps its
// partition closed; the backups are tar archives of the directory ("./<name>" entries).
#include "archive/setaside.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/clipfiles.h"
#include "archive/cliplibdevice.h"
#include "archive/devicedata.h"
#include "framestore/framerefmap.h"

namespace {

// Works out which frames a damaged partition file may still own, then renames that file aside or
// puts a backup copy in its place. Both public operations reduce the given path to its last name,
// check its suffix and work inside the clip directory. The frame set is built from the copies in
// the two backup archives, the desktop's auto-save, whatever a damaged clip file still yields, and
// the slots' write times. Restoring proves the backup copy readable first, then goes through the
// set-aside, and links the copy into place last.
std::string LastName(const char* file) {
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

// The length test comes first because s.size() - n is unsigned and would wrap for a name shorter
// than the suffix.
bool NameEndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// An octal field of a tar header; -1 when it holds anything else.
int64_t Octal(const char* p, size_t n) {
    int64_t v = 0;
    size_t i = 0;
    // Leading spaces are padding, so "  1750" and "00001750" both give 1000.
    while (i < n && p[i] == ' ')
        ++i;
    bool any = false;
    for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i, any = true) {
        // Tested before each multiplication: at or below INT64_MAX >> 3, v * 8 plus a digit of at
        // most 7 still fits in 63 bits.
        if (v > (INT64_MAX >> 3)) return -1;
        v = v * 8 + (p[i] - '0');
    }
    // After the digits only spaces and NULs may follow, so a field in another encoding is refused
    // instead of being read in part.
    for (; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\0') return -1;
    // A field with no digit at all is -1, not 0, so a blank size is not taken for an empty file.
    return any ? v : -1;
}

// The copy of name ("./name" or "name") that a tar archive holds, and its time of change.
bool TarCopy(const std::string& tar, const std::string& name, std::string* data, int64_t* mtime) {
    std::ifstream in(tar, std::ios::binary);
    if (!in) return false;
    // The archive's length bounds the size an entry may claim, so a corrupt header cannot ask for
    // a huge buffer below.
    in.seekg(0, std::ios::end);
    const int64_t total = int64_t(in.tellg());
    in.seekg(0);
    std::string longName;
    char h[512];
    while (in.read(h, sizeof h)) {
        if (h[0] == '\0') return false; // the end blocks
        const int64_t size = Octal(h + 124, 12);
        if (size < 0 || size > total) return false;
        // Entry data fills whole 512-byte blocks: 1000 bytes take 1024, 512 take 512, and an empty
        // file takes none.
        const int64_t padded = (size + 511) / 512 * 512;
        const char type = h[156];
        std::string entry;
        // A long name serves one entry only, so it is cleared as soon as it is used.
        if (!longName.empty()) {
            entry = longName;
            longName.clear();
        } else {
            // strnlen, because a prefix of 155 characters or a name of 100 fills its field with no
            // NUL after it.
            const std::string prefix(h + 345, strnlen(h + 345, 155));
            entry = std::string(h, strnlen(h, 100));
            if (std::memcmp(h + 257, "ustar", 5) == 0 && !prefix.empty())
                entry = prefix + "/" + entry;
        }
        if (type == 'L') { // GNU tar's long name: the next entry's name is this one's data
            std::string n(size_t(size), '\0');
            if (!in.read(n.data(), size)) return false;
            // Assigning from c_str() drops the NUL that ends the stored name, which would
            // otherwise make the comparison with name fail.
            longName.assign(n.c_str());
            // Only the padding is left to skip, the name itself having been read: 121 bytes of
            // name leave 391 of the block.
            in.seekg(padded - size, std::ios::cur);
            continue;
        }
        // Only regular files match, and only by their full entry name, so a file of the same name
        // in a subdirectory is passed over. The first match wins.
        if ((type == '0' || type == '\0') && (entry == "./" + name || entry == name)) {
            data->assign(size_t(size), '\0');
            // An empty entry is a success with empty data. The time may still come out as -1 if
            // its field is malformed, which leaves the caller's newest time unchanged.
            if (size && !in.read(data->data(), size)) return false;
            *mtime = Octal(h + 136, 12);
            return true;
        }
        in.seekg(padded, std::ios::cur);
    }
    return false;
}

// The archives lie beside the clip directory, not in it: "/clips/a" with backup 1 gives
// "/clips/a.bak1.tar".
std::string BackupPath(const char* clipDirectory, int backup) {
    return std::string(clipDirectory) + ".bak" + std::to_string(backup) + ".tar";
}

// A private copy in the clip directory, under a name no scan and no backup takes.
struct TempCopy {
    std::string path;
    TempCopy(const char* clipDirectory, const std::string& name, const char* use) {
        // The use is part of the name because a restore keeps its "restore" copy while the
        // set-aside it calls writes "read" copies of the same file. Being in the clip directory,
        // the copy can be hard-linked to its final name.
        path = std::string(clipDirectory) + "/" + name + "." + use + "-" +
               std::to_string(getpid()) + ".tmp";
    }
    // Removes only this name. A copy that a restore has linked into place lives on under the other
    // one.
    ~TempCopy() { unlink(path.c_str()); }
    bool write(const std::string& data) {
        // Drops a leftover of the same name, since O_EXCL below refuses to open anything that
        // exists.
        unlink(path.c_str());
        const int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        // A short write counts as a failure, and the data is synced before a caller can link the
        // file into place.
        bool ok = ::write(fd, data.data(), data.size()) == ssize_t(data.size()) && fsync(fd) == 0;
        // close comes first in the expression so that the descriptor is released even when the
        // write failed.
        return close(fd) == 0 && ok;
    }
};

// The frames a library, desktop or clip file at path lists; false when it cannot be read.
bool FramesListed(const std::string& path, const std::string& name, std::vector<int>* out) {
    // The kind is judged from name, not path, because a temporary copy's path ends in ".tmp".
    if (NameEndsWith(name, ".clipseg") || NameEndsWith(name, HELD_FRAMES_SUFFIX)) {
        VideoSegInfo* info = nullptr;
        if (readClipFile(path.c_str(), info) != CLIPLIB_OK) return false;
        // Frames are appended, so one list can gather those of several copies.
        out->insert(out->end(), info->frames, info->frames + info->nbFrames);
        deleteVideoSegInfo(info);
        return true;
    }
    ClipLibDevice* device = ClipLibDevice::open(path.c_str(), 0, nullptr, 0);
    if (!device) return false;
    Archive* archive = Archive::open(*device, 0, 0, 0, 0);
    if (archive) {
        ArchiveTOC* toc = archive->getTOC();
        // A missing table of contents, segment, device data or frame table adds no frames but does
        // not make the file unreadable. Only a failed open does.
        for (int i = 0; toc && i < toc->getCount(); ++i) {
            ArchiveSeg* seg = toc->getSegmentAt(i);
            DeviceData* data = seg ? seg->getDeviceData() : nullptr;
            const long* table = data ? data->getNbTable() : nullptr;
            for (long k = 0; table && k < data->getNbFrames(); ++k)
                out->push_back(int(table[k]));
        }
    }
    // The archive goes before the device it was opened on.
    delete archive;
    delete device;
    return archive != nullptr;
}

// The frames a damaged clip file still lists: as many as its bytes hold of those its count
// claims.
void ClipFileRemains(const std::string& path, std::vector<int>* out) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[CLIP_FILE_HEADER_BYTES];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return;
    // The numbers are stored high byte first, so they are put together byte by byte whatever the
    // host's order.
    auto be = [](const unsigned char* p) {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    if (be(h) != CLIP_FILE_MAGIC) return;
    // The count is not trusted: a negative one reads nothing, and one of 1000 with ten whole
    // entries left in the file gives ten frames. Nothing is allocated from it.
    const int64_t count = int32_t(be(h + 1032));
    unsigned char f[4];
    for (int64_t i = 0; i < count && in.read(reinterpret_cast<char*>(f), 4); ++i)
        out->push_back(int32_t(be(f)));
}

// Whether the name is one of the files the rebuild of the partition's map reads.
bool PartitionFile(const std::string& name) {
    // A name that is nothing but its suffix must pass, as ".desktop" itself has exactly 8
    // characters.
    for (const char* suffix : {".library", ".desktop", ".clipseg", HELD_FRAMES_SUFFIX})
        if (name.size() >= 8 && NameEndsWith(name, suffix)) return true;
    return false;
}

std::string NotAPartitionFile(const std::string& name) {
    return "\"" + name + "\" is not a library, desktop, clip file or held-frames list";
}

std::string AsideName(const std::string& path) {
    char stamp[32];
    const time_t now = time(nullptr);
    struct tm tm = {};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // The stamp goes after the old suffix, so "a.library" no longer ends in ".library" and stops
    // counting as a partition file, while the list written beside it does count.
    std::string aside = path + ".aside-" + stamp;
    // Both the new name and its list's name must be free. A second set-aside of the same file
    // within one second therefore gets "-2", the next "-3".
    for (int n = 2; access(aside.c_str(), F_OK) == 0 ||
                    access((aside + HELD_FRAMES_SUFFIX).c_str(), F_OK) == 0;
         ++n)
        aside = path + ".aside-" + stamp + "-" + std::to_string(n);
    return aside;
}

} // namespace

// Tells only that the archive has such an entry. Whether the copy can be read as a library or clip
// file is tested by the restore, which may still refuse it.
bool partitionBackupHolds(const char* clipDirectory, const char* file, int backup) {
    std::string data;
    int64_t mtime = 0;
    return TarCopy(BackupPath(clipDirectory, backup), LastName(file), &data, &mtime);
}

std::vector<int> partitionFileMayHold(const char* clipDirectory, const char* file, int nbFrames,
                                      const SlotWriteTime& slotTime, std::string* how) {
    const std::string name = LastName(file);
    std::vector<int> listed;
    // Stays -1 without a readable copy, so that any slot with a valid write time passes the test
    // further down.
    int64_t newest = -1; // the time of the newest copy read
    int copies = 0;
    // Both backups are read, not just the newer one, so a frame that only the older copy lists is
    // kept too.
    for (int backup = 1; backup <= 2; ++backup) {
        std::string data;
        int64_t mtime = 0;
        if (!TarCopy(BackupPath(clipDirectory, backup), name, &data, &mtime)) continue;
        TempCopy copy(clipDirectory, name, "read");
        // An unreadable copy must not move newest forward, or frames written before it and listed
        // nowhere would be given away.
        if (!copy.write(data) || !FramesListed(copy.path, name, &listed)) continue;
        ++copies;
        newest = std::max(newest, mtime);
    }
    const std::string path = std::string(clipDirectory) + "/" + name;
    if (name == ".desktop") {
        // The auto-save copy of the desktop, when it can be read.
        const std::string autosave = path + "_autosave";
        struct stat st = {};
        if (lstat(autosave.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            FramesListed(autosave, name, &listed)) {
            ++copies;
            newest = std::max<int64_t>(newest, st.st_mtime);
        }
    }
    if (NameEndsWith(name, ".clipseg") || NameEndsWith(name, HELD_FRAMES_SUFFIX))
        ClipFileRemains(path, &listed);
    // Its clips may have gained frames since the newest copy: every frame written since that
    // no other file holds stays taken too (with no copy at all, every written frame no other
    // file holds).
    std::vector<uint8_t> held;
    std::vector<std::pair<std::string, std::string>> refused;
    // Frames claimed by other files are left out of the write-time search below, but not out of
    // those the copies list.
    framesHeldByPartitionFiles(clipDirectory, nbFrames, &held, &refused);
    std::vector<uint8_t> take(size_t(std::max(nbFrames, 0)), 0);
    int fromCopies = 0, recent = 0;
    // Copies and damaged files can list any number, so reserved frames and those past the
    // partition's end are dropped before they index take.
    for (int f : listed)
        if (f >= libio::NB_RESERVED_FRAMES && f < nbFrames && !take[size_t(f)]++) ++fromCopies;
    // With no slotTime function the search is skipped and only listed frames stay taken.
    for (int f = libio::NB_RESERVED_FRAMES; slotTime && f < nbFrames; ++f) {
        if (take[size_t(f)] || (size_t(f) < held.size() && held[size_t(f)])) continue;
        const int64_t written = slotTime(f);
        // A slot without an identity gives -1 and is passed over. Equal times count as newer: with
        // a copy of time 1000, a frame written at 1000 is kept and one at 999 is not.
        if (written >= 0 && written >= newest) {
            take[size_t(f)] = 1;
            ++recent;
        }
    }
    // Built by walking the map, so the result is in ascending order.
    std::vector<int> frames;
    for (int f = 0; f < nbFrames; ++f)
        if (take[size_t(f)]) frames.push_back(f);
    if (how)
        *how = std::to_string(frames.size()) + " frames stay taken (" + std::to_string(fromCopies) +
               " listed by " + std::to_string(copies) + (copies == 1 ? " copy" : " copies") +
               " or the file itself, " + std::to_string(recent) +
               " that no other file holds written " +
               (copies ? "since the newest copy" : "at any time, no copy being found") + ")";
    return frames;
}

int setAsidePartitionFile(const char* clipDirectory, const char* file, int nbFrames,
                          const SlotWriteTime& slotTime, std::string* said) {
    // Any directory in file is dropped: the file acted on is the one of that name in
    // clipDirectory.
    const std::string name = LastName(file);
    const std::string path = std::string(clipDirectory) + "/" + name;
    struct stat st = {};
    if (!PartitionFile(name)) {
        *said = NotAPartitionFile(name);
        return -1;
    }
    // lstat looks at the entry itself, so a symbolic link whose target is gone can still be set
    // aside.
    if (lstat(path.c_str(), &st) != 0) {
        *said = "No file \"" + path + "\" to set aside";
        return -1;
    }
    std::string how;
    const std::vector<int> frames =
        partitionFileMayHold(clipDirectory, name.c_str(), nbFrames, slotTime, &how);
    const std::string aside = AsideName(path);
    const std::string list = aside + HELD_FRAMES_SUFFIX;
    // The list first: a file gone aside without it would give its frames away.
    if (const int rc = writeHeldFrames(list.c_str(), LastName(aside.c_str()).c_str(), frames)) {
        *said = "Cannot write \"" + list + "\": " + getClipLibMgtError(rc);
        return -1;
    }
    if (rename(path.c_str(), aside.c_str()) != 0) {
        *said = "Cannot rename \"" + path + "\": " + std::strerror(errno);
        // The file is still in place under its old name, so its list is withdrawn. The message is
        // built first because unlink may change errno.
        unlink(list.c_str());
        return -1;
    }
    *said = "\"" + path + "\" is set aside as \"" + aside + "\"; " + how;
    return 0;
}

int restorePartitionFile(const char* clipDirectory, const char* file, int backup, int nbFrames,
                         const SlotWriteTime& slotTime, std::string* said) {
    const std::string name = LastName(file);
    const std::string tar = BackupPath(clipDirectory, backup);
    if (!PartitionFile(name)) {
        *said = NotAPartitionFile(name);
        return -1;
    }
    std::string data;
    int64_t mtime = 0;
    TempCopy copy(clipDirectory, name, "restore");
    std::vector<int> frames;
    // The copy is extracted, written and parsed before the present file is touched, so a bad
    // backup changes nothing. The frames read here serve only as that proof.
    if (!TarCopy(tar, name, &data, &mtime) || !copy.write(data) ||
        !FramesListed(copy.path, name, &frames)) {
        *said = "\"" + tar + "\" holds no readable copy of \"" + name + "\"";
        return -1;
    }
    // Stays empty when no file was there to set aside. Otherwise it holds the set-aside's message,
    // which is its error if it failed.
    std::string aside;
    const std::string path = std::string(clipDirectory) + "/" + name;
    struct stat st = {};
    if (lstat(path.c_str(), &st) == 0 &&
        setAsidePartitionFile(clipDirectory, name.c_str(), nbFrames, slotTime, &aside) != 0) {
        *said = aside;
        return -1;
    }
    // Never over a file that came in meanwhile.
    if (link(copy.path.c_str(), path.c_str()) != 0) {
        *said = "Cannot put the copy at \"" + path + "\": " + std::strerror(errno);
        return -1;
    }
    *said =
        "\"" + path + "\" is restored from \"" + tar + "\"" + (aside.empty() ? "" : "; ") + aside;
    return 0;
}
