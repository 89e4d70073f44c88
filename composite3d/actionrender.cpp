// Rendering of the 3D composite: the scene drawn by the scene editor through the current camera
// over the back, one screen tile at a time and read back, with jittered passes for
// anti-aliasing and sub-frame passes for motion blur averaged per tile (in memory unless the
// configuration asks for the display's accumulation buffer), fields half a frame apart
// interlaced; and the interactive view of the page's viewer.
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actioncorners.h"
#include "composite3d/actionpage.h"
#include "composite3d/layerprep.h"

#include "chanedit/camera.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "composite/render.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "geometry/phedron.h"
#include "ip/ipinit.h"
#include "ip/ipinterlace.h"
#include "ip/ipsoftacc.h"
#include "ipscreen/iptile.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "scene/coDraw.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

// ActionRender picks whole-frame or field rendering, and both go through ActionRenderFrame, which
// sets up GL and the camera and then walks the tiles. ActionRenderTile aims the camera at one
// tile, draws background and scene once per pass, and leaves the pixels in the caller's buffer.
// ActionDrawInteractive shares the same setup and scene drawing but makes a single pass straight
// into the viewer's area. The editor, the page's settings and the result buffer are shared
// globals. ActionSetFrame marks the result invalid, so code that wants to keep a render must
// validate it after its last frame change.
int ActionGraphicsAccumulation = 0;
// May be null, which means nobody asks for a stop: ActionRenderTile tests the pointer before it
// calls.
int (*ActionInterruptAsked)() = PointerGetUserInterrupt;
// Counts the passes of one tile, not of the frame. A tile that returns early for want of a camera
// or buffer leaves the old count.
int ActionLastTilePasses = 0;

namespace {

// A position inside one pixel, from 0 to 1 on both axes, with 0.5 at the centre.
struct Sample {
    float x, y;
};
// The array bounds a level at 16 samples; a level with more needs it enlarged along with the
// count.
struct SampleSet {
    int count;
    Sample points[16];
};

// Indexed by anti-aliasing level. The lone point of level 0 is the pixel's centre, so its jitter
// is zero and level 0 draws the unshifted picture.
const SampleSet SampleSets[ACTION_AA_LEVELS] = {
    {1, {{0.5f, 0.5f}}},
    {2, {{0.25f, 0.25f}, {0.75f, 0.75f}}},
    {4, {{0.35f, 0.25f}, {0.9f, 0.2f}, {0.1f, 0.8f}, {0.75f, 0.65f}}},
    {6,
     {{0.4646f, 0.4646f},
      {0.1313f, 0.7979f},
      {0.5353f, 0.8687f},
      {0.8687f, 0.5353f},
      {0.7979f, 0.1313f},
      {0.202f, 0.202f}}},
    {8,
     {{0.175f, 0.05f},
      {0.55f, 0.125f},
      {0.95f, 0.2f},
      {0.3f, 0.45f},
      {0.7f, 0.55f},
      {0.05f, 0.8f},
      {0.45f, 0.875f},
      {0.875f, 0.95f}}},
    {12,
     {{0.4167f, 0.625f},
      {0.9167f, 0.875f},
      {0.25f, 0.375f},
      {0.4167f, 0.125f},
      {0.75f, 0.125f},
      {0.0833f, 0.125f},
      {0.75f, 0.625f},
      {0.25f, 0.875f},
      {0.5833f, 0.375f},
      {0.9167f, 0.375f},
      {0.0833f, 0.625f},
      {0.5833f, 0.875f}}},
    {16,
     {{0.15f, 0.05f},
      {0.4f, 0.1f},
      {0.65f, 0.12f},
      {0.95f, 0.1f},
      {0.05f, 0.45f},
      {0.3f, 0.3f},
      {0.53f, 0.37f},
      {0.8f, 0.4f},
      {0.16f, 0.66f},
      {0.45f, 0.62f},
      {0.68f, 0.66f},
      {0.93f, 0.7f},
      {0.07f, 0.9f},
      {0.3f, 0.92f},
      {0.55f, 0.85f},
      {0.85f, 0.93f}}},
};

// Size of the array of times in ActionRenderTile, which passes it on as the limit
// ActionMotionTimes must not write past.
constexpr int MAX_MOTION_SAMPLES = 50;

ChCameraRecord* Camera() {
    return ActionEditor ? CoEditorGetCurrentCamera(ActionEditor) : nullptr;
}

bool Schematic() {
    return ActionSettings.CurrentCamera == CO_EDITOR_SCHEMATIC;
}

// The packed colour is taken from the top byte down as red, green, blue, alpha. The depth buffer
// is not cleared here; DrawScene passes that choice on through the CO_CLEAR_DEPTH flag.
void ClearToMenuColour(int k) {
    const uint32_t c = MenuColors[k].displayed;
    glClearColor(float((c >> 24) & 255) / 255.0f, float((c >> 16) & 255) / 255.0f,
                 float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void* BackBuffer() {
    return ActionLayers ? ActionLayers->Back.Buffer : nullptr;
}

// Asks for the mode and a buffer together, so a back that is switched on but has no image leaves
// just the cleared background.
bool BackOn() {
    return ActionLayers && ActionLayers->BackMode && BackBuffer();
}

// Puts GL in a known state before either kind of drawing. For a render it must run after
// RenderOffscreenBegin, because it asks whether the off-screen buffer is bound to decide whether
// to select the window's buffers.
void DrawBegin(bool interactive) {
    ReelReDraw = 1;
    gePHedronSetDefaultConcaveMode(0);
    if (!interactive && RenderOffscreenBound()) {
        // The 16-bit buffer stays bound for drawing and reading.
    } else {
        glDrawBuffer(interactive || GraphicsRGB ? GL_BACK : GL_FRONT);
        glReadBuffer(interactive || GraphicsRGB ? GL_BACK : GL_FRONT);
    }
    // ActionShowView masks alpha off before it calls the interactive drawing. Clears obey the mask
    // too, so all four channels are opened here first.
    glColorMask(1, 1, 1, 1);
    glMatrixMode(GL_MODELVIEW);
    glBlendFunc(GL_ONE, GL_ZERO);
    glAlphaFunc(GL_ALWAYS, 0);
    glDepthFunc(GL_LEQUAL);
    GraphicsScreen();
    if (interactive) ViewingGraphicsFrameMask();
}

void DrawEnd() {
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_ONE, GL_ZERO);
    glAlphaFunc(GL_ALWAYS, 0);
    glDisable(GL_DEPTH_TEST);
    GraphicsScreen();
}

// Flags the nodes whose layer has its matte on. The old flags go first, or a node whose matte was
// just switched off would keep its flag.
void FlagMatteNodes(CoDatabase* db) {
    CoNodeUnFlagAll(db, CO_LAYER_PROPERTY);
    for (int i = 0; i < CoDatabaseGetSize(db); ++i) {
        CoNode* n = CoDatabaseGetNode(db, i);
        const int layer = LayerOfNodeSlot(n, 0);
        LayerRecord* l = layer >= 0 ? ActionLayerGetFromIndex(layer) : nullptr;
        if (l && l->MatteMode) CoNodeFlag(n, CO_LAYER_PROPERTY);
    }
}

// Carries the page's settings over to the camera, editor and nodes before drawing. The early
// return also covers a null ActionEditor, since Camera gives null then, so the uses of it below
// need no test.
void CameraSetup(bool interactive) {
    ChCameraRecord* cam = Camera();
    if (!cam) return;
    if (interactive) {
        // The camera sees the frame where the viewer shows the image, at its zoom and pan; the
        // drawing keeps to the viewer's area.
        ViewingSetViewportExact(1);
        const Rect screen = ViewingGetViewport();
        float x1, y1, x2, y2;
        ViewingImageToWindowFloat(0, 0, &x1, &y1);
        ViewingImageToWindowFloat(float(FrameWidth), float(FrameHeight), &x2, &y2);
        // The viewport's ends are inclusive, hence the -1. Image edges that fall at 100.4 and
        // 500.6 round to 100 and 501, and the camera gets columns 100 to 500.
        ChCameraSetViewport(cam, int(std::lround(x1)), int(std::lround(x2)) - 1,
                            int(std::lround(y1)), int(std::lround(y2)) - 1);
        // A zoomed or panned image can reach past the viewer, so the mask is the viewer's
        // rectangle and not the camera's viewport.
        ChCameraSetScrMask(cam, 1, screen.x1, screen.x2, screen.y1, screen.y2);
        ChCameraUsePostMatrix(cam, 0);
    } else {
        ChCameraSetViewport(cam, 0, FrameWidth - 1, 0, FrameHeight - 1);
        ChCameraUsePostMatrix(cam, 0);
    }
    ChCameraSetAspect(cam, GraphicsScreenAspectRatio > 0 ? GraphicsScreenAspectRatio : 1.0f);
    CoSurfaceSetQuickStep(ActionQuickResolution.value);
    ActionEditor->lighting = ActionSettings.ShadingMode;
    CoEditorSetIcons(ActionEditor, ActionDrawIconsMode);
    CoDatabase* db = ActionDatabase();
    if (ActionSettings.TextureMode)
        CoNodeFlagAll(db, CO_DISPLAY_OPTION);
    else
        CoNodeUnFlagAll(db, CO_DISPLAY_OPTION);
    FlagMatteNodes(db);
}

// Replaces the whole-frame viewport of CameraSetup with the tile's own and switches the post
// matrix on. ActionRenderTile switches it off again when the tile is done, so later drawing is not
// left with a tile's projection.
void CameraForTile(ChCameraRecord* cam, int tile) {
    const Rect* vp = TileGetViewport(tile);
    ChCameraSetViewport(cam, vp->x1, vp->x2, vp->y1, vp->y2);
    ChCameraSetScrMask(cam, 1, vp->x1, vp->x2, vp->y1, vp->y2);
    float post[16];
    TileGetTilePostMatrix(tile, post);
    ChCameraSetPostMatrix(cam, post);
    ChCameraUsePostMatrix(cam, 1);
    ChCameraViewport(cam);
}

void DrawBackgroundOutput(int tile) {
    // glClear ignores the viewport but obeys the scissor box, so the tile's mask is set before
    // either clear.
    TileSetScrMask(tile);
    if (Schematic()) {
        ClearToMenuColour(1);
        return;
    }
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (BackOn()) lrectwriteTile(BackBuffer(), tile, CLR_FMT_RGB);
}

void DrawBackgroundInteractive() {
    ClearToMenuColour(Schematic() ? 1 : 7);
    if (BackOn() && !Schematic()) ViewingRectWriteBuffer(BackBuffer(), CLR_FMT_RGB);
}

// Draws the scene over a background already in place. Wireframe wins over the other choices, for a
// render as well as for the view; after it, render chooses between the editor's drawing and its
// full rendering, where quick and parity count.
void DrawScene(bool render, int quick, int parity) {
    CoDatabase* db = ActionDatabase();
    if (!db) return;
    if (ActionSettings.ZBufferMode == 0)
        CoNodeFlagAll(db, CO_CLEAR_DEPTH);
    else
        CoNodeUnFlagAll(db, CO_CLEAR_DEPTH);
    CoDrawSetShadowMix(ActionSettings.ZBufferMode == 2);
    if (ChCameraRecord* cam = Camera()) ChCameraSetup(cam);
    if (ActionSettings.WireframeMode) {
        CoSurfaceUpdateVertices(0);
        CoEditorDraw(ActionEditor, 1, 0);
        return;
    }
    CoSurfaceUpdateVertices(1);
    if (!render) {
        CoEditorDraw(ActionEditor, 2, 0);
    } else if (Schematic()) {
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        // Smoothed lines carry their coverage in alpha, so without blending their soft edges would
        // not show. DrawEnd puts the blend function back later.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        CoEditorRender(ActionEditor, 0, -1);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
    } else {
        CoEditorRender(ActionEditor, quick, parity);
    }
}

void ReadTile(void* buffer, int tile) {
    glReadBuffer(RenderReadBuffer());
    lrectreadTile(buffer, tile, CLR_FMT_RGB);
}

void DrawPass(int tile, int quick, int parity) {
    DrawBackgroundOutput(tile);
    DrawScene(true, quick, parity);
}

} // namespace

// ---- Samples and times --------------------------------------------------------------------------

int ActionSampleCountOf(int level) {
    return level >= 0 && level < ACTION_AA_LEVELS ? SampleSets[level].count : 1;
}

int ActionSampleCount() {
    return ActionSampleCountOf(ActionSettings.AntiAliasingLevel);
}

// Turns a table position into a shift from the pixel's centre, scaled by the softness. At level 1,
// sample 0 lies at 0.25, 0.25: softness 1 gives -0.25 on both axes and softness 2 gives -0.5.
int ActionSampleOffset(int i, float* dx, float* dy) {
    const int level = ActionSettings.AntiAliasingLevel;
    if (i < 0 || i >= ActionSampleCount()) {
        std::printf("Error: Sample %d Not Available\n", i);
        return 0;
    }
    // An unknown level counts as one sample, so index 0 gets this far and must not reach the
    // table.
    if (level < 0 || level >= ACTION_AA_LEVELS) {
        *dx = *dy = 0; // one sample, no offset
        return 1;
    }
    const float s = ActionSoftnessLevel.value;
    *dx = (SampleSets[level].points[i].x - 0.5f) * s;
    *dy = (SampleSets[level].points[i].y - 0.5f) * s;
    return 1;
}

int ActionMotionTimes(float t0, int blur, float shutter, int samples, float* times, int size) {
    if (!blur || samples < 1) {
        if (size > 0) times[0] = t0;
        return 1;
    }
    const int m = std::min(samples, size);
    const float step = shutter / float(samples);
    // The step is added before a time is stored, so the series leaves out the shutter's opening
    // and ends at t0. With t0 10, shutter 1 and 4 samples the times are 9.25, 9.5, 9.75 and 10.
    float t = t0 - shutter;
    for (int j = 0; j < m; ++j) {
        t += step;
        // The stored time is raised, not t itself, so the later steps keep their spacing. At t0 1
        // with shutter 1 every sample becomes 1 and the frame shows no blur.
        times[j] = t < 1.0f ? 1.0f : t;
    }
    return m;
}

// ---- Frame and motion
// ----------------------------------------------------------------------------

void ActionSetFrame(float frame, int evaluate) {
    if (ActionEditor) CoEditorSetCurrentFrame(ActionEditor, frame);
    if (ActionChannelEditor) CeSetCurrentFrame(ActionChannelEditor, frame);
    if (evaluate && ActionChannelEditor)
        if (Channel* top = CeGetTopLevelChannel(ActionChannelEditor))
            ChCallUpdateCallback(top, frame);
    if (evaluate) ActionRefreshNodeValues();
    // Happens even when the frame is the same as before or nothing is evaluated.
    ActionResultInvalidate();
}

namespace {

// Finds the axis whose movement is given to a surface: the first axis without children beside it
// under its first parent. Null for other nodes, or when there is no such axis.
CoNode* MotionAxis(CoNode* node) {
    if (CoNodeGetType(node) != CO_SURFACE || CoNodeGetNumParents(node) < 1) return nullptr;
    CoNode* parent = CoNodeGetParent(node, 0);
    for (int k = 0; parent && k < CoNodeGetNumChildren(parent); ++k) {
        CoNode* c = CoNodeGetChild(parent, k);
        if (c && CoNodeGetType(c) == CO_AXIS && CoNodeGetNumChildren(c) == 0) return c;
    }
    return nullptr;
}

// Reduces the left half of a 4 by 8 array to the identity, which turns the right half into the
// inverse. Returns false and leaves out untouched when the matrix has no usable inverse.
bool Invert(const float m[16], float out[16]) {
    // Gauss-Jordan on a copy; column-major as GL keeps matrices.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c;
        }
    for (int c = 0; c < 4; ++c) {
        int p = c;
        // The largest remaining entry of the column becomes the pivot, which limits rounding error
        // and avoids dividing by a zero on the diagonal.
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
        if (std::abs(a[p][c]) < 1e-12) return false;
        std::swap(a[p], a[c]);
        const double d = a[c][c];
        for (double& v : a[c])
            v /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                // Kept aside because the loop below overwrites this very entry when k reaches c.
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = float(a[r][c + 4]);
    return true;
}

// Gives a times b, column-major. The output must be a different array from both inputs, as it is
// written while they are still being read.
void Multiply(const float a[16], const float b[16], float out[16]) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}

} // namespace

void ActionMotionClear() {
    CoDatabase* db = ActionDatabase();
    for (int i = 0; db && i < CoDatabaseGetSize(db); ++i) {
        CoNode* n = CoDatabaseGetNode(db, i);
        if (CoNodeGetType(n) == CO_SURFACE)
            if (CoSurfaceData* s = CoSurfaceGet(n)) CoSurfaceSetMatrix(s, 0, nullptr);
    }
}

// Gives the surfaces that have a motion axis their movement between t0 and t, as the inverse of
// the axis's matrix at t0 times its matrix at t. An axis translated by 10 at t0 and by 8 at t
// yields a shift of -2.
void ActionMotionMatrices(float t0, float t) {
    // The test is exact. A last sample that rounding left a hair from t0 takes the long way below
    // and gets a matrix close to the identity.
    if (t == t0) {
        ActionMotionClear();
        return;
    }
    CoDatabase* db = ActionDatabase();
    for (int i = 0; db && i < CoDatabaseGetSize(db); ++i) {
        CoNode* n = CoDatabaseGetNode(db, i);
        CoNode* axis = MotionAxis(n);
        CoSurfaceData* s = axis ? CoSurfaceGet(n) : nullptr;
        if (!s) continue;
        float m0[16], m1[16], inv[16], motion[16];
        ChCallUpdateCallback(CoNodeGetChannel(axis), t0);
        CoNodeGetMatrix(axis, m0);
        // Evaluated last so that the axis is left at t, the time ActionRenderTile sets for the
        // whole scene straight afterwards.
        ChCallUpdateCallback(CoNodeGetChannel(axis), t);
        CoNodeGetMatrix(axis, m1);
        if (Invert(m0, inv)) {
            Multiply(inv, m1, motion);
            CoSurfaceSetMatrix(s, 1, motion);
        } else {
            // An axis scaled to zero at t0 cannot be inverted; its surface is drawn without a
            // motion matrix, and one from an earlier sample must not linger.
            CoSurfaceSetMatrix(s, 0, nullptr);
        }
    }
}

// ---- Rendering
// -----------------------------------------------------------------------------------

int ActionRenderTile(int tile, void* buffer, int quick, int parity, int interrupt) {
    ChCameraRecord* cam = Camera();
    if (!cam || !buffer) return 1;
    const int n = ActionSampleCount();
    // Can lie on a half frame when ActionRenderFields draws the second field. It is the time the
    // blur samples lead up to and the one restored at the end.
    const float t0 = CoEditorGetCurrentFrame(ActionEditor);
    const int blur = ActionSettings.MotionBlurMode;
    float times[MAX_MOTION_SAMPLES];
    const int m = ActionMotionTimes(t0, blur, ActionMotionBlurShutter.value,
                                    ActionMotionBlurStep.value, times, MAX_MOTION_SAMPLES);
    CameraForTile(cam, tile);
    int ok = 1, passes = 0;
    // A quick render ignores anti-aliasing and motion blur alike and takes one pass without
    // jitter.
    if (quick || (n == 1 && m == 1)) {
        DrawPass(tile, quick, parity);
        ReadTile(buffer, tile);
        passes = 1;
        ok = !(interrupt && ActionInterruptAsked && ActionInterruptAsked());
    } else {
        // The display's accumulation buffer belongs to the window, so it is no use while the
        // passes are drawn off-screen.
        const bool hardware =
            ActionGraphicsAccumulation && GraphicsAcbuf && !RenderOffscreenBound();
        IpSoftAccumulatorScope scope;
        if (hardware) {
            glClearAccum(0, 0, 0, 0);
            glClear(GL_ACCUM_BUFFER_BIT);
        } else {
            IP_acbuf_Tile(buffer, CLR_FMT_RGB, nullptr, IP_ACC_CLEAR, 0, tile);
        }
        // The hardware path weights a pass as it is added: 4 samples times 5 motion times give
        // 0.05 apiece. The memory path adds whole passes and divides at the end.
        const float w = 1.0f / float(n * m);
        for (int i = 0; i < n && ok; ++i) {
            float dx = 0, dy = 0;
            ActionSampleOffset(i, &dx, &dy);
            ChCameraSetJitter(cam, dx, dy);
            for (int j = 0; j < m && ok; ++j) {
                if (blur) {
                    // Comes before ActionSetFrame because it evaluates the axes at t0 on its way;
                    // the call after it then brings the whole scene to the sample's time.
                    ActionMotionMatrices(t0, times[j]);
                    ActionSetFrame(times[j], 1);
                }
                DrawPass(tile, 0, parity);
                if (hardware) {
                    glReadBuffer(RenderReadBuffer());
                    glAccum(GL_ACCUM, w);
                } else {
                    // The caller's buffer doubles as the landing place of each pass. Until the
                    // return step below it holds the latest pass, not the mean.
                    ReadTile(buffer, tile);
                    IP_acbuf_Tile(buffer, CLR_FMT_RGB, nullptr, IP_ACC_ACCUM, 1.0f, tile);
                }
                ++passes;
                if (interrupt && ActionInterruptAsked && ActionInterruptAsked()) ok = 0;
            }
        }
        if (hardware) {
            glAccum(GL_RETURN, 1.0f);
            ReadTile(buffer, tile);
        } else {
            // Divides by the passes really drawn, so a tile stopped after 2 of 16 is the mean of
            // those 2 and not a darkened picture. Both loops run at least once, so the count is
            // never zero.
            IP_acbuf_Tile(buffer, CLR_FMT_RGB, nullptr, IP_ACC_RETURN, 1.0f / float(passes), tile);
        }
    }
    // The samples moved the scene's time and left motion matrices on the surfaces; both are undone
    // before the next tile reads its own t0.
    if (blur) {
        ActionMotionClear();
        ActionSetFrame(t0, 1);
    }
    ChCameraUsePostMatrix(cam, 0);
    ChCameraSetJitter(cam, 0, 0);
    ActionLastTilePasses = passes;
    return ok;
}

// Renders tile after tile into the buffer and stops at the first tile that reports an
// interruption; the tiles after it keep what the buffer held before. Parity is 0 or 1 for a field
// and -1 for a whole frame.
int ActionRenderFrame(void* buffer, int quick, int parity, int interrupt, int texturesBefore,
                      int texturesAfter) {
    ActionLayerUpdateAll(ActionDatabase());
    if (!GraphicsRGB && texturesBefore) CoTextureTouchDefinition();
    // Deeper frames than the window keep their precision in the 16-bit off-screen buffer.
    RenderOffscreenBegin();
    DrawBegin(false);
    CameraSetup(false);
    int ok = 1;
    for (int t = TileFirst(); t <= TileLast() && ok; ++t)
        ok = ActionRenderTile(t, buffer, quick, parity, interrupt);
    // An interrupted render touches the textures even when the caller did not ask for it.
    if (!GraphicsRGB && (!ok || texturesAfter)) CoTextureTouchDefinition();
    RenderOffscreenEnd();
    // The last tile left its own small viewport in the camera.
    if (ChCameraRecord* cam = Camera())
        ChCameraSetViewport(cam, 0, FrameWidth - 1, 0, FrameHeight - 1);
    DrawEnd();
    return ok;
}

// Draws the first field at the current frame into buffer and the second half a frame later into
// IP_Buffer, then interlaces the two into buffer. IP_Buffer is overwritten, and the editors stay
// on the half frame, so the caller must set the frame again.
int ActionRenderFields(void* buffer, int interrupt, int texturesBefore, int texturesAfter) {
    const int first = VideoFieldParity(1) ? 0 : 1, second = VideoFieldParity(2) ? 0 : 1;
    // A stop in the first field ends here, before the frame is moved and with nothing interlaced.
    // The textures are not asked to be touched between the fields, only before the first and after
    // the second.
    if (!ActionRenderFrame(buffer, 0, first, interrupt, texturesBefore, 0)) return 0;
    ActionSetFrame(CoEditorGetCurrentFrame(ActionEditor) + 0.5f, 1);
    const int ok = ActionRenderFrame(IP_Buffer, 0, second, interrupt, 0, texturesAfter);
    FrameHeader a{}, b{};
    FrameHeaderInit(&a, buffer, CLR_FMT_RGB, ClrGetBitPerChnl(), FrameWidth, FrameHeight);
    FrameHeaderInit(&b, IP_Buffer, CLR_FMT_RGB, ClrGetBitPerChnl(), FrameWidth, FrameHeight);
    IP_Interlace_Buffer(&a, &b, &a);
    return ok;
}

// Renders into the page's result buffer without marking it valid, which is left to the caller.
// Quick renders skip the fields.
int ActionRender(int quick, int interrupt, int texturesBefore, int texturesAfter) {
    CoTextureStartImage();
    int ok;
    if (ActionSettings.FieldRenderingMode == 1 && !quick)
        ok = ActionRenderFields(ActionResultBuffer, interrupt, texturesBefore, texturesAfter);
    else
        ok = ActionRenderFrame(ActionResultBuffer, quick, -1, interrupt, texturesBefore,
                               texturesAfter);
    CoTextureEndImage();
    return ok;
}

// Makes the next drawing start afresh: geometry and textures are touched, the result is dropped
// and the current clip frames become -1, which matches no real frame.
void ActionRenderReset() {
    CoSchematicSetArrowsDown(1);
    CoSurfaceTouchVertices();
    CoSurfaceTouchNormals();
    CoTextureTouchDefinition();
    CoTextureSetTmpBuffer(ActionScratchBuffer);
    ActionResultInvalidate();
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
}

// ---- The interactive view
// ---------------------------------------------------------------------------

namespace {

// Insets the frame by the fraction f of each side, cut to whole pixels: at 720 by 486, 0.05 gives
// 36 and 24. The corners go through the viewer's mapping, so the outline follows zoom and pan.
void DrawSafeFrame(float f) {
    const int dx = int(float(FrameWidth) * f), dy = int(float(FrameHeight) * f);
    float x1, y1, x2, y2;
    ViewingImageToWindowFloat(float(dx), float(dy), &x1, &y1);
    ViewingImageToWindowFloat(float(FrameWidth - dx), float(FrameHeight - dy), &x2, &y2);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
    glEnd();
}

void DrawSafeFrames() {
    if (Schematic()) return;
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    glColor4ub(31, 144, 31, 255);
    if (ActionSettings.SafeActionMode) DrawSafeFrame(0.05f);
    if (ActionSettings.SafeTitleMode) DrawSafeFrame(0.1f);
}

} // namespace

void ActionDrawInteractive() {
    if (!ActionEditor || !GraphicsInitFlag) return;
    ActionLayerUpdateAll(ActionDatabase());
    DrawBegin(true);
    CameraSetup(true);
    DrawBackgroundInteractive();
    if (ChCameraRecord* cam = Camera()) ChCameraViewport(cam);
    // The schematic keeps within its view: a node's picture or name beyond the edge is cut there
    // rather than drawn over the page's rows.
    GLint view[4] = {};
    glGetIntegerv(GL_VIEWPORT, view);
    // Saves the scissor box and the enable switches, so the clipping below and whatever the scene
    // drawing enables end at the matching pop.
    glPushAttrib(GL_SCISSOR_BIT | GL_ENABLE_BIT);
    if (Schematic()) {
        GLint box[4] = {view[0], view[1], view[2], view[3]};
        // A scissor already in force is narrowed, not replaced. A view from 0 to 800 with a
        // scissor from 100 to 600 gives a box at 100, 500 wide.
        if (glIsEnabled(GL_SCISSOR_TEST)) {
            GLint was[4];
            glGetIntegerv(GL_SCISSOR_BOX, was);
            const GLint x1 = std::max(box[0], was[0]), y1 = std::max(box[1], was[1]);
            const GLint x2 = std::min(box[0] + box[2], was[0] + was[2]),
                        y2 = std::min(box[1] + box[3], was[1] + was[3]);
            // Rectangles that do not meet would give a negative size, which glScissor refuses as
            // an error; zero cuts everything away instead.
            box[0] = x1, box[1] = y1, box[2] = std::max(x2 - x1, 0), box[3] = std::max(y2 - y1, 0);
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(box[0], box[1], box[2], box[3]);
    }
    CoTextureStartImage();
    DrawScene(false, 0, -1);
    CoTextureEndImage();
    glPopAttrib();
    DrawEnd();
    // Drawn after DrawEnd, with lighting and depth test off, so the outlines lie on top of the
    // scene.
    DrawSafeFrames();
}

// A valid render is still not shown in the schematic, which is drawn live.
int ActionResultShowable() {
    return ActionResultValid && !Schematic();
}

void ActionShowView() {
    ActionRefreshNodeValues();
    if (ActionSurfaceOffsetsActive()) {
        // The surface's own image, flat, under the handles of its pinned corners.
        glColorMask(1, 1, 1, 0);
        ActionSurfaceOffsetsShowImage();
        glColorMask(1, 1, 1, 1);
        ActionSurfaceOffsetsDraw();
        return;
    }
    // Keeps the window's alpha as it is while images are written; the mask is opened again before
    // this function returns.
    glColorMask(1, 1, 1, 0);
    const int i = ActionLayerGetCurrent();
    LayerRecord* l = ActionLayerGetFromIndex(i);
    switch (ActionShowMode) {
    case ACTION_SHOW_FRONT:
    case ACTION_SHOW_MATTE: {
        const bool front = ActionShowMode == ACTION_SHOW_FRONT;
        // A layer whose front or matte is switched off shows no image, but its crop is still drawn
        // below.
        if (l && (front ? l->FrontMode : l->MatteMode)) {
            if (ActionLayerLoadLayerIfNecessary) ActionLayerLoadLayerIfNecessary(i);
            ViewingRectWriteBuffer(front ? l->Front.Buffer : l->Matte.Buffer, CLR_FMT_RGB);
        }
        glColorMask(1, 1, 1, 1);
        ActionLayerCropDisplay(-1);
        break;
    }
    case ACTION_SHOW_BACK:
        if (BackOn()) ViewingRectWriteBuffer(BackBuffer(), CLR_FMT_RGB);
        break;
    default:
        ActionRefreshLayerValues();
        // A valid render is copied as it stands; any frame change since has invalidated it, and
        // the scene is then drawn live.
        if (ActionResultShowable())
            ViewingRectWriteBuffer(ActionResultBuffer, CLR_FMT_RGB);
        else
            ActionDrawInteractive();
        break;
    }
    glColorMask(1, 1, 1, 1);
}

void ActionViewerDisplay() {
    // The viewer is drawn on the page itself: the channel editor's page is no longer up.
    if (ActionSetMenu == 6) ActionSetMenu = 1;
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    ClearToMenuColour(7);
    // Before Select or Same the page has no clips of its own to show.
    if (ActionPageEntered) ActionShowView();
    GraphicsScreen();
    // Drawing the viewer also hands idle time and the keys to this page.
    IdleFunction = ActionIdle;
    ViewingKeyboardSet(ActionKeyInput, ActionKeyEvent);
}

void ActionPreview() {
    if (GraphicsInitFlag) CursorChange(0);
    ActionRender(0, 0, 1, 1);
    // Field rendering leaves the editors half a frame ahead, so the page's frame is set again.
    // That call drops the result, which is why validating has to follow it.
    ActionSetFrame(float(ActionFrame.value), 1);
    if (GraphicsInitFlag) CursorChange(1);
    ActionResultValidate();
    if (GraphicsInitFlag && ActionGetViewer()) ViewingDraw(1);
}

// Drops the render first, so that a composite shown from here on is drawn from the scene as it now
// stands.
void ActionRedisplay() {
    ActionResultInvalidate();
    ActionDrawChannelEditor();
    if (GraphicsInitFlag && ViewingGetCurrentViewer()) ViewingDraw(1);
}
