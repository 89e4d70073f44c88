// Decimation of mesh patches: the lazy sample grid of PatchStepS x PatchStepT points that the
// patch drawing and the warp renderer use, computed from a patch's four edges (a Coons patch)
// or, for a divided patch, along its side chains and inside through its children; and the
// split of one cubic segment.
#pragma once

#include "morph/mesh.h"

// Recomputes the patch's grid when it is marked for decimation, then clears the mark.
void MeshDecimatePatch(MeshPatchRecord* patch);
// MeshDecimatePatch on every live patch of the mesh, in list order.
void MeshDecimateAllPatches(MeshRecord* mesh);
// The grid of a patch that has not been divided, as the Coons patch of its four edges.
void MeshDecimateSimplePatch(MeshPatchRecord* patch);
// The grid of a divided patch: its sides through their chains of splines, inside through the
// children that cover each point (points no child covers come from its own Coons patch).
void MeshDecimateParentPatch(MeshPatchRecord* patch);
// Splits the cubic segment (begin, its control point, the end's control point, end; x, y, z
// each) at t by de Casteljau's construction; z is interpolated between the ends only.
void MeshSplitSegment(const float segment[4][3], float t, float first[4][3], float second[4][3]);
