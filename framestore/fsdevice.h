// The storage device under a framestore volume. Every transfer and size question of the storage
// library goes through FSDevice; each process that opens a volume builds its own device object.
// On this system a volume is one large regular file on a local file system (sparse or
// preallocated), moved with direct I/O in whole blocks and falling back to buffered I/O where the
// file system or the buffer refuses it; a block device may serve instead once enabled.
// Transfers are positional, so processes need no lock around them.
#pragma once

#include <cstdint>
#include <string>

namespace libio {

class SharedArena;

class FSDevice {
public:
    explicit FSDevice(const char* name);
    virtual ~FSDevice();
    FSDevice(const FSDevice&) = delete;
    FSDevice& operator=(const FSDevice&) = delete;

    // Whole blocks of GetBlockSize() bytes; 0 on success, -1 after recording error 12 or 13.
    // The step size is the per-disk share of striped arrays; single devices ignore it.
    virtual int BlockRead(void* buffer, unsigned long firstBlock, unsigned long blockCount,
                          unsigned long stepSize) = 0;
    virtual int BlockWrite(const void* buffer, unsigned long firstBlock, unsigned long blockCount,
                           unsigned long stepSize) = 0;
    virtual unsigned long GetCapacity() = 0;
    virtual unsigned long GetBlockSize() = 0;
    virtual unsigned long GetMinIOSize() { return 1; }
    virtual unsigned long RoundUpToStripe(unsigned long bytes) = 0;
    virtual unsigned long RoundUpToDisks(unsigned long blocks) = 0;
    virtual unsigned long ComputeStepSize(unsigned long blocks) = 0;
    virtual unsigned long GetEventCount() { return eventCount_; }
    virtual unsigned long GetHardErrorCount(unsigned long) { return 0; }
    virtual unsigned long GetSoftErrorCount(unsigned long) { return 0; }
    virtual void SetMaxTransferSize(unsigned long) {}
    virtual unsigned long GetNbDisk() { return 1; }
    virtual int IsGravikTressoFS() { return 0; }
    virtual int StartBurst() { return 0; }

    // Whether transfers bypass the page cache (false after a buffered fallback at open).
    virtual bool UsesDirectIO() const { return false; }

    // What the device is, whatever name it was opened by: for a file its file system's device
    // and its inode, for a block device its device number and 0. False when unknown.
    virtual bool GetIdentity(uint64_t*, uint64_t*) const { return false; }

    const char* GetDeviceName() const { return name_.c_str(); }
    void SetEventCount(unsigned long n) { eventCount_ = n; }

private:
    std::string name_;
    unsigned long eventCount_ = 0;
};

// One regular file on a local file system. Blocks are 4,096 bytes, whatever the file system,
// so that a volume keeps its layout when its file moves.
class FSDeviceFile : public FSDevice {
public:
    static constexpr unsigned long kBlockSize = 4096;

    // Opens the file read-write, creating it (permissions 0660) when missing. With a size in
    // megabytes the capacity is that size and a shorter file is extended (sparse, or allocated
    // when Preallocate is set); with size 0 the capacity is the file's own size. When the file
    // cannot be given its size (a full disk, a file-size limit) it is left as it was: cut back
    // to its old size, or removed when this open made it.
    FSDeviceFile(const char* path, int sizeMegabytes);
    ~FSDeviceFile() override;

    static bool IsOfType(const char* path);
    // True when the directory of path lies on a network file system.
    static bool IsOnRemoteFileSystem(const char* path);
    // True for the statfs type codes of network file systems.
    static bool IsRemoteFileSystemType(long type);

    // Reserve the whole file's blocks when it is created or extended (default: sparse).
    static bool Preallocate;
    // Try direct I/O (default). Off, or refused by the file system, transfers go through the
    // page cache.
    static bool DirectIO;

    int BlockRead(void* buffer, unsigned long firstBlock, unsigned long blockCount,
                  unsigned long stepSize) override;
    int BlockWrite(const void* buffer, unsigned long firstBlock, unsigned long blockCount,
                   unsigned long stepSize) override;
    unsigned long GetCapacity() override { return capacity_; }
    unsigned long GetBlockSize() override { return kBlockSize; }
    unsigned long RoundUpToStripe(unsigned long bytes) override;
    unsigned long RoundUpToDisks(unsigned long blocks) override { return blocks; }
    unsigned long ComputeStepSize(unsigned long) override { return 0; }
    bool UsesDirectIO() const override { return directFd_ >= 0; }
    bool GetIdentity(uint64_t* device, uint64_t* inode) const override;
    // The largest single transfer, in blocks: larger ones are made of several calls.
    unsigned long GetMaxTransfer() const { return maxTransfer_; }

protected:
    // One call of a transfer: bytes at offset through the descriptor (pread or pwrite).
    virtual long Move(bool write, int fd, char* p, size_t bytes, long long offset);

    // For block devices: the descriptors are opened by the subclass.
    FSDeviceFile(const char* path, int bufferedFd, int directFd, unsigned long capacity,
                 int connectionError);

    int Transfer(bool write, void* buffer, unsigned long firstBlock, unsigned long blockCount);

    int fd_ = -1;
    int directFd_ = -1;
    unsigned long capacity_ = 0;
    // Blocks per call. A file takes a whole frame in one call (64 MB): split in two, a 2K frame's
    // transfer waited for its first part before the device saw the second. Block devices take
    // their queue's limit.
    unsigned long maxTransfer_ = 16384;
    int connectionError_;
};

// A whole block device, opened only when block devices are enabled (BlockDevicesEnabled, or the
// environment variable ZINTH_BLOCK_DEVICES=1): writing a volume onto the wrong disk destroys it.
// A transfer goes in calls of at most the device's own largest transfer (its queue limit, else
// 1,024 memory pages).
class FSDeviceBlock : public FSDeviceFile {
public:
    explicit FSDeviceBlock(const char* path);
    static bool IsOfType(const char* path);
    static bool BlockDevicesEnabled;
};

// Builds the device that the path names: a file path on a local file system gives a file
// device, an enabled block device a block device. Null after recording error 1 when no kind
// matches (a remote file system, a path under /dev/ that is no enabled block device), or after
// the device recorded its own failure. The arena is accepted for the striped kinds' locks and
// unused by these.
FSDevice* createFSDevice(const char* path, int sizeMegabytes, SharedArena* arena);

} // namespace libio
