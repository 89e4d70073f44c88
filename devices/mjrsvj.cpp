// Motion-JPEG field files: created for a recording, which arrives in chunks and is cut after
// its trailer (the chunk whose last four bytes are FF is the last; the trailer is the 64 bytes
// that end at the last byte that is not FF), opened for display, which goes from the file
// straight into a two-chunk buffer and out in whole chunks with the 260-byte terminator behind
// it; the field lister for raw stream files and the dump of each field's compression ratio.
#include "devices/mjratoms.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace mjr {

namespace {

// Bit 0x10 of sv_debug turns on the trace lines of the functions below; error messages are printed
// whatever its state.
bool SvjTrace() {
    return sv_debug & 0x10;
}

// Words in these files are big-endian, whatever the host's order: 00 00 01 04 gives 260. Each of
// the upper bytes is widened to uint32_t first, because a byte promotes to int and 0x80 or more
// shifted by 24 would not fit a signed int.
uint32_t SvjWord(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Keeps the 64 bytes as they came and decodes the six words at offsets 16 to 39. It checks
// nothing: both callers compare the identifier at the front before they call it.
void SvjTakeTrailer(SvjTrailer* t, const uint8_t* raw) {
    std::memcpy(t->raw, raw, 64);
    t->width = SvjWord(raw + 16);
    t->height = SvjWord(raw + 20);
    t->frames = SvjWord(raw + 24);
    t->tableOffset = SvjWord(raw + 28);
    t->headerSize = SvjWord(raw + 32);
    t->lostAc = SvjWord(raw + 36);
}

// Also takes a half-built handle from a failed create or open, so it relies on fd being negative
// and the pointers null until they are set. The buffer comes from malloc and the table from new[],
// hence the two ways of freeing.
void SvjRelease(SvjHandle* f) {
    if (!f) return;
    if (f->fd >= 0) close(f->fd);
    std::free(f->buffer);
    delete[] f->table;
    delete f;
}

// Reads exactly n bytes or says why not.
bool SvjRead(int fd, void* to, size_t n) {
    // A request for 0 bytes succeeds without a read, which an empty frame table or an empty first
    // piece relies on.
    uint8_t* p = static_cast<uint8_t*>(to);
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // End of file sets no errno, so EIO is put there for the callers, which print
            // strerror(errno) after a failure.
            if (r == 0) errno = EIO;
            return false;
        }
        p += r, n -= size_t(r);
    }
    return true;
}

// Continues after short writes and interrupted calls, so true means that all n bytes were
// accepted.
bool SvjWrite(int fd, const void* from, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(from);
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w, n -= size_t(w);
    }
    return true;
}

// The display terminator: a comment of 252 zeros, then FF FF FF E2.
void PutTerminator(uint8_t* p) {
    // FF FE opens a JPEG comment, and its length 00 FE is 254 because it counts its own two bytes
    // as well as the 252 zeros.
    p[0] = 0xFF, p[1] = 0xFE, p[2] = 0x00, p[3] = 0xFE;
    std::memset(p + 4, 0, kEndMarkZeros);
    std::memset(p + 4 + kEndMarkZeros, 0xFF, 3);
    // The closing four bytes are the pattern at which svj_indexate stops its scan.
    p[kTerminator - 1] = 0xE2;
}

} // namespace

// The handle starts without a frame table, and svj_isp2host fills in its trailer once a recording
// has arrived. Null means failure with everything already released; otherwise the caller ends the
// handle with svj_close.
SvjHandle* svj_create(const char* path) {
    if (SvjTrace()) std::fprintf(stderr, "svj_create: %s\n", path);
    SvjHandle* f = new (std::nothrow) SvjHandle;
    if (!f) {
        std::fprintf(stderr, "svj_create(): Malloc of svj_handle failed\n");
        return nullptr;
    }
    // Truncated: an older, longer file must leave no tail behind the new recording.
    f->fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f->fd < 0) {
        std::fprintf(stderr, "svj_create(): Error creating svj file %s : %s\n", path,
                     std::strerror(errno));
        SvjRelease(f);
        return nullptr;
    }
    std::snprintf(f->path, sizeof f->path, "%s", path);
    // The buffer must hold two whole chunks, since svj_isp2host keeps the previous chunk beside
    // the newest.
    f->buffer = static_cast<uint8_t*>(std::malloc(kSvjBuffer));
    if (!f->buffer) {
        std::fprintf(stderr, "svj_create(): Malloc of buffer failed (%d)\n", int(kSvjBuffer));
        SvjRelease(f);
        return nullptr;
    }
    f->bufferSize = kSvjBuffer;
    return f;
}

// Works from the end of the file: the trailer gives the place of the frame table, and the table
// gives the place of each field. All of it is checked here, so that svj_host2isp can use header
// size and offsets without checking them against the file again.
SvjHandle* svj_open(const char* path) {
    if (SvjTrace()) std::fprintf(stderr, "svj_open: %s\n", path);
    SvjHandle* f = new (std::nothrow) SvjHandle;
    if (!f) {
        std::fprintf(stderr, "svj_open: Malloc of svj_handle failed\n");
        return nullptr;
    }
    f->fd = open(path, O_RDONLY | O_CLOEXEC);
    if (f->fd < 0) {
        std::fprintf(stderr, "svj_open: Error opening svj file %s : %s", path,
                     std::strerror(errno));
        SvjRelease(f);
        return nullptr;
    }
    std::snprintf(f->path, sizeof f->path, "%s", path);
    uint8_t raw[64];
    // A file shorter than 64 bytes fails at this seek, as the position would be negative.
    const off_t at = lseek(f->fd, -64, SEEK_END);
    if (at < 0 || !SvjRead(f->fd, raw, 64)) {
        std::fprintf(stderr, "svj_open: Error reading header in %s : %s\n", path,
                     std::strerror(errno));
        SvjRelease(f);
        return nullptr;
    }
    f->fileSize = uint64_t(at) + 64;
    if (std::memcmp(raw, "DVS1", 4) != 0) {
        std::fprintf(stderr, "svj_open: Not svj file %s\n", path);
        SvjRelease(f);
        return nullptr;
    }
    SvjTakeTrailer(&f->trailer, raw);
    f->hasTrailer = true;
    // The header, the table and the fields must lie inside the file: a damaged trailer is
    // refused before its sizes are allocated.
    const SvjTrailer& t = f->trailer;
    // In 64 bits, because 0x10000000 frames times 16 would wrap to 0 in 32 bits and pass the check
    // below.
    const uint64_t tableBytes = uint64_t(t.frames) * 16;
    // The header may not exceed one chunk because svj_host2isp reads it whole into the first one
    // and subtracts its size from kChunk. The table must end before the trailer; fileSize is at
    // least 64 here, so the subtraction cannot wrap.
    if (t.headerSize > f->fileSize || t.headerSize > kChunk || t.tableOffset > f->fileSize ||
        t.tableOffset + tableBytes > f->fileSize - 64) {
        std::fprintf(stderr, "svj_open: Header or frame table beyond the end of %s\n", path);
        SvjRelease(f);
        return nullptr;
    }
    f->tableSize = uint32_t(tableBytes);
    // Four words a frame: offset and size of the first field, then offset and size of the second.
    // The extra word keeps the allocation from being empty when there are no frames.
    f->table = new (std::nothrow) uint32_t[size_t(t.frames) * 4 + 1];
    if (!f->table) {
        std::fprintf(stderr, "svj_open: Malloc for table failed\n");
        SvjRelease(f);
        return nullptr;
    }
    if (lseek(f->fd, off_t(t.tableOffset), SEEK_SET) != off_t(t.tableOffset)) {
        std::fprintf(stderr, "svj_open: Seek for header information failed: %s\n",
                     std::strerror(errno));
        SvjRelease(f);
        return nullptr;
    }
    std::vector<uint8_t> table(f->tableSize);
    if (!SvjRead(f->fd, table.data(), table.size())) {
        std::fprintf(stderr, "svj_open(): Error reading table information: %s\n",
                     std::strerror(errno));
        SvjRelease(f);
        return nullptr;
    }
    for (uint32_t i = 0; i < t.frames * 4; ++i) {
        // Odd words are sizes, each checked with the offset before it: offset 1000 and size 500 in
        // a file of 1400 bytes end at 1500 and are refused. The sum is taken in 64 bits so that it
        // cannot wrap.
        f->table[i] = SvjWord(table.data() + 4 * i);
        // A field outside the file would send what lies behind it.
        if (i % 2 == 1 && uint64_t(f->table[i - 1]) + f->table[i] > f->fileSize) {
            std::fprintf(stderr, "svj_open: Field %u beyond the end of %s\n", i / 2, path);
            SvjRelease(f);
            return nullptr;
        }
    }
    f->buffer = static_cast<uint8_t*>(std::malloc(kSvjBuffer));
    if (!f->buffer) {
        std::fprintf(stderr, "svj_open: Malloc buffer failed (%d)\n", int(kSvjBuffer));
        SvjRelease(f);
        return nullptr;
    }
    f->bufferSize = kSvjBuffer;
    return f;
}

uint32_t svj_info(const SvjHandle* f, int code) {
    if (!f) return 0;
    const SvjTrailer& t = f->trailer;
    switch (code) {
    case 0:
        return 0;
    case 1:
    case 8:
        return t.frames;
    // The whole-number compression ratio, at two bytes a pixel: 100 frames of 720 by 576 are
    // 82944000 bytes, and a file of 8294400 bytes gives 10. At that picture size 32 bits would
    // overflow from 5179 frames on. A file size of 0 gives 0 instead of a division by zero.
    case 2: // in 64 bits: a long recording's picture bytes do not fit in 32
        return f->fileSize ? uint32_t(uint64_t(t.width) * 2 * t.height * t.frames / f->fileSize)
                           : 0;
    case 6:
        return t.width;
    case 7:
        return t.height;
    case 9:
        return t.lostAc;
    default:
        std::fprintf(stderr, "svj_info(): Illegal code %d\n", code);
        return 0;
    }
}

int svj_close(SvjHandle* f, int) {
    if (SvjTrace()) std::fprintf(stderr, "svj_close: %lx\n", long(reinterpret_cast<intptr_t>(f)));
    if (!f) {
        std::fprintf(stderr, "ERROR: svj_close() called with NULL\n");
        return kNullSvj;
    }
    SvjRelease(f);
    return 0;
}

// Counts the bytes svj_host2isp sends for the same range: header, everything from the first
// frame's first field to the end of the last frame's second, and the terminator. A count of -1
// means up to the last frame; errors give -1.
int64_t svj_size(const SvjHandle* f, int first, int count) {
    if (!f) {
        std::fprintf(stderr, "svj_size(): Called with NULL\n");
        return -1;
    }
    if (SvjTrace()) std::fprintf(stderr, "svj_size: %lx %d %d\n", long(intptr_t(f)), first, count);
    const int frames = int(f->trailer.frames);
    if (first < 0 || first >= frames) {
        std::fprintf(stderr, "svj_size(): To large start frame\n");
        return -1;
    }
    if (count == -1) count = frames - first;
    // The sum is widened first, so a huge count is refused and does not overflow int.
    if (count <= 0 || int64_t(first) + count > frames) {
        std::fprintf(stderr, "svj_size(): To large endframe\n");
        return -1;
    }
    // With a header of 600, a first field at 1000 and a last field at 9000 of 500 bytes, the
    // result is 600 + 9000 + 500 - 1000 + 260 = 9360.
    const uint32_t* last = f->table + 4 * (first + count - 1);
    const int64_t result = int64_t(f->trailer.headerSize) + int64_t(last[2]) + last[3] -
                           int64_t(f->table[4 * first]) + kTerminator;
    if (SvjTrace()) std::fprintf(stderr, "svj_size: res = %lld\n", static_cast<long long>(result));
    return result;
}

// Sends the file's header, then the fields of the range as one contiguous stretch of the file,
// then the terminator. After the seek to the first field the reads simply follow one another, so
// nothing may move the file position in between.
int svj_host2isp(Handle* h, SvjHandle* f, int first, int count) {
    if (!f) return kNullSvj;
    if (SvjTrace())
        std::fprintf(stderr, "svj_host2isp: %lx %lx %d %d\n", long(intptr_t(h)), long(intptr_t(f)),
                     first, count);
    const int frames = int(f->trailer.frames);
    if (first < 0 || first >= frames) {
        std::fprintf(stderr, "svj_host2isp(): First frame %d, max %d\n", first, frames);
        return kFrameRange;
    }
    // A count of 0 puts the last frame before the first, and the next test refuses it along with
    // other negative counts.
    const int64_t lastFrame = count == -1 ? frames - 1 : int64_t(first) + count - 1;
    if (lastFrame < first || lastFrame > frames - 1) {
        std::fprintf(stderr, "svj_host2isp(): End frame %lld, max %d\n",
                     static_cast<long long>(lastFrame), frames);
        return kFrameRange;
    }
    const uint64_t start = f->table[4 * first];
    const uint64_t end = uint64_t(f->table[4 * lastFrame + 2]) + f->table[4 * lastFrame + 3];
    const uint32_t header = f->trailer.headerSize;
    // svj_open checks each field against the file size but not the order of the fields; an end
    // before the start would make the unsigned length below wrap.
    if (end < start) return kFrameRange;
    uint8_t* buf = f->buffer;
    if (lseek(f->fd, 0, SEEK_SET) != 0) {
        std::fprintf(stderr, "svj_host2isp(): Seek to 0 failed: %s\n", std::strerror(errno));
        return kSeek;
    }
    if (!SvjRead(f->fd, buf, header)) {
        std::fprintf(stderr, "svj_host2isp(): Read JFIF header failed: %s\n", std::strerror(errno));
        return kRead;
    }
    if (lseek(f->fd, off_t(start), SEEK_SET) != off_t(start)) {
        std::fprintf(stderr, "svj_host2isp(): Seek to datastart failed: %s\n",
                     std::strerror(errno));
        return kSeek;
    }
    uint64_t left = end - start;
    // The first chunk shares its space with the header, so it takes at most kChunk - header bytes
    // of fields. That cannot wrap, thanks to the limit in svj_open.
    const uint32_t firstRead = header + left > kChunk ? kChunk - header : uint32_t(left);
    if (!SvjRead(f->fd, buf + header, firstRead)) {
        std::fprintf(stderr, "svj_host2isp(): Read 1 failed @ 0: %s\n", std::strerror(errno));
        return kRead;
    }
    if (SvjTrace()) {
        std::fprintf(stderr, "read(%x, %lx, %x)\n", f->fd, long(intptr_t(buf + header)), firstRead);
        std::fprintf(stderr, "lseek(%x, 0, SEEK_CUR) = %lx\n", f->fd,
                     long(lseek(f->fd, 0, SEEK_CUR)));
    }
    left -= firstRead;
    uint32_t have = header + firstRead;
    // Whole chunks go as they fill; what is left goes with the terminator behind it, so a
    // stream that ends at a chunk boundary sends one more chunk holding only the terminator.
    while (have == kChunk) {
        MJR_TRY(isp_host2isp(h, buf, kChunk));
        // Later chunks start at the front of the buffer, without a header. When nothing is left n
        // is 0, the read is skipped and the loop ends with an empty buffer.
        const uint32_t n = left < kChunk ? uint32_t(left) : kChunk;
        const off_t at = lseek(f->fd, 0, SEEK_CUR);
        if (n && !SvjRead(f->fd, buf, n)) {
            std::fprintf(stderr,
                         n == kChunk ? "svj_host2isp(): Read 2 failed @ %lx :%s\n"
                                     : "svj_host2isp(): Read 3 failed @ %lx : %s\n",
                         long(at), std::strerror(errno));
            return kRead;
        }
        left -= n;
        have = n;
    }
    // Here have is below kChunk, but the terminator may run past the chunk's end, so the last
    // transfer can be longer than kChunk and the buffer needs that room.
    PutTerminator(buf + have);
    return isp_host2isp(h, buf, have + kTerminator);
}

// Writes each chunk to the file as it arrives and only afterwards finds the trailer and cuts the
// padding off. The frames argument is only traced; the length of the recording is decided by the
// stream itself.
int svj_isp2host(Handle* h, SvjHandle* f, int frames) {
    if (!f) {
        std::fprintf(stderr, "svj_isp2host: Called with NULL svj handle\n");
        return kNullSvj;
    }
    if (SvjTrace())
        std::fprintf(stderr, "svj_isp2host: %lx %lx %d\n", long(intptr_t(h)), long(intptr_t(f)),
                     frames);
    // The chunk before the last stays in the buffer's first half, the newest in its second, so
    // that a trailer that begins in the one before the last is found too.
    uint8_t* prev = f->buffer;
    uint8_t* last = f->buffer + kChunk;
    if (isp_isp2host(h, last, kChunk)) {
        std::fprintf(stderr, "svj_isp2host: Error during SCSI transport 1\n");
        return kTransfer;
    }
    if (!SvjWrite(f->fd, last, kChunk)) {
        std::fprintf(stderr, "svj_isp2host: write 1: %s\n", std::strerror(errno));
        return kWrite;
    }
    // FF D8 is the JPEG start-of-image marker, expected at the very front of the stream.
    if (last[0] != 0xFF || last[1] != 0xD8) {
        std::fprintf(stderr, "svj_isp2host: Not SCSIVideo JPEG file\n");
        return kNotStream;
    }
    uint64_t chunks = 1;
    // Looks at the buffer anew on each call, so it judges the chunk received last. Fewer than four
    // FF bytes at the end do not stop the loop.
    auto filled = [&] {
        return last[kChunk - 4] == 0xFF && last[kChunk - 3] == 0xFF && last[kChunk - 2] == 0xFF &&
               last[kChunk - 1] == 0xFF;
    };
    while (!filled()) {
        // Must come before the next transfer, which overwrites the second half.
        std::memcpy(prev, last, kChunk);
        if (isp_isp2host(h, last, kChunk)) {
            std::fprintf(stderr, "svj_isp2host: Error during SCSI transport 2\n");
            return kTransfer;
        }
        if (!SvjWrite(f->fd, last, kChunk)) {
            std::fprintf(stderr, "svj_isp2host: Error write 2: %s\n", std::strerror(errno));
            return kWrite;
        }
        ++chunks;
    }
    // The last byte that is not FF, in the last chunk or the one before it.
    const int64_t low = chunks > 1 ? 0 : int64_t(kChunk);
    // c indexes the two-chunk buffer, from its last byte downwards. After a single chunk the first
    // half holds nothing from this recording, so the search stops at the second.
    int64_t c = 2 * int64_t(kChunk) - 1;
    while (c >= low && f->buffer[c] == 0xFF)
        --c;
    // c is the trailer's last byte, so its first lies 63 before. If everything searched was FF, c
    // has run below low and begin with it; testing that first keeps memcmp from reading outside
    // the received data.
    const int64_t begin = c - 63;
    if (begin < low || std::memcmp(f->buffer + begin, "DVS", 3) != 0) {
        std::fprintf(stderr, "svj_isp2host: Couldn't find DVS id\n");
        return kNotStream;
    }
    // The bracket is the number of FF bytes behind c. With chunks of 100 bytes, three received and
    // c at 149, it is 200 - 149 - 1 = 50, and the file is cut to 250.
    const uint64_t cut = chunks * kChunk - (2 * uint64_t(kChunk) - uint64_t(c) - 1);
    if (ftruncate(f->fd, off_t(cut)) != 0) {
        std::fprintf(stderr, "svj_isp2host: truncate : %s\n", std::strerror(errno));
        return kTruncate;
    }
    f->fileSize = cut;
    SvjTakeTrailer(&f->trailer, f->buffer + begin);
    f->hasTrailer = true;
    const uint64_t received = chunks * kChunk;
    // A table said to start beyond all the bytes received shows that part of the stream never
    // arrived.
    if (received < f->trailer.tableOffset) {
        std::fprintf(stderr, "svj_isp2host: Data lost during compression %u %llu\n",
                     f->trailer.tableOffset, static_cast<unsigned long long>(received));
        return kNotStream;
    }
    // The file is already cut and the trailer taken by now, so this code reports a loss of quality
    // in a recording that is otherwise stored.
    if (f->trailer.lostAc) {
        std::fprintf(stderr, "svj_isp2host: AC components lost during compression %u\n",
                     f->trailer.lostAc);
        return kAcLost;
    }
    return 0;
}

// Finds the fields of a stream by its markers alone, with no need of a trailer. With list set, the
// findings go to stdout; the return value is 0 even if the file cannot be opened.
int svj_indexate(const char* path, int list) {
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (list) std::printf("End of file reached: read\n");
        return 0;
    }
    std::vector<uint32_t> index(1000 * 4);
    std::vector<uint8_t> piece(0x8000);
    // reg holds the last four bytes and is kept from one read to the next, so a marker split
    // between two pieces is still found. position counts the bytes taken, so at a match it is the
    // offset just behind the marker.
    uint32_t reg = 0, position = 0;
    int fields = 0;
    bool marker = false;
    while (!marker) {
        const ssize_t n = read(fd, piece.data(), piece.size());
        if (n <= 0) break;
        for (ssize_t i = 0; i < n && !marker; ++i) {
            reg = reg << 8 | piece[size_t(i)];
            ++position;
            if (reg == 0xFFFFFFDAu) {
                // Two fields make a frame: with 5 fields already found, the next is field 1 of
                // frame 2 and its offset goes to word 4 * 2 + 2 = 10.
                const size_t frame = size_t(fields) / 2;
                // One doubling is enough, as the frame number grows by at most one between checks.
                if (4 * (frame + 1) > index.size()) index.resize(index.size() * 2);
                if (list)
                    std::printf("Found field start %5d:%d @ %08x\n", fields / 2, fields % 2,
                                position);
                index[4 * frame + 2 * size_t(fields % 2)] = position;
                ++fields;
            } else if (reg == 0xFFFFFFE2u) {
                marker = true;
            } else if ((reg & 0xFFFF) == 0xFFD9 && fields > 0) {
                // FF D9, the JPEG end-of-image marker, closes the field started last; before any
                // field start it is ignored.
                const int k = fields - 1;
                if (list) std::printf("                  %5d:%d   %08x\n", k / 2, k % 2, position);
                const size_t at = 4 * size_t(k / 2) + 2 * size_t(k % 2);
                // The size runs from behind the start marker to behind the end marker: 104 and 604
                // give 500.
                index[at + 1] = position - index[at];
            }
        }
    }
    close(fd);
    if (list) std::printf(marker ? "End of file reached: marker\n" : "End of file reached: read\n");
    std::fflush(stdout);
    return 0;
}

// Writes two lines for each frame, one per field, both with the frame's number. The handle needs
// its frame table, as svj_open loads it.
int svj_dumpsize(const SvjHandle* f, const char* path) {
    FILE* out = std::fopen(path, "w");
    if (!out) {
        std::fprintf(stderr, "svj_dumpsize: Couldn't create dump file %s\n", path);
        return kNoCreate;
    }
    std::fprintf(out, "0 0.0\n");
    const SvjTrailer& t = f->trailer;
    for (uint32_t i = 0; i < t.frames; ++i) {
        for (int field = 0; field < 2; ++field) {
            // An empty field has no ratio: it is written as 0.
            const uint32_t size = f->table[4 * i + 2 * uint32_t(field) + 1];
            // An uncompressed field is half a frame at two bytes a pixel, hence width times height
            // bytes. The ratio is kept in hundredths to stay in integers: 720 by 576 with a field
            // of 60000 bytes gives 691, written as 6.91.
            const uint32_t r = size ? t.width * t.height * 100 / size : 0;
            std::fprintf(out, "%u %u.%02u\n", i, r / 100, r % 100);
        }
    }
    std::fclose(out);
    return 0;
}

} // namespace mjr
