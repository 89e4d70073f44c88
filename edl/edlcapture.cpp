// The EDL page's auto-capture: the pieces on no reel recorded from the VTR tape by tape in source
// order, each with handle frames before and after, into new clips named after the list and the
// event; and the entry into VTR control that picks where the captured clips go.
#include "edl/edlpage.h"

#include "base/error.h"
#include "clip/softclip.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "reels/roles.h"
#include "video/vtrcapture.h"
#include "video/vtrpage.h"
#include "video/vtrtimecode.h"

#include <cstdio>

namespace {

void SetGroup(VtrTimecodeGroup& g, const char* text) {
    int f[4] = {0, 0, 0, 0};
    bool negative = false, drop = false;
    if (!TCstringParse(text, f, &negative, &drop)) return;
    for (int i = 0; i < 4; ++i)
        g.f[i].value = f[i];
}

} // namespace

void UpdateTCDisplays(const char* in, const char* out, int) {
    SetGroup(VtrRecIn, in);
    SetGroup(VtrRecOut, out);
    VtrRecAmendDurNC(-1);
}

void EDLCaptureInit() {
    PushMenu(-1);
    EDLChooseDestReel();
    PushMenuByName("EDLMenu");
    VtrStart();
}

void CaptureClipList() {
    std::string tape;
    bool started = false, skipping = false;
    for (ClipListMember* m = ClipListBModeHead; m; m = m->bnext) {
        if (EDLMemberIsBlack(m) || m->clip) continue;
        char in[TC_STRING_SIZE];
        std::snprintf(in, sizeof in, "%s", m->sin.c_str());
        const int handles = HeadTailFrames.value;
        TCstringAddLength(in, -handles, m->fcm);
        const int length = TCstringGetLength(m->sin.c_str(), m->sout.c_str(), m->fcm);
        UpdateTCDisplays(in, m->sout.c_str(), m->fcm);
        if (!started || m->reel != tape) {
            tape = m->reel;
            started = true;
            EDLMessage("About to capture from VTR.  Please insert tape %s", tape.c_str());
            skipping = !EdlPageHooks.confirm();
            if (skipping) EDLMessage("Tape %s skipped", tape.c_str());
            EdlPageHooks.clearInterrupt();
        }
        if (skipping) continue;
        EDLMessage("Capture %d/%d (%d%% done)\n", NbClipsCaptured + 1, NbClipsToCapture,
                   NbFramesToCapture ? int((long long)NbFramesCaptured * 100 / NbFramesToCapture)
                                     : 0);
        int f[4] = {0, 0, 0, 0};
        bool negative = false, drop = false;
        TCstringParse(in, f, &negative, &drop);
        CursorBusy();
        ClipRecord* clip = nullptr;
        try {
            clip = VtrCapture(f[0], f[1], f[2], f[3], length + 2 * handles, 1);
        } catch (const ErrorJump&) {
            // A deck that stops answering fails this piece like any failed capture: the edit is
            // cleaned up, the clips made so far stay and the completion message follows.
            VtrError();
            std::fprintf(stderr, "EDL: capture of event %03d ended: %s\n", m->event,
                         ErrorLastText());
            VtrCaptureStatus = VTR_CAPTURE_ABORTED;
        }
        CursorChange(-3);
        if (VtrCaptureStatus != VTR_CAPTURE_DONE) break;
        // Counted as the frames to capture are, without the handles, so that the share done
        // never passes 100%.
        ++NbClipsCaptured;
        NbFramesCaptured += length;
        if (clip && clip->SoftClip) {
            m->clip = clip->SoftClip;
            m->placeholder = 0;
            char name[1100];
            std::snprintf(name, sizeof name, "%s-%03d", EDLLibraryName, m->event);
            SoftClipSetName(m->clip, name, 1);
        }
        if (EdlPageHooks.penInterrupt()) Error(5);
    }
}

void EDLCapture() {
    if (!ClipList) {
        EDLMessage("No EDL Loaded / No Active Events");
        return;
    }
    EdlPageHooks.clearInterrupt();
    CursorBusy();
    EDLMessage("Auto-Capturing");
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    struct Done {
        ~Done() { CursorChange(-3); }
    } done;
    UpdateClipList();
    CaptureClipList();
    if (DestinationClipPtr && DestinationClipPtr->SoftClip)
        softCenter(DestinationClipPtr->SoftClip, 0);
    EDLRedraw();
    if (MenuDevice.bell) MenuDevice.bell();
    EDLMessage("Auto-Capture completed");
}
