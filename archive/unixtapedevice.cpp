// The tape archiving device: fixed blocks on a tape drive, segments from the beginning of the
// tape, the header area in the file after them, frames moved at once.
#include "archive/unixtapedevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/archivehooks.h"
#include "archive/devicedata.h"
#include "archive/filedevice.h"
#include "archive/framebatch.h"
#include "archive/slate.h"
#include "base/error.h"
#include "frame/framesdepth.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "framestore/volumeformat.h"
#include "platform/tapedevice.h"

namespace {

// The byte size of one video frame at the partition's depth.
unsigned long VideoFrameBytes() {
    int w = 0, h = 0;
    archiveVideoFrameSize(&w, &h);
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const int pixel = FramesDepthToMemoryBytes(pm ? pm->getFrameDepth() : FRAMES_DEPTH_DEFAULT);
    return (unsigned long)w * (unsigned long)h * (unsigned long)pixel;
}

// The drive's failures on the console, each line once: the same failure again (an archive's
// walk over a tape that keeps refusing to space) is counted, and the count said when another
// line comes, a seek succeeds or the device closes.
std::string LastSaid;
int SaidAgain = 0;

void SayCount() {
    if (SaidAgain > 0)
        std::fprintf(stderr, "%s (%d times in all)\n", LastSaid.c_str(), SaidAgain + 1);
    SaidAgain = 0;
}

void TapeSays(const char* what) {
    const int e = errno;
    const std::string line = std::string(what) + ": " + std::strerror(e);
    if (line == LastSaid) {
        ++SaidAgain;
        return;
    }
    SayCount();
    LastSaid = line;
    std::fprintf(stderr, "%s\n", line.c_str());
}

void TapeSaidAll() {
    SayCount();
    LastSaid.clear();
}

} // namespace

unsigned long UnixTapeDevice::blockSizeFor(unsigned long frameBytes, unsigned long maxBlock) {
    const unsigned long half = frameBytes / 2;
    return maxBlock == 0 ? half : std::min(half, maxBlock);
}

UnixTapeDevice* UnixTapeDevice::open(const char* path) {
    if (!path || !path[0]) {
        setError(ERROR_OPEN, "CANNOT OPEN %s.", path ? path : "");
        return nullptr;
    }
    std::unique_ptr<platform::TapeDevice> tape(platform::TapeDevice::Open(path));
    if (!tape) {
        TapeSays("ERROR_OPEN");
        setError(ERROR_OPEN, "CANNOT OPEN %s.", path);
        return nullptr;
    }
    auto wait = std::make_unique<Wait>();
    tape->SetWaitCheck(waiting, wait.get());
    uint32_t most = 0, least = 0;
    if (tape->BlockLimits(&most, &least) != 0) {
        TapeSays("MTIOCGETBLKINFO");
        setError(ERROR_OPEN, "CANNOT OPEN %s.", path);
        return nullptr;
    }
    const unsigned long block = blockSizeFor(VideoFrameBytes(), most);
    // A size of 0, or one the drive cannot take, would only fail later, in every transfer.
    if (block == 0 || block < least) {
        std::printf("UnixTapeDevice: block size %lu outside the drive's %u to %u\n", block,
                    unsigned(least), unsigned(most));
        std::fflush(stdout);
        setError(ERROR_OPEN, "CANNOT OPEN %s.", path);
        return nullptr;
    }
    if (tape->SetFixed(uint32_t(block)) != 0) {
        TapeSays("MTSCSI_SETFIXED");
        setError(ERROR_OPEN, "CANNOT OPEN %s.", path);
        return nullptr;
    }
    auto* d = new (std::nothrow)
        UnixTapeDevice(path, getCurrentPartitionManager(), tape.release(), block);
    if (!d) {
        setError(ERROR_NO_MEMORY, "NO MEMORY FOR %s.", path);
        return nullptr;
    }
    d->wait_ = std::move(wait);
    setError(ERROR_NONE);
    return d;
}

// A command the drive is slow to answer holds the program's one thread of control: after a
// second the page's progress line says how long it has waited, and a press of the pen gives it
// up, as a long transfer is stopped between frames. Only the main thread reads the pen, and a
// press from before the wait (the one that started the operation) is no answer to it.
bool UnixTapeDevice::waiting(void* user, uint32_t waitedMs, platform::ScsiWait when) {
    auto& w = *static_cast<Wait*>(user);
    if (!ErrorIsMainThread()) return false;
    if (when == platform::ScsiWait::Over) {
        if (w.saidSecond) archiveAuxMessage("%s", "");
        w.saidSecond = 0;
        return false;
    }
    if (when == platform::ScsiWait::First) {
        w.saidSecond = 0;
        archiveInterrupted();
        return false;
    }
    const uint32_t second = waitedMs / 1000;
    if (second >= 1 && second != w.saidSecond) {
        w.saidSecond = second;
        // Short: the progress line is a small item, and a title too long for it loses its start.
        archiveAuxMessage("Tape: %u s. Pen stops.", unsigned(second));
    }
    if (!archiveInterrupted()) return false;
    if (w.saidSecond) archiveAuxMessage("%s", "");
    w.saidSecond = 0;
    w.givenUp = true;
    return true;
}

unsigned long UnixTapeDevice::formatStopped(bool written) {
    archiveAuxMessage("%s", "");
    return written
               ? setError(ERROR_ABORTED,
                          "FORMAT OF %s STOPPED: THE TAPE HOLDS NO ARCHIVE NOW. FORMAT IT AGAIN.",
                          getName())
               : setError(ERROR_ABORTED, "FORMAT OF %s STOPPED BEFORE THE TAPE WAS WRITTEN.",
                          getName());
}

UnixTapeDevice::UnixTapeDevice(const char* name, libio::PartitionManager* partition,
                               platform::TapeDevice* tape, unsigned long blockSize)
    : ArchivingDevice(name, partition, 0, nullptr), tape_(tape), blockSize_(blockSize),
      block_(new uint8_t[blockSize]()) {
    ownProxy_ = useProgramProxy();
}

UnixTapeDevice::~UnixTapeDevice() {
    TapeSaidAll();
    setError(ERROR_NONE);
    // A command the operator gave up on may still hold the drive: it is left as it is rather
    // than waited on once more.
    if (wait_ && wait_->givenUp) {
        std::fprintf(stderr, "%s: left unrewound after a command was stopped\n", getName());
        tape_.reset();
        std::free(ownProxy_);
        return;
    }
    archiveAuxMessage("Rewinding tape.");
    if (tape_->Rewind() != 0) {
        // Stopped by the operator: the caller hears of it (a format that closes the tape first
        // stops too).
        if (errno == ECANCELED) {
            setError(ERROR_ABORTED, "THE REWIND OF %s WAS STOPPED.", getName());
        } else {
            TapeSays("MTREW");
            setError(ERROR_CLOSE, "CANNOT REWIND %s.", getName());
        }
    }
    archiveAuxMessage("%s", "");
    tape_.reset();
    std::free(ownProxy_);
}

unsigned long UnixTapeDevice::blocksPerFrame() const {
    return (frameDataSize_ + blockSize_ - 1) / blockSize_;
}

unsigned long UnixTapeDevice::format(long megabytes) {
    archiveAuxMessage("Rewinding tape.");
    if (tape_->Rewind() != 0) {
        if (errno == ECANCELED) return formatStopped(false);
        TapeSays("MTREW");
        return setError(ERROR_FORMAT, "CANNOT FORMAT %s.", getName());
    }
    // One block proves the tape takes writes before the archive is laid out on it.
    std::memset(block_.get(), 0, blockSize_);
    const ssize_t n = tape_->Write(block_.get(), blockSize_);
    if (n != ssize_t(blockSize_)) {
        if (n < 0 && errno == ECANCELED) return formatStopped(true);
        if (n < 0)
            TapeSays("ERROR_FORMAT");
        else {
            std::printf("ERROR_FORMAT: %ld bytes\n", long(n));
            std::fflush(stdout);
        }
        return setError(ERROR_FORMAT, "CANNOT FORMAT %s.", getName());
    }
    if (tape_->Rewind() != 0) {
        if (errno == ECANCELED) return formatStopped(true);
        TapeSays("MTREW");
        return setError(ERROR_FORMAT, "CANNOT FORMAT %s.", getName());
    }
    archiveAuxMessage("%s", "");
    if (tape_->WriteFilemarks(1) != 0) {
        if (errno == ECANCELED) return formatStopped(true);
        TapeSays("MTWEOF");
        return setError(ERROR_FORMAT, "CANNOT FORMAT %s.", getName());
    }
    lastTransfer_ = IO_WRITE;
    lastWriteInSegments_ = false;
    curArea_ = AREA_HEADER;
    curPos_ = 0;
    setError(ERROR_NONE);
    // 85 % of the given size is used.
    return (unsigned long)(double(megabytes) * 1024.0 * 1024.0 / double(blockSize_) * 0.85);
}

unsigned long UnixTapeDevice::seek(Areas area, unsigned long position, IOTypes io) {
    setError(ERROR_NONE);
    if (int(io) != lastTransfer_) {
        archiveAuxMessage("Rewinding tape.");
        if (tape_->Rewind() != 0) {
            TapeSays("MTREW");
            return setError(ERROR_SEEK, "CANNOT REWIND %s.", getName());
        }
        archiveAuxMessage("%s", "");
        curArea_ = AREA_SEGMENTS;
        curPos_ = 0;
    }
    if (position == ARCH_NO_POSITION) return 0;
    if (area == curArea_ && position == curPos_) return position;
    // The header area is a file of its own: it is only ever read or written from its start.
    if (area == AREA_HEADER && position != 0)
        return setError(ERROR_SEEK, "CANNOT SEEK TO %lu IN THE HEADER AREA.", position);
    archiveAuxMessage("Seeking to segment.");
    const char* failed = nullptr;
    if (area == AREA_HEADER) {
        if (curArea_ == AREA_HEADER) {
            if (tape_->SpaceFiles(-1) != 0)
                failed = "MTBSF";
            else if (tape_->SpaceFiles(1) != 0)
                failed = "MTFSF";
        } else if (lastWriteInSegments_) {
            // A new header area after the segments just written.
            if (tape_->SpaceToEnd() != 0)
                failed = "MTEOM";
            else if (tape_->WriteFilemarks(1) != 0)
                failed = "MTWEOF";
            lastTransfer_ = IO_WRITE;
        } else if (tape_->SpaceFiles(1) != 0) {
            failed = "MTFSF";
        }
    } else if (tape_->Seek(uint32_t(position)) != 0) {
        failed = "MTSEEK";
    }
    if (failed) {
        TapeSays(failed);
        return setError(ERROR_SEEK, "CANNOT SEEK ON %s.", getName());
    }
    archiveAuxMessage("%s", "");
    TapeSaidAll();
    curArea_ = area;
    curPos_ = position;
    return position;
}

long UnixTapeDevice::transfer(void* buffer, unsigned long blocks, bool writing) {
    const size_t bytes = blocks * blockSize_;
    const ssize_t n = writing ? tape_->Write(buffer, bytes) : tape_->Read(buffer, bytes);
    if (n != ssize_t(bytes)) {
        const char* label = writing ? "ERROR_WRITE" : "ERROR_READ";
        if (n < 0)
            TapeSays(label);
        else {
            std::printf("%s: %ld bytes\n", label, long(n));
            std::fflush(stdout);
        }
        // What did go through still moved the tape.
        if (n > 0) curPos_ += (unsigned long)n / blockSize_;
        if (n < 0 && errno == ECANCELED) return setError(ERROR_ABORTED, "PROCESS ABORTED.");
        return writing ? setError(ERROR_WRITE, "CANNOT WRITE %s.", getName())
                       : setError(ERROR_READ, "CANNOT READ %s.", getName());
    }
    lastTransfer_ = writing ? IO_WRITE : IO_READ;
    if (writing) lastWriteInSegments_ = curArea_ == AREA_SEGMENTS;
    curPos_ += blocks;
    return 0;
}

long UnixTapeDevice::write(const void* buffer, unsigned long bytes) {
    const unsigned long whole = bytes / blockSize_, rest = bytes % blockSize_;
    if (whole && transfer(const_cast<void*>(buffer), whole, true) != 0) return long(ARCH_FAIL);
    if (rest) {
        std::memset(block_.get(), 0, blockSize_);
        std::memcpy(block_.get(), static_cast<const uint8_t*>(buffer) + whole * blockSize_, rest);
        if (transfer(block_.get(), 1, true) != 0) return long(ARCH_FAIL);
    }
    return setError(ERROR_NONE);
}

long UnixTapeDevice::read(void* buffer, unsigned long bytes) {
    const unsigned long whole = bytes / blockSize_, rest = bytes % blockSize_;
    if (whole && transfer(buffer, whole, false) != 0) return long(ARCH_FAIL);
    if (rest) {
        if (transfer(block_.get(), 1, false) != 0) return long(ARCH_FAIL);
        std::memcpy(static_cast<uint8_t*>(buffer) + whole * blockSize_, block_.get(), rest);
    }
    return setError(ERROR_NONE);
}

unsigned long UnixTapeDevice::slateBytes() const {
    int w = 0, h = 0;
    archiveVideoFrameSize(&w, &h);
    return frameDataSize_ ? getSlateByteSize(w, h / 2) : 0;
}

long UnixTapeDevice::getSlateSegSize(long n) const {
    // Each slate is whole blocks of its own.
    return n * long((slateBytes() + blockSize_ - 1) / blockSize_);
}

long UnixTapeDevice::getSlateSegDevData(Slate** slates, long n, DeviceData*& data) {
    data = archiveSlateDevData(slates, n);
    setError(ERROR_NONE);
    return getSlateSegSize(n);
}

long UnixTapeDevice::writeSlateSeg(Slate** slates, long n) {
    const unsigned long bytes = slateBytes();
    archiveAuxMessage("Writing slate segment.");
    uint8_t* work = workBuffer();
    std::vector<uint8_t> blank;
    for (long i = 0; i < n; ++i) {
        Slate* s = slates[i];
        if (!s || s->getType() != Slate::TYPE_FRAMES) continue;
        s->genSlateFrame(0);
        const void* picture = work;
        if (s->getSlateFrame() < 0 || !partition_ || !work || bytes > workBufferBytes() ||
            partition_->ReadDataFrame(work, int(s->getSlateFrame())) != 0) {
            // As on the file device: a slate that cannot be pictured (frames smaller than the
            // video frame, no free frame) is stored blank in its place.
            blank.assign(bytes, 0);
            picture = blank.data();
        }
        if (write(picture, bytes) != 0) return long(ARCH_FAIL);
    }
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return getSlateSegSize(n);
}

long UnixTapeDevice::readSlateSeg(Slate** slates, long n, DeviceData* data) {
    if (!archiveSlatesOfDevData(slates, n, data))
        return setError(ERROR_READ, "SLATE TABLE DAMAGED.");
    const unsigned long bytes = slateBytes();
    archiveAuxMessage("Reading slate segment.");
    std::vector<uint8_t> picture(bytes);
    int w = 0, h = 0;
    archiveVideoFrameSize(&w, &h);
    for (long i = 0; i < n; ++i) {
        if (slates[i]->getType() != Slate::TYPE_FRAMES) continue;
        if (read(picture.data(), bytes) != 0) return long(ARCH_FAIL);
        const long frame = writeSlateFrame(picture.data(), w, h / 2);
        if (frame < 0) return setError(ERROR_READ, "CANNOT WRITE SLATE FRAME.");
        slates[i]->setSlateFrame(frame);
    }
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return getSlateSegSize(n);
}

long UnixTapeDevice::getDataSegSize(unsigned bytes) const {
    return long((bytes + blockSize_ - 1) / blockSize_);
}

long UnixTapeDevice::writeDataSeg(void* buffer, unsigned bytes) {
    if (bytes == 0) return setError(ERROR_NONE);
    addDataSegTrail(buffer, bytes);
    archiveAuxMessage("Writing data segment.");
    if (write(buffer, bytes) != 0) return long(ARCH_FAIL);
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return getDataSegSize(bytes);
}

long UnixTapeDevice::readDataSeg(void* buffer, unsigned bytes) {
    if (bytes == 0) return setError(ERROR_NONE);
    archiveAuxMessage("Reading data segment.");
    if (read(buffer, bytes) != 0) return long(ARCH_FAIL);
    archiveAuxMessage("%s", "");
    if (getDataSegTrail(buffer, bytes) == ARCH_FAIL) return long(ARCH_FAIL);
    setError(ERROR_NONE);
    return getDataSegSize(bytes);
}

long UnixTapeDevice::getVideoSegSize(long frames, VideoEncodingTypes) const {
    return frames * long(blocksPerFrame());
}

long UnixTapeDevice::writeVideoSeg(long* frames, long n, VideoEncodingTypes, Slate*,
                                   DeviceData*& data) {
    data = nullptr;
    if (!isWritable()) return setError(ERROR_WRITE, "%s", MSG_ERR_READ_ONLY);
    DeviceDataVideo* out = archiveVideoDevData(frames, n);
    if (!out) return long(ARCH_FAIL);
    data = out;
    if (n == 0) return setError(ERROR_NONE);
    // The frames stored, a repeat only at its first place; read from the framestore on a helper
    // thread ahead of the tape, so that the tape streams.
    std::vector<FrameBatchItem> items;
    for (long i = 0; i < n; ++i)
        if (out->nbAt(i) != -1)
            items.push_back({out->nbAt(i), (unsigned long long)items.size() * frameDataSize_});
    archiveInterrupted(); // an earlier press is not this transfer's
    const size_t bytes = frameDataSize_;
    const size_t slot =
        std::max<size_t>(bytes, partition_ ? partition_->getPackFrameByteSize() : 0);
    const long total = long(items.size());
    long done = 0;
    bool aborted = false, failed = false;
    frameBatchMove(
        frameBatchCut(items, bytes, frameBatchBytes(slot)), slot,
        [&](size_t first, size_t count, uint8_t* buffer) {
            for (size_t k = 0; k < count; ++k)
                if (!partition_ ||
                    partition_->ReadDataFrame(buffer + k * slot, int(items[first + k].frame)) != 0)
                    return false;
            return true;
        },
        [&](size_t, size_t count, uint8_t* buffer) {
            for (size_t k = 0; k < count; ++k) {
                archiveAuxMessage("Writing frame %ld of %ld.", done + 1, total);
                if (write(buffer + k * slot, bytes) != 0) {
                    failed = true;
                    return false;
                }
                ++done;
                if (archiveInterrupted()) {
                    aborted = true;
                    return false;
                }
            }
            return true;
        });
    if (aborted) return setError(ERROR_ABORTED, "PROCESS ABORTED.");
    if (failed) return long(ARCH_FAIL);
    if (done != total) return setError(ERROR_WRITE, "CANNOT READ FRAME FROM THE FRAMESTORE.");
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return getVideoSegSize(total, VIDEO_ENCODING_RAW);
}

long UnixTapeDevice::readVideoSeg(long* frames, long n, DeviceData* data) {
    auto* v = dynamic_cast<DeviceDataVideo*>(data);
    if (!v || n < 0 || (n > 0 && (v->getNbFrames() < n || !v->getNbTable())))
        return setError(ERROR_READ, "SEGMENT DATA DAMAGED.");
    std::vector<long> taken; // references taken so far, given back on failure
    auto fail = [&](int code, const char* text) {
        for (long f : taken)
            decFrameRef(int(f));
        return setError(code, "%s", text);
    };
    uint8_t* work = workBuffer();
    if (n > 0 && (!work || frameDataSize_ > workBufferBytes()))
        return fail(ERROR_READ, "NO FRAME BUFFER.");
    // Every stored entry is on tape, in order, whether its frame is reused or not: the tape is
    // read on a helper thread ahead of the framestore writes, so that it streams.
    std::vector<FrameBatchItem> items;
    for (long i = 0; i < n; ++i)
        if (v->nbAt(i) != -1)
            items.push_back({i, (unsigned long long)items.size() * frameDataSize_});
    const size_t bytes = frameDataSize_;
    int code = ERROR_NONE;
    std::string text;
    long failedAt = -1; // the entry that could not be settled
    auto failed = [&](long i, int c, const char* t) {
        code = c;
        text = t;
        failedAt = i;
        return false;
    };
    // Entry i settled: the frame still there with one more reference, else a new frame
    // written from the stored data (null for a repeat, which has none).
    auto settle = [&](long i, const uint8_t* stored) {
        archiveAuxMessage("Reading frame %ld of %ld.", i + 1, n);
        const long f = archiveRepeatedFrame(*v, i, frames);
        if (f >= 0) {
            if (!archiveFrameNbValid(f)) return failed(i, ERROR_READ, "SEGMENT DATA DAMAGED.");
            incFrameRef(int(f));
            taken.push_back(f);
            frames[i] = f;
        } else {
            if (!stored) return failed(i, ERROR_READ, "REPEATED FRAME OF THE SEGMENT IS MISSING.");
            const int fresh = allocFreeFrame();
            if (fresh < 0) return failed(i, ERROR_READ, "NO FREE FRAME.");
            taken.push_back(fresh);
            frames[i] = fresh;
            // Through the work buffer: the framestore write converts and packs in place.
            std::memcpy(work, stored, bytes);
            if (writeVideoFrame(work, fresh) != 0)
                return failed(i, ERROR_READ, "CANNOT WRITE FRAME.");
            v->tagFrameNb(fresh, i);
            if (v->hasIdTable() && !v->idAt(i).IsNull())
                partition_->updateFrameId(fresh, v->idAt(i));
        }
        if (archiveInterrupted()) return failed(i, ERROR_ABORTED, "PROCESS ABORTED.");
        return true;
    };
    archiveInterrupted();
    long next = 0; // the next entry to settle
    const bool ok = frameBatchMove(
        frameBatchCut(items, bytes, frameBatchBytes(bytes)), bytes,
        [&](size_t, size_t count, uint8_t* buffer) {
            for (size_t k = 0; k < count; ++k)
                if (read(buffer + k * bytes, bytes) != 0) return false;
            return true;
        },
        [&](size_t first, size_t count, uint8_t* buffer) {
            for (size_t k = 0; k < count; ++k) {
                const long i = items[first + k].frame;
                for (; next < i; ++next)
                    if (!settle(next, nullptr)) return false;
                if (!settle(next++, buffer + k * bytes)) return false;
            }
            return true;
        });
    for (; ok && code == ERROR_NONE && next < n; ++next)
        if (!settle(next, nullptr)) break;
    if (!ok && code == ERROR_NONE) {
        // The tape read failed: its error, set by the read, at the first entry not settled.
        code = error != ERROR_NONE ? error : ERROR_READ;
        text = errorStr[0] ? errorStr : "CANNOT READ THE TAPE.";
        failedAt = next;
    }
    if (code != ERROR_NONE) {
        // Which frame of the clip, counted from 1, so that the operator knows where the tape
        // gave out (the reason keeps the room it needs).
        if (code != ERROR_ABORTED && failedAt >= 0) {
            while (!text.empty() && text.back() == '.')
                text.pop_back();
            text += " AT FRAME " + std::to_string(failedAt + 1) + " OF " + std::to_string(n) + ".";
        }
        return fail(code, text.c_str());
    }
    const long stored = long(items.size());
    if (archiveHooks.saveFrameIdMap) archiveHooks.saveFrameIdMap();
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return getVideoSegSize(stored, VIDEO_ENCODING_RAW);
}

unsigned long UnixTapeDevice::audioBlocks(unsigned long long bytes) const {
    const unsigned long chunk = frameDataSize_ ? frameDataSize_ : blockSize_;
    const unsigned long perChunk = (chunk + blockSize_ - 1) / blockSize_;
    return (unsigned long)(bytes / chunk * perChunk +
                           (bytes % chunk + blockSize_ - 1) / blockSize_);
}

long UnixTapeDevice::getAudioSegSize(long, unsigned bytes, AudioEncodingTypes) const {
    // Room for the AIFF header that the audio transfer puts in front of the samples, and the
    // samples in chunks of a frame's data, each chunk whole blocks.
    return long(audioBlocks((unsigned long long)bytes + 4096));
}

namespace {

// Up to n bytes of the file, fewer only at its end; -1 when it cannot be read.
ssize_t ReadFull(int fd, uint8_t* to, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t k = ::read(fd, to + got, n - got);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return -1;
        if (k == 0) break;
        got += size_t(k);
    }
    return ssize_t(got);
}

} // namespace

long UnixTapeDevice::writeAudioSeg(PoString audioFile, long* frames, long n, unsigned bytes,
                                   AudioEncodingTypes encoding, Slate*, DeviceData*& data) {
    data = nullptr;
    if (!isWritable()) return setError(ERROR_WRITE, "%s", MSG_ERR_READ_ONLY);
    auto* out = new DeviceDataAudio();
    out->ref();
    out->setByteSize(bytes);
    data = out;
    if (!archiveAudioToWrite(audioFile, n, bytes)) return setError(ERROR_NONE);
    const unsigned long room = (unsigned long)getAudioSegSize(n, bytes, encoding);
    uint8_t* work = workBuffer();
    if (!work || frameDataSize_ == 0 || workBufferBytes() < frameDataSize_)
        return setError(ERROR_WRITE, "NO FRAME BUFFER.");
    std::string path;
    const int in =
        archiveOpenAiffExport(audioFile, frames, n, bytes, "Writing audio segment.", &path);
    if (in < 0) return long(ARCH_FAIL);
    // The file goes in chunks of the frame data size, each chunk whole blocks, within the
    // blocks granted to the segment: the tape is sequential, so what does not fit is refused
    // before the tape moves, and the rest of the segment is filled, so that the next segment
    // starts where the archive placed it.
    long result = 0;
    struct stat st = {};
    unsigned long used = 0;
    if (fstat(in, &st) != 0) {
        result = setError(ERROR_WRITE, "CANNOT READ %s.", path.c_str());
    } else if (audioBlocks((unsigned long long)st.st_size) > room) {
        result = setError(ERROR_WRITE, "THE AIFF FILE DOES NOT FIT ITS SEGMENT.");
    } else {
        for (;;) {
            const ssize_t got = ReadFull(in, work, frameDataSize_);
            if (got < 0) {
                result = setError(ERROR_WRITE, "CANNOT READ %s.", path.c_str());
                break;
            }
            if (got == 0) break;
            if (used + audioBlocks((unsigned long long)got) > room) {
                result = setError(ERROR_WRITE, "THE AIFF FILE DOES NOT FIT ITS SEGMENT.");
                break;
            }
            if (write(work, (unsigned long)got) != 0) {
                result = long(ARCH_FAIL);
                break;
            }
            used += audioBlocks((unsigned long long)got);
        }
        std::memset(block_.get(), 0, blockSize_);
        for (; result == 0 && used < room; ++used)
            if (transfer(block_.get(), 1, true) != 0) result = long(ARCH_FAIL);
    }
    if (!archiveDropAiffExport(in, path) && result == 0) result = setError(ERROR_GENERIC);
    if (result != 0) return result;
    out->setEncoding(AUDIO_ENCODING_AIFF);
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return long(room);
}

long UnixTapeDevice::readAudioSeg(PoString& audioFile, long* frames, long n, DeviceData* data) {
    if (!isAudioLoadable()) return setError(ERROR_READ, "%s", MSG_ERR_CANT_LOAD_AUDIO);
    if (!archiveAudioToRead(n, data)) return setError(ERROR_NONE);
    auto* a = dynamic_cast<DeviceDataAudio*>(data);
    if (!a) return setError(ERROR_READ, "SEGMENT DATA DAMAGED.");
    const long room = getAudioSegSize(n, a->getByteSize(), AudioEncodingTypes(a->encoding()));
    // The most a file of that many blocks holds: whole chunks, then whole blocks of the last.
    const unsigned long chunk = frameDataSize_ ? frameDataSize_ : blockSize_;
    const unsigned long perChunk = (chunk + blockSize_ - 1) / blockSize_;
    const unsigned long long limit =
        (unsigned long long)(room / long(perChunk)) * chunk +
        std::min<unsigned long long>((unsigned long long)(room % long(perChunk)) * blockSize_,
                                     chunk);
    archiveAuxMessage("Reading audio segment.");
    // The first read is one block, as the file's first chunk began; the chunks then as they
    // were written.
    const long rc = archiveImportAudioSeg(
        *this, *a, n, blockSize_, limit,
        [&](uint8_t* buffer, size_t k) { return read(buffer, k) == 0; }, frames, audioFile);
    if (rc != 0) return rc;
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return room;
}
