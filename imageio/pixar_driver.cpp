// The Pixar picture driver: a 520-byte little-endian header and one tile of 8-bit data, dumped
// (verbatim) or encoded as packets of dumps and runs in fixed-size blocks. Reads grey, RGB and
// RGBA single-tile pictures; writes 8-bit dumped pictures.
#include "imageio/imdriver.h"
#include "imageio/imfile.h"

#include "platform/byteorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Reads and writes single-tile pictures whose fixed header fields Parse turns into a PixarHeader,
// the source of the decisions in both the info and the load call. Loading checks the header, seeks
// to the tile, then turns each scanline into one byte row per channel, by unpacking packets or by
// splitting interleaved bytes, before handing it to the frame store. Saving builds a header with
// the same offsets and writes interleaved rows after it. The file runs from the top row down while
// frame rows count from the bottom, so both directions loop over the rows backwards.
constexpr uint32_t kPixarMagic = 0x0000E880;
constexpr int kPixarHeader = 520;
constexpr int kDataOffset = 1024;
int g_pixarSwitch = 0;

// Packet types, taken from the top four bits of each packet word. The FULL kinds carry every
// channel for each pixel or run; the PART kinds carry three colour bytes each and one matte byte
// for the whole packet.
enum { PT_END = 0, PT_FULLDUMP = 1, PT_FULLRUN = 2, PT_PARTDUMP = 3, PT_PARTRUN = 4 };

struct PixarHeader {
    int version, height, width, tileHeight, tileWidth, format, storage, blockSize, alphaMode;
    int xOffset, yOffset, aspect;
    uint32_t labelPtr, tileOffset, tileSize;
    char label[247];
};

// Needs all kPixarHeader bytes at b, since the last field ends at byte 520. It checks nothing: the
// magic number and the field values are left to the callers.
void Parse(const uint8_t* b, PixarHeader* h) {
    using platform::GetLE16;
    using platform::GetLE32;
    h->version = GetLE16(b + 4);
    // The label fills bytes 6 to 251 and need not end in a zero, so the array has one byte more
    // for the terminator that makes it printable.
    std::memcpy(h->label, b + 6, 246);
    h->label[246] = '\0';
    h->labelPtr = GetLE32(b + 252);
    h->height = GetLE16(b + 416);
    h->width = GetLE16(b + 418);
    h->tileHeight = GetLE16(b + 420);
    h->tileWidth = GetLE16(b + 422);
    h->format = GetLE16(b + 424);
    h->storage = GetLE16(b + 426);
    h->blockSize = GetLE16(b + 428);
    h->alphaMode = GetLE16(b + 430);
    h->xOffset = GetLE16(b + 432);
    h->yOffset = GetLE16(b + 434);
    h->aspect = GetLE16(b + 448);
    h->tileOffset = GetLE32(b + 512);
    h->tileSize = GetLE32(b + 516);
}

// The format is a bit mask of channels, in the order FormatLetters spells out: 14 is 8+4+2, red,
// green and blue, and 15 adds alpha. Red alone (8) is taken as grey. Other masks give 0, which
// callers must treat as unsupported.
int Channels(int format) {
    return format == 8 ? 1 : format == 14 ? 3 : format == 15 ? 4 : 0;
}

const char* StorageName(int s) {
    switch (s) {
    case 0:
        return "8-bit encoded";
    case 1:
        return "12-bit encoded";
    case 2:
        return "8-bit dumped (verbatim)";
    case 3:
        return "12-bit dumped (verbatim)";
    default:
        return "Unrecognized pixar format";
    }
}

// Absent channels leave a blank, so the letters keep their places: 9 gives "R  A".
void FormatLetters(int f, char out[5]) {
    out[0] = f & 8 ? 'R' : ' ';
    out[1] = f & 4 ? 'G' : ' ';
    out[2] = f & 2 ? 'B' : ' ';
    out[3] = f & 1 ? 'A' : ' ';
    out[4] = '\0';
}

// The field is fixed point with 2048 as one: 2048 gives 1.0 and 3072 gives 1.5. Callers pass over
// 0 without a warning, as they do 2048.
double Aspect(int raw) {
    return raw / 2048.0;
}

// Reads the tile in blocks of a fixed size; the position starts at the end so the first access
// reads.
struct BlockReader {
    IMFileIn* in;
    // Its size is the block size and must be set before the first next(), which fills the whole
    // buffer each time.
    std::vector<uint8_t> buf;
    size_t pos = 0;
    bool next() {
        if (!in->read(buf.data(), buf.size())) return false;
        pos = 0;
        return true;
    }
    size_t left() const { return buf.size() - pos; }
};

// Decodes one scanline of packets into the channel rows (null rows: walk without storing).
int DecodeScanline(BlockReader& r, int width, int nchan, uint8_t* const rows[4], int line) {
    int filled = 0;
    // Records what was wrong and on which line, and yields the error code, so that a case can
    // return it directly.
    auto bad = [&](const char* what) {
        IM_ErrorSupplementalSet("Bad Pixar %s at scanline %d.", what, line);
        return IM_ERR_INTERNAL;
    };
    while (filled < width) {
        // A packet word never straddles two blocks: a single byte left over at the end is dropped
        // and the next block read.
        if (r.left() <= 1 && !r.next()) {
            IM_ErrorSupplementalSet("Could not read line %d.", line);
            return IM_ERR_READ;
        }
        unsigned word = platform::GetLE16(r.buf.data() + r.pos);
        r.pos += 2;
        // The low twelve bits hold the count less one, so a count runs from 1 to 4096. For example
        // 0x1003 is type 1 with count 4, which in RGB is followed by 12 bytes.
        int type = int(word >> 12), count = int(word & 0xfff) + 1;
        const uint8_t* p = r.buf.data() + r.pos;
        switch (type) {
        case PT_END:
            // Drops the rest of the block, so the next packet word comes from a fresh one. The
            // scanline goes on if it is not yet full.
            r.pos = r.buf.size();
            break;
        case PT_FULLDUMP: {
            size_t bytes = size_t(count) * size_t(nchan);
            // Both checks come before any pixel is touched: the first keeps reads inside the
            // block, the second keeps writes inside the rows. A packet may cross neither a block
            // nor a scanline.
            if (bytes > r.left()) return bad("packet");
            if (count > width - filled) return bad("pixel count");
            for (int i = 0; i < count; ++i, ++filled)
                for (int c = 0; c < nchan; ++c)
                    if (rows[c]) rows[c][filled] = p[size_t(i) * nchan + size_t(c)];
            r.pos += bytes;
            break;
        }
        case PT_FULLRUN: {
            // Each run is a length byte followed by one value per channel, so four bytes in RGB.
            // Here count is the number of runs, not of pixels.
            size_t each = size_t(nchan) + 1;
            if (size_t(count) * each > r.left()) return bad("packet");
            for (int k = 0; k < count; ++k, p += each) {
                int len = p[0] + 1;
                // The packet's pixel total is known only by adding up its runs, so the room is
                // checked run by run. Runs before a bad one are already stored.
                if (len > width - filled) return bad("pixel count");
                for (int c = 0; c < nchan; ++c)
                    if (rows[c]) std::memset(rows[c] + filled, p[1 + c], size_t(len));
                filled += len;
            }
            r.pos += size_t(count) * each;
            break;
        }
        case PT_PARTDUMP: {
            if (nchan != 4) return bad("packet type");
            // One matte byte, then three colour bytes a pixel: a count of 5 takes 16 bytes.
            size_t bytes = 1 + size_t(count) * 3;
            if (bytes > r.left()) return bad("packet");
            if (count > width - filled) return bad("pixel count");
            uint8_t matte = p[0];
            for (int i = 0; i < count; ++i, ++filled) {
                for (int c = 0; c < 3; ++c)
                    if (rows[c]) rows[c][filled] = p[1 + 3 * size_t(i) + size_t(c)];
                if (rows[3]) rows[3][filled] = matte;
            }
            r.pos += bytes;
            break;
        }
        case PT_PARTRUN: {
            if (nchan != 4) return bad("packet type");
            // One matte byte, then four bytes a run, the length less one and three colours: the
            // word 0x4001 announces two runs in 9 bytes.
            size_t bytes = 1 + size_t(count) * 4;
            if (bytes > r.left()) return bad("packet");
            uint8_t matte = p[0];
            const uint8_t* q = p + 1;
            for (int k = 0; k < count; ++k, q += 4) {
                int len = q[0] + 1;
                if (len > width - filled) return bad("pixel count");
                for (int c = 0; c < 3; ++c)
                    if (rows[c]) std::memset(rows[c] + filled, q[1 + c], size_t(len));
                if (rows[3]) std::memset(rows[3] + filled, matte, size_t(len));
                filled += len;
            }
            r.pos += bytes;
            break;
        }
        default:
            return bad("packet type");
        }
    }
    return 0;
}

} // namespace

// The argument makes no difference, as IM_PixarSave writes dumped data alone.
int IM_PixarCompress(int) {
    return IM_COMPRESS_NONE;
}

int IM_PixarInfo(const char* file, int* width, int* height, int* channels, int* compress,
                 int* orientation, int verbose) {
    IMFileIn in;
    if (!in.open(file)) return IM_ERR_OPEN;
    uint8_t b[kPixarHeader];
    bool whole = in.read(b, sizeof b);
    in.close();
    // A file too short for the header is reported as not being of this format, whereas
    // IM_PixarLoad calls it a read error.
    if (!whole || platform::GetLE32(b) != kPixarMagic) return IM_ERR_MAGIC;
    PixarHeader h;
    Parse(b, &h);
    if (orientation) *orientation = IM_ORIENT_TOPDOWN;
    *width = h.width;
    *height = h.height;
    // An unsupported channel format still returns success, with -1 in *channels; an unknown
    // storage type likewise gives -2 in *compress.
    int n = Channels(h.format);
    *channels = n == 1 ? IM_CHAN_BW : n == 3 ? IM_CHAN_RGB : n == 4 ? IM_CHAN_RGBA : -1;
    bool talk = verbose || g_pixarSwitch;
    if (n == 0 && talk) {
        char l[5];
        FormatLetters(h.format, l);
        std::printf("Pixar channel format \"%s\" (0x%x) not supported.\n", l, h.format);
    }
    *compress = h.storage <= 1 ? IM_COMPRESS_RLE : h.storage <= 3 ? IM_COMPRESS_NONE : -2;
    if (h.aspect != 0 && h.aspect != 2048)
        std::printf("WARNING: Pixar pixel aspect ratio is %f\n", Aspect(h.aspect));
    if (verbose) {
        if (g_pixarSwitch) std::printf("Pixar version number:\t%d\n", h.version);
        std::printf("Pixar label:\t\t\"%s\"\n", h.label);
        if (g_pixarSwitch) std::printf("Pixar label ptr:\t0x%x\n", h.labelPtr);
        std::printf("Pixar tile width,height: %d,%d\n", h.tileWidth, h.tileHeight);
        std::printf("Pixar storage format:\t%s (0x%x)\n", StorageName(h.storage), h.storage);
        if (g_pixarSwitch) std::printf("Pixar block size:\t%d\n", h.blockSize);
        std::printf("Pixar alpha format:\t%s (0x%x)\n",
                    h.alphaMode == 0   ? "matted-to-black"
                    : h.alphaMode == 1 ? "unassociated"
                                       : "Unrecognized alpha format",
                    h.alphaMode);
        std::printf("Pixar x,y offset:\t%d,%d\n", h.xOffset, h.yOffset);
        if (g_pixarSwitch) {
            std::printf("Pixar pixel aspect ratio: %d\n", h.aspect);
            std::printf("Pixar tile 0 pointer: %d\n", int(h.tileOffset));
            std::printf("Pixar tile 0 size: %d\n", int(h.tileSize));
        }
    }
    return 0;
}

int IM_PixarLoad(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* destIn) {
    if (image->fileBits == 0) image->fileBits = 8;
    if (image->fileBits != 8) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_BYTES_PLANAR);
    image->bufFmt = w;
    IMFileIn in;
    if (!in.open(file)) return IM_ERR_OPEN;
    uint8_t b[kPixarHeader];
    if (!in.read(b, sizeof b)) return IM_ERR_READ;
    if (platform::GetLE32(b) != kPixarMagic) return IM_ERR_MAGIC;
    PixarHeader h;
    Parse(b, &h);
    // The picture must be one tile that covers it all, since everything below reads a single tile
    // at tileOffset.
    if (h.tileWidth != h.width || h.tileHeight != h.height) {
        if (g_pixarSwitch)
            std::printf("IM_PixarLoad:  Pixar file contains multiple tiles.  Not supported.\n");
        return IM_ERR_FEATURE;
    }
    if (h.aspect != 0 && h.aspect != 2048)
        std::printf("WARNING: Pixar pixel aspect ratio %f ignored (assuming square pixels).\n",
                    Aspect(h.aspect));
    if (h.storage > 3) return IM_ERR_COMPRESS;
    // Set before the depth is refused, so the record tells the compression even of a 12-bit file.
    image->compress = h.storage <= 1 ? IM_COMPRESS_RLE : IM_COMPRESS_NONE;
    if (h.storage == 1 || h.storage == 3) return IM_ERR_BITS;
    int nchan = Channels(h.format);
    if (nchan == 0) return IM_ERR_CHANNELS;
    if (image->channels == IM_CHAN_ASFILE)
        image->channels = int16_t(nchan == 1   ? IM_CHAN_BW
                                  : nchan == 3 ? IM_CHAN_RGB
                                               : IM_CHAN_RGBA);
    const bool encoded = h.storage == 0;
    // A block must hold at least a packet word, or the reader would never move on.
    if (encoded && h.blockSize < 2) {
        IM_ErrorSupplementalSet("Pixar block size %d.", h.blockSize);
        return IM_ERR_INTERNAL;
    }
    const uint16_t* luts[4];
    // The tables must cover whichever is larger, the file's channels or the image's, as the caller
    // may have asked for a different channel set. The result is kept and returned at the end if
    // nothing else went wrong.
    int lutResult = IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), nchan), 8, luts);
    if (h.width < 1 || h.height < 1) return IM_ERR_READ;
    // Clipping changes the rectangle, so it works on a copy and the caller's stays as it was.
    IMRect dest = *destIn;
    if (int r = IM_FileClip(&dest, h.width, h.height, &sx, &sy)) return r;
    if (SetBackground) IM_FrameBackConst(image, dest);

    // For dumped data a block is exactly one scanline, so each next() yields one row.
    BlockReader reader{
        &in, std::vector<uint8_t>(encoded ? size_t(h.blockSize) : size_t(h.width) * nchan)};
    reader.pos = reader.buf.size();
    std::vector<uint8_t> bytes[4];
    std::vector<uint16_t> wide[4];
    uint8_t* rows[4] = {};
    void* store_rows[4] = {};
    for (int c = 0; c < nchan; ++c) {
        bytes[c].resize(size_t(h.width));
        rows[c] = bytes[c].data();
        if (luts[c]) wide[c].resize(size_t(h.width));
        // A channel with a table is stored from its 16-bit row, one without straight from its
        // bytes. The formats put in store.words below must follow the same choice, or the store
        // would misread the rows.
        store_rows[c] = luts[c] ? static_cast<void*>(wide[c].data()) : bytes[c].data();
    }
    IMRowStore store{image, dest, nchan, {}, {}, {}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, IM_BufFmtToFrameShiftRight(w),
                             IM_BufFmtToFrameShiftLeft(w));
    for (int c = 0; c < 4; ++c)
        store.words[c] = luts[c] ? IM_MappedFmt(w, IM_BUF_WORDS_PLANAR) : w;
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], 8);

    int skip = h.height - sy - dest.height;
    if (encoded) {
        if (!in.seek(h.tileOffset)) return IM_ERR_SEEK;
        // Encoded lines have no fixed length, so those above the area must be decoded to find
        // where they end. Null rows keep the pixels from being stored.
        uint8_t* none[4] = {};
        for (int k = 0; k < skip; ++k)
            if (int r = DecodeScanline(reader, h.width, nchan, none, k)) return r;
    } else if (!in.seek(uint64_t(h.tileOffset) + uint64_t(h.width) * uint64_t(skip) * nchan)) {
        return IM_ERR_SEEK;
    }
    int result = 0;
    for (int j = dest.height - 1; j >= 0; --j) {
        int line = skip + dest.height - 1 - j;
        if (encoded) {
            if (int r = DecodeScanline(reader, h.width, nchan, rows, line)) return r;
        } else {
            if (!reader.next()) {
                IM_ErrorSupplementalSet("Could not read line %d.", line);
                return IM_ERR_READ;
            }
            const uint8_t* p = reader.buf.data();
            for (int i = 0; i < h.width; ++i)
                for (int c = 0; c < nchan; ++c)
                    rows[c][i] = p[size_t(i) * nchan + size_t(c)];
        }
        for (int c = 0; c < nchan; ++c)
            if (luts[c]) IM_MapBufferWiden(rows[c], 0, 1, wide[c].data(), h.width, luts[c]);
        // A failed store does not end the loop: later rows are still read and stored, and the last
        // error is returned.
        if (int r = IM_StoreRow(store, j, store_rows, sx)) result = r;
    }
    return result ? result : lutResult;
}

int IM_PixarSave(const char* file, IMImageRecord* image, const IMRect* rect) {
    if (image->fileBits == 0) image->fileBits = 8;
    if (image->fileBits != 8) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, 0);
    image->bufFmt = w;
    int nchan = IM_NumChans(image->channels);
    if (nchan < 1) return IM_ERR_CHANNELS;
    if (image->compress != IM_COMPRESS_DEF && image->compress != IM_COMPRESS_NONE)
        return IM_ERR_COMPRESS;
    // An RGB width of 21845 gives 65535 and just fits; an RGBA width of 16384 gives 65536 and is
    // refused.
    if (rect->width * nchan > 65535) return IM_ERR_FEATURE; // the block size is a 16-bit field
    uint8_t h[kDataOffset] = {};
    platform::PutLE32(h, kPixarMagic);
    platform::PutLE16(h + 416, uint16_t(rect->height));
    platform::PutLE16(h + 418, uint16_t(rect->width));
    // The tile is given the picture's own size, which IM_PixarLoad insists on.
    platform::PutLE16(h + 420, uint16_t(rect->height));
    platform::PutLE16(h + 422, uint16_t(rect->width));
    platform::PutLE16(h + 424, uint16_t(nchan == 1 ? 8 : nchan == 3 ? 14 : 15));
    platform::PutLE16(h + 426, 2);
    platform::PutLE16(h + 428, uint16_t(rect->width * nchan));
    platform::PutLE16(h + 430, 1);
    platform::PutLE32(h + 512, kDataOffset);
    IMFileOut out;
    // The depth, channel, compression and size checks all come first, so a refused save creates no
    // file.
    if (!out.create(file)) return IM_ERR_OPEN;
    if (!out.write(h, sizeof h)) return IM_ERR_WRITE;
    std::vector<uint8_t> scan(size_t(rect->width) * nchan);
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(OutLut, nchan, IM_OutLutBits(w), luts);
    uint32_t wl =
        IM_BufFmtWithLayout(w, nchan == 1 ? IM_BUF_BYTES_PLANAR : IM_BUF_BYTES_INTERLEAVED);
    int right = IM_BufFmtToFileShiftRight(w), left = IM_BufFmtToFileShiftLeft(w);
    for (int j = rect->height - 1; j >= 0; --j) {
        // Each pass fills one channel of the interleaved row, starting at byte c and stepping by
        // nchan. Alpha comes from a buffer of its own, hence the switch at channel 3.
        for (int c = 0; c < nchan; ++c) {
            const void* buf = c == 3 ? image->alpha : image->colour;
            int sample = c == 3 ? IM_BufFmtAlphaChan(w) : c;
            IM_FrameToFile(wl, right, left, j, buf, image->width, *rect, sample, 3, scan.data(), c,
                           nchan, luts[c]);
        }
        if (!out.write(scan.data(), scan.size())) return IM_ERR_WRITE;
    }
    // The close is checked too, since buffered data may fail to reach the file only at this point.
    if (!out.close()) return IM_ERR_CLOSE;
    return lutResult;
}
