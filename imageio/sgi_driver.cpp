// The SGI image driver: SGI image files through the platform's SGI image library, which handles
// the header and the run-length coding; this driver maps channels, depths and compression onto
// the image record. The 12-bit LSB switch says that 16-bit files carry 12-bit values in their
// low bits.
#include "imageio/imdriver.h"

#include "platform/sgiimage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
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

int IM_SGIBands(const char* file, int* width, int* height) {
    InstallQuietHandler();
    SgiImage* im = platform::iopen(file, "r");
    if (!im) return 0;
    *width = im->xsize;
    *height = im->ysize;
    platform::iclose(im);
    return 1; // verbatim and run-length rows alike are found through their offsets
}

namespace {

// A verbatim file written by several threads: its rows of each channel, in blocks of a
// quarter of a megabyte, are converted and packed by the threads given, a few blocks ahead,
// while the caller's thread writes them in the file's order (the kernel takes writes to one
// file one at a time: more writers would only wait for each other). The blocks' buffers go
// round a ring, so that little fresh memory is touched.
template <class Convert>
int WriteInOrder(SgiImage* im, int width, int height, int nchan, unsigned bpc, int threads,
                 Convert convert) {
    constexpr int kSub = 8; // rows converted at a time: they stay in the cache
    const size_t rowBytes = size_t(width) * bpc;
    const int perBlock = std::clamp(int((size_t(256) << 10) / rowBytes), 1, height);
    const int blocksPerChannel = (height + perBlock - 1) / perBlock;
    const int blocks = blocksPerChannel * nchan;
    const int slots = std::min(blocks, threads + 2);
    struct Slot {
        std::vector<uint8_t> bytes;
        int block = -1; // the block the bytes hold, once packed
    };
    std::vector<Slot> ring(static_cast<size_t>(slots));
    // One waiter a slot at most: the packer of the slot's next block waits for the block
    // before it to be written, the writer for the slot's block to be packed. Each side wakes
    // only the thread that waits for what it did: waking every packer at every write took more
    // of a dozen processors' time than the packing.
    std::mutex lock;
    std::vector<std::condition_variable> freed(static_cast<size_t>(slots)),
        filled(static_cast<size_t>(slots));
    int written = 0;
    bool stop = false;
    std::atomic<int> next{0};
    std::vector<platform::SgiRange> ranges(static_cast<size_t>(threads));
    auto pack = [&](int worker) {
        std::vector<uint16_t> rows(size_t(width) * kSub);
        std::vector<uint8_t> bytes(rowBytes * size_t(perBlock));
        for (int k; (k = next.fetch_add(1)) < blocks;) {
            const int c = k / blocksPerChannel, first = (k % blocksPerChannel) * perBlock;
            const int n = std::min(perBlock, height - first);
            bytes.resize(rowBytes * size_t(perBlock));
            for (int at = 0; at < n; at += kSub) {
                const int m = std::min(kSub, n - at);
                for (int j = 0; j < m; ++j)
                    convert(c, first + at + j, rows.data() + size_t(j) * size_t(width));
                platform::packrows(im, rows.data(), unsigned(m),
                                   bytes.data() + size_t(at) * rowBytes, &ranges[size_t(worker)]);
            }
            std::unique_lock<std::mutex> hold(lock);
            // The slot is free once the block it held before has been written.
            freed[size_t(k % slots)].wait(hold, [&] { return stop || written > k - slots; });
            if (stop) return;
            Slot& slot = ring[size_t(k % slots)];
            slot.bytes.swap(bytes);
            slot.block = k;
            filled[size_t(k % slots)].notify_one();
        }
    };
    IMThreadTree packers(std::min(threads - 1, blocks), [&](int k) { pack(k + 1); });
    if (!packers.Started()) return -1; // no thread to be had: nothing written yet
    int result = 0;
    std::vector<uint8_t> bytes;
    for (int k = 0; k < blocks && !result; ++k) {
        Slot& slot = ring[size_t(k % slots)];
        {
            std::unique_lock<std::mutex> hold(lock);
            filled[size_t(k % slots)].wait(hold, [&] { return slot.block == k; });
            bytes.swap(slot.bytes);
        }
        const int c = k / blocksPerChannel, first = (k % blocksPerChannel) * perBlock;
        const int n = std::min(perBlock, height - first);
        if (platform::writerows(im, bytes.data(), unsigned(first), unsigned(n), unsigned(c)) < 0)
            result = IM_ERR_WRITE;
        std::lock_guard<std::mutex> hold(lock);
        bytes.swap(slot.bytes); // the buffer goes back for the next block packed into the slot
        written = k + 1;
        if (result) {
            stop = true;
            for (auto& f : freed)
                f.notify_all();
        } else {
            freed[size_t(k % slots)].notify_one();
        }
    }
    packers.Join();
    for (const auto& r : ranges)
        platform::noterange(im, r);
    return result;
}

// A save on up to `threads` threads. A verbatim file has every row at a fixed place, so its
// rows are converted on several threads while one writes them; run-length rows go one after
// another, each where the last ended.
int Save(const char* file, IMImageRecord* image, const IMRect* rect, int threads) {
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
    auto convert = [&](int c, int j, uint16_t* row) {
        IM_WaitForRow(rect->y + j);
        const void* buf = c == 3 ? image->alpha : image->colour;
        int sample = c == 3 ? IM_BufFmtAlphaChan(w) : c;
        IM_FrameToFile(w, right, left, j, buf, image->width, *rect, sample, 3, row, 0, 1, luts[c]);
    };
    int result = 0;
    if (threads > 1 && !platform::SGI_ISRLE(type) && rect->height > 1)
        result = WriteInOrder(im, rect->width, rect->height, nchan, bpc, threads, convert);
    else
        result = -1;
    if (result < 0) {
        result = 0;
        std::vector<uint16_t> row(size_t(rect->width));
        for (int c = 0; c < nchan && !result; ++c) {
            for (int j = 0; j < rect->height; ++j) {
                convert(c, j, row.data());
                if (platform::putrow(im, row.data(), unsigned(j), unsigned(c)) < 0) {
                    result = IM_ERR_WRITE;
                    break;
                }
            }
        }
    }
    if (platform::iclose(im) != 0 && result == 0) result = IM_ERR_CLOSE;
    return result ? result : lutResult;
}

} // namespace

int IM_SGISave(const char* file, IMImageRecord* image, const IMRect* rect) {
    return Save(file, image, rect, 1);
}

int IM_SGISaveThreads(const char* file, IMImageRecord* image, const IMRect* rect, int threads) {
    return Save(file, image, rect, threads);
}
