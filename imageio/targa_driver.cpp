// The Targa driver: reads true-colour and grey Targa files (image types 2, 3, 10, 11) of 8, 15,
// 16, 24 and 32 bits per pixel from any origin corner, uncompressed or run-length coded; writes
// uncompressed 8-, 24- and 32-bit files with the origin at the bottom left. Colour-mapped files
// are refused; a colour map in a true-colour file is skipped.
#include "imageio/imdriver.h"
#include "imageio/imfile.h"

#include "platform/byteorder.h"

#include <algorithm>
#include <vector>

namespace {

// Every field is widened to int, so later sums and products of them do not wrap at 16 bits. The
// image origin stored in the header is not kept, because placement comes from the caller's
// rectangle.
struct TgaHeader {
    int idLength, mapType, imageType, mapFirst, mapLength, mapEntryBits;
    int width, height, depth, descriptor;
};

// Reads the header and skips the ID and the colour map; false when the file ends before the
// pixel data or the map's entry size is unusable.
bool OpenTga(IMFileIn& in, const char* file, TgaHeader* h, bool* opened) {
    *opened = in.open(file);
    if (!*opened) return false;
    uint8_t b[18];
    if (!in.read(b, sizeof b)) return false;
    h->idLength = b[0];
    h->mapType = b[1];
    h->imageType = b[2];
    // Two-byte fields are little-endian in the file and some start at odd offsets, so they are
    // picked out of the byte buffer one at a time instead of laying a struct over it.
    h->mapFirst = platform::GetLE16(b + 3);
    h->mapLength = platform::GetLE16(b + 5);
    h->mapEntryBits = b[7];
    h->width = platform::GetLE16(b + 12);
    h->height = platform::GetLE16(b + 14);
    h->depth = b[16];
    h->descriptor = b[17];
    int entry = 0;
    if (h->mapLength > 0) {
        switch (h->mapEntryBits) {
        // A 15-bit entry still takes two whole bytes.
        case 15:
        case 16:
            entry = 2;
            break;
        case 24:
            entry = 3;
            break;
        case 32:
            entry = 4;
            break;
        default:
            // Without a known entry size the start of the pixels cannot be computed, so the file
            // is refused here.
            return false;
        }
    }
    // An ID of 10 bytes and a map of 256 three-byte entries put the pixels at 18 + 10 + 768 = 796.
    // An offset equal to the file size still passes; the absent pixels then surface as a read
    // error in the load.
    uint64_t pixels = 18 + uint64_t(h->idLength) + uint64_t(h->mapLength) * entry;
    return pixels <= in.size() && in.seek(pixels);
}

// Zero stands for a depth the driver does not handle, and both callers turn it into
// IM_ERR_CHANNELS. A 16-bit pixel counts as three channels because Unpack ignores the top bit of
// the word.
int FileChannels(int depth) {
    switch (depth) {
    case 8:
        return 1;
    case 15:
    case 16:
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// Splits one pixel of the file into channel values (red or grey, green, blue, alpha).
inline void Unpack(const uint8_t* p, int bytes, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    // Only the channels present in the pixel are written, so a grey pixel leaves g, b and a
    // untouched. The default case means four bytes: the load has by then refused every depth that
    // would give another size.
    switch (bytes) {
    case 1:
        *r = p[0];
        break;
    case 2: {
        // Red sits in the highest of the three five-bit fields. Scaling by 255 / 31 maps 31 to
        // exactly 255, while 16 gives 4080 / 31 = 131, rounded down.
        unsigned v = platform::GetLE16(p);
        *r = uint8_t(((v >> 10) & 31) * 255 / 31);
        *g = uint8_t(((v >> 5) & 31) * 255 / 31);
        *b = uint8_t((v & 31) * 255 / 31);
        break;
    }
    case 3:
        *b = p[0];
        *g = p[1];
        *r = p[2];
        break;
    default:
        *b = p[0];
        *g = p[1];
        *r = p[2];
        *a = p[3];
        break;
    }
}

} // namespace

// The argument is ignored because the save has only an uncompressed form to offer.
int IM_TargaCompress(int) {
    return IM_COMPRESS_NONE;
}

int IM_TargaInfo(const char* file, int* width, int* height, int* channels, int* compress,
                 int* orientation, int) {
    IMFileIn in;
    TgaHeader h;
    bool opened;
    if (!OpenTga(in, file, &h, &opened)) return IM_ERR_OPEN;
    *width = h.width;
    *height = h.height;
    int n = FileChannels(h.depth);
    if (n == 0) return IM_ERR_CHANNELS;
    *channels = n == 1 ? IM_CHAN_BW : n == 3 ? IM_CHAN_RGB : IM_CHAN_RGBA;
    // Size and channels are already stored when an image type is refused below, so filled-in
    // outputs do not mean success; the return value decides.
    if (h.imageType == 2 || h.imageType == 3)
        *compress = IM_COMPRESS_NONE;
    else if (h.imageType == 10 || h.imageType == 11)
        *compress = IM_COMPRESS_RLE;
    else
        return IM_ERR_COMPRESS;
    // Bit 4 of the descriptor puts the origin at the right and bit 5 at the top, so after the
    // shift 0 is bottom left and 2 is top left.
    if (orientation) *orientation = (h.descriptor >> 4) & 3;
    if (!in.close()) return IM_ERR_CLOSE;
    return 0;
}

int IM_TargaLoad(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* destIn) {
    // A depth of 0 means unset and is replaced in the record itself; any other depth than 8 is
    // refused before the file is opened.
    if (image->fileBits == 0) image->fileBits = 8;
    if (image->fileBits != 8) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_BYTES_PLANAR);
    image->bufFmt = w;
    IMFileIn in;
    TgaHeader h;
    bool opened;
    if (!OpenTga(in, file, &h, &opened)) return IM_ERR_OPEN;
    // Clipping changes this copy and the by-value sx and sy, so the caller's rectangle stays as it
    // was passed.
    IMRect dest = *destIn;
    if (int r = IM_FileClip(&dest, h.width, h.height, &sx, &sy)) return r;
    int nchan = FileChannels(h.depth);
    if (nchan == 0) return IM_ERR_CHANNELS;
    // A record that names its own channels keeps them, so from here on image->channels and nchan
    // may differ.
    if (image->channels == IM_CHAN_ASFILE)
        image->channels = int16_t(nchan == 1   ? IM_CHAN_BW
                                  : nchan == 3 ? IM_CHAN_RGB
                                               : IM_CHAN_RGBA);
    bool rle;
    if (h.imageType == 2 || h.imageType == 3)
        rle = false;
    else if (h.imageType == 10 || h.imageType == 11)
        rle = true;
    else
        return IM_ERR_COMPRESS;
    image->compress = rle ? IM_COMPRESS_RLE : IM_COMPRESS_NONE;

    const uint16_t* luts[4];
    // The larger count is used because tables are looked up per file channel, while the record may
    // hold more channels than the file.
    int lutResult = IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), nchan), 8, luts);
    IMRowStore store{image, dest, nchan, {}, {}, {}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, IM_BufFmtToFrameShiftRight(w),
                             IM_BufFmtToFrameShiftLeft(w));
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], 8);
    // Painted only after the size, depth and type checks, so a file refused by them does not get
    // its background drawn.
    if (SetBackground) IM_FrameBackConst(image, dest);

    // Rounding up gives a 15-bit pixel its two bytes.
    const int bytes = (h.depth + 7) / 8;
    const bool topDown = h.descriptor & 0x20, rightLeft = h.descriptor & 0x10;
    const int first = topDown ? h.height - sy - dest.height : sy;
    const int last = first + dest.height - 1;
    // All four planes exist whatever nchan is, since Unpack is handed a pointer into each. They
    // span the full file width because sx is applied only when the row is stored.
    std::vector<uint8_t> planes(size_t(h.width) * 4);
    std::vector<uint16_t> wide[4];
    uint8_t* ch[4];
    for (int c = 0; c < 4; ++c)
        ch[c] = planes.data() + size_t(c) * h.width;

    // Takes the file line just unpacked into ch, puts it in left-to-right order, runs it through
    // the lookup tables where there are any, and stores it at the rectangle row that matches file
    // line k.
    auto storeRow = [&](int k) {
        int j = topDown ? dest.height - 1 - (k - first) : k - first;
        void* rows[4] = {};
        for (int c = 0; c < nchan; ++c) {
            // The whole file row is mirrored, not just the clipped part, because sx counts from
            // the left of the picture. Working in place is fine as each row is unpacked afresh
            // before it gets here.
            if (rightLeft) std::reverse(ch[c], ch[c] + h.width);
            if (luts[c]) {
                wide[c].resize(size_t(h.width));
                IM_MapBufferWiden(ch[c], 0, 1, wide[c].data(), h.width, luts[c]);
                rows[c] = wide[c].data();
                // Mapped samples are 16-bit words, so the format is set channel by channel to
                // match the buffer chosen for each.
                store.words[c] = IM_MappedFmt(w, IM_BUF_WORDS_PLANAR);
            } else {
                rows[c] = ch[c];
                store.words[c] = w;
            }
        }
        return IM_StoreRow(store, j, rows, sx);
    };

    int result = 0;
    if (!rle) {
        std::vector<uint8_t> row(size_t(h.width) * bytes);
        if (!in.skip(uint64_t(first) * row.size())) return IM_ERR_READ;
        for (int k = first; k <= last; ++k) {
            if (!in.read(row.data(), row.size())) {
                IM_ErrorSupplementalSet("Could not read line %d.", k);
                return IM_ERR_READ;
            }
            for (int i = 0; i < h.width; ++i)
                Unpack(row.data() + size_t(i) * bytes, bytes, ch[0] + i, ch[1] + i, ch[2] + i,
                       ch[3] + i);
            // A storing error does not end the loop: later lines are still processed and the last
            // error is the one returned. A table error from lutResult is reported only when
            // nothing else failed.
            if (int r = storeRow(k)) result = r;
        }
        return result ? result : lutResult;
    }
    // Run-length packets may carry on from one row into the next.
    int k = 0, filled = 0, repeat = 0, literal = 0;
    uint8_t px[4];
    while (k <= last) {
        if (repeat == 0 && literal == 0) {
            int c = in.get();
            if (c < 0) {
                IM_ErrorSupplementalSet("Could not read line %d.", k);
                return IM_ERR_READ;
            }
            if (c & 0x80) {
                // The low seven bits hold the count less one: 0x83 repeats a single pixel 4 times,
                // while 0x02 announces 3 literal pixels.
                repeat = (c & 0x7f) + 1;
                if (!in.read(px, size_t(bytes))) return IM_ERR_READ;
            } else {
                literal = c + 1;
            }
        }
        // A literal reads a new pixel on each pass; a repeat reuses px, which therefore has to
        // outlive the loop body.
        if (literal > 0) {
            if (!in.read(px, size_t(bytes))) {
                IM_ErrorSupplementalSet("Could not read line %d.", k);
                return IM_ERR_READ;
            }
            --literal;
        } else {
            --repeat;
        }
        Unpack(px, bytes, ch[0] + filled, ch[1] + filled, ch[2] + filled, ch[3] + filled);
        if (++filled == h.width) {
            if (k >= first)
                if (int r = storeRow(k)) result = r;
            filled = 0;
            ++k;
        }
    }
    return result ? result : lutResult;
}

int IM_TargaSave(const char* file, IMImageRecord* image, const IMRect* rect) {
    if (image->fileBits == 0) image->fileBits = 8;
    if (image->fileBits != 8) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, 0);
    image->bufFmt = w;
    int spp = IM_NumChans(image->channels);
    if (spp < 1) return IM_ERR_CHANNELS;
    // Checked before the file is created, so a refused compression does not touch an existing
    // file.
    if (image->compress != IM_COMPRESS_DEF && image->compress != IM_COMPRESS_NONE)
        return IM_ERR_COMPRESS;
    IMFileOut out;
    if (!out.create(file)) return IM_ERR_OPEN;
    // The bytes left at zero declare no ID, no colour map and a bottom-left origin, which is why
    // rows are written from i = 0 upward.
    uint8_t hdr[18] = {};
    hdr[2] = 2;
    platform::PutLE16(hdr + 12, uint16_t(rect->width));
    platform::PutLE16(hdr + 14, uint16_t(rect->height));
    hdr[16] = uint8_t(spp * 8);
    if (!out.write(hdr, sizeof hdr)) return IM_ERR_OPEN;
    std::vector<uint8_t> row(size_t(rect->width) * spp);
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(OutLut, spp, IM_OutLutBits(w), luts);
    uint32_t wl = IM_BufFmtWithLayout(w, spp == 1 ? IM_BUF_BYTES_PLANAR : IM_BUF_BYTES_INTERLEAVED);
    int right = IM_BufFmtToFileShiftRight(w), left = IM_BufFmtToFileShiftLeft(w);
    // Colour pixels are stored blue, green, red, alpha.
    static const int place[4] = {2, 1, 0, 3};
    for (int i = 0; i < rect->height; ++i) {
        // Each pass fills one channel of the row at a step of spp bytes. In a 24-bit file the red
        // of pixel 2 lands at 2 * 3 + 2 = byte 8.
        for (int c = 0; c < spp; ++c) {
            const void* buf = c == 3 ? image->alpha : image->colour;
            int sample = c == 3 ? IM_BufFmtAlphaChan(w) : c;
            IM_FrameToFile(wl, right, left, i, buf, image->width, *rect, sample, 3, row.data(),
                           spp == 1 ? 0 : place[c], spp, luts[c]);
        }
        if (!out.write(row.data(), row.size())) return IM_ERR_WRITE;
    }
    if (!out.close()) return IM_ERR_CLOSE;
    return lutResult;
}
