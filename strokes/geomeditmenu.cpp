// The geometry menu rows of the paint page that edit strokes: the menu operations, the setting
// updates, the edit modes and the numeric fields; the program's own pen, keyboard and drawing
// entries of the editing; and the paint engine's hook entries the editing fills.
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintcanvas.h"
#include "paint/paintframes.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintview.h"
#include "strokes/geomedit.h"
#include "strokes/strokedraw.h"

// The action slot of a menu record holds a function without arguments, while the numeric actions
// take an int. The inner static_cast accepts a real void(int) function or a null pointer and
// nothing else, so a wrong signature fails to compile; the outer cast changes the type alone.
// Whoever calls the action must cast it back to void(int) first. A null argument stays null, which
// GeomEditMenuFunctions relies on.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

namespace {

constexpr uint32_t kButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
// Rows built with these flags can share one variable, as the edit mode rows share
// paintGeometryEditType. Choosing one changes how its neighbours show, so the page is redrawn and
// not just the item.
constexpr uint32_t kGroup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kToggle = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM;
constexpr uint32_t kNumeric = 0x226; // opens the numeric editor with the action as its callback

// The viewer is asked for only once graphics are up. The drawing entries below test this first and
// quietly do nothing without a window, so the editing logic can run headless.
bool Drawing() {
    return GraphicsInitFlag && ViewingGetCurrentViewer();
}

// Builds the table through which the editing reaches pen, keyboard and screen. The lambdas capture
// nothing: they read the globals and hooks when called, not when the table is built, so a hook
// installed later is still found. The braces start every entry at null.
GeomEditIo ProgramIo() {
    GeomEditIo io{};
    io.pen = [](float* x, float* y) {
        // The read comes before the copies, so PointerX and PointerY are taken after it and belong
        // to the value returned.
        const int p = PointerRead();
        *x = PointerX, *y = PointerY;
        return p;
    };
    io.keys = [] { return KeyboardCheckStatus(); };
    io.drawList = [](PaintStroke* list, PaintBuffer* background) {
        if (Drawing())
            PaintDrawStrokeList(list, -1, paintGeometryDisplayType, background, 0,
                                paintGeometryPrefControlPoints, paintGeometryPrefTangentPoints);
    };
    io.swap = [] {
        // Swapping needs graphics but no current viewer, so the test here is weaker than
        // Drawing().
        if (GraphicsInitFlag) swapbuffers();
    };
    io.standardRedraw = [] {
        // A pending regeneration overrides the chosen display type: with paintGeometryRegen set
        // and display type 0 the hook gets 2, with it clear the hook gets 0.
        if (PaintStrokeHook.displayGeometry)
            PaintStrokeHook.displayGeometry(paintGeometryRegen ? 2 : paintGeometryDisplayType, -1,
                                            1);
        // The menu is drawn whether or not the hook above is filled.
        MenuDisplay();
    };
    io.redrawCanvas = [] {
        if (Drawing()) PaintDoRedrawCanvas();
    };
    io.showBuffer = [](PaintBuffer* buffer) {
        // GL_BACK names the back buffer, so the picture becomes visible with a later swap.
        if (Drawing()) PaintDisplayCanvas(buffer, GL_BACK, -1, 1);
    };
    io.menuDisplay = MenuDisplay;
    io.updateAnimation = [] {
        if (PaintStrokeHook.updateGeometryAnimation) PaintStrokeHook.updateGeometryAnimation();
    };
    io.shapeChannelCurrent = nullptr; // the page's channel editor
    io.saveFrame = [] { PaintSaveCurrentFrame(); };
    io.loadFrames = PaintLoadFrames;
    return io;
}

#define BUTTON(name, fn)                                                                           \
    { name, MENU_TYPE_BUTTON, kButton, nullptr, fn, nullptr, 0, nullptr, MenuPickRect, nullptr }
// The function goes into the sixth slot and the action slot stays null, unlike in the other three
// macros. The value is what the row stands for: with paintGeometryEditType, 2 belongs to the edit
// row and 3 to the select row.
#define CHOICE(name, var, value, fn)                                                               \
    { name, MENU_TYPE_INT, kGroup, &var, nullptr, fn, value, nullptr, MenuPickRect, nullptr }
// Here the function sits in the action slot, as for a button, although the row also has a
// variable.
#define TOGGLE(name, var, fn)                                                                      \
    { name, MENU_TYPE_BOOLEAN, kToggle, &var, fn, nullptr, 1, nullptr, MenuPickRect, nullptr }
// The address of var is stored without its type, so the compiler does not check it against kind:
// an integer field needs MENU_TYPE_INT and a float field MENU_TYPE_FLOAT. A null fn leaves the
// action open for GeomEditMenuFunctions to fill.
#define NUMERIC(name, kind, var, fn)                                                               \
    { name, kind, kNumeric, &var, PHASED(fn), nullptr, 0, nullptr, MenuPickRect, nullptr }

// The rows end with one whose name is null, and loops over the table stop there, so new rows go
// before it. The table is not const because missing actions are written into it at run time.
MenuFunctionRecord Table[] = {
    // Menu operations.
    BUTTON("deleteGeometry", p_deleteGeometry),
    BUTTON("selectGeometry", p_selectGeometry),
    BUTTON("selectAllGeometry", p_selectAllGeometry),
    BUTTON("selectNoneGeometry", p_selectNoneGeometry),
    BUTTON("hideSelectedGeometry", p_hideSelectedGeometry),
    BUTTON("hideUnselectedGeometry", p_hideUnselectedGeometry),
    BUTTON("unhideGeometry", p_unhideGeometry),
    BUTTON("saveStrokeGeometry", p_saveGeometry),
    BUTTON("restoreStrokeGeometry", p_restoreGeometry),
    BUTTON("addGeometryShape", p_addGeometryShape),
    BUTTON("deleteGeometryShape", p_deleteGeometryShape),
    BUTTON("previousGeometryShape", p_previousGeometryShape),
    BUTTON("nextGeometryShape", p_nextGeometryShape),
    BUTTON("pasteGeometry", p_pasteGeometry),
    TOGGLE("paintGeometryAll", paintGeometryAll, p_geometrySelectAllChange),
    {"paintGeometrySelection", MENU_TYPE_INT, kNumeric, &paintGeometrySelectionNumeric,
     PHASED(Paint_NC_GeometrySelection), nullptr, 0, p_geometrySelectionDisplay, MenuPickRect,
     nullptr},
    // Setting updates.
    CHOICE("paintGeometryDrawType", paintGeometryDrawType, 0, p_updateGeometryDrawType),
    CHOICE("paintLineGeometryDrawType", paintLineGeometryDrawType, 0, p_updateLineGeometryDrawType),
    CHOICE("paintGeometryGradient", paintGeometryGradient, 0, p_updateGeometryGradient),
    TOGGLE("paintGeometryOpenPoly", paintGeometryOpenPoly, p_updateGeometryAuxDrawType),
    TOGGLE("paintGeometryExtrudeColour", paintGeometryExtrudeColour, p_updateGeometryAuxDrawType),
    CHOICE("paintGeometryDropShadow", paintGeometryDropShadow, 1, p_updateGeometryAuxDrawType),
    CHOICE("paintGeometryInterpType", paintGeometryInterpType, 0, p_updateGeometryInterpType),
    CHOICE("paintGeometryShapeInterpType", paintGeometryShapeInterpType, 0,
           p_updateGeometryShapeInterpType),
    CHOICE("paintGeometryPasteBlendType", paintGeometryPasteBlendType, 1,
           p_updateGeometryPasteBlendType),
    TOGGLE("PaintFillChannelR", PaintFillChannelR, p_updateGeometryFillChannel),
    TOGGLE("PaintFillChannelG", PaintFillChannelG, p_updateGeometryFillChannel),
    TOGGLE("PaintFillChannelB", PaintFillChannelB, p_updateGeometryFillChannel),
    TOGGLE("PaintFillChannelU", PaintFillChannelU, p_updateGeometryFillChannel),
    TOGGLE("PaintFillChannelY", PaintFillChannelY, p_updateGeometryFillChannel),
    TOGGLE("PaintFillChannelV", PaintFillChannelV, p_updateGeometryFillChannel),
    {"paintGeometryEditType", MENU_TYPE_INT, kGroup, &paintGeometryEditType, nullptr,
     p_chooseGeometryEditType, 0, nullptr, MenuPickRect, p_geometryEditTypeNotify},
    CHOICE("paintGeometryAdd", paintGeometryEditType, 0, p_updateGeometryEditType),
    CHOICE("paintGeometryEdit", paintGeometryEditType, 2, p_updateGeometryEditType),
    CHOICE("paintGeometrySelect", paintGeometryEditType, 3, p_updateGeometryEditType),
    CHOICE("paintGeometryCopy", paintGeometryEditType, 8, p_updateGeometryEditType),
    CHOICE("paintGeometryPop", paintGeometryEditType, 9, p_updateGeometryEditType),
    CHOICE("paintGeometryPush", paintGeometryEditType, 10, p_updateGeometryEditType),
    CHOICE("paintGeometryDisplayType", paintGeometryDisplayType, 0, p_changeGeometryDisplayType),
    CHOICE("paintGeometryPixelRatio", paintGeometryPixelRatio, 1, p_updateGeometryPixelRatio),
    // Numeric fields.
    NUMERIC("PaintShiftX", MENU_TYPE_INT, PaintShiftXNumeric, Paint_NC_ShiftX),
    NUMERIC("PaintShiftY", MENU_TYPE_INT, PaintShiftYNumeric, Paint_NC_ShiftY),
    NUMERIC("BrushSize", MENU_TYPE_INT, BrushSizeNumeric, Paint_NC_Size),
    NUMERIC("BrushRate", MENU_TYPE_INT, BrushRateNumeric, Paint_NC_Rate),
    NUMERIC("BrushPressure", MENU_TYPE_INT, BrushPressureNumeric, Paint_NC_Pressure),
    NUMERIC("BrushJitter", MENU_TYPE_INT, BrushJitterNumeric, Paint_NC_Jitter),
    NUMERIC("BrushDirection", MENU_TYPE_INT, BrushDirectionNumeric, Paint_NC_Direction),
    NUMERIC("BrushRoll", MENU_TYPE_INT, BrushRollNumeric, Paint_NC_Roll),
    NUMERIC("BrushColor", MENU_TYPE_INT, BrushColorNumeric, Paint_NC_Color),
    NUMERIC("PaintMaskNumeric", MENU_TYPE_INT, PaintMaskNumeric, Paint_NC_MaskNumeric),
    NUMERIC("PaintCropLeft", MENU_TYPE_INT, PaintCropLeftNumeric, Paint_NC_CropLeftBottom),
    NUMERIC("PaintCropBottom", MENU_TYPE_INT, PaintCropBottomNumeric, Paint_NC_CropLeftBottom),
    NUMERIC("PaintCropRight", MENU_TYPE_INT, PaintCropRightNumeric, Paint_NC_CropRightTop),
    NUMERIC("PaintCropTop", MENU_TYPE_INT, PaintCropTopNumeric, Paint_NC_CropRightTop),
    NUMERIC("FillRange", MENU_TYPE_INT, FillRangeNumeric, Paint_NC_FillRange),
    NUMERIC("FillSoftness", MENU_TYPE_INT, FillSoftnessNumeric, Paint_NC_FillSoftness),
    // The stroke-setting family, actions from GeomNumericAction (filled in below).
    NUMERIC("paintGeometryWireWidth", MENU_TYPE_INT, paintGeometryWireWidthNumeric, nullptr),
    NUMERIC("paintGeometryTextSize", MENU_TYPE_INT, paintGeometryTextSizeNumeric, nullptr),
    NUMERIC("paintGeometryTextKern", MENU_TYPE_INT, paintGeometryTextKernNumeric, nullptr),
    NUMERIC("paintGeometryTextItalize", MENU_TYPE_INT, paintGeometryTextItalizeNumeric, nullptr),
    NUMERIC("paintGeometryStartFrame", MENU_TYPE_INT, paintGeometryStartFrameNumeric, nullptr),
    NUMERIC("paintGeometryEndFrame", MENU_TYPE_INT, paintGeometryEndFrameNumeric, nullptr),
    NUMERIC("TransformTX", MENU_TYPE_FLOAT, paintGeometryTransformTXNumeric, nullptr),
    NUMERIC("TransformTY", MENU_TYPE_FLOAT, paintGeometryTransformTYNumeric, nullptr),
    NUMERIC("TransformSX", MENU_TYPE_FLOAT, paintGeometryTransformSXNumeric, nullptr),
    NUMERIC("TransformSY", MENU_TYPE_FLOAT, paintGeometryTransformSYNumeric, nullptr),
    NUMERIC("TransformRZ", MENU_TYPE_FLOAT, paintGeometryTransformRZNumeric, nullptr),
    NUMERIC("paintGeometryShadShearX", MENU_TYPE_INT, paintGeometryShadShearXNumeric, nullptr),
    NUMERIC("paintGeometryShadShearY", MENU_TYPE_INT, paintGeometryShadShearYNumeric, nullptr),
    NUMERIC("paintGeometryShadScaleX", MENU_TYPE_FLOAT, paintGeometryShadScaleXNumeric, nullptr),
    NUMERIC("paintGeometryShadScaleY", MENU_TYPE_FLOAT, paintGeometryShadScaleYNumeric, nullptr),
    NUMERIC("paintGeometryShadSoftness", MENU_TYPE_INT, paintGeometryShadSoftnessNumeric, nullptr),
    NUMERIC("paintGeometryShadColour", MENU_TYPE_INT, paintGeometryShadColourNumeric, nullptr),
    NUMERIC("paintGeometryEmbossOffset", MENU_TYPE_INT, paintGeometryEmbossOffsetNumeric, nullptr),
    NUMERIC("paintGeometryEmbossLdir", MENU_TYPE_INT, paintGeometryEmbossLdirNumeric, nullptr),
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef BUTTON
#undef CHOICE
#undef TOGGLE
#undef NUMERIC

} // namespace

// The table in use. It can be replaced as a whole or entry by entry, as the test fixture does to
// count drawings and script the pen, and whoever replaces it must put it back.
GeomEditIo GeomIo = ProgramIo();

// Puts the whole table back, so entries set from elsewhere are lost too: shapeChannelCurrent
// returns to null and has to be set again afterwards.
void GeomEditUseProgramIo() {
    GeomIo = ProgramIo();
}

// Completes the table and hands it out; it is static, so the caller must not free it. Calling
// again does no harm, since rows that already have an action are skipped.
MenuFunctionRecord* GeomEditMenuFunctions() {
    // The rows made by CHOICE have no action either, so their names are looked up as well. They
    // stay as they are as long as GeomNumericAction returns null for them; a numeric action must
    // therefore not share a name with a choice row.
    for (MenuFunctionRecord* r = Table; r->name; r++)
        if (!r->action)
            if (void (*action)(int) = GeomNumericAction(r->name)) r->action = PHASED(action);
    return Table;
}

// Fills the entries the editing provides and leaves the rest of the structure alone. The
// displayGeometry and updateGeometryAnimation hooks, which ProgramIo calls, are not set here,
// hence the null tests there.
void GeomEditInstallHooks() {
    PaintStrokeHooks& h = PaintStrokeHook;
    h.updateStroke = p_updateStroke;
    h.setGeometryAll = p_setGeometryAll;
    h.modifyOneGeometry = p_modifyOneGeometry;
    h.resetTransformSEFrameGeometry = p_resetTransformSEFrameGeometry;
    h.doConvertPrimitiveToAutoPaint = p_doConvertPrimitiveToAutoPaint;
    h.updateGeometryEditType = p_updateGeometryEditType;
    h.updateGeometryFillColourSpace = p_updateGeometryFillColourSpace;
    h.updateStrokeControls = PaintUpdateStrokeControls;
    // The same function serves two hooks, the paint engine's and the strokes' own, so both must be
    // changed together.
    StrokeUpdateControlsHook = PaintUpdateStrokeControls;
}

#undef PHASED
