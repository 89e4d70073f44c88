// Channel keys: keying, removal, automatic slopes, hermite segments, evaluation at any frame
// with interpolation and extrapolation, and the frame and value ranges.
#include "channel/channel.h"
#include "channel/walk.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The empty braces zero the locks, the broken flag and the cubic; both slopes start as automatic.
ChannelKeyRecord newKey(float frame, float value) {
    ChannelKeyRecord k{};
    k.frame = frame;
    k.value = value;
    k.rightAutomatic = 1;
    k.leftAutomatic = 1;
    return k;
}

// A slope between two keys; keys on one frame (possible only in files or by hand) give a flat
// slope rather than an infinite one.
float slopeBetween(float v0, float v1, float f0, float f1) {
    float df = f1 - f0;
    return df != 0.0f ? (v1 - v0) / df : 0.0f;
}

// Slopes are settled for all the keys before any segment is built, because a segment also needs
// the slope of the key at its far end.
void updateSegments(Channel* c) {
    std::vector<ChannelKeyRecord>& k = c->keys;
    size_t n = k.size();
    // A lone key has no neighbour to take a slope from, so its slopes stay as they are.
    if (n >= 2) {
        for (size_t i = 0; i < n; ++i) {
            ChannelKeyRecord& key = k[i];
            if (!key.rightAutomatic && !key.leftAutomatic) continue;
            // An inner key takes the slope from its previous to its next neighbour: with (0, 0),
            // (10, 5) and (20, 20) the middle key gets 20 / 20 = 1. An end key has one neighbour
            // and uses that segment, unless easing makes it flat.
            float s;
            if ((i == 0 || i == n - 1) && c->easeInOut)
                s = 0;
            else if (i == 0)
                s = slopeBetween(k[0].value, k[1].value, k[0].frame, k[1].frame);
            else if (i == n - 1)
                s = slopeBetween(k[n - 2].value, k[n - 1].value, k[n - 2].frame, k[n - 1].frame);
            else
                s = slopeBetween(k[i - 1].value, k[i + 1].value, k[i - 1].frame, k[i + 1].frame);
            // The sides are tested apart, so a key can keep one slope set by hand while the other
            // follows its neighbours.
            if (key.rightAutomatic) key.rightSlope = s;
            if (key.leftAutomatic) key.leftSlope = s;
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        ChannelKeyRecord& key = k[i];
        const ChannelKeyRecord& e = k[i + 1];
        float dt = e.frame - key.frame;
        float dv = e.value - key.value;
        float s0 = key.rightSlope;
        // An unbroken key is entered with the slope it is left with, which keeps the curve smooth
        // through it.
        float s1 = e.broken ? e.leftSlope : e.rightSlope;
        if (dt == 0.0f) { // never evaluated between two keys on one frame
            key.a = key.b = 0;
            key.c = s0;
            key.d = key.value;
            continue;
        }
        // The cubic must meet both values and both slopes. For dt = 10, dv = 10 and flat ends it
        // gives a = -0.02 and b = 0.3, so halfway, at x = 5, the rise is 7.5 - 2.5 = 5.
        double ddt = dt;
        key.a = static_cast<float>((s0 + s1) / (dt * dt) - 2.0 * dv / (ddt * ddt * ddt));
        key.b = static_cast<float>(3.0 * dv / (ddt * ddt) - (s1 + 2.0 * s0) / ddt);
        key.c = s0;
        key.d = key.value;
    }
}

// Recomputes lazily: many edits in a row cost one refresh, at the next evaluation or range query
// that needs slopes.
void bringUpToDate(Channel* c) {
    if (!c->keysChanged) return;
    if (c->interpolation == CH_INTERP_HERMITE) updateSegments(c);
    c->keysChanged = 0;
}

// The index of the first key after the frame (from the second key), as a walk from the second
// key would stop; sequential evaluations start from the segment found last.
int findSegment(Channel* c, float f) {
    const std::vector<ChannelKeyRecord>& k = c->keys;
    int n = static_cast<int>(k.size());
    // The result is the index of the key that ends the segment, or -j - 1 when the frame falls on
    // key j, so key 3 comes back as -4.
    int start = c->searchHint;
    // The hint is used when the key before it lies clearly before f and the walk ahead is short,
    // about eight keys. A jump backwards or far forwards goes to the binary search.
    if (start < 1 || start >= n || !(k[start - 1].frame <= f - 2 * CH_SAME_FRAME) ||
        (start + 8 < n && k[start + 8].frame <= f - 2 * CH_SAME_FRAME)) {
        // Every key before the start frame lies clearly before f: neither walk test holds there.
        auto it = std::upper_bound(k.begin() + 1, k.end(), f - 2 * CH_SAME_FRAME,
                                   [](float x, const ChannelKeyRecord& r) { return x < r.frame; });
        start = static_cast<int>(it - k.begin());
    }
    for (int j = start; j < n; ++j) {
        // Tested before the next line, since a key a hair after f would otherwise count as the end
        // of a segment.
        if (std::fabs(k[j].frame - f) < CH_SAME_FRAME) return -j - 1; // exactly on key j
        if (k[j].frame > f) {
            c->searchHint = j;
            return j;
        }
    }
    // The caller has dealt with frames at or past the last key, so the walk normally returns
    // before this.
    return n - 1;
}

} // namespace

ChannelKeyRecord* ChGetKeyFromIndex(Channel* channel, int index) {
    // A bad index, a group and a null channel all give null, so callers can pass on a failed
    // search's -1 unchecked.
    if (!channel || channel->child || index < 0 || index >= static_cast<int>(channel->keys.size()))
        return nullptr;
    return &channel->keys[static_cast<size_t>(index)];
}

// Returns the first key in frame order that is strictly closer than the tolerance, or -1.
int ChFindKey(const Channel* channel, float frame, float tolerance) {
    if (!channel || channel->child) return -1;
    for (size_t i = 0; i < channel->keys.size(); ++i)
        if (std::fabs(channel->keys[i].frame - frame) < tolerance) return static_cast<int>(i);
    return -1;
}

int ChGetKeyIndexFromFrame(const Channel* channel, float frame) {
    return ChFindKey(channel, frame, CH_SAME_FRAME);
}

ChannelKeyRecord* ChGetKeyFromFrame(Channel* channel, float frame) {
    return ChGetKeyFromIndex(channel, ChGetKeyIndexFromFrame(channel, frame));
}

float ChKeyGetFrame(const ChannelKeyRecord* key) {
    return key ? key->frame : 0.0f;
}
float ChKeyGetValue(const ChannelKeyRecord* key) {
    return key ? key->value : 0.0f;
}
float ChKeyGetRightVel(const ChannelKeyRecord* key) {
    return key ? key->rightSlope : 0.0f;
}
float ChKeyGetLeftVel(const ChannelKeyRecord* key) {
    return key ? key->leftSlope : 0.0f;
}
int ChKeyGetAutoRightVel(const ChannelKeyRecord* key) {
    return key ? key->rightAutomatic : 0;
}
int ChKeyGetAutoLeftVel(const ChannelKeyRecord* key) {
    return key ? key->leftAutomatic : 0;
}
int ChKeyGetBreakVel(const ChannelKeyRecord* key) {
    return key ? key->broken : 0;
}
int ChKeyGetFrameLock(const ChannelKeyRecord* key) {
    return key ? key->frameLock : 0;
}
int ChKeyGetValueLock(const ChannelKeyRecord* key) {
    return key ? key->valueLock : 0;
}
int ChKeyGetDeleteLock(const ChannelKeyRecord* key) {
    return key ? key->deleteLock : 0;
}
void ChKeySetFrame(ChannelKeyRecord* key, float frame) {
    if (key) key->frame = frame;
}
void ChKeySetValue(ChannelKeyRecord* key, float value) {
    if (key) key->value = value;
}
void ChKeySetRightVel(ChannelKeyRecord* key, float slope) {
    if (key) key->rightSlope = slope;
}
void ChKeySetLeftVel(ChannelKeyRecord* key, float slope) {
    if (key) key->leftSlope = slope;
}
void ChKeySetAutoRightVel(ChannelKeyRecord* key, int flag) {
    if (key) key->rightAutomatic = flag;
}
void ChKeySetAutoLeftVel(ChannelKeyRecord* key, int flag) {
    if (key) key->leftAutomatic = flag;
}
void ChKeySetBreakVel(ChannelKeyRecord* key, int flag) {
    if (key) key->broken = flag;
}
void ChKeySetFrameLock(ChannelKeyRecord* key, int flag) {
    if (key) key->frameLock = flag;
}
void ChKeySetValueLock(ChannelKeyRecord* key, int flag) {
    if (key) key->valueLock = flag;
}
void ChKeySetDeleteLock(ChannelKeyRecord* key, int flag) {
    if (key) key->deleteLock = flag;
}
void ChKeySetRightVelFromPoint(ChannelKeyRecord* key, float frame, float value) {
    // The run is held to at least 0.1 frame, so a point on or behind the key gives a steep slope
    // and not a division by zero or a flipped sign: key (10, 0) and point (10, 2) give 20.
    if (key) key->rightSlope = (value - key->value) / std::max(frame - key->frame, 0.1f);
}
void ChKeySetLeftVelFromPoint(ChannelKeyRecord* key, float frame, float value) {
    // Measured from the point to the key: key (10, 5) and point (8, 1) give 4 / 2 = 2.
    if (key) key->leftSlope = (key->value - value) / std::max(key->frame - frame, 0.1f);
}

// Works on a leaf that has no keys yet. All the new keys sit on frame 0 with value 0, so the
// caller must fill in the frames in ascending order, or call ChSortKeys, before evaluating.
int ChKeyAllocate(Channel* channel, int count) {
    if (!channel || channel->child || !channel->keys.empty() || count <= 0) return 0;
    try {
        channel->keys.assign(static_cast<size_t>(count), newKey(0, 0));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    channel->keysChanged = 1;
    return 1;
}

void ChSetLastModifiedKey(Channel* channel, int index) {
    // The index is stored unchecked; ChGetKeyFromIndex returns null for one out of range.
    if (channel && !channel->child) channel->lastModifiedKey = index;
}
int ChGetLastModifiedKey(const Channel* channel) {
    return channel && !channel->child ? channel->lastModifiedKey : -1;
}

// Keys each leaf at its own current value and clip limits, so a group may get different values and
// even different frames. Returns 1 when at least one leaf took the key.
int ChKey(Channel* channel, float frame, int replace) {
    int any = 0;
    ChEachLeaf(channel, [&](Channel* c) {
        float value = ChClipValue(c, c->value);
        float f = ChClipFrame(c, frame);
        // Cleared first, so a leaf that takes no key does not go on pointing at an older one.
        c->lastModifiedKey = -1;
        std::vector<ChannelKeyRecord>& k = c->keys;
        int index;
        try {
            if (k.empty()) {
                k.push_back(newKey(f, value));
                index = 0;
            } else {
                size_t i = 0;
                // Stops at the first key after f, which is where a new key belongs: with keys at
                // 0, 10 and 20, frame 15 gives i = 2.
                while (i < k.size() && k[i].frame <= f)
                    ++i;
                // The last key at or before f, or the first key when f precedes them all.
                size_t near = i == 0 ? 0 : i - 1;
                if (std::fabs(k[near].frame - f) < CH_KEY_SPACING) {
                    // Without replace an existing key wins and this leaf is left alone; the return
                    // leaves just the lambda, so the other leaves are still keyed.
                    if (!replace) return;
                    k[near].frame = f;
                    k[near].value = value;
                    index = static_cast<int>(near);
                } else {
                    k.insert(k.begin() + static_cast<long>(i), newKey(f, value));
                    index = static_cast<int>(i);
                }
            }
        } catch (const std::bad_alloc&) {
            // Out of memory skips this leaf, while keys already added to others stay, and the
            // result still reports them.
            return;
        }
        c->keysChanged = 1;
        c->lastModifiedKey = index;
        any = 1;
    });
    return any;
}

int ChRemoveKey(Channel* channel, float frame) {
    int any = 0;
    ChEachLeaf(channel, [&](Channel* c) {
        c->lastModifiedKey = -1;
        int i = ChFindKey(c, frame, CH_SAME_FRAME);
        if (i < 0) return;
        c->keys.erase(c->keys.begin() + i);
        // erase keeps the vector's capacity, so the storage of a leaf that has lost its last key
        // is given back here.
        if (c->keys.empty()) c->keys.shrink_to_fit();
        c->keysChanged = 1;
        any = 1;
    });
    return any;
}

void ChUpdateSlopes(Channel* channel) {
    ChEachLeaf(channel, bringUpToDate);
}

// Works in stages: a keyless leaf gives its current value, cycling folds the frame into the key
// range, frames at or beyond an end are extrapolated, and the rest are interpolated in their
// segment. Results are clipped, since a cubic can overshoot its keys.
float ChGetInterpolatedValue(Channel* channel, float frame) {
    if (!channel || channel->child) return 0.0f;
    Channel* c = channel;
    const std::vector<ChannelKeyRecord>& k = c->keys;
    int n = static_cast<int>(k.size());
    if (n == 0) return ChClipValue(c, c->value);
    float f = frame;
    const ChannelKeyRecord& first = k[0];
    const ChannelKeyRecord& last = k[static_cast<size_t>(n - 1)];
    if (c->extrapolation == CH_EXTRAP_CYCLE && n >= 2) {
        // Whole periods in one step; a period of zero or less (keys on one frame) cannot cycle
        // and is treated as constant extrapolation.
        float period = last.frame - first.frame;
        // With keys from 10 to 30, frame 75 leaves a remainder of 65 mod 20 = 5 and becomes 15;
        // frame -5 leaves -15 and becomes 10 - 15 + 20 = 15. Frame 70 leaves 0 and lands on the
        // last key.
        if (period > 0 && (f < first.frame || f > last.frame)) {
            // As shifting by one period at a time would: a frame after the last key comes down
            // to (first, last], one before the first key up to [first, last).
            float r = std::fmod(f - first.frame, period);
            if (f > last.frame)
                f = r > 0 ? first.frame + r : last.frame;
            else
                f = r < 0 ? first.frame + r + period : first.frame;
            // Float rounding in the sums above can step just outside the range, which would bring
            // extrapolation back in.
            f = std::clamp(f, first.frame, last.frame);
        }
    }
    float result;
    // The tolerance makes a frame on the first key, or just after it, take this branch too.
    if (f <= first.frame + CH_SAME_FRAME) {
        if (c->extrapolation != CH_EXTRAP_LINEAR) return ChClipValue(c, first.value);
        float s = 0;
        if (c->interpolation == CH_INTERP_LINEAR)
            s = n > 1 ? slopeBetween(first.value, k[1].value, first.frame, k[1].frame) : 0;
        else if (c->interpolation == CH_INTERP_HERMITE) {
            // The automatic slopes are brought up to date here too: a value must not depend
            // on whether the channel was evaluated between its keys since the last change.
            bringUpToDate(c);
            // Before the first key the curve arrives from the left, so a broken key lends its left
            // slope.
            s = first.broken ? first.leftSlope : first.rightSlope;
        }
        // f - first.frame is negative before the key: from (10, 5) with slope 2, frame 7 gives 5 -
        // 6 = -1.
        return ChClipValue(c, first.value + s * (f - first.frame));
    }
    if (f >= last.frame - CH_SAME_FRAME) {
        if (c->extrapolation != CH_EXTRAP_LINEAR) return ChClipValue(c, last.value);
        float s = 0;
        if (c->interpolation == CH_INTERP_LINEAR)
            s = n > 1 ? slopeBetween(k[static_cast<size_t>(n - 2)].value, last.value,
                                     k[static_cast<size_t>(n - 2)].frame, last.frame)
                      : 0;
        else if (c->interpolation == CH_INTERP_HERMITE) {
            bringUpToDate(c);
            // With easeInOut set, an automatic slope here is 0, so linear extrapolation of a
            // hermite channel then stays flat.
            s = last.rightSlope;
        }
        return ChClipValue(c, last.value + s * (f - last.frame));
    }
    // A finite f now lies more than the tolerance inside both ends, so there are at least two keys
    // and i - 1 is a valid index.
    int i = findSegment(c, f);
    if (i < 0) return ChClipValue(c, k[static_cast<size_t>(-i - 1)].value);
    // Has to come before the coefficients of p are read. It rewrites keys in place without
    // resizing, so the references and indices hold.
    bringUpToDate(c);
    const ChannelKeyRecord& p = k[static_cast<size_t>(i - 1)];
    const ChannelKeyRecord& q = k[static_cast<size_t>(i)];
    switch (c->interpolation) {
    case CH_INTERP_CONSTANT:
        result = p.value;
        break;
    case CH_INTERP_LINEAR:
        // findSegment returned a key after f and the one before it is earlier than f, so the
        // divisor is positive.
        result = p.value + (q.value - p.value) * (f - p.frame) / (q.frame - p.frame);
        break;
    default: {
        float x = f - p.frame;
        result = p.d + x * (p.c + x * (p.b + x * p.a));
    }
    }
    return ChClipValue(c, result);
}

// Evaluates the leaves at the frame and stores the results through ChSetValue. Leaves without keys
// keep the value they have.
void ChUpdateMotion(Channel* channel, float frame) {
    ChEachLeaf(channel, [frame](Channel* c) {
        if (!c->keys.empty()) ChSetValue(c, ChGetInterpolatedValue(c, frame));
    });
}

namespace {

// Applied at each level of the range walks, so a hidden group takes its whole subtree out when
// just visible channels are wanted.
bool counted(const Channel* c, int visibleOnly) {
    return !visibleOnly || (!c->hidden && !ChIsCollapsed(c));
}

// Widens first/last by the counted leaves below c; true when any has keys.
bool frameRange(Channel* c, float* first, float* last, int selectedOnly, int visibleOnly) {
    if (!counted(c, visibleOnly)) return false;
    if (!c->child) {
        if (c->keys.empty()) {
            c->firstKeyFrame = c->lastKeyFrame = 0;
            return false;
        }
        // Sorted keys make the front and back the extremes. The cache is written before the
        // selection test, so unselected leaves are refreshed too.
        c->firstKeyFrame = c->keys.front().frame;
        c->lastKeyFrame = c->keys.back().frame;
        if (selectedOnly && !c->selected) return false;
        *first = std::min(*first, c->firstKeyFrame);
        *last = std::max(*last, c->lastKeyFrame);
        return true;
    }
    // A group gathers into its own limits so that its cached range covers its subtree alone, not
    // what the caller had collected from siblings.
    float lo = FLT_MAX, hi = -FLT_MAX;
    bool any = false;
    // The |= operator visits each child even after one has reported keys; a short-circuiting or
    // would skip the rest and their caches.
    for (Channel* k = c->child; k; k = k->brother)
        any |= frameRange(k, &lo, &hi, selectedOnly, visibleOnly);
    c->firstKeyFrame = any ? lo : 0;
    c->lastKeyFrame = any ? hi : 0;
    if (any) {
        *first = std::min(*first, lo);
        *last = std::max(*last, hi);
    }
    return any;
}

bool valueRange(Channel* c, float* lo, float* hi, int selectedOnly, int visibleOnly) {
    if (!counted(c, visibleOnly)) return false;
    if (c->child) {
        bool any = false;
        for (Channel* k = c->child; k; k = k->brother)
            any |= valueRange(k, lo, hi, selectedOnly, visibleOnly);
        return any;
    }
    if (selectedOnly && !c->selected) return false;
    if (c->keys.empty()) return false;
    // Kept so that the clipping at the end can tell this leaf's contribution from that of the
    // leaves before it.
    float before_lo = *lo, before_hi = *hi;
    auto widen = [&](float v) {
        *lo = std::min(*lo, v);
        *hi = std::max(*hi, v);
    };
    // Constant and linear curves do not leave the span of their key values, so the keys are
    // enough.
    if (c->keys.size() == 1 || c->interpolation != CH_INTERP_HERMITE) {
        for (const ChannelKeyRecord& k : c->keys)
            widen(k.value);
    } else {
        bringUpToDate(c);
        for (size_t i = 0; i + 1 < c->keys.size(); ++i) {
            const ChannelKeyRecord& k = c->keys[i];
            float dt = c->keys[i + 1].frame - k.frame;
            auto at = [&](float x) { return k.d + x * (k.c + x * (k.b + x * k.a)); };
            widen(k.d);
            widen(at(dt));
            if (k.a == 0) continue;
            // The slope of the cubic is A*x*x + B*x + C, and its roots are the turning points. A
            // negative discriminant means the segment has none, so its ends are its extremes.
            double A = 3.0 * k.a, B = 2.0 * k.b, C = k.c;
            double disc = B * B - 4 * A * C;
            if (disc < 0) continue;
            double r = std::sqrt(disc);
            // Roots outside the segment belong to parts of the cubic that are not used. For dt =
            // 10, a = -0.02, b = 0.3 and c = 0 the roots are 0 and 10, the ends already counted.
            for (double x : {(-B + r) / (2 * A), (-B - r) / (2 * A)})
                if (x > 0 && x < dt) widen(at(static_cast<float>(x)));
        }
    }
    float clipLo, clipHi;
    if (ChGetValueClipping(c, &clipLo, &clipHi)) {
        // Trims what this leaf added but not what earlier leaves reached: rising to 120 with a
        // clip limit of 100 gives 100, or 110 if 110 had been reached before.
        if (*hi > before_hi && *hi > clipHi) *hi = std::max(clipHi, before_hi);
        if (*lo < before_lo && *lo < clipLo) *lo = std::min(clipLo, before_lo);
    }
    return true;
}

} // namespace

int ChFrameRange(Channel* channel, float* first, float* last, int selectedOnly, int visibleOnly) {
    if (!channel || !first || !last) return 0;
    // A leaf widens the limits passed in, so the caller must set them first, whereas a group
    // starts afresh.
    if (!channel->child) return frameRange(channel, first, last, selectedOnly, visibleOnly);
    *first = FLT_MAX;
    *last = -FLT_MAX;
    return frameRange(channel, first, last, selectedOnly, visibleOnly);
}

// Resets the limits for leaves and groups alike. When it returns 0 they hold the reversed starting
// values and are not a range.
int ChValueRange(Channel* channel, float* minimum, float* maximum, int selectedOnly,
                 int visibleOnly) {
    if (!channel || !minimum || !maximum) return 0;
    *minimum = FLT_MAX;
    *maximum = -FLT_MAX;
    return valueRange(channel, minimum, maximum, selectedOnly, visibleOnly);
}

// Run for its side effect on the cached first and last key frames; the range itself is dropped.
void ChUpdateMinMax(Channel* channel) {
    float first = FLT_MAX, last = -FLT_MAX;
    ChFrameRange(channel, &first, &last, 0, 0);
}

// Finds the nearest key strictly after the frame among the leaves. out is left untouched when
// there is none, and may be null. The const_cast is there for the walk; the lambda just reads.
int ChNextKey(const Channel* channel, float frame, float* out) {
    bool found = false;
    float best = FLT_MAX;
    ChEachLeaf(const_cast<Channel*>(channel), [&](Channel* c) {
        for (const ChannelKeyRecord& k : c->keys)
            if (k.frame > frame) {
                best = std::min(best, k.frame);
                found = true;
                // Keys ascend, so the first hit is this leaf's nearest and the rest can be
                // skipped.
                break;
            }
    });
    if (found && out) *out = best;
    return found;
}

int ChPreviousKey(const Channel* channel, float frame, float* out) {
    bool found = false;
    float best = -FLT_MAX;
    ChEachLeaf(const_cast<Channel*>(channel), [&](Channel* c) {
        // Walks backwards, so the first key before the frame is the leaf's latest such key.
        for (auto it = c->keys.rbegin(); it != c->keys.rend(); ++it)
            if (it->frame < frame) {
                best = std::max(best, it->frame);
                found = true;
                break;
            }
    });
    if (found && out) *out = best;
    return found;
}

void ChSortKeys(Channel* channel) {
    ChEachLeaf(channel, [](Channel* c) {
        // Keys already in order return early and stay unmarked, which saves a needless refresh.
        if (std::is_sorted(c->keys.begin(), c->keys.end(),
                           [](const ChannelKeyRecord& a, const ChannelKeyRecord& b) {
                               return a.frame < b.frame;
                           }))
            return;
        // Keys on equal frames keep the order they came in, and they are not spaced apart here.
        std::stable_sort(
            c->keys.begin(), c->keys.end(),
            [](const ChannelKeyRecord& a, const ChannelKeyRecord& b) { return a.frame < b.frame; });
        c->keysChanged = 1;
    });
}
