// Collection entries: children and identities, selective copies, and the capture and restore
// of reels, the desktop and partitions; the catalogue at the root of an archive.
#include "clipmgt/collectionentry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "clipmgt/displaymanager.h"
#include "reels/reels.h"

namespace {
// Keeps a tree of archive entries in step with the live reels: constructors capture the reels into
// entries, and restoreSelected passes down the tree to put selected clips back. Each collection
// owns one reference to every child and is that child's parent. Adding or removing a child gives
// the collection a new id and date, while deep copies, complete selective copies and reading keep
// the recorded ones. The write and read methods mirror each other, with the base class's part
// ahead of a class's own fields. The live desktop's name is shared state, changed by renaming or
// restoring a desktop.
std::string& desktopName() {
    static std::string name = "Desktop";
    return name;
}
} // namespace

// The pointer is into the shared string, so it holds only until the next clipMgtRenameDesktop.
const char* clipMgtDesktopName() {
    return desktopName().c_str();
}

void clipMgtRenameDesktop(const char* name) {
    desktopName() = name ? name : "";
}

// ---- CollectionEntry ---------------------------------------------------------------------

CollectionEntry::CollectionEntry(const char* name, const char* description, const char* comment)
    : ArchiveEntry(comment), name_(name ? name : ""), description_(description ? description : ""),
      creationDate_(long(std::time(nullptr))) {}

// A deep copy keeps the id and date and duplicates the children, leaving out empty slots and
// children that give no duplicate. Other modes copy no children and take a new identity, since the
// result no longer has the same content.
CollectionEntry::CollectionEntry(const CollectionEntry& other, DuplicationModes mode, int share)
    : ArchiveEntry(other), id_(other.id_), name_(other.name_.text()),
      description_(other.description_.text()), creationDate_(other.creationDate_) {
    if (mode == DUP_DEEP) {
        allocEntries(other.nbEntries_);
        for (int i = 0; i < other.nbEntries_; ++i) {
            if (!other.entries_[i]) continue;
            ArchiveEntry* e = other.entries_[i]->duplicate(DUP_DEEP, share);
            if (!e) continue;
            e->ref();
            e->parent = this;
            entries_[nbEntries_++] = e;
        }
    } else {
        stampId();
    }
}

CollectionEntry::~CollectionEntry() {
    for (int i = 0; i < nbEntries_; ++i)
        if (entries_[i]) entries_[i]->unref();
    std::free(entries_);
}

// Rounds the capacity up to a multiple of 1024, so 1 gives 1024 slots and 1025 gives 2048. It
// neither changes the count nor clears the new slots; callers fill a slot as they raise
// nbEntries_. If realloc fails, the old array is still in place when the exception leaves.
void CollectionEntry::allocEntries(int n) {
    if (nbAllocated_ >= n) return;
    int capacity = (n + 1023) / 1024 * 1024;
    auto* grown = static_cast<ArchiveEntry**>(
        std::realloc(entries_, size_t(capacity) * sizeof(ArchiveEntry*)));
    if (!grown) throw std::bad_alloc();
    entries_ = grown;
    nbAllocated_ = capacity;
}

void CollectionEntry::stampId() {
    id_ = PbUId();
    creationDate_ = long(std::time(nullptr));
    touch();
}

// The collection takes its own reference, so a caller that holds one must still release it. A null
// child is ignored without a new identity.
int CollectionEntry::addChild(ArchiveEntry* child) {
    if (!child) return 0;
    child->ref();
    allocEntries(nbEntries_ + 1);
    child->parent = this;
    entries_[nbEntries_++] = child;
    selectionState = 0;
    stampId();
    return 0;
}

// The child's remove() runs while the reference is still held, as unref may delete it. Packing
// then shifts the later children: removing index 1 of 4 moves 2 and 3 to 1 and 2, so several
// removals by index must go from the highest down.
void CollectionEntry::removeChild(int childIndex) {
    if (childIndex < 0 || childIndex >= nbEntries_) return;
    ArchiveEntry* child = entries_[childIndex];
    if (child) {
        child->remove();
        child->unref();
    }
    entries_[childIndex] = nullptr;
    pack();
    selectionState = 0;
    stampId();
}

// Closes the gaps in place and keeps the order; the write position never passes the read position.
void CollectionEntry::pack() {
    int n = 0;
    for (int i = 0; i < nbEntries_; ++i)
        if (entries_[i]) entries_[n++] = entries_[i];
    nbEntries_ = n;
}

ArchiveEntry* CollectionEntry::getChild(const PbUId& id) const {
    for (int i = 0; i < nbEntries_; ++i)
        if (entries_[i] && entries_[i]->getId() == id) return entries_[i];
    return nullptr;
}

// An empty collection gives null here, so callers must test the result, while the filtered form
// below gives an iterator even then. Either iterator is allocated for the caller.
ArchiveEntryIterator* CollectionEntry::getChildren() {
    return nbEntries_ > 0 ? new CollectionIterator(*this) : nullptr;
}

ArchiveEntryIterator* CollectionEntry::getChildren(int classId, const char* name) {
    return new CollectionIterator(*this, classId, name);
}

// The filter works only when both a class and a name were given; otherwise the children come one
// after another. The index is moved past the child returned, so the next call goes on behind it.
ArchiveEntry* CollectionIterator::getNext() {
    int n = collection_.getNbEntries();
    if (classId_ != -1 && !name_.empty()) {
        while (index_ < n) {
            ArchiveEntry* e = collection_.childAt(index_);
            const char* name = e ? e->getName() : nullptr;
            if (e && e->isA(classId_) && name && name_ == name) break;
            ++index_;
        }
    }
    return index_ < n ? collection_.childAt(index_++) : nullptr;
}

// Has the signature of a traverse callback, so that one walk can sort each collection it meets;
// other entries are left alone.
void CollectionEntry::sort(ArchiveEntry* entry, void*, int) {
    if (entry->isA(CM_CLASS_COLLECTION_ENTRY)) static_cast<CollectionEntry*>(entry)->sort();
}

void CollectionEntry::rename(const char* name, int) {
    name_ = name ? name : "";
    touch();
}

int CollectionEntry::remove() {
    for (int i = 0; i < nbEntries_; ++i)
        if (entries_[i]) entries_[i]->remove();
    return 0;
}

void CollectionEntry::save(ArchiveCache& cache) {
    for (int i = 0; i < nbEntries_; ++i)
        if (entries_[i]) entries_[i]->save(cache);
}

void CollectionEntry::loadSelected(ArchiveCache& cache) {
    for (int i = 0; i < nbEntries_; ++i)
        if (entries_[i]) entries_[i]->loadSelected(cache);
}

// The collection's own selection is not tested here: the call goes to every child, so a selected
// clip is reached inside an unselected collection.
void CollectionEntry::restoreSelected(int reel, int position, int flag) {
    for (int i = 0; i < nbEntries_; ++i)
        if (entries_[i]) entries_[i]->restoreSelected(reel, position, flag);
}

// An unselected collection drops out of the result: its selected descendants go straight into the
// destination. A selected one is rebuilt as a collection holding copies of its children.
void CollectionEntry::copySelected(CollectionEntry& destination, int share) {
    if (!selected) {
        for (int i = 0; i < nbEntries_; ++i)
            if (entries_[i]) entries_[i]->copySelected(destination, share);
        return;
    }
    if (getChildrenSelectionState() == 3) return;
    auto* copy = static_cast<CollectionEntry*>(duplicate(DUP_EMPTY, share));
    copy->ref();
    for (int i = 0; i < nbEntries_; ++i) {
        ArchiveEntry* child = entries_[i];
        if (!child) continue;
        // Selects the nested collection too, so that it is copied as a collection instead of being
        // flattened into this copy.
        if (child->isA(CM_CLASS_COLLECTION_ENTRY) && child->getChildrenSelectionState() != 3)
            child->setSelectedFlag(1, 1);
        child->copySelected(*copy, share);
    }
    copy->pack();
    // Adding the children has given the copy a new identity. If it ends with the same child ids in
    // the same order, it takes the original's id and date back: three of three clips copied keep
    // them, two of three do not. This must precede addChild on the destination, as a catalogue
    // recognises duplicates by id.
    bool complete = copy->nbEntries_ == nbEntries_;
    for (int i = 0; complete && i < nbEntries_; ++i)
        complete = entries_[i]->getId() == copy->entries_[i]->getId();
    if (complete) copy->setIdentity(id_, creationDate_);
    destination.addChild(copy);
    // Drops the reference taken above; if the destination refused the copy as a duplicate, this
    // frees it.
    copy->unref();
}

// A change deep in the tree makes every collection above it dirty, without the child having to
// notify its parent. reset() goes down the same way, or a child would keep its parents dirty.
int CollectionEntry::isDirty() const {
    if (PoBase::isDirty()) return 1;
    for (int i = 0; i < nbEntries_; ++i)
        if (entries_[i] && entries_[i]->isDirty()) return 1;
    return 0;
}

void CollectionEntry::reset() {
    PoBase::reset();
    for (int i = 0; i < nbEntries_; ++i)
        if (entries_[i]) entries_[i]->reset();
}

PbError CollectionEntry::write(PoOutput& out) {
    {
        PoOutput base(out, CM_CLASS_ARCHIVE_ENTRY);
        ArchiveEntry::write(base);
    }
    out << id_;
    out << static_cast<PoBase&>(name_);
    out << static_cast<PoBase&>(description_);
    out << creationDate_;
    // The count includes empty slots, which are written as null entries; read() goes through the
    // same number and skips the nulls.
    out << int(nbEntries_);
    for (int i = 0; i < nbEntries_; ++i)
        out.put(entries_[i]);
    return 0;
}

PbError CollectionEntry::read(PoInput& in) {
    {
        PoInput base(in);
        ArchiveEntry::read(base);
    }
    in >> id_;
    in >> static_cast<PoBase&>(name_);
    in >> static_cast<PoBase&>(description_);
    int date = 0, n = 0;
    in >> date >> n;
    creationDate_ = date;
    // Refuses a negative count or one above 1048576 before anything is allocated. The old children
    // are still there at this point, but the id, name, description and date have already been
    // replaced.
    if (!in.ok() || n < 0 || n > 1 << 20) return 1;
    for (int i = 0; i < nbEntries_; ++i)
        if (entries_[i]) entries_[i]->unref();
    nbEntries_ = 0;
    allocEntries(n);
    for (int i = 0; i < n; ++i) {
        ArchiveEntry* e = nullptr;
        in >> e;
        if (!in.ok()) return 1;
        if (!e) continue;
        if (!e->isValid()) {
            clipMgtSkipEntry(e); // reported (710) by its own read
            continue;
        }
        e->parent = this; // the reader's reference is the collection's
        // Stored directly, not through addChild, which would take a second reference and replace
        // the id just read. The count grows only with entries kept, so after a failure midway the
        // destructor releases exactly those.
        entries_[nbEntries_++] = e;
    }
    return 0;
}

// ---- ReelEntry ---------------------------------------------------------------------------

ReelEntry::ReelEntry(int reel, const char* comment) : CollectionEntry(nullptr, nullptr, comment) {
    // A number out of range falls back to reel 0, so the Clip and Reel accesses below stay within
    // their arrays.
    reelNo = reel < 0 || reel >= REEL_MAX ? 0 : reel;
    for (ClipRecord* c : Clip[reelNo]) {
        if (!c || !c->SoftClip) continue;
        // A clip a capture or a load has allocated and not yet written a frame of holds no
        // picture: it is not saved (a restart would bring it back as frames never written).
        if (c->Frames > 0 && ClipFramesWritten(c) == 0) continue;
        if (ClipEntry* e = ClipEntry::create(c->SoftClip, nullptr)) addChild(e);
    }
    scroll = Reel[reelNo].scroll;
    name_ = Reel[reelNo].name;
    describe();
}

// The plural starts at two: 0 gives "Reel - 0 Clip", 1 "Reel - 1 Clip" and 2 "Reel - 2 Clips".
void ReelEntry::describe() {
    char text[64];
    std::snprintf(text, sizeof text, "Reel - %d Clip%s", nbEntries_, nbEntries_ >= 2 ? "s" : "");
    setDescription(text);
}

void ReelEntry::pack() {
    CollectionEntry::pack();
    describe();
}

// With alsoLive the reel on the desktop is renamed too, its name cut to fit REEL_NAME_SIZE with
// the terminator.
void ReelEntry::rename(const char* name, int alsoLive) {
    CollectionEntry::rename(name, alsoLive);
    if (alsoLive && reelNo >= 0 && reelNo < REEL_MAX)
        std::snprintf(Reel[reelNo].name, REEL_NAME_SIZE, "%s", name ? name : "");
}

// Reel -1 means the reel the entry was captured from: an entry of reel 4 goes back to reel 4. Any
// other number sends the clips to that reel and leaves its scroll position alone.
void ReelEntry::restoreSelected(int reel, int position, int flag) {
    bool whole = false;
    int target = reel;
    if (reel == -1) {
        target = reelNo;
        whole = selected != 0;
    }
    // The reel number read from a file is not checked there, so this test keeps it from indexing
    // outside the reels.
    if (target < 0 || target >= REEL_MAX) return;
    int centre = ClipEntry::centerClip;
    // Centring is switched off while a whole reel returns, because its saved scroll position is
    // set afterwards. The flag is shared by all clip entries, hence its old value is put back.
    if (whole) ClipEntry::centerClip = 0;
    if (selected) std::snprintf(Reel[target].name, REEL_NAME_SIZE, "%s", name_.text());
    CollectionEntry::restoreSelected(target, position, flag);
    ClipEntry::centerClip = centre;
    if (whole) {
        Reel[target].scroll = scroll;
        ReelReDraw = 1;
    }
}

PbError ReelEntry::write(PoOutput& out) {
    {
        PoOutput base(out, CM_CLASS_COLLECTION_ENTRY);
        CollectionEntry::write(base);
    }
    out << int(reelNo) << int(scroll);
    return 0;
}

PbError ReelEntry::read(PoInput& in) {
    {
        PoInput base(in);
        if (CollectionEntry::read(base) != 0) return 1;
    }
    int r = -1, s = 0;
    in >> r >> s;
    reelNo = r;
    scroll = s;
    // Rebuilds the description from the children actually read, as skipped ones make the saved
    // count too high.
    describe();
    return in.ok() ? 0 : 1;
}

// ---- DesktopEntry ------------------------------------------------------------------------

DesktopEntry::DesktopEntry(const char* comment) : CollectionEntry("Desktop", nullptr, comment) {
    // Only a null comment leaves the entry without reels. Otherwise the desktop's reels are
    // captured from the highest number down, omitting those without clips.
    if (comment) {
        for (int reel = REEL_DESKTOP_MAX - 1; reel >= 0; --reel)
            if (!Clip[reel].empty()) addChild(new ReelEntry(reel, nullptr));
        name_ = clipMgtDesktopName();
    }
    describe();
}

void DesktopEntry::describe() {
    char text[64];
    std::snprintf(text, sizeof text, "Desktop - %d Reel%s", nbEntries_, nbEntries_ >= 2 ? "s" : "");
    setDescription(text);
}

void DesktopEntry::pack() {
    CollectionEntry::pack();
    describe();
}

void DesktopEntry::rename(const char* name, int alsoLive) {
    CollectionEntry::rename(name, alsoLive);
    if (alsoLive) clipMgtRenameDesktop(name);
}

// A selected desktop ignores the reel given and passes -1, so each reel returns to its own number.
// For the off-desktop reel, or when only parts are selected, the number is passed on and the live
// desktop keeps its name.
void DesktopEntry::restoreSelected(int reel, int position, int flag) {
    if (reel != REEL_OFF_DESKTOP && selected) {
        clipMgtRenameDesktop(name_.text());
        // Its reels come back last first: its clips are named once all are there.
        ClipNamesApart together;
        CollectionEntry::restoreSelected(-1, position, flag);
    } else {
        CollectionEntry::restoreSelected(reel, position, flag);
    }
}

PbError DesktopEntry::write(PoOutput& out) {
    PoOutput base(out, CM_CLASS_COLLECTION_ENTRY);
    return CollectionEntry::write(base);
}

PbError DesktopEntry::read(PoInput& in) {
    PbError e;
    {
        PoInput base(in);
        e = CollectionEntry::read(base);
    }
    describe();
    return e;
}

// ---- PartitionEntry ----------------------------------------------------------------------

PartitionEntry::PartitionEntry(const char* name, const char* comment)
    : CollectionEntry(name, "Partition", comment) {
    // The non-null comment makes the new entry capture the live desktop at this moment.
    addChild(new DesktopEntry(""));
}

// Adds a deep copy, because an entry has a single parent and adding the library itself would
// change its own. The copy keeps the library's id.
void PartitionEntry::addLibrary(CatalogEntry* library) {
    if (library) addChild(library->duplicate(DUP_DEEP, 0));
}

PbError PartitionEntry::write(PoOutput& out) {
    PoOutput base(out, CM_CLASS_COLLECTION_ENTRY);
    return CollectionEntry::write(base);
}

PbError PartitionEntry::read(PoInput& in) {
    PoInput base(in);
    return CollectionEntry::read(base);
}

// ---- CatalogEntry ------------------------------------------------------------------------

CatalogEntry::CatalogEntry(Archive* archive) {
    catalogOf(archive);
}

// The display points back at this catalogue and may outlive it if held elsewhere, so it is
// detached before the reference is dropped.
CatalogEntry::~CatalogEntry() {
    if (display_) {
        display_->displayOf(nullptr);
        display_->unref();
    }
}

// Fills the fields directly, since rename() would write the name back to the archive. A null
// archive clears only the pointer and leaves the earlier texts and date.
void CatalogEntry::catalogOf(Archive* archive) {
    archive_ = archive;
    if (!archive) return;
    name_ = archive->getName();
    description_ = archive->getDescription();
    comment_ = archive->getComment();
    creationDate_ = archive->getCreationDate();
}

// Built on first use and kept until the catalogue goes or reads another; it must know its
// catalogue before it is refreshed.
DisplayManager* CatalogEntry::getDisplay() {
    if (!display_) {
        display_ = new DisplayManager;
        display_->displayOf(this);
        display_->ref();
        display_->refresh();
    }
    return display_;
}

void CatalogEntry::rename(const char* name, int flag) {
    CollectionEntry::rename(name, flag);
    if (archive_) archive_->rename(name);
}

void CatalogEntry::restoreSelected(int reel, int position, int copy) {
    // A selected library inside a partition is sent to the off-desktop reel whatever reel was
    // asked for, so its clips do not mix with those of the restored desktop.
    if (selected && parent) reel = REEL_OFF_DESKTOP;
    CollectionEntry::restoreSelected(reel, position, copy);
}

// An id already present is not added again, yet the answer is 0 either way. A caller must not use
// an unreferenced child after the call, as it may have been deleted.
int CatalogEntry::addChild(ArchiveEntry* child) {
    if (!child) return 0;
    if (getChild(child->getId())) {
        // Already catalogued: a new child nobody holds goes again.
        if (child->nrefs() == 0) {
            child->ref();
            child->unref();
        }
        return 0;
    }
    return CollectionEntry::addChild(child);
}

// qsort need not keep the order of entries that compare equal.
void CatalogEntry::sort() {
    if (nbEntries_ > 1)
        std::qsort(entries_, size_t(nbEntries_), sizeof(ArchiveEntry*), ArchiveEntry::sortByType);
}

PbError CatalogEntry::write(PoOutput& out) {
    {
        PoOutput base(out, CM_CLASS_COLLECTION_ENTRY);
        CollectionEntry::write(base);
    }
    out.put(display_);
    return 0;
}

PbError CatalogEntry::read(PoInput& in) {
    {
        PoInput base(in);
        if (CollectionEntry::read(base) != 0) return 1;
    }
    DisplayManager* d = nullptr;
    in >> d;
    // A null display in the file leaves the present one in place; a new one replaces it only after
    // the old has been detached.
    if (d) {
        if (display_) {
            display_->displayOf(nullptr);
            display_->unref();
        }
        display_ = d; // the reader's reference is the catalogue's
        display_->displayOf(this);
        display_->refresh();
    }
    return in.ok() ? 0 : 1;
}
