// The SGI image driver: SGI image files through the platform's SGI image library, which handles
// the header and the run-length coding; this driver maps channels, depths and compression onto
// the image record. The 12-bit LSB switch says that 16-bit files carry 12-bit values in their
// low bits.
#include "imageio/imdriver.h"

#include "platform/sgiimage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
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

    // The rows come in chunks of a few dozen, each channel's in one read (about 96 KB of the
    // file a channel: the chunk's samples stay in the cache while they go to the frame).
    const size_t width = im->xsize;
    const int chunk =
        std::clamp(int((size_t(96) << 10) / (width * platform::SGI_BPP(im->type))), 1, 64);
    thread_local std::vector<uint16_t> samples;
    samples.resize(size_t(nchan) * size_t(chunk) * width);
    auto plane = [&](int c) { return samples.data() + size_t(c) * size_t(chunk) * width; };
    const uint16_t* luts[4];
    int lutResult =
        IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), nchan), image->fileBits, luts);
    IMRowStore store{image, dest, nchan, {}, {}, {}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, right, left);
    for (int c = 0; c < 4; ++c)
        store.words[c] = luts[c] ? IM_MappedFmt(w, IM_BUF_WORDS_PLANAR) : w;
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], image->fileBits);

    int result = 0, j0 = 0;
    // Bytes of three channels that go to the frame unchanged are woven straight from the
    // file's rows. A chunk that cannot be read goes on as 16-bit rows, which say where.
    if (!platform::SGI_ISRLE(im->type) && platform::SGI_BPP(im->type) == 1 && nchan == 3 &&
        IM_StoresBytesRGB(store)) {
        thread_local std::vector<uint8_t> bytes;
        bytes.resize(3 * size_t(chunk) * width);
        uint8_t* planes[3];
        for (int c = 0; c < 3; ++c)
            planes[c] = bytes.data() + size_t(c) * size_t(chunk) * width;
        for (; j0 < dest.height; j0 += chunk) {
            const int k = std::min(chunk, dest.height - j0);
            bool read = true;
            for (int c = 0; c < 3 && read; ++c)
                read = platform::readrows(im, planes[c], unsigned(sy + j0), unsigned(k),
                                          unsigned(c)) >= 0;
            if (!read) break;
            for (int jj = 0; jj < k; ++jj) {
                const uint8_t* rows[3] = {planes[0] + size_t(jj) * width,
                                          planes[1] + size_t(jj) * width,
                                          planes[2] + size_t(jj) * width};
                IM_StoreBytesRGB(store, j0 + jj, rows, sx);
            }
        }
    }
    for (; j0 < dest.height && !result; j0 += chunk) {
        const int k = std::min(chunk, dest.height - j0);
        int good = k; // rows of the chunk read in every channel
        for (int c = 0; c < nchan && good == k; ++c)
            if (platform::getrows(im, plane(c), unsigned(sy + j0), unsigned(k), unsigned(c)) < 0)
                good = -1;
        if (good < 0) {
            // Row by row, channel after channel, to the first that cannot be read.
            good = k;
            for (int jj = 0; jj < k && good == k; ++jj) {
                for (int c = 0; c < nchan; ++c) {
                    const int fileRow = sy + j0 + jj;
                    if (platform::getrow(im, plane(c) + size_t(jj) * width, unsigned(fileRow),
                                         unsigned(c)) < 0) {
                        IM_ErrorSupplementalSet("Could not read line %d of channel %d.", fileRow,
                                                c);
                        result = IM_ERR_READ;
                        good = jj;
                        break;
                    }
                }
            }
        }
        for (int jj = 0; jj < good; ++jj) {
            void* rowPtrs[4] = {};
            for (int c = 0; c < nchan; ++c) {
                rowPtrs[c] = plane(c) + size_t(jj) * width;
                IM_MapBufferWords(static_cast<uint16_t*>(rowPtrs[c]), int(width), luts[c]);
            }
            if (nchan == 2) {
                result = IM_ERR_INTERNAL;
                continue;
            }
            if (int r = IM_StoreRow(store, j0 + jj, rowPtrs, sx)) result = r;
        }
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

// The picture in bands of rows, each read on its own, as a copy from one file to another has
// it: converted, packed and written as each band comes in, rather than read whole first. The
// rows of a verbatim file lie at fixed places, so each band's rows of each channel go straight to
// theirs, in whatever order the bands are done: the caller's thread writes (the kernel takes one
// write to a file at a time) while the others read and pack the bands after, and the whole
// picture is never in memory at once, only a few bands a thread.
class BandWriter {
public:
    BandWriter(IMImageRecord* image, int bandRows, int threads, const IMBandRead& read)
        : image_(image), format_(*image), bandRows_(bandRows), threads_(threads), read_(read) {}
    ~BandWriter() {
        if (im_) platform::iclose(im_); // given up before the threads started
    }
    BandWriter(const BandWriter&) = delete;
    BandWriter& operator=(const BandWriter&) = delete;

    int Run(const char* file, int compress, int fileBits) {
        const int height = image_->height;
        bands_ = (height + bandRows_ - 1) / bandRows_;
        // The first band is read before the file is made: the read says what the picture holds.
        Band first;
        if (!Read(0, &first, true)) return -1;
        IMImageRecord out = first.rec;
        out.width = image_->width;
        out.height = int16_t(height);
        if (compress >= -1) out.compress = compress;
        out.fileBits = fileBits != 0 ? fileBits : out.frameBits == 8 ? 8 : 16;
        if (out.fileBits != 8 && out.fileBits != 16) return -1;
        if (out.compress != IM_COMPRESS_DEF && out.compress != IM_COMPRESS_NONE) return -1;
        nchan_ = IM_NumChans(out.channels);
        if (nchan_ < 1 || nchan_ > 4) return -1;
        w_ = IM_BufFmtDefine(&out, IM_BUF_WORDS_PLANAR);
        out.bufFmt = w_;
        right_ = IM_BufFmtToFileShiftRight(w_);
        left_ = IM_BufFmtToFileShiftLeft(w_);
        if (out.fileBits == 16 && g_12lsb) right_ = IM_12BIT_SHIFT;
        bpc_ = out.fileBits == 8 ? 1 : 2;
        im_ = platform::iopen(file, "w", bpc_, 3, unsigned(out.width), unsigned(height),
                              unsigned(nchan_));
        if (!im_) return -1;
        *image_ = out;
        const int workers = std::min(threads_ - 1, bands_ - 1);
        ranges_.resize(size_t(workers) + 1);
        spare_.resize(size_t(nchan_) * size_t(workers + 2));
        for (auto& c : spare_)
            c = std::make_unique<Chunk>();
        // This thread packs the first band itself, into chunks kept for it, then writes what
        // the others pack.
        std::vector<std::unique_ptr<Chunk>> mine(static_cast<size_t>(nchan_));
        for (auto& c : mine)
            c = std::make_unique<Chunk>();
        bool ok = true;
        {
            IMThreadTree readers(workers, [this](int k) { Work(k + 1); });
            if (!readers.Started() && bands_ > 1) {
                Stop();
                ok = false;
            }
            try {
                ok = ok && Pack(first, 0, &mine) && WriteAll();
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            if (!ok) Stop();
            readers.Join();
        }
        for (const auto& r : ranges_)
            platform::noterange(im_, r);
        const bool closed = platform::iclose(im_) == 0;
        im_ = nullptr;
        return ok && !failed_ && closed ? 0 : -1;
    }

private:
    struct Band {
        std::vector<uint8_t> colour, alpha;
        IMImageRecord rec;
        int first = 0;
    };
    struct Chunk {
        std::vector<uint8_t> bytes;
        int channel = 0, first = 0, rows = 0;
    };

    // Reads band b into the band's buffers, made the first time. An alpha buffer where alpha may
    // be read: always for the first band, for the others where the first read alpha.
    bool Read(int b, Band* band, bool maybeAlpha) {
        const size_t rowBytes = size_t(image_->width) * 3 * (format_.frameBits == 8 ? 1 : 2);
        const int first = b * bandRows_, rows = std::min(bandRows_, image_->height - first);
        if (band->colour.empty()) {
            band->colour.resize(rowBytes * size_t(bandRows_));
            if (maybeAlpha) band->alpha.resize(band->colour.size());
        }
        band->rec = format_;
        band->rec.colour = band->colour.data();
        band->rec.alpha = band->alpha.empty() ? nullptr : band->alpha.data();
        band->rec.height = int16_t(rows);
        band->first = first;
        if (read_(first, rows, &band->rec) == 0) return true;
        Stop();
        return false;
    }

    // Converts and packs every channel of a band into chunks handed to the writer; false when
    // the copy stopped.
    bool Pack(const Band& band, int worker, std::vector<std::unique_ptr<Chunk>>* own = nullptr) {
        constexpr int kSub = 8; // rows converted at a time: they stay in the cache
        const int width = image_->width, rows = band.rec.height;
        const size_t rowBytes = size_t(width) * bpc_;
        const IMRect rect{0, 0, width, rows};
        rows_.resize(size_t(width) * kSub);
        for (int c = 0; c < nchan_; ++c) {
            std::unique_ptr<Chunk> chunk;
            if (own) {
                chunk = std::move(own->back());
                own->pop_back();
            } else if (!(chunk = TakeSpare())) {
                return false;
            }
            chunk->bytes.resize(rowBytes * size_t(bandRows_));
            chunk->channel = c;
            chunk->first = band.first;
            chunk->rows = rows;
            const void* buf = c == 3 ? band.rec.alpha : band.rec.colour;
            const int sample = c == 3 ? IM_BufFmtAlphaChan(w_) : c;
            for (int at = 0; at < rows; at += kSub) {
                const int m = std::min(kSub, rows - at);
                for (int j = 0; j < m; ++j)
                    IM_FrameToFile(w_, right_, left_, at + j, buf, width, rect, sample, 3,
                                   rows_.data() + size_t(j) * size_t(width), 0, 1, nullptr);
                platform::packrows(im_, rows_.data(), unsigned(m),
                                   chunk->bytes.data() + size_t(at) * rowBytes,
                                   &ranges_[size_t(worker)]);
            }
            std::lock_guard<std::mutex> hold(lock_);
            ready_.push_back(std::move(chunk));
            readyChanged_.notify_one();
        }
        return true;
    }

    void Work(int worker) {
        try {
            Band band;
            for (int b; !Stopped() && (b = next_.fetch_add(1)) < bands_;)
                if (!Read(b, &band, alphaRead()) || !Pack(band, worker)) return;
        } catch (const std::bad_alloc&) {
            Stop();
        }
    }
    bool alphaRead() const { return image_->channels == IM_CHAN_RGBA; }

    // Writes every band's chunks as they come in; false when a write failed or the copy
    // stopped.
    bool WriteAll() {
        for (int done = 0, total = bands_ * nchan_; done < total; ++done) {
            std::unique_ptr<Chunk> chunk;
            {
                std::unique_lock<std::mutex> hold(lock_);
                readyChanged_.wait(hold, [&] { return stop_ || !ready_.empty(); });
                if (stop_) return false;
                chunk = std::move(ready_.front());
                ready_.pop_front();
            }
            if (platform::writerows(im_, chunk->bytes.data(), unsigned(chunk->first),
                                    unsigned(chunk->rows), unsigned(chunk->channel)) < 0) {
                failed_ = true;
                return false;
            }
            std::lock_guard<std::mutex> hold(lock_);
            spare_.push_back(std::move(chunk));
            spareChanged_.notify_one();
        }
        return true;
    }

    std::unique_ptr<Chunk> TakeSpare() {
        std::unique_lock<std::mutex> hold(lock_);
        spareChanged_.wait(hold, [&] { return stop_ || !spare_.empty(); });
        if (stop_) return nullptr;
        std::unique_ptr<Chunk> c = std::move(spare_.back());
        spare_.pop_back();
        return c;
    }

    void Stop() {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        readyChanged_.notify_all();
        spareChanged_.notify_all();
    }
    bool Stopped() {
        std::lock_guard<std::mutex> hold(lock_);
        return stop_;
    }

    IMImageRecord* image_;
    const IMImageRecord format_; // the record as the caller gave it: each band is read from it
    const int bandRows_, threads_;
    const IMBandRead& read_;
    int bands_ = 0, nchan_ = 0, right_ = 0, left_ = 0;
    unsigned bpc_ = 1;
    uint32_t w_ = 0;
    SgiImage* im_ = nullptr;
    std::vector<platform::SgiRange> ranges_; // per thread: this one's first
    static thread_local std::vector<uint16_t> rows_;
    std::atomic<int> next_{1};
    std::mutex lock_;
    std::condition_variable readyChanged_, spareChanged_;
    std::deque<std::unique_ptr<Chunk>> ready_;
    std::vector<std::unique_ptr<Chunk>> spare_;
    bool stop_ = false;
    std::atomic<bool> failed_{false};
};
thread_local std::vector<uint16_t> BandWriter::rows_;

} // namespace

int IM_SGISave(const char* file, IMImageRecord* image, const IMRect* rect) {
    return Save(file, image, rect, 1);
}

int IM_SGISaveThreads(const char* file, IMImageRecord* image, const IMRect* rect, int threads) {
    return Save(file, image, rect, threads);
}

int IM_SGISaveBands(const char* file, IMImageRecord* image, int bandRows, int threads,
                    const IMBandRead& read, int compress, int fileBits) {
    InstallQuietHandler();
    if (!image || image->width < 1 || image->height < 1 || bandRows < 1 || threads < 1) return -1;
    BandWriter writer(image, bandRows, threads, read);
    return writer.Run(file, compress, fileBits);
}
