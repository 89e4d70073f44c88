// The archive's header, table of contents and block allocation table: their records, first-fit
// allocation and the slate table.
#include "archive/archiveformat.h"

#include <ctime>

#include "archive/archiveseg.h"
#include "archive/archivingdevice.h"
#include "archive/devicedata.h"
#include "archive/slate.h"

// Stores the header, the table of contents and the block table as records whose read takes the
// fields in exactly the order write put them. The table of contents keeps its segments in a list
// and in an index by id, with a parallel list of slate numbers that updateSlates must rebuild
// before the table is written. The block table maps only the front of the device; blocks past the
// map's end, up to the total, count as free.
ArchiveHeader::ArchiveHeader() = default;

// Null texts become empty ones, and the creation date is the current time.
ArchiveHeader::ArchiveHeader(long w, long h, long d, const char* n, const char* desc,
                             const char* com)
    : archiveId(), name(n ? n : ""), description(desc ? desc : ""), comment(com ? com : ""),
      creationDate(long(time(nullptr))), width(w), height(h), depth(d) {}

// The inner scope ends the base class's writer before the fields follow. contentsSize must already
// be set, which Archive::update does just before.
PbError ArchiveHeader::write(PoOutput& out) {
    {
        PoOutput base(out, PO_CLASS_BASE);
        PoBase::write(base);
    }
    out << archiveId;
    out << name;
    out << description;
    out << comment;
    out << creationDate;
    out << version;
    out << width << height << depth;
    out << contentsSize;
    return 0;
}

PbError ArchiveHeader::read(PoInput& in) {
    poClassRead(in, *this);
    in >> archiveId;
    in >> name;
    in >> description;
    in >> comment;
    // The numbers are read into int and unsigned variables and then widened into the long members.
    int date = 0, w = 0, h = 0, d = 0;
    unsigned size = 0;
    in >> date >> version >> w >> h >> d >> size;
    creationDate = date;
    width = w;
    height = h;
    depth = d;
    contentsSize = size;
    return in.ok() ? 0 : 1;
}

// The index finds its ordering through the registered function code, so that registration must be
// part of the program.
ArchiveTOC::ArchiveTOC() : index_(CM_FUNCTION_SEG_COMPARE_ID) {}

ArchiveTOC::~ArchiveTOC() {
    clear();
    if (slateData_) slateData_->unref();
}

void ArchiveTOC::clear() {
    // The index is emptied while the table's references still keep the segments alive.
    index_.clear();
    for (ArchiveSeg* s : segs_)
        s->unref();
    segs_.clear();
}

int ArchiveTOC::isDirty() const {
    if (PoBase::isDirty()) return 1;
    for (ArchiveSeg* s : segs_)
        if (s->isDirty()) return 1;
    return 0;
}

void ArchiveTOC::reset() {
    PoBase::reset();
    for (ArchiveSeg* s : segs_)
        s->reset();
}

ArchiveSeg* ArchiveTOC::getSegment(const PbUId& id) const {
    // A temporary segment carrying only the id serves as the search key, since the index compares
    // ids alone.
    ArchiveSeg key(id, "", "", "", 0);
    return static_cast<ArchiveSeg*>(index_.search(&key));
}

void ArchiveTOC::allocEntries(int n) {
    if (n <= capacity_) return;
    // Rounds up to a multiple of 1024: 1 gives 1024 and 1025 gives 2048.
    capacity_ = (n + 1023) / 1024 * 1024;
    segs_.reserve(size_t(capacity_));
}

// The table takes its own reference, besides the one the index holds.
void ArchiveTOC::addSegment(ArchiveSeg* seg) {
    allocEntries(int(segs_.size()) + 1);
    seg->ref();
    segs_.push_back(seg);
    index_.insert(seg);
    touch();
}

// A segment that is not in the table is ignored. slateIndex_ keeps its old entries until the next
// updateSlates.
void ArchiveTOC::removeSegment(ArchiveSeg* seg) {
    for (size_t i = 0; i < segs_.size(); ++i) {
        if (segs_[i] != seg) continue;
        // The index holds a reference of its own; the object outlives it through the table's.
        index_.remove(seg);
        segs_.erase(segs_.begin() + long(i));
        seg->unref();
        return;
    }
}

PbError ArchiveTOC::write(PoOutput& out) {
    {
        PoOutput base(out, PO_CLASS_BASE);
        PoBase::write(base);
    }
    out << long(segs_.size());
    for (size_t i = 0; i < segs_.size(); ++i) {
        out.put(segs_[i]);
        // A segment without a slate is stored with -1.
        out << (i < slateIndex_.size() ? slateIndex_[i] : -1L);
    }
    out << slateCount_;
    out.put(slateData_);
    return 0;
}

PbError ArchiveTOC::read(PoInput& in) {
    poClassRead(in, *this);
    clear();
    int n = 0;
    in >> n;
    // Every segment takes at least a record header and its slate index.
    if (n < 0 || unsigned(n) > unsigned(in.size()) / 12) {
        // With 120 bytes left, at most 10 segments pass. Testing before allocEntries keeps a
        // damaged count from claiming a huge amount of memory.
        in.fault(false, "Segment count %d exceeds the %d bytes left in its record", n, in.size());
        return 1;
    }
    allocEntries(n);
    slateIndex_.assign(size_t(n), -1);
    for (int i = 0; i < n && in.ok(); ++i) {
        ArchiveSeg* s = nullptr;
        in >> s; // one reference, the table's
        int slate = -1;
        in >> slate;
        if (!s) {
            in.fault(false, "Segment %d of the table of contents is missing", i);
            return 1;
        }
        // Goes into the list before the index can refuse it, so clear releases the segment even
        // when reading stops at a duplicate id.
        segs_.push_back(s);
        if (index_.insert(s) != 0) {
            in.fault(false, "Segment %d repeats the id of another segment", i);
            return 1;
        }
        slateIndex_[size_t(i)] = slate;
    }
    int count = 0;
    in >> count;
    // A segment has at most one slate, so there can never be more slates than segments.
    if (count < 0 || count > n) {
        in.fault(false, "Slate count %d beyond the %d segments", count, n);
        return 1;
    }
    slateCount_ = count;
    DeviceData* d = nullptr;
    in >> d;
    if (slateData_) slateData_->unref();
    slateData_ = d;
    return in.ok() ? 0 : 1;
}

// Packs the slates without gaps and notes each one's number. For three segments where the first
// and third have slates, the indices become 0, -1, 1 and the count 2. The list holds plain
// pointers, so the segments must keep their slates until writeSlates is done.
void ArchiveTOC::updateSlates(ArchivingDevice& device) {
    slateCount_ = 0;
    slates_.assign(segs_.size(), nullptr);
    slateIndex_.assign(segs_.size(), -1);
    for (size_t i = 0; i < segs_.size(); ++i) {
        if (Slate* s = segs_[i]->getSlate()) {
            slates_[size_t(slateCount_)] = s;
            slateIndex_[i] = slateCount_++;
        }
    }
    if (slateData_) slateData_->unref();
    slateData_ = nullptr;
    device.getSlateSegDevData(slates_.data(), slateCount_, slateData_);
}

KqStatus ArchiveTOC::writeSlates(ArchivingDevice& device) {
    KqStatus st;
    if (slateCount_ != 0 && device.writeSlateSeg(slates_.data(), slateCount_) == long(ARCH_FAIL))
        st.fail(101, "DEVICE ERROR WHILE WRITING SLATES.");
    return st;
}

// The slates read belong to got until a segment takes them over. Clearing the entry then keeps the
// last loop from deleting it and keeps a repeated index from giving one slate to two segments. The
// range test is needed because read accepts any slate index.
KqStatus ArchiveTOC::readSlates(ArchivingDevice& device) {
    KqStatus st;
    if (slateCount_ == 0) return st;
    std::vector<Slate*> got(size_t(slateCount_), nullptr);
    if (device.readSlateSeg(got.data(), slateCount_, slateData_) == long(ARCH_FAIL) ||
        device.grabSegCache() != 0) {
        for (Slate* s : got)
            delete s;
        st.fail(101, "DEVICE ERROR WHILE READING SLATES.");
        return st;
    }
    for (size_t i = 0; i < segs_.size() && i < slateIndex_.size(); ++i) {
        const long k = slateIndex_[i];
        if (k >= 0 && k < slateCount_ && got[size_t(k)]) {
            segs_[i]->setSlate(got[size_t(k)]);
            got[size_t(k)] = nullptr;
        }
    }
    for (Slate* s : got)
        delete s;
    return st;
}

// Takes the first free run that is long enough. With map 1 1 0 0 1 0, a total of 20 and n = 3, the
// run at 2 has only two blocks, and the run at 5 reaches the map's end and continues into the
// unmapped blocks, so the position is 5. A request for no blocks succeeds with ARCH_NO_POSITION.
KqStatus ArchiveBAT::findFreeBlocks(unsigned long n, unsigned long& position) const {
    KqStatus st;
    if (n == 0) {
        position = ARCH_NO_POSITION;
        return st;
    }
    const unsigned long len = map_.size();
    unsigned long pos = 0;
    while (pos < len) {
        if (map_[pos]) {
            while (pos < len && map_[pos])
                ++pos;
            continue;
        }
        unsigned long run = 0;
        while (pos + run < len && !map_[pos + run] && run < n)
            ++run;
        if (run == n) {
            position = pos;
            return st;
        }
        if (pos + run < len) {
            pos += run;
            continue;
        }
        break; // the run reaches the map's end
    }
    // pos is the start of a free run reaching the map's end, or the map's end itself.
    if (pos < total_ && n < total_ - pos) {
        position = pos;
        return st;
    }
    st.fail(103, "NOT ENOUGH SPACE.");
    return st;
}

void ArchiveBAT::markBlocks(unsigned long position, unsigned long n, int value) {
    if (n == 0) return;
    // The map grows to cover the highest block ever marked and does not shrink when blocks are
    // freed; the freed entries simply become 0.
    if (position + n > map_.size()) map_.resize(position + n, 0);
    for (unsigned long i = 0; i < n; ++i)
        map_[position + i] = uint8_t(value);
    touch();
}

PbError ArchiveBAT::write(PoOutput& out) {
    {
        PoOutput base(out, PO_CLASS_BASE);
        PoBase::write(base);
    }
    out << total_ << (unsigned long)map_.size();
    if (!map_.empty()) out.writeBytes(map_.data(), unsigned(map_.size()));
    return 0;
}

PbError ArchiveBAT::read(PoInput& in) {
    poClassRead(in, *this);
    unsigned total = 0, len = 0;
    in >> total >> len;
    total_ = total;
    map_.clear();
    // The length is checked against the bytes left before the map is sized by it.
    if (len > unsigned(in.size())) {
        in.fault(false, "Map of %u bytes exceeds the %d bytes left in its record", len, in.size());
        return 1;
    }
    map_.resize(len);
    if (len && in.read(map_.data(), len) != len) return 1;
    return in.ok() ? 0 : 1;
}

// The zero and empty values are placeholders that read replaces.
PoBase* createArchiveHeader() {
    return new ArchiveHeader(0, 0, 0, "", "", "");
}
PoBase* createArchiveTOC() {
    return new ArchiveTOC();
}
PoBase* createArchiveBAT() {
    return new ArchiveBAT(0);
}
PbError readArchiveHeader(PoInput& in, PoBase* o) {
    // The qualified call bypasses virtual dispatch, so exactly this class's part is read even when
    // the object is of a derived class.
    return static_cast<ArchiveHeader*>(o)->ArchiveHeader::read(in);
}
PbError readArchiveTOC(PoInput& in, PoBase* o) {
    return static_cast<ArchiveTOC*>(o)->ArchiveTOC::read(in);
}
PbError readArchiveBAT(PoInput& in, PoBase* o) {
    return static_cast<ArchiveBAT*>(o)->ArchiveBAT::read(in);
}
