// Editing a mesh without changing its topology: vertex moves, scales and rotations with the
// handles following, handle drags that turn the unbroken opposite, the automatic and broken
// switches, picked marks, copying positions within a lock ring, scaling a whole mesh, and the
// accessors. Nothing here records undo or walks the lock ring.
#pragma once

#include "morph/mesh.h"

// While on (the default), every vertex move also stores the new z as the vertex's fixed z.
extern int MeshZRecording;

void MeshSetVertex(MeshVertexRecord* vertex, const float point[3]);
// Both from the vertex's backup point (and its manual handles' backups), so repeated calls
// during one drag do not accumulate.
void MeshScaleVertex(MeshVertexRecord* vertex, float sx, float sy, float cx, float cy);
void MeshRotateVertex(MeshVertexRecord* vertex, float degrees, float cx, float cy);
// The angle turning a to b in radians, the shorter way (positive counter-clockwise); 0 when
// either is of length 0 or they point in exactly opposite directions.
double MeshSignedAngle(double ax, double ay, double bx, double by);
void MeshSetTangent(MeshTangentRecord* tangent, const float point[2]);
void MeshSetAutoTangent(MeshTangentRecord* tangent, int on);
void MeshSetBreakTangent(MeshTangentRecord* tangent, int on);
// Copies positions and handles from a mesh of the same lock ring; -1 (reported) otherwise.
int MeshCopyMesh(MeshRecord* destination, MeshRecord* source);
void MeshScaleValues(MeshRecord* mesh, float sx, float sy);

int MeshSetPickGeneric(MeshElement* element, int on);
int MeshInquirePickGeneric(const MeshElement* element);
void MeshSetPickAll(MeshRecord* mesh, int kind, int on);

void MeshGetVertex(const MeshVertexRecord* v, float* x, float* y, float* z);
void MeshGetBackupVertex(const MeshVertexRecord* v, float* x, float* y, float* z);
void MeshGetTangent(const MeshTangentRecord* t, float* x, float* y);
void MeshGetBackupTangent(const MeshTangentRecord* t, float* x, float* y);
void MeshGetPatchVertices(const MeshPatchRecord* p, MeshVertexRecord* corners[4]);
void MeshGetSplineVertices(const MeshSplineRecord* s, MeshVertexRecord** bgn,
                           MeshVertexRecord** end);
void MeshGetSplineTangents(const MeshSplineRecord* s, MeshTangentRecord** bgn,
                           MeshTangentRecord** end);
void MeshGetVertexTangents(const MeshVertexRecord* v, MeshTangentRecord* tangents[4]);
