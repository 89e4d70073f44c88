// The geometry state of the paint page that the world, rendering and creation code and the
// editing, menu and update code all read: the world in use and its lists, the current stroke and
// point, the "all strokes" switch, the channel hierarchy built from the active list, the
// processing flag; and the redraws and world changes every geometry edit ends with.
//
// Where the state already lives (shared with the paint engine), this header only names it:
//   paintGeometryMenu, paintGeometryStrokes, paintCutPasteStrokes  strokes/stroke.h
//   paintStrokes (the active list), geometryUndoBufferValid       paint/paintstrokehooks.h
//   currentPaintStroke, currentTransformX/Y                        paint/paintstrategy.h
//   paintGeometryType, paintGeometryLastType, paintGeometryEditType, currentShowPoint,
//   paintGeometryRegen, paintGeometryDisplayType, paintGeometryField   paint/paintstate.h
//
// Calls between the two halves of the geometry code that are built apart (the editing, menu
// operations and the one setting-update entry on one side; worlds, rendering and creation on the
// other) go through PaintStrokeHook (updateStroke, setGeometryAll, modifyOneGeometry ...), so
// that either half links and runs while the other's entry is still empty.
#pragma once

#include "paint/paintstate.h"
#include "paint/paintstrategy.h"
#include "paint/paintstrokehooks.h"
#include "strokes/stroke.h"

struct Channel;
struct PaintBuffer;

// ---- Worlds ----

// paintGeometryMenu
enum { GEOM_WORLD_NONE = 0, GEOM_WORLD_GRAPHICS = 1, GEOM_WORLD_CUTPASTE = 2 };
// The argument of PaintEnterGeometry.
enum { GEOM_ENTER_CUTPASTE = 0, GEOM_ENTER_GRAPHICS = 1 };
// The argument of PaintLeaveGeometry is the menu left to: PAINT_MENU_RASTER (0),
// PAINT_MENU_LIBRARY (3) or PAINT_MENU_SETUP (4).

// The brush-argument slot of the raster settings while geometry is active.
constexpr int GEOM_RASTER_BRUSH_SLOT = 10;

// Tile -1: the whole display at once.
constexpr int GEOM_TILE_ALL = -1;

// Display types of PaintDisplayGeometry: 0 and 1 quick previews, 2 full drawing through the
// reveal, 3 final rendering with the antialias samples.
enum { GEOM_DISPLAY_QUICK = 0, GEOM_DISPLAY_FULL = 2, GEOM_DISPLAY_FINAL = 3 };

// currentShowPoint values (drawn by the editing half's PaintUpdateStrokeControls).
enum {
    GEOM_SHOW_NONE = 0,
    GEOM_SHOW_ALL_POINTS = 1,
    GEOM_SHOW_CURRENT = 2,
    GEOM_SHOW_EDIT = 3,
    GEOM_SHOW_BOXES = 4
};

// paintGeometryEditType values.
enum {
    GEOM_EDIT_ADD = 0,
    GEOM_EDIT_EDIT = 2,
    GEOM_EDIT_SELECT = 3,
    GEOM_EDIT_COPY = 8,
    GEOM_EDIT_POP = 9,
    GEOM_EDIT_PUSH = 10
};

// ---- State ----

// 1: operations act on every stroke instead of the selected ones (row "paintGeometryAll").
extern int paintGeometryAll;
// The point of the current stroke last picked, added or dragged; -1 for none. Cleared with the
// current stroke.
extern int currentPaintPoint;
// The channel hierarchy built from the active list, hung under the page's channel root.
extern Channel* geometryChannel;
// 1 while strokes are rendered into buffers (between p_beginProcessView and p_endProcessView).
extern int paintProcessing;
// The hierarchy hangs under the page's channel root PaintChn (paint/paintchannelpage.h).

// The current stroke made null (and its point cleared) unless it is a member of the active list.
void p_checkCurrentStroke();

// ---- Worlds (strokeworld.cpp) ----

// The tiles a pass goes over: TileFirst to TileLast, or the whole display (-1) while the screen
// has no tiling.
void p_passTiles(int* first, int* last);
// A tile's canvas read from a GL buffer into a paint buffer (the whole canvas for -1).
int p_readPassTile(unsigned glBuffer, PaintBuffer* buffer, int tile);

void PaintEnterGeometry(int world);
void PaintLeaveGeometry(int target);
// Empties both worlds for a new paint session.
void PaintGeometryNewSession();
// Draws the active list over its background into the tile (or the whole display for -1), both
// overlays enabled; swaps when asked.
void PaintDisplayGeometry(int displayType, int tile, int swap);
void PaintDrawAllStrokes(int displayType, int tile, PaintBuffer* source, int ignored,
                         int showPoints, int showTangents);
// The redraw after every edit: display type 2 with "paintGeometryRegen", else the display type
// row's; whole display, swapped; then the menus.
void p_standardRedraw();
// Display type 2, whole display, swapped.
void p_fullRedraw();
// Rebuilds geometryChannel from the active list under PaintChn.
void p_updateGeometryAnimation();
// The standard redraw when the active list holds a stroke (the post-action of several rows).
void p_updateGeometry(void* ignored);
// Tacks the selected strokes (all with "paintGeometryAll") into the raster buffers.
void p_tackGeometry(void* ignored);
void p_tackStrokes(int selectedOnly);
void p_tackGeometryTile(int selectedOnly, int tile);
int PaintIsProcessing();
void p_setProcessing(int value);
void p_beginProcessView(float* savedZoom);
void p_endProcessView(float savedZoom);

// ---- Rendering into frames (strokerender.cpp) ----

// The progress line of rendering: frames, frames done, minutes and seconds left.
constexpr int RENDER_PROGRESS_MESSAGE = 788;
// Renders the active list into every frame from the current frame to the last of the range.
void PaintProcessStrokes(void* ignored);
void p_processStrokesFrame();
void p_processStrokesFields();
void p_readCanvasToTarget(int tile, int glBuffer, PaintBuffer* maskTarget,
                          PaintBuffer* destinationTarget);

// ---- Creation (strokecreate.cpp, strokepolygon.cpp) ----

void PaintGraphicsAddRectangle();
void PaintGraphicsAddCircle();
void PaintGraphicsAddEllipse();
void PaintGraphicsAddTriangle();
void PaintGraphicsAddLine();
void PaintGraphicsAddFill(int zero, int type);
void PaintGraphicsAddPolygon(int zero, int type);
void PaintGraphicsAddText();
void PaintGraphicsAddPaste();
// The common finishing step of every new stroke: joined to the earlier strokes, tacked by the
// tack type, first shape key, centre, gradient points, selected, made current, redisplayed.
void p_finishNewStroke(PaintStroke* stroke, PaintStroke* earlier, int fromCut);
// Largest number of points of a polygon entered point by point.
constexpr int GEOM_POLYGON_MAX_POINTS = 256;

// Fills the hook-table entries of worlds, rendering and creation.
void StrokesInstallGeomHooks();
// The transform handles following the strokes' translation through an edit (the channel
// editor's, paintchannelpage.h PaintChannelHandles, and every setting carried into the strokes):
// begin remembers each stroke's translation, follow moves each handle by the change since, end
// follows and forgets; begin and end nest.
void p_handlesBegin();
void p_handlesFollow();
void p_handlesEnd();
// The geometry frame moved from one frame to another: every stroke's handle position moves by
// the change of its translation between them.
void p_handlesFollowFrame(float from, float to);
// The paint page's Undo in a geometry world: the last change of the active list taken back (the
// transform handles follow the translations it restores), the key shapes evaluated at the paint
// frame, the stroke count and the page's channels rebuilt, the menus loaded from the current
// stroke when it is still in the list (else it is cleared), and the standard redraw.
void p_undoGeometry();
