// Archive: one archive opened on one device, with the operations that create it, open it,
// write its header and contents back, write new segments, read segments back and remove them;
// ArchiveCache gathers the segments of one operation so that they move in one pass.
#pragma once

#include <utility>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/archivingdevice.h"
#include "foundation/KqStatus.h"

class ArchiveSeg;
using ArchiveProgress = void (*)(const char* format, ...);

class Archive {
public:
    static Archive* format(ArchivingDevice& device, long width, long height, long depth,
                           const char* name, const char* description, const char* comment,
                           long size, PoBase* root);
    static Archive* open(ArchivingDevice& device, long width, long height, long depth, int loadAll);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    KqStatus update();
    KqStatus add(ArchiveSeg** segs, int n, ArchiveProgress progress);
    KqStatus load(ArchiveSeg** segs, int n, ArchiveProgress progress);
    KqStatus remove(ArchiveSeg* seg);
    KqStatus findFreeBlocks(unsigned long n, unsigned long& position);
    void markBlocks(unsigned long position, unsigned long n, int value);
    // Blocks a removed segment gives up: free once the next update is complete on the device,
    // so that the archive on the medium never lists blocks that new segments overwrote.
    void releaseBlocks(unsigned long position, unsigned long n);
    int isDirty() const;

    PbUId getId() const { return header_->archiveId; }
    const char* getName() const { return header_->name.text(); }
    const char* getDescription() const { return header_->description.text(); }
    const char* getComment() const { return header_->comment.text(); }
    const char* getDisplayName() const;
    long getCreationDate() const { return header_->creationDate; }
    void getFrameSize(long& width, long& height, long& depth) const;
    void rename(const char* name) { header_->name = name ? name : ""; }
    void setComment(const char* comment) { header_->comment = comment ? comment : ""; }

    ArchivingDevice& getDevice() const { return device_; }
    ArchiveHeader* getHeader() const { return header_; }
    ArchiveTOC* getTOC() const { return toc_; }
    ArchiveBAT* getBAT() const { return bat_; }
    PoBase* getRoot() const { return root_; }
    // Replaces the root (one reference taken, the old one given back).
    void setRoot(PoBase* root);

    static KqStatus status;

private:
    explicit Archive(ArchivingDevice& device) : device_(device) {}
    ArchivingDevice& device_;
    ArchiveHeader* header_ = nullptr;
    ArchiveTOC* toc_ = nullptr;
    ArchiveBAT* bat_ = nullptr;
    PoBase* root_ = nullptr;
    std::vector<std::pair<unsigned long, unsigned long>> released_;
};

class ArchiveCache {
public:
    explicit ArchiveCache(Archive& archive) : archive_(archive) {}
    ~ArchiveCache() { delete[] list_; }
    ArchiveCache(const ArchiveCache&) = delete;
    ArchiveCache& operator=(const ArchiveCache&) = delete;
    void put(ArchiveSeg* seg);
    ArchiveSeg* find(const PbUId& id) const;
    KqStatus flush(ArchiveProgress progress);
    KqStatus grab(ArchiveProgress progress);
    int count() const { return count_; }
    int capacity() const { return capacity_; }

private:
    Archive& archive_;
    ArchiveSeg** list_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};
