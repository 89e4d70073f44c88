// Archive and ArchiveCache: creating, opening and updating an archive on its device, writing
// new segments in two passes (video, then audio) after a trial allocation, reading segments
// back in the order of the medium, and removing them.
#include "archive/archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "archive/archiveseg.h"
#include "persist/PoStream.h"

// Keeps an archive's header, table of contents, block table and root in memory and moves them to
// and from area 1 of a device, while segment data goes through the segments' own save and load.
// format and open hand back an owned Archive, or null with the reason in the shared status. add
// places and saves segments and enters them in the table, but only update stores that table, so
// added segments are not listed on the medium until update succeeds. ArchiveCache collects segment
// pointers and passes its whole list to add or load.
KqStatus Archive::status;

namespace {
constexpr unsigned kContentsFirst = 1024 * 1024;
constexpr unsigned kContentsStep = 256 * 1024;
// Bytes a contents segment may claim when the device cannot tell its size.
constexpr unsigned long kContentsMax = 1024ul * 1024 * 1024;

// The status record is one for every archive and each operation starts by clearing it, so a
// caller gets a copy of its own: a later operation (removing the entries of a failed add, say)
// must not turn a failure already returned into a success.
KqStatus Own(const KqStatus& s) {
    // A default-built status is ok, so only a failure has to be carried over.
    KqStatus copy;
    if (!s.ok()) copy.fail(s.reason(), s.info());
    return copy;
}

bool IsAudio(const ArchiveSeg* s) {
    return s->whatIs() == CM_CLASS_AUDIO_ARCHIVE_SEG;
}

// Reads one object of class T from a stream held in memory; null when the stream holds none
// or is damaged. The caller gets one reference.
template <class T>
T* ReadOne(PoInput& in) {
    // Starting from null lets callers tell a missing object from a read one. They also test
    // in.ok(), because an object can come back from a stream that went bad.
    T* object = nullptr;
    in >> object;
    return object;
}

// A failed write of area 1, with the device's own reason when it gave one.
void DeviceFailed(KqStatus& status) {
    char text[320];
    // The device's text is shared by all devices and may be empty, in which case the bare message
    // stands. snprintf cuts a long reason to the buffer.
    if (ArchivingDevice::errorStr[0])
        std::snprintf(text, sizeof text, "DEVICE ERROR: %s", ArchivingDevice::errorStr);
    else
        std::snprintf(text, sizeof text, "DEVICE ERROR.");
    status.fail(101, text);
}
} // namespace

// Each pointer may still be null: format and open drop a half-built archive through this
// destructor when a step fails.
Archive::~Archive() {
    if (header_) header_->unref();
    if (bat_) bat_->unref();
    if (toc_) toc_->unref();
    if (root_) root_->unref();
}

// The new root is referenced before the old one is released, so passing the current root again
// cannot destroy it in between.
void Archive::setRoot(PoBase* root) {
    if (root) root->ref();
    if (root_) root_->unref();
    root_ = root;
}

// Builds the objects around a freshly formatted device and writes them at once through update, so
// an archive that is returned already exists on the medium. A zero width, height or depth leaves
// the device's frame format alone.
Archive* Archive::format(ArchivingDevice& device, long width, long height, long depth,
                         const char* name, const char* description, const char* comment, long size,
                         PoBase* root) {
    archiveRegisterClasses();
    status.reset();
    auto archive = std::unique_ptr<Archive>(new Archive(device));
    archive->setRoot(root);
    if (width && height && depth) device.setFrameFormat(int(width), int(height), int(depth));
    // The device answers with its capacity in blocks, which becomes the total of the block table.
    const unsigned long blocks = device.format(size);
    if (blocks == ARCH_FAIL) {
        status.fail(101, "ERROR FORMATTING DEVICE.");
        return nullptr;
    }
    archive->header_ = new ArchiveHeader(width, height, depth, name, description, comment);
    // The reference taken here is the one the destructor gives back; the same holds for the two
    // tables below.
    archive->header_->ref();
    archive->toc_ = new ArchiveTOC();
    archive->toc_->ref();
    archive->bat_ = new ArchiveBAT(blocks);
    archive->bat_->ref();
    KqStatus st = archive->update();
    // update has left its failure in the shared status, where the caller of format finds it.
    if (!st.ok()) return nullptr;
    return archive.release();
}

// Reads the fixed-size header block first, because it holds the size of the contents that follow.
// Without loadAll only the table of contents is read: the block table and the root stay null and
// no slates are fetched, so such an archive cannot serve add, which needs the block table.
Archive* Archive::open(ArchivingDevice& device, long width, long height, long depth, int loadAll) {
    archiveRegisterClasses();
    status.reset();
    auto archive = std::unique_ptr<Archive>(new Archive(device));
    std::vector<uint8_t> block(ARCH_HEADER_BYTES, 0);
    if (device.seek(AREA_HEADER, 0, IO_READ) == ARCH_FAIL ||
        device.readDataSeg(block.data(), ARCH_HEADER_BYTES) == long(ARCH_FAIL) ||
        device.grabSegCache() != 0) {
        status.fail(101, "ERROR READING ARCHIVE HEADER.");
        return nullptr;
    }
    {
        // The trail at the end of the block is not part of the object stream and is kept from the
        // parser.
        PoMemoryStream s(block.data(), ARCH_HEADER_BYTES - ARCH_TRAIL_BYTES);
        PoInput in(s);
        ArchiveHeader* h = ReadOne<ArchiveHeader>(in);
        if (!h || !in.ok()) {
            if (h) h->unref();
            status.fail(101, "ERROR READING ARCHIVE HEADER.");
            return nullptr;
        }
        archive->header_ = h; // keeps the reference
    }
    ArchiveHeader* h = archive->header_;
    // The size is compared only when the caller gives all three values; passing 0, 0, 0 accepts
    // any archive. Depth takes part in that condition but is not itself compared.
    if (width && height && depth && (h->width != width || h->height != height)) {
        status.fail(102, "INCOMPATIBLE ARCHIVE.");
        return nullptr;
    }
    device.setFrameFormat(int(h->width), int(h->height), int(h->depth));

    // The contents size is checked against what the device holds before anything is
    // allocated for it.
    const long long present = device.bytesAvailable();
    // The lower limit also keeps the subtraction of the trail below from wrapping around. When the
    // device reports a negative size, meaning unknown, the fixed ceiling applies instead.
    if (h->contentsSize < ARCH_TRAIL_BYTES + 8 ||
        (present >= 0 && (long long)h->contentsSize > present) ||
        (present < 0 && h->contentsSize > kContentsMax)) {
        status.fail(101, "ERROR READING TABLE OF CONTENTS.");
        return nullptr;
    }
    // The nothrow form turns a failed allocation into status 110 instead of an exception.
    std::unique_ptr<uint8_t[]> contents(new (std::nothrow) uint8_t[h->contentsSize]);
    if (!contents) {
        status.fail(110, "NOT ENOUGH MEMORY.");
        return nullptr;
    }
    if (device.readDataSeg(contents.get(), unsigned(h->contentsSize)) == long(ARCH_FAIL) ||
        device.grabSegCache() != 0) {
        status.fail(101, "ERROR READING TABLE OF CONTENTS.");
        return nullptr;
    }
    {
        PoMemoryStream s(contents.get(), h->contentsSize - ARCH_TRAIL_BYTES);
        PoInput in(s);
        // The objects must be read in the order update puts them: table of contents, block table,
        // root. A missing root is accepted, since an archive may have none.
        ArchiveTOC* toc = ReadOne<ArchiveTOC>(in);
        ArchiveBAT* bat = nullptr;
        PoBase* root = nullptr;
        if (toc && loadAll) {
            bat = ReadOne<ArchiveBAT>(in);
            if (bat) root = ReadOne<PoBase>(in);
        }
        const bool ok = toc && in.ok() && (!loadAll || bat);
        // Whatever was read is handed to the archive before the result is judged, so the early
        // return below releases it through the destructor.
        if (toc) archive->toc_ = toc; // keeps the reference
        if (bat) archive->bat_ = bat; // keeps the reference
        if (root) {
            archive->root_ = root; // keeps the reference
        }
        if (!ok) {
            status.fail(101, "ERROR READING TABLE OF CONTENTS.");
            return nullptr;
        }
    }
    // Segments come from the stream without knowing their archive. The pointer set here is a plain
    // one and holds only while this Archive lives.
    for (int i = 0; i < archive->toc_->getCount(); ++i)
        archive->toc_->getSegmentAt(i)->setArchive(archive.get());
    if (loadAll) {
        archive->bat_->reset();
        archive->toc_->readSlates(device);
    }
    return archive.release();
}

// Serialises everything into memory before the first write, so running out of memory or an
// overlong header leaves the medium untouched. Dirty flags are cleared only after the commit,
// which means a failed update still counts as unsaved and can be repeated.
KqStatus Archive::update() {
    status.reset();
    // Has to come before the table is put in the stream, since it computes the slate indices,
    // count and device data that the table writes.
    toc_->updateSlates(device_);
    PoDeviceMemory contents(kContentsFirst, kContentsStep);
    {
        PoOutput out(contents);
        out.put(toc_);
        out.put(bat_);
        out.put(root_);
    }
    const uint8_t zero[ARCH_TRAIL_BYTES] = {};
    // Room for the check trail is added to the contents, so contentsSize includes it and open
    // takes it off again before parsing.
    contents.write(zero, ARCH_TRAIL_BYTES);
    if (!contents.present()) {
        status.fail(110, "NOT ENOUGH MEMORY.");
        return Own(status);
    }
    // The header carries this size, so it can be serialised only after the contents are complete.
    header_->contentsSize = contents.size();
    // The buffer is larger than the header block so that an overlong header can be measured and
    // refused with its own message.
    PoDeviceMemory head(ARCH_HEADER_BYTES * 2, ARCH_HEADER_BYTES);
    {
        PoOutput out(head);
        out.put(header_);
    }
    if (!head.present()) {
        status.fail(110, "NOT ENOUGH MEMORY.");
        return Own(status);
    }
    // The header block cannot grow: texts that would push the stream into the trail are
    // refused rather than cut.
    if (head.size() > ARCH_HEADER_BYTES - ARCH_TRAIL_BYTES) {
        status.fail(101, "ARCHIVE NAME, DESCRIPTION OR COMMENT TOO LONG.");
        return Own(status);
    }
    // The stream is padded with zeros to the full block, because open reads a fixed number of
    // bytes whatever the header's real length.
    std::vector<uint8_t> block(ARCH_HEADER_BYTES, 0);
    std::memcpy(block.data(), head.data(), head.size());
    // A device that cannot place area 1 where it is written safely must not be written at all.
    if (device_.seek(AREA_HEADER, 0, IO_WRITE) == ARCH_FAIL ||
        device_.writeDataSeg(block.data(), ARCH_HEADER_BYTES) == long(ARCH_FAIL) ||
        device_.writeDataSeg(contents.data(), contents.size()) == long(ARCH_FAIL)) {
        DeviceFailed(status);
        return Own(status);
    }
    // Slates follow the contents and use the list that updateSlates gathered at the start of this
    // update.
    KqStatus slates = toc_->writeSlates(device_);
    if (!slates.ok()) {
        status = slates;
        return Own(status);
    }
    if (device_.flushSegCache() != 0 || device_.commit() != 0) {
        DeviceFailed(status);
        return Own(status);
    }
    // From here the medium matches memory. Released blocks are marked free after these resets, so
    // the block table becomes dirty again: following a removal, isDirty stays true after the first
    // update and a second one stores the freed blocks.
    header_->reset();
    toc_->reset();
    if (bat_) bat_->reset();
    for (const auto& [position, n] : released_)
        markBlocks(position, n, 0); // stored with the next update
    released_.clear();
    return Own(status);
}

// Reorders the caller's array, video first. On failure part way, segments already saved stay in
// the table of contents, and removing them is left to the caller.
KqStatus Archive::add(ArchiveSeg** segs, int n, ArchiveProgress progress) {
    status.reset();
    toc_->touch();
    // Segments that are neither audio nor video also land in front, where they end the video
    // count; the audio pass then meets them and refuses them with 101.
    std::stable_partition(segs, segs + n, [](ArchiveSeg* s) { return !IsAudio(s); });
    int nVideo = 0;
    while (nVideo < n && segs[nVideo]->whatIs() == CM_CLASS_VIDEO_ARCHIVE_SEG)
        ++nVideo;
    // The limit holds for video and audio separately, as the device cache is flushed between the
    // two passes.
    if (nVideo > ARCH_SEG_CACHE_SIZE || n - nVideo > ARCH_SEG_CACHE_SIZE) {
        status.fail(103, "TOO MANY SEGMENTS IN ONE PASS.");
        return Own(status);
    }
    // Trial allocation: nothing is written unless everything fits.
    std::vector<unsigned long> pos(static_cast<size_t>(n)), est(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The estimate is an upper figure; the real block count is known only after save. Each
        // estimate is marked as used at once so that the next search cannot return the same
        // blocks.
        est[size_t(i)] = segs[i]->getMaxBlocks(device_);
        KqStatus st = findFreeBlocks(est[size_t(i)], pos[size_t(i)]);
        if (st.ok() && est[size_t(i)] == ARCH_FAIL) st.fail(103, "NOT ENOUGH SPACE.");
        if (!st.ok()) {
            for (int j = 0; j < i; ++j)
                markBlocks(pos[size_t(j)], est[size_t(j)], 0);
            status = st;
            return Own(status);
        }
        markBlocks(pos[size_t(i)], est[size_t(i)], 1);
    }
    // The trial marks are taken back, but the chosen positions stay in pos and are handed to save.
    for (int i = 0; i < n; ++i)
        markBlocks(pos[size_t(i)], est[size_t(i)], 0);

    for (int pass = 0; pass < 2; ++pass) {
        const bool audio = pass == 1;
        const int first = audio ? nVideo : 0, last = audio ? n : nVideo;
        const char* kind = audio ? "audio" : "video";
        const char* failText =
            audio ? "ERROR WRITING AUDIO SEGMENTS." : "ERROR WRITING VIDEO SEGMENTS.";
        for (int i = first; i < last; ++i) {
            ArchiveSeg* s = segs[i];
            if (s->whatIs() != (audio ? CM_CLASS_AUDIO_ARCHIVE_SEG : CM_CLASS_VIDEO_ARCHIVE_SEG)) {
                status.fail(101, failText);
                return Own(status);
            }
            if (progress) {
                if (s->getName()[0])
                    progress("Writing %s segment '%s' (%d/%d).", kind, s->getName(), i - first + 1,
                             last - first);
                else
                    progress("Writing %s segment (%d/%d).", kind, i - first + 1, last - first);
            }
            const int rc = s->save(*this, pos[size_t(i)]);
            if (rc != 0) {
                // The device's own reason, when it gave one, says what the operator can do.
                char text[320];
                // The precision drops the final full stop of failText, giving "ERROR WRITING VIDEO
                // SEGMENTS: reason" rather than a stop before the colon.
                if (ArchivingDevice::errorStr[0])
                    std::snprintf(text, sizeof text, "%.*s: %s", int(std::strlen(failText) - 1),
                                  failText, ArchivingDevice::errorStr);
                else
                    std::snprintf(text, sizeof text, "%s", failText);
                status.fail(rc, text);
                return Own(status);
            }
            toc_->addSegment(s);
            const unsigned long used = s->getBlocks();
            if (used != est[size_t(i)] && est[size_t(i)] != 0) {
                // Closes the gap left by a generous estimate. With estimates of 10, 5 and 4 blocks
                // at 0, 10 and 15, a first segment that used 8 gives delta -2, so the others move
                // to 8 and 13. The comparison uses the old positions and stops at the first
                // segment that did not directly follow, since that one lies in another free run.
                // Audio segments placed right behind the video move too.
                const long delta = long(used) - long(est[size_t(i)]);
                unsigned long prevPos = pos[size_t(i)], prevEst = est[size_t(i)];
                for (int j = i + 1; j < n && pos[size_t(j)] == prevPos + prevEst; ++j) {
                    prevPos = pos[size_t(j)];
                    prevEst = est[size_t(j)];
                    pos[size_t(j)] = (unsigned long)(long(pos[size_t(j)]) + delta);
                }
            }
            est[size_t(i)] = used;
        }
        if (progress) progress(audio ? "Writing audio segments." : "Writing video segments.");
        // Saved data counts as written only once the cache is flushed, and video must pass this
        // point before audio starts. The segments are already in the table of contents when it
        // fails.
        if (device_.flushSegCache() != 0) {
            // 109 for an operator's abort, 101 for any other device failure.
            status.fail(ArchiveSeg::deviceError(ArchivingDevice::error), failText);
            return Own(status);
        }
    }
    return Own(status);
}

KqStatus Archive::load(ArchiveSeg** segs, int n, ArchiveProgress progress) {
    status.reset();
    // The caller's array is reordered: video before audio, each by position on the medium, so the
    // device moves forward within each group.
    std::stable_sort(segs, segs + n, [](ArchiveSeg* a, ArchiveSeg* b) {
        if (IsAudio(a) != IsAudio(b)) return !IsAudio(a);
        return a->getLocation() < b->getLocation();
    });
    int nVideo = 0;
    while (nVideo < n && segs[nVideo]->whatIs() == CM_CLASS_VIDEO_ARCHIVE_SEG)
        ++nVideo;
    for (int i = 0; i < nVideo; ++i) {
        if (progress) {
            if (segs[i]->getName()[0])
                progress("Loading video segment '%s' (%d/%d).", segs[i]->getName(), i + 1, nVideo);
            else
                progress("Loading video segment (%d/%d).", i + 1, nVideo);
        }
        const int rc = segs[i]->load();
        if (rc != 0) {
            // The clip by name and the device's reason (which frame, when it knows).
            char text[320];
            std::snprintf(text, sizeof text, "ERROR LOADING CLIP '%s': %s", segs[i]->getName(),
                          ArchivingDevice::errorStr[0] ? ArchivingDevice::errorStr
                                                       : "VIDEO SEGMENT NOT READ.");
            status.fail(rc, text);
            return Own(status);
        }
    }
    if (progress) progress("Loading video segments.");
    // Video segments count as loaded only after this call succeeds. Until then load has merely
    // returned without an error.
    if (device_.grabSegCache() != 0) {
        // The code is taken before unloading, so nothing unload does can replace the shared device
        // error. All video segments are unloaded, as none of them can be relied on after a failed
        // grab.
        const int code = ArchiveSeg::deviceError(ArchivingDevice::error);
        for (int i = 0; i < nVideo; ++i)
            segs[i]->unload();
        status.fail(code, "ERROR LOADING VIDEO SEGMENTS.");
        return Own(status);
    }
    for (int i = nVideo; i < n; ++i) {
        if (!IsAudio(segs[i])) {
            status.fail(101, "ERROR LOADING AUDIO SEGMENT.");
            return Own(status);
        }
        if (progress) {
            if (segs[i]->getName()[0])
                progress("Loading audio segment '%s' (%d/%d).", segs[i]->getName(), i - nVideo + 1,
                         n - nVideo);
            else
                progress("Loading audio segment (%d/%d).", i - nVideo + 1, n - nVideo);
        }
        const int r = segs[i]->load();
        if (r != 0) {
            status.fail(r, "ERROR LOADING AUDIO SEGMENT.");
            return Own(status);
        }
    }
    return Own(status);
}

KqStatus Archive::remove(ArchiveSeg* seg) {
    status.reset();
    // Wiping comes first because removeSegment gives up the table's references, which may be the
    // last ones to the segment.
    seg->wipe();
    toc_->removeSegment(seg);
    return Own(status);
}

// Needs the block table, so the archive must come from format or from open with loadAll.
KqStatus Archive::findFreeBlocks(unsigned long n, unsigned long& position) {
    return bat_->findFreeBlocks(n, position);
}

void Archive::markBlocks(unsigned long position, unsigned long n, int value) {
    // Segments that took no blocks have ARCH_NO_POSITION, and an archive opened without loadAll
    // has no table; both are passed over quietly.
    if (bat_ && position != ARCH_NO_POSITION) bat_->markBlocks(position, n, value);
}

void Archive::releaseBlocks(unsigned long position, unsigned long n) {
    // The block table is left as it is, so findFreeBlocks keeps treating these blocks as used
    // until update has committed.
    if (position != ARCH_NO_POSITION && n) released_.emplace_back(position, n);
}

int Archive::isDirty() const {
    // Pending releases count as a change of their own, because the block table does not show them
    // yet.
    return header_->isDirty() || toc_->isDirty() || (bat_ && bat_->isDirty()) ||
           (root_ && root_->isDirty()) || !released_.empty();
}

const char* Archive::getDisplayName() const {
    const char* n = getName();
    return n && n[0] ? n : "<untitled>";
}

void Archive::getFrameSize(long& width, long& height, long& depth) const {
    width = header_->width;
    height = header_->height;
    depth = header_->depth;
}

// Stores the bare pointer without taking a reference, so the caller must keep the segment alive
// while the cache is in use.
void ArchiveCache::put(ArchiveSeg* seg) {
    if (count_ == capacity_) {
        // Room grows in steps of 50: a full list of 50 gives (50 / 50 + 1) * 50 = 100, and the
        // empty list gives 50.
        const int cap = (count_ / 50 + 1) * 50;
        auto* list = new ArchiveSeg*[size_t(cap)];
        std::copy(list_, list_ + count_, list);
        delete[] list_;
        list_ = list;
        capacity_ = cap;
    }
    list_[count_++] = seg;
}

// Looks through the gathered segments first, since they may not be in the table of contents before
// flush.
ArchiveSeg* ArchiveCache::find(const PbUId& id) const {
    for (int i = 0; i < count_; ++i)
        if (list_[i]->getId() == id) return list_[i];
    return archive_.getTOC()->getSegment(id);
}

KqStatus ArchiveCache::flush(ArchiveProgress progress) {
    // add reorders this very list, and the list is not emptied afterwards, so a second flush would
    // add the same segments again. Use a new cache for each operation.
    return archive_.add(list_, count_, progress);
}

KqStatus ArchiveCache::grab(ArchiveProgress progress) {
    return archive_.load(list_, count_, progress);
}
