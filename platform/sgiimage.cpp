// SGI image files, read and written row by row (see sgiimage.h). The header is 512 bytes,
// big-endian; run-length files follow it with a table of row starts and a table of row lengths,
// one entry per row of every channel.
#include "platform/sgiimage.h"

#include "platform/byteorder.h"
#include "platform/freshfile.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void DefaultHandler(const char* message) {
    std::fprintf(stderr, "%s\n", message);
}
// One handler serves the whole process rather than one per image, and it is read and replaced with
// no lock.
void (*g_handler)(const char*) = DefaultHandler;

// fmt must hold exactly one %s, for the file name. snprintf cuts the message to 511 characters and
// a terminator, so a long path shortens the text and cannot overrun it.
void Report(const char* fmt, const char* file) {
    char text[512];
    std::snprintf(text, sizeof text, fmt, file);
    if (g_handler) g_handler(text);
}

// Reads exactly n bytes at offset at or fails; pread leaves the descriptor's own position alone,
// so no reader depends on where another stopped. A short read is continued from where it ended.
// The end of the file (0) counts as failure, and the bytes read before it stay in the target.
bool ReadAt(int fd, void* to, size_t n, uint64_t at) {
    auto* p = static_cast<uint8_t*>(to);
    while (n) {
        ssize_t got = ::pread(fd, p, n, off_t(at));
        // A signal that arrives before any byte was moved is no error: the same read is tried
        // again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
        at += uint64_t(got);
    }
    return true;
}

// The counterpart of ReadAt: goes on after a short write until all n bytes are handed over. On
// failure part of them may already be in the file.
bool WriteAt(int fd, const void* from, size_t n, uint64_t at) {
    auto* p = static_cast<const uint8_t*>(from);
    while (n) {
        ssize_t put = ::pwrite(fd, p, n, off_t(at));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= size_t(put);
        at += uint64_t(put);
    }
    return true;
}

// The most bytes Put gathers before it writes them out.
constexpr size_t kWriteBuffer = 1 << 20;

// The loops over whole rows of samples are built for AVX2 and for the baseline, the one the
// processor runs chosen when the program loads, and vectorised: the build's -O2 leaves them
// scalar, and they are most of what a verbatim read's or write's threads do. Clang (the fuzzing
// builds) builds the baseline only.
#if defined(__clang__)
#define SGI_ROWS
#else
#define SGI_ROWS __attribute__((target_clones("avx2", "default"), optimize("tree-vectorize")))
#endif

// n samples of a verbatim file (bytes, or big-endian words) as 16-bit samples.
SGI_ROWS void WidenBytes(const uint8_t* __restrict p, size_t n, uint16_t* __restrict v) {
    for (size_t i = 0; i < n; ++i)
        v[i] = p[i];
}
SGI_ROWS void SwapWords(const uint8_t* __restrict p, size_t n, uint16_t* __restrict v) {
    for (size_t i = 0; i < n; ++i)
        v[i] = uint16_t(p[2 * i] << 8 | p[2 * i + 1]);
}
void Unpack(const uint8_t* p, size_t n, unsigned bpc, uint16_t* v) {
    if (bpc == 1)
        WidenBytes(p, n, v);
    else
        SwapWords(p, n, v);
}

// Where the coded row r of a run-length file lies, checked against the file: false for a row
// whose table entries point outside the file or give it more bytes than any row can take.
bool CodedRow(const SgiImage* im, size_t r, uint64_t* start, uint64_t* len) {
    const unsigned bpc = SGI_BPP(im->type), n = im->xsize;
    *start = im->starts[r];
    *len = im->lengths[r];
    // The order matters: start is compared with the file size first, so that the subtraction after
    // it cannot wrap. The last test keeps a wild length from growing the scratch buffer. Its slack
    // admits wasteful but valid coding: 100 two-byte samples, each coded as a run of one, take 402
    // bytes, and the limit is 204 + 200 = 404.
    return *start >= SGI_HEADER_SIZE && *len != 0 && *start <= im->fileSize &&
           *len <= im->fileSize - *start && *len <= SgiRleBound(n, bpc) + 2 * size_t(n);
}

// Empties the buffer and moves outAt on even when the write fails, so the lost bytes are not tried
// again. The caller has to remember the failure, which putrow and writerows do in im->failed.
bool Flush(SgiImage* im) {
    if (im->out.empty()) return true;
    bool ok = WriteAt(im->fd, im->out.data(), im->out.size(), im->outAt);
    im->outAt += im->out.size();
    im->out.clear();
    return ok;
}

// Buffered positioned write: consecutive writes gather in one buffer.
bool Put(SgiImage* im, const void* data, size_t n, uint64_t at) {
    // Bytes join the buffer only when they continue it exactly and fit. With 1000 bytes gathered
    // from offset 512, only a write at 1512 is appended; one at another offset sends the buffer
    // out first and starts a new one there.
    if (at != im->outAt + im->out.size() || im->out.size() + n > kWriteBuffer) {
        if (!Flush(im)) return false;
        im->outAt = at;
    }
    // A piece larger than the whole buffer goes straight to the file. The test above has already
    // flushed in this case, so nothing older is left to be written after it.
    if (n > kWriteBuffer) {
        bool ok = WriteAt(im->fd, data, n, at);
        im->outAt = at + n;
        return ok;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    im->out.insert(im->out.end(), p, p + n);
    return true;
}

} // namespace

// Null is turned into the default here, so g_handler never becomes null through this call.
void i_seterror(void (*handler)(const char*)) {
    g_handler = handler ? handler : DefaultHandler;
}

// Codes the row as counted stretches: a count with bit 0x80 set is followed by that many literal
// samples, a count without it by one sample to repeat. For one-byte samples 5 5 7 7 7 7 the output
// is 82 5 5, 04 7, 00 (counts in hex). There is no check on the space at out, which is why iopen
// sizes io with SgiRleBound.
size_t SgiRleEncode(const uint16_t* row, unsigned n, unsigned bpc, uint8_t* out) {
    uint8_t* o = out;
    auto emit = [&](unsigned v) {
        if (bpc == 1) {
            *o++ = uint8_t(v);
        } else {
            o[0] = uint8_t(v >> 8);
            o[1] = uint8_t(v);
            o += 2;
        }
    };
    // Samples are cut to the file's size before they are compared, so in a one-byte file 0x101 and
    // 0x001 belong to the same run.
    unsigned mask = bpc == 1 ? 0xff : 0xffff;
    auto at = [&](unsigned i) { return row[i] & mask; };
    unsigned i = 0;
    while (i < n) {
        // A literal stretch runs up to the next three equal samples.
        unsigned j = i;
        // A pair of equal samples stays in the literal stretch, since a run takes two units as
        // well and would only split the stretch.
        while (j + 2 < n && !(at(j) == at(j + 1) && at(j + 1) == at(j + 2)))
            ++j;
        // With fewer than three samples left no run can start, so the tail is literal too.
        if (j + 2 >= n) j = n;
        while (i < j) {
            // A count has seven bits, so longer stretches are split: 300 equal samples become runs
            // of 127, 127 and 46.
            unsigned count = std::min(j - i, 127u);
            emit(0x80 | count);
            for (unsigned k = 0; k < count; ++k)
                emit(at(i + k));
            i += count;
        }
        if (j >= n) break;
        unsigned v = at(j), k = j;
        while (k < n && at(k) == v)
            ++k;
        while (i < k) {
            unsigned count = std::min(k - i, 127u);
            emit(count);
            emit(v);
            i += count;
        }
    }
    // A count of zero ends the row. It is written in the file's unit, so it takes two bytes in a
    // two-byte file.
    emit(0);
    return size_t(o - out);
}

// Stops as soon as n samples are filled, so the closing zero count is neither required nor looked
// at. On failure the samples decoded so far remain in row.
bool SgiRleDecode(const uint8_t* in, size_t len, unsigned bpc, uint16_t* row, unsigned n) {
    size_t pos = 0;
    unsigned filled = 0;
    auto take = [&](unsigned& v) {
        // pos never passes len, so this subtraction cannot wrap.
        if (len - pos < bpc) return false;
        v = bpc == 1 ? in[pos] : unsigned(in[pos] << 8 | in[pos + 1]);
        pos += bpc;
        return true;
    };
    while (filled < n) {
        unsigned c;
        if (!take(c)) return false;
        unsigned count = c & 0x7f;
        if (count == 0) return false; // the row ended early
        // Compared with the room left rather than added to filled: with 95 of 100 samples filled,
        // a count of 6 is refused before anything is written.
        if (count > n - filled) return false;
        if (c & 0x80) {
            // All the literals must be in the input before the first is copied, because the loops
            // below do not check.
            if ((len - pos) / bpc < count) return false;
            if (bpc == 1) {
                for (unsigned k = 0; k < count; ++k)
                    row[filled + k] = in[pos + k];
            } else {
                for (unsigned k = 0; k < count; ++k)
                    row[filled + k] = uint16_t(in[pos + 2 * k] << 8 | in[pos + 2 * k + 1]);
            }
            pos += size_t(count) * bpc;
        } else {
            unsigned v;
            if (!take(v)) return false;
            std::fill(row + filled, row + filled + count, uint16_t(v));
        }
        filled += count;
    }
    return true;
}

SgiImage* iopen(const char* file, const char* mode, unsigned type, unsigned dim, unsigned xsize,
                unsigned ysize, unsigned zsize) {
    if (!file || !mode) return nullptr;
    auto* im = new SgiImage;
    // Only the first letter counts: every mode that does not begin with 'w' reads, and then the
    // type and size arguments are ignored.
    if (mode[0] == 'w') {
        unsigned bpc = SGI_BPP(type);
        // The sizes are checked while they are still unsigned int: the header fields and the
        // image's members have 16 bits, and a larger value would be cut without notice.
        if ((bpc != 1 && bpc != 2) || (type & 0xff00) > 0x100 || dim < 1 || dim > 3 || xsize < 1 ||
            xsize > 65535 || ysize < 1 || ysize > 65535 || zsize < 1 || zsize > 65535) {
            Report("iopen: bad image parameters for %s", file);
            delete im;
            return nullptr;
        }
        // Unused dimensions become 1, so that the row count and the row index z * ysize + y hold
        // for every dim.
        if (dim == 1) ysize = 1;
        if (dim < 3) zsize = 1;
        im->fd = OpenFresh(file);
        if (im->fd < 0) {
            Report("iopen: cannot create %s", file);
            delete im;
            return nullptr;
        }
        im->writing = true;
        im->type = uint16_t(type);
        im->dim = uint16_t(dim);
        im->xsize = uint16_t(xsize);
        im->ysize = uint16_t(ysize);
        im->zsize = uint16_t(zsize);
        if (SGI_ISRLE(type)) {
            size_t rows = size_t(ysize) * zsize;
            im->starts.assign(rows, 0);
            im->lengths.assign(rows, 0);
            // Coded rows start after both tables, which take 4 bytes each per row. With 100 rows
            // in 3 channels that is 512 + 300 * 8 = 2912.
            im->appendAt = SGI_HEADER_SIZE + rows * 8;
            // Room for the worst case, so putrow can encode any row without checking.
            im->io.resize(SgiRleBound(xsize, bpc));
        } else {
            im->io.resize(size_t(xsize) * bpc);
        }
        // The full size is reserved once, and clear keeps it, so Put's appends do not reallocate.
        im->out.reserve(kWriteBuffer);
        return im;
    }

    im->fd = OpenRegularFile(file); // a FIFO or device in the file's place is never waited on
    if (im->fd < 0) {
        Report("iopen: cannot open %s", file);
        delete im;
        return nullptr;
    }
    struct stat st;
    uint8_t h[SGI_HEADER_SIZE];
    if (::fstat(im->fd, &st) != 0 || !ReadAt(im->fd, h, sizeof h, 0)) {
        Report("iopen: cannot read the header of %s", file);
        ::close(im->fd);
        delete im;
        return nullptr;
    }
    im->fileSize = uint64_t(st.st_size);
    unsigned storage = h[2], bpc = h[3];
    im->dim = GetBE16(h + 4);
    im->xsize = GetBE16(h + 6);
    im->ysize = GetBE16(h + 8);
    im->zsize = GetBE16(h + 10);
    im->min = int32_t(GetBE32(h + 12));
    im->max = int32_t(GetBE32(h + 16));
    im->dummy = GetBE32(h + 20);
    // 79 bytes only: the last byte of name keeps its zero, so the name is terminated whatever the
    // file holds.
    std::memcpy(im->name, h + 24, 79);
    im->type = uint16_t(storage << 8 | bpc);
    if (im->dim == 1) im->ysize = 1;
    if (im->dim < 3) im->zsize = 1;
    bool bad = GetBE16(h) != SGI_MAGIC || storage > 1 || (bpc != 1 && bpc != 2) || im->dim < 1 ||
               im->dim > 3 || im->xsize == 0 || im->ysize == 0 || im->zsize == 0;
    if (!bad && storage == 1) {
        size_t rows = size_t(im->ysize) * im->zsize;
        // The min makes a file size below 512 count as no room at all instead of wrapping to a
        // huge number.
        std::vector<uint8_t> tabs;
        // The tables must fit in the file before anything is allocated for them.
        if (rows * 8 > im->fileSize - std::min<uint64_t>(im->fileSize, SGI_HEADER_SIZE)) {
            bad = true;
        } else if (tabs.resize(rows * 8),
                   !ReadAt(im->fd, tabs.data(), tabs.size(), SGI_HEADER_SIZE)) {
            bad = true;
        } else {
            im->starts.resize(rows);
            im->lengths.resize(rows);
            for (size_t r = 0; r < rows; ++r) {
                // All the starts come first, then all the lengths. With 300 rows, row 2 has its
                // start at byte 8 of the tables and its length at byte 4 * 302 = 1208.
                im->starts[r] = GetBE32(tabs.data() + 4 * r);
                im->lengths[r] = GetBE32(tabs.data() + 4 * (rows + r));
            }
        }
    }
    if (bad) {
        Report("iopen: %s is not a readable SGI image file", file);
        ::close(im->fd);
        delete im;
        return nullptr;
    }
    im->io.resize(size_t(im->xsize) * bpc);
    return im;
}

// The buffer must hold xsize samples. The row goes through im->io, so two threads must not call
// this on the same image at once.
int getrow(SgiImage* im, uint16_t* buffer, unsigned y, unsigned z) {
    if (!im || im->writing || y >= im->ysize || z >= im->zsize) return -1;
    unsigned bpc = SGI_BPP(im->type), n = im->xsize;
    // Rows are numbered channel after channel: with 100 rows per channel, row 5 of channel 2 is
    // row 205.
    size_t r = size_t(z) * im->ysize + y;
    if (SGI_ISRLE(im->type)) {
        uint64_t start, len;
        if (!CodedRow(im, r, &start, &len)) return -1;
        // The scratch only grows, since a coded row can be longer than the packed row iopen sized
        // it for.
        if (im->io.size() < len) im->io.resize(len);
        if (!ReadAt(im->fd, im->io.data(), len, start)) return -1;
        return SgiRleDecode(im->io.data(), len, bpc, buffer, n) ? int(n) : -1;
    }
    uint64_t at = SGI_HEADER_SIZE + uint64_t(r) * n * bpc;
    if (!ReadAt(im->fd, im->io.data(), size_t(n) * bpc, at)) return -1;
    Unpack(im->io.data(), n, bpc, buffer);
    return int(n);
}

// Reads straight into the caller's bytes and changes nothing in the image, neither the scratch nor
// a file position.
int readrows(SgiImage* im, uint8_t* bytes, unsigned y, unsigned count, unsigned z) {
    // y is checked before count, so that ysize - y cannot wrap.
    if (!im || im->writing || SGI_ISRLE(im->type) || y >= im->ysize || count > im->ysize - y ||
        z >= im->zsize)
        return -1;
    const unsigned bpc = SGI_BPP(im->type), n = im->xsize;
    const uint64_t at = SGI_HEADER_SIZE + (uint64_t(z) * im->ysize + y) * n * bpc;
    return ReadAt(im->fd, bytes, size_t(count) * n * bpc, at) ? int(n) : -1;
}

int getrows(SgiImage* im, uint16_t* buffer, unsigned y, unsigned count, unsigned z) {
    if (!im || im->writing || y >= im->ysize || count > im->ysize - y || z >= im->zsize) return -1;
    const unsigned bpc = SGI_BPP(im->type), n = im->xsize;
    const size_t first = size_t(z) * im->ysize + y;
    if (!SGI_ISRLE(im->type)) {
        const size_t bytes = size_t(count) * n * bpc;
        if (im->io.size() < bytes) im->io.resize(bytes);
        if (!ReadAt(im->fd, im->io.data(), bytes, SGI_HEADER_SIZE + uint64_t(first) * n * bpc))
            return -1;
        Unpack(im->io.data(), size_t(count) * n, bpc, buffer);
        return int(n);
    }
    // The span of the file that holds every coded row asked for: read at once when it holds
    // little else (as a file written row after row has it), else row by row.
    uint64_t lo = UINT64_MAX, hi = 0, coded = 0;
    // Checks every row's table entry before reading any coded data, and finds the lowest start and
    // the highest end. Rows may lie in any order in the file.
    for (size_t r = first; r < first + count; ++r) {
        uint64_t start, len;
        if (!CodedRow(im, r, &start, &len)) return -1;
        lo = std::min(lo, start);
        hi = std::max(hi, start + len);
        coded += len;
    }
    const uint64_t span = count ? hi - lo : 0;
    // Ten rows of 200 coded bytes allow a span of 2 * 2000 + 65536 = 69536 bytes. Rows scattered
    // further apart, or over more than 64 MiB, are fetched one by one, which keeps the scratch
    // from growing with the gaps between them.
    if (span > 2 * coded + (64 << 10) || span > (uint64_t(64) << 20)) {
        for (unsigned k = 0; k < count; ++k)
            if (getrow(im, buffer + size_t(k) * n, y + k, z) < 0) return -1;
        return int(n);
    }
    if (im->io.size() < span) im->io.resize(size_t(span));
    if (count && !ReadAt(im->fd, im->io.data(), size_t(span), lo)) return -1;
    for (unsigned k = 0; k < count; ++k) {
        const uint64_t start = im->starts[first + k], len = im->lengths[first + k];
        // The tables hold file offsets, while io begins at lo, hence the subtraction.
        if (!SgiRleDecode(im->io.data() + (start - lo), size_t(len), bpc, buffer + size_t(k) * n,
                          n))
            return -1;
    }
    return int(n);
}

namespace {
// Widens a sample range by the range of more rows.
void AddRange(int32_t lo, int32_t hi, int32_t* min, int32_t* max, bool* have) {
    // The first range is taken as it is. Merged with the initial zeros, samples from 10 to 20
    // would give a minimum of 0.
    if (!*have) {
        *min = lo;
        *max = hi;
        *have = true;
    } else {
        *min = std::min(*min, lo);
        *max = std::max(*max, hi);
    }
}

// The range of n samples as the file keeps them (cut to the sample size), widening a range.
void RangeOf(const uint16_t* v, size_t n, unsigned bpc, int32_t* min, int32_t* max, bool* have) {
    const unsigned mask = bpc == 1 ? 0xff : 0xffff;
    // Starts with the limits reversed, so the first sample sets both.
    unsigned lo = mask, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned s = v[i] & mask;
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    if (n) AddRange(int32_t(lo), int32_t(hi), min, max, have);
}

// n samples packed as a verbatim file holds them (bytes, or big-endian words) and their range
// taken in the same pass, each sample read once.
SGI_ROWS void PackBytes(const uint16_t* __restrict v, size_t n, uint8_t* __restrict p, unsigned* lo,
                        unsigned* hi) {
    uint8_t l = 0xff, h = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t s = uint8_t(v[i]);
        p[i] = s;
        l = s < l ? s : l;
        h = s > h ? s : h;
    }
    *lo = l;
    *hi = h;
}
SGI_ROWS void PackWords(const uint16_t* __restrict v, size_t n, uint8_t* __restrict p, unsigned* lo,
                        unsigned* hi) {
    uint16_t l = 0xffff, h = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t s = v[i];
        p[2 * i] = uint8_t(s >> 8);
        p[2 * i + 1] = uint8_t(s);
        l = s < l ? s : l;
        h = s > h ? s : h;
    }
    *lo = l;
    *hi = h;
}

void PackRange(const uint16_t* v, size_t n, unsigned bpc, uint8_t* p, int32_t* min, int32_t* max,
               bool* have) {
    // With no samples the packers would hand back their starting values, a low of 255 above a high
    // of 0, and spoil the range.
    if (!n) return;
    unsigned lo = 0, hi = 0;
    if (bpc == 1)
        PackBytes(v, n, p, &lo, &hi);
    else
        PackWords(v, n, p, &lo, &hi);
    AddRange(int32_t(lo), int32_t(hi), min, max, have);
}
} // namespace

// Rows may come in any order. A run-length row written twice is appended again and the tables then
// point to the later copy; a verbatim row is overwritten in its place. The range only widens, so
// it still covers the samples of the first copy.
int putrow(SgiImage* im, const uint16_t* buffer, unsigned y, unsigned z) {
    if (!im || !im->writing || y >= im->ysize || z >= im->zsize) return -1;
    unsigned bpc = SGI_BPP(im->type), n = im->xsize;
    size_t r = size_t(z) * im->ysize + y;
    bool ok;
    if (SGI_ISRLE(im->type)) {
        RangeOf(buffer, n, bpc, &im->min, &im->max, &im->haveMinMax);
        size_t len = SgiRleEncode(buffer, n, bpc, im->io.data());
        if (im->appendAt + len > 0xffffffffull) return -1; // offsets are 32-bit in the file
        im->starts[r] = uint32_t(im->appendAt);
        im->lengths[r] = uint32_t(len);
        ok = Put(im, im->io.data(), len, im->appendAt);
        im->appendAt += len;
    } else {
        PackRange(buffer, n, bpc, im->io.data(), &im->min, &im->max, &im->haveMinMax);
        ok = Put(im, im->io.data(), size_t(n) * bpc, SGI_HEADER_SIZE + uint64_t(r) * n * bpc);
    }
    // Remembered because writes are buffered: the failure may concern an earlier row whose putrow
    // already returned success, and iclose must still report it.
    if (!ok) im->failed = true;
    return ok ? int(n) : -1;
}

void packrows(const SgiImage* im, const uint16_t* rows, unsigned count, uint8_t* p,
              SgiRange* range) {
    // Reads only the type and xsize of the image. Threads that share it need a p and a range of
    // their own.
    const unsigned bpc = SGI_BPP(im->type);
    const size_t n = size_t(im->xsize) * count;
    PackRange(rows, n, bpc, p, &range->min, &range->max, &range->any);
}

int writerows(SgiImage* im, const uint8_t* bytes, unsigned y, unsigned count, unsigned z) {
    if (!im || !im->writing || SGI_ISRLE(im->type) || y >= im->ysize || count > im->ysize - y ||
        z >= im->zsize)
        return -1;
    const unsigned bpc = SGI_BPP(im->type);
    const uint64_t at = SGI_HEADER_SIZE + (uint64_t(z) * im->ysize + y) * im->xsize * bpc;
    // Rows still in putrow's buffer go out first; flushed later, they could overwrite the newer
    // bytes written here. The sample range is not touched: the caller passes it to noterange
    // before iclose.
    if (!Flush(im) || !WriteAt(im->fd, bytes, size_t(count) * im->xsize * bpc, at)) {
        im->failed = true;
        return -1;
    }
    return im->xsize;
}

// An empty range is ignored, so a thread that packed nothing can hand over its result too.
void noterange(SgiImage* im, const SgiRange& range) {
    if (im && range.any) AddRange(range.min, range.max, &im->min, &im->max, &im->haveMinMax);
}

int iclose(SgiImage* im) {
    if (!im) return -1;
    bool ok = true;
    if (im->writing) {
        // The header is written last, because the range and the row tables are complete only now.
        // After a failed write the header, tables and final size are all skipped.
        ok = Flush(im) && !im->failed;
        uint8_t h[SGI_HEADER_SIZE] = {};
        PutBE16(h, SGI_MAGIC);
        h[2] = uint8_t(im->type >> 8);
        h[3] = uint8_t(im->type);
        PutBE16(h + 4, im->dim);
        PutBE16(h + 6, im->xsize);
        PutBE16(h + 8, im->ysize);
        PutBE16(h + 10, im->zsize);
        PutBE32(h + 12, uint32_t(im->min));
        // When no samples were noted, the header gets the full range of the sample size, 0 to 255
        // or 0 to 65535.
        PutBE32(h + 16,
                uint32_t(im->haveMinMax ? im->max : (SGI_BPP(im->type) == 1 ? 255 : 65535)));
        PutBE32(h + 20, im->dummy);
        std::memcpy(h + 24, im->name, 79);
        ok = ok && WriteAt(im->fd, h, sizeof h, 0);
        if (SGI_ISRLE(im->type)) {
            size_t rows = im->starts.size();
            // The same layout that iopen reads. A row that was never put keeps start 0 and length
            // 0, which CodedRow refuses, so getrow fails for that row alone.
            std::vector<uint8_t> tabs(rows * 8);
            for (size_t r = 0; r < rows; ++r) {
                PutBE32(tabs.data() + 4 * r, im->starts[r]);
                PutBE32(tabs.data() + 4 * (rows + r), im->lengths[r]);
            }
            ok = ok && WriteAt(im->fd, tabs.data(), tabs.size(), SGI_HEADER_SIZE);
        } else {
            // A verbatim file is as long as all its rows, even when some were never written.
            uint64_t size =
                SGI_HEADER_SIZE + uint64_t(im->xsize) * im->ysize * im->zsize * SGI_BPP(im->type);
            // Rows past the last one written then read as zeros instead of failing as a short
            // file. An image of 100 x 50 in 3 channels of one byte is 512 + 15000 = 15512 bytes
            // long.
            ok = ok && ::ftruncate(im->fd, off_t(size)) == 0;
        }
        if (!ok) Report("iclose: cannot finish %s", im->name[0] ? im->name : "image file");
    }
    // Closed and freed on every path, so the pointer must not be used again even after −1.
    if (::close(im->fd) != 0) ok = false;
    delete im;
    return ok ? 0 : -1;
}

} // namespace platform
