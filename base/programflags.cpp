// Program-wide switches set from the command line, and their defaults.
#include "base/programflags.h"

int Speed = 0;
int VideoOutputBlank = 1;
int FrameStorePartition = 0;
int AudioFilesCleanUp = 0;
int PartitionInitFlag = 0;
int VolumeInitFlag = 0;
int FrameCacheEnable = 1;
int ReelsInitFlag = 0;
unsigned MaxTransferChunk = MAX_TRANSFER_CHUNK_DEFAULT;

void (*ReInitialiseSequence)() = nullptr;

void ReInitialise() {
    if (ReInitialiseSequence) ReInitialiseSequence();
}
