// Tiled files of format 3: the group codecs, the scale and the tile tree, the header (written,
// rewritten after each tile, completed at close; read with its tail by header version), the
// component table and the tile list, tiles written slice by slice, and zone reading through
// a cache of decoded tiles.
#include "tdi/tiled.h"

#include "tdi/darr.h"
#include "tdi/oldapi.h"
#include "tdi/tdi.h"
#include "tdi/tdimsg.h"
#include "tdi/tiledint.h"

#include "platform/byteorder.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace tdiint;

namespace {

int g_tileSize = 32;
// Scale wanted for the next image; TDIImaGetScale uses it up and sets it back to 1.
int g_wantedSx = 1, g_wantedSy = 1;
int g_appCode = 0, g_appValue = 0;

void BadFormat(const char* path, const char* source, int line) {
    char text[600];
    std::snprintf(text, sizeof text, "%s: bad image format", path ? path : "");
    TDIErrPushAll(TDI_ERR_KIND_WARNING, source, line, text);
    TDINoteFailure(text);
}

// ---- codecs ----

// The group coder over n elements at a stride: literals up to the next run of three equal
// elements, then that run; packets of at most maxPacket elements.
template <class T, class Put>
void Encode(const T* first, const T* end, long stride, uint32_t maxPacket, Put put) {
    // Counts elements, not bytes: a span of 10 at stride 4 holds elements 0, 4 and 8, so n is 3.
    const long n = end > first ? (end - first + stride - 1) / stride : 0;
    auto e = [&](long i) { return first[i * stride]; };
    long c = 0;
    while (c < n) {
        long r = c;
        // The search stops at the first run of three, or leaves the last two elements to be coded
        // as runs. The bytes 1 2 9 9 9 give a literal of two, then a run of three.
        if (c + 2 < n) {
            long p = c + 2;
            while (p < n && !(e(p) == e(p - 1) && e(p) == e(p - 2)))
                ++p;
            r = p - 2;
        }
        while (c < r) {
            const long k = std::min<long>(r - c, long(maxPacket));
            put(true, uint32_t(k), first + c * stride, stride);
            c += k;
        }
        long k = 0;
        while (r + k < n && e(r + k) == e(r))
            ++k;
        while (k > 0) {
            const long m = std::min<long>(k, long(maxPacket));
            put(false, uint32_t(m), first + c * stride, stride);
            c += m;
            k -= m;
        }
    }
}

} // namespace

void tdiint::Corrupt(const ImaFile* f, const char* what) {
    char text[600];
    std::snprintf(text, sizeof text, "%s: %s", f->path.c_str(), what);
    TDIErrPushAll(TDI_ERR_KIND_WARNING, "src/tileiotile", 0, text);
    TDINoteFailure(text);
}

// The answer is the constant -1, so a caller can return this call's result directly. The size is
// capped because the message takes an int.
int tdiint::OutOfMemory() {
    const long bytes = TDIAllocLastRefused();
    NoMemory(int(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes));
    return -1;
}

// A literal packet is 0x80 + n and then n bytes, a run is n and one byte, and a zero byte ends the
// stream: 1 2 9 9 9 becomes 82 01 02 03 09 00. The output is not bounded here, so the caller must
// provide room for the worst case.
int groupcompress(const uint8_t* first, const uint8_t* end, uint8_t* out, int* size, int stride) {
    uint8_t* o = out;
    if (stride < 1) stride = 1;
    Encode(first, end, stride, 127, [&](bool literal, uint32_t n, const uint8_t* p, long s) {
        if (literal) {
            *o++ = uint8_t(0x80 + n);
            for (uint32_t i = 0; i < n; ++i)
                *o++ = p[long(i) * s];
        } else {
            *o++ = uint8_t(n);
            *o++ = *p;
        }
    });
    *o++ = 0;
    if (size) *size = int(o - out);
    return int(o - out);
}

// Returns the number of elements produced, or -1 for a cut packet, too much output or a missing
// end byte. outCount counts elements, so with a stride the buffer must span outCount strides.
long groupdecompress(uint8_t* out, long outCount, const uint8_t* in, long inBytes, int stride) {
    long produced = 0, i = 0;
    if (stride < 1) stride = 1;
    while (i < inBytes) {
        const uint8_t h = in[i++];
        const long n = h & 0x7F;
        // A zero count ends the stream, and bytes after it are not looked at.
        if (n == 0) return produced;
        if (h & 0x80) {
            if (i + n > inBytes) return -1;
            for (long k = 0; k < n; ++k, ++i)
                if (produced < outCount)
                    out[stride * produced++] = in[i];
                else
                    return -1;
        } else {
            if (i >= inBytes) return -1;
            const uint8_t v = in[i++];
            for (long k = 0; k < n; ++k)
                if (produced < outCount)
                    out[stride * produced++] = v;
                else
                    return -1;
        }
    }
    return -1;
}

// The same packets in big-endian 32-bit words: the header's top bit marks a literal and a zero
// word ends the stream. The size given back is in bytes.
int groupcompresslong(const uint32_t* first, const uint32_t* end, uint8_t* out, int* size) {
    uint8_t* o = out;
    auto word = [&](uint32_t v) {
        platform::PutBE32(o, v);
        o += 4;
    };
    // The packet limit leaves the top bit of the count free for the literal mark.
    Encode(first, end, 1, 0x7F000000u, [&](bool literal, uint32_t n, const uint32_t* p, long) {
        if (literal) {
            word(0x80000000u + n);
            for (uint32_t i = 0; i < n; ++i)
                word(p[i]);
        } else {
            word(n);
            word(*p);
        }
    });
    word(0);
    if (size) *size = int(o - out);
    return int(o - out);
}

long groupdecompresslong(uint32_t* out, long outCount, const uint8_t* in, long inBytes) {
    long produced = 0, i = 0;
    auto next = [&](uint32_t* v) {
        if (i + 4 > inBytes) return false;
        *v = platform::GetBE32(in + i);
        i += 4;
        return true;
    };
    uint32_t h;
    while (next(&h)) {
        const long n = h & 0x7FFFFFFF;
        if (n == 0) return produced;
        // Tested before anything is written, by subtraction, so a huge count from the file can
        // neither overflow the sum nor overrun the output.
        if (n > outCount - produced) return -1;
        if (h & 0x80000000u) {
            for (long k = 0; k < n; ++k)
                if (!next(&out[produced++])) return -1;
        } else {
            uint32_t v;
            if (!next(&v)) return -1;
            for (long k = 0; k < n; ++k)
                out[produced++] = v;
        }
    }
    return -1;
}

void TDIImaSetTileSize(int size) {
    // A power of two between 1 and the tree's resolution, or the tiles would not match the
    // tree's deepest nodes.
    if (size >= 1 && size <= TDI_TREE_RESOLUTION && (size & (size - 1)) == 0) g_tileSize = size;
}
int TDIImaGetTileSize() {
    return g_tileSize;
}
void TDIImaSetScale(int sx, int sy) {
    g_wantedSx = sx > 0 ? sx : 1;
    g_wantedSy = sy > 0 ? sy : 1;
}
void TDIImaGetWantedScale(int* sx, int* sy) {
    *sx = g_wantedSx;
    *sy = g_wantedSy;
}
// Gives the smallest multiple of the wanted scale at which the image fits into R tree units. A
// width of 2R + 1 needs 3 pixels per unit; with a wanted scale of 2 that is rounded up to 4.
int TDIImaGetScale(int width, int height, int* sx, int* sy) {
    const int R = TDI_TREE_RESOLUTION;
    *sx = g_wantedSx * ((((width + R - 1) / R) - 1) / g_wantedSx + 1);
    *sy = g_wantedSy * ((((height + R - 1) / R) - 1) / g_wantedSy + 1);
    g_wantedSx = g_wantedSy = 1;
    return R;
}

// An unknown format gives 0, which makes its buffers empty.
int TDIImaBytesPerPixel(int format) {
    return format == 1 || format == 4 ? 1 : format == 2 || format == 3 ? 4 : 0;
}

// ---- the tile tree ----

namespace {

// W and H are the image size in pixels, sx and sy the pixels per tree unit, and T the tile size in
// tree units.
struct Build {
    int W, H, sx, sy, T;
};

// The image the tree is built for: only the root hears it from the engine, so the builder
// keeps it for the whole subdivision.
const Build* g_build = nullptr;

// Fills a node's pixel size, clipped to the image, and returns the axes to split as a mask, bit 0
// from the x test and bit 1 from the y test. It reads g_build, which must be set for the whole
// subdivision.
int Decide(uint32_t code, int, void*, void**, uint32_t* payload) {
    const Build& b = *g_build;
    const int x0 = TDIIntCoord(1, code, 0), y0 = TDIIntCoord(1, code, 1);
    const int xs = TDI_TREE_RESOLUTION >> TDINtreeGetLevel(2, code, 0);
    const int ys = TDI_TREE_RESOLUTION >> TDINtreeGetLevel(2, code, 1);
    const long px = long(x0) * b.sx, py = long(y0) * b.sy, pw = long(xs) * b.sx,
               ph = long(ys) * b.sy;
    if (px > b.W || py > b.H) return 0; // outside: width and height stay 0
    // An axis is marked when the image ends in the node's first half, so that the empty half is
    // cut off first. With no axis marked, or near tile size, both are split.
    const bool right = px + pw / 2 >= b.W, low = py + ph / 2 >= b.H;
    int split = 2 * int(low) + int(right);
    if (!(split != 0 && pw > 2 * b.T && ph > 2 * b.T)) split = 3;
    // With an image width of 100, a node 64 wide that starts at 64 keeps 36 pixels; one that
    // starts exactly on the edge gets 0.
    payload[1] = uint32_t(std::min<long>(b.W - px, pw));
    payload[2] = uint32_t(std::min<long>(b.H - py, ph));
    payload[3] = 0;
    return split & int(code & 3);
}

// Rounds up, so it is exact for the powers of two that TDIImaSetTileSize lets through: 32 gives 5.
int Log2(int v) {
    int l = 0;
    while ((1 << l) < v)
        ++l;
    return l;
}

// The tile list: grid files (regular rectangle grid) by grid cell, others by leaf order.
bool BuildTileList(ImaFile* f) {
    const int n = TDINtreeCount(f->tree);
    // nodeTile and tileNode are inverse maps between tree nodes and tile numbers; -1 means there
    // is no partner.
    f->nodeTile.assign(size_t(n), -1);
    f->tileNode.clear();
    // A file being written has no sorted flag yet, since TDIImaOpenWrite adds it after this call,
    // so the second condition lets its regular tree use the grid.
    if ((f->flags & 15) == 3 || ((f->flags & 1) && !(f->flags & 12) && f->writing)) {
        int T = int(f->tileSizeWord & 0xFFFF);
        if (T == 0) T = g_tileSize;
        f->tileUnits = T;
        // Rounded up: a width of 100 at scale 1 with tiles of 32 gives (100 + 31) / 32 = 4 tiles
        // per row.
        f->perRow = int((long(f->width) + long(f->sx) * T - 1) / (long(f->sx) * T));
        f->rows = int((long(f->height) + long(f->sy) * T - 1) / (long(f->sy) * T));
        // Every cell of the grid inside the image is a leaf of the tree: a grid larger than
        // the tree read from the file is a damaged header, not a reason to allocate.
        if (long(f->perRow) * f->rows > long(n)) return false;
        f->tileNode.assign(size_t(f->perRow) * size_t(f->rows), -1);
        for (int i = 0; i < n; ++i) {
            const uint32_t* node = TDINtreeGetNode(f->tree, i);
            // Words 2 and 3 of a node are its width and height in pixels. Leaves outside the image
            // have a zero there and get no cell.
            if (!IsLeaf(node) || node[2] == 0 || node[3] == 0) continue;
            const long idx =
                long(f->perRow) * (TDIIntCoord(1, node[0], 1) / T) + TDIIntCoord(1, node[0], 0) / T;
            if (idx < 0 || idx >= long(f->tileNode.size())) return false;
            f->tileNode[size_t(idx)] = i;
            f->nodeTile[size_t(i)] = int(idx);
        }
    } else {
        // Here empty leaves are numbered too, so users of this list must skip them by their size.
        for (int i = 0; i < n; ++i)
            if (IsLeaf(TDINtreeGetNode(f->tree, i))) {
                f->nodeTile[size_t(i)] = int(f->tileNode.size());
                f->tileNode.push_back(i);
            }
    }
    return true;
}

// Writes at the current position, which must be just after the tree. The order of the fields is
// the one TDIImaOpenRead reads, so the two must change together.
bool WriteTail(ImaFile* f) {
    FILE* s = f->f;
    if (!W(s, int32_t(f->interMask)) || !W(s, int32_t(f->unionMask))) return false;
    if (TDIWriteI(s, f->reserved, 5) != 0 || !W(s, int32_t(f->tileSizeWord))) return false;
    if (TDIWriteI(s, f->appData, 32) != 0) return false;
    if (!Bytes(s, f->label1, 32) || !Bytes(s, f->label2, 32)) return false;
    if (!W(s, int32_t(f->flags)) || !W(s, f->appCode) || !W(s, f->appValue)) return false;
    return TDIWriteR(s, f->matrix, 16) == 0;
}

bool WriteCountAndTree(ImaFile* f) {
    // 284 is the offset of the tile count: seven header words take 28 bytes, and the codes and
    // formats 128 each. The position is left after the tree, where WriteTail goes on.
    return Seek(f->f, 284) && W(f->f, f->tiles) && TDINtreeWrite(f->f, f->tree) == 0;
}

// Frees the tree as well, so a tree that belongs to the caller must be detached first.
void FreeImaFile(ImaFile* f) {
    if (f->f) std::fclose(f->f);
    if (f->tree) TDINtreeFree(f->tree);
    delete f;
}

} // namespace

// ---- opening, header, closing ----

ImaFile* TDIImaOpenWrite(int width, int height, const int32_t* codes, const int32_t* formats,
                         TDINtree tree, const char* path) {
    // The header keeps each size in the low 24 bits of a word and the scale in the top 8, hence
    // the upper limit.
    if (!path || width < 1 || height < 1 || width > 0xFFFFFF || height > 0xFFFFFF) return nullptr;
    ImaFile* f = new (std::nothrow) ImaFile;
    if (!f) return nullptr;
    f->writing = true;
    f->path = path;
    f->f = std::fopen(path, "w+b");
    if (!f->f) {
        delete f;
        return nullptr;
    }
    // The buffer must be set before the first read or write on the stream.
    std::setvbuf(f->f, nullptr, _IOFBF, 17000);
    std::memcpy(f->codes, codes, sizeof f->codes);
    std::memcpy(f->formats, formats, sizeof f->formats);
    f->appCode = g_appCode;
    f->appValue = g_appValue;
    // setFileHeader.
    const bool wantedScale = g_wantedSx != 1 || g_wantedSy != 1;
    f->width = width;
    f->height = height;
    // This resets the wanted scale, so whether one was asked for had to be noted above.
    TDIImaGetScale(width, height, &f->sx, &f->sy);
    // A tree passed in is used as it is and stays the caller's: ownTree remains false, and no
    // freeing path here may take it along.
    if (tree && TDINtreeCount(tree) > 0) {
        f->tree = tree;
    } else {
        f->tree = TDINtreeCreate(2, 9);
        Build b{width, height, f->sx, f->sy, g_tileSize};
        g_build = &b;
        // Smaller tiles need a deeper tree: size 32 gives a limit of 11 - 5 = 6.
        const int nodes =
            f->tree ? TDINtreeSubdiv(&f->tree, 0, &b, Decide, nullptr, 11 - Log2(g_tileSize)) : 0;
        g_build = nullptr;
        if (nodes == 0) {
            FreeImaFile(f);
            return nullptr;
        }
        f->ownTree = true;
        f->flags |= TDI_LAYOUT_REGULAR;
        // The factor 65537 puts the size into both halves of the word: 32 becomes 0x00200020.
        f->tileSizeWord = uint32_t(g_tileSize) * 65537u;
    }
    FILE* s = f->f;
    // The scale goes into the header if one was asked for. Otherwise the top byte stays 0 and the
    // reader works the scale out from the image size.
    const uint32_t wWord = uint32_t(width) | (wantedScale ? uint32_t(f->sx) << 24 : 0);
    const uint32_t hWord = uint32_t(height) | (wantedScale ? uint32_t(f->sy) << 24 : 0);
    // The low half of the third word is the finished mark; it stays 0 until TDIImaClose writes 1.
    bool ok = W(s, int32_t(f->magic)) && W(s, f->format) && W(s, f->version << 16) && W(s, 0) &&
              W(s, 0) && W(s, int32_t(wWord)) && W(s, int32_t(hWord)) &&
              TDIWriteI(s, f->codes, 32) == 0 && TDIWriteI(s, f->formats, 32) == 0 && W(s, 0) &&
              TDINtreeWrite(s, f->tree) == 0 && WriteTail(f);
    if (!ok || !BuildTileList(f)) {
        if (!f->ownTree) f->tree = nullptr;
        FreeImaFile(f);
        return nullptr;
    }
    if ((f->flags & 15) == 1) f->flags |= TDI_LAYOUT_SORTED;
    return f;
}

// Returns null when the file cannot be opened or is damaged, and the marker TDI_IMA_NOT_TILED when
// it is too short for the first two words or they do not match. The marker is not an object: test
// for it before using the result.
ImaFile* TDIImaOpenRead(const char* path, int* width, int* height, int* tilesWritten) {
    if (width) *width = 0;
    if (height) *height = 0;
    FILE* s = platform::OpenRegularStream(path);
    if (!s) return nullptr;
    int32_t head[2];
    if (TDIReadI(s, head, 2) != 0 || uint32_t(head[0]) != TDI_TILED_MAGIC || head[1] != 3) {
        std::fclose(s);
        BadFormat(path, "src/tileio2", 199);
        return TDI_IMA_NOT_TILED;
    }
    ImaFile* f = new (std::nothrow) ImaFile;
    if (!f) {
        std::fclose(s);
        return nullptr;
    }
    f->f = s;
    f->path = path;
    std::fseek(s, 0, SEEK_END);
    // Kept so that the size a tile claims can be held against the bytes that exist.
    f->fileSize = std::ftell(s);
    Seek(s, 8);
    int32_t w[5];
    bool ok = TDIReadI(s, w, 5) == 0 && TDIReadI(s, f->codes, 32) == 0 &&
              TDIReadI(s, f->formats, 32) == 0 && TDIReadI(s, &f->tiles, 1) == 0;
    if (ok) {
        f->version = int32_t(uint32_t(w[0]) >> 16);
        f->finished = w[0] & 0xFFFF;
        f->globalCount = w[1];
        f->globalOffset = w[2];
        f->width = w[3] & 0xFFFFFF;
        f->height = w[4] & 0xFFFFFF;
        f->sx = int(uint32_t(w[3]) >> 24);
        f->sy = int(uint32_t(w[4]) >> 24);
        if (f->sx == 0 || f->sy == 0) TDIImaGetScale(f->width, f->height, &f->sx, &f->sy);
        f->tree = TDINtreeRead(s);
        // The writer creates trees of dimension 2 and size 9, and the code below indexes node
        // words on that footing, so other shapes are refused.
        ok = f->tree && TDINtreeGetDim(f->tree) == 2 && TDINtreeGetSize(f->tree) == 9;
    }
    if (ok) {
        int32_t masks[2];
        ok = TDIReadI(s, masks, 2) == 0;
        f->interMask = uint32_t(masks[0]);
        f->unionMask = uint32_t(masks[1]);
        // Files of version 0 end after the two masks, and the matrix came with version 2; fields
        // that are not read keep their initial values.
        if (ok && f->version >= 1) {
            int32_t tsw = 0, tail[3] = {};
            ok = TDIReadI(s, f->reserved, 5) == 0 && TDIReadI(s, &tsw, 1) == 0 &&
                 TDIReadI(s, f->appData, 32) == 0 && std::fread(f->label1, 1, 32, s) == 32 &&
                 std::fread(f->label2, 1, 32, s) == 32 && TDIReadI(s, tail, 3) == 0;
            f->tileSizeWord = uint32_t(tsw);
            f->flags = uint32_t(tail[0]);
            f->appCode = tail[1];
            f->appValue = tail[2];
            if (ok && f->version >= 2) ok = TDIReadR(s, f->matrix, 16) == 0;
        }
    }
    // Every tile must lie inside the image, and a written tile hold no more pixels than the
    // file's bytes can code, so that no reader allocates for a size the file only claims.
    if (ok && (f->width < 1 || f->height < 1)) ok = false;
    for (int i = 0; ok && i < TDINtreeCount(f->tree); ++i) {
        const uint32_t* node = TDINtreeGetNode(f->tree, i);
        if (!IsLeaf(node) || node[2] == 0 || node[3] == 0) continue;
        const Rect r = NodeRect(f, node);
        if (r.x + r.w > f->width || r.y + r.h > f->height || long(node[2]) > 0xFFFFFF ||
            long(node[3]) > 0xFFFFFF || (node[4] != 0 && !TileFitsFile(f, r.w, r.h)))
            ok = false;
    }
    if (ok) ok = BuildTileList(f);
    if (!ok) {
        // Corrupt uses the path stored in the file object, so it must run before the object is
        // freed.
        Corrupt(f, "damaged tiled image header");
        FreeImaFile(f);
        return nullptr;
    }
    if (width) *width = f->width;
    if (height) *height = f->height;
    if (tilesWritten) *tilesWritten = f->tiles;
    return f;
}

// Releases the cache and pixels, completes the header of a file being written, then frees the
// object. It is gone even when the answer is -1.
int TDIImaClose(ImaFile* f) {
    if (!f || f == TDI_IMA_NOT_TILED) return -1;
    DropCache(f);
    TDIPixelRelease(f);
    int r = 0;
    if (f->writing) {
        f->finished = 1;
        if (!Seek(f->f, 8) || !W(f->f, (f->version << 16) + 1) || !WriteCountAndTree(f) ||
            !WriteTail(f))
            r = -1;
        // Buffered bytes may reach the disk only here, so a failed fclose counts as a failed
        // write. Clearing the pointer keeps FreeImaFile from closing the stream again.
        if (std::fclose(f->f) != 0) r = -1;
        f->f = nullptr;
    }
    // Detaches the caller's tree so that FreeImaFile leaves it alone.
    if (!f->ownTree && f->writing) f->tree = nullptr;
    FreeImaFile(f);
    return r;
}

int TDIImaIsFinished(const ImaFile* f) {
    return f ? f->finished : 0;
}

namespace {
// Reads one word from the start of a file without opening it as an image: -2 means unreadable, -3
// not a tiled file of format 3. With a null source, the latter is not reported.
int32_t HeaderWord(const char* path, int index, const char* source, int line) {
    FILE* s = platform::OpenRegularStream(path);
    if (!s) return -2;
    int32_t w[6];
    const bool ok = TDIReadI(s, w, 6) == 0;
    std::fclose(s);
    if (!ok) return -2;
    if (uint32_t(w[0]) != TDI_TILED_MAGIC || w[1] != 3) {
        if (source) BadFormat(path, source, line);
        return -3;
    }
    return w[index];
}
} // namespace

// The version is the upper half of the word. An unreadable file gives -1, one that is not tiled
// gives 0.
int TDIImaGetFileSubVersion(const char* path) {
    int32_t w = HeaderWord(path, 2, nullptr, 0);
    return w == -2 ? -1 : w == -3 ? 0 : int(uint32_t(w) >> 16);
}
// Both failures give -1 here, so test for that before treating the result as true.
int TDIImaIsFileFinished(const char* path) {
    int32_t w = HeaderWord(path, 2, "src/tileiotile", 1873);
    return w < 0 && (w == -2 || w == -3) ? -1 : w & 0xFFFF;
}
int TDIImaGetFormat(const char* path, int* width, int* height) {
    int32_t w = HeaderWord(path, 4, "src/tileiotile", 1846);
    int32_t h = w >= 0 || w < -3 ? HeaderWord(path, 5, nullptr, 0) : 0;
    *width = w == -2 || w == -3 ? 0 : w & 0xFFFFFF;
    *height = w == -2 || w == -3 ? 0 : h & 0xFFFFFF;
    return 0;
}

// ---- components ----

void TDIImaRazComp(int32_t* codes, int32_t* formats) {
    std::memset(codes, 0, 32 * 4);
    std::memset(formats, 0, 32 * 4);
}

// Takes the first free slot, or the slot that already has this code, whose format is then
// replaced. When 32 other codes fill the table, nothing changes.
void TDIImaAddInitComp(int32_t* codes, int32_t* formats, int code, int format) {
    for (int i = 0; i < 32; ++i)
        if (codes[i] == 0 || codes[i] == code) {
            codes[i] = code;
            formats[i] = format;
            return;
        }
}

// Returns a mask bit and not a slot number: slot 3 gives 8, an unknown code -1.
int TDIImaComp(int code, const ImaFile* f) {
    if (code == TDI_COLOUR_CODE) return int(TDI_COLOUR_BIT);
    const int slot = f ? SlotOf(f, code) : -1;
    return slot < 0 ? -1 : int(1u << slot);
}

// Replaces the list of components that reads deliver, in the order given. A refused code returns
// -1 and leaves the codes before it in the list.
int TDIImaSetWantedComp(const int* codes, int count, ImaFile* f) {
    if (!f || (count > 0 && !codes)) return -1;
    // Tiles decoded for the former list would not fit the new one.
    DropCache(f);
    f->wanted = 0;
    f->wantedColourPos = -1;
    f->wantedOrder.clear();
    for (int v = 0; v < count; ++v) {
        if (codes[v] == TDI_COLOUR_CODE) {
            // The colour code stands for the slots with codes 1 to 4. At least one must exist, and
            // those that do must have format 1.
            bool any = false;
            for (int i = 0; i < 32 && f->codes[i]; ++i)
                if (f->codes[i] >= 1 && f->codes[i] <= 4) {
                    if (f->formats[i] != 1) return -1;
                    any = true;
                }
            if (!any) return -1;
            f->wanted |= TDI_COLOUR_BIT;
            f->wantedColourPos = v;
            continue;
        }
        const int slot = SlotOf(f, codes[v], 30);
        if (slot < 0) return -1;
        f->wanted |= 1u << slot;
        // Position of this component in the caller's list, which may differ from the slot order.
        f->wantedPos[slot] = v;
        f->wantedOrder.push_back(slot);
    }
    return 0;
}

// ---- the scan-line writer ----

namespace {

// Writes a complete tile of the scan-line writer through the tile-level calls: the pixel
// slots as components, format-4 slots as extern data, raw, after them.
int ScanWriteTile(ImaFile* f, int tile, uint32_t mask,
                  const std::vector<std::vector<uint8_t>>& bufs) {
    const int effective = TDIImaInitTile(tile, mask, f);
    if (effective < 0 || TDIImaInitHeader(tile, uint32_t(effective), f) != 0) return -1;
    std::vector<const void*> pixels;
    for (int slot = 0; slot <= TDIHighBit(mask); ++slot)
        if ((mask & (1u << slot)) && f->formats[slot] != 4)
            pixels.push_back(bufs[size_t(slot)].data());
    if (TDIImaWriteTileComp(pixels.data(), f) != 0) return -1;
    for (int slot = 0; slot <= TDIHighBit(mask); ++slot) {
        if (!(mask & (1u << slot)) || f->formats[slot] != 4) continue;
        FILE* s = nullptr;
        if (TDIImaBeginWriteExternBuffer(&s, 1u << slot, f) != 0 ||
            !Bytes(s, bufs[size_t(slot)].data(), bufs[size_t(slot)].size()) ||
            TDIImaEndWriteExternBuffer(1u << slot, f) != 0)
            return -1;
    }
    return TDIImaEndWriteTile(0, f);
}

} // namespace

// Turns image lines into tiles: a tile becomes active at its first line, collects its rows in one
// buffer per slot, and is written and dropped at its last.
struct ScanWriter {
    ImaFile* f;
    int direction;
    int width, height;
    std::vector<std::vector<int>> rowLists; // tiles starting at each arriving line
    size_t nextLine = 0;
    struct Active {
        int tile;
        int rowsToCome;
        std::vector<std::vector<uint8_t>> bufs;
    };
    std::vector<Active> active;
    std::vector<int> rowStarts;
};

// The writer owns the image file it opens, and TDIScanImageClose frees both. A negative direction
// means that lines arrive from the bottom of the image upwards.
ScanWriter* TDIScanImageOpenWrite(int width, int height, const int32_t* codes,
                                  const int32_t* formats, int direction, TDINtree tree,
                                  const char* path) {
    ImaFile* f = TDIImaOpenWrite(width, height, codes, formats, tree, path);
    if (!f) return nullptr;
    ScanWriter* w = new (std::nothrow) ScanWriter{f, direction, width, height, {}, 0, {}, {}};
    if (!w) {
        TDIImaClose(f);
        return nullptr;
    }
    f->scan = w;
    if (direction < 0) {
        f->flags |= TDI_LAYOUT_INVERSE;
        f->lastTile = f->perRow * (f->rows + 1) - 1;
    }
    f->wanted = 0;
    for (int i = 0; i < 32 && f->codes[i]; ++i)
        f->wanted |= 1u << i;
    w->rowLists.assign(size_t(height), {});
    if ((f->flags & 15) == 3) {
        const long th = long(f->sy) * f->tileUnits;
        for (int e = 0; e < f->rows; ++e) {
            long line = direction >= 0 ? th * e : e == f->rows - 1 ? 0 : height - th * (e + 1);
            for (int c = 0; c < f->perRow; ++c)
                if (f->tileNode[size_t(e * f->perRow + c)] >= 0)
                    w->rowLists[size_t(line)].push_back(e * f->perRow + c);
            w->rowStarts.push_back(int(line));
        }
    } else {
        for (size_t t = 0; t < f->tileNode.size(); ++t) {
            const uint32_t* node = TDINtreeGetNode(f->tree, f->tileNode[t]);
            // Files without a grid number their empty leaves too; such a leaf has no rows to wait
            // for.
            if (node[2] == 0 || node[3] == 0) continue;
            const long y = long(TDIIntCoord(1, node[0], 1)) * f->sy;
            const long line = direction >= 0 ? y : height - long(node[3]) - y;
            if (line >= 0 && line < height) w->rowLists[size_t(line)].push_back(int(t));
        }
    }
    // Upwards, the starts were collected in falling order, such as 68, 36, 4, 0.
    std::sort(w->rowStarts.begin(), w->rowStarts.end());
    return w;
}

std::vector<int> TDIScanTileRowStarts(const ScanWriter* w) {
    return w->rowStarts;
}

ImaFile* TDIImaGetImaFromScan(ScanWriter* w) {
    return w ? w->f : nullptr;
}

// Takes the next image line, with one full-width buffer per slot up to the highest bit of the
// mask. A null buffer leaves zeros in the tile. Lines beyond the image height give -1.
int TDIScanImageWriteComp(ScanWriter* w, uint32_t mask, const void* const* buffers) {
    if (w->nextLine >= w->rowLists.size()) return -1;
    ImaFile* f = w->f;
    mask &= ~0x40000000u;
    const int n = TDIHighBit(mask) + 1;
    for (int t : w->rowLists[w->nextLine]) {
        const uint32_t* node = TDINtreeGetNode(f->tree, f->tileNode[size_t(t)]);
        // rowsToCome counts the rows still missing after the current one, so it reaches -1 once
        // the last row is stored.
        ScanWriter::Active a{t, int(node[3]) - 1, {}};
        for (int slot = 0; slot < n; ++slot)
            a.bufs.emplace_back(size_t(node[2]) * node[3] *
                                size_t(TDIImaBytesPerPixel(f->formats[slot])));
        w->active.push_back(std::move(a));
    }
    ++w->nextLine;
    std::vector<ScanWriter::Active> still;
    for (ScanWriter::Active& a : w->active) {
        const uint32_t* node = TDINtreeGetNode(f->tree, f->tileNode[size_t(a.tile)]);
        const long tx = long(TDIIntCoord(1, node[0], 0)) * f->sx;
        const int tw = int(node[2]), th = int(node[3]);
        // For a tile 32 rows high the first arriving line goes to row 0 downwards and to row 31
        // upwards.
        const int row = w->direction < 0 ? a.rowsToCome : th - 1 - a.rowsToCome;
        for (int slot = 0; slot < n; ++slot) {
            const int bpp = TDIImaBytesPerPixel(f->formats[slot]);
            if (buffers[slot])
                std::memcpy(a.bufs[size_t(slot)].data() + size_t(row) * tw * bpp,
                            static_cast<const uint8_t*>(buffers[slot]) + tx * bpp,
                            size_t(tw) * bpp);
        }
        // The tile is handed on as soon as its last row is in, so memory holds just the tiles that
        // the current line crosses.
        if (--a.rowsToCome < 0)
            ScanWriteTile(f, a.tile, mask, a.bufs);
        else
            still.push_back(std::move(a));
    }
    w->active = std::move(still);
    return 0;
}

// Answers 1 for a complete image and -1 when lines are missing, which also pushes a warning. The
// writer and its file are freed in both cases.
int TDIScanImageClose(ScanWriter* w) {
    if (!w) return -1;
    int r = 1;
    if (w->nextLine < w->rowLists.size() || !w->active.empty()) {
        char text[600];
        std::snprintf(text, sizeof text, "%s: uncompleted image writed\n", w->f->path.c_str());
        TDIErrPushAll(TDI_ERR_KIND_WARNING, "src/tileiofab", 1105, text);
        r = -1;
    }
    w->f->scan = nullptr;
    TDIImaClose(w->f);
    delete w;
    return r;
}

void TDIImaSetCacheSize(long bytes, ImaFile* f) {
    if (f) f->cacheBudget = bytes;
}

// Closes the gap, because loops over the table stop at the first zero code. Removing 2 from the
// codes 1 2 3 gives 1 3 0.
void TDIImaDelInitComp(int32_t* codes, int32_t* formats, int code) {
    int at = -1;
    for (int i = 0; i < 32; ++i)
        if (codes[i] == code) {
            at = i;
            break;
        }
    if (at < 0) return;
    int i = at;
    for (; i + 1 < 32 && codes[i + 1]; ++i) {
        codes[i] = codes[i + 1];
        formats[i] = formats[i + 1];
    }
    codes[i] = formats[i] = 0;
}

void TDIImaSetStandardInitComp(int32_t* codes, int32_t* formats) {
    TDIImaRazComp(codes, formats);
    const int f[6] = {1, 1, 1, 1, 4, 3};
    // Code i + 1 gets format f[i], so code 5 has format 4 and code 6 format 3.
    for (int i = 0; i < 6; ++i)
        TDIImaAddInitComp(codes, formats, i + 1, f[i]);
}

void TDIImaSetRGBAInitComp(int32_t* codes, int32_t* formats) {
    TDIImaRazComp(codes, formats);
    for (int i = 1; i <= 4; ++i)
        TDIImaAddInitComp(codes, formats, i, 1);
}

const char* TDIImaGetAppliName(int code) {
    static const char* const names[] = {"RENDER",   "IPR",     "MAPPER",
                                        "POSTPROD", "PALETTE", "TEXTURE"};
    return code >= 1 && code <= 6 ? names[code - 1] : nullptr;
}

// Stays in force for the files opened for writing afterwards, until it is changed or
// TDIImaForgetAppli clears it.
void TDIImaSayAppli(int code, int value) {
    g_appCode = code;
    g_appValue = value;
}
void TDIImaForgetAppli() {
    g_appCode = g_appValue = 0;
}

// Version 0 files carry no flags word, so they answer 0. Otherwise the flag bit itself comes back,
// so test for nonzero and not for 1.
int TDIImaIsRegular(const ImaFile* f) {
    return f && f->version >= 1 ? int(f->flags & TDI_LAYOUT_REGULAR) : 0;
}
int TDIImaIsSorted(const ImaFile* f) {
    return f && f->version >= 1 ? int(f->flags & TDI_LAYOUT_SORTED) : 0;
}
int TDIImaIsInverse(const ImaFile* f) {
    return f && f->version >= 1 ? int(f->flags & TDI_LAYOUT_INVERSE) : 0;
}
