// Dissolve edits: the outgoing and incoming ranges by type and syntax, and the dissolve clip
// built from shared source frames around the rendered dissolve frames.
#include "edit/dissolveedit.h"

#include "base/error.h"
#include "edit/dissolve.h"
#include "framestore/framerefmap.h"
#include "reels/clipnames.h"

#include <string>
#include <vector>

int DissolveSyntax = 0;
int DissolveMode = 0;

namespace {

constexpr int BLACK_FRAME = 9; // the reserved frame of deliberate black

// Outgoing end (with F) and incoming start (with B) of a syntax; any other syntax acts as 0.
int EndBySyntax(int syntax, int F, int c) {
    return syntax == 1 ? F + c / 2 : syntax == 2 ? F : F + c - 1;
}
int StartBySyntax(int syntax, int B, int c) {
    return syntax == 1 ? B - (c + 1) / 2 + 1 : syntax == 2 ? B - c + 1 : B;
}

ClipFrameRecord Black() {
    ClipFrameRecord e{};
    e.No = BLACK_FRAME;
    return e;
}

} // namespace

DissolveEditRanges EditingDissolveRanges(int type, int syntax, int F, int B, int nf, int nb, int c,
                                         int trail) {
    DissolveEditRanges r{};
    switch (type) {
    case 0:
        r = {nf - 1, 0, nb - 1, B + 1, nf, false, false};
        break;
    case 1:
        r = {EndBySyntax(syntax, F, c), StartBySyntax(syntax, B, c), nb - 1, c, nf, false, false};
        break;
    case 2:
        r = {trail + c - 1, StartBySyntax(syntax, F, c), nf - 1, c, trail + c, true, false};
        break;
    default:
        r = {EndBySyntax(syntax, F, c), 0, trail + c - 1, c, nf, false, true};
        break;
    }
    // The outgoing clip must hold the dissolve up to its end; the incoming from its start.
    if (r.outgoingEnd >= r.outgoingCount || r.outgoingEnd + 1 < r.length)
        Error(27, "OUTGOING CLIP TOO SHORT.");
    if (r.incomingStart < 0 || r.incomingEnd - r.incomingStart + 1 < r.length)
        Error(27, "INCOMING CLIP TOO SHORT.");
    return r;
}

ClipRecord* EditingDissolveCreate(ClipRecord* outgoing, ClipRecord* incoming,
                                  const DissolveEditRanges& r, int operation, Channel* channel,
                                  int reel, int pos) {
    if (r.length < 1) return nullptr;
    auto out = [&](int i) { return outgoing ? outgoing->table[i] : Black(); };
    auto in = [&](int i) { return incoming ? incoming->table[i] : Black(); };
    const int overlap = r.outgoingEnd - r.length + 1; // first outgoing frame of the dissolve
    const int total = overlap + r.length + (r.incomingEnd - r.incomingStart + 1 - r.length);
    ClipRefuseLength(int64_t(overlap) + r.length +
                     (r.incomingEnd - r.incomingStart + 1 - r.length));
    ClipRecord* c = ReelAllocateClip(reel, total, pos);
    if (!c) return nullptr;
    const ClipRecord* named = outgoing ? outgoing : incoming;
    const std::string from = named ? named->name : "";
    int k = 0;
    auto share = [&](const ClipFrameRecord& e) {
        c->table[k] = e;
        c->table[k].flags &= ~CLIP_FRAME_SELECTED;
        if (e.No >= libio::NB_RESERVED_FRAMES) ReelFrameRefs.incRef(e.No);
        ++k;
    };
    for (int i = 0; i < overlap; ++i)
        share(out(i));
    for (int i = 0; i < r.length; ++i) {
        float w1, w2;
        DissolveCompute(i, r.length, 0, channel, &w1, &w2);
        const ClipFrameRecord a = out(overlap + i), b = in(r.incomingStart + i);
        // The new frame's allocation is the entry's reference.
        DissolveRenderFrame(operation, &a, &b, w1, w2, &c->table[k]);
        c->table[k].flags |= 0x80;
        c->table[k].dissolve = i;
        c->table[k].count = r.length;
        ++k;
    }
    for (int i = r.incomingStart + r.length; i <= r.incomingEnd; ++i)
        share(in(i));
    if (DissolveMode == 1) {
        short rr, pp;
        if (outgoing && ReelFindClip(outgoing, &rr, &pp)) ClipDelete(rr, pp);
        if (incoming && incoming != outgoing && ReelFindClip(incoming, &rr, &pp))
            ClipDelete(rr, pp);
    }
    // A dissolve that replaces its clips takes the outgoing clip's name; one beside them, that
    // name with the dissolve's suffix.
    if (DissolveMode == 1)
        ClipNameNew(c, from.c_str(), nullptr, "_dissolve");
    else
        ClipNameNew(c, nullptr, named, "_dissolve");
    short rr, pp;
    if (ReelFindClip(c, &rr, &pp)) ReelCenterClip(rr, pp, r.outgoingEnd - r.length / 2);
    return c;
}

ClipRecord* EditingDissolveEdit(ClipRecord* front, int frontFrame, ClipRecord* back, int backFrame,
                                int reel, int pos) {
    const int type = CrossFadeType;
    const int c = QuickDissolveRateNumeric.value;
    const int nf = front ? front->Frames : 0, nb = back ? back->Frames : 0;
    const DissolveEditRanges r = EditingDissolveRanges(type, DissolveSyntax, frontFrame, backFrame,
                                                       nf, nb, c, CrossFadeTrail.value);
    ClipRecord* outgoing = type == 2 ? nullptr : front;
    ClipRecord* incoming = type == 2 ? front : type >= 3 ? nullptr : back;
    return EditingDissolveCreate(outgoing, incoming, r, DissolveOperation, nullptr, reel, pos);
}
