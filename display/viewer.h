// The viewer engine: how an image of a known rectangle is shown inside a rectangular window of
// the screen (zoom ladder, pan, zoom centre, anamorphic stretch, projection), with the visible
// part of the image and of the window always up to date, writes of frame buffers at the current
// zoom (GL pixel zoom or software resampling), reads back, and window/image conversions.
#pragma once

#include "frame/framehead.h"

#include <cstdint>

struct VuRecord {
    float xPan, yPan;
    float zoom;        // zoom level on the ladder
    float appliedZoom; // the magnification the level stands for
    float savedXPan, savedYPan;
    float savedZoom;
    Rect image;         // the image's rectangle, viewer coordinates
    Rect imageOnScreen; // the whole image on the window at the current zoom and pan
    Rect clipImage;     // visible part of the image, viewer coordinates
    Rect clipScreen;    // the part of the window the visible image covers
    int visible;
    int rasterMode; // 0, 1 or 2: how writes are zoomed
    Rect window;
    float zoomCenterX, zoomCenterY;
    float viewport[4]; // left, right, bottom, top
    float viewportScaleX, viewportScaleY;
    float referenceWidth, referenceHeight;
    int viewportExact;
    int anamorphic;
    float aspect;
    void* workBuffer; // lent by the owner for software zooming
    int workBufferSize;
    float correction[16];
    float projection[16];
    float combined[16];
    int zoomPath; // VU_ZOOM_BY_MODE, or a path forced by VuSetZoomPath
};

// Which path writes take: the raster mode's choice, or one forced for measurements and tests.
constexpr int VU_ZOOM_BY_MODE = 0, VU_ZOOM_GL = 1, VU_ZOOM_SOFTWARE = 2;
void VuSetZoomPath(VuRecord* vu, int path);

// The largest anamorphic stretch.
constexpr float VU_MAX_ASPECT = 3.5f;

VuRecord* VuOpen(const Rect* window);
void VuClose(VuRecord* vu);
void VuSetProjection(VuRecord* vu, const float m[16]);
void VuGetProjection(const VuRecord* vu, float m[16]);
void VuGetCorrection(const VuRecord* vu, float m[16]);
void VuGetPCMatrix(const VuRecord* vu, float m[16]);
void VuLoadMatrix(const VuRecord* vu);
void VuSetViewport(VuRecord* vu, const Rect* r);
void VuSetViewportReference(VuRecord* vu, float width, float height);
void VuSetViewportExact(VuRecord* vu, int exact);
void VuSetAnamorphic(VuRecord* vu, int on, float aspect);
void VuSetZoomCenter(VuRecord* vu, float x, float y);
void VuGetZoomCenter(const VuRecord* vu, float* x, float* y);
void VuSetPan(VuRecord* vu, float x, float y);
void VuSetXPan(VuRecord* vu, float x);
void VuSetYPan(VuRecord* vu, float y);
float VuGetXPan(const VuRecord* vu);
float VuGetYPan(const VuRecord* vu);
void VuSavePan(VuRecord* vu);
void VuRecallPan(VuRecord* vu);
void VuSetZoom(VuRecord* vu, float level);
void VuSetAppliedZoom(VuRecord* vu, float factor);
float VuGetZoom(const VuRecord* vu);
float VuGetAppliedZoom(const VuRecord* vu);
void VuSaveZoom(VuRecord* vu);
void VuRecallZoom(VuRecord* vu);
void VuWindowToViewer(const VuRecord* vu, float wx, float wy, float* vx, float* vy);
void VuViewerToWindow(const VuRecord* vu, float vx, float vy, float* wx, float* wy);
void VuSetBuffer(VuRecord* vu, void* buffer, int bytes);
void* VuGetBuffer(const VuRecord* vu, int* bytes);
void VuSetRasterMode(VuRecord* vu, int mode);
void VuRectWrite(VuRecord* vu, const Rect* rect, const FrameHeader* fh);
void VuRectRead(VuRecord* vu, const Rect* rect, FrameHeader* fh);
void VuScreenRead(VuRecord* vu, Rect* clipImage, float* fx, float* fy, FrameHeader* fh);
void VuScreenReadClip(VuRecord* vu, FrameHeader* fh);
void VuRectWriteNoZoomAt(VuRecord* vu, const Rect* rect, const FrameHeader* fh, int dx, int dy);
void VuRectReadNoZoomAt(VuRecord* vu, const Rect* rect, FrameHeader* fh, int dx, int dy);
void VuSetWindow(VuRecord* vu, const Rect* window);
Rect VuGetWindow(const VuRecord* vu);
void VuComputeClipping(VuRecord* vu, const Rect* image);
void VuGetClipping(const VuRecord* vu, Rect* r);
void VuGetClipImage(const VuRecord* vu, Rect* r);
void VuGetClipScreen(const VuRecord* vu, Rect* r);
int VuIsInsideClipScreen(const VuRecord* vu, int x, int y);
int VuGetNoZoomArea(const VuRecord* vu, Rect* r);
int VuGetImageRgba(const VuRecord* vu, int x, int y, const Rect* rect, const void* data, int fmt,
                   uint16_t rgba[4]);
int VuGetBackRgba(const VuRecord* vu, int x, int y, uint16_t rgba[4]);

// Whether the next write of this viewer at its current zoom takes the software path.
int VuUsesSoftwareZoom(const VuRecord* vu, const FrameHeader* fh);
