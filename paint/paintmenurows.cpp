// The paint page's rows for the sub-menu switches, the mode rows, the resets, play, the display
// and masking switches, the view, the grabs, roll and wipe, the brush sources, the auto mask,
// the grid, guide and fill settings, the auto paint and the brush editor: the part of the page's
// table that the rows' own modules offer.
#include "base/error.h"
#include "base/message.h"
#include "display/graphics.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "paint/paintauto.h"
#include "paint/paintbrush.h"
#include "paint/paintbrushe.h"
#include "paint/paintdab.h"
#include "paint/paintfill.h"
#include "paint/paintfilltool.h"
#include "paint/paintframes.h"
#include "paint/paintmenu.h"
#include "paint/paintmodes.h"
#include "paint/paintroll.h"
#include "paint/paintsettings.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintswap.h"
#include "paint/paintview.h"
#include "paint/paintzoom.h"

// The record's handler slot holds a function without arguments, so a handler that takes a phase
// needs a cast to fit. The inner static_cast compiles only if f has a void(int) form, and picks
// that form when f is overloaded; the outer reinterpret_cast then drops the argument from the
// type. C++ allows the call only through the real type, so whoever calls the slot must turn it
// back to void(int) first.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
// The same two steps for a handler whose phase is an int16_t, as the grid resolution rows need for
// PaintGridRes. The two function types are distinct, so the macro has to match the handler's own
// argument; a wrong choice stops at the static_cast instead of compiling.
#define PHASED16(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int16_t)>(f))

namespace {

// The message ConvertPrimitive puts up before it asks for confirmation.
constexpr int MSG_CONVERT = 152;

// These flags carry no value handling of their own: the rows that use them pass a null value
// pointer and do their work in the handler.
constexpr uint32_t kRowButton = 0x21a;  // the plain buttons
// kRowButton with the 0x80 bit added: 0x21a + 0x80 = 0x29a. The picture, mask and cutout grabs use
// it.
constexpr uint32_t kWaitButton = 0x29a; // buttons that wait for the pen's release
// For switches whose change needs no redraw of the whole page. A switch that alters what other
// rows show belongs under kToggleRedraw instead.
constexpr uint32_t kRowToggle = 0x243;
// A switch that redraws the whole page takes the press once: the pen is waited off, or the
// press still held when the redraw ends would switch it back.
constexpr uint32_t kToggleRedraw = 0x213 | MENU_FN_WAIT_RELEASE;
// The same bits as kRowButton, but these rows do have a value pointer: several rows share one mode
// variable and each brings its own match value, which Picked() hands to the handler.
constexpr uint32_t kModeRow = 0x21a;
// The value pointer of such a row is the address of a numeric record, for instance a PaintNumeric,
// and not of a bare int. The row's type must agree with it: PaintLineAngle is MENU_TYPE_FLOAT
// because its numeric is a PaintFloatNumeric.
constexpr uint32_t kNumeric = 0x226;
// The same bits as kWaitButton; the brush editor's curve row is the one that uses it, together
// with its own display and notify functions.
constexpr uint32_t kRowWidget = 0x29a; // an area the pen works in while held
// Rows with this flag also leave the pick function null. They still need a value pointer, since
// that is what they show.
constexpr uint32_t kState = 0;         // shows a value; nothing to press
// A status row: nothing to press; its title for the value drawn.
constexpr uint32_t kStatus = MENU_FN_TITLE;

// Tells a handler shared by several rows which choice was pressed. The item's own value comes
// first, then the row's match value, then 0 when no row is picked. Pressing PaintCanvasFillMode,
// with match value 4 and no own value on the item, gives 4. A result of 0 is not proof that
// nothing was picked, because PaintAutoUserRecord has 0 as its real value.
int Picked() {
    // The flag has to be tested, not the number: an own value of 0 is a valid choice and must
    // still win over the row's match value.
    if (PickItem && (PickItem->flags & MENU_ITEM_OWN_VALUE)) return PickItem->ownValue;
    // PickFunction can be null when a handler runs without a pick, so it is checked before its
    // match value is read.
    return PickFunction ? PickFunction->matchValue : 0;
}

// Asks the operator and returns nonzero for yes. The reset rows pass this function on as a
// callback, while ResetTransform and ConvertPrimitive call it themselves.
int Confirm() {
    // With no graphics there is nobody to ask, and the answer is 0. The callers here take 0 as a
    // refusal, so an unattended run does not get past the question.
    return GraphicsInitFlag ? MenuCheckConfirm(nullptr) : 0;
}

// The guard for handlers that touch the page's canvas, masks or view. It is read at each press, so
// a row can be called at any time and simply does nothing while the page is down.
bool Active() {
    return PaintActive != 0;
}

// MenuDisplay draws on the screen, so it is skipped when the graphics were not started. The
// handler's other work is then still done.
void RowsRedisplay() {
    if (GraphicsInitFlag) MenuDisplay();
}

// The status is compared for equality, so any status other than Alt alone gives false. It reads
// the keyboard at the moment of the call, which means the key must be down while the row is being
// handled.
bool AltAlone() {
    return KeyboardCheckStatus() == KEYSTATUS_ALT_ALONE;
}

// The five sub-menu handlers take no argument and do not call Picked(). Each row has its own
// function, and the match values 0 to 4 on the shared PaintDisplayMenu tell the menu which of the
// five rows is the current one. A new sub-menu needs both a function and a value that no other row
// uses.
void MenuPaint() {
    SetPaintMenuPaint();
}
void MenuGraphics() {
    SetPaintMenuGraphics();
}
void MenuCutPaste() {
    SetPaintMenuCutPaste();
}
void MenuLibrary() {
    SetPaintMenuLibrary();
}
void MenuSetup() {
    SetPaintMenuSetup();
}
// Serves the five setup mode rows, whose match values run from 1 to 5. PaintSetupGridGuideMode,
// for example, arrives as SetupModeChange(3). The numbers in the table are therefore the contract
// with SetupModeChange and cannot be reordered on one side alone.
void SetupMode() {
    SetupModeChange(Picked());
}
// Works as SetupMode does, for the canvas modes 1 to 5: the paint row passes 1 and the roll row 5.
// There is no row for 0, which Picked() returns when nothing is picked.
void CanvasMode() {
    CanvasModeChange(Picked());
}
// Record passes 0 and play passes 1. A call with nothing picked also yields 0 and so counts as
// record.
void AutoUser() {
    AutoPaintUserChange(Picked());
}
// Confirm is handed over uncalled, here and in the five resets that follow. The reset function
// decides when to ask, and nothing has been asked or changed by the time it is entered.
void ResetAll() {
    PaintResetAll(Confirm);
}
void ResetCanvas() {
    PaintResetCanvasConfirm(Confirm);
}
void ResetAuto() {
    PaintResetAutoConfirm(Confirm);
}
void ResetFill() {
    PaintResetFillConfirm(Confirm);
}
void ResetGeom() {
    PaintResetGeomConfirm(Confirm);
}
void ResetRoll() {
    PaintResetRollConfirm(Confirm);
}
// The work is done through a hook that another module fills in. A null hook is answered with a
// message and an early return, before the question, so the operator is not asked to confirm
// something that cannot be done.
void ResetTransform() {
    if (!PaintStrokeHook.resetTransformSEFrameGeometry) {
        MessageDisplay(PAINT_MSG_NOT_AVAILABLE, "Reset transform");
        return;
    }
    // There is no return after Error(10), so holding the reset back on a refusal depends on Error
    // leaving this function and not coming back to the next line.
    if (!Confirm()) Error(10);
    PaintStrokeHook.resetTransformSEFrameGeometry();
}
// Follows the order of ResetTransform: hook first, then the question, then the work. The hook
// receives paintStrokes as it stands and paintAutoStrokes by address.
void ConvertPrimitive() {
    if (!PaintStrokeHook.doConvertPrimitiveToAutoPaint) {
        MessageDisplay(PAINT_MSG_NOT_AVAILABLE, "Convert");
        return;
    }
    // Has to come before Confirm, which passes a null text and so does not itself say what is
    // being confirmed.
    MessageDisplay(MSG_CONVERT);
    // As in ResetTransform, the conversion below is skipped on a refusal only through Error not
    // returning.
    if (!Confirm()) Error(10);
    PaintStrokeHook.doConvertPrimitiveToAutoPaint(paintStrokes, &paintAutoStrokes);
}
// No Active() test here, unlike the key steps below: the call goes to PaintPlayStart whatever the
// page's state.
void Play() {
    PaintPlayStart();
}
// With no key before the current frame PaintPreviousKey finds 0 and stays where it is. A key at
// 12.7 leads to frame 12, and one at 0.5 truncates to 0 and is raised to frame 1.
void PreviousKey() {
    if (Active()) PaintPreviousKey();
}
// This step can lengthen the clip. With 100 frames and the next key at 120, the current frame is
// saved, the frame count becomes 120 and then the page moves there. If that save fails, neither
// the count nor the frame changes.
void NextKey() {
    if (Active()) PaintNextKey();
}

// The switches act only while the page is up; the menu engine has set the global already.
void Show() {
    // With the page down the switch keeps its new setting and only the follow-up work is left out.
    // The same holds for the other switches guarded this way.
    if (Active()) PaintShowChange();
}
void ShowSource() {
    if (Active()) PaintShowSourceChange();
}
void ShowTransp() {
    if (Active()) PaintShowTranspChange();
}
void Both() {
    if (Active()) PaintBothChange();
}
// Shared by MaskDraw and MaskUse, which both point at MaskMode with match values 1 and 2. Pressing
// MaskUse therefore calls PaintMaskModeChange(2).
void MaskModeRow() {
    if (Active()) PaintMaskModeChange(Picked());
    // Outside the Active() test on purpose of the display: the two rows show one variable, so when
    // one lights up the other has to be drawn again too, whether or not the page's buffers were
    // touched.
    RowsRedisplay();
}
// The row has no value pointer, so opening the colour box is all that a press does.
void MaskColour() {
    if (Active()) MaskColorBox();
}
// Reached from two rows. The ReverseMask button has it in the first handler slot, while the
// PaintReverseMask switch has it in the second and also a value of its own. Both end in the same
// ReverseMask call, so a change here affects both.
void Reverse() {
    if (Active()) ReverseMask();
}
// Runs without the Active() test that its neighbours have, so PaintReverseMaskLockChange is also
// called while the page is down.
void ReverseLock() {
    PaintReverseMaskLockChange();
}
void ReverseClip() {
    if (Active()) ReverseMaskClip();
}

// Alt is sampled here and passed as a plain bool. PaintSaveCanvas gets the key's state as it was
// at the call, and RestoreCanvas treats its own press the same way.
void SaveCanvas() {
    if (Active()) PaintSaveCanvas(AltAlone());
}
void RestoreCanvas() {
    if (Active()) PaintRestoreCanvas(AltAlone());
}
void Preview() {
    if (Active()) PaintMenuPreviewBuffer();
}
void ZoomIn() {
    if (Active()) PaintZoomIn();
}
void ZoomOut() {
    if (Active()) PaintZoomOut();
}
void ZoomHome() {
    if (Active()) PaintZoomHome();
}
void Pan() {
    if (Active()) PaintPan();
}
void DdrPreview() {
    if (Active()) PaintPreviewFromDdr();
}
// Used with kWaitButton, so the pen is up before the grab. The third grab row, GrabCutout, names
// PaintFrameGrabCutout directly in the table and does not pass through an Active() test here.
void GrabPicture() {
    if (Active()) PaintFrameGrabPicture();
}
void GrabMask() {
    if (Active()) PaintFrameGrabMask();
}
void Wipe() {
    if (Active()) PaintWipeCanvas();
}
void ResetRollFrame() {
    if (Active()) PaintResetRollFrame();
}
// The roll numerics: a typed value rolls the frame to it.
void RollChanged(int phase) {
    // Phases 0 and 1 are dropped and work starts at 2, so the frame is not rolled for the earlier
    // calls of one edit. Both roll rows come here, and the phase does not say whether X or Y
    // changed; PaintApplyRoll gets no argument either and must work from the numerics.
    if (!Active() || phase < 2) return;
    // The roll is applied even without graphics, since PaintApplyRoll stands first in the test.
    // The redraw needs both a true result and a display.
    if (PaintApplyRoll() && GraphicsInitFlag) {
        PaintContext c;
        // Fills the context that the next call takes. The order is fixed: context, then prepare,
        // then redraw, as the redraw comes last to show what was prepared.
        PaintGetContext(&c);
        PaintMakePrepare(-1, &c);
        PaintDoRedrawCanvas();
    }
}

// The auto mask and the auto paint work on the page's buffers: only while the page is up.
void AutoMask() {
    if (Active()) PaintAutoMask(); // a refusal says why
}
void RowAutoPaint() {
    // This small wrapper gives the row a handler without arguments and supplies the null argument
    // that PaintAutoPaint expects in its place.
    if (Active()) PaintAutoPaint(nullptr);
}
void AutoProcess() {
    if (Active()) PaintAutoProcess();
}
// The brush editor's curve area: placed where the menu draws its item, then drawn.
void BrushCurveDisplay() {
    // The ButtonCanvas edges describe the item being drawn now, so the area is placed on every
    // draw and before the display call. Drawing first would use the place from an earlier draw.
    // Mind the argument order: left, right, bottom, top.
    BrushEditChannelPlace(ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    BrushEditChannelDisplay();
}
// The notify function of the curve row. Reason 0 is passed on to BrushEditChannelHandlerGhost;
// other reasons are ignored, and the result is 0 in either case.
int BrushCurveNotify(int reason) {
    if (reason == 0) BrushEditChannelHandlerGhost();
    return 0;
}

// A record holds the name, type, flags, value pointer, two handler slots, match value, and the
// display, pick and notify functions. Rows that name the same variable form one choice: PaintLoad,
// PaintSave, PaintRemove and PaintGrab share PaintLibraryMode with values 0 to 3, so pressing
// PaintRemove means 2. A record without a pick function only shows its value. The handlers above
// are tied to the menu by this table alone. New records go before the last one, whose null name
// marks the end.
MenuFunctionRecord Rows[] = {
    {"PaintPaint", MENU_TYPE_INT, kToggleRedraw, &PaintDisplayMenu, MenuPaint, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintGraphics", MENU_TYPE_INT, kToggleRedraw, &PaintDisplayMenu, MenuGraphics, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"PaintCutPaste", MENU_TYPE_INT, kToggleRedraw, &PaintDisplayMenu, MenuCutPaste, nullptr, 2,
     nullptr, MenuPickRect, nullptr},
    {"PaintLibrary", MENU_TYPE_INT, kToggleRedraw, &PaintDisplayMenu, MenuLibrary, nullptr, 3,
     nullptr, MenuPickRect, nullptr},
    {"PaintSetup", MENU_TYPE_INT, kToggleRedraw, &PaintDisplayMenu, MenuSetup, nullptr, 4, nullptr,
     MenuPickRect, nullptr},
    {"PaintDisplayMenu", MENU_TYPE_INT, 0, &PaintDisplayMenu, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
    {"PaintMenuPage", MENU_TYPE_INT, kToggleRedraw, &PaintMenuPage, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintCanvasPaintMode", MENU_TYPE_INT, kModeRow, &PaintCanvasMode, CanvasMode, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"PaintCanvasGeometryMode", MENU_TYPE_INT, kModeRow, &PaintCanvasMode, CanvasMode, nullptr, 2,
     nullptr, MenuPickRect, nullptr},
    {"PaintCanvasAutoPaintMode", MENU_TYPE_INT, kModeRow, &PaintCanvasMode, CanvasMode, nullptr, 3,
     nullptr, MenuPickRect, nullptr},
    {"PaintCanvasFillMode", MENU_TYPE_INT, kModeRow, &PaintCanvasMode, CanvasMode, nullptr, 4,
     nullptr, MenuPickRect, nullptr},
    {"PaintCanvasRollMode", MENU_TYPE_INT, kModeRow, &PaintCanvasMode, CanvasMode, nullptr, 5,
     nullptr, MenuPickRect, nullptr},
    {"PaintCanvasMode", MENU_TYPE_INT, 0, &PaintCanvasMode, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
    {"PaintSetupPrefMode", MENU_TYPE_INT, kModeRow, &PaintSetupMode, SetupMode, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PaintSetupRenderingMode", MENU_TYPE_INT, kModeRow, &PaintSetupMode, SetupMode, nullptr, 2,
     nullptr, MenuPickRect, nullptr},
    {"PaintSetupGridGuideMode", MENU_TYPE_INT, kModeRow, &PaintSetupMode, SetupMode, nullptr, 3,
     nullptr, MenuPickRect, nullptr},
    {"PaintSetupCCMode", MENU_TYPE_INT, kModeRow, &PaintSetupMode, SetupMode, nullptr, 4, nullptr,
     MenuPickRect, nullptr},
    {"PaintSetupFlipbookMode", MENU_TYPE_INT, kModeRow, &PaintSetupMode, SetupMode, nullptr, 5,
     nullptr, MenuPickRect, nullptr},
    {"PaintSetupMode", MENU_TYPE_INT, 0, &PaintSetupMode, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
    {"PaintAutoUserRecord", MENU_TYPE_INT, kModeRow, &paintAutoUser, AutoUser, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintAutoUserPlay", MENU_TYPE_INT, kModeRow, &paintAutoUser, AutoUser, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"paintGeometryEditAttributes", MENU_TYPE_INT, 0x203, &paintGeometryEditSubType,
     PaintEditSubModeChange, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryEditAnimation", MENU_TYPE_INT, 0x203, &paintGeometryEditSubType,
     PaintEditSubModeChange, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryEditTransform", MENU_TYPE_INT, 0x203, &paintGeometryEditSubType,
     PaintEditSubModeChange, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"paintGeometryEditShapes", MENU_TYPE_INT, 0x203, &paintGeometryEditSubType,
     PaintEditSubModeChange, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"paintGeometryEditHiding", MENU_TYPE_INT, 0x203, &paintGeometryEditSubType,
     PaintEditSubModeChange, nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"PaintResetAll", MENU_TYPE_BUTTON, kRowButton, nullptr, ResetAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintResetCanvasConfirm", MENU_TYPE_BUTTON, kRowButton, nullptr, ResetCanvas, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintResetAutoConfirm", MENU_TYPE_BUTTON, kRowButton, nullptr, ResetAuto, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintResetFillConfirm", MENU_TYPE_BUTTON, kRowButton, nullptr, ResetFill, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintResetGeomConfirm", MENU_TYPE_BUTTON, kRowButton, nullptr, ResetGeom, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintResetRollConfirm", MENU_TYPE_BUTTON, kRowButton, nullptr, ResetRoll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"resetTransformSEFrameGeometryConfirm", MENU_TYPE_BUTTON, kRowButton, nullptr, ResetTransform,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"paintConvertPrimitive", MENU_TYPE_BUTTON, kRowButton, nullptr, ConvertPrimitive, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintPlay", MENU_TYPE_BUTTON, kRowButton, nullptr, Play, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintWait", MENU_TYPE_BOOLEAN, 0x2, &PaintWait, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"PaintDelayPrepare", MENU_TYPE_BOOLEAN, kRowToggle, &PaintDelayPrepare, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"PaintSetSpacing", MENU_TYPE_BOOLEAN, kRowToggle, &PaintSpacing, nullptr, PaintSetSpacing, 1,
     nullptr, MenuPickRect, nullptr},
    {"PaintShow", MENU_TYPE_BOOLEAN, kToggleRedraw, &PaintShow, Show, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PaintShowSource", MENU_TYPE_INT, kToggleRedraw, &PaintShowSource, ShowSource, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintShowTransp", MENU_TYPE_BOOLEAN, kRowToggle, &PaintShowTransp, ShowTransp, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"PaintBoth", MENU_TYPE_BOOLEAN, kToggleRedraw, &PaintBoth, Both, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MaskDraw", MENU_TYPE_INT, 0x212, &MaskMode, MaskModeRow, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"MaskUse", MENU_TYPE_INT, 0x212, &MaskMode, MaskModeRow, nullptr, 2, nullptr, MenuPickRect,
     nullptr},
    {"MaskColor", MENU_TYPE_INT, 0x212, nullptr, MaskColour, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintReverseMaskLock", MENU_TYPE_BOOLEAN, kRowToggle, &PaintReverseMaskLock, ReverseLock,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintReverseMask", MENU_TYPE_BOOLEAN, kToggleRedraw, &PaintReverseMask, nullptr, Reverse, 1,
     nullptr, MenuPickRect, nullptr},
    {"ReverseMask", MENU_TYPE_BUTTON, kRowButton, nullptr, Reverse, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReverseMaskClip", MENU_TYPE_BUTTON, kRowButton, nullptr, ReverseClip, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SavePictureMask", MENU_TYPE_BUTTON, kRowButton, nullptr, SaveCanvas, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"RestorePicture", MENU_TYPE_BUTTON, kRowButton, nullptr, RestoreCanvas, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PreviewBuffer", MENU_TYPE_BUTTON, kRowButton, nullptr, Preview, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintZoomIn", MENU_TYPE_BUTTON, kRowButton, nullptr, ZoomIn, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintZoomOut", MENU_TYPE_BUTTON, kRowButton, nullptr, ZoomOut, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintZoomHome", MENU_TYPE_BUTTON, kRowButton, nullptr, ZoomHome, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintPan", MENU_TYPE_BUTTON, kRowButton, nullptr, Pan, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintPlayFromDdr", MENU_TYPE_BUTTON, kRowButton, nullptr, DdrPreview, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"GrabPicture", MENU_TYPE_BUTTON, kWaitButton, nullptr, GrabPicture, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"GrabMask", MENU_TYPE_BUTTON, kWaitButton, nullptr, GrabMask, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"GrabCutout", MENU_TYPE_BUTTON, kWaitButton, nullptr, PaintFrameGrabCutout, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintCropReset", MENU_TYPE_BUTTON, 0x9a, nullptr, PaintCropReset, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Wipe", MENU_TYPE_BUTTON, kRowButton, nullptr, Wipe, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"WipeMedium", MENU_TYPE_BOOLEAN, kRowToggle, &PaintWipeMedium, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PaintResetRollFrame", MENU_TYPE_BUTTON, kRowButton, nullptr, ResetRollFrame, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintRollX", MENU_TYPE_INT, kNumeric, &PaintRollXNumeric, PHASED(RollChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintRollY", MENU_TYPE_INT, kNumeric, &PaintRollYNumeric, PHASED(RollChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintFlipType", MENU_TYPE_INT, kToggleRedraw, &PaintFlipType, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintFrameRate", MENU_TYPE_INT, kNumeric, &PaintFrameRateNumeric, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    // The brush sources: the evaluators picked again, the change handed to the strokes.
    {"BrushSizeSource", MENU_TYPE_INT, kToggleRedraw, &BrushSizeSource, SetDrawBrushFunctions,
     p_updateBrushSizeSource, 0, nullptr, MenuPickRect, nullptr},
    {"BrushRateSource", MENU_TYPE_INT, kToggleRedraw, &BrushRateSource, SetDrawBrushFunctions,
     p_updateBrushRateSource, 0, nullptr, MenuPickRect, nullptr},
    {"BrushPressureSource", MENU_TYPE_INT, kToggleRedraw, &BrushPressureSource,
     SetDrawBrushFunctions, p_updateBrushPressureSource, 0, nullptr, MenuPickRect, nullptr},
    {"BrushNoiseSource", MENU_TYPE_INT, kToggleRedraw, &BrushNoiseSource, SetDrawBrushFunctions,
     p_updateBrushNoiseSource, 0, nullptr, MenuPickRect, nullptr},
    {"BrushJitterSource", MENU_TYPE_INT, kToggleRedraw, &BrushJitterSource, SetDrawBrushFunctions,
     p_updateBrushJitterSource, 0, nullptr, MenuPickRect, nullptr},
    {"BrushDirectionSource", MENU_TYPE_INT, kToggleRedraw, &BrushDirectionSource,
     SetDrawBrushFunctions, p_updateBrushDirectionSource, 0, nullptr, MenuPickRect, nullptr},
    {"BrushRollSource", MENU_TYPE_INT, kToggleRedraw, &BrushRollSource, SetDrawBrushFunctions,
     p_updateBrushRollSource, 0, nullptr, MenuPickRect, nullptr},
    {"BrushColorSource", MENU_TYPE_INT, kToggleRedraw, &BrushColorUISource,
     PaintSetBrushColourSource, p_updateBrushColourSource, 0, nullptr, MenuPickRect, nullptr},
    // The auto mask from the luma between its two colours.
    {"PaintAutoMask", MENU_TYPE_BUTTON, kRowButton, nullptr, AutoMask, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    // The grid, the guides and the fill settings.
    {"PaintGuideType", MENU_TYPE_INT, kToggleRedraw, &PaintGuideType, nullptr,
     PaintGuideTypeChanged, 0, nullptr, MenuPickRect, nullptr},
    {"PaintGridLockType", MENU_TYPE_INT, kToggleRedraw, &paintGridLockType, nullptr,
     PaintGridLockType, 0, nullptr, MenuPickRect, nullptr},
    {"PaintGridLockTypeStatus", MENU_TYPE_INT, kStatus, &paintGridLockType, nullptr, nullptr, 0,
     nullptr, nullptr, nullptr},
    {"PaintGridXRes", MENU_TYPE_INT, kNumeric, &paintGridXResNumeric, PHASED16(PaintGridRes),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintGridYRes", MENU_TYPE_INT, kNumeric, &paintGridYResNumeric, PHASED16(PaintGridRes),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintBoundaryFill", MENU_TYPE_BOOLEAN, kToggleRedraw, &PaintBoundaryFill,
     PaintSetBoundaryFill, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintFillColourSpace", MENU_TYPE_INT, kToggleRedraw, &PaintFillColourSpace,
     PaintUpdateFillColourSpace, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"FillMedium", MENU_TYPE_BOOLEAN, kRowToggle, &PaintFillMedium, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"FillPickBoundary", MENU_TYPE_BOOLEAN, kRowToggle, &FillPickBoundary, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"FillBoundaryPickR", MENU_TYPE_INT, kNumeric, &BFillPickRNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"FillBoundaryPickG", MENU_TYPE_INT, kNumeric, &BFillPickGNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"FillBoundaryPickB", MENU_TYPE_INT, kNumeric, &BFillPickBNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    // The auto paint and its settings.
    {"PaintAutoPaint", MENU_TYPE_BUTTON, kRowButton, nullptr, RowAutoPaint, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintAutoProcess", MENU_TYPE_BUTTON, kRowButton, nullptr, AutoProcess, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintAutoType", MENU_TYPE_INT, kToggleRedraw, &paintAutoType, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintAutoDirection", MENU_TYPE_INT, kToggleRedraw, &PaintAutoDirection, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintAutoUser", MENU_TYPE_INT, kToggleRedraw, &paintAutoUser, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintAutoImage", MENU_TYPE_INT, kToggleRedraw, &PaintAutoImage, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintAutoRandom", MENU_TYPE_INT, kNumeric, &paintAutoRandomNumeric, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintAutoWriteOn", MENU_TYPE_INT, kNumeric, &paintAutoWriteOnNumeric, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintAutoPlayOffset", MENU_TYPE_BOOLEAN, kToggleRedraw, &PaintAutoPlayOffset, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintAutoPlayByDistance", MENU_TYPE_BOOLEAN, kRowToggle, &PaintAutoPlayByDistance, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintAutoPlayByStroke", MENU_TYPE_BOOLEAN, kRowToggle, &PaintAutoPlayByStroke, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintAutoPlayBackward", MENU_TYPE_BOOLEAN, kRowToggle, &PaintAutoPlayBackward, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    // The brush editor.
    {"BrushMenu", MENU_TYPE_INT, kState, &BrushMenu, BrushEditInit, nullptr, 0, nullptr, nullptr,
     nullptr},
    {"BrushEditUpdate", MENU_TYPE_BUTTON, kRowButton, nullptr, BrushEditUpdate, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"BrushEditNew", MENU_TYPE_BUTTON, kRowButton, nullptr, BrushEditNew, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"BrushEditMono", MENU_TYPE_BUTTON, kRowButton, nullptr, BrushEditMono, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"BrushEditReset", MENU_TYPE_BUTTON, kRowButton, nullptr, BrushEditChannelReset, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"BrushEditInvert", MENU_TYPE_BUTTON, kRowButton, nullptr, BrushEditInvert, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"BrushEditRectGrab", MENU_TYPE_BUTTON, kRowButton, nullptr, BrushEditRectGrab, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"BrushEditBlur", MENU_TYPE_BUTTON, kRowButton, nullptr, BrushEditBlur, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"BrushEditIOType", MENU_TYPE_INT, kToggleRedraw, &BrushEditIOType, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"BrushEditType", MENU_TYPE_INT, kToggleRedraw, &BrushEditType, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"BrushEditChannelEditMode", MENU_TYPE_INT, kToggleRedraw, &BrushEditChannelEditMode, nullptr,
     BrushEditSetChannelEditMode, 0, nullptr, MenuPickRect, nullptr},
    {"BrushEditChannelEdit", MENU_TYPE_BUTTON, kRowWidget, nullptr, BrushEditChannelHandler,
     nullptr, 0, BrushCurveDisplay, MenuPickRect, BrushCurveNotify},
    // The alternative button rows' state (the backslash key flips them).
    {"SwipeY", MENU_TYPE_BOOLEAN, kState, &SwipeY, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"Swipe3Y", MENU_TYPE_INT, kState, &Swipe3Y, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    // Value rows: the menu sets the setting; the modules that own it read it.
    {"PaintSetContAirbrush", MENU_TYPE_BOOLEAN, kRowToggle, &PaintContAirbrush, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"PaintAutoGotoEdit", MENU_TYPE_BOOLEAN, kRowToggle, &paintAutoGotoEdit, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"PaintWashShadeType", MENU_TYPE_INT, kToggleRedraw, &paintWashShadeType, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintCanvasGeomMode", MENU_TYPE_INT, kToggleRedraw, &PaintCanvasGeomMode, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintCanvasGeomEqualSides", MENU_TYPE_BOOLEAN, kToggleRedraw, &PaintCanvasGeomEqualSides,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintLineConstraint", MENU_TYPE_BOOLEAN, kRowToggle, &PaintLineConstraint, nullptr, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"PaintLineMultiple", MENU_TYPE_BOOLEAN, kToggleRedraw, &PaintLineMultiple, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"paintSubMenu", MENU_TYPE_BOOLEAN, kToggleRedraw, &paintSubMenu, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"paintGeometryAutoKey", MENU_TYPE_BOOLEAN, kRowToggle, &paintGeometryAutoKey, nullptr, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryAutoPolyPoint", MENU_TYPE_BOOLEAN, kRowToggle, &paintGeometryAutoPolyPoint,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryPrefAllObjects", MENU_TYPE_BOOLEAN, kRowToggle, &paintGeometryPrefAllObjects,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryPrefPointInk", MENU_TYPE_BOOLEAN, kRowToggle, &paintGeometryPrefPointInk,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryPrefSolidLine", MENU_TYPE_BOOLEAN, kRowToggle, &paintGeometryPrefSolidLine,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryPrefControlPoints", MENU_TYPE_BOOLEAN, kRowToggle,
     &paintGeometryPrefControlPoints, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryPrefTangentPoints", MENU_TYPE_BOOLEAN, kRowToggle,
     &paintGeometryPrefTangentPoints, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryPrefThickLine", MENU_TYPE_BOOLEAN, kRowToggle, &paintGeometryPrefThickLine,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintPaper", MENU_TYPE_INT, kRowToggle, &PaintPaper, InitPaper, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"paintGeometryCount", MENU_TYPE_INT, kNumeric, &paintGeometryCountNumeric, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"paintGeometryAntialias", MENU_TYPE_INT, kNumeric, &paintGeometryAntialiasNumeric, nullptr,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryPasteStep", MENU_TYPE_INT, kNumeric, &paintGeometryPasteStepNumeric, nullptr,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryTypeStatus", MENU_TYPE_INT, kStatus, &paintGeometryType, nullptr, nullptr, 0,
     nullptr, nullptr, nullptr},
    {"paintGeometryEditSubType", MENU_TYPE_INT, kState, &paintGeometryEditSubType, nullptr, nullptr,
     0, nullptr, nullptr, nullptr},
    // Key-frame stepping and the settings only their rows set.
    {"PaintPreviousKey", MENU_TYPE_BUTTON, kRowButton, nullptr, PreviousKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintNextKey", MENU_TYPE_BUTTON, kRowButton, nullptr, NextKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaletteType", MENU_TYPE_BOOLEAN, kToggleRedraw, &PaletteType, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PaintPlayOn", MENU_TYPE_BOOLEAN, kState, &PaintPlayOn, nullptr, nullptr, 1, nullptr, nullptr,
     nullptr},
    {"PaintLoad", MENU_TYPE_INT, kToggleRedraw, &PaintLibraryMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintSave", MENU_TYPE_INT, kToggleRedraw, &PaintLibraryMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PaintRemove", MENU_TYPE_INT, kToggleRedraw, &PaintLibraryMode, nullptr, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"PaintGrab", MENU_TYPE_INT, kToggleRedraw, &PaintLibraryMode, nullptr, nullptr, 3, nullptr,
     MenuPickRect, nullptr},
    {"ImpressionSamples", MENU_TYPE_INT, kNumeric, &ImpressionSamplesNumeric, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintAutoGain", MENU_TYPE_INT, kNumeric, &PaintAutoGainNumeric, PaintAutoGainChanged, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"PaintLineAngle", MENU_TYPE_FLOAT, kNumeric, &PaintLineAngleNumeric, PaintLineAngleChanged,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
#undef PHASED
#undef PHASED16

} // namespace

// Returns the table itself, not a copy. It has static storage, so the pointer stays valid for the
// whole run, and a change made through it is seen by everyone who holds it. No length comes with
// it; a reader has to stop at the null name.
MenuFunctionRecord* PaintMenuRows() {
    return Rows;
}
