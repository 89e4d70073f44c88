// The tracking engine record: its channel tree, the buffers and callbacks callers install, the
// limits those buffers put on the boxes, key removal with its drift rules, resets, key searches
// and the value accessors the matching, analysis, rendering and page read.
#include "tracker/stabengine.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "dsp/dspmath.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipcopy.h"

#include <cmath>
#include <cstdio>
#include <new>

// Holds the state that tracking works on: per tracker a tree of animation channels inside a
// channel editor, and beside it the buffers and callbacks lent by the caller. stabOpen builds the
// tree and sets defaults; stabStabilizing, stabCompositing or stabTracking then installs buffers,
// state and callbacks and opens a run, in that order. The page joins in through the hooks in
// StabPage, which are tested before each call. Reference, drift and shift belong together, since
// the tracked point is reference + drift - shift, so code that resets or removes a reference must
// correct the others. Caches and captured patterns are marked stale with frame -1.
StabPageHooks StabPage;

// Rounds halves away from zero. The cast truncates towards zero, so negative values need -0.5:
// -2.3 becomes -2.8 and then -2, and -2.5 gives -3 just as 2.5 gives 3.
int stabRound(float v) {
    return v < 0 ? static_cast<int>(v - 0.5f) : static_cast<int>(v + 0.5f);
}
int lmax(int a, int b) {
    return a > b ? a : b;
}
int lmin(int a, int b) {
    return a < b ? a : b;
}

// The one bounds check for tracker numbers. Callers pass any index and test for null, and once the
// hierarchy is disposed the count is 0, so every index fails.
StabTrackerRecord* stabTracker(StabRecord* e, int t) {
    if (!e || !e->trackers || t < 0 || t >= e->trackerCount) return nullptr;
    return &e->trackers[t];
}

float stabValue(Channel* c, int frame) {
    return ChGetInterpolatedValue(c, static_cast<float>(frame));
}

namespace {

Channel* Make(const char* name, Channel* father) {
    Channel* c = ChAllocate(name);
    ChSetFather(c, father);
    return c;
}

// A leaf with its default, clipped to the position range when asked, ease off when asked.
Channel* Leaf(const char* name, Channel* father, float def, bool clip, bool noEase) {
    Channel* c = Make(name, father);
    // The default is what a later reset returns to. The current value is set as well, so the
    // channel reads sensibly before it has a key.
    ChSetDefaultValue(c, def);
    ChSetValue(c, def);
    if (clip) ChSetValueClipping(c, 1, -10000, 10000);
    if (noEase) ChSetEaseInOut(c, 0);
    return c;
}

// Drops the keys before restoring the default, then sets how the curve behaves between and beyond
// its keys. Clipping limits and colour are not touched here.
void ResetChannel(Channel* c, int interp, int extrap) {
    ChClear(c);
    ChResetToDefault(c);
    ChSetInterpType(c, interp);
    ChSetExtrapType(c, extrap);
}

// Leaves a zero key at frame 0, ahead of frame 1. Drift is constant between keys, so the first
// segment reads 0 until a later reference adds its own: with a key of -5 at frame 6, frames 1 to 5
// read 0 and frames from 6 on read -5. Each value is set before its key because ChKey records the
// current value.
void ResetDrift(StabTrackerRecord* r) {
    ResetChannel(r->dx, CH_INTERP_CONSTANT, CH_EXTRAP_CONSTANT);
    ResetChannel(r->dy, CH_INTERP_CONSTANT, CH_EXTRAP_CONSTANT);
    ChSetValue(r->dx, 0);
    ChKey(r->dx, 0, 1);
    ChSetValue(r->dy, 0);
    ChKey(r->dy, 0, 1);
}

bool HasKeyAt(Channel* c, int frame) {
    return ChGetKeyFromFrame(c, static_cast<float>(frame)) != nullptr;
}

// Removes a reference key of one axis with the drift rules: the first segment's removal moves the
// shift curve so that it continues from the next segment's start.
void RemoveRefAxis(StabRecord* e, int t, int f, Channel* ref, Channel* drift, Channel* shift,
                   Channel* track) {
    // An axis with no reference key at this frame keeps its drift, shift and search curve as they
    // are.
    if (!HasKeyAt(ref, f)) return;
    float g = 0;
    // True when f starts the first segment and another reference key g follows, so the segment at
    // g is about to become the first.
    if (stabRefKeyFrame(e, t, f) == stabRefKeyFrame(e, t, 1) &&
        ChNextKey(ref, static_cast<float>(f), &g)) {
        // Moves the whole shift curve so that it is 0 at g. With references at 1 and 6 and shifts
        // of -5 and -6 at frames 6 and 7, they become 0 and -1.
        ChOffset(shift, 0, -ChGetInterpolatedValue(shift, g));
        // The drift at g linked it to the segment now going away. In the same example a reference
        // of 120 with drift -5 and shift -5 gave 120 at frame 6, and with both at 0 it still does.
        ChRemoveKey(drift, g);
    }
    ChRemoveKey(ref, static_cast<float>(f));
    ChRemoveKey(drift, static_cast<float>(f));
    ChRemoveKey(track, static_cast<float>(f));
    // Finds where the removed segment ended; without a later reference key it ran to the end of
    // the curve.
    const bool next = ChNextKey(ref, static_cast<float>(f), &g);
    // Search positions strictly inside the removed segment go with it, while a key on the next
    // reference's frame stays. The index stands still after an erase because the following key
    // slides into its place.
    for (size_t i = 0; i < track->keys.size();) {
        const float k = track->keys[i].frame;
        if (k > f + CH_SAME_FRAME && (!next || k < g - CH_SAME_FRAME))
            track->keys.erase(track->keys.begin() + static_cast<long>(i));
        else
            ++i;
    }
    // The keys were erased directly from the vector, so the channel has to be marked as changed by
    // hand.
    track->keysChanged = 1;
}

} // namespace

// Builds the editor first and the channels into it. Returns 1 on success; if the tracker array or
// the editor cannot be allocated it returns 0 and leaves no tracker array behind.
int stAllocateHierarchy(StabRecord* e, int n) {
    if (!e || n < 1) return 0;
    e->trackers = new (std::nothrow) StabTrackerRecord[static_cast<size_t>(n)];
    if (!e->trackers) return 0;
    e->trackerCount = n;
    e->editor = CeAllocate();
    if (!e->editor) {
        delete[] e->trackers;
        e->trackers = nullptr;
        e->trackerCount = 0;
        return 0;
    }
    // Lets functions that are handed only the editor, such as stabResetSelected, get back to the
    // engine.
    CeSetClientData(e->editor, e);
    CeSetPrefFlag(e->editor, 6, 1);
    CeSetPrefFlag(e->editor, 3, 2);
    CeSetEditMode(e->editor, 0);
    // The hook runs before any tracker channel is built, so it must not use e->root or the tracker
    // records.
    if (StabPage.installEditor) StabPage.installEditor(e);
    e->root = ChAllocate("trackers");
    CeAddChannel(e->editor, e->root);
    CeSetTopLevelChannel(e->editor, e->root);
    // Positions default to the middle of the frame, so a frame 720 wide starts its boxes at x =
    // 360.
    const float w = static_cast<float>(FrameWidth), h = static_cast<float>(FrameHeight);
    for (int k = 0; k < n; ++k) {
        StabTrackerRecord* r = &e->trackers[k];
        char name[32];
        // Names count from 1 while indexes count from 0, so index 0 is "tracker1".
        std::snprintf(name, sizeof name, "tracker%d", k + 1);
        r->group = Make(name, e->root);
        r->ref = Make("ref", r->group);
        r->refX = Leaf("x", r->ref, w * 0.5f, true, false);
        r->refY = Leaf("y", r->ref, h * 0.5f, true, false);
        // Sizes are half-sizes: 10 stands for a box of 2 * 10 + 1 = 21 pixels, and the search
        // default of 15 for one of 31.
        r->refWidth = Leaf("width", r->ref, 10, false, false);
        r->refHeight = Leaf("height", r->ref, 10, false, false);
        r->dx = Leaf("dx", r->ref, 0, false, false);
        r->dy = Leaf("dy", r->ref, 0, false, false);
        r->track = Make("track", r->group);
        r->trackX = Leaf("x", r->track, w * 0.5f, true, true);
        r->trackY = Leaf("y", r->track, h * 0.5f, true, true);
        r->trackWidth = Leaf("width", r->track, 15, false, true);
        r->trackHeight = Leaf("height", r->track, 15, false, true);
        r->shift = Make("shift", r->group);
        r->shiftX = Leaf("x", r->shift, 0, true, true);
        r->shiftY = Leaf("y", r->shift, 0, true, true);
        r->offset = Make("offset", r->group);
        r->offsetX = Leaf("x", r->offset, 0, true, true);
        r->offsetY = Leaf("y", r->offset, 0, true, true);
        // The curve display's colours are bytes: full red, green or blue by index.
        uint16_t rgb[3] = {0, 0, 0};
        // With four trackers the fourth is red again, since 3 % 3 is 0. With more than four the
        // colour stays 0, 0, 0 for all of them.
        if (n <= 4) rgb[k % 3] = 255;
        ChSetColour(r->shiftX, rgb[0], rgb[1], rgb[2]);
        ChSetColour(r->shiftY, rgb[0], rgb[1], rgb[2]);
        // Pattern storage is lent later by stabSetBuffers; until then there is none.
        r->patch = nullptr;
    }
    // Resets only now because it reaches into the channels of every tracker and also sets their
    // interpolation.
    stabResetTrackers(e);
    return 1;
}

// The channel pointers in the tracker records are dead once the editor is gone, so the records are
// deleted straight after and the count is already 0.
void stDisposeHierarchy(StabRecord* e) {
    if (!e) return;
    e->trackerCount = 0;
    CeDispose(&e->editor); // the editor owns "trackers" and every channel below it
    e->root = nullptr;
    delete[] e->trackers;
    e->trackers = nullptr;
}

// Returns null when memory runs out or n is below 1. The result has no buffers or callbacks
// installed and no run open; the caller ends it with stabClose.
StabRecord* stabOpen(int n) {
    auto* e = new (std::nothrow) StabRecord;
    if (!e) return nullptr;
    if (!stAllocateHierarchy(e, n)) {
        delete e;
        return nullptr;
    }
    e->state = STAB_TRACK;
    e->running = 0;
    e->lastFrame = 0;
    e->currentFrame = 0;
    // The engine keeps its own copy of the frame size, which stabBufferLimits later uses to orient
    // the transform.
    e->frameWidth = FrameWidth;
    e->frameHeight = FrameHeight;
    e->viewer = StabPage.defaultViewer;
    stabReset(e);
    stabFlush(e, STAB_FLUSH_ALL);
    return e;
}

// Frees the channels, tracker records and engine only. Buffers and pattern storage were lent and
// stay with the caller.
void stabClose(StabRecord* e) {
    if (!e) return;
    stDisposeHierarchy(e);
    delete e;
}

void stabSetState(StabRecord* e, int t, int value) {
    if (StabTrackerRecord* r = stabTracker(e, t)) r->active = value;
}

// Sets current values without adding keys, and the frame argument is unused; a caller that wants a
// key adds it afterwards. Full sizes become half-sizes, so 21 gives 10, and 20 gives 9.5, rounded
// to 10, which is again a 21-pixel box.
void stabSetRef(StabRecord* e, int t, int, float x, float y, float width, float height) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    ChSetValue(r->refX, x);
    ChSetValue(r->refY, y);
    ChSetValue(r->refWidth, static_cast<float>(stabRound((width - 1) / 2)));
    ChSetValue(r->refHeight, static_cast<float>(stabRound((height - 1) / 2)));
}

// Works like stabSetRef for the search box: full sizes are halved, the frame is unused and no key
// is added.
void stabSetTrack(StabRecord* e, int t, int, float x, float y, float width, float height) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    ChSetValue(r->trackX, x);
    ChSetValue(r->trackY, y);
    ChSetValue(r->trackWidth, static_cast<float>(stabRound((width - 1) / 2)));
    ChSetValue(r->trackHeight, static_cast<float>(stabRound((height - 1) / 2)));
}

void stabSetOffset(StabRecord* e, int t, int, float x, float y) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    ChSetValue(r->offsetX, x);
    ChSetValue(r->offsetY, y);
}

void stabRemTrack(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    ChRemoveKey(r->track, static_cast<float>(f));
}

// The y pass still recognises f as the start of a segment after the x key has gone, because
// chPreviousRefKey accepts a key on either axis. Size keys carry no drift and are simply removed.
void stabRemRef(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    RemoveRefAxis(e, t, f, r->refX, r->dx, r->shiftX, r->trackX);
    RemoveRefAxis(e, t, f, r->refY, r->dy, r->shiftY, r->trackY);
    ChRemoveKey(r->refWidth, static_cast<float>(f));
    ChRemoveKey(r->refHeight, static_cast<float>(f));
}

// Both axes go together, since a frame keyed on only one of them is skipped by chPreviousMatchKey
// and chNextMatchKey.
void stabRemShift(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    ChRemoveKey(r->shiftX, static_cast<float>(f));
    ChRemoveKey(r->shiftY, static_cast<float>(f));
}

void stabRemOffset(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    ChRemoveKey(r->offsetX, static_cast<float>(f));
    ChRemoveKey(r->offsetY, static_cast<float>(f));
}

void stabRemTracker(StabRecord* e, int t, int f) {
    // The reference goes first, while the shift curve is still whole: removing it may read the
    // shift at the next reference key to realign the curve, and dropping the shift key first could
    // change that value.
    stabRemRef(e, t, f);
    stabRemTrack(e, t, f);
    stabRemShift(e, t, f);
    stabRemOffset(e, t, f);
}

void stabRemTrackers(StabRecord* e, int f) {
    for (int t = 0; e && t < e->trackerCount; ++t)
        stabRemTracker(e, t, f);
}

// Search positions follow a smooth curve and continue in a straight line beyond their outer keys,
// while sizes hold each value until the next key.
void stabResetTrack(StabRecord* e, int t) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    ResetChannel(r->trackX, CH_INTERP_HERMITE, CH_EXTRAP_LINEAR);
    ResetChannel(r->trackY, CH_INTERP_HERMITE, CH_EXTRAP_LINEAR);
    ResetChannel(r->trackWidth, CH_INTERP_CONSTANT, CH_EXTRAP_CONSTANT);
    ResetChannel(r->trackHeight, CH_INTERP_CONSTANT, CH_EXTRAP_CONSTANT);
}

void stabResetRef(StabRecord* e, int t) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    // A reference applies unchanged until the next one takes over, hence constant curves for
    // position and size.
    for (Channel* c : {r->refX, r->refY, r->refWidth, r->refHeight})
        ResetChannel(c, CH_INTERP_CONSTANT, CH_EXTRAP_CONSTANT);
    // Drift and search keys were made for the old references and mean nothing without them, so
    // both are reset too. The shift curve is left alone.
    ResetDrift(r);
    r->fracX = r->fracY = 0;
    stabResetTrack(e, t);
    // Marks the captured pattern as stale, so it cannot be taken for that of the new reference.
    r->capFrame = -1;
    // The segment start that stabRefKeyFrame reports while no reference key exists.
    r->defaultRefFrame = 1;
}

void stabResetShift(StabRecord* e, int t) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    ResetChannel(r->shiftX, CH_INTERP_LINEAR, CH_EXTRAP_LINEAR);
    ResetChannel(r->shiftY, CH_INTERP_LINEAR, CH_EXTRAP_LINEAR);
}

void stabResetOffset(StabRecord* e, int t) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    ResetChannel(r->offsetX, CH_INTERP_LINEAR, CH_EXTRAP_LINEAR);
    ResetChannel(r->offsetY, CH_INTERP_LINEAR, CH_EXTRAP_LINEAR);
}

// Resets one channel and what depends on it. A reference position takes drift, search curves and
// captured pattern with it; a reference size takes drift and pattern but keeps the search curves;
// the rest stand alone. A group or drift channel passed here does nothing.
void stabResetChannel(StabRecord* e, int t, Channel* c) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r || !c) return;
    if (c == r->refX || c == r->refY) {
        ResetChannel(c, CH_INTERP_CONSTANT, CH_EXTRAP_CONSTANT);
        ResetDrift(r);
        stabResetTrack(e, t);
        r->capFrame = -1;
    } else if (c == r->refWidth || c == r->refHeight) {
        ResetChannel(c, CH_INTERP_CONSTANT, CH_EXTRAP_CONSTANT);
        ResetDrift(r);
        r->capFrame = -1;
    } else if (c == r->trackX || c == r->trackY) {
        ResetChannel(c, CH_INTERP_HERMITE, CH_EXTRAP_LINEAR);
    } else if (c == r->trackWidth || c == r->trackHeight) {
        ResetChannel(c, CH_INTERP_CONSTANT, CH_EXTRAP_CONSTANT);
    } else if (c == r->shiftX || c == r->shiftY || c == r->offsetX || c == r->offsetY) {
        ResetChannel(c, CH_INTERP_LINEAR, CH_EXTRAP_LINEAR);
    }
}

void stabResetTracker(StabRecord* e, int t) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    // Only the first tracker starts active; the others are also folded away in the editor.
    r->active = t == 0 ? 1 : 0;
    if (!r->active) ChSetCollapsed(r->group, 1);
    for (Channel* g : {r->ref, r->track, r->shift, r->offset})
        ChSetCollapsed(g, 1);
    r->fixedRef = 1;
    // While these are 0 the fixed-shift accessors return the real shift.
    r->fixedX = r->fixedY = 0;
    r->capFrame = r->capX = r->capY = r->capHalfWidth = r->capHalfHeight = -1;
    stabResetRef(e, t);
    stabResetTrack(e, t);
    stabResetShift(e, t);
    stabResetOffset(e, t);
}

void stabResetTrackers(StabRecord* e) {
    for (int t = 0; e && t < e->trackerCount; ++t)
        stabResetTracker(e, t);
}

// Restores options and all trackers. Buffers, callbacks, the run and the cached frames are not
// touched; stabFlush is there for the caches.
void stabReset(StabRecord* e) {
    if (!e) return;
    e->currentTracker = 0;
    e->setMenu = 1;
    e->autoKey = 1;
    e->editMode = 0;
    e->showPath = 0;
    e->tolerance = 100.0f;
    e->over = 1;
    e->colour[0] = e->colour[1] = e->colour[2] = 0;
    e->matchLuminance = 1;
    e->matchEdges = 1;
    e->oversampling = 0;
    e->roll = 0;
    stabResetTrackers(e);
}

// Resets the widest selection it finds. The root covers everything, then comes a whole tracker,
// then one group of a tracker, and only if none of these is selected are single channels looked
// at.
int stabResetSelected(ChannelEditorRecord* editor) {
    auto* e = static_cast<StabRecord*>(CeGetClientData(editor));
    if (!e || !e->root) return 0;
    if (ChGetSelected(e->root)) {
        // The backup has to come before the reset, or undo would have nothing to return to.
        CeBackupChannel(editor);
        stabResetTrackers(e);
        return 1;
    }
    // Groups first, in the order tracker, ref, track, shift, offset.
    for (int t = 0; t < e->trackerCount; ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        if (ChGetSelected(r->group)) {
            CeBackupChannel(editor);
            stabResetTracker(e, t);
            return 1;
        }
    }
    // The order of this table must match the array g below, since kind indexes both.
    void (*const groupReset[4])(StabRecord*, int) = {stabResetRef, stabResetTrack, stabResetShift,
                                                     stabResetOffset};
    // The kind is the outer loop, so a selected ref group of the second tracker is taken before a
    // selected track group of the first.
    for (int kind = 0; kind < 4; ++kind)
        for (int t = 0; t < e->trackerCount; ++t) {
            StabTrackerRecord* r = &e->trackers[t];
            Channel* g[4] = {r->ref, r->track, r->shift, r->offset};
            if (ChGetSelected(g[kind])) {
                CeBackupChannel(editor);
                groupReset[kind](e, t);
                return 1;
            }
        }
    // No early return here: several selected channels are reset in one call. The drift channels
    // are not in the list, as they change only along with a reference.
    for (int t = 0; t < e->trackerCount; ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        for (Channel* c :
             {r->refX, r->refY, r->refWidth, r->refHeight, r->trackX, r->trackY, r->trackWidth,
              r->trackHeight, r->shiftX, r->shiftY, r->offsetX, r->offsetY})
            if (ChGetSelected(c)) {
                CeBackupChannel(editor);
                stabResetChannel(e, t, c);
            }
    }
    return 0;
}

// Stores the pointers as given, and null is allowed for a reader: stabReadTracked and
// stabReadFrames test before calling. A reader is called with the engine, a frame and a buffer, so
// it finds its client pointer in the engine.
void stabSetCallbacks(StabRecord* e, StabReader readFront, void* frontClient,
                      StabReader readTracked, void* trackedClient, StabReader readMatte,
                      void* matteClient, StabWriter writeResult, void* resultClient,
                      StabDone done) {
    if (!e) return;
    e->readFront = readFront;
    e->frontClient = frontClient;
    e->readTracked = readTracked;
    e->trackedClient = trackedClient;
    e->readMatte = readMatte;
    e->matteClient = matteClient;
    e->writeResult = writeResult;
    e->resultClient = resultClient;
    e->done = done;
}

// Works out the largest half-sizes that the pattern storage and transform buffer can hold for n
// trackers. Output pointers may be null, and those given are filled even when the result is 0
// because the buffers are too small.
int stabBufferLimits(const StabRecord* e, unsigned fftBytes, unsigned patchBytes, int n,
                     int* patchLimit, int* hx, int* hy) {
    if (!e || n < 1) return 0;
    const double p = ClrGetBytePerPixel(CLR_FMT_RGB);
    // Side of the largest square pattern when n of them share the storage. At 3 bytes per pixel,
    // 120000 bytes for 4 trackers leave 10000 pixels each, so s is 100 and L is 49, a box of 99.
    const int s = static_cast<int>(std::sqrt(static_cast<double>(patchBytes) / (p * n)));
    const int L = (s - 1) / 2;
    // The sample count is cut down to a power of two. It can be 0, which is tested before counting
    // trailing zeros because that is undefined for 0.
    const unsigned N = floor2(fftBytes / 24);
    int x, y;
    // An even power of two (4^k) is a square; an odd one splits as 2:1, the wider side along the
    // frame's longer side.
    if (N && (__builtin_ctz(N) % 2) == 0) {
        // For N = 16384, or 4^7, the side is 128 and the half-size 63, so a box of 127 fits.
        x = y = (static_cast<int>(std::sqrt(static_cast<double>(N))) - 1) / 2;
    } else {
        // For N = 8192 the root is cut to 90; the next power of two up is 128 and down is 64, and
        // 128 * 64 is 8192 again. The half-sizes are 63 and 31.
        const unsigned r = static_cast<unsigned>(std::sqrt(static_cast<double>(N)));
        const int wide = (static_cast<int>(ceil2(r)) - 1) / 2;
        const int narrow = (static_cast<int>(floor2(r)) - 1) / 2;
        // A square frame is treated like a tall one, with the wider side along y.
        x = e->frameHeight < e->frameWidth ? wide : narrow;
        y = e->frameHeight < e->frameWidth ? narrow : wide;
    }
    if (patchLimit) *patchLimit = L;
    if (hx) *hx = x;
    if (hy) *hy = y;
    return L >= STAB_MIN_HALF && N >= STAB_MIN_FFT_SAMPLES;
}

// Checks the limits before storing anything, so a result of 0 leaves the previous buffers and
// limits in force. All pointers are borrowed and must outlive their use by the engine.
int stabSetBuffers(StabRecord* e, void* compositeBuffer, int compositeWidth, void* trackedBuffer,
                   int trackedWidth, void* matteBuffer, int matteWidth, void* workBuffer,
                   int workWidth, void* frontBuffer, int frontWidth, void* displayBuffer,
                   rgbcomplex_t* fftBuffer, unsigned fftBytes, void* patchStorage,
                   unsigned patchBytes) {
    if (!e || !e->trackers) return 0;
    int L = 0, hx = 0, hy = 0;
    // Buffers that cannot hold the smallest boxes would give inverted ranges: refused whole.
    if (!fftBuffer || !patchStorage ||
        !stabBufferLimits(e, fftBytes, patchBytes, e->trackerCount, &L, &hx, &hy))
        return 0;
    e->compositeBuffer = compositeBuffer;
    e->compositeWidth = compositeWidth;
    e->trackedBuffer = trackedBuffer;
    e->trackedWidth = trackedWidth;
    e->matteBuffer = matteBuffer;
    e->matteWidth = matteWidth;
    e->workBuffer = workBuffer;
    e->workWidth = workWidth;
    e->frontBuffer = frontBuffer;
    e->frontWidth = frontWidth;
    e->displayBuffer = displayBuffer;
    e->fftBuffer = fftBuffer;
    e->fftBytes = fftBytes;
    e->patchBytes = patchBytes;
    // A reference box must fit both its stored pattern and the transform, so it takes the smaller
    // limit. The search box needs only the transform: with L at 49 and hx at 63, the limits are 49
    // and 63.
    const int refX = lmin(L, hx), refY = lmin(L, hy);
    // Each tracker gets an equal, separate part of the storage. With 120000 bytes and 4 trackers a
    // part is 30000, and index 2 starts at 60000; a remainder of the division stays unused.
    const unsigned slice = patchBytes / static_cast<unsigned>(e->trackerCount);
    for (int t = 0; t < e->trackerCount; ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        // Half-sizes are held between 4, a 9-pixel box, and what the buffers can take. Until this
        // call no such limits are set on the sizes.
        ChSetValueClipping(r->refWidth, 1, 4, static_cast<float>(refX));
        ChSetValueClipping(r->refHeight, 1, 4, static_cast<float>(refY));
        ChSetValueClipping(r->trackWidth, 1, 4, static_cast<float>(hx));
        ChSetValueClipping(r->trackHeight, 1, 4, static_cast<float>(hy));
        r->patch = static_cast<unsigned char*>(patchStorage) + static_cast<size_t>(t) * slice;
    }
    return 1;
}

// Bits can be combined, and each one forgets one kind of cached result. The first four concern the
// whole engine, while rejected matches and captured patterns are forgotten for every tracker.
void stabFlush(StabRecord* e, unsigned bits) {
    if (!e) return;
    if (bits & STAB_FLUSH_FRONT) e->frontCached = -1;
    if (bits & STAB_FLUSH_TRACKED) e->trackedCached = -1;
    if (bits & STAB_FLUSH_MATTE) e->matteCached = -1;
    if (bits & STAB_FLUSH_RENDER) e->renderCache.frame = -1;
    for (int t = 0; t < e->trackerCount; ++t) {
        if (bits & STAB_FLUSH_FAIL) e->trackers[t].failFrame = -1;
        if (bits & STAB_FLUSH_CAPTURE) e->trackers[t].capFrame = -1;
    }
}

// Opens a run but does not step through it. The range is stored and every cache emptied before the
// hook is called, so the page sees an engine that is ready.
void stabRun(StabRecord* e, int firstFrame, int lastFrame) {
    if (!e) return;
    e->running = 1;
    e->lastFrame = lastFrame;
    e->currentFrame = firstFrame;
    stabFlush(e, STAB_FLUSH_ALL);
    if (StabPage.openRun) StabPage.openRun(e, firstFrame);
}

namespace {
int Enter(StabRecord* e, int state) {
    if (!e) return 0;
    // The page is told first, so its hook still sees the previous state.
    if (StabPage.makeCurrent) StabPage.makeCurrent(e);
    e->state = state;
    return 1;
}
} // namespace

// Installing the buffers is the only step that can fail and comes first, so a result of 0 leaves
// state, callbacks and any earlier run as they were.
int stabStabilizing(StabRecord* e, void* trackedBuffer, int trackedWidth, void* workBuffer,
                    int workWidth, void* frontBuffer, int frontWidth, void* displayBuffer,
                    rgbcomplex_t* fftBuffer, unsigned fftBytes, void* patchStorage,
                    unsigned patchBytes, int firstFrame, int lastFrame, StabReader readTracked,
                    void* trackedClient, StabWriter writeResult, void* resultClient,
                    StabDone done) {
    if (!e || !stabSetBuffers(e, nullptr, 0, trackedBuffer, trackedWidth, nullptr, 0, workBuffer,
                              workWidth, frontBuffer, frontWidth, displayBuffer, fftBuffer,
                              fftBytes, patchStorage, patchBytes))
        return 0;
    Enter(e, STAB_STABILISE);
    // With no front or matte reader, stabReadFrames loads the tracked clip only.
    stabSetCallbacks(e, nullptr, nullptr, readTracked, trackedClient, nullptr, nullptr, writeResult,
                     resultClient, done);
    stabRun(e, firstFrame, lastFrame);
    return 1;
}

// Follows the same steps as stabStabilizing, but with composite and matte buffers and all three
// readers, so that stabReadFrames can assemble foreground and matte.
int stabCompositing(StabRecord* e, void* compositeBuffer, int compositeWidth, void* trackedBuffer,
                    int trackedWidth, void* matteBuffer, int matteWidth, void* workBuffer,
                    int workWidth, void* frontBuffer, int frontWidth, void* displayBuffer,
                    rgbcomplex_t* fftBuffer, unsigned fftBytes, void* patchStorage,
                    unsigned patchBytes, int firstFrame, int lastFrame, StabReader readFront,
                    void* frontClient, StabReader readTracked, void* trackedClient,
                    StabReader readMatte, void* matteClient, StabWriter writeResult,
                    void* resultClient, StabDone done) {
    if (!e ||
        !stabSetBuffers(e, compositeBuffer, compositeWidth, trackedBuffer, trackedWidth,
                        matteBuffer, matteWidth, workBuffer, workWidth, frontBuffer, frontWidth,
                        displayBuffer, fftBuffer, fftBytes, patchStorage, patchBytes))
        return 0;
    Enter(e, STAB_COMPOSITE);
    stabSetCallbacks(e, readFront, frontClient, readTracked, trackedClient, readMatte, matteClient,
                     writeResult, resultClient, done);
    stabRun(e, firstFrame, lastFrame);
    return 1;
}

int stabTracking(StabRecord* e, void* trackedBuffer, int trackedWidth, void* displayBuffer,
                 rgbcomplex_t* fftBuffer, unsigned fftBytes, void* patchStorage,
                 unsigned patchBytes, int firstFrame, int lastFrame, StabReader readTracked,
                 void* trackedClient, StabDone done) {
    if (!e ||
        !stabSetBuffers(e, nullptr, 0, trackedBuffer, trackedWidth, nullptr, 0, nullptr, 0, nullptr,
                        0, displayBuffer, fftBuffer, fftBytes, patchStorage, patchBytes))
        return 0;
    Enter(e, STAB_TRACK);
    // Plain tracking produces keys, not pictures, so it has no writer and no work or front buffer.
    stabSetCallbacks(e, nullptr, nullptr, readTracked, trackedClient, nullptr, nullptr, nullptr,
                     nullptr, done);
    stabRun(e, firstFrame, lastFrame);
    return 1;
}

// Fills both outputs, which must not be null, with zeros for an unknown tracker. The returned key
// is that of shift x, and null means that the values were interpolated rather than keyed at this
// frame.
ChannelKeyRecord* stabGetShift(StabRecord* e, int t, float frame, float* dx, float* dy) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) {
        *dx = *dy = 0;
        return nullptr;
    }
    *dx = ChGetInterpolatedValue(r->shiftX, frame);
    *dy = ChGetInterpolatedValue(r->shiftY, frame);
    return ChGetKeyFromFrame(r->shiftX, frame);
}

// Takes the reference of frame 1 minus the shift, so a reference at 80 and a shift of -4 give 84.
// Drift is left out because the shift runs on across new references: the result follows the first
// feature throughout.
ChannelKeyRecord* stabGetPos(StabRecord* e, int t, float frame, float* x, float* y) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) {
        *x = *y = 0;
        return nullptr;
    }
    *x = ChGetInterpolatedValue(r->refX, 1) - ChGetInterpolatedValue(r->shiftX, frame);
    *y = ChGetInterpolatedValue(r->refY, 1) - ChGetInterpolatedValue(r->shiftY, frame);
    return ChGetKeyFromFrame(r->shiftX, frame);
}

// Points on the edges count as inside. Bottom has to be the smaller y, or nothing is inside.
int stabIsInside(float x, float y, float left, float bottom, float right, float top) {
    return left <= x && x <= right && bottom <= y && y <= top;
}

// Finds the last frame before the given one that has both shift keys, or 0 if there is none.
int chPreviousMatchKey(StabRecord* e, int t, int frame) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return 0;
    float f = static_cast<float>(frame);
    for (;;) {
        float a, b;
        if (!ChPreviousKey(r->shiftX, f, &a) || !ChPreviousKey(r->shiftY, f, &b)) return 0;
        if (std::fabs(a - b) < CH_SAME_FRAME) return stabRound(a);
        // Continues from the later of the two keys so that the earlier one stays a candidate. With
        // x keys at 2 and 5 and y keys at 2 and 4, a search from 6 sees 5 and 4, then 2 and 4,
        // then 2 and 2, and returns 2.
        f = a > b ? a : b;
    }
}

int chNextMatchKey(StabRecord* e, int t, int frame) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return 0;
    float f = static_cast<float>(frame);
    for (;;) {
        float a, b;
        if (!ChNextKey(r->shiftX, f, &a) || !ChNextKey(r->shiftY, f, &b)) return 0;
        if (std::fabs(a - b) < CH_SAME_FRAME) return stabRound(a);
        // The mirror of the backward search: continuing from the earlier key cannot skip a frame
        // that both axes share.
        f = a < b ? a : b;
    }
}

// One axis is enough for a reference key, and the later wins: with x keyed at 1 and y at 6, frame
// 9 gives 6. Size keys do not count here.
int chPreviousRefKey(StabRecord* e, int t, int frame) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return 0;
    float a, b;
    const bool ha = ChPreviousKey(r->refX, static_cast<float>(frame), &a);
    const bool hb = ChPreviousKey(r->refY, static_cast<float>(frame), &b);
    if (!ha && !hb) return 0;
    if (!ha) return stabRound(b);
    if (!hb) return stabRound(a);
    return stabRound(a > b ? a : b);
}

// Takes the earliest later key of position or size, so a size key counts in this direction; 0
// means that none follows.
int chNextRefKey(StabRecord* e, int t, int frame) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return 0;
    bool any = false;
    float best = 0;
    for (Channel* c : {r->refX, r->refY, r->refWidth, r->refHeight}) {
        float k;
        if (ChNextKey(c, static_cast<float>(frame), &k) && (!any || k < best)) {
            best = k;
            any = true;
        }
    }
    return any ? stabRound(best) : 0;
}

// Names the frame where the segment holding this frame starts. With references at 3 and 6, frame 5
// gives 3, frame 6 gives 6, and frame 1, having none before it, gives 3.
int stabRefKeyFrame(StabRecord* e, int t, int frame) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return 0;
    // The backward search looks strictly before its frame, so frame + 1 lets a key on the frame
    // itself count. A result of 0 means none was found and falls through.
    if (int p = chPreviousRefKey(e, t, frame + 1)) return p;
    if (int n = chNextRefKey(e, t, frame)) return n;
    return r->defaultRefFrame;
}

// Returns -1 when no tracker owns the channel, which also holds for the root, because 0 is a valid
// tracker.
int stabChannelTracker(StabRecord* e, Channel* c) {
    if (!e || !c) return -1;
    for (int t = 0; t < e->trackerCount; ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        if (c == r->shift || c == r->shiftX || c == r->shiftY) return t;
    }
    for (int t = 0; t < e->trackerCount; ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        for (Channel* k : {r->group, r->ref, r->refX, r->refY, r->refWidth, r->refHeight, r->dx,
                           r->dy, r->track, r->trackX, r->trackY, r->trackWidth, r->trackHeight,
                           r->offset, r->offsetX, r->offsetY})
            if (c == k) return t;
    }
    return -1;
}

// Without a reader or a buffer this returns 0, and otherwise whatever the reader returned.
int stabReadTracked(StabRecord* e, int frame, void* buffer) {
    if (!e || !e->readTracked || !buffer) return 0;
    return e->readTracked(e, frame, buffer);
}

void stabReadFrames(StabRecord* e, int frame) {
    if (!e) return;
    // Foreground and matte are read only when both buffers and both readers are there, so
    // stabilising and tracking runs skip this part.
    if (e->matteBuffer && e->frontBuffer && e->readFront && e->readMatte) {
        if (e->readFront(e, frame, e->frontBuffer) && e->compositeBuffer)
            IP_FormatChange_Buffer(e->frontBuffer, CLR_FMT_RGB, e->compositeBuffer, CLR_FMT_RGBA);
        // The foreground's colour goes in first; then the blue channel of the matte becomes the
        // composite's alpha. A failed read skips its own copy only.
        if (e->readMatte(e, frame, e->matteBuffer) && e->compositeBuffer)
            IP_CopyChannel_Buffer(e->matteBuffer, CLR_FMT_RGB, CLR_BLUE, e->compositeBuffer,
                                  CLR_FMT_RGBA, CLR_ALPHA);
    }
    // The tracked clip is read in every mode, whether or not the foreground and matte were.
    stabReadTracked(e, frame, e->trackedBuffer);
}

// The value accessors.
#define STAB_AT(name, field, at)                                                                   \
    float name(StabRecord* e, int t, int f) {                                                      \
        StabTrackerRecord* r = stabTracker(e, t);                                                  \
        return r ? stabValue(r->field, at) : 0.0f;                                                 \
    }
// Positions, shifts and offsets are read at the frame itself, but sizes at the start of its
// segment, so a box keeps one size throughout. With references at 1 and 6 and a width key at 4,
// frame 5 still gets the width of frame 1.
STAB_AT(stabRefX, refX, f)
STAB_AT(stabRefY, refY, f)
STAB_AT(stabRefWidth, refWidth, stabRefKeyFrame(e, t, f))
STAB_AT(stabRefHeight, refHeight, stabRefKeyFrame(e, t, f))
STAB_AT(stabTrackX, trackX, f)
STAB_AT(stabTrackY, trackY, f)
STAB_AT(stabTrackWidth, trackWidth, stabRefKeyFrame(e, t, f))
STAB_AT(stabTrackHeight, trackHeight, stabRefKeyFrame(e, t, f))
STAB_AT(stabShiftX, shiftX, f)
STAB_AT(stabShiftY, shiftY, f)
STAB_AT(stabOffsetX, offsetX, f)
STAB_AT(stabOffsetY, offsetY, f)
#undef STAB_AT

float stabFixedShiftX(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    // An axis marked as fixed reads as 0 whatever its curve holds, and so does an unknown tracker.
    return r && !r->fixedX ? stabValue(r->shiftX, f) : 0.0f;
}
float stabFixedShiftY(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    return r && !r->fixedY ? stabValue(r->shiftY, f) : 0.0f;
}
float stabTrackedX(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    // The point followed by the segment's own reference. With reference 120, drift -5 and shift -6
    // it is 120 - 5 + 6 = 121, one pixel on from the reference.
    return r ? stabValue(r->refX, f) + stabValue(r->dx, f) - stabValue(r->shiftX, f) : 0.0f;
}
float stabTrackedY(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    return r ? stabValue(r->refY, f) + stabValue(r->dy, f) - stabValue(r->shiftY, f) : 0.0f;
}
float stabPosX(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    // Uses the reference of frame 1 and no drift, so for a first reference at 80 the same shift of
    // -6 gives 86, on the first feature rather than the current one.
    return r ? stabValue(r->refX, 1) - stabValue(r->shiftX, f) : 0.0f;
}
float stabPosY(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    return r ? stabValue(r->refY, 1) - stabValue(r->shiftY, f) : 0.0f;
}
