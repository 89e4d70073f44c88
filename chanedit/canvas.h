// The curve canvas: a screen rectangle showing a 2D world window (in the channel editor, frames
// across and values up) over a background, with a grid, axes and numbered labels; converts
// pixels and world units both ways and snaps world points to its grid. The grid lines live in a
// display list recompiled only after a setter changed the canvas.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct ChCanvasRecord {
    int32_t x1, x2, y1, y2;
    float left, right, bottom, top;
    float xStep, yStep;
    int32_t pref[7];
    int32_t clipping;
    float clipXMin, clipXMax, clipYMin, clipYMax;
    int32_t redraw;
    GLuint gridList;
};

// Preference flags.
enum CcPref {
    CC_SNAP_X = 0,
    CC_SNAP_Y = 1,
    CC_LABELS = 2,
    CC_ADAPTIVE = 3,
    CC_GRID = 4,
    CC_MAJOR = 5,
    CC_CLEAR = 6,
};

// Colour table entries, shared by every canvas.
enum CcColour { CC_BACKGROUND = 0, CC_AXES = 1, CC_MINOR = 2, CC_MAJOR_LINES = 3, CC_LABEL = 4 };

ChCanvasRecord* CcAllocate();
void CcDispose(ChCanvasRecord** canvas);
void CcSetPrefFlag(ChCanvasRecord* canvas, int index, int value);
void CcTogglePrefFlag(ChCanvasRecord* canvas, int index);
int CcGetPrefFlag(const ChCanvasRecord* canvas, int index);
void CcSetXGridStep(ChCanvasRecord* canvas, float step);
void CcSetYGridStep(ChCanvasRecord* canvas, float step);
void CcSetClipping(ChCanvasRecord* canvas, int on, float xMin, float xMax, float yMin, float yMax);
void CcSetColour(int entry, int red, int green, int blue);
void CcSetViewport(ChCanvasRecord* canvas, int x1, int x2, int y1, int y2);
void CcGetViewport(const ChCanvasRecord* canvas, int* x1, int* x2, int* y1, int* y2);
void CcViewport(const ChCanvasRecord* canvas);
void CcSetOrtho(ChCanvasRecord* canvas, float left, float right, float bottom, float top);
void CcSetOrthoLeftRight(ChCanvasRecord* canvas, float left, float right);
void CcSetOrthoBottomTop(ChCanvasRecord* canvas, float bottom, float top);
void CcGetOrtho(const ChCanvasRecord* canvas, float* left, float* right, float* bottom, float* top);
void CcOrtho(const ChCanvasRecord* canvas);
// Starts a pick on the canvas: its viewport, GL selection into the buffer with one base name,
// and a projection of a size x size pixel region about window pixel (x, y) followed by the
// window (left alone when the window is empty). The caller draws, then leaves selection mode.
void CcBeginPick(const ChCanvasRecord* canvas, int x, int y, int size, GLuint* buffer, int words);
void CcOffsetOrtho(ChCanvasRecord* canvas, float dx, float dy);
void CcScaleOrtho(ChCanvasRecord* canvas, float fx, float fy);
// An empty viewport or window along an axis converts to its lower edge (or distance 0).
void CcScreenToWorld(const ChCanvasRecord* canvas, int px, int py, float* x, float* y);
void CcWorldToScreen(const ChCanvasRecord* canvas, float x, float y, int* px, int* py);
void CcScreenToWorldDistance(const ChCanvasRecord* canvas, int dpx, int dpy, float* dx, float* dy);
void CcWorldToScreenDistance(const ChCanvasRecord* canvas, float dx, float dy, int* dpx, int* dpy);
void CcSnapPoint(const ChCanvasRecord* canvas, float* x, float* y);
// Snapping with the modifier state given (Alt, Ctrl held) instead of read from the keyboard.
void CcSnapPointWith(const ChCanvasRecord* canvas, int alt, int ctrl, float* x, float* y);
// The steps the adaptive grid uses for this window, and those its labels use.
void CcAdaptiveSteps(const ChCanvasRecord* canvas, float* sx, float* sy, float* lx, float* ly);
void CcDraw(ChCanvasRecord* canvas, const GLuint* font);
