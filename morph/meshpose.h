// Key operations on whole elements and meshes, with the mesh's two global key counts, and the
// two ways of posing a mesh: at a fractional key position from its own keys, and between two
// meshes of its lock ring.
#pragma once

#include "morph/mesh.h"

// On (the default): posing gives each vertex the z its keys give; off: its fixed z.
extern int MeshZInterpolation;

constexpr int MeshInterpolateLinear = 0;
constexpr int MeshInterpolateCurved = 1; // a cubic Bezier between keys through their handles

// An operation on one key list (MeshKeyInsertBefore, MeshKeyDelete, MeshKeyReplace).
using MeshKeyOperation = void (*)(MeshKey** list, float x, float y, float z, int k);

// Applies the operation to the element's key list with its current position (a tangent's z is
// 0). Elements other than vertices and tangents are left alone.
void MeshKeyApply(MeshElement* element, int k, MeshKeyOperation operation);
// MeshKeyApply on every live vertex (MeshTypeVertex) or tangent (MeshTypeTangent), in order.
void MeshKeyApplyAll(MeshRecord* mesh, int type, int k, MeshKeyOperation operation);

// One element; no global count changes.
void MeshInsertKeyBeforeGeneric(MeshElement* element, int k);
void MeshDeleteKeyGeneric(MeshElement* element, int k);
void MeshReplaceKeyGeneric(MeshElement* element, int k);

// Every element of the type. Insert raises that type's global count by 1, delete lowers it by 1
// even when no element had key k, replace leaves it.
void MeshInsertKeyBeforeGlobal(MeshRecord* mesh, int type, int k);
void MeshDeleteKeyGlobal(MeshRecord* mesh, int type, int k);
void MeshReplaceKeyGlobal(MeshRecord* mesh, int type, int k);
void MeshNumberOfGlobalMeshKeys(const MeshRecord* mesh, int* vertexKeys, int* tangentKeys);

// Poses the mesh at a fractional key position (1.25: a quarter of the way from key 1 to key 2).
// Positions below 0 pose at key 0, beyond the last key at the last key.
void MeshInterpolateKey(MeshRecord* mesh, float position, int mode);
// Poses `interpolation` at `fraction` between `source` (0) and `destination` (1); all three
// must be of one lock ring, else it reports and changes nothing. Both modes are linear.
void MeshInterpolateMesh(MeshRecord* interpolation, MeshRecord* source, MeshRecord* destination,
                         float fraction, int mode);
