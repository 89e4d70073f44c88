// The shared volume header: the object in the volume's arena through which every attached
// process reads and changes the volume header image, registers as master or slave, holds the
// advisory volume lock and opens partitions. It also keeps the frame reference map of every
// partition opened during the arena's life.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framestore/sharedarena.h"
#include "framestore/volumeformat.h"

namespace libio {

class FSDevice;
class FrameRefMapSA;
class PartitionManager;

// Fills a partition's new reference map from its clip libraries (the clip-library layer
// installs it): 0 on success, non-zero when the partition directory cannot be scanned or read.
// Without a filler a new map starts with every frame free.
typedef int (*PartitionMapFiller)(FrameRefMapSA* map, const char* partitionPath);
void SetPartitionMapFiller(PartitionMapFiller filler);
// The filler's account of a refusal (the file it could not read and why, and what the operator
// can do), kept per thread for the caller whose open failed; empty texts clear it.
void SetPartitionMapFailure(const char* text, const char* advice);
const char* PartitionMapFailure();
const char* PartitionMapAdvice();

class VolumeHeader {
public:
    // With init set, creates and writes a fresh header; else reads it from the device. Failures
    // are recorded in the error registry only.
    VolumeHeader(FSDevice* device, SharedArena* arena, int init);
    void FreeArena(SharedArena* arena);
    // Whether an attaching process may rely on this object as it lies in the arena: its lock,
    // its counts, the header image and every reference map in range and whole. *why says what
    // is wrong.
    bool IsSound(const SharedArena& arena, const ProcessRegistry& registry, FSDevice* device,
                 std::string* why) const;
    // The arena's registry of attached processes, which decides whether a caller is alone.
    void AttachRegistry(ProcessRegistry* registry) { registry_.set(registry); }

    int RegisterMasterPid();
    void UnregisterMasterPid();
    void RegisterSlavePid();
    void UnregisterSlavePid();
    int IsMasterRunning() const { return masterPid_ != 0; }
    int GetMasterPid() const { return masterPid_; }
    int GetNbUsers() const { return nbUsers_.load(); }

    int GetPartitionIndex(const char* name);
    int GetPartitionName(int index, char* buffer);
    char* GetPartitionNameList();

    // Fills entry index of the shared image (not the device); only the master alone on the
    // volume may. Refuses (error 20) a layout that is not on the device, overlaps a partition in
    // use, has a relative path or an unknown depth, or leaves no frames beyond the reserved ten.
    int CreatePartition(int index, int type, const char* name, const char* path, uint32_t nblks,
                        uint32_t firstlbn, int width, int height, int depth, float aspect,
                        float proxyratio, int proxydepth, int proxyregen, FSDevice* device);

    uint32_t GetVolumeHeaderDiskByteSize() const { return diskByteSize_; }
    int GetVolumeParameters(KQVolumeHeader* copy);
    int GetPartitionParameters(int index, KQPartitionTable* copy);
    uint32_t GetPartitionFrameDataSize(int index);
    int SetVolumeName(const char* name);
    int Read(FSDevice* device, SharedArena* arena);
    int Write(FSDevice* device);

    void LockVolume();
    void UnlockVolume();
    int IsVolumeLock();

    PartitionManager* OpenPartition(int index, FSDevice* device, SharedArena* arena);
    // The map of a partition opened during the arena's life, else null.
    FrameRefMapSA* GetFrameRefMap(int index);

    // Fills one entry from the frame format and the device geometry: 0, or -1 when the path is
    // relative or a depth code is unknown (the entry is then left unused).
    static int ComputePartition(KQPartitionTable* entry, int type, const char* name,
                                const char* path, uint32_t nblks, uint32_t firstlbn, int width,
                                int height, int depth, float aspect, float proxyratio,
                                int16_t proxydepth, int proxyregen, FSDevice* device);
    static uint32_t ComputeFrameDataSize(int width, int height, int depth);
    static int UnixValidName(char* destination, const char* source, int length);
    static void SetUnusedEntry(KQPartitionTable* entry);
    // Whether a stored entry can be used as a frame partition on this device: every field that
    // sizes memory or transfers agrees with the layout its frame format gives and lies on the
    // device. False with *why naming the first field that does not.
    static bool CheckPartitionEntry(const KQPartitionTable& entry, FSDevice* device,
                                    uint32_t headerBlocks, std::string* why);

private:
    int _Create(FSDevice* device, SharedArena* arena);
    int _Read(FSDevice* device, SharedArena* arena);
    int _Write(FSDevice* device);
    int _ReAllocVH(FSDevice* device, SharedArena* arena);
    void _FreeVH(SharedArena* arena);
    bool _IsAlone();
    bool _IsMasterAndAlone();
    KQVolumeHeader* image() const { return image_.get(); }

    SpinLock lock_;
    int32_t masterPid_ = 0;
    int32_t lockPid_ = 0;
    uint64_t masterStart_ = 0;
    uint64_t lockStart_ = 0;
    std::atomic<int32_t> nbUsers_{0};
    uint32_t diskByteSize_ = 0;
    platform::OffsetPtr<KQVolumeHeader> image_;
    platform::OffsetPtr<FrameRefMapSA> maps_[KQ_NPARTAB];
    platform::OffsetPtr<ProcessRegistry> registry_;
    int32_t mapStale_[KQ_NPARTAB] = {};
};

} // namespace libio
