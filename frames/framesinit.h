// The program's side of the framestore: the configuration (FrameStore, Clip), opening the volume
// as master at start-up (creating a missing file-backed volume), choosing and preparing the
// working partition, the partition's frame format as program-wide variables, the partition
// operations of the set-up page and closing the framestore at the end.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace libio {
struct KQPartitionTable;
}

constexpr int FRAMES_NAME_SIZE = 1024;
constexpr int FRAMES_PARTITION_NAME_SIZE = 128;

// Configuration.
extern char FrameStoreName[FRAMES_NAME_SIZE];                    // device path ("~": ZINTH_HOME)
extern char FrameStorePartitionName[FRAMES_PARTITION_NAME_SIZE]; // partition name
extern float FrameStoreSizeMb;                                   // size of a file-backed volume
extern char ClipBaseDirectory[FRAMES_NAME_SIZE];

// The current partition's frame format.
extern int FramesTotal;
extern int16_t FrameWidth, FrameHeight, FrameDepth;
extern unsigned long FrameStoreDisks;
extern uint32_t FrameBlockSizeIO, FrameStartBlock, FrameStepSize;
extern int Proxys;
extern int16_t ProxyWidth, ProxyHeight, ProxyDepth;
extern uint32_t ProxyBlockSizeIO, ProxyStartBlock, ProxyStepSize;
extern uint32_t FramePixelSize, FrameByteSize, FrameByteSizeIO, FrameDataSize;
extern uint32_t ProxyPixelSize, ProxyByteSize, ProxyByteSizeIO;
extern char ClipDirectory[FRAMES_NAME_SIZE];
extern pid_t FramesMainPid; // the process that ran FramesInit

int FramesConfig(const char* line);
void FramesInit();
void FramesUnInit();
void FramesLoadPartitionFormat();
// The frame depth codes a partition may hold for the program to open it (8-bit 130 and 131,
// 12-bit 132 to 134), and the proxy depths it opens beside frames of that many bits (of the
// partition being loaded: without proxy slots its frames' own code is taken too).
int FramesDepthOpens(int code);
int FramesProxyDepthOpens(int code, int frameBits);
// Writes the two reserved black frames 8 and 9.
void WriteReservedFrames();

// The partition directory: clip base ("~" replaced), "/", the device's last component, "/", the
// name made file-name-safe. Returns buffer.
char* FramesPartitionDirectory(char* buffer, int size, const char* devicePath, const char* name);
// The device path with a leading "~" standing for the installation directory.
void FramesExpandHome(char* out, int size, const char* path);

void ComputePartition(libio::KQPartitionTable* entry, int type, const char* name, uint32_t nblks,
                      uint32_t firstlbn, int width, int height, int depth, float aspect,
                      float proxyratio, int proxydepth);
void CreatePartition(int index, int type, const char* name, uint32_t nblks, uint32_t firstlbn,
                     int width, int height, int depth, float aspect, float proxyratio,
                     int proxydepth, int proxyregen, int initialise);
int CreatePartitionDir(int index, int report);
int InitalisePartition(int index);
int ReadVolumeHeader(int index);
void WriteVolumeHeader();

// The operator's Y/N answer at start-up; tests replace it. 1 yes, 0 no.
extern int (*FramesConfirm)();
int FramesConfirmKey();
// The reels' part of running out of free frames: centre the destination reel so the operator sees
// where the work stopped (none until the reels are built).
extern void (*FramesNoFreeFrameReels)();
// The clip libraries' side of a partition reset (none until the clip library exists).
extern void (*FramesResetClipLibraries)(const char* directory);
