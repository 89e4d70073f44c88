// The TDI driver: TDI image files through the TDI library, which parses, tiles and codes them;
// the driver asks it for size and component count and exchanges top-first scan lines of one
// byte per component with it. File names go to the library as plain paths, so a file called
// "stdin" or "stdout" is a file like any other.
#include "imageio/imdriver.h"

#include "tdi/oldapi.h"
#include "tdi/tdi.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts of 2 and 5 also give -1; the probe and the load each treat that result in their own way.
int TdiChannelFormat(int count) {
    return count == 1 ? IM_CHAN_BW : count == 3 ? IM_CHAN_RGB : count == 4 ? IM_CHAN_RGBA : -1;
}

// The old interface's messages would go to standard error on every probe of a file that is
// not TDI; the driver reports through its own error text instead.
void TdiQuiet() {
    NoImageMessages();
}

// Prefers the library's own message and uses the fallback when that is null or empty. Passing it
// through "%s" keeps a percent sign in the message from being taken as a format.
void Explain(const char* fallback) {
    const char* why = TDILastError();
    IM_ErrorSupplementalSet("%s", why && *why ? why : fallback);
}

} // namespace

int IM_TDICompress(int) {
    return 0;
}

int IM_TDIInfo(const char* file, int* width, int* height, int* channels, int* compress,
               int* orientation, int verbose) {
    TdiQuiet();
    int w = 0, h = 0, count = 0;
    if (ZIsImage(file, &w, &h, &count, TDI_PATH_FILE) <= 0) return IM_ERR_OPEN;
    *width = w;
    *height = h;
    *channels = count == 5 ? IM_CHAN_RGBA : TdiChannelFormat(count);
    if (count == 5 && verbose) std::fprintf(stderr, "TDI zsize is 5 (has Z-channel)\n");
    *compress = IM_COMPRESS_DEF;
    if (orientation) *orientation = IM_ORIENT_TOPDOWN;
    return 0;
}

int IM_TDILoad(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* destIn) {
    if (image->fileBits == 0) image->fileBits = 8;
    if (image->fileBits != 8) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_BYTES_PLANAR);
    image->bufFmt = w;
    TdiQuiet();
    int fw = 0, fh = 0, count = 0;
    int handle = OpenImageRead(file, &fw, &fh, &count, TDI_PATH_FILE);
    if (handle < 0) {
        Explain("Cannot open the TDI image.");
        return IM_ERR_OPEN;
    }
    IMRect dest = *destIn;
    // From here until the end every early return has to close the handle first.
    if (int r = IM_FileClip(&dest, fw, fh, &sx, &sy)) {
        CloseImage(handle);
        return r;
    }
    const int fileFormat = TdiChannelFormat(count);
    // Past this check count is 1, 3 or 4, which keeps it within the four-element arrays of planes,
    // tables and pointers below.
    if (fileFormat < 0) {
        CloseImage(handle);
        return IM_ERR_CHANNELS;
    }
    if (image->channels == IM_CHAN_ASFILE) image->channels = int16_t(fileFormat);
    image->compress = IM_COMPRESS_DEF;
    if (SetBackground) IM_FrameBackConst(image, dest);

    // Each plane holds a full file line, since the library delivers whole lines and sx is applied
    // only in IM_StoreRow.
    std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(count),
                                             std::vector<uint8_t>(static_cast<size_t>(fw)));
    std::vector<uint16_t> wide[4];
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), count), 8, luts);
    IMRowStore store{image, dest, count, {}, {}, {}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, IM_BufFmtToFrameShiftRight(w),
                             IM_BufFmtToFrameShiftLeft(w));
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], 8);
    // Components the file lacks keep a null pointer in the scan line calls.
    void* p[4] = {};
    for (int c = 0; c < count; ++c)
        p[c] = planes[size_t(c)].data();

    // Failures from now on are kept in result instead of returned, so that all paths reach the
    // single CloseImage below.
    int result = 0;
    // Lines come top first: pass over those above the rectangle.
    for (int k = fh - sy - dest.height; k > 0 && !result; --k)
        if (ReadScanLine(handle, p[0], p[1], p[2], p[3]) != 0) result = IM_ERR_READ;
    // With fh 38, sy 4 and dest.height 10, the loop above passes over 24 lines; the next one is
    // row 13 from the bottom, which is row 9 of the rectangle. Rows then go down to 0, and lines
    // below the rectangle are not read.
    for (int j = dest.height - 1; j >= 0 && !result; --j) {
        if (ReadScanLine(handle, p[0], p[1], p[2], p[3]) != 0) {
            result = IM_ERR_READ;
            break;
        }
        void* rows[4] = {};
        for (int c = 0; c < count; ++c) {
            if (luts[c]) {
                wide[c].resize(size_t(fw));
                IM_MapBufferWiden(planes[size_t(c)].data(), 0, 1, wide[c].data(), fw, luts[c]);
                rows[c] = wide[c].data();
                store.words[c] = IM_MappedFmt(w, IM_BUF_WORDS_PLANAR);
            } else {
                rows[c] = planes[size_t(c)].data();
                store.words[c] = w;
            }
        }
        if (int r = IM_StoreRow(store, j, rows, sx)) result = r;
    }
    // The library's message is fetched before CloseImage, which is a further library call. Storing
    // errors get no such text, as they do not come from the library.
    if (result == IM_ERR_READ) Explain("Could not read a TDI scan line.");
    CloseImage(handle);
    return result ? result : lutResult;
}

int IM_TDISave(const char* file, IMImageRecord* image, const IMRect* rect) {
    if (image->fileBits == 0) image->fileBits = 8;
    if (image->fileBits != 8) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_BYTES_PLANAR);
    image->bufFmt = w;
    const int count = IM_NumChans(image->channels);
    if (count < 1) return IM_ERR_CHANNELS;
    // The setting is only checked for range; it is not passed on to the library, so the accepted
    // values do not change how the file is coded.
    if (image->compress < IM_COMPRESS_DEF || image->compress > IM_COMPRESS_RLE)
        return IM_ERR_COMPRESS;
    int handle = OpenImageWrite(file, rect->width, rect->height, count, TDI_PATH_FILE);
    if (handle < 0) {
        Explain("Cannot create the TDI image.");
        return IM_ERR_OPEN;
    }
    // One buffer per component, as wide as the rectangle, because the new file holds just the
    // rectangle and not the whole frame.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(count),
                                           std::vector<uint8_t>(static_cast<size_t>(rect->width)));
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(OutLut, count, IM_OutLutBits(w), luts);
    const int right = IM_BufFmtToFileShiftRight(w), left = IM_BufFmtToFileShiftLeft(w);
    const void* p[4] = {};
    for (int c = 0; c < count; ++c)
        p[c] = rows[size_t(c)].data();
    int result = 0;
    // Frame rows count from the bottom and the library takes lines top first, so the highest row
    // goes out first.
    for (int j = rect->height - 1; j >= 0; --j) {
        for (int c = 0; c < count; ++c) {
            // Alpha lives in a buffer of its own, so both the source pointer and the sample index
            // switch for component 3.
            const void* buf = c == 3 ? image->alpha : image->colour;
            int sample = c == 3 ? IM_BufFmtAlphaChan(w) : c;
            IM_FrameToFile(w, right, left, j, buf, image->width, *rect, sample, 3,
                           rows[size_t(c)].data(), 0, 1, luts[c]);
        }
        if (WriteScanLine(handle, p[0], p[1], p[2], p[3]) != 0) {
            Explain("Could not write a TDI scan line.");
            result = IM_ERR_WRITE;
            break;
        }
    }
    // The handle is closed even after a failed write, and a close error counts only when no write
    // error came before it.
    if (CloseImage(handle) != 0 && result == 0) result = IM_ERR_CLOSE;
    return result ? result : lutResult;
}
