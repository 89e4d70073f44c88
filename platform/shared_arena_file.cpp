// Shared arena files: private run directory, safe open and publication, and a first-fit
// allocator whose free list is kept in address order so that neighbours coalesce.
#include "platform/shared_arena_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
    if (size_t(st.st_size) < sizeof(Header) + kBlockHeader) {
        *why = "arena file " + path + " is too short";
        Close();
        return OpenResult::Corrupt;
    }
    if (!MapFd(size_t(st.st_size), why)) {
        Close();
        return OpenResult::Failed;
    }
    const Header* h = header();
    if (std::memcmp(h->magic, kMagic, sizeof kMagic) != 0 || h->version != kVersion ||
        h->headerSize != sizeof(Header) || h->size != size_ || h->heapStart < sizeof(Header) ||
        h->heapStart >= size_ || h->root < h->heapStart || h->root >= size_ ||
        (h->freeHead != 0 && (h->freeHead < h->heapStart || h->freeHead >= size_))) {
        *why = "arena file " + path + " is corrupt";
        Close();
        return OpenResult::Corrupt;
    }
    return OpenResult::Opened;
}

bool ArenaFile::CreateUnpublished(const std::string& path, size_t size, std::string* why) {
    Close();
    path_ = path;
    tempPath_ = path + ".new.XXXXXX";
    fd_ = mkostemp(tempPath_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        *why = Errno("creating arena file " + path);
        tempPath_.clear();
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
    if (tempPath_.empty()) return -1;
    msync(base_, size_, MS_ASYNC);
    if (link(tempPath_.c_str(), path_.c_str()) == 0) {
        unlink(tempPath_.c_str());
        tempPath_.clear();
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

void* ArenaFile::Malloc(size_t bytes) {
    if (!base_ || bytes == 0 || bytes > size_) return nullptr;
    uint64_t need = RoundUp(bytes + kBlockHeader, kAlign);
    Header* h = header();
    char* base = static_cast<char*>(base_);
    h->allocLock.Lock();
    uint64_t prev = 0;
    uint64_t cur = h->freeHead;
    void* result = nullptr;
    while (cur) {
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
    if (!p || !Contains(p, 0)) return;
    Header* h = header();
    char* base = static_cast<char*>(base_);
    uint64_t off = uint64_t(static_cast<char*>(p) - base) - kBlockHeader;
    auto* b = reinterpret_cast<Block*>(base + off);
    h->allocLock.Lock();
    uint64_t prev = 0;
    uint64_t cur = h->freeHead;
    while (cur && cur < off) {
        prev = cur;
        cur = reinterpret_cast<Block*>(base + cur)->next;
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
    for (uint64_t cur = h->freeHead; cur; cur = reinterpret_cast<Block*>(base + cur)->next)
        total += reinterpret_cast<Block*>(base + cur)->size;
    h->allocLock.Unlock();
    return total;
}

} // namespace platform
