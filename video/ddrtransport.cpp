// Disk-recorder transport: every deck action of the program on the current recorder goes
// through the slots of its controller here; an invalid record or an empty slot does nothing
// and answers 0 (see ddr.h).
#include "video/ddr.h"

#include "menu/menu.h"

namespace {

// Looked up afresh on each call and never cached, so a change of DdrCurrent applies from the next
// command on.
DdrController* Controller() {
    // The range test must precede the indexing below: with DdrTotal at 2, a DdrCurrent of -1 or 2
    // gives null instead of a read outside Ddr.
    if (!DdrTotal || DdrCurrent < 0 || DdrCurrent >= DdrTotal) return nullptr;
    DdrRecord& r = Ddr[DdrCurrent];
    return r.valid ? r.controller : nullptr;
}

// The slots are plain function pointers held in the controller, so the controller is passed along
// as their first argument. A caller cannot tell a missing slot from a command that succeeded,
// since both give 0.
template <typename Slot, typename... A>
int Call(Slot DdrController::*slot, A... a) {
    DdrController* c = Controller();
    if (!c || !(c->*slot)) return 0;
    return (c->*slot)(c, a...);
}

} // namespace

// The stop's result is kept aside, because the auto-record setting that follows runs whether or
// not the stop succeeded.
int DdrStop() {
    const int result = Call(&DdrController::Stop);
    if (DdrTotal) {
        if (DdrRepeat)
            DdrSetAutoRecordWindow();
        else
            DdrSetAutoRecordLoop();
    }
    return result;
}
int DdrPlay() {
    return Call(&DdrController::Play, 1.0f);
}
// Reverse has no slot of its own: it is Play with a negative speed.
int DdrReverse() {
    return Call(&DdrController::Play, -1.0f);
}
int DdrVariablePlay(float speed) {
    return Call(&DdrController::Play, speed);
}
int DdrPrePlay() {
    return Call(&DdrController::PrePlay);
}
int DdrPostPlay() {
    return Call(&DdrController::PostPlay);
}
int DdrLoop(int first, int last, float speed) {
    return Call(&DdrController::Loop, first, last, speed);
}
int DdrLoopOn() {
    return Call(&DdrController::LoopOn);
}
int DdrLoopOff() {
    return Call(&DdrController::LoopOff);
}
int DdrRecordFrame() {
    return Call(&DdrController::Record, 1);
}
int DdrRecordFrames(int count) {
    return Call(&DdrController::Record, count);
}
int DdrPreRecordFrames(int count) {
    return Call(&DdrController::PreRecordFrames, count);
}
int DdrPostRecordFrames() {
    return Call(&DdrController::PostRecordFrames);
}
// These two ask only for the slot: the VTR capture sets them up before any selection.
int DdrSetRecordLength(int count) {
    // Unlike Call, this does not test r->valid, so a record not yet marked valid still reaches its
    // controller.
    DdrRecord* r = DdrCurrentRecord();
    DdrController* c = r ? r->controller : nullptr;
    return c && c->SetRecordLength ? c->SetRecordLength(c, count) : 0;
}
int DdrSetTcTrigger(int hours, int minutes, int seconds, int frames) {
    DdrRecord* r = DdrCurrentRecord();
    DdrController* c = r ? r->controller : nullptr;
    return c && c->SetTcTrigger ? c->SetTcTrigger(c, hours, minutes, seconds, frames) : 0;
}
int DdrStepBack() {
    return Call(&DdrController::Jog, -1);
}
int DdrStepForward() {
    return Call(&DdrController::Jog, 1);
}
int DdrGoTo(int frame) {
    // Never past the recorder's last frame.
    if (frame > DdrFrameNumeric.maximum) frame = DdrFrameNumeric.maximum;
    // Only the upper end is limited: with a maximum of 999, 1200 becomes 999, while a negative
    // frame is passed on as it is.
    return Call(&DdrController::GoTo, frame);
}
int DdrVideoInput(int input) {
    return Call(&DdrController::VideoIn, input);
}
int DdrVideoReference(int reference) {
    return Call(&DdrController::VideoRef, reference);
}
int DdrDefineSegment(int first, int last, float speed) {
    return Call(&DdrController::DefineSegment, first, last, speed);
}
int DdrClearSegment(int segment) {
    return Call(&DdrController::ClearSegment, segment);
}
int DdrGoSegment(int segment) {
    return Call(&DdrController::GoSegment, segment);
}
int DdrResetInOut() {
    return Call(&DdrController::ResetInOut);
}
int DdrSetIn(int frame) {
    return Call(&DdrController::SetIn, frame);
}
int DdrSetOut(int frame) {
    return Call(&DdrController::SetOut, frame);
}
int DdrLocationRequest(int* where) {
    return Call(&DdrController::LocationRequest, where);
}

// The request's result is ignored, as 0 may also mean that nobody answered. Instead, where starts
// at -1 and still holds it if no slot filled it in, which leaves the displayed number alone.
void DdrUpdateFrameNumber() {
    int where = -1;
    DdrLocationRequest(&where);
    if (where != -1 && where != DdrFrameNumeric.value) {
        DdrFrameNumeric.value = where;
        MenuUpdate(&DdrFrameNumeric, 1);
    }
}
