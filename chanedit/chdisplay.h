// Channel trees drawn in the three forms of the channel editor, in the world coordinates of a
// canvas: the spline view (curves over frames, extrapolated ends, key boxes, tangent handles),
// the track view (one bar per channel across its keys, ticks, handles, label) and the hierarchy
// panel (disclosure triangle, name, current value). With GL selection names attached, the same
// drawing serves picking.
#pragma once

#include <GL/gl.h>

#include <string>

struct Channel;
struct ChCanvasRecord;

// Selection names.
constexpr unsigned CH_PICK_KEY = 1000;           // key box and tangent lines of key i: + i
constexpr unsigned CH_PICK_RIGHT_HANDLE = 10000; // + 2i
constexpr unsigned CH_PICK_LEFT_HANDLE = 10001;  // + 2i
constexpr unsigned CH_PICK_TRACK_LEFT = 1000;    // track handles above the row's pick number
constexpr unsigned CH_PICK_TRACK_CENTRE = 1001;
constexpr unsigned CH_PICK_TRACK_RIGHT = 1002;

void ChDisplaySetShadowMode(int flag);
// Whether a node of the tree walked from root is shown in the track view and the panel: not
// hidden, not below a collapsed node (the root's own collapse hides its children).
bool ChDisplayShown(const Channel* channel, const Channel* root);
void ChSplineDrawOne(Channel* channel, const ChCanvasRecord* canvas);
void ChSplineDrawTangents(Channel* channel, const ChCanvasRecord* canvas, int keyIndex);
void ChSplineDraw(Channel* channel, const ChCanvasRecord* canvas);
void ChTrackDraw(Channel* channel, const ChCanvasRecord* canvas, const GLuint* font, int y,
                 int rowHeight);
void ChHierarchyDraw(Channel* channel, const GLuint* font, int x, int y, int rowHeight, int indent);
Channel* ChHierarchyPicking(Channel* channel, const ChCanvasRecord* canvas, int x, int y,
                            int pointerX, int pointerY, int rowHeight, int indent,
                            const GLuint* font, int* part);
// The texts the views show: a track label, and a leaf's value ("%g", or "%.3f" when shorter).
std::string ChTrackLabel(const Channel* channel);
std::string ChHierarchyValueText(float value);
