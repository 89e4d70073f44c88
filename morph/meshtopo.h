// Changing a mesh's topology: the first patch and the patches tiled beside it, deletion of
// vertices, splines, patches and whole meshes, spline splits and patch divisions, and the
// rejoins and re-splits that undo them. Every edit that changes the topology of a mesh in a lock
// ring is repeated on every other member (the outermost call walks the ring), is checked on
// every member before any member is changed, and records its reversal (morph/meshundo.h) on the
// mesh it was called on. Results: 0 done and -1 refused, or the new element and null; messages
// go to standard error only while Debug is on.
#pragma once

#include "morph/mesh.h"

// --- creation and tiling ---
// The first patch of an empty mesh, its corners at p0..p3 (x, y, z) counter-clockwise from the
// bottom left; null on a mesh (or ring) that already has patches.
MeshPatchRecord* MeshNewPatch(MeshRecord* mesh, const float p0[3], const float p1[3],
                              const float p2[3], const float p3[3]);
// A new patch beside the top-level patch across its side of the tag (0 left, 1 right, 2 down,
// 3 up); the given patch when one already stands there; null for a child or another mesh's
// patch. The last argument is not used.
MeshPatchRecord* MeshTilePatch(MeshRecord* mesh, MeshPatchRecord* patch, int tag, int unused = 0);
// A new patch pulled out of a border spline; null for an inner spline or one without a patch.
MeshPatchRecord* MeshDragPatch(MeshRecord* mesh, MeshSplineRecord* spline);

// The construction shared by creation, division and rejoin.
// A new live patch on the four corners with its four edges (corner parameters are the caller's).
MeshPatchRecord* MeshConstructPatch(MeshRecord* mesh, MeshVertexRecord* v0, MeshVertexRecord* v1,
                                    MeshVertexRecord* v2, MeshVertexRecord* v3);
// Makes the edge the side of the tag of the patch, building it first when it is new.
void MeshAttachEdge(MeshEdgeRecord* edge, MeshPatchRecord* patch, int tag, MeshVertexRecord* bgn,
                    MeshVertexRecord* end);
// Vertex slots, two new automatic tangents and their keys for a newly created spline.
void MeshSetupSpline(MeshSplineRecord* spline, MeshVertexRecord* bgn, MeshVertexRecord* end,
                     int orientation, MeshRecord* mesh);
// Places a new tangent at end 0 (bgn) or 1 (end) of a spline, pointing in the direction.
void MeshSetupTangent(MeshTangentRecord* tangent, MeshVertexRecord* bgn, MeshVertexRecord* end,
                      int which, int direction, MeshTangentRecord* opposite);
// Makes the new edge the part a..b of the parent edge as seen from the side of the tag.
void MeshSubstituteEdge(MeshEdgeRecord* part, MeshEdgeRecord* parent, int tag, MeshVertexRecord* a,
                        MeshVertexRecord* b);

// --- deletion ---
// Each takes the address of the caller's pointer and clears it when done.
int MeshDeleteVertex(MeshVertexRecord** vertex); // a parametric vertex
int MeshDeleteSpline(MeshSplineRecord** spline); // a division spline
int MeshDeletePatch(MeshPatchRecord** patch);    // an undivided top-level patch
void MeshDeleteMesh(MeshRecord** mesh);          // a registered mesh and all it owns

// Removals: detach one element to its deleted list, keeping its links for undo.
void MeshUnlinkTangent(MeshTangentRecord* tangent);
void MeshUnlinkVertex(MeshVertexRecord* vertex);
void MeshUnlinkSpline(MeshSplineRecord* spline);
void MeshUnlinkEdge(MeshEdgeRecord* edge);
void MeshUnlinkEdgeOnly(MeshEdgeRecord* edge); // without the splines
// Disposals: free for good and clear the pointer; null is ignored.
void MeshFreeTangent(MeshTangentRecord** tangent);
void MeshFreeVertex(MeshVertexRecord** vertex);
void MeshFreeSpline(MeshSplineRecord** spline);
void MeshFreeEdge(MeshEdgeRecord** edge);
void MeshFreePatch(MeshPatchRecord** patch);

// --- subdivision ---
// Divides the patch between the two picks (each a spline or a parametric vertex, with the
// point picked on it) on opposite sides.
int MeshSubdividePatch(MeshElement* first, const float point1[2], MeshElement* second,
                       const float point2[2]);
// 1 when MeshSubdividePatch would take the pair, the picked points aside.
int MeshSubdividePatchOk(MeshElement* first, MeshElement* second);
int MeshSubdividePatch2(MeshSplineRecord* first, const float point1[2], MeshSplineRecord* second,
                        const float point2[2]);
int MeshSubdividePatch3(MeshPatchRecord* patch, MeshSplineRecord* first, const float point1[2],
                        MeshSplineRecord* second, const float point2[2]);
// Splits the spline at the point nearest the given one.
int MeshSubdivideSpline(MeshSplineRecord* spline, const float point[2]);
// The curve point nearest the given one.
int MeshSplineVector(MeshSplineRecord* spline, const float point[2], float out[3]);
// The division itself: first on the left (bottom) side, second on the right (top) one.
int MeshDividePatch(MeshPatchRecord* patch, MeshSplineRecord* first, float t1,
                    MeshSplineRecord* second, float t2);
// The vertex at t: an end near an end, else a new parametric vertex between two halves.
MeshVertexRecord* MeshSplitSpline(MeshSplineRecord* spline, float t);
void MeshSplitSideEdge(MeshEdgeRecord* edge, int tag, MeshVertexRecord* vertex);
int MeshSplitSplineUndoable(MeshSplineRecord* spline, float t);

// --- rejoin and re-split ---
int MeshRejoinSpline(MeshSplineRecord* spline);
int MeshResplitSpline(MeshSplineRecord* first, MeshSplineRecord* second);
int MeshRejoinPatch(MeshPatchRecord* parent);
int MeshResplitPatch(MeshPatchRecord* first, MeshPatchRecord* second);
int MeshReattachPatch(MeshPatchRecord* patch);
int MeshRemoveSplitVertex(MeshVertexRecord* vertex);
int MeshRemoveDivision(MeshSplineRecord* division);

MeshSplineRecord* MeshJoinSplineHalves(MeshSplineRecord* spline, MeshSplineRecord* first,
                                       MeshSplineRecord* second);
void MeshRestoreSplineHalves(MeshSplineRecord* spline, MeshSplineRecord* first,
                             MeshSplineRecord* second);
void MeshReattachSpline(MeshSplineRecord* spline);
MeshEdgeRecord* MeshMergeEdges(MeshEdgeRecord* edge, MeshEdgeRecord* first, MeshEdgeRecord* second,
                               int tag);
void MeshRestoreSubEdges(MeshEdgeRecord* edge, MeshEdgeRecord* first, MeshEdgeRecord* second,
                         int tag, MeshPatchRecord* parent, MeshPatchRecord* a, MeshPatchRecord* b);
MeshPatchRecord* MeshJoinPatchChildren(MeshPatchRecord* parent, MeshPatchRecord* a,
                                       MeshPatchRecord* b);
void MeshRestorePatchChildren(MeshPatchRecord* parent, MeshPatchRecord* a, MeshPatchRecord* b);
int MeshCollinearPair(MeshVertexRecord* vertex, MeshSplineRecord** first,
                      MeshSplineRecord** second);
int MeshDivisionSubEdges(MeshSplineRecord* division, MeshEdgeRecord* edges[4]);
