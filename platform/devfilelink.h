// The wire of a device file served by a peer (see devfile.h): a Unix stream socket; each call
// is one request header (with the bytes of a write after it) and one reply header (with the
// bytes of a read after it). The position is the caller's: every read and write names its
// offset, so a peer that ignores offsets (a bus card) simply streams.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint32_t kDevFileMagic = 0x5a444631; // "ZDF1"

enum DevFileOp : uint32_t { kDevFileRead = 1, kDevFileWrite = 2 };

struct DevFileRequest {
    uint32_t magic;
    uint32_t op;
    uint64_t offset;
    uint64_t length;
};
static_assert(sizeof(DevFileRequest) == 24);

struct DevFileReply {
    uint32_t magic;
    int32_t error;  // errno of a refused call, 0 otherwise
    int64_t result; // bytes moved, -1 when refused
};
static_assert(sizeof(DevFileReply) == 16);

} // namespace platform
