// Device data records: their stored form, and the identity table through which a restore
// reuses frames still on the framestore.
#include "archive/devicedata.h"

#include "archive/archivehooks.h"
#include "framestore/framerefmap.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "framestore/volumeformat.h"

namespace {
// Words a table may hold: never more than the record has bytes for.
bool Fits(PoInput& in, unsigned count, unsigned bytesEach) {
    // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
    // overflowing the test: with 100 bytes left and 12 per entry, 8 entries pass and 9 are
    // refused.
    if (count > unsigned(in.size()) / bytesEach) {
        in.fault(false, "Table of %u entries exceeds the %d bytes left in its record", count,
                 in.size());
        return false;
    }
    return true;
}

// Without a current partition this is 0, so a range check against it turns every frame number
// down.
long Frames() {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    return pm ? long(pm->getPartitionTable()->frames) : 0;
}
} // namespace

// An installed hook answers first and gets the number unchecked; only the direct read from the
// partition is range-checked here, giving the null identity for a number such as -1.
libio::FrameId archiveFrameId(long frame) {
    if (archiveHooks.getFrameId) return archiveHooks.getFrameId(int(frame));
    libio::PartitionManager* pm = getCurrentPartitionManager();
    if (!pm || frame < 0 || frame >= Frames()) return libio::NULL_FRAME_ID;
    return pm->readFrameId(int(frame));
}

PbError DeviceData::read(PoInput& in) {
    return poClassRead(in, *this);
}

PbError DeviceData::write(PoOutput& out) {
    PoOutput base(out, PO_CLASS_BASE);
    return PoBase::write(base);
}

DeviceDataSlate::~DeviceDataSlate() {
    clear();
}

// Each non-null entry carries one reference owned by this table, dropped here; null entries stand
// for slots without data.
void DeviceDataSlate::clear() {
    for (DeviceData* d : entries_)
        if (d) d->unref();
    entries_.clear();
}

PbError DeviceDataSlate::write(PoOutput& out) {
    {
        PoOutput base(out, CM_CLASS_DEVICE_DATA);
        DeviceData::write(base);
    }
    out << long(entries_.size());
    for (DeviceData* d : entries_)
        out.put(d);
    return 0;
}

PbError DeviceDataSlate::read(PoInput& in) {
    poClassRead(in, *this);
    long n = 0;
    in >> n;
    // Emptying the table before the count is checked means a refused record leaves no entries of
    // an earlier read behind.
    clear();
    // Every slot is a record of at least 8 bytes.
    if (n < 0 || !Fits(in, unsigned(n), 8)) return 1;
    for (long i = 0; i < n && in.ok(); ++i) {
        DeviceData* d = nullptr;
        in >> d; // takes a reference
        // A null record is kept as an entry too, so that entry i still belongs to slate i when the
        // table is walked by index.
        entries_.push_back(d);
    }
    return in.ok() ? 0 : 1;
}

void DeviceDataFrames::setNbTable(const long* table, long count) {
    count_ = count;
    nbTable_.assign(table, table + count);
}

void DeviceDataFrames::getNbTable(long* out) const {
    for (long i = 0; i < count_ && size_t(i) < nbTable_.size(); ++i)
        out[i] = nbTable_[size_t(i)];
}

// Both tables are always announced by a length, 0 for an absent one, because readTables expects
// the two lengths in this order.
void DeviceDataFrames::writeTables(PoOutput& out) {
    if (!nbTable_.empty()) {
        out << long(nbTable_.size());
        for (long f : nbTable_)
            out << f;
    } else {
        out << long(0);
    }
    if (!idTable_.empty()) {
        out << long(idTable_.size());
        for (const libio::FrameId& id : idTable_)
            out << (unsigned long)id.HostId() << (unsigned long)id.Seconds()
                << (unsigned long)id.Microseconds();
    } else {
        out << long(0);
    }
}

// Starts with the encoding, which the write methods put out themselves just before calling
// writeTables. count_ follows the last non-empty table and is left alone when both are empty, so
// callers must settle it themselves.
bool DeviceDataFrames::readTables(PoInput& in) {
    in >> encoding_;
    unsigned long n = 0;
    in >> n;
    nbTable_.clear();
    idTable_.clear();
    if (n != 0) {
        if (!Fits(in, unsigned(n), 4)) return false;
        count_ = long(n);
        nbTable_.resize(n);
        for (unsigned long i = 0; i < n; ++i) {
            int v = 0;
            in >> v;
            nbTable_[i] = v;
        }
    }
    unsigned long m = 0;
    in >> m;
    if (m != 0) {
        // An identity is stored as three words, 12 bytes in all: 24 bytes left allow two of them.
        if (!Fits(in, unsigned(m), 12)) return false;
        count_ = long(m);
        idTable_.reserve(m);
        for (unsigned long i = 0; i < m; ++i) {
            unsigned long h = 0, s = 0, u = 0;
            in >> h >> s >> u;
            idTable_.emplace_back(uint32_t(h), uint32_t(s), uint32_t(u));
        }
    }
    // The loops above do not look at the stream's state; a record that ends too early is noticed
    // here.
    return in.ok();
}

PbError DeviceDataVideo::write(PoOutput& out) {
    {
        PoOutput base(out, CM_CLASS_DEVICE_DATA);
        DeviceData::write(base);
    }
    out << encoding_;
    writeTables(out);
    out << count_ << slateIndex_;
    return 0;
}

PbError DeviceDataVideo::read(PoInput& in) {
    poClassRead(in, *this);
    if (!readTables(in)) return 1;
    int count = 0, slate = 0;
    in >> count >> slate;
    // The stored count replaces the one readTables derived. With a table of 3 frames, a count of 2
    // is accepted and 4 is refused; an empty table is not compared, as a record may carry only one
    // of the two.
    count_ = count;
    slateIndex_ = slate;
    // The tables must cover the count that the record claims: a shorter table would be read
    // beyond its end by every user of the record.
    if (count_ < 0 || (!nbTable_.empty() && long(nbTable_.size()) < count_) ||
        (!idTable_.empty() && long(idTable_.size()) < count_)) {
        in.fault(false, "Frame count %ld exceeds its tables", count_);
        return 1;
    }
    return in.ok() ? 0 : 1;
}

// Identities are taken before repeats are blanked, since a blanked number no longer leads to its
// frame. Frames {7, 9, 7} yield three identities, and without keepRepeats the numbers become {7,
// 9, -1}. The number table must already hold count_ entries.
void DeviceDataVideo::setIdTable(int keepRepeats) {
    idTable_.clear();
    idTable_.reserve(size_t(count_));
    for (long i = 0; i < count_; ++i)
        idTable_.push_back(archiveFrameId(nbTable_[size_t(i)]));
    if (keepRepeats) return;
    long size = archiveHooks.frameIdMapSize ? archiveHooks.frameIdMapSize() : Frames();
    std::vector<uint8_t> seen(size_t(size > 0 ? size : 0), 0);
    for (long& f : nbTable_) {
        // Numbers outside the map stay as they are; they would index past the end of seen.
        if (f < 0 || f >= size) continue;
        if (seen[size_t(f)])
            f = -1;
        else
            seen[size_t(f)] = 1;
    }
}

// Answers -1 whenever reuse cannot be proved, so a caller can treat every other result as a frame
// holding the archived picture at that moment. The hook's answer is only a candidate for the
// checks that follow.
long DeviceDataVideo::getTaggedFrameNb(long index) const {
    if (idTable_.empty() || index < 0 || size_t(index) >= idTable_.size()) return -1;
    const libio::FrameId& id = idTable_[size_t(index)];
    if (id.IsNull() || !archiveHooks.getFrameNb) return -1;
    const long f = archiveHooks.getFrameNb(id);
    libio::PartitionManager* pm = getCurrentPartitionManager();
    // The range must be settled before the reference map and the slot are consulted with this
    // number.
    if (f < libio::NB_RESERVED_FRAMES || !pm || f >= Frames()) return -1;
    // Another program may have rewritten the slot since the map learnt it: only a frame in use
    // whose slot still carries the identity is the archived picture.
    if (pm->getFrameRefMapSA()->getRef(int(f)) <= 0) return -1;
    // The identity is read from the partition itself, not through archiveFrameId, which would
    // prefer the hook over the slot's real content.
    if (pm->readFrameId(int(f)) != id) return -1;
    return f;
}

// Hands the hook the identity stored at index for frameNb; the record itself stays unchanged, and
// an index without an identity is ignored.
void DeviceDataVideo::tagFrameNb(long frameNb, long index) const {
    if (idTable_.empty() || index < 0 || size_t(index) >= idTable_.size()) return;
    if (archiveHooks.setFrameId) archiveHooks.setFrameId(int(frameNb), idTable_[size_t(index)]);
}

PbError DeviceDataAudio::write(PoOutput& out) {
    {
        PoOutput base(out, CM_CLASS_DEVICE_DATA);
        DeviceData::write(base);
    }
    out << encoding_;
    writeTables(out);
    out << byteSize_;
    out << audioFile_;
    return 0;
}

PbError DeviceDataAudio::read(PoInput& in) {
    poClassRead(in, *this);
    // Unlike the video record, no count is stored after the tables, so a record with two empty
    // tables must find 0 here rather than a count left from before.
    count_ = 0;
    if (!readTables(in)) return 1;
    in >> byteSize_;
    in >> audioFile_;
    return in.ok() ? 0 : 1;
}

PoBase* createDeviceData() {
    return new DeviceData();
}
PoBase* createDeviceDataSlate() {
    return new DeviceDataSlate();
}
PoBase* createDeviceDataVideo() {
    return new DeviceDataVideo();
}
PoBase* createDeviceDataAudio() {
    return new DeviceDataAudio();
}
// The qualified call switches off virtual dispatch: given a DeviceDataVideo, it reads the
// DeviceData part alone, where a plain call would land in DeviceDataVideo::read. The readers below
// do the same for their class, and the unchecked cast requires an object of that class or one
// derived from it.
PbError readDeviceData(PoInput& in, PoBase* o) {
    return static_cast<DeviceData*>(o)->DeviceData::read(in);
}
PbError readDeviceDataSlate(PoInput& in, PoBase* o) {
    return static_cast<DeviceDataSlate*>(o)->DeviceDataSlate::read(in);
}
PbError readDeviceDataVideo(PoInput& in, PoBase* o) {
    return static_cast<DeviceDataVideo*>(o)->DeviceDataVideo::read(in);
}
PbError readDeviceDataAudio(PoInput& in, PoBase* o) {
    return static_cast<DeviceDataAudio*>(o)->DeviceDataAudio::read(in);
}
