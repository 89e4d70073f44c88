// The keyer's controls around the key: the crop applied, the mask switches, and the front
// correction run on the colour page while the keyer hands it frames and takes its output.
#include "base/error.h"
#include "colour/colourpage.h"
#include "display/graphics.h"
#include "edit/effect.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/iponeimg.h"
#include "keyer/keycurves.h"
#include "keyer/keypage.h"
#include "keyer/keypipeline.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <cstring>

// Applies crop and mask settings to the current record and lends the keyer's frames to the colour
// page for correcting the front. For a crop the old matte and display are zeroed, the mattes are
// output if their buffers exist, and the rest is marked for rework. KeyCallCorrectFront hands over
// buffers and callbacks; the readers fetch frames through the keyer's own steps, and
// KeyCorrectDone takes the viewer back. Setting a Current...Frame variable to -1 makes the keyer
// hold no frame as already read.
void KeyCropApply() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    if (KeyBuf.matte) std::memset(KeyBuf.matte, 0, size_t(KeyFrameBytes(CLR_FMT_MONO)));
    if (KeyBuf.display) std::memset(KeyBuf.display, 0, size_t(KeyFrameBytes(CLR_FMT_RGB)));
    KeyMark.apply = 1;
    if (KeyBuf.frontOut && KeyBuf.backOut) KeyOutputMattes();
    KeyMark.keyIn = KeyMark.key = KeyMark.display = KeyMark.front = 1;
}

// The page's values go into the record first, so that KeyLassosActivate runs with the new settings
// in place.
void KeyMaskToggled() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    r->maskMode = KeyValues.maskSelect;
    r->maskOn = KeyValues.mask;
    r->maskFilter = KeyValues.maskFilter;
    r->featherOn = KeyValues.feather;
    r->featherWidth = KeyValues.featherWidth.value;
    KeyLassosActivate();
    KeyMark.mask = 1;
}

// ---- Front correction ------------------------------------------------------------------------

namespace {

// Gives the page the front after spill suppression, the same order as in KeyRefreshFront. The
// curves are sampled anew because the spill tables are shared between records.
int ReadFront(int frame, void* destination) {
    CurrentFrontFrame = -1;
    KeyValues.frame.value = frame;
    const int changed = KeyReadFront(KeyBuf.rawFront);
    if (KeyCurrent->curvesOn) {
        KeySampleSpillCurves(KeyCurrent);
        KeySuppressSpill(destination, KeyBuf.rawFront);
    } else if (destination != KeyBuf.rawFront) {
        std::memcpy(destination, KeyBuf.rawFront, size_t(KeyFrameBytes(CLR_FMT_RGB)));
    }
    return changed;
}

int ReadBack(int frame, void* destination) {
    KeyValues.frame.value = frame;
    // Over a plain colour there is no back clip to read: the buffer is filled with the record's
    // colour and reported as changed.
    if (KeyCurrent->displayMode == KEY_SHOW_COMP) {
        const uint16_t* c = KeyCurrent->compColor;
        IP_Clear_Buffer(destination, CLR_FMT_RGB, IpColour16{c[0], c[1], c[2], c[3]});
        return 1;
    }
    CurrentBackFrame = -1;
    return KeyReadBack(destination);
}

// The keyer is moved to the frame before the key input is read and the matte refreshed; what the
// page gets is the display buffer, copied only if it asked for another one.
int ReadMatte(int frame, void* destination) {
    KeyValues.frame.value = frame;
    KeySetCurrentFrame(float(frame), 1);
    const int changed = KeyReadKeyIn();
    KeyRefreshMatte();
    if (destination != KeyBuf.display)
        std::memcpy(destination, KeyBuf.display, size_t(KeyFrameBytes(CLR_FMT_RGB)));
    return changed;
}

} // namespace

void KeyCorrectWriteFrame(void* data, int begin, int end, int length) {
    // The corrected front is a clip of its own, named after the front.
    ModuleDestinationWrite(data, begin, end, length, FrontClipPtr, "_cc");
}

void KeyCorrectDone(int frame, const char*) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    // A frame past the end is ignored and the keyer stays where it was: with 12 frames, 13 is not
    // taken.
    if (frame <= KeyValues.frames.value) KeyValues.frame.value = frame;
    KeyUseViewer();
    KeyRun.frontCorrection = 0;
    KeyMark.front = 1;
    LassoSet(r->maskLasso);
    LassoSetModified(1);
    KeySetCurrentFrame(float(KeyValues.frame.value), 1);
    // The readers may have left other frames in the buffers, so everything is read again before
    // the matte is rebuilt from it.
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    KeyReadFrames();
    KeyMark.key = 1;
    KeyRefreshMatte();
}

void KeyCallCorrectFront() {
    KeyRecord* r = KeyCurrent;
    if (!r || !r->frontCorr) return;
    KeyRequireClips();
    // Record and page value are set together; otherwise the next KeyCurvesAction would copy the
    // old page value and switch the correction off.
    r->ccFrontOn = 1;
    KeyValues.correctFront = 1;
    KeyRun.frontCorrection = 1;
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    KeyMark.display = KeyMark.key = 1;
    ColourIndirectCall(r->frontCorr, KeyBuf.spill, KeyBuf.rawBack, KeyBuf.display, KeyBuf.result,
                       KeyViewerImage(), FrameK, FrameH, FrameL, FrameM, FrameN, ReadFront,
                       ReadBack, ReadMatte, KeyCorrectWriteFrame, KeyCorrectDone,
                       KeyValues.frame.value, KeyValues.frames.value, r->autoKey, 0, nullptr,
                       nullptr);
    if (GraphicsInitFlag) PushMenuByName("Colour");
}
