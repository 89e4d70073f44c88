// Reel editing operations over the clip records of the reels: every result is a clip whose
// entries are copies of the edited clips' entries, each taking its own frame reference.
#include "edit/reeledit.h"

#include "base/error.h"
#include "clip/softclip.h"
#include "edit/keypad.h"
#include "framestore/framerefmap.h"
#include "reels/clipnames.h"
#include "reels/cliptimecode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Edits gather copied clip entries in a vector, turn the vector into a new clip on a reel, and
// then delete the clip it stands in for. That order matters: the new clip takes its frame
// references before the old one gives its own back, so a shared frame's count never touches zero
// in between. Length, lock and range checks come before the reels change, so a refused edit leaves
// them as they were. Moving a whole clip or reel relocates the existing records instead of
// building new ones.
int MatchFrameMode = 1, MatchFrameType = 0;
int InsertSyntax = 0, ReplaceSyntax = 0, EditInsRepSyntax = 0;
int SpliceMode = 0, SwapSyntax = 1;
int CopyMode = 2, RepeatMode = 0, MoveMode = 2, DeleteMode = 2, CommitMode = 0, ForceRenderMode = 0;
NumericRecord RepeatNumeric = {25, 1, 1000, 1.0f};
int ForceRenderEnabled = 0;

namespace {

constexpr int ERR_EDIT = 27;   // "EDIT : %s"
constexpr int ERR_LOCKED = 30; // the clip is locked
constexpr int ERR_NO_SHOT_RANGE = 514;

using Entries = std::vector<ClipFrameRecord>;

// Both ends are inclusive and clamped to the clip, so a range that is reversed or wholly outside
// adds nothing. Callers rely on this: the frames before frame 0 are asked for as 0..-1. References
// are not taken here but in NewClip.
void Append(Entries& to, const ClipRecord* c, int first, int last) {
    for (int i = std::max(first, 0); i <= last && i < c->Frames; ++i) {
        ClipFrameRecord e = c->table[i];
        e.flags &= ~CLIP_FRAME_SELECTED;
        to.push_back(e);
    }
}

// A clip of the entries after position `after` of the reel; every entry takes a reference. It
// is named after the edited clip, with a number while that name is another clip's.
ClipRecord* NewClip(int reel, int after, const Entries& entries, const char* name) {
    // The length is checked in 64 bits before it is narrowed to int for the allocation.
    ClipRefuseLength(int64_t(entries.size()));
    ClipRecord* c = ReelAllocateClip(reel, int(entries.size()), after);
    if (!c) return nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
        c->table[i] = entries[i];
        // Frame numbers below NB_RESERVED_FRAMES, such as black, are not counted, so they take no
        // reference.
        if (entries[i].No >= libio::NB_RESERVED_FRAMES) ReelFrameRefs.incRef(entries[i].No);
    }
    ClipNameNew(c, name, nullptr, nullptr);
    return c;
}

// A new clip starts at the front clip's label of `frame`, in its frame-code mode, and its
// entries count on from there (copied entries would otherwise keep their old labels).
void StartTimecodeFrom(ClipRecord* c, ClipRecord* front, int frame) {
    // A null clip is accepted, so callers can pass the result of NewClip without testing it. A
    // frame outside the front clip leaves the labels as copied.
    if (!c || !front || frame < 0 || frame >= front->Frames) return;
    int h, m, s, f, fcm;
    char text[TC_STRING_SIZE];
    // The soft clip's timecode comes first, with its own frame-code mode. Without one, the label
    // is read from the entry's four bytes and the default mode applies.
    if (softGetTimecode(front->SoftClip, 1, frame, text, &fcm)) {
        TCStringToInts(text, &h, &m, &s, &f);
    } else {
        const uint8_t* tc = front->table[frame].tc;
        h = tc[0], m = tc[1], s = tc[2], f = tc[3];
        fcm = GetDefaultFCM();
    }
    SetTimeCode(c, h, m, s, f, fcm);
}

struct Place {
    short reel = -1, pos = -1;
};
Place PlaceOf(const ClipRecord* c) {
    Place p;
    // A failed lookup sets both fields back to -1, so callers need to test only the reel.
    if (!c || !ReelFindClip(c, &p.reel, &p.pos)) p = Place{};
    return p;
}

// Takes a clip off the reels, giving back its references.
void Remove(ClipRecord* c) {
    const Place p = PlaceOf(c);
    if (p.reel >= 0) ClipDelete(p.reel, p.pos);
}

// A new clip in the place of `old`, which leaves the reels; the new clip takes the name.
ClipRecord* Replace(ClipRecord* old, const Entries& entries, const char* name) {
    const Place p = PlaceOf(old);
    if (p.reel < 0) return nullptr;
    // The name is copied first because it may point into the old clip's record, which is deleted
    // below.
    const std::string kept = name ? name : "";
    // The new clip goes in right after the old one, and deleting the old one moves it into the
    // vacated place: with old at 1, the new clip lands at 2 and ends at 1.
    ClipRecord* c = NewClip(p.reel, p.pos, entries, kept.c_str());
    ClipDelete(p.reel, p.pos);
    // Named a second time because the old clip still held the name when NewClip ran, which would
    // have left a number on it.
    ClipNameNew(c, kept.c_str(), nullptr, nullptr);
    return c;
}

// Any state other than 0 counts as locked. Error does not return to the caller, so this must run
// before the first change.
void RefuseLocked(const ClipRecord* c) {
    if (c && c->state != 0) Error(ERR_LOCKED);
}

bool Inside(int frame, const ClipRecord* c) {
    return c && frame >= 0 && frame < c->Frames;
}

} // namespace

int EditingSyntaxMask(int syntax) {
    // Each mask is the sum of its picked roles: 7 is source in, source out and destination in (1 +
    // 2 + 4), 0xB swaps destination in for destination out (1 + 2 + 8).
    static const int masks[] = {5, 7, 0xB, 0xD, 0xE, 0xF};
    return syntax >= 0 && syntax <= 5 ? masks[syntax] : 0;
}

bool EditingResolvePoints(int syntax, EditPoints* p) {
    if (!p->source || !p->destination || EditingSyntaxMask(syntax) == 0) return false;
    switch (syntax) {
    case 0:
        // Syntax 0 does pick a source in, but the pick only names the clip: its frame is
        // overwritten so that the whole clip is taken.
        p->sourceIn = 0;
        p->sourceOut = p->source->Frames - 1;
        p->destinationOut = p->destinationIn + p->source->Frames - 1;
        break;
    case 1:
        // Out minus in must be equal on both sides, and each case solves that for the missing
        // point. Source 10-19 at destination 5 gives 19 + 5 - 10 = 14.
        p->destinationOut = p->sourceOut + p->destinationIn - p->sourceIn;
        break;
    case 2:
        // Source 10-19 ending at destination 14 gives 14 + 10 - 19 = 5.
        p->destinationIn = p->destinationOut + p->sourceIn - p->sourceOut;
        break;
    case 3:
        // Destination 5-9 with source in 10 gives 9 + 10 - 5 = 14.
        p->sourceOut = p->destinationOut + p->sourceIn - p->destinationIn;
        break;
    case 4:
        // Destination 5-9 with source out 14 gives 14 + 5 - 9 = 10.
        p->sourceIn = p->sourceOut + p->destinationIn - p->destinationOut;
        break;
    case 5:
        // Four picked points: kept as they are when the two ranges agree in length; otherwise
        // the source range decides the length from destination in.
        if (p->sourceOut - p->sourceIn != p->destinationOut - p->destinationIn)
            p->destinationOut = p->sourceOut + p->destinationIn - p->sourceIn;
        break;
    }
    // Destination out may lie past the destination's end, since a replace can lengthen the clip;
    // only destination in has to be an existing frame.
    return Inside(p->sourceIn, p->source) && Inside(p->sourceOut, p->source) &&
           p->sourceIn <= p->sourceOut && Inside(p->destinationIn, p->destination) &&
           p->destinationOut >= p->destinationIn;
}

ClipRecord* EditingInsertReplace(int replace, int syntax, EditPoints p) {
    // The points came by value, so completing them here does not alter the caller's copy.
    if (!EditingResolvePoints(syntax, &p)) return nullptr;
    RefuseLocked(p.destination);
    // Insert leaves an empty range after destination in; replace covers destination in..out.
    const int before = replace ? p.destinationIn - 1 : p.destinationIn;
    // With destination 5-14 a replace keeps 0-4 and 15 onwards, while an insert at 5 keeps 0-5 and
    // 6 onwards. Replacing 25-44 of a 30-frame clip puts this at 45, so no tail is kept and the
    // result has 45 frames.
    const int after = replace ? p.destinationOut + 1 : p.destinationIn + 1;
    // An insert of a clip into itself doubles it: refused before any copy is made.
    ClipRefuseLength(int64_t(std::min(before + 1, p.destination->Frames)) + p.sourceOut -
                     p.sourceIn + 1 + std::max(0, p.destination->Frames - after));
    // Every entry is collected before any clip is deleted, which lets source and destination be
    // the same clip.
    Entries e;
    Append(e, p.destination, 0, before);
    Append(e, p.source, p.sourceIn, p.sourceOut);
    Append(e, p.destination, after, p.destination->Frames - 1);
    char name[CLIP_NAME_SIZE];
    std::memcpy(name, p.destination->name, sizeof name);
    ClipRecord* c = Replace(p.destination, e, name);
    // When source and destination are one clip, Replace has already deleted it and it must not be
    // removed again.
    if (c && syntax == 0 && p.source != p.destination) Remove(p.source);
    return c;
}

ClipRecord* EditingCut(ClipRecord* clip, int frame) {
    RefuseLocked(clip);
    // A cut after the last frame would leave the second piece empty, so a one-frame clip can never
    // be cut.
    if (frame >= clip->Frames - 1) Error(ERR_EDIT, "CAN'T CUT");
    const Place p = PlaceOf(clip);
    if (p.reel < 0 || frame < 0) return nullptr;
    Entries first, second;
    Append(first, clip, 0, frame);
    Append(second, clip, frame + 1, clip->Frames - 1);
    ClipRecord* a = NewClip(p.reel, p.pos, first, clip->name);
    // Both pieces are placed behind the original: with the clip at 1 they go to 2 and 3, then drop
    // to 1 and 2 once it is deleted.
    ClipRecord* b = NewClip(p.reel, p.pos + 1, second, clip->name);
    const std::string name = clip->name;
    // Both pieces keep the audio track. The second starts frame + 1 frames later, so its slip
    // grows by that much: 4 for a cut after frame 3. This has to be read before the cut clip is
    // deleted.
    if (MoClip* audio = getSoftAudioClip(clip->SoftClip)) {
        setSoftAudioClip(b->SoftClip, audio, getSoftAudioLabel(clip->SoftClip),
                         getSoftAudioSlip(clip->SoftClip) + frame + 1,
                         getSoftAudioWindow(clip->SoftClip));
        setSoftAudioClip(a->SoftClip, audio, getSoftAudioLabel(clip->SoftClip),
                         getSoftAudioSlip(clip->SoftClip), getSoftAudioWindow(clip->SoftClip));
    }
    // Deleted before the naming below, because the first piece can take the plain name only once
    // the cut clip no longer holds it.
    ClipDelete(p.reel, p.pos);
    // The first part keeps the cut clip's name, the second takes it with a number.
    ClipNameNew(a, name.c_str(), nullptr, nullptr);
    ClipNameNew(b, name.c_str(), nullptr, nullptr);
    return a;
}

ClipRecord* EditingSplice(ClipRecord* front, int frontFrame, ClipRecord* back, int backFrame,
                          int mode, int reel, int pos) {
    if (!Inside(frontFrame, front) || !Inside(backFrame, back)) return nullptr;
    // Front frame 3 with the last four frames of a 10-frame back clip, from 6, gives 3 + 1 + 10 -
    // 6 = 8.
    ClipRefuseLength(int64_t(frontFrame) + 1 + back->Frames - backFrame);
    Entries e;
    Append(e, front, 0, frontFrame);
    Append(e, back, backFrame, back->Frames - 1);
    ClipRecord* c;
    if (mode == 1) {
        // Copied because the front clip may be gone by the time the name is given again.
        const std::string name = front->name;
        c = Replace(back, e, name.c_str());
        // If both sides are the same clip, Replace has already taken it off the reels.
        if (front != back) Remove(front);
        ClipNameNew(c, name.c_str(), nullptr, nullptr); // the front's name is free now
    } else {
        c = NewClip(reel, pos, e, front->name);
    }
    // The place is looked up afresh, since removing the front clip can shift positions on the same
    // reel. The view centres on the first frame that came from the back clip.
    if (const Place p = PlaceOf(c); p.reel >= 0) ReelCenterClip(p.reel, p.pos, frontFrame + 1);
    return c;
}

// The source range has the destination's length, shifted by the difference of the two frames. For
// 5 frames with destination frame 2 on source frame 7 it is 7 - 2 = 5 to 4 + 7 - 2 = 9. Both
// results are written even when the answer is false.
bool EditingSwapShotRange(int destinationLength, int destinationFrame, int sourceLength,
                          int sourceFrame, int* start, int* end) {
    *start = sourceFrame + 0 - destinationFrame;
    *end = destinationLength - 1 + sourceFrame - destinationFrame;
    return *start >= 0 && *end < sourceLength;
}

ClipRecord* EditingSwapShot(ClipRecord* destination, int destinationFrame, ClipRecord* source,
                            int sourceFrame) {
    int start, end;
    if (!destination || !source ||
        !EditingSwapShotRange(destination->Frames, destinationFrame, source->Frames, sourceFrame,
                              &start, &end))
        Error(ERR_NO_SHOT_RANGE);
    RefuseLocked(destination);
    Entries e;
    // The source is only read and stays on its reel.
    Append(e, source, start, end);
    char name[CLIP_NAME_SIZE];
    std::memcpy(name, destination->name, sizeof name);
    return Replace(destination, e, name);
}

ClipRecord* EditingRepeat(ClipRecord* front, int frame, int mode, int count, int reel, int pos) {
    if (!front || count < 1) return nullptr;
    const int n = front->Frames;
    // Counted before anything is copied: a repeat of a repeat multiplies, and the copies alone
    // would exhaust memory long before a clip of such a length could be made.
    ClipRefuseLength(mode == 0 ? int64_t(count) : int64_t(n) * count);
    Entries e;
    // For a clip A B repeated twice, mode 1 gives A B A B and the last branch A A B B. Only mode 0
    // uses the frame, so only it checks it.
    if (mode == 0) {
        if (!Inside(frame, front)) return nullptr;
        for (int i = 0; i < count; ++i)
            Append(e, front, frame, frame);
    } else if (mode == 1) {
        for (int i = 0; i < count; ++i)
            Append(e, front, 0, n - 1);
    } else {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < count; ++j)
                Append(e, front, i, i);
    }
    ClipRecord* c = NewClip(reel, pos, e, front->name);
    // In every mode the labels run on from the front clip's first frame, so repeated entries get
    // consecutive labels rather than equal ones.
    StartTimecodeFrom(c, front, 0);
    if (const Place p = PlaceOf(c); p.reel >= 0) ReelCenterClip(p.reel, p.pos, 0);
    return c;
}

ClipRecord* EditingCopy(ClipRecord* front, int frame, int mode, int reel, int pos) {
    if (!front) return nullptr;
    Entries e;
    ClipRecord* last = nullptr;
    switch (mode) {
    case 1:
        if (!Inside(frame, front)) return nullptr;
        Append(e, front, frame, frame);
        last = NewClip(reel, pos, e, front->name);
        StartTimecodeFrom(last, front, frame);
        break;
    case 2:
        Append(e, front, 0, front->Frames - 1);
        last = NewClip(reel, pos, e, front->name);
        StartTimecodeFrom(last, front, 0); // a duplicate keeps its labels
        break;
    case 3: {
        const Place from = PlaceOf(front);
        if (from.reel < 0) return nullptr;
        // Done before the first copy lands, while the destination reel still counts as empty.
        if (Clip[reel].empty()) std::memcpy(Reel[reel].name, Reel[from.reel].name, REEL_NAME_SIZE);
        // A snapshot: copies landing on the same reel are not copied again.
        const std::vector<ClipRecord*> clips = Clip[from.reel];
        for (ClipRecord* c : clips) {
            Entries one;
            Append(one, c, 0, c->Frames - 1);
            last = NewClip(reel, pos, one, c->name);
            StartTimecodeFrom(last, c, 0);
            // Each copy becomes the position for the next one to follow; a fixed position would
            // reverse the reel's order.
            pos = PlaceOf(last).pos;
        }
        break;
    }
    default:
        return nullptr;
    }
    if (const Place p = PlaceOf(last); p.reel >= 0) ReelCenterClip(p.reel, p.pos, 0);
    return last;
}

ClipRecord* EditingMove(ClipRecord* front, int frame, int mode, int reel, int pos) {
    if (!front) return nullptr;
    // EditingDeleteFrame refuses a one-frame clip, so moving its only frame has to move the clip
    // itself.
    if (mode == 1 && front->Frames == 1) mode = 2;
    switch (mode) {
    case 1: {
        if (!Inside(frame, front)) return nullptr;
        Entries e;
        Append(e, front, frame, frame);
        ClipRecord* c = NewClip(reel, pos, e, front->name);
        // The copy already holds its own reference, so the frame survives this. The front clip is
        // replaced here and its pointer must not be used afterwards.
        EditingDeleteFrame(front, frame);
        if (const Place p = PlaceOf(c); p.reel >= 0) ReelCenterClip(p.reel, p.pos, 0);
        return c;
    }
    case 2: {
        // Remembered before the move so that the old reel can be centred on the clip that closed
        // the gap, or on the last one: leaving position 2 of three clips gives min(2, 1) = 1.
        const Place old = PlaceOf(front);
        if (ReelMoveClip(front, reel, pos) != 0) return nullptr;
        if (old.reel >= 0 && !Clip[old.reel].empty())
            ReelCenterClip(old.reel, std::min<int>(old.pos, int(Clip[old.reel].size()) - 1), 0);
        if (const Place p = PlaceOf(front); p.reel >= 0) ReelCenterClip(p.reel, p.pos, 0);
        return front;
    }
    case 3: {
        const Place from = PlaceOf(front);
        // The loop below runs until the source reel is empty, which a move onto the same reel
        // would never reach.
        if (from.reel < 0 || from.reel == reel) return nullptr;
        if (Clip[reel].empty()) std::memcpy(Reel[reel].name, Reel[from.reel].name, REEL_NAME_SIZE);
        ClipRecord* last = nullptr;
        while (!Clip[from.reel].empty()) {
            // Taking the first clip each time and following it with the next keeps the reel's
            // order.
            last = Clip[from.reel].front();
            ReelMoveClip(last, reel, pos);
            pos = PlaceOf(last).pos;
        }
        if (const Place p = PlaceOf(last); p.reel >= 0) ReelCenterClip(p.reel, p.pos, 0);
        return last;
    }
    default:
        return nullptr;
    }
}

ClipRecord* EditingDeleteFrame(ClipRecord* clip, int frame) {
    // A one-frame clip is refused because the result would have no entries.
    if (!Inside(frame, clip) || clip->Frames < 2) return nullptr;
    Entries e;
    Append(e, clip, 0, frame - 1);
    Append(e, clip, frame + 1, clip->Frames - 1);
    char name[CLIP_NAME_SIZE];
    std::memcpy(name, clip->name, sizeof name);
    return Replace(clip, e, name);
}

void EditingDelete(ClipRecord* clip, int frame, int mode) {
    if (!clip) return;
    RefuseLocked(clip);
    const Place p = PlaceOf(clip);
    // Deleting the only frame means deleting the clip, as EditingDeleteFrame leaves such a clip
    // alone.
    if (mode == 1 && clip->Frames == 1) mode = 2;
    switch (mode) {
    case 0:
        setSoftAudioClip(clip->SoftClip, nullptr, "", 0, 0);
        // No clip is added or removed in this mode, so the redraw is requested directly.
        ReelReDraw = 1;
        break;
    case 1:
        EditingDeleteFrame(clip, frame);
        break;
    case 2:
        if (p.reel < 0) return;
        // The place was taken before this call because the clip cannot be looked up after it; the
        // same index then names the clip that followed, if there is one.
        ClipDelete(p.reel, p.pos);
        if (!Clip[p.reel].empty())
            ReelCenterClip(p.reel, std::min<int>(p.pos, int(Clip[p.reel].size()) - 1), 0);
        break;
    case 3:
        if (p.reel >= 0) ReelErase(p.reel);
        break;
    }
}
