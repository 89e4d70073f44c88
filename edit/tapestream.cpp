// The tape stream's header layouts and block transfers.
#include "edit/tapestream.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

// Frame headers are packed and unpacked here byte by byte, and record data is moved through a file
// descriptor in fixed-size calls. TapeHeaderWrite and TapeHeaderRead share the same offsets, so a
// layout change must be made in both. The reader uses TapeFrameBytes to check that a record can
// hold its frame. Both transfer functions run through Blocks, which cuts the data into calls, and
// Whole, which finishes each call. The hook below is optional: while it is null, interrupted calls
// are simply retried.
void (*TapeInterrupted)() = nullptr;

namespace {

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v >> 16), Put16(p + 2, v & 0xFFFF);
}
uint32_t Get16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t Get32(const uint8_t* p) {
    return Get16(p) << 16 | Get16(p + 2);
}

// Moves one call's bytes, continuing partial moves and interrupted calls.
template <class Move>
bool Whole(int fd, uint8_t* p, size_t n, Move move) {
    while (n) {
        const ssize_t k = move(fd, p, n);
        if (k < 0 && errno == EINTR) {
            // The hook need not return; when it does, the same remaining bytes are tried again.
            if (TapeInterrupted) TapeInterrupted();
            continue;
        }
        if (k <= 0) {
            // A zero result sets no errno of its own, as at end of file, so EIO is stored to keep
            // callers from seeing a stale value.
            if (k == 0) errno = EIO;
            return false;
        }
        p += k, n -= size_t(k);
    }
    return true;
}

template <class Move>
int Blocks(int fd, uint8_t* p, size_t length, size_t block, Move move) {
    // Block size 0 means one call for everything. With length 0 the loop never runs and the result
    // is 0. A length of 1000 with blocks of 512 gives calls of 512 and 488.
    if (block == 0) block = length ? length : 1;
    while (length) {
        const size_t n = length < block ? length : block;
        if (!Whole(fd, p, n, move)) return 1;
        p += n, length -= n;
    }
    return 0;
}

} // namespace

void TapeHeaderWrite(const TapeHeader& h, uint8_t out[TAPE_HEADER_SIZE]) {
    // Clearing first keeps unused bytes at zero and terminates the name, of which only 63 bytes
    // are copied.
    std::memset(out, 0, TAPE_HEADER_SIZE);
    Put16(out, h.magic);
    if (h.magic == TAPE_MAGIC_OLD) {
        Put32(out + 4, uint32_t(h.frames));
        Put16(out + 8, uint16_t(h.width));
        Put16(out + 10, uint16_t(h.height));
        Put32(out + 12, uint32_t(h.recordSize));
        std::memcpy(out + 24, h.name, 63);
        return;
    }
    uint32_t version;
    // The float's bit pattern is stored, not a rounded number; the reader reverses this with the
    // same memcpy.
    std::memcpy(&version, &h.version, 4);
    Put32(out + 4, version);
    Put16(out + 8, 1);
    Put32(out + 12, uint32_t(h.frames));
    Put16(out + 16, uint16_t(h.width));
    Put16(out + 18, uint16_t(h.height));
    Put32(out + 20, uint32_t(h.recordSize));
    std::memcpy(out + 24, h.name, 63);
    Put32(out + 88, uint32_t(h.format));
    Put32(out + 92, uint32_t(h.fileFormat));
    if (h.magic == TAPE_MAGIC) Put16(out + 96, uint16_t(h.depth));
}

// Rows are rounded up before multiplying by the height. At depth 3 a width of 5 takes 15 bytes,
// padded to 16; at depth 129 it takes three groups, 36 bytes.
uint64_t TapeFrameBytes(int width, int height, int depth) {
    const uint64_t w = uint64_t(width), h = uint64_t(height);
    switch (depth) {
    case 3:
    case 130:
        return (w * 3 + 3) / 4 * 4 * h;
    case 4:
    case 131:
        return w * 4 * h;
    case 8:
    case 132:
        return w * 8 * h;
    case 134:
        return (w * 6 + 3) / 4 * 4 * h;
    case 128:
    case 133:
        return (w + 7) / 8 * 36 * h; // groups of eight pixels in 36 bytes
    case 129:
        return (w + 1) / 2 * 12 * h; // groups of two pixels in 12 bytes
    default:
        return 0;
    }
}

int TapeHeaderRead(const uint8_t in[TAPE_HEADER_SIZE], TapeHeader* h) {
    *h = TapeHeader{};
    h->magic = uint16_t(Get16(in));
    std::memcpy(h->name, in + 24, 63);
    h->name[63] = 0;
    if (h->magic == TAPE_MAGIC_OLD) {
        h->version = 0;
        h->frames = int32_t(Get32(in + 4));
        h->width = int16_t(Get16(in + 8));
        h->height = int16_t(Get16(in + 10));
        h->recordSize = int32_t(Get32(in + 12));
        h->depth = 3;
    } else if (h->magic == TAPE_MAGIC || h->magic == TAPE_MAGIC_COMPAT) {
        const uint32_t v = Get32(in + 4);
        std::memcpy(&h->version, &v, 4);
        // Written as a negated "less than" so that a NaN version is refused too.
        if (!(std::fabs(h->version - 1.1f) < 0.0001f)) return 635;
        h->frames = int32_t(Get32(in + 12));
        h->width = int16_t(Get16(in + 16));
        h->height = int16_t(Get16(in + 18));
        h->recordSize = int32_t(Get32(in + 20));
        h->format = int32_t(Get32(in + 88));
        h->fileFormat = int32_t(Get32(in + 92));
        h->depth = h->magic == TAPE_MAGIC ? int16_t(Get16(in + 96)) : 3;
    } else {
        return 635;
    }
    // A geometry that cannot be, or a record too small for one frame of it, is refused before
    // anything is allocated for it.
    const uint64_t frame = TapeFrameBytes(h->width, h->height, h->depth);
    // The frame size is computed before these tests, and a negative width or height wraps to a
    // huge unsigned value there; the sign tests refuse it whatever the size came out as.
    if (h->width <= 0 || h->height <= 0 || h->width > 8192 || h->height > 8192 || frame == 0 ||
        h->frames < 0 || h->recordSize <= 0 || uint64_t(h->recordSize) < frame || h->format < 0 ||
        h->format > 1)
        return 635;
    return 0;
}

int TapeWriteBlocks(int fd, const void* data, size_t length, size_t blockSize) {
    // The cast only fits the shared helper's signature; write does not modify the buffer.
    return Blocks(fd, static_cast<uint8_t*>(const_cast<void*>(data)), length, blockSize,
                  [](int f, uint8_t* p, size_t n) { return ::write(f, p, n); });
}

int TapeReadBlocks(int fd, void* data, size_t length, size_t blockSize) {
    return Blocks(fd, static_cast<uint8_t*>(data), length, blockSize,
                  [](int f, uint8_t* p, size_t n) { return ::read(f, p, n); });
}
