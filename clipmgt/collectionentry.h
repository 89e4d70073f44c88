// Collection entries: the inner nodes of entry trees. CollectionEntry is the general collection
// (also the archive manager's temporary basket); ReelEntry captures a reel, DesktopEntry the
// desktop's non-empty reels, PartitionEntry a partition's desktop and library copies, and
// CatalogEntry is the root of an archive's contents with its display record.
//
// Records (after the nested record of the base, integers 4 bytes):
//   CollectionEntry (230): id (12 bytes), name and description (PoString objects), creation
//     date, child count, then each child as an object pointer.
//   ReelEntry (231): reel number, scroll.   DesktopEntry (232), PartitionEntry (234): nothing.
//   CatalogEntry (233): the display record as an object slot.
#pragma once

#include "clipmgt/archiveentry.h"

// Keeps the children of every collection in one pointer array in the base class, which the reel,
// desktop, partition and catalogue types share. Each type answers its own class id, passes other
// ids up to its base, and overrides reading, writing and duplicating so that a tree keeps its
// types. Saving the desktop builds a DesktopEntry from the reels and adds it to a catalogue
// through the archive manager. Loading goes the other way: the catalogue root is flagged as
// selected, then the manager restores the selection onto the reels.
class DisplayManager;

class CollectionEntry : public ArchiveEntry {
public:
    CollectionEntry(const char* name = nullptr, const char* description = nullptr,
                    const char* comment = nullptr);
    CollectionEntry(const CollectionEntry& other, DuplicationModes mode, int share);
    ~CollectionEntry() override;

    int whatIs() const override { return CM_CLASS_COLLECTION_ENTRY; }
    // Accepts the class's own id and those of its bases, where whatIs answers the exact class
    // alone. A ReelEntry therefore says yes to CM_CLASS_COLLECTION_ENTRY too, and code wanting
    // plain collections must compare whatIs.
    int isA(int id) const override {
        return id == CM_CLASS_COLLECTION_ENTRY || ArchiveEntry::isA(id);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    int isDirty() const override;
    void reset() override;

    // Every subclass overrides this with its own copy constructor; one that did not would be
    // duplicated as a plain CollectionEntry and lose its class id and extra fields.
    ArchiveEntry* duplicate(DuplicationModes mode, int share) override {
        return new CollectionEntry(*this, mode, share);
    }
    PbUId getId() const override { return id_; }
    const char* getName() const override { return name_.text(); }
    const char* getDescription() const override { return description_.text(); }
    long getCreationDate() const override { return creationDate_; }
    void rename(const char* name, int alsoLive) override;
    ArchiveEntryIterator* getChildren() override;
    int remove() override;
    void save(ArchiveCache& cache) override;
    void loadSelected(ArchiveCache& cache) override;
    void restoreSelected(int reel, int position, int flag) override;
    void copySelected(CollectionEntry& destination, int share) override;

    virtual int addChild(ArchiveEntry* child);
    virtual void removeChild(int childIndex);
    // Does nothing here, so a plain collection keeps its children in the order they have;
    // CatalogEntry supplies a real sort.
    virtual void sort() {}
    virtual void pack();

    ArchiveEntry* getChild(const PbUId& id) const;
    ArchiveEntryIterator* getChildren(int classId, const char* name);
    void stampId();
    void allocEntries(int n);
    static void sort(ArchiveEntry* entry, void* user, int depth);

    int getNbEntries() const { return nbEntries_; }
    // Any index outside the filled part answers null: with three children, 0 to 2 give entries
    // while -1 and 3 give null. The undo relies on this when it asks a catalogue for child 0
    // without checking the count first.
    ArchiveEntry* childAt(int i) const { return i >= 0 && i < nbEntries_ ? entries_[i] : nullptr; }
    int getNbAllocated() const { return nbAllocated_; }
    // Replaces the id and date together and leaves the name, description and children alone.
    void setIdentity(const PbUId& id, long date) {
        id_ = id;
        creationDate_ = date;
    }

    static PoClass ignitor;

protected:
    // Null is stored as an empty description.
    void setDescription(const char* text) { description_ = text ? text : ""; }
    PbUId id_;
    PoString name_;
    PoString description_;
    // Has no default here, unlike the counts and the array below, so each constructor has to set
    // it.
    long creationDate_;
    int nbEntries_ = 0;
    int nbAllocated_ = 0;
    ArchiveEntry** entries_ = nullptr;
};

class CollectionIterator : public ArchiveEntryIterator {
public:
    // The defaults are a class id of -1 and an empty name. A null name is turned into an empty one
    // because building a std::string from null is undefined.
    CollectionIterator(CollectionEntry& c, int classId = -1, const char* name = "")
        : collection_(c), classId_(classId), name_(name ? name : "") {}
    ArchiveEntry* getNext() override;

private:
    // Held by reference, so the collection must outlive the iterator.
    CollectionEntry& collection_;
    int index_ = 0;
    int classId_;
    std::string name_;
};

class ReelEntry : public CollectionEntry {
public:
    ReelEntry() = default;
    ReelEntry(int reelNo, const char* comment);
    ReelEntry(const ReelEntry& other, DuplicationModes mode, int share)
        : CollectionEntry(other, mode, share), reelNo(other.reelNo), scroll(other.scroll) {
        // Runs in the body, once the reel number and scroll have been copied, so that describe
        // sees the copy's values and not the defaults.
        describe();
    }
    int whatIs() const override { return CM_CLASS_REEL_ENTRY; }
    int isA(int id) const override { return id == CM_CLASS_REEL_ENTRY || CollectionEntry::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    ArchiveEntry* duplicate(DuplicationModes mode, int share) override {
        return new ReelEntry(*this, mode, share);
    }
    const char* getDisplayClassName() const override { return "Reel"; }
    unsigned char getColor() const override { return CM_COLOR_REEL; }
    void rename(const char* name, int alsoLive) override;
    void restoreSelected(int reel, int position, int flag) override;
    void pack() override;
    void describe();

    int reelNo = -1;
    long scroll = 0;
    static PoClass ignitor;
};

// A snapshot of the reels at construction: the undo builds one before it clears the reels, and
// that entry becomes the new saved desktop. Callers in desktop.cpp take a reference straight after
// creating it and release it on both the normal and the error path.
class DesktopEntry : public CollectionEntry {
public:
    // With a comment: captures the desktop's non-empty reels, 17 down to 0. Null: empty.
    explicit DesktopEntry(const char* comment = nullptr);
    DesktopEntry(const DesktopEntry& other, DuplicationModes mode, int share)
        : CollectionEntry(other, mode, share) {
        describe();
    }
    int whatIs() const override { return CM_CLASS_DESKTOP_ENTRY; }
    int isA(int id) const override {
        return id == CM_CLASS_DESKTOP_ENTRY || CollectionEntry::isA(id);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    ArchiveEntry* duplicate(DuplicationModes mode, int share) override {
        return new DesktopEntry(*this, mode, share);
    }
    const char* getDisplayClassName() const override { return "Desktop"; }
    unsigned char getColor() const override { return CM_COLOR_DESKTOP; }
    void rename(const char* name, int alsoLive) override;
    void restoreSelected(int reel, int position, int flag) override;
    void pack() override;
    void describe();
    static PoClass ignitor;
};

class PartitionEntry : public CollectionEntry {
public:
    PartitionEntry() = default;
    PartitionEntry(const char* name, const char* comment);
    PartitionEntry(const PartitionEntry& other, DuplicationModes mode, int share)
        : CollectionEntry(other, mode, share) {}
    int whatIs() const override { return CM_CLASS_PARTITION_ENTRY; }
    int isA(int id) const override {
        return id == CM_CLASS_PARTITION_ENTRY || CollectionEntry::isA(id);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    ArchiveEntry* duplicate(DuplicationModes mode, int share) override {
        return new PartitionEntry(*this, mode, share);
    }
    const char* getDisplayClassName() const override { return "Partition"; }
    unsigned char getColor() const override { return CM_COLOR_PARTITION; }
    // The word class in the parameter declares CatalogEntry, which is defined only further down.
    void addLibrary(class CatalogEntry* library);
    static PoClass ignitor;
};

class CatalogEntry : public CollectionEntry {
public:
    explicit CatalogEntry(Archive* archive = nullptr);
    // The archive and display pointers are not taken from the other entry; they keep their null
    // defaults, so a copied catalogue starts attached to no archive.
    CatalogEntry(const CatalogEntry& other, DuplicationModes mode, int share)
        : CollectionEntry(other, mode, share) {}
    ~CatalogEntry() override;
    int whatIs() const override { return CM_CLASS_CATALOG_ENTRY; }
    int isA(int id) const override {
        return id == CM_CLASS_CATALOG_ENTRY || CollectionEntry::isA(id);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    ArchiveEntry* duplicate(DuplicationModes mode, int share) override {
        return new CatalogEntry(*this, mode, share);
    }
    // The label is the entry's own description, where the other types here answer a fixed word.
    const char* getDisplayClassName() const override { return getDescription(); }
    unsigned char getColor() const override { return CM_COLOR_CATALOG; }
    void rename(const char* name, int alsoLive) override;
    void restoreSelected(int reel, int position, int flag) override;
    int addChild(ArchiveEntry* child) override;
    // Declaring this hides the base's static sort with three arguments; through a CatalogEntry
    // that one has to be named as CollectionEntry::sort. The undo sorts the root before taking
    // child 0 as the desktop to bring back.
    void sort() override;

    void catalogOf(Archive* archive);
    DisplayManager* getDisplay();
    Archive* getArchive() const { return archive_; }
    static PoClass ignitor;

private:
    Archive* archive_ = nullptr;
    DisplayManager* display_ = nullptr;
};

// The current desktop's name ("Desktop" until renamed).
const char* clipMgtDesktopName();
// The name is part of the signature desktop.cpp computes over the reels, so a new name alone makes
// the next keep write the reels again even when no clip has changed.
void clipMgtRenameDesktop(const char* name);
