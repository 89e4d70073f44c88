// The three records that carry an archive's layout: the header (the 2048-byte header block),
// the table of contents (its segments and the slate table) and the block allocation table of
// the segments area (first-fit allocation).
#pragma once

#include <vector>

#include "archive/archiveclasses.h"
#include "foundation/KqStatus.h"
#include "persist/PoSearchTree.h"
#include "persist/PoStream.h"
#include "persist/PoString.h"

// Declares three persistent records, each read from a PoInput and written to a PoOutput. The table
// of contents hands out its segments by position or by id, and carries the slates beside them with
// a count, index and device data of their own. The allocation table keeps one byte for a block:
// findFreeBlocks only looks for room, and markBlocks has to follow before the blocks count as
// taken.
class ArchiveSeg;
class ArchivingDevice;
class DeviceData;
class Slate;

// Bytes of the header block.
constexpr unsigned ARCH_HEADER_BYTES = 2048;

class ArchiveHeader : public PoBase {
public:
    ArchiveHeader();
    ArchiveHeader(long width, long height, long depth, const char* name, const char* description,
                  const char* comment);
    int whatIs() const override { return CM_CLASS_ARCHIVE_HEADER; }
    // An id that PoBase accepts is accepted here as well, since the question is passed on when the
    // own id does not match.
    int isA(int id) const override { return id == CM_CLASS_ARCHIVE_HEADER || PoBase::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;

    PbUId archiveId{0L};
    PoString name{""};
    PoString description{""};
    PoString comment{""};
    long creationDate = 0;
    float version = 3.5f;
    long width = 0, height = 0, depth = 0;
    unsigned long contentsSize = 0;

    static PoClass ignitor;
};

class ArchiveTOC : public PoBase {
public:
    ArchiveTOC();
    ~ArchiveTOC() override;
    int whatIs() const override { return CM_CLASS_ARCHIVE_TOC; }
    int isA(int id) const override { return id == CM_CLASS_ARCHIVE_TOC || PoBase::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    int isDirty() const override;
    void reset() override;

    ArchiveSeg* getSegment(const PbUId& id) const;
    void addSegment(ArchiveSeg* seg);
    void removeSegment(ArchiveSeg* seg);
    void allocEntries(int n);
    void updateSlates(ArchivingDevice& device);
    KqStatus writeSlates(ArchivingDevice& device);
    KqStatus readSlates(ArchivingDevice& device);

    int getCount() const { return int(segs_.size()); }
    // Makes no range check: i must lie in 0..getCount()-1, and the segment comes back without a
    // reference added for the caller.
    ArchiveSeg* getSegmentAt(int i) const { return segs_[size_t(i)]; }
    int capacity() const { return capacity_; }
    long getSlateCount() const { return slateCount_; }
    DeviceData* getSlateDeviceData() const { return slateData_; }
    const std::vector<long>& slateIndices() const { return slateIndex_; }

    static PoClass ignitor;

private:
    void clear();
    std::vector<ArchiveSeg*> segs_; // one reference each
    int capacity_ = 0;
    PoAvlTree index_;
    std::vector<Slate*> slates_; // not owned
    long slateCount_ = 0;
    std::vector<long> slateIndex_;
    DeviceData* slateData_ = nullptr; // one reference
};

class ArchiveBAT : public PoBase {
public:
    explicit ArchiveBAT(unsigned long totalBlocks = 0) : total_(totalBlocks) {}
    int whatIs() const override { return CM_CLASS_ARCHIVE_BAT; }
    int isA(int id) const override { return id == CM_CLASS_ARCHIVE_BAT || PoBase::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;

    // Blocks behind the end of the map count as free: with the map 1 1 0 0 1, three blocks are
    // found at 5.
    KqStatus findFreeBlocks(unsigned long n, unsigned long& position) const;
    // A value of 1 takes the blocks and 0 frees them.
    void markBlocks(unsigned long position, unsigned long n, int value);
    unsigned long getTotal() const { return total_; }
    const std::vector<uint8_t>& map() const { return map_; }
    // Replaces the whole map and leaves total_ as it is.
    void setMap(std::vector<uint8_t> m) { map_ = std::move(m); }

    static PoClass ignitor;

private:
    // The bound for searches, not the length of map_: an archive of 100 blocks may have a map of 5
    // entries.
    unsigned long total_;
    std::vector<uint8_t> map_;
};

PoBase* createArchiveHeader();
PoBase* createArchiveTOC();
PoBase* createArchiveBAT();
PbError readArchiveHeader(PoInput& in, PoBase* object);
PbError readArchiveTOC(PoInput& in, PoBase* object);
PbError readArchiveBAT(PoInput& in, PoBase* object);
