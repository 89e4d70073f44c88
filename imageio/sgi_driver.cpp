// The SGI image driver: SGI image files through the platform's SGI image library, which handles
// the header and the run-length coding; this driver maps channels, depths and compression onto
// the image record. The 12-bit LSB switch says that 16-bit files carry 12-bit values in their
// low bits.
#include "imageio/imdriver.h"

#include "platform/sgiimage.h"

#include <vector>

using platform::SgiImage;

namespace {
int g_12lsb = 0;

void Quiet(const char*) {}
void InstallQuietHandler() {
    static bool done = false;
    if (!done) {
        platform::i_seterror(Quiet);
        done = true;
    }
}

int ChannelFormat(int zsize) {
    return zsize == 1 ? 0 : zsize == 3 ? 1 : zsize == 4 ? 2 : -1;
}
} // namespace

int IM_SGISet12LSB(int flag) {
    g_12lsb = flag;
    return 0;
}

int IM_SGICompress(int yes) {
    return yes ? IM_COMPRESS_RLE : IM_COMPRESS_NONE;
}

int IM_SGIInfo(const char* file, int* width, int* height, int* channels, int* compress,
               int* orientation, int) {
    InstallQuietHandler();
    SgiImage* im = platform::iopen(file, "r");
    if (!im) return IM_ERR_OPEN;
    *width = im->xsize;
    *height = im->ysize;
    int c = ChannelFormat(im->zsize);
    int storage = im->type >> 8;
    platform::iclose(im);
    if (c < 0) return IM_ERR_CHANNELS;
    if (storage > 1) return IM_ERR_COMPRESS;
    *channels = c;
    *compress = storage == 1 ? IM_COMPRESS_RLE : IM_COMPRESS_NONE;
    if (orientation) *orientation = 0;
    return 0;
}

int IM_SGILoad(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* destIn) {
    InstallQuietHandler();
    SgiImage* im = platform::iopen(file, "r");
    if (!im) return IM_ERR_OPEN;
    int storage = im->type >> 8;
    image->compress = storage == 1   ? IM_COMPRESS_RLE
                      : storage == 0 ? IM_COMPRESS_NONE
                                     : IM_COMPRESS_DEF;
    image->fileBits = platform::SGI_BPP(im->type) == 2 ? 16 : 8;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_WORDS_PLANAR);
    image->bufFmt = w;
    int right = IM_BufFmtToFrameShiftRight(w), left = IM_BufFmtToFrameShiftLeft(w);
    if (image->fileBits == 16 && g_12lsb) {
        if (image->frameBits == 12)
            left = IM_12BIT_SHIFT;
        else
            right = IM_12BIT_SHIFT;
    }
    IMRect dest = *destIn;
    if (int r = IM_FileClip(&dest, im->xsize, im->ysize, &sx, &sy)) {
        platform::iclose(im);
        return r;
    }
    int nchan = std::min<int>(im->zsize, 4);
    int fileFormat = ChannelFormat(nchan);
    if (image->channels == IM_CHAN_ASFILE && fileFormat >= 0) image->channels = int16_t(fileFormat);

    std::vector<std::vector<uint16_t>> rows(size_t(nchan), std::vector<uint16_t>(im->xsize));
    const uint16_t* luts[4];
    int lutResult =
        IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), nchan), image->fileBits, luts);
    IMRowStore store{image, dest, nchan, {}, {}, {}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, right, left);
    for (int c = 0; c < 4; ++c)
        store.words[c] = luts[c] ? IM_MappedFmt(w, IM_BUF_WORDS_PLANAR) : w;
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], image->fileBits);

    int result = 0;
    void* rowPtrs[4] = {};
    for (int c = 0; c < nchan; ++c)
        rowPtrs[c] = rows[size_t(c)].data();
    for (int j = 0; j < dest.height; ++j) {
        int fileRow = sy + j;
        for (int c = 0; c < nchan; ++c) {
            if (platform::getrow(im, rows[size_t(c)].data(), unsigned(fileRow), unsigned(c)) < 0) {
                IM_ErrorSupplementalSet("Could not read line %d of channel %d.", fileRow, c);
                result = IM_ERR_READ;
                break;
            }
            IM_MapBufferWords(rows[size_t(c)].data(), im->xsize, luts[c]);
        }
        if (result) break;
        if (nchan == 2) {
            result = IM_ERR_INTERNAL;
            continue;
        }
        if (int r = IM_StoreRow(store, j, rowPtrs, sx)) result = r;
    }
    if (SetBackground) IM_FrameBackConst(image, dest);
    if (platform::iclose(im) != 0 && result == 0) result = IM_ERR_CLOSE;
    return result ? result : lutResult;
}

int IM_SGISave(const char* file, IMImageRecord* image, const IMRect* rect) {
    InstallQuietHandler();
    if (image->fileBits == 0) image->fileBits = image->frameBits == 8 ? 8 : 16;
    if (image->fileBits != 8 && image->fileBits != 16) return IM_ERR_BITS;
    unsigned bpc = image->fileBits == 8 ? 1 : 2;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_WORDS_PLANAR);
    image->bufFmt = w;
    int right = IM_BufFmtToFileShiftRight(w), left = IM_BufFmtToFileShiftLeft(w);
    if (image->fileBits == 16 && g_12lsb) right = IM_12BIT_SHIFT;
    int nchan = IM_NumChans(image->channels);
    if (nchan < 1 || nchan > 4) return IM_ERR_CHANNELS;
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(OutLut, nchan, IM_OutLutBits(w), luts);
    unsigned type;
    if (image->compress == IM_COMPRESS_RLE)
        type = platform::SGI_RLE(bpc);
    else if (image->compress == IM_COMPRESS_DEF || image->compress == IM_COMPRESS_NONE)
        type = bpc;
    else
        return IM_ERR_COMPRESS;
    SgiImage* im = platform::iopen(file, "w", type, 3, unsigned(rect->width),
                                   unsigned(rect->height), unsigned(nchan));
    if (!im) return IM_ERR_OPEN;
    std::vector<uint16_t> row(size_t(rect->width));
    int result = 0;
    for (int c = 0; c < nchan && !result; ++c) {
        const void* buf = c == 3 ? image->alpha : image->colour;
        int sample = c == 3 ? IM_BufFmtAlphaChan(w) : c;
        for (int j = 0; j < rect->height; ++j) {
            IM_FrameToFile(w, right, left, j, buf, image->width, *rect, sample, 3, row.data(), 0, 1,
                           luts[c]);
            if (platform::putrow(im, row.data(), unsigned(j), unsigned(c)) < 0) {
                result = IM_ERR_WRITE;
                break;
            }
        }
    }
    if (platform::iclose(im) != 0 && result == 0) result = IM_ERR_CLOSE;
    return result ? result : lutResult;
}
