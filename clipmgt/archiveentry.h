// Archive entries: the nodes of the trees an archive, a clip library or a saved desktop keeps.
// ArchiveEntry is the base (selection, expansion, traversal, sorting, errors); ClipEntry is the
// entry of one clip with the entries of its inputs and audio tracks; VideoEntry and AudioEntry
// make and restore the clip's segment.
//
// Records (each after the nested record of its base, integers 4 bytes):
//   ArchiveEntry (221): comment (PoString object), selected, expanded.
//   ClipEntry (224): segment (object pointer), input count and inputs, track count and tracks
//     (object pointers), the clip pointer saved with its clip.
//   VideoEntry (226), AudioEntry (227): nothing of their own.
#pragma once

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "clip/MoClip.h"
#include "persist/PoString.h"

#include <vector>

class CollectionEntry;
class Slate;

enum : int {
    CM_CLASS_DISPLAY_MANAGER = 216,
    CM_CLASS_ARCHIVE_ENTRY = 221,
    CM_CLASS_CLIP_ENTRY = 224,
    CM_CLASS_VIDEO_ENTRY = 226,
    CM_CLASS_AUDIO_ENTRY = 227,
    CM_CLASS_COLLECTION_ENTRY = 230,
    CM_CLASS_REEL_ENTRY = 231,
    CM_CLASS_DESKTOP_ENTRY = 232,
    CM_CLASS_CATALOG_ENTRY = 233,
    CM_CLASS_PARTITION_ENTRY = 234,
};

// Menu colour indexes of entries and of the selection states.
enum : unsigned char {
    CM_COLOR_ALL_SELECTED = 50,
    CM_COLOR_SOME_SELECTED = 51,
    CM_COLOR_NONE_SELECTED = 52,
    CM_COLOR_ENTRY = 53,
    CM_COLOR_EDITED_CLIP = 54,
    CM_COLOR_REEL = 55,
    CM_COLOR_DESKTOP = 56,
    CM_COLOR_CATALOG = 57,
    CM_COLOR_PARTITION = 58,
};

class ArchiveEntry;

class ArchiveEntryIterator {
public:
    virtual ~ArchiveEntryIterator() = default;
    virtual ArchiveEntry* getNext() = 0;
};

class ArchiveEntry : public PoBase {
public:
    enum DuplicationModes { DUP_EMPTY = 0, DUP_DEEP = 1 };
    enum TravTypes { TRAV_ALL = 0, TRAV_EXPANDED = 1 };
    using VisitFunction = void (*)(ArchiveEntry* entry, void* user, int depth);

    explicit ArchiveEntry(const char* comment = nullptr);
    // Copies the comment and the expanded state only.
    ArchiveEntry(const ArchiveEntry& other);
    ArchiveEntry& operator=(const ArchiveEntry&) = delete;
    ~ArchiveEntry() override = default;

    int whatIs() const override { return CM_CLASS_ARCHIVE_ENTRY; }
    int isA(int id) const override { return id == CM_CLASS_ARCHIVE_ENTRY || PoBase::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;

    virtual ArchiveEntry* duplicate(DuplicationModes mode, int share);
    virtual const char* getDisplayClassName() const { return "Entry"; }
    virtual PbUId getId() const { return who(); }
    virtual const char* getName() const { return nullptr; }
    virtual const char* getDescription() const { return nullptr; }
    virtual long getCreationDate() const { return 0; }
    virtual Slate* getSlate() const { return nullptr; }
    virtual const char* getDefaultName() const { return ""; }
    virtual void rename(const char*, int) {}
    virtual unsigned char getColor() const { return CM_COLOR_ENTRY; }
    const char* getComment() const { return comment_.text(); }
    virtual ArchiveEntryIterator* getChildren() { return nullptr; }
    virtual int remove() { return 0; }
    virtual void save(ArchiveCache&) {}
    virtual void loadSelected(ArchiveCache&) {}
    virtual void restoreSelected(int, int, int) {}
    virtual void copySelected(CollectionEntry&, int) {}

    const char* getDisplayName() const;
    void traverse(TravTypes type, VisitFunction visit, void* user, int depth);
    void setSelectedFlag(int selected, int thisOnly);
    int getChildrenSelectionState();
    unsigned char getChildrenSelectionColor();
    static void toggleSelectedState(ArchiveEntry* entry, void* user, int depth);
    static int sortByType(const void* a, const void* b);
    static int setError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static int archiveError(int frameworkError);

    ArchiveEntry* parent = nullptr;
    int selected = 0;
    int expanded = 0;
    int selectionState = 0;

    static int error;
    static char errorStr[200];
    static const char* const MSG_ERR_ABORT;
    // The name of the archive whose contents are being read, for error 710.
    static char readingArchive[128];
    static PoClass ignitor;

protected:
    PoString comment_;
};

class ClipEntry : public ArchiveEntry {
public:
    // The entry of the clip's kind: VideoEntry, AudioEntry, or null for another clip.
    static ClipEntry* create(MoClip* clip, const char* comment);
    ClipEntry(MoClip* clip, const char* comment);
    ClipEntry(const ClipEntry& other, DuplicationModes mode, int share);
    ~ClipEntry() override;

    int whatIs() const override { return CM_CLASS_CLIP_ENTRY; }
    int isA(int id) const override { return id == CM_CLASS_CLIP_ENTRY || ArchiveEntry::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;

    const char* getDisplayClassName() const override { return "Clip"; }
    PbUId getId() const override;
    const char* getName() const override;
    const char* getDescription() const override;
    long getCreationDate() const override;
    Slate* getSlate() const override;
    const char* getDefaultName() const override { return MoClip::getDefaultName(); }
    void rename(const char* name, int alsoLive) override;
    unsigned char getColor() const override {
        return nbInputs > 0 ? CM_COLOR_EDITED_CLIP : CM_COLOR_ENTRY;
    }
    ArchiveEntryIterator* getChildren() override;
    int remove() override;
    void save(ArchiveCache& cache) override;
    void loadSelected(ArchiveCache& cache) override;
    void restoreSelected(int reel, int position, int flag) override;
    void copySelected(CollectionEntry& destination, int share) override;

    virtual ArchiveSeg* createSegment() { return nullptr; }
    virtual void restoreFromSegment(int reel, int position, int /*copy*/) {
        restoreOnReel(clip_.get(), reel, position);
    }

    MoClip* getClip() const { return clip_.held(); }
    ArchiveSeg* getSegment() const { return segment; }
    // True when the clip has a core record on the reels.
    bool onReels() const;

    MoClipPointer clip_;
    ArchiveSeg* segment = nullptr;
    int nbInputs = 0;
    int nbTracks = 0;
    ClipEntry** inputs = nullptr;
    ClipEntry** tracks = nullptr;

    static int centerClip;
    // Whether a clip that already has a record on the reels is restored onto a desktop reel as
    // a second clip of its own (a new clip object holding the segment's frames once more)
    // instead of being moved there. Set while a library or an archive is loaded onto the
    // desktop: a load never takes a clip away from where it is.
    static int copyLiveClips;
    static PoClass ignitor;

protected:
    void adopt(ClipEntry* child);
    // Puts the clip object on the reel with the segment's frames (each frame one reference
    // more); nothing without a segment of the entry's kind.
    virtual void restoreOnReel(MoClip*, int, int) {}
};

class ClipIterator : public ArchiveEntryIterator {
public:
    explicit ClipIterator(ClipEntry& entry) : entry_(entry) {}
    ArchiveEntry* getNext() override {
        return index_ < entry_.nbInputs ? entry_.inputs[index_++] : nullptr;
    }

private:
    ClipEntry& entry_;
    int index_ = 0;
};

class VideoEntry : public ClipEntry {
public:
    VideoEntry(MoClip* clip, const char* comment) : ClipEntry(clip, comment) {}
    VideoEntry(const VideoEntry& other, DuplicationModes mode, int share)
        : ClipEntry(other, mode, share) {}
    int whatIs() const override { return CM_CLASS_VIDEO_ENTRY; }
    int isA(int id) const override { return id == CM_CLASS_VIDEO_ENTRY || ClipEntry::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    ArchiveEntry* duplicate(DuplicationModes mode, int share) override {
        return new VideoEntry(*this, mode, share);
    }
    ArchiveSeg* createSegment() override;
    static PoClass ignitor;

protected:
    void restoreOnReel(MoClip* clip, int reel, int position) override;
};

class AudioEntry : public ClipEntry {
public:
    AudioEntry(MoClip* clip, const char* comment) : ClipEntry(clip, comment) {}
    AudioEntry(const AudioEntry& other, DuplicationModes mode, int share)
        : ClipEntry(other, mode, share) {}
    int whatIs() const override { return CM_CLASS_AUDIO_ENTRY; }
    int isA(int id) const override { return id == CM_CLASS_AUDIO_ENTRY || ClipEntry::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    ArchiveEntry* duplicate(DuplicationModes mode, int share) override {
        return new AudioEntry(*this, mode, share);
    }
    ArchiveSeg* createSegment() override;
    static PoClass ignitor;

protected:
    void restoreOnReel(MoClip* clip, int reel, int position) override;
};

// While one lives, the clips restored onto desktop reels as clips of their own are named apart
// together when it ends, rather than each as it comes: a whole desktop put back names its clips
// of one name in the order they were made (the first keeps the name, later ones are numbered)
// whatever order its reels come back in. Nested ones leave the naming to the outermost.
class ClipNamesApart {
public:
    ClipNamesApart();
    ~ClipNamesApart();
    ClipNamesApart(const ClipNamesApart&) = delete;
    ClipNamesApart& operator=(const ClipNamesApart&) = delete;

private:
    bool outer_;
    std::vector<MoClip*> clips_;
};

// An entry read from damaged contents and left out of its holder, with the reader's reference;
// released by
// clipMgtReleaseSkipped once the read is over.
void clipMgtSkipEntry(ArchiveEntry* entry);
void clipMgtReleaseSkipped();

// Makes sure the entries' registrations are part of the program.
void clipMgtRegisterClasses();
