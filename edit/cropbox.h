// The crop box: a rectangle in the image coordinates of the current viewer, drawn in the overlay
// over the viewer with eight handles, dragged with the pen by an edge, a corner or its body, and
// mirrored in four integer menu values (x, y, width, height). A page creates a record, makes it
// current, gives it its maxima, its default rectangle and a function to call when it changes,
// and reads the rectangle back. One box is current; every call works on it.
#pragma once

#include "clip/timecode.h"

#include <cstdint>

struct MenuFunctionRecord;

// Why the value-changed callback is called.
constexpr int CROP_BOX_DONE = 0;   // the change is complete (pen released, or a value set)
constexpr int CROP_BOX_MOVING = 1; // the box is being moved
constexpr int CROP_BOX_SIZING = 2; // an edge or a size is being changed

// CropBoxSetPosition's flags.
constexpr int CROP_BOX_DRAW = 1;
constexpr int CROP_BOX_NOTIFY_DONE = 2;
constexpr int CROP_BOX_NOTIFY_MOVING = 4;
constexpr int CROP_BOX_NOTIFY_SIZING = 8;

struct CropBox {
    int32_t x1, x2, y1, y2;             // inclusive corners
    int32_t defX1, defX2, defY1, defY2; // the rectangle CropBoxReset restores
    int32_t maxWidth, maxHeight;        // a drag never makes x2 - x1 (y2 - y1) reach them
    int32_t visible;                    // 1 drawn, 0 not (its overlay cleared)
    int (*valueChanged)(int reason);    // may be null
};

// The four menu values, kept equal to the current rectangle.
extern NumericRecord CropBoxWidthNumeric, CropBoxHeightNumeric, CropBoxXNumeric, CropBoxYNumeric;
extern MenuFunctionRecord CropBoxMenuFunctions[];

CropBox* CropBoxCreate();
void CropBoxSet(CropBox* box);
CropBox* CropBoxCurrent();
void CropBoxSetVisibility(int visible);
void CropBoxSetValueChangedCallback(int (*function)(int reason));
void CropBoxSetMaxima(int maxWidth, int maxHeight);
void CropBoxSetPosition(int x1, int y1, int x2, int y2, int flags);
void CropBoxGetPosition(int* x1, int* y1, int* x2, int* y2);
void CropBoxSetDefaultPosition(int x1, int y1, int x2, int y2);
void CropBoxReset(int flags);
void CropBoxDraw();
void CropBoxClear();
void CropBoxPC();
void CropBoxUpdateValues();
void CropBoxFitWidth();
void CropBoxFitHeight();

// How the box reaches the pen, the viewer and the screen: the pointer and the current viewer by
// default; tests script the pen through them.
struct CropBoxPointerHooks {
    int (*read)(int* wx, int* wy); // the first read of a press: pressed and the window position
    int (*held)(int* wx, int* wy); // the reads while the press lasts (0 once it lifted)
    int (*keyStatus)();            // 1: Control alone
    void (*toImage)(int wx, int wy, float* ix, float* iy);
    void (*toWindow)(float ix, float iy, short* wx, short* wy);
    void (*delta)(float* dx, float* dy); // the pen's last movement in image pixels
    void (*frameSize)(int* width, int* height);
};
extern CropBoxPointerHooks CropBoxPointer;
void CropBoxPointerDefaults();
