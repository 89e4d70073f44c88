// The Alias pix driver: a 10-byte big-endian header (width, height, x and y offsets, bits per
// pixel) and run-length coded rows from the top row down, 24-bit colour packets {count, blue,
// green, red} or 8-bit packets {count, value}. There is no magic number.
#include "imageio/imdriver.h"
#include "imageio/imfile.h"

#include "platform/byteorder.h"

#include <vector>

namespace {

struct AliasHeader {
    int width, height, bits;
};

bool ReadHeader(IMFileIn& in, AliasHeader* h) {
    uint8_t b[10];
    if (!in.read(b, sizeof b)) return false;
    h->width = int16_t(platform::GetBE16(b));
    h->height = int16_t(platform::GetBE16(b + 2));
    h->bits = int16_t(platform::GetBE16(b + 8));
    return true;
}

// Decodes one row of width pixels into the channel rows (through the LUTs when given); false when
// the file ends or a packet would run past the row.
bool DecodeRow(IMFileIn& in, int width, int nchan, uint16_t* rows[3],
               const uint16_t* const luts[3]) {
    int filled = 0;
    const int packet = nchan == 3 ? 4 : 2;
    uint8_t p[4];
    while (filled < width) {
        if (!in.read(p, size_t(packet))) return false;
        int count = p[0];
        if (count > width - filled) return false;
        if (nchan == 3) {
            // Packets hold blue, green, red.
            for (int c = 0; c < 3; ++c) {
                unsigned v = p[3 - c];
                uint16_t value = luts && luts[c] ? luts[c][v] : uint16_t(v);
                std::fill(rows[c] + filled, rows[c] + filled + count, value);
            }
        } else {
            uint16_t value = luts && luts[0] ? luts[0][p[1]] : uint16_t(p[1]);
            std::fill(rows[0] + filled, rows[0] + filled + count, value);
        }
        filled += count;
    }
    return true;
}

} // namespace

int IM_AliasCompress(int) {
    return IM_COMPRESS_RLE;
}

int IM_AliasInfo(const char* file, int* width, int* height, int* channels, int* compress,
                 int* orientation, int) {
    IMFileIn in;
    if (!in.open(file)) return IM_ERR_OPEN;
    AliasHeader h;
    if (!ReadHeader(in, &h)) return IM_ERR_READ;
    *width = h.width;
    *height = h.height;
    *channels = h.bits == 8 ? IM_CHAN_BW : h.bits == 24 ? IM_CHAN_RGB : -1;
    *compress = IM_COMPRESS_RLE;
    if (orientation) *orientation = IM_ORIENT_TOPDOWN;
    return 0;
}

int IM_AliasLoad(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* destIn) {
    if (image->fileBits == 0) image->fileBits = 8;
    if (image->fileBits != 8) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_WORDS_PLANAR);
    image->bufFmt = w;
    IMFileIn in;
    if (!in.open(file)) return IM_ERR_OPEN;
    AliasHeader h;
    if (!ReadHeader(in, &h)) return IM_ERR_READ;
    IMRect dest = *destIn;
    if (h.width < 0 || h.height < 0) return IM_ERR_READ;
    if (int r = IM_FileClip(&dest, h.width, h.height, &sx, &sy)) return r;
    int nchan = h.bits / 8;
    if (nchan != 1 && nchan != 3) return IM_ERR_CHANNELS;
    if (image->channels == IM_CHAN_ASFILE) image->channels = nchan == 1 ? IM_CHAN_BW : IM_CHAN_RGB;
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), nchan), 8, luts);
    // Colour rows are mapped only when all three LUTs are there.
    if (nchan == 3 && !(luts[0] && luts[1] && luts[2])) luts[0] = luts[1] = luts[2] = nullptr;
    IMRowStore store{image, dest, nchan, {}, {}, {}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, IM_BufFmtToFrameShiftRight(w),
                             IM_BufFmtToFrameShiftLeft(w));
    for (int c = 0; c < 4; ++c)
        store.words[c] = luts[c] ? IM_MappedFmt(w, IM_BUF_WORDS_PLANAR) : w;
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], 8);
    image->compress = IM_COMPRESS_RLE;
    if (SetBackground) IM_FrameBackConst(image, dest);

    std::vector<uint16_t> planes[3];
    uint16_t* rows[3] = {};
    void* rowPtrs[4] = {};
    for (int c = 0; c < nchan; ++c) {
        planes[c].resize(size_t(h.width));
        rowPtrs[c] = rows[c] = planes[c].data();
    }
    int skip = h.height - sy - dest.height;
    for (int r = 0; r < skip; ++r)
        if (!DecodeRow(in, h.width, nchan, rows, nullptr)) {
            IM_ErrorSupplementalSet("Could not read line %d.", r);
            return IM_ERR_READ;
        }
    int result = 0;
    for (int j = dest.height - 1; j >= 0; --j) {
        if (!DecodeRow(in, h.width, nchan, rows, luts)) {
            IM_ErrorSupplementalSet("Could not read line %d.", skip + dest.height - 1 - j);
            result = IM_ERR_READ;
            break;
        }
        if (int r = IM_StoreRow(store, j, rowPtrs, sx)) result = r;
    }
    return result ? result : lutResult;
}

int IM_AliasSave(const char* file, IMImageRecord* image, const IMRect* rect) {
    if (image->fileBits == 0) image->fileBits = 8;
    if (image->fileBits != 8) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_BYTES_PLANAR);
    image->bufFmt = w;
    int nchan = IM_NumChans(image->channels);
    if (nchan != 1 && nchan != 3) return IM_ERR_CHANNELS;
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(OutLut, nchan, IM_OutLutBits(w), luts);
    if (nchan == 3 && !(luts[0] && luts[1] && luts[2])) luts[0] = luts[1] = luts[2] = nullptr;
    if (image->compress < IM_COMPRESS_DEF || image->compress > IM_COMPRESS_RLE)
        return IM_ERR_COMPRESS;
    IMFileOut out;
    if (!out.create(file)) return IM_ERR_OPEN;
    uint8_t hdr[10];
    platform::PutBE16(hdr, uint16_t(rect->width));
    platform::PutBE16(hdr + 2, uint16_t(rect->height));
    platform::PutBE16(hdr + 4, 0);
    platform::PutBE16(hdr + 6, uint16_t(rect->height - 1));
    platform::PutBE16(hdr + 8, uint16_t(nchan * 8));
    if (!out.write(hdr, sizeof hdr)) return IM_ERR_WRITE;

    // One row's file values per channel, then its packets.
    std::vector<uint8_t> vals(size_t(rect->width) * 3);
    std::vector<uint8_t> coded(size_t(rect->width) * 4);
    bool wide = IM_BufFmtKind(w) == IM_BUF_KIND16;
    for (int y = rect->height - 1; y >= 0; --y) {
        size_t at = ((size_t(rect->y) + y) * size_t(image->width) + size_t(rect->x)) * 3;
        for (int c = 0; c < nchan; ++c) {
            uint8_t* v = vals.data() + size_t(c) * size_t(rect->width);
            const uint16_t* lut = luts[c];
            if (wide) {
                const uint16_t* s = static_cast<const uint16_t*>(image->colour) + at + c;
                for (int i = 0; i < rect->width; ++i)
                    v[i] = lut ? uint8_t(lut[IM_WordTo12Bit(s[3 * size_t(i)])])
                               : uint8_t(s[3 * size_t(i)] >> 8);
            } else {
                const uint8_t* s = static_cast<const uint8_t*>(image->colour) + at + c;
                for (int i = 0; i < rect->width; ++i)
                    v[i] = lut ? uint8_t(lut[s[3 * size_t(i)]]) : s[3 * size_t(i)];
            }
        }
        const uint8_t* r = vals.data();
        const uint8_t* g = r + rect->width;
        const uint8_t* b = g + rect->width;
        size_t n = 0;
        auto same = [&](int i, int k) {
            return r[i] == r[k] && (nchan == 1 || (g[i] == g[k] && b[i] == b[k]));
        };
        for (int i = 0; i < rect->width;) {
            int k = i + 1;
            while (k < rect->width && k - i < 255 && same(i, k))
                ++k;
            coded[n++] = uint8_t(k - i);
            if (nchan == 3) {
                coded[n++] = b[i];
                coded[n++] = g[i];
            }
            coded[n++] = r[i];
            i = k;
        }
        if (n == 0) return IM_ERR_INTERNAL;
        if (!out.write(coded.data(), n)) return IM_ERR_WRITE;
    }
    if (!out.close()) return IM_ERR_CLOSE;
    return lutResult;
}
