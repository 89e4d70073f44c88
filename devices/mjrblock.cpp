// The recorder's block layer: atoms collected into 2048-byte command blocks (at most 248 atoms
// each, big-endian words), one exchange per block with the reply's checks, each query's answer
// delivered to the caller's word; bulk data in chunks of 0xFC00 bytes, whole chunks straight
// from or to the caller's memory and a remainder through a scratch chunk. A reply with another
// block id, a data block where a reply is due, or a transfer that failed marks the handle dead
// and gives 20.
#include "devices/mjrec.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>

namespace mjr {

namespace {

// Collects atoms in a command block, sends it as one exchange and hands the reply's answers back
// through pointers kept per atom. In the block, word 1 counts the queued atoms, word 2 counts
// atoms over the handle's life, word 3 is the block id, and atoms start at word 16 with two words
// each. isp_command flushes by itself when the block is full; otherwise the caller must call
// isp_flush before reading an answer, and the answer's word must live until then. Bulk transfers
// use the data path and do not flush, so the atoms that start a transfer have to be flushed first.
uint32_t Word(const uint8_t* b, int i) {
    const uint8_t* p = b + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// Written byte by byte, so the result does not depend on the host's order: 0x11223344 is stored as
// 11 22 33 44.
void SetWord(uint8_t* b, int i, uint32_t v) {
    uint8_t* p = b + 4 * i;
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Nothing in this layer clears the flag again; the handle has to be closed and a new one opened.
int Dead(Handle* h) {
    h->dead = true;
    return kTransfer;
}

// A failure on either path counts for the whole handle, since commands and data belong to the same
// transfer.
bool Failed(Handle* h) {
    return h->cmdPath->failed || h->dataPath->failed;
}

// The chunk a remainder travels in; null (after the message) when memory is short.
std::unique_ptr<uint8_t[]> ScratchChunk() {
    // The trailing parentheses zero the chunk, so what follows a short remainder goes out as
    // zeros.
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[kChunk]());
    if (!scratch) std::fprintf(stderr, "Out of memory\n");
    return scratch;
}

} // namespace

int isp_open(Handle* h, const char* setup) {
    // Fails before any buffer is allocated, so the caller has just the handle itself to delete.
    if (dtm_open(&h->cmdPath, &h->dataPath, setup) != 0) return -1;
    h->blockSize = uint32_t(dtm_info(h->cmdPath, 1));
    if (h->blockSize > kChunk) h->blockSize = kChunk;
    // 64 bytes are the 16 header words and an atom takes 8: (2048 - 64) / 8 = 248.
    h->atomLimit = (h->blockSize - 64) / 8;
    // The reply buffer takes a whole chunk, so that a data block arriving where a reply is due
    // is seen for what it is.
    h->command = new uint8_t[h->blockSize]();
    h->reply = new uint8_t[kChunk]();
    // One slot for each atom position, so an answer is matched to its word by index.
    h->locations = new uint32_t*[h->atomLimit]();
    // Written once; filling and flushing leave word 0 alone.
    SetWord(h->command, 0, kProtocolLevel);
    SetWord(h->reply, 0, kProtocolLevel);
    return 0;
}

// Atoms still queued are dropped, not sent.
void isp_close(Handle* h, int flag) {
    dtm_close(h->dataPath, flag);
    dtm_close(h->cmdPath, flag);
    h->dataPath = h->cmdPath = nullptr;
    delete[] h->command;
    delete[] h->reply;
    delete[] h->locations;
    h->command = h->reply = nullptr;
    h->locations = nullptr;
}

int isp_command(Handle* h, uint32_t code, uint32_t parameter, uint32_t* answer) {
    const uint32_t n = Word(h->command, 1);
    SetWord(h->command, 16 + 2 * int(n), code);
    SetWord(h->command, 17 + 2 * int(n), parameter);
    // A plain command clears its slot, since a pointer left from an earlier block would otherwise
    // stay there.
    h->locations[n] = (code & 0x80000000u) ? answer : nullptr;
    SetWord(h->command, 1, n + 1);
    SetWord(h->command, 2, Word(h->command, 2) + 1);
    // Sent as soon as the last slot is taken, because the next atom would have no room.
    if (n + 1 >= h->atomLimit) {
        const int e = isp_flush(h);
        if (e) return e;
    }
    return 0;
}

int isp_flush(Handle* h) {
    if (h->dead) return kTransfer;
    const uint32_t atoms = Word(h->command, 1);
    if (atoms == 0) return 0;
    // The id rises with each block and the reply must repeat it, so an answer belonging to an
    // earlier block is not taken for this one.
    const uint32_t id = Word(h->command, 3) + 1;
    SetWord(h->command, 3, id);
    // Forgets the data path's direction, which makes its first transfer after an exchange rewind.
    h->dataPath->lastDirection = 0;
    // The whole block goes out however few atoms it holds.
    dtm_host2isp(h->cmdPath, h->command, int(h->blockSize));
    if (Failed(h)) return Dead(h);
    int got = 0;
    const int isData = dtm_isp2host(h->cmdPath, h->reply, int(kChunk), &got);
    if (Failed(h)) return Dead(h);
    if (isData) {
        std::fprintf(stderr, "isp_flush(): Not data block\n");
        return Dead(h);
    }
    // A reply shorter than the block is accepted when it still covers the atoms sent: three atoms
    // need 64 + 24 = 88 bytes.
    if (got < int(h->blockSize) && got < 64 + 8 * int(atoms)) {
        std::fprintf(stderr, "isp_flush(): Short reply %d\n", got);
        return Dead(h);
    }
    const int32_t level = int32_t(Word(h->reply, 0));
    if (sv_debug & 0x01) {
        if (level == 0)
            std::fprintf(stderr, "isp_flush: Using SCSI/Video eproms from 940622\n");
        else if (level == 4)
            std::fprintf(stderr, "isp_flush: Using SCSI/Video eproms from 940726\n");
        else if (level == 5)
            std::fprintf(stderr, "isp_flush: Using SCSI/Video eproms from 940826\n");
        else
            std::fprintf(stderr, "Using unknown SCSI/Video eproms: %x\n", unsigned(level));
    }
    if (Word(h->reply, 3) != id) {
        std::fprintf(stderr, "isp_flush(): block id missmatch %u %u\n", id, Word(h->reply, 3));
        return Dead(h);
    }
    for (uint32_t i = 0; i < atoms; ++i) {
        const uint32_t code = Word(h->command, 16 + 2 * int(i));
        const uint32_t result = Word(h->reply, 16 + 2 * int(i));
        const uint32_t answer = Word(h->reply, 17 + 2 * int(i));
        if (sv_debug & 0x02) {
            if (code & 0x80000000u)
                std::fprintf(stderr, "atom_query: code %08x reply %08x res %08x\n", code, answer,
                             result);
            else
                std::fprintf(stderr, "atom_cmd:   code %08x param %08x res %08x\n", code, answer,
                             result);
        }
        // A query the recorder rejects leaves 0 in the caller's word, and the flush still returns
        // 0. Callers that must tell a failed query from a real 0 cannot do so from the return
        // value.
        if ((code & 0x80000000u) && h->locations[i]) *h->locations[i] = result == 0 ? answer : 0;
    }
    // The count restarts only after a good reply; the id and the running total carry on.
    SetWord(h->command, 1, 0);
    // Refreshed by every good exchange; the client's version checks go by the latest value.
    h->firmware = level;
    return 0;
}

int isp_host2isp(Handle* h, const void* data, uint32_t bytes) {
    if (h->dead) return kTransfer;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    // done never passes bytes, so the unsigned difference cannot wrap. 100000 bytes make one
    // direct chunk of 64512 and a remainder of 35488.
    for (; bytes - done >= kChunk; done += kChunk) {
        dtm_host2isp(h->dataPath, p + done, int(kChunk));
        if (Failed(h)) return Dead(h);
    }
    if (done < bytes) {
        const std::unique_ptr<uint8_t[]> scratch = ScratchChunk();
        // Running out of memory does not mark the handle dead, unlike a failed transfer.
        if (!scratch) return 1;
        std::memcpy(scratch.get(), p + done, bytes - done);
        dtm_host2isp(h->dataPath, scratch.get(), int(kChunk));
        if (Failed(h)) return Dead(h);
    }
    return 0;
}

int isp_isp2host(Handle* h, void* buffer, uint32_t bytes) {
    if (h->dead) return kTransfer;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    for (; bytes - done >= kChunk; done += kChunk) {
        dtm_isp2host(h->dataPath, p + done, int(kChunk));
        if (Failed(h)) return Dead(h);
    }
    if (done < bytes) {
        const std::unique_ptr<uint8_t[]> scratch = ScratchChunk();
        if (!scratch) return 1;
        // A whole chunk is read even for a short remainder; reading it straight into the caller's
        // buffer would run past its end.
        dtm_isp2host(h->dataPath, scratch.get(), int(kChunk));
        if (Failed(h)) return Dead(h);
        std::memcpy(p + done, scratch.get(), bytes - done);
    }
    return 0;
}

int isp_host2isp_file(Handle* h, const char* path) {
    if (h->dead) return kTransfer;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunk]());
    int e = 0;
    for (;;) {
        const ssize_t n = read(fd, chunk.get(), kChunk);
        if (n <= 0) break;
        // Zeroes the tail, which would otherwise still hold bytes of the previous chunk.
        if (size_t(n) < kChunk) std::memset(chunk.get() + n, 0, kChunk - size_t(n));
        dtm_host2isp(h->dataPath, chunk.get(), int(kChunk));
        if (Failed(h)) {
            e = Dead(h);
            break;
        }
    }
    close(fd);
    return e;
}

int isp_isp2host_file(Handle* h, const char* path) {
    if (h->dead) return kTransfer;
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunk]());
    int e = 0;
    for (;;) {
        const int isData = dtm_isp2host(h->dataPath, chunk.get(), int(kChunk));
        if (Failed(h)) {
            e = Dead(h);
            break;
        }
        // A block that is not data ends the stream normally.
        if (!isData) break;
        // Chunks are written whole, so what is stored is a multiple of 64512 bytes.
        if (write(fd, chunk.get(), kChunk) != ssize_t(kChunk)) {
            // This number is the index of the "Couldn't write to file" text in sv_errortext.
            e = 13;
            break;
        }
    }
    close(fd);
    return e;
}

} // namespace mjr
