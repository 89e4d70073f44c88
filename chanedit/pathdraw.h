// Motion paths drawn in a camera view and picked under the pointer: the curve in alternating
// colours so that the sample spacing shows the speed, stippled tangent lines, and key and
// tangent handles as squares of constant screen size.
#pragma once

struct ChPathRecord;
struct ChCameraRecord;

// Handle kinds of drawing and picking.
enum ChPathHandleKind {
    CH_PATH_HANDLE_ALL = 0,
    CH_PATH_HANDLE_KEY = 1,
    CH_PATH_HANDLE_LEFT = 2,
    CH_PATH_HANDLE_RIGHT = 3
};

// The stipple patterns of tangent lines of smooth and of corner keys (0 at start: invisible).
void ChPathDisplaySetLineStyles(unsigned smooth, unsigned corner);
void ChPathDraw(ChPathRecord* path, ChCameraRecord* camera, int byFrames, int showTangents);
void ChPathDrawSpline(ChPathRecord* path, int byFrames);
void ChPathDrawTangents(ChPathRecord* path);
void ChPathDrawHandles(ChPathRecord* path, ChCameraRecord* camera, int kind);
int ChPathHandlesPick(ChPathRecord* path, ChCameraRecord* camera, int withTangents, int* kind,
                      int* index);
int ChPathPick(ChPathRecord* path, ChCameraRecord* camera);
int ChPathArrayPick(ChPathRecord** paths, int count, ChCameraRecord* camera, int* index);
