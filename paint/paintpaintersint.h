// Shared by the stroke painters' files (painters, stamp, morph); not for other modules.
#pragma once

#include "display/pointer.h"
#include "frame/rect.h"
#include "paint/paintbuf.h"
#include "paint/paintdebug.h"
#include "paint/paintflow.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"

#include <GL/gl.h>

namespace paintpainters {

extern const float kZero[3];

// Message 147 and the live pen back in place: the stroke paints nothing.
void Refused(const char* why);

// A FRAME temporary borrowed for the stroke when wanted; missing when wanted and not had.
struct Temp {
    explicit Temp(bool want);
    ~Temp();
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
    PaintBuffer* b;
    bool missing;
};

// PaintSpacing off for the stroke, back afterwards.
struct SpacingOff {
    SpacingOff();
    ~SpacingOff();
    int saved;
};

// The dab loop: every sample the flow delivers that is due gets one dab.
template <typename Dab>
void DabLoop(Dab dab) {
    PaintBeginBrushLoop();
    int px = 0, py = 0;
    while (PointerFlowFunction()) {
        if (!PaintCheckApplyBrush(PaintContAirbrush, PaintContAirbrushDeltaTime, PointerX, PointerY,
                                  px, py))
            continue;
        px = PointerX, py = PointerY;
        PaintStartTimer();
        dab();
    }
    PaintEndBrushLoop();
}

// The brush into the alpha plane of into (clear around it), rect out; then draw into back.
void AlphaDab(GLenum into, GLenum back, Rect* r);
bool Meets(const Rect* canvas, const Rect* r);
void ShowTail(const PaintContext* c, const Rect* canvas, const Rect* r, PaintBuffer* t);
void BothTail(const Rect* r);
void OverlayRefresh(const PaintContext* c, const Rect* canvas, const Rect* r, PaintBuffer* t);
void ColourFloat(PaintColour c, float out[3]);
float LevelToFloat(const void* pixel);

} // namespace paintpainters
