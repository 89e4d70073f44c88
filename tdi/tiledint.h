// What the files of the tiled-file layer share: small stream helpers, a tile's pixel
// rectangle, the damaged-file report and the out-of-memory answer.
#pragma once

#include "tdi/tdi.h"
#include "tdi/tiled.h"

#include <cstdio>

namespace tdiint {

inline bool Seek(FILE* f, long at) {
    return at >= 0 && std::fseek(f, at, SEEK_SET) == 0;
}
inline bool W(FILE* f, int32_t v) {
    return TDIWriteI(f, &v, 1) == 0;
}
inline bool Bytes(FILE* f, const void* p, size_t n) {
    return n == 0 || std::fwrite(p, 1, n, f) == n;
}

struct Rect {
    long x, y, w, h;
};
inline Rect NodeRect(const ImaFile* f, const uint32_t* node) {
    return Rect{long(TDIIntCoord(1, node[0], 0)) * f->sx, long(TDIIntCoord(1, node[0], 1)) * f->sy,
                long(int32_t(node[2])), long(int32_t(node[3]))};
}
inline bool IsLeaf(const uint32_t* node) {
    return (node[0] & 3) == 0;
}
// The node of tile n, or null for a number outside the list or a cell without a node.
inline uint32_t* TileNode(const ImaFile* f, int n) {
    if (n < 0 || n >= int(f->tileNode.size()) || f->tileNode[size_t(n)] < 0) return nullptr;
    return TDINtreeGetNode(f->tree, f->tileNode[size_t(n)]);
}
// The first slot holding code, or -1.
inline int SlotOf(const ImaFile* f, int code, int slots = 32) {
    for (int i = 0; i < slots; ++i)
        if (f->codes[i] == code) return i;
    return -1;
}
// A slice's data lies inside the file.
inline bool SliceInFile(const ImaFile* f, const TDISlice& s) {
    return s.size >= 0 && s.offset >= 0 && long(s.offset) + long(s.size) <= f->fileSize;
}

// The most pixels one byte of a file can stand for: the byte codec's densest packet makes
// 127 elements of two bytes.
inline constexpr long PIXELS_PER_FILE_BYTE = 64;
// A tile of w x h pixels is one that the file's bytes could hold.
inline bool TileFitsFile(const ImaFile* f, long w, long h) {
    return w >= 0 && h >= 0 && w * h <= PIXELS_PER_FILE_BYTE * f->fileSize;
}

// Pushes "<path>: what" on the error stack and keeps it for TDILastError.
void Corrupt(const ImaFile* f, const char* what);
// Message 19 for the allocation just refused; -1.
int OutOfMemory();
// Reads tile n's slice header of slot into s; false on a read failure or a slice outside the
// file.
bool ReadSlice(ImaFile* f, const uint32_t* node, int slot, TDISlice* s);
// Reads a slice's stored bytes into data (resized). False on failure.
bool ReadSliceBytes(ImaFile* f, const TDISlice& s, TDIScratch* data);
// Decodes one slice of pixels elements of bpp bytes into out (at a stride of stride bytes
// for one-byte components): packed data with the byte codec (the word codec for 4-byte
// components when words is set), raw 4-byte values from big-endian. False when the data do
// not make exactly pixels elements.
bool DecodeSlice(const TDISlice& s, const TDIScratch& data, int bpp, long pixels, uint8_t* out,
                 int stride, bool words);
// Frees every decoded tile and the pixel reader's state (giving its memory back).
void DropCache(ImaFile* f);
void TDIPixelRelease(ImaFile* f);
void TDIPixelDropTiles(ImaFile* f);

} // namespace tdiint
