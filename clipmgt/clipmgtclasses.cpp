// Registrations of the clip-management entries and of the catalogue's display record, in one
// unit that clipMgtRegisterClasses() pulls into every program reading catalogues.
#include "archive/archiveclasses.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/displaymanager.h"

namespace {

// Default-constructs a T on the heap and returns it as a plain PoBase pointer, so the caller owns
// the result. It only compiles for classes that can be built without arguments; the others need a
// creator of their own below.
template <class T>
PoBase* create() {
    return new T;
}

template <class T>
PbError readAs(PoInput& in, PoBase* object) {
    // The cast is unchecked: object must really be a T, so each registration has to pair this
    // reader with a creator of the same class.
    return static_cast<T*>(object)->read(in);
}

// VideoEntry is built here from two null pointers, since no source objects exist yet when an entry
// is being read back.
PoBase* createVideoEntry() {
    return new VideoEntry(nullptr, nullptr);
}
PoBase* createAudioEntry() {
    return new AudioEntry(nullptr, nullptr);
}
PoBase* createClipEntry() {
    return new ClipEntry(nullptr, nullptr);
}
PoBase* createCollectionEntry() {
    return new CollectionEntry(nullptr, nullptr, nullptr);
}
PoBase* createDesktopEntry() {
    return new DesktopEntry(nullptr);
}
PoBase* createCatalogEntry() {
    return new CatalogEntry(nullptr);
}

} // namespace

// Creator and reader travel as a pair: for ClipEntry, createClipEntry makes the object and
// readAs<ClipEntry> casts it back before calling read. The class constant is passed both first and
// last, so change both together.
PoClass ArchiveEntry::ignitor(CM_CLASS_ARCHIVE_ENTRY, "ArchiveEntry", create<ArchiveEntry>,
                              readAs<ArchiveEntry>, CM_CLASS_ARCHIVE_ENTRY);
PoClass ClipEntry::ignitor(CM_CLASS_CLIP_ENTRY, "ClipEntry", createClipEntry, readAs<ClipEntry>,
                           CM_CLASS_CLIP_ENTRY);
PoClass VideoEntry::ignitor(CM_CLASS_VIDEO_ENTRY, "VideoEntry", createVideoEntry,
                            readAs<VideoEntry>, CM_CLASS_VIDEO_ENTRY);
PoClass AudioEntry::ignitor(CM_CLASS_AUDIO_ENTRY, "AudioEntry", createAudioEntry,
                            readAs<AudioEntry>, CM_CLASS_AUDIO_ENTRY);
PoClass CollectionEntry::ignitor(CM_CLASS_COLLECTION_ENTRY, "CollectionEntry",
                                 createCollectionEntry, readAs<CollectionEntry>,
                                 CM_CLASS_COLLECTION_ENTRY);
PoClass ReelEntry::ignitor(CM_CLASS_REEL_ENTRY, "ReelEntry", create<ReelEntry>, readAs<ReelEntry>,
                           CM_CLASS_REEL_ENTRY);
PoClass DesktopEntry::ignitor(CM_CLASS_DESKTOP_ENTRY, "DesktopEntry", createDesktopEntry,
                              readAs<DesktopEntry>, CM_CLASS_DESKTOP_ENTRY);
PoClass CatalogEntry::ignitor(CM_CLASS_CATALOG_ENTRY, "CatalogEntry", createCatalogEntry,
                              readAs<CatalogEntry>, CM_CLASS_CATALOG_ENTRY);
PoClass PartitionEntry::ignitor(CM_CLASS_PARTITION_ENTRY, "PartitionEntry",
                                create<PartitionEntry>, readAs<PartitionEntry>,
                                CM_CLASS_PARTITION_ENTRY);
PoClass DisplayManager::ignitor(CM_CLASS_DISPLAY_MANAGER, "DisplayManager", create<DisplayManager>,
                                readAs<DisplayManager>, CM_CLASS_DISPLAY_MANAGER);

// The ignitors above are constructed during static initialisation, not by this body. The call
// gives other units a symbol to reference, so a linker taking this unit from a static library
// keeps it and its ignitors.
void clipMgtRegisterClasses() {
    archiveRegisterClasses();
}
