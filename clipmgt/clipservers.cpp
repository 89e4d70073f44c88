// The desktop, library and partition clip servers.
#include "clipmgt/clipservers.h"

#include <cstring>

#include "clipmgt/archiveentry.h"
#include "clipmgt/archivemanager.h"
#include "clipmgt/clipmgtcontext.h"
#include "reels/reels.h"

// Resolves a clip id or name to a live clip, first among the clips on the reels, then in the clip
// libraries. A library entry must be restored to become a live clip, so that search walks the
// catalogues, selects each better match and has the manager put it on a reel. The partition server
// chains the two and registers what it finds, so a later lookup by id need not walk the reels.
// Clips are returned without a reference for the caller.
MoClip* DesktopClipServer::lookup(const PbUId& id) {
    MoClip* found = nullptr;
    for (int reel = 0; reel < REEL_MAX; ++reel)
        for (ClipRecord* r : Clip[reel])
            if (r->SoftClip && r->SoftClip->who() == id) {
                found = r->SoftClip;
                // Leaves only this reel's loop, so a later reel still replaces the match: an id on
                // reels 2 and 5 gives the clip on 5.
                break;
            }
    return found;
}

MoClip* DesktopClipServer::find(const PbUId& id, const char* name) {
    if (!name || !*name) return id.isValid() ? lookup(id) : nullptr;
    MoClip* candidate = nullptr;
    for (int reel = 0; reel < REEL_MAX; ++reel)
        for (ClipRecord* r : Clip[reel]) {
            MoClip* c = r->SoftClip;
            const char* n = c ? c->getName(0) : nullptr;
            if (!n || std::strcmp(n, name) != 0) continue;
            if (c->who() == id) return c;
            if (!candidate || candidate->getCreationTime() < c->getCreationTime()) candidate = c;
        }
    return candidate;
}

namespace {

struct LibrarySearch {
    PbUId id;
    const char* name;
    int found = 0;
    ArchiveEntry* candidate = nullptr;
    ArchiveManager* manager = nullptr;
};

// Every better candidate is restored onto reel 18 as it is met.
void SearchFor(ArchiveEntry* entry, void* user, int) {
    auto& s = *static_cast<LibrarySearch*>(user);
    if (!entry->isA(CM_CLASS_VIDEO_ENTRY) || s.found) return;
    bool match = false;
    if (s.name && *s.name) {
        const char* n = entry->getName();
        if (!n || std::strcmp(n, s.name) != 0) return;
        if (entry->getId() == s.id) {
            s.found = 1;
            match = true;
        } else {
            // Without an id match the newest wins: entries dated 100, 300 and 200 restore the
            // first two, and the second stays candidate.
            match = !s.candidate || s.candidate->getCreationDate() < entry->getCreationDate();
        }
    } else if (entry->getId() == s.id) {
        s.found = 1;
        match = true;
    }
    if (!match) return;
    if (s.candidate) s.candidate->unref();
    ArchiveEntry* root = entry;
    while (root->parent)
        root = root->parent;
    // The restore works on the selection, so the old one is cleared from the root before this
    // entry is selected.
    root->setSelectedFlag(0, 0);
    s.candidate = entry;
    entry->ref();
    entry->setSelectedFlag(1, 0);
    if (s.manager) s.manager->restoreSelected(REEL_OFF_DESKTOP, -1, 0);
}

} // namespace

MoClip* LibraryClipServer::find(const PbUId& id, const char* name) {
    LibrarySearch s;
    s.id = id;
    s.name = name;
    resetFastDevice(context_);
    // The index is a reference to a number kept outside this server, so its value is put back
    // after the loop.
    const int remembered = index_;
    index_ = 0;
    while (!s.found && index_ < count_) {
        if (checkCatalog(context_) == 0 && context_.manager && context_.manager->getCatalog()) {
            s.manager = context_.manager;
            context_.manager->getCatalog()->traverse(ArchiveEntry::TRAV_ALL, SearchFor, &s, 0);
            s.manager = nullptr;
        }
        resetFastDevice(context_);
        ++index_;
    }
    MoClip* clip = nullptr;
    if (s.candidate) {
        if (s.candidate->isA(CM_CLASS_CLIP_ENTRY))
            clip = static_cast<ClipEntry*>(s.candidate)->clip_;
        // Held before the entry is let go, which may own the last reference; unrefNoDelete below
        // then drops the count without deleting the clip.
        if (clip) clip->ref();
        s.candidate->unref();
    }
    index_ = remembered;
    if (clip) clip->unrefNoDelete();
    return clip;
}

MoClip* PartitionClipServer::lookup(const PbUId& id) {
    if (MoClip* c = MoClipServer::lookup(id)) return c;
    MoClip* c = desktopServer_.lookup(id);
    if (c) registerObject(c);
    return c;
}

MoClip* PartitionClipServer::find(const PbUId& id, const char* name) {
    MoClip* c = desktopServer_.find(id, name);
    if (!c) c = libraryServer_.find(id, name);
    // The base lookup is named explicitly because this class's own would search the reels and
    // register by itself.
    if (c && MoClipServer::lookup(c->who()) != c) registerObject(c);
    return c;
}
