// Shared arena of a volume: attach or create, the arena head, its locks and the registry of
// attached processes.
#include "framestore/sharedarena.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <unistd.h>

#include "framestore/fsdevice.h"
#include "framestore/ioerror.h"
#include "framestore/volumeheader.h"
#include "platform/process_probe.h"

namespace libio {

std::string SharedArena::ConfigFile = "/usr/lib/vantrel/libioSA.cfg";
unsigned long SharedArena::AttachAddr = 0x01000000;
unsigned long SharedArena::InitSize = 0x01000000;
int SharedArena::InitUser = 48;

namespace {
constexpr int kAttempts = 20;
// How long a lock of the arena may stay with a thread of no registered process before it
// counts as wedged (a process leaving the volume holds the head lock a moment after its
// registration is gone).
constexpr int kBriefHoldMs = 300;
// How long a process waits for the volume's users' lock: while another process lays an arena
// out (which takes moments), and while the last users of an arena leave it (they let go at
// once); users that stay belong to another arena.
constexpr int kVolumeHoldMs = 1500;
constexpr int kVolumeUsersMs = 200;

bool ArenaStillMissing(void* path) {
    return access(static_cast<const std::string*>(path)->c_str(), F_OK) != 0;
}

void SleepMs(int ms) {
    usleep(useconds_t(ms) * 1000);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// SpinLock

SpinLock::SpinLock(SharedArena*) {
    mutex_.Init();
}

void SpinLock::FreeArena(SharedArena*) {
    mutex_.Destroy();
}

bool SpinLock::Lock() {
    return mutex_.Lock();
}

void SpinLock::Unlock() {
    mutex_.Unlock();
}

int SpinLock::PollLock() {
    return mutex_.TryLock();
}

bool SpinLock::LooksSound(const ProcessRegistry& registry, std::string* why) const {
    using State = platform::SharedMutex::State;
    for (int waited = 0;; ++waited) {
        pid_t owner = 0;
        const State state = mutex_.Inspect(&owner);
        if (state == State::Corrupt) {
            *why = "is damaged";
            return false;
        }
        if (state != State::Held) return true;
        const pid_t group = platform::ThreadGroupOf(owner);
        if (group != 0 && registry.Holds(group)) return true;
        pid_t again = 0;
        if (mutex_.Inspect(&again) != State::Held || again != owner) continue;
        if (group == 0) {
            // A holder that died would have been noted by the kernel: these are bytes, not a
            // holder.
            *why = "is held by thread " + std::to_string(owner) + ", which does not exist";
            return false;
        }
        if (waited >= kBriefHoldMs) {
            *why =
                "is held by thread " + std::to_string(owner) + ", which has not opened the volume";
            return false;
        }
        SleepMs(1);
    }
}

// ---------------------------------------------------------------------------------------------
// ProcessRegistry

ProcessRegistry::ProcessRegistry(SharedArena* arena) {
    count_ = unsigned(arena->GetMaxNbUser() > 0 ? arena->GetMaxNbUser() : 0);
    pids_.set(count_ ? static_cast<Slot*>(arena->Malloc(sizeof(Slot) * count_)) : nullptr);
    if (!pids_) count_ = 0;
}

void ProcessRegistry::FreeArena(SharedArena* arena) {
    arena->Free(pids_.get());
    pids_.set(nullptr);
    count_ = 0;
}

int ProcessRegistry::_removeDeadProcess() {
    Slot* s = pids_.get();
    for (unsigned i = 0; i < count_; ++i) {
        if (s[i].pid == 0) continue;
        if (platform::ProbeProcess(s[i].pid, s[i].startTime) == platform::ProbeResult::Dead) {
            std::fprintf(stderr, "Libio : Process PID %d died unexpectedly\n", int(s[i].pid));
            s[i].pid = 0;
            s[i].startTime = 0;
        }
    }
    return int(count_);
}

int ProcessRegistry::RegisterPid() {
    _removeDeadProcess();
    Slot* s = pids_.get();
    for (unsigned i = 0; i < count_; ++i) {
        if (s[i].pid == 0) {
            s[i].pid = getpid();
            s[i].startTime = platform::SelfStartTime();
            return 0;
        }
    }
    return -1;
}

void ProcessRegistry::DeregisterPid() {
    _removeDeadProcess();
    Slot* s = pids_.get();
    const pid_t me = getpid();
    for (unsigned i = 0; i < count_; ++i) {
        if (s[i].pid == me) {
            s[i].pid = 0;
            s[i].startTime = 0;
            return;
        }
    }
    std::fprintf(stderr, "Libio : Internal Error : Process PID %d has disappeared from registry\n",
                 int(me));
}

int ProcessRegistry::IsAnyPidRegistered() {
    return RegisteredCount() > 0 ? 1 : 0;
}

int ProcessRegistry::RegisteredCount() {
    _removeDeadProcess();
    int n = 0;
    const Slot* s = pids_.get();
    for (unsigned i = 0; i < count_; ++i)
        n += s[i].pid != 0;
    return n;
}

bool ProcessRegistry::Holds(pid_t pid) const {
    const Slot* s = pids_.get();
    for (unsigned i = 0; i < count_; ++i)
        if (s[i].pid == pid) return true;
    return false;
}

int ProcessRegistry::CountLive() const {
    int n = 0;
    const Slot* s = pids_.get();
    for (unsigned i = 0; i < count_; ++i) {
        Slot slot = s[i];
        if (slot.pid != 0 &&
            platform::ProbeProcess(slot.pid, slot.startTime) == platform::ProbeResult::Alive)
            ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// SharedArenaHead

SharedArenaHead::SharedArenaHead(SharedArena* arena, FSDevice*& device, int init)
    : lock(arena), registry(arena) {
    void* p = arena->Malloc(sizeof(VolumeHeader));
    if (!p || !registry.Slots()) {
        arena->Free(p);
        IO_SET_ERROR(IO_ERR_ARENA_HEAD, ENOMEM);
        return;
    }
    auto* vh = new (p) VolumeHeader(device, arena, init);
    vh->AttachRegistry(&registry);
    volumeHeader_.set(vh);
}

bool SharedArenaHead::IsValid(const SharedArena& arena) const {
    if (magic_ != kMagic || (unlinked_ != 0 && unlinked_ != 1) || registry.Capacity() == 0 ||
        registry.Capacity() >= 1u << 20 ||
        !arena.HoldsBlock(registry.Slots(), sizeof(ProcessRegistry::Slot) * registry.Capacity()) ||
        (volumeHeader_ && !arena.HoldsBlock(volumeHeader_.get(), sizeof(VolumeHeader))))
        return false;
    for (unsigned i = 0; i < registry.Capacity(); ++i)
        if (registry.Slots()[i].pid < 0) return false;
    return true;
}

bool SharedArenaHead::IsSound(const SharedArena& arena, FSDevice* device, std::string* why) const {
    if (!arena.HoldsBlock(this, sizeof *this) || !IsValid(arena)) {
        *why = "its head or process registry is damaged";
        return false;
    }
    uint64_t dev = 0, ino = 0;
    if (device && device->GetIdentity(&dev, &ino) &&
        (dev != volumeDevice_ || ino != volumeInode_)) {
        *why = "it belongs to another volume";
        return false;
    }
    // The last issued frame identity may not lie in the future (new identities would follow it
    // there); a day of clock difference is allowed.
    const uint64_t now = uint64_t(time(nullptr)) * 1000000u;
    if (lastFrameIdTime.load() > now + 86400ull * 1000000u) {
        *why = "its last frame identity lies in the future";
        return false;
    }
    std::string lockWhy;
    if (!lock.LooksSound(registry, &lockWhy)) {
        *why = "its head lock " + lockWhy;
        return false;
    }
    if (unlinked_) return true; // left by its last user: the opener starts again
    const VolumeHeader* vh = volumeHeader_.get();
    if (!vh) {
        *why = "it has no volume header";
        return false;
    }
    return vh->IsSound(arena, registry, device, why);
}

void SharedArenaHead::SetUnlinked(SharedArena* arena) {
    unlinked_ = 1;
    if (VolumeHeader* vh = volumeHeader_.get()) {
        vh->FreeArena(arena);
        vh->~VolumeHeader();
        arena->Free(vh);
        volumeHeader_.set(nullptr);
    }
}

void SharedArenaHead::FreeArena(SharedArena* arena) {
    SetUnlinked(arena);
    registry.FreeArena(arena);
    lock.FreeArena(arena);
}

// ---------------------------------------------------------------------------------------------
// SharedArena

bool SharedArena::ReadConfigFile() {
    for (;;) {
        if (access(ConfigFile.c_str(), R_OK) == 0) break;
        if (errno == EINTR) continue;
        if (errno == ENOENT) return true;
        IO_SET_ERROR(IO_ERR_ARENA_CONFIG, errno);
        return false;
    }
    FILE* f = std::fopen(ConfigFile.c_str(), "r");
    if (!f) {
        IO_SET_ERROR(IO_ERR_ARENA_CONFIG, errno);
        return false;
    }
    long long addr = 0, size = 0, users = 0;
    int n = std::fscanf(f, "%lli %lli %lli", &addr, &size, &users);
    std::fclose(f);
    if (n != 3 || size <= 0 || users <= 0 || users > 4096) {
        IO_SET_ERROR(IO_ERR_ARENA_CONFIG, 0);
        return false;
    }
    AttachAddr = (unsigned long)addr;
    InitSize = (unsigned long)size;
    InitUser = int(users);
    std::fprintf(stderr, "Libio shared arena at 0x%08lX, size 0x%08lX, users %d\n", AttachAddr,
                 InitSize, InitUser);
    return true;
}

void* SharedArena::Memalign(size_t alignment, size_t bytes) {
    // The arena hands out 64-byte aligned blocks; larger alignments are not needed by any object
    // kept in it.
    if (alignment > 64) return nullptr;
    return Malloc(bytes);
}

SharedArena::SharedArena(const char* arenaName, FSDevice*& device, const char* devicePath,
                         int sizeMegabytes, int init)
    : path_(arenaName ? arenaName : ""), ownerPid_(getpid()) {
    device = nullptr;
    if (path_.empty() || path_[0] != '/') {
        IO_SET_ERROR(IO_ERR_ARENA_CREATION, 0);
        return;
    }
    if (!ReadConfigFile()) return;

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The device reports its own failure (a bad path, a remote file system, a refused
        // open), which says more than a failed arena would.
        device = createFSDevice(devicePath, sizeMegabytes, this);
        if (!device) return;

        std::string why;
        if (!volumeLock_.IsOpen() && !volumeLock_.Open(devicePath, &why)) {
            std::fprintf(stderr, "Libio : %s\n", why.c_str());
            IO_SET_ERROR(IO_ERR_ARENA_CREATION, errno);
            delete device;
            device = nullptr;
            return;
        }
        // The volume's users all share one arena: a process that finds none here may make one
        // only when nobody else has the volume open; otherwise they keep theirs elsewhere.
        auto refuseElsewhere = [&] {
            inUseElsewhere_ = true;
            elsewhereMaster_ = volumeLock_.RunningMaster();
            std::string master;
            if (elsewhereMaster_ > 0)
                master =
                    " (its framestore master is process " + std::to_string(elsewhereMaster_) + ")";
            std::fprintf(stderr,
                         "Libio : framestore volume %s is in use by programs that keep its "
                         "shared state in another run directory%s, not in %s: every program "
                         "on one volume must use the same ZINTH_RUN_DIR (or XDG_RUNTIME_DIR)\n",
                         devicePath, master.c_str(), path_.c_str());
            IO_SET_ERROR(IO_ERR_ARENA_CREATION, 0);
        };
        const platform::ArenaFile::OpenResult result = file_.Open(path_, &why);
        switch (result) {
        case platform::ArenaFile::OpenResult::Opened:
        case platform::ArenaFile::OpenResult::Corrupt: {
            const bool opened = result == platform::ArenaFile::OpenResult::Opened;
            auto* head = opened ? static_cast<SharedArenaHead*>(file_.Root()) : nullptr;
            if (file_.IsAbandoned()) {
                // Nobody has the file open any more: every process of this arena died without
                // detaching, and nothing it holds (frame references, locks, the header image)
                // belongs to anyone. Start afresh, whatever its bytes.
                std::fprintf(stderr,
                             "Libio : shared arena %s was left by processes that died; "
                             "starting a new one\n",
                             path_.c_str());
                file_.Discard();
                delete device;
                device = nullptr;
                continue;
            }
            if (opened && !head->IsSound(*this, device, &why))
                why = "arena file " + path_ + " is corrupt: " + why;
            else if (opened)
                why.clear();
            if (!why.empty()) {
                std::fprintf(stderr,
                             "Libio : %s; other programs still have the volume open: close "
                             "them all (or end them), then open the volume again, and a fresh "
                             "arena is made\n",
                             why.c_str());
                IO_SET_ERROR(IO_ERR_ARENA_CREATION, 0);
                break;
            }
            if (!volumeLock_.HoldShared(kVolumeHoldMs)) {
                refuseElsewhere();
                break;
            }
            head->lock.Lock();
            if (!head->IsUnlinked()) {
                registered_ = head->registry.RegisterPid() == 0;
                if (!registered_) IO_SET_ERROR(IO_ERR_TOO_MANY_PROCESSES, 0);
                head->lock.Unlock();
                head_ = head;
                return;
            }
            // The last user was removing this arena: start again with a fresh one.
            head->lock.Unlock();
            file_.Close();
            delete device;
            device = nullptr;
            continue;
        }
        case platform::ArenaFile::OpenResult::Missing: {
            if (!volumeLock_.HoldAlone(kVolumeHoldMs, kVolumeUsersMs, ArenaStillMissing, &path_)) {
                if (!ArenaStillMissing(&path_)) {
                    // Published meanwhile by a process of this run directory: join it.
                    delete device;
                    device = nullptr;
                    continue;
                }
                refuseElsewhere();
                break;
            }
            if (!file_.CreateUnpublished(path_, InitSize, &why)) {
                std::fprintf(stderr, "Libio : %s\n", why.c_str());
                IO_SET_ERROR(IO_ERR_ARENA_CREATION, errno);
                break;
            }
            void* p = file_.Malloc(sizeof(SharedArenaHead));
            if (!p) {
                IO_SET_ERROR(IO_ERR_ARENA_CREATION, ENOMEM);
                break;
            }
            file_.SetRoot(p);
            IoClearError();
            auto* head = new (p) SharedArenaHead(this, device, init);
            if (IoGetError() != 0) break;
            uint64_t dev = 0, ino = 0;
            if (device->GetIdentity(&dev, &ino)) head->SetVolumeIdentity(dev, ino);
            // Not yet visible to anyone: register before publishing.
            registered_ = head->registry.RegisterPid() == 0;
            int published = file_.Publish(&why);
            // Visible now: the sole hold becomes one user's among others.
            volumeLock_.HoldShared(0);
            if (published == 1) {
                head_ = head;
                return;
            }
            if (published < 0) {
                std::fprintf(stderr, "Libio : %s\n", why.c_str());
                IO_SET_ERROR(IO_ERR_ARENA_CREATION, errno);
                break;
            }
            // Another process published first: join its arena.
            delete device;
            device = nullptr;
            continue;
        }
        case platform::ArenaFile::OpenResult::Failed:
            std::fprintf(stderr, "Libio : %s\n", why.c_str());
            IO_SET_ERROR(IO_ERR_ARENA_CREATION, 0);
            break;
        }
        // Failure: nothing stays attached.
        file_.Close();
        volumeLock_.Close();
        delete device;
        device = nullptr;
        return;
    }
    volumeLock_.Close();
    IO_SET_ERROR(IO_ERR_ARENA_CREATION, 0);
}

SharedArena::~SharedArena() {
    if (!head_) return;
    if (ownerPid_ != getpid() || !registered_) {
        // A forked child that inherited this attachment, or an attachment refused by a full
        // registry: nothing of it is registered, so the registry and the arena file stay.
        file_.Close();
        head_ = nullptr;
        return;
    }
    head_->lock.Lock();
    head_->registry.DeregisterPid();
    // The last to leave removes the arena: last by the registry and by the file's users both,
    // so that a registry that lost a live process's slot never costs that process its arena.
    if (!head_->registry.IsAnyPidRegistered() && file_.TryHoldAlone()) {
        file_.RemoveName();
        head_->SetUnlinked(this);
    }
    head_->lock.Unlock();
    head_ = nullptr;
    file_.Close();
    // Last: a process about to make a fresh arena waits for this, so it never sees the
    // volume free while this arena still stands.
    volumeLock_.Close();
}

} // namespace libio
