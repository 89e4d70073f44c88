// The motion-JPEG recorder's controller: the recorder driven as a deck through its client
// library (ScsiLibraryHooks, filled from app/), on the one handle the SCSI frame transfers use
// too. It plays forward or back by showing a run of its own frames from the current one, stops
// on a still, steps one frame and goes to a frame; it records nothing itself (frames reach it
// through the SCSI transfer driver). The recorder is opened once a run; without its client
// library the controller is built all the same and its operations say once that the recorder
// is not available.
#include "platform/devclock.h"
#include "video/ddrcontrollers.h"
#include "video/scsidrivers.h"

#include <cstdio>

namespace mjpegrec {

void* sv = nullptr;     // the library's handle; none when opening failed
int last_frame_num = 0; // the recorder's last frame, read when it was opened
bool opened = false;    // the recorder is opened at most once a run
bool saidMissing = false;

bool Transport() {
    const ScsiLibraryHookTable& h = ScsiLibraryHooks;
    return h.recorderHandle && h.recorderStatus && h.recorderOption && h.recorderDisplay &&
           h.recorderGoTo && h.recorderInPoint && h.recorderOutPoint && h.recorderClose;
}

// The handle for an operation, or null (said once on the console).
void* Handle() {
    if (sv) return sv;
    if (!saidMissing) std::printf("ProntoVideo: the recorder is not available\n");
    saidMissing = true;
    return nullptr;
}

void CheapProntoOpen() {
    // The handle's open sets the video mode of the standard (none for another standard).
    sv = Transport() ? ScsiLibraryHooks.recorderHandle() : nullptr;
    if (!sv) {
        if (!Transport()) std::fprintf(stderr, "Failure to open SCSI/Video\n");
        return;
    }
    int last = 0, current = 0;
    if (ScsiLibraryHooks.recorderStatus(sv, &last, &current) == 0) last_frame_num = last;
    DevClockSleepTicks(100);
    ScsiLibraryHooks.recorderInPoint(sv, 0);
    DevClockSleepTicks(100);
    ScsiLibraryHooks.recorderOutPoint(sv, last_frame_num);
    DevClockSleepTicks(100);
}

// The range the recorder plays over: in point 0, out point its last frame. False when its
// status cannot be read: the operation then does nothing, since it has no frames to go by.
bool Range(void* h, int* last, int* current) {
    if (ScsiLibraryHooks.recorderStatus(h, last, current) != 0) return false;
    DevClockSleepTicks(10);
    ScsiLibraryHooks.recorderInPoint(h, 0);
    DevClockSleepTicks(10);
    ScsiLibraryHooks.recorderOutPoint(h, *last);
    return true;
}

// Plays by the sign of the speed (its size is not used); 0 shows the current frame still.
int CheapProntoPlay(float speed) {
    void* h = Handle();
    if (!h) return 0;
    int last = 0, current = 0;
    if (ScsiLibraryHooks.recorderStatus(h, &last, &current) != 0) return 0;
    const int count = speed > 0 ? last - current : speed < 0 ? current : 0;
    ScsiLibraryHooks.recorderOption(h, 7, speed > 0 ? 65536 : speed < 0 ? -65536 : 0);
    ScsiLibraryHooks.recorderOption(h, 6, speed < 0 ? 1 : 3);
    const int rc = ScsiLibraryHooks.recorderDisplay(h, 720, 576, current, count);
    if (rc != 0) {
        std::fprintf(stderr, "Error in first sv_record() call : %d\n", rc);
        ScsiLibraryHooks.recorderClose();
        sv = nullptr;
        return -1;
    }
    return 0;
}

int pvUnInit(DdrController*) {
    if (sv && Transport()) ScsiLibraryHooks.recorderClose();
    sv = nullptr;
    return 0;
}
int pvStop(DdrController*) {
    CheapProntoPlay(0.0f);
    return 0;
}
int pvPlay(DdrController*, float speed) {
    CheapProntoPlay(speed);
    return 0;
}
int pvJog(DdrController*, int n) {
    void* h = Handle();
    int last = 0, current = 0;
    if (!h || !Range(h, &last, &current)) return 0;
    if (n == 1 || n == -1) ScsiLibraryHooks.recorderGoTo(h, current + n);
    return 0;
}
int pvGoTo(DdrController*, int frame) {
    void* h = Handle();
    int last = 0, current = 0;
    if (!h || !Range(h, &last, &current)) return 0;
    ScsiLibraryHooks.recorderGoTo(h, frame);
    return 0;
}
int pvFrames(DdrController*, int* where) {
    *where = 5700;
    return 0;
}

DdrController Template() {
    DdrController t = DdrTemplateBase();
    t.UnInit = pvUnInit;
    t.Stop = pvStop;
    t.Play = pvPlay;
    t.Jog = pvJog;
    t.GoTo = pvGoTo;
    t.Frames = pvFrames;
    return t;
}

} // namespace mjpegrec

const DdrController pvFunctions = mjpegrec::Template();

void pvInit(const char*, float, int standard, DdrController** place) {
    *place = DdrNewController(pvFunctions, "ProntoVideo", -1, standard);
    if (mjpegrec::opened) return;
    mjpegrec::opened = true;
    mjpegrec::CheapProntoOpen();
}

// Tests start each run afresh.
void pvForget() {
    mjpegrec::sv = nullptr;
    mjpegrec::opened = mjpegrec::saidMissing = false;
    mjpegrec::last_frame_num = 0;
}
