// Timewarp settings: the page's numerics, the "TimeWarp" channel tree with its reset to the
// default ramp, the conversion between output length, percentage and duration, and the scaling
// of the curves in time when the output length changes.
#include "edit/timewarp.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "clip/timecode.h"
#include "edit/timewarppage.h"

#include <cmath>
#include <cstdlib>

// Timewarp settings live twice, in the numeric records shown on the page and in the channels
// holding their curves, and this code keeps the two in step. TimewarpInit builds the channel tree
// and must run before the reset functions. Moving the current frame evaluates the channels, and
// TimewarpFetchChannelValues copies the results into the numerics. Separately, the length, percent
// and time entries are converted into one another from the source's frame count. Changes that need
// drawing set TimewarpRedrawPending.
NumericRecord TimewarpFrame = {1, 1, 10000, 1.0f};
NumericRecord TimewarpFrames = {10, 1, 10000, 1.0f};
NumericFloatRecord TimewarpMixNumeric = {2.0f, 0.0f, 1000.0f, 0.1f};
NumericRecord TimewarpPreWeight = {100, 0, 100, 1.0f};
NumericRecord TimewarpPostWeight = {100, 0, 100, 1.0f};
NumericFloatRecord TimewarpPreTrail = {1.0f, 0.0f, 1000.0f, 0.1f};
NumericFloatRecord TimewarpPostTrail = {1.0f, 0.0f, 1000.0f, 0.1f};
NumericRecord TimewarpLength = {30, 1, 10000, 1.0f};
NumericRecord TimewarpPercent = {100, 1, 10000, 5.0f};
NumericFloatRecord TimewarpTime = {1.0f, 1.0f, 10000.0f, 0.1f};
int TWLengthMode = 0;
int TimewarpOn = 1;
int TimewarpSpreadAnim = 0;
int TimewarpFieldMode = 0;
int TimewarpLastLength = 10;
int TimewarpRedrawPending = 0;
int TimewarpUpdateMode = 1, TimewarpChAutoKey = 0;
int TimewarpSourceFrames = 0;
const ClipFrameRecord* TimewarpSourceTable = nullptr;
Channel* TimewarpChannels = nullptr;

namespace {

// Null until TimewarpInit creates them, all together; a test of Mix alone therefore stands for the
// whole set.
Channel *Timing, *Mix, *PreTrail, *PreWeight, *PostTrail, *PostWeight;
// The last accepted entries, kept to tell from which side a new entry reached zero.
int PreviousLength = 30, PreviousPercent = 100;
float PreviousTime = 1.0f;

// Runs as the channels' update callback: stores the curve's value at the frame as the current
// value, then refreshes the numerics. Groups carry no curve, so they skip the first step.
int Update(Channel* c, float frame) {
    if (!ChIsGroup(c)) ChSetValue(c, ChGetInterpolatedValue(c, frame));
    TimewarpRedrawPending = 1;
    TimewarpFetchChannelValues();
    return 0;
}

Channel* NewChannel(const char* name, Channel* parent, void* client) {
    Channel* c = ChAllocate(name);
    if (parent) ChSetFather(c, parent);
    ChSetUpdateCallback(c, Update, client);
    ChSetClientData(c, client);
    return c;
}

// Never below 1, so the ramp stays usable before a source is taken; F does the same for the
// divisor.
float S() {
    return float(TimewarpSourceFrames > 0 ? TimewarpSourceFrames : 1);
}
float F() {
    return float(TimewarpFrames.value > 0 ? TimewarpFrames.value : 1);
}

// The limits are the default ramp's values at frames 0.5 and F + 0.5. With 20 source and 10 output
// frames they are 1 and 21, exactly where the two default keys lie.
void ClipTiming() {
    ChSetValueClipping(Timing, 1, S() * 0.5f / F(), (F() + 0.5f) * S() / F());
}

void ResetPlain(Channel* c, float value) {
    ChClear(c);
    ChSetEaseInOut(c, 0);
    ChSetInterpType(c, CH_INTERP_LINEAR);
    ChSetExtrapType(c, CH_EXTRAP_CONSTANT);
    ChSetValue(c, value);
    ChSetDefaultValue(c, value);
}

int Sign(int v) {
    return v > 0 ? 1 : -1;
}

} // namespace

int TimewarpFps() {
    return GetDefaultFCM() == 30 ? 30 : 25;
}

void TimewarpInit() {
    // The tree and the editor are set up once; later calls only reset them.
    if (!TimewarpChannels) {
        TimewarpChannels = NewChannel("TimeWarp", nullptr, nullptr);
        Timing = NewChannel("Timing", TimewarpChannels, nullptr);
        Channel* mixGroup = NewChannel("Mix", TimewarpChannels, nullptr);
        ChSetCollapsed(mixGroup, 1);
        Mix = NewChannel("Mix", mixGroup, &TimewarpMixNumeric);
        Channel* trail = NewChannel("Trail", TimewarpChannels, nullptr);
        ChSetCollapsed(trail, 1);
        PreTrail = NewChannel("Pre_Trail", trail, &TimewarpPreTrail);
        PreWeight = NewChannel("Pre_Weight", trail, &TimewarpPreWeight);
        PostTrail = NewChannel("Post_Trail", trail, &TimewarpPostTrail);
        PostWeight = NewChannel("Post_Weight", trail, &TimewarpPostWeight);
        TimewarpEditorInit();
    }
    TimewarpResetEditor();
}

void TimewarpUnInit() {}

// With all set to 0 only the selected channels are reset, and the others keep their keys.
void TimewarpResetChannels(int all) {
    const struct {
        Channel* c;
        float value;
    } plain[] = {
        {PreTrail, 1.0f}, {PostTrail, 1.0f}, {Mix, 2.0f}, {PreWeight, 100}, {PostWeight, 100}};
    for (const auto& p : plain)
        if (all || ChGetSelected(p.c)) ResetPlain(p.c, p.value);
    if (all || ChGetSelected(Timing)) {
        ResetPlain(Timing, 1.0f);
        // The default ramp: S / F source frames per output frame; its two keys stay put.
        for (float frame : {0.5f, F() + 0.5f}) {
            // With 20 source and 10 output frames the keys are 1 at frame 0.5 and 21 at frame
            // 10.5.
            ChSetValue(Timing, frame * S() / F());
            ChKey(Timing, frame, 1);
            if (ChannelKeyRecord* key =
                    ChGetKeyFromIndex(Timing, ChFindKey(Timing, frame, 0.01f))) {
                ChKeySetDeleteLock(key, 1);
                ChKeySetFrameLock(key, 1);
            }
        }
        // Keying left the ramp's end value as the current one, so it is put back to the default.
        ChSetValue(Timing, 1.0f);
        ChSetSelected(Timing, 1);
    }
    // Passing 1 forces an evaluation, so the numerics follow the reset curves even when
    // TimewarpUpdateMode is off.
    TimewarpSetCurrentFrame(1);
    if (!TimewarpOn && TimewarpEditor) CeFrameCanvas(TimewarpEditor, 1);
}

// Sets the value limits before the channels are reset, and saves the backup last so that it holds
// the finished default state.
void TimewarpResetEditor() {
    TimewarpChInterpType = 1;
    TimewarpChExtrapType = 0;
    if (TimewarpEditor) {
        CeSetCurrentFrame(TimewarpEditor, 1.0f);
        CeSetCurrentChannel(TimewarpEditor, Timing);
    }
    const float lo = 0.0f, hi = 1000.0f;
    ChSetValueClipping(Mix, 1, lo, hi);
    ChSetValueClipping(PreTrail, 1, lo, hi);
    ChSetValueClipping(PostTrail, 1, lo, hi);
    ChSetValueClipping(PreWeight, 1, 0, 100);
    ChSetValueClipping(PostWeight, 1, 0, 100);
    ClipTiming();
    TimewarpResetChannels(1);
    if (TimewarpEditor) CeBackupChannel(TimewarpEditor); // the undo point of the reset
}

// TWLengthMode names the entry that decides; the other two are derived from it. Without a source
// nothing changes, since the percentage would divide by zero.
void TimewarpUpdateLength() {
    const int s = TimewarpSourceFrames;
    if (s <= 0) return;
    const int fps = TimewarpFps();
    switch (TWLengthMode) {
    case 0: {
        const int l = TimewarpLength.value;
        // A length of 30 from 50 source frames at 25 per second gives 60 percent and 1.2 seconds.
        TimewarpPercent.value = l * 100 / s;
        // Integer division can drop a short length to zero: 1 of 200 frames is shown as 1 percent,
        // and -1 as -1.
        if (TimewarpPercent.value == 0) TimewarpPercent.value = Sign(l);
        TimewarpTime.value = float(l) / float(fps);
        if (l / fps == 0 && TimewarpTime.value == 0) TimewarpTime.value = float(Sign(l)) / fps;
        break;
    }
    case 1:
        // Fractions are cut off: 50 percent of 31 frames gives 15. The time is then taken from
        // this whole length, not from the percentage.
        TimewarpLength.value = s * TimewarpPercent.value / 100;
        if (TimewarpLength.value == 0) TimewarpLength.value = TimewarpPercent.value > 0 ? 1 : -1;
        TimewarpTime.value = float(TimewarpLength.value) / float(fps);
        break;
    case 2:
        // The entered time itself is kept: 1.5 seconds at 25 per second gives 37 frames, while the
        // time stays 1.5.
        TimewarpLength.value = int(float(fps) * TimewarpTime.value);
        if (TimewarpLength.value == 0) TimewarpLength.value = TimewarpTime.value > 0 ? 1 : -1;
        TimewarpPercent.value = TimewarpLength.value * 100 / s;
        break;
    }
}

void TimewarpLengthEntered(int phase) {
    // Zero is no valid length, so stepping down from 1 lands on -1, and stepping up from -1 lands
    // on 1.
    if (TimewarpLength.value == 0) TimewarpLength.value = PreviousLength > 0 ? -1 : 1;
    PreviousLength = TimewarpLength.value;
    if (phase != 0 && phase != 1) TimewarpRedrawPending = 1;
    TimewarpUpdateLength();
}

void TimewarpPercentEntered(int phase) {
    // Zero is skipped by 5, the step of this record, so stepping down from 5 gives -5.
    if (TimewarpPercent.value == 0) TimewarpPercent.value = PreviousPercent > 0 ? -5 : 5;
    PreviousPercent = TimewarpPercent.value;
    if (phase != 0 && phase != 1) TimewarpRedrawPending = 1;
    TimewarpUpdateLength();
}

void TimewarpTimeEntered(int phase) {
    const float fps = float(TimewarpFps());
    // Any time shorter than one frame is replaced by one frame's duration. Its sign depends on
    // whether the entry lies below the previous whole seconds: at 25 per second, 0 after 1 becomes
    // -0.04.
    if (int(fps * TimewarpTime.value) == 0)
        TimewarpTime.value = TimewarpTime.value < PreviousTime ? -1.0f / fps : 1.0f / fps;
    PreviousTime = std::trunc(TimewarpTime.value);
    if (phase != 0 && phase != 1) TimewarpRedrawPending = 1;
    TimewarpUpdateLength();
}

void TimewarpSetCurrentFrame(int update) {
    if (!TimewarpChannels) return;
    if (TimewarpEditor) CeSetCurrentFrame(TimewarpEditor, float(TimewarpFrame.value));
    // An update of 1 evaluates the curves in any case; other values leave it to
    // TimewarpUpdateMode.
    if (update == 1 || TimewarpUpdateMode)
        ChUpdateMotion(TimewarpChannels, float(TimewarpFrame.value));
    TimewarpFetchChannelValues();
    TimewarpRedrawPending = 1;
}

void TimewarpFetchChannelValues() {
    if (!Mix) return;
    // A channel without a key leaves its numeric alone, so a value typed for an unanimated setting
    // is not overwritten.
    if (ChGetKeyFromIndex(Mix, 0)) TimewarpMixNumeric.value = ChGetCurrentValue(Mix);
    if (ChGetKeyFromIndex(PreWeight, 0))
        TimewarpPreWeight.value = int(ChGetCurrentValue(PreWeight));
    if (ChGetKeyFromIndex(PostWeight, 0))
        TimewarpPostWeight.value = int(ChGetCurrentValue(PostWeight));
    if (ChGetKeyFromIndex(PreTrail, 0)) TimewarpPreTrail.value = ChGetCurrentValue(PreTrail);
    if (ChGetKeyFromIndex(PostTrail, 0)) TimewarpPostTrail.value = ChGetCurrentValue(PostTrail);
    TimewarpRedrawPending = 1;
}

// Without auto key only the current value changes; with it, a key is also set at the page's
// current frame.
void TimewarpSetChannelValue(Channel* channel, float value) {
    ChSetValue(channel, value);
    if (TimewarpChAutoKey) ChKey(channel, float(TimewarpFrame.value), 1);
}

void TimewarpScaleChannel(int oldLength, int newLength) {
    // Equal lengths need no work, and an old length of zero would divide by zero.
    if (oldLength == newLength || oldLength == 0) return;
    // Only frames move (about frame 0): a longer output spreads the same source range.
    ChScaleFrames(TimewarpChannels, 0.0f, float(newLength) / float(oldLength));
    TimewarpFetchChannelValues();
    TimewarpRedrawPending = 1;
}

// Scaling does not record the new length itself; a caller has to store it here, or the next ratio
// would start from an outdated length.
void TimewarpUpdateLastEditedLength(int length) {
    TimewarpLastLength = length;
}
