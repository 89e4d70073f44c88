// Editing the warp page's meshes with the pen and the keys: the selection of the current mesh
// (picked vertices with their handles, the current vertex and its position values), moves,
// scales and rotations of the selection about the move centre from the positions at the press,
// one-pixel nudges by the arrow keys whatever the placement, box selection, the copy and paste
// of a mesh with its placement, and the viewer's press, whose modal drags poll the pen. Every
// edit takes the page's undo snapshot first; with auto key on a position edit keys a shape.
#pragma once

#include "morph/morfrecord.h"

// The current vertex's position in image coordinates and its z (0 without one).
extern float MorfPosition[3];
// The move centre in the current mesh's coordinates, taken at the start of a drag.
extern float MorfCentreMesh[2];

// The position rows' values (X and Y in image coordinates, Z): the current vertex's position
// within -1000000 ... 1000000 (z within -1000 ... 1000), all 0 without a current vertex.
extern NumericFloatRecord morfPosition[3];

// The position values from the current vertex of the current mesh; with redraw the position
// rows show them.
void MorfUpdatePosition(MorfRecord* r, int redraw = 1);
// A value typed or dragged on a position row (axis 0 X, 1 Y, 2 Z) from morfPosition: the whole
// selection moves by the current vertex's change (X and Y through the current mesh's placement),
// keyed as a shape with auto key on (a change of Z only when z is animated). Without a current
// vertex the rows go back to 0 and nothing moves.
void MorfPositionTyped(MorfRecord* r, int axis);
// Every element of the current mesh unpicked, no current vertex.
void MorfClearPicks(MorfRecord* r);
// The vertex and its tangents picked (on) or unpicked; it becomes the current vertex.
void MorfSelectVertex(MorfRecord* r, MeshVertexRecord* vertex, int on);
// The spline with its end vertices and tangents picked; the end vertex becomes current.
void MorfSelectSpline(MorfRecord* r, MeshSplineRecord* spline);
// Ends a multiple selection of the current mesh: its picks cleared.
void MorfEndSelection(MorfRecord* r);

// Every picked vertex of the current mesh moved by the delta (mesh units), handles following.
void MorfTranslateSelection(MorfRecord* r, float dx, float dy, float dz);
// Scaled by (dx / 100 + 1, dy / 100 + 1) about MorfCentreMesh, from the positions at the
// press (the backup points).
void MorfScaleSelection(MorfRecord* r, float dx, float dy);
// Rotated by dx / 5 degrees about MorfCentreMesh, from the positions at the press.
void MorfRotateSelection(MorfRecord* r, float dx);
// With a current vertex: the selection translated, and with auto key a shape key at the page's
// frame.
void MorfMoveCurrent(MorfRecord* r, float dx, float dy, float dz);
// The selection moved by whole image pixels (the arrow keys), whatever the placement.
void MorfNudge(MorfRecord* r, int dx, int dy);
// The viewer's key events: the arrows nudge, F1 to F4 choose display modes 0 to 3; 1 when the
// code was one of them.
int MorfViewerEvent(int code);

// The vertex of the current mesh whose window position (window maps image points to window
// pixels) lies within radius pixels of (wx, wy), the first in list order; pickedOnly takes
// only picked ones. Null for none or a singular placement.
MeshVertexRecord* MorfVertexAt(MorfRecord* r, const float window[16], float wx, float wy,
                               float radius, int pickedOnly);
// Box selection in window pixels: select 1 picks (Control), 0 unpicks (Shift) every vertex of
// the current mesh inside the box, edges included; the last becomes current; the selection is
// active. Without an active selection the picks are cleared first.
void MorfBoxSelect(MorfRecord* r, const float window[16], float x1, float y1, float x2, float y2,
                   int select);

// Copy: the current mesh's positions into the copy mesh and the current group's seven placement
// values kept. Paste: the copy mesh's positions into the current mesh and, after a copy, the
// placement values into its group (keyed with auto key on).
void MorfMeshCopy(MorfRecord* r);
void MorfMeshPaste(MorfRecord* r);

// The viewer's press: by the edit mode, a move press (the move centre, a picked vertex of an
// active selection, a vertex, a spline), a select press or a box with Control or Shift; drags
// follow the pen until it lifts.
void MorfViewerPress();

// --- topology on the viewer ---
// The rubber band of a first patch while it is drawn, in the current mesh's coordinates.
struct MorfBandRecord {
    int on;
    float x0, y0, x1, y1;
};
extern MorfBandRecord MorfBand;
// The box of a box selection while it is dragged, in window pixels from the press to the pen;
// select 1 adds (Control), 0 removes (Shift).
struct MorfBoxRecord {
    int on;
    float x1, y1, x2, y2;
    int select;
};
extern MorfBoxRecord MorfBox;
// The first patch of an empty current mesh (on all six through the ring) with the corners
// (x0, y1), (x1, y1), (x1, y0), (x0, y0); 0 for a band without area or a mesh with patches.
int MorfNewPatchFromBand(MorfRecord* r, float x0, float y0, float x1, float y1);
// The spline of the current mesh drawn within radius pixels of (wx, wy) (window maps image
// points to window pixels), the first in list order; the patch whose corners enclose the point.
MeshSplineRecord* MorfSplineAt(MorfRecord* r, const float window[16], float wx, float wy,
                               float radius);
MeshPatchRecord* MorfPatchAt(MorfRecord* r, const float window[16], float wx, float wy);
// A new patch on the free side of the boundary spline under the pen; null over an inner
// spline or none.
MeshPatchRecord* MorfGrowAt(MorfRecord* r, const float window[16], float wx, float wy);
// Deletes the first of a vertex, a spline and a patch under the pen: 1 deleted, 0 nothing
// there or a refusal of a vertex or a spline, -1 a patch the library refused.
int MorfDeleteAt(MorfRecord* r, const float window[16], float wx, float wy);
// Split mode: the spline under the pen cut at its point nearest the pen (on all six meshes);
// 0 over a vertex or nothing (the bell's case).
int MorfSplitAt(MorfRecord* r, const float window[16], float wx, float wy);
// Subdivide mode: the patch divided between the vertex or spline under the press and the one
// under the release, on opposite sides; 0 when the pair cannot divide a patch, both left
// unpicked.
int MorfSubdivideBetween(MorfRecord* r, const float window[16], float x0, float y0, float x1,
                         float y1);
// The handle of the current mesh within radius pixels of (wx, wy); pickedOnly takes only
// picked ones (the handles of the selection).
MeshTangentRecord* MorfTangentAt(MorfRecord* r, const float window[16], float wx, float wy,
                                 float radius, int pickedOnly);
// Break (mode 5) or smooth (mode 6) mode: the picked handle under the pen and its opposite
// broken or made automatic after a snapshot; 0 with no picked handle there.
int MorfTangentModeAt(MorfRecord* r, const float window[16], float wx, float wy, int mode);
// Whether the current mesh's axis glyph (its two 80-unit arms from the axis point) passes
// within 3 window pixels of (wx, wy); whether the move centre lies within 6 pixels of it, never
// while MoveMode is 0.
int MorfPickAxisAt(MorfRecord* r, const float window[16], float wx, float wy);
int MorfPickMovingAt(MorfRecord* r, const float window[16], float wx, float wy);
// The two channels a placement drag moves: the translation, or the axis when the channel
// editor has an axis channel of the group selected and no translation channel.
void MorfPlacementChannels(MorfRecord* r, int group, Channel* out[2]);
