// The open volume of one process: arena, device, header and the process's role on the volume.
#include "framestore/volumemanager.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framestore/frameid.h"
#include "framestore/fsdevice.h"
#include "framestore/ioerror.h"
#include "framestore/partitionmanager.h"
#include "framestore/sharedarena.h"
#include "framestore/volumeheader.h"
#include "platform/shared_arena_file.h"

namespace libio {

namespace {

// Lower-case and without padding, so 0 gives "0" and 255 gives "ff". A 64-bit value takes at most
// 16 digits, which fits the buffer with its terminator.
std::string Hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "%llx", (unsigned long long)v);
    return b;
}

// A name for a path that names no volume yet: its canonical form (directory resolved, links and
// doubled slashes gone), letters and digits kept and every other byte written as "_" and two hex
// digits, so that two paths never meet. Overlong forms end in a hash of the whole.
std::string PathName(const char* devicePath) {
    std::string path = devicePath ? devicePath : "";
    const size_t slash = path.rfind('/');
    // Just the directory is resolved, since the last component may not exist yet. If realpath
    // fails, the path is used as given. The comparison with "/" avoids a doubled slash for a file
    // directly under the root.
    if (slash != std::string::npos) {
        std::string dir = slash ? path.substr(0, slash) : "/";
        if (char* real = realpath(dir.c_str(), nullptr)) {
            path = std::string(real) + (std::strcmp(real, "/") ? "/" : "") + path.substr(slash + 1);
            std::free(real);
        }
    }
    std::string name = "p";
    uint64_t hash = 1469598103934665603ull;
    // With /tmp a plain directory, /tmp/x.fs becomes p_2ftmp_2fx_2efs. An underscore in the path
    // is itself written _5f, so it cannot pass for the start of an escape.
    for (unsigned char c : path) {
        hash = (hash ^ c) * 1099511628211ull;
        if (std::isalnum(c)) {
            name += char(c);
        } else {
            char b[4];
            std::snprintf(b, sizeof b, "_%02x", c);
            name += b;
        }
    }
    // The hash covers the whole path, not just the 160 characters kept, so it tells apart long
    // paths that begin alike. The result has at most 160 + 2 + 16 = 178 characters.
    if (name.size() > 180) name = name.substr(0, 160) + "_h" + Hex(hash);
    return name;
}

void ReportRunningMaster(const char* devicePath, pid_t master) {
    if (master > 0)
        std::fprintf(stderr, "Libio : framestore volume %s already has a master: process %d\n",
                     devicePath ? devicePath : "", int(master));
    else
        std::fprintf(stderr, "Libio : framestore volume %s already has a master\n",
                     devicePath ? devicePath : "");
}

} // namespace

std::string VolumeManager::_SharedArenaName(const char* devicePath) {
    std::string why;
    std::string dir = platform::PrivateRunDirectory(&why);
    if (dir.empty()) {
        std::fprintf(stderr, "Libio : %s\n", why.c_str());
        return {};
    }
    std::string name = dir + "/.fs_lock_";
    // The volume's identity, not its spelling: every name of one volume (links, doubled
    // slashes, relative forms) meets in one arena, and two volumes never share one.
    struct stat st;
    // stat follows links, so a link and its target give one name. A block device goes by st_rdev
    // because two nodes for one device can have different inodes. Device 0x802 with inode 0x1a2b
    // gives .fs_lock_802_1a2b, block device 0x810 gives .fs_lock_b810. The forms cannot meet: the
    // block form has no underscore after its prefix, and p is no hex digit.
    if (devicePath && stat(devicePath, &st) == 0) {
        if (S_ISBLK(st.st_mode)) return name + "b" + Hex(uint64_t(st.st_rdev));
        return name + Hex(uint64_t(st.st_dev)) + "_" + Hex(uint64_t(st.st_ino));
    }
    return name + PathName(devicePath);
}

// Failures show in the error registry and in the object's state. A failed attach leaves header_
// null and IsError() at 1. A refused master keeps the arena attached, so IsError() is 0 and the
// refusal shows in GetRole() as ROLE_FAILED.
VolumeManager::VolumeManager(const char* devicePath, int sizeMegabytes, int master, int init)
    : ownerPid_(getpid()) {
    // A volume file about to be made is made first, empty, so that its arena is named by its
    // identity from the start; it goes again if the open fails.
    struct stat made = {};
    bool createdHere = false;
    if (sizeMegabytes > 0 && FSDeviceFile::IsOfType(devicePath)) {
        // O_EXCL lets the open succeed only if this call made the file, so a file that was there
        // before is never marked for removal. The device and inode kept in made identify it for
        // the clean-up below.
        int fd = open(devicePath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
        if (fd >= 0) {
            createdHere = fstat(fd, &made) == 0;
            close(fd);
        }
    }
    std::string name = _SharedArenaName(devicePath);
    // The registry is emptied first so that an error found in it after the constructor belongs to
    // this attach.
    IoClearError();
    arena_ = new SharedArena(name.c_str(), device_, devicePath, sizeMegabytes, init);
    if (IoGetError() != 0 || !arena_->IsAttached()) {
        if (IoGetError() == 0) IO_SET_ERROR(IO_ERR_ARENA_CREATION, 0);
        // A master refused because the volume's master runs through another arena hears it
        // in those words.
        if (master != 0 && arena_->InUseElsewhere() && arena_->ElsewhereMaster() != 0)
            IO_SET_ERROR(IO_ERR_MASTER_RUNNING, 0);
        delete device_;
        device_ = nullptr;
        delete arena_;
        arena_ = nullptr;
        role_ = ROLE_FAILED;
        struct stat now;
        // The file is removed only while the path still names the inode made above and no arena
        // file exists under its name. Otherwise the path may hold someone else's file, or another
        // process may already use the volume.
        if (createdHere && stat(devicePath, &now) == 0 && now.st_dev == made.st_dev &&
            now.st_ino == made.st_ino && access(name.c_str(), F_OK) != 0)
            unlink(devicePath);
        return;
    }
    header_ = arena_->GetVolumeHeader();
    // The clock is a field inside the arena, so the destructor has to release it before the arena
    // is deleted.
    FrameId::SetSharedClock(&arena_->GetHead()->lastFrameIdTime);
    if (master == 0) {
        header_->RegisterSlavePid();
        role_ = ROLE_SLAVE;
    } else if (header_->RegisterMasterPid() == 0) {
        // The volume's own master lock as well: one master per volume, whatever arena.
        if (arena_->GetVolumeLock().HoldMaster()) {
            role_ = ROLE_MASTER;
        } else {
            // The header registration has already succeeded and must be undone here, or the header
            // would go on naming this process as master.
            header_->UnregisterMasterPid();
            ReportRunningMaster(devicePath, arena_->GetVolumeLock().RunningMaster());
            IO_SET_ERROR(IO_ERR_MASTER_RUNNING, 0);
            role_ = ROLE_FAILED;
        }
    } else {
        ReportRunningMaster(devicePath, header_->GetMasterPid());
        IO_SET_ERROR(IO_ERR_MASTER_RUNNING, 0);
        role_ = ROLE_FAILED;
    }
}

// The role goes first, then the clock, then device and arena, because the header and the clock
// both lie in the arena. A forked child skips the role but still releases its own clock and
// objects.
VolumeManager::~VolumeManager() {
    if (header_ && ownerPid_ == getpid()) {
        if (role_ == ROLE_SLAVE)
            header_->UnregisterSlavePid();
        else if (role_ == ROLE_MASTER) {
            header_->UnregisterMasterPid();
            arena_->GetVolumeLock().ReleaseMaster();
        } else
            IO_ASSERT(role_ == ROLE_FAILED);
    }
    if (arena_ && arena_->GetHead())
        FrameId::ReleaseSharedClock(&arena_->GetHead()->lastFrameIdTime);
    delete device_;
    delete arena_;
}

// The forwarding members below use header_ and device_ unchecked, so they may be called only when
// this returns 0.
int VolumeManager::IsError() const {
    return (!device_ || !arena_ || !arena_->IsAttached()) ? 1 : 0;
}

int VolumeManager::CreatePartition(int index, int type, const char* name, const char* path,
                                   uint32_t nblks, uint32_t firstlbn, int width, int height,
                                   int depth, float aspect, float proxyratio, int proxydepth,
                                   int proxyregen) {
    return header_->CreatePartition(index, type, name, path, nblks, firstlbn, width, height, depth,
                                    aspect, proxyratio, proxydepth, proxyregen, device_);
}

// Fills the caller's entry through a static function of the header, so the shared image is not
// changed; device_ supplies the geometry.
int VolumeManager::ComputePartition(KQPartitionTable* entry, int type, const char* name,
                                    const char* path, uint32_t nblks, uint32_t firstlbn, int width,
                                    int height, int depth, float aspect, float proxyratio,
                                    int proxydepth, int proxyregen) {
    return VolumeHeader::ComputePartition(entry, type, name, path, nblks, firstlbn, width, height,
                                          depth, aspect, proxyratio, int16_t(proxydepth),
                                          proxyregen, device_);
}

int VolumeManager::GetVolumeParameters(KQVolumeHeader* copy) {
    return header_->GetVolumeParameters(copy);
}
int VolumeManager::GetPartitionParameters(int index, KQPartitionTable* copy) {
    return header_->GetPartitionParameters(index, copy);
}
uint32_t VolumeManager::GetPartitionFrameDataSize(int index) {
    return header_->GetPartitionFrameDataSize(index);
}
int VolumeManager::SetVolumeName(const char* name) {
    return header_->SetVolumeName(name);
}
int VolumeManager::ReadVolumeHeader() {
    return header_->Read(device_, arena_);
}
int VolumeManager::WriteVolumeHeader() {
    return header_->Write(device_);
}
void VolumeManager::LockVolume() {
    header_->LockVolume();
}
void VolumeManager::UnlockVolume() {
    header_->UnlockVolume();
}
int VolumeManager::IsVolumeLock() {
    return header_->IsVolumeLock();
}
int VolumeManager::IsMasterRunning() {
    return header_->IsMasterRunning();
}
int VolumeManager::GetPartitionIndex(const char* name) {
    return header_->GetPartitionIndex(name);
}
int VolumeManager::GetPartitionName(int index, char* buffer) {
    return header_->GetPartitionName(index, buffer);
}
char* VolumeManager::GetPartitionNameList() {
    return header_->GetPartitionNameList();
}

PartitionManager* VolumeManager::OpenPartition(int index) {
    return header_->OpenPartition(index, device_, arena_);
}

// A negative index means the name was not found, and null is returned before anything is opened.
PartitionManager* VolumeManager::OpenPartition(const char* name) {
    int index = header_->GetPartitionIndex(name);
    return index < 0 ? nullptr : OpenPartition(index);
}

unsigned long VolumeManager::GetBlockSize() {
    return device_->GetBlockSize();
}
unsigned long VolumeManager::GetNbDisk() {
    return device_->GetNbDisk();
}
int VolumeManager::IsGravikTressoFS() {
    return device_->IsGravikTressoFS();
}
int VolumeManager::StartBurst() {
    return device_->StartBurst();
}
// The device takes this limit in blocks, and the division rounds down: with 4096-byte blocks,
// 10000 bytes become 2 blocks and 4000 bytes become 0.
void VolumeManager::SetMaxTransferSize(unsigned long bytes) {
    device_->SetMaxTransferSize(bytes / device_->GetBlockSize());
}
unsigned long VolumeManager::GetVolumeHeaderDiskBlockSize() {
    return header_->GetVolumeHeaderDiskByteSize() / device_->GetBlockSize();
}
// The device rounds to stripes in bytes, so the count is converted there and back. With 4096-byte
// blocks and a 65536-byte stripe, 17 blocks are 69632 bytes, rounded up to 131072, which is 32
// blocks.
unsigned long VolumeManager::RoundUpToStripeBlocks(unsigned long blocks) {
    return device_->RoundUpToStripe(blocks * device_->GetBlockSize()) / device_->GetBlockSize();
}
unsigned long VolumeManager::RoundUpToDisks(unsigned long blocks) {
    return device_->RoundUpToDisks(blocks);
}

} // namespace libio
