// The table of contents of a data volume: its header, frame map and table of named data blocks
// in memory, the repository file that holds them on disk, and the checksummed 896-byte records
// that carry six copies of it at the start of the tape. Stored integers are big-endian.
#pragma once

#include "devices/datimecode.h"

#include <cstdint>
#include <string>

struct tocHeader_t {
    int32_t tapeFrames; // tape length in frames, also the frame map's length
    int32_t tocFrames;  // frames reserved for the table on tape
    int32_t maxDataBlocks;
    int32_t marker; // 6
    int32_t lastOpen[2];
    int32_t created[2];
    tcTimeCode_t endTC, nextFreeTC, startTC, tapeStartTC;
    int32_t unused;
    int32_t spare;
    char volumeName[64];
    uint32_t frameMapAddress; // meaningless once stored
    uint32_t entriesAddress;
};
static_assert(sizeof(tocHeader_t) == 176);

struct dvDataBlockEntry_t {
    char name[64];
    int32_t frames;
    tcTimeCode_t start;
    int32_t format;
    int32_t state; // 0 never used, 1 in use, 2 removed, -1 end of table
    int32_t marker;
    uint8_t zero[160];
};
static_assert(sizeof(dvDataBlockEntry_t) == 256);

constexpr int32_t kTocMaxFrames = 216000, kTocMaxEntries = 10000;
constexpr int kTocMapPieces = 422; // 512-byte pieces of the largest frame map
constexpr int kTocRecordBytes = 896, kTocRecordsPerFrame = 486;
constexpr int32_t kEntryFree = 0, kEntryInUse = 1, kEntryRemoved = 2, kEntryEnd = -1;

extern tocHeader_t dvVolumeHeader;
extern char FrameMap[kTocMapPieces * 512];
extern dvDataBlockEntry_t DataBlockEntries[kTocMaxEntries];
extern tocHeader_t tempTOC;

// What the last tape read found, for the log and for tests.
struct tocReadStats_t {
    int rejected, root, bitmap, dataBlock, omitted;
};
extern tocReadStats_t tocReadStats;

// Frames reserved for the table on tape, or -1 when the header has no frames or entries.
int computeTOCSize();
int writeTOCToDisk(const char* volumeName, int ignored = 0);
int readTOCFromDisk(const char* volumeName);
// The repository file of a volume ("" when the installation directory is unknown).
std::string tocFilePath(const char* volumeName);

int openTOC(int flags); // 0x10000 read, 0x20000 write
int closeTOC();
int writeTOC();
int readTOC(int rootOnly);

// One tape record from 512 payload bytes, and the record's checks: 0 passes, -1 fails.
void tocEncodeRecord(uint8_t* record, const void* payload, int32_t type, int32_t index,
                     int32_t count);
int tocCheckRecord(const uint8_t* record);
int writeEncoded(const void* payload, int32_t type, int32_t index, int32_t count);
int readEncoded(int ignored, uint8_t* record, int ignored2);
int writeToTape(const uint8_t* record);
int readFromTape(int ignored, uint8_t* record, int ignored2);

// Big-endian images of the header and an entry (and back), as the file and the tape keep them.
void tocHeaderToDisk(const tocHeader_t& in, uint8_t* out);
void tocHeaderFromDisk(const uint8_t* in, tocHeader_t* out);
void tocEntryToDisk(const dvDataBlockEntry_t& in, uint8_t* out);
void tocEntryFromDisk(const uint8_t* in, dvDataBlockEntry_t* out);
