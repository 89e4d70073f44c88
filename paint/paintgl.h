// The small GL services paint code shares: the circle table and circles, pixel copies through the
// colour matrix (monochrome, negative, luminance into alpha), colours from channel values and
// packed colours at the program depth, the buffer that receives paint in the current mask mode,
// overlay entry and exit, inverted drawing for rubber bands, scissors and screen projections.
// Every operation restores the GL state it changes unless its comment says otherwise.
#pragma once

#include "frame/framehead.h"
#include "paint/paintstate.h"

#include <GL/gl.h>
#include <GL/glu.h>

struct PaintBuffer;

constexpr int PAINT_CIRCLE_STEPS = 180; // (cos, sin) every 2 degrees

extern float circleTable[PAINT_CIRCLE_STEPS][2];
extern int CircleLUTInited;
// 1 when the display has a third colour buffer (GL_AUX0) for stroke drawing; read at
// PaintInitGL.
extern int Graphics3Buffers;

// Reads what the display offers the paint code (aux buffers). Needs a current context.
void PaintInitGL();

void PaintInitCircleLUT();
void PaintCirc(float x, float y, float radius);       // outline; nothing for radius <= 0
void PaintFilledCirc(float x, float y, float radius); // disc; nothing for radius <= 0
void p_drawDisk(GLUquadric* quadric, float x, float y, float inner, float outer);

// Colour-matrix copies of a screen rectangle from one GL buffer into another.
void PaintMonochromeBuffer(GLenum read, GLenum draw, const Rect* rect);
void PaintMonoRedIntoAlpha(GLenum read, GLenum draw, const Rect* rect, float scale);
// Every channel of source becomes 1 - value in destination, tile by tile through glBuffer.
void PaintNegateMemoryBuffer(PaintBuffer* source, PaintBuffer* destination, GLenum glBuffer);

// Colours: channel values of the program depth (clamped to its limit), packed 0xRRGGBBAA.
void p_setColorRGBA(PaintColour colour);
void PaintSetClearColorRGBA(PaintColour colour);
void p_setColor(const PaintColour* colour);
void p_setColorCpack(uint32_t packed);
void PaintSetClearColorCpack(uint32_t packed);
// The GL intensities p_setColorRGBA gives (for the tests and for code that needs the floats).
void PaintColourToFloat(PaintColour colour, float out[4]);
// Percent to channel value: 40.95 at 12 or 16 bits, else 2.55.
float p_getColourScale();
int FrameHeaderGetSizeInByte(const FrameHeader* fh); // pixel bytes x width x height

// The buffer paint lands in for MaskMode: the destination (off, use), the destination with the
// mask (draw; rebuilt through the hook below when the page has set it), null for other modes.
void PaintGetDestinationBuffer(PaintBuffer** out);
// Rebuilds the destination-mask buffer for mask draw (filled by the page's canvas code).
extern void (*PaintMakeDestMaskBufferHook)(PaintBuffer* destination, PaintBuffer* destMask,
                                           PaintBuffer* mask, PaintColour maskColour, int flag);

// Overlay planes (the display layer's overlay window); always used as a pair.
void EnterOverlay();
void ExitOverlay();
void ClearOverlay();
// Drawing inverts what lies beneath (the core logic op), so drawing a shape twice restores the
// screen. No counterpart: callers push and pop GL_COLOR_BUFFER_BIT around it.
void EnterRGBInvert();

void PaintScissor(const Rect* rect);
void PaintScissorCanvas(int tile, int zoomed);
void PaintHideWindow();
void PaintUnhideWindow();
void PaintViewport();                 // the whole screen
void PaintOrtho2D(float dx, float dy); // over the current viewport, shifted
void PaintScreen(float dx, float dy);  // viewport, projection and pixel-centre model-view
void EnterPicking(int size);
