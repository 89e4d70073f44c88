// The paint page's sub-menu switches, mode rows, resets of groups of settings, the deferred
// preparation's flag, and play of the painted clip.
#include "paint/paintmenu.h"

#include "base/error.h"
#include "base/message.h"
#include "display/graphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "paint/paintbrush.h"
#include "paint/paintbuf.h"
#include "paint/paintdab.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintgrid.h"
#include "paint/paintmodes.h"
#include "paint/paintroll.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintswap.h"
#include "paint/painttransform.h"
#include "paint/paintview.h"

#include <cstring>

// The functions here change the paint page's shared global settings and tell the display, brush
// and geometry code about it. Each menu switch goes through Switch, then either queues the
// deferred preparation (raster) or clears its flag (the other menus), and calls a geometry hook if
// one is set. The resets are built from small p_reset functions that write globals; the brush is
// set up and the preparation queued only after those writes. Play saves the current frame, hands
// control to a hook, and gets it back through PaintPlayEnd, which reloads the frames.
int PaintMenuPage = 0;
void (*PaintPlayDestinationHook)(void (*)(), int) = nullptr;

namespace {

constexpr int ERR_NOT_CONFIRMED = 10;

// A null callback counts as a refusal. The resets get no result back from here, so a refusal stops
// them only through Error not returning.
void Confirmed(int (*confirm)()) {
    if (!confirm || !confirm()) Error(ERR_NOT_CONFIRMED);
}

void MenuRedisplay() {
    if (GraphicsInitFlag) MenuDisplay();
}

// The menu switches share their opening: the filter name is remembered for the library.
void Switch(int menu) {
    std::memmove(PaintLibraryFilterName, PaintFilterName, sizeof PaintLibraryFilterName);
    // A name that fills the array would arrive without a terminator, so the last byte is forced to
    // zero.
    PaintLibraryFilterName[PAINT_NAME_SIZE - 1] = 0;
    PaintMenu = menu;
    PaintMenuPage = 0;
    if (GraphicsInitFlag) p_setCursorColour();
}

// The brush is initialised before its texture is made, and the texture only once graphics are up.
// The drawing functions are chosen even when no brushes are loaded.
void SetUpBrush() {
    if (Brushes && BrushItemCount > 0) {
        InitBrush();
        if (GraphicsInitFlag) PaintSetupBrushTexture();
    }
    SetDrawBrushFunctions();
}

// Takes fractions from 0 to 1 and scales them to the current depth's limit, cutting off the
// remainder: with a limit of 255, 0.5 gives 127. The range is not checked, and the result holds
// for the depth in force at the call.
PaintColour Colour(float r, float g, float b, float a) {
    const float limit = float(ClrGetLmt());
    return {uint16_t(r * limit), uint16_t(g * limit), uint16_t(b * limit), uint16_t(a * limit)};
}

void ResetCommon() {
    p_resetBrushParameters();
    p_resetDisplaySettings();
    p_resetMediumSettings();
}

void ResetCropNumerics() {
    PaintCropReset();
}

} // namespace

// Any non-zero flag is stored as 1.
void PaintSetPrepareBufferDirtyFlag(int flag) {
    PaintPrepareDirty = flag ? 1 : 0;
}
int PaintIsPrepareBufferDirty() {
    return PaintPrepareDirty;
}

// The one menu switch that queues a preparation instead of dropping it; the brush is set up first.
void SetPaintMenuPaint() {
    Switch(PAINT_MENU_RASTER);
    if (PaintStrokeHook.leaveGeometry) PaintStrokeHook.leaveGeometry(0);
    SetUpBrush();
    PaintQueuePrepare();
}

void SetPaintMenuSetup() {
    Switch(PAINT_MENU_SETUP);
    // Drops a preparation that is still waiting, so it is not left pending under a menu other than
    // raster.
    PaintSetPrepareBufferDirtyFlag(0);
    if (PaintStrokeHook.leaveGeometry) PaintStrokeHook.leaveGeometry(4);
}

void SetPaintMenuGraphics() {
    Switch(PAINT_MENU_GEOMETRY);
    PaintSetPrepareBufferDirtyFlag(0);
    if (PaintStrokeHook.enterGeometry) PaintStrokeHook.enterGeometry(1);
}

// Shares PAINT_MENU_GEOMETRY with SetPaintMenuGraphics, so PaintMenu cannot tell the two apart;
// only the hook's argument does, 0 here and 1 there.
void SetPaintMenuCutPaste() {
    Switch(PAINT_MENU_GEOMETRY);
    PaintSetPrepareBufferDirtyFlag(0);
    if (PaintStrokeHook.enterGeometry) PaintStrokeHook.enterGeometry(0);
}

void SetPaintMenuLibrary() {
    Switch(PAINT_MENU_LIBRARY);
    PaintSetPrepareBufferDirtyFlag(0);
    if (PaintStrokeHook.leaveGeometry) PaintStrokeHook.leaveGeometry(3);
    if (GraphicsInitFlag) {
        // The cursor comes off before the overlay is cleared and is then drawn afresh on the empty
        // overlay.
        RemovePaintCursor();
        GraphicsClearOverlay();
        DrawPaintCursor();
    }
}

void SetupModeChange(int picked) {
    // A second press on the open panel's row closes it.
    PaintSetupMode = picked == PaintSetupMode ? 0 : picked;
}

void CanvasModeChange(int picked) {
    // Only leaving mode 5 queues a preparation: 5 to 2 does, 5 to 5 and 2 to 5 do not. The test
    // must come before the new mode is stored.
    if (PaintCanvasMode == 5 && picked != 5) PaintQueuePrepare();
    PaintCanvasMode = picked;
}

void PaintEditSubModeChange() {
    paintSubMenu = paintGeometryEditSubType == 1 ? 1 : 0;
    MenuRedisplay();
}

void AutoPaintUserChange(int picked) {
    paintAutoUser = picked;
}

void p_resetMediumSettings() {
    PaintMedium = PAINT_MEDIUM_SOLID;
    PaintBrush = 0;
    PaintCustomMedium = 0;
    PaintDisplayMedium = 0;
    PaintFilter = 0;
    // Both names get the same default, because Switch copies the first over the second at the next
    // menu change.
    std::strcpy(PaintFilterName, "Soften_medium");
    std::strcpy(PaintLibraryFilterName, "Soften_medium");
}

void p_resetDisplaySettings() {
    PaintShowTransp = 1;
    PaintMaskTransparencyValue = 0.5f;
    PaintShowTransparencyValue = 0.5f;
    PaintShow = 0;
    PaintBoth = 0;
    PaintMaskNumeric.value = 100;
    PaintReverseMaskLock = 0;
    PaintReverseMask = 0;
    PaintShowSource = 0;
    PaintWipeMedium = 0;
    MaskMode = PAINT_MASK_OFF;
    // The colours as the page's start-up leaves them.
    MaskColor = Colour(1.0f, 0.5f, 0.5f, 0.0f);
    PaintColor = Colour(1.0f, 1.0f, 1.0f, 0.0f);
    OldPaintColor = Colour(1.0f, 1.0f, 1.0f, 0.0f);
    WipeColor = Colour(1.0f, 1.0f, 1.0f, 0.0f);
    PaintColorYuv = {0, 0, ClrGetLmt(), 0};
}

void p_resetRollSettings() {
    PaintRollXNumeric.value = 0;
    PaintRollYNumeric.value = 0;
}

void p_resetFillSettings() {
    PaintFillMedium = 0;
    PaintFillColourSpace = 0;
    PaintFillChannelR = PaintFillChannelG = PaintFillChannelB = 1;
    PaintFillChannelY = PaintFillChannelU = PaintFillChannelV = 1;
    // The range counts in channel levels: 12 bits have 16 times the levels of 8, so 50 becomes
    // 800.
    FillRangeNumeric.value = ClrGetBitPerChnl() == 12 ? 800 : 50;
    FillSoftnessNumeric.value = 100;
}

void p_resetAutoPaintSettings() {
    PaintAutoPlayOffset = PaintAutoPlayByDistance = PaintAutoPlayByStroke = 0;
    PaintAutoPlayBackward = paintAutoType = PaintAutoDirection = paintAutoUser = 0;
    PaintAutoImage = 0;
    PaintAutoRandom = 2000;
    PaintAutoWriteOn = 1;
}

void p_resetLineSettings() {
    PaintLineConstraint = 0;
    // The angle and the number shown for it are set together so that they agree.
    PaintLineAngle = PaintLineAngleNumeric.value = 45.0f;
    PaintLineMultiple = 0;
    PaintCanvasGeomEqualSides = 0;
    PaintCanvasGeomMode = 0;
}

// Writes every group's defaults first, then passes them on to the grid, contexts and brush. Unlike
// the canvas, auto, fill and geometry resets, it does not call PaintQueuePrepare itself.
void PaintResetAll(int (*confirm)()) {
    Confirmed(confirm);
    p_resetBrushParameters();
    p_resetMediumSettings();
    p_resetDisplaySettings();
    p_resetRollSettings();
    p_resetFillSettings();
    p_resetLineSettings();
    p_resetAutoPaintSettings();
    // The gain is not part of p_resetAutoPaintSettings, so PaintResetAutoConfirm leaves it as it
    // was.
    PaintAutoGain = 100;
    if (PaintStrokeHook.correctResetAll) PaintStrokeHook.correctResetAll();
    std::strcpy(paintKeyName, "None");
    paintKeySource = paintGeometryCutMedium = paintWashShadeType = 0;
    gPaintTextureCutPaste = paintGeometryRegen = paintGeometryAutoKey = 1;
    paintGeometryAutoPolyPoint = 1;
    paintGeometryType = paintGeometryLastType = 8;
    paintGeometryIconType = 8;
    paintGeometryDrawType = 1;
    paintLineGeometryDrawType = paintGeometryAuxDrawType = paintGeometryPasteBlendType = 0;
    paintGeometryInterpType = paintGeometryShapeInterpType = paintGeometryField = 0;
    paintGeometryOpenPoly = paintGeometryExtrudeColour = paintGeometryGradient = 0;
    paintGeometryDropShadow = paintGeometryDisplayType = paintGeometryEditType = 0;
    paintGeometryEditSubType = paintGeometryTackType = 0;
    paintGeometryPrefControlPoints = paintGeometryPrefTangentPoints = 1;
    paintGeometryPrefThickLine = paintGeometryPrefSolidLine = paintGeometryPrefPointInk = 1;
    paintGeometryCutSequence = 0;
    paintGeometryPixelRatio = 1;
    p_changePixelRatio(paintGeometryPixelRatio);
    paintGeometryPrefAllObjects = paintKeepCutSelected = PaintFlipType = 0;
    paintAutoGotoEdit = 1;
    PaintFrameRateNumeric.value = 30;
    paintGeometryAntialiasNumeric.value = 2;
    paintGeometryPasteStepNumeric.value = 8;
    paintGeometryTransformTXNumeric.value = paintGeometryTransformTYNumeric.value = 0.0f;
    paintGeometryTransformSXNumeric.value = paintGeometryTransformSYNumeric.value = 1.0f;
    paintGeometryTransformRZNumeric.value = 0.0f;
    paintGeometryWireWidthNumeric.value = 2;
    paintGeometryShadShearXNumeric.value = paintGeometryShadShearYNumeric.value = 0;
    paintGeometryShadScaleXNumeric.value = paintGeometryShadScaleYNumeric.value = 1.0f;
    paintGeometryShadSoftnessNumeric.value = 0;
    paintGeometryShadColourNumeric.value = 100;
    paintGeometryEmbossOffsetNumeric.value = 2;
    paintGeometryEmbossLdirNumeric.value = 1;
    paintGeometryStartFrameNumeric.value = 1;
    paintGeometryEndFrameNumeric.value = 90000;
    paintGeometryTextSizeNumeric.value = 50;
    paintGeometryTextKernNumeric.value = paintGeometryTextItalizeNumeric.value = 0;
    std::strcpy(paintGeometryTextFont, "Times-Roman");
    PaintSpacing = 0;
    if (GraphicsInitFlag) PaintSetSpacing();
    PaintContAirbrush = 0;
    PaintGridXRes = 20, PaintGridYRes = 10;
    paintGridLockType = PaintGuideType = 0;
    // The grid code is handed the values through its setters, as well as the globals being set;
    // lock type 0 also turns the grid off.
    PaintSetGridXYRes(PaintGridXRes, PaintGridYRes);
    PaintSetGridLockType(paintGridLockType);
    PaintSetGridOn(paintGridLockType != 0);
    PaintSetGuideType(PaintGuideType);
    // Each stored context is filled from the current globals, so this has to follow the
    // assignments above or the contexts would keep the old settings.
    for (PaintContext& set : gPaintContext)
        PaintGetContext(&set);
    ResetCropNumerics();
    SetUpBrush();
}

void PaintResetCanvasConfirm(int (*confirm)()) {
    Confirmed(confirm);
    ResetCommon();
    SetUpBrush();
    PaintQueuePrepare();
}

void PaintResetAutoConfirm(int (*confirm)()) {
    Confirmed(confirm);
    ResetCommon();
    p_resetAutoPaintSettings();
    SetUpBrush();
    PaintQueuePrepare();
}

void PaintResetFillConfirm(int (*confirm)()) {
    Confirmed(confirm);
    ResetCommon();
    p_resetFillSettings();
    SetUpBrush();
    PaintQueuePrepare();
}

// Resets the line settings but none of the paintGeometry values, which only PaintResetAll
// restores.
void PaintResetGeomConfirm(int (*confirm)()) {
    Confirmed(confirm);
    ResetCommon();
    p_resetLineSettings();
    SetUpBrush();
    PaintQueuePrepare();
}

// Brush, medium and display settings stay as they are; this works through PaintResetRollFrame, not
// p_resetRollSettings.
void PaintResetRollConfirm(int (*confirm)()) {
    Confirmed(confirm);
    PaintResetRollFrame();
}

void PaintPlayStart() {
    if (!PaintActive) return;
    if (!PaintPlayDestinationHook) {
        MessageDisplay(PAINT_MSG_NOT_AVAILABLE, "Play");
        return;
    }
    const int glyph = CursorCurrent;
    CursorChange(0);
    PaintResetRollFrame();
    // A failed save calls off the play before anything is swapped out; the roll stays reset, and
    // the cursor is put back.
    if (!PaintSaveCurrentFrame()) {
        CursorChange(glyph);
        return;
    }
    PaintSwapOutSaveBuffers();
    PaintWriteMaskToFrameStore(PaintMaskPBuf);
    PaintModesOff();
    if (GraphicsInitFlag) GraphicsClearOverlay();
    // Set before the hook runs: a hook that called PaintPlayEnd before returning would clear the
    // flag, and setting it afterwards would leave play marked as on.
    PaintPlayOn = 1;
    PaintPlayDestinationHook(PaintPlayEnd, 0);
    CursorChange(glyph);
}

void PaintPlayEnd() {
    // Cleared before the test below, so the flag does not stay set when the page was closed during
    // play.
    PaintPlayOn = 0;
    if (!PaintActive) return;
    const int glyph = CursorCurrent;
    CursorChange(0);
    MessageDisplay(120);
    PaintLoadFrames();
    if (PaintStrokeHook.correctBuffers) PaintStrokeHook.correctBuffers(0, 0, 0);
    if (PaintMenu == PAINT_MENU_RASTER) {
        PaintContext c;
        PaintGetContext(&c);
        // The raster menu prepares at once with a context taken after the reload, while geometry
        // only asks for a redraw and the other menus need neither.
        PaintMakePrepare(-1, &c);
    } else if (PaintMenu == PAINT_MENU_GEOMETRY) {
        gRedrawGraphics = 1;
    }
    CursorChange(glyph);
}
