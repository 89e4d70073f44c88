// Parameter geometry of the mesh: spline evaluation, the spline parameter nearest a point, a
// patch side at a side parameter (through its edge or through the chain of splines a side was
// split into), the corner parameters bounding a side, and the inverse bilinear map.
#pragma once

#include "morph/mesh.h"

// The spline at t clamped to 0..1, in double precision; nothing for a null spline.
void MeshEvalSpline(float t, const MeshSplineRecord* spline, float out[3]);
// The first local minimum of the distance to the point, walking from the begin vertex in
// steps of 0.001.
float MeshNearestSplineParam(const MeshSplineRecord* spline, const float point[2]);
void MeshEvalEdge(float u, const MeshEdgeRecord* edge, int tag, float out[3]);
void MeshEvalSideChain(float u, const MeshVertexRecord* first, const MeshVertexRecord* last,
                       int tag, float out[3]);
void MeshSideSpan(const MeshPatchRecord* patch, int tag, float* a, float* b);
// corners: four (x, y) in corner order V0..V3.
void MeshPatchMapSetup(const float corners[4][2], MeshPatchMap* map);
void MeshPatchMapInvert(const float point[2], const MeshPatchMap* map, float st[2]);
