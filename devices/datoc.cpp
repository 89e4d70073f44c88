// The table of contents: the repository file (written to a temporary file and renamed, so a
// crash or a full disk leaves the last good one) and the six checksummed copies on tape,
// written and read through the card's deck and double buffer.
#include "devices/datoc.h"

#include "devices/dablock.h"
#include "devices/daconfig.h"
#include "devices/dadeck.h"
#include "devices/dadma.h"
#include "devices/daerror.h"
#include "devices/dalogic.h"
#include "devices/dastate.h"
#include "devices/davolume.h"
#include "platform/devclock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Keeps one volume's table of contents in global memory and moves it between there, a repository
// file and tape. A tape session is openTOC, then writeTOC or readTOC, then closeTOC: opening
// resets the record counters, and closing hands over the last written frame or, after a read,
// saves the table in memory to the repository. writeTOC passes payloads through writeEncoded,
// tocEncodeRecord and writeToTape; readTOC goes through readEncoded, readFromTape and
// tocCheckRecord. File and tape share the same big-endian images of header and entries, and both
// readers replace the globals after their checks have passed.
tocHeader_t dvVolumeHeader;
// One character per tape frame, with a space as the fill value. The array is a whole number of
// 512-byte pieces, 422 * 512 = 216064, slightly more than the 216000 frames a header may claim.
char FrameMap[kTocMapPieces * 512];
dvDataBlockEntry_t DataBlockEntries[kTocMaxEntries];
// Receives the header from readTOC(1), so a caller can look at a tape's root without changing
// dvVolumeHeader.
tocHeader_t tempTOC;
tocReadStats_t tocReadStats;

namespace {

constexpr const char* kTocModule = "dvToc";
// Records moved so far in the current session. The position inside a tape frame is derived from
// these counts alone, so openTOC must zero them before the first record.
int writeCounter = 0, readCounter = 0;
uint8_t* writeFrame = nullptr;
const uint8_t* readFrame = nullptr;
// Which map pieces and entries the current readTOC has already accepted; they settle duplicates
// among the six copies and reveal gaps at the end.
bool seenMap[kTocMapPieces];
bool seenEntry[kTocMaxEntries];

// Copying through memcpy lets p have any alignment.
uint32_t Be(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return ntohl(v);
}
void PutBe(uint8_t* p, uint32_t v) {
    v = htonl(v);
    std::memcpy(p, &v, 4);
}
// Copies n bytes, turning the int32 words in [from, to) between host and big-endian order.
void SwapCopy(uint8_t* out, const void* in, size_t n, size_t from, size_t to) {
    // The whole block is copied first, so text and padding outside the range keep their byte
    // order; the words inside it are then overwritten in big-endian form.
    std::memcpy(out, in, n);
    for (size_t at = from; at + 4 <= to; at += 4)
        PutBe(out + at, *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(in) + at));
}
void SwapBack(void* out, const uint8_t* in, size_t n, size_t from, size_t to) {
    std::memcpy(out, in, n);
    for (size_t at = from; at + 4 <= to; at += 4) {
        const uint32_t v = Be(in + at);
        std::memcpy(static_cast<uint8_t*>(out) + at, &v, 4);
    }
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. An interrupted
// call is repeated, and a return of zero counts as failure, which keeps the loop from spinning.
bool FullWrite(int fd, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    while (n > 0) {
        const ssize_t w = write(fd, b, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        b += w, n -= size_t(w);
    }
    return true;
}
// End of file before n bytes is a failure, which is how readTOCFromDisk notices a truncated file.
bool FullRead(int fd, void* p, size_t n) {
    uint8_t* b = static_cast<uint8_t*>(p);
    while (n > 0) {
        const ssize_t r = read(fd, b, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        b += r, n -= size_t(r);
    }
    return true;
}

// The format skips the first word of the line and needs all four numbers after it; a line with
// three gives false. On failure tc may be partly filled and must not be used.
bool ReadStartTimecode(tcTimeCode_t* tc) {
    char line[256];
    return readConfigFileEntry("START_TIMECODE", line) == 0 &&
           std::sscanf(line, "%*s %d:%d:%d:%d", &tc->hours, &tc->minutes, &tc->seconds,
                       &tc->frames) == 4;
}

} // namespace

// The first 104 bytes are 26 int32 words: 8 single values, 4 timecodes of 4 words and 2 spare
// words. The name follows at 104 and the two addresses at 168 and 172, which are stored as zero
// because they mean nothing outside the process. A new integer field would have to move these
// offsets too.
void tocHeaderToDisk(const tocHeader_t& in, uint8_t* out) {
    SwapCopy(out, &in, sizeof in, 0, 104);
    PutBe(out + 168, 0);
    PutBe(out + 172, 0);
}
void tocHeaderFromDisk(const uint8_t* in, tocHeader_t* out) {
    SwapBack(out, in, sizeof *out, 0, 104);
    out->volumeName[63] = 0; // a name from outside is always terminated
    out->frameMapAddress = out->entriesAddress = 0;
}
// After the 64-byte name come 8 int32 words: frames, the four parts of start, format, state and
// marker. That gives the swapped range 64 to 96; the remaining 160 bytes are copied as they are.
void tocEntryToDisk(const dvDataBlockEntry_t& in, uint8_t* out) {
    SwapCopy(out, &in, sizeof in, 64, 96);
}
void tocEntryFromDisk(const uint8_t* in, dvDataBlockEntry_t* out) {
    SwapBack(out, in, sizeof *out, 64, 96);
    out->name[63] = 0;
}

int computeTOCSize() {
    const tocHeader_t& h = dvVolumeHeader;
    if (h.tapeFrames <= 0 || h.maxDataBlocks <= 0) return -1;
    // Rounds up to whole pieces: 1000 frames need (1000 + 511) / 512 = 2.
    const int pieces = (h.tapeFrames + 511) / 512;
    // One copy holds 486 root records, the map pieces and one record per entry. Adding 971, which
    // is 486 + 485, counts the roots and rounds up to whole frames, and 12 is two such sizes for
    // each of the six copies. With 100 entries and 2 pieces it is 1073 / 486 = 2, so 24 frames.
    return (h.maxDataBlocks + pieces + 971) / kTocRecordsPerFrame * 12;
}

std::string tocFilePath(const char* volumeName) {
    const std::string repo = getRepositoryPath();
    if (repo.empty()) return "";
    return repo + "/" + volumeName + "/" + volumeName + ".TOC";
}

// Builds the complete file in memory, writes it to a temporary name beside the target and renames
// it into place. The name is checked before it becomes part of a path, and the counts before they
// size the image or index the global arrays.
int writeTOCToDisk(const char* volumeName, int) {
    dvLogf(8, 8, "writeTOCToDisk called\n");
    if (!volumeName || !*volumeName)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "%s:%i: Empty volume name.\n",
                        kTocModule, __LINE__);
    if (!dvVolumeNameValid(volumeName))
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "Invalid volume name.\n");
    const std::string repo = getRepositoryPath();
    if (repo.empty()) return -1;
    const std::string dir = repo + "/" + volumeName;
    // An existing directory is the normal case after the first save.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                        "errno: %i Error creating volume directory: %s\n", errno, dir.c_str());
    const std::string path = tocFilePath(volumeName), temp = path + ".new";
    const tocHeader_t& h = dvVolumeHeader;
    if (h.tapeFrames < 0 || h.tapeFrames > kTocMaxFrames || h.maxDataBlocks < 0 ||
        h.maxDataBlocks > kTocMaxEntries)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                        "%s: %i: Error writing TOC file %s\n", kTocModule, __LINE__, path.c_str());
    // O_TRUNC drops what an interrupted save may have left under the temporary name, and
    // O_NOFOLLOW makes the open fail when that name is a symbolic link.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "Error opening TOC file %s\n",
                        path.c_str());
    // Header, one byte per frame, then 256 bytes per entry: 1000 frames and 100 entries give 176 +
    // 1000 + 25600 = 26776 bytes. readTOCFromDisk expects exactly this layout.
    std::vector<uint8_t> image(176 + size_t(h.tapeFrames) + size_t(h.maxDataBlocks) * 256);
    tocHeaderToDisk(h, image.data());
    std::memcpy(image.data() + 176, FrameMap, size_t(h.tapeFrames));
    uint8_t* entries = image.data() + 176 + h.tapeFrames;
    for (int i = 0; i < h.maxDataBlocks; ++i)
        tocEntryToDisk(DataBlockEntries[i], entries + 256 * size_t(i));
    // fsync comes before the rename, so the final name is not given to data that has yet to reach
    // the disk.
    const bool written = FullWrite(fd, image.data(), image.size()) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
        // perror comes before unlink, since unlink may change errno.
        std::perror("TOC write failed");
        unlink(temp.c_str());
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                        "%s: %i: Error writing TOC file %s\n", kTocModule, __LINE__, path.c_str());
    }
    return 0;
}

int readTOCFromDisk(const char* volumeName) {
    dvLogf(8, 8, "readTOCFromDisk called\n");
    // A missing installation variable returns 1, so a caller can tell it from a missing or damaged
    // table.
    if (!std::getenv("ZUZ_HOME")) {
        dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                 "\aEnvironment variable ZUZ_HOME not set.\n");
        return 1;
    }
    if (!volumeName || !*volumeName)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "%s:%i: Empty volume name.\n",
                        kTocModule, __LINE__);
    if (!dvVolumeNameValid(volumeName))
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "Invalid volume name.\n");
    const std::string path = tocFilePath(volumeName);
    // An unknown repository gives an empty path, which fails here and is reported as an open
    // error.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "Error opening TOC file %s\n",
                        path.c_str());
    // Everything is read and checked before the volume state is touched: a corrupt file leaves
    // the mounted state as it was.
    uint8_t raw[176];
    tocHeader_t h;
    bool ok = FullRead(fd, raw, sizeof raw);
    if (ok) tocHeaderFromDisk(raw, &h);
    // These limits must hold before the counts size the buffer below and, later, the copies into
    // the fixed global arrays.
    ok = ok && h.tapeFrames >= 0 && h.tapeFrames <= kTocMaxFrames && h.maxDataBlocks > 0 &&
         h.maxDataBlocks <= kTocMaxEntries;
    std::vector<uint8_t> rest;
    if (ok) {
        rest.resize(size_t(h.tapeFrames) + size_t(h.maxDataBlocks) * 256);
        ok = FullRead(fd, rest.data(), rest.size());
        uint8_t extra;
        ok = ok && read(fd, &extra, 1) == 0; // nothing after the entries
    }
    close(fd);
    if (!ok)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "Error reading TOC file %s\n",
                        path.c_str());
    dvVolumeHeader = h;
    // Blanking the whole map and table first keeps a longer previous volume from showing through
    // behind a shorter one.
    std::memset(FrameMap, ' ', sizeof FrameMap);
    std::memcpy(FrameMap, rest.data(), size_t(h.tapeFrames));
    std::memset(DataBlockEntries, 0, sizeof DataBlockEntries);
    for (int i = 0; i < h.maxDataBlocks; ++i)
        tocEntryFromDisk(rest.data() + h.tapeFrames + 256 * size_t(i), &DataBlockEntries[i]);
    return 0;
}

// Lays out 224 big-endian words: type, index, count, the overall checksum, a mode of 1, the
// checksum of the first three, the payload checksum and the type again, with the payload from byte
// 384 to the end. Each checksum is the negated sum, so a reader adds everything up and expects
// zero. The payload must supply 512 bytes, or be null for zeros.
void tocEncodeRecord(uint8_t* r, const void* payload, int32_t type, int32_t index, int32_t count) {
    std::memset(r, 0, kTocRecordBytes);
    PutBe(r + 0, uint32_t(type));
    PutBe(r + 4, uint32_t(index));
    PutBe(r + 8, uint32_t(count));
    if (payload) std::memcpy(r + 384, payload, 512);
    PutBe(r + 16, 1);
    // For type 2, index 3 and count 10 this stores -15, or 0xfffffff1, in wrapping unsigned
    // arithmetic.
    PutBe(r + 20, 0u - (uint32_t(type) + uint32_t(index) + uint32_t(count)));
    uint32_t payloadSum = 0;
    // The step of 2 sums every second payload word. tocCheckRecord must use the same step; the
    // words in between are covered by the overall checksum.
    for (int w = 0; w < 128; w += 2)
        payloadSum += Be(r + 384 + 4 * w);
    PutBe(r + 24, 0u - payloadSum);
    PutBe(r + 28, uint32_t(type));
    uint32_t sum = 0;
    for (int w = 0; w < 224; ++w)
        sum += Be(r + 4 * w);
    // Written last because it covers all other words, its own still being zero from the memset
    // while the sum is taken.
    PutBe(r + 12, 0u - sum);
}

// The overall sum is tested first, then whatever the mode asks for. A pass says that the record is
// consistent, not that its type is known: an all-zero record passes with mode 0, and readTOC
// counts it as omitted.
int tocCheckRecord(const uint8_t* r) {
    uint32_t sum = 0;
    for (int w = 0; w < 224; ++w)
        sum += Be(r + 4 * w);
    if (sum != 0) return -1;
    const uint32_t mode = Be(r + 16);
    if (mode == 0) {
        for (int i = 36; i < 384; ++i)
            if (r[i]) return -1;
        return 0;
    }
    if (mode != 1) return 0;
    if (Be(r + 20) + Be(r + 0) + Be(r + 4) + Be(r + 8) != 0) return -1;
    uint32_t payloadSum = 0;
    for (int w = 0; w < 128; w += 2)
        payloadSum += Be(r + 384 + 4 * w);
    if (payloadSum + Be(r + 24) != 0) return -1;
    return Be(r + 28) == Be(r + 0) ? 0 : -1;
}

// Copies records into the current frame buffer and hands that buffer over when the first record of
// the next frame arrives. The last frame, full or not, is therefore still pending after the final
// call and closeTOC must write it.
int writeToTape(const uint8_t* record) {
    // The first frame takes 485 records and later ones 486, so new frames begin at counts 0, 485,
    // 971 and so on. readFromTape uses the same rule; changing one side alone would shift every
    // record after the first frame.
    if (writeCounter == 0 || writeCounter % kTocRecordsPerFrame == kTocRecordsPerFrame - 1) {
        const int frames = writeCounter == 0 ? 0 : 1 + writeCounter / kTocRecordsPerFrame;
        if (writeCounter != 0) {
            const int r = dvWriteBuffer(dvState.transferHandle);
            if (r != 0) {
                dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "Error writing frame %d\n", frames);
                return r;
            }
        }
        void* b = nullptr;
        const int r = dvGetWriteBuffer(dvState.transferHandle, &b);
        if (r != 0) {
            dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                     "dvGetWriteBuffer failed for frameNumber %d\n", frames);
            return r;
        }
        writeFrame = static_cast<uint8_t*>(b);
    }
    const int line = writeCounter < kTocRecordsPerFrame - 1
                         ? writeCounter
                         : (writeCounter - (kTocRecordsPerFrame - 1)) % kTocRecordsPerFrame;
    std::memcpy(writeFrame + size_t(line) * kTocRecordBytes, record, kTocRecordBytes);
    ++writeCounter;
    return 0;
}

// The counterpart of writeToTape: the buffer in use is released before the next one is requested,
// so record is a copy that outlives the frame. The counter moves on success alone.
int readFromTape(int, uint8_t* record, int) {
    if (readCounter == 0 || readCounter % kTocRecordsPerFrame == kTocRecordsPerFrame - 1) {
        if (readCounter != 0) {
            const int r = dvReleaseReadBuffer(dvState.transferHandle);
            if (r != 0) {
                dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                         "%s:%i: Error releasing read buffer.\n", kTocModule, __LINE__);
                return r;
            }
        }
        void* b = nullptr;
        const int r = dvGetReadBuffer(dvState.transferHandle, &b);
        // A frame reported with a data error is still used, because the checksums in each record
        // tell which of its records survived.
        if (r != 0 && dvErrorInfo.code != kDvDataError) {
            dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "%s:%i: Error getting read buffer.\n",
                     kTocModule, __LINE__);
            return r;
        }
        readFrame = static_cast<const uint8_t*>(b);
    }
    const int line = readCounter < kTocRecordsPerFrame - 1
                         ? readCounter
                         : (readCounter - (kTocRecordsPerFrame - 1)) % kTocRecordsPerFrame;
    std::memcpy(record, readFrame + size_t(line) * kTocRecordBytes, kTocRecordBytes);
    ++readCounter;
    return 0;
}

int writeEncoded(const void* payload, int32_t type, int32_t index, int32_t count) {
    uint8_t record[kTocRecordBytes];
    tocEncodeRecord(record, payload, type, index, count);
    return writeToTape(record);
}

// Separates two failures: -2 means no further record can be had and readTOC stops, while -1
// rejects this record and reading goes on.
int readEncoded(int, uint8_t* record, int) {
    if (readFromTape(0, record, 0) != 0) {
        dvLog(5, 5, "Error reading tape for TOC\n");
        return -2; // the tape gives nothing more
    }
    return tocCheckRecord(record);
}

// Prepares format, DMA and counters in the same way for both directions, then starts the deck
// request and the transfer for the one chosen. Without a card it notes the flags, clears the error
// record and succeeds.
int openTOC(int flags) {
    dvLogf(8, 8, "openTOC called\n");
    clearErrorInfo();
    // closeTOC chooses its ending from this value, so it has to stay unchanged until the session
    // is closed.
    dvState.openFlags = flags;
    if (dvState.mountFlags & kMountNoCard) return 0;
    hlXlxConfigureFormat(dvState.format == 2 ? 2 : dvState.format == 3 ? 3 : 0, 0);
    if (dvState.dmaAllocated) {
        dvLog(5, 6, "Warning, reallocating DMA engine for TOC access\n");
        hlAbortDma();
    }
    if (const int r = hlDmaGetBuffer(); r != 0) {
        dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "%s:%i: Error allocating dma structures.\n",
                 kTocModule, __LINE__);
        return r;
    }
    dvState.dmaAllocated = 1;
    dvState.blockFrames = 5000;
    dvNewTransferHandle(); // the table's transfer; an earlier block's handle is refused
    CardWord(kCardControlBlock + 220) = 1;
    writeCounter = readCounter = 0;
    writeFrame = nullptr;
    readFrame = nullptr;
    const int type = dvState.timecodeType;
    if (flags == 0x10000) {
        tcTimeCode_t start;
        if (!ReadStartTimecode(&start)) return dvSetErrorCode(kDvFailed), -1;
        std::memset(FrameMap, ' ', 1000);
        dwnldBitmap();
        tcTimeCode_t from;
        // Reading starts 120 seconds past the configured start: 01:00:00:00 becomes 01:02:00:00,
        // which is 3000 frames further at type 25.
        tcAddFrames(&from, start.hours, start.minutes, start.seconds, start.frames,
                    tcSecondsToFrames(120, type), type);
        dvState.currentFrame = 0;
        dvState.errorListIndex = 0;
        CardWord(kCardControlBlock + 248) = 0;
        CardWord(kCardControlBlock + 244) = 0;
        dvClearCardErrorList();
        if (const int r = hl422ReadDataFramesRequest(from.hours, from.minutes, from.seconds,
                                                     from.frames, from.hours, from.minutes,
                                                     from.seconds, from.frames, 0, 1000);
            r != 0)
            return r;
        return hlDmaStartRead();
    }
    if (flags == 0x20000) {
        const tocHeader_t& h = dvVolumeHeader;
        tcTimeCode_t to;
        // The last reserved frame, counted inclusively: a start of 01:00:00:00 with 24 frames ends
        // at 01:00:00:23. tocFrames is used here before writeTOC recomputes it, so the header must
        // already hold it when a write is opened.
        tcAddFrames(&to, h.startTC.hours, h.startTC.minutes, h.startTC.seconds, h.startTC.frames,
                    h.tocFrames - 1, type);
        if (const int r = hl422WriteDataFramesRequest(
                h.startTC.hours, h.startTC.minutes, h.startTC.seconds, h.startTC.frames,
                h.startTC.hours, h.startTC.minutes, h.startTC.seconds, h.startTC.frames,
                h.tocFrames + 500, to.hours, to.minutes, to.seconds, to.frames);
            r != 0)
            return r;
        return hlDmaStartWrite();
    }
    return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "unsuported flag on open\n");
}

int closeTOC() {
    dvLogf(8, 8, "closeTOC called\n");
    clearErrorInfo();
    if (dvState.mountFlags & kMountNoCard) return 0;
    // Failures are collected rather than returned at once, so the buffers are freed and the
    // counters reset on every path below.
    int result = 0;
    if (dvState.openFlags == 0x20000) {
        hl422WriteDataFramesEnd();
        // Hands over the frame writeToTape left pending; with no records written there is no
        // buffer to send.
        if (writeCounter > 0 && dvWriteBuffer(dvState.transferHandle) != 0) result = -1;
        hlDmaEndWrite();
        // The deck says it has finished; a deck that never does ends the wait, bounded.
        if (dvAwaitDeckFinished() != 0) result = -1;
    } else if (dvState.openFlags == 0x10000) {
        // Sends the map again, since openTOC sent a blanked one and readTOC may have replaced it
        // since.
        dwnldBitmap();
        hlDmaEndRead();
        if (!(dvState.mountFlags & kMountReadOnly) &&
            writeTOCToDisk(dvVolumeHeader.volumeName) != 0)
            result = dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "Error writing TOC to disk\n");
    }
    hlDmaFreeBuffer();
    dvState.dmaAllocated = 0;
    DevClockSleepTicks(30);
    if (dvState.openFlags == 0x10000) {
        hl422Stop();
        DevClockSleepTicks(40);
    }
    writeCounter = readCounter = 0;
    return result;
}

// Each copy is a run of root records, then the map pieces, then the entries, with no alignment of
// copies to frames. With 1000 frames and 100 entries a copy is 486 + 2 + 100 = 588 records, and
// six copies make 3528 records in 8 tape frames.
int writeTOC() {
    dvLogf(8, 8, "writeTOC called\n");
    if (dvState.mountFlags & kMountReadOnly)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "Volume mounted as read only\n");
    dvState.mountFlags |= kMountTocOnTape;
    tocHeader_t& h = dvVolumeHeader;
    // Must precede the encoding of the root, which stores this size on tape.
    h.tocFrames = computeTOCSize();
    if (h.tocFrames < 0)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__, "%s:%i: Error computing TOC size\n",
                        kTocModule, __LINE__);
    uint8_t root[512] = {};
    tocHeaderToDisk(h, root);
    const int pieces = (h.tapeFrames + 511) / 512;
    for (int copy = 0; copy < 6; ++copy) {
        // A frame's worth of identical roots spreads over two frames in the first copy, 485 in one
        // and 1 in the next, so losing one of them still leaves a root.
        for (int i = 0; i < kTocRecordsPerFrame; ++i)
            if (writeEncoded(root, 1, 0, 1) != 0) return -1;
        for (int j = 0; j < pieces; ++j) {
            uint8_t piece[512];
            std::memset(piece, ' ', sizeof piece);
            // The last piece may be short: with 1000 frames piece 1 copies 488 characters and
            // keeps 24 spaces.
            std::memcpy(piece, FrameMap + 512 * j, size_t(std::min(512, h.tapeFrames - 512 * j)));
            if (writeEncoded(piece, 2, j, pieces) != 0) return -1;
        }
        for (int j = 0; j < h.maxDataBlocks; ++j) {
            uint8_t payload[512] = {};
            tocEntryToDisk(DataBlockEntries[j], payload);
            // Record j also carries entry j + 1 in its second half, and the last record leaves
            // that half zero. readTOC takes entry j from the first half.
            if (j + 1 < h.maxDataBlocks) tocEntryToDisk(DataBlockEntries[j + 1], payload + 256);
            if (writeEncoded(payload, 3, j, h.maxDataBlocks) != 0) return -1;
        }
    }
    return 0;
}

// Gathers the table from whichever copies are readable: bad records are counted and skipped, and a
// piece lost in one copy can come from a later one. Contradictory counts end the read at once.
// With rootOnly set, the first acceptable root goes to tempTOC and the function returns.
int readTOC(int rootOnly) {
    dvLogf(8, 8, "readTOC called\n");
    std::memset(seenMap, 0, sizeof seenMap);
    std::memset(seenEntry, 0, sizeof seenEntry);
    tocReadStats = {};
    int mapCount = -1, entryCount = -1;
    uint8_t r[kTocRecordBytes];
    // Read into a copy: a tape that fails its checks leaves the mounted table as it was.
    tocHeader_t header = dvVolumeHeader;
    std::vector<char> map(FrameMap, FrameMap + sizeof FrameMap);
    std::vector<dvDataBlockEntry_t> entries(DataBlockEntries, DataBlockEntries + kTocMaxEntries);
    // The bound ends the loop on a tape that keeps delivering; 56000 records exceed five copies of
    // the largest table, at 486 + 422 + 10000 = 10908 each.
    for (int n = 0; n < 56000; ++n) {
        const int checked = readEncoded(0, r, 0);
        if (checked == -2) break; // nothing more comes: what was read is judged below
        if (checked != 0) {
            ++tocReadStats.rejected;
            dvLog(9, 9, "<info> readEncoded returned an error\n");
            continue;
        }
        const int32_t type = int32_t(Be(r)), index = int32_t(Be(r + 4)), count = int32_t(Be(r + 8));
        if (type == 1) {
            tocHeader_t h;
            tocHeaderFromDisk(r + 384, &h);
            // A root with impossible counts is refused as the disk read refuses it.
            if (h.tapeFrames < 0 || h.tapeFrames > kTocMaxFrames || h.maxDataBlocks <= 0 ||
                h.maxDataBlocks > kTocMaxEntries) {
                ++tocReadStats.rejected;
                continue;
            }
            ++tocReadStats.root;
            if (rootOnly) {
                tempTOC = h;
                return 0;
            }
            // The last acceptable root wins, whereas for map pieces and entries the first one
            // does.
            header = h;
        } else if (type == 2) {
            ++tocReadStats.bitmap;
            if (mapCount < 0) mapCount = count;
            if (count != mapCount)
                return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                                "Error: conflicting record count for BitMap\n");
            // The index is checked before it addresses seenMap and the map copy. A bad one ends
            // the read here, while a bad entry index is passed over and shows up below if an entry
            // is missing.
            if (index < 0 || index >= mapCount || index >= kTocMapPieces)
                return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                                "Error:  record index out of range for BitMap\n");
            if (!seenMap[index]) {
                std::memcpy(map.data() + 512 * index, r + 384, 512);
                seenMap[index] = true;
            }
        } else if (type == 3) {
            ++tocReadStats.dataBlock;
            if (entryCount < 0) entryCount = count;
            if (count != entryCount)
                return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                                "Error: conflicting record count for DataBlock Index\n");
            if (index >= 0 && index < entryCount && index < kTocMaxEntries && !seenEntry[index]) {
                tocEntryFromDisk(r + 384, &entries[size_t(index)]);
                seenEntry[index] = true;
            }
        } else {
            ++tocReadStats.omitted;
        }
    }
    dvLogf(6, 6, "TOC read Stats: Rejected: %d  Root: %d  BitMap: %d DataBlock: %d omitted: %d\n",
           tocReadStats.rejected, tocReadStats.root, tocReadStats.bitmap, tocReadStats.dataBlock,
           tocReadStats.omitted);
    // With rootOnly set, getting here means the loop ended without an acceptable root.
    if (rootOnly || tocReadStats.root == 0)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                        "Error, No valid TOC root record readable in TOC\n");
    const int pieces = (header.tapeFrames + 511) / 512;
    // The count carried by the map records must agree with the tape length in the root; a table of
    // zero frames has no map records and passes.
    if (mapCount >= 0 && mapCount != pieces)
        return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                        "Error: conflicting record count for BitMap\n");
    for (int i = 0; i < pieces; ++i)
        if (!seenMap[i])
            return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                            "Error, Missing BitMap record %d\n", i);
    for (int i = 0; i < header.maxDataBlocks; ++i)
        if (!seenEntry[i])
            return dvReport(kDvFailed, 5, 5, kTocModule, __LINE__,
                            "Error, Missing DataBlock record %d\n", i);
    // Header, map and entries are replaced together after the last check, so no earlier return
    // leaves a mixture of two tables.
    dvVolumeHeader = header;
    std::memcpy(FrameMap, map.data(), sizeof FrameMap);
    std::copy(entries.begin(), entries.end(), DataBlockEntries);
    return 0;
}
