// Conversion of the volume header between its stored big-endian form and host order.
#include "framestore/volumeformat.h"

#include <cstring>

#include "platform/byteorder.h"

namespace libio {

using namespace platform;

// Fields are placed one at a time at fixed byte offsets, matching the offsets asserted in the
// header, so host byte order never reaches the stored form. DecodePartitionTable reads the same
// offsets, and a field moved in one must move in the other. The output must have room for
// KQ_PARTITION_ENTRY_BYTES.
void EncodePartitionTable(const KQPartitionTable& e, uint8_t* o) {
    // Clears the bytes no field covers, such as 1162 to 1163 after the path, so the stored form
    // depends on the fields alone.
    std::memset(o, 0, KQ_PARTITION_ENTRY_BYTES);
    PutBE32(o + 0, e.nblks);
    PutBE32(o + 4, e.firstlbn);
    PutBE16(o + 8, uint16_t(e.type));
    std::memcpy(o + 10, e.name, 128);
    std::memcpy(o + 138, e.path, 1024);
    PutBE32(o + 1164, e.frames);
    PutBE16(o + 1168, uint16_t(e.width));
    PutBE16(o + 1170, uint16_t(e.height));
    PutBE16(o + 1172, uint16_t(e.depth));
    PutBEFloat(o + 1176, e.aspect);
    PutBE32(o + 1180, e.framestart);
    PutBE32(o + 1184, e.frameblocksize);
    PutBE32(o + 1188, e.framestepsize);
    PutBE16(o + 1192, uint16_t(e.proxies));
    PutBE32(o + 1196, uint32_t(e.proxyregen));
    PutBEFloat(o + 1200, e.proxyratio);
    PutBE16(o + 1204, uint16_t(e.proxywidth));
    PutBE16(o + 1206, uint16_t(e.proxyheight));
    PutBE16(o + 1208, uint16_t(e.proxydepth));
    PutBE32(o + 1212, e.proxystart);
    PutBE32(o + 1216, e.proxyblocksize);
    PutBE32(o + 1220, e.proxystepsize);
}

void DecodePartitionTable(const uint8_t* i, KQPartitionTable* e) {
    std::memset(e, 0, sizeof *e);
    e->nblks = GetBE32(i + 0);
    e->firstlbn = GetBE32(i + 4);
    // The cast restores the sign: an unused entry's -1 is stored as 0xFFFF and comes back as -1.
    e->type = int16_t(GetBE16(i + 8));
    std::memcpy(e->name, i + 10, 128);
    std::memcpy(e->path, i + 138, 1024);
    e->frames = GetBE32(i + 1164);
    e->width = int16_t(GetBE16(i + 1168));
    e->height = int16_t(GetBE16(i + 1170));
    e->depth = int16_t(GetBE16(i + 1172));
    e->aspect = GetBEFloat(i + 1176);
    e->framestart = GetBE32(i + 1180);
    e->frameblocksize = GetBE32(i + 1184);
    e->framestepsize = GetBE32(i + 1188);
    e->proxies = int16_t(GetBE16(i + 1192));
    e->proxyregen = int32_t(GetBE32(i + 1196));
    e->proxyratio = GetBEFloat(i + 1200);
    e->proxywidth = int16_t(GetBE16(i + 1204));
    e->proxyheight = int16_t(GetBE16(i + 1206));
    e->proxydepth = int16_t(GetBE16(i + 1208));
    e->proxystart = GetBE32(i + 1212);
    e->proxyblocksize = GetBE32(i + 1216);
    e->proxystepsize = GetBE32(i + 1220);
}

void EncodeVolumeHeader(const KQVolumeHeader& h, uint8_t* o) {
    std::memset(o, 0, KQ_VOLUME_HEADER_BYTES);
    PutBE16(o + 0, h.magic);
    PutBEFloat(o + 4, h.version);
    std::memcpy(o + 8, h.device, 128);
    std::memcpy(o + 136, h.name, 128);
    PutBE32(o + 268, h.datablks);
    // Entry 15 starts at 272 + 15 * 1224 = 18632 and ends at 19856, which leaves the four reserved
    // bytes at the end zero.
    for (int i = 0; i < KQ_NPARTAB; ++i)
        EncodePartitionTable(h.partitions[i], o + 272 + i * KQ_PARTITION_ENTRY_BYTES);
}

void DecodeVolumeHeader(const uint8_t* in, KQVolumeHeader* h) {
    std::memset(h, 0, sizeof *h);
    h->magic = GetBE16(in + 0);
    h->version = GetBEFloat(in + 4);
    std::memcpy(h->device, in + 8, 128);
    std::memcpy(h->name, in + 136, 128);
    h->datablks = GetBE32(in + 268);
    for (int i = 0; i < KQ_NPARTAB; ++i)
        DecodePartitionTable(in + 272 + i * KQ_PARTITION_ENTRY_BYTES, &h->partitions[i]);
}

// KnownDepth relies on the 0 returned for an unknown code, so a new code needs a nonzero result at
// width 1.
uint32_t DepthBytesPerLine(int w, int depth) {
    uint32_t width = uint32_t(w);
    switch (depth) {
    case 3:
    case 130:
        // Lines are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
        return (3 * width + 3) / 4 * 4;
    case 4:
    case 131:
        return 4 * width;
    case 8:
    case 132:
        return 8 * width;
    case 128:
    case 133:
        // Pixels are packed in groups of 8 taking 36 bytes, and a started group counts whole:
        // width 9 takes 72 bytes.
        return 36 * ((width + 7) / 8);
    case 129:
    case 134:
        // Pairs of pixels take 12 bytes, so width 3 takes 24.
        return 12 * ((width + 1) / 2);
    default:
        return 0;
    }
}

} // namespace libio
