// The stand-in rows of the paint page's menu: one for every row name the page's menu file places,
// each showing "not available" and changing nothing, so that a row whose module is not built yet
// is drawn and answers. They sit in the registry's last slot: a real row of the same name wins.
#include "paint/paintmenu.h"

#include "base/log.h"
#include "base/message.h"
#include "display/graphics.h"
#include "menu/flex.h"
#include "menu/menu.h"

#include <vector>

// PaintMenuWaitingFunctions turns each name into one record, in this order, and stops at the
// closing null. A new name must go before that null, since anything after it would not be read.
// Many names also have a real record, such as PaintPaint or PaintZoomIn in the page's rows;
// listing them here does no harm because the real row is preferred. The spelling has to match the
// menu file's exactly, including the case of the first letter, which differs between Paint and
// paint names.
const char* const PaintMenuRowNames[] = {
    "PaintSelect", "PaintSame", "PaintClipSelect", "PaintEnd", "PaintPaint", "PaintSetup",
    "PaintGraphics", "PaintCutPaste", "PaintLibrary", "PaintSetSpacing", "paintConvertPrimitive",
    "paintGeometryEditAttributes", "paintGeometryEditAnimation", "paintGeometryEditTransform",
    "paintGeometryEditShapes", "paintGeometryEditHiding", "resetTransformSEFrameGeometryConfirm",
    "PaintCanvasPaintMode", "PaintCanvasGeometryMode", "PaintCanvasAutoPaintMode",
    "PaintCanvasFillMode", "PaintCanvasRollMode", "PaintAutoUserPlay", "PaintAutoUserRecord",
    "PaintPlay", "PaintSetupPrefMode", "PaintSetupGridGuideMode", "PaintSetupCCMode",
    "PaintSetupFlipbookMode", "PaintSetupRenderingMode", "PaintResetAll",
    "PaintResetCanvasConfirm", "PaintResetAutoConfirm", "PaintResetFillConfirm",
    "PaintResetGeomConfirm", "PaintResetRollConfirm", "PaintFirst", "PaintPreviousKey",
    "PaintStepBackward", "PaintBackward", "PaintForward", "PaintStepForward", "PaintNextKey",
    "PaintLast", "PaintFrame", "PaintFrames", "PaintTimeLine", "PaintUndo", "PaletteGraduatedBox",
    "WipeColor", "PaintCanvas", "Palette", "PaletteBox", "MaskColor", "MaskDraw", "MaskUse",
    "PaintShow", "PaintShowSource", "PaintShowTransp", "PaintReverseMaskLock", "PaintReverseMask",
    "ReverseMask", "ReverseMaskClip", "PaintBoth", "SavePictureMask", "RestorePicture",
    "PreviewBuffer", "PaintZoomIn", "PaintZoomOut", "PaintPan", "PaintZoomHome",
    "PaintPlayFromDdr", "PaintCropReset", "GrabPicture", "GrabMask", "GrabCutout", "LoadPalette",
    "SavePalette", "RemovePalette", "PaintBrushes", "PaintBrush", "PaintBrushesScroll",
    "BrushSizeSource", "BrushRateSource", "BrushPressureSource", "BrushNoiseSource",
    "BrushJitterSource", "BrushDirectionSource", "BrushRollSource", "BrushColorSource",
    "PaintAutoMask", "PaintAutoMaskColour1", "PaintAutoMaskColour2", "PaintCustomMediumType",
    "PaintCustomMedium", "PaintSolid", "PaintClone", "PaintRestore", "PaintStampImage",
    "PaintSet1", "PaintSet2", "PaintSet3", "PaintSet4", "PaintSet5", "PaintSetEdit", "PaintFilter",
    "PaintPapers", "PaintPaper", "PaintPapersScroll", "PaintIncSize", "PaintDecSize",
    "PaintGeometryTypes", "PaintGeometryTypesScroll", "PaintDecSelection", "PaintIncSelection",
    "Wipe", "PaintResetRollFrame", "PaintColor", "BrushPressureReset", "BrushPressureUpdate",
    "PaintAnimationChannelEdit", "paintGeometryAnimEditMode", "paintGeometryAnimInterp",
    "paintGeometryAnimExtrap", "resetSelectAnim", "resetAllAnim", "frameSelectAnim",
    "frameAllAnim", "undoAnim", "nextAnim", "previousAnim", "removeKeyAnim", "setKeyAnim",
    "trackAnim", "copyChannel", "pasteChannel", "PaintGridLockType", "PaintGuideType",
    "PaintGridXRes", "PaintGridYRes", "PaintFillColourSpace", "PaintBoundaryFill",
    "PaintAutoPaint", "PaintAutoProcess", "BrushMenu", "BrushEditImage", "BrushEditUpdate",
    "BrushEditNew", "BrushEditMono", "BrushEditReset", "BrushEditInvert", "BrushEditRectGrab",
    "BrushEditBlur", "BrushEditChannelEditMode", "BrushEditChannelEdit", "PaintRollX",
    "PaintRollY", "PaintShiftX", "PaintShiftY", "BrushSize", "BrushRate", "BrushPressure",
    "BrushJitter", "BrushDirection", "BrushRoll", "BrushColor", "PaintMaskNumeric",
    "PaintCropLeft", "PaintCropRight", "PaintCropBottom", "PaintCropTop", "deleteGeometry",
    "selectGeometry", "selectAllGeometry", "selectNoneGeometry", "nextGeometryShape",
    "previousGeometryShape", "deleteGeometryShape", "addGeometryShape", "hideSelectedGeometry",
    "hideUnselectedGeometry", "unhideGeometry", "processGeometry", "tackGeometry",
    "saveStrokeGeometry", "restoreStrokeGeometry", "paintGeometryDrawType",
    "paintLineGeometryDrawType", "paintGeometryGradient", "paintGeometryOpenPoly",
    "paintGeometryExtrudeColour", "paintGeometryRegen", "paintGeometryAll",
    "paintGeometryInterpType", "paintGeometryShapeInterpType", "paintGeometryDisplayType",
    "paintGeometryEditType", "paintGeometrySelection", "paintGeometryWireWidth",
    "paintGeometryTextSize", "paintGeometryTextKern", "paintGeometryTextItalize",
    "paintGeometryStartFrame", "paintGeometryEndFrame", "paintGeometryPixelRatio",
    "paintGeometryEdit", "paintGeometryAdd", "paintGeometrySelect", "paintGeometryCopy",
    "paintGeometryPush", "paintGeometryPop", "TransformTX", "TransformTY", "TransformSX",
    "TransformSY", "TransformRZ", "PaintFillChannelR", "PaintFillChannelG", "PaintFillChannelB",
    "PaintFillChannelU", "PaintFillChannelY", "PaintFillChannelV", "FillRange", "FillSoftness",
    "PaintCorrectPaste", "PaintCorrectResetPaste", "PaintCorrectBack", "PaintCorrectFront",
    "PaintCorrectSave", "PaintCorrectDest", "PaintCorrectMask", "PaintCorrectMaskSave",
    "PaintCorrectResetBack", "PaintCorrectResetFront", "PaintCorrectResetSave",
    "PaintCorrectResetDest", "PaintCorrectResetMask", "PaintCorrectResetMaskSave", "PaintKey",
    "PaintResetKey", "PaintKeySource", "rectCutGeometry", "polyCutGeometry", "cutGeometry",
    "cutFrame", "pasteGeometry", "paintGeometryDropShadow", "paintGeometryPasteBlendType",
    "paintGeometryShadShearX", "paintGeometryShadShearY", "paintGeometryShadScaleX",
    "paintGeometryShadScaleY", "paintGeometryShadSoftness", "paintGeometryShadColour",
    "paintGeometryEmbossOffset", "paintGeometryEmbossLdir", "BrushEditLoad", "BrushEditSave",
    "BrushPressureLoad", "BrushPressureSave", "PaintFilterName", "LoadPicture", "LoadMask",
    "LoadCutout", "LoadGeometry", "LoadAutoPaint", "LoadSet", "LoadCutSeq", "LoadStamp",
    "SavePicture", "SaveMask", "SaveCutout", "SaveGeometry", "SaveAutoPaint", "SaveSet",
    "SaveCurrentSet", "SaveCutSeq", "SaveStamp", "RemovePicture", "RemoveMask", "RemoveCutout",
    "RemoveGeometry", "RemoveAutoPaint", "RemoveSet", "RemoveCutSeq", "paintGeometryTextString",
    "paintGeometryTextLoadFont", "PaintCorrectPasteName", "PaintCorrectFrontName",
    "PaintCorrectBackName", "PaintCorrectDestName", "PaintCorrectMaskName", "PaintCorrectSaveName",
    "PaintCorrectMaskSaveName", "PaintKeyName", "Swipe3Y", "SwipeY", "WipeMedium", "FillMedium",
    "PaletteType", "PaintBrushName", "BrushEditIOType", "BrushEditType", "ImpressionSamples",
    "PaintSetContAirbrush", "PaintAutoGain", "PaintLoad", "PaintSave", "PaintRemove", "PaintGrab",
    "PaintGeometryType", "paintGeometryRenderMode", "paintGeometryTackType",
    "paintGeometryTypeStatus", "paintMultiLineGeometry", "paintGeometryAutoKey",
    "paintGeometryAutoPolyPoint", "paintGeometryCount", "paintGeometryAntialias",
    "paintGeometryPasteStep", "paintGeometryPolyPoints", "PaintAutoGotoEdit",
    "paintGeometryPrefAllObjects", "paintGeometryPrefPointInk", "paintGeometryPrefSolidLine",
    "paintGeometryPrefControlPoints", "paintGeometryPrefTangentPoints",
    "paintGeometryPrefThickLine", "paintGeometryEditSubType", "paintSubMenu", "PaintWashShadeType",
    "PaintGridLockTypeStatus", "PaintCanvasMode", "PaintCanvasGeomMode",
    "PaintCanvasGeomEqualSides", "FillPickBoundary", "FillBoundaryPickR", "FillBoundaryPickG",
    "FillBoundaryPickB", "PaintLineAngle", "PaintLineConstraint", "PaintLineMultiple",
    "PaintAutoType", "PaintAutoDirection", "PaintAutoUser", "PaintAutoImage", "PaintAutoRandom",
    "PaintAutoWriteOn", "PaintAutoPlayOffset", "PaintAutoPlayByDistance", "PaintAutoPlayByStroke",
    "PaintAutoPlayBackward", "PaintKeepCutSelected", "PaintTextureCutPaste",
    "paintGeometryCutSequence", "paintGeometryCutMedium", "PaintFrameRate", "PaintFlipType",
    "PaintPlayOn", "PaintWait", "PaintDelayPrepare", "PaintSetupMode", "PaintDisplayMenu",
    nullptr,
};

namespace {

void NotAvailable() {
    // PickFunction may be null if the handler runs without a pick. The empty string keeps a valid
    // pointer for the %s in the log call below, where a null would be undefined.
    const char* name = PickFunction ? PickFunction->name : "";
    // The same message number that the page's rows use when a hook is empty, with the row's name
    // as its text.
    MessageDisplay(PAINT_MSG_NOT_AVAILABLE, name);
    Log("PAINT      : %s is not available\n", name); // the log keeps what the operator asked for
    // A row placed with a sub-menu (a numeric's keypad) showed it while pressed: the page again.
    if (PickItem && PickItem->subMenuOn && GraphicsInitFlag) {
        // Cleared before the redraw, so that MenuDisplay finds the item unlit. In the opposite
        // order the page would be drawn with the row still marked as pressed.
        PickItem->lit = 0;
        // Draws the whole page, which is why it is kept to items whose sub-menu is on. Other rows
        // have covered nothing and need only the message.
        MenuDisplay();
    }
}

} // namespace

MenuFunctionRecord* PaintMenuWaitingFunctions() {
    // Static, because the caller receives a pointer into the vector and keeps no copy of it
    // through this function. A local vector would be gone on return.
    static std::vector<MenuFunctionRecord> table;
    // Being empty stands for not yet built. After the first pass the vector holds at least the end
    // record, even if the list had no names, so the loop cannot run twice and add the rows again.
    if (table.empty()) {
        // Walks the list by pointer up to the null entry, so there is no count to keep in step
        // when names are added. The record stores the name's pointer and not its text, which holds
        // good because string literals last as long as the program.
        for (const char* const* n = PaintMenuRowNames; *n; ++n)
            table.push_back({*n, MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr,
                             NotAvailable, nullptr, 0, nullptr, MenuPickRect, nullptr});
        // Closes the table for readers that walk it without a length. The end is marked by the
        // type MENU_TYPE_END with an empty name, unlike the page's own rows, which close with a
        // null name, so the two tables cannot swap their last records unnoticed.
        table.push_back({"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                         nullptr});
    }
    // The pointer is taken once the last record is in. Each push_back may move the vector's
    // storage, so an address taken during the build could go stale; after it nothing here adds to
    // the vector, and later calls return the same address.
    return table.data();
}
