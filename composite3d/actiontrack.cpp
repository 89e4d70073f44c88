// The 3D page's tracker link: the button's checks and run, the frame readers given to the
// engine, and the transfers of tracked positions into surfaces and axes.
#include "composite3d/actiontrack.h"
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actionlinks.h"
#include "composite3d/actionpage.h"
#include "composite3d/layers.h"

#include "base/error.h"
#include "base/log.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "reels/roles.h"
#include "scene/coAxis.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Checks what is designated, runs a tracking engine over the frames, and turns the tracks into
// channel keys. ActionStabilizer calls ActionTrackFindTargets to fill the shared T, opens the two
// engines on first use and starts a run with a frame reader and RunEnded. When the run is over,
// RunEnded picks the engine again from the menu and mode globals and hands it to the surface or
// the axis transfer. Both transfers read T, so it must have been filled before they are called.
// Positions come out of the hooks as pixels and are mostly centred on the frame before they are
// keyed.
ActionTrackHookTable ActionTrackHooks = {};

namespace {

constexpr int TrERR_NOT_BILINEAR = 467, TrERR_NO_SURFACE_LAYER = 468, TrERR_NO_AXIS = 469;
constexpr double TrDEGREES = 180.0 / 3.141592653589793;
// Distances below this count as zero, which keeps coincident trackers away from the angle and from
// the division by a length.
constexpr float TrNEAR = 0.0001f;
// The corners of the surface's 4 by 4 control grid that trackers 0 to 3 pin.
constexpr int TrGridCorner[4] = {3, 15, 0, 12};

// The targets found at the last press, and the two engines (the back and every axis; a layer's
// front for surfaces).
struct Targets {
    // Null, or -1 for the layer, means nothing suitable was designated, and the code below tests
    // for that before use. T doesn't own what it points to.
    CoNode* surfaceNode = nullptr;
    CoSurfaceData* surface = nullptr;
    CoNode* axisNode = nullptr;
    CoAxisData* axis = nullptr;
    int layer = -1;
    LayerRecord* layerRecord = nullptr;
} T;
void* Engines[2] = {nullptr, nullptr};
// The work areas of a run, as large as the engine is told, held until it ends.
std::vector<unsigned char> Work1, Work2;

struct Point {
    float x = 0, y = 0;
};

// A hook that isn't set gives (0, 0), as r starts at zero; Shift does the same.
Point Reference(void* engine, int k) {
    float r[2] = {0, 0};
    if (ActionTrackHooks.reference) ActionTrackHooks.reference(engine, k, r);
    return {r[0], r[1]};
}
Point Shift(void* engine, int k, int frame) {
    float s[2] = {0, 0};
    if (ActionTrackHooks.shift) ActionTrackHooks.shift(engine, k, frame, s);
    return {s[0], s[1]};
}
// The hook pointer is tested first, so with an empty table each tracker is simply inactive.
bool Active(void* engine, int k) {
    return ActionTrackHooks.active && ActionTrackHooks.active(engine, k);
}
// An inactive tracker reports 0 even if it still holds a track, so comparing this with a frame
// number is enough to leave it out.
int LastFrame(void* engine, int k) {
    return Active(engine, k) && ActionTrackHooks.lastFrame ? ActionTrackHooks.lastFrame(engine, k)
                                                           : 0;
}
// The tracked position, in pixels, and centred on the frame (x by the pixel aspect ratio).
Point Position(void* engine, int k, int frame) {
    // The shift is the reference less the tracked position, so subtracting it gives the position
    // back: reference 400 with shift -2 is a feature now at 402.
    const Point r = Reference(engine, k), s = Shift(engine, k, frame);
    return {r.x - s.x, r.y - s.y};
}
// The centre is that of the pixel indices: a width of 720 puts it at 359.5, so pixel 402 becomes
// 42.5. The aspect ratio is applied to x after centring, which leaves the centre at 0. Pass false
// where plain pixels are wanted.
Point Centred(Point p, bool aspect = true) {
    p.x -= (float(FrameWidth) - 1) / 2, p.y -= (float(FrameHeight) - 1) / 2;
    if (aspect) p.x *= GraphicsPixelAspectRatio;
    return p;
}
bool Apart(Point a, Point b) {
    return std::fabs(a.x - b.x) >= TrNEAR || std::fabs(a.y - b.y) >= TrNEAR;
}

void Linear(Channel* c) {
    if (c) ChSetInterpType(c, CH_INTERP_LINEAR);
}
void Reset(Channel* c, bool linear) {
    if (!c) return;
    ChReset(c);
    if (linear) Linear(c);
}
// The first n children of a vector channel (x, y, z).
std::vector<Channel*> Children(Channel* c, int n) {
    std::vector<Channel*> out;
    for (Channel* k = c ? ChGetChild(c) : nullptr; k && int(out.size()) < n; k = ChGetBrother(k))
        out.push_back(k);
    return out;
}

// A node can have several parents, so each one is compared.
bool ChildOf(CoNode* node, CoNode* parent) {
    if (!node || !parent) return false;
    for (int i = 0; i < CoNodeGetNumParents(node); ++i)
        if (CoNodeGetParent(node, i) == parent) return true;
    return false;
}

// Brings the node back to the page's current frame, because the transfers set values for a whole
// range of frames.
void Evaluate(CoNode* node) {
    if (node) ChCallUpdateCallback(CoNodeGetChannel(node), float(ActionFrame.value));
}

// Sets the frame numbers to -1, which matches no real frame, so that a front loaded earlier with
// other settings isn't taken for the one wanted now.
void ForgetFront() {
    if (T.layerRecord) {
        T.layerRecord->Front.CurrentFrame = -1;
        T.layerRecord->Front.CacheFrame = -1;
    }
    CurrentFrontFrame = -1;
}

// The engine's readers: the back with its slip and without its correction, and the target
// layer's front with its slip.
int ReadBack(int frame, void* buffer) {
    return ActionBackLoadFrame(buffer, frame, 1, 1);
}
// Gives 0 when there is no layer or the read fails. The frame arrives in the layer's own front
// buffer and is copied only if the engine asked for another place; ActionStabilizer passes that
// same buffer as the image, and memcpy must not be given overlapping areas.
int ReadFront(int frame, void* buffer) {
    ForgetFront();
    if (!T.layerRecord || !ActionLayerReadFront(T.layer, frame, 1)) return 0;
    if (buffer && buffer != T.layerRecord->Front.Buffer)
        std::memcpy(buffer, T.layerRecord->Front.Buffer, FrameByteSize);
    return 1;
}

// The engine is chosen by the same rule as at the start of the run: Engines[0] for the axis and
// for corner pins, Engines[1] for corner offsets. The transfer comes before the return to the
// page, so the page comes back with the new keys in place.
void RunEnded() {
    if (ActionSetMenu == ACTION_MENU_AXIS) {
        ActionTrackAxisTransfer(Engines[0]);
        if (ActionAxisTrackMode == 1) ForgetFront();
    } else {
        ActionTrackSurfaceTransfer(Engines[ActionSurfaceSetTrackMode ? 1 : 0]);
        if (ActionSurfaceSetTrackMode == 1) ForgetFront();
    }
    Work1 = {};
    Work2 = {};
    ActionReturnToPage(ActionFrame.value);
}

void* BackImage() {
    return ActionLayers ? ActionLayers->Back.Buffer : nullptr;
}

} // namespace

void ActionTrackFindTargets() {
    // Cleared first, so a target from an earlier press can't survive when nothing is designated
    // now.
    T = {};
    T.surfaceNode = ActionCurrentSurfaceNode();
    T.surface = T.surfaceNode ? CoSurfaceGet(T.surfaceNode) : nullptr;
    T.axisNode = ActionCurrentAxisNode();
    T.axis = T.axisNode ? CoAxisGet(T.axisNode) : nullptr;
    int layers[2] = {-1, -1}, used = 0;
    if (T.surfaceNode && CoNodeGetLayers(T.surfaceNode, layers, &used) && layers[0] >= 0) {
        T.layer = layers[0];
        T.layerRecord = ActionLayerGetFromIndex(T.layer);
    }
}

// In pin mode the centred positions go into the corners of the current grid, which is then added
// as a shape for that frame. In the other modes each corner's offset takes the pixel position as
// it is. The return on n <= 0 comes before any channel is touched.
void ActionTrackSurfaceTransfer(void* engine) {
    CoSurfaceData* s = T.surface;
    if (!T.surfaceNode || !s || !engine) return;
    int n = 0;
    // The longest track sets the range, so one tracker lost early doesn't cut the others short.
    for (int k = 0; k < 4; ++k)
        n = std::max(n, LastFrame(engine, k));
    if (n <= 0) return;
    const bool pin = ActionSurfaceSetTrackMode == 0;
    for (int j = 1; j <= n; ++j) {
        bool moved = false;
        for (int k = 0; k < 4; ++k) {
            // A tracker that has ended is skipped, and its corner stays in the current grid where
            // it last was. With tracks of 20 and 10 frames, shapes 11 to 20 repeat the short one's
            // position of frame 10.
            if (LastFrame(engine, k) < j) continue;
            if (pin) {
                const Point p = Centred(Position(engine, k, j));
                float* point = s->shapeSet.current.grid.point[TrGridCorner[k]];
                point[0] = p.x, point[1] = p.y, point[2] = 0;
                moved = true;
            } else {
                const Point p = Position(engine, k, j);
                CoSurfaceSetOffset(s, k, p.x, p.y, ActionAutoKeyMode, float(j));
            }
        }
        if (moved) CoSurfaceAddShape(s, float(j), 0, 0);
    }
    if (pin) Linear(s->channels[CO_SURF_SHAPE]);
    Evaluate(T.surfaceNode);
    Log("3D : %d tracked frames given to %s\n", n, CoNodeGetName(T.surfaceNode));
    ActionResultInvalidate();
}

// Tracker 0 gives the position, and without it nothing is done. The tests stand ahead of the
// resets, so an empty track doesn't wipe existing animation.
void ActionTrackAxisTransfer(void* engine) {
    CoAxisData* a = T.axis;
    if (!T.axisNode || !a || !engine || !Active(engine, 0)) return;
    const int n = LastFrame(engine, 0);
    if (n <= 0) return;
    CoNodeSetMotionPathMode(T.axisNode, 0);
    const std::vector<Channel*> position = Children(a->position, 3);
    // x, y and z all lose their old keys, but just x and y are made linear, as the track gives no
    // depth.
    for (size_t i = 0; i < position.size(); ++i)
        Reset(position[i], i < 2);
    // A surface elsewhere in the scene is not this axis's to move.
    CoSurfaceData* s = ChildOf(T.surfaceNode, T.axisNode) ? T.surface : nullptr;
    if (s) Reset(s->channels[CO_SURF_OFFSET], false);
    const int mode = ActionAxisTrackMode;
    if (mode == 1 && s) {
        // The axis is set once, at frame 1, to the centred reference, and the motion goes into the
        // surface's offset in the loop below.
        const Point r = Centred(Reference(engine, 0));
        CoAxisSetAttribute(a, CO_AXIS_POSITION_X, r.x, 1, 1);
        CoAxisSetAttribute(a, CO_AXIS_POSITION_X + 1, r.y, 1, 1);
        Linear(s->channels[CO_SURF_OFFSET]);
    }
    for (int j = 1; j <= n; ++j) {
        if (mode == 0) {
            const Point p = Centred(Position(engine, 0, j));
            CoAxisSetAttribute(a, CO_AXIS_POSITION_X, p.x, 1, float(j));
            CoAxisSetAttribute(a, CO_AXIS_POSITION_X + 1, p.y, 1, float(j));
            continue;
        }
        // The offset d - r is the centred position with its sign turned. With reference 400, width
        // 720 and the feature at 402, d is -2, r is 40.5 and the offset is -42.5; added to an axis
        // at 40.5 that leaves -2, which cancels the feature's move of +2.
        const Point r = Centred(Reference(engine, 0), false), d = Shift(engine, 0, j);
        if (s) {
            CoSurfaceSetAttribute(s, 16, d.x - r.x, 1, float(j));
            CoSurfaceSetAttribute(s, 17, d.y - r.y, 1, float(j));
        } else {
            // With no surface under the axis, the axis itself takes the bare shift and so moves
            // against the feature.
            CoAxisSetAttribute(a, CO_AXIS_POSITION_X, d.x, 1, float(j));
            CoAxisSetAttribute(a, CO_AXIS_POSITION_X + 1, d.y, 1, float(j));
        }
    }
    int rotate = 0, scale = 0;
    // Rotation and scale need a second tracked point. Without it both modes stay 0 and those
    // channels keep their keys.
    if (Active(engine, 1) && LastFrame(engine, 1) > 0) {
        rotate = ActionAxisRotateMode, scale = ActionAxisScalingMode;
        if (rotate) Reset(a->rotation, true);
        if (scale) Reset(a->scaling, true);
    }
    if (rotate || scale) {
        const Point p0 = Centred(Position(engine, 0, 1)), p1 = Centred(Position(engine, 1, 1));
        // Frame 1 is the measure for all later frames. If the two trackers coincide there, d0
        // stays 0 and scaling is skipped below, as there is no length to divide by.
        double a0 = 0, d0 = 0;
        if (Apart(p0, p1)) {
            a0 = std::atan2(double(p1.y - p0.y), double(p1.x - p0.x)) * TrDEGREES;
            d0 = std::hypot(double(p1.x - p0.x), double(p1.y - p0.y));
        }
        for (int j = 1; j <= n; ++j) {
            const Point q0 = Centred(Position(engine, 0, j)), q1 = Centred(Position(engine, 1, j));
            if (rotate) {
                double angle =
                    Apart(q0, q1)
                        ? std::atan2(double(q1.y - q0.y), double(q1.x - q0.x)) * TrDEGREES - a0
                        : -a0;
                // Mode 2 turns the other way, to undo the rotation instead of following it.
                if (rotate == 2) angle = -angle;
                CoAxisSetAttribute(a, CO_AXIS_ROTATION_X + 2, float(angle), 1, float(j));
            }
            if (scale && std::fabs(d0) >= TrNEAR) {
                const double d = std::hypot(double(q1.x - q0.x), double(q1.y - q0.y));
                // Mode 1 follows the change of distance and mode 2 undoes it: from 10 to 20 pixels
                // the factor is 2 or 0.5, keyed as 200 or 50 percent. In mode 2 a distance near
                // zero gives 1 instead of a division by zero.
                const double factor = scale == 2 ? (std::fabs(d) < TrNEAR ? 1.0 : d0 / d) : d / d0;
                for (int i = 0; i < 3; ++i)
                    CoAxisSetAttribute(a, CO_AXIS_SCALING_X + i, float(100 * factor), 1, float(j));
            }
        }
    }
    Evaluate(T.axisNode);
    if (s) Evaluate(T.surfaceNode);
    Log("3D : %d tracked frames given to %s\n", n, CoNodeGetName(T.axisNode));
    ActionResultInvalidate();
}

// Refusals come first, then the channel backup, then the engines, and last the run, so a refused
// press leaves channels and frame buffers as they were. The keys are written later, by RunEnded.
void ActionStabilizer() {
    if (!ActionTrackHooks.open || !ActionTrackHooks.track || !ActionTrackHooks.stabilise) {
        ActionNotAvailable("Tracker");
        return;
    }
    ActionTrackFindTargets();
    const bool frontOn = T.layerRecord && T.layerRecord->FrontMode;
    if (ActionSetMenu == ACTION_MENU_SURFACE) {
        // The next line uses T.surface, so Error has to leave the function here. A missing layer
        // is therefore reported before a wrong surface type.
        if (!T.surface || !frontOn) Error(TrERR_NO_SURFACE_LAYER);
        if (CoSurfaceGetType(T.surface) != CO_SURFACE_BILINEAR) Error(TrERR_NOT_BILINEAR);
    } else if (ActionSetMenu == ACTION_MENU_AXIS) {
        if (!T.axis) Error(TrERR_NO_AXIS);
        if (ActionAxisTrackMode == 1 && (!T.surface || !frontOn)) Error(TrERR_NO_SURFACE_LAYER);
    }
    ActionBackupChannels();
    // An engine is opened at the first press that needs it and kept; one that failed to open is
    // tried again at the next press.
    for (void*& e : Engines)
        if (!e) e = ActionTrackHooks.open(4);
    if (!Engines[0] || !Engines[1]) return;
    // The readers load frames with their own settings, so whatever was loaded before the run is
    // forgotten.
    CurrentBackFrame = -1;
    if (ActionLayers) ActionLayers->Back.CurrentFrame = -1;
    ForgetFront();
    if (GraphicsInitFlag) GraphicsBlankFrameUnInit();

    const long frame = long(FrameByteSize);
    const int first = ActionFrame.value, last = ActionFrames.value;
    void* front = T.layerRecord ? T.layerRecord->Front.Buffer : nullptr;
    int started = 0;
    // An axis mode other than 0 stabilises the layer's front on Engines[0]. The work areas are
    // sized to match the byte counts passed beside them, so change both together.
    if (ActionSetMenu == ACTION_MENU_AXIS && ActionAxisTrackMode != 0) {
        Work1.assign(size_t(5 * frame), 0);
        Work2.assign(size_t(frame), 0);
        started = ActionTrackHooks.stabilise(Engines[0], front, FrameWidth, ActionAccumBuffer,
                                             FrameK, ActionViewerBuffer, Work1.data(), 5 * frame,
                                             Work2.data(), frame, first, last, ReadFront, RunEnded);
    } else {
        // True for corner offsets alone; corner pins and the axis in mode 0 follow the back.
        const bool onFront = ActionSetMenu != ACTION_MENU_AXIS && ActionSurfaceSetTrackMode != 0;
        Work1.assign(size_t(6 * frame), 0);
        Work2.assign(size_t(2 * frame), 0);
        started = ActionTrackHooks.track(Engines[onFront ? 1 : 0], onFront ? front : BackImage(),
                                         FrameWidth, ActionViewerBuffer, Work1.data(), 6 * frame,
                                         Work2.data(), 2 * frame, first, last,
                                         onFront ? ReadFront : ReadBack, RunEnded);
    }
    // A refused run doesn't reach RunEnded, so the work areas are emptied here.
    if (!started) {
        Work1 = {};
        Work2 = {};
    }
}
