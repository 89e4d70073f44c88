// The trackball widget of the 3D pages: a sphere drawn as three rings about the local axes.
// Grabbing a ring turns about that axis only; grabbing elsewhere turns freely about the axis
// perpendicular to the drag. The rotation is kept as three angles (degrees) and as a matrix,
// inside a parent (father) rotation.
#pragma once

#include <cstdint>

struct ChCameraRecord;

struct ChTrackballRecord {
    float centre[3];
    float radius;
    float prevRotation[3];
    float rotation[3];
    float father[16];
    float matrix[16];
    uint32_t colour;
    int32_t active; // 0 none, 1 free, 2 x ring, 3 y ring, 4 z ring
    void (*expose)(ChTrackballRecord*);
    void* appData;
};

ChTrackballRecord* ChTrackballAllocate();
void ChTrackballDispose(ChTrackballRecord** trackball);
void ChTrackballSetCentre(ChTrackballRecord* t, float x, float y, float z);
void ChTrackballSetRadius(ChTrackballRecord* t, float radius);
void ChTrackballSetColour(ChTrackballRecord* t, uint32_t colour);
void ChTrackballSetExposeCallback(ChTrackballRecord* t, void (*expose)(ChTrackballRecord*));
void ChTrackballSetAppData(ChTrackballRecord* t, void* data);
void* ChTrackballGetAppData(const ChTrackballRecord* t);
void ChTrackballSetFatherRotation(ChTrackballRecord* t, const float m[16]);
void ChTrackballSetRotation(ChTrackballRecord* t, float x, float y, float z);
void ChTrackballSetPrevRotation(ChTrackballRecord* t, float x, float y, float z);
// The pointer for every trackball: GL window x, y and the left button state. Null restores the
// window's pointer and button.
void ChTrackballSetPointer(void (*pointer)(int* x, int* y, int* button));
void ChTrackballDraw(const ChTrackballRecord* t);
bool ChTrackballHit(ChTrackballRecord* t, ChCameraRecord* camera);
int ChTrackballActivate(ChTrackballRecord* t, ChCameraRecord* camera);
// The rotation of a drag from sphere point p0 to p1 on the given ring, about the axes (rows of
// the frame matrix).
void ChTrackballDragRotation(const float centre[3], const float p0[3], const float p1[3], int ring,
                             const float axes[16], float out[16]);
