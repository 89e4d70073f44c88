// The shared arena of a framestore volume: one per volume, shared by every process that has the
// volume open. It holds the volume header image, the frame reference maps, their locks and the
// registry of attached processes. The first process to attach lays the arena out and publishes
// it; later ones join it; the last to leave removes its file, and a process that finds a removed
// arena starts again with a fresh one. The file lives in the user's private run directory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "platform/shared_arena_file.h"
#include "platform/shared_mutex.h"
#include "platform/volume_lock.h"

namespace libio {

class FSDevice;
class ProcessRegistry;
class SharedArena;
class VolumeHeader;

// A lock in the arena. A holder that dies releases it implicitly: the next Lock() returns true
// so that the taker can repair what the dead holder may have left half done.
class SpinLock {
public:
    explicit SpinLock(SharedArena* arena);
    void FreeArena(SharedArena* arena);
    bool Lock();
    void Unlock();
    // One attempt, no spinning: 1 when taken, 0 when held by another.
    int PollLock();
    void SetDelayedAbort() { delayedAbort_ = 1; }
    // Whether the lock's bytes may be trusted to a process that attaches: not damaged, and free
    // or held by a live process that has the volume open (registry). A lock held by anybody
    // else is given a moment to come free. *why says what is wrong.
    bool LooksSound(const ProcessRegistry& registry, std::string* why) const;

private:
    platform::SharedMutex mutex_;
    int delayedAbort_ = 0;
};

// The table of attached processes, guarded by the head lock. Each slot keeps the process's start
// time beside its id, so a dead process whose id was given to a new one is still seen as dead.
class ProcessRegistry {
public:
    struct Slot {
        int32_t pid;
        uint32_t reserved;
        uint64_t startTime;
    };
    static_assert(sizeof(Slot) == 16);

    explicit ProcessRegistry(SharedArena* arena);
    void FreeArena(SharedArena* arena);
    int RegisterPid();
    void DeregisterPid();
    int IsAnyPidRegistered();
    // Clears the slots of processes that no longer exist; answers the number of slots.
    int _removeDeadProcess();
    // Live entries (after removing dead ones), for the volume's state listing and tests.
    int RegisteredCount();
    // Live entries counted without changing the table (safe without the head lock).
    int CountLive() const;
    // Whether process pid holds a slot (dead or alive).
    bool Holds(pid_t pid) const;
    unsigned Capacity() const { return count_; }
    const Slot* Slots() const { return pids_.get(); }

private:
    uint32_t count_ = 0;
    platform::OffsetPtr<Slot> pids_;
};

class SharedArenaHead {
public:
    static constexpr uint32_t kMagic = 0x5A534132; // "ZSA2"

    SharedArenaHead(SharedArena* arena, FSDevice*& device, int init);
    void FreeArena(SharedArena* arena);
    void SetUnlinked(SharedArena* arena);
    int IsUnlinked() const { return unlinked_; }
    VolumeHeader* getVolumeHeader() { return volumeHeader_.get(); }
    bool IsValid(const SharedArena& arena) const;
    // Everything an attaching process relies on, checked without trusting a byte of it: the
    // head, the registry, the volume it belongs to, the locks, the volume header and its maps.
    bool IsSound(const SharedArena& arena, FSDevice* device, std::string* why) const;
    // The volume the arena belongs to (FSDevice::GetIdentity of its creator's device).
    void SetVolumeIdentity(uint64_t device, uint64_t inode) {
        volumeDevice_ = device;
        volumeInode_ = inode;
    }

    SpinLock lock;
    ProcessRegistry registry;
    // The last frame identity issued on this volume, in microseconds since the epoch, so that
    // identities stay strictly increasing across every attached process.
    std::atomic<uint64_t> lastFrameIdTime{0};

private:
    uint32_t magic_ = kMagic;
    int unlinked_ = 0;
    platform::OffsetPtr<VolumeHeader> volumeHeader_;
    uint64_t volumeDevice_ = 0;
    uint64_t volumeInode_ = 0;
};

class SharedArena {
public:
    // Class-wide settings; the configuration file may override the last three.
    static std::string ConfigFile;
    static unsigned long AttachAddr; // read for compatibility: the arena maps anywhere
    static unsigned long InitSize;
    static int InitUser;

    // Attaches or creates the arena named arenaName, builds this process's storage device into
    // device and registers the process. Failures are reported through the error registry only:
    // the caller clears it before and tests it after; on failure device is null and the arena
    // is not attached. An arena that no process has open any more (its users died) is replaced
    // by a fresh one, whatever it holds; one that fails the checks of IsSound while others
    // have it open is refused with a message that names its file, and left as it is. Only a
    // process that holds the volume alone (platform::VolumeLock) lays out a fresh arena: a
    // volume already used through an arena elsewhere (another run directory) is refused with
    // a message naming the volume and its master, and InUseElsewhere() says so.
    SharedArena(const char* arenaName, FSDevice*& device, const char* devicePath, int sizeMegabytes,
                int init);
    ~SharedArena();
    SharedArena(const SharedArena&) = delete;
    SharedArena& operator=(const SharedArena&) = delete;

    bool IsAttached() const { return head_ != nullptr; }
    void* Malloc(size_t bytes) { return file_.Malloc(bytes); }
    void* Memalign(size_t alignment, size_t bytes);
    void Free(void* p) { file_.Free(p); }
    bool Contains(const void* p, size_t bytes) const { return file_.Contains(p, bytes); }
    // Whether p is an allocation of this arena holding at least bytes (see ArenaFile).
    bool HoldsBlock(const void* p, size_t bytes) const { return file_.HoldsBlock(p, bytes); }
    size_t OffsetOf(const void* p) const { return file_.OffsetOf(p); }
    int GetMaxNbUser() const { return InitUser; }
    VolumeHeader* GetVolumeHeader() { return head_ ? head_->getVolumeHeader() : nullptr; }
    SharedArenaHead* GetHead() { return head_; }
    SharedArena* GetSharedArenaPtr() { return this; }
    const std::string& GetPath() const { return path_; }
    // The users' and master's locks on the volume itself.
    platform::VolumeLock& GetVolumeLock() { return volumeLock_; }
    // Refused because the volume is in use through another arena; the running master, if any.
    bool InUseElsewhere() const { return inUseElsewhere_; }
    pid_t ElsewhereMaster() const { return elsewhereMaster_; }

private:
    bool ReadConfigFile();

    std::string path_;
    platform::ArenaFile file_;
    SharedArenaHead* head_ = nullptr;
    pid_t ownerPid_ = 0; // the process registered by this attachment
    bool registered_ = false;
    platform::VolumeLock volumeLock_;
    bool inUseElsewhere_ = false;
    pid_t elsewhereMaster_ = 0;
};

} // namespace libio
