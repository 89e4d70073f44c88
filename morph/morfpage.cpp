// The warp and morph page: start-up, the selection and entry, leaving, reset all and undo, the
// viewer's display with the meshes' overlay, the timeline, and the page's menu table.
#include "morph/morfpage.h"

// Before the X headers, which define names the mesh records use.
#include "morph/mesh.h"

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "composite/subpixel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "ip/iponeimg.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "morph/meshdraw.h"
#include "morph/meshrender.h"
#include "morph/morfchannels.h"
#include "morph/morfchedit.h"
#include "morph/morfpointer.h"
#include "morph/morfrender.h"
#include "morph/morfsetup.h"
#include "morph/morfsources.h"
#include "morph/morfview.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "scene/coTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <vector>

// The page's own viewer, opened once by MorfInit and only when graphics are up and the frame has a
// width. It stays null otherwise, so code that reaches it tests it first.
ViewingRecord* MorfViewer = nullptr;
// Nonzero from MorfStart until MorfEnd. MorfStart sets it only after the clips have been checked
// and the buffers and textures cleared, and Shown() needs it, so Redraw draws nothing before that
// point.
int MorfEntered = 0;

namespace {

constexpr uint32_t kButton =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t kValue = MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
// Several rows share one value through this set, as the six view rows share morfDisplayMode. The
// whole page is redrawn on a press, because the row that was lit before changes as well as the one
// pressed.
constexpr uint32_t kGroup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kToggle =
    MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;
constexpr uint32_t kWidget = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
// A row of several titles that steps through its values.
constexpr uint32_t kCycle = kGroup | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;

constexpr int kMessageEntry = 681;
constexpr int kMessageResetAll = 685;
constexpr int kErrorNoFrames = 687;

// One saved set of clips for each clip mode, 0 to 3. MorfSelect stores into the entry of the mode
// in force after the pick, and MorfSame takes the clips back from that entry.
ClipSetRecord MorfClipSets[4] = {};
// The role mask that belongs to the clip mode, as MorfSelectMask gives it. MorfSame sets it to -1,
// and a later change of the mode away from -1 does not raise ClipSelectResetFlag.
int16_t MorfSelectIndex = 0;

bool Shown() {
    return GraphicsInitFlag && MorfViewer && MorfEntered;
}

// The page shown holds the picture (the channel editor's page does not).
bool PictureShown() {
    return Shown() && MenuFindItemNamed("MorfDisplay");
}

// Does nothing when the page is not entered or the picture is not on it, so row handlers call it
// without a test of their own.
void Redraw() {
    if (PictureShown()) ViewingDraw(1);
}

// The viewer clears its whole area, which reaches down into the page's rows below the picture
// (the rows at 335 and the top of those at 290): they are drawn again over it, so that a redraw
// of the picture alone never leaves them blank.
// Only on a page that shows the warp viewer, and never from inside itself: another page's
// viewer drawn while this display is still the viewer's (after the page was left) is one of the
// items over the picture, and drawing it would draw the rows again, and so on without end.
void RowsOverViewer() {
    static bool drawing = false;
    if (drawing || !GraphicsInitFlag || MenuCurrent < 0) return;
    struct Over {
        Rect area;
        std::vector<MenuItemRecord*> items;
        bool warpViewer = false;
    } over{ViewingGetViewport(), {}};
    // The walk only collects the items and the drawing comes after it. Whether the page shows the
    // warp viewer is known only when the walk has ended, since the viewer's item may come after
    // the rows that lie over it. The lambda captures nothing, so all it needs travels through the
    // context pointer.
    MenuWalk(
        MenuCurrent, false,
        [](MenuItemRecord* item, void* context) {
            auto* o = static_cast<Over*>(context);
            if (!item->function || item->width <= 0 || item->height <= 0) return;
            if (std::strcmp(item->function->name, "MorfDisplay") == 0) {
                o->warpViewer = true;
                return;
            }
            // The viewport's far edges count as inside, while an item ends just before x + width.
            // An item at x 100 with width 50 covers 100 to 149, so it does not meet an area that
            // starts at 150, but it does meet one that starts at 149.
            if (item->x <= o->area.x2 && item->x + item->width > o->area.x1 &&
                item->y <= o->area.y2 && item->y + item->height > o->area.y1)
                o->items.push_back(item);
        },
        &over);
    if (!over.warpViewer || over.items.empty()) return;
    // The destructor clears the flag on every way out of the function, an exception included. A
    // flag left set would stop the rows from being drawn for the rest of the run.
    struct Drawing {
        Drawing() { drawing = true; }
        ~Drawing() { drawing = false; }
    } once;
    // The items set colours and other state of their own. The attributes are put back afterwards,
    // so the code that asked for the picture finds the GL state as it left it.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (MenuItemRecord* item : over.items)
        MenuUpdateItem(item, 0);
    glPopAttrib();
}

// Any depth other than 12 is treated as 8, so code that sizes buffers or scales colours by this
// value has just two cases to handle.
int PageDepth() {
    return _ClrBitPerChnl == 12 ? 12 : 8;
}

// The viewer writes three channels at the program's depth.
int PixelFormat() {
    return CLR_FMT_RGB;
}

// Image points to window points: the viewer's placement of the image as one scale and offset.
void ImageToWindowMatrix(float m[16]) {
    float x0, y0, x1, y1;
    // Two image points are enough because the placement has no rotation. If (0, 0) lands at (100,
    // 50) and (1, 1) at (102, 52), the scale is 2 and the offset (100, 50), so image x 10 goes to
    // 120. The matrix is laid out by columns, as glLoadMatrixf takes it, with the offset in
    // elements 12 and 13.
    ViewingImageToWindowFloat(0, 0, &x0, &y0);
    ViewingImageToWindowFloat(1, 1, &x1, &y1);
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = x1 - x0;
    m[5] = y1 - y0;
    m[10] = m[15] = 1;
    m[12] = x0;
    m[13] = y0;
}

// The meshes over the picture: the current mesh's splines, handles and vertices, the meshes
// shown beside it, the markers, the axis glyph and the move centre.
void DrawOverlay() {
    MorfRecord* r = MorfCurrent;
    if (!r || !GraphicsInitFlag) return;
    MorfClampRecord(r);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    float window[16];
    ImageToWindowMatrix(window);
    // Window pixels for one image point. The absolute value serves a mirrored axis, and the
    // fallback of 1 keeps the divisions below from dividing by zero.
    const float zoom = std::fabs(window[0]) > 0 ? std::fabs(window[0]) : 1.0f;
    // The auto mesh is posed just before it is drawn, and only when this pass will show it, so its
    // splines match the current frame and channel values.
    if (r->CurrentMesh == MorfAuto || r->ShowMesh[MorfAuto]) MorfPoseAuto(r);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < MorfMeshCount; ++i) {
        const bool current = i == r->CurrentMesh;
        // The current mesh is drawn whatever its show switch says. The others need their switch
        // on, and the copy mesh is left out unless it is the current one.
        if (!current && !(i != MorfCopy && r->ShowMesh[i])) continue;
        float placement[16], m[16];
        MorfGroupMatrix(i, placement);
        float inverse[16];
        if (!MorfInvertMatrix(placement, inverse)) continue; // a singular placement draws nothing
        // With both in one matrix, the mesh is drawn in its own coordinates: the group's placement
        // moves it over the image, and the viewer's scale and offset take it on to the window.
        MorfMultiplyMatrix(window, placement, m);
        glPushMatrix();
        glLoadMatrixf(m);
        MeshRecord* mesh = r->Meshes[i];
        if (current) {
            MeshDrawAllSplines(mesh, r->SelectionActive[i] ? 1 : 3);
            float hx, hy;
            // The handle size is worked out from the zoom and the group's placement together, then
            // given to the mesh before its vertices are drawn. The markers below use the same two
            // half sizes, so they match the handles.
            MorfHandleSizeFor(zoom, MorfGroupPlacement(r, i), &hx, &hy);
            MeshSetPointDimension(mesh, hx, hy);
            // The auto mesh shows its splines but no tangents or vertices. For the other meshes
            // the tangents are left out while a selection is active.
            if (i != MorfAuto) {
                if (!r->SelectionActive[i]) MeshDrawAllTangents(mesh, 6);
                MeshDrawAllVertices(mesh, 3);
            }
            // The band's corners are in the mesh's own coordinates, so it is drawn while the
            // mesh's matrix is loaded. The box selection further down is in window pixels and has
            // to wait until that matrix is popped.
            if (MorfBand.on) { // the first patch being drawn
                glColor4fv(MorfWhite);
                glBegin(GL_LINE_LOOP);
                glVertex2f(MorfBand.x0, MorfBand.y0);
                glVertex2f(MorfBand.x1, MorfBand.y0);
                glVertex2f(MorfBand.x1, MorfBand.y1);
                glVertex2f(MorfBand.x0, MorfBand.y1);
                glEnd();
            }
            for (const MorfMarker& marker : MorfMarkers) {
                if (!marker.on) continue;
                glColor4ubv(marker.colour);
                glRectf(marker.x - hx, marker.y - hy, marker.x + hx, marker.y + hy);
            }
            // The axis glyph turns and scales with the group.
            const MorfPlacement p = MorfGroupPlacement(r, i);
            // The axis is kept relative to the middle of the frame, so half the frame is added to
            // get image points. With a frame 1920 wide, an axis of 0 stands at x 960. The 80 long
            // arms are in the same coordinates and so follow the group's matrix.
            const float ax = p.axis[0] + float(FrameWidth) * 0.5f,
                        ay = p.axis[1] + float(FrameHeight) * 0.5f;
            glLineWidth(1);
            glBegin(GL_LINES);
            glColor4ub(68, 255, 68, 255);
            glVertex2f(ax, ay);
            glVertex2f(ax + 80, ay);
            glColor4ub(255, 68, 68, 255);
            glVertex2f(ax, ay);
            glVertex2f(ax, ay + 80);
            glEnd();
        } else {
            MeshDrawAllSplines(mesh, 1);
        }
        glPopMatrix();
    }
    // The move centre is in image points and belongs to no group, so the viewer's matrix is loaded
    // alone here.
    if (r->MoveMode != 0) {
        glPushMatrix();
        glLoadMatrixf(window);
        glColor4ub(136, 255, 136, 255);
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 24; ++k) {
            const double a = 2 * M_PI * k / 24;
            // Dividing by the zoom keeps the circle at 3 window pixels across the radius at any
            // magnification: at zoom 2 the radius is 1.5 image points, which the matrix doubles
            // back to 3.
            glVertex2f(r->MoveCentre[0] + float(3 * std::cos(a) / zoom),
                       r->MoveCentre[1] + float(3 * std::sin(a) / zoom));
        }
        glEnd();
        glPopMatrix();
    }
    if (MorfBox.on) { // a box selection being dragged, in window pixels
        glColor4fv(MorfBox.select ? MorfWhite : MorfPink);
        glBegin(GL_LINE_LOOP);
        // The half pixel puts the lines through pixel centres, so each side covers one row or
        // column of pixels.
        glVertex2f(MorfBox.x1 + 0.5f, MorfBox.y1 + 0.5f);
        glVertex2f(MorfBox.x2 + 0.5f, MorfBox.y1 + 0.5f);
        glVertex2f(MorfBox.x2 + 0.5f, MorfBox.y2 + 0.5f);
        glVertex2f(MorfBox.x1 + 0.5f, MorfBox.y2 + 0.5f);
        glEnd();
    }
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_SCISSOR_TEST);
}

void ViewerPicture() {
    MorfRecord* r = MorfCurrent;
    if (!r || !GraphicsInitFlag) return;
    MorfClampRecord(r);
    // Alpha is not written while the picture and its overlay are drawn: only the three colour
    // channels of the window change.
    glColorMask(1, 1, 1, 0);
    // The clip mode works as two bits beside the front, which is in every mode: 1 adds the back, 2
    // the matte, and 3 both. The same two tests appear wherever the page chooses its sources.
    const bool hasBack = r->ClipSelect == 1 || r->ClipSelect == 3;
    const bool hasMatte = r->ClipSelect == 2 || r->ClipSelect == 3;
    switch (r->DisplayMode) {
    case MorfShowFrontMode:
        if (FrameA) ViewingRectWriteBuffer(FrameA, PixelFormat());
        break;
    case MorfShowBackMode:
        if (hasBack && FrameB) ViewingRectWriteBuffer(FrameB, PixelFormat());
        break;
    case MorfShowMatteMode:
        if (hasMatte && FrameC) ViewingRectWriteBuffer(FrameC, PixelFormat());
        break;
    case MorfShowResultMode:
        if (MorfProcessing) { // the frame just made, as it went into the clip
            if (FrameD) ViewingRectWriteBuffer(FrameD, PixelFormat());
            return;
        }
        // The result is made in two layers. The flat composite goes into FrameD and onto the
        // screen first, and the warped meshes are then drawn over it by the interactive pass.
        // FrameD is overwritten on each such redraw. The dissolve channel runs in percent, so a
        // value of 25 is passed on as 0.25.
        if (FrameA && FrameD) {
            MorfComposeFlat(r, ChGetCurrentValue(r->Dissolve) / 100.0f, FrameA, FrameB, FrameC,
                            FrameD, int(FrameWidth) * int(FrameHeight), PageDepth());
            ViewingRectWriteBuffer(FrameD, PixelFormat());
            // The renderer's image points stand at pixel centres: pixel (0, 0) at (0, 0).
            float window[16];
            ImageToWindowMatrix(window);
            // The viewer's matrix takes (0, 0) to the corner of the first pixel, while the
            // renderer means its centre, so the offset grows by half the scale. With scale 2 and
            // offset 100 it becomes 101, the middle of a pixel that spans 100 to 102.
            window[12] += 0.5f * window[0];
            window[13] += 0.5f * window[5];
            GraphicsScreen();
            ViewingGraphicsFrameMask();
            MorfInteractivePass(r, ChGetCurrentValue(r->Dissolve) / 100.0f, FrameA,
                                hasBack ? FrameB : nullptr, hasMatte ? FrameC : nullptr,
                                int(FrameWidth), int(FrameHeight), PageDepth(), window);
            glDisable(GL_SCISSOR_TEST);
        }
        break;
    case MorfShowCompMode: {
        float x0, y0, x1, y1;
        ViewingImageToWindowFloat(0, 0, &x0, &y0);
        ViewingImageToWindowFloat(float(FrameWidth), float(FrameHeight), &x1, &y1);
        GraphicsScreen();
        ViewingGraphicsFrameMask();
        // The colour is held at the program's depth, as the picker gives it and setups keep it.
        const float top = PageDepth() == 12 ? 4095.0f : 255.0f;
        glColor3f(float(r->CompColor[0]) / top, float(r->CompColor[1]) / top,
                  float(r->CompColor[2]) / top);
        glRectf(x0, y0, x1, y1);
        glDisable(GL_SCISSOR_TEST);
        if (FrameA) ViewingRectWriteBuffer(FrameA, PixelFormat());
        break;
    }
    default: // the meshes alone
        break;
    }
    DrawOverlay();
    GraphicsScreen();
    glDisable(GL_BLEND);
    glColorMask(1, 1, 1, 1);
    // Every view ends its pass here, whatever it drew: tests wait for this line.
    float x0, y0, x1, y1;
    ViewingImageToWindowFloat(0, 0, &x0, &y0);
    ViewingImageToWindowFloat(float(FrameWidth), float(FrameHeight), &x1, &y1);
    Log("MORF : interactive pass drawn, view %d, image at %d %d %d %d\n", r->DisplayMode, int(x0),
        int(y0), int(x1), int(y1));
}

// The order matters: the picture clears the viewer's area first, and the rows that lie over it are
// put back after.
void ViewerDisplay() {
    ViewerPicture();
    RowsOverViewer();
}

void UseViewer() {
    if (!GraphicsInitFlag || !MorfViewer) return;
    // The page divides the frame buffers: FrameA, FrameB and FrameC hold the front, back and
    // matte, FrameD the result, and FrameE belongs to the viewer. The buffers from FrameG on are
    // lent to the texture cache. Using one of these for scratch work would spoil what another part
    // of the page shows.
    ViewingSetViewer(MorfViewer, FrameE, int(FrameBufferSize));
    ViewingSetDisplayFunction(ViewerDisplay);
    ViewingSetPCFunction(MorfViewerPress);
    ViewingSetGhostFunction([](int) {
        if (GraphicsInitFlag) CursorChange(1);
    });
    // Characters choose the edit modes; device codes the arrows' nudges and the F keys' views.
    ViewingKeyboardSet(
        [](int c, int, int, int) {
            MorfKeyMode(c);
            return 1;
        },
        [](int device) { MorfViewerEvent(device); });
}

int ClipFrames(const ClipRecord* clip) {
    return clip ? clip->Frames : 0;
}

// A clip of the selection that has no frames is refused, naming it.
void RequireFrames() {
    // The front is required in every clip mode. The back and the matte are looked at only when the
    // mode uses them, so a clip still selected from another mode cannot hold up the entry.
    MorfRecord* r = MorfCurrent;
    const ClipRecord* clips[3] = {
        FrontClipPtr, r && (r->ClipSelect == 1 || r->ClipSelect == 3) ? BackClipPtr : nullptr,
        r && (r->ClipSelect == 2 || r->ClipSelect == 3) ? MatteClipPtr : nullptr};
    if (!FrontClipPtr) Error(kErrorNoFrames, "");
    for (const ClipRecord* c : clips)
        if (c && c->Frames <= 0) Error(kErrorNoFrames, c->name);
}

// The spare frame buffers from FrameG to the one before the pool's last hold the cache of
// prepared texture images.
void LendCacheMemory() {
    size_t bytes = 0;
    // More than two buffers are required because the distance between buffers is measured from the
    // first two pointers, which takes the pool to be evenly spaced.
    if (FrameBuffers && FrameG && MemoryTotalBuffers > 2) {
        unsigned at = 0;
        while (at < MemoryTotalBuffers && FrameBuffers[at] != FrameG)
            ++at;
        const size_t stride =
            static_cast<char*>(FrameBuffers[1]) - static_cast<char*>(FrameBuffers[0]);
        // With 10 buffers and FrameG at index 6, three are lent, 6 to 8, and the last stays out.
        // If FrameG is not in the pool, the index ends at the total, the size stays 0 and the
        // cache is given no memory at all.
        if (at + 1 < MemoryTotalBuffers) bytes = size_t(MemoryTotalBuffers - at - 1) * stride;
    }
    MorfSetTextureCacheMemory(bytes ? FrameG : nullptr, bytes);
}

// A pen press ends an output frame between its samples and tiles.
int PenPressed() {
    // Without graphics there is no pen to read, so a render in that state is never ended this way.
    return GraphicsInitFlag && PointerRead() > 0;
}

// The texture cache stands in for reads only while the textured result is shown.
int CacheAllowed(MorfRecord* r) {
    return r->TextureInteract && r->DisplayMode == MorfShowResultMode;
}

} // namespace

// Makes the page's current frame into out for the output path. It returns 0 both when there is
// nothing to render with and when the render ended early, so a caller must not take out as a
// finished frame unless the result is nonzero.
int MorfRenderPageFrame(void* out, void* second) {
    MorfRecord* r = MorfCurrent;
    if (!r || !out || FrameWidth <= 0 || FrameHeight <= 0) return 0;
    MorfClampRecord(r);
    MorfSetFrame(float(morfFrame.value));
    const MorfSourcePlan plan =
        MorfPlanSources(r, morfFrame.value, FrontClipPtr, BackClipPtr, MatteClipPtr, 1);
    // The final 0 keeps the texture cache out of it: output frames are read from the clips, while
    // MorfReadSources may let the cache stand in. The sources land in the same buffers the page
    // displays from.
    MorfReadPlanned(r, plan, FrameA, FrameB, FrameC, 0);
    const bool hasBack = r->ClipSelect == 1 || r->ClipSelect == 3;
    const bool hasMatte = r->ClipSelect == 2 || r->ClipSelect == 3;
    // Tiles of the window: frames larger than the drawable are made piece by piece.
    int tileWidth = int(FrameWidth), tileHeight = int(FrameHeight);
    if (GraphicsInitFlag) {
        GraphicsScreen(); // the whole window's viewport
        GLint window[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, window);
        // A frame of 2048 by 1556 in a window of 1280 by 1024 is made in tiles of at most 1280 by
        // 1024. The inner maximum keeps the upper limit from falling below 16, which std::clamp
        // requires. Without graphics the tile is the whole frame.
        tileWidth = std::clamp(tileWidth, 16, std::max(int(window[2]), 16));
        tileHeight = std::clamp(tileHeight, 16, std::max(int(window[3]), 16));
    }
    const int ok = MorfRenderOutput(r, float(morfFrame.value), FrameA, hasBack ? FrameB : nullptr,
                                    hasMatte ? FrameC : nullptr, out, second, int(FrameWidth),
                                    int(FrameHeight), PageDepth(), tileWidth, tileHeight);
    Log("MORF : output frame %d %s\n", morfFrame.value, ok ? "rendered" : "ended by the pen");
    return ok;
}

void MorfInit() {
    SubPixelInit();
    // These stay 0 when there is no display, and MorfInitState is called with them all the same,
    // so the page's state exists in a run without graphics too.
    int width = 0, height = 0, border = 0, edge = 0, blend = 0;
    if (GraphicsInitFlag && FrameWidth > 0) {
        // No page may have measured the GL yet: the limits read below are never 0.
        CoTextureInitialize(FrameWidth, FrameHeight, 0);
        CoTextureGetMaxSize(4, PageDepth(), &width, &height);
        border = CoTextureClampToBorder();
        edge = CoTextureClampToEdge();
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        // The string is tested before the search because glGetString gives null when there is no
        // current context.
        blend = extensions && std::strstr(extensions, "GL_EXT_blend_color") ? 1 : 0;
        // A second call keeps the viewer already opened.
        if (!MorfViewer) MorfViewer = ViewingOpen(FrameWidth, FrameHeight, 0);
    }
    MorfInitState(width, height, border, edge, blend);
    // Output frames ask this hook whether to stop. MorfRenderPageFrame reports such an end as 0.
    MorfOutputInterrupted = PenPressed;
    // The configured setup directory is made when missing, so Load and Save can list it.
    if (MorfDirectory[0]) {
        char dir[LIBRARY_PATH_SIZE];
        FramesExpandHome(dir, sizeof dir, MorfDirectory);
        // The result is not looked at, since a directory that already exists is the usual case.
        // Only the last part of the path is made: its parents must exist.
        mkdir(dir, 0775);
    }
}

void MorfUnInit() {}

void MorfClipSelectChanged() {
    const int16_t old = MorfSelectIndex;
    // A mask of 0 or less leaves the old index in place. The reset flag goes up only when the
    // roles really change, so choosing the same mode again does not disturb a selection in
    // progress.
    const int mask = MorfSelectMask(morfClipSelect);
    if (mask > 0) MorfSelectIndex = int16_t(mask);
    if (MorfSelectIndex != old && old != -1) ClipSelectResetFlag = 1;
    // Before any record exists only the page value changes.
    if (MorfCurrent) MorfSetMaps(MorfCurrent);
}

void MorfSelect() {
    if (!MorfSetup) MorfSetup = MorfAllocate();
    MorfCurrent = MorfSetup;
    morfClipSelect = MorfSetup->ClipSelect;
    MorfSelectIndex = int16_t(MorfSelectMask(MorfSetup->ClipSelect));
    // The index is passed by address because MorfClipSelectChanged can rewrite it while the picker
    // is up. The mode is therefore read back from the page value afterwards, before it chooses the
    // entry to save.
    if (!ClipSelectInd(&MorfSelectIndex, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) ErrorAbort();
    // The operator may have changed the clip mode while picking.
    MorfSetup->ClipSelect = std::clamp(morfClipSelect, 0, 3);
    ClipSetSave(&MorfClipSets[MorfSetup->ClipSelect]);
    MorfStart();
}

void MorfSame() {
    if (!MorfSetup) MorfSetup = MorfAllocate();
    MorfSelectIndex = -1;
    MorfCurrent = MorfSetup;
    // The clamp keeps the index within the four saved sets, whatever mode the setup holds.
    ClipSetRecord* set = &MorfClipSets[std::clamp(MorfSetup->ClipSelect, 0, 3)];
    // Nothing saved for this clip mode: refused before the operator is asked for a destination.
    if (!ClipSetValid(set)) ClipSetFind(set);
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) ErrorAbort();
    // The saved set is brought back after the destination pick, which is itself made with the
    // clear option, so the sources used are those of the set.
    ClipSetFind(set);
    MorfStart();
}

void MorfStart() {
    MessageDisplay(kMessageEntry);
    MorfEditorInit = 1;
    MorfCurrent = MorfSetup;
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    // The clips are checked before the record, the buffers or the textures are touched, so a clip
    // without frames is reported while they are still as they were.
    RequireFrames();
    // Only a record that has never been entered takes its frame count and layers from the clips.
    // Later entries keep the count and frame already on the page. FrontFrame counts from 0 and the
    // page from 1, so FrontFrame 0 becomes frame 1.
    if (r->Fresh) {
        int count = 1;
        MorfFreshLayers(r, ClipFrames(FrontClipPtr), ClipFrames(BackClipPtr),
                        ClipFrames(MatteClipPtr), &count);
        morfFrames.value = count;
        morfFrame.maximum = count;
        morfFrame.value = std::clamp(FrontFrame + 1, 1, count);
    }
    // Three channels take two bytes each at 12 bits and one byte each at 8. A 1920 by 1080 frame
    // is 12441600 bytes or 6220800, and the clear below never goes past the size of a buffer.
    const int depthBytes = PageDepth() == 12 ? 6 : 3;
    const size_t bytes = size_t(FrameWidth) * size_t(FrameHeight) * size_t(depthBytes);
    // The back, matte and result start out black, so a pass in a mode that reads no back or matte
    // does not meet the picture left there by an earlier page.
    for (void* b : {FrameB, FrameC, FrameD})
        if (b) std::memset(b, 0, std::min(bytes, FrameBufferSize));
    // Sources and textures are forgotten before the cache memory is lent again. Entries kept from
    // an earlier visit could point into buffers that other pages have since written over.
    MorfForgetSources();
    MorfForgetTextures();
    LendCacheMemory();
    MorfClearMarkers();
    for (MeshVertexRecord*& v : r->CurrentVertex)
        v = nullptr;
    // Fresh is needed twice, for the layers above and the ramps here, so it is cleared only after
    // both.
    if (r->Fresh) MorfResetRamps(r, 1);
    r->Fresh = 0;
    MorfEntered = 1;
    UseViewer();
    // The frame is set before the sources are read for it, and the undo snapshot comes last, so an
    // undo straight after entering goes back to the page as it was entered.
    MorfSetFrame(float(morfFrame.value));
    MorfReadSources();
    MorfBackup();
    if (GraphicsInitFlag) {
        glShadeModel(GL_SMOOTH);
        CursorChange(1);
    }
    Log("MORF : entered, %d frames, clip mode %d\n", morfFrames.value, r->ClipSelect);
}

void MorfEnd() {
    // Clearing the four marks makes the next visit load its textures again. It is done while the
    // record is still the current one.
    if (MorfCurrent)
        MorfCurrent->FrontTextureLoaded = MorfCurrent->FrontMatteTextureLoaded =
            MorfCurrent->BackTextureLoaded = MorfCurrent->MatteTextureLoaded = 0;
    // The key handlers are taken out, so keys pressed on the next page no longer change the edit
    // mode or nudge this page's vertices.
    if (GraphicsInitFlag) ViewingKeyboardSet(nullptr, nullptr);
    MorfEntered = 0;
    ReelReDraw = 1;
    Log("MORF : left\n");
    if (MenuStackPointer > 0) PushMenu(-1);
    MenuDisplay();
}

void MorfResetAll() {
    MessageDisplay(kMessageResetAll);
    // Nothing has been changed at this point, so a refusal leaves the setup as it was.
    if (!MenuCheckConfirm(nullptr)) return;
    MorfResetAllConfirmed();
    Log("MORF : reset all\n");
    Redraw();
}

void MorfUndo() {
    MorfUndoState();
    Log("MORF : undo\n");
    MenuDisplay();
    Redraw();
}

// Fills the source buffers for the page's frame and current settings without drawing anything.
// Handlers that want the picture to follow call Redraw after it.
void MorfReadSources() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    MorfClampRecord(r);
    const MorfSourcePlan plan =
        MorfPlanSources(r, morfFrame.value, FrontClipPtr, BackClipPtr, MatteClipPtr, 0);
    const int fromCache = CacheAllowed(r);
    if (fromCache) {
        // The cache laid out for this pass's texture size before it may stand in for a read.
        MorfTexParam p{};
        MorfPassTextureSize(r, int(FrameWidth), int(FrameHeight), 0, &p);
        MorfPrepareTextureCache(p, PageDepth(), MorfFieldParity(r));
    }
    MorfReadPlanned(r, plan, FrameA, FrameB, FrameC, fromCache);
}

void MorfLayersChanged() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    r->FrontLayerMode = std::clamp(morfFrontLayer, 0, 2);
    r->BackLayerMode = std::clamp(morfBackLayer, 0, 2);
    r->MatteLayerMode = std::clamp(morfMatteLayer, 0, 2);
    // Modes 0 and 2 have no back clip, so its layer mode goes back to 0 in both the record and the
    // page value, and the row shows what is in force.
    if (r->ClipSelect == 0 || r->ClipSelect == 2) r->BackLayerMode = morfBackLayer = 0;
    MorfReadSources();
    Redraw();
}

// --- the timeline ---

int MorfStepFrame(int frame, int frames, int direction) {
    // Stepping wraps at both ends: with 10 frames, forward from 10 gives 1 and backward from 1
    // gives 10. A frame outside the range is brought in as well, so backward from 15 gives 10. A
    // count below 1 is taken as 1.
    const int last = std::max(frames, 1);
    if (direction > 0) return frame >= last ? 1 : std::max(frame + 1, 1);
    return frame <= 1 ? last : std::min(frame - 1, last);
}

int MorfTimelineFrame(int penX, int left, int width, int frames) {
    const int last = std::max(frames, 1);
    if (width <= 0) return 1;
    // With 101 frames on a bar at x 100, 200 wide, the pen at 150 gives 100 * 50 / 200 + 1 = 26.
    // The fraction is cut off, so the last frame is reached only at x 300, just past the bar, and
    // x 299 still gives 100. Pens further out are held to the first or last frame.
    const double f = double(last - 1) * double(penX - left) / double(width) + 1.0;
    const int frame = int(std::trunc(f));
    if (frame <= 0) return 1;
    return frame > last ? last : frame;
}

int MorfTimelineBarX(int frame, int frames, int left, int right) {
    if (frames <= 1) return left; // nothing to divide: the bar stands at the start
    // Goes the other way from MorfTimelineFrame. For frame 26 of 101 between 100 and 300 it gives
    // 100 + int(0.25 * 197) = 149, and the last frame gives 297.
    return left + int(double(frame - 1) / double(frames - 1) * double(right - left - 3));
}

int MorfKeyToFrame(float key, int frames, int previous) {
    const int last = std::max(frames, 1);
    // A key between frames goes to the frame before it, so 12.7 becomes 12. A key before frame 1
    // sends a backward search round to the last frame and a forward one to frame 1. Keys past the
    // end stop at the last frame.
    const int f = int(key);
    if (f < 1) return previous ? last : 1;
    return std::min(f, last);
}

// The one way to move to a frame: it holds the number in range, poses the page, reads the sources
// and updates the frame row. It does not draw the picture, which is left to the caller.
void MorfGoToFrame(int frame) {
    morfFrame.value = std::clamp(frame, 1, std::max(morfFrames.value, 1));
    MorfSetFrame(float(morfFrame.value));
    MorfReadSources();
    MenuUpdate(&morfFrame, 1);
}

void MorfSetFrameCount(int frames) {
    // The new count is stored before the current frame is tested, because MorfGoToFrame clamps
    // against it. Going from 100 frames at frame 80 down to 50 moves the page to frame 50.
    morfFrames.value = std::clamp(frames, 1, 100000);
    morfFrame.maximum = morfFrames.value;
    if (morfFrame.value > morfFrames.value) MorfGoToFrame(morfFrames.value);
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    MorfResetRamps(r, 1);
    // With the curves off, dissolve and interpolation are constants, so after the ramps are reset
    // the page's two values are written back into the channels.
    if (!r->UseDissolveCurves) {
        ChSetValue(r->Dissolve, float(morfDissolve.value));
        ChSetValue(r->Interpolate, float(morfSrcInterp.value));
    }
}

void MorfFirst() {
    MorfGoToFrame(1);
}
void MorfLast() {
    MorfGoToFrame(morfFrames.value);
}
void MorfStepForward() {
    MorfGoToFrame(MorfStepFrame(morfFrame.value, morfFrames.value, 1));
}
void MorfStepBackward() {
    MorfGoToFrame(MorfStepFrame(morfFrame.value, morfFrames.value, -1));
}

namespace {
// The key buttons follow the channel chosen in the channel editor, and the dissolve when there is
// no editor or no channel chosen in it. It is null only without a record or a dissolve channel.
Channel* KeyChannel() {
    MorfRecord* r = MorfCurrent;
    if (!r) return nullptr;
    Channel* c = r->Editor ? CeGetCurrentChannel(r->Editor) : nullptr;
    return c ? c : r->Dissolve;
}
} // namespace

void MorfNextKey() {
    float key;
    // When there is no key in that direction the page stays on its frame.
    if (ChNextKey(KeyChannel(), float(morfFrame.value), &key))
        MorfGoToFrame(MorfKeyToFrame(key, morfFrames.value, 0));
}

void MorfPreviousKey() {
    float key;
    if (ChPreviousKey(KeyChannel(), float(morfFrame.value), &key))
        MorfGoToFrame(MorfKeyToFrame(key, morfFrames.value, 1));
}

namespace {

bool PenDown() {
    // A menu device without a pen reader counts as pen up, so playback then runs to the end of the
    // range.
    return MenuDevice.penRead && MenuDevice.penRead() > 0;
}

void TimeLine() {
    MenuItemRecord* item = PickItem;
    if (!item || !MenuDevice.penRead) return;
    int last = -1;
    while (MenuDevice.penRead() > 0) {
        // A pen held still causes no further work: frames are made again only when its x changes.
        if (PointerX == last) continue;
        last = PointerX;
        morfFrame.value = MorfTimelineFrame(PointerX, item->x, item->width, morfFrames.value);
        MorfSetFrame(float(morfFrame.value));
        // With the play lock on, the meshes follow the drag but the sources are not read at each
        // step. The read after the loop brings them to the frame where the pen was lifted.
        if (!MorfCurrent || !MorfCurrent->PlayLock) MorfReadSources();
        MenuUpdate(&morfFrame, 1);
        Redraw();
    }
    MorfReadSources();
}

void TimeLineDraw() {
    if (!GraphicsInitFlag || !MenuItem) return;
    const int x =
        MorfTimelineBarX(morfFrame.value, morfFrames.value, ButtonCanvasLeft, ButtonCanvasRight);
    const uint32_t c =
        MenuColors[MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor].displayed;
    // The colour is packed with red in the top byte, then green and blue, and the lowest byte is
    // not used here: 0x40A0FF00 gives 64, 160, 255.
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    glRecti(x, ButtonCanvasBottom, x + 5, ButtonCanvasTop - 1);
}

void Play(int direction) {
    // The press that started playback has to end first, because the loop below takes a pen that is
    // down as the sign to stop.
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    const int n = std::max(morfFrames.value, 1);
    // Starting at the far end begins again from the other one, so with 10 frames, forward from
    // frame 10 shows 2 to 10 and stops. The loop itself does not wrap.
    if (direction < 0 && morfFrame.value <= 1) morfFrame.value = n;
    if (direction > 0 && morfFrame.value >= n) morfFrame.value = 1;
    while (!PenDown()) {
        const int f = morfFrame.value;
        if (direction < 0 ? f < 2 : f >= n) break;
        morfFrame.value = f + direction;
        MorfSetFrame(float(morfFrame.value));
        if (!MorfCurrent || !MorfCurrent->PlayLock) MorfReadSources();
        MenuUpdate(&morfFrame, 1);
        Redraw();
    }
    // Under the play lock no sources were read on the way, so the frame where playback stopped is
    // read and drawn once more.
    MorfReadSources();
    Redraw();
}

// Turns a timeline function into a handler that fits the menu table. It adds the test for a record
// and the redraw, which MorfGoToFrame leaves out.
template <void (*F)()>
void Transport() {
    if (!MorfCurrent) return;
    F();
    Redraw();
}

void Forward() {
    Play(1);
}
void Backward() {
    Play(-1);
}

// Store: the row's page value into the record field of the same meaning.
void DisplayModeChanged() {
    if (!MorfCurrent) return;
    MorfCurrent->DisplayMode = std::clamp(morfDisplayMode, 0, 5);
    MorfReadSources();
    Redraw();
}

} // namespace

// Sets the view from code and not from its row, so the menu is drawn again to light the right row,
// but only while the page is entered.
void MorfShowDisplayMode(int mode) {
    morfDisplayMode = std::clamp(mode, 0, 5);
    DisplayModeChanged();
    if (Shown()) MenuDisplay();
}

void MorfRedrawViewer() {
    Redraw();
}

void MorfViewerWindowMatrix(float m[16]) {
    ImageToWindowMatrix(m);
}

namespace {

void SetMenuChanged() {
    if (MorfCurrent) MorfCurrent->SubMenuMode = morfSubMenu;
}

// The textures are made again from the sources at their next pass.
void TexturesAgain(MorfRecord* r) {
    r->FrontTextureLoaded = r->FrontMatteTextureLoaded = r->BackTextureLoaded =
        r->MatteTextureLoaded = 0;
    MorfForgetTextures();
}

void FieldsChanged() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    r->FieldMode = morfFields ? 1 : 0;
    r->FieldInteract = morfFieldsInteract ? 1 : 0;
    // The renderer's field switch is set before the textures are dropped and the sources read, so
    // whatever is made next already follows the new choice.
    MorfRenderField = r->FieldInteract;
    TexturesAgain(r);
    MorfReadSources();
    Log("MORF : fields %d, fields while interacting %d\n", r->FieldMode, r->FieldInteract);
    Redraw();
}

void Slip(int phase) {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    r->FrontSlip = morfSlip[0].value;
    r->BackSlip = morfSlip[1].value;
    r->MatteSlip = morfSlip[2].value;
    // Opening the keypad or dragging only stores the three slips. Reading clips at each drag step
    // would be slow, so the read waits for the value to be settled.
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) return;
    MorfReadSources();
    Redraw();
}

void MapsChanged() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    r->MapFrontSrc = morfMap[0];
    r->MapFrontDst = morfMap[1];
    r->MapBackSrc = morfMap[2];
    r->MapBackDst = morfMap[3];
    // The record is clamped before the auto mesh is posed from it, and the log shows the values
    // that were kept, not those typed.
    MorfClampRecord(r);
    MorfPoseAuto(r);
    Log("MORF : maps front %d to %d, back %d to %d\n", r->MapFrontSrc, r->MapFrontDst,
        r->MapBackSrc, r->MapBackDst);
    Redraw();
}

void Resolution(int phase) {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    r->Resolution = std::clamp(morfResolution.value, 1, 100);
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) return;
    for (MeshRecord* m : r->Meshes) {
        // The patches are given one more than the splines: a resolution of 10 passes 11 to the
        // patches and 10 to the splines.
        MeshSetPatchDecimation(m, r->Resolution + 1, r->Resolution + 1);
        MeshSetSplineDrawing(m, r->Resolution);
    }
    Redraw();
}

void Samples(int) {
    if (MorfCurrent) MorfCurrent->Samples = std::clamp(morfSamples.value, 1, 15);
}

void KernelWidth(int) {
    if (MorfCurrent) MorfCurrent->KernelWidth = morfKernelWidth.value;
}

void Toggles() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    // The comparison has to come before the fields are stored, since afterwards record and page
    // would agree. Only these two toggles make the textures and sources again; the others just
    // need a redraw.
    const bool textures =
        r->TextureRepeat != morfTextureRepeat || r->TextureInteract != morfTextureInteract;
    r->PlayLock = morfPlayLock;
    r->TextureRepeat = morfTextureRepeat;
    r->TextureRender = morfTextureRender;
    r->TextureInteract = morfTextureInteract;
    r->UseDissolveCurves = morfUseDissolveCurves;
    r->UpdateMode = morfUpdateMode;
    r->AutoKeyMode = morfAutoKey;
    if (textures) {
        TexturesAgain(r);
        MorfReadSources();
        Log("MORF : textures repeat %d, while interacting %d\n", r->TextureRepeat,
            r->TextureInteract);
    }
    Redraw();
}

void ZAnim() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    r->ZAnim = morfZAnim;
    // Each mesh holds this setting for itself, so it is passed on to all of them.
    for (MeshRecord* m : r->Meshes)
        MeshSetZInterpolation(m, r->ZAnim);
    Redraw();
}

void Precision(int phase) {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    r->TexturePrecision = float(std::clamp(morfTexturePrecision.value, 1, 100)) / 100.0f;
    // The size rows show what the precision yields: 50 percent of a 4096 limit is 2048. Both are
    // worked out from the one precision, so width and height cannot be set apart.
    morfTextureXRes.value = int32_t(float(MorfMaxTextureWidth) * r->TexturePrecision);
    morfTextureYRes.value = int32_t(float(MorfMaxTextureHeight) * r->TexturePrecision);
    if (phase != NUMERIC_OPENED) {
        MenuUpdate(&morfTextureXRes, 1);
        MenuUpdate(&morfTextureYRes, 1);
        TexturesAgain(r);
        MorfReadSources();
        Log("MORF : texture precision %d%%, %d by %d\n", morfTexturePrecision.value,
            morfTextureXRes.value, morfTextureYRes.value);
    }
    Redraw();
}

// A typed texture size sets the precision that gives it: the passes size their textures by the
// precision alone.
void TextureRes(int phase, bool x) {
    if (!MorfCurrent || phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) return;
    // The lower bound of 16 keeps the division below valid and the clamp's limits in order even
    // while the texture limits are still 0.
    const int limit = std::max(x ? MorfMaxTextureWidth : MorfMaxTextureHeight, 16);
    const int value = std::clamp((x ? morfTextureXRes : morfTextureYRes).value, 16, limit);
    // Rounding up makes the result no smaller than asked, to whole percents: 1000 of 4096 is 24.4
    // percent, so 25 is used, and Precision then writes 1024 into the row in place of the 1000
    // typed.
    morfTexturePrecision.value = std::clamp(int(std::ceil(100.0 * value / limit)), 1, 100);
    Precision(NUMERIC_STORED);
    MenuUpdate(&morfTexturePrecision, 1);
}
void TextureXRes(int phase) {
    TextureRes(phase, true);
}
void TextureYRes(int phase) {
    TextureRes(phase, false);
}

// The colour behind the front in the comp view, at the program's depth as the picker gives it.
void CompColour(int phase, int) {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    std::memcpy(r->CompColor, morfCompColor, sizeof r->CompColor);
    if (phase == 0) return; // the picker opens
    Log("MORF : comp colour %d %d %d\n", r->CompColor[0], r->CompColor[1], r->CompColor[2]);
    Redraw();
}

// The dissolve and interpolation sliders: with the curves on they key the channel bound to them,
// otherwise they set its current value.
void DissolveValue(int phase, MorfIntValue* value, bool interpolation) {
    MorfRecord* r = MorfCurrent;
    if (!r || phase == NUMERIC_OPENED) return;
    // The snapshot is taken before the channel is written, so undo brings back the value from
    // before this change.
    MorfBackup();
    Channel* c = interpolation ? r->Interpolate : r->Dissolve;
    if (r->UseDissolveCurves)
        MorfSetBoundChannel(value, 512);
    else
        ChSetValue(c, float(value->value));
    // The auto mesh depends on the interpolation value, so it is posed again before the redraw.
    // The dissolve does not move it.
    if (interpolation) MorfPoseAuto(r);
    Redraw();
}

void Dissolve(int phase) {
    DissolveValue(phase, &morfDissolve, false);
}
void SrcInterp(int phase) {
    DissolveValue(phase, &morfSrcInterp, true);
}

void Frame(int phase) {
    // Drag steps are ignored here, as each frame change reads the sources. MorfGoToFrame holds the
    // typed number within the range.
    if (!MorfCurrent || phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) return;
    MorfGoToFrame(morfFrame.value);
    Redraw();
}

void Frames(int phase) {
    if (!MorfCurrent || phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) return;
    MorfSetFrameCount(morfFrames.value);
    Redraw();
}

void CurrentMesh() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    r->CurrentMesh = std::clamp(morfCurrentMesh, 0, 4);
    MorfColourMeshes(r);
    Redraw();
}

void ShowMeshes() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    for (int i = 0; i < 5; ++i)
        r->ShowMesh[i] = morfShow[i];
    Log("MORF : meshes shown %d %d %d %d %d\n", morfShow[0], morfShow[1], morfShow[2], morfShow[3],
        morfShow[4]);
    Redraw();
}

void MoveMode() {
    if (MorfCurrent) MorfCurrent->MoveMode = std::clamp(morfMoveMode, 0, 2);
    Redraw();
}

// The current vertex's position rows: the keypad's opening takes the undo snapshot, every value
// after it moves the selection.
void Position(int phase, int axis) {
    if (!MorfCurrent) return;
    if (phase == NUMERIC_OPENED) {
        MorfBackup();
        return;
    }
    MorfPositionTyped(MorfCurrent, axis);
    Log("MORF : position %c %.2f\n", "XYZ"[axis], double(morfPosition[axis].value));
}
void PositionX(int phase) {
    Position(phase, 0);
}
void PositionY(int phase) {
    Position(phase, 1);
}
void PositionZ(int phase) {
    Position(phase, 2);
}

void ChMode() {
    MorfSetEditMode(morfMeshMode);
    MenuDisplay();
}

void MeshCopyRow() {
    if (!MorfCurrent) return;
    MorfMeshCopy(MorfCurrent);
    Log("MORF : mesh %d copied\n", MorfCurrent->CurrentMesh);
}

void MeshPasteRow() {
    if (!MorfCurrent) return;
    MorfMeshPaste(MorfCurrent);
    Log("MORF : pasted onto mesh %d\n", MorfCurrent->CurrentMesh);
    MenuDisplay();
    Redraw();
}

// The page's own viewer, whatever page's viewer was current before.
void ViewerItemDraw() {
    if (!MorfViewer) return;
    UseViewer();
    ViewingDisplay();
}

void ResetAllRow() {
    MorfResetAll();
}

// The channel rows key and unkey the selected channels at the page's frame.
void ChSetKey() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    // The snapshot has to come before the keys are written, or undo would have nothing to go back
    // to. The editor's curves and the picture both show the keys' effect, so both are drawn again
    // after.
    MorfBackup();
    const int n = MorfSetKeysSelected(r, r->Anim, float(morfFrame.value));
    Log("MORF : keyed %d channels at frame %d\n", n, morfFrame.value);
    MorfRedrawEditor();
    Redraw();
}

void ChRemoveKey() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    MorfBackup();
    const int n = MorfRemoveKeysSelected(r, r->Anim, float(morfFrame.value));
    Log("MORF : unkeyed %d channels at frame %d\n", n, morfFrame.value);
    MorfRedrawEditor();
    Redraw();
}

} // namespace

// The table holds handlers without parameters, while these take the phase. The inner cast accepts
// only a function of exactly that signature, so a wrong handler fails to compile. The menu has to
// call each one with the arguments it was written for, since calling through the wrong type is
// undefined.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
#define COLOURED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int, int)>(f))

// Ties row names to values, flags and handlers, and ends with the MENU_TYPE_END entry. In rows
// that share a value, the number after the handlers is the value that row stands for, so the view
// rows must keep 0 to 5 in step with the display modes. PictureShown and RowsOverViewer look for
// "MorfDisplay" by name, so renaming that row would stop the picture from being redrawn.
MenuFunctionRecord MorfMenuFunctions[] = {
    {"MorfSelect", MENU_TYPE_BUTTON, kButton, nullptr, MorfSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfSame", MENU_TYPE_BUTTON, kButton, nullptr, MorfSame, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"MorfEnd", MENU_TYPE_BUTTON, kButton, nullptr, MorfEnd, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"MorfProcess", MENU_TYPE_BUTTON, kButton, nullptr, MorfProcess, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfMeshCopy", MENU_TYPE_BUTTON, kButton, nullptr, MeshCopyRow, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfMeshPaste", MENU_TYPE_BUTTON, kButton, nullptr, MeshPasteRow, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfLoad", MENU_TYPE_TEXT, 0x28e, &MorfLibraryLoad, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfSave", MENU_TYPE_TEXT, 0x28e, &MorfLibrarySave, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfRemove", MENU_TYPE_TEXT, 0x28e, &MorfLibraryRemove, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfResetAll", MENU_TYPE_BUTTON, kButton, nullptr, ResetAllRow, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfUndo", MENU_TYPE_BUTTON, kButton, nullptr, MorfUndo, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"MorfChSetKey", MENU_TYPE_BUTTON, kButton, nullptr, ChSetKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfChRemoveKey", MENU_TYPE_BUTTON, kButton, nullptr, ChRemoveKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfChUndo", MENU_TYPE_BUTTON, kButton, nullptr, MorfUndo, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    // The channel editor and the rows of its page.
    {"MorfChEdit", MENU_TYPE_BUTTON, 0x29a, &MorfEditorInit, MorfChEditPress, nullptr, 0,
     MorfChEditDraw, MenuPickRect, MorfChEditGhost},
    {"MorfChToggleViews", MENU_TYPE_BUTTON, kButton, nullptr, MorfChToggleViews, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfChFrameAll", MENU_TYPE_BUTTON, kButton, nullptr, MorfChFrameAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfChFrameSelection", MENU_TYPE_BUTTON, kButton, nullptr, MorfChFrameSelection, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfChResetSelected", MENU_TYPE_BUTTON, kButton, nullptr, MorfChResetSelected, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfChResetAll", MENU_TYPE_BUTTON, kButton, nullptr, MorfChResetAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfChCopyChannel", MENU_TYPE_BUTTON, kButton, nullptr, MorfChCopyChannel, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfChPasteChannel", MENU_TYPE_BUTTON, kButton, nullptr, MorfChPasteChannel, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfChInterpType", MENU_TYPE_INT, kCycle, &morfInterpType, MorfChInterpType, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfChExtrapType", MENU_TYPE_INT, kCycle, &morfExtrapType, MorfChExtrapType, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfCompColor", MENU_TYPE_COLOR, 0x206, morfCompColor, COLOURED(CompColour), nullptr, 0,
     MenuDrawColor, MenuPickRect, nullptr},
    {"MorfTextureXRes", MENU_TYPE_INT, kValue, &morfTextureXRes, PHASED(TextureXRes), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfTextureYRes", MENU_TYPE_INT, kValue, &morfTextureYRes, PHASED(TextureYRes), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfClipSelect", MENU_TYPE_INT, kGroup, &morfClipSelect, MorfClipSelectChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewerItemDraw,
     ViewingMenuPickBuffer, ViewingGhost},
    {"MorfShowFront", MENU_TYPE_INT, kGroup, &morfDisplayMode, DisplayModeChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfShowBack", MENU_TYPE_INT, kGroup, &morfDisplayMode, DisplayModeChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"MorfShowMatte", MENU_TYPE_INT, kGroup, &morfDisplayMode, DisplayModeChanged, nullptr, 2,
     nullptr, MenuPickRect, nullptr},
    {"MorfShowResult", MENU_TYPE_INT, kGroup, &morfDisplayMode, DisplayModeChanged, nullptr, 3,
     nullptr, MenuPickRect, nullptr},
    {"MorfShowMeshes", MENU_TYPE_INT, kGroup, &morfDisplayMode, DisplayModeChanged, nullptr, 4,
     nullptr, MenuPickRect, nullptr},
    {"MorfShowComp", MENU_TYPE_INT, kGroup, &morfDisplayMode, DisplayModeChanged, nullptr, 5,
     nullptr, MenuPickRect, nullptr},
    {"MorfSetMenu", MENU_TYPE_INT, kGroup, &morfSubMenu, SetMenuChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfFields", MENU_TYPE_INT, kGroup, &morfFields, FieldsChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfFieldsInteract", MENU_TYPE_INT, kCycle, &morfFieldsInteract, FieldsChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfFrontLayer", MENU_TYPE_INT, kGroup, &morfFrontLayer, MorfLayersChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfBackLayer", MENU_TYPE_INT, kGroup, &morfBackLayer, MorfLayersChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfMatteLayer", MENU_TYPE_INT, kGroup, &morfMatteLayer, MorfLayersChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfFrontSlip", MENU_TYPE_INT, kValue, &morfSlip[0], PHASED(Slip), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfBackSlip", MENU_TYPE_INT, kValue, &morfSlip[1], PHASED(Slip), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfMatteSlip", MENU_TYPE_INT, kValue, &morfSlip[2], PHASED(Slip), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfMapFrontSrc", MENU_TYPE_INT, kCycle, &morfMap[0], MapsChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfMapFrontDst", MENU_TYPE_INT, kCycle, &morfMap[1], MapsChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfMapBackSrc", MENU_TYPE_INT, kCycle, &morfMap[2], MapsChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfMapBackDst", MENU_TYPE_INT, kCycle, &morfMap[3], MapsChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfCurrentFrontSrc", MENU_TYPE_INT, kGroup, &morfCurrentMesh, CurrentMesh, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfCurrentFrontDst", MENU_TYPE_INT, kGroup, &morfCurrentMesh, CurrentMesh, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"MorfCurrentBackSrc", MENU_TYPE_INT, kGroup, &morfCurrentMesh, CurrentMesh, nullptr, 2,
     nullptr, MenuPickRect, nullptr},
    {"MorfCurrentBackDst", MENU_TYPE_INT, kGroup, &morfCurrentMesh, CurrentMesh, nullptr, 3,
     nullptr, MenuPickRect, nullptr},
    {"MorfCurrentAuto", MENU_TYPE_INT, kGroup, &morfCurrentMesh, CurrentMesh, nullptr, 4, nullptr,
     MenuPickRect, nullptr},
    {"MorfShowFrontSrc", MENU_TYPE_BOOLEAN, kToggle, &morfShow[0], ShowMeshes, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MorfShowFrontDst", MENU_TYPE_BOOLEAN, kToggle, &morfShow[1], ShowMeshes, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MorfShowBackSrc", MENU_TYPE_BOOLEAN, kToggle, &morfShow[2], ShowMeshes, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MorfShowBackDst", MENU_TYPE_BOOLEAN, kToggle, &morfShow[3], ShowMeshes, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MorfShowAuto", MENU_TYPE_BOOLEAN, kToggle, &morfShow[4], ShowMeshes, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MorfMoveMode", MENU_TYPE_INT, kGroup, &morfMoveMode, MoveMode, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfChMode", MENU_TYPE_INT, kGroup, &morfMeshMode, ChMode, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"MorfResolution", MENU_TYPE_INT, kValue, &morfResolution, PHASED(Resolution), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfSamples", MENU_TYPE_INT, kValue, &morfSamples, PHASED(Samples), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfPositionX", MENU_TYPE_FLOAT, kValue, &morfPosition[0], PHASED(PositionX), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfPositionY", MENU_TYPE_FLOAT, kValue, &morfPosition[1], PHASED(PositionY), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfPositionZ", MENU_TYPE_FLOAT, kValue, &morfPosition[2], PHASED(PositionZ), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfKernelWidth", MENU_TYPE_FLOAT, kValue, &morfKernelWidth, PHASED(KernelWidth), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfTexturePrecision", MENU_TYPE_INT, kValue, &morfTexturePrecision, PHASED(Precision),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfTextureRepeat", MENU_TYPE_BOOLEAN, kToggle, &morfTextureRepeat, Toggles, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"MorfTextureRender", MENU_TYPE_BOOLEAN, kToggle, &morfTextureRender, Toggles, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"MorfTextureInteract", MENU_TYPE_BOOLEAN, kToggle, &morfTextureInteract, Toggles, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"MorfPlayLock", MENU_TYPE_BOOLEAN, kToggle, &morfPlayLock, Toggles, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MorfUseDissolveCurves", MENU_TYPE_BOOLEAN, kToggle, &morfUseDissolveCurves, Toggles, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"MorfUpdateMode", MENU_TYPE_BOOLEAN, kToggle, &morfUpdateMode, Toggles, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MorfChAutoKey", MENU_TYPE_BOOLEAN, kToggle, &morfAutoKey, Toggles, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MorfZAnim", MENU_TYPE_BOOLEAN, kToggle, &morfZAnim, ZAnim, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"MorfDissolve", MENU_TYPE_INT, kValue, &morfDissolve, PHASED(Dissolve), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfSrcInterp", MENU_TYPE_INT, kValue, &morfSrcInterp, PHASED(SrcInterp), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfFrame", MENU_TYPE_INT, kValue, &morfFrame, PHASED(Frame), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfFrames", MENU_TYPE_INT, kValue, &morfFrames, PHASED(Frames), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfTimeLine", MENU_TYPE_BUTTON, kWidget, &morfFrame, TimeLine, nullptr, 0, TimeLineDraw,
     MenuPickRect, nullptr},
    {"MorfFirst", MENU_TYPE_BUTTON, kButton, nullptr, Transport<MorfFirst>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfPreviousKey", MENU_TYPE_BUTTON, kButton, nullptr, Transport<MorfPreviousKey>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfStepBackward", MENU_TYPE_BUTTON, kButton, nullptr, Transport<MorfStepBackward>, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"MorfBackward", MENU_TYPE_BUTTON, kButton, nullptr, Transport<Backward>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfForward", MENU_TYPE_BUTTON, kButton, nullptr, Transport<Forward>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfStepForward", MENU_TYPE_BUTTON, kButton, nullptr, Transport<MorfStepForward>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MorfNextKey", MENU_TYPE_BUTTON, kButton, nullptr, Transport<MorfNextKey>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MorfLast", MENU_TYPE_BUTTON, kButton, nullptr, Transport<MorfLast>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
#undef COLOURED
