// The 3D view camera of every page with a 3D view: orthographic, perspective or explicit
// frustum projection, viewport and scissor mask, look-at transform (eye, point of interest,
// roll), a working plane for pointer positions, sub-pixel jitter and a post matrix for tiled
// renders. Loads itself into GL, turns pointer positions into rays and world points, projects
// points to pixels, draws its own icon and implements pan, orbit, zoom and dolly. The record is
// read field by field by other modules: its field order is part of the interface.
#pragma once

#include <cstdint>

struct ChCameraRecord {
    int32_t projType;
    int32_t orthoType;
    int32_t vpLeft, vpRight, vpBottom, vpTop;
    float winLeft, winRight, winBottom, winTop;
    float fov;
    float aspect;
    float eye[3];
    float poi[3];
    float roll;
    float near, far;
    float plane[4];
    float jitter[2];
    uint32_t displayList;
    float matrix[16];
    int32_t maskOn;
    int32_t maskLeft, maskRight, maskBottom, maskTop;
    int32_t usePost;
    float post[16];
};

enum ChCameraProj : int32_t {
    CH_CAMERA_ORTHO = 0,
    CH_CAMERA_PERSPECTIVE = 1,
    CH_CAMERA_WINDOW = 2
};

// Set to trace pointer projections on standard error.
extern int ChPointerDebug;

ChCameraRecord* ChCameraAllocate();
void ChCameraDispose(ChCameraRecord** camera);
void ChCameraCopy(const ChCameraRecord* src, ChCameraRecord* dst);
void ChCameraSetAttribute(ChCameraRecord* camera, int id, float value);
float ChCameraGetAttribute(const ChCameraRecord* camera, int id);
void ChCameraSetProjType(ChCameraRecord* camera, int kind);
int ChCameraGetProjType(const ChCameraRecord* camera);
void ChCameraSetOrthoType(ChCameraRecord* camera, int kind);
int ChCameraGetOrthoType(const ChCameraRecord* camera);
void ChCameraSetViewport(ChCameraRecord* camera, int left, int right, int bottom, int top);
void ChCameraGetViewport(const ChCameraRecord* camera, int* left, int* right, int* bottom,
                         int* top);
void ChCameraSetScrMask(ChCameraRecord* camera, int on, int left, int right, int bottom, int top);
int ChCameraGetScrMask(const ChCameraRecord* camera, int* left, int* right, int* bottom, int* top);
void ChCameraSetOrtho(ChCameraRecord* camera, int orthoKind, float left, float right, float bottom,
                      float top, float near, float far);
void ChCameraSetWindow(ChCameraRecord* camera, float left, float right, float bottom, float top,
                       float near, float far);
void ChCameraSetPerspective(ChCameraRecord* camera, float fov, float aspect, float near, float far);
void ChCameraSetLookat(ChCameraRecord* camera, const float eye[3], const float poi[3], float roll);
void ChCameraSetPosition(ChCameraRecord* camera, float x, float y, float z);
void ChCameraSetPointOfInterest(ChCameraRecord* camera, float x, float y, float z);
void ChCameraSetFov(ChCameraRecord* camera, float fov);
void ChCameraSetAspect(ChCameraRecord* camera, float aspect);
void ChCameraSetRoll(ChCameraRecord* camera, float roll);
void ChCameraSetNearFar(ChCameraRecord* camera, float near, float far);
void ChCameraSetJitter(ChCameraRecord* camera, float x, float y);
void ChCameraUsePostMatrix(ChCameraRecord* camera, int flag);
void ChCameraSetPostMatrix(ChCameraRecord* camera, const float m[16]);
void ChCameraSetWorkingPlane(ChCameraRecord* camera, float a, float b, float c, float d);
void ChCameraGetMatrix(const ChCameraRecord* camera, float out[16]);

// GL set-up.
void ChCameraViewport(const ChCameraRecord* camera);
void ChCameraScrMask(const ChCameraRecord* camera);
void ChCameraSetup(ChCameraRecord* camera);
void ChCameraSetupPicking(ChCameraRecord* camera, int w, int h);
void ChCameraDoSetup(ChCameraRecord* camera, int picking, float x, float y, float w, float h);
void ChCameraPickMatrix(float x, float y, float w, float h);
// The look-at part of the set-up multiplied into the current GL matrix.
void ChCameraLookat(const ChCameraRecord* camera);

// Pointer and projection.
void ChCameraScreenRay(ChCameraRecord* camera, float x, float y, float origin[3], float dir[3]);
int ChCameraScreenToWorld(ChCameraRecord* camera, float x, float y, float out[3]);
void ChCameraGetMouseScreen(int* x, int* y);
void ChCameraGetMouseWorld(ChCameraRecord* camera, float out[3]);
void ChCameraGetMouseWorldAuto(ChCameraRecord* camera, float point[3]);
void ChCameraSetAutoWorkingPlane(ChCameraRecord* camera, const float p[3], int kind);
int ChCameraProjectPoint(const ChCameraRecord* camera, const float p[3], int* sx, int* sy);
int ChCameraViewBox(ChCameraRecord* camera, float a, float b, float c, float d, float p0[3],
                    float p1[3], float p2[3], float p3[3]);
void ChCameraDrawPlane(ChCameraRecord* camera, float a, float b, float c, float d, int filled);

// Interaction: these change only eye, point of interest or window.
void ChCameraPan(ChCameraRecord* camera, const float delta[3]);
void ChCameraOrbit(ChCameraRecord* camera, const float p[3], const float q[3]);
void ChCameraZoom(ChCameraRecord* camera, float factor);
void ChCameraDoily(ChCameraRecord* camera, const float delta[3]);

// Icons, drawn with the current GL state, and their pick (names: 0 eye, 1 point of interest,
// 2 near and 3 far rectangle, 4 to 7 the frustum edges).
void ChCameraAlignWithEye(const ChCameraRecord* camera);
void ChCameraDrawEye(const ChCameraRecord* camera, float size);
void ChCameraDrawPoi(const ChCameraRecord* camera, float size);
void ChCameraDrawFustrum(const ChCameraRecord* camera);
void ChCameraDrawEyeIcon(float size);
void ChCameraDrawPoiIcon(float size);
void ChCameraDrawFustrumIcon(const ChCameraRecord* camera);
int ChCameraPick(const ChCameraRecord* camera, float size, ChCameraRecord* viewCamera, int* name);
