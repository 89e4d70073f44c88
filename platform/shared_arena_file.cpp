// Shared arena files: private run directory, safe open and publication, the users' file locks,
// and a first-fit allocator whose free list is kept in address order so that neighbours
// coalesce. The allocator checks every block it walks, so a damaged free list costs an
// allocation, never a crash or an endless walk.
#include "platform/shared_arena_file.h"

#include "platform/process_probe.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kMagic[8] = {'Z', 'N', 'A', 'R', 'E', 'N', 'A', '1'};
constexpr uint32_t kVersion = 1;
constexpr uint64_t kAlign = 64;

uint64_t RoundUp(uint64_t v, uint64_t a) {
    return (v + a - 1) / a * a;
}

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A block of the heap: its size including this header, and for a free block the offset of the
// next free block (0 ends the list).
// Each block starts with a header of kAlign bytes, so the memory handed out stays aligned.
struct Block {
    uint64_t size;
    uint64_t next;
};
constexpr uint64_t kBlockHeader = kAlign;

// How long a lock holder may keep the allocation lock, or a process leaving an arena its file's
// exclusive lock, before the lock counts as wedged.
constexpr int kBriefHoldMs = 300;
constexpr int kExclusiveWaitMs = 5000;
// Temporary files younger than this may belong to a creator that has not locked them yet.
constexpr time_t kTemporaryGraceSeconds = 5;

void SleepMs(int ms) {
    struct timespec ts = {0, long(ms) * 1000000L};
    nanosleep(&ts, nullptr);
}

int Flock(int fd, int op) {
    int rc;
    do {
        rc = flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

bool CheckDirectory(const std::string& dir, std::string* why) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) {
        *why = Errno("run directory " + dir);
        return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        *why = "run directory " + dir + " is not a directory";
        return false;
    }
    if (st.st_uid != geteuid()) {
        *why = "run directory " + dir + " belongs to another user";
        return false;
    }
    if (st.st_mode & 077) {
        *why = "run directory " + dir + " is open to other users";
        return false;
    }
    return true;
}

} // namespace

struct ArenaFile::Header {
    char magic[8];
    uint32_t version;
    uint32_t headerSize;
    uint64_t size;
    uint64_t heapStart;
    uint64_t root;
    uint64_t freeHead;
    SharedMutex allocLock;
};

std::string PrivateRunDirectory(std::string* why) {
    std::string dir;
    if (const char* e = std::getenv("ZINTH_RUN_DIR"); e && *e) {
        dir = e;
    } else if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/') {
        if (!CheckDirectory(x, why)) return {};
        dir = std::string(x) + "/zinth";
    } else {
        dir = "/tmp/zinth-" + std::to_string(geteuid());
    }
    if (dir.empty() || dir[0] != '/') {
        *why = "run directory " + dir + " is not an absolute path";
        return {};
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = Errno("run directory " + dir);
        return {};
    }
    if (!CheckDirectory(dir, why)) return {};
    return dir;
}

ArenaFile::~ArenaFile() {
    Close();
}

bool ArenaFile::MapFd(size_t size, std::string* why) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
        *why = Errno("mapping " + path_);
        return false;
    }
    base_ = p;
    size_ = size;
    return true;
}

// Takes the users' shared lock on the open file. A process holds the exclusive lock only for a
// moment (while it finds the file abandoned and removes its name, or leaves it last), so a
// refused shared lock is tried again for a while. Afterwards the name must still be this file:
// when it was removed meanwhile the caller starts again (false with *why empty).
bool ArenaFile::HoldShared(const struct stat& st, std::string* why) {
    for (int waited = 0; Flock(fd_, LOCK_SH | LOCK_NB) != 0; ++waited) {
        if (errno != EWOULDBLOCK || waited >= kExclusiveWaitMs) {
            *why = errno == EWOULDBLOCK
                       ? "arena file " + path_ + " is held by another process for too long"
                       : Errno("locking arena file " + path_);
            return false;
        }
        SleepMs(1);
    }
    struct stat now;
    if (lstat(path_.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        why->clear();
        return false;
    }
    return true;
}

ArenaFile::OpenResult ArenaFile::Open(const std::string& path, std::string* why) {
    Close();
    path_ = path;
    fd_ = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT) return OpenResult::Missing;
        *why = Errno("arena file " + path);
        return OpenResult::Failed;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        *why = Errno("arena file " + path);
        Close();
        return OpenResult::Failed;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077)) {
        *why = "arena file " + path + " is not a private file of this user";
        Close();
        return OpenResult::Failed;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    // Nobody else has the file open: every process that died with it open let go of its lock.
    abandoned_ = Flock(fd_, LOCK_EX | LOCK_NB) == 0;
    if (!abandoned_ && !HoldShared(st, why)) {
        const bool removed = why->empty();
        Close();
        return removed ? OpenResult::Missing : OpenResult::Failed;
    }
    if (size_t(st.st_size) < sizeof(Header) + kBlockHeader) {
        *why = "arena file " + path + " is too short";
        return OpenResult::Corrupt;
    }
    if (!MapFd(size_t(st.st_size), why)) {
        Close();
        return OpenResult::Failed;
    }
    const Header* h = header();
    if (std::memcmp(h->magic, kMagic, sizeof kMagic) != 0 || h->version != kVersion ||
        h->headerSize != sizeof(Header) || h->size != size_ || h->heapStart < sizeof(Header) ||
        h->heapStart % kAlign != 0 || h->heapStart >= size_ || h->root < h->heapStart ||
        h->root >= size_ ||
        (h->freeHead != 0 && (h->freeHead < h->heapStart || h->freeHead >= size_))) {
        *why = "arena file " + path + " is corrupt";
        return OpenResult::Corrupt;
    }
    if (!HeapIsSound(why)) return OpenResult::Corrupt;
    return OpenResult::Opened;
}

// The free list: blocks inside the heap, aligned, in rising order, not overlapping; and an
// allocation lock that a live process holds only for a moment.
bool ArenaFile::HeapIsSound(std::string* why) const {
    const Header* h = header();
    uint64_t end = h->heapStart;
    for (uint64_t cur = h->freeHead; cur;
         cur = reinterpret_cast<const Block*>(static_cast<const char*>(base_) + cur)->next) {
        if (cur < end || !BlockIsSound(cur)) {
            *why = "arena file " + path_ + " is corrupt: its free list is broken";
            return false;
        }
        end = cur + reinterpret_cast<const Block*>(static_cast<const char*>(base_) + cur)->size;
    }
    for (int waited = 0;; ++waited) {
        pid_t owner = 0;
        const SharedMutex::State state = h->allocLock.Inspect(&owner);
        if (state == SharedMutex::State::Corrupt) {
            *why = "arena file " + path_ + " is corrupt: its allocation lock is damaged";
            return false;
        }
        if (state != SharedMutex::State::Held) return true;
        // A holder that no longer exists would have been noted by the kernel: bytes, not a lock.
        pid_t still = 0;
        const bool gone = ThreadGroupOf(owner) == 0 &&
                          h->allocLock.Inspect(&still) == SharedMutex::State::Held &&
                          still == owner;
        if (abandoned_ || waited >= kBriefHoldMs || gone) {
            *why = "arena file " + path_ + " is corrupt: its allocation lock is held by thread " +
                   std::to_string(owner) + " and never given back";
            return false;
        }
        SleepMs(1);
    }
}

bool ArenaFile::BlockIsSound(uint64_t off) const {
    const Header* h = header();
    if (off < h->heapStart || off % kAlign != 0 || off > size_ - sizeof(Block)) return false;
    const auto* b = reinterpret_cast<const Block*>(static_cast<const char*>(base_) + off);
    return b->size >= kAlign && b->size % kAlign == 0 && b->size <= size_ - off &&
           (b->next == 0 || b->next >= off + b->size);
}

void ArenaFile::Discard() {
    RemoveName();
    Close();
}

bool ArenaFile::TryHoldAlone() {
    return fd_ >= 0 && Flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

int ArenaFile::RemoveAbandonedTemporaries(const std::string& directory) {
    DIR* d = opendir(directory.c_str());
    if (!d) return 0;
    int removed = 0;
    const time_t now = time(nullptr);
    while (struct dirent* e = readdir(d)) {
        const char* dot = std::strstr(e->d_name, ".new.");
        if (!dot || std::strlen(dot) != 11) continue; // "<arena>.new.XXXXXX"
        const std::string path = directory + "/" + e->d_name;
        int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st, again;
        // Its creator held a lock on it from the start; a dead creator's lock is gone.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            now - st.st_mtime >= kTemporaryGraceSeconds && Flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            lstat(path.c_str(), &again) == 0 && again.st_ino == st.st_ino &&
            again.st_dev == st.st_dev && unlink(path.c_str()) == 0)
            ++removed;
        close(fd);
    }
    closedir(d);
    return removed;
}

bool ArenaFile::CreateUnpublished(const std::string& path, size_t size, std::string* why) {
    Close();
    path_ = path;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
    RemoveAbandonedTemporaries(dir);
    // An unnamed file vanishes with a creator killed before publishing; where the file system
    // has none, a temporary name locked from the start (which RemoveAbandonedTemporaries clears
    // once its creator is dead).
    fd_ = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    unnamed_ = fd_ >= 0;
    if (!unnamed_) {
        tempPath_ = path + ".new.XXXXXX";
        fd_ = mkostemp(tempPath_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            *why = Errno("creating arena file " + path);
            tempPath_.clear();
            return false;
        }
    }
    if (Flock(fd_, LOCK_SH) != 0) {
        *why = Errno("locking arena file " + path);
        Close();
        return false;
    }
    fchmod(fd_, 0600);
    size = size_t(RoundUp(size, 4096));
    if (ftruncate(fd_, off_t(size)) != 0) {
        *why = Errno("sizing arena file " + path);
        Close();
        return false;
    }
    struct stat st;
    fstat(fd_, &st);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    if (!MapFd(size, why)) {
        Close();
        return false;
    }
    Header* h = header();
    std::memcpy(h->magic, kMagic, sizeof kMagic);
    h->version = kVersion;
    h->headerSize = sizeof(Header);
    h->size = size;
    h->heapStart = RoundUp(sizeof(Header), kAlign);
    h->allocLock.Init();
    auto* first = reinterpret_cast<Block*>(static_cast<char*>(base_) + h->heapStart);
    first->size = size - h->heapStart;
    first->next = 0;
    h->freeHead = h->heapStart;
    h->root = h->heapStart;
    return true;
}

int ArenaFile::Publish(std::string* why) {
    if (!unnamed_ && tempPath_.empty()) return -1;
    msync(base_, size_, MS_ASYNC);
    int rc;
    if (unnamed_) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        rc = linkat(AT_FDCWD, self, AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW);
    } else {
        rc = link(tempPath_.c_str(), path_.c_str());
    }
    if (rc == 0) {
        if (!unnamed_) unlink(tempPath_.c_str());
        tempPath_.clear();
        unnamed_ = false;
        return 1;
    }
    if (errno == EEXIST) {
        Close();
        return 0;
    }
    *why = Errno("publishing arena file " + path_);
    return -1;
}

void ArenaFile::Close() {
    if (base_) munmap(base_, size_);
    base_ = nullptr;
    size_ = 0;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
    tempPath_.clear();
    unnamed_ = false;
    abandoned_ = false;
}

void ArenaFile::RemoveName() {
    struct stat st;
    if (lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
        unlink(path_.c_str());
}

void* ArenaFile::Root() const {
    return static_cast<char*>(base_) + header()->root;
}

void ArenaFile::SetRoot(void* p) {
    header()->root = uint64_t(static_cast<char*>(p) - static_cast<char*>(base_));
}

bool ArenaFile::Contains(const void* p, size_t bytes) const {
    auto b = reinterpret_cast<uintptr_t>(base_);
    auto q = reinterpret_cast<uintptr_t>(p);
    return q >= b && q - b <= size_ && bytes <= size_ - (q - b);
}

bool ArenaFile::HoldsBlock(const void* p, size_t bytes) const {
    if (!base_ || !Contains(p, bytes)) return false;
    const uint64_t at = OffsetOf(p);
    const Header* h = header();
    if (at < h->heapStart + kBlockHeader || at % kAlign != 0) return false;
    const auto* b =
        reinterpret_cast<const Block*>(static_cast<const char*>(base_) + at - kBlockHeader);
    // Blocks in use keep their size and no successor.
    return b->next == 0 && b->size >= RoundUp(uint64_t(bytes) + kBlockHeader, kAlign) &&
           b->size <= size_ - (at - kBlockHeader);
}

void* ArenaFile::Malloc(size_t bytes) {
    if (!base_ || bytes == 0 || bytes > size_) return nullptr;
    uint64_t need = RoundUp(bytes + kBlockHeader, kAlign);
    Header* h = header();
    char* base = static_cast<char*>(base_);
    h->allocLock.Lock();
    uint64_t prev = 0;
    uint64_t cur = h->freeHead;
    void* result = nullptr;
    while (cur && BlockIsSound(cur)) {
        auto* b = reinterpret_cast<Block*>(base + cur);
        if (b->size >= need) {
            uint64_t next = b->next;
            if (b->size - need >= kAlign * 2) {
                auto* rest = reinterpret_cast<Block*>(base + cur + need);
                rest->size = b->size - need;
                rest->next = b->next;
                next = cur + need;
                b->size = need;
            }
            if (prev)
                reinterpret_cast<Block*>(base + prev)->next = next;
            else
                h->freeHead = next;
            b->next = 0;
            result = base + cur + kBlockHeader;
            break;
        }
        prev = cur;
        cur = b->next;
    }
    h->allocLock.Unlock();
    if (result) std::memset(result, 0, need - kBlockHeader);
    return result;
}

void ArenaFile::Free(void* p) {
    if (!p || !base_ || !Contains(p, 0)) return;
    Header* h = header();
    char* base = static_cast<char*>(base_);
    const uint64_t at = uint64_t(static_cast<char*>(p) - base);
    if (at < h->heapStart + kBlockHeader) return;
    const uint64_t off = at - kBlockHeader;
    auto* b = reinterpret_cast<Block*>(base + off);
    // A block whose header does not hold together is left where it is rather than threaded
    // into the free list.
    if (off % kAlign != 0 || b->size < kAlign || b->size % kAlign != 0 || b->size > size_ - off)
        return;
    h->allocLock.Lock();
    uint64_t prev = 0;
    uint64_t cur = h->freeHead;
    while (cur && cur < off && BlockIsSound(cur)) {
        prev = cur;
        cur = reinterpret_cast<Block*>(base + cur)->next;
    }
    if ((cur && (cur < off + b->size || !BlockIsSound(cur))) ||
        (prev && prev + reinterpret_cast<Block*>(base + prev)->size > off)) {
        // Overlaps a free block (freed twice) or a broken list: leave it.
        h->allocLock.Unlock();
        return;
    }
    b->next = cur;
    if (cur && off + b->size == cur) {
        auto* n = reinterpret_cast<Block*>(base + cur);
        b->size += n->size;
        b->next = n->next;
    }
    if (prev) {
        auto* pb = reinterpret_cast<Block*>(base + prev);
        if (prev + pb->size == off) {
            pb->size += b->size;
            pb->next = b->next;
        } else {
            pb->next = off;
        }
    } else {
        h->freeHead = off;
    }
    h->allocLock.Unlock();
}

size_t ArenaFile::FreeBytes() {
    Header* h = header();
    char* base = static_cast<char*>(base_);
    size_t total = 0;
    h->allocLock.Lock();
    for (uint64_t cur = h->freeHead; cur && BlockIsSound(cur);
         cur = reinterpret_cast<Block*>(base + cur)->next)
        total += reinterpret_cast<Block*>(base + cur)->size;
    h->allocLock.Unlock();
    return total;
}

} // namespace platform
