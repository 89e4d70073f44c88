// The program-wide clip roles: front, back, matte, effect, view, select and destination. Each
// names a reel, a clip, its current frame, the clip's record, its frame table and a pointer to
// its frame count. A role without a clip has null pointers and a count pointer at a zero.
#pragma once

#include <cstdint>

#include "reels/reels.h"

// Role bits of ClipSelect and the lookups.
constexpr int ROLE_FRONT = 1, ROLE_BACK = 2, ROLE_MATTE = 4, ROLE_EFFECT = 8, ROLE_VIEW = 16,
              ROLE_DESTINATION = 32;

#define ZINTH_ROLE_GLOBALS(R)                                                                      \
    extern int16_t R##Reel, R##Clip;                                                               \
    extern int32_t R##Frame;                                                                       \
    extern ClipRecord* R##ClipPtr;                                                                 \
    extern ClipFrameRecord* R##FramePtr;                                                           \
    extern int32_t* R##Frames;
ZINTH_ROLE_GLOBALS(Front)
ZINTH_ROLE_GLOBALS(Back)
ZINTH_ROLE_GLOBALS(Matte)
ZINTH_ROLE_GLOBALS(Effect)
ZINTH_ROLE_GLOBALS(View)
ZINTH_ROLE_GLOBALS(Destination)
#undef ZINTH_ROLE_GLOBALS

extern ClipRecord* SelectClipPtr; // the clip picked last
extern int32_t* SelectFrames;
extern int32_t CurrentViewFrame;
extern char ClipViewName[CLIP_NAME_SIZE]; // the view clip's name, or "untitled"
// The framestore frame last read into a page's front, back and matte buffers; -1 when none.
extern int32_t CurrentFrontFrame, CurrentBackFrame, CurrentMatteFrame;
extern int ClipSelectResetFlag; // set by a page to make a running selection give up

// Makes the clip at (reel, clip) the clip of one role (a single role bit) at the frame, clamped
// to the clip; the role's frame cache becomes -1. A destination may not be on reel 18 or 19,
// and clip -1 there asks for a new clip at the end. False when refused.
bool RoleSet(int role, int reel, int clip, int frame);
// Empties one role (a single bit), or every role.
void RoleClear(int role);
void RolesClear();
// Reel and index of every role follow its record after records were inserted or removed; a
// role whose record is gone is emptied (the destination keeps its reel and asks for a new clip).
void RolesFollow(const ClipRecord* removed);
// Table moved: every role pointer into [from, from + capacity) moves to the new table.
void RolesTableMoved(const ClipFrameRecord* from, int capacity, ClipFrameRecord* to);

// A page's remembered choice of clips: for front, back, matte, effect and view, the clip's id,
// name and frame.
struct ClipSetRole {
    int32_t id[3];
    char name[CLIP_NAME_SIZE];
    int32_t frame;
};
struct ClipSetRecord {
    int16_t valid;
    ClipSetRole role[5];
};
static_assert(sizeof(ClipSetRole) == 144 && sizeof(ClipSetRecord) == 724,
              "pages keep clip sets in their saved state");

// Stores the current front, back, matte, effect and view clips and marks the set valid.
void ClipSetSave(ClipSetRecord* set);
// Selects the set's clips again (by id, else name) at their frames, the roles it leaves empty
// cleared. Error 331 for a set never saved; error 332 when one of its clips is gone. Every clip is
// found before a role changes, so a refusal leaves the roles as they were. (reels/clipsets.h
// keeps a page's set from one run to the next.)
void ClipSetFind(ClipSetRecord* set);
// Looks a clip up by id (else by name) through clip management when it is there, else on the
// reels; a clip found on reel 18 moves to the end of the destination reel. It becomes the
// role's clip at the frame. 1 when found, 0 when not.
int ClipFindByNameOrID(int role, const int32_t* id, const char* name, int frame);
// The same; a clip not found raises error 332 with its name (or "<untitled>").
void ClipFind(int role, const int32_t* id, const char* name, int frame);
