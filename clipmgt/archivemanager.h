// ArchiveManager: one archiving device, the archive on it and that archive's catalogue. Every
// operation of the clip-management page on an archive goes through it: format, open, write
// entries in, bring selected entries back to the reels, copy them to another archive, delete
// them, and write the catalogue back.
#pragma once

#include "archive/archive.h"
#include "clipmgt/collectionentry.h"
#include "foundation/KqStatus.h"

class ArchiveManager {
public:
    using MessageFunction = void (*)(const char* format, ...);

    ArchiveManager(MessageFunction message, ArchivingDevice& device, long frameWidth,
                   long frameHeight, long frameDepth);
    ~ArchiveManager() { close(); }
    ArchiveManager(const ArchiveManager&) = delete;
    ArchiveManager& operator=(const ArchiveManager&) = delete;

    KqStatus format(const char* name, const char* description, const char* comment, long size);
    KqStatus open();
    KqStatus loadCatalog() { return open(); }
    void close();
    CatalogEntry* getCatalog() const { return catalog_; }
    Archive* getArchive() const { return archive_; }
    KqStatus updateCatalog();
    KqStatus add(ArchiveEntry* entry);
    KqStatus addChildren(CollectionEntry& basket);
    KqStatus restoreSelected(int reel, int position, int extra);
    KqStatus restoreSelected(ArchiveEntry* entry, int reel, int position, int extra);
    KqStatus copySelected(ArchiveManager& destination);
    KqStatus copySelected(ArchiveEntry* entry, ArchiveManager& destination);
    KqStatus keepSelected();
    KqStatus removeSelected();

    static KqStatus setStatus(int code, const char* format = nullptr, ...)
        __attribute__((format(printf, 2, 3)));

private:
    long frameWidth_, frameHeight_, frameDepth_;
    MessageFunction message_;
    ArchivingDevice& device_;
    Archive* archive_ = nullptr;
    CatalogEntry* catalog_ = nullptr;
};
