// The matte processing interface: a keyer record applied to a caller's buffers at a frame.
#include "keyer/keyprocess.h"

#include <cstdlib>

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "frame/colordepth.h"
#include "keyer/keycurves.h"
#include "keyer/keykernels.h"
#include "keyer/keypipeline.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"

namespace {

// Restores the record's view and clears the run flags however the computation ends.
struct IndirectRun {
    // Kept so the destructor can put the view back on the same record.
    KeyRecord* r;
    int saved;
    // Forces the key view for the length of the run. The constructor and destructor bracket
    // KeyRefreshMatte, so an error thrown out of the pipeline still restores the view.
    explicit IndirectRun(KeyRecord* record, int useCurves) : r(record), saved(record->displayMode) {
        r->displayMode = KEY_SHOW_KEY;
        KeyRun.indirect = 1;
        KeyRun.processing = 1;
        KeyRun.useMatteCurves = useCurves != 0;
    }
    ~IndirectRun() {
        r->displayMode = saved;
        KeyRun.processing = 0;
        KeyRun.indirect = 0;
    }
};

// Points the pipeline's shared KeyBuf at the caller's buffers, brings the record to the frame,
// then runs the lazy refresh with its stages marked. A null argument returns before KeyCurrent or
// the buffers change.
void ProcessMatte(KeyRecord* r, const void* image, void* work1, void* work2, void* matte, int frame,
                  int useCurves) {
    if (!r || !image || !work1 || !work2 || !matte) return;
    KeyCurrent = r;
    IndirectRun run(r, useCurves);
    KeyBuf.keyIn = const_cast<void*>(image);
    // work1 and work2 each serve two stages, so their intermediate contents are overwritten. What
    // remains in work1 is the display picture.
    KeyBuf.keyFilter = work1;
    KeyBuf.display = work1;
    KeyBuf.conversion = work2;
    KeyBuf.result = work2;
    KeyBuf.filteredKeyIn = image;
    KeyBuf.keySource = image;
    KeyBindMatte(matte);
    // The frame must be set and the channels moved to it before the tables below are built, or the
    // tables would hold another frame's values.
    KeyValues.frame.value = frame;
    CeSetCurrentFrame(r->channelEditor, (float)frame);
    ChUpdateMotion(CeGetTopLevelChannel(r->channelEditor), (float)frame);
    if (r->maskOn) {
        KeyMaskSetShapeIndex();
        LassoSet(r->maskLasso);
        LassoSetModified(1);
    }
    if (r->keyRange == KEY_CHANNEL)
        KeyUpdateChanTable();
    else
        KeyUpdateRangeTables();
    KeyUpdateLevelTable();
    // The curves in the tables must be this record's as they are now.
    if (useCurves && KeyMatteCurvesStale(r)) KeySampleMatteCurves(r);
    // The buffers are new to the pipeline, so nothing computed earlier may be reused.
    KeyMark.keyIn = KeyMark.conversion = KeyMark.key = KeyMark.mask = KeyMark.apply = 1;
    KeyRefreshMatte();
}

} // namespace

void KeyProcessMatte(KeyRecord* record, const void* image, void* work1, void* work2, void* matte,
                     int frame, int useCurves) {
    KeyBusy busy;
    ProcessMatte(record, image, work1, work2, matte, frame, useCurves);
}

void KeyProcessBackMatte(KeyRecord* record, const void* image, void* work1, void* work2,
                         void* matte, int frame) {
    KeyBusy busy;
    // The destructor returns to the front side even when the run throws. Being declared after
    // busy, it does so before the busy mark is released.
    struct Side {
        Side() { KeyRun.frontSide = 0; }
        ~Side() { KeyRun.frontSide = 1; }
    } side;
    ProcessMatte(record, image, work1, work2, matte, frame, 1);
}

int KeyBackMatteExists(KeyRecord* record) {
    if (!record) return 0;
    KeyBusy busy;
    KeySampleMatteCurves(record);
    // With both curves at their default the back is the plain inverse of the front, 255 - matte at
    // 8 bits, and the answer is 0. One edited curve is enough for 1.
    return record->frontCurveIdentity && record->backCurveIdentity ? 0 : 1;
}

int KeyProcessFront(KeyRecord* record, const void* front, const void* matte, void* out,
                    void* scratch, int frame) {
    if (!record) return 0;
    KeyBusy busy;
    KeyCurrent = record;
    if (!record->curvesOn) {
        // Nothing to apply: out stays as the caller left it, and 0 tells them so.
        if (!record->ccFrontOn) return 0;
        return ColourIndirectProcessBuffer(record->frontCorr, front, nullptr, matte, out, frame);
    }
    // Scratch is needed when both steps run, to carry the spill result into the colour correction.
    if (!front || !out || (record->ccFrontOn && !scratch)) return 0;
    KeySampleSpillCurves(record);
    if (record->ccFrontOn) {
        KeySpillPass(scratch, front);
        ColourIndirectProcessBuffer(record->frontCorr, scratch, nullptr, matte, out, frame);
    } else {
        KeySpillPass(out, front);
    }
    return 1;
}

int KeyGetMatteCurve(KeyRecord* record, int which, uint16_t** curve, int* count) {
    if (!record || !curve || !count) return 0;
    KeyBusy busy;
    if (KeyMatteCurvesStale(record)) KeySampleMatteCurves(record);
    if (which ? record->frontCurveIdentity : record->backCurveIdentity) return 0;
    const int res = ClrGetRes(), lmt = ClrGetLmt();
    // An array passed in must hold ClrGetRes() entries.
    if (!*curve) {
        *curve = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * (size_t)res));
        if (!*curve) return 0;
    }
    *count = res;
    // The back curve is handed out inverted: a stored level of 200 at 8 bits comes out as 255 -
    // 200 = 55.
    for (int i = 0; i < res; i++)
        (*curve)[i] = which ? KeyFrontCurve[i] : (uint16_t)(lmt - KeyBackCurve[i]);
    return 1;
}

int KeyFreeMatteCurve(KeyRecord*, int, uint16_t** curve) {
    if (curve && *curve) {
        std::free(*curve);
        *curve = nullptr;
    }
    return 0;
}
