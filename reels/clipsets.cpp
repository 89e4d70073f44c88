// Clip sets: a page's remembered choice of clips saved from the roles and selected again by id
// or name, kept in the partition's clip directory from one run to the next; clip lookup; and
// the pages' Same.
#include "reels/clipsets.h"

#include "base/error.h"
#include "base/library.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "base/status.h"
#include "clip/MoClip.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "platform/byteorder.h"
#include "reels/clipnames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

const char ClipSetsFileName[] = ".clipsets";

namespace {

constexpr int ERR_SET_NOT_SAVED = 331;
constexpr int ERR_CLIP_NOT_FOUND = 332;
constexpr int SET_ROLES = 5;

// The roles a set holds, in its order.
struct SetRole {
    int bit;
    ClipRecord** clip;
    int32_t* frame;
};
const SetRole SetRoles[SET_ROLES] = {
    {ROLE_FRONT, &FrontClipPtr, &FrontFrame}, {ROLE_BACK, &BackClipPtr, &BackFrame},
    {ROLE_MATTE, &MatteClipPtr, &MatteFrame}, {ROLE_EFFECT, &EffectClipPtr, &EffectFrame},
    {ROLE_VIEW, &ViewClipPtr, &ViewFrame},
};

// ---- The file ---------------------------------------------------------------------------------
// Big-endian: magic, version, the number of sets; then each set under its name (32 bytes, zero
// padded): its valid word and its five roles (id words, name of 128 bytes, frame), and from
// version 2 on the page's mode word (NO_MODE when the page keeps none). Version 1 files, written
// before the mode was kept, are read as sets without a mode.

constexpr uint16_t FILE_MAGIC = 0xC5E7, FILE_VERSION = 2, FILE_VERSION_NO_MODE = 1;
constexpr size_t HEADER_SIZE = 8, NAME_SIZE = 32;
constexpr size_t ROLE_SIZE = 3 * 4 + CLIP_NAME_SIZE + 4;
constexpr size_t SET_SIZE = NAME_SIZE + 2 + SET_ROLES * ROLE_SIZE;
constexpr size_t ENTRY_SIZE = SET_SIZE + 4;
static_assert(ROLE_SIZE == 144 && SET_SIZE == 754 && ENTRY_SIZE == 758,
              "the clip-set file's layout");
constexpr int32_t NO_MODE = INT32_MIN;
// The largest clip-set file read: over five thousand sets.
constexpr size_t FILE_BOUND = size_t(4) << 20;

struct Kept {
    ClipSetRecord* set;
    std::string name;
    int32_t* mode;
    int32_t startMode; // the word when the set was kept: the mode a run starts with
};
std::vector<Kept>& KeptSets() {
    static std::vector<Kept> kept;
    return kept;
}

const Kept* KeptOf(const ClipSetRecord* set) {
    for (const Kept& k : KeptSets())
        if (k.set == set) return &k;
    return nullptr;
}

struct Entry {
    std::string name;
    ClipSetRecord set;
    int32_t mode = NO_MODE;
};

// Where the file lives: beside the saved user state; "" without a partition's clip directory.
std::string FilePath() {
    if (!StatusDirectory[0] && StatusClipDirectory) {
        const char* dir = StatusClipDirectory();
        if (dir && dir[0]) return std::string(dir) + "/" + ClipSetsFileName;
    }
    return StatusDirectory[0] ? std::string(StatusDirectory) + "/" + ClipSetsFileName : "";
}

void EncodeEntry(const Entry& e, uint8_t* b) {
    std::memset(b, 0, ENTRY_SIZE);
    std::memcpy(b, e.name.data(), std::min(e.name.size(), NAME_SIZE - 1));
    platform::PutBE16(b + NAME_SIZE, uint16_t(e.set.valid));
    for (int i = 0; i < SET_ROLES; ++i) {
        const ClipSetRole& r = e.set.role[i];
        uint8_t* p = b + NAME_SIZE + 2 + size_t(i) * ROLE_SIZE;
        for (int w = 0; w < 3; ++w)
            platform::PutBE32(p + 4 * w, uint32_t(r.id[w]));
        std::memcpy(p + 12, r.name, CLIP_NAME_SIZE - 1);
        platform::PutBE32(p + 12 + CLIP_NAME_SIZE, uint32_t(r.frame));
    }
    platform::PutBE32(b + SET_SIZE, uint32_t(e.mode));
}

Entry DecodeEntry(const uint8_t* b, bool withMode) {
    Entry e{};
    e.name.assign(reinterpret_cast<const char*>(b),
                  strnlen(reinterpret_cast<const char*>(b), NAME_SIZE - 1));
    e.set.valid = int16_t(platform::GetBE16(b + NAME_SIZE));
    for (int i = 0; i < SET_ROLES; ++i) {
        ClipSetRole& r = e.set.role[i];
        const uint8_t* p = b + NAME_SIZE + 2 + size_t(i) * ROLE_SIZE;
        for (int w = 0; w < 3; ++w)
            r.id[w] = int32_t(platform::GetBE32(p + 4 * w));
        std::memcpy(r.name, p + 12, CLIP_NAME_SIZE - 1);
        r.name[CLIP_NAME_SIZE - 1] = 0;
        r.frame = int32_t(platform::GetBE32(p + 12 + CLIP_NAME_SIZE));
    }
    if (withMode) e.mode = int32_t(platform::GetBE32(b + SET_SIZE));
    return e;
}

// The sets in the file; none when it is missing or not a clip-set file of this version. A name
// there that is no plain file (a FIFO, a device, a folder), or a file past the bound, is not
// read: none, and refusal (when given) says why.
std::vector<Entry> ReadFile(const std::string& path, OutsideFileStatus* refusal = nullptr) {
    std::vector<Entry> entries;
    if (path.empty()) return entries;
    std::string text;
    OutsideFileStatus status;
    if (!OutsideFileRead(path.c_str(), FILE_BOUND, &text, &status)) {
        if (refusal && status.fault != OUTSIDE_CANNOT_OPEN) *refusal = status;
        return entries;
    }
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (bytes.size() < HEADER_SIZE || platform::GetBE16(bytes.data()) != FILE_MAGIC) return entries;
    const uint16_t version = platform::GetBE16(bytes.data() + 2);
    if (version != FILE_VERSION && version != FILE_VERSION_NO_MODE) return entries;
    const bool withMode = version == FILE_VERSION;
    const size_t size = withMode ? ENTRY_SIZE : SET_SIZE;
    const size_t count = platform::GetBE32(bytes.data() + 4);
    if (count > (bytes.size() - HEADER_SIZE) / size) return entries; // cut short
    for (size_t i = 0; i < count; ++i)
        entries.push_back(DecodeEntry(bytes.data() + HEADER_SIZE + i * size, withMode));
    return entries;
}

// The kept set written into the file with the other sets there (those of pages this program
// may not have too). The choice is made already: a file that cannot be written is said on the
// console, and the set holds for this run.
void WriteKept(const Kept& k) {
    const std::string path = FilePath();
    if (path.empty()) return;
    OutsideFileStatus refusal;
    std::vector<Entry> entries = ReadFile(path, &refusal);
    if (refusal.fault != OUTSIDE_OK) {
        // Not ours to replace: what is there stays, and the set holds for this run.
        std::printf("CLIPSETS   : %s not saved: %s\n", path.c_str(), refusal.words.c_str());
        return;
    }
    const int32_t mode = k.mode ? *k.mode : NO_MODE;
    bool replaced = false;
    for (Entry& e : entries)
        if (e.name == k.name) {
            e.set = *k.set;
            e.mode = mode;
            replaced = true;
        }
    if (!replaced) entries.push_back({k.name, *k.set, mode});
    std::vector<uint8_t> bytes(HEADER_SIZE + entries.size() * ENTRY_SIZE);
    platform::PutBE16(bytes.data(), FILE_MAGIC);
    platform::PutBE16(bytes.data() + 2, FILE_VERSION);
    platform::PutBE32(bytes.data() + 4, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        EncodeEntry(entries[i], bytes.data() + HEADER_SIZE + i * ENTRY_SIZE);
    if (const int code =
            SaveFileWhole(path.c_str(), bytes.data(), bytes.size(), LibraryPermissions))
        std::printf("CLIPSETS   : %s not saved: %s\n", path.c_str(), std::strerror(code));
}

// ---- Lookup -----------------------------------------------------------------------------------

bool SameId(const ClipRecord* c, const int32_t* id) {
    int32_t own[3];
    return id && (id[0] || id[1] || id[2]) && SoftClipGetID(c->SoftClip, own) && own[0] == id[0] &&
           own[1] == id[1] && own[2] == id[2];
}

// On the reels: by id first, then by name, the newest by creation time.
ClipRecord* FindOnReels(const int32_t* id, const char* name) {
    for (auto& reel : Clip)
        for (ClipRecord* c : reel)
            if (SameId(c, id)) return c;
    ClipRecord* best = nullptr;
    if (name && name[0])
        for (auto& reel : Clip)
            for (ClipRecord* c : reel)
                if (!std::strcmp(c->name, name) &&
                    (!best || (c->SoftClip && best->SoftClip &&
                               c->SoftClip->getCreationTime() > best->SoftClip->getCreationTime())))
                    best = c;
    return best;
}

// The clip of an id and name: through clip management when it is there (the desktop, then the
// clip libraries, which restore it onto reel 18), else on the reels. Null when not found.
ClipRecord* LookUp(const int32_t* id, const char* name) {
    if (!ClipHooks.findClip) return FindOnReels(id, name);
    const PbUId uid = id ? PbUId(id[0], id[1], id[2]) : PbUId(0L);
    MoClip* object = ClipHooks.findClip(uid, name ? name : "");
    ClipRecord* c = ReelClipOfObject(object, nullptr, nullptr);
    short reel, pos;
    return c && ReelFindClip(c, &reel, &pos) ? c : nullptr;
}

// A clip found off the desktop comes to the end of the destination reel, under a name of its
// own when the desktop holds another of its name (a library's copy of a clip the desktop has
// since changed): clips are told apart, and found again, by their names. False when it cannot.
bool OntoDesktop(ClipRecord* c) {
    short reel, pos;
    if (!ReelFindClip(c, &reel, &pos)) return false;
    if (reel != REEL_OFF_DESKTOP || DestinationReel >= REEL_OFF_DESKTOP) return true;
    if (ReelMoveClip(c, DestinationReel, -1) != 0) return false;
    if (ClipNameTaken(c->name, c)) ClipNameNew(c, std::string(c->name).c_str(), nullptr, nullptr);
    return true;
}

// The clips of the set's roles (null where the set leaves a role empty); error 332 naming the
// first that is gone.
void Resolve(const ClipSetRecord* set, ClipRecord* found[SET_ROLES]) {
    for (int i = 0; i < SET_ROLES; ++i) {
        const ClipSetRole& r = set->role[i];
        found[i] = nullptr;
        if (r.frame < 0) continue;
        char name[CLIP_NAME_SIZE];
        std::memcpy(name, r.name, sizeof name - 1); // the set's field may lack its zero
        name[sizeof name - 1] = 0;
        found[i] = LookUp(r.id, name);
        if (!found[i]) Error(ERR_CLIP_NOT_FOUND, name[0] ? name : "<untitled>");
    }
}

} // namespace

bool ClipSetKeep(ClipSetRecord* set, const char* name, int32_t* mode) {
    if (set && name && name[0] && !KeptOf(set))
        KeptSets().push_back({set, name, mode, mode ? *mode : NO_MODE});
    return true;
}

void ClipSetKeepMode(ClipSetRecord* set) {
    if (const Kept* k = KeptOf(set); k && set->valid) WriteKept(*k);
}

bool ClipSetValid(ClipSetRecord* set) {
    if (!set) return false;
    if (set->valid) return true;
    if (const Kept* k = KeptOf(set)) {
        const std::string path = FilePath();
        OutsideFileStatus refusal;
        const std::vector<Entry> entries = ReadFile(path, &refusal);
        OutsideFileRaise(path.c_str(), refusal);
        for (const Entry& e : entries)
            if (e.name == k->name && e.set.valid) {
                *set = e.set;
                // A mode the operator switched in this run before the set came back stays.
                if (k->mode && e.mode != NO_MODE && *k->mode == k->startMode) *k->mode = e.mode;
            }
    }
    return set->valid != 0;
}

void ClipSetsForget() {
    for (Kept& k : KeptSets())
        *k.set = ClipSetRecord{};
}

void ClipSetSave(ClipSetRecord* set) {
    if (!set) return;
    for (int i = 0; i < SET_ROLES; ++i) {
        ClipSetRole& r = set->role[i];
        r = ClipSetRole{};
        if (const ClipRecord* c = *SetRoles[i].clip) {
            SoftClipGetID(c->SoftClip, r.id);
            std::snprintf(r.name, sizeof r.name, "%s", c->name);
            r.frame = *SetRoles[i].frame;
        } else {
            r.frame = -1; // no clip in this role
        }
    }
    set->valid = 1;
    if (const Kept* k = KeptOf(set)) WriteKept(*k);
}

void ClipSetFind(ClipSetRecord* set) {
    if (!ClipSetValid(set)) Error(ERR_SET_NOT_SAVED);
    // Every clip is found before any role changes: a refusal leaves the roles as they were.
    ClipRecord* found[SET_ROLES];
    Resolve(set, found);
    for (ClipRecord* c : found)
        if (c && !OntoDesktop(c)) Error(ERR_CLIP_NOT_FOUND, c->name[0] ? c->name : "<untitled>");
    for (int i = 0; i < SET_ROLES; ++i) {
        short reel, pos;
        if (found[i] && ReelFindClip(found[i], &reel, &pos))
            RoleSet(SetRoles[i].bit, reel, pos, set->role[i].frame);
        else
            RoleClear(SetRoles[i].bit);
    }
}

int ClipFindByNameOrID(int role, const int32_t* id, const char* name, int frame) {
    ClipRecord* c = LookUp(id, name);
    short reel, pos;
    if (!c || !OntoDesktop(c) || !ReelFindClip(c, &reel, &pos)) return 0;
    return RoleSet(role, reel, pos, frame) ? 1 : 0;
}

void ClipFind(int role, const int32_t* id, const char* name, int frame) {
    if (!ClipFindByNameOrID(role, id, name, frame))
        Error(ERR_CLIP_NOT_FOUND, name && name[0] ? name : "<untitled>");
}

bool ClipFindAllByID(const int32_t* ids, int count, ClipRecord** found) {
    for (int i = 0; i < count; ++i)
        if (!(found[i] = LookUp(ids + 3 * i, ""))) return false;
    for (int i = 0; i < count; ++i)
        if (!OntoDesktop(found[i])) return false;
    return true;
}

bool ClipSetSame(ClipSetRecord* set, bool pickDestination, int options) {
    if (!ClipSetValid(set)) Error(ERR_SET_NOT_SAVED);
    ClipRecord* found[SET_ROLES];
    Resolve(set, found);
    // While the destination is picked the page keeps the clips it has: a page item pressed
    // meanwhile works on those, never on roles half given back.
    if (pickDestination && !ClipSelect(ROLE_DESTINATION, options | CLIP_SELECT_KEEP)) return false;
    ClipSetFind(set);
    return true;
}
