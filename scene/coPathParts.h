// Pick parts of a node placed by a position vector channel and a motion path (axes, lights):
// part word 0 is 0 for the position itself, 1 for a key of the path (words 1 and 2 its handle
// and key, −1 when none was picked) and 2 for the path as a whole. Also the drawing and picking
// both node types share: smoothed, blended lines, the path in the parent's space, and GL
// selection of a symbol under the pointer.
#pragma once

#include "channel/channel.h"
#include "channel/path.h"
#include "scene/coNode.h"

struct CoPathParts {
    Channel* position;
    ChPathRecord* path;
};

// Moves the picked part to (x, y, z): the position through the node's own position slot, a path
// key in place (then `update` re-evaluates the node's speed channel at `frame`).
int CoPathPartsSet(CoNode* node, const CoPathParts& p, float x, float y, float z, CoPickPart* part,
                   int setKey, float frame,
                   void (*setPosition)(CoNode*, float, float, float, int, float),
                   void (*update)(CoNode*, float));
int CoPathPartsGet(const CoPathParts& p, float* x, float* y, float* z, const CoPickPart* part);
// Removes the picked key of the path.
int CoPathPartsDelete(const CoPathParts& p, const CoPickPart* part);
// The path and the picked handle and key, while the node follows its motion path.
int CoPathPartsMotionPath(CoNode* node, const CoPathParts& p, const CoPickPart* part,
                          ChPathRecord** path, int* handle, int* key);

struct ChCameraRecord;

// Line smoothing with the nicest hint and alpha blending, on or off.
void CoPathPartsSmooth(int on);
// Draws the node's motion path in the parent's space while the node follows it: selected with the
// node, its handles when the node shows them.
void CoPathPartsDrawPath(ChCameraRecord* camera, CoNode* node, ChPathRecord* path,
                         const float parent[16]);
// Picks a handle (kind 1) or the curve (kind 2) of a motion path with keys, in the parent's space.
int CoPathPartsPickPath(ChCameraRecord* camera, ChPathRecord* path, const float parent[16],
                        CoPickPart* part);
// Whether `draw` puts anything in a size by size pixel box around the pointer, with the camera's
// picking projection and the parent matrix; GL matrices and viewport are left as found.
int CoPathPartsPickSymbol(ChCameraRecord* camera, int size, const float parent[16],
                          void (*draw)(CoNode*), CoNode* node);
