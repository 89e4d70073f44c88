// The storage function interface over the process's current volume and partition.
#include "framestore/storage.h"

#include "framestore/framerefs.h"
#include "framestore/ioerror.h"
#include "framestore/volumemanager.h"

using libio::IoClearError;
using libio::IoGetError;
using libio::PartitionManager;
using libio::VolumeManager;

namespace {

// These three variables are the state behind the whole storage interface: one volume and at most
// one partition taken from it. OpenVolume and OpenPartition set them, CloseVolume and
// ClosePartition clear them, and the other calls forward to the object they point to. A partition
// is open only while its volume is, so closing runs partition first, then volume. A forked child
// inherits the pointers, and can call CloseVolume before it attaches for itself.
VolumeManager* gVolume = nullptr;
PartitionManager* gPartition = nullptr;
// Stays -1 while no partition is open; CreatePartitionL compares it to see whether the open
// partition is the one being redefined.
int gPartitionIndex = -1;

// Used by the calls that have no error value to give back for a missing volume, so an open volume
// is their precondition.
VolumeManager* Volume() {
    IO_ASSERT(gVolume);
    return gVolume;
}

PartitionManager* Partition() {
    IO_ASSERT(gPartition);
    return gPartition;
}

// Only -1 counts as failure and runs the handler; every other result reaches the caller unchanged.
int Transfer(int rc) {
    if (rc == -1) libio::IoErrorHandler();
    return rc;
}

} // namespace

int OpenVolume(const char* devicePath, int sizeMegabytes, int master, int init) {
    // The previous volume goes first, so a failed open leaves nothing open, not even what was open
    // before.
    CloseVolume();
    // The constructor has no return value and reports through the error registry. Clearing comes
    // after CloseVolume, so an old error or one from closing is not taken for a failure of this
    // open.
    IoClearError();
    gVolume = new VolumeManager(devicePath, sizeMegabytes, master, init);
    // The error is not cleared on this path, so the caller can still ask IoGetError for the
    // reason, such as a master already running.
    if (IoGetError() != 0 || gVolume->GetRole() == VolumeManager::ROLE_FAILED) {
        delete gVolume;
        gVolume = nullptr;
        return -1;
    }
    return 0;
}

int CloseVolume() {
    // The partition manager came from this volume and must be gone before the volume is deleted.
    ClosePartition();
    delete gVolume;
    gVolume = nullptr;
    return 0;
}

VolumeManager* getCurrentVolumeManager() {
    return gVolume;
}

int ReadVolumeHeaderL() {
    // Any result other than -1 counts as success and becomes 0.
    return gVolume && gVolume->ReadVolumeHeader() != -1 ? 0 : -1;
}
int WriteVolumeHeaderL() {
    return gVolume && gVolume->WriteVolumeHeader() != -1 ? 0 : -1;
}
int SetVolumeName(const char* name) {
    return gVolume ? gVolume->SetVolumeName(name) : -1;
}

int LockVolume() {
    if (!gVolume) return -1;
    gVolume->LockVolume();
    return 0;
}

int UnlockVolume() {
    if (!gVolume) return -1;
    gVolume->UnlockVolume();
    return 0;
}

// Answers 0 when nobody holds the volume lock, the holder's process id when somebody does, and -1
// with no volume open. A holder that was killed no longer counts.
int IsVolumeLock() {
    if (!gVolume) return -1;
    IoClearError();
    return gVolume->IsVolumeLock();
}

int IsMasterRunning() {
    return gVolume ? gVolume->IsMasterRunning() : -1;
}
unsigned long GetDiskBlockSize() {
    return Volume()->GetBlockSize();
}

int GetVolumeParameters(libio::KQVolumeHeader* copy) {
    return gVolume ? gVolume->GetVolumeParameters(copy) : -1;
}

unsigned long GetVolumeHeaderDiskBlockSize() {
    return Volume()->GetVolumeHeaderDiskBlockSize();
}
int GetPartitionIndex(const char* name) {
    return gVolume ? gVolume->GetPartitionIndex(name) : -1;
}
int GetPartitionName(int index, char* buffer) {
    return gVolume ? gVolume->GetPartitionName(index, buffer) : -1;
}
char* GetPartitionNameList() {
    return gVolume ? gVolume->GetPartitionNameList() : nullptr;
}

int CreatePartitionL(int index, int type, const char* name, const char* path, uint32_t nblks,
                     uint32_t firstlbn, int width, int height, int depth, float aspect,
                     float proxyratio, int proxydepth, int proxyregen) {
    if (!gVolume) return -1;
    // The open partition of that index must not keep using the old layout.
    if (gPartition && gPartitionIndex == index) ClosePartition();
    return gVolume->CreatePartition(index, type, name, path, nblks, firstlbn, width, height, depth,
                                    aspect, proxyratio, proxydepth, proxyregen) == 0
               ? 0
               : -1;
}

int ComputePartitionL(libio::KQPartitionTable* entry, int type, const char* name, const char* path,
                      uint32_t nblks, uint32_t firstlbn, int width, int height, int depth,
                      float aspect, float proxyratio, int proxydepth, int proxyregen) {
    if (!gVolume) return -1;
    // Unlike CreatePartitionL, this passes the manager's result on as it is and leaves the open
    // partition alone.
    return gVolume->ComputePartition(entry, type, name, path, nblks, firstlbn, width, height, depth,
                                     aspect, proxyratio, proxydepth, proxyregen);
}

int GetPartitionParameters(int index, libio::KQPartitionTable* copy) {
    return Volume()->GetPartitionParameters(index, copy);
}

uint32_t GetPartitionFrameDataSize(int index) {
    return Volume()->GetPartitionFrameDataSize(index);
}

int OpenPartition(int index) {
    if (!gVolume) return -1;
    // As with volumes, a failed open leaves no partition current, and the index stays -1.
    ClosePartition();
    gPartition = gVolume->OpenPartition(index);
    if (!gPartition) return -1;
    gPartitionIndex = index;
    // Runs only once the new partition is in place; ClosePartition undoes it with
    // resetFrameRefMap.
    initFrameRefMap();
    return 0;
}

int ClosePartition() {
    // The reference map is let go while the partition still exists. Without an open partition
    // there is nothing to reset, which makes repeated closing harmless.
    if (gPartition) resetFrameRefMap();
    delete gPartition;
    gPartition = nullptr;
    gPartitionIndex = -1;
    return 0;
}

PartitionManager* getCurrentPartitionManager() {
    return gPartition;
}

int ReadVideoFrame(void* buffer, int frame, void* packBuffer) {
    return Transfer(Partition()->ReadVideoFrame(buffer, frame, packBuffer));
}
int WriteVideoFrame(void* buffer, int frame, int proxyMode, void* proxyBuffer) {
    return Transfer(Partition()->WriteVideoFrame(buffer, frame, proxyMode, proxyBuffer));
}
int WritePackFrame(void* buffer, int frame, int proxyMode, void* proxyBuffer) {
    return Transfer(Partition()->WritePackFrame(buffer, frame, proxyMode, proxyBuffer));
}
int ReadDataFrame(void* buffer, int frame) {
    return Transfer(Partition()->ReadDataFrame(buffer, frame));
}
int WriteDataFrame(void* buffer, int frame) {
    return Transfer(Partition()->WriteDataFrame(buffer, frame));
}
int ReadProxyL(void* buffer, int frame, void* packBuffer) {
    return Transfer(Partition()->ReadProxy(buffer, frame, packBuffer));
}
int WriteProxyL(void* buffer, int frame, int proxyMode, void* proxyBuffer) {
    return Transfer(Partition()->WriteProxy(buffer, frame, proxyMode, proxyBuffer));
}
int ReadFrameListL(libio::FS_FrameList* list, int count, void* packBuffer, int stride) {
    return Transfer(Partition()->ReadFrameList(list, count, packBuffer, stride));
}
int ReadProxyListL(libio::FS_FrameList* list, int count) {
    return Transfer(Partition()->ReadProxyList(list, count));
}
int BlockRead(void* buffer, unsigned long firstBlock, unsigned long blocks, unsigned long step) {
    // Block transfers bypass Transfer, so a failure here does not run the storage error handler
    // from this layer; the caller has to test the result.
    return Partition()->BlockRead(buffer, firstBlock, blocks, step);
}
int BlockWrite(const void* buffer, unsigned long firstBlock, unsigned long blocks,
               unsigned long step) {
    return Partition()->BlockWrite(buffer, firstBlock, blocks, step);
}
uint32_t getProxyBufferByteSize() {
    return Partition()->getProxyBufferByteSize();
}

void SetMaxTransferSize(unsigned long bytes) {
    Volume()->SetMaxTransferSize(bytes);
}
unsigned long GetNbDisk() {
    return Volume()->GetNbDisk();
}
unsigned long RoundUpToStripe(unsigned long blocks) {
    return Volume()->RoundUpToStripeBlocks(blocks);
}
unsigned long RoundUpToDisks(unsigned long blocks) {
    return Volume()->RoundUpToDisks(blocks);
}
int IsGravikTressoFS() {
    return Volume()->IsGravikTressoFS();
}
int StartBurst() {
    return Volume()->StartBurst();
}
libio::SharedArena* GetSharedArenaPtr() {
    return Volume()->GetSharedArenaPtr();
}
int CopyFrameLocal(int frame) {
    // The same frame number comes back; no pixels are moved and no volume needs to be open.
    return frame;
}
