// The framestore volume header as it lies on the device: a 19,860-byte big-endian record at
// block 0 naming the volume and carrying 16 partition entries. In memory (and in the shared
// arena) the same record is held in host byte order with the same field offsets; Encode and
// Decode convert between the two.
#pragma once

#include <cstddef>
#include <cstdint>

namespace libio {

constexpr int KQ_NPARTAB = 16;
constexpr uint16_t KQ_VOLUME_MAGIC = 0xCAFE;
constexpr size_t KQ_VOLUME_HEADER_BYTES = 19860;
constexpr size_t KQ_PARTITION_ENTRY_BYTES = 1224;
constexpr int KQ_FRAME_ID_BYTES = 16;

enum KQPtype : int16_t { KQ_PTYPE_UNUSED = -1, KQ_PTYPE_FRAMES = 0 };

struct KQPartitionTable {
    uint32_t nblks;
    uint32_t firstlbn;
    int16_t type;
    char name[128];
    char path[1024];
    uint8_t pad0[2];
    uint32_t frames;
    int16_t width;
    int16_t height;
    int16_t depth;
    uint8_t pad1[2];
    float aspect;
    uint32_t framestart;
    uint32_t frameblocksize;
    uint32_t framestepsize;
    int16_t proxies;
    uint8_t pad2[2];
    int32_t proxyregen;
    float proxyratio;
    int16_t proxywidth;
    int16_t proxyheight;
    int16_t proxydepth;
    uint8_t pad3[2];
    uint32_t proxystart;
    uint32_t proxyblocksize;
    uint32_t proxystepsize;
};
static_assert(sizeof(KQPartitionTable) == KQ_PARTITION_ENTRY_BYTES);
static_assert(offsetof(KQPartitionTable, name) == 10);
static_assert(offsetof(KQPartitionTable, path) == 138);
static_assert(offsetof(KQPartitionTable, frames) == 1164);
static_assert(offsetof(KQPartitionTable, aspect) == 1176);
static_assert(offsetof(KQPartitionTable, proxies) == 1192);
static_assert(offsetof(KQPartitionTable, proxyregen) == 1196);
static_assert(offsetof(KQPartitionTable, proxywidth) == 1204);
static_assert(offsetof(KQPartitionTable, proxystart) == 1212);
static_assert(offsetof(KQPartitionTable, proxystepsize) == 1220);

struct KQVolumeHeader {
    uint16_t magic;
    uint8_t reserved0[2];
    float version;
    char device[128];
    char name[128];
    uint8_t reserved1[4];
    uint32_t datablks;
    KQPartitionTable partitions[KQ_NPARTAB];
    uint8_t reserved2[4];
};
static_assert(sizeof(KQVolumeHeader) == KQ_VOLUME_HEADER_BYTES);
static_assert(offsetof(KQVolumeHeader, version) == 4);
static_assert(offsetof(KQVolumeHeader, device) == 8);
static_assert(offsetof(KQVolumeHeader, name) == 136);
static_assert(offsetof(KQVolumeHeader, datablks) == 268);
static_assert(offsetof(KQVolumeHeader, partitions) == 272);
static_assert(offsetof(KQVolumeHeader, reserved2) == 19856);

// Big-endian stored form <-> host record; out and in hold KQ_VOLUME_HEADER_BYTES bytes.
void EncodeVolumeHeader(const KQVolumeHeader& header, uint8_t* out);
void DecodeVolumeHeader(const uint8_t* in, KQVolumeHeader* header);
void EncodePartitionTable(const KQPartitionTable& entry, uint8_t* out);
void DecodePartitionTable(const uint8_t* in, KQPartitionTable* entry);

// Bytes per line of a framestore depth code at a width; 0 for a code outside the table.
uint32_t DepthBytesPerLine(int width, int depth);

} // namespace libio
