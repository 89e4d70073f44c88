// Motion paths: keys, handles, the Bezier curve and its arc-length cache, timing by a channel.
#include "channel/path.h"

#include "channel/channel.h"
#include "channel/vmath.h"

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Leaves dst[2] untouched in a 2D path, so callers may pass an array of two floats.
void setByDimension(const ChPathRecord* path, const float src[3], float dst[3]) {
    dst[0] = src[0];
    dst[1] = src[1];
    if (path->dimension == 3) dst[2] = src[2];
}

// A position stored in the path: z is 0 in a 2D path.
void store(const ChPathRecord* path, const float src[3], float dst[3]) {
    VctSet(dst, src[0], src[1], path->dimension == 3 ? src[2] : 0.0f);
}

// Each key's next link is read before the key is deleted, because it is gone afterwards. An empty
// list is accepted.
void freeList(ChPathKeyRecord* key) {
    while (key) {
        ChPathKeyRecord* next = key->next;
        delete key;
        key = next;
    }
}

// Zeroing sampleCount matters as much as freeing: ChPathUpdateCurve reuses the arrays while the
// count matches, and positionAt takes a count of 0 as having no cache. Calling this twice is
// harmless, since the pointers are nulled.
void freeCache(ChPathRecord* path) {
    free(path->samples);
    free(path->sampleLengths);
    path->samples = nullptr;
    path->sampleLengths = nullptr;
    path->sampleCount = 0;
}

// A copy of a key list (links rebuilt); false when memory runs out (nothing is then kept).
bool copyList(const ChPathKeyRecord* from, ChPathKeyRecord** first, ChPathKeyRecord** last,
              int* count) {
    *first = *last = nullptr;
    *count = 0;
    for (const ChPathKeyRecord* k = from; k; k = k->next) {
        ChPathKeyRecord* copy = new (std::nothrow) ChPathKeyRecord(*k);
        if (!copy) {
            freeList(*first);
            *first = *last = nullptr;
            *count = 0;
            return false;
        }
        // The whole record was copied, so both links still point into the source list. Ending the
        // copy with null at once also keeps the partial list well formed for freeList if a later
        // allocation fails.
        copy->next = nullptr;
        copy->previous = *last;
        if (*last)
            (*last)->next = copy;
        else
            *first = copy;
        *last = copy;
        ++*count;
    }
    return true;
}

// Compares addresses without reading through key, so a pointer that belongs to another path is
// refused.
bool isMember(const ChPathRecord* path, const ChPathKeyRecord* key) {
    if (!path || !key) return false;
    for (const ChPathKeyRecord* k = path->firstKey; k; k = k->next)
        if (k == key) return true;
    return false;
}

// The index is a key's place in the timing channel, not its place in the path. The result may be
// null, and callers test for that before using it.
ChannelKeyRecord* timingKey(const ChPathRecord* path, int index) {
    return ChGetKeyFromIndex(path->timing, index);
}

// Writes each locked key's arc length into its timing key as a percentage of the whole. Key
// lengths of 0, 30 and 120 become the values 0, 25 and 100. ChPathLength has to run first, because
// it is what refreshes k->length. A total of 0 leaves the values as they are and avoids a division
// by zero.
void timingUpdate(ChPathRecord* path) {
    if (!path->timing || path->keyCount == 0) return;
    if (path->keyCount == 1) {
        ChPathKeyRecord* k = path->firstKey;
        if (ChannelKeyRecord* t = timingKey(path, k->lockIndex)) t->value = 0;
    } else {
        float total = ChPathLength(path);
        if (total > 0)
            for (ChPathKeyRecord* k = path->firstKey; k; k = k->next)
                if (k->locked)
                    if (ChannelKeyRecord* t = timingKey(path, k->lockIndex))
                        t->value = k->length / total * 100.0f;
    }
    // The values were written straight into the key records, so the channel has to be marked as
    // changed by hand.
    path->timing->keysChanged = 1;
    // A closed path keeps its last key on top of the first. The final segment is already built to
    // end at firstKey, so this late copy does not make the cached curve stale.
    if (ChPathGetClosed(path)) VctCopy(path->firstKey->position, path->lastKey->position);
}

// Works by index: when timing keys are moved, lockIndex is taken as still right and the frame is
// what has to be refreshed. retieByFrame goes the other way round.
void framesFollow(ChPathRecord* path) {
    for (ChPathKeyRecord* k = path->firstKey; k; k = k->next)
        if (k->locked)
            if (ChannelKeyRecord* t = timingKey(path, k->lockIndex)) k->frame = t->frame;
}

// After timing keys are added or removed the indices have shifted but the frames have not, so the
// frame is used to find the index again. A key whose frame has no timing key left is unlocked, and
// the searches by frame then pass over it.
void retieByFrame(ChPathRecord* path) {
    for (ChPathKeyRecord* k = path->firstKey; k; k = k->next) {
        int index = ChGetKeyIndexFromFrame(path->timing, k->frame);
        if (index >= 0) {
            k->lockIndex = index;
        } else {
            k->locked = 0;
            k->lockIndex = -1;
        }
    }
}

// Serves both the timing channel and the position channels. Events on the timing channel keep the
// path's keys in step with it, while a position channel is handled only when it is asked to key
// itself.
int pathCallback(Channel* channel, int reason, int, float frame) {
    ChPathRecord* path = static_cast<ChPathRecord*>(ChGetPrivateData(channel));
    if (!path) return 0;
    if (channel == path->timing) {
        switch (reason) {
        case CH_REASON_MOVED:
            framesFollow(path);
            break;
        case CH_REASON_ADDED:
        case CH_REASON_REMOVED:
            retieByFrame(path);
            break;
        case CH_REASON_RESET:
            // The keys are cleared before the path is opened, so ChPathSetClosed finds nothing to
            // restore or retime and just resets the flag.
            ChPathClear(path);
            ChPathSetClosed(path, 0);
            break;
        case CH_REASON_BACKUP:
            ChPathBackup(path);
            break;
        case CH_REASON_UNDO:
            ChPathUndo(path);
            break;
        }
        return 0;
    }
    if (reason != CH_REASON_KEY_ME) return 0;
    // While the owner's switch is on, the request on a position channel becomes one path key made
    // from the current values of all three channels. Otherwise the channel is keyed on its own.
    if (path->ownerSwitch && *path->ownerSwitch) {
        const float p[3] = {ChGetCurrentValue(path->positionX), ChGetCurrentValue(path->positionY),
                            ChGetCurrentValue(path->positionZ)};
        ChPathAddKey(path, frame, p);
    } else {
        ChKey(channel, frame, 1);
    }
    return 0;
}

void bind(ChPathRecord* path, Channel* channel) {
    if (channel) ChSetPrivateCallback(channel, pathCallback, path);
}

// The position at arc length s along the cache.
void positionAt(ChPathRecord* path, float s, float out[3]) {
    // Requires at least one key, since firstKey is read without a test. The cache is rebuilt if it
    // is stale or absent, and if it still cannot be had the first key is the answer.
    if (path->dirty || path->sampleCount == 0) ChPathUpdateCurve(path);
    if (path->keyCount == 1 || s <= 0.0001f || path->sampleCount == 0) {
        VctCopy(path->firstKey->position, out);
        return;
    }
    if (s >= path->length - 0.0001f) {
        VctCopy(ChPathGetClosed(path) ? path->firstKey->position : path->lastKey->position, out);
        return;
    }
    const float* len = path->sampleLengths;
    // Finds the last sample whose length is not above s. The midpoint is rounded up because low
    // moves to mid itself; rounded down, the loop would never end once high is low + 1. With
    // lengths 0, 10, 20, 30 and s = 25, mid goes 2 then 3, and low stays at 2.
    int low = 0, high = path->sampleCount - 1;
    while (low < high) {
        int mid = (low + high + 1) / 2;
        if (s < len[mid])
            high = mid - 1;
        else
            low = mid;
    }
    int j = low;
    if (std::fabs(s - len[j]) < 0.0001f || j + 1 >= path->sampleCount) {
        VctCopy(path->samples[j], out);
        return;
    }
    // The search guarantees len[j + 1] > s, so the divisor is positive even where samples
    // coincide. For s = 25 between 20 and 30, t is 0.5.
    float t = (s - len[j]) / (len[j + 1] - len[j]);
    vct_lerp(path->samples[j], path->samples[j + 1], t, out);
}

} // namespace

// The timing channel is only stored here; its callback is installed by ChPathSetTimingChannel.
// ownerSwitch is kept as a pointer and read at each key request, so the integer must live as long
// as the path can be called back. Returns null when memory runs out.
ChPathRecord* ChPathAllocate(const char* name, int dimension, Channel* timing,
                             int32_t* ownerSwitch) {
    ChPathRecord* path = new (std::nothrow) ChPathRecord;
    if (!path) return nullptr;
    path->name = strdup(name ? name : "");
    if (!path->name) {
        delete path;
        return nullptr;
    }
    path->dimension = IntLimit(dimension, 2, 3);
    path->timing = timing;
    path->ownerSwitch = ownerSwitch;
    MathMatrixIdentity(path->matrix);
    MathMatrixIdentity(path->inverse);
    return path;
}

ChPathKeyRecord* ChPathKeyAllocate() {
    return new (std::nothrow) ChPathKeyRecord;
}

// The path owns its keys, backup, name and cache, but not its channels. Those are still read here
// to detach them, so they must exist until the path is disposed of. A channel that has since been
// given other private data is left alone. The caller's pointer is nulled.
void ChPathDispose(ChPathRecord** path) {
    if (!path || !*path) return;
    ChPathRecord* p = *path;
    ChPathClear(p);
    freeList(p->backupFirst);
    free(p->name);
    // ChPathClear returns early on a path without keys, so the cache is released here as well.
    freeCache(p);
    // Channels still pointing at the path must not call it any more.
    for (Channel* c : {p->timing, p->positionX, p->positionY, p->positionZ})
        if (c && ChGetPrivateData(c) == p) ChSetPrivateCallback(c, nullptr, nullptr);
    delete p;
    *path = nullptr;
}

// The backup, the closed flag and the timing channel's keys are kept, so ChPathUndo can still
// bring back a backed-up path.
void ChPathClear(ChPathRecord* path) {
    if (!path || !path->firstKey) return;
    freeList(path->firstKey);
    path->firstKey = path->lastKey = nullptr;
    path->keyCount = 0;
    freeCache(path);
    path->length = 0;
    VctZero(path->currentValue);
    VctZero(path->savedLastPosition);
    path->dirty = 0;
}

// The keys are duplicated but the timing channel is shared by pointer, and no callback is bound
// for dst. The name, backup and position channels of dst stay its own. If memory runs out dst is
// left without keys. The cache is not copied; the dirty flag has it rebuilt on first use.
void ChPathCopyInnards(const ChPathRecord* src, ChPathRecord* dst) {
    if (!src || !dst || src == dst) return;
    ChPathClear(dst);
    dst->dimension = src->dimension;
    dst->selected = src->selected;
    dst->closed = src->closed;
    dst->timing = src->timing;
    int count;
    if (copyList(src->firstKey, &dst->firstKey, &dst->lastKey, &count)) dst->keyCount = count;
    MathMatrixCopy(src->matrix, dst->matrix);
    MathMatrixCopy(src->inverse, dst->inverse);
    dst->isIdentity = src->isIdentity;
    dst->dirty = 1;
}

void ChPathSetPositionChannels(ChPathRecord* path, Channel* x, Channel* y, Channel* z) {
    if (!path) return;
    path->positionX = x;
    path->positionY = y;
    path->positionZ = z;
    bind(path, x);
    bind(path, y);
    bind(path, z);
    path->dirty = 1;
}

void ChPathSetTimingChannel(ChPathRecord* path, Channel* timing) {
    if (!path) return;
    path->timing = timing;
    bind(path, timing);
    path->dirty = 1;
}

Channel* ChPathGetTimingChannel(const ChPathRecord* path) {
    return path ? path->timing : nullptr;
}

void ChPathSetSelected(ChPathRecord* path, int flag) {
    if (path) path->selected = flag;
}
int ChPathGetSelected(const ChPathRecord* path) {
    return path ? path->selected : 0;
}
// A null key means the flag is given to every key of the path.
void ChPathKeySetSelected(ChPathRecord* path, ChPathKeyRecord* key, int flag) {
    if (!path) return;
    if (key) {
        key->selected = flag;
        return;
    }
    for (ChPathKeyRecord* k = path->firstKey; k; k = k->next)
        k->selected = flag;
}
int ChPathKeyGetSelected(const ChPathKeyRecord* key) {
    return key ? key->selected : 0;
}
// This is the value ChPathEvaluate returns while the path has no keys or no timing channel.
void ChPathSetCurrentValue(ChPathRecord* path, const float p[3]) {
    if (path) store(path, p, path->currentValue);
}
void ChPathGetCurrentValue(const ChPathRecord* path, float p[3]) {
    if (path) setByDimension(path, path->currentValue, p);
}

// The kind decides how ChPathMoveTangent treats the opposite handle: 1 keeps it in line, 2 mirrors
// it and 0 leaves it alone. Other kinds are ignored. A null key sets all keys. Handles placed by
// hand do not move until one of them is dragged.
void ChPathSetContinuity(ChPathRecord* path, ChPathKeyRecord* key, int kind) {
    if (!path || kind < 0 || kind > 2) return;
    if (key)
        key->continuity = kind;
    else
        for (ChPathKeyRecord* k = path->firstKey; k; k = k->next)
            k->continuity = kind;
    path->dirty = 1;
}

void ChPathSetClosed(ChPathRecord* path, int flag) {
    if (!path) return;
    // Closing lets timingUpdate overwrite the last key's position, so the original is saved first
    // and put back on opening. Only a real change of state counts: closing twice would otherwise
    // save the position already overwritten.
    if (path->keyCount > 1) {
        if (flag && !path->closed)
            VctCopy(path->lastKey->position, path->savedLastPosition);
        else if (!flag && path->closed)
            VctCopy(path->savedLastPosition, path->lastKey->position);
    }
    path->closed = flag;
    path->dirty = 1;
    // Must come after the flag and the dirty mark, because it reads the one and depends on the
    // other for fresh lengths.
    timingUpdate(path);
}

// The flag alone is not enough. The last key duplicates the first, so a loop needs at least three
// keys; with two the path behaves as open, and it becomes closed when a third is added.
int ChPathGetClosed(const ChPathRecord* path) {
    return path && path->closed && path->keyCount > 2;
}

int ChPathGetSize(const ChPathRecord* path) {
    return path ? path->keyCount : 0;
}
ChPathKeyRecord* ChPathGetFirstKey(const ChPathRecord* path) {
    return path ? path->firstKey : nullptr;
}
ChPathKeyRecord* ChPathGetLastKey(const ChPathRecord* path) {
    return path ? path->lastKey : nullptr;
}
ChPathKeyRecord* ChPathGetNextKey(const ChPathKeyRecord* key) {
    return key ? key->next : nullptr;
}
ChPathKeyRecord* ChPathGetPreviousKey(const ChPathKeyRecord* key) {
    return key ? key->previous : nullptr;
}

ChPathKeyRecord* ChPathGetKeyByIndex(const ChPathRecord* path, int index) {
    if (!path || index < 0 || index >= path->keyCount) return nullptr;
    if (index == 0) return path->firstKey;
    if (index == path->keyCount - 1) return path->lastKey;
    ChPathKeyRecord* k;
    // Walks from the nearer end. With 10 keys, index 7 is reached in two steps back from the last
    // key.
    if (index >= path->keyCount / 2) {
        k = path->lastKey;
        for (int i = path->keyCount - 1; i > index; --i)
            k = k->previous;
    } else {
        k = path->firstKey;
        for (int i = 0; i < index; ++i)
            k = k->next;
    }
    return k;
}

int ChPathGetKeyIndex(const ChPathRecord* path, const ChPathKeyRecord* key) {
    if (!path || !key) return -1;
    int i = 0;
    for (const ChPathKeyRecord* k = path->firstKey; k; k = k->next, ++i)
        if (k == key) return i;
    return -1;
}

// Unlocked keys are skipped, since their frame is no longer tied to a timing key. Frames closer
// than CH_SAME_FRAME count as equal.
ChPathKeyRecord* ChPathGetKeyByFrame(const ChPathRecord* path, float frame) {
    if (!path) return nullptr;
    for (ChPathKeyRecord* k = path->firstKey; k; k = k->next)
        if (k->locked && std::fabs(k->frame - frame) < CH_SAME_FRAME) return k;
    return nullptr;
}

void ChPathKeyGetPos(const ChPathRecord* path, const ChPathKeyRecord* key, float p[3]) {
    if (path && key) setByDimension(path, key->position, p);
}
void ChPathKeyGetLeftTangent(const ChPathRecord* path, const ChPathKeyRecord* key, float p[3]) {
    if (path && key) setByDimension(path, key->leftTangent, p);
}
void ChPathKeyGetRightTangent(const ChPathRecord* path, const ChPathKeyRecord* key, float p[3]) {
    if (path && key) setByDimension(path, key->rightTangent, p);
}
// The kinds are 1 for the position, 2 for the left handle and 3 for the right one, as in
// ChPathMoveByIndex. With another kind or an index out of range, p keeps its contents.
void ChPathKeyGetPosByIndex(const ChPathRecord* path, int kind, int index, float p[3]) {
    ChPathKeyRecord* k = ChPathGetKeyByIndex(path, index);
    if (kind == 1) ChPathKeyGetPos(path, k, p);
    if (kind == 2) ChPathKeyGetLeftTangent(path, k, p);
    if (kind == 3) ChPathKeyGetRightTangent(path, k, p);
}

// Takes the first match in path order, which is the nearest frame as long as the keys run in order
// of time. When nothing is found, *out is not written.
int ChPathNextKeyframe(const ChPathRecord* path, float frame, float* out) {
    if (!path) return 0;
    for (ChPathKeyRecord* k = path->firstKey; k; k = k->next)
        if (k->locked && k->frame > frame) {
            if (out) *out = k->frame;
            return 1;
        }
    return 0;
}

int ChPathPreviousKeyframe(const ChPathRecord* path, float frame, float* out) {
    if (!path) return 0;
    for (ChPathKeyRecord* k = path->lastKey; k; k = k->previous)
        if (k->locked && k->frame < frame) {
            if (out) *out = k->frame;
            return 1;
        }
    return 0;
}

// A null after puts the key at the front. The path takes ownership and later frees the key with
// delete, so it must come from ChPathKeyAllocate and not be in a list already. The timing channel
// is not touched; ChPathAddKey does that part.
void ChPathKeyInsertAfter(ChPathRecord* path, ChPathKeyRecord* after, ChPathKeyRecord* key) {
    if (!path || !key) return;
    if (!path->firstKey) {
        key->previous = key->next = nullptr;
        path->firstKey = path->lastKey = key;
    } else if (!after) {
        key->previous = nullptr;
        key->next = path->firstKey;
        path->firstKey->previous = key;
        path->firstKey = key;
    } else {
        key->previous = after;
        key->next = after->next;
        if (after->next)
            after->next->previous = key;
        else
            path->lastKey = key;
        after->next = key;
    }
    ++path->keyCount;
    path->dirty = 1;
}

ChPathKeyRecord* ChPathAddKey(ChPathRecord* path, float frame, const float p[3]) {
    if (!path || !p) return nullptr;
    Channel* timing = path->timing;
    int timingKeys = ChGetSize(timing);
    if (path->firstKey) {
        if (ChPathKeyRecord* at = ChPathGetKeyByFrame(path, frame)) {
            // A frame that already has a key normally moves that key instead of adding a second.
            // The exception is a frame outside the timing channel's range, which gets a new key.
            // front() and back() may be read only while the channel has keys, hence the count test
            // first.
            bool beyond = timingKeys > 0 && (frame < timing->keys.front().frame - CH_SAME_FRAME ||
                                             frame > timing->keys.back().frame + CH_SAME_FRAME);
            if (!beyond) {
                ChPathMoveKey(path, at, p);
                return at;
            }
        }
    }
    ChPathKeyRecord* key = ChPathKeyAllocate();
    if (!key) return nullptr;
    key->frame = frame;
    store(path, p, key->position);
    if (!path->firstKey) {
        ChPathKeyInsertAfter(path, nullptr, key);
    } else if (timingKeys > 0 && frame < timing->keys.front().frame - CH_SAME_FRAME) {
        ChPathKeyInsertAfter(path, nullptr, key);
    } else if (timingKeys > 0 && frame > timing->keys.back().frame + CH_SAME_FRAME) {
        ChPathKeyInsertAfter(path, path->lastKey, key);
    } else {
        // Inside the timed range the frame is turned into an arc length and the new key goes
        // behind the last key at or before it. With a total of 200 and a timing value of 37.5, s
        // is 75; among keys at 0, 50, 120 and 200 it follows the one at 50. ChPathLength comes
        // first because it refreshes those lengths, and the 0.001 absorbs rounding when s falls on
        // a key.
        float total = ChPathLength(path);
        float s = total * ChGetInterpolatedValue(timing, frame) / 100.0f;
        ChPathKeyRecord* after;
        if (s <= 0) {
            after = path->firstKey;
        } else if (s > total) {
            after = path->lastKey;
        } else {
            after = path->firstKey;
            for (ChPathKeyRecord* k = path->lastKey; k; k = k->previous)
                if (k->length <= s + 0.001f) {
                    after = k;
                    break;
                }
        }
        ChPathKeyInsertAfter(path, after, key);
    }
    if (timing) {
        // The zero is provisional: timingUpdate replaces it with the percentage once the key is
        // tied and the path has a length. If ChKey fails, the new key stays in the path without a
        // timing key.
        ChSetValue(timing, 0);
        int before = ChGetSize(timing);
        if (ChKey(timing, frame, 1)) {
            int index = ChGetLastModifiedKey(timing);
            ChKeySetValueLock(ChGetKeyFromIndex(timing, index), 1);
            key->locked = 1;
            key->lockIndex = index;
            // An inserted timing key moves every later timing key up one place; a key replaced
            // in place moves nothing, and keys tied before it stay where they were.
            if (ChGetSize(timing) > before)
                for (ChPathKeyRecord* k = path->firstKey; k; k = k->next)
                    if (k != key && k->locked && k->lockIndex >= index) ++k->lockIndex;
        }
    }
    timingUpdate(path);
    return key;
}

void ChPathRemoveKey(ChPathRecord* path, ChPathKeyRecord** keyRef) {
    if (!path || !keyRef || !isMember(path, *keyRef)) return;
    ChPathKeyRecord* key = *keyRef;
    // The key is unlinked before the timing channel is changed, so a callback from the channel
    // walks a list that no longer holds it and cannot reach the key about to be deleted.
    if (key->previous)
        key->previous->next = key->next;
    else
        path->firstKey = key->next;
    if (key->next)
        key->next->previous = key->previous;
    else
        path->lastKey = key->previous;
    --path->keyCount;
    if (ChGetSize(path->timing) > 0) {
        // timingUpdate does nothing for an empty path, so the cache, length and timing keys are
        // cleared here.
        if (path->keyCount == 0) {
            freeCache(path);
            path->length = 0;
            ChClear(path->timing);
        } else if (key->locked) {
            if (ChannelKeyRecord* t = timingKey(path, key->lockIndex))
                ChRemoveKey(path->timing, t->frame);
        }
    }
    delete key;
    *keyRef = nullptr;
    path->dirty = 1;
    if (path->keyCount > 0) {
        // Timing keys after the removed one have dropped one place, so the ties are found again by
        // frame before timingUpdate writes through them. With ties 0, 1 and 2, removing the middle
        // key turns 2 into 1.
        if (path->timing) retieByFrame(path);
        timingUpdate(path);
    }
}

void ChPathMoveKey(ChPathRecord* path, ChPathKeyRecord* key, const float p[3]) {
    if (!path || !key || !p) return;
    float old[3];
    VctCopy(key->position, old);
    store(path, p, key->position);
    // Handles set by hand travel with the key: a key moved from 1 to 4 takes a handle at 2 to 5.
    // Automatic handles are left for ChPathUpdateCurve to recompute.
    if (!key->automaticTangent) {
        float offset[3];
        VctSub(key->position, old, offset);
        VctAdd(key->leftTangent, offset, key->leftTangent);
        VctAdd(key->rightTangent, offset, key->rightTangent);
    }
    path->dirty = 1;
    timingUpdate(path);
}

void ChPathMoveTangent(ChPathRecord* path, ChPathKeyRecord* key, int right, const float p[3]) {
    if (!path || !key || !p) return;
    // Makes both handles manual; otherwise the next ChPathUpdateCurve would overwrite the one just
    // placed.
    key->automaticTangent = 0;
    float* moved = right ? key->rightTangent : key->leftTangent;
    float* other = right ? key->leftTangent : key->rightTangent;
    store(path, p, moved);
    // The opposite handle is turned to point away from the moved one but keeps its own distance.
    // With the key at the origin, the moved handle at (3, 4) and the other 10 away, the other
    // lands at (-6, -8).
    if (key->continuity == 1) {
        float dir[3];
        VctSub(key->position, moved, dir);
        VctUnit(dir);
        float own = VctDst(other, key->position);
        VctAddScale(own, dir, key->position, other);
    } else if (key->continuity == 2) {
        for (int i = 0; i < 3; ++i)
            other[i] = 2 * key->position[i] - moved[i];
    }
    // The opposite handle was not written through store, so the rule that z is 0 in a 2D path is
    // kept here.
    if (path->dimension == 2) other[2] = 0;
    path->dirty = 1;
    timingUpdate(path);
}

void ChPathMoveByIndex(ChPathRecord* path, int kind, int index, const float p[3]) {
    ChPathKeyRecord* k = ChPathGetKeyByIndex(path, index);
    if (!k) return;
    if (kind == 1) ChPathMoveKey(path, k, p);
    if (kind == 2) ChPathMoveTangent(path, k, 0, p);
    if (kind == 3) ChPathMoveTangent(path, k, 1, p);
}

// Rebuilds everything derived from the keys: automatic handles first, then the coefficients of
// each segment, then the samples with their running length. With fewer than two keys the length is
// simply 0.
void ChPathUpdateCurve(ChPathRecord* path) {
    if (!path) return;
    path->length = 0;
    for (ChPathKeyRecord* k = path->firstKey; k; k = k->next)
        k->length = 0;
    int n = path->keyCount;
    if (n > 1) {
        bool closed = ChPathGetClosed(path);
        for (ChPathKeyRecord* k = path->firstKey; k; k = k->next) {
            if (!k->automaticTangent) continue;
            int first = 0, last = 0;
            const ChPathKeyRecord *prev = k->previous, *next = k->next;
            // In a closed path the last key repeats the first, so the neighbours skip over it. For
            // keys A, B, C, A2 the first key looks back to C, and C looks ahead to A. At the ends
            // of an open path a key stands in as its own neighbour, with first or last set.
            if (closed && k == path->firstKey) {
                prev = path->lastKey->previous;
            } else if (closed && k == path->lastKey->previous) {
                next = path->firstKey;
            } else if (k == path->firstKey) {
                first = 1;
                prev = k;
            } else if (k == path->lastKey) {
                last = 1;
                next = k;
            }
            MathBezierAutoTangents(path->dimension, k->continuity, first, last, prev->position,
                                   k->position, next->position, k->leftTangent, k->rightTangent);
        }
        // A separate pass, because a segment needs the left handle of the key that follows it.
        // Coefficients are stored on the key where the segment starts, so the last key gets none.
        for (ChPathKeyRecord* k = path->firstKey; k && k->next; k = k->next) {
            const ChPathKeyRecord* e =
                closed && k == path->lastKey->previous ? path->firstKey : k->next;
            MathBezierCubicCoeff(3, k->position, k->rightTangent, e->leftTangent, e->position, k->a,
                                 k->b, k->c, k->d);
        }
        // Neighbouring segments share their end sample, hence the single extra one: four keys need
        // 3 * CH_PATH_SAMPLES + 1. The arrays are kept while this number is unchanged.
        int count = CH_PATH_SAMPLES * (n - 1) + 1;
        if (count != path->sampleCount) {
            freeCache(path);
            path->samples = static_cast<float(*)[3]>(malloc(sizeof(float[3]) * count));
            path->sampleLengths = static_cast<float*>(malloc(sizeof(float) * count));
            if (!path->samples || !path->sampleLengths) {
                // Without a cache the path has no length: it evaluates to its first key.
                freeCache(path);
                // Clearing the mark stops ChPathLength from trying the allocation again on each
                // call. positionAt still retries, since it also checks sampleCount.
                path->dirty = 0;
                return;
            }
            path->sampleCount = count;
        }
        VctCopy(path->firstKey->position, path->samples[0]);
        path->sampleLengths[0] = 0;
        float sum = 0;
        int j = 0;
        for (ChPathKeyRecord* k = path->firstKey; k && k->next; k = k->next) {
            k->length = sum;
            // Starts at 1 because the segment's first point is the previous segment's last,
            // already stored. At i = CH_PATH_SAMPLES, t is exactly 1.
            for (int i = 1; i <= CH_PATH_SAMPLES; ++i) {
                float t = static_cast<float>(i) / CH_PATH_SAMPLES;
                float* pt = path->samples[++j];
                // The array comes from malloc and VctDst takes in z, so z is set in case a 2D
                // evaluation fills in just x and y.
                pt[2] = 0;
                MathEvaluateCubic(path->dimension, t, k->a, k->b, k->c, k->d, pt);
                sum += VctDst(pt, path->samples[j - 1]);
                path->sampleLengths[j] = sum;
            }
        }
        path->lastKey->length = sum;
        path->length = sum;
    }
    path->dirty = 0;
}

// Besides returning the total, this brings each key's own length up to date, which timingUpdate
// and ChPathAddKey rely on.
float ChPathLength(ChPathRecord* path) {
    if (!path || !path->firstKey) return 0;
    if (path->dirty) ChPathUpdateCurve(path);
    return path->length;
}

// The timing channel turns the frame into a percentage of the arc length, and positionAt turns
// that into a point. In a 2D path p[2] is never written.
void ChPathEvaluate(ChPathRecord* path, float frame, float p[3]) {
    if (!p) return;
    p[0] = p[1] = 0;
    if (!path) return;
    if (path->dimension == 3) p[2] = 0;
    setByDimension(path, path->currentValue, p);
    if (!path->firstKey || !path->timing) return;
    float out[3];
    if (ChGetSize(path->timing) == 0) {
        VctCopy(path->firstKey->position, out);
    } else {
        float pct = ChGetInterpolatedValue(path->timing, frame);
        // A closed path goes round again: 250 percent becomes 50. fmod keeps the sign, so a
        // negative percentage stays negative and gives the first key. An open path holds its end
        // positions instead.
        if (ChPathGetClosed(path)) pct = std::fmod(pct, 100.0f);
        // path->length is used in the argument below, before positionAt could refresh it, so the
        // curve has to be current by now.
        if (path->dirty) ChPathUpdateCurve(path);
        positionAt(path, path->length * pct / 100.0f, out);
    }
    setByDimension(path, out, p);
}

// A Bezier segment stays within the hull of its control points, so including the handles encloses
// the curve, though the box may be larger than it. Automatic handles are read as the last
// ChPathUpdateCurve left them. With no keys the result is 0 and min and max are not written.
int ChPathGetBoundingBox(const ChPathRecord* path, float min[3], float max[3]) {
    if (!path || !path->firstKey) return 0;
    int n = path->dimension == 3 ? 3 : 2;
    for (int i = 0; i < n; ++i) {
        min[i] = FLT_MAX;
        max[i] = -FLT_MAX;
    }
    for (const ChPathKeyRecord* k = path->firstKey; k; k = k->next)
        for (const float* v : {k->position, k->leftTangent, k->rightTangent})
            for (int i = 0; i < n; ++i) {
                min[i] = std::fmin(min[i], v[i]);
                max[i] = std::fmax(max[i], v[i]);
            }
    return 1;
}

// Keeps the inverse and the identity flag in step with the matrix, so the two conversions below
// can skip an identity. Keys and ChPathEvaluate stay in local coordinates.
void ChPathSetTransform(ChPathRecord* path, const float m[16]) {
    if (!path || !m || MathMatrixIsEqual(m, path->matrix)) return;
    MathMatrixCopy(m, path->matrix);
    path->isIdentity = MathMatrixIsIdentity(m);
    if (path->isIdentity)
        MathMatrixCopy(m, path->inverse);
    else
        MathMatrixInvert(m, path->inverse);
}

void ChPathLocalToWorld(const ChPathRecord* path, float p[3]) {
    if (path && !path->isIdentity) VctMultMatrix(path->matrix, p, p);
}

void ChPathWorldToLocal(const ChPathRecord* path, float p[3]) {
    if (path && !path->isIdentity) VctMultMatrix(path->inverse, p, p);
}

namespace {
// Automatic handles are skipped because they are recomputed from the moved positions. The saved
// last position is changed too, so that opening a closed path later puts its last key in the right
// place.
template <typename Fn>
void eachPoint(ChPathRecord* path, Fn fn) {
    int n = path->dimension == 3 ? 3 : 2;
    for (ChPathKeyRecord* k = path->firstKey; k; k = k->next) {
        fn(k->position, n);
        if (!k->automaticTangent) {
            fn(k->leftTangent, n);
            fn(k->rightTangent, n);
        }
    }
    fn(path->savedLastPosition, n);
    path->dirty = 1;
    timingUpdate(path);
}
} // namespace

void ChPathTranslate(ChPathRecord* path, const float offset[3]) {
    if (!path || !offset) return;
    eachPoint(path, [offset](float* v, int n) {
        for (int i = 0; i < n; ++i)
            v[i] += offset[i];
    });
}

// Scales about the local origin, not the middle of the path. Unequal factors change the segments'
// shares of the length, which is why eachPoint refreshes the timing values.
void ChPathScale(ChPathRecord* path, const float factors[3]) {
    if (!path || !factors) return;
    eachPoint(path, [factors](float* v, int n) {
        for (int i = 0; i < n; ++i)
            v[i] *= factors[i];
    });
}

// Saves the keys and the closed flag only. The new copy is complete before the old backup is
// released.
void ChPathBackup(ChPathRecord* path) {
    if (!path) return;
    ChPathKeyRecord *first, *last;
    int count;
    if (!copyList(path->firstKey, &first, &last, &count)) return; // the old backup stays
    freeList(path->backupFirst);
    path->backupFirst = first;
    path->backupLast = last;
    path->backupCount = count;
    path->backupClosed = path->closed;
}

// Because the two sets are exchanged, a second call restores what the first one undid. The cache
// belongs to the outgoing keys and is dropped. Timing keys are not touched here.
void ChPathUndo(ChPathRecord* path) {
    if (!path) return;
    // The current keys become the backup and the backup's keys become current.
    ChPathKeyRecord* first = path->firstKey;
    ChPathKeyRecord* last = path->lastKey;
    int count = path->keyCount, closed = path->closed;
    freeCache(path);
    path->length = 0;
    path->firstKey = path->backupFirst;
    path->lastKey = path->backupLast;
    path->keyCount = path->backupCount;
    path->closed = path->backupClosed;
    path->backupFirst = first;
    path->backupLast = last;
    path->backupCount = count;
    path->backupClosed = closed;
    path->dirty = 1;
}

void ChPathDump(const ChPathRecord* path) {
    if (!path) return;
    auto g = [](float v) { return static_cast<double>(v); };
    // Pointers are cut down to int just to tell records apart in the printout and to follow the
    // links.
    auto id = [](const void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); };
    // Nothing is refreshed here, so the lengths and coefficients printed are those of the last
    // curve update.
    printf("Name = %s\nSize = %d\nLength = %g\nCache.size = %d\n", path->name, path->keyCount,
           g(path->length), path->sampleCount);
    printf("First = %d\nLast  = %d\nChannel = %d\n", id(path->firstKey), id(path->lastKey),
           id(path->timing));
    printf("Closed = %s\nKeys:\n", ChPathGetClosed(path) ? "TRUE" : "FALSE");
    for (const ChPathKeyRecord* k = path->firstKey; k; k = k->next) {
        printf("\tFrame = %g\n\tPos = %g %g %g\n", g(k->frame), g(k->position[0]),
               g(k->position[1]), g(k->position[2]));
        printf("\tKey = %d\n\tPrevious = %d\n\tNext = %d\n", id(k), id(k->previous), id(k->next));
        for (auto [label, v] : {std::pair{"a", k->a}, std::pair{"b", k->b}, std::pair{"c", k->c},
                                std::pair{"d", k->d}})
            printf("\t%s = %g %g %g\n", label, g(v[0]), g(v[1]), g(v[2]));
        printf("\tLength = %g\n\tLocked = %s\n\tIndex = %d\n\n", g(k->length),
               k->locked ? "TRUE" : "FALSE", k->lockIndex);
    }
}
