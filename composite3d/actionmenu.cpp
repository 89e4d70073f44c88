// The 3D compositing page's 225 menu functions, in the order the menu files and the batch page's
// bridge know them, with the small actions that tie each row to the page.
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actionimport.h"
#include "composite3d/actionlayerlist.h"
#include "composite3d/actionlinks.h"
#include "composite3d/actionpage.h"
#include "composite3d/actionsetupfile.h"
#include "composite3d/actiontext.h"
#include "composite3d/actiontextgeom.h"
#include "composite3d/actiontrack.h"

#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "display/graphics.h"
#include "edit/keypad.h"
#include "fonts/fontlist.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "scene/coEditor.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"

#include <GL/gl.h>

// Turns a handler that takes the phase of a numeric edit into the plain pointer a row stores. The
// static_cast makes the compiler check the void(int) signature and pick the right template
// instance; the reinterpret_cast then hides that signature. Whoever calls the row has to cast back
// to void(int) first, so the macro belongs on rows edited by phase, which in this table are the
// ones with flags 0x226 or 0x236. It takes one argument: a template with two arguments would be
// split at the comma.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
// The same for the MENU_TYPE_COLOR rows, whose handlers take two ints. A handler wrapped with the
// wrong one of the two macros fails to compile at the static_cast, but a wrapped handler on a row
// of the wrong type compiles and is then called through a mismatched signature.
#define COLOURED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int, int)>(f))

// Tells the user that a control does nothing here. A null or an empty name is accepted and
// replaced by a general phrase, so the message text always has something to insert.
void ActionNotAvailable(const char* what) {
    // The null test has to come before what[0] is read; the && stops there for a null pointer.
    MessageDisplay(297, what && what[0] ? what : "This control");
}

namespace {

// Short names for the four types that nearly all rows use. The text, colour and end rows spell
// their types out in the table.
constexpr uint32_t T_BUTTON = MENU_TYPE_BUTTON, T_INT = MENU_TYPE_INT, T_BOOL = MENU_TYPE_BOOLEAN,
                   T_FLOAT = MENU_TYPE_FLOAT;

// Redraws the current viewer after an action. It does nothing before the graphics are up or when
// no viewer is current, so actions can end with it without checking for either themselves, also
// when they are run without a screen.
void MenuViewerRedraw() {
    // The graphics flag is tested first, so the viewing code is not even asked for a viewer while
    // there are no graphics.
    if (GraphicsInitFlag && ViewingGetCurrentViewer()) ViewingDraw(1);
}

// Makes a menu action out of F followed by a viewer redraw. F is a template argument rather than a
// parameter, so every F gives its own function without arguments, whose address fits the table
// directly; a lambda capturing F could not be stored there. Rows use it for actions that change
// the scene or a mode and leave the drawing to the menu.
template <void (*F)()>
void Then() {
    // F runs first so that the redraw shows what it changed. The redraw follows even when F
    // decided to do nothing, for example after a refused confirmation.
    F();
    MenuViewerRedraw();
}

// The action of the rows whose setting changes the rendered image, such as field rendering, the Z
// buffer mode or motion blur. The result is dropped before the redraw; the other way round the
// viewer could be drawn from the result made with the old setting.
void Invalidate() {
    ActionResultInvalidate();
    MenuViewerRedraw();
}

// The same for numeric rows. Opening the field has not changed the number, so that phase leaves
// the result valid; all other phases, the steps of a drag among them, invalidate it. A slow scene
// is therefore invalidated many times during one drag.
void InvalidatePhase(int phase) {
    if (phase != NUMERIC_OPENED) Invalidate();
}

// A press on the time line: the pressed item's left edge and width go to the scrub, which needs
// them to relate the pointer to a frame. Without a picked item, as when the function is run by
// name and not by a press, there is no strip to measure and nothing happens.
void TimeLine() {
    if (PickItem) ActionScrub(PickItem->x, PickItem->width);
}

// Draws the marker of the current frame over the time line item. It reads the frame and the frame
// count at every draw and keeps no position of its own, so a change of either shows at the item's
// next redraw.
void TimeLineDraw() {
    if (!GraphicsInitFlag) return;
    // The marker's x goes straight into glRecti beside the canvas's own bottom and top, so it must
    // be a position on the same canvas; that is why the left edge is passed along with the width.
    const int x = ActionTimeLineMarker(ActionFrame.value, ActionFrames.value, ButtonCanvasLeft,
                                       ButtonCanvasRight - ButtonCanvasLeft);
    glColor3f(1, 1, 0);
    // Rectangles in OpenGL leave out the pixels on their right and upper edges when drawn one unit
    // to a pixel. A marker at x = 100 thus covers columns 100 to 104, five pixels, and the + 1
    // brings in the row at ButtonCanvasTop.
    glRecti(x, ButtonCanvasBottom, x + 5, ButtonCanvasTop + 1);
}

// Passes the plane chosen in the menu on to the scene editor. The menu has already stored it in
// ActionCameraPlane, so without an editor the choice is kept there and is just not applied by this
// call.
void CameraPlane() {
    if (ActionEditor) CoEditorSetCameraPlane(ActionEditor, ActionCameraPlane);
    Log("ACTION : camera plane %d\n", ActionCameraPlane);
}

// Creates a node of the type last chosen on the ActionSetNodeType row. That row has no action of
// its own: choosing a type stores it, and this button reads it.
void AddNode() {
    ActionCreateNode(ActionSetNodeType);
    // Only asks for the menu to be drawn again, so that its items can show the state after the new
    // node; the viewer is redrawn separately below. This extra request is the reason the row does
    // not simply use Then.
    MenuReDraw = 1;
    MenuViewerRedraw();
}

// Binds an attribute number of a layer into a handler that otherwise gets just the phase. The
// table uses 4 to 9, and each pairs with entry A - 4 of ActionLayerAttributeValue: crop softness
// is Attribute<4> on entry 0, shadow softness Attribute<9> on entry 5. The same number stands in
// the row's value column, so a changed row needs all three kept in step.
template <int A>
void Attribute(int phase) {
    ActionLayerAttributeAction(A, phase);
}

// Takes over the step used for quick drawing. The menu edits ActionQuickResolution, while the page
// settings and the surface code each keep a copy, so both are written here at every phase but the
// opening one.
void QuickResolution(int phase) {
    if (phase == NUMERIC_OPENED) return;
    ActionSettings.QuickResolution = ActionQuickResolution.value;
    // The surfaces get the new step before the invalidation below, because that redraws the viewer
    // at once and would otherwise still draw with the old step.
    CoSurfaceSetQuickStep(ActionQuickResolution.value);
    Invalidate();
}

// Applies the grid size while it is dragged, when the drag ends and when a typed number is stored.
// The phases are listed one by one, so opening the field, or any phase not named here, leaves the
// grid alone; a new phase that changes the number has to be added to the list.
void GridSize(int phase) {
    if (phase == NUMERIC_DRAG_STEP || phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED) {
        // The same action as the rows for the grid's type and snap use, so the grid is always set
        // from all its values together. Those rows get their redraw from Then; here it is called
        // by hand because it depends on the phase.
        ActionGridAction();
        MenuViewerRedraw();
    }
}

// The same three phases for the grid of the channel canvas. It shares its action with the
// ActionYSnapMode row and leaves the viewer alone, since the viewer's own grid is handled by
// GridSize.
void YGridSize(int phase) {
    if (phase == NUMERIC_DRAG_STEP || phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED)
        ActionApplyCanvasSettings();
}

// Hands the switch to the scene editor. The row toggles ActionAutoKeyMode before this runs, so
// without an editor the switch still holds its new position and only the hand-over is left out.
void AutoKey() {
    if (ActionEditor) CoEditorSetAutoKey(ActionEditor, ActionAutoKeyMode);
}

// Multisampling and texturing together only where the graphics layer can combine them.
void TextureMode() {
    // Reached with texturing just switched on or off, or from MultiSample. When the two cannot be
    // combined, the switch touched last wins: here texturing stays and multisampling goes. The
    // test for graphics comes first, so GraphicsMSandTexture is asked only once there is a
    // graphics state to ask about.
    if (GraphicsInitFlag && GraphicsMultiSampleEnable && ActionSettings.TextureMode &&
        !GraphicsMSandTexture()) {
        GraphicsMultiSampleEnable = 0;
        // Clearing the flag changes only the variable the menu shows; this call brings the
        // graphics state in line with it, so it has to come after the assignment.
        GraphicsMultiSampleState();
        // The multisampling switch is another row of the table and was changed behind the user's
        // back, so the menu must be drawn again to show it off.
        MenuReDraw = 1;
    }
    // Runs for both positions of the switch, and also without graphics, since it stands outside
    // the test above. It comes before the redisplay so that the textures are already marked when
    // the page is drawn again.
    CoTextureTouchDefinition();
    ActionRedisplay();
}

// The counterpart of TextureMode for the multisampling switch: here multisampling stays and
// texturing goes. Without graphics it returns at once, leaving the flag as the menu set it and the
// texture mode untouched.
void MultiSample() {
    if (!GraphicsInitFlag) return;
    // Applies the new flag first. The test below reads the flag after this call, so it judges by
    // the state as the graphics layer left it.
    GraphicsMultiSampleState();
    if (GraphicsMultiSampleEnable && ActionSettings.TextureMode && !GraphicsMSandTexture()) {
        // Must be cleared before TextureMode is called. With multisampling 1 and texturing 1 on a
        // display that cannot combine them, this makes the pair 1 and 0, so the test in
        // TextureMode fails and multisampling is kept. Called with texturing still 1, it would
        // switch multisampling off again and undo the user's choice.
        ActionSettings.TextureMode = 0;
        TextureMode();
    }
}

// The page's own viewer, also when another page's was current before Select or Same.
void DisplayDraw() {
    // Draws the page's viewer item. The set-up is done just when another viewer is current, so the
    // usual redraw costs one comparison; without graphics or before the page has a viewer, nothing
    // is switched.
    if (GraphicsInitFlag && ActionGetViewer() && ViewingGetCurrentViewer() != ActionGetViewer()) {
        ViewingSetViewer(ActionGetViewer(), ActionViewerBuffer, int(FrameBufferSize));
        // Display, press and hover handlers are replaced together with the viewer. The
        // ActionDisplay row names the shared viewing functions for presses and hovering, so
        // handlers left from another page would act on that page's state while this page's picture
        // is on the screen.
        ViewingSetDisplayFunction(ActionViewerDisplay);
        ViewingSetPCFunction(ActionViewerPress);
        ViewingSetGhostFunction(ActionViewerHover);
    }
    ViewingDisplay();
}

// Fits the viewer's hover handler to the last column of the ActionEdit row, which wants a function
// taking and returning an int. The argument is not used: every notification is passed on as 0, and
// the return value is always 0.
int EditNotify(int) {
    ActionViewerHover(0);
    return 0;
}

// The buttons that open a sub-page carry its number in the menu file ("ActionSetMenu , 4"): the
// page's controls (node stepping, the items redrawn) follow the sub-page shown.
int ItemValue(int otherwise) {
    // The flag decides, not the number, so an item may carry 0 as its own value and still be
    // obeyed. An item with the flag and the value 4 gives 4; an item without the flag, or no
    // picked item at all, gives the fallback. The callers pass the present value as fallback,
    // which turns such a call into no change.
    return PickItem && (PickItem->flags & MENU_ITEM_OWN_VALUE) ? PickItem->ownValue : otherwise;
}

// Several buttons of the menu share the one ActionSetMenu row, and what tells them apart is the
// value carried by the item. Here the variable is set from it, since a button row has no value of
// its own to store.
void ChooseSubPage() {
    ActionSetMenu = ItemValue(ActionSetMenu);
}

// A kind of the surface group chosen: the group's sub-page is the one shown.
void SurfaceGroup() {
    // Must read the item before anything else redraws or picks, as PickItem is the only record of
    // which kind was pressed. A button without a value keeps the kind chosen last.
    ActionSetSurfaceSubMenu = ItemValue(ActionSetSurfaceSubMenu);
    // Set in every case, so a press also brings the user back to the surface group from another
    // sub-page, even when the kind itself stays the same.
    ActionSetMenu = ACTION_MENU_SURFACE;
}

// An attribute field of a family: the item being pressed names the attribute.
template <int FAMILY>
void Field(int phase) {
    // All rows of a family share one instance of this function, so PickFunction is the only thing
    // that says which attribute is meant. It has to point at the pressed row when this runs. The
    // row's value column holds the attribute number, which need not follow the order of the table:
    // the field of view has 7 and stands before the roll with 6. The three surface handle rows all
    // carry 999, so that number alone does not tell X, Y and Z apart.
    ActionFieldAction(FAMILY, phase, PickFunction);
}

// The colour rows have a picker each, so the picker can be bound at compile time and no pressed
// row is needed. The second argument is there to match the signature of colour handlers and is
// ignored.
template <int PICKER>
void Colour(int phase, int) {
    ActionColourPicked(PICKER, phase);
}

// The node name as a text item: at most 18 typed characters, renamed by the handler.
TextFieldRecord ActionNodeNameField = {ActionNodeName, ACTION_NODE_NAME_TYPED + 1, 0,
                                       ActionRenameNode};

// A sub-page of the geometry group (its text rows, its import rows): the geometry's attribute
// family stays the one the fields edit.
void GeometryGroup() {
    // The geometry's own choice is kept apart from the surface kind, so going to another kind and
    // back by SurfaceGroup does not lose which geometry sub-page was shown.
    ActionSetGeomSubMenu = ItemValue(ActionSetGeomSubMenu);
    // Set here because these buttons can be pressed while another surface kind is current; without
    // it the page would show geometry rows with the former kind still selected.
    ActionSetSurfaceSubMenu = ACTION_SUB_GEOMETRY;
    ActionSetMenu = ACTION_MENU_SURFACE;
}

// A number of the text typed or dragged: kept within its row's range.
void TextNumber(int phase) {
    // Shared by the kerning, size, italic and depth rows. The check takes no argument, so it
    // cannot be told which number changed and needs no PickFunction. It runs at each step of a
    // drag too, so a number dragged past its limit is brought back at once and not first when the
    // drag ends.
    if (phase != NUMERIC_OPENED) ActionTextKeepInRange();
}

// The text typed for new geometry. Unlike the node name it has no handler, and its row has no
// action either, so typing only fills the buffer; nothing in the scene changes until one of the
// text buttons is pressed.
TextFieldRecord TextStringField = {ActionTextSetString, ACTION_TEXT_STRING_SIZE, 0, nullptr};
// The file browser's record for fonts: the buffer that receives the chosen name with its size, the
// function that loads the font, and the directory and extension to look under. The
// ActionTextLoadFont row just opens the browser on it with LibraryFileInit, so the loading happens
// in the handler named here and not in the row's action.
LibraryFileRecord TextFontRecord = {ActionTextFontName,      ACTION_TEXT_FONT_SIZE, 0,
                                    ActionTextLoadFontNamed, FontDirectory,         FontExtension};

// Resets the whole setup after a confirmation. The row wraps it in Then, so the viewer is redrawn
// after either answer.
void SetupResetAll() {
    // Displayed before the confirmation is awaited, because the confirmation is called with no
    // text of its own and this message is what the user is answering.
    MessageDisplay(295);
    // A refusal leaves the setup exactly as it was. The reset must stay inside this test: the row
    // runs at a single press and there is no second question later on.
    if (MenuCheckConfirm(nullptr)) ActionSetupReset();
}

} // namespace

// Each row gives a name, a type, flags, the variable or record edited, two function columns, a
// value, and the functions to draw, pick and notify. Rows may share a variable and differ by
// value: the four show rows store 0 to 3 in ActionShowMode, and the frame and field rows 0 and 1
// in FieldRenderingMode. Switches carry 1, attribute rows their attribute number. Lambdas here
// must capture nothing, or they would not convert to a function pointer. Since the order is relied
// on elsewhere, a row inserted in the middle shifts all that follow.
MenuFunctionRecord ActionMenuFunctions[] = {
    {"ActionEffects", T_BUTTON, 0x29a, nullptr, ActionEffects, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionSame", T_BUTTON, 0x21a, nullptr, ActionSame, ErrorAbort, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionEnter", T_BUTTON, 0x21a, nullptr, ActionEnter, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionDisplay", T_BUTTON, 0x0, nullptr, ViewingPC, nullptr, 0, DisplayDraw,
     ViewingMenuPickBuffer, ViewingGhost},
    {"ActionEnd", T_BUTTON, 0x21a, nullptr, ActionEnd, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionProcess", T_BUTTON, 0x21a, nullptr, ActionProcess, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionPreview", T_BUTTON, 0x21a, nullptr, ActionPreview, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionLinetestMode", T_BOOL, 0x213, &ActionSettings.LinetestMode, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ActionCalledIndirect", T_BOOL, 0x213, &ActionCalledIndirect, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionSetMenu", T_BUTTON, 0x21a, &ActionSetMenu, ChooseSubPage, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionShowFront", T_INT, 0x213, &ActionShowMode, MenuViewerRedraw, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionShowBack", T_INT, 0x213, &ActionShowMode, MenuViewerRedraw, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionShowMatte", T_INT, 0x213, &ActionShowMode, MenuViewerRedraw, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"ActionShowResult", T_INT, 0x213, &ActionShowMode, MenuViewerRedraw, nullptr, 3, nullptr,
     MenuPickRect, nullptr},
    {"ActionFrontMode", T_INT, 0x21b, &ActionFrontModeValue, Then<ActionFrontModeAction>, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ActionBackMode", T_INT, 0x21b, &ActionBackModeValue, Then<ActionBackModeAction>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionMatteMode", T_INT, 0x21b, &ActionMatteModeValue, Then<ActionMatteModeAction>, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ActionFrameMode", T_BOOL, 0x343, &ActionSettings.FieldRenderingMode, Invalidate, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionFieldMode", T_BOOL, 0x343, &ActionSettings.FieldRenderingMode, Invalidate, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ActionTimeLine", T_BUTTON, 0x212, &ActionFrame, TimeLine, nullptr, 0, TimeLineDraw,
     MenuPickRect, nullptr},
    {"ActionFrame", T_INT, 0x236, &ActionFrame, PHASED(ActionFrameAction), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionFrames", T_INT, 0x236, &ActionFrames, PHASED(ActionFramesAction), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionFirst", T_BUTTON, 0x21a, nullptr, ActionFirst, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionPreviousKey", T_BUTTON, 0x21a, nullptr, [] { ActionKeyStep(0); }, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionStepBackward", T_BUTTON, 0x21a, nullptr, ActionStepBackward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionBackward", T_BUTTON, 0x1a, nullptr, [] { ActionPlay(0); }, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionForward", T_BUTTON, 0x1a, nullptr, [] { ActionPlay(1); }, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionStepForward", T_BUTTON, 0x21a, nullptr, ActionStepForward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionNextKey", T_BUTTON, 0x21a, nullptr, [] { ActionKeyStep(1); }, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionLast", T_BUTTON, 0x21a, nullptr, ActionLast, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionPlayResultSave", T_BUTTON, 0x21a, nullptr, ActionPlayResultSave, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionCameraType", T_INT, 0x21b, &ActionSettings.CurrentCamera, Then<ActionCameraTypeAction>,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionChannelMode", T_INT, 0x21b, &ActionChannelMode, Then<ActionChannelModeAction>, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ActionGridType", T_INT, 0x21b, &ActionSettings.GridMode, Then<ActionGridAction>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionCameraPlane", T_INT, 0x21b, &ActionCameraPlane, CameraPlane, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionAddNode", T_BUTTON, 0x21a, nullptr, AddNode, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionSetNodeType", T_INT, 0x213, &ActionSetNodeType, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionChangeSurfaceLayer", T_BUTTON, 0x21a, nullptr, Then<ActionChangeSurfaceLayer>, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ActionChangeDisplacementLayer", T_BUTTON, 0x21a, nullptr, Then<ActionChangeDisplacementLayer>,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionPrevNode", T_BUTTON, 0x21a, nullptr, Then<ActionPrevNode>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionNextNode", T_BUTTON, 0x21a, nullptr, Then<ActionNextNode>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionResetNode", T_BUTTON, 0x21a, nullptr, Then<ActionResetNode>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionPopNode", T_BUTTON, 0x21a, nullptr, Then<ActionPopNode>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionPushNode", T_BUTTON, 0x21a, nullptr, Then<ActionPushNode>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionDeleteNode", T_BUTTON, 0x21a, nullptr, Then<ActionDeleteNode>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionSelectionMode", T_INT, 0x213, &ActionSelectionMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionChangeNodeName", MENU_TYPE_TEXT, 0x296, &ActionNodeNameField, ActionChangeNodeNameCheck,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionToggleHideNode", T_BUTTON, 0x21a, nullptr, Then<ActionToggleHideNode>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionCopyNode", T_BUTTON, 0x21a, nullptr, Then<ActionCopyNode>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionLoadLayer", T_BUTTON, 0x21a, nullptr, ActionLoadLayerCheck, ActionLoadLayerSelect, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionDeleteLayer", T_BUTTON, 0x21a, nullptr, Then<ActionDeleteLayer>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionLoadBackLayer", T_BUTTON, 0x21a, nullptr, ActionLoadBackCheck, ActionLoadBackSelect, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionLayerUp", T_BUTTON, 0x21a, nullptr, ActionLayerUp, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionLayerDown", T_BUTTON, 0x21a, nullptr, ActionLayerDown, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionLayerList", T_BUTTON, 0x21a, nullptr, Then<ActionLayerListAction>, nullptr, 0,
     ActionLayerListDisplay, MenuPickRect, nullptr},
    {"ActionKeyer", T_BUTTON, 0x21a, nullptr, ActionKeyer, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionCorrectFront", T_BUTTON, 0x21a, nullptr, ActionCorrectFront, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionCorrectBack", T_BUTTON, 0x21a, nullptr, ActionCorrectBack, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionCorrectMatte", T_BUTTON, 0x21a, nullptr, ActionCorrectMatte, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionResetLayer", T_BUTTON, 0x21a, nullptr, Then<ActionResetLayer>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionResetLayerMode", T_INT, 0x213, &ActionResetLayerMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionResetLayerAll", T_BOOL, 0x213, &ActionResetLayerAll, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionLayerCropMode", T_BOOL, 0x213, &ActionCropModeValue, Then<ActionLayerCropModeAction>,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionLayerCropSoftness", T_INT, 0x226, &ActionLayerAttributeValue[0], PHASED(Attribute<4>),
     nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"ActionLayerBlurX", T_INT, 0x226, &ActionLayerAttributeValue[1], PHASED(Attribute<5>), nullptr,
     5, nullptr, MenuPickRect, nullptr},
    {"ActionLayerBlurY", T_INT, 0x226, &ActionLayerAttributeValue[2], PHASED(Attribute<6>), nullptr,
     6, nullptr, MenuPickRect, nullptr},
    {"ActionLayerBlurMatteX", T_INT, 0x226, &ActionLayerAttributeValue[3], PHASED(Attribute<7>),
     nullptr, 7, nullptr, MenuPickRect, nullptr},
    {"ActionLayerBlurMatteY", T_INT, 0x226, &ActionLayerAttributeValue[4], PHASED(Attribute<8>),
     nullptr, 8, nullptr, MenuPickRect, nullptr},
    {"ActionLayerShadowSoftness", T_INT, 0x226, &ActionLayerAttributeValue[5], PHASED(Attribute<9>),
     nullptr, 9, nullptr, MenuPickRect, nullptr},
    {"ActionLayerFrontSlip", T_INT, 0x226, &ActionLayerFrontSlip,
     PHASED(ActionLayerFrontSlipAction), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionLayerMatteSlip", T_INT, 0x226, &ActionLayerMatteSlip,
     PHASED(ActionLayerMatteSlipAction), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionLayerBackSlip", T_INT, 0x226, &ActionLayerBackSlip, PHASED(ActionLayerBackSlipAction),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionCamReset", T_BUTTON, 0x21a, nullptr, Then<ActionCamReset>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionCamEyeX", T_FLOAT, 0x226, &ActionCamValue[0], PHASED(Field<ACTION_FAMILY_CAMERA>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionCamEyeY", T_FLOAT, 0x226, &ActionCamValue[1], PHASED(Field<ACTION_FAMILY_CAMERA>),
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionCamEyeZ", T_FLOAT, 0x226, &ActionCamValue[2], PHASED(Field<ACTION_FAMILY_CAMERA>),
     nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"ActionCamPoiX", T_FLOAT, 0x226, &ActionCamValue[3], PHASED(Field<ACTION_FAMILY_CAMERA>),
     nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"ActionCamPoiY", T_FLOAT, 0x226, &ActionCamValue[4], PHASED(Field<ACTION_FAMILY_CAMERA>),
     nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"ActionCamPoiZ", T_FLOAT, 0x226, &ActionCamValue[5], PHASED(Field<ACTION_FAMILY_CAMERA>),
     nullptr, 5, nullptr, MenuPickRect, nullptr},
    {"ActionCamFov", T_FLOAT, 0x226, &ActionCamValue[7], PHASED(Field<ACTION_FAMILY_CAMERA>),
     nullptr, 7, nullptr, MenuPickRect, nullptr},
    {"ActionCamRoll", T_FLOAT, 0x226, &ActionCamValue[6], PHASED(Field<ACTION_FAMILY_CAMERA>),
     nullptr, 6, nullptr, MenuPickRect, nullptr},
    {"ActionCamNear", T_FLOAT, 0x226, &ActionCamValue[9], PHASED(Field<ACTION_FAMILY_CAMERA>),
     nullptr, 9, nullptr, MenuPickRect, nullptr},
    {"ActionCamFar", T_FLOAT, 0x226, &ActionCamValue[10], PHASED(Field<ACTION_FAMILY_CAMERA>),
     nullptr, 10, nullptr, MenuPickRect, nullptr},
    {"ActionSetSurfaceSubMenu", T_BUTTON, 0x21a, &ActionSetSurfaceSubMenu, SurfaceGroup, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceShininess", T_FLOAT, 0x226, &ActionSurfaceValue[0],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceSpecularRed", T_FLOAT, 0x226, &ActionSurfaceValue[1],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceSpecularGreen", T_FLOAT, 0x226, &ActionSurfaceValue[2],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceSpecularBlue", T_FLOAT, 0x226, &ActionSurfaceValue[3],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceAmbientRed", T_FLOAT, 0x226, &ActionSurfaceValue[4],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceAmbientGreen", T_FLOAT, 0x226, &ActionSurfaceValue[5],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 5, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceAmbientBlue", T_FLOAT, 0x226, &ActionSurfaceValue[6],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 6, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceTransparency", T_FLOAT, 0x226, &ActionSurfaceValue[7],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 7, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceHandleX", T_FLOAT, 0x226, &ActionSurfaceHandle[0],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 999, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceHandleY", T_FLOAT, 0x226, &ActionSurfaceHandle[1],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 999, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceHandleZ", T_FLOAT, 0x226, &ActionSurfaceHandle[2],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 999, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceOffsetX", T_FLOAT, 0x226, &ActionSurfaceValue[16],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 16, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceOffsetY", T_FLOAT, 0x226, &ActionSurfaceValue[17],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 17, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceDisplX", T_FLOAT, 0x226, &ActionSurfaceValue[19],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 19, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceDisplY", T_FLOAT, 0x226, &ActionSurfaceValue[20],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 20, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceDisplZ", T_FLOAT, 0x226, &ActionSurfaceValue[21],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 21, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceDisplZoffset", T_FLOAT, 0x226, &ActionSurfaceValue[22],
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 22, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceDisplSoftness", T_INT, 0x226, &ActionSurfaceDisplSoftness,
     PHASED(Field<ACTION_FAMILY_SURFACE>), nullptr, 18, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceReset", T_BUTTON, 0x21a, nullptr, Then<ActionSurfaceReset>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionStabilizer", T_BUTTON, 0x21a, nullptr, ActionStabilizer, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionSurfaceSetTrackMode", T_INT, 0x21b, &ActionSurfaceSetTrackMode, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionSpecularColor", MENU_TYPE_COLOR, 0x206, ActionSpecularColor,
     COLOURED(Colour<ACTION_PICKER_SPECULAR>), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionAmbientColor", MENU_TYPE_COLOR, 0x206, ActionAmbientColor,
     COLOURED(Colour<ACTION_PICKER_AMBIENT>), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceOffsetsEditMode", T_BOOL, 0x213, &ActionSurfaceOffsetsEditMode, Invalidate,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionBlendingMode", T_INT, 0x21b, &ActionBlendingMode, Then<ActionSurfaceModeAction>,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceShadingMode", T_INT, 0x21b, &ActionSurfaceShadingMode,
     Then<ActionSurfaceModeAction>, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceFlipNormals", T_BOOL, 0x213, &ActionSurfaceFlipNormals,
     Then<ActionSurfaceFlipNormalsAction>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceDisplacementMode", T_INT, 0x21b, &ActionSurfaceDisplacementMode,
     Then<ActionSurfaceModeAction>, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionSurfaceDisplacementDir", T_INT, 0x21b, &ActionSurfaceDisplacementDir,
     Then<ActionSurfaceModeAction>, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionShadowColorRed", T_FLOAT, 0x226, &ActionShadowValue[0],
     PHASED(Field<ACTION_FAMILY_SHADOW>), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionShadowColorGreen", T_FLOAT, 0x226, &ActionShadowValue[1],
     PHASED(Field<ACTION_FAMILY_SHADOW>), nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionShadowColorBlue", T_FLOAT, 0x226, &ActionShadowValue[2],
     PHASED(Field<ACTION_FAMILY_SHADOW>), nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"ActionShadowColor", MENU_TYPE_COLOR, 0x206, ActionShadowColor,
     COLOURED(Colour<ACTION_PICKER_SHADOW>), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionShadowTransparency", T_FLOAT, 0x226, &ActionShadowValue[3],
     PHASED(Field<ACTION_FAMILY_SHADOW>), nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"ActionTextureCtype", T_INT, 0x21b, &ActionTextureCtype, Then<ActionTextureCtypeAction>,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionAxisMotionPathMode", T_BOOL, 0x213, &ActionAxisMotionPathMode,
     ActionMotionPathModeAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionLightMotionPathMode", T_BOOL, 0x213, &ActionLightMotionPathMode,
     ActionMotionPathModeAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionAxisPosX", T_FLOAT, 0x226, &ActionAxisValue[0], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionAxisPosY", T_FLOAT, 0x226, &ActionAxisValue[1], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionAxisPosZ", T_FLOAT, 0x226, &ActionAxisValue[2], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"ActionAxisRotX", T_FLOAT, 0x226, &ActionAxisValue[3], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"ActionAxisRotY", T_FLOAT, 0x226, &ActionAxisValue[4], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"ActionAxisRotZ", T_FLOAT, 0x226, &ActionAxisValue[5], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 5, nullptr, MenuPickRect, nullptr},
    {"ActionAxisScaleX", T_FLOAT, 0x226, &ActionAxisValue[6], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 6, nullptr, MenuPickRect, nullptr},
    {"ActionAxisScaleY", T_FLOAT, 0x226, &ActionAxisValue[7], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 7, nullptr, MenuPickRect, nullptr},
    {"ActionAxisScaleZ", T_FLOAT, 0x226, &ActionAxisValue[8], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 8, nullptr, MenuPickRect, nullptr},
    {"ActionAxisShearX", T_FLOAT, 0x226, &ActionAxisValue[9], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 9, nullptr, MenuPickRect, nullptr},
    {"ActionAxisShearY", T_FLOAT, 0x226, &ActionAxisValue[10], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 10, nullptr, MenuPickRect, nullptr},
    {"ActionAxisShearZ", T_FLOAT, 0x226, &ActionAxisValue[11], PHASED(Field<ACTION_FAMILY_AXIS>),
     nullptr, 11, nullptr, MenuPickRect, nullptr},
    {"ActionPropScalingMode", T_BOOL, 0x213, &ActionPropScalingMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionAxisTrackMode", T_INT, 0x21b, &ActionAxisTrackMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionAxisRotateMode", T_INT, 0x21b, &ActionAxisRotateMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionAxisScalingMode", T_INT, 0x21b, &ActionAxisScalingMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionLightEnable", T_BOOL, 0x213, &ActionLightEnable, Then<ActionLightEnableAction>, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"ActionLightPosX", T_FLOAT, 0x226, &ActionLightValue[0], PHASED(Field<ACTION_FAMILY_LIGHT>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionLightPosY", T_FLOAT, 0x226, &ActionLightValue[1], PHASED(Field<ACTION_FAMILY_LIGHT>),
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionLightPosZ", T_FLOAT, 0x226, &ActionLightValue[2], PHASED(Field<ACTION_FAMILY_LIGHT>),
     nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"ActionLightRotX", T_FLOAT, 0x226, &ActionLightValue[3], PHASED(Field<ACTION_FAMILY_LIGHT>),
     nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"ActionLightRotY", T_FLOAT, 0x226, &ActionLightValue[4], PHASED(Field<ACTION_FAMILY_LIGHT>),
     nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"ActionLightRotZ", T_FLOAT, 0x226, &ActionLightValue[5], PHASED(Field<ACTION_FAMILY_LIGHT>),
     nullptr, 5, nullptr, MenuPickRect, nullptr},
    {"ActionLightRed", T_FLOAT, 0x226, &ActionLightValue[7], PHASED(Field<ACTION_FAMILY_LIGHT>),
     nullptr, 7, nullptr, MenuPickRect, nullptr},
    {"ActionLightGreen", T_FLOAT, 0x226, &ActionLightValue[8], PHASED(Field<ACTION_FAMILY_LIGHT>),
     nullptr, 8, nullptr, MenuPickRect, nullptr},
    {"ActionLightBlue", T_FLOAT, 0x226, &ActionLightValue[9], PHASED(Field<ACTION_FAMILY_LIGHT>),
     nullptr, 9, nullptr, MenuPickRect, nullptr},
    {"ActionLightIntensity", T_FLOAT, 0x226, &ActionLightValue[6],
     PHASED(Field<ACTION_FAMILY_LIGHT>), nullptr, 6, nullptr, MenuPickRect, nullptr},
    {"ActionLightSpread", T_FLOAT, 0x226, &ActionLightValue[10], PHASED(Field<ACTION_FAMILY_LIGHT>),
     nullptr, 10, nullptr, MenuPickRect, nullptr},
    {"ActionLightFalloff", T_FLOAT, 0x226, &ActionLightValue[11],
     PHASED(Field<ACTION_FAMILY_LIGHT>), nullptr, 11, nullptr, MenuPickRect, nullptr},
    {"ActionLightColor", MENU_TYPE_COLOR, 0x206, ActionLightColor,
     COLOURED(Colour<ACTION_PICKER_LIGHT>), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionEdit", T_BUTTON, 0x29a, nullptr, ActionEditPress, nullptr, 0, ActionEditDraw,
     MenuPickRect, EditNotify},
    {"ActionSetKey", T_BUTTON, 0x21a, nullptr, ActionSetKeyAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionRemoveKey", T_BUTTON, 0x21a, nullptr, Then<ActionRemoveKeyAction>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionUndo", T_BUTTON, 0x21a, nullptr, Then<ActionUndoAction>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionToggleViews", T_BUTTON, 0x21a, nullptr, ActionToggleViewsAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionFrameAll", T_BUTTON, 0x21a, nullptr, [] { ActionFrameCanvas(0); }, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionFrameSelection", T_BUTTON, 0x21a, nullptr, [] { ActionFrameCanvas(1); }, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionResetSelected", T_BUTTON, 0x21a, nullptr, Then<ActionResetSelectedAction>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionResetAll", T_BUTTON, 0x21a, nullptr, Then<ActionResetAllAction>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionInterpType", T_INT, 0x21b, &ActionInterpType, [] { ActionInterpolationAction(0); },
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionExtrapType", T_INT, 0x21b, &ActionExtrapType, [] { ActionInterpolationAction(1); },
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionCopyChannel", T_BUTTON, 0x21a, nullptr, ActionCopyChannelAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionPasteChannel", T_BUTTON, 0x21a, nullptr, Then<ActionPasteChannelAction>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionToggleClosePath", T_BUTTON, 0x21a, nullptr, [] {}, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionSetNumSamples", T_INT, 0x21b, &ActionSettings.AntiAliasingLevel, Invalidate, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionSoftnessLevel", T_FLOAT, 0x226, &ActionSoftnessLevel, PHASED(InvalidatePhase), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ActionQuickResolution", T_INT, 0x226, &ActionQuickResolution, PHASED(QuickResolution),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionGridSnap", T_BOOL, 0x213, &ActionGridSnap, Then<ActionGridAction>, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionGridSize", T_INT, 0x226, &ActionGridSize, PHASED(GridSize), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionYSnapMode", T_BOOL, 0x213, &ActionYSnapMode, ActionApplyCanvasSettings, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ActionYGridSize", T_INT, 0x226, &ActionYGridSize, PHASED(YGridSize), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionAutoKeyMode", T_BOOL, 0x213, &ActionAutoKeyMode, AutoKey, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionUpdateMode", T_BOOL, 0x213, &ActionUpdateMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionPlayLock", T_BOOL, 0x213, &ActionSettings.PlayLockMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionSafeActionMode", T_BOOL, 0x213, &ActionSettings.SafeActionMode, MenuViewerRedraw,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionSafeTitleMode", T_BOOL, 0x213, &ActionSettings.SafeTitleMode, MenuViewerRedraw, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"ActionWireFrameMode", T_BOOL, 0x213, &ActionSettings.WireframeMode, nullptr, ActionRedisplay,
     1, nullptr, MenuPickRect, nullptr},
    {"ActionShadingMode", T_BOOL, 0x213, &ActionSettings.ShadingMode, nullptr, ActionRedisplay, 1,
     nullptr, MenuPickRect, nullptr},
    {"ActionTextureMode", T_BOOL, 0x213, &ActionSettings.TextureMode, TextureMode, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ActionZBufferMode", T_INT, 0x21b, &ActionSettings.ZBufferMode, Invalidate, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionMotionBlurMode", T_BOOL, 0x213, &ActionSettings.MotionBlurMode, Invalidate, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ActionMotionBlurStep", T_INT, 0x226, &ActionMotionBlurStep, PHASED(InvalidatePhase), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ActionMotionBlurShutter", T_FLOAT, 0x226, &ActionMotionBlurShutter, PHASED(InvalidatePhase),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionSetupResetAll", T_BUTTON, 0x21a, nullptr, Then<SetupResetAll>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionDrawIconsMode", T_BOOL, 0x213, &ActionDrawIconsMode, Invalidate, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionLoad", MENU_TYPE_TEXT, 0x28e, &ActionLoadRecord, ActionLibraryOpen, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionSave", MENU_TYPE_TEXT, 0x28e, &ActionSaveRecord, ActionLibraryOpen, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionRemove", MENU_TYPE_TEXT, 0x28e, &ActionRemoveRecord, ActionLibraryOpen, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionSetupMode", T_INT, 0x213, &ActionSetupMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ActionSetGeomSubMenu", T_BUTTON, 0x21a, &ActionSetGeomSubMenu, GeometryGroup, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionTextSetString", MENU_TYPE_TEXT,
     MENU_FN_EDIT | MENU_FN_KEEP_TEXT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM, &TextStringField,
     nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionTextSetKerning", T_INT, 0x226, &ActionTextKerningRow, PHASED(TextNumber), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionTextSetSize", T_INT, 0x226, &ActionTextSizeRow, PHASED(TextNumber), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionTextSetItalic", T_INT, 0x226, &ActionTextItalicRow, PHASED(TextNumber), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionTextSetDepth", T_INT, 0x226, &ActionTextDepthRow, PHASED(TextNumber), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionTextCreate", T_BUTTON, 0x21a, nullptr, Then<ActionTextCreate>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionTextReplace", T_BUTTON, 0x21a, nullptr, Then<ActionTextReplace>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionTextLoadFont", MENU_TYPE_TEXT, 0x28e, &TextFontRecord, LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionTextBevelCurve", T_BUTTON, 0x29a, nullptr, ActionTextBevelPress, nullptr, 0,
     ActionTextBevelDraw, MenuPickRect, ActionTextBevelNotify},
    {"ActionTextFrameAll", T_BUTTON, 0x21a, nullptr, ActionTextBevelFrameAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionTextUndo", T_BUTTON, 0x21a, nullptr, ActionTextBevelUndo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionTextReset", T_BUTTON, 0x21a, nullptr, ActionTextBevelReset, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ActionGeomShininess", T_FLOAT, 0x226, &ActionGeomValue[0],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionGeomDiffuseRed", T_FLOAT, 0x226, &ActionGeomValue[1],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionGeomDiffuseGreen", T_FLOAT, 0x226, &ActionGeomValue[2],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"ActionGeomDiffuseBlue", T_FLOAT, 0x226, &ActionGeomValue[3],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"ActionGeomSpecularRed", T_FLOAT, 0x226, &ActionGeomValue[4],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"ActionGeomSpecularGreen", T_FLOAT, 0x226, &ActionGeomValue[5],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 5, nullptr, MenuPickRect, nullptr},
    {"ActionGeomSpecularBlue", T_FLOAT, 0x226, &ActionGeomValue[6],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 6, nullptr, MenuPickRect, nullptr},
    {"ActionGeomAmbientRed", T_FLOAT, 0x226, &ActionGeomValue[7],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 7, nullptr, MenuPickRect, nullptr},
    {"ActionGeomAmbientGreen", T_FLOAT, 0x226, &ActionGeomValue[8],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 8, nullptr, MenuPickRect, nullptr},
    {"ActionGeomAmbientBlue", T_FLOAT, 0x226, &ActionGeomValue[9],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 9, nullptr, MenuPickRect, nullptr},
    {"ActionGeomTransparency", T_FLOAT, 0x226, &ActionGeomValue[10],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 10, nullptr, MenuPickRect, nullptr},
    {"ActionGeomDiffuseColor", MENU_TYPE_COLOR, 0x206, ActionGeomDiffuseColor,
     COLOURED(Colour<ACTION_PICKER_GEOM_DIFFUSE>), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionGeomSpecularColor", MENU_TYPE_COLOR, 0x206, ActionGeomSpecularColor,
     COLOURED(Colour<ACTION_PICKER_GEOM_SPECULAR>), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionGeomAmbientColor", MENU_TYPE_COLOR, 0x206, ActionGeomAmbientColor,
     COLOURED(Colour<ACTION_PICKER_GEOM_AMBIENT>), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ActionGeomScreenSubdiv", T_BOOL, 0x213, &ActionGeomScreenSubdiv,
     Then<ActionGeomScreenSubdivAction>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ActionGeomScreenAccuracy", T_FLOAT, 0x226, &ActionGeomValue[11],
     PHASED(Field<ACTION_FAMILY_GEOMETRY>), nullptr, 11, nullptr, MenuPickRect, nullptr},
    {"ActionImportPaint", MENU_TYPE_TEXT, 0x28e, &ActionImportPaintRecord, LibraryFileInit, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ActionImportFace", MENU_TYPE_TEXT, 0x28e, &ActionImportFaceRecord, LibraryFileInit, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ActionImportPoly", MENU_TYPE_TEXT, 0x28e, &ActionImportPolyRecord, LibraryFileInit, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ActionGeomFormat", T_INT, 0x213, &ActionGeomFormat, ActionGeomFormatAction, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ActionPolySmoothMode", T_BOOL, 0x213, &ActionPolySmoothMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionPolyFitMode", T_BOOL, 0x213, &ActionPolyFitMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ActionMultiSampleState", T_BOOL, 0x213, &GraphicsMultiSampleEnable, MultiSample, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
// Stops the build when a row is added or lost without changing ACTION_MENU_FUNCTIONS: 225
// functions and the MENU_TYPE_END row make 226 entries. It counts only, so two rows exchanged or a
// row replaced by another still pass, and the order has to be checked by hand. The end row must
// stay last, because a reader walking the table by type stops there.
static_assert(sizeof ActionMenuFunctions / sizeof ActionMenuFunctions[0] ==
                  ACTION_MENU_FUNCTIONS + 1,
              "the page has its 225 rows and an end row");

#undef PHASED
#undef COLOURED
