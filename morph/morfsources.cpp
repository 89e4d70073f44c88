// Planning and reading the warp and morph page's source frames, and the composition of its
// unwarped layers in memory.
#include "morph/morfsources.h"

#include "frames/frameio.h"
#include "morph/morftexture.h"
#include "reels/reels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

MorfFrameReader MorfReadFrame = [](int32_t frame, void* buffer) { ReadFrame(frame, buffer); };
int32_t MorfCurrentFront = -1, MorfCurrentBack = -1, MorfCurrentMatte = -1;
int MorfReadCount = 0;
int32_t MorfFrameFront = -1, MorfFrameBack = -1, MorfFrameMatte = -1;

int32_t MorfSourceFrame(const ClipRecord* clip, int frame, int slip) {
    if (!clip || clip->Frames <= 0 || !clip->table) return -1;
    // In 64 bits: a slip near the ends of its range never wraps the index.
    const int64_t index = std::clamp<int64_t>(int64_t(frame) + slip - 1, 0, clip->Frames - 1);
    return clip->table[index].No;
}

MorfSourcePlan MorfPlanSources(const MorfRecord* r, int frame, const ClipRecord* front,
                               const ClipRecord* back, const ClipRecord* matte, int processing) {
    MorfSourcePlan p{0, 0, 0, 0, -1, -1, -1};
    if (!r) return p;
    if (processing || r->DisplayMode == MorfShowResultMode) {
        p.NeedFrontMatte = r->FrontLayerMode == 1 && r->MatteLayerMode == 1;
        p.NeedBack = r->BackLayerMode == 1 || r->BackLayerMode == 2;
        p.NeedFront = r->FrontLayerMode == 1 || r->FrontLayerMode == 2;
        p.NeedMatte = r->MatteLayerMode == 1;
    } else {
        p.NeedFront = r->DisplayMode == MorfShowFrontMode || r->DisplayMode == MorfShowCompMode;
        p.NeedBack = r->DisplayMode == MorfShowBackMode;
        p.NeedMatte = r->DisplayMode == MorfShowMatteMode;
    }
    const bool hasMatte = r->ClipSelect == 2 || r->ClipSelect == 3;
    const bool hasBack = r->ClipSelect == 1 || r->ClipSelect == 3;
    if (!hasMatte) p.NeedFrontMatte = p.NeedMatte = 0;
    if (!hasBack) p.NeedBack = 0;
    if (p.NeedFront || p.NeedFrontMatte)
        p.FrontFrameNumber = MorfSourceFrame(front, frame, r->FrontSlip);
    if (p.NeedBack) p.BackFrameNumber = MorfSourceFrame(back, frame, r->BackSlip);
    if (p.NeedMatte || p.NeedFrontMatte)
        p.MatteFrameNumber = MorfSourceFrame(matte, frame, r->MatteSlip);
    return p;
}

namespace {

// One role: read when the buffer holds another frame; 1 when it read.
int ReadRole(int32_t frame, int32_t* current, void* buffer) {
    if (frame < 0 || !buffer || frame == *current) return 0;
    MorfReadFrame(frame, buffer);
    *current = frame;
    ++MorfReadCount;
    return 1;
}

} // namespace

int MorfReadPlanned(MorfRecord* r, const MorfSourcePlan& plan, void* front, void* back,
                    void* matte, int fromCache) {
    if (!r) return 0;
    const bool needFront = plan.NeedFront || plan.NeedFrontMatte;
    const bool needMatte = plan.NeedMatte || plan.NeedFrontMatte;
    MorfFrameFront = needFront ? plan.FrontFrameNumber : -1;
    MorfFrameBack = plan.NeedBack ? plan.BackFrameNumber : -1;
    MorfFrameMatte = needMatte ? plan.MatteFrameNumber : -1;
    // A cached texture image stands for the read: the buffer keeps what it held.
    const bool frontCached =
        fromCache && r->FrontLayerMode == MorfLayerWarped && MorfFrameFront >= 0 &&
        MorfCacheFind(MorfFrameFront, plan.NeedFrontMatte ? MorfFrameMatte : MorfFrameFront);
    const bool backCached = fromCache && r->BackLayerMode == MorfLayerWarped &&
                            MorfFrameBack >= 0 && MorfCacheFind(MorfFrameBack, MorfFrameBack);
    int read = 0;
    if (frontCached) {
        r->FrontTextureLoaded = r->FrontMatteTextureLoaded = 0;
    } else if (needFront) {
        if (ReadRole(plan.FrontFrameNumber, &MorfCurrentFront, front))
            read = 1, r->FrontTextureLoaded = r->FrontMatteTextureLoaded = 0;
    }
    if (needMatte && !frontCached) { // a warped front carries the matte in its texture
        if (ReadRole(plan.MatteFrameNumber, &MorfCurrentMatte, matte))
            read = 1, r->MatteTextureLoaded = r->FrontMatteTextureLoaded = 0;
    }
    if (backCached) {
        r->BackTextureLoaded = 0;
    } else if (plan.NeedBack) {
        if (ReadRole(plan.BackFrameNumber, &MorfCurrentBack, back))
            read = 1, r->BackTextureLoaded = 0;
    }
    return read;
}

void MorfForgetSources() {
    MorfCurrentFront = MorfCurrentBack = MorfCurrentMatte = -1;
    MorfFrameFront = MorfFrameBack = MorfFrameMatte = -1;
}

float MorfDissolveFraction(float percent) {
    const float d = percent / 100.0f;
    if (!(d > 0)) return 0; // NaN too
    return d >= 1 ? 1 : d;
}

void MorfComposeFlat(const MorfRecord* r, float dissolve, const void* front, const void* back,
                     const void* matte, void* out, int pixels, int depth) {
    if (depth != 8 && depth != 12) {
        std::fprintf(stderr, "MorfComposeFlat: depth %d is neither 8 nor 12 bits\n", depth);
        std::abort();
    }
    if (!r || !out || pixels <= 0) return;
    const double d = MorfDissolveFraction(dissolve * 100.0f);
    const bool matteOn =
        (r->ClipSelect == 2 || r->ClipSelect == 3) && r->MatteLayerMode != 0 && matte;
    const bool backOn = (r->ClipSelect == 1 || r->ClipSelect == 3) && back;
    const bool flatFront = r->FrontLayerMode == MorfLayerFlat && front;
    const bool flatBack = backOn && r->BackLayerMode == MorfLayerFlat;
    const double top = depth == 8 ? 255.0 : 4095.0;
    const size_t samples = size_t(pixels) * 3;
    auto get = [depth](const void* p, size_t i) -> double {
        return depth == 8 ? double(static_cast<const uint8_t*>(p)[i])
                          : double(static_cast<const uint16_t*>(p)[i] >> 4);
    };
    for (size_t i = 0; i < samples; ++i) {
        double picture = 0;
        if (flatFront) {
            const double m = matteOn ? get(matte, i) / top : 1.0;
            picture = get(front, i) * m * (1.0 - d);
        }
        // The flat back goes over a flat front by d whether the GL has the blend-colour extension
        // or not, so that the picture does not depend on the extension list; under a warped
        // front (blended over it by 1 - d) or with no front it is written as it is.
        if (flatBack)
            picture = flatFront ? d * get(back, i) + (1.0 - d) * picture : get(back, i);
        const double v = std::clamp(std::floor(picture + 0.5), 0.0, top);
        if (depth == 8)
            static_cast<uint8_t*>(out)[i] = uint8_t(v);
        else
            static_cast<uint16_t*>(out)[i] = uint16_t(int(v) << 4);
    }
}
