// The tape data repository's archiving device: each piece of the archive one data block on a
// mounted volume, moved a repository block at a time, the last partial block through the
// device's own bounce buffer.
#include "archive/vazedadudevice.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/archivehooks.h"
#include "archive/devicedata.h"
#include "archive/filedevice.h"
#include "archive/fileio.h"
#include "archive/slate.h"
#include "base/settings.h"
#include "devices/dablock.h"
#include "devices/daconfig.h"
#include "devices/daerror.h"
#include "devices/daopen.h"
#include "devices/dastate.h"
#include "devices/datoc.h"
#include "devices/davolume.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "platform/cardbus.h"

namespace {

// Bytes an audio segment's AIFF file may hold beyond its sound: the header, as on every device.
constexpr unsigned long long kAudioHeaderRoom = 4096;

// Frames a second of the repository's default data format, for the volume's capacity.
int DefaultFormatRate() {
    dvState.mountMode = 1;
    const int format = getDefaultFormat();
    // Formats 3 and 6 count as 25 frames a second; any other value the library returns, an
    // unexpected one included, counts as 30.
    return format == 3 || format == 6 ? 25 : 30;
}

// The library's reason for the last failure as the page shows texts: upper case, without the
// line end the library's log keeps.
std::string Reason() {
    std::string r = dvErrorMessage();
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == ' '))
        r.pop_back();
    // The cast to unsigned char matters for bytes above 127: as negative values they would be
    // outside what toupper accepts.
    for (char& c : r)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// A block's transfer that failed, with the library's reason; a card that stopped answering is
// named first, in words short enough for the message line.
int BlockFailed(int code, const char* verb, const char* block) {
    // The descriptor is tested first, so the bus is asked about only while the driver is open;
    // every other failure falls through to the library's own text.
    if (dvState.driverDescriptor >= 0 && CardBusBroken(dvState.driverDescriptor))
        return ArchivingDevice::setError(code, "THE CARD DOES NOT ANSWER (BLOCK %s).", block);
    return ArchivingDevice::setError(code, "CANNOT %s BLOCK %s: %s", verb, block, Reason().c_str());
}

// Why a mount failed, in the operator's words, when the library knows it: another program
// holds the repository's lock, or the card stopped answering.
void OpenFailed(const char* name) {
    // Only this one library code is told apart. The name is put into the text here, so callers
    // pass one that has already been checked for null.
    if (dvErrorInfo.code == kDvLocked)
        ArchivingDevice::setError(ERROR_OPEN,
                                  "CANNOT OPEN %s: ANOTHER PROGRAM IS USING THE REPOSITORY.", name);
    else if (CardBusBroken(dvState.driverDescriptor) && dvState.driverDescriptor >= 0)
        ArchivingDevice::setError(ERROR_OPEN, "CANNOT OPEN %s: THE CARD DOES NOT ANSWER.", name);
    else
        ArchivingDevice::setError(ERROR_OPEN, "CANNOT OPEN %s.", name);
}

// Fields not set here stay zero. Format 8 is also the number given to dvGetFrameSize and dvOpen,
// so the three must change together or the block size learned at open would not fit the blocks
// opened later. A name longer than the field is cut and still terminated.
dvMountParams_t MountParams(int flags, const char* name, int frames) {
    dvMountParams_t p{};
    p.unit = 0;
    p.flags = flags;
    p.mode = 1;
    p.tapeLength = frames;
    p.format = 8;
    std::snprintf(p.volumeName, sizeof p.volumeName, "%s", name ? name : "");
    return p;
}

} // namespace

// Built from BaseDirectory at each call and never cached, so a change of directory takes effect at
// the next question.
std::string vazedaduHome() {
    return std::string(BaseDirectory) + "/dataarchive";
}

// Answers 1 or 0 and leaves the reason in the device error. The cheap checks come first: the
// environment, then the configuration file and its entry, and the card only when those have
// passed.
int VazedaduDevice::isPresent(char*) {
    // Read afresh at each question: the installation directory is the one in force now.
    const std::string env = vazedaduHome();
    // The last argument overwrites a value already in the environment, and the change holds for
    // the whole process, not just for this call.
    if (setenv("ZUZ_HOME", env.c_str(), 1) != 0) {
        archiveConsole("ARCHIVE    : Couldn't set ZUZ_HOME\n");
        setError(ERROR_GENERIC);
        return 0;
    }
    // Receives the entry's text, which is not used: only whether the entry can be read counts.
    char line[256];
    struct stat st;
    if (stat((env + "/lib/zuzConfigFile").c_str(), &st) != 0 ||
        readConfigFileEntry("DEFAULT_DATA_FORMAT", line) != 0) {
        setError(ERROR_NO_DEVICE);
        return 0;
    }
    // The card answers on its bus: asked without a reset, since the pop-up asks each time it is
    // built and another program may be using the card.
    if (!hlCardAnswers()) {
        setError(ERROR_NO_DEVICE);
        return 0;
    }
    setError(ERROR_NONE);
    return 1;
}

// Answers from the disk alone, without mounting or touching the card: a volume exists when its
// table of contents is a regular file. The name is validated before it becomes part of a path.
bool VazedaduDevice::volumeExists(const char* name) {
    if (!name || !dvVolumeNameValid(name)) return false;
    setenv("ZUZ_HOME", vazedaduHome().c_str(), 1);
    struct stat st;
    return stat(tocFilePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a volume in one or two mounts. With create, a first mount makes the volume with its
// capacity and is undone at once; then both cases share the mount that checks the label. Returns
// null with the error set on failure; otherwise the device takes over the mounted volume and its
// destructor unmounts it. The minutes count only with create.
VazedaduDevice* VazedaduDevice::open(const char* name, int create, int minutes) {
    const std::string home = vazedaduHome();
    setenv("ZUZ_HOME", home.c_str(), 1);
    if (!std::strstr(getRepositoryPath(), "repository")) {
        archiveConsole("ARCHIVE    : ERROR_GENERIC: Vazedadu repository path wrong\n");
        setError(ERROR_GENERIC, "CANNOT OPEN %s.", name ? name : "");
        return nullptr;
    }
    // Checked before the hardware is opened, so a bad name costs no wait and never reaches a
    // mount.
    if (!name || !dvVolumeNameValid(name)) {
        setError(ERROR_OPEN, "CANNOT OPEN %s.", name ? name : "");
        return nullptr;
    }
    archiveAuxMessage("Setting up the tape"); // the card and the tape's contents: a wait
    host_To_Card_Open_Hardware(0, 1);
    int volume = -1;
    if (create) {
        // The capacity follows the data format's rate: 1500 frames a minute at 25 frames a
        // second, 1800 at 30.
        const int frames = minutes * 60 * DefaultFormatRate();
        volume = dvMount(MountParams(0x46, name, frames));
        if (volume < 0) {
            archiveConsole("ARCHIVE    : ERROR_OPEN: Vazedadu mount create mode\n");
            archiveAuxMessage("%s", "");
            OpenFailed(name);
            return nullptr;
        }
        // The new volume has to be let go before the mount below can take it again. A failure here
        // is reported as a failed open, since the caller gets no device.
        if (dvUnmount(volume, 0, 0, 0) != 0) {
            archiveConsole("ARCHIVE    : ERROR_CLOSE: Vazedadu umount create mode\n");
            archiveAuxMessage("%s", "");
            setError(ERROR_OPEN, "CANNOT OPEN %s.", name);
            return nullptr;
        }
        dvWriteTocFlag(0);
    }
    // The table comes from the tape, and the tape's label must be the volume's name: another
    // volume's tape is refused rather than taken under this name.
    volume = dvMount(MountParams(0x62 | kMountCheckLabel, name, 0));
    if (volume < 0) {
        archiveConsole(create ? "ARCHIVE    : ERROR_OPEN: Vazedadu mount create mode\n"
                              : "ARCHIVE    : ERROR_OPEN: Vazedadu mount read-write mode\n");
        archiveAuxMessage("%s", "");
        OpenFailed(name);
        return nullptr;
    }
    auto* d = new VazedaduDevice(name, getCurrentPartitionManager(), volume);
    // The constructor cannot return a failure, so it shows here: no block size, or no memory for
    // the bounce buffer.
    if (d->blockSize() == 0 || !d->bounce_) {
        delete d; // unmounts
        archiveAuxMessage("%s", "");
        // Set after the delete, because the destructor resets the error to ERROR_NONE.
        setError(ERROR_OPEN, "CANNOT OPEN %s.", name);
        return nullptr;
    }
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return d;
}

// Takes over a volume that is already mounted. A failure inside only leaves the block size or the
// bounce buffer unset, which open tests before handing the device out.
VazedaduDevice::VazedaduDevice(const char* name, libio::PartitionManager* partition, int volume)
    : ArchivingDevice(name, partition, 0, nullptr), volume_(volume) {
    // Both hooks and a buffer are needed; otherwise the two proxy fields keep their defaults, so a
    // type is never set without its buffer.
    if (archiveHooks.proxyType && archiveHooks.proxyBuffer && archiveHooks.proxyBuffer()) {
        proxyType_ = archiveHooks.proxyType();
        proxyBuffer_ = archiveHooks.proxyBuffer();
    }
    int32_t size = 0;
    if (dvGetFrameSize(8, &size) != 0 || size <= 0) {
        archiveConsole("ARCHIVE    : ERROR_OPEN: Vazedadu getFrameSize\n");
        return; // a block size that cannot be had fails the open
    }
    blockSize_ = (unsigned long)size;
    // aligned_alloc wants a size that is a multiple of the alignment, so the block size is rounded
    // up to whole 4096-byte units: 120,000 bytes would become 30 * 4096 = 122,880.
    bounce_ = static_cast<uint8_t*>(std::aligned_alloc(4096, (blockSize_ + 4095) / 4096 * 4096));
    // Rounded up, since a frame's last, partial block takes a whole one: 1,049,760 bytes in blocks
    // of 120,000 would need 9, the ninth holding 89,760 bytes.
    blocksPerFrame_ = long((frameDataSize_ + blockSize_ - 1) / blockSize_);
    std::printf("ARCHIVE    : blkSize   = %lu\n", blockSize_);
    std::printf("ARCHIVE    : blkPerFrm = %ld\n", blocksPerFrame_);
    std::fflush(stdout);
}

VazedaduDevice::~VazedaduDevice() {
    setError(ERROR_NONE);
    // A transfer that fails midway returns without closing its block, so one may still be open
    // here. It is aborted, not closed, and this must come before the volume is unmounted.
    if (openBlock_ >= 0) {
        dvAbortAccess(openBlock_);
        openBlock_ = -1;
    }
    if (dvUnmount(volume_, 0, 0, 0) != 0) {
        archiveConsole("ARCHIVE    : ERROR_CLOSE: Vazedadu unmount\n");
        setError(ERROR_CLOSE);
    }
    std::free(bounce_);
}

// Names the block from the last seek: position 0 of the header area gives H0, position 42 of the
// segments gives S42. Any area other than the header counts as segments. The text lives in the
// device and is overwritten by the next call; error messages reuse it.
const char* VazedaduDevice::getDataBlockName() {
    std::snprintf(blockName_, sizeof blockName_, "%c%lu", curArea_ == AREA_HEADER ? 'H' : 'S',
                  curPos_);
    std::printf("ARCHIVE    : Accessing data block %s\n", blockName_);
    std::fflush(stdout);
    return blockName_;
}

// Opens the block at the current position and keeps its handle in openBlock_, which write, read
// and closeBlock work on. There is room for one handle, so a block must be closed before the next
// is opened.
int VazedaduDevice::openBlock(int flags, int count) {
    openBlock_ = dvOpen(volume_, getDataBlockName(), 8, flags, count);
    if (openBlock_ < 0) {
        archiveConsole("ARCHIVE    : ERROR_OPEN: Vazedadu open\n");
        // Any negative result becomes -1, the value that means no block is open.
        openBlock_ = -1;
        return BlockFailed(ERROR_OPEN, "OPEN", blockName_);
    }
    return 0;
}

int VazedaduDevice::closeBlock() {
    const int r = dvClose(openBlock_);
    // Forgotten even when the close failed, so that the destructor does not abort a handle that
    // has already been given up.
    openBlock_ = -1;
    if (r != 0) {
        archiveConsole("ARCHIVE    : ERROR_CLOSE: Vazedadu close\n");
        return BlockFailed(ERROR_CLOSE, "CLOSE", blockName_);
    }
    return 0;
}

// Needs an open block. Whole blocks go straight from the caller's buffer and the rest through the
// bounce buffer: 300,000 bytes in blocks of 120,000 make two direct writes and one of 60,000
// bytes. Each call therefore ends on a block boundary, and a reader must ask for pieces of the
// same sizes to stay in step.
int VazedaduDevice::write(const void* buffer, unsigned bytes) {
    const uint8_t* from = static_cast<const uint8_t*>(buffer);
    auto fail = [this] {
        archiveConsole("ARCHIVE    : ERROR_WRITE: Vazedadu write\n");
        return BlockFailed(ERROR_WRITE, "WRITE", blockName_);
    };
    // open refuses a device whose block size is 0, with which this loop would never end.
    while (bytes >= blockSize_) {
        if (dvWrite(openBlock_, from) != 0) return fail();
        ++blocksWritten_;
        from += blockSize_, bytes -= unsigned(blockSize_);
    }
    if (bytes > 0) {
        std::memcpy(bounce_, from, bytes);
        if (dvWrite(openBlock_, bounce_) != 0) return fail();
        ++blocksWritten_;
    }
    return 0;
}

int VazedaduDevice::read(void* buffer, unsigned bytes) {
    uint8_t* to = static_cast<uint8_t*>(buffer);
    auto fail = [this] {
        archiveConsole("ARCHIVE    : ERROR_READ: Vazedadu read\n");
        return BlockFailed(ERROR_READ, "READ", blockName_);
    };
    while (bytes >= blockSize_) {
        if (dvRead(openBlock_, to, int(blockSize_)) != 0) return fail();
        ++blocksRead_;
        to += blockSize_, bytes -= unsigned(blockSize_);
    }
    if (bytes > 0) {
        // The library delivers whole blocks, so the last one lands in the bounce buffer and only
        // the bytes asked for are copied; reading straight into the caller's buffer would run past
        // its end.
        if (dvRead(openBlock_, bounce_, int(blockSize_)) != 0) return fail();
        ++blocksRead_;
        std::memcpy(to, bounce_, bytes);
    }
    return 0;
}

// Writes nothing to the tape and ignores the size asked for: a volume is made in open. It forgets
// the position, so a seek has to come before the next transfer.
unsigned long VazedaduDevice::format(long) {
    curArea_ = AREA_NONE;
    curPos_ = ARCH_NO_POSITION;
    setError(ERROR_NONE);
    return 0x7FFFFFFE;
}

// Moves no tape: it records the area and position from which getDataBlockName makes the next
// block's name, so a block that does not exist is noticed only when it is opened. ARCH_NO_POSITION
// returns 0 and leaves the previous place in force.
unsigned long VazedaduDevice::seek(Areas area, unsigned long position, IOTypes) {
    setError(ERROR_NONE);
    if (position == ARCH_NO_POSITION) return 0;
    curArea_ = area;
    curPos_ = position;
    return position;
}

// The size of one stored slate picture, at half the video height. Writing and reading both use it,
// which keeps the pictures in step on tape.
unsigned long VazedaduDevice::slateBytes() const {
    int w = 0, h = 0;
    archiveVideoFrameSize(&w, &h);
    return getSlateByteSize(w, h / 2);
}

long VazedaduDevice::getSlateSegDevData(Slate** slates, long n, DeviceData*& data) {
    data = archiveSlateDevData(slates, n);
    setError(ERROR_NONE);
    // One position whatever the number of slates, because a whole segment is a single named block.
    return 1;
}

long VazedaduDevice::writeSlateSeg(Slate** slates, long n) {
    if (n == 0) return setError(ERROR_NONE);
    archiveAuxMessage("Writing slate segment.  Please wait...");
    if (openBlock(kOpenWrite | kOpenReplace | kOpenCardWriteFlag, 0) != 0) return long(ARCH_FAIL);
    const unsigned long bytes = slateBytes();
    uint8_t* work = workBuffer();
    std::vector<uint8_t> blank;
    for (long i = 0; i < n; ++i) {
        Slate* s = slates[i];
        // Slates without frames take no room on tape; readSlateSeg skips them too, knowing them
        // from the slate table.
        if (!s || s->getType() != Slate::TYPE_FRAMES) continue;
        if (s->getSlateFrame() < 0) s->genSlateFrame(0);
        const void* picture = work;
        if (s->getSlateFrame() < 0 || !partition_ || !work || bytes > workBufferBytes() ||
            partition_->ReadDataFrame(work, int(s->getSlateFrame())) != 0) {
            // Same size as a real picture, so the slates after it are still found where
            // readSlateSeg looks for them.
            blank.assign(bytes, 0); // a slate that cannot be pictured is stored blank
            picture = blank.data();
        }
        if (write(picture, unsigned(bytes)) != 0) return long(ARCH_FAIL);
    }
    if (closeBlock() != 0) return long(ARCH_FAIL);
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return 1;
}

// The slate table says which slates have a picture; the tape holds only the pictures, in table
// order. The table may have more entries than n but not fewer.
long VazedaduDevice::readSlateSeg(Slate** slates, long n, DeviceData* data) {
    if (n == 0) return setError(ERROR_NONE);
    auto* table = dynamic_cast<DeviceDataSlate*>(data);
    if (!table || table->getCount() < n) return setError(ERROR_READ, "SLATE TABLE DAMAGED.");
    for (long i = 0; i < n; ++i) {
        auto* v = dynamic_cast<DeviceDataVideo*>(table->getEntry(i));
        // All n slates are made before the block is opened, so a failure from there on leaves the
        // array filled, some slates perhaps without a picture.
        slates[i] = new Slate(v ? Slate::TYPE_FRAMES : Slate::TYPE_NONE);
        if (v) slates[i]->setNbFrames(v->getNbFrames());
    }
    archiveAuxMessage("Reading slate segment.  Please wait...");
    // The whole block: a slate picture may take more than one repository block.
    if (openBlock(kOpenRead, 0) != 0) return long(ARCH_FAIL);
    const unsigned long bytes = slateBytes();
    uint8_t* work = workBuffer();
    int w = 0, h = 0;
    archiveVideoFrameSize(&w, &h);
    for (long i = 0; i < n; ++i) {
        if (slates[i]->getType() != Slate::TYPE_FRAMES) continue;
        if (!work || bytes > workBufferBytes()) return setError(ERROR_READ, "CANNOT READ SLATES.");
        if (read(work, unsigned(bytes)) != 0) return long(ARCH_FAIL);
        const long frame = writeSlateFrame(work, w, h / 2);
        if (frame < 0) return setError(ERROR_READ, "CANNOT WRITE SLATE FRAME.");
        slates[i]->setSlateFrame(frame);
    }
    if (closeBlock() != 0) return long(ARCH_FAIL);
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return 1;
}

long VazedaduDevice::writeDataSeg(void* buffer, unsigned bytes) {
    if (bytes == 0) return setError(ERROR_NONE);
    if (!isWritable()) return setError(ERROR_WRITE, "%s", MSG_ERR_READ_ONLY);
    // The trail goes into the caller's buffer before the write, so that readDataSeg, reading the
    // same number of bytes, can check it.
    addDataSegTrail(buffer, bytes);
    archiveAuxMessage("Writing data segment.  Please wait...");
    // The header block is replaced: the old one stays in use until the new one is closed.
    if (openBlock(kOpenWrite | kOpenReplace | kOpenCardWriteFlag, 0) != 0) return long(ARCH_FAIL);
    // The close is skipped when the write failed, so an incomplete block is never closed as the
    // replacement.
    if (write(buffer, bytes) != 0 || closeBlock() != 0) return long(ARCH_FAIL);
    archiveAuxMessage("%s", "");
    // The next data segment gets the next name without a seek: after H0 comes H1. The slate, video
    // and audio transfers leave the position alone.
    curPos_ += 1;
    setError(ERROR_NONE);
    return 1;
}

long VazedaduDevice::readDataSeg(void* buffer, unsigned bytes) {
    if (bytes == 0) return setError(ERROR_NONE);
    archiveAuxMessage("Reading data segment.  Please wait...");
    if (openBlock(kOpenRead, 0) != 0) return long(ARCH_FAIL);
    // The block's frames are played as many as it holds.
    if (read(buffer, bytes) != 0 || closeBlock() != 0) return long(ARCH_FAIL);
    archiveAuxMessage("%s", "");
    // Checked once the block is closed, so a bad trail leaves no block open; the position then
    // does not advance.
    if (getDataSegTrail(buffer, bytes) == ARCH_FAIL) return long(ARCH_FAIL);
    curPos_ += 1;
    setError(ERROR_NONE);
    return 1;
}

long VazedaduDevice::writeVideoSeg(long* frames, long n, VideoEncodingTypes, Slate*,
                                   DeviceData*& data) {
    data = nullptr;
    if (!isWritable()) return setError(ERROR_WRITE, "%s", MSG_ERR_READ_ONLY);
    DeviceDataVideo* out = archiveVideoDevData(frames, n);
    if (!out) return long(ARCH_FAIL);
    // Handed over before the first transfer, so the caller has the segment's table even when a
    // later step fails.
    data = out;
    if (n == 0) return setError(ERROR_NONE);
    if (openBlock(kOpenWrite | kOpenReplace | kOpenCardWriteFlag, 0) != 0) return long(ARCH_FAIL);
    archiveInterrupted();
    uint8_t* work = workBuffer();
    for (long i = 0; i < n; ++i) {
        archiveAuxMessage("Writing frame %ld of %ld.", i + 1, n);
        if (out->nbAt(i) == -1) continue; // a repeat: stored once
        if (!work || !partition_ || partition_->ReadDataFrame(work, int(frames[i])) != 0)
            return setError(ERROR_WRITE, "CANNOT READ FRAME %ld.", frames[i]);
        if (write(work, unsigned(frameDataSize_)) != 0) return long(ARCH_FAIL);
    }
    archiveAuxMessage("%s", "");
    if (closeBlock() != 0) return long(ARCH_FAIL);
    setError(ERROR_NONE);
    return 1;
}

// Fills frames with one reference each, by one of three ways: a frame still on the framestore is
// reused, a repeat shares the frame restored earlier, and anything else is read into a new frame.
// For a segment a, b, a whose frames are gone, two frames are read and the third entry refers to
// the first again.
long VazedaduDevice::readVideoSeg(long* frames, long n, DeviceData* data) {
    auto* v = dynamic_cast<DeviceDataVideo*>(data);
    if (n == 0) return setError(ERROR_NONE);
    if (!v || n < 0 || v->getNbFrames() < n || !v->getNbTable())
        return setError(ERROR_READ, "SEGMENT DATA DAMAGED.");
    std::vector<long> taken; // references taken so far, given back on failure
    // Gives back every reference taken so far. Entries of frames already filled in then hold
    // numbers the caller must not use.
    auto fail = [&](long code) {
        for (long f : taken)
            decFrameRef(int(f));
        return code;
    };
    if (openBlock(kOpenRead, 0) != 0) return long(ARCH_FAIL);
    archiveInterrupted();
    uint8_t* work = workBuffer();
    for (long i = 0; i < n; ++i) {
        archiveAuxMessage("Reading frame %ld of %ld.", i + 1, n);
        const bool storedHere = v->nbAt(i) != -1;
        long f = v->getTaggedFrameNb(i);
        // A null identity matches nothing; otherwise two frames without one would pass for the
        // same picture.
        if (f < 0 && !storedHere) {
            // A repeat: the earlier entry of this segment with the same identity (restored
            // above) is referenced again.
            for (long j = 0; j < i && f < 0; ++j)
                if (v->hasIdTable() && v->idAt(j) == v->idAt(i) && !v->idAt(i).IsNull())
                    f = frames[j];
            if (f < 0)
                return fail(setError(ERROR_READ, "REPEATED FRAME OF THE SEGMENT IS MISSING."));
        }
        if (f >= 0) {
            // The number may come from the archive's data, so it is checked before it is used to
            // count a reference.
            if (!archiveFrameNbValid(f)) return fail(setError(ERROR_READ, "SEGMENT DATA DAMAGED."));
            // Still on the framestore: its data on tape is read past, to keep the position.
            if (storedHere && (!work || read(work, unsigned(frameDataSize_)) != 0))
                return fail(long(ARCH_FAIL));
            incFrameRef(int(f));
            taken.push_back(f);
            frames[i] = f;
            continue;
        }
        // Read before a frame is allocated, so a tape error at this point has no new frame to give
        // back.
        if (!work || read(work, unsigned(frameDataSize_)) != 0) return fail(long(ARCH_FAIL));
        const int fresh = allocFreeFrame();
        if (fresh < 0) return fail(setError(ERROR_READ, "NO FREE FRAME."));
        // Noted before the picture is written, so that a failed write returns this frame as well.
        taken.push_back(fresh);
        if (writeVideoFrame(work, fresh) != 0)
            return fail(setError(ERROR_READ, "CANNOT WRITE FRAME %d.", fresh));
        // Tagged only once the picture is in place, so the identity never points to a frame that
        // was not filled.
        v->tagFrameNb(fresh, i);
        frames[i] = fresh;
    }
    if (archiveHooks.saveFrameIdMap) archiveHooks.saveFrameIdMap();
    archiveAuxMessage("%s", "");
    if (closeBlock() != 0) return fail(long(ARCH_FAIL));
    setError(ERROR_NONE);
    return 1;
}

// The sound goes first to an AIFF export file, then from there into the block in chunks of the
// frame data size. A segment without sound to write still gets its data object and returns 0
// without error.
long VazedaduDevice::writeAudioSeg(PoString audioFile, long* frames, long n, unsigned bytes,
                                   AudioEncodingTypes, Slate*, DeviceData*& data) {
    data = nullptr;
    if (!isWritable()) return setError(ERROR_WRITE, "%s", MSG_ERR_READ_ONLY);
    auto* out = new DeviceDataAudio();
    out->ref();
    out->setByteSize(bytes);
    data = out;
    if (!archiveAudioToWrite(audioFile, n, bytes)) return setError(ERROR_NONE);
    std::string path;
    const int fd = archiveOpenAiffExport(audioFile, frames, n, bytes,
                                         "Writing audio segment.  Please wait...", &path);
    if (fd < 0) return long(ARCH_FAIL);
    uint8_t* work = workBuffer();
    long result = 1;
    if (openBlock(kOpenWrite | kOpenReplace | kOpenCardWriteFlag, 0) != 0) {
        result = long(ARCH_FAIL);
    } else {
        unsigned long long stored = 0;
        for (;;) {
            // The leading colons choose the system's read from the file; the member of that name
            // would read from the repository block.
            const ssize_t got = ::read(fd, work, frameDataSize_);
            if (got < 0) {
                result = setError(ERROR_WRITE, "CANNOT READ %s.", path.c_str());
                break;
            }
            if (got == 0) break;
            // Read back, the file may not be longer than the sound and its header room.
            stored += (unsigned long long)got;
            // Tested before the chunk is written, so nothing over the limit reaches the tape: for
            // 192,000 bytes of sound the file may have up to 196,096.
            if (stored > (unsigned long long)bytes + kAudioHeaderRoom) {
                result = setError(ERROR_WRITE, "THE AIFF FILE DOES NOT FIT ITS SEGMENT.");
                break;
            }
            if (write(work, unsigned(got)) != 0) {
                result = long(ARCH_FAIL);
                break;
            }
        }
        // Closed only after a complete transfer; otherwise the block stays unfinished.
        if (result == 1 && closeBlock() != 0) result = long(ARCH_FAIL);
    }
    // The export is dropped on every path, even when the block could not be opened. Its own
    // failure counts only if nothing failed before.
    if (!archiveDropAiffExport(fd, path) && result == 1) result = setError(ERROR_GENERIC);
    if (result != 1) return result;
    // Set last, so the object is marked as AIFF only when the whole file is stored and its block
    // closed.
    out->setEncoding(AUDIO_ENCODING_AIFF);
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return 1;
}

long VazedaduDevice::readAudioSeg(PoString& audioFile, long* frames, long n, DeviceData* data) {
    if (!isAudioLoadable()) return setError(ERROR_READ, "%s", MSG_ERR_CANT_LOAD_AUDIO);
    if (!archiveAudioToRead(n, data)) return setError(ERROR_NONE);
    auto* a = dynamic_cast<DeviceDataAudio*>(data);
    if (!a) return setError(ERROR_READ, "SEGMENT DATA DAMAGED.");
    archiveAuxMessage("Reading audio segment.  Please wait...");
    if (openBlock(kOpenRead, 0) != 0) return long(ARCH_FAIL);
    // The AIFF file is read whole (its header makes it longer than the sound), the first read
    // one block, then chunk by chunk as it was written.
    const long rc = archiveImportAudioSeg(
        *this, *a, n, blockSize_, (unsigned long long)a->getByteSize() + kAudioHeaderRoom,
        [&](uint8_t* buffer, size_t k) { return read(buffer, unsigned(k)) == 0; }, frames,
        audioFile);
    // The close stands first in the condition so that it runs even after a failed import. If only
    // the close fails, the imported frames are given back here, since the caller is told the read
    // failed.
    if (closeBlock() != 0 && rc == 0) {
        for (long i = 0; i < n; ++i)
            decFrameRef(int(frames[i]));
        return long(ARCH_FAIL);
    }
    if (rc != 0) return rc;
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return 1;
}

// Removes the block named by the last seek; both arguments are ignored, so the caller must seek to
// the segment first. Success returns 0, not the 1 of the transfers.
long VazedaduDevice::wipeSeg(unsigned long, DeviceData*) {
    archiveAuxMessage("Wiping segment.  Please wait...");
    if (dvRemoveDataBlock(volume_, getDataBlockName()) != 0) {
        archiveConsole("ARCHIVE    : ERROR_DELETE: Vazedadu removeDataBlock\n");
        return setError(ERROR_DELETE);
    }
    archiveAuxMessage("%s", "");
    return setError(ERROR_NONE);
}
