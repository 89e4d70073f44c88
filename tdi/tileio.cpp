// The tile-level calls of tiled files: components, tiles made current and read, tiles written
// one at a time under the write-order rules, extern components and global buffers through the
// file's stream, the tiles of a rectangle, and the header queries.
#include "tdi/darr.h"
#include "tdi/oldapi.h"
#include "tdi/tdimsg.h"
#include "tdi/tiled.h"
#include "tdi/tiledint.h"

#include "platform/byteorder.h"

#include <algorithm>
#include <cstring>

using namespace tdiint;

namespace {

// TDI_IMA_NOT_TILED is a marker value and not an open file, so it must be ruled out before any
// field of f is touched. The null test comes first for the same reason.
bool Reading(const ImaFile* f) {
    return f && f != TDI_IMA_NOT_TILED && !f->writing;
}
bool Writing(const ImaFile* f) {
    return f && f != TDI_IMA_NOT_TILED && f->writing;
}
// The one slot a mask names, or -1 (no slot, two slots, or the colour bit).
int OneSlot(uint32_t mask) {
    if (mask == 0 || (mask & (mask - 1)) || (mask & TDI_COLOUR_BIT)) return -1;
    return __builtin_ctz(mask);
}
// A slice header is four 32-bit words (packed, size, offset, 0), so slot 3 starts 48 bytes into
// the tile's header block. The stream is left just after the header, in the middle of the file;
// callers go back to the end with ToEnd before anything is appended.
bool WriteSliceHeader(ImaFile* f, int slot) {
    const TDISlice& s = f->curSlices[size_t(slot)];
    return Seek(f->f, f->curBlock + 16L * slot) && W(f->f, s.packed) && W(f->f, s.size) &&
           W(f->f, s.offset) && W(f->f, 0);
}
// Slice, block and global buffer offsets are stored as signed 32-bit numbers, so an end beyond
// 0x7FFFFFFF counts as a failure even though the seek itself worked.
bool ToEnd(FILE* s, long* at) {
    if (std::fseek(s, 0, SEEK_END) != 0) return false;
    *at = std::ftell(s);
    return *at >= 0 && *at <= 0x7FFFFFFF;
}
// Puts the file back to "no current tile". curStage runs 0 (none), 1 (TDIImaInitTile done), 2
// (header block reserved), 3 (components written), and the writing calls test it to keep their
// order. curBlock and curEffective keep their old values, so a caller that still needs the tile
// number must save it first.
void EndTile(ImaFile* f) {
    f->current = -1;
    f->curStage = 0;
    f->curSlices.clear();
    f->externSlot = -1;
}

} // namespace

// ---- slices ----

bool tdiint::ReadSlice(ImaFile* f, const uint32_t* node, int slot, TDISlice* s) {
    int32_t h[4];
    if (!Seek(f->f, long(node[4]) + 16L * slot) || TDIReadI(f->f, h, 4) != 0) return false;
    *s = TDISlice{h[0], h[1], h[2]};
    return SliceInFile(f, *s);
}

bool tdiint::ReadSliceBytes(ImaFile* f, const TDISlice& s, TDIScratch* data) {
    data->resize(size_t(s.size));
    return SliceInFile(f, s) && Seek(f->f, s.offset) &&
           (s.size == 0 || std::fread(data->data(), 1, size_t(s.size), f->f) == size_t(s.size));
}

bool tdiint::DecodeSlice(const TDISlice& s, const TDIScratch& data, int bpp, long pixels,
                         uint8_t* out, int stride, bool) {
    // A component with no bytes per pixel has nothing to decode, so this succeeds without touching
    // out.
    if (bpp == 0) return true;
    if (s.packed == 1) {
        // One-byte elements are unpacked straight into out at the given stride, which lets a
        // colour channel land in every fourth byte. The decoder's count must equal pixels, so a
        // slice that ends early is a failure.
        if (bpp == 1)
            return groupdecompress(out, pixels, data.data(), long(data.size()), stride) == pixels;
        std::vector<uint32_t> words(static_cast<size_t>(pixels));
        if (groupdecompresslong(words.data(), pixels, data.data(), long(data.size())) != pixels)
            return false;
        // The codec writes whole 32-bit words, while out is a plain byte pointer with no alignment
        // promised, hence the separate vector and the byte copy.
        std::memcpy(out, words.data(), size_t(pixels) * 4);
        return true;
    }
    // Raw data must have exactly the expected length: 10 pixels of 4 bytes need 40 bytes, and 39
    // or 41 are refused. The loops below index data without further checks and depend on this.
    if (long(data.size()) != pixels * bpp) return false;
    if (bpp == 4) {
        for (long i = 0; i < pixels; ++i) {
            const uint32_t v = platform::GetBE32(data.data() + 4 * i);
            std::memcpy(out + 4 * i, &v, 4);
        }
    } else if (stride == 1) {
        std::memcpy(out, data.data(), size_t(pixels));
    } else {
        for (long i = 0; i < pixels; ++i)
            out[i * stride] = data[size_t(i)];
    }
    return true;
}

// ---- components ----

int TDIImaTestComp(const char* path, int code) {
    ImaFile* f = TDIImaOpenRead(path, nullptr, nullptr, nullptr);
    if (!f || f == TDI_IMA_NOT_TILED) return -1;
    const int slot = SlotOf(f, code);
    const int r = slot >= 0 && (f->unionMask & (1u << slot)) ? 1 : 0;
    TDIImaClose(f);
    return r;
}
uint32_t TDIImaGetInterComp(const ImaFile* f) {
    return f ? f->interMask : 0;
}
uint32_t TDIImaGetUnionComp(const ImaFile* f) {
    return f ? f->unionMask : 0;
}
TDINtree TDIImaGetTree(const ImaFile* f) {
    return f ? f->tree : nullptr;
}
const int32_t* TDIImaGetCompName(const ImaFile* f) {
    return f ? f->codes : nullptr;
}
const int32_t* TDIImaGetCompFormat(const ImaFile* f) {
    return f ? f->formats : nullptr;
}
// Each set bit makes TDIImaWriteTileComp store that slot raw. Only slots of format 1 look at the
// mask; the four channels written through the colour bit are tried with the codec whatever it
// says.
int TDIImaSetCompression(uint32_t mask, ImaFile* f) {
    if (f) f->compressionOff = mask;
    return 0;
}

// ---- tiles, reading ----

int TDIImaGotoTileN(int n, ImaFile* f) {
    if (!Reading(f)) return -1;
    EndTile(f);
    const uint32_t* node = TileNode(f, n);
    if (!node || node[2] == 0 || node[3] == 0 || node[4] == 0) return -2;
    std::memcpy(f->curNode, node, sizeof f->curNode);
    f->curNode[7] = 0;
    const uint32_t mask = node[8];
    try {
        // The vector is indexed by slot and reaches up to the highest one held. A mask of binary
        // 1001 gives four entries: slots 0 and 3 are read from offsets 0 and 48 of the block, and
        // slots 1 and 2 stay zeroed. Code that uses an entry must therefore check the tile's mask
        // as well as the vector's size.
        f->curSlices.assign(size_t(TDIHighBit(mask) + 1), TDISlice{});
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    for (int slot = 0; slot <= TDIHighBit(mask); ++slot)
        if ((mask & (1u << slot)) && !ReadSlice(f, node, slot, &f->curSlices[size_t(slot)])) {
            EndTile(f);
            return -1;
        }
    // Set last, once all the slices are in, because TDIImaReadTileComp and the extern reader take
    // a non-negative current as proof that curNode and curSlices are filled.
    f->current = n;
    return 0;
}

// Works while writing too, since TDIImaInitTile also makes its tile current.
int TDIImaGetTileCoords(int* x, int* y, int* width, int* height, const ImaFile* f) {
    if (!f || f == TDI_IMA_NOT_TILED || f->current < 0) return -1;
    return TDIImaGetCoordsTileN(f->current, x, y, width, height, f);
}

int TDIImaGetCoordsTileN(int n, int* x, int* y, int* width, int* height, const ImaFile* f) {
    const uint32_t* node = f && f != TDI_IMA_NOT_TILED ? TileNode(f, n) : nullptr;
    if (!node) return -1;
    const Rect r = NodeRect(f, node);
    *x = int(r.x);
    *y = int(r.y);
    *width = int(r.w);
    *height = int(r.h);
    return 0;
}

// node[4] is filled in by TDIImaEndWriteTile, so a tile whose components are written but which has
// not been ended still answers 0.
int TDIImaIsTileFinished(const ImaFile* f, int n) {
    const uint32_t* node = f && f != TDI_IMA_NOT_TILED ? TileNode(f, n) : nullptr;
    return node && node[4] != 0 ? 1 : 0;
}

// Walks the wanted mask and takes each component's buffer from the position recorded for it in
// wantedPos or wantedColourPos, so buffers follows the caller's selection and not the slot
// numbers. A null buffer skips an ordinary component but is an error for colour. On failure,
// buffers handled earlier have already been overwritten.
int TDIImaReadTileComp(void* const* buffers, ImaFile* f) {
    if (!Reading(f) || f->current < 0 || !buffers) return -1;
    const uint32_t* node = f->curNode;
    const long pixels = long(node[2]) * long(node[3]);
    const uint32_t tileMask = node[8];
    const int held = int(f->curSlices.size());
    auto holds = [&](int slot) { return slot >= 0 && slot < held && (tileMask & (1u << slot)); };
    try {
        TDIScratch data;
        for (int bit = 0; bit < 32; ++bit) {
            if (!(f->wanted & (1u << bit))) continue;
            // This test has to precede holds(bit): the colour bit names no slot of its own and
            // stands for the slots with codes 1 to 4, wherever they lie.
            if (uint32_t(1u << bit) == TDI_COLOUR_BIT) {
                uint8_t* buf = static_cast<uint8_t*>(buffers[f->wantedColourPos]);
                if (!buf) return -1;
                for (int ch = 0; ch < 4; ++ch) {
                    int slot = -1;
                    for (int i = 0; i < held && slot < 0; ++i)
                        if (holds(i) && f->codes[i] == ch + 1) slot = i;
                    // A colour channel the tile lacks is filled with zeros, unlike an ordinary
                    // missing component, whose buffer is left alone.
                    if (slot < 0) {
                        for (long i = 0; i < pixels; ++i)
                            buf[4 * i + ch] = 0;
                        continue;
                    }
                    const TDISlice& s = f->curSlices[size_t(slot)];
                    // Channel ch goes to bytes ch, ch + 4, ch + 8 and so on, so four passes build
                    // interleaved 4-byte pixels without disturbing each other.
                    if (!ReadSliceBytes(f, s, &data) ||
                        !DecodeSlice(s, data, 1, pixels, buf + ch, 4, false))
                        return -1;
                }
                continue;
            }
            if (!holds(bit)) continue; // a component the tile lacks: the buffer stays
            uint8_t* buf = static_cast<uint8_t*>(buffers[f->wantedPos[bit]]);
            if (!buf) continue;
            const TDISlice& s = f->curSlices[size_t(bit)];
            const int bpp = TDIImaBytesPerPixel(f->formats[bit]);
            if (f->formats[bit] == 4) {
                // Extern data: raw, as much as the tile's buffer holds.
                const long n = std::min<long>(s.size, pixels);
                if (!Seek(f->f, s.offset) ||
                    (n > 0 && std::fread(buf, 1, size_t(n), f->f) != size_t(n)))
                    return -1;
                continue;
            }
            if (!ReadSliceBytes(f, s, &data) || !DecodeSlice(s, data, bpp, pixels, buf, 1, true))
                return -1;
        }
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    return 0;
}

namespace {

// Appends tile index t to the list; false (with the list as it was) when it cannot grow.
bool Append(int32_t** list, int t) {
    void* h = *list;
    int32_t* e = static_cast<int32_t*>(TDIDarrInsElem(&h, -1, 1));
    *list = static_cast<int32_t*>(h);
    if (!e) return false;
    *e = t;
    return true;
}

// Collects the leaves that overlap the rectangle, whose corners are inclusive. Inner nodes are not
// tested, so the whole tree is walked and only leaves are filtered; empty leaves and those without
// a tile number are passed over. False means only that the list could not grow.
bool ListLeaves(ImaFile* f, int index, int x0, int y0, int x1, int y1, int32_t** list) {
    const uint32_t* node = TDINtreeGetNode(f->tree, index);
    if (IsLeaf(node)) {
        if (node[2] == 0 || node[3] == 0 || f->nodeTile[size_t(index)] < 0) return true;
        const Rect r = NodeRect(f, node);
        // Both ends are inclusive, hence the - 1: a leaf with x 64 and width 64 covers 64 to 127,
        // so a rectangle starting at x 128 misses it.
        if (r.x > x1 || r.x + r.w - 1 < x0 || r.y > y1 || r.y + r.h - 1 < y0) return true;
        return Append(list, f->nodeTile[size_t(index)]);
    }
    int kids[4];
    const int flags = TDINtreeGetChilds(f->tree, index, kids);
    // The number of children is a power of two given by the set flags: two flags give 4 children,
    // one gives 2. Entries of kids beyond that count are not read.
    for (int k = 0; k < (1 << __builtin_popcount(unsigned(flags))); ++k)
        if (kids[k] >= 0 && !ListLeaves(f, kids[k], x0, y0, x1, y1, list)) return false;
    return true;
}

} // namespace

// A null *list gets a new array; otherwise tile numbers are added to the one given, and *count is
// then the size of the whole array, earlier elements included. The rectangle must lie wholly
// inside the image.
int TDIImaGetListNoTiles(int32_t** list, int* count, int x0, int y0, int x1, int y1, ImaFile* f) {
    if (!f || f == TDI_IMA_NOT_TILED || !list || !count) return -1;
    if (x0 < 0 || y0 < 0 || x1 >= f->width || y1 >= f->height || x0 > x1 || y0 > y1) return -1;
    if (!*list) {
        *list = static_cast<int32_t*>(TDIDarrCreate(4, 0));
        if (!*list) return OutOfMemory();
    }
    bool ok = true;
    // In a plain grid the tiles follow from division, with no walk of the tree. With tiles 64
    // pixels wide, x from 70 to 200 covers columns 1 to 3; with 5 tiles per row, row 2 and column
    // 1 is tile 11.
    if ((f->flags & 15) == 3 && f->perRow > 0) {
        const long tw = long(f->tileUnits) * f->sx, th = long(f->tileUnits) * f->sy;
        const long r0 = y0 / th, r1 = y1 / th, c0 = x0 / tw, c1 = x1 / tw;
        const bool inverse = f->flags & TDI_LAYOUT_INVERSE;
        for (long k = 0; ok && k <= r1 - r0; ++k) {
            // For an inverse layout the rows are listed from the last to the first, while columns
            // still run left to right.
            const long row = inverse ? r1 - k : r0 + k;
            for (long c = c0; ok && c <= c1; ++c) {
                const long t = row * f->perRow + c;
                if (t < long(f->tileNode.size()) && f->tileNode[size_t(t)] >= 0)
                    ok = Append(list, int(t));
            }
        }
    } else {
        const int root = TDINtreeFind(f->tree, 0);
        if (root >= 0) ok = ListLeaves(f, root, x0, y0, x1, y1, list);
    }
    *count = TDIDarrGetSize(*list);
    if (!ok) {
        OutOfMemory();
        TDIErrPushAll(TDI_ERR_KIND_WARNING, "src/tileiotile", 0, "erreur au DarrIns\n");
        return -1;
    }
    return 0;
}

// ---- tiles, writing ----

int TDIImaInitTile(int n, uint32_t mask, ImaFile* f) {
    if (!Writing(f) || f->externSlot >= 0 || f->globalOpen >= 0) return -1;
    uint32_t* node = TileNode(f, n);
    if (!node || node[2] == 0 || node[3] == 0 || node[4] != 0) return -1;
    uint32_t effective = mask & ~TDI_COLOUR_BIT;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (uint32_t(1u << bit) == TDI_COLOUR_BIT) {
            for (int code = 1; code <= 4; ++code) {
                const int slot = SlotOf(f, code);
                if (slot < 0) return -1;
                effective |= 1u << slot;
            }
        } else if (f->codes[bit] == 0) {
            return -1;
        }
    }
    EndTile(f); // a tile begun and never ended is dropped
    try {
        f->curSlices.assign(size_t(TDIHighBit(effective) + 1), TDISlice{});
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    // The requested mask, colour bit included, is parked in the node because TDIImaWriteTileComp
    // needs it to know how the buffers are laid out. The effective mask takes its place later.
    node[8] = mask;
    node[5] = uint32_t(long(TDIIntCoord(1, node[0], 0)) * f->sx);
    node[6] = uint32_t(long(TDIIntCoord(1, node[0], 1)) * f->sy);
    f->current = n;
    f->curStage = 1;
    f->curEffective = effective;
    return int(effective);
}

int TDIImaInitHeader(int n, uint32_t effective, ImaFile* f) {
    if (!Writing(f) || f->current != n || f->curStage != 1 || effective != f->curEffective)
        return -1;
    // The sorted flag stays only while tiles arrive in grid order, or grid row by grid row
    // from the last when the file is written from its last line.
    if (f->flags & TDI_LAYOUT_SORTED) {
        const bool next = n == f->lastTile + 1;
        // Covers the step from the end of one grid row to the start of the row above it. With 4
        // tiles per row, tile 11 is followed by 11 - 8 + 1 = 4, which is a multiple of 4. Within a
        // row the ordinary n == lastTile + 1 applies.
        const bool inverseNext = (f->flags & TDI_LAYOUT_INVERSE) && f->perRow &&
                                 n % f->perRow == 0 && n == f->lastTile - 2 * f->perRow + 1;
        if (next || inverseNext)
            f->lastTile = n;
        else
            f->flags &= ~uint32_t(TDI_LAYOUT_SORTED);
    }
    long block;
    if (!ToEnd(f->f, &block)) return -1;
    static const uint8_t zeros[16] = {};
    // Reserves 16 bytes for each slot up to the highest one used, gaps included, so headers can be
    // addressed by slot number. Slots 0 and 3 alone take 64 bytes. The real headers are written
    // over these zeros once sizes and offsets are known.
    for (size_t i = 0; i < f->curSlices.size(); ++i)
        if (!Bytes(f->f, zeros, 16)) return -1;
    f->curBlock = block;
    f->curStage = 2;
    return 0;
}

int TDIImaBeginWriteTile(int n, uint32_t mask, ImaFile* f) {
    const int effective = TDIImaInitTile(n, mask, f);
    if (effective < 0) return -1;
    return TDIImaInitHeader(n, uint32_t(effective), f);
}

// Appends the data of each component to the file, then goes back to fill in the slice headers. It
// is accepted once per tile, since success moves the stage from 2 to 3.
int TDIImaWriteTileComp(const void* const* buffers, ImaFile* f) {
    if (!Writing(f) || f->current < 0 || f->curStage != 2 || !buffers) return -1;
    uint32_t* node = TileNode(f, f->current);
    const long pixels = long(node[2]) * long(node[3]);
    const uint32_t mask = node[8];
    FILE* s = f->f;
    long at;
    if (!ToEnd(s, &at)) return -1;
    try {
        TDIScratch packed(size_t(pixels) * 4 + 1);
        auto put = [&](int slot, int32_t isPacked, const uint8_t* bytes, long size) {
            // at is tracked by hand from the end of the file, so slices lie one after another in
            // the order they are put, and nothing else may move the stream between two calls.
            f->curSlices[size_t(slot)] = TDISlice{isPacked, int32_t(size), int32_t(at)};
            if (!Bytes(s, bytes, size_t(size))) return false;
            at += size;
            return true;
        };
        // Buffers are consumed in order: the colour buffer first, then one per remaining slot in
        // rising order. Extern slots take none, nor do channels already covered by colour. With
        // colour, slots 5 and 7, and an extern slot 6, buffers[0] is colour, buffers[1] slot 5 and
        // buffers[2] slot 7.
        size_t next = 0;
        uint32_t done = 0;
        if (mask & TDI_COLOUR_BIT) {
            const uint8_t* rgba = static_cast<const uint8_t*>(buffers[next++]);
            if (!rgba) return -1;
            for (int ch = 0; ch < 4; ++ch) {
                const int slot = SlotOf(f, ch + 1);
                int size = 0;
                groupcompress(rgba + ch, rgba + ch + 4 * pixels, packed.data(), &size, 4);
                // Packed data are kept only when strictly smaller than one byte per pixel: for 100
                // pixels, 99 bytes are stored packed, while 100 are dropped and the channel is
                // gathered raw into the same scratch buffer.
                if (size < pixels) {
                    if (!put(slot, 1, packed.data(), size)) return -1;
                } else {
                    for (long i = 0; i < pixels; ++i)
                        packed[size_t(i)] = rgba[4 * i + ch];
                    if (!put(slot, 0, packed.data(), pixels)) return -1;
                }
                done |= 1u << slot;
            }
        }
        for (int slot = 0; slot < 32; ++slot) {
            const uint32_t bit = 1u << slot;
            if (!(mask & bit) || bit == TDI_COLOUR_BIT || (done & bit) || f->formats[slot] == 4)
                continue;
            const uint8_t* raw = static_cast<const uint8_t*>(buffers[next++]);
            if (!raw) return -1;
            const int bpp = TDIImaBytesPerPixel(f->formats[slot]);
            if (f->formats[slot] == 1 && !(f->compressionOff & bit)) {
                int size = 0;
                groupcompress(raw, raw + pixels, packed.data(), &size, 1);
                if (size < pixels) {
                    if (!put(slot, 1, packed.data(), size)) return -1;
                    continue;
                }
            }
            if (bpp == 4) {
                // 32-bit values are numbers of the file: big-endian.
                for (long i = 0; i < pixels; ++i) {
                    uint32_t v;
                    std::memcpy(&v, raw + 4 * i, 4);
                    platform::PutBE32(packed.data() + 4 * i, v);
                }
                if (!put(slot, 0, packed.data(), pixels * 4)) return -1;
            } else if (!put(slot, 0, raw, pixels * bpp)) {
                return -1;
            }
        }
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    // Must wait until the buffers have been consumed: the loops above rely on the requested mask,
    // and the effective one no longer carries the colour bit.
    node[8] = f->curEffective;
    for (int slot = 0; slot < int(f->curSlices.size()); ++slot)
        if ((f->curEffective & (1u << slot)) && !WriteSliceHeader(f, slot)) return -1;
    if (!ToEnd(s, &at)) return -1;
    f->curStage = 3;
    return 0;
}

// Publishes the current tile; the tile number argument is ignored. Stage 2 is enough, so a tile
// made only of extern components can be ended without TDIImaWriteTileComp, but an extern buffer
// still open blocks the call.
int TDIImaEndWriteTile(int, ImaFile* f) {
    if (!Writing(f) || f->current < 0 || f->curStage < 2 || f->externSlot >= 0) return -1;
    const int n = f->current;
    uint32_t* node = TileNode(f, n);
    node[8] = f->curEffective;
    // A non-zero node[4] is what marks the tile as finished, both for readers and for
    // TDIImaInitTile, which refuses it from now on.
    node[4] = uint32_t(f->curBlock);
    node[7] = 0;
    // The intersection can only lose slots and the union can only gain them. Tiles with slots
    // {0,1} and {1,2} leave slot 1 in the first and slots 0, 1 and 2 in the second.
    f->interMask &= f->curEffective;
    f->unionMask |= f->curEffective;
    ++f->tiles;
    EndTile(f);
    // The count and the tree on disk are brought up to date; only this tile's node changed,
    // so only its nine words are rewritten (the bytes are those of a whole rewrite).
    const long nodeAt = TDI_TILED_TREE_OFFSET + 20 + long(f->tileNode[size_t(n)]) * 36;
    int32_t words[9];
    std::memcpy(words, node, sizeof words);
    long end;
    if (!ToEnd(f->f, &end) || !Seek(f->f, 284) || !W(f->f, f->tiles) || !Seek(f->f, nodeAt) ||
        TDIWriteI(f->f, words, 9) != 0 || !Seek(f->f, end))
        return -1;
    return 0;
}

// ---- extern components ----

int TDIImaBeginWriteExternBuffer(FILE** stream, uint32_t mask, ImaFile* f) {
    const int slot = OneSlot(mask);
    if (!Writing(f) || !stream || f->current < 0 || f->curStage < 2 || f->externSlot >= 0 ||
        slot < 0 || !(f->curEffective & mask) || f->formats[slot] != 4)
        return -1;
    long at;
    if (!ToEnd(f->f, &at)) return -1;
    f->curSlices[size_t(slot)] = TDISlice{0, 0, int32_t(at)};
    f->externSlot = slot;
    *stream = f->f;
    return 0;
}

int TDIImaEndWriteExternBuffer(uint32_t mask, ImaFile* f) {
    const int slot = OneSlot(mask);
    if (!Writing(f) || slot < 0 || slot != f->externSlot) return -1;
    TDISlice& s = f->curSlices[size_t(slot)];
    // The size is taken from the stream's position, so the caller must leave it just after the
    // last byte written. Starting at 1000 and ending at 1250 records 250 bytes.
    const long at = std::ftell(f->f);
    if (at < s.offset || at > 0x7FFFFFFF) return -1;
    s.size = int32_t(at - s.offset);
    f->externSlot = -1;
    long end;
    return WriteSliceHeader(f, slot) && ToEnd(f->f, &end) ? 0 : -1;
}

// Needs a tile made current by TDIImaGotoTileN. The stream is shared with the other calls on f, so
// the caller should read its *size bytes before making another call that seeks.
int TDIImaBeginReadExternBuffer(FILE** stream, int* size, uint32_t mask, ImaFile* f) {
    const int slot = OneSlot(mask);
    if (!Reading(f) || !stream || !size || f->current < 0 || slot < 0 ||
        slot >= int(f->curSlices.size()) || !(f->curNode[8] & mask))
        return -1;
    const TDISlice& s = f->curSlices[size_t(slot)];
    if (!SliceInFile(f, s) || !Seek(f->f, s.offset)) return -1;
    *size = s.size;
    *stream = f->f;
    return 0;
}

int TDIImaEndReadExternBuffer() {
    return 0;
}

// ---- global buffers ----

namespace {

// Reads the table of global buffers on first use, as three words per entry: key, offset, size. Key
// 0 marks a free entry. After a failure globalsLoaded stays false, so a later call tries again.
bool LoadGlobals(ImaFile* f) {
    if (f->globalsLoaded) return true;
    const long count = f->globalCount;
    if (count <= 0) {
        f->globalsLoaded = true;
        return true;
    }
    // The count comes from the file, so it is held against the file's size before it decides an
    // allocation: a 1200-byte file can have 100 entries at most. Dividing also keeps 12 * count
    // small in the next test.
    if (f->globalOffset < 0 || count > f->fileSize / 12 ||
        long(f->globalOffset) + 12 * count > f->fileSize)
        return false;
    f->globals.resize(size_t(count) * 3);
    if (!Seek(f->f, f->globalOffset) || TDIReadI(f->f, f->globals.data(), int(count * 3)) != 0) {
        f->globals.clear();
        return false;
    }
    f->globalsLoaded = true;
    return true;
}

// Rewrites the whole table in its reserved place, then returns the stream to the end of the file.
bool WriteGlobals(ImaFile* f) {
    long end;
    return Seek(f->f, f->globalOffset) &&
           TDIWriteI(f->f, f->globals.data(), int(f->globals.size())) == 0 && ToEnd(f->f, &end);
}

} // namespace

// Reserves a table of fixed size at the end of the file, once per file and only between tiles. The
// number of entries cannot grow afterwards, so count is the upper limit on global buffers.
int TDIImaCreateGlobalBuffers(int count, ImaFile* f) {
    if (!Writing(f) || count < 1 || count > (1 << 20) || f->globalsLoaded || f->curStage ||
        f->globalCount)
        return -1;
    long at;
    if (!ToEnd(f->f, &at)) return -1;
    try {
        f->globals.assign(size_t(count) * 3, 0);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    f->globalCount = count;
    f->globalOffset = int32_t(at);
    f->globalsLoaded = true;
    // The count goes to byte 12 and the table's offset right after it, at byte 16.
    if (!Seek(f->f, 12) || !W(f->f, count) || !W(f->f, f->globalOffset)) return -1;
    return WriteGlobals(f) ? 0 : -1;
}

int TDIImaBeginWriteGlobalBuffer(FILE** stream, int key, ImaFile* f) {
    if (!Writing(f) || !stream || key == 0 || f->globals.empty() || f->globalOpen >= 0 ||
        f->curStage)
        return -1;
    // The whole table is scanned even after a free entry turns up, so that a duplicate key further
    // on is still found. With keys 7, 0, 0, a new key 9 takes entry 1 and a second 7 is refused.
    int free = -1;
    for (size_t i = 0; i < f->globals.size(); i += 3) {
        if (f->globals[i] == key) return -1;
        if (f->globals[i] == 0 && free < 0) free = int(i / 3);
    }
    long at;
    if (free < 0 || !ToEnd(f->f, &at)) return -1;
    int32_t* e = &f->globals[size_t(free) * 3];
    // The entry is filled in memory only; it reaches the file, with its size, in
    // TDIImaEndWriteGlobalBuffer.
    e[0] = key;
    e[1] = int32_t(at);
    e[2] = 0;
    f->globalOpen = free;
    *stream = f->f;
    return 0;
}

int TDIImaEndWriteGlobalBuffer(ImaFile* f) {
    if (!Writing(f) || f->globalOpen < 0) return -1;
    int32_t* e = &f->globals[size_t(f->globalOpen) * 3];
    const long at = std::ftell(f->f);
    if (at < e[1] || at > 0x7FFFFFFF) return -1;
    e[2] = int32_t(at - e[1]);
    f->globalOpen = -1;
    return WriteGlobals(f) ? 0 : -1;
}

// Usable in both modes. While writing, this moves the stream away from the end, which the writing
// calls make up for by going to the end before they append.
int TDIImaBeginReadGlobalBuffer(FILE** stream, int* size, int key, ImaFile* f) {
    if (!f || f == TDI_IMA_NOT_TILED || !stream || !size || key == 0) return -1;
    try {
        if (!LoadGlobals(f)) return -1;
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    for (size_t i = 0; i < f->globals.size(); i += 3) {
        if (f->globals[i] != key) continue;
        const TDISlice s{0, f->globals[i + 2], f->globals[i + 1]};
        if ((!f->writing && !SliceInFile(f, s)) || !Seek(f->f, s.offset)) return -1;
        *size = s.size;
        *stream = f->f;
        return 0;
    }
    return -1;
}

int TDIImaEndReadGlobalBuffer() {
    return 0;
}

// Lists the key of each table entry, including the 0 of entries never used. A file without a table
// returns 0 and leaves *list and *count untouched, so callers should set both beforehand.
int TDIImaGetGlobalBuffersId(int32_t** list, int* count, ImaFile* f) {
    if (!f || f == TDI_IMA_NOT_TILED || !list || !count) return -1;
    if (f->globalCount <= 0) return 0;
    try {
        if (!LoadGlobals(f)) return -1;
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    if (!*list) {
        *list = static_cast<int32_t*>(TDIDarrCreate(4, 0));
        if (!*list) return OutOfMemory();
    }
    for (size_t i = 0; i < f->globals.size(); i += 3)
        if (!Append(list, f->globals[i])) {
            *count = TDIDarrGetSize(*list);
            return OutOfMemory();
        }
    *count = int(f->globals.size() / 3);
    return 0;
}

// ---- header queries ----

namespace {
// Guards the fields that exist only in headers of format 3, from the given version on. The matrix
// asks for version 2, the others for version 1.
bool Tail(const ImaFile* f, int version = 1) {
    return f && f != TDI_IMA_NOT_TILED && f->format == 3 && f->version >= version;
}
} // namespace

int TDIImaGetAppli(const ImaFile* f, int* code, int* value) {
    const bool tail = Tail(f);
    if (code) *code = tail ? f->appCode : 0;
    if (value) *value = tail ? f->appValue : 0;
    return 0;
}
const int32_t* TDIImaGetAppliData(const ImaFile* f) {
    return Tail(f) ? f->appData : nullptr;
}
const char* TDIImaGetLabel1(const ImaFile* f) {
    return Tail(f) ? f->label1 : nullptr;
}
const char* TDIImaGetLabel2(const ImaFile* f) {
    return Tail(f) ? f->label2 : nullptr;
}
const float* TDIImaGetMatrix(const ImaFile* f) {
    return Tail(f, 2) ? f->matrix : nullptr;
}
// Bits 4 and 8 of flags tell the layout's shape, and neither is set for rectangles. The result is
// the flag's own value, so callers should test it for non-zero and not compare it with 1.
int TDIImaIsRegularRect(const ImaFile* f) {
    return Tail(f) && (f->flags & 12) == 0 ? int(f->flags & TDI_LAYOUT_REGULAR) : 0;
}
int TDIImaIsRegularLine(const ImaFile* f) {
    return Tail(f) && (f->flags & 12) == TDI_LAYOUT_LINE ? int(f->flags & TDI_LAYOUT_REGULAR) : 0;
}
int TDIImaIsRegularCol(const ImaFile* f) {
    return Tail(f) && (f->flags & 12) == TDI_LAYOUT_COLUMN ? int(f->flags & TDI_LAYOUT_REGULAR) : 0;
}
