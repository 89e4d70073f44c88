// Page viewers: each page's image area above its buttons, in two screen layouts (above the
// 78-row or the 315-row menu band), each with its own viewer-engine record; the page's drawing
// and input functions; the viewer buttons and the zoom and pan keys. One viewer is current, and
// almost every call works on it and on its current layout.
#pragma once

#include "display/viewer.h"
#include "frame/framehead.h"
#include "frame/rect.h"

struct MenuFunctionRecord;

struct ViewingLayout {
    VuRecord* engine;
    Rect screen; // window coordinates
    Rect image;  // the image at zoom 1, centred in the screen area, on even coordinates
    int imageWidth, imageHeight;
};

using ViewingKeyInput = int (*)(int c, int a, int b, int d);

struct ViewingRecord {
    ViewingLayout layouts[2]; // 0 above the 78-row band, 1 above the 315-row band
    ViewingLayout* current;
    int homeZoom;
    int flagsValue;
    int option[5]; // option flags 1 to 5 (values 7 to 11)
    int anamorphic;
    int border;
    void (*display)();
    void (*press)();
    void (*ghost)(int notify);
    void (*keyEvent)(int key);
    ViewingKeyInput keyInput;
    void (*context)(int value);
    void (*preZoom)();
    void (*postZoom)();
    void (*prePan)();
    void (*postPan)();
};

extern int ViewingFlagsValue; // variable of the "ViewingFlags" items
extern int ViewingWideValue;  // variable of the "ViewingWide" item
extern MenuFunctionRecord ViewingMenuFunctions[];

void ViewingInit();
void ViewingUnInit();
// flag 0: the menu band at the bottom; set: at the top. The new viewer is current, layout 1.
ViewingRecord* ViewingOpen(int width, int height, int flag);
void ViewingClose(ViewingRecord* viewer);
ViewingRecord* ViewingGetCurrentViewer();
void ViewingSetViewer(ViewingRecord* viewer, void* buffer, int bytes);
void* ViewingGetCurrentBuffer(int* bytes);
VuRecord* ViewingGetVu();
void ViewingSetFrameBuffer(int layout);
void ViewingSetFrameBufferSilent(int layout);
int ViewingGetFrameBuffer();
void ViewingToggleWide();
void ViewingSetAnamorphic(int on, float aspect);
void ViewingToggleAnamorphic();

void ViewingSetDisplayFunction(void (*f)());
void ViewingSetPCFunction(void (*f)());
void ViewingSetGhostFunction(void (*f)(int));
void ViewingSetContextFunction(void (*f)(int));
void ViewingSetPreZoomFunction(void (*f)());
void ViewingSetPostZoomFunction(void (*f)());
void ViewingSetPrePanFunction(void (*f)());
void ViewingSetPostPanFunction(void (*f)());
void ViewingKeyboardSet(ViewingKeyInput input, void (*event)(int key));

void ViewingGraphicsScreen();
void ViewingGraphicsFrameMask();
void ViewingSetGLViewport();
void ViewingSetViewport();
void ViewingSetViewportExact(int exact);
Rect ViewingGetViewport();
Rect ViewingGetImageBuffer(int* width, int* height);
void ViewingSetProjection(const float m[16]);
void ViewingGetCorrection(float m[16]);
void ViewingGetPCMatrix(float m[16]);
void ViewingLoadMatrix();
int ViewingGetClipping(Rect* clip);
Rect ViewingGetClipScreen();
int ViewingGetNoZoomArea(Rect* r);
void ViewingSetHomeZoom(int zoom);
float ViewingGetZoom();
float ViewingGetAppliedZoom();

float ViewingPointerX();
float ViewingPointerY();
float ViewingPointerDeltaX();
float ViewingPointerDeltaY();
int ViewingInside(float x, float y);
int ViewingIsInsideClipScreen(float x, float y);
void ViewingWindowToViewer(int x, int y, float* vx, float* vy);
void ViewingViewerToWindow(float x, float y, short* wx, short* wy);
int ViewingWindowToImage(int x, int y, float* ix, float* iy);
int ViewingWindowToImageFloat(float x, float y, float* ix, float* iy);
void ViewingImageToWindow(float x, float y, short* wx, short* wy);
void ViewingImageToWindowFloat(float x, float y, float* wx, float* wy);

void ViewingRectWriteFrameBufferAt(const FrameHeader* fh, int dx, int dy);
void ViewingRectWriteFrameBuffer(const FrameHeader* fh);
void ViewingRectWriteBufferAt(void* buffer, int fmt, int dx, int dy);
void ViewingRectWriteBuffer(void* buffer, int fmt);
void ViewingRectWrite(void* buffer, int fmt, short x1, short y1, short x2, short y2);
void ViewingRectReadFrameBuffer(FrameHeader* fh);
void ViewingRectCopy(int dx, int dy);
void ViewingScreenRead(FrameHeader* fh, Rect* clip, float* fx, float* fy);
void ViewingScreenReadClip(FrameHeader* fh);
void ViewingRectWriteNoZoom(const FrameHeader* fh);
void ViewingRectWriteNoZoomAt(const FrameHeader* fh, int dx, int dy);
void ViewingRectReadNoZoom(FrameHeader* fh);

void ViewingClear();
unsigned int ViewingGetBackColor();
void ViewingDraw(int swap);
void ViewingDisplay();
void ViewingMenuPickBuffer();
void ViewingPC();
int ViewingGhost(int notify);
void ViewingMenuDrawItemBuffer();
int ViewingInput(int c, int a, int b, int d);
void ViewingEvent(int key);
void ViewingZoomHome(int);
void ViewingZoomIn();
void ViewingZoomOut();
void ViewingPan();
void ViewingSetFlag();
