// The operations of the tape library: open and close, the check at open, one operation per
// command with a bounded retry, transfers split into commands the drive takes, buffer and
// file copies, the format list, the log walk and the pass-through's flags and configuration.
#include "devices/tapescsi.h"

#include "platform/scsipass.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Counts repeats after the first call, so Retried runs op at most six times. A single op may still
// put several commands on the link: ScsiReqTestUnitReady already repeats a BUSY by itself.
constexpr int kMostRepeats = 5;

// Issues op, and repeats it while the retry rule of its class approves the last result.
template <typename Op>
uint32_t Retried(ScsiDevice* d, int retryClass, const char* what, Op op) {
    uint32_t code = op();
    if (code == 0) return 0;
    ScsiError(d, code, "%s.", what);
    // The limit is tested before the rule, because for class 2 asking ScsiStatusRetry can itself
    // load the tape. After the fifth repeat it is not asked again, so no load goes out without a
    // command to follow it.
    for (int repeat = 1; repeat <= kMostRepeats && ScsiStatusRetry(d, code, retryClass); ++repeat) {
        code = op();
        if (code == 0) return 0;
        if (retryClass == 2)
            ScsiError(d, code, "%s.", what);
        else
            ScsiError(d, code, "%s retry(%d).", what, repeat);
    }
    return code;
}

// Stores v with its most significant byte first, whatever the byte order of the host: 0x00100000
// becomes 00 10 00 00.
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// A code whose low byte is 0 came from a CHECK CONDITION with NO SENSE or RECOVERED ERROR
// (a file mark, an early warning, a block of another length): the data of that command did
// arrive.
bool DataArrived(uint32_t code) {
    return (code & 0xFF) == 0;
}

} // namespace

// Judges by the low byte alone. A silent drive's 0x803B ends in 0x3B and is repeated in both
// classes, while 0x8245 (endless BUSY) and 0x8036 (dropped link) are final here. Any class other
// than 1 or 2 means no repeat. For class 2 the question has a side effect, since it may load the
// tape.
bool ScsiStatusRetry(ScsiDevice* d, uint32_t code, int retryClass) {
    const uint32_t low = code & 0xFF;
    if (retryClass != 1 && retryClass != 2) return false;
    if (low == 0x34 || low == 0x3B || low == 0x40) return true;
    if (retryClass == 2 && low == 0x60) {
        // The load has to succeed before the command is worth repeating. ScsiLibLoad runs under
        // class 1, which does not reach this branch, so a load that itself ends in 0x60 cannot
        // recurse.
        if (ScsiLibLoad(d) == 0) return true;
        ScsiError(d, code, "ScsiStatusRetry: ScsiLibLoad.");
    }
    return false;
}

// Prepares the handle from nothing and opens it. The old contents are overwritten without being
// released, so a handle that is still open must go through ScsiLibClose first. An unsupported type
// leaves the handle zeroed, with no request, and closing it is then harmless.
uint32_t ScsiLibInit(ScsiDevice* d, uint32_t type, const char* path, void*) {
    std::memset(d, 0, sizeof *d);
    if (type != 1 && type != 2) return kScsiSUnsupportedDeviceType;
    d->deviceType = type;
    d->fixedBlock = type == 2;
    // The most blocks one command may carry; ChunkStep cuts longer transfers by it. With 2047, a
    // transfer of 5000 blocks becomes commands of 2047, 2047 and 906.
    d->blocksPerCommand = type == 2 ? 2047 : 0;
    // Copies at most one byte less than the field holds, so the zero left by the memset ends the
    // string even when a long path is cut. A null path becomes an empty one.
    std::strncpy(d->devicePath, path ? path : "", sizeof d->devicePath - 1);
    return ScsiLibOpen(d, d->devicePath);
}

// On success the handle owns the new request and, through it, the pass; ScsiLibClose deletes both.
// On failure d->request is left as it was, which is null when the call comes from ScsiLibInit.
uint32_t ScsiLibOpen(ScsiDevice* d, const char* path) {
    platform::ScsiPass* pass = platform::ScsiPassOpen(path);
    if (!pass) {
        ScsiError(d, kScsiSOpenError, "ScsiLibOpen: dsopen(%s) returned NULL", path);
        return kScsiSOpenError;
    }
    d->request = new ScsiDsReq;
    d->request->pass = pass;
    return 0;
}

// Can be called again on a closed handle, because the request pointer is cleared after the delete.
// The handle must have been through ScsiLibInit at least once, or the pointer tested here is
// indeterminate. The pass goes first, as it is reached through the request.
uint32_t ScsiLibClose(ScsiDevice* d) {
    if (d->request) {
        delete d->request->pass;
        delete d->request;
    }
    d->request = nullptr;
    d->devicePath[0] = 0;
    return 0;
}

// Each step runs only if the one before it returned 0, so the result is the code of the first step
// that failed.
uint32_t ScsiLibDataInit(ScsiDevice* d) {
    uint32_t code = ScsiLibTestUnitReady(d);
    if (!code) code = ScsiLibInquiry(d);
    if (!code) code = ScsiLibModeSense(d, 2, 0x3F, 0);
    return code;
}

uint32_t ScsiLibReset(ScsiDevice*) {
    return 0;
}
uint32_t ScsiLibSetBlockSize(ScsiDevice*, int) {
    return kScsiSCmdUnimplemented;
}

// Like the other class 1 wrappers below, this repeats on the low bytes 0x34, 0x3B and 0x40 but
// does not try to load a tape. ScsiLibLoad has to stay in this class, since the class 2 rule calls
// it.
uint32_t ScsiLibTestUnitReady(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibTestUnitReady: ScsiReqTestUnitReady",
                   [&] { return ScsiReqTestUnitReady(d); });
}
uint32_t ScsiLibInquiry(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibInquiry: ScsiReqInquiry", [&] { return ScsiReqInquiry(d); });
}
uint32_t ScsiLibLoad(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibLoad: ScsiReqLoad", [&] { return ScsiReqLoad(d); });
}
uint32_t ScsiLibUnload(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibUnload: ScsiReqUnload", [&] { return ScsiReqUnload(d); });
}
uint32_t ScsiLibModeSense(ScsiDevice* d, int control, int page, int noDescriptors) {
    return Retried(d, 1, "ScsiLibModeSense: ScsiReqModeSense",
                   [&] { return ScsiReqModeSense(d, control, page, noDescriptors); });
}
uint32_t ScsiLibModeSelect(ScsiDevice* d, const void* list, int length) {
    return Retried(d, 1, "ScsiLibModeSelect: ScsiReqModeSelect",
                   [&] { return ScsiReqModeSelect(d, list, length); });
}
uint32_t ScsiLibReadBlockLimit(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibReadBlockLimit: ScsiReqReadBlockLimit",
                   [&] { return ScsiReqReadBlockLimit(d); });
}
uint32_t ScsiLibRequestSense(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibRequestSense: ScsiReqRequestSense",
                   [&] { return ScsiReqRequestSense(d); });
}
uint32_t ScsiLibReserveUnit(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibReserveUnit: ScsiReqReserveUnit",
                   [&] { return ScsiReqReserveUnit(d); });
}
uint32_t ScsiLibReleaseUnit(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibReleaseUnit: ScsiReqReleaseUnit",
                   [&] { return ScsiReqReleaseUnit(d); });
}
uint32_t ScsiLibRemovalAllow(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibRemovalAllow: ScsiReqRemovalAllow",
                   [&] { return ScsiReqRemovalAllow(d); });
}
uint32_t ScsiLibRemovalPrevent(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibRemovalPrevent: ScsiReqRemovalPrevent",
                   [&] { return ScsiReqRemovalPrevent(d); });
}
uint32_t ScsiLibLogSelect(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibLogSelect: ScsiReqLogSelect", [&] { return ScsiReqLogSelect(d); });
}
uint32_t ScsiLibLogSensePage(ScsiDevice* d, void* buffer, int length, int control, int page) {
    return Retried(d, 1, "ScsiLibLogSensePage: ScsiReqLogSensePage",
                   [&] { return ScsiReqLogSensePage(d, buffer, length, control, page); });
}
uint32_t ScsiLibReceiveDiagnostic(ScsiDevice* d) {
    return Retried(d, 1, "ScsiLibReceiveDiagnostic: ScsiReqReceiveDiagnostic",
                   [&] { return ScsiReqReceiveDiagnostic(d); });
}
// Class 2: a result ending in 0x60 makes ScsiStatusRetry load the tape, and the same locate is
// then issued again. The text is built beforehand because Retried may log it several times; it
// stays valid as Retried returns before the array goes out of scope.
uint32_t ScsiLibLocate(ScsiDevice* d, int changePartition, int partition, int block) {
    char what[96];
    std::snprintf(what, sizeof what, "ScsiLibLocate(is new %d)(part %d)(blk %d): ScsiReqLocate",
                  changePartition, partition, block);
    return Retried(d, 2, what, [&] { return ScsiReqLocate(d, changePartition, partition, block); });
}
uint32_t ScsiLibReadPosition(ScsiDevice* d, int blockAddressType, int vendorReport) {
    char what[96];
    std::snprintf(what, sizeof what,
                  "ScsiLibReadPosition(BlAdTy %d)(AmSpRt %d): ScsiReqReadPosition",
                  blockAddressType, vendorReport);
    return Retried(d, 2, what,
                   [&] { return ScsiReqReadPosition(d, blockAddressType, vendorReport); });
}
uint32_t ScsiLibRewind(ScsiDevice* d) {
    return Retried(d, 2, "ScsiLibRewind: ScsiReqRewind", [&] { return ScsiReqRewind(d); });
}
uint32_t ScsiLibSpace(ScsiDevice* d, int code, int count) {
    char what[80];
    std::snprintf(what, sizeof what, "ScsiLibSpace(s_c %d)(n_u %d): ScsiReqSpace", code, count);
    return Retried(d, 2, what, [&] { return ScsiReqSpace(d, code, count); });
}
uint32_t ScsiLibSendDiagnostic(ScsiDevice* d) {
    return Retried(d, 2, "ScsiLibSendDiagnostic: ScsiReqSendDiagnostic",
                   [&] { return ScsiReqSendDiagnostic(d); });
}
// Issued once, outside Retried: if a command took effect but its answer was lost, a repeat would
// put further marks on the tape.
uint32_t ScsiLibWriteFilemark(ScsiDevice* d, int count) {
    const uint32_t code = ScsiReqWriteFilemark(d, count);
    if (code) ScsiError(d, code, "ScsiLibWriteFilemark: ScsiReqWriteFilemark.");
    return code;
}

namespace {

// Books done blocks as finished and works out the next command. With 5000 blocks of 512 bytes and
// a limit of 2047, the first call (done 0) gives chunk 2047 at offset 0, the next 2047 at 1048064,
// then 906 at 2096128, and the last leaves remaining at 0. The limit must be above 0, or a chunk
// is empty and the caller's loop makes no progress. Byte counts are int, so blocks × blockLength
// must fit one.
int ChunkStep(ScsiDevice* d, int blocks, int done, int* chunkBlocks, int* chunkBytes, int* offset,
              int* remaining) {
    *remaining -= done;
    *chunkBlocks = *remaining < d->blocksPerCommand ? *remaining : d->blocksPerCommand;
    *chunkBytes = *chunkBlocks * d->blockLength;
    *offset = d->blockLength * (blocks - *remaining);
    return 0;
}

} // namespace

int ScsiReadPtrUpd(ScsiDevice* d, int blocks, int, int, int done, int* chunkBlocks, int* chunkBytes,
                   int* offset, int* remaining) {
    return ChunkStep(d, blocks, done, chunkBlocks, chunkBytes, offset, remaining);
}

int ScsiWritePtrUpd(ScsiDevice* d, int blocks, int, int, int done, int* chunkBlocks,
                    int* chunkBytes, int* offset, int* remaining) {
    return ChunkStep(d, blocks, done, chunkBlocks, chunkBytes, offset, remaining);
}

// Sends one command per chunk and stops at the first nonzero code, without repeating it, because
// the tape may already have moved. Chunks that came before stay in the buffer and in *received.
// Zero blocks send no command and return 0.
uint32_t ScsiLibReadBlock(ScsiDevice* d, void* buffer, int blocks, int bytes, int fixed,
                          int* received) {
    int got = 0, chunk = 0, chunkBytes = 0, offset = 0, remaining = blocks;
    *received = 0;
    ScsiReadPtrUpd(d, blocks, bytes, fixed, 0, &chunk, &chunkBytes, &offset, &remaining);
    while (remaining > 0) {
        const uint32_t code = ScsiReqReadBlock(d, static_cast<uint8_t*>(buffer) + offset, chunk,
                                               chunkBytes, fixed, &got);
        if (code) {
            // Bytes of the stopping command count only when its code says they arrived; after a
            // real error, got is left out of the total.
            if (DataArrived(code)) *received += got;
            ScsiError(d, code, "ScsiLibReadBlock(nblk %d)(nbyt %d)(fx %d): ScsiReqReadBlock.",
                      blocks, bytes, fixed);
            return code;
        }
        *received += got;
        // Advances by the blocks asked for, not by got. After a short chunk with good status the
        // next one still lands at its planned offset, so *received is a total and not necessarily
        // the length of one unbroken run. Passing chunk both as done and as output works because
        // done is taken by value.
        ScsiReadPtrUpd(d, blocks, bytes, fixed, chunk, &chunk, &chunkBytes, &offset, &remaining);
    }
    return 0;
}

// As for reading, a nonzero code ends the transfer and the remaining chunks are not sent. That
// includes the early warning 0x0400, whose own command did complete, so a nonzero result does not
// mean that nothing was written.
uint32_t ScsiLibWriteBlock(ScsiDevice* d, const void* buffer, int blocks, int bytes, int fixed) {
    int chunk = 0, chunkBytes = 0, offset = 0, remaining = blocks;
    ScsiWritePtrUpd(d, blocks, bytes, fixed, 0, &chunk, &chunkBytes, &offset, &remaining);
    while (remaining > 0) {
        const uint32_t code = ScsiReqWriteBlock(d, static_cast<const uint8_t*>(buffer) + offset,
                                                chunk, chunkBytes, fixed);
        if (code) {
            ScsiError(d, code, "ScsiLibWriteBlock(nblk %d)(nbyt %d)(fx %d): ScsiReqWriteBlock.",
                      blocks, bytes, fixed);
            return code;
        }
        ScsiWritePtrUpd(d, blocks, bytes, fixed, chunk, &chunk, &chunkBytes, &offset, &remaining);
    }
    return 0;
}

// Reads a byte count that need not be a multiple of the block length. For 20000 bytes of 8192-byte
// blocks, two blocks go straight to the buffer and the last 3616 bytes come from a third. The tape
// then stands after that third block, and its other 4576 bytes are dropped.
uint32_t ScsiLibReadBuffer(ScsiDevice* d, void* buffer, int bytes, int* received) {
    *received = 0;
    if (d->fixedBlock && d->blockLength == 0) {
        ScsiError(d, kScsiSBlockLength0,
                  "ScsiLibReadBuffer: fixed_length(!0) AND block_length(0).");
        return kScsiSBlockLength0;
    }
    if (!d->fixedBlock || bytes <= 0) return 0;
    const int length = d->blockLength;
    const int whole = bytes / length, rest = bytes % length;
    int got = 0;
    // With fewer bytes than one block, whole is 0: no command is sent here, got stays 0 and the
    // bounce block below does all the work.
    uint32_t code = ScsiLibReadBlock(d, buffer, whole, whole * length, 1, &got);
    *received += got;
    if (code == 0 && rest) {
        // The last, partial block comes through a block of its own: whole blocks never land
        // past the caller's buffer.
        std::unique_ptr<uint8_t[]> bounce(new (std::nothrow) uint8_t[size_t(length)]);
        if (!bounce) return kScsiSMallocError;
        got = 0;
        code = ScsiLibReadBlock(d, bounce.get(), 1, length, 1, &got);
        // got can be a full block, or less after a short read or an error, so the copy is held to
        // both what came and what the caller has room for.
        const int keep = got < rest ? got : rest;
        std::memcpy(static_cast<uint8_t*>(buffer) + size_t(whole) * size_t(length), bounce.get(),
                    size_t(keep));
        *received += keep;
    }
    if (code) ScsiError(d, code, "ScsiLibReadBuffer: ScsiLibReadBlock.");
    return code;
}

// capacity is the size of the caller's buffer, bytes the part of it that is data. In fixed mode,
// 20000 bytes in 8192-byte blocks need three blocks. With a capacity of 24576 or more, all three
// go from the buffer, including whatever follows the data; with less, the third is a zero-filled
// copy.
uint32_t ScsiLibWriteBuffer(ScsiDevice* d, const void* buffer, int bytes, int capacity) {
    if (d->fixedBlock && d->blockLength == 0) {
        ScsiError(d, kScsiSBlockLength0,
                  "ScsiLibWriteBuffer: fixed_length(!0) but block_length(0).");
        return kScsiSBlockLength0;
    }
    int blocks = 1;
    int length = bytes;
    std::unique_ptr<uint8_t[]> trail;
    if (d->fixedBlock) {
        length = d->blockLength;
        blocks = bytes / length;
        const int rest = bytes % length;
        // Widened to 64 bits because rounding up a size near the int limit could overflow the
        // product.
        if (rest && int64_t(capacity) >= int64_t(blocks + 1) * length) {
            ++blocks; // the caller's buffer pads the last block
        } else if (rest) {
            // The trailing () zeroes the block, so the bytes after the data are 0 on the tape.
            trail.reset(new (std::nothrow) uint8_t[size_t(length)]());
            if (!trail) {
                ScsiError(d, kScsiSMallocError, "ScsiLibWriteBuffer: malloc failed.");
                return kScsiSMallocError;
            }
            std::memcpy(trail.get(), static_cast<const uint8_t*>(buffer) + size_t(blocks) * length,
                        size_t(rest));
        }
    }
    uint32_t code = ScsiLibWriteBlock(d, buffer, blocks, blocks * length, d->fixedBlock);
    if (code) {
        ScsiError(d, code, "ScsiLibWriteBuffer: ScsiLibWriteBlock.");
        return code;
    }
    if (trail) {
        code = ScsiLibWriteBlock(d, trail.get(), 1, length, d->fixedBlock);
        if (code) ScsiError(d, code, "ScsiLibWriteBuffer: trail ScsiLibWriteBlock.");
    }
    return code;
}

// Copies from the tape to the file. The file is emptied before the first read, and after an error
// it keeps the bytes written so far.
uint32_t ScsiLibReadFile(ScsiDevice* d, const char* path, void* buffer, int bufferBytes) {
    FILE* f = std::fopen(path, "w");
    if (!f) {
        ScsiError(d, kScsiSReadFileOpen, "ScsiLibReadFile: fopen(%s) failed", path);
        return kScsiSReadFileOpen;
    }
    // Whole blocks at a time when the buffer holds one: a partial block read would lose the
    // rest of that block.
    int ask = bufferBytes;
    // Rounds down to whole blocks: a 20000-byte buffer with 8192-byte blocks asks for 16384.
    if (d->blockLength > 0 && bufferBytes >= d->blockLength)
        ask = bufferBytes / d->blockLength * d->blockLength;
    uint32_t result = 0;
    for (;;) {
        int received = 0;
        const uint32_t code = ScsiLibReadBuffer(d, buffer, ask, &received);
        // 0x300 is let through because it ends the copy without being a failure, and bytes may
        // have come with it.
        if (code != 0 && code != 0x300) {
            ScsiError(d, code, "ScsiLibReadFile: ScsiLibReadBuffer.");
            result = code;
            break;
        }
        // Nothing more came, so the code itself is the result: 0, or 0x300 when it arrived without
        // data.
        if (received == 0) {
            result = code;
            break;
        }
        if (std::fwrite(buffer, 1, size_t(received), f) != size_t(received)) {
            ScsiError(d, kScsiSReadFileWrite, "ScsiLibReadFile: fwrite(%s) failed.", path);
            result = kScsiSReadFileWrite;
            break;
        }
        // The bytes that came with 0x300 are in the file by now, and the result stays 0.
        if (code == 0x300) break;
    }
    // Buffered output may reach the disk only here, so a failed close counts as a failed write,
    // unless an earlier error is already the result.
    if (std::fclose(f) != 0 && result == 0) result = kScsiSReadFileWrite;
    return result;
}

// Copies the file to the tape in buffer-sized pieces and ends it with one file mark. bufferBytes
// must be above 0, because the loop recognises the end of the file by a read shorter than that. An
// empty file puts only the mark on the tape.
uint32_t ScsiLibWriteFile(ScsiDevice* d, const char* path, void* buffer, int bufferBytes) {
    FILE* f = std::fopen(path, "r");
    if (!f) {
        ScsiError(d, kScsiSWriteFileOpen, "ScsiLibWriteFile: fopen(%s) failed", path);
        return kScsiSWriteFileOpen;
    }
    uint32_t code = 0;
    for (;;) {
        const size_t n = std::fread(buffer, 1, size_t(bufferBytes), f);
        if (std::ferror(f)) {
            ScsiError(d, kScsiSWriteFileRead, "ScsiLibWriteFile: fread(%s) failed.", path);
            code = kScsiSWriteFileRead;
            break;
        }
        // A file that is an exact multiple of bufferBytes ends with a read of 0 bytes, which must
        // not reach the write.
        if (n > 0) code = ScsiLibWriteBuffer(d, buffer, int(n), bufferBytes);
        if (code || n < size_t(bufferBytes)) break;
    }
    // A code with low byte 0, such as the early warning 0x0400, still gets its mark and remains
    // the result unless the mark fails too. After 0x0468 no mark is written.
    if ((code & 0xFF) == 0) {
        const uint32_t mark = ScsiLibWriteFilemark(d, 1);
        if (mark) {
            ScsiError(d, mark, "ScsiLibWriteFile: ScsiLibWriteFilemark.");
            code = mark;
        }
    }
    std::fclose(f);
    return code;
}

// The caller must provide 80 bytes. The parameter is really a pointer, so sizeof would not give
// the size of the list, hence the literal in the memset.
void ScsiLibFormatList(uint8_t list[80], const char* identifier) {
    std::memset(list, 0, 80);
    list[0] = 0x4F;
    list[2] = 0x10;
    list[3] = 8;
    list[4] = 0x80;
    // The middle byte of a three-byte big-endian length: 0x20 × 256 = 8192.
    list[10] = 0x20; // block length 8192
    list[12] = 0x11;
    list[13] = 6;
    list[16] = 0x90;
    list[17] = 3;
    list[20] = 0x2A;
    list[21] = 0x3A;
    // Takes at most six characters. A shorter identifier leaves zeros after it, and a null one
    // leaves the whole field zero.
    for (int i = 0; i < 6 && identifier && identifier[i]; ++i)
        list[32 + i] = uint8_t(identifier[i]);
    list[43] = 0xE1;
    list[46] = 0x1A;
    list[47] = 0xF4;
}

uint32_t ScsiLibFormat(ScsiDevice* d, const char* identifier) {
    if (d->deviceType != 2) return kScsiSCmdUnimplemented; // no format list for other drives
    uint8_t list[80];
    ScsiLibFormatList(list, identifier);
    const uint32_t code = ScsiLibModeSelect(d, list, sizeof list);
    if (code) ScsiError(d, code, "ScsiLibFormat: ScsiLibModeSelect.");
    return code;
}

// Page 0 lists the pages the drive supports, and each is then fetched in turn. They all land in
// the same d->logPage, so after success it holds the last one fetched. The first failure ends the
// walk.
uint32_t ScsiLibLogSenseAll(ScsiDevice* d, int control) {
    std::memset(d->supportedLogPages, 0, sizeof d->supportedLogPages);
    uint32_t code =
        ScsiLibLogSensePage(d, d->supportedLogPages, sizeof d->supportedLogPages, control, 0);
    if (code) {
        ScsiError(d, code, "ScsiLogSenseAll: ScsiLibLogSensePage (support).");
        return code;
    }
    // The number of pages is a big-endian pair of bytes and the page codes start at byte 4. A
    // count of 3 reads bytes 4 to 6; the cap of six keeps a larger count from reading beyond byte
    // 9. The memset above makes the count 0 if no list came.
    int count = d->supportedLogPages[2] << 8 | d->supportedLogPages[3];
    if (count > 6) count = 6;
    for (int i = 0; i < count; ++i) {
        const int page = d->supportedLogPages[4 + i];
        code = ScsiLibLogSensePage(d, d->logPage, sizeof d->logPage, control, page);
        if (code) {
            ScsiError(d, code, "ScsiLogSenseAll:ScsiLibLogSensePage pcd(%d)i(%d)", page, i);
            return code;
        }
    }
    return 0;
}

// Needs an open handle: before a successful open or after ScsiLibClose there is no request, and
// the error code is returned without touching anything.
uint32_t ScsiLibDsSetFlag(ScsiDevice* d, uint32_t flags) {
    if (!d->request || !d->request->pass) {
        ScsiError(d, kScsiSSetFlagError, "ScsiLibDsSetFlag(0x%x): ioctl failed(%d)", flags, -1);
        return kScsiSSetFlagError;
    }
    d->request->pass->SetFlags(flags);
    return 0;
}

uint32_t ScsiLibDsClrFlag(ScsiDevice* d, uint32_t flags) {
    if (!d->request || !d->request->pass) {
        ScsiError(d, kScsiSClrFlagError, "ScsiLibDsClrFlag(0x%x): ioctl failed(%d)", flags, -1);
        return kScsiSClrFlagError;
    }
    d->request->pass->ClearFlags(flags);
    return 0;
}

// Packs the configuration into d->deviceConfig as five big-endian 32-bit values, 20 bytes in all,
// in the order written below.
uint32_t ScsiDsConfigDataGet(ScsiDevice* d) {
    if (!d->request || !d->request->pass) {
        ScsiError(d, kScsiSConfigError, "ScsiDsConfigDataGet: ioctl(%d) error.", -1);
        return kScsiSConfigError;
    }
    const platform::ScsiConfig c = d->request->pass->Config();
    PutBE32(d->deviceConfig, c.maxTransfer);
    PutBE32(d->deviceConfig + 4, c.flags);
    PutBE32(d->deviceConfig + 8, c.timeoutMs);
    PutBE32(d->deviceConfig + 12, c.senseMax);
    PutBE32(d->deviceConfig + 16, c.reserved);
    return 0;
}

// The device interface by block address.

int ScsiIfDebugOn() {
    // The flag is not part of a handle, so it switches the trace for every handle at once.
    ScsiIfDebugEnableFlag = 1;
    return 0;
}

int ScsiIfDebugOff() {
    ScsiIfDebugEnableFlag = 0;
    return 0;
}

// Opens, checks the drive and asks for the position, each step only if the previous one succeeded.
// When a step after ScsiLibInit fails, the request stays allocated, so the handle still has to be
// closed before it is reused.
uint32_t ScsiIfOpen(ScsiDevice* d, const char* path, uint32_t type, void* context) {
    uint32_t code = ScsiLibInit(d, type, path, context);
    if (code) ScsiError(d, code, "ScsiIfOpen: ScsiLibInit( %s, %d )", path, int(type));
    if (!code) {
        code = ScsiLibDataInit(d);
        if (code) ScsiError(d, code, "ScsiIfOpen: ScsiLibDataInit( %s )", path);
    }
    if (!code) {
        code = ScsiLibReadPosition(d, 0, 0);
        if (code) ScsiError(d, code, "ScsiIfOpen: ScsiLibReadPosition");
    }
    // Must follow ScsiLibInit, which clears the handle and turns fixed blocks off for type 1.
    d->fixedBlock = 1;
    // Also reached after a failure. A trace switched on beforehand covers just the open; to trace
    // later calls, switch it on again afterwards.
    ScsiIfDebugOff();
    // ScsiLibInit leaves currentBlock at 0, which would pass for a known position and let a first
    // read of block 0 skip its locate.
    if (code) d->currentBlock = -1;
    return ScsiStatusIfReturn(code);
}

// Loading can move the tape, so the position is asked for again; if either step fails it is marked
// unknown.
uint32_t ScsiIfLoad(ScsiDevice* d, int, int, int) {
    uint32_t code = ScsiLibLoad(d);
    if (code) ScsiError(d, code, "ScsiIfLoad: ScsiLibLoad.");
    if (!code) {
        code = ScsiLibReadPosition(d, 0, 0);
        if (code) ScsiError(d, code, "ScsiIfLoad: ScsiLibReadPosition.");
    }
    if (code) d->currentBlock = -1;
    return ScsiStatusIfReturn(code);
}

// The position is asked for again only after the format succeeded. Any failure marks it unknown,
// so the next read or write starts with a locate.
uint32_t ScsiIfFormat(ScsiDevice* d, const char* identifier) {
    uint32_t code = ScsiLibFormat(d, identifier);
    if (code) ScsiError(d, code, "ScsiIfFormat: ScsiLibFormat id(%.6s).", identifier);
    if (!code) {
        code = ScsiLibReadPosition(d, 0, 0);
        if (code) ScsiError(d, code, "ScsiIfFormat: ScsiLibReadPosition.");
    }
    if (code) d->currentBlock = -1;
    return ScsiStatusIfReturn(code);
}

// Reads whole blocks at an address, locating only if the tape is not known to be there. After a
// read of blocks 0 to 9 currentBlock is 10, so a read at 10 follows on without a locate. Zero
// blocks transfer nothing, though a different address still causes the locate.
uint32_t ScsiIfRead(ScsiDevice* d, int block, void* buffer, int blocks) {
    uint32_t code = 0;
    if (block != d->currentBlock) {
        code = ScsiLibLocate(d, 0, 0, block);
        if (code)
            ScsiError(d, code, "ScsiIfRead: ScsiLibLocate(%d).", block);
        else
            d->currentBlock = block;
    }
    if (!code) {
        int received = 0;
        code =
            ScsiLibReadBlock(d, buffer, blocks, blocks * d->blockLength, d->fixedBlock, &received);
        // The caller asked for whole blocks at an address: fewer bytes than that, even with a
        // good status, leave part of its buffer stale and the position unknown.
        if (!code && received < blocks * d->blockLength) code = kScsiSReadError;
        if (code)
            ScsiError(d, code, "ScsiIfRead: ScsiLibReadBlock addr(%d) n_blk(%d)", block, blocks);
    }
    // Any nonzero code gives up the position, even if some chunks arrived, and so forces a locate
    // on the next call for a real address.
    if (code)
        d->currentBlock = -1;
    else
        d->currentBlock += blocks;
    return ScsiStatusIfReturn(code);
}

// Uses the same position rule as ScsiIfRead, so consecutive runs are written without a locate
// between them: 102-block frames at 0, 102 and 204 follow on from one another.
uint32_t ScsiIfWrite(ScsiDevice* d, int block, const void* buffer, int blocks) {
    uint32_t code = 0;
    if (block != d->currentBlock) {
        code = ScsiLibLocate(d, 0, 0, block);
        if (code)
            ScsiError(d, code, "ScsiIfWrite: ScsiLibLocate(%d).", block);
        else
            d->currentBlock = block;
    }
    if (!code) {
        code = ScsiLibWriteBlock(d, buffer, blocks, blocks * d->blockLength, d->fixedBlock);
        if (code)
            ScsiError(d, code, "ScsiIfWrite: ScsiLibWriteBLock addr(%d) n_blk(%d)", block, blocks);
    }
    // The early warning counts as a nonzero code here: the blocks are on the tape, yet the next
    // write locates first.
    if (code)
        d->currentBlock = -1;
    else
        d->currentBlock += blocks;
    return ScsiStatusIfReturn(code);
}

uint32_t ScsiIfClose(ScsiDevice* d, void*) {
    const uint32_t code = ScsiLibClose(d);
    if (code) ScsiError(d, code, "ScsiIfClose: ScsiLibClose( %s )", d->devicePath);
    return ScsiStatusIfReturn(code);
}
