// Editing the geometry of the paint page: the one entry through which every paint setting reaches
// the strokes and the geometry menu's own update operations; the geometry menu operations
// (delete, select, hide, snapshots, shape keys, the paste stamp and the all-strokes switch); the
// paint numerics' actions; picking and dragging strokes, points, tangents and transform handles
// with the pen; and primitives turned into auto-paint strokes. The rows of the menu table that
// reach them are in GeomEditMenuFunctions.
#pragma once

#include "paint/paintpalettemem.h"
#include "paint/paintroll.h"
#include "paint/paintstate.h"
#include "strokes/geominput.h"
#include "strokes/geomstate.h"
#include "strokes/stroke.h"

struct MenuFunctionRecord;
struct PaintBuffer;

// ---- What the editing asks of the page (tests replace the entries) ----

// The pen: pressure (> 0 while down) and the pointer in window pixels; the held keys as the
// keyboard word (2 Shift, 8 A, 16 B, 64 D, 1024 M, 4096 P); the drawings after a change.
struct GeomEditIo {
    int (*pen)(float* x, float* y);
    int (*keys)();
    // The list over a background buffer (null: the refresh buffer), display type as set.
    void (*drawList)(PaintStroke* list, PaintBuffer* background);
    void (*swap)();
    // The standard redraw of the active list and the menus (the geometry world draws it).
    void (*standardRedraw)();
    void (*redrawCanvas)();                  // PaintDoRedrawCanvas
    void (*showBuffer)(PaintBuffer* buffer); // a buffer shown on the canvas in the back buffer
    void (*menuDisplay)();
    void (*updateAnimation)(); // the page's channel hierarchy rebuilt from the active list
    // The stroke's shape channel alone selected and made current in the page's channel editor.
    void (*shapeChannelCurrent)(PaintStroke* stroke);
    // Leaving and loading the frames of the paint frame (PaintSaveCurrentFrame, PaintLoadFrames).
    void (*saveFrame)();
    void (*loadFrames)();
};
extern GeomEditIo GeomIo;
// Puts the program's own entries back (the pointer layer, the keyboard, GL drawing).
void GeomEditUseProgramIo();

// Keyboard word values compared for equality (no other key may be held).
enum {
    GEOM_KEY_SHIFT = 2,
    GEOM_KEY_A = 8,
    GEOM_KEY_SHIFT_A = 10,
    GEOM_KEY_B = 16,
    GEOM_KEY_D = 64,
    GEOM_KEY_M = 1024, // P (0x1000) is GEOM_KEY_P of geominput.h
};

// ---- Setting updates ----

void p_updateStroke(int setting, int onlyInEdit, int onlySelected, int redisplayMenus);
void p_updateStrokeModel(int setting, int onlySelected);
void p_doUpdateStroke(int setting, int onlySelected);
int p_anyBackgroundStroke();
void p_updateGeometryDrawType();
void p_updateLineGeometryDrawType();
void p_updateGeometryPasteBlendType();
void p_updateGeometryFillColourSpace();
void p_updateGeometryFillChannel();
void p_updateGeometryInterpType();
void p_updateGeometryGradient();
void p_updateGeometryAuxDrawType();
void p_updateGeometryEditType();
// The edit type row's own list: true for the six modes (0, 2, 3, 8, 9, 10); the row's press
// remembers the mode (notify), its post-action puts it back when the pick was no mode.
bool p_isGeometryEditType(int type);
int p_geometryEditTypeNotify(int reason);
void p_chooseGeometryEditType();
void p_updateGeometryPixelRatio();
void p_resetTransformSEFrameGeometry();
void p_updateGeometryShapeInterpType();
void p_changeGeometryDisplayType();
void p_updateGeometryDisplayType();

// ---- Menu operations ----

void p_deleteGeometry();
void p_selectGeometry();
void p_selectAllGeometry();
void p_selectNoneGeometry();
void p_hideSelectedGeometry();
void p_hideUnselectedGeometry();
void p_unhideGeometry();
void p_saveGeometry();
void p_restoreGeometry();
void p_addGeometryShape();
void p_deleteGeometryShape();
void p_previousGeometryShape();
void p_nextGeometryShape();
void p_pasteGeometry();
void p_setGeometryAll(int on, int updateNumeric);
void p_geometrySelectAllChange();
// The selection numeric's title: "    None", "     All" or "%d Selected".
void p_geometrySelectionTitle(char* out, int size);
void p_geometrySelectionDisplay();
// The paste button stamps the paste in the palette's rectangle (paint/paintpalettemem.h).

// ---- Numeric actions (phase: 0 begin, 1 drag, 2 released, 3 ended, 4 typed, 5 and 6 stepped) ----

void Paint_NC_Geometry(int phase, int setting);
void Paint_NC_Size(int phase);
void Paint_NC_Rate(int phase);
void Paint_NC_Pressure(int phase);
void Paint_NC_Jitter(int phase);
void Paint_NC_Direction(int phase);
void Paint_NC_Roll(int phase);
void Paint_NC_Color(int phase);
void Paint_NC_MaskNumeric(int phase);
void Paint_NC_FillRange(int phase);
void Paint_NC_FillSoftness(int phase);
void Paint_NC_RollX(int phase);
void Paint_NC_RollY(int phase);
void Paint_NC_ShiftX(int phase);
void Paint_NC_ShiftY(int phase);
void Paint_NC_CropLeftBottom(int phase);
void Paint_NC_CropRightTop(int phase);
void Paint_NC_GeometrySelection(int phase);
extern PaintNumeric PaintShiftXNumeric, PaintShiftYNumeric;
// The one-line actions of the stroke-setting family, by row name; null for another name.
void (*GeomNumericAction(const char* row))(int);

// ---- Picking and dragging ----

void p_modifyOneGeometry(PaintStroke** list, int editType);
void PaintUpdateStrokeControls(PaintStroke* list, int tile, int showPoints, int showTangents);
PaintStroke* p_pickStroke(PaintStroke* list, int* foundPoint, int* pickName, int mode,
                          int pointsOnly);
int p_pickTransformHandle(float x, float y, PaintStroke* stroke, int* handleName);
void p_dragStroke(PaintStroke* list, PaintStroke* stroke);
void p_editGeometry(PaintStroke* list);
void p_editStrokePoint(PaintStroke* list, PaintStroke* stroke, int pickName);
void p_dragStrokePoint(PaintStroke* list, PaintStroke* stroke, int pickName);
void p_dragTransformHandle(PaintStroke* list, PaintStroke* stroke, int handleName);
// One rotation step: the change of angle from previous to a (degrees), across the +-180 line.
float p_rotationDelta(float previous, float a);
// The opposite tangent of point p when one tangent moved to t, by continuity kind (1 aligned:
// keeps its distance from p; 2 symmetric: the mirror of t); other kinds leave it.
void p_followTangent(int kind, float px, float py, float tx, float ty, float* ox, float* oy);
constexpr int GEOM_HANDLE_SCALE = 5001, GEOM_HANDLE_ROTATE = 5004, GEOM_HANDLE_MOVE = 5005,
              GEOM_HANDLE_RESET = 5006;

// ---- Conversion to auto paint ----

void p_doConvertPrimitiveToAutoPaint(PaintStroke* list, PaintStroke** autoHead);
void p_convertPrimitiveToAutoPaint(); // the row: the page's list into the auto-paint list

// ---- Menu table and hooks ----

MenuFunctionRecord* GeomEditMenuFunctions();
// Fills the paint engine's hook entries this editing provides.
void GeomEditInstallHooks();
