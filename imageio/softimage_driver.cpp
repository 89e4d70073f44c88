// The Softimage driver: RGB and RGBA pictures at 8 bits per sample through the picture file
// module; writes mixed run-length packets. A picture that ends early is an error.
#include "imageio/imdriver.h"
#include "imageio/softpic.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Each save copies this into the picture header as its pixel aspect ratio; loading never changes
// it.
float g_ratio = 1.0f;
int g_diagnostics = 0;

// ORs the channel bits of all packets, so the split into packets does not matter: one packet of
// 0xE0 plus one of 0x10 gives 0xF0 and counts as RGBA. Any other set, such as alpha alone, gives
// -1, which IM_SoftLoad turns into IM_ERR_CHANNELS.
int ChannelFormatOf(const ChannelPacketRecord* packets) {
    uint8_t mask = 0;
    for (const ChannelPacketRecord* p = packets; p; p = p->next)
        mask |= p->channels & 0xf0;
    return mask == 0xE0 ? IM_CHAN_RGB : mask == 0xF0 ? IM_CHAN_RGBA : -1;
}

// Closes and frees whatever a call opened, on every path.
struct SoftCall {
    PictureRecord* picture = nullptr;
    ChannelPacketRecord* packets = nullptr;
    FILE* f = nullptr;
    ~SoftCall() {
        if (f) std::fclose(f);
        channelPacketDispose(&packets);
        if (picture) {
            // pictureDispose passes each plane to std::free, but IM_SoftSave points the planes at
            // vector storage. Without clearing them first, that memory would be released by the
            // wrong allocator.
            for (auto& p : picture->planes)
                p = nullptr; // the rows belong to the driver
            pictureDispose(&picture);
        }
    }
};
} // namespace

int IM_SoftSetAspect(float ratio) {
    g_ratio = ratio;
    if (g_diagnostics) std::printf("PixelAspectRatio set to %f\n", double(ratio));
    return 0;
}

int IM_SoftCompress(int) {
    return IM_COMPRESS_NONE;
}

// Reads the header and packet list only, no scanlines. The output pointers are written only once
// the header has been read, so an error return leaves them as they were; orientation alone may be
// null.
int IM_SoftInfo(const char* file, int* width, int* height, int* channels, int* compress,
                int* orientation, int) {
    SoftCall call;
    call.picture = pictureAllocate();
    if (!call.picture) return IM_ERR_MEMORY;
    call.f = pictureReadFileHeader(file, call.picture, &call.packets);
    if (!call.f) return IM_ERR_OPEN;
    if (g_diagnostics) {
        std::printf("Softimage fields=%d\n", call.picture->fields);
        std::printf("Softimage ratio=%f\n", double(call.picture->ratio));
    }
    *width = call.picture->width;
    *height = call.picture->height;
    *channels = ChannelFormatOf(call.packets);
    *compress = IM_COMPRESS_DEF;
    if (orientation) *orientation = IM_ORIENT_TOPDOWN;
    return 0;
}

int IM_SoftLoad(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* destIn) {
    if (image->fileBits == 0) image->fileBits = 8;
    if (image->fileBits != 8) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_BYTES_PLANAR);
    image->bufFmt = w;
    SoftCall call;
    call.picture = pictureAllocate();
    if (!call.picture) return IM_ERR_MEMORY;
    call.f = pictureReadFileHeader(file, call.picture, &call.packets);
    if (!call.f) return IM_ERR_OPEN;
    PictureRecord* pic = call.picture;
    int fileFormat = ChannelFormatOf(call.packets);
    if (fileFormat < 0) return IM_ERR_CHANNELS;
    int nchan = fileFormat == IM_CHAN_RGB ? 3 : 4;
    // An image that asks for the file's own format gets its real channel code here, before
    // anything below counts its channels.
    if (image->channels == IM_CHAN_ASFILE) image->channels = int16_t(fileFormat);
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), nchan), 8, luts);
    // The header's 16-bit sizes are stored signed, so a stored width of 40000 arrives here as
    // -25536 and is refused before it can size a buffer.
    if (pic->width < 1 || pic->height < 1) return IM_ERR_READ;
    IMRect dest = *destIn;
    if (int r = IM_FileClip(&dest, pic->width, pic->height, &sx, &sy)) return r;
    image->compress = IM_COMPRESS_DEF;
    if (SetBackground) IM_FrameBackConst(image, dest);

    IMRowStore store{image, dest, nchan, {}, {}, {}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, IM_BufFmtToFrameShiftRight(w),
                             IM_BufFmtToFrameShiftLeft(w));
    for (int c = 0; c < 4; ++c)
        store.words[c] = luts[c] ? IM_MappedFmt(w, IM_BUF_WORDS_PLANAR) : w;
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], 8);

    // One row per channel: bytes holds the decoded 8-bit samples, and wide holds their 16-bit
    // mapped form for channels that have a lookup table. rows points at whichever of the two
    // IM_StoreRow is to take, matching the format put in store.words.
    std::vector<uint8_t> bytes[4];
    std::vector<uint16_t> wide[4];
    void* rows[4] = {};
    for (int c = 0; c < nchan; ++c) {
        bytes[c].resize(size_t(pic->width));
        rows[c] = luts[c] ? static_cast<void*>((wide[c].resize(size_t(pic->width)), wide[c].data()))
                          : bytes[c].data();
    }
    // Decoding a scanline moves the cursors on by the width, so they are set back to the start of
    // the one-row buffers before each read. Otherwise the second line would be written past their
    // end.
    auto readLine = [&]() {
        for (int c = 0; c < 4; ++c)
            pic->cursors[c] = c < nchan ? bytes[c].data() : nullptr;
        return pictureReadScanline(call.f, pic, call.packets) != 0;
    };
    int skip = pic->height - sy - dest.height;
    for (int r = 0; r < skip; ++r)
        if (!readLine()) {
            IM_ErrorSupplementalSet("Could not read line %d.", r);
            return IM_ERR_READ;
        }
    int result = 0;
    for (int j = dest.height - 1; j >= 0; --j) {
        if (!readLine()) {
            IM_ErrorSupplementalSet("Could not read line %d.", skip + dest.height - 1 - j);
            return IM_ERR_READ;
        }
        for (int c = 0; c < nchan; ++c)
            if (luts[c])
                IM_MapBufferWiden(bytes[c].data(), 0, 1, wide[c].data(), pic->width, luts[c]);
        // A failed store does not stop the loop; the last nonzero result is kept and takes
        // precedence over lutResult on return.
        if (int r = IM_StoreRow(store, j, rows, sx)) result = r;
    }
    return result ? result : lutResult;
}

int IM_SoftSave(const char* file, IMImageRecord* image, const IMRect* rect) {
    if (image->fileBits == 0) image->fileBits = 8;
    if (image->fileBits != 8) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_BYTES_PLANAR);
    image->bufFmt = w;
    if (g_diagnostics) std::printf("IM_SoftSave:\n");
    int nchan = IM_NumChans(image->channels);
    if (nchan != 3 && nchan != 4) return IM_ERR_CHANNELS;
    if (image->compress < IM_COMPRESS_DEF || image->compress > IM_COMPRESS_RLE)
        return IM_ERR_COMPRESS;
    // The picture record holds both sizes as int16_t, so anything larger would be cut by the casts
    // below.
    if (rect->width > 32767 || rect->height > 32767) return IM_ERR_FEATURE;
    SoftCall call;
    call.picture = pictureAllocate();
    if (!call.picture) return IM_ERR_MEMORY;
    PictureRecord* pic = call.picture;
    pic->width = int16_t(rect->width);
    pic->height = int16_t(rect->height);
    pic->ratio = g_ratio;
    pic->fields = 3;
    // The planes must be set before the header is written: pictureWriteFileHeader adds an alpha
    // packet only if planes[3] is non-null.
    std::vector<uint8_t> rows[4];
    for (int c = 0; c < nchan; ++c) {
        rows[c].resize(size_t(rect->width));
        pic->planes[c] = rows[c].data();
    }
    call.f = pictureWriteFileHeader(file, pic, &call.packets);
    if (!call.f) return IM_ERR_OPEN;
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(OutLut, nchan, IM_OutLutBits(w), luts);
    int right = IM_BufFmtToFileShiftRight(w), left = IM_BufFmtToFileShiftLeft(w);
    // Frame rows count from the bottom and the file starts with the top line, so the rows go out
    // in descending order. Alpha comes from its own buffer, at the sample position that
    // IM_BufFmtAlphaChan gives.
    for (int j = rect->height - 1; j >= 0; --j) {
        for (int c = 0; c < nchan; ++c) {
            const void* buf = c == 3 ? image->alpha : image->colour;
            int sample = c == 3 ? IM_BufFmtAlphaChan(w) : c;
            IM_FrameToFile(w, right, left, j, buf, image->width, *rect, sample, 3, rows[c].data(),
                           0, 1, luts[c]);
            pic->cursors[c] = rows[c].data();
        }
        if (!pictureWriteScanline(call.f, pic, call.packets)) return IM_ERR_WRITE;
    }
    // Buffered data may reach the disk only at fclose, so its result decides whether the save
    // worked. call.f is cleared first so that the destructor does not close the stream a second
    // time.
    FILE* f = call.f;
    call.f = nullptr;
    if (std::fclose(f) != 0) return IM_ERR_WRITE;
    return lutResult;
}
