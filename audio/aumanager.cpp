// The desk builder and the desk's interface by strip and control number.
#include "audio/aumanager.h"

#include "audio/zozuvclient.h"
#include "base/settings.h"

#include <cassert>
#include <cstdio>

namespace {

// Both hooks stay null until registered, and the desk can be set up and taken down without them.
AuDeskHook deskInitCallBack = nullptr;
AuDeskHook deskUnInitCallBack = nullptr;
// The desk that the functions by strip and control number act on; while it is null they find no
// control. Nothing here deletes it.
AuMaster* deskMaster = nullptr;

// The result is added to the builder's running index, so a null control takes no number on the
// strip. The numbers s and i serve only the debug output.
bool AddControl(AuStrip* strip, sound_control* control, long s, long i, const char* label) {
    assert(strip && "AuBuilder: strip");
    if (!strip) return false;
    if (!control) {
        if (Debug) std::printf("unable to create control %ld:%ld %s\n", s, i, label);
        return false;
    }
    if (Debug) std::printf("creating control %ld:%ld %s\n", s, i, label);
    strip->appendControl(new AuZozuvControl(control));
    return true;
}

// Null means no desk or no such strip, or is whatever the strip returns for c; callers need just
// one check.
AuControl* FindDeskControl(short s, short c) {
    if (!deskMaster) return nullptr;
    AuStrip* strip = deskMaster->getStrip(s);
    return strip ? strip->getControl(c) : nullptr;
}

} // namespace

// Returns null when there is no audio manager. The new master is only handed back: it becomes the
// current desk once passed to AuInitControlDesk.
AuMaster* AuBuildMaster() {
    if (Debug) std::printf("entering AuBuildMaster\n");
    AuMaster* master = nullptr;
    if (zozuv_audio_manager* m = zozuvAudioManager) {
        const long strips = m->get_number_of_desk_strips();
        const long controls = m->get_number_of_controls_per_strip();
        if (Debug) std::printf("zozuv: numStrips = %ld numControls = %ld\n", strips, controls);
        master = new AuMaster;
        for (long s = 0; s < strips; ++s) {
            auto* strip = new AuStrip;
            long i = 0;
            if (sound_desk_strip* ds = m->get_desk_strip(s)) {
                // The named controls come first, in this fixed order, and later ones close up over
                // a missing one. Without an input bank, output channel gets number 2 and pan 3,
                // and i ends at 4.
                i += AddControl(strip, ds->get_trim_fader(), s, i, "trim fader");
                i += AddControl(strip, ds->get_input_channel(), s, i, "input channel");
                i += AddControl(strip, ds->get_input_bank(), s, i, "input bank");
                i += AddControl(strip, ds->get_output_channel(), s, i, "output channel");
                i += AddControl(strip, ds->get_pan(), s, i, "pan");
            } else if (Debug) {
                std::printf("unable to get strip: %ld\n", s);
            }
            // Fills up from where the named controls stopped, or from 0 when the manager gave no
            // strip. Here i advances even if a control is null.
            for (; i < controls; ++i)
                AddControl(strip, m->get_control(s, i), s, i, "unknow control");
            // Appended even when it got no controls, so that strip numbers stay equal to the
            // manager's.
            master->appendStrip(strip);
        }
    }
    if (Debug) std::printf("exiting AuBuildMaster\n");
    std::fflush(stdout);
    return master;
}

void AuRegisterInitCallBack(AuDeskHook fnct) {
    assert(fnct && "fnct");
    deskInitCallBack = fnct;
}

void AuRegisterUnInitCallBack(AuDeskHook fnct) {
    assert(fnct && "fnct");
    deskUnInitCallBack = fnct;
}

// Without a hook the result is 0; otherwise the hook's own result is passed on.
int AuInitDesk() {
    return deskInitCallBack ? deskInitCallBack() : 0;
}

int AuUnInitDesk() {
    return deskUnInitCallBack ? deskUnInitCallBack() : 0;
}

int AuInitControlDesk(AuMaster* aMaster) {
    assert(aMaster && "aMaster");
    // Set before the hook runs, so the hook can already reach controls by number.
    deskMaster = aMaster;
    return AuInitDesk();
}

int AuUnInitControlDesk() {
    // Must come before the pointer is cleared. The hook then runs with no desk, so a lookup from
    // inside it finds nothing.
    if (deskMaster) deskMaster->unsetCallBack();
    deskMaster = nullptr;
    return AuUnInitDesk();
}

// -1 stands for a control that was not found; the setters below ignore that case silently.
short AuGetMinIndex(short s, short c) {
    AuControl* control = FindDeskControl(s, c);
    return control ? control->getMinIndex() : short(-1);
}

short AuGetMaxIndex(short s, short c) {
    AuControl* control = FindDeskControl(s, c);
    return control ? control->getMaxIndex() : short(-1);
}

void AuSetIndex(short s, short c, short index) {
    if (AuControl* control = FindDeskControl(s, c)) control->setIndex(index);
}

void AuSetValue(short s, short c, double value) {
    if (AuControl* control = FindDeskControl(s, c)) control->setValue(value);
}

void AuRegisterCallBack(short s, short c, AuCallBack callback) {
    if (AuControl* control = FindDeskControl(s, c)) control->setCallBack(callback);
}

// With no desk the count is 0, so a loop over the strips does nothing.
short AuGetNumStrips() {
    if (!deskMaster) return 0;
    long strips = 0, controls = 0;
    deskMaster->getNumStripsControls(strips, controls);
    return short(strips);
}

short AuGetNumControls() {
    if (!deskMaster) return 0;
    long strips = 0, controls = 0;
    deskMaster->getNumStripsControls(strips, controls);
    return short(controls);
}

AuMaster* AuDeskMaster() {
    return deskMaster;
}
