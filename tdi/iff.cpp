// The IFF container: chunk headers, padding, groups of known and unknown size on files and
// streams, and the group handlers that a reader hangs on each family of group ids.
#include "tdi/iff.h"

#include "platform/byteorder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Reads and writes nested chunk groups through one descriptor, with one IffContext per nesting
// level. Opening a group copies the context into a child, which then does the I/O; closing it adds
// the bytes the child moved back to the parent. A parent must therefore stay idle while its child
// is open, as only the child's position follows the descriptor. Readers move on by asking for the
// next header, which first passes over the rest of the current chunk. Writers end each chunk
// explicitly, and that is where padding, patched sizes and end markers go out.
struct StdId {
    int32_t id;
    uint32_t family;
    int32_t mask; // -1: alignment unchanged
};
// The order matters: the index that _CheckStdId returns is compared with kFirstProp and kPath, so
// ids allowed at the top come first, then the PROP ids, then the two without a family.
const StdId kStdIds[14] = {
    {IffId("FOR4"), IFF_FORM, 3}, {IffId("FORM"), IFF_FORM, 1}, {IffId("FOR8"), IFF_FORM, 7},
    {IffId("CAT4"), IFF_CAT, 3},  {IffId("CAT "), IFF_CAT, 1},  {IffId("CAT8"), IFF_CAT, 7},
    {IffId("LIS4"), IFF_LIST, 3}, {IffId("LIST"), IFF_LIST, 1}, {IffId("LIS8"), IFF_LIST, 7},
    {IffId("PRO4"), IFF_PROP, 3}, {IffId("PROP"), IFF_PROP, 1}, {IffId("PRO8"), IFF_PROP, 7},
    {IffId("PATH"), 0, -1},       {IffId("INCL"), 0, -1},
};
constexpr int kFirstProp = 9, kPath = 12;
const int32_t kGEND = IffId("GEND"), kEOVC = IffId("EOVC");

bool UnknownSize(uint32_t s) {
    return s >= IFF_SIZE_UNKNOWN && s <= IFF_SIZE_UNKNOWN + 3;
}

uint32_t Aligned(uint32_t size, int32_t mask) {
    return (size + uint32_t(mask)) & ~uint32_t(mask);
}

int Classify(IffContext* ctx, uint32_t readWrite) {
    struct stat st;
    if (::fstat(ctx->fd, &st) != 0) return IFF_ERR_SYSTEM;
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode))
        ctx->flags = readWrite | IFF_STREAM;
    else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        ctx->flags = readWrite;
    else
        return IFF_ERR_FDTYPE;
    ctx->parent = nullptr;
    ctx->ckSize = ctx->consumed = ctx->position = 0;
    ctx->depth = ctx->ckId = ctx->subtype = 0;
    ctx->bound = IFF_TOP_BOUND;
    ctx->serial = uint32_t(st.st_ino);
    return 0;
}

// The child of a group whose header parent has just read or written.
int MakeChild(IffContext* parent, IffContext* child) {
    if (parent->depth >= IFF_MAX_DEPTH) return IFF_ERR_STRUCTURE;
    *child = *parent;
    child->parent = parent;
    child->ckSize = child->consumed = 0;
    child->ckId = child->subtype = 0;
    child->depth = parent->depth + 1;
    if (!(parent->ckSize & 0x80000000u)) {
        // For a FOR4 of size 100 at offset 0, position is 12 and consumed is 4 once the subtype
        // has passed, so the bound is 12 + 100 - 4 = 108. The sum is done in 64 bits so that a
        // large size cannot wrap round to a small bound.
        uint64_t bound = uint64_t(child->position) + parent->ckSize - parent->consumed;
        // An odd bound is accepted: other writers end groups on their last, unpadded chunk.
        if (parent->consumed > parent->ckSize || bound > parent->bound) return IFF_ERR_BOUND;
        child->bound = uint32_t(bound);
    }
    return 0;
}

void AbsorbChild(IffContext* child) {
    IffContext* p = child->parent;
    p->consumed += child->position - p->position;
    p->position = child->position;
}

// Moves from wherever the caller stopped to the next header. Known sizes are skipped by count and
// IFF_SIZE_STREAM by finding the EOVC marker. The other marks fail, though a group with
// IFF_SIZE_PATCH has a real size once _GetChkHdr has met its GEND.
int SkipChk(IffContext* ctx) {
    uint32_t size = ctx->ckSize;
    bool marker = false;
    if (size & 0x80000000u) {
        if (size != IFF_SIZE_STREAM)
            return ctx->flags & IFF_STREAM ? IFF_ERR_STREAMSKIP : IFF_ERR_FILESKIP;
        size = ctx->consumed;
        marker = true;
    }
    uint32_t target = Aligned(size, ctx->alignMask);
    if (target > ctx->consumed) {
        uint32_t skip = target - ctx->consumed;
        // The padding of a group's last chunk may be missing: never skip past the group's end.
        if (ctx->position < ctx->bound && skip > ctx->bound - ctx->position)
            skip = ctx->bound - ctx->position;
        if ((ctx->flags & IFF_STREAM) || skip <= 512) {
            uint8_t junk[512];
            while (skip > 0) {
                uint32_t n = skip < 512 ? skip : 512;
                if (int r = _RawRead(ctx, junk, n)) return r;
                skip -= n;
            }
        } else {
            if (::lseek(ctx->fd, off_t(skip), SEEK_CUR) < 0) return IFF_ERR_SYSTEM;
            ctx->position += skip;
        }
        ctx->consumed = target;
    }
    if (!marker) return 0;
    if (!ctx->parent) return IFF_ERR_NOPARENT;
    const bool group = ctx->flags & IFF_STDID;
    for (;;) {
        uint8_t h[8];
        if (_RawRead(ctx, h, 8) != 0) return IFF_ERR_NOEOVC;
        int32_t id = int32_t(platform::GetBE32(h));
        uint32_t sz = platform::GetBE32(h + 4);
        if (id == kEOVC) {
            if (sz != IFF_SIZE_UNKNOWN) return IFF_ERR_EOVCSIZE;
            break;
        }
        // After a group the marker must come at once, since GEND has already ended its data. A
        // data chunk has no such end, so its contents are searched in steps of 8 bytes.
        if (group) return IFF_ERR_NOEOVC;
    }
    ctx->consumed = target;
    ctx->ckSize = 0; // the chunk and its marker are behind us
    return 0;
}

} // namespace

void _WaitBytes(int ticks) {
    // One tick is 10 ms. The whole wait goes into the nanosecond field, which nanosleep accepts
    // only below one second, so ticks must stay under 100. After an interruption ts holds the time
    // that remains.
    struct timespec ts {
        0, long(ticks) * 10'000'000L
    };
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Reads exactly count bytes or fails, and can wait for a file that is still growing. With
// waitCount 10, rounds is 100: ten sleeps of one tick, then 100 more rounds of ten, about 10
// seconds before the end of file is reported. Arriving data restart the count, 0 gives up at once
// and a negative value waits without limit.
int _RawRead(IffContext* ctx, void* buffer, uint32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t w = ctx->waitCount;
    int32_t rounds = w > 0 ? 1000 / w : 0;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(ctx->fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return IFF_ERR_SYSTEM;
        }
        if (n > 0) {
            done += uint32_t(n);
            ctx->position += uint32_t(n);
            w = ctx->waitCount;
            rounds = w > 0 ? 1000 / w : 0;
            continue;
        }
        if (ctx->flags & IFF_STREAM) return IFF_ERR_ENDSTREAM;
        if (w != 0) {
            _WaitBytes(1);
            if (w > 0) --w;
        } else if (rounds > 0) {
            w = ctx->waitCount;
            --rounds;
        } else {
            return done == 0 ? IFF_ERR_EOF : IFF_ERR_EOFPART;
        }
    }
    return 0;
}

int _RawWrite(IffContext* ctx, const void* data, uint32_t count) {
    const auto* in = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(ctx->fd, in + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return IFF_ERR_SYSTEM;
        done += uint32_t(n);
    }
    ctx->position += count;
    return 0;
}

// Returns the table index or IFF_ERR_BADID. An unlisted id loses only the IFF_STDID bit and keeps
// the family bits of an earlier id, so IFF_STDID must be tested before the family. The mask stays
// too: a DATA chunk of 5 bytes in a FOR8 is padded to 8 by the mask its level inherited.
int _CheckStdId(IffContext* ctx) {
    for (int i = 0; i < 14; ++i) {
        if (kStdIds[i].id != ctx->ckId) continue;
        if (kStdIds[i].mask > 0) ctx->alignMask = kStdIds[i].mask;
        ctx->flags = (ctx->flags & ~uint32_t(IFF_FAMILYMASK)) | IFF_STDID | kStdIds[i].family;
        return i;
    }
    ctx->flags &= ~uint32_t(IFF_STDID);
    return IFF_ERR_BADID;
}

int _OpenRIff(IffContext* ctx) {
    return Classify(ctx, IFF_READ);
}

int _OpenWIff(IffContext* ctx) {
    return Classify(ctx, IFF_WRITE);
}

int _OpenRGrp(IffContext* parent, IffContext* child) {
    return MakeChild(parent, child);
}

int _CloseRGrp(IffContext* child) {
    if (child->parent) AbsorbChild(child);
    return 0;
}

int _ReadBytes(IffContext* ctx, void* buffer, uint32_t count) {
    if (count > ctx->ckSize - ctx->consumed) return IFF_ERR_SHORT;
    uint32_t before = ctx->position;
    int r = _RawRead(ctx, buffer, count);
    ctx->consumed += ctx->position - before;
    return r;
}

int _GetChkHdr(IffContext* ctx) {
    if (int r = SkipChk(ctx)) return r;
    ctx->ckId = IFF_ERR_STRUCTURE;
    ctx->subtype = 0;
    int64_t left = int64_t(ctx->bound) - int64_t(ctx->position);
    if (left == 0) {
        ctx->ckId = IFF_END;
        ctx->consumed = ctx->ckSize = 0;
        return IFF_END;
    }
    if (left < 8) return IFF_ERR_SHORT;
    uint8_t h[8];
    if (int r = _RawRead(ctx, h, 8)) return r;
    ctx->ckId = int32_t(platform::GetBE32(h));
    ctx->ckSize = platform::GetBE32(h + 4);
    ctx->consumed = 0;
    if (ctx->ckId == kGEND) {
        if (ctx->ckSize != IFF_SIZE_UNKNOWN) return IFF_ERR_GEND;
        if (!ctx->parent) return IFF_ERR_NOPARENT;
        IffContext* p = ctx->parent;
        // The parent's position still stands just after its subtype, hence the 4 added for it. A
        // group with one 4-byte chunk gives 12 + 8 + 4 = 24, marker included. This replaces an
        // unpatched size and must equal a known one; a stream group keeps its mark, as SkipChk
        // must still find its EOVC.
        uint32_t h4 = ctx->position - p->position + 4;
        if (p->ckSize == IFF_SIZE_PATCH)
            p->ckSize = h4;
        else if (!(p->ckSize & 0x80000000u) && p->ckSize != h4)
            return IFF_ERR_GEND;
        ctx->ckId = IFF_END;
        ctx->ckSize = 0;
        return IFF_END;
    }
    if (uint32_t(ctx->ckId) >= 0x80000000u) return IFF_ERR_BADID;
    if (ctx->ckSize & 0x80000000u) {
        if (!UnknownSize(ctx->ckSize)) return IFF_ERR_SIZE;
    } else if (int64_t(ctx->ckSize) > left) {
        return IFF_ERR_BOUND;
    }
    int i = _CheckStdId(ctx);
    const bool grouping = i >= 0 && i < kFirstProp;
    if (i >= kPath) return IFF_ERR_PATH;
    if (!ctx->parent && !grouping) return ctx->ckId = IFF_ERR_NOTIFF;
    if (i < 0) return ctx->ckId;
    // The parent exists here, because a PROP id without one has already been turned away as
    // IFF_ERR_NOTIFF.
    if (i >= kFirstProp && !(ctx->parent->flags & IFF_LISTMARK)) return ctx->ckId = IFF_ERR_PROP;
    uint8_t sub[4];
    if (int r = _ReadBytes(ctx, sub, 4)) return ctx->ckId = r == IFF_ERR_EOF ? IFF_ERR_EOFPART : r;
    ctx->subtype = int32_t(platform::GetBE32(sub));
    return ctx->ckId;
}

// Serves as its own handler for each family, so nested groups are read through recursively, with
// MakeChild limiting the depth. Plain chunks give a positive id and finished groups 0, and both
// keep the loop going.
int _SkipGrp(IffContext* ctx) {
    IffContext child;
    if (int r = _OpenRGrp(ctx, &child)) return r;
    child.formHandler = child.catHandler = child.listHandler = child.propHandler = _SkipGrp;
    int r;
    while ((r = _GetFChkHdr(&child)) >= 0) {
    }
    _CloseRGrp(&child);
    return r == IFF_END ? 0 : r;
}

// A handler runs with ctx just past the group's subtype and opens the child itself. Its result
// replaces the id, so 0 means the group is dealt with. A missing handler counts as IFF_SKIPGROUP;
// for a known size that takes no work, as the next header read skips the group.
int _GetFChkHdr(IffContext* ctx) {
    int r = _GetChkHdr(ctx);
    if (r > 0 && (ctx->flags & IFF_STDID)) {
        uint32_t family = ctx->flags & IFF_FAMILYMASK & ~uint32_t(IFF_STDID);
        IffHandler h = family == IFF_FORM   ? ctx->formHandler
                       : family == IFF_CAT  ? ctx->catHandler
                       : family == IFF_LIST ? ctx->listHandler
                       : family == IFF_PROP ? ctx->propHandler
                                            : nullptr;
        r = h ? h(ctx) : IFF_SKIPGROUP;
        // A group of unknown size can only be passed over by reading it to its end marker.
        if (r == IFF_SKIPGROUP) r = (ctx->ckSize & 0x80000000u) ? _SkipGrp(ctx) : 0;
    }
    ctx->ckId = r;
    return r;
}

// Only a LIST takes handlers and client pointers from props; otherwise the child keeps those
// copied from ctx. The loop goes on only for 0, so a plain data chunk directly inside ends it with
// IFF_ERR_STRUCTURE.
int _ParseList(IffContext* ctx, const IffContext* props) {
    IffContext child;
    if (int r = _OpenRGrp(ctx, &child)) return r;
    if ((ctx->flags & IFF_LISTMARK) && props) {
        child.formHandler = props->formHandler;
        child.catHandler = props->catHandler;
        child.listHandler = props->listHandler;
        child.propHandler = props->propHandler;
        child.client = props->client;
        child.client2 = props->client2;
    }
    int r;
    while ((r = _GetFChkHdr(&child)) == 0) {
    }
    _CloseRGrp(&child);
    return r > 0 ? IFF_ERR_STRUCTURE : r == IFF_END ? 0 : r;
}

int _ParseCat(IffContext* ctx) {
    return _ParseList(ctx, nullptr);
}

int _ParseIff(IffContext* ctx) {
    if (int r = _OpenRIff(ctx)) return r;
    return _GetFChkHdr(ctx);
}

// ---- writing ---------------------------------------------------------------------------------

int _PutChkHdr(IffContext* ctx) {
    ctx->consumed = 0;
    int i = _CheckStdId(ctx);
    if (!ctx->parent) {
        if (ctx->position != 0) return IFF_ERR_NOTSTART;
        if (i < 0 || i >= kFirstProp) return IFF_ERR_NOTIFF;
    } else if (i >= kFirstProp && !(ctx->parent->flags & IFF_LISTMARK)) {
        return IFF_ERR_PROP;
    }
    int64_t left = int64_t(ctx->bound) - int64_t(ctx->position);
    if (left < 8) return IFF_ERR_BOUND;
    if (ctx->ckSize & 0x80000000u) {
        if (!UnknownSize(ctx->ckSize)) return IFF_ERR_BADID;
        // Whichever mark the caller used, the header tells how the size is settled: patched later
        // on a file, or closed by EOVC on a stream, where seeking back is impossible.
        ctx->ckSize = ctx->flags & IFF_STREAM ? IFF_SIZE_STREAM : IFF_SIZE_PATCH;
    } else if (int64_t(ctx->ckSize) > left) {
        return IFF_ERR_BOUND;
    }
    uint8_t h[8];
    platform::PutBE32(h, uint32_t(ctx->ckId));
    platform::PutBE32(h + 4, ctx->ckSize);
    return _RawWrite(ctx, h, 8);
}

int _WriteBytes(IffContext* ctx, const void* data, uint32_t count) {
    if (uint64_t(ctx->position) + count > ctx->bound) return IFF_ERR_BOUND;
    if (count > ctx->ckSize - ctx->consumed) return IFF_ERR_BOUND;
    if (int r = _RawWrite(ctx, data, count)) return r;
    ctx->consumed += count;
    return 0;
}

namespace {
int WriteZeros(IffContext* ctx, uint32_t n) {
    static const uint8_t zeros[8] = {};
    while (n > 0) {
        uint32_t k = n < 8 ? n : 8;
        if (int r = _RawWrite(ctx, zeros, k)) return r;
        n -= k;
    }
    return 0;
}
} // namespace

// A chunk of known size that got less data than announced is filled up with zeros along with its
// padding: size 10 with 6 written and mask 3 gets 6 zeros, up to 12.
int _PutChkEnd(IffContext* ctx) {
    if (ctx->ckId == 0) return IFF_ERR_NOCHUNK;
    if (ctx->ckSize & 0x80000000u) {
        uint32_t padded = Aligned(ctx->consumed, ctx->alignMask);
        if (int r = WriteZeros(ctx, padded - ctx->consumed)) return r;
        if (ctx->ckSize == IFF_SIZE_PATCH) {
            uint8_t s[4];
            platform::PutBE32(s, ctx->consumed);
            // The descriptor stands after the padding, and the size field lies right before the
            // data, so it begins padded + 4 bytes back. Position is left alone, because the second
            // seek returns to the end.
            if (::lseek(ctx->fd, -off_t(4 + padded), SEEK_CUR) < 0) return IFF_ERR_SYSTEM;
            if (::write(ctx->fd, s, 4) != 4) return IFF_ERR_SYSTEM;
            if (::lseek(ctx->fd, off_t(padded), SEEK_CUR) < 0) return IFF_ERR_SYSTEM;
        } else {
            uint8_t m[8];
            platform::PutBE32(m, uint32_t(kEOVC));
            platform::PutBE32(m + 4, IFF_SIZE_UNKNOWN);
            if (int r = _RawWrite(ctx, m, 8)) return r;
        }
    } else {
        uint32_t end = Aligned(ctx->ckSize, ctx->alignMask);
        if (end > ctx->consumed)
            if (int r = WriteZeros(ctx, end - ctx->consumed)) return r;
    }
    ctx->ckId = 0;
    ctx->consumed = ctx->ckSize = 0;
    return 0;
}

int _OpenWGrp(IffContext* parent, IffContext* child) {
    if (parent->ckId == 0) return IFF_ERR_NOGROUPID;
    if (int r = _PutChkHdr(parent)) return r;
    uint8_t sub[4];
    platform::PutBE32(sub, uint32_t(parent->subtype));
    if (int r = _WriteBytes(parent, sub, 4)) return r;
    return MakeChild(parent, child);
}

int _CloseWGrp(IffContext* child) {
    if (child->ckId != 0) return IFF_ERR_OPENCHUNK;
    if (!child->parent) return IFF_ERR_NOPARENT;
    // GEND goes out through the child before AbsorbChild, so its 8 bytes count in the size that
    // _PutChkEnd patches into the parent's header. Groups of known size end by count and get no
    // marker.
    if (child->parent->ckSize & 0x80000000u) {
        uint8_t m[8];
        platform::PutBE32(m, uint32_t(kGEND));
        platform::PutBE32(m + 4, IFF_SIZE_UNKNOWN);
        if (int r = _RawWrite(child, m, 8)) return r;
    }
    AbsorbChild(child);
    return _PutChkEnd(child->parent);
}

int _PutChunk(IffContext* ctx, int32_t id, int32_t size, const void* data) {
    if (!ctx->parent) return IFF_ERR_NOPARENT;
    if (size < 0) return IFF_ERR_SIZE;
    ctx->ckId = id;
    ctx->ckSize = uint32_t(size);
    if (int r = _PutChkHdr(ctx)) return r;
    if (int r = _WriteBytes(ctx, data, uint32_t(size))) return r;
    return _PutChkEnd(ctx);
}
