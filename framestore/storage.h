// The storage function interface: one open framestore volume and one current partition per
// process, and the calls that the rest of the program makes on them. Calls marked "no volume"
// answer -1 (or null) without recording an error while no volume is open; the others need an
// open volume (or partition). Failed frame transfers run the installed storage error handler
// (IoSetErrorHandler) before returning -1.
#pragma once

#include <cstdint>

#include "framestore/partitionmanager.h"
#include "framestore/volumeformat.h"

namespace libio {
class SharedArena;
class VolumeManager;
} // namespace libio

// Volume: master non-zero opens as the master (refused with error 15 while a live master is
// attached), 0 as a slave; init writes a fresh volume header. sizeMegabytes sizes a framestore
// held in one file (0: the file's own size). 0 or -1; on -1 nothing is open.
int OpenVolume(const char* devicePath, int sizeMegabytes, int master, int init);
int CloseVolume();
libio::VolumeManager* getCurrentVolumeManager();

int ReadVolumeHeaderL();             // no volume
int WriteVolumeHeaderL();            // no volume
int SetVolumeName(const char* name); // no volume
int LockVolume();                    // no volume
int UnlockVolume();                  // no volume
int IsVolumeLock();                  // no volume
int IsMasterRunning();               // no volume
unsigned long GetDiskBlockSize();
int GetVolumeParameters(libio::KQVolumeHeader* copy); // no volume
unsigned long GetVolumeHeaderDiskBlockSize();
int GetPartitionIndex(const char* name);       // no volume
int GetPartitionName(int index, char* buffer); // no volume
char* GetPartitionNameList();                  // no volume; free() the result
int CreatePartitionL(int index, int type, const char* name, const char* path, uint32_t nblks,
                     uint32_t firstlbn, int width, int height, int depth, float aspect,
                     float proxyratio, int proxydepth, int proxyregen); // no volume
int ComputePartitionL(libio::KQPartitionTable* entry, int type, const char* name, const char* path,
                      uint32_t nblks, uint32_t firstlbn, int width, int height, int depth,
                      float aspect, float proxyratio, int proxydepth,
                      int proxyregen); // no volume
int GetPartitionParameters(int index, libio::KQPartitionTable* copy);
uint32_t GetPartitionFrameDataSize(int index);

// Partition: opening makes its reference map the current map of the frame-reference calls.
int OpenPartition(int index); // no volume
int ClosePartition();
libio::PartitionManager* getCurrentPartitionManager();

// Frame transfers of the current partition (see PartitionManager for the buffers they take:
// frame buffers of getFrameBufferByteSize() bytes, proxy buffers of getProxyBufferByteSize()).
int ReadVideoFrame(void* buffer, int frame, void* packBuffer);
int WriteVideoFrame(void* buffer, int frame, int proxyMode, void* proxyBuffer);
int WritePackFrame(void* buffer, int frame, int proxyMode, void* proxyBuffer);
int ReadDataFrame(void* buffer, int frame);
int WriteDataFrame(void* buffer, int frame);
int ReadProxyL(void* buffer, int frame, void* packBuffer);
int WriteProxyL(void* buffer, int frame, int proxyMode, void* proxyBuffer);
int ReadFrameListL(libio::FS_FrameList* list, int count, void* packBuffer, int stride);
int ReadProxyListL(libio::FS_FrameList* list, int count);
int BlockRead(void* buffer, unsigned long firstBlock, unsigned long blocks, unsigned long step);
int BlockWrite(const void* buffer, unsigned long firstBlock, unsigned long blocks,
               unsigned long step);
uint32_t getProxyBufferByteSize();

void SetMaxTransferSize(unsigned long bytes);
unsigned long GetNbDisk();
unsigned long RoundUpToStripe(unsigned long blocks);
unsigned long RoundUpToDisks(unsigned long blocks);
int IsGravikTressoFS();
int StartBurst();
libio::SharedArena* GetSharedArenaPtr();
int CopyFrameLocal(int frame);
