// The scene editor: the interactive front of one scene database. It owns the database, five
// cameras (an animated perspective camera whose values are channels of the scene, three
// orthographic views along the axes and the schematic view), a trackball and a channel editor
// holding every channel of the scene; it keeps the editing state and draws the scene through the
// current camera. The owning page sets its viewport, camera, frame and modes and redraws when the
// expose callback asks. Main process only.
#pragma once

#include <cstdint>

struct Channel;
struct ChCameraRecord;
struct ChTrackballRecord;
struct ChannelEditorRecord;
struct CoDatabase;
struct CoNode;
struct CoEditor;

using CoEditorExposeFunction = void (*)(CoEditor* editor, int interactive, int swap);
using CoEditorHierarchyFunction = int (*)(CoEditor* editor, CoNode* parent, CoNode* child,
                                          int cut);

constexpr int CO_EDITOR_CAMERAS = 5;
constexpr int CO_EDITOR_SCHEMATIC = 4;

enum CoEditMode : int32_t {
    CO_EDIT_SELECT = 0,
    CO_EDIT_MOVE = 1,
    CO_EDIT_NONE = 2,
    CO_EDIT_DELETE_PART = 3,
    CO_EDIT_TRANSLATE = 4,
    CO_EDIT_ROTATE = 5,
    CO_EDIT_PARENT = 6,
    CO_EDIT_CHILD = 7,
    CO_EDIT_CUT = 8,
    CO_EDIT_PAN = 9,
    CO_EDIT_ZOOM = 10,
    CO_EDIT_ORBIT = 11,
    CO_EDIT_BREAK_TANGENTS = 12,
    CO_EDIT_AUTO_TANGENTS = 13,
    CO_EDIT_MODES = 14,
};

struct CoEditor {
    CoDatabase* database;
    int32_t editMode;
    int32_t currentCamera;
    ChCameraRecord* cameras[CO_EDITOR_CAMERAS];
    Channel* cameraChannel; // group "camera" under the root node's channel
    Channel* positionChannel;
    Channel* interestChannel;
    Channel* fovChannel;
    Channel* rollChannel;
    Channel* nearChannel;
    Channel* farChannel;
    int32_t lighting;
    int32_t icons;
    int32_t autoKey;
    float currentFrame;
    int32_t gridPlane; // 0 none, 1 XY, 2 XZ, 3 YZ
    int32_t gridSize;
    int32_t gridStep;
    int32_t cameraPlane;
    int32_t snap;
    float snapStep;
    ChTrackballRecord* trackball;
    CoEditorExposeFunction exposeCallback;
    void* clientData;
    int32_t viewport[4]; // x1, x2, y1, y2 inclusive
    ChannelEditorRecord* channelEditor;
    CoEditorHierarchyFunction hierarchyCallback;
};

void CoEditorSetAspectRatio(float ratio);
void CoEditorSetDottedLineStyle(int pattern);

CoEditor* CoEditorAllocate();
void CoEditorDispose(CoEditor** editor);

void CoEditorSetViewport(CoEditor* editor, int x1, int x2, int y1, int y2);
void CoEditorGetViewport(CoEditor* editor, int* x1, int* x2, int* y1, int* y2);
void CoEditorSetCamera(CoEditor* editor, int index);
ChCameraRecord* CoEditorGetCamera(CoEditor* editor, int index);
ChCameraRecord* CoEditorGetCurrentCamera(CoEditor* editor);

void CoEditorCameraSetAttribute(CoEditor* editor, int attribute, float value, int key);
float CoEditorCameraGetAttribute(CoEditor* editor, int attribute);
void CoEditorCameraReset(CoEditor* editor, float eyeZ, float fov, float near, float far);
Channel* CoEditorCameraGetChannel(CoEditor* editor);

void CoEditorSetEditMode(CoEditor* editor, int mode);
// CO_EDIT_MODES for a null editor.
int CoEditorGetEditMode(CoEditor* editor);
void CoEditorSetAutoKey(CoEditor* editor, int on);
void CoEditorSetCurrentFrame(CoEditor* editor, float frame);
float CoEditorGetCurrentFrame(CoEditor* editor);
void CoEditorSetGrid(CoEditor* editor, int plane, int halfExtent, int step);
void CoEditorSetCameraPlane(CoEditor* editor, int constraint);
void CoEditorSetSnapMode(CoEditor* editor, int on, float step);
void CoEditorSetIcons(CoEditor* editor, int on);

void CoEditorSetExposeCallback(CoEditor* editor, CoEditorExposeFunction function, void* data);
void CoEditorSetClientData(CoEditor* editor, void* data);
void* CoEditorGetClientData(CoEditor* editor);
// Without an expose callback the editor draws itself at level 2.
void CoEditorCallExposeCallback(CoEditor* editor, int interactive, int swap);
void CoEditorSetHierarchyCallback(CoEditor* editor, CoEditorHierarchyFunction function);
// 1 (go ahead) without an editor or a callback.
int CoEditorCallHierarchyCallback(CoEditor* editor, CoNode* parent, CoNode* child, int cut);
void CoEditorChannelExposeCallback(ChannelEditorRecord* channelEditor, int first, int second);

CoDatabase* CoEditorGetDatabase(CoEditor* editor);
CoNode* CoEditorGetRoot(CoEditor* editor);
ChannelEditorRecord* CoEditorGetChannelEditor(CoEditor* editor);

void CoEditorDraw(CoEditor* editor, int level, int swap);
void CoEditorRender(CoEditor* editor, int a, int b);

void coEditorBackupChannels(CoEditor* editor);
// Writes an interactive change of camera 0 back into its channels, keyed with auto key; values
// that moved by less than 1e-4 are left alone.
void coEditorCameraToChannels(CoEditor* editor, ChCameraRecord* camera);
// Snaps x, y and z to the editor's step when snapping is on; a step of 0 snaps nothing.
void coEditorSnap(CoEditor* editor, float point[3]);
// One coordinate to a multiple of step: b = value / step + 0.5, then the integer part of b, or
// of b - 1 when b is negative (so -25 snaps to 0 and -75 to -100 with a step of 50).
float coEditorSnapValue(float value, float step);
