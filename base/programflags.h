// Program-wide switches that the command line sets and the modules above the base read
// (framestore, video, audio, reels, the field effects). Start-up owns them; their load-time
// values are the defaults.
#pragma once

extern int Speed;               // profiling printout of the reverse-dominance field effect (-s)
extern int VideoOutputBlank;    // video output blanking (-B clears it)
extern int FrameStorePartition; // framestore partition to open (-P)
extern int AudioFilesCleanUp;   // delete the audio store's sound files when audio starts (-a)
extern int PartitionInitFlag;   // initialise the framestore partition at start (-i)
extern int VolumeInitFlag;      // initialise the framestore volume at start (-v)
extern int FrameCacheEnable;    // frame cache on (-k clears it)
extern int ReelsInitFlag;       // reset the desktop of reels at start (-r)

constexpr unsigned MAX_TRANSFER_CHUNK_DEFAULT = 4096;
extern unsigned MaxTransferChunk; // largest transfer chunk handed to the framestore (-T)

// After the current framestore partition was re-created or re-read (the partition set-up page):
// memory re-sized, graphics values and playback restarted. Start-up supplies the sequence.
void ReInitialise();
extern void (*ReInitialiseSequence)();
