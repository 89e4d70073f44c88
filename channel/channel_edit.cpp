// Key editing and bulk operations: moves (one key, or with its neighbours following), box
// deletion, offset, scaling, rounding, reversal, key copies and tree comparisons. Every change
// respects the per-key locks, the clipping and the minimum key spacing, and marks the keys
// changed so that slopes and segments are recomputed at the next evaluation.
#include "channel/channel.h"
#include "channel/walk.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The proportional move's gesture: a snapshot of the channel and the bounds fixed at its start.
Channel* snapshot = nullptr;
// Inclusive indices of the keys within the radius when the drag began; the starting pair 0 and -1
// is an empty range.
int gestureLo = 0, gestureHi = -1;
// The grabbed key's value at the start of the drag, from which the whole displacement is measured.
float gestureValue = 0;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
float roundHalfAway(float x) {
    return x >= 0 ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
}

// Makes frames strictly increasing again after a bulk change. Two keys on frame 5 become 4.998 and
// 5, since the earlier key steps back from its follower.
void restoreSpacing(std::vector<ChannelKeyRecord>& k) {
    for (size_t j = 0; j < k.size(); ++j) {
        if (j > 0 && k[j - 1].frame >= k[j].frame) k[j].frame = k[j - 1].frame + CH_KEY_SPACING;
        if (j + 1 < k.size() && k[j + 1].frame <= k[j].frame)
            k[j].frame = k[j + 1].frame - CH_KEY_SPACING;
    }
    // One pass cannot part three keys on one frame, nor keys moved past a frame-locked key:
    // such keys are put back in frame order and spaced, so that they are never used unsorted.
    bool sorted = true;
    for (size_t j = 1; j < k.size(); ++j)
        sorted = sorted && k[j - 1].frame < k[j].frame;
    // Three keys on frame 10 leave the first pass as 9.998, 9.998 and 10, which is not strictly
    // increasing; the steps below turn them into about 9.998, 10 and 10.002.
    if (sorted) return;
    // Stable, so keys that share a frame keep their relative order.
    std::stable_sort(k.begin(), k.end(), [](const ChannelKeyRecord& a, const ChannelKeyRecord& b) {
        return a.frame < b.frame;
    });
    for (size_t j = 1; j < k.size(); ++j)
        if (k[j].frame < k[j - 1].frame + CH_KEY_SPACING)
            k[j].frame = k[j - 1].frame + CH_KEY_SPACING;
}

// Recurses from a group to its leaves. The factor is limited on the group's whole range first, so
// its leaves start from one common factor; each node below may then limit it further by its own
// clipping.
void scaleFrames(Channel* c, float pivot, float s) {
    float first = FLT_MAX, last = -FLT_MAX;
    float clipFirst, clipLast;
    // A leaf's range call widens what it is given, hence the reversed starting limits. With pivot
    // 0, last key 100, clip end 200 and factor 3, the factor becomes 200 / 100 = 2.
    if (ChFrameRange(c, &first, &last, 0, 0) && ChGetFrameClipping(c, &clipFirst, &clipLast)) {
        if ((first - pivot) * s + pivot < clipFirst && first != pivot)
            s = (clipFirst - pivot) / (first - pivot);
        else if ((last - pivot) * s + pivot > clipLast && last != pivot)
            s = (clipLast - pivot) / (last - pivot);
    }
    if (c->child) {
        for (Channel* k = c->child; k; k = k->brother)
            scaleFrames(k, pivot, s);
        return;
    }
    std::vector<ChannelKeyRecord>& k = c->keys;
    // The limited factor can turn out zero or negative when the pivot lies outside the clip range;
    // scaling by it would merge or mirror the keys.
    if (k.empty() || !(s > 0)) return;
    // Refuses to squeeze the keys into less than half a frame: keys at 10 and 12 with factor 0.2
    // would span 0.4, so they stay. A lone key is judged by its distance from the pivot.
    if (k.size() == 1 ? std::fabs(k[0].frame - pivot) * s < 0.5f
                      : (k.back().frame - k.front().frame) * s < 0.5f)
        return;
    for (ChannelKeyRecord& key : k) {
        key.frame = (key.frame - pivot) * s + pivot;
        // Slopes are value per frame, so stretching time by 4 turns a slope of 2 into 0.5.
        // Automatic ones are left to the refresh.
        if (!key.rightAutomatic) key.rightSlope /= s;
        if (!key.leftAutomatic) key.leftSlope /= s;
    }
    c->keysChanged = 1;
}

// Exact comparison of what was stored. Slopes count even when automatic and are not refreshed
// here; locks, cubic coefficients and channel settings do not count.
bool compareLeaves(const Channel* a, const Channel* b) {
    if (a->keys.size() != b->keys.size()) return false;
    for (size_t i = 0; i < a->keys.size(); ++i) {
        const ChannelKeyRecord& x = a->keys[i];
        const ChannelKeyRecord& y = b->keys[i];
        if (x.value != y.value || x.frame != y.frame || x.broken != y.broken ||
            x.leftAutomatic != y.leftAutomatic || x.rightAutomatic != y.rightAutomatic ||
            x.leftSlope != y.leftSlope || x.rightSlope != y.rightSlope)
            return false;
    }
    return true;
}

// Walks two trees child by child while both lists last; leafTest decides for two leaves.
template <typename Fn>
bool compareTrees(const Channel* a, const Channel* b, Fn leafTest) {
    // Two null trees are equal; null against a channel is not.
    if (!a || !b) return a == b;
    if (!a->child && !b->child) return leafTest(a, b);
    if (!a->child || !b->child) return false;
    for (const Channel *x = a->child, *y = b->child; x && y; x = x->brother, y = y->brother)
        if (!compareTrees(x, y, leafTest)) return false;
    return true;
}

} // namespace

// Holds the key between its neighbours, so the order and the caller's index stay valid. With
// neighbours at 10 and 20, a move to 25 ends at 19.998.
void ChMoveKey(Channel* channel, int index, float frame, float value) {
    ChannelKeyRecord* key = ChGetKeyFromIndex(channel, index);
    if (!key || (key->frameLock && key->valueLock)) return;
    std::vector<ChannelKeyRecord>& k = channel->keys;
    size_t i = static_cast<size_t>(index);
    if (!key->frameLock) {
        // Clipping comes before the neighbour test, so where the two disagree the neighbour's
        // limit wins.
        float f = ChClipFrame(channel, frame);
        if (i > 0 && f < k[i - 1].frame + CH_KEY_SPACING)
            f = k[i - 1].frame + CH_KEY_SPACING;
        else if (i + 1 < k.size() && f > k[i + 1].frame - CH_KEY_SPACING)
            f = k[i + 1].frame - CH_KEY_SPACING;
        key->frame = f;
    }
    if (!key->valueLock) key->value = ChClipValue(channel, value);
    channel->lastModifiedKey = index;
    channel->keysChanged = 1;
}

// Moves one key's value and lets those within radius follow with a smooth falloff. The snapshot is
// shared by all channels, so one drag runs at a time.
void ChPropMoveKey(Channel* channel, int index, float value, float radius, int start, int reset) {
    if (reset) {
        // Empties the snapshot but keeps the object, which the next start fills again.
        if (snapshot) ChClear(snapshot);
        return;
    }
    ChannelKeyRecord* key = ChGetKeyFromIndex(channel, index);
    if (!key || key->valueLock) return;
    float v = ChClipValue(channel, value);
    float f = key->frame;
    std::vector<ChannelKeyRecord>& k = channel->keys;
    if (start || !snapshot) {
        if (!snapshot) snapshot = ChAllocate("temp");
        if (!snapshot) return;
        // Has to happen before any value changes, since the followers are computed from these
        // stored values.
        ChCopyInnars(channel, snapshot);
        gestureValue = key->value;
        gestureLo = 0;
        // Keys exactly on the radius are inside: with keys at 0, 10, 20, 30 and 40, grabbing 20
        // with radius 10 gives the bounds 1 and 3.
        while (gestureLo < static_cast<int>(k.size()) && k[gestureLo].frame < f - radius)
            ++gestureLo;
        gestureHi = static_cast<int>(k.size()) - 1;
        while (gestureHi >= 0 && k[gestureHi].frame > f + radius)
            --gestureHi;
    }
    // Keys may have come or gone since the snapshot; the smaller count keeps both index uses in
    // range.
    int n = std::min(static_cast<int>(k.size()), static_cast<int>(snapshot->keys.size()));
    auto follow = [&](int i) {
        if (i < 0 || i >= n || radius <= 0) return;
        float d = std::fabs(k[i].frame - f);
        // Half a cosine wave: the weight is 1 at the grabbed key, 0.5 at half the radius and 0 at
        // the radius.
        float w = (1.0f - std::cos((1.0f - d / radius) * static_cast<float>(M_PI))) / 2.0f;
        // Starts from the snapshot and not from the present value, so repeated calls in one drag
        // do not add up.
        k[i].value = snapshot->keys[i].value + (v - gestureValue) * w;
    };
    for (int i = index - 1; i >= gestureLo; --i)
        follow(i);
    for (int i = index + 1; i <= gestureHi; ++i)
        follow(i);
    key->value = v;
    channel->keysChanged = 1;
    channel->lastModifiedKey = index;
}

int ChRemoveKeys(Channel* channel, float firstFrame, float lowValue, float lastFrame,
                 float highValue, float currentFrame) {
    if (!channel || channel->child) return 0;
    int any = 0;
    for (size_t i = 0; i < channel->keys.size();) {
        const ChannelKeyRecord& k = channel->keys[i];
        // The box is widened by the tolerance on all four sides, so a key lying on an edge is
        // taken.
        if (!k.deleteLock && k.frame > firstFrame - CH_SAME_FRAME &&
            k.frame < lastFrame + CH_SAME_FRAME && k.value > lowValue - CH_SAME_FRAME &&
            k.value < highValue + CH_SAME_FRAME) {
            // The next key slides into place i, which is why this branch does not advance i.
            channel->keys.erase(channel->keys.begin() + static_cast<long>(i));
            channel->keysChanged = 1;
            channel->lastModifiedKey = -1;
            any = 1;
            // The callbacks run in mid-loop, once per removed key. The loop reads the channel
            // again afterwards, so a callback must leave it alive.
            ChCallPrivateCallback(channel, CH_REASON_REMOVED, static_cast<int>(i), currentFrame);
            ChCallUpdateCallback(channel, currentFrame);
        } else {
            ++i;
        }
    }
    return any;
}

void ChOffset(Channel* channel, float frameOffset, float valueOffset) {
    ChEachLeaf(channel, [=](Channel* c) {
        for (ChannelKeyRecord& k : c->keys) {
            if (!k.frameLock) k.frame = ChClipFrame(c, k.frame + frameOffset);
            if (!k.valueLock) k.value = ChClipValue(c, k.value + valueOffset);
        }
        // Clipping can pile several keys onto the same limit frame, and locked keys stay while
        // others pass them; both are sorted out here.
        restoreSpacing(c->keys);
        c->keysChanged = 1;
    });
}

void ChScaleFrames(Channel* channel, float pivot, float factor) {
    // The negated test also turns away NaN, which a plain factor <= 0 would let through.
    if (!channel || !(factor > 0)) return;
    scaleFrames(channel, pivot, factor);
}

void ChScaleValues(Channel* channel, float pivot, float factor) {
    if (!channel || channel->child) return;
    for (ChannelKeyRecord& k : channel->keys) {
        if (k.valueLock) continue;
        // The distance from the pivot is scaled: value 6 about pivot 2 with factor 3 gives 14.
        // Slopes take the factor alone, as the pivot adds no steepness.
        k.value = ChClipValue(channel, (k.value - pivot) * factor + pivot);
        if (!k.rightAutomatic) k.rightSlope *= factor;
        if (!k.leftAutomatic) k.leftSlope *= factor;
    }
    channel->keysChanged = 1;
}

void ChScaleTruncateValues(Channel* channel, float factor) {
    if (!channel || channel->child) return;
    for (ChannelKeyRecord& k : channel->keys) {
        // Scales about zero and rounds to a whole number before clipping, so a fractional clip
        // limit can still give a fractional value.
        k.value = ChClipValue(channel, roundHalfAway(k.value * factor));
        if (!k.rightAutomatic) k.rightSlope *= factor;
        if (!k.leftAutomatic) k.leftSlope *= factor;
    }
    channel->keysChanged = 1;
}

void ChScaleTruncateFrames(Channel* channel, float factor) {
    // Zero is refused because the slopes are divided by the factor.
    if (!channel || channel->child || factor == 0) return;
    for (ChannelKeyRecord& k : channel->keys) {
        // Frames 10 and 11 with factor 0.1 both round to 1.
        k.frame = ChClipFrame(channel, roundHalfAway(k.frame * factor));
        if (!k.rightAutomatic) k.rightSlope /= factor;
        if (!k.leftAutomatic) k.leftSlope /= factor;
    }
    // Rounding can put two keys on one frame: the spacing is restored as an offset does.
    restoreSpacing(channel->keys);
    channel->keysChanged = 1;
}

// Mirrors the keys in time about the middle of their range: frames 0, 10 and 30 become 0, 20 and
// 30, each value travelling with its key.
void ChInverse(Channel* channel) {
    ChEachLeaf(channel, [](Channel* c) {
        if (c->keys.empty()) return;
        float mid = (c->keys.front().frame + c->keys.back().frame) / 2.0f;
        float sum = mid * 2.0f;
        // Mirroring turns the order round, so the vector is reversed too and the frames end up
        // ascending.
        std::reverse(c->keys.begin(), c->keys.end());
        for (ChannelKeyRecord& k : c->keys)
            k.frame = sum - k.frame;
        c->keysChanged = 1;
    });
}

void ChCopyKeys(const Channel* source, Channel* target, int reverse) {
    if (!source || !target || target->child) return;
    target->keys = source->keys;
    if (reverse) std::reverse(target->keys.begin(), target->keys.end());
}

int ChCompareChannels(const Channel* a, const Channel* b) {
    return compareTrees(a, b, compareLeaves);
}

int ChCompareCurrentValues(const Channel* a, const Channel* b) {
    return compareTrees(a, b, [](const Channel* x, const Channel* y) {
        // Current values get a small tolerance, unlike the exact test on keys.
        return std::fabs(x->value - y->value) < 0.0001f;
    });
}

// Pairs the two trees by position, not by name, and stops at the shorter list. A leaf facing a
// group copies nothing.
void ChCopyCurrentValues(const Channel* source, Channel* target) {
    if (!source || !target) return;
    if (!source->child && !target->child) {
        ChSetValue(target, source->value);
        return;
    }
    const Channel* s = source->child;
    Channel* t = target->child;
    for (; s && t; s = s->brother, t = t->brother)
        ChCopyCurrentValues(s, t);
}
