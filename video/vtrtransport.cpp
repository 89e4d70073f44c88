// The transport and status wrappers of the current VTR: readiness, retries and the raise of a
// driver's failure; the status names; location, cueing, stepping, shuttling and waiting for
// status (see vtr.h).
#include "video/vtr.h"

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "menu/menu.h"
#include "tasks/mp.h"
#include "video/videosettings.h"
#include "video/vtrtimecode.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

VtrHookTable VtrHooks = {};
int VtrHours = 0, VtrMinutes = 0, VtrSeconds = 0, VtrFrames = 0, VtrField = 0;

namespace {

const char* const StatusNames[] = {"LOCAL",         "NO_CASSETTE",
                                   "PLAY",          "REC",
                                   "FASTFORWARD",   "REWIND",
                                   "EJECT",         "STOP",
                                   "STANDBY_ON",    "CUEUP_COMPLETE",
                                   "STILL",         "DIRECTION_POS",
                                   "DIRECTION_NEG", "VARISPEED",
                                   "JOG",           "SHUTTLE",
                                   "PREROLL",       "PREVIEW",
                                   "AUTOEDIT",      "REVIEW",
                                   "EDIT",          "EE",
                                   "INSERT",        "ASSEMBLE",
                                   "VIDEO",         "DROP_FRAME",
                                   "REC_INHIBIT",   "EOT"};
const uint32_t StatusOrder[] = {VTR_LOCAL,         VTR_NO_CASSETTE,
                                VTR_PLAY,          VTR_REC,
                                VTR_FASTFORWARD,   VTR_REWIND,
                                VTR_EJECT,         VTR_STOP,
                                VTR_STANDBY_ON,    VTR_CUEUP_COMPLETE,
                                VTR_STILL,         VTR_DIRECTION_POS,
                                VTR_DIRECTION_NEG, VTR_VARISPEED,
                                VTR_JOG,           VTR_SHUTTLE,
                                VTR_PREROLL,       VTR_PREVIEW,
                                VTR_AUTOEDIT,      VTR_REVIEW,
                                VTR_EDIT,          VTR_EE,
                                VTR_INSERT,        VTR_ASSEMBLE,
                                VTR_VIDEO,         VTR_DROP_FRAME,
                                VTR_REC_INHIBIT,   VTR_EOT};
static_assert(sizeof StatusNames / sizeof StatusNames[0] == 28);
static_assert(sizeof StatusOrder / sizeof StatusOrder[0] == 28);

// The current driver, or null when the record is not in use or has none.
VtrDriver* Driver() {
    if (VtrCurrent < 0 || VtrCurrent >= VTR_TABLE || !Vtr[VtrCurrent].inUse) return nullptr;
    return Vtr[VtrCurrent].driver;
}

int Retries() {
    return VtrOutputRetryNumeric.value > 1 ? VtrOutputRetryNumeric.value : 1;
}

void Monitor(int on) {
    if (VtrHooks.audioMonitor) VtrHooks.audioMonitor(on);
}

thread_local char DriverFault[120];

// A driver's failure raised with what it saw (the texts of its codes end with it) and, after
// more than one, the number of tries.
[[noreturn]] void RaiseDriver(int code, int tries = 1) {
    char fault[sizeof DriverFault];
    std::snprintf(fault, sizeof fault, "%s", VtrTakeDriverFault());
    if (tries > 1 && fault[0]) {
        const size_t n = std::strlen(fault);
        std::snprintf(fault + n, sizeof fault - n, " (%d tries)", tries);
    }
    Error(code, fault);
}

enum Failure { RAISE, EDIT_RAISE, IGNORE };

// Calls op up to tries times while it fails; the last code decides.
template <class Op>
void Run(Op op, int tries, Failure failure) {
    int code = 0;
    VtrTakeDriverFault();
    for (int i = 0; i < tries; ++i)
        if ((code = op()) == 0) break;
    if (!code || failure == IGNORE) return;
    // What the driver saw is taken before the edit is ended, which talks to the deck again.
    char fault[sizeof DriverFault];
    std::snprintf(fault, sizeof fault, "%s", VtrTakeDriverFault());
    if (failure == EDIT_RAISE && VtrHooks.editError) VtrHooks.editError(code);
    VtrSetDriverFault("%s", fault);
    RaiseDriver(code, tries);
}

bool PenDown() {
    return VtrPenPressed();
}

// The press an edit started with, while it is held on (VtrPenIgnoreHeld).
bool IgnoringHeld = false;
unsigned HeldSerial = 0;

bool DdrStandsIn() {
    return !VtrDevice && VtrHooks.ddrDevice && VtrHooks.ddrDevice();
}

} // namespace

void VtrSetDriverFault(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(DriverFault, sizeof DriverFault, format, ap);
    va_end(ap);
}

const char* VtrTakeDriverFault() {
    static thread_local char taken[sizeof DriverFault];
    std::memcpy(taken, DriverFault, sizeof taken);
    DriverFault[0] = 0;
    return taken;
}

void VtrPenIgnoreHeld() {
    HeldSerial = MenuPressCount();
    IgnoringHeld = VtrHooks.penDown && VtrHooks.penDown();
}

void VtrPenPlain() {
    IgnoringHeld = false;
}

bool VtrPenPressed() {
    const bool down = VtrHooks.penDown && VtrHooks.penDown();
    if (!IgnoringHeld) return down;
    // Held on since the edit started: not a press until it is let go, or until the pen's count
    // of presses says a new one went down (a release and a press between two readings).
    if (!down || (MenuDevice.pressSerial && MenuPressCount() != HeldSerial)) IgnoringHeld = false;
    return down && !IgnoringHeld;
}

const char* PrintStatus(uint32_t status) {
    static char text[240];
    text[0] = 0;
    for (size_t i = 0; i < 28; ++i)
        if (status & StatusOrder[i]) {
            std::strcat(text, " ");
            std::strcat(text, StatusNames[i]);
        }
    return text;
}

int VtrStatusError() {
    if (VtrStatus & VTR_LOCAL) {
        MessageDisplay(473);
        return 217;
    }
    if (VtrStatus & VTR_NO_CASSETTE) {
        MessageDisplay(474);
        return 218;
    }
    return 0;
}

// The wrappers. A ready check that fails shows its message and returns without a raise.
#define VTR_WRAP(name, slot, call, check, tries, failure)                                          \
    void name {                                                                                    \
        VtrDriver* d = Driver();                                                                   \
        if (!d || !d->slot) return;                                                                \
        if (check && VtrStatusError()) return;                                                     \
        Run([&] { return d->call; }, tries, failure);                                              \
    }

void VtrPlay() {
    VtrDriver* d = Driver();
    if (!d || !d->Play || VtrStatusError()) return;
    Monitor(VtrAudioCapture || VtrAudioDump);
    Run([&] { return d->Play(d, 1.0f); }, Retries(), EDIT_RAISE);
}

void VtrRoll() {
    VtrDriver* d = Driver();
    if (!d || !d->Roll) return;
    Monitor(0);
    if (VtrStatusError()) return;
    Run([&] { return d->Roll(d, 1.0f); }, Retries(), EDIT_RAISE);
}

void VtrReverse() {
    VtrDriver* d = Driver();
    if (!d || !d->Play || VtrStatusError()) return;
    Monitor(VtrAudioCapture);
    Run([&] { return d->Play(d, -1.0f); }, 1, EDIT_RAISE);
}

#define VTR_QUIET_WRAP(fn, slot, call, tries, failure)                                             \
    void fn {                                                                                      \
        VtrDriver* d = Driver();                                                                   \
        if (!d || !d->slot) return;                                                                \
        Monitor(0);                                                                                \
        if (VtrStatusError()) return;                                                              \
        Run([&] { return d->call; }, tries, failure);                                              \
    }

VTR_QUIET_WRAP(VtrStop(), Stop, Stop(d), Retries(), EDIT_RAISE)
VTR_QUIET_WRAP(VtrPause(), Pause, Pause(d), Retries(), EDIT_RAISE)
VTR_QUIET_WRAP(VtrFastForward(), FastForward, FastForward(d), Retries(), EDIT_RAISE)
VTR_QUIET_WRAP(VtrRewind(), Rewind, Rewind(d), Retries(), EDIT_RAISE)
VTR_QUIET_WRAP(VtrJogForwardCmd(), Jog, Jog(d, 1), 1, RAISE)

VTR_WRAP(VtrJogReverseCmd(), Jog, Jog(d, -1), true, 1, RAISE)
VTR_WRAP(VtrAutoEdit(), AutoEdit, AutoEdit(d), true, Retries(), EDIT_RAISE)
VTR_WRAP(VtrAuto(int on), Auto, Auto(d, on), false, Retries(), EDIT_RAISE)
VTR_WRAP(VtrEditVideo(int flags), EditVideo, EditVideo(d, flags), false, Retries(), EDIT_RAISE)
VTR_WRAP(VtrEditOn(), EditOn, EditOn(d), false, Retries(), EDIT_RAISE)
VTR_WRAP(VtrEditOff(), EditOff, EditOff(d), false, Retries(), EDIT_RAISE)
VTR_WRAP(VtrSetTimeCodeType(), SetTimeCodeType, SetTimeCodeType(d, Vtr[VtrCurrent].timeCodeType),
         false, Retries(), RAISE)
VTR_WRAP(VtrTapeEE(), TapeEE, TapeEE(d, (VtrStatus & VTR_EE) ? 0 : 1), true, 1, RAISE)
VTR_WRAP(VtrStandby(), Standby, Standby(d, (VtrStatus & VTR_STANDBY_ON) ? 0 : 1), true, 1, RAISE)
VTR_WRAP(VtrStandbySet(int on), Standby, Standby(d, on), false, 1, IGNORE)
VTR_WRAP(VtrPreroll(), Preroll, Preroll(d, VtrPreRollNumeric.value), false, Retries(), RAISE)
VTR_WRAP(VtrResetInOut(), ResetInOut, ResetInOut(d), false, 1, IGNORE)
VTR_WRAP(VtrSetIn(int h, int m, int s, int f, int field), SetIn, SetIn(d, h, m, s, f, field), false,
         Retries(), RAISE)
VTR_WRAP(VtrSetOut(int h, int m, int s, int f, int field), SetOut, SetOut(d, h, m, s, f, field),
         false, Retries(), RAISE)
VTR_WRAP(VtrSrcNodeSelect(int a, int b, int c), SrcNodeSelect, SrcNodeSelect(d, a, b, c), false, 1,
         RAISE)
int VtrStandDownOwed = 0;

namespace {

// The stand-down the recovery owes a deck that did not answer it: edit off and paused, straight
// through the driver (a failure leaves it owed, and raises nothing).
void PayStandDown() {
    VtrDriver* d = Driver();
    if (!VtrStandDownOwed || !d || (VtrStatus & VTR_LOCAL)) return;
    int code = 0;
    if (d->Auto) code |= d->Auto(d, 0);
    if (d->EditOff) code |= d->EditOff(d);
    if (d->Pause) code |= d->Pause(d);
    VtrStandDownOwed = code != 0;
    if (!code) Log("VTR        : the deck answers again: out of edit and paused\n");
}

} // namespace

void VtrStatusRequest() {
    VtrDriver* d = Driver();
    if (!d || !d->StatusRequest) return;
    // Asked once; a reply that is none (garbled, cut short, a wrong checksum) is asked again up
    // to the retry count, as a deck that answers at all answers again at once.
    VtrTakeDriverFault();
    int code = d->StatusRequest(d, &VtrStatus), tries = 1;
    while ((code == VTR_ERR_REPLY || code == VTR_ERR_TIME_REPLY) && tries < Retries()) {
        code = d->StatusRequest(d, &VtrStatus);
        ++tries;
    }
    if (code) RaiseDriver(code, tries);
    PayStandDown();
}
VTR_WRAP(VtrQuickLocationRequest(), QuickLocationRequest,
         QuickLocationRequest(d, &VtrSeconds, &VtrFrames), false, 1, RAISE)

namespace {

void JogWhilePressed(int direction) {
    VtrDriver* d = Driver();
    Monitor(0);
    if (!d || !d->Jog || VtrStatusError()) return;
    if (const int code = d->Jog(d, direction)) RaiseDriver(code);
    while (PenDown()) {
        if (VtrHooks.idle)
            VtrHooks.idle();
        else
            VtrUpdateTimeCode(1);
    }
    VtrPause();
}

} // namespace

void VtrJogForward() {
    JogWhilePressed(1);
}

void VtrJogReverse() {
    JogWhilePressed(-1);
}

void VtrLocationRequest(int withStatus) {
    if (VtrDevice && VtrCurrent >= 0 && Vtr[VtrCurrent].inUse) {
        VtrDriver* d = Vtr[VtrCurrent].driver;
        if (!d || !d->LocationRequest) return;
        Run(
            [&] {
                return d->LocationRequest(d, &VtrHours, &VtrMinutes, &VtrSeconds, &VtrFrames,
                                          &VtrField, &VtrStatus, withStatus);
            },
            Retries(), RAISE);
        if (withStatus) PayStandDown();
        return;
    }
    if (VtrHooks.ddrDevice && VtrHooks.ddrDevice() && VtrHooks.ddrLocation)
        VtrHooks.ddrLocation(&VtrHours, &VtrMinutes, &VtrSeconds, &VtrFrames);
}

void VtrLocationProcess(int mode) {
    if (mode == 0) {
        if (VtrHooks.waitPenUp) VtrHooks.waitPenUp();
        if (VtrHooks.pointerStream) VtrHooks.pointerStream();
    }
    VtrDriver* d = Driver();
    if (!VtrDevice || !d || !d->LocationProcess) return;
    d->processor = MpDiskReadProcessor();
    if (d->LocationProcess(d, mode)) ErrorUnix("VtrLocationProcess");
}

int VtrCueTo(int h, int m, int s, int f, int field) {
    if (VtrDevice && VtrCurrent >= 0 && Vtr[VtrCurrent].inUse) {
        VtrDriver* d = Vtr[VtrCurrent].driver;
        // A deck that cannot be cued is never waited for: nothing was to be done (waiting would
        // last until a pen press for a record without a driver).
        if (!d || !d->CueTo) return 0;
        if (const int code = d->CueTo(d, h, m, s, f, field)) RaiseDriver(code);
        VtrField = field;
        if (VtrHooks.idle) {
            for (;;) {
                VtrHooks.idle();
                if (VtrHours == h && VtrMinutes == m && VtrSeconds == s && VtrFrames == f &&
                    VtrField == field)
                    return 0;
                if (PenDown()) {
                    VtrPause();
                    return 1;
                }
            }
        }
        for (;;) {
            VtrUpdateTimeCode(1);
            if (VtrHours == h && VtrMinutes == m && VtrSeconds == s &&
                (VtrFrames - f <= 1 && f - VtrFrames <= 1))
                return 0;
            if (PenDown()) {
                VtrPause();
                return 1;
            }
        }
    }
    if (VtrHooks.ddrDevice && VtrHooks.ddrDevice() && VtrHooks.ddrCue) {
        const int frames = TCIntsToFrames(h, m, s, f, VtrFCM);
        VtrHooks.ddrCue(frames < 0 ? -frames : frames);
    }
    return 0;
}

namespace {

void LiveBoth() {
    if (VtrHooks.liveVideoBoth) VtrHooks.liveVideoBoth();
}

void StepFrames(int n, bool forward) {
    int th, tm, ts, tf;
    VtrTimeCodeAdd(&th, &tm, &ts, &tf, VtrHours, VtrMinutes, VtrSeconds, VtrFrames, 0, 0, 0,
                   forward ? n : -n);
    if (!VtrDevice || VtrCurrent < 0 || !Vtr[VtrCurrent].inUse) return;
    VtrDriver* d = Vtr[VtrCurrent].driver;
    if (d && d->CueTo && n >= 3) {
        if (const int code = d->CueTo(d, th, tm, ts, tf, VideoFieldDominance)) RaiseDriver(code);
        VtrAwaitStatus(VTR_CUEUP_COMPLETE, 1, 1);
        return;
    }
    if (forward)
        VtrJogForwardCmd();
    else
        VtrJogReverseCmd();
    for (;;) {
        LiveBoth();
        VtrLocationRequest(0);
        if (PenDown() || (VtrHooks.eventsPending && !VtrHooks.eventsPending())) break;
        const bool there =
            forward ? (VtrHours >= th && VtrMinutes >= tm && VtrSeconds >= ts && VtrFrames >= tf)
                    : (VtrHours <= th && VtrMinutes <= tm && VtrSeconds <= ts && VtrFrames <= tf);
        if (there) break;
    }
    VtrPause();
}

} // namespace

void VtrNextFrame(int n) {
    StepFrames(n, true);
}

void VtrPreviousFrame(int n) {
    StepFrames(n, false);
}

void VtrShuttle(float speed) {
    Monitor(0);
    VtrDriver* d = Driver();
    if (VtrDevice && d && d->Shuttle) {
        if (VtrStatusError()) return;
        if (const int code = d->Shuttle(d, speed)) RaiseDriver(code);
        return;
    }
    if (DdrStandsIn() && VtrHooks.ddrShuttle) VtrHooks.ddrShuttle(speed);
}

int VtrAwaitStatus(uint32_t bits, int wanted, int live) {
    if (VideoDebug)
        std::printf("Await %s Status : %s\n", wanted ? "for" : "NOT", PrintStatus(bits));
    for (;;) {
        if (live) LiveBoth();
        VtrUpdateTimeCode(1);
        if (PenDown()) return 0;
        const bool allSet = (VtrStatus & bits) == bits;
        if (allSet == (wanted != 0)) return 1;
    }
}

namespace {

// What the timecode registers showed when they were last drawn through VtrDrawTimeCode, and
// when. The frames register's text carries the field's mark when a deck gives the field.
struct ShownTimeCode {
    int text[4] = {-1, -1, -1, -1};
    std::chrono::steady_clock::time_point at;
};
ShownTimeCode Shown;

} // namespace

void VtrDrawTimeCode(bool all) {
    if (!VtrHooks.update) return;
    int* const registers[4] = {&VtrHours, &VtrMinutes, &VtrSeconds, &VtrFrames};
    const int text[4] = {VtrHours, VtrMinutes, VtrSeconds,
                         VtrFrames * 2 + (VtrField && VtrDevice ? 1 : 0)};
    bool stale[4], any = false;
    for (int i = 0; i < 4; ++i)
        any |= stale[i] = all || text[i] != Shown.text[i];
    if (!any) return;
    // A monitor shows a change only at its next refresh. A deck read in real time moves a frame
    // between two reads at most, and each frame's timecode is drawn; on a frame clock stepped
    // faster than that (a test's), or while the tape winds, the registers move several times
    // between two refreshes and the latest is drawn at the refresh, not each one in turn. What
    // is left undrawn is drawn by the next call after the refresh (the page's idle routine).
    using Clock = std::chrono::steady_clock;
    const Clock::duration refresh = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(VideoStandard == VIDEO_STANDARD_PAL ? 1 / 50.0 : 1.001 / 60));
    const Clock::time_point t = Clock::now();
    if (!all && t - Shown.at < refresh) return;
    for (int i = 0; i < 4; ++i)
        if (stale[i]) {
            Shown.text[i] = text[i];
            VtrHooks.update(registers[i]);
        }
    Shown.at = t;
}

void VtrUpdateTimeCode(int redraw) {
    static int editActivePrevious = 0;
    const uint32_t before = VtrStatus;
    if (VtrDevice) {
        VtrLocationRequest(1);
    } else if (VtrHooks.ddrMenu && VtrHooks.ddrMenu() && VtrHooks.ddrLocation &&
               VtrHooks.ddrDevice && VtrHooks.ddrDevice()) {
        VtrHooks.ddrLocation(&VtrHours, &VtrMinutes, &VtrSeconds, &VtrFrames);
    }
    // Only the registers whose text changed are drawn again: the page's idle routine runs this
    // on every pass of the main loop, and a wait for the deck on every poll.
    if (redraw) VtrDrawTimeCode(false);
    const int editActive = VtrHooks.editActive ? VtrHooks.editActive() : 0;
    if (VtrStatus != before || editActive != editActivePrevious) {
        if (GetDefaultFCM() == FCM_30) VtrFCM = (VtrStatus & VTR_DROP_FRAME) ? FCM_30_DROP : FCM_30;
        if (VtrStatus & VTR_NO_CASSETTE) VtrFCM = GetDefaultFCM();
        if (VtrHooks.update) VtrHooks.update(&VtrStatus);
        if (VideoDebug) std::printf("          Status : %s\n", PrintStatus(VtrStatus));
    }
    editActivePrevious = editActive;
}
