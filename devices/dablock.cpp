// Data blocks and video edits on a mounted volume, through the card's deck and double buffer.
#include "devices/dablock.h"

#include "devices/daconfig.h"
#include "devices/dadeck.h"
#include "devices/dadma.h"
#include "devices/daerror.h"
#include "devices/dalogic.h"
#include "devices/dastate.h"
#include "devices/datoc.h"
#include "devices/davolume.h"
#include "platform/cardbus.h"
#include "platform/devclock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

// Records and plays data blocks and video edits through a card that drives a tape deck and moves
// frames by DMA. A transfer starts with dvOpen or dvSetEdit, which set up the card, ask the deck
// for frames, start the DMA and return a handle. Frames then pass one at a time through the read
// or write buffer calls, which check that handle against dvState.transferHandle. dvClose or
// dvEndEdit stops the deck and DMA and frees the buffer; for a data write dvClose also advances
// the next free position and saves the table. currentBlock is the shared table index of the open
// block, -1 before the first open.
int currentBlock = -1;

namespace {

constexpr const char* kBlockModule = "dvBlock";
constexpr int kWriteBatchFrames = 8;
// Both counters start at 1, so -1 can stand for no handle and the negative-handle checks hold.
int nextTransferHandle = 1, nextEditHandle = 1;
int editHandle = -1;
// Frames to be buffered before a no-tape recording is triggered; dvSetEdit sets it again for each
// edit from the configuration.
int noTapeTriggerFrames = 40;
int replacedBlock = -1; // the entry a replacing write marks removed once its close succeeded
int unclosedWrite = -1; // the entry of a write opened and not yet closed
// Allocated on the first delivery that needs reordering, then reused for later frames.
uint8_t* swapBuffer = nullptr;

// The offset is in bytes from the start of the card's control block, so neighbouring 32-bit words
// are 4 apart.
int32_t& ControlWord(uint32_t offset) {
    return const_cast<int32_t&>(CardWord(kCardControlBlock + offset));
}

// Valid only once an open has set currentBlock; at -1 the index would fall before the table.
dvDataBlockEntry_t& Current() {
    return DataBlockEntries[currentBlock];
}

// The frame handed out for a read: the card's frame, or its reordered copy on revision 0.
void* Deliver(void* frame) {
    if (dvState.cardRevision != 0) return frame;
    // One MiB covers the 54432 * 8 = 435456 bytes that swapBytes writes. There is a single buffer,
    // so the next delivered frame overwrites the last.
    if (!swapBuffer) swapBuffer = static_cast<uint8_t*>(aligned_alloc(4096, 1 << 20));
    swapBytes(swapBuffer, frame);
    return swapBuffer;
}

// The card set up for a transfer of the format: its frame size known, its logic loaded and
// the double buffer allocated. 0, or the failing step's value.
int PrepareTransfer(int format) {
    int32_t size = 0;
    if (dvGetFrameSize(format, &size) != 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Invalid data format in open\n");
    if (const int r = hlXlxConfigureFormat(format, 0); r != 0) {
        dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Error Configuring Xilinx\n");
        return r;
    }
    if (const int r = hlDmaGetBuffer(); r != 0) {
        dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                 "%s:%i: Error allocating dma structures.\n", kBlockModule, __LINE__);
        return r;
    }
    // Set only after the buffer exists. dvOpen reads it to tell that an earlier transfer still
    // holds the DMA engine even though no block is open.
    dvState.dmaAllocated = 1;
    return 0;
}

// A block whose write was never closed holds nothing the table may count: its entry is free
// again (a block it was to replace stays in use) and the next free position stays.
void AbandonWrite() {
    // The state test limits the clearing to an entry that dvOpen got as far as marking in use.
    // nextFreeTC needs no repair, because dvClose moves it only on success.
    if (unclosedWrite >= 0 && DataBlockEntries[unclosedWrite].state == kEntryInUse)
        std::memset(&DataBlockEntries[unclosedWrite], 0, sizeof(dvDataBlockEntry_t));
    unclosedWrite = -1;
    replacedBlock = -1;
}

} // namespace

// Puts -1 in the first word of every record, which matches no frame because dvGetReadBuffer
// compares that word with a frame number counted from 0. It has to run before the deck plays, or
// it could wipe errors already reported for the new transfer.
void dvClearCardErrorList() {
    for (uint32_t i = 0; i < kCardErrorRecords; ++i)
        for (uint32_t w = 0; w < 3; ++w)
            CardWord(kCardTransferArea + 16 * i + 4 * w) = w == 0 ? -1 : 0;
}

// Polls the deck's finished word and returns 0 as soon as it reads 1, without sleeping if it is
// already set. Both ways of giving up, a broken bus and the time limit, report an error, which
// dvClose treats as a failed write.
int dvAwaitDeckFinished() {
    // 25 ticks between looks, at most ten minutes of the device clock.
    for (int looks = 0; CardWord(kDeckParameterBlock + 108) != 1; ++looks) {
        // A card whose bus stopped answering never says it finished: no point waiting.
        if (CardBusBroken(dvState.driverDescriptor))
            return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                            "The card does not answer: the recording cannot finish.\n");
        // 60 * 100 * 10 / 25 gives 2400 looks; at 25 ticks each that is 60000 ticks, ten minutes
        // at 100 ticks a second.
        if (looks >= 60 * 100 * 10 / 25)
            return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                            "The deck never finished the recording.\n");
        DevClockSleepTicks(25);
    }
    return 0;
}

// Moves FrameMap in 36 pieces of 6000 bytes, 216000 in all. dvClose calls it before logOffsetToTC
// so that the map covers the frames just recorded.
int upldBitmap() {
    dvLogf(8, 8, "upldBitmap called\n");
    for (int i = 0; i < 36; ++i)
        hl422UpLoadBitmap(6000 * i, 6000, FrameMap + 6000 * i);
    return 0;
}
// Uses the same 36 pieces of 6000 bytes as upldBitmap, so the two must keep the same piece size
// and count.
int dwnldBitmap() {
    dvLogf(8, 8, "dwnldBitmap called\n");
    for (int i = 0; i < 36; ++i)
        hl422DwnLoadBitmap(6000 * i, 6000, FrameMap + 6000 * i);
    return 0;
}

// Gathers the even bytes of each 8-byte group in front of the odd ones: 0 1 2 3 4 5 6 7 becomes 0
// 2 4 6 1 3 5 7. It handles 54432 groups whatever the format, so both buffers must hold 435456
// bytes.
int swapBytes(void* destination, const void* source) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    for (int g = 0; g < 54432; ++g, d += 8, s += 8) {
        // The group is copied out before anything is stored, so destination and source may be the
        // same buffer.
        const uint8_t in[8] = {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]};
        d[0] = in[0], d[1] = in[2], d[2] = in[4], d[3] = in[6];
        d[4] = in[1], d[5] = in[3], d[6] = in[5], d[7] = in[7];
    }
    return 0;
}

// Finds the timecode one second past the end of a run of frames, walking FrameMap from the given
// start and skipping positions that hold no usable frame. dvClose makes the result the volume's
// next free position.
int logOffsetToTC(int h, int m, int s, int f, int frames, tcTimeCode_t* result) {
    const tocHeader_t& hd = dvVolumeHeader;
    const int type = dvState.timecodeType;
    const int base =
        tcToFrames(h, m, s, f, type) - tcToFrames(hd.startTC.hours, hd.startTC.minutes,
                                                  hd.startTC.seconds, hd.startTC.frames, type);
    int offset = base;
    for (int counted = 0; counted < frames; ++offset) {
        // Stops a start before the volume's first timecode as well as a walk off the end of the
        // tape, before FrameMap is indexed.
        if (offset < 0 || offset >= hd.tapeFrames)
            return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                            "%s:%i: Frame map over run, abs offset = %i, baseOffset = %i\n",
                            kBlockModule, __LINE__, offset, base);
        // Only ' ' and '.' count as frames; other marks use up tape without counting. For 3 frames
        // from offset 10 with a bad mark at 11, offsets 10, 12 and 13 count and the walk ends at
        // 14.
        if (FrameMap[offset] == ' ' || FrameMap[offset] == '.') ++counted;
    }
    // offset is already one past the last counted frame, and the extra second leaves a gap before
    // the next block. With zero frames the result is the start plus that second.
    tcAddFrames(result, hd.startTC.hours, hd.startTC.minutes, hd.startTC.seconds, hd.startTC.frames,
                offset + tcSecondsToFrames(1, type), type);
    return tcValidateTC(result->hours, result->minutes, result->seconds, result->frames, type) == 0
               ? 0
               : -1;
}

int strToTC(const char* text, tcTimeCode_t* tc) {
    int v[4] = {0, 0, 0, 0};
    // Fields left out stay 0, so "1:2" gives 1:2:0:0. Null text or text without a leading number
    // fails and leaves tc untouched.
    const int n = text ? std::sscanf(text, "%d:%d:%d:%d", &v[0], &v[1], &v[2], &v[3]) : 0;
    if (n < 1)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                        "%s:%i: Invalid timecode string \"%s\"\n", kBlockModule, __LINE__,
                        text ? text : "");
    *tc = {v[0], v[1], v[2], v[3]};
    return 0;
}

// Opens a named block for reading or writing and returns a new transfer handle. For a read, frames
// is how many the deck should play; for a write it only serves as a check against the free tape,
// since the recording is requested for all the tape left.
int dvOpen(int handle, const char* name, int format, int flags, int frames) {
    clearErrorInfo();
    dvLogf(8, 8, "dvOpen called for %s, flags: %x\n", name ? name : "", unsigned(flags));
    if (handle != dvState.deviceHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Incorrect device handle.\n");
    dvFreeInfo_t free;
    if (dvGetFree(handle, &free) != 0) return -1;
    if ((flags & kOpenWrite) && frames > free.freeFrames) return dvSetErrorCode(kDvNoTape), -1;
    if (dvState.blockOpen) {
        dvLog(5, 6, "Warning, aborting already open dataBlock in dvOpen\n");
        // Drops the table entry of a write that was never closed, so that the scan below can take
        // it again.
        dvAbortAccess(dvState.transferHandle);
    } else if (dvState.dmaAllocated) {
        dvLog(5, 6, "Warning, reallocating DMA engine for dataBlock access\n");
        // Reached when no block is open but a buffer is still held, for instance by an edit that
        // was not ended.
        hlAbortDma();
    }
    // Set ahead of the remaining checks, so an open that fails further down leaves it set and the
    // next dvOpen first goes through dvAbortAccess.
    dvState.blockOpen = 1;
    timeval now;
    gettimeofday(&now, nullptr);
    dvVolumeHeader.lastOpen[0] = int32_t(now.tv_sec);
    dvVolumeHeader.lastOpen[1] = int32_t(now.tv_usec);
    dvState.openFlags = flags;
    replacedBlock = -1;
    tocHeader_t& hd = dvVolumeHeader;
    const tcTimeCode_t st = hd.startTC;
    if (!name || !*name)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Empty data block name.\n");
    // Exactly one of the read and write bits must be set; both or neither ends in the unsupported
    // flag error.
    if ((flags & (kOpenRead | kOpenWrite)) == kOpenRead) {
        dvDataBlockEntry_t* e = nullptr;
        int32_t count = 0;
        if (dvGetDBInfo(handle, name, &e, &count) != 0)
            return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                            "Error opening data block %s for reading\n", name);
        // The entry pointer is turned into an index, which relies on dvGetDBInfo returning an
        // address inside DataBlockEntries.
        currentBlock = int(e - DataBlockEntries);
        // No count asks for the whole block: a deck asked for no frames plays none.
        if (frames <= 0) frames = e->frames;
        if (const int r = PrepareTransfer(e->format); r != 0) return r;
        // The read-error list is emptied before the deck plays: the card may report the
        // block's first frames before the play request has even returned.
        dvState.currentFrame = 0;
        // For a read this is the block's length, the limit at which dvGetReadBuffer reports the
        // end; for a write it is the tape left.
        dvState.blockFrames = e->frames;
        ControlWord(220) = 0;
        dvState.errorListIndex = 0;
        ControlWord(248) = 0;
        ControlWord(244) = 0;
        dvClearCardErrorList();
        if (const int r = hl422ReadDataFramesRequest(st.hours, st.minutes, st.seconds, st.frames,
                                                     e->start.hours, e->start.minutes,
                                                     e->start.seconds, e->start.frames, 0, frames);
            r != 0)
            return r;
        if (const int r = hlDmaStartRead(); r != 0) {
            dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                     "Error Initiating DMA transfer from ZUZ\n");
            return r;
        }
    } else if ((flags & (kOpenRead | kOpenWrite)) == kOpenWrite) {
        if (dvState.mountFlags & kMountReadOnly)
            return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                            "Volume mounted as read only, write not allowed.\n");
        // Format 8 asks for the configured default; a negative default fails the open.
        if (format == 8 && (format = getDefaultFormat()) < 0) return -1;
        int found = -1;
        // Entries are filled in order and removed ones are passed over, not reused, so the first
        // free entry lies after all the blocks in use and the scan has seen every name by then.
        for (int i = 0; i < hd.maxDataBlocks && i < kTocMaxEntries; ++i) {
            dvDataBlockEntry_t& e = DataBlockEntries[i];
            // Compares the same 63 characters that are stored below, so two longer names that
            // agree in those count as one block.
            if (e.state == kEntryInUse && std::strncmp(e.name, name, 63) == 0) {
                if (!(flags & kOpenReplace))
                    return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                                    "Data block %s already exists.\n", name);
                // The old block stays in use until the new one is closed: a failed rewrite
                // never loses it.
                if (replacedBlock < 0) replacedBlock = i;
            } else if (e.state == kEntryEnd) {
                return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "All TOC entries used\n");
            } else if (e.state == kEntryFree) {
                found = i;
                break;
            }
        }
        if (found < 0)
            return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "All TOC entries used\n");
        currentBlock = found;
        dvDataBlockEntry_t& e = Current();
        // Clearing gives the frame count of 0 that dvWriteBuffer counts up from, and terminates a
        // name cut at 63 characters.
        std::memset(&e, 0, sizeof e);
        std::strncpy(e.name, name, 63);
        e.start = hd.nextFreeTC;
        e.format = format;
        e.marker = 6;
        if (const int r = PrepareTransfer(format); r != 0) return r;
        const int type = dvState.timecodeType;
        const tcTimeCode_t nf = hd.nextFreeTC, end = hd.endTC;
        // Tape frames between the next free position and the end of the volume; when nothing is
        // left the open fails before the deck is asked to record.
        const int left = tcToFrames(end.hours, end.minutes, end.seconds, end.frames, type) -
                         tcToFrames(nf.hours, nf.minutes, nf.seconds, nf.frames, type);
        if (left <= 0) return dvSetErrorCode(kDvNoTape), -1;
        dvState.blockFrames = left;
        dvState.framesWritten = 0;
        // The deck is asked for all the remaining tape because the block's length is not known
        // yet; hl422WriteDataFramesEnd in dvClose ends the recording.
        if (const int r = hl422WriteDataFramesRequest(
                st.hours, st.minutes, st.seconds, st.frames, nf.hours, nf.minutes, nf.seconds,
                nf.frames, left, end.hours, end.minutes, end.seconds, end.frames);
            r != 0)
            return r;
        // dvClose sets this word back to 0 before it ends the recording.
        if (flags & kOpenCardWriteFlag) ControlWord(272) = 1;
        if (const int r = hlDmaStartWrite(); r != 0) return r;
        // A data block's frames go to the card several to a transfer: the card records them
        // one by one all the same, and the frames counted here are the caller's.
        hlDmaSetWriteBatch(kWriteBatchFrames);
        // Marked in use only once deck and DMA have both started, so a failure above leaves the
        // entry unclaimed. unclosedWrite lets AbandonWrite clear it if the block is not closed.
        e.state = kEntryInUse;
        unclosedWrite = found;
    } else {
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "unsuported flag on open\n");
    }
    return dvNewTransferHandle();
}

// Storing the new number makes handles from earlier transfers fail the checks in the read, write
// and close calls.
int dvNewTransferHandle() {
    dvState.transferHandle = nextTransferHandle++;
    return dvState.transferHandle;
}

// Both arguments are ignored: whatever transfer is under way is aborted, and an unclosed write
// loses its table entry.
int dvAbortAccess(int, int) {
    dvLogf(8, 8, "dvAbortAccess\n");
    AbandonWrite();
    dvState.blockOpen = 0;
    return hlAbortDma();
}

// Ends a transfer. For a write the order matters: the deck must finish before the DMA is ended,
// the frame map must be fetched before the next free position is computed, and the table is saved
// last, when it holds the new block and no longer counts the replaced one.
int dvClose(int handle) {
    dvLogf(8, 8, "dvClose\n");
    clearErrorInfo();
    if (handle != dvState.transferHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                        "Invalid block handle in dvClose\n");
    // Cleared at once, so after a failed close the next dvOpen finds only dmaAllocated set and
    // aborts just the DMA.
    dvState.blockOpen = 0;
    const bool writing = (dvState.openFlags & (kOpenRead | kOpenWrite)) == kOpenWrite;
    if (writing) {
        // A write that cannot be closed never became a block.
        auto abandon = [](int r) {
            AbandonWrite();
            return r;
        };
        ControlWord(272) = 0;
        if (const int r = hl422WriteDataFramesEnd(); r != 0) return abandon(r);
        if (dvAwaitDeckFinished() != 0) return abandon(-1);
        if (const int r = hlDmaEndWrite(); r != 0) {
            dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "%s:%i: Error ending write.\n",
                     kBlockModule, __LINE__);
            return abandon(r);
        }
        upldBitmap();
        const dvDataBlockEntry_t& e = Current();
        tcTimeCode_t next;
        if (logOffsetToTC(e.start.hours, e.start.minutes, e.start.seconds, e.start.frames, e.frames,
                          &next) != 0)
            return abandon(-1);
        // Moved only after the deck, the DMA and the map walk have succeeded; an abandoned write
        // leaves it alone and the next block records over the same tape.
        dvVolumeHeader.nextFreeTC = next;
        // From here the entry is a finished block that AbandonWrite must not clear.
        unclosedWrite = -1;
    } else if (const int r = hlDmaEndRead(); r != 0) {
        dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "%s:%i: Error ending read.\n",
                 kBlockModule, __LINE__);
        return r;
    }
    DevClockSleepTicks(50);
    const int freed = hlDmaFreeBuffer();
    dvState.dmaAllocated = 0;
    if (freed != 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                        "Error Freeing DMA buffers in  dvClose.\n");
    if (writing) {
        // Done just before the table is saved, so the new block's entry and the old one's removal
        // reach the disk in the same write.
        if (replacedBlock >= 0) DataBlockEntries[replacedBlock].state = kEntryRemoved;
        replacedBlock = -1;
        if (writeTOCToDisk(dvVolumeHeader.volumeName) != 0)
            return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Error writing TOC to disk\n");
    }
    DevClockSleepTicks(20);
    if (!writing) {
        hl422Stop();
        DevClockSleepTicks(20);
    }
    return 0;
}

// Hands out the next frame, which the caller gives back with dvReleaseReadBuffer. Card mode 1
// reads a data block, with its end check and error list; mode 0 passes frames straight through
// without either.
int dvGetReadBuffer(int handle, void** buffer, int) {
    clearErrorInfo();
    if (handle != dvState.transferHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Invalid transfer handle\n");
    if (dvState.cardMode == 1) {
        if (dvState.currentFrame >= dvState.blockFrames) {
            dvSetErrorCode(kDvReadPastEnd);
            dvSetErrorMessage("Attemp to read past end of data block.\n");
            return -1;
        }
        void* frame = nullptr;
        if (const int r = hlDmaReadUpldBuffer(&frame); r != 0) return r;
        *buffer = Deliver(frame);
        if (dvState.busAdapter == 0) {
            // The list is used as a ring of 128 records of 16 bytes: index 130 looks at record 2,
            // 32 bytes in.
            const uint32_t rec = kCardTransferArea + 16 * uint32_t(dvState.errorListIndex % 128);
            const int32_t logical = CardWord(rec);
            // Only the record at the current index is compared, which relies on the card listing
            // errors in frame order. With errors in frames 5 and 9 the first record waits until
            // frame 5 is read, then the second waits for frame 9.
            if (logical == dvState.currentFrame) {
                dvReport(kDvDataError, 6, 6, kBlockModule, __LINE__,
                         "\nAPI:### Data error in logical frame %d, abs frame %d, %d correctable, "
                         "%d uncorrectable  ####\n",
                         logical, int(CardWord(rec + 4)), int(CardWord(rec + 8)),
                         int(CardWord(rec + 12)));
                // The record is emptied for when the ring comes round again, and the frame counter
                // still advances so that the caller can go on to the next frame. *buffer is
                // already set, so the damaged frame can be used despite the -1.
                CardWord(rec) = -1;
                ++dvState.errorListIndex;
                ++dvState.currentFrame;
                return -1;
            }
            if (logical == -999) {
                dvSetErrorCode(kDvOverrun);
                dvSetErrorMessage("Data Overrun Error\n");
                ++dvState.currentFrame;
                return -1;
            }
        }
        ++dvState.currentFrame;
        return 0;
    }
    if (dvState.cardMode == 0) {
        void* frame = nullptr;
        if (const int r = hlDmaReadUpldBuffer(&frame); r != 0) {
            dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Video Read Error\n");
            return r;
        }
        *buffer = frame;
        return 0;
    }
    return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Video Read Error\n");
}

int dvReleaseReadBuffer(int) {
    return hlDmaReleaseUpldBuffer();
}

// Copies one frame into the caller's memory. A frame with a data error is copied and released too,
// but the call still returns the error, so the caller decides whether to use it.
int dvRead(int handle, void* destination, int length) {
    if (handle != dvState.transferHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Invalid transfer handle\n");
    if (!destination || length < dvState.frameSize)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                        "Read buffer of %d bytes is smaller than a frame of %d.\n", length,
                        dvState.frameSize);
    // Stays null if the call fails before a frame is obtained, which keeps the error path below
    // from copying.
    void* frame = nullptr;
    const int r = dvGetReadBuffer(handle, &frame);
    if (r == 0) {
        std::memcpy(destination, frame, size_t(dvState.frameSize));
        return dvReleaseReadBuffer(handle);
    }
    if (dvErrorInfo.code == kDvDataError && frame) {
        std::memcpy(destination, frame, size_t(dvState.frameSize));
        dvReleaseReadBuffer(handle);
    }
    return r;
}

int dvGetWriteBuffer(int handle, void** buffer) {
    if (handle != dvState.transferHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Invalid block handle\n");
    return hlDmaGetDwnldBuffer(buffer);
}

int dvWrite(int handle, const void* source) {
    if (handle != dvState.transferHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Invalid block handle\n");
    if (dvState.mountFlags & kMountReadOnly)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                        "Volume mounted as read only, write not allowed.\n");
    void* b = nullptr;
    if (const int r = dvGetWriteBuffer(handle, &b); r != 0) return r;
    std::memcpy(b, source, size_t(dvState.frameSize));
    return dvWriteBuffer(handle);
}

// Sends the buffer last obtained from dvGetWriteBuffer and does the counting that dvClose and
// dvEndEdit depend on.
int dvWriteBuffer(int handle) {
    clearErrorInfo();
    if (handle != dvState.transferHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "Invalid block handle\n");
    if (hlDmaWriteDwnldBuffer() != 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                        "Error writing buffer to Vazedadu.\n");
    if (dvState.mountFlags & kMountTocOnTape) return 0;
    ++dvState.framesWritten;
    if (dvState.cardMode == 1) {
        // The frame has already been sent when this is tested. With 100 frames of tape left,
        // writes 1 to 99 return 0, and the 100th is sent and counted but reports the end of the
        // tape.
        if (currentBlock >= 0 && ++Current().frames >= dvState.blockFrames)
            return dvReport(kDvNoTape, 5, 5, kBlockModule, __LINE__,
                            "Attempt to write past end of tape.\n");
    } else if ((dvState.editFlags & (kEditNoTape | kEditRecord)) == (kEditNoTape | kEditRecord) &&
               dvState.framesWritten == noTapeTriggerFrames) {
        hl422Trigger();
    }
    return 0;
}

// Restarts the read at another frame of the open block by stopping DMA and deck and making a new
// request. Seeking to 30 in a block of 100 asks the deck for 70 frames from offset 30. Asking for
// the current frame leaves the running transfer alone.
int dvSeek(int handle, int frame) {
    clearErrorInfo();
    if (handle != dvState.transferHandle || handle < 0) return dvSetErrorCode(kDvFailed), -1;
    if (frame == dvState.currentFrame) return 0;
    const dvDataBlockEntry_t& e = Current();
    const tcTimeCode_t st = dvVolumeHeader.startTC;
    if (const int r = hlDmaEndRead(); r != 0) return r;
    if (const int r = hl422AbortDataRead(); r != 0) return r;
    dvState.currentFrame = frame;
    // Index, control words and list are reset together before the deck plays, as in dvOpen, so
    // that old error records are not matched against the new position.
    dvState.errorListIndex = 0;
    ControlWord(248) = frame;
    ControlWord(244) = 0;
    dvClearCardErrorList();
    if (const int r = hl422ReadDataFramesRequest(st.hours, st.minutes, st.seconds, st.frames,
                                                 e.start.hours, e.start.minutes, e.start.seconds,
                                                 e.start.frames, frame, e.frames - frame);
        r != 0)
        return r;
    return hlDmaStartRead();
}

// Starts a video edit in the format already set in dvState, from the in and out timecodes. It
// takes the device handle and returns an edit handle, also stored as the transfer handle so that
// the frame buffer calls accept it.
int dvSetEdit(int handle, int ih, int im, int is, int iff, int oh, int om, int os, int of,
              int flags) {
    dvLogf(8, 8, "dvSetEdit Called\n");
    clearErrorInfo();
    if (handle != dvState.deviceHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                        "%s:%i: Invalid device handle in dvSetEdiT.\n", kBlockModule, __LINE__);
    if (const int r = PrepareTransfer(dvState.format); r != 0) return r;
    char line[256];
    int v = 0;
    // %*s skips the key at the start of the line; a missing entry or one without a number gives
    // 40.
    noTapeTriggerFrames = readConfigFileEntry("NO_TAPE_TRIGGER_FRAMES", line) == 0 &&
                                  std::sscanf(line, "%*s %d", &v) == 1
                              ? v
                              : 40;
    dvState.editFlags = flags;
    // Recording is tested first, so it wins when both the record and play flags are set.
    if (flags & kEditRecord) {
        dvState.framesWritten = 0;
        int r;
        if (flags & kEditNoTape) {
            ControlWord(56) = 2 * ControlWord(44);
            // No timecodes are passed here; this recording is started later by hl422Trigger, from
            // dvWriteBuffer or dvEndEdit.
            r = hl422WriteRequestNoTape();
        } else {
            ControlWord(56) = ControlWord(44);
            r = hl422WriteVideoFramesRequest(ih, im, is, iff, oh, om, os, of);
        }
        if (r != 0) {
            dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "%s%i: Write frames request failed\n",
                     kBlockModule, __LINE__);
            return r;
        }
        if (const int w = hlDmaStartWrite(); w != 0) return w;
    } else if (flags & kEditPlay) {
        if (const int r = hl422ReadVideoFramesRequest(ih, im, is, iff, oh, om, os, of); r != 0) {
            dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "%s%i: Read frames request failed\n",
                     kBlockModule, __LINE__);
            return r;
        }
        if (const int r = hlDmaStartRead(); r != 0) return r;
    } else {
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                        "%s:%i: Invalid flags for dvSetEdit\n", kBlockModule, __LINE__);
    }
    editHandle = nextEditHandle++;
    dvState.transferHandle = editHandle;
    return editHandle;
}

int dvEndEdit(int handle) {
    dvLogf(8, 8, "dvEndEdit called\n");
    clearErrorInfo();
    if (handle != editHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                        "%s:%i: Invalid device handle in vidClose. Got %d, expected %d\n",
                        kBlockModule, __LINE__, handle, editHandle);
    const int flags = dvState.editFlags;
    if (flags & kEditRecord) {
        const bool noTape = flags & kEditNoTape;
        // With a threshold of 40 and 25 frames written, dvWriteBuffer has not triggered yet, so it
        // is done here before the recording is ended.
        if (noTape && dvState.framesWritten < noTapeTriggerFrames) {
            if (const int r = hl422Trigger(); r != 0) {
                dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "%s%i: Write frames end failed\n",
                         kBlockModule, __LINE__);
                return r;
            }
        }
        if (const int r = hl422WriteVideoFramesEnd(); r != 0) {
            dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "%s%i: Write frames end failed\n",
                     kBlockModule, __LINE__);
            return r;
        }
        if (noTape) {
            // Without tape the wait is for this control word to fall to 0 instead of the deck's
            // finished word, with the same limit of 2400 looks of 25 ticks.
            for (int looks = 0; ControlWord(128) != 0; ++looks) {
                if (looks >= 60 * 100 * 10 / 25)
                    return dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__,
                                    "The card never ended the transfer.\n");
                DevClockSleepTicks(25);
            }
        } else if (dvAwaitDeckFinished() != 0) {
            return -1;
        }
        hlDmaEndWrite();
    } else if (flags & kEditPlay) {
        if (const int r = hl422ReadVideoFramesEnd(); r != 0) {
            dvReport(kDvFailed, 5, 5, kBlockModule, __LINE__, "%s%i: Read frames end failed\n",
                     kBlockModule, __LINE__);
            return r;
        }
        hlDmaEndRead();
    }
    hlDmaFreeBuffer();
    dvState.dmaAllocated = 0;
    return 0;
}

int dv422Command(int operation) {
    clearErrorInfo();
    // Translates the caller's operation number to the deck command index, for example 2 to 15; the
    // range check below matches the table's eight entries.
    static const int kIndex[8] = {5, 6, 15, 11, 10, 4, 8, 7};
    if (operation < 0 || operation > 7) return dvSetErrorCode(kDvFailed), -1;
    return hl422Send422IndexCommand(kIndex[operation], nullptr);
}

int dvFreeze() {
    dvLogf(8, 8, "dvFreeze called\n");
    // The same word dvEndEdit watches for 0 when it ends a no-tape recording.
    ControlWord(128) = 0;
    return 0;
}

// Restores the handles and block indexes; the swap buffer is kept for reuse, and dvSetEdit reads
// the trigger count afresh.
void dvBlockResetForTest() {
    nextTransferHandle = nextEditHandle = 1;
    editHandle = -1;
    currentBlock = -1;
    replacedBlock = -1;
    unclosedWrite = -1;
}
