// The 20 reels and the clip records on them: allocation, frame tables, deletion, clearing, the
// framework's reel hooks and the clip model's reach into the reels.
#include "reels/reels.h"

#include "base/error.h"
#include "clip/MoClip.h"
#include "clip/cliphooks.h"
#include "clip/moclasses.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "menu/menu.h"
#include "reels/cliptimecode.h"
#include "reels/roles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// Holds the clips of the reels and keeps whatever points at them in step. Clip[r] owns its records
// in reel order and Reel[r].clips repeats its size. A new record is built off the reel, inserted,
// and only then do the roles follow and a redraw is asked for; deletion takes the record off its
// reel first and frees it last. Scrolling and centring count in places, which ReelClipSlots
// defines. The clip model reaches the same lists through the hooks installed at the end.
ReelRecord Reel[REEL_MAX];
std::vector<ClipRecord*> Clip[REEL_MAX];
ClipRecord* LastAllocatedClip = nullptr;
// After ClipAllocateFrames this is the first entry it appended. It follows its entry when a table
// is reallocated and becomes null when the clip it points into is deleted.
ClipFrameRecord* ClipFramePtr = nullptr;
int ReelReDraw = 0;
int32_t ClipDisplayMode = 7;
int ReelMenu = 1;
int ReelPressed = 0;
int ClipPlayResultEnable = 0, ClipPlayResultEnableChanged = 0;

namespace {

constexpr int RESERVED_FRAMES = 10; // frames 0-9 take no references
constexpr int ERR_NO_MEMORY = 323;
constexpr int ERR_CLIP_TOO_LONG = 324;
constexpr int ERR_CLIP_BUSY = 333;
constexpr int ERR_CLIP_IN_TRANSFER = 334;

// Without a current reference map nothing is counted, so clips can be made and freed before one
// exists.
void MapIncRef(int frame) {
    if (getCurrentFrameRefMap()) incFrameRef(frame);
}
void MapDecRef(int frame) {
    if (getCurrentFrameRefMap()) decFrameRef(frame);
}

bool ReelValid(int reel) {
    return reel >= 0 && reel < REEL_MAX;
}

void CopyName(char* to, const char* from) {
    std::snprintf(to, CLIP_NAME_SIZE, "%s", from ? from : "");
}

// Gives back one reference per entry, so a frame that stands in three entries is released three
// times.
void DropFrames(ClipRecord* c) {
    for (int i = 0; i < c->Frames; ++i)
        if (c->table[i].No >= RESERVED_FRAMES) ReelFrameRefs.decRef(c->table[i].No);
}

// Both pointers are borrowed. The counter must outlive its registration, since ClipFillCount reads
// through it.
struct Filling {
    const ClipRecord* clip;
    const std::atomic<int>* written;
};
std::vector<Filling> gFilling; // the clips transfers fill, on the main thread's side

// Frees a record that is already off its reel: its frames' references, its table, its object.
void FreeRecord(ClipRecord* c) {
    // The registration is matched by address, so it has to go before the record's memory can be
    // reused for another clip.
    ClipFillEnd(c);
    DropFrames(c);
    if (LastAllocatedClip == c) LastAllocatedClip = nullptr;
    delete[] c->table;
    if (c->SoftClip) c->SoftClip->unrefServer();
    c->marker = 0;
    delete c;
}

// Index where a record placed "after position pos" goes.
int InsertIndex(int reel, int pos) {
    const int n = int(Clip[reel].size());
    // On a reel of 3 clips, pos 0 gives index 1 and pos 2 gives 3; pos -1 and pos 3 both mean the
    // end, index 3.
    if (pos < 0 || pos >= n) return n;
    return pos + 1;
}

// The index must lie between 0 and the reel's size; the size itself appends.
void Insert(int reel, int index, ClipRecord* c) {
    Clip[reel].insert(Clip[reel].begin() + index, c);
    Reel[reel].clips = int16_t(Clip[reel].size());
}

// The new place of a clip becomes the destination, except on reels 18 and 19.
void DestinationAt(int reel, int index) {
    if (reel >= REEL_OFF_DESKTOP) return;
    RoleSet(ROLE_DESTINATION, reel, index, 0);
}

} // namespace

// DropFrames and HookRestoreFrames count through this table, so replacing its entries redirects
// both.
ReelFrameRefTable ReelFrameRefs = {MapIncRef, MapDecRef};
ReelHookTable ReelHooks = {nullptr};

// Frees the records directly instead of through ClipDelete: no frame reference is given back and
// no deletion hook runs. The roles are cleared along with the other pointers because the records
// they refer to are gone.
void ReelUnInit() {
    gFilling.clear();
    for (int r = 0; r < REEL_MAX; ++r) {
        for (ClipRecord* c : Clip[r]) {
            delete[] c->table;
            if (c->SoftClip) c->SoftClip->unref();
            delete c;
        }
        Clip[r].clear();
        Reel[r].clips = 0;
    }
    LastAllocatedClip = nullptr;
    ClipFramePtr = nullptr;
    RolesClear();
}

void ReelInit() {
    ReelUnInit();
    for (int r = 0; r < REEL_MAX; ++r) {
        Reel[r] = ReelRecord{};
        Reel[r].spacing = 4;
        Reel[r].markSize = 4;
        // -1 stands for no centred clip, the value ReelCenterClip also gives an empty reel.
        Reel[r].centreClip = -1;
    }
    ReelReDraw = 1;
}

// Appends n black entries and answers the table, which may have moved: pointers into the old one
// are invalid unless they are the roles' or ClipFramePtr. A negative n changes nothing.
ClipFrameRecord* ClipAllocateFrames(ClipRecord* c, int n) {
    if (!c || n < 0) return c ? c->table : nullptr;
    const int64_t need = int64_t(c->Frames) + n;
    if (need > c->capacity) {
        // Capacity is rounded up to whole blocks, so that most small additions need no copy. If a
        // block were 100 entries, a need of 101 would give 200.
        const int64_t cap = (need + CLIP_FRAME_BLOCK - 1) / CLIP_FRAME_BLOCK * CLIP_FRAME_BLOCK;
        // Bounds the table's size in bytes, not entries, to the 32-bit range. The code below
        // relies on Error not returning.
        if (cap > INT32_MAX / int64_t(sizeof(ClipFrameRecord))) Error(ERR_NO_MEMORY);
        ClipFrameRecord* t = new (std::nothrow) ClipFrameRecord[size_t(cap)];
        if (!t) Error(ERR_NO_MEMORY); // nothing changed yet
        // A clip without frames may have no table yet, and memcpy must not be given a null source.
        if (c->Frames) std::memcpy(t, c->table, size_t(c->Frames) * sizeof *t);
        ClipFrameRecord* old = c->table;
        const int oldCap = c->capacity;
        c->table = t;
        c->capacity = int32_t(cap);
        if (old) {
            // The roles and ClipFramePtr are moved to the same entries of the new table while the
            // old one still exists; only then may it be deleted.
            RolesTableMoved(old, oldCap, t);
            if (ClipFramePtr >= old && ClipFramePtr < old + oldCap)
                ClipFramePtr = t + (ClipFramePtr - old);
            delete[] old;
        }
    }
    for (int i = c->Frames; i < need; ++i)
        c->table[i] = ClipFrameRecord{CLIP_BLACK_FRAME, 0, {}, 0, 0};
    ClipFramePtr = c->table + c->Frames;
    // ClipLabelEntries needs the index of the first new entry, which Frames no longer tells once
    // it is raised.
    const int first = c->Frames;
    c->Frames = int32_t(need);
    ClipLabelEntries(c, first);
    return c->table;
}

// Takes 64 bits so that a length added up beyond the 32-bit range is still refused rather than
// wrapped.
void ClipRefuseLength(int64_t frames) {
    if (frames > CLIP_FRAMES_MAX) Error(ERR_CLIP_TOO_LONG, (long long)frames, CLIP_FRAMES_MAX);
}

// With a null clip or counter the call only drops old registrations.
void ClipFillBegin(const ClipRecord* clip, const std::atomic<int>* written) {
    // A count counts one clip: a clip its last transfer left registered is whole again.
    std::erase_if(gFilling,
                  [&](const Filling& f) { return f.clip == clip || f.written == written; });
    if (clip && written) gFilling.push_back(Filling{clip, written});
}

void ClipFillEnd(const ClipRecord* clip) {
    std::erase_if(gFilling, [clip](const Filling& f) { return f.clip == clip; });
}

// -1 means that no transfer fills the clip, whereas 0 means that one does but has written nothing
// yet. The acquire load makes entries visible that were written before a release store of the
// count.
int ClipFillCount(const ClipRecord* clip) {
    for (const Filling& f : gFilling)
        if (f.clip == clip) return std::max(0, f.written->load(std::memory_order_acquire));
    return -1;
}

// Answers the length of the unbroken run of written entries from the start. With 10 entries, a
// count of 6 and entry 4 still flagged to load, the answer is 4, even if entry 5 is done.
int ClipFramesWritten(const ClipRecord* clip) {
    if (!clip || clip->Frames <= 0 || !clip->table) return 0;
    int n = clip->Frames;
    if (const int filled = ClipFillCount(clip); filled >= 0) n = std::min(n, filled);
    // A load's task clears the flags of the entries it has written while this thread reads them.
    for (int i = 0; i < n; ++i)
        if (std::atomic_ref<uint32_t>(clip->table[i].flags).load(std::memory_order_acquire) &
            CLIP_FRAME_TO_LOAD)
            return i;
    return n;
}

// Answers null for a reel out of range or a negative n. The position is the clip to insert after;
// -1 appends.
ClipRecord* ReelAllocateClip(int reel, int n, int position) {
    if (!ReelValid(reel) || n < 0) return nullptr;
    auto* c = new (std::nothrow) ClipRecord{};
    if (!c) Error(ERR_NO_MEMORY);
    c->marker = CLIP_MARKER;
    c->collapsedFrame = 0;
    // The record is on no reel yet and has no object, so deleting it is all a failure needs.
    try {
        ClipAllocateFrames(c, n);
    } catch (...) {
        delete c;
        throw;
    }
    auto* object = new MoVSource;
    // This is the record's own reference, given back when the record is freed.
    object->ref();
    if (MoClipServer* s = MoClip::getServer()) s->registerObject(object);
    c->SoftClip = object;
    ClipLabelEntries(c, 0);
    SetAbbreviatedClipName(c);
    Insert(reel, InsertIndex(reel, position), c);
    const int index = int(std::find(Clip[reel].begin(), Clip[reel].end(), c) - Clip[reel].begin());
    // The insertion may have shifted clips along the reel, so the roles are brought up to date
    // before the destination moves to the new clip.
    RolesFollow(nullptr);
    DestinationAt(reel, index);
    if (reel < REEL_OFF_DESKTOP) ClipPlayResultDestination(false);
    LastAllocatedClip = c;
    ClipFramePtr = c->table;
    ReelReDraw = 1;
    return c;
}

void ClipDelete(int reel, int index) {
    if (!ReelValid(reel) || index < 0 || index >= int(Clip[reel].size())) return;
    ClipRecord* c = Clip[reel][size_t(index)];
    // Noted now, because RolesFollow may change DestinationClipPtr before the answer is used.
    const bool destination = c == DestinationClipPtr;
    Clip[reel].erase(Clip[reel].begin() + index);
    Reel[reel].clips = int16_t(Clip[reel].size());
    // The roles and the deletion hook get the record while it is off its reel but still allocated,
    // so they can compare or read it.
    RolesFollow(c);
    if (ReelHooks.clipDeleted) ReelHooks.clipDeleted(c);
    // Tested against the whole capacity, as ClipFramePtr may stand just past the last used entry.
    if (ClipFramePtr >= c->table && ClipFramePtr < c->table + c->capacity) ClipFramePtr = nullptr;
    FreeRecord(c);
    if (destination) ClipPlayResultDestination(true);
    ReelReDraw = 1;
}

void ClipPlayResultDestination(bool chosen) {
    if (!ClipHooks.ddrAutoRecord || !ClipHooks.ddrAutoRecord()) return;
    const int free = getNbFreeFrames();
    // With 50 buffers in total, 99 free frames turn the display off and 100 leave it on. A
    // negative free count is not taken as a shortage; chosen turns it off regardless.
    const int enable = chosen || (free >= 0 && free < 2 * int(MemoryTotalBuffers)) ? 0 : 1;
    // The flag is only raised here, never lowered, so a change stays noted until its reader clears
    // it.
    if (enable != ClipPlayResultEnable) ClipPlayResultEnableChanged = 1;
    ClipPlayResultEnable = enable;
}

// A negative reel checks all the desktop reels. States 2 and 3 are the transfers' states; the
// first such clip raises the error.
void ReelRefuseBusy(int reel) {
    const int first = reel < 0 ? 0 : reel, last = reel < 0 ? REEL_DESKTOP_MAX - 1 : reel;
    for (int r = first; r <= last; ++r) {
        if (!ReelValid(r)) continue;
        for (const ClipRecord* c : Clip[r])
            if (c->state == 2 || c->state == 3) Error(ERR_CLIP_IN_TRANSFER, c->name);
    }
}

void ReelErase(int reel) {
    if (!ReelValid(reel)) return;
    ReelRefuseBusy(reel);
    while (!Clip[reel].empty())
        ClipDelete(reel, int(Clip[reel].size()) - 1);
    Reel[reel].scroll = 0;
}

void ReelsClear() {
    // All reels are checked before the first is erased; otherwise a busy clip on a later reel
    // would stop the work with earlier reels already emptied.
    ReelRefuseBusy(-1);
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r)
        ReelErase(r);
    ReelReDraw = 1;
}

void ReelRemoveEmptyClips() {
    // Runs from the end so that a deletion does not shift the clips still to be looked at.
    for (int r = 0; r < REEL_MAX; ++r)
        for (int i = int(Clip[r].size()) - 1; i >= 0; --i) {
            const ClipRecord* c = Clip[r][size_t(i)];
            if (c->Frames > 0) continue;
            // Audio clips have no frames: off the desktop their records are what keeps them.
            if (r == REEL_OFF_DESKTOP && c->SoftClip && c->SoftClip->isA(MB_CLASS_AUDIO)) continue;
            ClipDelete(r, i);
        }
}

void ClipClearSelectedFrames() {
    for (auto& reel : Clip)
        for (ClipRecord* c : reel)
            for (int i = 0; i < c->Frames; ++i)
                c->table[i].flags &= ~CLIP_FRAME_SELECTED;
}

// Compares addresses without reading through clip, so null or a pointer to a freed record may be
// asked about. Either output may be null.
bool ReelFindClip(const ClipRecord* clip, short* reel, short* pos) {
    for (int r = 0; r < REEL_MAX; ++r)
        for (size_t i = 0; i < Clip[r].size(); ++i)
            if (Clip[r][i] == clip) {
                if (reel) *reel = short(r);
                if (pos) *pos = short(i);
                return true;
            }
    if (reel) *reel = -1;
    if (pos) *pos = -1;
    return false;
}

ClipRecord* ReelClipOfObject(const MoClip* object, short* reel, short* pos) {
    // A null object must not be searched for: it would match a record that has no object.
    if (object)
        for (int r = 0; r < REEL_MAX; ++r)
            for (size_t i = 0; i < Clip[r].size(); ++i)
                if (Clip[r][i]->SoftClip == object) {
                    if (reel) *reel = short(r);
                    if (pos) *pos = short(i);
                    return Clip[r][i];
                }
    if (reel) *reel = -1;
    if (pos) *pos = -1;
    return nullptr;
}

int ReelMoveClip(ClipRecord* c, int reel, int pos) {
    short from, at;
    if (!ReelValid(reel) || !ReelFindClip(c, &from, &at)) return -1;
    // "After pos" counts the reel as it is before the clip leaves it.
    ClipRecord* after =
        pos >= 0 && pos < int(Clip[reel].size()) ? Clip[reel][size_t(pos)] : nullptr;
    Clip[from].erase(Clip[from].begin() + at);
    Reel[from].clips = int16_t(Clip[from].size());
    int index = int(Clip[reel].size());
    // The neighbour is looked up again because the removal may have shifted it. Moving A after pos
    // 2 in A B C D leaves B C D, finds C at 1 and inserts at 2: B C A D. A clip placed after
    // itself returns to its old index.
    if (after && after != c)
        index =
            int(std::find(Clip[reel].begin(), Clip[reel].end(), after) - Clip[reel].begin()) + 1;
    else if (after == c)
        index = std::min(int(at), int(Clip[reel].size()));
    Insert(reel, index, c);
    RolesFollow(nullptr);
    DestinationAt(reel, index);
    ReelReDraw = 1;
    return 0;
}

int ReelClipSlots(const ClipRecord* c) {
    if (!c) return 0;
    // A collapsed clip counts as one place only if it has more than one frame; an empty clip takes
    // none.
    return (c->flags & CLIP_COLLAPSED) && c->Frames > 1 ? 1 : c->Frames;
}

// Walks the reel, taking each clip's places off the slot. With clips of 4 frames, 5 collapsed and
// 2, slot 5 becomes 1, then 0, which is frame 0 of the third clip; slot 4 is the collapsed clip
// and answers its collapsed frame.
bool ReelClipAtSlot(int reel, long slot, int* clip, int* frame) {
    *clip = *frame = -1;
    if (!ReelValid(reel) || slot < 0) return false;
    for (size_t i = 0; i < Clip[reel].size(); ++i) {
        const ClipRecord* c = Clip[reel][i];
        const int n = ReelClipSlots(c);
        if (slot < n) {
            *clip = int(i);
            *frame = n == 1 && c->Frames > 1 ? std::clamp(int(c->collapsedFrame), 0, c->Frames - 1)
                                             : int(slot);
            return true;
        }
        slot -= n;
    }
    return false;
}

void ReelCenterClip(int reel, int clip, int frame) {
    if (!ReelValid(reel)) return;
    const int n = int(Clip[reel].size());
    if (n == 0) {
        Reel[reel].centreClip = -1;
        Reel[reel].centreFrame = -1;
        Reel[reel].scroll = 0;
    } else {
        clip = std::clamp(clip, 0, n - 1);
        const ClipRecord* c = Clip[reel][size_t(clip)];
        // The inner max keeps the upper bound at 0 for an empty clip, since clamp needs its bounds
        // in order.
        frame = std::clamp(frame, 0, std::max(0, c->Frames - 1));
        long before = 0;
        for (int i = 0; i < clip; ++i)
            before += ReelClipSlots(Clip[reel][size_t(i)]);
        Reel[reel].centreClip = int16_t(clip);
        Reel[reel].centreFrame = frame;
        // Inside a collapsed clip the frame adds nothing. After clips of 4 frames and 5 collapsed,
        // frame 1 of the next clip scrolls to 4 + 1 + 1 = 6.
        Reel[reel].scroll = before + (ReelClipSlots(c) == c->Frames ? frame : 0);
    }
    ReelReDraw = 1;
}

// Answers the reel's total places. With 7 places a scroll of 9 becomes 6; an empty reel scrolls to
// 0.
long ReelKeepScrollOnClips(int reel) {
    if (!ReelValid(reel)) return 0;
    long slots = 0;
    for (const ClipRecord* c : Clip[reel])
        slots += ReelClipSlots(c);
    Reel[reel].scroll = std::clamp(Reel[reel].scroll, 0L, std::max(0L, slots - 1));
    return slots;
}

// Without a destination clip the huge values are clamped by ReelCenterClip to the last clip and
// its last frame.
void ReelCenterDestination() {
    ReelCenterClip(DestinationReel, DestinationClip < 0 ? INT16_MAX : DestinationClip,
                   DestinationClip < 0 ? INT32_MAX : DestinationFrame);
}

void SetAbbreviatedClipName(ClipRecord* c) {
    if (!c) return;
    const size_t n = std::strlen(c->name);
    // Names of 24 characters or more keep only their last 7: "Beach_Sunset_Take_Final_003" becomes
    // "... nal_003".
    if (n < 24)
        std::snprintf(c->shortName, sizeof c->shortName, "%s", c->name);
    else
        std::snprintf(c->shortName, sizeof c->shortName, "... %s", c->name + n - 7);
}

void ClipSetName(ClipRecord* c, const char* name) {
    if (!c) return;
    // The name is cut to fit the record and null becomes empty. It must not point into c->name, as
    // snprintf does not allow overlapping buffers.
    CopyName(c->name, name);
    SetAbbreviatedClipName(c);
    // The clip object carries the name into the saved desktop, reels, libraries and archives;
    // its rename comes back here through the renamed hook, where the names already agree.
    if (MoClip* object = c->SoftClip) {
        const char* held = object->getName();
        if (std::strcmp(held ? held : "", c->name) != 0) object->rename(c->name, 0);
    }
    ReelReDraw = 1;
}

void ReelClipToggleLock(ClipRecord* c) {
    if (!c) return;
    // Toggling would overwrite the transfer's state, so a clip in state 2 or 3 is refused.
    if (c->state == 2 || c->state == 3) Error(ERR_CLIP_BUSY, c->name);
    c->state = c->state ? 0 : 1;
    ReelReDraw = 1;
}

void ReelClipToggleCollapsed(ClipRecord* c) {
    if (!c || c->Frames <= 1) return;
    c->flags ^= CLIP_COLLAPSED;
    // The reel keeps showing the clip where it was.
    short reel, pos;
    // Centring on the collapsed frame works both ways: it is the one picture shown when collapsed
    // and the same frame when opened.
    if (ReelFindClip(c, &reel, &pos))
        ReelCenterClip(reel, pos, std::clamp(int(c->collapsedFrame), 0, c->Frames - 1));
    ReelReDraw = 1;
}

void ReelReset() {
    for (auto& r : Reel)
        r.visible = 0;
    ReelsCountPlaces();
}

void ReelDisplayInit() {
    const MenuItemRecord* item = MenuItem;
    if (!item || !ReelValid(item->ownValue)) return;
    ReelRecord& r = Reel[ReelOfItem(item)];
    r.x = item->x;
    r.y = item->y;
    r.width = item->width;
    r.height = item->height;
    // A square box counts as vertical.
    r.horizontal = item->width > item->height;
    r.visible = 1;
    // Clips may have gone or collapsed since the reel was last shown, leaving the scroll beyond
    // the last place.
    ReelKeepScrollOnClips(ReelOfItem(item));
}

// ---- The clip model's reach into the reels ---------------------------------------------------

namespace {

ClipRecord* HookClipStruct(MoClip* object, short* reel, short* pos) {
    return ReelClipOfObject(object, reel, pos);
}

int HookMove(MoClip* object, short reel, short pos) {
    ClipRecord* c = ReelClipOfObject(object, nullptr, nullptr);
    return c ? ReelMoveClip(c, reel, pos) : -1;
}

int HookCenter(MoClip* object, int frame) {
    short reel, pos;
    if (!ReelClipOfObject(object, &reel, &pos)) return 0;
    ReelCenterClip(reel, pos, frame);
    return 1;
}

// The caller receives an array made with new[]. An empty clip still gets one element, so null
// means only that the object is on no reel.
int* HookFramesToSave(MoClip* object, int* count) {
    *count = 0;
    const ClipRecord* c = ReelClipOfObject(object, nullptr, nullptr);
    if (!c) return nullptr;
    // Only the frames written: those a capture or a load has not reached hold no picture yet.
    const int n = ClipFramesWritten(c);
    int* frames = new int[size_t(std::max(n, 1))];
    for (int i = 0; i < n; ++i)
        frames[i] = c->table[i].No;
    *count = n;
    return frames;
}

// A restored clip's record: each entry takes its own reference, as every entry does.
int HookRestoreFrames(MoClip* object, short reel, short pos, const int* frames, int count) {
    // An object already on a reel is refused, so that it never gets a second record here.
    if (!object || !ReelValid(reel) || count < 0 || ReelClipOfObject(object, nullptr, nullptr))
        return -1;
    auto* c = new ClipRecord{};
    c->marker = CLIP_MARKER;
    try {
        ClipAllocateFrames(c, count);
    } catch (...) {
        delete c;
        throw;
    }
    for (int i = 0; i < count; ++i) {
        c->table[i].No = frames[i];
        if (frames[i] >= RESERVED_FRAMES) ReelFrameRefs.incRef(frames[i]);
    }
    object->ref();
    c->SoftClip = object;
    ClipLabelEntries(c, 0);
    CopyName(c->name, object->getName());
    SetAbbreviatedClipName(c);
    // Unlike ReelAllocateClip, restoring does not make the clip the destination or the last
    // allocated clip.
    Insert(reel, InsertIndex(reel, pos), c);
    RolesFollow(nullptr);
    ReelReDraw = 1;
    return 0;
}

void HookRenamed(MoClip* object) {
    if (ClipRecord* c = ReelClipOfObject(object, nullptr, nullptr))
        ClipSetName(c, object->getName());
}

} // namespace

// Sets only these six entries; the other hooks in the table keep what they hold.
void ReelInstallClipHooks() {
    ClipHooks.clipStruct = HookClipStruct;
    ClipHooks.move = HookMove;
    ClipHooks.center = HookCenter;
    ClipHooks.framesToSave = HookFramesToSave;
    ClipHooks.restoreFrames = HookRestoreFrames;
    ClipHooks.renamed = HookRenamed;
}
