// Archive segments: their records, placing and wiping, and their frames' references.
#include "archive/archiveseg.h"

#include "archive/archive.h"
#include "archive/devicedata.h"
#include "archive/slate.h"
#include "framestore/framerefs.h"

// Moves segments between memory, the archive's device and the persistent stream. Saving sets the
// location, has the subclass write its frames through flush and then marks the blocks; wiping
// gives them back. Frames of a stored segment are read when load is called and stay in a table
// until unload. Error codes go through one static variable shared by all segments, which
// constructing a segment resets, so read it before touching another one.
int ArchiveSeg::error = 0;

ArchiveSeg::ArchiveSeg() {
    error = 0;
}

ArchiveSeg::ArchiveSeg(PbUId id, const char* name, const char* comment, const char* description,
                       long creationDate)
    : id_(id), name_(name ? name : ""), comment_(comment ? comment : ""),
      description_(description ? description : ""), creationDate_(creationDate) {
    error = 0;
}

// The segment owns its slate outright but holds just one reference on the device data.
ArchiveSeg::~ArchiveSeg() {
    delete slate_;
    if (deviceData_) deviceData_->unref();
}

PbError ArchiveSeg::write(PoOutput& out) {
    {
        PoOutput base(out, PO_CLASS_BASE);
        PoBase::write(base);
    }
    out << id_;
    out << name_;
    out << comment_;
    out << description_;
    out << creationDate_;
    // A segment that is on no archive stores the id 0.
    out << (savedOnArchive_ ? savedOnArchive_->getId() : PbUId(0L));
    out << location_ << blocks_;
    out.put(deviceData_);
    return 0;
}

PbError ArchiveSeg::read(PoInput& in) {
    poClassRead(in, *this);
    in >> id_;
    in >> name_;
    in >> comment_;
    in >> description_;
    int date = 0;
    in >> date;
    creationDate_ = date;
    // Read only to move the stream on; savedOnArchive_ is not set from it.
    PbUId archive(0L);
    in >> archive;
    unsigned int location = 0, blocks = 0;
    in >> location >> blocks;
    location_ = location;
    blocks_ = blocks;
    DeviceData* d = nullptr;
    in >> d;
    // Lets go of earlier device data, so an object can be read into more than once.
    if (deviceData_) deviceData_->unref();
    deviceData_ = d;
    return in.ok() ? 0 : 1;
}

int ArchiveSeg::compareId(const PoBase& a, const PoBase& b) {
    return static_cast<const ArchiveSeg&>(a).id_.cmp(static_cast<const ArchiveSeg&>(b).id_);
}

// Keeps an abort (109) apart from every other device failure: ERROR_READ, for one, becomes 101,
// and 0 stays 0.
int ArchiveSeg::deviceError(int deviceCode) {
    error = deviceCode == 0 ? 0 : deviceCode == ERROR_ABORTED ? 109 : 101;
    return error;
}

// Takes ownership. The comparison keeps a slate that is set twice from being deleted while still
// in use.
void ArchiveSeg::setSlate(Slate* slate) {
    if (slate_ != slate) delete slate_;
    slate_ = slate;
}

int ArchiveSeg::flush(Archive&) {
    return 0;
}

unsigned long ArchiveSeg::getMaxBlocks(const ArchivingDevice&) const {
    return ARCH_FAIL;
}

// Only checks that the segment is on an archive; loadFrames uses it as its first step.
int ArchiveSeg::load() {
    if (!savedOnArchive_) {
        error = 105;
        return 105;
    }
    return 0;
}

template <class Read>
int ArchiveSeg::loadFrames(long*& frames, long count, Read read) {
    // The qualified name bypasses virtual dispatch; a plain load() would reach the subclass and
    // come back here without end.
    if (ArchiveSeg::load() != 0) return error;
    // A table already in memory is kept, and the device is not touched.
    if (frames) return 0;
    // At least one entry is allocated, so even a segment of 0 frames gets a table that is not null
    // and counts as loaded.
    auto* table = new long[size_t(count > 0 ? count : 1)]();
    savedOnArchive_->getDevice().seek(AREA_SEGMENTS, location_, IO_READ);
    if (read(savedOnArchive_->getDevice(), table) == long(ARCH_FAIL)) {
        delete[] table;
        return deviceError(ArchivingDevice::error);
    }
    // Set only after a successful read, so a failed load leaves null behind and can be tried
    // again.
    frames = table;
    return 0;
}

// Takes over the caller's reference on data, on failure too, and sets blocks_ to what was really
// written.
int ArchiveSeg::written(long blocks, DeviceData* data) {
    if (deviceData_) deviceData_->unref();
    deviceData_ = data;
    if (blocks == long(ARCH_FAIL)) {
        blocks_ = 0;
        return deviceError(ArchivingDevice::error);
    }
    blocks_ = (unsigned long)blocks;
    return 0;
}

int ArchiveSeg::save(Archive& archive, unsigned long location) {
    // Must come before flush, which seeks to location_.
    location_ = location;
    if (flush(archive) != 0) {
        location_ = ARCH_NO_POSITION;
        return error;
    }
    savedOnArchive_ = &archive;
    // Marked after flush, because only then does blocks_ hold the real count: an estimate of 5 may
    // have become 3.
    archive.markBlocks(location_, blocks_, 1);
    if (slate_) slate_->setLocation(archive.getDevice().getSegLocation(location_, blocks_));
    touch();
    return 0;
}

// The device needs the location, block count and device data, and releaseBlocks needs the first
// two again, so the fields are cleared only after their last use.
int ArchiveSeg::wipe() {
    if (!savedOnArchive_) {
        error = 105;
        return 105;
    }
    ArchivingDevice& device = savedOnArchive_->getDevice();
    device.seek(AREA_SEGMENTS, location_, IO_WIPE);
    device.wipeSeg(blocks_, deviceData_);
    if (deviceData_) deviceData_->unref();
    deviceData_ = nullptr;
    savedOnArchive_->releaseBlocks(location_, blocks_);
    savedOnArchive_ = nullptr;
    location_ = ARCH_NO_POSITION;
    blocks_ = 0;
    return 0;
}

int ArchiveSeg::unrefArchive() {
    int n = unrefNoDelete();
    if (n == 2 && savedOnArchive_) {
        // Keeps the segment alive while the archive removes it. If remove drops both remaining
        // references, the count goes 2, 3, 1, 0 and the segment is deleted below, not in the
        // middle of the call.
        ref();
        savedOnArchive_->remove(this);
        n = unrefNoDelete();
    }
    if (n == 0) delete this;
    return n;
}

namespace {
// More data frames than any partition holds: a damaged count.
constexpr long kMaxAudioFrames = 1L << 24;

// Sets the caller's pointer to null, so a second release does nothing.
void Release(long*& frames, long count) {
    if (!frames) return;
    for (long i = 0; i < count; ++i)
        if (frames[i] >= 0) decFrameRef(int(frames[i]));
    delete[] frames;
    frames = nullptr;
}
// Reads count entries without a null test: a null table is allowed only with a count of 0.
void Reference(const long* frames, long count) {
    for (long i = 0; i < count; ++i)
        if (frames[i] >= 0) incFrameRef(int(frames[i]));
}
} // namespace

VideoArchiveSeg::~VideoArchiveSeg() {
    VideoArchiveSeg::unload();
}

PbError VideoArchiveSeg::write(PoOutput& out) {
    {
        PoOutput base(out, CM_CLASS_ARCHIVE_SEG);
        ArchiveSeg::write(base);
    }
    out << int(encoding_) << count_ << int(seqType_);
    return 0;
}

PbError VideoArchiveSeg::read(PoInput& in) {
    poClassRead(in, *this);
    int encoding = 0, count = 0, type = 0;
    in >> encoding >> count >> type;
    encoding_ = VideoEncodingTypes(encoding);
    // A negative count is taken as 0, which keeps it out of the loops and the table size.
    count_ = count < 0 ? 0 : count;
    seqType_ = FrameSeqType(type);
    return in.ok() ? 0 : 1;
}

// A segment on no archive skips the count test, so the answer is 105 and not a read error.
int VideoArchiveSeg::load() {
    // The count comes from the archive: it must not claim more frames than the device data
    // that describes them holds, or the table would be allocated from a damaged number.
    if (savedOnArchive_ && count_ > 0 && (!deviceData_ || deviceData_->getNbFrames() < count_)) {
        ArchivingDevice::setError(ERROR_READ, "SEGMENT DATA DAMAGED.");
        return deviceError(ERROR_READ);
    }
    return loadFrames(frames_, count_, [this](ArchivingDevice& d, long* table) {
        return d.readVideoSeg(table, count_, deviceData_);
    });
}

// count_ stays, so that a later load knows how many frames to read back.
void VideoArchiveSeg::unload() {
    Release(frames_, count_);
}

int VideoArchiveSeg::flush(Archive& archive) {
    ArchivingDevice& device = archive.getDevice();
    device.seek(AREA_SEGMENTS, location_, IO_WRITE);
    DeviceData* data = nullptr;
    const long blocks = device.writeVideoSeg(frames_, count_, encoding_, slate_, data);
    return written(blocks, data);
}

unsigned long VideoArchiveSeg::getMaxBlocks(const ArchivingDevice& device) const {
    return (unsigned long)device.getVideoSegSize(count_, encoding_);
}

int VideoArchiveSeg::setFrames(long* frames, long count, FrameSeqType type) {
    // Runs while count_ still belongs to the old table. The new table must be another one, as this
    // frees the old; the segment owns it from here on.
    unload();
    frames_ = frames;
    count_ = count;
    seqType_ = type;
    Reference(frames_, count_);
    touch();
    return 0;
}

// Adds a reference on each frame for the caller, who has to drop them; the table itself stays the
// segment's. A segment with frames must be loaded first.
long* VideoArchiveSeg::getFrames(long& count, FrameSeqType& type) {
    Reference(frames_, count_);
    count = count_;
    type = seqType_;
    return frames_;
}

AudioArchiveSeg::~AudioArchiveSeg() {
    AudioArchiveSeg::unload();
}

PbError AudioArchiveSeg::write(PoOutput& out) {
    {
        PoOutput base(out, CM_CLASS_ARCHIVE_SEG);
        ArchiveSeg::write(base);
    }
    out << int(encoding_) << count_ << byteSize_;
    out << audioFile_;
    return 0;
}

PbError AudioArchiveSeg::read(PoInput& in) {
    poClassRead(in, *this);
    int encoding = 0, count = 0;
    unsigned bytes = 0;
    in >> encoding >> count >> bytes;
    encoding_ = AudioEncodingTypes(encoding);
    count_ = count < 0 ? 0 : count;
    byteSize_ = bytes;
    in >> audioFile_;
    return in.ok() ? 0 : 1;
}

int AudioArchiveSeg::load() {
    // The device data is not consulted here, only a fixed limit: 16777216 frames pass, one more is
    // refused.
    if (savedOnArchive_ && count_ > kMaxAudioFrames) {
        ArchivingDevice::setError(ERROR_READ, "SEGMENT DATA DAMAGED.");
        return deviceError(ERROR_READ);
    }
    return loadFrames(frames_, count_, [this](ArchivingDevice& d, long* table) {
        return d.readAudioSeg(audioFile_, table, count_, deviceData_);
    });
}

void AudioArchiveSeg::unload() {
    Release(frames_, count_);
}

int AudioArchiveSeg::flush(Archive& archive) {
    ArchivingDevice& device = archive.getDevice();
    device.seek(AREA_SEGMENTS, location_, IO_WRITE);
    DeviceData* data = nullptr;
    const long blocks = device.writeAudioSeg(PoString(audioFile_.text()), frames_, count_,
                                             byteSize_, encoding_, slate_, data);
    return written(blocks, data);
}

unsigned long AudioArchiveSeg::getMaxBlocks(const ArchivingDevice& device) const {
    return (unsigned long)device.getAudioSegSize(count_, byteSize_, encoding_);
}

// Works as for video, and also keeps byteSize, which the size estimate and the write both need.
int AudioArchiveSeg::setFrames(long* frames, long count, unsigned byteSize) {
    unload();
    frames_ = frames;
    count_ = count;
    byteSize_ = byteSize;
    Reference(frames_, count_);
    touch();
    return 0;
}

long* AudioArchiveSeg::getFrames(long& count, unsigned& byteSize) {
    Reference(frames_, count_);
    count = count_;
    byteSize = byteSize_;
    return frames_;
}

PoBase* createArchiveSeg() {
    return new ArchiveSeg();
}
PoBase* createVideoArchiveSeg() {
    return new VideoArchiveSeg();
}
PoBase* createAudioArchiveSeg() {
    return new AudioArchiveSeg();
}
// The cast is unchecked, so o must be an ArchiveSeg or derived from it. The qualified call reads
// only this class's part, even when o is a subclass object.
PbError readArchiveSeg(PoInput& in, PoBase* o) {
    return static_cast<ArchiveSeg*>(o)->ArchiveSeg::read(in);
}
PbError readVideoArchiveSeg(PoInput& in, PoBase* o) {
    return static_cast<VideoArchiveSeg*>(o)->VideoArchiveSeg::read(in);
}
PbError readAudioArchiveSeg(PoInput& in, PoBase* o) {
    return static_cast<AudioArchiveSeg*>(o)->AudioArchiveSeg::read(in);
}
