// The timewarp pages: "Timewarp" picks a source and a destination and makes a constant-speed
// timewarp of the chosen length, percentage or duration (or a reversed copy); "TimewarpEdit"
// animates the timing curve, mix and trails and makes the clip from the current frame on. A
// constant-speed timewarp is rendered into a new clip at the destination: frames that equal
// source frames are shared, the others rendered. A timewarp made from the curve is a timewarp
// clip of its own that keeps its curve, so that the soft-edit page can open it again.
#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "channel/channel.h"
#include "clip/softclip.h"
#include "display/graphics.h"
#include "edit/timewarp.h"
#include "edit/timewarppage.h"
#include "edit/timewarpsoft.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/roles.h"
#include "reels/softedit.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Runs the timewarp pages as callbacks that share the state below. A pick of clips fills Source
// and the remembered destination, then TimewarpProcess works out the length and, depending on
// EditFlag, either makes a constant-speed clip at once or opens the curve page. From the curve
// page ForceProcess makes the clip with the channel tree, and both ways meet in
// TimewarpCreateClip. Source and destination must be set before a clip is made. The menu table at
// the end ties callbacks and variables to item names.
char TimewarpFileName[LIBRARY_PATH_SIZE] = "";
short DestinationReelAt = 0, DestinationPosition = -1;
// Two records, so that TimewarpSame and ReverseSame each go back to their own last pick.
ClipSetRecord TimewarpClipSet{}, ReverseClipSet{};
// The initializer is here to run ClipSetKeep for both records at program start. The second is
// registered only if the first call returns true.
const bool TimewarpClipSetsKept =
    ClipSetKeep(&TimewarpClipSet, "timewarp") && ClipSetKeep(&ReverseClipSet, "reverse");
// SameFlag tells TimewarpEdit that the source is already known. EditFlag makes TimewarpProcess
// open the curve page instead of making a clip.
int SameFlag = 0, ReverseSameFlag = 0, EditFlag = 0;
// LengthPending starts at 1 so that the first run works out a length even if the settings match
// the zeroed Remembered. ResetPending carries a wanted curve reset until the curve page has been
// opened.
int LengthPending = 1, ResetPending = 0;
// Points at a clip held elsewhere; nothing here frees it. TimewarpTakeSource has to run again
// after another front clip is picked.
const ClipRecord* Source = nullptr;
int SetMenu = 1, ReverseFlag = 0, PreCurve = 0, PostCurve = 0;

// The settings as they stood when TimewarpProcess last ran to its end, for SettingsChanged to
// compare with.
struct Settings {
    float mix;
    int mode, length, percent;
    float time;
} Remembered{};

// Only the value that the current length mode uses is compared. In mode 1, for example, a new
// percentage counts as a change but a new length or duration does not.
bool SettingsChanged() {
    if (Remembered.mix != TimewarpMixNumeric.value || Remembered.mode != TWLengthMode) return true;
    switch (TWLengthMode) {
    case 1:
        return Remembered.percent != TimewarpPercent.value;
    case 2:
        return Remembered.time != TimewarpTime.value;
    default:
        return Remembered.length != TimewarpLength.value;
    }
}

void RememberSettings() {
    Remembered = {TimewarpMixNumeric.value, TWLengthMode, TimewarpLength.value,
                  TimewarpPercent.value, TimewarpTime.value};
}

constexpr int ERR_TIMEWARP_STOPPED_SOFT = 787, ERR_NOT_A_SETUP = 368;

// The entries of a clip that hold a frame made (not the black placeholder).
int Produced(const ClipRecord* c) {
    int n = 0;
    for (int i = 0; i < c->Frames; ++i)
        n += c->table[i].No != CLIP_BLACK_FRAME;
    return n;
}

} // namespace

// Keeps the clip, its frame count and its table in step. Without a front clip they become null, 0
// and null.
void TimewarpTakeSource() {
    Source = FrontClipPtr;
    TimewarpSourceFrames = Source ? Source->Frames : 0;
    TimewarpSourceTable = Source ? Source->table : nullptr;
}

// Copied, so that a later selection does not shift where the clip goes.
void TimewarpRememberDestination() {
    DestinationReelAt = DestinationReel;
    DestinationPosition = DestinationClip;
}

// A negative length asks for that many frames in reverse. With a channel the clip starts at the
// page's current frame: length 100 at frame 11 gives offset 10 and 90 frames. Without one the
// whole length is made. Returns null when there is no source, when nothing is left after the
// offset, or when the clip cannot be created. TimewarpTakeSource and TimewarpRememberDestination
// must have run first.
ClipRecord* TimewarpCreateClip(long length, Channel* channel) {
    if (!Source) return nullptr;
    const long offset = channel ? TimewarpFrame.value - 1 : 0;
    const long n = std::labs(length) - offset;
    if (n <= 0) return nullptr;
    if (channel && Source->SoftClip) {
        // A timewarp clip that renders from its own copy of the curve (saved under its id).
        MoVTW* tw = timewarpCreate(Source->SoftClip, TimewarpMixNumeric.value, TimewarpFieldMode,
                                   int(length < 0 ? -n : n), channel, int(offset));
        if (!tw) return nullptr;
        // The result is kept for the check further down, which reports a stop only if
        // GlobalComputeMode is set as well.
        const int rendered = softRender(tw, GlobalComputeMode);
        softMove(tw, DestinationReelAt, DestinationPosition);
        softCenter(tw, 0);
        ClipRecord* out = ReelClipOfObject(tw, nullptr, nullptr);
        // Gives up the reference from timewarpCreate. tw is not used after this, which is why out
        // is looked up first.
        objUnref(tw);
        ClipNameNew(out, nullptr, Source, "_tw");
        if (out) Log("TIMEWARP : timewarp clip %s of %d frames\n", out->name, int(out->Frames));
        // A render stopped by the pen: the clip keeps its length, its frames still to render
        // black (it renders them when next rendered), and the operator is told.
        if (out && GlobalComputeMode && rendered != 0)
            Error(ERR_TIMEWARP_STOPPED_SOFT, Produced(out), int(out->Frames), out->name);
        ClipProcessDone("TIMEWARP", out);
        return out;
    }
    // Also reached with a channel when the source has no SoftClip; the curve and its offset then
    // go to TimewarpDoProcess.
    ClipRecord* out = ReelAllocateClip(DestinationReelAt, int(n), DestinationPosition);
    if (!out) return nullptr;
    ClipNameNew(out, nullptr, Source, "_tw");
    int done = 0;
    try {
        done = TimewarpDoProcess(Source, out, length < 0 ? -n : n, TimewarpMixNumeric.value,
                                 TimewarpFieldMode, channel, offset);
    } catch (const ErrorJump&) {
        // Reports how many frames were made before the error and passes the error on. The clip is
        // neither removed nor shortened here.
        ClipProcessEnded("TIMEWARP", Produced(out), int(out->Frames), out);
        throw;
    }
    short reel, pos;
    if (!done) {
        // Stopped by the pen: the clip keeps the frames made, in order, and no black frame
        // passes for one of them; the operator is told where it stopped.
        const int total = out->Frames, kept = Produced(out);
        int k = 0;
        // Closes the gaps in place. k never runs ahead of i, so no entry is overwritten before it
        // has been looked at. With frames made at 0, 1 and 3 of 5, entry 3 moves to 2 and the clip
        // becomes 3 frames long.
        for (int i = 0; i < total; ++i)
            if (out->table[i].No != CLIP_BLACK_FRAME) out->table[k++] = out->table[i];
        out->Frames = k;
        ReelReDraw = 1;
        if (ReelFindClip(out, &reel, &pos)) ReelCenterClip(reel, pos, 0);
        ClipProcessStopped("TIMEWARP", kept, total, out);
    }
    if (ReelFindClip(out, &reel, &pos)) ReelCenterClip(reel, pos, 0);
    ClipProcessDone("TIMEWARP", out);
    return out;
}

void TimewarpProcess() {
    int length;
    // The curve page opened again with unchanged settings keeps TimewarpLastLength, which
    // FramesChanged updates, so a length edited there is not replaced. In the other cases the
    // length is worked out anew.
    if (!EditFlag || SettingsChanged() || LengthPending) {
        const int fps = TimewarpFps();
        // Fractions are dropped: 33 source frames at 50 percent give 16, and 2.5 seconds at 25
        // frames a second give 62. The percentage is multiplied in before the division, since 50 /
        // 100 alone would be 0 in integers.
        length = TWLengthMode == 1   ? TimewarpSourceFrames * TimewarpPercent.value / 100
                 : TWLengthMode == 2 ? int(float(fps) * TimewarpTime.value)
                                     : TimewarpLength.value;
        // TimewarpEdit clears TimewarpOn before coming here, so changed settings ask for a curve
        // reset once its page is open. The constant-speed path asks for none.
        if (!TimewarpOn) {
            ResetPending = 1;
            TimewarpLastLength = length;
        }
        if (LengthPending) {
            TimewarpLastLength = length;
            LengthPending = 0;
        }
    } else {
        length = TimewarpLastLength;
    }
    // Rounding down can leave nothing, as with 1 source frame at 50 percent, and
    // TimewarpCreateClip makes no clip for a length of 0.
    if (length == 0) length = 1;
    TimewarpPrepare();
    TimewarpSetCurrentFrame(1);
    if (EditFlag) {
        TimewarpTakeSource();
        TimewarpOn = 0;
        // The curve page counts frames without a sign, so a length of -48 opens it with 48 frames.
        TimewarpFrames.value = std::abs(length);
        TimewarpFrame.maximum = TimewarpFrames.value;
        TimewarpOpenViewer();
        PushMenuByName("TimewarpEdit");
        if (ResetPending) {
            TimewarpResetEditor();
            ResetPending = 0;
        }
        MenuReDraw = 1;
    } else {
        TimewarpOn = 1;
        // Writes the length back with its sign, so the length field also shows a result that came
        // from a percentage or a duration.
        TimewarpLength.value = length;
        TimewarpFrames.value = std::abs(length);
        TimewarpCreateClip(length, nullptr);
    }
    // Comes last because TimewarpLength may have been rewritten above. An error thrown on the way
    // skips it, and the older settings stay remembered.
    RememberSettings();
}

namespace {

void TimewarpSelect() {
    // The shortest duration is one frame, 0.04 seconds at 25 frames a second, worked out again
    // from the current rate at each selection.
    TimewarpTime.minimum = 1.0f / float(TimewarpFps());
    TimewarpSourceFrames = 0;
    TimewarpOn = 1;
    SameFlag = EditFlag = 0;
    RolesClear();
    ClipClearSelectedFrames();
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_KEEP_CURSOR)) return;
    TimewarpTakeSource();
    TimewarpUpdateLength();
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_KEEP | CLIP_SELECT_SAVE)) return;
    TimewarpRememberDestination();
    // Comes before processing, so TimewarpSame can find this pick even if the rendering fails.
    ClipSetSave(&TimewarpClipSet);
    TimewarpProcess();
}

void TimewarpSame() {
    SameFlag = 1;
    // ClipSetFind needs a valid saved set, so this relies on Error leaving the callback.
    if (!ClipSetValid(&TimewarpClipSet)) Error(331);
    ClipSetFind(&TimewarpClipSet);
    TimewarpTakeSource();
    TimewarpUpdateLength();
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_KEEP)) ErrorAbort();
    TimewarpRememberDestination();
    TimewarpProcess();
}

void TimewarpEdit() {
    // After TimewarpSame the source is already there and only a destination is asked for. SameFlag
    // stays set until TimewarpSelect clears it.
    if (!SameFlag) {
        if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_KEEP_CURSOR)) ErrorAbort();
        TimewarpTakeSource();
        ClipSetSave(&TimewarpClipSet);
    }
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_KEEP)) ErrorAbort();
    TimewarpRememberDestination();
    // The mode is switched only after the picks, so one that is abandoned through ErrorAbort
    // leaves both flags as they were.
    TimewarpOn = 0;
    EditFlag = 1;
    TimewarpProcess();
}

} // namespace

// Makes the reverse by running the normal constant-speed path with borrowed settings: full source
// length, negative, with field mode and mix at 0. Source and destination must already be taken.
void TimewarpMakeReverse() {
    const int mode = TWLengthMode, length = TimewarpLength.value, field = TimewarpFieldMode;
    const float mix = TimewarpMixNumeric.value;
    // The destructor puts the four settings back on each way out, including an error thrown while
    // rendering. TimewarpOn, EditFlag and TimewarpFrames are not covered and keep what the reverse
    // run gave them.
    struct Restore {
        int mode, length, field;
        float mix;
        ~Restore() {
            TWLengthMode = mode;
            TimewarpLength.value = length;
            TimewarpFieldMode = field;
            TimewarpMixNumeric.value = mix;
        }
    } restore{mode, length, field, mix};
    TWLengthMode = 0;
    // In mode 0 TimewarpProcess takes this value as it stands: a 48-frame source gives -48, which
    // makes 48 frames in reverse. Without a source it is 0, which is raised to 1, and
    // TimewarpCreateClip then returns null.
    TimewarpLength.value = -(Source ? Source->Frames : 0);
    TimewarpFieldMode = 0;
    TimewarpMixNumeric.value = 0;
    EditFlag = 0;
    TimewarpOn = 1;
    TimewarpPrepare();
    TimewarpProcess();
}

namespace {

void ReverseSelect() {
    ReverseSameFlag = 0;
    TimewarpOn = 1;
    EditFlag = 0;
    RolesClear();
    // One call asks for both roles, and the set is saved before rendering so that ReverseSame can
    // use it again.
    if (!ClipSelect(ROLE_FRONT | ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) return;
    TimewarpTakeSource();
    TimewarpRememberDestination();
    ClipSetSave(&ReverseClipSet);
    TimewarpMakeReverse();
}

void ReverseSame() {
    ReverseSameFlag = 1;
    TimewarpOn = 1;
    if (!ClipSetValid(&ReverseClipSet)) Error(331);
    ClipSetFind(&ReverseClipSet);
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_KEEP)) ErrorAbort();
    TimewarpTakeSource();
    TimewarpRememberDestination();
    TimewarpMakeReverse();
}

void ForceProcess() {
    // Passing the channel tree makes the clip start at the current frame, so the frames before it
    // are left out.
    TimewarpCreateClip(TimewarpFrames.value, TimewarpChannels);
}

void EndPage() {
    // State 0 closes the page at once. Another state asks for confirmation and then leaves without
    // handing the settings to the soft-edit clip. No picked item counts as 0. The value is read
    // before the menus change and is used again after that.
    const int state = PickItem ? PickItem->state : 0;
    if (state != 0 && !MenuCheckConfirm(nullptr)) {
        MessageDisplay(0, "CONFIRM : ABORTED");
        return;
    }
    TimewarpLeaveSoftEdit();
    PushMenu(-1);
    MenuReDraw = 1;
    if (state == 0 && TimewarpFromSoftEdit) {
        // Done: the soft-edit clip takes the page's settings and a copy of its curve.
        TWParams params;
        params.mix = TimewarpMixNumeric.value;
        params.renderMode = TimewarpFieldMode;
        params.length = TimewarpFrames.value;
        // This copy belongs to EndPage and is disposed right after the call, so
        // TimewarpApplySoftEdit must not hold on to the pointer.
        params.channel = ChCopy(TimewarpChannels);
        TimewarpApplySoftEdit(&params);
        ChDispose(&params.channel);
    }
    // Cleared whether or not the settings were applied, so that a later visit to the page does not
    // hand its curve to the soft-edit clip by mistake.
    TimewarpFromSoftEdit = 0;
    TimewarpFileName[0] = 0;
    MenuGhostFunction = nullptr;
    if (GraphicsInitFlag) CursorChange(1);
    MenuReDraw = 1;
}

void ResetConfirmed() {
    TimewarpResetEditor();
    MenuReDraw = 1;
}
// TimewarpReset and TimewarpChResetAll both come here, and the curves are reset only after the
// operator confirms.
void Reset() {
    MessageDisplay(271);
    if (MenuCheckConfirm(nullptr)) ResetConfirmed();
}

// Phases 0 and 1 count as input still under way, so the callbacks hold back until another value,
// such as 2, arrives.
bool Final(int phase) {
    return phase != 0 && phase != 1;
}

Channel* Named(const char* name) {
    // The lookup is by text, so a channel renamed in the tree has to be renamed in the callbacks
    // below too.
    return ChGetByName(TimewarpChannels, name);
}

void MixChanged(int phase) {
    if (!Final(phase)) return;
    TimewarpRedrawPending = 1;
    // With TimewarpOn set the numeric alone gives the mix, since a constant-speed clip is made
    // without a channel.
    if (!TimewarpOn) TimewarpSetChannelValue(Named("Mix"), TimewarpMixNumeric.value);
}
void PreTrailChanged(int phase) {
    if (!Final(phase)) return;
    TimewarpRedrawPending = 1;
    // Written whatever TimewarpOn says, unlike the mix.
    TimewarpSetChannelValue(Named("Pre_Trail"), TimewarpPreTrail.value);
}
void PostTrailChanged(int phase) {
    if (!Final(phase)) return;
    TimewarpRedrawPending = 1;
    TimewarpSetChannelValue(Named("Post_Trail"), TimewarpPostTrail.value);
}
void PreWeightChanged(int phase) {
    if (!Final(phase)) return;
    TimewarpRedrawPending = 1;
    TimewarpSetChannelValue(Named("Pre_Weight"), float(TimewarpPreWeight.value));
}
void PostWeightChanged(int phase) {
    if (!Final(phase)) return;
    TimewarpRedrawPending = 1;
    TimewarpSetChannelValue(Named("Post_Weight"), float(TimewarpPostWeight.value));
}
void FrameChanged(int phase) {
    if (!Final(phase)) return;
    TimewarpSetCurrentFrame(0);
    MenuReDraw = 1;
    TimewarpShowChanged();
}
void FramesChanged(int phase) {
    // The limit follows the count in each phase, while the curve and the current frame wait for
    // the final one.
    TimewarpFrame.maximum = TimewarpFrames.value;
    if (!Final(phase)) return;
    // A page at frame 80 whose count is cut from 100 to 50 moves to frame 50 before the curve is
    // scaled.
    if (TimewarpFrame.value > TimewarpFrames.value) {
        TimewarpFrame.value = TimewarpFrames.value;
        TimewarpSetCurrentFrame(0);
    }
    // Scaling needs the old length, so TimewarpLastLength is updated only afterwards. A cut from
    // 100 to 50 passes 100 and 50; in the other order it would pass 50 twice and change nothing.
    TimewarpScaleChannel(TimewarpLastLength, TimewarpFrames.value);
    TimewarpLastLength = TimewarpFrames.value;
    MenuReDraw = 1;
}
// TimewarpFrameMode and TimewarpFieldMode both lead here, because the two items set the same
// variable to 0 or 1.
void ModeChanged() {
    TimewarpPrepare();
    TimewarpRedrawPending = 1;
    TimewarpShowChanged();
}
void GoTo(int frame) {
    // Keeps the frame between 1 and the count, so callers may pass a number just outside: with 100
    // frames, 0 becomes 1 and 101 becomes 100.
    TimewarpFrame.value = std::max(1, std::min(frame, TimewarpFrames.value));
    TimewarpSetCurrentFrame(0);
    MenuReDraw = 1;
    TimewarpShowChanged();
}
void First() {
    GoTo(1);
}
void Last() {
    GoTo(TimewarpFrames.value);
}
void StepBackward() {
    GoTo(TimewarpFrame.value - 1);
}
// The limits in GoTo let the held button go on repeating at the last frame without running past
// it.
void StepForward() {
    GoTo(TimewarpFrame.value + 1);
}
// Shared by the spread switch and the two trail curve switches, whose variables the menu items set
// themselves.
void TrailChanged() {
    TimewarpRedrawPending = 1;
    MenuReDraw = 1;
}

void Load(const char* name) {
    // A file that is no timewarp setup leaves the page as it was, and says so.
    char path[LIBRARY_PATH_SIZE];
    // A file that cannot be opened is reported inside the load, since report is 1. This error is
    // for one that opened but was refused, and path was filled in before the opening.
    if (!TimewarpLoadChannel(name, 1, path)) Error(ERR_NOT_A_SETUP, path);
}

// The three records share one name buffer, so a name entered for one is there for the others until
// EndPage empties it. They hold the addresses of the directory and extension, so values set later
// by the configuration keyword are the ones used.
LibraryFileRecord LoadRecord = {TimewarpFileName,  LIBRARY_PATH_SIZE, 0, Load,
                                TimewarpDirectory, TimewarpExtension};
LibraryFileRecord SaveRecord = {TimewarpFileName,        LIBRARY_PATH_SIZE, 0,
                                TimewarpSaveFromLibrary, TimewarpDirectory, TimewarpExtension};
LibraryFileRecord RemoveRecord = {TimewarpFileName, LIBRARY_PATH_SIZE, 0,
                                  LibraryRemoveAll, TimewarpDirectory, TimewarpExtension};

// Lets a callback that takes the phase sit in a table slot typed for functions without arguments.
// The inner cast stops the build if f does not take an int. Such a pointer may be called only
// after it is cast back to its real type.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
constexpr uint32_t kTimewarpNumber = 0x226;
constexpr uint32_t kTimewarpStep = 0x1a | MENU_FN_REPEAT; // held, the steps repeat

} // namespace

// Pairs of items can share one variable and differ in the value they set, as TimewarpShowFront
// with 1 and TimewarpShowResult with 0. Callbacks that take a phase need PHASED. The entry with
// the empty name and MENU_TYPE_END marks the end, so new items go above it.
MenuFunctionRecord TimewarpMenuFunctions[] = {
    {"TimewarpForceProcess", MENU_TYPE_BUTTON, 0x1a, nullptr, ForceProcess, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReverseSelect", MENU_TYPE_BUTTON, 0x29a, nullptr, ReverseSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReverseSame", MENU_TYPE_BUTTON, 0x21a, nullptr, ReverseSame, ErrorAbort, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpSelect", MENU_TYPE_BUTTON, 0x29a, nullptr, TimewarpSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpSame", MENU_TYPE_BUTTON, 0x21a, nullptr, TimewarpSame, ErrorAbort, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpEdit", MENU_TYPE_BUTTON, 0x21a, nullptr, TimewarpEdit, ErrorAbort, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpOn", MENU_TYPE_BOOLEAN, 0x21a, &TimewarpOn, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpEnd", MENU_TYPE_BUTTON, 0x29a, nullptr, nullptr, EndPage, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpReset", MENU_TYPE_BUTTON, 0x1a, nullptr, Reset, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpSetMenu", MENU_TYPE_INT, 0x213, &SetMenu, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpLoad", MENU_TYPE_TEXT, 0x28e, &LoadRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpSave", MENU_TYPE_TEXT, 0x28e, &SaveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpRemove", MENU_TYPE_TEXT, 0x28e, &RemoveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpDisplay", MENU_TYPE_BUTTON, 0x0, nullptr, nullptr, nullptr, 0, TimewarpDrawViewer,
     ViewingMenuPickBuffer, ViewingGhost},
    {"TimewarpShowFront", MENU_TYPE_INT, 0x213, &TimewarpShow, TimewarpShowChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpShowResult", MENU_TYPE_INT, 0x213, &TimewarpShow, TimewarpShowChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpFrameMode", MENU_TYPE_BOOLEAN, 0x343, &TimewarpFieldMode, ModeChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpFieldMode", MENU_TYPE_BOOLEAN, 0x343, &TimewarpFieldMode, ModeChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpSourceMode", MENU_TYPE_INT, 0x213, &TimewarpSourceMode, TimewarpShowChanged, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"TimewarpMix", MENU_TYPE_FLOAT, kTimewarpNumber, &TimewarpMixNumeric, PHASED(MixChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TWLengthMode", MENU_TYPE_INT, 0x213, &TWLengthMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpLength", MENU_TYPE_INT, kTimewarpNumber, &TimewarpLength,
     PHASED(TimewarpLengthEntered), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpPercent", MENU_TYPE_INT, kTimewarpNumber, &TimewarpPercent,
     PHASED(TimewarpPercentEntered), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpTime", MENU_TYPE_FLOAT, kTimewarpNumber, &TimewarpTime, PHASED(TimewarpTimeEntered),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpFrame", MENU_TYPE_INT, kTimewarpNumber, &TimewarpFrame, PHASED(FrameChanged), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"TimewarpTimeLine", MENU_TYPE_BUTTON, 0x212, &TimewarpFrame, TimewarpTimeLine, nullptr, 0,
     TimewarpDrawTimeLine, MenuPickRect, nullptr},
    {"TimewarpFrames", MENU_TYPE_INT, kTimewarpNumber, &TimewarpFrames, PHASED(FramesChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpSoftFrames", MENU_TYPE_INT, kTimewarpNumber, &TimewarpFrames, PHASED(FramesChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpFirst", MENU_TYPE_BUTTON, 0x1a, nullptr, First, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpPreviousKey", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpPreviousKey, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpStepBackward", MENU_TYPE_BUTTON, kTimewarpStep, nullptr, StepBackward, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpBackward", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpBackward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpForward", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpForward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpStepForward", MENU_TYPE_BUTTON, kTimewarpStep, nullptr, StepForward, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpNextKey", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpNextKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpLast", MENU_TYPE_BUTTON, 0x1a, nullptr, Last, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpSpreadAnim", MENU_TYPE_BOOLEAN, 0x21a, &TimewarpSpreadAnim, TrailChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpPreTrail", MENU_TYPE_FLOAT, kTimewarpNumber, &TimewarpPreTrail,
     PHASED(PreTrailChanged), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpPostTrail", MENU_TYPE_FLOAT, kTimewarpNumber, &TimewarpPostTrail,
     PHASED(PostTrailChanged), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpPreCurve", MENU_TYPE_BOOLEAN, 0x21a, &PreCurve, TrailChanged, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpPostCurve", MENU_TYPE_BOOLEAN, 0x21a, &PostCurve, TrailChanged, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpPreWeight", MENU_TYPE_INT, kTimewarpNumber, &TimewarpPreWeight,
     PHASED(PreWeightChanged), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpPostWeight", MENU_TYPE_INT, kTimewarpNumber, &TimewarpPostWeight,
     PHASED(PostWeightChanged), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChEdit", MENU_TYPE_BUTTON, 0x29a, &TimewarpEditor, TimewarpChEdit, nullptr, 0,
     TimewarpChEditDraw, MenuPickRect, TimewarpChEditGhost},
    {"TimewarpChInterpType", MENU_TYPE_INT, 0x21b, &TimewarpChInterpType, TimewarpSetInterp,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChExtrapType", MENU_TYPE_INT, 0x21b, &TimewarpChExtrapType, TimewarpSetExtrap,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChMode", MENU_TYPE_INT, 0x21b, &TimewarpChMode, TimewarpSetChMode, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpChUndo", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpChUndo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpChFrameAll", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpChFrameAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpChFrameSelection", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpChFrameSelection, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChSetKey", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpChSetKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpChRemoveKey", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpChRemoveKey, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpChToggleViews", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpChToggleViews, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpChResetSelected", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpChResetSelected, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChResetAll", MENU_TYPE_BUTTON, 0x1a, nullptr, Reset, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpChCopyChannel", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpChCopyChannel, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpChPasteChannel", MENU_TYPE_BUTTON, 0x1a, nullptr, TimewarpChPasteChannel, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpChAutoKey", MENU_TYPE_BOOLEAN, 0x21a, &TimewarpChAutoKey, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpUpdateMode", MENU_TYPE_BOOLEAN, 0x21a, &TimewarpUpdateMode, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"TimewarpReverse", MENU_TYPE_BOOLEAN, 0x21a, &ReverseFlag, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"SoftEditTWCurve", MENU_TYPE_BUTTON, 0x21a, nullptr, SoftEditTWCurve, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
