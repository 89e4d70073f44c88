// Reading version-4 TDI image files: the open that walks to the tile group, tile headers and
// bodies, whole-image reading, and scan lines through the block reader.
#include "tdi/image3.h"

#include "platform/byteorder.h"
#include "platform/regularfile.h"

#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

const int32_t kReadCIMG = IffId("CIMG"), kReadTBMP = IffId("TBMP"), kReadTBHD = IffId("TBHD"),
              kReadRGBA = IffId("RGBA"), kReadRGB2 = IffId("RGB2"), kReadZBUF = IffId("ZBUF"),
              kABUF = IffId("ABUF");
const int32_t kReadObjIds[7] = {IffId("AOBJ"), IffId("BORT"), IffId("CORT"), IffId("ENVI"),
                                IffId("SPWS"), IffId("DIWS"), IffId("SPDI")};

bool IsObjId(int32_t id) {
    for (int32_t o : kReadObjIds)
        if (o == id) return true;
    return false;
}
bool IsTileId(int32_t id) {
    return id == kReadRGBA || id == kReadRGB2 || id == kReadZBUF || id == kABUF || IsObjId(id);
}

// Group handlers receive only the context, so the record travels in its client pointer.
Image3Record* RecordOf(IffContext* ctx) {
    return static_cast<Image3Record*>(ctx->client);
}

// Group handler for the walk through the picture group. It makes the tile group current and
// returns TDI_IN_TILES, which has to be negative, because the loop in TDIImage3OpenReadFd goes on
// for as long as results are zero or above.
int OpenTileGrp(IffContext* ctx) {
    Image3Record* rec = RecordOf(ctx);
    if (ctx->subtype != kReadTBMP) return IFF_SKIPGROUP;
    // A tile group counts only directly inside the picture group; met while another group is
    // current, it is a structure error.
    if (rec->current != &rec->imageGroup) return IFF_ERR_STRUCTURE;
    if (int r = _OpenRGrp(ctx, &rec->tileGroup)) return r;
    rec->current = &rec->tileGroup;
    return TDI_IN_TILES;
}

// Reads the four corner words that start a tile chunk and leaves the context at the body behind
// them. Corners are inclusive: x1 = 0 and x2 = 63 make 64 columns, and x2 can be width - 1 at
// most.
int GetTileHdr(Image3Record* rec) {
    if (rec->current->ckSize < 8 || (rec->current->ckSize & 0x80000000u)) return IFF_ERR_STRUCTURE;
    uint8_t h[8];
    if (int r = _ReadBytes(rec->current, h, 8)) return r;
    rec->tileX1 = platform::GetBE16(h);
    rec->tileY1 = platform::GetBE16(h + 2);
    rec->tileX2 = platform::GetBE16(h + 4);
    rec->tileY2 = platform::GetBE16(h + 6);
    // A tile must lie inside the picture: everything later indexes lines and columns with it.
    if (rec->tileX1 > rec->tileX2 || rec->tileY1 > rec->tileY2 || rec->tileX2 >= rec->width ||
        rec->tileY2 >= rec->height)
        return IFF_ERR_STRUCTURE;
    return 0;
}

// The image-chunk step: tile headers, the image header, other ids returned as they are.
int GetImgChkHdr(Image3Record* rec, int32_t id) {
    if (IsTileId(id)) {
        // GetTileHdr checks the corners against width and height, which mean nothing until an
        // image header has been read.
        if (!(rec->state & TDI_ST_HEADER)) return IFF_ERR_STRUCTURE;
        if (int r = GetTileHdr(rec)) return r;
        return id;
    }
    if (id == kReadTBHD) {
        if (int r = TDIImage3ReadHeader(rec)) return r;
        return id;
    }
    return id;
}

// Enters the picture group and walks it as far as its header chunk, so the dimensions are known
// before any tile group is opened. The id that GetImgChkHdr returns on success is turned into 0,
// the value TDIImage3OpenReadFd tests for.
int OpenImgGrp(IffContext* ctx) {
    Image3Record* rec = RecordOf(ctx);
    if (ctx->subtype != kReadCIMG) return 0;
    if (rec->current != &rec->top) return IFF_ERR_STRUCTURE;
    if (int r = _OpenRGrp(ctx, &rec->imageGroup)) return r;
    rec->current = &rec->imageGroup;
    rec->imageGroup.formHandler = nullptr; // groups before the header are passed over
    for (;;) {
        int r = _GetFChkHdr(&rec->imageGroup);
        if (r < 0) return IFF_ERR_STRUCTURE;
        if (r == kReadTBHD) {
            int h = GetImgChkHdr(rec, r);
            return h == kReadTBHD ? 0 : h;
        }
    }
}

// Reads count bytes of the current chunk into buf, growing it as the data arrive, so that a
// size field larger than the file never makes the reader allocate more than the file holds.
int ReadGrowing(IffContext* ctx, std::vector<uint8_t>* buf, uint32_t count) {
    // Data come in pieces of at most 1 MiB: a count of 2.5 MiB is read as 1, 1 and 0.5 MiB, and a
    // failed read returns before the buffer grows for the next piece.
    const uint32_t step = 1u << 20;
    uint32_t done = 0;
    try {
        while (done < count) {
            uint32_t n = count - done < step ? count - done : step;
            // The buffer only grows here. After a longer tile its size can exceed count, so
            // callers must go by the length they asked for, not by buf->size().
            if (buf->size() < size_t(done) + n) buf->resize(size_t(done) + n);
            if (int r = _ReadBytes(ctx, buf->data() + done, n)) return r;
            done += n;
        }
    } catch (const std::bad_alloc&) {
        return TDI_ERR_MEMORY;
    }
    return 0;
}

} // namespace

// Once the record exists it owns fd: the failure paths below go through TDIImage3CloseRead, which
// closes the descriptor and deletes the record. On success rec->current is the tile group, ready
// for TDIImage3GetTileType.
Image3Record* TDIImage3OpenReadFd(int fd, const char* path) {
    Image3Record* rec = TDIImage3NewRecord(fd, path);
    if (!rec) return nullptr;
    auto fail = [&] {
        TDIImage3CloseRead(rec);
        return nullptr;
    };
    if (_OpenRIff(&rec->top) != 0) return fail();
    rec->top.formHandler = OpenImgGrp;
    rec->top.catHandler = rec->top.listHandler = _ParseCat;
    rec->top.propHandler = nullptr;
    rec->current = &rec->top;
    // OpenImgGrp runs inside this call and moves rec->current. A zero result with current still at
    // the top means that no picture group was entered.
    if (_GetFChkHdr(&rec->top) != 0 || rec->current != &rec->imageGroup) return fail();
    // The tile handler goes in only now, after the header; the loop below passes over other chunks
    // until it fires.
    rec->imageGroup.formHandler = OpenTileGrp;
    int r;
    while ((r = _GetFChkHdr(&rec->imageGroup)) >= 0) {
    }
    if (r != TDI_IN_TILES) return fail();
    rec->tileGroup.formHandler = nullptr;
    // TDIImage3ReadHeader has refused a zero width, so the division is defined. A picture 512 wide
    // gives 262144 / 512 = 512 lines, or 256 with the depth flag; the greatest width, 65535, still
    // gives 4 or 2.
    int32_t lines = int32_t((rec->format & TDI_FMT_DEPTH ? 131072u : 262144u) / rec->width);
    TDIImage3Set(rec, 11, &lines);
    return rec;
}

Image3Record* TDIImage3OpenRead(const char* path) {
    // Without a path the picture comes from standard input. The descriptor is duplicated because
    // TDIImage3CloseRead closes the one it is given, and descriptor 0 must stay open for the rest
    // of the process.
    int fd = path ? platform::OpenRegularFile(path) : ::dup(0);
    if (fd < 0) return nullptr;
    return TDIImage3OpenReadFd(fd, path);
}

int TDIImage3CloseRead(Image3Record* rec) {
    if (!rec) return 0;
    rec->currentLine = 0;
    for (auto& tree : rec->tileTrees)
        tree.clear();
    rec->cachedBytes = 0;
    // The descriptor lives in the record, so it has to be copied out before the delete.
    int fd = rec->top.fd;
    delete rec;
    if (fd >= 0) ::close(fd);
    return 0;
}

// Fills the picture's fields from six big-endian words and derives the channel count and line
// sizes. A longer chunk is accepted and only its first 24 bytes are used.
int TDIImage3ReadHeader(Image3Record* rec) {
    uint8_t h[24];
    if (rec->current->ckSize < 24) return IFF_ERR_SHORT;
    if (int r = _ReadBytes(rec->current, h, 24)) return r;
    // The order of this array is the order of the words in the chunk.
    uint32_t* fields[6] = {&rec->width,  &rec->height, &rec->ratio,
                           &rec->format, &rec->tiles,  &rec->compress};
    for (int i = 0; i < 6; ++i)
        *fields[i] = platform::GetBE32(h + 4 * i);
    rec->channels = uint16_t(TDIImage3Channels(rec->format));
    if (rec->width == 0 || rec->height == 0) return TDI_ERR_ZEROSIZE;
    // Lines and columns are 16-bit in every tile header.
    if (rec->width > 65535 || rec->height > 65535) return IFF_ERR_STRUCTURE;
    rec->lineBytes = int32_t(rec->width * rec->channels);
    rec->zLineBytes = int32_t(rec->width * 4);
    // Set only after the size checks; GetImgChkHdr refuses tiles until this flag is up.
    rec->state |= TDI_ST_HEADER;
    return 0;
}

// Moves on to the next chunk and, for a tile, reads its corners too, so that the body is what
// comes next. Results of zero or below pass through unchanged.
int _SkipTile(Image3Record* rec) {
    int r = _GetFChkHdr(rec->current);
    if (r <= 0) return r;
    return GetImgChkHdr(rec, r);
}

// Steps to the next tile and reports its kind and inclusive corners as x1, y1, x2, y2. The body
// stays unread: call one of the tile readers next, or call this again to pass over it.
int TDIImage3GetTileType(Image3Record* rec, int rect[4]) {
    int r = _SkipTile(rec);
    if (r <= 0 || r == kReadTBHD) {
        rect[0] = rect[1] = rect[2] = rect[3] = 0;
        return r == IFF_ERR_EOF ? -2 : r == IFF_END ? -4 : TDI_ERR_GETTILE;
    }
    rect[0] = rec->tileX1;
    rect[1] = rec->tileY1;
    rect[2] = rec->tileX2;
    rect[3] = rec->tileY2;
    if (r == kReadRGBA) return TDI_TILE_RGBA;
    if (r == kReadRGB2) return TDI_TILE_16;
    if (r == kReadZBUF) return TDI_TILE_ZBUF;
    if (r == kABUF) return TDI_TILE_ABUF;
    if (IsObjId(r)) return TDI_TILE_OBJ;
    return TDI_ERR_GETTILE;
}

// Bytes of the current chunk still to read, cut to what the enclosing bound allows. With ckSize
// 100, 8 bytes consumed and 50 left before the bound, the answer is 50, not 92.
uint32_t TDIBodyLeft(const IffContext* c) {
    uint32_t length = c->ckSize - c->consumed;
    if (c->position < c->bound && length > c->bound - c->position) length = c->bound - c->position;
    return length;
}

// Leaves the decoded tile in rec->pixels. A negative result from _UnPackImg is an error, zero
// means the body was stored unpacked, and above zero the pixels are already in place. Callers
// still have to check the size of rec->pixels against the tile.
int _GetTileBody(Image3Record* rec) {
    IffContext* c = rec->current;
    uint32_t length = TDIBodyLeft(c);
    if (int r = ReadGrowing(c, &rec->packed, length)) return r;
    int u = _UnPackImg(rec, rec->packed.data(), length);
    if (u < 0) return u;
    if (u == 0) {
        // The body is the tile: the buffers change places.
        rec->packed.resize(length);
        std::swap(rec->packed, rec->pixels);
    }
    return 0;
}

namespace {
// Corners are inclusive, hence the + 1. Neither side can exceed 65535, and 65535 * 65535 =
// 4294836225 still fits in 32 bits; callers widen to size_t before multiplying by the bytes per
// pixel.
uint32_t TilePixels(const Image3Record* rec) {
    return uint32_t(rec->tileX2 - rec->tileX1 + 1) * uint32_t(rec->tileY2 - rec->tileY1 + 1);
}
} // namespace

// Copies the tile's rows to dest, which points at the place of the tile's first pixel. The stride
// counts pixels, not bytes, and bpp is bytes per pixel.
int TDIImage3ReadAnyTileBody(Image3Record* rec, int bpp, uint8_t* dest, int stride) {
    if (int r = _GetTileBody(rec)) return Image3ErrorCode(r);
    const uint32_t w = uint32_t(rec->tileX2 - rec->tileX1 + 1);
    if (rec->pixels.size() < size_t(TilePixels(rec)) * bpp) return -1;
    for (uint32_t y = 0; y <= uint32_t(rec->tileY2 - rec->tileY1); ++y)
        std::memcpy(dest + size_t(y) * stride * bpp, rec->pixels.data() + size_t(y) * w * bpp,
                    size_t(w) * bpp);
    return 0;
}

namespace {
// The "RGB2" tile that follows an "RGBA" tile of a 16-bit file, decoded into low; the same
// rectangle is required.
int ReadLowTile(Image3Record* rec, std::vector<uint8_t>* low) {
    // _SkipTile overwrites the corners in the record, so the first tile's are kept here for the
    // comparison.
    const uint16_t x1 = rec->tileX1, y1 = rec->tileY1, x2 = rec->tileX2, y2 = rec->tileY2;
    std::vector<uint8_t> high;
    // _GetTileBody decodes into rec->pixels, so the high bytes are parked here and swapped back on
    // both ways out.
    std::swap(high, rec->pixels);
    int r = _SkipTile(rec);
    if (r != kReadRGB2 || rec->tileX1 != x1 || rec->tileY1 != y1 || rec->tileX2 != x2 ||
        rec->tileY2 != y2) {
        std::swap(high, rec->pixels);
        return -1;
    }
    r = _GetTileBody(rec);
    std::swap(*low, rec->pixels);
    std::swap(high, rec->pixels);
    return r == 0 && low->size() >= size_t(TilePixels(rec)) * 4 ? 0 : -1;
}
} // namespace

int TDIImage3ReadTile(Image3Record* rec, uint8_t* dest, int stride) {
    if (int r = _GetTileBody(rec)) return Image3ErrorCode(r);
    const uint32_t n = TilePixels(rec), w = uint32_t(rec->tileX2 - rec->tileX1 + 1);
    if (rec->pixels.size() < size_t(n) * 4) return -1;
    if (rec->current->ckId == kReadRGBA && (rec->format & TDI_FMT_16BIT)) {
        std::vector<uint8_t> low;
        if (ReadLowTile(rec, &low) != 0) return -1;
        // High and low bytes join into one value, of which bits 4 to 11 are kept: 0x0A and 0xBC
        // make 0x0ABC, and dividing by 16 gives 0xAB.
        for (size_t i = 0; i < size_t(n) * 4; ++i)
            rec->pixels[i] = uint8_t((rec->pixels[i] * 256u + low[i]) / 16u);
    }
    for (uint32_t y = 0; y <= uint32_t(rec->tileY2 - rec->tileY1); ++y)
        std::memcpy(dest + size_t(y) * stride * 4, rec->pixels.data() + size_t(y) * w * 4,
                    size_t(w) * 4);
    return 0;
}

// Writes four samples per pixel with no gap between rows, so dest needs room for the tile's pixels
// times four. Samples of other tiles are widened but not scaled: 255 stays 255.
int TDIImage3ReadTile16(Image3Record* rec, uint16_t* dest) {
    if (int r = _GetTileBody(rec)) return Image3ErrorCode(r);
    const size_t n = size_t(TilePixels(rec)) * 4;
    if (rec->pixels.size() < n) return -1;
    if (rec->current->ckId == kReadRGBA && (rec->format & TDI_FMT_16BIT)) {
        std::vector<uint8_t> low;
        if (ReadLowTile(rec, &low) != 0) return -1;
        for (size_t i = 0; i < n; ++i)
            dest[i] = uint16_t(rec->pixels[i] * 256u + low[i]);
    } else {
        for (size_t i = 0; i < n; ++i)
            dest[i] = rec->pixels[i];
    }
    return 0;
}

// Either output may be null; tiles of that kind are then stepped over with their bodies unread.
// Both outputs cover the whole picture, four bytes or one word per pixel.
int TDIImage3ReadImage(Image3Record* rec, uint8_t* colour, uint32_t* z) {
    const size_t width = rec->width;
    int rect[4];
    int last = 0, type;
    while (last == 0 && (type = TDIImage3GetTileType(rec, rect)) > 0) {
        // Index of the tile's first pixel in the picture: a tile at x 64, y 32 in a picture 640
        // wide starts at 32 * 640 + 64 = 20544.
        const size_t at = size_t(rect[1]) * width + size_t(rect[0]);
        if (type == TDI_TILE_RGBA && colour) {
            last = TDIImage3ReadTile(rec, colour + at * 4, int(width));
        } else if (type == TDI_TILE_ZBUF && z) {
            std::vector<uint8_t> plane(size_t(rect[2] - rect[0] + 1) *
                                       size_t(rect[3] - rect[1] + 1) * 4);
            int tw = rect[2] - rect[0] + 1;
            last = TDIImage3ReadAnyTileBody(rec, 4, plane.data(), tw);
            // Depth values are big-endian in the tile, so they pass through a plane of the tile's
            // size and are converted one by one.
            if (last == 0)
                for (int y = 0; y <= rect[3] - rect[1]; ++y)
                    for (int x = 0; x < tw; ++x)
                        z[at + size_t(y) * width + size_t(x)] =
                            platform::GetBE32(&plane[(size_t(y) * tw + x) * 4]);
        }
    }
    // The test keeps a second call from closing the tile group again, since current is the picture
    // group by then.
    if (rec->current == &rec->tileGroup) {
        _CloseRGrp(&rec->tileGroup);
        rec->current = &rec->imageGroup;
    }
    return last;
}

// ---- channel planes and interleaved pixels ---------------------------------------------------

template <class T>
static void Inter(int n, int count, T* d, const T* p1, const T* p2, const T* p3, const T* p4) {
    // Samples go out with the last plane first: n = 3 writes p3, p2, p1 for each pixel. Planes
    // beyond n are not read, and 5 is handled as 4.
    for (int i = 0; i < count; ++i) {
        switch (n) {
        case 1:
            *d++ = p1[i];
            break;
        case 2:
            *d++ = p2[i], *d++ = p1[i];
            break;
        case 3:
            *d++ = p3[i], *d++ = p2[i], *d++ = p1[i];
            break;
        default:
            *d++ = p4[i], *d++ = p3[i], *d++ = p2[i], *d++ = p1[i];
            break;
        }
    }
}

// The reverse of Inter, except that the source has four samples per pixel whatever n is, with p1
// taken from the last. For n = 2 the first sample goes to p2, or to p4 in block form.
template <class T>
static void UnInter(int n, int count, const T* s, T* p1, T* p2, T* p3, T* p4, bool block) {
    for (int i = 0; i < count; ++i, s += 4) {
        switch (n) {
        case 1:
            p1[i] = s[3];
            break;
        case 2:
            (block ? p4 : p2)[i] = s[0];
            p1[i] = s[3];
            break;
        case 3:
            p3[i] = s[1], p2[i] = s[2], p1[i] = s[3];
            break;
        default:
            p4[i] = s[0], p3[i] = s[1], p2[i] = s[2], p1[i] = s[3];
            break;
        }
    }
}

int TDIImage3InterLineRGBA(int n, int count, uint8_t* d, const uint8_t* p1, const uint8_t* p2,
                           const uint8_t* p3, const uint8_t* p4) {
    if (n >= 1 && n <= 5) Inter(n, count, d, p1, p2, p3, p4);
    return 0;
}
int TDIImage3InterLineRGBA16(int n, int count, uint16_t* d, const uint16_t* p1, const uint16_t* p2,
                             const uint16_t* p3, const uint16_t* p4) {
    if (n >= 1 && n <= 5) Inter(n, count, d, p1, p2, p3, p4);
    return 0;
}
// Here s must hold 4 * count samples even for a small n, whereas TDIImage3InterLineRGBA writes
// only n per pixel.
int TDIImage3UnInterLineRGBA(int n, int count, const uint8_t* s, uint8_t* p1, uint8_t* p2,
                             uint8_t* p3, uint8_t* p4) {
    if (n >= 1 && n <= 5) UnInter(n, count, s, p1, p2, p3, p4, false);
    return 0;
}
int TDIImage3UnInterLineRGBA16(int n, int count, const uint16_t* s, uint16_t* p1, uint16_t* p2,
                               uint16_t* p3, uint16_t* p4) {
    if (n >= 1 && n <= 5) UnInter(n, count, s, p1, p2, p3, p4, false);
    return 0;
}

// Joins whole planes and turns them upside down. With n = 2 the second plane is p4 instead of p2,
// as in TDIImage3UnInterBlocRGBA.
int TDIImage3InterBlocRGBA(int n, int width, int height, uint8_t* d, const uint8_t* p1,
                           const uint8_t* p2, const uint8_t* p3, const uint8_t* p4) {
    if (n < 1 || n > 5) return 0;
    const int b = n == 5 ? 4 : n;
    for (int r = 0; r < height; ++r) {
        // Output row 0 comes from the planes' last row: with height 3, rows 0, 1, 2 read plane
        // rows 2, 1, 0.
        size_t src = size_t(height - 1 - r) * width;
        uint8_t* row = d + size_t(r) * width * b;
        if (n == 2)
            Inter(2, width, row, p1 + src, p4 + src, p3, p2);
        else
            Inter(n, width, row, p1 + src, n > 1 ? p2 + src : p2, n > 2 ? p3 + src : p3,
                  n > 3 ? p4 + src : p4);
    }
    return 0;
}

int TDIImage3UnInterBlocRGBA(int n, int width, int height, const uint8_t* s, uint8_t* p1,
                             uint8_t* p2, uint8_t* p3, uint8_t* p4) {
    if (n < 1 || n > 5) return 0;
    for (int r = 0; r < height; ++r) {
        size_t dst = size_t(height - 1 - r) * width;
        const uint8_t* row = s + size_t(r) * width * 4;
        // Only planes that this n writes are moved to their row; the others are passed on as given
        // and never touched.
        UnInter(n, width, row, p1 + dst, n == 3 || n >= 4 ? p2 + dst : p2, n >= 3 ? p3 + dst : p3,
                n == 2 || n >= 4 ? p4 + dst : p4, true);
    }
    return 0;
}
