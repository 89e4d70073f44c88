// The IFF container under version-4 TDI image files: typed chunks and nested groups read and
// written straight on a file descriptor, with the three alignment families of group ids,
// streams that cannot seek, groups written before their size is known and a reader that can
// follow a file another process is still writing. One IffContext per open group level.
#pragma once

#include <cstdint>

struct IffContext;
using IffHandler = int (*)(IffContext*);

struct IffContext {
    IffContext* parent = nullptr;
    const char* path = nullptr; // owned by the client, copied into child contexts
    int32_t fd = -1;
    uint32_t serial = 0;
    uint32_t flags = 0;
    int32_t ckId = 0; // current chunk id; after a read also a negative result
    uint32_t ckSize = 0;
    int32_t subtype = 0;
    uint32_t consumed = 0; // bytes of the current chunk's data moved so far
    uint32_t position = 0; // file offset of the descriptor, counted from the open
    uint32_t bound = 0;    // where this level's data end
    int32_t alignMask = 0;
    int32_t depth = 0;
    int32_t waitCount = 0; // clock ticks a read waits for data still being written
    IffHandler formHandler = nullptr, catHandler = nullptr, listHandler = nullptr,
               propHandler = nullptr;
    void* client = nullptr;
    void* client2 = nullptr;
};

// Four-character ids as the big-endian word they are stored as.
constexpr int32_t IffId(const char (&s)[5]) {
    return int32_t(uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
                   uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3])));
}

enum : uint32_t {
    IFF_READ = 0x1,
    IFF_WRITE = 0x2,
    IFF_STREAM = 0x10,
    IFF_STDID = 0x100,
    IFF_LISTMARK = 0x200,
    IFF_FORM = 0x400,
    IFF_CAT = 0x800,
    IFF_LIST = 0x1200,
    IFF_PROP = 0x2000,
    IFF_FAMILYMASK = 0xff00,
};

// Size-field values: a writer asks for an unknown size with any of the four marks; the header
// then gets IFF_SIZE_PATCH on a seekable file, IFF_SIZE_STREAM on a stream.
enum : uint32_t {
    IFF_SIZE_UNKNOWN = 0x80000000u,
    IFF_SIZE_PATCH = 0x80000001u,
    IFF_SIZE_STREAM = 0x80000002u,
    IFF_TOP_BOUND = 0xFFFFFFF0u,
};

// Result codes (0 success, positive: a chunk id).
enum {
    IFF_END = -1,
    IFF_ERR_SYSTEM = -3,
    IFF_ERR_BADID = -4,
    IFF_ERR_NOCHUNK = -6,
    IFF_ERR_SHORT = -8,
    IFF_ERR_STRUCTURE = -9,
    IFF_ERR_ENDSTREAM = -10,
    IFF_ERR_EOF = -11,
    IFF_ERR_EOFPART = -12,
    IFF_ERR_PATH = -13,
    IFF_SKIPGROUP = -14,
    IFF_ERR_FDTYPE = -15,
    IFF_ERR_NOTIFF = -16,
    IFF_ERR_BOUND = -17,
    IFF_ERR_PROP = -18,
    IFF_ERR_NOEOVC = -19,
    IFF_ERR_SIZE = -20,
    IFF_ERR_NOGROUPID = -21,
    IFF_ERR_OPENCHUNK = -22,
    IFF_ERR_EOVCSIZE = -23,
    IFF_ERR_GEND = -24,
    IFF_ERR_STREAMSKIP = -25,
    IFF_ERR_NOTSTART = -26,
    IFF_ERR_NOPARENT = -29,
    IFF_ERR_FILESKIP = -32,
};

// Groups nest at most this deep: every level costs a stack frame of the reader.
inline constexpr int IFF_MAX_DEPTH = 64;

// Reading.
int _OpenRIff(IffContext* ctx);
int _OpenRGrp(IffContext* parent, IffContext* child);
int _CloseRGrp(IffContext* child);
int _GetChkHdr(IffContext* ctx);
int _GetFChkHdr(IffContext* ctx);
int _ReadBytes(IffContext* ctx, void* buffer, uint32_t count);
int _RawRead(IffContext* ctx, void* buffer, uint32_t count);
void _WaitBytes(int ticks);
int _ParseList(IffContext* ctx, const IffContext* props);
int _ParseCat(IffContext* ctx);
int _ParseIff(IffContext* ctx);
int _SkipGrp(IffContext* ctx);
int _CheckStdId(IffContext* ctx);

// Writing.
int _OpenWIff(IffContext* ctx);
int _PutChkHdr(IffContext* ctx);
int _WriteBytes(IffContext* ctx, const void* data, uint32_t count);
int _RawWrite(IffContext* ctx, const void* data, uint32_t count);
int _PutChkEnd(IffContext* ctx);
int _OpenWGrp(IffContext* parent, IffContext* child);
int _CloseWGrp(IffContext* child);
int _PutChunk(IffContext* ctx, int32_t id, int32_t size, const void* data);
