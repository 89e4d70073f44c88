// The open framestore volume of one process: names and attaches the volume's shared arena
// (which builds the process's storage device), takes the volume header from it and registers
// the process as master or slave.
#pragma once

#include <string>

#include "framestore/volumeformat.h"

namespace libio {

class FSDevice;
class PartitionManager;
class SharedArena;
class VolumeHeader;

class VolumeManager {
public:
    enum Role { ROLE_FAILED = -1, ROLE_SLAVE = 0, ROLE_MASTER = 1 };

    // sizeMegabytes is the size of a framestore held in one file (0: the file's own size);
    // master 0 registers a slave, any other value the master (refused with error 15 while a
    // live master is attached). init creates and writes a fresh volume header.
    VolumeManager(const char* devicePath, int sizeMegabytes, int master, int init);
    ~VolumeManager();
    VolumeManager(const VolumeManager&) = delete;
    VolumeManager& operator=(const VolumeManager&) = delete;

    // The arena file's name: the private run directory, "/.fs_lock_" and the identity of the
    // volume the path names (its file system device and inode in hex, or "b" and the device
    // number of a block device), so that every name of one volume meets in one arena; a path
    // that names nothing yet gets an injective encoding of its canonical form. Empty when the
    // run directory is unsafe (the reason is printed).
    static std::string _SharedArenaName(const char* devicePath);

    int IsError() const;
    int GetRole() const { return role_; }

    int CreatePartition(int index, int type, const char* name, const char* path, uint32_t nblks,
                        uint32_t firstlbn, int width, int height, int depth, float aspect,
                        float proxyratio, int proxydepth, int proxyregen);
    int ComputePartition(KQPartitionTable* entry, int type, const char* name, const char* path,
                         uint32_t nblks, uint32_t firstlbn, int width, int height, int depth,
                         float aspect, float proxyratio, int proxydepth, int proxyregen);
    int GetVolumeParameters(KQVolumeHeader* copy);
    int GetPartitionParameters(int index, KQPartitionTable* copy);
    uint32_t GetPartitionFrameDataSize(int index);
    int SetVolumeName(const char* name);
    int ReadVolumeHeader();
    int WriteVolumeHeader();
    void LockVolume();
    void UnlockVolume();
    int IsVolumeLock();
    int IsMasterRunning();
    int GetPartitionIndex(const char* name);
    int GetPartitionName(int index, char* buffer);
    char* GetPartitionNameList();
    PartitionManager* OpenPartition(int index);
    PartitionManager* OpenPartition(const char* name);

    unsigned long GetBlockSize();
    unsigned long GetNbDisk();
    int IsGravikTressoFS();
    int StartBurst();
    void SetMaxTransferSize(unsigned long bytes);
    unsigned long GetVolumeHeaderDiskBlockSize();
    unsigned long RoundUpToStripeBlocks(unsigned long blocks);
    unsigned long RoundUpToDisks(unsigned long blocks);
    SharedArena* GetSharedArenaPtr() { return arena_; }
    FSDevice* GetDevice() { return device_; }
    VolumeHeader* GetVolumeHeader() { return header_; }

private:
    int role_ = ROLE_FAILED;
    FSDevice* device_ = nullptr;
    SharedArena* arena_ = nullptr;
    VolumeHeader* header_ = nullptr;
    int ownerPid_ = 0; // a forked child that inherits the volume must not unregister its parent
};

} // namespace libio
