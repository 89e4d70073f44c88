// Timecodes on the frames of clips: the source clip's start label and the entries' words.
#include "reels/cliptimecode.h"

#include "clip/MoClip.h"
#include "clip/timecode.h"

#include <cstdio>

namespace {

MoVSource* SourceOf(ClipRecord* c) {
    return c && c->SoftClip && c->SoftClip->isA(MB_CLASS_VSOURCE)
               ? static_cast<MoVSource*>(c->SoftClip)
               : nullptr;
}

} // namespace

void ClipWriteTimecodes(ClipRecord* c, int start, int fcm, int from) {
    if (!c) return;
    const int day = TCFramesPerDay(fcm);
    for (int i = from; i < c->Frames; ++i) {
        // Labels wrap at midnight like the clock they count; the count itself is kept apart.
        const int n = int(((int64_t(start) + i) % day + day) % day);
        int h, m, s, f;
        TCFramesToInts(n, &h, &m, &s, &f, fcm);
        uint8_t* tc = c->table[i].tc;
        tc[0] = uint8_t(h);
        tc[1] = uint8_t(m);
        tc[2] = uint8_t(s);
        tc[3] = uint8_t(f);
    }
}

void ClipLabelEntries(ClipRecord* c, int from) {
    if (const MoVSource* s = SourceOf(c)) {
        const Timecode& t = s->getStartTimecode();
        ClipWriteTimecodes(c, t.get_frames(), t.get_fcm(), from);
    }
}

void SetTimeCode(ClipRecord* c, int hours, int minutes, int seconds, int frames, int fcm) {
    if (!c) return;
    fcm = ValidateFCM(fcm);
    const int start = TCIntsToFrames(hours, minutes, seconds, frames, fcm);
    if (MoVSource* s = SourceOf(c)) s->setStartTimecode(Timecode(start, fcm));
    ClipWriteTimecodes(c, start, fcm);
    ReelReDraw = 1;
}

void softSetTimecode(MoClip* clip, int frame, const char* text, int fcm) {
    ClipRecord* c = ReelClipOfObject(clip, nullptr, nullptr);
    if (!c || !text) return;
    fcm = ValidateFCM(fcm);
    const int start = TCstringFrames(text, fcm) - frame; // error 339 for bad text
    if (MoVSource* s = SourceOf(c)) s->setStartTimecode(Timecode(start, fcm));
    ClipWriteTimecodes(c, start, fcm);
    ReelReDraw = 1;
}

bool softGetTimecode(MoClip* clip, int mode, int frame, char* text, int* fcm) {
    ClipRecord* c = ReelClipOfObject(clip, nullptr, nullptr);
    if (!c || frame < 0 || frame >= c->Frames || !text) return false;
    (void)mode; // the reels keep source clips only: their record and source labels are one
    if (MoVSource* s = SourceOf(c)) {
        const Timecode t = s->getTimecodeAt(frame);
        if (fcm) *fcm = t.get_fcm();
        TCframesString(t.get_frames(), t.get_fcm(), text);
        return true;
    }
    const uint8_t* tc = c->table[frame].tc;
    const int mode0 = GetDefaultFCM();
    if (fcm) *fcm = mode0;
    TCframesString(TCIntsToFrames(tc[0], tc[1], tc[2], tc[3], mode0), mode0, text);
    return true;
}
