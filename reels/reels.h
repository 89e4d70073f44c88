// The reels: the 20 reels of the desktop and the core records of the clips on them. Each clip
// record keeps a frame table that grows in blocks of 25 entries; every entry that names a
// framestore frame owns one reference to it. Reel 18 holds the clips that are not on the desktop,
// reel 19 is the soft-edit reel: neither becomes the destination nor is cleared with the desktop.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class MoClip;
struct MenuItemRecord;

constexpr int REEL_MAX = 20;
constexpr int REEL_DESKTOP_MAX = 18; // reels 0-17 are the desktop
constexpr int REEL_OFF_DESKTOP = 18;
constexpr int REEL_SOFT_EDIT = 19;
constexpr int CLIP_FRAME_BLOCK = 25; // frame tables grow by this many entries
constexpr uint16_t CLIP_MARKER = 0xF7FD;
constexpr int CLIP_BLACK_FRAME = 8; // the reserved black frame of entries not yet rendered
constexpr int CLIP_NAME_SIZE = 128;
constexpr int CLIP_SHORT_NAME_SIZE = 32;
constexpr int REEL_NAME_SIZE = 128;

// Entry flags.
constexpr uint32_t CLIP_FRAME_SELECTED = 0x01;
constexpr uint32_t CLIP_FRAME_TO_LOAD = 0x800;

// One frame-table entry: five 32-bit words.
struct ClipFrameRecord {
    int32_t No;       // framestore frame number
    uint32_t flags;   // CLIP_FRAME_*
    uint8_t tc[4];    // hours, minutes, seconds, frames
    int32_t dissolve; // with flag 0x80: dissolve frame dissolve + 1 of count
    int32_t count;
};
static_assert(sizeof(ClipFrameRecord) == 20, "a frame-table entry is five words");

// Clip flags.
constexpr int16_t CLIP_COLLAPSED = 0x04;

// The core record of a clip. Its address never changes while it is on a reel (roles and clip
// objects keep it); only its frame table moves when it grows.
struct ClipRecord {
    uint16_t marker; // CLIP_MARKER
    int16_t state;   // 0 free, non-zero locked; 2 loading from tape, 3 saving to tape
    int16_t flags;   // CLIP_COLLAPSED
    char name[CLIP_NAME_SIZE];
    char shortName[CLIP_SHORT_NAME_SIZE];
    int32_t Frames;         // frame count
    int32_t collapsedFrame; // the frame shown while collapsed
    int16_t fps;            // frames per second last shown; 0 unknown
    ClipFrameRecord* table;
    int32_t capacity; // entries allocated, a multiple of CLIP_FRAME_BLOCK
    MoClip* SoftClip; // the clip object (one reference held), may be null
};

struct ReelRecord {
    int16_t clips;   // clip count
    int16_t visible; // shown on the current page
    long scroll;     // scroll position
    char name[REEL_NAME_SIZE];
    int16_t spacing, markSize;
    int16_t x, y, width, height; // on the screen, origin bottom left
    int16_t horizontal;          // wider than high
    int16_t centreClip;          // the clip and frame centred (-1 none)
    int32_t centreFrame;
};

extern ReelRecord Reel[REEL_MAX];
// Clip[reel][index]: the records of each reel, in order.
extern std::vector<ClipRecord*> Clip[REEL_MAX];

extern ClipRecord* LastAllocatedClip; // outlined on the reels
extern ClipFrameRecord* ClipFramePtr; // first entry added by the last ClipAllocateFrames
extern int ReelReDraw;                // 1 after ordinary changes, 2 for a full redraw
extern int32_t ClipDisplayMode;
// The first reel the pages show, counted from 1 (the reel page; 1 at every start, so that the
// clips the desktop brings back show).
extern int ReelMenu;
// The desktop reel the operator last centred by a press on its pictures (0 at start): the reel
// whose centred clip a page without reels of its own, such as the player, takes.
extern int ReelPressed;
extern int ClipPlayResultEnable, ClipPlayResultEnableChanged;

// How entries take and drop their frames' references. They default to the framestore's current
// reference map (nothing without one); the reserved frames 0-9 take no references.
struct ReelFrameRefTable {
    void (*incRef)(int frame);
    void (*decRef)(int frame);
};
extern ReelFrameRefTable ReelFrameRefs;

// What the reels tell the modules above them (app/ fills it in): a clip's core record is about
// to be freed, so that a page that keeps the record between its visits lets go of it.
struct ReelHookTable {
    void (*clipDeleted)(const ClipRecord* clip);
};
extern ReelHookTable ReelHooks;

// Empties the 20 reels (without dropping references: nothing is on them at start) and sets
// their defaults.
void ReelInit();
// At the end of the program: frees every record of the 20 reels and releases its clip object.
// The frames keep their references: the framestore and the saved desktop already hold what
// they must, and a frame must not be freed on disk because the program ends.
void ReelUnInit();
// A new source clip of n entries of frame 8 after position `position` of the reel (-1 or past
// the end: at the end). Except on reels 18 and 19 it becomes the destination. Null for a reel
// out of range or n below 0; error 323 when memory runs out.
ClipRecord* ReelAllocateClip(int reel, int n, int position);
// Appends n entries of frame 8; answers the (possibly moved) table. Every role pointing into
// the old table is moved with it. Error 323 when memory runs out (nothing changes then).
ClipFrameRecord* ClipAllocateFrames(ClipRecord* clip, int n);
// The most frames an edit makes a clip of: 64 MB of frame-table entries (3,355,443 frames, some
// 37 hours at 25 frames a second). A clip's table, the copies an edit builds and the frame list
// every desktop save writes are all as long as the clip, so an edit that multiplies frames (a
// repeat of a repeat) is refused here rather than left to run the program out of memory.
constexpr int CLIP_FRAMES_MAX = int((64ll << 20) / int64_t(sizeof(ClipFrameRecord)));
// Error 324 naming the length and the limit when a clip of `frames` frames would pass it.
void ClipRefuseLength(int64_t frames);

// A clip a transfer's task fills in order while it is on the reels: only its first *written
// frames (the task's count, read with acquire) hold their pictures. Registered until the end
// (or the clip's deletion, or the count's registration for another clip); each clip once.
void ClipFillBegin(const ClipRecord* clip, const std::atomic<int>* written);
void ClipFillEnd(const ClipRecord* clip);
// The frames of a clip, from its first, that hold their pictures: all its frames, except in a
// clip being filled (up to its count written) and before the first entry still to load
// (CLIP_FRAME_TO_LOAD, which loads clear as they write). What is saved of a clip (the desktop,
// the kept reels, libraries, archives) stops there, so that a program killed part way through a
// capture or a load never brings back a frame that was never written.
int ClipFramesWritten(const ClipRecord* clip);
// Marks a loaded frame written, from the task that wrote it: the flag is cleared with a release
// store, so the main thread that saves the reels sees the picture before the cleared flag.
inline void ClipFrameLoaded(ClipFrameRecord& entry) {
    std::atomic_ref<uint32_t>(entry.flags).fetch_and(~uint32_t(CLIP_FRAME_TO_LOAD), std::memory_order_release);
}
// The count written of a clip being filled; -1 for a clip no task fills.
int ClipFillCount(const ClipRecord* clip);
// Removes the clip from the reel, drops its frames' references and its object's reference.
void ClipDelete(int reel, int clip);
// Every clip of a reel; every clip of the desktop's reels 0-17. A reel holding a clip that a
// transfer still writes into or reads from (state 2 or 3) is refused before any clip goes (the
// busy error): the transfer's task would go on with a record freed under it.
void ReelErase(int reel);
void ReelsClear();
// Raises the busy error when the reel (every reel of the desktop for -1) holds such a clip.
void ReelRefuseBusy(int reel);
// Removes the clips without frames, except the records of audio clips on reel 18.
void ReelRemoveEmptyClips();
// Clears the selected flag of every entry of every clip.
void ClipClearSelectedFrames();
// The record's place; false when it is on no reel.
bool ReelFindClip(const ClipRecord* clip, short* reel, short* pos);
// The record of a clip object, or null.
ClipRecord* ReelClipOfObject(const MoClip* object, short* reel, short* pos);
// Moves a record after position pos of a reel (-1 or past the end: the end); the destination
// then names the new place (except on reels 18 and 19). 0 when done, -1 when refused.
int ReelMoveClip(ClipRecord* clip, int reel, int pos);
// Scrolls the reel to the clip (clamped to the last) at the frame.
void ReelCenterClip(int reel, int clip, int frame);
// Places along a reel a clip takes: one when it is collapsed (more than one frame), else its
// frame count.
int ReelClipSlots(const ClipRecord* clip);
// The clip and frame shown at a place along a reel; false past the reel's last place.
bool ReelClipAtSlot(int reel, long slot, int* clip, int* frame);
// Keeps the reel's scroll on its clips (the last place when it points past them, as after the
// clip there was removed), so that a reel holding clips always shows some. Answers the places.
long ReelKeepScrollOnClips(int reel);
// Scrolls the reel back to the start of the clip at its centre (or of the one before, when it is
// there already), or on to the next clip (or the last frame of the last); false when the reel is
// at that end already.
bool ReelScrollByClip(int reel, int direction);
// Centres the reel on its last clip (at its first frame), deleting that clip first when it holds
// no frames.
void ReelCenterLastClip(int reel);
// The clip centred on a reel: on a desktop reel it becomes the destination (clip and frame);
// answers the clip's index, or -1 (DestinationClip and DestinationFrame -1) when none.
int ReelFindCenterClip(int reel);
// Centres the reel on the first frame of the next (forwards) or previous transition after or
// before the frame centred now; false when there is none (the reel stays).
bool ReelNavigateTransition(int reel, int forwards);
// The result display's flag when the destination was chosen or deleted (chosen true) or a new
// destination clip allocated (false): only while the disk recorder records every result does
// the reels module set ClipPlayResultEnable itself, 0 after a choice or a deletion or when
// fewer free frames remain than twice the frame buffers, else 1; ClipPlayResultEnableChanged
// becomes 1 whenever the flag changes.
void ClipPlayResultDestination(bool chosen);
// Plays the result clip through the play page, clears the overlay planes, then calls function
// with the argument's meaning left to the play page. Without a play page the function is called
// at once and nothing is played.
void ClipPlayResultCB(void (*function)(), int argument);
// After the operator confirms: erase the front clip's reel; or save the desktop (when clip
// management is there) and clear the desktop's reels. Non-zero when done.
int ReelEraseFrontConfirm();
int ReelsEraseConfirm();
// Short display name: the name when shorter than 24 characters, else "... " and its last 7.
void SetAbbreviatedClipName(ClipRecord* clip);
// Names the record and its clip object (at most 127 characters) and rebuilds the short name.
void ClipSetName(ClipRecord* clip, const char* name);
// Steps the lock state 0 <-> 1; a clip busy with a tape refuses (error 333).
void ReelClipToggleLock(ClipRecord* clip);
// Toggles the collapsed display of a clip of more than one frame.
void ReelClipToggleCollapsed(ClipRecord* clip);
// The framework's reel hooks: clear the visible flags before the first reel item; the
// geometry of the reel of the item being drawn (MenuItem: value = reel, rectangle).
void ReelReset();
void ReelDisplayInit();
// Which reels a page shows: its reel items name places from the top (0, 1, 2 ...) and the reels
// in them follow one another from ReelMenu, alike on every page; an item naming reel 18 or 19
// shows that reel. ReelsCountPlaces counts the places of the page shown now (before its reel
// items are laid out); the first reel shown is ReelMenu - 1 kept so that every place holds a reel.
void ReelsCountPlaces();
int ReelsShownPlaces();
int ReelsShownFirst();
// Whether a reel shows in one of the page's places (not by an item of its own).
bool ReelFollowsPlaces(int reel);
// The reel a reel item shows (-1 for none).
int ReelOfItem(const MenuItemRecord* item);
// Shows the reels so many places further on (back when negative), within the 20; false when
// nothing moved. The caller redraws the page.
bool ReelsStep(int places);
// The message line says which reels the pages show now.
void ReelsSayShown();
// Called as a reel item is drawn: the page gets its screen-edge swipes (unless it has its own):
// into the right edge shows the next page of reels, into the bottom edge the page before.
void ReelsArmSwipes(const MenuItemRecord* item);
// Fills the clip model's reel hooks.
void ReelInstallClipHooks();
// Centres the destination reel on its clip (the framestore ran out of free frames).
void ReelCenterDestination();
