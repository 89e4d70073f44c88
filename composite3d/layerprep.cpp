// Layer image preparation: combine, blur, soft crop and shadow matte of each layer, kept
// incremental by the values each stage was last applied with; the surface drawing's answers and
// the hand-over of images to the scene's nodes.
#include "composite3d/layerprep.h"

#include "channel/channel.h"
#include "colour/corrmath.h"
#include "composite3d/layerprepblur.h"
#include "composite3d/layers.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipfilter.h"
#include "ip/ipinit.h"
#include "ip/ipmatte.h"
#include "ip/iponeimg.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"

#include <algorithm>
#include <cmath>

int ActionLayerLongEffects = 1;
void (*ActionLayerNodeImagesChanged)(CoNode* node) = nullptr;
void (*ActionLayerLoadLayerIfNecessary)(int i) = nullptr;

namespace {

// Colour formats and channel selectors of the image operators.
constexpr int FORMAT_MONO = 1, FORMAT_RGB = 3, FORMAT_RGBA = 6;
constexpr int CHANNELS_COLOUR = 7, CHANNEL_ALPHA = 8, MATTE_BLUE = 4;
// The one channel of a one-channel frame is its first (red) to the operators.
constexpr int CHANNEL_MONO = 1;

// Shadow softness is a whole box size: the value truncated toward zero, never rounded.
int ShadowSize(const LayerRecord* l) {
    const float v = ChGetCurrentValue(l->ShadowSoftness);
    return std::isfinite(v) ? static_cast<int>(v) : 0;
}

void* ShadowBuffer(const LayerRecord* l) {
    return static_cast<uint8_t*>(l->Matte.Buffer) + FrameByteSize;
}

bool CropNeeded(int i, LayerRecord* l) {
    if (!ActionLayerLongEffects || !l || !l->CropMode) return false;
    int m[5];
    ActionLayerGetCrop(i, &m[0], &m[1], &m[2], &m[3], &m[4]);
    if (!std::equal(m, m + 4, l->CropUsed) || m[4] != l->CropSoftnessUsed) l->CropDirty = 1;
    return l->CropDirty != 0;
}

bool BlurNeeded(int i, LayerRecord* l) {
    if (!ActionLayerLongEffects || !l || (l->FrontMode == 0 && l->MatteMode == 0)) return false;
    int b[4];
    ActionLayerGetBlur(i, &b[0], &b[1], &b[2], &b[3]);
    if (!std::equal(b, b + 4, l->BlurUsed)) l->BlurDirty = 1;
    return l->BlurDirty != 0;
}

void Combine(LayerRecord* l) {
    if (l->FrontMode == 0 && l->MatteMode == 0) {
        // Opaque white, stored as the frames hold values (value x 16 at 12 bits).
        const uint16_t lmt = ClrGetLmt();
        IP_Clear_Buffer(l->FrontBuffer32, FORMAT_RGBA, IpColour16{lmt, lmt, lmt, lmt});
        return;
    }
    CorrRenderAddMatte(l->FrontMode ? l->Front.Buffer : nullptr, FORMAT_RGB, l->FrontBuffer32,
                       l->MatteMode ? l->Matte.Buffer : nullptr, FORMAT_RGB, MATTE_BLUE,
                       l->MatteMode == 2);
}

void ApplyBlur(int i, LayerRecord* l) {
    if (!BlurNeeded(i, l)) return;
    int x, y, x2, y2;
    ActionLayerGetBlur(i, &x, &y, &x2, &y2);
    if ((x > 0 || y > 0) && l->FrontMode)
        IP_Rect_Filter_Channels(l->FrontBuffer32, l->FrontBuffer32, FORMAT_RGBA, CHANNELS_COLOUR, x,
                                y, 0);
    if ((x2 > 0 || y2 > 0) && l->MatteMode) {
        IP_Rect_Filter_Channels(l->FrontBuffer32, l->FrontBuffer32, FORMAT_RGBA, CHANNEL_ALPHA, x2,
                                y2, 0);
        l->AlphaChanged = 1;
    }
    l->BlurDirty = 0;
    l->BlurUsed[0] = x, l->BlurUsed[1] = y, l->BlurUsed[2] = x2, l->BlurUsed[3] = y2;
}

void ApplyCrop(int i, LayerRecord* l) {
    if (!CropNeeded(i, l)) return;
    int left, right, bottom, top, softness;
    ActionLayerGetCrop(i, &left, &right, &bottom, &top, &softness);
    // The operator's rows run from the bottom: its "top" rows are the bottom margin.
    IP_ZeroRect(l->FrontBuffer32, FORMAT_RGBA, CHANNEL_ALPHA, left, bottom, right, top);
    if (softness > 0)
        IP_SoftenRect_Channel(l->FrontBuffer32, FORMAT_RGBA, CHANNEL_ALPHA, softness, left, bottom,
                              FrameWidth - right - 1, FrameHeight - top - 1);
    l->CropDirty = 0;
    l->CropUsed[0] = left, l->CropUsed[1] = right, l->CropUsed[2] = bottom, l->CropUsed[3] = top;
    l->CropSoftnessUsed = softness;
    l->AlphaChanged = 1;
}

// The radii of a box as the channel filters take them: negative counts as 0, and the window
// fits the frame.
void FilterRadii(int* rx, int* ry) {
    *rx = std::clamp(*rx, 0, std::max(0, (IP_FrameWidth - 1) / 2));
    *ry = std::clamp(*ry, 0, std::max(0, (IP_FrameHeight - 1) / 2));
}

// Combine, blur and crop in one pass over the rows where the values allow (else false, and
// nothing is done): the same bytes as Combine, ApplyBlur and ApplyCrop one after another, with
// the same bookkeeping, without the image written and read back between the steps.
bool CombineBlurCrop(int i, LayerRecord* l) {
    if (l->FrontMode == 0 && l->MatteMode == 0) return false;
    int x, y, x2, y2;
    ActionLayerGetBlur(i, &x, &y, &x2, &y2);
    const bool blur = ActionLayerLongEffects != 0;
    int cx = 0, cy = 0, ax = 0, ay = 0; // the colour's and the alpha's boxes
    if (blur && l->FrontMode && (x > 0 || y > 0)) cx = x, cy = y;
    const bool alphaBlur = blur && l->MatteMode && (x2 > 0 || y2 > 0);
    if (alphaBlur) ax = x2, ay = y2;
    FilterRadii(&cx, &cy);
    FilterRadii(&ax, &ay);
    if (!LayerPrepBlurFits(cx, cy) || !LayerPrepBlurFits(ax, ay)) return false;
    const bool crop = ActionLayerLongEffects && l->CropMode;
    int left = 0, right = 0, bottom = 0, top = 0, softness = 0;
    LayerCropEdge edge;
    bool ringsFit = true;
    if (crop) {
        ActionLayerGetCrop(i, &left, &right, &bottom, &top, &softness);
        // The operator's rows run from the bottom: its "top" rows are the bottom margin.
        ringsFit = LayerCropEdgeMake(&edge, left, bottom, FrameWidth - right - 1,
                                     FrameHeight - top - 1, softness);
    }
    const void* front = l->FrontMode ? l->Front.Buffer : nullptr;
    const void* matte = l->MatteMode ? l->Matte.Buffer : nullptr;
    const int invert = l->MatteMode == 2;
    constexpr int matteSample = 2; // the matte's blue
    if (cx == ax && cy == ay) {
        LayerPrepCombineBlur(front, matte, matteSample, invert, l->FrontBuffer32, cx, cy,
                             crop ? &edge : nullptr);
    } else {
        LayerPrepCombineBlur(front, matte, matteSample, invert, l->FrontBuffer32, cx, cy, nullptr);
        LayerPrepBlurChannel(matte, 3, matteSample, invert, l->FrontBuffer32, 4, 3, ax, ay, 0,
                             crop ? &edge : nullptr);
    }
    if (crop && softness > 0 && !ringsFit)
        IP_SoftenRect_Channel(l->FrontBuffer32, FORMAT_RGBA, CHANNEL_ALPHA, softness, left, bottom,
                              FrameWidth - right - 1, FrameHeight - top - 1);
    l->BlurDirty = l->CropDirty = 1;
    if (blur) {
        if (alphaBlur) l->AlphaChanged = 1;
        l->BlurDirty = 0;
        l->BlurUsed[0] = x, l->BlurUsed[1] = y, l->BlurUsed[2] = x2, l->BlurUsed[3] = y2;
    }
    if (crop) {
        l->CropDirty = 0;
        l->CropUsed[0] = left, l->CropUsed[1] = right, l->CropUsed[2] = bottom;
        l->CropUsed[3] = top;
        l->CropSoftnessUsed = softness;
        l->AlphaChanged = 1;
    }
    return true;
}

// The surface module's matte-curves callback passes the surface's transparency too; the layer's
// curves do not depend on it.
void MatteCurvesCallback(int layer, uint16_t** front, uint16_t** back, float) {
    ActionLayerGetMatteCurves(layer, front, back);
}

void* ShadowCallback(int layer, int* depth, int* channels) {
    int format = 0;
    void* buffer = ActionLayerGetShadowBuffer(layer, depth, &format);
    // The scene asks a channel count where the layer answers a format; format 1 is one channel.
    if (channels) *channels = 1;
    return buffer;
}

} // namespace

// To the nearest whole value, halves away from zero: adding a half and cutting toward zero
// would move every negative value up by one (-3 to -2).
int ActionLayerRound(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -1e9f, 1e9f)));
}

void ActionLayerUpdateLongEffects(int on) {
    ActionLayerLongEffects = on ? 1 : 0;
}

void ActionLayerGetCrop(int i, int* left, int* right, int* bottom, int* top, int* softness) {
    int m[5] = {0, 0, 0, 0, 0};
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (l && l->CropMode) {
        const int W = FrameWidth, H = FrameHeight;
        m[0] = std::clamp(ActionLayerRound(ChGetCurrentValue(l->CropLeft)), 0, W);
        m[1] = std::clamp(ActionLayerRound(ChGetCurrentValue(l->CropRight)), 0, W);
        m[2] = std::clamp(ActionLayerRound(ChGetCurrentValue(l->CropBottom)), 0, H);
        m[3] = std::clamp(ActionLayerRound(ChGetCurrentValue(l->CropTop)), 0, H);
        m[4] = std::clamp(ActionLayerRound(ChGetCurrentValue(l->CropSoftness)), 0, W);
        if (m[0] + m[1] > W) m[1] = W - m[0];
        if (m[2] + m[3] > H) m[3] = H - m[2];
    }
    if (left) *left = m[0];
    if (right) *right = m[1];
    if (bottom) *bottom = m[2];
    if (top) *top = m[3];
    if (softness) *softness = m[4];
}

void ActionLayerGetBlur(int i, int* x, int* y, int* x2, int* y2) {
    int b[4] = {0, 0, 0, 0};
    if (LayerRecord* l = ActionLayerGetFromIndex(i)) {
        b[0] = ActionLayerRound(ChGetCurrentValue(l->BlurX));
        b[1] = ActionLayerRound(ChGetCurrentValue(l->BlurY));
        b[2] = std::clamp(b[0] + ActionLayerRound(ChGetCurrentValue(l->BlurMatteX)), 0, 200);
        b[3] = std::clamp(b[1] + ActionLayerRound(ChGetCurrentValue(l->BlurMatteY)), 0, 200);
    }
    if (x) *x = b[0];
    if (y) *y = b[1];
    if (x2) *x2 = b[2];
    if (y2) *y2 = b[3];
}

int ActionLayerCombineBuffers(CoDatabase* database, int i) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l) return 0;
    // Both asked, whatever the first answers: each marks its own stage dirty.
    const bool crop = CropNeeded(i, l);
    const bool blur = BlurNeeded(i, l);
    if (!l->Front.Dirty && !l->Matte.Dirty && !crop && !blur) return 0;
    l->AlphaChanged |= l->Matte.Dirty;
    if (!CombineBlurCrop(i, l)) {
        Combine(l);
        l->BlurDirty = l->CropDirty = 1;
        ApplyBlur(i, l); // blur first, then the crop's sharp or soft edge on the blurred alpha
        ApplyCrop(i, l);
    }
    ActionLayerUpdateNodes(database, i);
    l->ImageLoaded = 0;
    l->ShadowLoaded = l->AlphaChanged ? 0 : 1;
    l->Matte.Dirty = l->Front.Dirty = 0;
    return l->AlphaChanged;
}

void ActionLayerUpdateAll(CoDatabase* database) {
    for (int i = 0; ActionLayers && i < ActionLayers->Count; ++i)
        ActionLayerCombineBuffers(database, i);
}

int ActionLayerUpdateNode(CoNode* node, int i) {
    if (!node) return 0;
    int layers[2] = {-1, -1};
    const int count = std::clamp(CoNodeGetLayers(node, layers, nullptr), 0, 2);
    void* images[2] = {nullptr, nullptr};
    int depths[2], formats[2], mattes[2];
    for (int s = 0; s < count; ++s) {
        images[s] = ActionLayerGetImage(layers[s]);
        depths[s] = ClrGetBitPerChnl();
        formats[s] = FORMAT_RGBA;
        mattes[s] = ActionLayerGetMatteOn(layers[s]);
    }
    int result = 0;
    if (i == -1) {
        if (count > 0) CoNodeSetImages(node, 0, count, images, depths, formats, mattes);
        for (int s = 0; s < count; ++s)
            if (layers[s] >= 0) result = 1;
    } else {
        for (int s = 0; s < count; ++s) {
            if (layers[s] != i) continue;
            CoNodeSetImages(node, s, 1, &images[s], &depths[s], &formats[s], &mattes[s]);
            result = 1;
        }
    }
    if ((result || i == -1) && ActionLayerNodeImagesChanged) ActionLayerNodeImagesChanged(node);
    return result;
}

void ActionLayerUpdateNodes(CoDatabase* database, int i) {
    if (!database) return;
    for (int n = 0; n < CoDatabaseGetSize(database); ++n)
        ActionLayerUpdateNode(CoDatabaseGetNode(database, n), i);
}

void* ActionLayerGetShadowBuffer(int i, int* depth, int* format) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l) return nullptr;
    if (depth) *depth = ClrGetBitPerChnl();
    if (format) *format = FORMAT_MONO;
    void* shadow = ShadowBuffer(l);
    const int s = ShadowSize(l);
    const bool changed = ChCheckChanged(l->ShadowSoftness, 1) != 0;
    if (!l->AlphaChanged && !changed && s == l->ShadowSoftnessUsed) return shadow;
    if (s > 0 && LayerPrepBlurFits(s, s))
        LayerPrepBlurChannel(l->FrontBuffer32, 4, 3, 0, shadow, 1, 0, s, s, 1, nullptr);
    else if (s > 0)
        IP_Rect_Filter_Channel(l->FrontBuffer32, FORMAT_RGBA, CHANNEL_ALPHA, shadow, FORMAT_MONO,
                               CHANNEL_MONO, s, s, 1);
    else
        IP_CombineChannelAlpha(l->FrontBuffer32, FORMAT_RGBA, CHANNEL_ALPHA, shadow, FORMAT_MONO,
                               CHANNEL_MONO, 0);
    l->AlphaChanged = 0;
    l->ShadowLoaded = 0;
    l->ShadowSoftnessUsed = s;
    return shadow;
}

int ActionLayerGetCropExternal(int i, int shadow, int load, int* x1, int* y1, int* x2, int* y2) {
    if (load && ActionLayerLoadLayerIfNecessary && !ActionLayerGetLoaded(i))
        ActionLayerLoadLayerIfNecessary(i);
    int left, right, bottom, top;
    ActionLayerGetCrop(i, &left, &right, &bottom, &top, nullptr);
    int r[4] = {left, bottom, FrameWidth - right - 1, FrameHeight - top - 1};
    LayerRecord* l = ActionLayerGetFromIndex(i);
    int answer = 0;
    if (l && !shadow) {
        answer = l->ImageLoaded ? 0 : 1;
    } else if (l) {
        const int s = ShadowSize(l);
        const bool changed =
            ChCheckChanged(l->ShadowSoftness, 1) != 0 || s != l->ShadowSoftnessUsed;
        r[0] = std::max(r[0] - s, 0);
        r[1] = std::max(r[1] - s, 0);
        r[2] = std::min(r[2] + s, FrameWidth - 1);
        r[3] = std::min(r[3] + s, FrameHeight - 1);
        answer = !l->ShadowLoaded || changed ? 1 : 0;
    }
    if (x1) *x1 = r[0];
    if (y1) *y1 = r[1];
    if (x2) *x2 = r[2];
    if (y2) *y2 = r[3];
    return answer;
}

void ActionLayerSetLoaded(int i, int shadow) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l) return;
    (shadow ? l->ShadowLoaded : l->ImageLoaded) = 1;
}

void ActionLayerGetMatteCurves(int i, uint16_t** front, uint16_t** back) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (front) *front = l ? l->MatteCurveFront : nullptr;
    if (back) *back = l ? l->MatteCurveBack : nullptr;
}

void ActionLayerInstallSurfaceCallbacks() {
    CoSurfaceSetShadowBufferCallback(ShadowCallback);
    CoSurfaceSetLayerMatteCurvesCallback(MatteCurvesCallback);
    CoSurfaceGetCropLayerCallback(ActionLayerGetCropExternal, ActionLayerSetLoaded);
}
