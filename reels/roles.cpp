// The program-wide clip roles, kept consistent with the reels: they follow their records when
// clips are inserted, moved or deleted, and their table pointers follow a table that grows.
#include "reels/roles.h"

#include <algorithm>
#include <cstdio>

namespace {
// Shared by every empty role, so a reader can take a frame count without a null test. It must stay
// 0: a write through one empty role's count pointer would show in all of them.
int32_t NoFrames = 0; // what the count pointer of an empty role points at
}

#define ZINTH_ROLE_DEFINE(R)                                                                       \
    int16_t R##Reel = 0, R##Clip = -1;                                                             \
    int32_t R##Frame = 0;                                                                          \
    ClipRecord* R##ClipPtr = nullptr;                                                              \
    ClipFrameRecord* R##FramePtr = nullptr;                                                        \
    int32_t* R##Frames = &NoFrames;
ZINTH_ROLE_DEFINE(Front)
ZINTH_ROLE_DEFINE(Back)
ZINTH_ROLE_DEFINE(Matte)
ZINTH_ROLE_DEFINE(Effect)
ZINTH_ROLE_DEFINE(View)
ZINTH_ROLE_DEFINE(Destination)
#undef ZINTH_ROLE_DEFINE

ClipRecord* SelectClipPtr = nullptr;
int32_t* SelectFrames = &NoFrames;
int32_t CurrentViewFrame = -1;
char ClipViewName[CLIP_NAME_SIZE] = "untitled";
int32_t CurrentFrontFrame = -1, CurrentBackFrame = -1, CurrentMatteFrame = -1;
int ClipSelectResetFlag = 0;

namespace {

// Addresses of one role's globals, so that one loop or function can serve all the roles while
// other code goes on using the plain names.
struct RoleSlot {
    int bit;
    int16_t* reel;
    int16_t* clip;
    int32_t* frame;
    ClipRecord** clipPtr;
    ClipFrameRecord** framePtr;
    int32_t** frames;
    int32_t* cache; // the role's frame cache, or null
};

#define ZINTH_ROLE_SLOT(bit, R, cache)                                                             \
    RoleSlot {                                                                                     \
        bit, &R##Reel, &R##Clip, &R##Frame, &R##ClipPtr, &R##FramePtr, &R##Frames, cache           \
    }
RoleSlot Roles[] = {
    ZINTH_ROLE_SLOT(ROLE_FRONT, Front, &CurrentFrontFrame),
    ZINTH_ROLE_SLOT(ROLE_BACK, Back, &CurrentBackFrame),
    ZINTH_ROLE_SLOT(ROLE_MATTE, Matte, &CurrentMatteFrame),
    ZINTH_ROLE_SLOT(ROLE_EFFECT, Effect, nullptr),
    ZINTH_ROLE_SLOT(ROLE_VIEW, View, &CurrentViewFrame),
    ZINTH_ROLE_SLOT(ROLE_DESTINATION, Destination, nullptr),
};
#undef ZINTH_ROLE_SLOT

// The match is on equality, not on a mask: two bits together, such as 3 for front and back, find
// no slot and give null.
RoleSlot* Slot(int bit) {
    for (RoleSlot& s : Roles)
        if (s.bit == bit) return &s;
    return nullptr;
}

// The reel is left as it was, because an emptied destination still has to say which reel a new
// clip goes to.
void Empty(RoleSlot& s) {
    *s.clip = -1;
    *s.frame = 0;
    *s.clipPtr = nullptr;
    *s.framePtr = nullptr;
    *s.frames = &NoFrames;
    if (s.cache) *s.cache = -1;
    if (s.bit == ROLE_VIEW) std::snprintf(ClipViewName, sizeof ClipViewName, "untitled");
}

// Reel and index must already be checked, as they index the reels directly. The frame is clamped:
// in a clip of 10 frames 99 becomes 9 and -3 becomes 0, and a clip with no frames gives 0.
void FillSlot(RoleSlot& s, int reel, int index, int frame) {
    ClipRecord* c = Clip[reel][size_t(index)];
    *s.reel = int16_t(reel);
    *s.clip = int16_t(index);
    *s.frame = std::clamp(frame, 0, std::max(0, c->Frames - 1));
    *s.clipPtr = c;
    *s.framePtr = c->table;
    *s.frames = &c->Frames;
    if (s.cache) *s.cache = -1;
    if (s.bit == ROLE_VIEW)
        std::snprintf(ClipViewName, sizeof ClipViewName, "%s", c->name[0] ? c->name : "untitled");
    // The destination says where a result goes, so setting it does not change the clip picked
    // last.
    if (s.bit != ROLE_DESTINATION) {
        SelectClipPtr = c;
        SelectFrames = &c->Frames;
    }
}

} // namespace

bool RoleSet(int role, int reel, int clip, int frame) {
    RoleSlot* s = Slot(role);
    if (!s || reel < 0 || reel >= REEL_MAX) return false;
    if (role == ROLE_DESTINATION) {
        if (reel >= REEL_OFF_DESKTOP) return false;
        // The reel is stored before the slot is emptied, so (5, -1) leaves reel 5 with clip -1. An
        // index past the reel's end is taken the same way, where other roles are refused.
        if (clip < 0 || clip >= int(Clip[reel].size())) {
            *s->reel = int16_t(reel);
            Empty(*s);
            return true;
        }
    } else if (clip < 0 || clip >= int(Clip[reel].size())) {
        return false;
    }
    FillSlot(*s, reel, clip, frame);
    return true;
}

void RoleClear(int role) {
    if (RoleSlot* s = Slot(role)) Empty(*s);
}

void RolesClear() {
    for (RoleSlot& s : Roles)
        Empty(s);
    SelectClipPtr = nullptr;
    SelectFrames = &NoFrames;
}

void RolesFollow(const ClipRecord* removed) {
    for (RoleSlot& s : Roles) {
        if (!*s.clipPtr) continue;
        short reel, pos;
        // The removed record is only compared by address, and first, so its role is emptied even
        // if the reels still list it.
        if (*s.clipPtr == removed || !ReelFindClip(*s.clipPtr, &reel, &pos)) {
            Empty(s);
            continue;
        }
        if (s.bit == ROLE_DESTINATION && reel >= REEL_OFF_DESKTOP) {
            Empty(s); // moved off the desktop: a new clip at the end of the same reel
            continue;
        }
        *s.reel = reel;
        *s.clip = pos;
    }
    // The selection has no slot in the table, so the loop above cannot clear it.
    if (removed && SelectClipPtr == removed) {
        SelectClipPtr = nullptr;
        SelectFrames = &NoFrames;
    }
}

void RolesTableMoved(const ClipFrameRecord* from, int capacity, ClipFrameRecord* to) {
    for (RoleSlot& s : Roles) {
        ClipFrameRecord*& p = *s.framePtr;
        // The offset is kept: a pointer at from + 3 becomes to + 3. Null pointers and other clips'
        // tables fall outside the range. Count pointers need no change, since they point into the
        // record and not its table.
        if (p >= from && p < from + capacity) p = to + (p - from);
    }
}
