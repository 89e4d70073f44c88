// Version-4 TDI image files: opening and closing, the header and its attributes, the choice of
// tiles, and writing by scan lines (band by band), by single tiles and by whole images.
#include "tdi/image3.h"

#include "platform/byteorder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Writes an image as a CIMG group that holds header chunks and then a TBMP group of tiles. Opening
// a record starts the outer group, and TDIImage3WriteHeader sets the state bit that the later
// writers demand. Scan lines collect in band buffers one tile high and are cut into tiles when a
// band is full; single tiles are refused meanwhile, and lines are refused after a single tile.
// Both ways end in _WriteTile. rec->current names the open group level, and TDIImage3CloseWrite
// goes by it to end the groups before it frees the record.
const int32_t kFOR4 = IffId("FOR4"), kCIMG = IffId("CIMG"), kTBMP = IffId("TBMP"),
              kTBHD = IffId("TBHD"), kAUTH = IffId("AUTH"), kDATE = IffId("DATE"),
              kRGBA = IffId("RGBA"), kRGB2 = IffId("RGB2"), kZBUF = IffId("ZBUF");

bool HasColourData(uint32_t format) {
    return (format & (TDI_FMT_COLOUR | TDI_FMT_ALPHA)) || !(format & TDI_FMT_NOCOLOUR);
}

void FreeRecord(Image3Record* rec, bool closeStdio) {
    int fd = rec->top.fd;
    if (fd >= 0 && (closeStdio || fd > 2)) ::close(fd);
    delete rec;
}

int StartImageGroup(Image3Record* rec) {
    // This has to come first: it sets the stream flag that _SetCompress looks at, so that on a
    // pipe the record keeps its initial compression.
    if (int r = _OpenWIff(&rec->top)) return r;
    rec->top.ckId = kFOR4;
    rec->top.ckSize = IFF_SIZE_UNKNOWN;
    rec->top.subtype = kCIMG;
    if (int r = _OpenWGrp(&rec->top, &rec->imageGroup)) return r;
    rec->current = &rec->imageGroup;
    _SetCompress(rec, 1);
    _SetRatio(rec, 1, 1);
    rec->state |= TDI_ST_PACKEDIN;
    rec->writer = true;
    return 0;
}

} // namespace

// Takes over fd, which is closed here, unless it is 0 to 2, if the record cannot be allocated.
// top.path points into the record's own pathCopy, so the record must stay where it was built.
// Child contexts inherit client and so lead back to the record too.
Image3Record* TDIImage3NewRecord(int fd, const char* path) {
    auto* rec = new (std::nothrow) Image3Record;
    if (!rec) {
        if (fd > 2) ::close(fd);
        return nullptr;
    }
    if (path) {
        rec->pathCopy = path;
        rec->hasPath = true;
    }
    rec->top.fd = fd;
    rec->top.path = rec->hasPath ? rec->pathCopy.c_str() : nullptr;
    rec->top.client = rec;
    return rec;
}

int TDIImage3Channels(uint32_t format) {
    int n = (format & TDI_FMT_NOCOLOUR) ? 0 : (format & TDI_FMT_COLOUR) ? 3 : 1;
    return n + ((format & TDI_FMT_ALPHA) ? 1 : 0);
}

// ---- opening and closing ---------------------------------------------------------------------

Image3Record* TDIImage3OpenWriteFd(int fd, const char* path) {
    Image3Record* rec = TDIImage3NewRecord(fd, path);
    if (!rec) return nullptr;
    if (StartImageGroup(rec) != 0) {
        TDIImage3CloseWrite(rec);
        return nullptr;
    }
    return rec;
}

Image3Record* TDIImage3OpenWrite(const char* path) {
    if (!path || std::strcmp(path, "stdout") == 0) {
        // The record gets a duplicate, so closing it leaves descriptor 1 open for the rest of the
        // process.
        int fd = ::dup(1);
        if (fd < 0) return nullptr;
        return TDIImage3OpenWriteFd(fd, nullptr);
    }
    int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return TDIImage3OpenWriteFd(fd, path);
}

// Starts the record afresh at the same address, so the caller's pointer stays good; only the
// descriptor, path and callerFlags survive, taken out before the destructor runs. When 1 is
// returned the record has been freed and the pointer must not be used again.
int TDIImage3ReopenWrite(Image3Record* rec) {
    int fd = rec->top.fd;
    std::string path = std::move(rec->pathCopy);
    bool hasPath = rec->hasPath;
    uint32_t caller = rec->callerFlags;
    rec->~Image3Record();
    new (rec) Image3Record;
    rec->pathCopy = std::move(path);
    rec->hasPath = hasPath;
    rec->callerFlags = caller;
    rec->top.fd = fd;
    rec->top.path = rec->hasPath ? rec->pathCopy.c_str() : nullptr;
    rec->top.client = rec;
    if (StartImageGroup(rec) != 0) {
        TDIImage3CloseWrite(rec);
        return 1;
    }
    return 0;
}

int TDIImage3CloseWrite(Image3Record* rec) {
    if (!rec) return 0;
    int r = 0;
    // An open tile group must be closed before the image group round it, as its bytes have to be
    // added to the outer group before that one's size is written. The first error is kept, but the
    // outer close is still tried and the record is freed in any case.
    if (rec->current && rec->current != &rec->imageGroup && rec->current != &rec->top)
        r = _CloseWGrp(rec->current);
    if (rec->current && rec->current != &rec->top) {
        int r2 = _CloseWGrp(&rec->imageGroup);
        if (r == 0) r = r2;
    }
    FreeRecord(rec, false);
    return Image3ErrorCode(r);
}

// ---- header and attributes -------------------------------------------------------------------

int _SelectTiling(uint32_t width, uint32_t height, uint16_t* tw, uint16_t* th) {
    // Only the width decides the tile size. For 5000 by 100 the tiles are 256 by 64, and the count
    // is 2 rows of 20, so 40. A zero side gives 0 tiles, though the tile size is still handed out.
    uint32_t w = width & 0xffff, h = height & 0xffff;
    uint16_t x, y;
    if (w <= 4096)
        x = 64, y = 64;
    else if (w <= 8192)
        x = 256, y = 64;
    else if (w <= 16384)
        x = 1024, y = 32;
    else
        x = 2048, y = 16;
    if (tw) *tw = x;
    if (th) *th = y;
    if (w == 0 || h == 0) return 0;
    return int(((h - 1) / y + 1) * ((w - 1) / x + 1));
}

// Values of 3 and above, and all changes on a stream, are ignored, so the return value tells what
// is in force. TDIImage3WriteHeader copies it into the TBHD chunk, so set it before the header.
int _SetCompress(Image3Record* rec, uint32_t value) {
    if (!(rec->top.flags & IFF_STREAM) && value < 3) rec->compress = value;
    return int(rec->compress);
}

// Packs both numbers into one word with num in the upper half: 1 to 1 gives 65537. Only the low 16
// bits of each survive.
uint32_t _SetRatio(Image3Record* rec, uint32_t num, uint32_t den) {
    rec->ratio = num * 65536u + (den % 65536u);
    return rec->ratio;
}

int _PutImgChk(Image3Record* rec, int32_t id, int32_t size, const void* data) {
    // Extra chunks are accepted only after the header. TDIImage3WriteHeader itself calls _PutChunk
    // directly, because the state bit is not set yet.
    if (!rec->current || !(rec->state & TDI_ST_HEADER)) return IFF_ERR_NOCHUNK;
    return _PutChunk(rec->current, id, size, data);
}

int TDIImage3WriteHeader(Image3Record* rec, uint32_t width, uint32_t height, uint32_t format,
                         uint32_t tiles) {
    if (!rec->current) return Image3ErrorCode(IFF_ERR_NOCHUNK);
    struct utsname u;
    if (::uname(&u) == 0) {
        const char* who = std::getenv("LOGNAME");
        char text[1400];
        int n = std::snprintf(text, sizeof text, "%s on %s, %s %s %s", who ? who : "Unknown",
                              u.nodename, u.sysname, u.release, u.machine);
        // snprintf returns the length the full text would have had, so for a cut text the chunk
        // size is held to the 1399 characters in the buffer.
        n = std::min<int>(n, int(sizeof text) - 1);
        if (int r = _PutChunk(rec->current, kAUTH, n, text)) return Image3ErrorCode(r);
    }
    std::time_t now = std::time(nullptr);
    char date[64] = "";
    ctime_r(&now, date);
    size_t dn = std::strlen(date);
    while (dn > 0 && date[dn - 1] == '\n')
        --dn;
    if (int r = _PutChunk(rec->current, kDATE, int32_t(dn), date)) return Image3ErrorCode(r);
    rec->width = width;
    rec->height = height;
    rec->format = format;
    if (tiles == 0)
        tiles = uint32_t(_SelectTiling(width, height, &rec->tileWidth, &rec->tileHeight));
    rec->tiles = tiles;
    uint8_t h[24];
    const uint32_t words[6] = {width, height, rec->ratio, format, tiles, rec->compress};
    for (int i = 0; i < 6; ++i)
        platform::PutBE32(h + 4 * i, words[i]);
    if (int r = _PutChunk(rec->current, kTBHD, 24, h)) return Image3ErrorCode(r);
    rec->channels = uint16_t(TDIImage3Channels(format));
    rec->lineBytes = int32_t(width * rec->channels);
    rec->zLineBytes = int32_t(width * 4);
    // The TBHD chunk is already written at this point, but without TDI_ST_HEADER the tile and line
    // writers refuse to go on.
    if (width == 0 || height == 0) return Image3ErrorCode(TDI_ERR_ZEROSIZE);
    rec->state |= TDI_ST_HEADER;
    return 0;
}

// Changes the record only: chunks already written are not altered, and channels, lineBytes and
// zLineBytes are not worked out again. Unknown codes are ignored and return 0. v must hold as many
// values as the code reads, four for code 6.
int TDIImage3Set(Image3Record* rec, int code, const int32_t* v) {
    switch (code) {
    case 1:
        rec->width = uint32_t(v[0]);
        rec->height = uint32_t(v[1]);
        break;
    case 2:
        rec->format = uint32_t(v[0]);
        break;
    case 3:
        rec->ratio = uint32_t(v[0]);
        break;
    case 4:
        rec->tiles = uint32_t(v[0]);
        break;
    case 6:
        rec->tileX1 = uint16_t(v[0]);
        rec->tileY1 = uint16_t(v[1]);
        rec->tileX2 = uint16_t(v[2]);
        rec->tileY2 = uint16_t(v[3]);
        break;
    case 7:
        if (rec->current) rec->current->waitCount = v[0];
        break;
    case 9:
        rec->state |= TDI_ST_TOPDOWN;
        rec->currentLine = int32_t(rec->height) - 1;
        break;
    case 11:
        if (rec->top.flags & IFF_STREAM) return -1;
        rec->linesPerBlock = v[0];
        break;
    default:
        break;
    }
    return 0;
}

int TDIImage3Get(Image3Record* rec, int code, int32_t* v) {
    switch (code) {
    case 1:
        v[0] = int32_t(rec->width);
        v[1] = int32_t(rec->height);
        break;
    case 2:
        v[0] = int32_t(rec->format);
        break;
    case 3:
        v[0] = int32_t(rec->ratio);
        break;
    case 4:
        v[0] = int32_t(rec->tiles);
        break;
    case 5:
        v[0] = rec->current ? int32_t(rec->current->position) : 0;
        break;
    case 6:
        v[0] = rec->tileX1;
        v[1] = rec->tileY1;
        v[2] = rec->tileX2;
        v[3] = rec->tileY2;
        break;
    case 8:
        // _PutChkEnd sets this size to 0, so the answer is 1 while the outer group is open.
        v[0] = rec->top.ckSize != 0 ? 1 : 0;
        break;
    case 11:
        v[0] = rec->linesPerBlock;
        break;
    default:
        break;
    }
    return 0;
}

// ---- writing ---------------------------------------------------------------------------------

int TDIImage3BeginWriteImage(Image3Record* rec) {
    if (rec->current != &rec->imageGroup || !(rec->state & TDI_ST_HEADER)) return IFF_ERR_NOCHUNK;
    rec->imageGroup.ckId = kFOR4;
    rec->imageGroup.ckSize = IFF_SIZE_UNKNOWN;
    rec->imageGroup.subtype = kTBMP;
    if (int r = _OpenWGrp(&rec->imageGroup, &rec->tileGroup)) return r;
    rec->current = &rec->tileGroup;
    return 0;
}

int TDIImage3EndWriteImage(Image3Record* rec) {
    if (rec->current != &rec->tileGroup) return IFF_ERR_NOCHUNK;
    // Moved back before the close, so that after a failing close TDIImage3CloseWrite does not try
    // to end the tile group a second time.
    rec->current = &rec->imageGroup;
    return _CloseWGrp(&rec->tileGroup);
}

namespace {
// These 8 bytes open the data of each tile chunk and are the 8 that _WriteTile adds to the size.
// The corners are inclusive: a tile from 0 to 63 is 64 pixels wide.
int PutTileHdr(Image3Record* rec) {
    uint8_t h[8];
    platform::PutBE16(h, rec->tileX1);
    platform::PutBE16(h + 2, rec->tileY1);
    platform::PutBE16(h + 4, rec->tileX2);
    platform::PutBE16(h + 6, rec->tileY2);
    return _WriteBytes(rec->current, h, 8);
}
} // namespace

int _WriteTile(Image3Record* rec, int32_t id, int32_t size, const void* data) {
    if (!(rec->state & TDI_ST_HEADER)) return IFF_ERR_NOCHUNK;
    IffContext* c = rec->current;
    c->ckId = id;
    // A positive result is the length of the packed tile in rec->pixels. With 0 the data go out as
    // they stand, so they must then hold size bytes in a row.
    int packed = _PackImg(rec, static_cast<const uint8_t*>(data));
    if (packed < 0) {
        // A non-zero ckId stands for an open chunk, and _CloseWGrp would then refuse to end the
        // group.
        c->ckId = 0;
        return packed;
    }
    const uint8_t* body = packed > 0 ? rec->pixels.data() : static_cast<const uint8_t*>(data);
    uint32_t length = packed > 0 ? uint32_t(packed) : uint32_t(size);
    c->ckId = id;
    c->ckSize = length + 8;
    if (int r = _PutChkHdr(c)) return r;
    if (int r = PutTileHdr(rec)) return r;
    if (int r = _WriteBytes(c, body, length)) return r;
    return _PutChkEnd(c);
}

int _PutTile(Image3Record* rec, int32_t id, int32_t size, const void* data, int x1, int y1, int x2,
             int y2) {
    if (rec->state & TDI_ST_SCANLINES) return TDI_ERR_TILEWHILELINES;
    rec->state |= TDI_ST_SINGLETILES;
    rec->tileX1 = uint16_t(x1);
    rec->tileY1 = uint16_t(y1);
    rec->tileX2 = uint16_t(x2);
    rec->tileY2 = uint16_t(y2);
    return _WriteTile(rec, id, size, data);
}

int TDIImage3WriteTile(Image3Record* rec, int type, int32_t size, const void* data, int x1, int y1,
                       int x2, int y2) {
    const bool wide = type & TDI_TILE_16;
    type &= ~TDI_TILE_16;
    if (type == 1 || type == 2 || type == 3 || type == 16) {
        if (!wide) return _PutTile(rec, kRGBA, size, data, x1, y1, x2, y2);
        if (x2 < x1 || y2 < y1) return IFF_ERR_STRUCTURE;
        // size counts the bytes of one plane, not of data, and may not exceed n, the length of
        // high and low. The value 0x1234 goes out as 0x12 in RGBA and 0x34 in RGB2, two chunks
        // with the same corners.
        size_t n = size_t(x2 - x1 + 1) * size_t(y2 - y1 + 1) * rec->channels;
        std::vector<uint8_t> high(n), low(n);
        const auto* v = static_cast<const uint16_t*>(data);
        for (size_t i = 0; i < n; ++i) {
            high[i] = uint8_t(v[i] >> 8);
            low[i] = uint8_t(v[i]);
        }
        if (int r = _PutTile(rec, kRGBA, size, high.data(), x1, y1, x2, y2)) return r;
        return _PutTile(rec, kRGB2, size, low.data(), x1, y1, x2, y2);
    }
    if (type == TDI_TILE_ZBUF) return _PutTile(rec, kZBUF, size, data, x1, y1, x2, y2);
    return IFF_ERR_STRUCTURE;
}

namespace {

void LinePointersToStart(Image3Record* rec) {
    // Lines that come from the top down fill the band backwards, so that in memory the lowest line
    // still comes first. With tileHeight 64 and 300 bytes a line they start at 63 * 300 = 18900.
    size_t last = rec->tileHeight > 0 ? size_t(rec->tileHeight - 1) : 0;
    bool down = rec->state & TDI_ST_TOPDOWN;
    rec->colourLine = rec->lowLine = down ? last * size_t(rec->lineBytes) : 0;
    rec->zLine = down ? last * size_t(rec->zLineBytes) : 0;
}

int BeginLines(Image3Record* rec) {
    _SelectTiling(rec->width, rec->height, &rec->tileWidth, &rec->tileHeight);
    TDIImage3BeginWriteImage(rec);
    // An empty band means that the format lacks this plane. _PutLine and FlushBand go by that, so
    // bands left from before have to be emptied.
    rec->colourBand.clear();
    rec->lowBand.clear();
    rec->zBand.clear();
    size_t band = size_t(rec->width) * rec->tileHeight;
    if (HasColourData(rec->format)) {
        rec->colourBand.assign(band * rec->channels, 0);
        if (rec->format & TDI_FMT_16BIT) rec->lowBand.assign(band * rec->channels, 0);
    }
    if (rec->format & TDI_FMT_DEPTH) rec->zBand.assign(band * 4, 0);
    rec->bandLines = rec->linesDone = 0;
    rec->state |= TDI_ST_SCANLINES;
    LinePointersToStart(rec);
    return 0;
}

int FlushBand(Image3Record* rec) {
    int y1, y2;
    size_t startLine = 0;
    if (rec->state & TDI_ST_TOPDOWN) {
        y2 = int(rec->height) - rec->linesDone - 1;
        y1 = y2 - rec->bandLines + 1;
        startLine = size_t(rec->tileHeight - rec->bandLines);
    } else {
        y1 = rec->linesDone;
        y2 = rec->linesDone + rec->bandLines - 1;
    }
    int result = 0;
    if (rec->current != &rec->tileGroup) result = IFF_ERR_NOCHUNK;
    for (uint32_t x1 = 0; x1 < rec->width && result == 0; x1 += rec->tileWidth) {
        uint32_t x2 = std::min(x1 + rec->tileWidth - 1, rec->width - 1);
        uint32_t tw = x2 - x1 + 1;
        // The rows of a tile lie a full image line apart in the band, and this is the gap in
        // pixels: at width 100 the tile from 0 to 63 has a gap of 36, the one from 64 to 99 a gap
        // of 64. It goes back to 0 after the loop, since single tiles come without gaps.
        rec->rowSkip = int32_t(rec->width - tw);
        rec->tileX1 = uint16_t(x1);
        rec->tileX2 = uint16_t(x2);
        rec->tileY1 = uint16_t(y1);
        rec->tileY2 = uint16_t(y2);
        int32_t size = int32_t(tw * rec->bandLines * rec->channels);
        if (!rec->colourBand.empty()) {
            const uint8_t* d = rec->colourBand.data() + startLine * size_t(rec->lineBytes) +
                               size_t(x1) * rec->channels;
            result = _WriteTile(rec, kRGBA, size, d);
            if (result == 0 && !rec->lowBand.empty()) {
                const uint8_t* l = rec->lowBand.data() + startLine * size_t(rec->lineBytes) +
                                   size_t(x1) * rec->channels;
                result = _WriteTile(rec, kRGB2, size, l);
            }
        }
        if (result == 0 && !rec->zBand.empty()) {
            const uint8_t* z =
                rec->zBand.data() + startLine * size_t(rec->zLineBytes) + size_t(x1) * 4;
            result = _WriteTile(rec, kZBUF, int32_t(tw * rec->bandLines * 4), z);
        }
    }
    rec->rowSkip = 0;
    rec->linesDone = uint16_t(rec->linesDone + rec->bandLines);
    rec->bandLines = 0;
    LinePointersToStart(rec);
    return result;
}

int EndLines(Image3Record* rec) {
    if (rec->state & TDI_ST_FINISHED) return 0;
    int result = 0;
    if (rec->bandLines > 0) result = FlushBand(rec);
    if (result == 0 && rec->linesDone != rec->height) result = TDI_ERR_LINECOUNT;
    rec->tileWidth = rec->tileHeight = 0;
    rec->state = (rec->state & ~uint32_t(TDI_ST_SCANLINES)) | TDI_ST_FINISHED;
    int c = TDIImage3EndWriteImage(rec);
    rec->rowSkip = 0;
    return c != 0 ? c : result;
}

} // namespace

int _PutLine(Image3Record* rec, const uint8_t* colour, const uint32_t* zLine, const uint8_t* low) {
    if (!(rec->state & TDI_ST_HEADER)) return TDI_ERR_NOHEADER;
    if (rec->state & TDI_ST_SINGLETILES) return TDI_ERR_LINEAFTERTILES;
    if (rec->state & TDI_ST_FINISHED) return TDI_ERR_FINISHED;
    try {
        if (!(rec->state & TDI_ST_SCANLINES)) BeginLines(rec);
    } catch (const std::bad_alloc&) {
        return TDI_ERR_MEMORY;
    }
    const size_t lb = size_t(rec->lineBytes);
    if (colour) {
        if (rec->colourBand.empty()) return TDI_ERR_NOCOLOURBAND;
        std::memcpy(rec->colourBand.data() + rec->colourLine, colour, lb);
    } else if (!rec->colourBand.empty()) {
        // The buffer is used again for each band, so a line that is not supplied must be cleared
        // or it would show one from the band before.
        std::memset(rec->colourBand.data() + rec->colourLine, 0, lb);
    }
    if (low) {
        if (rec->lowBand.empty()) return TDI_ERR_NOLOWBAND;
        std::memcpy(rec->lowBand.data() + rec->lowLine, low, lb);
    } else if (!rec->lowBand.empty()) {
        std::memset(rec->lowBand.data() + rec->lowLine, 0, lb);
    }
    if (zLine) {
        if (rec->zBand.empty()) return TDI_ERR_NOZBAND;
        uint8_t* z = rec->zBand.data() + rec->zLine;
        for (uint32_t i = 0; i < rec->width; ++i)
            platform::PutBE32(z + 4 * i, zLine[i]);
    } else if (!rec->zBand.empty()) {
        std::memset(rec->zBand.data() + rec->zLine, 0, size_t(rec->zLineBytes));
    }
    ++rec->bandLines;
    // The last line is tested first, because it can also fill the band: EndLines flushes and
    // closes the tile group, while FlushBand only flushes. Flushing sets the line pointers anew,
    // so the step further down must not follow it.
    if (uint32_t(rec->linesDone) + rec->bandLines == rec->height) return EndLines(rec);
    if (rec->bandLines == rec->tileHeight) return FlushBand(rec);
    if (rec->state & TDI_ST_TOPDOWN) {
        rec->colourLine -= lb;
        rec->lowLine -= lb;
        rec->zLine -= size_t(rec->zLineBytes);
    } else {
        rec->colourLine += lb;
        rec->lowLine += lb;
        rec->zLine += size_t(rec->zLineBytes);
    }
    return 0;
}

int TDIImage3WriteScanLine(Image3Record* rec, const void* line, const uint32_t* zLine) {
    if (!(rec->format & TDI_FMT_16BIT))
        return _PutLine(rec, static_cast<const uint8_t*>(line), zLine, nullptr);
    if (!line) return _PutLine(rec, nullptr, zLine, nullptr);
    size_t n = size_t(rec->width) * rec->channels;
    std::vector<uint8_t> high(n), low(n);
    const auto* v = static_cast<const uint16_t*>(line);
    for (size_t i = 0; i < n; ++i) {
        high[i] = uint8_t(v[i] >> 8);
        low[i] = uint8_t(v[i]);
    }
    return _PutLine(rec, high.data(), zLine, low.data());
}

int TDIImage3WriteImage(Image3Record* rec, const uint8_t* colour, const uint32_t* z) {
    // A whole image of 16-bit components has no packed byte layout: it goes by scan lines.
    if (rec->format & TDI_FMT_16BIT) return -1;
    uint16_t tw, th;
    _SelectTiling(rec->width, rec->height, &tw, &th);
    // Bytes per pixel, picked by the two lowest format bits: 0 gives 1, 1 gives 3, 2 gives 2 and 3
    // gives 4.
    const int b = std::array<int, 4>{1, 3, 2, 4}[rec->format & 3];
    std::vector<uint8_t> tile;
    try {
        tile.resize(size_t(tw) * th * 4);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (TDIImage3BeginWriteImage(rec) != 0) return -1;
    const int width = int(rec->width);
    for (int top = int(rec->height); top > 0;) {
        int bottom = std::max(top - int(th), 0);
        for (int x = 0; x < width; x += tw) {
            int x2 = std::min(x + int(tw), width) - 1;
            int cw = x2 - x + 1;
            if (colour) {
                uint8_t* d = tile.data();
                for (int y = bottom; y < top; ++y, d += size_t(cw) * b)
                    std::memcpy(d, colour + (size_t(y) * width + x) * b, size_t(cw) * b);
                int type = TDI_TILE_RGBA | int(rec->format & TDI_FMT_16BIT);
                if (TDIImage3WriteTile(rec, type, cw * (top - bottom) * b, tile.data(), x, bottom,
                                       x2, top - 1) != 0)
                    return -1;
            }
            if (z) {
                uint8_t* d = tile.data();
                for (int y = bottom; y < top; ++y)
                    for (int i = 0; i < cw; ++i, d += 4)
                        platform::PutBE32(d, z[size_t(y) * width + x + i]);
                if (TDIImage3WriteTile(rec, TDI_TILE_ZBUF, cw * (top - bottom) * 4, tile.data(), x,
                                       bottom, x2, top - 1) != 0)
                    return -1;
            }
        }
        top = bottom;
    }
    return TDIImage3EndWriteImage(rec) == 0 ? 0 : -1;
}

// ---- results ---------------------------------------------------------------------------------

int Image3ErrorCode(int code) {
    // Folds the codes into three results: chunk ids, 0 and IFF_END become 0, IFF_ERR_EOF becomes
    // -2, and the others below -2 become -1.
    if (code >= -2) return code == IFF_ERR_EOF ? -2 : 0;
    return code == IFF_ERR_EOF ? -2 : -1;
}

// Returns -1 whatever the code, so a caller can report and fail in one statement.
int Image3SendError(int code) {
    if (code == -1)
        std::printf("IFF> %s\n", "End of file reached");
    else {
        char text[64];
        std::snprintf(text, sizeof text, "Unknown error (code %d)", code);
        std::printf("IFF> %s\n", text);
    }
    std::fflush(stdout);
    return -1;
}
