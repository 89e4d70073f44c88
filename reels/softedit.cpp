// Derived clips and their frame tables: the montage builders, shot and transition lookups,
// timewarp clips, the assembly of core records by compute mode, commit, removal from the desktop
// and the background render queue.
#include "reels/softedit.h"

#include "base/clock.h"
#include "base/error.h"
#include "clip/cliphooks.h"
#include "clip/moclasses.h"
#include "clip/softclip.h"
#include "reels/reeldraw.h"
#include "reels/roles.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

int GlobalComputeMode = 0;
int SoftEditTask = 0;
uint32_t SoftEditTaskTimeToElaps = 0;

namespace {

constexpr int SOFTEDIT_RESERVED_FRAMES = 10;
constexpr uint32_t STATE_FLAGS = 0x800 | 0x1000; // what an entry's picture shows of its state

std::vector<MoClip*> Pending; // clips waiting for the background pass, one reference each
// The background pass renders in mode 1 only what is still missing: frames rendered earlier stay.
bool FillOnly = false;

void TakeRef(int frame) {
    if (frame >= SOFTEDIT_RESERVED_FRAMES) ReelFrameRefs.incRef(frame);
}
void DropRef(int frame) {
    if (frame >= SOFTEDIT_RESERVED_FRAMES) ReelFrameRefs.decRef(frame);
}

// A new clip joins the clip server, which then holds it; the caller holds one reference.
template <class T>
T* Made(T* clip) {
    clip->ref();
    if (MoClipServer* s = MoClip::getServer()) s->registerObject(clip);
    return clip;
}

bool IsMontage(const MoClip* c) {
    return c && c->isA(MB_CLASS_MONTAGE);
}
bool IsTimewarp(const MoClip* c) {
    return c && c->isA(MB_CLASS_VTW);
}
bool IsEdit(const MoClip* c) {
    return c && c->isA(MB_CLASS_VEDIT);
}

// ---- Layout of a montage --------------------------------------------------------------------

struct ShotPlace {
    int start, end; // montage frames the shot covers
    int trxAfter;   // transition joining it to the next shot, or -1
};

// Shots end to end; a transition whose last frame is a shot's last frame overlaps that shot's end
// with the next shot's start.
std::vector<ShotPlace> Layout(MoMontage* m, int* total) {
    std::vector<ShotPlace> places;
    int cursor = 0;
    const int n = m->getNumberShots();
    for (int k = 0; k < n; ++k) {
        ShotPlace p{cursor, cursor + m->getShot(k)->length() - 1, -1};
        cursor = p.end + 1;
        if (k + 1 < n)
            for (int t = 0; t < m->getNumberTransitions(); ++t) {
                const MoTransition* x = m->getTransition(t);
                // It must lie inside both shots (a stored montage may say otherwise).
                if (x->length > 0 && x->position + x->length - 1 == p.end &&
                    x->position >= p.start && m->getShot(k + 1)->length() >= x->length) {
                    p.trxAfter = t;
                    cursor = x->position;
                    break;
                }
            }
        places.push_back(p);
    }
    if (total) *total = std::max(0, cursor);
    return places;
}

// Which transition follows each shot, kept across a change of the shots' ranges.
std::vector<int> Joins(MoMontage* m) {
    std::vector<int> joins;
    for (const ShotPlace& p : Layout(m, nullptr))
        joins.push_back(p.trxAfter);
    return joins;
}

// Puts every transition back at the end of the shot it follows.
void PlaceTransitions(MoMontage* m, const std::vector<int>& joins) {
    int cursor = 0;
    for (int k = 0; k < m->getNumberShots(); ++k) {
        const int end = cursor + m->getShot(k)->length() - 1;
        cursor = end + 1;
        if (k < int(joins.size()) && joins[size_t(k)] >= 0) {
            MoTransition* t = m->getTransition(joins[size_t(k)]);
            t->position = end - t->length + 1;
            cursor = t->position;
        }
    }
    m->touch();
}

// A transition must fit inside both shots it joins (joins: the transition after each shot),
// beside the other transition of each.
void CheckTransitions(MoMontage* m, const std::vector<int>& joins) {
    auto length = [&](int k) {
        return k >= 0 && k < int(joins.size()) && joins[size_t(k)] >= 0
                   ? m->getTransition(joins[size_t(k)])->length
                   : 0;
    };
    for (int k = 0; k < m->getNumberShots(); ++k) {
        const int out = length(k), in = length(k - 1);
        if (m->getShot(k)->length() < 1 || out + in > m->getShot(k)->length())
            Error(ERR_SOFT_TRX_LENGTH, std::max(in, out));
    }
}

// ---- Building montages ----------------------------------------------------------------------

struct Part {
    MoClip* clip;
    int first, last;
    MoTransition* after; // joins this part to the next (copied into the montage)
};

// Parts of a new montage: ranges of clips, montages flattened into their shots.
class Builder {
public:
    // Appends frames first..last of a clip; false when the range leaves the clip.
    bool Append(MoClip* clip, int first, int last) {
        if (!clip) return false;
        if (last < first) return true; // an empty range adds nothing
        const int n = softGetLength(clip);
        if (first < 0 || last >= n) return false;
        if (!IsMontage(clip)) {
            parts_.push_back({clip, first, last, nullptr});
            return true;
        }
        auto* m = static_cast<MoMontage*>(clip);
        const std::vector<ShotPlace> places = Layout(m, nullptr);
        const size_t begin = parts_.size();
        for (size_t k = 0; k < places.size(); ++k) {
            MoShot* s = m->getShot(int(k));
            int lo = std::max(first, places[k].start), hi = std::min(last, places[k].end);
            // A range that ends or starts inside a transition keeps, there, the shot on its
            // own side: the outgoing one up to a range's end, the incoming one from its start.
            if (k > 0 && places[k - 1].trxAfter >= 0) {
                const MoTransition* t = m->getTransition(places[k - 1].trxAfter);
                if (last < t->position + t->length - 1 && last >= t->position)
                    lo = std::max(lo, t->position + t->length);
            }
            if (places[k].trxAfter >= 0) {
                const MoTransition* t = m->getTransition(places[k].trxAfter);
                if (first > t->position && first <= places[k].end)
                    hi = std::min(hi, t->position - 1);
            }
            if (lo > hi) continue;
            const int from = s->getFirst() + (lo - places[k].start);
            MoTransition* after = nullptr;
            if (places[k].trxAfter >= 0) {
                const MoTransition* t = m->getTransition(places[k].trxAfter);
                if (t->position >= first && t->position + t->length - 1 <= last &&
                    hi == places[k].end)
                    after = Copy(t);
            }
            parts_.push_back({s->clip().get(), from, from + (hi - lo), after});
        }
        // The last part joins nothing inside this range.
        if (parts_.size() > begin && parts_.back().after) {
            parts_.back().after->unref();
            parts_.back().after = nullptr;
        }
        return true;
    }

    // Joins the last part to the next one appended by a new transition.
    void Join(MoTransition* t) {
        if (parts_.empty()) return;
        t->ref();
        if (parts_.back().after) parts_.back().after->unref();
        parts_.back().after = t;
    }
    size_t Size() const { return parts_.size(); }
    const Part& At(size_t i) const { return parts_[i]; }

    // The montage of the parts under a name, and the transition after each shot (joins may be
    // null); null when nothing was appended.
    MoMontage* Build(const char* name, std::vector<int>* joinsOut = nullptr) {
        if (parts_.empty()) return nullptr;
        // A montage joined to itself doubles: one longer than a clip can hold is refused before
        // it is made (its transitions only shorten it, by far less than the limit).
        int64_t frames = 0;
        for (const Part& p : parts_)
            frames += int64_t(p.last) - p.first + 1;
        ClipRefuseLength(frames);
        auto* m = new MoMontage();
        std::vector<int> joins;
        for (Part& p : parts_) {
            m->addShot(new MoShot(p.clip, p.first, p.last));
            if (p.after && &p != &parts_.back()) {
                m->addTransition(p.after);
                joins.push_back(m->getNumberTransitions() - 1);
            } else {
                joins.push_back(-1);
            }
        }
        PlaceTransitions(m, joins);
        m->rename(name, 0);
        if (joinsOut) *joinsOut = joins;
        return Made(m);
    }

    ~Builder() {
        for (Part& p : parts_)
            if (p.after) p.after->unref();
    }

    static MoTransition* Copy(const MoTransition* t) {
        MoTransition* c = t->isA(MB_CLASS_DISSOLVE) ? new MoDissolve() : new MoTransition();
        c->position = t->position;
        c->length = t->length;
        c->type = t->type;
        c->renderMode = t->renderMode;
        c->curveName = t->curveName;
        c->frames = t->frames;
        c->ref();
        return c;
    }

private:
    std::vector<Part> parts_;
};

// True when `clip` is `target` or is built from it.
bool Uses(MoClip* clip, const MoClip* target, int depth = 0) {
    if (!clip || depth > 64) return false;
    if (clip == target) return true;
    if (IsMontage(clip)) {
        auto* m = static_cast<MoMontage*>(clip);
        for (int k = 0; k < m->getNumberShots(); ++k)
            if (Uses(m->getShot(k)->clip().get(), target, depth + 1)) return true;
    }
    for (int i = 0; i < clip->GetNumberInputClips(); ++i)
        if (Uses(clip->GetInputClip(i).get(), target, depth + 1)) return true;
    return false;
}

// ---- Frame tables ----------------------------------------------------------------------------

ClipRecord* RecordOf(MoClip* clip) {
    return ReelClipOfObject(clip, nullptr, nullptr);
}

// A clip's name: its object's, else the one its record was given on the reels.
const char* NameOf(MoClip* clip) {
    if (const char* n = clip ? clip->getName() : nullptr) return n;
    const ClipRecord* c = RecordOf(clip);
    return c && c->name[0] ? c->name : nullptr;
}

// The clip's record, made off the desktop (empty) when it has none.
ClipRecord* EnsureRecord(MoClip* clip) {
    if (ClipRecord* c = RecordOf(clip)) return c;
    if (clip->restoreFromSavedFrames(REEL_OFF_DESKTOP, -1, nullptr, 0) != 0) return nullptr;
    return RecordOf(clip);
}

// Replaces a record's entries; the new entries' references are already taken.
void SetTable(ClipRecord* c, const std::vector<ClipFrameRecord>& entries) {
    std::vector<int> old;
    for (int i = 0; i < c->Frames; ++i)
        old.push_back(c->table[i].No);
    // ClipFramePtr belongs to the page whose clip grew last, unless that clip is this one.
    ClipFrameRecord* last = ClipFramePtr;
    const bool ours = last >= c->table && last < c->table + c->capacity;
    c->Frames = 0;
    ClipAllocateFrames(c, int(entries.size()));
    ClipFramePtr = ours ? c->table : last;
    if (!entries.empty()) std::memcpy(c->table, entries.data(), entries.size() * sizeof entries[0]);
    for (int f : old)
        DropRef(f);
    ReelReDraw = 1;
}

// Entry i of a clip as a shot shows it (no reference taken): its record's entry, a virtual
// source's frame, else frame 8. A derived clip without a record is rendered first.
ClipFrameRecord EntryOf(MoClip* clip, int i, int mode, bool* missing) {
    ClipFrameRecord e{CLIP_BLACK_FRAME, 0, {}, 0, 0};
    ClipRecord* c = RecordOf(clip);
    if (!c && IsEdit(clip)) {
        SoftRenderEdit(clip, mode);
        c = RecordOf(clip);
    }
    if (c && i >= 0 && i < c->Frames) {
        e = c->table[i];
    } else if (clip && clip->isA(MB_CLASS_VSRC_VIRTUAL)) {
        // As a virtual source's record holds it: frame 8 is the unavailable frame there.
        e.No = static_cast<MoVSrcVirtual*>(clip)->getFrameNumber();
        if (e.No == CLIP_BLACK_FRAME) e.flags = CLIP_FRAME_STATE_2;
    }
    if (e.No == CLIP_BLACK_FRAME && !(e.flags & CLIP_FRAME_STATE_2) && missing) *missing = true;
    return e;
}

// Renders transition t (joining shots k and k + 1 at montage frames p..p+n-1) into entries.
bool RenderTransition(MoMontage* m, const std::vector<ShotPlace>& places, int k, MoTransition* t,
                      std::vector<ClipFrameRecord>& entries, bool* missing) {
    if (!ClipHooks.dissolveCompute || !ClipHooks.dissolveRenderFrame) return false;
    MoShot* out = m->getShot(k);
    MoShot* in = m->getShot(k + 1);
    Channel* channel = nullptr;
    if (!t->curveName.empty() && ClipHooks.dissolveLoadChannel)
        channel = ClipHooks.dissolveLoadChannel(t->curveName.c_str(), 0);
    t->frames.assign(size_t(t->length), CLIP_BLACK_FRAME);
    for (int d = 0; d < t->length; ++d) {
        const int i = t->position + d;
        ClipFrameRecord a =
            EntryOf(out->clip().get(), out->getFirst() + (i - places[size_t(k)].start), 1, missing);
        ClipFrameRecord b = EntryOf(in->clip().get(),
                                    in->getFirst() + (i - places[size_t(k + 1)].start), 1, missing);
        float w1 = 0, w2 = 0;
        ClipHooks.dissolveCompute(d, t->length, t->renderMode, channel, &w1, &w2);
        ClipFrameRecord r{CLIP_BLACK_FRAME, 0, {}, 0, 0};
        ClipHooks.dissolveRenderFrame(t->type, &a, &b, w1, w2, &r);
        t->frames[size_t(d)] = r.No; // the new frame's one reference is the entry's
        entries[size_t(i)].No = r.No;
    }
    return true;
}

int AssembleMontage(MoMontage* m, int mode, ClipRecord* c) {
    int total = 0;
    const std::vector<ShotPlace> places = Layout(m, &total);
    std::vector<ClipFrameRecord> entries(size_t(total),
                                         ClipFrameRecord{CLIP_BLACK_FRAME, 0, {}, 0, 0});
    bool missing = false;
    int result = 0;
    // A transition's rendered frames are taken again only while some clip on the reels still
    // names them: then they are alive (a stored number or a stale copy may name a frame long
    // given back).
    std::set<int> held;
    bool heldKnown = false;
    auto alive = [&](int f) {
        if (!heldKnown) {
            for (auto& reel : Clip)
                for (const ClipRecord* r : reel)
                    for (int i = 0; i < r->Frames; ++i)
                        held.insert(r->table[i].No);
            heldKnown = true;
        }
        return f >= SOFTEDIT_RESERVED_FRAMES && held.count(f) > 0;
    };
    // Shots: every entry a copy of its source entry.
    for (size_t k = 0; k < places.size(); ++k) {
        MoShot* s = m->getShot(int(k));
        MoClip* clip = s->clip().get();
        if (mode == 1 && IsEdit(clip) && clip->render(1) != 0) result = -1;
        const uint32_t tw = IsTimewarp(clip) ? CLIP_FRAME_TIMEWARP : 0;
        for (int i = places[k].start; i <= places[k].end; ++i) {
            ClipFrameRecord e =
                EntryOf(clip, s->getFirst() + (i - places[k].start), mode, &missing);
            e.flags = (e.flags & STATE_FLAGS) | tw;
            e.dissolve = e.count = 0;
            entries[size_t(i)] = e;
        }
    }
    // Transitions: their rendered frames, rendered now in mode 1, else frame 8.
    for (size_t k = 0; k < places.size(); ++k) {
        if (places[k].trxAfter < 0) continue;
        MoTransition* t = m->getTransition(places[k].trxAfter);
        const bool rendered = (mode != 1 || FillOnly) && int(t->frames.size()) == t->length &&
                              std::all_of(t->frames.begin(), t->frames.end(), alive);
        bool done = false;
        if (rendered) {
            for (int d = 0; d < t->length; ++d)
                entries[size_t(t->position + d)].No = t->frames[size_t(d)];
            done = true;
        } else if (mode == 1) {
            done = RenderTransition(m, places, int(k), t, entries, &missing);
            if (!done) result = -1;
        }
        for (int d = 0; d < t->length; ++d) {
            ClipFrameRecord& e = entries[size_t(t->position + d)];
            if (!done) {
                e.No = CLIP_BLACK_FRAME;
                missing = true;
            }
            e.flags = CLIP_FRAME_DISSOLVE | (d == 0 || d == t->length - 1 ? CLIP_FRAME_TICK : 0);
            std::memset(e.tc, 0, sizeof e.tc);
            e.dissolve = d;
            e.count = t->length;
            if (rendered) TakeRef(e.No); // shared with the table before; a render's is new
        }
    }
    // Shot and cut marks, and the references of the copied shot entries.
    for (size_t k = 0; k < places.size(); ++k) {
        if (places[k].start > places[k].end) continue;
        entries[size_t(places[k].start)].flags |= CLIP_FRAME_MARK_START;
        entries[size_t(places[k].end)].flags |= CLIP_FRAME_MARK_END;
        if (k > 0 && places[k - 1].trxAfter < 0)
            entries[size_t(places[k].start)].flags |= CLIP_FRAME_TICK | CLIP_FRAME_SIDE_BAR;
    }
    for (ClipFrameRecord& e : entries)
        if (!(e.flags & CLIP_FRAME_DISSOLVE)) TakeRef(e.No);
    SetTable(c, entries);
    if (missing && mode == 0) SoftEditSchedule(m);
    return missing && mode == 1 ? -1 : result;
}

int AssembleTimewarp(MoVTW* tw, int mode, ClipRecord* c) {
    const int n = std::abs(tw->getLength());
    MoClip* src = tw->GetInputClip(0).get();
    if (!src) return -1;
    const bool rendered = c->Frames == n && n > 0 &&
                          std::none_of(c->table, c->table + n, [](const ClipFrameRecord& e) {
                              return e.No == CLIP_BLACK_FRAME;
                          });
    if ((mode == 0 || FillOnly) && rendered) return 0;
    std::vector<ClipFrameRecord> entries(
        size_t(n), ClipFrameRecord{CLIP_BLACK_FRAME, CLIP_FRAME_TIMEWARP, {}, 0, 0});
    SetTable(c, entries);
    if (mode == 0) {
        if (n > 0) SoftEditSchedule(tw);
        return 0;
    }
    if (IsEdit(src)) src->render(1);
    ClipRecord* from = RecordOf(src);
    if (!ClipHooks.timewarpDoProcess || !from) return -1;
    Channel* channel = nullptr;
    if (tw->getSetupName()[0] && ClipHooks.timewarpLoadChannel)
        channel = ClipHooks.timewarpLoadChannel(tw->getSetupName());
    const int ok = ClipHooks.timewarpDoProcess(from, c, tw->getLength(), tw->getMixFactor(),
                                               tw->getRenderMode(), channel, tw->getOffset());
    for (int i = 0; i < c->Frames; ++i)
        c->table[i].flags = (c->table[i].flags & STATE_FLAGS) | CLIP_FRAME_TIMEWARP;
    ReelReDraw = 1;
    return ok ? 0 : -1;
}

int RenderDepth = 0;

} // namespace

// ---- Lengths and inputs ------------------------------------------------------------------------

int softGetLength(MoClip* clip) {
    if (!clip) return 0;
    if (ClipRecord* c = RecordOf(clip)) return c->Frames;
    if (IsMontage(clip)) {
        int total = 0;
        Layout(static_cast<MoMontage*>(clip), &total);
        return total;
    }
    if (IsTimewarp(clip)) return std::abs(static_cast<MoVTW*>(clip)->getLength());
    if (clip->isA(MB_CLASS_VSRC_VIRTUAL)) return static_cast<MoVSrcVirtual*>(clip)->getLength();
    return 0;
}

MoClip* softGetInputClipAt(MoClip* clip, int frame, int* frameIn) {
    if (frameIn) *frameIn = -1;
    if (IsMontage(clip)) {
        MoClip* shot = nullptr;
        int pos = -1;
        if (montageGetShotAt(static_cast<MoMontage*>(clip), frame, 0, &shot, nullptr, nullptr,
                             &pos) < 0)
            return nullptr;
        if (frameIn) *frameIn = pos;
        return shot;
    }
    if (IsTimewarp(clip)) {
        if (frameIn) *frameIn = frame;
        return clip->GetInputClip(0).get();
    }
    return nullptr;
}

// ---- Builders ----------------------------------------------------------------------------------

bool softCut(MoClip* clip, MoClip** a, MoClip** b, int frame) {
    if (a) *a = nullptr;
    if (b) *b = nullptr;
    const int n = softGetLength(clip);
    if (!clip || frame < 1 || frame >= n) return false;
    MoMontage* first = montageView(clip, 0, frame - 1);
    MoMontage* second = montageView(clip, frame, n - 1);
    if (a)
        *a = first;
    else
        objUnref(first);
    if (b)
        *b = second;
    else
        objUnref(second);
    return first && second;
}

namespace {

// A new source clip on reel 18 holding copies of entries first..last of a record.
MoClip* SourceCopy(ClipRecord* from, int first, int last, const char* name) {
    auto* object = Made(new MoVSource());
    object->rename(name, 0);
    ClipRecord* c = EnsureRecord(object);
    if (!c) return object;
    std::vector<ClipFrameRecord> entries;
    for (int i = first; i <= last; ++i) {
        ClipFrameRecord e = from->table[i];
        e.flags &= ~uint32_t(CLIP_FRAME_SELECTED);
        TakeRef(e.No);
        entries.push_back(e);
    }
    SetTable(c, entries);
    return object;
}

} // namespace

MoClip* softExtract(MoClip* clip, int first, int last) {
    ClipRecord* c = RecordOf(clip);
    if (!c && IsEdit(clip)) {
        clip->render(0);
        c = RecordOf(clip);
    }
    if (!c || first < 0 || last < first || last >= c->Frames) return nullptr;
    return SourceCopy(c, first, last, NameOf(clip));
}

MoClip* softDup(MoClip* clip, int) {
    if (!clip) return nullptr;
    if (IsMontage(clip)) return montageView(clip, 0, softGetLength(clip) - 1);
    if (IsTimewarp(clip)) {
        auto* from = static_cast<MoVTW*>(clip);
        auto* tw = new MoVTW();
        tw->addInputClip(from->GetInputClip(0).get());
        tw->setMixFactor(from->getMixFactor());
        tw->setRenderMode(from->getRenderMode());
        tw->setLength(from->getLength());
        tw->setOffset(from->getOffset());
        tw->setSetupName(from->getSetupName());
        tw->rename(NameOf(from), 0);
        return Made(tw);
    }
    if (clip->isA(MB_CLASS_VSRC_VIRTUAL) && !RecordOf(clip)) {
        auto* v = static_cast<MoVSrcVirtual*>(clip);
        return SoftVSrcVirtualCreate(v->getFrameNumber(), v->getLength());
    }
    ClipRecord* c = RecordOf(clip);
    if (!c) return nullptr;
    return SourceCopy(c, 0, c->Frames - 1, NameOf(clip));
}

MoClip* SoftVSrcVirtualCreate(int frameNo, int length) {
    if (frameNo < 0 || length < 0) return nullptr;
    auto* v = Made(new MoVSrcVirtual(frameNo, length));
    ClipRecord* c = EnsureRecord(v);
    if (!c) return v;
    std::vector<ClipFrameRecord> entries(size_t(length), ClipFrameRecord{frameNo, 0, {}, 0, 0});
    if (frameNo == CLIP_BLACK_FRAME)
        for (ClipFrameRecord& e : entries)
            e.flags = CLIP_FRAME_STATE_2; // the unavailable frame, not a frame still to render
    for (ClipFrameRecord& e : entries)
        TakeRef(e.No);
    SetTable(c, entries);
    return v;
}

MoClip* SoftVSrcBlkCreate(int length) {
    return SoftVSrcVirtualCreate(9, length);
}

MoClip* SoftVSrcUnavailableCreate(int length) {
    return SoftVSrcVirtualCreate(CLIP_BLACK_FRAME, length);
}

MoMontage* montageInsert(MoClip* dst, int in, int out, MoClip* src, int sin, int sout) {
    const int n = softGetLength(dst);
    if (!dst || !src || in < 0 || out < in - 1 || out >= n || sout < sin) return nullptr;
    Builder b;
    if (!b.Append(dst, 0, in - 1) || !b.Append(src, sin, sout) || !b.Append(dst, out + 1, n - 1))
        return nullptr;
    return b.Build(NameOf(dst));
}

MoMontage* montageSplice(MoClip* a, int as, int ae, MoClip* b, int bs, int be) {
    if (!a || ae < as) return nullptr;
    Builder builder;
    if (!builder.Append(a, as, ae)) return nullptr;
    if (b && be >= bs && !builder.Append(b, bs, be)) return nullptr;
    return builder.Build(NameOf(a));
}

MoMontage* montageView(MoClip* clip, int first, int last) {
    if (!clip || last < first) return nullptr;
    Builder b;
    if (!b.Append(clip, first, last)) return nullptr;
    return b.Build(NameOf(clip));
}

MoMontage* montageDissolve(MoClip* out, int os, int oe, MoClip* in, int is, int ie, int length,
                           int type, int renderMode, Channel* channel) {
    if (!out || !in || oe < os || ie < is) return nullptr;
    if (length < 1 || length > oe - os + 1 || length > ie - is + 1)
        Error(ERR_SOFT_TRX_LENGTH, length);
    Builder b;
    if (!b.Append(out, os, oe)) return nullptr;
    auto* t = new MoDissolve();
    t->ref();
    t->length = length;
    t->type = type;
    t->renderMode = renderMode;
    if (channel && ClipHooks.dissolveSave) {
        const char* name = ClipHooks.dissolveSave(t->who().toString(), "", 1);
        if (name) t->curveName = name;
    }
    b.Join(t);
    t->unref();
    if (!b.Append(in, is, ie)) return nullptr;
    std::vector<int> joins;
    MoMontage* m = b.Build(NameOf(out), &joins);
    try {
        CheckTransitions(m, joins);
    } catch (...) {
        m->unrefServer();
        throw;
    }
    return m;
}

// ---- Shots and transitions ---------------------------------------------------------------------

int montageGetShotAt(MoMontage* m, int frame, int which, MoClip** clip, int* start, int* end,
                     int* pos) {
    if (clip) *clip = nullptr;
    if (!m) return -1;
    const std::vector<ShotPlace> places = Layout(m, nullptr);
    int found = -1;
    for (size_t k = 0; k < places.size(); ++k)
        if (frame >= places[k].start && frame <= places[k].end) {
            found = int(k);
            if (which != 0) break; // the earlier shot
        }
    if (found < 0) return -1;
    MoShot* s = m->getShot(found);
    if (clip) *clip = s->clip().get();
    if (start) *start = s->getFirst();
    if (end) *end = s->getLast();
    if (pos) *pos = s->getFirst() + (frame - places[size_t(found)].start);
    return found;
}

bool montageSetShotAt(MoMontage* m, int shot, MoClip* clip, int start, int end) {
    if (!m || !clip || shot < 0 || shot >= m->getNumberShots()) return false;
    if (Uses(clip, m)) Error(ERR_SOFT_CYCLE);
    if (start < 0 || end < start || end >= softGetLength(clip)) return false;
    MoShot* old = m->getShot(shot);
    const std::vector<int> joins = Joins(m);
    // Check on a copy of the ranges first, so that a refused change leaves the montage as it was.
    const int oldFirst = old->getFirst(), oldLast = old->getLast();
    old->setRange(start, end);
    try {
        PlaceTransitions(m, joins);
        CheckTransitions(m, joins);
    } catch (...) {
        old->setRange(oldFirst, oldLast);
        PlaceTransitions(m, joins);
        throw;
    }
    old->setRange(oldFirst, oldLast);
    auto* s = new MoShot(clip, start, end);
    m->setShot(shot, s);
    PlaceTransitions(m, joins);
    return true;
}

void montageSetShotRanges(MoMontage* m, const std::vector<SoftShotRange>& ranges) {
    if (!m) return;
    struct Old {
        MoShot* shot;
        int first, last;
    };
    std::vector<Old> old;
    for (const SoftShotRange& r : ranges) {
        MoShot* s = m->getShot(r.shot);
        if (!s) return; // nothing changed yet
        if (r.first < 0) Error(ERR_SOFT_TRIM_END, "start");
        if (r.last >= softGetLength(s->clip().get())) Error(ERR_SOFT_TRIM_END, "end");
        if (r.last < r.first) Error(ERR_SOFT_TRX_LENGTH, 1);
        old.push_back({s, s->getFirst(), s->getLast()});
    }
    const std::vector<int> joins = Joins(m);
    for (size_t i = 0; i < old.size(); ++i)
        old[i].shot->setRange(ranges[i].first, ranges[i].last);
    PlaceTransitions(m, joins);
    try {
        CheckTransitions(m, joins);
    } catch (...) {
        for (const Old& o : old)
            o.shot->setRange(o.first, o.last);
        PlaceTransitions(m, joins);
        throw;
    }
    for (const SoftShotRange& r : ranges) {
        if (r.shot < 0 || r.shot >= int(joins.size())) continue;
        if (joins[size_t(r.shot)] >= 0) m->getTransition(joins[size_t(r.shot)])->frames.clear();
        if (r.shot > 0 && joins[size_t(r.shot - 1)] >= 0)
            m->getTransition(joins[size_t(r.shot - 1)])->frames.clear();
    }
}

int montageGetTrxAt(MoMontage* m, int frame, int locator, MoTransition** trx, int* out) {
    if (trx) *trx = nullptr;
    if (out) *out = 0;
    if (!m) return -1;
    int best = -1;
    for (int t = 0; t < m->getNumberTransitions(); ++t) {
        const MoTransition* x = m->getTransition(t);
        const bool inside = frame >= x->position && frame < x->position + x->length;
        if (inside && locator != 1) {
            best = t;
            break;
        }
        if (locator != 0 && x->position >= frame &&
            (best < 0 || x->position < m->getTransition(best)->position))
            best = t;
    }
    if (best < 0) return -1;
    MoTransition* x = m->getTransition(best);
    if (trx) *trx = x;
    if (out) *out = frame - x->position;
    return best;
}

int trxRecompute(MoTransition* trx, int mode) {
    return trx ? trx->recompute(mode) : -1;
}

MoVTW* timewarpCreate(MoClip* src, float mix, int renderMode, int length, Channel*, int offset) {
    if (!src || length == 0) return nullptr;
    auto* tw = new MoVTW();
    tw->addInputClip(src);
    tw->setMixFactor(mix);
    tw->setRenderMode(renderMode);
    tw->setLength(length);
    tw->setOffset(offset);
    tw->rename(NameOf(src), 0);
    // The page's curves go with the clip, under its unique id.
    if (ClipHooks.timewarpSave)
        if (const char* name = ClipHooks.timewarpSave(tw->who().toString(), "", 1))
            tw->setSetupName(name);
    return Made(tw);
}

namespace {

MoVTW* Timewarp(MoClip* clip) {
    return IsTimewarp(clip) ? static_cast<MoVTW*>(clip) : nullptr;
}

// A changed timewarp shows frame 8 until the background pass has rendered it again.
void Changed(MoVTW* tw) {
    if (ClipRecord* c = RecordOf(tw)) {
        SetTable(c, std::vector<ClipFrameRecord>(
                        size_t(std::abs(tw->getLength())),
                        ClipFrameRecord{CLIP_BLACK_FRAME, CLIP_FRAME_TIMEWARP, {}, 0, 0}));
        SoftEditSchedule(tw);
    }
}

} // namespace

bool timewarpGetInfo(MoClip* clip, SoftTimewarpInfo* info) {
    MoVTW* tw = Timewarp(clip);
    if (!tw || !info) return false;
    *info = {tw->getMixFactor(), tw->getRenderMode(), tw->getLength(), tw->getOffset(),
             tw->getSetupName()};
    return true;
}

void timewarpSetRenderMode(MoClip* clip, int renderMode) {
    if (MoVTW* tw = Timewarp(clip)) {
        tw->setRenderMode(renderMode);
        Changed(tw);
    }
}

void timewarpSetMixFactor(MoClip* clip, float mix) {
    if (MoVTW* tw = Timewarp(clip)) {
        tw->setMixFactor(mix);
        Changed(tw);
    }
}

void timewarpSetChannel(MoClip* clip, Channel*) {
    MoVTW* tw = Timewarp(clip);
    if (!tw) return;
    if (ClipHooks.timewarpSave)
        if (const char* name = ClipHooks.timewarpSave(tw->who().toString(), "", 1))
            tw->setSetupName(name);
    Changed(tw);
}

// ---- Rendering ---------------------------------------------------------------------------------

int SoftRenderEdit(MoClip* clip, int computeMode) {
    if (!IsEdit(clip) || RenderDepth > 64) return -1;
    ClipRecord* c = EnsureRecord(clip);
    if (!c) return -1;
    ++RenderDepth;
    int r = -1;
    try {
        if (IsMontage(clip))
            r = AssembleMontage(static_cast<MoMontage*>(clip), computeMode, c);
        else if (IsTimewarp(clip))
            r = AssembleTimewarp(static_cast<MoVTW*>(clip), computeMode, c);
        else
            r = 0;
    } catch (...) {
        --RenderDepth;
        throw;
    }
    --RenderDepth;
    return r;
}

namespace {

MoMontage* MontageHolding(const MoTransition* trx) {
    for (auto& reel : Clip)
        for (ClipRecord* c : reel)
            if (IsMontage(c->SoftClip)) {
                auto* m = static_cast<MoMontage*>(c->SoftClip);
                for (int t = 0; t < m->getNumberTransitions(); ++t)
                    if (m->getTransition(t) == trx) return m;
            }
    return nullptr;
}

int RecomputeTransition(MoTransition* trx, int mode) {
    MoMontage* m = MontageHolding(trx);
    if (!m) return -1;
    trx->frames.clear();
    return SoftRenderEdit(m, mode);
}

} // namespace

ClipRecord* SoftClipCommit(MoClip* clip, int reel, int pos) {
    if (!clip) return nullptr;
    if (!IsEdit(clip)) return RecordOf(clip); // a source clip is committed already
    clip->render(1);
    ClipRecord* from = RecordOf(clip);
    if (!from || from->Frames == 0) return nullptr;
    ClipRecord* c = ReelAllocateClip(reel, 0, pos);
    if (!c) return nullptr;
    ClipAllocateFrames(c, from->Frames);
    for (int i = 0; i < from->Frames; ++i) {
        ClipFrameRecord e = from->table[i];
        e.flags &= STATE_FLAGS;
        e.dissolve = e.count = 0;
        c->table[i] = e;
        TakeRef(e.No);
    }
    if (c->SoftClip) c->SoftClip->rename(NameOf(clip), 0);
    ClipSetName(c, NameOf(clip));
    if (from != c) SoftClipRemoveFromDesktop(clip);
    ReelReDraw = 1;
    return c;
}

void SoftClipRemoveFromDesktop(MoClip* clip) {
    short reel = -1, pos = -1;
    if (!ReelClipOfObject(clip, &reel, &pos)) return;
    // The record holds one reference, the clip server another, a pending render a third: none
    // of them is another clip using it.
    MoClipServer* s = MoClip::getServer();
    const int own = 1 + (s && s->lookup(clip->who()) == clip ? 1 : 0) +
                    int(std::count(Pending.begin(), Pending.end(), clip));
    if (clip->nrefs() > own) {
        if (reel != REEL_OFF_DESKTOP) ReelMoveClip(Clip[reel][size_t(pos)], REEL_OFF_DESKTOP, -1);
    } else {
        ClipDelete(reel, pos);
    }
}

// ---- Background render -------------------------------------------------------------------------

void SoftEditSchedule(MoClip* clip) {
    if (!clip) return;
    if (std::find(Pending.begin(), Pending.end(), clip) == Pending.end()) {
        clip->ref();
        Pending.push_back(clip);
    }
    SoftEditTask = 1;
    UsecRead(1);
    SoftEditTaskTimeToElaps = SOFT_EDIT_DELAY_USEC;
}

int SoftEditTaskDue(uint32_t now) {
    return SoftEditTask && now >= SoftEditTaskTimeToElaps;
}

void SoftEditTaskProcess() {
    std::vector<MoClip*> work;
    work.swap(Pending);
    SoftEditTask = 0;
    FillOnly = true;
    for (size_t i = 0; i < work.size(); ++i) {
        MoClip* clip = work[i];
        try {
            // A clip the reels no longer hold is not worth rendering.
            if (RecordOf(clip)) clip->render(1);
        } catch (...) {
            FillOnly = false;
            for (size_t j = i; j < work.size(); ++j)
                work[j]->unref();
            throw;
        }
        clip->unref();
    }
    FillOnly = false;
    ReelReDraw = 1;
}

void SoftEditTaskClear() {
    for (MoClip* clip : Pending)
        clip->unref();
    Pending.clear();
    SoftEditTask = 0;
}

bool SoftEditExitBlocked() {
    return SoftEditTask != 0 || SoftEditMenuEnabled != 0;
}

void SoftEditInstallClipHooks() {
    ClipHooks.renderEdit = SoftRenderEdit;
    ClipHooks.recomputeTransition = RecomputeTransition;
}
