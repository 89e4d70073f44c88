// A named region of shared memory for cooperating programs of one user: a file mapped
// MAP_SHARED in the user's private run directory, with a small allocator inside it. Each process
// may map it at a different address, so objects in it refer to each other by OffsetPtr, never by
// plain pointers. A fresh arena is laid out in an unnamed file and published by linking it to
// its name, so nobody ever sees a half-built one and a creator killed on the way leaves nothing.
// Every process that has the arena open holds a shared lock (flock) on its file for as long as
// it does: the kernel drops it when the process dies, so whether anybody still uses an arena is
// known whatever its bytes say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/shared_mutex.h"

namespace platform {

// A pointer stored as the distance from itself, valid in every process that maps the region.
template <class T>
class OffsetPtr {
public:
    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* get() const {
        return off_ ? reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + off_) : nullptr;
    }
    void set(T* p) {
        off_ = p ? reinterpret_cast<intptr_t>(p) - reinterpret_cast<intptr_t>(this) : 0;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return off_ != 0; }
    int64_t raw() const { return off_; }

private:
    int64_t off_ = 0;
};

// The directory that holds this user's arena files: $ZINTH_RUN_DIR, else $XDG_RUNTIME_DIR/zinth,
// else /tmp/zinth-<uid>. It is created 0700 when missing and refused (empty result, *why set)
// when it is a symbolic link, not a directory, not owned by the user, or open to others.
std::string PrivateRunDirectory(std::string* why);

class ArenaFile {
public:
    enum class OpenResult { Opened, Missing, Corrupt, Failed };

    ArenaFile() = default;
    ~ArenaFile();
    ArenaFile(const ArenaFile&) = delete;
    ArenaFile& operator=(const ArenaFile&) = delete;

    // Maps the published arena at path. Missing when there is none; Corrupt when the file is not
    // an arena of this layout (too short, wrong marker, inconsistent sizes, a broken free list,
    // an allocation lock that nobody can take); Failed on any other refusal (not a regular file,
    // not the user's, unreadable). *why says what was wrong. Whatever the result, while the
    // file stays open IsAbandoned() tells whether any other process had it open.
    OpenResult Open(const std::string& path, std::string* why);

    // True when Open found no other process using the file: this one then holds it alone, and
    // may Discard() it whatever its bytes hold.
    bool IsAbandoned() const { return abandoned_; }
    // Removes the name (if it still names this file) and closes.
    void Discard();
    // For a process about to leave: true when no other process has the file open (this one
    // then holds it alone). False when others do; this process's own hold may then be lost, so
    // it must not use the arena afterwards except to close it.
    bool TryHoldAlone();

    // Lays out a fresh arena of size bytes, not yet visible under path.
    bool CreateUnpublished(const std::string& path, size_t size, std::string* why);

    // Makes the fresh arena visible under its name: 1 when published, 0 when another process
    // published one first (this one is then discarded and closed), -1 on failure.
    int Publish(std::string* why);

    // Unmaps and closes; a fresh arena that was never published is removed.
    void Close();

    // Removes the arena's name if it still names this very file.
    void RemoveName();

    bool IsMapped() const { return base_ != nullptr; }
    const std::string& Path() const { return path_; }
    size_t Size() const { return size_; }

    // Allocation inside the arena, 64-byte aligned; null when the arena is full.
    void* Malloc(size_t bytes);
    void Free(void* p);
    // Bytes still free (sum of free blocks).
    size_t FreeBytes();

    // The arena's root object, set by its creator before publication.
    void* Root() const;
    void SetRoot(void* p);

    bool Contains(const void* p, size_t bytes) const;
    // Whether p is memory handed out by Malloc that holds at least bytes: how a reader checks a
    // stored pointer and the size it is used with before trusting them.
    bool HoldsBlock(const void* p, size_t bytes) const;
    // The place of p in the file.
    size_t OffsetOf(const void* p) const {
        return size_t(static_cast<const char*>(p) - static_cast<const char*>(base_));
    }

    // Removes the temporary arena files (".new." names) of creators that died before
    // publishing; answers how many went. Files in use or younger than a few seconds stay.
    static int RemoveAbandonedTemporaries(const std::string& directory);

private:
    struct Header;
    Header* header() const { return static_cast<Header*>(base_); }
    bool MapFd(size_t size, std::string* why);
    bool HoldShared(const struct stat& st, std::string* why);
    bool HeapIsSound(std::string* why) const;
    bool BlockIsSound(uint64_t offset) const;

    int fd_ = -1;
    void* base_ = nullptr;
    size_t size_ = 0;
    std::string path_;
    std::string tempPath_;
    bool unnamed_ = false; // a fresh arena in an unnamed file, published by linkat
    bool abandoned_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

} // namespace platform
