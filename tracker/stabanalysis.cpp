// Track analysis: each frame's reference, prediction, match and keys, in the order that lets
// several trackers share one frame buffer (old-segment patterns first, then the frame, then the
// current patterns, then the frame again), and the curve filters of the channel editor.
#include "tracker/stabanalysis.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "tracker/stabmatch.h"

#include <cmath>
#include <vector>

namespace {

// Turns pattern matches into keys on the channels of each tracker. A position found at frame f is
// stored as a shift, the reference plus drift at f - 1 minus that position, and prediction runs
// the same sum backwards. Where the reference key changes, a new segment starts and drift is keyed
// as well, so the next segment carries on from the old one. Trackers match against one shared
// frame buffer, so patterns are prepared before the frame is read into it. The channel filters
// build their result in a temporary channel and then replace the keys of the original.
bool HasKey(Channel* c, int f) {
    return ChGetKeyFromFrame(c, static_cast<float>(f)) != nullptr;
}

// True when f is governed by another reference key than f - 1, which makes f the first frame of a
// segment.
bool NewSegment(StabRecord* e, int t, int f) {
    return stabRefKeyFrame(e, t, f - 1) != stabRefKeyFrame(e, t, f);
}

// Rounds to two decimals with halves away from zero: -1.236 becomes -123.6, then -124.1, is cut to
// -124 and gives -1.24.
float Hundredth(double v) {
    const double s = v * 100;
    const double r = s < 0 ? std::trunc(s - 0.5) : std::trunc(s + 0.5);
    return static_cast<float>(r / 100);
}

bool CentreInsideCapture(StabRecord* e, int t, int f) {
    const StabTrackerRecord* r = &e->trackers[t];
    float x, y;
    stabSearchCentre(e, t, f, &x, &y);
    return stabIsInside(x, y, static_cast<float>(r->capX - r->capHalfWidth),
                        static_cast<float>(r->capY - r->capHalfHeight),
                        static_cast<float>(r->capX + r->capHalfWidth),
                        static_cast<float>(r->capY + r->capHalfHeight));
}

// Predicts, correlates; (x, y) the position found. 1 when found and accepted.
int Match(StabRecord* e, int t, int f, float* x, float* y, float stats[6]) {
    StabTrackerRecord* r = &e->trackers[t];
    float px, py;
    stabPredictPosition(e, t, f, &px, &py);
    // The search starts at whole pixels, so the prediction is rounded here; the pattern size and
    // the transform size both come from the tracker.
    return stabCrossCorrelate(e, t, e->trackedBuffer, stabRound(px), stabRound(py), e->frameWidth,
                              e->frameHeight, r->patch, r->capHalfWidth, r->capHalfHeight,
                              e->fftBuffer, r->fftWidth, r->fftHeight, stats, x, y, f);
}

void KeyDrift(StabRecord* e, int t, int f, float x, float y) {
    StabTrackerRecord* r = &e->trackers[t];
    // The drift makes up the gap between the rounded old reference and the place found: reference
    // 100.4, drift 2 and x 97 give 100 + 2 - 97 = 5. The value has to be set before ChKey puts a
    // key at f.
    ChSetValue(r->dx, static_cast<float>(stabRound(stabValue(r->refX, f - 1))) +
                          stabValue(r->dx, f - 1) - x);
    ChKey(r->dx, static_cast<float>(f), 1);
    ChSetValue(r->dy, static_cast<float>(stabRound(stabValue(r->refY, f - 1))) +
                          stabValue(r->dy, f - 1) - y);
    ChKey(r->dy, static_cast<float>(f), 1);
}

void RemoveDrift(StabTrackerRecord* r, int f) {
    ChRemoveKey(r->dx, static_cast<float>(f));
    ChRemoveKey(r->dy, static_cast<float>(f));
}

// Only the dx key is looked at; stabSnapReference locks dx and dy together, so one stands for
// both.
bool LockedDrift(StabTrackerRecord* r, int f) {
    ChannelKeyRecord* k = ChGetKeyFromFrame(r->dx, static_cast<float>(f));
    return k && ChKeyGetValueLock(k);
}

// An accepted match within a segment: key it and, for a moving reference, take the pattern again
// where it was found with the scores it gave as the ones to expect.
void Accept(StabRecord* e, int t, int f, float x, float y, const float stats[6]) {
    StabTrackerRecord* r = &e->trackers[t];
    stabKeyShift(e, t, f, x, y);
    if (r->fixedRef) return;
    float scores[6];
    // Copied out before the new capture, so stabParameters gets the scores of this match even if
    // capturing writes to crossScore.
    for (int i = 0; i < 6; ++i)
        scores[i] = r->crossScore[i];
    stabCaptureReference(e, t, f, r->fracX + x, r->fracY + y, r->capHalfWidth, r->capHalfHeight);
    stabParameters(e, t, scores, stats);
}

} // namespace

void stabSearchCentre(StabRecord* e, int t, int f, float* x, float* y) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) {
        *x = *y = 0;
        return;
    }
    // A track key without a shift key means the position was placed but not yet matched, so the
    // track channels give the centre. Otherwise the tracked position does.
    if (HasKey(r->trackX, f) && !HasKey(r->shiftX, f)) {
        *x = stabTrackX(e, t, f);
        *y = stabTrackY(e, t, f);
    } else {
        *x = stabTrackedX(e, t, f);
        *y = stabTrackedY(e, t, f);
    }
}

void stabKeyShift(StabRecord* e, int t, int f, float x, float y) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    // Summed in double and rounded once at the end. With reference 100, drift 2, fracX 0.25 and x
    // 97 the shift is 102 - 97.25 = 4.75.
    const double sx = static_cast<double>(stabValue(r->refX, f - 1)) + stabValue(r->dx, f - 1) -
                      (static_cast<double>(r->fracX) + x);
    const double sy = static_cast<double>(stabValue(r->refY, f - 1)) + stabValue(r->dy, f - 1) -
                      (static_cast<double>(r->fracY) + y);
    ChSetValue(r->shiftX, Hundredth(sx));
    ChKey(r->shiftX, static_cast<float>(f), 1);
    ChSetValue(r->shiftY, Hundredth(sy));
    ChKey(r->shiftY, static_cast<float>(f), 1);
}

void stabPredictPosition(StabRecord* e, int t, int f, float* x, float* y) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) {
        *x = *y = 0;
        return;
    }
    // A key on either axis is enough to take both coordinates from the track channels. Without one
    // the shift formula is reversed: 100 + 2 - 4.75 predicts 97.25.
    if (HasKey(r->trackX, f) || HasKey(r->trackY, f)) {
        *x = stabValue(r->trackX, f);
        *y = stabValue(r->trackY, f);
        return;
    }
    *x = stabValue(r->refX, f - 1) + stabValue(r->dx, f - 1) - stabValue(r->shiftX, f);
    *y = stabValue(r->refY, f - 1) + stabValue(r->dy, f - 1) - stabValue(r->shiftY, f);
}

void stabAnalyzeTracks(StabRecord* e, int f) {
    if (!e || !e->trackers) return;
    const int n = e->trackerCount;
    // Worked out once, before any key is written, so that all the steps below sort the trackers
    // into starting and continuing ones in the same way.
    std::vector<char> fresh(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t)
        fresh[static_cast<size_t>(t)] = NewSegment(e, t, f);
    // 1. Patterns of the segments that end here.
    for (int t = 0; t < n; ++t)
        if (e->trackers[t].active && stabRefKeyFrame(e, t, f) != 0 && fresh[static_cast<size_t>(t)])
            stabPrepareReference(e, t, f - 1);
    // 2. The segment starts, matched with the old patterns.
    stabReadTracked(e, f, e->trackedBuffer);
    for (int t = 0; t < n; ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        if (!r->active) {
            // An inactive tracker loses its drift keys at f, while its shift keys are left alone.
            RemoveDrift(r, f);
            continue;
        }
        if (!fresh[static_cast<size_t>(t)]) continue;
        // A locked drift marks a reference that was set on purpose at f. It is not matched again;
        // the shift is keyed from that reference as the position found.
        if (LockedDrift(r, f)) {
            stabKeyShift(e, t, f, stabValue(r->refX, f), stabValue(r->refY, f));
            continue;
        }
        float x, y, stats[6];
        if (Match(e, t, f, &x, &y, stats)) {
            stabKeyShift(e, t, f, x, y);
            KeyDrift(e, t, f, x, y);
        } else {
            // A failed match must leave neither drift nor shift at f, or keys from an earlier run
            // would pass for a result.
            RemoveDrift(r, f);
            stabRemShift(e, t, f);
        }
    }
    // 3. The patterns of the segments that go on (may read a reference frame).
    for (int t = 0; t < n; ++t)
        if (e->trackers[t].active && !fresh[static_cast<size_t>(t)]) stabPrepareReference(e, t, f);
    // 4. The frame again, and the trackers within their segments.
    stabReadTracked(e, f, e->trackedBuffer);
    for (int t = 0; t < n; ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        if (!r->active || fresh[static_cast<size_t>(t)]) continue;
        // On the frame the pattern was taken from, the capture position is the answer, so no
        // correlation runs. autoScore then stands in as the score of the match.
        if (f == r->capFrame && CentreInsideCapture(e, t, f)) {
            for (int i = 0; i < 6; ++i)
                r->crossScore[i] = r->autoScore[i];
            stabKeyShift(e, t, f, static_cast<float>(r->capX), static_cast<float>(r->capY));
            continue;
        }
        float x, y, stats[6];
        if (Match(e, t, f, &x, &y, stats))
            Accept(e, t, f, x, y, stats);
        else
            stabRemShift(e, t, f);
    }
}

// The analysis for a single tracker, with the same rules as stabAnalyzeTracks. Frames with no
// reference key are left untouched, and each failed match ends in the stabRemShift at the bottom.
void stabTrackFrame(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r || stabRefKeyFrame(e, t, f) == 0) return;
    float x, y, stats[6];
    if (!NewSegment(e, t, f)) {
        RemoveDrift(r, f);
        stabPrepareReference(e, t, f);
        if (f == r->capFrame && CentreInsideCapture(e, t, f)) {
            for (int i = 0; i < 6; ++i)
                r->crossScore[i] = r->autoScore[i];
            stabKeyShift(e, t, f, static_cast<float>(r->capX), static_cast<float>(r->capY));
            return;
        }
        // Read after the pattern is prepared, since preparing may load a reference frame into the
        // shared buffer. The capture frame returns above without needing this read.
        stabReadTracked(e, f, e->trackedBuffer);
        if (Match(e, t, f, &x, &y, stats)) {
            Accept(e, t, f, x, y, stats);
            return;
        }
    } else {
        if (LockedDrift(r, f)) {
            stabKeyShift(e, t, f, stabValue(r->refX, f), stabValue(r->refY, f));
            return;
        }
        // The first frame of a segment is matched with the pattern that served f - 1, which ties
        // the new reference to the old one.
        stabPrepareReference(e, t, f - 1);
        stabReadTracked(e, f, e->trackedBuffer);
        if (Match(e, t, f, &x, &y, stats)) {
            stabKeyShift(e, t, f, x, y);
            KeyDrift(e, t, f, x, y);
            return;
        }
        RemoveDrift(r, f);
    }
    stabRemShift(e, t, f);
}

// Judges f again under a new tolerance, given in percent, so 85 is passed on as 0.85. Tracking is
// repeated only when failFrame holds another frame; otherwise the stored scores and position are
// reused. Returns 1 when this judgement adds or removes the shift key and 0 when it leaves things
// as they are.
int stabCheckMatch(StabRecord* e, int t, int f, float tolerance) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return 0;
    if (f != r->failFrame) stabTrackFrame(e, t, f);
    if (r->failFrame == f && stabIsMatch(e, t, r->failCross, r->failStats, tolerance / 100)) {
        if (!HasKey(r->shiftX, f)) {
            stabKeyShift(e, t, f, r->failX, r->failY);
            return 1;
        }
        return 0;
    }
    if (HasKey(r->shiftX, f)) {
        stabRemShift(e, t, f);
        return 1;
    }
    return 0;
}

void stabSnapReference(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    CeBackupChannel(e->editor);
    // Read before stabSetRef and the new drift change the channels. The reference moves to the
    // matched position and the old shift becomes the drift, so their sum stays put: 100 + 2 with
    // shift 4.75 becomes 97.25 + 4.75.
    const float sx = stabValue(r->shiftX, f), sy = stabValue(r->shiftY, f);
    stabSetRef(e, t, f, stabValue(r->refX, f - 1) + stabValue(r->dx, f - 1) - sx,
               stabValue(r->refY, f - 1) + stabValue(r->dy, f - 1) - sy,
               stabValue(r->trackWidth, f), stabValue(r->trackHeight, f));
    ChSetValue(r->dx, sx);
    ChSetValue(r->dy, sy);
    if (e->autoKey) {
        for (Channel* c : {r->refX, r->refY, r->dx, r->dy})
            ChKey(c, static_cast<float>(f), 1);
        // The lock is what makes later analysis keep this reference through LockedDrift instead of
        // matching f again.
        ChKeySetValueLock(ChGetKeyFromFrame(r->dx, static_cast<float>(f)), 1);
        ChKeySetValueLock(ChGetKeyFromFrame(r->dy, static_cast<float>(f)), 1);
    }
}

namespace {

// Keys after frame 0, and the first and last of them.
int KeyRange(Channel* c, float* first, float* last) {
    // Relies on the keys being stored in frame order. With a count of 0, first and last are not
    // written, so callers test the count before using them.
    int count = 0;
    for (const ChannelKeyRecord& k : c->keys)
        if (k.frame > CH_SAME_FRAME) {
            if (!count) *first = k.frame;
            *last = k.frame;
            ++count;
        }
    return count;
}

void Filter(Channel* c, int n, bool jitter) {
    if (!c || ChIsGroup(c)) return;
    float first = 0, last = 0;
    if (!KeyRange(c, &first, &last)) return;
    if (n < 1) n = 1;
    // Results go to a temporary channel because each average must read the original curve, not
    // frames already filtered.
    Channel* tmp = ChAllocate("tmp");
    ChCopyInnars(c, tmp);
    ChClear(tmp);
    const int b = n / 2;
    // Weights rise to the centre and fall again. For n = 5, b is 2, cw is 5/3 and the weights go
    // as 1, 2, 3, 2, 1. For n = 4 they go as 1, 2, 3, 1 over offsets -2 to 1, so an even window
    // leans towards earlier frames. Dividing by the sum cancels cw.
    const double cw = static_cast<double>(n) / (b + 1);
    // Only whole frames within the key range are filled: keys from 2.5 to 6.2 give frames 3 to 6.
    for (int F = static_cast<int>(std::ceil(first)); F <= static_cast<int>(std::floor(last)); ++F) {
        double sum = 0, weights = 0;
        for (int i = 0; i < n; ++i) {
            const double w = i <= b ? cw * (i + 1) : cw * (n - i);
            sum += w * ChGetInterpolatedValue(c, static_cast<float>(F + i - b));
            weights += w;
        }
        const double avg = sum / weights;
        const double v = jitter ? ChGetInterpolatedValue(c, static_cast<float>(F)) - avg : avg;
        ChSetValue(tmp, static_cast<float>(v));
        ChKey(tmp, static_cast<float>(F), 1);
    }
    ChClear(c);
    ChCopyKeys(tmp, c, 0);
    ChDispose(&tmp);
}

template <typename Op>
void EachSelectedLeaf(ChannelEditorRecord* editor, Op op) {
    Channel* root = CeGetTopLevelChannel(editor);
    if (!root) return;
    CeBackupChannel(editor);
    // The leaves are gathered before any is changed, so the walk never runs over channels being
    // rewritten. One backup, taken first, covers the whole operation.
    std::vector<Channel*> leaves;
    int depth = 0;
    for (Channel* c = root; c; c = ChGetNext(root, c, &depth))
        if (!ChIsGroup(c) && ChGetSelected(c)) leaves.push_back(c);
    for (Channel* c : leaves)
        op(c);
}

} // namespace

void stabAverageChannel(Channel* c, int n) {
    Filter(c, n, false);
}

void stabJitterChannel(Channel* c, int n) {
    Filter(c, n, true);
}

void stabReverseChannel(Channel* c) {
    if (!c || ChIsGroup(c)) return;
    float first = 0, last = 0;
    const int k = KeyRange(c, &first, &last);
    if (!k) return;
    Channel* tmp = ChAllocate("tmp");
    ChCopyInnars(c, tmp);
    ChClear(tmp);
    for (const ChannelKeyRecord& key : c->keys) {
        if (key.frame <= CH_SAME_FRAME) continue;
        ChSetValue(tmp, key.value);
        // Mirrors by the number of keys: with keys on frames 1 to 5, k is 5 and the key on frame 2
        // moves to 4.
        ChKey(tmp, static_cast<float>(k) - key.frame + 1, 1);
    }
    ChClear(c);
    ChCopyKeys(tmp, c, 0);
    ChDispose(&tmp);
}

void stabAverageSelected(ChannelEditorRecord* editor, int n) {
    EachSelectedLeaf(editor, [n](Channel* c) { stabAverageChannel(c, n); });
}
void stabJitterSelected(ChannelEditorRecord* editor, int n) {
    EachSelectedLeaf(editor, [n](Channel* c) { stabJitterChannel(c, n); });
}
void stabNegateSelected(ChannelEditorRecord* editor) {
    EachSelectedLeaf(editor, [](Channel* c) { ChScaleValues(c, 0, -1.0f); });
}
void stabReverseSelected(ChannelEditorRecord* editor) {
    EachSelectedLeaf(editor, [](Channel* c) { stabReverseChannel(c); });
}

// Gives the part of a W by H area left after a shift, less one more pixel on the exposed side.
// With W = 100, dx = 3 leaves columns 4 to 99 and dx = -3 leaves 0 to 95; a zero shift keeps the
// full extent. Returns null, with rect unwritten, when nothing remains, as for dx = 99.
Rect* stabShiftRect(Rect* rect, int W, int H, int dx, int dy) {
    int x1 = 0, x2 = W - 1, y1 = 0, y2 = H - 1;
    if (dx != 0) {
        const int s = dx > 0 ? dx + 1 : dx - 1;
        if (s >= W || s <= -W) return nullptr;
        if (dx < 0)
            x2 = W + s - 1;
        else
            x1 = s;
    }
    if (dy != 0) {
        const int s = dy > 0 ? dy + 1 : dy - 1;
        if (s >= H || s <= -H) return nullptr;
        if (dy < 0)
            y2 = H + s - 1;
        else
            y1 = s;
    }
    return setRect(rect, x1, y1, x2, y2);
}
