// What each kind of batch node computes for one frame: its inputs read into the work buffers,
// one image operation of the processing page's operators, the test signals or the filter
// engine, and the outcome written into the node's own framestore frame. Also each kind's
// defaults.
#include "batch/batchnode.h"

#include "batch/batcheval.h"
#include "batch/batchrecords.h"
#include "batch/testsignal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/library.h"
#include "colour/colourindirect.h"
#include "composite3d/actionindirect.h"
#include "filter/filter.h"
#include "filter/filterpage.h"
#include "frame/colordepth.h"
#include "frame/rect.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "ip/ipmatte.h"
#include "ip/iponeimg.h"
#include "ip/iptwoimg.h"
#include "keyer/keyprocess.h"
#include "keyer/keyrecord.h"
#include "keyer/keysetup.h"
#include "scene/coNode.h"

namespace {

void* W(int k) {
    return BatchWork(k);
}

// Reads input `kind` of the node into the buffer; false when the node has no such input.
bool ReadInput(CoNode* node, int kind, void* buffer) {
    CoNode* in;
    BNode* b;
    if (!BatchFindInput(node, kind, &in, &b)) return false;
    BatchReadNodeFrame(in, buffer);
    return true;
}

int Store(BNode* b, void* buffer) {
    WriteFrame(b->frame, buffer);
    return 1;
}

int ProcessOutput(BNode* b, CoNode* n, int, int) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1))) return 0;
    return Store(b, W(1));
}

int ProcessNegative(BNode* b, CoNode* n, int, int) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1))) return 0;
    IP_Negative_Buffer(W(1), W(2), CLR_FMT_RGB);
    return Store(b, W(2));
}

int ProcessMonochrome(BNode* b, CoNode* n, int, int) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1))) return 0;
    IP_Monochrome_Buffer(W(1), W(2), CLR_FMT_RGB);
    return Store(b, W(2));
}

int ProcessFlip(BNode* b, CoNode* n, int, int) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1))) return 0;
    const int t = b->u.param[0];
    IP_Flip_Buffer(W(1), W(2), CLR_FMT_RGB, t >= 0 && t <= 2 ? t + 1 : 0);
    return Store(b, W(2));
}

int ProcessAutoMatte(BNode* b, CoNode* n, int, int) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1))) return 0;
    IP_AutoMatte(W(1), W(2), CLR_FMT_RGB, b->u.paramf[0], b->u.paramf[1], b->u.paramf[2]);
    return Store(b, W(2));
}

int ProcessPosterise(BNode* b, CoNode* n, int, int) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1))) return 0;
    const int levels = b->u.param[1];
    switch (b->u.param[0]) {
    case 0:
        IP_PosteriseYUV_Buffer(W(1), W(2), CLR_FMT_RGB, levels, levels);
        break;
    case 1:
        IP_PosteriseYUV_Buffer(W(1), W(2), CLR_FMT_RGB, levels, 256);
        break;
    case 2:
        IP_PosteriseYUV_Buffer(W(1), W(2), CLR_FMT_RGB, 256, levels);
        break;
    default:
        break;
    }
    return Store(b, W(2));
}

int ProcessColoured(BNode* b, CoNode*, int frame, int) {
    const uint32_t rg = uint32_t(b->u.param[2]), ba = uint32_t(b->u.param[3]);
    switch (b->u.param[0]) {
    case 0:
        IP_Clear_Buffer(
            W(1), CLR_FMT_RGB,
            IpColour16{uint16_t(rg >> 16), uint16_t(rg), uint16_t(ba >> 16), uint16_t(ba)});
        break;
    case 1:
    case 2:
        // Seeded with the frame number: every frame its own, repeatable noise.
        ProcessSrand48(frame);
        ProcessNoise(W(1), b->u.param[0] - 1);
        break;
    case 3:
    case 4:
        ProcessSmpteBars(W(1), b->u.param[0]);
        break;
    case 5:
    case 6:
        ProcessPalBars(W(1), b->u.param[0]);
        break;
    default:
        break;
    }
    return Store(b, W(1));
}

int ProcessLogicOp(BNode* b, CoNode* n, int, int) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1)) || !ReadInput(n, BATCH_BACK_CLIP, W(2))) return 0;
    switch (b->u.param[0]) {
    case 0:
        IP_Add_Buffer(W(1), W(2), W(3), CLR_FMT_RGB);
        break;
    case 1:
        IP_Subtract_Buffer(W(2), W(1), W(3), CLR_FMT_RGB); // back - front, as the processing page
        break;
    case 2:
        IP_Multiply_Buffer(W(1), W(2), W(3), CLR_FMT_RGB);
        break;
    case 3:
        IP_Max_Buffer(W(1), W(2), W(3), CLR_FMT_RGB);
        break;
    case 4:
        IP_Min_Buffer(W(1), W(2), W(3), CLR_FMT_RGB);
        break;
    default:
        break;
    }
    return Store(b, W(3));
}

int ProcessQuickComposite(BNode* b, CoNode* n, int, int) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1)) || !ReadInput(n, BATCH_BACK_CLIP, W(2)) ||
        !ReadInput(n, BATCH_MATTE_CLIP, W(3)))
        return 0;
    IP_AllocBlendingTables();
    IP_MatteComputeTable(b->u.paramf[0] / 100.0f, b->u.paramf[1] / 100.0f, b->u.param[2],
                         b->u.param[3]);
    IP_ApplyMatteTable_Buffer(W(1), W(2), W(3), W(4), CLR_FMT_RGB, 1);
    IP_FreeBlendingTables();
    return Store(b, W(4));
}

FilterRecord batchFilter;

int ProcessFilter(BNode* b, CoNode* n, int, int) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1))) return 0;
    if (!b->setupNamed) return Store(b, W(1));
    char path[LIBRARY_PATH_SIZE];
    if (!BatchSetupPath(b, path) || !FilterLoadInTo(path, &batchFilter, 1)) {
        b->state = BATCH_FAILED;
        return 0;
    }
    Rect r;
    setRect(&r, 0, 0, FrameWidth - 1, FrameHeight - 1);
    FilterRegion(W(1), W(2), W(3), W(4), W(5), &r, CLR_FMT_RGB, &batchFilter);
    return Store(b, W(2));
}

// The correction the colour bridge edits, used for the node it works on; every other node loads
// its own setup file into the page's file record.
CorrRecord* fileCorrection = nullptr;

int ProcessCC(BNode* b, CoNode* n, int frame, int target) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1))) return 0;
    // Older files may lack the back and matte inputs: the correction then works without them.
    const void* back = ReadInput(n, BATCH_BACK_CLIP, W(2)) ? W(2) : nullptr;
    const void* matte = ReadInput(n, BATCH_MATTE_CLIP, W(3)) ? W(3) : nullptr;
    CorrRecord* record = target && BatchLiveCorrection ? BatchLiveCorrection : nullptr;
    if (!record) {
        if (!fileCorrection) fileCorrection = CorrAllocate("batch");
        if (!fileCorrection) return 0;
        record = fileCorrection;
        char path[LIBRARY_PATH_SIZE];
        if (!b->setupNamed) {
            ColourIndirectResetSetup(record);
        } else if (!BatchSetupPath(b, path) || !ColourIndirectLoadSetup(path, record)) {
            ColourIndirectResetSetup(record);
            b->state = BATCH_FAILED;
            return 0;
        }
    }
    if (ColourIndirectProcessBuffer(record, W(1), back, matte, W(4), frame)) Store(b, W(4));
    return 1;
}

// A fresh total setup for every evaluation, loaded from the node's setup file and rendered
// over the back input; the render consumes it.
int ProcessAction(BNode* b, CoNode* n, int frame, int) {
    if (!ReadInput(n, BATCH_BACK_CLIP, W(8))) return 0;
    ActionTotalSetupOwner setup(ActionTotalSetupAllocate(0));
    if (!setup) return 0;
    char path[LIBRARY_PATH_SIZE];
    if (b->setupNamed &&
        (!BatchSetupPath(b, path) || !ActionIndirectLoadSetup(path, setup.get()))) {
        b->state = BATCH_FAILED;
        return 0;
    }
    // A render the 3D page refuses (its save stack full) stops the walk here, rather than pass
    // on whatever the node's frame held.
    if (!ActionIndirectProcessBuffer(setup, BatchOutputBuffer(), W(8), nullptr, frame)) return 0;
    return Store(b, BatchOutputBuffer());
}

// The keyer record of the page: the keyer bridge's live one for the node it works on, else
// the node's setup file loaded into the file record (cleared when none is named).
KeyRecord* fileKeyer = nullptr;

int ProcessKeyer(BNode* b, CoNode* n, int frame, int target) {
    if (!ReadInput(n, BATCH_FRONT_CLIP, W(1)) || !ReadInput(n, BATCH_BACK_CLIP, W(2)) ||
        !ReadInput(n, BATCH_MATTE_CLIP, W(5)))
        return 0;
    KeyRecord* record = target && BatchLiveKeyer ? BatchLiveKeyer : nullptr;
    if (!record) {
        if (!fileKeyer) fileKeyer = KeyOpen();
        if (!fileKeyer) return 0;
        record = fileKeyer;
        char path[LIBRARY_PATH_SIZE];
        if (!b->setupNamed) {
            KeyClear(record);
        } else if (!BatchSetupPath(b, path) || !KeyLoadSetup(record, path)) {
            KeyClear(record);
            b->state = BATCH_FAILED;
            return 0;
        }
    }
    switch (b->u.param[0]) {
    case 0: // the matte, as a grey picture
        KeyProcessMatte(record, W(5), W(4), W(2), W(3), frame, 1);
        break;
    case 1: { // the front keyed over the back through the matte
        KeyProcessMatte(record, W(5), W(3), W(7), W(6), frame, 1);
        // The tables stay allocated for the next keyer composite; a quick composite frees them.
        IP_AllocBlendingTables();
        IP_MatteComputeTable(1.0f, 1.0f, 0, record->invertOn == 0 ? 1 : 0);
        const void* front = KeyProcessFront(record, W(1), W(3), W(6), W(7), frame) ? W(6) : W(1);
        IP_ApplyMatteTable_Buffer(front, W(2), W(3), W(4), CLR_FMT_RGB, 1);
        break;
    }
    default:
        break;
    }
    return Store(b, W(4));
}

void ResetQuickComposite(BNode* b, CoNode*) {
    b->u.paramf[0] = b->u.paramf[1] = 100;
    b->u.param[2] = b->u.param[3] = 0;
}
void ResetPosterise(BNode* b, CoNode*) {
    b->u.param[0] = 0;
    b->u.param[1] = 2;
}
void ResetOutput(BNode* b, CoNode*) {
    b->u.param[0] = 0;
    b->u.param[1] = 1;
    b->u.param[2] = 100;
}
void ResetType(BNode* b, CoNode*) {
    b->u.param[0] = 0;
}
void ResetColoured(BNode* b, CoNode*) {
    const uint32_t l = uint32_t(ClrGetLmt());
    b->u.param[0] = 0;
    b->u.param[2] = int32_t(l << 16 | l);
    b->u.param[3] = int32_t(l << 16);
}
void ResetAutoMatte(BNode* b, CoNode*) {
    b->u.paramf[0] = 0;
    b->u.paramf[1] = float(ClrGetLmt());
    b->u.paramf[2] = 100;
}
void ResetClip(BNode* b, CoNode*) {
    std::memset(&b->u.clip, 0, sizeof b->u.clip);
    std::snprintf(b->u.clip.clipName, sizeof b->u.clip.clipName, "None");
    b->clipOffset = 0;
    b->clipLoaded = 0;
    b->frame = -1;
    b->iconStale = 1;
}
// No setup file named: the setup takes the node's name until one is.
void ResetSetup(BNode* b, CoNode* n) {
    b->setupNamed = 0;
    if (n) std::snprintf(b->setupName, sizeof b->setupName, "%s", CoNodeGetName(n));
}
void ResetKeyer(BNode* b, CoNode* n) {
    ResetSetup(b, n);
    b->u.param[0] = 0;
}

} // namespace

BatchCallbacks BatchKindCallbacks(int kind) {
    BatchCallbacks fn{};
    switch (kind) {
    case BATCH_QUICK_COMPOSITE:
        fn.reset = ResetQuickComposite;
        fn.process = ProcessQuickComposite;
        break;
    case BATCH_POSTERISE:
        fn.reset = ResetPosterise;
        fn.process = ProcessPosterise;
        break;
    case BATCH_OUTPUT:
        fn.reset = ResetOutput;
        fn.process = ProcessOutput;
        break;
    case BATCH_NEGATIVE:
        fn.process = ProcessNegative;
        break;
    case BATCH_MONOCHROME:
        fn.process = ProcessMonochrome;
        break;
    case BATCH_LOGIC_OP:
        fn.reset = ResetType;
        fn.process = ProcessLogicOp;
        break;
    case BATCH_FLIP:
        fn.reset = ResetType;
        fn.process = ProcessFlip;
        break;
    case BATCH_FILTER:
        fn.reset = ResetSetup;
        fn.process = ProcessFilter;
        break;
    case BATCH_COLOURED:
        fn.reset = ResetColoured;
        fn.process = ProcessColoured;
        break;
    case BATCH_AUTO_MATTE:
        fn.reset = ResetAutoMatte;
        fn.process = ProcessAutoMatte;
        break;
    case BATCH_KEYER:
        fn.reset = ResetKeyer;
        fn.process = ProcessKeyer;
        break;
    case BATCH_CC:
        fn.reset = ResetSetup;
        fn.process = ProcessCC;
        break;
    case BATCH_ACTION:
        fn.reset = ResetSetup;
        fn.process = ProcessAction;
        break;
    case BATCH_FRONT_CLIP:
    case BATCH_BACK_CLIP:
    case BATCH_MATTE_CLIP:
    case BATCH_DISP_CLIP:
        fn.reset = ResetClip;
        fn.process = BatchProcessClip;
        break;
    default:
        break;
    }
    return fn;
}
