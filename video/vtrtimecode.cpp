// The VTR timecode groups and their arithmetic (see vtrtimecode.h).
#include "video/vtrtimecode.h"

#include "video/vtr.h"

#include <cstdlib>

// Holds the timecode groups of the VTR page and keeps each range's in point, out point, duration
// and frame count consistent. The button and editor handlers write one value, then pass through
// RangeUpdate or DurationChanged, which derive the others and redraw them through VtrHooks.update.
// Sums and comparisons are done on frame counts in VtrFCM, so a group is turned into a count,
// changed and turned back into a label. The last handlers copy page settings into the current
// deck's record, and a change of protocol also restarts its driver.
VtrTimecodeGroup VtrCue, VtrRecIn, VtrRecOut, VtrRecDur, VtrPlayIn, VtrPlayOut, VtrPlayDur;
NumericRecord VtrRecStopAfterNumeric = {0, 1, 65534, 1.0f};
NumericRecord VtrPlayStopAfterNumeric = {0, 1, 65534, 1.0f};
int VtrRecStartOn = 0, VtrRecStopOn = 0, VtrPlayStartOn = 0, VtrPlayStopOn = 3;

namespace {

VtrTimecodeGroup* const Groups[7] = {&VtrCue,    &VtrRecIn,   &VtrRecOut, &VtrRecDur,
                                     &VtrPlayIn, &VtrPlayOut, &VtrPlayDur};

// Objects of one source file are constructed in order of definition, so this one has to stay below
// the groups and the table it walks.
struct Linked {
    // The groups start linked to VtrFCM, before any start-up step runs.
    Linked() { VtrTimeCodeSetStandard(true); }
} linked;

void Redraw(VtrTimecodeGroup& g) {
    if (!VtrHooks.update) return;
    for (NumericTcStruct& f : g.f)
        VtrHooks.update(&f);
}

void SetFromRegisters(VtrTimecodeGroup& g) {
    g.hours().value = VtrHours;
    g.minutes().value = VtrMinutes;
    g.seconds().value = VtrSeconds;
    g.frames().value = VtrFrames;
}

// Drop-frame only: a label that names a dropped frame becomes the next one that exists.
void Normalise(VtrTimecodeGroup& g) {
    NumericTcStructValidateDisplay(g.f[0]);
}

// Holds references, so a Range passed by value still writes the page's own globals, and the same
// code serves recording and playing.
struct Range {
    VtrTimecodeGroup &in, &out, &dur;
    NumericRecord& count;
    int& stopOn;
};
Range RecRange() {
    return {VtrRecIn, VtrRecOut, VtrRecDur, VtrRecStopAfterNumeric, VtrRecStopOn};
}
Range PlayRange() {
    return {VtrPlayIn, VtrPlayOut, VtrPlayDur, VtrPlayStopAfterNumeric, VtrPlayStopOn};
}

// In stop mode 3 the length is fixed: the point not entered moves. Otherwise an out point
// before the in point takes the changed one's value, and the length follows the points.
void RangeUpdate(Range r, bool inChanged) {
    // Both points are counted before either is moved. With a fixed length of 100 at 25 frames a
    // second, an in point of 00:00:10:00 is 250, so the out point becomes 350, or 00:00:14:00.
    const int in = VtrGroupFrames(r.in), out = VtrGroupFrames(r.out);
    if (r.stopOn == 3) {
        if (inChanged) {
            VtrGroupSetFrames(r.out, in + r.count.value);
            Redraw(r.out);
        } else {
            VtrGroupSetFrames(r.in, out - r.count.value);
            Redraw(r.in);
        }
        // The duration shown is the fixed length, not what an earlier mode left there.
        VtrGroupSetFrames(r.dur, r.count.value);
        Redraw(r.dur);
        return;
    }
    if (out < in) {
        if (inChanged) {
            VtrGroupSetFrames(r.out, in);
            Redraw(r.out);
        } else {
            VtrGroupSetFrames(r.in, out);
            Redraw(r.in);
        }
    }
    // The groups are read again because one may just have moved; equal points give a length of
    // zero.
    const int length = VtrGroupFrames(r.out) - VtrGroupFrames(r.in);
    r.count.value = length;
    VtrGroupSetFrames(r.dur, length);
    Redraw(r.dur);
    if (VtrHooks.update) VtrHooks.update(&r.count);
}

// Stepping the count rather than the frames field carries into the seconds and skips dropped
// labels: at 25 frames a second, 00:00:21:24 plus one is 00:00:22:00.
void Step(VtrTimecodeGroup& g, int n) {
    VtrGroupSetFrames(g, VtrGroupFrames(g) + n);
    Redraw(g);
}

// The out point stepped: the frame count moves with it, within its range.
void StepOut(Range r, int n) {
    // In stop mode 3 the count moves along with the out point, so the in point derived from them
    // stays put; once the count is at its limit, the in point shifts instead. In the other modes
    // RangeUpdate overwrites the count from the points.
    Step(r.out, n);
    if (n > 0 && r.count.value < r.count.maximum) ++r.count.value;
    if (n < 0 && r.count.value > r.count.minimum) --r.count.value;
    RangeUpdate(r, false);
}

void WaitPenUpAndCue(VtrTimecodeGroup& g) {
    // The fields are read only after the wait, so the deck is cued to what they hold then.
    if (VtrHooks.waitPenUp) VtrHooks.waitPenUp();
    VtrCueTo(g.hours().value, g.minutes().value, g.seconds().value, g.frames().value, 0);
}

// The typed duration leads here in every stop mode: the in point stays, and the out point and
// count follow.
void DurationChanged(Range r, int code) {
    if (code == NUMERIC_DRAG_END) Normalise(r.dur);
    r.count.value = VtrGroupFrames(r.dur);
    VtrGroupSetFrames(r.out, VtrGroupFrames(r.in) + r.count.value);
    Redraw(r.out);
    if (VtrHooks.update) VtrHooks.update(&r.count);
}

// Phases in the middle of a drag are left out, so the deck record changes only once a value is
// settled.
bool Stored(int code) {
    return code == NUMERIC_DRAG_END || code == NUMERIC_STORED;
}

} // namespace

void VtrTimeCodeSetStandard(bool pal) {
    for (VtrTimecodeGroup* g : Groups) {
        NumericTcLink(g->f, &VtrFCM);
        g->frames().maximum = pal ? 24 : 29;
    }
}

int VtrGroupFrames(VtrTimecodeGroup& g) {
    return TCIntsToFrames(g.hours().value, g.minutes().value, g.seconds().value, g.frames().value,
                          VtrFCM);
}

// Changes the values only; a caller that wants them shown redraws the group itself.
void VtrGroupSetFrames(VtrTimecodeGroup& g, int frames) {
    TCFramesToInts(frames, &g.hours().value, &g.minutes().value, &g.seconds().value,
                   &g.frames().value, VtrFCM);
}

int VtrTimeCodeAdd(int* h, int* m, int* s, int* f, int h1, int m1, int s1, int f1, int h2, int m2,
                   int s2, int f2) {
    // The second timecode may be negative field by field: counted as the plain sum of its
    // fields at the mode's rate, so -1 frame is one frame back whatever the label.
    const int rate = TCRate(VtrFCM);
    // One negative field switches the whole second timecode to the plain sum: at rate 25, minus
    // one minute and plus five frames is -1500 + 5 = -1495.
    const bool positive = h2 >= 0 && m2 >= 0 && s2 >= 0 && f2 >= 0;
    const int second =
        positive ? TCIntsToFrames(h2, m2, s2, f2, VtrFCM) : ((h2 * 60 + m2) * 60 + s2) * rate + f2;
    const int sum = TCIntsToFrames(h1, m1, s1, f1, VtrFCM) + second;
    TCFramesToInts(sum, h, m, s, f, VtrFCM);
    // The returned count is not wrapped at midnight, though the label is: 23:59:59:24 plus one
    // frame at 25 gives 2160000 and 00:00:00:00.
    return sum;
}

int VtrTimeCodeDuration(int h1, int m1, int s1, int f1, int h2, int m2, int s2, int f2) {
    return TCIntsToFrames(h2, m2, s2, f2, VtrFCM) - TCIntsToFrames(h1, m1, s1, f1, VtrFCM);
}

void VtrCueEntry() {
    SetFromRegisters(VtrCue);
    Redraw(VtrCue);
}
void VtrRecInEntry() {
    SetFromRegisters(VtrRecIn);
    Redraw(VtrRecIn);
    RangeUpdate(RecRange(), true);
}
void VtrRecOutEntry() {
    SetFromRegisters(VtrRecOut);
    Redraw(VtrRecOut);
    RangeUpdate(RecRange(), false);
}
void VtrPlayInEntry() {
    SetFromRegisters(VtrPlayIn);
    Redraw(VtrPlayIn);
    RangeUpdate(PlayRange(), true);
}
void VtrPlayOutEntry() {
    SetFromRegisters(VtrPlayOut);
    Redraw(VtrPlayOut);
    RangeUpdate(PlayRange(), false);
}
void VtrCueInc() {
    Step(VtrCue, 1);
}
void VtrCueDec() {
    Step(VtrCue, -1);
}
void VtrRecInInc() {
    Step(VtrRecIn, 1);
    RangeUpdate(RecRange(), true);
}
void VtrRecInDec() {
    Step(VtrRecIn, -1);
    RangeUpdate(RecRange(), true);
}
void VtrRecOutInc() {
    StepOut(RecRange(), 1);
}
void VtrRecOutDec() {
    StepOut(RecRange(), -1);
}
void VtrPlayInInc() {
    Step(VtrPlayIn, 1);
    RangeUpdate(PlayRange(), true);
}
void VtrPlayInDec() {
    Step(VtrPlayIn, -1);
    RangeUpdate(PlayRange(), true);
}
void VtrPlayOutInc() {
    StepOut(PlayRange(), 1);
}
void VtrPlayOutDec() {
    StepOut(PlayRange(), -1);
}
void VtrCueGo() {
    WaitPenUpAndCue(VtrCue);
}
void VtrRecInGo() {
    WaitPenUpAndCue(VtrRecIn);
}
void VtrRecOutGo() {
    WaitPenUpAndCue(VtrRecOut);
    // The code -1 skips the drop-frame correction and only derives the range again.
    VtrRecAmendDurNC(-1);
}
void VtrPlayInGo() {
    WaitPenUpAndCue(VtrPlayIn);
}
void VtrPlayOutGo() {
    WaitPenUpAndCue(VtrPlayOut);
}

void VtrRecAmendDurNC(int code) {
    if (code == NUMERIC_DRAG_END) {
        Normalise(VtrRecIn);
        Normalise(VtrRecOut);
    }
    // The in point counts as the changed one whichever field was edited, so the out point is the
    // one that gives way.
    RangeUpdate(RecRange(), true);
}

void VtrPlayAmendDurNC(int code) {
    if (code == NUMERIC_DRAG_END) {
        Normalise(VtrPlayIn);
        Normalise(VtrPlayOut);
    }
    RangeUpdate(PlayRange(), true);
}

void VtrRecDurNC(int code) {
    DurationChanged(RecRange(), code);
}

void VtrPlayDurNC(int code) {
    DurationChanged(PlayRange(), code);
}

void VtrRecStopAfterNC(int) {
    // The edited count leads: an in point of 00:00:10:00 and a count of 50 at 25 frames a second
    // put the out point at 00:00:12:00. The call below then brings the duration into line.
    VtrGroupSetFrames(VtrRecOut, VtrGroupFrames(VtrRecIn) + VtrRecStopAfterNumeric.value);
    Redraw(VtrRecOut);
    VtrRecAmendDurNC(-1);
}

void VtrPlayStopAfterNC(int) {
    VtrGroupSetFrames(VtrPlayOut, VtrGroupFrames(VtrPlayIn) + VtrPlayStopAfterNumeric.value);
    Redraw(VtrPlayOut);
    RangeUpdate(PlayRange(), false);
}

void VtrTransportDelayNC(int code) {
    // A negative VtrCurrent means no deck record is selected, so there is nothing to index.
    if (!Stored(code) || VtrCurrent < 0) return;
    Vtr[VtrCurrent].recordDelay = VtrRecordDelayNumeric.value;
    Vtr[VtrCurrent].playDelay = VtrPlayDelayNumeric.value;
}

void VtrPreRollNC(int code) {
    if (Stored(code) && VtrCurrent >= 0) Vtr[VtrCurrent].preroll = VtrPreRollNumeric.value;
}

void VtrPostRollNC(int code) {
    if (Stored(code) && VtrCurrent >= 0) Vtr[VtrCurrent].postroll = VtrPostRollNumeric.value;
}

void VtrTimeCodeTypeSC() {
    if (VtrCurrent < 0) return;
    Vtr[VtrCurrent].timeCodeType = VtrTimeCodeType;
    VtrSetTimeCodeType();
}

void VtrProtocolSC() {
    // Choosing the protocol already in use returns early and leaves the open deck undisturbed.
    if (VtrCurrent < 0 || VtrProtocol == Vtr[VtrCurrent].protocol) return;
    const int protocol = VtrProtocol;
    VtrLocationProcess(2);
    VtrCloseCurrent();
    VtrDriverUnInit(VtrCurrent);
    // The record changes between the two driver calls, so the old driver is shut down under the
    // old protocol and the new one starts under the new.
    Vtr[VtrCurrent].protocol = protocol;
    VtrDriverInit(VtrCurrent);
    VtrOpenCurrent();
    VtrLocationProcess(0);
}
