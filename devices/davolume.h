// Mounting a data volume of the data-archive card: the mount parameters, the card lock that
// keeps a second process out, creating a volume and reading its table of contents, the data
// formats, and the volume queries (frame size, free space, data block lookup and removal).
#pragma once

#include "devices/datoc.h"

#include <cstdint>

struct dvMountParams_t {
    int32_t unit; // 0 only
    int32_t flags;
    int32_t mode;       // 0 video, 1 data, 2 third mode
    int32_t tapeLength; // frames, when creating
    int32_t format;
    char volumeName[64];
};

// Mount flags.
constexpr int32_t kMountReadOnly = 0x1, kMountArchive = 0x2, kMountCreate = 0x4,
                  kMountCheckLabel = 0x8, kMountNoCard = 0x10, kMountTocFromTape = 0x20,
                  kMountTocOnTape = 0x40;

struct dvFreeInfo_t {
    int32_t freeFrames;
    int32_t format;
    int32_t frameSize;
    int64_t freeBytes;
};

int dvMount(dvMountParams_t params);
int dvUnmount(int handle, int = 0, int = 0, int = 0);
void dvWriteTocFlag(int value);
// The installation's repository directory, rewritten at every call; "" (and a report) when
// the library's directory is unknown.
const char* getRepositoryPath();
int getDefaultFormat();
int dvGetFrameSize(int format, int32_t* size);
int dvGetFree(int handle, dvFreeInfo_t* info);
int dvGetDBInfo(int handle, const char* name, dvDataBlockEntry_t** entries, int32_t* count);
int dvRemoveDataBlock(int handle, const char* name);
char* dvGetVolumeName(int handle); // the caller frees it
int dvGetParam(...);
int dvSetParam(...);

// A volume name that may become a directory and file name: 1 to 63 printable characters,
// no '/', not "." or "..".
bool dvVolumeNameValid(const char* name);
// The card lock's file (in the user's private run directory); "" when there is none.
std::string dvLockPath();
// Releases the card lock when it is held: 0, or -1 when the unlock failed.
int dvReleaseLock();
extern int writeTocOnUnmount;
// Puts the mount's once-a-process set-up and its handle counter back (tests only).
void dvVolumeResetForTest();
