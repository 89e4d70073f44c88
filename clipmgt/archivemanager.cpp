// The archive manager's operations over the catalogue and the segments of its entries.
#include "clipmgt/archivemanager.h"

#include <cstdarg>
#include <cstdio>

#include "archive/archivehooks.h"
#include "reels/reels.h"

namespace {
// One buffer serves all managers, and setStatus overwrites it on each call; a message longer than
// 511 characters is cut.
char statusText[512];
} // namespace

ArchiveManager::ArchiveManager(MessageFunction message, ArchivingDevice& device, long frameWidth,
                               long frameHeight, long frameDepth)
    : frameWidth_(frameWidth), frameHeight_(frameHeight), frameDepth_(frameDepth),
      message_(message), device_(device) {}

// Code 0 gives an ok status and the text is dropped; with any other code the text goes into the
// failure, empty if format is null.
KqStatus ArchiveManager::setStatus(int code, const char* format, ...) {
    statusText[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(statusText, sizeof statusText, format, args);
        va_end(args);
    }
    KqStatus status;
    if (code != 0) status.fail(code, statusText);
    return status;
}

KqStatus ArchiveManager::format(const char* name, const char* description, const char* comment,
                                long size) {
    // Between calls archive_ and catalog_ are either both set or both null, so closing here also
    // lets go of the old catalogue before it is replaced.
    if (archive_) close();
    catalog_ = new CatalogEntry(nullptr);
    // The manager's own reference, given back in close() or on the failure path below.
    catalog_->ref();
    if (message_) message_("Formatting %s.", device_.getName());
    archive_ = Archive::format(device_, frameWidth_, frameHeight_, frameDepth_, name, description,
                               comment, size, catalog_);
    if (archive_) {
        catalog_->catalogOf(archive_);
        return setStatus(0);
    }
    catalog_->unref();
    catalog_ = nullptr;
    return setStatus(1002, "COULD NOT FORMAT %s.", device_.getName());
}

KqStatus ArchiveManager::open() {
    // A second open keeps the catalogue in memory, with its selection, and sends no message.
    if (archive_) return setStatus(0);
    if (message_) message_("Opening %s.", device_.getName());
    std::snprintf(ArchiveEntry::readingArchive, sizeof ArchiveEntry::readingArchive, "%s",
                  device_.getName());
    // Cleared first, so that a 710 found after the read belongs to this archive and not to an
    // earlier one.
    ArchiveEntry::error = 0;
    archive_ = Archive::open(device_, frameWidth_, frameHeight_, frameDepth_, 1);
    clipMgtReleaseSkipped();
    ArchiveEntry::readingArchive[0] = 0;
    if (!archive_) return setStatus(1002, "COULD NOT OPEN %s.", device_.getName());
    PoBase* root = archive_->getRoot();
    if (root && root->isA(CM_CLASS_CATALOG_ENTRY)) {
        catalog_ = static_cast<CatalogEntry*>(root);
    } else {
        // An archive without a catalogue (or with another root) is shown empty.
        catalog_ = new CatalogEntry(nullptr);
        archive_->setRoot(catalog_);
    }
    catalog_->ref();
    catalog_->catalogOf(archive_);
    // A 710 is returned as a failure, yet the archive stays open with the catalogue that could be
    // read.
    if (ArchiveEntry::error == 710) return setStatus(710, "%s", ArchiveEntry::errorStr);
    return setStatus(0);
}

void ArchiveManager::close() {
    if (catalog_) catalog_->unref();
    catalog_ = nullptr;
    delete archive_;
    archive_ = nullptr;
}

KqStatus ArchiveManager::updateCatalog() {
    if (archiveHooks.saveFrameIdMap) archiveHooks.saveFrameIdMap();
    // A clean archive with a clean catalogue is skipped, unless the device's speed is 3, when it
    // is written regardless.
    if (!archive_ ||
        (!archive_->isDirty() && !(catalog_ && catalog_->isDirty()) && device_.getSpeed() != 3))
        return setStatus(0);
    if (message_) message_("Updating %s.", archive_->getDisplayName());
    if (catalog_) {
        // The selected and expanded flags are part of an entry's record, so they are put in order
        // before the write. The operator's selection is lost even if the update then fails.
        catalog_->expanded = 1;
        catalog_->setSelectedFlag(0, 0);
        catalog_->sort();
    }
    KqStatus st = archive_->update();
    if (!st.ok())
        return setStatus(1002, "COULD NOT UPDATE TABLE OF CONTENTS OF %s: %s",
                         archive_->getDisplayName(), (const char*)st.info());
    if (catalog_) catalog_->reset();
    return setStatus(0);
}

// Works in two steps: the entries save through one cache, and they join the catalogue only once
// the flush has succeeded, so an interrupted write catalogues nothing. The caller still has to run
// updateCatalog() afterwards.
KqStatus ArchiveManager::addChildren(CollectionEntry& basket) {
    // Nothing can be kept in an archive that is not open: saying so keeps a save from being
    // reported as done.
    if (!archive_ || !catalog_) return setStatus(1002, "%s IS NOT OPEN.", device_.getName());
    ArchiveCache cache(*archive_);
    int n = basket.getNbEntries();
    for (int i = 0; i < n; ++i)
        if (ArchiveEntry* e = basket.childAt(i)) e->save(cache);
    KqStatus st = cache.flush(message_);
    if (st.ok()) {
        for (int i = 0; i < n; ++i)
            if (ArchiveEntry* e = basket.childAt(i)) catalog_->addChild(e);
        catalog_->touch();
        return setStatus(0);
    }
    // The flush's own status is returned, so the reason for the failure, such as 109 for an
    // interruption, outlasts this clean-up.
    for (int i = 0; i < n; ++i)
        if (ArchiveEntry* e = basket.childAt(i)) e->remove();
    return st;
}

KqStatus ArchiveManager::add(ArchiveEntry* entry) {
    CollectionEntry basket;
    // The basket lives on the stack: holding a reference keeps a passing ref and unref from
    // deleting it, and unrefNoDelete() gives that reference back without a delete.
    basket.ref();
    basket.addChild(entry);
    KqStatus st = addChildren(basket);
    basket.unrefNoDelete();
    return st;
}

KqStatus ArchiveManager::restoreSelected(int reel, int position, int extra) {
    if (!catalog_) return setStatus(0);
    // Clears the root's own flag only, so that the selected entries below it are restored one by
    // one rather than the catalogue as a whole.
    catalog_->setSelectedFlag(0, 1);
    return restoreSelected(catalog_, reel, position, extra);
}

KqStatus ArchiveManager::restoreSelected(ArchiveEntry* entry, int reel, int position, int) {
    if (!catalog_ || !archive_ || !entry) return setStatus(0);
    ArchiveCache cache(*archive_);
    entry->loadSelected(cache);
    // The content must be in before any clip is placed; if the grab fails, the entry's
    // restoreSelected() is not reached.
    KqStatus st = cache.grab(message_);
    if (!st.ok()) return st;
    entry->restoreSelected(reel, position, 0);
    return setStatus(0);
}

KqStatus ArchiveManager::copySelected(ArchiveManager& destination) {
    if (!catalog_) return setStatus(0);
    return copySelected(catalog_, destination);
}

KqStatus ArchiveManager::copySelected(ArchiveEntry* entry, ArchiveManager& destination) {
    if (!catalog_) return setStatus(0);
    // Copying goes by way of the reels: the selected clips are first brought back off the desktop,
    // then written to the destination from there.
    KqStatus st = restoreSelected(entry, REEL_OFF_DESKTOP, -1, 0);
    if (!st.ok()) return st;
    CollectionEntry basket;
    basket.ref();
    entry->copySelected(basket, 0);
    st = destination.addChildren(basket);
    basket.unrefNoDelete();
    return st;
}

KqStatus ArchiveManager::keepSelected() {
    if (!catalog_) return setStatus(0);
    catalog_->setSelectedFlag(0, 1);
    CollectionEntry basket;
    basket.ref();
    // Collected before the catalogue is emptied, since the loop below takes every entry out. With
    // nothing selected the basket is empty, and so is the catalogue afterwards.
    catalog_->copySelected(basket, 1);
    while (catalog_->getNbEntries() > 0)
        catalog_->removeChild(0);
    KqStatus st = addChildren(basket);
    basket.unrefNoDelete();
    return st;
}

KqStatus ArchiveManager::removeSelected() {
    if (!catalog_) return setStatus(0);
    // Deleting is keeping the opposite: with a selected and b not, the toggle leaves b selected,
    // and keepSelected() puts back b alone. The root is toggled too, but keepSelected() clears its
    // flag.
    catalog_->traverse(ArchiveEntry::TRAV_ALL, ArchiveEntry::toggleSelectedState, nullptr, 0);
    return keepSelected();
}
