// The EDL page's assembly: every member's clip adapted to its piece (black, a placeholder for a
// missing source, a repeated frame for a freeze, a timewarp for a speed change), joined from the
// last back to the first with cuts and dissolves into one montage, rendered and put at the end of
// the destination reel under the list's name and its first record in.
#include "edl/edlpage.h"

#include "base/error.h"
#include "clip/softclip.h"
#include "edit/dissolve.h"
#include "edit/timewarp.h"
#include "edl/edlapi.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "reels/softedit.h"

#include <cstdlib>
#include <vector>

namespace {

MoClip* Assembled = nullptr;
std::vector<MoClip*> Made; // stand-ins and adapted clips made here, one reference each

MoClip* Keep(MoClip* clip) {
    if (clip) Made.push_back(clip);
    return clip;
}

void ReleaseMade() {
    // The members that point at them forget them: the montage holds what it uses.
    for (ClipListMember* m = ClipList; m; m = m->next)
        for (MoClip* c : Made)
            if (m->clip == c) {
                m->clip = nullptr;
                m->placeholder = 0;
            }
    // A stand-in that repeats one frame (black, the unavailable frame, a freeze) is shown by a
    // shot from its frame number and length alone: its record off the desktop would only hold
    // that frame for nobody, and be saved and restored with every desktop. The montage's own
    // record keeps its references.
    for (MoClip* c : Made) {
        if (!c->isA(MB_CLASS_VSRC_VIRTUAL)) continue;
        short reel = -1, pos = -1;
        if (ReelClipOfObject(c, &reel, &pos) && reel == REEL_OFF_DESKTOP) ClipDelete(reel, pos);
    }
    for (MoClip* c : Made)
        objUnref(c);
    Made.clear();
}

// The framestore frame at a frame of a clip, -1 when it has none.
int FrameNumberAt(MoClip* clip, int frame) {
    ClipRecord* c = softGetCoordinates(clip, nullptr, nullptr);
    if (!c || frame < 0 || frame >= c->Frames) return -1;
    return c->table[frame].No;
}

// Places the montage: rendered, at the end of the destination reel, named and timed.
void Place(MoClip* a, int reel) {
    softRender(a, GlobalComputeMode);
    softMove(a, short(reel), -1);
    SoftClipSetName(a, EDLLibraryName, 1);
    softSetTimecode(a, 0, EDLStartIn, RecordFCM);
    softCenter(a, 0);
    ReelReDraw = 2;
    Assembled = a;
    objUnref(a);
}

} // namespace

MoClip* EDLAssembledClip() {
    return Assembled;
}

void EDLPrepareClip(ClipListMember* m) {
    const int length = std::abs(m->length);
    if (!m->clip) {
        if (EDLMemberIsBlack(m)) {
            m->clip = Keep(SoftVSrcBlkCreate(length));
        } else {
            m->clip = Keep(SoftVSrcUnavailableCreate(length));
            m->placeholder = 1;
        }
        m->first = 0;
        m->end = length;
        return;
    }
    char t0[TC_STRING_SIZE];
    int fcm = 0;
    if (!softGetTimecode(m->clip, 0, 0, t0, &fcm)) {
        m->clip = nullptr;
        EDLPrepareClip(m);
        return;
    }
    m->first = TCstringGetLength(t0, m->sin.c_str(), fcm);
    m->end = TCstringGetLength(t0, m->sout.c_str(), fcm);
    const int n = TCstringGetLength(m->sin.c_str(), m->sout.c_str(), m->fcm);
    if (n == m->length) return;
    if (std::abs(n) < 2) {
        // A freeze: one framestore frame shown for the piece's length.
        const int frame = FrameNumberAt(m->clip, m->first);
        m->clip = Keep(frame >= 0 ? SoftVSrcVirtualCreate(frame, length)
                                  : SoftVSrcUnavailableCreate(length));
        m->first = 0;
        m->end = length;
        return;
    }
    const int clipLength = softGetLength(m->clip);
    const int N = int((long long)clipLength * m->length / n);
    const bool reverse = -n == m->length;
    MoClip* tw = Keep(timewarpCreate(m->clip, reverse ? 0.0f : TimewarpMixNumeric.value,
                                     reverse ? 0 : TimewarpFieldMode, N, nullptr, 0));
    if (!tw) {
        m->clip = nullptr;
        EDLPrepareClip(m);
        return;
    }
    m->clip = tw;
    m->first = int((long long)m->first * m->length / n);
    m->end = m->first + m->length;
    if (m->length < 0) {
        m->first = m->first + m->length - N;
        m->end = m->first - m->length;
    }
}

void EDLAssemble() {
    if (!ClipList) {
        EDLMessage("No EDL Loaded / No Active Events");
        return;
    }
    ReleaseMade();
    for (ClipListMember* m = ClipList; m; m = m->next) {
        m->clip = nullptr;
        m->placeholder = 0;
    }
    const int reel = EDLChooseDestReel();
    EdlPageHooks.clearInterrupt();
    CursorBusy();
    struct Done {
        ~Done() {
            ReleaseMade();
            CursorChange(-3);
        }
    } done;
    UpdateClipList();

    ClipListMember* last = ClipListTail;
    EDLPrepareClip(last);
    MoClip* a = montageSplice(last->clip, last->first, last->end - 1, nullptr, 0, -1);
    if (!a) Error(ERR_SOFT_TRIM_END, "end");
    std::string type = last->type;
    int gap = last->trxLength;
    MoTransition* previous = nullptr; // the dissolve of the join made last
    int h = 0;
    for (ClipListMember* m = last->prev; m; m = m->prev) {
        if (EdlPageHooks.penInterrupt()) {
            // What was joined so far is kept, placed and named like a finished assembly.
            Place(a, reel);
            Error(5);
        }
        EDLPrepareClip(m);
        const int length = softGetLength(a);
        MoClip* joined = nullptr;
        if (type == "C") {
            joined = montageSplice(m->clip, m->first, m->end - 1, a, 0, length - 1);
            previous = nullptr;
        } else {
            if (previous && h < gap) trxRecompute(previous, GlobalComputeMode);
            joined = montageDissolve(m->clip, m->first, m->end - 1, a, 0, length - 1, gap,
                                     DissolveOperation, DissolveInfo.FieldMode, nullptr);
            if (joined) {
                h = (m->end - m->first - 1) - gap;
                previous = nullptr;
                montageGetTrxAt(static_cast<MoMontage*>(joined), m->end - m->first - 1, 0,
                                &previous, nullptr);
            }
        }
        if (!joined) {
            Place(a, reel);
            Error(ERR_SOFT_TRIM_END, "start or end");
        }
        objUnref(a);
        a = joined;
        EDLMessage("Assembling event %03d", m->event);
        type = m->type;
        gap = m->trxLength;
    }
    Place(a, reel);
    EDLRedraw();
    if (MenuDevice.bell) MenuDevice.bell();
    EDLMessage("Assembly process complete");
}

int EDLChooseDestReel() {
    EDLMessage("Please choose destination reel.");
    if (!EdlPageHooks.pickDestination()) ErrorAbort();
    CursorChange(-3);
    return DestinationReel;
}
