// The render record: defaults, allocation, and the setters with the dirty flags they raise.
#include "composite/render.h"

#include "base/error.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Keeps the state from which a layer is drawn, and records which derived data is out of date.
// Setters compare new values with the stored ones, raise the dirty flags of the work that depends
// on them, and then store. The preparation code reads those flags later, so a setter itself never
// touches pixels. Allocation first checks the shared vertex grid, then fills in the defaults and
// computes the grid. Except for the crop rectangle query's output pointers, null records are
// accepted throughout, with neutral results where a value is returned.
RenderRecord* CompositeRender = nullptr;

namespace {

// The vertex grid is one vertex of three floats per pixel from FrameVertice on; at 8-bit depth
// it reaches past the two buffers named for it, so the pool must hold it to its end.
void CheckVertexGrid() {
    // Three floats of 4 bytes per pixel: a 16 x 16 frame needs 16 * 16 * 12 = 3072 bytes.
    const size_t need = size_t(FrameWidth) * size_t(FrameHeight) * 12;
    size_t have = 0;
    // The room is measured from FrameVertice to the end of the last pool buffer, which relies on
    // the buffers lying one after another in memory. If a pointer is missing, have stays 0 and the
    // check fails.
    if (FrameVertice && FrameBuffers && MemoryTotalBuffers > 0) {
        const char* end =
            static_cast<const char*>(FrameBuffers[MemoryTotalBuffers - 1]) + FrameBufferSize;
        const char* start = static_cast<const char*>(FrameVertice);
        // Subtracting only in this order keeps a grid pointer beyond the pool from turning into a
        // huge unsigned size.
        if (end > start) have = size_t(end - start);
    }
    // The dimensions are tested on their own because a zero dimension needs 0 bytes and would pass
    // the size test, and a negative one becomes a huge size_t whose product may wrap.
    if (FrameWidth <= 0 || FrameHeight <= 0 || have < need)
        Error(809, int(FrameWidth), int(FrameHeight));
}

// Everything not named here becomes zero or null, so only fields with another starting value are
// listed.
void SetDefaults(RenderRecord* r) {
    *r = RenderRecord{};
    r->frontOn = r->backOn = r->matteOn = 1;
    r->clipping = 1;
    r->parentScaleX = r->parentScaleY = 1;
    r->scaleX = r->scaleY = 1;
    r->shadowScaleX = r->shadowScaleY = 1;
    // Corners are inclusive: a frame 32 pixels wide gets 31. Both the manual and the automatic
    // rectangle start as the whole frame.
    r->cropX2 = r->autoX2 = int16_t(FrameWidth - 1);
    r->cropY2 = r->autoY2 = int16_t(FrameHeight - 1);
    r->aaLevel = 1;
    r->aaScale = 1.0f;
    r->resolution = 8;
    r->frontDirty = r->matteDirty = 1;
    // A value of -1 requests a reload of the texture; RenderTouchTexture sets the same mark.
    r->frontReload = r->shadowReload = -1;
    r->shadowDirty = r->shadowMatteDirty = r->autoCropDirty = r->polygonsDirty = 1;
}

} // namespace

// The caller owns the result and gives it back through RenderDispose. The grid is checked before
// anything is allocated, because RenderUpdatePolygons writes the vertices into the pool and needs
// the defaults set.
RenderRecord* RenderAllocate() {
    CheckVertexGrid();
    auto* r = static_cast<RenderRecord*>(std::calloc(1, sizeof(RenderRecord)));
    SetDefaults(r);
    RenderUpdatePolygons(r);
    r->surface = CoSurfaceAllocateData(nullptr, 0, 0);
    CoSurfaceSetSquareOffset(r->surface, 0, 0);
    return r;
}

// Takes the address of the caller's pointer so that it can be cleared, which makes a second call
// harmless. The surface goes first, as its pointer is stored in the record. The pixel buffers are
// not freed, since the record only borrows them.
void RenderDispose(RenderRecord** record) {
    if (!record || !*record) return;
    CoSurfaceDisposeData((*record)->surface);
    std::free(*record);
    *record = nullptr;
}

void RenderSetBuffers(RenderRecord* r, void* front, void* back, void* matte, void* layer,
                      void* matteWork, void* shadowLayer, void* shadowMatte) {
    if (!r) return;
    r->front = front;
    r->back = back;
    r->matte = matte;
    r->layer = layer;
    r->matteWork = matteWork;
    r->shadowLayer = shadowLayer;
    r->shadowMatte = shadowMatte;
    // Raised without comparing pointers, so binding the same buffers again also requests a
    // rebuild.
    r->frontDirty = r->matteDirty = 1;
}

// The comparisons need the old values and so must come before the assignments. backOn raises
// nothing. Turning the shadow on or off invalidates its matte, its layer, the automatic rectangle
// and both textures.
void RenderSetModes(RenderRecord* r, int frontOn, int backOn, int matteOn, int matteNegative,
                    int shadowOn, int textured) {
    if (!r) return;
    if (frontOn != r->frontOn) r->frontDirty = 1;
    if (matteOn != r->matteOn || matteNegative != r->matteNegative) r->matteDirty = 1;
    if (shadowOn != r->shadowOn) {
        r->shadowDirty = r->shadowMatteDirty = r->autoCropDirty = 1;
        r->frontReload = r->shadowReload = -1;
    }
    r->frontOn = frontOn;
    r->backOn = backOn;
    r->matteOn = matteOn;
    r->matteNegative = matteNegative;
    r->shadowOn = shadowOn;
    // Any nonzero value is stored as type 1, for example 5 becomes 1; RenderSetRenderType called
    // directly keeps the number it gets.
    RenderSetRenderType(r, textured != 0);
}

int RenderSetRenderType(RenderRecord* r, int type) {
    if (!r) return 0;
    if (type != r->renderType) r->frontDirty = 1;
    r->renderType = type;
    return type;
}

int RenderGetRenderType(const RenderRecord* r) {
    return r ? r->renderType : 0;
}

void RenderSetBlendingMode(RenderRecord* r, int mode) {
    if (r) r->blendingMode = mode;
}

void RenderSetWireframeMode(RenderRecord* r, int mode) {
    if (r) r->wireframeMode = mode;
}

// Like the other transform setters, this raises no flag: moving, scaling or turning the layer does
// not outdate its pixels or its grid.
void RenderSetParentTransform(RenderRecord* r, float translateX, float translateY, float rotate,
                              float scaleX, float scaleY) {
    if (!r) return;
    r->parentTranslateX = translateX;
    r->parentTranslateY = translateY;
    r->parentRotate = rotate;
    r->parentScaleX = scaleX;
    r->parentScaleY = scaleY;
}

// The last two arguments are pasted in as field names, so each use defines a null-tolerant setter
// that stores two floats. None of these raises a flag.
#define RENDER_PAIR_SETTER(name, fx, fy)                                                           \
    void name(RenderRecord* r, float x, float y) {                                                 \
        if (!r) return;                                                                            \
        r->fx = x;                                                                                 \
        r->fy = y;                                                                                 \
    }
RENDER_PAIR_SETTER(RenderSetTranslation, translateX, translateY)
RENDER_PAIR_SETTER(RenderSetScaling, scaleX, scaleY)
RENDER_PAIR_SETTER(RenderSetAxisOffset, axisOffsetX, axisOffsetY)
RENDER_PAIR_SETTER(RenderSetShear, shearX, shearY)
RENDER_PAIR_SETTER(RenderSetShadowTranslation, shadowTranslateX, shadowTranslateY)
RENDER_PAIR_SETTER(RenderSetShadowScaling, shadowScaleX, shadowScaleY)
RENDER_PAIR_SETTER(RenderSetShadowShear, shadowShearX, shadowShearY)
#undef RENDER_PAIR_SETTER

void RenderSetRotation(RenderRecord* r, float degrees) {
    if (r) r->rotate = degrees;
}

void RenderSetShadowRotation(RenderRecord* r, float degrees) {
    if (r) r->shadowRotate = degrees;
}

// Only the front is marked. The automatic rectangle also depends on the blur but keeps its values
// until autoCropDirty is raised elsewhere.
void RenderSetBlur(RenderRecord* r, int16_t blur) {
    if (!r) return;
    if (blur != r->blur) r->frontDirty = 1;
    r->blur = blur;
}

void RenderSetTransparency(RenderRecord* r, float percent) {
    if (!r) return;
    // The row renderer bakes the transparency into the layer; the textured path applies it
    // while drawing.
    if (r->renderType != 1 && std::fabs(percent - r->transparency) > 1e-4f) r->frontDirty = 1;
    r->transparency = percent;
}

void RenderSetShadowTransparency(RenderRecord* r, float percent) {
    if (!r) return;
    // Compared exactly, unlike the front's transparency, so even a step of 0.000001 marks the
    // shadow layer.
    if (percent != r->shadowTransparency) r->shadowDirty = 1;
    r->shadowTransparency = percent;
}

void RenderSetShadowSoftness(RenderRecord* r, int16_t softness) {
    if (!r) return;
    // The softness shapes the shadow matte, the layer takes its alpha from that matte, and the
    // automatic rectangle is recomputed too. A colour change needs only the layer.
    if (softness != r->shadowSoftness) r->shadowMatteDirty = r->shadowDirty = r->autoCropDirty = 1;
    r->shadowSoftness = softness;
}

void RenderSetShadowColour(RenderRecord* r, const uint16_t colour[3]) {
    if (!r || !colour) return;
    if (colour[0] != r->shadowColourR || colour[1] != r->shadowColourG ||
        colour[2] != r->shadowColourB)
        r->shadowDirty = 1;
    r->shadowColourR = colour[0];
    r->shadowColourG = colour[1];
    r->shadowColourB = colour[2];
}

void RenderSetCrop(RenderRecord* r, int mode, int16_t softness, int16_t x1, int16_t y1, int16_t x2,
                   int16_t y2) {
    if (!r) return;
    // An inverted rectangle shrinks to its first corner: (20, 15) to (4, 3) is stored as 20..20
    // and 15..15. This happens before the comparison, so repeating the same inverted call counts
    // as no change.
    const int16_t nx2 = std::max(x2, x1), ny2 = std::max(y2, y1);
    const bool corners = x1 != r->cropX1 || y1 != r->cropY1 || nx2 != r->cropX2 || ny2 != r->cropY2;
    // Marks the automatic rectangle as outdated on leaving mode 2, so that it is not taken over
    // unchanged when the mode is chosen again.
    if (r->cropMode == 2 && mode != 2) r->autoCropDirty = 1;
    if (softness != r->cropSoftness) r->matteDirty = 1;
    // Corners affect the matte only through the soft edge. The old softness is enough here, since
    // any change of softness was caught by the line before.
    if (r->cropSoftness > 0 && corners) r->matteDirty = 1;
    // A flat grid (shape 0) does not depend on the crop. On another shape a change of mode counts
    // even if the corners stay the same.
    if ((mode != r->cropMode || corners) && r->shape != 0) r->polygonsDirty = 1;
    r->cropMode = mode;
    r->cropX1 = x1;
    r->cropY1 = y1;
    r->cropSoftness = softness;
    r->cropX2 = nx2;
    r->cropY2 = ny2;
}

void RenderSetAA(RenderRecord* r, int16_t level, float scale) {
    if (!r) return;
    // Only levels 1 to 4 have jitter tables.
    r->aaLevel = int16_t(std::clamp<int>(level, 1, 4));
    r->aaScale = scale;
}

void RenderSetResolution(RenderRecord* r, int16_t step) {
    // The smallest step is 2, so 1, 0 and -3 all become 2 and 5 stays 5.
    if (r) r->resolution = step > 1 ? step : 2;
}

void RenderSetShape(RenderRecord* r, int shape, float amount) {
    if (!r) return;
    // The stored shape decides: going from 1 at amount 100 to amount 50 raises the flag, while
    // going from 0 to 1 does not.
    if (r->shape != 0 && (shape != r->shape || amount != r->shapeAmount)) r->polygonsDirty = 1;
    r->shape = shape;
    r->shapeAmount = amount;
}

void RenderTouchFront(RenderRecord* r) {
    if (r) r->frontDirty = 1;
}

void RenderTouchMatte(RenderRecord* r) {
    if (r) r->matteDirty = 1;
}

void RenderTouchPolygons(RenderRecord* r) {
    if (r) r->polygonsDirty = 1;
}

// The return value is -1 with or without a record.
int RenderTouchTexture(RenderRecord* r) {
    if (r) r->frontReload = r->shadowReload = -1;
    return -1;
}

// The definition is touched even for a null record, because that call does not depend on it.
int RenderTouchTextureDefinition(RenderRecord* r) {
    CoTextureTouchDefinition();
    return RenderTouchTexture(r);
}

// Reports 0 while the front is switched off but leaves the flag itself raised, so the pending work
// shows up again once the front is on. The matte query works the same way; the polygon query has
// no such switch.
int RenderIsFrontDirty(const RenderRecord* r) {
    return r && r->frontOn && r->frontDirty ? 1 : 0;
}
int RenderIsMatteDirty(const RenderRecord* r) {
    return r && r->matteOn && r->matteDirty ? 1 : 0;
}
int RenderIsPolygonsDirty(const RenderRecord* r) {
    return r ? r->polygonsDirty : 0;
}

// The outputs come in the order x1, x2, y1, y2 and must not be null. A null record or any mode
// other than 1 and 2 gives the whole frame, for example 0..31 and 0..23 at 32 x 24.
void RenderGetCropRect(const RenderRecord* r, int* x1, int* x2, int* y1, int* y2) {
    if (r && r->cropMode == 1) {
        *x1 = r->cropX1, *x2 = r->cropX2, *y1 = r->cropY1, *y2 = r->cropY2;
    } else if (r && r->cropMode == 2) {
        *x1 = r->autoX1, *x2 = r->autoX2, *y1 = r->autoY1, *y2 = r->autoY2;
    } else {
        *x1 = 0, *x2 = FrameWidth - 1, *y1 = 0, *y2 = FrameHeight - 1;
    }
}
