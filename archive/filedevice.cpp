// The Unix-file archiving device: area 1 in the named file (replaced whole through a new file
// and a rename), area 2 in "<path>.seg", video moved through the segment cache in position
// order, frames still on the framestore reused on restore.
#include "archive/filedevice.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <libgen.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "archive/archivehooks.h"
#include "archive/devicedata.h"
#include "archive/fileio.h"
#include "archive/framebatch.h"
#include "archive/slate.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "framestore/volumeformat.h"

namespace {
// Positions and segment sizes are counted in these blocks, while file offsets are in bytes, so a
// position is multiplied by kBlock before it reaches a read or write. Sizes are rounded up: 1000
// bytes take (1000 + 511) / 512 = 2 blocks.
constexpr unsigned long kBlock = 512;
constexpr unsigned long long kReserve = 2097152; // bytes left free on the file system
constexpr size_t kReaders = 4;                   // framestore reads in flight while archiving

// Creates the file when it is missing but does not truncate it, so opening an existing archive
// keeps its contents. A created file is readable and writable by its owner only.
int OpenFile(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

// The reserved frames at the start of the partition are refused, and the upper bound is exclusive:
// with 1000 frames the last valid number is 999. Without a current partition manager no frame is
// valid.
bool archiveFrameNbValid(long frame) {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    return pm && frame >= libio::NB_RESERVED_FRAMES &&
           frame < long(pm->getPartitionTable()->frames);
}

// Opens both files before the device is built, so the constructor receives two working descriptors
// and has no failure of its own to report. The device then owns both and closes them in its
// destructor. On failure the result is null with the error set, and a header file already opened
// is closed again.
FileDevice* FileDevice::open(const char* path) {
    if (!path || !path[0]) {
        setError(ERROR_OPEN, "CANNOT OPEN %s.", path ? path : "");
        return nullptr;
    }
    const int h = OpenFile(path);
    if (h < 0) {
        setError(ERROR_OPEN, "CANNOT OPEN %s.", path);
        return nullptr;
    }
    const std::string seg = std::string(path) + ".seg";
    const int s = OpenFile(seg);
    if (s < 0) {
        close(h);
        setError(ERROR_OPEN, "CANNOT OPEN %s.", seg.c_str());
        return nullptr;
    }
    auto* d = new FileDevice(path, getCurrentPartitionManager(), h, s);
    setError(ERROR_NONE);
    return d;
}

FileDevice::FileDevice(const char* name, libio::PartitionManager* partition, int headerFd,
                       int segFd)
    : ArchivingDevice(name, partition, 0, nullptr), headerFd_(headerFd), segFd_(segFd),
      path_(name ? name : ""), newPath_(path_ + ".new") {
    // The destructor releases this with std::free, so it has to be malloc memory or null.
    ownProxy_ = useProgramProxy();
}

// The error is cleared first, so that what remains afterwards is a failure of one of the two
// closes. A header copy that was started but not committed is thrown away here, which leaves the
// named file as the last commit made it.
FileDevice::~FileDevice() {
    setError(ERROR_NONE);
    dropNewFile();
    if (close(headerFd_) != 0) setError(ERROR_CLOSE);
    if (close(segFd_) != 0) setError(ERROR_CLOSE);
    std::free(ownProxy_);
}

// Abandons a header copy in progress; does nothing when there is none. Setting newFd_ to -1 makes
// fd() fall back to the committed header file, and makes a second call harmless.
void FileDevice::dropNewFile() {
    if (newFd_ < 0) return;
    close(newFd_);
    newFd_ = -1;
    unlink(newPath_.c_str());
}

// While a new header copy is in progress, header reads as well as writes go to it, so a pass sees
// what it has just written. Without one, header reads use the committed file. Any area other than
// the header means the segment file.
int FileDevice::fd() const {
    if (curArea_ == AREA_HEADER) return newFd_ >= 0 ? newFd_ : headerFd_;
    return segFd_;
}

// Empties both files, after dropping a pending header copy that a later commit would otherwise
// rename into place. The value returned on success is a constant and not a measured capacity; the
// room on the file system is checked per segment in notEnoughSpace.
unsigned long FileDevice::format(long) {
    dropNewFile();
    if (ftruncate(headerFd_, 0) != 0 || ftruncate(segFd_, 0) != 0)
        return setError(ERROR_FORMAT, "CANNOT EMPTY %s.", path_.c_str());
    setError(ERROR_NONE);
    return 0x7FFFFFFE;
}

// No file offset is moved here: the reads and writes work out their own offsets from curPos_,
// which is in blocks. ARCH_NO_POSITION selects the area and leaves curPos_ as it was.
unsigned long FileDevice::seek(Areas area, unsigned long position, IOTypes io) {
    setError(ERROR_NONE);
    curArea_ = area;
    if (position == ARCH_NO_POSITION) return 0;
    // Writing the header from position 0 starts a fresh copy, replacing one that was never
    // committed. Header writes at other positions continue in the copy already started. O_TRUNC
    // removes what an interrupted run may have left under the same name.
    if (area == AREA_HEADER && io == IO_WRITE && position == 0) {
        dropNewFile();
        newFd_ = ::open(newPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (newFd_ < 0)
            return setError(ERROR_SEEK, "CANNOT CREATE %s: %s.", newPath_.c_str(),
                            std::strerror(errno));
    }
    curPos_ = position;
    return position;
}

// Makes the new header and contents the current ones; with no copy started there is nothing to do.
// If either step fails the copy is dropped and the previous header stays in use.
int FileDevice::commit() {
    if (newFd_ < 0) return setError(ERROR_NONE);
    // The segment file is synced before the header is replaced. In the other order, a crash in
    // between could leave contents on disk that point at segment data which never got there.
    if (fsync(segFd_) != 0 || !archiveReplaceFile(newFd_, newPath_, path_)) {
        dropNewFile();
        return setError(ERROR_WRITE, "CANNOT WRITE %s.", path_.c_str());
    }
    // The old descriptor still refers to the file that was replaced, so the descriptor of the new
    // copy takes over for later header reads.
    close(headerFd_);
    headerFd_ = newFd_;
    newFd_ = -1;
    return setError(ERROR_NONE);
}

// A slate picture has the full width and half the height of the video frame, hence h / 2. With no
// frame data size set the result is 0, and the slate segment size becomes 0 as well.
unsigned long FileDevice::slateBytes() const {
    int w = 0, h = 0;
    archiveVideoFrameSize(&w, &h);
    return frameDataSize_ ? getSlateByteSize(w, h / 2) : 0;
}

// Rounded up once for the whole segment, since the pictures lie end to end. All n slates are
// counted, including those for which writeSlateSeg stores nothing, so this is an upper bound for
// the bytes written.
long FileDevice::getSlateSegSize(long n) const {
    return long(((unsigned long)n * slateBytes() + kBlock - 1) / kBlock);
}

// Builds the record from which archiveSlatesOfDevData rebuilds the slates. A slate without frames
// becomes a null entry, which keeps entry i in step with slate i. The caller receives one
// reference to the result.
DeviceData* archiveSlateDevData(Slate** slates, long n) {
    auto* d = new DeviceDataSlate();
    d->ref();
    for (long i = 0; i < n; ++i) {
        if (slates[i] && slates[i]->getType() == Slate::TYPE_FRAMES) {
            auto* v = new DeviceDataVideo();
            v->ref();
            // The count is capped at 2, so a slate of 300 frames comes back from the archive with
            // 2.
            v->setFrameCount(std::min<long>(slates[i]->getNbFrames(), 2));
            d->append(v);
        } else {
            d->append(nullptr);
        }
    }
    return d;
}

// Fills slates[0] to slates[n - 1] with new objects. A null entry gives a TYPE_NONE slate and not
// a null pointer, which lets readSlateSeg use the array without null checks. A null record, one of
// another class or one with too few entries returns false before the array is touched.
bool archiveSlatesOfDevData(Slate** slates, long n, DeviceData* data) {
    auto* table = dynamic_cast<DeviceDataSlate*>(data);
    if (!table || table->getCount() < n) return false;
    for (long i = 0; i < n; ++i) {
        DeviceData* e = table->getEntry(i);
        auto* v = dynamic_cast<DeviceDataVideo*>(e);
        slates[i] = new Slate(v ? Slate::TYPE_FRAMES : Slate::TYPE_NONE);
        if (v) slates[i]->setNbFrames(v->getNbFrames());
    }
    return true;
}

// Checks all the frame numbers before allocating, so a bad one returns null with the error set and
// nothing to release. On success the caller holds one reference. Marking repeats turns frames 10,
// 11, 10 into the table 10, 11, -1. With n at 0 the record has no tables.
DeviceDataVideo* archiveVideoDevData(const long* frames, long n) {
    for (long i = 0; i < n; ++i)
        if (!archiveFrameNbValid(frames[i])) {
            ArchivingDevice::setError(ERROR_WRITE, "FRAME %ld IS OUTSIDE THE PARTITION.",
                                      frames[i]);
            return nullptr;
        }
    auto* out = new DeviceDataVideo();
    out->ref();
    if (n) {
        out->setNbTable(frames, n);
        out->setIdTable(0);
    }
    return out;
}

// Finds a framestore frame that already holds entry i's picture, or returns -1. It looks at
// frames[0] to frames[i - 1], so callers must fill the array in ascending order. With identities
// A, B, A and the last entry marked -1, entry 2 can resolve to frames[0]. For an entry that is not
// a repeat, -1 means the picture has to be read from the archive.
long archiveRepeatedFrame(const DeviceDataVideo& v, long i, const long* frames) {
    long f = v.getTaggedFrameNb(i);
    if (f < 0 && v.nbAt(i) == -1 && v.hasIdTable()) {
        // A repeat whose frame the map does not know: the earlier entry of this segment with
        // the same identity was restored above.
        for (long j = 0; j < i && f < 0; ++j)
            if (v.idAt(j) == v.idAt(i) && !v.idAt(i).IsNull()) f = frames[j];
    }
    return f;
}

// Lets a caller have the record and the size before any slate is written. The reference in data
// passes to the caller.
long FileDevice::getSlateSegDevData(Slate** slates, long n, DeviceData*& data) {
    data = archiveSlateDevData(slates, n);
    setError(ERROR_NONE);
    return getSlateSegSize(n);
}

// Stores the pictures of the TYPE_FRAMES slates end to end from curPos_; other slates take no
// room. For the types frames, none, frames, the second picture lies one picture size after the
// start. readSlateSeg skips by the same rule, so the two must change together. curPos_ is not
// advanced.
long FileDevice::writeSlateSeg(Slate** slates, long n) {
    const unsigned long bytes = slateBytes();
    archiveAuxMessage("Writing slates.");
    uint8_t* work = workBuffer();
    unsigned long offset = curPos_ * kBlock;
    std::vector<uint8_t> blank;
    for (long i = 0; i < n; ++i) {
        Slate* s = slates[i];
        if (!s || s->getType() != Slate::TYPE_FRAMES) continue;
        s->genSlateFrame(0);
        const void* picture = work;
        if (s->getSlateFrame() < 0 || !partition_ || !work || bytes > workBufferBytes() ||
            partition_->ReadDataFrame(work, int(s->getSlateFrame())) != 0) {
            // A slate is only a picture of the segment: one that cannot be made (a frame smaller
            // than the video frame, no free frame) is stored blank, in its place, rather than
            // costing the catalogue and the segments already written.
            blank.assign(bytes, 0);
            picture = blank.data();
        }
        if (!archiveWriteAll(fd(), picture, bytes, off_t(offset)))
            return setError(ERROR_WRITE, "CANNOT WRITE %s.", path_.c_str());
        offset += bytes;
    }
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return getSlateSegSize(n);
}

// The slate types come from the record and decide which pictures are in the file, so the slates
// are rebuilt before anything is read. They stay in the array even if a later read fails. As in
// writeSlateSeg, curPos_ is left where it was.
long FileDevice::readSlateSeg(Slate** slates, long n, DeviceData* data) {
    if (!archiveSlatesOfDevData(slates, n, data))
        return setError(ERROR_READ, "SLATE TABLE DAMAGED.");
    const unsigned long bytes = slateBytes();
    archiveAuxMessage("Reading slates.");
    uint8_t* work = workBuffer();
    unsigned long offset = curPos_ * kBlock;
    int w = 0, h = 0;
    archiveVideoFrameSize(&w, &h);
    for (long i = 0; i < n; ++i) {
        if (slates[i]->getType() != Slate::TYPE_FRAMES) continue;
        if (!work || bytes > workBufferBytes() || !archiveReadAll(fd(), work, bytes, off_t(offset)))
            return setError(ERROR_READ, "CANNOT READ SLATES.");
        offset += bytes;
        const long frame = writeSlateFrame(work, w, h / 2);
        if (frame < 0) return setError(ERROR_READ, "CANNOT WRITE SLATE FRAME.");
        slates[i]->setSlateFrame(frame);
    }
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return getSlateSegSize(n);
}

// 0 bytes give 0 blocks, 512 give 1 and 513 give 2. The sum is made in unsigned long, the type of
// kBlock.
long FileDevice::getDataSegSize(unsigned bytes) const {
    return long((bytes + kBlock - 1) / kBlock);
}

// Writes at curPos_ in the current area and advances it by whole blocks, so the next segment
// starts on a block boundary even when the last block is only partly filled. On failure curPos_
// stays, and the caller can try again at the same place.
long FileDevice::writeDataSeg(void* buffer, unsigned bytes) {
    if (bytes == 0) return setError(ERROR_NONE);
    const long blocks = getDataSegSize(bytes);
    if (notEnoughSpace((unsigned long)blocks) != 0) return long(ARCH_FAIL);
    // The header and contents are never rewritten in place (see the seek).
    if (curArea_ == AREA_HEADER && newFd_ < 0)
        return setError(ERROR_WRITE, "CANNOT WRITE %s: NO NEW COPY WAS STARTED.", path_.c_str());
    // The trail goes into the caller's buffer before the write, because readDataSeg checks it in
    // the bytes it reads back. The buffer therefore has to be writable.
    addDataSegTrail(buffer, bytes);
    archiveAuxMessage("Writing data.");
    const bool ok = archiveWriteAll(fd(), buffer, bytes, off_t(curPos_ * kBlock));
    archiveAuxMessage("%s", "");
    if (!ok) return setError(ERROR_WRITE, "CANNOT WRITE %s.", path_.c_str());
    curPos_ += (unsigned long)blocks;
    setError(ERROR_NONE);
    return blocks;
}

// The trail is checked once the whole segment is in the buffer. curPos_ moves only after both the
// read and the check succeed, so a failed read leaves the position at the start of the segment.
long FileDevice::readDataSeg(void* buffer, unsigned bytes) {
    if (bytes == 0) return setError(ERROR_NONE);
    archiveAuxMessage("Reading data.");
    const bool ok = archiveReadAll(fd(), buffer, bytes, off_t(curPos_ * kBlock));
    archiveAuxMessage("%s", "");
    if (!ok) return setError(ERROR_READ, "CANNOT READ %s.", path_.c_str());
    if (getDataSegTrail(buffer, bytes) == ARCH_FAIL) return long(ARCH_FAIL);
    const long blocks = getDataSegSize(bytes);
    curPos_ += (unsigned long)blocks;
    setError(ERROR_NONE);
    return blocks;
}

// Counts from curPos_ to the end of whichever file fd() selects. A position at or past the end, or
// a failing fstat, gives 0.
long long FileDevice::bytesAvailable() const {
    struct stat st = {};
    if (fstat(fd(), &st) != 0) return 0;
    const long long at = (long long)(curPos_ * kBlock);
    return st.st_size > at ? st.st_size - at : 0;
}

// Frames are packed end to end and only the total is rounded: 5 frames of 700 bytes need (3500 +
// 511) / 512 = 7 blocks, where rounding them one by one would take 10.
long FileDevice::getVideoSegSize(long frames, VideoEncodingTypes) const {
    return long(((unsigned long)frames * frameDataSize_ + kBlock - 1) / kBlock);
}

// Queues the segment and claims its place; the pictures are read from the framestore in
// flushSegCache, so the frames must keep their contents until then. Once the record is made, data
// holds a reference for the caller, even if a later step fails.
long FileDevice::writeVideoSeg(long* frames, long n, VideoEncodingTypes, Slate*,
                               DeviceData*& data) {
    data = nullptr;
    if (!isWritable()) return setError(ERROR_WRITE, "%s", MSG_ERR_READ_ONLY);
    DeviceDataVideo* out = archiveVideoDevData(frames, n);
    if (!out) return long(ARCH_FAIL);
    data = out;
    if (n == 0) return setError(ERROR_NONE);
    std::vector<long> stored;
    // Repeats are stored once. Frames 10, 11, 10 leave 10 and 11 here, and the segment is sized
    // for two frames.
    for (long i = 0; i < n; ++i)
        if (out->nbAt(i) != -1) stored.push_back(out->nbAt(i));
    const long blocks = getVideoSegSize(long(stored.size()), VIDEO_ENCODING_RAW);
    if (notEnoughSpace((unsigned long)blocks) != 0) return long(ARCH_FAIL);
    // The cache gets a list of its own because flushSegCache gives each table entry a place in the
    // file, and the -1 marks of the record would take places too. The entry is added before
    // curPos_ moves past the segment.
    auto* list = new DeviceDataVideo();
    list->ref();
    list->setNbTable(stored.data(), long(stored.size()));
    const unsigned long rc = addSegCacheEntry((unsigned long)blocks, list);
    list->unref();
    if (rc != 0) return long(ARCH_FAIL);
    curPos_ += (unsigned long)blocks;
    setError(ERROR_NONE);
    return blocks;
}

// Decides for each entry whether a framestore frame can be reused or a new one has to be filled,
// and queues the reads for grabSegCache. On success the caller holds one reference per entry of
// frames, but the newly allocated frames have their pictures only after grabSegCache has run.
long FileDevice::readVideoSeg(long* frames, long n, DeviceData* data) {
    auto* v = dynamic_cast<DeviceDataVideo*>(data);
    if (!v || n < 0 || (n > 0 && (v->getNbFrames() < n || !v->getNbTable())))
        return setError(ERROR_READ, "SEGMENT DATA DAMAGED.");
    // Which entries hold stored data, and where a repeat finds its first place.
    std::vector<long> taken; // references taken so far, given back on failure
    // Gives back both the references added to reused frames and those that came with newly
    // allocated ones, so a failed segment keeps no frames.
    auto fail = [&](const char* text) {
        for (long f : taken)
            decFrameRef(int(f));
        return setError(ERROR_READ, "%s", text);
    };
    std::vector<long> list;
    std::vector<libio::FrameId> ids;
    for (long i = 0; i < n; ++i) {
        const bool storedHere = v->nbAt(i) != -1;
        const long f = archiveRepeatedFrame(*v, i, frames);
        if (f >= 0) {
            // A frame number found through an identity may lie outside the current partition, so
            // it is checked before its reference count is touched.
            if (!archiveFrameNbValid(f)) return fail("SEGMENT DATA DAMAGED.");
            incFrameRef(int(f));
            taken.push_back(f);
            frames[i] = f;
            // A stored picture that need not be read still occupies its place in the file. With A,
            // B, C stored and B found on the framestore, the list is A's new frame, -1, C's new
            // frame, and C is read two frame sizes in. A repeat has no place in the file and adds
            // nothing.
            if (storedHere) {
                list.push_back(-1);
                ids.push_back(libio::NULL_FRAME_ID);
            }
            continue;
        }
        if (!storedHere) return fail("REPEATED FRAME OF THE SEGMENT IS MISSING.");
        const int fresh = allocFreeFrame();
        if (fresh < 0) return fail("NO FREE FRAME.");
        taken.push_back(fresh);
        frames[i] = fresh;
        // Tagged at once, before the picture is read, so that a later entry with the same identity
        // finds this frame and does not allocate and read another.
        v->tagFrameNb(fresh, i);
        list.push_back(fresh);
        ids.push_back(v->hasIdTable() ? v->idAt(i) : libio::NULL_FRAME_ID);
    }
    // The list has one place per stored entry, reused ones included, so this equals the size
    // writeVideoSeg claimed and curPos_ ends up at the next segment.
    const long blocks = getVideoSegSize(long(list.size()), VIDEO_ENCODING_RAW);
    if (!list.empty()) {
        auto* entry = new DeviceDataVideo();
        entry->ref();
        entry->setNbTable(list.data(), long(list.size()));
        // The identities run parallel to the list: grabSegCache uses one index for the frame
        // number and the identity.
        entry->setIdentities(ids);
        const unsigned long rc = addSegCacheEntry((unsigned long)blocks, entry);
        entry->unref();
        if (rc != 0) return fail("TOO MANY SEGMENTS IN ONE PASS.");
    }
    curPos_ += (unsigned long)blocks;
    setError(ERROR_NONE);
    return blocks;
}

// Frame count and encoding play no part: 1000 bytes of audio take (1000 + 4096 + 511) / 512 = 10
// blocks. readAudioSeg repeats this with the recorded byte size, so changing the formula would
// misplace whatever follows audio in existing archives.
long FileDevice::getAudioSegSize(long, unsigned bytes, AudioEncodingTypes) const {
    // Room for the AIFF header that the audio transfer puts in front of the samples.
    return long(((unsigned long)bytes + 4096 + kBlock - 1) / kBlock);
}

// Has the audio module write the sound to a temporary file and returns a read-only descriptor for
// it, or -1 with the error set. The caller ends with archiveDropAiffExport, which needs both the
// descriptor and the path.
int archiveOpenAiffExport(PoString audioFile, long* frames, long n, unsigned bytes,
                          const char* message, std::string* path) {
    if (!archiveHooks.exportToAIFF) {
        ArchivingDevice::setError(ERROR_WRITE, "AUDIO IS NOT AVAILABLE: NO AUDIO MODULE.");
        return -1;
    }
    archiveAuxMessage("%s", message);
    const char* tmp = archiveHooks.exportToAIFF((const char*)audioFile, frames, n, bytes);
    if (!tmp || !*tmp) {
        archiveConsole("ARCHIVE    : Error exporting to AIFF file\n");
        ArchivingDevice::setError(ERROR_WRITE);
        return -1;
    }
    *path = tmp;
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::printf("ARCHIVE    : Error opening file %s\n", path->c_str());
        std::fflush(stdout);
        ArchivingDevice::setError(ERROR_WRITE);
    }
    return fd;
}

// A false result means only that the temporary file could not be removed; the descriptor has been
// closed in either case.
bool archiveDropAiffExport(int fd, const std::string& path) {
    ::close(fd);
    if (unlink(path.c_str()) == 0) return true;
    std::printf("ARCHIVE    : Error erasing tmp file %s\n", path.c_str());
    std::fflush(stdout);
    return false;
}

// Unlike video, audio is written to its place at once and does not pass through the segment cache.
// The record is handed to the caller before the first step that can fail after it.
long FileDevice::writeAudioSeg(PoString audioFile, long* frames, long n, unsigned bytes,
                               AudioEncodingTypes encoding, Slate*, DeviceData*& data) {
    data = nullptr;
    if (!isWritable()) return setError(ERROR_WRITE, "%s", MSG_ERR_READ_ONLY);
    auto* out = new DeviceDataAudio();
    out->ref();
    out->setByteSize(bytes);
    data = out;
    if (!archiveAudioToWrite(audioFile, n, bytes)) return setError(ERROR_NONE);
    const long room = getAudioSegSize(n, bytes, encoding);
    if (notEnoughSpace((unsigned long)room) != 0) return long(ARCH_FAIL);
    std::string path;
    const int in = archiveOpenAiffExport(audioFile, frames, n, bytes, "Writing audio.", &path);
    if (in < 0) return long(ARCH_FAIL);
    // The file goes in chunks of the frame data size to the segment's place. It may not run
    // past the blocks the archive granted (the audio bytes and the header room): the segment
    // that follows would be overwritten.
    uint8_t* work = workBuffer();
    const size_t chunk =
        std::min<size_t>(frameDataSize_ ? frameDataSize_ : kBlock, workBufferBytes());
    const unsigned long long limit = (unsigned long long)room * kBlock;
    unsigned long long offset = 0;
    long result = 0;
    for (;;) {
        // A missing work buffer or an empty chunk counts as a read error. A read of 0 bytes would
        // return 0 and look like the end of the file, ending the loop as a success with nothing
        // stored.
        const ssize_t got = work && chunk ? ::read(in, work, chunk) : -1;
        if (got < 0) {
            result = setError(ERROR_WRITE, "CANNOT READ %s.", path.c_str());
            break;
        }
        if (got == 0) break;
        // Tested before the write, so the chunk that would cross the limit is not written at all.
        // With 10 blocks granted, the limit is 5120 bytes.
        if (offset + (unsigned long long)got > limit) {
            result = setError(ERROR_WRITE, "THE AIFF FILE DOES NOT FIT ITS SEGMENT.");
            break;
        }
        if (!archiveWriteAll(segFd_, work, size_t(got), off_t(curPos_ * kBlock + offset))) {
            result = setError(ERROR_WRITE, "CANNOT WRITE %s.", path_.c_str());
            break;
        }
        offset += (unsigned long long)got;
    }
    // The temporary file is removed whether or not the copy worked. A failed removal is reported
    // only when there is no earlier error, which would otherwise be overwritten.
    if (!archiveDropAiffExport(in, path) && result == 0) result = setError(ERROR_GENERIC);
    if (result != 0) return result;
    // Set only after the whole file is stored. A record left at encoding 0 with no frames tells
    // archiveAudioToRead that there is nothing to read.
    out->setEncoding(AUDIO_ENCODING_AIFF);
    archiveAuxMessage("%s", "");
    curPos_ += (unsigned long)room;
    setError(ERROR_NONE);
    return room;
}

long FileDevice::readAudioSeg(PoString& audioFile, long* frames, long n, DeviceData* data) {
    if (!isAudioLoadable()) return setError(ERROR_READ, "%s", MSG_ERR_CANT_LOAD_AUDIO);
    if (!archiveAudioToRead(n, data)) return setError(ERROR_NONE);
    auto* a = dynamic_cast<DeviceDataAudio*>(data);
    if (!a) return setError(ERROR_READ, "SEGMENT DATA DAMAGED.");
    const long room = getAudioSegSize(n, a->getByteSize(), AudioEncodingTypes(a->encoding()));
    const off_t at = off_t(curPos_ * kBlock);
    off_t offset = 0;
    archiveAuxMessage("Reading audio.");
    // The 8 is the size of the first read, enough for the FORM mark and its length. The granted
    // blocks are the upper limit, so a damaged length cannot lead the read into the next segment.
    const long rc = archiveImportAudioSeg(
        *this, *a, n, 8, (unsigned long long)room * kBlock,
        [&](uint8_t* buffer, size_t k) {
            // The error has to be set here, because archiveImportAudioSeg returns ARCH_FAIL
            // without a message of its own when this function returns false.
            if (!archiveReadAll(segFd_, buffer, k, at + offset)) {
                setError(ERROR_READ, "CANNOT READ %s.", path_.c_str());
                return false;
            }
            offset += off_t(k);
            return true;
        },
        frames, audioFile);
    if (rc != 0) return rc;
    archiveAuxMessage("%s", "");
    curPos_ += (unsigned long)room;
    setError(ERROR_NONE);
    return room;
}

// A sound without frames is still archived when it has both a byte size and a file name.
bool archiveAudioToWrite(const PoString& audioFile, long n, unsigned bytes) {
    return n > 0 || (bytes > 0 && *audioFile.text());
}

// With no frames, only a stored AIFF file of nonzero size is worth reading. With frames the answer
// is true even if the record is missing, so that readAudioSeg goes on and reports the damage. A
// null record is allowed.
bool archiveAudioToRead(long n, const DeviceData* data) {
    const auto* a = dynamic_cast<const DeviceDataAudio*>(data);
    return n > 0 || (a && a->encoding() == AUDIO_ENCODING_AIFF && a->getByteSize() > 0);
}

// Rebuilds a sound from a byte stream, whatever device supplies it: next must deliver consecutive
// bytes from the start of the segment. On success it returns 0, frames holds n frames with one
// reference each for the caller, and audioFile names the sound. On failure the frames taken are
// released.
long archiveImportAudioSeg(ArchivingDevice& device, const DeviceDataAudio& a, long n, size_t head,
                           unsigned long long limit,
                           const std::function<bool(uint8_t*, size_t)>& next, long* frames,
                           PoString& audioFile) {
    using D = ArchivingDevice;
    if (!archiveHooks.importFromAIFF || !archiveHooks.importFromRAW)
        return D::setError(ERROR_READ, "AUDIO IS NOT AVAILABLE: NO AUDIO MODULE.");
    const unsigned bytes = a.getByteSize();
    const unsigned long long d = device.getFrameDataSize();
    uint8_t* work = device.workBuffer();
    libio::PartitionManager* pm = device.getPartition();
    if (d == 0 || !work || device.workBufferBytes() < d || !pm || n < 0)
        return D::setError(ERROR_READ, "INTERNAL ERROR.");
    // The record keeps the audio byte size; an AIFF file stored is longer by its header, and
    // its own FORM chunk says how long it is. It is read back whole, into as many data frames
    // as it takes (one more than the sound's when the header carries it over).
    unsigned long long length = bytes;
    size_t first = 0; // bytes of the first chunk already read
    if (a.encoding() == AUDIO_ENCODING_AIFF) {
        // At least 8 bytes are needed for the mark and the length tested below, and at most one
        // frame's worth may go into the work buffer. A device that must read in larger units can
        // ask for a larger head.
        first = size_t(std::min<unsigned long long>(std::max<size_t>(head, 8), d));
        if (!next(work, first)) return long(ARCH_FAIL);
        if (std::memcmp(work, "FORM", 4) != 0)
            return D::setError(ERROR_READ, "AUDIO SEGMENT DAMAGED.");
        // The length is big-endian and leaves out the 8 bytes of mark and length: 00 00 10 00
        // means 4096 + 8 = 4104 bytes. The bytes are widened before the shift, since a first byte
        // of 0x80 or more would overflow an int.
        length = 8ull + ((unsigned long long)work[4] << 24 | (unsigned long long)work[5] << 16 |
                         (unsigned long long)work[6] << 8 | work[7]);
        // 12 bytes are the mark, the length and the form type, the least a FORM file can have.
        if (length < 12 || length > limit) return D::setError(ERROR_READ, "AUDIO SEGMENT DAMAGED.");
    } else if (a.encoding() != 0 && a.encoding() != 1) {
        return D::setError(ERROR_READ, "INTERNAL ERROR.");
    } else if (length > (unsigned long long)n * d) {
        return D::setError(ERROR_READ, "AUDIO SEGMENT LARGER THAN ITS FRAMES.");
    }
    // With 2 frames of 1000 bytes and a file of 2054 bytes, 3 frames are needed. The count is
    // never below n, which the copy of n entries at the end depends on.
    const long count = std::max<long>(n, long((length + d - 1) / d));
    // The frames taken, given back however this ends (an import that raises included) unless
    // the segment keeps them.
    struct Taken {
        std::vector<long> frames;
        ~Taken() {
            for (long f : frames)
                decFrameRef(int(f));
        }
    } taken;
    std::vector<long>& table = taken.frames;
    unsigned long long left = length;
    for (long i = 0; i < count; ++i) {
        // Once the stream is used up k is 0: nothing more is read, and the remaining frames are
        // written as zeros.
        const size_t k = size_t(std::min(left, d));
        // The first bytes are already in the work buffer, so only the rest of the first frame is
        // fetched. The minimum covers a head longer than the sound: with 512 bytes read and a
        // length of 300, had is 300 and no further read follows.
        const size_t had = i == 0 ? std::min(first, k) : 0;
        if (k > had && !next(work + had, k - had)) return long(ARCH_FAIL);
        // Clears what the previous frame left behind. If the last frame gets only 54 bytes, the
        // rest of it would otherwise hold old samples.
        std::memset(work + k, 0, device.workBufferBytes() - k);
        left -= k;
        const int f = allocFreeFrame();
        if (f < 0) return D::setError(ERROR_READ, "NO FREE FRAME.");
        // Recorded straight after allocation, so that a failing write or import below still
        // releases the frame.
        table.push_back(f);
        if (pm->WriteDataFrame(work, f) != 0)
            return D::setError(ERROR_READ, "CANNOT WRITE FRAME %d.", f);
    }
    const char* name = nullptr;
    if (a.encoding() == AUDIO_ENCODING_AIFF) {
        name = archiveHooks.importFromAIFF(table.data(), count, unsigned(length));
        if (!name || !*name) archiveConsole("ARCHIVE    : Error importing AIFF data\n");
    } else {
        name = archiveHooks.importFromRAW(table.data(), n, bytes);
        if (!name || !*name) archiveConsole("ARCHIVE    : Error importing RAW data\n");
    }
    if (!name || !*name) return D::setError(ERROR_READ, "CANNOT IMPORT THE AUDIO.");
    // The samples are back in the sound's own frames, which the segment keeps; a frame that
    // only held the header's overflow is given back.
    std::copy_n(table.begin(), n, frames);
    // Removing the first n entries is what hands them over: the destructor of Taken releases only
    // what is still in the table. The copy has to come first.
    table.erase(table.begin(), table.begin() + n);
    audioFile = name;
    return 0;
}

// Leaves the stored bytes where they are and reports success.
long FileDevice::wipeSeg(unsigned long, DeviceData*) {
    return setError(ERROR_NONE);
}

// Carries out the writes that writeVideoSeg queued. The cache is emptied on failure and abort as
// well as on success, so a failed flush cannot be repeated without queueing the segments again.
int FileDevice::flushSegCache() {
    std::sort(cache_.begin(), cache_.end(),
              [](const SegCacheEntry& a, const SegCacheEntry& b) { return a.pos < b.pos; });
    // Every frame in position order, where it goes in the file; the frames of neighbouring
    // segments lie end to end whenever the frame size is whole blocks.
    std::vector<FrameBatchItem> items;
    for (const SegCacheEntry& e : cache_) {
        unsigned long long offset = (unsigned long long)e.pos * kBlock;
        const long n = e.data ? e.data->getNbFrames() : 0;
        const long* table = e.data ? e.data->getNbTable() : nullptr;
        for (long i = 0; i < n; ++i, offset += frameDataSize_)
            items.push_back({table[i], offset});
    }
    const long total = long(items.size());
    archiveInterrupted();
    const size_t bytes = frameDataSize_;
    // The framestore reads whole blocks of its slot: each frame gets that much room.
    const size_t slot =
        std::max<size_t>(bytes, partition_ ? partition_->getPackFrameByteSize() : 0);
    long done = 0;
    bool aborted = false;
    // The framestore read on a helper thread, the batch before written here meanwhile, each
    // batch of neighbouring frames in one write.
    const bool ok = frameBatchMove(
        frameBatchCut(items, bytes, frameBatchBytes(slot)), slot,
        [&](size_t first, size_t count, uint8_t* buffer) {
            if (!partition_) return false;
            // The batch's frames read by a few threads at once: the device serves several
            // direct reads in flight far faster than one after another.
            std::atomic<bool> good{true};
            std::exception_ptr error; // the first a reader threw, thrown again here
            std::mutex errorLock;
            // Takes every step-th frame beginning at from: with 10 frames and 4 readers, reader 1
            // takes 1, 5 and 9. Exceptions are caught here because one that leaves a thread's
            // function ends the program.
            auto read = [&](size_t from, size_t step) {
                try {
                    for (size_t k = from; k < count && good; k += step)
                        if (partition_->ReadDataFrame(buffer + k * slot,
                                                      int(items[first + k].frame)) != 0)
                            good = false;
                } catch (...) {
                    std::lock_guard<std::mutex> hold(errorLock);
                    if (!error) error = std::current_exception();
                    good = false;
                }
            };
            const size_t readers = std::min<size_t>(count, kReaders);
            std::vector<std::thread> helpers;
            for (size_t t = 1; t < readers; ++t)
                helpers.emplace_back(read, t, readers);
            // This thread does a reader's share too, so at most three helpers are started, and a
            // batch of one frame starts none.
            read(0, readers);
            // The helpers use local variables by reference, so they must be joined before this
            // function returns. After the joins, error can be read without the lock.
            for (std::thread& h : helpers)
                h.join();
            if (error) std::rethrow_exception(error);
            return good.load();
        },
        [&](size_t first, size_t count, uint8_t* buffer) {
            done += long(count);
            archiveAuxMessage("Writing frame %ld of %ld.", done, total);
            // Frames lie slot bytes apart in the buffer but bytes apart in the file, so both sizes
            // are passed on.
            if (!frameBatchWrite(segFd_, buffer, slot, bytes, count, items[first].offset))
                return false;
            // The batch starts on its way to the disk now, while the next ones are read, rather
            // than all of them at the fsync (which then waits for the last few alone).
            sync_file_range(segFd_, off_t(items[first].offset), off_t(count * bytes),
                            SYNC_FILE_RANGE_WRITE);
            aborted = archiveInterrupted();
            return !aborted;
        });
    if (!ok) {
        resetSegCache();
        if (aborted) {
            setError(ERROR_ABORTED, "PROCESS ABORTED.");
            return -1;
        }
        setError(ERROR_WRITE, "CANNOT WRITE %s.seg.", path_.c_str());
        return -1;
    }
    archiveAuxMessage("%s", "");
    // Noted before the reset empties the cache. When nothing was queued, the fsync is skipped.
    const bool any = !cache_.empty();
    resetSegCache();
    // Starting the writes early does not make them durable; this fsync waits for them and brings
    // out write errors the earlier calls did not show.
    if (any && fsync(segFd_) != 0) {
        setError(ERROR_WRITE, "CANNOT WRITE %s.seg.", path_.c_str());
        return -1;
    }
    return setError(ERROR_NONE);
}

// Carries out the reads that readVideoSeg queued and puts the pictures into the frames it
// allocated. As in the flush, the cache is emptied on every outcome once the move has started.
int FileDevice::grabSegCache() {
    if (cache_.empty()) return setError(ERROR_NONE);
    if (archiveHooks.saveFrameIdMap) archiveHooks.saveFrameIdMap();
    std::sort(cache_.begin(), cache_.end(),
              [](const SegCacheEntry& a, const SegCacheEntry& b) { return a.pos < b.pos; });
    // Every stored frame in position order with its place in the file and its entry's
    // identity; frames already on the framestore (-1) keep their place but are not read.
    std::vector<FrameBatchItem> items;
    std::vector<std::pair<DeviceDataVideo*, long>> from; // entry and index of each item
    long total = 0;
    for (const SegCacheEntry& e : cache_) {
        // The cast is unchecked, so the cache must hold only entries queued by readVideoSeg when
        // this runs.
        auto* list = static_cast<DeviceDataVideo*>(e.data);
        unsigned long long offset = (unsigned long long)e.pos * kBlock;
        total += list->getNbFrames();
        for (long i = 0; i < list->getNbFrames(); ++i, offset += frameDataSize_) {
            if (list->nbAt(i) < 0) continue;
            items.push_back({list->nbAt(i), offset});
            from.emplace_back(list, i);
        }
    }
    archiveInterrupted();
    const size_t bytes = frameDataSize_;
    long done = 0;
    int failure = 0; // 1 a frame not written, 2 aborted
    long failedFrame = -1;
    // The file read on a helper thread, each batch of neighbouring frames in one read, while
    // the batch before goes to the framestore here.
    const bool ok = frameBatchMove(
        frameBatchCut(items, bytes, frameBatchBytes(bytes)), bytes,
        [&](size_t first, size_t count, uint8_t* buffer) {
            return archiveReadAll(segFd_, buffer, count * bytes, off_t(items[first].offset));
        },
        [&](size_t first, size_t count, uint8_t* buffer) {
            for (size_t k = 0; k < count; ++k) {
                const long frame = items[first + k].frame;
                archiveAuxMessage("Reading frame %ld of %ld.", ++done, total);
                // Through the work buffer: the framestore write converts and packs in place,
                // into room the batch does not have.
                uint8_t* work = workBuffer();
                if (work) std::memcpy(work, buffer + k * bytes, bytes);
                if (!work || writeVideoFrame(work, frame) != 0) {
                    failure = 1;
                    failedFrame = frame;
                    return false;
                }
                // The slot carries the archived identity again, so that later restores and
                // the frame-id map agree with it.
                const auto [list, i] = from[first + k];
                // An entry without an identity table, or with a null identity, leaves the identity
                // in the slot alone.
                if (list->hasIdTable() && !list->idAt(i).IsNull())
                    partition_->updateFrameId(int(frame), list->idAt(i));
            }
            if (archiveInterrupted()) {
                failure = 2;
                return false;
            }
            return true;
        });
    if (!ok) {
        resetSegCache();
        // With failure still 0, the cause was the file read and not a frame write or an abort,
        // which leads to the last message below.
        if (failure == 1) return setError(ERROR_READ, "CANNOT WRITE FRAME %ld.", failedFrame);
        if (failure == 2) {
            setError(ERROR_ABORTED, "PROCESS ABORTED.");
            return -1;
        }
        return setError(ERROR_READ, "CANNOT READ %s.seg.", path_.c_str());
    }
    archiveAuxMessage("%s", "");
    resetSegCache();
    return setError(ERROR_NONE);
}

// Returns 0 when the blocks fit. Only the part past the current end of the segment file needs new
// room: with 100 blocks in the file, a position of 90 and 30 blocks to write, 10 are overwritten
// and 20 are checked, that is 10240 bytes on top of the reserve. Header writes are not checked.
unsigned long FileDevice::notEnoughSpace(unsigned long blocks) {
    if (blocks == 0 || curArea_ == AREA_HEADER) return 0;
    struct stat st = {};
    if (fstat(segFd_, &st) != 0)
        return setError(ERROR_NO_SPACE, "CANNOT READ %s.seg.", path_.c_str());
    const unsigned long long fileBlocks = ((unsigned long long)st.st_size + kBlock - 1) / kBlock;
    unsigned long long need = blocks;
    if (curPos_ < fileBlocks) {
        if (fileBlocks - curPos_ >= need) return 0;
        need -= fileBlocks - curPos_;
    }
    struct statvfs fs = {};
    if (fstatvfs(segFd_, &fs) != 0)
        return setError(ERROR_NO_SPACE, "CANNOT READ %s.seg.", path_.c_str());
    // f_bavail counts what an ordinary user may still take, in units of f_frsize. It is widened
    // before the multiplication so that the product is made in 64 bits.
    const unsigned long long avail = (unsigned long long)fs.f_bavail * fs.f_frsize;
    // Compared in bytes, without wrapping below zero.
    if (avail >= kReserve && avail - kReserve >= need * kBlock) return 0;
    archiveAuxMessage("Not enough space to write the segment.");
    return setError(ERROR_NO_SPACE, "NOT ENOUGH SPACE.");
}
