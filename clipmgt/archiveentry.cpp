// Archive entries: selection, traversal, sorting and errors of every entry, and the clip
// entries that mirror a clip's construction tree and carry its segment.
#include "clipmgt/archiveentry.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "archive/slate.h"
#include "base/log.h"
#include "clip/MoAudio.h"
#include "clip/MoEdit.h"
#include "clipmgt/collectionentry.h"
#include "framestore/framerefs.h"
#include "reels/clipnames.h"
#include "reels/reels.h"

int ArchiveEntry::error = 0;
char ArchiveEntry::errorStr[200] = "";
const char* const ArchiveEntry::MSG_ERR_ABORT = "PROCESS ABORTED.";
char ArchiveEntry::readingArchive[128] = "";
int ClipEntry::centerClip = 1;
int ClipEntry::copyLiveClips = 0;

ArchiveEntry::ArchiveEntry(const char* comment) : comment_(comment ? comment : "") {}

ArchiveEntry::ArchiveEntry(const ArchiveEntry& other)
    : PoBase(other), expanded(other.expanded), comment_(other.comment_.text()) {}

ArchiveEntry* ArchiveEntry::duplicate(DuplicationModes, int) {
    // Only concrete entries can be copied.
    return nullptr;
}

PbError ArchiveEntry::write(PoOutput& out) {
    {
        PoOutput base(out, PO_CLASS_BASE);
        PoBase::write(base);
    }
    out << static_cast<PoBase&>(comment_);
    out << int(selected) << int(expanded);
    return 0;
}

PbError ArchiveEntry::read(PoInput& in) {
    poClassRead(in, *this);
    in >> static_cast<PoBase&>(comment_);
    in >> selected >> expanded;
    selectionState = 0;
    return in.ok() ? 0 : 1;
}

const char* ArchiveEntry::getDisplayName() const {
    const char* name = getName();
    return name && *name ? name : "<untitled>";
}

void ArchiveEntry::traverse(TravTypes type, VisitFunction visit, void* user, int depth) {
    visit(this, user, depth);
    if (type == TRAV_EXPANDED && !expanded) return;
    ArchiveEntryIterator* it = getChildren();
    if (!it) return;
    while (ArchiveEntry* child = it->getNext())
        child->traverse(type, visit, user, depth + 1);
    delete it;
}

void ArchiveEntry::setSelectedFlag(int sel, int thisOnly) {
    selected = sel;
    for (ArchiveEntry* e = this; e; e = e->parent)
        e->selectionState = 0;
    if (thisOnly) return;
    ArchiveEntryIterator* it = getChildren();
    if (!it) return;
    while (ArchiveEntry* child = it->getNext())
        child->setSelectedFlag(sel, 0);
    delete it;
}

int ArchiveEntry::getChildrenSelectionState() {
    if (selectionState != 0) return selectionState;
    ArchiveEntryIterator* it = getChildren();
    if (!it) {
        selectionState = selected ? 1 : 3;
        return selectionState;
    }
    bool some = false, someNot = false;
    while (ArchiveEntry* child = it->getNext()) {
        if (!some && (child->selected || child->getChildrenSelectionState() != 3)) some = true;
        if (!someNot && (!child->selected || child->getChildrenSelectionState() != 1))
            someNot = true;
        if (some && someNot) break;
    }
    delete it;
    selectionState = !some ? 3 : someNot ? 2 : 1;
    return selectionState;
}

unsigned char ArchiveEntry::getChildrenSelectionColor() {
    switch (getChildrenSelectionState()) {
    case 1:
        return CM_COLOR_ALL_SELECTED;
    case 2:
        return CM_COLOR_SOME_SELECTED;
    case 3:
        return CM_COLOR_NONE_SELECTED;
    default:
        return 0;
    }
}

void ArchiveEntry::toggleSelectedState(ArchiveEntry* entry, void*, int) {
    entry->setSelectedFlag(!entry->selected, 1);
}

int ArchiveEntry::sortByType(const void* pa, const void* pb) {
    const ArchiveEntry* a = *static_cast<ArchiveEntry* const*>(pa);
    const ArchiveEntry* b = *static_cast<ArchiveEntry* const*>(pb);
    if (a->whatIs() != b->whatIs()) return a->whatIs() > b->whatIs() ? -1 : 1;
    const char* na = a->getName();
    const char* nb = b->getName();
    int c = std::strcmp(na ? na : "", nb ? nb : "");
    if (c != 0) return c < 0 ? -1 : 1;
    long da = a->getCreationDate(), db = b->getCreationDate();
    if (da != db) return da > db ? -1 : 1;
    return a->getId().cmp(b->getId());
}

int ArchiveEntry::setError(int code, const char* format, ...) {
    error = code;
    va_list args;
    va_start(args, format);
    std::vsnprintf(errorStr, sizeof errorStr, format, args);
    va_end(args);
    return code;
}

int ArchiveEntry::archiveError(int frameworkError) {
    if (frameworkError == 0) return setError(0, "%s", "");
    if (frameworkError == 109) return setError(11, "%s", MSG_ERR_ABORT);
    return setError(7, "%s", "");
}

// ---- Clip entries ------------------------------------------------------------------------

ClipEntry* ClipEntry::create(MoClip* clip, const char* comment) {
    if (!clip) return nullptr;
    if (clip->isA(MB_CLASS_VIDEO)) return new VideoEntry(clip, comment);
    if (clip->isA(MB_CLASS_AUDIO)) return new AudioEntry(clip, comment);
    return nullptr;
}

void ClipEntry::adopt(ClipEntry* child) {
    child->ref();
    child->parent = this;
}

ClipEntry::ClipEntry(MoClip* clip, const char* comment) : ArchiveEntry(comment), clip_(clip) {
    if (!clip) return;
    // The inputs: the clip's own, then the clips a montage's shots show that it does not list
    // (the soft-edit builders name sources only in the shots); each once.
    std::vector<MoClip*> sources;
    for (int i = 0; i < clip->GetNumberInputClips(); ++i)
        sources.push_back(clip->GetInputClip(i).get());
    if (clip->isA(MB_CLASS_MONTAGE)) {
        auto* m = static_cast<MoMontage*>(clip);
        for (int i = 0; i < m->getNumberShots(); ++i) {
            MoClip* s = m->getShot(i) ? m->getShot(i)->clip().get() : nullptr;
            if (s && std::find(sources.begin(), sources.end(), s) == sources.end())
                sources.push_back(s);
        }
    }
    inputs = new ClipEntry*[sources.empty() ? 1 : sources.size()];
    for (MoClip* source : sources) {
        ClipEntry* e = create(source, nullptr);
        if (!e) continue; // an input that cannot be found is left out, not an abort
        adopt(e);
        inputs[nbInputs++] = e;
    }
    int t = clip->getNumberTracks();
    tracks = new ClipEntry*[size_t(t > 0 ? t : 1)];
    for (int i = 0; i < t; ++i) {
        MoTrack* track = clip->getTrack(i);
        ClipEntry* e = track ? create(track->clip().get(), nullptr) : nullptr;
        if (!e) continue;
        adopt(e);
        tracks[nbTracks++] = e;
    }
}

ClipEntry::ClipEntry(const ClipEntry& other, DuplicationModes, int share)
    : ArchiveEntry(other), clip_(other.clip_) {
    if (share && other.segment) {
        segment = other.segment;
        segment->ref();
    }
    inputs = new ClipEntry*[size_t(other.nbInputs > 0 ? other.nbInputs : 1)];
    for (int i = 0; i < other.nbInputs; ++i) {
        auto* e = static_cast<ClipEntry*>(other.inputs[i]->duplicate(DUP_DEEP, share));
        adopt(e);
        inputs[nbInputs++] = e;
    }
    tracks = new ClipEntry*[size_t(other.nbTracks > 0 ? other.nbTracks : 1)];
    for (int i = 0; i < other.nbTracks; ++i) {
        auto* e = static_cast<ClipEntry*>(other.tracks[i]->duplicate(DUP_DEEP, share));
        adopt(e);
        tracks[nbTracks++] = e;
    }
}

ClipEntry::~ClipEntry() {
    if (segment) segment->unref();
    for (int i = 0; i < nbInputs; ++i)
        inputs[i]->unref();
    for (int i = 0; i < nbTracks; ++i)
        tracks[i]->unref();
    delete[] inputs;
    delete[] tracks;
}

PbUId ClipEntry::getId() const {
    MoClip* c = clip_.held();
    return c ? c->who() : clip_.id();
}

const char* ClipEntry::getName() const {
    MoClip* c = clip_.held();
    const char* n = c ? c->getName(0) : nullptr;
    return n ? n : "";
}

const char* ClipEntry::getDescription() const {
    MoClip* c = clip_.held();
    return c ? c->getDescription() : nullptr;
}

long ClipEntry::getCreationDate() const {
    MoClip* c = clip_.held();
    return c ? long(c->getCreationTime()) : 0;
}

Slate* ClipEntry::getSlate() const {
    return segment ? segment->getSlate() : nullptr;
}

bool ClipEntry::onReels() const {
    MoClip* c = clip_.held();
    short reel = -1, pos = -1;
    return c && c->getClipStructPtr(reel, pos) != nullptr;
}

void ClipEntry::rename(const char* name, int) {
    if (MoClip* c = clip_.held()) c->rename(name, 1);
    if (segment) segment->setName(name);
    touch();
}

ArchiveEntryIterator* ClipEntry::getChildren() {
    return nbInputs > 0 ? new ClipIterator(*this) : nullptr;
}

int ClipEntry::remove() {
    for (int i = 0; i < nbTracks; ++i)
        tracks[i]->remove();
    for (int i = 0; i < nbInputs; ++i)
        inputs[i]->remove();
    if (segment) {
        segment->unrefArchive();
        segment = nullptr;
    }
    return 0;
}

void ClipEntry::save(ArchiveCache& cache) {
    for (int i = 0; i < nbInputs; ++i)
        inputs[i]->save(cache);
    for (int i = 0; i < nbTracks; ++i)
        tracks[i]->save(cache);
    if (segment) return;
    if (ArchiveSeg* s = cache.find(getId())) {
        segment = s;
        segment->ref();
        return;
    }
    segment = createSegment();
    if (!segment) return;
    cache.put(segment);
    segment->ref();
}

void ClipEntry::loadSelected(ArchiveCache& cache) {
    if (selected) setSelectedFlag(1, 0);
    for (int i = 0; i < nbInputs; ++i)
        inputs[i]->loadSelected(cache);
    if (!selected) return;
    for (int i = 0; i < nbTracks; ++i) {
        tracks[i]->setSelectedFlag(1, 0);
        tracks[i]->loadSelected(cache);
    }
    // A clip that is on the reels is read only when it is to come as a second clip.
    if ((!onReels() || copyLiveClips) && segment) cache.put(segment);
}

namespace {

// A second clip object like the one given: the same class, name, description, inputs and copies
// of its tracks, under an id of its own, created now and registered with the clip server. It is
// written and read back through its own record, so every class of clip is copied whole; its
// inputs resolve to the clips that exist. Null when the record does not read back.
MoClip* CopyOfLiveClip(MoClip* clip) {
    MoClipServer* server = MoClip::getServer();
    if (!clip || !server) return nullptr;
    PoDeviceMemory memory(4096, 4096);
    {
        PoOutput out(memory);
        out.put(clip);
    }
    if (!memory.present()) return nullptr;
    PoMemoryStream bytes(memory.data(), memory.size());
    MoClip* copy = nullptr;
    {
        PoInput in(bytes);
        in >> copy; // one reference, kept past the reader
        if (!in.ok() && copy) {
            copy->unref();
            copy = nullptr;
        }
    }
    if (!copy) return nullptr;
    copy->stamp();
    copy->setCreationTime(int32_t(std::time(nullptr)));
    server->registerObject(copy);
    return copy; // with a reference for the caller, given back with unrefServer
}

// Whether another clip of the desktop's reels holds the name. A clip off the desktop (the
// source of an edit put back in its place, under the same name) is none the operator tells
// clips by.
bool NameOnDesktop(const char* name, const ClipRecord* self) {
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r)
        for (const ClipRecord* c : Clip[r])
            if (c != self && std::strcmp(c->name, name) == 0) return true;
    return false;
}

// A clip brought onto a desktop reel as a clip of its own takes a name no other clip on the
// reels holds, numbered as a new clip is ("dusk" becomes "dusk2"): the operator tells clips by
// name, and the desktop, libraries and archives find them by it.
void NumberOnDesktop(MoClip* c, ClipRecord* record, int reel) {
    const std::string was = record->name;
    const std::string name = ClipNewName(was.c_str(), nullptr, "", record);
    c->rename(name.c_str(), 0);
    Log("ClipMgt : clip %s loaded onto reel %d as %s: another clip holds its name\n", was.c_str(),
        reel + 1, name.c_str());
}

void NameOwnOnDesktop(MoClip* c) {
    short reel = -1, position = -1;
    ClipRecord* record = c ? c->getClipStructPtr(reel, position) : nullptr;
    if (!record || reel < 0 || reel >= REEL_DESKTOP_MAX || !record->name[0]) return;
    if (!NameOnDesktop(record->name, record)) return;
    NumberOnDesktop(c, record, reel);
}

// The clips a whole desktop being put back brought as clips of their own, named once all are on
// the reels (ClipNamesApart); null when each is named as it comes.
std::vector<MoClip*>* gNamedTogether = nullptr;

void NameOwn(MoClip* c) {
    if (!c) return;
    if (!gNamedTogether) return NameOwnOnDesktop(c);
    c->ref();
    gNamedTogether->push_back(c);
}

// Clips of one name that a desktop brought back: the first made keeps the name (the first on
// the reels of those made together), each later one is numbered as a new clip taking a held
// name is, and a clip that was on the desktop before keeps its name. The names come out apart,
// so the same desktop put back again names nothing anew.
void NameApart(const std::vector<MoClip*>& clips) {
    struct Placed {
        MoClip* clip;
        ClipRecord* record;
        short reel, position;
        long created;
    };
    std::vector<Placed> placed;
    std::set<const ClipRecord*> brought;
    for (MoClip* c : clips) {
        short reel = -1, position = -1;
        ClipRecord* record = c->getClipStructPtr(reel, position);
        if (!record || reel < 0 || reel >= REEL_DESKTOP_MAX || !record->name[0]) continue;
        if (!brought.insert(record).second) continue;
        placed.push_back({c, record, reel, position, long(c->getCreationTime())});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.created != b.created) return a.created < b.created;
        if (a.reel != b.reel) return a.reel < b.reel;
        return a.position < b.position;
    });
    std::set<std::string> held;
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r)
        for (const ClipRecord* c : Clip[r])
            if (!brought.count(c)) held.insert(c->name);
    for (const Placed& p : placed) {
        if (held.count(p.record->name)) NumberOnDesktop(p.clip, p.record, p.reel);
        held.insert(p.record->name);
    }
}

} // namespace

ClipNamesApart::ClipNamesApart() : outer_(gNamedTogether == nullptr) {
    if (outer_) gNamedTogether = &clips_;
}

ClipNamesApart::~ClipNamesApart() {
    if (!outer_) return;
    gNamedTogether = nullptr;
    NameApart(clips_);
    for (MoClip* c : clips_)
        c->unrefServer();
}

void ClipEntry::restoreSelected(int reel, int position, int flag) {
    if (selected) setSelectedFlag(1, 0);
    int target = selected ? REEL_OFF_DESKTOP : reel;
    for (int i = 0; i < nbInputs; ++i)
        inputs[i]->restoreSelected(target, position, flag);
    if (!selected) return;
    for (int i = 0; i < nbTracks; ++i) {
        tracks[i]->setSelectedFlag(1, 0);
        tracks[i]->restoreSelected(REEL_OFF_DESKTOP, position, flag);
    }
    if (!onReels()) {
        if (!segment) return;
        restoreFromSegment(reel, position, flag);
        NameOwn(clip_.get());
        return;
    }
    if (reel == REEL_OFF_DESKTOP) return;
    if (copyLiveClips && segment) {
        if (MoClip* copy = CopyOfLiveClip(clip_.get())) {
            restoreOnReel(copy, reel, position);
            NameOwn(copy);
            // The reels hold the copy now; one that did not get a record goes.
            copy->unrefServer();
        }
        return;
    }
    MoClip* c = clip_.get();
    c->move(short(reel), short(position));
    if (centerClip) c->center(0);
}

void ClipEntry::copySelected(CollectionEntry& destination, int share) {
    if (selected) {
        ArchiveEntry* copy = duplicate(DUP_DEEP, share);
        destination.addChild(copy);
        return;
    }
    for (int i = 0; i < nbInputs; ++i)
        inputs[i]->copySelected(destination, share);
}

PbError ClipEntry::write(PoOutput& out) {
    {
        PoOutput base(out, CM_CLASS_ARCHIVE_ENTRY);
        ArchiveEntry::write(base);
    }
    out.put(segment);
    out << int(nbInputs);
    for (int i = 0; i < nbInputs; ++i)
        out.put(inputs[i]);
    out << int(nbTracks);
    for (int i = 0; i < nbTracks; ++i)
        out.put(tracks[i]);
    clip_.save(out, 1);
    return 0;
}

namespace {

std::vector<ArchiveEntry*>& skipped() {
    static std::vector<ArchiveEntry*> list;
    return list;
}

void giveBack(const std::vector<int>& frames) {
    for (int f : frames)
        if (f >= 10) decFrameRef(f);
}

// Reads a count of child entries with a guard against counts the record cannot hold.
bool readChildren(PoInput& in, ClipEntry* owner, ClipEntry**& array, int& count) {
    int n = 0;
    in >> n;
    if (!in.ok() || n < 0 || n > 1 << 20) return false;
    delete[] array;
    array = new ClipEntry*[size_t(n > 0 ? n : 1)];
    count = 0;
    for (int i = 0; i < n; ++i) {
        ArchiveEntry* e = nullptr;
        in >> e;
        if (!in.ok()) return false;
        if (!e) continue;
        if (!e->isA(CM_CLASS_CLIP_ENTRY) || !e->isValid()) {
            clipMgtSkipEntry(e);
            continue; // a damaged child is left out
        }
        auto* c = static_cast<ClipEntry*>(e); // the reader's reference is the holder's
        c->parent = owner;
        array[count++] = c;
    }
    return true;
}

} // namespace

PbError ClipEntry::read(PoInput& in) {
    {
        PoInput base(in);
        ArchiveEntry::read(base);
    }
    ArchiveSeg* seg = nullptr;
    in >> seg;
    if (segment) segment->unref();
    segment = seg; // the reader's reference is the entry's
    if (!readChildren(in, this, inputs, nbInputs)) return 1;
    if (!readChildren(in, this, tracks, nbTracks)) return 1;
    in >> clip_;
    if (!in.ok()) return 1;
    if (!clip_.get()) {
        // A clip that cannot be found: the entry is reported and left out by its holder.
        setError(710, "Archive %s: a clip of the catalogue cannot be found, its entry is skipped.",
                 readingArchive[0] ? readingArchive : "<untitled>");
        setValid(0);
    }
    return 0;
}

PbError VideoEntry::read(PoInput& in) {
    PoInput base(in);
    return ClipEntry::read(base);
}

PbError VideoEntry::write(PoOutput& out) {
    PoOutput base(out, CM_CLASS_CLIP_ENTRY);
    return ClipEntry::write(base);
}

PbError AudioEntry::read(PoInput& in) {
    PoInput base(in);
    return ClipEntry::read(base);
}

PbError AudioEntry::write(PoOutput& out) {
    PoOutput base(out, CM_CLASS_CLIP_ENTRY);
    return ClipEntry::write(base);
}

ArchiveSeg* VideoEntry::createSegment() {
    auto* slate = new Slate(Slate::SLATE_VIDEO);
    MoClip* c = clip_.get();
    int count = 0;
    int* frames = c ? c->getFramesToSave(count) : nullptr;
    auto* numbers = new long[size_t(count > 0 ? count : 1)];
    for (int i = 0; i < count; ++i)
        numbers[i] = frames[i];
    delete[] frames;
    if (count > 0 || onReels()) {
        slate->setFrameNbs(numbers, count);
        slate->setName(getDisplayName());
        slate->setDescription(getDescription());
    }
    auto* seg =
        new VideoArchiveSeg(getId(), getName(), getComment(), getDescription(), getCreationDate());
    seg->setSlate(slate);
    seg->setFrames(numbers, count, VideoArchiveSeg::SEQ_CLIP);
    return seg;
}

void VideoEntry::restoreOnReel(MoClip* c, int reel, int position) {
    if (!segment || !segment->isA(CM_CLASS_VIDEO_ARCHIVE_SEG)) return;
    long count = 0;
    VideoArchiveSeg::FrameSeqType type;
    long* frames = static_cast<VideoArchiveSeg*>(segment)->getFrames(count, type);
    std::vector<int> numbers(size_t(count > 0 ? count : 0));
    for (long i = 0; i < count; ++i)
        numbers[size_t(i)] = int(frames[i]);
    // A virtual source saved off the desktop without frames (a shot of black, say) is shown
    // from its frame number and length: it needs no record beside the clips that use it.
    if (!c || (count == 0 && reel == REEL_OFF_DESKTOP && c->isA(MB_CLASS_VSRC_VIRTUAL))) {
        giveBack(numbers);
        return;
    }
    // The reels take their own references; the ones getFrames added are given back.
    c->restoreFromSavedFrames(short(reel), short(position), numbers.data(), int(count));
    giveBack(numbers);
    c->render(0);
    c->move(short(reel), short(position));
    if (centerClip) c->center(0);
}

ArchiveSeg* AudioEntry::createSegment() {
    MoClip* c = clip_.get();
    int count = 0;
    int* frames = c ? c->getFramesToSave(count) : nullptr;
    auto* numbers = new long[size_t(count > 0 ? count : 1)];
    for (int i = 0; i < count; ++i)
        numbers[i] = frames[i];
    delete[] frames;
    auto* seg =
        new AudioArchiveSeg(getId(), getName(), getComment(), getDescription(), getCreationDate());
    seg->setSlate(new Slate(Slate::SLATE_AUDIO));
    unsigned bytes = 0;
    if (c && c->isA(MB_CLASS_AUDIO)) {
        auto* a = static_cast<MoAudio*>(c);
        bytes = unsigned(a->getByteSize());
        seg->setAudioFile(a->archiveAudio().text());
    }
    seg->setFrames(numbers, count, bytes);
    return seg;
}

void AudioEntry::restoreOnReel(MoClip* c, int reel, int position) {
    if (!segment || !segment->isA(CM_CLASS_AUDIO_ARCHIVE_SEG)) return;
    auto* s = static_cast<AudioArchiveSeg*>(segment);
    long count = 0;
    unsigned bytes = 0;
    long* frames = s->getFrames(count, bytes);
    std::vector<int> numbers(size_t(count > 0 ? count : 0));
    for (long i = 0; i < count; ++i)
        numbers[size_t(i)] = int(frames[i]);
    if (!c || !c->isA(MB_CLASS_AUDIO)) {
        giveBack(numbers);
        return;
    }
    c->restoreFromSavedFrames(short(reel), short(position), numbers.data(), int(count));
    giveBack(numbers);
    static_cast<MoAudio*>(c)->restoreAudio(s->getAudioFile());
}

void clipMgtSkipEntry(ArchiveEntry* entry) {
    // Kept alive (with the reader's reference) until the read is over: the stream may still
    // refer to it.
    skipped().push_back(entry);
}

void clipMgtReleaseSkipped() {
    for (ArchiveEntry* e : skipped())
        e->unref();
    skipped().clear();
}
