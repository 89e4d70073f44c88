// The EDL page's clip list: the video events walked in record order and joined into pieces of
// continuous source tape, the black fillers of the record timeline's gaps, the source order
// capture walks, and the search of the reels for a clip that holds each piece.
#include "edl/edlpage.h"

#include "base/error.h"
#include "clip/softclip.h"
#include "clip/timecode.h"
#include "edl/edlapi.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace {

std::vector<std::unique_ptr<ClipListMember>> Members; // owner of every member

// One video event as the build reads it.
struct EventRead {
    int number = 0;
    std::string reel, sin, sout, rin, rout, type, param;
    int fcm = FCM_25;
    int sourceLength = 0, recordLength = 0;
    float speed = 1.0f;
    int trxLength = 0, layerLength = 0;
    int gap = 0;
};

int Frames(const std::string& from, const std::string& to, int mode) {
    return TCstringGetLength(from.c_str(), to.c_str(), mode);
}

std::string Add(const std::string& text, int n, int mode) {
    char buffer[TC_STRING_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    TCstringAddLength(buffer, n, mode);
    return buffer;
}

EventRead ReadEvent() {
    EventRead e;
    char b[256];
    e.number = edl_get_event_num();
    e.reel = edl_get_reel(b, sizeof b);
    e.sin = edl_get_sin(b, sizeof b);
    e.sout = edl_get_sout(b, sizeof b);
    e.fcm = ValidateFCM(edl_get_source_fcm()); // as the record mode (EDLLoad)
    e.sourceLength = Frames(e.sin, e.sout, e.fcm);
    edl_get_speed(&e.speed);
    e.rin = edl_get_rin(b, sizeof b);
    e.rout = edl_get_rout(b, sizeof b);
    e.recordLength = Frames(e.rin, e.rout, RecordFCM);
    e.type = edl_get_effect_type(b, sizeof b);
    e.trxLength = edl_get_effect_length();
    e.layerLength = edl_get_effect_layer_length();
    e.param = edl_get_effect_param(b, sizeof b);
    return e;
}

void AddClipListMember(int event, const std::string& reel, const std::string& sin,
                       const std::string& sout, int fcm, float speed, int length,
                       const std::string& type, int trxLength) {
    Members.push_back(std::make_unique<ClipListMember>());
    ClipListMember* m = Members.back().get();
    m->event = event;
    m->reel = reel;
    m->sin = sin;
    m->sout = sout;
    m->fcm = fcm;
    m->length = speed < 0 ? -std::abs(length) : length;
    m->type = type;
    m->trxLength = trxLength;
    m->prev = ClipListTail;
    if (ClipListTail)
        ClipListTail->next = m;
    else
        ClipList = m;
    ClipListTail = m;
}

// Closes the pending piece into the list: extended by its own layer length (unless it is the
// last), turned round when it plays backwards, preceded by black when a gap led to it.
void ClosePiece(EventRead p, bool extend) {
    if (extend) {
        const int L = p.layerLength;
        const int S = Frames(p.sin, p.sout, p.fcm);
        const int R = Frames(p.rin, p.rout, RecordFCM);
        int add = 0;
        if (S < 0)
            add = -L;
        else if (p.speed == 1.0f)
            // A piece without record length has no ratio to extend its source by.
            add = S == R ? L : R != 0 ? int((long long)L * S / R) : 0;
        else
            add = int(std::trunc(double(L) * p.speed));
        p.sout = Add(p.sout, add, p.fcm);
        p.rout = Add(p.rout, L, RecordFCM);
    }
    const int in = TCstringFrames(p.sin.c_str(), p.fcm);
    const int out = TCstringFrames(p.sout.c_str(), p.fcm);
    if (out < in) {
        p.speed = -std::fabs(p.speed);
        const std::string newIn = Add(p.sout, 1, p.fcm);
        p.sout = Add(p.sin, 1, p.fcm);
        p.sin = newIn;
    } else if (out == in) {
        p.sout = Add(p.sout, 1, p.fcm);
    }
    if (p.gap > 0 && ClipList) {
        const int n = FillGapsMode == 1 ? 1 : p.gap;
        AddClipListMember(0, "BLK", "00:00:00:00", Add("00:00:00:00", n, p.fcm), p.fcm, 1.0f, n,
                          "C", 0);
    }
    const int length = Frames(p.rin, p.rout, RecordFCM);
    if (length != 0)
        AddClipListMember(p.number, p.reel, p.sin, p.sout, p.fcm, p.speed, length, p.type,
                          p.trxLength);
}

bool Ratio(const EventRead& p, double* ratio) {
    if (p.recordLength == 0) return false;
    *ratio = double(p.sourceLength) / p.recordLength;
    return true;
}

// Absorbs the event into the pending piece when it continues it; false otherwise.
bool Continue(EventRead& p, const EventRead& e) {
    if (e.reel != p.reel || e.sin != p.sout || e.rin != p.rout) return false;
    p.sourceLength = Frames(p.sin, p.sout, p.fcm);
    p.recordLength = Frames(p.rin, p.rout, RecordFCM);
    const int L = e.layerLength;
    int sourceAdd = 0;
    double ratio = 0;
    if (e.speed != 1.0f && e.speed == p.speed) {
        sourceAdd = int(std::trunc(double(L) * e.speed));
    } else if (e.recordLength != 0 && p.recordLength != 0 &&
               std::fabs(double(e.sourceLength) / e.recordLength -
                         double(p.sourceLength) / p.recordLength) <=
                   1.0 / std::min(e.recordLength, p.recordLength)) {
        Ratio(p, &ratio);
        sourceAdd = int(std::trunc(L * ratio));
    } else if (e.speed == 1.0f && p.speed == 1.0f && e.recordLength == 0 &&
               p.sourceLength == p.recordLength) {
        sourceAdd = p.sourceLength <= 0 ? -L : L;
    } else if (e.speed == 1.0f && p.speed == 1.0f && e.recordLength == 0 && Ratio(p, &ratio)) {
        sourceAdd = int(std::trunc(L * ratio));
    } else {
        return false;
    }
    p.sout = Add(e.sout, sourceAdd, p.fcm);
    p.rout = Add(e.rout, L, RecordFCM);
    // The event's layer length is in the piece now; closing it must not add it again.
    p.layerLength = 0;
    p.sourceLength = Frames(p.sin, p.sout, p.fcm);
    p.recordLength = Frames(p.rin, p.rout, RecordFCM);
    return true;
}

// Sort mode back to what it was however the build ends.
struct SortModeKept {
    int mode = edl_get_sort_mode();
    ~SortModeKept() { edl_set_sort_mode(mode); }
};

} // namespace

bool EDLMemberIsBlack(const ClipListMember* m) {
    return m && m->reel.size() >= 2 && (m->reel[0] == 'B' || m->reel[0] == 'b') &&
           (m->reel[1] == 'L' || m->reel[1] == 'l');
}

int EDLClipListCount() {
    int n = 0;
    for (ClipListMember* m = ClipList; m; m = m->next)
        ++n;
    return n;
}

void DeleteClipList() {
    Members.clear();
    ClipList = ClipListTail = ClipListBModeHead = nullptr;
    NbClipsToCapture = NbFramesToCapture = NbClipsCaptured = NbFramesCaptured = 0;
}

void EDLBuildClipList() {
    if (edl_empty()) return;
    struct Finish {
        SortModeKept kept;
        ~Finish() { SortBModeClipList(); }
    } finish;
    edl_set_sort_mode(1);
    edl_top();
    bool confirmGaps = true, confirmOverlaps = true, pending = false;
    EventRead p;
    char channels[256];
    for (; !edl_end(); edl_next_event()) {
        if (!std::strchr(edl_get_channels(channels, sizeof channels), 'V')) continue;
        EventRead e = ReadEvent();
        // The first video event starts the programme, whatever came before it in record order.
        if (!pending) {
            std::snprintf(EDLStartIn, sizeof EDLStartIn, "%s", e.rin.c_str());
            p = e;
            p.gap = 0;
            pending = true;
            continue;
        }
        e.gap = Frames(p.rout, e.rin, RecordFCM) - e.trxLength;
        if (e.gap < 0 && confirmOverlaps && e.type != "D" && e.type != "W") {
            EDLMessage("Error: %d frame overlap at %s. Resulting clip length won't be accurate. "
                       "Continue?\n",
                       -e.gap, e.rin.c_str());
            if (!EdlPageHooks.confirm()) Error(10);
            confirmOverlaps = false;
            EDLMessage("(Further frame overlaps will not be confirmed.)");
        }
        if (e.gap >= 1 && confirmGaps && FillGapsMode == 1) {
            EDLMessage("%d frame gap detected at %s. Resulting clip length won't be accurate. "
                       "Continue?\n",
                       e.gap, e.rin.c_str());
            if (!EdlPageHooks.confirm()) Error(10);
            confirmGaps = false;
            EDLMessage("(Further frame gaps will not be confirmed.)");
        }
        if (Continue(p, e)) continue;
        ClosePiece(p, true);
        p = e;
    }
    if (pending) ClosePiece(p, false);
}

void SortBModeClipList() {
    std::vector<ClipListMember*> order;
    for (ClipListMember* m = ClipList; m; m = m->next)
        order.push_back(m);
    // Adjacent members change places only when the first is strictly greater: a stable order.
    std::stable_sort(order.begin(), order.end(),
                     [](const ClipListMember* a, const ClipListMember* b) {
                         const int c = std::strcmp(a->reel.c_str(), b->reel.c_str());
                         return c != 0 ? c < 0 : std::strcmp(a->sin.c_str(), b->sin.c_str()) < 0;
                     });
    ClipListBModeHead = order.empty() ? nullptr : order.front();
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->bprev = i ? order[i - 1] : nullptr;
        order[i]->bnext = i + 1 < order.size() ? order[i + 1] : nullptr;
    }
}

namespace {

// What a clip's name tells of the tape it came from: a clip named after a tape of the list
// (in any case), or one auto-capture made for an event of the list ("<list>-<event>"), is on
// that tape; any other name tells nothing.
enum class ClipTape { Same, Unknown, Other };

bool SameText(const char* a, const std::string& b) {
    return strcasecmp(a, b.c_str()) == 0;
}

ClipTape TapeOfClip(const char* name, const std::string& reel) {
    if (SameText(name, reel)) return ClipTape::Same;
    for (ClipListMember* o = ClipList; o; o = o->next)
        if (!EDLMemberIsBlack(o) && SameText(name, o->reel)) return ClipTape::Other;
    const size_t list = std::strlen(EDLLibraryName);
    if (list && strncasecmp(name, EDLLibraryName, list) == 0 && name[list] == '-') {
        char* end = nullptr;
        const long event = std::strtol(name + list + 1, &end, 10);
        if (end != name + list + 1 && !*end)
            for (ClipListMember* o = ClipList; o; o = o->next)
                if (o->event == event)
                    return SameText(o->reel.c_str(), reel) ? ClipTape::Same : ClipTape::Other;
    }
    return ClipTape::Unknown;
}

} // namespace

void EDLSearchClip(ClipListMember* m) {
    // A clip found or captured before and taken off the reels since is searched for again.
    if (m->clip && !ReelClipOfObject(m->clip, nullptr, nullptr)) {
        m->clip = nullptr;
        m->placeholder = 0;
    }
    if (m->clip && !m->placeholder) return;
    if (EDLMemberIsBlack(m)) return;
    EDLMessage("Searching for clip for event %03d", m->event);
    const int in = TCstringFrames(m->sin.c_str(), m->fcm);
    const int out = TCstringFrames(m->sout.c_str(), m->fcm);
    // Tapes share timecodes: a clip of the piece's own tape is taken before one whose tape is
    // not known, and one of another tape of the list never.
    for (const ClipTape wanted : {ClipTape::Same, ClipTape::Unknown})
        for (int reel = 0; reel <= REEL_OFF_DESKTOP; ++reel)
            for (ClipRecord* c : Clip[reel]) {
                MoClip* object = c->SoftClip;
                if (!object || c->Frames < 1) continue;
                if (TapeOfClip(c->name, m->reel) != wanted) continue;
                char text[TC_STRING_SIZE];
                int fcm = 0;
                if (!softGetTimecode(object, 1, 0, text, &fcm)) continue;
                const int first = TCstringFrames(text, fcm);
                if (!softGetTimecode(object, 1, c->Frames - 1, text, &fcm)) continue;
                const int last = TCstringFrames(text, fcm);
                int lo = first, hi = last + 1;
                if (last < first) {
                    lo = last + 2;
                    hi = first + 1;
                }
                if (in >= lo && in <= hi && out >= lo && out <= hi) {
                    m->clip = object;
                    m->placeholder = 0;
                    return;
                }
            }
}

void UpdateClipList() {
    NbClipsToCapture = NbFramesToCapture = NbClipsCaptured = NbFramesCaptured = 0;
    for (ClipListMember* m = ClipList; m; m = m->next) {
        if (EdlPageHooks.penInterrupt()) Error(5);
        const bool black = EDLMemberIsBlack(m);
        const int frames = TCstringGetLength(m->sin.c_str(), m->sout.c_str(), m->fcm);
        if (!black) {
            ++NbClipsToCapture;
            NbFramesToCapture += frames;
        }
        EDLSearchClip(m);
        if (!black && m->clip) {
            ++NbClipsCaptured;
            NbFramesCaptured += frames;
        }
    }
}
