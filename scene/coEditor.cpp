// The scene editor record: allocation and disposal, the five cameras and the channels of the
// animated camera with their write-back, the settings and callbacks, and drawing the view.
#include "coEditor.h"

#include "coDraw.h"
#include "coEditorPen.h"
#include "coNode.h"

#include "chanedit/camera.h"
#include "chanedit/canvas.h"
#include "chanedit/chdraw.h"
#include "chanedit/editor.h"
#include "chanedit/trackball.h"
#include "channel/channel.h"
#include "channel/vectorchannel.h"
#include "display/xgraphics.h"

#include <GL/gl.h>

#include <cfloat>
#include <cmath>
#include <new>

namespace {

// Shared by all editors. A change reaches the cameras only when they are made or when
// CoEditorSetViewport runs.
float aspectRatio = 1.0f;
// GL draws only where a bit of the pattern is set, so with the initial 0 the grid lines stay
// invisible until CoEditorSetDottedLineStyle is called.
uint16_t dottedLine = 0;

// Channel-editor mode of each edit mode.
constexpr int kChannelEditorMode[CO_EDIT_MODES] = {3, 0, 1, 2, 6, 0, 0, 0, 0, 9, 10, 0, 0, 0};

// Gives half extents: the default viewport, 0 to 1023 in height, yields h = 511.5, and w is h
// times the aspect ratio.
void OrthoWindow(const CoEditor* e, float* w, float* h) {
    *h = float(e->viewport[3] - e->viewport[2]) * 0.5f;
    *w = *h * aspectRatio;
}

// Sizes the window so that one scene unit covers one pixel: the default 1280 by 1024 viewport
// gives -640..640 by -512..512. It also recentres the camera on the origin, so each viewport
// change discards a panned schematic view.
void SchematicWindow(CoEditor* e) {
    ChCameraRecord* c = e->cameras[CO_EDITOR_SCHEMATIC];
    if (!c) return;
    const float W = float(e->viewport[1] - e->viewport[0] + 1) * 0.5f;
    const float H = float(e->viewport[3] - e->viewport[2] + 1) * 0.5f;
    ChCameraSetOrtho(c, 0, -W, W, -H, H, 1, 10000);
    ChCameraSetPosition(c, 0, 0, 5000);
    ChCameraSetPointOfInterest(c, 0, 0, 0);
}

// Camera 0 is the perspective one, 1 to 3 look along the z, x and y axes, and the last is the
// schematic. Reads the viewport, which must be set before.
void MakeCameras(CoEditor* e) {
    static const float eyes[CO_EDITOR_CAMERAS][3] = {
        {0, 0, 1000}, {0, 0, 5000}, {5000, 0, 0}, {0, 5000, 0}, {0, 0, 5000}};
    float w, h;
    OrthoWindow(e, &w, &h);
    const float origin[3] = {0, 0, 0};
    for (int i = 0; i < CO_EDITOR_CAMERAS; ++i) {
        ChCameraRecord* c = ChCameraAllocate();
        e->cameras[i] = c;
        // The slot stays null, and CoEditorSetViewport and CoEditorDispose skip it.
        if (!c) continue;
        ChCameraSetViewport(c, e->viewport[0], e->viewport[1], e->viewport[2], e->viewport[3]);
        if (i == 0)
            ChCameraSetPerspective(c, 40, aspectRatio, 1, 10000);
        else if (i < CO_EDITOR_SCHEMATIC)
            ChCameraSetOrtho(c, i - 1, -w, w, -h, h, 1, 10000);
        if (i == CO_EDITOR_SCHEMATIC) {
            SchematicWindow(e);
        } else {
            ChCameraSetPosition(c, eyes[i][0], eyes[i][1], eyes[i][2]);
            ChCameraSetPointOfInterest(c, 0, 0, 0);
        }
        if (i >= 1 && i <= 3) ChCameraZoom(c, 2.0f);
        ChCameraSetAutoWorkingPlane(c, origin, 0);
    }
}

// Camera 0 follows its channels whenever one of them is evaluated.
int CameraUpdate(Channel* channel, float frame) {
    auto* e = static_cast<CoEditor*>(ChGetClientData(channel));
    // Groups are ignored: only the evaluation of a single value channel moves the camera.
    if (!e || !e->cameras[0] || ChIsGroup(channel)) return 0;
    // The channel has to take its value for this frame before the values are read below.
    ChUpdateMotion(channel, frame);
    float position[3], interest[3];
    ChVectorGetCurrentValue(e->positionChannel, position);
    ChVectorGetCurrentValue(e->interestChannel, interest);
    ChCameraRecord* c = e->cameras[0];
    // Attributes 0 to 2 are the position, 3 to 5 the point of interest, 6 roll, 7 field of view, 9
    // near and 10 far. AttributeChannel and coEditorCameraToChannels use the same numbers, so all
    // three must change together.
    for (int k = 0; k < 3; ++k) {
        ChCameraSetAttribute(c, k, position[k]);
        ChCameraSetAttribute(c, 3 + k, interest[k]);
    }
    ChCameraSetAttribute(c, 6, ChGetCurrentValue(e->rollChannel));
    ChCameraSetAttribute(c, 7, ChGetCurrentValue(e->fovChannel));
    ChCameraSetAttribute(c, 9, ChGetCurrentValue(e->nearChannel));
    ChCameraSetAttribute(c, 10, ChGetCurrentValue(e->farChannel));
    return 0;
}

// Any k other than 0 or 1 gives the z channel.
Channel* VectorLeaf(Channel* v, int k) {
    return k == 0 ? ChVectorGetX(v) : k == 1 ? ChVectorGetY(v) : ChVectorGetZ(v);
}

// The channel behind a camera attribute, or null.
Channel* AttributeChannel(CoEditor* e, int attribute) {
    // Without a scene root, or when the group could not be allocated, there are no camera channels
    // at all. Attribute 8 has none in any case.
    if (!e->cameraChannel) return nullptr;
    if (attribute >= 0 && attribute <= 2) return VectorLeaf(e->positionChannel, attribute);
    if (attribute >= 3 && attribute <= 5) return VectorLeaf(e->interestChannel, attribute - 3);
    switch (attribute) {
    case 6:
        return e->rollChannel;
    case 7:
        return e->fovChannel;
    case 9:
        return e->nearChannel;
    case 10:
        return e->farChannel;
    default:
        return nullptr;
    }
}

// Builds the group "camera" under the scene root's channel. Camera 0 must already exist, because
// the callback run at the end writes to it.
void MakeCameraChannels(CoEditor* e, Channel* root) {
    Channel* g = ChAllocate("camera");
    if (!g) return;
    e->cameraChannel = g;
    e->positionChannel = ChVectorAllocate("position");
    e->interestChannel = ChVectorAllocate("interest");
    e->rollChannel = ChAllocate("roll");
    e->fovChannel = ChAllocate("fov");
    e->nearChannel = ChAllocate("near");
    e->farChannel = ChAllocate("far");
    for (Channel* c : {e->positionChannel, e->interestChannel, e->rollChannel, e->fovChannel,
                       e->nearChannel, e->farChannel})
        ChSetFather(c, g);
    ChSetDefaultValue(e->fovChannel, 40);
    ChSetDefaultValue(e->rollChannel, 0);
    ChSetDefaultValue(e->nearChannel, 1);
    ChSetDefaultValue(e->farChannel, 10000);
    // At 0 or 180 degrees a perspective projection breaks down, and the near plane must stay above
    // 0, hence these limits.
    ChSetValueClipping(e->fovChannel, 1, 0.5f, 179.5f);
    ChSetValueClipping(e->nearChannel, 1, 0.01f, FLT_MAX);
    ChSetValueClipping(e->farChannel, 1, 0.02f, FLT_MAX);
    ChResetToDefault(g);
    ChSetCollapsed(g, 1);
    ChSetUpdateCallbackRec(g, CameraUpdate, e);
    ChSetFather(g, root);
    ChCallUpdateCallback(g, 0);
}

void SetUpChannelEditor(CoEditor* e, Channel* root) {
    ChannelEditorRecord* ce = e->channelEditor;
    CeSetPrefFlag(ce, 6, 1);
    CeSetEditMode(ce, 0);
    CeInitTrackDisplay(ce, 20, 18);
    CcSetXGridStep(CeGetTrackCanvas(ce), 1.0f);
    CcSetYGridStep(CeGetTrackCanvas(ce), 0);
    // The root is null when the database could not be allocated; the channel editor then starts
    // empty and no camera channels are made.
    if (root) {
        CeAddChannel(ce, root);
        CeSetTopLevelChannel(ce, root);
        MakeCameraChannels(e, root);
    }
    CeSetExposeCallback(ce, CoEditorChannelExposeCallback, e);
    CeSetValueUpdateCallback(ce, coEditorValueDrag);
    // Comes last so that the backup is taken with the camera channels in place.
    CeBackupChannel(ce);
}

void Grid(CoEditor* e) {
    // Plane 0 turns the grid off in every view, including those that choose their own axis.
    if (!e->gridPlane) return;
    glColor4ub(63, 63, 63, 255);
    glLineStipple(1, dottedLine);
    glEnable(GL_LINE_STIPPLE);
    char axis = 0;
    // The schematic and the axis views always lay the grid across their line of sight. Only the
    // perspective camera follows gridPlane: 1 gives z, 2 gives y, 3 gives x, and anything else
    // draws no grid.
    switch (e->currentCamera) {
    case CO_EDITOR_SCHEMATIC:
    case 1:
        axis = 'z';
        break;
    case 2:
        axis = 'x';
        break;
    case 3:
        axis = 'y';
        break;
    default:
        axis = e->gridPlane == 1 ? 'z' : e->gridPlane == 2 ? 'y' : e->gridPlane == 3 ? 'x' : 0;
    }
    if (axis) ChDrawGrid(e->gridSize, e->gridStep, axis);
    glDisable(GL_LINE_STIPPLE);
}

// Smoothed lines carry their coverage in alpha, so they need blending to show. Each call with true
// must be followed by one with false, or blending leaks into later drawing.
void Smooth(bool on) {
    if (on) {
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
        glDisable(GL_LINE_SMOOTH);
    }
}

} // namespace

void CoEditorSetAspectRatio(float ratio) {
    aspectRatio = ratio;
}
void CoEditorSetDottedLineStyle(int pattern) {
    // Only the low 16 bits are kept, the width of a GL stipple pattern.
    dottedLine = uint16_t(pattern);
}

// Returns null only when the record itself cannot be allocated; the database, channel editor and
// trackball may each be missing, so their users have to check. The database gets its camera from
// CoEditorSetCamera, and until that is called the 3D draws return without drawing.
CoEditor* CoEditorAllocate() {
    auto* e = new (std::nothrow) CoEditor{};
    if (!e) return nullptr;
    e->database = CoDatabaseAllocate();
    e->editMode = CO_EDIT_TRANSLATE;
    e->icons = 1;
    e->autoKey = 1;
    e->gridPlane = 2;
    e->gridSize = 2000;
    e->gridStep = 50;
    e->snapStep = 50.0f;
    e->viewport[0] = 0, e->viewport[1] = 1279, e->viewport[2] = 0, e->viewport[3] = 1023;
    // Has to precede the channel editor setup, which updates camera 0 from its new channels.
    MakeCameras(e);
    e->channelEditor = CeAllocate();
    if (e->channelEditor)
        SetUpChannelEditor(e, e->database ? CoNodeGetChannel(CoDatabaseGetRoot(e->database))
                                          : nullptr);
    e->trackball = ChTrackballAllocate();
    if (e->trackball) {
        ChTrackballSetAppData(e->trackball, e);
        ChTrackballSetExposeCallback(e->trackball, coEditorTrackballExpose);
    }
    return e;
}

void CoEditorDispose(CoEditor** editor) {
    if (!editor || !*editor) return;
    CoEditor* e = *editor;
    for (ChCameraRecord*& c : e->cameras)
        if (c) ChCameraDispose(&c);
    if (e->trackball) ChTrackballDispose(&e->trackball);
    if (e->database) CoDatabaseDispose(&e->database);
    if (e->channelEditor) CeDispose(&e->channelEditor);
    delete e;
    *editor = nullptr;
}

// Stores the bounds in the order x1, x2, y1, y2 and fits all cameras to them.
void CoEditorSetViewport(CoEditor* e, int x1, int x2, int y1, int y2) {
    if (!e) return;
    e->viewport[0] = x1, e->viewport[1] = x2, e->viewport[2] = y1, e->viewport[3] = y2;
    float w, h;
    OrthoWindow(e, &w, &h);
    for (int i = 0; i < CO_EDITOR_CAMERAS; ++i) {
        ChCameraRecord* c = e->cameras[i];
        if (!c) continue;
        ChCameraSetViewport(c, x1, x2, y1, y2);
        // The perspective camera keeps its own field of view, near and far, which may be animated;
        // only the aspect ratio is new.
        if (i == 0)
            ChCameraSetPerspective(c, ChCameraGetAttribute(c, 7), aspectRatio,
                                   ChCameraGetAttribute(c, 9), ChCameraGetAttribute(c, 10));
        else if (i < CO_EDITOR_SCHEMATIC)
            ChCameraSetOrtho(c, ChCameraGetOrthoType(c), -w, w, -h, h, 1, 10000);
        else
            SchematicWindow(e);
    }
}

void CoEditorGetViewport(CoEditor* e, int* x1, int* x2, int* y1, int* y2) {
    if (!e) return;
    if (x1) *x1 = e->viewport[0];
    if (x2) *x2 = e->viewport[1];
    if (y1) *y1 = e->viewport[2];
    if (y2) *y2 = e->viewport[3];
}

// Keeps the editor's index, the database's schematic switch and the database's camera in step, so
// drawing and picking use the same view. An index out of range changes nothing.
void CoEditorSetCamera(CoEditor* e, int index) {
    if (!e || index < 0 || index >= CO_EDITOR_CAMERAS) return;
    e->currentCamera = index;
    CoDatabaseSetSchematic(e->database, index == CO_EDITOR_SCHEMATIC);
    CoDatabaseSetCamera(e->database, e->cameras[index]);
}

ChCameraRecord* CoEditorGetCamera(CoEditor* e, int index) {
    return e && index >= 0 && index < CO_EDITOR_CAMERAS ? e->cameras[index] : nullptr;
}

ChCameraRecord* CoEditorGetCurrentCamera(CoEditor* e) {
    return e ? e->cameras[e->currentCamera] : nullptr;
}

// Writes to the animated camera 0, whichever view is current. An attribute with a channel is also
// stored there, and keyed only when both the caller and the autoKey setting ask for it.
void CoEditorCameraSetAttribute(CoEditor* e, int attribute, float value, int key) {
    if (!e || !e->cameras[0]) return;
    ChCameraSetAttribute(e->cameras[0], attribute, value);
    Channel* c = AttributeChannel(e, attribute);
    // Attributes without a channel stop here: the camera has the value, but it cannot be animated.
    if (!c) return;
    ChSetValue(c, value);
    if (key && e->autoKey) ChKey(c, e->currentFrame, 1);
    // Runs CameraUpdate, so that the camera and its channels agree again.
    ChCallUpdateCallback(c, e->currentFrame);
}

float CoEditorCameraGetAttribute(CoEditor* e, int attribute) {
    return e && e->cameras[0] ? ChCameraGetAttribute(e->cameras[0], attribute) : 0.0f;
}

// Discards the animation and gives new defaults to the z position, field of view, near and far.
// Other channels return to the defaults they already had.
void CoEditorCameraReset(CoEditor* e, float eyeZ, float fov, float near, float far) {
    if (!e || !e->cameraChannel) return;
    Channel* g = e->cameraChannel;
    ChClear(g);
    // Clears the way for uniform curves: the interpolation is set on the group and on each value
    // channel in turn.
    for (Channel* c : {g, VectorLeaf(e->positionChannel, 0), VectorLeaf(e->positionChannel, 1),
                       VectorLeaf(e->positionChannel, 2), VectorLeaf(e->interestChannel, 0),
                       VectorLeaf(e->interestChannel, 1), VectorLeaf(e->interestChannel, 2),
                       e->rollChannel, e->fovChannel, e->nearChannel, e->farChannel}) {
        ChSetInterpType(c, CH_INTERP_HERMITE);
        ChSetExtrapType(c, CH_EXTRAP_CONSTANT);
    }
    ChSetDefaultValue(VectorLeaf(e->positionChannel, 2), eyeZ);
    ChSetDefaultValue(e->fovChannel, fov);
    ChSetDefaultValue(e->nearChannel, near);
    ChSetDefaultValue(e->farChannel, far);
    ChResetToDefault(g);
    ChSetCollapsed(g, 1);
    ChCallUpdateCallback(g, 0);
}

Channel* CoEditorCameraGetChannel(CoEditor* e) {
    return e ? e->cameraChannel : nullptr;
}

void CoEditorSetEditMode(CoEditor* e, int mode) {
    if (!e) return;
    // The mode is stored as given, but only one inside the table reaches the channel editor; mode
    // 0, for instance, becomes its mode 3.
    e->editMode = mode;
    if (mode >= 0 && mode < CO_EDIT_MODES)
        CeSetEditMode(e->channelEditor, kChannelEditorMode[mode]);
}

int CoEditorGetEditMode(CoEditor* e) {
    // CO_EDIT_MODES is one past the last mode, so a null editor cannot be mistaken for a real
    // mode.
    return e ? e->editMode : CO_EDIT_MODES;
}

void CoEditorSetAutoKey(CoEditor* e, int on) {
    if (e) e->autoKey = on;
}

void CoEditorSetCurrentFrame(CoEditor* e, float frame) {
    if (!e) return;
    // This is the frame at which later camera edits set their keys; the channel editor's display
    // follows it.
    e->currentFrame = frame;
    if (e->channelEditor) CeSetCurrentFrame(e->channelEditor, frame);
}

float CoEditorGetCurrentFrame(CoEditor* e) {
    return e ? e->currentFrame : 0.0f;
}

void CoEditorSetGrid(CoEditor* e, int plane, int halfExtent, int step) {
    if (!e) return;
    e->gridPlane = plane;
    e->gridSize = halfExtent;
    e->gridStep = step;
}

void CoEditorSetCameraPlane(CoEditor* e, int constraint) {
    if (e) e->cameraPlane = constraint;
}

void CoEditorSetSnapMode(CoEditor* e, int on, float step) {
    if (!e) return;
    e->snap = on;
    e->snapStep = step;
}

void CoEditorSetIcons(CoEditor* e, int on) {
    if (e) e->icons = on;
}

// Replaces the client data too. It shares one field with CoEditorSetClientData, so whichever is
// called last wins.
void CoEditorSetExposeCallback(CoEditor* e, CoEditorExposeFunction function, void* data) {
    if (!e) return;
    e->exposeCallback = function;
    e->clientData = data;
}

void CoEditorSetClientData(CoEditor* e, void* data) {
    if (e) e->clientData = data;
}

void* CoEditorGetClientData(CoEditor* e) {
    return e ? e->clientData : nullptr;
}

// Redraws through the application's callback if there is one, which then has to do the drawing
// itself; otherwise draws directly at level 2 and ignores interactive.
void CoEditorCallExposeCallback(CoEditor* e, int interactive, int swap) {
    if (!e) return;
    if (e->exposeCallback)
        e->exposeCallback(e, interactive, swap);
    else
        CoEditorDraw(e, 2, swap);
}

void CoEditorSetHierarchyCallback(CoEditor* e, CoEditorHierarchyFunction function) {
    if (e) e->hierarchyCallback = function;
}

int CoEditorCallHierarchyCallback(CoEditor* e, CoNode* parent, CoNode* child, int cut) {
    // With no callback installed the answer is 1; otherwise the callback decides.
    if (!e || !e->hierarchyCallback) return 1;
    return e->hierarchyCallback(e, parent, child, cut);
}

void CoEditorChannelExposeCallback(ChannelEditorRecord* ce, int first, int second) {
    auto* e = static_cast<CoEditor*>(CeGetClientData(ce));
    if (!e) return;
    // The frame may have been moved in the channel editor, so it is copied over before the redraw.
    CoEditorSetCurrentFrame(e, CeGetCurrentFrame(ce));
    // The channel editor passes its two values in the opposite order: the second is interactive,
    // the first is swap.
    CoEditorCallExposeCallback(e, second, first);
}

CoDatabase* CoEditorGetDatabase(CoEditor* e) {
    return e ? e->database : nullptr;
}
CoNode* CoEditorGetRoot(CoEditor* e) {
    return e ? CoDatabaseGetRoot(e->database) : nullptr;
}
ChannelEditorRecord* CoEditorGetChannelEditor(CoEditor* e) {
    return e ? e->channelEditor : nullptr;
}

// Needs a valid editor whose current camera exists, as neither is checked.
void CoEditorDraw(CoEditor* e, int level, int swap) {
    ChCameraRecord* camera = e->cameras[e->currentCamera];
    ChCameraViewport(camera);
    ChCameraSetup(camera);
    if (e->currentCamera == CO_EDITOR_SCHEMATIC) {
        glDisable(GL_DEPTH_TEST);
        Grid(e);
        Smooth(true);
        // Reaches the schematic view because CoEditorSetCamera set the database's switch along
        // with this camera index.
        CoDrawAll(e->database, 0, 0, level, 0, -1);
        Smooth(false);
    } else {
        const int m = e->editMode;
        // The handle and icon flags are set afresh on every draw, so a change of edit mode or icon
        // setting shows with the next redraw and changes made to these flags elsewhere do not
        // last.
        if (m == CO_EDIT_SELECT || m == CO_EDIT_MOVE || m == CO_EDIT_BREAK_TANGENTS ||
            m == CO_EDIT_AUTO_TANGENTS)
            CoNodeFlagAll(e->database, CO_HANDLES);
        else
            CoNodeUnFlagAll(e->database, CO_HANDLES);
        if (e->icons)
            CoNodeUnFlagAll(e->database, CO_ICONS_OFF);
        else
            CoNodeFlagAll(e->database, CO_ICONS_OFF);
        glClear(GL_DEPTH_BUFFER_BIT);
        if (e->icons) Grid(e);
        // Solid geometry goes first, lit if lighting is on; the axes and light symbols follow
        // unlit, and only with icons on.
        CoDrawConditional(e->database, 0, e->lighting, level, 1);
        if (e->icons) CoDrawConditional(e->database, 0, 0, level, 2);
        ChCameraViewport(camera);
        ChCameraSetup(camera);
        // The camera figure and the trackball are drawn without a depth test so that geometry
        // cannot cover them.
        glDisable(GL_DEPTH_TEST);
        if (e->icons) {
            Smooth(true);
            glColor4ub(31, 144, 31, 255);
            // Camera 0 is shown only from the other views, since its figure makes no sense seen
            // through itself.
            if (e->currentCamera != 0 && e->cameras[0]) {
                ChCameraDrawEye(e->cameras[0], 80);
                ChCameraDrawFustrum(e->cameras[0]);
                ChCameraDrawPoi(e->cameras[0], 48);
            }
            coEditorDrawTrackball(e);
            Smooth(false);
        }
    }
    if (swap) swapbuffers();
}

// Clears depth but not colour and does not swap, so both are up to the caller. Unlike CoEditorDraw
// it adds no grid, camera figure or trackball.
void CoEditorRender(CoEditor* e, int a, int b) {
    glClear(GL_DEPTH_BUFFER_BIT);
    CoDrawAll(e->database, 1, e->lighting, 4, a, b);
    glDisable(GL_DEPTH_TEST);
}

void coEditorBackupChannels(CoEditor* e) {
    if (e && e->channelEditor) CeBackupChannel(e->channelEditor);
}

// The reverse of CameraUpdate: after camera 0 was moved directly, the differing values are copied
// into its channels, and keyed when autoKey is on. Other cameras have no channels and are ignored.
void coEditorCameraToChannels(CoEditor* e, ChCameraRecord* camera) {
    if (!e || !camera || camera != e->cameras[0] || !e->cameraChannel) return;
    for (int v = 0; v < 2; ++v) {
        Channel* vector = v == 0 ? e->positionChannel : e->interestChannel;
        float now[3], cam[3];
        ChVectorGetCurrentValue(vector, now);
        bool changed = false;
        for (int k = 0; k < 3; ++k) {
            // Vector 0 maps to attributes 0 to 2 and vector 1 to 3 to 5.
            cam[k] = ChCameraGetAttribute(camera, 3 * v + k);
            // The tolerance keeps rounding noise from setting keys on channels that did not really
            // move. One changed component is enough to store and key the whole vector.
            if (std::fabs(cam[k] - now[k]) >= 1e-4f) changed = true;
        }
        if (!changed) continue;
        ChVectorSetValue(vector, cam);
        if (e->autoKey) ChKey(vector, e->currentFrame, 1);
    }
    const struct {
        Channel* channel;
        int attribute;
    } scalars[] = {
        {e->fovChannel, 7}, {e->rollChannel, 6}, {e->nearChannel, 9}, {e->farChannel, 10}};
    for (const auto& s : scalars) {
        const float value = ChCameraGetAttribute(camera, s.attribute);
        if (std::fabs(ChGetCurrentValue(s.channel) - value) < 1e-4f) continue;
        ChSetValue(s.channel, value);
        if (e->autoKey) ChKey(s.channel, e->currentFrame, 1);
    }
}

// Rounds to a multiple of step: with step 50, 74 gives b = 1.98 and so 50, while 75 gives b = 2
// and so 100.
float coEditorSnapValue(float value, float step) {
    if (step == 0) return value; // no step, no snapping (rather than a division by zero)
    const double b = double(value) / double(step) + 0.5;
    // Truncation goes towards zero, so negative values are shifted down by one first: -60 with
    // step 50 gives b = -0.7, then -1.7, which truncates to -1 and yields -50 rather than 0.
    const double n = b >= 0 ? std::trunc(b) : std::trunc(b - 1);
    return float(n * double(step));
}

void coEditorSnap(CoEditor* e, float point[3]) {
    // With snapping off the point stays as it is; otherwise each coordinate is snapped in place on
    // its own.
    if (!e || !e->snap || !point) return;
    for (int k = 0; k < 3; ++k)
        point[k] = coEditorSnapValue(point[k], e->snapStep);
}
